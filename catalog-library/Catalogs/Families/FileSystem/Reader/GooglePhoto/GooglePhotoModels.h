#pragma once

// The JSON side files of a Google Photos takeout: one document per image or video, one per album
// folder. Decoding is strict: keys are matched exactly, no value changes its JSON kind (a number is
// never read from a string, a boolean is never a number), an optional key that is absent or null gives
// none, a required key that is absent or null fails the whole document, and unlisted keys are ignored.
// One exception: a timestamp may be a JSON number as well as a text.

#include "core/Base/Date.h"
#include "core/Base/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

namespace GooglePhotoModels {

// Why a document did not decode.
enum class DecodingFailure { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

class DecodingError : public Error {
public:
    DecodingError(DecodingFailure failure, std::string codingPath, const std::string& detail);
    DecodingFailure failure() const { return _failure; }
    // The keys leading to the failing value, joined by full stops ("people.1.name").
    const std::string& codingPath() const { return _codingPath; }
    int errorCode() const override { return static_cast<int>(_failure); }

private:
    DecodingFailure _failure;
    std::string _codingPath;
};

struct Timestamp {
    // The seconds since 1970 as the side file wrote them; a JSON number is kept as its decimal text.
    std::optional<std::string> timestamp;
    std::optional<std::string> formatted;

    // The instant `timestamp` names, read as a decimal count of seconds since 1970; none unless the
    // whole text is one finite number whose instant lies between the years 1 and 9999.
    std::optional<Date> date() const;

    static Timestamp decode(const nlohmann::json& value, const std::string& path);
    bool operator==(const Timestamp&) const = default;
};

struct Geo {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<double> latitudeSpan;
    std::optional<double> longitudeSpan;

    static Geo decode(const nlohmann::json& value, const std::string& path);
    bool operator==(const Geo&) const = default;
};

struct Person {
    std::string name;

    static Person decode(const nlohmann::json& value, const std::string& path);
    bool operator==(const Person&) const = default;
};

struct AlbumMetadata {
    std::string title;
    std::optional<std::string> description;
    std::string access;
    std::optional<Timestamp> date;
    std::optional<std::string> location;
    std::optional<Geo> geoData;

    // MD5 of "title:" + title, then "date:" + the date's timestamp when there is one.
    std::string signature() const;

    static AlbumMetadata decode(const nlohmann::json& value, const std::string& path = {});
    static AlbumMetadata decodeBytes(std::string_view bytes);
    bool operator==(const AlbumMetadata&) const = default;
};

struct AlbumMetadataContainer {
    AlbumMetadata metadata; // JSON key "albumData"

    static AlbumMetadataContainer decode(const nlohmann::json& value);
    static AlbumMetadataContainer decodeBytes(std::string_view bytes);
};

struct PhotoMetadata {
    std::string title;
    std::string description;
    std::optional<std::string> imageViews;
    std::optional<Timestamp> creationTime;
    std::optional<Timestamp> modificationTime;
    std::optional<Geo> geoData;
    std::optional<Geo> geoDataExif;
    std::optional<std::vector<Person>> people;
    std::optional<Timestamp> photoTakenTime;
    std::optional<bool> favorited;

    // MD5 of "title:" + title, then "photoTakenTime:" + the taken time's timestamp when there is one.
    std::string signature() const;

    static PhotoMetadata decode(const nlohmann::json& value);
    static PhotoMetadata decodeBytes(std::string_view bytes);
    bool operator==(const PhotoMetadata&) const = default;
};

// Parses JSON text; text that is not JSON throws DecodingError(dataCorrupted).
nlohmann::json parseDocument(std::string_view bytes);

} // namespace GooglePhotoModels

} // namespace quor

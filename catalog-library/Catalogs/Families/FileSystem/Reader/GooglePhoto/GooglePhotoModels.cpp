/*
 * Turns the JSON side files of a takeout into plain structures for photos and albums, and derives
 * a signature from each decoded title and date. Bytes are parsed into a JSON tree first, then a
 * decode method walks the tree, handing nested objects to the decode method of their own type
 * along with the dotted path reached so far. Small helpers do the reading and settle how a
 * missing, null or wrongly typed value is treated. The first problem ends the decoding with a
 * DecodingError that carries its kind and path, so a caller never gets a half-filled result.
 * Decoded values are copies and do not depend on the tree afterwards.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"

#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quor::GooglePhotoModels {

namespace {

using json = nlohmann::json;

// Has no default case; the return after the switch serves a value outside the listed ones.
const char* failureName(DecodingFailure failure) {
    switch (failure) {
    case DecodingFailure::keyNotFound:
        return "key not found";
    case DecodingFailure::valueNotFound:
        return "value not found";
    case DecodingFailure::typeMismatch:
        return "type mismatch";
    case DecodingFailure::dataCorrupted:
        return "data corrupted";
    }
    return "decoding failure";
}

// Builds the dotted path used in errors: "geoData" and "latitude" give "geoData.latitude", while a
// key at the top level stands alone without a leading dot.
std::string join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// The containing value must be an object; anything else is a type mismatch at its own path.
void requireObject(const json& value, const std::string& path) {
    // Decoders call this before any lookup: find() on a value that is not an object returns end(),
    // so an array or a string would otherwise pass for an object with its keys absent.
    if (!value.is_object())
        throw DecodingError(DecodingFailure::typeMismatch, path, "expected an object");
}

// The value under `key` when present and not null.
const json* member(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    // Points into the caller's tree, so it is valid only while that tree lives and is unchanged.
    return &*found;
}

// Tells a missing key from a null one, which member() treats alike. The reference belongs to the
// given object and must not outlive it.
const json& required(const json& object, const char* key, const std::string& path) {
    auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(DecodingFailure::keyNotFound, join(path, key), "required key missing");
    if (found->is_null())
        throw DecodingError(DecodingFailure::valueNotFound, join(path, key), "required value is null");
    return *found;
}

std::string text(const json& value, const std::string& path) {
    if (!value.is_string())
        throw DecodingError(DecodingFailure::typeMismatch, path, "expected a string");
    return value.get_ref<const std::string&>();
}

std::string requiredText(const json& object, const char* key, const std::string& path) {
    return text(required(object, key, path), join(path, key));
}

// Only absence and null give none. A value of another type still throws, so one malformed optional
// field rejects the whole document.
std::optional<std::string> optionalText(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    return text(*value, join(path, key));
}

std::optional<double> optionalNumber(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    // is_number excludes booleans; integers and fractions are both numbers.
    if (!value->is_number())
        throw DecodingError(DecodingFailure::typeMismatch, join(path, key), "expected a number");
    return value->get<double>();
}

std::optional<bool> optionalFlag(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw DecodingError(DecodingFailure::typeMismatch, join(path, key), "expected true or false");
    return value->get<bool>();
}

// T needs a static decode taking a value and its path. The extended path is passed down, so a
// fault inside the nested object is reported at its full position.
template <class T>
std::optional<T> optionalModel(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    return T::decode(*value, join(path, key));
}

// The date key and the raw timestamp text are appended to the title before hashing: "a.jpg" with
// "1500000000" hashes "a.jpgphotoTakenTime:1500000000" for a photo. Without a timestamp the title
// alone counts, so equal titles then share a signature. Records use the photo signature as their
// identifier, so changing the key, the order or the text changes identifiers.
std::string signatureOf(const std::string& title, const char* dateKey, const std::optional<Timestamp>& date) {
    std::string text = title;
    if (date && date->timestamp)
        text += std::string(dateKey) + *date->timestamp;
    return fs_rules::digest("title:", text);
}

} // namespace

// The base class is initialised before the members, so the message reads codingPath before it is
// moved from. An empty path leaves out the " at " part.
DecodingError::DecodingError(DecodingFailure failure, std::string codingPath, const std::string& detail)
    : Error(std::string(failureName(failure)) + (codingPath.empty() ? "" : " at " + codingPath) + ": " +
            detail),
      _failure(failure), _codingPath(std::move(codingPath)) {}

// Converts the library's own parse exception, so that broken JSON reaches callers as the same
// error type as a wrong field, with an empty path.
json parseDocument(std::string_view bytes) {
    try {
        return json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& error) {
        throw DecodingError(DecodingFailure::dataCorrupted, {}, error.what());
    }
}

std::optional<Date> Timestamp::date() const {
    if (!timestamp || timestamp->empty())
        return std::nullopt;
    const char* begin = timestamp->c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    double seconds = std::strtod(begin, &end);
    // The whole text must be consumed: "1500000000x" stops one character early and gives none. The
    // finite check drops "inf" and "nan", which strtod accepts.
    if (end != begin + timestamp->size() || errno == ERANGE || !std::isfinite(seconds))
        return std::nullopt;
    // 0001-01-01 through 9999-12-31 UTC.
    if (seconds < -62135596800.0 || seconds > 253402300799.0)
        return std::nullopt;
    return Date::since1970(seconds);
}

namespace {

// Takeouts write the seconds as a decimal text; some tools that rewrite side files write a JSON number.
// A number is kept as the text a takeout would have written, so that both give one signature.
std::optional<std::string> timestampText(const json& object, const std::string& path) {
    const json* value = member(object, "timestamp");
    if (!value || !value->is_number())
        return optionalText(object, "timestamp", path);
    // Must come before the signed test, which is also true for unsigned numbers; a value above the
    // signed maximum would not survive that conversion.
    if (value->is_number_unsigned())
        return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return std::to_string(value->get<std::int64_t>());
    const double seconds = value->get<double>();
    // A whole number written as a fraction, such as 1500000000.0, becomes "1500000000" and so
    // signs like the integer. The limit keeps the cast within range and the value exact; others,
    // such as 1.5, keep their JSON form.
    if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) < 1e15)
        return std::to_string(static_cast<std::int64_t>(seconds));
    return value->dump();
}

} // namespace

Timestamp Timestamp::decode(const json& value, const std::string& path) {
    requireObject(value, path);
    Timestamp result;
    result.timestamp = timestampText(value, path);
    result.formatted = optionalText(value, "formatted", path);
    return result;
}

Geo Geo::decode(const json& value, const std::string& path) {
    requireObject(value, path);
    Geo result;
    result.latitude = optionalNumber(value, "latitude", path);
    result.longitude = optionalNumber(value, "longitude", path);
    result.altitude = optionalNumber(value, "altitude", path);
    result.latitudeSpan = optionalNumber(value, "latitudeSpan", path);
    result.longitudeSpan = optionalNumber(value, "longitudeSpan", path);
    return result;
}

Person Person::decode(const json& value, const std::string& path) {
    requireObject(value, path);
    return Person{requiredText(value, "name", path)};
}

AlbumMetadata AlbumMetadata::decode(const json& value, const std::string& path) {
    requireObject(value, path);
    AlbumMetadata result;
    result.title = requiredText(value, "title", path);
    result.description = optionalText(value, "description", path);
    // The album's sharing is never read: an album file without it still names and dates its album.
    result.access = optionalText(value, "access", path).value_or(std::string());
    result.date = optionalModel<Timestamp>(value, "date", path);
    result.location = optionalText(value, "location", path);
    result.geoData = optionalModel<Geo>(value, "geoData", path);
    return result;
}

AlbumMetadata AlbumMetadata::decodeBytes(std::string_view bytes) {
    return decode(parseDocument(bytes));
}

std::string AlbumMetadata::signature() const {
    return signatureOf(title, "date:", date);
}

// Handles an album wrapped in an "albumData" object, whereas AlbumMetadata::decodeBytes expects
// the album's fields at the top level. Errors inside the wrapper start with "albumData", as in
// "albumData.title".
AlbumMetadataContainer AlbumMetadataContainer::decode(const json& value) {
    requireObject(value, {});
    return AlbumMetadataContainer{AlbumMetadata::decode(required(value, "albumData", {}), "albumData")};
}

AlbumMetadataContainer AlbumMetadataContainer::decodeBytes(std::string_view bytes) {
    return decode(parseDocument(bytes));
}

PhotoMetadata PhotoMetadata::decode(const json& value) {
    const std::string path;
    requireObject(value, path);
    PhotoMetadata result;
    result.title = requiredText(value, "title", path);
    // Only the title is needed to tell a side file's photo; a side file without a description still
    // dates, places and names its photo.
    result.description = optionalText(value, "description", path).value_or(std::string());
    result.imageViews = optionalText(value, "imageViews", path);
    result.creationTime = optionalModel<Timestamp>(value, "creationTime", path);
    result.modificationTime = optionalModel<Timestamp>(value, "modificationTime", path);
    result.geoData = optionalModel<Geo>(value, "geoData", path);
    result.geoDataExif = optionalModel<Geo>(value, "geoDataExif", path);
    // An absent or null list leaves people unset, while an empty array gives an empty list. An
    // entry without a name fails the whole photo, at a path such as "people.2.name".
    if (const json* people = member(value, "people")) {
        if (!people->is_array())
            throw DecodingError(DecodingFailure::typeMismatch, "people", "expected an array");
        std::vector<Person> list;
        list.reserve(people->size());
        for (std::size_t index = 0; index < people->size(); ++index)
            list.push_back(Person::decode((*people)[index], "people." + std::to_string(index)));
        result.people = std::move(list);
    }
    result.photoTakenTime = optionalModel<Timestamp>(value, "photoTakenTime", path);
    result.favorited = optionalFlag(value, "favorited", path);
    return result;
}

PhotoMetadata PhotoMetadata::decodeBytes(std::string_view bytes) {
    return decode(parseDocument(bytes));
}

// Uses the timestamp's text and not its parsed date, so a timestamp that date() refuses still
// counts towards the signature.
std::string PhotoMetadata::signature() const {
    return signatureOf(title, "photoTakenTime:", photoTakenTime);
}

} // namespace quor::GooglePhotoModels

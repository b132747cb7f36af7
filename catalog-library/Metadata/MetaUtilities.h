#pragma once

// Small operations that the metadata readers and writers share: lists and numbers from loosely typed
// values (never failing), dates from the shared formats, the Lightroom Classic XMP blob, JSON files,
// writing an image with a new orientation, file attributes and digests, and version texts.

#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "catalog-library/Metadata/EXIF.h"
#include "core/Base/Bytes.h"
#include "core/Base/Date.h"
#include "core/Dates/DateFormatter.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quor {

namespace meta_utilities {

// MARK: Lists, numbers and texts from loose values

// A list of texts comes back unchanged; a text is one item without separator, else cut at every
// separator with empty pieces dropped (and each piece trimmed when asked; a piece that trims to
// nothing stays as the empty text); anything else gives nothing.
std::optional<std::vector<std::string>> stringArray(const PropertyValue* value, std::optional<char> separator,
                                                    bool trimming);
std::optional<std::vector<std::string>> stringArray(const std::optional<std::string_view>& text,
                                                    std::optional<char> separator, bool trimming);

// The first item of a non-empty list of texts.
std::optional<std::string> firstString(const PropertyValue* value);
// A text as a one-item list (a list gives nothing).
std::optional<std::vector<std::string>> stringList(const PropertyValue* value);
std::optional<std::vector<std::string>> stringList(const std::optional<std::string>& text);
// A base-10 integer text, or an integer.
std::optional<std::int64_t> intValue(const PropertyValue* value);
// A real text, an integer or a real (a boolean counts as a number too).
std::optional<double> doubleValue(const PropertyValue* value);
// Each item of a list converted; an unreadable item stands as nothing in its place.
std::optional<std::vector<std::optional<std::int64_t>>> intList(const PropertyValue* value);
std::optional<std::vector<std::optional<double>>> doubleList(const PropertyValue* value);
// [+-]digits within 64 bits; nothing for anything else (blanks included).
std::optional<std::int64_t> intValue(const std::optional<std::string_view>& text);
// "true" / "false" in any letter case.
std::optional<bool> boolValue(const std::optional<std::string_view>& text);

// numerator/denominator as decimal numbers, divided in double arithmetic (a zero denominator gives an
// infinity, or not-a-number for 0/0); nothing for any other text, a plain number included.
std::optional<double> rationalValue(const std::optional<std::string_view>& text);
// The XMP GPS coordinate "52,31.5N": (degrees + minutes / 60, the reference letters).
std::optional<std::pair<double, std::string>> xmpCoordinate(const std::optional<std::string_view>& text);

// MARK: Dates

std::optional<Date> date(std::string_view text, const DateFormatter& formatter);
// The dates of a file's metadata are capture dates as Model/CaptureDates.h has them: the wall clock
// the text shows, read in UTC whatever this machine's zone (its offset, where the file names one, is
// kept beside it).
// "yyyy:MM:dd HH:mm:ss": its wall clock.
std::optional<Date> exifDate(std::string_view text);
// "yyyyMMdd'T'HHmmssZ" ("20190415T103023+0900"): its wall clock, the zone it names left out.
std::optional<Date> iptcDate(std::string_view text);

// A capture date as a camera writes it: the wall clock, the digits of its fraction of a second and
// the offset from UTC its clock was set to.
struct ExifDateTime {
    // The wall clock (read in UTC), its fraction of a second included.
    Date date;
    // Seconds east of UTC; absent when the file names no offset.
    std::optional<std::int32_t> offsetSeconds;
};
// The EXIF wall clock "yyyy:MM:dd HH:mm:ss" with its sub-second digits ("12" is 0.12 s) and offset
// ("+09:00"): the wall clock as exifDate() reads it and the offset beside it, whatever the machine's
// zone (the instant is the wall clock moved back by the offset). Sub-seconds or an offset that do not
// read (cameras write blanks or "  :  " for an unknown offset) are left out; nothing when the wall
// clock does not read.
std::optional<ExifDateTime> exifDateTime(std::string_view text,
                                         const std::optional<std::string_view>& subSeconds,
                                         const std::optional<std::string_view>& offset);
// "+09:00", "-05:30", "+0900", "+09" or "Z" as seconds east of UTC, for a zone of the world (from
// -12:00 to +14:00, Model/CaptureDates.h); nothing for any other text ("+23:59" names no zone).
std::optional<std::int32_t> timeZoneOffsetSeconds(std::string_view text);

// MARK: Descriptions

// A text a camera writes into every photo's description by itself ("OLYMPUS DIGITAL CAMERA",
// "SONY DSC", a "DCIM\\100MSDCF" folder name), or one of blanks only: no description of the photo.
bool isCameraDefaultDescription(std::string_view text);
// The text, unless it is a camera default.
std::optional<std::string> photoDescription(const std::optional<std::string>& text);

// MARK: The Lightroom Classic XMP blob

// Four big-endian bytes of the text's UTF-8 length, then the text as a zlib stream (header 0x78
// 0x5E); nothing for a text of 2^31 bytes or more.
std::optional<Bytes> lengthPrefixedData(std::string_view text);
// The XMP text of a blob a catalog stores: a blob shorter than 11 bytes or starting with "<x:xmpmeta"
// as it is; otherwise the zlib stream after the four length bytes, inflated (its checksum is not
// verified). A stream that does not inflate, or that would inflate beyond its declared length or
// 64 MiB, leaves the blob as it was.
Bytes xmpData(const Bytes& blob);
inline constexpr std::size_t maximumInflatedXMPSize = 64u << 20;

// MARK: JSON and text files

// Throws nlohmann::json::parse_error for text that is no JSON, and Error when the file cannot be read.
nlohmann::json json(const std::filesystem::path& file);
nlohmann::json json(std::string_view data);
// The bytes of a text file; throws Error when it cannot be read.
std::string dataFromTextFile(const std::filesystem::path& file);
// The lower-cased text is "json".
bool isJSONExtension(std::string_view extension);

// MARK: Images and files

// Writes image data to a file with its orientation property set to the orientation's EXIF number,
// without decoding the image. False (and the file untouched) when the data is no image whose
// metadata can be written, or the file cannot be written.
bool writeImage(const Bytes& data, const std::filesystem::path& file, EXIFOrientation orientation);

struct FileAttributes {
    enum class Type { regular, directory, symbolicLink, other };
    Type type = Type::other;
    std::uint64_t size = 0;
    Date modificationDate;
    // The file-system file number (inode).
    std::uint64_t fileNumber = 0;
};
// The attributes of the item at the path (links not followed); nothing, and two error lines in the
// log, when they cannot be read.
std::optional<FileAttributes> getFileAttributes(const std::filesystem::path& file);

// SHA-256 (read in chunks of 16384 bytes) and MD5 (chunks of 1 MiB) of a file's bytes; throw Error
// when the file cannot be opened or read.
Bytes sha256Digest(const std::filesystem::path& file);
Bytes md5Digest(const std::filesystem::path& file);
// The SHA-256 of the file as 64 lower-case hexadecimal digits.
std::string fileDigest(const std::filesystem::path& file);
// The MD5 of the text's bytes as 32 lower-case hexadecimal digits (core's).
using quor::md5Hex;
// "%02hhx" of each byte.
std::vector<std::string> hexByteTexts(const Bytes& data);
// The path when an item exists there and is a directory.
std::optional<std::filesystem::path> existingDirectoryPath(std::string_view path);
// A file-name path whose video kind is not Unknown.
bool isVideo(const std::filesystem::path& file);

// MARK: Versions and sequences

// A lenient reading of an application's version text: major[.minor[.patch]] then an optional
// "-" or "." and a suffix kept as the pre-release text ("16.1.0.123" is 16.1.0 with pre-release
// 123); nothing when no leading integer is found.
std::optional<SemanticVersion> parseVersionText(std::string_view text);

template <class Sequence>
auto asSet(const Sequence& sequence) {
    using Element = std::decay_t<decltype(*std::begin(sequence))>;
    return std::unordered_set<Element>(std::begin(sequence), std::end(sequence));
}

template <class Sequence, class KeyFunction>
auto keyedPairs(const Sequence& sequence, KeyFunction key) {
    using Element = std::decay_t<decltype(*std::begin(sequence))>;
    using Key = typename std::decay_t<decltype(key(*std::begin(sequence)))>::value_type;
    std::vector<std::pair<Key, Element>> pairs;
    for (const auto& element : sequence) {
        if (auto k = key(element))
            pairs.emplace_back(std::move(*k), element);
    }
    return pairs;
}

} // namespace meta_utilities

} // namespace quor

/*
 * Turns raw column values and stored paths into dates, local files and image kinds. parseDateText
 * checks a text position by position and yields an instant with its zone; catalogDate and
 * captureTime both build on it, and imageCaptureTime chooses between two capture columns. The path
 * functions work on plain text, except those that look for the file on this machine. Only
 * LightroomFileLocator keeps state: the mount points it has looked up, and the count and first
 * example for its report row, which therefore covers just the look-ups made so far.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"

#include "catalog-library/Catalogs/Model/FoundFiles.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "core/Utils/Extensions/DateOperations.h"
#include "database/Row.h"
#include "platform/PathMapping/PathMapping.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quor::lightroom_reader {

namespace {

// Reads exactly `count` decimal digits starting at `at`; signs and blanks fail. The length test
// comes first, so callers may pass a position past the end. On failure `value` may hold a partial
// number and must not be used.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Gregorian calendar rule: 2000 is a leap year and 1900 is not, so 1900-02-29 is refused. The
// month is checked before it serves as an index into the table.
bool validDay(int year, int month, int day) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : lengths[static_cast<std::size_t>(month - 1)];
    return day <= length;
}

} // namespace

std::optional<ParsedDate> parseDateText(std::string_view text) {
    int year = 0, month = 0, day = 0;
    // The length test has to stand before text[4] and text[7] are read; the first digits() call
    // only vouches for four characters.
    if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || !validDay(year, month, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool hasZone = false;
    int zoneSeconds = 0;
    std::size_t at = 10;
    if (at < text.size()) {
        if (text[at] != ' ' && text[at] != 'T')
            return std::nullopt;
        ++at;
        // A time needs at least hours and minutes: "2020-06-01T12" is refused because no colon
        // follows the hour.
        if (!digits(text, at, 2, hour) || at + 2 >= text.size() || text[at + 2] != ':' ||
            !digits(text, at + 3, 2, minute) || hour > 23 || minute > 59)
            return std::nullopt;
        at += 5;
        if (at < text.size() && text[at] == ':') {
            if (!digits(text, at + 1, 2, second) || second > 59)
                return std::nullopt;
            at += 3;
            if (at < text.size() && text[at] == '.') {
                ++at;
                const std::size_t start = at;
                int milliseconds = 0;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    // Digits after the third are skipped but not added, so a fraction of any
                    // length cannot overflow the integer.
                    if (at - start < 3)
                        milliseconds = milliseconds * 10 + (text[at] - '0');
                    ++at;
                }
                if (at == start)
                    return std::nullopt;
                // Scales short fractions up to milliseconds: ".5" is read as 5, becomes 500 and
                // gives 0.5 seconds.
                for (std::size_t count = at - start; count < 3; ++count)
                    milliseconds *= 10;
                fraction = milliseconds / 1000.0;
            }
        }
        // Reached only after a time, so a day followed directly by a zone ("2020-06-01Z") has
        // already been refused. The zone must end the text, which also keeps the fixed positions
        // below in range.
        if (at < text.size()) {
            if (text[at] == 'Z' && at + 1 == text.size()) {
                hasZone = true;
            } else if ((text[at] == '+' || text[at] == '-') && at + 6 == text.size()) {
                int zoneHours = 0, zoneMinutes = 0;
                if (!digits(text, at + 1, 2, zoneHours) || text[at + 3] != ':' ||
                    !digits(text, at + 4, 2, zoneMinutes) || zoneHours > 23 || zoneMinutes > 59)
                    return std::nullopt;
                // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
                zoneSeconds = (zoneHours * 3600 + zoneMinutes * 60) * (text[at] == '-' ? -1 : 1);
                hasZone = true;
            } else {
                return std::nullopt;
            }
        }
    }
    const std::int64_t days =
        propertylist::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Subtracting the offset turns the wall clock into an instant: 1970-01-02T00:00:00+01:00 is
    // 86400 - 3600 = 82800 seconds. The 64-bit day count keeps the sum from overflowing an int.
    const double seconds =
        static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - zoneSeconds) + fraction;
    return ParsedDate{Date::since1970(seconds), hasZone, zoneSeconds, text.size() == 10};
}

std::optional<Date> catalogDate(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    switch (row.storageClass(column)) {
    case DatabaseValue::StorageClass::integer:
    case DatabaseValue::StorageClass::real:
        return removingLocalTimeZoneOffset(Date::since1970(row.get<double>(column)));
    case DatabaseValue::StorageClass::text:
    case DatabaseValue::StorageClass::blob: {
        // A blob is read as text in the same way, and a text that does not parse gives no date.
        const auto parsed = parseDateText(row.get<std::string>(column));
        if (!parsed)
            return std::nullopt;
        // A text that names its zone is an instant already; only wall-clock texts are local time.
        return parsed->hasZone ? parsed->date : removingLocalTimeZoneOffset(parsed->date);
    }
    case DatabaseValue::StorageClass::null:
        break;
    }
    return std::nullopt;
}

capture_dates::ReadCaptureDate captureTime(const Row& row, std::string_view column) {
    capture_dates::ReadCaptureDate read;
    if (!row.hasColumn(column))
        return read;
    switch (row.storageClass(column)) {
    case DatabaseValue::StorageClass::integer:
    case DatabaseValue::StorageClass::real:
        return capture_dates::readWallClock(Date::since1970(row.get<double>(column)));
    case DatabaseValue::StorageClass::text:
    case DatabaseValue::StorageClass::blob: {
        const auto text = row.get<std::string>(column);
        if (text.empty())
            return read;
        if (const auto parsed = parseDateText(text)) {
            // A designator beyond the zones of the world names no zone: the text's wall clock stands
            // alone, and the designator is named.
            const bool zoned = parsed->hasZone && capture_dates::isZoneOfTheWorld(parsed->zoneSeconds);
            // wallClock() adds back the offset that parsing subtracted: "14:32:10+02:00" was
            // stored as 12:32:10 UTC and is 14:32:10 again here.
            read = capture_dates::readWallClock(parsed->wallClock(),
                                                zoned ? std::optional(parsed->zoneSeconds) : std::nullopt);
            if (read.date && parsed->hasZone && !zoned)
                read.unusedZone = capture_dates::zoneOffsetText(parsed->zoneSeconds);
            if (parsed->dayOnly)
                read.precision = capture_dates::DatePrecision::day;
        }
        // Covers both a text that does not parse and a parsed date that readWallClock turned down.
        // The result is reset first, so no precision or zone from the failed attempt stays beside
        // the damaged text.
        if (!read.date) {
            read = {};
            read.damaged = capture_dates::storedText(text);
        }
        return read;
    }
    case DatabaseValue::StorageClass::null:
        break;
    }
    return read;
}

capture_dates::ReadCaptureDate imageCaptureTime(const Row& row) {
    const auto original = captureTime(row, "originalCaptureTime");
    if (original.date)
        return original;
    auto capture = captureTime(row, "captureTime");
    // The damaged original is reported even when captureTime supplied a date, so a result can
    // carry both a date and a damaged text.
    if (original.damaged)
        capture.damaged = original.damaged;
    return capture;
}

std::optional<Date> referenceDate(const Row& row, std::string_view column) {
    if (!row.hasColumn(column) || row.storageClass(column) != DatabaseValue::StorageClass::real)
        return std::nullopt;
    const double seconds = row.get<double>(column);
    // Written as a negated comparison so that NaN fails as well; the second test removes infinity.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return std::nullopt;
    return Date::sinceReferenceDate(seconds);
}

// "/Photos/" and "/2020/" give "/Photos/2020". With an empty first part the second loses its
// leading slash, so "/a" becomes "a".
std::string joinPath(std::string_view first, std::string_view second) {
    std::string result(first);
    while (!second.empty() && second.front() == '/')
        second.remove_prefix(1);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (!second.empty()) {
        // A first part of "/" already ends in the separator, so "/" and "a" give "/a" and not
        // "//a".
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += second;
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Appends and never replaces: "IMG.edit" with "dng" becomes "IMG.edit.dng". Trailing slashes go
// first, so the extension joins the last name.
std::string withExtension(std::string path, std::string_view extension) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!extension.empty()) {
        path += '.';
        path += extension;
    }
    return path;
}

std::optional<std::filesystem::path> localPath(std::string_view storedPath) {
    if (storedPath.empty() || storedPath.front() != '/')
        return std::nullopt;
    return PathMapping().resolve(storedPath);
}

std::optional<std::filesystem::path> localRegularFile(std::string_view storedPath) {
    // Only an absolute path is opened (localPath()); the model's rule does the rest.
    if (storedPath.empty() || storedPath.front() != '/')
        return std::nullopt;
    return entity_files::regularFile(storedPath);
}

std::optional<std::filesystem::path> LightroomFileLocator::localPath(std::string_view storedPath) {
    if (storedPath.empty() || storedPath.front() != '/')
        return std::nullopt;
    const auto volume = PathMapping::volumeName(storedPath);
    if (!volume)
        return std::filesystem::path(storedPath);
    auto found = _mountPoints.find(*volume);
    // A volume without a mount point is remembered too, as an empty entry, so it is looked up once
    // as well. A volume mounted later is not noticed by this locator.
    if (found == _mountPoints.end())
        found = _mountPoints.emplace(*volume, PathMapping().mountPoint(*volume)).first;
    if (!found->second)
        return std::filesystem::path(storedPath);
    const std::string rest = PathMapping::stripVolumePrefix(storedPath, *volume);
    if (rest.empty() || rest == "/")
        return *found->second;
    // Joined as text because the path operator "/" would discard the mount point if the rest
    // begins with a slash.
    return std::filesystem::path(found->second->generic_string() + rest);
}

std::optional<std::filesystem::path> LightroomFileLocator::localRegularFile(std::string_view storedPath) {
    const auto local = localPath(storedPath);
    const auto found = local ? found_files::regularFile(*local) : std::nullopt;
    if (!found)
        return std::nullopt;
    // The counter rises only for a file found under another form, and testing its old value keeps
    // the first pair of names for the report. It counts calls, so asking twice for one such path
    // adds two.
    if (found->underAnotherForm && _foundUnderAnotherForm++ == 0) {
        _firstAsked = std::string(storedPath);
        _firstFound = found->path.string();
    }
    return found->path;
}

std::optional<std::string> LightroomFileLocator::foundUnderAnotherFormRow() const {
    if (_foundUnderAnotherForm == 0)
        return std::nullopt;
    if (_foundUnderAnotherForm == 1)
        return fmt::format(
            "'{}' is not on this disk under that name: the file '{}', whose name differs only "
            "in case or Unicode form, is read as it, as the Mac that wrote the catalog finds it.",
            _firstAsked, _firstFound);
    return fmt::format(
        "{} files the catalog names are not on this disk under those names: each is read from the "
        "file whose name differs only in case or Unicode form, as the Mac that wrote the catalog "
        "finds it. The first of them: '{}', read from '{}'.",
        _foundUnderAnotherForm, _firstAsked, _firstFound);
}

// Comparison is by exact characters, so case matters. "/a/Photos2" is not inside "/a/Photos": the
// prefix matches, but the next character is "2" and not a slash.
bool pathIsInside(std::string_view path, std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    // An empty folder would otherwise be a prefix of everything and contain every absolute path.
    if (folder.empty())
        return false;
    if (path.substr(0, folder.size()) != folder)
        return false;
    // Equal lengths are tested first so that the index stays in range. "/" needs its own case
    // because its slash is already part of the prefix.
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

std::optional<std::string> pairedImageExtension(const std::optional<std::string>& sidecarExtensions) {
    if (!sidecarExtensions)
        return std::nullopt;
    std::string_view rest = *sidecarExtensions;
    while (!rest.empty()) {
        // Without a comma, find gives npos and substr takes the whole rest, so the last entry
        // needs no special handling.
        const auto comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        // Returned as a copy, since the entry is only a view into the caller's text. Empty
        // entries, as in "JPG,,xmp", are passed over.
        if (!entry.empty() && file_kind::isImageExtension(entry))
            return std::string(entry);
    }
    return std::nullopt;
}

ImageType imageTypeOfFileFormat(const std::optional<std::string>& fileFormat) {
    if (!fileFormat)
        return ImageType::Unknown;
    // The array size must match the entries: a spare slot would hold an empty label, which find()
    // matches in every text.
    static constexpr std::array<std::pair<std::string_view, ImageType>, 9> labels{{
        {"DNG", ImageType::DNG},
        {"RAW", ImageType::RAW},
        {"JPG", ImageType::JPG},
        {"HEIC", ImageType::HEIC},
        {"TIFF", ImageType::TIFF},
        {"PNG", ImageType::PNG},
        {"BMP", ImageType::BMP},
        {"GIF", ImageType::GIF},
        {"PSD", ImageType::PSD},
    }};
    // Array order settles a text holding several labels: one with both "RAW" and "DNG" is DNG,
    // wherever they stand.
    for (const auto& [label, type] : labels)
        if (fileFormat->find(label) != std::string::npos)
            return type;
    return ImageType::Unknown;
}

} // namespace quor::lightroom_reader

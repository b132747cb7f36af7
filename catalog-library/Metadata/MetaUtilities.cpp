/*
 * Turns loosely typed catalog and metadata values into C++ values, and reads, digests and re-tags
 * files. The functions share no changing state and can be called in any order. A conversion that
 * can't read its input answers with an empty optional, while the text file readers and the digests
 * throw. The property value readers hand texts to the same parsers as the plain text overloads, so
 * 5 and "5" come out alike. lengthPrefixedData() and xmpData() are a pair: one packs a text behind
 * a length prefix, the other unpacks it and passes through whatever it does not recognise.
 */
#include "catalog-library/Metadata/MetaUtilities.h"

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Metadata/MetaNumbers.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Dates/DateFormats.h"
#include "core/Imaging/ImagingLibraries.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <exiv2/exiv2.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <unicode/timezone.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace quor::meta_utilities {

namespace {

// A fixed ASCII set rather than std::isspace(), so the answer does not hang on the process locale.
// The version scanner below skips the same characters.
bool isWhitespaceOrNewline(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && isWhitespaceOrNewline(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhitespaceOrNewline(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// True for an empty array too, as no item contradicts it; callers that need a first item must
// check the size themselves.
bool isListOfTexts(const PropertyValue& value) {
    if (!value.isArray())
        return false;
    for (const auto& item : value.arrayValue()) {
        if (!item.isString())
            return false;
    }
    return true;
}

} // namespace

// MARK: - Loose values

std::optional<std::vector<std::string>> stringArray(const std::optional<std::string_view>& text,
                                                    std::optional<char> separator, bool trimming) {
    if (!text)
        return std::nullopt;
    // Without a separator the whole text is the single item, untrimmed even when trimming is asked
    // for.
    if (!separator)
        return std::vector<std::string>{std::string(*text)};
    // Empty pieces are dropped, so "a,,b" with ',' gives "a" and "b", and an empty text gives an
    // empty list rather than nothing. The emptiness test comes before trimming: a piece made of
    // blanks alone is kept and becomes an empty text.
    std::vector<std::string> pieces;
    std::string_view rest = *text;
    while (true) {
        const auto at = rest.find(*separator);
        const auto piece = rest.substr(0, at);
        if (!piece.empty())
            pieces.push_back(trimming ? trimmed(piece) : std::string(piece));
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + 1);
    }
    return pieces;
}

// A list of texts is returned item by item, and neither the separator nor trimming touches it;
// they apply only to a single text. An array with one item that is not a text gives nothing, not a
// partial list.
std::optional<std::vector<std::string>> stringArray(const PropertyValue* value, std::optional<char> separator,
                                                    bool trimming) {
    if (!value)
        return std::nullopt;
    if (isListOfTexts(*value)) {
        std::vector<std::string> texts;
        for (const auto& item : value->arrayValue())
            texts.push_back(item.stringValue());
        return texts;
    }
    if (value->isString())
        return stringArray(std::optional<std::string_view>(value->stringValue()), separator, trimming);
    return std::nullopt;
}

// Takes the first item of a list of texts; a plain text gives nothing here, unlike in
// stringArray(). The whole list is checked, so a later item of another type also makes the result
// empty.
std::optional<std::string> firstString(const PropertyValue* value) {
    if (!value || !isListOfTexts(*value) || value->size() == 0)
        return std::nullopt;
    return value->arrayValue().front().stringValue();
}

// Wraps one text as a list of one, without splitting; an array gives nothing.
std::optional<std::vector<std::string>> stringList(const PropertyValue* value) {
    if (!value || !value->isString())
        return std::nullopt;
    return std::vector<std::string>{value->stringValue()};
}

std::optional<std::vector<std::string>> stringList(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return std::vector<std::string>{*text};
}

// A text must be an integer as a whole, so "12 " and "1.5" give nothing. A stored number counts
// only when it is an integer: a real one is refused, not rounded.
std::optional<std::int64_t> intValue(const PropertyValue* value) {
    if (!value)
        return std::nullopt;
    if (value->isString())
        return meta_numbers::parseInt64(value->stringValue());
    if (value->isInt())
        return value->asInt();
    return std::nullopt;
}

// Accepts integers and reals as well as texts. The texts go through parseDouble(), which lets
// "inf" and "nan" pass, so a caller that needs a finite number must test for it.
std::optional<double> doubleValue(const PropertyValue* value) {
    if (!value)
        return std::nullopt;
    if (value->isString())
        return meta_numbers::parseDouble(value->stringValue());
    if (value->isNumber())
        return value->lenientDouble();
    return std::nullopt;
}

// Keeps one entry per item, so positions still match the source array: 3, "x", "5" gives 3,
// nothing, 5. Only a value that is not an array makes the whole result empty.
std::optional<std::vector<std::optional<std::int64_t>>> intList(const PropertyValue* value) {
    if (!value || !value->isArray())
        return std::nullopt;
    std::vector<std::optional<std::int64_t>> result;
    for (const auto& item : value->arrayValue())
        result.push_back(intValue(&item));
    return result;
}

// Keeps positions in the same way as intList().
std::optional<std::vector<std::optional<double>>> doubleList(const PropertyValue* value) {
    if (!value || !value->isArray())
        return std::nullopt;
    std::vector<std::optional<double>> result;
    for (const auto& item : value->arrayValue())
        result.push_back(doubleValue(&item));
    return result;
}

std::optional<std::int64_t> intValue(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    return meta_numbers::parseInt64(*text);
}

// Knows only "true" and "false", in any letter case; "1" or "yes" give nothing. Letters are
// lowered by ASCII range, so no locale can change the match.
std::optional<bool> boolValue(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    std::string lower(*text);
    for (auto& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    return std::nullopt;
}

std::optional<double> rationalValue(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    // The split drops empty pieces, and exactly two must remain: "1/250" gives 0.004, while "5"
    // and "1/2/3" give nothing.
    std::vector<std::string_view> pieces;
    std::string_view rest = *text;
    while (true) {
        const auto slash = rest.find('/');
        const auto piece = rest.substr(0, slash);
        if (!piece.empty())
            pieces.push_back(piece);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (pieces.size() != 2)
        return std::nullopt;
    const auto numerator = meta_numbers::parseDouble(pieces[0]);
    const auto denominator = meta_numbers::parseDouble(pieces[1]);
    if (!numerator || !denominator)
        return std::nullopt;
    return *numerator / *denominator;
}

std::optional<std::pair<double, std::string>> xmpCoordinate(const std::optional<std::string_view>& text) {
    return EXIF::gpsCoordinate(text);
}

// MARK: - Dates

std::optional<Date> date(std::string_view text, const DateFormatter& formatter) {
    return formatter.date(text);
}

std::optional<Date> exifDate(std::string_view text) {
    return capture_dates::exifWallClock(text);
}

std::optional<Date> iptcDate(std::string_view text) {
    // The text as the compact form reads it (its zone included), then its own fields in UTC.
    static const DateFormatter wallClock("yyyyMMdd'T'HHmmss", "en_US_POSIX",
                                         std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()));
    // Two conditions guard the second reading: the substr() below needs 15 characters (8 for the
    // date, the T, 6 for the time), and the compact formatter must accept the full text, so that a
    // bad zone rejects the date. The zone is then left out of the result: "20240102T030405+0200"
    // becomes 03:04:05 UTC, not 01:04:05.
    if (text.size() < 15 || !compactTimestampDateFormatter().date(text))
        return std::nullopt;
    return wallClock.date(text.substr(0, 15));
}

namespace {

// Strips NUL characters along with blanks, since fixed-length EXIF texts can be padded with
// either. The result is a view into the caller's text and must not outlive it.
std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\0'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

// False for an empty text, so callers that allow a missing part must test for emptiness first, as
// timeZoneOffsetSeconds() does for the minutes.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The fraction of a second the digits give ("5" 0.5, "120" 0.12); nothing for no digits.
std::optional<double> subSecondFraction(std::string_view digits) {
    digits = trimmedBlanks(digits);
    if (!allDigits(digits))
        return std::nullopt;
    // Beyond the microsecond no clock is that exact and a double keeps no more.
    digits = digits.substr(0, 6);
    double value = 0;
    // Each digit weighs a tenth of the one before: "120" adds 0.1, then 0.02, then 0.
    double scale = 0.1;
    for (const char c : digits) {
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value;
}

} // namespace

// Reads "Z", "+hh", "+hhmm" and "+hh:mm", with either sign, as seconds east of UTC: "+05:30" gives
// 19800, "-0330" gives -12600 and "+09" gives 32400. Any other length or layout gives nothing.
std::optional<std::int32_t> timeZoneOffsetSeconds(std::string_view text) {
    text = trimmedBlanks(text);
    if (text == "Z")
        return 0;
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    // The sign is kept apart and applied to the sum of hours and minutes. Applied to the hours
    // alone, "-03:30" would come out as -2.5 hours.
    const int sign = text[0] == '-' ? -1 : 1;
    const std::string_view hours = text.substr(1, 2);
    std::string_view minutes;
    if (text.size() == 6 && text[3] == ':')
        minutes = text.substr(4, 2);
    else if (text.size() == 5)
        minutes = text.substr(3, 2);
    else if (text.size() != 3)
        return std::nullopt;
    // Must come before the digit arithmetic below, which trusts both characters of each part. It
    // also turns away "+5:30", whose length of 5 passes the layout test but whose hours would be
    // "5:".
    if (!allDigits(hours) || (!minutes.empty() && !allDigits(minutes)))
        return std::nullopt;
    const int h = (hours[0] - '0') * 10 + (hours[1] - '0');
    const int m = minutes.empty() ? 0 : (minutes[0] - '0') * 10 + (minutes[1] - '0');
    // Hours have no bound of their own here; the check on the whole signed offset decides which
    // zones exist.
    if (m > 59 || !capture_dates::isZoneOfTheWorld(sign * (h * 3600 + m * 60)))
        return std::nullopt;
    return sign * (h * 3600 + m * 60);
}

// Only the main text decides whether there is a result. An unreadable offset leaves the offset
// empty and unreadable sub-seconds add nothing, but the date stays.
std::optional<ExifDateTime> exifDateTime(std::string_view text,
                                         const std::optional<std::string_view>& subSeconds,
                                         const std::optional<std::string_view>& offset) {
    const auto wallClock = exifDate(text);
    if (!wallClock)
        return std::nullopt;
    // The offset is stored beside the date and not applied to it: the date remains the camera's
    // wall clock, and whoever needs the true instant has to combine the two.
    ExifDateTime result{*wallClock, offset ? timeZoneOffsetSeconds(*offset) : std::nullopt};
    if (subSeconds)
        if (const auto fraction = subSecondFraction(*subSeconds))
            result.date = result.date.addingTimeInterval(*fraction);
    return result;
}

// MARK: - Descriptions

bool isCameraDefaultDescription(std::string_view text) {
    // What cameras write into ImageDescription for every photo, compared without letter case.
    static constexpr std::string_view defaults[] = {
        "OLYMPUS DIGITAL CAMERA",
        "SONY DSC",
        "KONICA MINOLTA DIGITAL CAMERA",
        "MINOLTA DIGITAL CAMERA",
        "SAMSUNG DIGITAL CAMERA",
        "SAMSUNG CAMERA PICTURES",
        "KODAK Digital Still Camera",
        "DIGITAL CAMERA",
        "EXIF_JPEG_PICTURE",
    };
    // Padding around the text, NUL characters included, must not hide a match with the table.
    std::string_view trimmed = text;
    while (!trimmed.empty() &&
           (std::isspace(static_cast<unsigned char>(trimmed.front())) || trimmed.front() == '\0'))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() &&
           (std::isspace(static_cast<unsigned char>(trimmed.back())) || trimmed.back() == '\0'))
        trimmed.remove_suffix(1);
    // A blank text counts as a default, which is how photoDescription() comes to drop it.
    if (trimmed.empty())
        return true;
    // The casts to unsigned char are required: passing a negative char, such as a byte of a UTF-8
    // letter, to std::toupper() is undefined.
    const auto sameLetters = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) ==
                          std::toupper(static_cast<unsigned char>(y));
               });
    };
    // Some cameras name the card folder the photo was saved in ("DCIM\\100NIKON").
    if (trimmed.size() >= 5 && sameLetters(trimmed.substr(0, 4), "DCIM") &&
        (trimmed[4] == '\\' || trimmed[4] == '/'))
        return true;
    // The whole trimmed text must equal an entry, so "Sony DSC at the beach" is kept as a real
    // description.
    return std::any_of(std::begin(defaults), std::end(defaults),
                       [&](std::string_view known) { return sameLetters(trimmed, known); });
}

// A text that passes is returned as it came, with its surrounding blanks; trimming serves the
// comparison only.
std::optional<std::string> photoDescription(const std::optional<std::string>& text) {
    if (!text || isCameraDefaultDescription(*text))
        return std::nullopt;
    return text;
}

// MARK: - Lightroom Classic blob

std::optional<Bytes> lengthPrefixedData(std::string_view text) {
    // The cap keeps the length well inside the 32-bit prefix, so the cast below loses nothing.
    if (text.size() > 0x7FFFFFFFu)
        return std::nullopt;
    const auto length = static_cast<std::uint32_t>(text.size());
    // The prefix holds the uncompressed length, highest byte first: 300 characters give 00 00 01
    // 2C.
    Bytes blob{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    // Compression levels 2 to 5 mark the stream with the header bytes 0x78 0x5E.
    uLongf bound = compressBound(static_cast<uLong>(text.size()));
    // Sized for the worst case first, because compress2() fails when its buffer is too small.
    // `bound` goes in as the room available and comes back as the bytes written, which the second
    // resize cuts down to.
    blob.resize(4 + bound);
    if (compress2(blob.data() + 4, &bound, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 5) != Z_OK)
        return std::nullopt;
    blob.resize(4 + bound);
    return blob;
}

// Accepts a plain packet or the form lengthPrefixedData() builds. Every refusal, from a foreign
// header to a broken or oversized stream, returns the blob unchanged, so a caller can't tell a
// failure from a plain packet by the result alone.
Bytes xmpData(const Bytes& blob) {
    static constexpr std::string_view plainPrefix = "<x:xmpmeta";
    // The size test must come first: the comparison reads 10 bytes, and the header bytes at 4 and
    // 5 are read right after it.
    if (blob.size() < 11 || std::memcmp(blob.data(), plainPrefix.data(), plainPrefix.size()) == 0)
        return blob;
    // The zlib header follows the 4 length bytes. For 0x78 0x5E the method is 8, the window code
    // 7, and 0x785E is 30814, or 994 times 31, so the check passes.
    const std::uint8_t cmf = blob[4];
    const std::uint8_t flags = blob[5];
    // RFC 1950: the DEFLATE method, the header check, and no preset dictionary.
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flags) % 31 != 0 || (flags & 0x20) != 0)
        return blob;
    // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would
    // not fit when shifted by 24.
    const std::size_t declared = (std::size_t(blob[0]) << 24) | (std::size_t(blob[1]) << 16) |
                                 (std::size_t(blob[2]) << 8) | std::size_t(blob[3]);
    // The declared length is only a ceiling: a stream that ends earlier is accepted, one that goes
    // beyond it is refused. The fixed maximum keeps a false prefix from claiming up to 4 GB.
    const std::size_t limit = std::min(declared, maximumInflatedXMPSize);

    // Zeroed fields make zlib use its own allocator; inflateInit2() reads them.
    z_stream stream{};
    // Raw inflation after the two header bytes: the Adler-32 checksum at the end is not verified.
    if (inflateInit2(&stream, -15) != Z_OK)
        return blob;
    // The buffer grows as the text comes, up to one byte past the limit: that spare byte tells a
    // stream that ends at the limit from one that would go on beyond it.
    Bytes text(std::min<std::size_t>(limit + 1, std::max<std::size_t>(blob.size() * 4, 4096)));
    // Skips the 4 length bytes and the 2 header bytes, as raw inflation expects to start at the
    // deflate data. zlib's pointer type is not const here, but inflate() only reads the input.
    stream.next_in = const_cast<Bytef*>(blob.data() + 6);
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(blob.size() - 6, 0xFFFFFFFFu));
    std::size_t produced = 0;
    int result = Z_OK;
    while (true) {
        // Set anew on each round, because the resize below may have moved the buffer.
        stream.next_out = text.data() + produced;
        stream.avail_out = static_cast<uInt>(text.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = text.size() - stream.avail_out;
        // Leaves on the end of the stream, on an error, or once the spare byte has been filled;
        // the test after the loop tells these apart.
        if (result != Z_OK || produced > limit)
            break;
        if (stream.avail_out == 0) {
            if (text.size() >= limit + 1)
                break;
            // Doubles up to the ceiling. With a blob of 1000 bytes and a limit of 5000, the buffer
            // starts at 4096 and grows once, to 5001.
            text.resize(std::min<std::size_t>(limit + 1, text.size() * 2));
        } else if (stream.avail_in == 0) {
            break; // the stream is cut short
        }
    }
    inflateEnd(&stream);
    // Only a stream that reached its own end counts; a cut one leaves the loop with Z_OK or an
    // error and falls back to the blob.
    if (result != Z_STREAM_END || produced > limit)
        return blob;
    text.resize(produced);
    return text;
}

// MARK: - JSON and text files

std::string dataFromTextFile(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input)
        throw Error(fmt::format("Cannot read the file {}", file.string()));
    std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad())
        throw Error(fmt::format("Cannot read the file {}", file.string()));
    return text;
}

// Fails in two ways: an unreadable file throws Error, malformed text throws the JSON library's
// parse error.
nlohmann::json json(const std::filesystem::path& file) {
    return nlohmann::json::parse(dataFromTextFile(file));
}

nlohmann::json json(std::string_view data) {
    return nlohmann::json::parse(data.begin(), data.end());
}

bool isJSONExtension(std::string_view extension) {
    return file_kind::lowercased(extension) == "json";
}

// MARK: - Images and files

bool writeImage(const Bytes& data, const std::filesystem::path& file, EXIFOrientation orientation) {
    // The change is made on a copy of the image in memory; `data` is not touched, and `file` is
    // replaced only at the rename. Failures, including Exiv2's exceptions, come back as false.
    if (data.empty())
        return false;
    imaging::initializeImagingLibraries();
    try {
        auto image = Exiv2::ImageFactory::open(data.data(), static_cast<long>(data.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        // The 16-bit cast picks the value type as well as the number: Exiv2 stores a uint16_t as
        // an EXIF SHORT, the type the orientation tag has.
        image->exifData()["Exif.Image.Orientation"] = static_cast<std::uint16_t>(exifRawValue(orientation));
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // Reading starts at the current position, which writing the metadata may have moved, so it
        // goes back to the start to get the whole image.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        // Written beside the file and renamed over it, so that a failure leaves the old file whole.
        const std::filesystem::path temporary = file.string() + ".quor-orientation";
        {
            std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
            output.write(reinterpret_cast<const char*>(written.pData_), written.size_);
            if (!output)
                return false;
        }
        std::error_code error;
        // The temporary file lies in the same directory, hence normally on the same file system,
        // which a rename needs.
        std::filesystem::rename(temporary, file, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "writeImage(data:to:orientation:)", "Cannot write the image {}: {}",
                         file.string(), error.what());
        return false;
    }
}

std::optional<FileAttributes> getFileAttributes(const std::filesystem::path& file) {
    struct stat info {};
    // lstat() does not follow a symbolic link: the type, size, date and number returned are those
    // of the link itself.
    if (::lstat(file.c_str(), &info) != 0) {
        // Saved at once, since the first log call may overwrite errno before the second one
        // reports it.
        const int error = errno;
        QUOR_CATALOG_LOG(LogLevel::error, "getFileAttributes()", "Could not get file attributes at {}",
                         file.string());
        QUOR_CATALOG_LOG(LogLevel::error, "getFileAttributes()", "{}",
                         std::generic_category().message(error));
        return std::nullopt;
    }
    FileAttributes attributes;
    // Sockets, devices and other kinds match no branch and keep the default type.
    if (S_ISREG(info.st_mode))
        attributes.type = FileAttributes::Type::regular;
    else if (S_ISDIR(info.st_mode))
        attributes.type = FileAttributes::Type::directory;
    else if (S_ISLNK(info.st_mode))
        attributes.type = FileAttributes::Type::symbolicLink;
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    // A double near 1.7 billion seconds moves in steps of about a quarter of a microsecond, so the
    // nanoseconds are not kept exactly.
    attributes.modificationDate = Date::since1970(static_cast<double>(info.st_mtim.tv_sec) +
                                                  static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
    attributes.fileNumber = static_cast<std::uint64_t>(info.st_ino);
    return attributes;
}

namespace {

// Reads the file piece by piece, so memory use depends on `chunkSize` and not on the file.
// `chunkSize` must be above zero: with an empty buffer no read is ever short, and the loop would
// not end.
Bytes fileDigestWith(const std::filesystem::path& file, const EVP_MD* method, std::size_t chunkSize) {
    std::FILE* handle = std::fopen(file.c_str(), "rb");
    if (!handle)
        throw Error(fmt::format("Cannot open {}: {}", file.string(), std::strerror(errno)));
    // Both owners release on the throws below as well as on return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(handle, &std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), method, nullptr) != 1)
        throw Error("Cannot start a digest");
    std::vector<unsigned char> chunk(chunkSize);
    while (true) {
        const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), handle);
        if (count > 0 && EVP_DigestUpdate(context.get(), chunk.data(), count) != 1)
            throw Error("Cannot update a digest");
        // A short read means the end of the file or an error, and only ferror() tells which. A
        // file that fills its last chunk exactly takes one more round, which reads 0 bytes.
        if (count < chunk.size()) {
            if (std::ferror(handle))
                throw Error(fmt::format("Cannot read {}", file.string()));
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw Error("Cannot finish a digest");
    // `length` is the digest's true size, 32 bytes for SHA-256 and 16 for MD5, while the array has
    // room for the largest.
    return Bytes(digest, digest + length);
}

} // namespace

Bytes sha256Digest(const std::filesystem::path& file) {
    return fileDigestWith(file, EVP_sha256(), 16384);
}

Bytes md5Digest(const std::filesystem::path& file) {
    return fileDigestWith(file, EVP_md5(), 1048576);
}

// The SHA-256 digest as 64 lowercase hexadecimal digits.
std::string fileDigest(const std::filesystem::path& file) {
    std::string text;
    for (const auto& byte : hexByteTexts(sha256Digest(file)))
        text += byte;
    return text;
}

std::vector<std::string> hexByteTexts(const Bytes& data) {
    std::vector<std::string> texts;
    texts.reserve(data.size());
    // Two digits for every byte, zero-padded: 0x0A gives "0a". Without the padding, joined texts
    // would be ambiguous.
    for (const auto byte : data)
        texts.push_back(fmt::format("{:02x}", byte));
    return texts;
}

std::optional<std::filesystem::path> existingDirectoryPath(std::string_view path) {
    std::error_code error;
    const std::filesystem::path candidate(path);
    // With an error code, is_directory() answers false for a missing or unreachable path instead
    // of throwing. It follows symbolic links, so a link to a directory is accepted.
    if (path.empty() || !std::filesystem::is_directory(candidate, error))
        return std::nullopt;
    return candidate;
}

// Judged by the extension alone; the file is not opened and need not exist.
bool isVideo(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    // extension() keeps its dot, so "clip.mov" gives ".mov" and the first character is cut. The
    // empty case is split off because substr(1) of an empty text throws.
    return video_type::fromFileExtension(extension.empty()
                                             ? std::string_view()
                                             : std::string_view(extension).substr(1)) != VideoType::Unknown;
}

// MARK: - Versions

namespace {

// Walks once through a text, each scan skipping blanks first and moving on past what it matched. A
// failed scan consumes nothing but those blanks, so the next one can try the same characters. It
// holds a view: the text must outlive the scanner.
class VersionScanner {
public:
    explicit VersionScanner(std::string_view text) : _text(text) {}

    std::optional<std::uint64_t> scanUnsigned() {
        skip();
        std::size_t end = _position;
        while (end < _text.size() && _text[end] >= '0' && _text[end] <= '9')
            ++end;
        if (end == _position)
            return std::nullopt;
        std::uint64_t value = 0;
        // Digits beyond the 64-bit range give nothing, and the position stays in front of them.
        const auto [ptr, error] = std::from_chars(_text.data() + _position, _text.data() + end, value);
        if (error != std::errc())
            return std::nullopt;
        _position = end;
        return value;
    }
    bool scan(char c) {
        skip();
        if (_position < _text.size() && _text[_position] == c) {
            ++_position;
            return true;
        }
        return false;
    }
    // The longest run of characters allowed in a URL path.
    std::string scanPathCharacters() {
        skip();
        static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
        const std::size_t start = _position;
        while (_position < _text.size()) {
            const char c = _text[_position];
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            allowed.find(c) != std::string_view::npos;
            if (!ok)
                break;
            ++_position;
        }
        return std::string(_text.substr(start, _position - start));
    }

private:
    void skip() {
        while (_position < _text.size() && isWhitespaceOrNewline(_text[_position]))
            ++_position;
    }
    std::string_view _text;
    std::size_t _position = 0;
};

} // namespace

// Only the major number is required; missing parts are 0. "13.2.1-beta" gives 13, 2, 1 and the
// suffix "beta"; "10-rc1" gives 10, 0, 0 and "rc1".
std::optional<SemanticVersion> parseVersionText(std::string_view text) {
    VersionScanner scanner(text);
    const auto major = scanner.scanUnsigned();
    if (!major)
        return std::nullopt;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string suffix;
    if (scanner.scan('.')) {
        if (const auto scannedMinor = scanner.scanUnsigned()) {
            minor = *scannedMinor;
            if (scanner.scan('.')) {
                patch = scanner.scanUnsigned().value_or(0);
                scanner.scan('.');
                scanner.scan('-');
                suffix = scanner.scanPathCharacters();
            }
        }
    }
    // Serves the texts that stopped before a patch number, such as "1.2-5" with the suffix "5". If
    // the inner branch already took a suffix, only a further run after a blank replaces it.
    scanner.scan('-');
    if (auto rest = scanner.scanPathCharacters(); !rest.empty())
        suffix = std::move(rest);
    SemanticVersion version(*major, minor, patch);
    // An empty suffix is not added, so a plain version carries no prerelease identifier at all.
    if (!suffix.empty())
        version.prereleaseIdentifiers.push_back(suffix);
    return version;
}

} // namespace quor::meta_utilities

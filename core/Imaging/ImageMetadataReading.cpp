/*
 * Sorts the tags Exiv2 has decoded into one property dictionary per metadata family, each value in
 * the shape readers of that dictionary expect. metadataDictionaries drives it: it walks the EXIF
 * data once and routes every datum by its group, then adds the IPTC records, and only then fills
 * gaps from XMP. That order matters, because the XMP step writes a field only when its key is
 * still absent. The helpers share no state but the dictionary passed to them and constant lookup
 * tables. A value that is malformed, oversized or empty is left out, and the rest of the metadata
 * is still read.
 */
#include "core/Imaging/ImageMetadataReading.h"

#include "core/Imaging/ImagePropertyKeys.h"

#include <exiv2/exiv2.hpp>
#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor::imaging {

namespace {

using Dictionary = PropertyValue::Dictionary;

// Hostile files carry tags with millions of values or megabytes of text; nobody reads those as
// properties, so they are left out instead of being copied.
constexpr long maximumListCount = 64;
// Measured on the text as stored. Latin-1 text grows when it is converted, so a result can reach
// twice this size.
constexpr std::size_t maximumTextBytes = 64 * 1024;

// A later value replaces an earlier one under the same key, so callers that want the first value
// to win test contains() before calling. The key is copied into the dictionary, which lets callers
// pass a view of a local name.
void put(Dictionary& dictionary, std::string_view key, PropertyValue value) {
    dictionary.insert_or_assign(std::string(key), std::move(value));
}

// Steps from lead byte to lead byte and checks that the promised continuation bytes follow. The
// bytes C3 A9 pass: C3 announces two bytes and A9 has the continuation pattern. A lone Latin-1 E9
// fails, since it announces three bytes and the text ends first. An empty text is valid.
bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence length. Zero marks a byte that cannot
        // start a sequence, such as a stray continuation byte (80 to BF).
        int length = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
        // This bound has to be tested before the loop below, which reads up to length - 1 bytes
        // past i.
        if (length == 0 || i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Texts of old files are often Latin-1; a text that is no UTF-8 is read as Latin-1.
std::string utf8Text(std::string text) {
    // Fixed-width fields are padded with NULs or spaces. A text of nothing but padding ends up
    // empty here, and callers treat empty as missing.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    if (text.size() > maximumTextBytes)
        text.resize(maximumTextBytes);
    if (isValidUTF8(text))
        return text;
    std::string converted;
    // No Latin-1 byte needs more than two bytes in UTF-8, so this capacity is enough for the whole
    // loop.
    converted.reserve(text.size() * 2);
    for (unsigned char c : text) {
        if (c < 0x80) {
            converted += static_cast<char>(c);
        } else {
            // Latin-1 values equal their Unicode code points, so the two-byte form can be built
            // directly: E9 gives C0 | 3 = C3 and 80 | 29 = A9, the UTF-8 form of é.
            converted += static_cast<char>(0xC0 | (c >> 6));
            converted += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return converted;
}

// Reads one numerator and denominator pair as a double: 28/10 becomes 2.8. The index must lie
// below datum.count().
std::optional<double> rationalAt(const Exiv2::Exifdatum& datum, long index) {
    const Exiv2::Rational value = datum.toRational(index);
    // A zero denominator has no numeric value. Returning nothing keeps infinities and NaN out of
    // the dictionaries.
    if (value.second == 0)
        return std::nullopt;
    return static_cast<double>(value.first) / static_cast<double>(value.second);
}

// The value of an EXIF datum in its property shape: one number or text, or a list. Nothing for
// kinds that have no such shape (undefined bytes) and for oversized values.
std::optional<PropertyValue> plainValue(const Exiv2::Exifdatum& datum, bool forceList) {
    // forceList keeps a single number as a one-element list, for tags whose readers expect a list
    // whatever the count. It has no effect on text.
    const long count = datum.count();
    if (count <= 0 || count > maximumListCount) {
        // The count of an ASCII value is its number of characters, so the list limit would refuse
        // any text longer than 64. ASCII passes here and is bounded by its byte size further down.
        if (datum.typeId() != Exiv2::asciiString || count <= 0)
            return std::nullopt;
    }
    switch (datum.typeId()) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong: {
        // With one value and no forced list the property is a bare number: Orientation 6 becomes
        // 6, while ISO 100 with forceList becomes [100].
        if (count == 1 && !forceList)
            return PropertyValue(static_cast<std::int64_t>(datum.toLong(0)));
        PropertyValue::Array list;
        for (long i = 0; i < count; ++i)
            list.emplace_back(static_cast<std::int64_t>(datum.toLong(i)));
        return PropertyValue(std::move(list));
    }
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
        if (count == 1 && !forceList) {
            auto value = rationalAt(datum, 0);
            return value ? std::optional<PropertyValue>(*value) : std::nullopt;
        }
        PropertyValue::Array list;
        for (long i = 0; i < count; ++i) {
            auto value = rationalAt(datum, i);
            // Positions in a list carry meaning, and skipping an entry would shift the ones after
            // it, so one zero denominator drops the whole list.
            if (!value)
                return std::nullopt;
            list.emplace_back(*value);
        }
        return PropertyValue(std::move(list));
    }
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: {
        if (count == 1 && !forceList)
            return PropertyValue(static_cast<double>(datum.toFloat(0)));
        PropertyValue::Array list;
        for (long i = 0; i < count; ++i)
            list.emplace_back(static_cast<double>(datum.toFloat(i)));
        return PropertyValue(std::move(list));
    }
    case Exiv2::asciiString: {
        // Checked before toString() so that an oversized text is never copied.
        if (datum.size() > static_cast<long>(maximumTextBytes))
            return std::nullopt;
        std::string text = utf8Text(datum.toString());
        // Text that held only padding counts as absent, so no empty string is stored as a
        // property.
        if (text.empty())
            return std::nullopt;
        return PropertyValue(std::move(text));
    }
    case Exiv2::comment: {
        const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value());
        if (!comment || datum.size() > static_cast<long>(maximumTextBytes))
            return std::nullopt;
        std::string text = utf8Text(comment->comment());
        if (text.empty())
            return std::nullopt;
        return PropertyValue(std::move(text));
    }
    // Raw bytes mean something different for each tag, so addExifDatum decodes the ones it knows
    // before it would get here.
    default:
        return std::nullopt;
    }
}

// "0231" → [2, 3, 1]: the digits of a version, leading zero dropped.
std::optional<PropertyValue> versionDigits(const Exiv2::Exifdatum& datum) {
    // The version is four ASCII characters, not four numbers, hence the comparison with '0' and
    // '9' below. One character that is no digit rejects the whole value.
    if (datum.count() != 4)
        return std::nullopt;
    PropertyValue::Array digits;
    for (long i = 0; i < 4; ++i) {
        const long byte = datum.toLong(i);
        if (byte < '0' || byte > '9')
            return std::nullopt;
        // Only a zero in the first position is dropped; later ones are kept, so "0100" becomes [1,
        // 0, 0].
        if (i == 0 && byte == '0')
            continue;
        digits.emplace_back(static_cast<std::int64_t>(byte - '0'));
    }
    return PropertyValue(std::move(digits));
}

// Maps Exiv2 tag names of the "Image" group to TIFF property keys. It doubles as the filter: a tag
// of that group found neither here nor in dngTags is left out. The map is built on first use and
// never changes afterwards.
const std::unordered_map<std::string_view, std::string_view>& tiffTags() {
    static const std::unordered_map<std::string_view, std::string_view> tags{
        {"Compression", kCGImagePropertyTIFFCompression},
        {"PhotometricInterpretation", kCGImagePropertyTIFFPhotometricInterpretation},
        {"DocumentName", kCGImagePropertyTIFFDocumentName},
        {"ImageDescription", kCGImagePropertyTIFFImageDescription},
        {"Make", kCGImagePropertyTIFFMake},
        {"Model", kCGImagePropertyTIFFModel},
        {"Orientation", kCGImagePropertyTIFFOrientation},
        {"XResolution", kCGImagePropertyTIFFXResolution},
        {"YResolution", kCGImagePropertyTIFFYResolution},
        {"ResolutionUnit", kCGImagePropertyTIFFResolutionUnit},
        {"Software", kCGImagePropertyTIFFSoftware},
        {"DateTime", kCGImagePropertyTIFFDateTime},
        {"Artist", kCGImagePropertyTIFFArtist},
        {"HostComputer", kCGImagePropertyTIFFHostComputer},
        {"Copyright", kCGImagePropertyTIFFCopyright},
    };
    return tags;
}

// Consulted only for "Image" tags that tiffTags does not list, because DNG files keep these tags
// in the same group as the TIFF ones.
const std::unordered_map<std::string_view, std::string_view>& dngTags() {
    static const std::unordered_map<std::string_view, std::string_view> tags{
        {"DNGVersion", kCGImagePropertyDNGVersion},
        {"UniqueCameraModel", kCGImagePropertyDNGUniqueCameraModel},
        {"AsShotNeutral", kCGImagePropertyDNGAsShotNeutral},
    };
    return tags;
}

// EXIF tags whose property key differs from Exiv2's tag name.
const std::unordered_map<std::string_view, std::string_view>& exifRenames() {
    static const std::unordered_map<std::string_view, std::string_view> renames{
        {"SubSecTime", kCGImagePropertyExifSubsecTime},
        {"SubSecTimeOriginal", kCGImagePropertyExifSubsecTimeOriginal},
        {"SubSecTimeDigitized", kCGImagePropertyExifSubsecTimeDigitized},
        {"FocalLengthIn35mmFilm", kCGImagePropertyExifFocalLenIn35mmFilm},
        {"SubjectDistanceRange", kCGImagePropertyExifSubjectDistRange},
        {"FlashpixVersion", "FlashPixVersion"},
    };
    return renames;
}

// EXIF tags that are lists even with one value.
bool isExifList(std::string_view name) {
    // Expects the property key after renaming, not Exiv2's tag name. For the
    // ComponentsConfiguration entry this matters only when the value is not stored as undefined
    // bytes, since addExifDatum handles that form separately.
    return name == kCGImagePropertyExifISOSpeedRatings || name == "SubjectArea" ||
           name == "SubjectLocation" || name == kCGImagePropertyExifLensSpecification ||
           name == "ComponentsConfiguration";
}

// Adds one tag of the "Photo" group under its property key. Values stored as undefined bytes are
// decoded tag by tag, everything else goes through plainValue.
void addExifDatum(const Exiv2::Exifdatum& datum, Dictionary& exif) {
    const std::string name = datum.tagName();
    // The maker note is a vendor-specific block and the interoperability tag only an offset to
    // another directory. Exiv2 names tags it does not know by their hexadecimal number, so the
    // "0x" prefix filters those out.
    if (name == "MakerNote" || name == "InteroperabilityTag" || name.rfind("0x", 0) == 0)
        return;
    // Tags without an entry keep Exiv2's name. In that case key is a view into name, so it must
    // not outlive this call; put copies it.
    auto renamed = exifRenames().find(name);
    const std::string_view key = renamed == exifRenames().end() ? std::string_view(name) : renamed->second;
    // Undefined data says nothing about its own format. Only the tags listed below have a known
    // one, and the return at the end of this block drops all others.
    if (datum.typeId() == Exiv2::undefined) {
        if (name == "ExifVersion" || name == "FlashpixVersion") {
            if (auto digits = versionDigits(datum))
                put(exif, key, std::move(*digits));
        } else if (name == "FileSource" || name == "SceneType") {
            // These tags hold a single byte that is a plain code, so it is stored as a number and
            // not as a list.
            if (datum.count() >= 1)
                put(exif, key, static_cast<std::int64_t>(datum.toLong(0)));
        } else if (name == "ComponentsConfiguration" && datum.count() == 4) {
            // Four component codes, one per byte and kept in order: the bytes 1, 2, 3, 0 become
            // [1, 2, 3, 0].
            PropertyValue::Array list;
            for (long i = 0; i < 4; ++i)
                list.emplace_back(static_cast<std::int64_t>(datum.toLong(i)));
            put(exif, key, std::move(list));
        }
        return;
    }
    if (auto value = plainValue(datum, isExifList(key)))
        put(exif, key, std::move(*value));
}

// Degrees, minutes and seconds as positive decimal degrees.
std::optional<double> decimalDegrees(const Exiv2::Exifdatum& datum) {
    // Accepts degrees alone, degrees with minutes, or all three parts. The sign is left to the
    // matching Ref tag (N/S, E/W), which is stored as its own property.
    if (datum.count() < 1 || datum.count() > 3)
        return std::nullopt;
    double total = 0;
    double divisor = 1;
    for (long i = 0; i < datum.count(); ++i) {
        auto part = rationalAt(datum, i);
        if (!part || !std::isfinite(*part))
            return std::nullopt;
        // Each part weighs a sixtieth of the one before: 48, 51, 30 gives 48 + 51/60 + 30/3600 =
        // 48.8583. The parts may have fractions, so 48 and 51.5 give the same result.
        total += std::fabs(*part) / divisor;
        divisor *= 60;
    }
    return total;
}

// Adds one GPS tag. Coordinates, time and altitude are converted to the forms readers expect; the
// remaining tags, such as the Ref letters, keep their plain value.
void addGPSDatum(const Exiv2::Exifdatum& datum, Dictionary& gps) {
    std::string name = datum.tagName();
    // Tested before the prefix is cut, because this tag has a key of its own. Its bytes are forced
    // into a list: 2, 3, 0, 0 becomes [2, 3, 0, 0].
    if (name == "GPSVersionID") {
        if (auto value = plainValue(datum, true))
            put(gps, kCGImagePropertyGPSVersion, std::move(*value));
        return;
    }
    // Keys in this dictionary have no "GPS" prefix: GPSLatitudeRef is stored as LatitudeRef. All
    // name comparisons below use the shortened form.
    if (name.rfind("GPS", 0) == 0)
        name.erase(0, 3);
    if (name == "Latitude" || name == "Longitude" || name == "DestLatitude" || name == "DestLongitude") {
        if (auto degrees = decimalDegrees(datum))
            put(gps, name, *degrees);
        return;
    }
    if (name == "TimeStamp") {
        if (datum.count() != 3)
            return;
        auto hours = rationalAt(datum, 0), minutes = rationalAt(datum, 1), seconds = rationalAt(datum, 2);
        if (!hours || !minutes || !seconds || !std::isfinite(*hours + *minutes + *seconds))
            return;
        // Hours and minutes are cut to whole numbers and seconds keep two decimals, padded to five
        // characters: 5/1, 6/1, 15/2 becomes "05:06:07.50".
        put(gps, name,
            fmt::format("{:02}:{:02}:{:05.2f}", static_cast<long>(*hours), static_cast<long>(*minutes),
                        *seconds));
        return;
    }
    if (name == "Altitude") {
        // Stored as a magnitude. Whether it lies above or below sea level is told by AltitudeRef,
        // which is kept as a separate property.
        if (auto value = rationalAt(datum, 0))
            put(gps, name, std::fabs(*value));
        return;
    }
    if (datum.typeId() == Exiv2::undefined || datum.typeId() == Exiv2::comment) {
        if (datum.typeId() == Exiv2::comment)
            if (auto value = plainValue(datum, false))
                put(gps, name, std::move(*value));
        return;
    }
    if (auto value = plainValue(datum, false))
        put(gps, name, std::move(*value));
}

// The IIM data sets of record 2 by number: their property key, and whether the data set repeats.
struct IIMDataSet {
    // A view of a key constant, which lives as long as the program, so the static table may hold
    // it.
    std::string_view key;
    // Decides the shape of the property: an array even for a single value when true, one text when
    // false.
    bool repeatable;
};

// Also serves as the filter for addIPTC, which skips data sets whose number is not listed. The
// repeat flags must agree with those in completeIPTCFromXMP, or a field would change shape
// depending on where it came from.
const std::unordered_map<std::uint16_t, IIMDataSet>& iimDataSets() {
    static const std::unordered_map<std::uint16_t, IIMDataSet> sets{
        {3, {kCGImagePropertyIPTCObjectTypeReference, false}},
        {4, {kCGImagePropertyIPTCObjectAttributeReference, true}},
        {5, {kCGImagePropertyIPTCObjectName, false}},
        {7, {kCGImagePropertyIPTCEditStatus, false}},
        {10, {kCGImagePropertyIPTCUrgency, false}},
        {12, {kCGImagePropertyIPTCSubjectReference, true}},
        {15, {kCGImagePropertyIPTCCategory, false}},
        {20, {kCGImagePropertyIPTCSupplementalCategory, true}},
        {22, {kCGImagePropertyIPTCFixtureIdentifier, false}},
        {25, {kCGImagePropertyIPTCKeywords, true}},
        {26, {kCGImagePropertyIPTCContentLocationCode, true}},
        {27, {kCGImagePropertyIPTCContentLocationName, true}},
        {30, {kCGImagePropertyIPTCReleaseDate, false}},
        {35, {kCGImagePropertyIPTCReleaseTime, false}},
        {37, {kCGImagePropertyIPTCExpirationDate, false}},
        {38, {kCGImagePropertyIPTCExpirationTime, false}},
        {40, {kCGImagePropertyIPTCSpecialInstructions, false}},
        {42, {kCGImagePropertyIPTCActionAdvised, false}},
        {45, {kCGImagePropertyIPTCReferenceService, true}},
        {47, {kCGImagePropertyIPTCReferenceDate, true}},
        {50, {kCGImagePropertyIPTCReferenceNumber, true}},
        {55, {kCGImagePropertyIPTCDateCreated, false}},
        {60, {kCGImagePropertyIPTCTimeCreated, false}},
        {62, {kCGImagePropertyIPTCDigitalCreationDate, false}},
        {63, {kCGImagePropertyIPTCDigitalCreationTime, false}},
        {65, {kCGImagePropertyIPTCOriginatingProgram, false}},
        {70, {kCGImagePropertyIPTCProgramVersion, false}},
        {75, {kCGImagePropertyIPTCObjectCycle, false}},
        {80, {kCGImagePropertyIPTCByline, true}},
        {85, {kCGImagePropertyIPTCBylineTitle, true}},
        {90, {kCGImagePropertyIPTCCity, false}},
        {92, {kCGImagePropertyIPTCSubLocation, false}},
        {95, {kCGImagePropertyIPTCProvinceState, false}},
        {100, {kCGImagePropertyIPTCCountryPrimaryLocationCode, false}},
        {101, {kCGImagePropertyIPTCCountryPrimaryLocationName, false}},
        {103, {kCGImagePropertyIPTCOriginalTransmissionReference, false}},
        {105, {kCGImagePropertyIPTCHeadline, false}},
        {110, {kCGImagePropertyIPTCCredit, false}},
        {115, {kCGImagePropertyIPTCSource, false}},
        {116, {kCGImagePropertyIPTCCopyrightNotice, false}},
        {118, {kCGImagePropertyIPTCContact, true}},
        {120, {kCGImagePropertyIPTCCaptionAbstract, false}},
        {122, {kCGImagePropertyIPTCWriterEditor, true}},
        {130, {kCGImagePropertyIPTCImageType, false}},
        {131, {kCGImagePropertyIPTCImageOrientation, false}},
        {135, {kCGImagePropertyIPTCLanguageIdentifier, false}},
    };
    return sets;
}

// Strips separators such as '-' and ':' from dates and times. The cast is needed because isdigit
// is undefined for the negative values a plain char can hold.
std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    return digits;
}

// IIM dates are "yyyyMMdd" and times "HHmmss±hhmm"; Exiv2 hands them back as "yyyy-MM-dd" and
// "HH:mm:ss±hh:mm".
std::string iimText(std::uint16_t number, const Exiv2::Iptcdatum& datum) {
    const std::string text = datum.toString();
    // The numbers are those of the date and time data sets in iimDataSets; a date or time added to
    // that table has to be listed here too.
    const bool isDate = number == 30 || number == 37 || number == 47 || number == 55 || number == 62;
    const bool isTime = number == 35 || number == 38 || number == 60 || number == 63;
    if (isDate) {
        const std::string digits = digitsOnly(text);
        // "2021-03-04" becomes "20210304". A text that does not yield exactly eight digits is
        // passed on as it stands, so the information is not lost.
        return digits.size() == 8 ? digits : utf8Text(text);
    }
    if (isTime) {
        // "05:06:07+02:00" has its sign at position 8, which splits it into clock "050607" and
        // zone "0200" and gives "050607+0200". Without a sign the search returns npos, substr then
        // takes the whole text as the clock, and the zone becomes "+0000".
        const std::size_t sign = text.find_first_of("+-", 1);
        const std::string clock = digitsOnly(text.substr(0, sign));
        const std::string zone =
            sign == std::string::npos ? std::string("0000") : digitsOnly(text.substr(sign + 1));
        // Anything but six clock digits and four zone digits is not a time of the expected form
        // and stays plain text.
        if (clock.size() != 6 || zone.size() != 4)
            return utf8Text(text);
        return clock + (sign == std::string::npos ? '+' : text[sign]) + zone;
    }
    return utf8Text(text);
}

// Expects a dictionary that does not yet hold IPTC fields, since for fields that do not repeat
// whatever is already there wins.
void addIPTC(const Exiv2::IptcData& iptcData, Dictionary& iptc) {
    for (const auto& datum : iptcData) {
        // Data set numbers are unique only within a record, so the number table is valid for the
        // application record (record 2) alone.
        if (datum.record() != Exiv2::IptcDataSets::application2)
            continue;
        auto found = iimDataSets().find(datum.tag());
        if (found == iimDataSets().end() || datum.size() > static_cast<long>(maximumTextBytes))
            continue;
        std::string text = iimText(datum.tag(), datum);
        if (text.empty())
            continue;
        const auto [key, repeatable] = found->second;
        // The first occurrence is kept. put would overwrite it, hence the test.
        if (!repeatable) {
            if (!iptc.contains(key))
                put(iptc, key, std::move(text));
            continue;
        }
        // The first value creates the array and later ones are appended in file order, so the
        // keywords "sea" and "sky" become ["sea", "sky"]. Values beyond the list limit are
        // dropped.
        auto existing = iptc.find(key);
        if (existing == iptc.end()) {
            put(iptc, key, PropertyValue::Array{PropertyValue(std::move(text))});
        } else if (existing.value().size() < static_cast<std::size_t>(maximumListCount)) {
            existing.value().arrayValue().emplace_back(std::move(text));
        }
    }
}

// The text of an XMP property: the default language of an alternative, the items of an array.
std::vector<std::string> xmpTexts(const Exiv2::XmpData& xmp, const char* key) {
    std::vector<std::string> texts;
    // XmpKey throws for a prefix Exiv2 does not know, so a key added to one of the tables must use
    // a registered one.
    auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found == xmp.end())
        return texts;
    const Exiv2::Value& value = found->value();
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        // Falls back to the first language in the map when there is no default entry. An empty
        // alternative adds no text.
        auto preferred = alternatives->value_.find("x-default");
        if (preferred == alternatives->value_.end())
            preferred = alternatives->value_.begin();
        if (preferred != alternatives->value_.end())
            texts.push_back(preferred->second);
    } else if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&value)) {
        for (long i = 0; i < array->count() && i < maximumListCount; ++i)
            texts.push_back(array->toString(i));
    } else {
        texts.push_back(value.toString());
    }
    std::vector<std::string> kept;
    for (auto& text : texts) {
        // Oversized texts are dropped whole instead of cut. As empty ones are removed too, a
        // caller that finds the result not empty can use front() directly.
        if (text.size() > maximumTextBytes)
            continue;
        std::string clean = utf8Text(std::move(text));
        if (!clean.empty())
            kept.push_back(std::move(clean));
    }
    return kept;
}

// Where the file has no IIM record for a field, the XMP form of the same field stands in, as it
// does for PNG, GIF and HEIC files, which carry their IPTC data only as XMP.
void completeIPTCFromXMP(const Exiv2::XmpData& xmp, Dictionary& iptc) {
    struct Field {
        const char* xmpKey;
        std::string_view key;
        bool repeatable;
    };
    // The array size has to match the number of rows: a surplus row does not compile, and a
    // missing one would leave an entry with a null xmpKey.
    static const std::array<Field, 22> fields{{
        {"Xmp.dc.title", kCGImagePropertyIPTCObjectName, false},
        {"Xmp.dc.creator", kCGImagePropertyIPTCByline, true},
        {"Xmp.dc.description", kCGImagePropertyIPTCCaptionAbstract, false},
        {"Xmp.dc.subject", kCGImagePropertyIPTCKeywords, true},
        {"Xmp.dc.rights", kCGImagePropertyIPTCCopyrightNotice, false},
        {"Xmp.photoshop.Headline", kCGImagePropertyIPTCHeadline, false},
        {"Xmp.photoshop.City", kCGImagePropertyIPTCCity, false},
        {"Xmp.photoshop.State", kCGImagePropertyIPTCProvinceState, false},
        {"Xmp.photoshop.Country", kCGImagePropertyIPTCCountryPrimaryLocationName, false},
        {"Xmp.iptc.CountryCode", kCGImagePropertyIPTCCountryPrimaryLocationCode, false},
        {"Xmp.iptc.Location", kCGImagePropertyIPTCSubLocation, false},
        {"Xmp.photoshop.Credit", kCGImagePropertyIPTCCredit, false},
        {"Xmp.photoshop.Source", kCGImagePropertyIPTCSource, false},
        {"Xmp.photoshop.Instructions", kCGImagePropertyIPTCSpecialInstructions, false},
        {"Xmp.photoshop.AuthorsPosition", kCGImagePropertyIPTCBylineTitle, true},
        {"Xmp.photoshop.CaptionWriter", kCGImagePropertyIPTCWriterEditor, true},
        {"Xmp.photoshop.Category", kCGImagePropertyIPTCCategory, false},
        {"Xmp.photoshop.SupplementalCategories", kCGImagePropertyIPTCSupplementalCategory, true},
        {"Xmp.photoshop.TransmissionReference", kCGImagePropertyIPTCOriginalTransmissionReference, false},
        {"Xmp.xmpRights.UsageTerms", kCGImagePropertyIPTCRightsUsageTerms, false},
        {"Xmp.iptc.Scene", kCGImagePropertyIPTCScene, true},
        {"Xmp.iptc.IntellectualGenre", kCGImagePropertyIPTCObjectAttributeReference, true},
    }};
    for (const Field& field : fields) {
        // The decision is made per field, not per value: if IIM gave any keyword, the XMP keywords
        // are not merged in.
        if (iptc.contains(field.key))
            continue;
        std::vector<std::string> texts = xmpTexts(xmp, field.xmpKey);
        if (texts.empty())
            continue;
        // Repeatable fields become an array even for one text, as in addIPTC; the others take the
        // first text only.
        if (field.repeatable) {
            PropertyValue::Array list;
            for (auto& text : texts)
                list.emplace_back(std::move(text));
            put(iptc, field.key, std::move(list));
        } else {
            put(iptc, field.key, std::move(texts.front()));
        }
    }
    // One XMP text fills two properties: "2021-03-04T05:06" gives the date "20210304" and the time
    // "050600+0000". The time is used only together with its date, and never replaces one from
    // IIM.
    if (!iptc.contains(kCGImagePropertyIPTCDateCreated)) {
        auto texts = xmpTexts(xmp, "Xmp.photoshop.DateCreated");
        if (!texts.empty())
            if (auto dateAndTime = iptcDateAndTime(texts.front())) {
                put(iptc, kCGImagePropertyIPTCDateCreated, dateAndTime->first);
                if (dateAndTime->second && !iptc.contains(kCGImagePropertyIPTCTimeCreated))
                    put(iptc, kCGImagePropertyIPTCTimeCreated, *dateAndTime->second);
            }
    }
    if (!iptc.contains(kCGImagePropertyIPTCStarRating)) {
        auto texts = xmpTexts(xmp, "Xmp.xmp.Rating");
        if (!texts.empty()) {
            // XMP stores the rating as text, so it is parsed through PropertyValue. Only whole
            // numbers are stored: "4" becomes 4, while "4.5" is left out.
            const PropertyValue rating(texts.front());
            if (auto number = rating.lenientDouble(); number && std::floor(*number) == *number)
                put(iptc, kCGImagePropertyIPTCStarRating, static_cast<std::int64_t>(*number));
        }
    }
}

} // namespace

// Checks the text from left to right and gives up at the first deviation, so a date followed by a
// malformed time returns nothing at all. "2021-03-04T05:06:07.25+02:00" becomes "20210304" and
// "050607+0200".
std::optional<std::pair<std::string, std::optional<std::string>>> iptcDateAndTime(std::string_view text) {
    // yyyy-MM-dd[THH:mm[:ss[.fff]][Z|±hh:mm]]
    auto digitsAt = [&](std::size_t at, std::size_t count) {
        // Answers false past the end of the text, so calls need no length check of their own.
        // Direct indexing does, which is why the size tests below stand before text[4] and
        // text[13].
        if (at + count > text.size())
            return false;
        for (std::size_t i = at; i < at + count; ++i)
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return false;
        return true;
    };
    if (!digitsAt(0, 4) || text.size() < 10 || text[4] != '-' || !digitsAt(5, 2) || text[7] != '-' ||
        !digitsAt(8, 2))
        return std::nullopt;
    std::string date =
        std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) + std::string(text.substr(8, 2));
    // Exactly ten characters is a date alone. The absent time tells the caller not to store one.
    if (text.size() == 10)
        return std::make_pair(date, std::nullopt);
    if (text[10] != 'T' || !digitsAt(11, 2) || text.size() < 16 || text[13] != ':' || !digitsAt(14, 2))
        return std::nullopt;
    std::string clock = std::string(text.substr(11, 2)) + std::string(text.substr(14, 2));
    // Position just after "yyyy-MM-ddTHH:mm". From here on it moves past each optional part that
    // is present.
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!digitsAt(at + 1, 2))
            return std::nullopt;
        clock += std::string(text.substr(at + 1, 2));
        at += 3;
        // The target form has whole seconds, so the fraction is skipped and not rounded.
        if (at < text.size() && text[at] == '.') {
            ++at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
                ++at;
        }
    } else {
        clock += "00";
    }
    // Used when the text names no zone, the same default iimText applies. A closing 'Z' means the
    // same offset, so its branch below has nothing to do.
    std::string zone = "+0000";
    if (at < text.size()) {
        // Both zone forms must end the text exactly; an offset takes six characters, the sign and
        // "hh:mm". Any other remainder rejects the text.
        if (text[at] == 'Z' && at + 1 == text.size()) {
        } else if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 && digitsAt(at + 1, 2) &&
                   text[at + 3] == ':' && digitsAt(at + 4, 2)) {
            zone = std::string(1, text[at]) + std::string(text.substr(at + 1, 2)) +
                   std::string(text.substr(at + 4, 2));
        } else {
            return std::nullopt;
        }
    }
    return std::make_pair(date, std::optional<std::string>(clock + zone));
}

MetadataDictionaries metadataDictionaries(const Exiv2::ExifData& exifData, const Exiv2::IptcData& iptcData,
                                          const Exiv2::XmpData& xmpData) {
    MetadataDictionaries result;
    // Groups other than the three handled here, such as those of thumbnails and maker notes, are
    // ignored, so a thumbnail's orientation cannot replace that of the main image.
    for (const auto& datum : exifData) {
        const std::string group = datum.groupName();
        if (group == "Image") {
            const std::string name = datum.tagName();
            if (auto tiffTag = tiffTags().find(name); tiffTag != tiffTags().end()) {
                if (auto value = plainValue(datum, false))
                    put(result.tiff, tiffTag->second, std::move(*value));
                // Kept a second time as a plain number, so that callers need not search the TIFF
                // dictionary. Its presence also stops the XMP fallback below.
                if (name == "Orientation" && datum.count() >= 1)
                    result.orientation = datum.toLong(0);
            } else if (auto dngTag = dngTags().find(name); dngTag != dngTags().end()) {
                // These two are lists by nature, so they keep that shape even if a file stores a
                // single value.
                if (auto value = plainValue(datum, name == "DNGVersion" || name == "AsShotNeutral"))
                    put(result.dng, dngTag->second, std::move(*value));
            }
        } else if (group == "Photo") {
            addExifDatum(datum, result.exif);
        } else if (group == "GPSInfo") {
            addGPSDatum(datum, result.gps);
        }
    }
    // IIM values go in first because the XMP step only fills keys that are still missing; swapped,
    // XMP would take precedence for fields that do not repeat.
    addIPTC(iptcData, result.iptc);
    completeIPTCFromXMP(xmpData, result.iptc);
    // Editors and phones name the lens in the XMP only as often as in the EXIF.
    if (!result.exif.contains(kCGImagePropertyExifLensModel)) {
        // The keys are in order of preference, and the first one that yields a text ends the
        // search.
        for (const char* key : {"Xmp.exifEX.LensModel", "Xmp.aux.Lens"}) {
            auto texts = xmpTexts(xmpData, key);
            if (!texts.empty()) {
                put(result.exif, kCGImagePropertyExifLensModel, std::move(texts.front()));
                break;
            }
        }
    }
    if (!result.orientation) {
        auto texts = xmpTexts(xmpData, "Xmp.tiff.Orientation");
        if (!texts.empty())
            result.orientation = PropertyValue(texts.front()).lenientInt();
        // Orientation codes run from 1 to 8. An XMP text outside that range, such as "0", counts
        // as no orientation.
        if (result.orientation && (*result.orientation < 1 || *result.orientation > 8))
            result.orientation.reset();
    }
    return result;
}

} // namespace quor::imaging

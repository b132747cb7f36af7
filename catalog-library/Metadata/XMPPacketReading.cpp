#include "catalog-library/Metadata/MetaNumbers.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/Metadata/XMPPacket.h"
#include "core/Dates/DateFormatter.h"

#include <pugixml.hpp>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace quor {

namespace {

using Attributes = std::unordered_map<std::string_view, std::string_view>;

// The first rdf:Description of the packet, with its attributes.
struct Description {
    pugi::xml_node node;
    Attributes attributes;

    explicit Description(const pugi::xml_document& document) {
        node = document.document_element().child("rdf:RDF").child("rdf:Description");
        for (const auto& attribute : node.attributes())
            attributes.emplace(attribute.name(), attribute.value());
    }

    std::optional<std::string_view> attribute(std::string_view name) const {
        const auto found = attributes.find(name);
        if (found == attributes.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::string> text(std::string_view name) const {
        auto value = attribute(name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }
};

// The text of an element: its first text or CDATA child; nothing without one.
std::optional<std::string> elementText(const pugi::xml_node& element) {
    for (const auto& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return std::string(child.value());
    }
    return std::nullopt;
}

// The texts of the rdf:li items of the property's container, items without text skipped; nothing
// when the property, the container or every item is missing.
std::optional<std::vector<std::string>> xmpList(const pugi::xml_node& description, const char* property,
                                                const char* container) {
    const auto array = description.child(property).child(container);
    if (!array)
        return std::nullopt;
    std::optional<std::vector<std::string>> items;
    for (const auto& item : array.children("rdf:li")) {
        if (!items)
            items.emplace();
        if (auto text = elementText(item))
            items->push_back(std::move(*text));
    }
    return items;
}

std::optional<std::string> altText(const pugi::xml_node& description, const char* property) {
    const auto item = description.child(property).child("rdf:Alt").child("rdf:li");
    if (!item)
        return std::nullopt;
    return elementText(item);
}

// An XMP date as the packets hold it: its wall clock and offset, and whether it is a day alone.
struct XMPDate {
    meta_utilities::ExifDateTime read;
    bool dayOnly = false;
};

// The day alone, "yyyy-MM-dd" (a date of days only, as the packets hold one): that day's midnight.
std::optional<Date> xmpDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    std::string wallClock(text);
    wallClock[4] = ':';
    wallClock[7] = ':';
    return meta_utilities::exifDate(wallClock + " 00:00:00");
}

// "yyyy-MM-ddTHH:mm:ss", then an optional fraction of a second and zone designator ("Z", "+02:00"): the
// wall clock (read in UTC, Model/CaptureDates.h) and, with a designator, its offset; or the day alone.
// A designator that does not read, or names no zone of the world, is left out.
std::optional<XMPDate> xmpDate(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    if (const auto day = xmpDay(*text))
        return XMPDate{{*day, std::nullopt}, true};
    if (text->size() < 19 || (*text)[4] != '-' || (*text)[7] != '-' || (*text)[10] != 'T')
        return std::nullopt;
    std::string wallClock(text->substr(0, 19));
    wallClock[4] = ':';
    wallClock[7] = ':';
    wallClock[10] = ' ';
    std::string_view rest = text->substr(19);
    std::optional<std::string_view> fraction;
    if (!rest.empty() && rest.front() == '.') {
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        fraction = rest.substr(1, digits - 1);
        rest.remove_prefix(digits);
    }
    const auto read = meta_utilities::exifDateTime(
        wallClock, fraction, rest.empty() ? std::nullopt : std::optional<std::string_view>(rest));
    if (!read)
        return std::nullopt;
    return XMPDate{*read, false};
}

// The wall clock of an XMP date in one of the shapes yyyy-MM-ddTHH:mm:ss and the same with four
// fraction digits (.SSSS), each read in UTC as every capture date is (Model/CaptureDates.h), the zone
// designator after it ("Z", "+02:00") saying only where the clock was read; the day alone
// (yyyy-MM-dd) as that day's midnight; nothing for a text of another shape.
std::optional<Date> xmpWallClock(std::string_view text) {
    if (const auto day = xmpDay(text))
        return day;
    static const std::array<DateFormatter, 2> formatters{
        DateFormatter("yyyy-MM-dd'T'HH:mm:ss", "en_US_POSIX",
                      std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()), "gregorian"),
        DateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSSS", "en_US_POSIX",
                      std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()), "gregorian")};
    if (!text.empty() && text.back() == 'Z')
        text.remove_suffix(1);
    else if (text.size() > 6 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
             text[text.size() - 3] == ':')
        text.remove_suffix(6);
    for (const DateFormatter& formatter : formatters)
        if (auto date = formatter.date(text); date && std::isfinite(date->timeIntervalSinceReferenceDate()))
            return date;
    return std::nullopt;
}

// Sets a date and its offset; whether it is a day alone.
bool setDate(std::optional<Date>& date, std::optional<std::int32_t>& offset,
             const std::optional<XMPDate>& read) {
    date = read ? std::optional<Date>(read->read.date) : std::nullopt;
    offset = read ? read->read.offsetSeconds : std::nullopt;
    return read && read->dayOnly;
}

std::optional<std::int64_t> integer(const std::optional<std::string_view>& text) {
    return meta_utilities::intValue(text);
}

// Numbers that are not finite (a zero denominator, "inf") are no values.
std::optional<double> number(const std::optional<std::string_view>& text) {
    auto value = meta_utilities::rationalValue(text);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<double> decimal(const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    return meta_numbers::parseFiniteDouble(*text);
}

// An enumeration read from an integer: a missing or non-integer text leaves the field, an integer
// that names no case makes it absent.
template <class E>
void setCase(std::optional<E>& field, const std::optional<std::string_view>& text) {
    if (auto value = integer(text))
        field = exifFromRawValue<E>(*value);
}

IPTC readIPTC(const Description& d) {
    IPTC iptc;
    const auto& node = d.node;
    const auto split = [](const std::optional<std::string_view>& text) {
        return meta_utilities::stringArray(text, ',', true);
    };
    iptc.contact.creator = xmpList(node, "dc:creator", "rdf:Seq");
    iptc.status.title = altText(node, "dc:title");
    iptc.copyright.copyright = altText(node, "dc:rights");
    iptc.content.description = altText(node, "dc:description");
    iptc.copyright.usageTerms = altText(node, "xmpRights:UsageTerms");
    iptc.copyright.copyrightInfoUrl = d.text("xmpRights:WebStatement");
    iptc.content.otherCategories = xmpList(node, "photoshop:SupplementalCategories", "rdf:Bag");
    iptc.content.subjectCode = xmpList(node, "Iptc4xmpCore:SubjectCode", "rdf:Bag");
    iptc.image.iptcScene = xmpList(node, "Iptc4xmpCore:Scene", "rdf:Bag");
    iptc.content.category = d.text("photoshop:Category");
    iptc.content.headline = d.text("photoshop:Headline");
    iptc.status.jobIdentifier = d.text("photoshop:TransmissionReference");
    iptc.status.instructions = d.text("photoshop:Instructions");
    iptc.status.creditLine = meta_utilities::stringList(d.text("photoshop:Credit"));
    iptc.status.source = d.text("photoshop:Source");
    iptc.content.descriptionWriter = split(d.attribute("photoshop:CaptionWriter"));
    iptc.contact.jobTitle = d.text("photoshop:AuthorsPosition");
    iptc.image.city = d.text("photoshop:City");
    iptc.image.stateProvince = d.text("photoshop:State");
    iptc.image.country = d.text("photoshop:Country");
    iptc.image.intellectualGenre = split(d.attribute("Iptc4xmpCore:IntellectualGenre"));
    iptc.image.location = d.text("Iptc4xmpCore:Location");
    iptc.image.countryIsoCode = d.text("Iptc4xmpCore:CountryCode");

    const auto contact = node.child("Iptc4xmpCore:CreatorContactInfo");
    const auto contactText = [&contact](const char* name) -> OptionalText {
        const auto attribute = contact.attribute(name);
        if (!attribute)
            return std::nullopt;
        return std::string(attribute.value());
    };
    iptc.contact.address = contactText("Iptc4xmpCore:CiAdrExtadr");
    iptc.contact.city = contactText("Iptc4xmpCore:CiAdrCity");
    iptc.contact.stateProvince = contactText("Iptc4xmpCore:CiAdrRegion");
    iptc.contact.postalCode = contactText("Iptc4xmpCore:CiAdrPcode");
    iptc.contact.country = contactText("Iptc4xmpCore:CiAdrCtry");
    iptc.contact.phone = contactText("Iptc4xmpCore:CiTelWork");
    iptc.contact.email = contactText("Iptc4xmpCore:CiEmailWork");
    iptc.contact.website = contactText("Iptc4xmpCore:CiUrlWork");

    if (const auto created = d.attribute("photoshop:DateCreated"))
        iptc.image.dateCreated = xmpWallClock(*created);
    iptc.extended.peopleShown = xmpList(node, "Iptc4xmpExt:PersonInImage", "rdf:Bag");
    iptc.extended.event = altText(node, "Iptc4xmpExt:Event");
    return iptc;
}

EXIF readEXIF(const Description& d) {
    EXIF exif;
    const auto& node = d.node;
    auto& photo = exif.photo;
    auto& exposure = exif.exposure;
    auto& image = exif.image;

    exif.version = d.text("exif:ExifVersion");
    if (auto orientation = integer(d.attribute("tiff:Orientation")))
        image.orientation = exifFromRawValue<EXIFOrientation>(*orientation);
    image.pixelWidth = integer(d.attribute("tiff:ImageWidth"));
    if (!image.pixelWidth)
        image.pixelWidth = integer(d.attribute("exif:PixelXDimension"));
    image.pixelHeight = integer(d.attribute("tiff:ImageLength"));
    if (!image.pixelHeight)
        image.pixelHeight = integer(d.attribute("exif:PixelYDimension"));

    // The capture date is the original date, else the creation (digitized) date; xmp:ModifyDate is
    // the last save by an editor and no capture date.
    // A packet of days only holds its dates as the day alone: the record is of days (EXIF::datePrecision)
    // when its capture date is.
    const bool originalDay =
        setDate(exif._originalDate, exif._originalOffset, xmpDate(d.attribute("exif:DateTimeOriginal")));
    bool digitizedDay =
        setDate(exif._digitizedDate, exif._digitizedOffset, xmpDate(d.attribute("exif:DateTimeDigitized")));
    if (const auto created = d.attribute("xmp:CreateDate"))
        digitizedDay = setDate(exif._digitizedDate, exif._digitizedOffset, xmpDate(created));
    if (exif._originalDate) {
        exif._captureDate = exif._originalDate;
        exif._captureOffset = exif._originalOffset;
    } else {
        exif._captureDate = exif._digitizedDate;
        exif._captureOffset = exif._digitizedOffset;
    }
    if (exif._originalDate ? originalDay : exif._digitizedDate && digitizedDay)
        exif.datePrecision = capture_dates::DatePrecision::day;

    exposure.contrast = decimal(d.attribute("exif:Contrast"));
    exposure.saturation = decimal(d.attribute("exif:Saturation"));
    exposure.sharpness = decimal(d.attribute("exif:Sharpness"));
    setCase(exposure.whiteBalance, d.attribute("exif:WhiteBalance"));
    setCase(exposure.exposureMode, d.attribute("exif:ExposureMode"));
    setCase(exposure.exposureProgram, d.attribute("exif:ExposureProgram"));
    setCase(exposure.lightSource, d.attribute("exif:LightSource"));
    setCase(exposure.meteringMode, d.attribute("exif:MeteringMode"));
    if (const auto time = d.attribute("exif:ExposureTime")) {
        if (auto seconds = decimal(time))
            exposure.exposureTime = seconds;
        else if (auto fraction = number(time))
            exposure.exposureTime = fraction;
    }
    exposure.brightness = number(d.attribute("exif:BrightnessValue"));
    exposure.exposureBiasValue = number(d.attribute("exif:ExposureBiasValue"));
    exposure.aperture = number(d.attribute("exif:FNumber"));
    if (!exposure.aperture) {
        if (auto apex = number(d.attribute("exif:ApertureValue"));
            apex && std::isfinite(std::exp2(*apex / 2)))
            exposure.aperture = std::exp2(*apex / 2);
    }
    exposure.maxApertureValue = number(d.attribute("exif:MaxApertureValue"));

    setCase(photo.fileSource, d.attribute("exif:FileSource"));
    setCase(photo.colorSpace, d.attribute("exif:ColorSpace"));
    photo.focalLengthIn35mmFilm = integer(d.attribute("exif:FocalLengthIn35mmFilm"));
    if (const auto focal = d.attribute("exif:FocalLength")) {
        auto value = number(focal);
        if (!value)
            value = decimal(focal);
        if (value && *value > 1 && *value < 100000)
            photo.focalLength = value;
    }
    photo.lens = d.text("exifEX:LensModel");
    if (!photo.lens || photo.lens->empty())
        photo.lens = d.text("aux:Lens");
    photo.make = d.text("tiff:Make");
    if (const auto lensInfo = d.attribute("aux:LensInfo")) {
        photo.setLensInfoText(lensInfo);
        // A zero denominator reads as a quotient that is not finite: no value.
        for (auto* field : {&photo.minFocalLength, &photo.maxFocalLength, &photo.minFocalAperture,
                            &photo.maxFocalAperture}) {
            if (*field && !std::isfinite(**field))
                field->reset();
        }
    }
    if (!photo.minFocalLength && !photo.maxFocalLength) {
        if (auto items = xmpList(node, "aux:LensInfo", "rdf:Seq"); items && items->size() == 4) {
            photo.minFocalLength = number((*items)[0]);
            photo.maxFocalLength = number((*items)[1]);
            photo.minFocalAperture = number((*items)[2]);
            photo.maxFocalAperture = number((*items)[3]);
        }
    }
    photo.model = d.text("tiff:Model");
    setCase(photo.sceneType, d.attribute("exif:SceneType"));
    setCase(photo.sceneCaptureType, d.attribute("exif:SceneCaptureType"));
    photo.serialNumber = d.text("aux:SerialNumber");
    photo.software = d.text("xmp:CreatorTool");
    setCase(photo.subjectDistanceRange, d.attribute("exif:SubjectDistanceRange"));
    setCase(photo.sensingMethod, d.attribute("exif:SensingMethod"));
    photo.userComment = altText(node, "exif:UserComment");

    if (const auto flashElement = node.child("exif:Flash")) {
        const auto flag = [&flashElement](const char* name) {
            const auto attribute = flashElement.attribute(name);
            return attribute &&
                   meta_utilities::boolValue(std::string_view(attribute.value())).value_or(false);
        };
        const auto count = [&flashElement](const char* name) -> std::int64_t {
            const auto attribute = flashElement.attribute(name);
            if (!attribute)
                return 0;
            return meta_utilities::intValue(std::string_view(attribute.value())).value_or(0);
        };
        exif.flash.exifFired = flag("exif:Fired");
        // XMP's Function is true when the camera has no flash function.
        exif.flash.exifFunction = !flag("exif:Function");
        exif.flash.exifRedEyeMode = flag("exif:RedEyeMode");
        exif.flash.exifMode = count("exif:Mode");
        exif.flash.exifReturn = count("exif:Return");
    }

    if (const auto iso = node.child("exif:ISOSpeedRatings").child("rdf:Seq").child("rdf:li"))
        exposure.ISO = meta_utilities::intValue(elementText(iso));

    auto& gps = exif.gps;
    if (auto altitude = number(d.attribute("exif:GPSAltitude")); altitude && std::isfinite(*altitude)) {
        // Reference 1 puts the altitude below sea level.
        if (integer(d.attribute("exif:GPSAltitudeRef")) == 1)
            altitude = -std::fabs(*altitude);
        gps.altitude = altitude;
    }
    gps.setImgDirection(number(d.attribute("exif:GPSImgDirection")));

    const auto latitudeText = d.attribute("exif:GPSLatitude");
    const auto longitudeText = d.attribute("exif:GPSLongitude");
    const auto latitude = meta_utilities::xmpCoordinate(latitudeText);
    const auto longitude = meta_utilities::xmpCoordinate(longitudeText);
    if (latitude && longitude) {
        gps.setLatitude(latitude->first, std::string_view(latitude->second));
        gps.setLongitude(longitude->first, std::string_view(longitude->second));
    } else if (latitudeText && longitudeText) {
        const auto signedLatitude = meta_numbers::parseFiniteDouble(*latitudeText);
        const auto signedLongitude = meta_numbers::parseFiniteDouble(*longitudeText);
        gps._latitude.reset();
        gps._latitudeRef.reset();
        gps._longitude.reset();
        gps._longitudeRef.reset();
        gps.setLatitude(signedLatitude, std::nullopt);
        gps.setLongitude(signedLongitude, std::nullopt);
    }
    // 0,0 is the "no place" marker, not a position.
    gps.clearZeroPosition();
    return exif;
}

bool parse(pugi::xml_document& document, std::string_view text) {
    // Entities other than the five predefined ones are not expanded, and no DTD is read.
    const auto result = document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    return static_cast<bool>(result);
}

} // namespace

std::pair<IPTC, EXIF> metadataFromXMP(std::string_view xmpText) {
    pugi::xml_document document;
    if (!parse(document, xmpText))
        return {IPTC(), EXIF()};
    const Description description(document);
    return {readIPTC(description), readEXIF(description)};
}

std::optional<std::pair<IPTC, EXIF>> parsedXMPMetadata(std::string_view xmpText) {
    pugi::xml_document document;
    if (!parse(document, xmpText))
        return std::nullopt;
    const Description description(document);
    return std::pair<IPTC, EXIF>{readIPTC(description), readEXIF(description)};
}

IPTC iptcFromXMP(std::string_view xmpText) {
    return metadataFromXMP(xmpText).first;
}

EXIF exifFromXMP(std::string_view xmpText) {
    return metadataFromXMP(xmpText).second;
}

} // namespace quor

/*
 * Renders one image's gathered metadata as XMP text in two stages: a tree of XMPElement values is
 * built first and then serialized. xmpPacket drives both: it fills a DescriptionBuilder with
 * namespaces and simple properties (through addEXIF and addIPTC), appends the structured
 * properties as child elements, and wraps the result in the RDF and x:xmpmeta elements. Values
 * travel as optionals, so a missing one drops out at the builder instead of being tested at each
 * call. The order of the steps matters, because later attributes replace earlier ones and one
 * child element depends on an attribute set before it. All text values pass through
 * appendXMLEscaped, on which the compact form also relies.
 */
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/XMPPacket.h"
#include "catalog-library/QuorCatalogKit.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quor {

namespace {

// The declared encoding holds because appendXMLEscaped replaces each byte of a value that isn't
// part of valid UTF-8.
constexpr std::string_view xmlDeclaration = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";

// Flattens a list into one attribute text: {"Ann", "Bob"} gives "Ann, Bob". An empty list gives an
// empty text, not a missing one, so its property is still written.
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index)
            text += ", ";
        text += items[index];
    }
    return text;
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text) {
    // `text` must not be empty, since the first byte is read unchecked; appendXMLEscaped calls
    // this only while bytes remain.
    const auto b0 = static_cast<unsigned char>(text[0]);
    // The bound is tested before the byte is read, so a sequence cut off at the end of the text
    // counts as invalid instead of being read past its end. Continuation bytes have 10 as their
    // top two bits.
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes, and
    // 0x80 to 0xBF can't start a sequence.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        const auto b1 = static_cast<unsigned char>(text[1]);
        // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be U+D800, the
        // first surrogate.
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
            return 0;
        // U+FFFE and U+FFFF are not characters of XML.
        if (b0 == 0xEF && b1 == 0xBF && static_cast<unsigned char>(text[2]) >= 0xBE)
            return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        const auto b1 = static_cast<unsigned char>(text[1]);
        // F0 8F BF BF would be U+FFFF, which fits in three bytes, and F4 90 80 80 would be
        // U+110000, one past the last code point.
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

void appendIndentation(std::string& out, std::size_t depth) {
    out.append(depth, '\t');
}

// Writes an element and, by recursion, its subtree. It indents its own first line but adds no line
// end after itself; the caller does that, so the packet ends right after the root's closing tag.
// Names are written as they are, so they must be valid XML names; only values are escaped.
void appendElement(std::string& out, const XMPElement& element, std::size_t depth) {
    appendIndentation(out, depth);
    out += '<';
    out += element.name;
    // The attributes come from a map, so they are written sorted by name and the same metadata
    // gives the same text each time.
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        appendXMLEscaped(out, value);
        out += '"';
    }
    // Children win over a value: an element that has both is written with its children only.
    if (!element.children.empty()) {
        out += ">\n";
        for (const auto& child : element.children) {
            appendElement(out, child, depth + 1);
            out += '\n';
        }
        appendIndentation(out, depth);
        out += "</";
        out += element.name;
        out += '>';
    } else if (element.value) {
        // A value that is set but empty still gives an opening and a closing tag; only an element
        // with neither value nor children takes the short form below. The value sits directly
        // between the tags, as added whitespace would become part of it.
        out += '>';
        appendXMLEscaped(out, *element.value);
        out += "</";
        out += element.name;
        out += '>';
    } else {
        out += " />";
    }
}

// Collects the content of rdf:Description. Both methods ignore an empty optional, which lets
// callers pass on whatever the metadata holds without testing it first.
class DescriptionBuilder {
public:
    // One entry per name, as XML forbids repeating an attribute within an element.
    std::map<std::string, std::string> attributes;
    std::vector<XMPElement> children;

    // A present value replaces an earlier one of the same name, while a missing value leaves the
    // earlier one in place.
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            attributes[name] = *value;
    }
    // Children keep the order of the calls, unlike the attributes.
    void append(std::optional<XMPElement> element) {
        if (element)
            children.push_back(std::move(*element));
    }
};

// Writes an enumeration as the raw value EXIF stores for it, and works for each type that has an
// exifRawValue overload.
template <class E>
std::optional<std::string> exifNumber(const std::optional<E>& value) {
    if (!value)
        return std::nullopt;
    return fmt::format("{}", exifRawValue(*value));
}

// Only a missing value is dropped; zero is written as "0".
std::optional<std::string> decimal(const std::optional<std::int64_t>& value) {
    if (!value)
        return std::nullopt;
    return fmt::format("{}", *value);
}

// A value that is not finite has no text: its property is left out.
std::optional<std::string> real(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return realText(*value);
}

// The tolerance is passed on to rationalText, so each caller chooses how closely the fraction has
// to match its value.
std::optional<std::string> rational(const std::optional<double>& value, double tolerance) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return rationalText(*value, tolerance);
}

// The XMP date text, for a date whose instant can be one (Model/CaptureDates.h): a packet holds no
// date a writer would refuse to write elsewhere. The date is a wall clock, written in UTC whatever this
// machine's zone: with its milliseconds when there are any, and the designator of its offset where it is
// known ("2019-05-04T15:47:53.120-05:00"), none where it is not ("2019-05-04T15:47:53"); a date of the
// day alone as that day ("2020-06-01").
std::optional<std::string> dateText(const std::optional<Date>& date,
                                    const std::optional<std::int32_t>& offset,
                                    capture_dates::DatePrecision precision) {
    if (!date)
        return std::nullopt;
    // An offset no zone of the world has names no zone; the wall clock stands alone.
    const auto zone = offset && capture_dates::isZoneOfTheWorld(*offset) ? offset : std::nullopt;
    // The stored date is a wall clock, so the offset is subtracted to get the true instant:
    // 15:47:53 at -18000 seconds becomes 20:47:53 UTC. This instant serves only the plausibility
    // test; the text below is made from the wall clock.
    const Date instant = zone ? date->addingTimeInterval(-*zone) : *date;
    if (!capture_dates::isPlausible(instant))
        return std::nullopt;
    if (precision == capture_dates::DatePrecision::day)
        return capture_dates::wallClockText(*date, std::nullopt, precision);
    // Rounding down keeps the fraction from going negative for dates before 1970: -0.25 splits
    // into -1 and 750 milliseconds.
    const double seconds = date->timeIntervalSince1970();
    double whole = std::floor(seconds);
    auto milliseconds = static_cast<std::int64_t>(std::llround((seconds - whole) * 1000));
    // Rounding can reach a full second: a fraction of 0.9996 gives 1000, which would print as
    // ".1000". It is carried into the seconds instead.
    if (milliseconds >= 1000) {
        whole += 1;
        milliseconds -= 1000;
    }
    auto text = capture_dates::wallClockText(Date::since1970(whole), std::nullopt);
    if (!text)
        return std::nullopt;
    // Padded to three digits, so 7 milliseconds read ".007" and not ".7".
    if (milliseconds > 0)
        *text += fmt::format(".{:03}", milliseconds);
    if (zone) {
        // The sign is taken from the offset itself and the digits from its absolute value: -12600
        // gives 210 minutes and "-03:30". Signed division would put a minus in both fields, and
        // would lose the sign of the hours for an offset such as -1800, "-00:30".
        const std::int32_t minutes = std::abs(*zone) / 60;
        *text += fmt::format("{}{:02}:{:02}", *zone < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text;
}

// The label is fetched on the first call and kept for the life of the process, so the returned
// reference stays valid.
const std::string& toolName() {
    static const std::string name = QuorCatalogKitModule::versionLabel();
    return name;
}

// Adds the EXIF properties that fit in an attribute; flash, ISO speed, user comment and lens
// specification need structure and are appended by xmpPacket. Call it after the default
// xmp:CreatorTool is set and before aux:LensInfo is looked up.
void addEXIF(DescriptionBuilder& d, const EXIF& exif) {
    const auto& photo = exif.photo;
    const auto& exposure = exif.exposure;
    const auto& image = exif.image;

    d.set("exif:ExifVersion", exif.xmpVersionText());
    d.set("tiff:Make", photo.make);
    d.set("tiff:Model", photo.model);
    d.set("tiff:Orientation", exifNumber(image.orientation));
    // The pixel size is written under both the tiff and the exif names, so the two pairs must stay
    // equal.
    d.set("tiff:ImageWidth", decimal(image.pixelWidth));
    d.set("tiff:ImageLength", decimal(image.pixelHeight));
    d.set("exif:PixelXDimension", decimal(image.pixelWidth));
    d.set("exif:PixelYDimension", decimal(image.pixelHeight));
    d.set("exif:Contrast", real(exposure.contrast));
    d.set("exif:Saturation", real(exposure.saturation));
    d.set("exif:Sharpness", real(exposure.sharpness));
    d.set("exif:WhiteBalance", exifNumber(exposure.whiteBalance));
    // A zero exposure time has no reciprocal: it is left out rather than written as 0/0.
    if (auto text = exposure.xmpExposureTimeText();
        text && *text != "0/0" && exposure.exposureTime && std::isfinite(*exposure.exposureTime))
        d.set("exif:ExposureTime", text);
    d.set("exif:ExposureProgram", exifNumber(exposure.exposureProgram));
    d.set("exif:ColorSpace", exifNumber(photo.colorSpace));
    d.set("exif:SceneType", exifNumber(photo.sceneType));
    d.set("exif:LightSource", exifNumber(exposure.lightSource));
    d.set("exif:MeteringMode", exifNumber(exposure.meteringMode));
    d.set("exif:FileSource", exifNumber(photo.fileSource));
    d.set("exif:ExposureMode", exifNumber(exposure.exposureMode));
    d.set("exif:SceneCaptureType", exifNumber(photo.sceneCaptureType));
    d.set("exif:SubjectDistanceRange", exifNumber(photo.subjectDistanceRange));
    d.set("exif:SensingMethod", exifNumber(photo.sensingMethod));
    d.set("exif:FocalLength", real(photo.focalLength));
    d.set("exif:FocalLengthIn35mmFilm", decimal(photo.focalLengthIn35mmFilm));

    if (exif.hasGPS()) {
        const auto& gps = exif.gps;
        const auto latitude = gps.latitudeXMPText();
        const auto longitude = gps.longitudeXMPText();
        // A position is written whole or not at all: one coordinate without the other gives none
        // of the four properties.
        if (latitude && longitude) {
            d.set("exif:GPSLatitude", latitude);
            d.set("exif:GPSLongitude", longitude);
            d.set("exif:GPSLatitudeRef", std::string(1, exifRawValue(*gps._latitudeRef)));
            d.set("exif:GPSLongitudeRef", std::string(1, exifRawValue(*gps._longitudeRef)));
        }
        // EXIF keeps the altitude unsigned with a reference: 1 below sea level.
        if (gps.altitude && std::isfinite(*gps.altitude)) {
            // An altitude of -12.5 is written as the fraction for 12.5 with reference "1".
            d.set("exif:GPSAltitude", rationalText(std::fabs(*gps.altitude), 1e-10));
            d.set("exif:GPSAltitudeRef", *gps.altitude < 0 ? "1" : "0");
        }
        if (gps._imgDirection && std::isfinite(*gps._imgDirection))
            d.set("exif:GPSImgDirection", rationalText(*gps._imgDirection, 1e-10));
    }

    // The shutter speed is the APEX value, the negative base-2 logarithm of the time in seconds:
    // 1/128 s gives 7. Zero and negative times have no finite logarithm, hence the test.
    if (exposure.exposureTime && *exposure.exposureTime > 0 && std::isfinite(*exposure.exposureTime))
        d.set("exif:ShutterSpeedValue", rationalText(-std::log2(*exposure.exposureTime), 1e-10));
    d.set("exif:BrightnessValue", rational(exposure.brightness, 1e-4));
    d.set("exif:ExposureBiasValue", rational(exposure.exposureBiasValue, 1e-4));
    d.set("exif:FNumber", rational(exposure.aperture, 1e-6));
    // Also an APEX value, twice the base-2 logarithm of the f-number: f/4 gives 4.
    if (exposure.aperture && *exposure.aperture > 0 && std::isfinite(*exposure.aperture))
        d.set("exif:ApertureValue", rationalText(2 * std::log2(*exposure.aperture), 1e-6));
    d.set("exif:MaxApertureValue", rational(exposure.maxApertureValue, 1e-6));

    // One text serves both names of the digitizing date, and below one serves both names of the
    // original date, so the pairs can't disagree. The three dates share a single precision.
    const auto digitized = dateText(exif.digitizedDate(), exif.digitizedOffset(), exif.datePrecision);
    d.set("xmp:CreateDate", digitized);
    d.set("exif:DateTimeDigitized", digitized);
    const auto original = dateText(exif.originalDate(), exif.originalOffset(), exif.datePrecision);
    d.set("exif:DateTimeOriginal", original);
    d.set("photoshop:DateCreated", original);
    d.set("xmp:ModifyDate", dateText(exif.captureDate(), exif.captureOffset(), exif.datePrecision));

    // Replaces the tool name that xmpPacket put in beforehand, so software recorded with the image
    // takes precedence.
    if (photo.software)
        d.set("xmp:CreatorTool", photo.software);
    d.set("aux:Lens", photo.lens);
    d.set("exifEX:LensModel", photo.lens);
    // Lens values that are not finite would give texts no reader takes back.
    const auto finite = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
    // A missing lens value counts as finite here, so only a value that is present and not finite
    // holds the property back.
    const bool lensFinite = finite(photo.minFocalLength) && finite(photo.maxFocalLength) &&
                            finite(photo.minFocalAperture) && finite(photo.maxFocalAperture);
    // xmpPacket later takes the presence of this attribute as its sign that the lens specification
    // may be written too.
    if (lensFinite)
        d.set("aux:LensInfo", photo.lensInfoText());
}

void addIPTC(DescriptionBuilder& d, const IPTC& iptc) {
    // These properties are attributes and can hold only one text, so their lists are joined. A
    // missing list stays missing.
    const auto joinedList = [](const OptionalTexts& list) -> OptionalText {
        if (!list)
            return std::nullopt;
        return joined(*list);
    };
    d.set("photoshop:Category", iptc.content.category);
    d.set("photoshop:Headline", iptc.content.headline);
    d.set("photoshop:TransmissionReference", iptc.status.jobIdentifier);
    d.set("photoshop:Instructions", iptc.status.instructions);
    d.set("photoshop:Credit", joinedList(iptc.status.creditLine));
    d.set("photoshop:Source", iptc.status.source);
    d.set("photoshop:CaptionWriter", joinedList(iptc.content.descriptionWriter));
    d.set("photoshop:AuthorsPosition", iptc.contact.jobTitle);
    d.set("photoshop:City", iptc.image.city);
    d.set("photoshop:State", iptc.image.stateProvince);
    d.set("photoshop:Country", iptc.image.country);
    d.set("Iptc4xmpCore:IntellectualGenre", joinedList(iptc.image.intellectualGenre));
    d.set("Iptc4xmpCore:Location", iptc.image.location);
    d.set("Iptc4xmpCore:CountryCode", iptc.image.countryIsoCode);
    d.set("xmpRights:WebStatement", iptc.copyright.copyrightInfoUrl);
    // The copyright notice is written as stored: escaping keeps any text well-formed.
    if (iptc.copyright.copyright)
        d.set("xmpRights:Marked", std::string("True"));
}

} // namespace

// Appends `text` so that it is valid both between tags and inside a quoted attribute, whatever
// bytes it holds.
void appendXMLEscaped(std::string& out, std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const auto c = static_cast<unsigned char>(text[index]);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(text.substr(index));
            // Each bad byte becomes one U+FFFD and reading resumes at the next byte, so valid text
            // after it survives: E2 82 followed by "A" gives two replacement characters and then
            // "A".
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++index;
            } else {
                out.append(text.data() + index, length);
                index += length;
            }
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Line ends and tabs become character references because an XML parser turns literal ones
        // in attributes into spaces. It also leaves the layout's own newlines and tabs as the only
        // raw ones in the packet, which the compact form needs.
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // The other control characters are dropped, as XML 1.0 doesn't allow them even as
            // references: "a", 0x01, "b" becomes "ab".
            if (c >= 0x20)
                out += static_cast<char>(c);
            break;
        }
        ++index;
    }
}

// Builds the three levels XMP uses for arrays: the property, its rdf:Seq, rdf:Bag or rdf:Alt, and
// one rdf:li per item, each with a copy of `itemAttributes`. A missing list gives no element,
// while an empty list gives the property with an empty array inside.
std::optional<XMPElement> xmpArrayElement(std::string name, std::string arrayType,
                                          const std::map<std::string, std::string>& itemAttributes,
                                          const std::optional<std::vector<std::string>>& items) {
    if (!items)
        return std::nullopt;
    XMPElement array{std::move(arrayType), std::nullopt, {}, {}};
    array.children.reserve(items->size());
    for (const auto& item : *items)
        array.children.push_back(XMPElement{"rdf:li", item, itemAttributes, {}});
    XMPElement element{std::move(name), std::nullopt, {}, {}};
    element.children.push_back(std::move(array));
    return element;
}

// For properties that XMP defines as arrays but that have a single value here. An empty text still
// makes one, empty, item.
std::optional<XMPElement> xmpSingleValueElement(std::string name, std::string arrayType,
                                                const std::map<std::string, std::string>& itemAttributes,
                                                const std::optional<std::string>& value) {
    if (!value)
        return std::nullopt;
    return xmpArrayElement(std::move(name), std::move(arrayType), itemAttributes,
                           std::vector<std::string>{*value});
}

std::string xmpPacket(const XMPMetadata& metadata, bool compact) {
    // The items of a language alternative each name their language; x-default marks the text for
    // readers with no better match.
    static const std::map<std::string, std::string> defaultLanguage{{"xml:lang", "x-default"}};
    static const std::map<std::string, std::string> repairLanguage{{"xml:lang", "x-repair"}};

    DescriptionBuilder d;
    // This assignment replaces the whole map, so it has to come before any property is set. A
    // prefix used by an attribute or element of the description must be declared here or just
    // below, or the packet isn't namespace-well-formed.
    d.attributes = {
        {"rdf:about", ""},
        {"xmlns:xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
        {"xmlns:tiff", "http://ns.adobe.com/tiff/1.0/"},
        {"xmlns:xmp", "http://ns.adobe.com/xap/1.0/"},
        {"xmlns:photoshop", "http://ns.adobe.com/photoshop/1.0/"},
        {"xmlns:Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
        {"xmlns:exif", "http://ns.adobe.com/exif/1.0/"},
        {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
        {"xmlns:crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
        {"xmlns:xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
        {"xmlns:stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
        {"xmlns:exifEX", "http://cipa.jp/exif/1.0/"},
        {"xmlns:aux", "http://ns.adobe.com/exif/1.0/aux/"},
    };
    const EXIF* exif = metadata.exif ? &*metadata.exif : nullptr;
    const IPTC* iptc = metadata.iptc ? &*metadata.iptc : nullptr;
    // The same two fields decide whether the Iptc4xmpExt elements are appended further down; a new
    // property with this prefix must be added to this condition as well.
    if (iptc && (iptc->extended.peopleShown || iptc->extended.event))
        d.attributes["xmlns:Iptc4xmpExt"] = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";

    // Has to precede addEXIF, which overwrites it when the image names its own software.
    d.attributes["xmp:CreatorTool"] = toolName();
    if (exif)
        addEXIF(d, *exif);
    if (iptc)
        addIPTC(d, *iptc);
    if (metadata.rating)
        d.set("xmp:Rating", fmt::format("{}", *metadata.rating));

    // Depends on addEXIF having run: it skips the specification when the lens values gave no
    // aux:LensInfo.
    if (exif && d.attributes.count("aux:LensInfo"))
        d.append(xmpArrayElement("exifEX:LensSpecification", "rdf:Seq", {}, exif->photo.lensSpecification()));
    if (iptc) {
        d.append(xmpArrayElement("dc:creator", "rdf:Seq", {}, iptc->contact.creator));
        d.append(xmpSingleValueElement("dc:title", "rdf:Alt", defaultLanguage, iptc->status.title));
        d.append(xmpSingleValueElement("dc:rights", "rdf:Alt", defaultLanguage, iptc->copyright.copyright));
        d.append(
            xmpSingleValueElement("dc:description", "rdf:Alt", defaultLanguage, iptc->content.description));
        d.append(xmpSingleValueElement("xmpRights:UsageTerms", "rdf:Alt", defaultLanguage,
                                       iptc->copyright.usageTerms));
        d.append(xmpArrayElement("Iptc4xmpExt:PersonInImage", "rdf:Bag", {}, iptc->extended.peopleShown));
        d.append(
            xmpSingleValueElement("Iptc4xmpExt:Event", "rdf:Alt", defaultLanguage, iptc->extended.event));
    }
    if (exif) {
        const auto flag = [](bool value) { return std::string(value ? "True" : "False"); };
        const auto& flash = exif->flash;
        // The flash structure is written as attributes of one element without children. It appears
        // whenever there is EXIF, as none of its fields is tested for presence.
        d.append(XMPElement{"exif:Flash",
                            std::nullopt,
                            {{"exif:Fired", flag(flash.exifFired)},
                             {"exif:Return", fmt::format("{}", flash.exifReturn)},
                             {"exif:Mode", fmt::format("{}", flash.exifMode)},
                             // XMP's Function is true when the camera has no flash function.
                             {"exif:Function", flag(!flash.exifFunction)},
                             {"exif:RedEyeMode", flag(flash.exifRedEyeMode)}},
                            {}});
        // An ISO of 400 becomes an rdf:Seq with the single item "400".
        d.append(xmpSingleValueElement("exif:ISOSpeedRatings", "rdf:Seq", {}, decimal(exif->exposure.ISO)));
        d.append(
            xmpSingleValueElement("exif:UserComment", "rdf:Alt", repairLanguage, exif->photo.userComment));
    }
    if (iptc) {
        const auto& contact = iptc->contact;
        XMPElement info{"Iptc4xmpCore:CreatorContactInfo", std::nullopt, {}, {}};
        // The table points at the optionals rather than copying them; they belong to `metadata`,
        // which outlives the loop.
        const std::pair<const char*, const OptionalText*> fields[] = {
            {"Iptc4xmpCore:CiAdrExtadr", &contact.address},
            {"Iptc4xmpCore:CiAdrCity", &contact.city},
            {"Iptc4xmpCore:CiAdrRegion", &contact.stateProvince},
            {"Iptc4xmpCore:CiAdrPcode", &contact.postalCode},
            {"Iptc4xmpCore:CiAdrCtry", &contact.country},
            {"Iptc4xmpCore:CiTelWork", &contact.phone},
            {"Iptc4xmpCore:CiEmailWork", &contact.email},
            {"Iptc4xmpCore:CiUrlWork", &contact.website},
        };
        for (const auto& [name, value] : fields) {
            if (*value)
                info.attributes[name] = **value;
        }
        // With no contact field set, the structure is left out instead of being written empty.
        if (!info.attributes.empty())
            d.append(std::move(info));
        d.append(xmpArrayElement("photoshop:SupplementalCategories", "rdf:Bag", {},
                                 iptc->content.otherCategories));
        d.append(xmpArrayElement("Iptc4xmpCore:SubjectCode", "rdf:Bag", {}, iptc->content.subjectCode));
        d.append(xmpArrayElement("Iptc4xmpCore:Scene", "rdf:Bag", {}, iptc->image.iptcScene));
    }

    // The value is set but empty, so a description without children would still get a closing tag.
    // Attributes and children are moved out of the builder here, so every property has to be added
    // before this point.
    XMPElement description{"rdf:Description", std::string(), std::move(d.attributes), std::move(d.children)};
    XMPElement rdf{
        "rdf:RDF", std::nullopt, {{"xmlns:rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"}}, {}};
    rdf.children.push_back(std::move(description));
    XMPElement root{"x:xmpmeta",
                    std::nullopt,
                    {{"xmlns:x", "adobe:ns:meta/"},
                     {"x:xmptk", "Adobe XMP Core 5.6-c140 79.160451, 2017/05/06-01:08:21"}},
                    {}};
    root.children.push_back(std::move(rdf));

    std::string text;
    text.reserve(4096);
    text += xmlDeclaration;
    text += '\n';
    appendElement(text, root, 0);
    // The compact form is the indented one with its layout removed. Dropping each newline and tab
    // loses no data, because those inside values were already written as references; a value
    // appended without appendXMLEscaped would break this. The newline after the XML declaration
    // goes too.
    if (compact) {
        std::string oneLine;
        oneLine.reserve(text.size());
        for (const char c : text) {
            if (c != '\n' && c != '\t')
                oneLine += c;
        }
        return oneLine;
    }
    return text;
}

} // namespace quor

/*
 * Turns a property-list blob into typed media properties in two stages: decode() parses the whole
 * blob, then small lookup helpers pull out one key at a time. The helpers answer a missing key and
 * an unusable value alike, with an empty optional, so the section decoders are flat lists of
 * assignments with no error handling of their own. Only decode() refuses a blob as a whole. The
 * lookups work on pointers into the parsed tree, while the result owns its strings and lists and
 * outlives that tree.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMediaProperties.h"

#include "platform/PropertyList/PropertyList.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cmath>
#include <string_view>

namespace quor {

namespace {

using Dictionary = PropertyValue::Dictionary;
using MP = ApplePhotosMediaProperties;

// The returned pointer refers to the value inside the dictionary, so it must not be used after
// that dictionary is changed or destroyed.
const PropertyValue* entry(const Dictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

// A number that is an integer exactly (a real with an integral value inside the range counts too).
std::optional<std::int64_t> integerAt(const Dictionary& dictionary, std::string_view key) {
    const auto* value = entry(dictionary, key);
    // Booleans are turned away explicitly, so a stored true is never taken for the number 1.
    if (!value || value->isBool() || !(value->isInt() || value->isReal()))
        return std::nullopt;
    return value->asInt();
}

// Integers are accepted as well as reals: a resolution stored as 72 reads as 72.0.
std::optional<double> realAt(const Dictionary& dictionary, std::string_view key) {
    const auto* value = entry(dictionary, key);
    if (!value || value->isBool() || !(value->isInt() || value->isReal()))
        return std::nullopt;
    return value->asDouble();
}

// Only a real string counts; a number stored under a text key is not formatted into text but
// leaves the field absent.
std::optional<std::string> textAt(const Dictionary& dictionary, std::string_view key) {
    const auto* value = entry(dictionary, key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->stringValue();
}

// Two steps can fail here: the number must be integral, and exifFromRawValue must know it as a
// case of E.
template <class E>
std::optional<E> caseAt(const Dictionary& dictionary, std::string_view key) {
    const auto raw = integerAt(dictionary, key);
    // This tests whether a number was read, not whether it is non-zero, so a stored 0 still
    // reaches the conversion and E decides about it.
    return raw ? exifFromRawValue<E>(*raw) : std::nullopt;
}

// Every element must read, or the list is absent (an empty array is an empty list).
template <class T>
std::optional<std::vector<T>> listAt(const Dictionary& dictionary, std::string_view key) {
    const auto* value = entry(dictionary, key);
    if (!value || !value->isArray())
        return std::nullopt;
    std::vector<T> list;
    for (const auto& element : value->arrayValue()) {
        // One bad element discards what was gathered so far: 24, 70, "x" gives no list rather than
        // a list of two, since a shortened list would shift the meaning of positions.
        if (element.isBool() || !(element.isInt() || element.isReal()))
            return std::nullopt;
        std::optional<T> read;
        // Integer lists demand integral elements, so 2.5 makes such a list absent; any other T
        // goes through double, which keeps 2.5.
        if constexpr (std::is_same_v<T, std::int64_t>)
            read = element.asInt();
        else
            read = element.asDouble();
        if (!read)
            return std::nullopt;
        list.push_back(*read);
    }
    return list;
}

// A null result means that the key is missing or holds something other than a dictionary; callers
// then leave the section unset. The pointer lives as long as the enclosing dictionary.
const Dictionary* sectionAt(const Dictionary& dictionary, std::string_view key) {
    const auto* value = entry(dictionary, key);
    return value && value->isDictionary() ? &value->dictionaryValue() : nullptr;
}

// An empty dictionary still gives a present section with every field absent, which differs from a
// section that was not there at all. The same holds for the other section decoders.
MP::ApplePhotosTIFF decodeTIFF(const Dictionary& d) {
    MP::ApplePhotosTIFF tiff;
    tiff.resolutionUnit = integerAt(d, "ResolutionUnit");
    tiff.software = textAt(d, "Software");
    tiff.model = textAt(d, "Model");
    tiff.make = textAt(d, "Make");
    tiff.serialNumber = textAt(d, "SerialNumber");
    tiff.copyright = textAt(d, "Copyright");
    tiff.XResolution = realAt(d, "XResolution");
    tiff.YResolution = realAt(d, "YResolution");
    tiff.dateTime = textAt(d, "DateTime");
    return tiff;
}

MP::ApplePhotosIPTC decodeIPTC(const Dictionary& d) {
    MP::ApplePhotosIPTC iptc;
    iptc.primaryLocation = textAt(d, "Country/PrimaryLocationName");
    iptc.digitalCreationDate = textAt(d, "DigitalCreationDate");
    iptc.digitalCreationTime = textAt(d, "DigitalCreationTime");
    iptc.dateCreated = textAt(d, "DateCreated");
    iptc.timeCreated = textAt(d, "TimeCreated");
    iptc.copyrightNotice = textAt(d, "CopyrightNotice");
    iptc.usageTerms = textAt(d, "UsageTerms");
    // Stored as read, with no range check; ApplePhotosMetadata::loadInto passes it on as the
    // rating.
    iptc.starRating = integerAt(d, "StarRating");
    return iptc;
}

// The reader chosen for a key decides what survives: a FocalLength of 52.5 is kept as a real,
// while a FocalLenIn35mmFilm of 52.5 is dropped because integerAt wants an integral value. The
// position fields of the struct are left absent here.
MP::ApplePhotosEXIF decodeEXIF(const Dictionary& d) {
    MP::ApplePhotosEXIF exif;
    exif.contrast = realAt(d, "Contrast");
    exif.exifVersion = listAt<std::int64_t>(d, "ExifVersion");
    exif.lightSource = caseAt<EXIFLightSource>(d, "LightSource");
    exif.flash = caseAt<EXIFFlashCode>(d, "Flash");
    exif.lensModel = textAt(d, "LensModel");
    exif.recommendedExposureIndex = realAt(d, "RecommendedExposureIndex");
    exif.exposureMode = caseAt<EXIFExposureMode>(d, "ExposureMode");
    exif.lensSpecification = listAt<double>(d, "LensSpecification");
    exif.saturation = realAt(d, "Saturation");
    exif.fNumber = realAt(d, "FNumber");
    exif.fileSource = caseAt<EXIFFileSource>(d, "FileSource");
    exif.sharpness = realAt(d, "Sharpness");
    exif.apertureValue = realAt(d, "ApertureValue");
    exif.meteringMode = caseAt<EXIFMeteringMode>(d, "MeteringMode");
    exif.ISOSpeedRatings = listAt<double>(d, "ISOSpeedRatings");
    exif.exposureBiasValue = realAt(d, "ExposureBiasValue");
    exif.shutterSpeedValue = realAt(d, "ShutterSpeedValue");
    exif.sceneCaptureType = caseAt<EXIFSceneCaptureType>(d, "SceneCaptureType");
    exif.maxApertureValue = realAt(d, "MaxApertureValue");
    exif.customRendered = caseAt<EXIFCustomRendered>(d, "CustomRendered");
    exif.focalLength = realAt(d, "FocalLength");
    exif.focalPlaneResolutionUnit = caseAt<EXIFFocalPlaneResolutionUnit>(d, "FocalPlaneResolutionUnit");
    exif.focalPlaneXResolution = realAt(d, "FocalPlaneXResolution");
    exif.focalPlaneYResolution = realAt(d, "FocalPlaneYResolution");
    exif.dateTimeOriginal = textAt(d, "DateTimeOriginal");
    exif.sceneType = caseAt<EXIFSceneType>(d, "SceneType");
    exif.colorSpace = caseAt<EXIFColorSpace>(d, "ColorSpace");
    exif.focalLenIn35mmFilm = integerAt(d, "FocalLenIn35mmFilm");
    exif.digitalZoomRatio = realAt(d, "DigitalZoomRatio");
    exif.sensitivityType = caseAt<EXIFSensitivityType>(d, "SensitivityType");
    exif.brightnessValue = realAt(d, "BrightnessValue");
    exif.dateTimeDigitized = textAt(d, "DateTimeDigitized");
    exif.whiteBalance = caseAt<EXIFWhiteBalance>(d, "WhiteBalance");
    exif.exposureTime = realAt(d, "ExposureTime");
    exif.exposureProgram = caseAt<EXIFExposureProgram>(d, "ExposureProgram");
    return exif;
}

// Magnitude and reference letter are read independently and not combined: 122.4 with "W" stays
// 122.4 beside "W", and either may be present without the other. Code that needs a signed
// coordinate has to apply the letter itself.
MP::ApplePhotosGPS decodeGPS(const Dictionary& d) {
    MP::ApplePhotosGPS gps;
    gps.latitude = realAt(d, "Latitude");
    gps.latitudeRef = textAt(d, "LatitudeRef");
    gps.longitude = realAt(d, "Longitude");
    gps.longitudeRef = textAt(d, "LongitudeRef");
    gps.altitude = realAt(d, "Altitude");
    gps.imgDirection = realAt(d, "ImgDirection");
    gps.destBearing = realAt(d, "DestBearing");
    gps.destBearingRef = textAt(d, "DestBearingRef");
    return gps;
}

} // namespace

std::optional<ApplePhotosMediaProperties>
ApplePhotosMediaProperties::decode(std::span<const std::uint8_t> bytes) {
    // Checked before any parsing, so an oversized blob costs nothing; a blob of exactly 1048576
    // bytes still passes.
    if (bytes.size() > maximumSize)
        return std::nullopt;
    // Declared outside the try block because the lookups below read from it after parsing has
    // finished.
    PropertyValue root;
    try {
        PropertyListLimits limits;
        limits.maxSize = maximumSize;
        // The real dictionaries nest two levels; anything far deeper is no media properties.
        limits.maxDepth = 64;
        root = PropertyList::read(bytes, limits);
    } catch (const PropertyListError&) {
        // Only the property-list error becomes an empty result; any other exception, such as a
        // failed allocation, goes on to the caller.
        return std::nullopt;
    }
    if (!root.isDictionary())
        return std::nullopt;
    // A reference into root, as are the section pointers below, so root must stay alive and
    // unchanged until media is filled.
    const auto& d = root.dictionaryValue();
    ApplePhotosMediaProperties media;
    media.pixelHeight = integerAt(d, "PixelHeight");
    media.pixelWidth = integerAt(d, "PixelWidth");
    media.colorModel = textAt(d, "ColorModel");
    media.profileName = textAt(d, "ProfileName");
    media.depth = integerAt(d, "Depth");
    media.orientation = caseAt<EXIFOrientation>(d, "Orientation");
    media.dpiWidth = realAt(d, "DPIWidth");
    media.dpiHeight = realAt(d, "DPIHeight");
    // The braces are part of the key text, so "TIFF" without them would not match.
    if (const auto* section = sectionAt(d, "{TIFF}"))
        media.tiff = decodeTIFF(*section);
    if (const auto* section = sectionAt(d, "{IPTC}"))
        media.iptc = decodeIPTC(*section);
    if (const auto* section = sectionAt(d, "{Exif}"))
        media.exif = decodeEXIF(*section);
    // This lens model is kept apart from the one in the "{Exif}" section; neither replaces the
    // other here.
    if (const auto* section = sectionAt(d, "{ExifAux}"))
        media.exifAux = MP::ApplePhotosExifAux{textAt(*section, "LensModel")};
    if (const auto* section = sectionAt(d, "{GPS}"))
        media.gps = decodeGPS(*section);
    return media;
}

} // namespace quor

#include "catalog-library/Metadata/ImagePropertiesMetadata.h"

#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <cmath>

namespace quor {

namespace mu = meta_utilities;
using Dictionary = PropertyValue::Dictionary;

namespace {

const PropertyValue* value(const Dictionary* dictionary, std::string_view key) {
    if (!dictionary)
        return nullptr;
    const auto found = dictionary->find(key);
    return found == dictionary->end() ? nullptr : &found->second;
}

std::optional<std::string> text(const Dictionary* dictionary, std::string_view key) {
    const PropertyValue* v = value(dictionary, key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->stringValue();
}

std::optional<std::vector<std::string>> splitList(const Dictionary* dictionary, std::string_view key) {
    return mu::stringArray(value(dictionary, key), ',', true);
}

std::optional<std::vector<std::string>> textList(const Dictionary* dictionary, std::string_view key) {
    const PropertyValue* v = value(dictionary, key);
    if (!v || !v->isArray())
        return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& item : v->arrayValue()) {
        if (!item.isString())
            return std::nullopt;
        texts.push_back(item.stringValue());
    }
    return texts;
}

std::optional<std::int64_t> integer(const Dictionary* dictionary, std::string_view key) {
    return mu::intValue(value(dictionary, key));
}

std::optional<double> number(const Dictionary* dictionary, std::string_view key) {
    const auto result = mu::doubleValue(value(dictionary, key));
    if (result && !std::isfinite(*result))
        return std::nullopt;
    return result;
}

// A number value as it is (a numeric text does not count).
std::optional<double> plainReal(const Dictionary* dictionary, std::string_view key) {
    const PropertyValue* v = value(dictionary, key);
    if (!v || !(v->isInt() || v->isReal()))
        return std::nullopt;
    const double result = v->isInt() ? static_cast<double>(v->intValue()) : v->realValue();
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

template <class E>
std::optional<E> enumeration(const Dictionary* dictionary, std::string_view key) {
    const auto raw = integer(dictionary, key);
    if (!raw)
        return std::nullopt;
    return exifFromRawValue<E>(*raw);
}

// Halves away from zero.
double roundedAway(double value) {
    return std::round(value);
}

} // namespace

const Dictionary* subDictionary(const Dictionary& properties, std::string_view key) {
    const auto found = properties.find(key);
    if (found == properties.end() || !found->second.isDictionary())
        return nullptr;
    return &found->second.dictionaryValue();
}

IPTC iptcFromImageProperties(const Dictionary* iptcProperties, const Dictionary* tiff) {
    IPTC iptc;
    iptc.contact.creator = splitList(iptcProperties, kCGImagePropertyIPTCByline);
    if (!iptc.contact.creator)
        iptc.contact.creator = splitList(tiff, kCGImagePropertyTIFFArtist);
    iptc.status.title = text(iptcProperties, kCGImagePropertyIPTCObjectName);
    iptc.copyright.copyright = text(iptcProperties, kCGImagePropertyIPTCCopyrightNotice);
    // A caption of the IIM record or the XMP, else the EXIF ImageDescription; the texts cameras write
    // there by themselves describe no photo.
    iptc.content.description =
        mu::photoDescription(text(iptcProperties, kCGImagePropertyIPTCCaptionAbstract));
    if (!iptc.content.description)
        iptc.content.description = mu::photoDescription(text(tiff, kCGImagePropertyTIFFImageDescription));
    iptc.copyright.usageTerms = text(iptcProperties, kCGImagePropertyIPTCRightsUsageTerms);
    iptc.content.otherCategories = textList(iptcProperties, kCGImagePropertyIPTCSupplementalCategory);
    iptc.content.subjectCode = splitList(iptcProperties, kCGImagePropertyIPTCSubjectReference);
    iptc.image.iptcScene = splitList(iptcProperties, kCGImagePropertyIPTCScene);
    iptc.contact.jobTitle = mu::firstString(value(iptcProperties, kCGImagePropertyIPTCBylineTitle));
    iptc.content.descriptionWriter = splitList(iptcProperties, kCGImagePropertyIPTCWriterEditor);
    iptc.content.category = text(iptcProperties, kCGImagePropertyIPTCCategory);
    iptc.content.headline = text(iptcProperties, kCGImagePropertyIPTCHeadline);
    iptc.status.jobIdentifier = text(iptcProperties, kCGImagePropertyIPTCOriginalTransmissionReference);
    iptc.status.instructions = text(iptcProperties, kCGImagePropertyIPTCSpecialInstructions);
    iptc.status.creditLine = splitList(iptcProperties, kCGImagePropertyIPTCCredit);
    iptc.status.source = text(iptcProperties, kCGImagePropertyIPTCSource);
    iptc.image.city = text(iptcProperties, kCGImagePropertyIPTCCity);
    iptc.image.stateProvince = text(iptcProperties, kCGImagePropertyIPTCProvinceState);
    iptc.image.country = text(iptcProperties, kCGImagePropertyIPTCCountryPrimaryLocationName);
    iptc.image.intellectualGenre = splitList(iptcProperties, kCGImagePropertyIPTCObjectAttributeReference);
    iptc.image.location = text(iptcProperties, kCGImagePropertyIPTCSubLocation);
    iptc.image.countryIsoCode = text(iptcProperties, kCGImagePropertyIPTCCountryPrimaryLocationCode);

    // The IIM creation date and time; the TIFF DateTime (when the file was last changed) only
    // stands in for a missing one, and never clears one.
    const auto date = text(iptcProperties, kCGImagePropertyIPTCDateCreated);
    const auto time = text(iptcProperties, kCGImagePropertyIPTCTimeCreated);
    if (date && time)
        iptc.image.dateCreated = mu::iptcDate(*date + "T" + *time);
    if (!iptc.image.dateCreated) {
        if (const auto tiffDate = text(tiff, kCGImagePropertyTIFFDateTime))
            iptc.image.dateCreated = mu::exifDate(*tiffDate);
    }

    const PropertyValue* contact = value(iptcProperties, kCGImagePropertyIPTCCreatorContactInfo);
    if (contact && contact->isDictionary()) {
        const Dictionary* info = &contact->dictionaryValue();
        fillContactInfo(iptc.contact, [&](std::string_view key) { return text(info, key); });
    }
    return iptc;
}

EXIF exifFromImageProperties(const Dictionary* exifProperties, const Dictionary* tiff,
                             const Dictionary* gps) {
    EXIF exif;
    const Dictionary* e = exifProperties;
    exif.image.orientation = enumeration<EXIFOrientation>(tiff, kCGImagePropertyTIFFOrientation);
    exif.photo.colorSpace = enumeration<EXIFColorSpace>(e, kCGImagePropertyExifColorSpace);
    // The dimension tags are what the camera wrote: a resize or crop leaves them behind, so they
    // only stand in for the image's own size (a 0 is no size).
    const auto dimension = [e](std::string_view key) {
        const auto value = integer(e, key);
        return value && *value > 0 ? value : std::nullopt;
    };
    exif.image.pixelWidth = dimension(kCGImagePropertyExifPixelXDimension);
    exif.image.pixelHeight = dimension(kCGImagePropertyExifPixelYDimension);

    // The capture date is when the shutter fired (DateTimeOriginal), else when the picture was
    // digitized (CreateDate); each with its fraction of a second and its offset. The TIFF DateTime is
    // the last save by an editor and never a capture date.
    const auto dated = [e](std::string_view key, std::string_view subSecondKey, std::string_view offsetKey,
                           std::optional<Date>& date, std::optional<std::int32_t>& offset) {
        const auto wallClock = text(e, key);
        if (!wallClock)
            return;
        const auto subSeconds = text(e, subSecondKey);
        const auto zone = text(e, offsetKey);
        const auto read = mu::exifDateTime(
            *wallClock, subSeconds ? std::optional<std::string_view>(*subSeconds) : std::nullopt,
            zone ? std::optional<std::string_view>(*zone) : std::nullopt);
        if (!read)
            return;
        date = read->date;
        offset = read->offsetSeconds;
    };
    dated(kCGImagePropertyExifDateTimeOriginal, kCGImagePropertyExifSubsecTimeOriginal,
          kCGImagePropertyExifOffsetTimeOriginal, exif._originalDate, exif._originalOffset);
    dated(kCGImagePropertyExifDateTimeDigitized, kCGImagePropertyExifSubsecTimeDigitized,
          kCGImagePropertyExifOffsetTimeDigitized, exif._digitizedDate, exif._digitizedOffset);
    if (exif._originalDate) {
        exif._captureDate = exif._originalDate;
        exif._captureOffset = exif._originalOffset;
    } else if (exif._digitizedDate) {
        exif._captureDate = exif._digitizedDate;
        exif._captureOffset = exif._digitizedOffset;
    }
    exif.exposure.contrast = number(e, kCGImagePropertyExifContrast);
    exif.exposure.saturation = number(e, kCGImagePropertyExifSaturation);
    exif.exposure.sharpness = number(e, kCGImagePropertyExifSharpness);
    exif.exposure.whiteBalance = enumeration<EXIFWhiteBalance>(e, kCGImagePropertyExifWhiteBalance);
    exif.exposure.exposureMode = enumeration<EXIFExposureMode>(e, kCGImagePropertyExifExposureMode);
    exif.exposure.exposureProgram = enumeration<EXIFExposureProgram>(e, kCGImagePropertyExifExposureProgram);
    if (const auto light = integer(e, kCGImagePropertyExifLightSource))
        exif.exposure.lightSource = exif_light_source::fromRawValue(*light);
    exif.exposure.meteringMode = enumeration<EXIFMeteringMode>(e, kCGImagePropertyExifMeteringMode);

    exif.exposure.exposureTime = number(e, kCGImagePropertyExifExposureTime);
    if (!exif.exposure.exposureTime) {
        if (const auto shutter = number(e, kCGImagePropertyExifShutterSpeedValue)) {
            const double t = std::exp(-*shutter * std::log(2.0));
            if (std::isfinite(t) && t > 0) {
                if (t >= 1)
                    exif.exposure.exposureTime = roundedAway(t);
                else if (const double n = roundedAway(1 / t); n > 0 && std::isfinite(n))
                    exif.exposure.exposureTime = 1 / n;
            }
        }
    }
    exif.exposure.brightness = number(e, kCGImagePropertyExifBrightnessValue);
    exif.exposure.exposureBiasValue = number(e, kCGImagePropertyExifExposureBiasValue);
    exif.exposure.aperture = number(e, kCGImagePropertyExifFNumber);
    if (!exif.exposure.aperture) {
        if (const auto apex = number(e, kCGImagePropertyExifApertureValue)) {
            const double aperture = std::exp(*apex * std::log(2.0) * 0.5);
            if (std::isfinite(aperture))
                exif.exposure.aperture = aperture;
        }
    }
    exif.exposure.maxApertureValue = number(e, kCGImagePropertyExifMaxApertureValue);
    exif.photo.fileSource = enumeration<EXIFFileSource>(e, kCGImagePropertyExifFileSource);
    exif.photo.focalLengthIn35mmFilm = integer(e, kCGImagePropertyExifFocalLenIn35mmFilm);
    exif.photo.focalLength = number(e, kCGImagePropertyExifFocalLength);
    if (const auto lens = text(e, kCGImagePropertyExifLensModel); lens && !lens->empty())
        exif.photo.lens = lens;
    exif.photo.make = text(tiff, kCGImagePropertyTIFFMake);
    exif.photo.model = text(tiff, kCGImagePropertyTIFFModel);
    exif.photo.sceneType = enumeration<EXIFSceneType>(e, kCGImagePropertyExifSceneType);
    exif.photo.sceneCaptureType = enumeration<EXIFSceneCaptureType>(e, kCGImagePropertyExifSceneCaptureType);
    exif.photo.serialNumber = text(e, kCGImagePropertyExifBodySerialNumber);
    exif.photo.software = text(tiff, kCGImagePropertyTIFFSoftware);
    exif.photo.subjectDistanceRange =
        enumeration<EXIFSubjectDistanceRange>(e, kCGImagePropertyExifSubjectDistRange);
    exif.photo.userComment = text(e, kCGImagePropertyExifUserComment);
    if (const auto flash = integer(e, kCGImagePropertyExifFlash))
        exif.flash = EXIF::ExifFlash::fromExifValue(*flash);
    if (const auto iso = mu::intList(value(e, kCGImagePropertyExifISOSpeedRatings)); iso && iso->size() == 1)
        exif.exposure.ISO = iso->front();
    if (const auto lens = mu::doubleList(value(e, kCGImagePropertyExifLensSpecification));
        lens && lens->size() >= 2) {
        exif.photo.minFocalLength = (*lens)[0];
        exif.photo.maxFocalLength = (*lens)[1];
        if (lens->size() >= 4) {
            exif.photo.minFocalAperture = (*lens)[2];
            exif.photo.maxFocalAperture = (*lens)[3];
        }
    }
    const auto latitudeRef = text(gps, kCGImagePropertyGPSLatitudeRef);
    exif.gps.setLatitude(plainReal(gps, kCGImagePropertyGPSLatitude),
                         latitudeRef ? std::optional<std::string_view>(*latitudeRef) : std::nullopt);
    const auto longitudeRef = text(gps, kCGImagePropertyGPSLongitudeRef);
    exif.gps.setLongitude(plainReal(gps, kCGImagePropertyGPSLongitude),
                          longitudeRef ? std::optional<std::string_view>(*longitudeRef) : std::nullopt);
    // The record keeps the altitude signed (negative below sea level), so the reference counts.
    exif.gps.altitude = plainReal(gps, kCGImagePropertyGPSAltitude);
    if (exif.gps.altitude && integer(gps, kCGImagePropertyGPSAltitudeRef) == std::optional<std::int64_t>(1))
        exif.gps.altitude = -std::fabs(*exif.gps.altitude);
    exif.gps.setImgDirection(plainReal(gps, kCGImagePropertyGPSImgDirection));
    // Cameras without a fix write 0,0: no position.
    exif.gps.clearZeroPosition();
    return exif;
}

} // namespace quor

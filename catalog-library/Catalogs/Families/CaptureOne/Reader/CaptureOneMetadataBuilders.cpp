#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Streams/UTF8Validation.h"

#include <cmath>
#include <string>
#include <utility>

namespace quor::capture_one_metadata {

namespace {

namespace keys = capture_one_metadata_keys;
using StorageClass = DatabaseValue::StorageClass;

// The IPTC keys in reading order, each with the result column of MasterMetaDataQuery and the
// ZVARIANTMETADATA field a version takes it from.
struct IPTCColumn {
    std::string_view alias;
    std::string_view key;
    std::optional<std::string> ZVARIANTMETADATA::*field;
};
const IPTCColumn iptcColumns[] = {
    {"title", kCGImagePropertyIPTCObjectName, &ZVARIANTMETADATA::ZSTATUS_TITLE},
    {"caption", kCGImagePropertyIPTCCaptionAbstract, &ZVARIANTMETADATA::ZCONTENT_DESCRIPTION},
    {"rights", kCGImagePropertyIPTCCopyrightNotice, &ZVARIANTMETADATA::ZSTATUS_COPYRIGHTNOTICE},
    {"creator", kCGImagePropertyIPTCByline, &ZVARIANTMETADATA::ZCONTACT_CREATOR},
    {"usageTerms", kCGImagePropertyIPTCRightsUsageTerms, &ZVARIANTMETADATA::ZSTATUS_USAGETERMS},
    {"content_descriptionwriter", kCGImagePropertyIPTCWriterEditor,
     &ZVARIANTMETADATA::ZCONTENT_DESCRIPTIONWRITER},
    {"content_headline", kCGImagePropertyIPTCHeadline, &ZVARIANTMETADATA::ZCONTENT_HEADLINE},
    {"content_category", kCGImagePropertyIPTCCategory, &ZVARIANTMETADATA::ZCONTENT_CATEGORY},
    {"content_subjectcode", kCGImagePropertyIPTCSubjectReference, &ZVARIANTMETADATA::ZCONTENT_SUBJECTCODE},
    {"content_keywords", kCGImagePropertyIPTCKeywords, &ZVARIANTMETADATA::ZCONTENT_KEYWORDS},
    {"image_intellectualgenre", kCGImagePropertyIPTCObjectAttributeReference,
     &ZVARIANTMETADATA::ZIMAGE_INTELLECTUALGENRE},
    {"image_scene", kCGImagePropertyIPTCScene, &ZVARIANTMETADATA::ZIMAGE_SCENE},
    {"image_location", kCGImagePropertyIPTCSubLocation, &ZVARIANTMETADATA::ZIMAGE_LOCATION},
    {"image_city", kCGImagePropertyIPTCCity, &ZVARIANTMETADATA::ZIMAGE_CITY},
    {"image_state", kCGImagePropertyIPTCProvinceState, &ZVARIANTMETADATA::ZIMAGE_STATE},
    {"image_county", kCGImagePropertyIPTCCountryPrimaryLocationName, &ZVARIANTMETADATA::ZIMAGE_COUNTRY},
    {"image_isocountrycode", kCGImagePropertyIPTCCountryPrimaryLocationCode,
     &ZVARIANTMETADATA::ZIMAGE_ISOCOUNTRYCODE},
    {"contact_address", keys::kCGImagePropertyIPTCContactInfoAddress, &ZVARIANTMETADATA::ZCONTACT_ADDRESS},
    {"contact_city", keys::kCGImagePropertyIPTCContactInfoCity, &ZVARIANTMETADATA::ZCONTACT_CITY},
    {"contact_state_province", keys::kCGImagePropertyIPTCContactInfoStateProvince,
     &ZVARIANTMETADATA::ZCONTACT_STATE_PROVINCE},
    {"content_supplementalCategories", kCGImagePropertyIPTCSupplementalCategory,
     &ZVARIANTMETADATA::ZCONTENT_SUPPLEMENTALCATEGORIES},
    {"contact_postalcode", keys::kCGImagePropertyIPTCContactInfoPostalCode,
     &ZVARIANTMETADATA::ZCONTACT_POSTALCODE},
    {"contact_country", keys::kCGImagePropertyIPTCContactInfoCountry, &ZVARIANTMETADATA::ZCONTACT_COUNTRY},
    {"contact_phones", keys::kCGImagePropertyIPTCContactInfoPhones, &ZVARIANTMETADATA::ZCONTACT_PHONES},
    {"contact_emails", keys::kCGImagePropertyIPTCContactInfoEmails, &ZVARIANTMETADATA::ZCONTACT_EMAILS},
    {"contact_websites", keys::kCGImagePropertyIPTCContactInfoWebURLs, &ZVARIANTMETADATA::ZCONTACT_WEBSITES},
    {"contact_creatorstitle", keys::contactCreatorsTitle, &ZVARIANTMETADATA::ZCONTACT_CREATORSTITLE},
    {"status_jobidentifier", kCGImagePropertyIPTCOriginalTransmissionReference,
     &ZVARIANTMETADATA::ZSTATUS_JOBIDENTIFIER},
    {"status_instructions", kCGImagePropertyIPTCSpecialInstructions, &ZVARIANTMETADATA::ZSTATUS_INSTRUCTIONS},
    {"status_source", kCGImagePropertyIPTCSource, &ZVARIANTMETADATA::ZSTATUS_SOURCE},
    {"status_provider", keys::statusProvider, &ZVARIANTMETADATA::ZSTATUS_PROVIDER},
    {"captureDate", kCGImagePropertyIPTCDateCreated, &ZVARIANTMETADATA::ZIMAGE_DATECREATED},
};

std::optional<StorageClass> storageOf(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.storageClass(column);
}

std::optional<std::string> textOf(const Row& row, std::string_view column) {
    const auto storage = storageOf(row, column);
    if (storage == StorageClass::text)
        return row.get<std::string>(column);
    if (storage == StorageClass::blob) {
        const auto bytes = row.get<Bytes>(column);
        if (!isValidUTF8(bytes.data(), bytes.size()))
            return std::nullopt;
        return std::string(bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

std::optional<double> numberOf(const Row& row, std::string_view column) {
    const auto storage = storageOf(row, column);
    if (storage == StorageClass::integer || storage == StorageClass::real)
        return row.get<double>(column);
    return std::nullopt;
}

template <class Map, class Value>
void store(Map& map, std::string_view key, std::optional<Value> value) {
    if (value)
        map.insert_or_assign(std::string(key), std::move(*value));
}

// Whole base-10 integer text (optional sign, digits).
std::optional<long long> integerText(std::string_view text) {
    capture_one_text::TupleScanner scanner(text);
    if (text.empty() || text.front() == ' ' || text.front() == '\t' || text.front() == '\n')
        return std::nullopt;
    const auto value = scanner.scanInteger();
    if (!value || !scanner.atEnd() || text.back() == ' ' || text.back() == '\t' || text.back() == '\n')
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> fractionValue(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    std::string_view pieces[2];
    int count = 0;
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find('/', start);
        if (end == std::string_view::npos)
            end = text->size();
        if (end > start) {
            if (count == 2)
                return std::nullopt;
            pieces[count++] = text->substr(start, end - start);
        }
        start = end + 1;
    }
    if (count != 2)
        return std::nullopt;
    double quotient = 0;
    const auto numerator = integerText(pieces[0]);
    const auto denominator = integerText(pieces[1]);
    if (numerator && denominator) {
        if (*denominator == 0)
            return std::nullopt;
        quotient = static_cast<double>(*numerator) / static_cast<double>(*denominator);
    } else {
        const auto dividend = capture_one_text::parseDouble(pieces[0]);
        const auto divisor = capture_one_text::parseDouble(pieces[1]);
        if (!dividend || !divisor || *divisor == 0)
            return std::nullopt;
        quotient = *dividend / *divisor;
    }
    if (!std::isfinite(quotient))
        return std::nullopt;
    return quotient;
}

std::shared_ptr<CaptureOnePhotoMetadata> makeMasterMetadata(const Row& imageRow, const Row* iptcRow) {
    CaptureOnePhotoMetadata::StringData texts;
    const std::pair<std::string_view, std::string_view> textColumns[] = {
        {"cameraModel", kCGImagePropertyTIFFModel},
        {"cameraOwner", kCGImagePropertyExifCameraOwnerName},
        {"cameraMake", kCGImagePropertyTIFFMake},
        {"cameraLens", keys::kCGImagePropertyCIFFLensModel},
        {"cameraDisplayName", keys::CameraDisplayName},
        {"cameraFirmWare", keys::cameraFirmWare},
        {"cameraSerial", keys::kCGImagePropertyExifAuxSerialNumber},
        {"cameraSoftware", kCGImagePropertyTIFFSoftware},
        {"colorSpace", kCGImagePropertyExifColorSpace},
    };
    for (const auto& [column, key] : textColumns)
        store(texts, key, textOf(imageRow, column));

    CaptureOnePhotoMetadata::NumberData numbers;
    store(numbers, kCGImagePropertyExifExposureBiasValue,
          fractionValue(textOf(imageRow, "exposureCompensation")));
    store(numbers, keys::kCGImagePropertyExifAuxFlashCompensation,
          fractionValue(textOf(imageRow, "flashCompensation")));
    const std::pair<std::string_view, std::string_view> numberColumns[] = {
        {"focalLength", kCGImagePropertyExifFocalLength},
        {"exposureMode", kCGImagePropertyExifExposureMode},
        {"exposureProg", kCGImagePropertyExifExposureProgram},
        {"flashMode", kCGImagePropertyExifFlash},
        {"whiteBalance", kCGImagePropertyExifWhiteBalance},
        {"meteringMode", kCGImagePropertyExifMeteringMode},
        {"aperture", kCGImagePropertyExifApertureValue},
        {"shutterSpeed", kCGImagePropertyExifShutterSpeedValue},
        {"iso", keys::kCGImagePropertyExifISOSpeed},
        {"masterHeight", kCGImagePropertyPixelHeight},
        {"masterWidth", kCGImagePropertyPixelWidth},
        // Degrees as stored, not an EXIF orientation code.
        {"rotation", kCGImagePropertyOrientation},
        {"gpsAltitude", kCGImagePropertyGPSAltitude},
    };
    for (const auto& [column, key] : numberColumns)
        store(numbers, key, numberOf(imageRow, column));
    // Capture One keeps the position as "48,51.5N" texts.
    store(texts, kCGImagePropertyGPSLatitude, textOf(imageRow, "gpsLatitude"));
    store(texts, kCGImagePropertyGPSLongitude, textOf(imageRow, "gpsLongitude"));

    IPTCStringData iptc;
    std::optional<std::int64_t> rating;
    if (iptcRow) {
        for (const auto& column : iptcColumns)
            store(iptc, column.key, textOf(*iptcRow, column.alias));
        const auto storage = storageOf(*iptcRow, "rating");
        if (storage == StorageClass::integer || storage == StorageClass::real)
            rating = iptcRow->get<std::int64_t>("rating");
    }
    return std::make_shared<CaptureOnePhotoMetadata>(std::move(texts), std::move(numbers), std::move(iptc),
                                                     CaptureOnePhotoMetadata::StringData{}, std::nullopt,
                                                     rating);
}

std::shared_ptr<CaptureOnePhotoMetadata>
makeVersionMetadata(const ZVARIANTLAYERINFO& layerInfo,
                    const std::shared_ptr<const PhotoMetadataRecord>& masterMetadata,
                    std::optional<Date> masterCaptureDate) {
    const auto* master = dynamic_cast<const CaptureOnePhotoMetadata*>(masterMetadata.get());
    if (!master)
        return nullptr;
    auto texts = master->exifStringData.value_or(CaptureOnePhotoMetadata::StringData{});
    CaptureOnePhotoMetadata::NumberData numbers;
    if (master->exifNumberData) {
        numbers = *master->exifNumberData;
        const std::string orientation(kCGImagePropertyOrientation);
        if (layerInfo.variantlayer.ZROTATION)
            numbers.insert_or_assign(orientation, *layerInfo.variantlayer.ZROTATION);
        else
            numbers.erase(orientation);
    }
    IPTCStringData iptc;
    if (master->iptcStringData) {
        iptc = *master->iptcStringData;
        for (const auto& column : iptcColumns) {
            const auto& value = layerInfo.variantmetadata.*column.field;
            if (value)
                iptc.insert_or_assign(std::string(column.key), *value);
            else
                iptc.erase(std::string(column.key));
        }
    }
    return std::make_shared<CaptureOnePhotoMetadata>(std::move(texts), std::move(numbers), std::move(iptc),
                                                     CaptureOnePhotoMetadata::StringData{}, masterCaptureDate,
                                                     layerInfo.variantmetadata.ZBASIC_RATING);
}

std::shared_ptr<CaptureOnePhotoMetadata> makeVersionMetadata(const ZVARIANTLAYERINFO& layerInfo,
                                                             const CaptureOneMasterDefinition& master) {
    return makeVersionMetadata(layerInfo, master.metadata, master._captureDate);
}

} // namespace quor::capture_one_metadata

/*
 * Turns database rows into Capture One metadata records, for masters and for the versions built on
 * them. Static tables pair column names with metadata keys, and the same tables drive both the
 * search for column positions and the reading of values, so their order is a contract between the
 * two. A master's record is built from an image row and an optional IPTC row; a version's record
 * then starts from that finished master record and lays its own IPTC values and rating over it.
 * Values that are absent or of the wrong kind travel as empty optionals and never reach a
 * dictionary.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneColumns.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Metadata/ImagePropertiesMetadata.h"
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
    // Used only to find the column in a master's IPTC row; a version goes through the member
    // pointer below instead.
    std::string_view alias;
    std::string_view key;
    // Applied with .* to the variant's row, which lets one loop treat all these fields alike. A
    // field can be listed here only if its type is exactly std::optional<std::string>.
    std::optional<std::string> ZVARIANTMETADATA::*field;
};
// The order fixes the index of each position that MasterMetadataColumns::iptc keeps. A new entry
// needs no other change here: it shifts the rating's index, which follows the last entry, and both
// the master and the version loops pick it up.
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
    {"contact_address", kCGImagePropertyIPTCContactInfoAddress, &ZVARIANTMETADATA::ZCONTACT_ADDRESS},
    {"contact_city", kCGImagePropertyIPTCContactInfoCity, &ZVARIANTMETADATA::ZCONTACT_CITY},
    {"contact_state_province", kCGImagePropertyIPTCContactInfoStateProvince,
     &ZVARIANTMETADATA::ZCONTACT_STATE_PROVINCE},
    {"content_supplementalCategories", kCGImagePropertyIPTCSupplementalCategory,
     &ZVARIANTMETADATA::ZCONTENT_SUPPLEMENTALCATEGORIES},
    {"contact_postalcode", kCGImagePropertyIPTCContactInfoPostalCode, &ZVARIANTMETADATA::ZCONTACT_POSTALCODE},
    {"contact_country", kCGImagePropertyIPTCContactInfoCountry, &ZVARIANTMETADATA::ZCONTACT_COUNTRY},
    {"contact_phones", kCGImagePropertyIPTCContactInfoPhones, &ZVARIANTMETADATA::ZCONTACT_PHONES},
    {"contact_emails", kCGImagePropertyIPTCContactInfoEmails, &ZVARIANTMETADATA::ZCONTACT_EMAILS},
    {"contact_websites", kCGImagePropertyIPTCContactInfoWebURLs, &ZVARIANTMETADATA::ZCONTACT_WEBSITES},
    {"contact_creatorstitle", keys::contactCreatorsTitle, &ZVARIANTMETADATA::ZCONTACT_CREATORSTITLE},
    {"status_jobidentifier", kCGImagePropertyIPTCOriginalTransmissionReference,
     &ZVARIANTMETADATA::ZSTATUS_JOBIDENTIFIER},
    {"status_instructions", kCGImagePropertyIPTCSpecialInstructions, &ZVARIANTMETADATA::ZSTATUS_INSTRUCTIONS},
    {"status_source", kCGImagePropertyIPTCSource, &ZVARIANTMETADATA::ZSTATUS_SOURCE},
    {"status_provider", keys::statusProvider, &ZVARIANTMETADATA::ZSTATUS_PROVIDER},
    {"captureDate", kCGImagePropertyIPTCDateCreated, &ZVARIANTMETADATA::ZIMAGE_DATECREATED},
};

// The image statement's columns a master record reads, in reading order: the camera texts, the two
// compensation fractions, the numbers, then the position texts.
const std::pair<std::string_view, std::string_view> imageTextColumns[] = {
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
// These columns hold text such as "-1/3", yet their results go into the number dictionary, so they
// need a table apart from the plain texts and the plain numbers.
const std::pair<std::string_view, std::string_view> imageFractionColumns[] = {
    {"exposureCompensation", kCGImagePropertyExifExposureBiasValue},
    {"flashCompensation", keys::kCGImagePropertyExifAuxFlashCompensation},
};
// Only INTEGER and REAL values are taken from these columns; a number stored as text leaves its
// key out.
const std::pair<std::string_view, std::string_view> imageNumberColumns[] = {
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
// Capture One keeps the position as "48,51.5N" texts.
const std::pair<std::string_view, std::string_view> imagePositionColumns[] = {
    {"gpsLatitude", kCGImagePropertyGPSLatitude},
    {"gpsLongitude", kCGImagePropertyGPSLongitude},
};
// Kept out of iptcColumns because it is read as a number and handed to the record separately, not
// as an entry of the IPTC dictionary.
constexpr std::string_view ratingColumn = "rating";

// The first column of the row named `name` (exactly, else without regard to ASCII case), as a
// look-up by name finds it; -1 when there is none.
int positionOf(const Row& row, std::string_view name) {
    // A fresh hint for each call, so no search depends on the one before it.
    int hint = -1;
    return capture_one_schema::detail::findColumn(row, name, 0, row.count(), hint);
}

// The stored text, read in place: only a key that is kept makes a string.
std::optional<std::string_view> textAt(const Row& row, int position) {
    // A position of -1 marks a column the row lacks and must not be passed on to stored().
    if (position < 0)
        return std::nullopt;
    const StoredColumn column = row.stored(position);
    if (column.storageClass == StorageClass::text)
        return column.bytes;
    // A BLOB carries no promise about its encoding, so its bytes are checked before they pass as
    // text. The returned view does not own the bytes; store copies them into a string.
    if (column.storageClass == StorageClass::blob) {
        if (!isValidUTF8(reinterpret_cast<const std::uint8_t*>(column.bytes.data()), column.bytes.size()))
            return std::nullopt;
        return column.bytes;
    }
    return std::nullopt;
}

// An INTEGER as SQLite converts it to a real (exactly as a cast), a REAL as stored.
std::optional<double> numberAt(const Row& row, int position) {
    if (position < 0)
        return std::nullopt;
    const StoredColumn column = row.stored(position);
    if (column.isNumber())
        return column.real;
    return std::nullopt;
}

// An empty optional leaves the map untouched, while a present value replaces an earlier one under
// the same key.
template <class Map, class Value>
void store(Map& map, std::string_view key, std::optional<Value> value) {
    if (value)
        map.insert_or_assign(std::string(key), std::move(*value));
}
// Overload resolution prefers this more specialised form for views, so that the map receives a
// string owning its characters and not a view into the row.
template <class Map>
void store(Map& map, std::string_view key, std::optional<std::string_view> value) {
    if (value)
        map.insert_or_assign(std::string(key), std::string(*value));
}

// Whole base-10 integer text (optional sign, digits).
std::optional<long long> integerText(std::string_view text) {
    // The scanner must reach the end of the text, so "12" passes while "12a" and "1.5" do not. A
    // blank, tab or newline at either edge is refused here as well; fractionValue then tries the
    // piece as a decimal number.
    capture_one_text::TupleScanner scanner(text);
    if (text.empty() || text.front() == ' ' || text.front() == '\t' || text.front() == '\n')
        return std::nullopt;
    const auto value = scanner.scanInteger();
    if (!value || !scanner.atEnd() || text.back() == ' ' || text.back() == '\t' || text.back() == '\n')
        return std::nullopt;
    return value;
}

} // namespace

// For "-1/3" the loop cuts out "-1" and "3", both read as integers, and the result is about
// -0.333. "1//3" gives the same two pieces as "1/3", while "0.5" has one piece and "1/2/3" three,
// so both give nothing.
std::optional<double> fractionValue(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    std::string_view pieces[2];
    int count = 0;
    std::size_t start = 0;
    // The bound includes the text's size, so a start just past a final "/" makes one more pass
    // that finds an empty piece. Each pass moves start beyond end, which ends the loop.
    while (start <= text->size()) {
        std::size_t end = text->find('/', start);
        if (end == std::string_view::npos)
            end = text->size();
        if (end > start) {
            // Checked before the write, since a third piece would land outside the array.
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
        // Tested before dividing; a zero denominator gives nothing and does not fall through to
        // the decimal reading.
        if (*denominator == 0)
            return std::nullopt;
        // Both sides become doubles first, as an integer division would turn -1/3 into 0.
        quotient = static_cast<double>(*numerator) / static_cast<double>(*denominator);
    } else {
        // Reached when at least one piece is no whole integer: "1.5/3" is read as two decimals and
        // gives 0.5.
        const auto dividend = capture_one_text::parseDouble(pieces[0]);
        const auto divisor = capture_one_text::parseDouble(pieces[1]);
        if (!dividend || !divisor || *divisor == 0)
            return std::nullopt;
        quotient = *dividend / *divisor;
    }
    // Two finite numbers can still overflow to infinity when divided.
    if (!std::isfinite(quotient))
        return std::nullopt;
    return quotient;
}

// An empty vector means not searched yet. Missing columns are stored as -1, so after the first
// call the vector is never empty and the row argument is no longer looked at. One object must
// therefore serve rows of one column layout only. The tables are walked as texts, fractions,
// numbers, positions, and makeMasterMetadata has to read them in that order.
const std::vector<int>& MasterMetadataColumns::image(const Row& imageRow) {
    if (_image.empty()) {
        for (const auto& [column, key] : imageTextColumns)
            _image.push_back(positionOf(imageRow, column));
        for (const auto& [column, key] : imageFractionColumns)
            _image.push_back(positionOf(imageRow, column));
        for (const auto& [column, key] : imageNumberColumns)
            _image.push_back(positionOf(imageRow, column));
        for (const auto& [column, key] : imagePositionColumns)
            _image.push_back(positionOf(imageRow, column));
    }
    return _image;
}

const std::vector<int>& MasterMetadataColumns::iptc(const Row& iptcRow) {
    if (_iptc.empty()) {
        for (const auto& column : iptcColumns)
            _iptc.push_back(positionOf(iptcRow, column.alias));
        // Appended after all table entries, so its index equals the number of entries in
        // iptcColumns.
        _iptc.push_back(positionOf(iptcRow, ratingColumn));
    }
    return _iptc;
}

// Searches the columns anew on each call, which suits a single row; for many rows, pass a
// MasterMetadataColumns that outlives the loop.
std::shared_ptr<CaptureOnePhotoMetadata> makeMasterMetadata(const Row& imageRow, const Row* iptcRow) {
    MasterMetadataColumns columns;
    return makeMasterMetadata(columns, imageRow, iptcRow);
}

std::shared_ptr<CaptureOnePhotoMetadata> makeMasterMetadata(MasterMetadataColumns& columns,
                                                            const Row& imageRow, const Row* iptcRow) {
    const std::vector<int>& image = columns.image(imageRow);
    // One counter runs through all four loops below and advances for every column, found or not.
    // With 9 texts, 2 fractions and 13 numbers, the fractions start at index 9, the numbers at 11
    // and the positions at 24.
    std::size_t next = 0;
    CaptureOnePhotoMetadata::StringData texts;
    for (const auto& [column, key] : imageTextColumns)
        store(texts, key, textAt(imageRow, image[next++]));

    CaptureOnePhotoMetadata::NumberData numbers;
    for (const auto& [column, key] : imageFractionColumns)
        store(numbers, key, fractionValue(textAt(imageRow, image[next++])));
    for (const auto& [column, key] : imageNumberColumns)
        store(numbers, key, numberAt(imageRow, image[next++]));
    // Last in the kept positions, though the values join the text dictionary filled first.
    for (const auto& [column, key] : imagePositionColumns)
        store(texts, key, textAt(imageRow, image[next++]));

    IPTCStringData iptc;
    std::optional<std::int64_t> rating;
    // Without an IPTC row the dictionary stays empty and the rating unset, and the IPTC columns
    // are not searched, so a later row can still supply them.
    if (iptcRow) {
        const std::vector<int>& positions = columns.iptc(*iptcRow);
        std::size_t index = 0;
        for (const auto& column : iptcColumns)
            store(iptc, column.key, textAt(*iptcRow, positions[index++]));
        // After the loop the index stands just past the table's entries, where iptc() placed the
        // rating.
        const int position = positions[index];
        if (position >= 0) {
            const StoredColumn column = iptcRow->stored(position);
            if (column.isNumber())
                rating = column.integer;
        }
    }
    return std::make_shared<CaptureOnePhotoMetadata>(std::move(texts), std::move(numbers), std::move(iptc),
                                                     CaptureOnePhotoMetadata::StringData{}, std::nullopt,
                                                     rating);
}

std::shared_ptr<CaptureOnePhotoMetadata>
makeVersionMetadata(const ZVARIANTLAYERINFO& layerInfo,
                    const std::shared_ptr<const PhotoMetadataRecord>& masterMetadata,
                    std::optional<Date> masterCaptureDate) {
    // The cast gives null both for a null pointer and for a record of another type, so either case
    // ends in a null result.
    auto master = std::dynamic_pointer_cast<const CaptureOnePhotoMetadata>(masterMetadata);
    if (!master)
        return nullptr;
    IPTCStringData iptc;
    if (master->iptcStringData) {
        // A copy, because the master's record is const and shared; the changes below must not
        // reach it.
        iptc = *master->iptcStringData;
        for (const auto& column : iptcColumns) {
            const auto& value = layerInfo.variantmetadata.*column.field;
            // An optional that holds an empty string still counts as a value and replaces the
            // master's text; only an empty optional removes the key. If the master has a caption
            // and the variant's is NULL, the version ends up with no caption.
            if (value) {
                iptc.insert_or_assign(std::string(column.key), *value);
            } else if (const auto found = iptc.find(column.key); found != iptc.end()) {
                iptc.erase(found);
            }
        }
    }
    // The EXIF dictionaries stay the master's, with the layer's rotation as the orientation.
    return CaptureOnePhotoMetadata::sharing(std::move(master), layerInfo.variantlayer.ZROTATION,
                                            std::move(iptc), CaptureOnePhotoMetadata::StringData{},
                                            masterCaptureDate, layerInfo.variantmetadata.ZBASIC_RATING);
}

// A master whose record is null gives a null result here too, through the cast in the other
// overload.
std::shared_ptr<CaptureOnePhotoMetadata> makeVersionMetadata(const ZVARIANTLAYERINFO& layerInfo,
                                                             const CaptureOneMasterDefinition& master) {
    return makeVersionMetadata(layerInfo, master.metadata, master._captureDate);
}

} // namespace quor::capture_one_metadata

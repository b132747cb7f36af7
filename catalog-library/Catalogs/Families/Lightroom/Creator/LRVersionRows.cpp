/*
 * Writes the database rows that belong to one version of a photo, and holds the conversions their
 * columns need. A caller draws the version's identities with makeVersionEntities(), fills an
 * ImageRow, and inserts the image row, the satellite rows and the harvested metadata rows. The
 * inserts end in insertFiled(), which runs the statement and records the new row in the task's
 * filings. Metadata texts are not stored in the harvested rows: they are interned through the
 * entity generator, and a post task writes each new text's own row.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopWriters.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomFaces.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRInternedValueCreationTask.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

namespace quor::lr_version_rows {
namespace {

// The inserts' texts with their keys in the statement cache, taken once: they run for every version.
const Database::SQLKey kImageSQLPhoto = Database::keyOf(
    "INSERT INTO Adobe_images (masterImage,id_local,id_global,rootFile,captureTime,originalCaptureTime,"
    "fileFormat,propertiesCache,aspectRatioCache,fileWidth,fileHeight,orientation,bitDepth,colorMode,"
    "colorChannels,sidecarStatus,touchCount,touchTime,pyramidIDCache,copyName,rating,developSettingsIDCache,"
    "pick,colorLabels)\nVALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
// The same columns without originalCaptureTime; insertImageRow() picks between the two texts by
// the row's writesOriginalCaptureTime.
const Database::SQLKey kImageSQL = Database::keyOf(
    "INSERT INTO Adobe_images (masterImage,id_local,id_global,rootFile,captureTime,fileFormat,"
    "propertiesCache,aspectRatioCache,fileWidth,fileHeight,orientation,bitDepth,colorMode,colorChannels,"
    "sidecarStatus,touchCount,touchTime,pyramidIDCache,copyName,rating,developSettingsIDCache,pick,"
    "colorLabels)\nVALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
// Real catalogs keep the face-process state in this table (older ones too).
const Database::SQLKey kFaceProcessSQL = Database::keyOf(
    "INSERT INTO Adobe_libraryImageFaceProcessHistory (id_local,image,lastFaceDetector,lastFaceRecognizer,"
    "lastImageIndexer,lastImageOrientation,lastTryStatus,userTouched)\nVALUES (?,?,?,?,?,?,?,?)");
const Database::SQLKey kAdditionalMetadataSQL =
    Database::keyOf("INSERT INTO Adobe_AdditionalMetadata (id_local,id_global,image, isRawFile, xmp, "
                    "externalXmpIsDirty,lastSynchronizedTimestamp)\nVALUES (?,?,?,?,?,?,?)");
const Database::SQLKey kImagePropertiesSQL = Database::keyOf(
    "INSERT INTO Adobe_imageProperties (id_local,id_global,image,propertiesString)\nVALUES (?,?,?,?)");
const Database::SQLKey kColorProfileSQL =
    Database::keyOf("INSERT INTO AgSourceColorProfileConstants (id_local,image,profileName)\nVALUES (?,?,?)");
const Database::SQLKey kSearchIndexSQL = Database::keyOf(
    "INSERT INTO AgMetadataSearchIndex (id_local,exifSearchIndex,image,iptcSearchIndex,otherSearchIndex,"
    "searchIndex)\nVALUES (?,?,?,?,?,?)");
const Database::SQLKey kLibraryIPTCSQL =
    Database::keyOf("INSERT INTO AgLibraryIPTC (id_local,caption,copyright,image)\nVALUES (?,?,?,?)");
const Database::SQLKey kDNGSQL = Database::keyOf(
    "INSERT INTO AgHarvestedDNGMetadata (id_local,image,hasFastLoadData,hasLossyCompression,isDNG,isHDR,"
    "isPano,isReducedResolution)\nVALUES (?,?,?,?,?,?,?,?)");
const Database::SQLKey kHarvestedIPTCSQL = Database::keyOf(
    "INSERT INTO AgHarvestedIptcMetadata (id_local,image,cityRef,copyrightState,countryRef,creatorRef,"
    "isoCountryCodeRef,jobIdentifierRef,locationDataOrigination,locationGPSSequence,locationRef,stateRef)\n"
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
const Database::SQLKey kHarvestedEXIFSQL = Database::keyOf(
    "INSERT INTO AgHarvestedExifMetadata (id_local,image,aperture,cameraModelRef,cameraSNRef,dateDay,"
    "dateMonth,dateYear,flashFired,focalLength,gpsLatitude,gpsLongitude,gpsSequence,hasGPS,isoSpeedRating,"
    "lensRef,shutterSpeed)\nVALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// The order is fixed by kMirror, whose numbers are indices into this list. The second half holds
// the horizontal mirrors of the first: entry i + 4 is entry i with its letters swapped.
constexpr std::array<std::string_view, 8> kCodes = {"AB", "BC", "CD", "DA", "BA", "AD", "DC", "CB"};
// Index of the mirrored code by code index, one row per flip (horizontal, vertical, both).
constexpr std::array<std::array<int, 8>, 3> kMirror = {{
    {4, 5, 6, 7, 0, 1, 2, 3}, // AB→BA, BC→AD, CD→DC, DA→CB, BA→AB, AD→BC, DC→CD, CB→DA
    {6, 7, 4, 5, 2, 3, 0, 1}, // AB→DC, BC→CB, CD→BA, DA→AD, BA→CD, AD→DA, DC→AB, CB→BC
    {2, 3, 0, 1, 6, 7, 4, 5}, // AB→CD, BC→DA, CD→AB, DA→BC, BA→DC, AD→CB, DC→BA, CB→AD
}};

using Table = LRInternedValueCreationTask::Table;
using References = std::map<Table, std::int64_t>;

// Resolves one interned text: the identity filed under the table's name, else a new one and the post
// task that writes its row.
void intern(const std::optional<std::string>& text, Table table, AdobeLREntityGenerator& generator,
            ConversionCoordinator& coordinator, std::int64_t image, References& references) {
    // An absent text leaves no entry in `references`, so its column is written as NULL. An empty
    // text that is present is interned like any other.
    if (!text)
        return;
    // The table is part of the key, so the same word used as a city and as a state gets two
    // identities, one for each table.
    const std::optional<std::string> category{std::string(LRInternedValueCreationTask::rawValue(table))};
    if (auto found = generator.lookupEntity(*text, category)) {
        references[table] = found->id_local;
        return;
    }
    // Filing the identity here lets the next image with the same text take the branch above, so
    // the post task is added only when the text is new. The result can be dereferenced because
    // createEntity() gives nothing only for an absent reference.
    const auto made = generator.createEntity(*text, category);
    coordinator.add(LRInternedValueCreationTask(made->id_local, image, table, *text),
                    CoordinatorTaskType::postTask);
    references[table] = made->id_local;
}

// Turns a missing entry into an empty optional, which the insert binds as NULL, instead of adding
// a zero to the map as operator[] would.
std::optional<std::int64_t> reference(const References& references, Table table) {
    const auto found = references.find(table);
    if (found == references.end())
        return std::nullopt;
    return found->second;
}

std::int64_t flag(bool value) {
    return value ? 1 : 0;
}

} // namespace

// The category keeps this entry apart from the XMP text that xmpKey() files under the same
// version.
CoordinatorDataKey<MetaValue> metaKey(const std::string& versionUuid) {
    return CoordinatorDataKey<MetaValue>(
        ConversionCoordinator::dataKey(ConversionCoordinatorCategory::Meta, versionUuid));
}

CoordinatorDataKey<std::string> xmpKey(const std::string& versionUuid) {
    return CoordinatorDataKey<std::string>(
        ConversionCoordinator::dataKey(ConversionCoordinatorCategory::XMP, versionUuid));
}

MetaValue metadataContainer(const ConversionCoordinator& coordinator, const std::string& versionUuid,
                            const CatalogObject& entity) {
    // An entry that holds a null container counts as absent, and the metadata is then built from
    // the entity. The built container is not put into the store, so a further call without a
    // stored entry builds it again.
    if (auto stored = coordinator.value(metaKey(versionUuid)); stored && *stored)
        return *stored;
    return makeMetaContainer(entity, true);
}

std::optional<std::string> storedXMP(const ConversionCoordinator& coordinator,
                                     const std::string& versionUuid) {
    return coordinator.value(xmpKey(versionUuid));
}

// Call this after the last step that reads the version's metadata: from then on
// metadataContainer() has to build the container anew and the stored XMP text is gone.
void releaseStoredMetadata(ConversionCoordinator& coordinator, const std::string& versionUuid) {
    coordinator.removeValue(metaKey(versionUuid));
    coordinator.removeValue(xmpKey(versionUuid));
}

std::string missingSourceObject(const LocalizedText& text, const std::string& uuid) {
    return fillLocalizedFormat(text.resolved(), {uuid});
}

// Keeps a source UUID as the row's global id when it has the 8-4-4-4-12 form, changed to upper
// case only; "img-17" or a UUID in braces is replaced by a random one. In that second case two
// calls with the same text give different ids, so a caller that needs the id again must keep the
// result.
std::string imageGlobalId(std::string_view uuid) {
    static constexpr std::array<std::size_t, 4> kHyphens = {8, 13, 18, 23};
    bool canonical = uuid.size() == 36;
    // The condition includes `canonical`, so the loop ends at the first wrong character and does
    // no work for a text of another length.
    for (std::size_t i = 0; canonical && i < uuid.size(); ++i) {
        const bool hyphen = i == kHyphens[0] || i == kHyphens[1] || i == kHyphens[2] || i == kHyphens[3];
        // The casts to unsigned char are needed here and below: the character functions are
        // undefined for negative values, which non-ASCII bytes can be where char is signed.
        canonical = hyphen ? uuid[i] == '-' : std::isxdigit(static_cast<unsigned char>(uuid[i])) != 0;
    }
    if (!canonical)
        return randomUUIDString();
    std::string text(uuid);
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> orientationCode(const std::optional<std::int64_t>& degrees) {
    if (!degrees)
        return std::nullopt;
    return std::string(lightroom_faces::orientationCodeOfRotation(*degrees));
}

// Without a flip the code comes back unchanged, and so does a code that is not in kCodes.
std::string mirroredOrientation(std::string_view code, FlipType flip) {
    if (flip == FlipType::noFlip)
        return std::string(code);
    // The row is the flip's value less one, so the flips must be numbered 1, 2, 3 in the row order
    // of kMirror. For "DA" flipped vertically, i is 3, row 1 holds 5 there, and kCodes[5] is "AD".
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (kCodes[i] == code)
            return std::string(kCodes[static_cast<std::size_t>(kMirror[static_cast<int>(flip) - 1][i])]);
    return std::string(code);
}

ImageType imageType(std::string_view fileFormat) {
    return image_type::fromRawValue(fileFormat).value_or(ImageType::Unknown);
}

// A time without a wall clock has no text, which leaves the column empty instead of giving it an
// invented date.
std::optional<std::string> captureTimeText(const WrittenTime& time) {
    if (!time.wallClock)
        return std::nullopt;
    return written_times::localText(time);
}

// Compares the version's time with the master's as written text, so two times that read alike
// count as equal. The original text is set only when the master has one and it differs: if both
// read the same it stays absent, and if only the master has a time it is set while captureText is
// absent.
CaptureDates captureDates(const WrittenPhoto& photo, const VersionDefinition& version) {
    CaptureDates dates;
    const WrittenTime& masterTime = photo.masterTime();
    dates.captureTime = photo.timeOf(version);
    dates.captureText = captureTimeText(dates.captureTime);
    if (auto original = captureTimeText(masterTime); original && original != dates.captureText)
        dates.originalCaptureText = std::move(original);
    return dates;
}

// Gives an empty blob both for an absent text and for one that cannot be length-prefixed. The
// second case is logged, and the row can still be written without its XMP.
Bytes xmpBlob(const std::optional<std::string>& text) {
    if (!text)
        return {};
    if (auto blob = meta_utilities::lengthPrefixedData(*text))
        return std::move(*blob);
    QUOR_CATALOG_LOG(LogLevel::error, "xmpBlob(_:)", "An XMP text of {} bytes does not fit its catalog blob",
                     text->size());
    return {};
}

// The APEX value is twice the base-2 logarithm of the f-number: f/1 gives 0, f/2 gives 2 and f/4
// gives 4. The test is written as !(x > 0) so that NaN is refused along with zero and negative
// numbers, for which the logarithm has no finite value.
std::optional<double> apexAperture(const std::optional<double>& fNumber) {
    if (!fNumber || !(*fNumber > 0) || !std::isfinite(*fNumber))
        return std::nullopt;
    return 2.0 * std::log2(*fNumber);
}

// The APEX time value grows as the exposure gets shorter: 1/8 s gives 3, 1 s gives 0 and 2 s gives
// -1. Zero, negative, infinite and NaN times give nothing, as in apexAperture().
std::optional<double> apexShutterSpeed(const std::optional<double>& seconds) {
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds))
        return std::nullopt;
    return -std::log2(*seconds);
}

// Uses the same "/t" framing as searchIndexText() but neither lower-cases nor sorts: a type name
// "Aperture" gives "/tConversion/tAperture/t".
std::string otherSearchIndexText(std::string_view sourceCatalogTypeName) {
    std::string text = "/tConversion/t";
    text += sourceCatalogTypeName;
    text += "/t";
    return text;
}

// Not every catalog object carries flags. The pointer form of dynamic_cast gives null for those,
// where the reference form would throw, and they count as unflagged.
PhotoStatusFlag flagStatus(const CatalogObject& entity) {
    const auto* flags = dynamic_cast<const HasFlags*>(&entity);
    return flags ? flags->flagStatus() : PhotoStatusFlag::none;
}

PhotoColorTag colorTag(const CatalogObject& entity) {
    const auto* flags = dynamic_cast<const HasFlags*>(&entity);
    return flags ? flags->colorTag() : PhotoColorTag::unset;
}

// Draws the identities before any row is inserted, so that rows can refer to each other. They are
// unfiled, so a caller must pass the result on, as no look-up finds them again. Other threads may
// draw in between, so the numbers rise but need not be consecutive. Without develop settings no
// identifier is spent on them.
VersionEntities makeVersionEntities(AdobeLREntityGenerator& generator, bool withDevelopSettings) {
    VersionEntities entities;
    entities.imageProperties = generator.createUnfiledEntity();
    entities.sourceColorProfile = generator.createUnfiledEntity();
    entities.searchIndex = generator.createUnfiledEntity();
    entities.additionalMetadata = generator.createUnfiledEntity();
    if (withDevelopSettings)
        entities.developSettings = generator.createUnfiledEntity();
    return entities;
}

// The source's last edit wins, and the conversion date stands in only when there is none.
void setTouch(ImageRow& row, const std::optional<Date>& lastEdit, Date conversionDate) {
    // Date counts from 2001-01-01 UTC, the time base of Lightroom's touch times.
    row.touchTime = lastEdit.value_or(conversionDate).timeIntervalSinceReferenceDate();
    row.touchCount = 1;
}

// For statements given as text: the key is taken on each call. Statements that run for every
// version use the overload below with a key made once.
void insertFiled(Database& db, TaskFilings& filings, std::string_view table, std::string_view sql,
                 const StatementArguments& arguments) {
    insertFiled(db, filings, table, Database::keyOf(sql), arguments);
}

void insertFiled(Database& db, TaskFilings& filings, std::string_view table, Database::SQLKey sql,
                 const StatementArguments& arguments) {
    db.execute(sql, arguments);
    // The row id must be read right after the insert, since another insert on the same connection
    // would replace it. If execute() throws, nothing is recorded.
    filings.insertedRow(db, table, db.lastInsertedRowID());
}

// The values are bound by position, so their order must match the column lists of both image
// statements. The one optional value comes sixth, after captureTime, and depends on the same flag
// that selects the statement at the end; 24 values go with the longer text and 23 with the
// shorter.
void insertImageRow(Database& db, TaskFilings& filings, const ImageRow& row) {
    std::vector<DatabaseValue> values;
    values.reserve(24);
    values.emplace_back(row.masterImage);
    values.emplace_back(row.id_local);
    values.emplace_back(row.id_global);
    values.emplace_back(row.rootFile);
    values.emplace_back(row.captureTime);
    if (row.writesOriginalCaptureTime)
        values.emplace_back(row.originalCaptureTime);
    values.emplace_back(row.fileFormat);
    values.emplace_back(row.propertiesCache);
    values.emplace_back(row.aspectRatioCache);
    values.emplace_back(row.fileWidth);
    values.emplace_back(row.fileHeight);
    values.emplace_back(row.orientation);
    values.emplace_back(row.bitDepth);
    values.emplace_back(row.colorMode);
    values.emplace_back(row.colorChannels);
    values.emplace_back(std::int64_t{0}); // sidecarStatus
    values.emplace_back(row.touchCount);
    values.emplace_back(row.touchTime);
    values.emplace_back("none"); // pyramidIDCache
    values.emplace_back(row.copyName);
    // A rating below 1 is written as NULL: 0 or a negative value means no stars, while 3 stays 3.
    values.emplace_back(row.rating && *row.rating >= 1 ? row.rating : std::nullopt);
    values.emplace_back(row.developSettingsIDCache);
    values.emplace_back(lightroom_develop::lightroomPickValue(row.pick));
    values.emplace_back(lightroom_develop::lightroomColorLabel(row.colorLabel));
    insertFiled(db, filings, "Adobe_images", row.writesOriginalCaptureTime ? kImageSQLPhoto : kImageSQL,
                StatementArguments(std::move(values)));
}

// The table has no global id column and no later step looks the row up, so a bare number from
// nextId() is enough. The orientation is the image's letter code.
void insertFaceProcessRow(Database& db, TaskFilings& filings, AdobeLREntityGenerator& generator,
                          std::int64_t image, std::string_view orientation) {
    insertFiled(db, filings, "Adobe_libraryImageFaceProcessHistory", kFaceProcessSQL,
                {generator.nextId(), image, std::int64_t{6}, std::int64_t{4}, nullptr, orientation,
                 std::int64_t{1}, std::int64_t{1}});
}

// `rows` is taken by value so that its XMP blob and search text can be moved into the statements;
// each is used once, and the other members stay readable afterwards. The first four rows use the
// identities in `entities`, while the last two take new numbers from the generator. The image id
// in `rows` ties all six to the image row.
void insertSatelliteRows(Database& db, TaskFilings& filings, AdobeLREntityGenerator& generator,
                         const VersionEntities& entities, SatelliteRows rows) {
    insertFiled(db, filings, "Adobe_AdditionalMetadata", kAdditionalMetadataSQL,
                StatementArguments::of(entities.additionalMetadata.id_local, entities.additionalMetadata.uuid,
                                       rows.image, flag(rows.isRawFile), std::move(rows.xmp), std::int64_t{0},
                                       Date::now().timeIntervalSinceReferenceDate()));
    insertFiled(db, filings, "Adobe_imageProperties", kImagePropertiesSQL,
                StatementArguments::of(entities.imageProperties.id_local, entities.imageProperties.uuid,
                                       rows.image, "properties = {\n}\n"));
    insertFiled(db, filings, "AgSourceColorProfileConstants", kColorProfileSQL,
                StatementArguments::of(entities.sourceColorProfile.id_local, rows.image, "Untagged"));
    // Only the other-index column gets text here; the EXIF, IPTC and combined index columns start
    // as empty strings, not NULL.
    insertFiled(db, filings, "AgMetadataSearchIndex", kSearchIndexSQL,
                StatementArguments::of(entities.searchIndex.id_local, "", rows.image, "",
                                       std::move(rows.otherSearchIndex), ""));
    insertFiled(db, filings, "AgLibraryIPTC", kLibraryIPTCSQL,
                StatementArguments::of(generator.nextId(), rows.caption, rows.copyright, rows.image));
    insertFiled(db, filings, "AgHarvestedDNGMetadata", kDNGSQL,
                StatementArguments::of(generator.nextId(), rows.image, std::int64_t{0}, std::int64_t{0},
                                       flag(rows.isDNG), std::int64_t{0}, std::int64_t{0}, std::int64_t{0}));
}

void insertHarvestedRows(Database& db, TaskFilings& filings, AdobeLREntityGenerator& generator,
                         ConversionCoordinator& coordinator, std::int64_t image,
                         const MetaContainer* container, const std::optional<Date>& taken) {
    // Without metadata neither harvested row is written. With a container, the IPTC and EXIF parts
    // are handled independently, so an image can get one row, both or none.
    if (!container)
        return;
    if (const auto& iptc = container->iptc) {
        References refs;
        // A creator list is interned by its first name.
        std::optional<std::string> creator;
        // A creator list that is present but empty leaves `creator` unset, which writes NULL for
        // the reference; the test also keeps front() from being called on an empty list.
        if (iptc->contact.creator && !iptc->contact.creator->empty())
            creator = iptc->contact.creator->front();
        intern(iptc->image.city, Table::IptcCity, generator, coordinator, image, refs);
        intern(iptc->image.country, Table::IptcCountry, generator, coordinator, image, refs);
        intern(creator, Table::IptcCreator, generator, coordinator, image, refs);
        intern(iptc->status.jobIdentifier, Table::IptcJobIdentifier, generator, coordinator, image, refs);
        intern(iptc->image.stateProvince, Table::IptcState, generator, coordinator, image, refs);
        intern(iptc->image.location, Table::IptcLocation, generator, coordinator, image, refs);
        intern(iptc->image.countryIsoCode, Table::IptcIsoCountryCode, generator, coordinator, image, refs);
        // Interning has to come first, because this row stores the identifiers it yields. The
        // texts' own rows may follow later, as their numbers are already fixed. The values follow
        // the column order of the statement, which differs from the order of the calls above.
        insertFiled(db, filings, "AgHarvestedIptcMetadata", kHarvestedIPTCSQL,
                    {generator.nextId(), image, reference(refs, Table::IptcCity), std::int64_t{1},
                     reference(refs, Table::IptcCountry), reference(refs, Table::IptcCreator),
                     reference(refs, Table::IptcIsoCountryCode), reference(refs, Table::IptcJobIdentifier),
                     "xmp", std::int64_t{-1}, reference(refs, Table::IptcLocation),
                     reference(refs, Table::IptcState)});
    }
    if (const auto& exif = container->exif) {
        References refs;
        intern(exif->photo.model, Table::ExifCameraModel, generator, coordinator, image, refs);
        intern(exif->photo.serialNumber, Table::ExifCameraSN, generator, coordinator, image, refs);
        intern(exif->photo.lens, Table::ExifLens, generator, coordinator, image, refs);
        // The three parts stay NULL together when there is no capture time or no wall clock can be
        // read from it.
        std::optional<std::int64_t> day, month, year;
        // The day of the capture time the image row writes: the photographer's calendar day.
        if (const auto fields = taken ? capture_dates::wallClockOf(*taken) : std::nullopt) {
            year = fields->year;
            month = fields->month;
            day = fields->day;
        }
        // A zero position is the "no place" marker some programs write, not a place in the sea.
        auto gps = exif->gps;
        // `gps` is a copy, so clearing it leaves the shared container as it was for other readers.
        gps.clearZeroPosition();
        const bool hasGPS = exif->hasGPS();
        // Aperture and exposure time are converted to APEX values, so an f-number of 0 becomes
        // NULL here instead of minus infinity. The date columns come in the order day, month,
        // year, as the statement lists them.
        insertFiled(db, filings, "AgHarvestedExifMetadata", kHarvestedEXIFSQL,
                    {generator.nextId(), image, apexAperture(exif->exposure.aperture),
                     reference(refs, Table::ExifCameraModel), reference(refs, Table::ExifCameraSN), day,
                     month, year, flag(exif->flash.exifFired), exif->photo.focalLength, gps.signedLatitude(),
                     gps.signedLongitude(), std::int64_t{-1}, flag(hasGPS), exif->exposure.ISO,
                     reference(refs, Table::ExifLens), apexShutterSpeed(exif->exposure.exposureTime)});
    }
}

} // namespace quor::lr_version_rows

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "platform/PropertyList/PropertyList.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

// The summary of a library (counts, dates, identity, cloud use), its signature and its cloud count:
// a handful of aggregate statements, built once per reader.

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGetInfo = "getInfo()";
using Q = NewApplePhotosSQLQueries;

// "LibrarySchemaVersion" of the library's version file: a text as it stands, an integer (what every
// real library stores) as its decimal text; nothing without a readable file or for any other value.
std::optional<std::string> librarySchemaVersion(const fs::path& library) {
    const fs::path file = library / "database" / "DataModelVersion.plist";
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    try {
        PropertyListLimits limits;
        limits.maxSize = 1024 * 1024; // the real file is a few hundred bytes
        const PropertyValue plist = PropertyList::readFile(file, limits);
        if (!plist.isDictionary())
            return std::nullopt;
        const PropertyValue* value = plist.find("LibrarySchemaVersion");
        if (value == nullptr)
            return std::nullopt;
        if (value->isString())
            return value->stringValue();
        if (value->isInt())
            return std::to_string(value->intValue());
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Date> dateOf(const Row& row, int column) {
    return NewApplePhotosCatalogHelper::storedDate(row.get<std::optional<double>>(column));
}

} // namespace

CatalogInfo NewApplePhotosCatalogHelper::getInfo() {
    return summary().value_or(CatalogInfo(CatalogType::NewApplePhotos, catalogUrl));
}

std::optional<CatalogInfo> NewApplePhotosCatalogHelper::summary() {
    if (auto kept = kept_reads::copyOf(_cacheMutex, _catalogInfo))
        return kept;
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    const auto schema = this->schema();

    CatalogInfo info(CatalogType::NewApplePhotos, catalogUrl);
    info.volume = CatalogVolume::make(catalogUrl, false);
    info.databaseVersion = librarySchemaVersion(catalogUrl);
    info.photoCount = CatalogPhotoCount{};
    info.videoCount = CatalogVideoCount{};
    const std::int64_t importSession = entityPK(NewApplePhotosEntity::ImportSession);
    const std::int64_t album = entityPK(NewApplePhotosEntity::Album);
    const std::int64_t person = entityPK(NewApplePhotosEntity::Person);

    // A statement the library's schema cannot run (SQLITE_ERROR) fails on every read alike, and the
    // summary read so far is kept; any other failure (the file unreadable, locked or damaged) leaves
    // a summary that is answered but not kept, so that a later call reads again.
    bool unreadable = false;
    try {
        pool->read([&](Database& db) {
            db.forEachRow(schema->text(Q::CountOfMasters), {}, [&](const Row& row) {
                const auto count = row.get<std::optional<std::int64_t>>("numrows").value_or(0);
                const auto type = row.get<std::optional<std::int64_t>>("type");
                const auto subtype = row.get<std::optional<std::int64_t>>("subtype");
                if (type == 0) {
                    info.photoCount->otherMasterCount += count;
                    info.photoCount->versionCount += count;
                } else if (type == 1) {
                    info.videoCount->supportedVideoCount += count;
                    info.videoCount->versionCount += count;
                } else {
                    QUOR_CATALOG_LOG(LogLevel::severe, kGetInfo,
                                     "Some unknow type={} and subtype={} combination reached in Apple Photos",
                                     type.value_or(-1), subtype.value_or(-1));
                }
            });
            // The range of the capture dates the masters and videos are read with (Model/CaptureDates.h):
            // the wall clocks the writers write; a damaged date does not stretch it.
            new_apple_photos_reader::forEachCaptureDate(db, *schema, [&](Date date) {
                if (!info.startDate || date < *info.startDate)
                    info.startDate = date;
                if (!info.endDate || *info.endDate < date)
                    info.endDate = date;
            });
            db.forEachRow(schema->text(Q::lastImportDateQuery), {importSession}, [&](const Row& row) {
                info.lastImportDate = dateOf(row, 0);
                return false;
            });
            db.forEachRow(schema->text(Q::lastEditQuery), {}, [&](const Row& row) {
                info.lastEditDate = dateOf(row, 0);
                return false;
            });
            if (const auto count = db.fetchValue<std::int64_t>(schema->text(Q::allAlbumCount), {album}))
                info.albumCount = *count;
            db.forEachRow(schema->text(Q::catalogUUIDQuery), {}, [&](const Row& row) {
                info.catalogUUID = row.get<std::optional<std::string>>("uuid");
                return false;
            });
            info.faceCount =
                db.fetchValue<std::int64_t>(schema->text(Q::allPersonsCountQuery), {person}).value_or(0);
            info.faceDetectionCount =
                db.fetchValue<std::int64_t>(schema->text(Q::allDetectedFacesCountQuery)).value_or(0);
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, kGetInfo,
                         "Error while building the Info for the Apple Photos catalog '{}' : {}",
                         getCatalogName(), failureText(std::current_exception()));
        const auto database = errorAs<DatabaseError>(std::current_exception());
        unreadable = !database || database->resultCode() != SQLITE_ERROR;
    }

    // A RAW+JPEG pair is one photo of two files: counted as a raw and a JPEG master and once as a pair,
    // so that the photos counted stay the assets.
    try {
        std::int64_t pairs = 0;
        pool->read([&](Database& db) {
            if (const auto sql = new_apple_photos_reader::pairCountSQL(db, *schema))
                pairs = db.fetchValue<std::int64_t>(*sql).value_or(0);
        });
        auto& photos = *info.photoCount;
        pairs = std::clamp<std::int64_t>(pairs, 0, photos.otherMasterCount);
        photos.otherMasterCount -= pairs;
        photos.rawMasterCount += pairs;
        photos.jpegMasterCount += pairs;
        photos.dualFormatMasterCount += pairs;
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, kGetInfo,
                         "The RAW+JPEG pairs of the Apple Photos catalog '{}' cannot be counted: {}",
                         getCatalogName(), failureText(std::current_exception()));
        const auto database = errorAs<DatabaseError>(std::current_exception());
        unreadable = unreadable || !database || database->resultCode() != SQLITE_ERROR;
    }

    const std::int64_t cloudMasters = cloudMasterCount();
    info.hasActiveCloudSynchronization = cloudMasters > 0;
    if (cloudMasters >= 1)
        info.cloudUsage = CatalogCloudUsage{.isActive = true,
                                            .mastersToDownload = cloudMasters,
                                            .mastersOnDisk = 0,
                                            .sizeOfMastersToDownload = 0};

    return kept_reads::keepOnce(_cacheMutex, _catalogInfo, std::move(info), !unreadable);
}

std::shared_ptr<const CatalogSignature> NewApplePhotosCatalogHelper::signature() {
    if (auto kept = kept_reads::copyOf(_cacheMutex, _signature))
        return kept;
    const auto info = summary();
    if (!info)
        return nullptr;
    const bool summaryKept = kept_reads::isKept(_cacheMutex, _catalogInfo);
    auto made = summary_signature::signatureOf("New Apple Photos", *info);
    // A signature of a summary that could not be read is answered, never kept.
    return kept_reads::keepOnce(_cacheMutex, _signature, std::move(made), summaryKept);
}

std::int64_t NewApplePhotosCatalogHelper::cloudMasterCount() {
    const auto pool = dbQueue.load();
    if (!pool)
        return 0;
    try {
        return pool->read([&](Database& db) {
            return db.fetchValue<std::int64_t>(new_apple_photos_sql::rawValue(Q::CountOfMastersInCloud))
                .value_or(0);
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "mastersInTheCloud",
                         "Unable to determine if iCloud is used for the Apple Photos catalog '{}' : {}",
                         getCatalogName(), failureText(std::current_exception()));
        return 0;
    }
}

} // namespace quor

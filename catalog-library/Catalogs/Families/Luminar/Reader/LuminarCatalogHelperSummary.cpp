#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/Model/JoinedText.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "database/Database.h"

#include <algorithm>
#include <system_error>

// The summary and the signature, each built once with the database open and kept for the reader's
// life.

namespace quor {

namespace {

constexpr std::string_view kGetInfo = "getInfo()";

constexpr std::string_view kImageCount = "SELECT count(*) AS numrows\n"
                                         "FROM images ma\n"
                                         "LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = "
                                         "ma._id_int_64\n"
                                         "WHERE ma.marked_to_delete_bool = 0 AND iua.trash_bool = 0";
constexpr std::string_view kAlbumCount = "SELECT count(*) as numalbums\n"
                                         "FROM filters\n"
                                         "WHERE marked_to_delete_bool = 0 AND library_order != 0";
// The range of the live images' capture dates, by the rule their masters are read with (the EXIF date,
// else the creation date, in seconds or ticks: luminar_dates): the dates the writers write. Only dates
// of the years 1800 to 2200 make it: a damaged one does not stretch it.
constexpr std::string_view kDateRange =
    joinedText<luminar_dates::capturedOfLiveImages, luminar_dates::capturedRange>;
constexpr std::string_view kLastImport = "select MAX(import_date_int_64) as lastimport\nFROM images";
// The attributes row of an image is the one it owns (_out_id_int_64); each maximum is taken on its
// own, so a catalog whose edit dates are all NULL still has its latest modification.
constexpr std::string_view kLastTouch =
    "select MAX(modification_date_int_64) as lastmodification, MAX(edit_date_int_64) as lastedit\n"
    "FROM images left join image_user_attributes on images._id_int_64 = image_user_attributes._out_id_int_64";

std::optional<Date> dateColumn(const Row& row, std::string_view column) {
    const auto value = row.get<std::optional<std::int64_t>>(column);
    return value ? LuminarCatalogHelper::dateOfUnixSeconds(*value) : std::nullopt;
}

// Each aggregate is read on its own: a failing one leaves its fields as they were.
template <class Body>
void readQuietly(DatabasePool& pool, Body&& body) {
    try {
        pool.read([&](Database& db) { body(db); });
    } catch (const std::exception&) {
    }
}

} // namespace

CatalogInfo LuminarCatalogHelper::getInfo() {
    return summary().value_or(CatalogInfo(getCatalogType(), catalogUrl));
}

std::optional<CatalogInfo> LuminarCatalogHelper::summary() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _info))
        return kept;
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;

    CatalogInfo info(getCatalogType(), catalogUrl);
    info.volume = CatalogVolume::make(catalogUrl, false);
    info.sizeOnDisk = std::nullopt;
    std::error_code error;
    if (std::filesystem::exists(catalogUrl, error)) {
        const auto size = std::filesystem::file_size(catalogUrl, error);
        if (error)
            QUOR_CATALOG_LOG(LogLevel::error, kGetInfo,
                             "Unexpected error when measuring catalog size on disk for Luminar4");
        else
            info.sizeOnDisk = static_cast<std::uint64_t>(size);
    }

    try {
        pool->read([&](Database& db) {
            const auto settings = luminar_records::fetchFirst<LuminarSettings>(db);
            if (!settings)
                throw settings.error();
            if (*settings) {
                info.appVersion = SemanticVersion();
                info.appVersion->major =
                    static_cast<std::uint64_t>(std::max<std::int64_t>(0, (*settings)->main_app_version));
                info.databaseVersion = std::to_string((*settings)->db_version);
            }
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, kGetInfo,
                         "Error trying to get info from Luminar Settings Table: {}",
                         describe(std::current_exception()));
    }

    info.photoCount = CatalogPhotoCount{};
    readQuietly(*pool, [&](Database& db) {
        if (const auto count = db.fetchValue<std::int64_t>(kImageCount)) {
            info.photoCount->otherMasterCount = *count;
            info.photoCount->versionCount = *count;
        }
    });
    readQuietly(*pool, [&](Database& db) {
        if (const auto count = db.fetchValue<std::int64_t>(kAlbumCount))
            info.albumCount = *count;
    });
    info.videoCount = CatalogVideoCount{};
    readQuietly(*pool, [&](Database& db) {
        db.forEachRow(kDateRange, {}, [&](const Row& row) {
            info.startDate = dateColumn(row, "mindate");
            info.endDate = dateColumn(row, "maxdate");
            return false;
        });
    });
    readQuietly(*pool, [&](Database& db) {
        db.forEachRow(kLastImport, {}, [&](const Row& row) {
            info.lastImportDate = dateColumn(row, "lastimport");
            return false;
        });
    });
    readQuietly(*pool, [&](Database& db) {
        db.forEachRow(kLastTouch, {}, [&](const Row& row) {
            const auto modification = dateColumn(row, "lastmodification");
            const auto edit = dateColumn(row, "lastedit");
            if (modification && edit)
                info.lastEditDate = std::max(*modification, *edit);
            else
                info.lastEditDate = modification ? modification : edit;
            return false;
        });
    });

    return kept_reads::keepOnce(_stateMutex, _info, std::move(info));
}

std::shared_ptr<const CatalogSignature> LuminarCatalogHelper::signature() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _signature))
        return kept;
    const auto info = summary();
    if (!info)
        return nullptr;
    auto made = summary_signature::signatureOf("Luminar4", *info);
    summary_signature::setDigestsUnset(*made);
    return kept_reads::keepOnce(_stateMutex, _signature, std::move(made));
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>

// Change tracking from the persistent history Photos keeps of every saved change: ACHANGE (one row per
// changed row: its entity, its key, the change type 0 insert / 1 update / 2 delete, the changed
// columns, the deleted row's uuid in ZTOMBSTONE2) and ATRANSACTION (the time of each save). Entity
// numbers and dates are bound as arguments; only the resolved asset table name goes into the text.

namespace quor {

using Entity = NewApplePhotosEntity;

namespace {

// The albums and folders of the user: the albums Photos makes for itself (its imports, its smart
// collections, its root folders) are never listed by the reader, so their changes are none here.
constexpr std::string_view userAlbum = "za.ZKIND IN (2, 4000)";

constexpr std::string_view historyJoin = "FROM ACHANGE ac\n"
                                         "LEFT JOIN ATRANSACTION at ON at.Z_PK = ac.ZTRANSACTIONID\n";

std::string albumStructureSQL() {
    return fmt::format("SELECT COUNT(*) AS count {}LEFT JOIN ZGENERICALBUM za ON za.Z_PK = ac.ZENTITYPK\n"
                       "WHERE at.ZTIMESTAMP > ? AND ac.ZENTITY IN (?, ?, ?)\n"
                       "AND ({} OR ac.ZCHANGETYPE = 2)",
                       historyJoin, userAlbum);
}

} // namespace

CatalogChangeDetectionCapability NewApplePhotosCatalogHelper::changeDetectionCapabilities() {
    return CatalogChangeDetectionCapability(0xBF);
}

void NewApplePhotosCatalogHelper::loadForChangeDetection() {
    if (dbQueue.load())
        return;
    if (!Load(CatalogLoadingHint::failable))
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToLoadTheCatalog);
}

bool NewApplePhotosCatalogHelper::needsSync(Date since, const FingerprintRef& /*with*/) {
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, "needsSync(since:with:)",
                         "Failed to open the Apple Photos database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    const double t = since.timeIntervalSinceReferenceDate();
    QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)",
                     "Checking the changes in Apple Photos database for date {}...", t);
    const auto assetTable = schema()->names().assetTable.value_or("ZASSET");
    struct Count {
        std::string sql;
        std::vector<DatabaseValue> arguments;
        std::string_view message;
        bool counts;
    };
    const std::vector<Count> counts = {
        {fmt::format("SELECT COUNT(DISTINCT za.ZUUID) AS count {}LEFT JOIN {} za ON za.Z_PK = ac.ZENTITYPK\n"
                     "WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ? AND ac.ZCOLUMNS IS NULL",
                     historyJoin, assetTable),
         {entityPK(Entity::Asset), t},
         " > Events on masters: ",
         true},
        {fmt::format("SELECT COUNT(DISTINCT ac.Z_PK) AS count {}WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
                     historyJoin),
         {entityPK(Entity::UnmanagedAdjustment), t},
         " > Events on image adjustments: ",
         true},
        {albumStructureSQL(),
         {t, entityPK(Entity::Album), entityPK(Entity::AlbumList), entityPK(Entity::Folder)},
         " > Events on albums and folders: ",
         true},
        // Descriptions and attributes are rows of their own tables: their own keys are counted.
        {fmt::format(
             "SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count {}WHERE at.ZTIMESTAMP > ? AND ac.ZENTITY = ?",
             historyJoin),
         {t, entityPK(Entity::AssetDescription)},
         " > Events on asset description: ",
         true},
        {fmt::format(
             "SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count {}WHERE at.ZTIMESTAMP > ? AND ac.ZENTITY = ?",
             historyJoin),
         {t, entityPK(Entity::AdditionalAssetAttributes)},
         " > Events on asset attributes (not used): ",
         false},
        {fmt::format(
             "SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count {}WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
             historyJoin),
         {entityPK(Entity::Keyword), t},
         " > Events on asset keywords: ",
         true},
        {fmt::format(
             "SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count {}WHERE (ac.ZENTITY = ? OR ac.ZENTITY = ?)\n"
             "AND at.ZTIMESTAMP > ? AND at.ZAUTHORTS != 6",
             historyJoin),
         {entityPK(Entity::Person), entityPK(Entity::DetectedFace), t},
         " > Events on asset faces (not used): ",
         false},
    };
    bool answer = false;
    try {
        pool->read([&](Database& db) {
            for (const auto& count : counts) {
                const auto value =
                    db.fetchValue<std::int64_t>(count.sql, StatementArguments(count.arguments));
                QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)", "{}{}", count.message,
                                 value.value_or(0));
                if (count.counts && value.value_or(0) > 0)
                    answer = true;
            }
        });
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::severe, "needsSync(since:with:)",
                         "Error while computing the need for sync for the Apple Photos catalog '{}': {}",
                         getCatalogName(), error.what());
        // An unreadable history is no "nothing changed".
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    return answer;
}

bool NewApplePhotosCatalogHelper::hasModifiedStructure(Date since, const FingerprintRef& /*with*/) {
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, "hasModifiedStructure(since:with:)",
                         "Failed to open the main Photos database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    try {
        std::optional<std::int64_t> count;
        pool->read([&](Database& db) {
            count = db.fetchValue<std::int64_t>(
                albumStructureSQL(), {since.timeIntervalSinceReferenceDate(), entityPK(Entity::Album),
                                      entityPK(Entity::AlbumList), entityPK(Entity::Folder)});
        });
        return count.value_or(0) > 0;
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(
            LogLevel::severe, "hasModifiedStructure(since:with:)",
            "Error while computing the change in structure for the Apple Photos catalog '{}': {}",
            getCatalogName(), error.what());
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
}

std::optional<IdentifierSet>
NewApplePhotosCatalogHelper::collectUUIds(std::string_view column, const std::string& sql,
                                          const std::vector<DatabaseValue>& arguments) {
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    IdentifierSet answer;
    try {
        pool->read([&](Database& db) {
            db.forEachRow(sql, StatementArguments(arguments), [&](const Row& row) {
                if (const auto value = row.get<std::optional<std::string>>(std::string(column)))
                    answer.insert(*value);
            });
        });
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_collectUUIds(columnName:query:since:count:)",
                         "Error while collecting the list of UUIDs from column `{}` for query {}: {}", column,
                         sql, error.what());
        // Part of a list would read as "only these changed".
        return std::nullopt;
    }
    return answer;
}

namespace {

std::string assetChangesSQL(const std::string& assetTable, int changeType) {
    return fmt::format("SELECT DISTINCT {} AS uuid {}LEFT JOIN {} za ON za.Z_PK = ac.ZENTITYPK\n"
                       "WHERE ac.ZCHANGETYPE = {} AND ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
                       changeType == 2 ? "ac.ZTOMBSTONE2" : "za.ZUUID", historyJoin, assetTable, changeType);
}

std::string albumChangesSQL(int changeType) {
    return fmt::format("SELECT DISTINCT {} AS uuid {}LEFT JOIN ZGENERICALBUM za ON za.Z_PK = ac.ZENTITYPK\n"
                       "WHERE ac.ZCHANGETYPE = {} AND ac.ZENTITY = ? AND at.ZTIMESTAMP > ?{}",
                       changeType == 2 ? "ac.ZTOMBSTONE2" : "za.ZUUID", historyJoin, changeType,
                       changeType == 2 ? std::string() : fmt::format(" AND {}", userAlbum));
}

std::optional<ChangedEntities> exactly(std::optional<IdentifierSet> set) {
    if (!set)
        return std::nullopt;
    return ChangedEntities::exact(std::move(*set));
}

} // namespace

std::optional<IdentifierSet> NewApplePhotosCatalogHelper::addedMasters(Date since,
                                                                       const FingerprintRef& /*with*/) {
    return collectUUIds("uuid", assetChangesSQL(schema()->names().assetTable.value_or("ZASSET"), 0),
                        {entityPK(Entity::Asset), since.timeIntervalSinceReferenceDate()});
}

std::optional<ChangedEntities> NewApplePhotosCatalogHelper::deletedMasters(Date since,
                                                                           const FingerprintRef& /*with*/) {
    return exactly(collectUUIds("uuid", assetChangesSQL(schema()->names().assetTable.value_or("ZASSET"), 2),
                                {entityPK(Entity::Asset), since.timeIntervalSinceReferenceDate()}));
}

std::optional<IdentifierSet>
NewApplePhotosCatalogHelper::mastersWithModifiedVersions(Date since, const FingerprintRef& /*with*/) {
    return collectUUIds("uuid", assetChangesSQL(schema()->names().assetTable.value_or("ZASSET"), 1),
                        {entityPK(Entity::Asset), since.timeIntervalSinceReferenceDate()});
}

std::optional<IdentifierSet> NewApplePhotosCatalogHelper::deletedVersions(Date /*since*/) {
    return std::nullopt;
}

std::optional<ChangedEntities> NewApplePhotosCatalogHelper::addedAlbums(Date since,
                                                                        const FingerprintRef& /*with*/) {
    return exactly(collectUUIds("uuid", albumChangesSQL(0),
                                {entityPK(Entity::Album), since.timeIntervalSinceReferenceDate()}));
}

std::optional<ChangedEntities> NewApplePhotosCatalogHelper::deletedAlbums(Date since,
                                                                          const FingerprintRef& /*with*/) {
    return exactly(collectUUIds("uuid", albumChangesSQL(2),
                                {entityPK(Entity::Album), since.timeIntervalSinceReferenceDate()}));
}

std::optional<ChangedEntities> NewApplePhotosCatalogHelper::modifiedAlbums(Date since,
                                                                           const FingerprintRef& /*with*/) {
    const double t = since.timeIntervalSinceReferenceDate();
    const std::string transactions =
        fmt::format("SELECT DISTINCT CAST(ac.ZTRANSACTIONID AS TEXT) AS tid {}"
                    "WHERE ac.ZCHANGETYPE = 1 AND ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
                    historyJoin);
    const auto albums = collectUUIds("tid", transactions, {entityPK(Entity::Album), t});
    if (!albums)
        return std::nullopt;
    const auto assets = collectUUIds("tid", transactions, {entityPK(Entity::Asset), t});
    if (!assets)
        return std::nullopt;
    const bool shared = std::any_of(albums->begin(), albums->end(),
                                    [&](const std::string& tid) { return assets->count(tid) > 0; });
    if (!shared)
        return std::nullopt;
    return exactly(collectUUIds("uuid", albumChangesSQL(1), {entityPK(Entity::Album), t}));
}

std::optional<IdentifierSet>
NewApplePhotosCatalogHelper::mastersForVersions(const IdentifierSet& versionIds) {
    IdentifierSet masters;
    for (const auto& uuid : versionIds)
        masters.insert(uuid.ends_with(kNewApplePhotosVersionSuffix)
                           ? uuid.substr(0, uuid.size() - kNewApplePhotosVersionSuffix.size())
                           : uuid);
    return masters;
}

} // namespace quor

/*
 * Turns collection rows into albums, projects and import sessions, and serves groups and volumes
 * from what the reader holds in memory. Collection reads take the pool from dbQueue, look up the
 * root keys and build each identifier from a row's kind and key; with no database open, the list
 * reads come back empty and the single lookups null. Import sessions are also kept in two maps, by
 * identifier and by date, which the lookups fill on first use. _stateMutex guards these maps, the
 * master map, the groups and the volumes; importSessions() takes it only after its database read.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"

#include <algorithm>
#include <exception>

// Albums, projects and groups (one ZCOLLECTION tree told apart by Z_ENT), the import sessions under
// "Recent Imports", the volumes and the incremental versions. Collections are read anew on every
// call; only the loading fills the groups.

namespace quor {

namespace q = capture_one_sql_query;

namespace {

constexpr std::int64_t albumEntity = 2;   // CaptureOneEntity::AlbumCollection
constexpr std::int64_t projectEntity = 7; // CaptureOneEntity::ProjectCollection

// One ZCOLLECTION row before it becomes an album or a project. The parent's key and kind are kept
// separately because an identifier needs both, and either may be NULL.
struct CollectionRow {
    std::int64_t key = 0;
    std::int64_t entity = 0;
    std::string name;
    std::optional<std::int64_t> parent;
    std::optional<std::int64_t> parentEntity;
    std::optional<std::int64_t> orderNumber;
};

// Nothing for a row without key or kind.
std::optional<CollectionRow> collectionRow(const Row& row) {
    const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
    const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
    if (!key || !entity)
        return std::nullopt;
    CollectionRow result;
    result.key = *key;
    result.entity = *entity;
    // A NULL name becomes an empty one; unlike a missing key or kind it does not discard the row.
    result.name = row.get<std::optional<std::string>>("ZNAME").value_or("");
    result.parent = row.get<std::optional<std::int64_t>>("ZPARENT");
    result.parentEntity = row.get<std::optional<std::int64_t>>("ZPARENT_ENT");
    result.orderNumber = row.get<std::optional<std::int64_t>>("ZCOLLECTIONINDEX");
    return result;
}

// The collection row of that key; nothing without one.
std::optional<CollectionRow> collectionOfKey(Database& db, std::int64_t key) {
    std::optional<CollectionRow> found;
    db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetCollectionFromZPK), {DatabaseValue(key)},
                  [&](const Row& row) {
                      found = collectionRow(row);
                      // Returning false ends the walk after the first row.
                      return false;
                  });
    return found;
}

// The identifier of a collection's parent; nothing for a collection at the root (`root`) or whose
// parent is not named whole.
std::optional<std::string> parentOf(const CaptureOneCatalogHelper& reader, const CollectionRow& collection,
                                    std::int64_t root) {
    // With root 1, a collection under 1 has no parent identifier, while one under key 5 of kind 7
    // gets uuid(7, 5). The root is therefore never handed out as a parent.
    if (!collection.parent || !collection.parentEntity || *collection.parent == root)
        return std::nullopt;
    return reader.uuid(*collection.parentEntity, *collection.parent);
}

// The Julian date of an instant (the day count and its fraction, in UTC).
double julianDate(const Date& date) {
    // 86400 is the number of seconds in a day and 2440587.5 the Julian date of 1970-01-01 00:00
    // UTC. Julian days begin at noon, so 43200 seconds (noon of that day) gives 2440588.0.
    return date.timeIntervalSince1970() / 86400.0 + 2440587.5;
}

// Whether what was found stands at the top of its tree (it has no parent); nothing when nothing was
// found.
template <class Organizable>
std::optional<bool> isTopLevel(const std::shared_ptr<Organizable>& found) {
    if (!found)
        return std::nullopt;
    return !found->parentUuid();
}

} // namespace

// Looks up by key alone and accepts a collection of any kind, which projectAlbum() relies on when
// it passes a project's children. Null stands for no database, no such row or a failed read; only
// the last is logged.
std::shared_ptr<CaptureOneAlbumDefinition> CaptureOneCatalogHelper::albumOfKey(std::int64_t key) {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    const auto root = pkOfRoot();
    try {
        return pool->read([&](Database& db) -> std::shared_ptr<CaptureOneAlbumDefinition> {
            const auto found = collectionOfKey(db, key);
            if (!found)
                return nullptr;
            auto album = std::make_shared<CaptureOneAlbumDefinition>(
                uuid(found->entity, found->key), std::nullopt, found->name, parentOf(*this, *found, root),
                found->orderNumber);
            // Takes the open handle, so the members are fetched within the same read as the row
            // itself.
            album->_versionUuids = updateVersionsUUIDFromCollectionPK(key, db);
            return album;
        });
    } catch (const std::exception&) {
        logFailure("album(forId:)", capture_one_log::collectionVersions);
        return nullptr;
    }
}

// Import sessions and captures are stored as albums too; the row filter leaves them out by their
// parent. An album without any parent is dropped as well.
std::set<std::string> CaptureOneCatalogHelper::albumIds() {
    const auto imports = pkOfImportSessionRoot();
    const auto captures = pkOfCaptureSessionRoot();
    const auto sql = q::rawValue(CaptureOneSQLQuery::GetAlbumsId);
    return keyedIds(
        sql, {DatabaseValue(albumEntity)},
        [&] {
            QUOR_CATALOG_LOG(LogLevel::error, "albumIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
        },
        [&](const Row& row) {
            const auto parent = row.get<std::optional<std::int64_t>>("ZPARENT");
            return parent && *parent != imports && *parent != captures;
        });
}

HasAlbums::Albums CaptureOneCatalogHelper::albums() {
    Albums result;
    const auto pool = dbQueue.load();
    if (!pool)
        return result;
    const auto root = pkOfRoot();
    const auto imports = pkOfImportSessionRoot();
    const auto captures = pkOfCaptureSessionRoot();
    try {
        pool->read([&](Database& db) {
            // The rows are gathered first and the members fetched afterwards, so the query for an
            // album's versions never starts inside the walk over the albums.
            std::vector<CollectionRow> rows;
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetAllAlbumsForEntity),
                          {DatabaseValue(albumEntity)}, [&](const Row& row) {
                              if (auto collection = collectionRow(row))
                                  rows.push_back(std::move(*collection));
                          });
            for (const auto& row : rows) {
                // Beyond the parent tests of albumIds(), this also leaves out an album whose
                // parent's kind is unknown, as no parent identifier could be formed for it.
                if (!row.parent || *row.parent == captures || *row.parent == imports || !row.parentEntity)
                    continue;
                auto album = std::make_shared<CaptureOneAlbumDefinition>(
                    uuid(row.entity, row.key), std::nullopt, row.name, parentOf(*this, row, root),
                    row.orderNumber);
                album->_versionUuids = updateVersionsUUIDFromCollectionPK(row.key, db);
                result.push_back(std::move(album));
            }
        });
    } catch (const std::exception&) {
        logFailure("albums()", capture_one_log::collectionVersions);
        // A failure part way through discards the albums already built, so callers get the whole
        // list or an empty one.
        return {};
    }
    return result;
}

// An identifier from which no key can be read gives null without touching the database.
std::shared_ptr<AlbumDefinition> CaptureOneCatalogHelper::album(const std::string& albumId) {
    const auto key = capture_one_reader::pk(albumId);
    if (!key)
        return nullptr;
    return albumOfKey(*key);
}

// Nothing for an unknown album, true when it sits directly under the root, false when it has a
// parent identifier.
std::optional<bool> CaptureOneCatalogHelper::isRootAlbum(const std::string& albumId) {
    return isTopLevel(album(albumId));
}

std::set<std::string> CaptureOneCatalogHelper::projectIds() {
    const auto sql = q::rawValue(CaptureOneSQLQuery::GetProjectsId);
    return keyedIds(sql, {DatabaseValue(projectEntity)}, [&] {
        QUOR_CATALOG_LOG(LogLevel::error, "projectIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
    });
}

HasProjects::Projects CaptureOneCatalogHelper::projects() {
    Projects result;
    const auto pool = dbQueue.load();
    if (!pool)
        return result;
    const auto root = pkOfRoot();
    const bool read = pool_reads::forEachRow(
        pool, q::rawValue(CaptureOneSQLQuery::GetAllProjectsOrFoldersForEntities),
        {DatabaseValue(projectEntity)},
        [&](const Row& row) {
            const auto collection = collectionRow(row);
            if (!collection)
                return;
            result.push_back(std::make_shared<CaptureOneProjectDefinition>(
                uuid(collection->entity, collection->key), parentOf(*this, *collection, root),
                collection->name, collection->orderNumber));
        },
        [&] { logFailure("projects()", capture_one_log::projects); });
    // Rows read before a failure are dropped, so that a partial list is not taken for the full
    // one.
    if (!read)
        return {};
    return result;
}

std::shared_ptr<ProjectDefinition> CaptureOneCatalogHelper::project(const std::string& projectId) {
    const auto key = capture_one_reader::pk(projectId);
    const auto pool = dbQueue.load();
    if (!key || !pool)
        return nullptr;
    const auto root = pkOfRoot();
    try {
        return pool->read([&](Database& db) -> std::shared_ptr<ProjectDefinition> {
            // Only the key is looked up. The identifier of the result is built from the kind found
            // in the row, not copied from projectId.
            const auto found = collectionOfKey(db, *key);
            if (!found)
                return nullptr;
            return std::make_shared<CaptureOneProjectDefinition>(uuid(found->entity, found->key),
                                                                 parentOf(*this, *found, root), found->name,
                                                                 found->orderNumber);
        });
    } catch (const std::exception&) {
        logFailure("project(forId:)", capture_one_log::projects);
        return nullptr;
    }
}

std::optional<bool> CaptureOneCatalogHelper::isTopLevelProject(const std::string& projectId) {
    return isTopLevel(project(projectId));
}

// Builds an album that is not in the catalog: it carries the project's identifier, name and
// parent, and strings together the versions of the project's direct children. Collections nested
// deeper are not followed, and a version found in two children appears twice.
std::shared_ptr<AlbumDefinition> CaptureOneCatalogHelper::projectAlbum(const std::string& projectId) {
    const auto found = project(projectId);
    const auto key = capture_one_reader::pk(projectId);
    const auto pool = dbQueue.load();
    if (!found || !key || !pool)
        return nullptr;
    const auto imports = pkOfImportSessionRoot();
    const auto captures = pkOfCaptureSessionRoot();
    // Children in the order the database lists them.
    std::vector<std::int64_t> children;
    // Only keys are collected here; albumOfKey() opens its own read for each child once this walk
    // has finished.
    pool_reads::forEachRow(
        pool, q::rawValue(CaptureOneSQLQuery::GetAllCollections), {},
        [&](const Row& row) {
            const auto child = row.get<std::optional<std::int64_t>>("Z_PK");
            const auto parent = row.get<std::optional<std::int64_t>>("ZPARENT");
            // As the parent must equal the project's key, the other two tests matter only when
            // that key is itself the import or capture root; the list then stays empty.
            if (child && parent && *parent != imports && *parent != captures && *parent == *key)
                children.push_back(*child);
        },
        [&] {
            // After a failed walk the album is still returned, but without versions rather than
            // with those of some children.
            logFailure("syntheticAlbum(for:)", capture_one_log::projects);
            children.clear();
        });
    std::vector<std::string> versionUuids;
    for (const auto child : children) {
        // A child that cannot be read gives null and is passed over; the others still count.
        if (const auto childAlbum = albumOfKey(child)) {
            const auto members = childAlbum->versionUuids();
            versionUuids.insert(versionUuids.end(), members.begin(), members.end());
        }
    }
    return std::make_shared<CaptureOneAlbumDefinition>(projectId, std::move(versionUuids), found->name(),
                                                       found->parentUuid(), 0);
}

// Answers from the groups in memory without a query, so it is empty until the loading has filled
// them.
std::vector<std::string> CaptureOneCatalogHelper::folderIds() {
    std::vector<std::string> ids;
    std::lock_guard lock(_stateMutex);
    for (const auto& [id, folder] : _organizationFolders)
        ids.push_back(id);
    return ids;
}

// The shared pointer is copied under the lock, so the folder stays alive for the caller even if
// the map is replaced later.
std::shared_ptr<OrganizationFolder> CaptureOneCatalogHelper::folder(const std::string& folderId) {
    std::lock_guard lock(_stateMutex);
    const auto found = _organizationFolders.find(folderId);
    return found == _organizationFolders.end() ? nullptr : found->second;
}

std::optional<bool> CaptureOneCatalogHelper::isTopLevelFolder(const std::string& folderId) {
    return isTopLevel(folder(folderId));
}

// MARK: - Import sessions

std::set<std::string> CaptureOneCatalogHelper::importSessionsIds() {
    return keyedIds(q::rawValue(CaptureOneSQLQuery::GetImportSessionsId),
                    {DatabaseValue(albumEntity), DatabaseValue(pkOfImportSessionRoot())},
                    [&] { logFailure("importSessionsIds()", capture_one_log::importSessions); });
}

// Each call reads the sessions anew and replaces both maps, even when no database is open; they
// then become empty maps.
HasImportSessions::ImportSessions CaptureOneCatalogHelper::importSessions() {
    std::map<std::string, std::shared_ptr<CaptureOneImportDefinition>> byId;
    std::map<double, std::shared_ptr<CaptureOneImportDefinition>> byDate;
    ImportSessions result;
    const auto pool = dbQueue.load();
    const auto root = pkOfImportSessionRoot();
    if (pool) {
        pool_reads::forEachRow(
            pool, q::rawValue(CaptureOneSQLQuery::GetImportSessions),
            {DatabaseValue(albumEntity), DatabaseValue(root)},
            [&](const Row& row) {
                const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                if (!key || !entity)
                    return;
                const auto date =
                    capture_one_reader::dateOfUnixSeconds(row.get<std::optional<double>>("ZDATECREATED"));
                auto session = std::make_shared<CaptureOneImportDefinition>(uuid(*entity, *key), date);
                result.push_back(session);
                byId[session->_uuid] = session;
                // A session without a date is missing from this map but present in the list and in
                // byId. When two sessions share the same date, the later row takes the entry.
                if (date)
                    byDate[date->timeIntervalSince1970()] = session;
            },
            [&] { logFailure("importSessions()", capture_one_log::importSessions); });
    }
    // Locked only now, so the database read does not hold up other users of the state. Replacing
    // both maps under one lock keeps them from showing two different readings.
    std::lock_guard lock(_stateMutex);
    _importMap = std::move(byId);
    _importDateMap = std::move(byDate);
    return result;
}

std::shared_ptr<ImportSessionDefinition>
CaptureOneCatalogHelper::importSession(const std::string& sessionId) {
    // The date map stands for both, as importSessions() sets them together. The lock is taken only
    // afterwards because importSessions() locks _stateMutex itself.
    kept_reads::readOnce(_stateMutex, _importDateMap, [&] { importSessions(); });
    std::lock_guard lock(_stateMutex);
    return kept_reads::valueIn(_importMap, sessionId);
}

std::shared_ptr<ImportSessionDefinition>
CaptureOneCatalogHelper::importSessionOfMaster(const std::string& masterId) {
    kept_reads::readOnce(_stateMutex, _importDateMap, [&] { importSessions(); });
    std::lock_guard lock(_stateMutex);
    // The sessions are read on demand but the masters are not: until something has filled
    // _masterMap, the answer is null.
    if (!_masterMap || !_importMap)
        return nullptr;
    const auto master = _masterMap->find(masterId);
    // Null for an unknown master and equally for one that carries no import session.
    if (master == _masterMap->end() || !master->second->importUuid)
        return nullptr;
    return kept_reads::valueIn(_importMap, *master->second->importUuid);
}

// Finds sessions by their instant: through the map's key, giving one at most, or by comparing
// Julian dates, which may give several. Both go through the date map, so sessions without a date
// are never found.
HasImportSessions::ImportSessions CaptureOneCatalogHelper::importSessions(Date at, bool matchingJulianDate) {
    kept_reads::readOnce(_stateMutex, _importDateMap, [&] { importSessions(); });
    ImportSessions result;
    std::lock_guard lock(_stateMutex);
    if (!_importDateMap)
        return result;
    if (!matchingJulianDate) {
        // The key is a floating-point number of seconds and has to match exactly, fractions
        // included.
        if (const auto found = _importDateMap->find(at.timeIntervalSince1970());
            found != _importDateMap->end())
            result.push_back(found->second);
        return result;
    }
    // Despite its name this includes the time of day: midnight and noon of one date differ by 0.5
    // and do not match. A double of this size resolves about 40 microseconds, so instants closer
    // than that may compare equal.
    const double day = julianDate(at);
    for (const auto& [seconds, session] : *_importDateMap)
        if (session->_importDate && julianDate(*session->_importDate) == day)
            result.push_back(session);
    return result;
}

HasMasters::Masters CaptureOneCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    if (!session)
        return mastersWithoutImportSession();
    // Called for its effect, with the result dropped: the master map should be filled before the
    // masters of one session are picked.
    if (!hasMasterMap())
        masters(nullptr);
    return masters(*session);
}

HasMasters::Masters CaptureOneCatalogHelper::mastersWithoutImportSession() {
    return kept_reads::withoutImportSession(masters(nullptr));
}

// MARK: - Volumes, incremental versions, path locations

std::vector<std::shared_ptr<FileVolume>> CaptureOneCatalogHelper::volumes() {
    std::vector<std::shared_ptr<FileVolume>> result;
    {
        // The block ends the lock before sorting, which needs only the local copy of the pointers.
        std::lock_guard lock(_stateMutex);
        result = kept_reads::valuesOf<std::vector<std::shared_ptr<FileVolume>>>(_fileVolumes);
    }
    // Ordering by identifier keeps the list the same from call to call, whatever order the
    // container has.
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a->uuid() < b->uuid(); });
    return result;
}

// Counts the images whose stored volume name equals this volume's name exactly. The statement has
// no filter, so trashed images and movies are included; a volume without a name gives 0.
std::int64_t CaptureOneCatalogHelper::masterCount(const FileVolume& volume) {
    // The name the catalog stores in ZVOLUME: on this system a volume is known by that name, not by a
    // mount under /Volumes.
    const auto name = volume.volumeName();
    const auto pool = dbQueue.load();
    if (!name || !pool)
        return 0;
    std::int64_t total = 0;
    // The total reached so far.
    pool_reads::forEachRow(pool,
                           "SELECT zp.ZRELATIVEPATH,zp.ZVOLUME, count(zi.Z_PK) as count  from ZIMAGE zi\n"
                           "LEFT OUTER JOIN ZPATHLOCATION zp on zi.ZIMAGELOCATION = zp.Z_PK\n"
                           "GROUP BY zp.ZVOLUME",
                           {}, [&](const Row& row) {
                               // Images without a path location, or with no volume stored, fall
                               // into the NULL group and are not counted.
                               const auto stored = row.get<std::optional<std::string>>("ZVOLUME");
                               const auto count = row.get<std::optional<std::int64_t>>("count");
                               if (stored && count && *stored == *name)
                                   total += *count;
                           });
    return total;
}

// Nothing for a master that is not a CaptureOneMasterDefinition.
std::optional<HasVersions::Versions>
CaptureOneCatalogHelper::incrementalVersions(const MasterDefinition& master) {
    const auto* own = dynamic_cast<const CaptureOneMasterDefinition*>(&master);
    if (!own)
        return std::nullopt;
    return kept_reads::listUnder<Versions>(*versionsToMasterMap(nullptr, own), own->_uuid);
}

// Counts what is in memory, not in the database: 0 until the masters have been read.
std::int64_t CaptureOneCatalogHelper::loadedMasterCount() const {
    std::lock_guard lock(_stateMutex);
    return _masterMap ? static_cast<std::int64_t>(_masterMap->size()) : 0;
}

std::vector<ZPATHLOCATION> CaptureOneCatalogHelper::allPathLocations() const {
    std::vector<ZPATHLOCATION> result;
    for (const auto& [key, location] : pathLocations())
        result.push_back(location);
    return result;
}

// Only locations with ZISRELATIVE set to false. Where the value is absent, a location is in
// neither this list nor managedPathLocations(), so the two together may be shorter than
// allPathLocations().
std::vector<ZPATHLOCATION> CaptureOneCatalogHelper::referencedPathLocations() const {
    std::vector<ZPATHLOCATION> result;
    for (const auto& [key, location] : pathLocations())
        if (location.ZISRELATIVE && !*location.ZISRELATIVE)
            result.push_back(location);
    return result;
}

// The counterpart of referencedPathLocations(): the value has to be present and true. Testing for
// presence first matters, since an empty optional may not be dereferenced.
std::vector<ZPATHLOCATION> CaptureOneCatalogHelper::managedPathLocations() const {
    std::vector<ZPATHLOCATION> result;
    for (const auto& [key, location] : pathLocations())
        if (location.ZISRELATIVE && *location.ZISRELATIVE)
            result.push_back(location);
    return result;
}

} // namespace quor

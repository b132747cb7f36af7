#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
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
    result.name = row.get<std::optional<std::string>>("ZNAME").value_or("");
    result.parent = row.get<std::optional<std::int64_t>>("ZPARENT");
    result.parentEntity = row.get<std::optional<std::int64_t>>("ZPARENT_ENT");
    result.orderNumber = row.get<std::optional<std::int64_t>>("ZCOLLECTIONINDEX");
    return result;
}

// The Julian date of an instant (the day count and its fraction, in UTC).
double julianDate(const Date& date) {
    return date.timeIntervalSince1970() / 86400.0 + 2440587.5;
}

} // namespace

std::shared_ptr<CaptureOneAlbumDefinition> CaptureOneCatalogHelper::albumOfKey(std::int64_t key) {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    const auto root = pkOfRoot();
    try {
        return pool->read([&](Database& db) -> std::shared_ptr<CaptureOneAlbumDefinition> {
            std::optional<CollectionRow> found;
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetCollectionFromZPK), {DatabaseValue(key)},
                          [&](const Row& row) {
                              found = collectionRow(row);
                              return false;
                          });
            if (!found)
                return nullptr;
            std::optional<std::string> parent;
            if (found->parent && found->parentEntity && *found->parent != root)
                parent = uuid(*found->parentEntity, *found->parent);
            auto album = std::make_shared<CaptureOneAlbumDefinition>(
                uuid(found->entity, found->key), std::nullopt, found->name, parent, found->orderNumber);
            album->_versionUuids = updateVersionsUUIDFromCollectionPK(key, db);
            return album;
        });
    } catch (const std::exception&) {
        logFailure("album(forId:)", capture_one_log::collectionVersions);
        return nullptr;
    }
}

std::set<std::string> CaptureOneCatalogHelper::albumIds() {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    const auto imports = pkOfImportSessionRoot();
    const auto captures = pkOfCaptureSessionRoot();
    const auto sql = q::rawValue(CaptureOneSQLQuery::GetAlbumsId);
    try {
        pool->read([&](Database& db) {
            db.forEachRow(sql, {DatabaseValue(albumEntity)}, [&](const Row& row) {
                const auto parent = row.get<std::optional<std::int64_t>>("ZPARENT");
                const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                if (parent && *parent != imports && *parent != captures && key && entity)
                    ids.insert(uuid(*entity, *key));
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "albumIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
    }
    return ids;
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
            std::vector<CollectionRow> rows;
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetAllAlbumsForEntity),
                          {DatabaseValue(albumEntity)}, [&](const Row& row) {
                              if (auto collection = collectionRow(row))
                                  rows.push_back(std::move(*collection));
                          });
            for (const auto& row : rows) {
                if (!row.parent || *row.parent == captures || *row.parent == imports || !row.parentEntity)
                    continue;
                std::optional<std::string> parent;
                if (*row.parent != root)
                    parent = uuid(*row.parentEntity, *row.parent);
                auto album = std::make_shared<CaptureOneAlbumDefinition>(
                    uuid(row.entity, row.key), std::nullopt, row.name, parent, row.orderNumber);
                album->_versionUuids = updateVersionsUUIDFromCollectionPK(row.key, db);
                result.push_back(std::move(album));
            }
        });
    } catch (const std::exception&) {
        logFailure("albums()", capture_one_log::collectionVersions);
        return {};
    }
    return result;
}

std::shared_ptr<AlbumDefinition> CaptureOneCatalogHelper::album(const std::string& albumId) {
    const auto key = capture_one_reader::pk(albumId);
    if (!key)
        return nullptr;
    return albumOfKey(*key);
}

std::optional<bool> CaptureOneCatalogHelper::isRootAlbum(const std::string& albumId) {
    const auto found = album(albumId);
    if (!found)
        return std::nullopt;
    return !found->parentUuid();
}

std::set<std::string> CaptureOneCatalogHelper::projectIds() {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    const auto sql = q::rawValue(CaptureOneSQLQuery::GetProjectsId);
    try {
        pool->read([&](Database& db) {
            db.forEachRow(sql, {DatabaseValue(projectEntity)}, [&](const Row& row) {
                const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                if (key && entity)
                    ids.insert(uuid(*entity, *key));
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "projectIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
    }
    return ids;
}

HasProjects::Projects CaptureOneCatalogHelper::projects() {
    Projects result;
    const auto pool = dbQueue.load();
    if (!pool)
        return result;
    const auto root = pkOfRoot();
    try {
        pool->read([&](Database& db) {
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetAllProjectsOrFoldersForEntities),
                          {DatabaseValue(projectEntity)}, [&](const Row& row) {
                              const auto collection = collectionRow(row);
                              if (!collection)
                                  return;
                              std::optional<std::string> parent;
                              if (collection->parent && collection->parentEntity &&
                                  *collection->parent != root)
                                  parent = uuid(*collection->parentEntity, *collection->parent);
                              result.push_back(std::make_shared<CaptureOneProjectDefinition>(
                                  uuid(collection->entity, collection->key), parent, collection->name,
                                  collection->orderNumber));
                          });
        });
    } catch (const std::exception&) {
        logFailure("projects()", capture_one_log::projects);
        return {};
    }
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
            std::optional<CollectionRow> found;
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetCollectionFromZPK), {DatabaseValue(*key)},
                          [&](const Row& row) {
                              found = collectionRow(row);
                              return false;
                          });
            if (!found)
                return nullptr;
            std::optional<std::string> parent;
            if (found->parent && found->parentEntity && *found->parent != root)
                parent = uuid(*found->parentEntity, *found->parent);
            return std::make_shared<CaptureOneProjectDefinition>(uuid(found->entity, found->key), parent,
                                                                 found->name, found->orderNumber);
        });
    } catch (const std::exception&) {
        logFailure("project(forId:)", capture_one_log::projects);
        return nullptr;
    }
}

std::optional<bool> CaptureOneCatalogHelper::isTopLevelProject(const std::string& projectId) {
    const auto found = project(projectId);
    if (!found)
        return std::nullopt;
    return !found->parentUuid();
}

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
    try {
        pool->read([&](Database& db) {
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetAllCollections), {}, [&](const Row& row) {
                const auto child = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto parent = row.get<std::optional<std::int64_t>>("ZPARENT");
                if (child && parent && *parent != imports && *parent != captures && *parent == *key)
                    children.push_back(*child);
            });
        });
    } catch (const std::exception&) {
        logFailure("syntheticAlbum(for:)", capture_one_log::projects);
        children.clear();
    }
    std::vector<std::string> versionUuids;
    for (const auto child : children) {
        if (const auto childAlbum = albumOfKey(child)) {
            const auto members = childAlbum->versionUuids();
            versionUuids.insert(versionUuids.end(), members.begin(), members.end());
        }
    }
    return std::make_shared<CaptureOneAlbumDefinition>(projectId, std::move(versionUuids), found->name(),
                                                       found->parentUuid(), 0);
}

std::vector<std::string> CaptureOneCatalogHelper::folderIds() {
    std::vector<std::string> ids;
    std::lock_guard lock(_stateMutex);
    for (const auto& [id, folder] : _organizationFolders)
        ids.push_back(id);
    return ids;
}

std::shared_ptr<OrganizationFolder> CaptureOneCatalogHelper::folder(const std::string& folderId) {
    std::lock_guard lock(_stateMutex);
    const auto found = _organizationFolders.find(folderId);
    return found == _organizationFolders.end() ? nullptr : found->second;
}

std::optional<bool> CaptureOneCatalogHelper::isTopLevelFolder(const std::string& folderId) {
    const auto found = folder(folderId);
    if (!found)
        return std::nullopt;
    return !found->parentUuid();
}

// MARK: - Import sessions

std::set<std::string> CaptureOneCatalogHelper::importSessionsIds() {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    const auto root = pkOfImportSessionRoot();
    try {
        pool->read([&](Database& db) {
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetImportSessionsId),
                          {DatabaseValue(albumEntity), DatabaseValue(root)}, [&](const Row& row) {
                              const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                              const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                              if (key && entity)
                                  ids.insert(uuid(*entity, *key));
                          });
        });
    } catch (const std::exception&) {
        logFailure("importSessionsIds()", capture_one_log::importSessions);
    }
    return ids;
}

HasImportSessions::ImportSessions CaptureOneCatalogHelper::importSessions() {
    std::map<std::string, std::shared_ptr<CaptureOneImportDefinition>> byId;
    std::map<double, std::shared_ptr<CaptureOneImportDefinition>> byDate;
    ImportSessions result;
    const auto pool = dbQueue.load();
    const auto root = pkOfImportSessionRoot();
    if (pool) {
        try {
            pool->read([&](Database& db) {
                db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetImportSessions),
                              {DatabaseValue(albumEntity), DatabaseValue(root)}, [&](const Row& row) {
                                  const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                                  const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                                  if (!key || !entity)
                                      return;
                                  const auto date = capture_one_reader::dateOfUnixSeconds(
                                      row.get<std::optional<double>>("ZDATECREATED"));
                                  auto session =
                                      std::make_shared<CaptureOneImportDefinition>(uuid(*entity, *key), date);
                                  result.push_back(session);
                                  byId[session->_uuid] = session;
                                  if (date)
                                      byDate[date->timeIntervalSince1970()] = session;
                              });
            });
        } catch (const std::exception&) {
            logFailure("importSessions()", capture_one_log::importSessions);
        }
    }
    std::lock_guard lock(_stateMutex);
    _importMap = std::move(byId);
    _importDateMap = std::move(byDate);
    return result;
}

std::shared_ptr<ImportSessionDefinition>
CaptureOneCatalogHelper::importSession(const std::string& sessionId) {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _importDateMap.has_value();
    }
    if (!read)
        importSessions();
    std::lock_guard lock(_stateMutex);
    if (!_importMap)
        return nullptr;
    const auto found = _importMap->find(sessionId);
    return found == _importMap->end() ? nullptr : found->second;
}

std::shared_ptr<ImportSessionDefinition>
CaptureOneCatalogHelper::importSessionOfMaster(const std::string& masterId) {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _importDateMap.has_value();
    }
    if (!read)
        importSessions();
    std::lock_guard lock(_stateMutex);
    if (!_masterMap || !_importMap)
        return nullptr;
    const auto master = _masterMap->find(masterId);
    if (master == _masterMap->end() || !master->second->importUuid)
        return nullptr;
    const auto found = _importMap->find(*master->second->importUuid);
    return found == _importMap->end() ? nullptr : found->second;
}

HasImportSessions::ImportSessions CaptureOneCatalogHelper::importSessions(Date at, bool matchingJulianDate) {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _importDateMap.has_value();
    }
    if (!read)
        importSessions();
    ImportSessions result;
    std::lock_guard lock(_stateMutex);
    if (!_importDateMap)
        return result;
    if (!matchingJulianDate) {
        if (const auto found = _importDateMap->find(at.timeIntervalSince1970());
            found != _importDateMap->end())
            result.push_back(found->second);
        return result;
    }
    const double day = julianDate(at);
    for (const auto& [seconds, session] : *_importDateMap)
        if (session->_importDate && julianDate(*session->_importDate) == day)
            result.push_back(session);
    return result;
}

HasMasters::Masters CaptureOneCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    if (!session)
        return mastersWithoutImportSession();
    if (!hasMasterMap())
        masters(nullptr);
    return masters(*session);
}

HasMasters::Masters CaptureOneCatalogHelper::mastersWithoutImportSession() {
    Masters result;
    for (const auto& master : masters(nullptr)) {
        const auto* own = dynamic_cast<const CaptureOneMasterDefinition*>(master.get());
        if (own && !own->importUuid)
            result.push_back(master);
    }
    return result;
}

// MARK: - Volumes, incremental versions, path locations

std::vector<std::shared_ptr<FileVolume>> CaptureOneCatalogHelper::volumes() {
    std::vector<std::shared_ptr<FileVolume>> result;
    {
        std::lock_guard lock(_stateMutex);
        for (const auto& [id, volume] : _fileVolumes)
            result.push_back(volume);
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a->uuid() < b->uuid(); });
    return result;
}

std::int64_t CaptureOneCatalogHelper::masterCount(const FileVolume& volume) {
    // The name the catalog stores in ZVOLUME: on this system a volume is known by that name, not by a
    // mount under /Volumes.
    const auto name = volume.volumeName();
    const auto pool = dbQueue.load();
    if (!name || !pool)
        return 0;
    std::int64_t total = 0;
    try {
        pool->read([&](Database& db) {
            db.forEachRow("SELECT zp.ZRELATIVEPATH,zp.ZVOLUME, count(zi.Z_PK) as count  from ZIMAGE zi\n"
                          "LEFT OUTER JOIN ZPATHLOCATION zp on zi.ZIMAGELOCATION = zp.Z_PK\n"
                          "GROUP BY zp.ZVOLUME",
                          {}, [&](const Row& row) {
                              const auto stored = row.get<std::optional<std::string>>("ZVOLUME");
                              const auto count = row.get<std::optional<std::int64_t>>("count");
                              if (stored && count && *stored == *name)
                                  total += *count;
                          });
        });
    } catch (const std::exception&) {
        // The total reached so far.
    }
    return total;
}

std::optional<HasVersions::Versions>
CaptureOneCatalogHelper::incrementalVersions(const MasterDefinition& master) {
    const auto* own = dynamic_cast<const CaptureOneMasterDefinition*>(&master);
    if (!own)
        return std::nullopt;
    const auto map = versionsToMasterMap(nullptr, own);
    const auto found = map->find(own->_uuid);
    if (found == map->end())
        return std::nullopt;
    return Versions(found->second.begin(), found->second.end());
}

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

std::vector<ZPATHLOCATION> CaptureOneCatalogHelper::referencedPathLocations() const {
    std::vector<ZPATHLOCATION> result;
    for (const auto& [key, location] : pathLocations())
        if (location.ZISRELATIVE && !*location.ZISRELATIVE)
            result.push_back(location);
    return result;
}

std::vector<ZPATHLOCATION> CaptureOneCatalogHelper::managedPathLocations() const {
    std::vector<ZPATHLOCATION> result;
    for (const auto& [key, location] : pathLocations())
        if (location.ZISRELATIVE && *location.ZISRELATIVE)
            result.push_back(location);
    return result;
}

} // namespace quor

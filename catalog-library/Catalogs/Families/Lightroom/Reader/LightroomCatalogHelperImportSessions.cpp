#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "core/Utils/Extensions/DateOperations.h"

#include <cmath>

// Import sessions: read by load and again before each read of masters or videos, then answered from
// two maps (by uuid, by date); the masters of a session come from the map the master reads fill.

namespace quor {

namespace {

// The day of a date in the local calendar and time zone.
std::int64_t localDay(Date date) {
    const double local = date.timeIntervalSince1970() + localTimeZoneOffset(date);
    return static_cast<std::int64_t>(std::floor(local / 86400.0));
}

} // namespace

HasImportSessions::ImportSessions LightroomCatalogHelper::importSessions() {
    std::vector<std::shared_ptr<LightroomImportDefinition>> read;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) { lightroom_reader::collectImportSessions(db, read); });
        } catch (const std::exception&) {
            // The sessions read before the failure are kept.
        }
    }
    std::map<Date, std::shared_ptr<LightroomImportDefinition>> byDate;
    std::map<std::string, std::shared_ptr<LightroomImportDefinition>> byUuid;
    for (const auto& session : read) {
        if (const auto date = session->importDate())
            byDate[*date] = session;
        byUuid[session->uuid()] = session;
    }
    {
        std::lock_guard lock(_stateMutex);
        _importDateMap = std::move(byDate);
        _importMap = std::move(byUuid);
    }
    return ImportSessions(read.begin(), read.end());
}

std::set<std::string> LightroomCatalogHelper::importSessionsIds() {
    std::set<std::string> ids;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) {
                db.forEachRow(LightroomCatalogHelperConstants::_import_allSessionsIdsQuery, {},
                              [&](const Row& row) {
                                  if (const auto id = row.get<std::optional<std::int64_t>>("id_local"))
                                      ids.insert(std::to_string(*id));
                              });
            });
        } catch (const std::exception&) {
            // The ids read before the failure are the answer.
        }
    }
    return ids;
}

std::shared_ptr<ImportSessionDefinition> LightroomCatalogHelper::importSession(const std::string& uuid) {
    bool known = false;
    {
        std::lock_guard lock(_stateMutex);
        known = _importMap.has_value();
    }
    if (!known)
        (void)importSessions();
    std::lock_guard lock(_stateMutex);
    const auto found = _importMap->find(uuid);
    return found == _importMap->end() ? nullptr : found->second;
}

std::shared_ptr<ImportSessionDefinition>
LightroomCatalogHelper::importSessionForMaster(const std::string& masterUuid) {
    bool known = false;
    {
        std::lock_guard lock(_stateMutex);
        known = _importMap.has_value();
    }
    if (!known)
        (void)importSessions();
    std::lock_guard lock(_stateMutex);
    // The masters are not read for this: before they are, no master has a session.
    if (!_masterMap)
        return nullptr;
    const auto master = _masterMap->find(masterUuid);
    if (master == _masterMap->end() || !master->second)
        return nullptr;
    const auto session = master->second->importSessionUuid();
    if (!session)
        return nullptr;
    const auto found = _importMap->find(*session);
    return found == _importMap->end() ? nullptr : found->second;
}

HasImportSessions::ImportSessions LightroomCatalogHelper::importSessions(Date at, bool sameDay) {
    bool known = false;
    {
        std::lock_guard lock(_stateMutex);
        known = _importDateMap.has_value();
    }
    if (!known)
        (void)importSessions();
    std::lock_guard lock(_stateMutex);
    ImportSessions sessions;
    if (!sameDay) {
        const auto found = _importDateMap->find(at);
        if (found != _importDateMap->end())
            sessions.push_back(found->second);
        return sessions;
    }
    const std::int64_t day = localDay(at);
    for (const auto& [date, session] : *_importDateMap)
        if (localDay(date) == day)
            sessions.push_back(session);
    return sessions;
}

HasMasters::Masters LightroomCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    if (!session)
        return mastersWithoutImportSession();
    bool mastersRead = false;
    {
        std::lock_guard lock(_stateMutex);
        mastersRead = _masterMap.has_value();
    }
    if (!mastersRead)
        (void)masters(CancellationRef());
    std::lock_guard lock(_stateMutex);
    Masters list;
    if (!_importMasterMap || !_masterMap)
        return list;
    const auto uuids = _importMasterMap->find(session->uuid());
    if (uuids == _importMasterMap->end())
        return list;
    for (const auto& uuid : uuids->second) {
        const auto master = _masterMap->find(uuid);
        if (master != _masterMap->end() && master->second)
            list.push_back(master->second);
    }
    return list;
}

HasMasters::Masters LightroomCatalogHelper::mastersWithoutImportSession() {
    Masters list;
    for (const auto& master : masters(CancellationRef()))
        if (master && !master->importSessionUuid())
            list.push_back(master);
    return list;
}

std::optional<std::string> LightroomCatalogHelper::importSessionUuid(const std::string& importId) {
    const auto session = importSession(importId);
    if (!session)
        return std::nullopt;
    return session->uuid();
}

std::optional<std::string> LightroomCatalogHelper::importHash() {
    if (const auto pool = dbQueue.load()) {
        try {
            return pool->read([](Database& db) { return lightroom_reader::importHash(db); });
        } catch (const std::exception&) {
            // Digested by the date of the last import instead.
        }
    }
    const auto info = summary();
    if (!info)
        return std::string();
    return CatalogSignature::sha1Hex(
        info->lastImportDate ? CatalogSignature::iso8601Text(*info->lastImportDate) : "Unknown");
}

} // namespace quor

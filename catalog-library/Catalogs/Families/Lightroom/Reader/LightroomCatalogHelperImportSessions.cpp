#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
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
        // The ids read before the failure are the answer.
        pool_reads::forEachRow(pool, LightroomCatalogHelperConstants::_import_allSessionsIdsQuery, {},
                               [&](const Row& row) {
                                   if (const auto id = row.get<std::optional<std::int64_t>>("id_local"))
                                       ids.insert(std::to_string(*id));
                               });
    }
    return ids;
}

std::shared_ptr<ImportSessionDefinition> LightroomCatalogHelper::importSession(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _importMap, uuid, [&] { (void)importSessions(); });
}

std::shared_ptr<ImportSessionDefinition>
LightroomCatalogHelper::importSessionForMaster(const std::string& masterUuid) {
    kept_reads::readOnce(_stateMutex, _importMap, [&] { (void)importSessions(); });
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
    return kept_reads::valueIn(_importMap, *session);
}

HasImportSessions::ImportSessions LightroomCatalogHelper::importSessions(Date at, bool sameDay) {
    kept_reads::readOnce(_stateMutex, _importDateMap, [&] { (void)importSessions(); });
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
    kept_reads::readOnce(_stateMutex, _masterMap, [&] { (void)masters(CancellationRef()); });
    std::lock_guard lock(_stateMutex);
    if (!_importMasterMap || !_masterMap)
        return {};
    return kept_reads::membersOf<Masters>(*_importMasterMap, *_masterMap, session->uuid());
}

HasMasters::Masters LightroomCatalogHelper::mastersWithoutImportSession() {
    return kept_reads::withoutImportSession(masters(CancellationRef()));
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

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "core/Utils/Extensions/DateOperations.h"
#include "database/Database.h"

#include <cmath>

// The import sessions: the ZGENERICALBUM rows of the entity ImportSession, each named after its
// date. They are read on first need and again by every full listing; a listing that failed, or one
// asked before the load, keeps nothing, so that the next question reads again.

namespace quor {

using Q = NewApplePhotosSQLQueries;

namespace {

// The calendar day of a date in this machine's time zone, as a day count.
std::int64_t localDay(Date date) {
    const double local = date.timeIntervalSince1970() + localTimeZoneOffset(date);
    return static_cast<std::int64_t>(std::floor(local / 86400.0));
}

} // namespace

std::set<std::string> NewApplePhotosCatalogHelper::importSessionsIds() {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    pool_reads::forEachRow(
        pool, schema()->text(Q::importSessionsIds), {entityPK(NewApplePhotosEntity::ImportSession)},
        [&](const Row& row) {
            if (auto uuid = row.get<std::optional<std::string>>("uuid"))
                ids.insert(std::move(*uuid));
        },
        [&] {
            QUOR_CATALOG_LOG(
                LogLevel::severe, "importSessionsIds()",
                "Unable to determine the import sessionIds for the Apple Photos catalog '{}' : {}",
                getCatalogName(), failureText(std::current_exception()));
        });
    return ids;
}

std::vector<std::shared_ptr<NewApplePhotosImportDefinition>>
NewApplePhotosCatalogHelper::readImportSessions() {
    std::vector<std::shared_ptr<NewApplePhotosImportDefinition>> sessions;
    const auto pool = dbQueue.load();
    if (!pool)
        return sessions;
    const bool read = pool_reads::forEachRow(
        pool, schema()->text(Q::importSessions), {entityPK(NewApplePhotosEntity::ImportSession)},
        [&](const Row& row) {
            const auto modelId = row.get<std::optional<std::int64_t>>("modelId");
            const auto uuid = row.get<std::optional<std::string>>("uuid");
            const auto date = storedDate(row.get<std::optional<double>>("importDate"));
            // A session without key, uuid or a date it can be named by is no session the rest of
            // the system could show.
            if (!modelId || !uuid || !date)
                return;
            auto session = std::make_shared<NewApplePhotosImportDefinition>();
            session->modelId = *modelId;
            session->_uuid = *uuid;
            session->_importDate = date;
            session->name = NewApplePhotosImportDefinition::sessionName(*date);
            sessions.push_back(std::move(session));
        },
        [&] {
            const std::string text =
                fmt::format("Failed to load the import sessions for Apple Photos catalog '{}' : {}",
                            getCatalogName(), failureText(std::current_exception()));
            QUOR_CATALOG_LOG(LogLevel::severe, "importSessions()", "{}", text);
            addReadIssue(text);
        });
    if (!read)
        return sessions;
    ImportDateMap byDate;
    std::map<std::string, std::shared_ptr<NewApplePhotosImportDefinition>> byUuid;
    for (const auto& session : sessions) {
        // Two sessions of one date share an entry: the later row's.
        byDate.insert_or_assign(session->_importDate->timeIntervalSinceReferenceDate(), session);
        byUuid.insert_or_assign(session->_uuid, session);
    }
    std::lock_guard lock(_cacheMutex);
    _importDateMap = std::move(byDate);
    _importMap = std::move(byUuid);
    return sessions;
}

void NewApplePhotosCatalogHelper::readImportSessionsIfNeeded() {
    {
        std::lock_guard lock(_cacheMutex);
        if (_importDateMap)
            return;
    }
    readImportSessions();
}

HasImportSessions::ImportSessions NewApplePhotosCatalogHelper::importSessions() {
    const auto sessions = readImportSessions();
    return ImportSessions(sessions.begin(), sessions.end());
}

std::shared_ptr<ImportSessionDefinition> NewApplePhotosCatalogHelper::importSession(const std::string& uuid) {
    readImportSessionsIfNeeded();
    std::lock_guard lock(_cacheMutex);
    return kept_reads::valueIn(_importMap, uuid);
}

std::shared_ptr<ImportSessionDefinition>
NewApplePhotosCatalogHelper::importSessionForMaster(const std::string& masterUuid) {
    readImportSessionsIfNeeded();
    std::optional<std::string> session;
    {
        // The master list is not read here: before it, no master has a session to tell.
        std::lock_guard lock(_cacheMutex);
        if (!_masterMap)
            return nullptr;
        const auto master = _masterMap->find(masterUuid);
        if (master == _masterMap->end())
            return nullptr;
        session = master->second->importUuid;
    }
    if (!session)
        return nullptr;
    return importSession(*session);
}

HasImportSessions::ImportSessions NewApplePhotosCatalogHelper::importSessions(Date on, bool sameDay) {
    readImportSessionsIfNeeded();
    ImportSessions answer;
    std::lock_guard lock(_cacheMutex);
    if (!_importDateMap)
        return answer;
    if (!sameDay) {
        if (const auto found = _importDateMap->find(on.timeIntervalSinceReferenceDate());
            found != _importDateMap->end())
            answer.push_back(found->second);
        return answer;
    }
    const auto day = localDay(on);
    for (const auto& [seconds, session] : *_importDateMap)
        if (localDay(Date::sinceReferenceDate(seconds)) == day)
            answer.push_back(session);
    return answer;
}

HasMasters::Masters NewApplePhotosCatalogHelper::mastersInSession(const ImportSessionDefinition& session) {
    if (!cachedMasters())
        masters(nullptr, NewApplePhotosMasterRowFilter{});
    std::lock_guard lock(_cacheMutex);
    if (!_importMasterMap || !_masterMap)
        return {};
    return kept_reads::membersOf<Masters>(*_importMasterMap, *_masterMap, session.uuid());
}

HasMasters::Masters NewApplePhotosCatalogHelper::mastersWithoutImportSession() {
    return kept_reads::withoutImportSession(masters(nullptr, NewApplePhotosMasterRowFilter{}));
}

HasMasters::Masters
NewApplePhotosCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    return session ? mastersInSession(*session) : mastersWithoutImportSession();
}

} // namespace quor

/*
 * Answers questions about a Luminar catalog from three sources: queries on the database pool, maps
 * kept under _stateMutex, and the path lists and previews of the helper's other members. The
 * session read fills two maps, by date and by id, which the lookups load on first use through
 * ensureImportSessions(). Lookups that join sessions and masters rely on both sides deriving the
 * session id from the same date and index. The mutex guards only the kept state: database reads
 * run before it is taken, and so must any call that locks it itself.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <tuple>

// The import sessions (one per distinct import date and index of the images), the master identifiers, the
// master folders and the previews Luminar cached.

namespace quor {

namespace {

// The local calendar day of an instant: year, month and day under the current time zone.
std::optional<std::tuple<int, int, int>> localDay(Date date) {
    // Written as a negated range test so that NaN is refused too; what passes is small enough for
    // the cast to a 64-bit time_t.
    const double seconds = date.timeIntervalSince1970();
    if (!(seconds > -62135596800.0 && seconds < 253402300800.0))
        return std::nullopt;
    // Floor keeps instants before 1970 in the right second: -0.5 becomes -1, while a plain cast
    // would give 0 and could land on the next day.
    const auto time = static_cast<std::time_t>(std::floor(seconds));
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr)
        return std::nullopt;
    // The fields stay in std::tm's own offsets (years from 1900, months from 0), so the tuple is
    // good for comparing, not for display.
    return std::tuple{parts.tm_year, parts.tm_mon, parts.tm_mday};
}

} // namespace

std::set<std::string> LuminarCatalogHelper::importSessionsIds() {
    std::set<std::string> ids;
    pool_reads::forEachRow(
        dbQueue.load(), LuminarCatalogHelperConstants::_import_allSessionsIdsQuery, {}, [&](const Row& row) {
            // A row without a date gives no id, and a missing index counts as 0. importSessions()
            // and buildMaster() follow the same rule, and the ids match only while all three
            // agree.
            if (const auto date = row.get<std::optional<std::int64_t>>("import_date_int_64"))
                ids.insert(
                    importSessionId(*date, row.get<std::optional<std::int64_t>>("import_index").value_or(0)));
        });
    return ids;
}

HasImportSessions::ImportSessions LuminarCatalogHelper::importSessions() {
    ImportSessions sessions;
    ImportDateMap byDate;
    ImportSessionMap byId;
    if (const auto pool = dbQueue.load()) {
        pool_reads::forEachRow(
            pool, LuminarCatalogHelperConstants::_import_importQuery, {}, [&](const Row& row) {
                const auto date = row.get<std::optional<std::int64_t>>("import_date_int_64");
                // Luminar writes both on every image; a row without them is no session.
                if (!date)
                    return;
                const auto index = row.get<std::optional<std::int64_t>>("import_index").value_or(0);
                auto session = std::make_shared<LuminarImportDefinition>(importSessionId(*date, index), index,
                                                                         dateOfUnixSeconds(*date));
                // Both maps and the list share one session object, so the move into the list has
                // to come last.
                byDate.emplace(*date, session);
                byId.insert_or_assign(session->_uuid, session);
                sessions.push_back(std::move(session));
            });
    }
    // The maps are built aside and swapped in together, so a reader holding the lock never sees
    // one new and one old.
    std::lock_guard lock(_stateMutex);
    _importDateMap = std::move(byDate);
    _importMap = std::move(byId);
    return sessions;
}

void LuminarCatalogHelper::ensureImportSessions() {
    {
        // This lock ends with its block because importSessions() takes the same mutex.
        std::lock_guard lock(_stateMutex);
        if (_importMap && _importDateMap)
            return;
    }
    importSessions();
}

std::shared_ptr<LuminarImportDefinition> LuminarCatalogHelper::importSession(const std::string& uuid) {
    ensureImportSessions();
    std::lock_guard lock(_stateMutex);
    // ensureImportSessions() has left both maps set, which makes this dereference valid; code that
    // resets them would have to add a check here.
    const auto found = _importMap->find(uuid);
    return found == _importMap->end() ? nullptr : found->second;
}

std::shared_ptr<LuminarImportDefinition>
LuminarCatalogHelper::importSessionOfMaster(const std::string& masterUuid) {
    ensureImportSessions();
    std::lock_guard lock(_stateMutex);
    // Looks only at masters a full scan has already kept and starts no scan itself, so before such
    // a scan the answer is null.
    if (!_masterMap || _masterMap->empty())
        return nullptr;
    const auto master = _masterMap->find(masterUuid);
    if (!master || !master->importUuid)
        return nullptr;
    const auto session = _importMap->find(*master->importUuid);
    return session == _importMap->end() ? nullptr : session->second;
}

HasImportSessions::ImportSessions LuminarCatalogHelper::importSessions(Date on, bool sameDay) {
    ensureImportSessions();
    ImportSessions sessions;
    std::lock_guard lock(_stateMutex);
    if (!sameDay) {
        const double seconds = on.timeIntervalSince1970();
        // The map's keys are whole seconds, so an instant such as 100.5 can equal none of them.
        if (seconds != std::floor(seconds))
            return sessions;
        for (const auto& [date, session] : *_importDateMap) {
            if (static_cast<double>(date) == seconds)
                sessions.push_back(session);
        }
        return sessions;
    }
    const auto day = localDay(on);
    // Needed before the loop: two empty optionals compare equal, so without this return an
    // unusable date would match each session whose own day cannot be computed.
    if (!day)
        return sessions;
    for (const auto& [date, session] : *_importDateMap) {
        if (session->_importDate && localDay(*session->_importDate) == day)
            sessions.push_back(session);
    }
    return sessions;
}

HasMasters::Masters LuminarCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    if (session == nullptr)
        return mastersWithoutImportSession();
    // Runs before the lock below, since masters() locks _stateMutex itself.
    kept_reads::readOnce(_stateMutex, _masterMap, [&] { masters(CancellationRef()); });
    Masters found;
    std::lock_guard lock(_stateMutex);
    // A cancelled scan resets both maps and a failed one keeps no masters, so the result is then
    // an empty list.
    if (!_importMasterMap || !_masterMap)
        return found;
    const auto uuids = _importMasterMap->find(session->uuid());
    if (uuids == _importMasterMap->end())
        return found;
    for (const auto& uuid : uuids->second) {
        if (auto master = _masterMap->find(uuid))
            found.push_back(std::move(master));
    }
    return found;
}

HasMasters::Masters LuminarCatalogHelper::mastersWithoutImportSession() {
    // buildMaster() leaves importUuid unset just when the import date is NULL; a missing index
    // alone still gives a session.
    return kept_reads::withoutImportSession(masters(CancellationRef()));
}

void LuminarCatalogHelper::addSizeLimit(std::int64_t limit) {
    std::lock_guard lock(_stateMutex);
    // Limits accumulate rather than replace each other, and masterIds() applies the smallest:
    // after 10, adding 50 changes nothing.
    _sizeLimits.push_back(limit);
}

std::set<std::string> LuminarCatalogHelper::masterIds() {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    std::optional<std::int64_t> limit;
    {
        std::lock_guard lock(_stateMutex);
        if (!_sizeLimits.empty())
            limit = *std::min_element(_sizeLimits.begin(), _sizeLimits.end());
    }
    // One bound limit, the smallest, so that two limits never make two LIMIT clauses.
    std::string sql(LuminarCatalogHelperConstants::_masters_allMasterIdsQuery);
    // The clause is appended to the text, so the query constant must end without a semicolon or a
    // LIMIT of its own.
    if (limit)
        sql += " LIMIT ?";
    // SQLite takes a negative LIMIT as no limit, hence the clamp: limits of 50 and -3 bind 0 and
    // yield no ids.
    const StatementArguments arguments =
        limit ? StatementArguments{DatabaseValue(std::max<std::int64_t>(0, *limit))} : StatementArguments{};
    pool_reads::forEachRow(pool, sql, arguments, [&](const Row& row) {
        // The limit counts rows, before NULL uuids are dropped and equal ones merge, so fewer ids
        // than the limit can come back.
        if (auto uuid = row.get<std::optional<std::string>>("uuid"))
            ids.insert(std::move(*uuid));
    });
    return ids;
}

std::optional<std::vector<std::string>> LuminarCatalogHelper::masterRootFolderPaths() {
    std::vector<std::string> paths;
    for (const auto& path : _metadataHelper._masterRootPaths) {
        // Keeps the first occurrence and its order: A, B, A gives A, B. The result is always
        // engaged, even when the list is empty.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

std::set<std::string> LuminarCatalogHelper::masterFolderPaths() {
    return {_metadataHelper._masterPaths.begin(), _metadataHelper._masterPaths.end()};
}

std::string LuminarCatalogHelper::folderPart(const std::string& path) {
    // Works on the text alone, without touching the disk: "/a/b.jpg" gives "/a", and a bare
    // "b.jpg" gives an empty string.
    return std::filesystem::path(path).parent_path().string();
}

// An empty optional means the version is not a Luminar one; an engaged but empty map means that no
// quality had a preview.
std::optional<VersionPreviews> LuminarCatalogHelper::allPreviews(const VersionDefinition& version) {
    const auto* luminar = dynamic_cast<const LuminarVersionDefinition*>(&version);
    if (luminar == nullptr)
        return std::nullopt;
    VersionPreviews previews;
    for (const auto quality :
         {PreviewQuality::smallSize, PreviewQuality::largeSize, PreviewQuality::fullSize}) {
        if (auto preview = _previewsHelper->preview(*luminar, quality))
            previews.insert_or_assign(quality, std::move(*preview));
    }
    return previews;
}

bool LuminarCatalogHelper::hasPreview(const VersionDefinition& version) {
    const auto* luminar = dynamic_cast<const LuminarVersionDefinition*>(&version);
    return luminar != nullptr && _previewsHelper->hasPreview(*luminar);
}

} // namespace quor

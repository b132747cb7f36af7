/*
 * Answers questions about an Aperture library's versions, capture days, volumes and import
 * sessions from its main database. The uuid sets, the timeline and the volume counts are gathered
 * into local results and handed out. The importSessions() without arguments also replaces two
 * maps, by uuid and by date, under _stateMutex; the lookups by uuid, by master and by date have
 * those maps filled first and then search them. Masters come from _masterMap:
 * mastersInImportSession() has it read first, while importSessionOfMaster() and
 * incrementalMasterCount() take it as it stands.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "core/Base/Error.h"
#include "database/Database.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <cmath>
#include <map>

// The uuid sets, the timeline, the masters per volume and the import sessions, each read from
// Library.apdb on every call (the import sessions are kept for the lookups that follow).

namespace quor {

namespace {

using Queries = ApertureReadQueries;

// The Julian Date of an instant, from its UTC calendar parts with the fraction of the day.
double julianDate(Date date) {
    const double unix = date.timeIntervalSinceReferenceDate() + Date::timeIntervalBetween1970AndReferenceDate;
    // Rounds down rather than toward zero, so the fraction stays between 0 and 1 before 1970 too:
    // -0.25 gives whole -1 and a fraction of 0.75.
    const double whole = std::floor(unix);
    const auto time = static_cast<std::time_t>(whole);
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    // tm counts years from 1900 and months from 0. The parts are doubles so that each division
    // below keeps its fraction until std::floor takes it off.
    const double Y = parts.tm_year + 1900;
    const double M = parts.tm_mon + 1;
    const double D = parts.tm_mday;
    const double H = parts.tm_hour + parts.tm_min / 60.0 + (parts.tm_sec + (unix - whole)) / 3600.0;
    // For 1 January 2000, 12:00 UTC: 734000 - 3500 - 15 + 30 + 1 + 1721028.5 + 0.5 = 2451545.0.
    // The half in the constant is there because a Julian day begins at noon.
    return 367 * Y - std::floor(7 * (Y + std::floor((M + 9) / 12)) / 4) -
           std::floor(3 * (std::floor((Y + (M - 9) / 7) / 100) + 1) / 4) + std::floor(275 * M / 9) + D +
           1721028.5 + H / 24;
}

} // namespace

std::set<std::string> ApertureCatalogHelper::versionIds() {
    return allStrings(Queries::versionUuids, "uuid");
}

// The statement goes through withoutPhotoStreams() before it runs, unlike the one for the
// versions.
std::set<std::string> ApertureCatalogHelper::alternateMasterIds() {
    return allStrings(withoutPhotoStreams(Queries::alternateMasterUuids), "uuid");
}

// Counts masters per whole day since 1970. Rounding down puts a time one second before 1970 on day
// -1, not on day 0, and a time of 90000 seconds on day 1.
std::vector<CountOnDate> ApertureCatalogHelper::getPhotoDates() const {
    std::map<std::int64_t, std::int64_t> counts;
    capture_dates::CaptureZones zones;
    pool_reads::forEachRow(
        dbQueue.load(), Queries::timeline, {},
        [&](const Row& row) {
            // A master counts on the day of its capture date's wall clock; a date the rule refuses is
            // no day.
            if (const auto date = aperture_rows::capturedAt(zones, row, "imageDate").date)
                ++counts[static_cast<std::int64_t>(std::floor(date->timeIntervalSince1970() / 86400.0))];
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()",
                             "Error while building the timeline for the Apple Aperture catalog '{}': {}",
                             getCatalogName(), describe(std::current_exception()));
        });
    // The map is ordered by day number, so the list comes out in ascending date order, without
    // days that have no master.
    std::vector<CountOnDate> days;
    days.reserve(counts.size());
    for (const auto& [day, count] : counts)
        days.emplace_back(Date::since1970(static_cast<double>(day) * 86400.0), count);
    return days;
}

std::vector<std::shared_ptr<FileVolume>> ApertureCatalogHelper::volumes() {
    std::vector<std::shared_ptr<FileVolume>> list;
    for (const auto& [uuid, volume] : loadedFileVolumes())
        list.push_back(volume);
    // Sorted by uuid so that the order does not depend on how the loaded volumes are held.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->uuid() < b->uuid(); });
    return list;
}

std::int64_t ApertureCatalogHelper::masterCount(const FileVolume& volume) {
    const std::string path = volume.fileUrl().value_or("");
    // The start-up disk is the root file system here; a Mac start-up disk's name matches only a
    // volume mounted under that name.
    const std::string& startUpName = CatalogVolume::rootVolume().name();
    // A path outside /Volumes/ lies on the start-up disk, and so does an empty one, which stands
    // for a volume without a URL. "/Volumes/" followed by the start-up disk's own name counts as
    // that disk as well; other paths get their name from PathMapping.
    const bool startUp = path.rfind("/Volumes/", 0) != 0 || path == "/Volumes/" + startUpName;
    const std::optional<std::string> name =
        startUp ? std::optional(startUpName) : PathMapping::volumeName(path);
    std::int64_t sum = 0;
    const auto pool = dbQueue.load();
    if (!pool || !name)
        return sum;
    // The sum reached so far stands.
    pool_reads::forEachRow(pool, Queries::mastersPerVolume, {}, [&](const Row& row) {
        // Volumes are matched by exact name, so several rows with the same name add up: counts of
        // 10 and 5 give 15. A row with a NULL name or count adds nothing.
        const auto rowName = row.get<std::optional<std::string>>("name");
        const auto count = row.get<std::optional<std::int64_t>>("count");
        if (rowName && count && *rowName == *name)
            sum += *count;
    });
    return sum;
}

std::set<std::string> ApertureCatalogHelper::importSessionsIds() {
    return allStrings(Queries::importSessionUuids, "uuid");
}

HasImportSessions::ImportSessions ApertureCatalogHelper::importSessions() {
    ImportSessions sessions;
    std::map<std::string, std::shared_ptr<ApertureImportDefinition>> byUuid;
    std::map<Date, std::shared_ptr<ApertureImportDefinition>> byDate;
    // Both maps are replaced together under one lock, so a lookup that finds one of them set can
    // rely on the other.
    const auto store = [&] {
        std::lock_guard lock(_stateMutex);
        _importMap = byUuid;
        _importDateMap = byDate;
    };
    const auto pool = dbQueue.load();
    if (!pool) {
        // Storing the empty maps marks the sessions as read, so the lookups that dereference them
        // find an empty map instead of none.
        store();
        return sessions;
    }
    pool_reads::forEachRow(
        pool, Queries::importSessions, {},
        [&](const Row& row) {
            // A master naming an import group the library lacks makes no session.
            const auto uuid = row.get<std::optional<std::string>>("uuid");
            if (!uuid)
                return;
            const auto date = importDate(row.get<std::optional<std::int64_t>>("importYear"),
                                         row.get<std::optional<std::int64_t>>("importMonth"),
                                         row.get<std::optional<std::int64_t>>("importDay"),
                                         row.get<std::optional<std::string>>("importTime"));
            auto session = std::make_shared<ApertureImportDefinition>(*uuid, date);
            // The list and both maps share the same session object.
            sessions.push_back(session);
            // The list keeps a session for each row with a uuid, while the maps keep the last one
            // for a repeated key: two sessions with the same date are both listed, but only the
            // later row is found by date. A session without a date is missing from the date map.
            byUuid[*uuid] = session;
            if (date)
                byDate[*date] = session;
        },
        [&] {
            QUOR_CATALOG_LOG(
                LogLevel::severe, "importSessions()",
                "Error while retrieving the Aperture Import Sessions for the Aperture catalog '{}' : {}",
                getCatalogName(), describe(std::current_exception()));
        });
    store();
    return sessions;
}

std::shared_ptr<ImportSessionDefinition> ApertureCatalogHelper::importSession(const std::string& uuid) {
    // Testing the date map is enough, since importSessions() sets it together with the uuid map.
    // The lock is taken only afterwards because importSessions() takes _stateMutex itself.
    kept_reads::readOnce(_stateMutex, _importDateMap, [&] { importSessions(); });
    std::lock_guard lock(_stateMutex);
    return kept_reads::valueIn(_importMap, uuid);
}

std::shared_ptr<ImportSessionDefinition>
ApertureCatalogHelper::importSessionOfMaster(const std::string& masterUuid) {
    // The import uuid is copied out in its own scope so that the lock is released before
    // importSession(), which locks _stateMutex again.
    std::optional<std::string> importUuid;
    {
        std::lock_guard lock(_stateMutex);
        if (_masterMap)
            if (const auto found = _masterMap->find(masterUuid); found != _masterMap->end())
                importUuid = found->second->importUuid;
    }
    // Masters are not read for this: without them there is no answer.
    if (!importUuid)
        return nullptr;
    return importSession(*importUuid);
}

HasImportSessions::ImportSessions ApertureCatalogHelper::importSessions(Date date, bool julianComparison) {
    kept_reads::readOnce(_stateMutex, _importDateMap, [&] { importSessions(); });
    std::lock_guard lock(_stateMutex);
    ImportSessions found;
    if (!julianComparison) {
        // Matches the exact instant, which gives at most one session.
        if (const auto at = _importDateMap->find(date); at != _importDateMap->end())
            found.push_back(at->second);
        return found;
    }
    // Both sides go through julianDate(), so they are rounded alike and can be compared with ==. A
    // double near 2451545 has steps of about 40 microseconds, so instants closer than that can
    // match and more than one session may be found.
    const double wanted = julianDate(date);
    for (const auto& [when, session] : *_importDateMap)
        if (julianDate(when) == wanted)
            found.push_back(session);
    return found;
}

HasMasters::Masters ApertureCatalogHelper::mastersInImportSession(const ImportSessionDefinition* session) {
    readMastersOnce();
    std::lock_guard lock(_stateMutex);
    Masters list;
    if (!_masterMap)
        return list;
    // A null session asks for the masters that belong to no import session.
    if (!session) {
        for (const auto& [uuid, master] : *_masterMap)
            if (!master->importUuid)
                list.push_back(master);
        return list;
    }
    if (!_importMasterMap)
        return list;
    // Goes from the session's uuid to its masters through _importMasterMap and _masterMap, both
    // read under the lock held here.
    return kept_reads::membersOf<Masters>(*_importMasterMap, *_masterMap, session->uuid());
}

// Reports how many masters are held at the moment without starting a read, so it is 0 until they
// have been read.
std::int64_t ApertureCatalogHelper::incrementalMasterCount() const {
    std::lock_guard lock(_stateMutex);
    return _masterMap ? static_cast<std::int64_t>(_masterMap->size()) : 0;
}

} // namespace quor

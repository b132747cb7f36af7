/*
 * Builds the video versions of a Lightroom catalog on first request and answers later requests
 * from two kept maps, one grouped by master uuid and one flat by version uuid. videoVersionsMap
 * does the row reading; the flat list is filtered from its result, and the lookups for one video
 * or one uuid build on these two. Both maps are guarded by _stateMutex, which is taken in short
 * blocks and not around the database read. The flat list loads the videos first, because versions
 * take their master paths from _videoMap.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoReading.h"
#include "database/DatabaseError.h"

#include <sqlite3.h>

// Video versions: every AgVideoInfo row whose master (its image's masterImage, or the image itself)
// is a video master: the video's own version and each virtual copy with a video row of its own.
// Each version's keywords go into the keyword map as it is read. The versions are grouped by master
// and kept once a read ends without failure or cancellation.

namespace quor {

// The caller gets a copy of the map, but its entries share the version objects with the kept one.
// An empty result can mean no pool, a failure, a cancellation or a catalog without video versions;
// whether _videoVersionsForMasterMap is set tells a kept result from a discarded one.
std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>>
LightroomCatalogHelper::videoVersionsMap(const CancellationRef& cancellation) {
    using VersionsMap = std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>>;
    {
        std::lock_guard lock(_stateMutex);
        if (_videoVersionsForMasterMap)
            return *_videoVersionsForMasterMap;
    }
    // Fetched before the read begins, so the row callback below only has to look masters up in
    // memory.
    const std::set<std::string> videoMasterIds = videoIds();
    const auto pool = dbQueue.load();
    if (!pool) {
        std::lock_guard lock(_stateMutex);
        // Without a database the empty map is kept as the answer, so later calls return at the
        // check above.
        _videoVersionsForMasterMap.emplace();
        return {};
    }
    // A version's master file is its video master's file.
    std::map<std::string, std::optional<std::string>> masterPaths;
    {
        std::lock_guard lock(_stateMutex);
        if (_videoMap)
            for (const auto& [uuid, video] : *_videoMap)
                masterPaths[uuid] = video->videoPath();
    }
    lightroom_reader::VideoReadContext context;
    context.metadataHelper = _metadataHelper;

    VersionsMap read;
    bool cancelled = false;
    try {
        pool->read([&](Database& db) {
            // kept has to live as long as the callback runs, since masters is a reference into
            // what it points to.
            const auto kept = masterLocalGlobalMap(db);
            const auto& masters = *kept;
            const std::int64_t total =
                fetchIntValue(db, lightroom_reader::videoVersionsCountQuery).value_or(0);
            startReadProgress(total, ProgressScope::videoScanning);
            std::int64_t counter = 0;
            db.forEachRow(lightroom_reader::videoVersionsQuery, {}, [&](const Row& row) {
                // The flag does not leave the callback at once: the current row is still handled,
                // and the returned false then ends the iteration.
                if (cancellation && cancellation->isCancelled())
                    cancelled = true;
                const auto image = row.get<std::optional<std::int64_t>>("aiIdLocal");
                if (!image)
                    return !cancelled; // a video row without its image row
                // A master and its virtual copies get the same key: image 120 without masterImage
                // gives 120, and its copy 121 with masterImage 120 also gives 120.
                const std::int64_t masterKey =
                    row.get<std::optional<std::int64_t>>("masterImage").value_or(*image);
                const auto master = masters.find(masterKey);
                // Skips rows whose master has no known global id or is not among the video
                // masters.
                if (master == masters.end() || !videoMasterIds.count(master->second))
                    return !cancelled;
                try {
                    auto version =
                        lightroom_reader::readVideoVersion(db, row, *image, master->second, context);
                    // The path is replaced only for a master found in _videoMap; otherwise the
                    // version keeps what readVideoVersion gave it.
                    if (const auto path = masterPaths.find(master->second); path != masterPaths.end())
                        version.version._masterPath = path->second;
                    auto shared =
                        std::make_shared<LightroomVideoVersionDefinition>(std::move(version.version));
                    {
                        // Locked for this one assignment, not for the whole row. The entry stays
                        // in _kwvMap even if the read later fails or is cancelled.
                        std::lock_guard lock(_stateMutex);
                        _kwvMap.assign(shared->uuid(), version.keywordTags);
                    }
                    // This move empties shared, so it must come after the uuid has been used for
                    // the keyword map.
                    read[master->second].push_back(std::move(shared));
                } catch (const DatabaseError& error) {
                    // Only a value that cannot be read costs a single row. Any other database
                    // error goes to the outer catch and discards the whole read.
                    if (error.resultCode() != SQLITE_MISMATCH && error.resultCode() != SQLITE_RANGE)
                        throw;
                    QUOR_CATALOG_LOG(LogLevel::error, "_videoVersionsMap(with:)",
                                     "A video version of the Lightroom catalog {} is left out: {}",
                                     getCatalogName(), error.what());
                }
                // Rows left out by the catch above still count as progress; rows that returned
                // early do not reach this step.
                stepReadProgress(counter, ProgressScope::videoScanning);
                return !cancelled;
            });
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_videoVersionsMap(with:)",
                         "Unexpected error while building the versions map: {}", failure.what());
        // The kept map stays unset here, so the next call reads again.
        return {};
    }
    if (cancelled)
        return {};
    std::lock_guard lock(_stateMutex);
    _videoVersionsForMasterMap = read;
    return read;
}

// The list is in ascending order of version uuid, both from the kept map and after a fresh read,
// because both are walked as a std::map.
HasVideoVersions::VideoVersions LightroomCatalogHelper::videoVersions(const CancellationRef& cancellation) {
    {
        std::lock_guard lock(_stateMutex);
        if (_videoVersionMap) {
            VideoVersions list;
            for (const auto& [uuid, version] : *_videoVersionMap)
                list.push_back(version);
            return list;
        }
    }
    (void)videos(CancellationRef());
    // videos has run by now, so _videoMap can supply the master paths that videoVersionsMap
    // copies.
    const auto map = videoVersionsMap(cancellation);
    // A cancelled read gives an empty map, which must not be taken for a catalog without versions.
    if (cancellation && cancellation->isCancelled())
        return {};
    const std::set<std::string> masterIds = videoIds();
    std::map<std::string, std::shared_ptr<LightroomVideoVersionDefinition>> byUuid;
    for (const auto& [masterUuid, versions] : map) {
        if (!masterIds.count(masterUuid)) {
            QUOR_CATALOG_LOG(LogLevel::warning, "videoVersions(with:)",
                             "Rejecting version for videoId {} as it does not appear to be valid",
                             masterUuid);
            continue;
        }
        // Should two versions share a uuid, the one visited last replaces the earlier one.
        for (const auto& version : versions)
            byUuid[version->uuid()] = version;
    }
    std::lock_guard lock(_stateMutex);
    // Kept only once the versions map itself was kept (a failed read is read again later).
    if (_videoVersionsForMasterMap)
        _videoVersionMap = byUuid;
    VideoVersions list;
    for (const auto& [uuid, version] : byUuid)
        list.push_back(version);
    return list;
}

// A video without versions gives nothing, not an empty list.
std::optional<HasVideoVersions::VideoVersions>
LightroomCatalogHelper::videoVersions(const VideoMasterDefinition& video) {
    {
        // A kept read answers from the map itself, not from a copy of it per video.
        std::lock_guard lock(_stateMutex);
        if (_videoVersionsForMasterMap) {
            const auto found = _videoVersionsForMasterMap->find(video.uuid());
            if (found == _videoVersionsForMasterMap->end())
                return std::nullopt;
            return VideoVersions(found->second.begin(), found->second.end());
        }
    }
    // No kept map yet: this reads the versions of all videos, not just this one, and cannot be
    // cancelled.
    const auto map = videoVersionsMap(CancellationRef());
    const auto found = map.find(video.uuid());
    if (found == map.end())
        return std::nullopt;
    return VideoVersions(found->second.begin(), found->second.end());
}

// Runs its own query, neither using nor filling the kept version maps.
std::set<std::string> LightroomCatalogHelper::videoVersionIds() {
    return allStrings(lightroom_reader::videoVersionIdsQuery, "uuid");
}

// A linear search over the full list, which is built anew for each call; null when no version has
// the uuid.
std::shared_ptr<VideoVersionDefinition> LightroomCatalogHelper::videoVersion(const std::string& uuid) {
    for (const auto& version : videoVersions(CancellationRef()))
        if (version->uuid() == uuid)
            return version;
    return nullptr;
}

} // namespace quor

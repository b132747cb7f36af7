/*
 * Reads the video masters of a Lightroom catalog once, keeps them by uuid and derives the video
 * root folders from their paths. videos is the centre: it loads the import sessions first, reads
 * the rows into local containers, and publishes the map, the roots and the session links together
 * under _stateMutex. The folder queries, apart from the lookup of one path's root, call videos
 * before they take that mutex.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoReading.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Containers/FilePathTrie.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/DatabaseError.h"

#include <sqlite3.h>

// Video masters: every Adobe_images row without masterImage that has an AgVideoInfo row. Read on the
// first request and kept; a read that fails or is cancelled keeps nothing, so a later call reads
// again. The folders holding the videos go into a path trie, whose clusters are the video root
// folders.

namespace quor {

namespace {

// A value of the row that its record needs could not be read (not a failing statement).
bool isUnreadableRow(const DatabaseError& error) {
    // Both codes concern a single value or column, so dropping the row is enough.
    return error.resultCode() == SQLITE_MISMATCH || error.resultCode() == SQLITE_RANGE;
}

} // namespace

// Failure and cancellation differ for the caller: a failed read returns the videos gathered so
// far, a cancelled one returns an empty list. Neither is kept.
HasVideos::Videos LightroomCatalogHelper::videos(const CancellationRef& cancellation) {
    if (auto kept = kept_reads::keptValuesOf<Videos>(_stateMutex, _videoMap))
        return std::move(*kept);
    (void)importSessions();
    const auto pool = dbQueue.load();
    if (!pool) {
        std::lock_guard lock(_stateMutex);
        // Keeping an empty map makes a catalog without a database answer as one already read.
        _videoMap.emplace();
        return {};
    }

    // The sessions are looked up from a copy: the read below must not read again.
    std::set<std::string> sessionIds;
    {
        std::lock_guard lock(_stateMutex);
        if (_importMap)
            for (const auto& [uuid, session] : *_importMap)
                sessionIds.insert(uuid);
    }
    // The context's callbacks capture locator and sessionIds by reference, so the context must not
    // be used after this call returns.
    lightroom_reader::LightroomFileLocator locator;
    lightroom_reader::VideoReadContext context;
    context.metadataHelper = _metadataHelper;
    // Lets a video refer only to a session that was loaded: with sessions 12 and 15, id 12 gives
    // 12 and id 13 gives nothing.
    context.importSessionUuid = [&](const std::string& id) -> std::optional<std::string> {
        if (sessionIds.count(id))
            return id;
        return std::nullopt;
    };
    context.localRegularFile = [&](const std::string& path) -> std::optional<std::string> {
        if (const auto local = locator.localRegularFile(path))
            return local->string();
        return std::nullopt;
    };

    // Rows and folders collect in locals, so an unfinished read leaves _videoMap and _videoRoots
    // untouched.
    std::map<std::string, std::shared_ptr<LightroomVideoMasterDefinition>> read;
    auto trie = std::make_shared<FilePathTrie>(true);
    bool cancelled = false;
    try {
        pool->read([&](Database& db) {
            const std::int64_t total = fetchIntValue(db, lightroom_reader::videosCountQuery).value_or(1);
            startReadProgress(total, ProgressScope::videoScanning);
            std::int64_t counter = 0;
            db.forEachRow(lightroom_reader::videosQuery, {}, [&](const Row& row) {
                if (cancellation && cancellation->isCancelled())
                    cancelled = true;
                try {
                    if (auto video = lightroom_reader::readVideoMaster(db, row, context)) {
                        // The folder must be taken before the next statement moves the video away.
                        // A video without a path adds no folder but is still listed.
                        if (video->_videoPath)
                            trie->insert(deletingLastPathComponent(*video->_videoPath));
                        auto shared = std::make_shared<LightroomVideoMasterDefinition>(std::move(*video));
                        // std::move is only a cast here, so shared is still set when its uuid is
                        // read as the key. A repeated uuid replaces the earlier video.
                        read[shared->uuid()] = std::move(shared);
                    }
                } catch (const DatabaseError& error) {
                    // Any other error ends the whole read through the outer catch.
                    if (!isUnreadableRow(error))
                        throw;
                    QUOR_CATALOG_LOG(LogLevel::error, "videos(with:)",
                                     "A video of the Lightroom catalog {} is left out: {}", getCatalogName(),
                                     error.what());
                }
                stepReadProgress(counter, ProgressScope::videoScanning);
                return !cancelled;
            });
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, "videos(with:)", "{}",
                         "Error while getting the videos of Lightroom catalog " + getCatalogName() + " : " +
                             failure.what());
        return kept_reads::valuesOf<Videos>(read);
    }
    if (cancelled)
        return {};

    std::lock_guard lock(_stateMutex);
    // read is empty after this move, so the code below works on _videoMap.
    _videoMap = std::move(read);
    _videoRoots.adopt(trie);
    // Session links are added only if the session map already exists. Videos without an import
    // session are passed over, and the others are appended in uuid order.
    if (_importMasterMap)
        for (const auto& [uuid, video] : *_videoMap)
            if (video->importUuid)
                (*_importMasterMap)[*video->importUuid].push_back(uuid);
    return kept_reads::valuesOf<Videos>(*_videoMap);
}

std::set<std::string> LightroomCatalogHelper::videoIds() {
    return allStrings(lightroom_reader::videoIdsQuery, "uuid");
}

// Loads all videos if needed and searches them one by one; null when the uuid is unknown.
std::shared_ptr<VideoMasterDefinition> LightroomCatalogHelper::video(const std::string& uuid) {
    for (const auto& video : videos(CancellationRef()))
        if (video->uuid() == uuid)
            return video;
    return nullptr;
}

std::vector<std::string> LightroomCatalogHelper::videoFolders() {
    (void)videos(CancellationRef());
    // Locked only after videos has returned, since videos takes the same mutex itself.
    std::lock_guard lock(_stateMutex);
    return _videoRoots.folders();
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::videoFolderPaths(const std::string& root) {
    (void)videos(CancellationRef());
    std::lock_guard lock(_stateMutex);
    return _videoRoots.folders(root);
}

std::vector<MasterRootFolder> LightroomCatalogHelper::videoRootFolders() {
    (void)videos(CancellationRef());
    std::lock_guard lock(_stateMutex);
    return _videoRoots.rootFolders();
}

// Starts no read of its own, so it answers from what _videoRoots holds at the time of the call.
// The trie holds folders, not files, so /v/a/clip.mov is looked up as /v/a.
std::optional<MasterRootFolder> LightroomCatalogHelper::videoRootFolder(const std::string& videoPath) {
    std::lock_guard lock(_stateMutex);
    return _videoRoots.rootFolderOf(deletingLastPathComponent(videoPath));
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::videoRootFolderPaths() {
    auto paths = pathsOf(videoRootFolders());
    return paths;
}

} // namespace quor

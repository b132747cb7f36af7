/*
 * Reads the video rows into records and answers lookups by uuid, folder and root folder from what
 * was kept. videos() does the full scan and sets or clears the map, the list and the folder trie
 * together under _cacheMutex. video() and videoFolders() start that scan when nothing is kept,
 * while videoRootFolders() then settles for a lighter query of the directories alone. After a
 * cancelled or failed scan nothing stays, so the next call that needs the videos reads them again.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Containers/FilePathTrie.h"
#include "database/Database.h"

// The videos: the visible assets of kind 1, each with its file, its one derivative image and its
// metadata. No file is opened. A scan that succeeded and was not cancelled is kept.

namespace quor {

namespace fs = std::filesystem;
using Q = NewApplePhotosSQLQueries;
namespace reader = new_apple_photos_reader;

std::optional<std::vector<std::shared_ptr<NewApplePhotosVideoMasterDefinition>>>
NewApplePhotosCatalogHelper::cachedVideos() const {
    return kept_reads::keptList(_cacheMutex, _videoMap, _videoList);
}

HasVideos::Videos NewApplePhotosCatalogHelper::videos(const CancellationRef& cancellation) {
    if (const auto cached = cachedVideos())
        return Videos(cached->begin(), cached->end());
    const auto pool = dbQueue.load();
    if (!pool)
        return {};
    // Precedes sessionPKToUUID(), whose map the row reader uses for the whole scan.
    readImportSessions();
    const auto folders = libraryFolders();
    const auto sessions = sessionPKToUUID();
    const auto currentSchema = schema();
    const std::string name = getCatalogName();
    // Filled locally and adopted only by a scan that is kept, so other callers do not see a
    // half-built trie.
    auto trie = std::make_shared<FilePathTrie>(true);
    std::vector<std::shared_ptr<NewApplePhotosVideoMasterDefinition>> read;
    std::vector<std::string> refused;
    bool keepReading = true;
    std::int64_t counter = 0;
    try {
        pool->read([&](Database& db) {
            const auto total =
                db.fetchValue<std::int64_t>(currentSchema->text(Q::videosCountQuery)).value_or(0);
            // Each video counts twice, once when read and once when collected after the read. With
            // 10 rows of which 1 is refused, the total is 20 and the counter goes to 9, then 18;
            // finishReadProgress closes the gap.
            beginReadProgress(*this, ProgressScope::videoScanning, 2 * total);
            reader::AssetRowReader rows(db, *currentSchema, folders, sessions);
            db.forEachRow(currentSchema->text(Q::videosQuery), {}, [&](const Row& row) {
                // The row at hand is still handled; the false returned below then ends the scan.
                if (reader::isCancelled(cancellation))
                    keepReading = false;
                auto asset = rows.video(row, name);
                if (!asset.record) {
                    refused.push_back(std::move(asset.refusal));
                    return keepReading;
                }
                // Only files outside the library add a folder: "/a/b/c.mov" adds "/a/b".
                if (asset.record->_fileIsReference && asset.record->_videoPath)
                    trie->insert(fs::path(*asset.record->_videoPath).parent_path().string());
                read.push_back(std::move(asset.record));
                updateProgress(ProgressScope::videoScanning, ++counter);
                return keepReading;
            });
        });
    } catch (const std::exception&) {
        const std::string text = fmt::format("The videos of the Apple Photos library '{}' cannot be read: {}",
                                             name, failureText(std::current_exception()));
        QUOR_CATALOG_LOG(LogLevel::error, "videos(with:)", "{}", text);
        addReadIssue(text);
        // From here on a failure takes the same way out as a cancellation: everything kept is
        // dropped and the result is empty.
        keepReading = false;
        read.clear();
    }
    // Reported once the database read is over, and also when the scan was cancelled or failed.
    for (auto& reason : refused) {
        QUOR_CATALOG_LOG(LogLevel::error, "videos(with:)", "{}", reason);
        addReadIssue(std::move(reason));
    }
    // Collecting: a cancellation seen now ends the scan as well.
    if (keepReading && reader::isCancelled(cancellation))
        keepReading = false;
    if (keepReading)
        for (std::size_t i = 0; i < read.size(); ++i)
            updateProgress(ProgressScope::videoScanning, ++counter);
    // Runs for every outcome of the scan, and before the mutex is taken.
    finishReadProgress(*this, ProgressScope::videoScanning);

    std::lock_guard lock(_cacheMutex);
    if (!keepReading) {
        // A cancelled or failed scan is not the library's content: the next call scans again.
        _videoMap.reset();
        _videoList.clear();
        _videoRoots.forgetTrie();
        return {};
    }
    auto kept = reader::lastOfEachUuid(read, [](std::size_t) { return true; });
    // This appends, so it must run only for a scan that is kept. Cancelled and failed scans have
    // already returned, and a repeated scan does not list their videos twice.
    if (_importMasterMap)
        for (const auto& video : kept.list)
            if (video->importUuid)
                (*_importMasterMap)[*video->importUuid].push_back(video->_uuid);
    // The map can be moved, but the list is copied because the return value is still made from it.
    _videoMap = std::move(kept.byUuid);
    _videoList = kept.list;
    _videoRoots.adopt(trie);
    return Videos(kept.list.begin(), kept.list.end());
}

// Taken from the asset key map without a scan, so a uuid whose row videos() would refuse is not
// filtered out here.
std::set<std::string> NewApplePhotosCatalogHelper::videoIds() {
    std::set<std::string> ids;
    for (const auto& [uuid, key] : videoAssetsUUIDToPK())
        ids.insert(uuid);
    return ids;
}

// The scan comes before the lock because videos() takes the mutex itself. If it fails, the lookup
// runs on an empty cache and the next call scans again.
std::shared_ptr<VideoMasterDefinition> NewApplePhotosCatalogHelper::video(const std::string& uuid) {
    if (!cachedVideos())
        videos(nullptr);
    std::lock_guard lock(_cacheMutex);
    return kept_reads::valueIn(_videoMap, uuid);
}

std::vector<std::string> NewApplePhotosCatalogHelper::videoFolders() {
    if (!cachedVideos())
        videos(nullptr);
    std::lock_guard lock(_cacheMutex);
    // A failed scan has called forgetTrie(), so there may be no trie even after videos() ran.
    if (!_videoRoots.trie()) {
        QUOR_CATALOG_LOG(LogLevel::severe, "videoFolders()",
                         "The videoFolder trie was not constructed when calling NewApplePhotosHelper -> "
                         "videoFolders. Returning an empty list.");
        return {};
    }
    return _videoRoots.folders();
}

// Until a scan is kept, each call repeats the directory query; a later videos() replaces the trie
// adopted here.
std::vector<MasterRootFolder> NewApplePhotosCatalogHelper::videoRootFolders() {
    if (!cachedVideos()) {
        // Before a scan: the absolute folders of every video of the table.
        auto trie = std::make_shared<FilePathTrie>(true);
        if (const auto pool = dbQueue.load()) {
            try {
                pool->read([&](Database& db) {
                    db.forEachRow(schema()->text(Q::allVideoDirectories), {}, [&](const Row& row) {
                        const auto directory = row.get<std::optional<std::string>>(0);
                        if (directory && reader::isReferencedDirectory(*directory))
                            trie->insert(*directory);
                    });
                });
            } catch (const std::exception& failure) {
                QUOR_CATALOG_LOG(LogLevel::severe, "videoRootFolders()",
                                 "Failed to compute the video root folder Trie: {}", failure.what());
            }
        }
        // Reached without a database or after a failed query too: the trie then holds the folders
        // inserted so far, possibly none.
        std::lock_guard lock(_cacheMutex);
        _videoRoots.adopt(trie);
    }
    // The lock above ended with its block, so the mutex is not taken twice.
    std::lock_guard lock(_cacheMutex);
    return _videoRoots.rootFolders();
}

std::optional<std::vector<std::string>> NewApplePhotosCatalogHelper::videoRootFolderPaths() {
    auto paths = pathsOf(videoRootFolders());
    return paths;
}

// Starts no scan and answers from the roots that videos() or videoRootFolders() adopted. The
// file's parent folder is looked up, the same form in which the scan inserts folders.
std::optional<std::string> NewApplePhotosCatalogHelper::videoRootFolder(const std::string& videoPath) {
    std::lock_guard lock(_cacheMutex);
    if (const auto root = _videoRoots.rootFolderOf(fs::path(videoPath).parent_path().string()))
        return root->path();
    return std::nullopt;
}

} // namespace quor

/*
 * Answers queries about a catalog's videos and their versions from member maps that are filled on
 * demand and guarded by _stateMutex. videos() fills _videoMap and _videoRoots; the folder queries
 * read the latter. _videoVersionsMap() groups versions by master and takes master path and
 * rotation out of _videoMap, so videos() has to run before it, and videoVersions() sees to that
 * order and keeps the flattened result in _videoVersionMap. The mutex is taken for short lookups
 * and stores, not across a database read. A cancelled or failed read leaves its map unset, so the
 * next call reads again.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Base/Error.h"
#include "core/Containers/FilePathTrie.h"
#include "database/Database.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

// The video masters: one read of Library.apdb builds a record per RKMaster row of type 'VIDT' (its
// path on its volume or in the package's Masters folder, its project, the metadata Properties.apdb
// keeps for its version), row after row. The video files themselves are never opened. A read that
// ended without a database error and was not cancelled is kept and answered again; the folders of
// the referenced videos go into a path trie whose cluster nodes are the video root folders.
//
// The video versions: one read of Library.apdb builds a record per visible version of a video
// master among videoIds() (its columns, the master's resolved path and rotation, the preview paths,
// its keywords), then at most five completions run at once (the metadata from Properties.apdb). A
// video version carries no adjustments. Its master path is the video master's own: a referenced
// video does not lie in the package's Masters folder.

namespace quor {

namespace {

using namespace aperture_rows;
using kept_reads::valuesOf;

using Queries = ApertureReadQueries;
namespace paths = aperture_paths;

using Constants = ApertureCatalogHelperConstants;

} // namespace

// The uuids a version's master must be among: _videoVersionsMap() skips rows outside this set, and
// videoVersions() passes it on to reject the same way.
std::set<std::string> ApertureCatalogHelper::videoIds() {
    return limitedUuids(Queries::videoUuids);
}

HasVideos::Videos ApertureCatalogHelper::videos(const CancellationRef& cancellation) {
    if (auto kept = kept_reads::keptValuesOf<Videos>(_stateMutex, _videoMap))
        return std::move(*kept);
    // Fetched once for the whole read, because every kept row below hands it to _buildMetadata().
    const auto metadataDatabase = metadataDatabaseFor("videos(with:)", "videos");
    // ImageProxies.apdb holds nothing a video master needs: without it the videos are read all the
    // same (the masters' read reports the missing database).
    const auto pool = dbQueue.load();
    // Returning before anything is stored keeps _videoMap unset, so a later call tries again once
    // a pool exists.
    if (!pool)
        return {};

    // The lookups the row loop depends on (accepted uuids, projects by uuid, volumes, the Masters
    // folder) are gathered here, before the read on the pool is opened.
    const MasterTableRead tableRead =
        masterTableRead(Queries::videos, Queries::videoCount, Queries::videoUuids);
    const bool monitoring = progressQueue.has_value();

    bool keepGoing = true;
    bool failed = false;
    std::int64_t processed = 0;
    std::map<std::string, std::shared_ptr<ApertureVideoMasterDefinition>> result;
    std::map<std::string, std::vector<std::string>> importVideos;
    auto trie = std::make_shared<FilePathTrie>(true);

    try {
        pool->read([&](Database& db) {
            // The count serves progress reporting alone and does not bound the loop; a query
            // without a value counts as 1.
            const std::int64_t count = fetchIntValue(db, tableRead.countSql).value_or(1);
            if (monitoring)
                beginReadProgress(*this, ProgressScope::videoScanning, count);
            capture_dates::CaptureZones zones;
            db.forEachRow(tableRead.rowsSql, {}, [&](const Row& row) {
                // Cancellation clears the flag but does not leave the row halfway: the current row
                // is finished, and its return value then ends the loop.
                if (cancellation && cancellation->isCancelled())
                    keepGoing = false;
                const auto uuid = textColumn(row, "uuid");
                // Under a limit, a row with a null or unlisted uuid is passed over silently and
                // not counted. Without a limit, a null uuid goes on and is reported below as an
                // inconsistent master.
                if (tableRead.limited && (!uuid || tableRead.accepted.count(*uuid) == 0))
                    return keepGoing;
                const auto modelId = integerColumn(row, "modelId");
                const auto reference = integerColumn(row, "fileIsReference");

                auto video = std::make_shared<ApertureVideoMasterDefinition>();
                // Null key columns mark the row but do not stop it, so the note written for a
                // left-out master can still describe the fields that were read.
                bool inconsistent = !uuid || !modelId || !reference;
                std::string problem;
                if (uuid)
                    video->_uuid = *uuid;
                video->modelId = modelId.value_or(0);
                video->importUuid = textColumn(row, "importGroupUuid");
                auto captured = aperture_rows::capturedAt(zones, row, "imageDate");
                // The file's creation date steps in only when imageDate is simply absent. A
                // damaged imageDate stays marked as damaged instead of being covered by another
                // date.
                if (!captured.date && !captured.damaged)
                    captured = aperture_rows::capturedAt(zones, row, "fileCreationDate");
                video->takeCaptureDate(std::move(captured));
                video->_fileIsReference = reference.value_or(0) != 0;
                video->_name = textColumn(row, "name").value_or("");
                // A null subtype leaves the field at its default; any subtype other than VIDST
                // sets it to false.
                if (const auto subtype = textColumn(row, "subtype"))
                    video->isSupportedFormat = *subtype == "VIDST";
                video->_duration = realColumn(row, "duration");
                const auto size = integerColumn(row, "fileSize");
                // The sign is tested before the cast, since a stored -1 would otherwise turn into
                // 18446744073709551615 bytes. Null, zero and negative sizes all become 0.
                video->_fileSize = size && *size > 0 ? static_cast<std::uint64_t>(*size) : 0;
                if (const auto project = textColumn(row, "projectUuid"))
                    if (const auto found = tableRead.projectsByUuid.find(*project);
                        found != tableRead.projectsByUuid.end())
                        video->_projectName = found->second->name();
                // The dimensions count as a pair: a width of 1920 beside a null height gives 0 by
                // 0, never 1920 by 0.
                const auto width = realColumn(row, "masterWidth");
                const auto height = realColumn(row, "masterHeight");
                video->_fileWidth = width && height ? *width : 0.0;
                video->_fileHeight = width && height ? *height : 0.0;
                video->_rotation = integerColumn(row, "rotation").value_or(0);

                video->imagePath = textColumn(row, "imagePath");
                // A row without a path cannot be placed on disk, so it is left out; format, folder
                // and resolved path are derived only in the other branch.
                if (!video->imagePath) {
                    inconsistent = true;
                } else {
                    video->imageEnclosingFolderPath = paths::withoutLastComponent(*video->imagePath);
                    // The extension by the rule every reader reads a file name with, as the masters read
                    // does.
                    video->videoFormat =
                        video_type::fromFileExtension(file_kind::pathExtension(*video->imagePath));
                    // The trie is handed along so that the folders of referenced videos are
                    // gathered in the same pass. An empty result makes the row inconsistent, and
                    // the problem text goes into the note below.
                    video->_videoPath =
                        placedFile(row, video->_fileIsReference, *video->imagePath, tableRead.fileVolumes,
                                   tableRead.mastersFolder, *trie, problem);
                    inconsistent = inconsistent || !video->_videoPath;
                }

                if (inconsistent) {
                    noteLeftOutMaster("videos(with:)", "video", video->description(), video->_uuid, problem);
                } else {
                    // Properties.apdb is read through its own pool, so inside this read.
                    auto metadata = _buildMetadata(metadataDatabase, integerColumn(row, "originalVersionId"),
                                                   std::nullopt, video->_name, video->_captureDate,
                                                   video->_captureDate, std::nullopt, std::nullopt);
                    video->caption = metadata->caption();
                    video->copyright = metadata->rights();
                    video->metadata = std::move(metadata);
                    // Collected locally and merged into the shared import lists only after the
                    // read has succeeded, so a cancelled or failed read adds nothing there.
                    if (video->importUuid)
                        importVideos[*video->importUuid].push_back(video->_uuid);
                    // std::move is only a cast here: the uuid is read as the key before the map's
                    // pointer takes over the object. This has to stay the last use of video. A
                    // second row with the same uuid replaces the first.
                    result[video->_uuid] = std::move(video);
                }
                // Left-out masters count as processed too, while rows passed over by the limit do
                // not.
                ++processed;
                if (monitoring)
                    updateProgress(ProgressScope::videoScanning, processed);
                return keepGoing;
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "videos(with:)",
                         "Error while getting the videos of Aperture catalog {} : {}", getCatalogName(),
                         describe(std::current_exception()));
        // The exception ends here. The videos built before it are still returned to this caller,
        // but the flag keeps them from being stored as the full answer.
        failed = true;
    }

    // A cancelled read returns before any shared state is touched, even if some videos were
    // already built.
    if (!keepGoing)
        return {};
    std::lock_guard lock(_stateMutex);
    // After a failure the roots still receive the folders found so far, while _videoMap stays
    // unset and the next call of videos() reads again.
    if (failed) {
        _videoRoots.setTrie(trie);
    } else {
        _videoRoots.adopt(trie);
        // The import groups list their videos only beside masters that have been read.
        if (_importMasterMap)
            for (auto& [importUuid, uuids] : importVideos) {
                // operator[] creates the list for an import group that has no entry yet; otherwise
                // the videos are appended after the uuids already there.
                auto& list = (*_importMasterMap)[importUuid];
                list.insert(list.end(), uuids.begin(), uuids.end());
            }
        // Copied rather than moved, because result still supplies the return value. The copy
        // shares the video objects, so callers and the kept map see the same instances.
        _videoMap = result;
    }
    return valuesOf<Videos>(result);
}

// A lookup by uuid may trigger the full read of the videos. The null token means that read cannot
// be cancelled.
std::shared_ptr<VideoMasterDefinition> ApertureCatalogHelper::video(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _videoMap, uuid, [&] { videos(nullptr); });
}

std::vector<std::string> ApertureCatalogHelper::videoFolders() {
    // Called for its side effect: it makes sure the videos have been read, which fills
    // _videoRoots, and its answer is dropped. It must come before the lock, since videos() locks
    // _stateMutex itself.
    video(std::string());
    std::lock_guard lock(_stateMutex);
    return _videoRoots.folders();
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::videoFolders(const std::string& prefix) {
    video(std::string());
    std::lock_guard lock(_stateMutex);
    return _videoRoots.folders(prefix);
}

std::vector<MasterRootFolder> ApertureCatalogHelper::videoRootFolders() {
    video(std::string());
    std::lock_guard lock(_stateMutex);
    return _videoRoots.rootFolders();
}

// Unlike the folder lists above, this starts no read and answers from what _videoRoots holds at
// the moment. It expects the path of a file: /Volumes/A/clip.mov is looked up by its folder
// /Volumes/A.
std::optional<MasterRootFolder> ApertureCatalogHelper::videoRootFolder(const std::string& path) {
    std::lock_guard lock(_stateMutex);
    return _videoRoots.rootFolderOf(paths::withoutLastComponent(path));
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::videoRootFolderPaths() {
    // Runs first because it triggers the read of the videos; the check for managed ones below
    // needs _videoMap filled.
    auto paths = pathsOf(videoRootFolders());
    // The managed videos lie in the package's Masters folder, which no referenced folder covers.
    if (kept_reads::anyManaged(_stateMutex, _videoMap))
        paths.push_back(mastersFolderPath());
    return paths;
}

std::set<std::string> ApertureCatalogHelper::videoVersionIds() {
    return allStrings(Constants::_versions_videoUuidQuery, "uuid");
}

// Works in two passes: a row pass that builds the versions from Library.apdb, then parallel
// completions that add the metadata. It does not start the read of the videos; if _videoMap is
// unset, versions come out without master path and rotation.
ApertureCatalogHelper::VideoVersionsForMasterMap
ApertureCatalogHelper::_videoVersionsMap(const CancellationRef& cancellation) {
    {
        // The scope ends the lock before the long read, which takes the same mutex again further
        // down.
        std::lock_guard lock(_stateMutex);
        if (_videoVersionsForMasterMap)
            return *_videoVersionsForMasterMap;
    }
    const std::set<std::string> valid = videoIds();
    const auto metadataDatabase = metadataDatabaseFor("_videoVersionsMap(with:)", "versions");
    // Without ImageProxies.apdb the versions are read all the same, only without preview paths.
    const auto proxies = _imageFileDatabase.load();
    const auto pool = dbQueue.load();
    if (!pool)
        return {};

    // The video masters are read before, outside this read: reads of one pool do not nest.
    std::map<std::string, std::shared_ptr<ApertureVideoMasterDefinition>> videosByUuid;
    {
        // The copy lets the row loop look up masters without holding the mutex. The objects
        // themselves are shared with _videoMap, so they are only read here.
        std::lock_guard lock(_stateMutex);
        if (_videoMap)
            videosByUuid = *_videoMap;
    }
    const std::string previews = previewFolderPath();
    const std::string thumbnails = thumbnailsFolderPath();
    const bool monitoring = progressQueue.has_value();

    // Atomic because the completion workers may clear it at the same time.
    std::atomic<bool> keepGoing = true;
    ScanSteps advance(*this, ProgressScope::videoScanning, monitoring);
    std::vector<std::shared_ptr<ApertureVideoVersionDefinition>> collected;
    bool failed = false;

    try {
        forgetRealFolders();
        pool->read([&](Database& db) {
            const std::int64_t count = fetchIntValue(db, Constants::_versions_countVideoQuery).value_or(1);
            // Each version takes one step in the row pass and one in its completion: 10 versions
            // make 20 steps.
            if (monitoring)
                beginReadProgress(*this, ProgressScope::videoScanning, 2 * count);
            capture_dates::CaptureZones zones;
            db.forEachRow(Constants::_versions_videoQuery, {}, [&](const Row& row) {
                if (cancellation && cancellation->isCancelled())
                    keepGoing = false;
                const auto identity = versionRowIdentity(row);
                const auto isOriginal = integerColumn(row, "isOriginal");
                // Rows without an identity or an isOriginal value, or whose master is not among
                // the valid ones, are skipped without a log entry and without a progress step.
                if (!identity || !isOriginal || valid.count(identity->masterUuid) == 0)
                    return keepGoing.load();
                const auto& [masterUuid, uuid, modelId, versionNumber] = *identity;

                auto version = std::make_shared<ApertureVideoVersionDefinition>(uuid, masterUuid);
                version->modelId = modelId;
                const auto found = videosByUuid.find(masterUuid);
                // The plain pointer stays valid because videosByUuid holds the object until the
                // function returns. It is null for a master that videos() left out; the version is
                // then still listed, without master path or rotation.
                const ApertureVideoMasterDefinition* video =
                    found == videosByUuid.end() ? nullptr : found->second.get();
                const ImageProxyInfo proxy = proxies ? _buildImageProxyInfo(proxies, uuid) : ImageProxyInfo{};
                version->previewPath = confinedProxyPath(previews, proxy.fullSizePreviewPath, uuid);
                version->thumbnailPath = confinedProxyPath(thumbnails, proxy.thumbnailPath, uuid);
                version->miniThumbnailPath = confinedProxyPath(thumbnails, proxy.miniThumbnailPath, uuid);
                version->_versionName = textColumn(row, "name");
                version->versionNumber = versionNumber;
                version->isOriginal = *isOriginal != 0;
                version->masterFileWidth = realColumn(row, "masterWidth");
                version->masterFileHeight = realColumn(row, "masterHeight");
                if (video) {
                    version->masterRotation = video->_rotation;
                    version->masterPath = video->_videoPath;
                }
                version->pixelWidth = realColumn(row, "processedWidth");
                version->pixelHeight = realColumn(row, "processedHeight");
                version->_rotation = integerColumn(row, "rotation");
                const auto rating = integerColumn(row, "mainRating");
                version->_flagStatus = flagStatus(rating, integerColumn(row, "isFlagged"));
                version->_colorTag = colorTag(integerColumn(row, "colorLabelIndex"));
                version->lastEditedDate = referenceDate(row, "createDate");
                // A provisional record that carries the capture date and rating from the row to
                // the completion, which reads both and then replaces it. A null rating is carried
                // as 0.
                version->metadata = std::make_shared<ApertureMetadataRecord>(
                    ApertureMetadataRecord::StringData{}, ApertureMetadataRecord::NumberData{},
                    IPTCStringData{}, ApertureMetadataRecord::StringData{},
                    aperture_rows::capturedAt(zones, row, "imageDate").date, std::nullopt,
                    rating.value_or(0));
                collected.push_back(version);

                // Receives the open database, because a second read on this pool cannot be started
                // from inside this one.
                readVersionKeywords(db, uuid, modelId);
                advance();
                return keepGoing.load();
            });
        });
    } catch (const std::exception&) {
        const std::string description = describe(std::current_exception());
        QUOR_CATALOG_LOG(LogLevel::error, "_videoVersionsMap(with:)",
                         "Error while getting the video versions of Aperture catalog {} : {}",
                         getCatalogName(), description);
        addReadIssue("The video versions could not be read: " + description);
        // Unlike videos(), a failure here discards the rows already built: no completion runs, the
        // answer is empty, and the read issue tells why.
        collected.clear();
        failed = true;
    }
    // A folder's links are resolved again by the next scan, which sees a changed library.
    forgetRealFolders();

    // Completions: each worker takes the next version; at most kCompletionWidth run at once.
    std::vector<std::shared_ptr<ApertureVideoVersionDefinition>> built;
    std::mutex builtMutex;
    if (keepGoing) {
        // Each call handles one index and so changes only its own version without a lock. The
        // shared list built is the part that needs builtMutex.
        runCompletions(collected.size(), [&](std::size_t index) {
            if (cancellation && cancellation->isCancelled()) {
                keepGoing = false;
                return false;
            }
            ApertureVideoVersionDefinition& version = *collected[index];
            // A reference to the version's own pointer, not a copy, so everything taken from the
            // provisional record must be read before the new metadata is moved in below.
            const auto& first = version.metadata;
            const auto captureDate = first ? first->_captureDate : std::nullopt;
            // The original date falls back to the capture date when the record has none of its
            // own.
            const auto originalDate =
                first ? (first->_originalDate ? first->_originalDate : captureDate) : std::nullopt;
            auto metadata = _buildMetadata(metadataDatabase, version.modelId, std::nullopt,
                                           version._versionName, captureDate, originalDate,
                                           first ? first->rating() : std::nullopt, std::nullopt);
            version.caption = metadata->caption();
            version.copyright = metadata->rights();
            version.metadata = std::move(metadata);
            advance();
            std::lock_guard lock(builtMutex);
            // Added only after its metadata is in place, so a half-completed version never reaches
            // the result.
            built.push_back(collected[index]);
            return true;
        });
    }
    // Completion order is not the read's; the read's order is kept.
    std::sort(built.begin(), built.end(),
              [](const auto& a, const auto& b) { return a->modelId < b->modelId; });

    if (monitoring)
        finishReadProgress(*this, ProgressScope::videoScanning);

    VideoVersionsForMasterMap result;
    // Going through the sorted list keeps each master's versions in ascending modelId order.
    for (auto& version : built)
        result[version->_masterUuid].push_back(version);
    // Only a read that was neither cancelled nor failed is kept. Cancellation in either pass also
    // empties the return value, so a partial map is not handed out.
    if (keepGoing && !failed) {
        std::lock_guard lock(_stateMutex);
        _videoVersionsForMasterMap = result;
    }
    return keepGoing ? result : VideoVersionsForMasterMap{};
}

HasVideoVersions::VideoVersions ApertureCatalogHelper::videoVersions(const CancellationRef& cancellation) {
    bool videosRead = false;
    {
        std::lock_guard lock(_stateMutex);
        if (_videoVersionMap)
            return valuesOf<VideoVersions>(*_videoVersionMap);
        // Noted under the lock but acted on after it is released, because videos() locks the same
        // mutex.
        videosRead = _videoMap.has_value();
    }
    // Must precede _videoVersionsMap(), which copies the master path and rotation out of
    // _videoMap. This read ignores the caller's token and runs to its end.
    if (!videosRead)
        videos(nullptr);
    const VideoVersionsForMasterMap perMaster = _videoVersionsMap(cancellation);
    const auto versionMap =
        kept_reads::versionsOfMasters(perMaster, videoIds(), [](const std::string& video) {
            QUOR_CATALOG_LOG(LogLevel::warning, "videoVersions(with:)",
                             "Rejecting version for videoId {} as it does not appear to be valid", video);
        });
    // Checked again because a cancelled version read returns an empty map, which must not pass for
    // a catalog without versions.
    if (cancellation && cancellation->isCancelled())
        return {};
    std::lock_guard lock(_stateMutex);
    // Kept only when the read ran and was kept.
    if (_videoVersionsForMasterMap)
        _videoVersionMap = versionMap;
    return valuesOf<VideoVersions>(versionMap);
}

std::optional<HasVideoVersions::VideoVersions>
ApertureCatalogHelper::videoVersions(const VideoMasterDefinition& video) {
    // Makes sure the videos are read first, for the same reason as above. The answer then comes
    // from the map grouped by master, so the flattened _videoVersionMap is not needed.
    kept_reads::readOnce(_stateMutex, _videoMap, [&] { videos(nullptr); });
    return kept_reads::listUnder<VideoVersions>(_videoVersionsMap(nullptr), video.uuid());
}

// The first lookup may run the whole version read, without a way to cancel it; once
// _videoVersionMap is kept, lookups are answered from there.
std::shared_ptr<VideoVersionDefinition> ApertureCatalogHelper::videoVersion(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _videoVersionMap, uuid, [&] { videoVersions(nullptr); });
}

} // namespace quor

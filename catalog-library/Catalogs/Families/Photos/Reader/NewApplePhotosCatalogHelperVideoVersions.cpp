/*
 * Builds one version per video from the list that videos() returns, in a single database read, and
 * keeps the finished map under _cacheMutex. The full list, the lookup by master and the lookup by
 * uuid all go through videoVersionsMap, so the first of them pays for the scan. Keyword ids land
 * in a second map, _kwvMap, as a side effect of that scan; versionKeywordIds only looks there and
 * starts nothing.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "database/Database.h"

// The one version of each video: the asset row is both master and version, so the version takes the
// video's geometry, paths and dates, reads the row again for its own pixel size, adjustment flag,
// title and metadata, and registers the asset's keywords under its own uuid.

namespace quor {

using Q = NewApplePhotosSQLQueries;
namespace reader = new_apple_photos_reader;

// The ids come from the asset key map plus the suffix, so no version is built: uuid "AB12" gives
// "AB12-MV".
std::set<std::string> NewApplePhotosCatalogHelper::videoVersionIds() {
    std::set<std::string> ids;
    for (const auto& [uuid, key] : videoAssetsUUIDToPK())
        ids.insert(uuid + std::string(kNewApplePhotosVersionSuffix));
    return ids;
}

// Nullopt means cancelled or no open database. A read that throws still returns the versions
// finished so far, but does not keep them, so the next call scans again.
std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosVideoVersionDefinition>>>
NewApplePhotosCatalogHelper::videoVersionsMap(const CancellationRef& cancellation) {
    {
        // Held only while looking at the kept map, because videos() below locks the same mutex.
        // Two callers that both find nothing each scan, and the later result replaces the earlier.
        std::lock_guard lock(_cacheMutex);
        if (_videoVersionsMap)
            return _videoVersionsMap;
    }
    const auto videoList = videos(cancellation);
    // A cancelled videos() returns an empty list; going on would keep an empty map as if the
    // library had no videos.
    if (reader::isCancelled(cancellation))
        return std::nullopt;
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    std::map<std::string, std::shared_ptr<NewApplePhotosVideoVersionDefinition>> map;
    std::map<std::string, std::vector<std::int64_t>> keywords;
    bool keepReading = true;
    bool failed = false;
    const auto folders = libraryFolders();
    const auto currentSchema = schema();
    const auto& keywordText =
        currentSchema->renderedText(new_apple_photos_sql::allKeywordInVersionsQuery(isMontereyLibrary()));
    try {
        pool->read([&](Database& db) {
            beginReadProgress(*this, ProgressScope::videoScanning,
                              static_cast<std::int64_t>(videoList.size()));
            // The last argument, the import sessions in videos(), is empty here: this reader
            // serves only the columns and metadata of version rows.
            reader::AssetRowReader rows(db, *currentSchema, folders, {});
            // Without the adjustment flag the row is not read: said when the library was loaded.
            std::optional<reader::ScanStatement> versionRows;
            if (const auto& versionText = currentSchema->renderedText(Q::versionQuery))
                versionRows.emplace(db, *versionText);
            // Both statements are made once, before the loop, and run again for each video's
            // modelId.
            std::optional<reader::ScanStatement> keywordRows;
            if (keywordText)
                keywordRows.emplace(db, *keywordText);
            std::int64_t counter = 0;
            for (const auto& listed : videoList) {
                const auto video = std::dynamic_pointer_cast<NewApplePhotosVideoMasterDefinition>(listed);
                if (!video)
                    continue;
                if (reader::isCancelled(cancellation)) {
                    keepReading = false;
                    break;
                }
                auto version = std::make_shared<NewApplePhotosVideoVersionDefinition>(
                    video->_uuid + std::string(kNewApplePhotosVersionSuffix), video->_uuid);
                // Stands unless the row read below has a title.
                version->_versionName = reader::untitledVersionName();
                version->orientation = video->orientation;
                version->masterOrientation = video->orientation;
                version->masterFileWidth = video->_fileWidth;
                version->masterFileHeight = video->_fileHeight;
                version->masterPixelWidth = video->pixelWidth();
                version->masterPixelHeight = video->pixelHeight();
                version->imageEnclosingFolderPath = video->imageEnclosingFolderPath;
                version->masterPath = video->_videoPath;
                // The uuid is checked to be a UUID when the video is read: the names stay in their folders.
                version->previewPath = folders->render(video->_uuid, "_1_201_a", "heic");
                // These paths are put together without looking at the disk, so the file may not
                // exist. With the derivatives folder "/L/d", uuid "AB12" gives
                // "/L/d/A/AB12_1_100_o.jpeg".
                version->fullSizeUneditedOriginalPreviewPath =
                    folders->derivative(video->_uuid, "_1_100_o", "jpeg");
                version->thumbnailPath = folders->derivative(video->_uuid, "_1_105_c", "jpeg");
                version->miniThumbnailPath = folders->miniThumbnail(video->_uuid, "_4_5005_c", "jpeg");
                version->captureDate = video->_captureDate;
                version->videoFormat = video->videoFormat;
                version->duration = video->_duration;

                // Without the statement, or without a row, the version keeps its default name and
                // gets no pixel size or metadata from here.
                if (versionRows)
                    versionRows->forEachRow(video->modelId, [&](const Row& row) {
                        using C = reader::AssetColumns;
                        const auto& columns = rows.versionColumns(row);
                        version->pixelWidth = columns.required<std::optional<double>>(row, C::width);
                        version->pixelHeight = columns.required<std::optional<double>>(row, C::height);
                        // A null compares unequal to 1, so it counts as not adjusted, as 0 does.
                        version->hasAdjustments =
                            columns.required<std::optional<std::int64_t>>(row, C::hasAdjustments) == 1;
                        if (const auto title = columns.required<std::optional<std::string>>(row, C::title))
                            version->_versionName = title;
                        // Comes after the pixel size is set, since the metadata is made from the
                        // version's own size and capture date.
                        version->metadata = rows.versionMetadata(row, video->modelId, video->metadata.get(),
                                                                 version->captureDate, version->pixelWidth,
                                                                 version->pixelHeight);
                        // One asset row makes one version, so the scan ends at the first row.
                        return false;
                    });
                // Indexing creates the entry even when the video has no keywords;
                // versionKeywordIds can then answer with an empty list instead of nullopt.
                auto& ids = keywords[version->_uuid];
                if (keywordRows)
                    reader::appendKeywordIds(keywordRows->statement(), video->modelId, ids);
                // The pointer is moved from here, so whatever needs the version or its uuid has to
                // come before this line.
                map.insert_or_assign(version->_uuid, std::move(version));
                updateProgress(ProgressScope::videoScanning, ++counter);
            }
        });
    } catch (const std::exception&) {
        noteFailedVersionsRead("_videoVersionsToMasterMap(with:)", "video versions");
        failed = true;
    }
    std::lock_guard lock(_cacheMutex);
    // Done for cancelled and failed scans too. Assigning replaces the whole list of a uuid, so a
    // second scan does not double its ids, and entries of other uuids stay.
    for (auto& [uuid, ids] : keywords)
        _kwvMap.insert_or_assign(uuid, std::move(ids));
    if (!keepReading || failed)
        return keepReading ? std::optional(map) : std::nullopt;
    // The map is copied for the caller, but both copies point to the same version objects.
    _videoVersionsMap = map;
    return map;
}

HasVideoVersions::VideoVersions
NewApplePhotosCatalogHelper::videoVersions(const CancellationRef& cancellation) {
    const auto map = videoVersionsMap(cancellation);
    // Cancellation and a missing database look the same to the caller as a library without videos.
    return map ? kept_reads::valuesOf<VideoVersions>(*map) : VideoVersions{};
}

// Nullopt for a master of another type or one whose version is not found; otherwise a list of
// exactly one.
std::optional<HasVideoVersions::VideoVersions>
NewApplePhotosCatalogHelper::videoVersions(const VideoMasterDefinition& video) {
    if (dynamic_cast<const NewApplePhotosVideoMasterDefinition*>(&video) == nullptr)
        return std::nullopt;
    const auto version = videoVersion(video.uuid() + std::string(kNewApplePhotosVersionSuffix));
    if (!version)
        return std::nullopt;
    return VideoVersions{version};
}

// Expects the version's uuid, suffix included. With no cancellation to pass on, a first call runs
// the whole scan to its end.
std::shared_ptr<VideoVersionDefinition> NewApplePhotosCatalogHelper::videoVersion(const std::string& uuid) {
    return kept_reads::valueIn(videoVersionsMap(nullptr), uuid);
}

// Nullopt means no scan has recorded this uuid yet; an empty list means it was recorded without
// keywords.
std::optional<std::vector<std::int64_t>>
NewApplePhotosCatalogHelper::versionKeywordIds(const std::string& uuid) const {
    std::lock_guard lock(_cacheMutex);
    const auto found = _kwvMap.find(uuid);
    if (found == _kwvMap.end())
        return std::nullopt;
    return found->second;
}

} // namespace quor

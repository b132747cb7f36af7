#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "database/Database.h"

#include <cmath>
#include <exception>

// The video masters: the movie rows, read like the masters but without any read of the files
// themselves. A managed movie lies where its path location says, as a master does.

namespace quor {

namespace fs = std::filesystem;
namespace q = capture_one_sql_query;

std::set<std::string> CaptureOneCatalogHelper::videoIds() {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    const auto sql = q::rawValue(CaptureOneSQLQuery::VideosID);
    try {
        pool->read([&](Database& db) {
            db.forEachRow(sql, {}, [&](const Row& row) {
                const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                if (key && entity)
                    ids.insert(uuid(*entity, *key));
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "videoIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
    }
    return ids;
}

HasVideos::Videos CaptureOneCatalogHelper::videos(const CancellationRef& cancellation) {
    {
        std::lock_guard lock(_stateMutex);
        if (_videoMap) {
            Videos cached;
            for (const auto& [id, video] : *_videoMap)
                cached.push_back(video);
            return cached;
        }
    }
    VideoMap read;
    bool keepGoing = true;
    bool failed = false;
    auto trie = std::make_shared<FilePathTrie>(true);
    const auto pool = dbQueue.load();
    if (pool) {
        try {
            pool->read([&](Database& db) {
                const auto locations = pathLocations();
                LocationFolders folders(*_volumeProvider);
                std::int64_t expected =
                    fetchIntValue(db, q::rawValue(CaptureOneSQLQuery::VideoQueryCount)).value_or(1);
                if (expected <= 0)
                    expected = 1;
                beginVideoReadProgress(*this, expected, false);
                std::int64_t counter = 0;
                // The metadata statement is prepared once, when the first video needs it, and both
                // statements' columns are found on their first rows, as the master read does.
                capture_one_metadata::MasterMetadataColumns metadataColumns;
                std::unique_ptr<Statement> iptcStatement;
                db.forEachRow(q::rawValue(CaptureOneSQLQuery::VideoQuery), {}, [&](const Row& row) {
                    if (cancellation && cancellation->isCancelled())
                        keepGoing = false;
                    const auto locationKey = row.get<std::optional<std::int64_t>>("pathLocation");
                    if (!locationKey)
                        return keepGoing;
                    const auto found = locations.find(*locationKey);
                    if (found == locations.end())
                        return keepGoing;
                    const ZPATHLOCATION& location = found->second;
                    const auto modelId = row.get<std::optional<std::int64_t>>("modelId");
                    const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                    if (!modelId || !entity)
                        return keepGoing;
                    const std::string id = uuid(*entity, *modelId);
                    const auto fileName = row.get<std::optional<std::string>>("imagePath");
                    FilePath built;
                    const PathOutcome outcome =
                        fileName ? filePath(location, *fileName, folders, built) : PathOutcome::noPath;
                    if (outcome == PathOutcome::noPath) {
                        QUOR_CATALOG_LOG(LogLevel::severe, "videos(with:)", "{}{}", capture_one_log::noPath,
                                         id);
                        addReadIssue(
                            id,
                            "the video's file path is missing or leaves its folder; the video is left out");
                        return keepGoing;
                    }

                    auto video = std::make_shared<CaptureOneVideoMasterDefinition>();
                    video->modelId = *modelId;
                    video->_uuid = id;
                    video->_name = row.get<std::optional<std::string>>("name").value_or("");
                    video->_captureDate =
                        capture_one_reader::captureDate(row.get<std::optional<double>>("imageDate"));
                    video->_fileIsReference = location.ZISRELATIVE && !*location.ZISRELATIVE;
                    video->imagePath = fileName;
                    video->pathLocation = location.ZRELATIVEPATH;
                    if (outcome == PathOutcome::built) {
                        video->_videoPath = built.path;
                        video->imageEnclosingFolderPath = std::move(built.enclosingFolder);
                        if (built.referencedFolder && built.newFolder)
                            trie->insert(*built.referencedFolder);
                    }
                    const std::string extension = fs::path(*fileName).extension().string();
                    video->videoFormat = video_type::fromFileExtension(
                        extension.empty() ? std::nullopt
                                          : std::optional<std::string_view>(extension.substr(1)));
                    video->isSupportedFormat = true;
                    const auto width = row.get<std::optional<double>>("masterWidth");
                    const auto height = row.get<std::optional<double>>("masterHeight");
                    video->_fileWidth = width && height ? *width : 0.0;
                    video->_fileHeight = width && height ? *height : 0.0;
                    const auto rotation = row.get<std::optional<double>>("rotation");
                    video->_rotation = rotation && std::isfinite(*rotation) && std::fabs(*rotation) < 1e9
                                           ? std::llround(*rotation)
                                           : 0;
                    const auto size = row.get<std::optional<std::int64_t>>("fileSize");
                    video->_fileSize =
                        size ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, *size)) : 0;

                    std::shared_ptr<CaptureOnePhotoMetadata> metadata;
                    const auto variant = row.get<std::optional<std::int64_t>>("ZMASTERVARIANT_PK");
                    bool foundIPTC = false;
                    if (!variant) {
                        QUOR_CATALOG_LOG(LogLevel::severe, "videos(with:)", "{}",
                                         capture_one_log::numbered(capture_one_log::noVariantPK, *modelId));
                    } else {
                        if (!iptcStatement)
                            iptcStatement =
                                db.makeStatement(q::rawValue(CaptureOneSQLQuery::MasterMetaDataQuery));
                        iptcStatement->forEachRow({*variant}, [&](const Row& iptc) {
                            foundIPTC = true;
                            metadata = capture_one_metadata::makeMasterMetadata(metadataColumns, row, &iptc);
                            return false;
                        });
                        if (!foundIPTC)
                            QUOR_CATALOG_LOG(
                                LogLevel::severe, "videos(with:)", "{}",
                                capture_one_log::numbered(capture_one_log::noIPTCData, *variant));
                    }
                    if (!foundIPTC)
                        metadata = capture_one_metadata::makeMasterMetadata(metadataColumns, row, nullptr);
                    if (metadata) {
                        video->caption = metadata->caption();
                        video->copyright = metadata->rights();
                    }
                    video->metadata = metadata;

                    if (outcome == PathOutcome::built) {
                        read[id] = video;
                    } else {
                        QUOR_CATALOG_LOG(LogLevel::error, "videos(with:)",
                                         "The master {} was skipped because of an error/inconsistency in the "
                                         "processing of the DB data.",
                                         video->description());
                        addReadIssue(id, "the video's referenced folder has no root; the video is left out");
                    }
                    ++counter;
                    updateReadProgress(counter, ProgressScope::videoScanning);
                    return keepGoing;
                });
            });
        } catch (const std::exception&) {
            failed = true;
            QUOR_CATALOG_LOG(LogLevel::severe, "videos(with:)", "{}",
                             capture_one_log::catalogErrorWithSeparator(
                                 capture_one_log::videos, catalogUrl.string(),
                                 capture_one_log::videosSeparator, describe(std::current_exception())));
        }
    }

    Videos answer;
    std::lock_guard lock(_stateMutex);
    _videoFolderRootTrie = trie;
    if (!failed) {
        for (const auto& path : trie->computeClusterNodes())
            _videoRootFolders.insert_or_assign(path, MasterRootFolder(path));
    }
    if (!keepGoing) {
        _videoMap.reset();
        return answer;
    }
    for (const auto& [id, video] : read)
        answer.push_back(video);
    // A read that failed on a statement answers what it read but is not kept.
    if (!failed)
        _videoMap = std::move(read);
    return answer;
}

std::shared_ptr<VideoMasterDefinition> CaptureOneCatalogHelper::video(const std::string& uuid) {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _videoMap.has_value();
    }
    if (!read)
        videos(nullptr);
    std::lock_guard lock(_stateMutex);
    if (!_videoMap)
        return nullptr;
    const auto found = _videoMap->find(uuid);
    return found == _videoMap->end() ? nullptr : found->second;
}

std::vector<std::string> CaptureOneCatalogHelper::videoFolders() {
    video("");
    std::lock_guard lock(_stateMutex);
    return _videoFolderRootTrie ? _videoFolderRootTrie->paths() : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> CaptureOneCatalogHelper::videoFolders(const std::string& under) {
    video("");
    std::lock_guard lock(_stateMutex);
    if (!_videoFolderRootTrie)
        return std::nullopt;
    return _videoFolderRootTrie->paths(under);
}

std::vector<MasterRootFolder> CaptureOneCatalogHelper::videoRootFolders() {
    video("");
    std::lock_guard lock(_stateMutex);
    std::vector<MasterRootFolder> folders;
    for (const auto& [path, folder] : _videoRootFolders)
        folders.push_back(folder);
    return folders;
}

std::optional<MasterRootFolder>
CaptureOneCatalogHelper::videoRootFolder(const std::string& containing) const {
    std::lock_guard lock(_stateMutex);
    if (!_videoFolderRootTrie)
        return std::nullopt;
    const auto cluster = _videoFolderRootTrie->clusterPath(fs::path(containing).parent_path().string());
    if (!cluster)
        return std::nullopt;
    const auto found = _videoRootFolders.find(*cluster);
    if (found == _videoRootFolders.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::vector<std::string>> CaptureOneCatalogHelper::videoRootFolderPaths() {
    std::vector<std::string> paths;
    for (const auto& folder : videoRootFolders())
        paths.push_back(folder.path());
    // Managed files lie inside the document, which is their root.
    bool managed = false;
    {
        std::lock_guard lock(_stateMutex);
        if (_videoMap) {
            for (const auto& [id, video] : *_videoMap)
                managed = managed || !video->fileIsReference();
        }
    }
    if (managed)
        paths.push_back(catalogUrl.string());
    return paths;
}

} // namespace quor

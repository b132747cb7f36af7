/*
 * Reads the movie rows of a Capture One catalog into video records, keeps them in _videoMap and
 * answers lookups and folder questions from them. videos() does the reading: it pairs a row with
 * its path location, builds the file path, attaches metadata and collects referenced folders in a
 * trie. It then stores the trie and the map under _stateMutex, which it does not hold while it
 * reads the database. The lookup by id and the folder lists go through that read first, whereas
 * videoRootFolder() only consults the roots already gathered. videoIds() runs a query of its own.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "database/Database.h"

#include <cmath>
#include <exception>

// The video masters: the movie rows, read like the masters but without any read of the files
// themselves. A managed movie lies where its path location says, as a master does.

namespace quor {

namespace fs = std::filesystem;
namespace q = capture_one_sql_query;

// The query text is a constant with no parameters, so the argument list stays empty. The callback
// only logs the failed statement.
std::set<std::string> CaptureOneCatalogHelper::videoIds() {
    const auto sql = q::rawValue(CaptureOneSQLQuery::VideosID);
    return keyedIds(sql, {}, [&] {
        QUOR_CATALOG_LOG(LogLevel::error, "videoIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
    });
}

// Answers from the kept map when there is one; otherwise it reads the whole catalog into local
// variables and stores them at the end. A cancelled read gives an empty answer, a failed one gives
// the videos read before the failure.
HasVideos::Videos CaptureOneCatalogHelper::videos(const CancellationRef& cancellation) {
    if (auto kept = kept_reads::keptValuesOf<Videos>(_stateMutex, _videoMap))
        return std::move(*kept);
    // Filled without the lock and moved into _videoMap only at the end, so other threads never see
    // a half-read map.
    VideoMap read;
    bool keepGoing = true;
    bool failed = false;
    // A fresh trie for this read, so folders of an earlier read cannot linger in it. It is
    // declared outside the try block because it is stored even after a failure.
    auto trie = std::make_shared<FilePathTrie>(true);
    // Loaded once, so that the null test and the read below use the same pool.
    const auto pool = dbQueue.load();
    if (pool) {
        try {
            pool->read([&](Database& db) {
                const auto locations = pathLocations();
                // One object serves all rows, which lets filePath() report through newFolder
                // whether a folder has already come up in this read.
                LocationFolders folders(*_volumeProvider);
                std::int64_t expected =
                    fetchIntValue(db, q::rawValue(CaptureOneSQLQuery::VideoQueryCount)).value_or(1);
                // Keeps the progress total at 1 or more: a missing, zero or negative count all end
                // as 1.
                if (expected <= 0)
                    expected = 1;
                beginVideoReadProgress(*this, expected, false);
                std::int64_t counter = 0;
                // The metadata statement is prepared once, when the first video needs it, and both
                // statements' columns are found on their first rows, as the master read does.
                capture_one_metadata::MasterMetadataColumns metadataColumns;
                std::unique_ptr<Statement> iptcStatement;
                db.forEachRow(q::rawValue(CaptureOneSQLQuery::VideoQuery), {}, [&](const Row& row) {
                    // Cancelling does not leave the row at once. The current row is finished, then
                    // returning keepGoing as false stops the iteration, and the result is thrown
                    // away after the loop.
                    if (cancellation && cancellation->isCancelled())
                        keepGoing = false;
                    const auto locationKey = row.get<std::optional<std::int64_t>>("pathLocation");
                    // Rows without a location, or with a key not in the location table, are passed
                    // over without a log entry and do not advance the progress counter.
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
                    // Entity and row key together make the id, which is also the key of the map
                    // and the name used in the issues reported below.
                    const std::string id = uuid(*entity, *modelId);
                    const auto fileName = row.get<std::optional<std::string>>("imagePath");
                    FilePath built;
                    // A missing file name counts as noPath. Rows with that outcome return just
                    // below, so fileName can be dereferenced without a test from there on.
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
                    // True only when the flag is present and 0. A null flag counts as managed, not
                    // as referenced.
                    video->_fileIsReference = location.ZISRELATIVE && !*location.ZISRELATIVE;
                    video->imagePath = fileName;
                    video->pathLocation = location.ZRELATIVEPATH;
                    // Any outcome other than built leaves the path fields unset; such a record is
                    // still completed, because its description is needed for the note written when
                    // it is left out.
                    if (outcome == PathOutcome::built) {
                        video->_videoPath = built.path;
                        video->imageEnclosingFolderPath = std::move(built.enclosingFolder);
                        // Only referenced folders go into the trie, and only when newFolder is
                        // set, so many movies in one folder do not cause repeated inserts.
                        if (built.referencedFolder && built.newFolder)
                            trie->insert(*built.referencedFolder);
                    }
                    const std::string extension = fs::path(*fileName).extension().string();
                    // The extension comes with its dot, so "clip.MOV" yields ".MOV" and substr(1)
                    // passes on "MOV". A name without an extension passes nothing; the test also
                    // keeps substr(1) from throwing on an empty text.
                    video->videoFormat = video_type::fromFileExtension(
                        extension.empty() ? std::nullopt
                                          : std::optional<std::string_view>(extension.substr(1)));
                    video->isSupportedFormat = true;
                    const auto width = row.get<std::optional<double>>("masterWidth");
                    const auto height = row.get<std::optional<double>>("masterHeight");
                    // The size is taken as a pair: a width of 1920 with no height is stored as 0
                    // by 0, not as half a size.
                    video->_fileWidth = width && height ? *width : 0.0;
                    video->_fileHeight = width && height ? *height : 0.0;
                    const auto rotation = row.get<std::optional<double>>("rotation");
                    // llround has no defined result for NaN, infinity or values too large for its
                    // type, so those become 0 first. An angle of 89.6 is stored as 90.
                    video->_rotation = rotation && std::isfinite(*rotation) && std::fabs(*rotation) < 1e9
                                           ? std::llround(*rotation)
                                           : 0;
                    const auto size = row.get<std::optional<std::int64_t>>("fileSize");
                    // A negative size is raised to 0 before the cast; cast directly, -1 would
                    // become the largest 64-bit number.
                    video->_fileSize =
                        size ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, *size)) : 0;

                    std::shared_ptr<CaptureOnePhotoMetadata> metadata;
                    const auto variant = row.get<std::optional<std::int64_t>>("ZMASTERVARIANT_PK");
                    bool foundIPTC = false;
                    // A missing variant is logged but does not drop the video; its metadata is
                    // then made from the movie row alone.
                    if (!variant) {
                        QUOR_CATALOG_LOG(LogLevel::severe, "videos(with:)", "{}",
                                         capture_one_log::numbered(capture_one_log::noVariantPK, *modelId));
                    } else {
                        if (!iptcStatement)
                            iptcStatement =
                                db.makeStatement(q::rawValue(CaptureOneSQLQuery::MasterMetaDataQuery));
                        // Returning false stops after the first row, so one metadata row is used
                        // even if the variant has several.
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
                    // Covers both cases, no variant and a variant without a metadata row. The null
                    // argument tells the builder that only the movie row is available.
                    if (!foundIPTC)
                        metadata = capture_one_metadata::makeMasterMetadata(metadataColumns, row, nullptr);
                    if (metadata) {
                        // Copied into the record's own fields, so they are not looked up in the
                        // metadata again when asked for.
                        video->caption = metadata->caption();
                        video->copyright = metadata->rights();
                    }
                    video->metadata = metadata;

                    // Only videos with a built path enter the map. If two rows gave the same id,
                    // the later one would replace the earlier.
                    if (outcome == PathOutcome::built) {
                        read[id] = video;
                    } else {
                        noteLeftOut("videos(with:)", video->description(), id,
                                    "the video's referenced folder has no root; the video is left out");
                    }
                    // Counts rows that got this far, including those just left out, but not those
                    // that returned early, so the count may end below the expected total.
                    ++counter;
                    updateReadProgress(counter, ProgressScope::videoScanning);
                    return keepGoing;
                });
            });
        } catch (const std::exception&) {
            // The exception stops here and is not passed to the caller. Videos read before it
            // remain in the local map.
            failed = true;
            QUOR_CATALOG_LOG(LogLevel::severe, "videos(with:)", "{}",
                             capture_one_log::catalogErrorWithSeparator(
                                 capture_one_log::videos, catalogUrl.string(),
                                 capture_one_log::videosSeparator, describe(std::current_exception())));
        }
    }

    // Taken only now that the database work is done. Roots and map change under this one lock, so
    // a reader holding it sees them together.
    std::lock_guard lock(_stateMutex);
    if (failed)
        _videoRoots.setTrie(trie);
    else
        _videoRoots.adopt(trie);
    // The roots are already stored at this point, but the map is cleared, so the next call reads
    // again instead of taking a partial list as complete.
    if (!keepGoing) {
        _videoMap.reset();
        return {};
    }
    // Must be built before the map is moved from below, or the answer would be taken from an
    // emptied map.
    Videos answer = kept_reads::valuesOf<Videos>(read);
    // A read that failed on a statement answers what it read but is not kept.
    if (!failed)
        _videoMap = std::move(read);
    return answer;
}

// The read is started without a cancellation, so a lookup cannot be answered from a read that was
// stopped halfway.
std::shared_ptr<VideoMasterDefinition> CaptureOneCatalogHelper::video(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _videoMap, uuid, [&] { videos(nullptr); });
}

// The lookup is made only for its side effect, the read that fills _videoRoots; its result is
// dropped. It has to come before the lock, because videos() takes _stateMutex itself.
std::vector<std::string> CaptureOneCatalogHelper::videoFolders() {
    video("");
    std::lock_guard lock(_stateMutex);
    return _videoRoots.folders();
}

std::optional<std::vector<std::string>> CaptureOneCatalogHelper::videoFolders(const std::string& under) {
    video("");
    std::lock_guard lock(_stateMutex);
    return _videoRoots.folders(under);
}

std::vector<MasterRootFolder> CaptureOneCatalogHelper::videoRootFolders() {
    video("");
    std::lock_guard lock(_stateMutex);
    return _videoRoots.rootFolders();
}

// Being const, it starts no read, so before the first read it can only answer from whatever
// _videoRoots holds. It asks by folder: "/Media/Trip/clip.mov" is looked up as "/Media/Trip".
std::optional<MasterRootFolder>
CaptureOneCatalogHelper::videoRootFolder(const std::string& containing) const {
    std::lock_guard lock(_stateMutex);
    return _videoRoots.rootFolderOf(fs::path(containing).parent_path().string());
}

std::optional<std::vector<std::string>> CaptureOneCatalogHelper::videoRootFolderPaths() {
    // This call comes first because it triggers the read that fills _videoMap, which the test for
    // managed files then inspects.
    auto paths = pathsOf(videoRootFolders());
    // Managed files lie inside the document, which is their root.
    if (kept_reads::anyManaged(_stateMutex, _videoMap))
        paths.push_back(catalogUrl.string());
    return paths;
}

} // namespace quor

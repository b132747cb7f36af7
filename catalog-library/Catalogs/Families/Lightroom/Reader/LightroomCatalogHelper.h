#pragma once

// The reader of a Lightroom Classic catalog (".lrcat", one SQLite file with Lightroom's own tables),
// on the pooled reader base: the source is opened strictly read-only in place, or read from a private
// copy when the base finds a "-wal", "-journal" or lock file beside it, when Lightroom holds it open
// (its ".lrcat.lock" file exists), or when the caller forces a copy. It is never written.
//
// Load reads what every later question needs: the folder and interned-value caches, the volumes,
// the collection sets, the import sessions, the keyword tree, the face regions of every version and
// the change tags of the masters. Everything per image (masters, versions, videos, stacks, persons,
// the summary and the signature) is read on first request and kept for the reader's life.
//
// Each kind of object lives in its own source file: LightroomCatalogHelper.cpp (construction and
// load), …Keywords, …Summary, …Masters, …Versions, …Progress, …Videos, …VideoVersions,
// …Collections, …Volumes, …Stacks, …Timeline, …ImportSessions, …Faces.
//
// Threads: every operation runs on its caller's thread; each database access is one read on the
// base's pool. The maps that later reads fill and others read (masters, versions, the keywords of
// each version, the id maps, the caches of the other kinds) are guarded by `_stateMutex`, never held
// across a database read or a call out of the reader (master trigger, progress observers). A read
// that fails or is cancelled leaves its cache absent, so a later call reads again.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomFaces.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomMasterDefinition.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionDefinition.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionKeywords.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "catalog-library/Catalogs/Model/MasterRootFolder.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Types/CountOnDate.h"
#include "database/DatabaseValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

class Database;
class Progress;
class Row;

// The reader's records of the other kinds, each declared in its own header.
class LightroomImportDefinition;
class LightroomVideoMasterDefinition;
class LightroomVideoVersionDefinition;
class LightroomStackDefinition;
class LightroomFileVolume;
class LightroomAlbumDefinition;
class LightroomOrganizationFolder;
class LightroomPreviews;

// A master-row filter of a partial master read (the row of the masters statement).
using LightroomMasterRowFilter = std::function<bool(const Row& row)>;

class LightroomCatalogHelper : public GRDBDatabaseCatalogHelper,
                               public virtual HasPreviews,
                               public virtual HasVolumes,
                               public virtual HasImportSessions,
                               public virtual HasVersions,
                               public virtual HasAlbums,
                               public virtual HasOrganizationFolders,
                               public virtual HasKeywords,
                               public virtual HasVideoKeywords,
                               public virtual HasStacks,
                               public virtual HasFacesInVersions,
                               public virtual HasVideos,
                               public virtual HasVideoVersions,
                               public virtual HasTimeline,
                               public virtual HasReadIssues {
public:
    using HasMasters::masters;
    using HasVersions::versions;
    using HasVideoVersions::videoVersions;

    // Keyed by views of each record's own uuid, so that a catalog's uuids are not held twice.
    using MasterMap = std::map<std::string_view, std::shared_ptr<LightroomMasterDefinition>>;
    using VersionMap = std::map<std::string_view, std::shared_ptr<LightroomVersionDefinition>>;
    using VersionList = std::vector<std::shared_ptr<LightroomVersionDefinition>>;
    using VersionsForMasterMap = std::map<std::string, VersionList>;

    // The registry row's reader maker: the reader of the catalog file at `location`, or why not.
    [[nodiscard]] static CatalogReaderMaker maker();

    LightroomCatalogHelper();
    ~LightroomCatalogHelper() override;

    // --- HasReadIssues: the rows of the record tables that could not be decoded and were left out
    // (the folder and interned tables read at load, the masters' rows once the masters were read),
    // each named by its table and id_local and the column at fault, never by a stored value.
    std::vector<CatalogReadIssue> readIssues() const override;

    // --- Files of the catalog (Name.lrcat)
    std::optional<std::filesystem::path> mainDatabaseUrl() const override { return catalogUrl; }
    // Name.lrcat-wal beside the catalog.
    std::optional<std::filesystem::path> walDatabaseUrl() const override;
    // Name.lrcat.lock beside the catalog: Lightroom's mark that it has the catalog open.
    std::optional<std::filesystem::path> lockFileUrl() const override;
    // True for forceCopy; otherwise whether Lightroom holds the catalog open.
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
    // Whether the lock file exists (there is no running Lightroom to ask on this system).
    bool isCurrentlyOpenInApp() override;
    bool catalogIsAPackage() const override { return false; }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    // The catalog file's name without its last extension (My.Photos.lrcat gives My.Photos).
    std::string getCatalogName() const override;

    // --- Summary and signature (LightroomCatalogHelperSummary.cpp); both built once with the
    // database open. getInfo() without an open database answers an empty Lightroom summary that is
    // not kept; signature() answers null.
    CatalogInfo getInfo() override;
    std::optional<CatalogInfo> summary();
    std::shared_ptr<const CatalogSignature> signature() override;
    // The variable "ozAutoSyncEnabled" as a truth value; false without an open database.
    bool isCloudSyncEnabled();
    // The approximate megabytes (2^20 bytes) of the catalog's image files, from the pixel counts per
    // bit depth and format, added to `total` (one read on `db`).
    static void addSizeEstimate(Database& db, std::uint64_t& total);
    // The application version of a database version text ("0500006" gives 5.0.6).
    static std::optional<SemanticVersion> appVersion(std::string_view databaseVersion);

    // The raw value of one row of Adobe_variablesTable; nothing without an open database, a row or
    // its `value` column, and when the read fails.
    std::optional<DatabaseValue> variableValue(const std::string& name);

    // --- HasKeywords (LightroomCatalogHelperKeywords.cpp)
    std::shared_ptr<KeywordManager> keywordManager() override { return _kwm; }
    // The keywords of a version read so far; nothing before the versions are read.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;
    // The keywords of a video version read so far (videos are images to Lightroom, tagged the
    // same way); nothing before the video versions are read.
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) override;

    // --- HasMasters (LightroomCatalogHelperMasters.cpp)
    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    // A read of the masters whose row `filter` keeps (all without one); only an unfiltered read that
    // ends without cancellation or failure is kept.
    Masters masters(const CancellationRef& cancellation, const LightroomMasterRowFilter& filter);
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    std::vector<std::string> masterPaths(const std::string& folderPath) override;
    // The absolute paths of the folders holding masters (root path joined with the folder's path).
    std::vector<std::string> masterFolders();
    // Those below `path`, compared by whole path components.
    std::vector<std::string> masterFolders(const std::string& path);
    std::vector<MasterRootFolder> masterRootFolders();
    // The root folder holding `path` (whole path components), nothing when none does.
    std::optional<std::string> masterRootFolder(const std::string& containing);
    // The estimated size of the masters in bytes, and true (it is an estimate).
    std::pair<std::optional<std::uint64_t>, bool> mastersSize();
    // id_local -> id_global of every image that is no virtual copy (videos included); read once and
    // shared, not copied, with each read that needs it.
    std::shared_ptr<const std::map<std::int64_t, std::string>> masterLocalGlobalMap(Database& db);

    // --- HasVersions (LightroomCatalogHelperVersions.cpp)
    std::set<std::string> versionIds();
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    bool hasVersion(const std::string& uuid);
    // The versions of one master, read on their own (kept apart from the full read).
    std::optional<Versions> incrementalVersions(const MasterDefinition& master);
    // The number of masters read so far.
    std::int64_t loadedMasterCount();

    // --- HasPreviews (LightroomCatalogHelperPreviews.cpp): the previews of a version read by this
    // reader from the catalog's previews bundle; nothing for any other version.
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override;
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override;

    // --- HasImportSessions (LightroomCatalogHelperImportSessions.cpp)
    ImportSessions importSessions() override;
    HasMasters::Masters mastersInImportSession(const ImportSessionDefinition* session) override;
    std::set<std::string> importSessionsIds();
    std::shared_ptr<ImportSessionDefinition> importSession(const std::string& uuid);
    std::shared_ptr<ImportSessionDefinition> importSessionForMaster(const std::string& masterUuid);
    ImportSessions importSessions(Date at, bool sameDay);
    HasMasters::Masters mastersWithoutImportSession();
    // The uuid of the import session whose AgLibraryImport.id_local is `importId` (as text), when the
    // import sessions hold it.
    std::optional<std::string> importSessionUuid(const std::string& importId);

    // --- Change digests (LightroomCatalogHelperTimeline.cpp, …ImportSessions.cpp)
    std::optional<std::string> importHash();
    std::optional<std::string> computeAlbumMetaHash();
    std::optional<std::string> computeAlbumContentHash();
    std::optional<std::string> computeAdjustmentHash();
    std::optional<std::string> computeMasterHash();
    std::optional<std::string> computeVersionHash();

    // --- HasAlbums, HasOrganizationFolders (LightroomCatalogHelperCollections.cpp)
    std::set<std::string> albumIds() override;
    Albums albums() override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;

    // --- Volumes (LightroomCatalogHelperVolumes.cpp)
    std::vector<std::shared_ptr<FileVolume>> volumes() override;
    std::int64_t masterCount(const FileVolume& volume) override;

    // --- HasStacks (LightroomCatalogHelperStacks.cpp)
    Stacks stacks() override;

    // --- HasFaces, HasFacesInVersions (LightroomCatalogHelperFaces.cpp)
    Faces faces() override;
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) override;
    DetectedFaces detectedFaces(const FaceDefinition& face) override;
    DetectedFaces detectedFacesInVersion(const VersionDefinition& version) override;
    std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition& version) override;

    // --- HasVideos, HasVideoVersions (LightroomCatalogHelperVideos.cpp, …VideoVersions.cpp)
    Videos videos(const CancellationRef& cancellation) override;
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;

    // --- The other questions of the collections, stacks, timeline, videos and faces files
    std::optional<bool> isRootFolder(const std::string& folderId);
    std::set<std::string> stackIds();
    std::shared_ptr<StackDefinition> stack(const std::string& uuid);
    // HasTimeline: one entry per capture instant of every image, the instants whose range the summary
    // gives (LightroomCatalogHelperTimeline.cpp); nothing without an open database.
    std::vector<CountOnDate> getPhotoDates() const override;
    std::set<std::string> videoIds();
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid);
    // The folders holding videos, and those at or below `root`; nothing without a video read.
    std::vector<std::string> videoFolders();
    std::optional<std::vector<std::string>> videoFolderPaths(const std::string& root);
    std::vector<MasterRootFolder> videoRootFolders();
    std::optional<MasterRootFolder> videoRootFolder(const std::string& videoPath);
    std::set<std::string> videoVersionIds();
    std::shared_ptr<VideoVersionDefinition> videoVersion(const std::string& uuid);
    // master uuid -> its video versions in row order; kept only when a read ends without failure or
    // cancellation.
    std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>>
    videoVersionsMap(const CancellationRef& cancellation);
    // Throws CatalogError::unsupportedVersion for a catalog older than Lightroom 3
    // (LightroomCatalogHelperDatabaseVersion.cpp).
    static constexpr std::uint64_t minimumSupportedMajorVersion = 3;
    void requireSupportedDatabaseVersion();

    // --- Read progress (LightroomCatalogHelperProgress.cpp). Nothing happens when the configuration
    // holds skipProgressMonitoring. The counts follow the base's rule (updateProgress).
    std::shared_ptr<Progress> startReadProgress(std::int64_t count, ProgressScope scope);
    void stepReadProgress(std::int64_t& counter, ProgressScope scope);
    void setReadProgress(std::int64_t value, ProgressScope scope);
    void finishVersionProgress();
    bool monitorsProgress() const { return _monitorsProgress; }

    // The smart-previews folder ("<name> Smart Previews.lrdata") and the previews folder
    // ("<name> Previews.lrdata") beside the catalog.
    std::filesystem::path smartPreviewsFolder() const;
    std::filesystem::path previewsFolder() const;

    const std::shared_ptr<LightroomCatalogMetadataValuesHelper>& metadataHelper() const {
        return _metadataHelper;
    }
    // master id_local -> MD5 of its virtual copies' uuids (filled by load).
    const std::map<std::int64_t, std::string>& masterVersionChangeTags() const {
        return _masterVersionChangeTag;
    }

protected:
    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    // The base's load, then the caches every later question needs (see the top of this file).
    bool performLoad(CatalogLoadingHint hint) override;

    // --- Load steps, in load order
    void loadFileVolumes();          // LightroomCatalogHelperVolumes.cpp
    void loadOrganizationFolders();  // LightroomCatalogHelperCollections.cpp
    void loadKeywords(Database& db); // LightroomCatalogHelperKeywords.cpp
    // The keywords of one version, photo or video, from the map the version reads fill.
    std::optional<std::vector<CatalogKeyword>> keywordsOf(const std::string& uuid);
    // Fills _facesForVersions; throws what the read throws (LightroomCatalogHelperFaces.cpp).
    void loadDetectedFaces(Database& db);
    void loadChangeTags(Database& db);

    // --- Versions
    // The versions of every master, or of `restrictTo` alone; nothing is kept when the read is
    // cancelled or fails.
    // The kept full read is handed out itself, not copied: a copy of every master's list costs as
    // much as the list.
    std::shared_ptr<const VersionsForMasterMap>
    versionsToMasterMap(const CancellationRef& cancellation, const LightroomMasterDefinition* restrictTo);
    // Where the versions of a read find their develop-settings records later: this reader's open
    // database, else (once it has been unloaded) the file it read.
    std::shared_ptr<const LightroomDevelopSource> makeDevelopSource(bool skipReadMetadataFromDisk);

    // The masters in reading order once a full read has kept them; nothing before.
    std::optional<std::vector<std::shared_ptr<LightroomMasterDefinition>>> cachedMasters() const;
    // The previews store of the catalog, made on first use.
    std::shared_ptr<LightroomPreviews> previewStore();

    // Guards every map below that a read fills after load.
    mutable std::mutex _stateMutex;

    // The rows the last full read of the masters left out because they could not be decoded.
    std::vector<std::string> _masterRowIssues;

    std::optional<CatalogInfo> _info;
    std::shared_ptr<CatalogSignature> _signature;
    std::optional<std::map<Date, std::shared_ptr<LightroomImportDefinition>>> _importDateMap;
    std::optional<std::map<std::string, std::shared_ptr<LightroomImportDefinition>>> _importMap;
    std::optional<std::map<std::string, std::vector<std::string>>> _importMasterMap;
    std::optional<MasterMap> _masterMap;
    // Masters in reading order (the values of _masterMap).
    std::vector<std::shared_ptr<LightroomMasterDefinition>> _masterList;
    std::optional<VersionMap> _versionMap;
    std::shared_ptr<const VersionsForMasterMap> _versionsForMasterMap;
    bool _monitorsProgress = true;
    std::shared_ptr<LightroomCatalogMetadataValuesHelper> _metadataHelper;
    std::optional<std::map<std::string, std::shared_ptr<LightroomStackDefinition>>> _stacks;
    std::shared_ptr<KeywordManager> _kwm;
    LightroomVersionKeywords _kwvMap;
    std::map<std::string, std::shared_ptr<LightroomFileVolume>> _fileVolumes;
    std::optional<std::map<std::string, std::shared_ptr<LightroomFaceDefinition>>> _photoFaces;
    std::shared_ptr<const std::map<std::int64_t, std::string>> _masterLocalGlobalMap;
    std::optional<std::map<std::string, std::shared_ptr<LightroomVersionDefinition>>> _incrementalVersionMap;
    std::optional<VersionsForMasterMap> _incrementalVersionsForMasterMap;
    std::map<std::int64_t, std::string> _masterVersionChangeTag;
    std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> _organizationFolders;
    std::optional<std::map<std::string, std::shared_ptr<LightroomVideoMasterDefinition>>> _videoMap;
    std::optional<std::map<std::string, std::shared_ptr<LightroomVideoVersionDefinition>>> _videoVersionMap;
    std::optional<std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>>>
        _videoVersionsForMasterMap;
    RootFolderIndex _videoRoots;
    std::map<std::string, std::vector<std::shared_ptr<LightroomDetectedFace>>> _facesForVersions;
    // Made on first use; one previews.db connection serves every call.
    std::shared_ptr<LightroomPreviews> _previews;
};

} // namespace quor

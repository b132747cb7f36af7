#pragma once

// The reader of Capture One catalogs: a "cocatalog" package holding a "cocatalogdb" database (the
// largest such file in the package or directly in one of its folders). CaptureOneSessionHelper reads
// sessions with it, changing only where the files lie.
//
// The source is never written: the reader base reads the database strictly read-only in place, or
// from a private copy when it has a "-wal" companion, the lock file "writelock" lies in the document,
// or the caller forces a copy. The database must be a regular file reached inside the document: a
// link leading out of it is refused (CatalogError::cannotLoad naming it), and so are FIFOs and
// devices.
//
// Load reads the small tables: the database version (ZVERSIONINFO), the entity numbering, the
// document's identity and kind, the three root collections, the groups, the volumes, the path
// locations and the keywords. The summary and the signature are built on first request and kept;
// the masters and videos are read on first request and kept, except after a cancelled or failed
// read (and, for the masters, a filtered one), which caches nothing so the next question reads
// again.
//
// Identifiers: every master, video, collection, import session, volume and keyword is
// "<catalog uuid>|<Z_ENT>|<Z_PK>". A document uuid that is empty or holds "|" would break every
// identifier's three pieces: it counts as absent and the random uuid of the reader stays.
//
// Paths from the catalog: a file name must be one path component; a managed file's path, normalised
// lexically, must stay inside the document; referenced roots go through PathMapping. A row failing
// these rules is skipped with "No path was defined for CaptureOne master with uuid: " and reported
// among the read issues.
//
// Each concern lives in its own source file: CaptureOneCatalogHelper.cpp (files, load, identifiers,
// entities, collection content, progress), …Summary (summary, application version, signature,
// timeline), …Keywords (thumbnails, keyword answers, previews, layer rows), …Masters (masters, their
// folders, file sizes, keyword ids), …Videos.
//
// Threads: every operation runs on its caller's thread and reads through the base's pool. The
// reader's maps are guarded by one mutex, never held across a database read or a call out of the
// reader (master trigger, progress observers).

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Catalogs/Model/MasterRootFolder.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Base/Date.h"
#include "core/Containers/FilePathTrie.h"
#include "core/Types/CountOnDate.h"
#include "platform/PathMapping/PathMapping.h"
#include "platform/Volumes/MountSnapshot.h"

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
#include <utility>
#include <vector>

namespace quor {

class Database;
class Row;

// A master-row filter of a partial read (a row of the master statement, read by column name).
using CaptureOneMasterRowFilter = std::function<bool(const Row& row)>;

namespace capture_one_reader {

// "<catalog uuid>|<entity>|<key>"; the empty text without a catalog uuid.
std::string uuid(std::int64_t pk, const std::optional<std::string>& catalogUUID, std::int64_t entity);
// The third piece (empty pieces dropped) as a decimal number; nothing with fewer than three pieces
// or when it is no number.
std::optional<std::int64_t> pk(std::string_view uuid);
// The entity of the second piece; Unknown with fewer than three pieces, no number or no entity.
CaptureOneEntity entity(std::string_view uuid);

// A file name from the catalog that is one path component: not empty, ".", "..", without "/" or NUL.
bool isSingleComponent(std::string_view name);
// The path of `relative` below `document`, normalised lexically; nothing when it leaves the document
// (an absolute relative part counts as leaving).
std::optional<std::filesystem::path> insideDocument(const std::filesystem::path& document,
                                                    std::string_view relative);

// The application version of a ZAUTHOR text ("14.1.0.123 build 5 x": major, minor and patch from the
// first three "." pieces, pre-release and build from the second and third words of the fourth);
// 0.0.0 without a text.
SemanticVersion appVersionOfAuthor(const std::optional<std::string>& author);

// The identifiers of a catalog's root and of its import and capture roots, 0 for one not found.
// Capture One points at them from the document row (ZROOTCOLLECTION) and the root's
// ZLASTIMPORTSCOLLECTION and ZLASTCAPTURESCOLLECTION, and names them in the user's language; a
// catalog without those columns, or with a pointer left empty, is searched by the English names.
struct FixedCollectionKeys {
    std::int64_t root = 0;
    std::int64_t imports = 0;
    std::int64_t captures = 0;
};
// Throws the database's error when even the search by name cannot be read.
FixedCollectionKeys fixedCollectionKeys(Database& db);
// The names the album count leaves out: those of the import and capture roots, the English ones for
// a root that is not found.
std::pair<std::string, std::string> fixedRootNames(Database& db);
// The capture date of a date stored as wall-clock seconds (the photographer's clock counted as if it
// were UTC, with no zone): those seconds as they are, read in UTC whatever this machine's zone
// (Model/CaptureDates.h); nothing for a value that is not finite or beyond the years 1 to 9999.
std::optional<Date> captureDate(std::optional<double> wallClockSeconds);
// The UTC midnight of a Julian day number as SQLite counts it; nothing when it is not finite or
// beyond the years 1 to 9999.
std::optional<Date> dateOfJulianDay(double julianDay);
// The instant of stored Unix seconds; nothing when not finite or beyond the years 1 to 9999.
std::optional<Date> dateOfUnixSeconds(std::optional<double> seconds);

// The keyword ids named by a keyword text: entries split at ",", each taken before its first "||",
// split at "|", its last piece looked up in the name map; unknown names dropped, duplicates kept.
std::vector<std::int64_t> keywordIds(const std::optional<std::string>& keywordText,
                                     const std::map<std::string, std::int64_t>& nameToId);

// The progress throttle: whether a pass of `total` units at `completed` moves to `count`. True when
// the move exceeds 1 % of the total or at most one unit is left; the differences never overflow.
bool progressMoves(std::int64_t count, std::int64_t completed, std::int64_t total);

} // namespace capture_one_reader

class CaptureOneCatalogHelper : public GRDBDatabaseCatalogHelper,
                                public virtual HasTimeline,
                                public virtual HasMasters,
                                public virtual HasVersions,
                                public virtual HasPreviews,
                                public virtual HasVideos,
                                public virtual HasVideoVersions,
                                public virtual HasAlbums,
                                public virtual HasProjects,
                                public virtual HasOrganizationFolders,
                                public virtual HasImportSessions,
                                public virtual HasVolumes,
                                public virtual CatalogHelperChangeComparable,
                                public virtual HasKeywords,
                                public virtual HasReadIssues {
public:
    using HasMasters::masters;
    using HasVersions::versions;
    using HasVideoVersions::videoVersions;
    using MasterMap = std::map<std::string, std::shared_ptr<CaptureOneMasterDefinition>>;
    using VideoMap = std::map<std::string, std::shared_ptr<CaptureOneVideoMasterDefinition>>;
    using VersionList = std::vector<std::shared_ptr<CaptureOneVersionDefinition>>;
    // Master key ("<catalog uuid>|12|<ZIMAGE>") to its versions in read order.
    using VersionsByMaster = std::map<std::string, VersionList>;
    using VideoVersionList = std::vector<std::shared_ptr<CaptureOneVideoVersionDefinition>>;
    using VideoVersionsByMaster = std::map<std::string, VideoVersionList>;

    static constexpr std::string_view CATALOG_UUID_FOR_UNITTESTING = "CAFC244D-F72E-44D0-B6D7-B3BCF8C497A9";

    // The registry row's reader maker: the catalog reader of the package at `location`, or why not.
    [[nodiscard]] static CatalogReaderMaker maker();

    CaptureOneCatalogHelper();
    ~CaptureOneCatalogHelper() override;

    // --- Files of the document
    // The largest file with the database extension in the document or directly in one of its
    // folders (first found among equal sizes); nothing without one.
    std::optional<std::filesystem::path> mainDatabaseUrl() const override;
    // Every candidate, largest first.
    std::vector<std::filesystem::path> databaseCandidates() const;
    // The database's "-wal" companion.
    std::optional<std::filesystem::path> walDatabaseUrl() const override;
    std::optional<std::filesystem::path> lockFileUrl() const override { return catalogUrl / "writelock"; }
    // forceCopy copies, failable does not, standard when Capture One runs (never here).
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
    bool isCurrentlyOpenInApp() override;
    bool catalogIsAPackage() const override { return true; }
    CatalogType getCatalogType() const override { return CatalogType::CaptureOne; }
    std::string getCatalogName() const override;
    virtual bool isSession() const { return false; }
    // The extension of the document's database.
    virtual std::string_view databaseExtension() const { return "cocatalogdb"; }

    // --- Loaded state
    std::int64_t dbVersion() const;
    CaptureOneDocumentType documentType() const;
    std::map<CaptureOneEntity, std::int64_t> entityNumbers() const;
    // The entity's number in this catalog; -1 when it has none (Unknown included).
    std::int64_t entityNumber(CaptureOneEntity entity) const;
    std::optional<CaptureOneEntity> entityOfNumber(std::int64_t number) const;
    std::int64_t pkOfRoot() const;
    std::int64_t pkOfImportSessionRoot() const;
    std::int64_t pkOfCaptureSessionRoot() const;
    std::map<std::string, std::shared_ptr<CaptureOneOrganizationFolder>> organizationFolders() const;
    std::map<std::string, std::shared_ptr<CaptureOneFileVolume>> fileVolumes() const;
    std::map<std::int64_t, ZPATHLOCATION> pathLocations() const;
    std::map<std::string, std::int64_t> keywordNameMap() const;

    // --- Identity
    std::string catalogUUID() const;
    // Identifiers made afterwards use the new value.
    void setCatalogUUID(std::string uuid);
    void useFixedCatalogUUID() { setCatalogUUID(std::string(CATALOG_UUID_FOR_UNITTESTING)); }
    std::string uuid(std::int64_t entity, std::int64_t pk) const;

    // The variant uuids of a collection's images, by the content table of the database version
    // (ZIMAGEINCOLLECTION from 1410 on, ZSTACK below), inside the caller's read. Empty on failure
    // (logged).
    std::vector<std::string> updateVersionsUUIDFromCollectionPK(std::int64_t collectionZpk, Database& db);

    // The throttled progress of a pass; nothing without the scope's progress object.
    void updateReadProgress(std::int64_t count, ProgressScope scope);

    // --- Summary, signature and timeline (CaptureOneCatalogHelperSummary.cpp)
    // Kept once read in full; a summary one of whose reads failed is answered, not kept.
    CatalogInfo getInfo() override;
    // The summary read now, not kept; `failed` is set when one of its reads failed.
    CatalogInfo readInfo(bool& failed);
    std::shared_ptr<const CatalogSignature> signature() override;
    std::optional<SemanticVersion> getAppVersion();
    std::optional<std::int64_t> getDatabaseVersion();
    std::vector<CountOnDate> getPhotoDates() const override;

    // --- Keywords, previews, layers (CaptureOneCatalogHelperKeywords.cpp)
    // "<document>/Cache/Thumbnails/%08d.cot" of the variant's key.
    virtual std::string thumbnailPath(const CaptureOneVersionDefinition& version) const;
    std::shared_ptr<KeywordManager> keywordManager() override { return _kwm; }
    // The keywords of a version by its identifier; nothing while the reader has no list for it.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;
    // Filed by the version readers.
    void setVersionKeywordIds(const std::string& versionUuid, std::vector<std::int64_t> ids);
    // Whether the version's thumbnail file exists (a Capture One version only).
    bool hasPreviews(const VersionDefinition& version) const;
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& /*version*/) override {
        return std::nullopt;
    }
    // Two entries, mini and small: the thumbnail darkened outside the version's crop as JPEG data
    // when there is a crop and the thumbnail decodes, else its path alone. Nothing for a version of
    // another reader.
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override;
    // The adjustment layers of every photo variant; nothing without a database or on failure.
    std::optional<std::vector<ZVARIANTLAYERINFO>> allAdjustmentLayerInfo();

    // --- Masters (CaptureOneCatalogHelperMasters.cpp)
    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    // The read (see the file); only an unfiltered read that ends without cancellation or failure is
    // kept.
    Masters masters(const CancellationRef& cancellation, const CaptureOneMasterRowFilter& filter);
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    std::vector<std::string> masterFolders();
    std::optional<std::vector<std::string>> masterFolders(const std::string& under);
    std::vector<MasterRootFolder> masterRootFolders();
    std::optional<std::vector<MasterRootFolder>> loadedMasterRootFolders() const;
    std::optional<MasterRootFolder> masterRootFolder(const std::string& containing) const;
    // The root folders of the referenced masters, and the document when it holds managed ones.
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    // Managed bytes, then referenced bytes (trashed images counted).
    std::pair<std::uint64_t, std::uint64_t> masterFileSizes();
    FilesSize masterFilesSize() override;
    // The masters of an import session, in read order.
    Masters masters(const ImportSessionDefinition& ofImport);
    std::vector<std::int64_t> keywordIds(const ZVARIANTMETADATA& metadata) const;
    // The master map once a full read was kept; nothing before.
    std::optional<MasterMap> masterMap() const;
    // Whether a full read of the masters is kept (without copying the map).
    bool hasMasterMap() const;
    std::optional<std::map<std::string, std::vector<std::string>>> importMasterMap() const;

    // --- Versions (CaptureOneCatalogHelperVersions.cpp)
    // The variant uuids of the non-trashed still images, from the database.
    std::set<std::string> versionIds();
    // Every version whose master is among masterIds(); kept after a read that was neither
    // cancelled nor failed. The masters are read first, outside the version read.
    Versions versions(const CancellationRef& cancellation) override;
    // The versions of one master: those of a read of that master alone, else of the full read.
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    // False before the first full read, without reading.
    bool hasVersion(const std::string& uuid);
    // The versions grouped by master key. Without a master: the full read, kept when complete (the
    // map kept is the one answered, never copied). With one: that master's image alone, kept in the
    // incremental maps.
    std::shared_ptr<const VersionsByMaster>
    versionsToMasterMap(const CancellationRef& cancellation,
                        const CaptureOneMasterDefinition* restrictTo = nullptr);

    // --- Collections, import sessions, volumes (CaptureOneCatalogHelperCollections.cpp). Every call
    // reads the database again; ids resolve by their third piece alone.
    std::set<std::string> albumIds() override;
    // The albums outside "Recent Imports" and "Recent Captures" whose parent row exists, each with
    // the variant uuids of its content.
    Albums albums() override;
    // Any collection row by key, whatever its kind.
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::set<std::string> projectIds();
    Projects projects() override;
    std::shared_ptr<ProjectDefinition> project(const std::string& projectId);
    std::optional<bool> isTopLevelProject(const std::string& projectId);
    // The album standing for a project: the content of its child collections, in child order,
    // duplicates kept; order number 0.
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& projectId) override;
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;
    std::optional<bool> isTopLevelFolder(const std::string& folderId);

    // The albums directly under "Recent Imports"; every call reads them again and rebuilds the maps.
    std::set<std::string> importSessionsIds();
    ImportSessions importSessions() override;
    std::shared_ptr<ImportSessionDefinition> importSession(const std::string& sessionId);
    // The session of a master already read; nothing before the masters are read.
    std::shared_ptr<ImportSessionDefinition> importSessionOfMaster(const std::string& masterId);
    // The session created at that instant (the later one read of two); with `matchingJulianDate`,
    // every session of the same Julian date.
    ImportSessions importSessions(Date at, bool matchingJulianDate);
    Masters mastersInImportSession(const ImportSessionDefinition* session) override;
    Masters mastersWithoutImportSession();

    // Sorted by uuid text.
    std::vector<std::shared_ptr<FileVolume>> volumes() override;
    // The image rows (movies and trashed ones too) whose path location names the volume.
    std::int64_t masterCount(const FileVolume& volume) override;
    // The versions of one master, read on their own when not read yet.
    std::optional<Versions> incrementalVersions(const MasterDefinition& master);
    std::int64_t loadedMasterCount() const;
    std::vector<ZPATHLOCATION> allPathLocations() const;
    std::vector<ZPATHLOCATION> referencedPathLocations() const;
    std::vector<ZPATHLOCATION> managedPathLocations() const;

    // --- Change detection (CaptureOneCatalogHelperChanges.cpp): a fingerprint of fresh counts and the
    // digests of the albums and groups, and the import and collection dates.
    CatalogChangeDetectionCapability changeDetectionCapabilities() override;
    FingerprintRef fingerPrint() override;
    void loadForChangeDetection() override;
    bool needsSync(Date since, const FingerprintRef& with) override;
    // The masters (as masterIds() names them) imported at or after `since`.
    std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedMasters(Date, const FingerprintRef&) override {
        return std::nullopt;
    }
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date, const FingerprintRef&) override {
        return std::nullopt;
    }
    std::optional<IdentifierSet> deletedVersions(Date) override { return std::nullopt; }
    // The collections created strictly after `since`.
    std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> modifiedAlbums(Date, const FingerprintRef&) override {
        return std::nullopt;
    }
    std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with) override;
    bool hasModifiedStructure(Date since, const FingerprintRef& with) override;
    // Version ids ending in "-MV" lose it.
    std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) override;

    // --- Video versions (CaptureOneCatalogHelperVersions.cpp)
    std::set<std::string> videoVersionIds();
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;
    std::shared_ptr<VideoVersionDefinition> videoVersion(const std::string& uuid);

    // --- Videos (CaptureOneCatalogHelperVideos.cpp)
    Videos videos(const CancellationRef& cancellation) override;
    std::set<std::string> videoIds();
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid);
    std::vector<std::string> videoFolders();
    std::optional<std::vector<std::string>> videoFolders(const std::string& under);
    std::vector<MasterRootFolder> videoRootFolders();
    std::optional<MasterRootFolder> videoRootFolder(const std::string& containing) const;
    // The same for the videos.
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;

    // --- Read issues: the rows the last reads left out.
    std::vector<CatalogReadIssue> readIssues() const override;

    // Where referenced files are looked for; the machine's volumes by default. Set before reading.
    void setVolumeProvider(const VolumeProvider& provider) { _volumeProvider = &provider; }

protected:
    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    bool performLoad(CatalogLoadingHint hint) override;

    // The loading steps.
    void initEntities(Database& db);
    void initDocumentInfo(Database& db);
    void initCollections(Database& db);
    void initOrganizationFolders(Database& db);
    void initVolumes(Database& db);
    void initPathLocations(Database& db);
    void initKeywords(Database& db);
    // The keywords (by identifier) that the photo version reads give to some version, each keyword
    // text read through `idOfName` as those reads read it; nothing when they cannot be read.
    std::optional<std::set<std::int64_t>>
    carriedKeywordIds(Database& db, const std::map<std::string, std::int64_t>& idOfName);

    // prefix + catalog name + "' : " + error text, at severe level.
    void logFailure(std::string_view operation, std::string_view prefix) const;
    // The identifiers (by Z_ENT and Z_PK) of the statement's rows that `accept` takes (all without
    // it); a row lacking either is passed over. Without a database none; when the read fails,
    // `failed` is called inside the handler and the identifiers read before stand.
    std::set<std::string> keyedIds(std::string_view sql, const StatementArguments& arguments,
                                   const std::function<void()>& failed,
                                   const std::function<bool(const Row&)>& accept = {});
    // The variant uuids of one kind of master; empty, and logged as `operation`, when the read fails.
    std::set<std::string> variantUuids(VersionExpFormat format, std::string_view operation,
                                       std::string_view failurePrefix);
    void addReadIssue(std::string reference, std::string reason);
    // A master or video row left out (`description` names it in the log, for `operation`): a read
    // issue for `reference` with `reason`.
    void noteLeftOut(std::string_view operation, const std::string& description, std::string reference,
                     std::string reason);

    // The path of a master or video file from its location and file name; nothing for a referenced
    // location without ZMACROOT. `referencedFolder` points at the enclosing folder of a referenced
    // file, kept by the scan's LocationFolders; `newFolder` is set for the first file the scan places
    // in that folder, so that a scan files each folder into its folder trie once rather than for each
    // of its files (the trie's clusters only ask whether a folder was filed).
    struct FilePath {
        std::string path;
        std::string enclosingFolder;
        const std::string* referencedFolder = nullptr;
        bool newFolder = false;
    };
    enum class PathOutcome { built, noPath, noMacRoot };
    // The folder of each path location a scan meets, worked out once against one snapshot of the
    // mounts taken when the scan begins: a scan of 100,000 masters in a few folders maps a few roots,
    // and the next scan takes a new snapshot.
    class LocationFolders {
    public:
        explicit LocationFolders(const VolumeProvider& provider) : _mounts(provider) {}

    private:
        friend class CaptureOneCatalogHelper;
        struct Folder {
            PathOutcome outcome = PathOutcome::noPath;
            std::filesystem::path folder;
            // The path's text up to the file name, and the file's enclosing folder.
            std::string prefix;
            std::string enclosingFolder;
            std::optional<std::string> referencedFolder;
            // Whether a file of the scan was placed in the folder already.
            bool placed = false;
        };
        MountSnapshot _mounts;
        // Keyed by the row in the scan's own copy of the locations, which outlives the scan's lookups.
        std::map<const ZPATHLOCATION*, Folder> _byLocation;
    };
    PathOutcome filePath(const ZPATHLOCATION& location, std::string_view fileName, LocationFolders& folders,
                         FilePath& out) const;

    mutable std::mutex _stateMutex;
    std::string _catalogUUID;
    CaptureOneDocumentType _docType = CaptureOneDocumentType::unknown;
    std::int64_t _dbVersion = 0;
    std::map<CaptureOneEntity, std::int64_t> _entities;
    std::map<std::int64_t, CaptureOneEntity> _reversedEntities;
    std::int64_t _pkOfRoot = 0;
    std::int64_t _pkOfImportSessionRoot = 0;
    std::int64_t _pkOfCaptureSessionRoot = 0;
    std::map<std::string, std::shared_ptr<CaptureOneOrganizationFolder>> _organizationFolders;
    std::map<std::string, std::shared_ptr<CaptureOneFileVolume>> _fileVolumes;
    std::map<std::int64_t, ZPATHLOCATION> _pathLocations;
    std::shared_ptr<KeywordManager> _kwm = std::make_shared<KeywordManager>();
    std::map<std::string, std::int64_t> _kwStringToInstantId;
    std::map<std::string, std::vector<std::int64_t>> _kwvMap;
    std::optional<CatalogInfo> _info;
    std::shared_ptr<const CatalogSignature> _signature;
    std::optional<MasterMap> _masterMap;
    std::optional<std::map<std::string, std::vector<std::string>>> _importMasterMap;
    RootFolderIndex _masterRoots;
    std::optional<VideoMap> _videoMap;
    RootFolderIndex _videoRoots;
    std::vector<CatalogReadIssue> _readIssues;
    std::shared_ptr<const VersionsByMaster> _versionsForMasterMap;
    std::optional<std::map<std::string, std::shared_ptr<CaptureOneVersionDefinition>>> _versionMap;
    std::optional<VersionsByMaster> _incrementalVersionsForMasterMap;
    std::optional<std::map<std::string, std::shared_ptr<CaptureOneVersionDefinition>>> _incrementalVersionMap;
    std::optional<VideoVersionsByMaster> _videoVersionsForMasterMap;
    std::optional<std::map<std::string, std::shared_ptr<CaptureOneImportDefinition>>> _importMap;
    std::optional<std::map<double, std::shared_ptr<CaptureOneImportDefinition>>> _importDateMap;
    std::optional<std::map<std::string, std::shared_ptr<CaptureOneVideoVersionDefinition>>> _videoVersionMap;
    const VolumeProvider* _volumeProvider = &VolumeProvider::system();

private:
    struct MasterRead;
    struct VersionRead;
    void readVersionRows(Database& db, VersionRead& read, const CaptureOneMasterDefinition* restrictTo);
    void fileVersion(VersionRead& read);
    // `readNow` tells whether the full map was read by this call rather than kept from before.
    std::shared_ptr<const VersionsByMaster> versionsToMasterMap(const CancellationRef& cancellation,
                                                                const CaptureOneMasterDefinition* restrictTo,
                                                                bool& readNow);
    // The (Z_ENT, Z_PK) of every master row masterIds() names, in read order; what was read before a
    // failure (logged).
    std::vector<std::pair<std::int64_t, std::int64_t>> masterKeys();
    std::shared_ptr<CaptureOneAlbumDefinition> albumOfKey(std::int64_t key);
    VideoVersionsByMaster videoVersionsToMasterMap(const CancellationRef& cancellation, bool& complete);
    void readMasterRows(Database& db, MasterRead& read, const CancellationRef& cancellation,
                        const CaptureOneMasterRowFilter& filter);
    // The import session of each image: the album under "Recent Imports" holding it.
    std::map<std::int64_t, std::string> importSessionOfImages(Database& db);
};

} // namespace quor

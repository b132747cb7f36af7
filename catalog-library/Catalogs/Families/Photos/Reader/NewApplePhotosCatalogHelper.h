#pragma once

// The reader of a current-layout Photos library: a ".photoslibrary" package whose database is
// "database/Photos.sqlite" (a Core Data store), on the pooled reader base. The library's database is
// in WAL mode, so the base reads a private byte-for-byte copy of it with its "-wal" and "-shm" files
// and never opens the source with SQLite; the source is never written.
//
// Load opens the database and fills the caches every later question reads, in nine steps after the
// base's opening: the store metadata (its model version), the entity numbers (Z_PRIMARYKEY), then —
// once the library's schema is resolved (NewApplePhotosSchema.h) — the albums' and assets' identifier
// caches, the import sessions, the keywords with their reference counts, the root folder, the volumes
// and the detected faces of named persons. The first two steps end the load when they fail; each
// later failing step is logged, noted as a read issue (readIssues(), shown in the conversion report)
// and the load goes on; a role of the schema the library lacks disables only what needs it, with one
// log line and one read issue. The caches hold what the library held at load; they are not refreshed.
//
// The summary, the signature and the cloud count live in NewApplePhotosCatalogHelperSummary.cpp, the
// volumes in NewApplePhotosCatalogHelperVolumes.cpp; each other kind of object in its own file
// (…Masters, …Timeline, …Videos, …VideoVersions, …Albums, …Faces, …ImportSessions).
//
// The masters are read once and kept: a full read that succeeded and was not cancelled fills the
// master map; a read before the load, a failed, filtered or cancelled read keeps nothing, so that the
// next call reads again. Rows whose names could lead a path out of the library (a uuid that is no
// UUID, a file name or managed folder that is not one path component) are refused, each with a read
// issue, and never read or handed on.
//
// Threads: load runs on its caller's thread; each step is one read access on the pool. Every cache is
// guarded by `_cacheMutex`, which is never held across a database read: a step reads into its own
// values and stores them under the lock, so a question asked from another thread sees a cache before
// or after a step, never half of one.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSchema.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosVersionDefinition.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Catalogs/Model/MasterRootFolder.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Base/Date.h"
#include "database/DatabaseValue.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quor {

class Database;
class FilePathTrie;
class Row;

// A master-row filter of a partial master read (a row of the masters statement).
using NewApplePhotosMasterRowFilter = std::function<bool(const Row& row)>;

// The store metadata of a library (Z_METADATA.Z_PLIST, a property list): the keys the reader uses.
// Integer and real values of the two versions are both taken.
struct NewApplePhotosCatalogPlist {
    std::optional<float> PLModelVersion;
    std::optional<float> NSPersistenceFrameworkVersion;
    std::optional<std::string> NSStoreType;

    // The largest property list decoded: the real ones are a few kilobytes.
    static constexpr std::size_t maximumSize = 16 * 1024 * 1024;
    // Nothing when the bytes are no property-list dictionary (or exceed the limits).
    static std::optional<NewApplePhotosCatalogPlist> decode(std::span<const std::uint8_t> bytes);
    bool operator==(const NewApplePhotosCatalogPlist&) const = default;
};

// A volume the library's referenced files lie on (a row of ZFILESYSTEMVOLUME). Whether it is online,
// and where, is decided when it is made and never refreshed: online at the mount point of a mounted
// volume whose file-system UUID equals ZVOLUMEUUIDSTRING without regard to case (the first the
// provider lists), else offline at "/Volumes/<name>" as this machine maps it (PathMapping). A name that
// is not one path component ("..", "a/b", empty) gives an offline volume without a location.
class NewApplePhotosFileVolume : public FileVolume {
public:
    NewApplePhotosFileVolume(std::int64_t zpk, std::string uuid, std::string name, std::string volumeUuid,
                             const VolumeProvider& provider = VolumeProvider::system());

    std::int64_t zpk() const { return _zpk; }
    const std::string& name() const { return _name; }
    const std::string& volumeUuidString() const { return _volumeUuid; }
    const std::optional<std::filesystem::path>& url() const { return _url; }
    // Whether the name could serve as the volume's folder name.
    bool hasUsableName() const { return _hasUsableName; }

    // --- CatalogObject, FileVolume
    std::string uuid() const override { return _uuid; }
    bool isOnline() const override { return _isOnline; }
    std::optional<std::string> fileUrl() const override;
    std::optional<std::string> volumeUUID() const override { return _volumeUuid; }
    std::optional<std::string> volumeName() const override { return _name; }

    // "New Apple Photos File Volume '<name>'" and the same with " with url:<path>".
    std::string description() const;
    std::string debugDescription() const;

    // Equal when the file-system UUIDs are (exactly); ordered by name.
    bool operator==(const NewApplePhotosFileVolume& other) const { return _volumeUuid == other._volumeUuid; }
    bool operator<(const NewApplePhotosFileVolume& other) const { return _name < other._name; }
    bool operator<=(const NewApplePhotosFileVolume& other) const { return !(other < *this); }
    bool operator>(const NewApplePhotosFileVolume& other) const { return other < *this; }
    bool operator>=(const NewApplePhotosFileVolume& other) const { return !(*this < other); }

private:
    std::int64_t _zpk;
    std::string _uuid;
    std::string _name;
    std::string _volumeUuid;
    std::optional<std::filesystem::path> _url;
    bool _isOnline = false;
    bool _hasUsableName = false;
};

// A face detected on an asset and assigned to a named person. Its rectangle is the face square in the
// image's unit coordinates, as stored (centre minus half the size, unclamped); the rotation is the
// asset's, in degrees.
class NewApplePhotosDetectedFace : public DetectedFaceInMaster {
public:
    NewApplePhotosDetectedFace(std::int64_t modelId, std::string masterId, std::string faceUuid, Rect rect,
                               std::int64_t rotation, std::optional<double> confidence = 1.0);

    // The rotation of an asset's ZORIENTATION (an EXIF orientation 1 to 8): 1 and 2 give 0, 3 and 4
    // 180, 5 and 6 90, 7 and 8 270; any other value (or none) 0.
    static std::int64_t rotation(std::optional<std::int64_t> orientation);

    std::int64_t modelId() const { return _modelId; }
    const std::optional<double>& confidence() const { return _confidence; }
    // "<masterId>|<faceUuid>".
    std::string identifier() const { return _masterId + "|" + _faceUuid; }

    // --- DetectedFace, DetectedFaceInMaster
    Rect rect() const override { return _rect; }
    std::int64_t rotation() const override { return _rotation; }
    std::optional<std::string> faceUuid() const override { return _faceUuid; }
    std::string masterId() const override { return _masterId; }

private:
    std::int64_t _modelId;
    std::string _masterId;
    std::string _faceUuid;
    Rect _rect;
    std::int64_t _rotation;
    std::optional<double> _confidence;
};

class NewApplePhotosCatalogHelper : public GRDBDatabaseCatalogHelper,
                                    public virtual HasVolumes,
                                    public virtual HasReadIssues,
                                    public virtual HasMasters,
                                    public virtual HasVersions,
                                    public virtual HasKeywords,
                                    public virtual HasVideoKeywords,
                                    public virtual HasTimeline,
                                    public virtual HasPreviews,
                                    public virtual HasAlbums,
                                    public virtual HasOrganizationFolders,
                                    public virtual HasImportSessions,
                                    public virtual HasFacesInMasters,
                                    public virtual HasVideos,
                                    public virtual HasVideoVersions,
                                    public virtual CatalogHelperChangeComparable {
public:
    using HasMasters::masters;
    using HasVersions::versions;
    using HasVideoVersions::videoVersions;

    // The registry row's reader maker: the reader of the package at `location`, or why not.
    [[nodiscard]] static CatalogReaderMaker maker();

    // The earliest and latest dates the reader turns into dates: the years 1 to 9999, in seconds since
    // 2001-01-01 (the lowest included, the highest excluded). A stored date outside them is absent.
    static constexpr double earliestStoredDate = -63113904000.0;
    static constexpr double latestStoredDate = 252423993600.0;
    // The date of a stored value of seconds since 2001-01-01; nothing outside the years 1 to 9999 and
    // for a value that is no finite number.
    static std::optional<Date> storedDate(std::optional<double> seconds);

    // The capture date of an asset from its ZDATECREATED and ZTIMEZONEOFFSET values (each absent when
    // the row has no such column): no date unless the date is a number (integer or real); without a
    // numeric offset the stored instant; otherwise the wall clock of the instant at that offset, as a
    // capture date (read in UTC, Model/CaptureDates.h).
    static std::optional<Date> localCaptureDate(const std::optional<DatabaseValue>& dateCreated,
                                                const std::optional<DatabaseValue>& timeZoneOffset);

    // Reads Z_PRIMARYKEY with the statement allPKs: every row's entity under its name (rows with a
    // NULL entity or name skipped; a later row of one name wins). A failed read is logged and thrown as
    // CatalogError::cannotLoad ("The catalog database could not be accessed as expected when loading the
    // catalog primary keys."). Static: the writer reads its destination with it too.
    static std::map<std::string, std::int64_t> loadPK(Database& db);

    NewApplePhotosCatalogHelper();
    ~NewApplePhotosCatalogHelper() override;

    // --- Files of the library
    // database/Photos.sqlite, database/Photos.sqlite-wal and database/Photos.sqlite.lock in the package.
    std::optional<std::filesystem::path> mainDatabaseUrl() const override;
    std::optional<std::filesystem::path> walDatabaseUrl() const override;
    std::optional<std::filesystem::path> lockFileUrl() const override;
    // forceCopy: yes; failable: no; standard: while Photos runs (never on this system). A library in
    // WAL mode is read from a copy whatever the answer.
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
    // Always false: Photos is never seen running here.
    bool isCurrentlyOpenInApp() override { return false; }
    bool catalogIsAPackage() const override { return true; }
    CatalogType getCatalogType() const override { return CatalogType::NewApplePhotos; }
    // The package's name without its extension (Family.photoslibrary is named Family).
    std::string getCatalogName() const override;

    // The library's folders: resources/renders, resources/derivatives, originals and
    // resources/derivatives/masters in the package.
    std::filesystem::path catalogRendersUrl() const;
    std::filesystem::path catalogDerivativesUrl() const;
    std::filesystem::path catalogOriginalsUrl() const;
    std::filesystem::path catalogMastersUrl() const;

    // Where the volumes' online state is asked; the machine's provider unless a test sets one before
    // the load. The provider must outlive the reader.
    void setVolumeProvider(const VolumeProvider& provider) { _volumeProvider = &provider; }

    // --- The caches of the load (copies, taken under the lock)
    std::map<std::string, std::int64_t> pk() const;
    // The number of an entity in the open library; -1 when Z_PRIMARYKEY does not list it (or before
    // the load).
    std::int64_t entityPK(NewApplePhotosEntity entity) const;
    std::int64_t entityNumber(NewApplePhotosEntity entity) const { return entityPK(entity); }
    std::optional<NewApplePhotosCatalogPlist> catalogPList() const;
    // From PLModelVersion v: major v / 1000 rounded down, minor the whole part of v modulo 1000, patch
    // 0 (15004 gives 15.4.0); nothing without one, or for a value that is no finite number in range.
    std::optional<SemanticVersion> libraryModelVersion() const;
    // The library's generation: model version 15000 or later. Kept as a value: the statements' names
    // come from the resolved schema.
    bool isMontereyLibrary() const;
    // The schema resolved by the load; a schema of nothing before.
    std::shared_ptr<const NewApplePhotosSchema> schema() const;
    std::map<std::string, std::int64_t> albumUUIDToPK() const;
    std::map<std::string, std::int64_t> imageAssetsUUIDToPK() const;
    std::map<std::string, std::int64_t> videoAssetsUUIDToPK() const;
    std::map<std::int64_t, std::string> sessionPKToUUID() const;
    std::optional<std::int64_t> rootStructureNodePK() const;
    // The keywords and, by keyword Z_PK, how many asset attribute rows carry each (absent where the
    // count was NULL).
    std::shared_ptr<KeywordManager> loadedKeywords() const;
    std::map<std::int64_t, std::optional<std::int64_t>> keywordReferenceCounts() const;
    std::map<std::string, std::shared_ptr<NewApplePhotosFileVolume>> fileVolumes() const;
    // The detected faces of named persons per asset ZUUID, in row order.
    std::map<std::string, std::vector<std::shared_ptr<NewApplePhotosDetectedFace>>>
    detectedFacesByAsset() const;

    // --- HasReadIssues: what the load could not read
    std::vector<CatalogReadIssue> readIssues() const override;

    // --- Summary and signature (NewApplePhotosCatalogHelperSummary.cpp). Both are built once with the
    // database open and kept; a summary whose reading failed is answered but not kept, so that a later
    // call reads again. Without an open database getInfo() answers an empty summary of the library,
    // not kept, and signature() null.
    CatalogInfo getInfo() override;
    std::optional<CatalogInfo> summary();
    std::shared_ptr<const CatalogSignature> signature() override;
    std::shared_ptr<const CatalogSignature> computeSignature() { return signature(); }
    // The rows of ZCLOUDMASTER; 0 without an open database or when the count fails (logged).
    std::int64_t cloudMasterCount();
    bool mastersInTheCloud() { return cloudMasterCount() > 0; }

    // --- HasVolumes (NewApplePhotosCatalogHelperVolumes.cpp)
    // The volumes in ascending order of their ZUUID.
    std::vector<std::shared_ptr<FileVolume>> volumes() override;
    // The distinct assets with a resource on the volume; 0 for a volume of another reader, without an
    // open database, and when the count fails (logged).
    std::int64_t masterCount(const FileVolume& volume) override;

    // --- HasMasters (NewApplePhotosCatalogHelperMasters.cpp)
    // The uuids of the visible photos, from the load.
    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    // With uuids and the masters not read yet, a read of those alone (not kept); an empty list or none
    // reads them all.
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    // A read of the masters whose row `filter` keeps (all without one); only an unfiltered read that
    // ends without cancellation or failure is kept. At most the hardware's threads read files at once.
    Masters masters(const CancellationRef& cancellation, const NewApplePhotosMasterRowFilter& filter);
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    // The root folders and the library's originals folder, where the managed masters lie.
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    // The folders of the trie: before a full read every stored folder of the photos, after one the
    // folders of the referenced masters only.
    std::vector<std::string> masterFolders();
    std::optional<std::vector<std::string>> masterFolders(const std::string& prefix);
    std::vector<MasterRootFolder> masterRootFolders();
    std::vector<MasterRootFolder> knownMasterRootFolders() { return masterRootFolders(); }
    std::optional<std::string> masterRootFolder(const std::string& path);
    // Bytes of the referenced and of the managed files of every asset of the table, a referenced one
    // being one with an absolute folder; (0, 0) without an open database.
    std::pair<std::uint64_t, std::uint64_t> masterFileSizes();
    FilesSize masterFilesSize() override;
    // The library's folders as the records share them.
    std::shared_ptr<const NewApplePhotosLibraryFolders> libraryFolders() const;
    // The most file reads the master scan runs at once.
    static std::size_t fileReadWidth();
    // Runs the file work of each master that has any; without one the work runs as it is. Tests
    // count with it.
    using FileWorkHook = std::function<void(const std::function<void()>& work)>;
    void setFileWorkHook(FileWorkHook hook) { _fileWorkHook = std::move(hook); }

    // --- HasVersions, HasKeywords (NewApplePhotosCatalogHelperVersions.cpp): one version per photo,
    // uuid "<master uuid>-MV", with the asset row's values, the derivative paths and the render
    // plist's adjustments. Only a full read that ends without cancellation or failure is kept (a
    // failed one answers what it read before the failure, with a read issue), so that the next call
    // reads again. A restricted read (one master) adds to a cache of its own.
    std::set<std::string> versionIds();
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    // False before a full read.
    bool hasVersion(const std::string& uuid);
    // The master's version read for it alone unless cached; nothing for a master of another reader.
    std::optional<Versions> incrementalVersions(const MasterDefinition& master);
    std::size_t incrementalMasterCount() const;
    std::shared_ptr<KeywordManager> keywordManager() override;
    // The keywords registered for the photo's uuid (a version's or a video version's), in row order;
    // identifiers the keyword manager does not know are left out.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;
    // The same for a video version: a video is an asset tagged like a photo.
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) override;

    // --- Change tracking from the library's persistent history, ACHANGE and ATRANSACTION
    // (NewApplePhotosCatalogHelperChanges.cpp): changes in transactions strictly later than `since`;
    // no fingerprint. Without an open database, or when the history cannot be read, the yes/no
    // answers throw CatalogHelperChangeError::failedToAccessHistory and the sets answer nothing, never
    // "no change". Albums are the user's albums and folders (ZKIND 2 and 4000), deleted ones by their
    // entity alone; the albums Photos keeps for itself are not looked at.
    CatalogChangeDetectionCapability changeDetectionCapabilities() override;
    FingerprintRef fingerPrint() override { return nullptr; }
    void loadForChangeDetection() override;
    bool needsSync(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> deletedVersions(Date since) override;
    std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with) override;
    // The updated albums, only when some transaction updated both an album and an asset.
    std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with) override;
    bool hasModifiedStructure(Date since, const FingerprintRef& with) override;
    // Each uuid without one "-MV" suffix.
    std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) override;

    // --- HasTimeline (NewApplePhotosCatalogHelperTimeline.cpp): visible assets per UTC day.
    std::vector<CountOnDate> getPhotoDates() const override;

    // --- HasPreviews (NewApplePhotosCatalogHelperTimeline.cpp): the derivatives the library already
    // holds for a version of this reader, each reported only while its file is a regular file (a link
    // is not followed: it could name any file of this machine). Asked of the file system at every
    // call; nothing is kept. Another reader's version has none.
    // The thumbnail (smallSize), the mini thumbnail (miniSize), the preview (largeSize) and the
    // preview again as the full-size one; each preview's quality is its key.
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override;
    // The preview file as the full-size preview; the two full-size derivatives are not used here.
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override;
    // Whether one of the version's files exists, asked in this order: its full-size preview path
    // (the edited render of an edited version, else the unedited derivative), the preview, the
    // thumbnail, the mini thumbnail.
    bool hasPreview(const VersionDefinition& version) const;

    // --- HasVideos (NewApplePhotosCatalogHelperVideos.cpp): read once and kept after a scan that
    // succeeded and was not cancelled. No file is opened.
    Videos videos(const CancellationRef& cancellation) override;
    std::set<std::string> videoIds();
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid);
    // The folders of the referenced videos of the scan.
    std::vector<std::string> videoFolders();
    std::vector<MasterRootFolder> videoRootFolders();
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;
    std::optional<std::string> videoRootFolder(const std::string& videoPath);

    // --- HasVideoVersions (NewApplePhotosCatalogHelperVideoVersions.cpp): one version per video,
    // uuid "<video uuid>-MV"; kept after a build that succeeded and was not cancelled.
    std::set<std::string> videoVersionIds();
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    // Nothing for a video of another reader or without a version.
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;
    std::shared_ptr<VideoVersionDefinition> videoVersion(const std::string& uuid);
    // The keyword keys of a version read so far (the video versions register theirs).
    std::optional<std::vector<std::int64_t>> versionKeywordIds(const std::string& uuid) const;
    // The keywords of the registered identifiers of a version or video version.
    std::optional<std::vector<CatalogKeyword>> keywordsRegisteredFor(const std::string& uuid);

    // --- HasAlbums, HasOrganizationFolders (NewApplePhotosCatalogHelperAlbums.cpp). An album's contents
    // are its assets' version uuids in album order. albums() reads each album on its own: one that
    // cannot be read is logged, noted as a read issue and left out.
    std::set<std::string> albumIds() override;
    Albums albums() override;
    // Nothing for a uuid no album has.
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;
    std::optional<bool> isTopLevelFolder(const std::string& folderId);

    // --- HasImportSessions (NewApplePhotosCatalogHelperImportSessions.cpp)
    std::set<std::string> importSessionsIds();
    // Reads the sessions again.
    ImportSessions importSessions() override;
    std::shared_ptr<ImportSessionDefinition> importSession(const std::string& uuid);
    // Nothing before the masters are read.
    std::shared_ptr<ImportSessionDefinition> importSessionForMaster(const std::string& masterUuid);
    // The session of exactly that date, or with `sameDay` those of its day in this machine's zone.
    ImportSessions importSessions(Date on, bool sameDay);
    Masters mastersInSession(const ImportSessionDefinition& session);
    Masters mastersWithoutImportSession();
    Masters mastersInImportSession(const ImportSessionDefinition* session) override;

    // --- HasFaces, HasFacesInMasters (NewApplePhotosCatalogHelperFaces.cpp)
    Faces faces() override;
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) override;
    // Throws CatalogError::unexpectedFaceDefinition for a person of another reader.
    DetectedFaces detectedFaces(const FaceDefinition& face) override;
    DetectedFaces detectedFacesInMaster(const MasterDefinition& master) override;
    std::vector<std::string> detectedFaceUuidsInMaster(const MasterDefinition& master) override;

protected:
    // The base's load, then the nine steps (see the top of this file).
    bool performLoad(CatalogLoadingHint hint) override;

private:
    // The load's steps; each reads on `db` into its own values and stores them under the lock.
    void loadCatalogPlist(Database& db);
    void loadAlbums(Database& db);
    void loadAssets(Database& db);
    void loadImportSessions(Database& db);
    void loadKeywords(Database& db);
    void loadRootFolder(Database& db);
    void loadVolumes(Database& db);
    void loadDetectedFaces(Database& db);
    // Runs one failable step: a failure is logged with the step's message, and its text returned for
    // the caller to keep as a read issue.
    template <class F>
    std::optional<std::string> runStep(DatabasePool& pool, std::string_view startText,
                                       std::string_view failurePrefix, F&& step);
    void addReadIssue(std::string description);
    // From within the handler of a failed read of the versions (`what`: "versions", "video
    // versions"): logs the failure as `operation` and lists it as a read issue.
    void noteFailedVersionsRead(std::string_view operation, std::string_view what);
    // The text of a failure in a message: a catalog error's reason as it stands, else its description.
    static std::string failureText(std::exception_ptr failure);
    // The masters' helpers (NewApplePhotosCatalogHelperMasters.cpp).
    void buildMasterPathsTrieIfNeeded();
    std::optional<std::vector<std::shared_ptr<NewApplePhotosMasterDefinition>>> cachedMasters() const;
    std::optional<std::vector<std::shared_ptr<NewApplePhotosVideoMasterDefinition>>> cachedVideos() const;
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosVideoVersionDefinition>>>
    videoVersionsMap(const CancellationRef& cancellation);
    // The albums' helpers (NewApplePhotosCatalogHelperAlbums.cpp).
    struct OrganizerParent {
        std::optional<std::int64_t> parent;
    };
    std::optional<std::string> albumContentText(bool montereyForms) const;
    template <class Item>
    void readParent(Database& db, const OrganizerParent& row, Item& item);
    std::shared_ptr<NewApplePhotoAlbumDefinition> readAlbum(Database& db, const Row& row,
                                                            const std::optional<std::string>& contentText);
    // The sessions' and persons' reads; each keeps its tables only when it succeeded.
    std::vector<std::shared_ptr<NewApplePhotosImportDefinition>> readImportSessions();
    void readImportSessionsIfNeeded();
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosFaceDefinition>>> buildFacesIfNeeded();

    const VolumeProvider* _volumeProvider = &VolumeProvider::system();

    // Guards every field below.
    mutable std::mutex _cacheMutex;
    std::optional<CatalogInfo> _catalogInfo;
    std::shared_ptr<CatalogSignature> _signature;
    std::map<std::string, std::int64_t> _pk;
    std::optional<NewApplePhotosCatalogPlist> _catalogPList;
    std::shared_ptr<const NewApplePhotosSchema> _schema;
    std::map<std::int64_t, std::string> _sessionPKToUUIDCache;
    std::map<std::string, std::int64_t> _imageAssetsUUIDToPKCache;
    std::map<std::string, std::int64_t> _videoAssetsUUIDToPKCache;
    std::optional<std::int64_t> _rooStructureNodePK;
    std::map<std::string, std::int64_t> _albumUUIDToPKCache;
    std::map<std::string, std::shared_ptr<NewApplePhotosFileVolume>> _fileVolumes;
    std::shared_ptr<KeywordManager> _kwm;
    std::map<std::int64_t, std::optional<std::int64_t>> _keywordReferenceCounts;
    std::map<std::string, std::vector<std::shared_ptr<NewApplePhotosDetectedFace>>> _detectedFaces;
    std::vector<CatalogReadIssue> _readIssues;
    // The masters of the last full read, in reading order; absent until one is kept.
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosMasterDefinition>>> _masterMap;
    std::vector<std::shared_ptr<NewApplePhotosMasterDefinition>> _masterList;
    std::optional<std::map<std::string, std::vector<std::string>>> _importMasterMap;
    RootFolderIndex _masterRoots;
    mutable std::shared_ptr<const NewApplePhotosLibraryFolders> _libraryFolders;
    FileWorkHook _fileWorkHook;
    // Import sessions by date (seconds since 2001) and by uuid; absent until a reading succeeded.
    using ImportDateMap = std::map<double, std::shared_ptr<NewApplePhotosImportDefinition>>;
    std::optional<ImportDateMap> _importDateMap;
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosImportDefinition>>> _importMap;
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosFaceDefinition>>> _photoFaces;
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosVideoMasterDefinition>>> _videoMap;
    std::vector<std::shared_ptr<NewApplePhotosVideoMasterDefinition>> _videoList;
    RootFolderIndex _videoRoots;
    std::optional<std::map<std::string, std::shared_ptr<NewApplePhotosVideoVersionDefinition>>>
        _videoVersionsMap;
    // The text values of `column` of the statement's rows; nothing without a database or when the
    // statement fails.
    std::optional<IdentifierSet> collectUUIds(std::string_view column, const std::string& sql,
                                              const std::vector<DatabaseValue>& arguments);
    using VersionMap = std::map<std::string, std::shared_ptr<NewApplePhotosVersionDefinition>>;
    // The versions of the masters (all of them, or `restrictTo` alone).
    VersionMap versionsToMasterMap(const CancellationRef& cancellation,
                                   const std::shared_ptr<NewApplePhotosMasterDefinition>& restrictTo);
    std::optional<VersionMap> _versionMap;
    std::optional<VersionMap> _incrementalVersionMap;
    // Keyword keys by version uuid.
    std::map<std::string, std::vector<std::int64_t>> _kwvMap;
};

} // namespace quor

#pragma once

// The reader of an Aperture library: a package (".aplibrary", ".migratedaplibrary") whose
// "Database/apdb" folder holds the main database Library.apdb and its side databases Properties.apdb
// (required), ImageProxies.apdb and Faces.db (both optional) and History.apdb, on the pooled reader
// base. Every database of the package is a source: opened strictly read-only in place, or read from a
// private byte-for-byte copy when a "-wal", "-shm" or "-journal" file lies beside it (the base does
// this for Library.apdb, openLibraryDatabase() for the others). Nothing in the package is ever
// written, and nothing is added to it.
//
// Life of a reader: make<ApertureCatalogHelper>(url, configuration) checks the package is a folder;
// Load() runs willLoad() (Library.apdb exists and is a database, the side databases opened,
// Properties.apdb present), then performLoad(): the base opens Library.apdb, the reader checks it
// holds Aperture's tables and reads what every later question needs — the organisation folders,
// projects, cloud use, volumes, place names and keywords, each step in its own read, a failing step
// logged and the others read all the same. The summary (getInfo) and the signature are built on
// first request with the database open and kept for the reader's life, unless a read failed while
// building them (then they are answered, not kept, and the next request reads again).
//
// Files: ApertureCatalogHelper.cpp (creation, files, copy decision, database openings, willLoad),
// …Load.cpp (performLoad and its steps), …Summary.cpp (getInfo, cloud use, sizes per type),
// …Signature.cpp (the signature and its six digests), …Masters.cpp (the image masters, read issues),
// …Folders.cpp (folders and byte totals of the masters), …Metadata.cpp (places, properties, preview
// paths), …Capabilities.cpp (uuid sets, timeline, volumes, import sessions), …Albums.cpp (albums,
// stacks, keywords, folder questions), …Changes.cpp (change tracking over History.apdb and
// Properties.apdb), …Videos.cpp (video masters and their versions), …Faces.cpp (persons and face
// regions). Paths built from rows go through AperturePaths.h.
//
// Threads: every operation runs on its caller's thread and reads synchronously from the pools. The
// fields that load fills and later questions read, the summary and the signature are guarded by
// `_stateMutex`, never held across a database read; building the summary and the signature is
// serialised so each is built once. The masters' completions run on at most five threads of the read
// (each on its own record, a shared keep-going flag); the keywords of each version have a shared
// mutex of their own.

#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/DGControlPoint.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureEntities.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureMetadataRecord.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Catalogs/Model/MasterRootFolder.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Base/Date.h"
#include "core/Base/GuardedShared.h"
#include "core/Signposts/Signposts.h"
#include "database/DatabasePool.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quor {

class Database;
class FilePathTrie;

// Values the Aperture code shares: the disabled signpost log of its records and one identifier made
// from it, and the two end points of the identity tone curve, each made once.
namespace aperture_values {
const SignpostLog& apertureSignpostLog();
const OpaqueSignpostID& apertureSignpostID();
// (0, 0) and (1, 1): a curve of exactly these two points, in this order, is the identity curve.
const DGControlPoint& curveZeroPoint();
const DGControlPoint& curveUnitPoint();
} // namespace aperture_values

class Row;

class ApertureCatalogHelper : public GRDBDatabaseCatalogHelper,
                              public virtual HasOrganizationFolders,
                              public virtual HasMasters,
                              public virtual HasVersions,
                              public virtual HasVideos,
                              public virtual HasVideoVersions,
                              public virtual HasFacesInMasters,
                              public virtual HasPreviews,
                              public virtual HasProjects,
                              public virtual HasTimeline,
                              public virtual HasVolumes,
                              public virtual HasImportSessions,
                              public virtual HasAlbums,
                              public virtual HasStacks,
                              public virtual HasKeywords,
                              public virtual HasVideoKeywords,
                              public virtual HasReadIssues,
                              public virtual CatalogHelperChangeComparable {
public:
    // A row of the masters statement: true keeps it.
    using MasterRowFilter = std::function<bool(const Row&)>;
    // The three preview paths of a version: full-size preview, thumbnail, mini thumbnail.
    struct ImageProxyInfo {
        std::optional<std::string> fullSizePreviewPath;
        std::optional<std::string> thumbnailPath;
        std::optional<std::string> miniThumbnailPath;
    };

    using MasterMap = std::map<std::string, std::shared_ptr<ApertureMasterDefinition>>;
    using VersionMap = std::map<std::string, std::shared_ptr<AperturePhotoVersionDefinition>>;
    using VersionsForMasterMap =
        std::map<std::string, std::vector<std::shared_ptr<AperturePhotoVersionDefinition>>>;
    using VideoVersionsForMasterMap =
        std::map<std::string, std::vector<std::shared_ptr<ApertureVideoVersionDefinition>>>;
    // A place id to its name and type.
    using TypedPlaces = std::map<std::int64_t, std::pair<std::string, std::int64_t>>;

    ApertureCatalogHelper();
    // What the factory makes for an Aperture library (".aplibrary", ".migratedaplibrary").
    [[nodiscard]] static CatalogReaderMaker maker();
    // Closes the side databases before the base closes the main one and deletes the copies.
    ~ApertureCatalogHelper() override;

    // --- Files of the package, each name joined one component at a time under the package
    // "<package>/Database/apdb/Library.apdb" and its write-ahead log beside it.
    std::optional<std::filesystem::path> mainDatabaseUrl() const override;
    std::optional<std::filesystem::path> walDatabaseUrl() const override;
    // "<package>/Database/apdb/<fileName>".
    std::filesystem::path libraryDatabaseUrl(std::string_view fileName) const;
    bool catalogIsAPackage() const override { return true; }
    CatalogType getCatalogType() const override { return CatalogType::Aperture; }
    // The package's folder name without its extension ("Family.aplibrary" is named "Family").
    std::string getCatalogName() const override;
    // The package's "Previews", "Thumbnails" and "Masters" folders, computed on first read and kept.
    const std::string& previewFolderPath();
    const std::string& thumbnailsFolderPath();
    const std::string& mastersFolderPath();

    // --- Whether Aperture has the library open (it never runs here, see ApertureApp.h)
    // forceCopy: true; failable or Aperture not running: false; otherwise true unless Aperture's
    // preferences name another library (an unreadable preference counts as this library).
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
    // Aperture running with this library named in its preferences.
    bool isCurrentlyOpenInApp() override;
    // The two decisions from their inputs: whether Aperture runs, the libraries its preferences name,
    // and the package's path (compared as text).
    static bool copyDecision(CatalogLoadingHint hint, bool apertureRunning,
                             const std::optional<std::set<std::string>>& openLibraries,
                             const std::filesystem::path& library);
    static bool openDecision(bool apertureRunning, const std::optional<std::set<std::string>>& openLibraries,
                             const std::filesystem::path& library);

    // --- The library's databases
    // A pool on one database file of "Database/apdb", by the house rule for sources: the file must
    // be a regular file holding an SQLite database; it is read from a private copy when a "-wal",
    // "-shm" or "-journal" file lies beside it (the copy deleted by unLoad()), else opened strictly
    // read-only in place. Labelled "Apple Aperture - <package name> - <file name>"; with the library
    // logger at verbose, each statement's text (never its values) goes to that logger. Throws the
    // opening's error (CatalogError::cannotLoad for a missing file, a non-database, a failed copy).
    std::shared_ptr<DatabasePool> openLibraryDatabase(std::string_view fileName);
    // What willLoad() does: throws CatalogError::corrupted (missing Library.apdb), cannotLoad
    // (Library.apdb not a database, naming it), and corrupted again (missing Properties.apdb) after
    // opening the side databases that open (the others stay absent, with a debug line).
    virtual void prepareDatabases();
    std::shared_ptr<DatabasePool> metadataDatabase() const { return _metadataDatabase.load(); }
    // The metadata database for a read of masters, versions or videos (`what`): without it the read
    // goes on without the metadata it holds (the load named the cause as a read issue), which is
    // logged as `operation`'s failure here.
    std::shared_ptr<DatabasePool> metadataDatabaseFor(std::string_view operation,
                                                      std::string_view what) const;
    std::shared_ptr<DatabasePool> imageFileDatabase() const { return _imageFileDatabase.load(); }
    std::shared_ptr<DatabasePool> facesDatabase() const { return _facesDatabase.load(); }
    // Closes the side databases too.
    void unLoad() override;

    // --- Summary (ApertureCatalogHelperSummary.cpp)
    // getInfo() without an open database answers an empty Aperture summary that is not kept.
    CatalogInfo getInfo() override;
    // The summary; nothing while the database is not open.
    std::optional<CatalogInfo> summary();
    // The summary's application version is present and at least 3.6.0.
    bool isAppVersionAtLeast36();
    bool libraryIsAtLeastLatestKnownVersion() { return isAppVersionAtLeast36(); }
    // Whether masters of the library live in iCloud (read on each call); false without a database.
    bool hasActiveCloudSynchronization();
    // The bytes of the masters of one RKMaster type: referenced first, managed second; (0, 0)
    // without a database or when the read fails (logged).
    std::pair<std::uint64_t, std::uint64_t> _typeFileSize(std::string_view type);
    std::pair<std::uint64_t, std::uint64_t> _videoFileSize() { return _typeFileSize("VIDT"); }
    // The local date of an import group's stored year, month, day and time of day ("HHMMSS"; a part
    // that does not read as a number counts 0, a time of another length sets no time of day), in the
    // Gregorian calendar and the current time zone; nothing when the date parts are missing or make
    // no date.
    static std::optional<Date> importDate(const std::optional<std::int64_t>& year,
                                          const std::optional<std::int64_t>& month,
                                          const std::optional<std::int64_t>& day,
                                          const std::optional<std::string>& time);

    // --- Signature (ApertureCatalogHelperSignature.cpp)
    std::shared_ptr<const CatalogSignature> signature() override;
    // The six digests, each of the rows of its statement; the fallback of a failed read (or no
    // database) is the digest of one field of `signature`, the import digest's without a signature
    // the empty text. `failed` is set when a read failed.
    std::string getImportHash(const CatalogSignature* signature, bool& failed);
    std::string getAlbumContentHash(const CatalogSignature* signature, bool& failed);
    std::string getAlbumMetaHash(const CatalogSignature* signature, bool& failed);
    std::string getAdjustmentHash(const CatalogSignature* signature, bool& failed);
    std::string getMasterHash(const CatalogSignature* signature, bool& failed);
    std::string getVersionHash(const CatalogSignature* signature, bool& failed);

    // --- HasOrganizationFolders: the folders load read; the order carries no meaning. The look-up
    // also answers the library's two roots ("TopLevelAlbums", "AllProjectsItem"), which are no
    // listed folders, so that every parent an item names resolves.
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;

    // --- What load read
    std::map<std::string, std::shared_ptr<ApertureOrganizationFolder>> loadedOrganizationFolders() const;
    std::map<std::string, std::shared_ptr<ApertureProjectDefinition>> loadedProjects() const;
    std::map<std::string, std::shared_ptr<ApertureFileVolume>> loadedFileVolumes() const;
    TypedPlaces loadedPlaces() const;
    std::shared_ptr<KeywordManager> keywordManager() const;
    bool usesCloud() const;
    // The serial progress queue; absent with skipProgressMonitoring.
    const std::optional<DispatchQueue>& progressQueueIfAny() const { return progressQueue; }

    // The language place names are read in: the current locale's language, lower-cased; "en" when
    // it has none.
    static std::string currentPlaceLanguage();

    // --- Places and metadata (ApertureCatalogHelperMetadata.cpp)
    // The place names of a version (by model id) from RKPlaceForVersion and the places load read; an
    // empty PlaceInfo for a version without places, nothing when the read fails (logged).
    std::optional<PlaceInfo> getPlaceInfo(std::int64_t versionModelId,
                                          const std::shared_ptr<DatabasePool>& database);
    // The properties Properties.apdb keeps for a version (and its alternate), the place names folded
    // into the IPTC texts where the library has none. Never null; a failed read keeps what was read.
    std::shared_ptr<ApertureMetadataRecord>
    _buildMetadata(const std::shared_ptr<DatabasePool>& metadataDatabase, std::optional<std::int64_t> modelId,
                   std::optional<std::int64_t> alternateModelId, const std::optional<std::string>& object,
                   std::optional<Date> captureDate, std::optional<Date> originalDate,
                   std::optional<std::int64_t> starRating, const std::optional<PlaceInfo>& placeInfo);
    // The preview paths ImageProxies.apdb records for a version; empty without the database or on a
    // failed read (logged).
    virtual ImageProxyInfo _buildImageProxyInfo(const std::shared_ptr<DatabasePool>& proxyDatabase,
                                                const std::string& uuid);
    // The same within a read of ImageProxies.apdb that the caller holds (a scan reads every version's
    // paths in one read).
    ImageProxyInfo _buildImageProxyInfo(Database& proxyDatabase, const std::string& uuid);

    // --- Masters (ApertureCatalogHelperMasters.cpp)
    // Rows first (one read of Library.apdb), then at most five completions at once (file properties,
    // raw colour temperature, metadata). An unfiltered, uncancelled read is kept and answered again.
    Masters masters(const CancellationRef& cancellation, const MasterRowFilter& filter);
    Masters masters(const CancellationRef& cancellation) override {
        return masters(cancellation, MasterRowFilter{});
    }
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    Masters mastersWithModelIds(const CancellationRef& cancellation,
                                const std::optional<std::set<std::int64_t>>& modelIds);
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    // The uuids of the masters the reader builds (photo-stream and size-limit clauses applied).
    std::set<std::string> masterIds() override;
    // Sampling: only the masters with the smallest model ids, as many as the smallest limit. The
    // reader's configuration carries no values, so the limits are set here.
    void setSizeLimits(std::vector<std::int64_t> limits) { _sizeLimits = std::move(limits); }
    // The most completions that ran at the same time during the last read of the masters.
    int peakMasterCompletions() const { return _peakCompletions.load(); }

    // --- Photo versions (ApertureCatalogHelperVersions.cpp)
    // A full read (every visible version of a photo master among masterIds()) is kept and answered
    // again; a cancelled one keeps nothing. The versions of one master are read on their own into
    // the incremental maps when the full read has not run.
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    // False until a full read has run.
    bool hasVersion(const std::string& uuid);
    // The versions of one master, read on their own (the incremental read).
    Versions versionsOfMaster(const std::shared_ptr<ApertureMasterDefinition>& master);
    // The versions by master: all of them without `restrictTo`, else that master's. Rows first (one
    // read of Library.apdb), then at most five completions at once (metadata, adjustment stack).
    VersionsForMasterMap _versionsToMasterMap(const CancellationRef& cancellation,
                                              const std::shared_ptr<ApertureMasterDefinition>& restrictTo);
    // One RKImageAdjustment row of a version with its archive still encoded: the scan reads the rows,
    // the completions (several at once) decode them.
    struct StoredAdjustmentRow {
        std::string name;
        std::string uuid;
        std::int64_t modelId = 0;
        std::int64_t adjIndex = 0;
        Bytes data;
        bool isEnabled = false;
        bool hasMask = false;
    };
    using StoredAdjustmentRows = std::shared_ptr<const std::vector<StoredAdjustmentRow>>;
    // The RKImageAdjustment rows of a version that have their uuid, model id, flag and archive.
    std::vector<StoredAdjustmentRow> readStoredAdjustmentRows(Database& db,
                                                              const AperturePhotoVersionDefinition& version);
    // The rows decoded in the order they apply (by adjIndex); a row whose archive does not decode is
    // logged and left out.
    static std::vector<ApertureImageAdjustmentData>
    decodedStoredAdjustments(const std::vector<StoredAdjustmentRow>& rows,
                             const AperturePhotoVersionDefinition& version);
    // A path confined to a folder, and whether the scan found a folder on its way, or the path
    // itself, missing.
    struct ConfinedPath {
        std::string path;
        bool missing = false;
    };
    // "<versionsFolder>/<folder of imagePath>/<masterUuid>/Version-<n>.apversion" (the folder being
    // the package's "Database/Versions"), each name one component; nothing when the image path is not
    // a plain relative path, the uuid not one component, or the result (links resolved) leaves the
    // folder.
    std::optional<ConfinedPath> versionFileUrl(const std::string& versionsFolder,
                                               const std::string& imagePath, const std::string& masterUuid,
                                               std::int64_t versionNumber);
    // A rating of -1 rejects, else the flag picks; the label index -1...7 as it is, NULL clear, any
    // other unset.
    static PhotoStatusFlag flagStatus(std::optional<std::int64_t> mainRating,
                                      std::optional<std::int64_t> isFlagged);
    static PhotoColorTag colorTag(std::optional<std::int64_t> colorLabelIndex);

    // --- Videos (ApertureCatalogHelperVideos.cpp)
    // One read of Library.apdb builds a record per video master (path resolved and confined, project,
    // metadata from Properties.apdb); an uncancelled read that ended without a database error is kept
    // and answered again. A cancelled read gives and keeps nothing.
    Videos videos(const CancellationRef& cancellation) override;
    // The uuids of the video masters the reader builds (photo-stream and size-limit clauses applied).
    std::set<std::string> videoIds();
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid);
    // The folders of the referenced videos (the trie of the last read); empty before any read.
    std::vector<std::string> videoFolders();
    std::optional<std::vector<std::string>> videoFolders(const std::string& prefix);
    std::vector<MasterRootFolder> videoRootFolders();
    // The root folder holding a video file; nothing before a read (it starts none).
    std::optional<MasterRootFolder> videoRootFolder(const std::string& path);
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;

    // --- Video versions (ApertureCatalogHelperVideos.cpp)
    // The visible versions of the video masters among videoIds(): rows first (one read of
    // Library.apdb: columns, the master's path and rotation, preview paths, keywords), then at most
    // five completions at once (the metadata from Properties.apdb). An uncancelled read that ended
    // without a database error is kept and answered again.
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;
    std::shared_ptr<VideoVersionDefinition> videoVersion(const std::string& uuid);
    // Every visible version of a video master, whether its master is read or not.
    std::set<std::string> videoVersionIds();
    VideoVersionsForMasterMap _videoVersionsMap(const CancellationRef& cancellation);

    // --- Faces (ApertureCatalogHelperFaces.cpp): the named persons of Faces.db (read once and kept
    // after a successful read), the face regions given to a person or found in a master (read on
    // every call), the persons named in the versions of a master. A face region is the axis-aligned
    // box of its four stored corners. Each throws CatalogError (cannotAccessFaces,
    // cannotAccessDetectedFaces, unexpectedFaceDefinition) when it cannot answer.
    Faces faces() override;
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) override;
    DetectedFaces detectedFaces(const FaceDefinition& face) override;
    DetectedFaces detectedFacesInMaster(const MasterDefinition& master) override;
    std::vector<std::string> detectedFaceUuidsInMaster(const MasterDefinition& master) override;
    void _buildFacesIfNeeded();
    // The package has no Faces.db at all (not one that failed to open): a library without faces.
    bool hasNoFacesDatabase() const;
    // The faces database a question about face regions reads: null for a package without one; one that
    // did not open throws cannotAccessDetectedFaces, logged for `operation`.
    std::shared_ptr<DatabasePool> detectedFacesDatabase(std::string_view operation) const;

    // --- Projects and previews (ApertureCatalogHelperProjects.cpp)
    std::set<std::string> projectIds() const;
    Projects projects() override;
    std::shared_ptr<ProjectDefinition> project(const std::string& uuid) const;
    // The project as an album of its versions that are neither in the trash nor hidden.
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& projectId) override;
    // Nothing for an unknown project; else whether it hangs under "AllProjectsItem".
    std::optional<bool> isTopLevelProject(const std::string& uuid) const;
    // The previews of a photo version whose files exist (none for another kind of version): the
    // thumbnail small, the mini thumbnail mini, the preview large and, with the version's pixel
    // size, full.
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override;
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override;
    bool hasPreviews(const VersionDefinition& version);

    // --- Master folders (ApertureCatalogHelperFolders.cpp)
    std::vector<std::string> masterFolders();
    std::optional<std::vector<std::string>> masterFolders(const std::string& prefix);
    std::vector<MasterRootFolder> masterRootFolders();
    std::optional<std::vector<MasterRootFolder>> currentMasterRootFolders() { return masterRootFolders(); }
    std::optional<MasterRootFolder> masterRootFolder(const std::string& path);
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    // Referenced bytes first, managed second.
    std::pair<std::int64_t, std::int64_t> mastersFileSizes();
    FilesSize masterFilesSize() override;

    // --- Uuid sets, timeline, volumes, import sessions (ApertureCatalogHelperCapabilities.cpp)
    std::set<std::string> versionIds();
    std::set<std::string> alternateMasterIds();
    std::vector<CountOnDate> getPhotoDates() const override;
    std::vector<std::shared_ptr<FileVolume>> volumes() override;
    std::int64_t masterCount(const FileVolume& volume) override;
    std::set<std::string> importSessionsIds();
    ImportSessions importSessions() override;
    std::shared_ptr<ImportSessionDefinition> importSession(const std::string& uuid);
    std::shared_ptr<ImportSessionDefinition> importSessionOfMaster(const std::string& masterUuid);
    ImportSessions importSessions(Date date, bool julianComparison);
    HasMasters::Masters mastersInImportSession(const ImportSessionDefinition* session) override;
    std::int64_t incrementalMasterCount() const;

    // --- Albums, stacks, keywords, folders (ApertureCatalogHelperAlbums.cpp)
    std::set<std::string> albumIds() override;
    Albums albums() override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::optional<bool> isTopLevelAlbum(const std::string& albumId);
    Stacks stacks() override;
    std::set<std::string> stackIds();
    std::shared_ptr<StackDefinition> stack(const std::string& uuid);
    std::shared_ptr<KeywordManager> keywordManager() override;
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;
    // A video version's keywords, read with the video versions as a photo version's are.
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) override;
    std::optional<std::vector<CatalogKeyword>> keywordsOfVersion(const std::string& uuid);
    std::optional<bool> isRootFolder(const std::string& folderId);
    std::vector<std::shared_ptr<ApertureOrganizationFolder>> folderChain(const std::string& folderId);
    // Records the keyword ids of a version; the photo and video version readers read them first.
    void setVersionKeywords(const std::string& versionUuid, std::vector<std::int64_t> keywordIds);
    void readVersionKeywords(Database& db, const std::string& versionUuid, std::int64_t modelId);

    // --- Change tracking over History.apdb and Properties.apdb (ApertureCatalogHelperChanges.cpp)
    CatalogChangeDetectionCapability changeDetectionCapabilities() override;
    FingerprintRef fingerPrint() override;
    void loadForChangeDetection() override {}
    bool needsSync(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> deletedVersions(Date since) override;
    std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintRef& with) override;
    std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with) override;
    bool hasModifiedStructure(Date since, const FingerprintRef& with) override;
    std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) override;
    std::optional<IdentifierSet> _mastersForVersionUuids(const IdentifierSet& versionUuids);
    std::optional<IdentifierSet> _mastersForVersionIds(const std::set<std::int64_t>& versionIds);

    // --- HasReadIssues
    std::vector<CatalogReadIssue> readIssues() const override;

protected:
    // The steps of a scan whose rows complete on several threads: each call counts one more row done
    // and moves the scope's progress to the count, one call at a time; a scan that is not monitored
    // takes no steps.
    class ScanSteps {
    public:
        ScanSteps(ApertureCatalogHelper& reader, ProgressScope scope, bool monitoring)
            : _reader(reader), _scope(scope), _monitoring(monitoring) {}
        void operator()();

    private:
        ApertureCatalogHelper& _reader;
        ProgressScope _scope;
        bool _monitoring;
        std::mutex _mutex;
        std::int64_t _count = 0;
    };

    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    void willLoad() override { prepareDatabases(); }
    // The base's load, the check that Library.apdb holds Aperture's tables, then the load steps.
    bool performLoad(CatalogLoadingHint hint) override;

    // --- Load steps (ApertureCatalogHelperLoad.cpp), each given the connection of one read. Each
    // builds its map anew and replaces the reader's only when its fetch succeeded.
    struct LoadState {
        std::int64_t maxOrderNumber = 0;
        std::set<std::string> emptyProjectUuids;
    };
    void loadOrganizationFolders(Database& db, LoadState& state);
    void loadEmptyProjectUuids(Database& db, LoadState& state);
    void loadProjects(Database& db, LoadState& state);
    void loadCloudUsage(Database& db);
    void loadVolumes(Database& db);
    void loadPlaces(Database& db, std::string language);
    void loadKeywords(Database& db);

    // Throws CatalogError::cannotLoad when Library.apdb lacks RKAlbum, RKMaster or RKVersion.
    void requireApertureTables();
    void closeSideDatabases();

    // Guards the fields below that load fills and later questions read, `info` and `_signature`.
    mutable std::mutex _stateMutex;
    // Held while the summary, or the signature, is built (the summary's by the builder again when it
    // asks for the version it stored).
    std::recursive_mutex _summaryBuildMutex;
    std::mutex _signatureBuildMutex;

    // The reader's fields, in the order of the library's own reader; the reading operations fill the
    // optional ones on first use (absent: not read yet).
    std::optional<CatalogInfo> info;
    std::shared_ptr<CatalogSignature> _signature;
    std::optional<MasterMap> _masterMap;
    std::optional<VersionMap> _versionMap;
    std::optional<VersionsForMasterMap> _versionsForMasterMap;
    std::optional<VersionMap> _incrementalVersionMap;
    std::optional<VersionsForMasterMap> _incrementalVersionsForMasterMap;
    // Guards the incremental maps, the import masters and the keywords of each version.
    DispatchQueue incSyncQueue;
    std::optional<std::map<Date, std::shared_ptr<ApertureImportDefinition>>> _importDateMap;
    std::optional<std::map<std::string, std::shared_ptr<ApertureImportDefinition>>> _importMap;
    std::optional<std::map<std::string, std::vector<std::string>>> _importMasterMap;
    std::map<std::string, std::shared_ptr<ApertureFileVolume>> _fileVolumes;
    RootFolderIndex _masterRoots;
    std::optional<std::map<std::string, std::shared_ptr<ApertureVideoMasterDefinition>>> _videoMap;
    std::optional<std::map<std::string, std::shared_ptr<ApertureVideoVersionDefinition>>> _videoVersionMap;
    std::optional<VideoVersionsForMasterMap> _videoVersionsForMasterMap;
    RootFolderIndex _videoRoots;
    std::optional<std::map<std::string, std::shared_ptr<ApertureStackDefinition>>> _stacks;
    std::shared_ptr<KeywordManager> _kwm;
    // Guarded by `_keywordsMutex`: the version readers write it while others ask for keywords.
    std::unordered_map<std::string, std::vector<std::int64_t>> _kwvMap;
    mutable std::shared_mutex _keywordsMutex;
    TypedPlaces _typedPlaces;
    std::map<std::string, std::shared_ptr<ApertureOrganizationFolder>> _organizationFolders;
    std::map<std::string, std::shared_ptr<ApertureProjectDefinition>> _projects;
    std::optional<std::map<std::string, std::shared_ptr<ApertureFaceDefinition>>> _photoFaces;
    std::optional<std::map<std::int64_t, std::string>> _facesUuid;
    // The face keys named in the versions of each master (by master uuid).
    std::optional<std::map<std::string, std::set<std::int64_t>>> _namedFaceKeysByMaster;
    bool usesiCloud = false;
    std::optional<DispatchQueue> progressQueue;
    // Properties.apdb, ImageProxies.apdb and Faces.db; unLoad() may release them while another thread
    // holds one.
    GuardedShared<DatabasePool> _metadataDatabase;
    GuardedShared<DatabasePool> _imageFileDatabase;
    GuardedShared<DatabasePool> _facesDatabase;
    // The property texts of every metadata record this reader makes, each kept once.
    const std::shared_ptr<ApertureTextPool> _propertyTexts = std::make_shared<ApertureTextPool>();
    // What could not be read (missing proxies database, hostile rows), in order; guarded by
    // `_stateMutex`.
    std::vector<CatalogReadIssue> _readIssues;
    bool _reportedMissingProxies = false;
    // Why Properties.apdb, present, could not be opened; empty when it opened or is missing.
    std::string _propertiesFailure;
    void addReadIssue(std::string description);
    std::vector<std::int64_t> _sizeLimits;
    std::atomic<int> _peakCompletions{0};
    // The first ImageProxies.apdb row of a version (throws the read's error), and the line a failed
    // read logs (from within its handler).
    ImageProxyInfo readImageProxyInfo(Database& db, const std::string& uuid);
    void logFailedImageProxyRead(const std::string& uuid);
    // Runs `scan` with one read of ImageProxies.apdb held for all its rows (null without the
    // database); when that read cannot be started, with none, so that each row reads on its own.
    template <class Scan>
    void withImageProxyRead(const std::shared_ptr<DatabasePool>& proxies, Scan&& scan);
    // The completions of a read (file properties, metadata, adjustments): `complete(index)` for each
    // index below `count`, each worker taking the next index, at most kCompletionWidth workers at
    // once (this thread among them). A worker stops when `complete` answers false.
    static constexpr int kCompletionWidth = 5;
    template <class Complete>
    static void runCompletions(std::size_t count, Complete&& complete) {
        std::atomic<std::size_t> next = 0;
        const auto work = [&] {
            for (std::size_t index = next++; index < count; index = next++)
                if (!complete(index))
                    return;
        };
        const int width = static_cast<int>(std::min<std::size_t>(kCompletionWidth, count));
        std::vector<std::thread> workers;
        for (int i = 1; i < width; ++i)
            workers.emplace_back(work);
        work();
        for (auto& worker : workers)
            worker.join();
    }
    // Reads the masters when no full read is kept.
    void readMastersOnce();
    // Where the file of a master or video row lies: a referenced file on the volume the row names
    // (its folder filed in `trie`), a managed one in the package's Masters folder. Nothing when it
    // cannot be placed; `problem` then says why when the row's names lead out of their place.
    static std::optional<std::string>
    placedFile(const Row& row, bool isReference, const std::string& imagePath,
               const std::map<std::string, std::shared_ptr<ApertureFileVolume>>& volumes,
               const std::string& mastersFolder, FilePathTrie& trie, std::string& problem);
    // The photo-stream clause applies: a 3.6 library read without processPhotoStreams.
    bool leavesOutPhotoStreams();
    // `sql` with the photo-stream clause when it applies.
    std::string withoutPhotoStreams(std::string_view sql);
    // What a read of the masters' table, of photos or of videos, starts from: its statements with the
    // photo-stream clause when it applies, the uuids a size limit lets in, the volumes and projects
    // read at load, the folder of the package's managed masters.
    struct MasterTableRead {
        std::string rowsSql;
        std::string countSql;
        bool limited = false;
        std::set<std::string> accepted;
        std::map<std::string, std::shared_ptr<ApertureFileVolume>> fileVolumes;
        std::map<std::string, std::shared_ptr<ApertureProjectDefinition>> projectsByUuid;
        std::string mastersFolder;
    };
    // `rowsSql` is completed with the grouping of the masters' rows; `uuidsSql` names those a size
    // limit lets in.
    MasterTableRead masterTableRead(std::string_view rowsSql, std::string_view countSql,
                                    std::string_view uuidsSql);
    // A row of the masters' table left out for an error or inconsistency: logged for `operation`, and a
    // read issue naming the `kind` ("master", "video") and its uuid when `problem` says why.
    void noteLeftOutMaster(std::string_view operation, std::string_view kind, const std::string& description,
                           const std::string& uuid, const std::string& problem);
    // The "uuid" texts of the masters `sql` selects, with the photo-stream clause when it applies and
    // at most sizeLimit() of them.
    std::set<std::string> limitedUuids(std::string_view sql);
    // The smallest size limit, when any is set.
    std::optional<std::int64_t> sizeLimit() const;
    // Runs `body` on a read of a side database opened for this call only; throws
    // CatalogHelperChangeError::failedToAccessHistory when it cannot be opened.
    template <class Body>
    void readSideDatabase(std::string_view fileName, Body&& body);
    std::optional<IdentifierSet> _collectUUIds(std::string_view columnName, std::string_view databaseName,
                                               std::string_view query, Date since, int count);
    std::optional<std::set<std::int64_t>> _collectIds(std::string_view columnName,
                                                      std::string_view databaseName, std::string_view query,
                                                      Date since, int count);
    // What both collect: `take(row, values)` on each row of the statement that has the column, the
    // date bound `count` times; a failed read (the database opened) is logged as `operation`,
    // naming the `kind` of values, and the values read before it stand.
    template <class Values, class Take>
    Values collectValues(std::string_view columnName, std::string_view databaseName, std::string_view query,
                         Date since, int count, std::string_view operation, std::string_view kind,
                         Take&& take);
    // `folder`/`relative` when it stays inside the folder; otherwise nothing, and an issue.
    std::optional<std::string> confinedProxyPath(const std::string& folder,
                                                 const std::optional<std::string>& relative,
                                                 const std::string& versionUuid);
    void forgetRealFolders();
    // `folder` / `relative` when it is plain, stays in the folder, and still does once the links on
    // its way are resolved (a link anywhere, the leaf too, leading out refuses it); nothing otherwise.
    std::optional<std::filesystem::path> confinedIn(const std::filesystem::path& folder,
                                                    const std::filesystem::path& relative);
    // The same answer, with whether the path was found missing; a relative path of plain components
    // (the rows' usual paths) is joined and checked on its text.
    std::optional<ConfinedPath> confinedPath(const std::string& folder, const std::string& relative);

public:
    // Where a path leads with its links resolved; `exists` false below a missing component, `failed`
    // when the file system would not tell.
    struct ResolvedPath {
        std::string path;
        bool exists = false;
        bool failed = false;
    };
    // A folder a scan confines its paths to: its text in normal form and, resolved once per scan,
    // where it leads (nothing when that cannot be told). `byText`: both texts are in normal form
    // without a trailing separator, so that plain paths are joined to them as text.
    struct ConfinementFolder {
        std::string root;
        std::optional<ResolvedPath> real;
        bool byText = false;
    };

protected:
    // The folders a scan confines its paths to, by their written path; emptied when a scan starts and
    // ends, so a changed library is seen.
    std::shared_ptr<const ConfinementFolder> confinementFolder(const std::string& folder);
    std::mutex _realFoldersMutex;
    std::map<std::string, std::shared_ptr<const ConfinementFolder>> _realFolders;
    // The folders below them that paths of the scan passed through, by their written path.
    std::unordered_map<std::string, ResolvedPath> _resolvedFolders;
    std::optional<std::string> _previewFolderPath;
    std::optional<std::string> _thumbnailsFolderPath;
    std::optional<std::string> _mastersFolderPath;
};

} // namespace quor

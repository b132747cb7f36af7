#pragma once

// The reader of a legacy Photos library: a ".photoslibrary" package whose "database/photos.db" holds
// the Aperture-style RK* tables (LibrarySchemaVersion 4000 to 4999 for the factory). It lists the
// masters (with the media properties Photos kept for each), the visible versions and the import
// sessions, answers a summary and a five-digest signature, watches its own connection for changes of
// RKMaster and compares its masters and versions with another legacy reader's.
//
// The source is never written: the base reads a private copy when the database has a "-wal" or
// "-shm" beside it (every real library does), else opens it read-only in place.
//
// Each list is built once, on first use, into local lists that replace the reader's only when the
// build finished: a cancelled or failed build keeps nothing (the failure is logged and kept as a read
// issue), so the next call reads again in full. Masters whose stored path would leave their folder
// ("..", an absolute managed path, a volume name that is no single name) are refused with a read
// issue, and so are their versions.
//
// A raw + JPEG pair (two masters naming each other as alternate) is one listed master, as the summary
// counts it: the member that holds the visible versions (the lower-numbered one when both do, else the
// raw file), naming the other file as its alternate. The other member's visible versions are versions
// of the listed one. A master whose visible versions all have a number above 1 (its first version is
// hidden) is converted with its lowest-numbered visible version as its master version.
//
// The library's albums, people and faces are not read; each kind the library holds is named, with its
// count, as a read issue, so that the conversion report says what was not carried over. The summary's
// album count is what the reader lists (none).
//
// Where a master lies: a managed master under the package's "Masters" folder at its relative
// imagePath; a referenced one on its volume (RKVolume.name through the master's volumeId) at the
// volume-relative imagePath, as "/Volumes/<name>/<imagePath>" mapped to where this machine mounts
// that volume (PathMapping), unchanged when it is not mounted.
//
// Threads: the lists, the summary and the signature are guarded by `_stateMutex`; building is
// serialised by `_buildMutex`, held across the build's database read (the reader is used by one
// caller at a time; the lock only keeps two threads from building twice).

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosEntities.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogChangeDetection.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogSnapshot.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "core/Base/Date.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/Volumes/VolumeProvider.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {

class Database;
class DatabasePool;

namespace legacy_photos {

// When a master was taken as the library imported it: its stored instant (seconds since 2001) read in
// the master's own zone, the offset it was imported at (RKMaster.imageTimeZoneOffsetSeconds), which a
// correction of the date and zone on the version leaves as it was; in the zone its version names
// where the library keeps no offset of the master. An offset that is no zone of the world is named.
capture_dates::ReadCaptureDate masterTakenAt(capture_dates::CaptureZones& zones, Date instant,
                                             const std::optional<double>& masterOffset,
                                             const std::optional<std::string>& versionZone);

} // namespace legacy_photos

// An object that wants to hear that a catalog changed. The legacy reader keeps it without keeping it
// alive.
class CatalogChangeObserver {
public:
    virtual ~CatalogChangeObserver() = default;
    virtual void catalogDidChange() = 0;
};

class ApplePhotosCatalogHelper : public GRDBDatabaseCatalogHelper,
                                 public virtual HasVersions,
                                 public virtual HasImportSessions,
                                 public virtual HasTimeline,
                                 public virtual HasReadIssues {
public:
    using HasMasters::masters;
    using HasVersions::versions;
    using VersionsForMasterMap =
        std::map<std::string, std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>>;

    // The registry row's reader maker: the reader of the package at `location`, or why not.
    [[nodiscard]] static CatalogReaderMaker maker();

    ApplePhotosCatalogHelper();

    // --- Files of the library: database/photos.db and database/photos.db-wal in the package.
    std::optional<std::filesystem::path> mainDatabaseUrl() const override;
    std::optional<std::filesystem::path> walDatabaseUrl() const override;
    // False only for failable.
    bool shouldCopyDatabase(CatalogLoadingHint hint) override { return hint != CatalogLoadingHint::failable; }
    // Photos never runs here.
    bool isCurrentlyOpenInApp() override { return false; }
    bool catalogIsAPackage() const override { return true; }
    CatalogType getCatalogType() const override { return CatalogType::ApplePhotos; }
    // The package's name without its extension (Family.photoslibrary is named Family).
    std::string getCatalogName() const override;
    std::filesystem::path mastersFolderUrl() const { return catalogUrl / "Masters"; }
    // Where referenced masters' volumes are looked for; the machine's unless a test sets one before
    // listing. The provider must outlive the reader.
    void setVolumeProvider(const VolumeProvider& provider) { _volumeProvider = &provider; }

    // --- What load read
    std::int64_t mediaPropertiesAtomID() const { return _mediaPropertiesAtomID.load(); }
    bool usesiCloud() const { return _usesiCloud.load(); }
    bool isSystemLibrary() const { return _usesiCloud.load(); }

    // --- Summary and signature. Both are built once with the database open and kept; without an
    // open database getInfo() answers an empty summary (not kept) and signature() null.
    CatalogInfo getInfo() override;
    std::optional<CatalogInfo> summary();
    std::shared_ptr<const CatalogSignature> signature() override;
    std::shared_ptr<const CatalogSignature> computeSignature() { return signature(); }
    // The photos the summary counts (masters not in the trash, videos left out, a raw + JPEG pair once)
    // per day of their image date, the dates whose range the summary gives. Nothing without an open
    // database or when the read fails.
    std::vector<CountOnDate> getPhotoDates() const override;
    // The digests, each of the rows of its statement, in one read; the fall-back (no database, a
    // failed read) is the digest of one field of `fallback` (the empty text without it).
    std::string getImportHash(const CatalogSignature* fallback);
    std::string getAlbumContentHash(const CatalogSignature* fallback);
    std::string getAdjustmentHash(const CatalogSignature* fallback);
    std::string getMasterHash(const CatalogSignature* fallback);
    std::string getVersionHash(const CatalogSignature* fallback);

    // --- HasMasters. The identifiers are those of the listed masters (a refused master has none).
    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    // The listed masters with those identifiers (the whole list is built either way).
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    // The stored file sizes: referenced, then managed (exact figures).
    FilesSize masterFilesSize() override;
    // The folders the listed masters lie in: the package's "Masters" folder when a managed master is
    // listed, and the folder of each referenced master that lies in no other root folder, sorted. A
    // writer places a referenced file relative to its root folder: without one it could not.
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;

    // --- HasVersions: visible versions (not in the trash, shown in the library) of listed masters.
    std::set<std::string> versionIds();
    Versions versions(const CancellationRef& cancellation) override;
    // Every visible version of the master, also of a master in the trash; nothing without any.
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    // Whether the version list was built and holds the version.
    bool hasVersion(const std::string& uuid);
    // The visible versions of every master, by master uuid, in row order.
    VersionsForMasterMap versionsMap();

    // --- HasImportSessions: the sessions that are not synthesized.
    std::set<std::string> importSessionsIds();
    ImportSessions importSessions() override;
    // The session imported exactly at `date`, or with `sameDay` every session of that local day.
    ImportSessions importSessions(Date date, bool sameDay);
    std::shared_ptr<ImportSessionDefinition> importSession(const std::string& uuid);
    // Nothing until the masters were listed once.
    std::shared_ptr<ImportSessionDefinition> importSessionForMaster(const std::string& masterUuid);
    Masters mastersInImportSession(const ImportSessionDefinition* session) override;
    Masters mastersWithoutImportSession();

    // --- Change monitoring: an update hook on the reader's own connection counts the RKMaster rows
    // each committed transaction changed and logs the count (never the rows) on the main queue.
    // Changes written by other processes are not seen.
    void setChangeObserver(const std::shared_ptr<CatalogChangeObserver>& observer);
    void removeChangeObserver();
    std::shared_ptr<CatalogChangeObserver> changeObserver() const { return _changeObserver.lock(); }
    bool isMonitoring() const;

    // --- Comparison with another legacy reader, which counts as the older state: masters for the
    // capabilities 4, 8 and 16, versions for 32, 64 and 128. Throws
    // CatalogError::cannotCompareDistinctCatalogTypes for a reader of another kind.
    CatalogChangeSet changeSet(CatalogChangeDetectionCapability detecting, CatalogHelper& other);

    // --- HasReadIssues
    std::vector<CatalogReadIssue> readIssues() const override;

    ~ApplePhotosCatalogHelper() override;

protected:
    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    // The base's load, then the media-properties atom and whether the library uses the cloud.
    bool performLoad(CatalogLoadingHint hint) override;

private:
    struct MasterBuild;
    // The listed master of that uuid; null without one. Called with `_stateMutex` held, or by the
    // version build once the masters are built.
    const std::shared_ptr<ApplePhotosMasterDefinition>* listedMaster(std::string_view uuid) const;
    // The listed masters' version of that uuid; null without one. Called with `_stateMutex` held.
    const std::shared_ptr<ApplePhotosVersionDefinition>* listedVersion(std::string_view uuid) const;
    // Builds the master lists when absent; false when the build was cancelled or failed.
    bool ensureMasters(const CancellationRef& cancellation);
    bool ensureVersions(const CancellationRef& cancellation);
    void ensureImportSessions();
    // The path of a master's file, or why it is refused; `mastersFolder` is mastersFolderUrl()'s text,
    // made once for all the masters.
    std::optional<std::string> masterFilePath(Database& db, std::int64_t modelId,
                                              const std::string& imagePath, bool isReference,
                                              const std::string& mastersFolder, std::string& refusal) const;
    void addReadIssue(std::string description);
    // Names, as read issues with their counts, the albums, people and faces the reader does not read.
    void noteWhatIsNotCarried(DatabasePool& pool);
    void activateMonitoring();
    // Logs a failed build of the masters or versions list and lists it as a read issue.
    void noteBuildFailure(std::string_view list, std::string_view operation, const std::exception& failure);
    // A build's progress on the progress queue (on this thread without one): `start` puts a new
    // progress of `total` items, otherwise the build moves to `count` items.
    void reportBuildProgress(ProgressScope scope, std::int64_t total, std::int64_t count, bool start);

    const VolumeProvider* _volumeProvider = &VolumeProvider::system();
    std::optional<DispatchQueue> progressQueue;
    std::atomic<std::int64_t> _mediaPropertiesAtomID{0};
    std::atomic<bool> _usesiCloud{false};

    std::recursive_mutex _buildMutex;
    mutable std::mutex _stateMutex;
    std::optional<CatalogInfo> info;
    std::shared_ptr<CatalogSignature> _signature;
    // The listed masters sorted by uuid, one for each uuid.
    std::optional<std::vector<std::shared_ptr<ApplePhotosMasterDefinition>>> _masters;
    std::optional<std::map<std::string, std::vector<std::string>>> _importMasterMap;
    // The visible versions of every master (also of one in the trash) sorted by master uuid, each
    // master's in row order; and, sorted by uuid, the positions in that list of the listed masters'
    // versions, one for each uuid. Sorted lists, not maps: a large library has many versions, and a
    // map's node per version took more than a third of a version's own record.
    std::optional<std::vector<std::shared_ptr<ApplePhotosVersionDefinition>>> _versionsByMaster;
    std::vector<std::uint32_t> _versionsByUuid;
    std::optional<std::map<Date, std::shared_ptr<ApplePhotosImportDefinition>>> _importDateMap;
    std::optional<std::map<std::string, std::shared_ptr<ApplePhotosImportDefinition>>> _importMap;
    std::vector<std::shared_ptr<ApplePhotosImportDefinition>> _importSessions;
    std::set<std::string> _refusedMasters;
    // The pair members that are not listed, each with the uuid of its listed partner.
    std::map<std::string, std::string, std::less<>> _pairedMasters;
    std::vector<CatalogReadIssue> _readIssues;
    std::weak_ptr<CatalogChangeObserver> _changeObserver;
    struct Monitor;
    std::shared_ptr<Monitor> _monitor;
};

} // namespace quor

#pragma once

// The reader of Luminar 4 (".luminar"), Luminar AI (".luminarai") and Luminar Neo (".luminarneo")
// catalogs: one SQLite database file with the "History" folder beside it and, for a catalog this
// system wrote, the migration database "migration_db.db". The three kinds share the schema and this
// reader; the AI and Neo readers change only how they decide to copy and whether their application
// has the catalog open.
//
// The source is never written: the reader base reads it strictly read-only in place, or from a
// private copy when it has a "-wal", "-shm" or "-journal" companion or the caller forces a copy. The
// migration database beside a catalog is opened under the same rules.
//
// Load checks the database version (settings.db_version 119 or later) and reads the folders and
// volumes. The summary, the signature and the masters are read on first request and kept for the
// reader's life; the import-session maps are rebuilt each time the sessions are listed.
//
// Each concern lives in its own source file: LuminarCatalogHelper.cpp (construction, files, copy
// decision, load), …Summary (summary and signature), …Volumes (volumes, timeline), …ImportSessions
// (sessions, master identifiers, folders, previews), …Migration (migration database, rename,
// integrity check), …Masters (the master scan and its lookups), …Versions (the versions and their
// stacks), …Albums, …Synchronization (change detection).
//
// Threads: every operation runs on its caller's thread and reads through the base's pool; the master
// scan reads the files of five masters at a time on its own queue. The reader's maps are guarded by
// `_stateMutex`, never held across a database read or a call out of the reader (master trigger,
// progress observers). MasterTrigger implementations are called from those worker threads.

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarMetadataValuesHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCachedPreviews.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarEntityIndex.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "core/Base/Date.h"
#include "core/Types/CountOnDate.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/PropertyValue/PropertyValue.h"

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
#include <vector>

namespace quor {

class LuminarDecodingError;
class Row;

// The integrity of a catalog database as checkDBIntegrity() finds it.
enum class LuminarCatalogDBState {
    stateOK,
    stateBadDatabaseAccess,
    stateZeroSizes,
    stateZeroCrops,
    // Never produced.
    stateInconsistentAspectRatio,
};

// What a Luminar application's preferences say of the catalog it has open: the read failed, the key
// is absent, its value is no text, or the path text.
struct LuminarOpenCatalogPreference {
    enum class Outcome { failed, absent, notText, text };
    Outcome outcome = Outcome::failed;
    std::string path;

    // The preference under "MPDAMCurrentCatalogContentsFilePathKey" of the application.
    static LuminarOpenCatalogPreference read(const CatalogApp& app);
};

// The copy and open decisions of the three readers, from the application's running instances and a
// preference read that is made only when needed. A preference path equals the catalog's only as the
// exact same text (a trailing "/" or another letter case is another catalog).
namespace luminar_decisions {

using PreferenceRead = std::function<LuminarOpenCatalogPreference()>;

// Luminar 4: forceCopy copies; failable or no running instance does not; a preference that cannot be
// told (failed, absent, no text) copies; otherwise copy when it names this catalog.
bool luminar4ShouldCopy(CatalogLoadingHint hint, std::size_t runningCount, const PreferenceRead& read,
                        const std::string& catalogPath);
// Luminar AI and Neo: as Luminar 4, but forceCopy has no rule of its own.
bool aiOrNeoShouldCopy(CatalogLoadingHint hint, std::size_t runningCount, const PreferenceRead& read,
                       const std::string& catalogPath);
// All three: open when an instance runs and its preference names this catalog.
bool isOpenInApp(std::size_t runningCount, const PreferenceRead& read, const std::string& catalogPath);

} // namespace luminar_decisions

// A master-row filter of a partial scan (a row of the master statement, read by column name).
using LuminarMasterRowFilter = std::function<bool(const Row& row)>;

class LuminarCatalogHelper : public GRDBDatabaseCatalogHelper,
                             public virtual HasVolumes,
                             public virtual HasTimeline,
                             public virtual HasImportSessions,
                             public virtual HasMasters,
                             public virtual HasVersions,
                             public virtual HasAlbums,
                             public virtual CatalogHelperChangeComparable,
                             public virtual HasReadIssues {
public:
    using HasMasters::masters;
    using HasVersions::versions;
    using VersionMap = std::map<std::string, std::shared_ptr<LuminarVersionDefinition>>;
    // The kept scan's masters and the full build's versions, by uuid.
    using MasterMap = LuminarEntityIndex<LuminarMasterDefinition>;
    using VersionIndex = LuminarEntityIndex<LuminarVersionDefinition>;
    using ImportSessionMap = std::map<std::string, std::shared_ptr<LuminarImportDefinition>>;
    // The sessions by import date: several imports may share a second.
    using ImportDateMap = std::multimap<std::int64_t, std::shared_ptr<LuminarImportDefinition>>;

    // The registry rows' reader maker: the reader of the catalog file at `location`, of the class of
    // its extension, or why not.
    [[nodiscard]] static CatalogReaderMaker maker();
    // The reader of `location` by its extension ("luminar", "luminarai", "luminarneo", exactly), null
    // for any other extension or when nothing usable is at the path.
    static std::shared_ptr<LuminarCatalogHelper> make(const std::filesystem::path& location,
                                                      const CatalogHelperConfiguration& configuration);

    // The application of a catalog file's extension (compared exactly); nothing for another one.
    static std::optional<LuminarAppVersion> appVersionOf(const std::filesystem::path& catalogUrl);
    // The kind of each application: Luminar4, LuminarAI, LuminarNeo.
    static CatalogType catalogTypeOf(LuminarAppVersion version);
    // The session id of an import: "L4Import_<date>_<index>", both decimal. The index tells apart two
    // imports of one second; both are stored on every image, so the id is the same on every load.
    static std::string importSessionId(std::int64_t importDate, std::int64_t importIndex);
    // The instant of a Julian day number (as SQLite's JULIANDAY counts): (J - 2440587.5) * 86400
    // seconds after 1970; nothing for a value that is no finite number or lies beyond the years 1 to
    // 9999.
    static std::optional<Date> dateOfJulianDay(double julianDay);
    // The instant of stored Unix seconds; nothing beyond the years 1 to 9999.
    static std::optional<Date> dateOfUnixSeconds(std::int64_t seconds);
    // images.creation_date_int_64 and image_exiv_attributes.date_time_int_64: .NET ticks (100 ns since
    // 0001-01-01, what Luminar AI and Neo store) from 10^15 on, Unix seconds below; 0 (the columns'
    // default) is no date. The photographer's wall clock, read in UTC, as every capture date is.
    static std::optional<Date> dateOfStoredDate(std::int64_t value);
    // Whether a file name from the catalog is one path component: not empty, ".", "..", and without
    // "/" or NUL.
    static bool isSingleComponent(std::string_view name);

    LuminarCatalogHelper();
    ~LuminarCatalogHelper() override;

    LuminarAppVersion appVersion() const { return _appVersion; }

    // --- Files of the catalog
    std::optional<std::filesystem::path> mainDatabaseUrl() const override { return catalogUrl; }
    // The catalog path with "-wal" appended, where SQLite keeps the log of every kind.
    std::optional<std::filesystem::path> walDatabaseUrl() const override;
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
    bool isCurrentlyOpenInApp() override;
    bool catalogIsAPackage() const override { return false; }
    CatalogType getCatalogType() const override { return catalogTypeOf(_appVersion); }
    // The catalog file's name without its extension.
    std::string getCatalogName() const override;
    std::filesystem::path historyFolderURL() const;
    std::filesystem::path historyResourcesFolderURL() const;

    // --- Summary and signature (LuminarCatalogHelperSummary.cpp): built once with the database open.
    // getInfo() without an open database answers an empty summary of the kind, not kept; summary()
    // answers nothing then, and signature() null.
    CatalogInfo getInfo() override;
    std::optional<CatalogInfo> summary();
    std::shared_ptr<const CatalogSignature> signature() override;

    // --- Volumes and timeline (LuminarCatalogHelperVolumes.cpp)
    // The catalog's volumes in ascending uuid order.
    std::vector<std::shared_ptr<FileVolume>> volumes() override;
    // The live images whose live folder lies on the volume (trashed images counted); 0 for a volume
    // that is no catalog volume, without a database read.
    std::int64_t masterCount(const FileVolume& volume) override;
    std::vector<CountOnDate> getPhotoDates() const override;

    // --- Import sessions, master identifiers and folders (LuminarCatalogHelperImportSessions.cpp)
    std::set<std::string> importSessionsIds();
    // Rebuilds both session maps.
    ImportSessions importSessions() override;
    std::shared_ptr<LuminarImportDefinition> importSession(const std::string& uuid);
    // Nothing before a master scan has run.
    std::shared_ptr<LuminarImportDefinition> importSessionOfMaster(const std::string& masterUuid);
    // The session of exactly that date, or with `sameDay` every session of that day in the local
    // calendar.
    ImportSessions importSessions(Date on, bool sameDay);
    HasMasters::Masters mastersInImportSession(const ImportSessionDefinition* session) override;
    HasMasters::Masters mastersWithoutImportSession();
    // The uuids of the live masters; with size limits, at most the smallest of them.
    std::set<std::string> masterIds() override;
    // The reader configuration's options carry no number, so the size limits of the master
    // identifiers are given to the reader itself (a limit below 0 gives no identifier).
    void addSizeLimit(std::int64_t limit);
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    std::set<std::string> masterFolderPaths();
    // The master folders below a folder: the folder itself.
    std::vector<std::string> masterFolders(const std::string& path) const { return {path}; }
    // The path without its last component.
    static std::string folderPart(const std::string& path);

    // --- Previews: what Luminar cached, through `cachedPreviews()`.
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version);
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& /*version*/) {
        return std::nullopt;
    }
    bool hasPreview(const VersionDefinition& version);
    const LuminarCachedPreviews& cachedPreviews() const { return *_previewsHelper; }
    void setCachedPreviews(std::shared_ptr<const LuminarCachedPreviews> previews);

    // --- Migration database and integrity (LuminarCatalogHelperMigration.cpp)
    std::filesystem::path migrationDatabaseUrl() const;
    // Whether "migration_db.db" is a file in the catalog's own folder.
    bool hasMigrationDatabase() const;
    // The migration database, read-only: in place when it has no companions, else a private copy
    // (deleted with the reader); nothing without one or when it cannot be opened. Its statements are
    // traced to the logger at verbose level, without values.
    std::shared_ptr<DatabasePool> _openMigrationDatabase();
    // The rename of a version in a migration database the caller names: sets
    // src_version_name_wide_ch of the first row of the version, writing only when it changes.
    // Answers whether a column was written. Errors are logged, never thrown.
    static bool updateVersionName(const std::filesystem::path& migrationDatabase,
                                  const std::string& versionUuid, const std::string& name);
    // Refuses: the migration database of a catalog being read is never written (one error line).
    void updateVersionName(const std::string& versionUuid, const std::string& name);
    LuminarCatalogDBState checkDBIntegrity();

    // --- Masters (LuminarCatalogHelperMasters.cpp)
    Masters masters(const CancellationRef& cancellation) override;
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    // The scan (see the file); only an unfiltered scan that ends without cancellation or failure is
    // kept.
    Masters masters(const CancellationRef& cancellation, const LuminarMasterRowFilter& filter);
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    // The summed file sizes of the live images; nothing inside the catalog, not an estimate.
    FilesSize masterFilesSize() override;
    std::optional<std::string> originalStateGuid(std::int64_t imageId);
    std::vector<std::string> historyStateGuids(std::int64_t imageId);
    // The master map once a full scan was kept; nothing before.
    std::optional<MasterMap> masterMap() const;
    // The session ids of the masters of the last scan; nothing before one or after a cancelled one.
    std::optional<std::map<std::string, std::vector<std::string>>> importMasterMap() const;

    // --- Versions (LuminarCatalogHelperVersions.cpp): one per master, its uuid the master's followed
    // by "-MV", built from the master, its current edit state, its attribute rows and the migration
    // database. The full map is built once and kept; versions of single masters are built into a
    // map of their own. A build that is cancelled or fails on a statement keeps nothing.
    // The master uuids followed by "-MV", without building (so also those a build leaves out).
    std::set<std::string> versionIds();
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    // False until the full map is built.
    bool hasVersion(const std::string& uuid);
    // The version of one master, built on its own unless it is known already.
    std::optional<Versions> incrementalVersions(const MasterDefinition& master);
    // The masters of the kept scan; 0 before one.
    std::int64_t knownMasterCount() const;
    // The versions of every master, or of the one given (the map of the full build when it holds it).
    VersionMap _buildVersionsMap(const CancellationRef& cancellation,
                                 const LuminarMasterDefinition* restrictTo);
    // Whether a state guid names a file directly inside the History folder: letters, digits, ".",
    // "_" and "-", not starting with ".".
    static bool isSafeStateName(std::string_view guid);
    // A version's orientation from its master's (none: TopLeft) and its edit state's: the state's
    // turned further by the master's quarter turn.
    static EXIFOrientation versionOrientation(const std::optional<EXIFOrientation>& master,
                                              EXIFOrientation state);

    // --- HasAlbums (LuminarCatalogHelperAlbums.cpp): the live `filters` rows with a positive library
    // order, all at the top level, their members as version uuids; read anew on every call.
    // album() takes a decimal row id and looks at the library order only (a deleted album with a
    // positive order is still found).
    std::set<std::string> albumIds() override;
    Albums albums() override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;

    // --- Change detection (LuminarCatalogHelperSynchronization.cpp)
    CatalogChangeDetectionCapability changeDetectionCapabilities() override;
    // The summary's counts, the albums digest and the change counters; null without a summary.
    FingerprintRef fingerPrint() override;
    void loadForChangeDetection() override;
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
    // MD5 of the sorted album ids joined by "|" followed by the sorted "name:parent" entries joined
    // by "|".
    std::string albumsDigest();
    // The text "uuid" column of each row of a statement bound to `count` copies of the seconds; the
    // values read before a failure (logged). Throws failedToAccessHistory without a database.
    std::set<std::string> _collectIds(std::string_view columnName, std::string_view query,
                                      double sinceEpochDate, int count);
    // The same with one integer argument, every value as stored.
    std::vector<DatabaseValue> _collectIds(std::string_view columnName, std::string_view query,
                                           std::int64_t argument);

    // --- HasReadIssues: the rows the last master scan and the version builds left out, and the album
    // rows the album reads could not decode.
    std::vector<CatalogReadIssue> readIssues() const override;

protected:
    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    bool performLoad(CatalogLoadingHint hint) override;
    // The application of the reader's kind, asked for its running instances and preferences.
    const CatalogApp& ownerApp() const;
    // Running instances of the owner (none on this system).
    std::size_t runningInstanceCount() const;
    LuminarOpenCatalogPreference openCatalogPreference() const;

    // The progress throttle: observers are told when the pass moved by more than 1 % of its total, and
    // for its last unit.
    void _reportProgress(std::int64_t count, const std::shared_ptr<Progress>& progress, ProgressScope scope);
    // _reportProgress on the progress queue, entered only for a count it would report. The counters
    // of a progress are atomic and only raised on that queue, so a count that is not significant
    // here is not significant there either: a pass of many items waits on the queue a hundred times
    // instead of once per item.
    void reportProgressOnQueue(std::int64_t count, const std::shared_ptr<Progress>& progress,
                               ProgressScope scope);

private:
    struct ScanState;
    struct BuiltMaster;
    bool readMasterRows(const std::shared_ptr<ScanState>& scan, const LuminarMasterRowFilter& filter);
    void readMasterFiles(const std::shared_ptr<ScanState>& scan);
    std::shared_ptr<LuminarMasterDefinition> buildMaster(Database& db, const Row& row, ScanState& scan);
    void ensureImportSessions();
    // Logs an album row that does not decode and names it among the read issues, once.
    void noteUnreadableAlbum(std::string_view operation, std::optional<std::int64_t> rowId,
                             const LuminarDecodingError& error);
    struct VersionBuild;
    std::shared_ptr<LuminarVersionDefinition>
    buildVersion(Database& db, const LuminarMasterDefinition& master, VersionBuild& build);
    // The build behind _buildVersionsMap; the versions built go into `answer` only when one is given,
    // so that a full build hands its map to the reader without copying it.
    void buildVersionMaps(const CancellationRef& cancellation, const LuminarMasterDefinition* restrictTo,
                          VersionMap* answer);

    LuminarAppVersion _appVersion = LuminarAppVersion::luminar4;
    DispatchQueue progressQueue;
    LuminarCatalogMetadataValuesHelper _metadataHelper;
    std::shared_ptr<const LuminarCachedPreviews> _previewsHelper;

    // Guarded by _stateMutex.
    mutable std::mutex _stateMutex;
    std::optional<CatalogInfo> _info;
    std::shared_ptr<const CatalogSignature> _signature;
    std::optional<ImportDateMap> _importDateMap;
    std::optional<ImportSessionMap> _importMap;
    std::optional<std::map<std::string, std::vector<std::string>>> _importMasterMap;
    std::optional<MasterMap> _masterMap;
    std::map<std::string, std::shared_ptr<LuminarFileVolume>> _fileVolumes;
    std::vector<CatalogReadIssue> _readIssues;
    std::optional<VersionIndex> _versionMap;
    std::optional<VersionMap> _incrementalVersionMap;
    std::vector<CatalogReadIssue> _versionReadIssues;
    std::vector<CatalogReadIssue> _albumReadIssues;
    std::vector<std::int64_t> _sizeLimits;
    // Copies of the migration database made by this reader, deleted with it.
    std::vector<std::filesystem::path> _migrationCopies;
};

} // namespace quor

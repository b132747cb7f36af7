#pragma once

// The base class of every catalog reader whose catalog is an SQLite database (Lightroom Classic,
// Capture One, Luminar, both Photos layouts, Aperture).
//
// It owns the reader's life around the database: creation checks that the catalog exists in the
// form the reader expects (a single file or a package folder); Load() opens the main database; and
// unLoad() closes it and deletes every private copy. It also carries the reading-progress observers,
// the watching of the catalog's files, the master-read target, the reader configuration and the
// index of the catalog's folders, albums and projects.
//
// A source catalog is never changed, not even by files left beside it:
// - The database path is first resolved to the real file (symbolic links followed); its companions
//   are looked for there. A file that is empty or not an SQLite database is CatalogError::cannotLoad
//   at once, naming the file.
// - A database that is in WAL mode, or has a "-wal", "-shm" or "-journal" file or the
//   application's lock file beside it, is read from a private copy made byte for byte with plain
//   reads, never opened with SQLite (see SQLiteCatalogFiles.h). A source that keeps changing while
//   it is copied is CatalogError::cannotLoad after a few attempts.
// - Every other one is opened strictly read-only in place (no creation, no change of journal mode,
//   SQLite's defensive settings), unless the reader asks for a copy (shouldCopyDatabase) or the
//   read-only opening fails, in which case it too is read from a private copy.
// - Copies live in the private per-user temporary folder, in a folder named after the kind's
//   untranslated name, as "<UUID>.db" with its "-wal"/"-shm" companions; the reader opens them
//   read-write (WAL mode) and deletes them when it is unloaded or destroyed.
//
// Creation is two-step, since a constructor cannot call the overridable operations: construct
// readers only through make<Reader>(url, configuration, constructor arguments…) (or makeWithPath),
// which constructs and then runs init(); a reader's init override sets its own fields and calls the
// base's. Readers are owned by std::shared_ptr.
//
// A subclass overrides: mainDatabaseUrl(), walDatabaseUrl(), shouldCopyDatabase(),
// isCurrentlyOpenInApp(), signature(), getInfo(), catalogIsAPackage(), getCatalogType(),
// getCatalogName() (pure virtual: a reader missing one does not compile); usually init() and
// performLoad() (calling the base's first); optionally lockFileUrl(), willLoad() and catalogURL().
// It runs all its SQL on `dbQueue`.
//
// Threads: loading, unloading and the queries run on the caller's thread, one at a time; the
// observer maps are guarded by a lock; progress blocks run on
// the reading thread; file events arrive on the watcher's delivery queue. The observers, the target,
// the location and two-step creation are SQLiteCatalogHelperBase's. The open database and the
// organisable index may be released by unLoad() while another thread reads them, so both sit in a
// GuardedShared.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/ReaderBase/OrganizableHelper.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogHelperBase.h"
#include "core/Base/GuardedShared.h"
#include "core/FileSystem/FileEvent.h"
#include "core/FileSystem/PathEventWatcher.h"
#include "database/Database.h"
#include "database/DatabasePool.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class GRDBDatabaseCatalogHelper;

// The integer in the first column of the first row of a query; nothing when the arguments cannot be
// bound, when there is no row or the value is NULL, and when the query fails. Never throws.
std::optional<std::int64_t> fetchIntValue(Database& db, std::string_view sql,
                                          const StatementArguments& arguments = {});

// Registers in `index` the folders, albums and projects of the capabilities `reader` has
// (HasOrganizationFolders, HasAlbums, HasProjects), in this order.
void registerOrganizables(CatalogHelper& reader, OrganizableHelper& index);

using GRDBProgressNotificationToken = SQLiteProgressNotificationToken;

class GRDBDatabaseCatalogHelper : public SQLiteCatalogHelperBase,
                                  public virtual ConfigurableCatalogHelper,
                                  public OrganizablePathResolver,
                                  public std::enable_shared_from_this<GRDBDatabaseCatalogHelper> {
public:
    // Readers are made with make<Reader>(url, configuration, arguments…) (SQLiteCatalogHelperBase).

    GRDBDatabaseCatalogHelper();
    // Runs this class's unLoad(): closes the database and deletes the copies.
    ~GRDBDatabaseCatalogHelper() override;
    GRDBDatabaseCatalogHelper(const GRDBDatabaseCatalogHelper&) = delete;
    GRDBDatabaseCatalogHelper& operator=(const GRDBDatabaseCatalogHelper&) = delete;

    // --- CatalogHelper
    // True at once when loaded; otherwise willLoad(), performLoad(hint), registerOrganizables().
    // Throws CatalogError (or the file system's error when a copy fails).
    bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) override;
    // Closes the database, deletes the temporary copies, empties the observers and releases the
    // organisable index. A reader once unloaded does not load again.
    void unLoad() override;
    CatalogInfo getInfo() override = 0;
    std::shared_ptr<const CatalogSignature> signature() override = 0;
    CatalogType getCatalogType() const override = 0;
    std::string getCatalogName() const override = 0;

    // --- CatalogHelperWithCombine

    // --- DatabaseCatalogHelper and the reader's files
    std::optional<std::filesystem::path> mainDatabaseUrl() const override = 0;
    bool catalogIsAPackage() const override = 0;
    // The main database's write-ahead log (its name followed by "-wal").
    virtual std::optional<std::filesystem::path> walDatabaseUrl() const = 0;
    // The real files behind mainDatabaseUrl() and walDatabaseUrl(), symbolic links resolved: where
    // the database's companions lie, and what is opened, copied and watched. A log named after the
    // database is the one beside the real database file.
    std::optional<std::filesystem::path> realDatabaseUrl() const;
    std::optional<std::filesystem::path> realWalDatabaseUrl() const;
    // The owning application's lock file; a catalog with one beside it is read from a copy.
    virtual std::optional<std::filesystem::path> lockFileUrl() const { return std::nullopt; }
    // Whether to work on a private copy for this hint (readers answer true for forceCopy).
    virtual bool shouldCopyDatabase(CatalogLoadingHint hint) = 0;
    // Whether the owning application has the catalog open; the base never asks.
    virtual bool isCurrentlyOpenInApp() = 0;

    // --- ConfigurableCatalogHelper
    void addConfigurationOption(CatalogHelperConfigurationOption option) override;
    void removeConfigurationOption(CatalogHelperConfigurationOption option) override;

    // --- Queries on dbQueue
    // The distinct non-NULL texts of `column` (matched without regard to case); empty when not
    // loaded. A failure is logged and the texts gathered so far are given.
    std::set<std::string> allStrings(std::string_view sql, std::string_view column,
                                     const StatementArguments& arguments = {});
    std::set<std::string> allStrings(const SQLLiteral& literal, std::string_view column);

    // --- Progress observers
    // Calls every observer of the scope with the scope's progress object (nothing without one).
    void reportProgress(ProgressScope scope);
    // Moves the pass forward to `completedUnitCount` items; observers are told when the pass moved
    // by more than 1 % of its total since they were last told, and for the last two items.
    void updateProgress(ProgressScope scope, std::int64_t completedUnitCount);
    // The progress object of a pass; a reader puts a new one (total = items of the pass) before it.
    std::shared_ptr<Progress> progress(ProgressScope scope) const;
    void setProgress(ProgressScope scope, std::shared_ptr<Progress> progress);

    // --- File watching
    bool monitorForChange() const { return _monitorForChange; }
    // Stores the value and runs updateMonitoring(). Watching works when switched on before Load().
    void setMonitorForChange(bool monitor);
    // Starts or stops the watcher and posts "CatalogFileContentDidStartMonitoring" or
    // "CatalogFileContentDidChange".
    void updateMonitoring();
    // The watcher's handler: posts "CatalogFileContentWillChange" for each content change (flags
    // exactly 0x11400) of a watched file, with the path and the reader's current signature.
    void fileEventsDidArrive(const std::vector<FileEvent>& events);
    PathEventWatcher* watcher() const { return _watcher.get(); }

    // --- Organisable index (OrganizablePathResolver); empty answers once released by unLoad().
    std::vector<std::shared_ptr<Organizable>> ancestors(const std::string& uuid,
                                                        bool includingSelf) const override;
    std::shared_ptr<Organizable> root() const override;
    bool hasChildren(const Organizable& item) const override;
    // Registers the folders, albums and projects of the capabilities the reader has.
    void registerOrganizables();

    // --- State
    bool isLoaded() const { return dbQueue != nullptr; }
    // The file opened: the copy or the main database itself.
    const std::optional<std::filesystem::path>& databaseUrl() const { return _databaseUrl; }
    // Whether the open database is the source itself, opened read-only.
    bool isReadingInPlace() const { return _readingInPlace; }
    const std::set<std::string>& pathsOfTemporaryFiles() const { return _pathsOfTemporaryFiles; }
    // The folder of this reader's temporary copies: a folder of its own in the process's temporary
    // folder, named after the kind's untranslated name ("Apple Aperture-1a2b3c4d"). Made by the first
    // copy (copyFolder()) and removed by unLoad() with what it holds; no other reader uses it, so
    // none removes it under another's copy.
    std::filesystem::path temporaryFolder() const;

    // The share of a pass's total by which it must advance before observers are told.
    static constexpr double _significantProgressThreshold = 0.01;

    // Made available for readers' SQL: the open database (empty when not loaded). unLoad() may empty
    // it while the watcher's queue computes the signature, so it is read through a short lock and
    // every use holds the pool for its whole expression (`dbQueue->read(…)`, `dbQueue.load()`).
    GuardedShared<DatabasePool> dbQueue;

protected:
    // Stores the URL and configuration and checks the catalog's form. Overrides call it first.
    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    std::weak_ptr<SQLiteCatalogHelperBase> weakSelf() override { return weak_from_this(); }
    // Run by Load() before performLoad().
    virtual void willLoad() {}
    // Opens the database (see the top of this file); false when it was opened before or a former
    // load failed. Readers override it, call the base's first, then read their own tables.
    virtual bool performLoad(CatalogLoadingHint hint);
    // Decides in place or copy and opens the pool.
    virtual void _reload(CatalogLoadingHint hint);
    // The free bytes of the volume holding the temporary copies (see
    // availableCapacityForImportantUsage); tests answer their own figures.
    virtual std::optional<std::int64_t> availableCapacityForCopies(const std::filesystem::path& folder);
    // How the database's files are copied (sqlite_catalog_files::copyDatabase): the defaults; tests
    // install a hook that changes the source between two reads.
    virtual sqlite_catalog_files::CopyOptions databaseCopyOptions() const;
    // Makes temporaryFolder() (mode 0700) when it is not there yet and answers it; what a reader puts
    // a private copy in. Throws what making it throws.
    std::filesystem::path copyFolder();

    std::optional<std::filesystem::path> _databaseUrl;
    std::unique_ptr<PathEventWatcher> _watcher;
    std::set<std::string> _pathsOfTemporaryFiles;
    // The folder copies were made in (temporaryFolder()), removed at unload; guarded by
    // `_copyFolderMutex`, as a reader may make a copy of a side database from a worker.
    std::optional<std::filesystem::path> _copyFolder;
    std::mutex _copyFolderMutex;
    // The end of temporaryFolder()'s name, drawn once per reader.
    const std::string _copyFolderSuffix;
    // Released by unLoad() while path resolution may still ask from another thread.
    GuardedShared<OrganizableHelper> _organizableHelper;

private:
    void configureWatcherWhileLoading();
    void makeCopy(const std::filesystem::path& copyLocation);
    void openPool(const std::filesystem::path& path, bool readOnly);
    static void handleFileEvents(const std::shared_ptr<GRDBDatabaseCatalogHelper>& reader,
                                 const std::vector<FileEvent>& events);

    bool _monitorForChange = false;
    bool _readingInPlace = false;
    mutable std::mutex _progressMutex; // the three progress objects
    std::shared_ptr<Progress> _masterProgress;
    std::shared_ptr<Progress> _versionProgress;
    std::shared_ptr<Progress> _videoProgress;
};

} // namespace quor

/*
 * Opens a catalog's SQLite database for a reader, in place or through a private copy, and keeps
 * the state around it until it is released. Load() runs performLoad(), which plans a copy path,
 * sets up the watcher and calls _reload(); that method checks the file, chooses between source and
 * copy, and ends in openPool(), with makeCopy() before it when a copy is needed. The opened pool
 * sits in dbQueue, where the query helpers pick it up. _databaseUrl, _pathsOfTemporaryFiles and
 * _copyFolder carry what loading did over to unLoad(), which closes the pool before it deletes
 * files. Progress reporting, file events and the organisable index work beside this path and cope
 * with a missing progress object, reader or index.
 */
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogNotifications.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "platform/NotificationCenter/NotificationCenter.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include <sys/stat.h>

namespace quor {

namespace fs = std::filesystem;
namespace files = sqlite_catalog_files;
namespace notifications = catalog_notifications;

namespace {

std::string noDatabaseSpecified() {
    return localized("GRDBCatalogHelper.NoDatabaseSpecified", "The database file to open is unspecified.");
}

// Looks at the entry itself and not at a link's target, so a dangling symbolic link still counts
// as existing. A path whose status cannot be read counts as absent, and nothing is thrown.
bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

// The catch-all turns a failure of whatever type into an empty result, so a caller cannot tell a
// failed query from a missing row or a NULL. Use it where these cases mean the same.
std::optional<std::int64_t> fetchIntValue(Database& db, std::string_view sql,
                                          const StatementArguments& arguments) {
    try {
        return db.fetchValue<std::int64_t>(sql, arguments);
    } catch (...) {
        return std::nullopt;
    }
}

// --- Creation

GRDBDatabaseCatalogHelper::GRDBDatabaseCatalogHelper()
    : _copyFolderSuffix(randomUUIDString().substr(0, 8)),
      _organizableHelper(std::make_shared<OrganizableHelper>()) {}

GRDBDatabaseCatalogHelper::~GRDBDatabaseCatalogHelper() {
    // The call is qualified because virtual dispatch inside a destructor no longer reaches a
    // subclass: its part is already destroyed. An override of unLoad() in a reader is therefore
    // not run from here.
    GRDBDatabaseCatalogHelper::unLoad();
    // The watcher goes first, so no event reaches a reader being taken apart.
    _watcher.reset();
}

// The location and configuration are stored before the checks, so they stay set even when the
// answer is false. The monitoring flag is written directly instead of through
// setMonitorForChange(), which would post a notification.
bool GRDBDatabaseCatalogHelper::init(const std::optional<fs::path>& url,
                                     const CatalogHelperConfiguration& configuration) {
    if (!url)
        return false;
    catalogUrl = *url;
    _configuration = configuration;
    _monitorForChange = false;
    // Asked after catalogUrl is stored, because a reader's override may build the database path
    // from it.
    if (!mainDatabaseUrl())
        return false;
    std::error_code error;
    const auto status = fs::status(catalogUrl, error);
    if (error || !fs::exists(status))
        return false;
    // A folder given to a reader that expects a single file compares true with false and is
    // refused, and so is a plain file given to a package reader. Anything that is not a folder
    // passes for a single-file reader; _reload() later insists on a regular file.
    return fs::is_directory(status) == catalogIsAPackage();
}

// --- Loading

fs::path GRDBDatabaseCatalogHelper::temporaryFolder() const {
    return temporaryDirectory() /
           (std::string(catalog_type::untranslatedDescription(getCatalogType())) + "-" + _copyFolderSuffix);
}

// An existing folder (EEXIST) is accepted, so several copies of one reader share it. mkdir creates
// one level, which means the temporary directory above must already be there. The path is
// remembered after success, so unLoad() has no folder to remove when making it failed.
fs::path GRDBDatabaseCatalogHelper::copyFolder() {
    const fs::path folder = temporaryFolder();
    std::lock_guard lock(_copyFolderMutex);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw fs::filesystem_error("cannot make the folder of the private copies", folder,
                                   std::error_code(errno, std::generic_category()));
    _copyFolder = folder;
    return folder;
}

// An empty answer means the free space is unknown; makeCopy() then skips its space check and
// copies anyway.
std::optional<std::int64_t> GRDBDatabaseCatalogHelper::availableCapacityForCopies(const fs::path& folder) {
    return files::availableCapacityForImportantUsage(folder);
}

// The index is filled after performLoad(), since listing folders, albums and projects relies on
// what the reader has loaded. An exception from performLoad() skips that step, while a false
// result does not.
bool GRDBDatabaseCatalogHelper::Load(CatalogLoadingHint hint) {
    if (dbQueue)
        return true;
    willLoad();
    const bool loaded = performLoad(hint);
    registerOrganizables();
    return loaded;
}

// _databaseUrl doubles as the mark of an earlier attempt. It is set before anything is opened and
// unLoad() leaves it set, so after a failed load or an unload the next call returns false. A
// missing main database path throws before the mark is set and does not use up the attempt.
bool GRDBDatabaseCatalogHelper::performLoad(CatalogLoadingHint hint) {
    if (dbQueue)
        return true;
    if (!mainDatabaseUrl())
        throw CatalogError::cannotLoad(noDatabaseSpecified());
    if (_databaseUrl)
        return false;

    // The folder is made only when a copy is made into it (makeCopy()): a catalog read in place
    // leaves nothing in the temporary folder.
    _databaseUrl = temporaryFolder() / (randomUUIDString() + ".db");

    configureWatcherWhileLoading();
    _reload(hint);
    return true;
}

std::optional<fs::path> GRDBDatabaseCatalogHelper::realDatabaseUrl() const {
    const auto main = mainDatabaseUrl();
    if (!main)
        return std::nullopt;
    return files::resolvedPath(*main);
}

// With /a/cat.db linking to /b/real.db and the log given as /a/cat.db-wal, the answer is
// /b/real.db-wal. A log with some other name has its own links resolved instead.
std::optional<fs::path> GRDBDatabaseCatalogHelper::realWalDatabaseUrl() const {
    const auto wal = walDatabaseUrl();
    if (!wal)
        return std::nullopt;
    // The usual log, named after the database, lies beside the real database file (where SQLite
    // looks for it), not beside a link to it.
    if (const auto main = mainDatabaseUrl(); main && *wal == files::companion(*main, files::walSuffix))
        return files::companion(files::resolvedPath(*main), files::walSuffix);
    return files::resolvedPath(*wal);
}

files::CopyOptions GRDBDatabaseCatalogHelper::databaseCopyOptions() const {
    return {};
}

// Expects _databaseUrl to hold the planned copy path and mainDatabaseUrl() to have a value, as
// performLoad() ensures; both are dereferenced unchecked. On success _databaseUrl names the file
// that was really opened, which can be the source.
void GRDBDatabaseCatalogHelper::_reload(CatalogLoadingHint hint) {
    const fs::path copyLocation = *_databaseUrl;
    const fs::path main = *realDatabaseUrl();

    // A package without its database, or a file moved away since creation, is an error: opening
    // it would create an empty database in its place.
    std::error_code error;
    const auto status = fs::status(main, error);
    if (!fs::exists(status))
        throw CatalogError::cannotLoad(
            localized("GRDBCatalogHelper.DatabaseFileMissing",
                      "Error thrown when the catalog's database file does not exist."));
    // A FIFO, a device or a folder in the database's place is there but cannot be a catalog (and
    // opening some devices changes them): say so rather than calling it missing.
    if (!fs::is_regular_file(status))
        throw CatalogError::cannotLoad(formatLocalized(
            localized(
                "GRDBCatalogHelper.NotARegularFile",
                "Error thrown when the catalog's database file is a FIFO, a device or a folder. Takes 1 %@ "
                "argument that is the file's path."),
            mainDatabaseUrl()->string()));
    // SQLite takes an empty file for an empty database, which would fail only at the first query.
    if (!files::hasDatabaseHeader(main))
        throw CatalogError::cannotLoad(formatLocalized(
            localized("GRDBCatalogHelper.NotADatabase", "Error thrown when the catalog's database file is "
                                                        "empty or not an SQLite database. Takes 1 %@ "
                                                        "argument that is the file's path."),
            mainDatabaseUrl()->string()));

    // When the reader asks for a copy, the search for other reasons is skipped, since its outcome
    // could not change the decision.
    bool copy = shouldCopyDatabase(hint);
    if (!copy) {
        auto reason = files::reasonToReadFromCopy(main, realWalDatabaseUrl(), lockFileUrl());
        // An application that opened the catalog by its real path leaves its lock file there, not
        // beside a link to it.
        const auto lock = lockFileUrl();
        // Applies when the reader expects its lock file in the same folder as the database path it
        // reports. A lock kept elsewhere has no counterpart beside the real file.
        if (!reason && lock && lock->parent_path() == mainDatabaseUrl()->parent_path()) {
            // For a database /a/cat.db that links to /b/cat.db and a lock /a/cat.lock, this looks
            // for /b/cat.lock. Without a link it is the path already examined above. A lock that
            // is itself a dangling link counts as present.
            const fs::path realLock = main.parent_path() / lock->filename();
            if (std::error_code ignored; fs::exists(fs::symlink_status(realLock, ignored)))
                reason = fmt::format("a lock file exists at {}", realLock.string());
        }
        if (reason) {
            QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)", "database read from a copy because {}.",
                             *reason);
            copy = true;
        }
    }

    if (!copy) {
        // Set before the attempt and put back to the copy path if opening fails, so databaseUrl()
        // follows the file in use.
        _databaseUrl = main;
        QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)",
                         "database used from original location {}. Temporary file count: {}.", main.string(),
                         _pathsOfTemporaryFiles.size());
        try {
            // openPool() lets database errors through unchanged in read-only mode, which is what
            // allows the handler below to fall back to a copy. The in-place flag is raised after
            // success and stays false on the fallback path.
            openPool(main, true);
            _readingInPlace = true;
            return;
        } catch (const std::exception& failure) {
            QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)",
                             "Retry to open the database {} from a private copy because of error: {}.",
                             main.string(), failure.what());
        }
        _databaseUrl = copyLocation;
        // This is the last resort: a failure of the copy or of opening it leaves _reload() and
        // reaches the caller of Load().
        makeCopy(copyLocation);
        openPool(copyLocation, false);
        QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)", "Retry successful!");
        return;
    }

    makeCopy(copyLocation);
    openPool(copyLocation, false);
}

// Works in a fixed order: make the folder, check the space, copy, list the files for deletion,
// then prepare the journal mode. Opening the pool is left to the caller.
void GRDBDatabaseCatalogHelper::makeCopy(const fs::path& copyLocation) {
    const fs::path main = *realDatabaseUrl();
    const auto wal = realWalDatabaseUrl();
    // Comes before the space query, which is asked about this very folder and so needs it to
    // exist.
    copyFolder();

    std::optional<std::int64_t> capacity;
    try {
        capacity = availableCapacityForCopies(copyLocation.parent_path());
    } catch (const std::exception&) {
        throw CatalogError::cannotLoad(localized(
            "GRDBCatalogHelper.CannotDetermineIfCopyCanBeMade",
            "Error thrown when it was not possible to determine if a copy of the database could be made."));
    }
    // The check is best effort. With an unknown capacity or an unreadable database size the copy
    // is tried anyway, and a log that cannot be measured adds nothing to the size.
    if (capacity) {
        std::error_code error;
        const std::uintmax_t mainSize = fs::file_size(main, error);
        if (!error) {
            // A 600 MB database with a 100 MB log gives 700 MB, so 1400 MB must be free; exactly
            // 1400 MB is enough, because the comparison is strict. Doubling in long double avoids
            // integer overflow and the mix of signed and unsigned values.
            std::uintmax_t size = mainSize;
            if (wal) {
                std::error_code walError;
                const std::uintmax_t walSize = fs::file_size(*wal, walError);
                if (!walError)
                    size += walSize;
            }
            // The copy needs room for itself and for what opening it read-write may add (its WAL).
            if (static_cast<long double>(*capacity) < 2.0L * static_cast<long double>(size)) {
                QUOR_CATALOG_LOG(LogLevel::debug, "_reload(withHint:)",
                                 "NOT ENOUGH space to copy database of size {} on disk with free space {}",
                                 size, *capacity);
                throw CatalogError::cannotLoad(localized(
                    "GRDBCatalogHelper.NotEnoughSpaceOnDisk",
                    "Error thrown when there is not enough space on disk to make a copy of the database."));
            }
            QUOR_CATALOG_LOG(LogLevel::debug, "_reload(withHint:)",
                             "database of size {} will be copied on disk with free space {}", size,
                             *capacity);
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const fs::path walCopy = files::companion(copyLocation, files::walSuffix);
    // Declared outside the try block so that the handlers can see which files a failed copy had
    // already produced. They are listed on every path out, otherwise unLoad() would not know the
    // partial files by name.
    std::vector<fs::path> written;
    files::CopyResult result;
    try {
        result = files::copyDatabase(main, wal, copyLocation, written, databaseCopyOptions());
    } catch (const files::SourceKeptChangingError& failure) {
        for (const auto& file : written)
            _pathsOfTemporaryFiles.insert(file.string());
        QUOR_CATALOG_LOG(LogLevel::error, "_reload(withHint:)", "{}", failure.what());
        throw CatalogError::cannotLoad(formatLocalized(
            localized(
                "GRDBCatalogHelper.SourceKeptChanging",
                "Error thrown when the catalog's database kept changing while it was copied. Takes 1 %@ "
                "argument that is the file's path."),
            mainDatabaseUrl()->string()));
    } catch (const DatabaseError& failure) {
        for (const auto& file : written)
            _pathsOfTemporaryFiles.insert(file.string());
        throw CatalogError::cannotLoad(failure.what());
    } catch (...) {
        for (const auto& file : written)
            _pathsOfTemporaryFiles.insert(file.string());
        // Other errors, such as those of the file system, keep their type instead of becoming a
        // CatalogError.
        throw;
    }
    // Opening the copy read-write gives it "-wal" and "-shm" files of its own: listed for deletion
    // too (unLoad() removes those that exist), before anything below opens it.
    for (const auto& file : written)
        _pathsOfTemporaryFiles.insert(file.string());
    // The set absorbs names already listed, for instance a log that was copied together with the
    // database.
    for (const std::string_view suffix : {files::walSuffix, files::shmSuffix, files::journalSuffix})
        _pathsOfTemporaryFiles.insert(files::companion(copyLocation, suffix).string());

    // The pool opens the copy in WAL mode. Switched there, with the pool's synchronous writes, the
    // switch would wait until the whole unsynced copy reached the disk; switched here without a sync,
    // it costs a header write.
    if (result.method == files::CopyMethod::onlineBackup) {
        try {
            // This connection lives in the try block alone and is closed before the pool opens the
            // file. A failure here is logged and tolerated, as it does not make the copy unusable.
            Database copy(copyLocation);
            // The synchronous setting belongs to this connection and ends with it, whereas WAL
            // mode is recorded in the database file and is what the pool finds later.
            copy.execute("PRAGMA synchronous = OFF");
            copy.fetchValue<std::string>("PRAGMA journal_mode = WAL");
        } catch (const DatabaseError& failure) {
            QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)", "the copy stays in its journal mode: {}",
                             failure.what());
        }
    }

    if (!result.backupSkippedBecause.empty())
        QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)",
                         "database copied file by file because {} ({} attempts)", result.backupSkippedBecause,
                         result.attempts);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QUOR_CATALOG_LOG(LogLevel::info, "_reload(withHint:)",
                     "database used from a copy at location {} and {} in {:.3f}s. Temporary file count: {}.",
                     copyLocation.string(), walCopy.string(), elapsed, _pathsOfTemporaryFiles.size());
}

// Errors are treated differently by mode. Opening a copy has no fallback, so a DatabaseError
// becomes CatalogError::cannotLoad; a read-only failure passes unchanged to _reload(), which
// retries with a copy.
void GRDBDatabaseCatalogHelper::openPool(const fs::path& path, bool readOnly) {
    const std::string label =
        fmt::format("{} - {}", catalog_type::description(getCatalogType()), catalogUrl.filename().string());
    Configuration configuration = readOnly ? files::readOnlySourceConfiguration(label) : Configuration{};
    configuration.label = label;
    // The level is examined once, at opening, so raising it to verbose later does not add tracing
    // to a pool that is already open.
    auto logger = catalogLogger();
    if (logger && logger->isEnabledFor(LogLevel::verbose)) {
        // Only the statement's text with its placeholders, never the bound values.
        configuration.traceStatement = [](std::string_view sql) {
            // The text goes out by its length because a string_view need not end in a null
            // character.
            std::fwrite(sql.data(), 1, sql.size(), stdout);
            std::fputc('\n', stdout);
        };
    }
    if (readOnly) {
        dbQueue = std::make_shared<DatabasePool>(path, configuration);
        return;
    }
    try {
        dbQueue = std::make_shared<DatabasePool>(path, configuration);
    } catch (const DatabaseError& failure) {
        throw CatalogError::cannotLoad(failure.what());
    }
}

// May run twice, explicitly and again from the destructor. The second run finds an empty pool and
// no remembered folder, and passes over files that are gone; the path list is kept, so a file that
// could not be removed is tried again.
void GRDBDatabaseCatalogHelper::unLoad() {
    QUOR_CATALOG_LOG(LogLevel::info, "unLoad()", "Freeing database at location {}.",
                     _databaseUrl ? _databaseUrl->string() : std::string("none"));
    _target.reset();
    // Taking the pool out first makes other threads find dbQueue empty while it closes; a thread
    // that loaded it earlier still holds its own reference. Closing comes before the deletions
    // below so that the database is released before its files disappear.
    if (const auto pool = dbQueue.exchange()) {
        try {
            pool->close();
        } catch (const std::exception& failure) {
            QUOR_CATALOG_LOG(LogLevel::error, "unLoad()",
                             "Closing the database pool failed: {}. The error is ignored.", failure.what());
        }
    }
    _readingInPlace = false;
    for (const auto& path : _pathsOfTemporaryFiles) {
        // Companion files were listed in advance and may never have been created, so an absent one
        // is passed over without an error in the log.
        if (!itemExists(path))
            continue;
        std::error_code error;
        if (fs::remove(path, error)) {
            QUOR_CATALOG_LOG(LogLevel::info, "unLoad()", "Removed temporary file {}.", path);
        } else {
            QUOR_CATALOG_LOG(LogLevel::error, "unLoad()",
                             "Could not delete file at path {} because of an error: {}", path,
                             error.message());
        }
    }
    // The reader's own folder goes with whatever its copies' openings added to it. (Remembered at the
    // copy: unload also runs from the destructor, where the kind is not known.)
    {
        std::lock_guard lock(_copyFolderMutex);
        if (_copyFolder) {
            std::error_code error;
            fs::remove_all(*_copyFolder, error);
            if (error)
                QUOR_CATALOG_LOG(LogLevel::error, "unLoad()", "Could not remove the folder {}: {}",
                                 _copyFolder->string(), error.message());
            // Forgotten even when the removal failed, so a later unLoad() does not try this folder
            // again.
            _copyFolder.reset();
        }
    }
    clearProgressObservers();
    _organizableHelper.reset();
}

// --- Configuration

namespace {

void logConfigurationChange(std::string_view change, CatalogHelperConfigurationOption option) {
    QUOR_CATALOG_LOG(LogLevel::info, "addConfigurationOption(_:)",
                     "\n{0}\nCatalog Access Modification\n - {1}: {2}\n{0}",
                     "-----------------------------------------", change, description(option));
}

} // namespace

void GRDBDatabaseCatalogHelper::addConfigurationOption(CatalogHelperConfigurationOption option) {
    logConfigurationChange("adding", option);
    _configuration.add(option, true);
}

void GRDBDatabaseCatalogHelper::removeConfigurationOption(CatalogHelperConfigurationOption option) {
    // Loops because the configuration may hold the same option more than once, and logs each
    // removal. It relies on remove() taking away at least one occurrence; an option that is absent
    // causes neither a change nor a log line.
    while (_configuration.contains(option)) {
        logConfigurationChange("removing", option);
        _configuration.remove(option);
    }
}

// --- Queries

std::set<std::string> GRDBDatabaseCatalogHelper::allStrings(std::string_view sql, std::string_view column,
                                                            const StatementArguments& arguments) {
    std::set<std::string> strings;
    // The local pointer keeps the pool object alive for the whole query, even if unLoad() empties
    // dbQueue meanwhile.
    const auto pool = dbQueue.load();
    if (!pool)
        return strings;
    try {
        pool->read([&](Database& db) {
            // Reading into an optional tells NULL from an empty text: NULL is skipped, an empty
            // string is inserted. The set lives outside the callback, so rows gathered before a
            // failure survive it.
            db.forEachRow(sql, arguments, [&](const Row& row) {
                if (auto text = row.get<std::optional<std::string>>(column))
                    strings.insert(std::move(*text));
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "allStrings(withQuery:forColumn:withArgumentsIn:)",
                         "Unexpected DB error while executing {}", sql);
    }
    return strings;
}

// Follows the same rules as the overload above for a query given as an SQLLiteral; on failure the
// log receives the literal's SQL text.
std::set<std::string> GRDBDatabaseCatalogHelper::allStrings(const SQLLiteral& literal,
                                                            std::string_view column) {
    std::set<std::string> strings;
    const auto pool = dbQueue.load();
    if (!pool)
        return strings;
    try {
        pool->read([&](Database& db) {
            db.forEachRow(literal, [&](const Row& row) {
                if (auto text = row.get<std::optional<std::string>>(column))
                    strings.insert(std::move(*text));
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "allStrings(withLiteral:forColumn:arguments:)",
                         "Unexpected DB error while executing {}", literal.sql);
    }
    return strings;
}

// --- Progress

std::shared_ptr<Progress> GRDBDatabaseCatalogHelper::progress(ProgressScope scope) const {
    // The lock covers reading the pointer, not the use of the object. The caller gets a shared
    // reference that stays valid when setProgress() installs another one.
    std::lock_guard lock(_progressMutex);
    switch (scope) {
    case ProgressScope::masterScanning:
        return _masterProgress;
    case ProgressScope::versionScanning:
        return _versionProgress;
    case ProgressScope::videoScanning:
        break;
    }
    return _videoProgress;
}

void GRDBDatabaseCatalogHelper::setProgress(ProgressScope scope, std::shared_ptr<Progress> value) {
    std::lock_guard lock(_progressMutex);
    switch (scope) {
    case ProgressScope::masterScanning:
        _masterProgress = std::move(value);
        return;
    case ProgressScope::versionScanning:
        _versionProgress = std::move(value);
        return;
    case ProgressScope::videoScanning:
        _videoProgress = std::move(value);
        return;
    }
}

void GRDBDatabaseCatalogHelper::reportProgress(ProgressScope scope) {
    const auto current = progress(scope);
    if (!current)
        return;
    // Iterates over a local copy, and progress() has already released its lock, so an observer may
    // call progress() or setProgress() without deadlock. An observer removed during the round can
    // still be called once more.
    const auto blocks = progressBlocks(scope);
    for (const auto& [uuid, block] : blocks)
        if (block)
            block(current);
}

// The progress object stores the last reported count, so small steps add up until they pass the
// threshold. With a total of 1000 and nothing reported, 10 gives exactly 0.01 and is held back,
// while 11 is reported; 999 and 1000 are reported regardless. Between reports the object lags
// behind the real count.
void GRDBDatabaseCatalogHelper::updateProgress(ProgressScope scope, std::int64_t completedUnitCount) {
    const auto current = progress(scope);
    if (!current)
        return;
    const std::int64_t done = current->completedUnitCount();
    const std::int64_t total = current->totalUnitCount();
    // Floating-point division means a total of zero does not trap. For zero of zero the step is
    // NaN and fails the comparison, but the remaining-count test still lets the report through.
    const double step = static_cast<double>(completedUnitCount - done) / static_cast<double>(total);
    if (step > _significantProgressThreshold || total - completedUnitCount <= 1) {
        current->setCompletedUnitCount(completedUnitCount);
        reportProgress(scope);
    }
}

// --- File watching

void GRDBDatabaseCatalogHelper::setMonitorForChange(bool monitor) {
    _monitorForChange = monitor;
    updateMonitoring();
}

// Switching off posts its notification even when no watcher was ever created. A watcher created
// here has no paths or handler yet; configureWatcherWhileLoading() supplies them during the load.
void GRDBDatabaseCatalogHelper::updateMonitoring() {
    auto& center = NotificationCenter::defaultCenter();
    if (!_monitorForChange) {
        if (_watcher)
            _watcher->stop();
        center.post(std::string(notifications::CatalogFileContentDidChange));
        return;
    }
    if (!_watcher)
        _watcher = std::make_unique<PathEventWatcher>();
    _watcher->start();
    center.post(std::string(notifications::CatalogFileContentDidStartMonitoring));
}

void GRDBDatabaseCatalogHelper::configureWatcherWhileLoading() {
    if (_watcher) {
        // The real files: a link is not written to when its target is.
        std::vector<std::string> paths{realDatabaseUrl()->string()};
        if (auto wal = realWalDatabaseUrl())
            paths.push_back(wal->string());
        _watcher->setWatchingPaths(paths);
    }
    // The conditional yields a temporary optional, whose life the const reference extends to the
    // end of the function.
    const auto& paths = _watcher ? _watcher->watchingPaths() : std::nullopt;
    if (!paths || paths->empty()) {
        QUOR_CATALOG_LOG(LogLevel::debug, "performLoad(withHint:)", "watching files: none");
    } else {
        std::vector<std::string> quoted;
        for (const auto& path : *paths)
            quoted.push_back(fmt::format("\"{}\"", path));
        QUOR_CATALOG_LOG(LogLevel::debug, "performLoad(withHint:)", "watching files: [{}]",
                         fmt::join(quoted, ", "));
    }
    if (!_watcher)
        return;
    // The reader owns the watcher and the watcher owns this handler, so a strong pointer here
    // would form a cycle and the reader would never be destroyed.
    std::weak_ptr<GRDBDatabaseCatalogHelper> weakReader = weak_from_this();
    _watcher->watch([weakReader](const std::vector<FileEvent>& events) {
        auto reader = weakReader.lock();
        handleFileEvents(reader, events);
        // Should this be the last reference, the reader (and its watcher) must not be destroyed
        // inside the watcher's own callback.
        if (reader)
            DispatchQueue::global(QualityOfService::utility).async([reader = std::move(reader)]() mutable {
                reader.reset();
            });
    });
    // Done last, so that paths and handler are in place before events can arrive.
    if (_monitorForChange)
        _watcher->start();
    else
        _watcher->stop();
}

void GRDBDatabaseCatalogHelper::fileEventsDidArrive(const std::vector<FileEvent>& events) {
    // shared_from_this() needs the reader to be owned by a shared_ptr and throws std::bad_weak_ptr
    // otherwise.
    handleFileEvents(shared_from_this(), events);
}

// Static so that it can run with an empty reader, when the object died before its events arrived.
// The notification is then posted with a null object and no old signature. A batch with three
// matching events posts three notifications.
void GRDBDatabaseCatalogHelper::handleFileEvents(const std::shared_ptr<GRDBDatabaseCatalogHelper>& reader,
                                                 const std::vector<FileEvent>& events) {
    for (const auto& event : events) {
        QUOR_CATALOG_LOG(LogLevel::info, "fileEventsDidArrive(_:)",
                         "eventPath: {}, eventFlag: {}, eventId: {}", event.eventPath.value_or("-"),
                         event.eventFlag ? fmt::format("{:#x}", *event.eventFlag) : std::string("none"),
                         event.eventId ? fmt::format("{}", *event.eventId) : std::string("none"));
        if (!event.eventFlag)
            continue;
        // Compares the whole value and does not test single bits, so an event that carries one
        // more flag is ignored.
        if (*event.eventFlag != notifications::catalogFileChangeEventFlags)
            continue;
        QUOR_CATALOG_LOG(LogLevel::info, "fileEventsDidArrive(_:)", "file modified at: {}",
                         event.eventPath.value_or("-"));
        PropertyValue::Dictionary userInfo;
        userInfo.emplace(std::string(notifications::CatalogFileContentChangePathKey),
                         PropertyValue(event.eventPath.value_or("")));
        const void* object = nullptr;
        if (reader) {
            object = reader.get();
            std::shared_ptr<const CatalogSignature> old;
            try {
                // Runs on the thread that delivers the events. An exception is logged and costs
                // the notification its signature entry, but the notification itself still goes
                // out.
                old = reader->signature();
            } catch (const std::exception& failure) {
                QUOR_CATALOG_LOG(LogLevel::error, "fileEventsDidArrive(_:)",
                                 "The signature could not be computed: {}", failure.what());
            }
            if (old) {
                old->hash(); // so that the dictionary carries the digest text
                userInfo.emplace(std::string(notifications::CatalogFileContentChangeOldSignatureKey),
                                 PropertyValue(old->propertyDictionary()));
            }
        }
        NotificationCenter::defaultCenter().post(std::string(notifications::CatalogFileContentWillChange),
                                                 object, std::move(userInfo));
    }
}

// --- Organisable index

std::vector<std::shared_ptr<Organizable>> GRDBDatabaseCatalogHelper::ancestors(const std::string& uuid,
                                                                               bool includingSelf) const {
    // The loaded pointer keeps the index alive for the call, even if unLoad() releases it at that
    // moment; root() and hasChildren() rely on the same pattern.
    const auto index = _organizableHelper.load();
    return index ? index->ancestors(uuid, includingSelf) : std::vector<std::shared_ptr<Organizable>>{};
}

std::shared_ptr<Organizable> GRDBDatabaseCatalogHelper::root() const {
    const auto index = _organizableHelper.load();
    return index ? index->root() : nullptr;
}

bool GRDBDatabaseCatalogHelper::hasChildren(const Organizable& item) const {
    const auto index = _organizableHelper.load();
    return index ? index->hasChildren(item) : false;
}

// The qualified name is needed because this member hides the free function of the same name. After
// unLoad() there is no index and nothing happens.
void GRDBDatabaseCatalogHelper::registerOrganizables() {
    if (const auto index = _organizableHelper.load())
        quor::registerOrganizables(*this, *index);
}

// Capabilities are found by casting across to sibling interfaces at run time. The three tests are
// independent, so a reader with several capabilities fills the index from each, and one with none
// leaves it untouched. Null entries, including an identifier without a folder, are skipped.
void registerOrganizables(CatalogHelper& reader, OrganizableHelper& index) {
    if (auto* folders = dynamic_cast<HasOrganizationFolders*>(&reader)) {
        for (const auto& folderId : folders->folderIds())
            if (auto folder = folders->folder(folderId))
                index.registerItem(folder);
    }
    if (auto* albums = dynamic_cast<HasAlbums*>(&reader)) {
        for (const auto& album : albums->albums())
            if (album)
                index.registerItem(album);
    }
    if (auto* projects = dynamic_cast<HasProjects*>(&reader)) {
        for (const auto& project : projects->projects())
            if (project)
                index.registerItem(project);
    }
}

} // namespace quor

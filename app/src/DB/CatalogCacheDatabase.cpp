/*
 * Caches catalog summaries in a SQLite file, writing each in one transaction and rebuilding it as
 * analytics on request. Both operations run through withConnection, which hands them the calling
 * thread's own connection and repeats the work when the database is busy. _schemaReady, shared by
 * the threads, decides whether an opening must first create the file and prepare the schema.
 * Construction does this early and sets a damaged file aside. Failures of storing and reading are
 * logged, not thrown.
 */
#include "app/src/DB/CatalogCacheDatabase.h"

#include "app/src/DB/CatalogCacheRecords.h"
#include "app/src/Support/ApplicationLogger.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "platform/UserDefaults/PrivateFiles.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quor {

namespace {

// A busy database past the busy timeout is retried this many times before the operation gives up.
constexpr int busyAttempts = 4;

bool isBusy(const DatabaseError& error) {
    return error.resultCode() == SQLITE_BUSY || error.resultCode() == SQLITE_LOCKED;
}

bool isDamaged(const DatabaseError& error) {
    return error.resultCode() == SQLITE_CORRUPT || error.resultCode() == SQLITE_NOTADB;
}

// The optional URL as its text form shows it.
std::string optionalURLText(const std::optional<fs::path>& url) {
    return url ? fmt::format("Optional({})", fileURLText(*url)) : std::string("nil");
}

// The file exists, private, before SQLite opens it: SQLite gives its -wal and -shm files the mode
// of the database file.
void createPrivateFile(const fs::path& file) {
    createPrivateFolders(file.parent_path());
    // O_EXCL creates the file only when nothing has the name, not even a link, so an existing
    // database is never truncated or replaced.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // The creation failed, as it does when the file exists. Only a regular file of this user that
    // is open to others is tightened: 0644 & 077 is 044, so it becomes 0600, while 0600 gives 0
    // and is left.
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(file.c_str(), 0600);
}

// Runs `body` and retries it when the database stayed busy longer than the busy timeout.
template <class F>
auto retryingWhenBusy(F&& body) -> decltype(body()) {
    // The first run counts as an attempt: with busyAttempts at 4 the body runs once and is
    // repeated at most three times. It restarts from its beginning, so it must not build on what
    // an earlier run left behind.
    for (int attempt = 1;; ++attempt) {
        try {
            return body();
        } catch (const DatabaseError& error) {
            if (!isBusy(error) || attempt >= busyAttempts)
                throw;
        }
    }
}

} // namespace

// Each run of the retry loop asks for the connection anew, so a busy failure, which drops the
// connection, is followed by a freshly opened one. The body may run several times and must not
// keep the Database reference beyond its call.
template <class F>
auto CatalogCacheDatabase::withConnection(F&& body) const -> std::invoke_result_t<F&, Database&> {
    return retryingWhenBusy([&] {
        // Read once per run: the catch below must know whether this run's connection was opened
        // with the schema check, even if another thread changes the flag meanwhile.
        const bool checked = !_schemaReady.load();
        Database& db = threadConnection(checked);
        try {
            return body(db);
        } catch (const DatabaseError& error) {
            // A connection an operation failed on is not kept.
            dropThreadConnection();
            // The schema was taken as ready, but the file no longer has it (replaced meanwhile): check
            // it and run the operation once more.
            if (checked || error.resultCode() != SQLITE_ERROR)
                throw;
            // A missing table is reported as SQLITE_ERROR. Clearing the flag makes the other
            // threads' next operations check the schema too.
            _schemaReady = false;
            return body(threadConnection(true));
        }
    });
}

// A plain request reuses the thread's stored connection; one with the check opens another and
// replaces it, since the stored one may still refer to a file that was replaced. The returned
// reference outlives the lock, because the Database lives on the heap and only its own thread or
// the destructor removes it.
Database& CatalogCacheDatabase::threadConnection(bool checkSchema) const {
    const auto thread = std::this_thread::get_id();
    if (!checkSchema) {
        std::lock_guard lock(_connectionsMutex);
        if (const auto found = _connections.find(thread); found != _connections.end() && found->second)
            return *found->second;
    }
    // Opened outside the lock: the other threads' operations do not wait for this one's opening.
    auto opened = openConnection(checkSchema);
    std::lock_guard lock(_connectionsMutex);
    auto& slot = _connections[thread];
    slot = std::move(opened);
    return *slot;
}

void CatalogCacheDatabase::dropThreadConnection() const {
    // Declared before the lock, so it is destroyed after it: the connection closes once the mutex
    // is free again.
    std::unique_ptr<Database> dropped;
    std::lock_guard lock(_connectionsMutex);
    if (const auto found = _connections.find(std::this_thread::get_id()); found != _connections.end()) {
        dropped = std::move(found->second);
        _connections.erase(found);
    }
}

CatalogCacheConfiguration CatalogCacheConfiguration::standard() {
    CatalogCacheConfiguration configuration;
    // Without a data folder fileURL stays empty; each opening then throws, and the operations log
    // the error and store nothing.
    if (auto data = userDataFolder())
        configuration.fileURL = *data / "quor" / "default.realm";
    return configuration;
}

CatalogCacheDatabase::CatalogCacheDatabase(CatalogCacheConfiguration configuration,
                                           std::shared_ptr<Logger> logger)
    : _configuration(std::move(configuration)), _logger(std::move(logger)) {
    openAtConstruction();
}

CatalogCacheDatabase::~CatalogCacheDatabase() {
    // The operations' connections close before the idle one, so that the last close (which
    // checkpoints the log) is the idle connection's.
    std::lock_guard lock(_connectionsMutex);
    _connections.clear();
}

CatalogCacheDatabase& CatalogCacheDatabase::shared() {
    static CatalogCacheDatabase database(CatalogCacheConfiguration::standard(), applicationLogger());
    return database;
}

// Opens a connection that belongs to the caller. With the check the order matters: the private
// file exists before SQLite opens it, the schema is prepared next, and _schemaReady is set only
// once that succeeded, because other threads skip the check as soon as they see it.
std::unique_ptr<Database> CatalogCacheDatabase::openConnection(bool checkSchema) const {
    if (!_configuration.fileURL)
        throw DatabaseError(SQLITE_CANTOPEN, "the catalog cache has no file location");
    const fs::path& file = *_configuration.fileURL;
    const bool check = checkSchema || !_schemaReady.load();
    if (check)
        createPrivateFile(file);
    Configuration configuration;
    configuration.busyTimeout = _configuration.busyTimeout;
    configuration.label = "catalog cache";
    auto db = std::make_unique<Database>(file, configuration);
    if (check) {
        catalog_cache::prepareSchema(*db);
        _schemaReady = true;
        keepFileOpen();
    }
    return db;
}

// Holds one idle connection, because SQLite checkpoints and deletes the write-ahead log when the
// last connection to a file closes, and would otherwise do so whenever the last operation's
// connection goes.
void CatalogCacheDatabase::keepFileOpen() const {
    std::lock_guard lock(_keepAliveMutex);
    if (_keepAlive && _keepAlive->path() == fs::absolute(*_configuration.fileURL))
        return;
    try {
        Configuration configuration;
        configuration.busyTimeout = _configuration.busyTimeout;
        configuration.label = "catalog cache (kept open)";
        _keepAlive = std::make_unique<Database>(*_configuration.fileURL, configuration);
    } catch (const DatabaseError&) {
        // Only a saving: operations open their own connections anyway.
        _keepAlive.reset();
    }
}

// The connection opened here is closed at once; what remains is the file, its schema and the idle
// connection. A failed opening is logged and not thrown, so the cache object exists regardless.
// After a damaged file was set aside, the next operation creates the new one.
void CatalogCacheDatabase::openAtConstruction() {
    std::optional<std::string> failure;
    bool setAside = false;
    try {
        retryingWhenBusy([&] { return openConnection(true); });
    } catch (const DatabaseError& error) {
        failure = error.what();
        setAside = isDamaged(error);
    } catch (const catalog_cache::CatalogCacheMigrationError& error) {
        failure = error.what();
        setAside = true;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure && setAside) {
        QUOR_LOG_ERROR(_logger, "Unexpected error: {}. Brontavel will try to remove the db file place at: {}",
                       *failure, optionalURLText(_configuration.fileURL));
        if (!_configuration.fileURL) {
            QUOR_LOG_INFO(_logger, "Unable to remove db file because path is nil");
        } else {
            const fs::path& file = *_configuration.fileURL;
            if (!setFileAside(file)) {
                QUOR_LOG_INFO(_logger, "Unable to remove db file with error: {}", std::strerror(errno));
            } else {
                // The damaged file's log and shared memory go with it; a new file starts clean.
                for (const char* suffix : {"-wal", "-journal"}) {
                    // A log or journal left under the old name could be taken for the new
                    // database's own. Both may hold data, so they are set aside and not deleted.
                    const fs::path companion = file.string() + suffix;
                    std::error_code error;
                    if (fs::exists(companion, error))
                        setFileAside(companion);
                }
                std::error_code error;
                // The -shm file is only an index that SQLite rebuilds from the log, so nothing is
                // lost by deleting it.
                fs::remove(file.string() + "-shm", error);
            }
        }
    } else if (failure) {
        QUOR_LOG_ERROR(_logger, "The catalog cache could not be opened: {}. The file is kept as it is.",
                       *failure);
    }
    QUOR_LOG_INFO(_logger, "Catalog cache database path: {}", optionalURLText(_configuration.fileURL));
}

// Hands out a connection apart from the per-thread ones, with the schema checked; the caller owns
// it and must expect null after a failure.
std::unique_ptr<Database> CatalogCacheDatabase::db() const {
    try {
        return retryingWhenBusy([&] { return openConnection(true); });
    } catch (const std::exception& error) {
        QUOR_LOG_ERROR(_logger, "{}", error.what());
        return nullptr;
    }
}

// Stores or updates one summary: volume and software rows first, as the catalog row carries their
// ids. A catalog without volume or with an empty uuid is passed over silently.
void CatalogCacheDatabase::addCatalogFor(const std::string& uuid, const CatalogInfo& catalogInfo,
                                         std::uint64_t masterFileSize, std::uint64_t /*videoSize*/,
                                         const std::vector<CountOnDate>& countOnDates,
                                         const std::string& signature) const {
    if (!catalogInfo.volume || uuid.empty())
        return;
    const CatalogVolume& volume = *catalogInfo.volume;
    // The software row is found by the kind's fixed name, whatever the display name reads.
    const std::string kindName(catalog_type::untranslatedDescription(catalogInfo.type));
    try {
        withConnection([&](Database& connection) {
            // An immediate transaction takes the write lock before the first fetch, so two writers
            // cannot both find a volume missing and add it twice.
            connection.inTransaction(TransactionKind::immediate, [&](Database& db) {
                auto volumeRecord = catalog_cache::fetchVolume(db, volume.volumeUUID())
                                        .value_or(catalog_cache::Volume{randomUUIDString(), "", ""});
                volumeRecord.name = volume.name();
                volumeRecord.volumeUUID = volume.volumeUUID();
                catalog_cache::save(db, volumeRecord);

                auto software = catalog_cache::fetchSoftware(db, kindName)
                                    .value_or(catalog_cache::Software{randomUUIDString(), ""});
                software.name = kindName;
                catalog_cache::save(db, software);

                catalog_cache::Catalog catalog;
                if (auto found = catalog_cache::fetchCatalog(db, uuid))
                    catalog = std::move(*found);
                else
                    catalog.uuid = randomUUIDString();
                // Cleared because the counts are appended below: a record with 10 dates saved
                // again with 12 would otherwise hold 22.
                catalog.CountGoupedByDate.clear();
                catalog.software = software.uuid;
                catalog.volume = volumeRecord.uuid;
                catalog.name = catalogInfo.name();
                catalog.fileUUID = uuid;
                catalog.catalogType = catalog_type::rawValue(catalogInfo.type);
                catalog.url = catalogInfo.url ? fileURLText(*catalogInfo.url) : std::string();
                catalog.hasActiveCloudSynchronization = catalogInfo.hasActiveCloudSynchronization;
                // Absent values leave those of the found row: with 120 raw masters stored and no
                // photoCount now, 120 stays. The size on disk differs, as an absent one is written
                // as 0.
                if (catalogInfo.endDate)
                    catalog.endDate = *catalogInfo.endDate;
                if (catalogInfo.startDate)
                    catalog.startDate = *catalogInfo.startDate;
                if (catalogInfo.lastEditDate)
                    catalog.lastEditDate = *catalogInfo.lastEditDate;
                if (catalogInfo.photoCount) {
                    catalog.rawMasterCount = catalogInfo.photoCount->rawMasterCount;
                    catalog.jpegMasterCount = catalogInfo.photoCount->jpegMasterCount;
                    catalog.otherMasterCount = catalogInfo.photoCount->otherMasterCount;
                    catalog.dualFormatMasterCount = catalogInfo.photoCount->dualFormatMasterCount;
                    catalog.versionCount = catalogInfo.photoCount->versionCount;
                }
                catalog.sizeOnDisk = static_cast<std::int64_t>(catalogInfo.sizeOnDisk.value_or(0));
                catalog.masterFileSize = static_cast<std::int64_t>(masterFileSize);
                if (catalogInfo.videoCount) {
                    catalog.supportedVideoCount = catalogInfo.videoCount->supportedVideoCount;
                    catalog.unsupportedVideoCount = catalogInfo.videoCount->unsupportedVideoCount;
                    catalog.otherVideoCount = catalogInfo.videoCount->otherVideoCount;
                    catalog.videoVersionCount = catalogInfo.videoCount->versionCount;
                }
                catalog.albumCount = catalogInfo.albumCount;
                catalog.faceCount = catalogInfo.faceCount;
                catalog.signature = signature;
                for (const auto& entry : countOnDates)
                    catalog.CountGoupedByDate.push_back({randomUUIDString(), entry.date, entry.count});
                catalog_cache::save(db, catalog);
            });
            return true;
        });
    } catch (const std::exception& error) {
        QUOR_LOG_ERROR(_logger, "{}", error.what());
    }
}

// Nothing is returned both when no row matches and when reading failed; only the failure is
// logged.
std::optional<CatalogAnalytics> CatalogCacheDatabase::catalogAnalytics(const std::string& fileUUID) const {
    std::optional<catalog_cache::Catalog> record;
    try {
        record = withConnection([&](Database& db) { return catalog_cache::fetchCatalog(db, fileUUID); });
    } catch (const std::exception& error) {
        QUOR_LOG_ERROR(_logger, "{}", error.what());
        return std::nullopt;
    }
    if (!record)
        return std::nullopt;
    const auto type = catalog_type::fromRawValue(record->catalogType).value_or(CatalogType::Unknown);
    // A record stored without URL is returned without one.
    std::optional<fs::path> url;
    if (!record->url.empty())
        url = filePathOfURL(record->url);
    CatalogInfo info(type, url);
    info.albumCount = record->albumCount;
    info.faceCount = record->faceCount;
    info.endDate = record->endDate;
    info.startDate = record->startDate;
    info.lastEditDate = record->lastEditDate;
    CatalogPhotoCount photoCount;
    photoCount.rawMasterCount = record->rawMasterCount;
    photoCount.jpegMasterCount = record->jpegMasterCount;
    photoCount.otherMasterCount = record->otherMasterCount;
    photoCount.dualFormatMasterCount = record->dualFormatMasterCount;
    photoCount.versionCount = record->versionCount;
    // The counts are set even if the stored summary had none, so the caller cannot tell an absent
    // count from the record's own values.
    info.photoCount = photoCount;
    CatalogVideoCount videoCount;
    videoCount.supportedVideoCount = record->supportedVideoCount;
    videoCount.unsupportedVideoCount = record->unsupportedVideoCount;
    videoCount.otherVideoCount = record->otherVideoCount;
    videoCount.versionCount = record->videoVersionCount;
    info.videoCount = videoCount;
    // Sizes are stored as signed 64-bit integers, the widest SQLite has, and cast back here; an
    // absent size was stored as 0 and returns as 0.
    info.sizeOnDisk = static_cast<std::uint64_t>(record->sizeOnDisk);
    info.hasActiveCloudSynchronization = record->hasActiveCloudSynchronization;

    CatalogAnalytics analytics;
    analytics.catalogInfo = std::move(info);
    analytics.masterFileSize = static_cast<std::uint64_t>(record->masterFileSize.value_or(0));
    analytics.signature = record->signature;
    for (const auto& entry : record->CountGoupedByDate)
        analytics.countOnDates.emplace_back(entry.date, entry.count);
    return analytics;
}

} // namespace quor

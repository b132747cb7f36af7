#pragma once

// The catalog cache: the last summary the system computed for each catalog location, with its
// per-date counts, the byte size of its master files and its signature text, kept in the SQLite file
// $XDG_DATA_HOME/quor/default.realm (folder 0700, file 0600). The key is the caller's text, the
// location's identity (`CatalogLocation::signature()`); a stored summary is found again by that key
// alone, so two catalogs of the same name on two volumes keep one entry each.
//
// Each calling thread gets a connection of its own, opened on its first operation and kept until the
// cache is destroyed (write-ahead logging, a busy timeout, writes in immediate transactions), so the
// main thread's look-ups and the background stores of several threads can meet without a caller ever
// seeing a busy database, and a look-up does not pay for opening SQLite and reading the schema. A
// connection an operation failed on is closed and the next operation opens a new one. Failures are
// logged, never thrown: a store that fails stores nothing, a look-up that fails finds nothing.
//
// When the file cannot be opened at construction because it is damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB) or its migration fails, it is set aside ("default.realm.unreadable-<date>") and the
// next operation starts a new, empty file. Any other failure (another process holding a lock, a full
// disk, a file of a newer version) is logged and the file is left as it is.

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "core/Base/Logger.h"
#include "core/Types/CountOnDate.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace quor {

class Database;

// What a look-up answers.
struct CatalogAnalytics {
    std::optional<CatalogInfo> catalogInfo;
    std::vector<CountOnDate> countOnDates;
    // 0 when none was stored.
    std::uint64_t masterFileSize = 0;
    std::string signature;
};

struct CatalogCacheConfiguration {
    // The file; none when the user has no data folder (every operation then finds nothing).
    std::optional<std::filesystem::path> fileURL;
    // How long an operation waits for another connection's lock.
    std::chrono::milliseconds busyTimeout{5000};

    // $XDG_DATA_HOME/quor/default.realm (else ~/.local/share/quor/default.realm).
    static CatalogCacheConfiguration standard();
};

class CatalogCacheDatabase {
public:
    explicit CatalogCacheDatabase(CatalogCacheConfiguration configuration,
                                  std::shared_ptr<Logger> logger = nullptr);
    ~CatalogCacheDatabase();

    // The one cache of the application, made on first use (once, also when threads race) with the
    // standard configuration and the application logger.
    static CatalogCacheDatabase& shared();

    const CatalogCacheConfiguration& configuration() const { return _configuration; }

    // A new connection to the file for the calling thread, with the schema ready; null (and the
    // error logged) when it cannot be opened.
    std::unique_ptr<Database> db() const;

    // Stores the summary under `uuid`, in one write transaction, replacing what was stored under that
    // key. Nothing is stored for a summary without volume or an empty key. `videoSize` is not kept.
    void addCatalogFor(const std::string& uuid, const CatalogInfo& catalogInfo, std::uint64_t masterFileSize,
                       std::uint64_t videoSize, const std::vector<CountOnDate>& countOnDates,
                       const std::string& signature) const;

    // The summary stored under `fileUUID`; none when there is none or the file cannot be read.
    std::optional<CatalogAnalytics> catalogAnalytics(const std::string& fileUUID) const;

private:
    // A new connection; the schema is checked (created, migrated) when `checkSchema` or when no
    // connection has found it ready yet.
    std::unique_ptr<Database> openConnection(bool checkSchema) const;
    // Runs `body` on the calling thread's connection, retrying a busy database and checking the schema
    // again (on a new connection) when the body finds it missing.
    template <class F>
    auto withConnection(F&& body) const -> std::invoke_result_t<F&, Database&>;
    // The calling thread's kept connection, opened (and the schema checked when `checkSchema`) when
    // it has none or must check; throws what opening throws.
    Database& threadConnection(bool checkSchema) const;
    void dropThreadConnection() const;
    void openAtConstruction();
    // Holds one idle connection to a file whose schema is ready. It runs no statement after opening
    // and is never handed out; while it is open, closing an operation's connection is never the last
    // close, which would checkpoint the log and delete the -wal and -shm files for the next opening
    // to build again.
    void keepFileOpen() const;

    CatalogCacheConfiguration _configuration;
    std::shared_ptr<Logger> _logger;
    // Once a connection found the schema current, later ones skip the check.
    mutable std::atomic<bool> _schemaReady{false};
    mutable std::mutex _keepAliveMutex;
    mutable std::unique_ptr<Database> _keepAlive;
    // One connection per thread that used the cache; each is used only by its own thread.
    mutable std::mutex _connectionsMutex;
    mutable std::map<std::thread::id, std::unique_ptr<Database>> _connections;
};

} // namespace quor

#include "database/Database.h"

#include "database/OwnSideFiles.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

static_assert(static_cast<int>(CheckpointMode::passive) == SQLITE_CHECKPOINT_PASSIVE);
static_assert(static_cast<int>(CheckpointMode::full) == SQLITE_CHECKPOINT_FULL);
static_assert(static_cast<int>(CheckpointMode::restart) == SQLITE_CHECKPOINT_RESTART);
static_assert(static_cast<int>(CheckpointMode::truncate) == SQLITE_CHECKPOINT_TRUNCATE);

namespace {

// `connection`, when given, says what the system answered a failure of the disk; `database` names the
// database (an opening's).
DatabaseError translate(const SQLite::Exception& exception, std::string_view sql = {},
                        sqlite3* connection = nullptr, std::string database = {}) {
    int code = exception.getExtendedErrorCode();
    if (code < 0)
        code = exception.getErrorCode() < 0 ? SQLITE_ERROR : exception.getErrorCode();
    std::string message = exception.what();
    int system = 0;
    if (connection != nullptr) {
        const int primary = code & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)
            system = sqlite3_system_errno(connection);
        if (const char* name = sqlite3_db_filename(connection, "main"); name && database.empty())
            database = name;
    }
    return DatabaseError(code, std::move(message), std::string(sql), system, std::move(database));
}

// Everything but unreserved characters and the path separator is percent-encoded, so that "?", "#"
// and "%" in a folder or file name stay part of the name.
std::string percentEncoded(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        }
    }
    return encoded;
}

bool nonEmptyFileExists(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return !error && size > 0;
}

std::string openingURI(const fs::path& path, const Configuration& configuration) {
    if (path == Database::inMemoryPath)
        return std::string(Database::inMemoryPath);
    std::string uri = "file:" + percentEncoded(fs::absolute(path).string());
    std::vector<std::string> options;
    if (configuration.readonly)
        options.emplace_back("mode=ro");
    if (configuration.immutable)
        options.emplace_back("immutable=1");
    if (configuration.noLock)
        options.emplace_back("nolock=1");
    if (!options.empty())
        uri += fmt::format("?{}", fmt::join(options, "&"));
    return uri;
}

std::unique_ptr<SQLite::Database> openConnection(const fs::path& path, const Configuration& configuration) {
    if ((configuration.immutable || configuration.noLock) && !configuration.readonly)
        throw DatabaseError::misuse("immutable and nolock openings must be read-only");
    if (configuration.immutable) {
        // An immutable reading ignores the journal and the write-ahead log: committed changes
        // still in a WAL would be missed, and a hot journal would not be rolled back.
        const std::string file = fs::absolute(path).string();
        if (nonEmptyFileExists(file + "-wal") || nonEmptyFileExists(file + "-journal"))
            throw DatabaseError(SQLITE_CANTOPEN, "cannot open the database as immutable: it has a non-empty "
                                                 "write-ahead log or journal beside it");
    }
    // A test may stop a connection of a run's destination here, just before it opens its database.
    if (configuration.ownSideFiles)
        own_side_files::connectionEvent(own_side_files::ConnectionEvent::opening,
                                        fs::absolute(path).string());
    int flags = SQLite::OPEN_URI | SQLite::OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    flags |= configuration.readonly ? SQLite::OPEN_READONLY : (SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const auto timeout = static_cast<int>(std::max<std::int64_t>(0, configuration.busyTimeout.count()));
    try {
        return std::make_unique<SQLite::Database>(
            openingURI(path, configuration), flags, timeout,
            configuration.ownSideFiles ? std::string(own_side_files::vfsName()) : std::string());
    } catch (const SQLite::Exception& exception) {
        throw translate(exception, {}, nullptr, fs::absolute(path).string());
    }
}

void check(sqlite3* connection, int rc, std::string_view what) {
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(connection, rc, what);
}

} // namespace

Database::Database(const fs::path& path, Configuration configuration)
    : _configuration(std::move(configuration)), _path(path == inMemoryPath ? path : fs::absolute(path)),
      _connection(openConnection(path, _configuration)), _handle(_connection->getHandle()) {
    configure();
}

Database::~Database() {
    if (_configuration.ownSideFiles)
        own_side_files::connectionEvent(own_side_files::ConnectionEvent::closing, _path.string());
    // Finalize the statements before the connection closes (see the member order).
    _statementCache.clear();
}

void Database::configure() {
    sqlite3* connection = handle();
    sqlite3_extended_result_codes(connection, 1);
    check(connection, sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr),
          "SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION");
    check(connection,
          sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER,
                            _configuration.triggersEnabled ? 1 : 0, nullptr),
          "SQLITE_DBCONFIG_ENABLE_TRIGGER");
    if (_configuration.defensive) {
        check(connection, sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr),
              "SQLITE_DBCONFIG_DEFENSIVE");
        check(connection, sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr),
              "SQLITE_DBCONFIG_TRUSTED_SCHEMA");
        execute("PRAGMA cell_size_check = ON");
    }
    execute(_configuration.foreignKeysEnabled ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
    if (_configuration.traceStatement)
        check(connection, sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &Database::traceCallback, this),
              "trace");
    // SQLite opens a file lazily: read the schema now, so that a file that is not a database (or an
    // unreadable one) fails the opening (SQLITE_NOTADB, SQLITE_CANTOPEN) instead of the first query.
    // A read-only opening that fails here can then be retried another way before anything is read.
    execute("SELECT count(*) FROM sqlite_master");
}

int Database::traceCallback(unsigned type, void* context, void* /*statement*/, void* sql) {
    // For SQLITE_TRACE_STMT, `sql` is the statement's text as prepared (or a comment naming a
    // trigger), never the text with its values filled in.
    if (type == SQLITE_TRACE_STMT && sql != nullptr) {
        auto* database = static_cast<Database*>(context);
        try {
            database->_configuration.traceStatement(static_cast<const char*>(sql));
        } catch (...) {
            // A tracer's failure must not travel through SQLite's C frames.
        }
    }
    return 0;
}

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(handle(), "main") == 1;
}

bool Database::isInsideTransaction() const {
    return sqlite3_get_autocommit(handle()) == 0;
}

std::int64_t Database::lastInsertedRowID() const {
    return sqlite3_last_insert_rowid(handle());
}

std::int64_t Database::changesCount() const {
    return sqlite3_changes64(handle());
}

void Database::execute(std::string_view sql, const StatementArguments& arguments) {
    StatementLease statement(*this, sql);
    statement->execute(arguments);
}

void Database::execute(SQLKey sql, const StatementArguments& arguments) {
    StatementLease statement(*this, sql);
    statement->execute(arguments);
}

void Database::execute(SQLKey sql, std::span<const std::pair<std::string_view, DatabaseValue>> columns) {
    StatementLease statement(*this, sql);
    statement->execute(columns);
}

void Database::executeScript(std::string_view sql) {
    try {
        _connection->exec(std::string(sql));
    } catch (const SQLite::Exception& exception) {
        throw translate(exception, sql, handle());
    }
}

std::unique_ptr<Statement> Database::makeStatement(std::string_view sql) {
    return std::make_unique<Statement>(handle(), sql);
}

Statement& Database::cachedStatement(std::string_view sql) {
    return cachedStatement(SQLKey{sql, detail::sqlTextHash(sql)});
}

Statement& Database::cachedStatement(SQLKey sql) {
    if (auto found = _statementCache.find(sql); found != _statementCache.end())
        return *found->second;
    // The texts are constants of our code, but some are assembled (a list of placeholders of
    // varying length): the cache is bounded all the same.
    if (_statementCache.size() >= maximumCachedStatementCount)
        clearStatementCache();
    auto statement = std::make_unique<Statement>(handle(), sql.text, true);
    return *_statementCache.emplace(std::string(sql.text), std::move(statement)).first->second;
}

void Database::clearStatementCache() {
    for (auto it = _statementCache.begin(); it != _statementCache.end();) {
        if (it->second->isInUse())
            ++it;
        else
            it = _statementCache.erase(it);
    }
}

Database::StatementLease::StatementLease(Database& database, std::string_view sql)
    : StatementLease(database, SQLKey{sql, detail::sqlTextHash(sql)}) {}

Database::StatementLease::StatementLease(Database& database, SQLKey sql)
    : _statement(&database.cachedStatement(sql)) {
    if (_statement->isInUse()) {
        _own = database.makeStatement(sql.text);
        _statement = _own.get();
    } else {
        _statement->setInUse(true);
    }
}

Database::StatementLease::~StatementLease() {
    if (!_own)
        _statement->setInUse(false);
}

bool Database::tableExists(std::string_view table) {
    return fetchValue<std::int64_t>(
               "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? "
               "COLLATE NOCASE LIMIT 1",
               {table})
        .has_value();
}

std::vector<std::string> Database::columnNames(std::string_view table) {
    // The table name is a bound value of the table-valued pragma, never part of the SQL text.
    std::vector<std::string> names;
    forEachRow("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table},
               [&](const Row& row) { names.push_back(row.get<std::string>(0)); });
    return names;
}

std::vector<std::string> Database::missingColumns(std::string_view table,
                                                  const std::vector<std::string_view>& columns) {
    const std::vector<std::string> present = columnNames(table);
    auto lower = [](std::string_view text) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return result;
    };
    std::vector<std::string> missing;
    for (const auto column : columns) {
        const auto wanted = lower(column);
        const bool found = std::any_of(present.begin(), present.end(),
                                       [&](const std::string& p) { return lower(p) == wanted; });
        if (!found)
            missing.emplace_back(column);
    }
    return missing;
}

std::vector<std::string> Database::quickCheck() {
    std::vector<std::string> problems;
    forEachRow("PRAGMA quick_check", {}, [&](const Row& row) {
        auto text = row.get<std::string>(0);
        if (text != "ok")
            problems.push_back(std::move(text));
    });
    return problems;
}

CheckpointResult Database::checkpoint(CheckpointMode mode) {
    CheckpointResult result;
    const int rc = sqlite3_wal_checkpoint_v2(handle(), nullptr, static_cast<int>(mode), &result.walFrameCount,
                                             &result.checkpointedFrameCount);
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(handle(), rc, "PRAGMA wal_checkpoint");
    return result;
}

void Database::setQueryOnly(bool queryOnly) {
    execute(queryOnly ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF");
}

void Database::backup(const fs::path& destinationPath, BackupKind kind) {
    const fs::path destination = fs::absolute(destinationPath);
    std::error_code error;
    if (fs::exists(fs::symlink_status(destination, error)))
        throw DatabaseError(SQLITE_CANTOPEN, "the backup destination already exists");

    std::random_device random;
    const fs::path partial = destination.parent_path() /
                             fmt::format("{}.partial-{:08x}", destination.filename().string(), random());
    auto removePartial = [&] {
        std::error_code ignored;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            fs::remove(partial.string() + suffix, ignored);
    };

    try {
        Configuration targetConfiguration;
        targetConfiguration.foreignKeysEnabled = false;
        Database target(partial, targetConfiguration);
        // A scratch copy lies under its temporary name until it is whole, and nothing opens it again
        // after a crash: it needs neither a journal nor a wait for the disk.
        if (kind == BackupKind::scratch) {
            target.execute("PRAGMA journal_mode = OFF");
            target.execute("PRAGMA synchronous = OFF");
        }
        SQLite::Backup backup(*target._connection, "main", *_connection, "main");
        const auto deadline = std::chrono::steady_clock::now() + _configuration.busyTimeout;
        for (;;) {
            // All pages in one step: the copy is one snapshot of the source.
            const int rc = backup.executeStep(-1);
            if (rc == SQLITE_DONE)
                break;
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (rc != SQLITE_OK)
                throw DatabaseError(rc, sqlite3_errstr(rc), "backup");
        }
    } catch (const SQLite::Exception& exception) {
        removePartial();
        throw translate(exception, "backup");
    } catch (...) {
        removePartial();
        throw;
    }

    // Moved into place only when whole, and never over a file that appeared meanwhile.
    int moved = ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without renameat2: a hard link also refuses an existing name.
        moved = ::link(partial.c_str(), destination.c_str());
        if (moved == 0)
            ::unlink(partial.c_str());
    }
    if (moved != 0) {
        const int code = errno;
        removePartial();
        throw DatabaseError(SQLITE_CANTOPEN, fmt::format("cannot move the backup into place: {}",
                                                         std::generic_category().message(code)));
    }
}

} // namespace quor

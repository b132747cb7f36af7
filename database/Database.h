#pragma once

// One SQLite connection. DatabaseQueue and DatabasePool hand a Database to their blocks; it is
// used by one thread at a time and never kept beyond the block.
//
// Every single statement runs from a statement cache keyed by its SQL text (the texts are constants
// of our code, so the cache stays small); a nested use of the same SQL while an execution of it is
// still under way gets a statement of its own. Every execution resets its statement when it ends,
// also after reading just one row.

#include "database/Configuration.h"
#include "database/DatabaseError.h"
#include "database/Record.h"
#include "database/Row.h"
#include "database/SQLLiteral.h"
#include "database/Savepoint.h"
#include "database/Statement.h"
#include "database/StatementArguments.h"
#include "database/Transaction.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Database;
}

namespace quor {

// SQLite's checkpoint modes, with SQLite's values (checked in Database.cpp).
// How Database::backup() writes its copy. durable: journaled and synced, on the disk when the call
// returns. scratch: without a journal and without a sync, for a private copy that is read and then
// removed (a reader's copy of a catalog): a crash leaves at most a file nobody opens again, and the
// copy costs no wait for the disk.
enum class BackupKind { durable, scratch };

enum class CheckpointMode {
    passive = 0,
    full = 1,
    restart = 2,
    truncate = 3,
};

struct CheckpointResult {
    int walFrameCount = 0;          // frames in the WAL (-1 when the database is not in WAL mode)
    int checkpointedFrameCount = 0; // frames copied into the database (-1 likewise)
};

class Database {
public:
    // The path of a private in-memory database.
    static constexpr std::string_view inMemoryPath = ":memory:";

    // Opens the database at `path` (made absolute; opened through an SQLite URI so that no
    // character of the path is ever taken as an option). Throws DatabaseError.
    explicit Database(const std::filesystem::path& path, Configuration configuration = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return _path; }
    const Configuration& configuration() const { return _configuration; }
    sqlite3* handle() const { return _handle; }

    bool isReadOnly() const;
    bool isInsideTransaction() const;
    std::int64_t lastInsertedRowID() const;
    std::int64_t changesCount() const;

    // Runs one statement with its arguments.
    void execute(std::string_view sql, const StatementArguments& arguments = {});
    // Runs a text of several statements without arguments (schemas, template SQL).
    void executeScript(std::string_view sql);

    std::unique_ptr<Statement> makeStatement(std::string_view sql);
    // The cached statement of this SQL text. The caller must not use it while another execution of
    // it is under way.
    Statement& cachedStatement(std::string_view sql);
    // An SQL text with the hash the statement cache files it under, taken once by a caller that runs
    // the text row after row (a long INSERT costs more to hash than to find). The text must outlive
    // the key.
    struct SQLKey {
        std::string_view text;
        std::size_t hash;
        friend bool operator==(const SQLKey& key, const std::string& text) { return key.text == text; }
    };
    static SQLKey keyOf(std::string_view sql) noexcept { return {sql, detail::sqlTextHash(sql)}; }
    // The cached statement of the key's text, as cachedStatement(key.text).
    Statement& cachedStatement(SQLKey sql);
    // As execute(key.text, arguments).
    void execute(SQLKey sql, const StatementArguments& arguments);
    void clearStatementCache();

    // Calls `body(const Row&)` for each row; `body` may return false to stop.
    template <class F>
    void forEachRow(std::string_view sql, const StatementArguments& arguments, F&& body) {
        StatementLease statement(*this, sql);
        statement->forEachRow(arguments, std::forward<F>(body));
    }
    // The first column of the first row: empty when there is no row or the value is NULL, or for
    // a number column holding a non-numeric text (see Row.h).
    template <class T>
    std::optional<T> fetchValue(std::string_view sql, const StatementArguments& arguments = {}) {
        std::optional<T> value;
        forEachRow(sql, arguments, [&](const Row& row) {
            value = row.get<std::optional<T>>(0);
            return false;
        });
        return value;
    }

    // The same on an SQL literal (text and bound values together).
    void execute(const SQLLiteral& literal) { execute(literal.sql, literal.arguments); }
    template <class F>
    void forEachRow(const SQLLiteral& literal, F&& body) {
        forEachRow(literal.sql, literal.arguments, std::forward<F>(body));
    }
    template <class T>
    std::optional<T> fetchValue(const SQLLiteral& literal) {
        return fetchValue<T>(literal.sql, literal.arguments);
    }

    // Records (see Record.h).
    template <Record R>
    std::vector<R> fetchAll() {
        return fetchAll<R>(selectAllSQL<R>());
    }
    template <Record R>
    std::vector<R> fetchAll(std::string_view sql, const StatementArguments& arguments = {}) {
        std::vector<R> records;
        forEachRow(sql, arguments, [&](const Row& row) { records.push_back(R::fromRow(row)); });
        return records;
    }
    template <Record R>
    std::optional<R> fetchOne(std::string_view sql, const StatementArguments& arguments = {}) {
        std::optional<R> record;
        forEachRow(sql, arguments, [&](const Row& row) {
            record.emplace(R::fromRow(row));
            return false;
        });
        return record;
    }
    template <Record R>
    std::vector<R> fetchAll(const SQLLiteral& literal) {
        return fetchAll<R>(literal.sql, literal.arguments);
    }
    template <Record R>
    std::optional<R> fetchOne(const SQLLiteral& literal) {
        return fetchOne<R>(literal.sql, literal.arguments);
    }
    // Calls `body(R)` for each row, without keeping them all; `body` may return false to stop.
    template <Record R, class F>
    void forEach(std::string_view sql, const StatementArguments& arguments, F&& body) {
        forEachRow(sql, arguments, [&](const Row& row) { return body(R::fromRow(row)); });
    }
    // Inserts the record's bound values; gives the new row's rowid.
    template <Record R>
    std::int64_t insert(const R& record) {
        // One plan and one list of values per record type and thread (connections are used from one
        // thread at a time): a writer inserts thousands of rows of a type, and a list of a hundred
        // columns made and freed per row costs a large allocation each. An insert made while the
        // thread's list is in use (from a binding) gets a list of its own.
        thread_local detail::RecordInsertPlan plan;
        thread_local RecordValues kept;
        thread_local bool keptInUse = false;
        RecordValues own;
        RecordValues& values = keptInUse ? own : kept;
        const detail::ListInUse inUse(keptInUse, values, &values == &kept);
        values.reserve(std::span<const Column>(R::Columns::all).size());
        record.bind(values);
        const std::string& sql = plan.sql(R::databaseTableName, R::Columns::all, values);
        execute(SQLKey{sql, plan.sqlHash()}, values.values());
        return lastInsertedRowID();
    }
    // Updates the row with the record's primary key; false when there is no such row.
    template <Record R>
    [[nodiscard]] bool update(const R& record) {
        RecordValues values;
        record.bind(values);
        detail::checkRecordValues(R::databaseTableName, R::Columns::all, values);
        auto [sql, arguments] = detail::recordUpdate(R::databaseTableName, R::Columns::all, values);
        execute(sql, arguments);
        return changesCount() > 0;
    }
    // The declared columns of R that its table in this database lacks (all of them when the table
    // does not exist); names compare without regard to ASCII case, as in SQLite.
    template <Record R>
    std::vector<std::string> missingColumns() {
        std::vector<std::string_view> declared;
        for (const Column& column : R::Columns::all)
            declared.push_back(column.name);
        return missingColumns(R::databaseTableName, declared);
    }
    std::vector<std::string> missingColumns(std::string_view table,
                                            const std::vector<std::string_view>& columns);
    // Whether the schema has a table (or view) of that name, compared without regard to ASCII case.
    bool tableExists(std::string_view table);
    // The table's column names in their declared order; empty when there is no such table.
    std::vector<std::string> columnNames(std::string_view table);

    // Runs `body(Database&)` in a transaction: committed when it returns, rolled back when it throws.
    template <class F>
    auto inTransaction(TransactionKind kind, F&& body) -> std::invoke_result_t<F&, Database&> {
        Transaction transaction(*this, kind);
        if constexpr (std::is_void_v<std::invoke_result_t<F&, Database&>>) {
            body(*this);
            transaction.commit();
        } else {
            auto result = body(*this);
            transaction.commit();
            return result;
        }
    }
    // Runs `body(Database&)` in a savepoint: released when it returns, rolled back when it throws.
    template <class F>
    auto inSavepoint(F&& body) -> std::invoke_result_t<F&, Database&> {
        Savepoint savepoint(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<F&, Database&>>) {
            body(*this);
            savepoint.release();
        } else {
            auto result = body(*this);
            savepoint.release();
            return result;
        }
    }

    // "PRAGMA quick_check": the problems found, empty when the database is sound.
    std::vector<std::string> quickCheck();
    // Checkpoints the write-ahead log. restart and truncate wait (up to the busy timeout) for
    // readers, and throw DatabaseError (SQLITE_BUSY) when they cannot finish.
    CheckpointResult checkpoint(CheckpointMode mode = CheckpointMode::passive);
    // Copies the whole database, as one consistent snapshot, into a new file at `destination`
    // with SQLite's online backup. This connection may be read-only; the source is only read. The
    // copy is written beside the destination under a temporary name and renamed when complete; an
    // existing destination is never replaced (DatabaseError SQLITE_CANTOPEN).
    void backup(const std::filesystem::path& destination, BackupKind kind = BackupKind::durable);

    // While on, statements that would write fail (PRAGMA query_only).
    void setQueryOnly(bool queryOnly);

private:
    friend class Savepoint;

    void execute(SQLKey sql, std::span<const std::pair<std::string_view, DatabaseValue>> columns);

    // A cached statement for one execution, or a fresh one when the cached one is busy.
    class StatementLease {
    public:
        StatementLease(Database& database, std::string_view sql);
        StatementLease(Database& database, SQLKey sql);
        ~StatementLease();
        StatementLease(const StatementLease&) = delete;
        StatementLease& operator=(const StatementLease&) = delete;
        Statement* operator->() const { return _statement; }
        Statement& operator*() const { return *_statement; }

    private:
        Statement* _statement;
        std::unique_ptr<Statement> _own;
    };

    struct SQLHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return detail::sqlTextHash(text); }
        std::size_t operator()(const SQLKey& key) const noexcept { return key.hash; }
    };

    static constexpr std::size_t maximumCachedStatementCount = 256;

    static int traceCallback(unsigned type, void* context, void* statement, void* sql);
    void configure();

    Configuration _configuration;
    std::filesystem::path _path;
    // The connection is declared before the cached statements: members are destroyed in reverse
    // order, so every statement is finalized before the connection closes (SQLite refuses to close
    // a connection with live statements).
    std::unique_ptr<SQLite::Database> _connection;
    sqlite3* _handle;
    std::unordered_map<std::string, std::unique_ptr<Statement>, SQLHash, std::equal_to<>> _statementCache;
    int _savepointDepth = 0;
};

} // namespace quor

#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "core/Base/Error.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/DatabaseQueue.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <string>
#include <system_error>

namespace quor {
namespace {

// ZGENERICALBUM.ZKIND of an import session.
constexpr std::int64_t kImportSessionKind = 1506;

void answerNull(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_null(context);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Every word of the schema's triggers, upper-cased: the columns they may look rows up by among them.
std::set<std::string> triggerWords(Database& db) {
    std::set<std::string> words;
    db.forEachRow(
        "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL", {}, [&](const Row& row) {
            const auto text = upper(row.get<std::string>(0));
            std::size_t start = std::string::npos;
            for (std::size_t i = 0; i <= text.size(); ++i) {
                const bool inWord =
                    i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
                if (inWord && start == std::string::npos)
                    start = i;
                else if (!inWord && start != std::string::npos) {
                    words.insert(text.substr(start, i - start));
                    start = std::string::npos;
                }
            }
            return true;
        });
    return words;
}

// Whether the library holds the index `name` (built ahead, or by an earlier try).
bool hasIndex(Database& db, const std::string& name) {
    return db
        .fetchValue<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name})
        .has_value();
}

} // namespace

void NewApplePhotosDatabaseTask::registerTriggerFunctions(Database& db) {
    for (const auto name : triggerFunctions) {
        const std::string text(name);
        // Innocuous: the triggers of the schema call them (a direct-only function could not be).
        const int result = sqlite3_create_function_v2(db.handle(), text.c_str(), -1,
                                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                      nullptr, answerNull, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            throw DatabaseError(result, "The function " + text + " could not be registered");
    }
}

std::vector<NewApplePhotosDeferredIndex> NewApplePhotosDatabaseTask::deferrableIndexes(Database& db) {
    const auto words = triggerWords(db);
    std::string tables;
    for (const auto table : perPhotoTables)
        tables += std::string(tables.empty() ? "" : ", ") + "'" + std::string(table) + "'";
    // Indexes SQLite makes for a constraint have no statement; "origin" 'c' is CREATE INDEX.
    std::vector<NewApplePhotosDeferredIndex> indexes;
    db.forEachRow(
        "SELECT m.name, m.sql, (SELECT i.name FROM pragma_index_info(m.name) AS i WHERE i.seqno = 0), "
        "m.tbl_name "
        "FROM sqlite_master AS m JOIN pragma_index_list(m.tbl_name) AS l ON l.name = m.name "
        "WHERE m.type = 'index' AND m.sql IS NOT NULL AND l.\"unique\" = 0 AND l.origin = 'c' "
        "AND m.tbl_name IN (" +
            tables + ") ORDER BY m.rowid",
        {}, [&](const Row& row) {
            const auto first = row.get<std::optional<std::string>>(2);
            if (!first || !words.count(upper(*first)))
                indexes.push_back(
                    {row.get<std::string>(0), row.get<std::string>(1), row.get<std::string>(3)});
            return true;
        });
    return indexes;
}

bool NewApplePhotosDatabaseTask::triggerFunctionsRegistered(Database& db) {
    for (const auto name : triggerFunctions) {
        try {
            db.execute("SELECT " + std::string(name) + "('ZASSET', 0, 0, 'check', NULL)");
        } catch (const DatabaseError&) {
            return false;
        }
    }
    return true;
}

void NewApplePhotosDatabaseTask::countImportSessions(Database& db) {
    // An import session's row is written before the assets that name it, which may not all be
    // written: its counts are those of the assets that are in the library at the end.
    db.execute("UPDATE ZGENERICALBUM SET ZCACHEDCOUNT = 0, ZCACHEDPHOTOSCOUNT = 0, ZCACHEDVIDEOSCOUNT = 0 "
               "WHERE ZKIND = ?",
               {kImportSessionKind});
    struct Counts {
        std::int64_t session, assets, videos;
    };
    std::vector<Counts> counts;
    db.forEachRow("SELECT ZIMPORTSESSION, count(*), sum(ZKIND = 1) FROM ZASSET WHERE ZIMPORTSESSION IS NOT "
                  "NULL GROUP BY ZIMPORTSESSION",
                  {}, [&](const Row& row) {
                      counts.push_back({row.get<std::int64_t>(0), row.get<std::int64_t>(1),
                                        row.get<std::optional<std::int64_t>>(2).value_or(0)});
                      return true;
                  });
    for (const auto& [session, assets, videos] : counts)
        db.execute(
            "UPDATE ZGENERICALBUM SET ZCACHEDCOUNT = ?, ZCACHEDPHOTOSCOUNT = ?, ZCACHEDVIDEOSCOUNT = ? "
            "WHERE Z_PK = ? AND ZKIND = ?",
            {assets, assets - videos, videos, session, kImportSessionKind});
}

TaskResultPtr NewApplePhotosDatabaseTask::runTask(Database& db, NewApplePhotosTaskContext&, TaskFilings&,
                                                  ConversionCoordinator&) {
    if (action == DatabaseAction::remove) {
        if (!triggerFunctionsRegistered(db))
            throw CatalogCreatorError::failedToRunTask(
                description(), "Internal error [the library's trigger functions are not registered]");
        if (_indexes && !_indexes->dropped) {
            std::vector<std::string> names;
            for (const auto& index : _indexes->indexes)
                names.push_back(index.name);
            // The names are those the template's schema listed.
            const IdentifierAllowList schemaIndexes(std::move(names));
            for (const auto& index : _indexes->indexes)
                db.execute("DROP INDEX " + schemaIndexes.quoted(index.name));
            _indexes->dropped = true;
        }
    } else {
        countImportSessions(db);
        for (const auto& [entity, table] : counterEntities) {
            // Both names are constants of this file.
            db.execute(
                "UPDATE Z_PRIMARYKEY SET Z_MAX = max(ifnull(Z_MAX, 0), ifnull((SELECT max(Z_PK) FROM " +
                    std::string(table) + "), 0)) WHERE Z_NAME = ?",
                {std::string(entity)});
        }
    }
    return TaskResult::make(true);
}

TaskResultPtr NewApplePhotosIndexTask::runTask(Database& db, NewApplePhotosTaskContext&, TaskFilings&,
                                               ConversionCoordinator&) {
    // The indexes still built ahead are left to these tasks: nothing is built ahead from now on.
    _indexes->aheadStopped = true;
    const auto& [name, sql, table] = _indexes->indexes.at(_position);
    if (!hasIndex(db, name)) {
        try {
            // The statement the template's own schema held for it.
            db.execute(sql);
        } catch (const std::exception&) {
            const auto error = std::current_exception();
            throw run_ending::failureOf(error).value_or(RunEndingFailure(
                fmt::format("The library's index {} could not be built: {}", name, describe(error))));
        }
    }
    ++_indexes->built;
    return TaskResult::make(true);
}

NewApplePhotosIndexesAhead::NewApplePhotosIndexesAhead(std::shared_ptr<NewApplePhotosDeferredIndexes> indexes)
    : _indexes(std::move(indexes)) {}

NewApplePhotosIndexesAhead::~NewApplePhotosIndexesAhead() {
    finish();
}

void NewApplePhotosIndexesAhead::start(std::shared_ptr<DatabaseQueue> queue) {
    std::lock_guard lock(_mutex);
    if (_thread.joinable() || !queue || _finished)
        return;
    // A thread that cannot start builds nothing ahead: the index tasks then build every index.
    try {
        _thread =
            std::thread([indexes = _indexes, queue = std::move(queue)] { buildAhead(*indexes, *queue); });
    } catch (const std::system_error& error) {
        QUOR_CATALOG_LOG(LogLevel::warning, "NewApplePhotosIndexesAhead", "No index is built ahead: {}",
                         error.what());
    }
}

void NewApplePhotosIndexesAhead::buildAhead(NewApplePhotosDeferredIndexes& indexes, DatabaseQueue& queue) {
    try {
        for (const auto& index : indexes.indexes) {
            if (std::find(laterTables.begin(), laterTables.end(), index.table) != laterTables.end())
                continue;
            const bool goOn = queue.inDatabase([&](Database& db) {
                // Between two phases only: a phase holds the connection from its first task to its last,
                // and an open transaction is someone else's.
                if (indexes.aheadStopped || !indexes.dropped || !sqlite3_get_autocommit(db.handle()))
                    return false;
                if (!hasIndex(db, index.name))
                    db.execute(index.sql);
                return true;
            });
            if (!goOn)
                return;
        }
    } catch (const std::exception& error) {
        // Its index task builds it again in its turn, and reports what stops it.
        QUOR_CATALOG_LOG(LogLevel::warning, "NewApplePhotosIndexesAhead",
                         "An index could not be built ahead: {}", error.what());
    }
}

void NewApplePhotosIndexesAhead::finish() {
    std::lock_guard lock(_mutex);
    _finished = true;
    _indexes->aheadStopped = true;
    if (_thread.joinable())
        _thread.join();
}

TaskResultPtr NewApplePhotosIndexesAheadTask::runTask(Database&, NewApplePhotosTaskContext&, TaskFilings&,
                                                      ConversionCoordinator& coordinator) {
    // The connection is this phase's until its last task: the thread's first index waits for its end.
    if (auto* creator = dynamic_cast<DatabaseCatalogCreator*>(coordinator.creator().get()))
        _ahead->start(creator->openDatabases().main);
    return TaskResult::make(true);
}

} // namespace quor

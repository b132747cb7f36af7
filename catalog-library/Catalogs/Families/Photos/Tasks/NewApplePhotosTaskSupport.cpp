#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace quor {

std::optional<GenericEntity> EntityTx::create(const std::string& reference, const std::string& category) {
    auto entity = generator.createEntity(reference, category);
    if (entity)
        _created.push_back(*entity);
    return entity;
}

GenericEntity EntityTx::fileUnder(const GenericEntity& entity, const std::string& reference) {
    auto filed = generator.fileUnder(entity, reference);
    _created.push_back(filed);
    return filed;
}

void EntityTx::keepKeywordRow(const std::string& title, const GenericEntity& row) {
    _keywordTitles.push_back(title);
    context.keywordRowInserted(title, row);
}

void EntityTx::takeBack(std::string_view taskName) const {
    for (const auto& title : _keywordTitles)
        context.keywordRowUndone(title);
    for (const auto& created : _created) {
        if (!generator.remove(created))
            QUOR_CATALOG_LOG(LogLevel::error, taskName,
                             "The entity {} could not be removed from the generator", created.description());
    }
}

namespace new_apple_photos_task {

namespace {

// After some errors (a full disk, an I/O error) SQLite rolls the whole transaction back, savepoints
// included: the keyword rows of earlier tasks may be gone, and the next look-up reads them again.
void forgetLostKeywordRows(const Database& db, const NewApplePhotosTaskContext& context) {
    if (!db.isInsideTransaction())
        context.forgetKeywordRows();
}

// After such an error nothing of the task is left in the database, nor the savepoint a rollback would
// name: the task takes back its entities and the error goes on to the runner as it is, so the run
// ends naming the full disk rather than a missing savepoint or a commit without a transaction.
void takeBackAndThrowOnIfTransactionLost(const Database& db, const NewApplePhotosTaskContext& context,
                                         const EntityTx& tx, std::string_view taskName) {
    if (db.isInsideTransaction())
        return;
    context.forgetKeywordRows();
    tx.takeBack(taskName);
    throw;
}

} // namespace

void throwOnIfTransactionLost(const Database& db) {
    if (!db.isInsideTransaction())
        throw;
}

TaskResultPtr runResultInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                                   const std::function<TaskResultPtr(EntityTx&)>& create) {
    auto* photos = dynamic_cast<NewApplePhotosTaskContext*>(&context);
    if (photos == nullptr)
        return TaskResult::failure(std::string(taskName), std::string(wrongContextReason), std::nullopt);
    EntityTx tx(photos->entityGenerator(), *photos);
    db.execute("SAVEPOINT collection");
    const auto undo = [&] {
        forgetLostKeywordRows(db, *photos);
        tx.takeBack(taskName);
        db.execute("ROLLBACK TRANSACTION TO SAVEPOINT collection");
        db.execute("RELEASE SAVEPOINT collection");
    };
    // On the way out with a failure already in flight, an undo that fails too is logged, not thrown.
    const auto undoLogged = [&] {
        try {
            undo();
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::error, taskName, "{}", error.what());
        }
    };
    TaskResultPtr result;
    try {
        result = create(tx);
    } catch (const DatabaseError& error) {
        QUOR_CATALOG_LOG(LogLevel::error, taskName, "{}", error.what());
        takeBackAndThrowOnIfTransactionLost(db, *photos, tx, taskName);
    } catch (...) {
        // Any other failure still goes to the runner, but without this task's rows or entities: a
        // later task must not find an entity whose row was never kept.
        undoLogged();
        throw;
    }
    if (result && result->success()) {
        try {
            db.execute("RELEASE SAVEPOINT collection");
        } catch (...) {
            // The runner opens no savepoint around this one: nothing of the task may stay behind.
            undoLogged();
            throw;
        }
        return result;
    }
    undo();
    return TaskResult::failure(std::string(taskName), std::string(rollbackReason), std::nullopt);
}

TaskResultPtr runInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                             const std::function<std::optional<GenericEntity>(EntityTx&)>& create,
                             const TaskResultPtr& success) {
    return runResultInSavepoint(
        db, context, taskName, [&](EntityTx& tx) -> TaskResultPtr { return create(tx) ? success : nullptr; });
}

TaskResultPtr runSingleStatementTask(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                                     const std::function<std::optional<GenericEntity>(EntityTx&)>& create,
                                     const TaskResultPtr& success) {
    auto* photos = dynamic_cast<NewApplePhotosTaskContext*>(&context);
    if (photos == nullptr || !db.isInsideTransaction())
        return runInSavepoint(db, context, taskName, create, success);
    EntityTx tx(photos->entityGenerator(), *photos);
    const auto undo = [&] {
        forgetLostKeywordRows(db, *photos);
        tx.takeBack(taskName);
        // A failed statement is undone by SQLite; an error thrown here took the whole transaction with
        // it and goes on as it is (above). Should one be swallowed on the way, the savepoint procedure's
        // rollback fails, and so does this task, with the same error.
        if (!db.isInsideTransaction())
            db.execute("ROLLBACK TRANSACTION TO SAVEPOINT collection");
    };
    std::optional<GenericEntity> entity;
    try {
        entity = create(tx);
    } catch (const DatabaseError& error) {
        QUOR_CATALOG_LOG(LogLevel::error, taskName, "{}", error.what());
        takeBackAndThrowOnIfTransactionLost(db, *photos, tx, taskName);
    } catch (...) {
        // Nothing was written: the one statement comes last and did not succeed.
        try {
            undo();
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::error, taskName, "{}", error.what());
        }
        throw;
    }
    if (entity && success && success->success())
        return success;
    undo();
    return TaskResult::failure(std::string(taskName), std::string(rollbackReason), std::nullopt);
}

std::optional<std::int64_t> wholeNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<std::int64_t> fileSizeOnDisk(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    std::error_code error;
    const auto size = std::filesystem::file_size(*path, error);
    if (error)
        return std::nullopt;
    return static_cast<std::int64_t>(size);
}

std::int64_t entityNumber(const NewApplePhotosTaskContext& context, std::string_view name) {
    if (const auto number = context.entityNumber(name))
        return *number;
    throw CatalogCreatorError::failedToRunTask(std::string(name), "Internal error [no entity number for " +
                                                                      std::string(name) + "]");
}

namespace {

// Whether two lists name the same static column names, compared by address: a record's names are
// the constants of its declaration, and two lists at other addresses only cost a new text.
bool sameNames(const std::vector<std::string_view>& names, const RecordValues& values) {
    const auto& bound = values.values();
    if (names.size() != bound.size())
        return false;
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (names[i].data() != bound[i].first.data() || names[i].size() != bound[i].first.size())
            return false;
    }
    return true;
}

std::vector<std::string_view> boundNames(const RecordValues& values) {
    std::vector<std::string_view> names;
    names.reserve(values.values().size());
    for (const auto& entry : values.values())
        names.push_back(entry.first);
    return names;
}

} // namespace

bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values) {
    TemplateInsertPlan plan;
    return insertTemplateColumns(db, context, table, values, plan);
}

bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values, TemplateInsertPlan& plan) {
    const auto columns = context.tableColumns(db, table);
    if (!columns)
        return false;
    if (plan.columns != columns || !sameNames(plan.bound, values)) {
        std::string names;
        std::string placeholders;
        std::vector<bool> kept;
        kept.reserve(values.values().size());
        for (const auto& entry : values.values()) {
            std::string upper(entry.first);
            for (auto& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            kept.push_back(columns->count(upper) > 0);
            if (!kept.back())
                continue;
            if (!names.empty()) {
                names += ", ";
                placeholders += ", ";
            }
            names += quoteIdentifier(entry.first);
            placeholders += '?';
        }
        plan.sql = names.empty() ? std::string()
                                 : fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(table),
                                               names, placeholders);
        plan.kept = std::move(kept);
        plan.bound = boundNames(values);
        plan.columns = columns;
    }
    if (plan.sql.empty())
        return false;
    StatementArguments arguments;
    const auto& bound = values.values();
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (plan.kept[i])
            arguments.append(bound[i].second);
    }
    db.execute(plan.sql, arguments);
    return true;
}

} // namespace new_apple_photos_task

} // namespace quor

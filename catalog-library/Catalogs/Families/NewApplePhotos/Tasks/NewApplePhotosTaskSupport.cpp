/*
 * Runs a task's database writes and entity creations as one unit that is kept whole or undone, and
 * supplies the conversions and the insert such tasks use. The work receives an EntityTx, which
 * records the entities made through it; the savepoint covers the rows and that record covers the
 * generator. insertTemplateColumns fits a record to the columns the destination table really has,
 * taken from the context's cache.
 */
#include "catalog-library/Catalogs/Families/NewApplePhotos/Tasks/NewApplePhotosTaskSupport.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Families/NewApplePhotos/Creator/NewApplePhotosTaskContext.h"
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

namespace new_apple_photos_task {

TaskResultPtr runResultInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                                   const std::function<TaskResultPtr(EntityTx&)>& create) {
    // Checked before the savepoint opens, so a wrong context returns with nothing to undo.
    auto* photos = dynamic_cast<NewApplePhotosTaskContext*>(&context);
    if (photos == nullptr)
        return TaskResult::failure(std::string(taskName), std::string(wrongContextReason), std::nullopt);
    EntityTx tx(photos->entityGenerator(), *photos);
    db.execute("SAVEPOINT collection");
    TaskResultPtr result;
    try {
        result = create(tx);
    } catch (const DatabaseError& error) {
        QUOR_CATALOG_LOG(LogLevel::error, taskName, "{}", error.what());
    }
    // A null result, a result without success and a caught DatabaseError all go on to the undo
    // below, where the caller gets the rollback reason in place of the work's own failure.
    if (result && result->success()) {
        db.execute("RELEASE SAVEPOINT collection");
        return result;
    }
    // The rollback restores rows but does not reach the generator, so the entities are taken out
    // one by one; a failed removal is logged and the loop goes on.
    for (const auto& created : tx.created()) {
        if (!tx.generator.remove(created))
            QUOR_CATALOG_LOG(LogLevel::error, taskName,
                             "The entity {} could not be removed from the generator", created.description());
    }
    db.execute("ROLLBACK TRANSACTION TO SAVEPOINT collection");
    // In SQLite, ROLLBACK TO undoes the changes but keeps the savepoint on the stack, so it must
    // be released as well.
    db.execute("RELEASE SAVEPOINT collection");
    return TaskResult::failure(std::string(taskName), std::string(rollbackReason), std::nullopt);
}

TaskResultPtr runInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                             const std::function<std::optional<GenericEntity>(EntityTx&)>& create,
                             const TaskResultPtr& success) {
    return runResultInSavepoint(
        db, context, taskName, [&](EntityTx& tx) -> TaskResultPtr { return create(tx) ? success : nullptr; });
}

std::optional<std::int64_t> wholeNumber(std::optional<double> value) {
    // The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow. The fraction
    // is cut towards zero: 3.9 gives 3 and -3.9 gives -3.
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

bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values) {
    const auto columns = context.tableColumns(db, table);
    if (!columns)
        return false;
    std::string names;
    std::string placeholders;
    StatementArguments arguments;
    for (const auto& [name, value] : values.values()) {
        std::string upper(name);
        for (auto& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        // A value whose column the table lacks is dropped. Names, placeholders and arguments grow
        // together after this test and so stay aligned: three values with one unknown column give
        // two names and two placeholders.
        if (!columns->count(upper))
            continue;
        if (!names.empty()) {
            names += ", ";
            placeholders += ", ";
        }
        names += quoteIdentifier(name);
        placeholders += '?';
        arguments.append(value);
    }
    // Without a matching column no row is inserted, and false tells the caller so.
    if (names.empty())
        return false;
    db.execute(fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(table), names, placeholders),
               arguments);
    return true;
}

} // namespace new_apple_photos_task

} // namespace quor

#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <sqlite3.h>

#include <string>

namespace quor {
namespace {

void answerNull(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_null(context);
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

TaskResultPtr NewApplePhotosDatabaseTask::runTask(Database& db, NewApplePhotosTaskContext&, TaskFilings&,
                                                  ConversionCoordinator&) {
    if (action == DatabaseAction::remove) {
        if (!triggerFunctionsRegistered(db))
            throw CatalogCreatorError::failedToRunTask(
                description(), "Internal error [the library's trigger functions are not registered]");
    } else {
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

} // namespace quor

#pragma once

// Sets one catalog-wide variable of the new Lightroom catalog (a row of Adobe_variablesTable): the
// value is computed when the task runs, so a task that reads the entity counter sees every identity
// handed out before it. The row of that name is updated (its identity and type stay); a name the
// catalog lacks gets a new row with a fresh identity.
//
// Lightroom stores the counters "Adobe_entityIDCounter", "lastImportID" and
// "AgLibraryKeyword_rootTagID" as reals: an integer given for them is written as a real. Its
// `value` column is NOT NULL, so a closure that gives nothing leaves the variable as it is.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "database/DatabaseValue.h"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LRUpdateAdobeVariableTask final : public GRDBDatabaseCoordinatorTask {
public:
    // An empty std::any stands for "no value". Values bound: bool (1 or 0), integers, reals, texts,
    // Bytes and DatabaseValue; any other type fails the task.
    using Closure = std::function<std::any()>;

    LRUpdateAdobeVariableTask(std::string variableName, std::optional<std::string> variableType,
                              Closure closure);

    static constexpr std::string_view lookupSQL = "    SELECT id_local, id_global, name\n"
                                                  "    FROM Adobe_variablesTable\n"
                                                  "    WHERE name = ?";
    static constexpr std::string_view updateSQL = "UPDATE Adobe_VariablesTable\n"
                                                  "SET value = ?\n"
                                                  "WHERE name = ?";
    static constexpr std::string_view insertSQL =
        "INSERT into Adobe_variablesTable (id_local,id_global,name,type,value)\n"
        "values (?,?,?,?,?)";
    // The reference under which a new row's identity is filed: this prefix and the name.
    static constexpr std::string_view entityReferencePrefix = "Adobe_variablesTable_";

    const std::string variableName;
    const std::optional<std::string> variableType;

    // "LRUpdateAdobeVariableTask".
    std::string description() const override;
    // "LRUpdateAdobeVariableTask for variable '<name>'".
    std::string debugDescription() const override;

    // Throws LightroomError::cannotWriteAdobeVariable ("Cannot write variable <name>") for a value
    // that cannot be bound, writing nothing, or the database error of a failed statement.
    TaskResultPtr run(Database& db, CoordinatorTaskContext& context,
                      ConversionCoordinator& coordinator) override;

    // The value as it is bound for `variableName`; nothing for no value; throws for a type that
    // cannot be bound.
    static std::optional<DatabaseValue> boundValue(std::string_view variableName, const std::any& value);

private:
    Closure _closure;
};

} // namespace quor

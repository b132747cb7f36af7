#pragma once

// Sets one catalog-wide variable of the new Lightroom catalog (a row of Adobe_variablesTable): the
// value is computed when the task runs, so a task that reads the entity counter sees every identity
// handed out before it. The row of that name is updated (its identity and type stay); a name the
// catalog lacks gets a new row with a fresh identity.
//
// Lightroom stores the counters "Adobe_entityIDCounter", "lastImportID" and
// "AgLibraryKeyword_rootTagID" as reals: an integer given for them is written as a real. Its
// `value` column is NOT NULL, so a closure that gives nothing leaves the variable as it is.

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "database/DatabaseValue.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LRUpdateAdobeVariableTask final : public LRDatabaseTask {
public:
    // The value to write; nothing stands for "no value". A Boolean is the integer 1 or 0.
    using Value = std::optional<DatabaseValue>;
    using Closure = std::function<Value()>;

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
    // Its one write is its last statement, which SQLite undoes whole when it fails: no savepoint.
    bool writesOneStatement() const override { return true; }
    // "LRUpdateAdobeVariableTask for variable '<name>'".
    std::string debugDescription() const override;

    // Throws the database error of a failed statement (a NULL value, say), writing nothing.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    // The value as it is bound for `variableName`; nothing for no value.
    static std::optional<DatabaseValue> boundValue(std::string_view variableName, const Value& value);

private:
    Closure _closure;
};

} // namespace quor

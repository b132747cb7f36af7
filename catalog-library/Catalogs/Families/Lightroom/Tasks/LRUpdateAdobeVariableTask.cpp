#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"

#include "database/Database.h"

#include <array>
#include <cstdint>

namespace quor {
namespace {

constexpr std::array<std::string_view, 3> kRealCounters = {"Adobe_entityIDCounter", "lastImportID",
                                                           "AgLibraryKeyword_rootTagID"};

bool storedAsReal(std::string_view name) {
    for (auto counter : kRealCounters)
        if (counter == name)
            return true;
    return false;
}

} // namespace

LRUpdateAdobeVariableTask::LRUpdateAdobeVariableTask(std::string variableName,
                                                     std::optional<std::string> variableType, Closure closure)
    : variableName(std::move(variableName)), variableType(std::move(variableType)),
      _closure(std::move(closure)) {}

std::string LRUpdateAdobeVariableTask::description() const {
    return "LRUpdateAdobeVariableTask";
}

std::string LRUpdateAdobeVariableTask::debugDescription() const {
    return "LRUpdateAdobeVariableTask for variable '" + variableName + "'";
}

std::optional<DatabaseValue> LRUpdateAdobeVariableTask::boundValue(std::string_view name,
                                                                   const Value& value) {
    std::optional<DatabaseValue> bound = value;
    if (bound && storedAsReal(name) && bound->storageClass() == DatabaseValue::StorageClass::integer)
        bound = DatabaseValue(static_cast<double>(std::get<std::int64_t>(bound->storage())));
    return bound;
}

TaskResultPtr LRUpdateAdobeVariableTask::runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                                                 ConversionCoordinator&) {
    const Value value = _closure ? _closure() : std::nullopt;

    bool found = false;
    db.forEachRow(lookupSQL, {variableName}, [&](const Row&) {
        found = true;
        return false;
    });

    if (found) {
        const auto bound = boundValue(variableName, value);
        // Lightroom's value column is NOT NULL: without a value the variable keeps the one it has.
        if (!bound)
            return BasicTaskResult::defaultSuccess();
        db.execute(updateSQL, {*bound, variableName});
        return BasicTaskResult::defaultSuccess();
    }

    // Lightroom's value column is NOT NULL: without a value no row is made (and no identity used).
    if (!value.has_value())
        return BasicTaskResult::defaultSuccess();
    const auto entity = lr_filings::createEntity(
        filings, context.entityGenerator(), std::string(entityReferencePrefix) + variableName, std::nullopt);
    const auto bound = boundValue(variableName, value);
    if (!bound)
        return BasicTaskResult::defaultSuccess();
    db.execute(insertSQL, {entity.id_local, entity.uuid, variableName,
                           variableType ? DatabaseValue(*variableType) : DatabaseValue(nullptr), *bound});
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor

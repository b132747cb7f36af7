#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopError.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "core/Base/Bytes.h"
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

template <class T>
const T* as(const std::any& value) {
    return std::any_cast<T>(&value);
}

std::optional<DatabaseValue> convert(const std::any& value) {
    if (!value.has_value())
        return std::nullopt;
    if (const auto* v = as<DatabaseValue>(value))
        return *v;
    if (const auto* v = as<bool>(value))
        return DatabaseValue(std::int64_t{*v ? 1 : 0});
    if (const auto* v = as<int>(value))
        return DatabaseValue(std::int64_t{*v});
    if (const auto* v = as<long>(value))
        return DatabaseValue(std::int64_t{*v});
    if (const auto* v = as<long long>(value))
        return DatabaseValue(static_cast<std::int64_t>(*v));
    if (const auto* v = as<unsigned>(value))
        return DatabaseValue(std::int64_t{*v});
    if (const auto* v = as<double>(value))
        return DatabaseValue(*v);
    if (const auto* v = as<float>(value))
        return DatabaseValue(static_cast<double>(*v));
    if (const auto* v = as<std::string>(value))
        return DatabaseValue(*v);
    if (const auto* v = as<const char*>(value))
        return *v ? std::optional<DatabaseValue>(DatabaseValue(std::string(*v))) : std::nullopt;
    if (const auto* v = as<Bytes>(value))
        return DatabaseValue(*v);
    throw LightroomError::cannotWriteAdobeVariable("");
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
                                                                   const std::any& value) {
    std::optional<DatabaseValue> bound;
    try {
        bound = convert(value);
    } catch (const LightroomError&) {
        throw LightroomError::cannotWriteAdobeVariable("Cannot write variable " + std::string(name));
    }
    if (bound && storedAsReal(name) && bound->storageClass() == DatabaseValue::StorageClass::integer)
        bound = DatabaseValue(static_cast<double>(std::get<std::int64_t>(bound->storage())));
    return bound;
}

TaskResultPtr LRUpdateAdobeVariableTask::run(Database& db, CoordinatorTaskContext& context,
                                             ConversionCoordinator&) {
    auto& lrContext = dynamic_cast<LRTaskContext&>(context);
    const std::any value = _closure ? _closure() : std::any();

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
    const auto entity = lrContext.entityGenerator().createEntity(
        std::string(entityReferencePrefix) + variableName, std::nullopt);
    const auto bound = boundValue(variableName, value);
    if (!bound)
        return BasicTaskResult::defaultSuccess();
    db.execute(insertSQL, {entity->id_local, entity->uuid, variableName,
                           variableType ? DatabaseValue(*variableType) : DatabaseValue(nullptr), *bound});
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "core/Base/Date.h"
#include "database/Database.h"

#include <vector>

namespace quor {
namespace {

constexpr LocalizedText kNoKeyword{"Cannot find the keyword value.",
                                   "Error thrown when a keyword cannot be created."};

} // namespace

std::string LRKeywordCreationTask::genealogy(const CatalogKeywordTreeNode& node) {
    std::vector<std::int64_t> ids;
    for (const auto* current = &node; current; current = current->parent())
        if (current->value())
            ids.push_back(current->value()->id());
    std::string text;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        text += genealogyPart(*it);
    return text;
}

TaskResultPtr LRKeywordCreationTask::run(Database& db, CoordinatorTaskContext&,
                                         ConversionCoordinator& coordinator) {
    const auto& keyword = keywordNode ? keywordNode->value() : std::nullopt;
    if (!keyword)
        throw CatalogCreatorError::failedToRunTask(description(), kNoKeyword.resolved());
    const bool isPerson = keyword->type() == CatalogKeywordType::person;
    const auto counted = [&] { return isPerson ? TaskResult::faces(1) : TaskResult::keywords(1); };
    const double now = Date::now().timeIntervalSinceReferenceDate();

    if (keywordNode->isSyntheticRoot()) {
        db.execute(insertSQL, {keyword->id(), keyword->uuid(), now, genealogy(*keywordNode), nullptr, nullptr,
                               nullptr, nullptr});
        return counted();
    }

    const std::string name = keyword->name().value_or("???");
    const std::string lowerName = keyword->name() ? unicodeLowercased(name) : name;
    const CoordinatorDataKey<std::string> key(keywordMergeKey(keyword->parent(), keyword->name()));
    if (coordinator.value(key))
        return counted();
    coordinator.setValue(key, keyword->uuid());
    const bool hasParent = keywordNode->parent() && keyword->parent();
    db.execute(insertSQL, {keyword->id(), keyword->uuid(), now, genealogy(*keywordNode),
                           isPerson ? DatabaseValue("person") : DatabaseValue(nullptr), lowerName, name,
                           hasParent ? DatabaseValue(*keyword->parent()) : DatabaseValue(nullptr)});
    return counted();
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "core/Base/Date.h"
#include "database/Database.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {
namespace {

constexpr LocalizedText kNoKeyword{"Cannot find the keyword value.",
                                   "Error thrown when a keyword cannot be created."};

// The row the node's parent keyword was written as, with its genealogy: a parent merged into an
// equally named sibling stands for that sibling's row. The parent's own id (and no genealogy) when
// no row of it is found.
std::optional<std::pair<std::int64_t, std::string>>
writtenParent(Database& db, const CatalogKeywordTreeNode& node, ConversionCoordinator& coordinator) {
    const auto& keyword = *node.value();
    const auto* parentNode = node.parent();
    const auto& parentKeyword = parentNode ? parentNode->value() : std::nullopt;
    if (!parentKeyword || parentNode->isSyntheticRoot() || parentKeyword->id() != *keyword.parent())
        return std::make_pair(*keyword.parent(), std::string());
    const auto uuid = coordinator.value(
        CoordinatorDataKey<std::string>(keywordMergeKey(parentKeyword->parent(), parentKeyword->name())));
    std::optional<std::pair<std::int64_t, std::string>> row;
    if (uuid)
        db.forEachRow("SELECT id_local, genealogy FROM AgLibraryKeyword WHERE id_global = ?", {*uuid},
                      [&](const Row& found) {
                          row = std::make_pair(found.get<std::int64_t>(0), found.get<std::string>(1));
                          return false;
                      });
    if (row)
        return row;
    return std::make_pair(*keyword.parent(), std::string());
}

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

TaskResultPtr LRKeywordCreationTask::runTask(Database& db, LRTaskContext&, TaskFilings& filings,
                                             ConversionCoordinator& coordinator) {
    const auto& keyword = keywordNode ? keywordNode->value() : std::nullopt;
    if (!keyword)
        throw CatalogCreatorError::failedToRunTask(description(), kNoKeyword.resolved());
    // What the export registered for the keyword's row: its image links and faces find the row there.
    if (!keywordNode->isSyntheticRoot())
        lr_filings::ownsRowId(filings, coordinator, keyword->uuid(), keyword->id());
    for (const auto& merged : mergedUuids)
        lr_filings::ownsRowId(filings, coordinator, merged, keyword->id());
    if (keyword->name())
        lr_filings::ownsNumber(filings, coordinator, lightroom_export::personKeywordKey(*keyword->name()),
                               keyword->id());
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
    const bool hasParent = keywordNode->parent() && keyword->parent();
    const auto parent = hasParent ? writtenParent(db, *keywordNode, coordinator) : std::nullopt;
    const std::optional<std::int64_t> parentRow = parent ? std::optional(parent->first) : std::nullopt;

    // The image links look the keyword up under its own parent's id; the row is found under the id
    // of the row its parent was written as.
    const std::string ownKey = keywordMergeKey(keyword->parent(), keyword->name());
    const std::string rowKey = keywordMergeKey(parentRow, keyword->name());
    const auto keep = [&](const std::string& uuid) {
        lr_filings::setText(filings, coordinator, rowKey, uuid);
        lr_filings::setText(filings, coordinator, ownKey, uuid);
        return counted();
    };
    if (const auto uuid = coordinator.value(CoordinatorDataKey<std::string>(rowKey)))
        return keep(*uuid);
    // Lightroom keeps one keyword of a lower-cased name under a parent: a row already written there
    // stands for this keyword too.
    if (parentRow) {
        std::optional<std::string> existing;
        db.forEachRow(existingSQL, {*parentRow, lowerName}, [&](const Row& row) {
            existing = row.get<std::string>(0);
            return false;
        });
        if (existing)
            return keep(*existing);
    }
    keep(keyword->uuid());
    const std::string lineage = !parent || parent->first == *keyword->parent()
                                    ? genealogy(*keywordNode)
                                    : parent->second + genealogyPart(keyword->id());
    db.execute(insertSQL, {keyword->id(), keyword->uuid(), now, lineage,
                           isPerson ? DatabaseValue("person") : DatabaseValue(nullptr), lowerName, name,
                           parentRow ? DatabaseValue(*parentRow) : DatabaseValue(nullptr)});
    return counted();
}

} // namespace quor

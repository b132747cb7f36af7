#pragma once

// One keyword of a new Lightroom catalog, from one node of the keyword tree the export prepared
// (numbered, persons added). Lightroom holds one keyword per parent and lower-cased name: siblings
// whose names are equal up to case share one row, and so do the children of such siblings. The
// first to run is written (under the row its parent was written as) and its uuid kept in the
// coordinator's data store under keywordMergeKey, where the later ones and the tasks that link
// images to keywords find it; a row of the same parent and lower-cased name already in the catalog
// is reused the same way.

#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class LRKeywordCreationTask final : public LRDatabaseTask {
public:
    // `mergedUuids`: the keywords merged into the node's one (siblings equal up to case), whose
    // uuids the export registered with the node's id.
    explicit LRKeywordCreationTask(std::shared_ptr<CatalogKeywordTreeNode> keywordNode,
                                   std::vector<std::string> mergedUuids = {})
        : keywordNode(std::move(keywordNode)), mergedUuids(std::move(mergedUuids)) {}

    static constexpr std::string_view insertSQL =
        "    INSERT into AgLibraryKeyword "
        "(id_local,id_global,dateCreated,genealogy,keywordType,lc_name,name,parent,imageCountCache)\n"
        "    values (?,?,?,?,?,?,?,?,NULL)";
    static constexpr std::string_view existingSQL =
        "SELECT id_global FROM AgLibraryKeyword WHERE parent = ? AND lc_name = ?";

    const std::shared_ptr<CatalogKeywordTreeNode> keywordNode;
    const std::vector<std::string> mergedUuids;

    std::string description() const override { return "Lightroom Keyword Creation"; }
    std::string debugDescription() const override { return "LRKeywordCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // The ids of the node's keyword and of every keyword above it, from the root down, each as
    // genealogyPart ("/11/223/41500"). A node on the way without a keyword adds nothing.
    static std::string genealogy(const CatalogKeywordTreeNode& node);

    // Counts a keyword (a person as a face) even when a sibling's row stands for it. Throws
    // CatalogCreatorError::failedToRunTask for a node without a keyword. A task that fails takes back
    // what would lead later tasks to its row: the merge keys it kept, and the row id and person
    // keyword the export registered for it.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor

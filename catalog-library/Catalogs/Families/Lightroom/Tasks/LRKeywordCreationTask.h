#pragma once

// One keyword of a new Lightroom catalog, from one node of the keyword tree the export prepared
// (numbered, persons added). Siblings whose names are equal up to case share one row: the first to
// run is written and its uuid kept in the coordinator's data store under keywordMergeKey, where the
// later siblings and the tasks that link images to keywords find it.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"

#include <memory>
#include <string>
#include <string_view>

namespace quor {

class LRKeywordCreationTask final : public GRDBDatabaseCoordinatorTask {
public:
    explicit LRKeywordCreationTask(std::shared_ptr<CatalogKeywordTreeNode> keywordNode)
        : keywordNode(std::move(keywordNode)) {}

    static constexpr std::string_view insertSQL =
        "    INSERT into AgLibraryKeyword "
        "(id_local,id_global,dateCreated,genealogy,keywordType,lc_name,name,parent,imageCountCache)\n"
        "    values (?,?,?,?,?,?,?,?,NULL)";

    const std::shared_ptr<CatalogKeywordTreeNode> keywordNode;

    std::string description() const override { return "Lightroom Keyword Creation"; }
    std::string debugDescription() const override { return "LRKeywordCreationTask"; }

    // The ids of the node's keyword and of every keyword above it, from the root down, each as
    // genealogyPart ("/11/223/41500"). A node on the way without a keyword adds nothing.
    static std::string genealogy(const CatalogKeywordTreeNode& node);

    // Counts a keyword (a person as a face) even when a sibling's row stands for it. Throws
    // CatalogCreatorError::failedToRunTask for a node without a keyword.
    TaskResultPtr run(Database& db, CoordinatorTaskContext& context,
                      ConversionCoordinator& coordinator) override;
};

} // namespace quor

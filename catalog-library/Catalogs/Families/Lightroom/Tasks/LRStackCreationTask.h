#pragma once

// One stack of the source in a new Lightroom catalog. A stack whose versions all lie under one root
// folder of the source becomes a folder stack; any other (several roots, or a version whose root
// cannot be told) becomes a collection stack in the writer's complex-stacks collection, whose member
// list grows by the stack's versions so that the collection's own task, filed after the stacks,
// makes them members.
//
// Lightroom's triggers make the stack's data row when the stack row is inserted and keep its count
// and parent (the image at position 1) as image rows come: the task adds a data row only where none
// exists, so every stack has exactly one, counting the members written.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <memory>
#include <string>
#include <string_view>

namespace quor {

class LRStackCreationTask final : public LRDatabaseTask {
public:
    LRStackCreationTask(AdobeLREntity entity, std::shared_ptr<const StackDefinition> stackDefinition,
                        std::string collectionAlbum);

    static constexpr std::string_view UNKNOWN = "UNKNOWN";

    static constexpr std::string_view folderStackQuery =
        "INSERT into AgLibraryFolderStack (id_local,id_global,collapsed,text)\nvalues (?,?,?,?)";
    static constexpr std::string_view folderStackDataQuery =
        "INSERT into AgLibraryFolderStackData (stack,stackCount,stackParent)\n"
        "SELECT ?,0,NULL WHERE NOT EXISTS (SELECT 1 FROM AgLibraryFolderStackData WHERE stack = ?)";
    static constexpr std::string_view folderStackImageQuery =
        "INSERT into AgLibraryFolderStackImage (id_local,collapsed,image, position,stack)\nvalues "
        "(?,?,?,?,?)";
    static constexpr std::string_view collectionStackQuery =
        "INSERT into AgLibraryCollectionStack (id_local,id_global,collapsed,collection,text)\nvalues "
        "(?,?,?,?,?)";
    static constexpr std::string_view collectionStackDataQuery =
        "INSERT into AgLibraryCollectionStackData (stack,collection,stackCount,stackParent)\n"
        "SELECT ?,?,0,NULL WHERE NOT EXISTS "
        "(SELECT 1 FROM AgLibraryCollectionStackData WHERE stack = ? AND collection = ?)";
    static constexpr std::string_view collectionStackImageQuery =
        "INSERT into AgLibraryCollectionStackImage (id_local,collapsed,collection,image, position,stack)\n"
        "values (?,?,?,?,?,?)";

    const AdobeLREntity entity;
    const std::shared_ptr<const StackDefinition> stackDefinition;
    const std::string collectionAlbum;

    std::string description() const override { return "LRStackCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Whether the source shows the stack open; a stack of a kind that does not say is collapsed.
    static bool isExpanded(const StackDefinition& stack);

    // Fails (task name, reason) when a version could not be placed; the stack still counts. A
    // complex-stacks collection that is not registered fails the task before any row is written.
    // A stack some of whose images are missing still stacks the others: its failure is reported, its
    // rows stay.
    bool keepsWorkOfFailedResult() const override { return true; }
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor

#pragma once

// The export folders of a database writer whose folders are entities of its identifier generator:
// every folder a placement opens takes the next "location" entity of the generator and a task that
// creates it on disk inside the root's confined destination. A writer names its kind once, by the
// manager of its Project layout and the kind whose versions are numbered as sibling folders.

#include "catalog-library/Catalogs/Conversion/Export/ExportFolders.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <filesystem>
#include <memory>

namespace quor {

template <ProjectLayoutManager Projects, CatalogType NumberedAs>
class LocationFolders : public ExportFolders {
public:
    // `destination` (optional) is the root's confined destination, shared with the copies into it.
    LocationFolders(std::filesystem::path rootURL, std::shared_ptr<GenericEntityGenerator> entityGenerator,
                    FolderLayoutType structureType,
                    std::shared_ptr<ConfinedDestination> destination = nullptr)
        : ExportFolders(std::move(rootURL), {structureType, Projects, NumberedAs},
                        export_folders::newEntities(std::move(entityGenerator), "location"),
                        std::move(destination)) {}
};

} // namespace quor

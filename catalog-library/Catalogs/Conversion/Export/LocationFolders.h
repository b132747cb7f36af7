#pragma once

// The export folders of a database writer whose folders are entities of its identifier generator:
// every folder a placement opens takes the next "location" entity of the generator and a task that
// creates it on disk, a folder of the run's destination below the root. A writer names its kind once, by the
// manager of its Project layout and the kind whose versions are numbered as sibling folders.

#include "catalog-library/Catalogs/Conversion/Export/ExportFolders.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <memory>

namespace quor {

template <ProjectLayoutManager Projects, CatalogType NumberedAs>
class LocationFolders : public ExportFolders {
public:
    LocationFolders(DestinationFolder root, std::shared_ptr<GenericEntityGenerator> entityGenerator,
                    FolderLayoutType structureType)
        : ExportFolders(std::move(root), {structureType, Projects, NumberedAs},
                        export_folders::newEntities(std::move(entityGenerator), "location")) {}
};

} // namespace quor

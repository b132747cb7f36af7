#pragma once

// Where the Luminar writer puts the files it copies below one root folder (the masters or the
// previews folder): the location manager of the chosen layout picks each master's folder, so that no
// two names of one folder differ only in case; every folder it opens takes a new "location" entity of
// the writer's generator and a task that creates it on disk inside the root's confined destination.
// The manager always plans as for Luminar 4, whichever Luminar version is written: the layouts are
// the same for all of them.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quor {

class ConfinedDestination;

class LuminarFolderHelper {
public:
    // `destination` (optional) is the root's confined destination, shared with the copies into it.
    LuminarFolderHelper(GenericEntity rootFolderEntity, std::filesystem::path rootURL,
                        std::shared_ptr<GenericEntityGenerator> entityGenerator,
                        FolderLayoutType structureType,
                        std::shared_ptr<ConfinedDestination> destination = nullptr);

    // The destination folder of a master; none without a file name (and no manager is made then). A
    // folder opened by this call adds its creation task.
    std::shared_ptr<ExportLocation> location(const MasterCatalogObject& master);
    // A new "location" entity for a folder the manager opens, with true (it is new).
    BuiltFolder buildLocationEntity(const std::string& relativePath);
    // Makes the manager of the layout, replacing any earlier one.
    void makeLocationManager();

    // The folder-creation tasks, in the order the folders were first met.
    const CoordinatorTaskList& tasks() const { return _tasks; }
    const std::filesystem::path& rootURL() const { return _rootURL; }
    const GenericEntity& rootFolderEntity() const { return _rootFolderEntity; }
    bool hasLocationManager() const { return _mgr != nullptr; }

private:
    CoordinatorTaskList _tasks;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::filesystem::path _rootURL;
    GenericEntity _rootFolderEntity;
    FolderLayoutType _structureType;
    std::shared_ptr<ConfinedDestination> _destination;
    std::unique_ptr<ExportLocationManager> _mgr;
};

} // namespace quor

#pragma once

// Where the Capture One writer puts the files it copies below one root folder (masters, videos or
// previews): the location manager of the chosen layout picks each file's folder so that no two
// names of one folder differ only in case; every folder it opens takes the next "location" number of
// the writer's generator and a task that creates it on disk, confined to the root folder.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace quor {

class CaptureOneFolderHelper {
public:
    CaptureOneFolderHelper(GenericEntity rootFolderEntity, std::filesystem::path rootURL,
                           std::shared_ptr<GenericEntityGenerator> entityGenerator,
                           FolderLayoutType structureType);
    virtual ~CaptureOneFolderHelper() = default;

    // The destination folder of a master or video; none without a file name. A folder opened by this
    // call adds its creation task.
    std::shared_ptr<ExportLocation> location(const MasterCatalogObject& master);
    // A new "location" entity for a folder the manager opens, with true (it is new).
    virtual BuiltFolder makeLocationEntity(const std::string& relativePath);
    virtual void buildLocationManager();

    const CoordinatorTaskList& tasks() const { return _tasks; }
    const std::filesystem::path& rootURL() const { return _rootURL; }
    const GenericEntity& rootFolderEntity() const { return _rootFolderEntity; }

private:
    CoordinatorTaskList _tasks;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::filesystem::path _rootURL;
    GenericEntity _rootFolderEntity;
    FolderLayoutType _structureType;
    std::unique_ptr<ExportLocationManager> _mgr;
};

} // namespace quor

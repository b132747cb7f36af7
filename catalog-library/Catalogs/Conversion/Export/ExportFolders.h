#pragma once

// The folders below one root folder (a writer's masters, videos or previews folder) into which a
// writer copies files. The location manager of the user's layout, made on first need, picks each
// file's folder so that no two names of one folder are one name (ExportLocation.h); every folder a
// placement opens gets a task that makes it on disk, a folder of the run's destination below the root.
// The writer says which entity of its catalog stands for a folder (the building closure) and how its
// layout reads (ExportFolderLayout); it files the tasks with its own phase.
//
// Folder names come from the managers already cleaned by safeComponent and taken as the destination's
// disk takes them (RunDestination::laidOutNames); a location's folder on disk is the root with the
// location's path joined one cleaned component at a time, and a folder that would leave the root is
// never used.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace quor {

class GenericEntityGenerator;
class WrittenPhoto;

// How a writer's copies are laid out below a root.
struct ExportFolderLayout {
    FolderLayoutType type = FolderLayoutType::Flat;
    ProjectLayoutManager project = ProjectLayoutManager::flat;
    // The destination kind whose versions-collection name numbers the sibling folders of a name
    // taken twice; none numbers them plainly.
    std::optional<CatalogType> numberedAs;
};

// A location's folder on disk, and whether a component of its path had to change to become one.
struct ExportFolderPath {
    DestinationFolder folder;
    bool renamed = false;
};

class ExportFolders {
public:
    // `root`: the folder of the run's destination the layout's folders lie below.
    ExportFolders(DestinationFolder root, ExportFolderLayout layout, ExportLocationBuilding building);

    // The location of `master`, a copied file of its own (collisions are never allowed); a location
    // this call opens with an entity gets the task that makes its folder. Nothing without a file name.
    std::shared_ptr<ExportLocation> location(const MasterCatalogObject& master);
    // The location of the copy of a photo the run decided (WrittenPhotos.h), named `name`, filed by
    // the time the run writes for it; a location this call opens gets the task that makes its folder.
    // The second file of a pair written as two photos goes into the location its first took here
    // where its name is free there (takeNameBeside), so that both files lie in one folder whatever
    // the layout; else, and for every other photo, where the layout puts it. Nothing without a name.
    std::shared_ptr<ExportLocation> location(const WrittenPhoto& photo, const std::string& name);
    // The same answer without its folder task (a writer that makes its folders itself); `isNew` says
    // whether this call opened the location.
    ExportLocationAnswer place(const WrittenPhoto& photo, const std::string& name,
                               const std::shared_ptr<ExportLocation>& defaultLocation = nullptr);
    // The manager's answer for `master`, nothing scheduled; none without a file name (and no manager
    // is made then).
    ExportLocationAnswer place(const MasterCatalogObject& master,
                               const std::shared_ptr<ExportLocation>& defaultLocation, bool allowCollisions);
    // The folder of `location` below the root; nothing (logged) when it would leave the root.
    std::optional<ExportFolderPath> folderOf(const ExportLocation& location) const;
    // Files the task that makes `folder`, through the run's destination.
    void makeFolder(const DestinationFolder& folder);
    // Files a task of the writer's own among the folder tasks, in order (a folder's declaration).
    void addTask(CoordinatorTaskPtr task) { _tasks.push_back(std::move(task)); }

    // The run's destination the root lies in.
    RunDestination& destination() const { return _root.destination(); }

    // Makes the manager of the layout, replacing any earlier one.
    void makeLocationManager();
    bool hasLocationManager() const { return _manager != nullptr; }

    // The tasks, in the order the folders were first met.
    const CoordinatorTaskList& tasks() const { return _tasks; }
    const DestinationFolder& root() const { return _root; }
    const std::filesystem::path& rootURL() const { return _root.path(); }

private:
    DestinationFolder _root;
    ExportFolderLayout _layout;
    ExportLocationBuilding _building;
    std::unique_ptr<ExportLocationManager> _manager;
    CoordinatorTaskList _tasks;
    // Where the first file of each pair written as two photos went, until its second takes it.
    std::unordered_map<std::string, std::shared_ptr<ExportLocation>> _firstsOfPairs;
};

namespace export_folders {
// A building closure that makes a new entity of `generator` under `category` for every folder
// opened, referenced by the folder's path; an entity-less location when none is handed out.
ExportLocationBuilding newEntities(std::shared_ptr<GenericEntityGenerator> generator, std::string category);
} // namespace export_folders

} // namespace quor

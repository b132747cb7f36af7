#pragma once

// The folders below one root folder (a writer's masters, videos or previews folder) into which a
// writer copies files. The location manager of the user's layout, made on first need, picks each
// file's folder so that no two names of one folder are one name (ExportLocation.h); every folder a
// placement opens gets a task that makes it on disk, confined to the root. The writer says which
// entity of its catalog stands for a folder (the building closure) and how its layout reads
// (ExportFolderLayout); it files the tasks with its own phase.
//
// Folder names come from the managers already cleaned by safeComponent and taken as the destination's
// disk takes them (DestinationNames); a location's folder on disk
// is the root with the location's path joined one cleaned component at a time, and a folder that
// would leave the root is never used.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace quor {

class ConfinedDestination;
class DestinationNames;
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
    std::filesystem::path folder;
    bool renamed = false;
};

class ExportFolders {
public:
    // `destination` (optional) is the root's confined destination, shared with the copies into it.
    ExportFolders(std::filesystem::path root, ExportFolderLayout layout, ExportLocationBuilding building,
                  std::shared_ptr<ConfinedDestination> destination = nullptr);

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
    // Files the task that makes `folder`: confined to the root and made through its destination, or
    // confined to `confinedTo` when given.
    void makeFolder(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& confinedTo = std::nullopt);
    // Files a task of the writer's own among the folder tasks, in order (a folder's declaration).
    void addTask(CoordinatorTaskPtr task) { _tasks.push_back(std::move(task)); }

    // The names the destination's disk takes, which the layout's folders take (every name as it is
    // until given); given before the first placement.
    void setNames(std::shared_ptr<DestinationNames> names) { _names = std::move(names); }
    const std::shared_ptr<DestinationNames>& names() const { return _names; }

    // Makes the manager of the layout, replacing any earlier one.
    void makeLocationManager();
    bool hasLocationManager() const { return _manager != nullptr; }

    // The tasks, in the order the folders were first met.
    const CoordinatorTaskList& tasks() const { return _tasks; }
    const std::filesystem::path& rootURL() const { return _root; }

private:
    std::filesystem::path _root;
    ExportFolderLayout _layout;
    ExportLocationBuilding _building;
    std::shared_ptr<ConfinedDestination> _destination;
    std::shared_ptr<DestinationNames> _names;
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

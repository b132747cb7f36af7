/*
 * Chooses a folder below one root for each file and queues the tasks that make the folders on
 * disk. Both location methods ask a place method for the answer, then go through folderOf and
 * makeFolder when a new location with an entity was opened. The location manager remembers the
 * names taken, so files that must not collide have to be placed through the same object. The first
 * file of a pair has to be placed before its second for the two to be kept together.
 */
#include "catalog-library/Catalogs/Conversion/Export/ExportFolders.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

namespace quor {

namespace fs = std::filesystem;

ExportFolders::ExportFolders(DestinationFolder root, ExportFolderLayout layout,
                             ExportLocationBuilding building)
    : _root(std::move(root)), _layout(layout), _building(std::move(building)) {}

// A new manager knows no folders or names taken by earlier placements. The building closure is
// passed as a copy, so it remains usable for a later manager.
void ExportFolders::makeLocationManager() {
    _manager = makeExportLocationManager(_layout.type, _layout.project, _layout.numberedAs, _building,
                                         _root.sharedDestination());
}

ExportLocationAnswer ExportFolders::place(const MasterCatalogObject& master,
                                          const std::shared_ptr<ExportLocation>& defaultLocation,
                                          bool allowCollisions) {
    if (!master.fileName())
        return {};
    if (!_manager)
        makeLocationManager();
    return _manager->location(master, defaultLocation, allowCollisions);
}

ExportLocationAnswer ExportFolders::place(const WrittenPhoto& photo, const std::string& name,
                                          const std::shared_ptr<ExportLocation>& defaultLocation) {
    if (name.empty())
        return {};
    const CopyNamed named(photo.object(), name, &photo.time());
    if (photo.pairRole() == PairRole::second) {
        const auto first = _firstsOfPairs.find(photo.otherUuid());
        if (first != _firstsOfPairs.end()) {
            // The entry is erased before the name is tried, so it serves one second file whether
            // or not the name turns out to be free.
            const auto beside = std::move(first->second);
            _firstsOfPairs.erase(first);
            if (beside && takeNameBeside(*beside, named))
                return {beside, false, true};
        }
    }
    if (!_manager)
        makeLocationManager();
    auto answer = _manager->location(named, defaultLocation, false);
    // A second file that comes before its first finds no entry and goes where the layout puts it.
    if (photo.pairRole() == PairRole::first && answer.location)
        _firstsOfPairs[photo.uuid()] = answer.location;
    return answer;
}

std::shared_ptr<ExportLocation> ExportFolders::location(const WrittenPhoto& photo, const std::string& name) {
    const auto answer = place(photo, name);
    // In the flat layout the first file opens the location with the empty path, whose folder is
    // the root itself, so given an entity the root gets its task here. Later files in the same
    // location answer isNew as false and add none.
    if (answer.location && answer.isNew && answer.location->entity) {
        if (const auto path = folderOf(*answer.location))
            makeFolder(path->folder);
    }
    return answer.location;
}

std::shared_ptr<ExportLocation> ExportFolders::location(const MasterCatalogObject& master) {
    const auto answer = place(master, nullptr, false);
    if (answer.location && answer.isNew && answer.location->entity) {
        if (const auto path = folderOf(*answer.location))
            makeFolder(path->folder);
    }
    return answer.location;
}

std::optional<ExportFolderPath> ExportFolders::folderOf(const ExportLocation& location) const {
    fs::path path = _root.path();
    bool renamed = false;
    // A separator or an empty part names no folder, so it adds no level and does not count as
    // renamed.
    for (const auto& part : pathComponents(location.relativePath)) {
        if (part == "/" || part.empty())
            continue;
        const auto safe = safeComponent(part);
        renamed = renamed || safe != part;
        path /= safe;
    }
    if (!isPathInside(path, _root.path())) {
        QUOR_CATALOG_LOG(LogLevel::error, "folderOf(location:)",
                         "The folder {} would lie outside {}: not used", location.relativePath,
                         _root.path().string());
        return std::nullopt;
    }
    return ExportFolderPath{_root.destination().folder(path), renamed};
}

void ExportFolders::makeFolder(const DestinationFolder& folder) {
    _tasks.push_back(std::make_shared<FileKitCreateFolderTask>(folder));
}

ExportLocationBuilding export_folders::newEntities(std::shared_ptr<GenericEntityGenerator> generator,
                                                   std::string category) {
    // The closure shares ownership of the generator, which therefore lives as long as a copy of
    // the closure does. Without a generator the entity is null, and the location methods then
    // queue no folder task.
    return [generator = std::move(generator), category = std::move(category)](const std::string& path) {
        const auto entity = generator ? generator->createEntity(path, category) : std::nullopt;
        return BuiltFolder{entity ? std::make_shared<GenericEntity>(*entity) : nullptr, true};
    };
}

} // namespace quor

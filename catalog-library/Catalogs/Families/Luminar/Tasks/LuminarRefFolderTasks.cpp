#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRefFolderTasks.h"

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "platform/Volumes/VolumeProvider.h"

namespace quor {

LuminarVersionInRefFolderCreationTask::LuminarVersionInRefFolderCreationTask(
    GenericEntity libraryFolderEntity, std::shared_ptr<const MasterDefinition> master,
    std::shared_ptr<const VersionDefinition> version, std::shared_ptr<GenericEntityGenerator> entityGenerator,
    std::string fullFolderPath, std::string masterFolderURL, std::string relativeFolderPath,
    std::string masterFolderName, std::shared_ptr<const ImportSessionDefinition> importSession, bool isMaster,
    bool isPreview, std::string storedFileName, bool isReferenced)
    : libraryFolderEntity(std::move(libraryFolderEntity)), master(std::move(master)),
      version(std::move(version)), entityGenerator(std::move(entityGenerator)),
      fullFolderPath(std::move(fullFolderPath)), masterFolderURL(std::move(masterFolderURL)),
      relativeFolderPath(std::move(relativeFolderPath)), masterFolderName(std::move(masterFolderName)),
      importSession(std::move(importSession)), isMaster(isMaster), isPreview(isPreview),
      storedFileName(std::move(storedFileName)), isReferenced(isReferenced),
      _volumes(&VolumeProvider::system()) {}

std::string LuminarVersionInRefFolderCreationTask::debugDescription() const {
    return "LuminarRefFolderCreationTask";
}

TaskResultPtr LuminarVersionInRefFolderCreationTask::run(Database&, CoordinatorTaskContext&,
                                                         ConversionCoordinator&) {
    return TaskResult::failure(description(), "Internal error [not built yet]", std::nullopt);
}

std::optional<CoordinatorTaskList>
LuminarVersionInRefFolderCreationTask::secondaryDatabaseTasks(ConversionCoordinator&) {
    return std::nullopt;
}

TaskResultPtr LuminarRefFolderSystemCreationTask::run(Database&, CoordinatorTaskContext&,
                                                      ConversionCoordinator&) {
    return TaskResult::defaultSuccess();
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageHistoryTask.h"

#include "catalog-library/Catalogs/Conversion/Export/FileCopying.h"

namespace quor {

LuminarImageHistoryTask::LuminarImageHistoryTask(std::string imagePath,
                                                 std::shared_ptr<const MasterDefinition> master,
                                                 std::shared_ptr<const VersionDefinition> version,
                                                 std::shared_ptr<ConfinedDestination> destination)
    : imagePath(std::move(imagePath)), master(std::move(master)), version(std::move(version)),
      destination(std::move(destination)) {}

TaskResultPtr LuminarImageHistoryTask::run(Database&, CoordinatorTaskContext&, ConversionCoordinator&) {
    return TaskResult::failure(description(), "Internal error [not built yet]", std::nullopt);
}

} // namespace quor

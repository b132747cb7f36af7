#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarResourceCopyTask.h"

#include "catalog-library/Catalogs/Conversion/Export/FileCopying.h"

namespace quor {

namespace luminar_resources {

void markWritten(ConversionCoordinator&, const LuminarResourceToCopy&) {}

bool isWritten(const ConversionCoordinator&, const std::string&) {
    return false;
}

} // namespace luminar_resources

std::string LuminarResourceCopyTask::debugDescription() const {
    return "LuminarResourceCopyTask for resource: Luminar resource '" + resource.name +
           "' copied from: " + resource.originalPath;
}

TaskResultPtr LuminarResourceCopyTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    return TaskResult::failure(description(), "Internal error [not built yet]", std::nullopt);
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosOriginalCopyTask.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"

#include <filesystem>

namespace quor {

NewApplePhotosOriginalCopyTask::NewApplePhotosOriginalCopyTask(std::string fromPath, std::string toPath,
                                                               std::string assetReference)
    : copy(std::move(fromPath), std::move(toPath)), assetReference(std::move(assetReference)) {}

TaskResultPtr NewApplePhotosOriginalCopyTask::run(CoordinatorTaskContext& context,
                                                  ConversionCoordinator& coordinator) {
    TaskResultPtr result;
    try {
        result = copy.run(context, coordinator);
    } catch (...) {
        coordinator.copies().failed(assetReference);
        throw;
    }
    if (!result || !result->success()) {
        coordinator.copies().failed(assetReference);
        return result;
    }
    // A copy that keeps its name made exactly the planned files.
    const std::filesystem::path target(copy.toPath);
    CopiedFiles::Outcome outcome;
    outcome.path = copy.toPath;
    for (const auto& companion : copy.companions) {
        const std::string beside =
            (target.parent_path() / (target.stem().string() + "." + companion.extension)).string();
        (companion.from ? outcome.pairedPath : outcome.sidecarPath) = beside;
    }
    coordinator.copies().made(assetReference, std::move(outcome));
    return result;
}

} // namespace quor

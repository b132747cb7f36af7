#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"

#include <filesystem>

namespace quor {
namespace {

CatalogCreatorError sidecarFailure(const std::string& taskName, const std::string& path,
                                   const std::string& why) {
    return CatalogCreatorError::failedToRunTask(taskName, "FileSystem error [cannot write the sidecar " +
                                                              path + ": " + why + "]");
}

} // namespace

TaskResultPtr LRMasterXmpFileCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    if (!path)
        return BasicTaskResult::defaultSuccess();
    const SourceCatalog& source = coordinator.source();
    const auto found = source.master(masterUuid);
    if (!found)
        return BasicTaskResult::defaultSuccess();
    const MasterDefinition& master = *found;

    const auto ownVersion = source.masterVersion(master);
    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container = ownVersion ? factory->metaContainer(*ownVersion) : factory->metaContainer(master);
    if (!container)
        return BasicTaskResult::defaultSuccess();

    const std::filesystem::path sidecar(*path);
    const auto claim = coordinator.destinationClaim();
    FolderHandle folder;
    std::error_code error;
    if (claim) {
        try {
            folder = claim->makeFolder(sidecar.parent_path());
        } catch (const DestinationClaimError& refusal) {
            throw sidecarFailure(description(), *path, refusal.what());
        }
        // Beside the copy this run made, only: a copy that failed (a user's file at its name, say) is
        // the report's row of its own, and the file there is not given a sidecar of ours.
        if (copyName && !claim->isOwnFileAt(folder.fd(), *copyName))
            return BasicTaskResult::defaultSuccess();
    } else {
        folder = FolderHandle::open(sidecar.parent_path(), error);
        if (error)
            throw sidecarFailure(description(), *path, error.message());
    }
    error = destination_files::writeNewFileAt(folder.fd(), sidecar.filename().string(),
                                              container->xmpPacket(false), claim.get());
    if (error == std::errc::file_exists || error == std::errc::too_many_symbolic_link_levels)
        throw sidecarFailure(description(), *path,
                             "a file of that name is already there, and nothing is written over it");
    if (error)
        throw sidecarFailure(description(), *path, destination_files::reasonOf(error.value()));
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor

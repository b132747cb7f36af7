#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/Export/FoldersXMPTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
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
    if (!photo)
        return BasicTaskResult::defaultSuccess();
    // Beside the copy this run made, only: a copy that failed is the report's row of its own.
    const PhotoCopy* copied = photo->copy();
    if (!copied || !copied->made() || !copied->sidecar)
        return BasicTaskResult::defaultSuccess();
    const SourceCatalog& source = coordinator.source();
    const auto found = source.master(masterUuid);
    if (!found)
        return BasicTaskResult::defaultSuccess();
    const MasterDefinition& master = *found;

    const std::filesystem::path sidecar = copied->sidecar->path();
    const std::string& name = copied->sidecar->name;
    // The folder the copy's destination handed it, reached the same way: never through a link.
    RunDestination& destination = copied->sidecar->folder.destination();
    DestinationClaim* claim = &destination.claim();
    std::shared_ptr<const FileDescriptor> opened;
    try {
        opened =
            destination.open(copied->sidecar->folder, false, "FileSystem error [cannot write the sidecar]");
    } catch (const FileTaskError& failure) {
        throw sidecarFailure(description(), sidecar.string(), failure.detail());
    }
    const int folderFd = opened->get();

    const auto ownVersion = source.masterVersion(master);
    const auto factory = metaContainerFactory();
    const auto container = !factory ? nullptr
                                    : withWrittenTime(ownVersion ? factory->metaContainer(*ownVersion)
                                                                 : factory->metaContainer(master),
                                                      photo);
    if (!container) {
        // Nothing to say of the photo: its place goes again, as the run left it.
        destination_files::takeBackFileAt(folderFd, name, claim, std::nullopt);
        return BasicTaskResult::defaultSuccess();
    }
    const std::string packet = container->xmpPacket(false);
    // Into the empty file the run reserved with the copy, through its own descriptor: no disk needs to
    // exchange files for it, and a sidecar that cannot be written is taken back, never left empty.
    const std::error_code error = destination_files::fillReservedFileAt(folderFd, name, packet, claim);
    if (error == std::errc::operation_not_permitted || error == std::errc::too_many_symbolic_link_levels)
        throw sidecarFailure(
            description(), sidecar.string(),
            "the file at that name is not the one the run made, and nothing is written over it");
    if (error)
        throw sidecarFailure(description(), sidecar.string(), claim->reasonOf(error.value(), name));
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor

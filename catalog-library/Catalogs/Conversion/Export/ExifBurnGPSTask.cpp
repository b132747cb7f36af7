#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Metadata/MetaContainerSource.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Base/FileDescriptor.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <fcntl.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The burnt copy exiftool writes in the process's private temporary folder, gone with this scope.
struct BurntCopy {
    fs::path path;
    ~BurntCopy() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

} // namespace

std::string ExifBurnGPSTask::description() const {
    return "ExifBurnGPSTask of GPS data: " + gps.description() + " to path: " + destinationPath;
}

void ExifBurnGPSTask::burn(DestinationClaim* claim) const {
    const fs::path copy(destinationPath);
    std::error_code error;
    if (!fs::exists(copy, error))
        throw MetadataError(MetadataError::Code::noSuchFileError);
    if (!gps.hasPositionToWrite())
        return;
    // exiftool never writes the destination itself (its in-place write is a new file renamed over the
    // copy, which the run would not know): it writes a burnt copy in this process's private temporary
    // folder, whose bytes then take the place of the run's copy whole, through its claim.
    const BurntCopy burnt{temporaryDirectory() / ("gps-" + randomUUIDString() + copy.extension().string())};
    gps.writeToCopy(copy.string(), burnt.path.string());
    const FileDescriptor bytes(::open(burnt.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!bytes.isOpen())
        throw MetadataError(MetadataError::Code::failedToWriteGPSData);
    FolderHandle folder;
    if (claim)
        folder = claim->makeFolder(copy.parent_path());
    else
        folder = FolderHandle::open(copy.parent_path(), error);
    if (!error)
        error = destination_files::rewriteFileAt(folder.fd(), copy.filename().string(), bytes.get(), claim);
    if (error)
        throw std::system_error(error, "the copy " + destinationPath + " cannot take its GPS data");
}

TaskResultPtr ExifBurnGPSTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    try {
        burn(coordinator.destinationClaim().get());
        return TaskResult::defaultSuccess();
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "run(with:coordinator:)", "Error while burning GPS in Exif: {}",
                         error.what());
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, "run(with:coordinator:)", "Error while burning GPS in Exif: {}",
                         "unknown error");
    }
    return TaskResult::failure(description(), std::string(failureReason), std::nullopt);
}

} // namespace quor

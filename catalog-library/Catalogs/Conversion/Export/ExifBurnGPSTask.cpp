/*
 * Writes a photo's position into a temporary file and hands that file on through the shared
 * BurntSource. The path is set only once the write has succeeded, so an empty path means there is
 * no burnt file to copy. Nothing thrown while burning leaves run: it is logged and becomes a
 * failed result.
 */
#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"

#include "catalog-library/Metadata/MetaContainerSource.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <exception>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

BurntSource::~BurntSource() {
    drop();
}

void BurntSource::drop() {
    // A second drop, such as the destructor's after an explicit one, ends here because the first
    // cleared the path.
    if (path.empty())
        return;
    std::error_code ignored;
    fs::remove(path, ignored);
    path.clear();
}

std::string ExifBurnGPSTask::description() const {
    return "ExifBurnGPSTask of GPS data: " + gps.description() + " to path: " + destinationPath;
}

void ExifBurnGPSTask::burn() const {
    const fs::path source(sourcePath);
    std::error_code error;
    // With the error code given, a missing or unreadable source answers false instead of throwing
    // a filesystem error.
    if (!fs::is_regular_file(source, error))
        throw MetadataError(MetadataError::Code::noSuchFileError);
    if (!gps.hasPositionToWrite() || !burnt)
        return;
    // exiftool writes a new file only ("created"), in this process's private temporary folder: the
    // source is never written, and the destination gets the burnt bytes through the run's copy.
    const fs::path written =
        temporaryDirectory() / ("gps-" + randomUUIDString() + fs::path(destinationPath).extension().string());
    try {
        gps.writeToCopy(source.string(), written.string());
    } catch (...) {
        // A failed write may leave part of a file, and no BurntSource holds its name yet.
        fs::remove(written, error);
        throw;
    }
    burnt->path = written;
}

TaskResultPtr ExifBurnGPSTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    try {
        burn();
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

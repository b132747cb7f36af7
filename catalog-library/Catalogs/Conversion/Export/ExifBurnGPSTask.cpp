#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"

#include "catalog-library/QuorCatalogKit.h"

#include <exception>

namespace quor {

std::string ExifBurnGPSTask::description() const {
    return "ExifBurnGPSTask of GPS data: " + gps.description() + " to path: " + destinationPath;
}

TaskResultPtr ExifBurnGPSTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    try {
        gps.writeToFile(destinationPath);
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

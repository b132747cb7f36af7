/*
 * Copies one resource named by an edit state into the resources folder, once per name. History
 * tasks mark names in the coordinator's data store, and the copy task does nothing for a name
 * without a mark, so it has to run after them. It then checks the name, looks for an existing
 * file, examines the source, and only then reserves the name and copies. A refused source gives a
 * failed result, while a failing copy throws.
 */
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarResourceCopyTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRowOperations.h"
#include "core/Base/Error.h"
#include "core/Imaging/ImageSource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quor {

namespace {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;
constexpr std::string_view kRun = "run(with:coordinator:)";
constexpr std::string_view kName = "LuminarResourceCopyTask";

// The prefix keeps resource names apart from other entries in the coordinator's store.
CoordinatorDataKey<std::string> writtenKey(const std::string& name) {
    return CoordinatorDataKey<std::string>("LuminarResource|" + name);
}

// Why the source may not be copied; nothing when it may. A source that cannot be read at all is no
// refusal: its copy fails like any other.
std::optional<std::string> refusal(const std::string& path, const struct stat& status) {
    // Comes first so that a FIFO or device is turned away before the decoder opens the path, which
    // could block.
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    // A file of exactly 268435456 bytes still passes; one byte more is refused.
    if (static_cast<std::uintmax_t>(status.st_size) > luminar_resources::kMaxResourceBytes)
        return "it is larger than 256 MiB";
    // Having the first image decoded catches files that merely look like an image from outside.
    // Caching is off because the result is dropped at once.
    const auto image = ImageSource::make(path);
    ImageSource::ImageOptions options;
    options.shouldCache = false;
    if (!image || image->count() == 0 || !image->cgImage(0, options))
        return "it does not decode as an image";
    return std::nullopt;
}

} // namespace

namespace luminar_resources {

void markWritten(ConversionCoordinator& coordinator, const LuminarResourceToCopy& resource) {
    // The first path marked for a name is kept. The copy task only asks whether a mark exists and
    // copies from its own resource's path.
    if (!isWritten(coordinator, resource.name))
        coordinator.setValue(writtenKey(resource.name), resource.originalPath);
}

bool isWritten(const ConversionCoordinator& coordinator, const std::string& name) {
    return coordinator.value(writtenKey(name)).has_value();
}

} // namespace luminar_resources

std::string LuminarResourceCopyTask::debugDescription() const {
    return "LuminarResourceCopyTask for resource: Luminar resource '" + resource.name +
           "' copied from: " + resource.originalPath;
}

TaskResultPtr LuminarResourceCopyTask::runTask(LuminarTaskContext&, ConversionCoordinator& coordinator) {
    const std::string name(kName);
    // Only what a written history names: the states of a failed history are not in the catalog.
    if (!luminar_resources::isWritten(coordinator, resource.name))
        return TaskResult::defaultSuccess();
    const std::string writeFailure =
        "FileSystem error [Failed to write the resource '" + resource.name + "']";
    // The name is resolved relative to the folder's descriptor, so one with a slash could lead to
    // another folder.
    if (!luminar_rows::isOneComponent(resource.name)) {
        QUOR_CATALOG_LOG(LogLevel::error, kRun,
                         "Refused to copy the resource '{}': its name is not one component", resource.name);
        return TaskResult::failure(name, writeFailure, resource.name);
    }
    // The cause goes to the log only; the error thrown carries the general write failure.
    const auto fail = [&](const std::string& why) {
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "Failed to copy resources because of error {}", why);
        return CatalogCreatorError::failedToRunTask(name, writeFailure);
    };
    const fs::path& folderPath = resources.path();
    try {
        // Both the check for an existing file and the reservation use this one descriptor, so they
        // refer to the same folder even if its path changes meanwhile.
        const auto folder = resources.destination().open(
            resources, false, "FileSystem error [Failed to open the resources folder]");
        // The first task of a name copies it; a file already there (or a link) stays untouched.
        struct stat present;
        if (::fstatat(folder->get(), resource.name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0)
            return TaskResult::defaultSuccess();

        struct stat status;
        // Unlike the check above, this follows links, so a link to a regular file is judged by its
        // target.
        if (::stat(resource.originalPath.c_str(), &status) != 0)
            throw fail(resource.originalPath + ": " + std::strerror(errno));
        if (const auto why = refusal(resource.originalPath, status)) {
            QUOR_CATALOG_LOG(LogLevel::error, kRun, "Refused to copy the resource '{}' from {}: {}",
                             resource.name, resource.originalPath, *why);
            return TaskResult::failure(
                name, "FileSystem error [Refused to copy the resource '" + resource.name + "': " + *why + "]",
                resource.originalPath);
        }
        FreeNameRegistry names(resources.destination().disk().hidesRemovedOpenFiles);
        // The name is reserved before any bytes are copied, and the copy goes into the reserved
        // file.
        auto reserved = names.reserve(folderPath, folder->get(), resource.name, false, writeFailure);
        reserved.madeFor = &resources.destination();
        copyIntoReservedFile(resource.originalPath, reserved, writeFailure);
    } catch (const CatalogCreatorError&) {
        // Errors already in this form pass through unchanged; the handler below would log them
        // again and wrap them.
        throw;
    } catch (const std::exception&) {
        throw fail(describe(std::current_exception()));
    }
    return TaskResult::defaultSuccess();
}

} // namespace quor

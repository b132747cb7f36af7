/*
 * Carries out the folder and copy tasks of a conversion. A folder task goes through createFolder,
 * a copy reserves its target name first and then fills the reserved file. Failures leave in two
 * ways: the folder tasks and FileManagerCopyItemTask turn them into a failure result, while
 * FileKitCopyItemTask lets FileTaskError through to the runner. Where a confining folder is given,
 * checkConfinedFolder runs before anything is created.
 */
#include "catalog-library/Catalogs/Conversion/FileManagerTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view createFolderFailure = "FileSystem error [Failed to create the folder path]";
constexpr std::string_view leavesDestination = "FileSystem error [The path leaves the destination folder]";

// Creates the folder; false on failure (a folder already there is fine, anything else in the way is not).
bool createFolder(const fs::path& path, const std::optional<fs::path>& confinedTo) {
    // The check comes before create_directories, which would otherwise follow a link and make
    // folders outside. Its error becomes a plain false, so the task reports createFolderFailure
    // and not the reason for the refusal.
    try {
        if (confinedTo)
            checkConfinedFolder(path, *confinedTo, leavesDestination);
    } catch (const FileTaskError&) {
        return false;
    }
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        return false;
    return fs::is_directory(path, error);
}

// Turns the type of the object a copy stands for into the counts of the run's result. Without a
// type, or with one not listed, the copy succeeds but adds to no count.
TaskResultPtr countedResult(const std::optional<CatalogObjectType>& type) {
    if (!type)
        return BasicTaskResult::defaultSuccess();
    switch (*type) {
    case CatalogObjectType::master:
        return BasicTaskResult::make(true, 1, 0, 0);
    case CatalogObjectType::version:
        return BasicTaskResult::make(true, 0, 1, 0);
    case CatalogObjectType::preview:
        // An exported preview stands for its version in the destination, and is counted as a preview
        // too, so that the result tells how many previews went out.
        return BasicTaskResult::make(true, 0, 1, 1);
    case CatalogObjectType::videoMaster:
        return BasicTaskResult::videos(true, 1, 0);
    case CatalogObjectType::videoVersion:
        return BasicTaskResult::videos(true, 0, 1);
    case CatalogObjectType::album:
        return BasicTaskResult::albums(true, 1, 0);
    case CatalogObjectType::face:
        return BasicTaskResult::faces(1);
    default:
        return BasicTaskResult::defaultSuccess();
    }
}

} // namespace

void checkConfinedFolder(const fs::path& folder, const fs::path& root, std::string_view reason) {
    std::error_code error;
    // The root is resolved as well, so that a root reached through a link compares with folders
    // resolved the same way.
    const fs::path resolvedRoot = fs::weakly_canonical(root, error);
    if (error)
        throw FileTaskError(std::string(reason), folder.filename().string(), error.message(),
                            std::string(reason) + " for '" + folder.string() + "': " + error.message());
    // weakly_canonical resolves the links in the part that exists and appends the rest, so a
    // folder not made yet can be checked. If "/out/link" points to "/tmp", "/out/link/new"
    // resolves to "/tmp/new" and is refused for the root "/out".
    const fs::path resolved = fs::weakly_canonical(folder, error);
    if (error || !isPathInside(resolved, resolvedRoot)) {
        const std::string detail = error ? error.message() : "it leads to '" + resolved.string() + "'";
        throw FileTaskError(std::string(reason), folder.filename().string(), detail,
                            std::string(reason) + " for '" + folder.string() + "': " + detail);
    }
}

TaskResultPtr FileManagerCreateFolderTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    if (createFolder(path, confinedTo))
        return BasicTaskResult::defaultSuccess();
    return BasicTaskResult::failure("FileManagerCreateFolderTask", std::string(createFolderFailure), lastPathComponent(path));
}

TaskResultPtr FileManagerCopyItemTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    try {
        const fs::path target(toPath);
        // The registry lives for this one copy, so it knows nothing of names other tasks reserved.
        // A bare file name has an empty parent path and goes into the current folder.
        FreeNameRegistry names;
        ReservedFile reserved = names.reserve(target.parent_path().empty() ? fs::path(".") : target.parent_path(),
                                              target.filename().string(), false);
        copyIntoReservedFile(fs::path(fromPath), reserved);
        return BasicTaskResult::defaultSuccess();
    } catch (const FileTaskError& error) {
        QUOR_CATALOG_LOG(LogLevel::debug, "run(with:coordinator:)", "FileManagerTask error {} when copying from {} to {}",
                         error.detail(), fromPath, toPath);
        return BasicTaskResult::failure("FileManagerCopyItemTask",
                                        "FileSystem error [Failed to copy a file] for '" + fromPath + "': " + error.detail(),
                                        lastPathComponent(fromPath));
    }
}

TaskResultPtr FileKitCreateFolderTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    const fs::path folder = path.empty() ? fs::path(".") : path;
    if (createFolder(folder, confinedTo))
        return BasicTaskResult::defaultSuccess();
    return BasicTaskResult::failure("FileKitCreateFolderTask", std::string(createFolderFailure),
                                    fs::absolute(folder).lexically_normal().filename().string());
}

std::string FileKitCopyItemTask::debugDescription() const {
    return "FileKitCopyItemTask from path: " + fromPath.string() + " to folder: " + toFolder.string() +
           (allowCollisions ? " WITH collision" : " WITHOUT collision");
}

TaskResultPtr FileKitCopyItemTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    // Made absolute and normalised first, so that "a/../b.jpg" gives "b.jpg".
    const std::string sourceName = fs::absolute(fromPath).lexically_normal().filename().string();
    const std::string plannedName = safeComponent(newName ? *newName : sourceName, "file");
    // Has to precede the reservation, which already works in the target folder; a refusal is
    // thrown from here and no copy is made.
    if (confinedTo)
        checkConfinedFolder(toFolder, *confinedTo, leavesDestination);

    FreeNameRegistry localNames;
    // A registry shared between tasks is used when one was handed over, else a local one that ends
    // with this run.
    FreeNameRegistry& names = freeNames ? *freeNames : localNames;
    // The name reserved here is compared below with the source's name and not with the planned
    // one, so a copy renamed through newName or changed by safeComponent is registered too.
    ReservedFile reserved = names.reserve(toFolder, plannedName, !allowCollisions);

    // The sidecar tasks name a sidecar after the copy: tell them whenever the copy's name is not the
    // source's own.
    if (reserved.path.filename().string() != sourceName)
        coordinator.registerCollision(reserved.path, standardizedPath(fromPath.string()));

    copyIntoReservedFile(fromPath, reserved);
    // Reached only when the copy succeeded, since a failure above leaves by exception: a failed
    // copy is never counted.
    return countedResult(createdObjectType);
}

} // namespace quor

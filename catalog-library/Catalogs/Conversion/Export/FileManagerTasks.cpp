#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The text after the last "/" (empty for a path ending in "/").
std::string_view lastPathComponentView(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

constexpr std::string_view createFolderFailure = "FileSystem error [Failed to create the folder path]";

std::string createFolderFailureText(const fs::path& path, const std::string& why) {
    return std::string(createFolderFailure) + " for '" + path.string() + "': " + why;
}

// Creates the folder with its missing parents; the reason it could not be made otherwise (a folder
// already there is fine, anything else in the way is not). Made through the run's claim when there is
// one, so that what the run made is written down as its own.
std::optional<std::string> createFolder(const fs::path& path, const std::optional<fs::path>& confinedTo,
                                        const std::shared_ptr<ConfinedDestination>& destination,
                                        const std::shared_ptr<DestinationClaim>& claim) {
    std::shared_ptr<ConfinedDestination> confined = destination;
    if (!confined && confinedTo)
        confined = std::make_shared<ConfinedDestination>(*confinedTo, claim);
    try {
        if (confined) {
            confined->folder(path, true, createFolderFailure);
            return std::nullopt;
        }
        if (claim) {
            claim->makeFolder(path);
            return std::nullopt;
        }
    } catch (const FileTaskError& error) {
        run_ending::throwIfRunEnding(std::current_exception());
        return error.detail();
    } catch (const DestinationClaimError& error) {
        // A folder another run holds or left unfinished, or a disk every later write fails on too,
        // ends the run; a link on the way is this folder's failure.
        if (error.kind() == DestinationClaimError::Kind::refused ||
            (error.kind() == DestinationClaimError::Kind::cannotMake &&
             run_ending::isRunEndingSystemError(error.systemError(), true)))
            throw RunEndingFailure(error.what());
        return std::string(error.what());
    }
    std::error_code error;
    fs::create_directories(path, error);
    if (error && run_ending::isRunEndingSystemError(error.value(), true))
        throw RunEndingFailure(createFolderFailureText(path, error.message()));
    if (error)
        return error.message();
    if (!fs::is_directory(path, error))
        return error ? error.message() : std::string("something that is not a folder is in the way");
    return std::nullopt;
}

// The bytes a copy is made of, when a burn gave it its GPS position; nothing: the source's own.
fs::path burntBytes(const std::shared_ptr<BurntSource>& burnt) {
    return burnt ? burnt->path : fs::path();
}

// Drops the burnt file when the copy task's scope ends, made or failed.
struct DropsBurntAfter {
    const std::shared_ptr<BurntSource>& burnt;
    ~DropsBurntAfter() {
        if (burnt)
            burnt->drop();
    }
};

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
    const fs::path resolvedRoot = fs::weakly_canonical(root, error);
    if (error)
        throw FileTaskError(std::string(reason), folder.filename().string(), error.message(),
                            std::string(reason) + " for '" + folder.string() + "': " + error.message());
    const fs::path resolved = fs::weakly_canonical(folder, error);
    if (error || !isPathInside(resolved, resolvedRoot)) {
        const std::string detail = error ? error.message() : "it leads to '" + resolved.string() + "'";
        throw FileTaskError(std::string(reason), folder.filename().string(), detail,
                            std::string(reason) + " for '" + folder.string() + "': " + detail);
    }
}

TaskResultPtr FileManagerCreateFolderTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    if (const auto why = createFolder(path, confinedTo, destination, coordinator.destinationClaim()))
        return BasicTaskResult::failure("FileManagerCreateFolderTask", createFolderFailureText(path, *why),
                                        lastPathComponent(path));
    return BasicTaskResult::defaultSuccess();
}

std::string copyNameFollowingItsPair(const ConversionCoordinator& coordinator, const WrittenPhoto* photo,
                                     const std::string& plannedName) {
    if (!photo || photo->pairRole() != PairRole::second)
        return plannedName;
    const WrittenPhoto* first = coordinator.written().find(photo->otherUuid());
    const PhotoCopy* copy = first ? first->copy() : nullptr;
    const auto extension = splitFileName(plannedName).second;
    if (!copy || !copy->place || extension.empty())
        return plannedName;
    return safeComponent(splitFileName(copy->place->name).first + "." + extension, "file");
}

namespace {

// The place of a file the run made at `path`, in the folder open as `handle` when the run holds it.
DestinationPlace placeOf(const fs::path& path, std::shared_ptr<const FileDescriptor> handle = nullptr) {
    return {path.parent_path(), path.filename().string(), std::move(handle)};
}

// A copy that failed: refused where the destination refused its place, else failed.
PhotoCopy notMade(std::string plannedName, const VersionDefinition* version, std::exception_ptr error) {
    PhotoCopy copy;
    copy.plannedName = std::move(plannedName);
    copy.version = version;
    copy.outcome = PhotoCopy::Outcome::failed;
    try {
        std::rethrow_exception(error);
    } catch (const FileTaskError& failure) {
        if (failure.reason() == leavesDestinationReason)
            copy.outcome = PhotoCopy::Outcome::refused;
    } catch (...) {
    }
    return copy;
}

} // namespace

TaskResultPtr FileManagerCopyItemTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const DropsBurntAfter dropAfter{burnt};
    try {
        const fs::path target(toPath);
        const auto claim = coordinator.destinationClaim();
        FreeNameRegistry localNames;
        // A copy whose name is fixed (a library's own store) keeps it; one that takes a free name takes
        // its pair's first's stem.
        const std::string name =
            takesFreeName ? copyNameFollowingItsPair(coordinator, photo, target.filename().string())
                          : target.filename().string();
        const CopiedTogether copied =
            copyIntoFreeNameWith(fs::path(fromPath), target.parent_path(), name, companions, takesFreeName,
                                 freeNames ? *freeNames : localNames, claim.get(),
                                 "FileSystem error [Failed to copy a file]", burntBytes(burnt));
        if (photo) {
            PhotoCopy outcome;
            outcome.plannedName = target.filename().string();
            outcome.version = ofVersion;
            outcome.place = placeOf(copied.path);
            for (std::size_t i = 0; i < companions.size() && i < copied.companions.size(); ++i)
                (companions[i].from ? outcome.paired : outcome.sidecar) = placeOf(copied.companions[i]);
            coordinator.written().noteCopy(*photo, std::move(outcome));
        }
        return BasicTaskResult::defaultSuccess();
    } catch (const FileTaskError& error) {
        if (photo)
            coordinator.written().noteCopy(
                *photo, notMade(fs::path(toPath).filename().string(), ofVersion, std::current_exception()));
        run_ending::throwIfRunEnding(std::current_exception());
        QUOR_CATALOG_LOG(LogLevel::debug, "run(with:coordinator:)",
                         "FileManagerTask error {} when copying from {} to {}", error.detail(), fromPath,
                         toPath);
        return BasicTaskResult::failure("FileManagerCopyItemTask",
                                        "FileSystem error [Failed to copy a file] for '" + fromPath +
                                            "': " + error.detail(),
                                        lastPathComponent(fromPath));
    }
}

TaskResultPtr FileKitCreateFolderTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const fs::path folder = path.empty() ? fs::path(".") : path;
    const auto why = createFolder(folder, confinedTo, destination, coordinator.destinationClaim());
    if (!why)
        return BasicTaskResult::defaultSuccess();
    return BasicTaskResult::failure("FileKitCreateFolderTask", createFolderFailureText(folder, *why),
                                    fs::absolute(folder).lexically_normal().filename().string());
}

std::string FileKitCopyItemTask::debugDescription() const {
    return "FileKitCopyItemTask from path: " + fromPath.string() + " to folder: " + toFolder.string() +
           (allowCollisions ? " WITH collision" : " WITHOUT collision");
}

void FileKitCopyItemTask::prepareAhead(ConversionCoordinator&) noexcept {
    // Larger copies gain nothing from being made beside others and would hold their room ahead.
    constexpr std::uint64_t largestBytes = 64u << 20;
    if (!preparesAhead())
        return;
    // Only into a folder the run opened already: what the run makes, it makes in its own order.
    auto folder = destination->openedFolder(toFolder);
    if (!folder)
        return;
    try {
        _prepared = copyIntoUnnamedFile(fromPath, *destination, toFolder, std::move(folder),
                                        fromPath.filename().string(), largestBytes);
    } catch (...) {
        // run() meets the failure again in its turn and reports it there.
        _prepared.reset();
    }
}

TaskResultPtr FileKitCopyItemTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    // The last component of the source's absolute form; a plain absolute path already ends in it.
    const std::string_view lastName = lastPathComponentView(fromPath.native());
    const std::string sourceName = fromPath.is_absolute() && !lastName.empty() && lastName != "." &&
                                           lastName != ".." &&
                                           fromPath.native().find("/./") == std::string::npos &&
                                           fromPath.native().find("/../") == std::string::npos
                                       ? std::string(lastName)
                                       : fs::absolute(fromPath).lexically_normal().filename().string();
    const std::string writersName = safeComponent(newName ? *newName : sourceName, "file");
    // A version's copy of its own keeps its name: only the photo's own file follows its pair's first.
    const std::string plannedName =
        ofVersion ? writersName : copyNameFollowingItsPair(coordinator, photo, writersName);
    const auto claim = coordinator.destinationClaim();
    std::shared_ptr<ConfinedDestination> confined = destination;
    if (!confined && confinedTo)
        confined = std::make_shared<ConfinedDestination>(*confinedTo, claim);
    made.reset();
    try {
        std::shared_ptr<const FileDescriptor> folder;
        const fs::path copied = copyTo(coordinator, confined, plannedName, sourceName, folder);
        made = copied;
        if (photo) {
            PhotoCopy outcome;
            outcome.plannedName = writersName;
            outcome.version = ofVersion;
            outcome.place = placeOf(copied, std::move(folder));
            coordinator.written().noteCopy(*photo, std::move(outcome));
        }
        return countedResult(createdObjectType);
    } catch (...) {
        if (photo)
            coordinator.written().noteCopy(*photo, notMade(writersName, ofVersion, std::current_exception()));
        throw;
    }
}

fs::path FileKitCopyItemTask::copyTo(ConversionCoordinator& coordinator,
                                     const std::shared_ptr<ConfinedDestination>& confined,
                                     const std::string& plannedName, const std::string& sourceName,
                                     std::shared_ptr<const FileDescriptor>& folderHandle) {
    const auto claim = coordinator.destinationClaim();

    FreeNameRegistry localNames;
    FreeNameRegistry& names = freeNames ? *freeNames : localNames;
    const std::string sourceKey = standardizedPath(fromPath.string());
    const DropsBurntAfter dropAfter{burnt};
    if (confined) {
        const auto& confinedClaim = confined->claim() ? confined->claim() : claim;
        const std::string tag = temporaryTag ? *temporaryTag : confinedClaim ? confinedClaim->tag() : "copy";
        fs::path copied;
        if (_prepared) {
            UnnamedCopy copy = std::move(*_prepared);
            _prepared.reset();
            folderHandle = copy.folder;
            copied =
                nameUnnamedCopy(copy, fromPath, *confined, toFolder, plannedName, !allowCollisions, names);
        } else {
            const auto folder = confined->folder(toFolder, false, "FileSystem error [Failed to copy a file]");
            folderHandle = folder;
            copied = copyWholeIntoFreeName(fromPath, *confined, toFolder, folder->get(), plannedName,
                                           !allowCollisions, tag, names,
                                           "FileSystem error [Failed to copy a file]", burntBytes(burnt));
        }
        if (lastPathComponentView(copied.native()) != sourceName)
            coordinator.registerCollision(copied, sourceKey);
        confined->recordCopy(sourceKey, copied);
        return copied;
    }
    // A copy without the run's destination (a task on its own): into a file made for it at its name.
    ReservedFile reserved = names.reserve(toFolder, plannedName, !allowCollisions);
    reserved.madeFor = claim.get();

    // The sidecar tasks name a sidecar after the copy: tell them whenever the copy's name is not the
    // source's own.
    if (lastPathComponentView(reserved.path) != sourceName)
        coordinator.registerCollision(reserved.path, sourceKey);

    copyIntoReservedFile(fromPath, reserved);
    return fs::path(reserved.path);
}

} // namespace quor

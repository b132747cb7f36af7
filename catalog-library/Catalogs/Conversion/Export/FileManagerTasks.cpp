/*
 * Makes folders and copies files at a conversion's destination, turning file failures into task
 * results or, where a failure ends the run, into a throw. A copy's name is planned when its task
 * is constructed, may be changed in run() to follow the first file of a pair, and is settled when
 * the destination gives a free one. The copy may be made ahead without a name, in which case run()
 * just names it. What happened is noted in the coordinator's written photos, and a pair's second
 * file reads its first's note there, so the first has to run earlier to be followed.
 */
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view createFolderFailure = "FileSystem error [Failed to create the folder path]";
constexpr std::string_view copyFailure = "FileSystem error [Failed to copy a file]";

// The bytes a copy is made of, when a burn gave it its GPS position; nothing: the source's own.
fs::path burntBytes(const std::shared_ptr<BurntSource>& burnt) {
    return burnt ? burnt->path : fs::path();
}

// Drops the burnt file when the copy task's scope ends, made or failed.
struct DropsBurntAfter {
    // Refers to the task's own pointer instead of sharing it, so this guard must not outlive the
    // task. The pointer is null for a copy without a burn.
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
        // The numbers after the flag count masters, versions and previews, in that order.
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
    // Other object types are answered like a copy that stands for no object.
    default:
        return BasicTaskResult::defaultSuccess();
    }
}

// The last component of the source's absolute form; a plain absolute path already ends in it.
std::string sourceNameOf(const fs::path& fromPath) {
    const std::string& text = fromPath.native();
    const auto slash = text.rfind('/');
    const std::string_view lastName =
        slash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(slash + 1);
    // The short way: "/photos/a/IMG_1.JPG" gives "IMG_1.JPG" with no further path work. A relative
    // path, or one with an empty, "." or ".." component at its end or a dot component inside,
    // takes the longer way below.
    if (fromPath.is_absolute() && !lastName.empty() && lastName != "." && lastName != ".." &&
        text.find("/./") == std::string::npos && text.find("/../") == std::string::npos)
        return std::string(lastName);
    // Normalising is purely textual, so a link is not replaced by its target's name.
    return fs::absolute(fromPath).lexically_normal().filename().string();
}

// A copy that failed: refused where the destination refused its place, else failed.
PhotoCopy notMade(const PlannedName& planned, const VersionDefinition* version, std::exception_ptr error) {
    // The place stays unset, which is how copyNameFollowingItsPair() recognises a first file that
    // has no copy to follow.
    PhotoCopy copy;
    copy.plannedName = planned.name();
    copy.refusal = planned.disk.refusal;
    if (planned.disk.changed())
        copy.ownName = planned.own;
    copy.version = version;
    copy.outcome = PhotoCopy::Outcome::failed;
    try {
        // Rethrown only to look at its type, so `error` must not be null; both callers pass the
        // exception they are handling. Anything other than a FileTaskError is swallowed below and
        // leaves the outcome at failed.
        std::rethrow_exception(error);
    } catch (const FileTaskError& failure) {
        if (failure.reason() == leavesDestinationReason)
            copy.outcome = PhotoCopy::Outcome::refused;
    } catch (...) {
    }
    return copy;
}

} // namespace

std::string copyNameFollowingItsPair(const ConversionCoordinator& coordinator, const WrittenPhoto* photo,
                                     const std::string& plannedName) {
    // A file without a photo, or one that isn't the second of a pair, keeps its plan.
    if (!photo || photo->pairRole() != PairRole::second)
        return plannedName;
    const WrittenPhoto* first = coordinator.written().find(photo->otherUuid());
    const PhotoCopy* copy = first ? first->copy() : nullptr;
    const auto extension = splitFileName(plannedName).second;
    // Without a first photo, a noted copy with a place, or an extension of its own, there is
    // nothing to follow and the plan stands.
    if (!copy || !copy->place || extension.empty())
        return plannedName;
    // If the first was planned as "Beach.CR2" but took "Beach1.CR2", a second planned as
    // "Beach.JPG" becomes "Beach1.JPG".
    return safeComponent(splitFileName(copy->place->name).first + "." + extension, "file");
}

TaskResultPtr FileKitCreateFolderTask::run(CoordinatorTaskContext&, ConversionCoordinator&) {
    try {
        // The true asks for the folder to be made; the copy task passes false when it opens its
        // folder.
        folder.destination().open(folder, true, createFolderFailure);
        return BasicTaskResult::defaultSuccess();
    } catch (const FileTaskError& error) {
        // Has to come before the failed result is built: a failure that ends the run leaves here
        // as an exception.
        run_ending::throwIfRunEnding(std::current_exception());
        return BasicTaskResult::failure("FileKitCreateFolderTask",
                                        std::string(createFolderFailure) + " for '" + folder.path().string() +
                                            "': " + error.detail(),
                                        folder.path().filename().string());
    }
}

FileKitCopyItemTask::FileKitCopyItemTask(fs::path fromPath, DestinationFolder toFolder, bool allowCollisions,
                                         std::optional<CatalogObjectType> createdObjectType,
                                         std::optional<std::string> newName)
    : fromPath(std::move(fromPath)), toFolder(std::move(toFolder)), allowCollisions(allowCollisions),
      createdObjectType(createdObjectType) {
    // `this->` matters here and in the next line: the parameters of the same names hide the
    // members and have already been moved from.
    const std::string name = safeComponent(newName ? *newName : sourceNameOf(this->fromPath), "file");
    _planned = this->toFolder.destination().plan(this->toFolder, name);
}

// Takes the name exactly as planned: neither safeComponent() nor plan() is applied here.
FileKitCopyItemTask::FileKitCopyItemTask(fs::path fromPath, DestinationFolder toFolder, bool allowCollisions,
                                         std::optional<CatalogObjectType> createdObjectType,
                                         PlannedName planned)
    : fromPath(std::move(fromPath)), toFolder(std::move(toFolder)), allowCollisions(allowCollisions),
      createdObjectType(createdObjectType), _planned(std::move(planned)) {}

// Call this before the task is prepared or run: companions rule out a copy made ahead, and run()
// matches the names they took to this list by position.
void FileKitCopyItemTask::setCompanions(std::vector<CopyCompanion> companions) {
    _companions = std::move(companions);
    std::vector<std::string> extensions;
    extensions.reserve(_companions.size());
    for (const auto& companion : _companions)
        extensions.push_back(companion.extension);
    // The companions' names under the copy's own stem are kept with it.
    if (_planned.isOwn())
        toFolder.destination().freeNames().keep(toFolder.path(), _planned.name(), extensions);
}

std::string FileKitCopyItemTask::debugDescription() const {
    return "FileKitCopyItemTask from path: " + fromPath.string() + " to folder: " + toFolder.path().string() +
           (allowCollisions ? " WITH collision" : " WITHOUT collision");
}

void FileKitCopyItemTask::prepareAhead(ConversionCoordinator&) noexcept {
    // Larger copies gain nothing from being made beside others and would hold their room ahead.
    constexpr std::uint64_t largestBytes = 64u << 20;
    // Checked here too, since an unnamed copy carries neither companions nor burnt bytes.
    if (!preparesAhead())
        return;
    // Only into a folder the run opened already: what the run makes, it makes in its own order.
    auto folder = toFolder.destination().opened(toFolder);
    // Leaving `_prepared` empty is not a failure; run() then makes the whole copy itself.
    if (!folder)
        return;
    try {
        _prepared = copyIntoUnnamedFile(fromPath, toFolder, std::move(folder), _planned.name(), largestBytes);
    } catch (...) {
        // run() meets the failure again in its turn and reports it there.
        _prepared.reset();
    }
}

TaskResultPtr FileKitCopyItemTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    // Declared before everything else in run(), so the burnt file outlives every step that reads
    // it and is dropped on return and on throw alike.
    const DropsBurntAfter dropAfter{burnt};
    RunDestination& destination = toFolder.destination();
    // A version's copy of its own keeps its name: only the photo's own file follows its pair's first,
    // whose copy may have taken another stem (the name is then no longer the photographer's own).
    PlannedName planned = _planned;
    if (!ofVersion) {
        const std::string following = copyNameFollowingItsPair(coordinator, photo, _planned.name());
        // Only the name for the disk is replaced; the photographer's own name and any refusal
        // carry over from the plan.
        if (following != _planned.name())
            planned = {_planned.own, {following, _planned.disk.refusal}};
    }
    const bool freeName = !allowCollisions;
    try {
        std::string copied;
        std::vector<std::string> companionNames;
        if (_prepared) {
            // Moved out and reset before naming, so a failure while naming leaves no used-up copy
            // in the task.
            UnnamedCopy copy = std::move(*_prepared);
            _prepared.reset();
            copied = nameUnnamedCopy(copy, fromPath, toFolder, planned, freeName);
        } else {
            const auto folder = destination.open(toFolder, false, copyFailure);
            // With neither companions nor burnt bytes, the plain whole-file copy is enough, and
            // `companionNames` stays empty.
            if (_companions.empty() && !burnt) {
                copied =
                    copyWholeIntoFreeName(fromPath, toFolder, folder->get(), planned, freeName, copyFailure);
            } else {
                CopiedTogether together =
                    copyIntoFreeNameWith(fromPath, toFolder, folder->get(), planned, _companions, freeName,
                                         copyFailure, burntBytes(burnt));
                copied = std::move(together.name);
                companionNames = std::move(together.companions);
            }
        }
        if (photo) {
            PhotoCopy outcome;
            // Recorded from `_planned`, not from the local `planned`, so the note keeps the name
            // from before the pair was followed.
            outcome.plannedName = _planned.name();
            outcome.refusal = _planned.disk.refusal;
            if (_planned.disk.changed())
                outcome.ownName = _planned.own;
            outcome.version = ofVersion;
            // Holds the name really taken, which may differ from the planned one; a pair's second
            // file takes its stem from here.
            outcome.place = DestinationPlace{toFolder, std::move(copied)};
            // A companion with a source file is noted as the paired file, one without as the
            // sidecar's place. The second bound ends the loop at once when no companion names came
            // back.
            for (std::size_t i = 0; i < _companions.size() && i < companionNames.size(); ++i)
                (_companions[i].from ? outcome.paired : outcome.sidecar) =
                    DestinationPlace{toFolder, companionNames[i]};
            coordinator.written().noteCopy(*photo, std::move(outcome));
        }
        return countedResult(createdObjectType);
    } catch (const FileTaskError& error) {
        // Noted before the next step, which may throw, so the photo has its outcome even when the
        // run ends. That throw does not enter the catch-all handler below, so the failure is noted
        // once.
        if (photo)
            coordinator.written().noteCopy(*photo, notMade(_planned, ofVersion, std::current_exception()));
        run_ending::throwIfRunEnding(std::current_exception());
        QUOR_CATALOG_LOG(LogLevel::debug, "run(with:coordinator:)",
                         "FileManagerTask error {} when copying from {} to {}", error.detail(),
                         fromPath.string(), (toFolder.path() / _planned.name()).string());
        return BasicTaskResult::failure("FileKitCopyItemTask",
                                        std::string(copyFailure) + " for '" + fromPath.string() +
                                            "': " + error.detail(),
                                        lastPathComponent(fromPath.string()));
    } catch (...) {
        // Errors of other kinds are noted on the photo too, but passed on instead of becoming a
        // failed result.
        if (photo)
            coordinator.written().noteCopy(*photo, notMade(_planned, ofVersion, std::current_exception()));
        throw;
    }
}

} // namespace quor

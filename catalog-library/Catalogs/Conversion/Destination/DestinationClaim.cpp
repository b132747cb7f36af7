#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/FileSystem/TreeRemoval.h"
#include "platform/FileSystem/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::MarkedPlace;
using unfinished_output::MarkedRun;
using unfinished_output::MarkerReading;
using unfinished_output::PlaceKind;

namespace {

const std::string& markerFileName() {
    static const std::string name(unfinished_output::markerName);
    return name;
}

const std::string& stampFileName() {
    static const std::string name(unfinished_output::stampName);
    return name;
}

std::string systemText(int error) {
    return std::strerror(error);
}

DestinationClaimError heldError(const fs::path& folder) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.Held",
                  "Error when another conversion is writing into the chosen folder. Takes 1 parameter: %@ "
                  "the folder",
                  "Another conversion is writing into %@ right now. Wait until it ends, or choose another "
                  "folder."),
        {folder.string()}));
}

DestinationClaimError linkError(const fs::path& link) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.Link",
                  "Error when a place of the conversion is reached through a symbolic link. Takes 1 "
                  "parameter: %@ the link",
                  "%@ is a link: a conversion makes its files only in folders of its own, never through a "
                  "link. Remove the link, or choose another folder."),
        {link.string()}));
}

DestinationClaimError notMarkerError(const fs::path& marker, const std::string& why) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.NotAMarker",
                  "Error when a file or folder has the name of the marker of an unfinished conversion but "
                  "is none this program wrote. Takes 2 parameters: %@ its path, %@ what it is",
                  "%@ is not a file this program wrote (%@), so nothing of an unfinished conversion can be "
                  "told from it. Remove or rename it, or choose another folder."),
        {marker.string(), why}));
}

DestinationClaimError earlierMarkerError(const fs::path& marker) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.EarlierMarker",
                  "Error when the chosen folder holds the marker an early version of the program wrote for "
                  "a conversion that did not finish. Takes 1 parameter: %@ the marker",
                  "%@ marks what a conversion that did not finish left in its folder, in the form of an "
                  "earlier version. Remove what it left and the marker, or choose another folder."),
        {marker.string()}));
}

DestinationClaimError takenError(const fs::path& folder) {
    return DestinationClaimError(
        fillLocalizedFormat(localized("DestinationClaim.Error.Taken",
                                      "Error when a folder the conversion makes new is already there. "
                                      "Takes 1 parameter: %@ the folder",
                                      "%@ is already there: the conversion makes this folder new. Remove it, "
                                      "or choose another folder."),
                            {folder.string()}),
        DestinationClaimError::Kind::taken, folder.string());
}

DestinationClaimError cannotWriteError(const fs::path& path, const std::string& why) {
    return DestinationClaimError(
        fillLocalizedFormat(localized("DestinationClaim.Error.CannotWrite",
                                      "Error when the destination cannot be written. "
                                      "Takes 2 parameters: %@ the path, %@ the "
                                      "system's reason",
                                      "%@ cannot be written: %@"),
                            {path.string(), why}),
        DestinationClaimError::Kind::cannotMake, path.string() + ": " + why);
}

DestinationClaimError cannotWriteError(const fs::path& path, const std::error_code& error) {
    if (error == std::errc::too_many_symbolic_link_levels)
        return linkError(path);
    return cannotWriteError(path, error.message());
}

std::string readingText(const MarkerReading& reading) {
    switch (reading.state) {
    case MarkerReading::State::notRegular:
        return localized("DestinationClaim.Marker.NotRegular",
                         "What is at the marker's name: a folder, a link, a pipe or a device",
                         "a folder, a link, a pipe or a device");
    case MarkerReading::State::tooLarge:
        return localized("DestinationClaim.Marker.TooLarge", "What is at the marker's name: a large file",
                         "larger than any marker of a conversion");
    case MarkerReading::State::unreadable:
        return localized("DestinationClaim.Marker.Unreadable",
                         "What is at the marker's name: a file that cannot be read", "it cannot be read") +
               ": " + reading.reason;
    default:
        break;
    }
    return localized("DestinationClaim.Marker.Foreign", "What is at the marker's name: another file",
                     "its text is no marker of a conversion");
}

fs::path normalPath(const fs::path& requested) {
    std::error_code error;
    fs::path path = fs::absolute(requested, error).lexically_normal();
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

// The exclusive lock of a marker. A reader that looks whether a run still holds a marker takes a
// shared lock for a moment: a few short tries ride that out, a running conversion's lock does not go.
bool takeMarkerLock(int fd, int& error) {
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || attempt >= 20)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::mutex& stepHookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(std::string_view)>& stepHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

// Takes back a temporary name of the run's (a copy or a folder being made): all of it is the run's.
void dropTemporary(const FolderHandle& parent, const std::string& name) {
    const auto outcome = removeOwnedEntry(parent, name, owningEverything());
    if (!outcome.removed)
        QUOR_CATALOG_LOG(LogLevel::warning, "putWhole()", "A temporary copy stays: {}", outcome.failure);
}

} // namespace

DestinationClaimError DestinationClaimError::unfinished(const fs::path& place, const std::string& writer) {
    if (writer.empty())
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.Unfinished",
                      "Error when a place the conversion needs holds what a conversion that did not finish "
                      "left. Takes 1 parameter: %@ the place",
                      "%@ holds what a conversion that did not finish left there. Remove it, or choose "
                      "another folder."),
            {place.string()}));
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.UnfinishedOfWriter",
                  "Error when a place the conversion needs holds what a conversion into another kind of "
                  "catalog left unfinished. Takes 2 parameters: %@ the place, %@ the kind of catalog",
                  "%@ holds what an unfinished conversion into %@ left there. Remove it, or choose another "
                  "folder."),
        {place.string(), writer}));
}

void DestinationClaim::setStepHook(std::function<void(std::string_view step)> hook) {
    std::lock_guard lock(stepHookMutex());
    stepHook() = std::move(hook);
}

void DestinationClaim::step(std::string_view name) {
    std::function<void(std::string_view)> hook;
    {
        std::lock_guard lock(stepHookMutex());
        hook = stepHook();
    }
    if (!hook)
        return;
    try {
        hook(name);
    } catch (...) {
        // Stopped here as by a kill: nothing more of the run happens to its destination.
        _markerFd.reset();
        _state = State::abandoned;
        throw;
    }
}

std::string DestinationClaim::newRunId() {
    return randomUUIDString();
}

std::string DestinationClaim::tagOf(const std::string& run) {
    std::string tag;
    for (const char c : run) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tag.size() == 8)
            break;
    }
    return tag.empty() ? std::string("run") : tag;
}

DestinationClaim::DestinationClaim(fs::path folder, std::string writer)
    : _folder(std::move(folder)), _writer(std::move(writer)), _run(newRunId()), _tag(tagOf(_run)) {}

DestinationClaim::~DestinationClaim() {
    if (!isOver())
        abandon();
}

// ---------------------------------------------------------------- claiming

std::shared_ptr<DestinationClaim> DestinationClaim::claim(const fs::path& requested, std::string writer,
                                                          const std::vector<PlannedPlace>& planned) {
    std::shared_ptr<DestinationClaim> claim(new DestinationClaim(normalPath(requested), std::move(writer)));
    // Twice at most: a folder that another run made between the look and the making is claimed as
    // one that is there.
    for (int attempt = 0;; ++attempt) {
        const bool exists = claim->openExistingFolder();
        if (exists)
            claim->holdExistingMarker();
        claim->refuseLeftovers(planned);
        if (exists) {
            claim->startMarker();
            return claim;
        }
        try {
            claim->makeClaimedFolder({claim->_folder.filename().string()});
            return claim;
        } catch (const DestinationClaimError& error) {
            if (error.kind() != DestinationClaimError::Kind::taken || attempt > 0)
                throw;
        }
    }
}

std::shared_ptr<DestinationClaim>
DestinationClaim::claimNewFolder(const fs::path& parent, const std::string& name, std::string writer) {
    std::shared_ptr<DestinationClaim> claim(
        new DestinationClaim(normalPath(parent) / name, std::move(writer)));
    // The folder chosen to hold it must be there: nothing above it is made.
    std::error_code error;
    if (FolderHandle::open(claim->_folder.parent_path(), error); error)
        throw cannotWriteError(claim->_folder.parent_path(), error);
    // A folder made new holds nothing of anyone's; only where it lies can be what a run left.
    if (const auto unfinished = unfinished_output::unfinishedPlaceOf(claim->_folder.parent_path())) {
        if (unfinished->running)
            throw heldError(unfinished->path);
        throw DestinationClaimError::unfinished(unfinished->path, unfinished->writer);
    }
    std::vector<std::string> candidates{name};
    for (int number = 1; number < 1000; ++number)
        candidates.push_back(name + "-" + std::to_string(number));
    claim->makeClaimedFolder(candidates);
    return claim;
}

void DestinationClaim::checkPlanned(const std::vector<PlannedPlace>& planned) const {
    std::lock_guard lock(_mutex);
    refuseLeftovers(planned);
}

bool DestinationClaim::openExistingFolder() {
    std::error_code error;
    _folderHandle = FolderHandle::open(_folder, error);
    if (error == std::errc::no_such_file_or_directory)
        return false;
    if (error)
        throw cannotWriteError(_folder, error);
    return true;
}

void DestinationClaim::holdExistingMarker() {
    const fs::path marker = unfinished_output::markerIn(_folder);
    const int folderFd = _folderHandle.fd();
    const auto first = unfinished_output::readMarkerAt(folderFd, _folder);
    if (first.state == MarkerReading::State::absent)
        return;
    if (first.state != MarkerReading::State::marker)
        throw notMarkerError(marker, readingText(first));
    if (first.marker.earlierForm)
        throw earlierMarkerError(marker);
    FileDescriptor held(
        ::openat(folderFd, markerFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!held.isOpen())
        throw notMarkerError(marker, systemText(errno));
    int error = 0;
    if (!takeMarkerLock(held.get(), error)) {
        if (error == EWOULDBLOCK)
            throw heldError(_folder);
        QUOR_CATALOG_LOG(LogLevel::warning, "claim()", "The marker {} cannot be locked: {}", marker.string(),
                         systemText(error));
    }
    // Read again under the lock: its last holder may have added to it, or another claim taken it.
    const auto locked = unfinished_output::readMarkerAt(folderFd, _folder);
    const auto atName = identityAt(folderFd, markerFileName());
    const auto heldIdentity = identityOf(held.get());
    if (locked.state != MarkerReading::State::marker || !atName || atName != heldIdentity)
        throw heldError(_folder);
    struct stat status {};
    ::fstat(held.get(), &status);
    _markerSize = static_cast<std::size_t>(status.st_size);
    _markerFd = std::move(held);
    _existing = locked.marker;
    // What the runs that did not finish left and is no longer there (the user removed it) refuses
    // nothing: the run writes it down as gone when it adds its own lines.
    for (auto& place : _existing.unfinishedPlaces()) {
        struct stat status {};
        if (place.path != "." && ::fstatat(folderFd, place.path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            _gone.push_back(std::move(place));
        else
            _foreign.push_back(std::move(place));
    }
}

void DestinationClaim::refuseLeftovers(const std::vector<PlannedPlace>& planned) const {
    std::vector<fs::path> looked{_folder};
    for (const auto& place : planned)
        looked.push_back(normalPath(place.path));
    for (const auto& path : looked) {
        // What the claimed folder's marker lists of runs that did not finish.
        if (const auto relative = relativeInside(path)) {
            for (const auto& place : _foreign) {
                const fs::path at = place.path == "." ? _folder : _folder / place.path;
                if (isPathInside(path, at))
                    throw DestinationClaimError::unfinished(at, _existing.writerOf(place.run));
            }
        }
        // Everywhere else: a stamp, or a marker of any folder above.
        if (const auto unfinished = unfinished_output::unfinishedPlaceOf(path, _folder)) {
            if (unfinished->running)
                throw heldError(unfinished->path);
            throw DestinationClaimError::unfinished(unfinished->path, unfinished->writer);
        }
    }
    // A link on the way to a place is refused before anything is made: below the claimed folder every
    // component, outside it the place itself (its parent is the user's choice).
    for (const auto& place : planned) {
        const fs::path path = normalPath(place.path);
        if (!isPathInside(path, _folder)) {
            if (isLinkAt(AT_FDCWD, path.string()))
                throw linkError(path);
            continue;
        }
        fs::path reached = _folder;
        for (const auto& component : componentsBelow(path, _folder)) {
            reached /= component;
            if (isLinkAt(AT_FDCWD, reached.string()))
                throw linkError(reached);
        }
    }
}

void DestinationClaim::startMarker() {
    if (!_markerFd.isOpen()) {
        createMarkerIn(_folderHandle,
                       unfinished_output::headerLine() + unfinished_output::runLine({_run, _writer}));
        return;
    }
    // The marker of runs that did not finish: this run's lines follow theirs, and what they left that is
    // no longer there (the user removed it) is written down as gone, so that it refuses nothing more.
    std::string lines;
    if (_markerSize == 0 || _existing.runs.empty()) {
        // A marker whose first line a kill cut lists nothing: it starts again.
        FileDescriptor writing(
            ::openat(_folderHandle.fd(), markerFileName().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!writing.isOpen() || ::ftruncate(writing.get(), 0) != 0)
            throw cannotWriteError(unfinished_output::markerIn(_folder), systemText(errno));
        _markerSize = 0;
        lines = unfinished_output::headerLine();
    }
    lines += unfinished_output::runLine({_run, _writer});
    for (const auto& place : _gone)
        lines += unfinished_output::goneLine(place);
    appendLocked(lines);
}

void DestinationClaim::makeClaimedFolder(const std::vector<std::string>& candidates) {
    const fs::path parentPath = _folder.parent_path();
    // The folders above it that are missing, made as the user named them.
    std::vector<fs::path> missing;
    for (fs::path at = parentPath; !at.empty() && !destination_files::isTaken(at); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0755) == 0)
            _madeParents.push_back(*it);
        else if (errno != EEXIST)
            throw cannotWriteError(*it, systemText(errno));
    }
    std::error_code error;
    const FolderHandle parent = FolderHandle::open(parentPath, error);
    if (error)
        throw cannotWriteError(parentPath, error);

    // Made whole under a name of the run's, its marker in it, then renamed into place: nobody sees the
    // folder without its marker, and a kill before the rename leaves only a hidden folder of the run's.
    const std::string partialName = "." + candidates.front() + "." + _tag + ".partial";
    // Failures name the folder being made: the temporary name is the run's own business.
    if (::mkdirat(parent.fd(), partialName.c_str(), 0755) != 0)
        throw cannotWriteError(_folder, systemText(errno));
    const FolderHandle partial = parent.child(partialName, error);
    const auto identity = partial.identity();
    try {
        if (error || !identity)
            throw cannotWriteError(_folder, error);
        createMarkerIn(partial, unfinished_output::headerLine() +
                                    unfinished_output::runLine({_run, _writer}) +
                                    unfinished_output::placeLine({_run, PlaceKind::folder, "."}));
        std::optional<std::string> taken;
        for (const auto& candidate : candidates) {
            int failure = renameWithoutReplacingAt(parent.fd(), partialName, parent.fd(), candidate);
            if (failure == EINVAL) {
                // No rename that refuses a taken name for folders here: a plain one, only while nothing
                // is at the name.
                failure = destination_files::isTaken(parentPath / candidate) ? EEXIST : 0;
                if (failure == 0 &&
                    ::renameat(parent.fd(), partialName.c_str(), parent.fd(), candidate.c_str()) != 0)
                    failure = errno;
            }
            if (failure == EEXIST)
                continue;
            if (failure != 0)
                throw cannotWriteError(parentPath / candidate, systemText(failure));
            taken = candidate;
            break;
        }
        if (!taken)
            throw takenError(_folder);
        _folder = parentPath / *taken;
    } catch (...) {
        _markerFd.reset();
        dropTemporary(parent, partialName);
        for (auto it = _madeParents.rbegin(); it != _madeParents.rend(); ++it)
            ::rmdir(it->c_str());
        _madeParents.clear();
        throw;
    }
    durable::syncFolder(parent.fd());
    _folderHandle = parent.child(_folder.filename().string(), error);
    if (error || _folderHandle.identity() != identity)
        throw cannotWriteError(_folder,
                               error ? error.message() : std::string("it is no longer the folder made"));
    _madeFolder = true;
    _ownFolders.insert(*identity);
}

// ---------------------------------------------------------------- the marker and the stamps

void DestinationClaim::createMarkerIn(const FolderHandle& folder, const std::string& text) {
    const fs::path marker = unfinished_output::markerIn(folder.path());
    FileDescriptor writing(::openat(folder.fd(), markerFileName().c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!writing.isOpen()) {
        if (errno == EEXIST)
            throw heldError(folder.path());
        throw cannotWriteError(marker, systemText(errno));
    }
    // The lock is held through a descriptor that only reads: a file open for writing for the whole run
    // would keep its disk from being turned read-only, as a failing disk may have to be.
    FileDescriptor held(::openat(folder.fd(), markerFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    int lockError = 0;
    if (!held.isOpen())
        throw cannotWriteError(marker, systemText(errno));
    if (!takeMarkerLock(held.get(), lockError)) {
        // Another claim took the empty marker first: it is that run's now.
        if (lockError == EWOULDBLOCK)
            throw heldError(folder.path());
        QUOR_CATALOG_LOG(LogLevel::warning, "claim()", "The marker {} cannot be locked: {}", marker.string(),
                         systemText(lockError));
    }
    // One write: a kill cannot cut it, and a marker made but never written lists nothing.
    if (auto why = durable::writeAll(writing.get(), text))
        throw cannotWriteError(marker, why.message());
    if (auto why = durable::syncFile(writing.get()))
        throw cannotWriteError(marker, why.message());
    if (::close(writing.release()) != 0)
        throw cannotWriteError(marker, systemText(errno));
    if (auto why = durable::syncFolder(folder.fd()))
        throw cannotWriteError(marker, why.message());
    _markerFd = std::move(held);
    _markerSize = text.size();
}

void DestinationClaim::appendLocked(const std::string& lines) {
    const fs::path marker = unfinished_output::markerIn(_folder);
    if (!_markerFd.isOpen())
        throw cannotWriteError(marker, "the run holds no marker");
    if (_markerSize + lines.size() > unfinished_output::maximumMarkerBytes)
        throw cannotWriteError(marker, "too many places for one marker");
    FileDescriptor appending(
        ::openat(_folderHandle.fd(), markerFileName().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!appending.isOpen())
        throw cannotWriteError(marker, systemText(errno));
    if (identityOf(appending.get()) != identityOf(_markerFd.get()))
        throw cannotWriteError(marker, "it is no longer the marker this run wrote");
    if (auto error = durable::writeAll(appending.get(), lines))
        throw cannotWriteError(marker, error.message());
    // On the disk before anything it lists is made: a disk that fails or loses power during the run
    // must not keep the run's output and lose its marker's line.
    if (auto error = durable::syncFile(appending.get()))
        throw cannotWriteError(marker, error.message());
    if (::close(appending.release()) != 0)
        throw cannotWriteError(marker, systemText(errno));
    _markerSize += lines.size();
}

void DestinationClaim::writeStampIn(const FolderHandle& folder) const {
    const fs::path stamp = folder.path() / stampFileName();
    FileDescriptor file(::openat(folder.fd(), stampFileName().c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    std::error_code error;
    if (!file.isOpen())
        error.assign(errno, std::generic_category());
    if (!error)
        error = durable::writeAll(file.get(), unfinished_output::stampText({_run, _writer}, _folder));
    if (!error)
        error = durable::syncFile(file.get());
    if (!error)
        error = durable::syncFolder(folder.fd());
    if (error)
        throw cannotWriteError(stamp, error.message());
}

void DestinationClaim::commitMarker() {
    const int folderFd = _folderHandle.fd();
    bool othersLeft = false;
    for (const auto& place : _foreign) {
        struct stat status {};
        othersLeft = othersLeft || place.path == "." ||
                     ::fstatat(folderFd, place.path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (othersLeft) {
        appendLocked(unfinished_output::doneLine(_run));
    } else {
        if (::unlinkat(folderFd, markerFileName().c_str(), 0) != 0 && errno != ENOENT)
            throw cannotWriteError(unfinished_output::markerIn(_folder), systemText(errno));
        if (auto why = durable::syncFolder(folderFd))
            throw cannotWriteError(_folder, why.message());
    }
    _markerFd.reset();
}

void DestinationClaim::removeStamps(std::string& failure) {
    for (auto it = _stamped.rbegin(); it != _stamped.rend(); ++it) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(it->path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        // A folder that went since, or that is another now, holds no stamp of the run's.
        if (error || folder.identity() != it->identity)
            continue;
        step("stamp");
        if (::unlinkat(folder.fd(), stampFileName().c_str(), 0) != 0 && errno != ENOENT) {
            if (failure.empty())
                failure = (it->path / stampFileName()).string() + ": " + systemText(errno);
            continue;
        }
        if (auto why = durable::syncFolder(folder.fd()); why && failure.empty())
            failure = it->path.string() + ": " + why.message();
    }
}

// ---------------------------------------------------------------- places

std::optional<fs::path> DestinationClaim::relativeInside(const fs::path& path) const {
    if (!isPathInside(path, _folder))
        return std::nullopt;
    const fs::path relative = path.lexically_relative(_folder);
    return relative.empty() ? fs::path(".") : relative;
}

bool DestinationClaim::isOwnFolder(const FolderHandle& folder) const {
    const auto identity = folder.identity();
    return identity && _ownFolders.count(*identity) > 0;
}

void DestinationClaim::noteOwnFolder(const FolderHandle& folder) {
    if (const auto identity = folder.identity())
        _ownFolders.insert(*identity);
}

void DestinationClaim::noteWholeTree(const FolderHandle& folder) {
    noteOwnFolder(folder);
    for (const auto& name : namesIn(folder.fd()).value_or(std::vector<std::string>{})) {
        std::error_code error;
        const FolderHandle child = folder.child(name, error);
        if (!error) {
            noteWholeTree(child);
        } else if (const auto identity = identityAt(folder.fd(), name)) {
            _ownFiles.insert(*identity);
        }
    }
}

FolderHandle DestinationClaim::parentOf(const fs::path& path, std::string& name,
                                        std::error_code& error) const {
    name = path.filename().string();
    const fs::path parent = path.parent_path();
    if (isPathInside(parent, _folder) && _folderHandle.isOpen())
        return _folderHandle.walk(componentsBelow(parent, _folder), error);
    // Outside the claimed folder: from the place's parent, reached as the user's own path is.
    return FolderHandle::open(parent, error);
}

void DestinationClaim::checkWritable(int folderFd, const fs::path& path) const {
    std::lock_guard lock(_mutex);
    checkWritableLocked(folderFd, path);
}

void DestinationClaim::checkWritableLocked(int folderFd, const fs::path& path) const {
    const auto identity = identityOf(folderFd);
    if (identity && _ownFolders.count(*identity))
        return;
    const auto stamp = unfinished_output::readMarkerAt(folderFd, path, unfinished_output::stampName);
    if (stamp.state == MarkerReading::State::marker && !stamp.marker.runs.empty() &&
        stamp.marker.runs.front().run != _run) {
        if (unfinished_output::stampsRunIsLive(stamp.marker, _folder))
            throw heldError(path);
        throw DestinationClaimError::unfinished(path, stamp.marker.runs.front().writer);
    }
    if (relativeInside(path)) {
        for (const auto& place : _foreign) {
            const fs::path at = place.path == "." ? _folder : _folder / place.path;
            if (isPathInside(path, at))
                throw DestinationClaimError::unfinished(at, _existing.writerOf(place.run));
        }
    }
}

FolderHandle DestinationClaim::makeFolder(const fs::path& requested, FolderNeed need) {
    std::lock_guard lock(_mutex);
    return makeFolderLocked(normalPath(requested), need);
}

FolderHandle DestinationClaim::makeFolderLocked(const fs::path& path, FolderNeed need) {
    std::error_code error;
    if (path == _folder)
        return _folderHandle.again(error);
    FolderHandle current;
    std::vector<std::string> components;
    if (relativeInside(path) && _folderHandle.isOpen()) {
        current = _folderHandle.again(error);
        components = componentsBelow(path, _folder);
    } else {
        // Outside the claimed folder: from the nearest folder above it that is there (reached as the
        // user's own path is, links and all).
        fs::path anchor = path.parent_path();
        while (!fs::is_directory(anchor, error) && anchor.has_relative_path() &&
               anchor != anchor.parent_path())
            anchor = anchor.parent_path();
        current = FolderHandle::open(anchor, error);
        components = componentsBelow(path, anchor);
    }
    if (error)
        throw cannotWriteError(current.path().empty() ? path : current.path(), error);
    fs::path reached = current.path();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        reached /= components[i];
        FolderHandle next = current.child(components[i], error);
        bool existed = !error;
        if (error == std::errc::no_such_file_or_directory) {
            if (isOwnFolder(current)) {
                // Inside a folder of the run's: its stamp covers what is made in it.
                const bool made = ::mkdirat(current.fd(), components[i].c_str(), 0755) == 0;
                if (!made && errno != EEXIST)
                    throw cannotWriteError(reached, systemText(errno));
                existed = !made;
                next = current.child(components[i], error);
                if (!error && !existed)
                    noteOwnFolder(next);
            } else {
                next = makeStampedFolder(current, reached, components[i], existed);
                error.clear();
            }
        }
        if (error)
            throw cannotWriteError(reached, error);
        if (existed) {
            if (last && need == FolderNeed::mustBeNew)
                throw takenError(reached);
            checkWritableLocked(next.fd(), reached);
        }
        current = std::move(next);
    }
    return current;
}

FolderHandle DestinationClaim::makeStampedFolder(const FolderHandle& parent, const fs::path& path,
                                                 const std::string& name, bool& existed) {
    existed = false;
    std::error_code error;
    // Made whole under a name of the run's with its stamp in it, then renamed into place: the folder is
    // never seen without its stamp.
    const std::string partialName = "." + truncatedUTF8(name, 200) + "." + _tag + ".partial";
    if (::mkdirat(parent.fd(), partialName.c_str(), 0755) != 0)
        throw cannotWriteError(path, systemText(errno));
    const FolderHandle partial = parent.child(partialName, error);
    const auto identity = partial.identity();
    int failure = 0;
    try {
        if (error || !identity)
            throw cannotWriteError(path, error);
        writeStampIn(partial);
        failure = renameWithoutReplacingAt(parent.fd(), partialName, parent.fd(), name);
    } catch (...) {
        dropTemporary(parent, partialName);
        throw;
    }
    if (failure == EEXIST || failure == EINVAL) {
        dropTemporary(parent, partialName);
        if (failure == EINVAL) {
            // No rename that refuses a taken name for folders here: the folder itself, then its stamp.
            if (::mkdirat(parent.fd(), name.c_str(), 0755) != 0) {
                if (errno != EEXIST)
                    throw cannotWriteError(path, systemText(errno));
                existed = true;
                return parent.child(name, error);
            }
            FolderHandle made = parent.child(name, error);
            if (error)
                throw cannotWriteError(path, error);
            noteOwnFolder(made);
            writeStampIn(made);
            _stamped.push_back({path, *made.identity()});
            return made;
        }
        existed = true;
        FolderHandle there = parent.child(name, error);
        if (error)
            throw cannotWriteError(path, error);
        return there;
    }
    if (failure != 0) {
        dropTemporary(parent, partialName);
        throw cannotWriteError(path, systemText(failure));
    }
    durable::syncFolder(parent.fd());
    FolderHandle made = parent.child(name, error);
    if (error || made.identity() != identity)
        throw cannotWriteError(path,
                               error ? error.message() : std::string("it is no longer the folder made"));
    _ownFolders.insert(*identity);
    _stamped.push_back({path, *identity});
    return made;
}

void DestinationClaim::putWhole(PlaceKind kind, const fs::path& requested,
                                const destination_files::MakeAt& make, std::error_code& error) {
    const fs::path path = normalPath(requested);
    makeFolder(path.parent_path());
    std::unique_lock lock(_mutex);
    std::string name;
    const FolderHandle parent = parentOf(path, name, error);
    if (error)
        return;
    struct stat status {};
    if (::fstatat(parent.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        error = std::make_error_code(std::errc::file_exists);
        return;
    }
    // A file in a folder the run did not make is known by the marker's line; a folder by its stamp.
    const auto relative = relativeInside(path);
    if (relative && kind != PlaceKind::folder && !isOwnFolder(parent))
        appendLocked(unfinished_output::placeLine({_run, kind, *relative}));
    const std::string partialName = "." + truncatedUTF8(name, 200) + "." + _tag + ".partial";
    lock.unlock();
    try {
        make(parent.path() / partialName, error);
    } catch (...) {
        dropTemporary(parent, partialName);
        throw;
    }
    if (error) {
        dropTemporary(parent, partialName);
        return;
    }
    lock.lock();
    std::optional<FileIdentity> identity;
    try {
        if (kind == PlaceKind::folder) {
            const FolderHandle made = parent.child(partialName, error);
            if (error)
                throw cannotWriteError(parent.path() / partialName, error);
            noteWholeTree(made);
            writeStampIn(made);
            identity = made.identity();
        } else {
            // Written down before it gets its name: from then on it is the run's wherever it lies.
            identity = identityAt(parent.fd(), partialName);
            if (!identity)
                throw cannotWriteError(parent.path() / partialName, systemText(errno));
            _ownFiles.insert(*identity);
        }
    } catch (...) {
        dropTemporary(parent, partialName);
        throw;
    }
    int failure = renameWithoutReplacingAt(parent.fd(), partialName, parent.fd(), name);
    if (failure == EINVAL && kind == PlaceKind::folder) {
        failure = destination_files::isTaken(path) ? EEXIST : 0;
        if (failure == 0 && ::renameat(parent.fd(), partialName.c_str(), parent.fd(), name.c_str()) != 0)
            failure = errno;
    }
    if (failure != 0) {
        error.assign(failure, std::generic_category());
        if (kind != PlaceKind::folder)
            _ownFiles.erase(*identity);
        dropTemporary(parent, partialName);
        return;
    }
    if (auto why = durable::syncFolder(parent.fd()); why)
        QUOR_CATALOG_LOG(LogLevel::warning, "putWhole()", "{} cannot be flushed: {}", path.string(),
                         why.message());
    if (kind == PlaceKind::folder)
        _stamped.push_back({path, *identity});
    if (kind == PlaceKind::database)
        _databases.push_back(path);
}

void DestinationClaim::madeFile(int fileFd) {
    const auto identity = identityOf(fileFd);
    if (!identity)
        return;
    std::lock_guard lock(_mutex);
    _ownFiles.insert(*identity);
}

void DestinationClaim::madeFileAt(int folderFd, const std::string& name) {
    const auto identity = identityAt(folderFd, name);
    if (!identity)
        return;
    std::lock_guard lock(_mutex);
    _ownFiles.insert(*identity);
}

void DestinationClaim::madeFileAt(const fs::path& path) {
    std::error_code error;
    const FolderHandle parent = FolderHandle::open(path.parent_path(), error);
    if (!error)
        madeFileAt(parent.fd(), path.filename().string());
}

std::error_code DestinationClaim::writeFile(const std::string& name, std::string_view bytes) {
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return std::make_error_code(std::errc::operation_not_permitted);
    const auto present = identityAt(_folderHandle.fd(), name);
    if (present && !_ownFiles.count(*present))
        return std::make_error_code(std::errc::file_exists);
    if (!present && !_madeFolder)
        appendLocked(unfinished_output::placeLine({_run, PlaceKind::file, fs::path(name)}));
    std::optional<FileIdentity> made;
    WholeFileWrite how;
    how.replace = present.has_value();
    how.made = &made;
    if (auto error = writeWholeFileAt(_folderHandle.fd(), name, bytes, how))
        return error;
    if (present)
        _ownFiles.erase(*present);
    if (made)
        _ownFiles.insert(*made);
    return {};
}

void DestinationClaim::dropIfEmpty(const fs::path& requested) {
    const fs::path path = normalPath(requested);
    std::lock_guard lock(_mutex);
    if (_state != State::holding || path == _folder)
        return;
    std::string name;
    std::error_code error;
    const FolderHandle parent = parentOf(path, name, error);
    const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
    if (error || !isOwnFolder(folder))
        return;
    const auto names = namesIn(folder.fd());
    if (!names || names->size() > 1 || (names->size() == 1 && names->front() != stampFileName()))
        return;
    const bool stamped = names->size() == 1;
    const auto identity = folder.identity();
    if (stamped && ::unlinkat(folder.fd(), stampFileName().c_str(), 0) != 0 && errno != ENOENT)
        return;
    if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) != 0) {
        // Something came in meanwhile: the folder stays, and is the run's as before.
        if (stamped)
            writeStampIn(folder);
        return;
    }
    _ownFolders.erase(*identity);
    _stamped.erase(std::remove_if(_stamped.begin(), _stamped.end(),
                                  [&](const StampedFolder& stamp) { return stamp.identity == *identity; }),
                   _stamped.end());
}

// ---------------------------------------------------------------- the end of the run

void DestinationClaim::finish() {
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return;
    // The marker first: once it went, the output is finished. A stamp that stays after it (a kill, a
    // disk turned read-only) keeps its folder refused, never a finished output taken back.
    step("commit");
    commitMarker();
    _state = State::finished;
    std::string failure;
    removeStamps(failure);
    if (!failure.empty())
        throw cannotWriteError(_folder, failure);
}

bool DestinationClaim::discard() {
    std::lock_guard lock(_mutex);
    if (_state == State::finished || _state == State::discarded)
        return true;
    if (_state == State::abandoned)
        return false;
    const bool removed = takeBackLocked();
    _state = State::discarded;
    _markerFd.reset();
    return removed;
}

bool DestinationClaim::takeBackLocked() {
    // SQLite's files beside a database the run made, while it is still the run's: a journal left would
    // otherwise be played back into whatever is put at that name later.
    for (const auto& database : _databases) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(database, name, error);
        const auto identity = error ? std::nullopt : identityAt(parent.fd(), name);
        if (!identity || !_ownFiles.count(*identity))
            continue;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string side = name + suffix;
            struct stat status {};
            if (::fstatat(parent.fd(), side.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode))
                ::unlinkat(parent.fd(), side.c_str(), 0);
        }
    }
    const TreeRemoval rule{[this](const FileIdentity& identity, bool isFolder) {
                               const bool own =
                                   isFolder ? _ownFolders.count(identity) > 0 : _ownFiles.count(identity) > 0;
                               if (own && !isFolder)
                                   step("remove");
                               return own;
                           },
                           unfinished_output::stampName};
    TreeRemovalOutcome outcome;
    if (_folderHandle.isOpen())
        outcome = removeOwnedContents(_folderHandle, rule);
    for (auto it = _stamped.rbegin(); it != _stamped.rend(); ++it) {
        if (relativeInside(it->path))
            continue;
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(it->path, name, error);
        if (error)
            continue;
        auto other = removeOwnedEntry(parent, name, rule);
        if (!other.removed && outcome.removed)
            outcome = std::move(other);
    }
    if (!outcome.removed) {
        // What stayed (a disk turned read-only) stays marked as unfinished.
        QUOR_CATALOG_LOG(LogLevel::error, "discard()", "What the run made stays: {}", outcome.failure);
        return false;
    }
    try {
        if (_madeFolder && namesIn(_folderHandle.fd()).value_or(std::vector<std::string>{"?"}) ==
                               std::vector<std::string>{markerFileName()}) {
            // Its marker last, then the folder itself, only while its name still leads to it.
            std::string name;
            std::error_code error;
            const FolderHandle parent = FolderHandle::open(_folder.parent_path(), error);
            if (::unlinkat(_folderHandle.fd(), markerFileName().c_str(), 0) != 0 && errno != ENOENT)
                throw cannotWriteError(unfinished_output::markerIn(_folder), systemText(errno));
            if (!error && identityAt(parent.fd(), _folder.filename().string()) == _folderHandle.identity())
                ::unlinkat(parent.fd(), _folder.filename().c_str(), AT_REMOVEDIR);
        } else {
            commitMarker();
        }
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "discard()", "{}", error.what());
        return false;
    }
    for (auto it = _madeParents.rbegin(); it != _madeParents.rend(); ++it)
        ::rmdir(it->c_str()); // only when empty: whatever else is in one is not the run's
    return true;
}

void DestinationClaim::abandon() {
    std::lock_guard lock(_mutex);
    _markerFd.reset();
    if (_state == State::holding)
        _state = State::abandoned;
}

bool DestinationClaim::isOver() const {
    std::lock_guard lock(_mutex);
    return _state != State::holding;
}

} // namespace quor

// The claim's life: claiming a folder, its marker, the commit point, the take-back, and the lifecycle
// every writer shares. The places a run makes are DestinationPlaces.cpp's.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/FileSystem/TreeRemoval.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::MarkedPlace;
using unfinished_output::MarkerReading;
using unfinished_output::PlaceKind;
using unfinished_output::UnfinishedPlace;

namespace {

const std::string& markerFileName() {
    static const std::string name(unfinished_output::markerName);
    return name;
}

const std::string& stampFileName() {
    static const std::string name(unfinished_output::stampName);
    return name;
}

// The exclusive lock of a marker; 0, else the errno (EWOULDBLOCK: a run holds it). A reader that
// looks whether a run still holds a marker takes a shared lock for a moment: a few short tries ride
// that out, a running conversion's lock does not go.
int takeMarkerLock(int fd) {
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || attempt >= 20)
            return error;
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

std::atomic<DestinationClaim::FlushWay>& flushWay() {
    static std::atomic<DestinationClaim::FlushWay> way{DestinationClaim::FlushWay::chosen};
    return way;
}

// Whether `count` files and folders of the run's go to the disk one by one rather than with one flush
// of the whole disk (where the disk does one). `found` says whether they are found without walking a
// tree of the user's (a merge into the user's folders would look at every file of theirs).
bool flushesOneByOne(std::size_t count, bool found = true) {
    const auto way = flushWay().load();
    return way == DestinationClaim::FlushWay::fileByFile ||
           (way == DestinationClaim::FlushWay::chosen && found &&
            count <= DestinationClaim::mostFlushedOneByOne);
}

} // namespace

void DestinationClaim::setStepHook(std::function<void(std::string_view step)> hook) {
    std::lock_guard lock(stepHookMutex());
    stepHook() = std::move(hook);
}

void DestinationClaim::setFlushWay(FlushWay way) {
    flushWay() = way;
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
        _markerWriting.reset();
        if (_state == State::holding)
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
            // The disk first: what its refusal of the marker's lines says names it.
            claim->lookAtDisk();
            claim->startMarker();
            claim->settleDisk();
            return claim;
        }
        try {
            claim->makeClaimedFolder({claim->_folder.filename().string()});
            claim->lookAtDisk();
            claim->settleDisk();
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
        throw claim_texts::cannotWrite(claim->_folder.parent_path(), error);
    // A folder made new holds nothing of anyone's; only where it lies can be what a run left.
    if (const auto unfinished = unfinished_output::unfinishedPlaceOf(claim->_folder.parent_path()))
        throw DestinationClaimError::unfinished(*unfinished);
    std::vector<std::string> candidates{name};
    for (int number = 1; number < 1000; ++number)
        candidates.push_back(name + "-" + std::to_string(number));
    claim->makeClaimedFolder(candidates);
    claim->lookAtDisk();
    claim->settleDisk();
    return claim;
}

void DestinationClaim::lookAtDisk() {
    _disk = diskFactsOf(_folderHandle.fd(), _tag);
    _naming = wholeNamingOf(_disk);
    _keysByPlace = !_disk.stableInodes;
    // The claimed folder the claim made was noted before the disk was known.
    if (_madeFolder) {
        _ownFolders.clear();
        noteOwnFolder(_folderHandle);
    }
}

void DestinationClaim::settleDisk() {
    if (_disk.appendsToReopenedFiles)
        _markerWriting.reset();
    if (_naming != WholeNaming::inPlace)
        return;
    // A run whose files are filled at their final names says so, so that a kill's leftover says its
    // files may be cut short; without that line the claim holds nothing.
    try {
        appendLocked(unfinished_output::inPlaceLine(_run));
    } catch (...) {
        takeBackLocked();
        _state = State::discarded;
        _markerFd.reset();
        _markerWriting.reset();
        throw;
    }
}

std::string DestinationClaim::reasonOf(int error, std::string_view name) const {
    return destination_files::reasonOf(error, _disk, _folder, name);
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
        throw claim_texts::cannotWrite(_folder, error);
    return true;
}

void DestinationClaim::holdExistingMarker() {
    const fs::path marker = unfinished_output::markerIn(_folder);
    const int folderFd = _folderHandle.fd();
    const auto first = unfinished_output::readMarkerAt(folderFd, _folder);
    if (first.state == MarkerReading::State::absent)
        return;
    if (first.state != MarkerReading::State::marker)
        throw claim_texts::notMarker(marker, claim_texts::markerReadingText(first));
    if (first.marker.earlierForm)
        throw claim_texts::earlierMarker(marker);
    // Lines this version cannot read (a later version's, or damaged) may hold what it would take for
    // nothing: the marker is another run's to read.
    if (!first.marker.isReadWhole())
        throw claim_texts::unreadMarker(marker);
    FileDescriptor held(
        ::openat(folderFd, markerFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!held.isOpen())
        throw claim_texts::notMarker(marker, std::strerror(errno));
    if (const int error = takeMarkerLock(held.get())) {
        if (error == EWOULDBLOCK)
            throw claim_texts::held(_folder);
        // Without its lock a marker cannot keep a second run out: the folder is not claimed.
        throw claim_texts::cannotLock(_folder, error);
    }
    // Read again under the lock: its last holder may have added to it, or another claim taken it.
    const auto locked = unfinished_output::readMarkerAt(folderFd, _folder);
    const auto atName = identityAt(folderFd, markerFileName());
    const auto heldIdentity = identityOf(held.get());
    if (locked.state != MarkerReading::State::marker || !atName || atName != heldIdentity)
        throw claim_texts::held(_folder);
    if (!locked.marker.isReadWhole())
        throw claim_texts::unreadMarker(marker);
    struct stat status {};
    ::fstat(held.get(), &status);
    _markerSize = static_cast<std::size_t>(status.st_size);
    char last = '\n';
    _markerLineEnded =
        _markerSize == 0 ||
        (::pread(held.get(), &last, 1, static_cast<off_t>(_markerSize - 1)) == 1 && last == '\n');
    _markerFd = std::move(held);
    _existing = locked.marker;
    for (const auto& place : _existing.outside)
        if (_existing.listsUnfinished(place.run))
            _foreignOutside.push_back(place);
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

std::optional<UnfinishedPlace> DestinationClaim::foreignPlaceAt(const fs::path& path) const {
    for (const auto& place : _foreign) {
        const fs::path at = place.path == "." ? _folder : _folder / place.path;
        if (!isPathInside(path, at))
            continue;
        UnfinishedPlace found;
        found.path = at;
        found.writer = _existing.writerOf(place.run);
        found.listedBy = unfinished_output::markerIn(_folder);
        found.mayHoldCutFiles = _existing.writesInPlace(place.run);
        if (_folderHandle.isOpen())
            unfinished_output::judgeAt(_folderHandle.fd(), place, found);
        return found;
    }
    return std::nullopt;
}

void DestinationClaim::refuseLeftovers(const std::vector<PlannedPlace>& planned) const {
    std::vector<fs::path> looked{_folder};
    for (const auto& place : planned)
        looked.push_back(normalPath(place.path));
    // The claimed folder itself, when it holds only what a killed run made, is named last: that run's
    // folders beside it depend on its marker to say whose they are, so that the texts lead the
    // photographer to remove them first.
    std::optional<unfinished_output::UnfinishedPlace> claimedLast;
    for (const auto& path : looked) {
        // What the claimed folder's marker lists of runs that did not finish.
        if (relativeInside(path))
            if (const auto place = foreignPlaceAt(path)) {
                if (place->path == _folder &&
                    place->made == unfinished_output::UnfinishedPlace::Made::itsOwn) {
                    claimedLast = place;
                    continue;
                }
                throw DestinationClaimError::unfinished(*place);
            }
        // Everywhere else: a stamp, or a marker of any folder above.
        if (const auto unfinished = unfinished_output::unfinishedPlaceOf(path, _folder))
            throw DestinationClaimError::unfinished(*unfinished);
    }
    if (claimedLast)
        throw DestinationClaimError::unfinished(*claimedLast);
    // A link on the way to a place is refused before anything is made: below the claimed folder every
    // component, outside it the place itself (its parent is the user's choice).
    for (const auto& place : planned) {
        const fs::path path = normalPath(place.path);
        if (!isPathInside(path, _folder)) {
            if (isLinkAt(AT_FDCWD, path.string()))
                throw claim_texts::link(path);
            continue;
        }
        fs::path reached = _folder;
        for (const auto& component : componentsBelow(path, _folder)) {
            reached /= component;
            if (isLinkAt(AT_FDCWD, reached.string()))
                throw claim_texts::link(reached);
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
    if (_markerSize == 0 || _existing.listsNothing()) {
        // A marker whose first line a kill cut lists nothing (and every line of it was read): it
        // starts again.
        FileDescriptor writing(
            ::openat(_folderHandle.fd(), markerFileName().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!writing.isOpen() || ::ftruncate(writing.get(), 0) != 0)
            throw claim_texts::cannotWrite(_folder, errno);
        _markerSize = 0;
        _markerLineEnded = true;
        lines = unfinished_output::headerLine();
    }
    lines += unfinished_output::runLine({_run, _writer});
    // What was found gone says only that it refuses nothing more: left out where the marker has no
    // room for it (a later run looks again).
    for (const auto& place : _gone) {
        const std::string gone = unfinished_output::goneLine(place);
        if (_markerSize + lines.size() + gone.size() + 1 > unfinished_output::maximumMarkerBytes / 2)
            break;
        lines += gone;
    }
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
    const auto dropParents = [this] {
        for (auto it = _madeParents.rbegin(); it != _madeParents.rend(); ++it)
            ::rmdir(it->c_str()); // only when empty: whatever else is in one is not the run's
        _madeParents.clear();
    };
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0755) == 0) {
            _madeParents.push_back(*it);
        } else if (errno != EEXIST) {
            const int error = errno;
            dropParents();
            throw claim_texts::cannotWrite(*it, error);
        }
    }
    std::error_code error;
    const FolderHandle parent = FolderHandle::open(parentPath, error);
    if (error) {
        dropParents();
        throw claim_texts::cannotWrite(parentPath, error);
    }
    // The folder at its name, then its marker in it at once: a kill between the two leaves an empty
    // folder, which holds nothing to be taken for a catalog, and nothing hidden.
    std::optional<std::string> taken;
    for (const auto& candidate : candidates) {
        if (::mkdirat(parent.fd(), candidate.c_str(), 0755) == 0) {
            taken = candidate;
            break;
        }
        if (errno != EEXIST) {
            const int failure = errno;
            dropParents();
            throw claim_texts::cannotWrite(parentPath / candidate, failure);
        }
    }
    if (!taken) {
        dropParents();
        throw claim_texts::taken(_folder);
    }
    _folder = parentPath / *taken;
    FolderHandle made = parent.child(*taken, error);
    try {
        if (error)
            throw claim_texts::cannotWrite(_folder, error);
        _folderHandle = made;
        createMarkerIn(made, unfinished_output::headerLine() + unfinished_output::runLine({_run, _writer}) +
                                 unfinished_output::placeLine({_run, PlaceKind::folder, ".", std::nullopt}));
    } catch (...) {
        _markerFd.reset();
        _markerWriting.reset();
        _folderHandle = FolderHandle();
        // Only while it is the folder made, and empty.
        if (!error && identityAt(parent.fd(), *taken) == made.identity())
            ::unlinkat(parent.fd(), taken->c_str(), AT_REMOVEDIR);
        dropParents();
        throw;
    }
    durable::syncFolder(parent.fd());
    _madeFolder = true;
    noteOwnFolder(_folderHandle);
    noteDisk(parent);
}

// ---------------------------------------------------------------- the marker

void DestinationClaim::createMarkerIn(const FolderHandle& folder, const std::string& text) {
    FileDescriptor writing(::openat(folder.fd(), markerFileName().c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!writing.isOpen()) {
        if (errno == EEXIST)
            throw claim_texts::held(folder.path());
        throw claim_texts::cannotWrite(folder.path(), errno);
    }
    const auto made = identityOf(writing.get());
    // The marker this call made goes again when it cannot be the run's.
    const auto fail = [&](DestinationClaimError failure) {
        if (made && identityAt(folder.fd(), markerFileName()) == made)
            ::unlinkat(folder.fd(), markerFileName().c_str(), 0);
        throw failure;
    };
    // The lock is held through a descriptor that only reads: a file open for writing for the whole run
    // would keep its disk from being turned read-only, as a failing disk may have to be.
    FileDescriptor held(::openat(folder.fd(), markerFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!held.isOpen())
        fail(claim_texts::cannotWrite(folder.path(), errno));
    if (const int lockError = takeMarkerLock(held.get())) {
        // Another claim took the empty marker first: it is that run's now.
        if (lockError == EWOULDBLOCK)
            throw claim_texts::held(folder.path());
        fail(claim_texts::cannotLock(folder.path(), lockError));
    }
    // One write: a kill cannot cut it, and a marker made but never written lists nothing.
    if (auto why = durable::writeAll(writing.get(), text))
        fail(claim_texts::cannotWrite(folder.path(), why));
    if (auto why = durable::syncFile(writing.get()))
        fail(claim_texts::cannotWrite(folder.path(), why));
    // Kept until the disk is known: where a file opened again takes no more at its end, the run's lines
    // are written through it.
    _markerWriting = std::move(writing);
    if (auto why = durable::syncFolder(folder.fd()))
        fail(claim_texts::cannotWrite(folder.path(), why));
    _markerFd = std::move(held);
    _markerSize = text.size();
    _markerLineEnded = true;
}

void DestinationClaim::appendLocked(const std::string& text, bool flush) {
    if (!_markerFd.isOpen())
        throw claim_texts::cannotWrite(_folder, std::string("the run holds no marker"));
    // A last line a kill cut is ended first, so that this run's first line stays a line of its own,
    // and said to be cut, so that no later run takes it for a line it cannot read.
    const std::string lines = _markerLineEnded ? text : unfinished_output::cutLine(_run) + text;
    if (_markerSize + lines.size() > unfinished_output::maximumMarkerBytes)
        throw claim_texts::cannotWrite(_folder, std::string("too many places for one marker"));
    // FAT through FUSE writes no more at the end of a file opened again: there the run writes through the
    // descriptor that made its marker.
    FileDescriptor appending(_markerWriting.isOpen()
                                 ? ::fcntl(_markerWriting.get(), F_DUPFD_CLOEXEC, 0)
                                 : ::openat(_folderHandle.fd(), markerFileName().c_str(),
                                            O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!appending.isOpen())
        throw claim_texts::cannotWrite(_folder, errno, *this);
    if (identityOf(appending.get()) != identityOf(_markerFd.get()))
        throw claim_texts::cannotWrite(_folder,
                                       std::string("its marker is no longer the one this run wrote"));
    std::error_code written = durable::writeAll(appending.get(), lines);
    if (written)
        throw claim_texts::cannotWrite(_folder, written, *this);
    // On the disk before anything it lists is made: a disk that fails or loses power during the run
    // must not keep the run's output and lose its marker's line.
    if (flush)
        if (auto error = durable::syncFile(appending.get()))
            throw claim_texts::cannotWrite(_folder, error, *this);
    if (::close(appending.release()) != 0)
        throw claim_texts::cannotWrite(_folder, errno, *this);
    _markerSize += lines.size();
    _markerLineEnded = true;
}

void DestinationClaim::commitMarker() {
    const int folderFd = _folderHandle.fd();
    bool othersLeft = false;
    for (const auto& place : _foreign) {
        struct stat status {};
        othersLeft = othersLeft || place.path == "." ||
                     ::fstatat(folderFd, place.path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // A folder another run made outside, while it still holds that run's stamp: the stamp depends on
    // this marker to say that its run did not finish.
    for (const auto& place : _foreignOutside) {
        const auto stamp = unfinished_output::readMarker(place.path, unfinished_output::stampName);
        othersLeft = othersLeft || (stamp.state == MarkerReading::State::marker &&
                                    !stamp.marker.runs.empty() && stamp.marker.runs.front().run == place.run);
    }
    // A folder of someone else's another run copied into, while it still holds that run's list: the
    // list depends on this marker to say that its run did not finish.
    for (const auto& place : _existing.into) {
        if (!_existing.listsUnfinished(place.run))
            continue;
        const fs::path at = place.path.is_absolute() ? place.path : (_folder / place.path).lexically_normal();
        const auto list = unfinished_output::readMarker(at, unfinished_output::copiesListName);
        othersLeft = othersLeft || (list.state == MarkerReading::State::marker && !list.marker.runs.empty() &&
                                    list.marker.runs.front().run == place.run);
    }
    // A run that made more folders than it listed: their stamps depend on this marker, wherever they are.
    for (const auto& run : _existing.trees)
        othersLeft = othersLeft || _existing.listsUnfinished(run);
    if (othersLeft) {
        appendLocked(unfinished_output::doneLine(_run));
    } else {
        if (!unlinkMarker() && errno != ENOENT)
            throw claim_texts::cannotWrite(_folder, errno, *this);
        if (auto why = durable::syncFolder(folderFd))
            throw claim_texts::cannotWrite(_folder, why, *this);
    }
    _markerFd.reset();
    _markerWriting.reset();
}

bool DestinationClaim::unlinkMarker() {
    const int folderFd = _folderHandle.fd();
    if (!_disk.hidesRemovedOpenFiles)
        return ::unlinkat(folderFd, markerFileName().c_str(), 0) == 0;
    // The disk keeps a file that goes while it is open under a hidden name of its own until it is
    // closed, which would keep the claimed folder from going: the lock goes first, and the name only
    // while it still holds the marker the run held.
    const auto held = _markerFd.isOpen() ? identityOf(_markerFd.get()) : std::nullopt;
    _markerFd.reset();
    _markerWriting.reset();
    if (held && identityAt(folderFd, markerFileName()) != held) {
        errno = ENOENT;
        return false;
    }
    return ::unlinkat(folderFd, markerFileName().c_str(), 0) == 0;
}

// ---------------------------------------------------------------- the end of the run

void DestinationClaim::finish(const FinishProgress& progress) {
    FlushPlan plan;
    {
        std::lock_guard lock(_mutex);
        if (_state != State::holding)
            return;
        if (!_unfinishable.empty())
            throw claim_texts::cannotWrite(_folder, _unfinishable);
        step("sync");
        plan = flushPlanLocked();
    }
    // Every byte the run wrote is on the disk before the marker lets go: a power cut or a disk pulled
    // out just after "completed" must not leave a finished catalog of empty files. Flushed without the
    // claim held: on a slow disk this takes a while, and the window asks the claim what it holds.
    try {
        flushWritten(plan, progress);
    } catch (const DestinationClaimError&) {
        // A take-back that came meanwhile (the run was cancelled) removed what the flush was reaching.
        if (isOver())
            throw DestinationClaimError(claim_texts::runEnded(), DestinationClaimError::Kind::cancelled);
        throw;
    }
    std::unique_lock lock(_mutex);
    if (_state != State::holding)
        throw DestinationClaimError(claim_texts::runEnded(), DestinationClaimError::Kind::cancelled);
    // A folder moved away during the run took part of the output with it: no finished output.
    checkStampedInPlace();
    if (progress.mayCommit) {
        // Asked without the claim held: what it writes of the run's last files goes through writeFile().
        lock.unlock();
        const bool may = progress.mayCommit();
        lock.lock();
        if (_state != State::holding)
            throw claim_texts::cannotWrite(_folder, claim_texts::runEnded());
        if (!may)
            throw DestinationClaimError(claim_texts::runEnded(), DestinationClaimError::Kind::cancelled);
    }
    // The commit point: once the marker went, the output is finished, and its stamps are inert.
    step("commit");
    commitMarker();
    _state = State::finished;
    removeStamps();
}

DestinationClaim::FlushPlan DestinationClaim::flushPlanLocked() const {
    FlushPlan plan;
    plan.disks = _disks;
    plan.stamped = _stamped;
    for (const auto& [key, state] : _ownFiles) {
        plan.files.insert(key);
        plan.written += state.size;
    }
    plan.files.insert(_ownSideFiles.begin(), _ownSideFiles.end());
    return plan;
}

std::error_code DestinationClaim::syncDiskSaying(const FolderHandle& folder, std::uint64_t written,
                                                 bool& honoured, const FinishProgress& progress) const {
    if (!progress.flushing)
        return durable::syncDisk(folder.fd(), honoured);
    // The flush on a thread of its own, and what the kernel still holds to write said meanwhile from
    // this one: a fair measure of what is left of the run's bytes, for the one look it costs.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::error_code error;
    bool flushed = true;
    std::thread flush([&] {
        bool honouredHere = true;
        const std::error_code failure = durable::syncDisk(folder.fd(), honouredHere);
        std::lock_guard lock(mutex);
        error = failure;
        flushed = honouredHere;
        done = true;
        ended.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; })) {
            lock.unlock();
            const auto pending = durable::bytesOnTheirWay();
            progress.flushing(std::min(written, pending.value_or(written)), written);
            lock.lock();
        }
    }
    flush.join();
    honoured = flushed;
    return error;
}

void DestinationClaim::flushWritten(const FlushPlan& plan, const FinishProgress& progress) const {
    std::uint64_t left = plan.written;
    if (progress.flushing)
        progress.flushing(left, plan.written);
    const auto claimed = _folderHandle.identity();
    const bool oneByOne = flushesOneByOne(plan.files.size() + plan.stamped.size(), _madeFolder);
    for (const auto& [device, folder] : plan.disks) {
        bool honoured = true;
        if (!oneByOne) {
            if (const auto error = syncDiskSaying(folder, left, honoured, progress))
                throw claim_texts::cannotWrite(folder.path(), error, *this);
            if (honoured)
                continue;
        }
        // A disk that flushes no other way: each file and folder the run wrote on it, one by one.
        const bool claimedHere = claimed && claimed->device == device;
        if (claimedHere)
            flushOwnTree(_folderHandle, plan, left, progress);
        for (const auto& stamped : plan.stamped) {
            if (relativeInside(stamped.path) || stamped.identity.device != device)
                continue;
            std::string name;
            std::error_code error;
            const FolderHandle parent = parentOf(stamped.path, name, error);
            const FolderHandle made = error ? FolderHandle() : parent.child(name, error);
            if (!error && folderKey(made) == stamped.identity) {
                flushOwnTree(made, plan, left, progress);
                if (const auto why = durable::syncFolder(parent.fd()))
                    throw claim_texts::cannotWrite(parent.path(), why, *this);
            }
        }
        if (_madeFolder && claimedHere)
            if (const auto why = durable::syncFolder(_folder.parent_path()))
                throw claim_texts::cannotWrite(_folder.parent_path(), why, *this);
    }
    if (progress.flushing)
        progress.flushing(0, plan.written);
}

void DestinationClaim::flushOwnTree(const FolderHandle& folder, const FlushPlan& plan, std::uint64_t& left,
                                    const FinishProgress& progress) const {
    const auto device = folder.identity() ? folder.identity()->device : 0;
    for (const auto& name : namesIn(folder.fd()).value_or(std::vector<std::string>{})) {
        const auto entry = entryAt(folder.fd(), name);
        if (!entry || entry->identity.device != device)
            continue;
        if (entry->isFolder) {
            std::error_code error;
            const FolderHandle child = folder.child(name, error);
            if (!error)
                flushOwnTree(child, plan, left, progress);
            continue;
        }
        const bool own = plan.files.count(keyAt(entry->identity, folder.fd(), name)) > 0 ||
                         name == stampFileName() || name == markerFileName();
        if (!own || !entry->isRegular)
            continue;
        FileDescriptor file(
            ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.isOpen())
            throw claim_texts::cannotWrite(folder.path() / name, errno, *this);
        if (const auto why = durable::syncFile(file.get()))
            throw claim_texts::cannotWrite(folder.path() / name, why, *this);
        left -= std::min(left, entry->state.size);
        if (progress.flushing)
            progress.flushing(left, plan.written);
    }
    if (const auto why = durable::syncFolder(folder.fd()))
        throw claim_texts::cannotWrite(folder.path(), why, *this);
}

bool DestinationClaim::isStampedFolder(const StampedFolder& stamped, const FolderHandle& folder) const {
    const auto key = folderKey(folder);
    return key && *key == stamped.identity && (key->isWhole() || holdsOwnStamp(*key, folder.fd(), {}));
}

void DestinationClaim::checkStampedInPlace() const {
    for (const auto& stamped : _stamped) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(stamped.path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        if (error || !isStampedFolder(stamped, folder))
            throw claim_texts::cannotWrite(
                stamped.path, localized("DestinationClaim.Error.Moved",
                                        "Why the output of a conversion cannot be finished: a folder it "
                                        "made was moved or removed while it ran",
                                        "it is no longer where the conversion made it, so the output is "
                                        "not whole"));
    }
}

void DestinationClaim::removeStamps() {
    // The records of what the run made in its folders go first: a stamp left without its record (a
    // kill between the two) only makes a later text more cautious.
    std::vector<FolderHandle> unstamped = removeMadeLists();
    for (auto it = _stamped.rbegin(); it != _stamped.rend(); ++it) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(it->path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        // A folder that went since, or that is another now, holds no stamp of the run's.
        if (error || !isStampedFolder(*it, folder))
            continue;
        step("stamp");
        if (::unlinkat(folder.fd(), stampFileName().c_str(), 0) == 0)
            unstamped.push_back(folder);
        else if (errno != ENOENT)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The stamp of {} stays, inert: {}",
                             it->path.string(), destination_files::reasonOf(errno));
    }
    // The lists of copies in the user's folders go with the stamps.
    for (auto& folder : removeCopiesLists())
        unstamped.push_back(std::move(folder));
    // The stamps' removal is on the disk before the run says it completed: a stamp left by a power
    // cut is inert where the output lies, but a copy of the output (a backup, a move to another disk)
    // would carry it as the stamp of a folder copied halfway, refused for good. Each folder's entries,
    // or one flush of each disk where they are many.
    std::map<std::uint64_t, std::vector<const FolderHandle*>> byDisk;
    for (const auto& folder : unstamped)
        if (const auto identity = folder.identity())
            byDisk[identity->device].push_back(&folder);
    for (const auto& [device, folders] : byDisk) {
        bool honoured = false;
        std::error_code error;
        if (!flushesOneByOne(folders.size()))
            error = durable::syncDisk(folders.front()->fd(), honoured);
        if (!error && !honoured)
            for (const FolderHandle* folder : folders)
                if (!error)
                    error = durable::syncFolder(folder->fd());
        if (error)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()",
                             "The removal of the run's stamps may not be on the disk: {}", error.message());
    }
}

bool DestinationClaim::discard() {
    std::lock_guard lock(_mutex);
    if (_state == State::finished)
        return true;
    // A second take-back (the application's clean-up after the writer's own) answers as the first:
    // what stayed then is still there, and still said.
    if (_state == State::discarded)
        return _allTakenBack;
    if (_state == State::abandoned)
        return false;
    const bool removed = takeBackLocked();
    _allTakenBack = removed;
    _state = State::discarded;
    _markerFd.reset();
    _markerWriting.reset();
    return removed;
}

std::vector<std::string> DestinationClaim::kept() const {
    std::lock_guard lock(_mutex);
    // A few names, then how many more: the log has them all.
    const auto named = [](const std::vector<fs::path>& paths) {
        std::string names;
        for (std::size_t i = 0; i < paths.size() && i < 5; ++i)
            names += (i ? ", " : "") + paths[i].string();
        if (paths.size() > 5)
            names += fillLocalizedFormat(localized("DestinationClaim.Kept.More",
                                                   "The end of a list of kept files cut short. Takes 1 "
                                                   "parameter: %@ how many more",
                                                   " and %@ more"),
                                         {std::to_string(paths.size() - 5)});
        return names;
    };
    std::vector<std::string> lines;
    if (!_keptChanged.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.Changed",
                      "What a cancelled or failed conversion kept of its output: files and folders another "
                      "program changed while it ran. Takes 2 parameters: %@ how many, %@ their names",
                      "kept: %@ files changed by another program during the run, still marked as "
                      "unfinished: %@"),
            {std::to_string(_keptChanged.size()), named(_keptChanged)}));
    if (!_keptMoved.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.Moved",
                      "What a cancelled or failed conversion kept of its output: folders moved or removed "
                      "while it ran. Takes 2 parameters: %@ how many, %@ their names",
                      "kept: %@ folders the conversion made are no longer where it made them (moved or "
                      "removed during the run); what they hold stays marked as unfinished wherever it is: "
                      "%@"),
            {std::to_string(_keptMoved.size()), named(_keptMoved)}));
    if (!_keptReplaced.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.Replaced",
                      "What a cancelled or failed conversion left as it was: folders of someone else's at "
                      "the places of folders it made, which were moved or removed while it ran. Takes 2 "
                      "parameters: %@ how many, %@ their places",
                      "left as they are: %@ folders put where folders the conversion made were, which are "
                      "not the conversion's (its own were moved or removed during the run; what they hold "
                      "stays marked as unfinished wherever it is): %@"),
            {std::to_string(_keptReplaced.size()), named(_keptReplaced)}));
    if (!_keptFailure.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.NotRemoved",
                      "What a cancelled or failed conversion kept of its output: what could not be "
                      "removed. Takes 1 parameter: %@ the first of it and why",
                      "kept: what could not be removed, still marked as unfinished: %@"),
            {_keptFailure}));
    if (!_keptSideFiles.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.SideFiles",
                      "What a cancelled or failed conversion left as it was beside its catalog: files of "
                      "another program at the names of its database's journals. Takes 1 parameter: %@ "
                      "their names",
                      "left as they are: %@, put beside the catalog's database during the run"),
            {named(_keptSideFiles)}));
    return lines;
}

void DestinationClaim::settleDatabases() {
    // What SQLite wrote into a database of the run's is the run's writing: the run holds the file as
    // its connections left it. Of its -journal, -wal and -shm files only those its connections made go:
    // one left would otherwise be played back into whatever is put at that name later; anyone else's
    // stays as it is.
    for (const auto& database : _databases) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(database, name, error);
        const auto entry = error ? std::nullopt : entryAt(parent.fd(), name);
        const auto own = entry ? _ownFiles.find(keyAt(entry->identity, parent.fd(), name)) : _ownFiles.end();
        if (own == _ownFiles.end())
            continue;
        noteOwnFileAt(*entry, parent.fd(), name, PlaceKind::database);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string side = name + suffix;
            const auto sideEntry = entryAt(parent.fd(), side);
            if (!sideEntry)
                continue;
            const FileIdentity sideKey = keyAt(sideEntry->identity, parent.fd(), side);
            if (sideEntry->isRegular && isOwnSideFile(*sideEntry, parent, side)) {
                if (::unlinkat(parent.fd(), side.c_str(), 0) == 0)
                    _ownSideFiles.erase(sideKey);
            } else {
                _keptSideFiles.push_back(parent.path() / side);
            }
        }
    }
}

fs::path DestinationClaim::normalPath(const fs::path& requested) {
    std::error_code error;
    fs::path path = fs::absolute(requested, error).lexically_normal();
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

TreeRemoval DestinationClaim::ownRemoval(bool stepping) {
    TreeRemoval rule;
    rule.owns = [this, stepping](const FileEntry& entry, int folderFd, const std::string& name) {
        // The record of what the run made in a folder of its own goes with what it names.
        if (name == unfinished_output::madeListName && entry.isRegular) {
            const auto folder = identityOf(folderFd);
            const auto record = folder ? _madeLists.find(keyOfOpen(*folder, folderFd)) : _madeLists.end();
            if (record != _madeLists.end() &&
                isOwnSideFile(entry, record->second.identity, record->second.size)) {
                record->second.open.reset();
                return Owned::yes;
            }
        }
        const Owned owned = proofOf(entry, folderFd, name);
        if (stepping && owned == Owned::yes && !entry.isFolder)
            step("remove");
        return owned;
    };
    rule.removed = [this](const FileEntry& entry, int folderFd, const std::string& name) {
        const FileIdentity key = keyAt(entry.identity, folderFd, name);
        if (entry.isFolder) {
            _ownFolders.erase(key);
            _stamps.erase(key);
        } else {
            _ownFiles.erase(key);
            _fingerprints.erase(key);
        }
    };
    rule.lastName = unfinished_output::stampName;
    return rule;
}

bool DestinationClaim::takeBackLocked() {
    _keptChanged.clear();
    _keptMoved.clear();
    _keptReplaced.clear();
    _keptFailure.clear();
    _keptSideFiles.clear();
    settleDatabases();
    const TreeRemoval rule = ownRemoval(true);
    TreeRemovalOutcome outcome;
    const auto merge = [&outcome](TreeRemovalOutcome&& other) {
        if (!other.removed && outcome.removed) {
            outcome.removed = false;
            outcome.failure = std::move(other.failure);
        }
        outcome.unproven.insert(outcome.unproven.end(), other.unproven.begin(), other.unproven.end());
    };
    if (_folderHandle.isOpen())
        merge(removeOwnedContents(_folderHandle, rule));
    for (auto it = _stamped.rbegin(); it != _stamped.rend(); ++it) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = parentOf(it->path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        // Where the run made it (the walk judges whose it is, by its stamp where the key cannot).
        if (!error && folderKey(folder) == it->identity) {
            // Those inside the claimed folder were met by the walk above.
            if (!relativeInside(it->path))
                merge(removeOwnedEntry(parent, name, rule));
        } else if (_ownFolders.count(it->identity)) {
            // A folder of the run's that is not where it made it (moved away with what it holds, or
            // removed): what it holds, wherever it is, stays, and so does the marker that its stamp
            // depends on. Another folder at its place now is someone else's.
            if (error)
                _keptMoved.push_back(it->path);
            else
                _keptReplaced.push_back(it->path);
        }
    }
    _keptChanged = std::move(outcome.unproven);
    if (!outcome.removed)
        _keptFailure = outcome.failure;
    if (!outcome.removed || !_keptChanged.empty() || !_keptMoved.empty() || !_keptReplaced.empty()) {
        // What stayed (a disk turned read-only, a file someone changed, a folder moved away) stays
        // marked as unfinished: its stamps and the marker's lines stay.
        QUOR_CATALOG_LOG(LogLevel::error, "discard()", "What the run made stays: {} {} changed, {} moved",
                         outcome.failure, _keptChanged.size(), _keptMoved.size());
        for (const auto& path : _keptChanged)
            QUOR_CATALOG_LOG(LogLevel::info, "discard()", "Kept, changed during the run: {}", path.string());
        return false;
    }
    // Every copy went: the lists that named them go before the marker they depend on.
    for (const auto& folder : removeCopiesLists())
        durable::syncFolder(folder.fd());
    try {
        if (_madeFolder && namesIn(_folderHandle.fd()).value_or(std::vector<std::string>{"?"}) ==
                               std::vector<std::string>{markerFileName()}) {
            // Its marker last, then the folder itself, only while its name still leads to it.
            std::error_code error;
            const FolderHandle parent = FolderHandle::open(_folder.parent_path(), error);
            if (!unlinkMarker() && errno != ENOENT)
                throw claim_texts::cannotWrite(_folder, errno);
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
    _markerWriting.reset();
    if (_state == State::holding)
        _state = State::abandoned;
}

bool DestinationClaim::isOver() const {
    std::lock_guard lock(_mutex);
    return _state != State::holding;
}

// ---------------------------------------------------------------- a writer's claim

void WriterClaim::take(const std::shared_ptr<DestinationClaim>& given, const fs::path& folder,
                       const std::string& writer, const std::vector<PlannedPlace>& planned) {
    reset();
    if (given) {
        // The caller's claim holds the folder the writer's output goes into: that folder is one of the
        // run's places.
        given->checkPlanned(planned);
        given->makeFolder(folder);
        _claim = given;
        _given = true;
        return;
    }
    _claim = DestinationClaim::claim(folder, writer, planned);
}

void WriterClaim::finish() {
    if (_claim && !_given)
        _claim->finish();
    reset();
}

bool WriterClaim::discard() {
    const bool removed = !_claim || _claim->discard();
    reset();
    return removed;
}

void WriterClaim::reset() {
    _claim.reset();
    _given = false;
}

} // namespace quor

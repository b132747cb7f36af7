#include "catalog-library/Catalogs/Conversion/Destination/ClaimMarker.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "core/Base/DurableWrite.h"
#include "core/Utils/Extensions/SafeComponent.h"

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
using unfinished_output::MarkerReading;
using unfinished_output::PlaceKind;
using unfinished_output::UnfinishedPlace;

namespace {

// Past this size of its marker a run lists no more of its folders one by one: the rest of the room is
// for its other lines and for later runs'.
constexpr std::size_t kMostListedBytes = unfinished_output::maximumMarkerBytes * 3 / 4;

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

} // namespace

void ClaimMarker::holdExisting() {
    const fs::path& folderPath = _claimed.path;
    const fs::path marker = unfinished_output::markerIn(folderPath);
    const int folderFd = _claimed.handle.fd();
    const auto first = unfinished_output::readMarkerAt(folderFd, folderPath);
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
    FileDescriptor held(::openat(folderFd, ClaimedFolder::markerFileName().c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!held.isOpen())
        throw claim_texts::notMarker(marker, std::strerror(errno));
    if (const int error = takeMarkerLock(held.get())) {
        if (error == EWOULDBLOCK)
            throw claim_texts::held(folderPath);
        // Without its lock a marker cannot keep a second run out: the folder is not claimed.
        throw claim_texts::cannotLock(folderPath, error);
    }
    // Read again under the lock: its last holder may have added to it, or another claim taken it.
    const auto locked = unfinished_output::readMarkerAt(folderFd, folderPath);
    const auto atName = identityAt(folderFd, ClaimedFolder::markerFileName());
    const auto heldIdentity = identityOf(held.get());
    if (locked.state != MarkerReading::State::marker || !atName || atName != heldIdentity)
        throw claim_texts::held(folderPath);
    if (!locked.marker.isReadWhole())
        throw claim_texts::unreadMarker(marker);
    struct stat status {};
    ::fstat(held.get(), &status);
    _size = static_cast<std::size_t>(status.st_size);
    char last = '\n';
    _lineEnded =
        _size == 0 || (::pread(held.get(), &last, 1, static_cast<off_t>(_size - 1)) == 1 && last == '\n');
    _held = std::move(held);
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

std::optional<UnfinishedPlace> ClaimMarker::foreignPlaceAt(const fs::path& path) const {
    for (const auto& place : _foreign) {
        const fs::path at = place.path == "." ? _claimed.path : _claimed.path / place.path;
        if (!isPathInside(path, at))
            continue;
        UnfinishedPlace found;
        found.path = at;
        found.writer = _existing.writerOf(place.run);
        found.listedBy = unfinished_output::markerIn(_claimed.path);
        found.mayHoldCutFiles = _existing.writesInPlace(place.run);
        if (_claimed.handle.isOpen())
            unfinished_output::judgeAt(_claimed.handle.fd(), place, found);
        return found;
    }
    return std::nullopt;
}

void ClaimMarker::start() {
    const std::string& run = _claimed.run;
    if (!_held.isOpen()) {
        create(_claimed.handle,
               unfinished_output::headerLine() + unfinished_output::runLine({run, _claimed.writer}));
        return;
    }
    // The marker of runs that did not finish: this run's lines follow theirs, and what they left that is
    // no longer there (the user removed it) is written down as gone, so that it refuses nothing more.
    std::string lines;
    if (_size == 0 || _existing.listsNothing()) {
        // A marker whose first line a kill cut lists nothing (and every line of it was read): it
        // starts again.
        FileDescriptor writing(::openat(_claimed.handle.fd(), ClaimedFolder::markerFileName().c_str(),
                                        O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!writing.isOpen() || ::ftruncate(writing.get(), 0) != 0)
            throw claim_texts::cannotWrite(_claimed.path, errno);
        _size = 0;
        _lineEnded = true;
        lines = unfinished_output::headerLine();
    }
    lines += unfinished_output::runLine({run, _claimed.writer});
    // What was found gone says only that it refuses nothing more: left out where the marker has no
    // room for it (a later run looks again).
    for (const auto& place : _gone) {
        const std::string gone = unfinished_output::goneLine(place);
        if (_size + lines.size() + gone.size() + 1 > unfinished_output::maximumMarkerBytes / 2)
            break;
        lines += gone;
    }
    append(lines);
}

void ClaimMarker::create(const FolderHandle& folder, const std::string& text) {
    FileDescriptor writing(::openat(folder.fd(), ClaimedFolder::markerFileName().c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!writing.isOpen()) {
        if (errno == EEXIST)
            throw claim_texts::held(folder.path());
        throw claim_texts::cannotWrite(folder.path(), errno);
    }
    const auto made = identityOf(writing.get());
    // The marker this call made goes again when it cannot be the run's.
    const auto fail = [&](DestinationClaimError failure) {
        if (made && identityAt(folder.fd(), ClaimedFolder::markerFileName()) == made)
            ::unlinkat(folder.fd(), ClaimedFolder::markerFileName().c_str(), 0);
        throw failure;
    };
    // The lock is held through a descriptor that only reads: a file open for writing for the whole run
    // would keep its disk from being turned read-only, as a failing disk may have to be.
    FileDescriptor held(
        ::openat(folder.fd(), ClaimedFolder::markerFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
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
    _writing = std::move(writing);
    if (auto why = durable::syncFolder(folder.fd()))
        fail(claim_texts::cannotWrite(folder.path(), why));
    _held = std::move(held);
    _size = text.size();
    _lineEnded = true;
}

void ClaimMarker::settle() {
    if (_claimed.disk.appendsToReopenedFiles)
        _writing.reset();
}

void ClaimMarker::append(const std::string& text, bool flush) {
    const fs::path& folderPath = _claimed.path;
    if (!_held.isOpen())
        throw claim_texts::cannotWrite(folderPath, std::string("the run holds no marker"));
    // A last line a kill cut is ended first, so that this run's first line stays a line of its own,
    // and said to be cut, so that no later run takes it for a line it cannot read.
    const std::string lines = _lineEnded ? text : unfinished_output::cutLine(_claimed.run) + text;
    if (_size + lines.size() > unfinished_output::maximumMarkerBytes)
        throw claim_texts::cannotWrite(folderPath, std::string("too many places for one marker"));
    // Where the disk writes nothing past the end of a file opened again, through the descriptor that
    // made the marker.
    FileDescriptor appending(_writing.isOpen()
                                 ? ::fcntl(_writing.get(), F_DUPFD_CLOEXEC, 0)
                                 : ::openat(_claimed.handle.fd(), ClaimedFolder::markerFileName().c_str(),
                                            O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!appending.isOpen())
        throw claim_texts::cannotWrite(folderPath, errno, _claimed);
    // Someone else's file at the marker's name is left as it is, and named.
    if (identityOf(appending.get()) != identityOf(_held.get()))
        throw claim_texts::cannotWrite(folderPath, unfinished_output::markerIn(folderPath).string() +
                                                       " is no longer the marker this run wrote, and is "
                                                       "left as it is");
    std::error_code written = durable::writeAll(appending.get(), lines);
    if (written)
        throw claim_texts::cannotWrite(folderPath, written, _claimed);
    // On the disk before anything it lists is made: a disk that fails or loses power during the run
    // must not keep the run's output and lose its marker's line.
    if (flush)
        if (auto error = durable::syncFile(appending.get()))
            throw claim_texts::cannotWrite(folderPath, error, _claimed);
    if (::close(appending.release()) != 0)
        throw claim_texts::cannotWrite(folderPath, errno, _claimed);
    _size += lines.size();
    _lineEnded = true;
}

void ClaimMarker::appendMade(const std::string& lines, const char* operation) {
    try {
        append(lines, false);
    } catch (const DestinationClaimError& failure) {
        QUOR_CATALOG_LOG(LogLevel::warning, operation, "{}", failure.what());
    }
}

void ClaimMarker::listByStampsWhenFull() {
    if (_listsByStamps || _size <= kMostListedBytes)
        return;
    append(unfinished_output::treeLine(_claimed.run));
    _listsByStamps = true;
}

bool ClaimMarker::listFolder(const fs::path& path, const std::optional<fs::path>& relative) {
    if (!_held.isOpen())
        return false;
    if (!relative) {
        append(unfinished_output::outsideLine(_claimed.run, path));
        return true;
    }
    // Past most of the marker's room one line stands for the rest of the folders the run makes in
    // folders of the user's: each of them holds its stamp, flushed, and no run lets go of a marker
    // with such a line while that run is unfinished.
    listByStampsWhenFull();
    if (_listsByStamps)
        return false;
    append(unfinished_output::placeLine({_claimed.run, PlaceKind::folder, *relative, std::nullopt}));
    return true;
}

void ClaimMarker::listInto(const fs::path& place) {
    if (!_held.isOpen())
        return;
    // Past most of the marker's room, its "tree" line keeps the marker for as long as the run is
    // unfinished.
    listByStampsWhenFull();
    if (!_listsByStamps)
        append(unfinished_output::intoLine(_claimed.run, place));
}

void ClaimMarker::commit() {
    const int folderFd = _claimed.handle.fd();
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
        const fs::path at =
            place.path.is_absolute() ? place.path : (_claimed.path / place.path).lexically_normal();
        const auto list = unfinished_output::readMarker(at, unfinished_output::copiesListName);
        othersLeft = othersLeft || (list.state == MarkerReading::State::marker && !list.marker.runs.empty() &&
                                    list.marker.runs.front().run == place.run);
    }
    // A run that made more folders than it listed: their stamps depend on this marker, wherever they are.
    for (const auto& run : _existing.trees)
        othersLeft = othersLeft || _existing.listsUnfinished(run);
    if (othersLeft) {
        append(unfinished_output::doneLine(_claimed.run));
    } else {
        if (!unlink() && errno != ENOENT)
            throw claim_texts::cannotWrite(_claimed.path, errno, _claimed);
        if (auto why = durable::syncFolder(folderFd))
            throw claim_texts::cannotWrite(_claimed.path, why, _claimed);
    }
    release();
}

bool ClaimMarker::unlink() {
    const int folderFd = _claimed.handle.fd();
    // Only while the name still leads to the marker the run holds (held open, no other file takes its
    // number on any disk): a file someone moved over it is not the run's to remove.
    const auto held = _held.isOpen() ? identityOf(_held.get()) : std::nullopt;
    const auto isHeldOne = [&] {
        if (held && identityAt(folderFd, ClaimedFolder::markerFileName()) != held) {
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()",
                             "The marker of {} is not the run's any more: left", _claimed.path.string());
            errno = ENOENT;
            return false;
        }
        return true;
    };
    if (!_claimed.disk.hidesRemovedOpenFiles)
        return isHeldOne() && ::unlinkat(folderFd, ClaimedFolder::markerFileName().c_str(), 0) == 0;
    // The disk keeps a file that goes while it is open under a hidden name of its own until it is
    // closed, which would keep the claimed folder from going: the lock goes first, and the name only
    // while it still holds the marker the run held.
    release();
    return isHeldOne() && ::unlinkat(folderFd, ClaimedFolder::markerFileName().c_str(), 0) == 0;
}

void ClaimMarker::release() {
    _held.reset();
    _writing.reset();
}

} // namespace quor

// The places of a run: the folders it makes with their stamps, the files it puts whole, makes, rewrites
// and removes, the databases and their side files, and the lists of a merge, each a step over the
// claim's parts (what the run made, the marker, the lists, the disks the finish flushes).

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/ClaimFinish.h"
#include "catalog-library/Catalogs/Conversion/Destination/ClaimMarker.h"
#include "catalog-library/Catalogs/Conversion/Destination/CopiesLists.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunOutput.h"
#include "core/Base/DurableWrite.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/TreeRemoval.h"
#include "platform/FileSystem/WholeFile.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::MarkerReading;
using unfinished_output::PlaceKind;

namespace {

constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};

// The extended attributes (names and values) and owner of `name` of the folder open as `folderFd`:
// what a sync or tagging tool changes on a file without touching its bytes or times. Empty when it
// cannot be read.
std::string attributesAt(int folderFd, const std::string& name) {
    const FileDescriptor file(
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0)
        return {};
    std::string attributes = std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + "\n";
    std::vector<char> buffer(1 << 16);
    const ssize_t listed = ::flistxattr(file.get(), buffer.data(), buffer.size());
    if (listed <= 0)
        return attributes;
    const std::string names(buffer.data(), static_cast<std::size_t>(listed));
    for (std::size_t at = 0; at < names.size();) {
        const std::string attribute(names.c_str() + at);
        const ssize_t value = ::fgetxattr(file.get(), attribute.c_str(), buffer.data(), buffer.size());
        attributes +=
            attribute + "=" +
            (value > 0 ? std::string(buffer.data(), static_cast<std::size_t>(value)) : std::string()) + "\n";
        at += attribute.size() + 1;
    }
    return attributes;
}

NameWithout nameWithout(WholeNaming naming) {
    return naming == WholeNaming::link ? NameWithout::linking : NameWithout::renaming;
}

// A path that reaches `name` of the folder open as `folderFd` through that descriptor, wherever the
// folder's own path leads by now (a tool that opens files by name writes into the folder it was
// given, not into what a link put at its path since).
fs::path throughDescriptor(int folderFd, const fs::path& folder, const std::string& name) {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    if (!available)
        return folder / name;
    return fs::path("/proc/self/fd") / std::to_string(folderFd) / name;
}

} // namespace

bool DestinationClaim::madeFile(int fileFd, int folderFd, const std::string& name) {
    const auto entry = entryOf(fileFd);
    if (!entry)
        return false;
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return false;
    _made->noteFile(*entry, fileFd, folderFd, name);
    return true;
}

bool DestinationClaim::isOwnFileAt(int folderFd, const std::string& name) const {
    const auto entry = entryAt(folderFd, name);
    std::lock_guard lock(_mutex);
    return entry && !entry->isFolder && _made->owns(*entry, folderFd, name);
}

bool DestinationClaim::holdsFolder(int folderFd) const {
    const auto entry = entryOf(folderFd);
    std::lock_guard lock(_mutex);
    return entry && entry->isFolder && _made->owns(*entry, folderFd, std::string());
}

std::error_code DestinationClaim::markInPlace(int folderFd, const std::string& name) {
    std::uint64_t line = 0;
    try {
        line = listPlace(folderFd, name);
    } catch (const DestinationClaimError& failure) {
        return {failure.systemError() ? failure.systemError() : EIO, std::generic_category()};
    }
    return awaitListed(folderFd, line);
}

// ---------------------------------------------------------------- lists of copies

std::shared_ptr<CopiesList> DestinationClaim::copiesListOf(int folderFd) const {
    const auto folder = entryOf(folderFd);
    if (!folder)
        return nullptr;
    return _lists->find(_claimed.keyOfOpen(folder->identity, folderFd));
}

std::shared_ptr<CopiesList> DestinationClaim::copiesListLocked(int folderFd) {
    checkLive();
    const auto folder = entryOf(folderFd);
    if (!folder)
        throw claim_texts::cannotWrite(_claimed.path, errno, _claimed);
    if (auto found = _lists->find(_claimed.keyOfOpen(folder->identity, folderFd)))
        return found;
    // A folder of the run's refuses what it holds wherever it goes.
    if (_made->owns(*folder, folderFd, std::string()))
        return nullptr;
    auto list = _lists->make(folderFd, *folder, *_marker);
    std::error_code opened;
    if (const FolderHandle folderHandle = FolderHandle::of(folderFd, list->folder, opened); !opened)
        _finish->noteDisk(folderHandle);
    return list;
}

std::uint64_t DestinationClaim::listCopy(int folderFd, int fileFd, const std::string& name) {
    std::shared_ptr<CopiesList> list;
    {
        std::lock_guard lock(_mutex);
        // Where the disk's numbers do not last, a copy is listed by the name it takes (listPlace()).
        if (_claimed.keysByPlace)
            return 0;
        list = copiesListLocked(folderFd);
    }
    if (!list)
        return 0;
    const auto identity = identityOf(fileFd);
    if (!identity)
        throw claim_texts::cannotWrite(list->folder / name, errno, _claimed);
    return _lists->append(*list, folderFd, unfinished_output::copyLine(_claimed.run, name, *identity));
}

std::uint64_t DestinationClaim::listPlace(int folderFd, const std::string& name) {
    std::shared_ptr<CopiesList> list;
    {
        std::lock_guard lock(_mutex);
        list = copiesListLocked(folderFd);
    }
    if (!list)
        return 0;
    return _lists->append(
        *list, folderFd,
        unfinished_output::placeLine({_claimed.run, PlaceKind::file, fs::path(name), std::nullopt}));
}

std::error_code DestinationClaim::awaitListed(int folderFd, std::uint64_t line) {
    if (line == 0)
        return {};
    std::shared_ptr<CopiesList> list;
    {
        std::lock_guard lock(_mutex);
        list = copiesListOf(folderFd);
    }
    if (!list)
        return std::make_error_code(std::errc::operation_not_permitted);
    return _lists->awaitFlushed(*list, folderFd, line);
}

std::error_code DestinationClaim::rewriteMadeFile(int folderFd, const std::string& name, int fromFd) {
    std::unique_lock lock(_mutex);
    if (_state != State::holding)
        return std::make_error_code(std::errc::operation_not_permitted);
    // Whole or not at all takes an exchange: a disk that exchanges nothing rewrites nothing this way.
    if (!_claimed.disk.exchanges)
        return std::make_error_code(std::errc::not_supported);
    const auto entry = entryAt(folderFd, name);
    if (!entry || !entry->isRegular || !_made->owns(*entry, folderFd, name))
        return std::make_error_code(std::errc::operation_not_permitted);
    const FileIdentity key = _claimed.keyAt(entry->identity, folderFd, name);
    // The new bytes whole in a new file of the run's beside the copy first: a full disk or a failing
    // one stops there, with the copy as it was.
    const std::string beside = partialNameOf(name, _claimed.tag + "-rewrite");
    FileDescriptor file(::openat(folderFd, beside.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 entry->state.mode & 0777));
    if (!file.isOpen())
        return {errno, std::generic_category()};
    const auto made = entryOf(file.get());
    const FileIdentity besideKey = made ? _claimed.keyAt(made->identity, folderFd, beside) : FileIdentity{};
    if (made)
        _made->noteFile(*made, file.get());
    const auto dropBeside = [&] {
        if (const auto now = entryAt(folderFd, beside); now && made && now->identity == made->identity)
            ::unlinkat(folderFd, beside.c_str(), 0);
        if (made)
            _made->forgetFile(besideKey);
    };
    lock.unlock();
    std::error_code error = made ? destination_files::copyInPlace(fromFd, file.get())
                                 : std::error_code(errno, std::generic_category());
    if (!error && disk_calls::changeMode(file.get(), entry->state.mode & 07777) != 0)
        error.assign(errno, std::generic_category());
    lock.lock();
    if (!error)
        step("exchange");
    if (const auto written = entryOf(file.get()); written && !error)
        _made->noteFile(*written, file.get());
    if (::close(file.release()) != 0 && !error)
        error.assign(errno, std::generic_category());
    if (!error && _state != State::holding)
        error = std::make_error_code(std::errc::operation_not_permitted);
    if (error) {
        dropBeside();
        return error;
    }
    // The copy as the run left it still, its change time included: another program that touched it
    // while the new bytes were written (an attribute set, as a sync or tagging tool sets one) keeps it.
    const auto still = entryAt(folderFd, name);
    if (!still || still->identity != entry->identity || !_made->owns(*still, folderFd, name)) {
        dropBeside();
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    const std::string attributes = attributesAt(folderFd, name);
    // Exchanged with the copy, which must still be the run's as it left it: another file that came in
    // at its name meanwhile goes back to it untouched.
    if (disk_calls::renameAt(folderFd, beside.c_str(), folderFd, name.c_str(), RENAME_EXCHANGE) != 0) {
        const int failure = errno;
        dropBeside();
        return failure == EINVAL || failure == ENOSYS || failure == EOPNOTSUPP
                   ? std::make_error_code(std::errc::not_supported)
                   : std::error_code(failure, std::generic_category());
    }
    const auto out = entryAt(folderFd, beside);
    // What came out of the name, as the run left it but for the change time the exchange gave it (its
    // attributes as they were just before).
    const bool wasTheCopy = out && out->identity == entry->identity &&
                            out->state.modificationNanoseconds == entry->state.modificationNanoseconds &&
                            out->state.size == entry->state.size && out->state.mode == entry->state.mode &&
                            out->state.links == entry->state.links &&
                            attributesAt(folderFd, beside) == attributes;
    if (!wasTheCopy) {
        disk_calls::renameAt(folderFd, beside.c_str(), folderFd, name.c_str(), RENAME_EXCHANGE);
        dropBeside();
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    // The copy it took the place of goes; the new file is the run's as it is at its name now.
    _made->forgetFile(besideKey);
    if (::unlinkat(folderFd, beside.c_str(), 0) == 0)
        _made->forgetFile(key);
    if (const auto now = entryAt(folderFd, name); now && made && now->identity == made->identity)
        _made->noteFileAt(*now, folderFd, name);
    return {};
}

bool DestinationClaim::removeMadeFile(int folderFd, const std::string& name) {
    std::lock_guard lock(_mutex);
    const auto entry = entryAt(folderFd, name);
    if (!entry)
        return true;
    if (entry->isFolder || !_made->owns(*entry, folderFd, name))
        return false;
    if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    _made->forgetFile(_claimed.keyAt(entry->identity, folderFd, name));
    return true;
}

void DestinationClaim::noteDatabase(const fs::path& requested) {
    const fs::path path = ClaimedFolder::normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = _claimed.parentOf(path, name, error);
    const auto entry = error ? std::nullopt : entryAt(parent.fd(), name);
    if (!entry || !_made->holdsFileKey(_claimed.keyAt(entry->identity, parent.fd(), name)))
        return;
    _made->noteDatabase(path);
    _made->record(parent.fd(), name, *entry, PlaceKind::database, {});
}

void DestinationClaim::checkDatabaseSides(const fs::path& requested) const {
    const fs::path path = ClaimedFolder::normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = _claimed.parentOf(path, name, error);
    if (error)
        return;
    for (const char* suffix : kSideSuffixes) {
        const std::string side = name + suffix;
        const auto entry = entryAt(parent.fd(), side);
        if (!entry || (entry->isRegular && _made->isOwnSideFile(*entry, parent, side)))
            continue;
        // What a run that did not finish left there is named as its own.
        if (const auto leftover = _marker->foreignPlaceAt(parent.path() / side))
            throw DestinationClaimError::unfinished(*leftover);
        throw claim_texts::sideFileTaken(path, parent.path() / side);
    }
}

void DestinationClaim::markDatabaseSides(const fs::path& requested) {
    const fs::path path = ClaimedFolder::normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = _claimed.parentOf(path, name, error);
    const auto folder = error ? std::nullopt : entryOf(parent.fd());
    // In a folder of the run's, its stamp refuses them with the rest.
    if (!folder || _made->owns(*folder, parent.fd(), std::string()) || !_marker->isHeld())
        return;
    std::string lines;
    for (const char* suffix : kSideSuffixes) {
        const std::string place = _claimed.placeOf(parent.fd(), name + suffix);
        if (place.empty() || place.front() == '/')
            return;
        lines += unfinished_output::placeLine({_claimed.run, PlaceKind::file, fs::path(place), std::nullopt});
    }
    // One flushed write: a kill after it leaves side files the marker names as the run's.
    _marker->append(lines);
}

void DestinationClaim::noteDatabaseSides(const fs::path& requested) {
    const fs::path path = ClaimedFolder::normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = _claimed.parentOf(path, name, error);
    if (error)
        return;
    const auto folder = entryOf(parent.fd());
    const bool listed = folder && !_made->owns(*folder, parent.fd(), std::string()) && _marker->isHeld();
    std::string lines;
    for (const char* suffix : kSideSuffixes) {
        const std::string side = name + suffix;
        const auto entry = entryAt(parent.fd(), side);
        if (!entry || !entry->isRegular)
            continue;
        _made->noteSideFile(_claimed.keyAt(entry->identity, parent.fd(), side));
        _made->record(parent.fd(), side, *entry, PlaceKind::database, {});
        // What the run made at the places it listed: a later run tells the killed run's side files
        // from a file put there since.
        const std::string place = listed ? _claimed.placeOf(parent.fd(), side) : std::string();
        if (!place.empty() && place.front() != '/')
            lines += unfinished_output::madeLine(_claimed.run, fs::path(place), entry->identity);
    }
    // Unflushed, as every "made" line: one a power cut loses leaves the places listed, unvouched.
    if (!lines.empty())
        _marker->appendMade(lines, "noteDatabaseSides()");
}

// ---------------------------------------------------------------- folders and stamps

std::optional<FolderHandle> DestinationClaim::makeStampedFolder(const FolderHandle& parent,
                                                                const fs::path& path,
                                                                const std::string& name) {
    // A folder made where the run made none above it is listed in the marker first (flushed): the
    // marker stays for as long as it holds what its stamp refuses, and a later run into the claimed
    // folder lets go of the marker only once no such folder of an unfinished run is left.
    const bool top = !_made->isOwnFolder(parent);
    const auto relative = _claimed.relativeInside(path);
    const bool listed = top && _marker->listFolder(path, relative);
    // At its name, then its stamp in it before anything else: a kill between the two leaves an empty
    // folder, never one holding what reads as finished, and nothing hidden.
    if (::mkdirat(parent.fd(), name.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            return std::nullopt;
        throw claim_texts::cannotWrite(path, errno, _claimed);
    }
    std::error_code error;
    FolderHandle made = parent.child(name, error);
    if (error)
        throw claim_texts::cannotWrite(path, error, _claimed);
    const auto identity = made.identity();
    const auto key = _claimed.folderKey(made);
    if (!identity || !key)
        throw claim_texts::cannotWrite(path, errno, _claimed);
    _made->noteFolderKey(*key);
    try {
        _made->writeStamp(made, top);
    } catch (...) {
        // Empty but for what of its stamp was written: it goes again.
        if (identityAt(parent.fd(), name) == identity) {
            ::unlinkat(made.fd(), ClaimedFolder::stampFileName().c_str(), 0);
            ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR);
        }
        _made->forgetFolder(*key);
        throw;
    }
    _made->noteStamped(path, *key);
    _finish->noteDisk(parent);
    if (listed && relative)
        _marker->appendMade(unfinished_output::madeLine(_claimed.run, *relative, *identity), "makeFolder()");
    return made;
}

FolderHandle DestinationClaim::makeFolder(const fs::path& requested, FolderNeed need) {
    std::lock_guard lock(_mutex);
    checkLive();
    FolderHandle folder = makeFolderLocked(ClaimedFolder::normalPath(requested), need);
    _finish->noteDisk(folder);
    return folder;
}

FolderHandle DestinationClaim::makeFolderLocked(const fs::path& path, FolderNeed need) {
    std::error_code error;
    if (path == _claimed.path)
        return _claimed.handle.again(error);
    FolderHandle current;
    std::vector<std::string> components;
    if (_claimed.relativeInside(path) && _claimed.handle.isOpen()) {
        current = _claimed.handle.again(error);
        components = componentsBelow(path, _claimed.path);
    } else {
        // Outside the claimed folder: from a folder above it that the run made its folders there from,
        // else from the nearest folder above it that is there and no link (reached as the user's own path
        // is, links above it and all), kept for the folders made below it later.
        // The nearest of them above it.
        auto kept = _anchors.end();
        for (auto it = _anchors.begin(); it != _anchors.end(); ++it)
            if (isPathInside(path, fs::path(it->first)) &&
                (kept == _anchors.end() || it->first.size() > kept->first.size()))
                kept = it;
        if (kept != _anchors.end()) {
            current = kept->second;
            components = componentsBelow(path, kept->first);
        } else {
            fs::path anchor = path.parent_path();
            while (!fs::is_directory(fs::symlink_status(anchor, error)) && anchor.has_relative_path() &&
                   anchor != anchor.parent_path())
                anchor = anchor.parent_path();
            error.clear();
            current = FolderHandle::open(anchor, error);
            components = componentsBelow(path, anchor);
            if (!error)
                _anchors.emplace_back(anchor.native(), current);
        }
    }
    if (error)
        throw claim_texts::cannotWrite(current.path().empty() ? path : current.path(), error, _claimed);
    fs::path reached = current.path();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        reached /= components[i];
        FolderHandle next = current.child(components[i], error);
        bool existed = !error;
        if (error == std::errc::no_such_file_or_directory) {
            if (auto made = makeStampedFolder(current, reached, components[i])) {
                next = std::move(*made);
                error.clear();
            } else {
                // Made by someone else meanwhile: used as a folder that was there.
                existed = true;
                next = current.child(components[i], error);
            }
        }
        if (error)
            throw claim_texts::cannotWrite(reached, error, _claimed);
        if (existed) {
            if (last && need == FolderNeed::mustBeNew)
                throw claim_texts::taken(reached);
            checkWritableLocked(next.fd(), reached);
        }
        current = std::move(next);
    }
    return current;
}

void DestinationClaim::checkWritable(int folderFd, const fs::path& path) const {
    std::lock_guard lock(_mutex);
    checkWritableLocked(folderFd, path);
}

void DestinationClaim::checkWritableLocked(int folderFd, const fs::path& path) const {
    const auto identity = identityOf(folderFd);
    if (identity && _made->holdsFolderKey(_claimed.keyOfOpen(*identity, folderFd)))
        return;
    const auto stamp = unfinished_output::readMarkerAt(folderFd, path, unfinished_output::stampName);
    if (stamp.state == MarkerReading::State::marker && !stamp.marker.runs.empty() &&
        stamp.marker.runs.front().run != _claimed.run) {
        if (const auto place = unfinished_output::stampedPlace(stamp.marker, folderFd, path, _claimed.path))
            throw DestinationClaimError::unfinished(*place);
    }
    if (_claimed.relativeInside(path))
        if (const auto place = _marker->foreignPlaceAt(path))
            throw DestinationClaimError::unfinished(*place);
}

void DestinationClaim::dropIfEmpty(const fs::path& requested) noexcept {
    try {
        const fs::path path = ClaimedFolder::normalPath(requested);
        std::lock_guard lock(_mutex);
        if (_state != State::holding || path == _claimed.path)
            return;
        std::string name;
        std::error_code error;
        const FolderHandle parent = _claimed.parentOf(path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        if (error || !_made->isOwnFolder(folder))
            return;
        auto names = namesIn(folder.fd());
        const auto identity = _claimed.folderKey(folder);
        // The record of files the run made there and took away again goes with the folder.
        if (names && identity && !_made->removeLoneRecord(folder, *identity, *names))
            return;
        if (!names || names->size() > 1 ||
            (names->size() == 1 && names->front() != ClaimedFolder::stampFileName()))
            return;
        const bool stamped = names->size() == 1;
        if (stamped && ::unlinkat(folder.fd(), ClaimedFolder::stampFileName().c_str(), 0) != 0 &&
            errno != ENOENT)
            return;
        if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) != 0) {
            // Something came in meanwhile: the folder stays, and is the run's as before, stamped again.
            // A stamp that cannot be put back leaves the folder unrefused wherever it goes: the output
            // is not finished then.
            if (stamped) {
                try {
                    _made->writeStamp(folder, !_made->isOwnFolder(parent));
                } catch (const DestinationClaimError& failure) {
                    _unfinishable = failure.what();
                    QUOR_CATALOG_LOG(LogLevel::error, "dropIfEmpty()", "{}", failure.what());
                }
            }
            return;
        }
        _made->forgetFolder(*identity);
        _made->forgetStampedKey(*identity);
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, "dropIfEmpty()", "{}", describe(std::current_exception()));
    }
}

// ---------------------------------------------------------------- files and folders put whole

void DestinationClaim::putWhole(PlaceKind kind, const fs::path& requested,
                                const destination_files::MakeAt& make, std::error_code& error) {
    const fs::path path = ClaimedFolder::normalPath(requested);
    makeFolder(path.parent_path());
    std::unique_lock lock(_mutex);
    checkLive();
    std::string name;
    const FolderHandle parent = _claimed.parentOf(path, name, error);
    if (error)
        return;
    if (entryAt(parent.fd(), name)) {
        error = std::make_error_code(std::errc::file_exists);
        return;
    }
    if (kind == PlaceKind::folder) {
        // At its name with its stamp, then filled: half a copy reads as unfinished wherever it goes.
        const auto made = makeStampedFolder(parent, path, name);
        if (!made) {
            error = std::make_error_code(std::errc::file_exists);
            return;
        }
        lock.unlock();
        std::exception_ptr thrown;
        try {
            // Filled through the folder's own descriptor, wherever its path leads by now.
            make(throughDescriptor(made->fd(), path, std::string()), error);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        _made->noteWholeTree(*made);
        if (!error && !thrown)
            return;
        // What it made of the copy goes again; what someone else put into it keeps it.
        removeOwnedEntry(parent, name, ownRemoval(false));
        _made->forgetStampedAt(path);
        if (thrown)
            std::rethrow_exception(thrown);
        return;
    }
    // A database's journals are kept beside it under its name: someone else's file at one of those
    // names would be taken for the database's own.
    if (kind == PlaceKind::database) {
        for (const char* suffix : kSideSuffixes)
            if (entryAt(parent.fd(), name + suffix))
                throw claim_texts::sideFileTaken(path, parent.path() / (name + suffix));
    }
    // A file in a folder the run did not make is known by the marker's line; in one of its own, by
    // that folder.
    const auto relative = _claimed.relativeInside(path);
    const bool listed = relative && !_made->isOwnFolder(parent);
    if (listed)
        _marker->append(unfinished_output::placeLine({_claimed.run, kind, *relative, std::nullopt}));
    std::optional<FileIdentity> identity;
    std::optional<FileIdentity> key;
    if (_claimed.naming == WholeNaming::inPlace) {
        error = putInPlace(parent.fd(), name, path, make, lock, key);
        if (error)
            return;
        if (const auto entry = entryAt(parent.fd(), name))
            identity = entry->identity;
    } else {
        WholePut put;
        put.tag = _claimed.tag;
        put.naming = nameWithout(_claimed.naming);
        put.make = [&](int folderFd, const std::string& temporary, int) {
            lock.unlock();
            std::error_code made;
            try {
                // The template is written through the folder's descriptor: a folder swapped for a link
                // at its path since gets nothing of it.
                make(throughDescriptor(folderFd, parent.path(), temporary), made);
            } catch (...) {
                lock.lock();
                throw;
            }
            lock.lock();
            return made;
        };
        put.beforeName = [&](int folderFd, const std::string& temporary) -> std::error_code {
            // Written down before it gets its name: from then on it is the run's wherever it lies.
            const auto entry = entryAt(folderFd, temporary);
            if (!entry)
                return {errno, std::generic_category()};
            identity = entry->identity;
            key = _claimed.keyAt(entry->identity, folderFd, temporary);
            _made->noteFileAt(*entry, folderFd, temporary);
            return {};
        };
        error = putWholeAt(parent.fd(), name, put);
        if (error) {
            if (key)
                _made->forgetFile(*key);
            return;
        }
        // Its name changed its change time, and where files are known by their places, its key: the
        // run holds it as it is now.
        if (key && _claimed.keysByPlace)
            _made->forgetFile(*key);
        const auto entry = entryAt(parent.fd(), name);
        if (entry && identity && entry->identity == *identity)
            _made->noteFileAt(*entry, parent.fd(), name);
    }
    if (auto why = durable::syncFolder(parent.fd()); why)
        QUOR_CATALOG_LOG(LogLevel::warning, "putWhole()", "{} cannot be flushed: {}", path.string(),
                         why.message());
    // What it made there, so that a later refusal tells it from what someone puts at that name since.
    if (listed && identity)
        _marker->appendMade(unfinished_output::madeLine(_claimed.run, *relative, *identity), "putWhole()");
    _finish->noteDisk(parent);
    if (kind == PlaceKind::database) {
        _made->noteDatabase(path);
        // What SQLite writes into it from now on is the run's: its record knows it by its identity.
        if (const auto entry = entryAt(parent.fd(), name); entry && identity && entry->identity == *identity)
            _made->record(parent.fd(), name, *entry, PlaceKind::database, {});
    }
}

std::error_code DestinationClaim::putInPlace(int parentFd, const std::string& name, const fs::path& at,
                                             const destination_files::MakeAt& make,
                                             std::unique_lock<std::mutex>& lock,
                                             std::optional<FileIdentity>& key) {
    std::optional<FileIdentity> identity;
    {
        // Made new at its name, and closed again before it is filled: the maker writes into it by its
        // name (SQLite does), and a disk that hides open files when they go would hide it on a failure.
        const FileDescriptor file(
            ::openat(parentFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!file.isOpen())
            return {errno, std::generic_category()};
        const auto entry = entryOf(file.get());
        if (!entry) {
            const int failure = errno;
            ::unlinkat(parentFd, name.c_str(), 0);
            return {failure, std::generic_category()};
        }
        identity = entry->identity;
        key = _claimed.keyAt(entry->identity, parentFd, name);
        _made->noteFileAt(*entry, parentFd, name);
    }
    const auto takeBack = [&] {
        if (identityAt(parentFd, name) == identity)
            ::unlinkat(parentFd, name.c_str(), 0);
        _made->forgetFile(*key);
    };
    lock.unlock();
    std::error_code error;
    try {
        make(throughDescriptor(parentFd, at.parent_path(), name), error);
    } catch (...) {
        lock.lock();
        takeBack();
        throw;
    }
    lock.lock();
    const auto entry = entryAt(parentFd, name);
    if (!error && (!entry || entry->identity != *identity || !entry->isRegular))
        error = std::make_error_code(std::errc::file_exists);
    if (!error && _state != State::holding)
        error = std::make_error_code(std::errc::operation_not_permitted);
    if (error) {
        takeBack();
        return error;
    }
    _made->noteFileAt(*entry, parentFd, name);
    return {};
}

std::error_code DestinationClaim::writeFile(const std::string& name, std::string_view bytes) {
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return std::make_error_code(std::errc::operation_not_permitted);
    const auto present = entryAt(_claimed.handle.fd(), name);
    if (present && (present->isFolder || !_made->owns(*present, _claimed.handle.fd(), name)))
        return std::make_error_code(std::errc::file_exists);
    const bool listed = !_claimed.madeFolder;
    if (!present && listed)
        _marker->append(
            unfinished_output::placeLine({_claimed.run, PlaceKind::file, fs::path(name), std::nullopt}));
    // Where nothing is renamed without replacing, or no file exchanged for another, the file is written
    // in its own place: a kill may cut it there, in the claimed folder its marker refuses.
    if (_claimed.naming == WholeNaming::inPlace || (present && !_claimed.disk.exchanges))
        return writeFileInPlace(name, bytes, present);
    std::optional<FileEntry> made;
    WholeFileWrite how;
    how.replace = present.has_value();
    how.naming = nameWithout(_claimed.naming);
    // Only the run's own file at that name, as it left it, is replaced: one moved in since stays, and
    // so does the name's new holder when nothing was there.
    if (present)
        how.mayReplace = [&](const FileEntry& found) {
            return found.identity == present->identity && !found.isFolder &&
                   found.state.modificationNanoseconds == present->state.modificationNanoseconds &&
                   found.state.size == present->state.size;
        };
    how.made = &made;
    if (auto error = writeWholeFileAt(_claimed.handle.fd(), name, bytes, how))
        return error;
    if (present)
        _made->forgetFile(_claimed.keyAt(present->identity, _claimed.handle.fd(), name));
    if (made) {
        _made->noteFileAt(*made, _claimed.handle.fd(), name);
        if (listed)
            _marker->appendMade(unfinished_output::madeLine(_claimed.run, fs::path(name), made->identity),
                                "writeFile()");
    }
    return {};
}

std::error_code DestinationClaim::writeFileInPlace(const std::string& name, std::string_view bytes,
                                                   const std::optional<FileEntry>& present) {
    const int folderFd = _claimed.handle.fd();
    FileDescriptor file(::openat(folderFd, name.c_str(),
                                 present ? O_WRONLY | O_NOFOLLOW | O_CLOEXEC
                                         : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0644));
    if (!file.isOpen())
        return {errno, std::generic_category()};
    const auto opened = entryOf(file.get());
    // The file opened is the one the look found the run's: another put at its name since stays as it is.
    if (!opened || !opened->isRegular || (present && opened->identity != present->identity))
        return std::make_error_code(std::errc::file_exists);
    std::error_code error = durable::writeAll(file.get(), bytes);
    // Cut to its new length only where the file was longer: FAT through FUSE refuses any other cut.
    struct stat written {};
    if (!error && ::fstat(file.get(), &written) == 0 && written.st_size > static_cast<off_t>(bytes.size()) &&
        ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
        error.assign(errno, std::generic_category());
    if (!error)
        error = durable::syncFile(file.get());
    // What it holds now is the run's writing, whole or cut by the failure.
    if (const auto written = entryOf(file.get()))
        _made->noteFile(*written, file.get());
    if (::close(file.release()) != 0 && !error)
        error.assign(errno, std::generic_category());
    if (error) {
        // A new file goes again; a rewrite that failed is the run's cut file, which its marker refuses.
        if (!present && opened && identityAt(folderFd, name) == opened->identity) {
            const FileIdentity key = _claimed.keyAt(opened->identity, folderFd, name);
            if (::unlinkat(folderFd, name.c_str(), 0) == 0)
                _made->forgetFile(key);
        }
        return error;
    }
    if (const auto now = entryAt(folderFd, name); now && now->identity == opened->identity)
        _made->noteFileAt(*now, folderFd, name);
    if (!present) {
        durable::syncFolder(folderFd);
        if (!_claimed.madeFolder)
            _marker->appendMade(unfinished_output::madeLine(_claimed.run, fs::path(name), opened->identity),
                                "writeFile()");
    }
    return {};
}

} // namespace quor

// The places of a run: the folders it makes with their stamps, the files it puts whole, makes, rewrites
// and removes, and what it holds of each.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "core/Base/DurableWrite.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/FileSystem/TreeRemoval.h"
#include "platform/FileSystem/WholeFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::MarkerReading;
using unfinished_output::PlaceKind;

namespace {

const std::string& stampFileName() {
    static const std::string name(unfinished_output::stampName);
    return name;
}

} // namespace

// ---------------------------------------------------------------- what the run holds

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

void DestinationClaim::noteOwnFile(const FileEntry& entry) {
    _ownFiles.insert_or_assign(entry.identity, entry.state);
}

bool DestinationClaim::ownsLocked(const FileEntry& entry) const {
    if (entry.isFolder)
        return _ownFolders.count(entry.identity) > 0;
    // Only while it is as the run left it: a file made since at a freed inode, or someone's bytes
    // copied over the run's file, are not the run's.
    const auto found = _ownFiles.find(entry.identity);
    return found != _ownFiles.end() && found->second == entry.state;
}

void DestinationClaim::noteWholeTree(const FolderHandle& folder) {
    noteOwnFolder(folder);
    for (const auto& name : namesIn(folder.fd()).value_or(std::vector<std::string>{})) {
        if (name == stampFileName())
            continue;
        std::error_code error;
        const FolderHandle child = folder.child(name, error);
        if (!error) {
            noteWholeTree(child);
        } else if (const auto entry = entryAt(folder.fd(), name)) {
            noteOwnFile(*entry);
        }
    }
}

void DestinationClaim::madeFile(int fileFd) {
    const auto entry = entryOf(fileFd);
    if (!entry)
        return;
    std::lock_guard lock(_mutex);
    noteOwnFile(*entry);
}

bool DestinationClaim::isOwnFileAt(int folderFd, const std::string& name) const {
    const auto entry = entryAt(folderFd, name);
    std::lock_guard lock(_mutex);
    return entry && !entry->isFolder && ownsLocked(*entry);
}

std::error_code DestinationClaim::rewriteMadeFile(int folderFd, const std::string& name, int fromFd) {
    std::lock_guard lock(_mutex);
    const auto entry = entryAt(folderFd, name);
    if (!entry || !entry->isRegular || !ownsLocked(*entry))
        return std::make_error_code(std::errc::operation_not_permitted);
    // Opened without truncating, never through a link, and only while it is still that file.
    FileDescriptor file(::openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen())
        return {errno, std::generic_category()};
    if (identityOf(file.get()) != entry->identity)
        return std::make_error_code(std::errc::operation_not_permitted);
    std::error_code error = destination_files::copyInPlace(fromFd, file.get());
    // What the run holds follows the file, written whole or not: it is the run's either way.
    if (const auto now = entryOf(file.get()))
        noteOwnFile(*now);
    if (::close(file.release()) != 0 && !error)
        error.assign(errno, std::generic_category());
    return error;
}

bool DestinationClaim::removeMadeFile(int folderFd, const std::string& name) {
    std::lock_guard lock(_mutex);
    const auto entry = entryAt(folderFd, name);
    if (!entry)
        return true;
    if (entry->isFolder || !ownsLocked(*entry))
        return false;
    if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    _ownFiles.erase(entry->identity);
    return true;
}

void DestinationClaim::noteDatabase(const fs::path& requested) {
    const fs::path path = normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = parentOf(path, name, error);
    const auto entry = error ? std::nullopt : entryAt(parent.fd(), name);
    if (!entry || !_ownFiles.count(entry->identity))
        return;
    if (std::find(_databases.begin(), _databases.end(), path) == _databases.end())
        _databases.push_back(path);
}

// ---------------------------------------------------------------- folders and stamps

FolderHandle DestinationClaim::parentOf(const fs::path& path, std::string& name,
                                        std::error_code& error) const {
    name = path.filename().string();
    const fs::path parent = path.parent_path();
    if (isPathInside(parent, _folder) && _folderHandle.isOpen())
        return _folderHandle.walk(componentsBelow(parent, _folder), error);
    // Outside the claimed folder: from the place's parent, reached as the user's own path is.
    return FolderHandle::open(parent, error);
}

void DestinationClaim::writeStampIn(const FolderHandle& folder, bool flush) const {
    // The way back to the claimed folder from this one goes with the folder wherever it is moved with
    // it; the path and identity find it where it stayed.
    const fs::path way = _folder.lexically_relative(folder.path());
    const std::string text =
        unfinished_output::stampText({_run, _writer}, _folder, _folderHandle.identity(), way);
    FileDescriptor file(::openat(folder.fd(), stampFileName().c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    std::error_code error;
    if (!file.isOpen())
        error.assign(errno, std::generic_category());
    if (!error)
        error = durable::writeAll(file.get(), text);
    // A folder of the run's own above it refuses it in place already: its stamp goes to the disk with
    // the next flush, and only matters once the folder is moved or copied out of it.
    if (!error && flush)
        error = durable::syncFile(file.get());
    if (!error && flush)
        error = durable::syncFolder(folder.fd());
    if (error)
        throw claim_texts::cannotWrite(folder.path(), error);
}

std::optional<FolderHandle> DestinationClaim::makeStampedFolder(const FolderHandle& parent,
                                                                const fs::path& path,
                                                                const std::string& name) {
    // A folder made where the run made none above it is listed in the marker first (flushed): the
    // marker stays for as long as it holds what its stamp refuses, and a later run into the claimed
    // folder lets go of the marker only once no such folder of an unfinished run is left.
    const bool top = !isOwnFolder(parent);
    const auto relative = relativeInside(path);
    if (top && _markerFd.isOpen())
        appendLocked(relative
                         ? unfinished_output::placeLine({_run, PlaceKind::folder, *relative, std::nullopt})
                         : unfinished_output::outsideLine(_run, path));
    // At its name, then its stamp in it before anything else: a kill between the two leaves an empty
    // folder, never one holding what reads as finished, and nothing hidden.
    if (::mkdirat(parent.fd(), name.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            return std::nullopt;
        throw claim_texts::cannotWrite(path, errno);
    }
    std::error_code error;
    FolderHandle made = parent.child(name, error);
    if (error)
        throw claim_texts::cannotWrite(path, error);
    const auto identity = made.identity();
    if (!identity)
        throw claim_texts::cannotWrite(path, errno);
    _ownFolders.insert(*identity);
    try {
        writeStampIn(made, top);
    } catch (...) {
        // Empty but for what of its stamp was written: it goes again.
        if (identityAt(parent.fd(), name) == identity) {
            ::unlinkat(made.fd(), stampFileName().c_str(), 0);
            ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR);
        }
        _ownFolders.erase(*identity);
        throw;
    }
    _stamped.push_back({path, *identity});
    if (top && relative && _markerFd.isOpen()) {
        try {
            appendLocked(unfinished_output::madeLine(_run, *relative, *identity), false);
        } catch (const DestinationClaimError& failure) {
            QUOR_CATALOG_LOG(LogLevel::warning, "makeFolder()", "{}", failure.what());
        }
    }
    return made;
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
        throw claim_texts::cannotWrite(current.path().empty() ? path : current.path(), error);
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
            throw claim_texts::cannotWrite(reached, error);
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
    if (identity && _ownFolders.count(*identity))
        return;
    const auto stamp = unfinished_output::readMarkerAt(folderFd, path, unfinished_output::stampName);
    if (stamp.state == MarkerReading::State::marker && !stamp.marker.runs.empty() &&
        stamp.marker.runs.front().run != _run) {
        if (const auto place = unfinished_output::stampedPlace(stamp.marker, folderFd, path, _folder))
            throw DestinationClaimError::unfinished(*place);
    }
    if (relativeInside(path))
        if (const auto place = foreignPlaceAt(path))
            throw DestinationClaimError::unfinished(*place);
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
            writeStampIn(folder, !isOwnFolder(parent));
        return;
    }
    _ownFolders.erase(*identity);
    _stamped.erase(std::remove_if(_stamped.begin(), _stamped.end(),
                                  [&](const StampedFolder& stamp) { return stamp.identity == *identity; }),
                   _stamped.end());
}

// ---------------------------------------------------------------- files and folders put whole

void DestinationClaim::putWhole(PlaceKind kind, const fs::path& requested,
                                const destination_files::MakeAt& make, std::error_code& error) {
    const fs::path path = normalPath(requested);
    makeFolder(path.parent_path());
    std::unique_lock lock(_mutex);
    std::string name;
    const FolderHandle parent = parentOf(path, name, error);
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
            make(path, error);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        noteWholeTree(*made);
        if (!error && !thrown)
            return;
        // What it made of the copy goes again; what someone else put into it keeps it.
        removeOwnedEntry(parent, name, ownRemoval(false));
        _stamped.erase(std::remove_if(_stamped.begin(), _stamped.end(),
                                      [&](const StampedFolder& stamp) { return stamp.path == path; }),
                       _stamped.end());
        if (thrown)
            std::rethrow_exception(thrown);
        return;
    }
    // A file in a folder the run did not make is known by the marker's line; in one of its own, by
    // that folder.
    const auto relative = relativeInside(path);
    const bool listed = relative && !isOwnFolder(parent);
    if (listed)
        appendLocked(unfinished_output::placeLine({_run, kind, *relative, std::nullopt}));
    std::optional<FileIdentity> identity;
    WholePut put;
    put.tag = _tag;
    put.make = [&](int, const std::string& temporary) {
        lock.unlock();
        std::error_code made;
        try {
            make(parent.path() / temporary, made);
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
        noteOwnFile(*entry);
        return {};
    };
    error = putWholeAt(parent.fd(), name, put);
    if (error) {
        if (identity)
            _ownFiles.erase(*identity);
        return;
    }
    // Its name changed its change time: the run holds it as it is now.
    const auto entry = entryAt(parent.fd(), name);
    if (entry && identity && entry->identity == *identity)
        noteOwnFile(*entry);
    if (auto why = durable::syncFolder(parent.fd()); why)
        QUOR_CATALOG_LOG(LogLevel::warning, "putWhole()", "{} cannot be flushed: {}", path.string(),
                         why.message());
    // What it made there, so that a later refusal tells it from what someone puts at that name since.
    if (listed && identity) {
        try {
            appendLocked(unfinished_output::madeLine(_run, *relative, *identity), false);
        } catch (const DestinationClaimError& failure) {
            QUOR_CATALOG_LOG(LogLevel::warning, "putWhole()", "{}", failure.what());
        }
    }
    if (kind == PlaceKind::database)
        _databases.push_back(path);
}

std::error_code DestinationClaim::writeFile(const std::string& name, std::string_view bytes) {
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return std::make_error_code(std::errc::operation_not_permitted);
    const auto present = entryAt(_folderHandle.fd(), name);
    if (present && (present->isFolder || !ownsLocked(*present)))
        return std::make_error_code(std::errc::file_exists);
    const bool listed = !_madeFolder;
    if (!present && listed)
        appendLocked(unfinished_output::placeLine({_run, PlaceKind::file, fs::path(name), std::nullopt}));
    std::optional<FileEntry> made;
    WholeFileWrite how;
    how.replace = present.has_value();
    how.made = &made;
    if (auto error = writeWholeFileAt(_folderHandle.fd(), name, bytes, how))
        return error;
    if (present)
        _ownFiles.erase(present->identity);
    if (made) {
        noteOwnFile(*made);
        if (listed) {
            try {
                appendLocked(unfinished_output::madeLine(_run, fs::path(name), made->identity), false);
            } catch (const DestinationClaimError& failure) {
                QUOR_CATALOG_LOG(LogLevel::warning, "writeFile()", "{}", failure.what());
            }
        }
    }
    return {};
}

} // namespace quor

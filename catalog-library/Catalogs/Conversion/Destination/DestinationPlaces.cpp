// The places of a run: the folders it makes with their stamps, the files it puts whole, makes, rewrites
// and removes, and what it holds of each.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/OwnSideFiles.h"
#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/TreeRemoval.h"
#include "platform/FileSystem/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};

// Past this size of its marker a run lists no more of its folders one by one: the rest of the room is
// for its other lines and for later runs'.
constexpr std::size_t kMostListedBytes = unfinished_output::maximumMarkerBytes * 3 / 4;

using unfinished_output::fingerprintOf;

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

std::string fingerprintAt(int folderFd, const std::string& name) {
    const FileDescriptor file(
        name.empty() ? ::openat(folderFd, ".", O_RDONLY | O_CLOEXEC)
                     : ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return {};
    const auto entry = entryOf(file.get());
    return entry && entry->isRegular ? fingerprintOf(file.get()) : std::string();
}

// The path the kernel names the file or folder open as `fd` by now; empty when it cannot tell.
std::string kernelPathOf(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX + 1];
    const ssize_t got = ::readlink(link, path, PATH_MAX);
    if (got <= 0)
        return {};
    return std::string(path, static_cast<std::size_t>(got));
}

std::uint64_t placeHash(std::string_view place) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : place)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return hash == 0 ? 1 : hash;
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

// ---------------------------------------------------------------- what the run holds

std::optional<fs::path> DestinationClaim::relativeInside(const fs::path& path) const {
    if (!isPathInside(path, _folder))
        return std::nullopt;
    const fs::path relative = path.lexically_relative(_folder);
    return relative.empty() ? fs::path(".") : relative;
}

bool DestinationClaim::isOwnFolder(const FolderHandle& folder) const {
    const auto key = folderKey(folder);
    return key && _ownFolders.count(*key) > 0;
}

void DestinationClaim::checkLive() const {
    if (_state != State::holding)
        throw claim_texts::cannotWrite(_folder, claim_texts::runEnded());
}

std::string DestinationClaim::placeOf(int folderFd, const std::string& name) const {
    std::string folder = kernelPathOf(folderFd);
    const std::string claimed = kernelPathOf(_folderHandle.fd());
    std::string place;
    if (!claimed.empty() && folder == claimed)
        place = ".";
    else if (!claimed.empty() && folder.size() > claimed.size() &&
             folder.compare(0, claimed.size(), claimed) == 0 && folder[claimed.size()] == '/')
        place = folder.substr(claimed.size() + 1);
    else
        place = std::move(folder);
    if (!name.empty())
        place = place == "." ? name : place + "/" + name;
    return place;
}

FileIdentity DestinationClaim::keyAt(const FileIdentity& identity, int folderFd,
                                     const std::string& name) const {
    if (!_keysByPlace)
        return identity;
    // Neither a birth time nor a generation: a place proves nothing on its own (see proofOf()).
    return FileIdentity{identity.device, placeHash(placeOf(folderFd, name)), 0, 0};
}

FileIdentity DestinationClaim::keyOfOpen(const FileIdentity& identity, int fd) const {
    if (!_keysByPlace)
        return identity;
    return keyAt(identity, fd, std::string());
}

std::optional<FileIdentity> DestinationClaim::folderKey(const FolderHandle& folder) const {
    const auto identity = folder.identity();
    if (!identity)
        return std::nullopt;
    return keyOfOpen(*identity, folder.fd());
}

void DestinationClaim::noteOwnFolder(const FolderHandle& folder) {
    if (const auto key = folderKey(folder))
        _ownFolders.insert(*key);
}

void DestinationClaim::noteDisk(const FolderHandle& folder) {
    if (const auto identity = folder.identity(); identity && !_disks.count(identity->device))
        _disks.emplace(identity->device, folder);
}

void DestinationClaim::noteOwnFile(const FileEntry& entry, int fileFd, int folderFd,
                                   const std::string& name) {
    const FileIdentity key = keyOfOpen(entry.identity, fileFd);
    _ownFiles.insert_or_assign(key, entry.state);
    // Where the state cannot tell another hand's change within its second from the run's own, the
    // file's bytes and attributes can.
    std::string fingerprint;
    if (entry.toTheSecond && entry.isRegular)
        _fingerprints.insert_or_assign(key, fingerprint = fingerprintOf(fileFd));
    else
        _fingerprints.erase(key);
    if (folderFd >= 0 && !name.empty()) {
        if (const auto named = identityAt(folderFd, name); named && *named == entry.identity)
            recordMade(folderFd, name, entry, PlaceKind::file, fingerprint);
        return;
    }
    // The folder and name it has now, for its folder's record.
    const fs::path path = kernelPathOf(fileFd);
    if (!path.is_absolute() || !path.has_filename())
        return;
    const FileDescriptor folder(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string named = path.filename().string();
    if (!folder.isOpen())
        return;
    if (const auto now = identityAt(folder.get(), named); now && *now == entry.identity)
        recordMade(folder.get(), named, entry, PlaceKind::file, fingerprint);
}

void DestinationClaim::noteOwnFileAt(const FileEntry& entry, int folderFd, const std::string& name,
                                     PlaceKind kind) {
    const FileIdentity key = keyAt(entry.identity, folderFd, name);
    _ownFiles.insert_or_assign(key, entry.state);
    std::string fingerprint;
    if (entry.toTheSecond && entry.isRegular)
        _fingerprints.insert_or_assign(key, fingerprint = fingerprintAt(folderFd, name));
    else
        _fingerprints.erase(key);
    recordMade(folderFd, name, entry, kind, fingerprint);
}

void DestinationClaim::recordMade(int folderFd, const std::string& name, const FileEntry& entry,
                                  PlaceKind kind, const std::string& fingerprint) {
    const std::string recordName(unfinished_output::madeListName);
    if (_state != State::holding || name.empty() || name == recordName || name == stampFileName() ||
        name == std::string(unfinished_output::markerName))
        return;
    const auto folder = identityOf(folderFd);
    if (!folder)
        return;
    const FileIdentity key = keyOfOpen(*folder, folderFd);
    if (!_ownFolders.count(key))
        return;
    MadeList& list = _madeLists[key];
    if (list.failed)
        return;
    static constexpr char hex[] = "0123456789abcdef";
    std::string digest;
    for (const char c : fingerprint) {
        digest += hex[static_cast<unsigned char>(c) >> 4];
        digest += hex[static_cast<unsigned char>(c) & 0xF];
    }
    std::string text = unfinished_output::hasLine(_run, kind, name, entry.identity, entry.state, digest);
    FileDescriptor opened;
    int fd = list.open.get();
    if (!list.open.isOpen()) {
        if (!list.identity) {
            // Made with its first line, in one write: a kill leaves it whole or naming nothing.
            opened.reset(::openat(folderFd, recordName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644));
            list.identity = opened.isOpen() ? identityOf(opened.get()) : std::nullopt;
            if (!list.identity) {
                list.failed = true;
                return;
            }
            const std::string place = placeOf(folderFd, std::string());
            list.folder = place == "."                            ? _folder
                          : place.empty() || place.front() == '/' ? fs::path(place)
                                                                  : (_folder / place).lexically_normal();
            text = unfinished_output::madeListText({_run, _writer}) + text;
        } else if (!_markerWriting.isOpen()) {
            // Only the record the run made, as it left it: a file put at its name since is not written.
            opened.reset(::openat(folderFd, recordName.c_str(),
                                  O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!isOwnSideFile(opened.isOpen() ? entryOf(opened.get()) : std::nullopt, list.identity,
                               list.size))
                opened.reset();
        }
        if (!opened.isOpen()) {
            list.failed = true;
            return;
        }
        fd = opened.get();
    }
    if (durable::writeAll(fd, text)) {
        list.failed = true;
        return;
    }
    list.size += text.size();
    // Closed again where the disk writes at the end of a file opened again: a file open for writing
    // would keep the disk from being turned read-only, or taken out.
    if (opened.isOpen() && _markerWriting.isOpen()) {
        list.open = std::move(opened);
        _openMadeLists.push_back(key);
        // A merge into thousands of folders would hold thousands of descriptors.
        if (_openMadeLists.size() > 16) {
            _madeLists[_openMadeLists.front()].open.reset();
            _openMadeLists.erase(_openMadeLists.begin());
        }
    }
}

std::vector<FolderHandle> DestinationClaim::removeMadeLists() {
    std::vector<FolderHandle> folders;
    const std::string recordName(unfinished_output::madeListName);
    for (auto& [key, list] : _madeLists) {
        list.open.reset();
        if (!list.identity || list.folder.empty())
            continue;
        std::error_code error;
        FolderHandle folder;
        if (list.folder == _folder) {
            folder = _folderHandle.again(error);
        } else {
            std::string name;
            const FolderHandle parent = parentOf(list.folder, name, error);
            if (!error)
                folder = parent.child(name, error);
        }
        if (error || folderKey(folder) != key)
            continue;
        // Only while its name still leads to the record the run made.
        if (!isOwnSideFile(entryAt(folder.fd(), recordName), list.identity, list.size))
            continue;
        if (::unlinkat(folder.fd(), recordName.c_str(), 0) == 0)
            folders.push_back(folder);
        else if (errno != ENOENT)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The record of {} stays: {}",
                             list.folder.string(), destination_files::reasonOf(errno));
    }
    _madeLists.clear();
    _openMadeLists.clear();
    return folders;
}

bool DestinationClaim::holdsOwnStamp(const FileIdentity& key, int folderFd, const std::string& name) const {
    const auto stamp = _stamps.find(key);
    if (stamp == _stamps.end())
        return false;
    FileDescriptor folder;
    int at = folderFd;
    if (!name.empty()) {
        folder.reset(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen())
            return false;
        at = folder.get();
    }
    const auto entry = entryAt(at, stampFileName());
    if (!entry || !entry->isRegular || entry->state != stamp->second.state)
        return false;
    return stamp->second.fingerprint.empty() ||
           fingerprintAt(at, stampFileName()) == stamp->second.fingerprint;
}

Owned DestinationClaim::proofOf(const FileEntry& entry, int folderFd, const std::string& name) const {
    const FileIdentity key = keyAt(entry.identity, folderFd, name);
    if (entry.isFolder) {
        if (!_ownFolders.count(key))
            return Owned::no;
        // Without a birth time or a generation, a folder made since at the freed inode (or put at the
        // place of the run's) looks the same: the stamp the run wrote into it tells it.
        if (key.isWhole())
            return Owned::yes;
        // The claimed folder the run made holds its marker, not a stamp: the descriptor the run holds of
        // it keeps its identity for as long as the run lives.
        if (_madeFolder && entry.identity == _folderHandle.identity())
            return Owned::yes;
        return holdsOwnStamp(key, folderFd, name) ? Owned::yes : Owned::unproven;
    }
    if (_ownSideFiles.count(key))
        return entry.isRegular && (key.isWhole() || !entry.toTheSecond) ? Owned::yes : Owned::unproven;
    // Only while it is as the run left it: an attribute, a right or a link someone added, someone's
    // bytes copied over the run's file (its inode and birth time kept), a file made since at a freed
    // inode are not the run's.
    const auto found = _ownFiles.find(key);
    if (found == _ownFiles.end())
        return Owned::no;
    if (found->second != entry.state)
        return Owned::unproven;
    if (const auto print = _fingerprints.find(key); print != _fingerprints.end())
        return !print->second.empty() && fingerprintAt(folderFd, name) == print->second ? Owned::yes
                                                                                        : Owned::unproven;
    // Without a birth time, a generation or a fine change time nothing tells a file made since at the
    // freed inode from the run's.
    return entry.toTheSecond && entry.isRegular ? Owned::unproven : Owned::yes;
}

void DestinationClaim::noteWholeTree(const FolderHandle& folder) {
    noteOwnFolder(folder);
    for (const auto& name : namesIn(folder.fd()).value_or(std::vector<std::string>{})) {
        if (name == stampFileName())
            continue;
        std::error_code error;
        const FolderHandle child = folder.child(name, error);
        if (!error) {
            // Where a folder's identity alone proves nothing (no birth time, no handle that lasts), its
            // stamp is the proof the take-back asks of it: one for each folder the put made inside,
            // flushed, so that a kill leaves no empty stamp that a reader would take for the nearest.
            if (const auto key = folderKey(child); key && !key->isWhole()) {
                writeStampIn(child, true);
                _stamped.push_back({child.path(), *key});
            }
            noteWholeTree(child);
        } else if (const auto entry = entryAt(folder.fd(), name)) {
            noteOwnFileAt(*entry, folder.fd(), name);
        }
    }
}

bool DestinationClaim::madeFile(int fileFd, int folderFd, const std::string& name) {
    const auto entry = entryOf(fileFd);
    if (!entry)
        return false;
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return false;
    noteOwnFile(*entry, fileFd, folderFd, name);
    return true;
}

bool DestinationClaim::isOwnFileAt(int folderFd, const std::string& name) const {
    const auto entry = entryAt(folderFd, name);
    std::lock_guard lock(_mutex);
    return entry && !entry->isFolder && ownsLocked(*entry, folderFd, name);
}

bool DestinationClaim::holdsFolder(int folderFd) const {
    const auto entry = entryOf(folderFd);
    std::lock_guard lock(_mutex);
    return entry && entry->isFolder && ownsLocked(*entry, folderFd, std::string());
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

std::shared_ptr<DestinationClaim::CopiesList> DestinationClaim::copiesListOf(int folderFd) const {
    const auto folder = entryOf(folderFd);
    if (!folder)
        return nullptr;
    const auto found = _copiesLists.find(keyOfOpen(folder->identity, folderFd));
    return found == _copiesLists.end() ? nullptr : found->second;
}

std::shared_ptr<DestinationClaim::CopiesList> DestinationClaim::copiesListLocked(int folderFd) {
    checkLive();
    const auto folder = entryOf(folderFd);
    if (!folder)
        throw claim_texts::cannotWrite(_folder, errno, *this);
    const FileIdentity key = keyOfOpen(folder->identity, folderFd);
    if (const auto found = _copiesLists.find(key); found != _copiesLists.end())
        return found->second;
    // A folder of the run's refuses what it holds wherever it goes.
    if (ownsLocked(*folder, folderFd, std::string()))
        return nullptr;
    const std::string place = placeOf(folderFd, std::string());
    const std::string kernelPath = kernelPathOf(folderFd);
    if (place.empty() || kernelPath.empty())
        throw claim_texts::cannotWrite(_folder, std::string("the folder copied into cannot be named"));
    const fs::path path = place.front() == '/' ? fs::path(place) : (_folder / place).lexically_normal();
    const fs::path listPath = path / std::string(unfinished_output::copiesListName);
    // Another run's list: its copies stay listed, and this run writes none of its own beside them.
    const auto found = unfinished_output::readMarkerAt(folderFd, path, unfinished_output::copiesListName);
    if (found.state == MarkerReading::State::marker) {
        if (const auto listed = unfinished_output::listedCopies(found.marker, folderFd, path, _folder))
            throw claim_texts::copiesLeft(listed->place);
        throw claim_texts::copiesListEnded(listPath);
    }
    if (found.state != MarkerReading::State::absent)
        throw claim_texts::notMarker(listPath, claim_texts::markerReadingText(found));
    // The marker says where the run's lists are, flushed before the list is made: a later run into the
    // claimed folder lets go of the marker only once none of them is left. Past most of the marker's
    // room, its "tree" line keeps the marker for as long as the run is unfinished.
    if (_markerFd.isOpen()) {
        if (!_listsByStamps && _markerSize > kMostListedBytes) {
            appendLocked(unfinished_output::treeLine(_run));
            _listsByStamps = true;
        }
        if (!_listsByStamps)
            appendLocked(unfinished_output::intoLine(_run, fs::path(place)));
    }
    const std::string claimedPath = kernelPathOf(_folderHandle.fd());
    const fs::path way = claimedPath.empty() ? _folder.lexically_relative(path)
                                             : fs::path(claimedPath).lexically_relative(kernelPath);
    const std::string text =
        unfinished_output::copiesListText({_run, _writer}, _folder, _folderHandle.identity(), way,
                                          folder->identity, _naming == WholeNaming::inPlace);
    auto list = std::make_shared<CopiesList>();
    list->folder = path;
    const std::string name(unfinished_output::copiesListName);
    FileDescriptor made(
        ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!made.isOpen())
        throw claim_texts::cannotWrite(listPath, errno, *this);
    list->identity = identityOf(made.get());
    // One write: a kill cannot cut it, and a list made but never written lists nothing.
    std::error_code error = durable::writeAll(made.get(), text);
    if (!error)
        error = durable::syncFile(made.get());
    if (!error)
        error = durable::syncFolder(folderFd);
    if (error) {
        if (list->identity && identityAt(folderFd, name) == list->identity)
            ::unlinkat(folderFd, name.c_str(), 0);
        throw claim_texts::cannotWrite(listPath, error, *this);
    }
    list->size = text.size();
    if (_markerWriting.isOpen())
        list->making = std::move(made);
    std::error_code opened;
    if (const FolderHandle folderHandle = FolderHandle::of(folderFd, path, opened); !opened)
        noteDisk(folderHandle);
    _copiesLists.emplace(key, list);
    return list;
}

bool DestinationClaim::isOwnSideFile(const std::optional<FileEntry>& now,
                                     const std::optional<FileIdentity>& made, std::uint64_t written) const {
    return now && made && now->isRegular && now->state.size == written &&
           (_keysByPlace ? now->state.links == 1 : now->identity == *made);
}

FileDescriptor DestinationClaim::openList(CopiesList& list, int folderFd, int flags) const {
    if (list.making.isOpen())
        return FileDescriptor(::fcntl(list.making.get(), F_DUPFD_CLOEXEC, 0));
    const std::string name(unfinished_output::copiesListName);
    FileDescriptor fd(::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return fd;
    // Only the list the run made, as it left it: a file put at its name since is not written.
    if (!isOwnSideFile(entryOf(fd.get()), list.identity, list.size)) {
        errno = EPERM;
        return FileDescriptor();
    }
    return fd;
}

std::uint64_t DestinationClaim::appendToList(CopiesList& list, int folderFd, const std::string& line) {
    const fs::path listPath = list.folder / std::string(unfinished_output::copiesListName);
    std::lock_guard lock(list.mutex);
    if (!list.failure && list.over)
        list.failure = std::make_error_code(std::errc::operation_not_permitted);
    if (list.failure)
        throw claim_texts::cannotWrite(listPath, list.failure, *this);
    FileDescriptor fd = openList(list, folderFd, O_WRONLY | O_APPEND);
    std::error_code error;
    if (!fd.isOpen())
        error.assign(errno, std::generic_category());
    if (!error)
        error = durable::writeAll(fd.get(), line);
    if (!error && ::close(fd.release()) != 0)
        error.assign(errno, std::generic_category());
    if (error) {
        list.failure = error;
        throw claim_texts::cannotWrite(listPath, error, *this);
    }
    list.size += line.size();
    return ++list.written;
}

std::uint64_t DestinationClaim::listCopy(int folderFd, int fileFd, const std::string& name) {
    std::shared_ptr<CopiesList> list;
    {
        std::lock_guard lock(_mutex);
        // Where the disk's numbers do not last, a copy is listed by the name it takes (listPlace()).
        if (_keysByPlace)
            return 0;
        list = copiesListLocked(folderFd);
    }
    if (!list)
        return 0;
    const auto identity = identityOf(fileFd);
    if (!identity)
        throw claim_texts::cannotWrite(list->folder / name, errno, *this);
    return appendToList(*list, folderFd, unfinished_output::copyLine(_run, name, *identity));
}

std::uint64_t DestinationClaim::listPlace(int folderFd, const std::string& name) {
    std::shared_ptr<CopiesList> list;
    {
        std::lock_guard lock(_mutex);
        list = copiesListLocked(folderFd);
    }
    if (!list)
        return 0;
    return appendToList(*list, folderFd,
                        unfinished_output::placeLine({_run, PlaceKind::file, fs::path(name), std::nullopt}));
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
    // Group commit: one flush takes every line written before it began; a copy whose line came later
    // waits for the next.
    std::unique_lock lock(list->mutex);
    while (list->flushed < line) {
        if (list->failure)
            return list->failure;
        if (list->over)
            return std::make_error_code(std::errc::operation_not_permitted);
        if (list->flushing) {
            list->flushedOrFailed.wait(lock);
            continue;
        }
        FileDescriptor fd = openList(*list, folderFd, O_RDONLY);
        if (!fd.isOpen()) {
            list->failure.assign(errno, std::generic_category());
            list->flushedOrFailed.notify_all();
            return list->failure;
        }
        list->flushing = true;
        const std::uint64_t upTo = list->written;
        lock.unlock();
        const std::error_code error = durable::syncFile(fd.get());
        fd.reset();
        lock.lock();
        list->flushing = false;
        if (error)
            list->failure = error;
        else
            list->flushed = std::max(list->flushed, upTo);
        list->flushedOrFailed.notify_all();
    }
    return {};
}

std::vector<FolderHandle> DestinationClaim::removeCopiesLists() {
    std::vector<FolderHandle> folders;
    const std::string name(unfinished_output::copiesListName);
    for (auto& entry : _copiesLists) {
        const std::shared_ptr<CopiesList>& list = entry.second;
        std::error_code error;
        const auto inside = relativeInside(list->folder);
        const FolderHandle folder = inside && _folderHandle.isOpen()
                                        ? _folderHandle.walk(componentsBelow(list->folder, _folder), error)
                                        : FolderHandle::open(list->folder, error);
        std::unique_lock listLock(list->mutex);
        // A flush on its way ends first; a copy still on its way lists nothing more: the run is over.
        list->flushedOrFailed.wait(listLock, [&] { return !list->flushing; });
        list->over = true;
        list->flushedOrFailed.notify_all();
        // Only while its name still leads to the list the run made and left (closed first: a disk that
        // hides an open file would keep it under a name of its own).
        const bool ours = !error && openList(*list, folder.fd(), O_RDONLY).isOpen();
        list->making.reset();
        listLock.unlock();
        if (!ours)
            continue;
        if (::unlinkat(folder.fd(), name.c_str(), 0) == 0)
            folders.push_back(folder);
        else if (errno != ENOENT)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The list of copies in {} stays: {}",
                             list->folder.string(), destination_files::reasonOf(errno));
    }
    _copiesLists.clear();
    return folders;
}

std::error_code DestinationClaim::rewriteMadeFile(int folderFd, const std::string& name, int fromFd) {
    std::unique_lock lock(_mutex);
    if (_state != State::holding)
        return std::make_error_code(std::errc::operation_not_permitted);
    // Whole or not at all takes an exchange: a disk that exchanges nothing rewrites nothing this way.
    if (!_disk.exchanges)
        return std::make_error_code(std::errc::not_supported);
    const auto entry = entryAt(folderFd, name);
    if (!entry || !entry->isRegular || !ownsLocked(*entry, folderFd, name))
        return std::make_error_code(std::errc::operation_not_permitted);
    const FileIdentity key = keyAt(entry->identity, folderFd, name);
    // The new bytes whole in a new file of the run's beside the copy first: a full disk or a failing
    // one stops there, with the copy as it was.
    const std::string beside = partialNameOf(name, _tag + "-rewrite");
    FileDescriptor file(::openat(folderFd, beside.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 entry->state.mode & 0777));
    if (!file.isOpen())
        return {errno, std::generic_category()};
    const auto made = entryOf(file.get());
    const FileIdentity besideKey = made ? keyAt(made->identity, folderFd, beside) : FileIdentity{};
    if (made)
        noteOwnFile(*made, file.get());
    const auto dropBeside = [&] {
        if (const auto now = entryAt(folderFd, beside); now && made && now->identity == made->identity)
            ::unlinkat(folderFd, beside.c_str(), 0);
        if (made) {
            _ownFiles.erase(besideKey);
            _fingerprints.erase(besideKey);
        }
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
        noteOwnFile(*written, file.get());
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
    if (!still || still->identity != entry->identity || !ownsLocked(*still, folderFd, name)) {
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
    _ownFiles.erase(besideKey);
    _fingerprints.erase(besideKey);
    if (::unlinkat(folderFd, beside.c_str(), 0) == 0) {
        _ownFiles.erase(key);
        _fingerprints.erase(key);
    }
    if (const auto now = entryAt(folderFd, name); now && made && now->identity == made->identity)
        noteOwnFileAt(*now, folderFd, name);
    return {};
}

bool DestinationClaim::removeMadeFile(int folderFd, const std::string& name) {
    std::lock_guard lock(_mutex);
    const auto entry = entryAt(folderFd, name);
    if (!entry)
        return true;
    if (entry->isFolder || !ownsLocked(*entry, folderFd, name))
        return false;
    if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    const FileIdentity key = keyAt(entry->identity, folderFd, name);
    _ownFiles.erase(key);
    _fingerprints.erase(key);
    return true;
}

void DestinationClaim::noteDatabase(const fs::path& requested) {
    const fs::path path = normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = parentOf(path, name, error);
    const auto entry = error ? std::nullopt : entryAt(parent.fd(), name);
    if (!entry || !_ownFiles.count(keyAt(entry->identity, parent.fd(), name)))
        return;
    if (std::find(_databases.begin(), _databases.end(), path) == _databases.end())
        _databases.push_back(path);
    recordMade(parent.fd(), name, *entry, PlaceKind::database, {});
}

void DestinationClaim::checkDatabaseSides(const fs::path& requested) const {
    const fs::path path = normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = parentOf(path, name, error);
    if (error)
        return;
    for (const char* suffix : kSideSuffixes) {
        const std::string side = name + suffix;
        const auto entry = entryAt(parent.fd(), side);
        if (!entry || (entry->isRegular && isOwnSideFile(*entry, parent, side)))
            continue;
        // What a run that did not finish left there is named as its own.
        if (const auto leftover = foreignPlaceAt(parent.path() / side))
            throw DestinationClaimError::unfinished(*leftover);
        throw claim_texts::sideFileTaken(path, parent.path() / side);
    }
}

void DestinationClaim::markDatabaseSides(const fs::path& requested) {
    const fs::path path = normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = parentOf(path, name, error);
    const auto folder = error ? std::nullopt : entryOf(parent.fd());
    // In a folder of the run's, its stamp refuses them with the rest.
    if (!folder || ownsLocked(*folder, parent.fd(), std::string()) || !_markerFd.isOpen())
        return;
    std::string lines;
    for (const char* suffix : kSideSuffixes) {
        const std::string place = placeOf(parent.fd(), name + suffix);
        if (place.empty() || place.front() == '/')
            return;
        lines += unfinished_output::placeLine({_run, PlaceKind::file, fs::path(place), std::nullopt});
    }
    // One flushed write: a kill after it leaves side files the marker names as the run's.
    appendLocked(lines);
}

bool DestinationClaim::isOwnSideFile(const FileEntry& entry, const FolderHandle& folder,
                                     const std::string& side) const {
    // The run's connection holds what it made at a side name while it has the database open; a key
    // by place would take anything put at that name since for the run's.
    if (own_side_files::holds((folder.path() / side).string()))
        return true;
    return !_keysByPlace && _ownSideFiles.count(keyAt(entry.identity, folder.fd(), side)) > 0;
}

void DestinationClaim::noteDatabaseSides(const fs::path& requested) {
    const fs::path path = normalPath(requested);
    std::lock_guard lock(_mutex);
    std::string name;
    std::error_code error;
    const FolderHandle parent = parentOf(path, name, error);
    if (error)
        return;
    const auto folder = entryOf(parent.fd());
    const bool listed = folder && !ownsLocked(*folder, parent.fd(), std::string()) && _markerFd.isOpen();
    std::string lines;
    for (const char* suffix : kSideSuffixes) {
        const std::string side = name + suffix;
        const auto entry = entryAt(parent.fd(), side);
        if (!entry || !entry->isRegular)
            continue;
        _ownSideFiles.insert(keyAt(entry->identity, parent.fd(), side));
        recordMade(parent.fd(), side, *entry, PlaceKind::database, {});
        // What the run made at the places it listed: a later run tells the killed run's side files
        // from a file put there since.
        const std::string place = listed ? placeOf(parent.fd(), side) : std::string();
        if (!place.empty() && place.front() != '/')
            lines += unfinished_output::madeLine(_run, fs::path(place), entry->identity);
    }
    if (!lines.empty()) {
        try {
            // Unflushed, as every "made" line: one a power cut loses leaves the places listed, unvouched.
            appendLocked(lines, false);
        } catch (const DestinationClaimError& failure) {
            // The places are listed: without what was made there, a later run cannot vouch for them.
            QUOR_CATALOG_LOG(LogLevel::warning, "noteDatabaseSides()", "{}", failure.what());
        }
    }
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

void DestinationClaim::writeStampIn(const FolderHandle& folder, bool flush) {
    // The way back to the claimed folder from this one goes with the folder wherever it is moved with
    // it; the path and identity find it where it stayed.
    const fs::path way = _folder.lexically_relative(folder.path());
    const std::string text =
        unfinished_output::stampText({_run, _writer}, _folder, _folderHandle.identity(), way,
                                     folder.identity(), _naming == WholeNaming::inPlace);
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
    if (!error && ::close(file.release()) != 0)
        error.assign(errno, std::generic_category());
    if (!error && flush)
        error = durable::syncFolder(folder.fd());
    if (error)
        throw claim_texts::cannotWrite(folder.path(), error, *this);
    // As the run left it, for a disk where the folder's identity alone proves nothing.
    if (const auto key = folderKey(folder)) {
        if (const auto stamp = entryAt(folder.fd(), stampFileName()))
            _stamps.insert_or_assign(
                *key, LeftState{stamp->state, stamp->toTheSecond ? fingerprintAt(folder.fd(), stampFileName())
                                                                 : std::string()});
    }
}

std::optional<FolderHandle> DestinationClaim::makeStampedFolder(const FolderHandle& parent,
                                                                const fs::path& path,
                                                                const std::string& name) {
    // A folder made where the run made none above it is listed in the marker first (flushed): the
    // marker stays for as long as it holds what its stamp refuses, and a later run into the claimed
    // folder lets go of the marker only once no such folder of an unfinished run is left.
    const bool top = !isOwnFolder(parent);
    const auto relative = relativeInside(path);
    // Past most of the marker's room one line stands for the rest of the folders the run makes in
    // folders of the user's: each of them holds its stamp, flushed, and no run lets go of a marker
    // with such a line while that run is unfinished.
    if (top && relative && _markerFd.isOpen() && !_listsByStamps && _markerSize > kMostListedBytes) {
        appendLocked(unfinished_output::treeLine(_run));
        _listsByStamps = true;
    }
    const bool listed = top && _markerFd.isOpen() && !(relative && _listsByStamps);
    if (listed)
        appendLocked(relative
                         ? unfinished_output::placeLine({_run, PlaceKind::folder, *relative, std::nullopt})
                         : unfinished_output::outsideLine(_run, path));
    // At its name, then its stamp in it before anything else: a kill between the two leaves an empty
    // folder, never one holding what reads as finished, and nothing hidden.
    if (::mkdirat(parent.fd(), name.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            return std::nullopt;
        throw claim_texts::cannotWrite(path, errno, *this);
    }
    std::error_code error;
    FolderHandle made = parent.child(name, error);
    if (error)
        throw claim_texts::cannotWrite(path, error, *this);
    const auto identity = made.identity();
    const auto key = folderKey(made);
    if (!identity || !key)
        throw claim_texts::cannotWrite(path, errno, *this);
    _ownFolders.insert(*key);
    try {
        writeStampIn(made, top);
    } catch (...) {
        // Empty but for what of its stamp was written: it goes again.
        if (identityAt(parent.fd(), name) == identity) {
            ::unlinkat(made.fd(), stampFileName().c_str(), 0);
            ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR);
        }
        _ownFolders.erase(*key);
        _stamps.erase(*key);
        throw;
    }
    _stamped.push_back({path, *key});
    noteDisk(parent);
    if (listed && relative) {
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
    checkLive();
    FolderHandle folder = makeFolderLocked(normalPath(requested), need);
    noteDisk(folder);
    return folder;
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
        throw claim_texts::cannotWrite(current.path().empty() ? path : current.path(), error, *this);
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
            throw claim_texts::cannotWrite(reached, error, *this);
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
    if (identity && _ownFolders.count(keyOfOpen(*identity, folderFd)))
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

void DestinationClaim::dropIfEmpty(const fs::path& requested) noexcept {
    try {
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
        auto names = namesIn(folder.fd());
        const auto identity = folderKey(folder);
        // The record of files the run made there and took away again goes with the folder.
        const std::string recordName(unfinished_output::madeListName);
        const auto record = identity ? _madeLists.find(*identity) : _madeLists.end();
        if (names && record != _madeLists.end() &&
            std::find(names->begin(), names->end(), recordName) != names->end()) {
            const bool own =
                isOwnSideFile(entryAt(folder.fd(), recordName), record->second.identity, record->second.size);
            if (!own || names->size() > 2)
                return;
            names->erase(std::find(names->begin(), names->end(), recordName));
            record->second.open.reset();
            if (::unlinkat(folder.fd(), recordName.c_str(), 0) != 0 && errno != ENOENT)
                return;
            _madeLists.erase(record);
            _openMadeLists.erase(std::remove(_openMadeLists.begin(), _openMadeLists.end(), *identity),
                                 _openMadeLists.end());
        }
        if (!names || names->size() > 1 || (names->size() == 1 && names->front() != stampFileName()))
            return;
        const bool stamped = names->size() == 1;
        if (stamped && ::unlinkat(folder.fd(), stampFileName().c_str(), 0) != 0 && errno != ENOENT)
            return;
        if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) != 0) {
            // Something came in meanwhile: the folder stays, and is the run's as before, stamped again.
            // A stamp that cannot be put back leaves the folder unrefused wherever it goes: the output
            // is not finished then.
            if (stamped) {
                try {
                    writeStampIn(folder, !isOwnFolder(parent));
                } catch (const DestinationClaimError& failure) {
                    _unfinishable = failure.what();
                    QUOR_CATALOG_LOG(LogLevel::error, "dropIfEmpty()", "{}", failure.what());
                }
            }
            return;
        }
        _ownFolders.erase(*identity);
        _stamps.erase(*identity);
        _stamped.erase(
            std::remove_if(_stamped.begin(), _stamped.end(),
                           [&](const StampedFolder& stamp) { return stamp.identity == *identity; }),
            _stamped.end());
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, "dropIfEmpty()", "{}", describe(std::current_exception()));
    }
}

// ---------------------------------------------------------------- files and folders put whole

void DestinationClaim::putWhole(PlaceKind kind, const fs::path& requested,
                                const destination_files::MakeAt& make, std::error_code& error) {
    const fs::path path = normalPath(requested);
    makeFolder(path.parent_path());
    std::unique_lock lock(_mutex);
    checkLive();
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
            // Filled through the folder's own descriptor, wherever its path leads by now.
            make(throughDescriptor(made->fd(), path, std::string()), error);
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
    // A database's journals are kept beside it under its name: someone else's file at one of those
    // names would be taken for the database's own.
    if (kind == PlaceKind::database) {
        for (const char* suffix : kSideSuffixes)
            if (entryAt(parent.fd(), name + suffix))
                throw claim_texts::sideFileTaken(path, parent.path() / (name + suffix));
    }
    // A file in a folder the run did not make is known by the marker's line; in one of its own, by
    // that folder.
    const auto relative = relativeInside(path);
    const bool listed = relative && !isOwnFolder(parent);
    if (listed)
        appendLocked(unfinished_output::placeLine({_run, kind, *relative, std::nullopt}));
    std::optional<FileIdentity> identity;
    std::optional<FileIdentity> key;
    if (_naming == WholeNaming::inPlace) {
        error = putInPlace(parent.fd(), name, path, make, lock, key);
        if (error)
            return;
        if (const auto entry = entryAt(parent.fd(), name))
            identity = entry->identity;
    } else {
        WholePut put;
        put.tag = _tag;
        put.naming = nameWithout(_naming);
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
            key = keyAt(entry->identity, folderFd, temporary);
            noteOwnFileAt(*entry, folderFd, temporary);
            return {};
        };
        error = putWholeAt(parent.fd(), name, put);
        if (error) {
            if (key) {
                _ownFiles.erase(*key);
                _fingerprints.erase(*key);
            }
            return;
        }
        // Its name changed its change time, and where files are known by their places, its key: the
        // run holds it as it is now.
        if (key && _keysByPlace) {
            _ownFiles.erase(*key);
            _fingerprints.erase(*key);
        }
        const auto entry = entryAt(parent.fd(), name);
        if (entry && identity && entry->identity == *identity)
            noteOwnFileAt(*entry, parent.fd(), name);
    }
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
    noteDisk(parent);
    if (kind == PlaceKind::database) {
        _databases.push_back(path);
        // What SQLite writes into it from now on is the run's: its record knows it by its identity.
        if (const auto entry = entryAt(parent.fd(), name); entry && identity && entry->identity == *identity)
            recordMade(parent.fd(), name, *entry, PlaceKind::database, {});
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
        key = keyAt(entry->identity, parentFd, name);
        noteOwnFileAt(*entry, parentFd, name);
    }
    const auto takeBack = [&] {
        if (identityAt(parentFd, name) == identity)
            ::unlinkat(parentFd, name.c_str(), 0);
        _ownFiles.erase(*key);
        _fingerprints.erase(*key);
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
    noteOwnFileAt(*entry, parentFd, name);
    return {};
}

std::error_code DestinationClaim::writeFile(const std::string& name, std::string_view bytes) {
    std::lock_guard lock(_mutex);
    if (_state != State::holding)
        return std::make_error_code(std::errc::operation_not_permitted);
    const auto present = entryAt(_folderHandle.fd(), name);
    if (present && (present->isFolder || !ownsLocked(*present, _folderHandle.fd(), name)))
        return std::make_error_code(std::errc::file_exists);
    const bool listed = !_madeFolder;
    if (!present && listed)
        appendLocked(unfinished_output::placeLine({_run, PlaceKind::file, fs::path(name), std::nullopt}));
    // Where nothing is renamed without replacing, or no file exchanged for another, the file is written
    // in its own place: a kill may cut it there, in the claimed folder its marker refuses.
    if (_naming == WholeNaming::inPlace || (present && !_disk.exchanges))
        return writeFileInPlace(name, bytes, present);
    std::optional<FileEntry> made;
    WholeFileWrite how;
    how.replace = present.has_value();
    how.naming = nameWithout(_naming);
    // Only the run's own file at that name, as it left it, is replaced: one moved in since stays, and
    // so does the name's new holder when nothing was there.
    if (present)
        how.mayReplace = [&](const FileEntry& found) {
            return found.identity == present->identity && !found.isFolder &&
                   found.state.modificationNanoseconds == present->state.modificationNanoseconds &&
                   found.state.size == present->state.size;
        };
    how.made = &made;
    if (auto error = writeWholeFileAt(_folderHandle.fd(), name, bytes, how))
        return error;
    if (present) {
        const FileIdentity key = keyAt(present->identity, _folderHandle.fd(), name);
        _ownFiles.erase(key);
        _fingerprints.erase(key);
    }
    if (made) {
        noteOwnFileAt(*made, _folderHandle.fd(), name);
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

std::error_code DestinationClaim::writeFileInPlace(const std::string& name, std::string_view bytes,
                                                   const std::optional<FileEntry>& present) {
    const int folderFd = _folderHandle.fd();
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
        noteOwnFile(*written, file.get());
    if (::close(file.release()) != 0 && !error)
        error.assign(errno, std::generic_category());
    if (error) {
        // A new file goes again; a rewrite that failed is the run's cut file, which its marker refuses.
        if (!present && opened && identityAt(folderFd, name) == opened->identity) {
            const FileIdentity key = keyAt(opened->identity, folderFd, name);
            if (::unlinkat(folderFd, name.c_str(), 0) == 0) {
                _ownFiles.erase(key);
                _fingerprints.erase(key);
            }
        }
        return error;
    }
    if (const auto now = entryAt(folderFd, name); now && now->identity == opened->identity)
        noteOwnFileAt(*now, folderFd, name);
    if (!present) {
        durable::syncFolder(folderFd);
        if (!_madeFolder) {
            try {
                appendLocked(unfinished_output::madeLine(_run, fs::path(name), opened->identity), false);
            } catch (const DestinationClaimError& failure) {
                QUOR_CATALOG_LOG(LogLevel::warning, "writeFile()", "{}", failure.what());
            }
        }
    }
    return {};
}

} // namespace quor

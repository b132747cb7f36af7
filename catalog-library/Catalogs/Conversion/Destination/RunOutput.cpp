#include "catalog-library/Catalogs/Conversion/Destination/RunOutput.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "core/Base/DurableWrite.h"
#include "database/OwnSideFiles.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::fingerprintOf;

namespace {

// The most records kept open at once where the disk writes nothing past the end of a file opened
// again: a merge into thousands of folders would hold thousands of descriptors.
constexpr std::size_t kMostOpenRecords = 16;

std::string fingerprintAt(int folderFd, const std::string& name) {
    const FileDescriptor file(
        name.empty() ? ::openat(folderFd, ".", O_RDONLY | O_CLOEXEC)
                     : ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return {};
    const auto entry = entryOf(file.get());
    return entry && entry->isRegular ? fingerprintOf(file.get()) : std::string();
}

} // namespace

RunOutput::~RunOutput() {
    stopWatching();
}

// ---------------------------------------------------------------- folders and stamps

void RunOutput::noteFolder(const FolderHandle& folder) {
    if (const auto key = _claimed.folderKey(folder))
        _folders.insert(*key);
}

void RunOutput::forgetFolder(const FileIdentity& key) {
    _folders.erase(key);
    _stamps.erase(key);
}

bool RunOutput::isOwnFolder(const FolderHandle& folder) const {
    const auto key = _claimed.folderKey(folder);
    return key && _folders.count(*key) > 0;
}

void RunOutput::writeStamp(const FolderHandle& folder, bool flush) {
    // The way back to the claimed folder from this one goes with the folder wherever it is moved with
    // it; the path and identity find it where it stayed.
    const fs::path way = _claimed.path.lexically_relative(folder.path());
    // Where the disk's numbers do not last past a mount, the stamp says its folder is known by it alone.
    const std::string text =
        unfinished_output::stampText({_claimed.run, _claimed.writer}, _claimed.path,
                                     _claimed.handle.identity(), way, folder.identity(),
                                     _claimed.naming == WholeNaming::inPlace) +
        (_claimed.keysByPlace ? unfinished_output::placesLine(_claimed.run) : std::string());
    FileDescriptor file(::openat(folder.fd(), ClaimedFolder::stampFileName().c_str(),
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
        throw claim_texts::cannotWrite(folder.path(), error, _claimed);
    // As the run left it, for a disk where the folder's identity alone proves nothing.
    if (const auto key = _claimed.folderKey(folder)) {
        if (const auto stamp = entryAt(folder.fd(), ClaimedFolder::stampFileName()))
            _stamps.insert_or_assign(
                *key, LeftState{stamp->state, stamp->toTheSecond
                                                  ? fingerprintAt(folder.fd(), ClaimedFolder::stampFileName())
                                                  : std::string()});
    }
}

void RunOutput::forgetStampedAt(const fs::path& path) {
    _stamped.erase(std::remove_if(_stamped.begin(), _stamped.end(),
                                  [&](const StampedFolder& stamp) { return stamp.path == path; }),
                   _stamped.end());
}

void RunOutput::forgetStampedKey(const FileIdentity& key) {
    _stamped.erase(std::remove_if(_stamped.begin(), _stamped.end(),
                                  [&](const StampedFolder& stamp) { return stamp.identity == key; }),
                   _stamped.end());
}

bool RunOutput::holdsOwnStamp(const FileIdentity& key, int folderFd, const std::string& name) const {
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
    const auto entry = entryAt(at, ClaimedFolder::stampFileName());
    if (!entry || !entry->isRegular || entry->state != stamp->second.state)
        return false;
    return stamp->second.fingerprint.empty() ||
           fingerprintAt(at, ClaimedFolder::stampFileName()) == stamp->second.fingerprint;
}

void RunOutput::markStampsWhole() {
    // A disk that writes nothing past the end of a file opened again would cut the stamp.
    if (!_claimed.disk.appendsToReopenedFiles)
        return;
    const std::string stampName = ClaimedFolder::stampFileName();
    for (const auto& stamped : _stamped) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = _claimed.parentOf(stamped.path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        if (error || !isStampedFolder(stamped, folder) || !holdsOwnStamp(stamped.identity, folder.fd(), {}))
            continue;
        const auto count = unfinished_output::entriesBesideHiddenFiles(folder.fd());
        const auto key = _claimed.folderKey(folder);
        const auto before = entryAt(folder.fd(), stampName);
        if (!count || !key || !before)
            continue;
        FileDescriptor file(
            ::openat(folder.fd(), stampName.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
        // Only the stamp the look found: another file put at its name since is not written.
        if (!file.isOpen() || identityOf(file.get()) != before->identity)
            continue;
        const std::error_code written =
            durable::writeAll(file.get(), unfinished_output::wholeLine(_claimed.run, *count));
        if (written)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The stamp of {} could not be ended: {}",
                             stamped.path.string(), written.message());
        // Looked at once closed, as writeStamp() does: a disk through FUSE sets its times at the close.
        file.reset();
        // Whole or cut, what it holds now is the run's writing: the finish takes it away as such.
        if (const auto now = entryAt(folder.fd(), stampName); now && now->identity == before->identity)
            _stamps.insert_or_assign(*key, LeftState{now->state, now->toTheSecond
                                                                     ? fingerprintAt(folder.fd(), stampName)
                                                                     : std::string()});
    }
}

bool RunOutput::isStampedFolder(const StampedFolder& stamped, const FolderHandle& folder) const {
    const auto key = _claimed.folderKey(folder);
    return key && *key == stamped.identity && (key->isWhole() || holdsOwnStamp(*key, folder.fd(), {}));
}

void RunOutput::noteWholeTree(const FolderHandle& folder) {
    // A folder put whole that holds no stamp of its own (its identity proves it) is known by its line in
    // the record of the folder it was put into, as the folders inside it are by theirs: without one, a
    // retry after a kill could not tell it from a folder of someone else's.
    if (!entryAt(folder.fd(), ClaimedFolder::stampFileName())) {
        const FileDescriptor parent(::openat(folder.fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::string name = folder.path().filename().string();
        const auto self = entryOf(folder.fd());
        if (parent.isOpen() && self && !name.empty() && identityAt(parent.get(), name) == self->identity)
            record(parent.get(), name, *self, PlaceKind::folder, {});
    }
    noteTreeInside(folder);
}

void RunOutput::noteTreeInside(const FolderHandle& folder) {
    noteFolder(folder);
    for (const auto& name : namesIn(folder.fd()).value_or(std::vector<std::string>{})) {
        if (name == ClaimedFolder::stampFileName())
            continue;
        std::error_code error;
        const FolderHandle child = folder.child(name, error);
        if (!error) {
            // Where a folder's identity alone proves nothing (no birth time, no handle that lasts), its
            // stamp is the proof the take-back asks of it: one for each folder the put made inside,
            // flushed, so that a kill leaves no empty stamp that a reader would take for the nearest.
            if (const auto key = _claimed.folderKey(child); key && !key->isWhole()) {
                writeStamp(child, true);
                _stamped.push_back({child.path(), *key});
            } else if (const auto entry = entryAt(folder.fd(), name)) {
                record(folder.fd(), name, *entry, PlaceKind::folder, {});
            }
            noteTreeInside(child);
        } else if (const auto entry = entryAt(folder.fd(), name)) {
            noteFileAt(*entry, folder.fd(), name);
        }
    }
}

// ---------------------------------------------------------------- files

void RunOutput::noteFile(const FileEntry& entry, int fileFd, int folderFd, const std::string& name) {
    const FileIdentity key = _claimed.keyOfOpen(entry.identity, fileFd);
    _files.insert_or_assign(key, entry.state);
    // Where the state cannot tell another hand's change within its second from the run's own, the
    // file's bytes and attributes can.
    std::string fingerprint;
    if (entry.toTheSecond && entry.isRegular)
        _fingerprints.insert_or_assign(key, fingerprint = fingerprintOf(fileFd));
    else
        _fingerprints.erase(key);
    if (folderFd >= 0 && !name.empty()) {
        if (const auto named = identityAt(folderFd, name); named && *named == entry.identity)
            record(folderFd, name, entry, PlaceKind::file, fingerprint);
        return;
    }
    // The folder and name it has now, for its folder's record.
    const fs::path path = ClaimedFolder::kernelPathOf(fileFd);
    if (!path.is_absolute() || !path.has_filename())
        return;
    const FileDescriptor folder(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string named = path.filename().string();
    if (!folder.isOpen())
        return;
    if (const auto now = identityAt(folder.get(), named); now && *now == entry.identity)
        record(folder.get(), named, entry, PlaceKind::file, fingerprint);
}

void RunOutput::noteFileAt(const FileEntry& entry, int folderFd, const std::string& name, PlaceKind kind) {
    const FileIdentity key = _claimed.keyAt(entry.identity, folderFd, name);
    _files.insert_or_assign(key, entry.state);
    std::string fingerprint;
    if (entry.toTheSecond && entry.isRegular)
        _fingerprints.insert_or_assign(key, fingerprint = fingerprintAt(folderFd, name));
    else
        _fingerprints.erase(key);
    record(folderFd, name, entry, kind, fingerprint);
}

void RunOutput::forgetFile(const FileIdentity& key) {
    _files.erase(key);
    _fingerprints.erase(key);
}

// ---------------------------------------------------------------- databases

void RunOutput::noteDatabase(const fs::path& path) {
    if (std::find(_databases.begin(), _databases.end(), path) == _databases.end())
        _databases.push_back(path);
    for (const auto& watched : _watched)
        if (watched->path == path)
            return;
    // Only one in a folder of the run's has a record to write its lines into.
    auto watched = std::make_unique<WatchedDatabase>();
    watched->path = path;
    watched->name = path.filename().string();
    // Its folder as the claim reaches its places: no link followed below the claimed folder.
    std::string name;
    std::error_code error;
    const FolderHandle folderHandle = _claimed.parentOf(path, name, error);
    const auto folder = error ? std::nullopt : identityOf(folderHandle.fd());
    if (!folder || watched->name.empty())
        return;
    watched->folderKey = _claimed.keyOfOpen(*folder, folderHandle.fd());
    if (!_folders.count(watched->folderKey))
        return;
    WatchedDatabase* database = watched.get();
    const auto left =
        own_side_files::watch(path.string(), [this, database](const own_side_files::LeftDatabase& now) {
            noteLeft(*database, now);
        });
    {
        std::lock_guard lock(_recordMutex);
        if (left && database->digest.empty())
            database->digest = unfinished_output::databaseDigest(*left);
    }
    _watched.push_back(std::move(watched));
}

void RunOutput::noteLeft(WatchedDatabase& database, const own_side_files::LeftDatabase& left) {
    std::lock_guard lock(_recordMutex);
    database.digest = unfinished_output::databaseDigest(left);
    if (!_recording)
        return;
    // Reached for the line, as the record is opened for it: a descriptor kept would keep the disk from
    // being taken out. As the claim reaches its places: no link followed below the claimed folder.
    std::string name;
    std::error_code error;
    const FolderHandle folderHandle = _claimed.parentOf(database.path, name, error);
    const int folderFd = error ? -1 : folderHandle.fd();
    const auto folder = error ? std::nullopt : identityOf(folderFd);
    if (!folder || _claimed.keyOfOpen(*folder, folderFd) != database.folderKey)
        return;
    const auto entry = entryAt(folderFd, database.name);
    if (!entry || !entry->isRegular)
        return;
    appendToRecord(database.folderKey, folderFd,
                   unfinished_output::hasLine(_claimed.run, PlaceKind::database, database.name,
                                              entry->identity, entry->state, database.digest));
}

void RunOutput::stopRecording() {
    {
        std::lock_guard lock(_recordMutex);
        _recording = false;
    }
    stopWatching();
}

void RunOutput::stopWatching() {
    // Returns once no line of the layer's is being written.
    for (const auto& watched : _watched)
        own_side_files::watch(watched->path.string(), {});
}

bool RunOutput::isOwnSideFile(const FileEntry& entry, const FolderHandle& folder,
                              const std::string& side) const {
    // The run's connection holds what it made at a side name while it has the database open; a key
    // by place would take anything put at that name since for the run's.
    if (own_side_files::holds((folder.path() / side).string()))
        return true;
    return !_claimed.keysByPlace && _sideFiles.count(_claimed.keyAt(entry.identity, folder.fd(), side)) > 0;
}

// ---------------------------------------------------------------- proofs

Owned RunOutput::proofOf(const FileEntry& entry, int folderFd, const std::string& name) const {
    const FileIdentity key = _claimed.keyAt(entry.identity, folderFd, name);
    if (entry.isFolder) {
        if (!_folders.count(key))
            return Owned::no;
        // Without a birth time or a generation, a folder made since at the freed inode (or put at the
        // place of the run's) looks the same: the stamp the run wrote into it tells it.
        if (key.isWhole())
            return Owned::yes;
        // The claimed folder the run made holds its marker, not a stamp: the descriptor the run holds of
        // it keeps its identity for as long as the run lives.
        if (_claimed.madeFolder && entry.identity == _claimed.handle.identity())
            return Owned::yes;
        return holdsOwnStamp(key, folderFd, name) ? Owned::yes : Owned::unproven;
    }
    if (_sideFiles.count(key))
        return entry.isRegular && (key.isWhole() || !entry.toTheSecond) ? Owned::yes : Owned::unproven;
    // Only while it is as the run left it: an attribute, a right or a link someone added, someone's
    // bytes copied over the run's file (its inode and birth time kept), a file made since at a freed
    // inode are not the run's.
    const auto found = _files.find(key);
    if (found == _files.end())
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

// ---------------------------------------------------------------- records

void RunOutput::record(int folderFd, const std::string& name, const FileEntry& entry, PlaceKind kind,
                       const std::string& fingerprint) {
    const std::string recordName(unfinished_output::madeListName);
    if (!_recording || name.empty() || name == recordName || name == ClaimedFolder::stampFileName() ||
        name == std::string(unfinished_output::markerName))
        return;
    const auto folder = identityOf(folderFd);
    if (!folder)
        return;
    const FileIdentity key = _claimed.keyOfOpen(*folder, folderFd);
    if (!_folders.count(key))
        return;
    static constexpr char hex[] = "0123456789abcdef";
    std::string digest;
    for (const char c : fingerprint) {
        digest += hex[static_cast<unsigned char>(c) >> 4];
        digest += hex[static_cast<unsigned char>(c) & 0xF];
    }
    std::lock_guard lock(_recordMutex);
    // A database of the run's is known by what it held as its connections last left it.
    if (kind == PlaceKind::database)
        for (const auto& watched : _watched)
            if (watched->folderKey == key && watched->name == name && !watched->digest.empty())
                digest = watched->digest;
    appendToRecord(key, folderFd,
                   unfinished_output::hasLine(_claimed.run, kind, name, entry.identity, entry.state, digest));
}

void RunOutput::appendToRecord(const FileIdentity& key, int folderFd, std::string text) {
    const std::string recordName(unfinished_output::madeListName);
    Record& list = _records[key];
    if (list.failed)
        return;
    const bool appends = _claimed.disk.appendsToReopenedFiles;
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
            const std::string place = _claimed.placeOf(folderFd, std::string());
            list.folder = place == "." ? _claimed.path
                          : place.empty() || place.front() == '/'
                              ? fs::path(place)
                              : (_claimed.path / place).lexically_normal();
            // Where the disk's numbers do not last past a mount, the record says its files are known by
            // their names, sizes and digests.
            text = unfinished_output::madeListText({_claimed.run, _claimed.writer}) +
                   (_claimed.keysByPlace ? unfinished_output::placesLine(_claimed.run) : std::string()) +
                   text;
        } else if (appends) {
            // Only the record the run made, as it left it: a file put at its name since is not written.
            opened.reset(::openat(folderFd, recordName.c_str(),
                                  O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!_claimed.isListAsLeft(opened.isOpen() ? entryOf(opened.get()) : std::nullopt, list.identity,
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
        // What a failed write left of the line (a full disk cuts it) is the run's own writing: the record
        // is known at the size it has now, so that the take-back still knows it as the run's.
        if (const auto now = entryOf(fd); now && now->identity == *list.identity)
            list.size = now->state.size;
        list.failed = true;
        return;
    }
    list.size += text.size();
    // Closed again where the disk writes at the end of a file opened again: a file open for writing
    // would keep the disk from being turned read-only, or taken out.
    if (opened.isOpen() && !appends) {
        list.open = std::move(opened);
        _openRecords.push_back(key);
        if (_openRecords.size() > kMostOpenRecords) {
            _records[_openRecords.front()].open.reset();
            _openRecords.erase(_openRecords.begin());
        }
    }
}

bool RunOutput::releasesRecordAt(const FileEntry& entry, int folderFd) {
    std::lock_guard lock(_recordMutex);
    const auto folder = identityOf(folderFd);
    const auto record = folder ? _records.find(_claimed.keyOfOpen(*folder, folderFd)) : _records.end();
    if (record == _records.end() ||
        !_claimed.isListAsLeft(entry, record->second.identity, record->second.size))
        return false;
    record->second.open.reset();
    return true;
}

bool RunOutput::removeLoneRecord(const FolderHandle& folder, const FileIdentity& key,
                                 std::vector<std::string>& names) {
    std::lock_guard lock(_recordMutex);
    const std::string recordName(unfinished_output::madeListName);
    const auto record = _records.find(key);
    const auto listed = std::find(names.begin(), names.end(), recordName);
    if (record == _records.end() || listed == names.end())
        return true;
    const bool own = _claimed.isListAsLeft(entryAt(folder.fd(), recordName), record->second.identity,
                                           record->second.size) &&
                     beginsAsOwnRecord(folder.fd());
    if (!own || names.size() > 2)
        return false;
    names.erase(listed);
    record->second.open.reset();
    if (::unlinkat(folder.fd(), recordName.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    _records.erase(record);
    _openRecords.erase(std::remove(_openRecords.begin(), _openRecords.end(), key), _openRecords.end());
    return true;
}

bool RunOutput::beginsAsOwnRecord(int folderFd) const {
    // Its first lines name this run: a file of the user's put at the name (of the same size, on a disk
    // whose numbers prove nothing) does not.
    const std::string header = unfinished_output::madeListText({_claimed.run, _claimed.writer});
    const FileDescriptor file(::openat(folderFd, std::string(unfinished_output::madeListName).c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return false;
    std::string read(header.size(), '\0');
    std::size_t done = 0;
    while (done < read.size()) {
        const ssize_t got =
            ::pread(file.get(), read.data() + done, read.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return read == header;
}

std::vector<FolderHandle> RunOutput::removeRecords() {
    std::lock_guard lock(_recordMutex);
    std::vector<FolderHandle> folders;
    const std::string recordName(unfinished_output::madeListName);
    for (auto& [key, list] : _records) {
        list.open.reset();
        if (!list.identity || list.folder.empty())
            continue;
        std::error_code error;
        FolderHandle folder;
        if (list.folder == _claimed.path) {
            folder = _claimed.handle.again(error);
        } else {
            std::string name;
            const FolderHandle parent = _claimed.parentOf(list.folder, name, error);
            if (!error)
                folder = parent.child(name, error);
        }
        if (error || _claimed.folderKey(folder) != key)
            continue;
        // Only while its name still leads to the record the run made, as it left it.
        if (!_claimed.isListAsLeft(entryAt(folder.fd(), recordName), list.identity, list.size) ||
            !beginsAsOwnRecord(folder.fd())) {
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()",
                             "The record of {} is not the run's any more: left", list.folder.string());
            continue;
        }
        if (::unlinkat(folder.fd(), recordName.c_str(), 0) == 0)
            folders.push_back(folder);
        else if (errno != ENOENT)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The record of {} stays: {}",
                             list.folder.string(), destination_files::reasonOf(errno));
    }
    _records.clear();
    _openRecords.clear();
    return folders;
}

} // namespace quor

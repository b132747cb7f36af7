#pragma once

// What the run made in its destination, as it holds it in memory, and how it proves each its own:
//   - its folders, by their keys (ClaimedFolder::keyAt), and the stamps it wrote into them as it left
//     them (state, and bytes where the state proves nothing), with the list of stamped folders by path
//     (the finish checks each is where it was made, and takes its stamp away);
//   - its files, by key with their state as the run last left them (and a digest of their bytes and
//     attributes where the state alone cannot tell another hand's change within its second);
//   - the databases it put whole, and the files SQLite's connections made beside them (-journal, -wal,
//     -shm); of each database in a folder of its own, what it held as the run's connections left it
//     (told by the side-file layer at each transaction's end, checkpoint, new log and last close),
//     written down as a "has" line of its record each time, without a flush;
//   - the record of what it made in each folder of its own (".brontavel-made", beside the stamp): a
//     "has" line for each file as the run leaves it, one unflushed write, opened for each line and
//     closed (the latest few kept open where the disk writes nothing past the end of a file opened
//     again), checked to be the record the run made and left before each line.
// A file or folder the run made that is not as it left it is unproven (proofOf()).
//
// Not locked itself: the claim calls it under its own lock, which keeps what the run made in step with
// its marker and its state (a folder is listed, made and held in one step). What the finish flushes is
// taken from it under that lock and flushed without it. Its records alone have a lock of their own: the
// side-file layer writes a database's lines from the thread of the connection that left it.

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/TreeRemoval.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor {

namespace own_side_files {
struct LeftDatabase;
}

// A folder the run made and stamped, where it made it.
struct StampedFolder {
    std::filesystem::path path;
    // The key the run knows it by.
    FileIdentity identity;
};

class RunOutput {
public:
    using PlaceKind = unfinished_output::PlaceKind;

    explicit RunOutput(const ClaimedFolder& claimed) : _claimed(claimed) {}
    ~RunOutput();
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // ----- Folders and their stamps
    void noteFolder(const FolderHandle& folder);
    void noteFolderKey(const FileIdentity& key) { _folders.insert(key); }
    // The folder the key names is no longer the run's (removed, or never made whole).
    void forgetFolder(const FileIdentity& key);
    // Forgets every folder: the claimed folder the claim made is noted again once the disk is known.
    void forgetFolders() { _folders.clear(); }
    bool holdsFolderKey(const FileIdentity& key) const { return _folders.count(key) > 0; }
    bool isOwnFolder(const FolderHandle& folder) const;
    // Writes the run's stamp into `folder` (flushed with the folder's entries where `flush`), and holds
    // it as it left it. Throws DestinationClaimError.
    void writeStamp(const FolderHandle& folder, bool flush);
    void noteStamped(const std::filesystem::path& path, const FileIdentity& key) {
        _stamped.push_back({path, key});
    }
    void forgetStampedAt(const std::filesystem::path& path);
    void forgetStampedKey(const FileIdentity& key);
    const std::vector<StampedFolder>& stamped() const { return _stamped; }
    // Whether `folder` is the folder the run stamped as `stamped`.
    bool isStampedFolder(const StampedFolder& stamped, const FolderHandle& folder) const;
    // Ends the stamp of each folder of the run's, where it made it and as the run wrote it, with the
    // count of what the folder holds now, as the finish begins (a copy of it made once the run is done
    // then reads as finished), and holds each stamp as it is then. A stamp the disk does not take the
    // line into stays as it was: its copies are refused, as they were.
    void markStampsWhole();
    // Every folder and file inside a folder put whole, as the run's; a folder whose key proves nothing
    // gets its own stamp, flushed.
    void noteWholeTree(const FolderHandle& folder);

    // ----- Files
    // The file `entry` as the run leaves it; `fileFd` (else `name` of `folderFd`) opens it, for its
    // bytes where its state alone cannot prove it the run's.
    void noteFile(const FileEntry& entry, int fileFd, int folderFd = -1, const std::string& name = {});
    void noteFileAt(const FileEntry& entry, int folderFd, const std::string& name,
                    PlaceKind kind = PlaceKind::file);
    void forgetFile(const FileIdentity& key);
    bool holdsFileKey(const FileIdentity& key) const { return _files.count(key) > 0; }
    // By key, with the state the run left each in.
    const std::unordered_map<FileIdentity, FileState, FileIdentityHash>& files() const { return _files; }

    // ----- Databases and SQLite's files beside them
    // A database of the run's: in a folder of its own, its record's lines say from now on what it holds
    // as the run's connections leave it.
    void noteDatabase(const std::filesystem::path& path);
    const std::vector<std::filesystem::path>& databases() const { return _databases; }
    void noteSideFile(const FileIdentity& key) { _sideFiles.insert(key); }
    void forgetSideFile(const FileIdentity& key) { _sideFiles.erase(key); }
    const std::unordered_set<FileIdentity, FileIdentityHash>& sideFiles() const { return _sideFiles; }
    // Whether the file `entry` at the side name `side` of `folder` is one the run's connections made.
    bool isOwnSideFile(const FileEntry& entry, const FolderHandle& folder, const std::string& side) const;

    // ----- Proofs
    // What the entry `name` of `folderFd` (the folder itself for an empty name) is to the run.
    Owned proofOf(const FileEntry& entry, int folderFd, const std::string& name) const;
    bool owns(const FileEntry& entry, int folderFd, const std::string& name) const {
        return proofOf(entry, folderFd, name) == Owned::yes;
    }

    // ----- Records
    // The file `name` of the folder open as `folderFd`, as the run leaves it, written down in that
    // folder's record when the folder is one of the run's (one unflushed write); `fingerprint` is what
    // the run holds of its bytes (empty: none). Never throws: a line not written leaves the file
    // unvouched.
    void record(int folderFd, const std::string& name, const FileEntry& entry, PlaceKind kind,
                const std::string& fingerprint);
    // The claim is over: no more lines.
    void stopRecording();
    // Whether `entry`, the record at its name in the folder open as `folderFd`, is the run's as it left
    // it: then it is closed, to be removed with what it names.
    bool releasesRecordAt(const FileEntry& entry, int folderFd);
    // Removes the record of the folder whose key is `key` (open as `folder`) where it is the run's as
    // it left it and, of `names` (the folder's entries), only it and the stamp are there: `names` then
    // lists it no more. False when it stays.
    bool removeLoneRecord(const FolderHandle& folder, const FileIdentity& key,
                          std::vector<std::string>& names);
    // Removes the records of the run's folders (the commit point passed, or a take-back took all back);
    // the folders they went from, for one flush.
    std::vector<FolderHandle> removeRecords();
    // Whether the record at its name in the folder open as `folderFd` begins as the run's own do.
    bool beginsAsOwnRecord(int folderFd) const;
    // Whether the folder open as `folderFd` (the entry `name` of it, for a name) holds the run's stamp
    // as the run wrote it.
    bool holdsOwnStamp(const FileIdentity& folderKey, int folderFd, const std::string& name) const;

private:
    // What a folder put whole holds, as the run's: each folder inside by its line in its parent's record
    // (or its own stamp, where its identity proves nothing), each file by its line.
    void noteTreeInside(const FolderHandle& folder);
    // What the run left of a file it holds: its state, and its bytes' digest where the state alone
    // proves nothing.
    struct LeftState {
        FileState state;
        std::string fingerprint;
    };
    // The record of the files the run makes in a folder of its own, while the run holds it.
    struct Record {
        // The folder, as its path was when the record was made.
        std::filesystem::path folder;
        std::optional<FileIdentity> identity;
        std::uint64_t size = 0;
        FileDescriptor open;
        bool failed = false;
    };

    // A database in a folder of the run's, as its record knows it.
    struct WatchedDatabase {
        std::filesystem::path path;
        FileIdentity folderKey;
        std::string name;
        // What it held as the run's connections last left it (databaseDigest()); empty while unknown.
        std::string digest;
    };

    // The record of the folder whose key is `key` (open as `folderFd`) gets `text` (_recordMutex held).
    void appendToRecord(const FileIdentity& key, int folderFd, std::string text);
    // What the side-file layer tells of a database: a line of its record.
    void noteLeft(WatchedDatabase& database, const own_side_files::LeftDatabase& left);
    void stopWatching();

    const ClaimedFolder& _claimed;
    std::unordered_set<FileIdentity, FileIdentityHash> _folders;
    // The stamps of the run's folders, by the folder's key, as the run wrote them.
    std::unordered_map<FileIdentity, LeftState, FileIdentityHash> _stamps;
    std::vector<StampedFolder> _stamped;
    std::unordered_map<FileIdentity, FileState, FileIdentityHash> _files;
    // The bytes and attributes of the run's files whose state alone proves nothing (see FileEntry).
    std::unordered_map<FileIdentity, std::string, FileIdentityHash> _fingerprints;
    std::unordered_set<FileIdentity, FileIdentityHash> _sideFiles;
    std::vector<std::filesystem::path> _databases;
    // The records of the run's folders, by folder key, and the keys of those kept open, latest last.
    std::unordered_map<FileIdentity, Record, FileIdentityHash> _records;
    std::vector<FileIdentity> _openRecords;
    bool _recording = true;
    // Guards the records, their open descriptors, `_recording` and the watched databases' digests.
    std::mutex _recordMutex;
    std::vector<std::unique_ptr<WatchedDatabase>> _watched;
};

} // namespace quor

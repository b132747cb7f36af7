#pragma once

// The run's destination as one value, made once when the run's claim is taken (WriterClaim::take) and
// required by every file task: the claim (DestinationClaim.h), what its disk can do (DiskFacts), the
// names that disk takes (DestinationNames), the run's free names (FreeNameRegistry) and the folders it
// writes into, each reached from the claimed folder's own descriptor one component at a time, never
// through a link (a link put in place of a folder of the run's, by a sync tool or a photographer who
// moved the half-filled folder and left a link, is refused wherever it leads).
//
// It hands out places: a folder of the destination (DestinationFolder, what a task holds instead of a
// path) and, for a copy, the name it takes there (DestinationPlace), decided in one step with its free
// name. A name goes through one mapping (DestinationNames: what the disk refuses, a leading dot that
// would hide the file), and a photographer's own name that the disk takes as it is is never taken by
// another copy's mapped or numbered name: the copy task plans its name when it is filed (plan()), so
// that IMG?2.jpg, written IMG_2.jpg on exFAT, takes the next free name itself rather than the
// IMG_2.jpg a photographer named so. The report's row of a name written otherwise is filed once the
// copy has its name, naming the file as it is (copied_files::noteRows).
//
// A folder once opened is kept open (up to a bound) for the copies into it; a place handed out needs no
// later proof by path: a task that comes back to it (a sidecar beside its copy) is handed its folder's
// descriptor again, reached the same way and checked to be the folder it was.

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/DiskFacts.h"
#include "platform/FileSystem/FolderHandle.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class DestinationClaim;
class RunDestination;

// A folder of the run's destination: the claimed folder or one below it, which the run reaches from the
// claimed folder's descriptor without following a link, or a folder the run writes outside it (a
// catalog's masters folder beside its catalog's folder), reached the same way from the nearest folder
// above it that was there. Handed out by RunDestination; cheap to copy.
class DestinationFolder {
public:
    DestinationFolder() = default;

    explicit operator bool() const { return _entry != nullptr; }
    RunDestination& destination() const { return *_destination; }
    const std::shared_ptr<RunDestination>& sharedDestination() const { return _destination; }
    // Its path as the run names it (absolute and normal): for texts, rows and the free names' memory,
    // never to be opened.
    const std::filesystem::path& path() const;

    bool operator==(const DestinationFolder& other) const { return _entry == other._entry; }

private:
    friend class RunDestination;
    struct Entry;
    DestinationFolder(std::shared_ptr<RunDestination> destination, const Entry* entry)
        : _destination(std::move(destination)), _entry(entry) {}

    std::shared_ptr<RunDestination> _destination;
    const Entry* _entry = nullptr;
};

struct DestinationFolder::Entry {
    std::filesystem::path path;
    // Inside the claimed folder: its components below it (none for the claimed folder itself).
    bool inside = false;
    std::vector<std::string> components;
    // Its identity when the run first reached it: a folder met again at its place must be that one.
    mutable std::optional<FileIdentity> identity;
};

inline const std::filesystem::path& DestinationFolder::path() const {
    return _entry->path;
}

// Where a file the run made lies: a folder of its destination and the name the file has there.
struct DestinationPlace {
    DestinationFolder folder;
    std::string name;

    std::filesystem::path path() const { return folder.path() / name; }
};

// The name a copy is planned under in a folder: the writer's own (the photographer's, made one path
// component), and as the disk takes it.
struct PlannedName {
    std::string own;
    DiskName disk;

    // The name the copy is to take on the disk.
    const std::string& name() const { return disk.name; }
    // Whether that is the photographer's own name, as the disk takes it: it may take the name kept for it.
    bool isOwn() const { return !disk.changed() && disk.name == own; }
};

class RunDestination : public std::enable_shared_from_this<RunDestination> {
public:
    // The destination of the run holding `claim`.
    static std::shared_ptr<RunDestination> of(std::shared_ptr<DestinationClaim> claim);

    ~RunDestination();
    RunDestination(const RunDestination&) = delete;
    RunDestination& operator=(const RunDestination&) = delete;

    DestinationClaim& claim() const { return *_claim; }
    const std::shared_ptr<DestinationClaim>& sharedClaim() const { return _claim; }
    const DiskFacts& disk() const;
    // The names the disk takes.
    const DestinationNames& names() const { return _names; }
    // The run's free names, by folder.
    FreeNameRegistry& freeNames() const { return _freeNames; }

    // ----- Folders

    // The claimed folder itself.
    DestinationFolder root();
    // The folder at `path` (a writer's masters folder, a library's package): the claimed folder or one
    // below it, or a folder of the run's outside it.
    DestinationFolder folder(const std::filesystem::path& path);
    // The folder `names` below `base`, each name as the disk takes it (the undated photos' folder named
    // so): one report row for each folder whose name changed, however many files go into it. Folders
    // whose paths are one name (Wedding, wedding) are one folder, under the spelling met first.
    DestinationFolder laidOut(const DestinationFolder& base, const std::vector<LaidOutFolder>& names);
    // The same names alone, as the disk takes them (a layout that keeps its folders as relative paths).
    std::vector<std::string> laidOutNames(const std::vector<LaidOutFolder>& names);

    // The descriptor of `folder`, reached from the claimed folder without following a link, and kept
    // open for later tasks. With `create` the missing folders on the way are made through the claim
    // (stamped and written down as the run's). Throws FileTaskError: with leavesDestinationReason where
    // a link is on the way, with `failureReason` and the disk's reason otherwise; RunEndingFailure where
    // another run holds a folder on the way or left it unfinished, and where a folder the run reached
    // before is gone, another, or a link now (moved away while the run went on).
    std::shared_ptr<const FileDescriptor> open(const DestinationFolder& folder, bool create,
                                               std::string_view failureReason);
    // The descriptor of `folder` when a task opened it already; nothing otherwise (nothing is made).
    std::shared_ptr<const FileDescriptor> opened(const DestinationFolder& folder) const;
    // Number of folders opened so far (tests and benchmarks).
    std::uint64_t foldersOpened() const;
    // Whether `folderFd` is the descriptor of a folder the run made that open() holds: proved the run's
    // once when it was opened, and that folder for as long as the descriptor is held, wherever it is
    // moved. A file made in it needs no line in a list of copies (the folder's stamp refuses it), so a
    // copy asks the disk nothing more for it.
    bool holdsOwnFolder(int folderFd) const;

    // ----- Names

    // `name` (a file's, one path component) as the disk takes it; no row.
    DiskName fileName(std::string_view name) const { return _names.file(name); }
    // Plans the copy of a file named `name` (a photo's, its companions under its stem) into `folder`:
    // the name as the disk takes it, and, where the disk takes it as it is, held for that copy against
    // every other copy's mapped or numbered name.
    PlannedName plan(const DestinationFolder& folder, const std::string& name,
                     const std::vector<std::string>& companionExtensions = {});
    // The report's rows of the folders whose names the disk made change, into `result` (once).
    void noteFolderRows(CatalogCreatorResult& result);

    // ----- Files

    // The file open as `fileFd` was made by the run in `folderFd` under `name`: written down as the
    // run's. False once the claim is over: the file is no file of the run's, and its maker takes it back.
    bool madeFile(int fileFd, int folderFd = -1, const std::string& name = {}) const;
    // Whether the destination refused a file without a name (O_TMPFILE) once, or its disk makes none:
    // later whole copies go under a temporary name straight away.
    bool refusesUnnamedFiles() const { return _refusesUnnamedFiles.load(std::memory_order_relaxed); }
    void noteUnnamedFilesRefused() { _refusesUnnamedFiles.store(true, std::memory_order_relaxed); }
    // The tag that names the run's temporary files.
    const std::string& tag() const;
    // Called with the folder of each file a task made there once it is the run's (a folder a task holds
    // open), so that a test can move the half-filled folder away and leave a link in its place, as a
    // photographer or a sync tool would. Empty in a real run.
    static void setFileMadeHook(std::function<void(const std::filesystem::path& folder)> hook);

private:
    explicit RunDestination(std::shared_ptr<DestinationClaim> claim);

    DestinationFolder handOut(const DestinationFolder::Entry* entry);
    // The entry of the folder at `path` (absolute and normal), made once.
    const DestinationFolder::Entry* entryOf(std::filesystem::path path);
    FolderHandle rootHandle(std::string_view failureReason);
    // The nearest folder above `path` that was there when the run first reached below it, itself no
    // link (the photographer's own choice of a path, links above it and all), opened once; the
    // components from it down to `path`.
    FolderHandle anchorOf(const std::filesystem::path& path, std::vector<std::string>& below,
                          std::string_view failureReason);
    // Down from `from` one component at a time, never through a link, each folder checked writable.
    FolderHandle walk(FolderHandle from, const std::filesystem::path& fromPath,
                      const std::vector<std::string>& below, const std::filesystem::path& asked,
                      std::string_view failureReason);
    FolderHandle reach(const DestinationFolder::Entry& entry, bool create, std::string_view failureReason);
    // The folder at or above `path` that the run reached and that is no folder at its place any more (the
    // highest of them); nothing when every one is there.
    std::optional<std::filesystem::path> movedOnTheWay(const std::filesystem::path& path) const;
    void noteReached(const std::filesystem::path& path);

    std::shared_ptr<DestinationClaim> _claim;
    DestinationNames _names;
    mutable FreeNameRegistry _freeNames;
    std::atomic<bool> _refusesUnnamedFiles{false};

    mutable std::mutex _mutex;
    // Every folder handed out, by its path; entries never move.
    std::deque<DestinationFolder::Entry> _entries;
    std::unordered_map<std::string, const DestinationFolder::Entry*> _byPath;
    // The first spelling of each folded path below a layout's base.
    std::unordered_map<std::string, std::string> _spellings;
    FolderHandle _root;
    // The folders outside the claimed folder the run's folders there are reached from, by path.
    std::unordered_map<std::string, FolderHandle> _anchors;
    // The folders opened, by entry, bounded so that a layout of many folders cannot run out of
    // descriptors.
    std::unordered_map<const DestinationFolder::Entry*, std::shared_ptr<const FileDescriptor>> _open;
    // The descriptors of `_open` whose folders the claim held when they were opened (by number: one
    // held in `_open` is never closed and its number never reused while it is there).
    std::unordered_set<int> _ownOpen;
    std::uint64_t _opened = 0;
    // Every folder the run reached, with those above it on the way (below the claimed folder's parents).
    std::unordered_set<std::string> _reached;
    // The folders whose names the disk made change: the name below the base, as it is written, why.
    struct RenamedFolder {
        std::string original;
        std::string written;
        NameRefusal why;
    };
    std::vector<RenamedFolder> _renamedFolders;
    std::unordered_map<std::string, bool> _notedFolders;
};

} // namespace quor

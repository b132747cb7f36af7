#pragma once

// How the writers put a file into the destination without ever overwriting anything. A photo's copy is
// whole at its final name or not there: it is written into a file without a name (O_TMPFILE) or under
// a hidden temporary name of the run's, and given its name, never over anything, only once it is
// whole: by a link of the unnamed file, or by a rename that replaces nothing (or a link and an unlink,
// where the disk keeps links and a file's identity through them). Only on a disk that offers neither
// (exFAT, FAT and NTFS through FUSE, NFS: the run's claim says, DestinationClaim::naming()) is the copy
// made exclusively (O_EXCL) at its free final name and filled there, marked first where no folder of
// the run's refuses it, so that what a kill cuts short stays refused. A taken name gets the next free
// "<stem><n>.<ext>"; the copy keeps the source's permissions and modification time. A file reserved
// empty for a later task (a sidecar's place) is filled through its own descriptor.
//
// A source is copied only when it is a regular file. A FIFO, device, socket or folder is refused, and
// a symbolic link is followed only when its target lies in the link's own folder or below it (a link
// never leads the copy out of the source).

#include "core/Base/Error.h"
#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/FolderHandle.h"

#include <cstdint>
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

#include <sys/stat.h>

namespace quor {

class DestinationClaim;
class DestinationClaimError;
class DestinationFolder;
class RunDestination;
struct PlannedName;

// A failure of a file task. what() is the full text ("FileSystem error [Failed to copy a file] for
// '/a/IMG.JPG': No such file or directory"); reason() the bracketed part, object() the file name the
// failure is about, detail() the system's message. systemError() is the errno behind it (0 when the
// failure is none of the system's), onDestination() whether it came from writing the destination
// rather than reading the source: a run ends on the destination's failures that every later write
// would meet as well.
class FileTaskError : public Error {
public:
    FileTaskError(std::string reason, std::string object, std::string detail, std::string message,
                  int systemError = 0, bool onDestination = false);

    const std::string& reason() const { return _reason; }
    const std::string& object() const { return _object; }
    const std::string& detail() const { return _detail; }
    int systemError() const { return _systemError; }
    bool onDestination() const { return _onDestination; }

private:
    std::string _reason;
    std::string _object;
    std::string _detail;
    int _systemError = 0;
    bool _onDestination = false;
};

// A new, empty file created for one copy: nobody else got this path.
struct ReservedFile {
    FileDescriptor fd;
    // Its path as text: most files are written and never named again, and a std::filesystem::path
    // (its components split at once) would cost a writer of many small files more than their write.
    std::string path;
    // The folder the file was made in, which the caller holds open until the file is written or given
    // up, and the file's name there.
    int folderFd = -1;
    std::string name;
    // The run's destination: the file is written down there as the run's once it is whole.
    const RunDestination* madeFor = nullptr;
    // The file as it was left once written.
    std::optional<FileEntry> made = std::nullopt;
    // Its disk keeps a removed file that is still open under a hidden name: it is closed first.
    bool hidesRemovedOpenFiles = false;
};

// A refusal of the run's claim met while a place of the destination is reached, made or listed, as a
// task's failure about `place`: a link on the way or a name taken refuses the place
// (leavesDestinationReason), a folder that cannot be made fails as the disk did (`reason`), and a folder
// another run holds or left unfinished ends the run (RunEndingFailure).
[[noreturn]] void failClaimRefusal(std::string_view reason, const std::filesystem::path& place,
                                   const DestinationClaimError& refusal);

// "IMG_0042.JPG" → ("IMG_0042", "JPG"); "archive.tar.gz" → ("archive.tar", "gz"); "README" → ("README",
// ""); ".hidden" → (".hidden", ""). The extension follows the last "." that is neither first nor last.
std::pair<std::string, std::string> splitFileName(std::string_view fileName);

// "<stem><number>.<extension>" ("<stem><number>" without extension), the stem cut on a character
// boundary so that the whole stays within 255 bytes.
std::string numberedFileName(std::string_view stem, std::string_view extension, std::uint64_t number);

// The free names of one run. For every folder, stem and extension it remembers the number after the
// last one it handed out or found taken, so that N copies of one name into one folder cost O(N)
// attempts in all instead of O(N²). Safe to use from several threads; the exclusive creation is what
// keeps two callers (or two processes) apart, the memory only saves attempts.
//
// A name is taken too where it is one with a name the run gave in that folder, or found taken there,
// as a disk that folds case and normal form or the Mac that opens the catalog compares them
// (foldedName: "img_1.jpg" beside "IMG_1.JPG", "Café.jpg" composed beside decomposed), whatever the
// disk under the run says: such twins are written as two files, the second under its next free name.
// A name kept for a copy planned under its own name (keep()) is taken for every other name a copy is
// given (one the disk's names changed, one numbered): the photographer's own name is never displaced.
class FreeNameRegistry {
public:
    // `hidesRemovedOpenFiles`: the disk's (DiskFacts), so that a file given up is closed before it is
    // removed where the disk would keep it under a hidden name while open.
    explicit FreeNameRegistry(bool hidesRemovedOpenFiles = false)
        : _hidesRemovedOpenFiles(hidesRemovedOpenFiles) {}

    // Holds `name` (and its companions under its stem) in `folder` for the copy planned under it as its
    // own name.
    void keep(const std::filesystem::path& folder, const std::string& name,
              const std::vector<std::string>& companionExtensions = {});

    // Creates `name` exclusively inside the folder opened as `folderFd` (`folder` names it in paths,
    // texts and the memory of names). When it exists and `renameWhenTaken`, creates the first
    // "<stem><n>.<ext>" (n from 1, or from the remembered number) that does not exist. Throws
    // FileTaskError when the name is taken and renaming is not allowed, or when creating fails. `name`
    // must be a single path component; `own` says that it is the name the file was planned under as
    // its own (it may take a name kept for it).
    ReservedFile reserve(const std::filesystem::path& folder, int folderFd, const std::string& name,
                         bool renameWhenTaken,
                         std::string_view failureReason = "FileSystem error [Failed to copy a file]",
                         const RunDestination* inPlaceFor = nullptr, bool own = true);

    // The same for a file and its companions, each made exclusively in the folder open as `folderFd`
    // at one moment: `name` (or, when taken and `renameWhenTaken`, the first free "<stem><n>.<ext>")
    // such that "<its stem>.<extension>" of every one of `companionExtensions` is free too. A name
    // whose companion is taken counts as taken: what the attempt made goes at once and the next number
    // is tried. Answers the copy's file first, then each companion's, in order.
    // With `inPlaceFor`, each file is marked there before it is made (DestinationClaim::markInPlace():
    // it is filled at its final name).
    std::vector<ReservedFile> reserveTogether(const std::filesystem::path& folder, int folderFd,
                                              const std::string& name,
                                              const std::vector<std::string>& companionExtensions,
                                              bool renameWhenTaken, std::string_view failureReason,
                                              const RunDestination* inPlaceFor = nullptr, bool own = true);

    // Gives the file `from` of the folder open as `folderFd` the name `name`, or when that is taken
    // and `renameWhenTaken` the first free "<stem><n>.<ext>", never over anything (the same numbering
    // and failures as reserve()). Returns the path it got.
    std::filesystem::path renameIntoFreeName(const std::filesystem::path& folder, int folderFd,
                                             const std::string& from, const std::string& name,
                                             bool renameWhenTaken, std::string_view failureReason,
                                             NameWithout way = NameWithout::renameOrLink, bool own = true);

    // The free name `name` (or "<stem><n>.<ext>", as reserve() numbers them) that `attempt` takes on
    // the disk of the folder open as `folderFd`: `attempt` answers 0 when it took the candidate (and
    // whatever goes with it), else the errno (EEXIST: taken). Returns the path it got; throws
    // FileTaskError as reserve() does.
    std::filesystem::path takeName(const std::filesystem::path& folder, int folderFd, const std::string& name,
                                   bool renameWhenTaken, std::string_view failureReason,
                                   const std::function<int(const std::string&)>& attempt, bool own = true,
                                   const std::vector<std::string>& companionExtensions = {});

    // Number of candidate names tried so far, each an exclusive creation or one known taken (for
    // tests and benchmarks).
    std::uint64_t attempts() const;

private:
    // `attempt` takes one candidate name: 0 when it got it, else the errno (EEXIST: taken).
    // Returns the path it got, as text.
    // `companionExtensions`: the companions each candidate takes under its stem, which must not be
    // one with a name taken either.
    std::string takeFreeName(const std::filesystem::path& folder, int folderFd, const std::string& name,
                             bool renameWhenTaken, std::string_view failureReason,
                             const std::function<int(const std::string&)>& attempt, bool own,
                             const std::vector<std::string>& companionExtensions = {});

    const bool _hidesRemovedOpenFiles;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, std::uint64_t> _nextNumber;
    // Per folder, the folded names the run gave there or found taken.
    std::unordered_map<std::string, std::unordered_set<std::string>> _takenFolded;
    // Per folder, the folded names kept for the copies planned under them as their own.
    std::unordered_map<std::string, std::unordered_set<std::string>> _keptFolded;
    std::uint64_t _attempts = 0;
};

inline constexpr std::string_view leavesDestinationReason =
    "FileSystem error [The path leaves the destination folder]";

// Copies the regular file `from` into the reserved file (which must be empty) and gives it the
// source's permission bits (without set-user and set-group bits) and its access and modification
// times. The source rules are those at the top of this file. On failure the reserved file is removed
// and FileTaskError is thrown with `failureReason` as the bracketed reason.
void copyIntoReservedFile(const std::filesystem::path& from, ReservedFile& target,
                          std::string_view failureReason = "FileSystem error [Failed to copy a file]");

// Copies the regular file `from` into `folder` of the run's destination (open as `folderFd`) under
// `name`'s name as the disk takes it, or when that is taken and `renameWhenTaken` the first free
// "<stem><n>.<ext>" of the destination's free names, so that the copy appears under its name only
// whole and never over anything. It is written into a file of the folder that has no name yet
// (O_TMPFILE), which no path leads to, which goes with the process if the run is killed, and which gets
// its name by a link that fails on a taken name. Where the file system makes no such files, or /proc
// (through which an unprivileged process can always link one) is missing, the copy is written under a
// hidden temporary name of the run (partialNameOf(name, "<the claim's tag>-<n>"), nobody else's file)
// and renamed without replacing. Where the disk names no file that way, it is made at its free final
// name and filled there (see the top of this file). `bytesFrom`, when given, is the file whose bytes the
// copy holds (a burnt copy of `from` in the process's private temporary folder); `from` gives the rules,
// the name, the rights and the times. Keeps the source's permissions and times and follows the source
// rules, as copyIntoReservedFile() does. Returns the name the copy took; throws FileTaskError, nothing of
// the copy left.
std::string copyWholeIntoFreeName(const std::filesystem::path& from, const DestinationFolder& folder,
                                  int folderFd, const PlannedName& name, bool renameWhenTaken,
                                  std::string_view failureReason = "FileSystem error [Failed to copy a file]",
                                  const std::filesystem::path& bytesFrom = {});

// A whole copy made ahead of its turn: the source copied into a file without a name in its folder, so
// that nothing of it is anywhere until nameUnnamedCopy() gives it its name. Letting it go (closing
// `fd`) takes the copy back whole.
struct UnnamedCopy {
    FileDescriptor fd;
    // The folder it was made in, kept open until the copy has its name.
    std::shared_ptr<const FileDescriptor> folder;
    // The copy's status before its times were set (its identity for a removal after a failed close).
    struct stat created {};
    // Its line in the list of copies of a folder the run did not make (0: none); it is named only once
    // that line is on the disk.
    std::uint64_t listed = 0;
};

// The first half of copyWholeIntoFreeName(): the source (by the same rules) copied into a file without
// a name in `folder`, open as `folderFd` (`name`, the name it is to get, only names it in a failure).
// Nothing when the destination makes no such files, /proc is missing, or the source is larger than
// `largestBytes`: its copy is then made whole in its turn. Throws FileTaskError as
// copyWholeIntoFreeName() does, nothing of the copy left.
std::optional<UnnamedCopy>
copyIntoUnnamedFile(const std::filesystem::path& from, const DestinationFolder& folder,
                    std::shared_ptr<const FileDescriptor> folderFd, const std::string& name,
                    std::uint64_t largestBytes,
                    std::string_view failureReason = "FileSystem error [Failed to copy a file]");

// The second half: the copy given `name`'s name in the folder it was made in, or when that is taken and
// `renameWhenTaken` the first free "<stem><n>.<ext>", and written down as the run's. Returns the name
// the copy took; throws FileTaskError, nothing of the copy left.
std::string nameUnnamedCopy(UnnamedCopy& copy, const std::filesystem::path& from,
                            const DestinationFolder& folder, const PlannedName& name, bool renameWhenTaken,
                            std::string_view failureReason = "FileSystem error [Failed to copy a file]");

// A file that goes into the destination with a copy, beside it under the stem the copy takes:
// "<stem>.<extension>", copied from `from` (the second file of a RAW+JPEG pair the destination keeps
// as one photo: whole at its name, as the copy), or made empty without it (the place of a sidecar a
// later task fills through its own descriptor, destination_files::fillReservedFileAt()).
struct CopyCompanion {
    std::string extension;
    std::optional<std::filesystem::path> from;
};

// What a copy with its companions made: the copy's name, then each companion's, in their order.
struct CopiedTogether {
    std::string name;
    std::vector<std::string> companions;
};

// Copies the regular file `from` into `folder` (open as `folderFd`) under `name`'s name as the disk
// takes it (or, when taken and `renameWhenTaken`, the first free "<stem><n>.<ext>") with its companions,
// every name taken on the disk at one moment, and each file written down as the run's. The copy and the
// companions copied from a file are written whole first and named without replacing (the sidecar's
// empty place made beside them), the copy last; on a disk that names no file so, every name is made at
// once (FreeNameRegistry::reserveTogether) and filled there. Whole or nothing: a failure of any of them
// takes back what the call made and throws FileTaskError (the source rules and the kept permissions and
// times as copyIntoReservedFile()). `bytesFrom` as copyWholeIntoFreeName()'s.
CopiedTogether
copyIntoFreeNameWith(const std::filesystem::path& from, const DestinationFolder& folder, int folderFd,
                     const PlannedName& name, const std::vector<CopyCompanion>& companions,
                     bool renameWhenTaken,
                     std::string_view failureReason = "FileSystem error [Failed to copy a file]",
                     const std::filesystem::path& bytesFrom = {});

// Writes `contents` into a reserved file, closing it; removes the file and throws FileTaskError on
// failure.
void writeIntoReservedFile(ReservedFile& target, std::string_view contents, std::string_view failureReason);

} // namespace quor

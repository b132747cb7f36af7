#pragma once

// One run's hold on its destination, shared by every writer and the application: the folder the run
// writes into (its marker, Model/UnfinishedOutput.h), every folder it makes, every file it makes, from
// the claim to the run's end.
//
// The one rule: only the live run removes, and only what it made while it ran. It knows what it made
// by what it holds in memory, each folder and file by its identity (device, inode, birth time) taken
// when it made it; a folder it made goes only when, once its own files are gone, nothing else is in
// it (what a user or another run put there keeps the folder). No run removes anything because a marker
// lists it: a later run (a retry, another writer) meets what a killed run left as refused places. It
// refuses the places it needs among them, saying what is there and what the user can do, and writes
// beside the others.
//
//   - claim(): the folder the run writes into. A missing folder is made whole with its marker in it
//     (under a temporary name of the run, then renamed into place), so that no one sees it without
//     one; an existing folder gets the run's lines in its marker (made when there is none). A marker a
//     running conversion holds (its lock), one that is no marker of ours, a place the run plans that
//     lies in what a run left unfinished or is reached through a link: each refuses the claim, which
//     then has changed nothing.
//   - makeFolder(), putWhole(), madeFile(): a place the run makes in the claimed folder is listed in
//     the marker, and the marker flushed, before it is made; a folder it makes where it made none above
//     gets a stamp as it appears (made whole under a temporary name, then renamed into place); every
//     file is written down by its identity as the run makes it.
//   - finish(): the marker goes first (or, where it still lists what another run left, gets the run's
//     "done" line), flushed: from then on the output is finished. Then the stamps go.
//   - discard(): the files the run made, then the folders it made once nothing else is in them, latest
//     first; the marker's lines go (as for a finished run) only once all of it went, so that what stays
//     stays refused.
//
// The marker is locked (flock) while its run holds it: a second run aiming at the same folder meets
// the lock and is refused at once, never waits.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/Error.h"
#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/FolderHandle.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace quor {

// Why a destination cannot be claimed or a place in it made, in the user's words (the folder and
// what is there).
class DestinationClaimError : public Error {
public:
    // refused: what is there is not the run's to write over or through; taken: a folder the run must
    // make new is already there; cannotMake: a folder or file could not be made (`detail` is
    // "<path>: <the system's reason>").
    enum class Kind { refused, taken, cannotMake };

    explicit DestinationClaimError(std::string text, Kind kind = Kind::refused, std::string detail = {})
        : Error(std::move(text)), _kind(kind), _detail(std::move(detail)) {}

    // The one text of a place that holds what a run that did not finish left (`writer`: the kind of
    // catalog it was writing, when known).
    static DestinationClaimError unfinished(const std::filesystem::path& place,
                                            const std::string& writer = {});

    Kind kind() const { return _kind; }
    const std::string& detail() const { return _detail; }

private:
    Kind _kind;
    std::string _detail;
};

// A place the run plans to make, as its preparation knows it before anything is made.
struct PlannedPlace {
    unfinished_output::PlaceKind kind = unfinished_output::PlaceKind::folder;
    std::filesystem::path path;
};

// Whether a folder the run makes may be there already (then used as it is) or must be made new.
enum class FolderNeed { mayExist, mustBeNew };

class DestinationClaim {
public:
    using PlaceKind = unfinished_output::PlaceKind;

    // Claims `folder` for a run of `writer` (a fixed name of the destination kind) that plans
    // `planned`. Throws DestinationClaimError, having changed nothing, when it cannot be claimed.
    static std::shared_ptr<DestinationClaim> claim(const std::filesystem::path& folder, std::string writer,
                                                   const std::vector<PlannedPlace>& planned = {});
    // Claims a folder made new in `parent`: `name`, else the first free "<name>-<n>". Throws
    // DestinationClaimError.
    static std::shared_ptr<DestinationClaim> claimNewFolder(const std::filesystem::path& parent,
                                                            const std::string& name, std::string writer);

    // A fresh run identity, and the short form that names the run's temporary files.
    static std::string newRunId();
    static std::string tagOf(const std::string& run);

    ~DestinationClaim();
    DestinationClaim(const DestinationClaim&) = delete;
    DestinationClaim& operator=(const DestinationClaim&) = delete;

    const std::filesystem::path& folder() const { return _folder; }
    const std::string& run() const { return _run; }
    const std::string& tag() const { return _tag; }
    const std::string& writer() const { return _writer; }

    // Throws DestinationClaimError when a place a run plans under this claim lies in what a run left
    // unfinished or is reached through a link (what claim() refuses for the places it is given).
    void checkPlanned(const std::vector<PlannedPlace>& planned) const;

    // The folder `path` with its missing parents (up to the claimed folder, or up to the nearest folder
    // that is there for a place outside it), each made one written down as the run's; a folder already
    // there is used as it is unless `need` says it must be new (Kind::taken then). Never through a
    // link, never into what another run holds (its stamp, or a place its marker lists, refuses it).
    // Safe from any thread. Throws DestinationClaimError.
    // Answers the folder, open.
    FolderHandle makeFolder(const std::filesystem::path& path, FolderNeed need = FolderNeed::mayExist);

    // Has `make` write the file or folder at a temporary name of the run beside `path` and puts it
    // into place whole, never over anything: listed first, written down (what it holds, a folder's
    // stamp) before it gets its name. `error` is file_exists when something is at `path`,
    // too_many_symbolic_link_levels when a link is on the way, else the system's; what `make` throws is
    // thrown on (the temporary copy goes).
    void putWhole(PlaceKind kind, const std::filesystem::path& path, const destination_files::MakeAt& make,
                  std::error_code& error);

    // The file open as `fileFd` is one the run just made in its destination (safe from any thread).
    void madeFile(int fileFd);
    // The file now at `name` of the folder open as `folderFd` is the run's (a file it renamed into
    // place, or rewrote under a new inode).
    void madeFileAt(int folderFd, const std::string& name);
    void madeFileAt(const std::filesystem::path& path);
    // Throws DestinationClaimError when the folder open as `folderFd` (at `path`) is what another run
    // holds or left unfinished: its stamp, or a place the claimed folder's marker lists.
    void checkWritable(int folderFd, const std::filesystem::path& path) const;

    // Writes `bytes` whole as `name` directly in the claimed folder (the application's logs): a new
    // file, or one that replaces a file of the same name that the run made, never anyone else's
    // (file_exists then).
    std::error_code writeFile(const std::string& name, std::string_view bytes);

    // Removes `folder` when it is one the run made and holds nothing but its stamp (an output folder a
    // run that copied nothing into leaves no trace of). Safe from any thread.
    void dropIfEmpty(const std::filesystem::path& folder);
    // The run ended well. Throws DestinationClaimError when the marker or a stamp stays (once the
    // marker went the output is finished all the same, and a discard takes nothing back).
    void finish();
    // Takes back everything the run made; true when all of it went (the run's lines of the marker go
    // then too), false when something stayed (and stays marked unfinished).
    bool discard();
    // Lets go of the marker without finishing or discarding: what a killed run leaves (tests).
    void abandon();
    // Finished, discarded or abandoned.
    bool isOver() const;

    // Called before each step of a finish or a take-back ("commit", "stamp", "remove"), so that a test
    // can stop the claim there as a kill would: a hook that throws leaves the claim abandoned, its
    // destination as it is at that step. Empty in a real run.
    static void setStepHook(std::function<void(std::string_view step)> hook);

private:
    enum class State { holding, finished, discarded, abandoned };
    struct StampedFolder {
        std::filesystem::path path;
        FileIdentity identity;
    };

    DestinationClaim(std::filesystem::path folder, std::string writer);

    // The steps of claim().
    bool openExistingFolder();
    void holdExistingMarker();
    void refuseLeftovers(const std::vector<PlannedPlace>& planned) const;
    void startMarker();
    void makeClaimedFolder(const std::vector<std::string>& candidates);

    // The folder `path` lies in, walked to without following a link, and the place's own name.
    FolderHandle parentOf(const std::filesystem::path& path, std::string& name, std::error_code& error) const;
    FolderHandle makeFolderLocked(const std::filesystem::path& path, FolderNeed need);
    FolderHandle makeStampedFolder(const FolderHandle& parent, const std::filesystem::path& path,
                                   const std::string& name, bool& existed);
    void checkWritableLocked(int folderFd, const std::filesystem::path& path) const;
    void noteOwnFolder(const FolderHandle& folder);
    void noteWholeTree(const FolderHandle& folder);
    void writeStampIn(const FolderHandle& folder) const;
    void appendLocked(const std::string& lines);
    void createMarkerIn(const FolderHandle& folder, const std::string& text);
    // The relative path of a place inside the claimed folder; none for one outside it.
    std::optional<std::filesystem::path> relativeInside(const std::filesystem::path& path) const;
    bool isOwnFolder(const FolderHandle& folder) const;
    // Lets go of the marker: unlinked when nothing else of other runs is left unfinished in it, else
    // the run's "done" line.
    void commitMarker();
    void removeStamps(std::string& failure);
    bool takeBackLocked();
    void step(std::string_view name);

    std::filesystem::path _folder;
    std::string _writer;
    std::string _run;
    std::string _tag;
    FolderHandle _folderHandle;
    // Whether the claim made the folder (its marker then stands for its stamp).
    bool _madeFolder = false;
    // The folders above the claimed one that the claim made, outermost first.
    std::vector<std::filesystem::path> _madeParents;
    // The marker, open for reading and locked, while the run holds it.
    FileDescriptor _markerFd;
    std::size_t _markerSize = 0;
    // What the marker lists of other runs that did not end, as found at the claim.
    unfinished_output::Marker _existing;
    std::vector<unfinished_output::MarkedPlace> _foreign;
    std::vector<unfinished_output::MarkedPlace> _gone;
    mutable std::mutex _mutex;
    std::unordered_set<FileIdentity, FileIdentityHash> _ownFiles;
    std::unordered_set<FileIdentity, FileIdentityHash> _ownFolders;
    std::vector<StampedFolder> _stamped;
    std::vector<std::filesystem::path> _databases;
    State _state = State::holding;
};

} // namespace quor

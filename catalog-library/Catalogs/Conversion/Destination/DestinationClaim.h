#pragma once

// One run's hold on its destination, shared by every writer and the application: the folder the run
// writes into (its marker, Model/UnfinishedOutput.h), every folder it makes, every file it makes, from
// the claim to the run's end.
//
// The one rule: only the live run removes, and only what it made while it ran and can prove its own. It
// knows what it made by what it holds in memory: each folder by its identity (device, inode, birth
// time, or the inode's generation where the disk keeps no birth times), each file by its identity and
// its state as the run last left it (change and modification times, size, rights, links), and where
// the disk's change times are to the second and it keeps no birth times, by its bytes and attributes
// too (a change another hand makes within that second leaves the state as it was). A file or folder the
// run made that is no longer so is unproven: it is kept, and so are the stamps above it and the
// marker's lines, so that it stays refused wherever it goes; the run's ending names it. A folder it
// made goes only when, once its own files are gone, nothing else is in it (what a user or another run
// put there keeps the folder). No run removes anything because a marker lists it: a later run (a retry,
// another writer) meets what a killed run left as refused places. It refuses the places it needs among
// them, saying what the marker lists and what is there now, and writes beside the others.
//
// What is written where:
//   - the marker of the claimed folder: the run; each file or database put whole (putWhole()), each
//     file of the application (writeFile()) and each folder the run makes in a folder it did not make
//     ("place", flushed before it is made, then "made" with what it made there, so that a later
//     refusal can tell the killed run's output from what someone put there since; past most of the
//     marker's room, one "tree" line for the rest, known by their stamps); such a folder outside the
//     claimed folder ("outside", by its absolute path: the marker stays while a stamp depends on it);
//     a claimed folder the run made lists itself (".");
//   - a stamp: every folder the run makes (makeFolder(), a folder put whole) holds one from the moment
//     it is there, before anything is put into it, naming the run, the claimed folder (its path,
//     identity and the way to it from the stamped folder) and the stamped folder itself; flushed, but
//     where a folder of the run's own above it refuses it in place already (one a power cut leaves
//     empty still refuses its folder);
//   - the side names of a database the run's connection opens in a folder the run did not make
//     (its -journal, -wal and -shm: "place" before the opening, "made" after), so that a kill's side
//     files stay named as the run's;
//   - in a folder the run did not make that it copies into (a merge into the user's folders): the
//     marker's "into" line (flushed) and the folder's list of copies, a line for each file the run
//     makes there before it is named (listCopy(), listPlace(), flushed by group commit): a reader
//     passes over them and reads the user's own, and a later merge there is refused;
//   - nothing else: a file the run makes in a folder of its own is refused with that folder.
//
//   - claim(): the folder the run writes into. A missing folder is made with its marker in it (a kill
//     between the two leaves an empty folder, which holds nothing to be taken for a catalog); an
//     existing folder gets the run's lines in its marker (made when there is none; a last line a kill
//     cut is ended first). A marker a running conversion holds (its lock), one that is no marker of
//     ours or that this version cannot read whole, one that cannot be locked (the disk locks no files),
//     a place the run plans that lies in what a run left unfinished or is reached through a link: each
//     refuses the claim, which then has changed nothing.
//   - finish(): everything the run wrote reaches the disk first (one flush of each disk it wrote to, or
//     of each of its files and folders where a disk flushes no other way), with the entry of every
//     folder the claim made on the way to the claimed one; every folder it stamped must be where it
//     made it. Then the commit point: the marker goes (or, where it still lists what
//     another run left, gets the run's "done" line), flushed: from then on the output is finished and
//     its stamps are inert. Then the stamps go, their removal flushed before the finish returns (a
//     backup of the output made after it carries none); one that stays (a kill, a disk turned
//     read-only) says nothing any more. A removal the disk does not confirm fails the finish, the
//     output whole and finished all the same (UnconfirmedFinishError). The flush runs without the claim held:
//     the window's thread may ask the claim what it holds meanwhile.
//
// Each step takes the way the claimed folder's disk can do it (disk(), read once at the claim): a file
// put whole is made at a temporary name and renamed without replacing, or, on a disk that has no such
// rename (exFAT, FAT and NTFS through FUSE, NFS), made at its final name and filled there, listed
// first where no folder of the run's refuses it, and the marker says that the run writes in place
// ("inplace"), so that a kill's leftover says its files may be cut short. A file of the application's
// is rewritten by an exchange where the disk exchanges files, else in its own file. Where the disk's
// inode numbers do not last (FAT and exFAT, a FUSE process that numbers files as it meets them), the
// run knows its files by where they are (their place from the claimed folder, whose descriptor it
// holds) with their state and bytes, and its folders by their place and their stamp; where the disk
// keeps no birth time and no lasting handle, a folder of the run's is proven by its stamp as the run
// wrote it.
//   - discard(): the files the run made, while they are provably its own, then the folders it made
//     once nothing else is in them, latest first; the marker's lines go (as for a finished run) only
//     once all of it went, so that what stays stays refused.
//
// The marker is locked (flock) while its run holds it: a second run aiming at the same folder meets
// the lock and is refused at once, never waits.
//
// The claim is one face over parts that each hold their own state, so that a change to one concern
// reads and writes only its part:
//   - ClaimedFolder.h: what the claim settles before it is handed out (the folder and its descriptor,
//     the run's names, the disk's facts and ways, the folders made above the claimed one) and the keys
//     the run knows its files and folders by; read from any thread without a lock;
//   - RunOutput.h: what the run made (its folders and their stamps, its files with their states and
//     digests, its databases and their side files, each folder's record) and the proof of each;
//   - ClaimMarker.h: the marker, its lock and its lines, and what it lists of other runs;
//   - CopiesLists.h: the lists of copies of a merge, each with its own lock for its group commit;
//   - ClaimFinish.h: the disks written to, the flush plan and its ways, and the progress it says;
//   - ClaimTakeBack.h: what a take-back kept, and why.
// One lock (the claim's) guards the run's state and every part but for what a part does on its own: a
// step of the claim reads one part and writes another (a folder is listed in the marker, made, and
// held as the run's) and must not be seen half done. The flush of the finish and a list's group
// commit run without it.

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/Error.h"
#include "platform/FileSystem/DiskFacts.h"
#include "platform/FileSystem/FolderHandle.h"
#include "platform/FileSystem/TreeRemoval.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace quor {

class ClaimFinish;
class ClaimMarker;
class CopiesLists;
class RunOutput;
struct CopiesList;
struct KeptOutput;

// Why a destination cannot be claimed or a place in it made, in the user's words (the folder and
// what is there).
class DestinationClaimError : public Error {
public:
    // refused: what is there is not the run's to write over or through; link: a link is on the way;
    // taken: a folder the run must make new is already there; cannotMake: a folder or file could not
    // be made (`detail` is "<path>: <the reason>", `systemError` the system's errno behind it);
    // cancelled: a finish stopped before its commit point because its run was cancelled meanwhile.
    enum class Kind { refused, link, taken, cannotMake, cancelled };

    explicit DestinationClaimError(std::string text, Kind kind = Kind::refused, std::string detail = {},
                                   int systemError = 0)
        : Error(std::move(text)), _kind(kind), _detail(std::move(detail)), _systemError(systemError) {}

    // The text of a place that holds what a run that did not finish left: what the marker (or stamp)
    // lists, what is there now and what the user can do, never asking to remove what may be theirs.
    static DestinationClaimError unfinished(const unfinished_output::UnfinishedPlace& place);
    // The same for a place known only by its path (`writer`: the fixed name of the kind of catalog
    // it was writing, when known).
    static DestinationClaimError unfinished(const std::filesystem::path& place,
                                            const std::string& writer = {});

    Kind kind() const { return _kind; }
    const std::string& detail() const { return _detail; }
    int systemError() const { return _systemError; }

private:
    Kind _kind;
    std::string _detail;
    int _systemError = 0;
};

// A finish that passed its commit point but whose end the disk did not confirm: what the run wrote is
// whole and finished, and stays so (nothing of it is taken back, nor is it ever marked discarded), but
// the flush of the removal of the run's own hidden files failed, so that a disk unplugged without being
// ejected may bring them back. The text says where the output is, which folder's flush failed and the
// system's reason, and what the photographer can do.
class UnconfirmedFinishError : public DestinationClaimError {
public:
    UnconfirmedFinishError(std::string text, std::filesystem::path output, std::filesystem::path folder,
                           int systemError)
        : DestinationClaimError(std::move(text), Kind::cannotMake, folder.string(), systemError),
          _output(std::move(output)), _folder(std::move(folder)) {}

    // The claimed folder, which holds the finished output.
    const std::filesystem::path& output() const { return _output; }
    // The folder whose flush failed (for a flush of its whole disk, the first folder asked on it).
    const std::filesystem::path& folder() const { return _folder; }

private:
    std::filesystem::path _output;
    std::filesystem::path _folder;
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

    const std::filesystem::path& folder() const { return _claimed.path; }
    const std::string& run() const { return _claimed.run; }
    const std::string& tag() const { return _claimed.tag; }
    const std::string& writer() const { return _claimed.writer; }
    // What the claimed folder's disk can do and which names it takes, read once at the claim.
    const DiskFacts& disk() const { return _claimed.disk; }
    // How a file made whole gets its final name on that disk.
    WholeNaming naming() const { return _claimed.naming; }
    // What a failure with the system's `error` says, naming the disk and what to choose where the disk
    // is the cause (a file over FAT32's largest, a call or a name it refuses: `name` is the one
    // written); destination_files::reasonOf() otherwise.
    std::string reasonOf(int error, std::string_view name = {}) const;

    // Throws DestinationClaimError when a place a run plans under this claim lies in what a run left
    // unfinished or is reached through a link (what claim() refuses for the places it is given).
    void checkPlanned(const std::vector<PlannedPlace>& planned) const;

    // ----- The places of the run: a folder it holds and a name in it, and the only ways to make
    // something there. Safe from any thread.

    // The folder `path` with its missing parents (up to the claimed folder, or up to the nearest folder
    // that is there for a place outside it), each made one stamped and written down as the run's; a
    // folder already there is used as it is unless `need` says it must be new (Kind::taken then).
    // Never through a link, never into what another run holds (its stamp, or a place its marker
    // lists, refuses it). Throws DestinationClaimError. Answers the folder, open.
    FolderHandle makeFolder(const std::filesystem::path& path, FolderNeed need = FolderNeed::mayExist);

    // Puts the file or folder `path` into place whole, never over anything: a file is listed first,
    // made by `make` at a temporary name of the run beside it, written down, and renamed without
    // replacing; a folder is made at its name with its stamp and then filled by `make`. `error` is
    // file_exists when something is at `path`, too_many_symbolic_link_levels when a link is on the
    // way, else the system's; what `make` throws is thrown on (what it made goes).
    void putWhole(PlaceKind kind, const std::filesystem::path& path, const destination_files::MakeAt& make,
                  std::error_code& error);

    // The file open as `fileFd` is one the run made in its destination, as the run leaves it now
    // (made, written, named): called once it is written, and again after the run writes it again.
    // False when the claim is over (the file is not the run's then: its maker takes it back).
    // `name` of the folder open as `folderFd`, when given, is where it is named (a file made without a
    // name keeps the kernel's first name for it).
    bool madeFile(int fileFd, int folderFd = -1, const std::string& name = {});
    // Whether the file at `name` of the folder open as `folderFd` is one the run made, as it left it.
    bool isOwnFileAt(int folderFd, const std::string& name) const;
    // Whether the folder open as `folderFd` is one the run made.
    bool holdsFolder(int folderFd) const;
    // The run is about to make the file `name` of the folder open as `folderFd` at its final name and
    // fill it there (a disk that names no file only once it is whole): listed in that folder's list
    // of copies first, flushed, where no folder of the run's refuses it, so that a kill's cut file
    // stays refused. The error where it cannot be listed.
    std::error_code markInPlace(int folderFd, const std::string& name);

    // ----- A merge into folders the run did not make: every file it makes there is listed in the
    // folder's list of copies (Model/UnfinishedOutput.h) before it is named, so that a kill's copies
    // are never read as the user's photos. The first file into such a folder writes the marker's
    // "into" line (flushed) and makes the list; its lines are flushed by group commit: a copy's line is
    // written when the copy starts, and its naming waits only until the lines written so far are on
    // the disk, one flush for every copy in flight. Each answers the line's number, 0 where none is
    // needed (a folder of the run's refuses what it holds already). Throw DestinationClaimError when the
    // folder holds another run's list (refused: that run's copies stay marked), or the list cannot be
    // made or written.

    // A copy made whole (open as `fileFd`, to be named `name` or the next free name) in the folder
    // open as `folderFd`, listed by its identity (unflushed).
    std::uint64_t listCopy(int folderFd, int fileFd, const std::string& name);
    // A file the run makes at `name` of that folder and fills there, listed by its name (unflushed).
    std::uint64_t listPlace(int folderFd, const std::string& name);
    // Waits until the lines of that folder's list up to `line` are on the disk (one flush covers all
    // written meanwhile); the flush's error.
    std::error_code awaitListed(int folderFd, std::uint64_t line);
    // Where the disk's numbers do not last the run, a copy made whole is listed by the name it takes,
    // just before it takes it (listPlace()), not by its identity.
    bool listsCopiesByName() const { return _claimed.keysByPlace; }
    // Puts what the file open as `fromFd` holds in the place of the file at `name` of the folder open
    // as `folderFd`, whole or not at all: written whole as a new file of the run's beside it, then
    // exchanged with it, only while that file is one the run made, as it left it
    // (operation_not_permitted otherwise; not_supported, at once, where the disk exchanges no files);
    // the file it replaced goes. A failure leaves the file as it was. A tool's rewrite of a copy the run made
    // (written by the tool elsewhere) comes in this way.
    std::error_code rewriteMadeFile(int folderFd, const std::string& name, int fromFd);
    // Removes the file at `name` of the folder open as `folderFd` only while it is one the run made,
    // as it left it; it leaves what the run holds. True when it is gone (or was not there).
    bool removeMadeFile(int folderFd, const std::string& name);
    // The database at `path` is the run's (a file it put whole, or one inside a folder it put whole):
    // what SQLite writes into it is the run's writing.
    void noteDatabase(const std::filesystem::path& path);
    // Throws DestinationClaimError when a name SQLite keeps a journal of the database at `path` under
    // (its -journal, -wal or -shm) holds what is not the run's: SQLite would take it for the database's
    // own, play it back, write into it and remove it. Called before any connection opens the database
    // and before the run's connection lets go of it.
    void checkDatabaseSides(const std::filesystem::path& path) const;
    // The run's connection is about to open the database at `path`: the names of its side files are
    // listed in the marker first (one flushed line each, where no folder of the run's refuses them), so
    // that a kill's -wal and -shm stay named as the run's. Throws DestinationClaimError when the marker
    // cannot take them.
    void markDatabaseSides(const std::filesystem::path& path);
    // The files at those names now are the run's: its connection opened the database once they were
    // checked free. Only these are ever removed with it; what it made at the places it listed is
    // written down.
    void noteDatabaseSides(const std::filesystem::path& path);

    // Throws DestinationClaimError when the folder open as `folderFd` (at `path`) is what another run
    // holds or left unfinished: its stamp, or a place the claimed folder's marker lists.
    void checkWritable(int folderFd, const std::filesystem::path& path) const;

    // Writes `bytes` whole as `name` directly in the claimed folder (the application's logs): a new
    // file, or one that replaces a file of the same name that the run made, never anyone else's
    // (file_exists then). Flushed before it answers. Where the disk names no file only once it is
    // whole, a new file is made at its name and a file of the run's is rewritten in place.
    std::error_code writeFile(const std::string& name, std::string_view bytes);

    // Removes `folder` when it is one the run made and holds nothing but its stamp (an output folder a
    // run that copied nothing into leaves no trace of). Safe from any thread; never throws (a stamp
    // that cannot be put back fails the finish).
    void dropIfEmpty(const std::filesystem::path& folder) noexcept;

    // ----- The end of the run

    // What a finish says while it flushes what the run wrote to its disk, which on a slow disk takes
    // a while: `flushing` is called from the finishing thread now and then with what is still on its
    // way to the disk and what the run wrote in all (bytes): after each file where the disk is flushed
    // file by file, and a few times a second while one flush of the whole disk runs (what the kernel
    // still holds to write, at most what the run wrote); `mayCommit`, when given, is asked once the
    // flush is done, just before the commit point, without the claim held: it may write the run's last
    // files (the end of its log) through writeFile(), each flushed as it is written; false stops the
    // finish there, the output unfinished (a cancel that came during the flush), and the finish throws
    // DestinationClaimError::Kind::cancelled.
    struct FinishProgress {
        std::function<void(std::uint64_t bytesLeft, std::uint64_t bytesInAll)> flushing;
        std::function<bool()> mayCommit;
    };

    // The run ended well: the commit point. Throws DestinationClaimError when what the run wrote
    // cannot be flushed to its disk, a folder it stamped is no longer where it made it, or the marker
    // stays (the output is then unfinished, and a discard takes it back); Kind::cancelled when a
    // discard() came during the flush (which runs without the claim held); a stamp that stays after the
    // commit is logged and says nothing any more. Throws UnconfirmedFinishError when everything up to
    // the commit point went well but the flush of the hidden files' removal failed: the claim is
    // finished all the same (a discard then takes nothing back).
    void finish(const FinishProgress& progress = {});
    // Takes back everything the run made and can prove its own; true when all of it went (the run's
    // lines of the marker go then too), false when something stayed (and stays marked unfinished: see
    // kept()). Called again, it answers as it did the first time (and kept() still says what stayed).
    bool discard();
    // What a take-back kept of the run's, and why, in the user's words ("kept: 3 files changed by
    // another program during the run: …"), one line a reason; empty when nothing was kept.
    std::vector<std::string> kept() const;
    // Lets go of the marker without finishing or discarding: what a killed run leaves (tests).
    void abandon();
    // Finished, discarded or abandoned.
    bool isOver() const;

    // Called before each step of a finish or a take-back ("sync", "commit", "stamp", "remove") and
    // before a rewrite's exchange ("exchange"), so that
    // a test can stop the claim there as a kill would: a hook that throws leaves the claim abandoned,
    // its destination as it is at that step. Empty in a real run.
    static void setStepHook(std::function<void(std::string_view step)> hook);
    // How the finish puts what the run wrote on the disk. A real run chooses by what it wrote: each
    // file and folder one by one when they are few (a flush of the whole disk also waits for every
    // other program's writes to it, seconds on a busy system disk, for a run that wrote a catalog and
    // a handful of files), the whole disk at once otherwise; each one by one where the disk flushes no
    // other way. Tests make one way or the other.
    enum class FlushWay { chosen, wholeDisk, fileByFile };
    static void setFlushWay(FlushWay way);
    // Tests: each flush of the removal of the run's hidden files at a finish (of a folder's entries, or
    // of the whole disk a folder lies on) asks `fault` first with that folder; an error it answers is
    // that flush's, as a failing disk's would be. Empty in a real run.
    static void
    setRemovalFlushFault(std::function<std::error_code(const std::filesystem::path& folder)> fault);
    // At most this many files and folders of the run's are flushed one by one.
    static constexpr std::size_t mostFlushedOneByOne = 64;

private:
    enum class State { holding, finished, discarded, abandoned };

    DestinationClaim(std::filesystem::path folder, std::string writer);

    // The steps of claim().
    bool openExistingFolder();
    // Reads what the claimed folder's disk can do and the ways of the run's steps on it; then, the
    // marker being the run's, what the marker says of them.
    void lookAtDisk();
    void settleDisk();
    void refuseLeftovers(const std::vector<PlannedPlace>& planned) const;
    void makeClaimedFolder(const std::vector<std::string>& candidates);

    // The claim is over (`state`): nothing more is written down of what the run made.
    void endAs(State state);
    void checkLive() const;
    FolderHandle makeFolderLocked(const std::filesystem::path& path, FolderNeed need);
    // Makes the folder `name` of `parent` (at `path`) with its stamp; nothing when it was there.
    std::optional<FolderHandle> makeStampedFolder(const FolderHandle& parent,
                                                  const std::filesystem::path& path, const std::string& name);
    void checkWritableLocked(int folderFd, const std::filesystem::path& path) const;
    // Makes `name` of the folder open as `parentFd` at its final name (O_EXCL) and has `make` fill it
    // there: a put where the disk renames nothing without replacing.
    std::error_code putInPlace(int parentFd, const std::string& name, const std::filesystem::path& at,
                               const destination_files::MakeAt& make, std::unique_lock<std::mutex>& lock,
                               std::optional<FileIdentity>& key);
    std::error_code writeFileInPlace(const std::string& name, std::string_view bytes,
                                     const std::optional<FileEntry>& present);
    // The list of copies of the folder open as `folderFd`, made when it is the first copy there;
    // nothing for a folder of the run's.
    std::shared_ptr<CopiesList> copiesListLocked(int folderFd);
    std::shared_ptr<CopiesList> copiesListOf(int folderFd) const;
    // Throws DestinationClaimError when a folder the run stamped is not where it made it.
    void checkStampedInPlace() const;
    // Removes the stamps of the run's folders once the marker let go: each that stays is inert.
    // Throws UnconfirmedFinishError when their removal's flush failed.
    void removeStamps();
    // What the run removes of a tree: what it owns (`stepping`: each file a step of the take-back),
    // each entry removed leaving what the run holds.
    TreeRemoval ownRemoval(bool stepping);
    void settleDatabases();
    bool takeBackLocked();
    void step(std::string_view name);

    // Settled before the claim is handed out: read without the lock.
    ClaimedFolder _claimed;
    // The claim's lock: the run's state and the parts below are read and written under it but for what
    // a part says it does on its own (a list of copies' group commit, the finish's flush of its plan).
    mutable std::mutex _mutex;
    std::unique_ptr<ClaimMarker> _marker;
    std::unique_ptr<RunOutput> _made;
    std::unique_ptr<CopiesLists> _lists;
    std::unique_ptr<ClaimFinish> _finish;
    std::unique_ptr<KeptOutput> _kept;
    // Why the output cannot be finished any more (a stamp that could not be put back); empty if it can.
    std::string _unfinishable;
    State _state = State::holding;
    // The folders outside the claimed folder that the run's folders there are made from, by path, each
    // opened once: a folder of the run's swapped for a link later leads no folder the run makes through it.
    std::vector<std::pair<std::string, FolderHandle>> _anchors;
};

// The claim a writer holds for one run: the one lifecycle every writer shares. The caller's claim
// when it gave one (the application's export folder, CatalogCreator::setDestinationClaim), under
// which the writer's folder is a folder of the run's; a claim of the writer's own otherwise.
class WriterClaim {
public:
    // Takes `given` (checking `planned` and making `folder` under it) or claims `folder` for
    // `writer` with `planned`. Throws DestinationClaimError.
    void take(const std::shared_ptr<DestinationClaim>& given, const std::filesystem::path& folder,
              const std::string& writer, const std::vector<PlannedPlace>& planned = {});
    const std::shared_ptr<DestinationClaim>& get() const { return _claim; }
    DestinationClaim* operator->() const { return _claim.get(); }
    explicit operator bool() const { return _claim != nullptr; }
    // The run ended well: a claim of the writer's own is finished (its commit point); a given one is
    // the caller's to finish, once what it writes after the run is there. Throws
    // DestinationClaimError. Lets go of the claim.
    void finish();
    // Takes back everything the run made (under a given claim too: the run failed); true when all
    // of it went. Lets go of the claim.
    bool discard();
    void reset();

private:
    std::shared_ptr<DestinationClaim> _claim;
    bool _given = false;
};

} // namespace quor

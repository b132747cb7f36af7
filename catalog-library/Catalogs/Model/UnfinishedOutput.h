#pragma once

// What marks a writer's output as unfinished, so that nothing a conversion leaves before it finished
// is taken for a finished catalog.
//
// A run keeps a marker file (".brontavel-unfinished") in the folder it claims (the catalog folder of
// a database writer, the root of a folder tree, the application's export folder) while it runs, and
// lets go of it only when it ended well (the commit point), or when it took back everything it made.
// A run that was killed, or whose output could not be removed, leaves it: the readers' factory and the
// catalog browser then refuse every place it lists, by its path relative to the marker's folder,
// wherever that folder lies now (renamed, copied, seen through a link or on another mount), and a
// later run refuses to write into them. No run ever removes anything because a marker lists it.
//
// The marker is a UTF-8 text of lines, only ever appended to while its run holds it (a line cut by a
// kill has no line end and is left out when read; the next run to append ends it first; an empty
// marker lists nothing):
//
//   brontavel unfinished output 3
//   run <run> <writer>              the run that claimed the folder (its writer's fixed name)
//   place <run> <kind> <path>       written, and flushed, just before the run makes <path>
//   made <run> <device> <inode> <birth> <path>
//                                   what the run made at <path>, once made: tells the killed run's
//                                   output from what someone put there since
//   outside <run> <path>            a folder the run made (and stamped) outside the marker's folder,
//                                   absolute: a later run lets go of the marker only once no
//                                   stamp of an unfinished run depends on it
//   done <run>                      the run ended: its places mark nothing any more
//   gone <run> <path>               a later run found nothing at that place of a run that did not end
//   tree <run>                      the run made more folders than its marker lists: those it does
//                                   not list are known by their stamps alone
//   inplace <run>                   the run wrote its files at their final names and filled them
//                                   there (its disk gives no file a name only once it is whole): a
//                                   file a kill cut short may lie under its final name
//   cut <run>                       the line before it was cut by a kill; <run> ended it
//   into <run> <path>               a folder the run did not make that it copies into (flushed before
//                                   the folder's list of copies is made; absolute when outside the
//                                   marker's folder): a later run lets go of the marker only once no
//                                   list of an unfinished run depends on it
//   claim <run> <path>              (stamps only) the folder whose marker the run holds, absolute
//   claimed <run> <device> <inode> <birth> <path>
//                                   (stamps only) that folder's identity, and the way to it from the
//                                   stamped folder (".." and names): it is found where it went
//   self <run> <device> <inode> <birth>
//                                   (stamps only) the stamped folder's own identity: a copy of the
//                                   folder is told from the folder itself
//   copy <run> <device> <inode> <birth> <name>
//                                   (lists of copies only) a copy the run made whole before it named
//                                   it, to be named <name> or the next free name: the file of that
//                                   identity is the run's, whatever its name
//   has <run> <kind> <device> <inode> <birth> <changed> <modified> <size> <mode> <links> <digest> <name>
//                                   (records of what a folder holds only) a file the run made or left
//                                   at <name> of the record's folder, as it left it (its state; the
//                                   digest of its bytes and attributes where the state alone proves
//                                   nothing, or where the run knew its files by their places, else
//                                   "-"); the last line of a name stands. A "database" (SQLite
//                                   writes it, and its side files, after the line) is known by what
//                                   it held as the run's connections last left it, where its digest
//                                   says so (databaseDigest(): the main file's size and header, and
//                                   its -wal's header and last commit frame), and by its identity
//                                   too where identities last; by its identity alone where the
//                                   digest is "-" or hexadecimal (earlier versions'); a "folder" (one
//                                   put whole, inside a folder put whole, that holds no stamp) is
//                                   known by its identity, where it proves it
// The two lines below are read by this version, and written by none of its runs yet:
//   making <run> <kind> <size> <modified> <path>
//                                   (records only) the run makes the file at <path> below the
//                                   record's folder (or gives it that name) next: a copy named next
//                                   (its size and modification time), a file filled at its name, a
//                                   side file SQLite's connection makes, an entry of a folder put
//                                   whole ("-" where not known); until a "has" line of the name, what
//                                   is there is the run's as a kill left it, if it is no larger
//   writing <run> <device> <inode> <birth> <name>
//                                   (records only) a database, or a side file of one, that a
//                                   connection of the run writes now: known by its identity alone
//                                   (by its name where the run knew its files by their places) until
//                                   a later "has" line of the name
// A run whose disk's numbers do not last past a mount writes into each record and stamp it makes:
//   places <run>                    (records and stamps) the run knew its files and folders by their
//                                   places: its disk's numbers do not last, so that its identities
//                                   prove nothing after the disk was mounted again; its files are
//                                   known by their names, sizes and digests, its folders by stamps
// and the finish writes one more line into each stamp, just before its commit point:
//   whole <run> <count>             (stamps only) written as the run's finish began, when its folder
//                                   held <count> entries but the run's hidden files: a copy of the
//                                   folder that holds as many, with no marker along its way that
//                                   lists the run unfinished (the commit point takes the marker away,
//                                   or leaves its "done" line), is a copy of a finished output
//
// <kind> is "file", "database" (a file SQLite keeps -journal, -wal and -shm files beside) or
// "folder"; <path> is relative to the marker's folder, normal, never leading out of it ("." is the
// folder itself, when the run made it); texts are percent-encoded (space, "%", control characters).
// A line of a word or a kind this version does not know, or one whose fields are not whole (a cut
// line), is passed over by a reader (and counted: a run never writes into a folder whose marker it
// cannot read whole); a path that leads out of the folder makes the whole text none of ours. Earlier
// versions wrote absolute paths: they are read relative to the folder as it is now.
//
// Every folder a run makes holds a stamp (".brontavel-run", of the same form, listing "." and naming
// the folder whose marker the run holds and the stamped folder itself) until the run is over, so that
// it stays refused wherever it goes. The stamps go after the commit point: a stamp refuses its folder
// while the marker it names lists its run as unfinished, or cannot be found or read, and is inert once
// that marker no longer does (the run finished, or took back all it made). A copy of a stamped folder
// (another identity than its stamp names) is refused whatever the marker says: it may have been taken
// halfway. A stamp a kill or a power cut left empty or cut refuses its folder on its own.
//
// A folder the run did not make that it copies into (a merge into the user's own folders) holds a list
// of the run's copies (".brontavel-copies", of the stamp's form but listing no "."): a "place" line
// for each file the run makes at its final name, flushed before it is made, and a "copy" line for
// each copy made whole elsewhere, flushed before it is named. While its run is unfinished (as a
// stamp's, found through the marker it names) a reader passes over what it lists and reads the rest
// of the folder; it goes with the stamps.

#include "platform/FileSystem/FolderHandle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::own_side_files {
struct LeftDatabase;
}

namespace quor::unfinished_output {

inline constexpr std::string_view markerName = ".brontavel-unfinished";
// The stamp of a folder a run made: a marker of the same form, listing the folder itself.
inline constexpr std::string_view stampName = ".brontavel-run";
// The list of the copies a run makes into a folder it did not make.
inline constexpr std::string_view copiesListName = ".brontavel-copies";
// The record of the files a run makes in a folder of its own, beside the folder's stamp.
inline constexpr std::string_view madeListName = ".brontavel-made";
// No run writes a marker as large: one larger is none of ours and is not read. A merge into a large
// tree of the user's lists every folder it makes there (some two hundred bytes each) until its marker
// nears this size, and then one "tree" line stands for the rest.
inline constexpr std::size_t maximumMarkerBytes = 1024 * 1024;

enum class PlaceKind { file, database, folder };

struct MarkedRun {
    std::string run;
    std::string writer;
};

struct MarkedPlace {
    std::string run;
    PlaceKind kind = PlaceKind::file;
    // Relative to the marker's folder; "." is the folder itself.
    std::filesystem::path path;
    // What the run made there, once it had made it (its "made" line).
    std::optional<FileIdentity> made = std::nullopt;
};

// A record's line of a file the run left in the record's folder: as it left it ("has"), about to be
// made or named ("making"), or written by a connection of the run's ("writing").
struct RecordedFile {
    enum class Line { has, making, writing };
    Line line = Line::has;
    std::string run;
    PlaceKind kind = PlaceKind::file;
    // A name of the record's folder; a "making" line's may be a path below it.
    std::string name;
    FileIdentity identity;
    FileState state;
    // Of its bytes and attributes, in hexadecimal; empty where the run kept none.
    std::string digest;
    // A "making" line's: what the file is once named, where the run knew it.
    std::optional<std::uint64_t> size;
    std::optional<std::int64_t> modified;
    // A database's: the digest of the line of its name before this one (a commit is written down just
    // before it reaches the log, so a kill between the two leaves the database as that line said).
    std::string earlierDigest;
};

struct Marker {
    std::vector<MarkedRun> runs;
    std::vector<MarkedPlace> places;
    // The runs that ended.
    std::vector<std::string> done;
    // Places of runs that did not end at which a later run found nothing.
    std::vector<MarkedPlace> gone;
    // The folders the runs made outside the marker's folder, by their absolute paths (never refused
    // for being listed here: their stamps refuse them).
    std::vector<MarkedPlace> outside;
    // The runs that made more folders than they list.
    std::vector<std::string> trees;
    // The folders the runs copy into that they did not make (their "into" lines): relative to the
    // marker's folder, or absolute outside it.
    std::vector<MarkedPlace> into;
    // A list of copies': the copies made whole before they were named, by the name each was to get.
    std::vector<MarkedPlace> copies;
    // The runs that wrote their files in place, at their final names.
    std::vector<std::string> inPlace;
    // A record's: the files the run left in its folder, in the order written.
    std::vector<RecordedFile> recorded;
    // The runs that knew their files and folders by their places ("places").
    std::vector<std::string> byPlace;
    // A stamp's: how many entries its folder held as its run's finish began ("whole").
    std::optional<std::uint64_t> wholeCount;
    // Written by an early version: one absolute path a line, with no run.
    bool earlierForm = false;
    // Lines this version passes over (a later version's, or damaged), but those a kill cut and a run
    // ended since: a marker with any is not read whole.
    std::size_t unreadLines = 0;
    // A stamp's: the folder whose marker its run holds, as it was when the run made the stamp, its
    // identity and the way to it from the stamped folder.
    std::optional<std::filesystem::path> claimedFolder;
    std::optional<FileIdentity> claimedIdentity;
    std::optional<std::filesystem::path> claimedFromStamp;
    // A stamp's: the stamped folder's own identity.
    std::optional<FileIdentity> stampedIdentity;

    // The writer of `run`; empty when the marker names no such run.
    std::string writerOf(std::string_view run) const;
    // Whether any line names `run` (its claim, a place, a folder outside) and it has not ended.
    bool listsUnfinished(std::string_view run) const;
    // Whether `run` wrote its files at their final names.
    bool writesInPlace(std::string_view run) const;
    // Whether `run` knew its files and folders by their places.
    bool knowsByPlace(std::string_view run) const;
    // Whether every line was read (a last line a kill cut says nothing and counts as read).
    bool isReadWhole() const { return unreadLines == 0 && !earlierForm; }
    // Whether it names no run and no place at all (a marker a kill left empty or with its first line
    // cut).
    bool listsNothing() const;
    // The places of the runs that did not end, but those found gone, in their order.
    std::vector<MarkedPlace> unfinishedPlaces() const;
};

// The first line of every marker this version writes, with its line end.
std::string headerLine();
// Lines to append.
std::string runLine(const MarkedRun& run);
std::string placeLine(const MarkedPlace& place);
// What the run made at a place it listed.
std::string madeLine(std::string_view run, const std::filesystem::path& path, const FileIdentity& identity);
std::string outsideLine(std::string_view run, const std::filesystem::path& folder);
std::string doneLine(std::string_view run);
std::string goneLine(const MarkedPlace& place);
std::string treeLine(std::string_view run);
std::string inPlaceLine(std::string_view run);
std::string intoLine(std::string_view run, const std::filesystem::path& folder);
// A list's line of a copy made whole, before it gets `name` (or the next free name).
std::string copyLine(std::string_view run, const std::string& name, const FileIdentity& identity);
// A record's line of the file `name` the run left in the record's folder; `digest` is hexadecimal
// (empty: none).
std::string hasLine(std::string_view run, PlaceKind kind, const std::string& name,
                    const FileIdentity& identity, const FileState& state, const std::string& digest);
// The digest field of a database's "has" line: what the database held as the run's connections left it
// (no hexadecimal: a version that knows only digests of bytes passes over the line).
std::string databaseDigest(const own_side_files::LeftDatabase& left);
// Whether the database `name` of the folder open as `folderFd`, with the -wal beside it, holds what the
// digest `digest` (databaseDigest()'s) says: false for one changed since, or no such digest.
bool isDatabaseAsLeft(int folderFd, const std::string& name, std::string_view digest);
// A record's line of the file at `path` (below the record's folder) the run makes or names next.
std::string makingLine(std::string_view run, PlaceKind kind, const std::filesystem::path& path,
                       std::optional<std::uint64_t> size = std::nullopt,
                       std::optional<std::int64_t> modified = std::nullopt);
// A record's line of a database (or side file of one) `name` a connection of the run writes now.
std::string writingLine(std::string_view run, const std::string& name, const FileIdentity& identity);
// The line of a run that knows its files and folders by their places.
std::string placesLine(std::string_view run);
// A stamp's line as its run's finish begins: its folder holds `count` entries.
std::string wholeLine(std::string_view run, std::uint64_t count);
// The entries of the folder open as `folderFd` but a run's hidden files (its stamp, marker, record and
// list): what a stamp's "whole" line counts. None when the folder cannot be listed.
std::optional<std::uint64_t> entriesBesideHiddenFiles(int folderFd);
// The first lines of the record of a folder of `run`'s.
std::string madeListText(const MarkedRun& run);
// Ends a line a kill cut: what the next run appends first.
std::string cutLine(std::string_view run);
// The marker's text, whole.
std::string encode(const Marker& marker);
// The text of the stamp of a folder `run` made, the run holding the marker of `claimedFolder`
// (`identity`), which is `fromStamp` from the stamped folder; `stamped` is the stamped folder's own
// identity; `inPlace` says that the run writes its files at their final names.
std::string stampText(const MarkedRun& run, const std::filesystem::path& claimedFolder = {},
                      const std::optional<FileIdentity>& identity = std::nullopt,
                      const std::filesystem::path& fromStamp = {},
                      const std::optional<FileIdentity>& stamped = std::nullopt, bool inPlace = false);
// The first lines of the list of copies of a folder `run` copies into, as stampText() (but that it
// lists no ".": the folder is not the run's).
std::string copiesListText(const MarkedRun& run, const std::filesystem::path& claimedFolder,
                           const std::optional<FileIdentity>& identity, const std::filesystem::path& fromList,
                           const std::optional<FileIdentity>& listed, bool inPlace);
// Nothing when the text is no marker of ours (a path that leads out of its folder, a NUL in a path).
// `folder` is where the marker lies now: the absolute paths of earlier versions are read relative to
// it when they lie inside it, and left out otherwise.
std::optional<Marker> decode(std::string_view text, const std::filesystem::path& folder = {});

// The digest of the bytes, extended attributes and owner of the file open as `fd` (raw, not hexadecimal):
// what another hand's change within one tick of a coarse clock would still change. Empty when it
// cannot be read.
std::string fingerprintOf(int fd);

// Whether `now` is the file or folder `made` was: the same inode, born at the same moment where the
// file system keeps birth times, else on the same device.
bool isSameFile(const FileIdentity& made, const FileIdentity& now);
// Whether it is so beyond doubt: born at the same moment (without birth times, a file made since at
// the freed inode would look the same).
bool isProvenSameFile(const FileIdentity& made, const FileIdentity& now);

// What is at the marker's name in a folder.
struct MarkerReading {
    enum class State {
        absent,     // nothing of that name
        marker,     // a marker, read
        notRegular, // a folder, a pipe, a device, a link: nothing we would write
        tooLarge,   // above maximumMarkerBytes
        unreadable, // cannot be opened or read (the system's reason in `reason`)
        notMarker,  // a regular file whose text is no marker
    };
    State state = State::absent;
    Marker marker;
    std::string reason;
    // The run that holds the marker is still running (its lock is held).
    bool held = false;
};

// Reads the marker `name` of the folder open as `folderFd` (which lies at `folder` now) without ever
// blocking (no pipe is opened for reading, no link followed) and within maximumMarkerBytes.
MarkerReading readMarkerAt(int folderFd, const std::filesystem::path& folder,
                           std::string_view name = markerName);
MarkerReading readMarker(const std::filesystem::path& folder, std::string_view name = markerName);

// The marker of `folder` (whether or not it is there).
std::filesystem::path markerIn(const std::filesystem::path& folder);

// A place a run that did not finish left: what a reader must not take for a finished catalog.
struct UnfinishedPlace {
    // Whether what is at the place is what the run made there.
    enum class Made {
        yes,     // what the run made and nothing else: a file its "made" line names, born at the same
                 // moment; a folder of the run's (stamped, or the marker's own) holding nothing but
                 // the hidden files of a run
        folder,  // a folder of the run's that holds what may have been put into it since
        itsOwn,  // a folder of the run's holding only what the run made there, each entry as the run
                 // left it (its records say so, whole), and folders of the run's of the same kind
        no,      // another file or folder (the user's own, put back; a copy of the leftover)
        unknown, // the marker lists the place but not what the run made there, or names it by an
                 // identity that cannot tell a file made since at the same inode (no birth times)
    };
    std::filesystem::path path;
    // The kind of catalog the run was writing (its fixed name; empty when unknown).
    std::string writer;
    // The run still holds its marker: it is writing there right now.
    bool running = false;
    Made made = Made::yes;
    // The hidden file that says so: the marker listing the place, or the stamp of the folder.
    std::filesystem::path listedBy;
    // A stamp whose run's folder cannot be found where its way or its path lead (it was moved or
    // removed): the stamped folder may be part of an output that did not finish, or of one whose
    // stamps a kill left after it finished.
    bool claimedFolderLost = false;
    // A copy of a folder a run stamped (not the folder itself).
    bool copied = false;
    // The run wrote its files at their final names: what it was writing when it stopped may lie there
    // cut short.
    bool mayHoldCutFiles = false;
    // A stamp that names no run (empty, or cut before its first line): what a kill or a power cut
    // leaves of a run's stamp, or a file of that name that is no stamp at all. Nothing is known of it.
    bool namesNoRun = false;
    // For Made::folder: the first entry found in it (its path) that the run's records cannot vouch for
    // (put there since, changed since, or never recorded), and how many there are; empty when none can
    // be named (nothing was recorded, or a record was not read whole).
    std::filesystem::path unvouched;
    std::size_t unvouchedCount = 0;
};

// What the texts of an unfinished place add for a run that wrote its files at their final names
// (" Some of its photos may be cut short: …"); empty for any other.
std::string cutFilesNote(const UnfinishedPlace& place);

// Made::yes or Made::folder for the folder open as `folderFd`: whether it holds anything but a run's
// hidden files (its stamp, a marker, its record).
UnfinishedPlace::Made madeOfFolder(int folderFd);
// What the folder of `run`'s open as `folderFd` holds against its records: Made::yes (nothing but the
// run's hidden files), Made::itsOwn (only what the run made, as it left it), else Made::folder with
// what cannot be vouched for named in `place` (relative to `folder`, the path it is named by).
void judgeRunsFolder(int folderFd, const std::filesystem::path& folder, std::string_view run,
                     UnfinishedPlace& place);
// What is at the place `place` of the marker of the folder open as `folderFd`, against what its run
// made there.
UnfinishedPlace::Made madeAt(int folderFd, const MarkedPlace& place);
// The same, into `found`, with what in a folder of the run's its records cannot vouch for.
void judgeAt(int folderFd, const MarkedPlace& place, UnfinishedPlace& found);

// What the stamp `stamp` of the folder open as `folderFd` (at `folder` now) says of it: nothing when
// the stamp is inert (its run finished or took back all it made), else the unfinished place.
// `heldMarkerFolder` names a folder whose marker the caller holds itself: no run runs there but
// the caller's.
std::optional<UnfinishedPlace> stampedPlace(const Marker& stamp, int folderFd,
                                            const std::filesystem::path& folder,
                                            const std::filesystem::path& heldMarkerFolder = {});

// What the list of copies `list` of the folder open as `folderFd` (at `folder` now) says of it: nothing
// when the list is inert (its run finished or took back all it made); else the unfinished place (the
// folder, as its list speaks of it: `listedBy` the list) and the names of the entries the run made
// there, as they are named now. In a copy of the folder (`copied`) the copies made whole are known by
// the names they were to get.
struct ListedCopies {
    UnfinishedPlace place;
    std::vector<std::string> names;
};
std::optional<ListedCopies> listedCopies(const Marker& list, int folderFd,
                                         const std::filesystem::path& folder,
                                         const std::filesystem::path& heldMarkerFolder = {});

// The unfinished place that `path` is or lies in: a folder holding a stamp that is not inert, or a
// place a marker lists in one of the folders from `path` up to the root (one look each, no file
// opened that is not a regular one), looked at along `path` as it is named and along the path a
// link in it leads to; nothing when there is none.
// `heldMarkerFolder` names a folder whose marker the caller holds and has read itself (a claim): its
// marker is passed over.
std::optional<UnfinishedPlace> unfinishedPlaceOf(const std::filesystem::path& path,
                                                 const std::filesystem::path& heldMarkerFolder = {});

} // namespace quor::unfinished_output

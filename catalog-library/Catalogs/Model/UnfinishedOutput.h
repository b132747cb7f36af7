#pragma once

// What marks a writer's output as unfinished, and proves which of it a run made.
//
// A run that writes into the destination keeps a marker file (".brontavel-unfinished") in the folder
// it claims (the catalog folder of a database writer, the root of a folder tree) while it runs, and
// removes it only when the run ended well. A run that failed, was cancelled or was killed leaves it,
// so that nothing it leaves is taken for a finished catalog: the readers' factory and the catalog
// browser refuse what it proves unfinished, and the next run of the same writer into the same
// folder takes back what it proves that run made before it starts.
//
// The marker is a UTF-8 text of lines, only ever appended to while its run holds it (a line cut by a
// kill has no line end and is left out when read):
//
//   brontavel unfinished output 2
//   run <run> <writer>                      the run that claimed the folder
//   place <run> <kind> <path>               written just before the run makes <path>
//   made <run> <device> <inode> <birth> <path>   a file the run made, and which file it is
//
// <kind> is "file", "database" (a file SQLite keeps -journal, -wal and -shm files beside) or
// "folder"; texts are percent-encoded (space, "%", control characters), paths are absolute and
// normal. A folder the run makes holds a stamp (".brontavel-run", of the same form) listing itself, so
// that what is inside it is known to be a run's wherever the folder lies (the folder a run claimed and
// made has its marker for a stamp); a file is the run's only while it is
// the very file the "made" line names (same device, inode and birth time). A place whose proof does
// not hold is nobody's to remove or refuse: a user may have put their own folder there since.
//
// A marker may list places of several runs: a run of another writer into a folder that holds what
// a killed run left keeps those places listed in the marker it writes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quor::unfinished_output {

inline constexpr std::string_view markerName = ".brontavel-unfinished";
// The stamp of a folder a run made: a marker of the same form, listing that folder.
inline constexpr std::string_view stampName = ".brontavel-run";
// No run writes a marker as large: one larger is none of ours and is not read.
inline constexpr std::size_t maximumMarkerBytes = 64 * 1024;

enum class PlaceKind { file, database, folder };

// Which file a run made (what its directory entry points at); the birth time tells a file made at the
// same inode later apart where the file system keeps it (0 where it does not).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t birthNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct MarkedRun {
    std::string run;
    std::string writer;
};

struct MarkedPlace {
    std::string run;
    PlaceKind kind = PlaceKind::file;
    std::filesystem::path path;
    // Files only: set once the run made it.
    std::optional<FileIdentity> made;
};

struct Marker {
    std::vector<MarkedRun> runs;
    std::vector<MarkedPlace> places;
    // Written by an earlier version: one absolute path a line, with no run and no proof.
    bool earlierForm = false;

    // The writer of `run`; empty when the marker names no such run.
    std::string writerOf(std::string_view run) const;
};

// The marker's text, whole.
std::string encode(const Marker& marker);
// Lines to append for one run's entries.
std::string runLine(const MarkedRun& run);
std::string placeLine(const MarkedPlace& place);
std::string madeLine(const MarkedPlace& place);
// Nothing when the text is no marker of ours.
std::optional<Marker> decode(std::string_view text);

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
};

// Reads the marker of the folder open as `folderFd` without ever blocking (no pipe is opened for
// reading, no link followed) and within maximumMarkerBytes.
MarkerReading readMarkerAt(int folderFd, std::string_view name = markerName);
MarkerReading readMarker(const std::filesystem::path& folder, std::string_view name = markerName);

// The marker of `folder` (whether or not it is there).
std::filesystem::path markerIn(const std::filesystem::path& folder);

// What is at `name` in the folder open as `folderFd`, without following a link; nothing when nothing
// is there (or it cannot be looked at).
std::optional<FileIdentity> identityAt(int folderFd, const std::string& name);

// A marked place whose proof holds: a folder holding its own stamp of the same run, a file that is the
// one its run made.
bool proofHolds(const MarkedPlace& place);

// The place of a run that did not finish which `path` is or lies in, whose proof holds; nothing when
// there is none. A folder of another run's that holds `path` counts wherever it lies: every folder
// from `path` up to the root is looked at (one look each, no file opened that is not a regular one).
std::optional<std::filesystem::path> unfinishedPlaceOf(const std::filesystem::path& path);

} // namespace quor::unfinished_output

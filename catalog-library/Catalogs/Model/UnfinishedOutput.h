#pragma once

// What marks a writer's output as unfinished, so that nothing a conversion leaves before it finished
// is taken for a finished catalog.
//
// A run keeps a marker file (".brontavel-unfinished") in the folder it claims (the catalog folder of
// a database writer, the root of a folder tree, the application's export folder) while it runs, and
// lets go of it only when it ended well, or when it took back everything it made. A run that was
// killed, or whose output could not be removed, leaves it: the readers' factory and the catalog
// browser then refuse every place it lists, by its path relative to the marker's folder, wherever
// that folder lies now (renamed, copied, seen through a link or on another mount), and a later run
// refuses to write into them. No run ever removes anything because a marker lists it.
//
// The marker is a UTF-8 text of lines, only ever appended to while its run holds it (a line cut by a
// kill has no line end and is left out when read; an empty marker lists nothing):
//
//   brontavel unfinished output 3
//   run <run> <writer>              the run that claimed the folder
//   place <run> <kind> <path>       written just before the run makes <path>
//   done <run>                      the run ended: its places mark nothing any more
//   gone <run> <path>               a later run found nothing at that place of a run that did not end
//   claim <run> <path>              (stamps only) the folder whose marker the run holds, absolute: tells
//                                   a folder of a conversion still running apart
//
// <kind> is "file", "database" (a file SQLite keeps -journal, -wal and -shm files beside) or
// "folder"; <path> is relative to the marker's folder, normal, never leading out of it ("." is the
// folder itself, when the run made it); texts are percent-encoded (space, "%", control characters).
// Earlier versions wrote absolute paths (and "made" lines, which nothing reads any more): they are
// read relative to the folder as it is now. A folder the run makes holds a stamp (".brontavel-run",
// of the same form, listing ".") until the run is over, so that it stays refused wherever it goes.

#include "platform/FileSystem/FolderHandle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::unfinished_output {

inline constexpr std::string_view markerName = ".brontavel-unfinished";
// The stamp of a folder a run made: a marker of the same form, listing the folder itself.
inline constexpr std::string_view stampName = ".brontavel-run";
// No run writes a marker as large: one larger is none of ours and is not read.
inline constexpr std::size_t maximumMarkerBytes = 64 * 1024;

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
};

struct Marker {
    std::vector<MarkedRun> runs;
    std::vector<MarkedPlace> places;
    // The runs that ended.
    std::vector<std::string> done;
    // Places of runs that did not end at which a later run found nothing.
    std::vector<MarkedPlace> gone;
    // Written by an early version: one absolute path a line, with no run.
    bool earlierForm = false;
    // A stamp's: the folder whose marker its run holds, as it was when the run made the stamp.
    std::optional<std::filesystem::path> claimedFolder;

    // The writer of `run`; empty when the marker names no such run.
    std::string writerOf(std::string_view run) const;
    // The places of the runs that did not end, but those found gone, in their order.
    std::vector<MarkedPlace> unfinishedPlaces() const;
};

// The first line of every marker this version writes, with its line end.
std::string headerLine();
// Lines to append.
std::string runLine(const MarkedRun& run);
std::string placeLine(const MarkedPlace& place);
std::string doneLine(std::string_view run);
std::string goneLine(const MarkedPlace& place);
// The marker's text, whole.
std::string encode(const Marker& marker);
// The text of the stamp of a folder `run` made, the run holding the marker of `claimedFolder`.
std::string stampText(const MarkedRun& run, const std::filesystem::path& claimedFolder = {});
// Whether the run that made a stamp still runs: it holds the marker of the folder the stamp names
// (the run that holds a marker is the last it lists). `heldMarkerFolder` is a folder whose marker the
// caller holds itself: no other run runs there.
bool stampsRunIsLive(const Marker& stamp, const std::filesystem::path& heldMarkerFolder = {});
// Nothing when the text is no marker of ours (a path that leads out of its folder, an unknown line).
// `folder` is where the marker lies now: the absolute paths of earlier versions are read relative to
// it when they lie inside it, and left out otherwise.
std::optional<Marker> decode(std::string_view text, const std::filesystem::path& folder = {});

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
    std::filesystem::path path;
    // The kind of catalog the run was writing (empty when unknown).
    std::string writer;
    // The run still holds its marker: it is writing there right now.
    bool running = false;
};

// The unfinished place that `path` is or lies in: a folder holding a stamp, or a place a marker lists
// in one of the folders from `path` up to the root (one look each, no file opened that is not a
// regular one); nothing when there is none.
// `heldMarkerFolder` names a folder whose marker the caller holds and has read itself (a claim): its
// marker is passed over.
std::optional<UnfinishedPlace> unfinishedPlaceOf(const std::filesystem::path& path,
                                                 const std::filesystem::path& heldMarkerFolder = {});

} // namespace quor::unfinished_output

#pragma once

// One run's hold on its destination, shared by every writer (the database writers' base and the
// folder tree): the marker of its unfinished output (Model/UnfinishedOutput.h) and every place the
// run makes, from the claim to the run's end.
//
//   - claim(): the folder the run writes into (made with its missing parents when not there; a folder
//     made so is itself one of the run's places). A marker already there is read without blocking: a
//     run still holding it refuses the new one; what a killed run of the same writer left is taken back
//     where its proof holds (its stamped folders, the very files it made, its own ".partial" copies) and
//     nothing else; what a killed run of another writer left stays listed in the new marker; a marker
//     that is no marker of ours (a folder, a pipe, a link, a large or foreign file) is refused, not
//     opened for reading. So is a place the run plans that lies in an unfinished place of anyone's, or
//     that is reached through a link.
//   - makeFolder() and putWhole(): each place is listed in the marker, and the marker flushed, just
//     before it is made, along a path that follows no link from the claimed folder (or, for a place
//     outside it, from the place's parent). A folder gets its stamp; a file is written down as made
//     before it gets its name.
//   - finish(): the stamps, then the run's lines of the marker go (the marker itself when it lists
//     nothing else). discard(): every place the run made goes, latest first, with what is in it; the
//     marker's lines go only once all of it went, so that what stays stays refused.
//
// The marker is locked (flock) while its run holds it: a second run aiming at the same folder meets
// the lock and is refused at once, never waits.

#include "catalog-library/Catalogs/Conversion/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/Error.h"
#include "core/Base/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace quor {

struct DestinationAnchor;

// Why a destination cannot be claimed or a place in it made, in the user's words (the folder and
// what is there).
class DestinationClaimError : public Error {
public:
    // Refused: what is there is not the run's to write over or through. cannotMake: a folder or file
    // could not be made (`detail` is "<path>: <the system's reason>").
    enum class Kind { refused, cannotMake };

    explicit DestinationClaimError(std::string text, Kind kind = Kind::refused, std::string detail = {})
        : Error(std::move(text)), _kind(kind), _detail(std::move(detail)) {}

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

class DestinationClaim {
public:
    using PlaceKind = unfinished_output::PlaceKind;

    // Claims `folder` for a run of `writer` (a fixed name of the destination kind) that plans
    // `planned`. Throws DestinationClaimError, having changed nothing, when it cannot be claimed.
    static std::shared_ptr<DestinationClaim> claim(const std::filesystem::path& folder, std::string writer,
                                                   const std::vector<PlannedPlace>& planned);

    // For a writer that adds to an existing folder without claiming it: throws DestinationClaimError
    // when a run holds the folder now, or when it is, or lies in, what a run left unfinished.
    static void checkMergeable(const std::filesystem::path& folder);

    // A fresh run identity (the claim gives each run one; a writer that claims nothing may still name
    // its temporary files with one).
    static std::string newRunId();
    // The short form that names the run's temporary files ("<name>.<tag>.partial").
    static std::string tagOf(const std::string& run);

    ~DestinationClaim();
    DestinationClaim(const DestinationClaim&) = delete;
    DestinationClaim& operator=(const DestinationClaim&) = delete;

    const std::filesystem::path& folder() const { return _folder; }
    const std::string& run() const { return _run; }
    const std::string& writer() const { return _writer; }
    // Whether the claim made the folder (it is then one of the run's places).
    bool madeFolder() const { return _madeFolder; }

    // The folder `path` (and its missing parents up to the anchor), each folder listed and stamped
    // unless it lies in a folder the run made. A folder already there is fine unless it lies on the
    // way through a link. Safe from any thread; made once. Throws DestinationClaimError.
    void makeFolder(const std::filesystem::path& path);
    // Whether the run made this folder (or lies in one it made).
    bool madeByRun(const std::filesystem::path& path) const;

    // Has `make` write the file or folder at "<path>.<tag>.partial" and puts it into place whole, never
    // over anything: listed first, written down (a file's identity, a folder's stamp) before it gets
    // its name. `error` is file_exists when something is at `path`, too_many_symbolic_link_levels when
    // a link is on the way, else the system's; what `make` throws is thrown on (the partial copy goes).
    void putWhole(PlaceKind kind, const std::filesystem::path& path, const destination_files::MakeAt& make,
                  std::error_code& error);

    // Removes `folder` when it is one of the run's folder places and holds nothing but its stamp (an
    // output folder a run that copied nothing into it leaves no trace of). Safe from any thread.
    void dropIfEmpty(const std::filesystem::path& folder);
    // The run ended well. Throws DestinationClaimError when the marker or a stamp stays.
    void finish();
    // Takes back everything the run made; true when all of it went (the run's lines of the marker go
    // then too), false when something stayed (and stays listed).
    bool discard();
    // Lets go of the marker without finishing or discarding: what a killed run leaves (tests).
    void abandon();

private:
    struct OwnPlace {
        PlaceKind kind;
        std::filesystem::path path;
        std::optional<unfinished_output::FileIdentity> made;
    };

    DestinationClaim(std::filesystem::path folder, std::string writer);

    // The folder a place's walk starts from, and the components below it.
    DestinationAnchor anchorOf(const std::filesystem::path& path) const;
    void appendLocked(const std::string& lines);
    void listLocked(PlaceKind kind, const std::filesystem::path& path);
    void writeStampAt(int folderFd, const std::filesystem::path& path);
    // The marker's text once the run's own lines are gone; empty when nothing else is listed.
    std::string remainingText() const;
    // Replaces the marker by `text` (or removes it when empty); releases the lock.
    void settleMarker(const std::string& text);

    std::filesystem::path _folder;
    std::string _writer;
    std::string _run;
    std::string _tag;
    bool _madeFolder = false;
    // The folders above the claimed one that the claim made, outermost first.
    std::vector<std::filesystem::path> _madeParents;
    FileDescriptor _folderFd;
    // The marker, open for appending and locked, while the run holds it.
    FileDescriptor _markerFd;
    std::size_t _markerSize = 0;
    // What other runs left and the new marker keeps listing.
    unfinished_output::Marker _carried;
    mutable std::mutex _mutex;
    std::vector<OwnPlace> _own;
    std::set<std::filesystem::path> _ownFolders;
    bool _settled = false;
};

} // namespace quor

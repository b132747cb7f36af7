#pragma once

// The marker of the claimed folder while its run holds it (Model/UnfinishedOutput.h has its format):
// the descriptor that holds its lock (flock, read only: a file open for writing for the whole run would
// keep its disk from being turned read-only), how long it is and whether its last line is ended, what
// it listed of runs that did not finish when the claim found it, and whether the run's further folders
// are known by their stamps alone (past most of its room). The marker is only appended to, each line
// flushed before what it lists is made but the "made" lines, never rewritten; where the disk writes
// nothing past the end of a file opened again (DiskFacts::appendsToReopenedFiles), through the
// descriptor that made it.
//
// Not locked itself: the claim calls it under its own lock, with what the run made and its state.

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class ClaimMarker {
public:
    explicit ClaimMarker(const ClaimedFolder& claimed) : _claimed(claimed) {}

    // ----- At the claim
    // Locks the marker in the claimed folder when there is one, and reads what it lists of other runs
    // (as found under the lock). Throws DestinationClaimError when it is not a marker this version reads
    // whole, or a running conversion holds it, or it cannot be locked.
    void holdExisting();
    // Makes the marker in `folder` with `text` in one write, flushed with the folder's entry, and locks
    // it. Throws DestinationClaimError (a marker there already: another run holds the folder).
    void create(const FolderHandle& folder, const std::string& text);
    // The run's first lines in a marker other runs left (what they left that is gone written down as
    // such), or a new marker. Throws DestinationClaimError.
    void start();
    // The disk is known: the descriptor that made the marker is kept only where appends need it.
    void settle();

    // ----- While the run holds it
    bool isHeld() const { return _held.isOpen(); }
    // Appends `lines`, flushed unless `flush` is false. Throws DestinationClaimError.
    void append(const std::string& lines, bool flush = true);
    // Appends "made" lines unflushed: a line a power cut or a failure loses leaves its place listed and
    // unvouched, so a failure is logged (for `operation`), never thrown.
    void appendMade(const std::string& lines, const char* operation);
    // A folder the run makes where it made none above it (`relative` from the claimed folder, else
    // outside it at `path`), listed before it is made: false where it is not (the run holds no marker,
    // or past most of the marker's room a "tree" line stands for it). Throws DestinationClaimError.
    bool listFolder(const std::filesystem::path& path, const std::optional<std::filesystem::path>& relative);
    // A folder the run did not make that it copies into (`place`: from the claimed folder, or absolute),
    // written down before its list of copies is made. Throws DestinationClaimError.
    void listInto(const std::filesystem::path& place);
    // What the marker found at the claim lists of other runs' at `path` (a place inside the claimed
    // folder), as the user finds it now.
    std::optional<unfinished_output::UnfinishedPlace> foreignPlaceAt(const std::filesystem::path& path) const;

    // ----- At the end
    // Lets go of the marker: unlinked when nothing else of other runs is left unfinished in it, else
    // the run's "done" line. Throws DestinationClaimError.
    void commit();
    // Removes the marker while its name still holds the one the run holds; true when it went. Where the
    // disk hides a file that is still open instead of removing it, its lock is let go first.
    bool unlink();
    // Lets go of the marker's descriptors, leaving it as it is.
    void release();

private:
    // Past most of the marker's room, one "tree" line for the rest of the run's folders.
    void listByStampsWhenFull();

    const ClaimedFolder& _claimed;
    // The marker, open for reading and locked, while the run holds it.
    FileDescriptor _held;
    // The descriptor that made the marker, kept on a disk that writes nothing past the end of a file
    // opened again.
    FileDescriptor _writing;
    std::size_t _size = 0;
    // Whether the marker's text ends with a line end (a last line a kill cut does not).
    bool _lineEnded = true;
    // Past most of the marker's room: the run's further folders are known by their stamps alone.
    bool _listsByStamps = false;
    // What the marker lists of other runs that did not end, as found at the claim.
    unfinished_output::Marker _existing;
    std::vector<unfinished_output::MarkedPlace> _foreign;
    std::vector<unfinished_output::MarkedPlace> _foreignOutside;
    std::vector<unfinished_output::MarkedPlace> _gone;
};

} // namespace quor

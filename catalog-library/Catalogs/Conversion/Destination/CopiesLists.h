#pragma once

// The lists of copies of a merge: in each folder the run copies into that it did not make, the list
// (".brontavel-copies", Model/UnfinishedOutput.h) that names every file the run makes there before it
// is named, so that a kill's copies are never read as the user's photos. Its lines are flushed by group
// commit: a copy's line is written when the copy starts, and its naming waits only until the lines
// written so far are on the disk, one flush for every copy in flight.
//
// Which folder has which list (by the folder's key) is read and written under the claim's lock; each
// list has its own, under which its lines are written and flushed while the claim goes on (a flush is
// awaited holding neither). A list is opened for each line (a merge into thousands of folders would
// hold thousands of descriptors) and checked to be the list the run made and left: its identity, or
// where the disk's numbers do not last, its size; where the disk writes nothing past the end of a file
// opened again, the descriptor that made it is kept and written through.

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "core/Base/FileDescriptor.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace quor {

class ClaimMarker;

// The list of copies of one folder, while the run holds it.
struct CopiesList {
    std::filesystem::path folder;
    FileDescriptor making;
    std::optional<FileIdentity> identity;
    // Guards what follows: the list's size as written, its lines written and flushed, and how it ended.
    std::mutex mutex;
    std::condition_variable flushedOrFailed;
    std::uint64_t size = 0;
    std::uint64_t written = 0;
    std::uint64_t flushed = 0;
    bool flushing = false;
    bool over = false;
    std::error_code failure;
};

class CopiesLists {
public:
    explicit CopiesLists(const ClaimedFolder& claimed) : _claimed(claimed) {}

    // The list of the folder the run knows by `folderKey`; nothing when it has none.
    std::shared_ptr<CopiesList> find(const FileIdentity& folderKey) const;
    // Makes the list of the folder open as `folderFd` (`folder`, as found), which the run did not make:
    // its place written down in `marker` first (flushed), then the list made with its header in one
    // write, flushed. Throws DestinationClaimError when the folder holds another run's list (that run's
    // copies stay marked) or the list cannot be made.
    std::shared_ptr<CopiesList> make(int folderFd, const FileEntry& folder, ClaimMarker& marker);

    // Writes `line` into `list` of the folder open as `folderFd` (unflushed); its number. Throws
    // DestinationClaimError.
    std::uint64_t append(CopiesList& list, int folderFd, const std::string& line) const;
    // Waits until the lines of `list` up to `line` are on the disk (one flush covers all written
    // meanwhile); the flush's error.
    std::error_code awaitFlushed(CopiesList& list, int folderFd, std::uint64_t line) const;

    // Removes every list once nothing of the run's is left to list (a take-back that took all back, or
    // the commit point): a copy still on its way lists nothing more. The folders whose lists went, for
    // one flush.
    std::vector<FolderHandle> removeAll();

private:
    // The list at its name in the folder open as `folderFd`, open, while it is the one the run made and
    // left (`list.mutex` held).
    FileDescriptor open(CopiesList& list, int folderFd, int flags) const;

    const ClaimedFolder& _claimed;
    std::unordered_map<FileIdentity, std::shared_ptr<CopiesList>, FileIdentityHash> _lists;
};

} // namespace quor

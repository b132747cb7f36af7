#pragma once

// How the finish puts what the run wrote on the disk before the commit point, and the stamps' removal
// after it: one flush of each disk the run wrote to (syncfs on a folder of each), or each file and
// folder of the run's one by one (where the disk flushes no other way, FUSE; and for a run that made its
// folder and wrote few files, where a flush of the whole disk would also wait for every other program's
// writes), saying how far it is meanwhile. Either way the entries of the folders the claim made on the
// way to the claimed one are on the disk too.
//
// The disks written to are noted under the claim's lock; the plan is taken under it (plan()) and
// flushed without it (flush()), so that the window's thread may ask the claim what it holds meanwhile:
// a flush reads only the plan and the settled claimed folder.

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunOutput.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace quor {

class ClaimFinish {
public:
    using FlushWay = DestinationClaim::FlushWay;
    using FinishProgress = DestinationClaim::FinishProgress;

    // What the finish flushes, taken under the claim's lock.
    struct Plan {
        // One folder of each disk the run wrote to, by its device.
        std::map<std::uint64_t, FolderHandle> disks;
        // The keys of the run's files (SQLite's beside its databases too).
        std::unordered_set<FileIdentity, FileIdentityHash> files;
        std::vector<StampedFolder> stamped;
        // What the run wrote in all, in bytes.
        std::uint64_t written = 0;
    };

    explicit ClaimFinish(const ClaimedFolder& claimed) : _claimed(claimed) {}

    // The way every finish takes from now on (tests); FlushWay::chosen in a real run.
    static void setWay(FlushWay way);

    // The folder is on a disk the run writes to: the finish flushes it.
    void noteDisk(const FolderHandle& folder);
    Plan plan(const RunOutput& made) const;
    // Everything the plan names on the disk, the claim's lock not held. Throws DestinationClaimError
    // when a disk fails the flush.
    void flush(const Plan& plan, const FinishProgress& progress) const;
    // The removal of the stamps and lists from `folders` on the disk: each folder's entries, or one
    // flush of each disk where they are many. Every disk is asked; then, where one failed, throws
    // UnconfirmedFinishError naming the first folder whose flush failed (the output is finished
    // already: nothing of it is taken back).
    void flushRemovals(const std::vector<FolderHandle>& folders) const;
    // Tests: what each flush of flushRemovals() asks first (DestinationClaim::setRemovalFlushFault).
    using RemovalFlushFault = std::function<std::error_code(const std::filesystem::path& folder)>;
    static void setRemovalFlushFault(RemovalFlushFault fault);

private:
    void flushOwnTree(const FolderHandle& folder, const Plan& plan, std::uint64_t& left,
                      const FinishProgress& progress) const;
    // One flush of the whole disk `folder` lies on, saying how far it is meanwhile.
    std::error_code syncDiskSaying(const FolderHandle& folder, std::uint64_t written, bool& honoured,
                                   const FinishProgress& progress) const;

    const ClaimedFolder& _claimed;
    std::map<std::uint64_t, FolderHandle> _disks;
};

} // namespace quor

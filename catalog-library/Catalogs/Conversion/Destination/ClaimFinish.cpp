#include "catalog-library/Catalogs/Conversion/Destination/ClaimFinish.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/DurableWrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

std::atomic<ClaimFinish::FlushWay>& flushWay() {
    static std::atomic<ClaimFinish::FlushWay> way{ClaimFinish::FlushWay::chosen};
    return way;
}

// Whether `count` files and folders of the run's go to the disk one by one rather than with one flush
// of the whole disk (where the disk does one). `found` says whether they are found without walking a
// tree of the user's (a merge into the user's folders would look at every file of theirs).
bool flushesOneByOne(std::size_t count, bool found = true) {
    const auto way = flushWay().load();
    return way == ClaimFinish::FlushWay::fileByFile ||
           (way == ClaimFinish::FlushWay::chosen && found && count <= DestinationClaim::mostFlushedOneByOne);
}

struct RemovalFault {
    std::mutex mutex;
    ClaimFinish::RemovalFlushFault fault;
};

RemovalFault& removalFault() {
    static RemovalFault state;
    return state;
}

// What a test's fault answers for the flush of `folder`; nothing in a real run.
std::error_code faultOf(const FolderHandle& folder) {
    RemovalFault& state = removalFault();
    ClaimFinish::RemovalFlushFault fault;
    {
        std::lock_guard lock(state.mutex);
        fault = state.fault;
    }
    return fault ? fault(folder.path()) : std::error_code();
}

} // namespace

void ClaimFinish::setWay(FlushWay way) {
    flushWay() = way;
}

void ClaimFinish::setRemovalFlushFault(RemovalFlushFault fault) {
    RemovalFault& state = removalFault();
    std::lock_guard lock(state.mutex);
    state.fault = std::move(fault);
}

void ClaimFinish::noteDisk(const FolderHandle& folder) {
    if (const auto identity = folder.identity(); identity && !_disks.count(identity->device))
        _disks.emplace(identity->device, folder);
}

ClaimFinish::Plan ClaimFinish::plan(const RunOutput& made) const {
    Plan plan;
    plan.disks = _disks;
    plan.stamped = made.stamped();
    for (const auto& [key, state] : made.files()) {
        plan.files.insert(key);
        plan.written += state.size;
    }
    plan.files.insert(made.sideFiles().begin(), made.sideFiles().end());
    return plan;
}

std::error_code ClaimFinish::syncDiskSaying(const FolderHandle& folder, std::uint64_t written, bool& honoured,
                                            const FinishProgress& progress) const {
    if (!progress.flushing)
        return durable::syncDisk(folder.fd(), honoured);
    // The flush on a thread of its own, and what the kernel still holds to write said meanwhile from
    // this one: a fair measure of what is left of the run's bytes, for the one look it costs.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::error_code error;
    bool flushed = true;
    std::thread flush([&] {
        bool honouredHere = true;
        const std::error_code failure = durable::syncDisk(folder.fd(), honouredHere);
        std::lock_guard lock(mutex);
        error = failure;
        flushed = honouredHere;
        done = true;
        ended.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; })) {
            lock.unlock();
            const auto pending = durable::bytesOnTheirWay();
            progress.flushing(std::min(written, pending.value_or(written)), written);
            lock.lock();
        }
    }
    flush.join();
    honoured = flushed;
    return error;
}

void ClaimFinish::flush(const Plan& plan, const FinishProgress& progress) const {
    std::uint64_t left = plan.written;
    if (progress.flushing)
        progress.flushing(left, plan.written);
    const auto claimed = _claimed.handle.identity();
    const bool oneByOne = flushesOneByOne(plan.files.size() + plan.stamped.size(), _claimed.madeFolder);
    for (const auto& [device, folder] : plan.disks) {
        bool honoured = true;
        if (!oneByOne) {
            if (const auto error = syncDiskSaying(folder, left, honoured, progress))
                throw claim_texts::cannotWrite(folder.path(), error, _claimed);
            if (honoured)
                continue;
        }
        const bool claimedHere = claimed && claimed->device == device;
        // A disk whose every fsync flushes all of it (exfat-fuse): one, of the run's marker, covers every
        // file and folder the run wrote there, the entries of the folders made above the claimed one
        // included, where one by one each would flush the whole device again.
        if (claimedHere && _claimed.disk.flushesWholeDiskAtEachFsync) {
            const std::string& marker = ClaimedFolder::markerFileName();
            FileDescriptor file(::openat(_claimed.handle.fd(), marker.c_str(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!file.isOpen())
                throw claim_texts::cannotWrite(_claimed.path / marker, errno, _claimed);
            if (const auto why = durable::syncDiskThroughFile(file.get()))
                throw claim_texts::cannotWrite(_claimed.path, why, _claimed);
            if (progress.flushing)
                progress.flushing(0, plan.written);
            left = 0;
            continue;
        }
        // A disk that flushes no other way: each file and folder the run wrote on it, one by one.
        if (claimedHere)
            flushOwnTree(_claimed.handle, plan, left, progress);
        for (const auto& stamped : plan.stamped) {
            if (_claimed.relativeInside(stamped.path) || stamped.identity.device != device)
                continue;
            std::string name;
            std::error_code error;
            const FolderHandle parent = _claimed.parentOf(stamped.path, name, error);
            const FolderHandle made = error ? FolderHandle() : parent.child(name, error);
            if (!error && _claimed.folderKey(made) == stamped.identity) {
                flushOwnTree(made, plan, left, progress);
                if (const auto why = durable::syncFolder(parent.fd()))
                    throw claim_texts::cannotWrite(parent.path(), why, _claimed);
            }
        }
        // The entries of the folders the claim made to reach the claimed one, each in its parent: a
        // power cut after the commit point must not take the way to the output with it.
        if (claimedHere)
            for (const auto& holding : _claimed.foldersNamingMadeOnes())
                if (const auto why = durable::syncFolder(holding))
                    throw claim_texts::cannotWrite(holding, why, _claimed);
    }
    if (progress.flushing)
        progress.flushing(0, plan.written);
}

void ClaimFinish::flushOwnTree(const FolderHandle& folder, const Plan& plan, std::uint64_t& left,
                               const FinishProgress& progress) const {
    const auto device = folder.identity() ? folder.identity()->device : 0;
    for (const auto& name : namesIn(folder.fd()).value_or(std::vector<std::string>{})) {
        const auto entry = entryAt(folder.fd(), name);
        if (!entry || entry->identity.device != device)
            continue;
        if (entry->isFolder) {
            std::error_code error;
            const FolderHandle child = folder.child(name, error);
            if (!error)
                flushOwnTree(child, plan, left, progress);
            continue;
        }
        const bool own = plan.files.count(_claimed.keyAt(entry->identity, folder.fd(), name)) > 0 ||
                         name == unfinished_output::stampName || name == unfinished_output::markerName;
        if (!own || !entry->isRegular)
            continue;
        FileDescriptor file(
            ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.isOpen())
            throw claim_texts::cannotWrite(folder.path() / name, errno, _claimed);
        if (const auto why = durable::syncFile(file.get()))
            throw claim_texts::cannotWrite(folder.path() / name, why, _claimed);
        left -= std::min(left, entry->state.size);
        if (progress.flushing)
            progress.flushing(left, plan.written);
    }
    if (const auto why = durable::syncFolder(folder.fd()))
        throw claim_texts::cannotWrite(folder.path(), why, _claimed);
}

void ClaimFinish::flushRemovals(const std::vector<FolderHandle>& folders) const {
    std::map<std::uint64_t, std::vector<const FolderHandle*>> byDisk;
    for (const auto& folder : folders)
        if (const auto identity = folder.identity())
            byDisk[identity->device].push_back(&folder);
    // The first folder whose flush failed, and why; the other disks are flushed all the same.
    const FolderHandle* failed = nullptr;
    std::error_code failure;
    const auto note = [&](const FolderHandle& folder, const std::error_code& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "finish()",
                         "The removal of the run's hidden files from {} is not on the disk: {}",
                         folder.path().string(), error.message());
        if (!failed) {
            failed = &folder;
            failure = error;
        }
    };
    for (const auto& [device, onDisk] : byDisk) {
        bool honoured = false;
        if (!flushesOneByOne(onDisk.size())) {
            const FolderHandle& first = *onDisk.front();
            std::error_code error = faultOf(first);
            if (!error)
                error = durable::syncDisk(first.fd(), honoured);
            if (error) {
                note(first, error);
                continue;
            }
        }
        if (honoured)
            continue;
        for (const FolderHandle* folder : onDisk) {
            std::error_code error = faultOf(*folder);
            if (!error)
                error = durable::syncFolder(folder->fd());
            if (error)
                note(*folder, error);
        }
    }
    if (failed)
        throw claim_texts::endNotConfirmed(_claimed.path, failed->path(), failure);
}

} // namespace quor

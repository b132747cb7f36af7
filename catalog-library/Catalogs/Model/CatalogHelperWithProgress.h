#pragma once

// Reading progress of a reader: the progress object of one reading pass (masters, versions or
// videos), the observers' blocks that receive it, and the token with which an observer stops
// observing.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quor {

// The progress of one pass: how many items it has (total) and how many were handled so far. The
// counts may be read from any thread while the reading thread moves them.
class Progress {
public:
    explicit Progress(std::int64_t totalUnitCount = 0) : _totalUnitCount(totalUnitCount) {}

    std::int64_t totalUnitCount() const { return _totalUnitCount.load(); }
    void setTotalUnitCount(std::int64_t count) { _totalUnitCount.store(count); }
    std::int64_t completedUnitCount() const { return _completedUnitCount.load(); }
    void setCompletedUnitCount(std::int64_t count) { _completedUnitCount.store(count); }
    // completed / total; 0 for a pass without items.
    double fractionCompleted() const {
        const auto total = totalUnitCount();
        return total > 0 ? static_cast<double>(completedUnitCount()) / static_cast<double>(total) : 0.0;
    }

private:
    std::atomic<std::int64_t> _totalUnitCount;
    std::atomic<std::int64_t> _completedUnitCount{0};
};

// Called on the reading thread with the pass's progress object.
using ProgressBlock = std::function<void(const std::shared_ptr<Progress>& progress)>;

// The observers' blocks of one reader, by reading pass and observer identifier. Not synchronised:
// each reader base guards its own with its progress queue.
class ProgressObserverBlocks {
public:
    void add(ProgressScope scope, const std::string& uuid, ProgressBlock block) {
        of(scope)[uuid] = std::move(block);
    }
    // Removes the observer from every pass.
    void remove(const std::string& uuid) {
        _masterProgressBlocks.erase(uuid);
        _versionProgressBlocks.erase(uuid);
        _videoProgressBlocks.erase(uuid);
    }
    void clear() {
        _masterProgressBlocks.clear();
        _versionProgressBlocks.clear();
        _videoProgressBlocks.clear();
    }
    const std::map<std::string, ProgressBlock>& blocks(ProgressScope scope) const {
        return const_cast<ProgressObserverBlocks*>(this)->of(scope);
    }
    std::size_t count() const {
        return _masterProgressBlocks.size() + _versionProgressBlocks.size() + _videoProgressBlocks.size();
    }

private:
    std::map<std::string, ProgressBlock>& of(ProgressScope scope) {
        switch (scope) {
        case ProgressScope::masterScanning:
            return _masterProgressBlocks;
        case ProgressScope::versionScanning:
            return _versionProgressBlocks;
        case ProgressScope::videoScanning:
            break;
        }
        return _videoProgressBlocks;
    }

    std::map<std::string, ProgressBlock> _masterProgressBlocks;
    std::map<std::string, ProgressBlock> _versionProgressBlocks;
    std::map<std::string, ProgressBlock> _videoProgressBlocks;
};

// Ends the observation it stands for. Dropping a token without cancelling it leaves the observer
// registered.
class ProgressNotificationToken {
public:
    virtual ~ProgressNotificationToken() = default;
    virtual void cancel() = 0;
};

// A reader whose reading passes can be followed.
class CatalogHelperWithProgress : public virtual CatalogHelper {
public:
    // The block is called whenever the pass of `scope` has moved enough to be worth showing.
    virtual std::shared_ptr<ProgressNotificationToken> addProgressObserver(ProgressScope scope,
                                                                           ProgressBlock block) = 0;
};

} // namespace quor

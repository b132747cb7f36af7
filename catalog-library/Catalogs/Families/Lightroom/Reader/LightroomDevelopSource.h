#pragma once

// Where a Lightroom version finds its develop-settings record when its adjustments are first asked
// for. The reader keeps no develop text per version: building every version's stack at load was most
// of the read's time and memory, and a conversion asks for them one version at a time. One source is
// shared by all the versions of a read.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordEntities.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace quor {

class LightroomDevelopSource {
public:
    // The record of an image (its Adobe_images id_local); nothing when it has none or cannot be read.
    using Fetch = std::function<std::optional<Adobe_imageDevelopSettings>(std::int64_t image)>;

    LightroomDevelopSource(Fetch fetch, bool skipReadMetadataFromDisk)
        : _fetch(std::move(fetch)), _skipReadMetadataFromDisk(skipReadMetadataFromDisk) {}
    LightroomDevelopSource(const LightroomDevelopSource&) = delete;
    LightroomDevelopSource& operator=(const LightroomDevelopSource&) = delete;

    std::optional<Adobe_imageDevelopSettings> settings(std::int64_t image) const { return _fetch(image); }
    bool skipReadMetadataFromDisk() const { return _skipReadMetadataFromDisk; }
    // The lock a version holds while it builds its stack: two threads asking for the same version
    // build it once. Striped, so that a version carries no mutex of its own.
    std::mutex& lockFor(std::int64_t image) const {
        return _locks[static_cast<std::uint64_t>(image) % _locks.size()];
    }

private:
    Fetch _fetch;
    bool _skipReadMetadataFromDisk = false;
    mutable std::array<std::mutex, 64> _locks;
};

} // namespace quor

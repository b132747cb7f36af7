#pragma once

// The machine's volumes as they were when the snapshot was taken. Reading the mount table costs tens
// of microseconds; a scan that maps thousands of catalog paths takes one snapshot when it begins and
// asks it instead. A snapshot belongs to one scan: the next scan takes its own, so a disk mounted in
// between is seen.

#include "platform/Volumes/VolumeProvider.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class MountSnapshot final : public VolumeProvider {
public:
    // Reads `provider`'s volumes once; files are still asked of `provider`, which must outlive the
    // snapshot.
    explicit MountSnapshot(const VolumeProvider& provider = VolumeProvider::system());

    std::vector<VolumeResourceValues> mountedVolumes() const override { return _volumes; }
    bool fileExists(const std::filesystem::path& path) const override { return _provider.fileExists(path); }
    // The snapshot's volumes, not copied for each question.
    std::optional<VolumeResourceValues> resourceValues(const std::filesystem::path& path) const override {
        return resourceValuesAmong(path, &_volumes);
    }

    // PathMapping's answers over the snapshot, each volume name looked up once: the mount point of
    // the volume with that name, and a path as this machine opens it. Safe from several threads.
    std::optional<std::filesystem::path> mountPoint(std::string_view volumeName) const;
    std::filesystem::path resolve(std::string_view path) const;

private:
    const VolumeProvider& _provider;
    std::vector<VolumeResourceValues> _volumes;
    mutable std::mutex _mutex;
    mutable std::map<std::string, std::optional<std::filesystem::path>, std::less<>> _mountPoints;
};

} // namespace quor

#pragma once

// A volume provider over a made-up machine: the volumes and the existing files are whatever the test
// lists. Header only, so the catalog library's tests use it too.

#include "platform/Volumes/VolumeProvider.h"

#include <set>
#include <string>
#include <vector>

namespace quor::testing {

class FakeVolumeProvider : public VolumeProvider {
public:
    std::vector<VolumeResourceValues> volumes;
    std::set<std::string> existingFiles;

    std::vector<VolumeResourceValues> mountedVolumes() const override { return volumes; }
    bool fileExists(const std::filesystem::path& path) const override {
        return existingFiles.count(path.generic_string()) != 0;
    }

    static VolumeResourceValues volume(std::string mountPoint, std::optional<std::string> name,
                                       std::optional<std::string> uuid = std::nullopt) {
        VolumeResourceValues values;
        values.mountPoint = mountPoint;
        values.volumeName = name;
        values.volumeUUIDString = std::move(uuid);
        values.volumeIsRootFileSystem = mountPoint == "/";
        values.fileSystemType = "ext4";
        return values;
    }
};

} // namespace quor::testing

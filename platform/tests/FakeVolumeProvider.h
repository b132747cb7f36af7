#pragma once

// A volume provider over a made-up machine: the volumes and the existing files are whatever the test
// lists. Header only, so the catalog library's tests use it too.

#include "platform/Volumes/VolumeProvider.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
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

// This machine's own disk as one volume at "/", on which every path lies and whose files are the real
// ones: the volume a writer that names its volumes (Luminar) is given in tests of whole conversions.
class RootVolume final : public FakeVolumeProvider {
public:
    RootVolume() { volumes = {volume("/", "Photos", "6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F")}; }
    bool fileExists(const std::filesystem::path& path) const override {
        std::error_code error;
        return std::filesystem::exists(path, error);
    }
};

} // namespace quor::testing

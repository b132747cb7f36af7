#pragma once

// The facts about disk volumes that the catalog model asks for (on macOS, a file URL's volume
// resource values and Disk Arbitration's descriptions). On Linux they come from the mount table
// (libmount), the /dev/disk/by-label and /dev/disk/by-uuid links (readable without privileges) and
// sysfs. The queries never fail: what cannot be found is absent.
//
// Paths of catalogs made on a Mac name their volumes "/Volumes/<name>/…"; a query for such a path is
// answered for the Linux mount point of the volume with that name (PathMapping), so a Mac path and
// the same file reached through its Linux mount point lie on one volume.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

struct VolumeResourceValues {
    // Where the volume is mounted here.
    std::filesystem::path mountPoint;
    std::optional<std::string> volumeName;
    std::optional<std::string> volumeLocalizedName;
    // The file system's UUID text as the system reports it (absent for network and virtual mounts).
    std::optional<std::string> volumeUUIDString;
    std::optional<bool> volumeIsRootFileSystem;
    std::optional<bool> volumeIsInternal;
    std::optional<bool> volumeIsReadOnly;
    std::optional<bool> volumeIsEjectable;
    std::optional<bool> volumeIsNetwork;
    // The block device's name ("sda1", "nvme0n1p2"), the counterpart of a BSD media name.
    std::optional<std::string> deviceName;
    std::string fileSystemType;

    bool operator==(const VolumeResourceValues&) const = default;
};

class VolumeProvider {
public:
    virtual ~VolumeProvider() = default;

    // Every mounted file system that holds files (pseudo file systems such as proc or sysfs left
    // out); the root file system is always among them.
    virtual std::vector<VolumeResourceValues> mountedVolumes() const = 0;
    // Whether something exists at the path (the volume of a missing file cannot be asked).
    virtual bool fileExists(const std::filesystem::path& path) const = 0;

    // The volume holding an existing file: the mounted volume with the longest mount point that
    // contains the path. A Mac volume path ("/Volumes/<name>/…") is looked up at the Linux mount point
    // of the volume with that name. Nothing for a missing file, a relative path or an unmounted
    // volume.
    virtual std::optional<VolumeResourceValues> resourceValues(const std::filesystem::path& path) const;

    // The provider of this machine, made on first use.
    static const VolumeProvider& system();

protected:
    // resourceValues() over `volumes` when given (the mount table read once by the caller), over
    // mountedVolumes() otherwise.
    std::optional<VolumeResourceValues>
    resourceValuesAmong(const std::filesystem::path& path,
                        const std::vector<VolumeResourceValues>* volumes) const;
};

// The provider over this machine's mount table.
class LinuxVolumeProvider : public VolumeProvider {
public:
    // `mountInfo` is the mount table to read; `devDisk` holds the by-label and by-uuid folders;
    // `sysClassBlock` the block devices of sysfs. Tests point them at folders of their own.
    explicit LinuxVolumeProvider(std::filesystem::path mountInfo = "/proc/self/mountinfo",
                                 std::filesystem::path devDisk = "/dev/disk",
                                 std::filesystem::path sysClassBlock = "/sys/class/block");

    std::vector<VolumeResourceValues> mountedVolumes() const override;
    bool fileExists(const std::filesystem::path& path) const override;

    // The file-system types whose volumes live on another machine.
    static bool isNetworkFileSystem(const std::string& type);

private:
    std::filesystem::path _mountInfo;
    std::filesystem::path _devDisk;
    std::filesystem::path _sysClassBlock;
};

} // namespace quor

#pragma once

// Follows the volumes a user can browse: the root file system and the file systems mounted directly
// in the volume roots (/mnt/<name>, /media/<name>, /media/<user>/<name>, /run/media/<user>/<name>).
// Everything else the mount table holds (snap packages, containers, autofs triggers, bind mounts
// elsewhere) is not a volume here; such changes are reported as skipped and change nothing.
//
// The mount table is read from mountinfo, never by touching a mount point (a stalled network mount
// must not hang the listing). UUIDs come from the by-uuid links of the device; a file system without
// one gets a stable text derived from its mount point and source.
//
// Changes are noticed by libmount's kernel monitor on a thread of the monitor's own; when it cannot
// be started the table is read again every poll interval. Events are delivered on the given queue,
// in the order they were found.

#include "platform/Dispatch/Dispatch.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quor {

// One line of mountinfo, its escapes ("\040" and the like) decoded.
struct MountInfoEntry {
    std::string root;
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;
    unsigned major = 0;
    unsigned minor = 0;

    bool operator==(const MountInfoEntry&) const = default;
};

// One browsable volume.
struct MountedVolume {
    std::string mountPoint;
    // The last component of the mount point ("/" for the root file system).
    std::string name;
    // The file system's UUID, or the derived text (see above).
    std::string uuid;
    std::string fileSystemType;
    std::string source;
    bool isRootFileSystem = false;

    bool operator==(const MountedVolume&) const = default;
};

namespace mount_table {

// Decodes the octal escapes mountinfo writes for space, tab, line feed and backslash.
std::string unescape(std::string_view field);
// Every well-formed line; malformed lines are left out.
std::vector<MountInfoEntry> parse(std::string_view mountInfo);
// Whether the mount point lies directly in a volume root of this user.
bool isInVolumeRoot(std::string_view mountPoint, std::string_view user);
// The browsable volumes of a table, in table order, one per mount point (the last mount on a point
// hides the earlier ones). `devDisk` holds the by-uuid folder.
std::vector<MountedVolume> browsableVolumes(const std::vector<MountInfoEntry>& entries,
                                            const std::filesystem::path& devDisk, std::string_view user);
// The user whose volume roots count: $USER, else the name of the process's user.
std::string currentUser();

} // namespace mount_table

class VolumeMonitor {
public:
    struct Options {
        std::filesystem::path mountInfo = "/proc/self/mountinfo";
        std::filesystem::path devDisk = "/dev/disk";
        std::string user = mount_table::currentUser();
        std::chrono::milliseconds pollInterval{2000};
        // False: never try the kernel monitor (tests of the polling road).
        bool useKernelMonitor = true;
    };
    struct Handlers {
        // A volume appeared (mounted true) or went away (false, with what was known at its mount).
        std::function<void(const MountedVolume& volume, bool mounted)> volumeChanged;
        // A mount or unmount of something that is not a volume (its mount point).
        std::function<void(const std::string& mountPoint, bool mounted)> skipped;
    };

    VolumeMonitor(Options options, DispatchQueue deliveryQueue, Handlers handlers);
    // Stops the thread.
    ~VolumeMonitor();
    VolumeMonitor(const VolumeMonitor&) = delete;
    VolumeMonitor& operator=(const VolumeMonitor&) = delete;

    // The volumes as last read (read once at construction).
    std::vector<MountedVolume> volumes() const;
    // Starts following changes. False when already started.
    bool start();
    void stop();
    // Whether the kernel monitor runs (false: polling).
    bool usesKernelMonitor() const { return _kernelMonitor.load(); }
    // Reads the table now and reports what changed (the thread does this on every change).
    void refresh();

private:
    void run();

    Options _options;
    DispatchQueue _deliveryQueue;
    Handlers _handlers;
    mutable std::mutex _mutex; // guards _volumes, _entries
    std::vector<MountedVolume> _volumes;
    std::vector<MountInfoEntry> _entries;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _kernelMonitor{false};
    int _wakeFds[2] = {-1, -1};
    std::thread _thread;
};

} // namespace quor

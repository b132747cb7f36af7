/*
 * Turns the kernel's mount table into a list of volumes a user would browse, and reports how it
 * changes. Text passes from `parse` to `browsableVolumes`; the constructor does this once, and
 * `refresh` repeats it on the monitor's thread and compares the result with the stored lists.
 * `run` sleeps until the kernel signals a change, the poll interval passes or `stop` wakes it
 * through a pipe. The stored lists are shared with callers of `volumes` under `_mutex`, and
 * handlers are called on the delivery queue.
 */
#include "platform/Volumes/VolumeMonitor.h"

#include <libmount/libmount.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quor {

namespace fs = std::filesystem;

namespace mount_table {

// The mount table writes blanks and backslashes in names as three octal digits: "\040" is 0 * 64 +
// 4 * 8 + 0 = 32, a space. A backslash without three octal digits after it is kept as it is.
std::string unescape(std::string_view field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    text.reserve(field.size());
    for (std::size_t index = 0; index < field.size(); ++index) {
        if (field[index] == '\\' && index + 3 < field.size() && isOctal(field[index + 1]) &&
            isOctal(field[index + 2]) && isOctal(field[index + 3])) {
            text += static_cast<char>((field[index + 1] - '0') * 64 + (field[index + 2] - '0') * 8 +
                                      (field[index + 3] - '0'));
            index += 3;
            continue;
        }
        text += field[index];
    }
    return text;
}

// Lines that lack a needed field are skipped, so one odd line does not cost the rest of the table.
std::vector<MountInfoEntry> parse(std::string_view mountInfo) {
    std::vector<MountInfoEntry> entries;
    std::size_t start = 0;
    while (start < mountInfo.size()) {
        auto end = mountInfo.find('\n', start);
        if (end == std::string_view::npos)
            end = mountInfo.size();
        const std::string line(mountInfo.substr(start, end - start));
        start = end + 1;

        std::istringstream stream(line);
        std::vector<std::string> fields;
        for (std::string field; stream >> field;)
            fields.push_back(std::move(field));
        // id parent major:minor root mount-point options [optional…] - type source super-options
        std::size_t separator = 6;
        // The number of optional fields varies, so the type and source can only be found from the
        // "-". With no optional fields it is at index 6; with two, at index 8.
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        // Also drops a line without a "-", where `separator` has run to the end of the fields.
        if (fields.size() < 6 || separator + 2 >= fields.size())
            continue;
        MountInfoEntry entry;
        const auto colon = fields[2].find(':');
        if (colon == std::string::npos)
            continue;
        char* rest = nullptr;
        // strtoul stops at the colon, so "8:1" gives 8 here and 1 from the text after the colon.
        entry.major = static_cast<unsigned>(std::strtoul(fields[2].c_str(), &rest, 10));
        entry.minor = static_cast<unsigned>(std::strtoul(fields[2].c_str() + colon + 1, &rest, 10));
        // Unescaped only after the line was split, so a space in a folder name could not break the
        // field in two.
        entry.root = unescape(fields[3]);
        entry.mountPoint = unescape(fields[4]);
        entry.fileSystemType = unescape(fields[separator + 1]);
        entry.source = unescape(fields[separator + 2]);
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// True for direct children of a folder where disks are mounted. "/mnt/disk" passes but "/mnt/a/b"
// does not, as its parent is "/mnt/a". For a user "u", "/media/u/usb" and "/run/media/u/usb" pass,
// while "/media/u" itself does not.
bool isInVolumeRoot(std::string_view mountPoint, std::string_view user) {
    const auto slash = mountPoint.rfind('/');
    if (slash == std::string_view::npos || slash + 1 >= mountPoint.size())
        return false;
    const std::string_view parent = mountPoint.substr(0, slash);
    const std::string_view name = mountPoint.substr(slash + 1);
    if (name == "." || name == "..")
        return false;
    if (parent == "/mnt")
        return true;
    if (parent == "/media")
        return user.empty() || name != user; // /media/<user> is a root itself
    if (!user.empty() && (parent == std::string("/media/") + std::string(user) ||
                          parent == std::string("/run/media/") + std::string(user)))
        return true;
    return false;
}

namespace {

std::string derivedUUID(const std::string& mountPoint, const std::string& source) {
    // FNV-1a over the mount point and the source: stable for the same mount, never a real UUID form.
    std::uint64_t hash = 1469598103934665603ULL;
    for (const std::string* text : {&mountPoint, &source}) {
        for (unsigned char c : *text) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
        // Marks the end of each text, so that "ab" with "c" and "a" with "bc" feed different bytes
        // to the hash. The byte 0xFF does not occur in UTF-8 text.
        hash ^= 0xFF;
        hash *= 1099511628211ULL;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "mount-";
    // Takes four bits at a time from the top, shifts 60 down to 0, which always gives 16 digits
    // with leading zeros kept.
    for (int shift = 60; shift >= 0; shift -= 4)
        text += hex[(hash >> shift) & 0xF];
    return text;
}

// The UUIDs of the devices, by the device name the link points at and by device number.
struct DiskUUIDs {
    std::map<std::string, std::string> byName;
    std::map<dev_t, std::string> byDevice;
};

DiskUUIDs readDiskUUIDs(const fs::path& devDisk) {
    DiskUUIDs uuids;
    std::error_code error;
    fs::directory_iterator iterator(devDisk / "by-uuid", error);
    // A machine without this folder gets empty maps, and its volumes get derived identifiers.
    if (error)
        return uuids;
    for (const auto& link : iterator) {
        const std::string uuid = link.path().filename().string();
        // A link usually reads like "../../sda1"; only the last part, "sda1", is the key.
        auto target = fs::read_symlink(link.path(), error);
        if (!error)
            uuids.byName.emplace(target.filename().string(), uuid);
        struct stat status {};
        // stat follows the link to the device node, whose `st_rdev` is the number the mount table
        // shows as major:minor.
        if (::stat(link.path().c_str(), &status) == 0 && S_ISBLK(status.st_mode))
            uuids.byDevice.emplace(status.st_rdev, uuid);
    }
    return uuids;
}

const std::set<std::string_view>& neverVolumes() {
    // Triggers and kernel file systems that hold no user's files.
    static const std::set<std::string_view> types = {
        "autofs",  "proc",        "sysfs",    "devpts",  "cgroup", "cgroup2", "securityfs", "debugfs",
        "tracefs", "binfmt_misc", "configfs", "fusectl", "mqueue", "pstore",  "bpf"};
    return types;
}

} // namespace

// Keeps the root file system and the mounts that `isInVolumeRoot` accepts, in the table's order,
// and gives each an identifier.
std::vector<MountedVolume> browsableVolumes(const std::vector<MountInfoEntry>& entries,
                                            const fs::path& devDisk, std::string_view user) {
    // The last mount on a point is the one that is seen there.
    std::map<std::string, std::size_t> lastOnPoint;
    // Later entries overwrite earlier ones: with entries 0 and 3 both on "/mnt/a", index 3 remains
    // and entry 0 is skipped below.
    for (std::size_t index = 0; index < entries.size(); ++index)
        lastOnPoint[entries[index].mountPoint] = index;

    std::optional<DiskUUIDs> uuids;
    std::vector<MountedVolume> volumes;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const MountInfoEntry& entry = entries[index];
        if (lastOnPoint[entry.mountPoint] != index)
            continue;
        const bool isRoot = entry.mountPoint == "/";
        if (!isRoot && !isInVolumeRoot(entry.mountPoint, user))
            continue;
        if (neverVolumes().count(entry.fileSystemType))
            continue;
        // Read at the first volume that needs it and then reused, so the device folder is listed
        // at most once per call.
        if (!uuids)
            uuids = readDiskUUIDs(devDisk);
        MountedVolume volume;
        volume.mountPoint = entry.mountPoint;
        volume.name = isRoot ? "/" : fs::path(entry.mountPoint).filename().string();
        volume.fileSystemType = entry.fileSystemType;
        volume.source = entry.source;
        volume.isRootFileSystem = isRoot;
        // The device number is tried first, as it holds whatever name the source was mounted by.
        // Some file systems, btrfs among them, report a number that is not the disk's; those are
        // looked up by the source's name.
        if (auto found = uuids->byDevice.find(makedev(entry.major, entry.minor));
            found != uuids->byDevice.end())
            volume.uuid = found->second;
        else if (entry.source.rfind("/dev/", 0) == 0) {
            if (auto byName = uuids->byName.find(fs::path(entry.source).filename().string());
                byName != uuids->byName.end())
                volume.uuid = byName->second;
        }
        if (volume.uuid.empty())
            volume.uuid = derivedUUID(entry.mountPoint, entry.source);
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

// Returns an empty text when neither source knows the user; `isInVolumeRoot` then accepts only
// direct children of /mnt and /media.
std::string currentUser() {
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return entry->pw_name;
    return {};
}

} // namespace mount_table

namespace {

// Reads to the end of the stream rather than asking for a size, since files under /proc report a
// size of 0. A file that cannot be opened gives an empty text, and so an empty list of entries.
std::string readWhole(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace

// The first reading is made here, so `volumes` has an answer before `start`. No lock is needed, as
// no other thread knows the object yet.
VolumeMonitor::VolumeMonitor(Options options, DispatchQueue deliveryQueue, Handlers handlers)
    : _options(std::move(options)), _deliveryQueue(std::move(deliveryQueue)), _handlers(std::move(handlers)) {
    _entries = mount_table::parse(readWhole(_options.mountInfo));
    _volumes = mount_table::browsableVolumes(_entries, _options.devDisk, _options.user);
}

VolumeMonitor::~VolumeMonitor() {
    stop();
}

std::vector<MountedVolume> VolumeMonitor::volumes() const {
    std::lock_guard lock(_mutex);
    return _volumes;
}

bool VolumeMonitor::start() {
    if (_thread.joinable())
        return false;
    // poll skips negative descriptors, so without a pipe the thread can still run.
    if (::pipe2(_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        _wakeFds[0] = _wakeFds[1] = -1;
    _stop = false;
    _thread = std::thread([this] { run(); });
    return true;
}

// The order matters: the flag is set before the wake-up so the thread sees it, and the pipe is
// closed only after the join, as the thread may still be polling it. A second call finds nothing
// to join or close.
void VolumeMonitor::stop() {
    _stop = true;
    if (_wakeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(_wakeFds[1], &byte, 1);
    }
    if (_thread.joinable())
        _thread.join();
    for (int& fd : _wakeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// The files are read before the lock is taken, so `volumes` does not wait for the disk.
void VolumeMonitor::refresh() {
    auto entries = mount_table::parse(readWhole(_options.mountInfo));
    auto volumes = mount_table::browsableVolumes(entries, _options.devDisk, _options.user);

    std::vector<std::pair<MountedVolume, bool>> changes;
    std::vector<std::pair<std::string, bool>> skipped;
    {
        std::lock_guard lock(_mutex);
        std::map<std::string, const MountedVolume*> before;
        std::map<std::string, const MountedVolume*> after;
        for (const auto& volume : _volumes)
            before[volume.mountPoint] = &volume;
        for (const auto& volume : volumes)
            after[volume.mountPoint] = &volume;
        // A volume that changed in place is reported twice: a new UUID on "/mnt/a" gives the old
        // volume with false, then the new one with true. The removals are collected first, so the
        // handler sees the old one go before the new one comes.
        for (const auto& volume : _volumes) {
            auto found = after.find(volume.mountPoint);
            if (found == after.end() || !(*found->second == volume))
                changes.emplace_back(volume, false);
        }
        for (const auto& volume : volumes) {
            auto found = before.find(volume.mountPoint);
            if (found == before.end() || !(*found->second == volume))
                changes.emplace_back(volume, true);
        }
        // Points that were or are volumes are left out of `skipped`, since the lists above already
        // cover them.
        std::set<std::string> volumePoints;
        for (const auto& volume : _volumes)
            volumePoints.insert(volume.mountPoint);
        for (const auto& volume : volumes)
            volumePoints.insert(volume.mountPoint);
        // Multisets, because mounts can stack on one point: going from one to two entries there is
        // a new mount that a plain set would miss.
        std::multiset<std::string> beforePoints;
        std::multiset<std::string> afterPoints;
        for (const auto& entry : _entries)
            beforePoints.insert(entry.mountPoint);
        for (const auto& entry : entries)
            afterPoints.insert(entry.mountPoint);
        // Equal points come one after another in a multiset, so comparing with the last one added
        // reports each point once.
        for (const auto& point : afterPoints)
            if (!volumePoints.count(point) && afterPoints.count(point) > beforePoints.count(point) &&
                (skipped.empty() || skipped.back().first != point))
                skipped.emplace_back(point, true);
        for (const auto& point : beforePoints)
            if (!volumePoints.count(point) && beforePoints.count(point) > afterPoints.count(point) &&
                (skipped.empty() || skipped.back().first != point))
                skipped.emplace_back(point, false);
        // Stored only now: `before` and `after` point into the two lists, and moving them earlier
        // would upset the comparison.
        _entries = std::move(entries);
        _volumes = std::move(volumes);
    }
    if (changes.empty() && skipped.empty())
        return;
    // The block owns copies of the handlers and the changes, so it does not touch the monitor when
    // it runs later.
    _deliveryQueue.async([handlers = _handlers, changes = std::move(changes), skipped = std::move(skipped)] {
        for (const auto& [point, mounted] : skipped)
            if (handlers.skipped)
                handlers.skipped(point, mounted);
        for (const auto& [volume, mounted] : changes)
            if (handlers.volumeChanged)
                handlers.volumeChanged(volume, mounted);
    });
}

void VolumeMonitor::run() {
    libmnt_monitor* monitor = nullptr;
    int monitorFd = -1;
    // The kernel monitor only reports changes of the process's real mount table, so a table read
    // from another file is polled instead.
    if (_options.useKernelMonitor && _options.mountInfo == "/proc/self/mountinfo") {
        monitor = mnt_new_monitor();
        if (monitor && mnt_monitor_enable_kernel(monitor, 1) == 0)
            monitorFd = mnt_monitor_get_fd(monitor);
    }
    _kernelMonitor = monitorFd >= 0;
    // What changed between the first reading and the monitor's start.
    refresh();
    while (!_stop) {
        pollfd fds[2] = {{_wakeFds[0], POLLIN, 0}, {monitorFd, POLLIN, 0}};
        const int count = monitorFd >= 0 ? 2 : 1;
        // With the kernel monitor, poll waits without limit (-1); otherwise it wakes after each
        // interval to read the table again.
        const int timeout = monitorFd >= 0 ? -1 : static_cast<int>(_options.pollInterval.count());
        const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout);
        // Tested before the refresh, so a stop does not wait for another reading.
        if (_stop)
            break;
        // An interrupted poll leaves `revents` unusable; the wait simply starts again.
        if (ready < 0)
            continue;
        if (monitorFd >= 0 && (fds[1].revents & POLLIN)) {
            const char* changed = nullptr;
            int type = 0;
            // Takes all pending events off the monitor. Left there, they would keep its descriptor
            // readable and poll would return at once, over and over.
            while (mnt_monitor_next_change(monitor, &changed, &type) == 0) {
            }
        }
        refresh();
    }
    if (monitor)
        mnt_unref_monitor(monitor);
    _kernelMonitor = false;
}

} // namespace quor

/*
 * Finds the volume a file lies on by combining the mount table with the device links and sysfs. A
 * path query first turns a Mac volume path into a local one, checks that something exists there,
 * then picks the longest mount point containing it from a list that is either passed in or read
 * afresh. That list is built by walking the table through libmount and joining each entry with its
 * label, UUID and removable state by canonical device path. Nothing is cached between calls, so
 * each new read sees the current mounts.
 */
#include "platform/Volumes/VolumeProvider.h"

#include "platform/PathMapping/PathMapping.h"

#include <libmount/libmount.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

// Whether `path` is the mount point itself or lies below it.
bool liesWithin(const std::string& path, const std::string& mountPoint) {
    // The root needs its own case: the boundary test below would look for a second slash at index
    // 1 and reject "/home".
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0)
        return false;
    // The character after the prefix must be a slash, so "/mnt/ab" does not count as lying within
    // "/mnt/a".
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// The names under /dev/disk/by-label escape blanks and other bytes as "\xHH".
std::string decodeDiskLinkName(const std::string& name) {
    std::string text;
    for (std::size_t index = 0; index < name.size(); ++index) {
        // An escape takes four characters: "My\x20Disk" gives 2 * 16 + 0 = 32, a space, hence "My
        // Disk". With a bad digit or a cut-off escape the backslash is copied as it stands and the
        // rest follows as ordinary text.
        if (name[index] == '\\' && index + 3 < name.size() && name[index + 1] == 'x') {
            int value = 0;
            bool valid = true;
            for (std::size_t digit = index + 2; digit < index + 4; ++digit) {
                const char c = name[digit];
                value *= 16;
                if (c >= '0' && c <= '9')
                    value += c - '0';
                else if (c >= 'a' && c <= 'f')
                    value += c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    value += c - 'A' + 10;
                else
                    valid = false;
            }
            if (valid) {
                text += static_cast<char>(value);
                index += 3;
                continue;
            }
        }
        text += name[index];
    }
    return text;
}

// Link name → canonical device path, for one of the /dev/disk folders.
std::map<std::string, std::string> diskLinks(const fs::path& folder) {
    // The map is keyed by device path, with the decoded link name as value. If several links
    // resolve to one device, the first one met stays, since emplace does not overwrite. A missing
    // folder gives an empty map, and a dangling link is passed over.
    std::map<std::string, std::string> links;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code resolveError;
        const fs::path device = fs::canonical(it->path(), resolveError);
        if (!resolveError)
            links.emplace(device.string(), decodeDiskLinkName(it->path().filename().string()));
    }
    return links;
}

// A file that cannot be opened gives an empty string, so callers need no separate error check.
std::string readFirstLine(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

// Compares whole comma-separated items, so "ro" is found in "ro,relatime" but not in
// "errors=remount-ro". A null list holds no options.
bool hasOption(const char* options, std::string_view wanted) {
    if (options == nullptr)
        return false;
    std::string_view text(options);
    while (!text.empty()) {
        const auto comma = text.find(',');
        if (text.substr(0, comma) == wanted)
            return true;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

std::optional<VolumeResourceValues> VolumeProvider::resourceValues(const fs::path& path) const {
    return resourceValuesAmong(path, nullptr);
}

std::optional<VolumeResourceValues>
VolumeProvider::resourceValuesAmong(const fs::path& path,
                                    const std::vector<VolumeResourceValues>* volumes) const {
    const std::string text = path.generic_string();
    if (text.empty() || text[0] != '/')
        return std::nullopt;
    // The existence check and the prefix match below both use the mapped path, so the mapping has
    // to come first.
    fs::path local = path;
    if (PathMapping::volumeName(text)) {
        auto mapped = PathMapping(*this).mountedPath(text);
        if (!mapped)
            return std::nullopt;
        local = *mapped;
    }
    if (!fileExists(local))
        return std::nullopt;
    // This works on the text alone: "/mnt/a/../b/" becomes "/mnt/b", and symbolic links are not
    // followed. The trailing slash has to go, or "/mnt/b/" would still match but differ from the
    // mount point's own spelling.
    std::string normal = local.lexically_normal().generic_string();
    if (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();

    // Declared outside the branch because `best` points into it until the result is copied out on
    // return.
    std::vector<VolumeResourceValues> read;
    if (volumes == nullptr) {
        read = mountedVolumes();
        volumes = &read;
    }
    const VolumeResourceValues* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& volume : *volumes) {
        const std::string& mountPoint = volume.mountPoint.native();
        // With "/" and "/media/disk" mounted, "/media/disk/a" matches both, and length 11 beats 1.
        // On equal lengths the later entry wins.
        if (liesWithin(normal, mountPoint) && (!best || mountPoint.size() >= bestLength)) {
            bestLength = mountPoint.size();
            best = &volume;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return *best;
}

const VolumeProvider& VolumeProvider::system() {
    static const LinuxVolumeProvider provider;
    return provider;
}

LinuxVolumeProvider::LinuxVolumeProvider(fs::path mountInfo, fs::path devDisk, fs::path sysClassBlock)
    : _mountInfo(std::move(mountInfo)), _devDisk(std::move(devDisk)),
      _sysClassBlock(std::move(sysClassBlock)) {}

// The match is exact, so a type not listed here counts as local and may be reported as internal or
// ejectable.
bool LinuxVolumeProvider::isNetworkFileSystem(const std::string& type) {
    static const std::set<std::string> networkTypes = {
        "nfs",         "nfs4",        "cifs",      "smb3",       "smbfs", "ncpfs",          "afs",
        "9p",          "ceph",        "glusterfs", "fuse.sshfs", "sshfs", "fuse.glusterfs", "davfs",
        "fuse.davfs2", "fuse.rclone", "lustre",    "gfs2",       "ocfs2"};
    return networkTypes.count(type) != 0;
}

// The link itself is examined, not its target, so a dangling symbolic link counts as existing.
bool LinuxVolumeProvider::fileExists(const fs::path& path) const {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<VolumeResourceValues> LinuxVolumeProvider::mountedVolumes() const {
    // Later entries of the table cover earlier ones mounted on the same point.
    std::map<std::string, VolumeResourceValues> byMountPoint;
    // Keeps table order, which the map would lose by sorting. A point mounted twice keeps its
    // first position but takes the values of its last mount.
    std::vector<std::string> order;

    libmnt_table* table = mnt_new_table();
    if (table == nullptr)
        return {};
    if (mnt_table_parse_file(table, _mountInfo.c_str()) == 0) {
        const auto labels = diskLinks(_devDisk / "by-label");
        const auto uuids = diskLinks(_devDisk / "by-uuid");
        libmnt_iter* iterator = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* entry = nullptr;
        while (iterator != nullptr && mnt_table_next_fs(table, iterator, &entry) == 0) {
            const char* target = mnt_fs_get_target(entry);
            if (target == nullptr)
                continue;
            const std::string mountPoint(target);
            // The root is kept even when its type counts as pseudo, as with a root held in memory.
            if (mnt_fs_is_pseudofs(entry) && mountPoint != "/")
                continue;
            const char* type = mnt_fs_get_fstype(entry);
            const char* source = mnt_fs_get_srcpath(entry);

            VolumeResourceValues values;
            values.mountPoint = mountPoint;
            values.fileSystemType = type != nullptr ? type : "";
            values.volumeIsRootFileSystem = mountPoint == "/";
            values.volumeIsNetwork = isNetworkFileSystem(values.fileSystemType);
            values.volumeIsReadOnly = hasOption(mnt_fs_get_vfs_options(entry), "ro");

            bool ejectable = false;
            if (source != nullptr && std::string_view(source).rfind("/dev/", 0) == 0) {
                std::error_code error;
                // Sources such as "/dev/mapper/name" are links themselves; resolving them gives
                // the same form as the keys of the label and UUID maps. If that fails, the source
                // text serves as the key.
                const fs::path device = fs::canonical(source, error);
                const std::string deviceKey = error ? std::string(source) : device.string();
                values.deviceName = fs::path(deviceKey).filename().string();
                if (auto label = labels.find(deviceKey); label != labels.end())
                    values.volumeName = label->second;
                if (auto uuid = uuids.find(deviceKey); uuid != uuids.end())
                    values.volumeUUIDString = uuid->second;

                fs::path block = fs::canonical(_sysClassBlock / *values.deviceName, error);
                if (!error) {
                    // The "removable" file belongs to the whole disk, so a partition such as sda1
                    // steps up to its parent folder, sda. The "/usb" test also catches USB disks
                    // that report 0 there.
                    if (fs::exists(block / "partition"))
                        block = block.parent_path();
                    ejectable = readFirstLine(block / "removable") == "1" ||
                                block.string().find("/usb") != std::string::npos;
                }
            }
            // A network volume is neither ejectable nor internal. Any other volume is exactly one
            // of the two, and internal when no block device was found.
            values.volumeIsEjectable = !*values.volumeIsNetwork && ejectable;
            values.volumeIsInternal = !*values.volumeIsNetwork && !ejectable;
            if (!values.volumeName)
                values.volumeName =
                    mountPoint == "/" ? std::string("/") : fs::path(mountPoint).filename().string();
            values.volumeLocalizedName = values.volumeName;

            if (byMountPoint.count(mountPoint) == 0)
                order.push_back(mountPoint);
            byMountPoint.insert_or_assign(mountPoint, std::move(values));
        }
        mnt_free_iter(iterator);
    }
    mnt_unref_table(table);

    std::vector<VolumeResourceValues> volumes;
    volumes.reserve(order.size());
    for (const auto& mountPoint : order)
        volumes.push_back(std::move(byMountPoint.at(mountPoint)));
    // Also covers a table that could not be parsed: the result is then this single entry, with no
    // device name, UUID or read-only state.
    if (byMountPoint.count("/") == 0) {
        VolumeResourceValues root;
        root.mountPoint = "/";
        root.volumeName = root.volumeLocalizedName = std::string("/");
        root.volumeIsRootFileSystem = true;
        root.volumeIsInternal = true;
        root.volumeIsEjectable = false;
        root.volumeIsNetwork = false;
        volumes.insert(volumes.begin(), std::move(root));
    }
    return volumes;
}

} // namespace quor

/*
 * Translates a stored "/Volumes/<name>/..." path into one under the place where that volume is
 * mounted here. resolve() tries mountedPath(), which takes the name out of the path, finds its
 * mount point and appends the remainder; if any step finds nothing, the path stays as given. The
 * provider is asked again on each look-up, as no result is kept.
 */
#include "platform/PathMapping/PathMapping.h"

#include <array>

namespace quor {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view volumesPrefix = "/Volumes/";

// The folders where desktop systems mount removable and extra disks, in order of preference.
bool isUsualMountFolder(const fs::path& mountPoint) {
    // "/mnt/Photos" passes by its parent, "/media/user/Photos" by the folder above that.
    const fs::path parent = mountPoint.parent_path();
    const std::string text = parent.generic_string();
    if (text == "/mnt" || text == "/media")
        return true;
    const std::string grand = parent.parent_path().generic_string();
    return grand == "/media" || grand == "/run/media";
}
} // namespace

std::optional<std::string> PathMapping::volumeName(std::string_view macPath) {
    if (macPath.substr(0, volumesPrefix.size()) != volumesPrefix)
        return std::nullopt;
    std::string_view rest = macPath.substr(volumesPrefix.size());
    const auto slash = rest.find('/');
    // Without a slash the position is npos and the whole rest is the name; in "/Volumes//a" the
    // slash comes first and the name is empty.
    rest = rest.substr(0, slash);
    if (rest.empty())
        return std::nullopt;
    return std::string(rest);
}

std::string PathMapping::stripVolumePrefix(std::string_view path, std::string_view volumeName) {
    const std::string prefix = std::string(volumesPrefix) + std::string(volumeName);
    if (path.substr(0, prefix.size()) != prefix)
        return std::string(path);
    // The length is compared first, so the character after the prefix is read only when there is
    // one.
    if (path.size() != prefix.size() && path[prefix.size()] != '/')
        return std::string(path);
    return std::string(path.substr(prefix.size()));
}

std::optional<fs::path> PathMapping::mountPoint(std::string_view volumeName) const {
    std::optional<fs::path> byName;
    std::optional<fs::path> byFolder;
    // A matching label in a usual mount folder wins at once. Otherwise the first matching label
    // elsewhere is taken, and last the first usual mount whose folder has the name, which also
    // covers volumes without a label.
    for (const auto& volume : _provider.mountedVolumes()) {
        if (volume.mountPoint == "/")
            continue;
        const bool named = volume.volumeName && *volume.volumeName == volumeName;
        const bool folderNamed = volume.mountPoint.filename() == volumeName;
        if (named && isUsualMountFolder(volume.mountPoint))
            return volume.mountPoint;
        if (named && !byName)
            byName = volume.mountPoint;
        if (folderNamed && isUsualMountFolder(volume.mountPoint) && !byFolder)
            byFolder = volume.mountPoint;
    }
    return byName ? byName : byFolder;
}

std::optional<fs::path> PathMapping::mountedPath(std::string_view macPath) const {
    auto name = volumeName(macPath);
    if (!name)
        return std::nullopt;
    auto mount = mountPoint(*name);
    if (!mount)
        return std::nullopt;
    const std::string rest = stripVolumePrefix(macPath, *name);
    if (rest.empty() || rest == "/")
        return *mount;
    // Joined as text because the rest starts with "/": the path operator would treat "/a.jpg" as
    // absolute and drop the mount point.
    return fs::path(mount->generic_string() + rest);
}

fs::path PathMapping::resolve(std::string_view path) const {
    if (auto mapped = mountedPath(path))
        return *mapped;
    return fs::path(path);
}

} // namespace quor

/*
 * Answers questions about mount points from one reading of the volumes, remembering each answer by
 * volume name.
 */
#include "platform/Volumes/MountSnapshot.h"

#include "platform/PathMapping/PathMapping.h"

namespace quor {

namespace fs = std::filesystem;

MountSnapshot::MountSnapshot(const VolumeProvider& provider)
    : _provider(provider), _volumes(provider.mountedVolumes()) {}

std::optional<fs::path> MountSnapshot::mountPoint(std::string_view volumeName) const {
    std::lock_guard lock(_mutex);
    auto found = _mountPoints.find(volumeName);
    // A name without a mount point is remembered as nullopt, so it is not searched for again
    // either.
    if (found == _mountPoints.end())
        found =
            _mountPoints.emplace(std::string(volumeName), PathMapping(*this).mountPoint(volumeName)).first;
    return found->second;
}

fs::path MountSnapshot::resolve(std::string_view path) const {
    const auto name = PathMapping::volumeName(path);
    if (!name)
        return fs::path(path);
    const auto mount = mountPoint(*name);
    if (!mount)
        return fs::path(path);
    const std::string rest = PathMapping::stripVolumePrefix(path, *name);
    if (rest.empty() || rest == "/")
        return *mount;
    // Joined as text, because `operator/` with an absolute `rest` such as "/a" would drop the
    // mount point.
    return fs::path(mount->generic_string() + rest);
}

} // namespace quor

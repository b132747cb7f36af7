#pragma once

// Catalogs made on a Mac store paths in the Mac's file name space: "/Volumes/<name>/…" for every
// disk but the start-up disk. Here those disks are mounted elsewhere (/media/<user>/<name>,
// /run/media/<user>/<name>, /mnt/<name>, or wherever the mount table says a file system labelled
// <name> is). This layer maps such a path to the place where this machine can open it; catalog
// identities keep the stored text.

#include "platform/Volumes/VolumeProvider.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class PathMapping {
public:
    explicit PathMapping(const VolumeProvider& provider = VolumeProvider::system()) : _provider(provider) {}

    // The volume name of a Mac volume path: "Photos" for "/Volumes/Photos" and "/Volumes/Photos/a.jpg";
    // nothing for any other path (also "/Volumes" and "/Volumes/").
    static std::optional<std::string> volumeName(std::string_view macPath);
    // Removes a leading "/Volumes/<name>" that ends at "/" or at the end of the text, and nothing
    // else: "/Volumes/Photos/a" → "/a", "/Volumes/Photos" → "", "/Volumes/PhotosOld/a" unchanged.
    static std::string stripVolumePrefix(std::string_view path, std::string_view volumeName);

    // Where the volume with that name is mounted here: a mounted volume with that name, preferring
    // the usual removable-media folders; nothing when none is mounted.
    std::optional<std::filesystem::path> mountPoint(std::string_view volumeName) const;
    // "/Volumes/<name>/rest" → "<mount point>/rest" when that volume is mounted; nothing otherwise
    // (also for paths that are not Mac volume paths).
    std::optional<std::filesystem::path> mountedPath(std::string_view macPath) const;
    // The path as this machine opens it: mapped when it is a Mac volume path of a mounted volume,
    // unchanged otherwise.
    std::filesystem::path resolve(std::string_view path) const;

private:
    const VolumeProvider& _provider;
};

} // namespace quor

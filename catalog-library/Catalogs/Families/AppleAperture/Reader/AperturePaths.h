#pragma once

// Paths built from what the library database says. The database is outside input: a relative path
// may climb out of its folder ("../../etc/passwd"), an absolute one may name anything, a volume or
// album name may hold a separator. Every path the reader builds from a row goes through these checks,
// and a file is opened only when it is a regular file (never a device, pipe or socket, even behind a
// link).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor::aperture_paths {

// A relative path of plain components: not empty, not absolute, no "." or ".." component.
bool isSafeRelativePath(std::string_view path);
// One plain path component: not empty, no "/", not "." or "..".
bool isSingleComponent(std::string_view name);
// `base` joined with `relative` when the relative path is safe; nothing otherwise.
std::optional<std::string> joinedUnder(const std::string& base, std::string_view relative);
// "/Volumes/<volume>/<imagePath>" when the volume is one component and the path safe.
std::optional<std::string> referencedPath(std::string_view volumeName, std::string_view imagePath);
// Where this machine opens a stored path: a Mac volume path at that volume's mount point here.
std::filesystem::path openablePath(const std::string& storedPath);
// The file at the stored path (mapped), when it is a regular file.
std::optional<std::filesystem::path> regularFile(const std::string& storedPath);
// Something other than a regular file lies at the stored path (a device, a folder, a pipe, a link
// to one); a missing file is not.
bool namesIrregularFile(const std::string& storedPath);
// The path without its last component ("a/b/c.jpg" → "a/b"; "c.jpg" → "").
std::string withoutLastComponent(std::string_view path);

} // namespace quor::aperture_paths

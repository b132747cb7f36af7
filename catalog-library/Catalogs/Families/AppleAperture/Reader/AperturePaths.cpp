#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"

#include "catalog-library/Catalogs/Model/FoundFiles.h"

#include "platform/PathMapping/PathMapping.h"

namespace quor::aperture_paths {

namespace fs = std::filesystem;

bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const auto component = path.substr(start, end - start);
        // An empty component ("a//b", a trailing "/") is harmless; "." and ".." are not plain.
        if (component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> joinedUnder(const std::string& base, std::string_view relative) {
    if (!isSafeRelativePath(relative))
        return std::nullopt;
    const fs::path joined = (fs::path(base) / fs::path(relative)).lexically_normal();
    const fs::path root = fs::path(base).lexically_normal();
    // With plain components only the join cannot leave the base; checked all the same, so that a
    // change above never lets a path out.
    const auto inside = joined.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..")
        return std::nullopt;
    return (fs::path(base) / fs::path(relative)).string();
}

std::optional<std::string> referencedPath(std::string_view volumeName, std::string_view imagePath) {
    if (!isSingleComponent(volumeName))
        return std::nullopt;
    return joinedUnder("/Volumes/" + std::string(volumeName), imagePath);
}

fs::path openablePath(const std::string& storedPath) {
    static const PathMapping mapping;
    return mapping.resolve(storedPath);
}

std::optional<fs::path> regularFile(const std::string& storedPath) {
    // A referenced master's name the disk holds in another case or normal form, as a Mac finds it.
    const auto found = found_files::regularFile(openablePath(storedPath));
    if (!found)
        return std::nullopt;
    return found->path;
}

bool namesIrregularFile(const std::string& storedPath) {
    const fs::path path = openablePath(storedPath);
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return false;
    const auto target = fs::status(path, error);
    // A dangling link is a missing file.
    if (target.type() == fs::file_type::not_found)
        return false;
    return !fs::is_regular_file(target);
}

std::string withoutLastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

} // namespace quor::aperture_paths

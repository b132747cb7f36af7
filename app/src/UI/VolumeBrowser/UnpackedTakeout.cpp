#include "app/src/UI/VolumeBrowser/UnpackedTakeout.h"

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <algorithm>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

const std::vector<std::string>& takeoutPhotosFolderNames() {
    static const std::vector<std::string> names{"Google Photos"};
    return names;
}

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

std::optional<fs::path> photosFolderIn(const fs::path& folder) {
    for (const auto& name : takeoutPhotosFolderNames())
        if (isFolder(folder / name))
            return folder / name;
    return std::nullopt;
}

bool readerRecognises(const fs::path& folder) {
    if (!isFolder(folder))
        return false;
    const auto [kind, root] = catalog_type::fileSystemType(folder, true);
    (void)root;
    return kind == FSType::GooglePhoto;
}

} // namespace

bool isUnpackedTakeoutFolder(const fs::path& folder) {
    return folder.filename() == "Takeout" && photosFolderIn(folder).has_value();
}

bool isTakeoutFolder(const fs::path& folder) {
    return isUnpackedTakeoutFolder(folder) || readerRecognises(folder);
}

fs::path takeoutAsListed(const fs::path& root) {
    const fs::path folder = root.has_filename() ? root : root.parent_path();
    const auto& names = takeoutPhotosFolderNames();
    if (std::find(names.begin(), names.end(), folder.filename().string()) != names.end() &&
        isUnpackedTakeoutFolder(folder.parent_path()))
        return folder.parent_path();
    return root;
}

std::optional<fs::path> takeoutFolderToOpen(const fs::path& folder) {
    std::vector<fs::path> candidates{folder / "Takeout", folder};
    if (auto photos = photosFolderIn(folder / "Takeout"))
        candidates.push_back(*photos);
    if (auto photos = photosFolderIn(folder))
        candidates.push_back(*photos);
    for (const auto& candidate : candidates)
        if (readerRecognises(candidate))
            return candidate;
    return std::nullopt;
}

} // namespace quor

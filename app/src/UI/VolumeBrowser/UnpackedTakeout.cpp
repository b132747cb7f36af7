#include "app/src/UI/VolumeBrowser/UnpackedTakeout.h"

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoParts.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <system_error>
#include <utility>

namespace quor {

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// Whether the catalog library reads the folder as a takeout, and the root its reader starts from.
std::pair<bool, std::optional<fs::path>> readerView(const fs::path& folder) {
    if (!isFolder(folder))
        return {false, std::nullopt};
    const auto [kind, root] = catalog_type::fileSystemType(folder, true);
    return {kind == FSType::GooglePhoto, root};
}

bool readerRecognises(const fs::path& folder) {
    return readerView(folder).first;
}

fs::path normal(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (error)
        return path;
    if (!absolute.has_filename() && absolute.has_relative_path())
        absolute = absolute.parent_path();
    return absolute;
}

} // namespace

// Whether the folder is named as a part's "Takeout" folder: "Takeout", or "Takeout 2", … as a Mac
// unpacks the archives of a split export side by side.
bool isNamedAsTakeoutFolder(const fs::path& folder) {
    const fs::path named = folder.has_filename() ? folder : folder.parent_path();
    return google_takeout_parts::takeoutFolderNumber(named.filename().string()).has_value();
}

bool isUnpackedTakeoutFolder(const fs::path& folder) {
    return isNamedAsTakeoutFolder(folder) && readerRecognises(folder);
}

bool isListedTakeoutFolder(const fs::path& folder) {
    const auto [isTakeout, root] = readerView(folder);
    return isTakeout && root && normal(takeoutAsListed(*root)) == normal(folder);
}

bool isTakeoutFolder(const fs::path& folder) {
    return readerRecognises(folder);
}

fs::path takeoutAsListed(const fs::path& root) {
    const fs::path folder = root.has_filename() ? root : root.parent_path();
    if (!isNamedAsTakeoutFolder(folder.parent_path()))
        return root;
    // Only where the "Takeout" folder is read from this photos folder: a "Takeout" folder the reader
    // does not take for a takeout would be read as plain files under the takeout's name.
    const auto [isTakeout, takeoutRoot] = readerView(folder.parent_path());
    if (isTakeout && takeoutRoot && normal(*takeoutRoot) == normal(folder))
        return folder.parent_path();
    return root;
}

std::optional<fs::path> takeoutFolderToOpen(const fs::path& folder) {
    for (const auto& candidate : {folder / "Takeout", folder})
        if (readerRecognises(candidate))
            return candidate;
    return std::nullopt;
}

} // namespace quor

#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"

#include <filesystem>
#include <system_error>

namespace quor {

namespace {

namespace fs = std::filesystem;

// The takeout rules that name a root, for one folder: the two account files → the folder; a "Google
// Photos" folder beside "archive_browser.html" → that folder.
std::optional<fs::path> takeoutRootIn(const fs::path& folder) {
    std::error_code error;
    // Any kind of item counts for the two side files.
    if (fs::exists(fs::symlink_status(folder / "print-subscriptions.json", error)) &&
        fs::exists(fs::symlink_status(folder / "shared_album_comments.json", error)))
        return folder;
    const auto photos = folder / "Google Photos";
    if (!fs::is_directory(photos, error))
        return std::nullopt;
    const auto browser = folder / "archive_browser.html";
    if (fs::exists(browser, error) && !fs::is_directory(browser, error))
        return photos;
    return std::nullopt;
}

} // namespace

FSCatalogHelperDetection FSCatalogHelperDetector::detect(const std::string& path) {
    std::error_code error;
    if (path.empty())
        return {};
    // A relative path is taken from the working directory; the root handed back is absolute, so that
    // it names the same folder wherever it is used.
    fs::path folder = fs::absolute(path, error);
    if (error || !fs::is_directory(folder, error))
        return {};
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();

    if (auto root = takeoutRootIn(folder))
        return {true, root->string()};

    if (folder.filename() == "Google Photos") {
        fs::directory_iterator entries(folder, error);
        if (error || entries == fs::directory_iterator())
            return {};
        return {true, std::nullopt};
    }

    // The folder a user unpacked the archive into holds its "Takeout" folder.
    const auto takeout = folder / "Takeout";
    if (fs::is_directory(takeout, error)) {
        if (auto root = takeoutRootIn(takeout))
            return {true, root->string()};
    }
    return {};
}

} // namespace quor

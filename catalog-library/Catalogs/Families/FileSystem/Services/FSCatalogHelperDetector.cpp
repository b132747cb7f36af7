#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"

#include <filesystem>
#include <system_error>

namespace quor {

FSCatalogHelperDetection FSCatalogHelperDetector::detect(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder(path);
    if (!fs::is_directory(folder, error))
        return {};

    // Any kind of item counts for the two side files.
    if (fs::exists(fs::symlink_status(folder / "print-subscriptions.json", error)) &&
        fs::exists(fs::symlink_status(folder / "shared_album_comments.json", error)))
        return {true, path};

    const auto name = (folder.has_filename() ? folder : folder.parent_path()).filename();
    if (name == "Google Photos") {
        fs::directory_iterator entries(folder, error);
        if (error || entries == fs::directory_iterator())
            return {};
        return {true, std::nullopt};
    }

    const auto photos = folder / "Google Photos";
    if (!fs::is_directory(photos, error))
        return {};
    const auto browser = folder / "archive_browser.html";
    if (fs::exists(browser, error) && !fs::is_directory(browser, error))
        return {true, photos.string()};
    return {};
}

} // namespace quor

#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPhotosFolder = "Google Photos";

bool hasAccountFiles(const fs::path& folder) {
    std::error_code error;
    // Any kind of item counts for the two side files.
    return fs::exists(fs::symlink_status(folder / "print-subscriptions.json", error)) &&
           fs::exists(fs::symlink_status(folder / "shared_album_comments.json", error));
}

bool endsWithJSON(std::string_view name) {
    constexpr std::string_view extension = ".json";
    if (name.size() <= extension.size())
        return false;
    const auto tail = name.substr(name.size() - extension.size());
    for (std::size_t index = 0; index < extension.size(); ++index) {
        const char c = tail[index];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[index])
            return false;
    }
    return true;
}

// The entry's type, from the listing where it tells, else from a look at it (links not followed).
unsigned char typeOf(int folderFd, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat info {};
    if (::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISDIR(info.st_mode))
        return DT_DIR;
    if (S_ISREG(info.st_mode))
        return DT_REG;
    return DT_UNKNOWN;
}

// Calls `visit` with each entry of the folder open as `fd` (taken over) that is not hidden, until it
// answers true; whether one did.
template <class Visit>
bool anyEntry(int fd, Visit&& visit) {
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        if (visit(::dirfd(directory), *entry)) {
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

// The takeout rules that name a root, for one folder: the two account files → the folder; a "Google
// Photos" folder beside "archive_browser.html" → that folder; a "Takeout" folder whose "Google Photos"
// folder holds a takeout's content → that folder.
std::optional<fs::path> takeoutRootIn(const fs::path& folder) {
    std::error_code error;
    if (hasAccountFiles(folder))
        return folder;
    const auto photos = folder / kPhotosFolder;
    if (!fs::is_directory(photos, error))
        return std::nullopt;
    const auto browser = folder / "archive_browser.html";
    if (fs::exists(browser, error) && !fs::is_directory(browser, error))
        return photos;
    if (folder.filename() == "Takeout" && FSCatalogHelperDetector::holdsTakeoutContent(photos.string()))
        return photos;
    return std::nullopt;
}

} // namespace

bool FSCatalogHelperDetector::holdsTakeoutContent(const std::string& photosFolder) {
    if (hasAccountFiles(photosFolder))
        return true;
    const int fd = ::open(photosFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A takeout gives each of its media files a side file beside it and each album folder its album
    // file: the first folder with media answers, after a few entries.
    return anyEntry(fd, [](int folderFd, const dirent& entry) {
        if (typeOf(folderFd, entry) != DT_DIR)
            return false;
        const int child = ::openat(folderFd, entry.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            return false;
        return anyEntry(child, [](int innerFd, const dirent& inner) {
            return endsWithJSON(inner.d_name) && typeOf(innerFd, inner) == DT_REG;
        });
    });
}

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

    if (folder.filename() == kPhotosFolder) {
        fs::directory_iterator entries(folder, error);
        if (error || entries == fs::directory_iterator())
            return {};
        return {true, std::nullopt};
    }

    // The folder a user unpacked the archive (or one part of it) into holds its "Takeout" folder.
    const auto takeout = folder / "Takeout";
    if (fs::is_directory(takeout, error)) {
        if (auto root = takeoutRootIn(takeout))
            return {true, root->string()};
    }
    return {};
}

} // namespace quor

#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"
#include "catalog-library/Catalogs/Model/ImageType.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTakeoutFolder = "Takeout";

bool hasAccountFiles(const fs::path& folder) {
    std::error_code error;
    // Any kind of item counts for the two side files.
    return fs::exists(fs::symlink_status(folder / "print-subscriptions.json", error)) &&
           fs::exists(fs::symlink_status(folder / "shared_album_comments.json", error));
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

bool isNamedAsTakeoutFile(std::string_view name) {
    return GoogleSideFileIndex::isSideFileName(name) || GoogleSideFileIndex::isAlbumFileName(name);
}

// Whether the regular file `name` of `folder`, named as a takeout's side file or album file, holds one.
// A folder of the photographer's own whose photos some other program gave "<name>.json" files is no
// takeout.
bool isTakeoutFile(const fs::path& folder, std::string_view name) {
    nlohmann::json document;
    if (google_side_files::readDocument((folder / name).string(),
                                        GooglePhotoCatalogHelper::maximumSideFileSize, document))
        return false;
    if (google_side_files::isAlbumFile(document))
        return true;
    const auto title = document.is_object() ? document.find("title") : document.end();
    return title != document.end() && title->is_string() &&
           (document.contains("photoTakenTime") || document.contains("creationTime"));
}

// Whether a file of this name is one the folder readers take (an image or a video).
bool isMediaName(std::string_view name) {
    const auto extension = file_kind::pathExtension(name);
    return !extension.empty() && (image_type::fromFileExtension(extension) != ImageType::Unknown ||
                                  video_type::fromFileExtension(extension) != VideoType::Unknown);
}

// The folders of `folder` (directories, links not followed, hidden ones passed over) in name order;
// `holdsOthers` tells whether it holds anything else a reader would take (a media file, a link, …).
std::vector<std::string> foldersIn(const fs::path& folder, bool& holdsOthers) {
    std::vector<std::string> folders;
    holdsOthers = false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return folders;
    anyEntry(fd, [&](int folderFd, const dirent& entry) {
        const auto type = typeOf(folderFd, entry);
        if (type == DT_DIR)
            folders.emplace_back(entry.d_name);
        else if (type != DT_REG || isMediaName(entry.d_name))
            holdsOthers = true;
        return false;
    });
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Whether `folder` is the archive's own "Takeout" folder: so named, or holding the browser page.
bool isArchiveFolder(const fs::path& folder) {
    std::error_code error;
    const auto browser = folder / "archive_browser.html";
    return folder.filename() == kTakeoutFolder ||
           (fs::exists(browser, error) && !fs::is_directory(browser, error));
}

// The photos folder of `folder` when it is where an archive keeps one: the first of its folders, in
// name order, that holds a takeout's content, of the archive's "Takeout" folder, or of a folder that
// holds that folder and nothing a reader would take besides.
std::optional<fs::path> photosFolderOf(const fs::path& folder, bool archiveFolder) {
    bool holdsOthers = false;
    const auto folders = foldersIn(folder, holdsOthers);
    if (!archiveFolder && (holdsOthers || folders.size() != 1))
        return std::nullopt;
    for (const auto& name : folders)
        if (FSCatalogHelperDetector::holdsTakeoutContent((folder / name).string()))
            return folder / name;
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
    return anyEntry(fd, [&](int folderFd, const dirent& entry) {
        if (typeOf(folderFd, entry) != DT_DIR)
            return false;
        const int child = ::openat(folderFd, entry.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            return false;
        // The first few files named as side files tell of their folder (one of them may be damaged): a
        // folder of thousands of another program's "<name>.json" files is not read through.
        constexpr int looked = 4;
        const fs::path folder = fs::path(photosFolder) / entry.d_name;
        int candidates = 0;
        bool holds = false;
        anyEntry(child, [&](int innerFd, const dirent& inner) {
            if (!isNamedAsTakeoutFile(inner.d_name) || typeOf(innerFd, inner) != DT_REG)
                return false;
            holds = isTakeoutFile(folder, inner.d_name);
            return holds || ++candidates == looked;
        });
        return holds;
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

    if (hasAccountFiles(folder))
        return {true, folder.string()};
    // The archive's folder holds the photos folder, never the photos themselves.
    if (isArchiveFolder(folder)) {
        if (auto root = photosFolderOf(folder, true))
            return {true, root->string()};
        return {};
    }
    if (holdsTakeoutContent(folder.string()))
        return {true, folder.string()};
    if (auto root = photosFolderOf(folder, false))
        return {true, root->string()};
    // The folder a user unpacked the archive (or one part of it) into holds its "Takeout" folder.
    const auto takeout = folder / kTakeoutFolder;
    if (fs::is_directory(fs::symlink_status(takeout, error)))
        if (auto root = photosFolderOf(takeout, true))
            return {true, root->string()};
    return {};
}

} // namespace quor

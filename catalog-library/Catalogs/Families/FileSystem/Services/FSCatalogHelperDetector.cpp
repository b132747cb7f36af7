#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoParts.h"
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
// takeout. Only a file of a side file's size is looked into: a larger one tells nothing, and the
// detector, asked several times of one folder, never reads much.
bool isTakeoutFile(const fs::path& folder, std::string_view name) {
    nlohmann::json document;
    if (google_side_files::readDocument((folder / name).string(), GooglePhotoCatalogHelper::largeSideFileSize,
                                        document))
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

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// What one folder holds, as far as a takeout is told by it.
struct FolderFacts {
    std::vector<std::string> folders; // in name order
    bool media = false;               // a media file (or anything not a folder named like one)
    bool others = false;              // anything a reader would take besides its folders: media, links, …
};

FolderFacts factsOf(const fs::path& folder) {
    FolderFacts facts;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return facts;
    anyEntry(fd, [&](int folderFd, const dirent& entry) {
        const auto type = typeOf(folderFd, entry);
        if (type == DT_DIR) {
            facts.folders.emplace_back(entry.d_name);
            return false;
        }
        const bool media = isMediaName(entry.d_name);
        facts.media = facts.media || media;
        facts.others = facts.others || media || type != DT_REG;
        return false;
    });
    std::sort(facts.folders.begin(), facts.folders.end());
    return facts;
}

// Whether `folder` is one part's own "Takeout" folder: named as a part's, or holding the browser page.
bool isArchiveFolder(const fs::path& folder) {
    std::error_code error;
    const auto browser = folder / "archive_browser.html";
    return google_takeout_parts::takeoutFolderNumber(folder.filename().string()).has_value() ||
           (fs::exists(browser, error) && !fs::is_directory(browser, error));
}

// The photos folder the reader of the takeout whose photos folder is `photos` starts from: the first
// part's, wherever the takeout was opened, so that it is one catalog however it was reached.
std::string takeoutRoot(const fs::path& photos) {
    const auto parts = google_takeout_parts::partsOf(photos.string());
    return parts.photosFolders.empty() ? photos.string() : parts.photosFolders.front();
}

// The first of the folders of `folder` (in name order) laid out as a takeout's photos folder.
std::optional<fs::path> photosFolderIn(const fs::path& folder, const std::vector<std::string>& folders) {
    for (const auto& name : folders)
        if (FSCatalogHelperDetector::holdsTakeoutLayout((folder / name).string()))
            return folder / name;
    return std::nullopt;
}

// The root of the takeout of which `takeout` is one part's "Takeout" folder: its own photos folder,
// else (a part holding photos whose side files and album files all lie in other parts) the photos
// folder of a part beside it.
std::optional<std::string> rootOfArchive(const fs::path& takeout) {
    if (auto own = photosFolderIn(takeout, factsOf(takeout).folders))
        return takeoutRoot(*own);
    for (const auto& part : google_takeout_parts::partsBeside(takeout.string()).present) {
        if (part.takeoutFolder == takeout.string())
            continue;
        const fs::path other(part.takeoutFolder);
        if (auto photos = photosFolderIn(other, factsOf(other).folders))
            return takeoutRoot(*photos);
    }
    return std::nullopt;
}

// The parts' folders `folder` holds when it holds the unpacked parts of one takeout and nothing else a
// reader takes: "Takeout" and "Takeout <n>", or the archives' own folders of one export, each holding
// its "Takeout" folder. Their "Takeout" folders, in number order.
std::vector<fs::path> partsHeldBy(const fs::path& folder, const FolderFacts& facts) {
    std::vector<std::pair<unsigned, fs::path>> parts;
    if (facts.others || facts.folders.empty())
        return {};
    std::optional<std::string> prefix;
    for (const auto& name : facts.folders) {
        if (const auto number = google_takeout_parts::takeoutFolderNumber(name)) {
            if (prefix)
                return {};
            parts.emplace_back(*number, folder / name);
            continue;
        }
        const auto archive = google_takeout_parts::archiveFolderNumber(name);
        if (!archive || (prefix && *prefix != archive->first) || (!prefix && !parts.empty()) ||
            !isFolder(folder / name / kTakeoutFolder))
            return {};
        prefix = archive->first;
        parts.emplace_back(archive->second, folder / name / kTakeoutFolder);
    }
    std::sort(parts.begin(), parts.end());
    std::vector<fs::path> result;
    for (auto& part : parts)
        result.push_back(std::move(part.second));
    return result;
}

} // namespace

bool FSCatalogHelperDetector::holdsTakeoutLayout(const std::string& photosFolder) {
    if (hasAccountFiles(photosFolder))
        return true;
    const fs::path photos(photosFolder);
    const auto facts = factsOf(photos);
    // A takeout's photos folder holds its album and year folders (and the account's own files), never
    // a photo.
    if (facts.media || facts.folders.empty())
        return false;
    // Of its folders that hold anything, more than half hold side files or an album file: one such file
    // in a photographer's own tree of folders does not make it a takeout's. One file of them at least
    // must be what its name says.
    std::size_t holding = 0;
    std::size_t withTakeoutFiles = 0;
    std::size_t visited = 0;
    bool confirmed = false;
    for (const auto& name : facts.folders) {
        const int child = ::open((photos / name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        constexpr int looked = 4;
        bool any = false;
        bool named = false;
        int candidates = 0;
        anyEntry(child, [&](int innerFd, const dirent& inner) {
            any = true;
            if (!isNamedAsTakeoutFile(inner.d_name) || typeOf(innerFd, inner) != DT_REG)
                return false;
            named = true;
            if (!confirmed && candidates < looked) {
                ++candidates;
                confirmed = isTakeoutFile(photos / name, inner.d_name);
            }
            return confirmed || candidates == looked;
        });
        holding += any;
        withTakeoutFiles += named;
        ++visited;
        // Enough folders are known to be a takeout's whatever the others hold, or too many not to be.
        if (confirmed && withTakeoutFiles * 2 > facts.folders.size())
            return true;
        if (2 * withTakeoutFiles + (facts.folders.size() - visited) <= holding)
            return false;
    }
    return confirmed && withTakeoutFiles * 2 > holding;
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
        return {true, takeoutRoot(folder)};
    // One part's "Takeout" folder holds the photos folder, never the photos themselves.
    if (isArchiveFolder(folder)) {
        if (auto root = rootOfArchive(folder))
            return {true, *root};
        return {};
    }
    if (holdsTakeoutLayout(folder.string()))
        return {true, takeoutRoot(folder)};
    const auto facts = factsOf(folder);
    // One part's photos folder whose side files and album files lie in the other parts.
    if (!facts.media && folder.has_parent_path() &&
        google_takeout_parts::takeoutFolderNumber(folder.parent_path().filename().string())) {
        const auto parts = google_takeout_parts::partsBeside(folder.parent_path().string());
        for (const auto& part : parts.present) {
            const fs::path photos = fs::path(part.takeoutFolder) / folder.filename();
            if (photos != folder && isFolder(photos) && holdsTakeoutLayout(photos.string()))
                return {true, takeoutRoot(folder)};
        }
    }
    // A photos folder kept alone in a folder of its own (beside files no reader takes).
    if (!facts.others && facts.folders.size() == 1)
        if (auto photos = photosFolderIn(folder, facts.folders))
            return {true, takeoutRoot(*photos)};
    // The folder the archive, or its parts, were unpacked into.
    for (const auto& takeout : partsHeldBy(folder, facts))
        if (auto root = rootOfArchive(takeout))
            return {true, *root};
    return {};
}

} // namespace quor

#include "catalog-library/Catalogs/ReaderBase/FileSystem/RecursiveFoldersScanner.h"

#include "core/Base/FileDescriptor.h"

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/LeftoverPlaces.h"
#include "catalog-library/QuorCatalogKit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

meta_utilities::FileAttributes RecursiveFoldersScanner::attributesOf(const struct stat& info) {
    meta_utilities::FileAttributes attributes;
    if (S_ISREG(info.st_mode))
        attributes.type = meta_utilities::FileAttributes::Type::regular;
    else if (S_ISDIR(info.st_mode))
        attributes.type = meta_utilities::FileAttributes::Type::directory;
    else if (S_ISLNK(info.st_mode))
        attributes.type = meta_utilities::FileAttributes::Type::symbolicLink;
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    attributes.modificationDate = Date::since1970(static_cast<double>(info.st_mtim.tv_sec) +
                                                  static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
    attributes.fileNumber = static_cast<std::uint64_t>(info.st_ino);
    return attributes;
}

namespace {

// The names of a folder, hidden ones left out, sorted bytewise, and whether it holds the hidden files
// that mark what a conversion that did not finish left.
struct Listing {
    std::vector<std::string> names;
    bool marker = false;
    bool stamp = false;
    bool copies = false;
};

// The listing of the folder open as `fd` (taken over, closed here).
std::optional<Listing> listNames(int fd) {
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return std::nullopt;
    }
    Listing listing;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') {
            listing.marker = listing.marker || LeftoverPlaces::isMarkerName(entry->d_name);
            listing.stamp = listing.stamp || LeftoverPlaces::isStampName(entry->d_name);
            listing.copies = listing.copies || LeftoverPlaces::isCopiesListName(entry->d_name);
            continue;
        }
        listing.names.emplace_back(entry->d_name);
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0)
        return std::nullopt;
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

// The listing of the folder open as `fd` (kept open).
std::optional<Listing> listFolder(int fd) {
    const int listFd = ::dup(fd);
    if (listFd < 0)
        return std::nullopt;
    return listNames(listFd);
}

class Walk {
public:
    Walk(RecursiveFoldersScanner& scanner, const RecursiveFoldersScanner::ItemCallback& processFile,
         const RecursiveFoldersScanner::ItemCallback& processDirectory, bool collect)
        : _scanner(scanner), _processFile(processFile), _processDirectory(processDirectory),
          _collect(collect) {}

    void run() {
        const fs::path& root = _scanner.folderUrl;
        const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0) {
            QUOR_CATALOG_LOG(LogLevel::error, "scan(processFile:processDirectory:)",
                             ">>>> Error While Scan Volume {}: {}", root.string(), std::strerror(errno));
            return;
        }
        struct stat info {};
        if (::fstat(rootFd, &info) != 0) {
            ::close(rootFd);
            return;
        }
        _device = info.st_dev;
        if (char* resolved = ::realpath(root.c_str(), nullptr)) {
            _resolvedRoot = resolved;
            std::free(resolved);
        }
        const FileDescriptor closer(rootFd);
        const auto listing = listFolder(rootFd);
        if (!listing) {
            QUOR_CATALOG_LOG(LogLevel::error, "scan(processFile:processDirectory:)",
                             "Could not list the folder {}", root.string());
            return;
        }
        if (!_leftovers.enter(rootFd, root.string(), listing->marker, listing->stamp, listing->copies))
            return;
        walk(rootFd, root.string(), *listing, 0);
    }

    std::vector<CatalogReadIssue> passedOver() const {
        auto issues = _leftovers.issues();
        if (_tooDeep > 0)
            issues.push_back(
                RecursiveFoldersScanner::tooDeepIssue(_scanner.folderUrl.string(), _tooDeep, _firstTooDeep));
        return issues;
    }

private:
    // Walks the folder open at `fd` whose path is `path` and whose listing is `listing`.
    void walk(int fd, const std::string& path, const Listing& listing, std::size_t depth) {
        const auto* passedOver = _leftovers.passedOverIn(path);
        std::string itemPath;
        for (const auto& name : listing.names) {
            if (passedOver && _leftovers.passesOver(*passedOver, path, name))
                continue;
            struct stat info {};
            if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            itemPath.assign(path);
            if (itemPath.empty() || itemPath.back() != '/')
                itemPath += '/';
            itemPath += name;
            if (S_ISREG(info.st_mode)) {
                report(itemPath, info, false);
            } else if (S_ISDIR(info.st_mode)) {
                if (name.find('.') != std::string::npos && isFilePackage(itemPath))
                    continue;
                if (info.st_dev != _device) {
                    QUOR_CATALOG_LOG(LogLevel::info, "scan(processFile:processDirectory:)",
                                     "Not entering {}: another file system is mounted there", itemPath);
                    continue;
                }
                if (depth + 1 >= RecursiveFoldersScanner::maximumDepth) {
                    QUOR_CATALOG_LOG(LogLevel::warning, "scan(processFile:processDirectory:)",
                                     "Not entering {}: the tree is nested too deeply", itemPath);
                    if (_tooDeep++ == 0)
                        _firstTooDeep = itemPath;
                    continue;
                }
                const FileDescriptor child(
                    ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!child.isOpen()) {
                    const int error = errno;
                    report(itemPath, info, true);
                    QUOR_CATALOG_LOG(LogLevel::error, "scan(processFile:processDirectory:)",
                                     "Could not open the folder {}: {}", itemPath, std::strerror(error));
                    continue;
                }
                const auto childListing = listFolder(child.get());
                // A folder a conversion that did not finish left is neither reported nor entered.
                if (childListing && !_leftovers.enter(child.get(), itemPath, childListing->marker,
                                                      childListing->stamp, childListing->copies))
                    continue;
                report(itemPath, info, true);
                if (!childListing) {
                    QUOR_CATALOG_LOG(LogLevel::error, "scan(processFile:processDirectory:)",
                                     "Could not list the folder {}", itemPath);
                    continue;
                }
                walk(child.get(), itemPath, *childListing, depth + 1);
            } else if (S_ISLNK(info.st_mode)) {
                followFileLink(fd, name, itemPath);
            }
        }
    }

    // A link to a regular file under the root is reported as its target; any other link is skipped.
    void followFileLink(int fd, const std::string& name, const std::string& linkPath) {
        struct stat target {};
        if (_resolvedRoot.empty() || ::fstatat(fd, name.c_str(), &target, 0) != 0 || !S_ISREG(target.st_mode))
            return;
        char* resolved = ::realpath(linkPath.c_str(), nullptr);
        if (!resolved)
            return;
        const std::string targetPath = resolved;
        std::free(resolved);
        if (targetPath == _resolvedRoot || !isPathInsideFolder(targetPath, _resolvedRoot) ||
            target.st_dev != _device || _leftovers.passesOverLinkTarget(linkPath, targetPath))
            return;
        // The same file under the root's own spelling, so that its path compares with the walk's.
        const fs::path relative = fs::path(targetPath).lexically_relative(_resolvedRoot);
        report((_scanner.folderUrl / relative).string(), target, false);
    }

    void report(const std::string& text, const struct stat& info, bool isDirectory) {
        const auto attributes = RecursiveFoldersScanner::attributesOf(info);
        if (isDirectory) {
            if (_processDirectory)
                _processDirectory(text, attributes);
            if (_collect)
                _scanner.folders.emplace_back(text);
        } else {
            if (_processFile)
                _processFile(text, attributes);
            if (_collect)
                _scanner.files.emplace_back(text);
        }
    }

    RecursiveFoldersScanner& _scanner;
    const RecursiveFoldersScanner::ItemCallback& _processFile;
    const RecursiveFoldersScanner::ItemCallback& _processDirectory;
    bool _collect;
    dev_t _device = 0;
    std::string _resolvedRoot;
    LeftoverPlaces _leftovers{_scanner.folderUrl.string()};
    // The folders not entered for lying too deep: how many, the first.
    std::size_t _tooDeep = 0;
    std::string _firstTooDeep;
};

} // namespace

CatalogReadIssue RecursiveFoldersScanner::tooDeepIssue(const std::string& root, std::size_t count,
                                                       const std::string& first) {
    if (count == 1)
        return {fmt::format("The folder '{}' lies {} folders or more below '{}', deeper than folders are "
                            "read: the photos and videos in it are not read.",
                            first, maximumDepth, root)};
    return {fmt::format("{} folders lie {} folders or more below '{}', deeper than folders are read: the "
                        "photos and videos in them are not read. The first of them is '{}'.",
                        count, maximumDepth, root, first)};
}

void RecursiveFoldersScanner::scan(const ItemCallback& processFile, const ItemCallback& processDirectory,
                                   bool collect) {
    Walk walk(*this, processFile, processDirectory, collect);
    walk.run();
    passedOver = walk.passedOver();
}

} // namespace quor

#pragma once

// Walks a folder tree below a root, a folder before its contents (pre-order), names sorted bytewise
// in each folder so the result never depends on the order the file system lists them in.
//
// What is read: every item is examined with fstatat relative to its folder, links not followed.
// Hidden items (a leading dot) are skipped; so are packages (folders with a package extension),
// which are neither reported nor entered. Only regular files are reported as files (a FIFO, device
// or socket named like a photo is skipped). A link to a folder is never entered; a link to a file is
// followed only when its resolved target is a regular file under the root, and is then reported as
// that target. The walk stays on the root's file system (a folder on another one is logged and not
// entered) and below a fixed depth: the folders nested deeper are not entered, and are told in
// `passedOver` with their count. What a conversion that did not finish left in the tree (or above it,
// by a marker listing a place in it) is neither reported nor entered (LeftoverPlaces), and is told in
// `passedOver` too.

#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Metadata/MetaUtilities.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace quor {

class RecursiveFoldersScanner {
public:
    // A folder this many folders below the root, or more, is not entered (logged, and told).
    static constexpr std::size_t maximumDepth = 256;

    using ItemCallback = std::function<void(const std::string&, const meta_utilities::FileAttributes&)>;

    explicit RecursiveFoldersScanner(std::filesystem::path folderUrl) : folderUrl(std::move(folderUrl)) {}

    std::filesystem::path folderUrl;
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
    // What the last scan passed over: what a conversion that did not finish left, the folders nested
    // too deep.
    std::vector<CatalogReadIssue> passedOver;

    // Walks the tree, calling the callbacks (each optional) synchronously in walk order with the
    // item's attributes, and appending to `files` and `folders` (the root itself is not reported)
    // unless `collect` is false. An unreadable root or folder is logged and walked no further;
    // nothing is thrown.
    void scan(const ItemCallback& processFile = {}, const ItemCallback& processDirectory = {},
              bool collect = true);

    // The attributes of a stat result.
    static meta_utilities::FileAttributes attributesOf(const struct stat& info);

    // The read issue of the `count` folders lying maximumDepth folders below `root` or deeper, which a
    // walk does not enter, the first of them `first`.
    static CatalogReadIssue tooDeepIssue(const std::string& root, std::size_t count,
                                         const std::string& first);
};

} // namespace quor

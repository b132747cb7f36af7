#pragma once

// The record of a scanned folder tree (one node per folder and per media file, each keyed by the
// decimal file number of its item) and its stored form, the hidden JSON file ".quor-integrity.json"
// in the root folder. Change detection compares the stored record with a fresh one.
//
// The stored file is outside input: it is read only when it is a regular file (links not followed)
// below a size cap; node names must be single path components; URLs are always rebuilt under the
// live root (never from the file's "rootFolderUrl"), and a parent chain that loops is cut. It is
// written atomically (a new file, flushed, renamed over the old one) and removed only when it is a
// regular file.

#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Base/Date.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/DateOperations.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace quor {

// A problem with the stored integrity file (unreadable, too large, not a regular file, malformed).
class FinderIntegrityError : public Error {
public:
    using Error::Error;
};

struct FinderCatalogIntegrity {
    static constexpr const char* fileName = ".quor-integrity.json";
    // A stored record larger than this is not read (about 200 bytes a node).
    static constexpr std::uintmax_t maximumFileSize = 512u << 20;

    struct File {
        std::string name;
        // "NSFileTypeDirectory", "NSFileTypeRegular", … as the item's attributes report it.
        std::string type;
        Date fileModificationDate;
        std::string nodeUuid;
        std::optional<std::string> parentNodeUuid;

        // Same identity, parent and name, and modification dates less than a second apart.
        bool operator==(const File& other) const;
        // The item was modified a second or more after `since`, has no stored node, or differs
        // from it.
        bool hasChanged(Date since, const File* stored) const;
        static File make(std::string name, const meta_utilities::FileAttributes& attributes,
                         std::optional<std::string> parentNodeUuid);
    };

    Date snapshotDate;
    Date syncDate;
    File rootFolder;
    std::filesystem::path rootFolderUrl;
    std::unordered_map<std::string, File> folders;
    std::unordered_map<std::string, File> files;

    // A record of the root alone; nothing when the root's attributes cannot be read.
    static std::optional<FinderCatalogIntegrity> make(const std::filesystem::path& rootFolderUrl,
                                                      Date snapshotDate, Date syncDate);
    // The stored record of the folder; nothing when there is no file. Throws FinderIntegrityError
    // when the file cannot be read or decoded.
    static std::optional<FinderCatalogIntegrity> load(const std::filesystem::path& folder);
    // Writes the record as the folder's integrity file, atomically. Throws FinderIntegrityError.
    void save(const std::filesystem::path& folder) const;
    // Removes the folder's integrity file when it is a regular file; false otherwise.
    static bool removeFile(const std::filesystem::path& folder);
    static bool fileExists(const std::filesystem::path& folder);

    // The item's location rebuilt under the root from the parent chain.
    std::filesystem::path url(const File& node) const;
    const File* node(const std::string& uuid) const;
    std::set<std::string> filesUrls() const;
    std::set<std::string> foldersUrls() const;

    // Same root path and the same file and folder nodes (dates and the root node not compared).
    bool operator==(const FinderCatalogIntegrity& other) const;

    // The JSON form; decoding takes the live root (the stored URL must be a text but is not used).
    std::string encode() const;
    static FinderCatalogIntegrity decode(const std::string& text, const std::filesystem::path& rootFolderUrl);
};

} // namespace quor

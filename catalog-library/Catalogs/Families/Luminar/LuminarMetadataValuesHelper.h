#pragma once

// The folders of a Luminar catalog, loaded once by its reader: the rows of `volumes`, `paths` and
// `reffolders`, the absolute path of every folder, and the master root folders (the few top folders
// under which the image files lie, found with a file-path trie).
//
// A folder's path is "/" joined with its volume's mount point and then its `path_wide_ch`,
// standardised (luminar_rules::folderPath), as the masters' paths are built: a mount point stored as
// "Volumes/Photos" still gives absolute folders. A folder whose volume is unknown, whose volume's
// description is not JSON or holds no mount-point text lies under "/".

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "core/Containers/FilePathTrie.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quor {

class Database;

class LuminarCatalogMetadataValuesHelper {
public:
    LuminarCatalogMetadataValuesHelper() : _filePathTrie(false) {}

    std::map<std::int64_t, LuminarVolume> _l4Volumes;
    std::map<std::int64_t, LuminarPath> _l4Paths;
    std::map<std::int64_t, LuminarRefFolder> _l4RefFolders;
    // Every folder path seen, with its use count; reference folders count once more.
    FilePathTrie _filePathTrie;
    std::vector<std::string> _masterRootPaths;
    // The path of every folder, without duplicates after a complete load.
    std::vector<std::string> _masterPaths;

    // Reads the three tables, each in one read access of `database` (a DatabasePool or a
    // DatabaseQueue, anything with `read(body)`), and fills the fields. Throws nothing: when a read
    // fails it logs "Cannot create the database helper for Luminar4" and stops, keeping what the
    // earlier reads stored. A row that cannot be decoded is left out (logged). Nothing is cleared
    // first: a second load replaces rows by identifier and adds to the trie's counts.
    template <class Queue>
    void load(Queue& database) {
        _load([&database](const std::function<void(Database&)>& body) { database.read(body); });
    }

    // The path of a `paths` row (see above).
    std::string fullPath(const LuminarPath& path) const;

private:
    using ReadAccess = std::function<void(const std::function<void(Database&)>&)>;
    void _load(const ReadAccess& read);
};

} // namespace quor

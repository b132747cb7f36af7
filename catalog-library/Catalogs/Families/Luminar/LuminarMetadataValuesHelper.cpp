/*
 * Loads the volumes, paths and reference folders of a catalog into maps by identifier, then
 * derives the folder list and the root folders from them. The volumes must come first, because
 * fullPath() looks up the mount point while the paths are being read. Reference folders are joined
 * to their paths only after all three reads have succeeded.
 */
#include "catalog-library/Catalogs/Families/Luminar/LuminarMetadataValuesHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "database/Database.h"

#include <exception>
#include <set>

namespace quor {

namespace {

constexpr const char* kLoad = "load(database:)";

template <class R>
std::vector<R> decodedRows(Database& db) {
    auto fetched = luminar_records::fetch<R>(db);
    for (const auto& failure : fetched.failures)
        QUOR_CATALOG_LOG(LogLevel::warning, kLoad, "Skipping a row that cannot be read: {}", failure.what());
    // A plain return would copy a member of a local variable, hence the move.
    return std::move(fetched.records);
}

} // namespace

std::string LuminarCatalogMetadataValuesHelper::fullPath(const LuminarPath& path) const {
    std::string mountPoint = "/";
    if (const auto volume = _l4Volumes.find(path.volume_id_int_64); volume != _l4Volumes.end()) {
        const auto info = LuminarVolumeInfo::parse(volume->second.info_wide_ch);
        if (info.status == LuminarVolumeInfo::Status::object && info.mountPoint)
            mountPoint = *info.mountPoint;
    }
    return luminar_rules::folderPath(mountPoint, path.path_wide_ch);
}

void LuminarCatalogMetadataValuesHelper::_load(const ReadAccess& read) {
    try {
        read([&](Database& db) {
            for (auto& volume : decodedRows<LuminarVolume>(db))
                _l4Volumes.insert_or_assign(volume._id_int_64, std::move(volume));
        });
        read([&](Database& db) {
            for (auto& path : decodedRows<LuminarPath>(db)) {
                // The identifier and the full path are taken before the row is moved into the map.
                const std::int64_t id = path._id_int_64;
                const std::string full = fullPath(path);
                _l4Paths.insert_or_assign(id, std::move(path));
                _masterPaths.push_back(full);
                _filePathTrie.insert(full);
            }
        });
        read([&](Database& db) {
            for (auto& folder : decodedRows<LuminarRefFolder>(db))
                _l4RefFolders.insert_or_assign(folder._id_int_64, std::move(folder));
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kLoad, "Cannot create the database helper for Luminar4");
        // Leaving here keeps `_masterPaths` in row order, possibly with duplicates, and does not
        // compute the root folders.
        return;
    }

    // The set sorts and removes duplicates: two rows that both give "/Volumes/Photos" leave one
    // entry.
    std::set<std::string> folders(_masterPaths.begin(), _masterPaths.end());
    for (const auto& [id, folder] : _l4RefFolders) {
        // The root row names no folder of the catalog (a path that does not exist): skipped.
        const auto path = _l4Paths.find(folder.id_path_int_64);
        if (path == _l4Paths.end())
            continue;
        const std::string full = fullPath(path->second);
        _filePathTrie.insert(full);
        folders.insert(full);
    }
    _masterPaths.assign(folders.begin(), folders.end());
    // Computed last, once the trie also holds the reference folders.
    const auto clusters = _filePathTrie.computeClusterNodes();
    const std::set<std::string> roots(clusters.begin(), clusters.end());
    _masterRootPaths.assign(roots.begin(), roots.end());
}

} // namespace quor

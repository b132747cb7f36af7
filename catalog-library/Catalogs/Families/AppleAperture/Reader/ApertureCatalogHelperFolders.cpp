#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "core/Base/Error.h"
#include "core/Containers/FilePathTrie.h"
#include "database/Database.h"

// The folders of the referenced masters (a path trie whose cluster nodes are the root folders the
// user checks or relocates) and the byte totals of the managed and referenced masters. Managed
// masters lie inside the package and are never in the trie.

namespace quor {

namespace {
using Queries = ApertureReadQueries;
} // namespace

std::vector<MasterRootFolder> ApertureCatalogHelper::masterRootFolders() {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _masterMap.has_value();
    }
    if (!read) {
        auto trie = std::make_shared<FilePathTrie>(true);
        if (const auto pool = dbQueue.load()) {
            try {
                pool->read([&](Database& db) {
                    db.forEachRow(Queries::referencedFolders, {}, [&](const Row& row) {
                        const auto imagePath = row.get<std::optional<std::string>>("imagePath");
                        const auto volume = row.get<std::optional<std::string>>("volumeName");
                        if (!imagePath || !volume)
                            return;
                        // A row whose names leave their volume contributes no folder.
                        if (const auto path = aperture_paths::referencedPath(*volume, *imagePath))
                            trie->insert(aperture_paths::withoutLastComponent(*path));
                    });
                });
            } catch (const std::exception&) {
                QUOR_CATALOG_LOG(LogLevel::severe, "masterRootFolders()",
                                 "Failed to compute the master root folder Trie: {}",
                                 describe(std::current_exception()));
            }
        }
        const auto clusters = trie->computeClusterNodes();
        std::lock_guard lock(_stateMutex);
        _masterFolderRootTrie = trie;
        for (const auto& path : clusters)
            _masterRootFolders.insert_or_assign(path, MasterRootFolder(path));
    }
    std::lock_guard lock(_stateMutex);
    std::vector<MasterRootFolder> folders;
    for (const auto& [path, folder] : _masterRootFolders)
        folders.push_back(folder);
    return folders;
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::masterRootFolderPaths() {
    std::vector<std::string> paths;
    for (const auto& folder : masterRootFolders())
        paths.push_back(folder.path());
    // The managed masters all lie in the package's Masters folder, which the root folders (those of
    // the referenced masters) leave out.
    bool managed = false;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read(
                [&](Database& db) { managed = fetchIntValue(db, Queries::anyManagedMaster).has_value(); });
        } catch (const std::exception&) {
            managed = false;
        }
    }
    if (managed)
        paths.push_back(mastersFolderPath());
    return paths;
}

std::vector<std::string> ApertureCatalogHelper::masterFolders() {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _masterMap.has_value();
    }
    if (!read)
        masters(nullptr, MasterRowFilter{});
    std::shared_ptr<FilePathTrie> trie;
    {
        std::lock_guard lock(_stateMutex);
        trie = _masterFolderRootTrie;
    }
    if (!trie) {
        QUOR_CATALOG_LOG(LogLevel::severe, "masterFolders()",
                         "The mastersFolder trie was not constructed when calling ApertureHelper -> "
                         "masterFolders. Returning an empty list.");
        return {};
    }
    return trie->paths();
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::masterFolders(const std::string& prefix) {
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _masterMap.has_value();
    }
    if (!read)
        masters(nullptr, MasterRowFilter{});
    std::shared_ptr<FilePathTrie> trie;
    {
        std::lock_guard lock(_stateMutex);
        trie = _masterFolderRootTrie;
    }
    if (!trie)
        return std::nullopt;
    return trie->paths(prefix);
}

std::optional<MasterRootFolder> ApertureCatalogHelper::masterRootFolder(const std::string& path) {
    std::lock_guard lock(_stateMutex);
    if (!_masterFolderRootTrie)
        return std::nullopt;
    const auto cluster = _masterFolderRootTrie->clusterPath(aperture_paths::withoutLastComponent(path));
    if (!cluster)
        return std::nullopt;
    const auto found = _masterRootFolders.find(*cluster);
    if (found == _masterRootFolders.end())
        return std::nullopt;
    return found->second;
}

std::pair<std::int64_t, std::int64_t> ApertureCatalogHelper::mastersFileSizes() {
    std::string sql(Queries::fileSizes);
    if (leavesOutPhotoStreams())
        sql += Queries::photoStreamClause;
    sql += Queries::fileSizesGrouping;
    std::int64_t referenced = 0;
    std::int64_t managed = 0;
    const auto pool = dbQueue.load();
    if (!pool)
        return {0, 0};
    try {
        pool->read([&](Database& db) {
            db.forEachRow(sql, {}, [&](const Row& row) {
                const auto reference = row.get<std::optional<std::int64_t>>("fileIsReference");
                // A group whose kind is unknown cannot be told managed or referenced.
                if (!reference)
                    return;
                const std::int64_t bytes =
                    std::max<std::int64_t>(row.get<std::optional<std::int64_t>>("fileSize").value_or(0), 0);
                (*reference != 0 ? referenced : managed) = bytes;
            });
        });
    } catch (const std::exception&) {
        // The totals keep what was set before the failure.
    }
    return {referenced, managed};
}

FilesSize ApertureCatalogHelper::masterFilesSize() {
    const auto [referenced, managed] = mastersFileSizes();
    return FilesSize{referenced, managed, false};
}

} // namespace quor

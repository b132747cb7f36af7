#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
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
    // Before the masters are read, the folders of the referenced masters are read on their own.
    kept_reads::readOnce(_stateMutex, _masterMap, [&] {
        auto trie = std::make_shared<FilePathTrie>(true);
        if (const auto pool = dbQueue.load()) {
            pool_reads::forEachRow(
                pool, Queries::referencedFolders, {},
                [&](const Row& row) {
                    const auto imagePath = row.get<std::optional<std::string>>("imagePath");
                    const auto volume = row.get<std::optional<std::string>>("volumeName");
                    if (!imagePath || !volume)
                        return;
                    // A row whose names leave their volume contributes no folder.
                    if (const auto path = aperture_paths::referencedPath(*volume, *imagePath))
                        trie->insert(aperture_paths::withoutLastComponent(*path));
                },
                [&] {
                    QUOR_CATALOG_LOG(LogLevel::severe, "masterRootFolders()",
                                     "Failed to compute the master root folder Trie: {}",
                                     describe(std::current_exception()));
                });
        }
        std::lock_guard lock(_stateMutex);
        _masterRoots.adopt(trie);
    });
    std::lock_guard lock(_stateMutex);
    return _masterRoots.rootFolders();
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::masterRootFolderPaths() {
    auto paths = pathsOf(masterRootFolders());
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
    readMastersOnce();
    {
        std::lock_guard lock(_stateMutex);
        if (_masterRoots.trie())
            return _masterRoots.folders();
    }
    QUOR_CATALOG_LOG(LogLevel::severe, "masterFolders()",
                     "The mastersFolder trie was not constructed when calling ApertureHelper -> "
                     "masterFolders. Returning an empty list.");
    return {};
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::masterFolders(const std::string& prefix) {
    readMastersOnce();
    std::lock_guard lock(_stateMutex);
    return _masterRoots.folders(prefix);
}

std::optional<MasterRootFolder> ApertureCatalogHelper::masterRootFolder(const std::string& path) {
    std::lock_guard lock(_stateMutex);
    return _masterRoots.rootFolderOf(aperture_paths::withoutLastComponent(path));
}

std::pair<std::int64_t, std::int64_t> ApertureCatalogHelper::mastersFileSizes() {
    const std::string sql = withoutPhotoStreams(Queries::fileSizes) + std::string(Queries::fileSizesGrouping);
    std::int64_t referenced = 0;
    std::int64_t managed = 0;
    // A failed read keeps the totals set before the failure.
    pool_reads::forEachRow(dbQueue.load(), sql, {}, [&](const Row& row) {
        const auto reference = row.get<std::optional<std::int64_t>>("fileIsReference");
        // A group whose kind is unknown cannot be told managed or referenced.
        if (!reference)
            return;
        const std::int64_t bytes =
            std::max<std::int64_t>(row.get<std::optional<std::int64_t>>("fileSize").value_or(0), 0);
        (*reference != 0 ? referenced : managed) = bytes;
    });
    return {referenced, managed};
}

FilesSize ApertureCatalogHelper::masterFilesSize() {
    const auto [referenced, managed] = mastersFileSizes();
    return FilesSize{referenced, managed, false};
}

} // namespace quor

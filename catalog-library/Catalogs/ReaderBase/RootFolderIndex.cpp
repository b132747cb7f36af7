/*
 * Keeps root folders in a map keyed by path, filled from the cluster nodes of the current trie; a
 * lookup asks the trie for the cluster path, then the map for the folder stored under it.
 */
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"

#include "core/Containers/FilePathTrie.h"

namespace quor {

std::vector<std::string> pathsOf(const std::vector<MasterRootFolder>& folders) {
    std::vector<std::string> paths;
    paths.reserve(folders.size());
    for (const auto& folder : folders)
        paths.push_back(folder.path());
    return paths;
}

void RootFolderIndex::adopt(std::shared_ptr<FilePathTrie> trie) {
    // The trie is replaced first because addClusters() reads _trie; adopting null leaves the root
    // folders as they were.
    _trie = std::move(trie);
    addClusters();
}

void RootFolderIndex::addClusters() {
    if (!_trie)
        return;
    for (const auto& path : _trie->computeClusterNodes())
        _roots.insert_or_assign(path, MasterRootFolder(path));
}

std::vector<MasterRootFolder> RootFolderIndex::rootFolders() const {
    std::vector<MasterRootFolder> folders;
    folders.reserve(_roots.size());
    for (const auto& [path, folder] : _roots)
        folders.push_back(folder);
    return folders;
}

std::optional<MasterRootFolder> RootFolderIndex::rootFolderOf(std::string_view folder) const {
    if (!_trie)
        return std::nullopt;
    const auto cluster = _trie->clusterPath(folder);
    if (!cluster)
        return std::nullopt;
    // The map can miss a cluster the trie knows: setTrie() swaps the trie without adding its
    // clusters.
    const auto found = _roots.find(*cluster);
    if (found == _roots.end())
        return std::nullopt;
    return found->second;
}

// Unlike the prefix overload, an empty result here does not tell a missing trie from one without
// paths.
std::vector<std::string> RootFolderIndex::folders() const {
    return _trie ? _trie->paths() : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> RootFolderIndex::folders(std::string_view prefix) const {
    if (!_trie)
        return std::nullopt;
    return _trie->paths(prefix);
}

} // namespace quor

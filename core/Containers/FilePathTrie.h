#pragma once

#include "core/Containers/TrieNode.h"
#include "platform/Dispatch/Dispatch.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

// A thread-safe trie of standardized absolute file paths, one node per path component.
//
// Besides storing paths it counts how often each exact path was inserted (its weight) and finds
// cluster folders: the topmost folders under which the stored paths gather. Catalog readers insert
// the folder of every master they read, take the cluster nodes as the catalog's root folders, and
// ask for the cluster path of a master's folder to learn which root folder it belongs to.
//
// Paths are standardized lexically before use: a relative path is made absolute against the current
// directory, "." and ".." segments are resolved without following symbolic links, repeated and
// trailing separators are dropped.
//
// Every operation but count() and isEmpty() runs alone (a barrier block on the trie's concurrent
// queue), lookups included, since a cluster lookup marks nodes and fills the cache. All blocks are
// synchronous, so an operation must not be called from inside another operation of the same trie.
class FilePathTrie {
public:
    // With `useClusterCaching`, clusterPath() remembers its answers until the next change.
    explicit FilePathTrie(bool useClusterCaching);
    FilePathTrie(const FilePathTrie&) = delete;
    FilePathTrie& operator=(const FilePathTrie&) = delete;

    // The number of stored paths.
    std::int64_t count() const;
    bool isEmpty() const;
    bool useClusterCaching() const { return _useClusterCaching; }

    // Every stored path, in no defined order.
    std::vector<std::string> paths() const;

    // Stores the path and adds one to its weight. An absent or empty path is ignored.
    void insert(std::optional<std::string_view> path);
    // Stores the path without touching its weight.
    void insertUnweighted(std::string_view path);

    // How often the path was inserted with insert(); 0 for paths not stored.
    std::int64_t weight(std::string_view path) const;
    bool contains(std::string_view path) const;

    // Removes a stored path; folders above it that are left empty and unstored go with it. Weights
    // and cluster marks of the remaining nodes are kept.
    void remove(std::string_view path);

    // The standardized prefix itself when it is stored, then the stored paths below it.
    std::vector<std::string> paths(std::string_view prefix) const;

    // Marks and returns the cluster folders. A folder is a cluster when it was inserted with
    // insert() (its inserted subfolders are then not visited), or when at least two of its direct
    // subfolders were; a folder that holds volumes (/Volumes, /mnt, /media/<user>, …) never
    // clusters by the second rule. Marks are never cleared: a folder marked once stays a cluster for
    // clusterPath() after later changes.
    std::vector<std::string> computeClusterNodes();

    // The path of the nearest marked folder at or above the path's node, after marking the
    // clusters; absent when the path is not in the trie or no folder on its way up is marked.
    // With caching the answer is kept under the path exactly as passed, until the next change.
    std::optional<std::string> clusterPath(std::string_view path);

    // The archived form: the stored paths, which the keyed archive keeps under the key "paths".
    std::vector<std::string> encode() const;
    // A trie without caching holding the given paths: stored paths and count come back; weights,
    // cluster marks and the cache do not. Empty strings are skipped.
    static std::shared_ptr<FilePathTrie> decode(const std::vector<std::string>& paths);

    // The keyed archive: sets the entry "paths" of `coder` (a JSON object) to the stored paths.
    void encodeWithCoder(nlohmann::json& coder) const;
    // The trie archived in `coder`, as decode() makes it; nullptr when `coder` is not an object
    // whose entry "paths" is an array of strings.
    static std::shared_ptr<FilePathTrie> initWithCoder(const nlohmann::json& coder);

private:
    using Node = TrieNode<std::string>;
    using ClusterCache =
        std::unordered_map<std::string, std::string, TrieComponentHash<std::string>, std::equal_to<>>;

    Node* addNodes(std::string_view path);
    void runClusterComputation(std::vector<std::string>* emitted);
    void invalidateClusters();

    DispatchQueue queue;
    Node _root;
    std::int64_t _pathCount = 0;
    const bool _useClusterCaching;
    std::optional<ClusterCache> _clusterCache;
    // The cluster computation depends only on the trie's shape and weights, so after one run the
    // marks stay complete until the next change; a cache miss then needs no new run.
    bool _clusterMarksCurrent = false;
};

} // namespace quor

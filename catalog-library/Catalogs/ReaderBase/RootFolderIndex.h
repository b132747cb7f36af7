#pragma once

// The folders a reader's referenced files lie in and the root folders they gather under: the path
// trie a read fills with the folder of each file, and the trie's cluster nodes kept by path. A
// reader keeps one for its masters and one for its videos, guarded by its own lock (this class has
// none), and hands it the trie of every read it keeps. Root folders found by an earlier read stay
// when a later read replaces the trie: the user may have checked or relocated them.

#include "catalog-library/Catalogs/Model/MasterRootFolder.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class FilePathTrie;

// The paths of root folders, in their order.
std::vector<std::string> pathsOf(const std::vector<MasterRootFolder>& folders);

class RootFolderIndex {
public:
    // The trie of a read that is kept: it answers the folder questions and its clusters join the
    // root folders.
    void adopt(std::shared_ptr<FilePathTrie> trie);
    // The trie alone, its clusters not taken (a read that failed part-way still answers its folders).
    void setTrie(std::shared_ptr<FilePathTrie> trie) { _trie = std::move(trie); }
    void forgetTrie() { _trie.reset(); }
    // Adds the clusters of the trie held now; nothing without one.
    void addClusters();
    const std::shared_ptr<FilePathTrie>& trie() const { return _trie; }

    // The root folders found so far, in path order.
    std::vector<MasterRootFolder> rootFolders() const;
    bool hasRootFolders() const { return !_roots.empty(); }
    // The root folder holding `folder`: the nearest cluster above it, when it is a root folder;
    // nothing without a trie, for a folder the trie does not hold, or one under no root folder.
    std::optional<MasterRootFolder> rootFolderOf(std::string_view folder) const;

    // Every folder of the trie; none without one.
    std::vector<std::string> folders() const;
    // The folders at and below `prefix`; nothing without a trie.
    std::optional<std::vector<std::string>> folders(std::string_view prefix) const;

private:
    std::shared_ptr<FilePathTrie> _trie;
    std::map<std::string, MasterRootFolder> _roots;
};

} // namespace quor

// The root folders a reader keeps for its masters or videos, across the reads that replace its trie.

#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Containers/FilePathTrie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quor;

namespace {

std::shared_ptr<FilePathTrie> trieOf(const std::vector<std::string>& folders) {
    auto trie = std::make_shared<FilePathTrie>(true);
    for (const auto& folder : folders)
        trie->insert(folder);
    return trie;
}

} // namespace

TEST(RootFolderIndex, AnswersNothingBeforeATrieAndKeepsRootsAcrossReads) {
    RootFolderIndex index;
    EXPECT_TRUE(index.folders().empty());
    EXPECT_FALSE(index.folders("/Photos"));
    EXPECT_FALSE(index.rootFolderOf("/Photos/2020"));
    EXPECT_TRUE(index.rootFolders().empty());

    index.adopt(trieOf({"/Photos/2020/a", "/Photos/2020/b", "/Archive/old"}));
    EXPECT_EQ(pathsOf(index.rootFolders()), (std::vector<std::string>{"/Archive/old", "/Photos/2020"}));
    ASSERT_TRUE(index.rootFolderOf("/Photos/2020/b"));
    EXPECT_EQ(index.rootFolderOf("/Photos/2020/b")->path(), "/Photos/2020");
    EXPECT_FALSE(index.rootFolderOf("/Elsewhere")) << "a folder the trie does not hold lies under no root";
    ASSERT_TRUE(index.folders("/Photos"));
    EXPECT_EQ(index.folders("/Photos")->size(), 2u);

    // A later read replaces the trie; the roots found before stay (the user may have relocated them).
    index.adopt(trieOf({"/Scans/x"}));
    EXPECT_EQ(pathsOf(index.rootFolders()),
              (std::vector<std::string>{"/Archive/old", "/Photos/2020", "/Scans/x"}));
    EXPECT_FALSE(index.rootFolderOf("/Photos/2020/b")) << "the questions follow the trie held now";

    // A failed read answers its folders without adding roots; forgetting the trie keeps the roots.
    index.setTrie(trieOf({"/Failed/one"}));
    EXPECT_EQ(index.folders(), (std::vector<std::string>{"/Failed/one"}));
    EXPECT_FALSE(index.rootFolderOf("/Failed/one"));
    index.addClusters();
    EXPECT_EQ(index.rootFolderOf("/Failed/one")->path(), "/Failed/one");
    index.forgetTrie();
    EXPECT_TRUE(index.folders().empty());
    EXPECT_FALSE(index.rootFolderOf("/Failed/one"));
    EXPECT_EQ(index.rootFolders().size(), 4u);
}

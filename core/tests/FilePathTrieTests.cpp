/*
 * Pins down how FilePathTrie stores folders, weighs them and groups them into clusters. insert
 * stores a standardized path and adds one to its weight, insertUnweighted stores it without
 * weight, and only weighted folders lead to clusters. computeClusterNodes marks the cluster
 * folders it finds, and clusterPath answers with the nearest marked folder at or above a path in
 * the trie, doing the marking itself when nobody has asked for it before. Marks stay on a folder
 * until it is pruned, so answers can depend on the order of earlier calls. Weights are lost when a
 * trie is encoded and decoded.
 */
#include "core/Containers/FilePathTrie.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

// Takes the list by value, so the caller's copy keeps its order. It is used where a test fixes
// which paths come back but not in which order.
std::vector<std::string> sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

using Paths = std::vector<std::string>;

TEST(FilePathTrieTests, AnEmptyTrieHasNoPathsAndNoClusters) {
    FilePathTrie trie(true);
    EXPECT_TRUE(trie.isEmpty());
    EXPECT_EQ(trie.count(), 0);
    EXPECT_TRUE(trie.paths().empty());
    EXPECT_TRUE(trie.computeClusterNodes().empty());
    // The answer is an optional: no cluster is told by an absent value, not by an empty string.
    EXPECT_FALSE(trie.clusterPath("/Photos"));
}

TEST(FilePathTrieTests, AbsentAndEmptyPathsAreIgnored) {
    FilePathTrie trie(true);
    trie.insert(std::nullopt);
    trie.insert("");
    trie.insertUnweighted("");
    trie.remove("");
    EXPECT_TRUE(trie.isEmpty());
    EXPECT_TRUE(trie.paths().empty());
    EXPECT_EQ(trie.weight(""), 0);
    EXPECT_FALSE(trie.contains(""));
}

TEST(FilePathTrieTests, RepeatedInsertionsStoreThePathOnceAndCountTheWeight) {
    FilePathTrie trie(true);
    for (int i = 0; i < 3; ++i)
        trie.insert("/Photos/2019");
    // Three weighted inserts give weight 3, and the unweighted one after them neither adds to that
    // nor resets it. The count goes up once per distinct path, so it ends at 2.
    trie.insertUnweighted("/Photos/2019");
    trie.insertUnweighted("/Photos/2020");

    EXPECT_EQ(trie.count(), 2);
    EXPECT_EQ(trie.weight("/Photos/2019"), 3);
    EXPECT_EQ(trie.weight("/Photos/2020"), 0);
    EXPECT_EQ(trie.weight("/Photos"), 0) << "an inner folder that was never stored has no weight";
    EXPECT_EQ(trie.weight("/Elsewhere"), 0);
    EXPECT_TRUE(trie.contains("/Photos/2019"));
    EXPECT_FALSE(trie.contains("/Photos"));
}

TEST(FilePathTrieTests, PathsAreStandardizedLexically) {
    const std::string currentDirectory = std::filesystem::current_path().string();
    struct Case {
        std::string inserted;
        std::string stored;
    };
    // Paths are resolved as text. Parent steps that would climb above the root are dropped, so
    // /../../x becomes /x. A relative path is put below the current directory first, and in
    // ./relative/../other the middle pair cancels out.
    const std::vector<Case> cases = {
        {"/a/b/../c", "/a/c"},
        {"/a/./c/", "/a/c"},
        {"//a///b//", "/a/b"},
        {"/../../x", "/x"},
        {"/", "/"},
        {"relative/folder", (std::filesystem::path(currentDirectory) / "relative/folder").string()},
        {"./relative/../other", (std::filesystem::path(currentDirectory) / "other").string()},
    };
    for (const auto& c : cases) {
        FilePathTrie trie(false);
        trie.insert(c.inserted);
        EXPECT_EQ(trie.paths(), Paths{c.stored}) << c.inserted;
        EXPECT_TRUE(trie.contains(c.stored)) << c.inserted;
        // The weight is asked for with the spelling that was inserted, so lookups have to
        // standardize their argument just as insert does.
        EXPECT_EQ(trie.weight(c.inserted), 1) << c.inserted;
    }

    // Two spellings of one folder meet in a single entry: the count stays 1 while the weight grows
    // to 2.
    FilePathTrie trie(false);
    trie.insert("/a/b/../c");
    trie.insert("/a/./c/");
    EXPECT_EQ(trie.count(), 1);
    EXPECT_EQ(trie.weight("/a/c"), 2);
}

TEST(FilePathTrieTests, TwoInsertedSubfoldersMakeTheirParentTheCluster) {
    // Caching may change the cost of a lookup but not its answer, so both settings run through the
    // same checks.
    for (const bool caching : {false, true}) {
        FilePathTrie trie(caching);
        trie.insert("/Photos/2019");
        trie.insert("/Photos/2020");
        EXPECT_EQ(trie.computeClusterNodes(), Paths{"/Photos"});
        EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos");
        EXPECT_EQ(trie.clusterPath("/Photos/2020"), "/Photos");
        // /Photos was never inserted. It exists as the inner folder above the two years and
        // carries the mark, so it is its own cluster path.
        EXPECT_EQ(trie.clusterPath("/Photos"), "/Photos");
        // Asked twice (the second answer comes from the cache when caching).
        EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos");
    }
}

TEST(FilePathTrieTests, ASingleInsertedFolderIsItsOwnCluster) {
    FilePathTrie trie(true);
    trie.insert("/Photos/2019");
    // No computeClusterNodes call comes before this one, so clusterPath has to bring the marks up
    // to date itself.
    EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos/2019");
    EXPECT_EQ(trie.computeClusterNodes(), Paths{"/Photos/2019"});
    EXPECT_FALSE(trie.clusterPath("/Photos")) << "nothing above the cluster is marked";
}

TEST(FilePathTrieTests, FoldersThatHoldVolumesNeverClusterTheirVolumes) {
    // Each volume is a root folder of its own: on a Mac under /Volumes, on Linux under the mount
    // folders.
    const std::vector<Paths> cases = {
        {"/Volumes/A", "/Volumes/B"},
        {"/mnt/A", "/mnt/B"},
        {"/media/A", "/media/B"},
        {"/media/ann/A", "/media/ann/B"},
        {"/run/media/ann/A", "/run/media/ann/B"},
    };
    for (const auto& folders : cases) {
        FilePathTrie trie(true);
        for (const auto& folder : folders)
            trie.insert(folder);
        // The folders in each case are listed in sorted order already, so they can be compared
        // directly with the sorted result.
        EXPECT_EQ(sorted(trie.computeClusterNodes()), folders) << folders[0];
        for (const auto& folder : folders)
            EXPECT_EQ(trie.clusterPath(folder), folder);
    }

    // Deeper down, and elsewhere, the usual rule holds.
    FilePathTrie trie(true);
    trie.insert("/Volumes/A/Photos/2019");
    trie.insert("/Volumes/A/Photos/2020");
    // Only a Volumes folder directly below the root is special. /data/Volumes holds two inserted
    // folders and becomes their cluster like any other parent.
    trie.insert("/data/Volumes/X");
    trie.insert("/data/Volumes/Y");
    EXPECT_EQ(sorted(trie.computeClusterNodes()), (Paths{"/Volumes/A/Photos", "/data/Volumes"}));
}

TEST(FilePathTrieTests, AnInsertedFolderHidesItsInsertedSubfolders) {
    FilePathTrie trie(true);
    trie.insert("/Photos");
    trie.insert("/Photos/2019");
    trie.insert("/Photos/2019/Trip/Day1");
    trie.insert("/Photos/2020/Trip");
    // Below an inserted folder the search goes on only through subfolders that were not inserted
    // themselves: /Photos/2019 and its subfolders are hidden, /Photos/2020/Trip is found.
    EXPECT_EQ(sorted(trie.computeClusterNodes()), (Paths{"/Photos", "/Photos/2020/Trip"}));
    EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos");
    // The search climbs from Day1 past Trip and 2019, which carry no mark, up to /Photos.
    // /Photos/2020/Trip is marked itself, so its search ends where it starts.
    EXPECT_EQ(trie.clusterPath("/Photos/2019/Trip/Day1"), "/Photos");
    EXPECT_EQ(trie.clusterPath("/Photos/2020/Trip"), "/Photos/2020/Trip");
}

TEST(FilePathTrieTests, ClusterMarksAreNeverCleared) {
    FilePathTrie trie(true);
    trie.insert("/Photos/2019");
    // This lookup is more than a check: it leaves the mark on /Photos/2019 that the rest of the
    // test depends on. Had both folders been inserted before the first lookup, /Photos/2019 would
    // answer /Photos, as in the test above.
    EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos/2019");

    // /Photos now clusters too, but the mark of the earlier run stays, and it is nearer.
    trie.insert("/Photos");
    // computeClusterNodes returns what the present run finds, while clusterPath also sees marks
    // left by earlier runs. The two can therefore disagree about /Photos/2019.
    EXPECT_EQ(trie.computeClusterNodes(), Paths{"/Photos"});
    EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos/2019");

    // Removing the folder keeps the marks of the others.
    trie.remove("/Photos");
    // /Photos loses its stored flag but survives as the inner folder above /Photos/2019, and its
    // mark survives with it.
    EXPECT_EQ(trie.clusterPath("/Photos"), "/Photos");
}

TEST(FilePathTrieTests, ClusterPathOfUnknownOrUnmarkedPathsIsAbsent) {
    FilePathTrie trie(true);
    trie.insertUnweighted("/Unweighted/a");
    trie.insertUnweighted("/Unweighted/b");
    trie.insert("/Photos/2019");
    EXPECT_FALSE(trie.clusterPath("/Nowhere"));
    // The lookup needs the path itself to be in the trie. It does not fall back to the nearest
    // known parent, although /Photos/2019 is a cluster here.
    EXPECT_FALSE(trie.clusterPath("/Photos/2019/Deeper"));
    EXPECT_FALSE(trie.clusterPath("/Unweighted/a")) << "unweighted folders never cluster";
    // The two unweighted siblings do not make /Unweighted a cluster, although two weighted ones in
    // the same places would.
    EXPECT_EQ(trie.computeClusterNodes(), Paths{"/Photos/2019"});
}

TEST(FilePathTrieTests, ChangesRefreshCachedClusterPaths) {
    for (const bool caching : {false, true}) {
        FilePathTrie trie(caching);
        trie.insert("/Photos");
        trie.insertUnweighted("/Photos/Trips");
        // With caching on, this answer is remembered, which is what makes the check after the next
        // two insertions meaningful.
        EXPECT_EQ(trie.clusterPath("/Photos/Trips"), "/Photos");

        // Two inserted subfolders make /Photos/Trips a cluster of its own, nearer than /Photos:
        // an answer kept from before the insertions would be stale.
        trie.insert("/Photos/Trips/Rome");
        trie.insert("/Photos/Trips/Oslo");
        EXPECT_EQ(trie.clusterPath("/Photos/Trips"), "/Photos/Trips");

        // The order matters here. Once Rome and Oslo are gone, Trips is a stored folder with
        // nothing below it, so removing it prunes the folder and its mark together.
        trie.remove("/Photos/Trips/Rome");
        trie.remove("/Photos/Trips/Oslo");
        trie.remove("/Photos/Trips");
        EXPECT_FALSE(trie.clusterPath("/Photos/Trips")) << "the folder was pruned";
        EXPECT_EQ(trie.clusterPath("/Photos"), "/Photos");
    }
}

TEST(FilePathTrieTests, PathsWithPrefixListTheFolderAndWhatIsBelowIt) {
    FilePathTrie trie(false);
    trie.insert("/Photos");
    trie.insert("/Photos/2019");
    trie.insert("/Photos/2019/Trip");
    trie.insert("/Other/2019");

    // The trailing slash is standardized away, so the folder itself still matches. /Other/2019
    // shares only its last component with a listed path and stays out.
    const Paths listed = trie.paths("/Photos/");
    ASSERT_EQ(listed.size(), 3u);
    // The first place is checked before sorting, because it is the one position the test fixes.
    EXPECT_EQ(listed.front(), "/Photos") << "the prefix itself comes first";
    EXPECT_EQ(sorted(listed), (Paths{"/Photos", "/Photos/2019", "/Photos/2019/Trip"}));

    EXPECT_EQ(trie.paths("/Other"), Paths{"/Other/2019"}) << "an unstored inner folder is not listed";
    EXPECT_TRUE(trie.paths("/Missing").empty());
    EXPECT_EQ(sorted(trie.paths("/")), sorted(trie.paths()));
}

TEST(FilePathTrieTests, RemovingPrunesFoldersLeftEmpty) {
    FilePathTrie trie(true);
    trie.insert("/a");
    trie.insert("/a/b/c/d");
    trie.insert("/x/y");
    trie.insert("/x/y/z");

    // Without d, the folders c and b are neither stored nor needed as parents, so the pruning runs
    // upward through both. It stops at /a, which is stored.
    trie.remove("/a/b/c/d");
    EXPECT_EQ(trie.count(), 3);
    EXPECT_EQ(sorted(trie.paths()), (Paths{"/a", "/x/y", "/x/y/z"}));
    // /a/b and /a/b/c are gone, so no cluster is found from them; /a stays with its weight.
    EXPECT_FALSE(trie.clusterPath("/a/b"));
    EXPECT_EQ(trie.clusterPath("/a"), "/a");
    EXPECT_EQ(trie.weight("/a"), 1);

    // A stored folder with subfolders only loses its stored flag.
    trie.remove("/x/y");
    // /x/y has to remain as an inner folder because /x/y/z hangs below it; pruning it would lose a
    // stored path.
    EXPECT_FALSE(trie.contains("/x/y"));
    EXPECT_TRUE(trie.contains("/x/y/z"));
    EXPECT_EQ(trie.count(), 2);

    // Absent paths and unstored inner folders change nothing.
    trie.remove("/nowhere");
    trie.remove("/x");
    EXPECT_EQ(trie.count(), 2);

    trie.remove("/x/y/z");
    trie.remove("/a");
    EXPECT_TRUE(trie.isEmpty());
    EXPECT_TRUE(trie.paths().empty());
}

TEST(FilePathTrieTests, DecodingKeepsPathsButNotWeights) {
    FilePathTrie trie(true);
    trie.insert("/Photos/2019");
    trie.insert("/Photos/2019");
    trie.insert("/Photos/2020");
    trie.insertUnweighted("/Unweighted");

    const auto archived = trie.encode();
    const auto decoded = FilePathTrie::decode(archived);
    // The caching setting is not carried over: the trie was built with caching, the decoded one is
    // without it.
    EXPECT_FALSE(decoded->useClusterCaching());
    EXPECT_EQ(decoded->count(), 3);
    EXPECT_EQ(sorted(decoded->paths()), (Paths{"/Photos/2019", "/Photos/2020", "/Unweighted"}));
    EXPECT_EQ(decoded->weight("/Photos/2019"), 0);
    // All three paths are back, but with weight 0 there is nothing to build a cluster from until
    // the folders are inserted again.
    EXPECT_TRUE(decoded->computeClusterNodes().empty());
    EXPECT_FALSE(decoded->clusterPath("/Photos/2019"));

    // These inserts add weight to paths that are already stored, and with weight on both years
    // /Photos becomes their cluster again.
    decoded->insert("/Photos/2019");
    decoded->insert("/Photos/2020");
    EXPECT_EQ(decoded->computeClusterNodes(), Paths{"/Photos"});

    // Decoding skips the empty string and stores a repeated path once, so three entries leave one
    // path.
    EXPECT_TRUE(FilePathTrie::decode({"", "/a", "/a"})->paths() == Paths{"/a"});
}

TEST(FilePathTrieTests, TheKeyedArchiveKeepsThePathsUnderPaths) {
    FilePathTrie trie(true);
    trie.insert("/Photos/2019");
    trie.insertUnweighted("/Other");
    nlohmann::json coder = nlohmann::json::object();
    trie.encodeWithCoder(coder);
    // A single key means that neither weights nor the caching setting are written to the archive.
    ASSERT_EQ(coder.size(), 1u);
    EXPECT_EQ(sorted(coder.at("paths").get<Paths>()), (Paths{"/Other", "/Photos/2019"}));

    const auto decoded = FilePathTrie::initWithCoder(coder);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(sorted(decoded->paths()), (Paths{"/Other", "/Photos/2019"}));
    EXPECT_EQ(decoded->weight("/Photos/2019"), 0);

    // Archives without an array of strings under "paths" give no trie.
    for (const char* text : {R"({})", R"({"paths": "/a"})", R"({"paths": ["/a", 3]})", R"([])", R"(null)"})
        EXPECT_EQ(FilePathTrie::initWithCoder(nlohmann::json::parse(text)), nullptr) << text;
    // An empty array is a valid archive and gives an empty trie, unlike a missing or mistyped one,
    // which gives null.
    EXPECT_TRUE(FilePathTrie::initWithCoder(nlohmann::json::parse(R"({"paths": []})"))->isEmpty());
}

TEST(FilePathTrieTests, EightThreadsInsertingAtOnceGiveTheSameClusters) {
    FilePathTrie trie(true);
    const Paths folders = {"/Photos/2019", "/Photos/2020", "/Volumes/A", "/Volumes/B"};
    constexpr int threadCount = 8;
    constexpr int rounds = 250;

    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                // Each thread starts at another folder, shifted by its number: thread 1 begins
                // with /Photos/2020 and ends with /Photos/2019. Threads thus work on different and
                // equal folders at the same time.
                for (std::size_t f = 0; f < folders.size(); ++f)
                    trie.insert(folders[(f + static_cast<std::size_t>(t)) % folders.size()]);
                trie.insertUnweighted("/Photos/2019/thread" + std::to_string(t));
                // Reads running beside the insertions see a consistent trie.
                EXPECT_GE(trie.count(), 1);
                // This holds in every round because the same thread has just inserted all four
                // folders and nothing is removed.
                EXPECT_TRUE(trie.contains(folders[static_cast<std::size_t>(t) % folders.size()]));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    // Four shared folders and one unweighted folder per thread make 12, however often each was
    // inserted.
    EXPECT_EQ(trie.count(), static_cast<std::int64_t>(folders.size()) + threadCount);
    for (const auto& folder : folders)
        EXPECT_EQ(trie.weight(folder), threadCount * rounds) << folder;
    EXPECT_EQ(sorted(trie.computeClusterNodes()), (Paths{"/Photos", "/Volumes/A", "/Volumes/B"}));
    EXPECT_EQ(trie.clusterPath("/Photos/2019"), "/Photos");
    // The thread's folder has no weight and its parent 2019 carries no mark, so the answer comes
    // from /Photos, two levels up.
    EXPECT_EQ(trie.clusterPath("/Photos/2019/thread3"), "/Photos");
    EXPECT_EQ(trie.clusterPath("/Volumes/B"), "/Volumes/B");

    // Eight threads looking up at once get the same answers, cached or not.
    std::vector<std::thread> readers;
    for (int t = 0; t < threadCount; ++t) {
        // These threads only look up, yet with caching on a lookup may itself store an answer, so
        // readers have to be guarded against each other too.
        readers.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                EXPECT_EQ(trie.clusterPath("/Photos/2020"), "/Photos");
                EXPECT_EQ(trie.clusterPath("/Volumes/A"), "/Volumes/A");
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
}

} // namespace
} // namespace quor

/*
 * Runs DiscoveryQuery over small directory trees in the temporary folder and checks the first
 * gathering, the later updates and the limits. Tree builds and deletes the files, while Recorder
 * supplies the handlers, which store what arrives under a mutex and wake the waiting test thread.
 * The tests declare the recorder and the queue before the query, so the query is destroyed first
 * and its handlers never point at a dead recorder. A test that checks updates waits for the first
 * gathering before it changes the disk, as otherwise the walk itself could pick the changes up.
 */
#include "platform/Discovery/DiscoveryQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Owns one directory below the temporary folder from construction to destruction.
class Tree {
public:
    Tree() {
        // Process id and counter together keep names apart, both between test processes and
        // between trees in one process: the second tree of process 4242 ends in "4242-2".
        static int counter = 0;
        _root = fs::temp_directory_path() /
                ("quor-discovery-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // Process ids are reused, so a crashed earlier run may have left a directory of this name;
        // its files would turn up as extra matches.
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    ~Tree() {
        // A throwing removal would end the process here, since destructors are noexcept by
        // default.
        std::error_code error;
        fs::remove_all(_root, error);
    }
    const fs::path& root() const { return _root; }
    // Makes missing parent folders and replaces the contents of an existing file, so it serves for
    // both creating and rewriting. The stream is a temporary, closed at the end of its statement,
    // so the contents have been handed to the system when the path is returned.
    fs::path file(const std::string& relative, const std::string& contents = "x") const {
        auto p = _root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }
    fs::path folder(const std::string& relative) const {
        auto p = _root / relative;
        fs::create_directories(p);
        return p;
    }

private:
    fs::path _root;
};

// Gathers what a query reports; tests wait for what they expect, with a bound.
class Recorder {
public:
    // Both handlers capture this, so the recorder must outlive the query they are given to.
    DiscoveryQuery::Handlers handlers() {
        return {[this](const std::vector<DiscoveryItem>& results) {
                    std::lock_guard lock(_mutex);
                    _gatherings.push_back(results);
                    _condition.notify_all();
                },
                [this](const DiscoveryUpdate& update) {
                    std::lock_guard lock(_mutex);
                    // The three sets only grow: a path added in one batch and removed in a later
                    // one stays in both, which lets a test check the whole history whatever the
                    // batch limits were.
                    for (auto& item : update.added)
                        _added.insert(item.path);
                    for (auto& item : update.removed)
                        _removed.insert(item.path);
                    for (auto& item : update.changed)
                        _changed.insert(item.path);
                    ++_updates;
                    _condition.notify_all();
                }};
    }

    // Returns the first gathering, or an empty list after five seconds without one. An empty
    // answer is therefore ambiguous, and a test expecting it must also look at _gatherings.
    std::vector<DiscoveryItem> waitForGathering() {
        std::unique_lock lock(_mutex);
        _condition.wait_for(lock, 5s, [&] { return !_gatherings.empty(); });
        return _gatherings.empty() ? std::vector<DiscoveryItem>{} : _gatherings.front();
    }
    // The condition runs with _mutex held, so it may read the sets directly but must not lock the
    // mutex again. The result is false if it still does not hold after five seconds.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(_mutex);
        return _condition.wait_for(lock, 5s, done);
    }
    // Written by the handlers under _mutex, which is public so that a test can hold it while it
    // reads them.
    std::set<std::string> _added, _removed, _changed;
    std::vector<std::vector<DiscoveryItem>> _gatherings;
    int _updates = 0;
    std::mutex _mutex;

private:
    std::condition_variable _condition;
};

// A set drops order and duplicates, so comparisons through it check only which paths are there.
std::set<std::string> paths(const std::vector<DiscoveryItem>& items) {
    std::set<std::string> result;
    for (auto& item : items)
        result.insert(item.path);
    return result;
}

DiscoveryQuery::Options optionsFor(const fs::path& root) {
    DiscoveryQuery::Options options;
    options.searchScope = root;
    // Plain endings without a dot, compared with the end of the name.
    options.nameSuffixes = {"lrcat", "cocatalog", "photoslibrary"};
    // The .app extension is a package here but not among the suffixes above, which gives the tests
    // a folder that is neither reported nor entered.
    options.isPackage = [](const fs::path& path) {
        auto ext = path.extension().string();
        return ext == ".cocatalog" || ext == ".photoslibrary" || ext == ".app";
    };
    // A short interval keeps the waits for updates short.
    options.notificationBatchingInterval = 20ms;
    return options;
}

} // namespace

TEST(DiscoveryQuery, GathersMatchesOnceWithoutEnteringPackagesSkippedFoldersOrLinks) {
    Tree tree;
    const auto r = tree.root().string();
    tree.file("a/b/Main.lrcat");
    tree.file("a/Main.lrcat-wal"); // ends otherwise
    tree.file("a/NoDotlrcat");     // ends with the letters: the name test has no dot
    tree.file("a/Upper.LRCAT");    // the test is case-sensitive
    tree.file("c/Studio.cocatalog/Studio.cocatalogdb");
    tree.file("c/Studio.cocatalog/Inner/Hidden.lrcat"); // inside a package: not searched
    tree.file("c/Tool.app/Bundled.lrcat");              // a package that is no match is not entered either
    tree.folder("Family.photoslibrary/database");
    tree.file("lost+found/Lost.lrcat");
    tree.file(".Trash-1000/files/Old.lrcat");
    // One link leads to a folder holding a match and the other has a matching name itself; neither
    // may add a result.
    fs::create_directory_symlink(tree.root() / "a", tree.root() / "link");
    fs::create_symlink(tree.root() / "a/b/Main.lrcat", tree.root() / "Link.lrcat");

    Recorder recorder;
    DispatchQueue queue("io.quor.test.discovery");
    auto options = optionsFor(tree.root());
    // Leaves just the walk, so nothing but the first gathering can reach the recorder.
    options.watchForUpdates = false;
    DiscoveryQuery query(options, queue, recorder.handlers());
    ASSERT_TRUE(query.startQuery());
    EXPECT_FALSE(query.startQuery()); // a query runs once
    auto results = recorder.waitForGathering();

    EXPECT_EQ(paths(results), (std::set<std::string>{r + "/Family.photoslibrary", r + "/a/NoDotlrcat",
                                                     r + "/a/b/Main.lrcat", r + "/c/Studio.cocatalog"}));
    // The set comparison above ignores order, so this checks separately that the results arrive
    // sorted by path.
    auto sorted = results;
    std::sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.path < y.path; });
    EXPECT_EQ(results, sorted);
    auto package = std::find_if(results.begin(), results.end(),
                                [](auto& i) { return i.displayName == "Studio.cocatalog"; });
    ASSERT_NE(package, results.end());
    // The package is reported as one item, the folder itself, rather than through the database
    // file inside it.
    EXPECT_TRUE(package->isDirectory);
    EXPECT_EQ(query.results(), results);
}

TEST(DiscoveryQuery, AMissingScopeGathersNothingAndTheEntryBoundEndsTheWalk) {
    Recorder missing;
    DispatchQueue queue("io.quor.test.discovery");
    DiscoveryQuery none(optionsFor("/nonexistent/quor-discovery"), queue, missing.handlers());
    ASSERT_TRUE(none.startQuery());
    EXPECT_TRUE(missing.waitForGathering().empty());
    // Tells a reported empty gathering from a wait that ran out, which would leave the count at 0.
    EXPECT_EQ(missing._gatherings.size(), 1u);

    Tree tree;
    // Each match sits in a folder of its own, so 20 matches lie behind 40 entries, twice the bound
    // set below.
    for (int i = 0; i < 50; ++i)
        tree.file("f" + std::to_string(i) + "/C.lrcat");
    auto options = optionsFor(tree.root());
    options.maximumEntries = 20;
    options.watchForUpdates = false;
    Recorder bounded;
    DiscoveryQuery query(options, queue, bounded.handlers());
    ASSERT_TRUE(query.startQuery());
    EXPECT_LT(bounded.waitForGathering().size(), 20u);
}

TEST(DiscoveryQuery, StoppingDuringTheWalkEndsItAndNoHandlerRunsAfterwards) {
    Tree tree;
    // Many nested folders make the walk long enough for the stop to have a good chance of landing
    // in the middle of it.
    for (int i = 0; i < 300; ++i)
        tree.file("f" + std::to_string(i) + "/g/C.lrcat");
    Recorder recorder;
    DispatchQueue queue("io.quor.test.discovery");
    {
        DiscoveryQuery query(optionsFor(tree.root()), queue, recorder.handlers());
        ASSERT_TRUE(query.startQuery());
        query.stopQuery();
        // A second stop must be accepted and change nothing.
        query.stopQuery();
        EXPECT_FALSE(query.isStarted());
    }
    // The queue is serial, so this empty block runs after whatever the query had already put
    // there.
    queue.sync([] {});
    std::lock_guard lock(recorder._mutex);
    // The walk may have finished before the stop or not, so one gathering and none are both right.
    EXPECT_LE(recorder._gatherings.size(), 1u);
}

TEST(DiscoveryQuery, ReportsAddedRemovedAndChangedItemsInBatches) {
    Tree tree;
    const auto r = tree.root().string();
    tree.file("keep/Keep.lrcat");
    tree.file("gone/Gone.lrcat");
    tree.file("Studio.cocatalog/Studio.cocatalogdb");
    tree.file("old/deep/Moved.lrcat");

    Recorder recorder;
    DispatchQueue queue("io.quor.test.discovery");
    DiscoveryQuery query(optionsFor(tree.root()), queue, recorder.handlers());
    ASSERT_TRUE(query.startQuery());
    // Keep, Gone, Moved and the Studio package. Stopping here on any other count keeps the changes
    // below from being checked against a wrong starting state.
    ASSERT_EQ(recorder.waitForGathering().size(), 4u);
    EXPECT_GT(query.watchCount(), 0u);

    tree.file("new/sub/New.lrcat"); // a new folder is searched
    fs::remove(tree.root() / "gone/Gone.lrcat");
    std::ofstream(tree.root() / "keep/Keep.lrcat", std::ios::app) << "more";
    // Must show up as a change of the package's own path, since the files inside are not items.
    tree.file("Studio.cocatalog/Studio.cocatalogdb", "written"); // inside a package
    // Only the parent folder is renamed, yet the item below it has to be reported as removed at
    // its old path and added at the new one.
    fs::rename(tree.root() / "old", tree.root() / "renamed");
    tree.file("brief/Brief.lrcat"); // appears and goes within one batch
    fs::remove(tree.root() / "brief/Brief.lrcat");

    // The changes may be spread over several batches in any order, so the wait is for the
    // accumulated sets to hold all six.
    ASSERT_TRUE(recorder.waitFor([&] {
        return recorder._added.contains(r + "/new/sub/New.lrcat") &&
               recorder._removed.contains(r + "/gone/Gone.lrcat") &&
               recorder._changed.contains(r + "/keep/Keep.lrcat") &&
               recorder._changed.contains(r + "/Studio.cocatalog") &&
               recorder._removed.contains(r + "/old/deep/Moved.lrcat") &&
               recorder._added.contains(r + "/renamed/deep/Moved.lrcat");
    }));
    std::lock_guard lock(recorder._mutex);
    EXPECT_FALSE(recorder._added.contains(r + "/brief/Brief.lrcat"));
    EXPECT_FALSE(recorder._removed.contains(r + "/brief/Brief.lrcat"));
    // The query keeps its own list up to date: Gone has left, New has come, and Moved stands under
    // its new path.
    EXPECT_EQ(paths(query.results()),
              (std::set<std::string>{r + "/Studio.cocatalog", r + "/keep/Keep.lrcat",
                                     r + "/new/sub/New.lrcat", r + "/renamed/deep/Moved.lrcat"}));
}

TEST(DiscoveryQuery, HeldUpdatesArriveAfterEnablingAndAFolderBeyondTheWatchBudgetIsStillSearched) {
    Tree tree;
    const auto r = tree.root().string();
    tree.file("a/A.lrcat");
    tree.file("b/B.lrcat");
    auto options = optionsFor(tree.root());
    // Enough for the scope but not for a and b, whose files the first walk must find all the same.
    options.maximumWatches = 1;
    Recorder recorder;
    DispatchQueue queue("io.quor.test.discovery");
    DiscoveryQuery query(options, queue, recorder.handlers());
    ASSERT_TRUE(query.startQuery());
    EXPECT_EQ(recorder.waitForGathering().size(), 2u);
    EXPECT_EQ(query.watchCount(), 1u); // only the scope itself

    query.disableUpdates();
    // Written straight into the scope, the one folder that is watched.
    tree.file("c.lrcat");
    // Five batching intervals of 20 ms, so an update that was not being held back would have had
    // time to arrive.
    std::this_thread::sleep_for(100ms);
    {
        std::lock_guard lock(recorder._mutex);
        EXPECT_EQ(recorder._updates, 0);
    }
    query.enableUpdates();
    EXPECT_TRUE(recorder.waitFor([&] { return recorder._added.contains(r + "/c.lrcat"); }));
}

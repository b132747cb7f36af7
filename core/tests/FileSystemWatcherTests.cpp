/*
 * Exercises PathEventWatcher with real file changes and, in one test, with a batch passed in by
 * hand. watch needs paths; it then stores the callback and opens a stream, and a further call
 * changes nothing. New paths given while watching move the watcher to them under the same
 * callback, whereas stop and start pause and resume the stream. Events arrive asynchronously, so
 * Received collects them under a lock and tests wait on it with a time limit.
 */
#include "core/FileSystem/PathEventWatcher.h"
#include "platform/FileEvents/FileEventFlags.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void append(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

// Keeps each callback call as its own batch, so tests can check the grouping as well as the
// events. The callback holds a pointer to this object, which must therefore outlive event
// delivery. Tests with a running stream declare it before the watcher, so the watcher is destroyed
// first.
class Received {
public:
    PathEventWatcher::OnChangeCallback callback() {
        return [this](const std::vector<FileEvent>& events) {
            std::lock_guard lock(_mutex);
            _calls.push_back(events);
            _changed.notify_all();
        };
    }

    // Waits (bounded) for a call holding an event of `path` with exactly `flag`.
    bool waitFor(const fs::path& path, std::uint32_t flag, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(_mutex);
        // The predicate searches all calls so far, so an event that came before the wait is found
        // at once and a spurious wakeup does no harm. Flags are compared for equality, not bit by
        // bit: an event that carries one more flag does not count.
        return _changed.wait_for(lock, timeout, [&] {
            for (const auto& call : _calls)
                for (const auto& event : call)
                    if (event.eventPath == path.string() && event.eventFlag == flag)
                        return true;
            return false;
        });
    }

    std::vector<std::vector<FileEvent>> calls() const {
        // The copy is made under the lock, so a test can read it while further events arrive.
        std::lock_guard lock(_mutex);
        return _calls;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::vector<FileEvent>> _calls;
};

class PathEventWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = PrivateTemporaryDirectory::shared().makeUniqueDirectory("PathEventWatcherTest.");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path folder;
};

// A write to an existing file is expected to carry exactly these three flags: 0x10000, 0x1000 and
// 0x400 add up to 0x11400.
constexpr std::uint32_t contentChange = kFSEventStreamEventFlagItemIsFile |
                                        kFSEventStreamEventFlagItemModified |
                                        kFSEventStreamEventFlagItemInodeMetaMod;

} // namespace

TEST_F(PathEventWatcherTest, AFileWrittenBelowAWatchedFolderReachesTheCallbackAs0x11400) {
    static_assert(contentChange == 0x11400);
    const fs::path file = folder / "Catalog.lrcat";
    // The file is created before watching starts, so that the later append is a plain change. An
    // event that also said "created" would not match the exact flags.
    append(file, "x");
    Received received;
    PathEventWatcher watcher(std::vector<std::string>{folder.string()});
    watcher.watch(received.callback());
    ASSERT_NE(watcher.stream(), nullptr);

    append(file, "y");

    EXPECT_TRUE(received.waitFor(file, 0x11400));
}

TEST_F(PathEventWatcherTest, StartAndStopWithoutAStreamAndWatchWithoutPathsDoNothing) {
    PathEventWatcher watcher;
    watcher.start();
    watcher.stop();
    // Without paths there is no stream, and start and stop have to cope with the null pointer.
    EXPECT_EQ(watcher.stream(), nullptr);

    Received received;
    watcher.watch(received.callback());
    EXPECT_EQ(watcher.stream(), nullptr);
    EXPECT_FALSE(watcher.onChangeCallback()); // not stored either

    // Paths given while not watching start nothing.
    watcher.setWatchingPaths(std::vector<std::string>{folder.string()});
    EXPECT_EQ(watcher.stream(), nullptr);
}

TEST_F(PathEventWatcherTest, ASecondWatchKeepsTheFirstCallback) {
    const fs::path file = folder / "file.txt";
    append(file, "x");
    Received first;
    Received second;
    PathEventWatcher watcher(std::vector<std::string>{file.string()});
    watcher.watch(first.callback());
    FileEventStream* const stream = watcher.stream();
    watcher.watch(second.callback());
    // The same pointer shows that the second watch did not even restart the stream.
    EXPECT_EQ(watcher.stream(), stream);

    append(file, "y");
    EXPECT_TRUE(first.waitFor(file, 0x11400));
    // Checked only after the first receiver has got the event, so the empty list is not just a
    // matter of looking too early.
    EXPECT_TRUE(second.calls().empty());
}

TEST_F(PathEventWatcherTest, NewPathsWhileWatchingRestartOnThemWithTheSameCallback) {
    const fs::path before = folder / "before";
    const fs::path after = folder / "after";
    fs::create_directories(before);
    fs::create_directories(after);
    append(after / "file.txt", "x");
    Received received;
    PathEventWatcher watcher(std::vector<std::string>{before.string()});
    watcher.watch(received.callback());
    ASSERT_NE(watcher.stream(), nullptr);

    watcher.setWatchingPaths(std::vector<std::string>{after.string()});
    ASSERT_NE(watcher.stream(), nullptr);
    // The stream takes the new list in place of the old one; the folder watched before is no
    // longer in it.
    EXPECT_EQ(watcher.stream()->paths(), std::vector<fs::path>{after});
    append(after / "file.txt", "y");
    EXPECT_TRUE(received.waitFor(after / "file.txt", 0x11400));

    // No paths: the stream is discarded and nothing starts.
    watcher.setWatchingPaths(std::nullopt);
    EXPECT_EQ(watcher.stream(), nullptr);
}

TEST_F(PathEventWatcherTest, AnAbandonedInPlaceChangeRestartsNothing) {
    Received received;
    PathEventWatcher watcher(std::vector<std::string>{folder.string()});
    watcher.watch(received.callback());
    FileEventStream* const stream = watcher.stream();

    // The path is added before the throw, so an edit made directly on the stored list would show
    // up in watchingPaths below. The list is adopted, and the stream restarted, only if the
    // function returns normally.
    EXPECT_THROW(watcher.modifyWatchingPaths([](auto& paths) {
        paths->push_back("/elsewhere");
        throw std::runtime_error("abandoned");
    }),
                 std::runtime_error);
    EXPECT_EQ(watcher.stream(), stream);
    EXPECT_EQ(watcher.watchingPaths(), std::vector<std::string>{folder.string()});

    // The folder "more" is never created; the stream lists its path all the same.
    watcher.modifyWatchingPaths([&](auto& paths) { paths->push_back((folder / "more").string()); });
    EXPECT_EQ(watcher.watchingPaths()->size(), 2u);
    ASSERT_NE(watcher.stream(), nullptr);
    EXPECT_EQ(watcher.stream()->paths().size(), 2u);
}

TEST_F(PathEventWatcherTest, ABatchBecomesOneCallInOrderAndIsDroppedWithoutCallback) {
    PathEventWatcher watcher;
    const std::vector<FileEventStream::Event> batch{{"/a", 0x100, 7}, {"/b", 0x11400, 8}, {"/c", 0x200, 9}};
    watcher.innerEventCallback(batch); // no callback: dropped

    Received received;
    // Setting the callback directly opens no stream, so the only events this test can receive are
    // those it passes in itself.
    watcher.setOnChangeCallback(received.callback());
    watcher.innerEventCallback(batch);
    const auto calls = received.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<FileEvent>{{"/a", 0x100, 7}, {"/b", 0x11400, 8}, {"/c", 0x200, 9}}));
}

TEST_F(PathEventWatcherTest, StopPausesAndStartResumesDelivery) {
    const fs::path file = folder / "file.txt";
    append(file, "x");
    Received received;
    PathEventWatcher watcher(std::vector<std::string>{folder.string()});
    watcher.watch(received.callback());
    watcher.stop();
    // Stopping keeps the stream object and its paths, which is why start can resume without
    // another watch call.
    EXPECT_FALSE(watcher.stream()->isStarted());
    // This write falls into the pause and is still expected after start, so a pause delays changes
    // but must not lose them.
    append(file, "y");
    watcher.start();
    EXPECT_TRUE(received.waitFor(file, 0x11400));
}

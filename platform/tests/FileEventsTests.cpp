/*
 * Makes real changes on disk and checks which paths and flags a FileEventStream delivers for them.
 * Collector stores the batches under a mutex while the test thread waits, with a time limit, for
 * an event that fits. Most tests prepare their files, start the stream and only then make the
 * change, because what exists before the start is not news. To show that something is not
 * delivered, they first wait for a later or parallel event that proves the change had its chance.
 * Tests declare the collector before the stream, and the fixture owns the queue, so both outlive
 * the callbacks.
 */
#include "platform/FileEvents/FileEventStream.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Event = FileEventStream::Event;

namespace {

// The exact flags expected for a write to an existing file. Tests compare with ==, so an
// additional flag, such as the one for a creation, fails the match; waitForFlags would let it
// pass.
constexpr FSEventStreamEventFlags contentChange = 0x11400;

// Creates the file if it is missing, so the same call stands for a creation or a content change
// depending on what was there before. The stream closes on return, so the text has been written by
// then.
void append(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

// Collects every delivered batch; tests wait for the event they expect, with a bound.
class Collector {
public:
    // The callback captures this, so the collector must live longer than the stream that calls it.
    FileEventStream::Callback callback() {
        return [this](const std::vector<Event>& events) {
            std::lock_guard lock(_mutex);
            _batches.push_back(events);
            _changed.notify_all();
        };
    }

    // Searches the batches from the very first on each wake-up, so an event that came before the
    // call counts too. The matcher runs with _mutex held and must not call back into the
    // collector, which would lock it twice.
    bool waitFor(const std::function<bool(const Event&)>& matches, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] {
            for (const auto& batch : _batches)
                for (const auto& event : batch)
                    if (matches(event))
                        return true;
            return false;
        });
    }

    // Asks for at least these flags; the event may carry others, as when several changes to one
    // path are merged.
    bool waitForFlags(const fs::path& path, FSEventStreamEventFlags flags,
                      std::chrono::milliseconds timeout = 5s) {
        return waitFor([&](const Event& e) { return e.path == path.string() && (e.flags & flags) == flags; },
                       timeout);
    }

    // Returns a copy made under the lock, so a test can walk through it while further batches
    // arrive.
    std::vector<std::vector<Event>> batches() const {
        std::lock_guard lock(_mutex);
        return _batches;
    }

    std::vector<Event> events() const {
        std::vector<Event> all;
        // Goes through batches() instead of locking here: the mutex is not recursive, and the copy
        // lives until the loop ends.
        for (const auto& batch : batches())
            all.insert(all.end(), batch.begin(), batch.end());
        return all;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::vector<Event>> _batches;
};

// Gives each test its own watched folder and a serial delivery queue. Streams are locals of the
// test body, so they are gone before TearDown deletes the folder and cannot report that deletion.
class FileEventStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = PrivateTemporaryDirectory::shared().makeUniqueDirectory("FileEventStreamTest.");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path folder;
    DispatchQueue queue{"test.fileevents"};
};

} // namespace

TEST_F(FileEventStreamTest, WritingAFileBelowAWatchedFolderArrivesAsExactlyFileModifiedInodeMetaMod) {
    const fs::path file = folder / "catalog.db";
    // The file exists before the stream starts, so the later append is a content change and not a
    // creation.
    append(file, "start");
    Collector collector;
    FileEventStream stream({folder}, queue, collector.callback());
    ASSERT_TRUE(stream.start());

    append(file, "more");

    EXPECT_TRUE(collector.waitFor(
        [&](const Event& e) { return e.path == file.string() && e.flags == contentChange; }));
}

TEST_F(FileEventStreamTest, CreationsRemovalsRenamesAndAttributeChangesCarryTheirOwnFlags) {
    const fs::path removed = folder / "removed.txt";
    const fs::path renamedFrom = folder / "old-name.txt";
    const fs::path renamedTo = folder / "new-name.txt";
    const fs::path touched = folder / "touched.txt";
    // These three must exist beforehand, so that the stream sees only their removal, rename or
    // change of permissions.
    append(removed, "x");
    append(renamedFrom, "x");
    append(touched, "x");
    Collector collector;
    FileEventStream stream({folder}, queue, collector.callback());
    ASSERT_TRUE(stream.start());

    struct Case {
        std::string what;
        std::function<void()> change;
        fs::path path;
        FSEventStreamEventFlags flags;
    };
    // The rows run in order and build on one another. One rename produces two events, so the row
    // for the new name has an empty change and just waits for the second event of the row before
    // it.
    const std::vector<Case> cases{
        {"file created", [&] { append(folder / "created.txt", "x"); }, folder / "created.txt",
         kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsFile},
        {"folder created", [&] { fs::create_directory(folder / "Folder"); }, folder / "Folder",
         kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsDir},
        {"link created", [&] { fs::create_symlink("created.txt", folder / "link"); }, folder / "link",
         kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsSymlink},
        {"file removed", [&] { fs::remove(removed); }, removed,
         kFSEventStreamEventFlagItemRemoved | kFSEventStreamEventFlagItemIsFile},
        {"renamed: old name", [&] { fs::rename(renamedFrom, renamedTo); }, renamedFrom,
         kFSEventStreamEventFlagItemRenamed | kFSEventStreamEventFlagItemIsFile},
        {"renamed: new name", [] {}, renamedTo,
         kFSEventStreamEventFlagItemRenamed | kFSEventStreamEventFlagItemIsFile},
        {"permissions changed",
         [&] { fs::permissions(touched, fs::perms::owner_read | fs::perms::owner_write); }, touched,
         kFSEventStreamEventFlagItemInodeMetaMod | kFSEventStreamEventFlagItemIsFile},
    };
    // Each change is waited for before the next is made, so a missing event is blamed on the right
    // row.
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(collector.waitForFlags(c.path, c.flags)) << c.what;
    }
    // An attribute change alone is no content change.
    for (const auto& event : collector.events()) {
        // Only the permissions row touches this file after the start, so a modified flag on it
        // could come from nowhere else.
        if (event.path == touched.string()) {
            EXPECT_EQ(event.flags & kFSEventStreamEventFlagItemModified, 0u);
        }
    }
}

TEST_F(FileEventStreamTest, FoldersCreatedLaterAreWatchedAndWhatWasPutInThemFirstIsReported) {
    Collector collector;
    FileEventStream stream({folder}, queue, collector.callback());
    ASSERT_TRUE(stream.start());

    // The file may be written before the new folders' watches exist: it must still be reported.
    const fs::path deep = folder / "a" / "b" / "c";
    // Makes three levels at once: by the time the stream learns of the first, the deeper ones and
    // the file may already be there, with no events of their own to come.
    fs::create_directories(deep);
    append(deep / "early.jpg", "x");
    EXPECT_TRUE(collector.waitForFlags(deep / "early.jpg", kFSEventStreamEventFlagItemCreated));

    // Once watched, a later write is a plain content change.
    append(deep / "early.jpg", "more");
    EXPECT_TRUE(collector.waitFor(
        [&](const Event& e) { return e.path == (deep / "early.jpg").string() && e.flags == contentChange; }));

    // A folder moved in is watched too; one moved out is not reported any more.
    const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside");
    // A sibling of the watched folder, so this creation goes unseen, and the rename below stays
    // within one parent directory.
    fs::create_directories(outside / "inner");
    fs::rename(outside / "inner", folder / "movedIn");
    // Waits until the move has been reported before writing inside the folder.
    EXPECT_TRUE(collector.waitForFlags(folder / "movedIn", kFSEventStreamEventFlagItemRenamed));
    append(folder / "movedIn" / "photo.jpg", "x");
    EXPECT_TRUE(collector.waitForFlags(folder / "movedIn" / "photo.jpg", kFSEventStreamEventFlagItemCreated));
    // Lies beside the test's folder, so TearDown would not remove it.
    fs::remove_all(outside);
}

TEST_F(FileEventStreamTest, AWatchedFileIsReportedThroughItsFolderAndItsNeighboursAreNot) {
    const fs::path database = folder / "Catalog.lrcat";
    const fs::path wal = folder / "Catalog.lrcat-wal"; // does not exist yet
    const fs::path neighbour = folder / "Catalog.lrcat-journal";
    append(database, "x");
    Collector collector;
    // Starting with a path that does not exist yet must work: the -wal file is created later and
    // has to be reported then.
    FileEventStream stream({database, wal}, queue, collector.callback());
    ASSERT_TRUE(stream.start());

    // Written before the database, so by the time the database event is in, an event for the
    // neighbour would have been due as well. Its name begins with the watched file's full name, so
    // comparing by prefix would wrongly let it through.
    append(neighbour, "x");
    append(database, "y");
    ASSERT_TRUE(collector.waitFor(
        [&](const Event& e) { return e.path == database.string() && e.flags == contentChange; }));
    append(wal, "x");
    EXPECT_TRUE(
        collector.waitForFlags(wal, kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsFile));

    for (const auto& event : collector.events())
        EXPECT_NE(event.path, neighbour.string());
}

TEST_F(FileEventStreamTest, EveryPathAppearsOnceInABatchAndIdsGrow) {
    const fs::path file = folder / "file.txt";
    append(file, "x");
    Collector collector;
    FileEventStream::Options options;
    // Long enough for many of the writes below to fall into one batch, where they have to be
    // merged into a single event for the path.
    options.latency = 50ms;
    FileEventStream stream({folder}, queue, collector.callback(), options);
    ASSERT_TRUE(stream.start());

    for (int i = 0; i < 20; ++i)
        append(file, "y");
    // Marks the end: once this creation has arrived, the writes before it have been through the
    // stream.
    append(folder / "last.txt", "x");
    ASSERT_TRUE(collector.waitForFlags(folder / "last.txt", kFSEventStreamEventFlagItemCreated));

    // Kept across the batches, so ids must grow over the whole run and not just within a batch.
    FSEventStreamEventId previous = 0;
    for (const auto& batch : collector.batches()) {
        std::set<std::string> paths;
        for (const auto& event : batch) {
            // insert reports false in second for a path already in the set. The set starts empty
            // for each batch, so the same file may well come up again in a later one.
            EXPECT_TRUE(paths.insert(event.path).second) << event.path << " twice in one batch";
            EXPECT_GT(event.eventId, previous);
            previous = event.eventId;
        }
    }
}

TEST_F(FileEventStreamTest, AStoppedStreamHoldsItsEventsAndDeliversThemOnStart) {
    const fs::path file = folder / "file.txt";
    append(file, "x");
    Collector collector;
    FileEventStream stream({folder}, queue, collector.callback());
    ASSERT_TRUE(stream.start());
    // Stopping pauses the stream but keeps its watches, which is why the writes made meanwhile can
    // still be delivered.
    stream.stop();
    EXPECT_FALSE(stream.isStarted());

    append(file, "y");
    // A second stream on the same file proves the change has been reported by the kernel.
    Collector probe;
    {
        // Ends with this block, leaving the stopped stream as the only one when the collector is
        // checked.
        FileEventStream probeStream({file}, queue, probe.callback());
        ASSERT_TRUE(probeStream.start());
        append(file, "z");
        ASSERT_TRUE(probe.waitForFlags(file, kFSEventStreamEventFlagItemModified));
    }
    // The probe has seen a write by now, so an empty collector means the events are held back, not
    // merely late.
    EXPECT_TRUE(collector.events().empty());

    ASSERT_TRUE(stream.start());
    EXPECT_TRUE(collector.waitFor(
        [&](const Event& e) { return e.path == file.string() && e.flags == contentChange; }));
}

TEST_F(FileEventStreamTest, FoldersBeyondTheWatchLimitAreLoggedAndReportedForScanning) {
    // Nine folders counting the root, against a limit of two watches.
    for (const char* name : {"one", "two", "three", "four"})
        fs::create_directories(folder / name / "inner");
    auto logger = std::make_shared<Logger>("test");
    // Keeps the messages in memory so that the warning can be searched for below.
    auto log = std::make_shared<MemoryLogDestination>();
    logger->addDestination(log);
    Collector collector;
    FileEventStream::Options options;
    options.maximumWatches = 2;
    options.logger = logger;
    FileEventStream stream({folder}, queue, collector.callback(), options);
    ASSERT_TRUE(stream.start());
    EXPECT_LE(stream.watchCount(), 2u);

    // Compared with ==, so the event must be a pure request to scan, without any item flags mixed
    // in.
    EXPECT_TRUE(
        collector.waitFor([](const Event& e) { return e.flags == kFSEventStreamEventFlagMustScanSubDirs; }));
    bool logged = false;
    for (const auto& message : log->messages())
        logged = logged || message.find("limit of file watches") != std::string::npos;
    EXPECT_TRUE(logged);

    // The folders that are watched still report.
    append(folder / "top.txt", "x");
    // The file lies directly in the root, which must be among the folders that got a watch.
    EXPECT_TRUE(collector.waitForFlags(folder / "top.txt", kFSEventStreamEventFlagItemCreated));
}

TEST_F(FileEventStreamTest, UnwatchablePathsAndRemovedRootsAreReportedNotFatal) {
    // The parent folder is missing too, so there is not even a folder through which the file could
    // be watched. The stream still has to start, and to name this path for scanning.
    const fs::path missing = folder / "no-such-folder" / "Catalog.db";
    const fs::path root = folder / "root";
    fs::create_directory(root);
    Collector collector;
    auto logger = std::make_shared<Logger>("test");
    logger->addDestination(std::make_shared<MemoryLogDestination>());
    FileEventStream::Options options;
    options.logger = logger;
    FileEventStream stream({missing, root}, queue, collector.callback(), options);
    ASSERT_TRUE(stream.start());
    EXPECT_TRUE(collector.waitForFlags(missing, kFSEventStreamEventFlagMustScanSubDirs));

    fs::remove_all(root);
    // Losing the watched folder itself is reported on the root's own path, with a flag different
    // from that of an item removed below it.
    EXPECT_TRUE(collector.waitForFlags(root, kFSEventStreamEventFlagRootChanged));
}

TEST_F(FileEventStreamTest, TheCallbackMayStopOrDestroyItsOwnStream) {
    const fs::path file = folder / "file.txt";
    append(file, "x");

    std::atomic<int> calls{0};
    std::unique_ptr<FileEventStream> stream;
    DispatchSemaphore done(0);
    // The callback refers to the stream variable, not to a copy, so it can stop and destroy the
    // very stream that is calling it.
    stream = std::make_unique<FileEventStream>(
        std::vector<fs::path>{folder}, queue, [&](const std::vector<Event>&) {
            ++calls;
            // Called from inside the callback, so it must not wait for running callbacks to end:
            // it would be waiting for itself.
            stream->stop();
            stream.reset(); // destroys the stream from inside its own callback
            done.signal();
        });
    ASSERT_TRUE(stream->start());
    append(file, "y");
    ASSERT_TRUE(done.wait(5s));
    append(file, "z");
    // Lets anything already queued run before the count is read; a delivery after the destruction
    // would make it 2.
    queue.sync([] {});
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(FileEventStreamTest, StopWaitsForARunningCallbackAndNothingIsDeliveredAfterwards) {
    const fs::path file = folder / "file.txt";
    append(file, "x");
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::atomic<int> callsAfterStop{0};
    std::atomic<bool> stopped{false};
    DispatchSemaphore entered(0);
    // On a concurrent queue callbacks may overlap, so the stop cannot lean on the order of a
    // serial queue.
    DispatchQueue delivery("test.concurrent", DispatchQueue::Attributes::concurrent);
    FileEventStream stream({folder}, delivery, [&](const std::vector<Event>&) {
        if (stopped)
            ++callsAfterStop;
        // exchange returns the old value, so only the first callback gets in here; later ones
        // neither signal nor sleep.
        if (!inside.exchange(true)) {
            entered.signal();
            // Keeps the callback running while the test thread, just released by the signal, calls
            // stop().
            std::this_thread::sleep_for(100ms);
            finished = true;
        }
    });
    ASSERT_TRUE(stream.start());
    append(file, "y");
    ASSERT_TRUE(entered.wait(5s));
    stream.stop();
    // Set only after stop() has returned, so callsAfterStop counts callbacks that begin when none
    // may begin any more.
    stopped = true;
    // Would still be false if stop() had returned during the callback's 100 ms sleep.
    EXPECT_TRUE(finished.load());

    // A second stream on the same folder sees the next write: by then the stopped stream had every
    // chance to deliver it too, and whatever it might have handed its queue has run.
    Collector control;
    FileEventStream witness({folder}, queue, control.callback());
    ASSERT_TRUE(witness.start());
    append(file, "z");
    ASSERT_TRUE(control.waitFor([&](const Event& e) { return e.path == file.string(); }));
    // A barrier waits for the blocks queued before it; on this concurrent queue a plain sync could
    // run beside them.
    delivery.barrierSync([] {});
    EXPECT_EQ(callsAfterStop.load(), 0);
    witness.stop();
}

namespace {

// Threads of this process whose name is the watching thread's.
int watchingThreads() {
    // Linux lists each thread of the process as a folder here, with its name in comm. The kernel
    // keeps at most 15 characters of a name, exactly the length of the one compared below; a
    // longer name would be cut and never match.
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // Strips the line end, so the comparison is exact. If a thread ends before its file is
        // read, the name stays empty and is not counted.
        std::getline(comm, name);
        count += name == "quor.fileevents" ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(FileEventStreamTest, TheWatchingThreadEndsAndIsJoinedWhenTheStreamGoes) {
    // The checks compare with this count, so watching threads that exist already do not disturb
    // them.
    const int before = watchingThreads();
    {
        Collector collector;
        FileEventStream stream({folder}, queue, collector.callback());
        ASSERT_TRUE(stream.start());
        EXPECT_EQ(watchingThreads(), before + 1);
        stream.stop(); // a paused stream still owns its thread
        EXPECT_EQ(watchingThreads(), before + 1);
    }
    // Joined in the destructor: gone the moment the stream is.
    EXPECT_EQ(watchingThreads(), before);

    // A stream never started has no thread at all.
    {
        // Built and destroyed without start(): the destructor must cope with there being no thread
        // to join.
        FileEventStream idle({folder}, queue, [](const std::vector<Event>&) {});
    }
    EXPECT_EQ(watchingThreads(), before);
}

// The volume list the browser offers, and the deep scan's walk.

#include "app/src/UI/VolumeBrowser/DeepScan.h"
#include "app/src/VolumeBrowserQuery/VolumeBrowserQuery.h"
#include "app/tests/support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// A mountinfo row for the root mount. It ends in a newline so that a test can append further rows,
// and every table written here begins with it, which is why "/" stays in each expected list.
const char* kRoot = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n";

// Sorted, so that the expectations do not depend on the order in which the query lists its
// volumes. "/" sorts before "Card" by byte value.
std::vector<std::string> names(const std::vector<CatalogVolume>& volumes) {
    std::vector<std::string> result;
    for (const auto& volume : volumes)
        result.push_back(volume.localizedName());
    std::sort(result.begin(), result.end());
    return result;
}

// Volumes made from the mount alone, so that the test does not depend on this machine's disks.
std::optional<CatalogVolume> volumeOf(const MountedVolume& mounted) {
    // An empty result stands for a volume without a usable UUID; the query is expected to log it
    // as an error and leave it out.
    if (mounted.name == "NoUUID")
        return std::nullopt;
    // Only the last part of the source is kept: /dev/sdc1 gives "sdc1", the form the hand-made
    // volumes below use too.
    return CatalogVolume(mounted.uuid, mounted.name, fs::path(mounted.source).filename().string());
}

// Replaces the main executor with a manual one, so that work posted to it runs only when a test
// drains it. The destructor body runs before the members are destroyed, so the global executor is
// reset while this one still exists.
struct Tracking : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TemporaryFolder folder;
    RecordingLogger log;
    // Only a path: a test writes the table before it calls makeQuery(). The member must stay below
    // folder, since members are initialised in declaration order.
    fs::path table = folder.path() / "mountinfo";

    Tracking() { setMainExecutor(executor); }
    ~Tracking() override { setMainExecutor(nullptr); }

    std::unique_ptr<VolumeBrowserQuery> makeQuery() {
        VolumeBrowserQuery::Options options;
        options.monitor.mountInfo = table;
        options.monitor.devDisk = folder.path();
        options.monitor.user = "ann";
        options.makeVolume = volumeOf;
        options.logger = log.logger;
        // Without following, a changed table is picked up when the test calls refresh().
        options.follow = false;
        return std::make_unique<VolumeBrowserQuery>(options);
    }
};

} // namespace

TEST_F(Tracking, followsMountsAndCompletedUnmounts) {
    write(table, std::string(kRoot) + "40 22 8:17 / /mnt/NoUUID rw - vfat /dev/sdb1 rw\n");
    auto query = makeQuery();
    std::vector<std::vector<std::string>> published;
    // Subscribing delivers the current list at once, so one entry is expected before any refresh
    // or drain.
    auto subscription = query->observable.asObservable().subscribe(
        [&](const std::vector<CatalogVolume>& list) { published.push_back(names(list)); });
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0], (std::vector<std::string>{"/"}));
    const auto errors = log.lines(LogLevel::error);
    EXPECT_EQ(errors, (std::vector<std::string>{"Skipping volume /mnt/NoUUID because it has no valid UUID"}));

    // The new table replaces the old one whole: the NoUUID row goes, and a card and a loop-mounted
    // snap arrive together. Only the card may be listed; the snap leaves just a "skipped" line in
    // the log.
    write(table, std::string(kRoot) + "41 22 8:33 / /media/ann/Card rw - exfat /dev/sdc1 rw\n"
                                      "42 22 7:1 / /snap/app/1 ro - squashfs /dev/loop1 ro\n");
    query->refresh();
    executor->drain();
    EXPECT_EQ(published.back(), (std::vector<std::string>{"/", "Card"}));
    const auto infos = log.lines(LogLevel::info);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "volume did mount: /snap/app/1 (skipped)"), infos.end());

    // The unmount carries the volume made at mount time.
    write(table, kRoot);
    query->refresh();
    executor->drain();
    EXPECT_EQ(published.back(), (std::vector<std::string>{"/"}));
    const auto later = log.lines(LogLevel::info);
    EXPECT_NE(std::find(later.begin(), later.end(), "volume : Card event: VolumeUnmounted"), later.end());

    // An unmount of a volume that is not listed changes nothing and still publishes.
    const auto count = published.size();
    // The count is checked straight after this call without draining, so handle() has to publish
    // before it returns.
    query->handle(CatalogVolume("GONE", std::string("Gone"), std::string("sdz1")),
                  VolumeEvent::VolumeUnmounted);
    EXPECT_EQ(published.size(), count + 1);
    const auto debug = log.lines(LogLevel::debug);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "No Volume Found"), debug.end());
    // The callback refers to published, which is destroyed before query, so the subscription must
    // end first.
    subscription.dispose();
}

TEST_F(Tracking, aVolumeMountedAgainKeepsOneEntry) {
    write(table, kRoot);
    auto query = makeQuery();
    const CatalogVolume card("CARD", std::string("Card"), std::string("sdc1"));
    query->handle(card, VolumeEvent::VolumeMounted);
    query->handle(card, VolumeEvent::VolumeMounted);
    // One entry for "/" from the table and one for the card; appending the second mount would give
    // three. The published value must agree with the query's own list.
    EXPECT_EQ(query->volumes().size(), 2u);
    EXPECT_EQ(query->observable.value().size(), 2u);
}

// As root, in a mount namespace of its own: a tmpfs mounted in a volume root enters the list and
// leaves it when it is unmounted, through the kernel's own notification; the deep scan does not
// cross into it. The test runs itself again as a fresh process that enters the namespace (a fork of
// this threaded process would not do under the thread sanitizer).
TEST(TrackingAsRoot, aTmpfsInAVolumeRootEntersAndLeavesTheList) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace";
    // The variable marks the child. Without it the child would spawn yet another process instead
    // of running the checks.
    if (!std::getenv("QUOR_TEST_IN_OWN_MOUNT_NAMESPACE")) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        // Must be kept in step with the suite and test name, since a filter that matches nothing
        // runs nothing.
        std::string filter = "--gtest_filter=TrackingAsRoot.aTmpfsInAVolumeRootEntersAndLeavesTheList";
        char* arguments[] = {self.data(), filter.data(), nullptr};
        std::vector<std::string> environment = {"QUOR_TEST_IN_OWN_MOUNT_NAMESPACE=1"};
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        // Pointers are taken only once environment is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling. The list ends in a null, as
        // posix_spawn requires.
        std::vector<char*> pointers;
        for (auto& variable : environment)
            pointers.push_back(variable.data());
        pointers.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, pointers.data()), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child exited normally, not if a signal ended
        // it. A failed expectation in the child gives a non-zero status.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return;
    }
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    // A new namespace still shares mount propagation with the old one. Making the whole tree
    // private keeps the mounts below from reaching the host.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    // The process id keeps the name unique, and listed() looks for that name. The directory itself
    // is on the ordinary file system, which the namespace does not isolate, so it is removed at
    // the end.
    const fs::path point = fs::path("/mnt") / ("quor-test-" + std::to_string(::getpid()));
    fs::create_directories(point);
    {
        // The monitor options and follow keep their defaults here, unlike in the fixture. The
        // inner block destroys the query before the executor is reset.
        VolumeBrowserQuery::Options options;
        options.makeVolume = volumeOf;
        VolumeBrowserQuery query(options);
        const auto listed = [&] {
            for (const auto& volume : query.observable.value())
                if (volume.localizedName() == point.filename().string())
                    return true;
            return false;
        };
        EXPECT_FALSE(listed());
        ASSERT_EQ(::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m"), 0);
        EXPECT_TRUE(executor->runUntil(listed, std::chrono::seconds(10)));

        // The deep scan stays on the device of its root.
        TemporaryFolder tree;
        fs::create_directories(tree.path() / "sub");
        write(tree.path() / "Here.lrcat", "x");
        ASSERT_EQ(::mount("tmpfs", (tree.path() / "sub").c_str(), "tmpfs", 0, "size=1m"), 0);
        // Written after the mount, so the file lies on the tmpfs and not in the folder beneath it.
        write(tree.path() / "sub" / "Inside.lrcat", "x");
        std::vector<std::string> found;
        std::atomic<bool> running{true};
        deepScanWalk(
            tree.path().string(), {{"lrcat"}, nullptr, nullptr, nullptr}, running,
            [&](const std::string& path, std::size_t) { found.push_back(fs::path(path).filename()); });
        EXPECT_EQ(found, std::vector<std::string>{"Here.lrcat"});
        ::umount2((tree.path() / "sub").c_str(), MNT_DETACH);

        // A plain unmount fails as busy if anything still holds a file open there, so this also
        // shows that following the mounts does not pin the volume.
        EXPECT_EQ(::umount2(point.c_str(), 0), 0);
        EXPECT_TRUE(executor->runUntil([&] { return !listed(); }, std::chrono::seconds(10)));
    }
    fs::remove(point);
    setMainExecutor(nullptr);
}

TEST(DeepScanWalk, findsCatalogsByExactExtensionAndSkipsWhatItMustNotEnter) {
    TemporaryFolder tree;
    const fs::path root = tree.path();
    write(root / "Travel.lrcat", "x");
    write(root / "TRAVEL.LRCAT", "x"); // capitals: no match
    fs::create_directories(root / ".hidden");
    write(root / ".hidden" / "Secret.lrcat", "x"); // hidden folders are not entered
    write(root / ".Dot.lrcat", "x");               // hidden entries are not reported
    fs::create_directories(root / "Lib.photoslibrary" / "inner");
    write(root / "Lib.photoslibrary" / "inner" / "In.lrcat", "x"); // packages are reported, not entered
    fs::create_directories(root / "Machine.backupdb" / "x");
    write(root / "Machine.backupdb" / "x" / "Old.lrcat", "x"); // backup folders are not entered
    fs::create_directories(root / "plain" / "deeper");
    write(root / "plain" / "deeper" / "Deep.ivc", "x");
    fs::create_directories(root / "NoExtension");
    // Opening a FIFO for reading blocks until a writer appears, so a walk that opened it would
    // hang.
    ASSERT_EQ(::mkfifo((root / "plain" / "Pipe.lrcat").c_str(), 0600), 0); // reported by name, never opened
    fs::create_symlink(".", root / "plain" / "loop");                      // a link loop is not followed
    // Matches by its own name although it points to a folder. If it were followed, Deep.ivc would
    // be found a second time beneath it.
    fs::create_symlink(root / "plain", root / "Linked.lrcat");

    // 300 levels below the root, a catalog at the bottom.
    fs::path deep = root / "d";
    // One-letter names add only about 600 characters, far below the path limit of 4096, so the
    // test strains depth and not path length.
    for (int level = 0; level < 300; ++level)
        deep /= "d";
    fs::create_directories(deep);
    write(deep / "Bottom.lrcat", "x");

    std::vector<std::string> found;
    std::atomic<bool> running{true};
    DeepScanWalkOptions options;
    // The empty extension must not match NoExtension, and it must not shift the indexes: "ivc" is
    // still reported as 4, which the callback looks up in this same list.
    options.extensions = {"aplibrary", "lrcat", "photoslibrary", "", "ivc"};
    const auto statistics =
        deepScanWalk(root.string(), options, running, [&](const std::string& path, std::size_t index) {
            found.push_back(fs::path(path).lexically_relative(root).string() + "=" +
                            options.extensions[index]);
        });
    // Directory order is unspecified. Sorting is by byte, so capitals come first: "plain/Pipe"
    // stands before "plain/deeper".
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Lib.photoslibrary=photoslibrary", "Linked.lrcat=lrcat",
                                               "Travel.lrcat=lrcat",
                                               deep.lexically_relative(root).string() + "/Bottom.lrcat=lrcat",
                                               "plain/Pipe.lrcat=lrcat", "plain/deeper/Deep.ivc=ivc"}));
    // Folders, links and packages that are passed over do not count as errors.
    EXPECT_EQ(statistics.errors, 0u);
}

TEST(DeepScanWalk, stopsEnteringFoldersOnceTheFlagIsCleared) {
    TemporaryFolder tree;
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directories(tree.path() / name);
        write(tree.path() / name / (std::string(name) + ".lrcat"), "x");
    }
    write(tree.path() / "Top.lrcat", "x");
    std::atomic<bool> running{true};
    std::vector<std::string> found;
    deepScanWalk(tree.path().string(), {{"lrcat"}, nullptr, nullptr, nullptr}, running,
                 [&](const std::string& path, std::size_t) {
                     found.push_back(path);
                     // Cleared from inside the walk at the first hit. That hit must be Top.lrcat,
                     // whatever the directory order, so the entries of a folder are examined
                     // before any subfolder is entered.
                     running = false;
                 });
    // The entries of the folder already open are still examined; no new folder is entered.
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(fs::path(found[0]).parent_path(), tree.path());
}

TEST(DeepScanWalk, escapesControlCharactersInLoggedNames) {
    // Each control byte becomes \x and two lowercase hex digits: newline gives \x0a, followed by
    // the plain letter b, and escape gives \x1b. The printable "[31m" stays as it is.
    EXPECT_EQ(escapeControlCharacters("a\nb\x1b[31m"), "a\\x0ab\\x1b[31m");
}

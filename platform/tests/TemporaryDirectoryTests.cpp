/*
 * Tests private temporary folders on a real file system, with real child processes where the end
 * of a process matters. Each test gets a fresh base folder, and most create
 * PrivateTemporaryDirectory objects in it, which make a folder for the user and inside it one for
 * the process. The tests then check who removes what: an object its own folder, a later look the
 * folders of ended processes, and neither of them anything behind a link. Places that others could
 * control must be refused before something is created there.
 */
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include "core/Base/FileDescriptor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;
using Code = TemporaryDirectoryError::Code;

namespace {

// Uses lstat, so a link is reported as itself and not as its target. The mask keeps the permission
// bits together with the set-id and sticky bits.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The error code `action` throws, or nullopt when it throws nothing.
std::optional<Code> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TemporaryDirectoryError& error) {
        return error.code();
    }
    return std::nullopt;
}

class PrivateTemporaryDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made through the shared instance with a unique name, so tests running at the same time
        // don't meet in one folder.
        base = PrivateTemporaryDirectory::shared().makeUniqueDirectory("TemporaryDirectoryTest.");
    }
    void TearDown() override {
        // With an error code the calls report failure instead of throwing, so a failed cleanup
        // can't end the test run. The owner's rights come first because removal needs them.
        std::error_code ec;
        fs::permissions(base, fs::perms::owner_all, ec);
        fs::remove_all(base, ec);
    }

    fs::path base;
};

} // namespace

TEST_F(PrivateTemporaryDirectoryTest, EachProcessWorksInAFolderOfItsOwnInsideTheUsersFolder) {
    // Declared outside the block so that the path can still be checked after the objects in the
    // block are destroyed.
    std::optional<fs::path> root;
    {
        const PrivateTemporaryDirectory directory(base, "quor-test");
        const fs::path user = directory.userRoot();
        EXPECT_EQ(user, base / "quor-test");
        EXPECT_EQ(modeOf(user), 0700u);
        root = directory.root();
        EXPECT_EQ(root->parent_path(), user);
        const std::string name = root->filename().string();
        const std::string expected =
            std::string(PrivateTemporaryDirectory::processFolderPrefix) + std::to_string(::getpid()) + "-";
        // rfind with position 0 asks whether the name starts with the expected text: prefix,
        // process id and a dash. Six more characters follow, which keep two objects of one process
        // apart.
        EXPECT_EQ(name.rfind(expected, 0), 0u) << name;
        EXPECT_EQ(name.size(), expected.size() + 6);
        EXPECT_EQ(modeOf(*root), 0700u);
        std::ofstream(*root / "kept") << "x";
        fs::create_directories(*root / "nested" / "deeper");
        // Repeated calls give the same folder with its contents; a new one is made only when the
        // old one is gone.
        EXPECT_EQ(directory.root(), *root);
        EXPECT_TRUE(fs::exists(*root / "kept"));

        // Another user of the same folder (another process, here another object) has its own.
        const PrivateTemporaryDirectory other(base, "quor-test");
        EXPECT_NE(other.root(), *root);
        EXPECT_EQ(other.root().parent_path(), user);
    }
    // Each took its folder with it, whatever it held, and the last one the user's folder, left empty.
    EXPECT_FALSE(fs::exists(*root));
    EXPECT_FALSE(fs::exists(base / "quor-test"));

    // What another program looks for by name in the user's folder keeps it.
    {
        const PrivateTemporaryDirectory directory(base, "quor-test");
        directory.root();
        // With this file in it the user's folder isn't empty when the object ends, so it has to
        // stay, unlike in the block above.
        std::ofstream(base / "quor-test" / "hand-off") << "x";
    }
    EXPECT_TRUE(fs::exists(base / "quor-test" / "hand-off"));
    fs::remove(base / "quor-test" / "hand-off");

    const fs::path shared = temporaryDirectory();
    EXPECT_EQ(shared.parent_path().filename(), "quor-" + std::to_string(::geteuid()));
    EXPECT_EQ(shared.parent_path(), PrivateTemporaryDirectory::shared().userRoot());
    EXPECT_EQ(modeOf(shared), 0700u);
    EXPECT_EQ(modeOf(shared.parent_path()), 0700u);
}

TEST_F(PrivateTemporaryDirectoryTest, AFolderRemovedUnderTheProcessIsMadeAgainAndNoneAfterTheEnd) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path first = directory.root();
    fs::remove_all(first);
    const fs::path second = directory.root();
    // The new folder has a new name, so a path kept from before can't silently lead into it.
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::is_directory(second));

    // A folder planted in its place (a link to elsewhere) is not taken for it.
    fs::remove_all(second);
    fs::create_directory(base / "elsewhere");
    // Accepting this link would send later files into "elsewhere". The call below has to notice
    // that the path no longer is a real folder, make another and leave the link as it was.
    fs::create_directory_symlink(base / "elsewhere", second);
    const fs::path third = directory.root();
    EXPECT_NE(third, second);
    EXPECT_TRUE(fs::is_symlink(second));

    directory.end();
    EXPECT_FALSE(fs::exists(third));
    // end() is final: the folder is removed, and later requests throw instead of making one that
    // nobody would remove.
    EXPECT_EQ(errorOf([&] { directory.root(); }), Code::cannotCreate);
    EXPECT_EQ(errorOf([&] { directory.makeUniqueDirectory("x."); }), Code::cannotCreate);
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

namespace {

// A child process that makes its own folder in `base`/quor-test, tells its path through a pipe, then
// waits until the parent closes `hold` (or, with `hold` -1, ends at once, the way a killed process
// ends: without removing anything).
struct ChildWithFolder {
    pid_t pid = -1;
    fs::path folder;
    // The writing end of the `hold` pipe, kept by the parent; closing it lets the waiting child go
    // on and exit. It is -1 when there is nothing left to close.
    int release = -1;

    ChildWithFolder(const fs::path& base, bool staysAlive) {
        int report[2];
        int hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            ::close(hold[1]);
            // Built after the fork, so the folder carries the child's process id. The child leaves
            // through _exit, which runs no destructors, and so the folder stays behind with the
            // file "left" in it.
            const PrivateTemporaryDirectory directory(base, "quor-test");
            const std::string path = directory.root().string() + "\n";
            std::ofstream(fs::path(path.substr(0, path.size() - 1)) / "left") << "x";
            [[maybe_unused]] auto written = ::write(report[1], path.data(), path.size());
            // Nothing is ever written to `hold`. The read returns when its last writing end is
            // closed, which is why the child closed its own copy above.
            char byte = 0;
            if (staysAlive) [[maybe_unused]]
                auto read = ::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(hold[0]);
        std::string path;
        char c = 0;
        // Reads up to the line break that ends the path. The parent has closed its writing end, so
        // the loop also stops if the child dies without reporting.
        while (::read(report[0], &c, 1) == 1 && c != '\n')
            path += c;
        ::close(report[0]);
        folder = path;
        release = hold[1];
        // Waits for the child here, so that its process has really ended by the time the
        // constructor returns.
        if (!staysAlive)
            end();
    }
    // Closes the pipe before waiting; the other way round, parent and child would wait for each
    // other. Both fields are then reset, so the destructor can call this again after an explicit
    // call.
    void end() {
        if (release >= 0)
            ::close(release);
        release = -1;
        if (pid > 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    ~ChildWithFolder() { end(); }
};

} // namespace

TEST_F(PrivateTemporaryDirectoryTest, OnlyTheFoldersOfEndedProcessesAreRemovedAndNoLinkIsFollowed) {
    const fs::path user = base / "quor-test";
    // The running one first: the ended one's making would otherwise find it ended and remove it.
    ChildWithFolder running(base, true);
    ChildWithFolder ended(base, false);
    ASSERT_TRUE(fs::exists(ended.folder / "left")) << ended.folder;
    ASSERT_TRUE(fs::exists(running.folder / "left")) << running.folder;

    // What no process of ours made, or made otherwise, is left alone: a link and a file named as a
    // process's folder, a folder of another name, and a link inside an ended process's folder is
    // removed, not followed.
    const fs::path victim = base / "victim";
    fs::create_directory(victim);
    std::ofstream(victim / "keep.txt") << "precious";
    const std::string prefix(PrivateTemporaryDirectory::processFolderPrefix);
    // This link and the file below carry the prefix of a process's folder, so a cleanup that went
    // by name alone would take them.
    fs::create_directory_symlink(victim, user / (prefix + "link"));
    std::ofstream(user / (prefix + "file")) << "x";
    fs::create_directory(user / "Brontavel");
    fs::create_directory_symlink(victim, ended.folder / "link");

    // A new process's folder is made with the ended one's removed.
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path own = directory.root();
    EXPECT_FALSE(fs::exists(ended.folder));
    EXPECT_TRUE(fs::exists(running.folder / "left"));
    EXPECT_TRUE(fs::exists(own));
    EXPECT_TRUE(fs::is_symlink(user / (prefix + "link")));
    EXPECT_TRUE(fs::is_regular_file(user / (prefix + "file")));
    EXPECT_TRUE(fs::is_directory(user / "Brontavel"));
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));

    // Once the running one ended without removing its folder, the next look removes it.
    EXPECT_EQ(directory.removeEndedProcessesFolders(), 0u);
    running.end();
    ASSERT_TRUE(fs::exists(running.folder));
    EXPECT_EQ(directory.removeEndedProcessesFolders(), 1u);
    EXPECT_FALSE(fs::exists(running.folder));
    EXPECT_TRUE(fs::exists(own));
}

TEST_F(PrivateTemporaryDirectoryTest, AChildOfForkNeitherRemovesNorSharesItsParentsFolder) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path root = directory.root();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The child inherits a copy of `directory` that already knows the parent's folder. It has to
    // see that it is another process: root() must give a new folder, and end() must leave the
    // parent's alone.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const bool own = directory.root() != root;
        directory.end();
        const char answer = own ? 'y' : 'n';
        // The child reports through the pipe and exits at once, since a failed expectation in it
        // would not reach the parent's test results.
        [[maybe_unused]] auto written = ::write(report[1], &answer, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char answer = 0;
    ASSERT_EQ(::read(report[0], &answer, 1), 1);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(answer, 'y') << "the child works in a folder of its own";
    EXPECT_TRUE(fs::is_directory(root)) << "the child's end left the parent's folder";
    EXPECT_EQ(directory.root(), root);
}

TEST_F(PrivateTemporaryDirectoryTest, AFolderOfOursThatOthersMayReadIsNarrowed) {
    fs::create_directory(base / "quor-test");
    ::chmod((base / "quor-test").c_str(), 0755);
    EXPECT_EQ(PrivateTemporaryDirectory(base, "quor-test").userRoot(), base / "quor-test");
    EXPECT_EQ(modeOf(base / "quor-test"), 0700u);
}

TEST_F(PrivateTemporaryDirectoryTest, UntrustworthyPlacesAreRefusedAndLeftAsTheyAre) {
    const fs::path elsewhere = base / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);

    struct Case {
        std::string what;
        // Puts the unsuitable thing at `place`, the very path where the user's folder would be.
        std::function<void(const fs::path& place)> prepare;
    };
    const std::vector<Case> cases{
        {"a link to a folder",
         [&](const fs::path& place) { fs::create_directory_symlink(elsewhere, place); }},
        {"a dangling link", [&](const fs::path& place) { fs::create_symlink(base / "nothing", place); }},
        {"a file", [](const fs::path& place) { std::ofstream(place) << "x"; }},
        {"a folder others may write into",
         [](const fs::path& place) {
             fs::create_directory(place);
             ::chmod(place.c_str(), 0777);
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "place" + std::to_string(index++);
        c.prepare(base / name);
        // Each operation gets a new object, so none can profit from a check made by an earlier
        // one; all four have to refuse the place by themselves.
        EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, name).root(); }), Code::unsafeLocation)
            << c.what;
        EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, name).userRoot(); }), Code::unsafeLocation)
            << c.what;
        EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, name).removeEndedProcessesFolders(); }),
                  Code::unsafeLocation)
            << c.what;
        EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, name).makeUniqueDirectory("x."); }),
                  Code::unsafeLocation)
            << c.what;
    }
    // Nothing was created behind the links, and the linked folder kept its mode.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(fs::exists(base / "nothing"));
    EXPECT_EQ(modeOf(elsewhere), 0755u);
}

TEST_F(PrivateTemporaryDirectoryTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    fs::create_directory(base / "quor-test");
    ::chmod((base / "quor-test").c_str(), 0700);
    ASSERT_EQ(::chown((base / "quor-test").c_str(), 65534, 65534), 0);
    EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, "quor-test").root(); }), Code::unsafeLocation);
}

TEST_F(PrivateTemporaryDirectoryTest, ABaseEveryoneMayWriteIntoNeedsTheStickyBit) {
    const fs::path open = base / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    // In a folder that everyone may write into, other users can rename or delete entries that
    // aren't theirs, unless the sticky bit is set. With 01777 below, the same place is accepted.
    EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(open, "quor-test").root(); }), Code::unsafeLocation);
    EXPECT_FALSE(fs::exists(open / "quor-test"));

    ::chmod(open.c_str(), 01777);
    EXPECT_EQ(PrivateTemporaryDirectory(open, "quor-test").userRoot(), open / "quor-test");

    // A missing base is an error of its own and is not created on the way.
    EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base / "missing", "quor-test").root(); }),
              Code::cannotCreate);
}

TEST_F(PrivateTemporaryDirectoryTest, UniqueFoldersArePrivateAndNamesStayInside) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path first = directory.makeUniqueDirectory("Lightroom.");
    const fs::path second = directory.makeUniqueDirectory("Lightroom.");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), directory.root());
    EXPECT_EQ(first.filename().string().rfind("Lightroom.", 0), 0u);
    EXPECT_EQ(modeOf(first), 0700u);
    EXPECT_TRUE(fs::is_empty(first));

    // A slash or a dot name could lead out of the process's folder, so the prefix is refused
    // before a folder is made.
    for (const char* bad : {"a/b", "..", ".", "/abs"})
        EXPECT_EQ(errorOf([&] { directory.makeUniqueDirectory(bad); }), Code::invalidName) << bad;
    // The empty name is refused too, since joined to the folder's path it would mean the folder
    // itself.
    for (const char* bad : {"", "a/b", "..", ".", "/"})
        EXPECT_EQ(errorOf([&] { directory.removeItem(bad); }), Code::invalidName) << bad;
}

TEST_F(PrivateTemporaryDirectoryTest, RemovingAnItemRemovesItsTreeButNeverFollowsLinks) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path outside = base / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "x";

    const fs::path item = directory.root() / "Brontavel";
    fs::create_directories(item / "nested");
    std::ofstream(item / "nested" / "file.txt") << "x";
    // Removing the tree has to delete this link as an entry; descending into it would delete
    // keep.txt, which lies outside.
    fs::create_directory_symlink(outside, item / "link");

    directory.removeItem("Brontavel");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    // Removing what is absent counts as success, so callers can clean up twice without checking
    // first.
    EXPECT_NO_THROW(directory.removeItem("Brontavel")); // already gone
    std::ofstream(directory.root() / "plain") << "x";
    directory.removeItem("plain"); // a file is removed like a folder
    EXPECT_FALSE(fs::exists(directory.root() / "plain"));
}

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::FakeConversionCoordinator;
using testing::TestDestination;
using testing::TestFolder;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in `folder`, the run's own hidden files (its marker, stamps, records, lists) aside.
std::set<std::string> namesIn(const fs::path& folder) {
    return testing::namesBesideTheRunsOwn(folder);
}

// The exit status of a test's own process that could not install its system-call filter.
constexpr int noSystemCallFilterStatus = 77;

// From now on, in every thread of this process, the system call `call` fails with `error` (when
// `flagBits` is not 0: only a call whose argument number `argument` has all of those bits, as
// openat()'s or linkat()'s flags), the way a file system or kernel that answers so would fail it.
// False when no filter can be set.
bool answerSystemCall(long call, int error, unsigned argument = 0, unsigned flagBits = 0) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#endif
    // The argument's low half (these architectures are little-endian).
    const auto argumentAt =
        static_cast<std::uint32_t>(offsetof(seccomp_data, args) + argument * sizeof(std::uint64_t));
    const auto fails = SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentAt),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, flagBits),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, flagBits, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, fails),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
#else
    (void)call, (void)error, (void)argument, (void)flagBits;
    return false;
#endif
}

// The exit status of this test run again in a process of its own with `setting` ("NAME=value") in its
// environment; -1, with the failure added, when it could not be started or did not exit.
int statusInOwnProcess(const std::string& setting) {
    const pid_t child = testing::spawnThisTest({setting});
    if (child <= 0) {
        ADD_FAILURE() << "no process of its own: " << std::strerror(errno);
        return -1;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the test's own process did not exit: " << status;
        return -1;
    }
    return WEXITSTATUS(status);
}

class FileTasks : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        log = testing::catalogLogCapture();
        log->clear();
    }
    TaskResultPtr run(RunnableCoordinatorTask& task) { return task.run(context, coordinator); }
    // The test's folder claimed as a run's destination, on first use.
    TestDestination& out() {
        if (!_out)
            _out.emplace(folder.path());
        return *_out;
    }
    DestinationFolder at(const fs::path& path) { return out().folder(path); }
    // The failure a copy answers, its text.
    static std::string failureOf(const TaskResultPtr& result) {
        EXPECT_FALSE(result->success());
        return result->failureReason().value_or("");
    }

    TestFolder folder;
    FakeConversionCoordinator coordinator;
    FoldersTaskContext context;
    std::shared_ptr<MemoryLogDestination> log;

private:
    std::optional<TestDestination> _out;
};

TEST(FreeNames, numberedNamesKeepTheStemAndExtensionRule) {
    EXPECT_EQ(splitFileName("IMG_0042.JPG"), (std::pair<std::string, std::string>{"IMG_0042", "JPG"}));
    EXPECT_EQ(numberedFileName("archive.tar", "gz", 1), "archive.tar1.gz");
    EXPECT_EQ(numberedFileName("README", "", 3), "README3");
    EXPECT_EQ(numberedFileName(".hidden", "", 1), ".hidden1");
    const std::string longStem(300, 'a');
    const std::string name = numberedFileName(longStem, "jpg", 12);
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 6), "12.jpg");
}

TEST_F(FileTasks, takenNamesGetTheNextFreeNumberWrittenDownOnThePhoto) {
    const auto source = folder.makeFile("src/a.jpg", "photo");
    const auto target = folder.makeDirectory("out");
    folder.makeFile("out/a.jpg", "old");
    folder.makeFile("out/a1.jpg", "old");

    const testing::FakeMaster master("m", "a.jpg");
    const WrittenPhoto photo(master);
    FileKitCopyItemTask task(source, at(target), false, CatalogObjectType::master);
    task.photo = &photo;
    const auto result = run(task);
    EXPECT_TRUE(result->success());
    EXPECT_EQ(result->masterIncrement(), 1);
    EXPECT_EQ(contents(target / "a2.jpg"), "photo");
    EXPECT_EQ(contents(target / "a.jpg"), "old");
    ASSERT_TRUE(photo.copy() && photo.copy()->place);
    EXPECT_EQ(photo.copy()->place->path(), target / "a2.jpg");
    EXPECT_EQ(photo.copy()->outcome, PhotoCopy::Outcome::madeUnderAnotherName);

    // A name that stays as it was is a copy as planned.
    const auto other = folder.makeFile("src/b.jpg");
    const testing::FakeMaster second("n", "b.jpg");
    const WrittenPhoto plainPhoto(second);
    FileKitCopyItemTask plain(other, at(target), false);
    plain.photo = &plainPhoto;
    EXPECT_EQ(run(plain), BasicTaskResult::defaultSuccess());
    ASSERT_TRUE(plainPhoto.copy());
    EXPECT_TRUE(plainPhoto.copy()->asPlanned());

    // Double extensions number the last stem.
    const auto archive = folder.makeFile("src/holiday.edit.jpg");
    folder.makeFile("out/holiday.edit.jpg");
    FileKitCopyItemTask tar(archive, at(target), false);
    run(tar);
    EXPECT_TRUE(fs::exists(target / "holiday.edit1.jpg"));
}

TEST_F(FileTasks, newNameIsUsedAndMadeFree) {
    // A master stored under a name of its own, known as a photo by its first bytes.
    const std::string photo("\xFF\xD8\xFF\xE0photo", 9);
    const auto source = folder.makeFile("src/abc123.dat", photo);
    const auto target = folder.makeDirectory("out");
    FileKitCopyItemTask first(source, at(target), false, std::nullopt, std::string("IMG_0042.JPG"));
    run(first);
    EXPECT_EQ(contents(target / "IMG_0042.JPG"), photo);

    FileKitCopyItemTask second(source, at(target), false, std::nullopt, std::string("IMG_0042.JPG"));
    run(second);
    EXPECT_EQ(contents(target / "IMG_00421.JPG"), photo);
}

TEST_F(FileTasks, allowedCollisionsNeverOverwrite) {
    const auto source = folder.makeFile("src/a.jpg", "new");
    const auto target = folder.makeDirectory("out");
    folder.makeFile("out/a.jpg", "old");
    FileKitCopyItemTask task(source, at(target), true);
    EXPECT_NE(failureOf(run(task)).find("a file of that name already exists"), std::string::npos);
    EXPECT_EQ(contents(target / "a.jpg"), "old");
    EXPECT_EQ(namesIn(target), std::set<std::string>{"a.jpg"});
}

TEST_F(FileTasks, copyKeepsTheModificationTimeAndPermissions) {
    const auto source = folder.makeFile("src/a.jpg", "photo");
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto past = fs::last_write_time(source) - std::chrono::hours(24 * 400);
    fs::last_write_time(source, past);
    const auto target = folder.makeDirectory("out");
    FileKitCopyItemTask task(source, at(target), false);
    run(task);
    EXPECT_EQ(fs::last_write_time(target / "a.jpg"), past);
    EXPECT_EQ(fs::status(target / "a.jpg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileTasks, resultCountsTheCreatedKindOfObject) {
    struct Case {
        std::optional<CatalogObjectType> type;
        std::function<bool(const TaskResult&)> check;
    };
    const std::vector<Case> cases = {
        {CatalogObjectType::version,
         [](const TaskResult& r) { return r.versionIncrement() == 1 && r.masterIncrement() == 0; }},
        {CatalogObjectType::preview,
         [](const TaskResult& r) { return r.previewIncrement() == 1 && r.versionIncrement() == 1; }},
        {CatalogObjectType::videoMaster,
         [](const TaskResult& r) { return r.videoMasterIncrement() == 1 && r.videoVersionIncrement() == 0; }},
        {CatalogObjectType::videoVersion, [](const TaskResult& r) { return r.videoVersionIncrement() == 1; }},
        {CatalogObjectType::album,
         [](const TaskResult& r) { return r.albumIncrement() == 1 && r.extraAlbumIncrement() == 0; }},
        {CatalogObjectType::face, [](const TaskResult& r) { return r.faceIncrement() == 1; }},
        {CatalogObjectType::keyword,
         [](const TaskResult& r) { return &r == BasicTaskResult::defaultSuccess().get(); }},
        {std::nullopt, [](const TaskResult& r) { return &r == BasicTaskResult::defaultSuccess().get(); }},
    };
    const auto source = folder.makeFile("src/a.jpg");
    const auto target = folder.makeDirectory("out");
    for (const auto& c : cases) {
        FileKitCopyItemTask task(source, at(target), false, c.type);
        const auto result = run(task);
        EXPECT_TRUE(result->success());
        EXPECT_TRUE(c.check(*result)) << (c.type ? static_cast<int>(*c.type) : -1);
    }
}

TEST_F(FileTasks, onlyRegularFilesAreCopiedAndLinksStayInTheirFolder) {
    const auto target = folder.makeDirectory("out");
    const auto secret = folder.makeFile("secret/key", "secret");
    folder.makeDirectory("src");
    const auto inside = folder.makeFile("src/real.jpg", "inside");

    fs::create_symlink(secret, folder.path() / "src/escape.jpg");
    fs::create_symlink(inside, folder.path() / "src/alias.jpg");
    ASSERT_EQ(::mkfifo((folder.path() / "src/pipe.jpg").c_str(), 0644), 0);
    const fs::path socketPath = folder.path() / "src/socket.jpg";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    for (const std::string name : {"escape.jpg", "pipe.jpg", "socket.jpg", "missing.jpg"}) {
        FileKitCopyItemTask task(folder.path() / "src" / name, at(target), false);
        const std::string why = failureOf(run(task));
        EXPECT_NE(why.find(name), std::string::npos) << why;
    }
    ::close(sock);
    if (fs::is_character_file("/dev/null")) {
        FileKitCopyItemTask device("/dev/null", at(target), false);
        const std::string why = failureOf(run(device));
        EXPECT_NE(why.find("a device"), std::string::npos) << why;
    }
    FileKitCopyItemTask link(folder.path() / "src/alias.jpg", at(target), false);
    run(link);
    EXPECT_EQ(contents(target / "alias.jpg"), "inside");
    // Refused sources leave nothing behind.
    EXPECT_EQ(namesIn(target), std::set<std::string>{"alias.jpg"});
}

// A catalog may name any file (a system file such as /etc/shadow, readable when the program has the
// rights): only photos, videos and sidecars, by extension or by their first bytes, are copied.
TEST_F(FileTasks, onlyPhotosVideosAndSidecarsAreCopied) {
    const auto target = folder.makeDirectory("out");
    struct Case {
        const char* name;
        std::string bytes;
        bool copied;
    };
    const Case cases[] = {
        {"shadow", "root:$6$salt$hash:19000:0:99999:7:::\n", false},
        {"notes.txt", "a note", false},
        {"catalog.lrcat", "SQLite format 3", false},
        {"photo.jpg", "any bytes", true},
        {"clip.MOV", "any bytes", true},
        {"raw.NEF", "any bytes", true},
        {"photo.xmp", "<x:xmpmeta/>", true},
        {"a1b2c3", std::string("\xFF\xD8\xFF\xE0jfif", 8), true},
        {"d4e5f6", std::string("II*\0tiff", 8), true},
        {"movie",
         std::string("\0\0\0\x18"
                     "ftypqt  ",
                     12),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = folder.makeFile(std::string("src/") + c.name, c.bytes);
        FileKitCopyItemTask task(source, at(target), false);
        const auto result = run(task);
        if (c.copied) {
            EXPECT_TRUE(result->success());
            EXPECT_EQ(contents(target / c.name), c.bytes);
            continue;
        }
        const std::string why = failureOf(result);
        EXPECT_NE(why.find("no photo, video or sidecar"), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(target / c.name));
    }
}

TEST_F(FileTasks, hostileNamesStayInsideTheTargetFolder) {
    const auto source = folder.makeFile("src/a.jpg", "photo");
    const auto target = folder.makeDirectory("out/inner");
    const std::string nfc = "caf\xC3\xA9.jpg";  // é as one character
    const std::string nfd = "cafe\xCC\x81.jpg"; // e + combining acute
    const std::vector<std::string> names = {"../../x", "a/b", std::string(400, 'n') + ".jpg", nfc, nfd,
                                            "..",      ""};
    for (const auto& name : names) {
        FileKitCopyItemTask task(source, at(target), false, CatalogObjectType::master, name);
        run(task);
    }
    const auto written = namesIn(target);
    EXPECT_EQ(written.size(), names.size());
    for (const auto& name : written) {
        EXPECT_LE(name.size(), 255u);
        // A name that would hide its file ("..", "../../x" as one component) is made visible.
        EXPECT_NE(name.front(), '.') << name;
    }
    // One name under two spellings is one name for a Mac and the disks that fold them: two files.
    EXPECT_TRUE(written.count(nfc));
    EXPECT_EQ(std::count_if(written.begin(), written.end(),
                            [](const std::string& name) { return name.starts_with("caf"); }),
              2);
    EXPECT_EQ(namesIn(folder.path() / "out"), std::set<std::string>{"inner"});
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"out", "src"}));
}

TEST_F(FileTasks, freeNamesStayLinearForManyCopiesOfOneName) {
    const auto source = folder.makeFile("src/a.jpg");
    const auto target = folder.makeDirectory("out");
    constexpr int copies = 200;
    for (int i = 0; i < copies; ++i) {
        FileKitCopyItemTask task(source, at(target), false);
        run(task);
    }
    EXPECT_EQ(namesIn(target).size(), static_cast<std::size_t>(copies));
    EXPECT_TRUE(fs::exists(target / "a199.jpg"));
    // The plain name once per copy plus one numbered attempt: no walk from 1 each time.
    EXPECT_EQ(out().destination->freeNames().attempts(), 2u * copies - 1);
}

// The folder export's whole copies: a copy appears under its final name only whole, never over a
// name that is there (also one taken after the run's memory of free names last looked), keeps the
// source's permissions and times, and leaves nothing else in the folder; written into a file without
// a name, and under a temporary name where the destination refused those.
TEST_F(FileTasks, wholeCopiesTakeAFreeNameAndLeaveNothingElse) {
    const auto source = folder.makeFile("src/a.jpg", "photo");
    // Wider than the usual creation mask lets a new file be: the copy must still get all of it.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    const auto past = fs::last_write_time(source) - std::chrono::hours(24 * 400);
    fs::last_write_time(source, past);

    for (const bool unnamedRefused : {false, true}) {
        SCOPED_TRACE(unnamedRefused ? "under a temporary name" : "without a name");
        const std::string form = unnamedRefused ? "named" : "unnamed";
        const auto root = folder.makeDirectory(form);
        const auto target = folder.makeDirectory(form + "/out");
        folder.makeFile(form + "/out/a.jpg", "the user's");
        TestDestination destination(root);
        if (unnamedRefused)
            destination.destination->noteUnnamedFilesRefused();
        const testing::FakeMaster master("m", "a.jpg");
        const WrittenPhoto photo(master);
        const auto copy = [&](const fs::path& from, bool allowCollisions) {
            FileKitCopyItemTask task(from, destination.folder(target), allowCollisions,
                                     CatalogObjectType::master);
            task.photo = &photo;
            return run(task);
        };

        EXPECT_EQ(copy(source, false)->masterIncrement(), 1);
        EXPECT_EQ(contents(target / "a1.jpg"), "photo");
        EXPECT_EQ(photo.copy()->place->name, "a1.jpg");
        EXPECT_EQ(fs::status(target / "a1.jpg").permissions(), fs::status(source).permissions());
        EXPECT_EQ(fs::last_write_time(target / "a1.jpg"), past);

        folder.makeFile(form + "/out/a2.jpg", "taken meanwhile");
        copy(source, false);
        EXPECT_EQ(contents(target / "a3.jpg"), "photo");
        EXPECT_EQ(photo.copy()->place->name, "a3.jpg");

        EXPECT_FALSE(copy(source, true)->success());
        EXPECT_FALSE(copy(folder.path() / "src/gone.jpg", false)->success());
        EXPECT_EQ(namesIn(target), (std::set<std::string>{"a.jpg", "a1.jpg", "a2.jpg", "a3.jpg"}));
        EXPECT_EQ(contents(target / "a.jpg"), "the user's");
        EXPECT_EQ(contents(target / "a2.jpg"), "taken meanwhile");
        EXPECT_TRUE(photo.copy()->notMade()) << "the last copy, of a file that is gone";
    }
}

// Whole copies meeting the file system's faults, each in a process of the test's own whose system
// calls a filter answers: a file without a name refused in any of the ways file systems and older
// kernels refuse it is copied under a temporary name instead; any other failure of its creation or of
// its link fails the copy with the system's error on the destination. Either way nothing but the
// whole copy is left in the folder.
constexpr const char* wholeCopyFaultVariable = "QUOR_TEST_WHOLE_COPY_FAULT";

TEST_F(FileTasks, wholeCopiesMeetingFaultsFallBackOrFailLeavingNothing) {
    enum class Outcome { underTemporaryName, linkedThroughProc, fails };
    struct Case {
        const char* what;
        long call;
        unsigned argument;
        unsigned flagBits;
        int error;
        Outcome outcome;
    };
    constexpr unsigned unnamedBits = O_TMPFILE & ~O_DIRECTORY;
    const Case cases[] = {
        {"no file without a name on this file system", SYS_openat, 2, unnamedBits, EOPNOTSUPP,
         Outcome::underTemporaryName},
        {"a kernel without files without a name", SYS_openat, 2, unnamedBits, EISDIR,
         Outcome::underTemporaryName},
        {"files without a name refused as invalid", SYS_openat, 2, unnamedBits, EINVAL,
         Outcome::underTemporaryName},
        {"the descriptor's own link wants a privilege", SYS_linkat, 4, AT_EMPTY_PATH, ENOENT,
         Outcome::linkedThroughProc},
        {"the creation is denied", SYS_openat, 2, unnamedBits, EACCES, Outcome::fails},
        {"the disk is full at the link", SYS_linkat, 0, 0, ENOSPC, Outcome::fails},
        {"the link is denied", SYS_linkat, 0, 0, EPERM, Outcome::fails},
    };
    if (const char* fault = std::getenv(wholeCopyFaultVariable)) {
        const Case& c = cases[std::atoi(fault)];
        const auto source = folder.makeFile("src/a.jpg", "photo");
        const auto target = folder.makeDirectory("out");
        // The run's claim looks at its disk before the disk answers otherwise.
        const DestinationFolder into = at(target);
        if (!answerSystemCall(c.call, c.error, c.argument, c.flagBits))
            std::_Exit(noSystemCallFilterStatus);
        const auto copy = [&] {
            FileKitCopyItemTask task(source, into, false);
            return run(task);
        };
        if (c.outcome == Outcome::fails) {
            // A full disk ends the run (thrown); any other failure of the destination is the copy's own.
            const std::string said = std::strerror(c.error);
            try {
                const std::string why = failureOf(copy());
                EXPECT_NE(why.find(said), std::string::npos) << why;
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
            }
            EXPECT_EQ(namesIn(target), std::set<std::string>{});
            return;
        }
        // Twice: the second copy goes the way the first one found.
        EXPECT_TRUE(copy()->success());
        EXPECT_TRUE(copy()->success());
        EXPECT_EQ(contents(target / "a.jpg"), "photo");
        EXPECT_EQ(contents(target / "a1.jpg"), "photo");
        EXPECT_EQ(namesIn(target), (std::set<std::string>{"a.jpg", "a1.jpg"}));
        EXPECT_EQ(out().destination->refusesUnnamedFiles(), c.outcome == Outcome::underTemporaryName);
        return;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int status = statusInOwnProcess(std::string(wholeCopyFaultVariable) + "=" + std::to_string(i));
        if (status == noSystemCallFilterStatus)
            GTEST_SKIP() << "no system-call filter here";
        EXPECT_EQ(status, 0) << "the copy's own process failed (its output is above)";
    }
}

// A written file whose close fails, in a process of the test's own whose close() a filter answers with
// EIO (as a network file system reports a lost write): the write fails with the system's error and the
// file goes through the folder it was made in, held open, never through its path, which now leads to
// a same-named file of someone else's; a name that holds another file by then keeps it.
constexpr const char* failedCloseVariable = "QUOR_TEST_FAILED_CLOSE";

TEST_F(FileTasks, aWrittenFileWhoseCloseFailsGoesThroughItsHeldFolder) {
    if (std::getenv(failedCloseVariable)) {
        folder.makeFile("other/a.txt", "the user's");
        const auto out = folder.makeDirectory("out");
        const FileDescriptor held(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(held.isOpen());
        FreeNameRegistry names;
        auto reserved = names.reserve(out, held.get(), "a.txt", false);
        // A second file whose name, in the held folder itself, holds someone else's file by the close.
        auto second = names.reserve(out, held.get(), "b.txt", false);
        fs::rename(out / "b.txt", out / "b-moved.txt");
        folder.makeFile("out/b.txt", "someone's");
        fs::rename(out, folder.path() / "moved");
        fs::create_directory_symlink(folder.path() / "other", out);
        if (!answerSystemCall(SYS_close, EIO))
            std::_Exit(noSystemCallFilterStatus);
        for (auto* target : {&reserved, &second}) {
            try {
                writeIntoReservedFile(*target, "packet", "FileSystem error [Failed to write]");
                ADD_FAILURE() << "written";
            } catch (const FileTaskError& error) {
                EXPECT_EQ(error.systemError(), EIO) << error.what();
            }
        }
        EXPECT_EQ(namesIn(folder.path() / "moved"), (std::set<std::string>{"b-moved.txt", "b.txt"}));
        EXPECT_EQ(contents(folder.path() / "moved/b.txt"), "someone's");
        EXPECT_EQ(contents(folder.path() / "other/a.txt"), "the user's");
        return;
    }
    const int status = statusInOwnProcess(std::string(failedCloseVariable) + "=1");
    if (status == noSystemCallFilterStatus)
        GTEST_SKIP() << "no system-call filter here";
    EXPECT_EQ(status, 0) << "the write's own process failed (its output is above)";
}

// A reserved file the copy or the write gives up is removed through the folder it was made in, held
// open, only while its name there still holds it: a folder on its path swapped for a link meanwhile
// does not lead the removal to a same-named file of someone else's.
TEST_F(FileTasks, aGivenUpReservedFileIsRemovedOnlyWhereItStillIs) {
    folder.makeFile("other/a.jpg", "the user's");
    const auto out = folder.makeDirectory("out");
    const FileDescriptor held(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held.isOpen());
    FreeNameRegistry names;
    auto reserved = names.reserve(out, held.get(), "a.jpg", false);
    ASSERT_TRUE(fs::exists(out / "a.jpg"));
    fs::rename(out, folder.path() / "moved");
    fs::create_directory_symlink(folder.path() / "other", out);
    EXPECT_THROW(copyIntoReservedFile(folder.path() / "gone.jpg", reserved), FileTaskError);
    EXPECT_EQ(contents(folder.path() / "other/a.jpg"), "the user's");
    EXPECT_FALSE(fs::exists(folder.path() / "moved/a.jpg")) << "gone from the folder it was made in";

    // A name that holds another file by then keeps it.
    const auto kept = folder.makeDirectory("kept");
    const FileDescriptor keptFd(::open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto second = names.reserve(kept, keptFd.get(), "b.jpg", false);
    fs::rename(kept / "b.jpg", kept / "b-moved.jpg");
    folder.makeFile("kept/b.jpg", "someone's");
    EXPECT_THROW(copyIntoReservedFile(folder.path() / "gone.jpg", second), FileTaskError);
    EXPECT_EQ(contents(kept / "b.jpg"), "someone's");
}

TEST_F(FileTasks, confinedFoldersRefuseLinksLeadingOut) {
    const auto root = folder.makeDirectory("export");
    const auto elsewhere = folder.makeDirectory("elsewhere");
    fs::create_symlink(elsewhere, root / "Masters");
    const auto source = folder.makeFile("src/a.jpg");

    FileKitCreateFolderTask create(at(root / "Masters/2021"));
    const auto created = run(create);
    EXPECT_FALSE(created->success());
    EXPECT_EQ(created->failureReason()->rfind("FileSystem error [Failed to create the folder path] for '" +
                                                  (root / "Masters/2021").string() + "': ",
                                              0),
              0u)
        << *created->failureReason();
    FileKitCopyItemTask copy(source, at(root / "Masters"), false);
    const std::string why = failureOf(run(copy));
    EXPECT_NE(why.find("is a link"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Every folder on the way is checked, not only the last: a link anywhere below the root is refused,
// whether it leads out or stays inside (no folder below the root is reached through a link); the run's
// destination opens each folder once.
TEST_F(FileTasks, everyFolderOnTheWayStaysInsideTheDestination) {
    const auto root = folder.makeDirectory("export");
    const auto elsewhere = folder.makeDirectory("elsewhere");
    folder.makeDirectory("export/Masters/real");
    fs::create_symlink("../../elsewhere", root / "Masters/Trip"); // a project folder leading out
    fs::create_symlink("real", root / "Masters/Alias");           // a link that stays inside
    const auto source = folder.makeFile("src/a.jpg", "photo");

    TestDestination destination(root);
    for (const fs::path& target : {root / "Masters/Trip", root / "Masters/Trip/2021/7"}) {
        FileKitCreateFolderTask create(destination.folder(target));
        EXPECT_FALSE(run(create)->success()) << target;
        FileKitCopyItemTask copy(source, destination.folder(target), false);
        const auto result = run(copy);
        EXPECT_NE(failureOf(result).find("is a link"), std::string::npos) << target;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));

    FileKitCopyItemTask inside(source, destination.folder(root / "Masters/Alias"), false);
    EXPECT_FALSE(run(inside)->success());
    EXPECT_TRUE(fs::is_empty(root / "Masters/real"));
    const testing::FakeMaster master("m", "a.jpg");
    const WrittenPhoto photo(master);
    FileKitCopyItemTask real(source, destination.folder(root / "Masters/real"), false);
    real.photo = &photo;
    run(real);
    EXPECT_EQ(contents(root / "Masters/real/a.jpg"), "photo");
    ASSERT_TRUE(photo.copy() && photo.copy()->made());

    // 40 copies into one folder: the root and the two folders on the way are opened once.
    const auto flat = folder.makeDirectory("export/Masters/flat");
    TestDestination second(folder.makeDirectory("second"));
    const auto flatToo = folder.makeDirectory("second/Masters/flat");
    for (int i = 0; i < 40; ++i) {
        FileKitCopyItemTask copy(source, second.folder(flatToo), false);
        run(copy);
    }
    EXPECT_EQ(namesIn(flatToo).size(), 40u);
    EXPECT_EQ(second.destination->foldersOpened(), 3u);
}

// A link that cannot be resolved says why, and a folder that cannot be made says why.
TEST_F(FileTasks, failuresSayWhy) {
    const auto target = folder.makeDirectory("out");
    folder.makeDirectory("src");
    fs::create_symlink("gone.jpg", folder.path() / "src/dangling.jpg");
    fs::create_symlink("loop2.jpg", folder.path() / "src/loop1.jpg");
    fs::create_symlink("loop1.jpg", folder.path() / "src/loop2.jpg");
    const std::vector<std::pair<std::string, std::string>> links = {{"dangling.jpg", std::strerror(ENOENT)},
                                                                    {"loop1.jpg", std::strerror(ELOOP)}};
    for (const auto& [name, why] : links) {
        FileKitCopyItemTask task(folder.path() / "src" / name, at(target), false);
        EXPECT_EQ(failureOf(run(task)), "FileSystem error [Failed to copy a file] for '" +
                                            (folder.path() / "src" / name).string() +
                                            "': the link cannot be resolved: " + why);
    }
    EXPECT_EQ(namesIn(target), std::set<std::string>{});

    folder.makeFile("file", "x");
    FileKitCreateFolderTask blocked(at(folder.path() / "file/sub"));
    const auto result = run(blocked);
    ASSERT_FALSE(result->success());
    EXPECT_EQ(result->failureReason()->rfind("FileSystem error [Failed to create the folder path] for '" +
                                                 (folder.path() / "file/sub").string() + "': ",
                                             0),
              0u)
        << *result->failureReason();
    EXPECT_NE(result->failureReason()->find(std::strerror(ENOTDIR)), std::string::npos)
        << *result->failureReason();
}

TEST_F(FileTasks, createFolderTasks) {
    folder.makeDirectory("a");
    FileKitCreateFolderTask nested(at(folder.path() / "a/b/c"));
    EXPECT_EQ(run(nested), BasicTaskResult::defaultSuccess());
    EXPECT_TRUE(fs::is_directory(folder.path() / "a/b/c"));
    EXPECT_EQ(run(nested), BasicTaskResult::defaultSuccess());

    folder.makeFile("file", "x");
    FileKitCreateFolderTask blocked(at(folder.path() / "file/sub"));
    const auto kit = run(blocked);
    EXPECT_FALSE(kit->success());
    EXPECT_EQ(kit->failedTaskName(), "FileKitCreateFolderTask");
    EXPECT_EQ(kit->failureObject(), "sub");
    EXPECT_EQ(blocked.debugDescription(),
              "FileKitCreateFolderTask for path: " + (folder.path() / "file/sub").string());
}

TEST_F(FileTasks, aCopyOntoAnExistingTargetFailsNamingItsSource) {
    const auto source = folder.makeFile("src/a.jpg", "new");
    const auto target = folder.makeFile("out/a.jpg", "old");
    FileKitCopyItemTask task(source, at(target.parent_path()), true);
    const auto result = run(task);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failedTaskName(), "FileKitCopyItemTask");
    EXPECT_EQ(result->failureReason()->rfind(
                  "FileSystem error [Failed to copy a file] for '" + source.string() + "': ", 0),
              0u);
    EXPECT_EQ(result->failureObject(), "a.jpg");
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(log->messages().size(), 1u);

    FileKitCopyItemTask fresh(source, at(target.parent_path()), true, std::nullopt, std::string("b.jpg"));
    EXPECT_TRUE(run(fresh)->success());
    EXPECT_EQ(contents(folder.path() / "out/b.jpg"), "new");
}

TEST_F(FileTasks, descriptionsShortAndLong) {
    FileKitCopyItemTask copy("/a/b.jpg", at(folder.path() / "out"), false, CatalogObjectType::master,
                             std::string("n.jpg"));
    EXPECT_EQ(copy.description(), "FileKitCopyItemTask");
    EXPECT_EQ(copy.debugDescription(), "FileKitCopyItemTask from path: /a/b.jpg to folder: " +
                                           (folder.path() / "out").string() + " WITHOUT collision");
    copy.allowCollisions = true;
    EXPECT_EQ(copy.debugDescription(), "FileKitCopyItemTask from path: /a/b.jpg to folder: " +
                                           (folder.path() / "out").string() + " WITH collision");
}

} // namespace
} // namespace quor

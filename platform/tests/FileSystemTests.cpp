// The program's own walks, removals and whole writes of files and folders (platform/FileSystem/): the
// link rule of a folder handle, what tells a file from a later one, the remover of what the program
// made, a file put whole at its name, and what a look finds of the disk a folder lies on.

#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/DiskFacts.h"
#include "platform/FileSystem/FolderHandle.h"
#include "platform/FileSystem/TreeRemoval.h"
#include "platform/FileSystem/WholeFile.h"

#include "core/Base/FileDescriptor.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for the clock file times are taken from to move on (a tick of a few milliseconds), so that a
// change made now is told from one made before by its time too.
void letTheFileClockTick() {
    timespec start{}, now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

FolderHandle opened(const fs::path& path) {
    std::error_code error;
    FolderHandle handle = FolderHandle::open(path, error);
    EXPECT_FALSE(error) << path << ": " << error.message();
    return handle;
}

// Every name below `root`, folders with a trailing "/".
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        names.insert(it->path().lexically_relative(root).string() +
                     (fs::is_directory(it->symlink_status()) ? "/" : ""));
    return names;
}

// Below the anchor a walk follows no link, whether it leads out or stays inside; the anchor itself
// is opened as the user named it.
TEST(FolderHandleWalk, refusesEveryLinkBelowItsAnchorAndNamesWhatStoppedIt) {
    TemporaryFolder folder{"walk"};
    folder.makeDirectory("root/a/b");
    folder.makeFile("root/file", "x");
    folder.makeDirectory("outside");
    fs::create_directory_symlink(folder.path() / "outside", folder.path() / "root/out");
    fs::create_directory_symlink(folder.path() / "root/a", folder.path() / "root/in");
    fs::create_symlink(folder.path() / "nothing", folder.path() / "root/dangling");
    fs::create_directory_symlink(folder.path() / "root", folder.path() / "anchor");
    struct Walk {
        const char* name;
        std::vector<std::string> components;
        std::error_code error;
        const char* reached;
    };
    const std::vector<Walk> walks{
        {"folders", {"a", "b"}, {}, "a/b"},
        {"a link leading out",
         {"out"},
         std::make_error_code(std::errc::too_many_symbolic_link_levels),
         "out"},
        {"a link staying inside",
         {"in", "b"},
         std::make_error_code(std::errc::too_many_symbolic_link_levels),
         "in"},
        {"a dangling link",
         {"dangling"},
         std::make_error_code(std::errc::too_many_symbolic_link_levels),
         "dangling"},
        {"a file on the way", {"file", "x"}, std::make_error_code(std::errc::not_a_directory), "file"},
        {"a missing folder",
         {"a", "none"},
         std::make_error_code(std::errc::no_such_file_or_directory),
         "a/none"},
        {"a parent", {"a", ".."}, std::make_error_code(std::errc::invalid_argument), "a/.."},
        {"two components in one", {"a/b"}, std::make_error_code(std::errc::invalid_argument), "a/b"},
        {"an empty name", {""}, std::make_error_code(std::errc::invalid_argument), ""},
    };
    for (const fs::path& anchor : std::vector<fs::path>{folder.path() / "root", folder.path() / "anchor"}) {
        const FolderHandle root = opened(anchor);
        for (const auto& walk : walks) {
            SCOPED_TRACE(std::string(walk.name) + " from " + anchor.string());
            std::error_code error;
            fs::path reached;
            const FolderHandle end = root.walk(walk.components, error, &reached);
            EXPECT_EQ(error, walk.error) << error.message();
            EXPECT_EQ(reached, anchor / walk.reached);
            EXPECT_EQ(end.isOpen(), !walk.error);
        }
    }
}

// Where a file system keeps no birth times an identity cannot tell a file from a later one at the
// same inode: the state beside it changes with every write, copy over, rename or change of rights,
// and with nothing that only reads it.
TEST(FileEntry, itsStateChangesWithWhatAnyoneDoesToTheFileAndOnlyWithThat) {
    TemporaryFolder folder{"entry"};
    struct Change {
        const char* name;
        std::function<void(const fs::path& file)> act;
        bool sameFile;
        bool sameState;
    };
    const std::vector<Change> changes{
        {"read", [](const fs::path& file) { (void)contents(file); }, true, true},
        {"opened for writing, nothing written",
         [](const fs::path& file) { FileDescriptor(::open(file.c_str(), O_WRONLY)); }, true, true},
        {"bytes of the same length written over",
         [](const fs::path& file) { std::ofstream(file, std::ios::in | std::ios::out) << "Y"; }, true, false},
        {"a copy over it (cp keeps the inode)",
         [](const fs::path& file) {
             const fs::path other = file.parent_path() / "other";
             std::ofstream(other) << "someone's other bytes";
             fs::copy_file(other, file, fs::copy_options::overwrite_existing);
         },
         true, false},
        {"its rights changed", [](const fs::path& file) { fs::permissions(file, fs::perms::owner_read); },
         true, false},
        {"a second link to it",
         [](const fs::path& file) { fs::create_hard_link(file, file.string() + ".link"); }, true, false},
        {"renamed and back",
         [](const fs::path& file) {
             fs::rename(file, file.string() + ".moved");
             fs::rename(file.string() + ".moved", file);
         },
         true, false},
        {"replaced by a new file",
         [](const fs::path& file) {
             const fs::path other = file.parent_path() / "new";
             std::ofstream(other) << "x";
             fs::rename(other, file);
         },
         false, false},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const fs::path file = folder.makeFile(std::string(change.name) + "/file", "x");
        const FolderHandle parent = opened(file.parent_path());
        const auto before = entryAt(parent.fd(), "file");
        ASSERT_TRUE(before);
        EXPECT_TRUE(before->isRegular);
        EXPECT_EQ(before->state.size, 1u);
        letTheFileClockTick();
        change.act(file);
        const auto after = entryAt(parent.fd(), "file");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->identity == before->identity, change.sameFile);
        EXPECT_EQ(after->state == before->state, change.sameState);
        const FileDescriptor open(::open(file.c_str(), O_RDONLY));
        EXPECT_EQ(entryOf(open.get())->identity, after->identity);
    }
    const auto folderEntry = entryAt(opened(folder.path()).fd(), "read");
    ASSERT_TRUE(folderEntry);
    EXPECT_TRUE(folderEntry->isFolder);
    EXPECT_FALSE(entryAt(opened(folder.path()).fd(), "none"));
}

// The remover takes what its rule owns and nothing else: what it does not own keeps the folders on
// its way (and counts as gone), a link is an entry like any other, never followed, and the last name
// of an owned folder goes whether or not the folder can, but where anything in it is unproven: that
// stays, named, with the last names of every folder above it.
TEST(TreeRemoval, removesWhatItOwnsOnlyAndNeverThroughALink) {
    struct Case {
        const char* name;
        std::function<void(const TemporaryFolder&)> setUp;
        // The names below "tree" the rule owns, and those it made but cannot prove its own.
        std::vector<std::string> owned;
        // What is left below "tree" (folders with a trailing "/"), and how many owned entries went.
        std::set<std::string> left;
        std::size_t gone;
        std::vector<std::string> unproven = {};
    };
    const std::vector<Case> cases{
        {"all of it owned",
         [](const TemporaryFolder& f) {
             f.makeFile("tree/a/one", "1");
             f.makeFile("tree/two", "2");
         },
         {"a", "a/one", "two"},
         {},
         3},
        {"a file of someone else's keeps its folder",
         [](const TemporaryFolder& f) {
             f.makeFile("tree/a/one", "1");
             f.makeFile("tree/a/theirs", "t");
         },
         {"a", "a/one"},
         {"a/", "a/theirs"},
         1},
        {"a folder not owned is walked for what is owned in it",
         [](const TemporaryFolder& f) {
             f.makeFile("tree/theirs/one", "1");
             f.makeFile("tree/theirs/kept", "k");
         },
         {"theirs/one"},
         {"theirs/", "theirs/kept"},
         1},
        {"the last name goes from an owned folder that stays",
         [](const TemporaryFolder& f) {
             f.makeFile("tree/a/.last", "stamp");
             f.makeFile("tree/a/theirs", "t");
         },
         {"a"},
         {"a/", "a/theirs"},
         0},
        {"an owned link goes, and what it leads to stays",
         [](const TemporaryFolder& f) {
             f.makeFile("outside/kept", "k");
             f.makeDirectory("tree");
             fs::create_directory_symlink(f.path() / "outside", f.path() / "tree/link");
         },
         {"link"},
         {},
         1},
        {"a link not owned stays, and nothing is walked through it",
         [](const TemporaryFolder& f) {
             f.makeFile("outside/kept", "k");
             f.makeDirectory("tree");
             fs::create_directory_symlink(f.path() / "outside", f.path() / "tree/link");
         },
         {"link/kept"},
         {"link"},
         0},
        {"an unproven file keeps its folders and their last names",
         [](const TemporaryFolder& f) {
             f.makeFile("tree/a/.last", "stamp");
             f.makeFile("tree/a/b/.last", "stamp");
             f.makeFile("tree/a/b/changed", "c");
             f.makeFile("tree/a/b/one", "1");
             f.makeFile("tree/c/.last", "stamp");
             f.makeFile("tree/c/two", "2");
         },
         {"a", "a/b", "a/b/one", "c", "c/two"},
         {"a/", "a/.last", "a/b/", "a/b/.last", "a/b/changed"},
         3,
         {"a/b/changed"}},
        {"an unproven folder stays with its last name, what is proven in it goes",
         [](const TemporaryFolder& f) {
             f.makeFile("tree/a/.last", "stamp");
             f.makeFile("tree/a/one", "1");
         },
         {"a/one"},
         {"a/", "a/.last"},
         1,
         {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder{"removal"};
        c.setUp(folder);
        const fs::path root = folder.path() / "tree";
        const auto identities = [&](const std::vector<std::string>& names) {
            std::vector<FileIdentity> found;
            for (const auto& name : names) {
                const fs::path path = root / name;
                if (const auto identity =
                        identityAt(opened(path.parent_path()).fd(), path.filename().string()))
                    found.push_back(*identity);
            }
            return found;
        };
        const std::vector<FileIdentity> owned = identities(c.owned), unproven = identities(c.unproven);
        const auto outsideBefore =
            fs::exists(folder.path() / "outside") ? tree(folder.path() / "outside") : std::set<std::string>{};
        std::size_t gone = 0;
        TreeRemoval rule;
        rule.owns = [&](const FileEntry& entry, int, const std::string&) {
            if (std::find(unproven.begin(), unproven.end(), entry.identity) != unproven.end())
                return Owned::unproven;
            return std::find(owned.begin(), owned.end(), entry.identity) != owned.end() ? Owned::yes
                                                                                        : Owned::no;
        };
        rule.removed = [&](const FileEntry&, int, const std::string&) { ++gone; };
        rule.lastName = ".last";
        const auto outcome = removeOwnedContents(opened(root), rule);
        EXPECT_TRUE(outcome.removed) << outcome.failure;
        EXPECT_EQ(tree(root), c.left);
        EXPECT_EQ(gone, c.gone);
        std::vector<std::string> named;
        for (const auto& path : outcome.unproven)
            named.push_back(path.lexically_relative(root).string());
        EXPECT_EQ(named, c.unproven);
        if (fs::exists(folder.path() / "outside")) {
            EXPECT_EQ(tree(folder.path() / "outside"), outsideBefore);
        }
    }
}

// A file put whole appears at its name only whole, never over anything unless asked (and then only
// over the file asked for), and leaves no temporary file of its own whatever happens, nor touches one
// of anyone else's.
TEST(WholeFile, aFilePutWholeIsThereWholeOrNotAtAllAndReplacesNothingUnasked) {
    struct Case {
        const char* name;
        std::function<void(const TemporaryFolder&)> setUp;
        WholePut put;
        std::error_code error;
        // The names in the folder afterwards, and what "file" holds.
        std::vector<std::string> left;
        const char* kept;
    };
    const auto writing = [](std::string bytes) {
        return [bytes](int, const std::string&, int fileFd) -> std::error_code {
            if (::write(fileFd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                return {errno, std::generic_category()};
            return {};
        };
    };
    const auto put = [](WholePut::Make make, bool replace = false, MayReplace mayReplace = {}) {
        WholePut how;
        how.tag = "t1";
        how.make = std::move(make);
        how.replace = replace;
        how.mayReplace = std::move(mayReplace);
        return how;
    };
    const auto anyFile = [](const FileEntry& found) { return found.isRegular; };
    const std::vector<Case> cases{
        {"a new name", [](const TemporaryFolder&) {}, put(writing("new")), {}, {"file"}, "new"},
        {"a taken name",
         [](const TemporaryFolder& f) { f.makeFile("file", "old"); },
         put(writing("new")),
         std::make_error_code(std::errc::file_exists),
         {"file"},
         "old"},
        {"a taken name, replacing",
         [](const TemporaryFolder& f) { f.makeFile("file", "old, and longer"); },
         put(writing("new"), true),
         {},
         {"file"},
         "new"},
        {"a taken name, replacing only the file meant",
         [](const TemporaryFolder& f) { f.makeFile("file", "old, and longer"); },
         put(writing("new"), true, anyFile),
         {},
         {"file"},
         "new"},
        {"a taken name, another file than the one meant",
         [](const TemporaryFolder& f) { f.makeFile("file", "someone's"); },
         put(writing("new"), true, [](const FileEntry&) { return false; }),
         std::make_error_code(std::errc::file_exists),
         {"file"},
         "someone's"},
        {"a dangling link at the name",
         [](const TemporaryFolder& f) { fs::create_symlink(f.path() / "nothing", f.path() / "file"); },
         put(writing("new")),
         std::make_error_code(std::errc::file_exists),
         {"file"},
         ""},
        {"a folder at the name, replacing",
         [](const TemporaryFolder& f) { f.makeFile("file/inside", "kept"); },
         put(writing("new"), true),
         std::make_error_code(std::errc::is_a_directory),
         {"file"},
         ""},
        {"the maker fails halfway",
         [](const TemporaryFolder&) {},
         put([&writing](int folderFd, const std::string& name, int fileFd) {
             (void)writing("half")(folderFd, name, fileFd);
             return std::make_error_code(std::errc::no_space_on_device);
         }),
         std::make_error_code(std::errc::no_space_on_device),
         {},
         ""},
        {"stopped just before the name",
         [](const TemporaryFolder&) {},
         [&] {
             auto how = put(writing("new"));
             how.beforeName = [](int, const std::string&) {
                 return std::make_error_code(std::errc::interrupted);
             };
             return how;
         }(),
         std::make_error_code(std::errc::interrupted),
         {},
         ""},
        {"someone's file at the temporary name",
         [](const TemporaryFolder& f) { f.makeFile(partialNameOf("file", "t1"), "someone's"); },
         put(writing("new")),
         std::make_error_code(std::errc::file_exists),
         {partialNameOf("file", "t1")},
         ""},
        {"someone's file put at the temporary name while it is written",
         [](const TemporaryFolder&) {},
         put([](int folderFd, const std::string& name, int) {
             ::unlinkat(folderFd, name.c_str(), 0);
             FileDescriptor(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
             return std::error_code();
         }),
         std::make_error_code(std::errc::file_exists),
         {partialNameOf("file", "t1")},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder{"whole"};
        c.setUp(folder);
        EXPECT_EQ(putWholeAt(opened(folder.path()).fd(), "file", c.put), c.error);
        EXPECT_EQ(folder.names(), c.left);
        if (fs::is_regular_file(fs::symlink_status(folder.file("file")))) {
            EXPECT_EQ(contents(folder.file("file")), c.kept);
        }
    }
    // What the maker throws is thrown on, with nothing left of it.
    TemporaryFolder folder{"whole"};
    const WholePut throwing = put([&](int folderFd, const std::string& name, int fileFd) -> std::error_code {
        (void)writing("half")(folderFd, name, fileFd);
        throw std::runtime_error("stopped");
    });
    EXPECT_THROW(putWholeAt(opened(folder.path()).fd(), "file", throwing), std::runtime_error);
    EXPECT_TRUE(folder.names().empty());
}

// A small file written whole: its exact rights, and what it is once it has its name.
TEST(WholeFile, aSmallFileWrittenWholeHasItsRightsAndIsKnownAsItIsOnceNamed) {
    TemporaryFolder folder{"whole"};
    folder.makeFile("hand-off.txt", "what was there before, and longer");
    std::optional<FileEntry> made;
    WholeFileWrite how;
    how.mode = S_IRUSR | S_IWUSR;
    how.made = &made;
    const FolderHandle handle = opened(folder.path());
    ASSERT_FALSE(writeWholeFileAt(handle.fd(), "hand-off.txt", "new", how));
    EXPECT_EQ(contents(folder.file("hand-off.txt")), "new");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"hand-off.txt"});
    EXPECT_EQ(fs::status(folder.file("hand-off.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(made);
    const auto now = entryAt(handle.fd(), "hand-off.txt");
    ASSERT_TRUE(now);
    EXPECT_EQ(made->identity, now->identity);
    EXPECT_EQ(made->state, now->state) << "the rename's change is part of what it was left as";
    how.replace = false;
    EXPECT_EQ(writeWholeFileAt(handle.fd(), "hand-off.txt", "newer", how),
              std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(contents(folder.file("hand-off.txt")), "new");
}

// The one temporary name: hidden, the tag and ".partial" kept whole, the name cut on a character's
// boundary so that the whole is one component.
TEST(WholeFile, theTemporaryNameIsOneComponentWhateverTheName) {
    const std::string accented = "\xC3\xA9";
    struct Name {
        std::string name;
        std::string expected;
    };
    const std::vector<Name> names{
        {"IMG_0001.CR2", ".IMG_0001.CR2.c5fddb3b.partial"},
        {std::string(300, 'a'), "." + std::string(237, 'a') + ".c5fddb3b.partial"},
    };
    for (const auto& n : names)
        EXPECT_EQ(partialNameOf(n.name, "c5fddb3b"), n.expected);
    std::string long_;
    for (int i = 0; i < 150; ++i)
        long_ += accented;
    const std::string cut = partialNameOf(long_, "c5fddb3b");
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.substr(cut.size() - 17), ".c5fddb3b.partial");
    const std::string kept = cut.substr(1, cut.size() - 18);
    EXPECT_EQ(kept.size() % 2, 0u) << "a character is never cut in two";
    TemporaryFolder folder{"partial"};
    EXPECT_TRUE(std::ofstream(folder.file(cut)).good());
}

TEST(DiskFacts, aLookAtALocalDiskFindsItsCallsAndLeavesNothingBehind) {
    TemporaryFolder folder;
    std::error_code error;
    const FolderHandle handle = FolderHandle::open(folder.path(), error);
    ASSERT_FALSE(error);
    const DiskFacts facts = diskFactsOf(handle.fd(), "t1");
    // The test folder lies on the machine's own disk (ext4, xfs, btrfs or tmpfs): all of it there.
    EXPECT_TRUE(facts.renamesWithoutReplacing);
    EXPECT_TRUE(facts.exchanges);
    EXPECT_TRUE(facts.hardLinks);
    EXPECT_TRUE(facts.identityKeptThroughLinks);
    EXPECT_TRUE(facts.keepsRights);
    EXPECT_FALSE(facts.foldsCase);
    EXPECT_FALSE(facts.foldsNormalForm);
    EXPECT_FALSE(facts.windowsNames);
    EXPECT_FALSE(facts.fuse);
    EXPECT_TRUE(facts.appendsToReopenedFiles);
    EXPECT_TRUE(facts.growsFilesInPlace);
    EXPECT_TRUE(facts.keepsDatabases());
    EXPECT_FALSE(facts.hidesRemovedOpenFiles);
    EXPECT_FALSE(facts.lacksCallsAsCrossDevice);
    EXPECT_FALSE(facts.largestFileBytes);
    EXPECT_EQ(facts.timeStepNanoseconds, 1);
    EXPECT_GE(facts.allocationBytes, 512u);
    EXPECT_FALSE(facts.formatName.empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));

    // A test stands for a disk this machine has no driver of.
    setDiskFactsOverride([](const DiskFacts& found, int) -> std::optional<DiskFacts> {
        DiskFacts vfat = found;
        vfat.format = DiskFormat::fat;
        vfat.formatName = "FAT32";
        vfat.hardLinks = false;
        return vfat;
    });
    EXPECT_EQ(diskFactsOf(handle.fd(), "t2").formatName, "FAT32");
    setDiskFactsOverride(nullptr);
    EXPECT_TRUE(diskFactsOf(handle.fd(), "t3").hardLinks);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// The cluster a FAT, exFAT or NTFS disk gives a file is read from its boot sector, as each format's
// maker writes it (images made here with the system's own tools, each at two cluster sizes); a sector
// of another format, or whose figures make no cluster, gives none.
TEST(DiskFacts, theClusterIsReadFromTheDisksBootSector) {
    TemporaryFolder folder{"boot"};
    const struct {
        const char* what;
        const char* maker; // formats the image named at its end
        const char* size;
        std::uint64_t cluster;
    } images[] = {
        {"FAT32, 4 KB", "mkfs.vfat -F 32 -s 8", "300M", 4096},
        {"FAT32, 32 KB", "mkfs.vfat -F 32 -s 64", "300M", 32768},
        {"exFAT, 4 KB", "mkfs.exfat -c 4K", "64M", 4096},
        {"exFAT, 128 KB", "mkfs.exfat -c 128K", "64M", 131072},
        {"NTFS, 4 KB", "mkntfs -F -Q -q -c 4096", "64M", 4096},
        {"NTFS, 64 KB", "mkntfs -F -Q -q -c 65536", "64M", 65536},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.what);
        const fs::path path = folder.file("disk.img");
        fs::remove(path);
        if (std::system(("truncate -s " + std::string(image.size) + " '" + path.string() + "' && " +
                         image.maker + " '" + path.string() + "' >/dev/null 2>&1")
                            .c_str()) != 0) {
            std::cout << "skipped: " << image.maker << " is not here\n";
            continue;
        }
        unsigned char sector[512] = {};
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(sector), sizeof sector);
        EXPECT_EQ(clusterBytesOfBootSector(sector, sizeof sector), image.cluster);
    }

    unsigned char zeros[512] = {};
    EXPECT_EQ(clusterBytesOfBootSector(zeros, sizeof zeros), std::nullopt);
    // A FAT sector with 3 sectors a cluster, and one without its signature.
    unsigned char fat[512] = {};
    std::memcpy(fat + 82, "FAT32   ", 8);
    fat[11] = 0x00, fat[12] = 0x02, fat[13] = 3, fat[510] = 0x55, fat[511] = 0xAA;
    EXPECT_EQ(clusterBytesOfBootSector(fat, sizeof fat), std::nullopt);
    fat[13] = 16;
    EXPECT_EQ(clusterBytesOfBootSector(fat, sizeof fat), 8192u);
    fat[511] = 0;
    EXPECT_EQ(clusterBytesOfBootSector(fat, sizeof fat), std::nullopt);
    EXPECT_EQ(clusterBytesOfBootSector(fat, 100), std::nullopt) << "less than a sector";
    // NTFS gives clusters of 64 KB and more as a negative power of two.
    unsigned char ntfs[512] = {};
    std::memcpy(ntfs + 3, "NTFS    ", 8);
    ntfs[11] = 0x00, ntfs[12] = 0x02, ntfs[13] = 0xF0;
    EXPECT_EQ(clusterBytesOfBootSector(ntfs, sizeof ntfs), 65536u);

    // Where the disk cannot be read, FAT32's cluster is the one Windows formats a disk of its size with.
    constexpr std::uint64_t gigabyte = std::uint64_t{1} << 30;
    const std::pair<std::uint64_t, std::uint64_t> defaults[] = {{0, 4096},
                                                                {2 * gigabyte, 4096},
                                                                {8 * gigabyte, 4096},
                                                                {12 * gigabyte, 8192},
                                                                {30 * gigabyte, 16384},
                                                                {64 * gigabyte, 32768},
                                                                {2048 * gigabyte, 32768}};
    for (const auto& [volume, cluster] : defaults)
        EXPECT_EQ(fat32DefaultClusterBytes(volume), cluster) << volume;
}

// A disk that renames nothing without replacing, links nothing and makes no file without a name, as
// exFAT through FUSE answers: every other call goes to the system.
class NoRenameFlagsNorLinks final : public disk_calls::Seam {
public:
    int renameAt(int fromFd, const char* from, int toFd, const char* to, unsigned flags) override {
        if (flags != 0)
            return refuse(EINVAL);
        return disk_calls::system::renameAt(fromFd, from, toFd, to, flags);
    }
    int linkAt(int, const char*, int, const char*, int) override { return refuse(EPERM); }
    int openUnnamedAt(int, int, mode_t) override { return refuse(EOPNOTSUPP); }
    int statxAt(int fd, const char* name, int flags, unsigned mask, struct statx* status) override {
        return disk_calls::system::statxAt(fd, name, flags, mask, status);
    }
    int nameToHandleAt(int fd, const char* name, struct file_handle* handle, int* mount, int flags) override {
        return disk_calls::system::nameToHandleAt(fd, name, handle, mount, flags);
    }
    int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) override {
        return disk_calls::system::setAttribute(fd, name, value, size, flags);
    }
    int changeMode(int fd, mode_t mode) override { return disk_calls::system::changeMode(fd, mode); }

private:
    static int refuse(int error) {
        errno = error;
        return -1;
    }
};

// Through the one call layer a disk that lacks a call says so: the look finds it, a name given without
// replacing answers that the disk cannot (never a permission the user could give), and the way a file
// made whole gets its name follows what the disk offers.
TEST(DiskCalls, aDiskThatLacksACallIsFoundSoAndNamesNothingThatWay) {
    TemporaryFolder folder;
    folder.makeFile("a.jpg", "photo");
    const FolderHandle handle = opened(folder.path());
    disk_calls::installSeam(std::make_shared<NoRenameFlagsNorLinks>());
    const DiskFacts facts = diskFactsOf(handle.fd(), "t4");
    const int renamed = renameWithoutReplacingAt(handle.fd(), "a.jpg", handle.fd(), "b.jpg");
    const int linked =
        renameWithoutReplacingAt(handle.fd(), "a.jpg", handle.fd(), "b.jpg", NameWithout::linking);
    disk_calls::installSeam(nullptr);
    EXPECT_FALSE(facts.renamesWithoutReplacing);
    EXPECT_FALSE(facts.hardLinks);
    EXPECT_FALSE(facts.unnamedFiles);
    EXPECT_EQ(wholeNamingOf(facts), WholeNaming::inPlace);
    EXPECT_EQ(renamed, EOPNOTSUPP);
    EXPECT_EQ(linked, EOPNOTSUPP);
    EXPECT_EQ(tree(folder.path()), std::set<std::string>{"a.jpg"});

    struct Case {
        const char* disk;
        bool renames;
        bool links;
        bool kept;
        // A file still open is hidden under a name of its own when its name goes (FUSE, a share).
        bool hides;
        WholeNaming naming;
    };
    const Case cases[] = {
        {"ext4", true, true, true, false, WholeNaming::rename},
        {"the kernel's exFAT", true, false, true, false, WholeNaming::rename},
        {"links that keep the file", false, true, true, false, WholeNaming::link},
        {"NTFS through FUSE", false, true, false, true, WholeNaming::inPlace},
        {"NFS", false, true, true, true, WholeNaming::inPlace},
        {"FAT through FUSE", false, false, true, true, WholeNaming::inPlace},
    };
    for (const auto& c : cases) {
        DiskFacts disk;
        disk.renamesWithoutReplacing = c.renames;
        disk.hardLinks = c.links;
        disk.identityKeptThroughLinks = c.kept;
        disk.hidesRemovedOpenFiles = c.hides;
        EXPECT_EQ(wholeNamingOf(disk), c.naming) << c.disk;
    }
}

} // namespace
} // namespace quor

// A run's claim on its own, as the writers use it: what it makes once it is over, a merge that makes
// more folders than its marker can list, a copy rewritten whole or not at all, a finish whose folder
// was moved away, a finish that says how far its flush is without holding the claim, a finish whose
// removal of its hidden files the disk does not confirm, a marker replaced during the run, and the
// texts that name the disk where the disk is the cause.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/DurableWrite.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry below `root`, relative to it.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(entry.path().lexically_relative(root).string());
    return entries;
}

// Whether the readers' factory refuses `path` as what a conversion that did not finish left.
bool refused(const fs::path& path) {
    try {
        CatalogHelperFactory::getCatalogHelper(path.string(), {});
    } catch (const CatalogError& error) {
        return std::string(error.what()).find("a conversion that did not finish left") != std::string::npos;
    }
    return false;
}

FolderHandle opened(const fs::path& path) {
    std::error_code error;
    FolderHandle handle = FolderHandle::open(path, error);
    EXPECT_FALSE(error) << path;
    return handle;
}

class DestinationClaimTest : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
};

// Once a claim is finished or taken back, no way of making something there makes anything: a folder,
// a file put whole, a task's new file (which goes again), a file of the application's, a rewrite, a
// copy finished after it (which goes again at once: nothing would take it back later, and the copy
// fails).
TEST_F(DestinationClaimTest, aClaimThatIsOverMakesNothing) {
    struct Maker {
        const char* name;
        // Tries to make something under the claim of `out`; true when it was refused.
        std::function<bool(const std::shared_ptr<DestinationClaim>& claim, const fs::path& out)>
            refusedToMake;
    };
    const std::vector<Maker> makers{
        {"a folder",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path& out) {
             try {
                 claim->makeFolder(out / "late");
             } catch (const DestinationClaimError&) {
                 return true;
             }
             return false;
         }},
        {"a file put whole",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path& out) {
             std::error_code error;
             try {
                 claim->putWhole(
                     unfinished_output::PlaceKind::file, out / "late.db",
                     [](const fs::path& at, std::error_code&) { std::ofstream(at) << "late"; }, error);
             } catch (const DestinationClaimError&) {
                 return true;
             }
             return bool(error);
         }},
        {"a task's new file",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path& out) {
             return bool(
                 destination_files::writeNewFileAt(opened(out).fd(), "late.xmp", "late", claim.get()));
         }},
        {"a file of the application's",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path&) {
             return bool(claim->writeFile("late.log", "late"));
         }},
        {"a rewrite of a file the run made",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path& out) {
             const FileDescriptor from(::open((out / "made.txt").c_str(), O_RDONLY | O_CLOEXEC));
             return bool(claim->rewriteMadeFile(opened(out).fd(), "made.txt", from.get()));
         }},
        {"a copy with its sidecar's place",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path& out) {
             const auto destination = RunDestination::of(claim);
             const DestinationFolder folder = destination->folder(out);
             try {
                 copyIntoFreeNameWith(out.parent_path() / "photo.jpg", folder, opened(out).fd(),
                                      destination->plan(folder, "late.jpg"), {{"xmp", std::nullopt}}, true);
             } catch (const FileTaskError& failure) {
                 return std::string(failure.what()).find("the conversion writing there has ended") !=
                        std::string::npos;
             }
             return false;
         }},
        {"a whole copy",
         [](const std::shared_ptr<DestinationClaim>& claim, const fs::path& out) {
             const auto destination = RunDestination::of(claim);
             const DestinationFolder into = destination->folder(out);
             const FolderHandle folder = opened(out);
             try {
                 copyWholeIntoFreeName(out.parent_path() / "photo.jpg", into, folder.fd(),
                                       destination->plan(into, "late.jpg"), true);
             } catch (const FileTaskError& failure) {
                 return std::string(failure.what()).find("the conversion writing there has ended") !=
                        std::string::npos;
             }
             return false;
         }},
    };
    for (const bool finished : {true, false}) {
        for (const auto& maker : makers) {
            SCOPED_TRACE(std::string(maker.name) + (finished ? ", finished" : ", taken back"));
            TestFolder folder;
            const fs::path out = folder.path() / "Out";
            write(out / "notes.txt", "the user's");
            write(folder.path() / "photo.jpg", "\xFF\xD8\xFF\xE0 a photo");
            const auto claim = DestinationClaim::claim(out, "Lightroom");
            ASSERT_FALSE(
                destination_files::writeNewFileAt(opened(out).fd(), "made.txt", "made", claim.get()));
            if (finished)
                claim->finish();
            else
                claim->discard();
            const auto before = listing(out);
            EXPECT_TRUE(maker.refusedToMake(claim, out));
            EXPECT_EQ(listing(out), before);
        }
    }
}

// A merge into a tree of the user's that makes more folders than one marker can list them: no folder
// fails, and once most of the marker's room is taken one line stands for the rest. Killed, the run's
// folders stay refused, the last too, and a later run into the same folder lets go of nothing of it.
TEST_F(DestinationClaimTest, aRunThatMakesMoreFoldersThanItsMarkerListsNeverFailsForIt) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TestFolder folder;
    const fs::path disk = folder.path() / "disk";
    fs::create_directories(disk);
    ASSERT_TRUE(mountTmpfs(disk, "size=256m,nr_inodes=200k"));
    const fs::path tree = disk / "Tree";
    constexpr int months = 60, days = 100;
    for (int month = 0; month < months; ++month)
        fs::create_directories(tree / std::to_string(month));
    std::vector<fs::path> made;
    {
        const auto killed = DestinationClaim::claim(tree, "File System");
        for (int month = 0; month < months; ++month)
            for (int day = 0; day < days; ++day) {
                made.push_back(tree / std::to_string(month) / ("day " + std::to_string(day)));
                ASSERT_NO_THROW(killed->makeFolder(made.back())) << made.back();
            }
        EXPECT_LE(fs::file_size(unfinished_output::markerIn(tree)), unfinished_output::maximumMarkerBytes);
        EXPECT_EQ(unfinished_output::readMarker(tree).marker.trees.size(), 1u) << "one line for the rest";
        killed->abandon();
    }
    for (const auto& place : {made.front(), made.back()})
        EXPECT_TRUE(refused(place)) << place;
    const auto later = DestinationClaim::claim(tree, "File System");
    later->makeFolder(tree / "0" / "later");
    later->finish();
    EXPECT_FALSE(refused(tree / "0" / "later"));
    for (const auto& place : {made.front(), made.back()})
        EXPECT_TRUE(refused(place)) << place;
    ::umount2(disk.c_str(), MNT_DETACH);
}

// A copy the run made rewritten by a tool (the GPS burn): whole, as a new file of the run's that takes
// the copy's place, with nothing beside it; on a disk that fills meanwhile, the copy stays as it was and
// the run's; and a file that is not the run's is never rewritten.
TEST_F(DestinationClaimTest, aCopyIsRewrittenWholeOrNotAtAll) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TestFolder folder;
    const fs::path disk = folder.path() / "disk";
    fs::create_directories(disk);
    ASSERT_TRUE(mountTmpfs(disk, "size=1m"));
    const fs::path out = disk / "Out";
    write(out / "theirs.jpg", "the user's photo");
    const auto claim = DestinationClaim::claim(out, "Capture One");
    const FolderHandle handle = opened(out);
    ASSERT_FALSE(destination_files::writeNewFileAt(handle.fd(), "copy.jpg", "the run's copy", claim.get()));
    write(folder.path() / "burnt.jpg", "the run's copy, with its position");
    const auto rewrite = [&](const std::string& name) {
        const FileDescriptor from(::open((folder.path() / "burnt.jpg").c_str(), O_RDONLY | O_CLOEXEC));
        return destination_files::rewriteFileAt(handle.fd(), name, from.get(), claim.get());
    };
    EXPECT_EQ(rewrite("theirs.jpg"), std::make_error_code(std::errc::operation_not_permitted));
    EXPECT_EQ(contents(out / "theirs.jpg"), "the user's photo");

    ASSERT_FALSE(rewrite("copy.jpg"));
    EXPECT_EQ(contents(out / "copy.jpg"), "the run's copy, with its position");
    EXPECT_TRUE(claim->isOwnFileAt(handle.fd(), "copy.jpg"));
    EXPECT_EQ(listing(out),
              (std::set<std::string>{std::string(unfinished_output::markerName), "copy.jpg", "theirs.jpg"}));

    std::string large(2 << 20, 'p');
    write(folder.path() / "burnt.jpg", large);
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            ;
    }
    EXPECT_EQ(rewrite("copy.jpg"), std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(contents(out / "copy.jpg"), "the run's copy, with its position");
    EXPECT_TRUE(claim->isOwnFileAt(handle.fd(), "copy.jpg"));
    EXPECT_EQ(listing(out),
              (std::set<std::string>{std::string(unfinished_output::markerName), "copy.jpg", "theirs.jpg"}));
    fs::remove(disk / "filler");
    EXPECT_TRUE(claim->discard());
    EXPECT_EQ(listing(out), std::set<std::string>{"theirs.jpg"});
    ::umount2(disk.c_str(), MNT_DETACH);
}

// What another program does to a copy while the run writes its new bytes beside it (an attribute set,
// as a sync or tagging tool sets one; its rights changed) keeps the copy as it is: no exchange, the
// copy unproven, kept by the take-back and named.
TEST_F(DestinationClaimTest, aRewriteReplacesNoCopyAnotherProgramTouchedMeanwhile) {
    struct Touch {
        const char* name;
        std::function<void(const fs::path& copy)> act;
    };
    const std::vector<Touch> touches{
        {"an extended attribute",
         [](const fs::path& copy) {
             ASSERT_EQ(::setxattr(copy.c_str(), "user.tagged", "1", 1, 0), 0) << std::strerror(errno);
         }},
        {"its rights", [](const fs::path& copy) { fs::permissions(copy, fs::perms::owner_read); }},
    };
    for (const auto& touch : touches) {
        SCOPED_TRACE(touch.name);
        TestFolder folder;
        const fs::path out = folder.path() / "Out";
        write(out / "notes.txt", "the user's");
        const auto claim = DestinationClaim::claim(out, "Capture One");
        if (!claim->disk().exchanges)
            GTEST_SKIP() << "this disk exchanges no files";
        const FolderHandle handle = opened(out);
        ASSERT_FALSE(
            destination_files::writeNewFileAt(handle.fd(), "copy.jpg", "the run's copy", claim.get()));
        write(folder.path() / "burnt.jpg", "the run's copy, with its position");
        DestinationClaim::setStepHook([&](std::string_view step) {
            if (step == "exchange")
                touch.act(out / "copy.jpg");
        });
        const FileDescriptor from(::open((folder.path() / "burnt.jpg").c_str(), O_RDONLY | O_CLOEXEC));
        const auto error = claim->rewriteMadeFile(handle.fd(), "copy.jpg", from.get());
        DestinationClaim::setStepHook({});
        EXPECT_EQ(error, std::make_error_code(std::errc::operation_not_permitted));
        EXPECT_EQ(contents(out / "copy.jpg"), "the run's copy");
        EXPECT_EQ(listing(out), (std::set<std::string>{std::string(unfinished_output::markerName), "copy.jpg",
                                                       "notes.txt"}));
        EXPECT_FALSE(claim->discard());
        const auto kept = claim->kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(kept.front().find((out / "copy.jpg").string()), std::string::npos) << kept.front();
        EXPECT_FALSE(claim->discard()) << "asked again, the take-back answers as it did";
        EXPECT_EQ(claim->kept(), kept);
    }
}

// A folder of the run's moved away before its end took part of the output with it: the finish fails
// and the marker stays; the take-back keeps the moved folder and its marker, and names it. Where a
// folder of the user's stands at its place now (made at the freed inode, say), the texts say only what
// the run knows: its folder is not where it made it, and the one there is not its own, left as it is.
TEST_F(DestinationClaimTest, aFolderMovedAwayDuringTheRunFailsItsFinishAndStaysRefused) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "a folder of the user's at its place" : "nothing at its place");
        TestFolder folder;
        const fs::path out = folder.path() / "Out";
        write(out / "notes.txt", "the user's");
        const auto claim = DestinationClaim::claim(out, "File System");
        const FolderHandle day = claim->makeFolder(out / "2020" / "06");
        ASSERT_FALSE(destination_files::writeNewFileAt(day.fd(), "IMG_1.jpg", "a copy", claim.get()));
        fs::rename(out / "2020", folder.path() / "2020 moved");
        if (replaced)
            write(out / "2020" / "mine.txt", "the user's own");
        EXPECT_THROW(claim->finish(), DestinationClaimError);
        EXPECT_TRUE(fs::exists(unfinished_output::markerIn(out)));
        EXPECT_FALSE(claim->discard());
        EXPECT_TRUE(fs::exists(unfinished_output::markerIn(out)));
        EXPECT_TRUE(refused(folder.path() / "2020 moved" / "06"));
        // One line a reason: the folders not where the run made them, and the user's folder there.
        std::string kept;
        for (const auto& line : claim->kept())
            kept += line + "\n";
        EXPECT_EQ(claim->kept().size(), replaced ? 2u : 1u) << kept;
        EXPECT_EQ(kept.find("moved away"), std::string::npos) << "a guess: " << kept;
        EXPECT_NE(kept.find("kept: " + std::string(replaced ? "1" : "2") +
                            " folders the conversion made are no longer where it made them (moved or "
                            "removed during the run)"),
                  std::string::npos)
            << kept;
        if (replaced) {
            EXPECT_NE(kept.find("left as they are: 1 folders put where folders the conversion made were, "
                                "which are not the conversion's"),
                      std::string::npos)
                << kept;
        }
        EXPECT_NE(kept.find((out / "2020").string()), std::string::npos) << kept;
        if (replaced) {
            EXPECT_EQ(contents(out / "2020" / "mine.txt"), "the user's own");
        }
    }
}

// A folder the run made outside the claimed one (a catalog's masters beside its folder), swapped for a
// link to the user's album while the run goes on: no folder the run makes later below it is made
// through the link, even where the album holds a folder of the name on the way.
TEST_F(DestinationClaimTest, aFolderMadeOutsideTheClaimedOneAndSwappedForALinkLeadsNoLaterFolderThere) {
    TestFolder folder;
    const fs::path out = folder.path() / "Out";
    const fs::path album = folder.path() / "Album";
    write(album / "2020" / "Beach.jpg", "the user's");
    const auto claim = DestinationClaim::claim(out / "Catalog", "LR");
    claim->makeFolder(out / "Masters" / "2020" / "06");
    fs::remove_all(out / "Masters");
    fs::create_directory_symlink(album, out / "Masters");
    EXPECT_THROW(claim->makeFolder(out / "Masters" / "2020" / "07"), DestinationClaimError);
    EXPECT_EQ(listing(album), (std::set<std::string>{"2020", "2020/Beach.jpg"}));
    claim->abandon();
}

// A finish flushing each file of the run's one by one says after each how much is left, and the window
// may ask the claim what it holds meanwhile (nothing waits on the claim during the flush); its last
// files are written just before the commit point.
TEST_F(DestinationClaimTest, aFinishSaysHowFarItsFlushIsWithoutHoldingTheClaim) {
    TestFolder folder;
    const auto claim = DestinationClaim::claimNewFolder(folder.path(), "Export", "LR");
    const FolderHandle masters = claim->makeFolder(claim->folder() / "Masters");
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})
        ASSERT_FALSE(
            destination_files::writeNewFileAt(masters.fd(), name, std::string(1000, 'p'), claim.get()));
    std::vector<std::uint64_t> left;
    bool answered = true;
    DestinationClaim::FinishProgress progress;
    progress.flushing = [&](std::uint64_t bytesLeft, std::uint64_t inAll) {
        left.push_back(bytesLeft);
        EXPECT_EQ(inAll, 3000u);
        // What the window asks from its own thread while the flush runs.
        auto asked = std::async(std::launch::async,
                                [&] { return !claim->isOver() && !claim->disk().formatName.empty(); });
        answered =
            answered && asked.wait_for(std::chrono::seconds(30)) == std::future_status::ready && asked.get();
    };
    progress.mayCommit = [&] { return !claim->writeFile("Conversion.log", "the end\n"); };
    DestinationClaim::setFlushWay(DestinationClaim::FlushWay::fileByFile);
    claim->finish(progress);
    DestinationClaim::setFlushWay(DestinationClaim::FlushWay::chosen);
    EXPECT_TRUE(answered);
    ASSERT_GE(left.size(), 5u) << "once before, once a file, once at the end";
    EXPECT_EQ(left.front(), 3000u);
    EXPECT_EQ(left.back(), 0u);
    EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend()));
    EXPECT_EQ(contents(claim->folder() / "Conversion.log"), "the end\n");
    EXPECT_FALSE(fs::exists(unfinished_output::markerIn(claim->folder())));
}

// A cancel while the finish flushes (the window's, on its own thread) is taken: the run's output goes,
// and the finish ends as cancelled, never as finished.
TEST_F(DestinationClaimTest, aCancelDuringTheFlushIsTakenAndTheFinishSaysSo) {
    TestFolder folder;
    const auto claim = DestinationClaim::claimNewFolder(folder.path(), "Export", "LR");
    const FolderHandle masters = claim->makeFolder(claim->folder() / "Masters");
    ASSERT_FALSE(destination_files::writeNewFileAt(masters.fd(), "IMG_1.jpg", "a copy", claim.get()));
    bool discarded = false;
    DestinationClaim::FinishProgress progress;
    progress.flushing = [&](std::uint64_t, std::uint64_t) {
        if (!discarded)
            discarded = std::async(std::launch::async, [&] { return claim->discard(); }).get();
    };
    DestinationClaim::setFlushWay(DestinationClaim::FlushWay::fileByFile);
    try {
        claim->finish(progress);
        ADD_FAILURE() << "the finish ended as finished";
    } catch (const DestinationClaimError& error) {
        EXPECT_EQ(error.kind(), DestinationClaimError::Kind::cancelled) << error.what();
    }
    DestinationClaim::setFlushWay(DestinationClaim::FlushWay::chosen);
    EXPECT_TRUE(discarded);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A run into a path typed new, three folders deep: the entry of every folder the claim makes on the way
// (each in its parent, the claimed folder's too) and of a folder the run makes inside reaches the disk
// before the marker goes, whether the finish flushes the whole disk at once or file by file.
TEST_F(DestinationClaimTest, everyFolderTheRunMadeIsOnTheDiskBeforeItsMarkerGoes) {
    struct Flush {
        durable::Flushed what;
        fs::path path;
        dev_t device = 0;
    };
    for (const auto way : {DestinationClaim::FlushWay::wholeDisk, DestinationClaim::FlushWay::fileByFile}) {
        SCOPED_TRACE(way == DestinationClaim::FlushWay::wholeDisk ? "the whole disk" : "file by file");
        TestFolder folder;
        const fs::path pictures = fs::canonical(folder.path()) / "Pictures";
        fs::create_directories(pictures);
        const fs::path out = pictures / "New" / "Trip" / "Day";
        std::mutex mutex;
        std::vector<Flush> flushes;
        std::optional<std::size_t> committedAfter;
        durable::setFlushWatch([&](durable::Flushed what, int fd) {
            struct stat status {};
            ::fstat(fd, &status);
            std::lock_guard lock(mutex);
            flushes.push_back({what, fs::read_symlink("/proc/self/fd/" + std::to_string(fd)), status.st_dev});
        });
        DestinationClaim::setStepHook([&](std::string_view step) {
            std::lock_guard lock(mutex);
            if (step == "commit")
                committedAfter = flushes.size();
        });
        DestinationClaim::setFlushWay(way);
        const auto claim = DestinationClaim::claim(out, "File System");
        std::error_code put;
        claim->putWhole(
            unfinished_output::PlaceKind::file, out / "Masters" / "IMG_1.jpg",
            [](const fs::path& at, std::error_code&) { std::ofstream(at) << "a copy"; }, put);
        ASSERT_FALSE(put) << put.message();
        ASSERT_FALSE(claim->writeFile("Conversion.log", "the end\n"));
        claim->finish();
        DestinationClaim::setFlushWay(DestinationClaim::FlushWay::chosen);
        DestinationClaim::setStepHook({});
        durable::setFlushWatch({});
        ASSERT_TRUE(committedAfter);
        EXPECT_FALSE(fs::exists(unfinished_output::markerIn(out)));
        // Each made folder's entry lies in its parent: that folder's entries, or its whole disk, flushed.
        for (const fs::path& made : {pictures / "New", pictures / "New" / "Trip", out, out / "Masters"}) {
            const fs::path parent = made.parent_path();
            struct stat status {};
            ASSERT_EQ(::stat(parent.c_str(), &status), 0) << parent;
            const bool flushed = std::any_of(
                flushes.begin(), flushes.begin() + static_cast<std::ptrdiff_t>(*committedAfter),
                [&](const Flush& flush) {
                    return (flush.what == durable::Flushed::folder && flush.path == parent) ||
                           (flush.what == durable::Flushed::disk && flush.device == status.st_dev);
                });
            EXPECT_TRUE(flushed) << made << " is not on the disk in " << parent;
        }
    }
}

// The run's hidden files (its marker, its folders' stamps, their records) at the moment of its commit,
// below `root`.
std::vector<fs::path> hiddenFilesBelow(const fs::path& root) {
    std::vector<fs::path> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name == unfinished_output::markerName || name == unfinished_output::stampName ||
            name == unfinished_output::madeListName || name == unfinished_output::copiesListName)
            hidden.push_back(entry.path());
    }
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

// A file of the user's moved over one of the run's hidden files as the run commits (a sync client
// restoring a file of that name, of the same size): the finish leaves it as it is, byte for byte, and
// takes only its own hidden files away. On this machine's disk, and on exFAT, where a file's number
// proves nothing once it is gone.
TEST_F(DestinationClaimTest, aUsersFileMovedOverAHiddenFileOfTheRunAtItsFinishIsKept) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    for (const std::optional<CarriedFormat> carried :
         {std::optional<CarriedFormat>(), std::optional<CarriedFormat>(CarriedFormat::exfat)}) {
        // Every hidden file of a run, one after the other.
        for (std::size_t which = 0;; ++which) {
            SCOPED_TRACE(
                (carried ? std::string(carriedFormatName(*carried)) : std::string("this machine's disk")) +
                ", hidden file " + std::to_string(which));
            TestFolder folder;
            CarriedDisk disk;
            fs::path root = folder.path() / "disk";
            fs::create_directories(root);
            if (carried) {
                std::string why;
                if (!disk.make(*carried, folder.path() / "disk.img", root, "64M", &why))
                    GTEST_SKIP() << why;
            }
            const fs::path out = root / "out";
            const auto claim = DestinationClaim::claim(out, "File System");
            for (const char* name : {"IMG_1.jpg", "IMG_2.jpg"}) {
                std::error_code put;
                claim->putWhole(
                    unfinished_output::PlaceKind::file, out / "Masters" / name,
                    [](const fs::path& at, std::error_code&) { std::ofstream(at) << "a copy"; }, put);
                ASSERT_FALSE(put) << put.message();
            }
            std::optional<fs::path> users;
            std::string bytes;
            std::size_t hiddenCount = 0;
            DestinationClaim::setStepHook([&](std::string_view step) {
                if (step != "commit" || users)
                    return;
                const auto hidden = hiddenFilesBelow(out);
                hiddenCount = hidden.size();
                if (which >= hidden.size())
                    return;
                users = hidden[which];
                // Of the same size as the run's, written beside it and moved over it.
                bytes = std::string(fs::file_size(*users), 'u');
                write(users->parent_path() / ".restored", bytes);
                fs::rename(users->parent_path() / ".restored", *users);
            });
            try {
                claim->finish();
            } catch (const DestinationClaimError&) {
                // A finish may fail over it; it never takes it.
            }
            DestinationClaim::setStepHook({});
            if (!users) {
                EXPECT_GE(hiddenCount, 3u) << "a marker, a stamp and a record at least";
                break;
            }
            EXPECT_EQ(contents(*users), bytes) << *users << " was removed or changed";
            for (const auto& left : hiddenFilesBelow(out)) {
                EXPECT_EQ(left, *users) << "the run's own hidden file stays";
            }
            EXPECT_EQ(contents(out / "Masters" / "IMG_1.jpg"), "a copy");
        }
    }
}

// The disk does not confirm the removal of the run's hidden files after its commit: the finish fails,
// saying that the output is whole and where, whose flush failed and why, and what that means; the
// output stays finished (nothing taken back, readable, a take-back after it answers that nothing stays),
// and the other folders are flushed all the same. Flushed folder by folder (one failing, inside the
// claimed folder or outside it) and as one flush of the whole disk.
TEST_F(DestinationClaimTest, aRemovalTheDiskDoesNotConfirmFailsTheFinishAndLeavesTheOutputFinished) {
    struct Case {
        const char* what;
        DestinationClaim::FlushWay way;
        // The folder whose flush fails, from the test's folder; empty: every flush asked fails.
        const char* failing;
    };
    const Case cases[] = {
        {"a folder inside, file by file", DestinationClaim::FlushWay::fileByFile, "Out/Catalog/Previews"},
        {"a folder outside, file by file", DestinationClaim::FlushWay::fileByFile, "Out/Masters"},
        {"the whole disk", DestinationClaim::FlushWay::wholeDisk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const fs::path root = fs::canonical(folder.path());
        const fs::path out = root / "Out" / "Catalog";
        const auto claim = DestinationClaim::claim(out, "LR");
        const FolderHandle previews = claim->makeFolder(out / "Previews");
        const FolderHandle masters = claim->makeFolder(root / "Out" / "Masters");
        ASSERT_FALSE(destination_files::writeNewFileAt(previews.fd(), "p1.jpg", "a preview", claim.get()));
        ASSERT_FALSE(destination_files::writeNewFileAt(masters.fd(), "IMG_1.jpg", "a copy", claim.get()));
        ASSERT_FALSE(claim->writeFile("Conversion.log", "the end\n"));
        std::vector<fs::path> asked;
        DestinationClaim::setRemovalFlushFault([&](const fs::path& flushed) {
            asked.push_back(flushed);
            const bool fails = !*c.failing || flushed == root / c.failing;
            return fails ? std::make_error_code(std::errc::io_error) : std::error_code();
        });
        DestinationClaim::setFlushWay(c.way);
        std::optional<UnconfirmedFinishError> failure;
        try {
            claim->finish();
        } catch (const UnconfirmedFinishError& error) {
            failure = error;
        } catch (const DestinationClaimError& error) {
            ADD_FAILURE() << "failed before its commit: " << error.what();
        }
        DestinationClaim::setFlushWay(DestinationClaim::FlushWay::chosen);
        DestinationClaim::setRemovalFlushFault({});
        ASSERT_TRUE(failure) << "the run says it completed";
        ASSERT_FALSE(asked.empty());
        const fs::path failing = *c.failing ? root / c.failing : asked.front();
        EXPECT_EQ(failure->output(), out);
        EXPECT_EQ(failure->folder(), failing);
        const std::string text = failure->what();
        for (const std::string& said : std::vector<std::string>{
                 "What the conversion wrote is whole, in " + out.string(),
                 "did not confirm the end of the conversion's own bookkeeping",
                 "hidden files from " + failing.string(), "(Input/output error)",
                 "unplugged without being ejected, the output may then read as an unfinished conversion's",
                 "Eject the disk properly", "run the conversion again into another folder"})
            EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
        if (c.way == DestinationClaim::FlushWay::fileByFile) {
            // Every folder whose hidden files went was asked, the failing one among them.
            EXPECT_GE(asked.size(), 2u);
            EXPECT_NE(std::find(asked.begin(), asked.end(), root / "Out" / "Masters"), asked.end());
            EXPECT_NE(std::find(asked.begin(), asked.end(), out / "Previews"), asked.end());
        }
        // Finished, and nothing of it is taken back.
        EXPECT_TRUE(claim->isOver());
        EXPECT_TRUE(claim->discard());
        EXPECT_TRUE(claim->kept().empty());
        EXPECT_EQ(contents(out / "Previews" / "p1.jpg"), "a preview");
        EXPECT_EQ(contents(root / "Out" / "Masters" / "IMG_1.jpg"), "a copy");
        EXPECT_EQ(contents(out / "Conversion.log"), "the end\n");
        EXPECT_TRUE(hiddenFilesBelow(root / "Out").empty());
        for (const fs::path& place : {out, out / "Previews", root / "Out" / "Masters"})
            EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(place)) << place;
    }
}

// A file of the user's moved over the run's marker while the run goes on: the next line the run would
// write there fails the run, naming that file, which is left byte for byte, by the take-back too.
TEST_F(DestinationClaimTest, aMarkerReplacedDuringTheRunIsNamedAndLeftAsItIs) {
    TestFolder folder;
    const fs::path out = fs::canonical(folder.path()) / "Pictures";
    write(out / "mine.jpg", "the user's");
    const auto claim = DestinationClaim::claim(out, "File System");
    const fs::path marker = unfinished_output::markerIn(out);
    write(out / "restored", "a file of the user's");
    fs::rename(out / "restored", marker);
    try {
        claim->makeFolder(out / "Masters");
        ADD_FAILURE() << "a folder was listed in a file that is not the run's marker";
    } catch (const DestinationClaimError& error) {
        EXPECT_NE(std::string(error.what()).find(marker.string() + " is no longer the marker this run wrote"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(fs::exists(out / "Masters"));
    claim->discard();
    EXPECT_EQ(contents(marker), "a file of the user's");
    EXPECT_EQ(contents(out / "mine.jpg"), "the user's");
}

// Where the disk is the cause of a failure, the text names the disk's format and what to choose,
// never the bare system text of a call the disk lacks; other failures keep their words.
TEST_F(DestinationClaimTest, aFailureTheDiskCausesNamesTheDisk) {
    DiskFacts fat;
    fat.format = DiskFormat::fat, fat.formatName = "FAT32", fat.hardLinks = false, fat.windowsNames = true;
    fat.largestFileBytes = (std::uint64_t{1} << 32) - 1, fat.longestNameUtf16 = 255;
    DiskFacts ext4;
    ext4.format = DiskFormat::ext4, ext4.formatName = "ext4";
    struct Case {
        const char* what;
        int error;
        const DiskFacts* disk;
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"a file over FAT32's largest", EFBIG, &fat, "", "(FAT32) holds no file larger than 4 GB"},
        {"a disk without links", EPERM, &fat, "", "(FAT32) cannot do what the conversion needs there"},
        {"a call the disk lacks", EOPNOTSUPP, &ext4, "", "(ext4) cannot do what the conversion needs there"},
        {"a name the disk refuses", EINVAL, &fat, "IMG?2.jpg", "does not take the name 'IMG?2.jpg'"},
        {"a reserved name", ENOENT, &fat, "CON.jpg", "does not take the name 'CON.jpg'"},
        {"a name ext4 takes", ENOENT, &ext4, "IMG?2.jpg", "No such file or directory"},
        {"a full disk", ENOSPC, &fat, "", "the disk is full"},
    };
    for (const auto& c : cases) {
        const std::string text = destination_files::reasonOf(c.error, *c.disk, "/media/card", c.name);
        EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(text.find("Operation not permitted"), std::string::npos) << c.what << ": " << text;
        if (c.disk == &fat && c.error != ENOSPC) {
            EXPECT_NE(text.find("the disk of '/media/card'"), std::string::npos) << c.what << ": " << text;
        }
    }
}

} // namespace
} // namespace quor

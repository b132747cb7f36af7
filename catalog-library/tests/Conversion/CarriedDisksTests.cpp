// The disks photographers carry, as this system mounts them (exFAT, NTFS with and without its Windows
// names and FAT32 through FUSE), and as the kernel drivers this machine lacks answer (exFAT, vfat,
// ntfs3, NFS, through a shim over an ext4 disk): what the claim of a folder on each finds it can do, and
// every step of a run through its claim taken the way that disk can: whole files at their names, the
// template, the sidecar filled in its place, the log rewritten, a finish that flushes what the run
// wrote, a cancel that leaves nothing of the run, a kill whose leftover stays refused after the disk is
// mounted again, a photographer's tree beside it unchanged.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Metadata/MetaContainerSource.h"
#include "catalog-library/tests/support/ClaimSteps.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/tests/support/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::claim_steps;

std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(entry.path().lexically_relative(root).string());
    return entries;
}

// A photographer's own files on the disk, beside what the runs write.
void makeUsersTree(const fs::path& disk) {
    writeBytes(disk / "Photos 2019" / "DSC_0001.jpg", photoBytes('u', 40 * 1024));
    writeBytes(disk / "Photos 2019" / "notes.txt", "the photographer's");
}

struct Flushes {
    int calls = 0;
    std::uint64_t lastLeft = 1;
    std::uint64_t inAll = 0;
};

DestinationClaim::FinishProgress saying(Flushes& flushes) {
    DestinationClaim::FinishProgress progress;
    progress.flushing = [&flushes](std::uint64_t left, std::uint64_t inAll) {
        ++flushes.calls;
        flushes.lastLeft = left;
        flushes.inAll = inAll;
    };
    return progress;
}

// The three ends of a run on the disk at `disk`: finished, cancelled, killed (then the disk taken out
// and put back by `remount`, after which its leftover is still refused). A tree of the photographer's
// beside them stays as it was.
void everyEndOfARunOn(const fs::path& disk, const Sources& sources, const std::function<void()>& remount) {
    makeUsersTree(disk);
    const TreeRecord users = recordOf(disk);
    {
        SCOPED_TRACE("finished");
        auto claim = DestinationClaim::claimNewFolder(disk, "Finished", "LR");
        const Made made = takeSteps(claim, sources);
        Flushes flushes;
        claim->finish(saying(flushes));
        EXPECT_GT(flushes.calls, 1);
        EXPECT_EQ(flushes.lastLeft, 0u);
        EXPECT_GE(flushes.inAll, 2 * fs::file_size(sources.jpeg));
        EXPECT_FALSE(fs::exists(claim->folder() / std::string(unfinished_output::markerName)));
        EXPECT_EQ(refusalOf(made.copy), "");
        EXPECT_EQ(bytesOf(made.copy), bytesOf(sources.jpeg));
        std::error_code ignored;
        fs::remove_all(claim->folder(), ignored);
    }
    EXPECT_EQ(recordOf(disk), users);
    {
        SCOPED_TRACE("cancelled");
        auto claim = DestinationClaim::claimNewFolder(disk, "Cancelled", "LR");
        takeSteps(claim, sources);
        EXPECT_TRUE(claim->discard());
        EXPECT_EQ(claim->kept(), std::vector<std::string>{});
        EXPECT_EQ(recordOf(disk), users) << "nothing of the run is left";
    }
    {
        SCOPED_TRACE("killed");
        auto claim = DestinationClaim::claimNewFolder(disk, "Killed", "LR");
        const Made made = takeSteps(claim, sources);
        claim->abandon();
        for (const fs::path& place : {made.catalog, made.copy, made.masters, claim->folder()})
            EXPECT_NE(refusalOf(place), "") << place;
        remount();
        for (const fs::path& place : {made.catalog, made.copy, made.masters, claim->folder()})
            EXPECT_NE(refusalOf(place), "") << "after the disk was mounted again: " << place;
        // A retry into the same folder is refused too, and changes nothing.
        const TreeRecord left = recordOf(disk);
        EXPECT_THROW(DestinationClaim::claim(claim->folder(), "LR",
                                             {{unfinished_output::PlaceKind::database, made.catalog}}),
                     DestinationClaimError);
        EXPECT_EQ(recordOf(disk), left);
        for (const auto& [path, what] : users)
            EXPECT_EQ(left.at(path), what) << path;
    }
}

class CarriedDisks : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
};

TEST_F(CarriedDisks, aClaimReadsWhatEachDiskCanDo) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Expected {
        CarriedFormat format;
        const char* name;
        bool hardLinks;
        bool identityKeptThroughLinks;
        bool foldsCase;
        std::int64_t timeStep;
        bool fourGigabytes;
        // fusefat writes nothing past the end of a file opened again and grows none with ftruncate.
        bool growsFiles;
    };
    const Expected disks[] = {
        {CarriedFormat::exfat, "exFAT", false, true, true, 1'000'000'000, false, true},
        {CarriedFormat::ntfs, "NTFS", true, false, false, 100, false, true},
        {CarriedFormat::ntfsWindowsNames, "NTFS", true, false, false, 100, false, true},
        {CarriedFormat::fat32, "FAT32", false, true, true, 2'000'000'000, true, false},
    };
    for (const auto& expected : disks) {
        SCOPED_TRACE(carriedFormatName(expected.format));
        TemporaryFolder folder{"carried"};
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(expected.format, folder.path() / "disk.img", at, "64M", &why))
            GTEST_SKIP() << why;
        auto claim = DestinationClaim::claimNewFolder(at, "Brontavel Export", "LR");
        const DiskFacts& facts = claim->disk();
        EXPECT_EQ(facts.formatName, expected.name);
        EXPECT_TRUE(facts.fuse);
        EXPECT_FALSE(facts.renamesWithoutReplacing);
        EXPECT_FALSE(facts.exchanges);
        EXPECT_FALSE(facts.unnamedFiles);
        EXPECT_FALSE(facts.birthTimes);
        EXPECT_TRUE(facts.windowsNames);
        EXPECT_EQ(facts.hardLinks, expected.hardLinks);
        EXPECT_EQ(facts.identityKeptThroughLinks, expected.identityKeptThroughLinks);
        EXPECT_EQ(facts.foldsCase, expected.foldsCase);
        EXPECT_EQ(facts.timeStepNanoseconds, expected.timeStep);
        EXPECT_EQ(facts.largestFileBytes.has_value(), expected.fourGigabytes);
        EXPECT_EQ(facts.appendsToReopenedFiles, expected.growsFiles);
        EXPECT_EQ(facts.growsFilesInPlace, expected.growsFiles);
        EXPECT_EQ(facts.keepsDatabases(), expected.growsFiles);
        EXPECT_TRUE(facts.hidesRemovedOpenFiles);
        EXPECT_TRUE(facts.lacksCallsAsCrossDevice);
        // None of them names a file only once it is whole: each is filled at its name.
        EXPECT_EQ(claim->naming(), WholeNaming::inPlace);
        // Only the claim's marker is in the folder: the look took its files away again.
        EXPECT_EQ(listing(claim->folder()), std::set<std::string>{".brontavel-unfinished"});
        EXPECT_TRUE(claim->discard());
        EXPECT_EQ(listing(at), std::set<std::string>{});
    }
}

TEST_F(CarriedDisks, everyStepOfARunEndsAsItMustOnEachDisk) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    for (const auto format :
         {CarriedFormat::exfat, CarriedFormat::ntfs, CarriedFormat::ntfsWindowsNames, CarriedFormat::fat32}) {
        SCOPED_TRACE(carriedFormatName(format));
        TemporaryFolder folder{"carried"};
        const Sources sources = makeSources(folder.makeDirectory("sources"));
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / "disk.img", at, "64M", &why))
            GTEST_SKIP() << why;
        everyEndOfARunOn(at, sources, [&] {
            disk.unmount();
            ASSERT_TRUE(disk.mount());
        });
    }
}

// A kill's leftover on a disk where copies are filled at their names says that its photos may be cut
// short, and so does the refusal of a place a copy into a folder of the photographer's was marked at.
TEST_F(CarriedDisks, aLeftoverOfCopiesFilledInPlaceSaysTheyMayBeCut) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"carried"};
    const Sources sources = makeSources(folder.makeDirectory("sources"));
    const fs::path at = folder.makeDirectory("disk");
    CarriedDisk disk;
    std::string why;
    if (!disk.make(CarriedFormat::exfat, folder.path() / "disk.img", at, "64M", &why))
        GTEST_SKIP() << why;
    const fs::path merged = at / "Tree";
    fs::create_directories(merged / "2019");
    auto claim = DestinationClaim::claim(merged, "FS");
    const auto destination = RunDestination::of(claim);
    const DestinationFolder yearFolder = destination->folder(merged / "2019");
    const auto year = destination->open(yearFolder, false, "FileSystem error [Failed to copy a file]");
    const fs::path copy = merged / "2019" /
                          copyWholeIntoFreeName(sources.jpeg, yearFolder, year->get(),
                                                destination->plan(yearFolder, "IMG.jpg"), true);
    claim->abandon();
    const std::string text = refusalOf(copy);
    EXPECT_NE(text.find("Some of its photos may be cut short"), std::string::npos) << text;
}

// A folder the run made and holds is the run's for every copy into it, on a disk whose numbers do not last
// the run as on any: its copies are made at their names without a list of copies, and once the run has
// ended a copy into it is refused with nothing made.
TEST_F(CarriedDisks, aFolderTheRunHoldsTakesItsCopiesUnlistedAndNoneOnceTheRunEnded) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"carried"};
    const Sources sources = makeSources(folder.makeDirectory("sources"));
    for (const auto format : {CarriedFormat::exfat, CarriedFormat::ntfs}) {
        SCOPED_TRACE(carriedFormatName(format));
        const fs::path at = folder.makeDirectory(std::string("disk-") + carriedFormatName(format));
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / (std::string(carriedFormatName(format)) + ".img"), at, "64M",
                       &why))
            GTEST_SKIP() << why;
        auto claim = DestinationClaim::claimNewFolder(at, "Export", "FS");
        ASSERT_EQ(claim->naming(), WholeNaming::inPlace);
        const auto destination = RunDestination::of(claim);
        const DestinationFolder year = destination->folder(claim->folder() / "2019");
        const auto held = destination->open(year, true, "FileSystem error [Failed to copy a file]");
        EXPECT_TRUE(destination->holdsOwnFolder(held->get()));
        for (const char* name : {"IMG.jpg", "IMG.jpg", "P.jpg"})
            copyWholeIntoFreeName(sources.jpeg, year, held->get(), destination->plan(year, name), true);
        const fs::path made = claim->folder() / "2019";
        EXPECT_EQ(listing(made), (std::set<std::string>{".brontavel-made", ".brontavel-run", "IMG.jpg",
                                                        "IMG1.jpg", "P.jpg"}));
        claim->finish();
        EXPECT_EQ(listing(made), (std::set<std::string>{"IMG.jpg", "IMG1.jpg", "P.jpg"}));
        try {
            copyWholeIntoFreeName(sources.jpeg, year, held->get(), destination->plan(year, "Late.jpg"), true);
            ADD_FAILURE() << "a copy was made after the run ended";
        } catch (const FileTaskError& failure) {
            EXPECT_EQ(failure.detail(), claim_texts::runEnded());
        }
        EXPECT_EQ(listing(made), (std::set<std::string>{"IMG.jpg", "IMG1.jpg", "P.jpg"}));
    }
}

// The copy tasks on each disk: a copy burnt with its position as it is written (no rewrite of it
// afterwards, which no disk here could exchange), whole at its name.
TEST_F(CarriedDisks, theCopyTasksBurnThePositionAsTheCopyIsWritten) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    if (::access("/usr/bin/exiftool", X_OK) != 0 || ::access("/usr/bin/ffmpeg", X_OK) != 0)
        GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    TemporaryFolder folder{"carried"};
    const fs::path photo = folder.path() / "IMG_7.jpg";
    ASSERT_EQ(commandOutput("ffmpeg -loglevel error -f lavfi -i testsrc=size=32x32 -frames:v 1 '" +
                            photo.string() + "' 2>&1"),
              "");
    for (const auto format : {CarriedFormat::exfat, CarriedFormat::ntfs, CarriedFormat::fat32}) {
        SCOPED_TRACE(carriedFormatName(format));
        const fs::path at = folder.makeDirectory(std::string("disk-") + carriedFormatName(format));
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / (std::string(carriedFormatName(format)) + ".img"), at, "64M",
                       &why))
            GTEST_SKIP() << why;
        auto claim = DestinationClaim::claimNewFolder(at, "Export", "C1");
        const fs::path masters = claim->folder() / "Originals";
        claim->makeFolder(masters);
        FakeConversionCoordinator coordinator;
        struct Context : CoordinatorTaskContext {
            std::string description() const override { return "context"; }
        } context;
        auto burnt = std::make_shared<BurntSource>();
        const DestinationFolder into = RunDestination::of(claim)->folder(masters);
        ExifBurnGPSTask burn(EXIF::ExifGPS::make(48.858093, 2.294113, std::nullopt, std::nullopt),
                             photo.string(), DestinationPlace{into, photo.filename().string()}, burnt);
        ASSERT_TRUE(burn.run(context, coordinator)->success());
        FileKitCopyItemTask copy(photo, into, false);
        copy.burnt = burnt;
        copy.run(context, coordinator);
        const fs::path copied = masters / photo.filename();
        EXPECT_EQ(commandOutput("exiftool -n -s3 -GPSLatitude '" + copied.string() + "'"), "48.858093\n");
        EXPECT_EQ(listing(masters),
                  (std::set<std::string>{".brontavel-made", ".brontavel-run", "IMG_7.jpg"}));
        EXPECT_TRUE(claim->discard());
        EXPECT_EQ(listing(at), std::set<std::string>{});
    }
}

// ---------------------------------------------------------------- the kernel's drivers

// An ext4 disk of this machine answering as each kernel driver does (DriverShim).
class KernelDriverDisks : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }

    bool mountDisk(LoopDisk& disk, const fs::path& at, std::string& why) {
        return disk.make(folder.path() / "disk.img", at, "96M", {}, &why);
    }

    TemporaryFolder folder{"drivers"};
};

TEST_F(KernelDriverDisks, eachStepTakesTheWayTheDriverCanAndEveryEndOfARunHolds) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Row {
        KernelDriver driver;
        WholeNaming naming;
        bool unstableNumbers;
    };
    const Row rows[] = {
        {KernelDriver::exfat, WholeNaming::rename, true},
        {KernelDriver::vfat, WholeNaming::rename, true},
        {KernelDriver::ntfs3, WholeNaming::rename, false},
        {KernelDriver::nfs, WholeNaming::inPlace, false},
    };
    const Sources sources = makeSources(folder.makeDirectory("sources"));
    for (const auto& row : rows) {
        SCOPED_TRACE(kernelDriverName(row.driver));
        const fs::path at = folder.makeDirectory(std::string("disk-") + std::to_string(int(row.driver)));
        LoopDisk disk;
        std::string why;
        if (!mountDisk(disk, at, why))
            GTEST_SKIP() << why;
        DriverShim shim(row.driver, at);
        {
            auto claim = DestinationClaim::claimNewFolder(at, "Look", "LR");
            EXPECT_EQ(claim->naming(), row.naming);
            EXPECT_FALSE(claim->disk().exchanges);
            EXPECT_FALSE(claim->disk().unnamedFiles);
            EXPECT_EQ(claim->disk().stableInodes, !row.unstableNumbers);
            // A rewrite that needs an exchange is answered at once, cleanly.
            const FolderHandle folder = claim->makeFolder(claim->folder());
            const FileDescriptor bytes(::open(sources.jpeg.c_str(), O_RDONLY | O_CLOEXEC));
            EXPECT_EQ(claim->rewriteMadeFile(folder.fd(), "none.jpg", bytes.get()),
                      std::make_error_code(std::errc::not_supported));
            EXPECT_TRUE(claim->discard());
        }
        // Numbers that change while the run runs (an inode left the cache) do not lose the run's files.
        if (row.unstableNumbers) {
            SCOPED_TRACE("renumbered during the run");
            auto claim = DestinationClaim::claimNewFolder(at, "Renumbered", "LR");
            takeSteps(claim, sources);
            shim.renumber();
            EXPECT_TRUE(claim->discard());
            EXPECT_EQ(listing(at), (std::set<std::string>{"lost+found"}));
        }
        everyEndOfARunOn(at, sources, [&] {
            disk.unmount();
            ASSERT_TRUE(disk.mount());
            shim.attach(at);
        });
    }
}

// A kill while a copy gets its name, at each of the copies of a run: every photo under its final name
// is whole (the disk names it only once it is), and the leftover is refused.
TEST_F(KernelDriverDisks, aKillAtAnyCopyLeavesNoPhotoCutUnderItsName) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    const Sources sources = makeSources(folder.makeDirectory("sources"));
    const fs::path at = folder.makeDirectory("disk");
    LoopDisk disk;
    std::string why;
    if (!mountDisk(disk, at, why))
        GTEST_SKIP() << why;
    const std::optional<KernelDriver> drivers[] = {std::nullopt, KernelDriver::exfat, KernelDriver::vfat,
                                                   KernelDriver::ntfs3};
    int run = 0;
    for (const auto& driver : drivers) {
        SCOPED_TRACE(driver ? kernelDriverName(*driver) : "ext4");
        std::optional<DriverShim> shim;
        if (driver)
            shim.emplace(*driver, at);
        for (int killAt = 1; killAt <= 6; ++killAt) {
            SCOPED_TRACE("killed at the naming call " + std::to_string(killAt));
            const std::string name = "Run" + std::to_string(run++);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto claim = DestinationClaim::claimNewFolder(at, name, "LR");
                disk_calls::installSeam(
                    std::make_shared<KillWhenNaming>(killAt, shim ? shim->calls() : nullptr));
                const fs::path masters = claim->folder() / "Masters";
                claim->makeFolder(masters);
                const auto destination = RunDestination::of(claim);
                const DestinationFolder into = destination->folder(masters);
                const auto held = destination->open(into, false, "copy");
                for (int i = 0; i < 3; ++i) {
                    copyWholeIntoFreeName(sources.jpeg, into, held->get(), destination->plan(into, "IMG.jpg"),
                                          true);
                    copyIntoFreeNameWith(sources.raw, into, held->get(), destination->plan(into, "P.nef"),
                                         {{"jpg", sources.pairJpeg}}, true);
                }
                std::_Exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const fs::path masters = at / name / "Masters";
            ASSERT_TRUE(fs::exists(masters));
            for (const auto& entry : fs::directory_iterator(masters)) {
                const std::string file = entry.path().filename().string();
                if (file.front() == '.')
                    continue;
                const fs::path& from = file.ends_with(".nef")  ? sources.raw
                                       : file.starts_with("P") ? sources.pairJpeg
                                                               : sources.jpeg;
                EXPECT_EQ(bytesOf(entry.path()), bytesOf(from)) << file << " is cut under its name";
                EXPECT_NE(refusalOf(entry.path()), "") << file;
            }
            // Room for the next run.
            fs::remove_all(at / name);
        }
    }
}

// The names of a run on each disk: every name the disk refuses, or Windows cannot open there (NTFS
// whatever its driver here holds), goes under one it takes, in the undated photos' folder as the disk
// names it; twins ("IMG_1.JPG", "img_1.jpg"; "Café.jpg" composed and decomposed) are two files, on the
// disk that folds them and on the one that holds both. A name the disk still refuses (FAT32 through
// FUSE takes no character beyond ASCII) fails its own file, not the run.
TEST_F(CarriedDisks, eachNameGoesUnderOneTheDiskTakesAndTwinsAreTwoFiles) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    const std::vector<std::string> photos = {
        "IMG?2.jpg",  "a:b.jpg",    "a*b.jpg",         "a\"b.jpg",
        "a<b.jpg",    "a>b.jpg",    "a|b.jpg",         "a\\b.jpg",
        "IMG_3.jpg.", "IMG_4.jpg ", "CON.jpg",         std::string(246, 'L') + ".jpg",
        "IMG_1.JPG",  "img_1.jpg",  "Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg"};
    for (const auto format :
         {CarriedFormat::exfat, CarriedFormat::ntfs, CarriedFormat::ntfsWindowsNames, CarriedFormat::fat32}) {
        SCOPED_TRACE(carriedFormatName(format));
        TemporaryFolder folder{"carried"};
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / "disk.img", at, "64M", &why))
            GTEST_SKIP() << why;
        auto claim = DestinationClaim::claimNewFolder(at, "Brontavel Export", "FS");
        const DestinationNames names(claim->disk());
        EXPECT_TRUE(names.undatedFolder().changed());
        const fs::path undated = claim->folder() / names.undatedFolder().name;
        const FolderHandle handle = claim->makeFolder(undated);
        FreeNameRegistry registry;
        std::size_t written = 0;
        for (const auto& photo : photos) {
            SCOPED_TRACE(photo);
            try {
                ReservedFile file = registry.reserve(undated, handle.fd(), names.file(photo).name, true);
                EXPECT_TRUE(claim->madeFile(file.fd.get()));
                ++written;
            } catch (const FileTaskError& refused) {
                // Only FAT32 through FUSE refuses a name left, and only beyond ASCII.
                EXPECT_EQ(format, CarriedFormat::fat32) << refused.what();
                EXPECT_TRUE(std::any_of(photo.begin(), photo.end(), [](char c) { return c & 0x80; }))
                    << refused.what();
                EXPECT_FALSE(run_ending::failureOf(std::current_exception())) << refused.what();
            }
        }
        // The disk's own refusal of a name fails that file, never the run (exFAT through FUSE says
        // ENOENT, as for a folder gone).
        std::size_t held = written;
        try {
            ReservedFile file = registry.reserve(undated, handle.fd(), "raw?.jpg", true);
            EXPECT_EQ(format, CarriedFormat::ntfs) << "held by the driver, opened by no Windows";
            claim->madeFile(file.fd.get());
            ++held;
        } catch (const FileTaskError& refused) {
            EXPECT_NE(format, CarriedFormat::ntfs) << refused.what();
            EXPECT_FALSE(run_ending::failureOf(std::current_exception())) << refused.what();
        }
        std::set<std::string> folded;
        for (const auto& entry : listing(undated)) {
            if (entry.rfind(".brontavel", 0) == 0)
                continue; // the folder's stamp
            EXPECT_TRUE(folded.insert(foldedName(entry)).second) << entry;
        }
        EXPECT_EQ(folded.size(), held);
        EXPECT_EQ(written, format == CarriedFormat::fat32 ? photos.size() - 2 : photos.size());
        claim->discard();
    }
}

} // namespace
} // namespace quor

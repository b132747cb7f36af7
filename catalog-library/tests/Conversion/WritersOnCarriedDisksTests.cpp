// Every writer on every disk a photographer carries, by copy and by reference: ext4, exFAT through
// exfat-fuse, NTFS through ntfs-3g with and without its Windows names, FAT32 through fusefat, each an
// image mounted in the test's own mount namespace as this system mounts it, and the kernel's exFAT,
// vfat, ntfs3 and NFS as their drivers answer (a shim over an ext4 disk). On each, every writer's run
// completes and its output loads with every copy and sidecar whole and the position burnt where asked;
// a run cancelled amid its copies leaves nothing of itself; a killed run leaves what stays refused, also
// once the disk was taken out and put back, and a retry into its folder changes nothing; a photographer's
// tree beside them is as it was. On FAT32 as FUSE serves it, which loses what is added to a reopened
// file, the database writers are refused before anything is written and the folder tree runs whole.
// One test per disk, so that they run side by side.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WritersOnDisks.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::claim_steps;
using namespace quor::testing::writers_on_disks;

// The disk a table runs on: where it is mounted, how it is taken out and put back, and the kernel
// driver a shim answers as (none for a real disk).
struct Disk {
    std::string name;
    fs::path at;
    std::function<void()> remount;
    std::optional<KernelDriver> driver;
    // FAT32 as FUSE serves it, where the database writers are refused before anything is written.
    bool refusesDatabases = false;
    // The disk names a file only once it is whole (a rename without replacing, or a link): a kill
    // while copies are named leaves none cut under its name.
    bool namesWhole = false;
};

// ---------------------------------------------------------------- the run a test kills

constexpr const char* kKilledRun = "QUOR_TEST_WRITER_ON_DISK_KILLED";

// The run of `writer` into `out`, in a process of its own (a copy of this test), killed amid its
// copies: by itself once its copies are under way, or, with `killWhenNaming`, at that call which names
// a file once they are (a rename or a link).
bool killRun(Writer writer, Mode mode, const fs::path& out, const Source& source, const Disk& disk,
             int killWhenNaming = 0) {
    std::ostringstream request;
    request << static_cast<int>(writer) << '\t' << static_cast<int>(mode) << '\t' << out.string() << '\t'
            << source.catalog.string() << '\t' << (disk.driver ? static_cast<int>(*disk.driver) : -1) << '\t'
            << killWhenNaming;
    const pid_t child = spawnThisTest({std::string(kKilledRun) + "=" + request.str()});
    EXPECT_GT(child, 0);
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the run to kill did not start";
        return false;
    }
    // A run that names fewer files than asked once its copies are under way ends unkilled.
    if (killWhenNaming > 1 && WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return false;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed: " << status;
    return WIFSIGNALED(status);
}

// The run a killRun() starts, when this process is it; it never returns then.
void runKilledIfAsked() {
    const char* asked = std::getenv(kKilledRun);
    if (!asked)
        return;
    std::vector<std::string> fields;
    std::istringstream request(asked);
    for (std::string field; std::getline(request, field, '\t');)
        fields.push_back(field);
    if (fields.size() != 6)
        std::_Exit(4);
    setLocalizationTable({});
    const auto writer = static_cast<Writer>(std::stoi(fields[0]));
    const auto mode = static_cast<Mode>(std::stoi(fields[1]));
    const fs::path out = fields[2];
    Source source;
    source.catalog = fields[3];
    const int driver = std::stoi(fields[4]);
    const int killWhenNaming = std::stoi(fields[5]);
    std::optional<DriverShim> shim;
    if (driver >= 0)
        shim.emplace(static_cast<KernelDriver>(driver), out);
    bool armed = false;
    convert(source, makeWriter(writer, "Converted", out, mode),
            [&](ConversionCoordinator&, const CatalogCreationState& state) {
                if (armed || !atHalf(writer, mode, state))
                    return;
                armed = true;
                if (killWhenNaming == 0)
                    ::kill(::getpid(), SIGKILL);
                disk_calls::installSeam(
                    std::make_shared<KillWhenNaming>(killWhenNaming, shim ? shim->calls() : nullptr));
            });
    std::_Exit(3); // never killed: the test that started it sees it
}

// ---------------------------------------------------------------- the table

// A photographer's own files on the disk, beside what the runs write.
fs::path makeUsersTree(const fs::path& disk) {
    const fs::path mine = disk / "Photos 2019";
    writeBytes(mine / "DSC_0001.jpg", photoBytes('u', 40 * 1024));
    writeBytes(mine / "Trip" / "notes.txt", "the photographer's");
    return mine;
}

// The folders below `root` a run left marked unfinished, by its marker or a stamp.
std::vector<fs::path> markedFolders(const fs::path& root) {
    std::vector<fs::path> marked;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == unfinished_output::markerName ||
            it->path().filename() == unfinished_output::stampName)
            marked.push_back(it->path().parent_path());
    return marked;
}

// A run of `writer` that completes: its output loads with every photo, whole. `burnt` takes the bytes
// of the copy with the position burnt in, where the writer burns it.
void finishedRun(const Source& source, Writer writer, Mode mode, const fs::path& out, std::string* burnt) {
    SCOPED_TRACE("finished");
    auto creator = makeWriter(writer, "Converted", out, mode);
    ASSERT_TRUE(creator);
    const ExportRun run = convert(source, creator);
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    const fs::path openable = openableOf(writer, creator, "Converted", out);
    std::string why;
    EXPECT_TRUE(loads(openable, &why)) << openable << ": " << why;
    EXPECT_EQ(refusalOf(openable), "");
    // Five photos and videos; a writer that keeps the raw and its JPEG as one photo reads one fewer.
    EXPECT_GE(photosReadBack(openable), 4u) << run.result->csvReport();
    {
        SCOPED_TRACE(run.result->csvReport());
        expectWholeOutput(source, writer, mode, out, burnt);
    }
    EXPECT_EQ(markedFolders(out), std::vector<fs::path>{});
}

// A run cancelled amid its copies: nothing of it is left on the disk.
void cancelledRun(const Source& source, Writer writer, Mode mode, const Disk& disk, const fs::path& out) {
    SCOPED_TRACE("cancelled");
    const TreeRecord before = recordOf(disk.at);
    bool cancelled = false;
    const ExportRun run = convert(source, makeWriter(writer, "Converted", out, mode),
                                  [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                                      if (!cancelled && atHalf(writer, mode, state)) {
                                          cancelled = true;
                                          coordinator.cancel({});
                                      }
                                  });
    ASSERT_TRUE(cancelled) << "the run ended before its half: " << run.failure;
    EXPECT_FALSE(run.completed);
    std::string kept;
    if (run.result)
        for (const auto& line : run.result->keptOutput())
            kept += "\n" + line;
    EXPECT_EQ(recordOf(disk.at), before) << "something of the cancelled run is left: " << run.failure << kept;
}

// A run killed amid its copies: all it left is refused, also once the disk was put back, and a retry
// into its folder is refused and changes nothing.
void killedRun(const Source& source, Writer writer, Mode mode, const Disk& disk, const fs::path& out) {
    SCOPED_TRACE("killed");
    const TreeRecord before = recordOf(disk.at);
    if (!killRun(writer, mode, out, source, disk))
        return;
    const auto made = madeSince(before, recordOf(disk.at), disk.at);
    ASSERT_FALSE(made.empty());
    for (const auto& place : made)
        EXPECT_NE(refusalOf(place), "") << "a part of a killed run's output reads: " << place;
    disk.remount();
    for (const auto& place : made)
        EXPECT_NE(refusalOf(place), "") << "after the disk was put back, a part of it reads: " << place;
    const TreeRecord left = recordOf(disk.at);
    const ExportRun retry = convert(source, makeWriter(writer, "Converted", out, mode));
    EXPECT_FALSE(retry.completed);
    EXPECT_EQ(recordOf(disk.at), left) << "the retry changed what the killed run left: " << retry.failure;
}

// Runs killed at each of the first calls that name a file once their copies are under way, on a disk
// that names a file only once it is whole (a rename without replacing, or a link): no photo or video
// is cut under its name, and what the run left is refused.
void killedWhileNamingRuns(const Source& source, Writer writer, const Disk& disk, const fs::path& out,
                           const std::string& burnt) {
    for (int killAt = 1; killAt <= 3; ++killAt) {
        SCOPED_TRACE("killed at the naming call " + std::to_string(killAt) + " amid the copies");
        fs::create_directory(out);
        if (killRun(writer, Mode::copy, out, source, disk, killAt)) {
            EXPECT_EQ(cutUnderTheirNames(source, writer, out, burnt), std::vector<fs::path>{});
            const TreeRecord before;
            for (const auto& place : madeSince(before, recordOf(out), out))
                EXPECT_NE(refusalOf(place), "") << "a part of a killed run's output reads: " << place;
        }
        fs::remove_all(out);
    }
}

// A database writer's run on a disk that cannot keep its database whole: refused before anything is
// written, with a text that names the disk and what to choose.
void refusedRun(const Source& source, Writer writer, Mode mode, const Disk& disk, const fs::path& out) {
    SCOPED_TRACE("refused");
    const TreeRecord before = recordOf(disk.at);
    const ExportRun run = convert(source, makeWriter(writer, "Converted", out, mode));
    EXPECT_FALSE(run.completed);
    EXPECT_NE(run.failure.find("The disk of '" + out.string() + "' (FAT32) cannot keep a"), std::string::npos)
        << run.failure;
    EXPECT_NE(run.failure.find("Choose a folder on a disk formatted as exFAT, NTFS or ext4"),
              std::string::npos)
        << run.failure;
    EXPECT_EQ(recordOf(disk.at), before) << "the refused run wrote something";
}

// Every writer by copy and by reference on `disk`: each end of a run, a photographer's tree beside them
// as it was.
void everyWriterOn(const Disk& disk, const Source& source,
                   const std::vector<Writer>& writers = {std::begin(allWriters), std::end(allWriters)}) {
    const fs::path mine = makeUsersTree(disk.at);
    const TreeRecord users = recordOf(mine);
    int row = 0;
    for (const Writer writer : writers) {
        for (const Mode mode : {Mode::copy, Mode::reference}) {
            // The folder tree always copies.
            if (writer == Writer::folderTree && mode == Mode::reference)
                continue;
            SCOPED_TRACE(disk.name + ", " + writerName(writer) + ", " + modeName(mode));
            const fs::path out = disk.at / ("Out" + std::to_string(row++));
            fs::create_directory(out);
            if (disk.refusesDatabases && writer != Writer::folderTree) {
                refusedRun(source, writer, mode, disk, out);
                fs::remove_all(out);
                continue;
            }
            std::string burnt;
            finishedRun(source, writer, mode, out, &burnt);
            // Room for the next runs: the test takes away what it looked at.
            fs::remove_all(out);
            fs::create_directory(out);
            cancelledRun(source, writer, mode, disk, out);
            killedRun(source, writer, mode, disk, out);
            fs::remove_all(out);
            if (mode == Mode::copy && disk.namesWhole)
                killedWhileNamingRuns(source, writer, disk, out, burnt);
        }
    }
    EXPECT_EQ(recordOf(mine), users) << "the photographer's tree beside the runs changed";
}

class WritersOnCarriedDisks : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }

    // Runs the table on the image of `format`.
    void onCarried(CarriedFormat format, const std::string& size) {
        TestFolder folder{"carried"};
        const Source source = makeSource(folder.makeDirectory("source"));
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / "disk.img", at, size, &why))
            GTEST_SKIP() << why;
        everyWriterOn({carriedFormatName(format), at,
                       [&] {
                           disk.unmount();
                           ASSERT_TRUE(disk.mount());
                       },
                       std::nullopt, format == CarriedFormat::fat32},
                      source);
    }

    // Runs the table on an ext4 disk, answering as `driver` does when one is given.
    void onExt4(std::optional<KernelDriver> driver) {
        TestFolder folder{"drivers"};
        const Source source = makeSource(folder.makeDirectory("source"));
        const fs::path at = folder.makeDirectory("disk");
        LoopDisk disk;
        std::string why;
        if (!disk.make(folder.path() / "disk.img", at, "32M", {}, &why))
            GTEST_SKIP() << why;
        std::optional<DriverShim> shim;
        if (driver)
            shim.emplace(*driver, at);
        everyWriterOn({driver ? kernelDriverName(*driver) : "ext4", at,
                       [&] {
                           disk.unmount();
                           ASSERT_TRUE(disk.mount());
                           if (shim)
                               shim->attach(at);
                       },
                       driver, false, driver != KernelDriver::nfs},
                      source);
    }
};

TEST_F(WritersOnCarriedDisks, ext4) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onExt4(std::nullopt);
}

TEST_F(WritersOnCarriedDisks, exFAT) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onCarried(CarriedFormat::exfat, "32M");
}

TEST_F(WritersOnCarriedDisks, NTFS) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onCarried(CarriedFormat::ntfs, "32M");
}

TEST_F(WritersOnCarriedDisks, NTFSWithWindowsNames) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onCarried(CarriedFormat::ntfsWindowsNames, "32M");
}

TEST_F(WritersOnCarriedDisks, FAT32) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onCarried(CarriedFormat::fat32, "33M");
}

TEST_F(WritersOnCarriedDisks, kernelExFAT) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onExt4(KernelDriver::exfat);
}

TEST_F(WritersOnCarriedDisks, kernelVfat) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onExt4(KernelDriver::vfat);
}

TEST_F(WritersOnCarriedDisks, kernelNtfs3) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onExt4(KernelDriver::ntfs3);
}

TEST_F(WritersOnCarriedDisks, NFS) {
    runKilledIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    onExt4(KernelDriver::nfs);
}

} // namespace
} // namespace quor

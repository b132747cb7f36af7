// A carried disk that fills while a run's copies go onto it: exFAT through exfat-fuse, and
// FAT32 through fusefat, whose driver refuses a write to a full disk as "Operation not permitted". The
// run fails saying the disk is full (never "complete" with photos missing), the photographer's own
// file that filled it is as it was, and once room is freed the same run into the same folder completes.

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WritersOnDisks.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::writers_on_disks;

class FullCarriedDisks : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
    void TearDown() override { RunDestination::setFileMadeHook({}); }
};

TEST_F(FullCarriedDisks, aFolderTreeRunOntoADiskThatFillsFailsSayingSoAndCompletesOnceThereIsRoom) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    for (const CarriedFormat format : {CarriedFormat::exfat, CarriedFormat::fat32}) {
        SCOPED_TRACE(carriedFormatName(format));
        TestFolder folder{"full-carried"};
        const Source source = makeSource(folder.makeDirectory("source"));
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / "disk.img", at, "33M", &why))
            GTEST_SKIP() << why;
        // The photographer's own file fills the disk once the run's first file is made.
        const fs::path filler = at / "video export.bin";
        DiskFiller fill(filler);
        RunDestination::setFileMadeHook([&](const fs::path&) { fill(); });
        const fs::path out = at / "Export";
        const ExportRun run = convert(source, makeWriter(Writer::folderTree, "Converted", out, Mode::copy));
        RunDestination::setFileMadeHook({});
        ASSERT_TRUE(fill.filled());
        EXPECT_FALSE(run.completed) << "a run with photos left out for want of room ended complete";
        EXPECT_NE(run.failure.find("disk is full"), std::string::npos) << run.failure;
        EXPECT_TRUE(fs::is_regular_file(filler));

        fs::remove(filler);
        const ExportRun retry = convert(source, makeWriter(Writer::folderTree, "Converted", out, Mode::copy));
        ASSERT_TRUE(retry.completed) << retry.failure;
        expectWholeOutput(source, Writer::folderTree, Mode::copy, out, nullptr);
    }
}

// The same under each database writer, its catalog open while its copies go: the run fails saying the
// disk is full (a full disk, not a failed copy of one photo), takes back all it made (its catalog, the
// catalog's side files, the copies made before the disk filled) without taking its own files for another
// program's, and the retry into the same folder once room is freed completes with a catalog that opens.
TEST_F(FullCarriedDisks,
       aDatabaseWriterRunOntoADiskThatFillsAmidItsCopiesFailsSayingSoAndCompletesOnceThereIsRoom) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    for (const Writer writer :
         {Writer::lightroom, Writer::luminar4, Writer::luminarAI, Writer::photos, Writer::captureOne}) {
        SCOPED_TRACE(writerName(writer));
        TestFolder folder{"full-carried"};
        const Source source = makeSource(folder.makeDirectory("source"));
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(CarriedFormat::exfat, folder.path() / "disk.img", at, "64M", &why))
            GTEST_SKIP() << why;
        const fs::path out = at / "Export";
        fs::create_directory(out);
        const claim_steps::TreeRecord before = claim_steps::recordOf(at);
        const fs::path filler = at / "video export.bin";
        DiskFiller fill(filler);
        RunDestination::setFileMadeHook([&](const fs::path&) { fill(); });
        const ExportRun run = convert(source, makeWriter(writer, "Converted", out, Mode::copy));
        RunDestination::setFileMadeHook({});
        ASSERT_TRUE(fill.filled());
        EXPECT_FALSE(run.completed) << "a run with photos left out for want of room ended complete";
        ASSERT_TRUE(run.result && run.result->failure()) << run.failure;
        EXPECT_TRUE(run.result->failureFacts().diskFull) << *run.result->failure();
        EXPECT_NE(run.failure.find("disk is full"), std::string::npos) << run.failure;
        EXPECT_EQ(run.failure.find("changed by another program"), std::string::npos) << run.failure;
        // Said of the disk the run writes to: no photo of the source is named as if it were full.
        EXPECT_EQ(run.failure.find(folder.path().string() + "/source"), std::string::npos) << run.failure;
        for (const auto& kept : run.result->keptOutput())
            ADD_FAILURE() << "kept: " << kept;
        EXPECT_TRUE(fs::is_regular_file(filler));
        for (const auto& left : madeSince(before, claim_steps::recordOf(at), at))
            if (left != filler)
                ADD_FAILURE() << "left: " << left;

        fs::remove(filler);
        const auto again = makeWriter(writer, "Converted", out, Mode::copy);
        const ExportRun retry = convert(source, again);
        ASSERT_TRUE(retry.completed) << retry.failure;
        expectWholeOutput(source, writer, Mode::copy, out, nullptr);
        EXPECT_TRUE(loads(openableOf(writer, again, "Converted", out)));
    }
}

} // namespace
} // namespace quor

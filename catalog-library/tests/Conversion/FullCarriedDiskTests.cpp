// A carried disk that fills while the folder tree's copies go onto it: exFAT through exfat-fuse, and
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
        std::atomic<bool> filled{false};
        RunDestination::setFileMadeHook([&](const fs::path&) {
            if (!filled.exchange(true)) {
                EXPECT_TRUE(fillDiskWith(filler));
            }
        });
        const fs::path out = at / "Export";
        const ExportRun run = convert(source, makeWriter(Writer::folderTree, "Converted", out, Mode::copy));
        RunDestination::setFileMadeHook({});
        ASSERT_TRUE(filled);
        EXPECT_FALSE(run.completed) << "a run with photos left out for want of room ended complete";
        EXPECT_NE(run.failure.find("disk is full"), std::string::npos) << run.failure;
        EXPECT_TRUE(fs::is_regular_file(filler));

        fs::remove(filler);
        const ExportRun retry = convert(source, makeWriter(Writer::folderTree, "Converted", out, Mode::copy));
        ASSERT_TRUE(retry.completed) << retry.failure;
        expectWholeOutput(source, Writer::folderTree, Mode::copy, out, nullptr);
    }
}

} // namespace
} // namespace quor

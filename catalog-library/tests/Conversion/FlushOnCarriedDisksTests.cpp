// How a finished run reaches the disks photographers carry: on exFAT through exfat-fuse, whose every
// fsync writes out all the driver holds and flushes its whole device, one flush of the disk; on NTFS
// through ntfs-3g and FAT32 through fusefat, which flush no other way, each file and folder of the
// run's. Either way the output is whole once the disk is taken out and put back.

#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WritersOnDisks.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::writers_on_disks;

class FlushOnCarriedDisks : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
    void TearDown() override { durable::setFlushWatch({}); }
};

TEST_F(FlushOnCarriedDisks, aDiskFlushedWholeByAnyFsyncIsFlushedOnceAndAnotherFileByFile) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Case {
        CarriedFormat format;
        const char* size;
        bool once;
    };
    for (const Case c : {Case{CarriedFormat::exfat, "64M", true}, Case{CarriedFormat::ntfs, "64M", false},
                         Case{CarriedFormat::fat32, "64M", false}}) {
        SCOPED_TRACE(carriedFormatName(c.format));
        TestFolder folder{"flush-carried"};
        const Source source = makeSource(folder.makeDirectory("source"));
        const fs::path at = folder.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(c.format, folder.path() / "disk.img", at, c.size, &why))
            GTEST_SKIP() << why;
        std::atomic<int> disks{0};
        std::atomic<int> files{0};
        durable::setFlushWatch([&](durable::Flushed what, int) {
            if (what == durable::Flushed::disk)
                ++disks;
            else if (what == durable::Flushed::file)
                ++files;
        });
        const fs::path out = at / "Export";
        const ExportRun run = convert(source, makeWriter(Writer::folderTree, "Converted", out, Mode::copy));
        durable::setFlushWatch({});
        ASSERT_TRUE(run.completed) << run.failure;
        if (c.once) {
            EXPECT_EQ(disks, 1);
        } else {
            EXPECT_EQ(disks, 0);
            // Each copy and sidecar of the five photos and videos, at the least.
            EXPECT_GE(files, 9);
        }
        disk.unmount();
        ASSERT_TRUE(disk.mount());
        expectWholeOutput(source, Writer::folderTree, Mode::copy, out, nullptr);
    }
}

} // namespace
} // namespace quor

// The disks photographers carry, as this system mounts them: what the claim of a folder on each finds it
// can do, and that the look leaves nothing in the folder.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(entry.path().lexically_relative(root).string());
    return entries;
}

TEST(CarriedDisks, aClaimReadsWhatEachDiskCanDo) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Expected {
        CarriedFormat format;
        const char* name;
        bool hardLinks;
        bool identityKeptThroughLinks;
        bool foldsCase;
        std::int64_t timeStep;
        bool fourGigabytes;
    };
    const Expected disks[] = {
        {CarriedFormat::exfat, "exFAT", false, true, true, 1'000'000'000, false},
        {CarriedFormat::ntfs, "NTFS", true, false, false, 100, false},
        {CarriedFormat::ntfsWindowsNames, "NTFS", true, false, false, 100, false},
        {CarriedFormat::fat32, "FAT32", false, true, true, 2'000'000'000, true},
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
        // Only the claim's marker is in the folder: the look took its files away again.
        EXPECT_EQ(listing(claim->folder()), std::set<std::string>{".brontavel-unfinished"});
        claim->discard();
    }
}

} // namespace
} // namespace quor

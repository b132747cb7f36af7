// The disks photographers carry, as this system mounts them: what the claim of a folder on each finds it
// can do, and that the look leaves nothing in the folder.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/Graphemes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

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

// The names of a run on each disk: every name the disk refuses, or Windows cannot open there (NTFS
// whatever its driver here holds), goes under one it takes, in the undated photos' folder as the disk
// names it; twins ("IMG_1.JPG", "img_1.jpg"; "Café.jpg" composed and decomposed) are two files, on the
// disk that folds them and on the one that holds both. A name the disk still refuses (FAT32 through
// FUSE takes no character beyond ASCII) fails its own file, not the run.
TEST(CarriedDisks, eachNameGoesUnderOneTheDiskTakesAndTwinsAreTwoFiles) {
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

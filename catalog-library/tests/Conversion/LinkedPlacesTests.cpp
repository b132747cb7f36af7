// A folder a run copies into, moved away while the run goes on and a link to a folder of the user's
// left in its place (a photographer moving the half-filled folder to a larger disk, a sync tool), in
// every writer: nothing goes through the link, the user's folder is as it was, the run says which photo
// it was copying when it met it, and whether it then fails or is cancelled, nothing of the run's is
// left but what holds the user's link.

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WritersOnDisks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::claim_steps;
using namespace quor::testing::writers_on_disks;

// The folders, relative to the output's folder, at the top of what each writer copies into (its
// masters', its videos').
std::vector<fs::path> topFoldersOf(Writer writer) {
    switch (writer) {
    case Writer::folderTree:
        return {"Converted/Masters", "Converted/Videos"};
    case Writer::lightroom:
    case Writer::luminar4:
    case Writer::luminarAI:
        return {"Masters", "Videos"};
    case Writer::captureOne:
        return {"Converted/Converted.cocatalog/Originals"};
    case Writer::photos:
        return {"Converted/Converted.photoslibrary/originals"};
    }
    return {};
}

bool isAtOrBelow(const fs::path& path, const fs::path& folder) {
    const auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// Which folder is swapped once the run made its first file in or below the top one: the top one itself,
// or the folder that file is in.
enum class Swapped { top, firstFilled };

struct Case {
    Swapped swapped;
    // Cancelled the moment the link is there, rather than left to meet it.
    bool cancelled;
};

// How the photographer moved the folder: to another disk (copied there, then removed), or to another
// folder of the same disk (renamed; the run's open folders go with it, its own still, and it goes on
// copying into them). A FUSE disk removes no folder that holds a file still open: its file system
// keeps that file under a hidden name of its own.
enum class Moved { toAnotherDisk, withinTheDisk };

// Every way of swapping `writer`'s folders, each run into a folder of its own in `disk`, the source in
// `folder`, and the folder moved as `moved` says.
void swapEveryFolder(Writer writer, const fs::path& folder, const fs::path& disk, Moved moved) {
    const Source source = makeSource(folder / "source");
    // The user's album the link leads to, on the output's disk, and the larger disk the photographer
    // moved the folder to.
    const fs::path album = disk / "Album";
    claim_steps::writeBytes(album / "Beach.jpg", claim_steps::photoBytes('a', 4096));
    claim_steps::writeBytes(album / "Dunes" / "Dune.jpg", claim_steps::photoBytes('d', 4096));
    const TreeRecord albumBefore = recordOf(album);
    std::set<std::string> sourceNames;
    for (const auto& [name, bytes] : source.files)
        sourceNames.insert(name);

    int run = 0;
    for (const fs::path& top : topFoldersOf(writer)) {
        for (const Case each :
             {Case{Swapped::top, false}, Case{Swapped::firstFilled, false}, Case{Swapped::top, true}}) {
            const fs::path out = disk / ("out" + std::to_string(++run));
            const fs::path larger =
                (moved == Moved::toAnotherDisk ? folder : disk) / ("larger" + std::to_string(run));
            SCOPED_TRACE(top.string() +
                         (each.swapped == Swapped::top ? " itself" : ", the first folder filled") +
                         (each.cancelled ? ", cancelled" : ""));

            ScopedMainQueue main;
            const auto reader = lightroom_test::makeReader(source.catalog);
            ASSERT_TRUE(reader && reader->Load());
            auto coordinator =
                ConversionCoordinator::make(reader, makeWriter(writer, "Converted", out, Mode::copy));
            std::mutex swapping;
            bool swapped = false;
            fs::path link;
            TreeRecord largerAfterTheMove;
            RunDestination::setFileMadeHook([&](const fs::path& filled) {
                const fs::path relative = filled.lexically_relative(out);
                std::lock_guard lock(swapping);
                if (swapped || !isAtOrBelow(relative, top))
                    return;
                link = out / (each.swapped == Swapped::top ? top : relative);
                // Moved away, and a link to the album left in its place.
                if (moved == Moved::toAnotherDisk) {
                    fs::copy(link, larger, fs::copy_options::recursive);
                    fs::remove_all(link);
                } else {
                    fs::rename(link, larger);
                }
                fs::create_directory_symlink(album, link);
                largerAfterTheMove = recordOf(larger);
                swapped = true;
                if (each.cancelled)
                    coordinator->cancel({});
            });
            const ExportRun ran = prepareAndExport(*coordinator, *main.executor, OnExportState{});
            RunDestination::setFileMadeHook({});

            ASSERT_TRUE(swapped) << "no file was made there: " << ran.failure;
            EXPECT_FALSE(ran.completed);
            EXPECT_EQ(recordOf(album), albumBefore) << "something went through the link";
            if (moved == Moved::toAnotherDisk) {
                EXPECT_EQ(recordOf(larger), largerAfterTheMove)
                    << "the copy on the other disk was written into";
            }
            ASSERT_TRUE(ran.result);
            if (!each.cancelled) {
                // The copy that met the link is named; where none came after it (the folder's last copy
                // was made), the finish names the folder that is not where the run made it.
                const auto& writing = ran.result->failureFacts().writing;
                if (writing)
                    EXPECT_TRUE(sourceNames.count(writing->name)) << writing->name << ": " << ran.failure;
                else
                    EXPECT_NE(ran.failure.find(link.string()), std::string::npos) << ran.failure;
            }
            // What is left: the link and the folders that hold it, and the claimed folder with the marker
            // that keeps what was moved away with the folder refused wherever it is.
            EXPECT_TRUE(fs::is_symlink(link));
            std::string kept;
            for (const auto& line : ran.result->keptOutput())
                kept += "\n" + line;
            const fs::path claimed = out / "Converted";
            const auto holdsTheLink = [&](const fs::path& left) {
                return left == link || left == claimed || isAtOrBelow(link, left);
            };
            for (const auto& [name, what] : recordOf(out)) {
                const fs::path left = out / name;
                EXPECT_TRUE(holdsTheLink(left) ||
                            (isRunsOwnName(left.filename().string()) && holdsTheLink(left.parent_path())))
                    << "left of the run's: " << name << "\n"
                    << ran.failure << kept;
            }
        }
    }
}

class LinkedPlaces : public ::testing::TestWithParam<Writer> {
protected:
    void TearDown() override { RunDestination::setFileMadeHook({}); }
};

TEST_P(LinkedPlaces, aFolderOfTheRunsSwappedForALinkGetsNothingThroughItAndTheRunSaysWhichPhotoMetIt) {
    TestFolder folder;
    swapEveryFolder(GetParam(), folder.path(), folder.makeDirectory("disk"), Moved::toAnotherDisk);
    swapEveryFolder(GetParam(), folder.path() / "within", folder.makeDirectory("within/disk"),
                    Moved::withinTheDisk);
}

// The same on NTFS through ntfs-3g, which holds links (exFAT and FAT hold none).
TEST_P(LinkedPlaces, onNTFSAFolderSwappedForALinkGetsNothingThroughIt) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TestFolder folder{"linked"};
    const fs::path at = folder.makeDirectory("disk");
    CarriedDisk disk;
    std::string why;
    if (!disk.make(CarriedFormat::ntfs, folder.path() / "disk.img", at, "32M", &why))
        GTEST_SKIP() << why;
    swapEveryFolder(GetParam(), folder.path(), at, Moved::withinTheDisk);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, LinkedPlaces, ::testing::ValuesIn(allWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             std::string name = writerName(info.param);
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace
} // namespace quor

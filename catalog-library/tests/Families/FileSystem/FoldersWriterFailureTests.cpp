// A folder-tree export that meets a full or read-only destination stops at the first such copy and
// fails with the disk's own error first in its report, instead of going on through every later copy
// and ending as completed; with room again, a second run into the same folder succeeds. Each test runs
// in a mount namespace of its own with a small tmpfs destination.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

struct FolderRun {
    std::optional<CatalogCreatorResult> result;
    bool completed = false;
    std::string failure;
    int copiesTried = 0;
};

FolderRun exportFolders(const fs::path& source, const fs::path& out,
                        const std::function<void(const CatalogCreationState&)>& onState = {}) {
    ScopedMainQueue mainQueue;
    FolderRun run;
    const auto reader = lightroom_test::makeReader(source);
    if (!reader || !reader->Load()) {
        run.failure = "the source does not load";
        return run;
    }
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {},
                                     [&](std::exception_ptr error) { run.failure = describe(error); }, [] {});
    coordinator->exportCatalog([&](const CatalogCreatorResult& result) { run.result = result; })
        .subscribe(
            [&](const CatalogCreationState& state) {
                if (state.message && state.message->rfind("Copying files", 0) == 0)
                    ++run.copiesTried;
                if (onState)
                    onState(state);
            },
            [&](std::exception_ptr error) { run.failure = describe(error); }, [&] { run.completed = true; });
    mainQueue.executor->drain();
    return run;
}

void expectFailedWith(const FolderRun& run, const std::string& diskError, int copies) {
    EXPECT_FALSE(run.completed);
    ASSERT_TRUE(run.result);
    ASSERT_TRUE(run.result->failure());
    EXPECT_NE(run.result->failure()->find(diskError), std::string::npos) << *run.result->failure();
    const std::string report = run.result->csvReport(CatalogCreatorResult::reportCategories());
    const auto firstRow = report.substr(report.find('\n') + 1);
    EXPECT_NE(firstRow.substr(0, firstRow.find('\n')).find(diskError), std::string::npos) << report;
    // It stopped at the first copy that met the disk's error, not after trying every other one.
    EXPECT_LT(run.copiesTried, copies);
}

class FoldersWriterFailure : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
};

TEST_F(FoldersWriterFailure, RunningOutOfSpaceStopsTheRunAtOnce) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"folders-full"};
    const auto source = makePhotoCatalog(folder.path(), 40, 128 * 1024);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=1m"));

    const auto run = exportFolders(source.catalog, out);
    expectFailedWith(run, "No space left on device", 40);
    EXPECT_LT(run.result->masterCount().actual, 40);

    ASSERT_TRUE(remountTmpfs(out, "size=64m"));
    fs::remove_all(out / "Export");
    const auto again = exportFolders(source.catalog, out);
    ASSERT_TRUE(again.completed) << again.failure;
    EXPECT_EQ(again.result->masterCount().actual, 40);
}

TEST_F(FoldersWriterFailure, ADestinationTurningReadOnlyStopsTheRunWithItsError) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"folders-read-only"};
    const auto source = makePhotoCatalog(folder.path(), 30, 1024);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=16m"));

    bool madeReadOnly = false;
    const auto run = exportFolders(source.catalog, out, [&](const CatalogCreationState& state) {
        if (!madeReadOnly && state.message && state.message->rfind("Copying files 5/", 0) == 0)
            madeReadOnly = remountTmpfs(out, "size=16m", MS_RDONLY);
    });
    ASSERT_TRUE(madeReadOnly);
    expectFailedWith(run, "Read-only file system", 30);
    EXPECT_GT(run.result->masterCount().actual, 0);
    EXPECT_LT(run.result->masterCount().actual, 5);
}

} // namespace
} // namespace quor

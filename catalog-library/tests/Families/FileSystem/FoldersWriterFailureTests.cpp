// A folder-tree export that meets a full or read-only destination stops at the first such copy and
// fails with the disk's own error first in its report, instead of going on through every later copy
// and ending as completed. What a failed or killed run leaves never looks finished (it is gone, or
// carries the unfinished marker), and a second run into the same folder, the fault removed, takes
// nothing of it: it succeeds where the failed run took all back, and names what is left otherwise. The disk
// tests run in a mount namespace of their own with a small tmpfs destination.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <csignal>
#include <sys/wait.h>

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

// `copiesAhead` false: no copy is made ahead of its turn, so that no file of the run is open for
// writing between two copies (a remount read-only is refused while one is).
FolderRun exportFolders(const fs::path& source, const fs::path& out,
                        const std::function<void(const CatalogCreationState&)>& onState = {},
                        bool copiesAhead = true) {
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
    coordinator->setPreparesFileTasksAhead(copiesAhead);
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

// Nothing of a failed run that could be taken for a finished tree: no tree, or one with the marker,
// which the readers' factory refuses to read as a plain folder.
void expectNothingLooksFinished(const fs::path& out) {
    const fs::path tree = out / "Export";
    if (fs::exists(tree)) {
        EXPECT_TRUE(fs::exists(tree / foldersUnfinishedMarkerName())) << tree;
        EXPECT_THROW(CatalogHelperFactory::getCatalogHelper(tree.string(), {}), CatalogError) << tree;
    }
}

// A retry into the same folder removes nothing a failed run left: where that run took back all it made,
// the retry completes; where something stayed, the retry refuses it, naming it, and changes nothing.
// Once the user removed what the refusal names, the retry completes with every master, once, and no
// marker is left.
void expectRetryTakesNothingAndCompletesOnceItIsCleared(const fs::path& source, const fs::path& out,
                                                        int masters) {
    auto again = exportFolders(source, out);
    if (!again.completed) {
        const std::string& failure = again.failure;
        EXPECT_NE(failure.find((out / "Export").string() + " holds what "), std::string::npos) << failure;
        EXPECT_NE(failure.find("hoose another folder."), std::string::npos) << failure;
        ASSERT_TRUE(fs::exists(out / "Export" / foldersUnfinishedMarkerName()))
            << "the refused retry took it";
        expectNothingLooksFinished(out);
        fs::remove_all(out / "Export");
        again = exportFolders(source, out);
    }
    ASSERT_TRUE(again.completed) << again.failure;
    EXPECT_EQ(again.result->masterCount().actual, masters);
    EXPECT_FALSE(fs::exists(out / "Export" / foldersUnfinishedMarkerName()));
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out / "Export"))
        if (entry.is_regular_file())
            ++files;
    EXPECT_EQ(files, static_cast<std::size_t>(masters)); // no numbered copies beside leftovers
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

    expectNothingLooksFinished(out);

    ASSERT_TRUE(remountTmpfs(out, "size=64m"));
    expectRetryTakesNothingAndCompletesOnceItIsCleared(source.catalog, out, 40);
}

TEST_F(FoldersWriterFailure, AReadOnlyDestinationFailsBeforeAnyCopyNamingTheFolder) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"folders-read-only-start"};
    const auto source = makePhotoCatalog(folder.path(), 10, 1024);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=16m"));
    ASSERT_TRUE(remountTmpfs(out, "size=16m", MS_RDONLY));

    const auto run = exportFolders(source.catalog, out);
    expectFailedWith(run, "Read-only file system", 10);
    EXPECT_NE(run.result->failure()->find("the disk became read-only"), std::string::npos)
        << *run.result->failure();
    EXPECT_EQ(run.copiesTried, 0);
    EXPECT_NE(run.result->failure()->find((out / "Export").string()), std::string::npos)
        << *run.result->failure();
    EXPECT_EQ(run.result->masterCount().actual, 0);
    EXPECT_FALSE(fs::exists(out / "Export"));

    ASSERT_TRUE(remountTmpfs(out, "size=16m"));
    expectRetryTakesNothingAndCompletesOnceItIsCleared(source.catalog, out, 10);
}

TEST_F(FoldersWriterFailure, ADestinationTurningReadOnlyStopsTheRunWithItsError) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"folders-read-only"};
    const auto source = makePhotoCatalog(folder.path(), 30, 1024);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=16m"));

    bool madeReadOnly = false;
    const auto run = exportFolders(
        source.catalog, out,
        [&](const CatalogCreationState& state) {
            if (!madeReadOnly && state.message && state.message->rfind("Copying files 5/", 0) == 0)
                madeReadOnly = remountTmpfs(out, "size=16m", MS_RDONLY);
        },
        false);
    ASSERT_TRUE(madeReadOnly);
    expectFailedWith(run, "Read-only file system", 30);
    // What happened, said as it happened: no missing folder it could not make.
    EXPECT_NE(run.result->failure()->find("the disk became read-only"), std::string::npos)
        << *run.result->failure();
    EXPECT_EQ(run.result->failure()->find(std::strerror(ENOENT)), std::string::npos)
        << *run.result->failure();
    EXPECT_GT(run.result->masterCount().actual, 0);
    EXPECT_LT(run.result->masterCount().actual, 5);
    // The tree could not be removed from the read-only disk: its marker says it is unfinished.
    EXPECT_TRUE(fs::exists(out / "Export" / foldersUnfinishedMarkerName()));
    expectNothingLooksFinished(out);

    ASSERT_TRUE(remountTmpfs(out, "size=16m"));
    expectRetryTakesNothingAndCompletesOnceItIsCleared(source.catalog, out, 30);
}

// The real Lightroom 5 catalog opened here, its masters on disks that are not connected: a copy is
// required, so each photo is one row saying it was not copied, none counts as converted and the tree
// holds no master.
TEST_F(FoldersWriterFailure, TheRealCatalogWithItsMastersAbsentGivesOneNotCopiedRowPerPhoto) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    TemporaryFolder folder{"folders-offline"};
    const auto catalog = lightroom_test::copyRealCatalog(folder.path(), "Catalog.lrcat");
    const fs::path out = folder.makeDirectory("out");
    const auto run = exportFolders(catalog, out);
    ASSERT_TRUE(run.completed) << run.failure;
    const auto& result = *run.result;
    ASSERT_GT(result.masterCount().expected, 0);
    EXPECT_EQ(result.masterCount().actual, 0);
    EXPECT_EQ(result.masterCount().lost, result.masterCount().expected);
    const std::string report = result.csvReport(CatalogCreatorResult::reportCategories());
    // Each row says once that the file is not in the tree, after where it was looked for.
    const std::string notCopied = "\tNot carried over: the file was not found at ";
    std::int64_t rows = 0;
    for (auto at = report.find(notCopied); at != std::string::npos; at = report.find(notCopied, at + 1)) {
        ++rows;
        const auto end = report.find('\n', at);
        EXPECT_NE(report.substr(at, end - at).find(", so it was not copied into the folder tree"),
                  std::string::npos)
            << report.substr(at, end - at);
    }
    EXPECT_EQ(rows, result.masterCount().expected + result.videoCount().expected) << report;
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u) << report;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// A run killed a few copies in leaves its tree with the marker; the next run into the same folder
// takes nothing of it, names it, and writes a whole tree once the user removed it. The killed run is this
// test again, in a process of its own that kills itself at the fifth copy.
constexpr const char* killedRunVariable = "QUOR_TEST_FOLDERS_KILLED_RUN";

TEST_F(FoldersWriterFailure, AKilledRunLeavesAnUnfinishedTreeThatNoRetryTakesBack) {
    if (const char* paths = std::getenv(killedRunVariable)) {
        const std::string both(paths);
        const auto tab = both.find('\t');
        exportFolders(both.substr(0, tab), both.substr(tab + 1), [](const CatalogCreationState& state) {
            if (state.message && state.message->rfind("Copying files 5/", 0) == 0)
                std::raise(SIGKILL);
        });
        std::_Exit(3); // not killed: the parent sees it
    }
    TemporaryFolder folder{"folders-killed"};
    const auto source = makePhotoCatalog(folder.path(), 30, 1024);
    const fs::path out = folder.makeDirectory("out");
    const pid_t child =
        spawnThisTest({std::string(killedRunVariable) + "=" + source.catalog.string() + "\t" + out.string()});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fs::exists(out / "Export"));
    expectNothingLooksFinished(out);

    expectRetryTakesNothingAndCompletesOnceItIsCleared(source.catalog, out, 30);
}

} // namespace
} // namespace quor

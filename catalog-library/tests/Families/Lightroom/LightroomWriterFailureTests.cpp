// A Lightroom export that meets a full or read-only destination fails with that disk's own error first
// in its report and takes back what it made, so that nothing is left that opens as a finished catalog;
// a second run into the same folder succeeds once the disk has room again. Each test runs in a mount
// namespace of its own with small tmpfs destinations.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

struct LightroomRun {
    std::shared_ptr<LightroomCatalogCreator> creator;
    std::optional<CatalogCreatorResult> result;
    bool prepared = false;
    bool completed = false;
    std::string failure;
};

CatalogCreatorOptions lightroomOptions(const fs::path& out, std::optional<std::string> masterFolder = {}) {
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string(),
                                                        std::nullopt, std::move(masterFolder));
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    // The source is a Lightroom catalog of our kit: its round trip.
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    return options;
}

// One export of `source` as the conversion screen runs it; `beforeExport` runs once the writer is
// prepared, `onState` with every state of the export.
LightroomRun convert(const fs::path& source, const CatalogCreatorOptions& options,
                     const std::function<void(LightroomCatalogCreator&)>& beforeExport = {},
                     const std::function<void(const CatalogCreationState&)>& onState = {}) {
    ScopedMainQueue mainQueue;
    LightroomRun run;
    const auto reader = lightroom_test::makeReader(source);
    if (!reader || !reader->Load()) {
        run.failure = "the source does not load";
        return run;
    }
    run.creator = LightroomCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, run.creator);
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {},
                                     [&](std::exception_ptr error) { run.failure = describe(error); },
                                     [&] { run.prepared = true; });
    if (run.prepared && beforeExport)
        beforeExport(*run.creator);
    if (run.prepared)
        coordinator->exportCatalog([&](const CatalogCreatorResult& result) { run.result = result; })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    if (onState)
                        onState(state);
                },
                [&](std::exception_ptr error) { run.failure = describe(error); },
                [&] { run.completed = true; });
    mainQueue.executor->drain();
    return run;
}

// Every catalog file below `folder` that opens and passes the invariants with images in it: what a
// user would take for a finished catalog.
std::vector<fs::path> finishedLookingCatalogs(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find(".lrcat") == std::string::npos || !it->is_regular_file())
            continue;
        try {
            Configuration configuration;
            configuration.readonly = true;
            Database db(it->path(), configuration);
            const auto images = db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images").value_or(0);
            if (images > 0 && lightroomCatalogInvariantViolations(db).empty())
                found.push_back(it->path());
        } catch (const std::exception&) {
            // Not a database, or a malformed one: nothing anyone would open as a catalog.
        }
    }
    return found;
}

bool isThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A file that takes the free space of the file system down to about `leave` bytes.
void fillLeaving(const fs::path& file, std::uintmax_t leave) {
    const auto space = fs::space(file.parent_path());
    const std::uintmax_t fill = space.available > leave ? space.available - leave : 0;
    std::ofstream stream(file, std::ios::binary);
    const std::string block(1 << 16, 'f');
    for (std::uintmax_t written = 0; written + block.size() <= fill && stream; written += block.size())
        stream.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// What every failed run must show: failed, the disk's own error first in the report, and nothing of
// the catalog left behind.
void expectFailedAndTakenBack(const LightroomRun& run, const fs::path& out, const std::string& diskError) {
    EXPECT_FALSE(run.completed);
    ASSERT_TRUE(run.result) << "a failed run still hands over its report";
    ASSERT_TRUE(run.result->failure());
    EXPECT_NE(run.result->failure()->find(diskError), std::string::npos) << *run.result->failure();
    const std::string report = run.result->csvReport(CatalogCreatorResult::reportCategories());
    const auto firstRow = report.substr(report.find('\n') + 1);
    EXPECT_NE(firstRow.substr(0, firstRow.find('\n')).find(diskError), std::string::npos) << report;
    const fs::path catalog = out / "Converted" / "Converted.lrcat";
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".partial"})
        EXPECT_FALSE(isThere(catalog.string() + suffix)) << suffix;
    EXPECT_FALSE(isThere(out / "Converted" / "Converted Previews.lrdata"));
    EXPECT_TRUE(finishedLookingCatalogs(out).empty());
}

void expectFinished(const LightroomRun& run) {
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->failure());
    Configuration configuration;
    configuration.readonly = true;
    Database db(*run.creator->databaseURL(), configuration);
    EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
}

class LightroomWriterFailure : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
};

TEST_F(LightroomWriterFailure, RunningOutOfSpaceDuringTheCopiesFailsAndTakesEverythingBack) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"lr-full-copies"};
    const auto source = makePhotoCatalog(folder.path(), 24, 256 * 1024);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=3m"));

    const auto run = convert(source.catalog, lightroomOptions(out));
    ASSERT_TRUE(run.prepared) << run.failure;
    expectFailedAndTakenBack(run, out, "No space left on device");
    EXPECT_NE(run.failure.find("No space left on device"), std::string::npos) << run.failure;
    EXPECT_FALSE(isThere(out / "Masters")) << "the copies it made go with it";
    // What the screen tells of it: the disk was full while a photo was being copied, named as the
    // photographer knows it.
    EXPECT_TRUE(run.result->failureFacts().diskFull);
    const auto& writing = run.result->failureFacts().writing;
    ASSERT_TRUE(writing);
    EXPECT_EQ(writing->kind, TaskSubject::Kind::fileCopy);
    EXPECT_EQ(fs::path(writing->name).extension(), ".jpg") << writing->name;
    EXPECT_EQ(writing->name.find('/'), std::string::npos) << writing->name;

    ASSERT_TRUE(remountTmpfs(out, "size=64m"));
    const auto again = convert(source.catalog, lightroomOptions(out));
    expectFinished(again);
    EXPECT_EQ(again.result->masterCount().actual, 24);
}

TEST_F(LightroomWriterFailure, RunningOutOfSpaceDuringTheRowsFailsAndTakesTheCatalogBack) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"lr-full-rows"};
    const auto source = makePhotoCatalog(folder.path(), 600, 8);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=48m"));
    auto options = lightroomOptions(out);
    options.copyReferencedMasterFiles = false;

    const fs::path filler = out / "filler";
    const auto run =
        convert(source.catalog, options, [&](LightroomCatalogCreator&) { fillLeaving(filler, 96 * 1024); });
    expectFailedAndTakenBack(run, out, "the disk is full");
    EXPECT_TRUE(run.result->failureFacts().diskFull);
    const auto& writing = run.result->failureFacts().writing;
    EXPECT_TRUE(!writing || writing->kind != TaskSubject::Kind::fileCopy) << "no copy was under way";

    fs::remove(filler);
    const auto again = convert(source.catalog, options);
    expectFinished(again);
    EXPECT_EQ(again.result->masterCount().actual, 600);
}

TEST_F(LightroomWriterFailure, ATemplateCopyThatDoesNotFitLeavesNoCatalog) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"lr-full-template"};
    const auto source = makePhotoCatalog(folder.path(), 2, 8);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(mountTmpfs(out, "size=256k"));

    const auto run = convert(source.catalog, lightroomOptions(out));
    EXPECT_FALSE(run.prepared);
    EXPECT_NE(run.failure.find("No space left on device"), std::string::npos) << run.failure;
    const fs::path catalog = out / "Converted" / "Converted.lrcat";
    EXPECT_FALSE(isThere(catalog));
    EXPECT_FALSE(isThere(catalog.string() + ".partial"));
    EXPECT_FALSE(isThere(out / "Converted" / "Converted Previews.lrdata"));

    ASSERT_TRUE(remountTmpfs(out, "size=64m"));
    expectFinished(convert(source.catalog, lightroomOptions(out)));
}

TEST_F(LightroomWriterFailure, MastersFolderTurningReadOnlyMidRunFailsWithItsError) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"lr-read-only"};
    const auto source = makePhotoCatalog(folder.path(), 12, 4096);
    const fs::path out = folder.makeDirectory("out");
    const fs::path masters = folder.makeDirectory("masters");
    ASSERT_TRUE(mountTmpfs(out, "size=16m"));
    ASSERT_TRUE(mountTmpfs(masters, "size=16m"));

    bool madeReadOnly = false;
    const auto run = convert(
        source.catalog, lightroomOptions(out, masters.string()), {}, [&](const CatalogCreationState& state) {
            if (!madeReadOnly && state.message && state.message->rfind("Copying files 4/", 0) == 0)
                madeReadOnly = remountTmpfs(masters, "size=16m", MS_RDONLY);
        });
    ASSERT_TRUE(madeReadOnly);
    expectFailedAndTakenBack(run, out, "Read-only file system");
}

// Source files deleted while the run copies: each is reported as not copied, and, as a master whose
// file cannot be read, kept as a reference to where the source keeps it (no row names a copy that was
// not made); the run goes on with the others.
TEST_F(LightroomWriterFailure, SourceFilesDeletedMidRunAreReportedAndKeptAsReferences) {
    TemporaryFolder folder{"lr-vanishing"};
    const auto source = makePhotoCatalog(folder.path(), 20, 64);
    const fs::path out = folder.makeDirectory("out");
    bool deleted = false;
    const auto run =
        convert(source.catalog, lightroomOptions(out), {}, [&](const CatalogCreationState& state) {
            if (deleted || !state.message || state.message->rfind("Copying files", 0) != 0)
                return;
            deleted = true;
            for (int n = 15; n < 20; ++n)
                fs::remove(source.pictures / "0" / ("IMG_" + std::to_string(10000 + n) + ".jpg"));
        });
    ASSERT_TRUE(deleted);
    expectFinished(run);
    const auto& result = *run.result;
    EXPECT_EQ(result.masterCount().actual, 20);
    EXPECT_EQ(result.masterCount().lost, 0);
    EXPECT_EQ(result.versionCount().actual, 20);
    EXPECT_TRUE(result.masterCount().reconciles());
    const std::string report = result.csvReport(CatalogCreatorResult::reportCategories());
    for (int n = 15; n < 20; ++n) {
        const std::string name = "IMG_" + std::to_string(10000 + n) + ".jpg";
        EXPECT_NE(report.find("\t" + name +
                              "\tNot copied: the copy could not be made; kept as a reference to " +
                              (source.pictures / "0" / name).string()),
                  std::string::npos)
            << report;
    }
}

// kill -9 of a conversion process at ten points of a 2,000-photo run: what is left never passes for
// a finished catalog (until the very end its identifier counter stands below the identifiers
// written), and a new run into the same parent folder succeeds. The conversions are new processes
// of this test program.
// A sanitizer slows each of the test's twelve conversions five- to tenfold; a smaller catalog still
// spreads the kills over every phase of the run.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUOR_SLOW_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUOR_SLOW_SANITIZED_BUILD 1
#endif
#ifdef QUOR_SLOW_SANITIZED_BUILD
constexpr int killedRunPhotos = 500;
#else
constexpr int killedRunPhotos = 2000;
#endif

TEST_F(LightroomWriterFailure, AKilledRunNeverLeavesWhatPassesForAFinishedCatalog) {
    constexpr int photos = killedRunPhotos;
    if (const char* into = std::getenv("QUOR_TEST_CONVERT_INTO")) {
        const auto run = convert(std::getenv("QUOR_TEST_CONVERT_FROM"), lightroomOptions(into));
        std::_Exit(run.completed ? 0 : 1);
    }
    TemporaryFolder folder{"lr-killed"};
    const auto source = makePhotoCatalog(folder.path(), photos, 64);
    const fs::path parent = folder.makeDirectory("runs");
    const auto start = [&](const fs::path& out) {
        fs::create_directories(out);
        return spawnThisTest(
            {"QUOR_TEST_CONVERT_FROM=" + source.catalog.string(), "QUOR_TEST_CONVERT_INTO=" + out.string()});
    };
    const auto finish = [](pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    };
    const auto succeeded = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; };

    // One whole run gives the span the kills fall in.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(succeeded(finish(start(parent / "whole"))));
    const auto span = std::chrono::steady_clock::now() - began;

    std::mt19937 random(51);
    std::uniform_real_distribution<double> point(0.05, 0.95);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const fs::path out = parent / ("killed-" + std::to_string(k));
        const pid_t child = start(out);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::microseconds>(span * point(random)));
        ::kill(child, SIGKILL);
        if (succeeded(finish(child)))
            continue; // it was done before the kill came
        for (const auto& catalog : finishedLookingCatalogs(out)) {
            // Only a run killed between its last commit and its exit may leave a whole catalog.
            Configuration configuration;
            configuration.readonly = true;
            Database db(catalog, configuration);
            EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images"), photos)
                << catalog << " passes for a finished catalog";
        }
    }

    const fs::path after = parent / "after";
    ASSERT_TRUE(succeeded(finish(start(after))));
    Configuration configuration;
    configuration.readonly = true;
    Database db(after / "Converted" / "Converted.lrcat", configuration);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images"), photos);
    EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
}

} // namespace
} // namespace quor

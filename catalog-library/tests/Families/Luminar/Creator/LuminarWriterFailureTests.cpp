// A Luminar export that is cancelled or fails takes back what it made, and only that: the catalog and
// migration databases with their journals, the masters folder with its copies, and the history files
// it wrote into a catalog folder that was there before; the destination is then as it was, so
// nothing of the run passes for a finished catalog and a new run into the same folder succeeds. A run
// killed at any point leaves no photo cut under its name. The room the free-space check counts for a
// catalog holds the catalog a run of edited photos writes.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/tests/support/ClaimSteps.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/tests/support/Commands.h"
#include "database/Database.h"
#include "platform/FileSystem/DiskCalls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

struct Master : testing::FakeMaster {
    Master(std::string uuid, const fs::path& path) : FakeMaster(std::move(uuid)) {
        _masterPath = path.string();
        _fileName = path.filename().string();
    }
    std::optional<double> pixelWidth() const override { return 4000; }
    std::optional<double> pixelHeight() const override { return 3000; }
};

class Source : public testing::FakeFullReader {
public:
    Source() { type = CatalogType::Lightroom; }
    CatalogInfo getInfo() override {
        CatalogInfo info(type, url);
        info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(_masters.size()), 0, 0,
                                            static_cast<std::int64_t>(_versions.size())};
        info.videoCount = CatalogVideoCount{0, 0, 0, 0};
        info.albumCount = 0;
        return info;
    }
};

// `count` masters of `bytes` bytes in `folder`, each with one version whose exposure is raised, so
// that the run writes a history file for every one.
std::shared_ptr<Source> editedSource(const fs::path& folder, int count, std::size_t bytes) {
    auto source = std::make_shared<Source>();
    source->url = folder / "catalog.lrcat";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'j');
        const std::string uuid = "M" + std::to_string(i);
        source->_masters.push_back(std::make_shared<Master>(uuid, file));
        auto version = std::make_shared<testing::FakeVersion>(uuid + "-v", uuid, true);
        auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{4000, 3000});
        PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
        develop.light.exposure = 0.5;
        stack->_developAdjustment = develop;
        version->_adjustments = stack;
        source->_versions.push_back(version);
    }
    return source;
}

CatalogCreatorOptions luminarOptions(const fs::path& out,
                                     LuminarAppVersion version = LuminarAppVersion::luminarAI) {
    auto options = LuminarCatalogCreatorOptions::make("Cat", out.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, version);
    options.copyReferencedMasterFiles = true;
    options.adjustDevelopSettingsUsingML = false;
    return options;
}

// Every file and folder below `folder` with its contents ("/" for a folder).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            entries[relative] = "/";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        entries[relative] = text.str();
    }
    return entries;
}

struct Outcome {
    testing::ExportRun run;
    std::shared_ptr<LuminarCatalogCreator> creator;
};

Outcome convert(const std::shared_ptr<Source>& source, const fs::path& out,
                const std::function<void(ConversionCoordinator&, const CatalogCreationState&)>& onState = {},
                LuminarAppVersion version = LuminarAppVersion::luminarAI) {
    testing::ScopedMainQueue mainQueue;
    const auto options = luminarOptions(out, version);
    Outcome outcome;
    outcome.creator = LuminarCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(source, outcome.creator);
    auto& run = outcome.run;
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {},
                                     [&](std::exception_ptr error) { run.failure = describe(error); },
                                     [&] { run.prepared = true; });
    if (run.prepared)
        coordinator->exportCatalog([&](const CatalogCreatorResult& result) { run.result = result; })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    if (onState)
                        onState(*coordinator, state);
                },
                [&](std::exception_ptr error) { run.failure = describe(error); },
                [&] { run.completed = true; });
    mainQueue.executor->drain();
    return outcome;
}

// A catalog folder of an earlier attempt, with history of its own, and a file of the user's beside it.
void fillWithEarlierFiles(const fs::path& out) {
    fs::create_directories(out / "Cat" / "History" / "resources");
    std::ofstream(out / "Cat" / "notes.txt") << "mine";
    std::ofstream(out / "Cat" / "History" / "earlier.txt") << "kept";
    std::ofstream(out / "Cat" / "History" / "resources" / "earlier.png") << "png";
    std::ofstream(out / "keep.txt") << "mine too";
}

void expectFinished(const Outcome& outcome, int masters) {
    ASSERT_TRUE(outcome.run.completed && outcome.run.result) << outcome.run.failure;
    EXPECT_EQ(outcome.run.result->masterCount().actual, masters);
    EXPECT_EQ(testing::checkLuminarCatalogInvariants(*outcome.creator), std::vector<std::string>{});
}

TEST(LuminarWriterFailure, aCancelledRunLeavesTheDestinationAsItWas) {
    testing::TestFolder folder;
    const auto source = editedSource(folder.path() / "src", 6, 64);
    const fs::path out = folder.makeDirectory("out");
    fillWithEarlierFiles(out);
    const auto before = snapshot(out);

    // Cancelled once the file phase copies: the rows and history files are written by then.
    std::size_t historyAtCancel = 0;
    const auto cancelled =
        convert(source, out, [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
            if (historyAtCancel || !state.message || state.message->rfind("Copying files", 0) != 0)
                return;
            for (const auto& entry : fs::directory_iterator(out / "Cat" / "History"))
                historyAtCancel += entry.path().extension() == ".state";
            coordinator.cancel([] {});
        });
    ASSERT_TRUE(cancelled.run.result) << cancelled.run.failure;
    EXPECT_TRUE(cancelled.run.result->isCancelled);
    EXPECT_GT(historyAtCancel, 1u) << "the run had written its histories when it was cancelled";
    EXPECT_EQ(snapshot(out), before);

    expectFinished(convert(source, out), 6);
}

// The copies fill the disk: the run fails with the disk's error and takes everything back; once the
// disk has room a new run into the same folder succeeds.
TEST(LuminarWriterFailure, aRunThatFillsTheDiskFailsAndLeavesTheDestinationAsItWas) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    testing::TestFolder folder;
    const auto source = editedSource(folder.path() / "src", 24, 256 * 1024);
    const fs::path out = folder.makeDirectory("out");
    ASSERT_TRUE(testing::mountTmpfs(out, "size=2m"));
    fillWithEarlierFiles(out);
    const auto before = snapshot(out);

    const auto failed = convert(source, out);
    ASSERT_TRUE(failed.run.prepared) << failed.run.failure;
    EXPECT_FALSE(failed.run.completed);
    ASSERT_TRUE(failed.run.result);
    ASSERT_TRUE(failed.run.result->failure());
    EXPECT_NE(failed.run.result->failure()->find("No space left on device"), std::string::npos)
        << *failed.run.result->failure();
    EXPECT_EQ(snapshot(out), before);

    ASSERT_TRUE(testing::remountTmpfs(out, "size=64m"));
    expectFinished(convert(source, out), 24);
}

// Another connection keeps the catalog from going back to a rollback journal when the run closes it:
// the catalog would not stand alone, so the run fails naming why and takes everything back as for
// any failure that ends a run, instead of reporting a finished catalog.
TEST(LuminarWriterFailure, aCatalogThatDoesNotCloseWholeFailsTheRun) {
    testing::TestFolder folder;
    const auto source = editedSource(folder.path() / "src", 3, 64);
    const fs::path out = folder.makeDirectory("out");
    fillWithEarlierFiles(out);
    const auto before = snapshot(out);

    std::unique_ptr<Database> other;
    const auto failed = convert(source, out, [&](ConversionCoordinator&, const CatalogCreationState& state) {
        if (other || !state.message || state.message->rfind("Copying files", 0) != 0)
            return;
        other = std::make_unique<Database>(out / "Cat" / "Cat.luminarai");
        other->fetchValue<std::int64_t>("SELECT count(*) FROM images");
    });
    ASSERT_TRUE(other) << "the run copied no file";
    EXPECT_FALSE(failed.run.completed);
    ASSERT_TRUE(failed.run.result) << failed.run.failure;
    ASSERT_TRUE(failed.run.result->failure());
    EXPECT_EQ(*failed.run.result->failure(), "The catalog's journal could not be set back to DELETE");
    other.reset();
    EXPECT_EQ(snapshot(out), before);

    expectFinished(convert(source, out), 3);
}

constexpr const char* kKillSource = "QUOR_LUMINAR_KILL_SOURCE";
constexpr const char* kKillOutput = "QUOR_LUMINAR_KILL_OUTPUT";
constexpr const char* kKillAt = "QUOR_LUMINAR_KILL_AT";
constexpr int kKilledPhotos = 6;
constexpr std::size_t kKilledPhotoBytes = 300 * 1024;

// Converts the edited photos named by the environment, killed as a kill would at the given call that
// names a file. Run only as the child process of the test below.
TEST(LuminarWriterFailure, DISABLED_ConvertKilledWhenNaming) {
    const char* source = std::getenv(kKillSource);
    const char* output = std::getenv(kKillOutput);
    const char* killAt = std::getenv(kKillAt);
    ASSERT_TRUE(source && output && killAt);
    const auto photos = editedSource(source, kKilledPhotos, kKilledPhotoBytes);
    fs::create_directories(output);
    disk_calls::installSeam(std::make_shared<testing::KillWhenNaming>(std::atoi(killAt), nullptr));
    expectFinished(convert(photos, output), kKilledPhotos);
}

// A kill at any moment of a run, its copies' included, leaves no photo cut under its final name: each
// copy is made whole and named only then.
TEST(LuminarWriterFailure, aKillAtAnyPointLeavesNoPhotoCutUnderItsName) {
    testing::TestFolder folder;
    const fs::path source = folder.path() / "src";
    editedSource(source, kKilledPhotos, kKilledPhotoBytes);
    const fs::path program = fs::read_symlink("/proc/self/exe");
    bool killedAmongTheCopies = false;
    bool finished = false;
    for (int killAt = 1; killAt <= 200 && !finished; ++killAt) {
        SCOPED_TRACE("killed at the naming call " + std::to_string(killAt));
        const fs::path out = folder.path() / ("out" + std::to_string(killAt));
        const std::string report = testing::commandOutput(
            std::string(kKillSource) + "='" + source.string() + "' " + kKillOutput + "='" + out.string() +
            "' " + kKillAt + "=" + std::to_string(killAt) + " '" + program.string() +
            "' --gtest_also_run_disabled_tests "
            "--gtest_filter=LuminarWriterFailure.DISABLED_ConvertKilledWhenNaming "
            "2>&1; echo \"exit status $?\"");
        finished = report.find("exit status 0") != std::string::npos;
        if (!finished) {
            ASSERT_NE(report.find("exit status 137"), std::string::npos) << report;
        }
        int copies = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.rfind("IMG_", 0) != 0)
                continue;
            ++copies;
            EXPECT_EQ(testing::claim_steps::bytesOf(entry.path()),
                      testing::claim_steps::bytesOf(source / name))
                << name << " is cut under its name";
        }
        killedAmongTheCopies = killedAmongTheCopies || (!finished && copies > 0 && copies < kKilledPhotos);
    }
    EXPECT_TRUE(finished) << "no run went through without a kill";
    EXPECT_TRUE(killedAmongTheCopies) << "no kill fell among the copies";
}

// The bytes on the disk of every file below `folder` but those below `leftOut`.
std::int64_t bytesOnDisk(const fs::path& folder, const fs::path& leftOut) {
    std::int64_t bytes = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == leftOut) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode))
            bytes += static_cast<std::int64_t>(status.st_blocks) * 512;
    }
    return bytes;
}

// A thousand edited photos into Luminar AI, and into Luminar 4: the catalog the run leaves beside its
// copies (its database and every version's edit history) is within twice the room the writer's figure
// counts for it, either way.
TEST(LuminarWriterFailure, theRoomCountedForACatalogOfEditedPhotosHoldsIt) {
    testing::TestFolder folder;
    constexpr int versions = 1000;
    const auto source = editedSource(folder.path() / "src", versions, 64);
    for (const auto& [version, kind] : {std::pair{LuminarAppVersion::luminarAI, CatalogType::LuminarAI},
                                        std::pair{LuminarAppVersion::luminar4, CatalogType::Luminar4}}) {
        SCOPED_TRACE(catalog_type::description(kind));
        const fs::path out = folder.makeDirectory(std::string("out-") +
                                                  std::string(catalog_type::untranslatedDescription(kind)));
        const auto outcome = convert(source, out, {}, version);
        expectFinished(outcome, versions);
        const std::int64_t catalog = bytesOnDisk(out, *outcome.creator->masterFolderURL());
        const CatalogFamily& family = catalog_families::of(kind);
        const std::int64_t counted =
            (family.catalogBytesPerVersion + family.catalogFileBytesPerVersion) * versions;
        EXPECT_LE(catalog, 2 * counted) << catalog << " bytes on the disk, " << counted << " counted";
        EXPECT_LE(counted, 2 * catalog) << catalog << " bytes on the disk, " << counted << " counted";
    }
}
} // namespace
} // namespace quor

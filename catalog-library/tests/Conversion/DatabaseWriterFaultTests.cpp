// The four database writers under the same two faults, through their real passes and tasks: a task
// of their own kind that fails in the middle of a run, and a catalog that cannot grow. The shared
// frame and base promise every writer the same answer; these runs hold each writer to it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

constexpr const char* kPlantedUuid = "0F0F0F0F-0000-4000-8000-00000000F00D";
constexpr const char* kPlantedReference = "planted";

// A task of the writer whose context is `Context`: it writes a table and a row, files an identity in
// the writer's generator (fileIdentity), a row identifier with the coordinator and a file beside the
// catalog with its removal, then throws.
template <class Context>
class PlantedTask final : public TypedDatabaseTask<Context> {
public:
    using FileIdentity = std::function<void(Context&, TaskFilings&)>;
    PlantedTask(fs::path file, FileIdentity fileIdentity, std::atomic<int>& runs)
        : _file(std::move(file)), _fileIdentity(std::move(fileIdentity)), _runs(runs) {}

    std::string description() const override { return "PlantedTask"; }
    TaskResultPtr runTask(Database& db, Context& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override {
        ++_runs;
        db.execute("CREATE TABLE planted_rows (value TEXT)");
        db.execute("INSERT INTO planted_rows VALUES ('planted')");
        _fileIdentity(context, filings);
        filings.registerRowId(coordinator, kPlantedUuid, 4242);
        std::ofstream(_file) << "planted";
        filings.filed([file = _file] { fs::remove(file); });
        throw std::runtime_error("the planted task fails");
    }

private:
    fs::path _file;
    FileIdentity _fileIdentity;
    std::atomic<int>& _runs;
};

// One writer as the test drives it: its creator for the output folder, the task it plants, and
// whether the planted identity can still be found.
struct Writer {
    std::string name;
    std::function<std::shared_ptr<DatabaseDestinationCreator>(const fs::path& out)> make;
    std::function<CoordinatorTaskPtr(const fs::path& file)> plant;
    std::function<bool()> identityFound;
};

class DatabaseWriterFaults : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
    }

    // The test's folder and its source catalog, made once the test runs where it stays (a test in a
    // mount namespace of its own gets a temporary folder of its own there).
    void makeSource() {
        folder.emplace();
        catalog = lightroom_test::copyRealCatalogWithMasters(folder->makeDirectory("source"));
    }

    // The output folder "out" on a tmpfs of its own (`options`, "size=64m") mounted at the test's
    // folder `name`; nothing when it cannot be mounted.
    std::optional<fs::path> outputOnTmpfs(const std::string& name, const std::string& options) {
        const fs::path disk = folder->makeDirectory(name);
        if (!mountTmpfs(disk, options))
            return std::nullopt;
        fs::create_directory(disk / "out");
        return disk / "out";
    }

    // What the Lightroom 5 catalog with its masters copied makes of each writer: the planted tasks
    // file in the generator of the context they are handed, kept here to be asked afterwards.
    std::vector<Writer> writers() {
        std::vector<Writer> list;
        auto genericIdentity = [this](auto generatorOf, std::string category) {
            return [this, generatorOf, category](auto& context, TaskFilings& filings) {
                auto generator = generatorOf(context);
                const auto entity = generator->createEntity(kPlantedReference, category);
                filings.filed(*generator, *entity);
                genericGenerator = generator;
                genericCategory = category;
            };
        };
        auto genericFound = [this] {
            return genericGenerator &&
                   genericGenerator->entity(kPlantedReference, genericCategory).has_value();
        };
        list.push_back(
            {"Lightroom",
             [](const fs::path& out) -> std::shared_ptr<DatabaseDestinationCreator> {
                 auto options =
                     LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
                 // A Lightroom source into a Lightroom catalog is a round trip.
                 options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
                 options.adjustDevelopSettingsUsingML = false;
                 options.copyReferencedMasterFiles = true;
                 return LightroomCatalogCreator::create(&options);
             },
             [this](const fs::path& file) -> CoordinatorTaskPtr {
                 return std::make_shared<PlantedTask<LRTaskContext>>(
                     file,
                     [this](LRTaskContext& context, TaskFilings& filings) {
                         lr_filings::createEntity(filings, context.entityGenerator(), kPlantedReference,
                                                  std::nullopt);
                         lightroomGenerator = context.sharedEntityGenerator();
                     },
                     plantedRuns);
             },
             [this] {
                 return lightroomGenerator && lightroomGenerator->lookupEntity(kPlantedReference).has_value();
             }});
        // Every generation the panes offer by default: Capture One 16 and the older 21, Luminar 4 and AI.
        for (const auto& generation : {std::pair{"Capture One 16", CaptureOneLibraryVersion::v16},
                                       std::pair{"Capture One 21", CaptureOneLibraryVersion::v21}}) {
            // Copies: a structured binding cannot be captured by every compiler.
            const std::string name = generation.first;
            const auto version = generation.second;
            list.push_back({name,
                            [version](const fs::path& out) -> std::shared_ptr<DatabaseDestinationCreator> {
                                auto options =
                                    CaptureOneCatalogCreatorOptions::make("Converted", version, out.string());
                                options.adjustDevelopSettingsUsingML = false;
                                options.copyReferencedMasterFiles = true;
                                return CaptureOneCatalogCreator::create(&options);
                            },
                            [this, genericIdentity](const fs::path& file) -> CoordinatorTaskPtr {
                                return std::make_shared<PlantedTask<CaptureOneTaskContext>>(
                                    file,
                                    genericIdentity(
                                        [](CaptureOneTaskContext& c) { return c.entityGenerator; }, "ZIMAGE"),
                                    plantedRuns);
                            },
                            genericFound});
        }
        for (const auto& generation : {std::pair{"Luminar 4", LuminarAppVersion::luminar4},
                                       std::pair{"Luminar AI", LuminarAppVersion::luminarAI}}) {
            // Copies: a structured binding cannot be captured by every compiler.
            const std::string name = generation.first;
            const auto version = generation.second;
            list.push_back(
                {name,
                 [this, version](const fs::path& out) -> std::shared_ptr<DatabaseDestinationCreator> {
                     auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
                     LuminarCatalogCreatorOptions::setAppVersion(options, version);
                     options.adjustDevelopSettingsUsingML = false;
                     options.copyReferencedMasterFiles = true;
                     auto creator = LuminarCatalogCreator::create(&options);
                     if (creator)
                         creator->setVolumeProvider(volumes);
                     return creator;
                 },
                 [this, genericIdentity](const fs::path& file) -> CoordinatorTaskPtr {
                     return std::make_shared<PlantedTask<LuminarTaskContext>>(
                         file,
                         genericIdentity([](LuminarTaskContext& c) { return c.entityGenerator; }, "images"),
                         plantedRuns);
                 },
                 genericFound});
        }
        list.push_back(
            {"Photos",
             [](const fs::path& out) -> std::shared_ptr<DatabaseDestinationCreator> {
                 auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
                 options.adjustDevelopSettingsUsingML = false;
                 options.copyReferencedMasterFiles = true;
                 return NewApplePhotosCatalogCreator::create(&options);
             },
             [this, genericIdentity](const fs::path& file) -> CoordinatorTaskPtr {
                 return std::make_shared<PlantedTask<NewApplePhotosTaskContext>>(
                     file,
                     genericIdentity([](NewApplePhotosTaskContext& c) { return c.sharedEntityGenerator(); },
                                     "ZASSET"),
                     plantedRuns);
             },
             genericFound});
        return list;
    }

    struct Run {
        ExportRun run;
        std::shared_ptr<ConversionCoordinator> coordinator;
    };

    // A whole conversion of the catalog into `creator`; `beforeExport` runs once the preparation is
    // over, `observe` on every state of the export.
    Run convert(const std::shared_ptr<DatabaseDestinationCreator>& creator,
                const std::function<void()>& beforeExport,
                const std::function<void(ConversionCoordinator&, const CatalogCreationState&)>& observe) {
        Run run;
        auto reader = lightroom_test::makeReader(catalog);
        if (!reader || !reader->Load()) {
            ADD_FAILURE() << "the source cannot be read";
            return run;
        }
        ScopedMainQueue main;
        run.coordinator = ConversionCoordinator::make(reader, creator);
        auto& coordinator = *run.coordinator;
        coordinator.prepare().subscribe(
            [](const CatalogReadingProgress&) {},
            [&](std::exception_ptr error) { run.run.failure = "preparation: " + describe(error) + "; "; },
            [&] { run.run.prepared = true; });
        if (beforeExport)
            beforeExport();
        coordinator.exportCatalog([&](const CatalogCreatorResult& result) { run.run.result = result; })
            .subscribe([&](const CatalogCreationState& state) { observe(coordinator, state); },
                       [&](std::exception_ptr error) { run.run.failure += describe(error); },
                       [&] { run.run.completed = true; });
        main.executor->drain();
        return run;
    }

public:
    Run convertForTest(const std::shared_ptr<DatabaseDestinationCreator>& creator) {
        return convert(creator, nullptr, [](ConversionCoordinator&, const CatalogCreationState&) {});
    }

    // A failed run's result: nothing counted converted, and no issue but the failure and what the
    // source could not read, not one row per object its clean-up met.
    static void expectNothingSurvives(const Run& run) {
        ASSERT_TRUE(run.run.result);
        const CatalogCreatorResult& result = *run.run.result;
        for (const auto* count :
             {&result.masterCount(), &result.versionCount(), &result.videoCount(), &result.albumsCount()})
            EXPECT_EQ(count->actual, 0);
        EXPECT_EQ(result.issuesCount(),
                  static_cast<std::int64_t>(run.coordinator->source().readIssues().size()))
            << result.csvReport();
        EXPECT_TRUE(result.failure());
    }

    static std::vector<std::string> listing(const fs::path& root) {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            paths.push_back(entry.path().lexically_relative(root).generic_string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

protected:
    std::optional<TemporaryFolder> folder;
    fs::path catalog;
    RootVolume volumes;
    std::shared_ptr<AdobeLREntityGenerator> lightroomGenerator;
    std::shared_ptr<GenericEntityGenerator> genericGenerator;
    std::string genericCategory;
    std::atomic<int> plantedRuns{0};
};

// The planted task joins the core tasks while the masters pass files them, after three of them: tasks
// come before and after it, it runs in the middle of a chunk. Its failure fails it alone: the run
// completes, and of the task nothing is left, no table, no row, no file, no identity, no row id.
TEST_F(DatabaseWriterFaults, ATaskThatThrowsInTheMiddleOfARunLeavesNothingOfItsOwn) {
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const fs::path out = folder->makeDirectory("planted-" + writer.name);
        const fs::path file = out / "planted.txt";
        auto creator = writer.make(out);
        ASSERT_TRUE(creator);
        plantedRuns = 0;
        const auto task = writer.plant(file);
        std::size_t plantedAt = 0;
        bool planted = false;
        const auto result = convert(
            creator, nullptr, [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                // The passes publish below the database tasks' share of the progress, on the thread
                // that files the tasks.
                if (planted || !state.mainProgress ||
                    *state.mainProgress >=
                        database_writer_phase::step(DatabaseWriterPhase::databaseOperations).start ||
                    coordinator.coreTasks().size() < 3)
                    return;
                plantedAt = coordinator.coreTasks().size();
                coordinator.add(task, CoordinatorTaskType::coreTask);
                planted = true;
            });
        ASSERT_TRUE(planted) << "no pass filed three tasks";
        ASSERT_TRUE(result.run.completed) << result.run.failure;
        EXPECT_EQ(plantedRuns, 1);
        EXPECT_LT(plantedAt + 1, result.coordinator->coreTasks().size()) << "no task was filed after it";
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(writer.identityFound());
        EXPECT_FALSE(result.coordinator->rowId(kPlantedUuid));
        const fs::path database = *creator->databaseURL();
        creator.reset();
        Database db(database);
        EXPECT_FALSE(db.tableExists("planted_rows"));
    }
}

// Each writer's run cancelled while it copies the masters takes back every file and folder it made,
// and nothing else: a photo the user put into the run's masters folder meanwhile stays, and keeps
// the folders on its way, which read as the user's.
TEST_F(DatabaseWriterFaults, ACancelledRunTakesBackWhatItMadeAndNothingElse) {
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const fs::path out = folder->makeDirectory("cancelled-" + writer.name);
        auto creator = writer.make(out);
        ASSERT_TRUE(creator);
        std::optional<fs::path> mine;
        const auto result = convert(
            creator, nullptr, [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                if (mine || !state.mainProgress ||
                    *state.mainProgress <
                        database_writer_phase::step(DatabaseWriterPhase::fileOperations).start)
                    return;
                mine = *creator->masterFolderURL() / "IMG_9000.jpg";
                std::ofstream(*mine) << "\xFF\xD8\xFF\xE0 the user's";
                coordinator.cancel({});
            });
        ASSERT_TRUE(mine) << "the run never copied";
        EXPECT_FALSE(result.run.completed);
        std::vector<std::string> expected;
        for (fs::path at = mine->lexically_relative(out); !at.empty(); at = at.parent_path())
            expected.push_back(at.generic_string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listing(out), expected);
        EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(*mine)) << "the user's photo reads as unfinished";
    }
}

// Fills the file system holding `path` with a file there: what is left is less than a block.
void fillTheDisk(const fs::path& path) {
    std::ofstream filler(path, std::ios::binary);
    const std::string block(64 * 1024, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
        filler.flush();
}

// The disk fills up once the templates are in place and the write connections open: every
// writer's run fails with the database's "full", and nothing of the run is left in the output folder.
TEST_F(DatabaseWriterFaults, AFullDiskEndsEveryWritersRunAndDiscardsItsOutput) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const auto output = outputOnTmpfs("disk-" + writer.name, "size=64m");
        ASSERT_TRUE(output);
        const fs::path out = *output, disk = out.parent_path();
        auto creator = writer.make(out);
        ASSERT_TRUE(creator);
        const auto result = convert(
            creator,
            [&] {
                const auto databases = creator->openDatabases();
                ASSERT_TRUE(databases.main);
                // A first read maps each WAL index: only the catalogs' growth meets the full disk.
                for (const auto& queue : {databases.main, databases.secondary})
                    if (queue)
                        queue->inDatabase([](Database& db) {
                            db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master");
                        });
                fillTheDisk(disk / "filler");
            },
            [](ConversionCoordinator&, const CatalogCreationState&) {});
        EXPECT_TRUE(result.run.prepared);
        EXPECT_FALSE(result.run.completed);
        EXPECT_NE(result.run.failure.find("full"), std::string::npos) << result.run.failure;
        ASSERT_TRUE(result.run.result);
        EXPECT_EQ(listing(out), std::vector<std::string>{});
        EXPECT_FALSE(creator->openableURL());
        expectNothingSurvives(result);
    }
}

// A disk too small for the empty catalog itself: the preparation fails with the disk's own error (not
// a later one of the copy), and nothing of the run stays on it.
TEST_F(DatabaseWriterFaults, ATemplateThatDoesNotFitTheDiskFailsWithTheDisksError) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        // Smaller than the smallest template.
        const auto output = outputOnTmpfs("small-" + writer.name, "size=64k");
        ASSERT_TRUE(output);
        const fs::path out = *output;
        auto creator = writer.make(out);
        ASSERT_TRUE(creator);
        const auto result =
            convert(creator, nullptr, [](ConversionCoordinator&, const CatalogCreationState&) {});
        EXPECT_FALSE(result.run.prepared);
        EXPECT_FALSE(result.run.completed);
        EXPECT_NE(result.run.failure.find(std::strerror(ENOSPC)), std::string::npos) << result.run.failure;
        EXPECT_EQ(listing(out), std::vector<std::string>{});
    }
}

// The marked folders below `root`: what runs that did not end well left.
std::vector<fs::path> markedFolders(const fs::path& root) {
    std::vector<fs::path> marked;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == unfinished_output::markerName)
            marked.push_back(it->path().parent_path());
    }
    return marked;
}

// Nothing that a reader would take for a catalog is in `folder` (the output of a run that did not end
// well): every entry there is refused by the readers' factory.
void expectNoCatalogIn(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        SCOPED_TRACE(it->path().string());
        try {
            CatalogHelperFactory::getCatalogHelper(it->path().string(), {});
            ADD_FAILURE() << "taken for a catalog";
        } catch (const CatalogError&) {
        }
    }
}

// The retry into the folder of a run that did not end well: it removes nothing of what that run left.
// Where the run took back all it made, the retry completes; where something stayed, the retry refuses
// the first place it needs among it, naming it, and changes nothing. Once the user removed what each
// refusal names, the retry completes, leaves no marker, and what it wrote is read back as a catalog
// with the source's masters.
void expectRetryTakesNothingAndCompletesOnceItIsCleared(DatabaseWriterFaults& test, const Writer& writer,
                                                        const fs::path& out) {
    for (int tries = 0;; ++tries) {
        ASSERT_LT(tries, 12) << "the refusals never end";
        const auto before = DatabaseWriterFaults::listing(out);
        auto creator = writer.make(out);
        ASSERT_TRUE(creator);
        const auto retry = test.convertForTest(creator);
        if (retry.run.completed) {
            EXPECT_EQ(markedFolders(out), std::vector<fs::path>{});
            ASSERT_TRUE(creator->openableURL());
            auto reader = CatalogHelperFactory::getCatalogHelper(creator->openableURL()->string(), {});
            ASSERT_TRUE(reader);
            EXPECT_TRUE(reader->Load());
            EXPECT_GT(retry.run.result->masterCount().actual, 0);
            return;
        }
        const std::string& failure = retry.run.failure;
        const auto end = failure.find(" holds what ");
        const auto start = failure.rfind(": ", end);
        ASSERT_TRUE(end != std::string::npos && start != std::string::npos) << failure;
        EXPECT_NE(failure.find("hoose another folder.", end), std::string::npos) << failure;
        EXPECT_EQ(DatabaseWriterFaults::listing(out), before) << "the refused retry changed the folder";
        const fs::path named = failure.substr(start + 2, end - start - 2);
        ASSERT_TRUE(isPathInside(named, out)) << named;
        fs::remove_all(named);
    }
}

constexpr const char* kKilledWriter = "QUOR_TEST_KILLED_WRITER";
constexpr const char* kKilledOut = "QUOR_TEST_KILLED_OUT";
constexpr const char* kKilledSource = "QUOR_TEST_KILLED_SOURCE";

// The disk fills up while the files are copied, after the rows: the run ends failed with the disk's
// error and holds nothing; once there is room again, a retry into the same folder succeeds.
TEST_F(DatabaseWriterFaults, AFullDiskDuringTheCopiesEndsTheRunAndTheRetryAfterItSucceeds) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const auto output = outputOnTmpfs("copies-" + writer.name, "size=64m");
        ASSERT_TRUE(output);
        const fs::path out = *output, disk = out.parent_path();
        bool filled = false;
        {
            auto creator = writer.make(out);
            ASSERT_TRUE(creator);
            const auto result =
                convert(creator, nullptr, [&](ConversionCoordinator&, const CatalogCreationState& state) {
                    if (!filled && state.mainProgress &&
                        *state.mainProgress >=
                            database_writer_phase::step(DatabaseWriterPhase::fileOperations).start) {
                        fillTheDisk(disk / "filler");
                        filled = true;
                    }
                });
            ASSERT_TRUE(filled);
            EXPECT_FALSE(result.run.completed);
            // In the system's words or in SQLite's, whichever met the full disk first.
            EXPECT_TRUE(result.run.failure.find(std::strerror(ENOSPC)) != std::string::npos ||
                        result.run.failure.find("disk is full") != std::string::npos)
                << result.run.failure;
            ASSERT_TRUE(result.run.result);
            expectNothingSurvives(result);
            // Every file and folder the run made went: its copies, the catalog's side files and folders.
            EXPECT_EQ(listing(out), std::vector<std::string>{});
        }
        fs::remove(disk / "filler");
        expectRetryTakesNothingAndCompletesOnceItIsCleared(*this, writer, out);
    }
}

// A disk that is read-only from the start: the preparation fails with the disk's error and makes
// nothing; once it is writable, a retry into the same folder succeeds.
TEST_F(DatabaseWriterFaults, AReadOnlyDiskIsRefusedWithItsErrorAndTheRetryAfterItSucceeds) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const auto output = outputOnTmpfs("read-only-" + writer.name, "size=64m");
        ASSERT_TRUE(output);
        const fs::path out = *output, disk = out.parent_path();
        ASSERT_TRUE(remountTmpfs(disk, "size=64m", MS_RDONLY));
        {
            auto creator = writer.make(out);
            ASSERT_TRUE(creator);
            const auto result =
                convert(creator, nullptr, [](ConversionCoordinator&, const CatalogCreationState&) {});
            EXPECT_FALSE(result.run.prepared);
            EXPECT_FALSE(result.run.completed);
            EXPECT_NE(result.run.failure.find(std::strerror(EROFS)), std::string::npos) << result.run.failure;
            EXPECT_NE(result.run.failure.find("the disk became read-only"), std::string::npos)
                << result.run.failure;
            EXPECT_EQ(listing(out), std::vector<std::string>{});
        }
        ASSERT_TRUE(remountTmpfs(disk, "size=64m"));
        expectRetryTakesNothingAndCompletesOnceItIsCleared(*this, writer, out);
    }
}

// Each writer's run is killed (SIGKILL, in a process of its own) while it writes its rows: what it
// leaves is marked unfinished and refused by the readers' factory, and a new run into the same folder
// takes nothing of it: it names what it needs among it, and completes once the user removed that.
TEST_F(DatabaseWriterFaults, AKilledRunLeavesNothingThatLoadsAndTheRetryIntoTheSameFolderTakesNothingOfIt) {
    if (const char* name = std::getenv(kKilledWriter)) {
        // The process to kill: converts and kills itself once the rows are being written.
        catalog = std::getenv(kKilledSource);
        for (auto& writer : writers()) {
            if (writer.name != name)
                continue;
            convert(writer.make(std::getenv(kKilledOut)), nullptr,
                    [](ConversionCoordinator&, const CatalogCreationState& state) {
                        if (state.mainProgress &&
                            *state.mainProgress >
                                database_writer_phase::step(DatabaseWriterPhase::databaseOperations).start)
                            ::kill(::getpid(), SIGKILL);
                    });
        }
        std::_Exit(3); // never killed
    }
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const fs::path out = folder->makeDirectory("killed-" + writer.name);
        const pid_t child = spawnThisTest({std::string(kKilledWriter) + "=" + writer.name,
                                           std::string(kKilledOut) + "=" + out.string(),
                                           std::string(kKilledSource) + "=" + catalog.string()});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";

        const auto marked = markedFolders(out);
        ASSERT_EQ(marked.size(), 1u);
        expectNoCatalogIn(marked.front());
        expectRetryTakesNothingAndCompletesOnceItIsCleared(*this, writer, out);
    }
}

// The ext4 file system of the output stops writing in the middle of each writer's run (it is shut
// down, as when its disk fails and it turns read-only): the run fails with the disk's error, holds
// nothing but that failure, and leaves what it could not remove marked unfinished; once the disk is
// back, a retry into the same folder takes nothing of it and completes once what it names is removed.
TEST_F(DatabaseWriterFaults, ADiskFailingMidRunEndsTheRunAndTheRetryAfterItSucceeds) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    makeSource();
    for (auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const fs::path image = folder->path() / ("disk-" + writer.name + ".img");
        const fs::path disk = folder->makeDirectory("disk-" + writer.name);
        const auto mount = [&] {
            return std::system(("mount -o loop,errors=remount-ro '" + image.string() + "' '" + disk.string() +
                                "' 2>/dev/null")
                                   .c_str()) == 0;
        };
        if (std::system(("mkfs.ext4 -q -F '" + image.string() + "' 64M >/dev/null 2>&1").c_str()) != 0 ||
            !mount())
            GTEST_SKIP() << "no ext4 file system on a loop device here";
        const fs::path out = disk / "out";
        fs::create_directory(out);
        bool shutDown = false;
        {
            auto creator = writer.make(out);
            ASSERT_TRUE(creator);
            auto result =
                convert(creator, nullptr, [&](ConversionCoordinator&, const CatalogCreationState& state) {
                    if (shutDown || !state.mainProgress ||
                        *state.mainProgress <=
                            database_writer_phase::step(DatabaseWriterPhase::databaseOperations).start)
                        return;
                    // EXT4_IOC_SHUTDOWN without flushing its journal: every later write fails.
                    const int fd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    std::uint32_t flags = 2;
                    shutDown = fd >= 0 && ::ioctl(fd, _IOR('X', 125, std::uint32_t), &flags) == 0;
                    if (fd >= 0)
                        ::close(fd);
                });
            ASSERT_TRUE(shutDown);
            EXPECT_TRUE(result.run.prepared);
            EXPECT_FALSE(result.run.completed);
            ASSERT_TRUE(result.run.result);
            ASSERT_TRUE(result.run.result->failure());
            EXPECT_FALSE(result.run.result->failure()->empty());
            expectNothingSurvives(result);
            result.coordinator.reset();
        }
        ASSERT_EQ(::umount(disk.c_str()), 0) << std::strerror(errno);
        ASSERT_TRUE(mount());
        for (const auto& marked : markedFolders(out))
            expectNoCatalogIn(marked);
        expectRetryTakesNothingAndCompletesOnceItIsCleared(*this, writer, out);
        ::umount2(disk.c_str(), MNT_DETACH);
    }
}

} // namespace
} // namespace quor

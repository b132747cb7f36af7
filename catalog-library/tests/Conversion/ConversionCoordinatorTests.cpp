/*
 * Drives a ConversionCoordinator through preparation, export, cancellation and release, with fake
 * readers and creators in place of real catalogs. The fixture joins one reader and one creator to
 * a coordinator; tests set errors and hooks on these fakes, subscribe to the stream returned by
 * prepare or exportCatalog, and inspect what arrived. Preparation has to finish inside the
 * subscribe call, while the result callback of an export waits on the main executor, which a test
 * replaces with a ManualExecutor and drains itself. The last two tests use the real Lightroom
 * creator and the real creator options to check which source types are accepted.
 */
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace quor {
namespace {

using namespace quor::testing;

// Everything one preparation stream delivered. A finished run has either error set or completed
// true; with neither, the stream did not end.
struct PrepareRun {
    std::vector<CatalogReadingProgress> reports;
    std::exception_ptr error;
    bool completed = false;
};

// The callbacks refer to the local run, so this suits only streams that deliver all their events
// before subscribe returns. A later event would write to an object that no longer belongs to this
// call.
PrepareRun subscribe(const Observable<CatalogReadingProgress>& stream) {
    PrepareRun run;
    stream.subscribe([&](const CatalogReadingProgress& p) { run.reports.push_back(p); },
                     [&](std::exception_ptr e) { run.error = e; }, [&] { run.completed = true; });
    return run;
}

// The pointer must not be null, since rethrowing a null exception_ptr is undefined. An exception
// of another type leaves the function and fails the test, so a wrong error type cannot pass
// unnoticed.
CatalogError catalogError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CatalogError& e) {
        return e;
    }
}

// Counts attempts rather than successes: the counter rises before the error is thrown, so a failed
// load followed by a good one gives 2.
class LoadFailingReader : public FakeFullReader {
public:
    std::exception_ptr loadError;
    int loads = 0;
    bool Load(CatalogLoadingHint) override {
        ++loads;
        if (loadError)
            std::rethrow_exception(loadError);
        return true;
    }
};

class ConversionCoordinatorTest : public ::testing::Test {
protected:
    // Two masters, one version that belongs to m1, and one video are the numbers that the count
    // checks in the tests rely on. The master m2 has no version. The log capture is emptied so
    // that a test reads its own messages.
    void SetUp() override {
        setLocalizationTable({});
        capture = catalogLogCapture();
        capture->clear();
        reader = std::make_shared<LoadFailingReader>();
        reader->_masters = {std::make_shared<FakeMaster>("m1", "a.jpg"),
                            std::make_shared<FakeMaster>("m2", "b.jpg")};
        reader->_versions = {std::make_shared<FakeVersion>("v1", "m1", true)};
        reader->_videos = {std::make_shared<FakeVideo>("vid1")};
        creator = std::make_shared<FakeFileCreator>();
        coordinator = ConversionCoordinator::make(reader, creator);
    }
    std::shared_ptr<MemoryLogDestination> capture;
    std::shared_ptr<LoadFailingReader> reader;
    std::shared_ptr<FakeFileCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
};

TEST_F(ConversionCoordinatorTest, preparesWithTheReadersProgressAndRegistersEveryKind) {
    EXPECT_EQ(coordinator->prepareDuration(), 0.0);
    // The two dates bracket the whole call, giving an upper limit for the measured duration
    // without relying on a fixed time.
    const Date before = Date::now();
    auto run = subscribe(coordinator->prepare());
    const Date after = Date::now();

    ASSERT_TRUE(run.completed) << (run.error ? "failed" : "no terminal event");
    std::vector<double> fractions;
    // A report without a progress value becomes -1, which is no valid fraction, so it shows up in
    // the comparison instead of being skipped.
    for (const auto& r : run.reports)
        fractions.push_back(r.progress.value_or(-1));
    // The whole sequence is compared, so a missing, repeated or reordered step fails as well as a
    // changed fraction.
    EXPECT_EQ(fractions, (std::vector<double>{0.0, 0.05, 0.4, 0.8, 0.9}));
    EXPECT_TRUE(coordinator->isPrepared());
    EXPECT_EQ(creator->prepareCount, 1);
    // The fixture's contents appear here: two masters, one version and one video. Kinds the reader
    // has none of are still listed with 0.
    EXPECT_EQ(coordinator->readableCountSummary(),
              "readable master count: 2\nreadable version count: 1\nreadable video count: 1\n"
              "readable video version count: 0\nreadable album count: 0\n------\ncorrupted master count: 0");
    // The preparation's own span lies within the call's.
    EXPECT_GE(coordinator->startPrepareDate().timeIntervalSince(before), 0.0);
    EXPECT_LE(after.timeIntervalSince(coordinator->startPrepareDate()), after.timeIntervalSince(before));
    EXPECT_GE(coordinator->prepareDuration(), 0.0);
    EXPECT_LE(coordinator->prepareDuration(), after.timeIntervalSince(before));
}

// One coordinator goes through three failing preparations in a row, so a failure must not stop the
// next prepare from running. Each step changes the error source and leaves the rest of the fixture
// as it is.
TEST_F(ConversionCoordinatorTest, preparationFailuresMapToCatalogErrors) {
    // The creator cannot create its destination: cannotPrepare with its reason, the reader not loaded.
    creator->prepareError = std::make_exception_ptr(CatalogCreatorError::cannotCreateDestination("no room"));
    auto run = subscribe(coordinator->prepare());
    ASSERT_TRUE(run.error);
    EXPECT_EQ(catalogError(run.error), CatalogError::cannotPrepare("no room"));
    EXPECT_EQ(reader->loads, 0);
    // A failed preparation must not leave the coordinator marked as prepared.
    EXPECT_FALSE(coordinator->isPrepared());

    // The reader cannot load: cannotLoad with the same reason.
    creator->prepareError = nullptr;
    reader->loadError = std::make_exception_ptr(CatalogError::cannotLoad("locked"));
    run = subscribe(coordinator->prepare());
    EXPECT_EQ(catalogError(run.error), CatalogError::cannotLoad("locked"));

    // Any other error: cannotPrepare naming it.
    reader->loadError = std::make_exception_ptr(CatalogError::corrupted("bad page"));
    run = subscribe(coordinator->prepare());
    auto error = catalogError(run.error);
    EXPECT_EQ(error.code(), CatalogError::Code::cannotPrepare);
    // Calling rfind with position 0 and comparing with 0 tests for a prefix. The rest of the
    // payload describes the underlying error and is left open.
    EXPECT_EQ(error.payload()->rfind("Failed to prepare export because of error ", 0), 0u);
}

TEST_F(ConversionCoordinatorTest, aReaderIsLoadedOncePerConversionAndAFailedLoadIsTriedAgain) {
    // The export posts work to the main executor. With a manual one, that work waits until drain
    // is called at the end of the test.
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    // The screen loads the catalog when it is picked; the preparation and the export find it loaded.
    ASSERT_TRUE(reader->loadOnce());
    EXPECT_TRUE(subscribe(coordinator->prepare()).completed);
    StateRecorder recorder;
    coordinator->exportCatalog({}).subscribe(recorder.observer());
    EXPECT_TRUE(recorder.completed);
    // A second preparation (a run started again) does not load either.
    EXPECT_TRUE(subscribe(coordinator->prepare()).completed);
    // One direct loadOnce, two preparations and one export add up to a single load.
    EXPECT_EQ(reader->loads, 1);

    // A load that fails is not remembered: the next step tries again, and the one that succeeds
    // is the last.
    auto failing = std::make_shared<LoadFailingReader>();
    // Only the masters are taken over, so this reader has its own load counter and its own
    // remembered state.
    failing->_masters = reader->_masters;
    failing->loadError = std::make_exception_ptr(CatalogError::cannotLoad("locked"));
    auto second = ConversionCoordinator::make(failing, std::make_shared<FakeFileCreator>());
    EXPECT_TRUE(subscribe(second->prepare()).error);
    failing->loadError = nullptr;
    EXPECT_TRUE(subscribe(second->prepare()).completed);
    EXPECT_TRUE(subscribe(second->prepare()).completed);
    // The failed attempt counts 1, the retry makes it 2, and the third preparation finds the
    // catalog loaded.
    EXPECT_EQ(failing->loads, 2);

    // Closed, or picked again: the catalog is loaded again.
    failing->unLoadAndForget();
    EXPECT_TRUE(failing->loadOnce());
    EXPECT_TRUE(failing->reload());
    EXPECT_TRUE(failing->loadOnce());
    // Starting from 2, loadOnce after unLoadAndForget gives 3 and reload gives 4. The last
    // loadOnce adds nothing, because reload leaves the catalog loaded.
    EXPECT_EQ(failing->loads, 4);
    // Waiting work runs while the objects of this test still exist. The executor is a global
    // setting, so it is then reset to keep it from reaching later tests.
    executor->drain();
    setMainExecutor(nullptr);
}

TEST_F(ConversionCoordinatorTest, aCancellationDuringPreparationRunsItsCompletionOnceAndFails) {
    int completions = 0;
    // The hook runs while the reader's versions are being read, so the cancellation arrives in the
    // middle of prepare, on the same call stack.
    reader->onReadVersions = [&] { coordinator->cancel([&] { ++completions; }); };
    auto run = subscribe(coordinator->prepare());

    ASSERT_TRUE(run.error);
    auto error = catalogError(run.error);
    EXPECT_EQ(error.code(), CatalogError::Code::cannotPrepare);
    // The cancellation is reported through the general cannotPrepare error, so its text is
    // searched for anywhere in the payload.
    EXPECT_NE(error.payload()->find("Preparation was cancelled"), std::string::npos);
    EXPECT_EQ(completions, 1);
    // The flag is lowered again once the cancellation has been dealt with; otherwise the
    // coordinator would still look cancelled after the failure was reported.
    EXPECT_FALSE(coordinator->isCancelled());
    EXPECT_FALSE(coordinator->isPrepared());
}

TEST_F(ConversionCoordinatorTest, cancelKeepsOnlyTheLastCompletionAndPrepareForgetsTheFlag) {
    int first = 0;
    int second = 0;
    // Each cancel replaces the stored completion. The first one is dropped without being run,
    // which is why its counter stays at 0.
    coordinator->cancel([&] { ++first; });
    coordinator->cancel([&] { ++second; });
    // The returned stream is not subscribed to, so the flag is lowered by the call to prepare
    // itself and not by the start of the work.
    coordinator->prepare(); // lowers the flag, keeps the completion
    EXPECT_FALSE(coordinator->isCancelled());
    coordinator->clearCancellation();
    // The second call finds no completion left to run, so the counter stays at 1.
    coordinator->clearCancellation();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// Runnable tasks share one list: a preTask goes to its front and a coreTask to its end. Adding A
// and B as preTask gives B, A; adding both as coreTask then gives B, A, A, B. The order of equal
// types therefore differs between the two: later preTasks come first.
TEST_F(ConversionCoordinatorTest, filesTasksByTypeAndKind) {
    auto a = std::make_shared<FakeRunnableTask>("A");
    auto b = std::make_shared<FakeRunnableTask>("B");
    coordinator->add(a, CoordinatorTaskType::preTask);
    coordinator->add(b, CoordinatorTaskType::preTask);
    coordinator->add(a, CoordinatorTaskType::coreTask);
    coordinator->add(b, CoordinatorTaskType::coreTask);
    auto concurrent = std::make_shared<FakeConcurrentTask>("C");
    // A concurrent coreTask joins the end of the common list, while the same task added as preTask
    // is kept in a separate list of concurrent pre-tasks.
    coordinator->add(concurrent, CoordinatorTaskType::coreTask);
    coordinator->add(concurrent, CoordinatorTaskType::preTask);
    auto file1 = std::make_shared<FakeFileTask>("F1");
    auto file2 = std::make_shared<FakeFileTask>("F2");
    // File tasks follow the same front and end rule in a list of their own: F1 is appended, then
    // F2 is put before it.
    coordinator->add(file1, CoordinatorTaskType::coreTask);
    coordinator->add(file2, CoordinatorTaskType::preTask);
    coordinator->add(FakeRunnableTask("P"), CoordinatorTaskType::postTask);
    coordinator->add(FakeRunnableTask("PF"), CoordinatorTaskType::postFileTask);

    std::vector<std::string> core;
    for (auto& t : coordinator->coreTasks())
        core.push_back(t->description());
    EXPECT_EQ(core, (std::vector<std::string>{"B", "A", "A", "B", "C"}));
    ASSERT_EQ(coordinator->concurrentPreTasks().size(), 1u);
    ASSERT_EQ(coordinator->fileTasks().size(), 2u);
    EXPECT_EQ(coordinator->fileTasks()[0]->description(), "F2");
    EXPECT_EQ(coordinator->postTasks().size(), 1u);
    EXPECT_EQ(coordinator->postFileTasks().size(), 1u);
}

TEST_F(ConversionCoordinatorTest, registriesAndDataStore) {
    // Registering an identifier twice overwrites the first row id, and an identifier that was not
    // registered yields an empty optional.
    coordinator->registerRowId("x", 7);
    EXPECT_EQ(coordinator->rowId("x"), 7);
    coordinator->registerRowId("x", 9);
    EXPECT_EQ(coordinator->rowId("x"), 9);
    EXPECT_FALSE(coordinator->rowId("y"));
    // A master added by hand to the view: the later of one identifier is the one found.
    auto m = std::make_shared<FakeMaster>("m9");
    addSourceMaster(*coordinator, m);
    addSourceMaster(*coordinator, std::make_shared<FakeMaster>("m9", "other.jpg"));
    // Both masters carry the identifier m9, so the index holds one entry and the lookup returns
    // the later one. An unknown identifier gives null.
    EXPECT_EQ(coordinator->source().masterIndex().size(), 1u);
    EXPECT_EQ(coordinator->source().master("m9")->fileName(), "other.jpg");
    EXPECT_EQ(coordinator->source().master("nope"), nullptr);

    // A key is the category and the identifier joined by a dash. The typed wrapper fixes the value
    // type that is stored and read under that name.
    const auto key = ConversionCoordinator::dataKey(ConversionCoordinatorCategory::XMP, "v1");
    EXPECT_EQ(key, "XMP-v1");
    const CoordinatorDataKey<std::string> xmp(key);
    coordinator->setValue(xmp, std::string("<xmp/>"));
    EXPECT_EQ(coordinator->value(xmp), "<xmp/>");
    // Reading a key that was not written gives an empty optional rather than an error.
    EXPECT_FALSE(coordinator->value(CoordinatorDataKey<std::string>("Meta-v1")));
    // Writing again under the same key replaces the earlier value.
    coordinator->setValue(xmp, std::string("<x:xmpmeta/>"));
    EXPECT_EQ(coordinator->value(xmp), "<x:xmpmeta/>");
}

TEST_F(ConversionCoordinatorTest, theDataStoreTakesWritesAndReadsFromManyThreads) {
    // Tasks of the concurrent phase hand values to each other; each sees every value written before.
    constexpr int kThreads = 4;
    constexpr int kValues = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kValues; ++i) {
                // The thread number is part of the key, so the threads do not overwrite each
                // other's values. What they share is the store itself, which has to withstand
                // insertions during reads. Together they make 4 times 200, or 800, entries.
                const CoordinatorDataKey<int> key(
                    ConversionCoordinator::dataKey("T" + std::to_string(t), std::to_string(i)));
                coordinator->setValue(key, i);
                EXPECT_EQ(coordinator->value(key), i);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // After the joins, the last value of each thread must still be there, for example 199 under
    // T3-199. The key is spelled out by hand here, so it also has to match what dataKey builds.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(coordinator->value(
                      CoordinatorDataKey<int>("T" + std::to_string(t) + "-" + std::to_string(kValues - 1))),
                  kValues - 1);
}

TEST_F(ConversionCoordinatorTest, theSourceFallsBackWithoutTheCapability) {
    // This coordinator is not prepared; the fixture's coordinator is. The checks on bare therefore
    // cover the fallback answers, while versionsOf is checked against a view that has been read.
    auto bare = ConversionCoordinator::make(std::make_shared<FakeCatalogHelper>(), creator);
    subscribe(coordinator->prepare());
    // The fallbacks differ in form: album questions give an empty optional, whereas the folder
    // identifiers give an empty list.
    EXPECT_FALSE(bare->source().albumIds().has_value());
    EXPECT_TRUE(bare->source().organizationFolderIds().empty());
    EXPECT_FALSE(bare->source().isTopLevelAlbum("a").has_value());
    // The master m1 has the single version v1, so the list must contain just that one.
    const auto versions = coordinator->source().versionsOf(*reader->_masters[0]);
    ASSERT_TRUE(versions);
    std::vector<std::string> versionUuids;
    for (const auto& version : *versions)
        versionUuids.push_back(version->uuid());
    EXPECT_EQ(versionUuids, (std::vector<std::string>{"v1"}));
    EXPECT_EQ(bare->source().typeName(), catalog_type::description(CatalogType::Unknown));
}

// The conversion screen asks for the source's kind and info before the preparation (its log header)
// and after it: the reader answers until the view is read, the view from then on.
TEST_F(ConversionCoordinatorTest, theSourcesKindAndInfoComeFromTheReaderUntilTheViewIsRead) {
    reader->type = CatalogType::Aperture;
    reader->url = "/catalogs/first.aplibrary";
    EXPECT_EQ(coordinator->sourceCatalogType(), CatalogType::Aperture);
    ASSERT_TRUE(coordinator->sourceCatalogInfo());
    EXPECT_EQ(coordinator->sourceCatalogInfo()->type, CatalogType::Aperture);
    // The view itself stays Unknown and without info before preparation. The reader's answer comes
    // from the coordinator's own accessors, so code that asks source() directly must prepare
    // first.
    EXPECT_EQ(coordinator->source().type(), CatalogType::Unknown);
    EXPECT_FALSE(coordinator->source().info());

    ASSERT_TRUE(subscribe(coordinator->prepare()).completed);
    // The reader changing after the read changes nothing the run sees.
    reader->type = CatalogType::Lightroom;
    // The reader now says Lightroom, yet the answer is still Aperture, because it comes from the
    // view filled during preparation.
    EXPECT_EQ(coordinator->sourceCatalogType(), CatalogType::Aperture);
    EXPECT_EQ(coordinator->sourceCatalogInfo()->type, CatalogType::Aperture);
    EXPECT_EQ(coordinator->source().type(), CatalogType::Aperture);
    EXPECT_EQ(coordinator->source().typeName(), catalog_type::description(CatalogType::Aperture));

    // Without a reader, the (empty) view answers.
    FakeConversionCoordinator bare;
    EXPECT_EQ(bare.sourceCatalogType(), CatalogType::Unknown);
    EXPECT_FALSE(bare.sourceCatalogInfo());
}

// Support depends on direction and on the pair: a plain folder can be a destination for Luminar
// Neo, but it cannot be a source for Lightroom.
TEST_F(ConversionCoordinatorTest, supportedConversions) {
    EXPECT_FALSE(isSupportedConversion(CatalogType::Lightroom, CatalogType::Lightroom));
    EXPECT_FALSE(isSupportedConversion(CatalogType::LuminarAI, CatalogType::LuminarAI));
    // A takeout is also written out as a plain folder tree.
    EXPECT_TRUE(isSupportedConversion(CatalogType::GooglePhotos, CatalogType::FileSystem));
    EXPECT_FALSE(isSupportedConversion(CatalogType::FileSystem, CatalogType::Lightroom));
    EXPECT_TRUE(isSupportedConversion(CatalogType::LuminarNeo, CatalogType::FileSystem));
    EXPECT_TRUE(isSupportedConversion(CatalogType::Aperture, CatalogType::NewApplePhotos));
}

TEST_F(ConversionCoordinatorTest, exportRunsEndToEndAndHandsTheResultToTheMainQueue) {
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    subscribe(coordinator->prepare());
    // The hook adds its task during the export, not during preparation. The task reports 2 masters
    // and 1 version, the same numbers the fixture's reader offers, so the final counts come out as
    // 2 of 2 and 1 of 1.
    creator->buildTasks = [](ConversionCoordinator& c) {
        c.add(FakeRunnableTask("master",
                               [](auto&, auto&) { return BasicTaskResult::make(true, 2, 1, std::nullopt); }),
              CoordinatorTaskType::coreTask);
    };
    std::optional<CatalogCreatorResult> delivered;
    StateRecorder recorder;
    // Building the stream starts nothing; the export begins with the subscription, as the count of
    // 0 on the next line shows.
    auto stream = coordinator->exportCatalog([&](const CatalogCreatorResult& r) { delivered = r; });
    EXPECT_EQ(creator->exportCount, 0); // nothing before subscription
    stream.subscribe(recorder.observer());
    EXPECT_TRUE(recorder.completed);
    // The stream has completed but the result callback has not run yet: it waits on the main
    // executor. Code that needs the result must not take completion of the stream as proof of its
    // delivery.
    EXPECT_FALSE(delivered);
    executor->drain();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->masterCount(), (CatalogCreatorResult::Count{2, 2}));
    EXPECT_EQ(delivered->versionCount(), (CatalogCreatorResult::Count{1, 1}));
    setMainExecutor(nullptr);
}

TEST_F(ConversionCoordinatorTest, aWriterThrowingOutOfItsExportStillEndsTheStream) {
    subscribe(coordinator->prepare());
    // The exception comes from inside the writer's export. It has to arrive as the error event of
    // the stream, since one that escaped from subscribe would leave the observer without any
    // ending.
    creator->buildTasks = [](ConversionCoordinator&) { throw std::runtime_error("the reader went away"); };
    StateRecorder recorder;
    EXPECT_NO_THROW(coordinator->exportCatalog({}).subscribe(recorder.observer()));
    ASSERT_TRUE(recorder.error);
    try {
        std::rethrow_exception(recorder.error);
    } catch (const CatalogCreatorError& e) {
        // A foreign exception is wrapped in a CatalogCreatorError, and its message is kept as the
        // reason. Rethrowing an exception of another type would get past this handler and fail the
        // test.
        EXPECT_EQ(e.code(), CatalogCreatorError::Code::cannotRunCreationSequence);
        EXPECT_EQ(e.reason(), "the reader went away");
    }

    // A writer's own error passes unchanged.
    creator->buildTasks = [](ConversionCoordinator&) { throw CatalogCreatorError::inconsistentState(); };
    // The second export runs on the same coordinator without a new preparation, so a failed export
    // must leave it able to export again.
    StateRecorder second;
    coordinator->exportCatalog({}).subscribe(second.observer());
    ASSERT_TRUE(second.error);
    try {
        std::rethrow_exception(second.error);
    } catch (const CatalogCreatorError& e) {
        EXPECT_EQ(e.code(), CatalogCreatorError::Code::inconsistentState);
    }
}

TEST_F(ConversionCoordinatorTest, releasingTheCoordinatorClosesTheCreatorAndLogsAFailure) {
    creator->closeError = std::make_exception_ptr(std::runtime_error("still busy"));
    // The destructor closes the creator. The close error must end in the log, because an exception
    // leaving a destructor would normally terminate the program.
    coordinator.reset();
    EXPECT_EQ(creator->closeCount, 1);
    auto messages = capture->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "An unexpected error was returned when closing the conversion: still busy");
}

// The coordinator asks the writer whether it takes the source's kind before the writer prepares: a
// refused source leaves the destination as it was and the reader unread, and the error names both
// kinds. A Lightroom catalog is refused by the Lightroom writer but in its round trip.
TEST(ConversionCoordinatorSourceKinds, aSourceTheWriterDoesNotTakeIsRefusedBeforeAnythingIsWritten) {
    setLocalizationTable({});
    // The roundTrip value is passed to the Lightroom options, and accepted tells which of the two
    // endings the preparation must have.
    struct Case {
        CatalogType source;
        bool roundTrip;
        bool accepted;
    };
    for (const Case c :
         {Case{CatalogType::Lightroom, false, false}, Case{CatalogType::Lightroom, true, true},
          Case{CatalogType::Aperture, false, true}, Case{CatalogType::FileSystem, false, true}}) {
        SCOPED_TRACE(catalog_type::description(c.source) + (c.roundTrip ? " round trip" : ""));
        // Each case gets a folder of its own, so a destination created by an accepted case cannot
        // make a refused one look as if it had written something.
        TestFolder folder;
        auto reader = std::make_shared<LoadFailingReader>();
        reader->type = c.source;
        reader->_masters = {std::make_shared<FakeMaster>("m1", "a.jpg")};
        reader->_versions = {std::make_shared<FakeVersion>("v1", "m1", true)};
        const std::filesystem::path out = folder.path() / "out";
        auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
        // The options shared by all families hold a part specific to one family, reached through a
        // typed pointer. The value is set before the creator is built from these options.
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = c.roundTrip;
        auto creator = LightroomCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = subscribe(coordinator->prepare());
        if (c.accepted) {
            EXPECT_TRUE(run.completed);
            EXPECT_TRUE(creator->isPrepared());
            // The checks after this point describe a refusal and do not apply to an accepted
            // source.
            continue;
        }
        ASSERT_TRUE(run.error);
        EXPECT_FALSE(run.completed);
        const auto error = catalogError(run.error);
        EXPECT_EQ(error.code(), CatalogError::Code::cannotPrepare);
        EXPECT_EQ(error.payload(), "A Lightroom catalog cannot be converted into a Lightroom catalog.");
        // These three checks fix the order of steps: the source type is judged before the creator
        // prepares, before the destination exists and before the reader loads. Moving the question
        // later would break at least one of them.
        EXPECT_FALSE(creator->isPrepared());
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(reader->loads, 0);
    }
}

// Every conversion a kind offers reaches a writer that takes the kind: the writers' answers refuse
// no destination the rows list, and refuse only conversions into the writer's own kind.
TEST(ConversionCoordinatorSourceKinds, everyWriterTakesEverySourceThatListsIt) {
    setLocalizationTable({});
    // One set of options for each kind of destination. Nothing is created at these paths, since
    // only the answer of acceptsSourceType is used.
    const std::vector<CatalogCreatorOptions> writers{
        LightroomCatalogCreatorOptions::make("W", LRLibraryVersion::v10, "/out"),
        FoldersCatalogCreatorOptions::make("W", "/out", FolderLayoutType::Flat),
        CaptureOneCatalogCreatorOptions::make("W", CaptureOneLibraryVersion::v21, "/out"),
        LuminarCatalogCreatorOptions::make("W", "/out"),
        NewApplePhotosCatalogCreatorOptions::make("W", "/out"),
    };
    // Counts the listed pairs of source and destination. Without the final check on it, the test
    // would pass even if no row listed any of these writers.
    std::size_t roads = 0;
    for (const auto& writer : writers) {
        SCOPED_TRACE(catalog_type::description(writer.catalogType));
        for (const auto& row : catalog_families::builtIn()) {
            // A row without destinations counts as an empty list, so none of the writers is listed
            // for it. The reference keeps the temporary vector alive until the end of the loop
            // body.
            const auto& destinations = row.destinations.value_or(std::vector<CatalogType>{});
            const bool listed =
                std::find(destinations.begin(), destinations.end(), writer.catalogType) != destinations.end();
            if (listed) {
                ++roads;
                // A source that lists this destination must be accepted; otherwise a conversion on
                // offer would fail at preparation.
                EXPECT_TRUE(writer.acceptsSourceType(row.type)) << catalog_type::description(row.type);
            } else if (!writer.acceptsSourceType(row.type)) {
                // The Luminar writer answers the table itself: a kind that does not list it is refused.
                if (!writer.familyOptions<LuminarCatalogCreatorOptions>()) {
                    // For the other writers, the one allowed reason to refuse an unlisted source
                    // is that it is of the writer's own kind. Accepting an unlisted source is not
                    // an error here.
                    EXPECT_EQ(row.type, writer.catalogType);
                }
            }
        }
    }
    EXPECT_GT(roads, 10u);
}

} // namespace
} // namespace quor

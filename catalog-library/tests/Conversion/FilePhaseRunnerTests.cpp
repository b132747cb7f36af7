/*
 * Runs a conversion coordinator over fake tasks and checks what a whole run leaves behind:
 * progress states, log messages, issues in the result, and the order in which tasks ran. A test
 * queues its tasks first and then calls the fixture's run(), which fills the shared recorder and
 * returns the result. The later tests queue tasks that can be prepared on another thread before
 * their turn. Those tasks write into one mutex-guarded log, from which the tests check that each
 * preparation was either used by a run or dropped, also after a cancellation or a copy that lacked
 * room.
 */
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

namespace quor {
namespace {

using namespace quor::testing;

class FilePhaseRunner : public ::testing::Test {
protected:
    // Also called by hand in the middle of a test to get a fresh creator and coordinator. The
    // recorder is not replaced here, so its states would add up over such a second round.
    void SetUp() override {
        setLocalizationTable({});
        capture = catalogLogCapture();
        capture->clear();
        creator = std::make_shared<FakeFileCreator>();
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
    }
    // The counts start at zero, so whatever the result holds afterwards comes from this run. An
    // exception that ends the run passes through to the test, and no result is returned then.
    CatalogCreatorResult run() {
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<FileBasedCatalogCreator&>(*creator), creator->context,
                                 recorder.observer(), result);
        return result;
    }
    std::shared_ptr<MemoryLogDestination> capture;
    std::shared_ptr<FakeFileCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
    StateRecorder recorder;
};

TEST_F(FilePhaseRunner, fileTasksAloneProgressOverTheFileStep) {
    for (int i = 0; i < 4; ++i)
        coordinator->add(FakeFileTask("copy"), CoordinatorTaskType::coreTask);
    run();
    // The file step covers the upper half, and each value counts the tasks before the current one:
    // the third of four gives 0.5 + 0.5 * 2/4 = 0.75. So 1.0 is not among them, while the message
    // counts from one.
    EXPECT_EQ(recorder.progress(), (std::vector<double>{0.5, 0.625, 0.75, 0.875}));
    EXPECT_EQ(recorder.states[1].message, "Copying files 2/4");
}

TEST_F(FilePhaseRunner, allListsEmptyAnnouncesThePhasesOnly) {
    run();
    EXPECT_TRUE(recorder.states.empty());
    // The whole list is compared, so the order of the phases matters, and so do the two spaces
    // before "Post".
    EXPECT_EQ(capture->messages(),
              (std::vector<std::string>{"Coordinator - Running all Core Tasks (0)",
                                        "Coordinator - Running all  Post Tasks (0)",
                                        "Coordinator - Running all File Tasks (0)",
                                        "Coordinator - Running all  Post File Tasks (0)"}));
}

TEST_F(FilePhaseRunner, cancellationBeforeTheThirdCoreTaskStopsEverything) {
    int ran = 0;
    for (int i = 0; i < 5; ++i) {
        // The counter is captured by reference but the index by value, because the loop variable
        // is gone when the tasks run.
        coordinator->add(FakeRunnableTask("core",
                                          [&, i](auto&, auto&) {
                                              ++ran;
                                              if (i == 1)
                                                  coordinator->cancel({});
                                              return BasicTaskResult::defaultSuccess();
                                          }),
                         CoordinatorTaskType::coreTask);
    }
    coordinator->add(FakeFileTask("copy"), CoordinatorTaskType::coreTask);
    auto result = run();
    // The cancelling task is the second one (index 1) and still finishes; the three core tasks
    // after it and the file task do not start. A cancellation is not reported as an issue.
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(recorder.states.size(), 2u);
    EXPECT_EQ(result.issueCategoryCount(), 0u);
}

TEST_F(FilePhaseRunner, everyThrowingTaskBecomesAnIssueNamedAfterIt) {
    auto throwing = [](std::string what) {
        // The return type is spelled out because a body that only throws would be deduced as void.
        return [what](auto&, auto&) -> TaskResultPtr { throw std::runtime_error(what); };
    };
    coordinator->add(FakeRunnableTask("core", throwing("core failed")), CoordinatorTaskType::coreTask);
    FakeFileTask copy("Copy IMG_1.JPG", throwing("FileSystem error [no space]"));
    copy.writes = TaskSubject{TaskSubject::Kind::fileCopy, "IMG_1.JPG"};
    coordinator->add(std::move(copy), CoordinatorTaskType::coreTask);
    // This one returns its failure instead of throwing it, and names the object concerned, which
    // the report shows in its own column.
    coordinator->add(FakeRunnableTask("post",
                                      [](auto&, auto&) {
                                          return BasicTaskResult::failure("Sidecar", "Metadata error [x]",
                                                                          std::string("IMG_2.JPG"));
                                      }),
                     CoordinatorTaskType::postTask);
    // Queued last but counted among the core tasks, which makes the post task the third of three:
    // its progress is 0.4 + 0.1 * 2/3, about 0.467.
    coordinator->add(FakeInertTask(), CoordinatorTaskType::coreTask);
    auto result = run();

    // Three failures are counted: the core task's, the copy's and the post task's. The inert task
    // adds none.
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError),
              (std::pair<std::size_t, std::size_t>{1, 3}));
    auto report = result.csvReport(CatalogCreatorResult::reportCategories());
    // What failed, by what the task writes when it says, never by the task's name.
    EXPECT_NE(report.find("\tFile\tIMG_1.JPG\tThe file 'IMG_1.JPG' could not be copied: FileSystem error [no "
                          "space]\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\tConversion step\tIMG_2.JPG\tA step of the conversion failed for 'IMG_2.JPG': "
                          "Metadata error [x]\n"),
              std::string::npos)
        << report;
    // Nothing is known about the object of this failure, so the column between the two tabs stays
    // empty.
    EXPECT_NE(report.find("\tConversion step\t\tA step of the conversion failed: core failed\n"),
              std::string::npos)
        << report;
    // The tab after "core" matters: the error text "core failed" rightly appears in the report, so
    // the bare word would be found.
    for (const auto* name : {"Copy IMG_1.JPG", "Sidecar", "core\t"})
        EXPECT_EQ(report.find(name), std::string::npos) << name;
    // Two lines per failure: the task, then the error.
    auto messages = capture->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Error in run for file task Copy IMG_1.JPG"),
              messages.end());
    // The inert core task still takes its place in the progress: 2 core tasks before the post task.
    EXPECT_DOUBLE_EQ(*recorder.states[2].mainProgress, 0.4 + 0.1 * 2.0 / 3.0);
}

// A file task whose work can be prepared ahead: what the runner made of it, in one log for the run.
struct AheadTask final : FileBasedCoordinatorTask {
    struct Log {
        std::mutex mutex;
        // Taken where the log is created, which must therefore be the thread that calls run().
        std::thread::id mainThread = std::this_thread::get_id();
        std::vector<int> ran;          // in the order run() came
        std::vector<bool> ranPrepared; // whether it was prepared then
        std::vector<int> dropped;
        int preparedOnMain = 0;
        int preparations = 0;
        // An index stays in here after its task ran or was dropped, so waiting asks whether it was
        // ever prepared, not whether it still is.
        std::set<int> preparedOnes;

        // Waits (a while at most) until the task of `index` was prepared.
        bool waitPrepared(int index) {
            // At least ten seconds in all, after which the caller's expectation fails instead of
            // the test hanging.
            for (int i = 0; i < 10000; ++i) {
                {
                    // Released before the sleep, or the preparing thread could hardly get in to
                    // record what is being waited for.
                    std::lock_guard lock(mutex);
                    if (preparedOnes.count(index))
                        return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return false;
        }
    };
    using Body = std::function<TaskResultPtr(AheadTask&)>;

    AheadTask(int index, std::shared_ptr<Log> log, Body body = {})
        : index(index), log(std::move(log)), body(std::move(body)) {}
    std::string description() const override { return "copy " + std::to_string(index); }
    bool preparesAhead() const override { return true; }
    void prepareAhead(ConversionCoordinator&) noexcept override {
        std::lock_guard lock(log->mutex);
        prepared = true;
        ++log->preparations;
        log->preparedOnes.insert(index);
        log->preparedOnMain += std::this_thread::get_id() == log->mainThread;
    }
    void dropPrepared() noexcept override {
        std::lock_guard lock(log->mutex);
        // A call with nothing prepared leaves no trace, and neither does a second call, so the
        // list holds only preparations that were really discarded.
        if (prepared)
            log->dropped.push_back(index);
        prepared = false;
    }
    TaskResultPtr run(CoordinatorTaskContext&, ConversionCoordinator&) override {
        {
            // Released before the body is called: a body may call waitPrepared(), which locks the
            // same non-recursive mutex and would deadlock.
            std::lock_guard lock(log->mutex);
            log->ran.push_back(index);
            // Noted before the flag is cleared. Clearing it marks the preparation as used, so a
            // later drop does not count it a second time.
            log->ranPrepared.push_back(prepared);
            prepared = false;
        }
        return body ? body(*this) : BasicTaskResult::defaultSuccess();
    }

    int index;
    std::shared_ptr<Log> log;
    Body body;
    // Read and written only under the log's mutex, since preparing and running happen on different
    // threads.
    bool prepared = false;
};

std::vector<int> upTo(int count) {
    std::vector<int> indices(static_cast<std::size_t>(count));
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

[[noreturn]] void failForWantOfRoom() {
    throw FileTaskError(
        "FileSystem error [Failed to copy a file]", "IMG.JPG", "No space left on device",
        "FileSystem error [Failed to copy a file] for '/out/IMG.JPG': No space left on device", ENOSPC, true);
}

TEST_F(FilePhaseRunner, tasksPreparedAheadRunInTheirOrderAndWhatIsLeftPreparedIsDropped) {
    auto log = std::make_shared<AheadTask::Log>();
    for (int i = 0; i < 200; ++i)
        coordinator->add(AheadTask(i, log,
                                   [&](AheadTask& task) {
                                       // Every task waits for the next one to be prepared.
                                       EXPECT_TRUE(log->waitPrepared(task.index + 1));
                                       // Task 121 is known to be prepared by now, so the
                                       // cancellation leaves at least one preparation to drop. It
                                       // also keeps task 199 from waiting for a task 200 that does
                                       // not exist.
                                       if (task.index == 120)
                                           coordinator->cancel({});
                                       return BasicTaskResult::defaultSuccess();
                                   }),
                         CoordinatorTaskType::coreTask);
    run();

    EXPECT_EQ(log->ran, upTo(121));
    EXPECT_EQ(log->preparedOnMain, 0);
    // Every one after the first was prepared before its turn, none twice; every preparation either
    // ran or was dropped when the cancellation ended the phase.
    EXPECT_EQ(std::count(log->ranPrepared.begin() + 1, log->ranPrepared.end(), false), 0);
    const auto preparedRuns = std::count(log->ranPrepared.begin(), log->ranPrepared.end(), true);
    // Task 0 may or may not have been prepared before its turn; the sum holds either way because
    // only prepared runs are counted.
    EXPECT_EQ(log->preparations, preparedRuns + static_cast<long>(log->dropped.size()));
    EXPECT_FALSE(log->dropped.empty());
    for (const int index : log->dropped)
        EXPECT_GT(index, 120);
    EXPECT_EQ(recorder.states.size(), 121u);
}

TEST_F(FilePhaseRunner, aCopyThatLacksRoomRunsOnceMoreWithoutWhatTheTasksAheadHold) {
    struct Case {
        const char* name;
        bool failsAgain;
    };
    for (const Case c : {Case{"the room held ahead was what it lacked", false},
                         Case{"the disk is full all the same", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto log = std::make_shared<AheadTask::Log>();
        // Counts the tries of task 20 only; the other tasks return before they reach it.
        int attempts = 0;
        for (int i = 0; i < 40; ++i)
            coordinator->add(AheadTask(i, log,
                                       [&](AheadTask& task) -> TaskResultPtr {
                                           if (task.index != 20)
                                               return BasicTaskResult::defaultSuccess();
                                           // Its first try meets the task after it prepared.
                                           if (attempts == 0) {
                                               // Makes sure that something is held ahead when the
                                               // first try fails; otherwise there might be nothing
                                               // to drop.
                                               EXPECT_TRUE(log->waitPrepared(21));
                                           }
                                           // The first try reads 0 and fails in both cases. The
                                           // second reads 1 and fails only where the disk stays
                                           // full.
                                           if (attempts++ == 0 || c.failsAgain)
                                               failForWantOfRoom();
                                           return BasicTaskResult::defaultSuccess();
                                       }),
                             CoordinatorTaskType::coreTask);
        if (c.failsAgain) {
            EXPECT_THROW(run(), RunEndingFailure);
            // Tasks 0 to 20 make 21 runs, and the second try makes 22.
            EXPECT_EQ(log->ran.size(), 22u); // the second try of task 20 is the last
        } else {
            const auto result = run();
            // A failed first try leaves no issue when the second succeeds. The 40 tasks then make
            // 41 runs.
            EXPECT_EQ(result.issueCategoryCount(), 0u);
            EXPECT_EQ(log->ran.size(), 41u);
        }
        EXPECT_EQ(attempts, 2);
        // What was prepared beyond task 20 when it failed went before its second try.
        {
            std::lock_guard lock(log->mutex);
            EXPECT_FALSE(log->dropped.empty());
            // Preparations are counted per call, not per task, so one that is dropped and later
            // prepared again adds to both sides.
            EXPECT_EQ(log->preparations, std::count(log->ranPrepared.begin(), log->ranPrepared.end(), true) +
                                             static_cast<long>(log->dropped.size()));
        }
    }
}

} // namespace
} // namespace quor

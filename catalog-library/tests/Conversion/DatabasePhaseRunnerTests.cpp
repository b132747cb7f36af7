/*
 * Runs ConversionCoordinator::runAllTasks over fake readers, creators and tasks, and checks what a
 * run leaves behind when it succeeds, is cancelled or fails. Tests queue tasks under a phase type,
 * start the run, then compare the rows of the main and secondary databases with the counts,
 * issues, progress states, log text and recorded SQL. The creator and the coordinator are a pair:
 * the coordinator is made from the creator, so tests that loop over cases replace both before they
 * add tasks. Task bodies capture locals of the test by reference, which relies on the run waiting
 * for its tasks before it returns or throws. The last test leaves the coordinator out and drives
 * TaskFilings directly.
 */
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/DatabaseError.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <condition_variable>
#include <latch>
#include <mutex>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Holds what one run needs and what it is judged by. A test that swaps the creator must make a new
// coordinator too: run() hands over the fixture's current creator, while the coordinator keeps
// working with the one it was made from.
class DatabasePhaseRunner : public ::testing::Test {
protected:
    // Some tests call this again by hand to get a fresh creator and coordinator halfway through.
    // The folder and the recorder are not renewed by that: the new creator gets the same folder
    // path, and the recorder is still the one the earlier run reported to.
    void SetUp() override {
        setLocalizationTable({});
        capture = catalogLogCapture();
        // logged() accepts a match in whatever has been captured so far, so messages from before
        // this point could satisfy a later check if they stayed.
        capture->clear();
        // The second argument says whether there is a secondary database. Follow-ups are written
        // there, so with false a task's follow-up does not run.
        creator = std::make_shared<FakeDatabaseCreator>(folder.path(), true);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
    }

    // The result starts with zero counts, so the actual and lost numbers a test reads come from
    // this run alone. When the run ends with RunEndingFailure the exception passes through and the
    // result is lost; tests of such runs look at the creator, the log and the exception instead.
    CatalogCreatorResult run() {
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), creator->context,
                                 recorder.observer(), result);
        return result;
    }

    // Flattens the task errors to "name | description", for example "Bad task | Database error
    // [x]". Issues of other categories are left out, and a result without task errors gives an
    // empty list because issues() then answers null. The order is the one the result keeps them
    // in, which the exact comparisons below depend on.
    std::vector<std::string> issueNames(const CatalogCreatorResult& result) const {
        std::vector<std::string> names;
        if (const auto* issues = result.issues(CatalogCreatorIssueCategory::taskError)) {
            for (const auto& [sub, objects] : *issues) {
                for (const auto& object : objects)
                    names.push_back(object.name() + " | " + object.description());
            }
        }
        return names;
    }

    // Matches a part of a message, so the expected text may leave out what comes before or after
    // it, such as the reason at the end.
    bool logged(const std::string& text) const {
        auto messages = capture->messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    // Members are destroyed in reverse order of declaration, so the folder, declared first,
    // outlives the creator and the coordinator that work with its path.
    TestFolder folder;
    std::shared_ptr<MemoryLogDestination> capture;
    std::shared_ptr<FakeDatabaseCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
    StateRecorder recorder;
};

// A task inserting `rows` rows into item.
std::shared_ptr<FakeDatabaseTask> rowsTask(const std::string& name, int rows) {
    // The task reports one master however many rows it inserts. That keeps the two measures apart:
    // commits follow the rows written, while the master count follows the tasks.
    return std::make_shared<FakeDatabaseTask>(
        name, [name, rows](Database& db, CoordinatorTaskContext&, ConversionCoordinator&) -> TaskResultPtr {
            for (int i = 0; i < rows; ++i)
                db.execute("INSERT INTO item(value) VALUES (?)", {name});
            return BasicTaskResult::make(true, 1, std::nullopt, std::nullopt);
        });
}

// A chunk is closed by whichever budget is reached first, rows or tasks. The expected commits are
// worked out from the coordinator's own constants, so the cases follow a change of the budgets as
// long as the relations between them hold.
TEST_F(DatabasePhaseRunner, commitsInChunksSizedByTheRowsWritten) {
    constexpr int kRows = static_cast<int>(ConversionCoordinator::rowsPerCommit);
    constexpr int kTasks = static_cast<int>(ConversionCoordinator::maximumTasksPerCommit);
    struct Case {
        const char* name;
        int tasks;
        int rowsPerTask;
        std::size_t commits;
    };
    // With a fifth of the row budget per task, the fifth task reaches it: 12 tasks make chunks of
    // 5, 5 and 2, hence 3 commits. This needs a budget divisible by 5, or the rounded-down share
    // would take a sixth task. In the last case 2 * kTasks + 1 tasks split into kTasks, kTasks and
    // 1, which needs a task budget no larger than the row budget. The first case needs both
    // budgets to be at least 120.
    const Case cases[] = {
        {"small tasks share one commit", 120, 1, 1},
        {"a chunk ends at the task that reaches the row budget", 12, kRows / 5, 3},
        {"a task larger than the budget commits alone", 3, kRows + 1, 3},
        {"a chunk runs at most the task budget", 2 * kTasks + 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps the rows of one case out of the count that values() gives for
        // the next.
        TestFolder caseFolder;
        creator = std::make_shared<FakeDatabaseCreator>(caseFolder.path(), true);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
        for (int i = 0; i < c.tasks; ++i)
            coordinator->add(rowsTask(std::to_string(i), c.rowsPerTask), CoordinatorTaskType::coreTask);
        const auto result = run();
        EXPECT_EQ(creator->commitCount(), c.commits);
        EXPECT_EQ(creator->values().size(), static_cast<std::size_t>(c.tasks) * c.rowsPerTask);
        EXPECT_EQ(result.masterCount().actual, c.tasks);
    }
}

TEST_F(DatabasePhaseRunner, publishesProgressBeforeEveryTask) {
    for (int i = 0; i < 120; ++i)
        coordinator->add(insertTask(std::to_string(i)), CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_EQ(creator->values().size(), 120u);
    ASSERT_EQ(recorder.states.size(), 120u);
    EXPECT_DOUBLE_EQ(*recorder.states[0].mainProgress, 0.0);
    // A state is published before its task runs, so state 119 counts 119 finished tasks out of
    // 120: 0.5 * 119 / 120, about 0.496. The factor is there because the database phases fill the
    // first half of the bar, even in a run that has no files to copy.
    EXPECT_DOUBLE_EQ(*recorder.states[119].mainProgress, 0.5 * 119.0 / 120.0);
    EXPECT_EQ(recorder.states[0].message, "Writing the catalog…");
    EXPECT_FALSE(recorder.states[0].masterProgress.has_value());
    EXPECT_EQ(creator->closeDatabasesCount, 1);
}

TEST_F(DatabasePhaseRunner, automaticCheckpointsAreOffWhileTasksRunAndRestoredBeforeTheClose) {
    std::vector<std::int64_t> seen;
    coordinator->add(
        std::make_shared<FakeDatabaseTask>(
            "probe",
            [&seen](Database& db, CoordinatorTaskContext&, ConversionCoordinator&) -> TaskResultPtr {
                // The setting belongs to a connection, so it has to be read through the database
                // handed to the task; another connection to the same file would show its own
                // value. A value of 0 means automatic checkpoints are off, and the fallback of -1
                // keeps a missing answer from passing as that.
                seen.push_back(db.fetchValue<std::int64_t>("PRAGMA wal_autocheckpoint").value_or(-1));
                return BasicTaskResult::make(true, 1, std::nullopt, std::nullopt);
            }),
        CoordinatorTaskType::postTask);
    run();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0}));
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(creator->statements->empty());
    // Being the last recorded statement is what matters: the restore comes after the work of the
    // tasks, with nothing else run on the main database after it.
    EXPECT_EQ(creator->statements->back(), "PRAGMA wal_autocheckpoint = 1000");
    EXPECT_EQ(creator->closeDatabasesCount, 1);
}

// Four tasks share one chunk and the middle two fail, one with the catalog's own error type and
// one with a plain exception. The chunk still commits, which shows that a failure is undone per
// task and not per transaction.
TEST_F(DatabasePhaseRunner, aFailingTaskLeavesItsChunkButNoneOfItsOwnRows) {
    coordinator->add(insertTask("a"), CoordinatorTaskType::coreTask);
    coordinator->add(insertTask("bad", std::make_exception_ptr(CatalogCreatorError::failedToRunTask(
                                           "Bad task", "Database error [x]"))),
                     CoordinatorTaskType::coreTask);
    coordinator->add(insertTask("c", std::make_exception_ptr(std::runtime_error("disk on fire"))),
                     CoordinatorTaskType::coreTask);
    coordinator->add(insertTask("d"), CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_EQ(creator->values(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(result.masterCount().actual, 2);
    // A CatalogCreatorError brings its own name, so the issue reads "Bad task". The plain
    // exception has none and is filed under the description of the task, "Insert c". The two kinds
    // are also logged with different wording.
    EXPECT_EQ(issueNames(result),
              (std::vector<std::string>{"Bad task | Database error [x]", "Insert c | disk on fire"}));
    EXPECT_TRUE(logged("Catalog creation error in core task 'Bad task': Database error [x]"));
    EXPECT_TRUE(logged("Unexpected error when running a core task 'Insert c': disk on fire"));
    // A task that fails has had its progress published like the others, so four tasks give four
    // states.
    EXPECT_EQ(recorder.states.size(), 4u);
}

TEST_F(DatabasePhaseRunner, cancellationBetweenChunksKeepsTheCommittedChunkAndSkipsTheRest) {
    // Tasks of a fiftieth of the row budget each: the first chunk ends after task 49.
    constexpr int kRows = static_cast<int>(ConversionCoordinator::rowsPerCommit) / 50;
    for (int i = 0; i < 100; ++i) {
        auto task = rowsTask(std::to_string(i), kRows);
        if (i == 49) { // the last task of the first chunk asks for the cancellation
            // The original body is copied out first, because the wrapper replaces the member it
            // came from. Calling it through task->body would make the wrapper call itself.
            auto inner = task->body;
            task->body = [this, inner](Database& db, CoordinatorTaskContext& c, ConversionCoordinator& k) {
                auto r = inner(db, c, k);
                // Cancelled after the rows are written, so the task that asks for it is also the
                // one that fills the row budget: 50 tasks of a fiftieth each. The commit of that
                // chunk must still happen although the cancellation is already set.
                coordinator->cancel({});
                return r;
            };
        }
        coordinator->add(task, CoordinatorTaskType::coreTask);
    }
    // One task for each of two later phases, so that the test also sees the cancellation reach
    // beyond the core tasks. They would show up as a 51st state, as the log line of the post tasks
    // or as an extra row.
    coordinator->add(insertTask("post"), CoordinatorTaskType::postTask);
    coordinator->add(std::make_shared<FakeFileTask>("file"), CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_EQ(creator->values().size(), 50u * kRows);
    EXPECT_EQ(creator->commitCount(), 1u);
    // A cancelled run does not close the databases itself, unlike a run that gets to its end,
    // which closes them once.
    EXPECT_EQ(creator->closeDatabasesCount, 0);
    EXPECT_EQ(result.issueCategoryCount(), 0u);
    EXPECT_EQ(recorder.states.size(), 50u);
    EXPECT_FALSE(logged("Running all DB Post Tasks"));
}

TEST_F(DatabasePhaseRunner, cancellationMidChunkCommitsTheTasksAlreadyRun) {
    for (int i = 0; i < 10; ++i) {
        auto task = insertTask(std::to_string(i));
        if (i == 3) {
            auto inner = task->body;
            task->body = [this, inner](Database& db, CoordinatorTaskContext& c, ConversionCoordinator& k) {
                // Here the cancellation comes before the task's own insert. A task that has
                // started is carried through, so row "3" is written and committed with "0" to "2",
                // and task 4 is the first one not to start.
                coordinator->cancel({});
                return inner(db, c, k);
            };
        }
        coordinator->add(task, CoordinatorTaskType::coreTask);
    }
    run();
    EXPECT_EQ(creator->values(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(creator->commitCount(), 1u);
    EXPECT_EQ(creator->closeDatabasesCount, 0);
}

// Checks the limit from both sides: the wait proves that five do run together, and the highest
// count proves that a sixth never joined them.
TEST_F(DatabasePhaseRunner, neverRunsMoreThanFivePreTasksAtOnce) {
    // The first tasks hold on until five run at once (a bounded wait: a runner allowing fewer makes
    // them give up, and the test fails instead of hanging); then every task runs through.
    std::atomic<int> running{0};
    std::atomic<int> highest{0};
    std::mutex mutex;
    std::condition_variable fiveRunning;
    bool released = false;
    bool gaveUp = false;
    for (int i = 0; i < 20; ++i) {
        coordinator->add(std::make_shared<FakeConcurrentTask>(
                             "pre",
                             [&](CoordinatorTaskContext&, ConversionCoordinator&) {
                                 const int now = ++running;
                                 int seen = highest.load();
                                 // Raises the recorded maximum without a lock. When another thread
                                 // got in between, the failed exchange loads its value into seen,
                                 // and the loop ends as soon as that value is at least as high as
                                 // this thread's own.
                                 while (now > seen && !highest.compare_exchange_weak(seen, now)) {
                                 }
                                 {
                                     std::unique_lock lock(mutex);
                                     if (now == 5) {
                                         // Set under the mutex the waiters hold while they test
                                         // it, so a task cannot check the flag, miss the
                                         // notification and then sleep out its ten seconds. The
                                         // flag stays set, so tasks that start later with a count
                                         // below five pass straight through.
                                         released = true;
                                         fiveRunning.notify_all();
                                     } else if (!fiveRunning.wait_for(lock, std::chrono::seconds(10),
                                                                      [&] { return released; })) {
                                         gaveUp = true;
                                     }
                                 }
                                 // Counted down only after the wait, so that running covers the
                                 // whole time a task occupies its slot.
                                 --running;
                                 // Seven masters per task make a mistake visible: if pre-task
                                 // results counted, the 20 tasks would add 140 to the single
                                 // master expected below.
                                 return BasicTaskResult::make(true, 7, std::nullopt, std::nullopt);
                             }),
                         CoordinatorTaskType::preTask);
    }
    coordinator->add(insertTask("core"), CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_FALSE(gaveUp) << "five pre-tasks never ran at once";
    EXPECT_EQ(highest.load(), 5);
    EXPECT_EQ(running.load(), 0);
    // Pre-task results never count; the core task's progress starts after the 20 pre-tasks.
    EXPECT_EQ(result.masterCount().actual, 1);
    // The last state belongs to the core task, with 20 of 21 tasks done: 0.5 * 20 / 21, about
    // 0.476.
    EXPECT_DOUBLE_EQ(*recorder.states.back().mainProgress, 0.5 * 20.0 / 21.0);
}

// Eight tasks are queued and the fifth cancels. The run must take no more than what is already
// under way, wait for that to finish, and still record the failure of "pre 1" although it was
// cancelled in the meantime.
TEST_F(DatabasePhaseRunner, failedPreTasksAreRecordedAfterTheWaitAndCancellationWaitsForRunningOnes) {
    std::atomic<int> finished{0};
    // The first five hold their slots until the fifth has cancelled, so the cancellation is raised
    // while they run however the pool schedules them: at most one more is submitted after it.
    std::latch cancelled(1);
    for (int i = 0; i < 8; ++i) {
        coordinator->add(std::make_shared<FakeConcurrentTask>(
                             "pre " + std::to_string(i),
                             [&, i](CoordinatorTaskContext&, ConversionCoordinator&) -> TaskResultPtr {
                                 if (i == 4) {
                                     coordinator->cancel({});
                                     cancelled.count_down();
                                 }
                                 // This wait has no time limit. It relies on the fifth task
                                 // getting a slot while the first four hold theirs; with fewer
                                 // than five slots the latch would not open. Tasks that start
                                 // after the count-down pass at once.
                                 cancelled.wait();
                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 ++finished;
                                 // Counted as finished before it throws, so the failing task is
                                 // part of the number compared after the run.
                                 if (i == 1)
                                     throw std::runtime_error("no XMP");
                                 return BasicTaskResult::defaultSuccess();
                             }),
                         CoordinatorTaskType::preTask);
    }
    coordinator->add(insertTask("core"), CoordinatorTaskType::coreTask);
    auto result = run();

    const int ranAtReturn = finished.load();
    // Longer than the 10 ms a task sleeps, so a task still running when the run returned would
    // have raised the counter by the time it is read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(finished.load(), ranAtReturn); // nothing outlived the runner
    // Five tasks, and at most a sixth submitted before the cancellation was noticed, so 5 or 6 of
    // the 8 are expected.
    EXPECT_LT(ranAtReturn, 8);
    EXPECT_TRUE(creator->values().empty());
    EXPECT_EQ(issueNames(result), (std::vector<std::string>{"pre 1 | no XMP"}));
    EXPECT_TRUE(logged("Unexpected error when running the preparation task 'pre 1': no XMP"));
}

TEST_F(DatabasePhaseRunner, aProgressObserverThatThrowsStillWaitsForThePreTasksAlreadyQueued) {
    std::atomic<int> finished{0};
    for (int i = 0; i < 4; ++i) {
        coordinator->add(std::make_shared<FakeConcurrentTask>(
                             "pre " + std::to_string(i),
                             [&](CoordinatorTaskContext&, ConversionCoordinator&) -> TaskResultPtr {
                                 // Slow enough that a runner that does not wait leaves them running.
                                 std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                 ++finished;
                                 return BasicTaskResult::defaultSuccess();
                             }),
                         CoordinatorTaskType::preTask);
    }
    // The third progress state is published before the third submission: two tasks are queued then.
    int states = 0;
    // Counts the states and throws on the third. The recorder's observer does not throw, so this
    // test calls runAllTasks itself and does not go through run().
    Observer<CatalogCreationState> throwing([&](const CatalogCreationState&) {
        if (++states == 3)
            throw std::runtime_error("observer gone");
    });
    CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    EXPECT_THROW(coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), creator->context,
                                          throwing, result),
                 std::runtime_error);
    // Read straight after the exception, without a pause: 2 means that both queued tasks had
    // finished by then and that the third was not submitted. The tasks write to a local of this
    // test, so one that outlived the call would write to a variable that is gone.
    EXPECT_EQ(finished.load(), 2);
}

// Nothing can be written without the catalog: the run fails with the reason, before any state.
TEST_F(DatabasePhaseRunner, databasesThatCannotOpenFailTheRun) {
    creator->openError = std::make_exception_ptr(CatalogCreatorError::cannotInitialize("template missing"));
    coordinator->add(insertTask("a"), CoordinatorTaskType::coreTask);
    // run() is expected to throw; the failure recorded after it marks the case where it returns.
    // The reason given by the creator must survive inside the text of the RunEndingFailure, since
    // no result is left to carry an issue.
    try {
        run();
        ADD_FAILURE() << "the run went on without its catalog";
    } catch (const RunEndingFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("template missing"), std::string::npos);
    }
    EXPECT_TRUE(recorder.states.empty());
    EXPECT_EQ(creator->closeDatabasesCount, 0);
    EXPECT_TRUE(logged("Failed to open database because of error "));

    creator->openError = nullptr;
    // The other way to end up without a catalog: opening raises no error but yields no main
    // database. There is no reason to pass on here, so only the log tells the two cases apart.
    creator->openNoMain = true;
    EXPECT_THROW(run(), RunEndingFailure);
    // Compared letter for letter with what the runner logs, so the two texts can be changed only
    // together.
    EXPECT_TRUE(logged("Failed to open database because of unknonwn error"));
}

// A task that meets a full catalog (or a copy that meets a full disk) ends the run at once with that
// error's own text (a full disk said so in the run's words): nothing after it runs, and its chunk is
// rolled back. A failure of one object only
// stays that object's issue.
TEST_F(DatabasePhaseRunner, aFullCatalogOrDiskEndsTheRunWithItsOwnError) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool endsTheRun;
    };
    // The I/O case uses an extended SQLite code, which keeps its primary code in the low byte:
    // SQLITE_IOERR_WRITE is 778, and 778 & 255 is 10, SQLITE_IOERR. The constraint error is the
    // counterpart that concerns one object and must let the run go on.
    const Case cases[] = {
        {"database full", std::make_exception_ptr(DatabaseError(SQLITE_FULL, "database or disk is full")),
         true},
        {"database I/O", std::make_exception_ptr(DatabaseError(SQLITE_IOERR_WRITE, "disk I/O error")), true},
        {"read-only database",
         std::make_exception_ptr(DatabaseError(SQLITE_READONLY, "attempt to write a readonly database")),
         true},
        {"constraint", std::make_exception_ptr(DatabaseError(SQLITE_CONSTRAINT, "UNIQUE constraint failed")),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an unused creator and coordinator, since the tasks of the previous case
        // were added to the old ones. The folder stays the same, which works here because the
        // three cases that end the run leave no rows.
        SetUp();
        coordinator->add(insertTask("before"), CoordinatorTaskType::coreTask);
        coordinator->add(
            std::make_shared<FakeDatabaseTask>("failing",
                                               [error = c.error](Database&, auto&, auto&) -> TaskResultPtr {
                                                   std::rethrow_exception(error);
                                               }),
            CoordinatorTaskType::coreTask);
        // Placed in the next phase, so that a run which skipped just the rest of the core tasks
        // would still be caught.
        coordinator->add(insertTask("after"), CoordinatorTaskType::postTask);
        if (!c.endsTheRun) {
            auto result = run();
            EXPECT_EQ(creator->values(), (std::vector<std::string>{"before", "after"}));
            EXPECT_EQ(issueNames(result).size(), 1u);
            continue;
        }
        try {
            run();
            ADD_FAILURE() << "the run went on";
        } catch (const RunEndingFailure& failure) {
            // A full disk in the run's words, any other failure in its own.
            if (c.error == cases[0].error) {
                // The condition compares exception pointers, which are equal when they refer to
                // the same exception object. It therefore picks out the first case by identity and
                // not by its message.
                EXPECT_EQ(std::string(failure.what()),
                          "The catalog cannot be written: the disk is full (No space left on device)");
                EXPECT_TRUE(failure.diskFull());
            } else {
                EXPECT_EQ(std::string(failure.what()), describe(c.error));
            }
        }
        // "before" had succeeded in the same chunk. Its row is gone as well because the chunk was
        // rolled back as a whole.
        EXPECT_EQ(creator->values(), std::vector<std::string>{});
    }
}

// Two failures of a file copy with different reach. A missing source costs its own objects and the
// run goes on; a full disk ends the run.
TEST_F(DatabasePhaseRunner, aCopyOnAFullDiskEndsTheRunAndAFailedCopyTakesBackWhatItCarried) {
    // The rows count a master and its two versions; its copy fails on its own (the source file was
    // deleted since the catalog was read), which withdraws them.
    const fs::path source = folder.path() / "IMG_1.jpg";
    coordinator->add(
        std::make_shared<FakeDatabaseTask>(
            "rows", [](Database&, auto&, auto&) { return BasicTaskResult::make(true, 1, 2, 0); }),
        CoordinatorTaskType::coreTask);
    const testing::TestDestination out(folder.path() / "out");
    // The source path is not created anywhere in this test, so the copy fails when it runs, after
    // the rows that announce the photo have been counted.
    auto copy = std::make_shared<FileKitCopyItemTask>(source, out.destination->root(), true, std::nullopt,
                                                      std::string("IMG_1 copy.jpg"));
    // These must match what the rows task reported, as they are what the failed copy withdraws: 1
    // master and 2 versions were counted, the copy takes back 1 and 2, so the actual counts return
    // to 0 and the lost counts become 1 and 2.
    copy->carriedObjects = {{CatalogObjectType::master, 1}, {CatalogObjectType::version, 2}};
    coordinator->add(std::move(copy), CoordinatorTaskType::coreTask);
    auto result = run();
    EXPECT_EQ(result.masterCount().actual, 0);
    EXPECT_EQ(result.masterCount().lost, 1);
    EXPECT_EQ(result.versionCount().actual, 0);
    EXPECT_EQ(result.versionCount().lost, 2);
    EXPECT_EQ(issueNames(result).size(), 1u);

    SetUp();
    std::atomic<int> later{0};
    coordinator->add(std::make_shared<FakeFileTask>("full",
                                                    [](auto&, auto&) -> TaskResultPtr {
                                                        // The error number travels as the last argument next
                                                        // to the text. ENOSPC is the code for a full disk.
                                                        throw FileTaskError(
                                                            "FileSystem error [Failed to copy a file]",
                                                            "a.jpg", "No space left on device",
                                                            "copy of a.jpg: No space left on device", ENOSPC);
                                                    }),
                     CoordinatorTaskType::coreTask);
    coordinator->add(std::make_shared<FakeFileTask>("later",
                                                    [&](auto&, auto&) {
                                                        ++later;
                                                        return BasicTaskResult::defaultSuccess();
                                                    }),
                     CoordinatorTaskType::coreTask);
    EXPECT_THROW(run(), RunEndingFailure);
    EXPECT_EQ(later.load(), 0);
}

TEST_F(DatabasePhaseRunner, runsThePhasesInOrderWithTheirProgress) {
    std::vector<std::string> order;
    // The returned function accepts arguments of any number and type, so one helper serves the
    // file, database and runnable tasks, whose bodies are called with different parameters. It
    // appends without a lock, which is fine as long as these tasks run one after the other.
    auto note = [&order](std::string name) {
        return [&order, name](auto&&...) {
            order.push_back(name);
            return BasicTaskResult::defaultSuccess();
        };
    };
    // Added last phase first, so the expected order can come only from the phase types and not
    // from the order of adding.
    coordinator->add(std::make_shared<FakeRunnableTask>("postfile", note("postfile")),
                     CoordinatorTaskType::postFileTask);
    coordinator->add(std::make_shared<FakeFileTask>("file", note("file")), CoordinatorTaskType::coreTask);
    coordinator->add(std::make_shared<FakeDatabaseTask>("post", note("post")), CoordinatorTaskType::postTask);
    coordinator->add(std::make_shared<FakeDatabaseTask>("core", note("core")), CoordinatorTaskType::coreTask);
    coordinator->add(std::make_shared<FakeInertTask>(), CoordinatorTaskType::coreTask);
    run();

    // The inert task leaves no entry here but still has its share of the progress. The five states
    // are 0 and 0.125 for the two core tasks, 0.25 for the post task, then 0.5 for the file and
    // 0.5 + 0.5 * 1 / 2 = 0.75 for the post-file task, which is counted in both totals.
    EXPECT_EQ(order, (std::vector<std::string>{"core", "post", "file", "postfile"}));
    // total = core 2 + post 1 + post-file 1 = 4; fileTotal = 1 + 1.
    EXPECT_EQ(recorder.progress(), (std::vector<double>{0.0, 0.5 * 1 / 4, 0.5 * 2 / 4, 0.5, 0.75}));
    EXPECT_EQ(recorder.states[3].message, "Copying files 1/1");
    EXPECT_EQ(creator->commitCount(), 3u);
}

// A task and its follow-up stand or fall together across two database files: "bad" succeeds on the
// main database, yet its row goes because its mirror failed on the secondary one.
TEST_F(DatabasePhaseRunner, aFailedFollowUpFailsItsTaskInBothDatabases) {
    auto good = insertTask("good");
    good->followUp =
        CoordinatorTaskList{std::make_shared<FakeDatabaseTask>("mirror", [](Database& db, auto&, auto&) {
            db.execute("INSERT INTO item(value) VALUES ('mirror')");
            // Reports a version and no master, so the follow-up's share of the result can be told
            // from that of its main task: one master from "good", one version from its mirror.
            return BasicTaskResult::make(true, std::nullopt, 1, std::nullopt);
        })};
    auto bad = insertTask("bad");
    bad->followUp = CoordinatorTaskList{
        std::make_shared<FakeDatabaseTask>("mirror bad", [](Database& db, auto&, auto&) -> TaskResultPtr {
            db.execute("INSERT INTO item(value) VALUES ('mirror bad')");
            throw CatalogCreatorError::failedToRunTask("Mirror", "Database error [full]");
        })};
    coordinator->add(good, CoordinatorTaskType::coreTask);
    coordinator->add(bad, CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_EQ(creator->values(), (std::vector<std::string>{"good"}));
    EXPECT_EQ(creator->values(true), (std::vector<std::string>{"mirror"}));
    EXPECT_EQ(result.masterCount().actual, 1);
    EXPECT_EQ(result.versionCount().actual, 1);
    EXPECT_EQ(issueNames(result), (std::vector<std::string>{"Mirror | Database error [full]"}));
}

// What each follow-up filed stays until the last one has run: a later one that throws takes back what
// the earlier ones filed, newest first, and none of their results counts.
TEST_F(DatabasePhaseRunner, aFollowUpThatThrowsTakesBackWhatTheEarlierFollowUpsFiled) {
    std::vector<std::string> takenBack;
    const auto filing = [&takenBack](const std::string& name) {
        return std::make_shared<FakeTypedDatabaseTask>(
            name, [&takenBack, name](Database& db, FakeTaskContext&, TaskFilings& filings) {
                db.execute("INSERT INTO item(value) VALUES (?)", {name});
                // The function given here is the way back: it is called if the filing has to be
                // undone. Recording the name makes the order of the take-back visible.
                filings.filed([&takenBack, name] { takenBack.push_back(name); });
                return BasicTaskResult::make(true, std::nullopt, 1, std::nullopt);
            });
    };
    auto task = insertTask("a");
    // The first two succeed and have rows and filings in place when the third throws. That is the
    // state which has to be undone, in both databases.
    task->followUp = CoordinatorTaskList{
        filing("first"), filing("second"),
        std::make_shared<FakeDatabaseTask>("third", [](Database&, auto&, auto&) -> TaskResultPtr {
            throw CatalogCreatorError::failedToRunTask("Third", "Database error [no]");
        })};
    coordinator->add(task, CoordinatorTaskType::coreTask);
    coordinator->add(insertTask("b"), CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_EQ(takenBack, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(creator->values(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(creator->values(true), std::vector<std::string>{});
    // Both earlier follow-ups answered with one version. Their results are held until the last one
    // is through, so the count stays at 0 and not at 2.
    EXPECT_EQ(result.versionCount().actual, 0);
    EXPECT_EQ(issueNames(result), (std::vector<std::string>{"Third | Database error [no]"}));
}

// A task whose one write is its last statement needs no savepoint of the runner (SQLite undoes the
// statement), unless a follow-up on the secondary database may still fail after it and must take its
// rows back.
TEST_F(DatabasePhaseRunner, theRunnerOpensASavepointOnlyWhereSQLiteCannotUndoTheTaskAlone) {
    struct Case {
        const char* name;
        bool oneStatement;
        bool withSecondary;
        bool runnerSavepoint;
    };
    // The follow-up fails in all three cases, but it runs only where there is a secondary
    // database. In the third case the main row is already written when the follow-up fails, and
    // SQLite no longer undoes a statement that has completed, so the runner's savepoint is needed.
    const Case cases[] = {
        {"a plain task", false, false, true},
        {"a one-statement task", true, false, false},
        {"a one-statement task, with a follow-up that fails", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder caseFolder;
        creator = std::make_shared<FakeDatabaseCreator>(caseFolder.path(), c.withSecondary);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
        auto task = insertTask("task");
        task->oneStatement = c.oneStatement;
        task->followUp = CoordinatorTaskList{
            std::make_shared<FakeDatabaseTask>("mirror", [](Database&, auto&, auto&) -> TaskResultPtr {
                throw CatalogCreatorError::failedToRunTask("Mirror", "Database error [full]");
            })};
        coordinator->add(task, CoordinatorTaskType::coreTask);
        run();
        const auto& statements = *creator->statements;
        EXPECT_EQ(std::count(statements.begin(), statements.end(), "SAVEPOINT quor_savepoint_1") > 0,
                  c.runnerSavepoint);
        // Without a secondary database the follow-up never runs and the row stays.
        EXPECT_EQ(creator->values().size(), c.withSecondary ? 0u : 1u);
    }
}

// A follow-up that is one task writing one statement runs without a savepoint on the secondary
// database; SQLite still undoes that statement when it fails, rows it wrote before failing included, and
// its task fails in both databases.
TEST_F(DatabasePhaseRunner, aFollowUpOfOneStatementRunsWithoutASavepointOfItsOwn) {
    struct Case {
        const char* name;
        int tasks;
        bool oneStatement;
        bool fails;
        bool followUpSavepoint;
    };
    // Two one-statement tasks need the savepoint again: if the second failed, SQLite would undo
    // its statement alone and the row of the first would stay.
    const Case cases[] = {
        {"one plain task", 1, false, false, true},
        {"one one-statement task", 1, true, false, false},
        {"two one-statement tasks", 2, true, false, true},
        {"one one-statement task failing after its first row", 1, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder caseFolder;
        creator = std::make_shared<FakeDatabaseCreator>(caseFolder.path(), true);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
        auto task = insertTask("task");
        task->followUp = CoordinatorTaskList{};
        for (int i = 0; i < c.tasks; ++i) {
            // For x = 1 the query yields 'mirror', and for x = 2 it asks for
            // abs(-9223372036854775808). That value has no positive counterpart in 64 bits, so
            // SQLite raises an integer overflow in the middle of the statement, with one row
            // already inserted.
            auto mirror = std::make_shared<FakeDatabaseTask>(
                "mirror", [fails = c.fails](Database& db, auto&, auto&) -> TaskResultPtr {
                    // Two rows: the second overflows, after the first is in.
                    db.execute(fails ? "INSERT INTO item(value) SELECT CASE x WHEN 2 THEN "
                                       "abs(-9223372036854775807 - 1) ELSE 'mirror' END FROM "
                                       "(SELECT 1 AS x UNION ALL SELECT 2)"
                                     : "INSERT INTO item(value) VALUES ('mirror')");
                    return BasicTaskResult::make(true, std::nullopt, 1, std::nullopt);
                });
            mirror->oneStatement = c.oneStatement;
            task->followUp->push_back(mirror);
        }
        coordinator->add(task, CoordinatorTaskType::coreTask);
        const auto result = run();
        // The secondary database's own statements are examined. On the main database the plain
        // task opens a savepoint anyway, which would hide the difference between the cases.
        const auto& statements = *creator->secondaryStatements;
        EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                                [](const std::string& sql) { return sql.rfind("SAVEPOINT", 0) == 0; }) > 0,
                  c.followUpSavepoint);
        if (c.fails) {
            EXPECT_EQ(creator->values(), std::vector<std::string>{});
            EXPECT_EQ(creator->values(true), std::vector<std::string>{});
            EXPECT_EQ(issueNames(result).size(), 1u);
        } else {
            EXPECT_EQ(creator->values(), std::vector<std::string>{"task"});
            EXPECT_EQ(creator->values(true),
                      std::vector<std::string>(static_cast<std::size_t>(c.tasks), "mirror"));
        }
    }
}

// Pre-tasks that feed only later tasks run just before the first chunk that may reach the core tasks
// filed after them, the last of them after the core tasks; the others still run before everything.
TEST_F(DatabasePhaseRunner, preTasksFeedingLaterTasksRunWithTheChunkThatMayNeedThem) {
    constexpr int kChunk = static_cast<int>(ConversionCoordinator::maximumTasksPerCommit);
    // Pre-tasks may run on several threads at once and append to the same list as the core tasks,
    // so the list is guarded.
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](std::string name) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(name));
    };
    auto pre = [&](const std::string& name, bool feedsLater) {
        auto task = std::make_shared<FakeConcurrentTask>(name, [&note, name](auto&, auto&) {
            note(name);
            return BasicTaskResult::defaultSuccess();
        });
        task->feedsLater = feedsLater;
        coordinator->add(task, CoordinatorTaskType::preTask);
    };
    auto core = [&](int index) {
        coordinator->add(std::make_shared<FakeDatabaseTask>("core",
                                                            [&note, index](Database&, auto&, auto&) {
                                                                note("core " + std::to_string(index));
                                                                return BasicTaskResult::defaultSuccess();
                                                            }),
                         CoordinatorTaskType::coreTask);
    };
    // These core tasks write no rows, so a chunk ends at the task budget alone: tasks 0 to kChunk
    // - 1, then kChunk to 2 * kChunk - 1. The second pre-task is filed after core task kChunk + 4,
    // inside the second chunk, and so must run before that whole chunk. The setup needs a task
    // budget above 5.
    pre("for the first chunk", true);
    for (int i = 0; i < kChunk + 5; ++i)
        core(i);
    pre("for the second chunk", true);
    for (int i = kChunk + 5; i < 2 * kChunk; ++i)
        core(i);
    pre("after the core tasks", true);
    // Filed last and not marked as feeding later tasks, yet expected first. Its place in the queue
    // does not matter, because such pre-tasks run ahead of the core phase.
    pre("up front", false);
    coordinator->add(std::make_shared<FakeDatabaseTask>("post",
                                                        [&note](Database&, auto&, auto&) {
                                                            note("post");
                                                            return BasicTaskResult::defaultSuccess();
                                                        }),
                     CoordinatorTaskType::postTask);
    run();

    // A name that is missing yields the size of the list, one past the last index, so the
    // comparison for "post" fails if it did not run.
    const auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // 2 * kChunk core tasks, four pre-tasks and one post task. Checked with ASSERT because the
    // entries 0 and 1 are read next.
    ASSERT_EQ(order.size(), static_cast<std::size_t>(2 * kChunk + 5));
    EXPECT_EQ(order[0], "up front");
    EXPECT_EQ(order[1], "for the first chunk");
    EXPECT_EQ(at("for the second chunk"), at("core " + std::to_string(kChunk)) - 1);
    EXPECT_EQ(at("after the core tasks"), at("post") - 1);
    EXPECT_EQ(at("post"), static_cast<std::ptrdiff_t>(order.size()) - 1);
    // Two chunks of core tasks and one for the post task. The pre-tasks add no commit of their
    // own.
    EXPECT_EQ(creator->commitCount(), 3u);
}

// The follow-ups of a chunk share one transaction of the secondary database: a failed one takes back
// only its own rows, and a chunk that ends the run takes back the follow-ups of its earlier tasks.
TEST_F(DatabasePhaseRunner, followUpsCommitAndRollBackWithTheirChunk) {
    // Builds a task with one mirror. The mirror inserts its row before it fails, so there is
    // something to take back in the secondary database; without a failure the pointer is null and
    // the mirror succeeds.
    const auto mirrored = [](const std::string& name, std::exception_ptr failure = nullptr) {
        auto task = insertTask(name);
        task->followUp = CoordinatorTaskList{std::make_shared<FakeDatabaseTask>(
            "mirror " + name, [name, failure](Database& db, auto&, auto&) -> TaskResultPtr {
                db.execute("INSERT INTO item(value) VALUES (?)", {"mirror " + name});
                if (failure)
                    std::rethrow_exception(failure);
                return BasicTaskResult::make(true, std::nullopt, 1, std::nullopt);
            })};
        return task;
    };
    coordinator->add(mirrored("a"), CoordinatorTaskType::coreTask);
    coordinator->add(
        mirrored("full", std::make_exception_ptr(DatabaseError(SQLITE_FULL, "database or disk is full"))),
        CoordinatorTaskType::coreTask);
    EXPECT_THROW(run(), RunEndingFailure);
    // "a" and its mirror had both succeeded. They go because the run ended before their chunk was
    // committed, and the two databases have to agree on that.
    EXPECT_EQ(creator->values(), std::vector<std::string>{});
    EXPECT_EQ(creator->values(true), std::vector<std::string>{});

    // Starts over for the milder failure. The first run left no rows in either database, so the
    // lists below hold the second run's work alone.
    SetUp();
    coordinator->add(mirrored("a"), CoordinatorTaskType::coreTask);
    coordinator->add(mirrored("b", std::make_exception_ptr(CatalogCreatorError::failedToRunTask("B", "no"))),
                     CoordinatorTaskType::coreTask);
    coordinator->add(mirrored("c"), CoordinatorTaskType::coreTask);
    run();
    EXPECT_EQ(creator->values(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(creator->values(true), (std::vector<std::string>{"mirror a", "mirror c"}));
}

TEST_F(DatabasePhaseRunner, aFailedCommitEndsTheRun) {
    // A deferred foreign-key violation makes the COMMIT fail.
    {
        // A connection of the test's own, closed at the end of the block, before the run opens the
        // database.
        Database db(creator->mainPath);
        db.execute("CREATE TABLE parent(id INTEGER PRIMARY KEY)");
        // The deferred constraint lets the insert of 42 pass, although no such parent exists, and
        // is checked at the COMMIT. The task itself therefore succeeds and the failure comes from
        // the commit.
        db.execute("CREATE TABLE child(pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    }
    coordinator->add(std::make_shared<FakeDatabaseTask>("orphan",
                                                        [](Database& db, auto&, auto&) {
                                                            db.execute("INSERT INTO child(pid) VALUES (42)");
                                                            return BasicTaskResult::make(
                                                                true, 1, std::nullopt, std::nullopt);
                                                        }),
                     CoordinatorTaskType::coreTask);
    coordinator->add(insertTask("post"), CoordinatorTaskType::postTask);
    // The rest of its phase would be missing from the catalog: nothing after it runs.
    EXPECT_THROW(run(), RunEndingFailure);
    // The orphan task does not write to item, so what this shows is that the post task did not
    // run.
    EXPECT_EQ(creator->values(), std::vector<std::string>{});
    EXPECT_TRUE(logged("Core task sequence stopped the run"));
}

// Every database task runs in the shared frame: a failure of any kind leaves neither its rows nor what
// it filed for later tasks, a failure that keeps its work says so, and a task whose database error
// took the transaction with it ends the run with that error's text.
TEST_F(DatabasePhaseRunner, theFrameTakesBackTheRowsAndFilingsOfAFailedTask) {
    enum class Ending { success, failedResult, keptFailedResult, thrown };
    struct Case {
        const char* name;
        Ending ending;
        bool rowAndFilingKept;
        std::vector<std::string> issues;
    };
    // The difference between the second and third case is a flag on the task and not its result:
    // both answer with the same failure and the same issue, but one of them asks for its work to
    // be kept.
    const Case cases[] = {
        {"a success keeps both", Ending::success, true, {}},
        {"a failed result keeps neither", Ending::failedResult, false, {"Planted | Database error [x]"}},
        {"a failed result that keeps its work keeps both",
         Ending::keptFailedResult,
         true,
         {"Planted | Database error [x]"}},
        {"a task that throws keeps neither", Ending::thrown, false, {"Planted | disk on fire"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder caseFolder;
        creator = std::make_shared<FakeDatabaseCreator>(caseFolder.path(), true);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
        GenericEntityGenerator generator;
        coordinator->add(insertTask("before"), CoordinatorTaskType::coreTask);
        auto planted = std::make_shared<FakeTypedDatabaseTask>(
            "Planted", [&](Database& db, FakeTaskContext&, TaskFilings& filings) -> TaskResultPtr {
                db.execute("INSERT INTO item(value) VALUES ('planted')");
                // Both go through the filings and not straight to the generator and the
                // coordinator. That is what lets a failure remove the entity and the row id again
                // together with the row.
                filings.filed(generator, *generator.createEntity("planted", "item"));
                filings.registerRowId(*coordinator, "planted", 7);
                switch (c.ending) {
                case Ending::success:
                    return BasicTaskResult::make(true, 1, std::nullopt, std::nullopt);
                case Ending::failedResult:
                case Ending::keptFailedResult:
                    return BasicTaskResult::failure("Planted", "Database error [x]", std::nullopt);
                case Ending::thrown:
                    break;
                }
                // Reached only through the thrown case, since the others return inside the switch.
                // By then the row, the entity and the row id are all in place.
                throw std::runtime_error("disk on fire");
            });
        planted->keepsWork = c.ending == Ending::keptFailedResult;
        coordinator->add(planted, CoordinatorTaskType::coreTask);
        coordinator->add(insertTask("after"), CoordinatorTaskType::coreTask);
        const auto result = run();
        const std::vector<std::string> kept{"before", "planted", "after"};
        const std::vector<std::string> dropped{"before", "after"};
        EXPECT_EQ(creator->values(), c.rowAndFilingKept ? kept : dropped);
        // The row, the entity and the row id are checked against the same flag: a later task that
        // found an entity or an id without its row would refer to something that is not in the
        // catalog.
        EXPECT_EQ(generator.entity("planted", "item").has_value(), c.rowAndFilingKept);
        EXPECT_EQ(coordinator->rowId("planted").has_value(), c.rowAndFilingKept);
        EXPECT_EQ(issueNames(result), c.issues);
    }
}

TEST_F(DatabasePhaseRunner, aTaskOfAnotherWriterFailsWithoutWriting) {
    struct OtherContext final : CoordinatorTaskContext {
        std::string description() const override { return "Other"; }
    };
    // A task typed for another context than the one this creator's run passes. The insert is there
    // to be missed: were runTask called in spite of the mismatch, 'other' would be in the table.
    struct OtherTask final : TypedDatabaseTask<OtherContext> {
        std::string description() const override { return "Other task"; }
        TaskResultPtr runTask(Database& db, OtherContext&, TaskFilings&, ConversionCoordinator&) override {
            db.execute("INSERT INTO item(value) VALUES ('other')");
            return BasicTaskResult::defaultSuccess();
        }
    };
    coordinator->add(std::make_shared<OtherTask>(), CoordinatorTaskType::coreTask);
    const auto result = run();
    EXPECT_EQ(creator->values(), std::vector<std::string>{});
    EXPECT_EQ(issueNames(result), std::vector<std::string>{"Other task | Internal error [wrong Context]"});
}

// The harder case for the take-back: the savepoint that would normally undo the task is gone with
// its transaction. The run has to end with the error that caused this, and not with one from the
// attempt to roll back afterwards.
TEST_F(DatabasePhaseRunner, aTaskThatLostTheTransactionEndsTheRunNamingItsError) {
    GenericEntityGenerator generator;
    coordinator->add(insertTask("before"), CoordinatorTaskType::coreTask);
    coordinator->add(std::make_shared<FakeTypedDatabaseTask>(
                         "Planted",
                         [&](Database& db, FakeTaskContext&, TaskFilings& filings) -> TaskResultPtr {
                             filings.filed(generator, *generator.createEntity("planted", "item"));
                             // What SQLite does after a full disk: the whole transaction is gone, savepoints
                             // too.
                             db.execute("ROLLBACK");
                             throw DatabaseError(SQLITE_FULL, "database or disk is full");
                         }),
                     CoordinatorTaskType::coreTask);
    coordinator->add(insertTask("after"), CoordinatorTaskType::coreTask);
    try {
        run();
        FAIL() << "the run went on";
    } catch (const RunEndingFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("full"), std::string::npos) << failure.what();
    }
    EXPECT_EQ(creator->values(), std::vector<std::string>{});
    // The rows went with the transaction, but the entity lives outside the database and has to be
    // removed through the filings.
    EXPECT_FALSE(generator.entity("planted", "item"));
}

// A task that files the rows it inserts runs without a savepoint; when it fails, in any way, its
// filings delete its rows and leave those of the chunk's other tasks.
TEST_F(DatabasePhaseRunner, aTaskTakingBackItsRowsRunsWithoutASavepoint) {
    enum class Ending { success, failedResult, thrown };
    for (const Ending ending : {Ending::success, Ending::failedResult, Ending::thrown}) {
        SCOPED_TRACE(static_cast<int>(ending));
        TestFolder caseFolder;
        creator = std::make_shared<FakeDatabaseCreator>(caseFolder.path(), false);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
        auto task = std::make_shared<FakeTypedDatabaseTask>(
            "Rows", [ending](Database& db, FakeTaskContext&, TaskFilings& filings) -> TaskResultPtr {
                for (const char* value : {"one", "two"}) {
                    db.execute("INSERT INTO item(value) VALUES (?)", {value});
                    // The row id must be read right after its insert, as the next insert on the
                    // connection replaces it. Filing the rows one by one lets a failure delete
                    // these two and leave "before" alone, which a rollback of the chunk could not
                    // do.
                    filings.insertedRow(db, "item", db.lastInsertedRowID());
                }
                if (ending == Ending::thrown)
                    throw CatalogCreatorError::failedToRunTask("Rows", "Database error [refused]");
                return ending == Ending::failedResult
                           ? BasicTaskResult::failure("Rows", "refused", std::nullopt)
                           : BasicTaskResult::defaultSuccess();
            });
        // Tells the runner that the task removes its own rows on failure, so no savepoint is
        // opened for it. A task that sets this without filing its rows would leave them behind.
        task->takesBackRows = true;
        coordinator->add(insertTask("before"), CoordinatorTaskType::coreTask);
        coordinator->add(task, CoordinatorTaskType::coreTask);
        coordinator->add(insertTask("after"), CoordinatorTaskType::coreTask);
        run();
        const auto& statements = *creator->statements;
        // The two plain tasks' savepoints only.
        EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                                [](const std::string& sql) { return sql.rfind("SAVEPOINT", 0) == 0; }),
                  2);
        EXPECT_EQ(creator->values(), ending == Ending::success
                                         ? (std::vector<std::string>{"before", "one", "two", "after"})
                                         : (std::vector<std::string>{"before", "after"}));
    }
}

// The same single insert is run with and without the flag. The row must arrive both times, and the
// savepoint count of 1 or 0 shows that the flag alone decides.
TEST_F(DatabasePhaseRunner, aOneStatementTaskRunsWithoutASavepointOfItsOwn) {
    for (const bool oneStatement : {false, true}) {
        SCOPED_TRACE(oneStatement);
        TestFolder caseFolder;
        creator = std::make_shared<FakeDatabaseCreator>(caseFolder.path(), false);
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
        auto task = std::make_shared<FakeTypedDatabaseTask>(
            "One", [](Database& db, FakeTaskContext&, TaskFilings&) -> TaskResultPtr {
                db.execute("INSERT INTO item(value) VALUES ('one')");
                return BasicTaskResult::defaultSuccess();
            });
        task->oneStatement = oneStatement;
        coordinator->add(task, CoordinatorTaskType::coreTask);
        run();
        const auto savepoints =
            std::count_if(creator->statements->begin(), creator->statements->end(),
                          [](const std::string& sql) { return sql.rfind("SAVEPOINT", 0) == 0; });
        EXPECT_EQ(savepoints, oneStatement ? 0 : 1);
        EXPECT_EQ(creator->values(), std::vector<std::string>{"one"});
    }
}

// An entity filed when its rows are written: taken back alone when the write answers false or throws
// (what the write filed stays the task's), kept otherwise behind what the write filed, so that the
// task's take-back removes it first.
TEST(TaskFilingsWhenWritten, anUnwrittenEntityGoesAloneAndAWrittenOneIsTakenBackFirst) {
    enum class Write { succeeds, answersFalse, throws };
    for (const Write outcome : {Write::succeeds, Write::answersFalse, Write::throws}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        Database db(Database::inMemoryPath);
        const std::array<GenericEntityTable, 1> tables{{{"ROWS", "id"}}};
        GenericEntityGenerator generator(db, tables);
        // Asks the generator itself, so it tells whether the entity can be found at that very
        // moment, also when called from inside a take-back.
        const auto findable = [&] { return generator.entity("photo", std::string("ROWS")).has_value(); };
        TaskFilings filings;
        std::vector<std::string> takenBack;
        const auto entity = *generator.createEntity("photo", "ROWS");
        bool answered = false;
        try {
            answered = filings.filedWhenWritten(generator, entity, [&] {
                // Filed before the outcome of the write is known, so this filing is present in all
                // three cases. When it is undone it notes whether the entity could still be found,
                // which is how the order of the take-back is observed.
                filings.filed([&] { takenBack.push_back(findable() ? "row, entity findable" : "row"); });
                if (outcome == Write::throws)
                    throw std::runtime_error("disk gone");
                return outcome == Write::succeeds;
            });
        } catch (const std::runtime_error&) {
        }
        // When the write throws, the exception leaves filedWhenWritten before the assignment, so
        // answered keeps its initial false.
        EXPECT_EQ(answered, outcome == Write::succeeds);
        EXPECT_EQ(findable(), outcome == Write::succeeds);
        EXPECT_TRUE(takenBack.empty());
        // The write's own filing makes 1; the entity's is added as a second only when the write
        // succeeded.
        EXPECT_EQ(filings.size(), outcome == Write::succeeds ? 2u : 1u);

        filings.takeBack("test");
        // After a successful write the entity was filed last and is undone first, so the row's
        // take-back finds it gone and records "row". The opposite order would record "row, entity
        // findable". In the other two cases the entity had been removed before.
        EXPECT_EQ(takenBack, std::vector<std::string>{"row"});
        EXPECT_FALSE(findable());
    }
}

} // namespace
} // namespace quor

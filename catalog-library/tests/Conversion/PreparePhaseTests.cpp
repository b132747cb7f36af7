/*
 * Runs rxPrepare with fake readers and a fake coordinator and checks what it leaves behind: the
 * progress reports, the coordinator's source view and the captured log. The helper prepare() keeps
 * the returned flag together with the reports, and fractions() reduces those to numbers that
 * compare as one list. Cancellation is raised before the call, during the versions read and
 * between reading and registration, to pin down who consumes the request and what stays in the
 * view. The last test leaves rxPrepare aside and subscribes directly to the cold streams that read
 * masters and video versions.
 */
#include "catalog-library/Catalogs/Conversion/CatalogHelperRx.h"
#include "catalog-library/Catalogs/Conversion/ReaderPreparation.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using testing::FakeConversionCoordinator;
using testing::FakeFullReader;
using testing::FakeMaster;
using testing::FakeMastersReader;
using testing::FakeVersion;
using testing::FakeVideo;
using testing::FakeVideoVersion;

struct Run {
    bool result = false;
    std::vector<CatalogReadingProgress> reports;
};

Run prepare(const std::shared_ptr<CatalogHelper>& reader,
            const std::shared_ptr<ConversionCoordinator>& coordinator) {
    Run run;
    // The observer writes into the local run by reference, so the reports have to arrive while
    // rxPrepare is still running.
    Observer<CatalogReadingProgress> observer(
        [&](const CatalogReadingProgress& p) { run.reports.push_back(p); });
    run.result = rxPrepare(reader, coordinator, observer);
    return run;
}

// A report without a progress value becomes -1, which no real fraction can equal, so it shows up
// in a comparison instead of passing for 0.
std::vector<double> fractions(const Run& run) {
    std::vector<double> values;
    for (const auto& r : run.reports)
        values.push_back(r.progress.value_or(-1));
    return values;
}

// Two masters stand against one item of each other kind, so a count of 2 can only come from the
// masters. No version names m2.
std::shared_ptr<FakeFullReader> fullReader() {
    auto reader = std::make_shared<FakeFullReader>();
    reader->_masters = {std::make_shared<FakeMaster>("m1", "a.jpg"),
                        std::make_shared<FakeMaster>("m2", "b.jpg")};
    reader->_versions = {std::make_shared<FakeVersion>("v1", "m1", true)};
    reader->_videos = {std::make_shared<FakeVideo>("vid1")};
    reader->_videoVersions = {std::make_shared<FakeVideoVersion>("vv1", "vid1", true)};
    return reader;
}

class PreparePhase : public ::testing::Test {
protected:
    // The tests compare message texts and the whole log list word for word. A table loaded by
    // another suite in the same process, or log entries left by an earlier test, would change
    // both.
    void SetUp() override {
        setLocalizationTable({});
        capture = testing::catalogLogCapture();
        capture->clear();
    }
    std::shared_ptr<MemoryLogDestination> capture;
};

TEST_F(PreparePhase, readsEveryKindInOrderWithItsProgressAndHandsTheViewOverAtTheEnd) {
    auto reader = fullReader();
    auto coordinator = std::make_shared<FakeConversionCoordinator>();
    std::vector<std::string> order;
    // The hooks look at the coordinator's view from inside the reads. Both expect a size of 0
    // although masters, and later versions, have been read by then: registration waits until every
    // read is done.
    reader->onReadVersions = [&] {
        order.push_back("versions read, masters in the view: " +
                        std::to_string(coordinator->source().masterIndex().size()));
    };
    reader->onReadVideos = [&] {
        order.push_back("videos read, versions in the view: " +
                        std::to_string(coordinator->source().versionIndex().size()));
    };
    auto run = prepare(reader, coordinator);

    EXPECT_TRUE(run.result);
    // Each fraction goes out before its read starts: 0.0 for the start, 0.05 for masters, 0.4 for
    // versions, 0.8 for videos and 0.9 for video versions. No 1.0 follows at the end.
    EXPECT_EQ(fractions(run), (std::vector<double>{0.0, 0.05, 0.4, 0.8, 0.9}));
    EXPECT_EQ(run.reports[0].message, "Starting the conversion…");
    EXPECT_EQ(run.reports[4].message, "Reading all video versions…");
    EXPECT_EQ(order, (std::vector<std::string>{"versions read, masters in the view: 0",
                                               "videos read, versions in the view: 0"}));
    EXPECT_TRUE(coordinator->source().isRead());
    EXPECT_EQ(coordinator->source().masterIndex().size(), 2u);
    EXPECT_EQ(coordinator->source().videoIndex().count("vid1"), 1u);
    EXPECT_EQ(coordinator->source().videoVersionIndex().count("vv1"), 1u);
    EXPECT_EQ(capture->messages(), (std::vector<std::string>{"CatalogHelper [RX] prepared with flag : true",
                                                             "The coordinator completed the preparation"}));
    auto records = capture->records();
    EXPECT_EQ(records[0].level, LogLevel::debug);
    EXPECT_EQ(records[1].level, LogLevel::info);
    // The recorded name carries argument labels that __func__ would not give, so it is a fixed
    // text to keep in step with this one.
    EXPECT_EQ(records[1].function, "rxPrepare(withCoordinator:observable:)");
}

// Kinds the reader does not offer are skipped together with their reports, so the list ends at
// 0.05 and the run still succeeds.
TEST_F(PreparePhase, aReaderWithMastersOnlyReportsTwiceAndRegistersMasters) {
    auto reader = std::make_shared<FakeMastersReader>();
    // The later of two masters with one identifier is the one registered.
    auto first = std::make_shared<FakeMaster>("same", "first.jpg");
    auto second = std::make_shared<FakeMaster>("same", "second.jpg");
    reader->_masters = {first, second};
    auto coordinator = std::make_shared<FakeConversionCoordinator>();
    auto run = prepare(reader, coordinator);

    EXPECT_TRUE(run.result);
    EXPECT_EQ(fractions(run), (std::vector<double>{0.0, 0.05}));
    ASSERT_EQ(coordinator->source().masterIndex().size(), 1u);
    // Compares pointers, so the index must hold the reader's own object and not an equal copy.
    EXPECT_EQ(coordinator->source().masterIndex().at("same"), second);
    EXPECT_TRUE(coordinator->source().versionIndex().empty());
    EXPECT_TRUE(coordinator->source().videoVersionIndex().empty());
}

TEST_F(PreparePhase, aReaderWithoutMastersReportsOnceAndFails) {
    auto reader = std::make_shared<testing::FakeCatalogHelper>();
    auto run = prepare(reader, std::make_shared<FakeConversionCoordinator>());
    EXPECT_FALSE(run.result);
    EXPECT_EQ(fractions(run), (std::vector<double>{0.0}));
    // A reader without masters fails silently, unlike a cancelled read, which logs an error.
    EXPECT_TRUE(capture->messages().empty());
}

TEST_F(PreparePhase, aCancellationBeforeTheCallIsConsumedAndNothingIsRead) {
    auto reader = fullReader();
    auto coordinator = std::make_shared<FakeConversionCoordinator>();
    int handlerCalls = 0;
    // The handler does not run here. It waits until the request is consumed, which rxPrepare does
    // before the first read.
    coordinator->cancel([&] { ++handlerCalls; });
    auto run = prepare(reader, coordinator);

    EXPECT_FALSE(run.result);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_FALSE(coordinator->isCancelled());
    EXPECT_EQ(reader->mastersReadCount, 0);
    EXPECT_EQ(fractions(run), (std::vector<double>{0.0}));
    // The handler was replaced: honouring again runs nothing.
    coordinator->raiseFlagOnly();
    EXPECT_TRUE(coordinator->consumeCancellationRequest());
    EXPECT_EQ(handlerCalls, 1);
}

TEST_F(PreparePhase, aCancellationDuringTheVersionsReadFailsWithTheReadsDetail) {
    auto reader = fullReader();
    auto coordinator = std::make_shared<FakeConversionCoordinator>();
    int handlerCalls = 0;
    reader->onReadVersions = [&] { coordinator->cancel([&] { ++handlerCalls; }); };
    auto run = prepare(reader, coordinator);

    EXPECT_FALSE(run.result);
    // The masters read before the cancellation are not kept.
    EXPECT_TRUE(coordinator->source().masterIndex().empty());
    EXPECT_FALSE(coordinator->source().masters());
    // The versions phase had already announced itself with 0.4 when the request came; 0.8 and 0.9
    // never follow.
    EXPECT_EQ(fractions(run), (std::vector<double>{0.0, 0.05, 0.4}));
    // The read leaves the coordinator's request to the caller.
    EXPECT_TRUE(coordinator->isCancelled());
    EXPECT_EQ(handlerCalls, 0);
    ASSERT_EQ(capture->records().size(), 1u);
    EXPECT_EQ(capture->records()[0].level, LogLevel::error);
    // The text has three parts: the preparation's own sentence, the description of the error, and
    // the detail that names the phase that stopped.
    EXPECT_EQ(capture->messages()[0],
              "The coordinator failed to prepare the data because of error: The operation was "
              "cancelled: Versions building was cancelled");
}

// A coordinator whose request only the registration step sees (it is set between the read's own
// check and the registration, as a cancel from another thread can be).
class LateCancellingCoordinator : public FakeConversionCoordinator {
public:
    // Hides the request from the reads. Consuming it must not depend on this answer, or the
    // registration step would miss it too.
    bool isCancelled() const override { return false; }
};

TEST_F(PreparePhase, aCancellationBetweenPhasesIsConsumedByTheRegistrationStep) {
    auto reader = fullReader();
    auto coordinator = std::make_shared<LateCancellingCoordinator>();
    int handlerCalls = 0;
    reader->onReadVersions = [&] { coordinator->cancel([&] { ++handlerCalls; }); };
    auto run = prepare(reader, coordinator);

    EXPECT_FALSE(run.result);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_FALSE(coordinator->isCancelled());
    // Registration is all or nothing: every read finished, yet the view gets no masters and does
    // not count as read.
    EXPECT_TRUE(coordinator->source().masterIndex().empty());
    EXPECT_FALSE(coordinator->source().isRead());
    ASSERT_EQ(capture->messages().size(), 1u);
    // The detail says "Preparation" where a stopped read says "Versions building", which shows
    // that the registration step ended this run.
    EXPECT_EQ(capture->messages()[0],
              "The coordinator failed to prepare the data because of error: The operation was "
              "cancelled: Preparation was cancelled");
}

TEST(ReactiveReads, readAgainOnEverySubscriptionAndFailWhenCancelledOrGone) {
    auto reader = fullReader();
    auto cancellation = std::make_shared<FakeConversionCoordinator>();
    auto stream = rxReadAllMasters(reader, cancellation);
    EXPECT_EQ(reader->mastersReadCount, 0); // cold: nothing read before a subscriber arrives
    std::size_t delivered = 0;
    bool completed = false;
    stream.subscribe([&](const HasMasters::Masters& list) { delivered = list.size(); }, {},
                     [&] { completed = true; });
    stream.subscribe([](const HasMasters::Masters&) {});
    EXPECT_EQ(delivered, 2u);
    EXPECT_TRUE(completed);
    EXPECT_EQ(reader->mastersReadCount, 2);

    // The stream was made before this call, so it has to look at the request on each subscription
    // and not when it is built.
    cancellation->cancel({});
    std::string failure;
    stream.subscribe([](const HasMasters::Masters&) { FAIL(); },
                     [&](std::exception_ptr e) {
                         try {
                             std::rethrow_exception(e);
                         } catch (const CoreError& error) {
                             // The payload is the bare detail, without the "The operation was
                             // cancelled" part that the logged text puts before it.
                             failure = *error.payload();
                         }
                     });
    EXPECT_EQ(failure, "Masters building was cancelled");
    EXPECT_EQ(reader->mastersReadCount, 3); // the reader was still called once

    auto videos = rxReadAllVideoVersions(reader, nullptr);
    // Neither stream keeps the reader alive, so this releases it. Subscribing then ends in an
    // instanceMissing error, not in an empty list.
    reader.reset();
    bool missing = false;
    videos.subscribe([](const HasVideoVersions::VideoVersions&) { FAIL(); },
                     [&](std::exception_ptr e) {
                         try {
                             std::rethrow_exception(e);
                         } catch (const CoreError& error) {
                             missing = error.code() == CoreError::Code::instanceMissing;
                         }
                     });
    EXPECT_TRUE(missing);
}

} // namespace
} // namespace quor

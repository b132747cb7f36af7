// Every way an export run ends, through a writer of four passes that does nothing but what a case asks
// of it: the stream ends exactly once with the right terminal event, the end state is published once
// after the start, the completion handler runs once (a failed run's result says first what ended it),
// what a failed or cancelled run made is taken back, a cancellation is cleared, and no pass runs after
// the one that stopped the run.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quor {
namespace {

using namespace quor::testing;

constexpr int kPasses = 4;

// A source that says how much it holds, as the default result needs (from the info the preparation
// reads).
class CountedReader : public FakeMastersReader {
public:
    bool withCounts = true;
    CatalogInfo getInfo() override {
        CatalogInfo info(CatalogType::Aperture, std::nullopt);
        if (withCounts) {
            info.photoCount = CatalogPhotoCount{};
            info.photoCount->jpegMasterCount = 3;
            info.photoCount->versionCount = 3;
            info.videoCount = CatalogVideoCount{};
        }
        return info;
    }
};

// What a pass does when its turn comes.
enum class Act { nothing, cancelBefore, cancelInside, cancelAfterLastCheck, fail, throwOther };

class PassWriter final : public FakeCreatorBase {
public:
    std::vector<Act> acts = std::vector<Act>(kPasses, Act::nothing);
    std::vector<int> ran;         // the passes that started
    std::vector<int> pastCheck;   // the passes that went on after their own cancellation check
    bool refuseToStart = false;   // exportPasses() throws
    std::function<void()> cancel; // asks the coordinator to cancel
    int discarded = 0;            // discardOutput() calls

    void discardOutput() override { ++discarded; }

protected:
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override {
        return CatalogCreator::makeExportResult(coordinator);
    }
    CreatorRunMessages exportMessages() const override { return {"Starting", "Finished"}; }
    CreatorPasses exportPasses(CreatorRun&) override {
        if (refuseToStart)
            throw CatalogCreatorError::invalidParameter("no generator");
        CreatorPasses passes;
        for (int k = 0; k < kPasses; ++k)
            passes.push_back({"pass " + std::to_string(k), [this, k](CreatorRun& run) { runPass(k, run); }});
        return passes;
    }
    void addClosingIssues(CreatorRun& run) override {
        run.result().addIssue(CatalogCreatorIssueCategory::catalogUsage,
                              CatalogCreatorIssueSubCategory::info("closing"),
                              CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "Library"));
    }
    void runPhases(CreatorRun&) override {}

private:
    void runPass(int k, CreatorRun& run) {
        ran.push_back(k);
        switch (acts[k]) {
        case Act::nothing:
            break;
        case Act::cancelBefore: // the cancel comes at the end of the pass before: the run's check sees it
        case Act::cancelAfterLastCheck:
            cancel();
            break;
        case Act::cancelInside:
            cancel();
            run.checkCancelled();
            break;
        case Act::fail:
            throw CatalogCreatorError::cannotCreateDestination("the disk is full");
        case Act::throwOther:
            throw std::runtime_error("the reader went away");
        }
        pastCheck.push_back(k);
    }
};

class CreatorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        setMainExecutor(executor);
    }
    void TearDown() override { setMainExecutor(nullptr); }

    struct Ending {
        std::vector<CatalogCreationState> states;
        int completions = 0;
        int errors = 0;
        std::exception_ptr error;
        int handed = 0;
        std::optional<CatalogCreatorResult> result;
        int cancelCompletions = 0;
        bool stillCancelled = false;
    };

    Ending run(PassWriter& writer, const std::shared_ptr<CountedReader>& reader) {
        Ending ending;
        auto coordinator =
            ConversionCoordinator::make(reader, std::shared_ptr<CatalogCreator>(&writer, [](auto*) {}));
        // The writer runs on what the preparation read.
        EXPECT_TRUE(readSource(coordinator));
        writer.cancel = [&] { coordinator->cancel([&] { ++ending.cancelCompletions; }); };
        coordinator
            ->exportCatalog([&](const CatalogCreatorResult& result) {
                ++ending.handed;
                ending.result = result;
            })
            .subscribe([&](const CatalogCreationState& state) { ending.states.push_back(state); },
                       [&](std::exception_ptr error) {
                           ++ending.errors;
                           ending.error = error;
                       },
                       [&] { ++ending.completions; });
        EXPECT_EQ(ending.handed, 0) << "the handler runs on the main queue, later";
        executor->drain();
        ending.stillCancelled = coordinator->isCancelled();
        return ending;
    }

    static std::optional<CatalogCreatorError::Code> codeOf(std::exception_ptr error) {
        if (const auto creatorError = errorAs<CatalogCreatorError>(error))
            return creatorError->code();
        return std::nullopt;
    }
    static int endStates(const std::vector<CatalogCreationState>& states) {
        int count = 0;
        for (const auto& state : states)
            count += state.message == "Finished" && state.mainProgress == 1.0;
        return count;
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
};

TEST_F(CreatorRunTest, everyExitEndsTheStreamOnceInOnePlace) {
    enum class End { completed, cancelled, failed };
    struct Case {
        std::string name;
        int at; // the pass that acts
        Act act;
        End end;
        std::optional<CatalogCreatorError::Code> error;
        int lastRun;       // the last pass that started
        bool actingGoesOn; // the acting pass went on past its act
    };
    std::vector<Case> cases = {
        {"complete", 0, Act::nothing, End::completed, std::nullopt, kPasses - 1, true}};
    for (int k = 0; k < kPasses; ++k) {
        const std::string at = " at pass " + std::to_string(k);
        cases.push_back({"fail" + at, k, Act::fail, End::failed,
                         CatalogCreatorError::Code::cannotCreateDestination, k, false});
        cases.push_back({"throw" + at, k, Act::throwOther, End::failed,
                         CatalogCreatorError::Code::cannotRunCreationSequence, k, false});
        cases.push_back({"cancel inside" + at, k, Act::cancelInside, End::cancelled,
                         CatalogCreatorError::Code::cancelled, k, false});
        // Asked at the end of pass k: pass k + 1 never starts (after the last pass: the finishing
        // check sees it).
        cases.push_back({"cancel before pass " + std::to_string(k + 1), k, Act::cancelBefore, End::cancelled,
                         CatalogCreatorError::Code::cancelled, k, true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassWriter writer;
        writer.acts[c.at] = c.act;
        const Ending ending = run(writer, std::make_shared<CountedReader>());

        EXPECT_EQ(ending.completions + ending.errors, 1);
        EXPECT_EQ(ending.completions, c.end == End::completed ? 1 : 0);
        EXPECT_EQ(codeOf(ending.error), c.error);
        if (c.act == Act::throwOther) {
            EXPECT_EQ(errorAs<CatalogCreatorError>(ending.error)->reason(), "the reader went away");
        }
        // Started, then ended once, the end last.
        ASSERT_GE(ending.states.size(), 2u);
        EXPECT_EQ(ending.states.front().message, "Starting");
        EXPECT_EQ(ending.states.front().mainProgress, 0.0);
        EXPECT_EQ(endStates(ending.states), 1);
        EXPECT_EQ(ending.states.back().message, "Finished");
        // Nothing runs after the pass that stopped the run.
        ASSERT_FALSE(writer.ran.empty());
        EXPECT_EQ(writer.ran.back(), c.lastRun);
        EXPECT_EQ(writer.ran.size(), static_cast<std::size_t>(c.lastRun + 1));
        EXPECT_EQ(std::count(writer.pastCheck.begin(), writer.pastCheck.end(), c.at) == 1, c.actingGoesOn);
        // The result reaches the handler whatever the end; a failed run's names what ended it.
        EXPECT_EQ(ending.handed, 1);
        EXPECT_EQ(writer.discarded, c.end == End::completed ? 0 : 1);
        if (ending.result) {
            EXPECT_EQ(ending.result->isCancelled, c.end == End::cancelled);
            EXPECT_EQ(ending.result->failure().has_value(), c.end == End::failed);
            if (c.act == Act::throwOther) {
                EXPECT_NE(ending.result->failure()->find("the reader went away"), std::string::npos);
                EXPECT_EQ(ending.result->description().rfind("[Failed]: ", 0), 0u);
            }
            EXPECT_EQ(ending.result->masterCount().expected, 3);
            // The closing issues (and the timing summary) belong to a finished run only.
            EXPECT_EQ(ending.result->issueCount(CatalogCreatorIssueCategory::catalogUsage,
                                                CatalogCreatorIssueSubCategory::info("closing")),
                      c.end == End::completed ? 1u : 0u);
            EXPECT_EQ(ending.result->issueCounts(CatalogCreatorIssueCategory::timing).second > 0,
                      c.end == End::completed);
        }
        EXPECT_EQ(ending.cancelCompletions, c.end == End::cancelled ? 1 : 0);
        EXPECT_FALSE(ending.stillCancelled) << "the run that honours a cancellation clears it";
    }
}

TEST_F(CreatorRunTest, aCancellationBeforeTheFirstPassRunsNoPass) {
    PassWriter writer;
    auto reader = std::make_shared<CountedReader>();
    Ending ending;
    auto coordinator =
        ConversionCoordinator::make(reader, std::shared_ptr<CatalogCreator>(&writer, [](auto*) {}));
    ASSERT_TRUE(readSource(coordinator));
    coordinator->cancel([&] { ++ending.cancelCompletions; });
    coordinator->exportCatalog([&](const CatalogCreatorResult& result) { ending.result = result; })
        .subscribe([&](const CatalogCreationState& state) { ending.states.push_back(state); },
                   [&](std::exception_ptr error) { ending.error = error; });
    executor->drain();
    EXPECT_TRUE(writer.ran.empty());
    EXPECT_EQ(codeOf(ending.error), CatalogCreatorError::Code::cancelled);
    ASSERT_TRUE(ending.result);
    EXPECT_TRUE(ending.result->isCancelled);
    EXPECT_EQ(endStates(ending.states), 1);
    EXPECT_EQ(ending.cancelCompletions, 1);
    EXPECT_FALSE(coordinator->isCancelled());
}

// A writer that cannot start says why and nothing else: no state, no result, no pass; what its
// preparation made is taken back.
TEST_F(CreatorRunTest, aRunThatCannotStartOnlyFails) {
    struct Case {
        const char* name;
        bool withCounts;
        bool refuse;
        CatalogCreatorError::Code error;
    };
    for (const Case c :
         {Case{"no counts in the source", false, false, CatalogCreatorError::Code::inconsistentState},
          Case{"the writer refuses", true, true, CatalogCreatorError::Code::invalidParameter}}) {
        SCOPED_TRACE(c.name);
        PassWriter writer;
        writer.refuseToStart = c.refuse;
        auto reader = std::make_shared<CountedReader>();
        reader->withCounts = c.withCounts;
        const Ending ending = run(writer, reader);
        EXPECT_EQ(ending.errors, 1);
        EXPECT_EQ(ending.completions, 0);
        EXPECT_EQ(codeOf(ending.error), c.error);
        EXPECT_TRUE(ending.states.empty());
        EXPECT_EQ(ending.handed, 0);
        EXPECT_EQ(writer.discarded, 1) << "what the preparation made is taken back";
        EXPECT_TRUE(writer.ran.empty());
    }
}

// An observer that throws on the end state of a finished run still gets its one terminal event.
TEST_F(CreatorRunTest, anObserverThatThrowsOnTheEndStateStillEndsTheStream) {
    PassWriter writer;
    auto coordinator = ConversionCoordinator::make(std::make_shared<CountedReader>(),
                                                   std::shared_ptr<CatalogCreator>(&writer, [](auto*) {}));
    ASSERT_TRUE(readSource(coordinator));
    int terminals = 0;
    std::exception_ptr error;
    coordinator->exportCatalog({}).subscribe(
        [](const CatalogCreationState& state) {
            if (state.mainProgress == 1.0)
                throw std::runtime_error("the screen went away");
        },
        [&](std::exception_ptr e) {
            ++terminals;
            error = e;
        },
        [&] { ++terminals; });
    executor->drain();
    EXPECT_EQ(terminals, 1);
    EXPECT_FALSE(error);
}

} // namespace
} // namespace quor

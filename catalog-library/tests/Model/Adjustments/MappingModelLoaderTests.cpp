/*
 * Each test writes small linear models into its own temporary folder through ModelRoot, builds a
 * locator for that folder and reads the models through a wrapper or through loadCompiledModel. The
 * weights are small, so every expected value can be worked out by hand. Two counters carry the
 * caching checks: the locator's lookupCount, and the records in the log capture. A change to when
 * a model is looked up or logged shows there, even if the predictions stay right.
 */
#include "catalog-library/Catalogs/Model/Adjustments/Models/LightroomMLModels.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/tests/Model/Adjustments/MappingModelFiles.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

using namespace quor;
using quor::testing::ModelRoot;

namespace {

class ModelLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture comes from a support function and may already hold records. Without the
        // clear, the exact counts such as one info line would include them.
        capture = quor::testing::catalogLogCapture();
        capture->clear();
    }
    // Returns copies in the order logged, so a later clear of the capture does not touch a result
    // already taken.
    std::vector<LogRecord> records(LogLevel level) const {
        std::vector<LogRecord> result;
        for (const auto& record : capture->records())
            if (record.level == level)
                result.push_back(record);
        return result;
    }

    ModelRoot models;
    std::shared_ptr<MemoryLogDestination> capture;
};

} // namespace

TEST_F(ModelLoading, aLinearModelInTheResourceRootPredictsExactly) {
    models.writeLinear("AA_LR_TemperatureTuri", 0.5, {2});
    const auto locator = models.locator();
    const AA_LR_WhiteBalanceMLModel wrapper(locator);

    // writeLinear pads {2} with zeros, so only the temperature counts: 0.5 + 2·3 = 6.5, whatever
    // the 100 and -7 are.
    EXPECT_EQ(wrapper.temperature(3, 100, -7), 6.5);
    const auto* model = wrapper.temperatureModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(wrapper.temperatureModel(), model); // the same object on every read
    const auto output = model->prediction(AA_LR_TemperatureTuriInput(3, 0, 0), PredictionOptions{});
    EXPECT_EQ(output.temperature(), 6.5);

    // The survey of the folder is logged once, with the count and the folder.
    const auto info = records(LogLevel::info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].message, "Adjustment-mapping models: 1 of 189 found in " + models.folder().string());
    EXPECT_TRUE(records(LogLevel::error).empty());

    EXPECT_EQ(locator->availableModels({ModelApp::AA, ModelApp::LR}),
              std::vector<std::string_view>{"AA_LR_TemperatureTuri"});
    EXPECT_TRUE(locator->availableModels({ModelApp::LU, ModelApp::LR}).empty());
}

TEST_F(ModelLoading, theSeparateValuesPredictionMatchesThePredictionFromAnInput) {
    models.writeLinear("AA_LR_BlacksTuri", 1, {1, 2, 3, 4, 5, 6});
    models.writeLinear("CaptureOneXFromTempAndTintTuri", 0.25, {2, -1});
    const auto locator = models.locator();
    const auto blacks = loadCompiledModel<AA_LR_BlacksTuri>(*locator);
    ASSERT_TRUE(blacks);
    const double separate = blacks->prediction(1, 2, 3, 4, 5, 6).blacks();
    EXPECT_EQ(separate,
              blacks->prediction(AA_LR_BlacksTuriInput(1, 2, 3, 4, 5, 6), PredictionOptions{}).blacks());
    // The first 1 is the intercept and the rest are weight times input, 92 in all. Weights and
    // inputs rise together, so swapping two inputs would lower the sum.
    EXPECT_EQ(separate, 1 + 1 + 4 + 9 + 16 + 25 + 36);

    const auto x = loadCompiledModel<CaptureOneXFromTempAndTintTuri>(*locator);
    ASSERT_TRUE(x);
    // 0.25 + 2·0.0 + (-1)·(-0.5) = 0.75.
    EXPECT_EQ(x->prediction(0.0, -0.5).X(), 0.75);
    EXPECT_EQ(x->prediction(CaptureOneXFromTempAndTintTuriInput(0.0, -0.5), PredictionOptions{}).X(), 0.75);
}

TEST_F(ModelLoading, aMissingModelIsLookedUpOnceAndAnswersNothing) {
    const auto locator = models.locator();
    const AA_LR_ExposureMLModel wrapper(locator);
    EXPECT_EQ(wrapper.exposure(5500, 0, 1, 10), std::nullopt);
    // Another exposure value asks the same slot again. The empty result is remembered, so this
    // call and the pointer read below add nothing to lookupCount.
    EXPECT_EQ(wrapper.exposure(5500, 0, 2, 10), std::nullopt);
    EXPECT_EQ(wrapper.exposureModel(), nullptr);
    EXPECT_EQ(locator->lookupCount(), 1u);
    EXPECT_TRUE(records(LogLevel::error).empty()); // a missing model is no error
}

TEST_F(ModelLoading, aFileThatDoesNotLoadLeavesTheSlotEmptyWithOneErrorLine) {
    const std::string mismatched =
        ModelRoot::document("AA_LR_TintTuri", {{"type", "linear"}, {"intercept", 0}, {"weights", {1, 1, 1}}})
            .dump();
    // Both quoted names with their comma take 19 characters. Only the order changes, so a check
    // that compared the names as a set would accept this file.
    std::string reordered = mismatched;
    reordered.replace(reordered.find("\"aa.temp\",\"aa.tint\""), 19, "\"aa.tint\",\"aa.temp\"");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a feature list in another order", reordered},
        {"a malformed file", "{\"format\": \"quor-regression-model\", "},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        capture->clear();
        // Each case has its own folder and locator, so a result remembered for the first file
        // cannot answer for the second.
        const ModelRoot root;
        root.writeText("AA_LR_TintTuri", text);
        const auto locator = root.locator();
        const AA_LR_WhiteBalanceMLModel first(locator), second(locator);
        // Three reads through two wrappers must still leave a single error line, so the failure is
        // reported once for the locator and not once per wrapper.
        EXPECT_EQ(first.tint(5500, 0, 0), std::nullopt);
        EXPECT_EQ(first.tint(5500, 0, 0), std::nullopt);
        EXPECT_EQ(second.tintModel(), nullptr);
        const auto errors = records(LogLevel::error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].function, "loadCompiledModel(named:)");
        EXPECT_TRUE(
            errors[0].message.starts_with("Cannot load the adjustment-mapping model AA_LR_TintTuri: "))
            << errors[0].message;
    }
}

TEST_F(ModelLoading, aSlotLoadsOnceUnderSixteenThreads) {
    models.writeLinear("AA_LR_ContrastTuri", 0, {0, 0, 0, 1});
    const auto locator = models.locator();
    const AA_LR_ExposureMLModel wrapper(locator);
    constexpr int threads = 16;
    // The latch holds every worker until all sixteen have started, which makes their first reads
    // of the slot overlap.
    std::latch start(threads);
    // Each thread writes only its own element of the two vectors, so they need no lock. They are
    // read only after the joins.
    std::vector<const AA_LR_ContrastTuri*> seen(threads, nullptr);
    std::vector<std::optional<double>> answers(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = wrapper.contrastModel();
            // The only nonzero weight is on the fourth input and the intercept is 0, so thread i
            // must get back i.
            answers[i] = wrapper.contrast(5500, 0, 0, i);
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(locator->lookupCount(), 1u);
    for (int i = 0; i < threads; ++i) {
        EXPECT_NE(seen[i], nullptr);
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(answers[i], double(i));
    }
}

TEST_F(ModelLoading, eachWrapperLoadsItsOwnModels) {
    // The empty weight list is padded with zeros, giving a constant model. Only the identity of
    // the loaded objects matters here.
    models.writeLinear("LU_LR_SaturationTuri", 1, {});
    const auto locator = models.locator();
    const LU_LR_ExposureMLModel first(locator), second(locator);
    ASSERT_NE(first.saturationModel(), nullptr);
    EXPECT_NE(first.saturationModel(), second.saturationModel());
    // The locator does not share loaded models between wrappers: one lookup for each.
    EXPECT_EQ(locator->lookupCount(), 2u);
}

TEST_F(ModelLoading, theSharedLocatorLooksInTheResourceFolderOrTheDevelopmentOverride) {
    // CTest points the resource folder at build/resources, which ships no models.
    const auto shared = ModelLocator::shared();
    EXPECT_EQ(shared, ModelLocator::shared());
    // With the override variable set, the folder can have any name, so its name is checked only
    // without it.
    if (!std::getenv(ModelLocator::folderVariable)) {
        EXPECT_EQ(shared->modelFolder().filename(), "Compiled ML models");
    }
    EXPECT_EQ(ModelLocator::forModelFolder(models.folder())->modelFolder(), models.folder());
}

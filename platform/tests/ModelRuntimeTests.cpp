/*
 * Checks how a regression model given as JSON is loaded and evaluated. The helpers build a
 * document in memory, and parse() turns it into text and hands it to model_file::parse with the
 * same signature the document was written from, so a rejection comes from what a test changed.
 * Linear models and one-split trees are small enough for predictions to be worked out by hand and
 * compared exactly. Later tests alter single keys, tighten the size limits and go through a real
 * file on disk.
 */
#include "platform/ModelRuntime/ModelFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <unistd.h>

using namespace quor;
using nlohmann::json;

namespace {

// The order of the inputs matters: weights and feature indexes refer to them by position, so
// aa.temp is input 0. Both the documents and the expected signature are taken from here and
// therefore agree until a test changes one of them.
const ModelSignature signature{"AA_LR_TintTuri", {"aa.temp", "aa.tint", "aa.exposure"}, "tint"};

// Wraps a model in the outer keys the loader accepts. A test that needs a bad outer key changes it
// in the finished document.
json document(json model) {
    return json{{"format", "quor-regression-model"},
                {"version", 1},
                {"name", signature.name},
                {"inputs", signature.inputs},
                {"output", signature.output},
                {"model", std::move(model)}};
}

json linear(double intercept, std::vector<double> weights) {
    return json{{"type", "linear"}, {"intercept", intercept}, {"weights", std::move(weights)}};
}

// One split on the first input at 1.5 (NaN to `missing`), leaves 10 and 20.
json stump(const char* missing) {
    // left and right are indexes into the nodes array, with the split itself at 0. The base of 0.5
    // is added to the leaf, so this model predicts 10.5 or 20.5, never a bare leaf value.
    return json{
        {"type", "treeEnsemble"},
        {"base", 0.5},
        {"trees",
         json::array({json{
             {"nodes",
              json::array({
                  json{{"feature", 0}, {"threshold", 1.5}, {"left", 1}, {"right", 2}, {"missing", missing}},
                  json{{"value", 10.0}},
                  json{{"value", 20.0}},
              })}}})}};
}

// Goes through text instead of passing the JSON value on, so the parsing of the text is exercised
// as well.
std::shared_ptr<const RegressionModel> parse(const json& value, const ModelFileLimits& limits = {}) {
    return model_file::parse(value.dump(), signature, limits);
}

class DoubleInputs : public FeatureProvider {
public:
    explicit DoubleInputs(std::map<std::string, double> values) : _values(std::move(values)) {}
    std::set<std::string> featureNames() const override {
        std::set<std::string> names;
        for (const auto& item : _values)
            names.insert(item.first);
        return names;
    }
    std::optional<FeatureValue> featureValue(std::string_view name) const override {
        // The map compares std::string keys and has no lookup by string_view, hence the copy.
        const auto found = _values.find(std::string(name));
        if (found == _values.end())
            return std::nullopt;
        return FeatureValue::withDouble(found->second);
    }

private:
    std::map<std::string, double> _values;
};

} // namespace

TEST(ModelRuntime, linearModelPredictsInDoublePrecision) {
    // Only the first input counts: 0.5 + 2 * 3 = 6.5. The other two values are multiplied by 0 and
    // must leave no trace.
    const auto model = parse(document(linear(0.5, {2, 0, 0})));
    const double inputs[] = {3, 100, -7};
    EXPECT_EQ(model->predict(inputs), 6.5);
    EXPECT_EQ(model->signature(), signature);

    // Here inputs are found by name. The map yields aa.exposure, aa.temp, aa.tint, which is not
    // the signature's order, so 6.5 comes out only if aa.temp reaches the first weight. Taking the
    // values in map order would give 0.5 + 2 * 2 = 4.5.
    const auto output = model->prediction(DoubleInputs({{"aa.temp", 3}, {"aa.tint", 1}, {"aa.exposure", 2}}));
    EXPECT_EQ(output->featureNames(), (std::set<std::string>{"tint"}));
    ASSERT_TRUE(output->featureValue("tint"));
    EXPECT_EQ(output->featureValue("tint")->doubleValue, 6.5);
    // Output names are case-sensitive.
    EXPECT_FALSE(output->featureValue("Tint"));
}

TEST(ModelRuntime, stumpPinsItsThresholdAndTheSideOfAMissingValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto left = parse(document(stump("left")));
    const auto right = parse(document(stump("right")));
    for (const auto& model : {left, right}) {
        // 1.5 has an exact binary form, so the middle case really sits on the threshold and not
        // just beside it.
        const double below[] = {1.4999999, 0, 0}, at[] = {1.5, 0, 0}, above[] = {2, 0, 0};
        EXPECT_EQ(model->predict(below), 10.5);
        EXPECT_EQ(model->predict(at), 20.5); // the threshold itself goes right
        EXPECT_EQ(model->predict(above), 20.5);
    }
    // A comparison with NaN is false, so a plain "less than 1.5" would send it right in both
    // models. The left model shows that the node's own setting decides.
    const double missing[] = {nan, 0, 0};
    EXPECT_EQ(left->predict(missing), 10.5);
    EXPECT_EQ(right->predict(missing), 20.5);
}

TEST(ModelRuntime, treesAddUpOnTheBase) {
    json model = stump("left");
    // Two equal trees with input 0 both reach the leaf 10, so the sum is 0.5 + 10 + 10 = 20.5.
    // Adding the base once per tree would give 21.
    model["trees"].push_back(model["trees"][0]);
    const double inputs[] = {0, 0, 0};
    EXPECT_EQ(parse(document(model))->predict(inputs), 20.5);
}

TEST(ModelRuntime, aNonFiniteOrIncompletePredictionThrows) {
    // 1e308 * 1e308 is beyond the range of a double and becomes infinity, although both factors
    // are finite and the model itself loads.
    const auto model = parse(document(linear(0, {1e308, 0, 0})));
    const double huge[] = {1e308, 0, 0};
    EXPECT_THROW(model->predict(huge), PredictionError);
    const double nan[] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_THROW(model->predict(nan), PredictionError);
    const double tooFew[] = {1, 2};
    EXPECT_THROW(model->predict(tooFew), PredictionError);
    // aa.exposure is absent. Its weight is 0, yet the prediction must still throw instead of
    // treating the gap as harmless.
    EXPECT_THROW(model->prediction(DoubleInputs({{"aa.temp", 1}, {"aa.tint", 1}})), PredictionError);
}

TEST(ModelRuntime, rejectsEveryMalformedOrMismatchedFile) {
    const json good = document(linear(0.5, {2, 0, 0}));
    // The unchanged document has to load, otherwise the rejections below would prove nothing about
    // the keys they change.
    ASSERT_NO_THROW(parse(good));
    // These helpers edit a copy, so the cases stay independent and each differs from an accepted
    // document in one place.
    const auto with = [&](const char* key, json value) {
        json changed = good;
        changed[key] = std::move(value);
        return changed;
    };
    const auto withModel = [&](const char* key, json value) {
        json changed = good;
        changed["model"][key] = std::move(value);
        return changed;
    };
    json stumpDocument = document(stump("left"));
    // Reaches into the only tree of the stump: index 0 is the split, 1 and 2 are its leaves.
    const auto withNode = [&](std::size_t index, const char* key, json value) {
        json changed = stumpDocument;
        changed["model"]["trees"][0]["nodes"][index][key] = std::move(value);
        return changed;
    };
    json noFormat = good;
    noFormat.erase("format");

    // Several values sit right at an edge. With three nodes and three inputs, 3 is the first index
    // out of range for both. A left child of 0 makes the split its own child, which would never
    // reach a leaf. The key "weights" is known inside the model but not at the outer level.
    const std::vector<std::pair<const char*, json>> cases = {
        {"another model name", with("name", "AA_LR_TemperatureTuri")},
        {"inputs in another order", with("inputs", {"aa.tint", "aa.temp", "aa.exposure"})},
        {"one input too many", with("inputs", {"aa.temp", "aa.tint", "aa.exposure", "aa.contrast"})},
        {"a property name for a feature", with("inputs", {"aa_temp", "aa.tint", "aa.exposure"})},
        {"another output", with("output", "temperature")},
        {"another format", with("format", "coreml")},
        {"another version", with("version", 2)},
        {"no format", noFormat},
        {"an unknown key", with("weights", json::array())},
        {"an unknown model type", withModel("type", "network")},
        {"a weight too few", withModel("weights", {2, 0})},
        {"a weight that is text", withModel("weights", {2, "0", 0})},
        {"a child before its parent", withNode(0, "left", 0)},
        {"a child out of range", withNode(0, "right", 3)},
        {"a negative child", withNode(0, "right", -1)},
        {"a feature out of range", withNode(0, "feature", 3)},
        {"a fractional feature index", withNode(0, "feature", 0.5)},
        {"an unknown missing side", withNode(0, "missing", "both")},
        {"a leaf with a split key", withNode(1, "feature", 0)},
    };
    for (const auto& [what, value] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(parse(value), ModelLoadError);
    }

    // Texts that are not model documents, an intercept beyond the range of a double among them.
    std::string overflow = good.dump();
    // The number is replaced in the text because a JSON value holding a double cannot carry 1e999.
    // The 15 characters are exactly "intercept":0.5 with its quotes, which is how dump() writes it
    // without spaces.
    overflow.replace(overflow.find("\"intercept\":0.5"), 15, "\"intercept\":1e999");
    for (const std::string& text :
         {std::string(), std::string("{"), std::string("[]"), std::string("null"),
          std::string("{\"format\":\"quor-regression-model\"}"), std::string("\xff\xfe"), overflow}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(model_file::parse(text, signature), ModelLoadError);
    }
}

TEST(ModelRuntime, sizeLimitsHold) {
    json model = stump("left");
    // Two trees of three nodes, six in all. The limits of 1 tree, 2 nodes per tree and 5 nodes in
    // total each fall one short, and they are reset in between so that only one of them can be the
    // cause. The same document loads under the default limits in treesAddUpOnTheBase.
    model["trees"].push_back(model["trees"][0]);
    ModelFileLimits limits;
    limits.maxTrees = 1;
    EXPECT_THROW(parse(document(model), limits), ModelLoadError);
    limits = {};
    limits.maxNodesPerTree = 2;
    EXPECT_THROW(parse(document(model), limits), ModelLoadError);
    limits = {};
    limits.maxTotalNodes = 5;
    EXPECT_THROW(parse(document(model), limits), ModelLoadError);
    limits = {};
    limits.maxFileSize = 10;
    EXPECT_THROW(parse(document(model), limits), ModelLoadError);
}

TEST(ModelRuntime, loadsAFileAndRefusesWhatIsNoFile) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quor-model-runtime-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before load() opens it. The indented form must load like the compact one.
    std::ofstream(folder / "AA_LR_TintTuri.json") << document(linear(0.5, {2, 0, 0})).dump(2);
    const double inputs[] = {3, 0, 0};
    EXPECT_EQ(model_file::load(folder / "AA_LR_TintTuri.json", signature)->predict(inputs), 6.5);
    EXPECT_THROW(model_file::load(folder / "missing.json", signature), ModelLoadError);
    // The folder exists but is not a file, which must give the same error type as a missing path.
    EXPECT_THROW(model_file::load(folder, signature), ModelLoadError);
    ModelFileLimits limits;
    limits.maxFileSize = 16;
    EXPECT_THROW(model_file::load(folder / "AA_LR_TintTuri.json", signature, {}, limits), ModelLoadError);
    std::filesystem::remove_all(folder);
}

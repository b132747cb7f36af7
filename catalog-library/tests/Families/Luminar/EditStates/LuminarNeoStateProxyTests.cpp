// The Luminar Neo proxy: tools of the first layer by tool name with their switch and mask, the raw
// defaults tool's seven effects, the crop description, and the fixed answers of everything else.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoStateProxy.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace quor;
using json = nlohmann::json;

namespace {

using Id = LayerStateIdentifier;

json parameter(std::string name, std::string value) {
    return test::luminarNeoParameter(std::move(name), std::move(value));
}

// Wrapping the vector in json() makes an empty list come out as an empty JSON array, so an effect
// with no parameters still has the right shape.
json neoEffect(std::string id, std::vector<json> parameters) {
    return {{"id", std::move(id)}, {"params_array", json(std::move(parameters))}};
}

// The switch is given as text because the format stores its flags as strings. No mask key is
// written here. A test that needs one adds it to the result, which keeps an absent mask distinct
// from an empty one.
json tool(std::string name, std::string enabled, std::vector<json> effects = {}) {
    json result{{"permanent", "false"}, {"enabled", std::move(enabled)}, {"tool_name", std::move(name)}};
    result["effects_array"] = json(std::move(effects));
    return result;
}

// Each inner vector becomes one layer, in order, and an empty outer vector gives a document with
// no layers. Everything outside the layers, such as the creation info and the crop, stays as the
// builder made it. The layers are written as switched off and not alive, so any tool reported as
// enabled shows that the proxy does not consult those two layer flags.
json document(std::vector<std::vector<json>> layersOfTools) {
    json doc = test::luminarNeoDocument();
    json layers = json::array();
    for (auto& tools : layersOfTools)
        layers.push_back({{"enabled", "false"}, {"alive", "false"}, {"edits_array", json(std::move(tools))}});
    doc["layers_array"] = std::move(layers);
    return doc;
}

// Runs the whole path a real state takes: the document is dumped to text and read back through
// fromBytes. That call answers null for a document it can't decode, so the helper throws and the
// test ends there instead of dereferencing null. Orientation and the raw flag are fixed here, and
// the tests compare against these values.
std::unique_ptr<LuminarNeoStateProxy> neo(const json& doc,
                                          const std::string& path = "/c/History/0F3A.state") {
    auto proxy = LuminarNeoStateProxy::fromBytes(doc.dump(), path, "/photos/a.nef", EXIFOrientation::RightTop,
                                                 true, Date::now());
    if (!proxy)
        throw std::runtime_error("the document did not read");
    return proxy;
}

} // namespace

TEST(LuminarNeoStateProxy, FixedAnswersAndWhatTheCallerGave) {
    json doc = document({{tool("DefaultEffectsRAW", "true",
                               {neoEffect("MIPLRawDevelopEffect", {parameter("Exposure", "1")}),
                                neoEffect("MIPLCurveEffect", {parameter("RGB", "0")}),
                                neoEffect("MIPLSaturationEffect", {parameter("Saturation", "7")}),
                                neoEffect("MIPLVibranceEffect", {parameter("Vibrance", "8")})})}});
    const auto proxy = neo(doc);
    EXPECT_EQ(proxy->appVersion(), LuminarAppVersion::luminarNeo);
    // The id comes from the file name in the path, without its folder and extension:
    // /c/History/0F3A.state gives 0F3A. The last check of this test shows that a name without an
    // extension is taken whole.
    EXPECT_EQ(proxy->stateId(), "0F3A");
    // The builder's document carries no image path, so this value can come from nowhere but the
    // argument given to fromBytes.
    EXPECT_EQ(proxy->state().imagePath, "/photos/a.nef");
    EXPECT_EQ(proxy->orientation(), EXIFOrientation::RightTop);
    EXPECT_TRUE(proxy->originalImageIsRaw());
    EXPECT_EQ(proxy->whiteBalance(), WhiteBalance::asShot);
    EXPECT_FALSE(proxy->hasExtendedColorLayer());
    EXPECT_FALSE(proxy->hasBWChannelsLayer());
    EXPECT_FALSE(proxy->isBWChannelsLayerEnabled());
    // Curves are there to read, and never switched on.
    EXPECT_TRUE(proxy->hasCurveLayer());
    EXPECT_FALSE(proxy->isCurveLayerEnabled());
    EXPECT_EQ(proxy->clarityParameter(), std::nullopt);
    // Saturation and vibrance are each read from an effect of their own inside the raw defaults
    // tool. They have values here although the proxy reports no extended color layer, so a caller
    // can't use that answer to decide whether to ask for them.
    EXPECT_EQ(proxy->extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter::Saturation)->value,
              7);
    EXPECT_EQ(proxy->extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter::Vibrance)->value, 8);
    EXPECT_EQ(neo(doc, "/c/History/0F3A")->stateId(), "0F3A");
}

// The tool names in the document differ from the names in the proxy's interface: FadeEffect
// answers for the matte look, GrainNewAdjustmentLayer for film grain and AIStructureEffect for the
// structure identifier. A wrong entry in that mapping shows up here as a missing layer.
TEST(LuminarNeoStateProxy, ToolsOfTheFirstLayerByName) {
    json masked = tool("FadeEffect", "true");
    masked["mask"] = "mask-7";
    json unmasked = tool("GrainNewAdjustmentLayer", "true");
    // An empty mask text means no mask, unlike a missing mask key, which is read as a mask being
    // present.
    unmasked["mask"] = "";
    json noEnabled = tool("HighKeyAdjustmentLayer", "true");
    // With the key gone the switch reads as false, so the tool is found but counts as off.
    noEnabled.erase("enabled");
    const auto proxy = neo(document(
        {{tool("DetailsEnhancerAdjustmentLayer", "false"), tool("DetailsEnhancerAdjustmentLayer", "true"),
          masked, unmasked, noEnabled, tool("AIStructureEffect", "true")},
         {tool("SunLightRaysAdjustmentLayer", "true")}}));
    // The count covers both layers, while the tool lookups below stop at the first one.
    EXPECT_EQ(proxy->layerCount(), 2);
    // The first of two edits of one name decides.
    EXPECT_FALSE(proxy->hasDetailsEnhancerLayer());
    EXPECT_TRUE(proxy->hasMatteLookLayer());
    EXPECT_TRUE(proxy->hasFilmGrainLayer());
    EXPECT_FALSE(proxy->hasHighKeyLayer());
    EXPECT_FALSE(proxy->hasSunRaysLayer()); // only in the second layer
    struct Case {
        Id identifier;
        // The first flag is the tool's switch and the second its mask. A tool that is present but
        // off and has no mask key gives {false, true}, while a tool that is not in the first layer
        // gives {false, false}, so the pair tells the two situations apart.
        LuminarLayerStatus status;
    };
    for (const Case& c :
         std::vector<Case>{{Id::MateLookAdjustmentLayer, {true, true}},
                           {Id::FilmGrainAdjustmentLayer, {true, false}},
                           {Id::HighKeyAdjustmentLayer, {false, true}},
                           {Id::StructureAiAdjustmentLayer, {true, true}}, // an absent mask counts as one
                           {Id::DetailsEnhancerAdjustmentLayer, {false, true}},
                           {Id::SunLightRaysAdjustmentLayer, {false, false}},
                           {Id::AdvancedContrastAdjustmentLayer, {false, false}}})
        EXPECT_EQ(proxy->isLayerEnabled(c.identifier), c.status)
            << layer_state_identifier::rawValue(c.identifier);

    json empty = test::luminarNeoDocument();
    // A document without the layers key is still valid. It reads as zero layers, and each lookup
    // falls back to its default answer instead of reaching for a first layer that isn't there.
    empty.erase("layers_array");
    const auto none = neo(empty);
    EXPECT_EQ(none->layerCount(), 0);
    EXPECT_FALSE(none->hasDevelopLayer());
    EXPECT_EQ(none->isLayerEnabled(Id::NEO_DefaultEffectsRAW), LuminarLayerStatus{});
}

// Each parameter carries a different number, so a result shows which effect it was read from. The
// values 97, 98 and 99 sit in places the proxy must not read, and any of them turning up in an
// answer means the lookup went to the wrong effect.
TEST(LuminarNeoStateProxy, TheRawDefaultsTool) {
    using D = DevelopAdjustmentSubLayer::Parameter;
    // Switched off, it still supplies everything.
    const auto proxy = neo(document({{tool(
        "DefaultEffectsRAW", "false",
        {neoEffect("MIPLRawDevelopEffect",
                   {parameter("Smart Tone", "11"), parameter("Denoise_Boost", "12"), parameter("Hue", "1")}),
         neoEffect("MIPLDenoiseLaplacianEffect",
                   {parameter("Boost", "13"), parameter("Denoise_Boost", "99")}),
         neoEffect("MIPLBlackWhiteEffect", {parameter("Separator", "14"), parameter("Whites", "15")}),
         neoEffect("MIPLSharpenEffect", {parameter("Overall_Small_Detail", "16"), parameter("Amount", "17")}),
         neoEffect("MIPLDetailsEffect", {parameter("Masking", "98")}),
         neoEffect("MIPLHueShiftEffect", {parameter("Hue", "97")})})}}));
    EXPECT_TRUE(proxy->hasDevelopLayer());
    // A curve layer is reported when the tool holds a curve effect, and this one has none.
    EXPECT_FALSE(proxy->hasCurveLayer());
    EXPECT_EQ(proxy->developParameter(D::SmartTone)->value, 11);
    // Denoise_Boost occurs in two effects, as 12 in the raw develop effect and as 99 in the
    // denoise effect. Getting 12 proves that develop parameters are taken from the raw develop
    // effect.
    EXPECT_EQ(proxy->developParameter(D::Denoise_Boost)->value, 12);
    EXPECT_EQ(proxy->denoiseParameter(LuminarDenoise::Parameter::Boost)->value, 13);
    EXPECT_EQ(proxy->blacksWhitesParameter(BlacksWhitesParameter::Separator)->value, 14);
    EXPECT_EQ(proxy->blacksWhitesParameter(BlacksWhitesParameter::Whites)->value, 15);
    EXPECT_EQ(proxy->blacksWhitesParameter(BlacksWhitesParameter::Blacks), std::nullopt);
    EXPECT_EQ(proxy->detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter::Overall_Small_Detail)->value,
              16);
    EXPECT_EQ(proxy->detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter::Amount)->value, 17);
    // Every details case is looked up in the sharpen effect.
    EXPECT_EQ(proxy->detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter::DetailsMasking),
              std::nullopt);
    // Hue is present twice, as 1 in the raw develop effect and as 97 in the hue shift effect, and
    // still there is no answer, because neither place is consulted for this parameter.
    EXPECT_EQ(proxy->extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter::Hue), std::nullopt);
    // The tool readers Neo has no answer for.
    EXPECT_EQ(proxy->landscapeParameter(LuminarLandscape::Parameter::DehazeAmount), std::nullopt);
    EXPECT_EQ(proxy->glowOrtonParameter(LuminarGlowEffect::OrtonParameter::Amount), std::nullopt);

    // Only the first raw defaults tool counts, even when it lacks the effect.
    const auto second =
        neo(document({{tool("DefaultEffectsRAW", "true", {neoEffect("MIPLCurveEffect", {})}),
                       tool("DefaultEffectsRAW", "true",
                            {neoEffect("MIPLRawDevelopEffect", {parameter("Exposure", "1")})})}}));
    // The develop layer depends on the effect being in the first tool, not on the tool itself
    // being there. The second tool's exposure must not leak through as a fallback.
    EXPECT_FALSE(second->hasDevelopLayer());
    EXPECT_EQ(second->developParameter(D::Exposure), std::nullopt);
}

TEST(LuminarNeoStateProxy, ACurveIsItsListOfNumbers) {
    json curve = parameter("RGB", "0");
    // Type 1 announces a list of numbers in the optional data. The entries are texts like every
    // other number in the format, and they come back as doubles in the same order, while the
    // parameter's plain value of 0 plays no part in the curve.
    curve["opt_data_type"] = "1";
    curve["opt_data_value"] = json::array({"0.5", "0", "0", "1", "1"});
    const auto proxy =
        neo(document({{tool("DefaultEffectsRAW", "true", {neoEffect("MIPLCurveEffect", {curve})})}}));
    EXPECT_EQ(proxy->curveParameter(CurveLayerChannel::RGB)->optionalDataAsDoubleArray,
              (std::vector<double>{0.5, 0, 0, 1, 1}));
    EXPECT_EQ(proxy->curveParameter(CurveLayerChannel::R), std::nullopt);
}

TEST(LuminarNeoStateProxy, CropDescription) {
    // Builds a document with the given crop and returns its description. The lambda returns by
    // value, so the result outlives the temporary proxy it was read from.
    const auto crop = [](json ratio, json rect, std::string rotation, bool withCanvas) {
        json doc = document({});
        doc["crop_canvas"] = {{"crop_rotation", std::move(rotation)},
                              {"crop_rect", std::move(rect)},
                              {"crop_ratio", std::move(ratio)}};
        // The builder's document already has a canvas size, so the case without one has to erase
        // the key and can't simply leave it unset.
        if (withCanvas)
            doc["canvas_size"] = {{"w", "6000"}, {"h", "4000"}};
        else
            doc.erase("canvas_size");
        return neo(doc)->cropDescription();
    };
    // The negative width runs leftwards from x, so the rectangle covers -100 to 100. The
    // description gives it in normal form: x = 100 + (-200) = -100 with width 200. The height is
    // positive, so y and h pass through unchanged.
    const json rect{{"x", "100"}, {"y", "50"}, {"w", "-200"}, {"h", "300"}};
    const auto full = crop({{"w", "3"}, {"h", "2"}}, rect, "1.5", true);
    ASSERT_TRUE(full.has_value());
    LuminarStateCropInfo expected;
    expected.aspectRatioWidht = 3;
    expected.aspectRatioHeight = 2;
    expected.cropRectWidht = 200;
    expected.cropRectHeight = 300;
    expected.cropRectX = -100;
    expected.cropRectY = 50;
    expected.guidesType = 0;
    expected.imageSizeWidht = 6000;
    expected.imageSizeHeight = 4000;
    expected.rotation = 1.5;
    EXPECT_EQ(*full, expected);

    // A rotation that is no number costs just the rotation, which becomes 0. The crop itself is
    // still described.
    EXPECT_EQ(crop({{"w", "3"}, {"h", "2"}}, rect, "abc", true)->rotation, 0);
    // A missing canvas does not cancel the crop either. The image size is then reported as 0 by 0,
    // so callers must not divide by it unchecked.
    const auto noCanvas = crop({{"w", "3"}, {"h", "2"}}, rect, "0", false);
    EXPECT_EQ(noCanvas->imageSizeWidht, 0);
    EXPECT_EQ(noCanvas->imageSizeHeight, 0);
    // A ratio of 0 by 0 means there is no crop, even though the rectangle is filled in.
    EXPECT_EQ(crop({{"w", "0"}, {"h", "0"}}, rect, "0", true), std::nullopt);
    // 1.5 is no whole number and reads as 0.
    EXPECT_EQ(crop({{"w", "1.5"}, {"h", "0"}}, rect, "0", true), std::nullopt);

    json noCrop = document({});
    // The builder supplies a crop, so it has to be removed to get a document without one.
    noCrop.erase("crop_canvas");
    EXPECT_EQ(neo(noCrop)->cropDescription(), std::nullopt);
}

TEST(LuminarNeoStateProxy, ADocumentThatIsNoJSONLogsOneError) {
    const auto log = quor::testing::catalogLogCapture();
    // Clearing first keeps earlier records out of the count below, which expects exactly one.
    log->clear();
    EXPECT_EQ(LuminarNeoStateProxy::fromBytes("{not json", "/c/History/x.state", "", EXIFOrientation::TopLeft,
                                              false, Date::now()),
              nullptr);
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records().front().level, LogLevel::error);
    // Calling rfind with position 0 tests whether the message starts with this text. What follows
    // is the decoder's own reason, whose wording is deliberately left open.
    EXPECT_EQ(
        log->records().front().message.rfind("Failed to decode the Luminar state info at: /c/History/x.state "
                                             "because of ",
                                             0),
        0u);
}

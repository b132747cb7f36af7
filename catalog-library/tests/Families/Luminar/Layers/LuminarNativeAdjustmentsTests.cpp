// The native records built from a state proxy: each field from its own parameter (a state whose
// parameter of ordinal i holds 100 + i shows a crossed wire), the fallback of every field the state
// lacks, the on/off rule, the sky records' textures and resources, the glow's two readers and the
// debug texts.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace quor;
using namespace quor::test;

namespace {

// The original name and the last part of the path differ on purpose: a record that took its name
// or its resource from the wrong entry would show it.
const std::map<std::string, std::string> kTexture{
    {"MPParameterOptionalDataOrigFileNameKey", "Blue Sky.jpg"},
    {"MPParameterOptionalDataPathKey", "/skies/Blue Sky 2.jpg"}};

// Every case of every tool holds 100 + its ordinal; the sky textures name a file, the face selector
// two faces.
template <class Layer>
std::vector<Layer> everyParameterTools(const ToolReaderRow& glow) {
    // The glow row is passed in because Luminar 4 and Luminar AI store that tool in different
    // layers with different parameters; the other rows are shared by both.
    std::vector<ToolReaderRow> rows = sharedToolReaders();
    rows.push_back(glow);
    std::vector<Layer> tools;
    for (const ToolReaderRow& row : rows)
        tools.push_back(filledToolLayer<Layer>(row, [&row](std::size_t ordinal) {
            // The value encodes the position in the row: ordinal 0 holds 100 and ordinal 5 holds
            // 105. Starting at 100 also keeps every value apart from 0 and from the 10 that means
            // on.
            LuminarEffectParameter parameter = valued(100.0 + static_cast<double>(ordinal));
            const std::string key = keyOf(row, ordinal);
            // Without both texture entries the sky records would not be made at all, so the
            // numeric value alone is not enough here.
            if (key == "Texture") {
                parameter.optionalDataType = 6;
                parameter.optionalDataAsStringDictionary = kTexture;
            }
            // The selected faces are read from this list of strings, not from the parameter's
            // number.
            if (key == "FaceSelector")
                parameter.discreteValues = std::vector<std::string>{"#2", "#4"};
            return parameter;
        }));
    return tools;
}

template <class Layer>
std::vector<Layer> withoutParameters(const ToolReaderRow& glow) {
    // Each tool keeps its layer and its first effect, but the effect has no parameters. The tools
    // therefore still count as present and switched on, and only the parameter lookups fail.
    std::vector<ToolReaderRow> rows = sharedToolReaders();
    rows.push_back(glow);
    std::vector<Layer> tools;
    for (const ToolReaderRow& row : rows)
        tools.push_back(layer<Layer>(row.layerIdentifier, {effect(row.effects.front().second, {})}));
    return tools;
}

template <class Record>
Record fresh(LuminarAppVersion version, bool isEnabled) {
    // All fields but these two keep their defaults. Records are compared whole, so a field that a
    // caller does not set is checked against its default too.
    Record record;
    record.appVersion = version;
    record.isEnabled = isEnabled;
    return record;
}

// The records of a state whose parameter i holds 100 + i, field by field.
void expectHundredPlusOrdinal(const LuminarStateProxy& proxy) {
    // The version comes from the proxy, so the same expectations serve both applications; glow
    // alone needs a branch.
    const LuminarAppVersion v = proxy.appVersion();

    auto enhance = fresh<LuminarEnhancementAi>(v, true);
    // Boost comes before amount here, while in the structure record below amount holds 100 and
    // boost 101. It is an easy pair to cross when editing either one.
    enhance.boost = 100;
    enhance.amount = 101;
    EXPECT_EQ(LuminarEnhancementAi::make(proxy), enhance);

    auto structure = fresh<LuminarStructureAi>(v, true);
    structure.amount = 100;
    structure.boost = 101;
    EXPECT_EQ(LuminarStructureAi::make(proxy), structure);

    // Gaps in the numbers are parameters that the record does not carry, here those holding 101
    // and 104. Adding a parameter to a tool's row shifts every later number in its block.
    auto landscape = fresh<LuminarLandscape>(v, true);
    landscape.dehaze = 100;
    landscape.goldenHour = 102;
    landscape.goldenHourColorCorrection = 103;
    landscape.foilageEnhancer = 105;
    landscape.foilageHueShift = 106;
    EXPECT_EQ(LuminarLandscape::make(proxy), landscape);

    auto sky = fresh<LuminarSkyReplacementAi>(v, true);
    sky.fixClouds = 105;
    sky.fixGaps = 106;
    sky.horizon = 108;
    sky.horizonSmooth = 109;
    sky.preserveColor = 111;
    sky.relighting = 112;
    sky.skyBlur = 115;
    sky.skyExposure = 116;
    sky.skyFlip = 117;
    sky.skyGlobal = 118;
    sky.skyLocal = 119;
    sky.temperature = 123;
    sky.white = 129;
    // The texture parameter has a number like the others, but the record takes the two strings of
    // its dictionary instead.
    sky.textureName = "Blue Sky.jpg";
    sky.texturePath = "/skies/Blue Sky 2.jpg";
    EXPECT_EQ(LuminarSkyReplacementAi::make(proxy), sky);

    auto augmented = fresh<LuminarAugmentedSkyAi>(v, true);
    augmented.alphaContrast = 100;
    augmented.alphaMattingEps = 101;
    augmented.amount = 102;
    augmented.angle = 103;
    augmented.blendType = 104;
    augmented.contrast = 105;
    augmented.exposure = 106;
    augmented.feathering = 107;
    augmented.fixClouds = 108;
    augmented.fixGaps = 109;
    augmented.flipH = false; // 110 is not 10
    augmented.globalEps = 111;
    augmented.haze = 112;
    augmented.height = 113;
    augmented.horizon = 114;
    augmented.horizonSmooth = 115;
    augmented.plants = 116;
    augmented.relighting = 117;
    augmented.skyBlur = 120;
    augmented.skyExposure = 121;
    augmented.skyGlobal = 122;
    augmented.skyLocal = 123;
    augmented.smooth = 124;
    augmented.smoothEps = 125;
    augmented.smoothGamma = 126;
    augmented.temperature = 127;
    augmented.width = 131;
    augmented.blx = 132;
    augmented.bly = 133;
    augmented.tlx = 134;
    augmented.tly = 135;
    augmented.trx = 136;
    // The leading underscore is needed because the plain name is a C++ keyword.
    augmented._try = 137;
    augmented.textureName = "Blue Sky.jpg";
    augmented.texturePath = "/skies/Blue Sky 2.jpg";
    EXPECT_EQ(LuminarAugmentedSkyAi::make(proxy), augmented);

    auto skin = fresh<LuminarSkinAi>(v, true);
    // The parameter holds 102, and anything but exactly 10 reads as off.
    skin.removeSkinDefects = false; // 102
    skin.amount = 106;
    skin.shineRemoval = 117;
    EXPECT_EQ(LuminarSkinAi::make(proxy), skin);

    auto face = fresh<LuminarFaceAi>(v, true);
    face.darkCirclesRemoval = 100;
    face.enlargeEyes = 101;
    face.eyeEnhancer = 102;
    face.eyeWhitening = 103;
    face.eyebrowImprove = 104;
    face.faceLight = 105;
    // These are the two names set in everyParameterTools; the parameter's number, 106, appears
    // nowhere in the record.
    face.faceSelector = {"#2", "#4"};
    face.irisAmount = 107;
    face.irisFlare = 108;
    face.irisVisibility = 109;
    face.lipsDarkening = 110;
    face.lipsRedness = 111;
    face.lipsSaturation = 112;
    face.redEyeRemoval = 113;
    face.slimFace = 114;
    face.teethWhitening = 115;
    face.textureIris = 116;
    EXPECT_EQ(LuminarFaceAi::make(proxy), face);

    auto sun = fresh<LuminarSunRays>(v, true);
    // The first five parameters of this tool, 100 to 104, have no field in the record, so its
    // numbers start at 105.
    sun.look = 105;
    sun.randomize = 106;
    sun.sunraysLength = 107;
    sun.numberOfRays = 108;
    sun.amount = 109;
    sun.sunraysWarmth = 110;
    sun.sunGlowAmount = 111;
    sun.sunGlowRadius = 112;
    sun.penetration = 113;
    sun.sunRadius = 114;
    sun.sunWarmth = 115;
    sun.X = 116;
    sun.Y = 117;
    EXPECT_EQ(LuminarSunRays::make(proxy), sun);

    auto grain = fresh<LuminarFilmGrain>(v, true);
    grain.amount = 100;
    grain.roughness = 101;
    grain.size = 102;
    EXPECT_EQ(LuminarFilmGrain::make(proxy), grain);

    auto mystical = fresh<LuminarMystical>(v, true);
    mystical.amount = 100;
    mystical.brightness = 101;
    mystical.shadowsRepair = 102;
    mystical.smoothness = 103;
    mystical.vividness = 104;
    mystical.warmth = 105;
    EXPECT_EQ(LuminarMystical::make(proxy), mystical);

    auto dramatic = fresh<LuminarDramaticEffect>(v, true);
    dramatic.amount = 100;
    dramatic.brightness = 101;
    dramatic.contrast = 102;
    dramatic.localContrast = 103;
    dramatic.saturation = 104;
    EXPECT_EQ(LuminarDramaticEffect::make(proxy), dramatic);

    auto highKey = fresh<LuminarHighKey>(v, true);
    highKey.amount = 100;
    highKey.blacks = 101;
    highKey.contrast = 102;
    highKey.dynamicHighKey = 103;
    highKey.eps = 104;
    highKey.glow = 105;
    highKey.glowBlur = 106;
    highKey.glowContrast = 107;
    highKey.rad = 108;
    highKey.saturation = 109;
    highKey.standardHighKey = 110;
    EXPECT_EQ(LuminarHighKey::make(proxy), highKey);

    auto matte = fresh<LuminarMatteLook>(v, true);
    matte.amount = 100;
    matte.contrast = 101;
    matte.fade = 102;
    matte.saturation = 103;
    matte.toningHue = 104;
    matte.toningRange = 105;
    matte.toningSaturation = 106;
    EXPECT_EQ(LuminarMatteLook::make(proxy), matte);

    auto glow = fresh<LuminarGlowEffect>(v, true);
    // The Luminar 4 reader has no contrast parameter, so contrast is 0 and everything after
    // brightness sits one ordinal lower. Softness, for example, holds 102 there and 103 in Luminar
    // AI.
    if (v == LuminarAppVersion::luminar4) {
        glow.amount = 100;
        glow.brightness = 101;
        glow.contrast = 0;
        glow.softness = 102;
        glow.glowType = 103;
        glow.warmth = 104;
    } else {
        glow.amount = 100;
        glow.brightness = 101;
        glow.contrast = 102;
        glow.softness = 103;
        glow.glowType = 104;
        glow.warmth = 105;
    }
    EXPECT_EQ(LuminarGlowEffect::make(proxy), glow);

    auto denoise = fresh<LuminarDenoise>(v, true);
    denoise.boost = 100;
    denoise.colorDenoise = 101;
    denoise.denoise = 102;
    denoise.luminosityDenoise = 103;
    EXPECT_EQ(LuminarDenoise::make(proxy), denoise);

    auto details = fresh<LuminarDetailsEnhancer>(v, true);
    // The record skips 101 to 103 and 108 to 110, which are parameters of the tool without a field
    // here.
    details.detailsProtection = 100;
    details.detailsMasking = 104;
    details.largeDetails = 105;
    details.mediumDetails = 106;
    details.smallDetails = 107;
    details.amount = 111;
    details.dehalo = 112;
    details.sharpeningMasking = 113;
    details.sharpeningRadius = 114;
    EXPECT_EQ(LuminarDetailsEnhancer::make(proxy), details);

    auto contrast = fresh<LuminarAdvancedContrast>(v, true);
    contrast.highlights = 100;
    contrast.middleH = 101;
    contrast.middleM = 102;
    contrast.middleS = 103;
    contrast.midtones = 104;
    contrast.shadows = 105;
    EXPECT_EQ(LuminarAdvancedContrast::make(proxy), contrast);
}

// The records of a state whose tools hold no parameters: the fallback column.
void expectFallbacks(const LuminarStateProxy& proxy) {
    // Where a record is compared with a plain fresh one, the fallbacks are the record's own
    // defaults. The fields set further down are fallbacks that the expectation spells out, so
    // changing one in the reader means changing it here.
    const LuminarAppVersion v = proxy.appVersion();
    EXPECT_EQ(LuminarEnhancementAi::make(proxy), fresh<LuminarEnhancementAi>(v, true));
    EXPECT_EQ(LuminarStructureAi::make(proxy), fresh<LuminarStructureAi>(v, true));
    EXPECT_EQ(LuminarLandscape::make(proxy), fresh<LuminarLandscape>(v, true));
    // The sky records have no fallback as a whole: without a texture there is no record, even
    // though the layer is present and on.
    EXPECT_EQ(LuminarSkyReplacementAi::make(proxy), std::nullopt);
    EXPECT_EQ(LuminarAugmentedSkyAi::make(proxy), std::nullopt);
    EXPECT_EQ(LuminarSkinAi::make(proxy), fresh<LuminarSkinAi>(v, true));
    EXPECT_EQ(LuminarAdvancedContrast::make(proxy), fresh<LuminarAdvancedContrast>(v, true));
    EXPECT_EQ(LuminarDenoise::make(proxy), fresh<LuminarDenoise>(v, true));

    auto face = fresh<LuminarFaceAi>(v, true);
    face.irisAmount = 100;
    // With no selector stored, all five faces count as selected, not none of them.
    face.faceSelector = {"#1", "#2", "#3", "#4", "#5"};
    EXPECT_EQ(LuminarFaceAi::make(proxy), face);

    auto sun = fresh<LuminarSunRays>(v, true);
    sun.look = 50;
    sun.sunraysLength = 65;
    sun.penetration = 40;
    sun.sunRadius = 40;
    sun.sunGlowRadius = 70;
    sun.sunGlowAmount = 60;
    sun.numberOfRays = 50;
    sun.sunWarmth = 30;
    sun.sunraysWarmth = 40;
    EXPECT_EQ(LuminarSunRays::make(proxy), sun);

    auto grain = fresh<LuminarFilmGrain>(v, true);
    // Two later tests use these same fallbacks, 30 for roughness and 20 for size, to tell a
    // missing value from a stored one.
    grain.roughness = 30;
    grain.size = 20;
    EXPECT_EQ(LuminarFilmGrain::make(proxy), grain);

    auto mystical = fresh<LuminarMystical>(v, true);
    mystical.shadowsRepair = 25;
    EXPECT_EQ(LuminarMystical::make(proxy), mystical);

    auto dramatic = fresh<LuminarDramaticEffect>(v, true);
    // Amount is left at its default, so a tool without stored parameters has its secondary
    // settings filled in but no strength of its own.
    dramatic.brightness = 30;
    dramatic.contrast = 25;
    dramatic.localContrast = 60;
    dramatic.saturation = -25;
    EXPECT_EQ(LuminarDramaticEffect::make(proxy), dramatic);

    auto highKey = fresh<LuminarHighKey>(v, true);
    highKey.blacks = 40;
    highKey.contrast = 30;
    highKey.dynamicHighKey = 25;
    highKey.glow = 25;
    highKey.rad = 140;
    highKey.saturation = 50;
    highKey.standardHighKey = 50;
    EXPECT_EQ(LuminarHighKey::make(proxy), highKey);

    auto matte = fresh<LuminarMatteLook>(v, true);
    matte.saturation = -20;
    matte.toningSaturation = 30;
    EXPECT_EQ(LuminarMatteLook::make(proxy), matte);

    auto glow = fresh<LuminarGlowEffect>(v, true);
    glow.softness = 15;
    // The Luminar 4 contrast stays 0 here as well, because that reader never looks for it; the
    // fallback of 15 belongs to Luminar AI alone.
    glow.contrast = v == LuminarAppVersion::luminar4 ? 0 : 15;
    EXPECT_EQ(LuminarGlowEffect::make(proxy), glow);

    auto details = fresh<LuminarDetailsEnhancer>(v, true);
    details.detailsMasking = 50;
    details.sharpeningRadius = 50;
    details.sharpeningMasking = 50;
    EXPECT_EQ(LuminarDetailsEnhancer::make(proxy), details);
}

// The entries are taken by value and moved in, so a caller that passes a named map keeps its own
// and can build a second texture from it.
LuminarEffectParameter texture(std::map<std::string, std::string> entries) {
    LuminarEffectParameter parameter = valued(0);
    parameter.optionalDataType = 6;
    parameter.optionalDataAsStringDictionary = std::move(entries);
    return parameter;
}

} // namespace

TEST(LuminarNativeAdjustments, EachFieldReadsItsOwnParameter) {
    // Each temporary proxy lives until the end of its statement, which covers the whole call that
    // reads from it.
    expectHundredPlusOrdinal(*luminar4Proxy(everyParameterTools<LuminarLayerState>(luminar4GlowReader())));
    expectHundredPlusOrdinal(*aiProxy(everyParameterTools<LuminarAILayerState>(luminarAIGlowReader())));
}

TEST(LuminarNativeAdjustments, FieldsTheStateLacksTakeTheirFallbacks) {
    expectFallbacks(*luminar4Proxy(withoutParameters<LuminarLayerState>(luminar4GlowReader())));
    expectFallbacks(*aiProxy(withoutParameters<LuminarAILayerState>(luminarAIGlowReader())));
}

TEST(LuminarNativeAdjustments, APresentParameterWithoutValueTakesTheFallbackAndZeroIsKept) {
    // This makes a parameter that is present under its key but has no number, a different case
    // from a missing key.
    LuminarEffectParameter noValue = valued(0);
    noValue.value.reset();
    const auto proxy = aiProxy({layer<LuminarAILayerState>(
        "GrainNewAdjustmentLayer",
        {effect("MIPLGrainNewEffect", {{"Roughness", valued(0)}, {"Size", noValue}})})});
    const LuminarFilmGrain grain = LuminarFilmGrain::make(*proxy);
    // Roughness would fall back to 30, so reading 0 proves that a stored zero is not mistaken for
    // a missing value. Size has no number and does fall back, to 20.
    EXPECT_EQ(grain.roughness, 0);
    EXPECT_EQ(grain.size, 20);
}

TEST(LuminarNativeAdjustments, OnIsExactlyTen) {
    // The rule is equality with 10, the number the checkbox builder stores for a ticked box. Both
    // 9.99 and 100 read as off, so neither a threshold nor a test for non-zero would pass.
    for (const auto& [value, on] : std::vector<std::pair<double, bool>>{
             {10, true}, {9.99, false}, {100, false}, {1, false}, {0, false}}) {
        const auto skin = aiProxy({layer<LuminarAILayerState>(
            "SkinSoftenerNNEffect", {effect("MIPLSkinDefectsEffect", {{"RemoveDefects", valued(value)}})})});
        EXPECT_EQ(LuminarSkinAi::make(*skin).removeSkinDefects, on) << value;
        // The texture has to be there although only the flip is under test; without it no record
        // is made and the dereference below would have nothing to read.
        const auto sky = aiProxy({layer<LuminarAILayerState>(
            "AugmentedSkyEffect",
            {effect("MIPLAugmentedSkyEffect", {{"FlipH", valued(value)}, {"Texture", texture(kTexture)}})})});
        EXPECT_EQ(LuminarAugmentedSkyAi::make(*sky)->flipH, on) << value;
    }
}

TEST(LuminarNativeAdjustments, WhiteBalanceTemperatureIsValueTimesMultiplier) {
    struct Case {
        std::optional<double> value;
        std::optional<double> multiplier;
        double temperature;
    };
    // The three cases give 50 * 100 = 5000, then 50 with a missing multiplier counting as 1, then
    // 0 for a missing value whatever the multiplier.
    for (const Case& c : std::vector<Case>{{50, 100, 5000}, {50, std::nullopt, 50}, {std::nullopt, 100, 0}}) {
        LuminarEffectParameter temperature = valued(0);
        temperature.value = c.value;
        temperature.numberMultiplier = c.multiplier;
        temperature.normalizedValue = 12;
        const auto proxy = aiProxy({developLayer<LuminarAILayerState>(
            {effect("MIPLRawDevelopCommonEffectID", {{"Temperature", temperature}})})});
        const LuminarWBTemperature record = LuminarWBTemperature::make(*proxy);
        EXPECT_EQ(record.temperature, c.temperature);
        // The normalised temperature is carried over as stored, even in the case where the
        // temperature itself is missing and reads as 0.
        EXPECT_EQ(record.n_temperature, 12);
        // The layer has no tint parameter: the plain tint falls back to 0, while the normalised
        // one stays empty.
        EXPECT_EQ(record.tint, 0);
        EXPECT_EQ(record.n_tint, std::nullopt);
        // Enabled by its numbers alone: the develop layer is switched on in every case.
        EXPECT_EQ(record.isEnabled, c.temperature != 0);
        EXPECT_FALSE(record.hasMask);
    }
}

TEST(LuminarNativeAdjustments, SkyRecordsNeedBothTextureEntriesAndNameTheirResources) {
    // One set of entries goes into both sky tools, so each case checks the two records against the
    // same state.
    const auto skyState = [](std::map<std::string, std::string> entries) {
        return aiProxy(
            {layer<LuminarAILayerState>(
                 "SkyReplacementAdjustmentLayer",
                 {effect("MIPLSkyReplacementEffect", {{"Texture", texture(entries)}})}),
             layer<LuminarAILayerState>(
                 "AugmentedSkyEffect", {effect("MIPLAugmentedSkyEffect", {{"Texture", texture(entries)}})})});
    };
    // The path and the original name are both required. The last case shows that a cached name
    // does not stand in for the path.
    for (const auto& entries : std::vector<std::map<std::string, std::string>>{
             {{"MPParameterOptionalDataPathKey", "/skies/a.jpg"}},
             {{"MPParameterOptionalDataOrigFileNameKey", "a.jpg"}},
             // What our own writer stores in place of the path: such a record does not come back.
             {{"MPParameterOptionalDataOrigFileNameKey", "a.jpg"},
              {"MPCachedFileNameOptionalDataKey", "a.jpg"}}}) {
        const auto proxy = skyState(entries);
        EXPECT_EQ(LuminarSkyReplacementAi::make(*proxy), std::nullopt);
        EXPECT_EQ(LuminarAugmentedSkyAi::make(*proxy), std::nullopt);
    }

    const auto proxy = skyState(kTexture);
    // The same picture gets a different resource name for each tool, since the prefix differs.
    // Both names end in the last part of the path, Blue Sky 2.jpg, and not in the original name,
    // Blue Sky.jpg.
    const std::vector<LuminarResourceToCopy> sky{
        {"MIPLResource_%-%SkyTextures%-%Blue Sky 2.jpg", "/skies/Blue Sky 2.jpg"}};
    const std::vector<LuminarResourceToCopy> augmented{
        {"MIPLResource_%-%SkySFX%-%Screen%-%Blue Sky 2.jpg", "/skies/Blue Sky 2.jpg"}};
    EXPECT_EQ(LuminarSkyReplacementAi::make(*proxy)->resourcesToCopy(), sky);
    EXPECT_EQ(LuminarAugmentedSkyAi::make(*proxy)->resourcesToCopy(), augmented);
    EXPECT_EQ(
        description(sky.front()),
        "Luminar resource 'MIPLResource_%-%SkyTextures%-%Blue Sky 2.jpg' copied from: /skies/Blue Sky 2.jpg");
    // Every other record has none, not an empty list.
    EXPECT_EQ(LuminarFilmGrain::make(*proxy).resourcesToCopy(), std::nullopt);
}

TEST(LuminarNativeAdjustments, TheAIGlowTakesItsSwitchFromItsOwnLayer) {
    // Luminar AI keeps its glow in a layer of another name than Luminar 4 does, and the enabled
    // flag must be read from that layer for this record to be on.
    const auto ai = aiProxy({layer<LuminarAILayerState>(
        "GlowOrtonAdjustmentLayer", {effect("MIPLOrtonGlowEffect", {{"Amount", valued(40)}})})});
    const LuminarGlowEffect glow = LuminarGlowEffect::make(*ai);
    EXPECT_TRUE(glow.isEnabled);
    EXPECT_EQ(glow.amount, 40);

    const auto luminar4 = luminar4Proxy({layer<LuminarLayerState>(
        "GlowNewAdjustmentLayer",
        {effect("MIPLGlowNewEffect", {{"Amount", valued(40)}, {"Contrast", valued(9)}})},
        /*enabled=*/false)});
    const LuminarGlowEffect glow4 = LuminarGlowEffect::make(*luminar4);
    // A disabled layer turns the record off but does not hide its numbers: the amount of 40 is
    // still read.
    EXPECT_FALSE(glow4.isEnabled);
    EXPECT_EQ(glow4.amount, 40);
    // The state does hold a contrast of 9, and the Luminar 4 reader still reports 0.
    EXPECT_EQ(glow4.contrast, 0);
}

TEST(LuminarNativeAdjustments, AValueThatIsNotFiniteTakesTheFallbackWithOneWarningPerState) {
    const auto log = quor::testing::catalogLogCapture();
    // Anything logged before this point is dropped, so the count at the end covers this state
    // alone.
    log->clear();
    // The decoder never yields such a value, so the proxy here is a state decoded, then altered.
    LuminarAIState state =
        stateWithTools<LuminarAIState>(std::vector<LuminarAILayerState>{layer<LuminarAILayerState>(
            "GrainNewAdjustmentLayer",
            {effect("MIPLGrainNewEffect", {{"Roughness", valued(1)}, {"Size", valued(1)}})})});
    // The values are altered in place before the state is moved into the proxy. Both keys must
    // already exist, since at() throws for a missing one; that is why the tool was built with
    // ordinary values of 1.
    auto& parameters = (*(*state.layers)[0].subLayersStates)[0].effectsArray->front().Parameters;
    parameters.at("Roughness").value = std::numeric_limits<double>::quiet_NaN();
    parameters.at("Size").value = std::numeric_limits<double>::infinity();
    const LuminarAIStateProxy proxy(std::move(state), Date::now());
    const LuminarFilmGrain grain = LuminarFilmGrain::make(proxy);
    EXPECT_EQ(grain.roughness, 30);
    EXPECT_EQ(grain.size, 20);
    // Reading a second time checks that the warning is not repeated: two bad values read twice
    // would otherwise give up to four.
    LuminarFilmGrain::make(proxy);
    std::size_t warnings = 0;
    for (const LogRecord& record : log->records())
        warnings += record.level == LogLevel::warning ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
}

TEST(LuminarNativeAdjustments, DebugTexts) {
    // The values are again 100 plus the ordinal, so the numbers in each text show which field it
    // prints. Some texts use a shorter label than the field: the details text prints
    // sharpeningRadius, 114, as radius, and the landscape text prints its dehaze value, 100, as
    // amount.
    const auto proxy = aiProxy(everyParameterTools<LuminarAILayerState>(luminarAIGlowReader()));
    struct Case {
        std::string text;
        std::string expected;
    };
    // The glow type is printed as a whole number, 104 and not 104.000. A value that is not a
    // number cannot be converted to an integer, so the text must show 0 for it.
    LuminarGlowEffect notFinite = LuminarGlowEffect::make(*proxy);
    notFinite.glowType = std::numeric_limits<double>::quiet_NaN();
    LuminarWBTemperature wb;
    wb.temperature = 5000;
    // A negative fraction shows that the sign is kept and that the text is padded to three
    // decimals, giving -3.250.
    wb.tint = -3.25;
    wb.isEnabled = true;
    for (
        const Case& c : std::vector<Case>{
            {LuminarAdvancedContrast::make(*proxy).description(),
             "Advanced Contrast[On] (highlights=100.000, middleH=101.000, middleM=102.000, middleS=103.000, "
             "midtones=104.000, shadows=105.000)"},
            {LuminarHighKey::make(*proxy).description(),
             "High Key[On] (amount=100.000, standardHighKey=110.000, dynamicHighKey=103.000, blacks:101.000, "
             "glow=105.000, contrast=102.000, saturation=109.000)"},
            {LuminarDenoise::make(*proxy).description(),
             "Denoise[On] (boost=100.000, denoise=102.000, luminosityDenoise=103.000, colorDenoise=101.000)"},
            {LuminarDetailsEnhancer::make(*proxy).description(),
             "Details Enhancer[On] (amount=111.000, dehalo=112.000, radius=114.000, masking=113.000)"},
            {LuminarDramaticEffect::make(*proxy).description(),
             "Dramatic[On] (amount=100.000, brightness=101.000, contrast=102.000, localContrast=103.000, "
             "saturation=104.000)"},
            {LuminarMystical::make(*proxy).description(),
             "Mystical[On] (amount=100.000, brightness=101.000, shadowsRepair=102.000, smoothness=103.000, "
             "vividness=104.000, warmth=105.000)"},
            {LuminarMatteLook::make(*proxy).description(),
             "Matte Look[On] (amount=100.000, contrast=101.000, fade=102.000, saturation=103.000, "
             "toningHue=104.000, toningRange=105.000, toningSaturation=106.000)"},
            {LuminarFilmGrain::make(*proxy).description(),
             "Film Grain[On] (amount=100.000, roughness=101.000, size=102.000)"},
            {LuminarGlowEffect::make(*proxy).description(),
             "Glow Effect[On] (amount=100.000, brightness=101.000, softness=103.000, type=104, "
             "warmth=105.000)"},
            {notFinite.description(), "Glow Effect[On] (amount=100.000, brightness=101.000, "
                                      "softness=103.000, type=0, warmth=105.000)"},
            {LuminarSunRays::make(*proxy).description(), "Sunrays[On] (amount=109.000, number=108.000, "
                                                         "length=107.000, penetration:113.000, look=105.000, "
                                                         "X=116.000, Y=117.000)"},
            {LuminarSkinAi::make(*proxy).description(),
             "Skin Ai[On] (amount=106.000, shineRemoval=117.000, removeSkinDefects:no)"},
            {LuminarFaceAi::make(*proxy).description(),
             "Face Ai[On] (faceLight=105.000, slimFace=114.000, lipsSaturation:112.000)"},
            {LuminarAugmentedSkyAi::make(*proxy)->description(),
             "Augmented Sky Ai[On] (texture=Blue Sky.jpg path=/skies/Blue Sky 2.jpg)"},
            {LuminarSkyReplacementAi::make(*proxy)->description(),
             "Sky Replacement Ai[On] (texture=Blue Sky.jpg path=/skies/Blue Sky 2.jpg)"},
            {LuminarStructureAi::make(*proxy).description(),
             "Structure Ai[On] (boost=101.000 amount=100.000)"},
            {LuminarEnhancementAi::make(*proxy).description(),
             "Enhancement Ai[On] (boost=100.000 amount=101.000)"},
            {LuminarLandscape::make(*proxy).description(),
             "Landscape Enhancer[On] (amount=100.000, goldenHour=102.000, goldenHourColorCorrection=103.000, "
             "foilageEnhancer=105.000, foilageHueShift=106.000)"},
            {wb.description(), "WB Temperature[On] (temperature=5000.000 tint=-3.250)"},
        })
        EXPECT_EQ(c.text, c.expected);
}

/*
 * Builders nest into one another: parameters go into an effect, effects into a layer, layers
 * beneath one outer layer of a state, and proxyOf encodes that state to text and parses it again.
 * The second half describes per-tool readers as ToolReaderRow values, so one loop can drive
 * readers with different enum types by plain ordinal. filledToolLayer joins the halves: it turns a
 * row into a layer with a value stored at each place the row says the reader looks. The helpers
 * share no state; layers are passed by value and moved inwards.
 */
#pragma once

// Hand-made Luminar 4 and Luminar AI states for the proxy tests: tool layers with effects and
// parameters, written with the state encoder and read back by a proxy, so every test also crosses
// the file format.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4StateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAIStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quor::test {

// The name keeps its default, so a test reading this parameter back has just the number to
// compare.
inline LuminarEffectParameter valued(double value) {
    LuminarEffectParameter parameter;
    parameter.value = value;
    parameter.optionalDataType = 0;
    return parameter;
}

// Leaving out the value stores 1, not an empty value; pass std::nullopt for a parameter with a
// name and no number.
inline LuminarEffectParameter named(std::string name, std::optional<double> value = 1) {
    LuminarEffectParameter parameter;
    parameter.name = std::move(name);
    parameter.value = value;
    parameter.optionalDataType = 0;
    return parameter;
}

// Parameters are keyed by name in a map, so a name listed twice ends up as one entry. The selected
// preset stays at its default; a test that needs one sets it on the built effect.
inline LuminarEffect effect(std::string identifier,
                            std::map<std::string, LuminarEffectParameter> parameters) {
    LuminarEffect result;
    result.Identifier = std::move(identifier);
    result.Parameters = std::move(parameters);
    return result;
}

// With an identifier given, identifier and layerIdentifier hold the same text. With std::nullopt,
// identifier becomes "layer" and layerIdentifier stays unset, which is how tests build a layer
// that lookups must pass over.
template <class Layer>
Layer layer(std::optional<std::string> layerIdentifier, std::vector<LuminarEffect> effects = {},
            bool enabled = true) {
    Layer result;
    result.amount = 1;
    result.blendModeIdentifier = "Normal";
    // This copy has to come before the move into layerIdentifier below; afterwards the string
    // would be in a moved-from state.
    result.identifier = layerIdentifier.value_or("layer");
    result.name = "layer";
    result.layerIdentifier = std::move(layerIdentifier);
    result.enabled = enabled;
    // Without effects the optional array stays unset, which differs from an array that is present
    // but empty.
    if (!effects.empty())
        result.effectsArray = std::move(effects);
    return result;
}

// Replaces whatever sub-layers outer had. The list is set even when it is empty, unlike the
// effects in layer().
template <class Layer>
Layer withSubLayers(Layer outer, std::vector<Layer> subLayers) {
    outer.subLayersStates = std::move(subLayers);
    return outer;
}

// A state whose one top-level layer holds `tools`.
template <class State, class Layer>
State stateWithTools(std::vector<Layer> tools) {
    State state;
    state.kMPHistoryDictionaryOrientationKey = 1;
    // No tools still gives one top-level layer, with an empty sub-layer list, so tests can append
    // to state.layers without checking it first.
    state.layers = std::vector<Layer>{withSubLayers(layer<Layer>("MainLayer"), std::move(tools))};
    return state;
}

// The develop chain: "DevelopAdjustmentLayer" › "DevelopAdjustmentSubLayer" (with `developEffects`)
// › `nested`.
template <class Layer>
Layer developLayer(std::vector<LuminarEffect> developEffects, std::vector<Layer> nested = {}) {
    Layer subLayer = layer<Layer>("DevelopAdjustmentSubLayer", std::move(developEffects));
    if (!nested.empty())
        subLayer.subLayersStates = std::move(nested);
    // Layer is deduced from the first argument alone, which lets the braced list become a
    // one-element vector.
    return withSubLayers(layer<Layer>("DevelopAdjustmentLayer"), {std::move(subLayer)});
}

// No file is opened: the path is passed along as text, and the default one yields the state id
// "STATE-1". A failed read throws because callers dereference the result straight away, so the
// test fails with a message instead of using a null pointer.
template <class Proxy, class State>
std::unique_ptr<Proxy> proxyOf(const State& state, const std::string& path = "/History/STATE-1.state") {
    std::unique_ptr<Proxy> proxy = Proxy::fromBytes(state.stringRepresentation(), path, Date::now());
    if (!proxy)
        throw std::runtime_error("the state did not read back");
    return proxy;
}

inline std::unique_ptr<Luminar4StateProxy> luminar4Proxy(std::vector<LuminarLayerState> tools) {
    return proxyOf<Luminar4StateProxy>(stateWithTools<Luminar4State>(std::move(tools)));
}

inline std::unique_ptr<LuminarAIStateProxy> aiProxy(std::vector<LuminarAILayerState> tools) {
    return proxyOf<LuminarAIStateProxy>(stateWithTools<LuminarAIState>(std::move(tools)));
}

} // namespace quor::test

namespace quor::test {

// One per-tool reader as a test sees it: the tool layer's identifier, the effect each range of
// ordinals reads from (first ordinal, effect), and the reader itself by ordinal.
struct ToolReaderRow {
    // More than a label: keyOf compares it with "skinAi", so renaming that row changes the key it
    // uses.
    std::string name;
    std::string layerIdentifier;
    // Must be non-empty and sorted by first ordinal, since effectOf starts from the front entry
    // and lets later matches win.
    std::vector<std::pair<std::size_t, std::string>> effects;
    std::size_t caseCount = 0;
    // Plain function pointers, so rows of different enum types share one struct and can sit in one
    // vector.
    LuminarStateProxy::ParameterAnswer (*read)(const LuminarStateProxy&, std::size_t) = nullptr;
    std::string_view (*text)(std::size_t) = nullptr;

    // The last range starting at or below the ordinal wins. With landscape's starts 0, 2 and 5,
    // ordinal 4 passes 0 and 2 but not 5, so it gets "MIPLWarmSkylight_v1_Effect". The reference
    // points into this row and lasts as long as the row does.
    const std::string& effectOf(std::size_t ordinal) const {
        const std::string* chosen = &effects.front().second;
        for (const auto& [first, identifier] : effects)
            if (ordinal >= first)
                chosen = &identifier;
        return *chosen;
    }
};

// The member function is a template argument, not a runtime one, so the lambdas below capture
// nothing and convert to function pointers.
template <class E, LuminarStateProxy::ParameterAnswer (LuminarStateProxy::*Reader)(E) const>
ToolReaderRow toolReader(std::string name, std::string layerIdentifier,
                         std::vector<std::pair<std::size_t, std::string>> effects) {
    ToolReaderRow row;
    row.name = std::move(name);
    row.layerIdentifier = std::move(layerIdentifier);
    row.effects = std::move(effects);
    // Taken from the vocabulary, so a case added there is covered without touching the row. The
    // casts below rely on the enum running from 0 to caseCount - 1 in the same order.
    row.caseCount = LuminarVocabularyTexts<E>::rawValues.size();
    row.read = [](const LuminarStateProxy& proxy, std::size_t ordinal) {
        return (proxy.*Reader)(static_cast<E>(ordinal));
    };
    row.text = [](std::size_t ordinal) { return luminar_vocabulary::rawValue(static_cast<E>(ordinal)); };
    return row;
}

// The readers both plist generations share, as the formats place their tools.
inline std::vector<ToolReaderRow> sharedToolReaders() {
    using P = LuminarStateProxy;
    // The numbers are positions in each parameter enum: for extendedColor, 3, 4 and 5 all read
    // from "MIPLRemoveColorCastEffect" and 6 starts the channels. Inserting an enum case shifts
    // the ranges after it. Glow is absent because the generations use different layers and enums
    // for it.
    return {
        toolReader<BWChannelsAdjustmentSubLayer::Parameter, &P::bwChannelsParameter>(
            "bwChannels", "BWChannels_v1_Effect", {{0, "MIPLBWChannels_v1_Effect"}}),
        toolReader<ExtendedColorAdjustmentSubLayer::Parameter, &P::extendedColorParameter>(
            "extendedColor", "ExtendedColorAdjustmentLayer",
            {{0, "MIPLSaturationEffect"},
             {1, "MIPLVibranceEffect"},
             {2, "MIPLHueShiftEffect"},
             {3, "MIPLRemoveColorCastEffect"},
             {6, "MIPLChannelsEffect"}}),
        toolReader<LuminarLandscape::Parameter, &P::landscapeParameter>(
            "landscape", "LandscapeEnhancerAdjustmentLayer",
            {{0, "MIPLDehazeEffect"}, {2, "MIPLWarmSkylight_v1_Effect"}, {5, "MIPLFoliageEnhanceEffect"}}),
        toolReader<LuminarEnhancementAi::Parameter, &P::enhanceAiParameter>(
            "enhanceAi", "AIEnhanceAdjustmentLayer",
            {{0, "MIPLDynamicContrastEffect"}, {1, "MIPLSkyEnhancerEffect"}}),
        toolReader<LuminarStructureAi::Parameter, &P::structureAiParameter>(
            "structureAi", "AIStructureEffect", {{0, "MIPLAIStructureEffect"}}),
        toolReader<LuminarSkyReplacementAi::Parameter, &P::skyReplacementAiParameter>(
            "skyReplacementAi", "SkyReplacementAdjustmentLayer", {{0, "MIPLSkyReplacementEffect"}}),
        toolReader<LuminarAugmentedSkyAi::Parameter, &P::augmentedSkyAiParameter>(
            "augmentedSkyAi", "AugmentedSkyEffect", {{0, "MIPLAugmentedSkyEffect"}}),
        toolReader<LuminarSkinAi::Parameter, &P::skinAiParameter>(
            "skinAi", "SkinSoftenerNNEffect",
            {{0, "MIPLSkinDefectsEffect"}, {6, "MIPLSkinSoftenerNNEffect"}}),
        toolReader<LuminarFaceAi::Parameter, &P::faceAiParameter>("faceAi", "FaceEnhancerEffect",
                                                                  {{0, "MIPLFaceEnhancerEffect"}}),
        toolReader<LuminarSunRays::Parameter, &P::sunRaysParameter>("sunRays", "SunLightRaysAdjustmentLayer",
                                                                    {{0, "MIPLSunLightRaysEffect"}}),
        toolReader<LuminarFilmGrain::Parameter, &P::filmGrainParameter>(
            "filmGrain", "GrainNewAdjustmentLayer", {{0, "MIPLGrainNewEffect"}}),
        toolReader<LuminarMystical::Parameter, &P::mysticalParameter>(
            "mystical", "ImageRadianceAdjustmentLayer", {{0, "MIPLDepthEffect"}}),
        toolReader<LuminarDramaticEffect::Parameter, &P::dramaticParameter>(
            "dramatic", "ComplexBleachAdjustmentLayer", {{0, "MIPLComplexBleachEffect"}}),
        toolReader<LuminarHighKey::Parameter, &P::highKeyParameter>("highKey", "HighKeyAdjustmentLayer",
                                                                    {{0, "MIPLHighKeyEffect"}}),
        toolReader<LuminarMatteLook::Parameter, &P::matteLookParameter>("matteLook", "FadeEffect",
                                                                        {{0, "MIPLFadeEffect"}}),
        toolReader<LuminarDenoise::Parameter, &P::denoiseParameter>("denoise", "DenoiseLaplacianEffect",
                                                                    {{0, "MIPLDenoiseLaplacianEffect"}}),
        toolReader<LuminarDetailsEnhancer::Parameter, &P::detailsEnhancerParameter>(
            "detailsEnhancer", "DetailsEnhancerAdjustmentLayer",
            {{0, "MIPLDetailsEffect"}, {11, "MIPLSharpenEffect"}}),
        toolReader<LuminarAdvancedContrast::Parameter, &P::advancedContrastParameter>(
            "advancedContrast", "ProContrastAdjustmentLayer", {{0, "MIPLSmartContrastEffect"}}),
    };
}

inline ToolReaderRow luminar4GlowReader() {
    return toolReader<LuminarGlowEffect::Parameter, &LuminarStateProxy::glowParameter>(
        "glow", "GlowNewAdjustmentLayer", {{0, "MIPLGlowNewEffect"}});
}

inline ToolReaderRow luminarAIGlowReader() {
    return toolReader<LuminarGlowEffect::OrtonParameter, &LuminarStateProxy::glowOrtonParameter>(
        "glowOrton", "GlowOrtonAdjustmentLayer", {{0, "MIPLOrtonGlowEffect"}});
}

// The key a reader looks up for a case: its text, except Skin AI's softener model.
inline std::string keyOf(const ToolReaderRow& row, std::size_t ordinal) {
    // Ordinal 14 falls in the Skin AI range that starts at 6, so "Model" is stored in
    // "MIPLSkinSoftenerNNEffect".
    if (row.name == "skinAi" && ordinal == 14)
        return "Model";
    return std::string(row.text(ordinal));
}

// The tool layer of `row` whose every case is stored in the effect that case reads from, with the
// parameter `make(ordinal)`.
template <class Layer, class Make>
Layer filledToolLayer(const ToolReaderRow& row, Make make) {
    // One empty effect per range comes first, in row order, so the loop below has just to find the
    // right one by identifier.
    std::vector<LuminarEffect> effects;
    for (const auto& [first, identifier] : row.effects)
        effects.push_back(effect(identifier, {}));
    // If make returns the ordinal as its value, landscape's case 3 is stored as 3 in the warm
    // skylight effect. A reader that looks in another effect or under another key then gives a
    // different number or none.
    for (std::size_t ordinal = 0; ordinal < row.caseCount; ++ordinal) {
        const std::string& wanted = row.effectOf(ordinal);
        for (LuminarEffect& candidate : effects)
            if (candidate.Identifier == wanted)
                candidate.Parameters.insert_or_assign(keyOf(row, ordinal), make(ordinal));
    }
    return layer<Layer>(row.layerIdentifier, std::move(effects));
}

} // namespace quor::test

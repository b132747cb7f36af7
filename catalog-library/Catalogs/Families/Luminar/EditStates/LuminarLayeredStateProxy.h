#pragma once

// What the Luminar 4 and Luminar AI proxies share: both states are property lists of layers, and
// both are read by the same rules. The tools are the sub-layers of the first top-level layer (later
// top-level layers are never searched); the develop tools sit two levels down, "DevelopAdjustmentLayer"
// then "DevelopAdjustmentSubLayer", with the curve, blacks-and-whites and clarity layers below that.
// Every search takes the first layer whose "LayerIdentifier" is exactly the text (a layer without one
// never matches) and stops there, even when that layer lacks what is asked below it; the enabled,
// hidden and mask flags play no part in finding a layer.
//
// All of that is found once, when the proxy is made, into an index of pointers into the state the
// proxy owns; an answer is one index look-up, one scan of a layer's effects and one key look-up.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarToolLayerQuestions.h"
#include "core/Base/Date.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quor {

struct LuminarLayerIndex {
    static constexpr std::size_t identifierCount =
        LuminarVocabularyTexts<LayerStateIdentifier>::rawValues.size();

    // The first tool layer of each identifier; null when the state has none.
    std::array<const LuminarLayerStateFields*, identifierCount> toolLayers{};
    const LuminarLayerStateFields* developSubLayer = nullptr;
    const LuminarLayerStateFields* curveLayer = nullptr;
    const LuminarLayerStateFields* blacksWhitesLayer = nullptr;
    const LuminarLayerStateFields* clarityLayer = nullptr;

    const LuminarLayerStateFields* toolLayer(LayerStateIdentifier identifier) const {
        return toolLayers[static_cast<std::size_t>(identifier)];
    }

    template <class Layer>
    static LuminarLayerIndex of(const std::optional<std::vector<Layer>>& layers);
};

// The per-tool readers of the two generations, in the interface's order.
enum class LuminarToolReader : std::uint8_t {
    bwChannels,
    extendedColor,
    landscape,
    enhanceAi,
    structureAi,
    skyReplacementAi,
    augmentedSkyAi,
    skinAi,
    faceAi,
    sunRays,
    filmGrain,
    mystical,
    dramatic,
    highKey,
    matteLook,
    glow,
    denoise,
    detailsEnhancer,
    advancedContrast,
    glowOrton
};
inline constexpr std::size_t luminarToolReaderCount = 20;

// From the case of ordinal `firstOrdinal` on (until the next choice), the reader looks in `effect`.
struct LuminarEffectChoice {
    std::size_t firstOrdinal = 0;
    std::string_view effect;
};

// How one reader finds a parameter: the tool's layer, the effect by the case's ordinal, the key by
// the case's text unless the case is the one key override.
struct LuminarToolReading {
    // None: the generation has no such tool and every case answers nothing.
    std::optional<LayerStateIdentifier> layer;
    std::array<LuminarEffectChoice, 5> effects{};
    std::size_t effectCount = 0;
    std::span<const std::string_view> keys;
    std::optional<std::size_t> keyOverrideOrdinal;
    std::string_view keyOverride;
};
using LuminarToolReadings = std::array<LuminarToolReading, luminarToolReaderCount>;

// The generations differ in the glow only: Luminar 4 reads `glow` from "GlowNewAdjustmentLayer" and
// has no `glowOrton`; Luminar AI reads `glowOrton` from "GlowOrtonAdjustmentLayer" and has no `glow`.
const LuminarToolReadings& luminar4ToolReadings();
const LuminarToolReadings& luminarAIToolReadings();

// The parameter of `ordinal` by `reading`, in `layer` (nothing without one).
std::optional<LuminarEffectParameter> readLuminarToolParameter(const LuminarLayerStateFields* layer,
                                                               const LuminarToolReading& reading,
                                                               std::size_t ordinal);

template <class State>
class LuminarLayeredStateProxy : public LuminarToolLayerQuestions {
public:
    const State& state() const { return _state; }
    Date editDate() const { return _editDate; }
    const LuminarLayerIndex& layerIndex() const { return _index; }

    bool originalImageIsRaw() const override;
    std::optional<std::string> stateId() const override { return _state.stateId; }
    std::optional<LuminarStateCropInfo> cropDescription() const override { return _state.cropDescription; }
    EXIFOrientation orientation() const override;
    WhiteBalance whiteBalance() const override;
    std::int64_t layerCount() const override;
    // Luminar 4 and AI states keep no mask flag a tool answers by: `hasMask` is always false.
    LuminarLayerStatus isLayerEnabled(LayerStateIdentifier identifier) const override;

    bool hasExtendedColorLayer() const override {
        return has(LayerStateIdentifier::ExtendedColorAdjustmentLayer);
    }
    bool hasBWChannelsLayer() const override { return has(LayerStateIdentifier::BWChannelsAdjustmentLayer); }
    bool hasDevelopLayer() const override { return _index.developSubLayer != nullptr; }
    bool hasCurveLayer() const override { return _index.curveLayer != nullptr; }
    bool isBWChannelsLayerEnabled() const override;
    bool isCurveLayerEnabled() const override;

    ParameterAnswer developParameter(DevelopAdjustmentSubLayer::Parameter parameter) const override;
    ParameterAnswer blacksWhitesParameter(BlacksWhitesParameter parameter) const override;
    ParameterAnswer clarityParameter() const override;
    ParameterAnswer curveParameter(CurveLayerChannel channel) const override;

    ParameterAnswer bwChannelsParameter(BWChannelsAdjustmentSubLayer::Parameter parameter) const override {
        return read(LuminarToolReader::bwChannels, parameter);
    }
    ParameterAnswer
    extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter parameter) const override {
        return read(LuminarToolReader::extendedColor, parameter);
    }
    ParameterAnswer landscapeParameter(LuminarLandscape::Parameter parameter) const override {
        return read(LuminarToolReader::landscape, parameter);
    }
    ParameterAnswer enhanceAiParameter(LuminarEnhancementAi::Parameter parameter) const override {
        return read(LuminarToolReader::enhanceAi, parameter);
    }
    ParameterAnswer structureAiParameter(LuminarStructureAi::Parameter parameter) const override {
        return read(LuminarToolReader::structureAi, parameter);
    }
    ParameterAnswer skyReplacementAiParameter(LuminarSkyReplacementAi::Parameter parameter) const override {
        return read(LuminarToolReader::skyReplacementAi, parameter);
    }
    ParameterAnswer augmentedSkyAiParameter(LuminarAugmentedSkyAi::Parameter parameter) const override {
        return read(LuminarToolReader::augmentedSkyAi, parameter);
    }
    ParameterAnswer skinAiParameter(LuminarSkinAi::Parameter parameter) const override {
        return read(LuminarToolReader::skinAi, parameter);
    }
    ParameterAnswer faceAiParameter(LuminarFaceAi::Parameter parameter) const override {
        return read(LuminarToolReader::faceAi, parameter);
    }
    ParameterAnswer sunRaysParameter(LuminarSunRays::Parameter parameter) const override {
        return read(LuminarToolReader::sunRays, parameter);
    }
    ParameterAnswer filmGrainParameter(LuminarFilmGrain::Parameter parameter) const override {
        return read(LuminarToolReader::filmGrain, parameter);
    }
    ParameterAnswer mysticalParameter(LuminarMystical::Parameter parameter) const override {
        return read(LuminarToolReader::mystical, parameter);
    }
    ParameterAnswer dramaticParameter(LuminarDramaticEffect::Parameter parameter) const override {
        return read(LuminarToolReader::dramatic, parameter);
    }
    ParameterAnswer highKeyParameter(LuminarHighKey::Parameter parameter) const override {
        return read(LuminarToolReader::highKey, parameter);
    }
    ParameterAnswer matteLookParameter(LuminarMatteLook::Parameter parameter) const override {
        return read(LuminarToolReader::matteLook, parameter);
    }
    ParameterAnswer glowParameter(LuminarGlowEffect::Parameter parameter) const override {
        return read(LuminarToolReader::glow, parameter);
    }
    ParameterAnswer denoiseParameter(LuminarDenoise::Parameter parameter) const override {
        return read(LuminarToolReader::denoise, parameter);
    }
    ParameterAnswer detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter parameter) const override {
        return read(LuminarToolReader::detailsEnhancer, parameter);
    }
    ParameterAnswer advancedContrastParameter(LuminarAdvancedContrast::Parameter parameter) const override {
        return read(LuminarToolReader::advancedContrast, parameter);
    }
    ParameterAnswer glowOrtonParameter(LuminarGlowEffect::OrtonParameter parameter) const override {
        return read(LuminarToolReader::glowOrton, parameter);
    }

protected:
    LuminarLayeredStateProxy(State state, Date editDate, const LuminarToolReadings& readings);

    bool has(LayerStateIdentifier identifier) const { return _index.toolLayer(identifier) != nullptr; }

private:
    bool carriesTool(LayerStateIdentifier identifier) const override { return has(identifier); }

    template <class Case>
    ParameterAnswer read(LuminarToolReader reader, Case parameter) const {
        const LuminarToolReading& reading = (*_readings)[static_cast<std::size_t>(reader)];
        if (!reading.layer)
            return std::nullopt;
        return readLuminarToolParameter(_index.toolLayer(*reading.layer), reading,
                                        static_cast<std::size_t>(parameter));
    }

    State _state;
    Date _editDate;
    LuminarLayerIndex _index;
    const LuminarToolReadings* _readings;
};

extern template class LuminarLayeredStateProxy<Luminar4State>;
extern template class LuminarLayeredStateProxy<LuminarAIState>;

} // namespace quor

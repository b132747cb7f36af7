#pragma once

// The proxy of one Luminar Neo edit state (a JSON document). It reads little of it: the crop, the
// tools of the first layer by tool name (their switch and mask), and in the first "DefaultEffectsRAW"
// tool the develop, blacks-and-whites, curve, saturation, vibrance, denoise and sharpen parameters.
// Every other question has a fixed answer: white balance as shot, no colour or black-and-white layer,
// curves read but never switched on, no parameter. Orientation and raw-ness come from the caller.
//
// Immutable once made: the first layer's tools are indexed by tool name at construction.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoState.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarToolLayerQuestions.h"
#include "core/Base/Date.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace quor {

class LuminarNeoStateProxy final : public LuminarToolLayerQuestions {
public:
    // The proxy of the document at `path`, its `stateId` the file's name without its extension and
    // its `imagePath` `masterPath`. Null when no file is there (silently), when the file cannot be
    // read or does not decode (one error line "Failed to open the Luminar state info at: …" or
    // "Failed to decode the Luminar state info at: … because of …").
    static std::unique_ptr<LuminarNeoStateProxy> make(const std::string& path, const std::string& masterPath,
                                                      EXIFOrientation orientation, bool isRAW);
    // The same from a document's bytes already read.
    static std::unique_ptr<LuminarNeoStateProxy> fromBytes(std::string_view bytes, const std::string& path,
                                                           const std::string& masterPath,
                                                           EXIFOrientation orientation, bool isRAW,
                                                           Date editDate);

    LuminarNeoStateProxy(LuminarNeoState state, Date editDate, EXIFOrientation orientation, bool isRAW);

    const LuminarNeoState& state() const { return _state; }
    Date editDate() const { return _editDate; }

    LuminarAppVersion appVersion() const override { return LuminarAppVersion::luminarNeo; }
    bool originalImageIsRaw() const override { return _originalImageIsRaw; }
    std::optional<std::string> stateId() const override { return _state.stateId; }
    // The crop canvas with its rectangle made positive; none without a canvas or a crop ratio.
    std::optional<LuminarStateCropInfo> cropDescription() const override;
    EXIFOrientation orientation() const override { return _orientation; }
    WhiteBalance whiteBalance() const override { return WhiteBalance::asShot; }
    std::int64_t layerCount() const override;
    // A tool's "enabled"; its mask counts unless it is the empty text (an absent mask counts too).
    LuminarLayerStatus isLayerEnabled(LayerStateIdentifier identifier) const override;

    bool hasExtendedColorLayer() const override { return false; }
    bool hasBWChannelsLayer() const override { return false; }
    // The raw defaults tool holds the effect, whether or not it is switched on.
    bool hasDevelopLayer() const override;
    bool hasCurveLayer() const override;
    bool hasOrtonEffectLayer() const override {
        return flag(LayerStateIdentifier::OrtonEffectAdjustmentLayer);
    }
    bool hasGlowEffectLayer() const override { return flag(LayerStateIdentifier::GlowEffectAdjustmentLayer); }
    bool isBWChannelsLayerEnabled() const override { return false; }
    bool isCurveLayerEnabled() const override { return false; }

    ParameterAnswer developParameter(DevelopAdjustmentSubLayer::Parameter parameter) const override;
    ParameterAnswer blacksWhitesParameter(BlacksWhitesParameter parameter) const override;
    ParameterAnswer clarityParameter() const override { return std::nullopt; }
    ParameterAnswer curveParameter(CurveLayerChannel channel) const override;
    ParameterAnswer bwChannelsParameter(BWChannelsAdjustmentSubLayer::Parameter) const override {
        return std::nullopt;
    }
    // Saturation and vibrance only.
    ParameterAnswer
    extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter parameter) const override;
    ParameterAnswer landscapeParameter(LuminarLandscape::Parameter) const override { return std::nullopt; }
    ParameterAnswer enhanceAiParameter(LuminarEnhancementAi::Parameter) const override {
        return std::nullopt;
    }
    ParameterAnswer structureAiParameter(LuminarStructureAi::Parameter) const override {
        return std::nullopt;
    }
    ParameterAnswer skyReplacementAiParameter(LuminarSkyReplacementAi::Parameter) const override {
        return std::nullopt;
    }
    ParameterAnswer augmentedSkyAiParameter(LuminarAugmentedSkyAi::Parameter) const override {
        return std::nullopt;
    }
    ParameterAnswer skinAiParameter(LuminarSkinAi::Parameter) const override { return std::nullopt; }
    ParameterAnswer faceAiParameter(LuminarFaceAi::Parameter) const override { return std::nullopt; }
    ParameterAnswer sunRaysParameter(LuminarSunRays::Parameter) const override { return std::nullopt; }
    ParameterAnswer filmGrainParameter(LuminarFilmGrain::Parameter) const override { return std::nullopt; }
    ParameterAnswer mysticalParameter(LuminarMystical::Parameter) const override { return std::nullopt; }
    ParameterAnswer dramaticParameter(LuminarDramaticEffect::Parameter) const override {
        return std::nullopt;
    }
    ParameterAnswer highKeyParameter(LuminarHighKey::Parameter) const override { return std::nullopt; }
    ParameterAnswer matteLookParameter(LuminarMatteLook::Parameter) const override { return std::nullopt; }
    ParameterAnswer glowParameter(LuminarGlowEffect::Parameter) const override { return std::nullopt; }
    ParameterAnswer denoiseParameter(LuminarDenoise::Parameter parameter) const override;
    // Every case, the details ones included, is looked up in the sharpen effect.
    ParameterAnswer detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter parameter) const override;
    ParameterAnswer advancedContrastParameter(LuminarAdvancedContrast::Parameter) const override {
        return std::nullopt;
    }
    ParameterAnswer glowOrtonParameter(LuminarGlowEffect::OrtonParameter) const override {
        return std::nullopt;
    }

private:
    const LuminarNeoToolEffectList* tool(LayerStateIdentifier identifier) const {
        return _tools[static_cast<std::size_t>(identifier)];
    }
    bool flag(LayerStateIdentifier identifier) const {
        const LuminarNeoToolEffectList* found = tool(identifier);
        return found != nullptr && found->enabled;
    }
    bool carriesTool(LayerStateIdentifier identifier) const override { return flag(identifier); }
    bool hasRawEffect(std::string_view effect) const;
    ParameterAnswer rawParameter(std::string_view effect, std::string_view name) const;

    LuminarNeoState _state;
    Date _editDate;
    EXIFOrientation _orientation;
    bool _originalImageIsRaw;
    // The first tool of the first layer with each name; "DefaultEffectsRAW" is the raw defaults tool.
    std::array<const LuminarNeoToolEffectList*,
               LuminarVocabularyTexts<LayerStateIdentifier>::rawValues.size()>
        _tools{};
};

} // namespace quor

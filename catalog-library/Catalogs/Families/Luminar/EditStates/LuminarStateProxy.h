#pragma once

// The one read interface of a Luminar edit state, whatever generation wrote it. The catalog reader
// makes one proxy per state file; the develop reader and the native record builders ask it what they
// need. No question changes the state, fails, throws or logs: what a state lacks is answered with
// false, nothing, or a fixed value each generation states.
//
// A proxy is immutable once made (every lookup is indexed at construction), so it may be read from
// several threads at once. Parameter answers are copies of the stored record, never scaled or
// defaulted.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarVocabulary.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LayerStateIdentifier.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarStateInfo.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace quor {

// The develop sub-layer's blacks-and-whites parameters; any case after the second reads "Separator".
enum class BlacksWhitesParameter : std::uint8_t { Blacks, Whites, Separator };
// The blue, green, red and composite tone curves.
enum class CurveLayerChannel : std::uint8_t { B, G, R, RGB };

template <>
struct LuminarVocabularyTexts<BlacksWhitesParameter> {
    static constexpr std::array<std::string_view, 3> rawValues{"Blacks", "Whites", "Separator"};
};
template <>
struct LuminarVocabularyTexts<CurveLayerChannel> {
    static constexpr std::array<std::string_view, 4> rawValues{"B", "G", "R", "RGB"};
};

// Whether a tool is switched on, and whether a mask limits it.
struct LuminarLayerStatus {
    bool isEnabled = false;
    bool hasMask = false;
    friend bool operator==(const LuminarLayerStatus&, const LuminarLayerStatus&) = default;
};

class LuminarStateProxy {
public:
    using ParameterAnswer = std::optional<LuminarEffectParameter>;

    LuminarStateProxy() = default;
    LuminarStateProxy(const LuminarStateProxy&) = delete;
    LuminarStateProxy& operator=(const LuminarStateProxy&) = delete;
    virtual ~LuminarStateProxy() = default;

    // General facts.
    virtual LuminarAppVersion appVersion() const = 0;
    virtual bool originalImageIsRaw() const = 0;
    // The Luminar 4 and Neo proxies answer the state file's name without its extension.
    virtual std::optional<std::string> stateId() const = 0;
    virtual std::optional<LuminarStateCropInfo> cropDescription() const = 0;
    virtual EXIFOrientation orientation() const = 0;
    virtual WhiteBalance whiteBalance() const = 0;
    // Top-level layers; 0 without any.
    virtual std::int64_t layerCount() const = 0;
    // (false, false) for a tool the state does not carry.
    virtual LuminarLayerStatus isLayerEnabled(LayerStateIdentifier identifier) const = 0;

    // Whether the state carries each tool; whether it is switched on is asked apart.
    virtual bool hasExtendedColorLayer() const = 0;
    virtual bool hasLandscapeEnhancerLayer() const = 0;
    virtual bool hasBWChannelsLayer() const = 0;
    virtual bool hasDevelopLayer() const = 0;
    virtual bool hasCurveLayer() const = 0;
    virtual bool hasEnhanceAiLayer() const = 0;
    virtual bool hasStructureAiLayer() const = 0;
    virtual bool hasSkyReplacementAiLayer() const = 0;
    virtual bool hasSkinAiLayer() const = 0;
    virtual bool hasFaceAiLayer() const = 0;
    virtual bool hasAugmentedSkyAiLayer() const = 0;
    virtual bool hasSunRaysLayer() const = 0;
    virtual bool hasFilmGrainLayer() const = 0;
    virtual bool hasOrtonEffectLayer() const = 0;
    virtual bool hasDetailsEnhancerLayer() const = 0;
    virtual bool hasDenoiseLayer() const = 0;
    virtual bool hasMatteLookLayer() const = 0;
    virtual bool hasGlowEffectLayer() const = 0;
    virtual bool hasMysticalLayer() const = 0;
    virtual bool hasDramaticLayer() const = 0;
    virtual bool hasHighKeyLayer() const = 0;
    virtual bool hasAdvancedContrastLayer() const = 0;
    virtual bool isBWChannelsLayerEnabled() const = 0;
    virtual bool isCurveLayerEnabled() const = 0;

    // Parameter readers: the record the selector names, or nothing when the state lacks the tool,
    // the effect or the parameter.
    virtual ParameterAnswer developParameter(DevelopAdjustmentSubLayer::Parameter parameter) const = 0;
    virtual ParameterAnswer blacksWhitesParameter(BlacksWhitesParameter parameter) const = 0;
    virtual ParameterAnswer clarityParameter() const = 0;
    virtual ParameterAnswer curveParameter(CurveLayerChannel channel) const = 0;
    virtual ParameterAnswer bwChannelsParameter(BWChannelsAdjustmentSubLayer::Parameter parameter) const = 0;
    virtual ParameterAnswer
    extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter parameter) const = 0;
    virtual ParameterAnswer landscapeParameter(LuminarLandscape::Parameter parameter) const = 0;
    virtual ParameterAnswer enhanceAiParameter(LuminarEnhancementAi::Parameter parameter) const = 0;
    virtual ParameterAnswer structureAiParameter(LuminarStructureAi::Parameter parameter) const = 0;
    virtual ParameterAnswer skyReplacementAiParameter(LuminarSkyReplacementAi::Parameter parameter) const = 0;
    virtual ParameterAnswer augmentedSkyAiParameter(LuminarAugmentedSkyAi::Parameter parameter) const = 0;
    virtual ParameterAnswer skinAiParameter(LuminarSkinAi::Parameter parameter) const = 0;
    virtual ParameterAnswer faceAiParameter(LuminarFaceAi::Parameter parameter) const = 0;
    virtual ParameterAnswer sunRaysParameter(LuminarSunRays::Parameter parameter) const = 0;
    virtual ParameterAnswer filmGrainParameter(LuminarFilmGrain::Parameter parameter) const = 0;
    virtual ParameterAnswer mysticalParameter(LuminarMystical::Parameter parameter) const = 0;
    virtual ParameterAnswer dramaticParameter(LuminarDramaticEffect::Parameter parameter) const = 0;
    virtual ParameterAnswer highKeyParameter(LuminarHighKey::Parameter parameter) const = 0;
    virtual ParameterAnswer matteLookParameter(LuminarMatteLook::Parameter parameter) const = 0;
    // The Luminar 4 glow.
    virtual ParameterAnswer glowParameter(LuminarGlowEffect::Parameter parameter) const = 0;
    virtual ParameterAnswer denoiseParameter(LuminarDenoise::Parameter parameter) const = 0;
    virtual ParameterAnswer detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter parameter) const = 0;
    virtual ParameterAnswer advancedContrastParameter(LuminarAdvancedContrast::Parameter parameter) const = 0;
    // The Luminar AI glow.
    virtual ParameterAnswer glowOrtonParameter(LuminarGlowEffect::OrtonParameter parameter) const = 0;

    // Other names of the same questions.
    LuminarLayerStatus layerStatus(LayerStateIdentifier identifier) const {
        return isLayerEnabled(identifier);
    }
    ParameterAnswer ortonGlowParameter(LuminarGlowEffect::OrtonParameter parameter) const {
        return glowOrtonParameter(parameter);
    }
    std::optional<LuminarStateCropInfo> cropInfo() const { return cropDescription(); }
    bool hasEnhancementAiLayer() const { return hasEnhanceAiLayer(); }
    ParameterAnswer landscapeEnhancerParameter(LuminarLandscape::Parameter parameter) const {
        return landscapeParameter(parameter);
    }
    bool hasGlowLayer() const { return hasGlowEffectLayer(); }
    bool hasOrtonLayer() const { return hasOrtonEffectLayer(); }

    // A record field whose parameter holds a value that is not finite takes its fallback; the first
    // such field of a state logs one warning, later ones nothing.
    void noteNonFiniteValue() const;

private:
    mutable std::atomic<bool> _nonFiniteNoted{false};
};

} // namespace quor

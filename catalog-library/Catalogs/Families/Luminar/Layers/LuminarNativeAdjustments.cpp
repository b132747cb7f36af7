#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"
#include "core/Utils/Extensions/Numeric.h"
#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

namespace quor {

namespace {

using Answer = LuminarStateProxy::ParameterAnswer;

// One field of a record: the parameter it is read from and the value it takes when the state lacks
// the parameter or its value.
template <class Record, class Parameter>
struct ReadRow {
    Parameter parameter;
    double Record::*field;
    double fallback;
};

template <class Parameter>
using Reader = Answer (LuminarStateProxy::*)(Parameter) const;

double valueOr(const LuminarStateProxy& proxy, const Answer& answer, double fallback) {
    if (!answer || !answer->value)
        return fallback;
    if (!std::isfinite(*answer->value)) {
        proxy.noteNonFiniteValue();
        return fallback;
    }
    return *answer->value;
}

template <class Record, class Parameter, std::size_t N>
void readRows(Record& record, const LuminarStateProxy& proxy, Reader<Parameter> reader,
              const std::array<ReadRow<Record, Parameter>, N>& rows) {
    for (const auto& row : rows)
        record.*row.field = valueOr(proxy, (proxy.*reader)(row.parameter), row.fallback);
}

// On/off parameters store 10 for on; anything else, and nothing, is off.
bool isOn(const Answer& answer) {
    return answer && answer->value && *answer->value == 10;
}

void readCommon(LuminarNativeAdjustment& record, const LuminarStateProxy& proxy, LayerStateIdentifier layer) {
    record.appVersion = proxy.appVersion();
    const LuminarLayerStatus status = proxy.isLayerEnabled(layer);
    record.isEnabled = status.isEnabled;
    record.hasMask = status.hasMask;
}

struct Texture {
    std::string name;
    std::string path;
};

// Both entries or no texture at all.
std::optional<Texture> textureOf(const Answer& answer) {
    if (!answer || !answer->optionalDataAsStringDictionary)
        return std::nullopt;
    const auto& entries = *answer->optionalDataAsStringDictionary;
    const auto name = entries.find("MPParameterOptionalDataOrigFileNameKey");
    const auto path = entries.find("MPParameterOptionalDataPathKey");
    if (name == entries.end() || path == entries.end())
        return std::nullopt;
    return Texture{name->second, path->second};
}

std::vector<LuminarResourceToCopy> resourceFor(std::string_view prefix, const std::string& texturePath) {
    return {LuminarResourceToCopy{std::string(prefix) + lastPathComponent(texturePath), texturePath}};
}

std::string titled(std::string_view title, bool isEnabled, const std::string& values) {
    return fmt::format("{}{}{}", title, onOff(isEnabled), values);
}

// The whole part, as a C "%d" of the number would print it; 0 for a number that is not finite and
// the nearest end for one outside the 64-bit range.
std::int64_t wholePart(double value) {
    if (!std::isfinite(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// The Face AI layer's own face choices, taken when the state names none.
const std::vector<std::string>& defaultFaceSelector() {
    static const std::vector<std::string> faces{"#1", "#2", "#3", "#4", "#5"};
    return faces;
}

} // namespace

std::string description(const LuminarResourceToCopy& resource) {
    return fmt::format("Luminar resource '{}' copied from: {}", resource.name, resource.originalPath);
}

LuminarWBTemperature LuminarWBTemperature::make(const LuminarStateProxy& proxy) {
    LuminarWBTemperature record;
    record.appVersion = proxy.appVersion();
    const auto read = [&proxy](DevelopAdjustmentSubLayer::Parameter parameter, double& number,
                               std::optional<double>& normalized) {
        const Answer answer = proxy.developParameter(parameter);
        if (!answer)
            return;
        normalized = answer->normalizedValue;
        const std::optional<double> effective = answer->effectiveValue();
        if (answer->value && !effective)
            proxy.noteNonFiniteValue(); // a value or product that is not finite reads as none
        number = effective.value_or(0);
    };
    read(DevelopAdjustmentSubLayer::Parameter::Temperature, record.temperature, record.n_temperature);
    read(DevelopAdjustmentSubLayer::Parameter::Tint, record.tint, record.n_tint);
    record.isEnabled = record.temperature != 0 || record.tint != 0;
    record.hasMask = false;
    return record;
}

std::string LuminarWBTemperature::description() const {
    return titled("WB Temperature[", isEnabled,
                  fmt::format("] (temperature={:.3f} tint={:.3f})", temperature, tint));
}

LuminarEnhancementAi LuminarEnhancementAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarEnhancementAi;
    static constexpr std::array<ReadRow<R, P>, 2> rows{
        {{P::Boost, &R::boost, 0}, {P::Amount, &R::amount, 0}}};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::EnhanceAiAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::enhanceAiParameter, rows);
    return record;
}

std::string LuminarEnhancementAi::description() const {
    return titled("Enhancement Ai[", isEnabled, fmt::format("] (boost={:.3f} amount={:.3f})", boost, amount));
}

LuminarStructureAi LuminarStructureAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarStructureAi;
    static constexpr std::array<ReadRow<R, P>, 2> rows{
        {{P::Boost, &R::boost, 0}, {P::Amount, &R::amount, 0}}};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::StructureAiAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::structureAiParameter, rows);
    return record;
}

std::string LuminarStructureAi::description() const {
    return titled("Structure Ai[", isEnabled, fmt::format("] (boost={:.3f} amount={:.3f})", boost, amount));
}

LuminarLandscape LuminarLandscape::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarLandscape;
    static constexpr std::array<ReadRow<R, P>, 5> rows{{
        {P::DehazeAmount, &R::dehaze, 0},
        {P::GoldenHourAmount, &R::goldenHour, 0},
        {P::ColorCorrection, &R::goldenHourColorCorrection, 0},
        {P::FoliageAmount, &R::foilageEnhancer, 0},
        {P::FoliageShift, &R::foilageHueShift, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::landscapeParameter, rows);
    return record;
}

std::string LuminarLandscape::description() const {
    return titled("Landscape Enhancer[", isEnabled,
                  fmt::format("] (amount={:.3f}, goldenHour={:.3f}, goldenHourColorCorrection={:.3f}, "
                              "foilageEnhancer={:.3f}, foilageHueShift={:.3f})",
                              dehaze, goldenHour, goldenHourColorCorrection, foilageEnhancer,
                              foilageHueShift));
}

std::optional<LuminarSkyReplacementAi> LuminarSkyReplacementAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarSkyReplacementAi;
    const std::optional<Texture> texture = textureOf(proxy.skyReplacementAiParameter(P::Texture));
    if (!texture)
        return std::nullopt;
    static constexpr std::array<ReadRow<R, P>, 13> rows{{
        {P::FixClouds, &R::fixClouds, 20},
        {P::FixGaps, &R::fixGaps, 10},
        {P::Horizon, &R::horizon, 0},
        {P::HorizonSmooth, &R::horizonSmooth, 0},
        {P::PreserveColor, &R::preserveColor, 100},
        {P::Relighting, &R::relighting, 0},
        {P::SkyBlur, &R::skyBlur, 0},
        {P::SkyExposure, &R::skyExposure, 0},
        {P::SkyFlip, &R::skyFlip, 0},
        {P::SkyLocal, &R::skyLocal, 0},
        {P::SkyGlobal, &R::skyGlobal, 0},
        {P::Temperature, &R::temperature, 0},
        {P::White, &R::white, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::SkyReplacementAiAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::skyReplacementAiParameter, rows);
    record.textureName = texture->name;
    record.texturePath = texture->path;
    return record;
}

std::string LuminarSkyReplacementAi::description() const {
    return titled("Sky Replacement Ai[", isEnabled,
                  fmt::format("] (texture={} path={})", textureName, texturePath));
}

std::optional<std::vector<LuminarResourceToCopy>> LuminarSkyReplacementAi::resourcesToCopy() const {
    return resourceFor("MIPLResource_%-%SkyTextures%-%", texturePath);
}

std::optional<LuminarAugmentedSkyAi> LuminarAugmentedSkyAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarAugmentedSkyAi;
    const std::optional<Texture> texture = textureOf(proxy.augmentedSkyAiParameter(P::Texture));
    if (!texture)
        return std::nullopt;
    static constexpr std::array<ReadRow<R, P>, 32> rows{{
        {P::Width, &R::width, 0},
        {P::Height, &R::height, 0},
        {P::AlphaContrast, &R::alphaContrast, 100},
        {P::AlphaMattingEps, &R::alphaMattingEps, 20},
        {P::Amount, &R::amount, 0},
        {P::Angle, &R::angle, 0},
        {P::BlendType, &R::blendType, 0},
        {P::Contrast, &R::contrast, 100},
        {P::Exposure, &R::exposure, 0},
        {P::Feathering, &R::feathering, 50},
        {P::FixClouds, &R::fixClouds, 20},
        {P::FixGaps, &R::fixGaps, 10},
        {P::GlobalEps, &R::globalEps, 100},
        {P::Haze, &R::haze, 20},
        {P::Horizon, &R::horizon, 0},
        {P::HorizonSmooth, &R::horizonSmooth, 0},
        {P::Plants, &R::plants, 0},
        {P::Relighting, &R::relighting, 0},
        {P::SkyBlur, &R::skyBlur, 0},
        {P::SkyExposure, &R::skyExposure, 0},
        {P::SkyLocal, &R::skyLocal, 25},
        {P::SkyGlobal, &R::skyGlobal, 0},
        {P::Smooth, &R::smooth, 45},
        {P::SmoothEps, &R::smoothEps, 100},
        {P::SmoothGamma, &R::smoothGamma, 100},
        {P::Temperature, &R::temperature, 0},
        {P::blx, &R::blx, 0},
        {P::bly, &R::bly, 0},
        {P::tlx, &R::tlx, 0},
        {P::tly, &R::tly, 0},
        {P::trx, &R::trx, 0},
        {P::try_, &R::_try, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::AugmentedSkyAiAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::augmentedSkyAiParameter, rows);
    record.flipH = isOn(proxy.augmentedSkyAiParameter(P::FlipH));
    record.textureName = texture->name;
    record.texturePath = texture->path;
    return record;
}

std::string LuminarAugmentedSkyAi::description() const {
    return titled("Augmented Sky Ai[", isEnabled,
                  fmt::format("] (texture={} path={})", textureName, texturePath));
}

std::optional<std::vector<LuminarResourceToCopy>> LuminarAugmentedSkyAi::resourcesToCopy() const {
    return resourceFor("MIPLResource_%-%SkySFX%-%Screen%-%", texturePath);
}

LuminarSkinAi LuminarSkinAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarSkinAi;
    static constexpr std::array<ReadRow<R, P>, 2> rows{
        {{P::Amount, &R::amount, 0}, {P::ShineRemoval, &R::shineRemoval, 0}}};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::SkinAiAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::skinAiParameter, rows);
    record.removeSkinDefects = isOn(proxy.skinAiParameter(P::RemoveDefects));
    return record;
}

std::string LuminarSkinAi::description() const {
    return titled("Skin Ai[", isEnabled,
                  fmt::format("] (amount={:.3f}, shineRemoval={:.3f}, removeSkinDefects:{})", amount,
                              shineRemoval, yesNo(removeSkinDefects)));
}

LuminarFaceAi LuminarFaceAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarFaceAi;
    static constexpr std::array<ReadRow<R, P>, 16> rows{{
        {P::DarkCirclesRemoval, &R::darkCirclesRemoval, 0},
        {P::EnlargeEyes, &R::enlargeEyes, 0},
        {P::EyeEnhancer, &R::eyeEnhancer, 0},
        {P::EyeWhitening, &R::eyeWhitening, 0},
        {P::EyebrowImprove, &R::eyebrowImprove, 0},
        {P::FaceLight, &R::faceLight, 0},
        {P::IrisAmount, &R::irisAmount, 100},
        {P::IrisFlare, &R::irisFlare, 0},
        {P::IrisVisibility, &R::irisVisibility, 0},
        {P::LipsDarkening, &R::lipsDarkening, 0},
        {P::LipsRedness, &R::lipsRedness, 0},
        {P::LipsSaturation, &R::lipsSaturation, 0},
        {P::RedEyeRemoval, &R::redEyeRemoval, 0},
        {P::SlimFace, &R::slimFace, 0},
        {P::TeethWhitening, &R::teethWhitening, 0},
        {P::TextureIris, &R::textureIris, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::FaceAiAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::faceAiParameter, rows);
    const Answer faces = proxy.faceAiParameter(P::FaceSelector);
    record.faceSelector = faces && faces->discreteValues ? *faces->discreteValues : defaultFaceSelector();
    return record;
}

std::string LuminarFaceAi::description() const {
    return titled("Face Ai[", isEnabled,
                  fmt::format("] (faceLight={:.3f}, slimFace={:.3f}, lipsSaturation:{:.3f})", faceLight,
                              slimFace, lipsSaturation));
}

LuminarSunRays LuminarSunRays::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarSunRays;
    static constexpr std::array<ReadRow<R, P>, 13> rows{{
        {P::RaysOpacity, &R::amount, 0},
        {P::Look, &R::look, 50},
        {P::RaysLength, &R::sunraysLength, 65},
        {P::SunPenetration, &R::penetration, 40},
        {P::SunRadius, &R::sunRadius, 40},
        {P::SunGlowRadius, &R::sunGlowRadius, 70},
        {P::SunGlowAmount, &R::sunGlowAmount, 60},
        {P::RaysNumber, &R::numberOfRays, 50},
        {P::Randomize, &R::randomize, 0},
        {P::SunWarmth, &R::sunWarmth, 30},
        {P::RaysWarmth, &R::sunraysWarmth, 40},
        {P::X, &R::X, 0},
        {P::Y, &R::Y, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::SunLightRaysAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::sunRaysParameter, rows);
    return record;
}

std::string LuminarSunRays::description() const {
    return titled(
        "Sunrays[", isEnabled,
        fmt::format("] (amount={:.3f}, number={:.3f}, length={:.3f}, penetration:{:.3f}, look={:.3f}, "
                    "X={:.3f}, Y={:.3f})",
                    amount, numberOfRays, sunraysLength, penetration, look, X, Y));
}

LuminarFilmGrain LuminarFilmGrain::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarFilmGrain;
    static constexpr std::array<ReadRow<R, P>, 3> rows{
        {{P::Amount, &R::amount, 0}, {P::Roughness, &R::roughness, 30}, {P::Size, &R::size, 20}}};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::FilmGrainAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::filmGrainParameter, rows);
    return record;
}

std::string LuminarFilmGrain::description() const {
    return titled("Film Grain[", isEnabled,
                  fmt::format("] (amount={:.3f}, roughness={:.3f}, size={:.3f})", amount, roughness, size));
}

LuminarMystical LuminarMystical::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarMystical;
    static constexpr std::array<ReadRow<R, P>, 6> rows{{
        {P::Amount, &R::amount, 0},
        {P::Brightness, &R::brightness, 0},
        {P::ShadowsRepair, &R::shadowsRepair, 25},
        {P::Smoothness, &R::smoothness, 0},
        {P::Vividness, &R::vividness, 0},
        {P::Warmth, &R::warmth, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::MysticalEffectAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::mysticalParameter, rows);
    return record;
}

std::string LuminarMystical::description() const {
    return titled("Mystical[", isEnabled,
                  fmt::format("] (amount={:.3f}, brightness={:.3f}, shadowsRepair={:.3f}, smoothness={:.3f}, "
                              "vividness={:.3f}, warmth={:.3f})",
                              amount, brightness, shadowsRepair, smoothness, vividness, warmth));
}

LuminarDramaticEffect LuminarDramaticEffect::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarDramaticEffect;
    static constexpr std::array<ReadRow<R, P>, 5> rows{{
        {P::Amount, &R::amount, 0},
        {P::Brightness, &R::brightness, 30},
        {P::Contrast, &R::contrast, 25},
        {P::LocalContrast, &R::localContrast, 60},
        {P::Saturation, &R::saturation, -25},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::DramaticEffectAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::dramaticParameter, rows);
    return record;
}

std::string LuminarDramaticEffect::description() const {
    return titled("Dramatic[", isEnabled,
                  fmt::format("] (amount={:.3f}, brightness={:.3f}, contrast={:.3f}, localContrast={:.3f}, "
                              "saturation={:.3f})",
                              amount, brightness, contrast, localContrast, saturation));
}

LuminarHighKey LuminarHighKey::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarHighKey;
    static constexpr std::array<ReadRow<R, P>, 11> rows{{
        {P::Amount, &R::amount, 0},
        {P::Blacks, &R::blacks, 40},
        {P::Contrast, &R::contrast, 30},
        {P::DynamicHighKey, &R::dynamicHighKey, 25},
        {P::Eps, &R::eps, 0},
        {P::Glow, &R::glow, 25},
        {P::GlowBlur, &R::glowBlur, 0},
        {P::GlowContrast, &R::glowContrast, 0},
        {P::Rad, &R::rad, 140},
        {P::Saturation, &R::saturation, 50},
        {P::StandardHighKey, &R::standardHighKey, 50},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::HighKeyAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::highKeyParameter, rows);
    return record;
}

std::string LuminarHighKey::description() const {
    return titled(
        "High Key[", isEnabled,
        fmt::format("] (amount={:.3f}, standardHighKey={:.3f}, dynamicHighKey={:.3f}, blacks:{:.3f}, "
                    "glow={:.3f}, contrast={:.3f}, saturation={:.3f})",
                    amount, standardHighKey, dynamicHighKey, blacks, glow, contrast, saturation));
}

LuminarMatteLook LuminarMatteLook::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarMatteLook;
    static constexpr std::array<ReadRow<R, P>, 7> rows{{
        {P::Amount, &R::amount, 0},
        {P::Contrast, &R::contrast, 0},
        {P::Fade, &R::fade, 0},
        {P::Saturation, &R::saturation, -20},
        {P::ToningHue, &R::toningHue, 0},
        {P::ToningRange, &R::toningRange, 0},
        {P::ToningSaturation, &R::toningSaturation, 30},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::MateLookAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::matteLookParameter, rows);
    return record;
}

std::string LuminarMatteLook::description() const {
    return titled(
        "Matte Look[", isEnabled,
        fmt::format("] (amount={:.3f}, contrast={:.3f}, fade={:.3f}, saturation={:.3f}, toningHue={:.3f}, "
                    "toningRange={:.3f}, toningSaturation={:.3f})",
                    amount, contrast, fade, saturation, toningHue, toningRange, toningSaturation));
}

LuminarGlowEffect LuminarGlowEffect::make(const LuminarStateProxy& proxy) {
    using R = LuminarGlowEffect;
    R record;
    if (proxy.appVersion() == LuminarAppVersion::luminar4) {
        using P = Parameter;
        static constexpr std::array<ReadRow<R, P>, 5> rows{{
            {P::Amount, &R::amount, 0},
            {P::Brightness, &R::brightness, 0},
            {P::Softness, &R::softness, 15},
            {P::Type, &R::glowType, 0},
            {P::Warmth, &R::warmth, 0},
        }};
        readCommon(record, proxy, LayerStateIdentifier::GlowEffectAdjustmentLayer);
        readRows(record, proxy, &LuminarStateProxy::glowParameter, rows);
        record.contrast = 0; // Luminar 4's glow has none
        return record;
    }
    using P = OrtonParameter;
    static constexpr std::array<ReadRow<R, P>, 6> rows{{
        {P::Amount, &R::amount, 0},
        {P::Brightness, &R::brightness, 0},
        {P::Contrast, &R::contrast, 15},
        {P::Softness, &R::softness, 15},
        {P::Type, &R::glowType, 0},
        {P::Warmth, &R::warmth, 0},
    }};
    // A Luminar AI state keeps its glow, values and switch alike, in "GlowOrtonAdjustmentLayer"; it
    // never holds the Luminar 4 glow layer, whose status would write every AI glow back disabled.
    readCommon(record, proxy,
               proxy.appVersion() == LuminarAppVersion::luminarAI
                   ? LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer
                   : LayerStateIdentifier::GlowEffectAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::glowOrtonParameter, rows);
    return record;
}

std::string LuminarGlowEffect::description() const {
    return titled("Glow Effect[", isEnabled,
                  fmt::format("] (amount={:.3f}, brightness={:.3f}, softness={:.3f}, type={}, warmth={:.3f})",
                              amount, brightness, softness, wholePart(glowType), warmth));
}

LuminarDenoise LuminarDenoise::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarDenoise;
    static constexpr std::array<ReadRow<R, P>, 4> rows{{
        {P::Boost, &R::boost, 0},
        {P::Denoise, &R::denoise, 0},
        {P::Luminosity, &R::luminosityDenoise, 0},
        {P::Color, &R::colorDenoise, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::DenoiseLaplacianEffect);
    readRows(record, proxy, &LuminarStateProxy::denoiseParameter, rows);
    return record;
}

std::string LuminarDenoise::description() const {
    return titled(
        "Denoise[", isEnabled,
        fmt::format("] (boost={:.3f}, denoise={:.3f}, luminosityDenoise={:.3f}, colorDenoise={:.3f})", boost,
                    denoise, luminosityDenoise, colorDenoise));
}

LuminarDetailsEnhancer LuminarDetailsEnhancer::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarDetailsEnhancer;
    static constexpr std::array<ReadRow<R, P>, 9> rows{{
        {P::Amount, &R::amount, 0},
        {P::Dehalo, &R::dehalo, 0},
        {P::Overall_Small_Detail, &R::smallDetails, 0},
        {P::Overall_Medium_Detail, &R::mediumDetails, 0},
        {P::Overall_Large_Detail, &R::largeDetails, 0},
        {P::HighlightsProtection, &R::detailsProtection, 0},
        {P::DetailsMasking, &R::detailsMasking, 50},
        {P::Radius, &R::sharpeningRadius, 50},
        {P::SharpeningMasking, &R::sharpeningMasking, 50},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::DetailsEnhancerAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::detailsEnhancerParameter, rows);
    return record;
}

std::string LuminarDetailsEnhancer::description() const {
    return titled("Details Enhancer[", isEnabled,
                  fmt::format("] (amount={:.3f}, dehalo={:.3f}, radius={:.3f}, masking={:.3f})", amount,
                              dehalo, sharpeningRadius, sharpeningMasking));
}

LuminarAdvancedContrast LuminarAdvancedContrast::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarAdvancedContrast;
    static constexpr std::array<ReadRow<R, P>, 6> rows{{
        {P::Highlights, &R::highlights, 0},
        {P::MiddleH, &R::middleH, 0},
        {P::MiddleM, &R::middleM, 0},
        {P::MiddleS, &R::middleS, 0},
        {P::Midtones, &R::midtones, 0},
        {P::Shadows, &R::shadows, 0},
    }};
    R record;
    readCommon(record, proxy, LayerStateIdentifier::AdvancedContrastAdjustmentLayer);
    readRows(record, proxy, &LuminarStateProxy::advancedContrastParameter, rows);
    return record;
}

std::string LuminarAdvancedContrast::description() const {
    return titled("Advanced Contrast[", isEnabled,
                  fmt::format("] (highlights={:.3f}, middleH={:.3f}, middleM={:.3f}, middleS={:.3f}, "
                              "midtones={:.3f}, shadows={:.3f})",
                              highlights, middleH, middleM, middleS, midtones, shadows));
}

} // namespace quor

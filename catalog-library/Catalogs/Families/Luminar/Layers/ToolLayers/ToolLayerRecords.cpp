/*
 * Copies a native adjustment object into the flat form the engine reads. toolRecord chooses the
 * record class from the table's identifier, of checks the object's actual type, and the matching
 * numbers overload lists its members as doubles. Table rows find a number by position alone, so
 * each list must follow its tool's Field order. A null object, an object of another class or an
 * identifier without a case gives an empty optional.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerRecords.h"

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"

namespace quor::tool_layer_engine {

namespace {

using Id = LayerStateIdentifier;

// A bool in a braced list of doubles is a narrowing conversion and does not compile, so flags are
// converted here first. The 10 written for a flag comes later, from the engine.
double flag(bool on) {
    return on ? 1.0 : 0.0;
}

// Each tool's numbers in its `Field` order, which is the record's field order.
std::vector<double> numbers(const LuminarAdvancedContrast& r) {
    // The elements share one type, so two swapped members would still compile and quietly exchange
    // two settings. The same holds for the lists below.
    return {r.highlights, r.middleH, r.middleM, r.middleS, r.midtones, r.shadows};
}
// Gives 33 numbers, with the flag flipH at index 12. The word try is a C++ keyword, hence the
// underscore in the last member.
std::vector<double> numbers(const LuminarAugmentedSkyAi& r) {
    return {r.width,         r.height,      r.alphaContrast, r.alphaMattingEps,
            r.amount,        r.angle,       r.blendType,     r.contrast,
            r.exposure,      r.feathering,  r.fixClouds,     r.fixGaps,
            flag(r.flipH),   r.globalEps,   r.haze,          r.horizon,
            r.horizonSmooth, r.plants,      r.relighting,    r.skyBlur,
            r.skyExposure,   r.skyLocal,    r.skyGlobal,     r.smooth,
            r.smoothEps,     r.smoothGamma, r.temperature,   r.blx,
            r.bly,           r.tlx,         r.tly,           r.trx,
            r._try};
}
std::vector<double> numbers(const LuminarDenoise& r) {
    return {r.boost, r.denoise, r.luminosityDenoise, r.colorDenoise};
}
std::vector<double> numbers(const LuminarDetailsEnhancer& r) {
    return {r.amount,         r.dehalo,           r.smallDetails,
            r.mediumDetails,  r.largeDetails,     r.detailsProtection,
            r.detailsMasking, r.sharpeningRadius, r.sharpeningMasking};
}
std::vector<double> numbers(const LuminarDramaticEffect& r) {
    return {r.amount, r.brightness, r.contrast, r.localContrast, r.saturation};
}
std::vector<double> numbers(const LuminarEnhancementAi& r) {
    return {r.boost, r.amount};
}
std::vector<double> numbers(const LuminarFaceAi& r) {
    return {r.darkCirclesRemoval, r.enlargeEyes,   r.eyeEnhancer,    r.eyeWhitening,
            r.eyebrowImprove,     r.faceLight,     r.irisAmount,     r.irisFlare,
            r.irisVisibility,     r.lipsDarkening, r.lipsRedness,    r.lipsSaturation,
            r.redEyeRemoval,      r.slimFace,      r.teethWhitening, r.textureIris};
}
std::vector<double> numbers(const LuminarFilmGrain& r) {
    return {r.amount, r.roughness, r.size};
}
std::vector<double> numbers(const LuminarHighKey& r) {
    return {r.amount,       r.blacks, r.contrast,   r.dynamicHighKey, r.eps, r.glow, r.glowBlur,
            r.glowContrast, r.rad,    r.saturation, r.standardHighKey};
}
std::vector<double> numbers(const LuminarLandscape& r) {
    return {r.dehaze, r.goldenHour, r.goldenHourColorCorrection, r.foilageEnhancer, r.foilageHueShift};
}
std::vector<double> numbers(const LuminarMatteLook& r) {
    return {r.amount, r.contrast, r.fade, r.saturation, r.toningHue, r.toningRange, r.toningSaturation};
}
// The third number, at index 2, is the one the Shadows Repair row reads.
std::vector<double> numbers(const LuminarMystical& r) {
    return {r.amount, r.brightness, r.shadowsRepair, r.smoothness, r.vividness, r.warmth};
}
// With defect removal on, an amount of 40 and a shine removal of 0, the list is 1, 40, 0; the
// engine then writes RemoveDefects as 10 and Amount as 40.
std::vector<double> numbers(const LuminarSkinAi& r) {
    return {flag(r.removeSkinDefects), r.amount, r.shineRemoval};
}
// skyLocal is at index 9 and skyGlobal at 10, the reverse of their order in the table's rows.
// skyFlip is passed on as a number, not through flag.
std::vector<double> numbers(const LuminarSkyReplacementAi& r) {
    return {r.fixClouds,   r.fixGaps, r.horizon,  r.horizonSmooth, r.preserveColor, r.relighting, r.skyBlur,
            r.skyExposure, r.skyFlip, r.skyLocal, r.skyGlobal,     r.temperature,   r.white};
}
// Boost comes first: a boost of 5 and an amount of 20 give 5, 20, and the Amount row reads index
// 1, so it writes 20.
std::vector<double> numbers(const LuminarStructureAi& r) {
    return {r.boost, r.amount};
}
// The glow radius (index 5) precedes the glow amount (index 6), while the rows list the amount
// first. X and Y close the list at 11 and 12.
std::vector<double> numbers(const LuminarSunRays& r) {
    return {r.amount,    r.look,          r.sunraysLength, r.penetration,
            r.sunRadius, r.sunGlowRadius, r.sunGlowAmount, r.numberOfRays,
            r.randomize, r.sunWarmth,     r.sunraysWarmth, r.X,
            r.Y};
}

// Record decides both the cast and, through overload resolution, which numbers function runs, so
// the two cannot disagree.
template <class Record>
std::optional<ToolRecord> of(Id identifier, const LuminarNativeAdjustment* record) {
    // Yields null when the object is of an unrelated class, for example a film grain record
    // offered to the high key table.
    const auto* typed = dynamic_cast<const Record*>(record);
    if (typed == nullptr)
        return std::nullopt;
    // The braces fill the members by position, so their order must match ToolRecord. The texts
    // start out empty.
    ToolRecord result{identifier, typed->appVersion, numbers(*typed), {}, {}};
    // Decided at compile time for each Record, so the assignments exist only for classes with a
    // texturePath. Such a class must have a textureName too, or this does not compile.
    if constexpr (requires { typed->texturePath; }) {
        result.textureName = typed->textureName;
        result.texturePath = typed->texturePath;
    }
    return result;
}

} // namespace

std::optional<ToolRecord> toolRecord(const ToolLayerTable& table, const LuminarNativeAdjustment* record) {
    if (record == nullptr)
        return std::nullopt;
    // Goes by the table's identifier, not by the object's class. A further tool needs a case here
    // and a numbers overload for its record.
    switch (table.identifier) {
    case Id::AdvancedContrastAdjustmentLayer:
        return of<LuminarAdvancedContrast>(table.identifier, record);
    case Id::AugmentedSkyAiAdjustmentLayer:
        return of<LuminarAugmentedSkyAi>(table.identifier, record);
    case Id::DenoiseLaplacianEffect:
        return of<LuminarDenoise>(table.identifier, record);
    case Id::DetailsEnhancerAdjustmentLayer:
        return of<LuminarDetailsEnhancer>(table.identifier, record);
    case Id::DramaticEffectAdjustmentLayer:
        return of<LuminarDramaticEffect>(table.identifier, record);
    case Id::EnhanceAiAdjustmentLayer:
        return of<LuminarEnhancementAi>(table.identifier, record);
    case Id::FaceAiAdjustmentLayer:
        return of<LuminarFaceAi>(table.identifier, record);
    case Id::FilmGrainAdjustmentLayer:
        return of<LuminarFilmGrain>(table.identifier, record);
    case Id::HighKeyAdjustmentLayer:
        return of<LuminarHighKey>(table.identifier, record);
    case Id::LandscapeEnhancerAdjustmentLayer:
        return of<LuminarLandscape>(table.identifier, record);
    // The identifier is spelled MateLook and the record class MatteLook; both belong to this one
    // tool.
    case Id::MateLookAdjustmentLayer:
        return of<LuminarMatteLook>(table.identifier, record);
    case Id::MysticalEffectAdjustmentLayer:
        return of<LuminarMystical>(table.identifier, record);
    case Id::SkinAiAdjustmentLayer:
        return of<LuminarSkinAi>(table.identifier, record);
    case Id::SkyReplacementAiAdjustmentLayer:
        return of<LuminarSkyReplacementAi>(table.identifier, record);
    case Id::StructureAiAdjustmentLayer:
        return of<LuminarStructureAi>(table.identifier, record);
    case Id::SunLightRaysAdjustmentLayer:
        return of<LuminarSunRays>(table.identifier, record);
    // With a default label compilers generally do not warn about a missing enumerator, so a tool
    // left out above simply yields nothing, even for a valid object.
    default:
        return std::nullopt;
    }
}

} // namespace quor::tool_layer_engine

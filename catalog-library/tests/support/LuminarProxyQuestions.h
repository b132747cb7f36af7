/*
 * Calls the readers of one state proxy and adds what comes back into a single number. The plain
 * getters go first, then the layer states, the parameters case by case through everyCase and note,
 * the records through describe, and last the develop adjustment. The proxy is taken as const and
 * the sum is local, so calls share nothing but the proxy they are given.
 */
#pragma once

// Every question the consumers ask of a Luminar state proxy: each requirement for every case, the
// eighteen native records with their texts and resources, and the develop-adjustment reader. For the
// fuzz target, the benchmark and the thread test; the answer is a digest of what came back.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopAdjustmentReader.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"

#include <cstddef>
#include <string>

namespace quor::test {

namespace luminar_questions {

inline void note(std::size_t& sink, const LuminarStateProxy::ParameterAnswer& answer) {
    // Counts only whether there is an answer, not its value; values can reach the sum through the
    // description lengths further down.
    sink += answer ? 1 : 0;
}

// The reader is a template argument, so its signature is checked at compile time: const, one E, a
// ParameterAnswer back. E comes first because the reader's type depends on it. An enum of five
// cases adds between 0 and 5, and a case added to allCases is asked without a change here.
template <class E, LuminarStateProxy::ParameterAnswer (LuminarStateProxy::*Reader)(E) const>
void everyCase(std::size_t& sink, const LuminarStateProxy& proxy) {
    for (E value : luminar_vocabulary::allCases<E>())
        note(sink, (proxy.*Reader)(value));
}

template <class Record>
void describe(std::size_t& sink, const Record& record) {
    // A description of 40 bytes with two resources adds 42. No resource list counts the same as an
    // empty one.
    sink += record.description().size();
    if (const auto resources = record.resourcesToCopy())
        sink += resources->size();
}

} // namespace luminar_questions

// Equal sums do not prove equal answers, since one answer more and another fewer cancel out.
// Different sums for the same proxy do show that some answer changed. Unsigned addition wraps, so
// overflow is well defined.
inline std::size_t askEveryLuminarQuestion(const LuminarStateProxy& proxy) {
    using namespace luminar_questions;
    std::size_t sink = 0;
    using P = LuminarStateProxy;
    // A missing state id counts like an empty one, and a crop only by its presence.
    sink += static_cast<std::size_t>(proxy.appVersion()) + proxy.originalImageIsRaw() +
            proxy.stateId().value_or("").size() + proxy.cropDescription().has_value() +
            static_cast<std::size_t>(proxy.orientation()) + static_cast<std::size_t>(proxy.whiteBalance()) +
            static_cast<std::size_t>(proxy.layerCount());
    for (LayerStateIdentifier identifier : luminar_vocabulary::allCases<LayerStateIdentifier>()) {
        const LuminarLayerStatus status = proxy.isLayerEnabled(identifier);
        // Two booleans, so each identifier adds 0, 1 or 2.
        sink += status.isEnabled + status.hasMask;
    }
    // All calls in the braced list run, in the order written, before the first is added. Each must
    // return plain bool, or the list has no single type to deduce. Unlike the enum cases, a new
    // layer getter has to be added here by hand.
    for (bool answer : {proxy.hasExtendedColorLayer(),
                        proxy.hasLandscapeEnhancerLayer(),
                        proxy.hasBWChannelsLayer(),
                        proxy.hasDevelopLayer(),
                        proxy.hasCurveLayer(),
                        proxy.hasEnhanceAiLayer(),
                        proxy.hasStructureAiLayer(),
                        proxy.hasSkyReplacementAiLayer(),
                        proxy.hasSkinAiLayer(),
                        proxy.hasFaceAiLayer(),
                        proxy.hasAugmentedSkyAiLayer(),
                        proxy.hasSunRaysLayer(),
                        proxy.hasFilmGrainLayer(),
                        proxy.hasOrtonEffectLayer(),
                        proxy.hasDetailsEnhancerLayer(),
                        proxy.hasDenoiseLayer(),
                        proxy.hasMatteLookLayer(),
                        proxy.hasGlowEffectLayer(),
                        proxy.hasMysticalLayer(),
                        proxy.hasDramaticLayer(),
                        proxy.hasHighKeyLayer(),
                        proxy.hasAdvancedContrastLayer(),
                        proxy.isBWChannelsLayerEnabled(),
                        proxy.isCurveLayerEnabled()})
        sink += answer;
    // Each enum is paired with its reader by hand from here on. A pair left out still compiles and
    // merely goes unasked, so a new parameter reader needs its own line.
    everyCase<DevelopAdjustmentSubLayer::Parameter, &P::developParameter>(sink, proxy);
    everyCase<BlacksWhitesParameter, &P::blacksWhitesParameter>(sink, proxy);
    // Takes no parameter, so there are no cases to go through and it is noted directly.
    note(sink, proxy.clarityParameter());
    everyCase<CurveLayerChannel, &P::curveParameter>(sink, proxy);
    everyCase<BWChannelsAdjustmentSubLayer::Parameter, &P::bwChannelsParameter>(sink, proxy);
    everyCase<ExtendedColorAdjustmentSubLayer::Parameter, &P::extendedColorParameter>(sink, proxy);
    everyCase<LuminarLandscape::Parameter, &P::landscapeParameter>(sink, proxy);
    everyCase<LuminarEnhancementAi::Parameter, &P::enhanceAiParameter>(sink, proxy);
    everyCase<LuminarStructureAi::Parameter, &P::structureAiParameter>(sink, proxy);
    everyCase<LuminarSkyReplacementAi::Parameter, &P::skyReplacementAiParameter>(sink, proxy);
    everyCase<LuminarAugmentedSkyAi::Parameter, &P::augmentedSkyAiParameter>(sink, proxy);
    everyCase<LuminarSkinAi::Parameter, &P::skinAiParameter>(sink, proxy);
    everyCase<LuminarFaceAi::Parameter, &P::faceAiParameter>(sink, proxy);
    everyCase<LuminarSunRays::Parameter, &P::sunRaysParameter>(sink, proxy);
    everyCase<LuminarFilmGrain::Parameter, &P::filmGrainParameter>(sink, proxy);
    everyCase<LuminarMystical::Parameter, &P::mysticalParameter>(sink, proxy);
    everyCase<LuminarDramaticEffect::Parameter, &P::dramaticParameter>(sink, proxy);
    everyCase<LuminarHighKey::Parameter, &P::highKeyParameter>(sink, proxy);
    everyCase<LuminarMatteLook::Parameter, &P::matteLookParameter>(sink, proxy);
    everyCase<LuminarGlowEffect::Parameter, &P::glowParameter>(sink, proxy);
    everyCase<LuminarDenoise::Parameter, &P::denoiseParameter>(sink, proxy);
    everyCase<LuminarDetailsEnhancer::Parameter, &P::detailsEnhancerParameter>(sink, proxy);
    everyCase<LuminarAdvancedContrast::Parameter, &P::advancedContrastParameter>(sink, proxy);
    // The glow effect has a second enum with a reader of its own, so it appears twice in this
    // list.
    everyCase<LuminarGlowEffect::OrtonParameter, &P::glowOrtonParameter>(sink, proxy);

    describe(sink, LuminarWBTemperature::make(proxy));
    describe(sink, LuminarEnhancementAi::make(proxy));
    describe(sink, LuminarStructureAi::make(proxy));
    describe(sink, LuminarLandscape::make(proxy));
    // The two sky records are the ones whose make may give nothing; that adds 0 and the questions
    // go on.
    if (const auto sky = LuminarSkyReplacementAi::make(proxy))
        describe(sink, *sky);
    if (const auto sky = LuminarAugmentedSkyAi::make(proxy))
        describe(sink, *sky);
    describe(sink, LuminarSkinAi::make(proxy));
    describe(sink, LuminarFaceAi::make(proxy));
    describe(sink, LuminarSunRays::make(proxy));
    describe(sink, LuminarFilmGrain::make(proxy));
    describe(sink, LuminarMystical::make(proxy));
    describe(sink, LuminarDramaticEffect::make(proxy));
    describe(sink, LuminarHighKey::make(proxy));
    describe(sink, LuminarMatteLook::make(proxy));
    describe(sink, LuminarGlowEffect::make(proxy));
    describe(sink, LuminarDenoise::make(proxy));
    describe(sink, LuminarDetailsEnhancer::make(proxy));
    describe(sink, LuminarAdvancedContrast::make(proxy));

    // The catalog type is fixed, whatever appVersion() the proxy reports, so it is not a source of
    // difference between two sums.
    PhotoDevelopmentAdjustment adjustment(CatalogType::Luminar4);
    // Fills the adjustment in place, so its description must be taken afterwards; before this call
    // it would tell nothing about the proxy.
    updateFromLuminarState(adjustment, &proxy);
    sink += adjustment.description().size();
    return sink;
}

} // namespace quor::test

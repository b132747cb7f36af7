/*
 * Builds the edit history of a version for Luminar AI, as state objects or as rendered text. The
 * history starts with the unedited image, adds a crop state when there is geometry, then an import
 * state, and then one state per native record, each holding one more tool than the last. Every
 * state comes from makeState, whose single image layer carries the develop layer and the tool
 * layers as sub-layers. renderedStates gives the history as text and takes the unedited and import
 * states through the caller's cache when there are neither native records nor a colour
 * temperature. The factory's methods keep nothing between calls beyond what that cache holds.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarOrtonGlow.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateTextCache.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarLensCorrection.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AdvancedContrastAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AugmentedSkyAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DenoiseAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DetailsEnhancerAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DramaticEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/EnhanceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FilmGrainAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/HighKeyAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MateLookAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MysticalEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkyReplacementAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/StructureAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerRecords.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Model/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"

#include <algorithm>

namespace quor {

namespace {

using namespace luminar_state_building;
using Id = LayerStateIdentifier;

// Fixes the layer type of the shared toolLayer template, so the builders below need only a name,
// an identifier and the stack.
LuminarAILayerState layer(std::string name, Id identifier, const ImageAdjustmentStack& stack) {
    return toolLayer<LuminarAILayerState>(std::move(name), identifier, stack);
}

// A tool's effects from its record (none when the record is another tool's), without a context.
template <class Tool>
std::vector<LuminarEffect> toolEffects(const LuminarNativeAdjustment* record) {
    const auto owned = tool_layer_engine::toolRecord(Tool::table(), record);
    // With no usable record the tool is still asked for its effects, with a null record, so the
    // layer gets whatever list the tool gives for that case.
    if (!owned)
        return Tool::effects(nullptr, nullptr);
    // The owned record stays in scope until the effects are made, so anything the view refers to
    // is still alive while the tool reads it.
    const ToolRecordView view = owned->view();
    return Tool::effects(&view, nullptr);
}

// The native tools in the order the main layer visits them.
constexpr Id nativeVisitOrder[] = {Id::EnhanceAiAdjustmentLayer,        Id::StructureAiAdjustmentLayer,
                                   Id::SkyReplacementAiAdjustmentLayer, Id::FaceAiAdjustmentLayer,
                                   Id::SkinAiAdjustmentLayer,           Id::SunLightRaysAdjustmentLayer,
                                   Id::GlowEffectAdjustmentLayer,       Id::MateLookAdjustmentLayer,
                                   Id::MysticalEffectAdjustmentLayer,   Id::DramaticEffectAdjustmentLayer,
                                   Id::FilmGrainAdjustmentLayer,        Id::LandscapeEnhancerAdjustmentLayer,
                                   Id::DenoiseLaplacianEffect,          Id::DetailsEnhancerAdjustmentLayer,
                                   Id::HighKeyAdjustmentLayer,          Id::AdvancedContrastAdjustmentLayer,
                                   Id::AugmentedSkyAiAdjustmentLayer,   Id::GlowOrtonEffectAdjustmentLayer};

// No restriction at all lets every tool through, while an engaged but empty list lets none
// through. writableStates depends on this difference: it passes an empty list for the state that
// comes before the first native tool.
bool allowed(const LuminarAILayerStateFactory::Restriction& restriction, Id identifier) {
    return !restriction ||
           std::find(restriction->begin(), restriction->end(), identifier) != restriction->end();
}

} // namespace

// Flags for a whole version. writableStates does not use this overload: it derives its flags from
// the stack and the native records it was handed, so that they agree with what it then writes.
LuminarHistoryStateFlags LuminarAILayerStateFactory::historyStateFlags(const VersionDefinition& version) {
    return luminar_state_building::historyStateFlags(version);
}

LuminarStateCreationInfo LuminarAILayerStateFactory::creationInfo() {
    return luminar_state_building::creationInfo(*LuminarAIApp::shared(), SemanticVersion(1, 5, 2));
}

// Joins two sub-layers, optics first and light second, into the develop layer. The stack's
// settings, the native records, the model context and the colour temperature all shape the effects
// of the light part; the optics effects are made without arguments and so do not vary with the
// stack.
LuminarAILayerState
LuminarAILayerStateFactory::developLayer(const ImageAdjustmentStack& stack,
                                         const std::optional<LuminarNativeRecords>& natives,
                                         const MLModelContext* mlContext, const std::optional<CCT>& cct) {
    LuminarAILayerState optics = layer("Optics", Id::LensCorrectionAdjustmentSubLayer, stack);
    optics.effectsArray = lensCorrectionEffects();
    optics.isEffectsLayerState = true;
    LuminarAILayerState light = layer("Light", Id::DevelopAdjustmentSubLayer, stack);
    light.effectsArray = luminar_develop_effects::effects(stack, natives, mlContext, cct);
    light.isEffectsLayerState = true;
    return luminar_state_building::developLayer(stack, std::move(optics), std::move(light), mlContext);
}

LuminarAILayerState LuminarAILayerStateFactory::colorLayer(const ImageAdjustmentStack& stack) {
    return luminar_state_building::colorLayer<LuminarAILayerState>(stack);
}

LuminarAILayerState LuminarAILayerStateFactory::bwConversionLayer(const ImageAdjustmentStack& stack,
                                                                  const MLModelContext* mlContext) {
    return bwChannelsLayer<LuminarAILayerState>(stack, mlContext);
}

// Serves both routes to a Landscape layer: the develop settings, and a native record through
// nativeLayer. Either one is enough to enable the layer. The model context is accepted but not
// used, which is why nativeLayer can pass null.
LuminarAILayerState
LuminarAILayerStateFactory::landscapeEnhancerLayer(const ImageAdjustmentStack& stack,
                                                   const std::optional<LuminarNativeRecords>& natives,
                                                   const MLModelContext*) {
    using Landscape = luminar_tool_layers::LandscapeEnhancerAdjustmentSubLayer;
    const LuminarNativeAdjustment* landscape = record(natives, Id::LandscapeEnhancerAdjustmentLayer);
    LuminarAILayerState result = layer("Landscape Enhancer", Id::LandscapeEnhancerAdjustmentLayer, stack);
    result.enabled = landscapeEnabledByDevelop(stack.developAdjustment()) || landscape != nullptr;
    // When there are native records but none for Landscape, the tool is asked for its effects with
    // a null record; effectIdentifiers is used only when there are no native records at all.
    result.effectsArray = natives ? toolEffects<Landscape>(landscape) : Landscape::effectIdentifiers();
    return result;
}

// Makes the layer of one native tool, or nullopt for an identifier without a case here. A tool
// whose record is missing still gets a layer, but a disabled one.
std::optional<LuminarAILayerState>
LuminarAILayerStateFactory::nativeLayer(Id identifier, const ImageAdjustmentStack& stack,
                                        const std::optional<LuminarNativeRecords>& natives) {
    namespace tools = luminar_tool_layers;
    // Handled before the switch because this layer is shared with the develop route and follows
    // its own rule for being enabled.
    if (identifier == Id::LandscapeEnhancerAdjustmentLayer)
        return landscapeEnhancerLayer(stack, natives, nullptr);
    const LuminarNativeAdjustment* own = record(natives, identifier);
    const auto make = [&](std::string name, Id layerIdentifier, std::vector<LuminarEffect> effects) {
        LuminarAILayerState result = layer(std::move(name), layerIdentifier, stack);
        result.effectsArray = std::move(effects);
        // own may be null, so it is tested before its flag is read. A record that is present but
        // switched off keeps its effects in a disabled layer.
        result.enabled = own && own->isEnabled;
        return result;
    };
    switch (identifier) {
    case Id::DenoiseLaplacianEffect:
        return make("Denoise", identifier, toolEffects<tools::DenoiseAdjustmentLayer>(own));
    case Id::SunLightRaysAdjustmentLayer:
        return make("Sunrays", identifier, toolEffects<tools::SunLightRaysAdjustmentLayer>(own));
    case Id::DetailsEnhancerAdjustmentLayer:
        return make("Details Enhancer", identifier, toolEffects<tools::DetailsEnhancerAdjustmentLayer>(own));
    case Id::MateLookAdjustmentLayer:
        return make("Matte Look", identifier, toolEffects<tools::MateLookAdjustmentLayer>(own));
    case Id::FilmGrainAdjustmentLayer:
        return make("Film Grain", identifier, toolEffects<tools::FilmGrainAdjustmentLayer>(own));
    case Id::GlowEffectAdjustmentLayer:
        // Luminar AI keeps its glow in the Orton layer, whatever generation the record came from.
        return make("Glow", Id::GlowOrtonEffectAdjustmentLayer,
                    luminar_orton_glow::ortonGlowEffects(natives));
    case Id::MysticalEffectAdjustmentLayer:
        return make("Mystical", identifier, toolEffects<tools::MysticalEffectAdjustmentLayer>(own));
    case Id::DramaticEffectAdjustmentLayer:
        return make("Dramatic", identifier, toolEffects<tools::DramaticEffectAdjustmentLayer>(own));
    case Id::AdvancedContrastAdjustmentLayer:
        return make("Supercontrast", identifier, toolEffects<tools::AdvancedContrastAdjustmentLayer>(own));
    case Id::HighKeyAdjustmentLayer:
        return make("High Key", identifier, toolEffects<tools::HighKeyAdjustmentLayer>(own));
    case Id::EnhanceAiAdjustmentLayer:
        return make("Enhance AI", identifier, toolEffects<tools::EnhanceAiAdjustmentLayer>(own));
    case Id::StructureAiAdjustmentLayer:
        return make("Structure AI", identifier, toolEffects<tools::StructureAiAdjustmentLayer>(own));
    case Id::SkyReplacementAiAdjustmentLayer:
        return make("Sky AI", identifier, toolEffects<tools::SkyReplacementAiAdjustmentLayer>(own));
    case Id::SkinAiAdjustmentLayer:
        return make("AI Skin Enhancer", identifier, toolEffects<tools::SkinAiAdjustmentLayer>(own));
    case Id::FaceAiAdjustmentLayer:
        return make("Face AI", identifier, toolEffects<tools::FaceAiAdjustmentLayer>(own));
    case Id::AugmentedSkyAiAdjustmentLayer:
        return make("Augmented Sky AI", identifier, toolEffects<tools::AugmentedSkyAiAdjustmentLayer>(own));
    // Not an error at this level: mainLayer logs the tool and goes on with the others.
    default:
        return std::nullopt;
    }
}

// Assembles the image layer, whose sub-layers stand in a fixed order: develop, colour, landscape,
// black and white, then the native tools. The restriction limits only which native tools get a
// layer of their own; the records are passed on whole to the develop and landscape builders.
LuminarAILayerState LuminarAILayerStateFactory::mainLayer(const std::string& imagePath,
                                                          const ImageAdjustmentStack& stack,
                                                          const std::optional<LuminarNativeRecords>& natives,
                                                          const MLModelContext* mlContext,
                                                          const std::optional<CCT>& cct,
                                                          const Restriction& restrictToNativeLayers) {
    LuminarAILayerState main =
        templateLayer<LuminarAILayerState>(imageLayerName(imagePath), std::nullopt, canvasSizeText(stack));
    main.texturePath = imagePath;
    // The develop layer is added without a condition, so even the unedited state has one
    // sub-layer.
    std::vector<LuminarAILayerState> tools{developLayer(stack, natives, mlContext, cct)};
    // A native Landscape layer that this state writes replaces the develop route's: Luminar would
    // otherwise apply the effect twice.
    const bool nativeLandscape = record(natives, Id::LandscapeEnhancerAdjustmentLayer) != nullptr &&
                                 allowed(restrictToNativeLayers, Id::LandscapeEnhancerAdjustmentLayer);
    if (const auto develop = stack.developAdjustment()) {
        if (wantsColorLayer(*develop))
            tools.push_back(colorLayer(stack));
        // nativeLandscape is true only when the record exists and the restriction admits it. With
        // a Landscape record and an empty restriction it is false, so the develop route's layer is
        // written; once the restriction lists Landscape, the loop below writes the layer instead.
        if (wantsLandscapeLayer(*develop) && !nativeLandscape)
            tools.push_back(landscapeEnhancerLayer(stack, natives, mlContext));
        if (wantsBWLayer(*develop))
            tools.push_back(bwConversionLayer(stack, mlContext));
    }
    if (natives) {
        // Walks the fixed visit order, not the order of the records or of the restriction, so a
        // tool keeps its place among the others as the group grows from state to state. A new tool
        // needs an entry in that list as well as a case in nativeLayer: without the entry it is
        // passed over here with no log message.
        for (const Id identifier : nativeVisitOrder) {
            if (!allowed(restrictToNativeLayers, identifier) || !record(natives, identifier))
                continue;
            if (auto native = nativeLayer(identifier, stack, natives)) {
                tools.push_back(std::move(*native));
            } else {
                // One unsupported tool costs only its own layer. The message falls back to the raw
                // identifier when the tool has no display name.
                QUOR_CATALOG_LOG(
                    LogLevel::severe, "mainLayer(imageAtPath:with:mlContext:cct:restrictToNativeLayers:)",
                    "Image at path {} has native enrichment for {} but the state layer generation is "
                    "not supported.",
                    imagePath,
                    layer_state_identifier::toolDisplayName(identifier)
                        .value_or(layer_state_identifier::rawValue(identifier)));
            }
        }
    }
    main.subLayersStates = std::move(tools);
    return main;
}

// Wraps one image layer in a state. The caller supplies the identifier, and the stack given here
// decides whether the state shows the unedited, the cropped or the fully edited image.
LuminarAIState LuminarAILayerStateFactory::makeState(std::string stateId, const std::string& imagePath,
                                                     const ImageAdjustmentStack& stack,
                                                     const std::optional<LuminarNativeRecords>& natives,
                                                     const MLModelContext* mlContext,
                                                     const std::optional<CCT>& cct,
                                                     const Restriction& restrictToNativeLayers) {
    LuminarAIState state = stateHead<LuminarAILayerState>(std::move(stateId), stack);
    state.layers = std::vector<LuminarAILayerState>{
        mainLayer(imagePath, stack, natives, mlContext, cct, restrictToNativeLayers)};
    return state;
}

// Gives the states in history order. A version with geometry, develop settings and three native
// records yields six: "Original", "Crop: Apply", "Brontavel Import" and one for each record, the
// last of them current.
std::vector<LuminarAIWritableState>
LuminarAILayerStateFactory::writableStates(const std::string& imagePath, const VersionDefinition& version,
                                           const ImageAdjustmentStack& stack,
                                           const std::optional<LuminarNativeRecords>& natives,
                                           const MLModelContext* mlContext, const std::optional<CCT>& cct) {
    LuminarHistoryStateFlags flags = luminar_state_building::historyStateFlags(&stack);
    // Decided from the records passed in, so an engaged but empty set does not by itself call for
    // a history.
    flags.hasNativeAdjustments = natives && !natives->empty();
    flags.needsHistory = flags.hasGeometry || flags.hasDevelop || flags.hasNativeAdjustments;
    if (!flags.needsHistory)
        return {};
    // Passed to the original and crop states so that no native tool shows up before the import.
    const std::optional<LuminarNativeRecords> none;
    std::vector<LuminarAIWritableState> states;
    states.push_back(writableState(makeState(newUUIDText(), imagePath, version.uneditedAdjustmentStack(),
                                             none, mlContext, cct, std::nullopt),
                                   false, true, "Original"));
    const bool imported = flags.hasDevelop || flags.hasNativeAdjustments;
    // The crop state is the current one only when no import state follows it.
    if (flags.hasGeometry)
        states.push_back(writableState(makeState(newUUIDText(), imagePath, version.geometryAdjustmentStack(),
                                                 none, mlContext, cct, std::nullopt),
                                       !imported, false, "Crop: Apply"));
    if (!imported)
        return states;
    // Without native records the import is a single step, so this state is both the last and the
    // current one.
    if (!natives) {
        states.push_back(
            writableState(makeState(newUUIDText(), imagePath, stack, natives, mlContext, cct, std::nullopt),
                          true, false, "Brontavel Import"));
        return states;
    }
    // The empty list keeps every native tool layer out of this state, though the records still
    // reach the develop layer's effects. It is not marked current because the states of the native
    // tools come after it.
    states.push_back(
        writableState(makeState(newUUIDText(), imagePath, stack, natives, mlContext, cct, std::vector<Id>{}),
                      false, false, "Brontavel Import"));
    // Gathered once from all the records; each native state below receives the full list, not just
    // the resources of its own tool.
    const std::vector<LuminarResourceToCopy> resources = resourcesToCopy(*natives);
    std::vector<Id> group;
    std::size_t index = 0;
    for (const auto& [identifier, record] : *natives) {
        // The group is never reset, so the states are cumulative: records A, B and C give states
        // restricted to {A}, {A, B} and {A, B, C}. Each therefore shows the image as it stood
        // after that tool was added.
        group.push_back(identifier);
        // The index is raised before the comparison, so with three records only the third pass,
        // where it reaches 3, marks its state as current.
        const bool last = ++index == natives->size();
        const std::string name(
            layer_state_identifier::toolDisplayName(identifier).value_or("Brontavel Import"));
        LuminarAIWritableState state = writableState(
            makeState(newUUIDText(), imagePath, stack, natives, mlContext, cct, group), last, false, name);
        state._stateData = "by Brontavel";
        // With nothing to copy, the state's resource list is left as writableState made it instead
        // of being set to an empty one.
        if (!resources.empty())
            state._resources = resources;
        states.push_back(std::move(state));
    }
    return states;
}

// Takes the stack and its native records from the version itself. A version without adjustments
// has no history, not even an "Original" state.
std::vector<LuminarAIWritableState>
LuminarAILayerStateFactory::writableStates(const std::string& imagePath, const VersionDefinition& version,
                                           const MLModelContext* mlContext, const std::optional<CCT>& cct) {
    const auto stack = version.adjustments();
    if (!stack)
        return {};
    return writableStates(imagePath, version, *stack, nativeRecords(*stack), mlContext, cct);
}

// Gives the states of writableStates in rendered form, with the same names, order and current
// marks. The two must be changed together, because the cached route below repeats the sequence
// instead of calling writableStates.
std::vector<LuminarRenderedState> LuminarAILayerStateFactory::renderedStates(const std::string& imagePath,
                                                                             const VersionDefinition& version,
                                                                             const MLModelContext* mlContext,
                                                                             const std::optional<CCT>& cct,
                                                                             LuminarStateTextCache& cache) {
    const auto stack = version.adjustments();
    if (!stack)
        return {};
    auto natives = nativeRecords(*stack);
    std::vector<LuminarRenderedState> rendered;
    // Native states log per image and the temperature's effects depend on more than the key holds.
    if (natives || cct) {
        // Builds every state in full and converts it, without touching the cache.
        for (const auto& state : writableStates(imagePath, version, *stack, natives, mlContext, cct))
            rendered.push_back(LuminarRenderedState::of(state));
        return rendered;
    }
    const LuminarHistoryStateFlags flags = luminar_state_building::historyStateFlags(stack.get());
    // No native records can be present from here on, so these two flags alone decide whether a
    // history is needed, as they would in writableStates.
    if (!flags.hasGeometry && !flags.hasDevelop)
        return {};
    const std::optional<LuminarNativeRecords> none;
    using Key = LuminarStateTextCache::Key;
    // Each state draws its own identifiers first, then the writable state its file's.
    const auto add = [&](bool isCurrent, std::string name) -> LuminarRenderedState& {
        // Works on the last element, so it must follow the emplace_back and render of the same
        // state. The reference it returns holds only until the vector grows again; use it at once.
        LuminarRenderedState& state = rendered.back();
        state._fileUUID = newUUIDBytes();
        state._isCurrent = isCurrent;
        state._stateName = std::move(name);
        return state;
    };

    const EmptyImageAdjustmentStack unedited = version.uneditedAdjustmentStack();
    // The key lists what the text of an unedited state depends on here: the models, the image
    // size, whether it is raw, and its rotations. Versions that agree in all of these share an
    // entry. If makeState comes to read anything more from the unedited stack, the key needs it
    // too, or one image would receive another's text.
    Key original;
    original.kind = Key::Kind::unedited;
    original.models = mlContext;
    original.width = unedited._originalImageSize.width;
    original.height = unedited._originalImageSize.height;
    original.raw = unedited._originalImageIsRaw;
    original.originalRotation = unedited._originalImageRotation;
    original.combinedRotation = unedited._combinedRotation;
    rendered.emplace_back();
    cache.render(
        original, nullptr, imagePath,
        [&](const std::string& path) {
            // Uses the path handed in by the cache, not imagePath: the key does not include the
            // path, so a text built around one image's path could not serve another.
            return makeState(newUUIDText(), path, unedited, none, mlContext, cct, std::nullopt);
        },
        rendered.back());
    add(false, "Original")._isOriginal = true;

    const bool imported = flags.hasDevelop;
    if (flags.hasGeometry) {
        // This state is built anew on each call and does not go through the cache. writableState
        // and the conversion set its name and marks, so add is not called for it.
        LuminarAIWritableState geometry =
            writableState(makeState(newUUIDText(), imagePath, version.geometryAdjustmentStack(), none,
                                    mlContext, cct, std::nullopt),
                          !imported, false, "Crop: Apply");
        rendered.push_back(LuminarRenderedState::of(geometry));
    }
    if (!imported)
        return rendered;
    // The stack is identified by its address, which is unique only while that object lives; the
    // smart pointer itself is therefore passed to render beside the key, unlike the unedited
    // state, which passes null.
    Key import;
    import.kind = Key::Kind::imported;
    import.stack = stack.get();
    import.models = mlContext;
    rendered.emplace_back();
    cache.render(
        import, stack, imagePath,
        [&](const std::string& path) {
            return makeState(newUUIDText(), path, *stack, none, mlContext, cct, std::nullopt);
        },
        rendered.back());
    // Always current, since on this route no native states can follow the import.
    add(true, "Brontavel Import");
    return rendered;
}

} // namespace quor

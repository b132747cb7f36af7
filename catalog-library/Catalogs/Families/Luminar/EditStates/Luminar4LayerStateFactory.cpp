/*
 * Turns a version's adjustments into the layered states written as its Luminar 4 history.
 * writableStates chooses which states are needed, makeState builds each one around a single image
 * layer, and imageLayer nests the tool layers below it. The functions keep no state of their own;
 * the shared building blocks come from luminar_state_building, and the model context and colour
 * temperature are handed down from the caller.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarToolEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Model/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"

namespace quor {

namespace {

using namespace luminar_state_building;

LuminarLayerState layer(std::string name, LayerStateIdentifier identifier,
                        const ImageAdjustmentStack& stack) {
    return toolLayer<LuminarLayerState>(std::move(name), identifier, stack);
}

} // namespace

LuminarWritableStateFlags Luminar4LayerStateFactory::historyStateFlags(const VersionDefinition& version) {
    return luminar_state_building::historyStateFlags(version);
}

// The state format is tied to version 4.3.3 here, independent of any version the caller is
// exporting for.
LuminarStateCreationInfo Luminar4LayerStateFactory::creationInfo() {
    return luminar_state_building::creationInfo(*LuminarApp::shared(), SemanticVersion(4, 3, 3));
}

// Builds two sub-layers and lets the shared developLayer join them. The lens effects are a fixed
// list, while the light effects are computed from the stack, the models and cct. A null mlContext
// is passed on as it is, both to the light effects and to the joining step.
LuminarLayerState Luminar4LayerStateFactory::developLayer(const ImageAdjustmentStack& stack,
                                                          const MLModelContext* mlContext,
                                                          const std::optional<CCT>& cct) {
    LuminarLayerState lens =
        layer("Lens & Geometry", LayerStateIdentifier::LensCorrectionAdjustmentSubLayer, stack);
    lens.effectsArray = luminar_tool_effects::lensCorrectionEffects();
    LuminarLayerState light = layer("Light", LayerStateIdentifier::DevelopAdjustmentSubLayer, stack);
    light.effectsArray = luminar_develop_effects::effects(stack, mlContext, cct);
    return luminar_state_building::developLayer(stack, std::move(lens), std::move(light), mlContext);
}

LuminarLayerState Luminar4LayerStateFactory::extendedColorLayer(const ImageAdjustmentStack& stack) {
    return colorLayer<LuminarLayerState>(stack);
}

LuminarLayerState Luminar4LayerStateFactory::landscapeEnhancerLayer(const ImageAdjustmentStack& stack) {
    LuminarLayerState result =
        layer("Landscape Enhancer", LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer, stack);
    result.effectsArray = luminar_tool_layers::LandscapeEnhancerAdjustmentSubLayer::effectIdentifiers();
    // The effect list is the same for every stack; only this flag depends on the develop settings.
    // It is a separate test from wantsLandscapeLayer, which decides in imageLayer whether the
    // layer is added.
    result.enabled = landscapeEnabledByDevelop(stack.developAdjustment());
    return result;
}

LuminarLayerState Luminar4LayerStateFactory::bwChannelsLayer(const ImageAdjustmentStack& stack,
                                                             const MLModelContext* mlContext) {
    return luminar_state_building::bwChannelsLayer<LuminarLayerState>(stack, mlContext);
}

// The image layer carries the path as its texture and owns the tool layers as sub-layers.
LuminarLayerState Luminar4LayerStateFactory::imageLayer(const std::string& imagePath,
                                                        const ImageAdjustmentStack& stack,
                                                        const MLModelContext* mlContext,
                                                        const std::optional<CCT>& cct) {
    LuminarLayerState image =
        templateLayer<LuminarLayerState>(imageLayerName(imagePath), std::nullopt, canvasSizeText(stack));
    image.texturePath = imagePath;
    // The develop layer is present in every state, even when the stack has no develop adjustment.
    // The optional layers follow in a fixed order: colour, landscape, black and white. A stack
    // that wants only colour and black and white therefore gives three sub-layers: develop,
    // colour, black and white.
    std::vector<LuminarLayerState> tools{developLayer(stack, mlContext, cct)};
    if (const auto develop = stack.developAdjustment()) {
        if (wantsColorLayer(*develop))
            tools.push_back(extendedColorLayer(stack));
        if (wantsLandscapeLayer(*develop))
            tools.push_back(landscapeEnhancerLayer(stack));
        if (wantsBWLayer(*develop))
            tools.push_back(bwChannelsLayer(stack, mlContext));
    }
    image.subLayersStates = std::move(tools);
    return image;
}

// stateId is consumed by the state head; the image layer becomes the only top-level layer, with
// everything else nested in it.
Luminar4State Luminar4LayerStateFactory::makeState(std::string stateId, const std::string& imagePath,
                                                   const ImageAdjustmentStack& stack,
                                                   const MLModelContext* mlContext,
                                                   const std::optional<CCT>& cct) {
    Luminar4State state = stateHead<LuminarLayerState>(std::move(stateId), stack);
    state.layers = std::vector<LuminarLayerState>{imageLayer(imagePath, stack, mlContext, cct)};
    return state;
}

// Returns the states in history order, from unedited to fully edited, or an empty list when the
// version has no adjustments or its flags ask for no history. Each state gets a fresh UUID, so two
// calls for the same version give different identifiers.
std::vector<Luminar4WritableState> Luminar4LayerStateFactory::writableStates(const std::string& imagePath,
                                                                             const VersionDefinition& version,
                                                                             const MLModelContext* mlContext,
                                                                             const std::optional<CCT>& cct) {
    const auto stack = version.adjustments();
    if (!stack)
        return {};
    const LuminarWritableStateFlags flags = luminar_state_building::historyStateFlags(stack.get());
    if (!flags.needsHistory)
        return {};
    std::vector<Luminar4WritableState> states;
    // The first two states carry geometry only: no develop settings reach the mapping models.
    states.push_back(
        writableState(makeState(newUUIDText(), imagePath, version.uneditedAdjustmentStack(), nullptr, cct),
                      false, true, "Original"));
    // The first flag is true only on the last step of the edits. With geometry and develop, the
    // crop state gets false and the import state true; with geometry alone, the crop state gets
    // true. A new step added after these must take over that flag.
    if (flags.hasGeometry)
        states.push_back(writableState(
            makeState(newUUIDText(), imagePath, version.geometryAdjustmentStack(), nullptr, cct),
            !flags.hasDevelop, false, "Crop: Apply"));
    // This state uses the complete stack, geometry included, and is the only one given mlContext,
    // so model-based mapping can affect no earlier state.
    if (flags.hasDevelop)
        states.push_back(writableState(makeState(newUUIDText(), imagePath, *stack, mlContext, cct), true,
                                       false, "Brontavel Import"));
    return states;
}

} // namespace quor

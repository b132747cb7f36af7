#pragma once

// What the Luminar 4 and Luminar AI state factories share: the decision whether a version needs an
// edit history, the native records of a Luminar stack, fresh identifiers, the per-state texts every
// layer repeats (canvas size, orientation), and the layers both generations build alike.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LayerStateIdentifier.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class CatalogApp;
class ImageAdjustmentStack;
class LuminarNativeAdjustment;
class MLModelContext;
class VersionDefinition;
struct SemanticVersion;

// Whether a version needs an edit history, and which parts it has.
struct LuminarHistoryStateFlags {
    bool needsHistory = false;
    bool hasGeometry = false;
    bool hasDevelop = false;
    bool hasNativeAdjustments = false;
    // The same flags under the names the Luminar 4 writer uses.
    bool canCreateState() const { return needsHistory; }
    bool hasGeometryAdjustments() const { return hasGeometry; }
    bool hasDevelopAdjustments() const { return hasDevelop; }
    friend bool operator==(const LuminarHistoryStateFlags&, const LuminarHistoryStateFlags&) = default;
};
using LuminarWritableStateFlags = LuminarHistoryStateFlags;

// The native records of a Luminar source's stack by tool, owned by the stack; the map's order is
// the identifiers' case order.
using LuminarNativeRecords = std::map<LayerStateIdentifier, const LuminarNativeAdjustment*>;

namespace luminar_state_building {

// The flags of a version's stack: all false without one.
LuminarHistoryStateFlags historyStateFlags(const VersionDefinition& version);
LuminarHistoryStateFlags historyStateFlags(const ImageAdjustmentStack* stack);

// The native records of a Luminar stack; nothing for any other stack or one without records.
std::optional<LuminarNativeRecords> nativeRecords(const ImageAdjustmentStack& stack);
// The files every native record of the stack asks to be copied with its states, in tool order.
std::vector<LuminarResourceToCopy> resourcesToCopy(const LuminarNativeRecords& records);
// The record under `identifier`, or none.
const LuminarNativeAdjustment* record(const std::optional<LuminarNativeRecords>& records,
                                      LayerStateIdentifier identifier);

// The stack's original size turned by its original rotation, each side rounded half away from zero,
// as "{6000, 4000}".
std::string canvasSizeText(const ImageAdjustmentStack& stack);
// The EXIF orientation (1 to 8) of the rotation relative to the original, then the enabled flip.
std::int64_t orientation(const ImageAdjustmentStack& stack);

// A fresh identifier: the canonical upper-case UUID text, or its bytes.
std::string newUUIDText();
LuminarUUIDBytes newUUIDBytes();

// Replaces the source of new identifiers on this thread while it lives (tests make goldens stable
// with a seeded source); the random source returns after it.
class ScopedUUIDSource {
public:
    explicit ScopedUUIDSource(std::function<LuminarUUIDBytes()> source);
    ~ScopedUUIDSource();
    ScopedUUIDSource(const ScopedUUIDSource&) = delete;
    ScopedUUIDSource& operator=(const ScopedUUIDSource&) = delete;

private:
    std::function<LuminarUUIDBytes()> _previous;
};

} // namespace luminar_state_building

} // namespace quor

namespace quor::luminar_state_building {

// A layer of a written state before its own fields: full amounts, normal blending, switched on and
// shown, an empty brush history, two fresh identifiers (`identifier` first) and the canvas text.
template <class Layer>
Layer templateLayer(std::string name, std::optional<std::string> layerIdentifier, const std::string& canvas) {
    Layer layer;
    layer.amount = 1.0;
    layer.blendModeIdentifier = "Normal";
    layer.blendModeModified = false;
    layer.effectsAmount = 1.0;
    layer.enabled = true;
    layer.hidden = false;
    layer.historyBrushStack = std::vector<HistoryBrush>{};
    layer.identifier = newUUIDText();
    layer.layerUUID = newUUIDText();
    layer.isEffectsLayerState = false;
    layer.layerIdentifier = std::move(layerIdentifier);
    layer.maskEnabled = true;
    layer.name = std::move(name);
    layer.preferredCanvasSize = canvas;
    layer.textureScaleMode = 0;
    return layer;
}

// The layer of one tool: the template layer whose layer identifier is the tool's text.
template <class Layer>
Layer toolLayer(std::string name, LayerStateIdentifier identifier, const ImageAdjustmentStack& stack) {
    return templateLayer<Layer>(std::move(name), std::string(layer_state_identifier::rawValue(identifier)),
                                canvasSizeText(stack));
}

// The layers both generations write the same way, for either's layer type (LuminarLayerState,
// LuminarAILayerState). The develop layer holds the generation's lens and light layers, the light
// layer the raw sub-layers (blacks and whites, clarity, curves); it is hidden without active develop
// settings.
template <class Layer>
Layer developLayer(const ImageAdjustmentStack& stack, Layer lens, Layer light,
                   const MLModelContext* mlContext);
template <class Layer>
Layer colorLayer(const ImageAdjustmentStack& stack);
template <class Layer>
Layer bwChannelsLayer(const ImageAdjustmentStack& stack, const MLModelContext* mlContext);

// A state to write, with a fresh file identifier.
template <class State>
LuminarWritableStateRecord<State> writableState(State state, bool isCurrent, bool isOriginal,
                                                std::string name) {
    LuminarWritableStateRecord<State> result;
    result.state = std::move(state);
    result._fileUUID = newUUIDBytes();
    result._isCurrent = isCurrent;
    result._isOriginal = isOriginal;
    result._stateName = std::move(name);
    return result;
}

// Who wrote a state: the installed application's "CFBundleVersion" ("Unknown" without one), "Mac",
// and the version the written states are of.
LuminarStateCreationInfo creationInfo(const CatalogApp& app, const SemanticVersion& version);

// The text after the last "/" of a path.
std::string imageLayerName(const std::string& imagePath);

// The develop adjustment's tests for the optional tool layers (absent values count as 0).
bool wantsColorLayer(const PhotoDevelopmentAdjustment& develop);
bool wantsLandscapeLayer(const PhotoDevelopmentAdjustment& develop);
bool wantsBWLayer(const PhotoDevelopmentAdjustment& develop);
// The colour layer's effects flag: active white balance, saturation or vibrance.
bool colorLayerIsEffectsLayerState(const std::optional<PhotoDevelopmentAdjustment>& develop);
// The landscape layer is switched on by an enabled effects group holding a dehaze value.
bool landscapeEnabledByDevelop(const std::optional<PhotoDevelopmentAdjustment>& develop);

} // namespace quor::luminar_state_building

/*
 * Answers questions about one Luminar Neo edit state: its crop, layer count, tool status and raw
 * adjustment parameters. make reads the file and passes its bytes to fromBytes, which decodes
 * them, adds the id and image path, and builds the proxy; failures end in a null pointer. The
 * constructor indexes the first layer's tools by identifier, and later queries go through that
 * index. The parameter methods differ mainly in the effect name they hand to rawParameter, which
 * looks up tool, effect and parameter in turn.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoStateProxy.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateFile.h"
#include "core/Base/Error.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quor {

namespace {

// Shared by the file read and the decode log, so both steps report under one operation name.
constexpr const char* kOperation = "init(from:masterPath:orientation:isRAW:)";

} // namespace

std::unique_ptr<LuminarNeoStateProxy> LuminarNeoStateProxy::make(const std::string& path,
                                                                 const std::string& masterPath,
                                                                 EXIFOrientation orientation, bool isRAW) {
    const std::optional<LuminarStateFile> file =
        readLuminarStateFile(path, LuminarNeoLimits::maxStateSize, LogLevel::error, kOperation);
    if (!file)
        return nullptr;
    // The file's creation date serves as the edit date, since the decoded state has no date of its
    // own.
    return fromBytes(file->bytes, path, masterPath, orientation, isRAW, file->creationDate);
}

std::unique_ptr<LuminarNeoStateProxy> LuminarNeoStateProxy::fromBytes(std::string_view bytes,
                                                                      const std::string& path,
                                                                      const std::string& masterPath,
                                                                      EXIFOrientation orientation, bool isRAW,
                                                                      Date editDate) {
    // Declared outside the try so that both handlers can fill it for the single log call below.
    std::string reason;
    try {
        LuminarNeoState state = LuminarNeoState::fromJSON(bytes);
        // Neither value is in the JSON, so both are set after decoding and before the state is
        // moved into the proxy.
        state.stateId = luminarStateIdFromPath(path);
        state.imagePath = masterPath;
        return std::make_unique<LuminarNeoStateProxy>(std::move(state), editDate, orientation, isRAW);
    } catch (const Error& error) {
        // An Error supplies its own description; other standard exceptions, such as a failed
        // allocation, fall to the next handler.
        reason = error.errorDescription();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    QUOR_CATALOG_LOG(LogLevel::error, kOperation,
                     "Failed to decode the Luminar state info at: {} because of {}.", path, reason);
    return nullptr;
}

LuminarNeoStateProxy::LuminarNeoStateProxy(LuminarNeoState state, Date editDate, EXIFOrientation orientation,
                                           bool isRAW)
    : _state(std::move(state)), _editDate(editDate), _orientation(orientation), _originalImageIsRaw(isRAW) {
    // The first layer only; its own flags play no part.
    if (!_state.layersArray || _state.layersArray->empty() || !_state.layersArray->front().editsArray)
        return;
    // Walks _state, as the parameter has been moved from. The index keeps pointers into this
    // vector, so its elements must stay in place for as long as _tools is used.
    for (const LuminarNeoToolEffectList& edit : *_state.layersArray->front().editsArray) {
        if (!edit.toolName)
            continue;
        // A tool name with no matching identifier is left out of the index, though it stays in the
        // state.
        const std::optional<LayerStateIdentifier> identifier =
            layer_state_identifier::fromRawValue(*edit.toolName);
        // The first tool with an identifier wins, the reverse of the effect and parameter maps,
        // where the later entry replaces the earlier.
        if (identifier && _tools[static_cast<std::size_t>(*identifier)] == nullptr)
            _tools[static_cast<std::size_t>(*identifier)] = &edit;
    }
}

std::optional<LuminarStateCropInfo> LuminarNeoStateProxy::cropDescription() const {
    if (!_state.cropCanvas)
        return std::nullopt;
    const Size ratio = _state.cropCanvas->cropRatio.size();
    // Refused only when neither side is positive: 0 by 0 gives no crop, while 3 by 0 still does.
    if (std::max(ratio.width, ratio.height) <= 0)
        return std::nullopt;
    const Rect rect = _state.cropCanvas->cropRect.rect();
    LuminarStateCropInfo crop;
    crop.aspectRatioHeight = ratio.height;
    crop.aspectRatioWidht = ratio.width;
    // A rectangle may be given with negative sides. An x of 100 with a width of -40 becomes x 60
    // and width 40, the same area measured from its smallest corner.
    crop.cropRectHeight = std::abs(rect.height());
    crop.cropRectWidht = std::abs(rect.width());
    crop.cropRectX = std::min(rect.x(), rect.x() + rect.width());
    crop.cropRectY = std::min(rect.y(), rect.y() + rect.height());
    crop.guidesType = 0;
    // Without a canvas size the crop is still returned, with a default Size for the image.
    const Size canvas = _state.canvasSize ? _state.canvasSize->size() : Size{};
    crop.imageSizeHeight = canvas.height;
    crop.imageSizeWidht = canvas.width;
    crop.rotation = luminarNeoDouble(_state.cropCanvas->cropRotation).value_or(0);
    return crop;
}

std::int64_t LuminarNeoStateProxy::layerCount() const {
    // Counts every layer, disabled ones included, although the tools come from the first alone.
    return _state.layersArray ? static_cast<std::int64_t>(_state.layersArray->size()) : 0;
}

LuminarLayerStatus LuminarNeoStateProxy::isLayerEnabled(LayerStateIdentifier identifier) const {
    const LuminarNeoToolEffectList* found = tool(identifier);
    if (found == nullptr)
        return {};
    // The second value is false only for a mask text that is present and empty; a missing mask and
    // a non-empty one both give true.
    return {found->enabled, !(found->mask && found->mask->empty())};
}

// Presence alone decides; the tool's enabled flag and mask are not consulted.
bool LuminarNeoStateProxy::hasRawEffect(std::string_view effect) const {
    const LuminarNeoToolEffectList* raw = tool(LayerStateIdentifier::NEO_DefaultEffectsRAW);
    return raw != nullptr && raw->effectsDictionary.contains(std::string(effect));
}

bool LuminarNeoStateProxy::hasDevelopLayer() const {
    return hasRawEffect("MIPLRawDevelopEffect");
}

bool LuminarNeoStateProxy::hasCurveLayer() const {
    return hasRawEffect("MIPLCurveEffect");
}

// A missing tool, effect or parameter gives the same empty answer, so callers cannot tell which
// one was absent. The names must match the document's texts exactly.
LuminarStateProxy::ParameterAnswer LuminarNeoStateProxy::rawParameter(std::string_view effect,
                                                                      std::string_view name) const {
    // The first raw defaults tool only, even when it lacks the effect.
    const LuminarNeoToolEffectList* raw = tool(LayerStateIdentifier::NEO_DefaultEffectsRAW);
    if (raw == nullptr)
        return std::nullopt;
    const auto found = raw->effectsDictionary.find(std::string(effect));
    if (found == raw->effectsDictionary.end())
        return std::nullopt;
    const auto parameter = found->second.paramsDictionary.find(std::string(name));
    if (parameter == found->second.paramsDictionary.end())
        return std::nullopt;
    // Converted to the shared parameter type on each call, so the answer is independent of the
    // stored state.
    return parameter->second.effectParameter();
}

LuminarStateProxy::ParameterAnswer
LuminarNeoStateProxy::developParameter(DevelopAdjustmentSubLayer::Parameter parameter) const {
    return rawParameter("MIPLRawDevelopEffect", luminar_vocabulary::rawValue(parameter));
}

LuminarStateProxy::ParameterAnswer
LuminarNeoStateProxy::blacksWhitesParameter(BlacksWhitesParameter parameter) const {
    return rawParameter("MIPLBlackWhiteEffect", luminar_vocabulary::rawValue(parameter));
}

LuminarStateProxy::ParameterAnswer LuminarNeoStateProxy::curveParameter(CurveLayerChannel channel) const {
    return rawParameter("MIPLCurveEffect", luminar_vocabulary::rawValue(channel));
}

LuminarStateProxy::ParameterAnswer
LuminarNeoStateProxy::extendedColorParameter(ExtendedColorAdjustmentSubLayer::Parameter parameter) const {
    using P = ExtendedColorAdjustmentSubLayer::Parameter;
    // Saturation and vibrance sit in two separate effects, so each needs its own effect name; the
    // other parameters of this sublayer have no answer here.
    if (parameter == P::Saturation)
        return rawParameter("MIPLSaturationEffect", "Saturation");
    if (parameter == P::Vibrance)
        return rawParameter("MIPLVibranceEffect", "Vibrance");
    return std::nullopt;
}

LuminarStateProxy::ParameterAnswer
LuminarNeoStateProxy::denoiseParameter(LuminarDenoise::Parameter parameter) const {
    // The parameter's raw value is the lookup key within the effect, so a changed raw value would
    // make the lookup come back empty.
    return rawParameter("MIPLDenoiseLaplacianEffect", luminar_vocabulary::rawValue(parameter));
}

LuminarStateProxy::ParameterAnswer
LuminarNeoStateProxy::detailsEnhancerParameter(LuminarDetailsEnhancer::Parameter parameter) const {
    return rawParameter("MIPLSharpenEffect", luminar_vocabulary::rawValue(parameter));
}

} // namespace quor

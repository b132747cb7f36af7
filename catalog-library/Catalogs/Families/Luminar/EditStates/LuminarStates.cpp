#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "core/Utils/Extensions/PathText.h"

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

template <class Layer>
std::vector<Layer> decodeSubLayers(const PlistKeyedDecoder& decoder, std::size_t depth) {
    const plistcoding::CodingPath path(decoder.codingPath(), "SubLayersStates");
    if (depth > LuminarStateLimits::maxSubLayerDepth) {
        const std::string text = path.text();
        throw StateCodingError(StateCodingError::Kind::limitExceeded, text,
                               "Sub-layers nest deeper than " +
                                   std::to_string(LuminarStateLimits::maxSubLayerDepth) + " levels at " +
                                   text);
    }
    const PropertyValue& array = *decoder.find("SubLayersStates");
    if (!array.isArray())
        plistcoding::typeMismatch(path, "array", array);
    std::vector<Layer> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const PropertyValue& element : array.arrayValue())
        result.push_back(
            Layer::decode(PlistKeyedDecoder(element, plistcoding::CodingPath(path, index++)), depth));
    return result;
}

template <class Layer>
Layer decodeLayer(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth) {
    Layer layer;
    layer.amount = decoder.require<double>("Amount");
    layer.blendModeIdentifier = decoder.require<std::string>("BlendModeIdentifier");
    layer.blendModeModified = decoder.require<bool>("BlendModeModified");
    layer.effectsAmount = decoder.require<double>("EffectsAmount");
    layer.effectsArray = decoder.optional<std::vector<LuminarEffect>>("EffectsArray");
    layer.enabled = decoder.require<bool>("Enabled");
    layer.hidden = decoder.require<bool>("Hidden");
    // Any element counts as one brush, whatever it holds.
    if (const PropertyValue* brushes = decoder.find("HistoryBrushStack")) {
        if (!brushes->isArray())
            plistcoding::typeMismatch(decoder.pathOf("HistoryBrushStack"), "array", *brushes);
        layer.historyBrushStack = std::vector<HistoryBrush>(brushes->size());
    }
    layer.historyMaskName = decoder.optional<std::string>("HistoryMaskName");
    layer.identifier = decoder.require<std::string>("Identifier");
    layer.isEffectsLayerState = decoder.optional<bool>("IsEffectsLayerState");
    layer.layerIdentifier = decoder.optional<std::string>("LayerIdentifier");
    layer.layerUUID = decoder.optional<std::string>("LayerUUID");
    if constexpr (std::same_as<Layer, LuminarAILayerState>)
        layer.localAdjustment = decoder.require<bool>("LocalAdjustment");
    layer.maskEnabled = decoder.require<bool>("MaskEnabled");
    layer.name = decoder.require<std::string>("Name");
    if constexpr (std::same_as<Layer, LuminarAILayerState>)
        layer.plainIndex = decoder.require<std::int64_t>("PlainIndex");
    layer.preferredCanvasSize = decoder.optional<std::string>("PreferredCanvasSize");
    if (decoder.find("SubLayersStates") != nullptr)
        layer.subLayersStates = decodeSubLayers<Layer>(decoder, subLayerDepth + 1);
    layer.texturePath = decoder.optional<std::string>("TexturePath");
    layer.textureScaleMode = decoder.require<std::int64_t>("TextureScaleMode");
    return layer;
}

template <class Layer>
void encodeLayer(const Layer& layer, PlistKeyedEncoder& encoder) {
    encoder.encode("Amount", layer.amount);
    encoder.encode("BlendModeIdentifier", layer.blendModeIdentifier);
    encoder.encode("BlendModeModified", layer.blendModeModified);
    encoder.encode("EffectsAmount", layer.effectsAmount);
    encoder.encodeIfPresent("EffectsArray", layer.effectsArray);
    encoder.encode("Enabled", layer.enabled);
    encoder.encode("Hidden", layer.hidden);
    encoder.encodeIfPresent("HistoryBrushStack", layer.historyBrushStack);
    encoder.encodeIfPresent("HistoryMaskName", layer.historyMaskName);
    encoder.encode("Identifier", layer.identifier);
    encoder.encodeIfPresent("IsEffectsLayerState", layer.isEffectsLayerState);
    encoder.encodeIfPresent("LayerIdentifier", layer.layerIdentifier);
    encoder.encodeIfPresent("LayerUUID", layer.layerUUID);
    if constexpr (std::same_as<Layer, LuminarAILayerState>)
        encoder.encode("LocalAdjustment", layer.localAdjustment);
    encoder.encode("MaskEnabled", layer.maskEnabled);
    encoder.encode("Name", layer.name);
    if constexpr (std::same_as<Layer, LuminarAILayerState>)
        encoder.encode("PlainIndex", layer.plainIndex);
    encoder.encodeIfPresent("PreferredCanvasSize", layer.preferredCanvasSize);
    encoder.encodeIfPresent("SubLayersStates", layer.subLayersStates);
    encoder.encodeIfPresent("TexturePath", layer.texturePath);
    encoder.encode("TextureScaleMode", layer.textureScaleMode);
}

} // namespace

LuminarLayerState LuminarLayerState::decode(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth) {
    return decodeLayer<LuminarLayerState>(decoder, subLayerDepth);
}
void LuminarLayerState::encode(PlistKeyedEncoder& encoder) const {
    encodeLayer(*this, encoder);
}

LuminarAILayerState LuminarAILayerState::decode(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth) {
    return decodeLayer<LuminarAILayerState>(decoder, subLayerDepth);
}
void LuminarAILayerState::encode(PlistKeyedEncoder& encoder) const {
    encodeLayer(*this, encoder);
}

template <class Layer>
LuminarStateRecord<Layer> LuminarStateRecord<Layer>::fromText(std::string_view text) {
    return decodeLuminarStateText<LuminarStateRecord>(text);
}

template <class Layer>
std::string LuminarStateRecord<Layer>::stringRepresentation() const {
    return encodeLuminarStateText(*this, "Cannot create the String representation of the State object");
}

template struct LuminarStateRecord<LuminarLayerState>;
template struct LuminarStateRecord<LuminarAILayerState>;

std::string xmlRepresentation(const LuminarStateCropInfo& crop) {
    return encodeLuminarStateText(crop, "Cannot create the XML representation of " + crop.description());
}

LuminarStateCropInfo cropInfoFromText(std::string_view text) {
    return decodeLuminarStateText<LuminarStateCropInfo>(text, LuminarStateLimits::maxCropInfoSize);
}

std::optional<std::string> cropTextOrNothing(const std::optional<LuminarStateCropInfo>& crop) {
    if (!crop)
        return std::nullopt;
    try {
        return xmlRepresentation(*crop);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string luminarFileUUID(const LuminarUUIDBytes& uuid, const std::optional<std::string>& debugName) {
    unsigned char bytes[16];
    std::copy(uuid.begin(), uuid.end(), bytes);
    std::string text = uuidString(bytes);
    if (!debugName)
        return text;
    // The name becomes part of a file name in the History folder: it must stay one component.
    std::string name = lastPathComponent(*debugName);
    std::replace(name.begin(), name.end(), '/', '_');
    return name + "-" + text;
}

std::optional<std::vector<CurvePoint>> curvePoints(const std::optional<std::vector<double>>& values) {
    if (!values || values->size() % 2 == 0)
        return std::nullopt;
    std::vector<CurvePoint> points;
    points.reserve(values->size() / 2);
    for (std::size_t i = 1; i + 1 < values->size(); i += 2)
        points.push_back({(*values)[i], (*values)[i + 1]});
    return points;
}

std::optional<std::vector<double>> curveValues(const std::optional<std::vector<CurvePoint>>& points) {
    if (!points)
        return std::nullopt;
    std::vector<double> values{0.5};
    CurvePoint previous{-1, -1};
    for (const CurvePoint& p : *points) {
        if (p.x < 0 || p.x > 1)
            continue;
        // A neighbour is one point with the previous only when it is close in both directions: a
        // falling neighbour is a real feature of the curve.
        if (std::abs(p.x - previous.x) < CurvePoint::LIMIT && std::abs(p.y - previous.y) < CurvePoint::LIMIT)
            continue;
        // A point next to the white end becomes the end, keeping its own height (a lowered white point).
        if (std::abs(p.x - 1) < CurvePoint::LIMIT) {
            values.insert(values.end(), {1.0, p.y});
            previous = {1.0, p.y};
        } else {
            values.insert(values.end(), {p.x, p.y});
            previous = p;
        }
    }
    if (previous.x < 1)
        values.insert(values.end(), {1.0, previous.y});
    return values;
}

} // namespace quor

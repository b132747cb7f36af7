/*
 * Turns layer trees, whole edit states, crop descriptions and curve numbers into their stored form
 * and back. One field list, layerFields, drives both directions: it takes a coder that reads or a
 * coder that writes, so a key added there is handled both ways. Nested layers recurse through
 * Layer::decode with a growing depth, which is checked before each level is read. State and crop
 * text passes through decodeLuminarStateText and encodeLuminarStateText.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "core/Utils/Extensions/PathText.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quor {

namespace {

// The key must be present, since the result of find is dereferenced directly;
// LayerDecoder::subLayers tests for it first. depth is that of the elements: a top-level layer has
// 0, so its sub-layers arrive here with 1.
template <class Layer>
std::vector<Layer> decodeSubLayers(const PlistKeyedDecoder& decoder, std::size_t depth) {
    const plistcoding::CodingPath path(decoder.codingPath(), "SubLayersStates");
    // Bounds the recursion a nested file can cause. The test comes before the array is looked at,
    // so a key one level too deep throws even when its array is empty.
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

// A layer's keys, in the order they are decoded. The brush history and the sub-layers have rules of
// their own, which each direction's coder below gives.
template <class Coder, class Layer>
void layerFields(Coder& coder, Layer& layer) {
    // Encoding passes a const layer, so Layer is deduced as const and the const has to come off
    // before the comparison; otherwise the two AI keys would be read but not written. The if
    // constexpr branches then drop out for Luminar 4 layers, which have no such members.
    constexpr bool isAILayer = std::same_as<std::remove_const_t<Layer>, LuminarAILayerState>;
    coder.required("Amount", layer.amount);
    coder.required("BlendModeIdentifier", layer.blendModeIdentifier);
    coder.required("BlendModeModified", layer.blendModeModified);
    coder.required("EffectsAmount", layer.effectsAmount);
    coder.optional("EffectsArray", layer.effectsArray);
    coder.required("Enabled", layer.enabled);
    coder.required("Hidden", layer.hidden);
    coder.brushes(layer.historyBrushStack);
    coder.optional("HistoryMaskName", layer.historyMaskName);
    coder.required("Identifier", layer.identifier);
    coder.optional("IsEffectsLayerState", layer.isEffectsLayerState);
    coder.optional("LayerIdentifier", layer.layerIdentifier);
    coder.optional("LayerUUID", layer.layerUUID);
    if constexpr (isAILayer)
        coder.required("LocalAdjustment", layer.localAdjustment);
    coder.required("MaskEnabled", layer.maskEnabled);
    coder.required("Name", layer.name);
    if constexpr (isAILayer)
        coder.required("PlainIndex", layer.plainIndex);
    coder.optional("PreferredCanvasSize", layer.preferredCanvasSize);
    coder.subLayers(layer.subLayersStates);
    coder.optional("TexturePath", layer.texturePath);
    coder.required("TextureScaleMode", layer.textureScaleMode);
}

// An absent key leaves the field without a value, while an empty array gives an empty vector, so
// the two cases stay apart in the decoded layer.
struct LayerDecoder : plistcoding::FieldDecoder {
    // How many "SubLayersStates" levels lie above the layer.
    std::size_t subLayerDepth = 0;

    // Any element counts as one brush, whatever it holds.
    void brushes(std::optional<std::vector<HistoryBrush>>& field) const {
        if (const PropertyValue* brushes = decoder.find("HistoryBrushStack")) {
            if (!brushes->isArray())
                plistcoding::typeMismatch(decoder.pathOf("HistoryBrushStack"), "array", *brushes);
            // An array of three elements becomes three empty HistoryBrush values. The elements
            // themselves are not decoded, so their contents cannot make the layer fail.
            field = std::vector<HistoryBrush>(brushes->size());
        }
    }
    template <class Layer>
    void subLayers(std::optional<std::vector<Layer>>& field) const {
        if (decoder.find("SubLayersStates") != nullptr)
            field = decodeSubLayers<Layer>(decoder, subLayerDepth + 1);
    }
};

// The method names must match those of LayerDecoder, because layerFields calls either coder
// through the same template. HistoryBrush writes no keys, so a brush keeps its place in the array
// but not its contents.
struct LayerEncoder : plistcoding::FieldEncoder {
    void brushes(const std::optional<std::vector<HistoryBrush>>& field) const {
        optional("HistoryBrushStack", field);
    }
    template <class Layer>
    void subLayers(const std::optional<std::vector<Layer>>& field) const {
        optional("SubLayersStates", field);
    }
};

template <class Layer>
Layer decodeLayer(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth) {
    Layer layer;
    // The inner braces initialise the base class, the second value subLayerDepth. A member placed
    // before subLayerDepth would take that value instead.
    LayerDecoder coder{{decoder}, subLayerDepth};
    layerFields(coder, layer);
    return layer;
}

template <class Layer>
void encodeLayer(const Layer& layer, PlistKeyedEncoder& encoder) {
    LayerEncoder coder{{encoder}};
    layerFields(coder, layer);
}

} // namespace

// Sub-layers come back in through this overload with their own depth; the one-argument overload
// starts a tree at 0.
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

// The members defined above are visible only in this source file, and the header declares these
// instantiations extern. A state with another layer type needs its own line here, or its users
// will not link.
template struct LuminarStateRecord<LuminarLayerState>;
template struct LuminarStateRecord<LuminarAILayerState>;

std::string xmlRepresentation(const LuminarStateCropInfo& crop) {
    return encodeLuminarStateText(crop, "Cannot create the XML representation of " + crop.description());
}

LuminarStateCropInfo cropInfoFromText(std::string_view text) {
    return decodeLuminarStateText<LuminarStateCropInfo>(text, LuminarStateLimits::maxCropInfoSize);
}

// Folds two cases into one empty result: no crop, and a crop whose encoding throws an Error.
std::optional<std::string> cropTextOrNothing(const std::optional<LuminarStateCropInfo>& crop) {
    if (!crop)
        return std::nullopt;
    try {
        return xmlRepresentation(*crop);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Gives the UUID text alone, or the name, a hyphen and the UUID text. The local buffer has 16
// bytes, so LuminarUUIDBytes must not be longer.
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

// Steps over the leading number without checking it: {0.5, 0, 0, 1, 1} gives (0, 0) and (1, 1). An
// empty list has an even count and yields no value, while a lone leading number yields an empty
// list of points.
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
    // Lies outside the accepted range, so that the first kept point is not taken for a repeat of
    // an earlier one.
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
            // Storing the snapped x of 1 keeps the closing step below from adding a second end
            // point.
            previous = {1.0, p.y};
        } else {
            values.insert(values.end(), {p.x, p.y});
            previous = p;
        }
    }
    // Continues a curve that stops early at its last kept height: (0, 0) and (0.5, 0.6) become
    // {0.5, 0, 0, 0.5, 0.6, 1, 0.6}.
    if (previous.x < 1)
        values.insert(values.end(), {1.0, previous.y});
    return values;
}

} // namespace quor

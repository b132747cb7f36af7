/*
 * Reads and writes Luminar 4 edit states as keyed property lists, and turns crop descriptions and
 * curve parameters to and from the forms other code uses. A state's text is parsed by
 * decodeLuminarStateText into keyed decoders, from which the state, its layers and their
 * sub-layers are filled in turn; encode takes the same path back under the same keys. Sub-layers
 * recurse through a file-local helper that carries the nesting depth. The writable state builds on
 * this to give the text of its state file and of its crop. The functions here share no state.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4State.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "core/Utils/Extensions/PathText.h"

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

// Declared ahead because the layer's decode and this helper call each other. The decode that takes
// a depth is private, so the helper cannot name it and receives it as a function pointer from a
// lambda written inside the member.
std::vector<LuminarLayerState> decodeSubLayers(const PlistKeyedDecoder& decoder, std::size_t depth,
                                               LuminarLayerState (*decodeOne)(const PlistKeyedDecoder&,
                                                                              std::size_t));

} // namespace

// subLayerDepth is 0 for a layer read straight from a state and grows by one per level of
// sub-layers. Keys read with require are those encode always writes; the optional ones match
// encodeIfPresent. Changing one side alone breaks the round trip.
LuminarLayerState LuminarLayerState::decode(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth) {
    LuminarLayerState layer;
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
        // Only the length is taken over. An empty array gives an engaged, empty vector, which
        // stays distinct from a missing key and is written back as an array.
        layer.historyBrushStack = std::vector<HistoryBrush>(brushes->size());
    }
    layer.historyMaskName = decoder.optional<std::string>("HistoryMaskName");
    layer.identifier = decoder.require<std::string>("Identifier");
    layer.isEffectsLayerState = decoder.optional<bool>("IsEffectsLayerState");
    layer.layerIdentifier = decoder.optional<std::string>("LayerIdentifier");
    layer.layerUUID = decoder.optional<std::string>("LayerUUID");
    layer.maskEnabled = decoder.require<bool>("MaskEnabled");
    layer.name = decoder.require<std::string>("Name");
    layer.preferredCanvasSize = decoder.optional<std::string>("PreferredCanvasSize");
    if (decoder.find("SubLayersStates") != nullptr)
        layer.subLayersStates =
            decodeSubLayers(decoder, subLayerDepth + 1, [](const PlistKeyedDecoder& d, std::size_t depth) {
                return LuminarLayerState::decode(d, depth);
            });
    layer.texturePath = decoder.optional<std::string>("TexturePath");
    layer.textureScaleMode = decoder.require<std::int64_t>("TextureScaleMode");
    return layer;
}

namespace {

// The depth limit is checked before the array is touched, so a deeply nested file ends in an error
// instead of exhausting the call stack. The layers of a state are at depth 0, their sub-layers at
// 1, and a level equal to maxSubLayerDepth is still accepted.
std::vector<LuminarLayerState> decodeSubLayers(const PlistKeyedDecoder& decoder, std::size_t depth,
                                               LuminarLayerState (*decodeOne)(const PlistKeyedDecoder&,
                                                                              std::size_t)) {
    const std::string path = decoder.pathOf("SubLayersStates");
    if (depth > LuminarStateLimits::maxSubLayerDepth)
        throw StateCodingError(StateCodingError::Kind::limitExceeded, path,
                               "Sub-layers nest deeper than " +
                                   std::to_string(LuminarStateLimits::maxSubLayerDepth) + " levels at " +
                                   path);
    // The dereference relies on the caller having found the key first; calling this helper for a
    // layer without sub-layers would dereference null.
    const PropertyValue& array = *decoder.find("SubLayersStates");
    if (!array.isArray())
        plistcoding::typeMismatch(path, "array", array);
    std::vector<LuminarLayerState> result;
    result.reserve(array.size());
    std::size_t index = 0;
    // Each element's decoder gets a path with its index, counted from 0, so that an error deep in
    // the tree can say which sub-layer it came from.
    for (const PropertyValue& element : array.arrayValue())
        result.push_back(decodeOne(PlistKeyedDecoder(element, plistcoding::indexPath(path, index++)), depth));
    return result;
}

} // namespace

// Absent optionals go through encodeIfPresent, so a missing value is not turned into an empty one.
// Sub-layers are encoded by this same method, through the vector of layers.
void LuminarLayerState::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("Amount", amount);
    encoder.encode("BlendModeIdentifier", blendModeIdentifier);
    encoder.encode("BlendModeModified", blendModeModified);
    encoder.encode("EffectsAmount", effectsAmount);
    encoder.encodeIfPresent("EffectsArray", effectsArray);
    encoder.encode("Enabled", enabled);
    encoder.encode("Hidden", hidden);
    encoder.encodeIfPresent("HistoryBrushStack", historyBrushStack);
    encoder.encodeIfPresent("HistoryMaskName", historyMaskName);
    encoder.encode("Identifier", identifier);
    encoder.encodeIfPresent("IsEffectsLayerState", isEffectsLayerState);
    encoder.encodeIfPresent("LayerIdentifier", layerIdentifier);
    encoder.encodeIfPresent("LayerUUID", layerUUID);
    encoder.encode("MaskEnabled", maskEnabled);
    encoder.encode("Name", name);
    encoder.encodeIfPresent("PreferredCanvasSize", preferredCanvasSize);
    encoder.encodeIfPresent("SubLayersStates", subLayersStates);
    encoder.encodeIfPresent("TexturePath", texturePath);
    encoder.encode("TextureScaleMode", textureScaleMode);
}

Luminar4State Luminar4State::decode(const PlistKeyedDecoder& decoder) {
    Luminar4State state;
    state.activeLayerIndex = decoder.optional<std::int64_t>("ActiveLayerIndex");
    state.creationInfo = decoder.optional<LuminarStateCreationInfo>("CreationInfo");
    state.cropDescription = decoder.optional<LuminarStateCropInfo>("CropDescription");
    state.kMPHistoryDictionaryOrientationKey =
        decoder.require<std::int64_t>("kMPHistoryDictionaryOrientationKey");
    state.layers = decoder.optional<std::vector<LuminarLayerState>>("Layers");
    return state;
}

void Luminar4State::encode(PlistKeyedEncoder& encoder) const {
    encoder.encodeIfPresent("ActiveLayerIndex", activeLayerIndex);
    encoder.encodeIfPresent("CreationInfo", creationInfo);
    encoder.encodeIfPresent("CropDescription", cropDescription);
    encoder.encodeIfPresent("Layers", layers);
    encoder.encode("kMPHistoryDictionaryOrientationKey", kMPHistoryDictionaryOrientationKey);
}

Luminar4State Luminar4State::fromText(std::string_view text) {
    return decodeLuminarStateText<Luminar4State>(text);
}

std::string xmlRepresentation(const LuminarStateCropInfo& crop) {
    return encodeLuminarStateText(crop, "Cannot create the XML representation of LuminarStateCropInfo");
}

LuminarStateCropInfo cropInfoFromText(std::string_view text) {
    return decodeLuminarStateText<LuminarStateCropInfo>(text, LuminarStateLimits::maxCropInfoSize);
}

// No crop and a crop that cannot be written both come back as nullopt; the caller cannot tell them
// apart.
std::optional<std::string> Luminar4WritableState::cropDescriptionXML() const {
    if (!state.cropDescription)
        return std::nullopt;
    try {
        return xmlRepresentation(*state.cropDescription);
    } catch (const Error&) {
        // The row then holds an empty crop text; the state file still carries the crop.
        return std::nullopt;
    }
}

// Unlike the crop text, a failure here is not caught and reaches the caller, since without this
// text there is no state file to write.
std::string Luminar4WritableState::stateText() const {
    return encodeLuminarStateText(state, "Cannot create the String representation of the State object");
}

std::string luminarFileUUID(const LuminarUUIDBytes& uuid, const std::optional<std::string>& debugName) {
    unsigned char bytes[16];
    // The copy has no bound of its own: the source must not hold more than the 16 bytes of the
    // buffer.
    std::copy(uuid.begin(), uuid.end(), bytes);
    std::string text = uuidString(bytes);
    if (!debugName)
        return text;
    // The name becomes part of a file name in the History folder: it must stay one component.
    std::string name = lastPathComponent(*debugName);
    // Catches any slash that lastPathComponent leaves in its result, so the name cannot add a
    // folder level.
    std::replace(name.begin(), name.end(), '/', '_');
    return name + "-" + text;
}

// Skips the leading number and pairs the rest: {0.5, 0, 0, 1, 0.9} gives (0, 0) and (1, 0.9). A
// lone leading number gives an empty list, while an empty input, having an even count, gives
// nullopt.
std::optional<std::vector<CurvePoint>> curvePoints(const std::optional<std::vector<double>>& values) {
    if (!values || values->size() % 2 == 0)
        return std::nullopt;
    std::vector<CurvePoint> points;
    points.reserve(values->size() / 2);
    for (std::size_t i = 1; i + 1 < values->size(); i += 2)
        points.push_back({(*values)[i], (*values)[i + 1]});
    return points;
}

// With LIMIT below 0.5, the points (0, 0.1) and (0.5, 0.6) become {0.5, 0, 0.1, 0.5, 0.6, 1, 0.6}:
// the leading number, both pairs, then an end at the last height. Points with x outside 0 to 1 are
// dropped. The starting previous of (-1, -1) lies a full unit left of the range, which keeps the
// first point from counting as its neighbour.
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
            // Recording x as exactly 1 also stops the closing step below from adding a second end.
            previous = {1.0, p.y};
        } else {
            values.insert(values.end(), {p.x, p.y});
            previous = p;
        }
    }
    // Reached when no point came close enough to the white end; the curve then runs flat from its
    // last point.
    if (previous.x < 1)
        values.insert(values.end(), {1.0, previous.y});
    return values;
}

} // namespace quor

#pragma once

// Luminar 4 and Luminar AI edit states: XML property lists in the catalog's "History" folder, one file
// a state.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarGradient.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarStateInfo.h"
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// One entry of a layer's brush history. Its content is not carried: only how many there are.
struct HistoryBrush {
    static HistoryBrush decode(const PlistKeyedDecoder&) { return {}; }
    void encode(PlistKeyedEncoder&) const {}
    friend bool operator==(const HistoryBrush&, const HistoryBrush&) = default;
};

// The layer fields both generations share; Luminar AI layers add "LocalAdjustment" and "PlainIndex".
struct LuminarLayerStateFields {
    double amount = 0;
    std::string blendModeIdentifier;
    bool blendModeModified = false;
    double effectsAmount = 0;
    std::optional<std::vector<LuminarEffect>> effectsArray;
    bool enabled = false;
    bool hidden = false;
    std::optional<std::vector<HistoryBrush>> historyBrushStack;
    std::optional<std::string> historyMaskName;
    std::string identifier;
    std::optional<bool> isEffectsLayerState;
    std::optional<std::string> layerIdentifier;
    std::optional<std::string> layerUUID;
    bool maskEnabled = false;
    std::string name;
    std::optional<std::string> preferredCanvasSize;
    std::optional<std::string> texturePath;
    std::int64_t textureScaleMode = 0;
    friend bool operator==(const LuminarLayerStateFields&, const LuminarLayerStateFields&) = default;
};

struct LuminarLayerState : LuminarLayerStateFields {
    std::optional<std::vector<LuminarLayerState>> subLayersStates;

    static LuminarLayerState decode(const PlistKeyedDecoder& decoder) { return decode(decoder, 0); }
    // subLayerDepth: how many "SubLayersStates" levels lie above this layer.
    static LuminarLayerState decode(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarLayerState&, const LuminarLayerState&) = default;
};

// A Luminar AI layer: a Luminar 4 layer dictionary lacks the two keys and does not decode as one.
struct LuminarAILayerState : LuminarLayerStateFields {
    bool localAdjustment = false;
    std::int64_t plainIndex = 0;
    std::optional<std::vector<LuminarAILayerState>> subLayersStates;

    static LuminarAILayerState decode(const PlistKeyedDecoder& decoder) { return decode(decoder, 0); }
    static LuminarAILayerState decode(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarAILayerState&, const LuminarAILayerState&) = default;
};

// One edit state; Luminar 4 and Luminar AI states differ only in their layers.
template <class Layer>
struct LuminarStateRecord {
    // The system's own identifier of the state; never written, never read.
    std::optional<std::string> stateId;
    std::optional<std::int64_t> activeLayerIndex;
    std::optional<LuminarStateCreationInfo> creationInfo;
    std::optional<LuminarStateCropInfo> cropDescription;
    std::int64_t kMPHistoryDictionaryOrientationKey = 1;
    std::optional<std::vector<Layer>> layers;

    static void fields(auto& coder, auto& state) {
        coder.optional("ActiveLayerIndex", state.activeLayerIndex);
        coder.optional("CreationInfo", state.creationInfo);
        coder.optional("CropDescription", state.cropDescription);
        coder.optional("Layers", state.layers);
        coder.required("kMPHistoryDictionaryOrientationKey", state.kMPHistoryDictionaryOrientationKey);
    }
    void encode(PlistKeyedEncoder& encoder) const { encoder.encodeRecord(*this); }
    friend bool operator==(const LuminarStateRecord&, const LuminarStateRecord&) = default;

    // Throws StateCodingError or PropertyListError; a failure yields no state at all.
    static LuminarStateRecord fromText(std::string_view text);
    // The XML text of the state file; throws LuminarError::cannotWriteStateHistory.
    std::string stringRepresentation() const;
};

using Luminar4State = LuminarStateRecord<LuminarLayerState>;
using LuminarAIState = LuminarStateRecord<LuminarAILayerState>;
extern template struct LuminarStateRecord<LuminarLayerState>;
extern template struct LuminarStateRecord<LuminarAILayerState>;

// The XML text of a crop description, for the crop column of a state's row; throws
// LuminarError::cannotWriteStateHistory.
std::string xmlRepresentation(const LuminarStateCropInfo& crop);
// Throws StateCodingError or PropertyListError; the text is at most 64 KiB.
LuminarStateCropInfo cropInfoFromText(std::string_view text);
std::optional<std::string> cropTextOrNothing(const std::optional<LuminarStateCropInfo>& crop);

// One finished state with the values of its row, for the catalog writer.
template <class State>
class LuminarWritableStateRecord : public LuminarWritableState {
public:
    State state;
    LuminarUUIDBytes _fileUUID{};
    bool _isCurrent = false;
    bool _isOriginal = false;
    std::string _stateName;
    std::optional<std::string> _stateData;
    std::optional<std::string> debugName;
    std::optional<std::vector<LuminarResourceToCopy>> _resources;

    std::string fileUUID() const override { return luminarFileUUID(_fileUUID, debugName); }
    bool isCurrent() const override { return _isCurrent; }
    bool isOriginal() const override { return _isOriginal; }
    std::string stateName() const override { return _stateName; }
    std::optional<std::string> stateData() const override { return _stateData; }
    // No value without a crop, and none when the crop cannot be written: the row then holds an empty
    // crop text while the state file still carries the crop.
    std::optional<std::string> cropDescriptionXML() const override {
        return cropTextOrNothing(state.cropDescription);
    }
    std::int64_t imageOrientation() const override { return state.kMPHistoryDictionaryOrientationKey; }
    std::optional<std::vector<LuminarResourceToCopy>> resources() const override { return _resources; }
    // Written anew on every call.
    std::string stateText() const override { return state.stringRepresentation(); }
};

using Luminar4WritableState = LuminarWritableStateRecord<Luminar4State>;
using LuminarAIWritableState = LuminarWritableStateRecord<LuminarAIState>;

// A curve parameter's numbers (a leading 0.5, then x, y pairs) as points; none for an even count.
std::optional<std::vector<CurvePoint>> curvePoints(const std::optional<std::vector<double>>& values);
// Points as a curve parameter's numbers, ending at x = 1.
std::optional<std::vector<double>> curveValues(const std::optional<std::vector<CurvePoint>>& points);

} // namespace quor

#pragma once

// One Luminar 4 edit state: an XML property list in the catalog's "History" folder, one file a state.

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

struct LuminarLayerState {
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
    std::optional<std::vector<LuminarLayerState>> subLayersStates;
    std::optional<std::string> texturePath;
    std::int64_t textureScaleMode = 0;

    static LuminarLayerState decode(const PlistKeyedDecoder& decoder) { return decode(decoder, 0); }
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarLayerState&, const LuminarLayerState&) = default;

private:
    static LuminarLayerState decode(const PlistKeyedDecoder& decoder, std::size_t subLayerDepth);
};

struct Luminar4State {
    // The system's own identifier of the state; never written, never read.
    std::optional<std::string> stateId;
    std::optional<std::int64_t> activeLayerIndex;
    std::optional<LuminarStateCreationInfo> creationInfo;
    std::optional<LuminarStateCropInfo> cropDescription;
    std::int64_t kMPHistoryDictionaryOrientationKey = 1;
    std::optional<std::vector<LuminarLayerState>> layers;

    static Luminar4State decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const Luminar4State&, const Luminar4State&) = default;

    // Throws StateCodingError or PropertyListError; a failure yields no state at all.
    static Luminar4State fromText(std::string_view text);
};

// The XML text of a crop description, for the crop column of a state's row; throws
// LuminarError::cannotWriteStateHistory.
std::string xmlRepresentation(const LuminarStateCropInfo& crop);
// Throws StateCodingError or PropertyListError; the text is at most 64 KiB.
LuminarStateCropInfo cropInfoFromText(std::string_view text);

class Luminar4WritableState : public LuminarWritableState {
public:
    Luminar4State state;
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
    std::optional<std::string> cropDescriptionXML() const override;
    std::int64_t imageOrientation() const override { return state.kMPHistoryDictionaryOrientationKey; }
    std::optional<std::vector<LuminarResourceToCopy>> resources() const override { return _resources; }
    std::string stateText() const override;
};

// A curve parameter's numbers (a leading 0.5, then x, y pairs) as points; none for an even count.
std::optional<std::vector<CurvePoint>> curvePoints(const std::optional<std::vector<double>>& values);
// Points as a curve parameter's numbers, ending at x = 1.
std::optional<std::vector<double>> curveValues(const std::optional<std::vector<CurvePoint>>& points);

} // namespace quor

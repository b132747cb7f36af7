#pragma once

// The adjustments of one Luminar version as its current edit state holds them: the neutral develop,
// crop and straighten adjustments every writer reads, and the settings of the Luminar tools the
// neutral model has no place for (the native adjustments), kept by tool so that a Luminar
// destination writes them back. The version builder fills a stack once; afterwards it is only read,
// except for the two interface flags a writer may set.
//
// Every Luminar stack carries model Luminar4, whatever generation wrote the state.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LayerStateIdentifier.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class LuminarNativeAdjustment;
class LuminarStateProxy;
class LuminarVersionDefinition;

class LuminarImageAdjustmentStack final : public StoredImageAdjustmentStack {
public:
    // Tools are immutable once read, so a stack shares them with its copies.
    using NativeAdjustments = std::map<LayerStateIdentifier, std::shared_ptr<const LuminarNativeAdjustment>>;

    // The identifier of a version without edit state, or of a state without one.
    static constexpr std::string_view noStateId = "__NO_STATE_ID__";

    // The four given fields; a fresh Luminar4 develop adjustment and raw decoding at 0; nothing else.
    LuminarImageAdjustmentStack(bool originalImageIsRaw, std::int64_t originalImageRotation,
                                std::int64_t combinedRotation, Size originalImageSize);
    // The stack of a version: its raw flag, its master's rotation (0 when unknown), the rotation of
    // its orientation (0 without one) and its master file's size (0 where unknown).
    explicit LuminarImageAdjustmentStack(const LuminarVersionDefinition& version);

    std::string stateId;
    std::int64_t layerCount = 0;
    // Set once a stored tool has a mask, never cleared.
    bool hasMasks = false;
    // Absent until the first tool is stored, so never empty.
    std::optional<NativeAdjustments> nativeAdjustments;

    // The proxy's layer count and every tool the state carries, disabled ones included. Without a
    // proxy nothing changes. The Luminar 4 Orton effect is stored as the glow when there is no glow.
    void fillNativeAdjustments(const LuminarStateProxy* proxy);
    // The files the stored tools need copied along, in key order; absent without tools, empty when
    // none has any.
    std::optional<std::vector<LuminarResourceToCopy>> resourcesToCopy() const;

    void setOriginalImageIsRaw(bool isRaw) { _originalImageIsRaw = isRaw; }
    void setOrigin(DataOrigin origin) { _origin = origin; }
    void setHasNonSupportedAdjustments(bool value) { _hasNonSupportedAdjustments = value; }
    void setHasStandardAdjustmentsAppliedLocally(bool value) {
        _hasStandardAdjustmentsAppliedLocally = value;
    }

    // --- ImageAdjustmentStack
    bool hasNativeAdjustments() const override { return nativeAdjustments.has_value(); }
    // A stored tool is switched on.
    bool hasActiveNativeAdjustments() const override;
    // "StateId: …\nOriginal Size : [↔︎:… ↕︎:…( rot90:…)]\nOriginal File is RAW : …\nCrop :
    // … \nStraighten : …\nFlip : …\nDevelop Adj: …\nLocal Adj: …\nRedEye Adj: …\nNative Adj: …", the tools'
    // texts sorted and joined by ", " ("None" without tools).
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

} // namespace quor

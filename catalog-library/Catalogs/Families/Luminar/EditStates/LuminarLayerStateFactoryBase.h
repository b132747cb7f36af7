#pragma once

// What the Luminar 4 and AI state factories share. Their callers also ask for the "writable" flags,
// whether any state is written and the "history" states: a factory defines `historyStateFlags` and
// `writableStates`, and these names forward to them. Both fill a state's head the same way.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"

#include <optional>
#include <string>
#include <utility>

namespace quor {

class ImageAdjustmentStack;
class MLModelContext;
class VersionDefinition;
struct CCT;

template <class Factory>
struct LuminarLayerStateFactoryBase {
    static LuminarHistoryStateFlags writableStateFlags(const VersionDefinition& version) {
        return Factory::historyStateFlags(version);
    }
    static bool canWriteState(const VersionDefinition& version) {
        return Factory::historyStateFlags(version).needsHistory;
    }
    static auto historyStates(const std::string& imagePath, const VersionDefinition& version,
                              const MLModelContext* mlContext, const std::optional<CCT>& cct) {
        return Factory::writableStates(imagePath, version, mlContext, cct);
    }

protected:
    // A state without its layers: the identifier given, the first layer active, the factory's
    // creation info, and the stack's crop and orientation.
    template <class Layer>
    static LuminarStateRecord<Layer> stateHead(std::string stateId, const ImageAdjustmentStack& stack) {
        LuminarStateRecord<Layer> state;
        state.stateId = std::move(stateId);
        state.activeLayerIndex = 0;
        state.creationInfo = Factory::creationInfo();
        state.cropDescription = LuminarStateCropInfo::from(stack);
        state.kMPHistoryDictionaryOrientationKey = luminar_state_building::orientation(stack);
        return state;
    }
};

} // namespace quor

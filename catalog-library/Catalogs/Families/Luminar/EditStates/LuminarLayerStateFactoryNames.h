#pragma once

// The second names of a Luminar 4 or AI state factory, the same for both: its callers ask for the
// "writable" flags, whether any state is written and the "history" states. A factory defines
// `historyStateFlags` and `writableStates`; these forward to them.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"

#include <optional>
#include <string>

namespace quor {

class MLModelContext;
class VersionDefinition;
struct CCT;

template <class Factory>
struct LuminarLayerStateFactoryNames {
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
};

} // namespace quor

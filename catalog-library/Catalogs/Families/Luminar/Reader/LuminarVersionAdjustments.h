#pragma once

// A Luminar version's adjustments from its master's current edit state: the proxy over the state
// file of the catalog's generation, and the stack built from the version and that proxy.

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class LuminarImageAdjustmentStack;
class LuminarStateProxy;
class LuminarVersionDefinition;

// The proxy of the state file at `statePath` for the generation, or null when it cannot be read. The
// master path, orientation (TopLeft when absent) and raw flag reach the Neo proxy only; the other
// generations read them from the state.
std::unique_ptr<LuminarStateProxy> makeLuminarStateProxy(LuminarAppVersion version,
                                                         const std::string& statePath,
                                                         const std::optional<std::string>& masterPath,
                                                         std::optional<EXIFOrientation> orientation,
                                                         bool isRaw);

// The version's stack from the proxy (none: the version's master is unedited), stored in the
// version's adjustments and returned: the state's identifier ("__NO_STATE_ID__" without one), its raw
// flag (the version's without a proxy), its tools, the develop settings, and from the crop
// description the straighten (degrees, three decimals) and the crop (left out when it is only the one
// straightening implies; present but switched off and empty when the master's pixel size is
// unknown). With `readMasterFile` the camera's white balance comes from a raw master's EXIF. Never
// fails.
std::shared_ptr<LuminarImageAdjustmentStack> buildAdjustmentsFromState(LuminarVersionDefinition& version,
                                                                       const LuminarStateProxy* proxy,
                                                                       bool readMasterFile = true);

// The stacks of unedited versions, shared. Without a state a stack follows from the version's raw
// flag, master rotation, orientation and master file size alone, unless it reads the camera's white
// balance from a raw master's file; versions that agree on those share one stack instead of holding
// a stack each (a catalog has few master sizes). A version whose stack reads the file, or one of a
// kind met after `maxKinds` others, gets a stack of its own. The stacks are never changed once
// built (versions hold them as const), so sharing answers what a stack of its own would.
class LuminarUneditedStacks {
public:
    static constexpr std::size_t maxKinds = 64;

    // buildAdjustmentsFromState(version, nullptr, readMasterFile), the stack shared where it can be.
    void build(LuminarVersionDefinition& version, bool readMasterFile);

private:
    struct Kind {
        bool raw = false;
        std::int64_t masterRotation = 0;
        std::int64_t combinedRotation = 0;
        // The sizes' bit patterns: equal patterns give equal stacks, whatever the numbers.
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        friend auto operator<=>(const Kind&, const Kind&) = default;
    };
    std::map<Kind, std::shared_ptr<const LuminarImageAdjustmentStack>> _stacks;
};

// Radians as degrees rounded to three decimals, halves away from zero.
double luminarStraightenDegrees(double radians);

} // namespace quor

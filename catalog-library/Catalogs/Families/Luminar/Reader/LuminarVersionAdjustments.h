#pragma once

// A Luminar version's adjustments from its master's current edit state: the proxy over the state
// file of the catalog's generation, and the stack built from the version and that proxy.

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"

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

// Radians as degrees rounded to three decimals, halves away from zero.
double luminarStraightenDegrees(double radians);

} // namespace quor

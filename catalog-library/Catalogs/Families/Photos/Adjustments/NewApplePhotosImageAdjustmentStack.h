#pragma once

// The adjustment stack of one Photos version: the master's geometry, the crop, straighten and flip
// of its render plist, and its develop settings in the neutral form (values in Photos' own units,
// scaled only: offsets × 100). Created from the version record, filled once by the version's
// adjustment build, then only read. Raw decoding is present with zero amounts; red-eye, the
// corrections and local adjustments are never filled.

#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class NewApplePhotosVersionDefinition;

class NewApplePhotosImageAdjustmentStack : public StoredImageAdjustmentStack {
public:
    // The master file's size (0 where absent), whether it is raw, the master's rotation and the
    // version's (its rotation from the adjustments, else its orientation's), and default develop
    // settings of Photos.
    explicit NewApplePhotosImageAdjustmentStack(const NewApplePhotosVersionDefinition& version);

    // Eleven lines: "Original Size : [↔︎:4032.0 ↕︎:3024.0]" (" rot90:<degrees>" before the bracket
    // when the master is turned), the raw flag, then crop, straighten, flip, develop, local, red-eye,
    // gradient, circular gradient and paint, each "none" when absent.
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

} // namespace quor

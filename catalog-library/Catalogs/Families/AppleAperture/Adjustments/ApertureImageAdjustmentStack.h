#pragma once

// The adjustment stack of one Aperture photo version. The reader makes it from the geometry stored
// with the version, applies the version's adjustment records to it in order (each record's
// `update`), completes the camera's white balance, and from then on it is only read. The stack holds
// data and decides nothing; nothing on the Aperture path sets the three correction groups.

#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class ApertureImageAdjustmentStack final : public StoredImageAdjustmentStack {
public:
    // Every group absent, origin unspecified and both flags false; then the geometry; then a fresh
    // develop adjustment of model Aperture and raw decoding with both amounts 0. Rotations are whole
    // degrees as the library stores them, neither reduced nor checked.
    ApertureImageAdjustmentStack(bool hasRawMaster, std::int64_t masterRotation,
                                 std::int64_t combinedRotation, double masterWidth, double masterHeight);

    // "Original Size : [↔︎:4000.0 ↕︎:3000.0 rot90:90]", "Original File is RAW : No", then the crop,
    // straighten, flip, develop, local and red-eye groups, "Locally Applied Adj:" and "NS Adj:" (the
    // unsupported flag, the one the text would not otherwise show).
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

} // namespace quor

#pragma once

// The adjustment stack of one Aperture photo version. The reader makes it from the geometry stored
// with the version, applies the version's adjustment records to it in order (each record's
// `update`), completes the camera's white balance, and from then on it is only read. The stack holds
// data and decides nothing; nothing on the Aperture path sets the three correction groups.

#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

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

// The stacks of versions without adjustments, one per geometry: such a stack is the fresh stack of its
// geometry and is never changed once handed out, so every unedited version of that geometry can hold
// the same one instead of a stack of its own (most versions of a library are unedited, and a stack
// takes more than a kilobyte and a half). Safe to use from several threads.
class ApertureUneditedStacks {
public:
    std::shared_ptr<const ApertureImageAdjustmentStack> stack(bool hasRawMaster, std::int64_t masterRotation,
                                                              std::int64_t combinedRotation,
                                                              double masterWidth, double masterHeight);

private:
    using Geometry = std::tuple<bool, std::int64_t, std::int64_t, double, double>;
    std::mutex _mutex;
    std::map<Geometry, std::shared_ptr<const ApertureImageAdjustmentStack>> _stacks;
};

} // namespace quor

#pragma once

// An adjustment stack whose every member is a stored field, native adjustments included, for tests
// that need a real stack of no particular application: the activity tests, rotations and crop
// rectangle are the interface's own.

#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

namespace quor::testing {

struct StoredAdjustmentStack : public StoredImageAdjustmentStack {
    bool _hasNativeAdjustments = false;
    bool _hasActiveNativeAdjustments = false;

    bool hasNativeAdjustments() const override { return _hasNativeAdjustments; }
    bool hasActiveNativeAdjustments() const override { return _hasActiveNativeAdjustments; }
};

} // namespace quor::testing

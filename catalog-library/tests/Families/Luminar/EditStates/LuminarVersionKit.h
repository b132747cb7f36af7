#pragma once

// A version with a master's geometry, for the tests of the written Luminar histories.

#include "catalog-library/tests/support/FakeCatalog.h"

#include <optional>

namespace quor::testing {

struct GeometryVersion : FakeVersion {
    std::optional<double> _masterFileWidth = 6000, _masterFileHeight = 4000;
    std::optional<std::int64_t> _masterRotation = 0;
    bool _hasRawMaster = false;

    GeometryVersion() : FakeVersion("V-1", "M-1") {}
    std::optional<double> masterFileWidth() const override { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const override { return _masterFileHeight; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }
    bool hasRawMaster() const override { return _hasRawMaster; }
};

} // namespace quor::testing

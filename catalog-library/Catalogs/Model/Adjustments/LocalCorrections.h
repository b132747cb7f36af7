#pragma once

// Local work the system does not convert, recorded only as a flag and a count so that a writer can
// tell that the source version had it. A count above 0 is active, whatever the switch.

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <string>

namespace quor {

struct LocalDevelopmentAdjustment {
    bool isEnabled = false;
    CatalogType model = CatalogType::Unknown;
    // The source has local adjustments that change the image (what hasActiveAdjustments() answers).
    bool _hasActiveAdjustments = false;

    LocalDevelopmentAdjustment() = default;
    explicit LocalDevelopmentAdjustment(CatalogType model) : model(model) {}

    bool hasActiveAdjustments() const { return _hasActiveAdjustments; }
    // "LocalAdjustments[On]" or "LocalAdjustments[Off]".
    std::string description() const;

    bool operator==(const LocalDevelopmentAdjustment&) const = default;
};

struct RedEyeDevelopmentAdjustment {
    bool isEnabled = false;
    CatalogType model = CatalogType::Unknown;
    std::int64_t spotCount = 0;

    RedEyeDevelopmentAdjustment() = default;
    explicit RedEyeDevelopmentAdjustment(CatalogType model) : model(model) {}

    bool hasActiveAdjustments() const { return spotCount > 0; }
    // "Red-Eyes[On] spots=2".
    std::string description() const;

    bool operator==(const RedEyeDevelopmentAdjustment&) const = default;
};

struct GradientBasedCorrections {
    bool isEnabled = false;
    CatalogType model = CatalogType::Unknown;
    std::int64_t gradientCount = 0;

    GradientBasedCorrections() = default;
    explicit GradientBasedCorrections(CatalogType model) : model(model) {}

    bool hasActiveAdjustments() const { return gradientCount > 0; }
    // "GradientAdjustments[On] gradients=2".
    std::string description() const;

    bool operator==(const GradientBasedCorrections&) const = default;
};

struct CircularGradientBasedCorrections {
    bool isEnabled = false;
    CatalogType model = CatalogType::Unknown;
    std::int64_t gradientCount = 0;

    CircularGradientBasedCorrections() = default;
    explicit CircularGradientBasedCorrections(CatalogType model) : model(model) {}

    bool hasActiveAdjustments() const { return gradientCount > 0; }
    // "CircularGradientAdjustments[On] gradients=2".
    std::string description() const;

    bool operator==(const CircularGradientBasedCorrections&) const = default;
};

struct PaintBasedCorrections {
    bool isEnabled = false;
    CatalogType model = CatalogType::Unknown;
    std::int64_t areaCount = 0;

    PaintBasedCorrections() = default;
    explicit PaintBasedCorrections(CatalogType model) : model(model) {}

    bool hasActiveAdjustments() const { return areaCount > 0; }
    // "PaintDevelopmentAdjustment[Off] areas=3".
    std::string description() const;

    bool operator==(const PaintBasedCorrections&) const = default;
};

} // namespace quor

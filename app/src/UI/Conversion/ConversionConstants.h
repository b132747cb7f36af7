#pragma once

// Constants the conversion screen declares beside its options.

#include "core/Geometry/Size.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <string_view>

namespace quor::conversion_constants {

// The two user defaults the screen reads.
inline const auto& skipReadingIOProperties = defaults_keys::skipReadingIOProperties;
inline const auto& outputDirectory = defaults_keys::outputDirectory;

// Images of the application shown on the status buttons after a conversion.
inline constexpr std::string_view catalogWarningImageName = "CatalogWarning";
inline constexpr std::string_view catalogCheckedImageName = "CatalogChecked";

// Horizontal layout of the destination tabs, in points: the margin taken off the view's width, and
// the least and most space between two tabs (the most also when there are fewer than two).
inline constexpr double tabBarSideMargin = 300;
inline constexpr double minimumTabSpacing = 25;
inline constexpr double maximumTabSpacing = 120;

// The initial size of a destination tab button.
inline constexpr Size destinationTabButtonSize{150, 39};

} // namespace quor::conversion_constants

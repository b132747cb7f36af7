#pragma once

// The fade of a scrolling area's edges: how visible the content is at each point, from invisible at
// the faded edge to fully visible `fraction` of the height inside it. A strip of 50 points on the
// right stays fully visible over the whole height, so a vertical scroller there is never faded.
// Coordinates have their origin at the top left, y downwards.

#include <cstdint>
#include <utility>
#include <vector>

namespace quor {

enum class EdgeFadeStyle : std::uint8_t { top = 0, bottom = 1, topAndBottom = 2 };

inline constexpr double edgeFadeScrollerStripWidth = 50;

// The visibility (alpha 0 … 1) down the faded part, as (location from the top 0 … 1, alpha) stops in
// order; between two stops it changes linearly.
std::vector<std::pair<double, double>> edgeFadeStops(EdgeFadeStyle style, double fraction);

// The visibility at (x, y) of a view of that size.
double edgeFadeAlpha(EdgeFadeStyle style, double fraction, double width, double height, double x, double y);

} // namespace quor

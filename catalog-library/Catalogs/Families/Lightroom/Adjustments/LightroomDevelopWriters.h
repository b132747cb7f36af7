#pragma once

// The pieces of a develop-settings text that the Lightroom Classic writer takes ready-made: the
// entry of one tone curve, the eight gray-mixer entries, and the color-label text and pick value of
// a version's Adobe_images row. Numbers are written without the C locale ("0.35", never "0,35").

#include "catalog-library/Catalogs/Model/Adjustments/ColorMix.h"
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor::lightroom_develop {

// "<name> = { x1,\ny1,\nx2,\ny2 }": each point as x × 255 (truncated, at most 255) and y × 255
// (truncated) on the 0 to 255 scale, the integers joined by a comma and a line feed. A point whose
// x repeats the x of the point before it in the list is skipped, and so is a point with x above
// 1.005, a coordinate that is not finite, or a scaled value beyond 64 bits. No points give
// "<name> = {  }".
std::string curveText(std::string_view name, const std::vector<CurvePoint>& points);

// The points without those whose x equals exactly the x of the point before them in the list.
std::vector<CurvePoint> withoutRepeatedX(const std::vector<CurvePoint>& points);

// "GrayMixerAqua =  <cyan>", then Blue, Green, Magenta, Orange, Purple, Red and Yellow, each value
// limited to −100…100 and rounded to a whole number (ties to even; −0.3 is written "-0"). A value
// that is not a number leaves its line out.
std::vector<std::string> grayMixerText(const ColorMix& mix);

// "Red", "Yellow", "Green", "Blue", "Purple"; every other tag the empty text.
std::string lightroomColorLabel(PhotoColorTag tag);

// −1 rejected, 0 none, 1 picked.
std::int64_t lightroomPickValue(PhotoStatusFlag flag);

} // namespace quor::lightroom_develop

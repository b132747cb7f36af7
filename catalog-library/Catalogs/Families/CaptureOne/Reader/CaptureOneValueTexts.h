#pragma once

// The values the Capture One writer puts into image, variant and layer columns: the format name of
// an image kind, the colour-label number of a colour tag, and the "%.6f;%.6f;%.6f" triples in which
// Capture One stores number triples (each first rounded to three decimals, halves away from zero).

#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/ImageType.h"

#include "core/Base/Date.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The kind's raw value ("DNG", "RAW", "JPEG", …); "unset" for PDF and Unknown, which Capture One
// has no name for.
std::string captureOneFormatName(ImageType type);
// The index capture_one_color_tag::tagsByIndex gives the tag (red 1, orange 2, yellow 3, green 4,
// blue 5, pink 6, purple 7); every other tag 0.
int captureOneColorCode(PhotoColorTag tag);
// The first three of a list of three or four numbers; nothing for any other length.
std::optional<std::string> tripletText(const std::optional<std::vector<float>>& values);
// first ÷ second, 1, third ÷ second; nothing when the second is 0.
std::optional<std::string> normalizedTripletText(const std::array<double, 3>& color);
// The day of a capture date's wall clock (read in UTC, Model/CaptureDates.h, whatever this machine's
// zone), Gregorian, in ASCII digits: year, month and day joined by `separator` ("2024/05/01",
// "20240501"); zeros for a date the calendar cannot hold.
std::string localDateText(Date date, std::string_view separator);

} // namespace quor

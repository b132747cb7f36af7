#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneValueTexts.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace quor {

namespace {

std::string triple(double first, double second, double third, bool roundSecond = true) {
    using capture_one_text::roundedHalfAwayFromZero;
    return fmt::format("{:.6f};{:.6f};{:.6f}", roundedHalfAwayFromZero(first, 3),
                       roundSecond ? roundedHalfAwayFromZero(second, 3) : second,
                       roundedHalfAwayFromZero(third, 3));
}

} // namespace

std::string captureOneFormatName(ImageType type) {
    if (type == ImageType::PDF || type == ImageType::Unknown)
        return "unset";
    return std::string(image_type::rawValue(type));
}

int captureOneColorCode(PhotoColorTag tag) {
    const auto& tags = capture_one_color_tag::tagsByIndex;
    const auto found = std::find(tags.begin(), tags.end(), tag);
    return found == tags.end() ? 0 : static_cast<int>(found - tags.begin());
}

std::optional<std::string> tripletText(const std::optional<std::vector<float>>& values) {
    if (!values || (values->size() != 3 && values->size() != 4))
        return std::nullopt;
    return triple((*values)[0], (*values)[1], (*values)[2]);
}

std::optional<std::string> normalizedTripletText(const std::array<double, 3>& color) {
    if (color[1] == 0)
        return std::nullopt;
    return triple(color[0] / color[1], 1.0, color[2] / color[1], false);
}

std::string localDateText(Date date, std::string_view separator) {
    const auto clock = capture_dates::wallClockOf(date);
    if (!clock || clock->year < -9999999 || clock->year > 99999999)
        return fmt::format("0000{0}00{0}00", separator);
    return fmt::format("{0:04}{3}{1:02}{3}{2:02}", clock->year, clock->month, clock->day, separator);
}

} // namespace quor

#pragma once

// The density timeline without its widget: the per-day counts cut into bins over a date range, and
// the shapes the timeline draws for them (an axis with a dot at each end, one triangular peak per bin
// whose height grows with its count on a logarithmic scale, dotted year separators with year labels,
// the hover rectangle of each peak and the place of the tool tip).
//
// Shapes are in the timeline's own coordinates: origin at the bottom-left corner, y upwards (the
// widget flips them). Years are cut in the system time zone.

#include "core/Base/Date.h"
#include "core/Types/CountOnDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

struct BinData {
    std::vector<std::int64_t> bins;
    // The largest bin; 0 when every bin is 0.
    std::int64_t maxCount = 0;
    bool operator==(const BinData&) const = default;
};

struct TimelinePoint {
    double x = 0;
    double y = 0;
    bool operator==(const TimelinePoint&) const = default;
};

struct TimelineRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const TimelineRect&) const = default;
};

// The bins of a series and the range they cover.
struct TimelineBins {
    BinData binData;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
};

namespace timeline {

inline constexpr double verticalInset = 5;
inline constexpr double horizontalInset = 5;
// A peak's base, in bin widths; the spacing factor of the year labels.
inline constexpr double peakBaseDilatation = 1.2;
inline constexpr double gridGapDilatation = 1.8;
inline constexpr double fontHeight = 20;
// The room under the axis that the year labels take, clear of the peaks standing on it.
inline constexpr double yearLabelBand = fontHeight + 6;
inline constexpr std::int64_t defaultNumberOfIntervals = 20;

// Per-day counts are kept strictly inside 1900-01-01 and 2100-01-01 (UTC).
Date lowerBound();
Date upperBound();

// The date `days` days later in the user's calendar and time zone.
Date addingDays(Date date, int days);
// The year of a date in the system time zone.
int yearOf(Date date);

} // namespace timeline

// The bins of `series` over the range; a missing end is derived from the series (one day before its
// first date, one day after its last, counting only dates strictly inside 1900 … 2100). None when the
// series is empty (the timeline keeps what it shows). Fewer than one interval gives no bins.
std::optional<TimelineBins> computeTimelineBins(const std::vector<CountOnDate>& series,
                                                std::optional<Date> startDate, std::optional<Date> endDate,
                                                std::int64_t numberOfIntervals);

// One year separator with its label.
struct YearSeparator {
    int year = 0;
    // Where the year starts and how long it is, as fractions of the range.
    double startFraction = 0;
    double lengthFraction = 0;
};

// What the timeline draws at one size.
class TimelineGeometry {
public:
    // `axisWidth` as the timeline's; `yearTextWidth` the width of "8888" in the year font;
    // `labelBand` the room kept under the axis for the year labels (none without labels).
    TimelineGeometry(double width, double height, double axisWidth, double yearTextWidth,
                     double labelBand = 0);

    double width() const { return _width; }
    double height() const { return _height; }
    // Height of the axis line; the full height of a peak; the room left and right of the insets.
    double axisY() const;
    double fullPeakHeight() const;
    double available() const;

    // Width of one bin and of a peak's base for `binCount` bins.
    double binWidth(std::size_t binCount) const;
    // The peak of bin `index`: base left, apex, base right.
    std::vector<TimelinePoint> peakPath(std::size_t index, std::size_t binCount, double ratio) const;
    TimelineRect hoverRect(std::size_t index, std::size_t binCount) const;
    TimelinePoint leftDot() const;
    TimelinePoint rightDot() const;

    // Year labels that fit (floor of the room over the label slot) less one; 0 without a year width.
    std::int64_t labelGaps() const;
    // The separators between `startDate` and `endDate` (none for one year or a reversed range).
    std::vector<YearSeparator> yearSeparators(Date startDate, Date endDate, int dilutionFactor) const;
    // The step in years between separators, recomputed only when at least two labels fit.
    int dilutionFactor(Date startDate, Date endDate, int current) const;
    // The x of a separator that starts at `startFraction` of the range.
    double separatorX(double startFraction) const;
    // Where the label of a separator at `x` is drawn, `labelWidth` wide: right of its separator, in
    // the band under the axis.
    TimelineRect yearLabelRect(double x, double labelWidth) const;

    // Where the tool tip of a pointer at `pointerX` goes, for a tip of that size.
    TimelinePoint toolTipLocation(double pointerX, double toolTipWidth, double toolTipHeight) const;

private:
    double _width;
    double _height;
    double _axisWidth;
    double _yearTextWidth;
    double _labelBand;
};

// The height of a peak relative to the full height: when it is made, and at each layout (where a
// count of 1 still shows).
double peakRatioWhenMade(std::int64_t count, std::int64_t maxCount);
double peakRatioAtLayout(std::int64_t count, std::int64_t maxCount);
// The z order of a peak: lower peaks lie on top of higher ones.
double peakZPosition(double ratio);

// How one label and one separator look in a layout.
struct YearMarkLook {
    bool labelHidden = false;
    bool tall = true;
};
// The looks of `count` year marks when `yearsPerGap` years fall in one gap (a layout restyles them
// only when at least two labels fit).
std::vector<YearMarkLook> yearMarkLooks(std::size_t count, std::int64_t yearsPerGap, int dilutionFactor);

// The tool tip of a bin: its dates (one when both read the same) and its number of photos.
struct TimelineToolTip {
    std::string title;
    std::string subtitle;
};
TimelineToolTip timelineToolTip(Date startDate, Date endDate, std::int64_t numberOfIntervals,
                                std::int64_t bin, std::int64_t count);

// The date in the user's medium date style, without time.
std::string mediumDateText(Date date);

} // namespace quor

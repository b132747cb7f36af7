/*
 * Cuts per-day counts into equal time bins and turns them into the coordinates of axis, peaks,
 * year marks and tool tips. Calendar work goes through one ICU helper, and each caller has a
 * fallback for when ICU fails. computeTimelineBins settles the range first, and its bins and
 * maxCount then feed the peak ratio functions and peakPath. The geometry class holds nothing but
 * the sizes it was built with, so a resize needs a new object. Label density runs from labelGaps
 * to dilutionFactor, whose step yearSeparators and yearMarkLooks take as an argument.
 */
#include "app/src/UI/Conversion/TimelineGeometry.h"

#include "app/src/Support/TextFormat.h"

#include "core/Dates/DateFormats.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace quor {

namespace {

constexpr double secondsPerDay = 86400;

// A Gregorian calendar in the system time zone and the user's locale.
std::unique_ptr<icu::GregorianCalendar> systemCalendar() {
    // Null when ICU can't build the calendar; callers test for that and fall back to plain
    // seconds, the epoch or 1970.
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

double icuMilliseconds(Date date) {
    return date.timeIntervalSince1970() * 1000.0;
}
Date fromIcuMilliseconds(double milliseconds) {
    return Date::since1970(milliseconds / 1000.0);
}

// An instant of a year in the system time zone: `month` 0-based.
Date instantOfYear(int year, int month, int day, int hour, int minute) {
    auto calendar = systemCalendar();
    if (!calendar)
        return Date::since1970(0);
    // A new calendar holds the current moment; clearing it drops the leftover fields, milliseconds
    // included, so the same arguments give the same instant.
    calendar->clear();
    calendar->set(year, month, day, hour, minute, 0);
    UErrorCode status = U_ZERO_ERROR;
    const double milliseconds = calendar->getTime(status);
    return fromIcuMilliseconds(U_FAILURE(status) ? 0 : milliseconds);
}

// One minute past midnight on 1 January, as yearClosing is one minute before midnight on 31
// December; both lie inside their year.
Date yearOpening(int year) {
    return instantOfYear(year, UCAL_JANUARY, 1, 0, 1);
}
Date yearClosing(int year) {
    return instantOfYear(year, UCAL_DECEMBER, 31, 23, 59);
}

// Fractional and signed, in days of 86400 seconds: a local day of 23 hours counts as about 0.96,
// and a reversed pair gives a negative result.
double daysBetween(Date from, Date to) {
    return to.timeIntervalSince(from) / secondsPerDay;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

namespace timeline {

// Both bounds are fixed UTC instants, so the filter in computeTimelineBins doesn't shift with the
// system time zone.
Date lowerBound() {
    return Date::since1970(-2208988800.0);
}
Date upperBound() {
    return Date::since1970(4102444800.0);
}

Date addingDays(Date date, int days) {
    auto calendar = systemCalendar();
    if (!calendar)
        return date.addingTimeInterval(days * secondsPerDay);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icuMilliseconds(date), status);
    // A calendar step rather than n times 86400 seconds, so the local time of day is kept across a
    // clock change. ICU calls do nothing once status holds a failure, which is why one check after
    // getTime covers all three.
    calendar->add(UCAL_DATE, days, status);
    const double milliseconds = calendar->getTime(status);
    if (U_FAILURE(status))
        return date.addingTimeInterval(days * secondsPerDay);
    return fromIcuMilliseconds(milliseconds);
}

int yearOf(Date date) {
    auto calendar = systemCalendar();
    if (!calendar)
        return 1970;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icuMilliseconds(date), status);
    // The extended year is a single signed count, so no era has to be read with it.
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    return U_FAILURE(status) ? 1970 : year;
}

} // namespace timeline

// The end of the range is exclusive. With a range of four days and 4 intervals, w is 86400
// seconds: an entry 1.5 days after the start falls in bin 1, and one exactly at the end gets
// position 4 and is dropped.
std::optional<TimelineBins> computeTimelineBins(const std::vector<CountOnDate>& series,
                                                std::optional<Date> startDate, std::optional<Date> endDate,
                                                std::int64_t numberOfIntervals) {
    if (series.empty())
        return std::nullopt;
    TimelineBins result;
    std::vector<CountOnDate> working;
    // The 1900 to 2100 filter applies when at least one end is missing, so that a stray date can't
    // stretch a derived range. With both ends given, the range check in the loop below is the only
    // filter.
    if (!startDate || !endDate) {
        const Date lower = timeline::lowerBound();
        const Date upper = timeline::upperBound();
        for (const CountOnDate& entry : series)
            if (entry.date > lower && entry.date < upper)
                working.push_back(entry);
        // The search starts from the opposite bounds, so the first date kept replaces both.
        Date minDate = upper;
        Date maxDate = lower;
        for (const CountOnDate& entry : working) {
            minDate = std::min(minDate, entry.date);
            maxDate = std::max(maxDate, entry.date);
        }
        if (!startDate)
            startDate = timeline::addingDays(minDate, -1);
        if (!endDate)
            endDate = timeline::addingDays(maxDate, 1);
    } else {
        working = series;
    }
    // Equal ends would make the bin width 0 and the division below meaningless, so the range is
    // widened to one day.
    if (startDate->timeIntervalSince1970() == endDate->timeIntervalSince1970())
        endDate = timeline::addingDays(*startDate, 1);
    result.startDate = startDate;
    result.endDate = endDate;
    // The range is already stored, so a caller asking for no bins still learns its start and end.
    if (numberOfIntervals < 1)
        return result;

    const double s = startDate->timeIntervalSince1970();
    const double e = endDate->timeIntervalSince1970();
    const double w = (e - s) / static_cast<double>(numberOfIntervals);
    result.binData.bins.assign(static_cast<std::size_t>(numberOfIntervals), 0);
    for (const CountOnDate& entry : working) {
        const double position = std::floor((entry.date.timeIntervalSince1970() - s) / w);
        // Range-checked before the cast: a reversed range or a far date gives no valid index.
        if (!std::isfinite(position) || position < 0 || position >= static_cast<double>(numberOfIntervals))
            continue;
        auto& bin = result.binData.bins[static_cast<std::size_t>(position)];
        bin += entry.count;
        // Updated as the bins grow, which works as long as counts aren't negative, since a bin
        // then never shrinks.
        result.binData.maxCount = std::max(result.binData.maxCount, bin);
    }
    return result;
}

TimelineGeometry::TimelineGeometry(double width, double height, double axisWidth, double yearTextWidth,
                                   double labelBand)
    : _width(width), _height(height), _axisWidth(axisWidth), _yearTextWidth(yearTextWidth),
      _labelBand(labelBand) {}

// Inset, label band and axis width are stacked from the bottom. Together with fullPeakHeight this
// puts the apex of a peak of ratio 1 at the height less one inset.
double TimelineGeometry::axisY() const {
    return _axisWidth + timeline::verticalInset + _labelBand;
}
double TimelineGeometry::fullPeakHeight() const {
    return _height - 2 * timeline::verticalInset - _axisWidth - _labelBand;
}
double TimelineGeometry::available() const {
    return _width - 2 * timeline::horizontalInset;
}

double TimelineGeometry::binWidth(std::size_t binCount) const {
    return available() / (static_cast<double>(binCount) + timeline::peakBaseDilatation);
}

// Bases are 1.2 bins wide but start one bin apart, so neighbours overlap by 0.2. With bins 10
// wide, peak 0 runs from x 10 to 22 with its apex at 16, and peak 1 starts at 20. The half bin
// before the first peak is matched by half a bin after the last.
std::vector<TimelinePoint> TimelineGeometry::peakPath(std::size_t index, std::size_t binCount,
                                                      double ratio) const {
    const double u = binWidth(binCount);
    const double base = u * timeline::peakBaseDilatation;
    const double left = timeline::horizontalInset + u * (static_cast<double>(index) + 0.5);
    const double ay = axisY();
    return {{left, ay}, {left + base / 2, ay + fullPeakHeight() * ratio}, {left + base, ay}};
}

// Centred on the apex and 2 wider than a bin on each side: with bins 10 wide, peak 0 gets x 9 to
// 23 around its apex at 16. Neighbouring rectangles therefore overlap by 4, and a point there lies
// in both.
TimelineRect TimelineGeometry::hoverRect(std::size_t index, std::size_t binCount) const {
    const double u = binWidth(binCount);
    return {timeline::horizontalInset + u * (static_cast<double>(index) + 0.6) - 2, 0, u + 4,
            fullPeakHeight() + _labelBand};
}

TimelinePoint TimelineGeometry::leftDot() const {
    return {timeline::horizontalInset, axisY()};
}
TimelinePoint TimelineGeometry::rightDot() const {
    return {_width - timeline::horizontalInset, axisY()};
}

std::int64_t TimelineGeometry::labelGaps() const {
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes.
    if (!(_yearTextWidth > 0) || !(available() > 0))
        return 0;
    const double slot = 2 * timeline::gridGapDilatation * _yearTextWidth;
    const double labels = std::floor(available() / slot);
    if (!std::isfinite(labels))
        return 0;
    // Capped before the cast, as a double too large for the integer type can't be converted. A
    // text width of 30 gives a slot of 108, so 590 of room holds 5 labels and 4 gaps; room for no
    // label gives -1, which dilutionFactor treats like 0.
    return static_cast<std::int64_t>(std::min(labels, 1e9)) - 1;
}

int TimelineGeometry::dilutionFactor(Date startDate, Date endDate, int current) const {
    const std::int64_t gaps = labelGaps();
    if (gaps < 1)
        return current;
    // Both end years count: 2000 to 2023 is 24 years, which over 4 gaps gives 6 per gap. A slot of
    // 108 then leaves 18 per year and the step stays 1; from 22 years per gap it is under 5 and
    // the step becomes 2.
    const std::int64_t years = timeline::yearOf(endDate) - timeline::yearOf(startDate) + 1;
    const std::int64_t yearsPerGap = years / gaps;
    if (yearsPerGap <= 0)
        return 1;
    const double slot = 2 * timeline::gridGapDilatation * _yearTextWidth;
    return slot / static_cast<double>(yearsPerGap) < 5.0 ? 2 : 1;
}

std::vector<YearSeparator> TimelineGeometry::yearSeparators(Date startDate, Date endDate,
                                                            int dilutionFactor) const {
    std::vector<YearSeparator> separators;
    const int first = timeline::yearOf(startDate);
    const int last = timeline::yearOf(endDate);
    const double totalDays = daysBetween(startDate, endDate);
    if (last < first || !(totalDays > 0))
        return separators;
    // At least 1, since a step of 0 would never end the loop.
    const int step = std::max(1, dilutionFactor);
    for (int year = first; year <= last; year += step) {
        double length = 0;
        if (year == first && year == last)
            length = totalDays;
        else if (year == first)
            length = daysBetween(startDate, yearClosing(year));
        else if (year == last)
            length = daysBetween(yearOpening(year), endDate);
        else
            length = isLeapYear(year) ? 366 : 365;
        // The first year began at or before the range, so it has no separator of its own.
        if (year == first)
            continue;
        // For 1 July 2020 to 1 January 2022, 549 days, the year 2021 starts at about 184 / 549 =
        // 0.34 and takes 365 / 549 = 0.66.
        const double start = daysBetween(startDate, yearOpening(year));
        separators.push_back({year, start / totalDays, length / totalDays});
    }
    return separators;
}

// With y upwards, the rectangle's top edge lies one axis width below axisY.
TimelineRect TimelineGeometry::yearLabelRect(double x, double labelWidth) const {
    const double height = timeline::fontHeight + 4;
    return {x + 10, axisY() - _axisWidth - height, labelWidth, height};
}

double TimelineGeometry::separatorX(double startFraction) const {
    // Rounding and then stepping back half a unit puts x mid-column, so a line one unit wide
    // covers a single column: 152.5 rounds to 153 and gives 152.5.
    return std::round(available() * startFraction + timeline::horizontalInset) - 0.5;
}

TimelinePoint TimelineGeometry::toolTipLocation(double pointerX, double toolTipWidth,
                                                double toolTipHeight) const {
    return {std::max(pointerX - toolTipWidth / 2, toolTipWidth / 2), _height / 2 + toolTipHeight};
}

double peakRatioWhenMade(std::int64_t count, std::int64_t maxCount) {
    // A largest count of 1 has the logarithm 0, which can't be divided by. Below this test the
    // count must be at least 1; a count of 10 against 1000 gives 1/3.
    if (count == maxCount || maxCount <= 1)
        return 1.0;
    return std::log10(static_cast<double>(count)) / std::log10(static_cast<double>(maxCount));
}

double peakRatioAtLayout(std::int64_t count, std::int64_t maxCount) {
    if (count == maxCount || maxCount <= 1)
        return 1.0;
    // The plain formula gives 0 for a count of 1. With a maximum of 50 this gives log 2 / log 100,
    // about 0.15, still below the 0.18 of a count of 2.
    if (count == 1)
        return std::log10(2.0) / std::log10(2.0 * static_cast<double>(maxCount));
    return std::log10(static_cast<double>(count)) / std::log10(static_cast<double>(maxCount));
}

double peakZPosition(double ratio) {
    // A full peak gets 100 and a ratio of 0 gets 150.
    return 100 + 50 * (1 - ratio);
}

std::vector<YearMarkLook> yearMarkLooks(std::size_t count, std::int64_t yearsPerGap, int dilutionFactor) {
    std::vector<YearMarkLook> looks(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        // Also keeps a zero out of the modulo below.
        if (yearsPerGap <= 1) {
            looks[i] = {last, true};
            continue;
        }
        // Marks are dilutionFactor years apart, so the index is first turned into years: with 6
        // years per gap and a factor of 2, marks 0, 3 and 6 are tall and labelled. The last mark's
        // label is hidden even on a step.
        const bool onStep = (static_cast<std::int64_t>(i) * dilutionFactor) % yearsPerGap == 0;
        looks[i] = {!onStep || last, onStep};
    }
    return looks;
}

std::string mediumDateText(Date date) {
    // ICU hands over ownership of the formatter, and may return null, in which case the XMP form
    // of the date stands in.
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateInstance(
        icu::DateFormat::kMedium, icu::Locale(defaultDateRegion().localeIdentifier().c_str())));
    if (!formatter)
        return xmpString(date);
    icu::UnicodeString text;
    formatter->format(icuMilliseconds(date), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

TimelineToolTip timelineToolTip(Date startDate, Date endDate, std::int64_t numberOfIntervals,
                                std::int64_t bin, std::int64_t count) {
    // Has to cut the range as computeTimelineBins does, or the tip names other dates than the bin
    // holds. Ten days in 5 bins give bin 1 the span from day 2 to day 4, the second date being
    // where the next bin starts.
    const double width = endDate.timeIntervalSince(startDate) /
                         static_cast<double>(std::max<std::int64_t>(1, numberOfIntervals));
    const std::string from = mediumDateText(startDate.addingTimeInterval(width * static_cast<double>(bin)));
    const std::string to = mediumDateText(startDate.addingTimeInterval(width * static_cast<double>(bin + 1)));
    return {from == to ? from : from + " - " + to,
            countedText("Timeline.ToolTip.Photos", count, "%d photo", "%d photos")};
}

} // namespace quor

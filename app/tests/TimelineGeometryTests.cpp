// The density timeline's bins and shapes, the edge fade of scrolling areas, and the pictures and tag
// bits of catalog kinds. The tests run in UTC.

#include "app/src/UI/Conversion/CatalogKindIcons.h"
#include "app/src/UI/Conversion/EdgeFadeMask.h"
#include "app/src/UI/Conversion/TimelineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>

namespace quor {
namespace {

constexpr double day = 86400;

Date utc(int year, int month, int dayOfMonth, int hour = 0, int minute = 0, int second = 0) {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return Date::since1970((era * 146097.0 + doe - 719468.0) * day + hour * 3600 + minute * 60 + second);
}

TEST(TimelineBins, TheDesignSampleFallsIntoItsSevenBins) {
    const std::vector<CountOnDate> sample = {
        {utc(2013, 1, 23, 22, 12, 58), 5},  {utc(2014, 1, 2, 22, 12, 58), 20},
        {utc(2015, 10, 2, 22, 12, 58), 15}, {utc(2016, 10, 2, 22, 12, 58), 14},
        {utc(2016, 1, 2, 22, 12, 58), 20},  {utc(2020, 10, 2, 22, 12, 58), 15},
        {utc(2017, 10, 2, 22, 12, 58), 2}};
    const auto bins = computeTimelineBins(sample, std::nullopt, std::nullopt, 20);
    ASSERT_TRUE(bins);
    EXPECT_EQ(bins->startDate, utc(2013, 1, 22, 22, 12, 58));
    EXPECT_EQ(bins->endDate, utc(2020, 10, 3, 22, 12, 58));
    std::vector<std::int64_t> expected(20, 0);
    for (const auto& [bin, count] :
         std::vector<std::pair<int, int>>{{0, 5}, {2, 20}, {6, 15}, {7, 20}, {9, 14}, {12, 2}, {19, 15}})
        expected[static_cast<std::size_t>(bin)] = count;
    EXPECT_EQ(bins->binData.bins, expected);
    EXPECT_EQ(bins->binData.maxCount, 20);
}

TEST(TimelineBins, RangesAndEdges) {
    const Date d = utc(2020, 5, 5, 12);
    // One entry without dates: a day either side, in the middle bin.
    auto one = computeTimelineBins({{d, 3}}, std::nullopt, std::nullopt, 20);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->startDate, d.addingTimeInterval(-day));
    EXPECT_EQ(one->endDate, d.addingTimeInterval(day));
    EXPECT_EQ(one->binData.bins[10], 3);

    // Given dates: the start is in bin 0, the end is out; two entries of one day add up.
    const Date s = utc(2020, 1, 1);
    const Date e = utc(2020, 1, 21);
    auto given = computeTimelineBins({{s, 1}, {e, 50}, {s.addingTimeInterval(3600), 4}}, s, e, 20);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->binData.bins[0], 5);
    EXPECT_EQ(given->binData.maxCount, 5);
    EXPECT_EQ(std::accumulate(given->binData.bins.begin(), given->binData.bins.end(), std::int64_t{0}), 5);

    // Equal dates: the end moves a day later.
    auto same = computeTimelineBins({{s, 1}}, s, s, 20);
    EXPECT_EQ(same->endDate, s.addingTimeInterval(day));

    // The bounds themselves are left out of the bins and of the range.
    const Date lower = utc(1900, 1, 1);
    const Date upper = utc(2100, 1, 1);
    auto bounded = computeTimelineBins({{lower, 9}, {upper, 9}, {d, 1}}, std::nullopt, std::nullopt, 20);
    EXPECT_EQ(bounded->startDate, d.addingTimeInterval(-day));
    EXPECT_EQ(bounded->binData.maxCount, 1);

    // Everything outside: a reversed range and no counts.
    auto outside =
        computeTimelineBins({{utc(1850, 1, 1), 4}, {utc(2150, 1, 1), 4}}, std::nullopt, std::nullopt, 20);
    EXPECT_EQ(outside->startDate, utc(2099, 12, 31));
    EXPECT_EQ(outside->endDate, utc(1900, 1, 2));
    EXPECT_EQ(outside->binData.maxCount, 0);
    EXPECT_EQ(outside->binData.bins, std::vector<std::int64_t>(20, 0));

    // No intervals: no bins; no series: nothing to redraw.
    EXPECT_TRUE(computeTimelineBins({{d, 1}}, std::nullopt, std::nullopt, 0)->binData.bins.empty());
    EXPECT_TRUE(computeTimelineBins({{d, 1}}, std::nullopt, std::nullopt, -3)->binData.bins.empty());
    EXPECT_FALSE(computeTimelineBins({}, s, e, 20));
    // A date far outside a given range is never cast into a bin.
    auto far = computeTimelineBins({{Date::since1970(1e300), 1}, {Date::since1970(-1e300), 1}}, s, e, 20);
    EXPECT_EQ(far->binData.maxCount, 0);
}

TEST(TimelineShapes, PeaksGrowOnALogarithmicScale) {
    // With 10 at most, a bin of 1 is made flat and grows to log 2 / log 20; a bin of 5 stands at log 5.
    EXPECT_EQ(peakRatioWhenMade(1, 10), 0);
    EXPECT_EQ(peakZPosition(peakRatioWhenMade(1, 10)), 150);
    EXPECT_NEAR(peakRatioAtLayout(1, 10), 0.231, 0.0005);
    EXPECT_NEAR(peakRatioAtLayout(5, 10), 0.699, 0.0005);
    EXPECT_EQ(peakRatioAtLayout(10, 10), 1);
    EXPECT_EQ(peakRatioAtLayout(1, 1), 1);

    const TimelineGeometry shape(410, 100, 3, 40);
    EXPECT_EQ(shape.axisY(), 8);
    EXPECT_EQ(shape.fullPeakHeight(), 87);
    // 20 bins over 400 points: 400 / 21.2 each; the highest apex reaches H − inset.
    const double u = 400 / 21.2;
    const auto peak = shape.peakPath(0, 20, 1.0);
    ASSERT_EQ(peak.size(), 3u);
    EXPECT_NEAR(peak[0].x, 5 + u * 0.5, 1e-9);
    EXPECT_NEAR(peak[1].x, 5 + u * 1.1, 1e-9);
    EXPECT_NEAR(peak[2].x, 5 + u * 1.7, 1e-9);
    EXPECT_NEAR(peak[1].y, 95, 1e-9);
    const TimelineRect hover = shape.hoverRect(3, 20);
    EXPECT_NEAR(hover.x, 5 + u * 3.6 - 2, 1e-9);
    EXPECT_NEAR(hover.width, u + 4, 1e-9);
    EXPECT_EQ(hover.height, 87);

    // The tool tip: centred on the pointer, but never closer to the left edge than half its width.
    EXPECT_EQ(shape.toolTipLocation(50, 200, 30).x, 100);
    EXPECT_EQ(shape.toolTipLocation(300, 200, 30).x, 200);
    EXPECT_EQ(shape.toolTipLocation(300, 200, 30).y, 80);
}

TEST(TimelineShapes, YearSeparatorsAndTheirLabels) {
    const TimelineGeometry shape(810, 100, 3, 40);
    // Within one year: none.
    EXPECT_TRUE(shape.yearSeparators(utc(2019, 2, 1), utc(2019, 11, 1), 1).empty());
    // Across one new year: one, for its year, where the year starts.
    const Date s = utc(2019, 6, 1);
    const Date e = utc(2020, 3, 1);
    const auto separators = shape.yearSeparators(s, e, 1);
    ASSERT_EQ(separators.size(), 1u);
    EXPECT_EQ(separators[0].year, 2020);
    const double total = e.timeIntervalSince(s) / day;
    EXPECT_NEAR(separators[0].startFraction, (utc(2020, 1, 1, 0, 1).timeIntervalSince(s) / day) / total,
                1e-12);
    EXPECT_EQ(shape.separatorX(separators[0].startFraction),
              std::round(800 * separators[0].startFraction + 5) - 0.5);
    // When at least two labels fit, the last label is hidden.
    ASSERT_GE(shape.labelGaps(), 1);
    const auto looks = yearMarkLooks(separators.size(), (2020 - 2019 + 1) / shape.labelGaps(), 1);
    EXPECT_TRUE(looks[0].labelHidden);
    // Over decades with room for few labels: every other year has a label, none the last.
    const auto decade = yearMarkLooks(5, 2, 1);
    EXPECT_FALSE(decade[0].labelHidden);
    EXPECT_TRUE(decade[1].labelHidden);
    EXPECT_FALSE(decade[1].tall);
    EXPECT_FALSE(decade[2].labelHidden);
    EXPECT_TRUE(decade[4].labelHidden);

    // With its labels the timeline keeps a band under the axis for them: the peaks stand on the axis
    // above it, so that no peak covers a year (the highest reaches the same top as without labels).
    const TimelineGeometry labelled(810, 100, 3, 40, timeline::yearLabelBand);
    EXPECT_EQ(labelled.axisY(), shape.axisY() + timeline::yearLabelBand);
    EXPECT_EQ(labelled.axisY() + labelled.fullPeakHeight(), shape.axisY() + shape.fullPeakHeight());
    const double x = labelled.separatorX(separators[0].startFraction);
    const TimelineRect label = labelled.yearLabelRect(x, 40);
    EXPECT_GT(label.x, x);
    EXPECT_LE(label.y + label.height, labelled.axisY() - 3) << "the label reaches the axis";
    EXPECT_GE(label.y, timeline::verticalInset) << "the label leaves the timeline";
    for (std::size_t bin = 0; bin < 20; ++bin)
        for (const TimelinePoint& corner : labelled.peakPath(bin, 20, 1.0))
            EXPECT_GE(corner.y, labelled.axisY());

    // A year font without width gives no label gaps, so no restyling and no division by zero.
    const TimelineGeometry noText(810, 100, 3, 0);
    EXPECT_EQ(noText.labelGaps(), 0);
    EXPECT_EQ(noText.dilutionFactor(s, e, 7), 7);
    // Steps of two years when labels would crowd.
    const TimelineGeometry narrow(300, 100, 3, 40);
    EXPECT_EQ(narrow.labelGaps(), 1);
    EXPECT_EQ(narrow.dilutionFactor(utc(1990, 1, 1), utc(2020, 1, 1), 1), 2);
}

TEST(TimelineShapes, TheToolTipNamesTheBinsDatesAndPhotos) {
    const Date s = utc(2020, 1, 1);
    const TimelineToolTip wide = timelineToolTip(s, utc(2020, 1, 21), 20, 2, 12);
    EXPECT_EQ(wide.subtitle, "12 photos");
    EXPECT_EQ(wide.title, mediumDateText(utc(2020, 1, 3)) + " - " + mediumDateText(utc(2020, 1, 4)));
    // A bin shorter than a day within one date shows that date once.
    const TimelineToolTip narrow = timelineToolTip(s, s.addingTimeInterval(day / 2), 20, 1, 1);
    EXPECT_EQ(narrow.title, mediumDateText(s));
    EXPECT_EQ(narrow.subtitle, "1 photo");
}

TEST(EdgeFade, VisibilityAtSampledPoints) {
    struct Case {
        EdgeFadeStyle style;
        double fraction, x, y, alpha;
    };
    // A view of 300 × 200; the right 50 points never fade.
    const Case cases[] = {
        {EdgeFadeStyle::bottom, 0.15, 10, 200, 0.0},
        {EdgeFadeStyle::bottom, 0.15, 10, 185, 0.5},
        {EdgeFadeStyle::bottom, 0.15, 10, 170, 1.0},
        {EdgeFadeStyle::bottom, 0.15, 10, 0, 1.0},
        {EdgeFadeStyle::top, 0.1, 10, 0, 0.0},
        {EdgeFadeStyle::top, 0.1, 10, 10, 0.5},
        {EdgeFadeStyle::top, 0.1, 10, 200, 1.0},
        {EdgeFadeStyle::topAndBottom, 0.1, 10, 0, 0.0},
        {EdgeFadeStyle::topAndBottom, 0.1, 10, 100, 1.0},
        {EdgeFadeStyle::topAndBottom, 0.1, 10, 200, 0.0},
        {EdgeFadeStyle::topAndBottom, 0.5, 10, 100, 1.0},
        {EdgeFadeStyle::topAndBottom, 0.5, 10, 50, 0.5},
        {EdgeFadeStyle::topAndBottom, 0.5, 10, 150, 0.5},
        {EdgeFadeStyle::bottom, 0.15, 250, 200, 1.0},
        {EdgeFadeStyle::topAndBottom, 0.1, 299, 0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(edgeFadeAlpha(c.style, c.fraction, 300, 200, c.x, c.y), c.alpha, 1e-9)
            << static_cast<int>(c.style) << " " << c.fraction << " at " << c.x << "," << c.y;
}

TEST(CatalogKindPictures, BitsAndNames) {
    EXPECT_EQ(viewTagBit(CatalogType::MigratedAperture), viewTagBit(CatalogType::Aperture));
    EXPECT_EQ(viewTagBit(CatalogType::Unknown), 0);
    // Every other kind has a bit of its own.
    std::set<std::int64_t> bits;
    for (CatalogType type : catalog_type::allCases()) {
        if (type != CatalogType::Unknown && type != CatalogType::MigratedAperture) {
            EXPECT_TRUE(bits.insert(viewTagBit(type)).second) << catalog_type::description(type);
        }
    }
    EXPECT_EQ(viewTagBit(CatalogType::Lightroom) | viewTagBit(CatalogType::Aperture), 3);
    EXPECT_EQ(viewTagBit(CatalogType::Luminar4), 512);

    EXPECT_EQ(applicationIconName(CatalogType::Luminar3), "Luminar4Icon");
    EXPECT_EQ(applicationIconName(CatalogType::Instagram), "Icon");
    EXPECT_EQ(applicationIconName(CatalogType::MigratedAperture), "AppleApertureIcon");
    EXPECT_FALSE(blackAndWhiteIconSource(CatalogType::MigratedAperture));
    EXPECT_EQ(blackAndWhiteIconSource(CatalogType::Lightroom)->name, "LrC-BW");
    EXPECT_EQ(blackAndWhiteIconSource(CatalogType::ApplePhotos)->fallback, "Icon");
    EXPECT_EQ(blackAndWhiteIconSource(CatalogType::FileSystem)->name, "Icon");
    EXPECT_TRUE(hasConversionDoneIcon(CatalogType::Lightroom));
    EXPECT_FALSE(hasConversionDoneIcon(CatalogType::GooglePhotos));
}

} // namespace
} // namespace quor

/*
 * Turns a series of dated counts into bins and draws them as a row of peaks over a time axis, with
 * optional year marks and a tool tip. A change of dates or interval count runs computeBins, which
 * has rebuildPeaks make fresh peaks and then layoutTimeline set their heights, the year marks and
 * the hover areas; paintEvent only draws that state. Storing a new series computes nothing by
 * itself, so setDateRange, setNumberOfIntervals or computeBins has to follow. Geometry is worked
 * out with y rising from the bottom edge, while Qt's y runs downwards. A peak and its bin share
 * one index, empty bins included.
 */
#include "app/src/UI/Conversion/Views/TimelineDensityView.h"

#include "ui-controls/ToolTip/ToolTip.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

// Both times belong to one animation of 800 ms: the peak stands still for the first 300 ms and
// grows during the other 500.
constexpr int peakDelayMilliseconds = 300;
constexpr int peakGrowMilliseconds = 500;

// The sample series of the design: dates read as UTC.
Date sampleDate(int year, int month, int day) {
    // Days from the civil date (proleptic Gregorian), then 22:12:58.
    const int y = year - (month <= 2 ? 1 : 0);
    // Integer division truncates towards zero, so a negative year is moved down by 399 first to
    // land in the 400-year era below it.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Years are counted from March, which puts the leap day at the very end and lets one formula
    // serve all months. 23 January 2013 is day 328 of the year that began in March 2012.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 shifts the count to 1970. For 23 January 2013 that is 5 *
    // 146097 + 4711 - 719468 = 15728 days.
    const double days = era * 146097.0 + doe - 719468.0;
    return Date::since1970(days * 86400.0 + 22 * 3600 + 12 * 60 + 58);
}

} // namespace

TimelineDensityView::TimelineDensityView(QWidget* parent)
    : QWidget(parent), _toolTip(std::make_unique<uikit::ToolTip>()) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would never
    // reach mouseMoveEvent.
    setMouseTracking(true);
    // paintEvent leaves the space around the peaks untouched, so Qt must not take the widget for
    // one that fills all its pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    _yearFont = QFont(QStringLiteral("Inter"));
    _yearFont.setPixelSize(15);
    _yearFont.setWeight(QFont::Black);
    _toolTip->configure(QPointF(timeline::horizontalInset, axisWidth + timeline::verticalInset),
                        QRectF(0, 0, 200, 30));
    _toolTip->setOwner(this);
}

// Defined here because the header only forward-declares ToolTip, and the unique_ptr needs the
// complete type to delete it.
TimelineDensityView::~TimelineDensityView() = default;

void TimelineDensityView::setNumberOfIntervals(std::int64_t intervals) {
    _numberOfIntervals = std::max<std::int64_t>(0, intervals);
    computeBins();
}

// The bins stay as they are; the layout alone adds or drops the separators, and the geometry gains
// or loses the label band.
void TimelineDensityView::setShowYearLabels(bool show) {
    _showYearLabels = show;
    layoutTimeline();
}

void TimelineDensityView::setDateRange(std::optional<Date> startDate, std::optional<Date> endDate) {
    _startDate = startDate;
    _endDate = endDate;
    computeBins();
}

void TimelineDensityView::computeBins() {
    auto bins = computeTimelineBins(_densityFunction, _startDate, _endDate, _numberOfIntervals);
    if (!bins) {
        // No series: the drawing keeps what it shows, unless it was asked to show nothing at all.
        if (_densityFunction.empty() && !_startDate && !_endDate) {
            // The series and both dates are gone, so the bins and their range go too, and the two
            // calls below empty the peaks, marks and hover areas.
            _binData = {};
            _binStart.reset();
            _binEnd.reset();
            rebuildPeaks();
            layoutTimeline();
        }
        return;
    }
    // Derived ends are kept, so a later change of the interval count bins over the same range.
    _startDate = bins->startDate;
    _endDate = bins->endDate;
    _binStart = bins->startDate;
    _binEnd = bins->endDate;
    _binData = std::move(bins->binData);
    // The peaks must exist before the layout, which sets targets and hover areas only when there
    // are as many peaks as bins.
    rebuildPeaks();
    layoutTimeline();
}

void TimelineDensityView::loadSampleData() {
    setDateRange(sampleDate(2013, 1, 23), sampleDate(2021, 10, 2));
    _densityFunction = {{sampleDate(2013, 1, 23), 5},  {sampleDate(2014, 1, 2), 20},
                        {sampleDate(2015, 10, 2), 15}, {sampleDate(2016, 10, 2), 14},
                        {sampleDate(2016, 1, 2), 20},  {sampleDate(2020, 10, 2), 15},
                        {sampleDate(2017, 10, 2), 2}};
    // Clearing both dates makes this call bin over the range of the series just stored, not over
    // the dates set at the start of the method.
    setDateRange(std::nullopt, std::nullopt);
}

double TimelineDensityView::yearTextWidth() const {
    // Four digits stand for any year, so the width does not depend on which years are shown.
    return QFontMetricsF(_yearFont).horizontalAdvance(QStringLiteral("8888"));
}

// Built anew on each call, so it follows the current size, axis width and label setting; a caller
// should not keep one across a resize.
TimelineGeometry TimelineDensityView::geometry() const {
    return TimelineGeometry(width(), height(), axisWidth, yearTextWidth(),
                            _showYearLabels ? timeline::yearLabelBand : 0);
}

// Flips y between the two systems: in a view 100 high, a timeline y of 70 becomes a widget y of
// 30.
QPointF TimelineDensityView::toWidget(double x, double y) const {
    return QPointF(x, height() - y);
}

std::optional<double> TimelineDensityView::peakTargetRatio(std::size_t bin) const {
    if (bin >= _peaks.size() || !_peaks[bin])
        return std::nullopt;
    return _peaks[bin]->targetRatio;
}

std::optional<double> TimelineDensityView::peakShownRatio(std::size_t bin) const {
    if (bin >= _peaks.size() || !_peaks[bin])
        return std::nullopt;
    return _peaks[bin]->shownRatio;
}

// Replaces the peaks for new bins and resets what referred to the old ones: highlight, tip,
// tracked bin and year marks. Heights are provisional until layoutTimeline gives each peak its
// target.
void TimelineDensityView::rebuildPeaks() {
    // The animations address peaks by index, so one left running would write its height into the
    // new peak at the same place.
    for (auto& peak : _peaks)
        if (peak && peak->animation)
            peak->animation->stop();
    _peaks.clear();
    _highlightedPeak.reset();
    // New data: the peak under the pointer is gone with its tip.
    _toolTip->hideToolTip();
    _currentTrackedBin = -1;
    _separators.clear();
    _looks.clear();
    if (_binData.bins.empty())
        return;
    for (std::int64_t count : _binData.bins) {
        if (count < 1) {
            // An empty bin still takes a slot, which keeps peak indexes equal to bin indexes.
            _peaks.emplace_back();
            continue;
        }
        Peak peak;
        peak.count = count;
        peak.shownRatio = peakRatioWhenMade(count, _binData.maxCount);
        peak.targetRatio = peak.shownRatio;
        _peaks.emplace_back(std::move(peak));
    }
    if (_binStart && _binEnd && _showYearLabels)
        _separators = geometry().yearSeparators(*_binStart, *_binEnd, _dilutionFactor);
}

// Brings marks, peak targets and hover areas in line with the current size and bins. It can run at
// any time: peaks already at their target stay put, the others start a new animation from the
// height they show.
void TimelineDensityView::layoutTimeline() {
    const TimelineGeometry shape = geometry();
    _yearsPerGapValue = 0;
    if (_binStart && _binEnd) {
        const std::int64_t gaps = shape.labelGaps();
        if (gaps >= 1) {
            _dilutionFactor = shape.dilutionFactor(*_binStart, *_binEnd, _dilutionFactor);
            // Fills the separators when labels are switched on after the peaks were made, since
            // rebuildPeaks skips them while labels are off.
            if (_separators.empty() && _showYearLabels && !_peaks.empty())
                _separators = shape.yearSeparators(*_binStart, *_binEnd, _dilutionFactor);
            // Both end years count, so 2013 to 2021 is 9 years; with 4 gaps the integer division
            // below gives 2 years per gap.
            const std::int64_t years = timeline::yearOf(*_binEnd) - timeline::yearOf(*_binStart) + 1;
            _yearsPerGapValue = years / gaps;
            _looks = quor::yearMarkLooks(_separators.size(), _yearsPerGapValue, _dilutionFactor);
        }
    }
    if (!_showYearLabels)
        _separators.clear();
    // Looks are matched to separators by index. When the lengths differ, as after the separators
    // were cleared, default looks take their place.
    if (_looks.size() != _separators.size())
        _looks.assign(_separators.size(), YearMarkLook{});

    std::vector<IndexedTrackingArea> areas;
    if (_peaks.size() == _binData.bins.size()) {
        for (std::size_t i = 0; i < _peaks.size(); ++i) {
            if (!_peaks[i])
                continue;
            Peak& peak = *_peaks[i];
            const double target = peakRatioAtLayout(peak.count, _binData.maxCount);
            if (peak.animation)
                peak.animation->stop();
            peak.targetRatio = target;
            // Without animations, or with nothing left to grow, the height is set at once and no
            // animation object is made.
            if (!_animationsEnabled || peak.shownRatio == target) {
                peak.shownRatio = target;
            } else {
                auto* animation = new QVariantAnimation(this);
                const double from = peak.shownRatio;
                animation->setStartValue(0.0);
                animation->setEndValue(1.0);
                animation->setDuration(peakDelayMilliseconds + peakGrowMilliseconds);
                QEasingCurve easeOut(QEasingCurve::BezierSpline);
                easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
                connect(animation, &QVariantAnimation::valueChanged, this,
                        [this, i, from, target, easeOut](const QVariant& value) {
                            // The index is checked on each step, because the peaks may have been
                            // replaced since the animation began.
                            if (i >= _peaks.size() || !_peaks[i])
                                return;
                            const double elapsed =
                                value.toDouble() * (peakDelayMilliseconds + peakGrowMilliseconds);
                            // During the delay the quotient is negative and clamps to 0. After 550
                            // ms it is (550 - 300) / 500 = 0.5, which the curve then eases.
                            const double progress = std::clamp(
                                (elapsed - peakDelayMilliseconds) / peakGrowMilliseconds, 0.0, 1.0);
                            _peaks[i]->shownRatio =
                                from + (target - from) * easeOut.valueForProgress(progress);
                            update();
                        });
                peak.animation = animation;
                // The animation deletes itself once stopped or finished. Peak holds it in a
                // QPointer, which then turns null, hence the checks before stop().
                animation->start(QAbstractAnimation::DeleteWhenStopped);
            }
            // Only filled bins get a hover area, so a position in this list is not a bin number;
            // the area carries its bin along.
            areas.push_back({static_cast<std::int64_t>(i), peak.count, shape.hoverRect(i, _peaks.size())});
        }
    }
    _trackingAreas = std::move(areas);
    // This was an index into the list just replaced; the next move over a peak counts as entering
    // it.
    _hoveredArea.reset();
    update();
}

void TimelineDensityView::highlightPeak(std::int64_t bin) {
    if (bin < 0 || static_cast<std::size_t>(bin) >= _peaks.size() || !_peaks[static_cast<std::size_t>(bin)])
        return;
    _highlightedPeak = static_cast<std::size_t>(bin);
    update();
}

void TimelineDensityView::unhighlightPeak() {
    _highlightedPeak.reset();
    update();
}

void TimelineDensityView::trackingAreaEntered(const IndexedTrackingArea& area, const QPointF& point) {
    if (!_binStart || !_binEnd)
        return;
    _currentTrackedBin = area.bin;
    const TimelineToolTip texts =
        timelineToolTip(*_binStart, *_binEnd, _numberOfIntervals, area.bin, area.count);
    // The tip's height follows the view; only the pointer's x counts.
    const double pointerX = point.x();
    // 200 and 30 are the tip size that the constructor passes to configure; the two places have to
    // agree.
    const TimelinePoint location = geometry().toolTipLocation(pointerX, 200, 30);
    _toolTip->showToolTipAtLocation(toWidget(location.x, location.y), 0.1,
                                    QString::fromStdString(texts.title),
                                    QString::fromStdString(texts.subtitle));
    highlightPeak(area.bin);
}

void TimelineDensityView::trackingAreaExited(const IndexedTrackingArea& area) {
    // An exit counts only for the bin being tracked, so a late one cannot hide the tip of another
    // peak.
    if (area.bin != _currentTrackedBin)
        return;
    _toolTip->hideToolTip();
    unhighlightPeak();
    _currentTrackedBin = -1;
}

void TimelineDensityView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    // Hover rectangles are in timeline coordinates, so the pointer's y is flipped before the test.
    // Where rectangles overlap, the lowest bin wins.
    const double y = height() - point.y();
    std::optional<std::size_t> hit;
    for (std::size_t i = 0; i < _trackingAreas.size(); ++i)
        if (_trackingAreas[i].rect.contains(point.x(), y)) {
            hit = i;
            break;
        }
    // Moves inside one area change nothing: the tip stays where it appeared on entry.
    if (hit == _hoveredArea)
        return;
    // The old area is left before the new one is entered, so its tip and highlight are cleared
    // first.
    if (_hoveredArea && *_hoveredArea < _trackingAreas.size())
        trackingAreaExited(_trackingAreas[*_hoveredArea]);
    _hoveredArea = hit;
    if (hit)
        trackingAreaEntered(_trackingAreas[*hit], point);
}

// No move event follows once the pointer is outside, so the last area has to be left here.
void TimelineDensityView::leaveEvent(QEvent* event) {
    if (_hoveredArea && *_hoveredArea < _trackingAreas.size())
        trackingAreaExited(_trackingAreas[*_hoveredArea]);
    _hoveredArea.reset();
    QWidget::leaveEvent(event);
}

void TimelineDensityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // layoutTimeline computes separators only when there are none, so those of the old size are
    // replaced before it runs.
    if (_binStart && _binEnd && _showYearLabels && !_peaks.empty())
        _separators = geometry().yearSeparators(*_binStart, *_binEnd, _dilutionFactor);
    layoutTimeline();
}

void TimelineDensityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TimelineGeometry shape = geometry();
    const double ay = shape.axisY();
    const double top = ay + shape.fullPeakHeight();

    // Year separators behind the peaks, their labels under the axis.
    const double textWidth = yearTextWidth();
    for (std::size_t i = 0; i < _separators.size(); ++i) {
        const YearSeparator& separator = _separators[i];
        const YearMarkLook look = i < _looks.size() ? _looks[i] : YearMarkLook{};
        const double x = shape.separatorX(separator.startFraction);
        const double lineTop = look.tall ? top : top - 30;
        QPen pen(look.tall ? _yearSeparatorColor : axisColor, look.tall ? 1.0 : 0.7);
        pen.setCapStyle(Qt::RoundCap);
        // Dots one point apart (the pattern counts in pen widths).
        pen.setDashPattern({0.01 / pen.widthF(), 1.0 / pen.widthF()});
        painter.setPen(pen);
        // Down through the labels' band, so that a label sits beside its own separator.
        const double lineBottom = look.labelHidden ? ay : shape.yearLabelRect(x, 0).y;
        painter.drawLine(toWidget(x, lineBottom - 0.5), toWidget(x, lineTop - 0.5));
        // A year font without width draws no labels.
        if (look.labelHidden || !(textWidth > 0))
            continue;
        QFont font = _yearFont;
        font.setPixelSize(static_cast<int>(timeline::fontHeight));
        painter.setFont(font);
        painter.setPen(_textColor);
        // A label may span all the years of its gap: 2 years, 600 available and a fraction of 0.1
        // give 120, unless the text itself is wider.
        const double labelWidth =
            std::max(textWidth, _yearsPerGapValue * shape.available() * separator.lengthFraction);
        const TimelineRect place = shape.yearLabelRect(x, labelWidth);
        // A timeline rectangle starts at its bottom edge and QRectF at its top, so the height is
        // added before the flip.
        const QPointF corner = toWidget(place.x, place.y + place.height);
        // The slot is measured in the smaller measuring font, so the drawn year may run past it: it
        // is drawn whole rather than cut at the slot's edge.
        painter.drawText(QRectF(corner, QSizeF(place.width, place.height)),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         QString::number(separator.year));
    }

    // Peaks: higher ones first, so lower peaks lie on top.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < _peaks.size(); ++i)
        if (_peaks[i])
            order.push_back(i);
    // Sorted by the height shown now, so the order can change while peaks grow; equal ones keep
    // bin order, later bins on top.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return peakZPosition(_peaks[a]->shownRatio) < peakZPosition(_peaks[b]->shownRatio);
    });
    for (std::size_t i : order) {
        const auto points = shape.peakPath(i, _peaks.size(), _peaks[i]->shownRatio);
        const bool highlighted = _highlightedPeak == i;
        QPainterPath fill;
        fill.moveTo(toWidget(points[0].x, points[0].y));
        fill.lineTo(toWidget(points[1].x, points[1].y));
        fill.lineTo(toWidget(points[2].x, points[2].y));
        fill.closeSubpath();
        painter.fillPath(fill, highlighted ? peakHighlightColor : peakBackgroundColor);
        // Left open, unlike the fill, so the edge from the third point back to the first gets no
        // line.
        QPainterPath sides;
        sides.moveTo(toWidget(points[0].x, points[0].y));
        sides.lineTo(toWidget(points[1].x, points[1].y));
        sides.lineTo(toWidget(points[2].x, points[2].y));
        painter.strokePath(sides,
                           QPen(highlighted ? _peakHighlightLineColor : _peakLineColor, _peakLineWidth));
    }

    // The axis with a dot at each end, over everything.
    QPen axisPen(axisColor, axisWidth);
    axisPen.setCapStyle(Qt::RoundCap);
    painter.setPen(axisPen);
    const TimelinePoint left = shape.leftDot();
    const TimelinePoint right = shape.rightDot();
    painter.drawLine(toWidget(left.x, left.y), toWidget(right.x, right.y));
    painter.setPen(Qt::NoPen);
    painter.setBrush(axisColor);
    // drawEllipse takes radii here: an axis width of 4 gives dots 16 across.
    painter.drawEllipse(toWidget(left.x, left.y), 2 * axisWidth, 2 * axisWidth);
    painter.drawEllipse(toWidget(right.x, right.y), 2 * axisWidth, 2 * axisWidth);
}

} // namespace quor

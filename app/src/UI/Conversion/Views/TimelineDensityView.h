#pragma once

// How many photos a catalog holds over time: the date range cut into `numberOfIntervals` bins, one
// peak per bin drawn with QPainter from `TimelineGeometry`, dotted year separators with labels, and a
// tool tip with the bin's dates and photos when the pointer is on a peak. Each peak grows to its
// height with an animation of its own.

#ifndef Q_MOC_RUN
#include "app/src/UI/Conversion/TimelineGeometry.h"
#include "core/Types/CountOnDate.h"
#endif

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace quor {

namespace uikit {
class ToolTip;
}

// One hover rectangle: the bin, its count and where it lies (timeline coordinates).
struct IndexedTrackingArea {
    std::int64_t bin = 0;
    std::int64_t count = 0;
    TimelineRect rect;
};

class TimelineDensityView : public QWidget {
    Q_OBJECT
public:
    explicit TimelineDensityView(QWidget* parent = nullptr);
    ~TimelineDensityView() override;

    // Colours and widths of the view; the drawing takes them at its next rebuild, layout or highlight.
    QColor peakBackgroundColor{QColor::fromRgbF(0.09f, 0.45f, 0.78f, 1)};
    QColor peakHighlightColor{QColor::fromRgbF(0.22f, 0.62f, 0.97f, 1)};
    QColor axisColor{QColor::fromRgbF(0.28f, 0.3f, 0.3f, 1)};
    double axisWidth = 4;

    std::int64_t numberOfIntervals() const { return _numberOfIntervals; }
    // Stores the number (not negative), then computes the bins.
    void setNumberOfIntervals(std::int64_t intervals);
    bool showYearLabels() const { return _showYearLabels; }
    void setShowYearLabels(bool show);
    std::optional<Date> startDate() const { return _startDate; }
    std::optional<Date> endDate() const { return _endDate; }
    const std::vector<CountOnDate>& densityFunction() const { return _densityFunction; }
    void setDensityFunction(std::vector<CountOnDate> series) { _densityFunction = std::move(series); }
    // Stores the dates (none clears one), then computes the bins.
    void setDateRange(std::optional<Date> startDate, std::optional<Date> endDate);
    void computeBins();
    // Shows the sample series of the design (for the gallery and the walk-through).
    void loadSampleData();

    // --- What is drawn (tests) ------------------------------------------------------------------
    const BinData& binData() const { return _binData; }
    std::int64_t currentTrackedBin() const { return _currentTrackedBin; }
    const std::vector<IndexedTrackingArea>& trackingAreas() const { return _trackingAreas; }
    // The height a peak grows to, and the one shown now (none for an empty bin).
    std::optional<double> peakTargetRatio(std::size_t bin) const;
    std::optional<double> peakShownRatio(std::size_t bin) const;
    std::optional<std::size_t> highlightedPeak() const { return _highlightedPeak; }
    const std::vector<YearSeparator>& yearSeparators() const { return _separators; }
    const std::vector<YearMarkLook>& yearMarkLooks() const { return _looks; }
    int dilutionFactor() const { return _dilutionFactor; }
    uikit::ToolTip& toolTip() { return *_toolTip; }
    // The layout: marks, peaks' targets and hover areas at the current size.
    void layoutTimeline();
    // Pointer on or off the peak of a hover area.
    void trackingAreaEntered(const IndexedTrackingArea& area, const QPointF& point);
    void trackingAreaExited(const IndexedTrackingArea& area);
    void highlightPeak(std::int64_t bin);
    void unhighlightPeak();
    // Peak animations jump to their end (tests, screenshots).
    void setAnimationsEnabled(bool enabled) { _animationsEnabled = enabled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Peak {
        std::int64_t count = 0;
        double shownRatio = 0;
        double targetRatio = 0;
        QPointer<QVariantAnimation> animation;
    };

    void rebuildPeaks();
    TimelineGeometry geometry() const;
    double yearTextWidth() const;
    QPointF toWidget(double x, double y) const;

    std::int64_t _numberOfIntervals = timeline::defaultNumberOfIntervals;
    bool _showYearLabels = false;
    std::optional<Date> _startDate;
    std::optional<Date> _endDate;
    std::vector<CountOnDate> _densityFunction;
    std::int64_t _currentTrackedBin = -1;

    // The drawing's own state.
    BinData _binData;
    std::optional<Date> _binStart;
    std::optional<Date> _binEnd;
    std::vector<std::optional<Peak>> _peaks;
    std::optional<std::size_t> _highlightedPeak;
    std::vector<YearSeparator> _separators;
    std::vector<YearMarkLook> _looks;
    std::int64_t _yearsPerGapValue = 0;
    int _dilutionFactor = 1;
    std::vector<IndexedTrackingArea> _trackingAreas;
    std::optional<std::size_t> _hoveredArea;
    std::unique_ptr<uikit::ToolTip> _toolTip;
    QFont _yearFont;
    bool _animationsEnabled = true;

    // The drawing's colours.
    QColor _peakLineColor{QColor::fromRgbF(0.05f, 0.4f, 0.71f, 0.88f)};
    QColor _peakHighlightLineColor{QColor::fromRgbF(0.07f, 0.55f, 1.0f, 1.0f)};
    QColor _textColor{QColor::fromRgbF(1, 1, 1, 0.6f)};
    QColor _yearSeparatorColor{QColor::fromRgbF(1, 1, 1, 0.6f)};
    double _peakLineWidth = 2;
};

} // namespace quor

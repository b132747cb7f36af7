#pragma once

// A progress view that turns one picture into another as its value runs from 0 to 1: the "to"
// picture shows through a wedge that sweeps from the top like a clock hand, the "from" picture
// through the rest, and a glowing ring around them shows the same value. While an animated value
// lies strictly between 0 and 1, one of the pictures breathes (its opacity pulses for ever).
//
// Driven through `setDoubleValue` (animated) or `setProgressWithoutAnimation`. Animated values
// within 0.005 of the last applied one are dropped.

#include "ui-controls/Foundation/Layer.h"
#include "ui-controls/ProgressBars/CircularProgressBar.h"
#include "ui-controls/ProgressBars/MaskProgressBar.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace quor::uikit {

class ImageMorphingView : public QWidget {
    Q_OBJECT
public:
    explicit ImageMorphingView(QWidget* parent = nullptr);
    explicit ImageMorphingView(const QRect& frame, QWidget* parent = nullptr);
    ~ImageMorphingView() override;

    // The picture layers: values "contents" (QImage), "opacity" and "frame" (QRectF).
    Layer& fromLayer() { return _fromLayer; }
    Layer& toLayer() { return _toLayer; }
    MaskProgressBar* maskFromLayer() { return _maskFromLayer.get(); }
    MaskProgressBar* maskToLayer() { return _maskToLayer.get(); }
    CircularProgressBar* progressionLayer() { return _progressionLayer.get(); }

    double doubleValue() const;
    void setDoubleValue(double value) { setProgress(value); }

    void setProgress(double value) { setProgress(value, true); }
    void setProgressWithoutAnimation(double value) { setProgress(value, false); }
    void setProgress(double value, bool animated);
    void applyProgress(double value);

    // Settings read when the layers are made.
    double iconMorphingRadius = 0;
    QColor iconMorphingInnerTrackColor = Qt::black;
    double iconMorphingLineWidth = 20;
    double insetPercentMargin = 23;
    double insetPercentMarginProgressionBar = 5;

    // Inspectable settings, pushed to the layers when set.
    double iconMorphingAnimationDuration() const { return _iconMorphingAnimationDuration; }
    void setIconMorphingAnimationDuration(double seconds);
    double circularProgressBarRadius() const { return _circularProgressBarRadius; }
    void setCircularProgressBarRadius(double radius);
    QColor circularProgressBarInnerTrackColor() const { return _innerTrackColor; }
    void setCircularProgressBarInnerTrackColor(const QColor& color);
    QColor circularProgressBarOuterTrackColor() const { return _outerTrackColor; }
    void setCircularProgressBarOuterTrackColor(const QColor& color);
    double circularProgressBarLineWidth() const { return _circularProgressBarLineWidth; }
    void setCircularProgressBarLineWidth(double width);
    double circularProgressBarAnimationDuration() const { return _circularProgressBarAnimationDuration; }
    void setCircularProgressBarAnimationDuration(double seconds);
    QImage iconMorphingImageFrom() const { return _imageFrom; }
    void setIconMorphingImageFrom(const QImage& image);
    QImage iconMorphingImageTo() const { return _imageTo; }
    void setIconMorphingImageTo(const QImage& image);

    // Geometry for the current size.
    QRectF imageRect() const;
    QRectF ringRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupLayers();
    void setupMaskFromLayer();
    void setupMaskToLayer();
    void setupProgressionLayer();
    void layoutLayers();
    QPointF centrePoint() const;
    double derivedRadius() const;
    void paintPicture(QPainter& painter, const Layer& layer, const MaskProgressBar& mask) const;

    Layer _fromLayer;
    Layer _toLayer;
    std::unique_ptr<MaskProgressBar> _maskFromLayer;
    std::unique_ptr<MaskProgressBar> _maskToLayer;
    std::unique_ptr<CircularProgressBar> _progressionLayer;
    std::optional<QRect> _oldDirtyRect;
    double _formerProgress = 0;
    double _iconMorphingAnimationDuration = 3;
    double _circularProgressBarRadius = 0;
    QColor _innerTrackColor = Qt::black;
    QColor _outerTrackColor = Qt::black;
    double _circularProgressBarLineWidth = 20;
    double _circularProgressBarAnimationDuration = 3;
    QImage _imageFrom;
    QImage _imageTo;
};

} // namespace quor::uikit

#pragma once

// The indeterminate progress ring: a glowing arc drawn along the circle and erased from its tail,
// over and over, while the whole ring turns slowly; optionally the ring pulses in opacity. The
// layer is configured once, at creation, and animates for as long as it exists.
//
// `TeardownSpinnerView` hosts one spinner and a caption in its middle, and replaces the spinner by a
// fresh one whenever one of its settings is written.

#include "ui-controls/Foundation/Layer.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPainter;

namespace quor::uikit {

class TeardownSpinner : public Layer {
public:
    TeardownSpinner(QColor strokeColor, double strokeWidth, Qt::PenCapStyle lineCap, double animationSpeed,
                    bool animateOpacity);
    ~TeardownSpinner() override;

    QRectF frame() const { return _frame; }
    void setFrame(const QRectF& frame);
    void layoutSublayers();

    // The ring's centre and radius for the current frame; the radius may be negative for a frame
    // smaller than the stroke and its glow.
    QPointF ringCentre() const;
    double ringRadius() const;
    // The full ring, from the top, clockwise; empty while the radius is not positive.
    QPainterPath makePath() const;
    void updateAnimations();

    bool animating = true;
    std::optional<double> animationSpeed() const { return _animationSpeed; }
    std::optional<bool> animateOpacity() const { return _animateOpacity; }

    const Animation* strokeEndAnimation() const { return _strokeEndAnimation.get(); }
    const Animation* strokeStartAnimation() const { return _strokeStartAnimation.get(); }
    const Animation* rotationAnimation() const { return _rotationAnimation.get(); }
    const Animation* alphaAnimation() const { return _alphaAnimation.get(); }

    // Draws the ring as shown now, in the layer's coordinates (its frame's origin at 0).
    void paint(QPainter& painter) const;

private:
    QRectF _frame;
    std::optional<QColor> _strokeColor;
    std::optional<double> _strokeWidth;
    std::optional<Qt::PenCapStyle> _lineCap;
    std::optional<double> _animationSpeed;
    std::optional<bool> _animateOpacity;
    std::unique_ptr<Animation> _strokeEndAnimation;
    std::unique_ptr<Animation> _strokeStartAnimation;
    std::unique_ptr<Animation> _rotationAnimation;
    std::unique_ptr<Animation> _alphaAnimation;
};

class TeardownSpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit TeardownSpinnerView(QWidget* parent = nullptr);
    explicit TeardownSpinnerView(const QRect& frame, QWidget* parent = nullptr);
    ~TeardownSpinnerView() override;

    TeardownSpinner* teardownSpinner() const { return _spinner.get(); }
    QLabel* textField() const { return _textField; }

    QColor strokeColor() const { return _strokeColor; }
    void setStrokeColor(const QColor& color);
    double strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(double width);
    Qt::PenCapStyle lineCap() const { return _lineCap; }
    void setLineCap(Qt::PenCapStyle cap);
    double speed() const { return _speed; }
    void setSpeed(double seconds);
    bool animateOpacity() const { return _animateOpacity; }
    void setAnimateOpacity(bool animate);
    QString caption() const { return _caption; }
    void setCaption(const QString& caption);
    double captionSize() const { return _captionSize; }
    void setCaptionSize(double size);
    QColor captionColor() const { return _captionColor; }
    void setCaptionColor(const QColor& color);

    void setupCaption();
    void setupSpinner();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCaption();

    std::unique_ptr<TeardownSpinner> _spinner;
    QLabel* _textField = nullptr;
    QColor _strokeColor = Qt::black;
    double _strokeWidth = 20;
    Qt::PenCapStyle _lineCap = Qt::RoundCap;
    double _speed = 2.0;
    bool _animateOpacity = false;
    QString _caption;
    double _captionSize = 28;
    QColor _captionColor = Qt::white;
};

} // namespace quor::uikit

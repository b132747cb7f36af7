#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace quor {

// A view that fills its whole area with a two-colour linear gradient.
//
// The colours and end points are properties, so a form or style can configure an instance without
// code. The points are in unit coordinates of the view with y growing upwards: (0, 0) is the
// bottom-left corner, (1, 1) the top-right one. With the defaults the gradient runs horizontally
// across the middle, from `topColor` at the left edge to `bottomColor` at the right edge; the
// colour names do not imply a direction.
//
// Writing a property only marks the view as needing layout; the gradient takes the new values at
// the next layout pass, which runs before the view is next painted (or on layoutIfNeeded()).
// Resizing the view resizes the gradient at once.
class GradientView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor)
    Q_PROPERTY(qreal startPointX READ startPointX WRITE setStartPointX)
    Q_PROPERTY(qreal startPointY READ startPointY WRITE setStartPointY)
    Q_PROPERTY(qreal endPointX READ endPointX WRITE setEndPointX)
    Q_PROPERTY(qreal endPointY READ endPointY WRITE setEndPointY)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)

public:
    // What the gradient is drawn from: the values of the last layout pass, and the frame, which
    // follows the view's size at once.
    struct GradientLayer {
        QList<QColor> colors;
        QPointF startPoint{0.5, 0};
        QPointF endPoint{0.5, 1};
        qreal cornerRadius = 0;
        qreal shadowOpacity = 0;
        QRectF frame;
    };

    explicit GradientView(QWidget* parent = nullptr);

    QColor topColor() const { return _topColor; }
    void setTopColor(const QColor& color);
    QColor bottomColor() const { return _bottomColor; }
    void setBottomColor(const QColor& color);
    qreal startPointX() const { return _startPointX; }
    void setStartPointX(qreal value);
    qreal startPointY() const { return _startPointY; }
    void setStartPointY(qreal value);
    qreal endPointX() const { return _endPointX; }
    void setEndPointX(qreal value);
    qreal endPointY() const { return _endPointY; }
    void setEndPointY(qreal value);

    // The rounding of the view's own corners; the gradient takes it over at the next layout pass.
    qreal cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(qreal radius);

    const GradientLayer& gradientLayer() const { return _gradientLayer; }
    bool needsLayout() const { return _needsLayout; }
    // Runs the layout pass now when a property changed since the last one.
    void layoutIfNeeded();

protected:
    // Applies the properties to the gradient.
    virtual void layout();

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setNeedsLayout();

    GradientLayer _gradientLayer;
    QColor _topColor;
    QColor _bottomColor;
    qreal _startPointX = 0;
    qreal _startPointY = 0.5;
    qreal _endPointX = 1;
    qreal _endPointY = 0.5;
    qreal _cornerRadius = 0;
    bool _needsLayout = false;
};

} // namespace quor

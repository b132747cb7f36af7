#include "core/Views/GradientView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quor {

namespace {

// The gradient's shadow: black, three points below the gradient, softened over three points. It
// shows only where rounded corners leave room for it inside the view.
constexpr qreal shadowOffset = 3;
constexpr qreal shadowRadius = 3;

QPainterPath roundedPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

GradientView::GradientView(QWidget* parent) : QWidget(parent), _topColor(Qt::red), _bottomColor(Qt::yellow) {
    _gradientLayer.frame = QRectF(rect());
    setNeedsLayout();
}

void GradientView::setTopColor(const QColor& color) {
    _topColor = color;
    setNeedsLayout();
}

void GradientView::setBottomColor(const QColor& color) {
    _bottomColor = color;
    setNeedsLayout();
}

void GradientView::setStartPointX(qreal value) {
    _startPointX = value;
    setNeedsLayout();
}

void GradientView::setStartPointY(qreal value) {
    _startPointY = value;
    setNeedsLayout();
}

void GradientView::setEndPointX(qreal value) {
    _endPointX = value;
    setNeedsLayout();
}

void GradientView::setEndPointY(qreal value) {
    _endPointY = value;
    setNeedsLayout();
}

void GradientView::setCornerRadius(qreal radius) {
    _cornerRadius = radius;
    setNeedsLayout();
}

void GradientView::setNeedsLayout() {
    _needsLayout = true;
    update();
}

void GradientView::layoutIfNeeded() {
    if (_needsLayout) {
        _needsLayout = false;
        layout();
    }
}

void GradientView::layout() {
    _gradientLayer.colors = {_topColor, _bottomColor};
    _gradientLayer.startPoint = QPointF(_startPointX, _startPointY);
    _gradientLayer.endPoint = QPointF(_endPointX, _endPointY);
    _gradientLayer.cornerRadius = _cornerRadius;
    _gradientLayer.shadowOpacity = 1.0;
}

void GradientView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _gradientLayer.frame = QRectF(rect());
    update();
}

void GradientView::paintEvent(QPaintEvent*) {
    // The display pass always follows the layout pass, as values written since the last paint
    // are to show in this one.
    layoutIfNeeded();
    const GradientLayer& layer = _gradientLayer;
    if (layer.colors.size() < 2 || layer.frame.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = layer.frame;

    if (layer.shadowOpacity > 0 && layer.cornerRadius > 0) {
        // A few widening, faint copies of the shape stand in for a blurred shadow.
        painter.setPen(Qt::NoPen);
        constexpr int steps = 3;
        for (int step = steps; step >= 1; --step) {
            const qreal spread = shadowRadius * step / steps;
            QColor shade(0, 0, 0);
            shade.setAlphaF(static_cast<float>(layer.shadowOpacity / (steps + 1)));
            painter.setBrush(shade);
            painter.drawPath(
                roundedPath(frame.translated(0, shadowOffset).adjusted(-spread, -spread, spread, spread),
                            layer.cornerRadius + spread));
        }
    }

    // Unit coordinates grow upwards, widget coordinates downwards.
    auto toWidget = [&](QPointF unit) {
        return QPointF(frame.left() + unit.x() * frame.width(), frame.bottom() - unit.y() * frame.height());
    };
    QLinearGradient gradient(toWidget(layer.startPoint), toWidget(layer.endPoint));
    gradient.setColorAt(0, layer.colors[0]);
    gradient.setColorAt(1, layer.colors[1]);
    gradient.setSpread(QGradient::PadSpread);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    if (layer.cornerRadius > 0) {
        painter.drawPath(roundedPath(frame, layer.cornerRadius));
    } else {
        painter.fillRect(frame, gradient);
    }
}

} // namespace quor

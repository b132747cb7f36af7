/*
 * Shows one page dot as two overlaid placeholders, a filled dot and a ring, whose opacities fade
 * in opposite directions. setStatus() starts both fades on the placeholders' layers, a layer
 * change asks for a repaint, and paintEvent() reads the opacity currently shown. Colour and size
 * setters restyle the placeholders in place and leave a running fade alone.
 */
#include "ui-controls/Step/Step.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quor::uikit {

const QString Step::onGlyph = QString::fromUtf16(u"\u26AA\uFE0F");
const QString Step::offGlyph = QString::fromUtf16(u"\u26AB\uFE0F");

namespace {
const QString kOpacity = QStringLiteral("opacity");
}

Step::Step(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setup();
}

std::unique_ptr<Step::Placeholder> Step::makeCirclePlaceHolder(const QString& glyph) {
    auto placeholder = std::make_unique<Placeholder>();
    placeholder->glyph = glyph;
    placeholder->size = QSizeF(width(), height()); // fixed now, centred on the step
    placeholder->layer = std::make_unique<Layer>(QStringLiteral("circlePlaceHolder"));
    placeholder->layer->setValue(kOpacity, 1.0); // a new field starts opaque
    placeholder->layer->setOnChange([this] { update(); });
    styleOne(*placeholder);
    return placeholder;
}

// Existing placeholders are kept on a repeated call. New layers start at opacity 1, so the first
// setStatus(true) leaves the dot opaque while the ring fades out over a second.
void Step::setup() {
    if (!_on) {
        _on = makeCirclePlaceHolder(onGlyph);
    }
    if (!_off) {
        _off = makeCirclePlaceHolder(offGlyph);
    }
    setStatus(true);
}

void Step::styleOne(Placeholder& placeholder) const {
    placeholder.color = _strokeColor;
    QFont font = QApplication::font();
    // setPointSizeF() needs a value above zero: a step size of 20 gives 16 points, and 5 or less
    // gives 1.
    font.setPointSizeF(std::max(1.0, _stepSize - 4));
    font.setWeight(QFont::Thin);
    placeholder.font = font;
}

void Step::applyStyle() {
    for (Placeholder* placeholder : {_on.get(), _off.get()}) {
        if (placeholder) {
            styleOne(*placeholder);
        }
    }
    update();
}

void Step::setStrokeColor(const QColor& color) {
    _strokeColor = color;
    applyStyle();
}

void Step::setStepSize(double size) {
    _stepSize = size;
    applyStyle();
}

void Step::setStatus(bool status) {
    _status = status;
    animateStatus();
}

void Step::animateStatus() {
    auto fade = [](Placeholder* placeholder, double to) {
        if (!placeholder) {
            return;
        }
        BasicAnimation animation(kOpacity);
        // Starting from the opacity now shown avoids a jump when the status flips mid-fade: a dot
        // at 0.3 goes on from 0.3, still over a full second.
        animation.fromValue = placeholder->layer->presentationValue(kOpacity);
        animation.toValue = to;
        animation.duration = 1.0;
        placeholder->layer->addAnimation(animation, kOpacity);
        // The stored value must become the target too, so that the placeholder rests there once
        // the animation is over.
        placeholder->layer->setValue(kOpacity, to);
    };
    fade(_on.get(), _status ? 1.0 : 0.0);
    fade(_off.get(), _status ? 0.0 : 1.0);
}

void Step::paintEvent(QPaintEvent*) {
    if (width() < 1 || height() < 1) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Placeholder* placeholder : {_on.get(), _off.get()}) {
        if (!placeholder) {
            continue;
        }
        const double opacity = placeholder->layer->presentationValue(kOpacity).toDouble();
        if (opacity <= 0) {
            continue;
        }
        const QRectF frame(QPointF(width() / 2.0 - placeholder->size.width() / 2,
                                   height() / 2.0 - placeholder->size.height() / 2),
                           placeholder->size);
        painter.setOpacity(opacity);
        // The glyphs' circles are drawn as shapes: a "white circle" glyph is an outline in most faces,
        // which on a dark page makes the current page the hollow dot. The current page is the filled
        // dot, the others rings, whatever the fonts.
        const double side = std::max(4.0, std::min(frame.width(), frame.height()) * 0.45);
        const QRectF dot(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        if (placeholder == _on.get()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(placeholder->color);
        } else {
            QColor ring = placeholder->color;
            ring.setAlphaF(0.6f);
            painter.setPen(QPen(ring, 1.2));
            painter.setBrush(Qt::NoBrush);
        }
        // 0.6 is half the pen width of 1.2, so the ring's outer edge stays inside dot.
        painter.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
    }
}

} // namespace quor::uikit

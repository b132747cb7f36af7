/*
 * Keeps a hover bubble's look and state in layer values and mirrors them onto a small widget
 * parented to the owner's window. A show stores text and position and starts a timer; when it
 * fires, the opacity fades in, and a hide fades it out and cancels the wait. The constructor's
 * change callback, setText() and setOwner() lead to syncBubble(), which creates, places and shows
 * the widget; its paint event calls back into paint(). Nothing appears until configure() has made
 * the text layer and setOwner() has named a widget.
 */
#include "ui-controls/ToolTip/ToolTip.h"

#include "ui-controls/Foundation/UIKitResources.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quor::uikit {

namespace {

const QString kOpacity = QStringLiteral("opacity");
const QString kPosition = QStringLiteral("position");
const QString kFrame = QStringLiteral("frame");

// Draws its tool tip; lets every click through.
class ToolTipBubble : public QWidget {
public:
    ToolTipBubble(QWidget* parent, const ToolTip& tip) : QWidget(parent), _tip(tip) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tip is painted inset by the margin, which cancels the offset syncBubble() takes off
        // the widget's position.
        _tip.paint(painter, QPointF(kMargin, kMargin), _tip.clock().now());
    }

public:
    // The shadow spreads 5 outwards and sits 2 lower, so it reaches 7 below the bubble and fits
    // inside 12.
    static constexpr double kMargin = 12; // room for the shadow

private:
    const ToolTip& _tip;
};

QFont systemFont(double pointSize) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

ToolTip::ToolTip() : Layer(QStringLiteral("toolTip")) {
    setOnChange([this] { syncBubble(); });
}

ToolTip::~ToolTip() {
    // The window owns the widget as its Qt parent and may have destroyed it already; the QPointer
    // is then null and the delete does nothing. Otherwise the widget must go here, because it
    // holds a reference to this tool tip.
    delete _bubble.data();
}

void ToolTip::configure(const QPointF& position, const QRectF& frame) {
    setValue(kFrame, frame);
    setValue(QStringLiteral("lineWidth"), 0.5);
    const auto stroke = namedColor(QStringLiteral("TimeLineTooltipStroke"));
    // A missing named colour is stored as an invalid value, which paint() reads as no outline; the
    // fill works the same way.
    setValue(QStringLiteral("strokeColor"), stroke ? QVariant(*stroke) : QVariant());
    const auto fill = namedColor(QStringLiteral("TimeLineTooltipBackground"));
    setValue(QStringLiteral("fillColor"), fill ? QVariant(*fill) : QVariant());
    setValue(QStringLiteral("cornerRadius"), 3.0);
    setValue(QStringLiteral("shadowColor"), QColor(Qt::black));
    setValue(QStringLiteral("shadowOpacity"), 0.5);
    setValue(QStringLiteral("shadowRadius"), 5.0);
    setValue(QStringLiteral("shadowOffset"), QPointF(0, -2));
    setValue(kPosition, position);
    if (_textLayer) {
        // A second set-up adds a second text layer; the first stays with its last text.
        _retiredTextLayers.push_back(std::move(_textLayer));
    }
    _textLayer = std::make_unique<Layer>(QStringLiteral("toolTipText"));
    _textLayer->setValue(kFrame, QRectF(QPointF(0, 0), frame.size()));
    _textLayer->setValue(QStringLiteral("fontSize"), 10.0);
    _textLayer->setValue(QStringLiteral("foregroundColor"), QColor(Qt::white));
    addSublayer(_textLayer.get());
    _text = AttributedString();
}

void ToolTip::setText(const AttributedString& text) {
    _text = text;
    // The text is a plain member and not a layer value, so the repaint has to be requested here.
    syncBubble();
}

void ToolTip::showToolTipAtLocation(const QPointF& location, double timeDelay, const QString& title,
                                    const QString& subtitle) {
    AttributedString text;
    text.append(title, systemFont(12), QColor::fromRgbF(1, 1, 1, 1));
    text.append(QStringLiteral("\n") + subtitle, systemFont(10), QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1));
    // The text is replaced before the position is set, so a sync triggered by the position already
    // draws the new text.
    _text = text;
    setValue(kPosition, location);
    // One timer per tool tip: a new show starts the wait again.
    _timer = clock().schedule(timeDelay, [this] { timerFired(); });
}

void ToolTip::fadeTo(double target) {
    // Opacity changes fade as a stand-alone layer's implicit animations do (a quarter second).
    BasicAnimation fade(kOpacity);
    // Starting from the value on screen lets a hide in the middle of a fade-in continue from there
    // without a jump.
    fade.fromValue = presentationValue(kOpacity);
    fade.toValue = target;
    fade.duration = 0.25;
    addAnimation(fade, kOpacity);
    setValue(kOpacity, target);
}

void ToolTip::timerFired() {
    fadeTo(1.0);
    setValue(QStringLiteral("zPosition"), 2000.0);
    _timer.reset();
}

void ToolTip::hideToolTip() {
    if (!value(kOpacity).isValid()) {
        setValue(kOpacity, 0.0); // the first hide of a new bubble: nothing to fade
    } else {
        fadeTo(0.0);
    }
    _timer.reset();
}

void ToolTip::setOwner(QWidget* owner) {
    _owner = owner;
    syncBubble();
}

QRectF ToolTip::frameInOwner() const {
    const QRectF frame = value(kFrame).toRectF();
    // The position is the centre: a 100 by 40 frame at (200, 50) gives a rectangle starting at
    // (150, 30).
    const QPointF position = value(kPosition).toPointF();
    return QRectF(position.x() - frame.width() / 2, position.y() - frame.height() / 2, frame.width(),
                  frame.height());
}

void ToolTip::paint(QPainter& painter, const QPointF& topLeft, double time) const {
    const QVariant opacity = presentationValue(kOpacity, time);
    // An opacity that was never set counts as fully opaque, as it does in syncBubble().
    const double alpha = opacity.isValid() ? opacity.toDouble() : 1.0;
    const QRectF frame = value(kFrame).toRectF();
    // Without a set-up the bubble has no path and no text layer: nothing shows.
    if (!_textLayer || alpha <= 0 || !std::isfinite(frame.width()) || !std::isfinite(frame.height()) ||
        frame.width() < 1 || frame.height() < 1) {
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    const QRectF bubble(topLeft, frame.size());
    QPainterPath path;
    path.addRoundedRect(bubble, 3, 3);
    // The shadow: a few widening translucent outlines below the bubble.
    const QPointF offset(0, 2); // (0, -2) upwards in a y-up layer is 2 down here
    // Each outline has an alpha of 0.5 / 8 = 0.0625. They overlap, so the darkness builds up to
    // about 0.28 where all five lie on each other and thins out towards the edge.
    for (int i = 5; i >= 1; --i) {
        QPainterPath spread;
        spread.addRoundedRect(bubble.translated(offset).adjusted(-i, -i, i, i), 3 + i, 3 + i);
        painter.fillPath(spread, QColor::fromRgbF(0, 0, 0, float(0.5 / 8)));
    }
    const QVariant fill = value(QStringLiteral("fillColor"));
    if (fill.isValid()) {
        painter.fillPath(path, fill.value<QColor>());
    }
    const QVariant stroke = value(QStringLiteral("strokeColor"));
    if (stroke.isValid()) {
        painter.setPen(QPen(stroke.value<QColor>(), 0.5));
        painter.drawPath(path);
    }
    drawAttributedLines(painter, bubble, _text, systemFont(10), Qt::white);
    painter.restore();
}

void ToolTip::syncBubble() {
    if (!_owner || !_textLayer) {
        return;
    }
    QWidget* window = _owner->window();
    const QVariant opacity = presentationValue(kOpacity);
    const bool visible = !opacity.isValid() || opacity.toDouble() > 0;
    // The widget is created on first need, so a tip that stays hidden never gets one.
    if (!_bubble && visible) {
        _bubble = new ToolTipBubble(window, *this);
    }
    if (!_bubble) {
        return;
    }
    if (_bubble->parentWidget() != window) {
        // Qt hides a widget when its parent changes; the setVisible() call below brings it back.
        _bubble->setParent(window);
    }
    const QRectF frame = frameInOwner();
    const QPoint topLeft = _owner->mapTo(window, frame.topLeft().toPoint());
    const int margin = int(ToolTipBubble::kMargin);
    // Sizes are rounded up before both margins are added: a frame 100.5 wide gives 101 + 24 = 125.
    _bubble->setGeometry(topLeft.x() - margin, topLeft.y() - margin,
                         int(std::ceil(frame.width())) + 2 * margin,
                         int(std::ceil(frame.height())) + 2 * margin);
    _bubble->setVisible(visible);
    if (visible) {
        _bubble->raise();
    }
    _bubble->update();
}

} // namespace quor::uikit

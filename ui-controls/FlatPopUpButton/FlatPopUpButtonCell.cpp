/*
 * Paints a combo box as a flat rounded pop-up and keeps an arrow label at its right edge. A paint
 * picks the bezel colours from the enabled, pressed and on/off state, stores them with the
 * outline, and then has the style draw the title on top. The arrow is created by the first paint
 * that gets past the size check; after that, resizing only moves it. The mouse and popup handlers
 * just change the pressed flag and ask for a repaint, so colours are chosen in one place.
 */
#include "ui-controls/FlatPopUpButton/FlatPopUpButtonCell.h"

#include "ui-controls/FlatPopUpButton/BezierPath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <cmath>

namespace quor::uikit {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

const QColor kBlack(0, 0, 0);
const QColor kDarkGray = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
const QColor kLightGray = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
const QColor kGray = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kWhite(255, 255, 255);

} // namespace

// The order of the tests sets the priority: disabled beats pressed, and pressed beats on. A
// disabled cell that is also on still gets the half-transparent black fill.
PopUpBezelColors popUpBezelColors(bool enabled, bool highlighted, ControlState state) {
    if (!enabled) {
        return {withAlpha(kBlack, 0.5), kDarkGray};
    }
    if (highlighted) {
        return {withAlpha(kLightGray, 0.5), kWhite};
    }
    if (state == ControlState::on) {
        return {withAlpha(kDarkGray, 0), kLightGray};
    }
    return {withAlpha(kDarkGray, 0.5), kGray};
}

FlatPopUpButtonCell::FlatPopUpButtonCell(QWidget* parent) : QComboBox(parent) {}

void FlatPopUpButtonCell::setState(ControlState state) {
    _state = state;
    update();
}

void FlatPopUpButtonCell::paintEvent(QPaintEvent*) {
    const QRectF frame = rect();
    if (!std::isfinite(frame.width()) || !std::isfinite(frame.height()) || frame.width() < 1 ||
        frame.height() < 1) {
        return;
    }
    _colors = popUpBezelColors(isEnabled(), _highlighted, _state);
    // The half-pixel inset keeps the centred stroke inside the widget: a 100 by 24 frame gives an
    // outline from 0.5 to 99.5 across.
    _outline = ukCGPath(BezierPath::roundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3));
    {
        // This painter lives in its own block because a widget accepts one active painter at a
        // time, and the QStylePainter below needs it next.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(_outline, _colors.fill);
        painter.setPen(QPen(_colors.stroke, 0.5));
        painter.drawPath(_outline);
    }
    // The title as the combo box draws it, without its own bezel.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.frame = false;
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);

    if (!_rightIcon) {
        auto* label = new NSLabel(this);
        label->resize(20, int(frame.height()));
        label->setTextAlignment(Qt::AlignHCenter);
        label->showIcon(QStringLiteral("themify"), QStringLiteral("angle.down"), _colors.stroke, 10);
        label->setNumberOfLines(1);
        // Clicks on the arrow must fall through to the combo box, or they would not open the menu.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        _rightIcon = label;
        placeRightIcon();
        label->show();
    }
}

void FlatPopUpButtonCell::placeRightIcon() {
    if (!_rightIcon) {
        return;
    }
    // Trailing edge 5 points inside ours, vertical centre one point below ours.
    const QSize size = _rightIcon->sizeHint();
    // For a cell of 100 by 24 and a 10 by 12 hint, the label lands at x 85 and y 7.
    _rightIcon->setGeometry(width() - 5 - size.width(), height() / 2 + 1 - size.height() / 2, size.width(),
                            size.height());
}

void FlatPopUpButtonCell::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    placeRightIcon();
}

void FlatPopUpButtonCell::mousePressEvent(QMouseEvent* event) {
    _highlighted = true;
    update();
    QComboBox::mousePressEvent(event);
}

void FlatPopUpButtonCell::mouseReleaseEvent(QMouseEvent* event) {
    _highlighted = false;
    update();
    QComboBox::mouseReleaseEvent(event);
}

void FlatPopUpButtonCell::hidePopup() {
    // The release may go to the open popup instead of this widget, so closing the popup clears the
    // pressed look as well.
    _highlighted = false;
    QComboBox::hidePopup();
    update();
}

} // namespace quor::uikit

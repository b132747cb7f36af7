#pragma once

// A pop-up button with a flat bezel: a thin rounded outline and fill in the colours of its state,
// and a small down-arrow glyph ("angle.down" of the "themify" icon font) at its right edge. Title,
// menu and selection are those of the combo box underneath. The outline follows the current size at
// every paint; the arrow keeps the colour of the first paint.

#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/Label/NSLabel.h"

#include <QComboBox>
#include <QPainterPath>
#include <QPointer>

namespace quor::uikit {

struct PopUpBezelColors {
    QColor fill;
    QColor stroke;
};

// The bezel colours for a cell that is enabled or not, pressed or not, and in `state`.
PopUpBezelColors popUpBezelColors(bool enabled, bool highlighted, ControlState state);

class FlatPopUpButtonCell : public QComboBox {
    Q_OBJECT
public:
    explicit FlatPopUpButtonCell(QWidget* parent = nullptr);

    ControlState state() const { return _state; }
    void setState(ControlState state);

    NSLabel* rightIcon() const { return _rightIcon; }
    // The outline drawn at the last paint, and its colours.
    const QPainterPath& outline() const { return _outline; }
    const PopUpBezelColors& bezelColors() const { return _colors; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hidePopup() override;

private:
    void placeRightIcon();

    QPointer<NSLabel> _rightIcon;
    QPainterPath _outline;
    PopUpBezelColors _colors;
    ControlState _state = ControlState::off;
    bool _highlighted = false;
};

} // namespace quor::uikit

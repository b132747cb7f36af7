#pragma once

// One dot of a page indicator: an on circle and an off circle laid on top of each other, cross-faded
// over one second whenever the status is set. A new step is on.

#include "ui-controls/Foundation/Layer.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace quor::uikit {

class Step : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor)
    Q_PROPERTY(double stepSize READ stepSize WRITE setStepSize)
public:
    static const QString onGlyph;  // U+26AA U+FE0F
    static const QString offGlyph; // U+26AB U+FE0F

    explicit Step(const QRect& frame = QRect(0, 0, 18, 18), QWidget* parent = nullptr);

    QColor strokeColor() const { return _strokeColor; }
    void setStrokeColor(const QColor& color);
    double stepSize() const { return _stepSize; }
    void setStepSize(double size);
    bool status() const { return _status; }
    // Every assignment starts a one-second cross-fade towards the new status.
    void setStatus(bool status);

    // Creates the placeholders that are missing and switches the step on.
    void setup();

    // The two glyph placeholders: their frame (fixed at creation, centred), font and opacity layer.
    struct Placeholder {
        QString glyph;
        QSizeF size;
        QFont font;
        QColor color;
        std::unique_ptr<Layer> layer; // "opacity"
    };
    const Placeholder* circlePlaceHolderON() const { return _on.get(); }
    const Placeholder* circlePlaceHolderOFF() const { return _off.get(); }
    int placeholderCount() const { return int(bool(_on)) + int(bool(_off)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Placeholder> makeCirclePlaceHolder(const QString& glyph);
    void applyStyle();
    void styleOne(Placeholder& placeholder) const;
    void animateStatus();

    std::unique_ptr<Placeholder> _on;
    std::unique_ptr<Placeholder> _off;
    QColor _strokeColor = Qt::white;
    double _stepSize = 15;
    bool _status = false;
};

} // namespace quor::uikit

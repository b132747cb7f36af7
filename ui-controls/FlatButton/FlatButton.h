#pragma once

// The library's flat push and toggle button. Its whole look is a small tree of layers that it owns:
// its own layer (rounded, bordered background), a container layer carrying the glow, two icon layers
// (an image used as a stencil over a coloured layer, the second one for the on state) and a title.
// Every colour exists twice, for the off (normal) and the on (active) state; turning on and turning
// off have their own transition durations (0 and 0.1 s by default). The button tracks the mouse
// itself (press, drag out and back in, release) and sends its action straight to its target.
//
// Colours are applied through the layer model (Foundation/Layer.h), so a transition is a keyed
// animation that the paint reads at the clock's time; geometry is computed from the current size
// at every paint and layout.

#include "ui-controls/Foundation/Layer.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quor::uikit {

// Where the image sits relative to the title (the values of the platform's image positions).
enum class ImagePosition {
    noImage = 0,
    imageOnly = 1,
    imageLeft = 2,
    imageRight = 3,
    imageBelow = 4,
    imageAbove = 5,
    imageOverlaps = 6,
    imageLeading = 7,
    imageTrailing = 8,
};

enum class ControlState { mixed = -1, off = 0, on = 1 };

struct FlatButtonLayout {
    QRectF icon;
    QRectF title;
};

// Where icon and title go in a button of `bounds` size, for a title of `titleSize` and an icon layer
// whose frame is `iconFrame` now (y grows downwards).
FlatButtonLayout layoutTitleAndIcon(ImagePosition position, const QSizeF& bounds, const QSizeF& titleSize,
                                    const QRectF& iconFrame);

class FlatButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool momentary READ momentary WRITE setMomentary)
    Q_PROPERTY(double onAnimationDuration READ onAnimationDuration WRITE setOnAnimationDuration)
    Q_PROPERTY(double offAnimationDuration READ offAnimationDuration WRITE setOffAnimationDuration)
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius)
    Q_PROPERTY(float glowOpacity READ glowOpacity WRITE setGlowOpacity)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(double borderWidthValue READ borderWidthValue WRITE setBorderWidthValue)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor activeBorderColor READ activeBorderColor WRITE setActiveBorderColor)
    Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor activeButtonColor READ activeButtonColor WRITE setActiveButtonColor)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor)
    Q_PROPERTY(QColor activeIconColor READ activeIconColor WRITE setActiveIconColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding WRITE setHorizontalPadding)
    Q_PROPERTY(double verticalPadding READ verticalPadding WRITE setVerticalPadding)

public:
    explicit FlatButton(QWidget* parent = nullptr);
    explicit FlatButton(const QRect& frame, QWidget* parent = nullptr);

    // The seventeen properties; those that change colours re-colour at once for the current state.
    bool momentary() const { return _momentary; }
    void setMomentary(bool value);
    double onAnimationDuration() const { return _onAnimationDuration; }
    void setOnAnimationDuration(double value) { _onAnimationDuration = value; }
    double offAnimationDuration() const { return _offAnimationDuration; }
    void setOffAnimationDuration(double value) { _offAnimationDuration = value; }
    double glowRadius() const { return _glowRadius; }
    void setGlowRadius(double value);
    float glowOpacity() const { return _glowOpacity; }
    void setGlowOpacity(float value);
    double cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(double value);
    double borderWidthValue() const { return _borderWidthValue; }
    void setBorderWidthValue(double value);
    QColor borderColor() const { return _borderColor; }
    void setBorderColor(const QColor& color);
    QColor activeBorderColor() const { return _activeBorderColor; }
    void setActiveBorderColor(const QColor& color);
    QColor buttonColor() const { return _buttonColor; }
    void setButtonColor(const QColor& color);
    QColor activeButtonColor() const { return _activeButtonColor; }
    void setActiveButtonColor(const QColor& color);
    QColor iconColor() const { return _iconColor; }
    void setIconColor(const QColor& color);
    QColor activeIconColor() const { return _activeIconColor; }
    void setActiveIconColor(const QColor& color);
    QColor textColor() const { return _textColor; }
    void setTextColor(const QColor& color);
    QColor activeTextColor() const { return _activeTextColor; }
    void setActiveTextColor(const QColor& color);
    double horizontalPadding() const { return _horizontalPadding; }
    void setHorizontalPadding(double value) {
        _horizontalPadding = value;
        updateGeometry();
    }
    double verticalPadding() const { return _verticalPadding; }
    void setVerticalPadding(double value) {
        _verticalPadding = value;
        updateGeometry();
    }

    // The button's content.
    QString title() const { return _title; }
    void setTitle(const QString& title);
    QFont titleFont() const { return _font; }
    void setTitleFont(const QFont& font);
    QImage image() const { return _image; }
    void setImage(const QImage& image);
    QImage alternateImage() const { return _alternateImage; }
    void setAlternateImage(const QImage& image);
    ImagePosition imagePosition() const { return _imagePosition; }
    void setImagePosition(ImagePosition position);

    ControlState state() const { return _state; }
    // Sets the state without re-colouring (as the inherited state of a button does).
    void setState(ControlState state) { _state = state; }
    bool isOn() const { return _state == ControlState::on; }

    // The action goes to `target` with the button; nothing is sent without a live target.
    void setTarget(QObject* target, std::function<void(FlatButton*)> action);

    // Layout without padding: title and image side by side.
    QSize baseContentSize() const;
    QSize sizeHint() const override;

    void layoutTitleAndIcon();
    void cancelAnimations();
    void applyStateColors(bool on);
    void switchState(bool on);

    // The layer tree, for inspection: the button's own layer and its sublayers.
    Layer& layer() { return _layer; }
    Layer& containerLayer() { return _containerLayer; }
    Layer& iconLayer() { return _iconLayer; }
    Layer& alternateIconLayer() { return _alternateIconLayer; }
    Layer& titleLayer() { return _titleLayer; }
    QRectF iconFrame() const { return _iconFrame; }
    QRectF alternateIconFrame() const { return _alternateIconFrame; }
    QRectF titleFrame() const { return _titleFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void configureLayers();
    void refreshTitleLayer();
    void refreshIconMasks();
    void recolor();
    void toggleState();

    Layer _layer;
    Layer _containerLayer;
    Layer _iconLayer;
    Layer _alternateIconLayer;
    Layer _titleLayer;
    QRectF _iconFrame;
    QRectF _alternateIconFrame;
    QRectF _titleFrame;
    bool _mouseDownWasInside = false;

    bool _momentary = true;
    double _onAnimationDuration = 0;
    double _offAnimationDuration = 0.1;
    double _glowRadius = 0;
    float _glowOpacity = 0;
    double _cornerRadius = 4;
    double _borderWidthValue = 1;
    QColor _borderColor = QColor(85, 85, 85); // dark gray
    QColor _activeBorderColor = Qt::white;
    QColor _buttonColor = Qt::white;
    QColor _activeButtonColor = Qt::white;
    QColor _iconColor = QColor(128, 128, 128); // gray
    QColor _activeIconColor = Qt::black;
    QColor _textColor = QColor(128, 128, 128);
    QColor _activeTextColor = QColor(128, 128, 128);
    double _horizontalPadding = 0;
    double _verticalPadding = 0;

    QString _title;
    QFont _font;
    QImage _image;
    QImage _alternateImage;
    ImagePosition _imagePosition = ImagePosition::noImage;
    ControlState _state = ControlState::off;
    QPointer<QObject> _target;
    std::function<void(FlatButton*)> _action;
    double _alpha = 1.0;
};

} // namespace quor::uikit

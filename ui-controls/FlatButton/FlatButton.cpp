/*
 * Draws a push or toggle button from a tree of layers and turns mouse input into state changes and
 * an action call. Setters store a value and then refresh the layers, layout or colours it affects.
 * State changes go through applyStateColors, which writes colours into the layers under shared
 * keys, and paintEvent samples them at one clock time to compose background, glow, icons, title
 * and border. The icon and title frames are kept between paints, so a change of content, font,
 * position or size has to run layoutTitleAndIcon.
 */
#include "ui-controls/FlatButton/FlatButton.h"

#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quor::uikit {

namespace {

// These keys link applyStateColors, which sets or animates the values, to paintEvent, which
// samples them. On the two icon layers the background colour is the tint that shows through the
// image's shape.
const QString kBackgroundColor = QStringLiteral("backgroundColor");
const QString kBorderColor = QStringLiteral("borderColor");
const QString kShadowColor = QStringLiteral("shadowColor");
const QString kForegroundColor = QStringLiteral("foregroundColor");

// Rounds to the nearest integer, halves away from zero.
double roundHalfAway(double value) {
    return std::round(value);
}

// An unset value becomes an invalid QColor, which the paint code takes as "draw nothing" or, for
// the title, as "use the palette".
QColor colorOf(const QVariant& value) {
    return value.isValid() ? value.value<QColor>() : QColor();
}

// A soft copy of `image`: two box-blur passes in each direction over the premultiplied pixels.
QImage blurred(const QImage& source, int radius) {
    if (radius <= 0) {
        return source;
    }
    // Averaging premultiplied pixels keeps the hidden colour of transparent pixels from bleeding
    // into the edges.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> sums(4);
    auto pass = [&](bool horizontal) {
        QImage out(image.size(), image.format());
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            for (int i = 0; i < length; ++i) {
                int r = 0, g = 0, b = 0, a = 0, n = 0;
                // The window is cut off at the image's edges and the sum is divided by the pixels
                // really read: with radius 2, pixel 0 averages 3 pixels and pixel 2 averages 5, if
                // the line is that long.
                for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                    const QRgb px = horizontal ? reinterpret_cast<const QRgb*>(image.constScanLine(line))[k]
                                               : reinterpret_cast<const QRgb*>(image.constScanLine(k))[line];
                    r += qRed(px);
                    g += qGreen(px);
                    b += qBlue(px);
                    a += qAlpha(px);
                    ++n;
                }
                const QRgb value = qRgba(r / n, g / n, b / n, a / n);
                if (horizontal) {
                    reinterpret_cast<QRgb*>(out.scanLine(line))[i] = value;
                } else {
                    reinterpret_cast<QRgb*>(out.scanLine(i))[line] = value;
                }
            }
        }
        // Each pass writes to its own image and hands it on only when complete, so no average
        // reads a pixel already blurred in the same pass.
        image = out;
    };
    for (int i = 0; i < 2; ++i) {
        pass(true);
        pass(false);
    }
    // The images made in the passes have a ratio of 1; without restoring the source's ratio the
    // result would be drawn too large on a high-density screen.
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}

// The image as a stencil: its shape filled with `color`, drawn into `frame`.
void drawStencil(QPainter& painter, const QImage& image, const QRectF& frame, const QColor& color,
                 qreal ratio) {
    if (image.isNull() || !color.isValid() || color.alpha() == 0 || frame.width() < 1 || frame.height() < 1) {
        return;
    }
    // The stencil is sized in device pixels, so a 16 x 16 frame at ratio 2 gets 32 x 32 pixels and
    // stays sharp.
    QImage stencil((frame.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    stencil.setDevicePixelRatio(ratio);
    stencil.fill(color);
    {
        QPainter mask(&stencil);
        mask.setRenderHint(QPainter::SmoothPixmapTransform);
        // DestinationIn keeps the fill colour but multiplies it by the image's alpha, so the
        // image's own colours have no effect. The inner scope ends this painter before the stencil
        // is drawn.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(QRectF(QPointF(0, 0), frame.size()), image);
    }
    painter.drawImage(frame.topLeft(), stencil);
}

} // namespace

// Only positions change here; both sizes are passed through. The spare length is split in three
// for the icon's margin, while the title sits at a fixed distance from the opposite edge.
FlatButtonLayout layoutTitleAndIcon(ImagePosition position, const QSizeF& bounds, const QSizeF& titleSize,
                                    const QRectF& iconFrame) {
    const double W = bounds.width(), H = bounds.height();
    const double tw = titleSize.width(), th = titleSize.height();
    const double ix = iconFrame.x(), iy = iconFrame.y(), iw = iconFrame.width(), ih = iconFrame.height();
    QPointF icon(ix, iy);
    QPointF title(roundHalfAway((W - tw) / 2), roundHalfAway((H - th) / 2));
    switch (position) {
    case ImagePosition::imageLeft: {
        // For a width of 100, a title 40 wide and an icon 16 wide, gx is 44 / 3 rounded to 15, so
        // the icon starts at 15 and the title at 100 - 40 - 6 = 54. If the content is wider than
        // the button, gx turns negative.
        const double gx = roundHalfAway((W - (tw + iw)) / 3);
        icon = {gx, roundHalfAway((H - ih) / 2)};
        title = {W - tw - 6, roundHalfAway((H - th) / 2)};
        break;
    }
    case ImagePosition::imageRight: {
        const double gx = roundHalfAway((W - (tw + iw)) / 3);
        icon = {W - iw - gx, roundHalfAway((H - ih) / 2)};
        title = {2, roundHalfAway((H - th) / 2)};
        break;
    }
    case ImagePosition::imageBelow: {
        // For a height of 60, a title 16 high and an icon 20 high, gy is 24 / 3 = 8, so the icon's
        // top is at 60 - 8 - 20 = 32 and the title's at 2.
        const double gy = roundHalfAway((H - (th + ih)) / 3);
        icon = {roundHalfAway((W - iw) / 2), H - gy - ih};
        title = {roundHalfAway((W - tw) / 2), 2};
        break;
    }
    case ImagePosition::imageAbove: {
        const double gy = roundHalfAway((H - (th + ih)) / 3);
        icon = {roundHalfAway((W - iw) / 2), gy};
        title = {roundHalfAway((W - tw) / 2), H - th - 2};
        break;
    }
    // The remaining positions, leading and trailing among them, leave the icon where it was and
    // centre the title.
    default:
        break;
    }
    return {QRectF(icon, QSizeF(iw, ih)), QRectF(title, titleSize)};
}

FlatButton::FlatButton(QWidget* parent) : FlatButton(QRect(0, 0, 100, 30), parent) {}

FlatButton::FlatButton(const QRect& frame, QWidget* parent)
    : QWidget(parent), _layer(QStringLiteral("button")), _containerLayer(QStringLiteral("container")),
      _iconLayer(QStringLiteral("icon")), _alternateIconLayer(QStringLiteral("alternateIcon")),
      _titleLayer(QStringLiteral("title")) {
    setGeometry(frame);
    // Takes the widget's font as the starting title font; a later change to the widget's font does
    // not reach this copy, only setTitleFont does.
    _font = font();
    configureLayers();
}

void FlatButton::configureLayers() {
    // A change reported by one of the five layers schedules a repaint, so code that alters layer
    // values need not call update() itself.
    for (Layer* layer : {&_layer, &_containerLayer, &_iconLayer, &_alternateIconLayer, &_titleLayer}) {
        layer->setOnChange([this] { update(); });
    }
    _layer.setValue(QStringLiteral("cornerRadius"), _cornerRadius);
    _layer.setValue(QStringLiteral("borderWidth"), _borderWidthValue);
    _containerLayer.setValue(kShadowColor, QColor(Qt::transparent));
    _containerLayer.setValue(QStringLiteral("shadowRadius"), _glowRadius);
    _containerLayer.setValue(QStringLiteral("shadowOpacity"), double(_glowOpacity));
    _containerLayer.addSublayer(&_iconLayer);
    _containerLayer.addSublayer(&_alternateIconLayer);
    _containerLayer.addSublayer(&_titleLayer);
    _layer.addSublayer(&_containerLayer);
    refreshTitleLayer();
    refreshIconMasks();
}

// Applies the current state's colours again through the usual transition, so changing a colour
// while the button is off fades over the off duration.
void FlatButton::recolor() {
    applyStateColors(isOn());
}

void FlatButton::setMomentary(bool value) {
    _momentary = value;
    recolor();
}

void FlatButton::setGlowRadius(double value) {
    _glowRadius = value;
    _containerLayer.setValue(QStringLiteral("shadowRadius"), value);
    recolor();
}

void FlatButton::setGlowOpacity(float value) {
    _glowOpacity = value;
    _containerLayer.setValue(QStringLiteral("shadowOpacity"), double(value));
    recolor();
}

// The radius is read from the layer at paint time and belongs to no state, so no recolouring is
// needed.
void FlatButton::setCornerRadius(double value) {
    _cornerRadius = value;
    _layer.setValue(QStringLiteral("cornerRadius"), value);
}

void FlatButton::setBorderWidthValue(double value) {
    _borderWidthValue = value;
    _layer.setValue(QStringLiteral("borderWidth"), value);
}

// Generates one setter per colour. Each stores the value first, because recolor() reads the
// members to find the new targets.
#define QUOR_FLAT_BUTTON_COLOR_SETTER(setter, member)                                                        \
    void FlatButton::setter(const QColor& color) {                                                           \
        member = color;                                                                                      \
        recolor();                                                                                           \
    }
QUOR_FLAT_BUTTON_COLOR_SETTER(setBorderColor, _borderColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setActiveBorderColor, _activeBorderColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setButtonColor, _buttonColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setActiveButtonColor, _activeButtonColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setIconColor, _iconColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setActiveIconColor, _activeIconColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setTextColor, _textColor)
QUOR_FLAT_BUTTON_COLOR_SETTER(setActiveTextColor, _activeTextColor)
#undef QUOR_FLAT_BUTTON_COLOR_SETTER

void FlatButton::setTitle(const QString& title) {
    _title = title;
    refreshTitleLayer();
    // sizeHint() depends on the title, so the surrounding layout has to be told to ask for it
    // again.
    updateGeometry();
}

void FlatButton::setTitleFont(const QFont& font) {
    _font = font;
    refreshTitleLayer();
    updateGeometry();
}

void FlatButton::setImage(const QImage& image) {
    _image = image;
    refreshIconMasks();
    updateGeometry();
}

// Unlike setImage, this leaves the size hint alone, since baseContentSize() measures only the main
// image.
void FlatButton::setAlternateImage(const QImage& image) {
    _alternateImage = image;
    refreshIconMasks();
}

void FlatButton::setImagePosition(ImagePosition position) {
    _imagePosition = position;
    layoutTitleAndIcon();
    updateGeometry();
}

// The target is held by a QPointer, which becomes null when the object is destroyed; the release
// handler checks it before calling the action.
void FlatButton::setTarget(QObject* target, std::function<void(FlatButton*)> action) {
    _target = target;
    _action = std::move(action);
}

void FlatButton::refreshTitleLayer() {
    _titleLayer.setValue(QStringLiteral("string"), _title);
    _titleLayer.setValue(QStringLiteral("font"), _font);
    layoutTitleAndIcon();
}

void FlatButton::refreshIconMasks() {
    if (_image.isNull()) {
        return;
    }
    // Resets the frame to the image's logical size at the origin, so 32 x 32 pixels at ratio 2
    // give 16 x 16. The layout call below then moves it, except for positions that keep the icon
    // in place.
    _iconFrame = QRectF(QPointF(0, 0), _image.deviceIndependentSize());
    if (!_alternateImage.isNull()) {
        _alternateIconFrame = QRectF(QPointF(0, 0), _alternateImage.deviceIndependentSize());
    }
    layoutTitleAndIcon();
}

void FlatButton::layoutTitleAndIcon() {
    const QSizeF bounds = size();
    const QSizeF titleSize = ImageUtils::textSize(_title, _font);
    // The old icon frame goes in and the placed one comes out, so repeated calls with the same
    // size and content give the same result. The uikit:: prefix is required because the member of
    // the same name hides the free function.
    const FlatButtonLayout layout = uikit::layoutTitleAndIcon(_imagePosition, bounds, titleSize, _iconFrame);
    _iconFrame = layout.icon;
    // Both icon layers take the same frame (the alternate image is drawn into the icon's size).
    _alternateIconFrame = layout.icon;
    _titleFrame = layout.title;
    update();
}

void FlatButton::cancelAnimations() {
    _layer.removeAllAnimations();
    for (Layer* sublayer : _layer.sublayers()) {
        sublayer->removeAllAnimations();
    }
}

void FlatButton::applyStateColors(bool on) {
    // Running transitions are cancelled before new ones start, so that two animations do not
    // compete for one colour.
    cancelAnimations();
    const double duration = on ? _onAnimationDuration : _offAnimationDuration;
    const QColor background = on ? _activeButtonColor : _buttonColor;
    const QColor text = on ? _activeTextColor : _textColor;
    const QColor icon = on ? _activeIconColor : _iconColor;
    const QColor border = on ? _activeBorderColor : _borderColor;
    if (duration > 0) {
        animateColor(_layer, background, kBackgroundColor, duration);
        animateColor(_layer, border, kBorderColor, duration);
        // With an alternate image the two icons cross-fade: the one leaving goes to transparent
        // while the other takes its state's colour. Without one, the single icon changes its tint.
        if (!_alternateImage.isNull()) {
            animateColor(_iconLayer, on ? QColor(Qt::transparent) : _iconColor, kBackgroundColor, duration);
            animateColor(_alternateIconLayer, on ? _activeIconColor : QColor(Qt::transparent),
                         kBackgroundColor, duration);
        } else {
            animateColor(_iconLayer, icon, kBackgroundColor, duration);
        }
        if (_glowRadius > 0 && _glowOpacity > 0) {
            animateColor(_containerLayer, on ? _activeIconColor : QColor(Qt::transparent), kShadowColor,
                         duration);
        }
    } else {
        _layer.setValue(kBackgroundColor, background);
        _layer.setValue(kBorderColor, border);
        _containerLayer.setValue(kShadowColor, _activeIconColor);
    }
    // The title's colour is set directly for either duration, so text switches at once while the
    // other colours may still be fading.
    _titleLayer.setValue(kForegroundColor, text);
}

// Does nothing if the state already matches, so repeated calls do not restart a transition. A
// mixed state matches neither and is replaced by on or off.
void FlatButton::switchState(bool on) {
    if ((on && _state == ControlState::on) || (!on && _state == ControlState::off)) {
        return;
    }
    _state = on ? ControlState::on : ControlState::off;
    applyStateColors(on);
}

// A mixed state counts as not on and therefore becomes on.
void FlatButton::toggleState() {
    _state = isOn() ? ControlState::off : ControlState::on;
    applyStateColors(isOn());
}

// noImage ignores an image that is set, and imageOnly ignores the title. The side-by-side case
// adds a gap of 4 only if both parts have a size: a title of 40.2 x 16 and an image of 16 x 16
// need 60.2, rounded up to 61 x 16.
QSize FlatButton::baseContentSize() const {
    const QSizeF title = _title.isEmpty() ? QSizeF(0, 0) : ImageUtils::textSize(_title, _font);
    const QSizeF image = _image.isNull() ? QSizeF(0, 0) : _image.deviceIndependentSize();
    QSizeF size = title;
    switch (_imagePosition) {
    case ImagePosition::noImage:
        break;
    case ImagePosition::imageOnly:
        size = image;
        break;
    case ImagePosition::imageAbove:
    case ImagePosition::imageBelow:
        size = QSizeF(std::max(title.width(), image.width()), title.height() + image.height());
        break;
    case ImagePosition::imageOverlaps:
        size = size.expandedTo(image);
        break;
    default:
        size = QSizeF(title.width() + image.width() + (title.isEmpty() || image.isEmpty() ? 0 : 4),
                      std::max(title.height(), image.height()));
        break;
    }
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize FlatButton::sizeHint() const {
    const QSize base = baseContentSize();
    // Rounded up again because the paddings may be fractional.
    return QSize(int(std::ceil(base.width() + _horizontalPadding)),
                 int(std::ceil(base.height() + _verticalPadding)));
}

void FlatButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTitleAndIcon();
}

void FlatButton::paintEvent(QPaintEvent*) {
    const QRectF bounds = rect();
    if (!std::isfinite(bounds.width()) || !std::isfinite(bounds.height()) || bounds.width() < 1 ||
        bounds.height() < 1) {
        return;
    }
    // One time for all layers keeps the colours of a transition in step within a frame.
    const double now = _layer.clock().now();
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_alpha);

    const double borderWidth = _layer.value(QStringLiteral("borderWidth")).toDouble();
    const double radius = _layer.value(QStringLiteral("cornerRadius")).toDouble();
    // A stroke is centred on its path, so the outline moves in by half the border's width; at
    // width 1 it runs 0.5 inside the edge and the whole stroke stays within the widget.
    const QRectF outline =
        bounds.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(borderWidth > 0 ? outline : bounds, radius, radius);

    const QColor background = colorOf(_layer.presentationValue(kBackgroundColor, now));
    if (background.isValid()) {
        painter.fillPath(shape, background);
    }

    // The content (icons and title) into a layer of its own, which also casts the glow.
    QImage content((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(ratio);
    content.fill(Qt::transparent);
    {
        QPainter p(&content);
        p.setRenderHint(QPainter::Antialiasing);
        drawStencil(p, _image, _iconFrame, colorOf(_iconLayer.presentationValue(kBackgroundColor, now)),
                    ratio);
        drawStencil(p, _alternateImage, _alternateIconFrame,
                    colorOf(_alternateIconLayer.presentationValue(kBackgroundColor, now)), ratio);
        const QColor text = colorOf(_titleLayer.presentationValue(kForegroundColor, now));
        const QString string = _titleLayer.value(QStringLiteral("string")).toString();
        if (!string.isEmpty()) {
            p.setFont(_font);
            // Falls back to the palette while no title colour has been set on the layer.
            p.setPen(text.isValid() ? text : palette().color(QPalette::ButtonText));
            p.drawText(_titleFrame, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, string);
        }
    }
    const QColor glow = colorOf(_containerLayer.presentationValue(kShadowColor, now));
    const double glowRadius = _containerLayer.value(QStringLiteral("shadowRadius")).toDouble();
    const double glowOpacity = _containerLayer.value(QStringLiteral("shadowOpacity")).toDouble();
    if (glow.isValid() && glow.alpha() > 0 && glowRadius > 0 && glowOpacity > 0) {
        // The copy detaches when painted on, so content keeps its colours. SourceIn then replaces
        // the colours with the glow but keeps the silhouette's alpha.
        QImage shadow = content;
        {
            QPainter p(&shadow);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(0, 0), bounds.size()), glow);
        }
        painter.save();
        // setOpacity replaces the former value instead of multiplying, so the widget's own alpha
        // is included here, and restore() brings it back for the content and border.
        painter.setOpacity(_alpha * glowOpacity);
        // The blur works in device pixels: a glow radius of 8 at ratio 2 gives 8, at ratio 1 it
        // gives 4. The image is as large as the button, so the glow is cut off at its bounds.
        painter.drawImage(QPointF(0, 0), blurred(shadow, int(std::lround(glowRadius * ratio / 2))));
        painter.restore();
    }
    // Drawn after the glow so that icons and title lie on top of it; the border follows last, over
    // both.
    painter.drawImage(QPointF(0, 0), content);

    const QColor border = colorOf(_layer.presentationValue(kBorderColor, now));
    if (border.isValid() && borderWidth > 0) {
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

// The state flips on press, not on release. For a momentary button that is off: press turns it on,
// dragging out off, dragging back on, and release inside turns it off and sends the action.
void FlatButton::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _mouseDownWasInside = true;
    toggleState();
}

void FlatButton::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // Toggles only when the pointer crosses the edge; the stored flag keeps further moves on the
    // same side from flipping the state again.
    if (inside != _mouseDownWasInside) {
        toggleState();
        _mouseDownWasInside = inside;
    }
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // Dragging out has already undone the press, so a release outside needs no toggle and sends no
    // action.
    if (!inside) {
        return;
    }
    // The state returns before the action runs, so a momentary button's action sees the state from
    // before the press, and a toggle button's action sees the new one.
    if (_momentary) {
        toggleState();
    }
    if (_target && _action) {
        _action(this);
    }
}

void FlatButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // paintEvent applies this alpha to everything it draws, so a disabled button appears at
        // half opacity.
        _alpha = isEnabled() ? 1.0 : 0.5;
        // A disabled button lets clicks through to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        update();
    }
}

} // namespace quor::uikit

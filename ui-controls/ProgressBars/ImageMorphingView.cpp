/*
 * Blends two pictures by painting each through its own wedge mask, with a progress ring on top. A
 * value enters through setProgress, which sets the masks' animate flag for the call, and
 * applyProgress hands it to the ring and both masks and sets or pulses the picture opacities.
 * Layer changes are meant to call update() through the callbacks installed at setup, and
 * paintEvent then draws whatever the layers present at that moment. The masks are used crosswise:
 * the "from" picture is cut by _maskToLayer and the "to" picture by _maskFromLayer.
 */
#include "ui-controls/ProgressBars/ImageMorphingView.h"

#include "ui-controls/ImageHelpers/AspectFillImageView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quor::uikit {

ImageMorphingView::ImageMorphingView(QWidget* parent) : ImageMorphingView(QRect(), parent) {}

// The geometry is set before setupLayers because the radii, centres and frames are computed from
// width() and height(). A widget that is not yet shown gets its resize event later, so
// layoutLayers is not run before the masks and the ring exist.
ImageMorphingView::ImageMorphingView(const QRect& frame, QWidget* parent)
    : QWidget(parent), _fromLayer(QStringLiteral("from")), _toLayer(QStringLiteral("to")) {
    setGeometry(frame);
    setupLayers();
}

ImageMorphingView::~ImageMorphingView() = default;

// The margin is a percentage of the shorter side, applied to all four edges. At 23 percent a 200
// by 100 widget has an inset of 23 and a rectangle of 154 by 54 at (23, 23). From 50 percent on,
// the shorter extent is zero or negative and no picture is painted.
QRectF ImageMorphingView::imageRect() const {
    const QRectF bounds(0, 0, width(), height());
    const double inset = std::min(bounds.width(), bounds.height()) * insetPercentMargin / 100;
    return bounds.adjusted(inset, inset, -inset, -inset);
}

QRectF ImageMorphingView::ringRect() const {
    const QRectF bounds(0, 0, width(), height());
    const double inset = std::min(bounds.width(), bounds.height()) * insetPercentMarginProgressionBar / 100;
    return bounds.adjusted(inset, inset, -inset, -inset);
}

// This point is relative to the ring rectangle's own corner, not to the widget: for a 200 by 100
// widget with the 5 percent margin it is (95, 45).
QPointF ImageMorphingView::centrePoint() const {
    return {ringRect().width() / 2, ringRect().height() / 2};
}

double ImageMorphingView::derivedRadius() const {
    return 0.4 * std::min(width(), height());
}

// The order matters: layoutLayers and setProgressWithoutAnimation dereference both masks and the
// ring, so all three must be made first. The final call sets the starting state, with the "to"
// picture at opacity 0.
void ImageMorphingView::setupLayers() {
    for (Layer* layer : {&_fromLayer, &_toLayer}) {
        layer->setOnChange([this] { update(); });
        layer->setValue("opacity", 1.0);
    }
    setupMaskFromLayer();
    setupMaskToLayer();
    _fromLayer.setValue("contents", _imageFrom);
    _toLayer.setValue("contents", _imageTo);
    setupProgressionLayer();
    layoutLayers();
    setProgressWithoutAnimation(0);
}

void ImageMorphingView::setupMaskFromLayer() {
    const double radius = iconMorphingRadius != 0 ? iconMorphingRadius : derivedRadius();
    _maskFromLayer =
        std::make_unique<MaskProgressBar>(radius, centrePoint(), iconMorphingInnerTrackColor,
                                          iconMorphingLineWidth, false, _iconMorphingAnimationDuration);
    _maskFromLayer->maskLayer().setOnChange([this] { update(); });
}

// This mask is inverted and later receives 1 minus the value, so its wedge fills the part of the
// circle that the other mask leaves free.
void ImageMorphingView::setupMaskToLayer() {
    const double radius = iconMorphingRadius != 0 ? iconMorphingRadius : derivedRadius();
    _maskToLayer = std::make_unique<MaskProgressBar>(radius, centrePoint(), QColor(255, 0, 0), 20, true, 3);
    _maskToLayer->maskLayer().setOnChange([this] { update(); });
}

void ImageMorphingView::setupProgressionLayer() {
    const double radius = _circularProgressBarRadius != 0 ? _circularProgressBarRadius : derivedRadius();
    _progressionLayer = std::make_unique<CircularProgressBar>(radius, centrePoint(), _innerTrackColor,
                                                              _outerTrackColor, _circularProgressBarLineWidth,
                                                              _circularProgressBarAnimationDuration);
    _progressionLayer->innerTrackShapeLayer().setOnChange([this] { update(); });
    _progressionLayer->outerTrackShapeLayer().setOnChange([this] { update(); });
}

// Must run after any size change. The mask frames start at (0, 0) because paintPicture applies the
// wedges inside an off-screen image, whereas the picture and ring frames are in widget
// coordinates.
void ImageMorphingView::layoutLayers() {
    // The masks cover the picture they mask at every layout, so neither picture is cut away.
    const QRectF image = imageRect();
    _fromLayer.setValue("frame", image);
    _toLayer.setValue("frame", image);
    _maskFromLayer->setFrame(QRectF(QPointF(), image.size()));
    _maskToLayer->setFrame(QRectF(QPointF(), image.size()));
    _progressionLayer->setFrame(ringRect());
}

void ImageMorphingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLayers();
}

// This is the value last given to the ring, not the fraction an animation is showing.
double ImageMorphingView::doubleValue() const {
    return _progressionLayer ? _progressionLayer->progress() : 0;
}

// The flag is overridden only for this call. The ring has no such flag and animates its change in
// either case. Afterwards both masks carry the flag remembered from _maskFromLayer, so the two are
// equal again.
void ImageMorphingView::setProgress(double value, bool animated) {
    const bool remembered = _maskFromLayer->animate;
    _maskFromLayer->animate = animated;
    _maskToLayer->animate = animated;
    applyProgress(value);
    _maskFromLayer->animate = remembered;
    _maskToLayer->animate = remembered;
}

void ImageMorphingView::applyProgress(double value) {
    // The comparison is with the last applied value, so small steps add up: after 0.500, an
    // animated 0.504 is dropped but 0.508 is applied. Without animation every value goes through.
    if (std::abs(_formerProgress - value) <= 0.005 && (_maskFromLayer->animate || _maskToLayer->animate)) {
        return;
    }
    _formerProgress = value;
    double extra = 0;
    if (_maskFromLayer->animate && _maskToLayer->animate && value > 0 && value < 1) {
        // Both pictures need their full opacity back here, since the end values 0 and 1 each hide
        // one of them.
        _toLayer.setValue("opacity", 1.0);
        _fromLayer.setValue("opacity", 1.0);
        BasicAnimation pulse("opacity");
        const float low = float(1 - value), high = float(std::exp(value) - 1);
        // The pulse range follows the value. At 0.25 the "to" picture moves between 0.284 and
        // 0.75; at 0.75 the "from" picture moves between 0.25 and 1.117, which paintPicture limits
        // to 1.
        pulse.fromValue = double(value >= 0.5 ? low : high);
        pulse.toValue = double(value >= 0.5 ? high : low);
        pulse.timingFunction = TimingFunction::easeInEaseOut();
        pulse.autoreverses = true;
        pulse.repeatCount = std::numeric_limits<double>::infinity();
        pulse.duration = 2;
        Layer& target = value >= 0.5 ? _fromLayer : _toLayer;
        Layer& other = value >= 0.5 ? _toLayer : _fromLayer;
        // A running pulse is left alone so that it does not restart with each new value; it
        // therefore keeps the range of the value that started it. As it repeats without end, it
        // stops only when the value crosses 0.5 or the other branch removes it.
        if (!target.animation("opacityAnimation")) {
            target.addAnimation(pulse, "opacityAnimation");
        }
        other.removeAllAnimations();
    } else {
        _toLayer.removeAllAnimations();
        _fromLayer.removeAllAnimations();
        if (value == 0) {
            _toLayer.setValue("opacity", 0.0);
            // At exactly 0 the inverted mask would get fraction 1, where its start and end angles
            // are both pi / 2. With 0.001 added it gets 0.999 and the angles stay apart. The
            // sliver in the other mask is not seen, as the "to" picture has opacity 0.
            extra = 0.001;
        }
        if (value == 1) {
            _fromLayer.setValue("opacity", 0.0);
        }
    }
    _progressionLayer->setProgress(value);
    _maskFromLayer->setProgress(value + extra);
    _maskToLayer->setProgress(1 - (value + extra));
}

// The masks read the duration when a change starts, so an animation already under way keeps its
// old one.
void ImageMorphingView::setIconMorphingAnimationDuration(double seconds) {
    _iconMorphingAnimationDuration = seconds;
    _maskFromLayer->setMpAnimationDuration(seconds);
    _maskToLayer->setMpAnimationDuration(seconds);
    update();
}

void ImageMorphingView::setCircularProgressBarRadius(double radius) {
    _circularProgressBarRadius = radius;
    _progressionLayer->setCpRadius(radius);
    update();
}

void ImageMorphingView::setCircularProgressBarInnerTrackColor(const QColor& color) {
    _innerTrackColor = color;
    _progressionLayer->setCpInnerTrackColor(color);
    update();
}

void ImageMorphingView::setCircularProgressBarOuterTrackColor(const QColor& color) {
    _outerTrackColor = color;
    _progressionLayer->setCpOuterTrackColor(color);
    update();
}

void ImageMorphingView::setCircularProgressBarLineWidth(double width) {
    _circularProgressBarLineWidth = width;
    _progressionLayer->setCpLineWidth(width);
    update();
}

void ImageMorphingView::setCircularProgressBarAnimationDuration(double seconds) {
    _circularProgressBarAnimationDuration = seconds;
    _progressionLayer->setCpAnimationDuration(seconds);
    update();
}

void ImageMorphingView::setIconMorphingImageFrom(const QImage& image) {
    _imageFrom = image;
    // There is no update() here: the repaint is left to the layer's change callback.
    _fromLayer.setValue("contents", image);
}

void ImageMorphingView::setIconMorphingImageTo(const QImage& image) {
    _imageTo = image;
    _toLayer.setValue("contents", image);
}

void ImageMorphingView::paintPicture(QPainter& painter, const Layer& layer,
                                     const MaskProgressBar& mask) const {
    const QImage image = layer.value("contents").value<QImage>();
    const QRectF frame = layer.value("frame").toRectF();
    const double opacity = std::clamp(layer.presentationValue("opacity").toDouble(), 0.0, 1.0);
    if (image.isNull() || frame.isEmpty() || opacity <= 0) {
        return;
    }
    // The picture and its wedge are composed off screen, then drawn with the layer's opacity.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The image is sized in device pixels but painted in logical units: a 100 by 50 frame at ratio
    // 2 gives 200 by 100 pixels. The same ratio on the mask image keeps the two aligned.
    QImage composed((frame.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    composed.setDevicePixelRatio(ratio);
    composed.fill(Qt::transparent);
    {
        QPainter p(&composed);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF local(QPointF(), frame.size());
        p.drawImage(
            quor::uikit::contentsRect(ContentsGravity::resizeAspect, image.deviceIndependentSize(), local),
            image);
        // DestinationIn keeps the picture only where the source has alpha. The wedge is therefore
        // drawn into a full-size image first: filling the path directly in this mode would leave
        // the pixels outside it untouched.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QPainterPath wedge = mask.presentedPath();
        wedge.setFillRule(Qt::WindingFill);
        QImage maskImage(composed.size(), QImage::Format_ARGB32_Premultiplied);
        maskImage.setDevicePixelRatio(ratio);
        maskImage.fill(Qt::transparent);
        {
            // The inner scope ends this painter before its image is drawn by the other one.
            QPainter m(&maskImage);
            m.setRenderHint(QPainter::Antialiasing);
            m.fillPath(wedge, mask.maskLayer().value("fillColor").value<QColor>());
        }
        p.drawImage(QPointF(), maskImage);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(frame.topLeft(), composed);
    painter.restore();
}

void ImageMorphingView::paintEvent(QPaintEvent* event) {
    // A new drawing rectangle re-applies the value (which changes nothing when it is the same).
    const QRect dirty = event->rect();
    if (_oldDirtyRect && *_oldDirtyRect != dirty) {
        setProgress(doubleValue());
    }
    _oldDirtyRect = dirty;
    // The comparison also keeps layoutLayers, which sets layer values and so can reach the repaint
    // callbacks, from running at every paint.
    if (_fromLayer.value("frame").toRectF() != imageRect() || _progressionLayer->frame() != ringRect()) {
        layoutLayers(); // a hidden widget hears of its new size only when shown
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPicture(painter, _fromLayer, *_maskToLayer);
    paintPicture(painter, _toLayer, *_maskFromLayer);
    painter.save();
    // The ring paints in its own coordinates, so its frame's corner is applied here.
    painter.translate(_progressionLayer->frame().topLeft());
    _progressionLayer->paint(painter);
    painter.restore();
}

} // namespace quor::uikit

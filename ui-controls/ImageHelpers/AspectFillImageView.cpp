/*
 * Places a picture inside a widget and paints it from values kept in a layer. Setters write
 * "contents" and "contentsGravity" into the layer, and the change callback given to it requests a
 * repaint. paintEvent reads the values back, gets the target rectangle from contentsRect and
 * composes background, picture and fade in an off-screen image before drawing that on the widget.
 * The fade stops live outside the layer, so setting them requests the repaint directly.
 */
#include "ui-controls/ImageHelpers/AspectFillImageView.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quor::uikit {

QRectF contentsRect(ContentsGravity gravity, const QSizeF& imageSize, const QRectF& bounds) {
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(imageSize.width()) || !finite(imageSize.height()) || !finite(bounds.width()) ||
        !finite(bounds.height()) || imageSize.width() <= 0 || imageSize.height() <= 0 ||
        bounds.width() <= 0 || bounds.height() <= 0) {
        return {};
    }
    if (gravity == ContentsGravity::resize) {
        return bounds;
    }
    const double sx = bounds.width() / imageSize.width();
    const double sy = bounds.height() / imageSize.height();
    // The larger factor covers the bounds, the smaller one stays inside them. A 200×100 image in
    // 100×100 bounds gives sx 0.5 and sy 1: filling uses 1 and yields 200×100 starting at x -50,
    // fitting uses 0.5 and yields 100×50 starting at y 25.
    const double scale = gravity == ContentsGravity::resizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size(imageSize.width() * scale, imageSize.height() * scale);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                  size.width(), size.height());
}

AspectFillImageView::AspectFillImageView(QWidget* parent) : QWidget(parent), _layer("imageView") {
    _layer.setOnChange([this] { update(); });
}

AspectFillImageView* AspectFillImageView::imageViewWithImage(const QImage& image, QWidget* parent) {
    auto* view = new AspectFillImageView(parent);
    view->setImage(image);
    return view;
}

void AspectFillImageView::setImage(const QImage& image) {
    // A null image is stored as an invalid QVariant, not as a QVariant holding an empty QImage.
    _layer.setValue(QStringLiteral("contents"), image.isNull() ? QVariant() : QVariant(image));
    _image = image;
    update();
}

void AspectFillImageView::aspectFill() {
    _layer.setValue(QStringLiteral("contentsGravity"), int(ContentsGravity::resizeAspectFill));
}

void AspectFillImageView::aspectFit() {
    _layer.setValue(QStringLiteral("contentsGravity"), int(ContentsGravity::resizeAspect));
}

ContentsGravity AspectFillImageView::contentsGravity() const {
    const QVariant gravity = _layer.value(QStringLiteral("contentsGravity"));
    return gravity.isValid() ? ContentsGravity(gravity.toInt()) : ContentsGravity::resize;
}

void AspectFillImageView::setFadeMask(QList<QPair<double, double>> stops) {
    _fade = std::move(stops);
    update();
}

void AspectFillImageView::paintEvent(QPaintEvent*) {
    const QRectF bounds = rect();
    if (bounds.width() < 1 || bounds.height() < 1) {
        return;
    }
    // The buffer is counted in device pixels while painting stays in widget coordinates: a 100×50
    // view at ratio 2 gets 200×100 pixels. Composing here also keeps the fade's composition mode
    // from acting on what is already painted beneath the view.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        // The enclosing scope ends this painter before the buffer is drawn on the widget.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QVariant background = _layer.presentationValue(QStringLiteral("backgroundColor"));
        if (background.isValid()) {
            painter.fillRect(bounds, background.value<QColor>());
        }
        const QImage contents = _layer.presentationValue(QStringLiteral("contents")).value<QImage>();
        if (!contents.isNull()) {
            painter.setClipRect(bounds);
            const QRectF target =
                uikit::contentsRect(contentsGravity(), contents.deviceIndependentSize(), bounds);
            if (!target.isEmpty()) {
                painter.drawImage(target, contents);
            }
        }
        if (!_fade.isEmpty()) {
            QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
            for (const auto& [location, alpha] : _fade) {
                gradient.setColorAt(location, QColor::fromRgbF(0, 0, 0, float(alpha)));
            }
            // DestinationIn multiplies what is already drawn by the gradient's alpha and ignores
            // its colour, so background and picture fade together; alpha 0.5 leaves half their
            // opacity. It must come after both of them.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(bounds, gradient);
        }
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
}

} // namespace quor::uikit

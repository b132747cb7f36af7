/*
 * Passes the view's properties on to its layer and relays the layer's needs to Qt. Changes of
 * text, font and kerning are measured before and after so that layouts hear of a new size. A font
 * set through QWidget arrives by way of changeEvent, and painting goes straight to the layer.
 */
#include "core/Views/NumberScrollView.h"

#include "core/Views/DefaultImageCache.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>

namespace quor {

NumberScrollView::NumberScrollView(QWidget* parent) : QWidget(parent), _layer(new NumberScrollLayer(this)) {
    connect(_layer, &NumberScrollLayer::displayNeeded, this, qOverload<>(&QWidget::update));
    // The layer gets this font through changeEvent, so the layer must exist before this call.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(48);
    setFont(font);
    updateImageCache();
}

void NumberScrollView::setText(const QString& text) {
    checkingIntrinsicSize([&] { _layer->setText(text); });
}

void NumberScrollView::setText(const QString& text, bool animated, std::function<void()> completion) {
    setText(text);
    if (!animated) {
        if (completion) {
            completion();
        }
        return;
    }
    _layer->animate(std::move(completion));
}

void NumberScrollView::setFontSize(qreal size) {
    // The negated comparison also rejects NaN, which a plain size <= 0 would let through.
    if (!(size > 0) || !std::isfinite(size)) {
        return;
    }
    QFont sized = font();
    sized.setPointSizeF(size);
    setFont(sized);
}

void NumberScrollView::setFont(const QFont& font, const QColor& textColor) {
    checkingIntrinsicSize([&] { _layer->setFont(font, textColor); });
    // Keeps the widget's own font in step; the layer already has it, so this changes nothing more.
    QWidget::setFont(font);
}

void NumberScrollView::setKerning(qreal numeric, qreal alpha) {
    checkingIntrinsicSize([&] { _layer->setKerning(numeric, alpha); });
}

void NumberScrollView::setTextColor(const QColor& color) {
    // A colour cannot alter the content's size, so no size check is needed.
    _layer->setTextColor(color);
}

void NumberScrollView::setImageCachePolicy(ImageCachePolicy policy) {
    _imageCachePolicy = std::move(policy);
    updateImageCache();
}

void NumberScrollView::updateImageCache() {
    switch (_imageCachePolicy.kind()) {
    case ImageCachePolicy::Kind::never:
        _layer->setImageCache(nullptr);
        break;
    case ImageCachePolicy::Kind::global:
        _layer->setImageCache(DefaultImageCache::shared());
        break;
    case ImageCachePolicy::Kind::custom:
        _layer->setImageCache(_imageCachePolicy.cache());
        break;
    }
}

QSize NumberScrollView::sizeHint() const {
    // Rounds up so that a fractional width is not cut: 30.2 by 56 gives 31 by 56.
    const QSizeF size = _layer->boundingSize();
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void NumberScrollView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        checkingIntrinsicSize([&] { _layer->setFont(font()); });
    }
    QWidget::changeEvent(event);
}

void NumberScrollView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    _layer->paint(painter, QRectF(rect()));
}

// The change runs before this returns, so callers may capture their arguments by reference.
void NumberScrollView::checkingIntrinsicSize(const std::function<void()>& change) {
    const QSizeF before = _layer->boundingSize();
    change();
    if (_layer->boundingSize() != before) {
        updateGeometry();
    }
}

} // namespace quor

#pragma once

#include "core/Views/NumberScrollLayer.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quor {

// A view showing a short text (a count, a byte size, a time such as 12:30, a placeholder of dashes)
// whose digits roll when the text changes with animation. Its state and drawing live in its
// NumberScrollLayer; the view forwards its properties there, reports the layer's content size as
// its size hint and chooses the image cache the layer uses.
//
// The view's font (QWidget::font, set with setFont or by Qt's font propagation) is the layer's
// font; a new view uses the 48-point system font. A new view draws its images without a cache
// until its imageCachePolicy is changed.
class NumberScrollView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(double animationDuration READ animationDuration WRITE setAnimationDuration)

public:
    // Where the layer's images are shared: a cache given by the caller, none, or the process's
    // shared DefaultImageCache.
    class ImageCachePolicy {
    public:
        enum class Kind { custom, never, global };

        static ImageCachePolicy custom(std::shared_ptr<NumberScrollLayerImageCache> cache) {
            return ImageCachePolicy(Kind::custom, std::move(cache));
        }
        static ImageCachePolicy never() { return ImageCachePolicy(Kind::never, nullptr); }
        static ImageCachePolicy global() { return ImageCachePolicy(Kind::global, nullptr); }

        Kind kind() const { return _kind; }
        // The cache a `custom` policy carries.
        const std::shared_ptr<NumberScrollLayerImageCache>& cache() const { return _cache; }

    private:
        ImageCachePolicy(Kind kind, std::shared_ptr<NumberScrollLayerImageCache> cache)
            : _kind(kind), _cache(std::move(cache)) {}

        Kind _kind;
        std::shared_ptr<NumberScrollLayerImageCache> _cache;
    };

    explicit NumberScrollView(QWidget* parent = nullptr);

    NumberScrollLayer& layer() { return *_layer; }
    const NumberScrollLayer& layer() const { return *_layer; }

    QString text() const { return _layer->text(); }
    void setText(const QString& text);
    // Sets the text; with `animated` the digit columns roll to it and `completion` runs when they
    // have finished, otherwise `completion` runs before this returns.
    void setText(const QString& text, bool animated, std::function<void()> completion = {});

    qreal fontSize() const { return _layer->fontSize(); }
    void setFontSize(qreal size);
    using QWidget::setFont;
    // Stores the colour as it is, then sets the font.
    void setFont(const QFont& font, const QColor& textColor);
    void setKerning(qreal numeric, qreal alpha);

    QColor textColor() const { return _layer->textColor(); }
    void setTextColor(const QColor& color);

    double animationDuration() const { return _layer->animationDuration(); }
    void setAnimationDuration(double seconds) { _layer->setAnimationDuration(seconds); }
    QEasingCurve animationCurve() { return _layer->animationCurve(); }
    void setAnimationCurve(const QEasingCurve& curve) { _layer->setAnimationCurve(curve); }
    NumberScrollLayer::AnimationDirection animationDirection() const { return _layer->animationDirection(); }
    void setAnimationDirection(NumberScrollLayer::AnimationDirection direction) {
        _layer->setAnimationDirection(direction);
    }

    const ImageCachePolicy& imageCachePolicy() const { return _imageCachePolicy; }
    void setImageCachePolicy(ImageCachePolicy policy);
    void updateImageCache();

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs `change` and tells the layout system when the content's size changed with it.
    void checkingIntrinsicSize(const std::function<void()>& change);

    ImageCachePolicy _imageCachePolicy = ImageCachePolicy::never();
    NumberScrollLayer* _layer;
};

} // namespace quor

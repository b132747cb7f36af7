#pragma once

#include "core/Views/DigitImageRenderer.h"
#include "core/Views/NumberScrollLayerImageCache.h"
#include "core/Views/NumberScrollLayout.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QVariantAnimation;

namespace quor {

class DefaultImageCache;

// The state and drawing of a number scroll view: a short text in which every decimal digit is a
// column cut out of a vertical strip of the digits 0 to 9 and every other character an image of
// its own. Changing the text can be animated: every digit column rolls through ten digits and
// stops on its new digit, the columns finishing one after another from left to right.
//
// The layer keeps one content layer per character of its text and reuses those whose kind and
// contents still match when the text changes, so a change of 123 to 124 only moves offsets. The
// images come from (and go to) an image cache, so that every layer with the same font, colours and
// background shares one strip. It paints itself into a QPainter; the view that hosts it repaints
// on displayNeeded().
//
// Main thread only, like the view. The rolls are Qt animations owned by the layer: destroying it
// stops and deletes them (their completion is then not called).
class NumberScrollLayer : public QObject {
    Q_OBJECT

public:
    using AnimationDirection = NumberScrollAnimationDirection;
    using DefaultImageCache = quor::DefaultImageCache;

    static constexpr int repetitions = 2;

    // The direction of a stored raw value (forward = 0, backward = 1); nothing for another value.
    static std::optional<AnimationDirection> animationDirection(int rawValue);

    // Cubic Bézier timing with control points (0, 0) and (0.1, 1.0): fast at first, settling slowly.
    static QEasingCurve defaultAnimationCurve();

    struct RollTransaction;

    // What shows one character. A digit column shows one cell of the digit strip (`contents`)
    // through its frame, starting `boundsOriginY` down the strip; any other character shows its
    // image in a frame of the image's size.
    struct ContentLayer {
        // "digits" for a digit column, the character's text for any other character.
        QString myContents;
        bool verticallyCenteredColon = false;
        QRectF frame;
        qreal boundsOriginY = 0;
        QImage contents;
        // The running roll of a digit column (owned by the layer), and the change it belongs to.
        QVariantAnimation* scroll = nullptr;
        std::shared_ptr<RollTransaction> scrollTransaction;

        bool isDigitColumn() const;
        // Where the column looks now: the roll's current value while it runs, else boundsOriginY.
        qreal presentedBoundsOriginY() const;
    };

    // A layer using the process's shared image cache.
    explicit NumberScrollLayer(QObject* parent = nullptr);
    explicit NumberScrollLayer(std::shared_ptr<NumberScrollLayerImageCache> imageCache,
                               QObject* parent = nullptr);
    ~NumberScrollLayer() override;

    NumberScrollLayer(const NumberScrollLayer&) = delete;
    NumberScrollLayer& operator=(const NumberScrollLayer&) = delete;

    // The cache images are looked up in and stored to; none means every image is drawn afresh.
    // Setting it relinquishes every image held; the images shown stay until they are replaced.
    const std::shared_ptr<NumberScrollLayerImageCache>& imageCache() const { return _imageCache; }
    void setImageCache(std::shared_ptr<NumberScrollLayerImageCache> imageCache);

    const QString& text() const { return _text; }
    void setText(const QString& text);

    // Always stored as its monospaced-digit variant.
    const QFont& font() const { return _font; }
    void setFont(const QFont& font);
    // Stores the colour as it is (no refresh), then sets the font.
    void setFont(const QFont& font, const QColor& textColor);
    qreal fontSize() const;
    // Does nothing when no font of that size can be made (not a positive, finite size).
    void setFontSize(qreal size);

    const QColor& textColor() const { return _textColor; }
    void setTextColor(const QColor& color);

    // Extra horizontal advance after each digit column and after each other character.
    qreal numericKerning() const { return _numericKerning; }
    void setNumericKerning(qreal kerning);
    qreal alphaKerning() const { return _alphaKerning; }
    void setAlphaKerning(qreal kerning);
    void setKerning(qreal numeric, qreal alpha);

    // Filled behind the content; an opaque one is also drawn into the images.
    const std::optional<QColor>& backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const std::optional<QColor>& color);

    // Total length of an animated change, in seconds.
    double animationDuration() const { return _animationDuration; }
    void setAnimationDuration(double seconds) { _animationDuration = seconds; }
    QEasingCurve animationCurve();
    void setAnimationCurve(const QEasingCurve& curve) { _animationCurve = curve; }
    AnimationDirection animationDirection() const { return _animationDirection; }
    void setAnimationDirection(AnimationDirection direction) { _animationDirection = direction; }

    // The cache boxes this layer holds (each relinquished once by the matching relinquish).
    const std::shared_ptr<ImageBox>& cachedDigitsImageBox() const { return _cachedDigitsImageBox; }
    const std::vector<std::shared_ptr<ImageBox>>& cachedCharacterImageBoxes() const {
        return _cachedCharacterImageBoxes;
    }
    void relinquishCharacterImages();
    void relinquishDigitsImage();

    // The digit strip, built (or fetched from the cache) on first use after a relinquish.
    QImage digitsImage();
    // One cell of the strip.
    QSizeF digitSize();
    TextAttributes textAttributes(const QFont& font) const;
    QImage characterImage(const QString& character, const QFont& font);
    QImage makeDigitsImage(const QFont& font);

    const std::vector<std::shared_ptr<ContentLayer>>& contentLayers() const { return _contentLayers; }
    // The size of the laid-out content: the sum of the widths by the tallest height.
    QSizeF boundingSize() const { return _boundingSize; }

    // Gives the existing content layers fresh images without moving them; lays out anew when the
    // content layers no longer match the text.
    void refreshContents();
    void layoutContentLayers();
    // Puts every digit column on its digit's first copy in the strip.
    void updateDigitOffsets();
    QRectF scrolledDigitRect(int digit);

    // Rolls every digit column through ten digits to its digit. `completion`, if any, is called
    // once, from the event loop, after every roll of this change has ended or been stopped by a
    // later change; at once when the duration is 0 or no column rolls; never when the layer is
    // destroyed first.
    void animate(std::function<void()> completion = {});

    // Paints the background and the content layers, the content's top left at `bounds`' top left.
    void paint(QPainter& painter, const QRectF& bounds) const;

signals:
    // Something painted changed.
    void displayNeeded();

private:
    QString className() const;
    std::optional<QColor> opaqueBackgroundColor() const;
    qreal imageDevicePixelRatio() const;
    void relinquishAllImages();
    void rebuildContentLayers();
    void removeAnimations(ContentLayer& layer, bool reportCompletion = true);
    void startScroll(const std::shared_ptr<ContentLayer>& layer, const NumberScrollLayout::Roll& roll,
                     double seconds, const std::shared_ptr<RollTransaction>& transaction);
    void scrollFinished(const std::weak_ptr<ContentLayer>& layer, QVariantAnimation* animation);

    std::shared_ptr<NumberScrollLayerImageCache> _imageCache;
    QString _text;
    std::shared_ptr<ImageBox> _cachedDigitsImageBox;
    std::vector<std::shared_ptr<ImageBox>> _cachedCharacterImageBoxes;
    QColor _textColor = Qt::black;
    qreal _numericKerning = 0;
    qreal _alphaKerning = 0;
    QFont _font;
    std::optional<QColor> _backgroundColor;
    double _animationDuration = 1.0;
    std::optional<QEasingCurve> _animationCurve;
    AnimationDirection _animationDirection = AnimationDirection::forward;
    std::optional<QImage> _digitsImage;
    std::vector<std::shared_ptr<ContentLayer>> _contentLayers;
    QSizeF _boundingSize{0, 0};
};

} // namespace quor

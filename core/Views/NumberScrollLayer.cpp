/*
 * Turns a text into a row of content layers, gets their images through the cache, rolls the digit
 * columns and paints the result. setText() lays the columns out first and then puts the digits at
 * rest on their new values; a roll starts when animate() is called after that. Setters that change
 * the look give the held images back before storing the new value, so that later drawing cannot
 * pick up an old strip. A roll keeps its column's final offset in the column itself, while the
 * running Qt animation supplies the position that is painted. Rolls of one change share a
 * transaction, which counts them down to the completion.
 */
#include "core/Views/NumberScrollLayer.h"

#include "core/Views/DefaultImageCache.h"
#include "core/Views/FontExtensions.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quor {

namespace {

// Marks a digit column in `myContents`. The layout stores a single grapheme there for other
// characters, so this word cannot clash with one.
const QString digitsContents = QStringLiteral("digits");

} // namespace

// The rolls started by one text change and what to call when the last of them has ended.
struct NumberScrollLayer::RollTransaction {
    // Moved out with std::exchange before it is called or queued, so it runs at most once.
    std::function<void()> completion;
    // Rolls still to end: raised in startScroll(), lowered when a roll finishes or is removed with
    // reporting on.
    int pending = 0;
};

bool NumberScrollLayer::ContentLayer::isDigitColumn() const {
    return myContents == digitsContents;
}

// animate() stores the final offset in `boundsOriginY` before the roll starts, so while it runs
// only the animation knows where the column is.
qreal NumberScrollLayer::ContentLayer::presentedBoundsOriginY() const {
    return scroll ? scroll->currentValue().toReal() : boundsOriginY;
}

std::optional<NumberScrollLayer::AnimationDirection> NumberScrollLayer::animationDirection(int rawValue) {
    switch (rawValue) {
    case 0:
        return AnimationDirection::forward;
    case 1:
        return AnimationDirection::backward;
    default:
        return std::nullopt;
    }
}

QEasingCurve NumberScrollLayer::defaultAnimationCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The third point is the end of the segment. An easing spline has to end at (1, 1), or the
    // roll would not arrive at its end value.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.1, 1.0), QPointF(1, 1));
    return curve;
}

NumberScrollLayer::NumberScrollLayer(QObject* parent)
    : NumberScrollLayer(DefaultImageCache::shared(), parent) {}

NumberScrollLayer::NumberScrollLayer(std::shared_ptr<NumberScrollLayerImageCache> imageCache, QObject* parent)
    : QObject(parent), _imageCache(std::move(imageCache)) {
    // The font is set directly, not through setFont(): there is no text yet, so nothing has to be
    // laid out or given back.
    QFont systemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    systemFont.setPointSizeF(12);
    _font = withMonospacedDigits(systemFont);
}

NumberScrollLayer::~NumberScrollLayer() {
    // A destroyed layer leaves nothing running, and gives its images back so that the cache can
    // drop those nobody else shows.
    for (const auto& layer : _contentLayers) {
        removeAnimations(*layer, false);
    }
    relinquishAllImages();
}

void NumberScrollLayer::setImageCache(std::shared_ptr<NumberScrollLayerImageCache> imageCache) {
    // The boxes held belong to the old cache. Dropping the strip as well makes the next
    // digitsImage() look in the new one.
    relinquishCharacterImages();
    relinquishDigitsImage();
    _imageCache = std::move(imageCache);
}

void NumberScrollLayer::setText(const QString& text) {
    if (text == _text) {
        return;
    }
    _text = text;
    // The columns must exist before their offsets can be set. Going from "59" to "60" keeps both
    // columns and moves them to cells 6 and 0 at once, without a roll.
    layoutContentLayers();
    updateDigitOffsets();
}

void NumberScrollLayer::setFont(const QFont& font) {
    // Compared after conversion, because `_font` holds the converted variant; the font as passed
    // could differ from it although nothing changes.
    const QFont variant = withMonospacedDigits(font);
    if (variant == _font) {
        return;
    }
    // Given back first, as rebuilding fetches an image for each new character and keeps one more
    // box each time. The columns are rebuilt, not reused, because the reuse test in
    // layoutContentLayers() does not look at the font or the cell size.
    relinquishAllImages();
    _font = variant;
    if (!_text.isEmpty()) {
        rebuildContentLayers();
    }
}

void NumberScrollLayer::setFont(const QFont& font, const QColor& textColor) {
    _textColor = textColor;
    setFont(font);
}

qreal NumberScrollLayer::fontSize() const {
    // A font sized in pixels reports -1 as its point size; QFontInfo then gives the size of the
    // font actually used.
    if (_font.pointSizeF() > 0) {
        return _font.pointSizeF();
    }
    return QFontInfo(_font).pointSizeF();
}

void NumberScrollLayer::setFontSize(qreal size) {
    // Written as a negated comparison so that NaN is rejected too; `size <= 0` would let it
    // through.
    if (!(size > 0) || !std::isfinite(size)) {
        return;
    }
    QFont font = _font;
    font.setPointSizeF(size);
    setFont(font);
}

void NumberScrollLayer::setTextColor(const QColor& color) {
    if (color == _textColor) {
        return;
    }
    // Drops the remembered strip too, so that refreshContents() draws one in the new colour. The
    // columns and their frames stay, and running rolls go on.
    relinquishAllImages();
    _textColor = color;
    if (!_text.isEmpty()) {
        refreshContents();
    }
}

void NumberScrollLayer::setNumericKerning(qreal kerning) {
    if (kerning == _numericKerning) {
        return;
    }
    // Kerning moves columns without altering their images, but the rebuild fetches the images
    // again, so the boxes held so far are given back first. Rolls in progress are stopped.
    relinquishAllImages();
    _numericKerning = kerning;
    if (!_text.isEmpty()) {
        rebuildContentLayers();
    }
}

void NumberScrollLayer::setAlphaKerning(qreal kerning) {
    if (kerning == _alphaKerning) {
        return;
    }
    relinquishAllImages();
    _alphaKerning = kerning;
    if (!_text.isEmpty()) {
        rebuildContentLayers();
    }
}

// Both values are stored before a single rebuild; calling the two separate setters could lay the
// text out twice.
void NumberScrollLayer::setKerning(qreal numeric, qreal alpha) {
    if (numeric == _numericKerning && alpha == _alphaKerning) {
        return;
    }
    relinquishAllImages();
    _numericKerning = numeric;
    _alphaKerning = alpha;
    if (!_text.isEmpty()) {
        rebuildContentLayers();
    }
}

void NumberScrollLayer::setBackgroundColor(const std::optional<QColor>& color) {
    const bool unchanged = color == _backgroundColor;
    _backgroundColor = color;
    if (unchanged) {
        return;
    }
    // The images may contain the old background, so they are fetched again. With a translucent
    // colour or none they are made without a background, and the fill in paint() shows behind
    // them.
    relinquishAllImages();
    refreshContents();
    emit displayNeeded();
}

QEasingCurve NumberScrollLayer::animationCurve() {
    if (!_animationCurve) {
        _animationCurve = defaultAnimationCurve();
    }
    return *_animationCurve;
}

// The same box can be in the list more than once. With a cache that keeps its entries, "1:2:3"
// gets the colon from a miss and then from a hit, so its box is kept twice and has to be
// relinquished twice.
void NumberScrollLayer::relinquishCharacterImages() {
    for (const auto& box : _cachedCharacterImageBoxes) {
        box->relinquish();
    }
    _cachedCharacterImageBoxes.clear();
}

void NumberScrollLayer::relinquishDigitsImage() {
    if (_cachedDigitsImageBox) {
        _cachedDigitsImageBox->relinquish();
    }
    _cachedDigitsImageBox.reset();
    // Without this, digitsImage() would go on returning the old strip. Columns keep showing it
    // meanwhile, as they hold their own QImage.
    _digitsImage.reset();
}

void NumberScrollLayer::relinquishAllImages() {
    relinquishCharacterImages();
    relinquishDigitsImage();
}

// Remembers the strip, so repeated calls do not acquire the box again. digitSize() and
// scrolledDigitRect() come through here too, so merely measuring a cell can draw the strip.
QImage NumberScrollLayer::digitsImage() {
    if (!_digitsImage) {
        _digitsImage = makeDigitsImage(_font);
    }
    return *_digitsImage;
}

QSizeF NumberScrollLayer::digitSize() {
    return NumberScrollLayout::digitSize(digitsImage().deviceIndependentSize());
}

TextAttributes NumberScrollLayer::textAttributes(const QFont& font) const {
    return DigitImageRenderer::textAttributes(font, _textColor);
}

QImage NumberScrollLayer::makeDigitsImage(const QFont& font) {
    const QString key = className() + QStringLiteral(".digits");
    const std::optional<QColor> background = opaqueBackgroundColor();
    if (_imageCache) {
        if (auto box = _imageCache->image(key, font, _textColor, background, std::nullopt)) {
            // A box held before is replaced without a relinquish: only the relinquish operations
            // give boxes back.
            _cachedDigitsImageBox = box;
            return box->acquire();
        }
    }
    // NumberScrollLayout::digitSize() takes a twentieth of the strip's height as one cell, so
    // `repetitions` has to stay 2 for the cells to fit.
    QImage image = DigitImageRenderer::digitStrip(textAttributes(font), background, repetitions,
                                                  imageDevicePixelRatio());
    if (_imageCache) {
        _cachedDigitsImageBox =
            _imageCache->cacheImage(image, key, font, _textColor, background, std::nullopt);
    }
    return image;
}

// The font is part of the lookup, so a centred colon, which is asked for with the alternate font,
// gets an entry apart from the plain colon although their keys are equal.
QImage NumberScrollLayer::characterImage(const QString& character, const QFont& font) {
    const QString key = className() + QStringLiteral(".characters.") + character;
    const std::optional<QColor> background = opaqueBackgroundColor();
    if (_imageCache) {
        if (auto box = _imageCache->image(key, font, _textColor, background, std::nullopt)) {
            _cachedCharacterImageBoxes.push_back(box);
            return box->acquire();
        }
    }
    // Takes the height of a digit cell, so the digit strip may be built here first, even for a
    // text without digits.
    QImage image = DigitImageRenderer::characterImage(character, textAttributes(font), digitSize().height(),
                                                      background, imageDevicePixelRatio());
    if (_imageCache) {
        _cachedCharacterImageBoxes.push_back(
            _imageCache->cacheImage(image, key, font, _textColor, background, std::nullopt));
    }
    return image;
}

// Pairs characters and columns by index, which needs equal counts; otherwise everything is laid
// out again. Frames, offsets and rolls are left alone, so this suits changes of colour but not of
// font.
void NumberScrollLayer::refreshContents() {
    const QStringList characters = NumberScrollLayout::characters(_text);
    if (static_cast<qsizetype>(_contentLayers.size()) != characters.size()) {
        layoutContentLayers();
        updateDigitOffsets();
        return;
    }
    for (qsizetype index = 0; index < characters.size(); ++index) {
        ContentLayer& layer = *_contentLayers[static_cast<std::size_t>(index)];
        if (layer.isDigitColumn()) {
            layer.contents = digitsImage();
        } else {
            const bool centered = NumberScrollLayout::isVerticallyCenteredColon(index, characters);
            layer.contents =
                characterImage(characters[index], centered ? withSystemAlternates(_font) : _font);
        }
    }
    emit displayNeeded();
}

// Compares old and new columns by position. From "9:59" to "10:00", the columns at 0 and 3 stay
// digit columns and are reused, 1 turns from a colon into a digit column, 2 from a digit column
// into a colon, and 4 is new. The offsets of new digit columns are still 0 afterwards, so
// updateDigitOffsets() or animate() has to follow.
void NumberScrollLayer::layoutContentLayers() {
    const QSizeF cell = digitSize();
    const QStringList characters = NumberScrollLayout::characters(_text);
    std::vector<std::shared_ptr<ContentLayer>> layers;
    layers.reserve(static_cast<std::size_t>(characters.size()));

    for (qsizetype index = 0; index < characters.size(); ++index) {
        const QString& character = characters[index];
        std::shared_ptr<ContentLayer> old;
        if (static_cast<std::size_t>(index) < _contentLayers.size()) {
            old = _contentLayers[static_cast<std::size_t>(index)];
        }
        std::shared_ptr<ContentLayer> layer;
        if (NumberScrollLayout::digitValue(character)) {
            if (old && old->isDigitColumn()) {
                // The column is kept with its strip, but a roll towards the old digit must not go
                // on.
                removeAnimations(*old);
                layer = old;
            } else {
                if (old) {
                    removeAnimations(*old);
                }
                layer = std::make_shared<ContentLayer>();
                layer->myContents = digitsContents;
                layer->contents = digitsImage();
                // The frame is one cell high and acts as the window through which paint() shows
                // the much taller strip.
                layer->frame = QRectF(QPointF(0, 0), cell);
            }
        } else {
            const bool centered = NumberScrollLayout::isVerticallyCenteredColon(index, characters);
            // The same colon can need another image when its neighbours change: from "a:5" to
            // "1:5" it becomes centred.
            if (old && old->myContents == character && old->verticallyCenteredColon == centered) {
                removeAnimations(*old);
                layer = old;
            } else {
                if (old) {
                    removeAnimations(*old);
                }
                layer = std::make_shared<ContentLayer>();
                layer->myContents = character;
                layer->verticallyCenteredColon = centered;
                layer->contents = characterImage(character, centered ? withSystemAlternates(_font) : _font);
                layer->frame = QRectF(QPointF(0, 0), layer->contents.deviceIndependentSize());
            }
        }
        layers.push_back(std::move(layer));
    }
    // Columns beyond the end of a shorter text. The layer owns their animations, so these would
    // run on after the columns are gone, and scrollFinished() could no longer count them down for
    // the completion.
    for (std::size_t index = layers.size(); index < _contentLayers.size(); ++index) {
        removeAnimations(*_contentLayers[index]);
    }

    std::vector<NumberScrollLayout::Column> columns;
    columns.reserve(layers.size());
    for (const auto& layer : layers) {
        columns.push_back({layer->frame.size(), layer->isDigitColumn()});
    }
    const NumberScrollLayout::Placement placement =
        NumberScrollLayout::place(columns, _numericKerning, _alphaKerning);
    for (std::size_t index = 0; index < layers.size(); ++index) {
        // Tops are aligned at 0; only the x position comes from the placement.
        layers[index]->frame.moveTopLeft(QPointF(placement.xs[index], 0));
    }
    _contentLayers = std::move(layers);
    _boundingSize = placement.boundingSize;
    emit displayNeeded();
}

// With cells 20 high, "123" gives the offsets 20, 40 and 60. A running roll is not stopped, and
// its value still decides what is painted until it ends.
void NumberScrollLayer::updateDigitOffsets() {
    const qreal cellHeight = digitSize().height();
    const QStringList characters = NumberScrollLayout::characters(_text);
    for (qsizetype index = 0; index < characters.size(); ++index) {
        // This can be called when there are fewer columns than characters; the extra characters
        // are then passed over.
        if (static_cast<std::size_t>(index) >= _contentLayers.size()) {
            break;
        }
        if (auto digit = NumberScrollLayout::digitValue(characters[index])) {
            _contentLayers[static_cast<std::size_t>(index)]->boundsOriginY =
                NumberScrollLayout::firstCopyOffset(*digit, cellHeight);
        }
    }
    emit displayNeeded();
}

QRectF NumberScrollLayer::scrolledDigitRect(int digit) {
    return NumberScrollLayout::scrolledDigitRect(digit, digitsImage().deviceIndependentSize());
}

void NumberScrollLayer::animate(std::function<void()> completion) {
    const double duration = _animationDuration;
    // Also catches NaN and negative durations. The columns stay at the offsets they already have,
    // and the completion is called directly.
    if (!(duration > 0) || !std::isfinite(duration)) {
        if (completion) {
            completion();
        }
        return;
    }
    const QSizeF stripSize = digitsImage().deviceIndependentSize();
    const QStringList characters = NumberScrollLayout::characters(_text);
    // Every character takes a time slot, not just the digits. For "1:23" in 1 second the slots end
    // at 0.4, 0.6, 0.8 and 1.0 s; the colon's 0.6 goes unused, so the digits stop at 0.4, 0.8 and
    // 1.0 s.
    const std::vector<double> durations = NumberScrollLayout::rollDurations(duration, _contentLayers.size());
    auto transaction = std::make_shared<RollTransaction>();
    transaction->completion = std::move(completion);

    for (qsizetype index = 0; index < characters.size(); ++index) {
        const auto position = static_cast<std::size_t>(index);
        const auto digit = NumberScrollLayout::digitValue(characters[index]);
        if (!digit || position >= _contentLayers.size() || !_contentLayers[position]->isDigitColumn()) {
            continue;
        }
        const auto& layer = _contentLayers[position];
        const NumberScrollLayout::Roll roll =
            NumberScrollLayout::roll(*digit, stripSize, _animationDirection);
        // A new roll of a column replaces the one it may still be running.
        removeAnimations(*layer);
        // Stored before the start, so that when the roll ends and its animation is let go, paint()
        // finds the column in the same place and nothing jumps.
        layer->boundsOriginY = roll.to;
        startScroll(layer, roll, durations[position], transaction);
    }

    // No roll started, so nothing would ever count down to the completion.
    if (transaction->pending == 0 && transaction->completion) {
        std::exchange(transaction->completion, {})();
    }
    emit displayNeeded();
}

void NumberScrollLayer::paint(QPainter& painter, const QRectF& bounds) const {
    // Filled before the translation, as `bounds` is in the painter's own coordinates.
    if (_backgroundColor) {
        painter.fillRect(bounds, *_backgroundColor);
    }
    painter.save();
    painter.translate(bounds.topLeft());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& layer : _contentLayers) {
        if (layer->contents.isNull()) {
            continue;
        }
        if (layer->isDigitColumn()) {
            painter.save();
            // Hides the rest of the strip. Intersecting keeps a clip set by the caller, and the
            // inner save and restore stop this clip from affecting the next column.
            painter.setClipRect(layer->frame, Qt::IntersectClip);
            // Moves the strip up by the offset: at offset 60 with cells 20 high it is drawn from y
            // = -60, so the cell of digit 3 falls into the frame.
            painter.drawImage(QPointF(layer->frame.x(), layer->frame.y() - layer->presentedBoundsOriginY()),
                              layer->contents);
            painter.restore();
        } else {
            painter.drawImage(layer->frame.topLeft(), layer->contents);
        }
    }
    painter.restore();
}

QString NumberScrollLayer::className() const {
    // The type's own name, as the cache keys of subclasses must differ from those of this class.
    const QString qualified = QString::fromLatin1(metaObject()->className());
    // "quor::NumberScrollLayer" becomes "NumberScrollLayer". A subclass needs Q_OBJECT to report a
    // name of its own here.
    const qsizetype separator = qualified.lastIndexOf(QLatin1String("::"));
    return separator < 0 ? qualified : qualified.mid(separator + 2);
}

// A translucent colour is left out of the images because paint() already fills with it; drawn in
// both places it would be blended twice.
std::optional<QColor> NumberScrollLayer::opaqueBackgroundColor() const {
    if (_backgroundColor && _backgroundColor->alphaF() == 1.0f) {
        return _backgroundColor;
    }
    return std::nullopt;
}

qreal NumberScrollLayer::imageDevicePixelRatio() const {
    // Images are shared between views on any screen, so they are drawn for the sharpest one.
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Clearing the columns leaves layoutContentLayers() nothing to reuse, so all images and frames are
// made anew. The rolls are stopped first, while the columns still point to them. Digits then stand
// at rest on their first copy.
void NumberScrollLayer::rebuildContentLayers() {
    for (const auto& layer : _contentLayers) {
        removeAnimations(*layer);
    }
    _contentLayers.clear();
    layoutContentLayers();
    updateDigitOffsets();
}

// Stops and deletes a column's roll, and does nothing if none is running. With reporting on, the
// roll counts as ended: a text change during a roll of three digits takes `pending` from 3 to 0
// and queues the completion once. The destructor turns reporting off.
void NumberScrollLayer::removeAnimations(ContentLayer& layer, bool reportCompletion) {
    QVariantAnimation* animation = std::exchange(layer.scroll, nullptr);
    std::shared_ptr<RollTransaction> transaction = std::move(layer.scrollTransaction);
    layer.scrollTransaction.reset();
    if (!animation) {
        return;
    }
    // Disconnected before stop(), so that no signal from it reaches scrollFinished(), which
    // handles rolls that end by themselves.
    QObject::disconnect(animation, nullptr, this, nullptr);
    animation->stop();
    delete animation;
    if (!reportCompletion || !transaction) {
        return;
    }
    if (--transaction->pending == 0 && transaction->completion) {
        // Removal happens in the middle of a layout; the completion may change this layer again,
        // so it runs after the current operation, from the event loop.
        QMetaObject::invokeMethod(this, std::exchange(transaction->completion, {}), Qt::QueuedConnection);
    }
}

void NumberScrollLayer::startScroll(const std::shared_ptr<ContentLayer>& layer,
                                    const NumberScrollLayout::Roll& roll, double seconds,
                                    const std::shared_ptr<RollTransaction>& transaction) {
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(roll.from);
    animation->setEndValue(roll.to);
    // At least a millisecond: a roll of no length would end inside start(), before the others of
    // its change have begun.
    animation->setDuration(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
    animation->setEasingCurve(animationCurve());
    layer->scroll = animation;
    layer->scrollTransaction = transaction;
    // Counted before start(), so the transaction cannot reach 0 while this roll is still to come.
    ++transaction->pending;
    connect(animation, &QVariantAnimation::valueChanged, this, &NumberScrollLayer::displayNeeded);
    // Weak, so that the connection does not keep a column alive after it has left the text.
    std::weak_ptr<ContentLayer> weakLayer = layer;
    connect(animation, &QAbstractAnimation::finished, this,
            [this, weakLayer, animation] { scrollFinished(weakLayer, animation); });
    animation->start();
}

void NumberScrollLayer::scrollFinished(const std::weak_ptr<ContentLayer>& weakLayer,
                                       QVariantAnimation* animation) {
    std::shared_ptr<RollTransaction> transaction;
    // The column may be gone, or may have another roll by now; its state is touched only if this
    // animation is still its current one.
    if (auto layer = weakLayer.lock(); layer && layer->scroll == animation) {
        // Cleared before displayNeeded(), so that a repaint reads the stored final offset and not
        // an animation about to be deleted.
        layer->scroll = nullptr;
        transaction = std::exchange(layer->scrollTransaction, {});
    }
    QObject::disconnect(animation, nullptr, this, nullptr);
    // This runs inside the animation's own signal, so it is deleted once that has returned.
    animation->deleteLater();
    emit displayNeeded();
    if (transaction && --transaction->pending == 0 && transaction->completion) {
        // From the event loop, not from inside the animation's signal: the completion may well
        // change the text again or destroy the view, and with it this animation.
        QMetaObject::invokeMethod(this, std::exchange(transaction->completion, {}), Qt::QueuedConnection);
    }
}

} // namespace quor

/*
 * Plays a Lottie animation by stepping a frame index with a timer and drawing that frame with
 * rlottie at each paint. setAnimationData comes first: without an animation, play does nothing and
 * painting leaves the view empty. The timer and setCurrentFrame only change the index and request
 * a repaint; the rendering itself is done in renderFrame.
 */
#include "ui-controls/Lottie/LottieAnimationView.h"

#include <QPainter>

#include <rlottie.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

namespace quor::uikit {
namespace {

// rlottie keys its parsed-model cache by this text; every view gets its own and the cache stays off.
std::string uniqueKey() {
    // The counter is atomic, so concurrent calls cannot receive the same number.
    static std::atomic<unsigned> counter{0};
    return "quor-lottie-" + std::to_string(counter.fetch_add(1));
}

} // namespace

LottieAnimationView::LottieAnimationView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&_timer, &QTimer::timeout, this, [this] { advance(); });
}

// Defined here because the header only declares rlottie::Animation, and unique_ptr needs the
// complete type to delete it.
LottieAnimationView::~LottieAnimationView() = default;

bool LottieAnimationView::setAnimationData(const QByteArray& json) {
    // Playback stops and the index returns to 0 before loading, so a position in the old animation
    // is never applied to the new one. Playing has to be started again by the caller.
    _timer.stop();
    _frame = 0;
    _animation = rlottie::Animation::loadFromData(json.toStdString(), uniqueKey(), "", false);
    // An animation without frames counts as unreadable, so a valid one has at least frame 0 to
    // show.
    if (_animation && _animation->totalFrame() == 0)
        _animation.reset();
    update();
    return isValid();
}

int LottieAnimationView::frameCount() const {
    return _animation ? static_cast<int>(_animation->totalFrame()) : 0;
}

double LottieAnimationView::frameRate() const {
    return _animation ? _animation->frameRate() : 0.0;
}

void LottieAnimationView::setCurrentFrame(int frame) {
    const int count = frameCount();
    _frame = count > 0 ? std::clamp(frame, 0, count - 1) : 0;
    update();
}

void LottieAnimationView::play() {
    if (!_animation)
        return;
    const double rate = frameRate() > 0 ? frameRate() : 30.0;
    // The interval is rounded to whole milliseconds: 60 frames per second give 17, the fallback
    // rate of 30 gives 33. The minimum of 1 keeps very high rates from producing a zero interval,
    // which would fire continuously.
    _timer.start(std::max(1, static_cast<int>(std::lround(1000.0 / rate))));
}

void LottieAnimationView::pause() {
    _timer.stop();
}

void LottieAnimationView::advance() {
    const int count = frameCount();
    if (count == 0)
        return;
    // Each tick moves exactly one frame, so late ticks slow the animation down instead of skipping
    // frames. With 90 frames, 89 is followed by 0.
    _frame = (_frame + 1) % count;
    update();
}

QImage LottieAnimationView::renderFrame(const QSize& size) const {
    // At least one pixel each way keeps the image from being null; an empty size of 0×50 returns a
    // transparent 1×50 image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!_animation || size.isEmpty())
        return image;
    // rlottie writes premultiplied ARGB32 words, the layout of this image format.
    rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(image.bits()),
                             static_cast<size_t>(image.width()), static_cast<size_t>(image.height()),
                             static_cast<size_t>(image.bytesPerLine()));
    // The call returns only when the frame is complete, so the image can be handed out at once.
    _animation->renderSync(static_cast<size_t>(_frame), surface);
    return image;
}

void LottieAnimationView::paintEvent(QPaintEvent*) {
    if (!_animation)
        return;
    const qreal ratio = devicePixelRatioF();
    // Rendering in device pixels keeps the vectors sharp on scaled screens; the ratio set next
    // brings the image back to the widget's size.
    QImage frame = renderFrame(size() * ratio);
    frame.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), frame);
}

} // namespace quor::uikit

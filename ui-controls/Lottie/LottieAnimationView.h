#pragma once

// A view that plays a Lottie (JSON vector) animation: frames are rendered by rlottie into an image
// of the view's size and painted; playing loops from the last frame back to the first. An animation
// that cannot be read leaves the view empty (`isValid()` false); nothing else fails.

#include <QByteArray>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace rlottie {
class Animation;
}

namespace quor::uikit {

class LottieAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit LottieAnimationView(QWidget* parent = nullptr);
    ~LottieAnimationView() override;

    // Reads the animation from its JSON text; false (and an empty view) when it is no animation.
    bool setAnimationData(const QByteArray& json);
    bool isValid() const { return _animation != nullptr; }

    int frameCount() const;
    double frameRate() const;
    int currentFrame() const { return _frame; }
    void setCurrentFrame(int frame);

    // Loops the animation from the current frame; `pause()` keeps the frame shown.
    void play();
    void pause();
    bool isPlaying() const { return _timer.isActive(); }

    // The current frame rendered at `size` (device pixels); a transparent image without animation.
    QImage renderFrame(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();

    std::unique_ptr<rlottie::Animation> _animation;
    QTimer _timer;
    int _frame = 0;
};

} // namespace quor::uikit

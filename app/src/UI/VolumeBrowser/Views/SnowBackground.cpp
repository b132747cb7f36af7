#include "app/src/UI/VolumeBrowser/Views/SnowBackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdint>

namespace quor {
namespace {

// A small fixed-seed generator: the flakes sit in the same places on every run and machine.
class Scatter {
public:
    double next() {
        _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(_state >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    std::uint64_t _state = 0x5eed5eedULL;
};

QImage drawSnowBackground() {
    constexpr int kWidth = 1200, kHeight = 800;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The sky: deep blue at the top, lighter towards the horizon.
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(16, 22, 38));
    sky.setColorAt(0.65, QColor(44, 58, 82));
    sky.setColorAt(1.0, QColor(70, 84, 106));
    painter.fillRect(image.rect(), sky);

    // Two snowy hills along the bottom.
    const auto hill = [&](double baseline, double crest, double shift, QColor top, QColor bottom) {
        QPainterPath path(QPointF(0, kHeight));
        path.lineTo(0, baseline);
        path.cubicTo(kWidth * (0.25 + shift), crest, kWidth * (0.55 + shift), baseline + 60, kWidth,
                     baseline - 20);
        path.lineTo(kWidth, kHeight);
        path.closeSubpath();
        QLinearGradient fill(0, crest, 0, kHeight);
        fill.setColorAt(0.0, top);
        fill.setColorAt(1.0, bottom);
        painter.fillPath(path, fill);
    };
    hill(640, 560, 0.0, QColor(150, 164, 186), QColor(96, 110, 134));
    hill(720, 650, 0.15, QColor(196, 206, 222), QColor(130, 144, 166));

    // Flakes: many small faint ones far away, fewer large soft ones close by.
    Scatter scatter;
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < 420; ++index) {
        const double x = scatter.next() * kWidth;
        const double y = scatter.next() * kHeight;
        const double near = scatter.next();
        const double radius = 0.8 + near * near * 3.2;
        const int alpha = static_cast<int>(70 + near * 150);
        QRadialGradient flake(QPointF(x, y), radius);
        flake.setColorAt(0.0, QColor(255, 255, 255, alpha));
        flake.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setBrush(flake);
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    painter.end();
    return image;
}

} // namespace

const QImage& snowBackgroundImage() {
    static const QImage image = drawSnowBackground();
    return image;
}

} // namespace quor

#pragma once

#include "ui-controls/Foundation/AnimationClock.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quor::uikit::testing {

// Installs a manual clock for the life of the scope; controls made inside it use that clock.
struct ManualClockScope {
    ManualAnimationClock clock;
    ManualClockScope() { setAnimationClock(&clock); }
    ~ManualClockScope() { setAnimationClock(nullptr); }
};

inline ::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 3) {
    if (actual.isValid() && std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance &&
        std::abs(actual.alpha() - expected.alpha()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// What `widget` paints, over a transparent background.
inline QImage renderTransparent(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A square image: opaque red in its left half, transparent in its right half.
inline QImage halfOpaqueImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size / 2; ++x) image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace quor::uikit::testing

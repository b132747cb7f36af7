#pragma once

#include "ui-controls/Foundation/AnimationClock.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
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
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString()
                                         << ", expected " << expected.name(QColor::HexArgb).toStdString();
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
        for (int x = 0; x < size / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace quor::uikit::testing

#include <QDir>
#include <QFileInfo>

namespace quor::uikit::testing {

// Compares `image` with the golden picture `name` in tests/data: a pixel differs when one of its
// channels is off by more than `channelTolerance`; at most `fraction` of the pixels may differ.
// With QUOR_UPDATE_GOLDENS=1 in the environment the golden is written instead.
inline ::testing::AssertionResult matchesGolden(const QImage& image, const QString& name,
                                                int channelTolerance = 40, double fraction = 0.01) {
    const QString path = QString::fromUtf8(QUOR_TEST_DATA_DIR) + QLatin1Char('/') + name;
    if (qEnvironmentVariableIntValue("QUOR_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path, "PNG");
    }
    QImage golden(path);
    if (golden.isNull()) {
        return ::testing::AssertionFailure() << "no golden image " << path.toStdString();
    }
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    golden = golden.convertToFormat(QImage::Format_ARGB32);
    if (actual.size() != golden.size()) {
        return ::testing::AssertionFailure() << "size differs from " << name.toStdString();
    }
    qint64 differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), b = golden.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > channelTolerance) {
                ++differing;
            }
        }
    }
    const double share = double(differing) / double(actual.width() * actual.height());
    if (share > fraction) {
        actual.save(QStringLiteral("%1/%2.actual.png").arg(QDir::tempPath(), QFileInfo(name).baseName()));
        return ::testing::AssertionFailure()
               << share * 100 << "% of the pixels differ from " << name.toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace quor::uikit::testing

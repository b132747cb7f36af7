/*
 * Exercises the colour parsers, the image cropping and the font helpers with small inputs whose
 * results can be worked out by hand. Failed parses are expected to give an empty optional, and
 * crops are checked by size and by a sample pixel.
 */
#include "core/Views/ColorExtensions.h"
#include "core/Views/FontExtensions.h"
#include "core/Views/ImageExtensions.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(ColorExtensionsTest, HexText) {
    const std::optional<QColor> green = colorFromHexString(u"#00ff00", 0.5);
    ASSERT_TRUE(green);
    EXPECT_EQ(green->rgb(), QColor(0, 255, 0).rgb());
    // QColor keeps its channels as 16-bit integers, so one half comes back only approximately.
    EXPECT_NEAR(green->alphaF(), 0.5, 1e-4);

    EXPECT_EQ(colorFromHexString(u"#FF8000", 1)->rgb(), QColor(255, 128, 0).rgb());
    // Only the lowest 24 bits count, and text after the number is ignored.
    EXPECT_EQ(colorFromHexString(u"#80FF8000", 1)->rgb(), QColor(255, 128, 0).rgb());
    EXPECT_EQ(colorFromHexString(u"#102030 and more", 1)->rgb(), QColor(0x10, 0x20, 0x30).rgb());
    // Short text is read as a plain number, not as shorthand: ff is 0x0000ff, which is blue.
    EXPECT_EQ(colorFromHexString(u"#ff", 1)->rgb(), QColor(0, 0, 255).rgb());

    // Rejected in turn: no digits, no leading #, empty text, no hexadecimal digit after the #, and
    // a # that is not first.
    for (const char16_t* text : {u"#", u"00ff00", u"", u"#zz", u"x#00ff00"}) {
        EXPECT_FALSE(colorFromHexString(text, 1)) << QString::fromUtf16(text).toStdString();
    }
}

TEST(ColorExtensionsTest, CalibratedText) {
    const std::optional<QColor> red = colorFromCalibratedString(u"NSCalibratedRGBColorSpace 1 0 0 1");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->rgba(), QColor(255, 0, 0, 255).rgba());
    // Repeated spaces, a tab and a trailing space are all accepted between and after the numbers.
    const std::optional<QColor> grey =
        colorFromCalibratedString(u"NSCalibratedRGBColorSpace  0.5\t0.5 0.5 0.25 ");
    ASSERT_TRUE(grey);
    EXPECT_NEAR(grey->redF(), 0.5, 1e-3);
    EXPECT_NEAR(grey->alphaF(), 0.25, 1e-3);

    // Unlike the hex parser, this one refuses trailing text; it also needs all four numbers and
    // the exact colour space name.
    for (const char16_t* text :
         {u"NSCalibratedRGBColorSpace 1 0 0", u"NSCalibratedRGBColorSpace 1 0 0 1 x",
          u"NSDeviceRGBColorSpace 1 0 0 1", u"", u"NSCalibratedRGBColorSpace 1 0 zero 1"}) {
        EXPECT_FALSE(colorFromCalibratedString(text)) << QString::fromUtf16(text).toStdString();
    }
}

// The four rectangles cover the whole image, which matters because a new QImage starts with
// undefined pixels.
QImage quarters() {
    // Red, green, blue and white quarters of a 20 x 10 image.
    QImage image(20, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 10, 5, Qt::red);
    painter.fillRect(10, 0, 10, 5, Qt::green);
    painter.fillRect(0, 5, 10, 5, Qt::blue);
    painter.fillRect(10, 5, 10, 5, Qt::white);
    return image;
}

TEST(ImageExtensionsTest, CroppingCutsTheRectangleToTheImage) {
    const QImage image = quarters();
    const QImage part = cropped(image, QRectF(10, 5, 10, 5));
    EXPECT_EQ(part.size(), QSize(10, 5));
    EXPECT_EQ(part.pixelColor(0, 0), QColor(Qt::white));

    EXPECT_EQ(cropped(image, QRectF(-10, -10, 100, 100)), image) << "larger than the image: all of it";
    // Horizontally 15 to 25 is cut to 15 to 20, and vertically -5 to 3 is cut to 0 to 3, leaving 5
    // x 3. Its pixel (4, 2) is the source's (19, 2), in the green quarter.
    const QImage corner = cropped(image, QRectF(15, -5, 10, 8));
    EXPECT_EQ(corner.size(), QSize(5, 3));
    EXPECT_EQ(corner.pixelColor(4, 2), QColor(Qt::green));

    EXPECT_TRUE(cropped(image, QRectF(30, 30, 5, 5)).size().isEmpty()) << "outside: zero size";
    EXPECT_TRUE(cropped(QImage(), QRectF(0, 0, 5, 5)).isNull());
}

TEST(ImageExtensionsTest, CroppingCountsInPointsOfAHighDensityImage) {
    QImage image = quarters().scaled(40, 20);
    image.setDevicePixelRatio(2);
    // At a ratio of 2 this rectangle in points covers pixels (0, 10) to (20, 20), exactly the blue
    // quarter of the 40 x 20 image.
    const QImage part = cropped(image, QRectF(0, 5, 10, 5));
    EXPECT_EQ(part.size(), QSize(20, 10));
    EXPECT_EQ(part.devicePixelRatio(), 2);
    EXPECT_EQ(part.pixelColor(3, 3), QColor(Qt::blue));
}

TEST(FontExtensionsTest, MeasuringAndVariants) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(20);
    const QSizeF one = sizeWithFont(QStringLiteral("8"), font);
    const QSizeF three = sizeWithFont(QStringLiteral("888"), font);
    EXPECT_GT(one.width(), 0);
    EXPECT_NEAR(three.width(), 3 * one.width(), 0.5);
    // Height depends on the font, not on how many characters are measured.
    EXPECT_EQ(three.height(), one.height());
    EXPECT_EQ(sizeWithFont(QString(), font).width(), 0);

    // A named family (not beginning with ".") keeps its glyphs for the colon.
    EXPECT_EQ(withSystemAlternates(font), font);
    // Same font, same size: only the digits' spacing may differ.
    const QFont monospaced = withMonospacedDigits(font);
    EXPECT_EQ(monospaced.family(), font.family());
    EXPECT_EQ(monospaced.pointSizeF(), font.pointSizeF());
}

} // namespace
} // namespace quor

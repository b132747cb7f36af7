/*
 * Exercises rolling numbers, from the layer that builds them to the widget around it. Setting a
 * text splits it into content layers: a digit becomes a window onto a shared strip of digits,
 * another character gets an image of its own. animate() gives each digit column a
 * QVariantAnimation, and the completion follows from the event loop once the last has ended, or at
 * once if nothing rolls. The tests push these animations to their ends by hand instead of waiting.
 * They also count how often cached images are held, because layers share them and must give them
 * back.
 */
#include "core/Views/DefaultImageCache.h"
#include "core/Views/FontExtensions.h"
#include "core/Views/NumberScrollLayer.h"
#include "core/Views/NumberScrollView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

namespace quor {
namespace {

using ContentLayerPointer = std::shared_ptr<NumberScrollLayer::ContentLayer>;

// Two calls with the same size give equal fonts, which is what lets separate layers arrive at the
// same cache key.
QFont testFont(qreal pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    return font;
}

// The result has one entry per content layer, null where nothing rolls, so an index here is also
// an index into contentLayers(). The pointers are not owned: a new text or the layer's destruction
// deletes the animations behind them, so tests that outlast either wrap them in QPointer.
std::vector<QVariantAnimation*> scrolls(const NumberScrollLayer& layer) {
    std::vector<QVariantAnimation*> result;
    for (const auto& content : layer.contentLayers()) {
        result.push_back(content->scroll);
    }
    return result;
}

// Ends every running roll, as if its time had run out.
void finishRolls(const NumberScrollLayer& layer) {
    // Reaching the full duration makes a running animation stop and emit finished(). scrolls()
    // returns a separate list, so columns that clear their scroll pointer on finishing do not
    // disturb the loop.
    for (QVariantAnimation* scroll : scrolls(layer)) {
        if (scroll) {
            scroll->setCurrentTime(scroll->duration());
        }
    }
}

// Gives each test a 20 point layer with a cache of its own, so that acquire counts start from
// nothing and are not mixed with those of the shared cache.
class NumberScrollLayerTest : public ::testing::Test {
protected:
    void SetUp() override { layer.setFont(testFont(20)); }

    // Asked anew on each call, because a font change alters the cell.
    QSizeF cell() { return layer.digitSize(); }

    // Has to stay declared before the layer: members are initialised in declaration order, and the
    // layer's initialiser reads this pointer.
    std::shared_ptr<DefaultImageCache> cache = std::make_shared<DefaultImageCache>();
    NumberScrollLayer layer{cache};
};

TEST_F(NumberScrollLayerTest, DefaultsOfANewLayer) {
    NumberScrollLayer fresh;
    EXPECT_EQ(fresh.imageCache(), DefaultImageCache::shared());
    EXPECT_EQ(fresh.text(), QString());
    EXPECT_EQ(fresh.textColor(), QColor(Qt::black));
    EXPECT_EQ(fresh.fontSize(), 12);
    EXPECT_EQ(fresh.animationDuration(), 1.0);
    EXPECT_EQ(fresh.animationDirection(), NumberScrollLayer::AnimationDirection::forward);
    EXPECT_EQ(fresh.animationCurve(), NumberScrollLayer::defaultAnimationCurve());
    EXPECT_EQ(fresh.boundingSize(), QSizeF(0, 0));
    // Plain integers convert to a direction, and a number that stands for none, such as 2, gives
    // an empty result instead of a default.
    EXPECT_EQ(NumberScrollLayer::animationDirection(1), NumberScrollLayer::AnimationDirection::backward);
    EXPECT_FALSE(NumberScrollLayer::animationDirection(2));

    // The timing curve: control points (0, 0) and (0.1, 1), so most of a roll happens early.
    const QEasingCurve curve = NumberScrollLayer::defaultAnimationCurve();
    EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-6);
    EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-6);
    // The curve is x = 0.3t² + 0.7t³ and y = 3t² − 2t³. Progress 0.2 is reached near t = 0.54,
    // where y is about 0.56; progress 0.5 is reached near t = 0.77, where y is about 0.87. Both
    // bounds sit just under these values.
    EXPECT_GT(curve.valueForProgress(0.2), 0.5);
    EXPECT_GT(curve.valueForProgress(0.5), 0.85);
}

TEST_F(NumberScrollLayerTest, StripOfA48PointFontIsTwentyCellsTall) {
    layer.setFont(testFont(48));
    const QImage strip = layer.digitsImage();
    const QSizeF digit = layer.digitSize();
    EXPECT_EQ(strip.deviceIndependentSize(), QSizeF(digit.width(), digit.height() * 20));
    // Whole-number cells keep every digit's offset, its index times the cell height, on a whole
    // unit. The exact comparisons of offsets and copied cells in the other tests rely on that.
    EXPECT_EQ(digit.width(), std::ceil(digit.width()));
    EXPECT_EQ(digit.height(), std::ceil(digit.height()));
    EXPECT_GT(digit.width(), 0);
}

TEST_F(NumberScrollLayerTest, StripHoldsTheDigitsTwiceFromTheTop) {
    // Opaque background, so that every cell is fully defined and cells compare pixel for pixel.
    layer.setBackgroundColor(QColor(Qt::white));
    const QImage strip = layer.digitsImage();
    // copy() counts device pixels while digitSize() is in logical units, so the height is scaled
    // by the strip's ratio before it serves as an offset.
    const int cellHeight = static_cast<int>(layer.digitSize().height() * strip.devicePixelRatio());
    auto cellImage = [&](int index) { return strip.copy(0, index * cellHeight, strip.width(), cellHeight); };
    for (int digit = 0; digit <= 9; ++digit) {
        EXPECT_EQ(cellImage(digit), cellImage(10 + digit)) << digit;
        // Neighbouring digits must differ, with 9 compared to 0 through the modulo. Without this,
        // a strip showing the same picture in every cell would pass the line above.
        EXPECT_NE(cellImage(digit), cellImage((digit + 1) % 10)) << digit;
    }
    // Something is drawn in every cell: the 1 is not empty.
    const QImage one = cellImage(1);
    bool inked = false;
    for (int y = 0; y < one.height() && !inked; ++y) {
        for (int x = 0; x < one.width() && !inked; ++x) {
            // Text is black by default and the fill is white, so a lightness under 128 comes from
            // a glyph.
            inked = one.pixelColor(x, y).lightness() < 128;
        }
    }
    EXPECT_TRUE(inked);
}

TEST_F(NumberScrollLayerTest, TimeTextHasFourDigitColumnsAndACentredColon) {
    layer.setText(QStringLiteral("12:30"));
    const auto& contents = layer.contentLayers();
    // An ASSERT, because the indexing below would run past the end if the count were wrong.
    ASSERT_EQ(contents.size(), 5u);
    for (std::size_t index : {0u, 1u, 3u, 4u}) {
        EXPECT_TRUE(contents[index]->isDigitColumn()) << index;
        EXPECT_EQ(contents[index]->frame.size(), cell());
    }
    EXPECT_EQ(contents[2]->myContents, QStringLiteral(":"));
    EXPECT_TRUE(contents[2]->verticallyCenteredColon);
    // Without a font-feature API the centred-colon font is the font itself; the flag is still kept.
    EXPECT_EQ(withSystemAlternates(layer.font()), layer.font());
    EXPECT_EQ(contents[2]->contents.deviceIndependentSize().height(), cell().height());

    // Each digit column shows its digit's first copy.
    EXPECT_EQ(contents[0]->boundsOriginY, 1 * cell().height());
    // The last character is 0, which is the strip's top cell, so its offset is zero.
    EXPECT_EQ(contents[4]->boundsOriginY, 0);

    // The first two colons lack a neighbour on one side. The third has a capital on both sides but
    // no digit, and at least one digit is required.
    for (const char* text : {":30", "12:", "AB:CD"}) {
        layer.setText(QString::fromUtf8(text));
        for (const auto& content : layer.contentLayers()) {
            EXPECT_FALSE(content->verticallyCenteredColon) << text;
        }
    }
}

TEST_F(NumberScrollLayerTest, PlaceholderDashesAreCharacterImages) {
    layer.setText(QStringLiteral("- - -"));
    ASSERT_EQ(layer.contentLayers().size(), 5u);
    qreal width = 0;
    // With no kerning set, each x is the sum of the widths before it. The two spaces count as
    // characters too, which makes five images for three dashes.
    for (const auto& content : layer.contentLayers()) {
        EXPECT_FALSE(content->isDigitColumn());
        EXPECT_EQ(content->frame.x(), width);
        width += content->frame.width();
    }
    EXPECT_EQ(layer.boundingSize(), QSizeF(width, cell().height()));
}

TEST_F(NumberScrollLayerTest, KerningPositionsColumnsButNotTheBoundingWidth) {
    layer.setText(QStringLiteral("100"));
    const qreal cellWidth = cell().width();
    // Kerning set after the text moves the existing columns straight away; no new setText() is
    // needed.
    layer.setNumericKerning(2);
    const auto& contents = layer.contentLayers();
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[2]->frame.x(), 2 * (cellWidth + 2));
    EXPECT_EQ(layer.boundingSize(), QSizeF(3 * cellWidth, cell().height()));

    // The first value is the kerning after digits, the second the one after other characters. In
    // "1-1" only the dash adds space, so the last column starts at the cell width plus the dash's
    // width plus 5.
    layer.setKerning(0, 5);
    layer.setText(QStringLiteral("1-1"));
    EXPECT_EQ(layer.contentLayers()[2]->frame.x(), cellWidth + layer.contentLayers()[1]->frame.width() + 5);
}

TEST_F(NumberScrollLayerTest, EmptyTextRemovesEverythingButStillMakesTheStrip) {
    layer.setText(QStringLiteral("42"));
    // The strip is given back first, so that finding one afterwards proves the empty text obtained
    // it again and that it is not left over from "42".
    layer.relinquishDigitsImage();
    layer.setText(QString());
    EXPECT_TRUE(layer.contentLayers().empty());
    EXPECT_EQ(layer.boundingSize(), QSizeF(0, 0));
    EXPECT_NE(layer.cachedDigitsImageBox(), nullptr);
}

TEST_F(NumberScrollLayerTest, NewTextReusesMatchingColumnsAndTheSameTextDoesNothing) {
    layer.setText(QStringLiteral("123"));
    // Copying the shared pointers keeps the old content layers alive. A new layer can then never
    // get the address of an old one, which makes the pointer comparisons below reliable.
    const std::vector<ContentLayerPointer> before = layer.contentLayers();
    const std::size_t heldCharacters = layer.cachedCharacterImageBoxes().size();

    layer.setText(QStringLiteral("123"));
    EXPECT_EQ(layer.contentLayers(), before);

    layer.setText(QStringLiteral("124"));
    EXPECT_EQ(layer.contentLayers(), before) << "all three columns are reused";
    // Read through the old pointer: the column for 3 was changed in place to show 4, four cells
    // down the strip.
    EXPECT_EQ(before[2]->boundsOriginY, 4 * cell().height());
    EXPECT_EQ(before[2]->frame, QRectF(QPointF(2 * cell().width(), 0), cell()));
    EXPECT_EQ(layer.cachedCharacterImageBoxes().size(), heldCharacters);

    // A column changes kind: the digit column at index 1 gives way to a colon, the rest stay.
    layer.setText(QStringLiteral("1:4"));
    EXPECT_EQ(layer.contentLayers()[0], before[0]);
    EXPECT_NE(layer.contentLayers()[1], before[1]);
    EXPECT_EQ(layer.contentLayers()[2], before[2]);
    // The reused column still moves, since the colon before it has a width of its own rather than
    // the digit cell's.
    EXPECT_EQ(layer.contentLayers()[2]->frame.x(), cell().width() + layer.contentLayers()[1]->frame.width());
}

TEST_F(NumberScrollLayerTest, ColumnsRollForHalfThreeQuartersAndAllOfTheDuration) {
    layer.setText(QStringLiteral("124"));
    layer.animate();
    const std::vector<QVariantAnimation*> running = scrolls(layer);
    ASSERT_EQ(running.size(), 3u);
    // Three digit columns give a step of 1 / (3 + 1) = 0.25 s, and the column at index i rolls for
    // i + 2 steps: 0.5, 0.75 and 1 s, here in milliseconds.
    const int expected[] = {500, 750, 1000};
    const qreal cellHeight = cell().height();
    // Half of the strip is ten cells, the distance between the two copies of a digit.
    const qreal half = layer.digitsImage().deviceIndependentSize().height() / 2;
    const int digits[] = {1, 2, 4};
    for (std::size_t index = 0; index < running.size(); ++index) {
        ASSERT_NE(running[index], nullptr);
        EXPECT_EQ(running[index]->duration(), expected[index]);
        EXPECT_EQ(running[index]->state(), QAbstractAnimation::Running);
        EXPECT_EQ(running[index]->easingCurve(), NumberScrollLayer::defaultAnimationCurve());
        // Forward: from the digit's first copy down to its second, so all ten digits pass.
        EXPECT_EQ(running[index]->startValue().toReal(), digits[index] * cellHeight);
        EXPECT_EQ(running[index]->endValue().toReal(), half + digits[index] * cellHeight);
        // boundsOriginY already holds the final offset while the roll is running. The moving value
        // has to be read through presentedBoundsOriginY().
        EXPECT_EQ(layer.contentLayers()[index]->boundsOriginY, half + digits[index] * cellHeight);
    }
    // Halfway through the first column's roll it shows neither end.
    running[0]->pause();
    running[0]->setCurrentTime(250);
    const qreal presented = layer.contentLayers()[0]->presentedBoundsOriginY();
    EXPECT_GT(presented, cellHeight);
    EXPECT_LT(presented, half + cellHeight);
}

TEST_F(NumberScrollLayerTest, BackwardRollsFromTheSecondCopyUpToTheFirst) {
    layer.setAnimationDirection(NumberScrollLayer::AnimationDirection::backward);
    layer.setText(QStringLiteral("7"));
    layer.animate();
    QVariantAnimation* scroll = layer.contentLayers()[0]->scroll;
    ASSERT_NE(scroll, nullptr);
    const qreal half = layer.digitsImage().deviceIndependentSize().height() / 2;
    // The 7 starts at cell 17 and comes to rest at cell 7. A backward roll thus ends on the first
    // copy, a forward one on the second.
    EXPECT_EQ(scroll->startValue().toReal(), half + 7 * cell().height());
    EXPECT_EQ(scroll->endValue().toReal(), 7 * cell().height());
    // One column: step = 1 / (1 + 1), and the column rolls two steps, the whole duration.
    EXPECT_EQ(scroll->duration(), 1000);
}

TEST_F(NumberScrollLayerTest, CompletionRunsOnceAfterTheLastRollEnds) {
    layer.setText(QStringLiteral("9:41"));
    int completions = 0;
    layer.animate([&] { ++completions; });
    const std::vector<QVariantAnimation*> running = scrolls(layer);
    EXPECT_EQ(running[1], nullptr) << "the colon does not roll";
    // The digits of "9:41" are at 0, 2 and 3 and are ended in the order in which their durations
    // would run out. The count must stay at zero until the last one is done.
    running[0]->setCurrentTime(running[0]->duration());
    running[2]->setCurrentTime(running[2]->duration());
    EXPECT_EQ(completions, 0);
    running[3]->setCurrentTime(running[3]->duration());
    EXPECT_EQ(completions, 0) << "not from inside the animation's own signal";
    // The first pass through the event loop delivers the completion, and the second shows that no
    // further call is waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    for (const auto& content : layer.contentLayers()) {
        EXPECT_EQ(content->scroll, nullptr);
    }
}

TEST_F(NumberScrollLayerTest, ZeroDurationOrNoDigitsCompletesAtOnce) {
    int completions = 0;
    layer.setAnimationDuration(0);
    layer.setText(QStringLiteral("55"));
    // The callback runs inside animate() here, with no event loop involved. A caller must
    // therefore be ready for it before animate() returns, and no column is given an animation.
    layer.animate([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(scrolls(layer), (std::vector<QVariantAnimation*>{nullptr, nullptr}));

    layer.setAnimationDuration(1);
    // The duration is back to one second, so the dashes alone cause the immediate completion:
    // without a digit column there is nothing to roll.
    layer.setText(QStringLiteral("- - -"));
    layer.animate([&] { ++completions; });
    EXPECT_EQ(completions, 2);
}

TEST_F(NumberScrollLayerTest, ANewTextStopsTheRollAndPutsColumnsBackOnTheFirstCopy) {
    layer.setText(QStringLiteral("123"));
    int completions = 0;
    layer.animate([&] { ++completions; });
    finishRolls(layer);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    const qreal half = layer.digitsImage().deviceIndependentSize().height() / 2;
    EXPECT_EQ(layer.contentLayers()[0]->boundsOriginY, half + cell().height())
        << "forward ends on the second copy";

    // Even the unchanged 1 goes back, from cell 11 to cell 1. The two copies look alike, so the
    // jump is not visible, and the next forward roll again has ten cells ahead of it.
    layer.setText(QStringLiteral("124"));
    EXPECT_EQ(layer.contentLayers()[0]->boundsOriginY, cell().height());
    EXPECT_EQ(layer.contentLayers()[2]->boundsOriginY, 4 * cell().height());

    // A text change in the middle of a roll stops it; its completion still comes, once.
    layer.animate([&] { ++completions; });
    // A QPointer turns null when its object is deleted, so the check after setText() shows that
    // the interrupted animation is destroyed within that call and not merely stopped.
    QPointer<QVariantAnimation> interrupted = layer.contentLayers()[0]->scroll;
    layer.setText(QStringLiteral("125"));
    EXPECT_TRUE(interrupted.isNull());
    EXPECT_EQ(layer.contentLayers()[0]->scroll, nullptr);
    EXPECT_EQ(layer.contentLayers()[0]->presentedBoundsOriginY(), cell().height());
    // An interrupted roll still owes its callback. The count goes from 1 to 2, so the call comes
    // exactly once although three columns were stopped.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 2);
}

TEST_F(NumberScrollLayerTest, ALayerDestroyedMidRollLeavesNothingRunning) {
    auto doomed = std::make_unique<NumberScrollLayer>(cache);
    doomed->setText(QStringLiteral("2048"));
    bool completed = false;
    doomed->animate([&] { completed = true; });
    std::vector<QPointer<QVariantAnimation>> watched;
    for (QVariantAnimation* scroll : scrolls(*doomed)) {
        ASSERT_NE(scroll, nullptr);
        watched.emplace_back(scroll);
    }
    // Holding the box here lets its acquire count be read after the layer has gone.
    const auto strip = doomed->cachedDigitsImageBox();
    ASSERT_NE(strip, nullptr);
    doomed.reset();
    for (const auto& scroll : watched) {
        EXPECT_TRUE(scroll.isNull());
    }
    // Destroying the layer drops the completion for good, unlike a change of text, which still
    // delivers it. Running the loop would reveal a call that was still queued.
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    // Its images went back to the cache, which may drop them now.
    EXPECT_EQ(strip->acquireCount(), 0);
}

TEST_F(NumberScrollLayerTest, LayersWithEqualKeyFieldsShareOneStrip) {
    NumberScrollLayer other(cache);
    other.setFont(testFont(20));
    layer.setText(QStringLiteral("1"));
    other.setText(QStringLiteral("2"));
    ASSERT_NE(layer.cachedDigitsImageBox(), nullptr);
    EXPECT_EQ(other.cachedDigitsImageBox(), layer.cachedDigitsImageBox());
    // Images have equal cache keys only if they refer to the same contents, so two strips that
    // were drawn separately but look alike would fail here.
    EXPECT_EQ(other.digitsImage().cacheKey(), layer.digitsImage().cacheKey()) << "one image object";
    EXPECT_EQ(layer.cachedDigitsImageBox()->acquireCount(), 2) << "a miss stores 1, a hit adds 1";

    // Another text colour is another key, so another strip; the old one is given back.
    const auto shared = layer.cachedDigitsImageBox();
    // The new strip is fetched within the setter, without another setText(). The first layer's
    // hold remains, which is why the shared count drops to 1 and not to 0.
    other.setTextColor(Qt::red);
    EXPECT_EQ(shared->acquireCount(), 1);
    EXPECT_NE(other.cachedDigitsImageBox(), shared);
    EXPECT_EQ(other.cachedDigitsImageBox()->acquireCount(), 1);
}

TEST_F(NumberScrollLayerTest, OnlyAnOpaqueBackgroundIsDrawnIntoTheImagesAndKeyed) {
    layer.setText(QStringLiteral("1:"));
    const QString digitsKey = QStringLiteral("NumberScrollLayer.digits");
    QColor translucent(Qt::white);
    translucent.setAlphaF(0.5f);
    layer.setBackgroundColor(translucent);
    layer.setText(QStringLiteral("2:"));
    EXPECT_EQ(layer.digitsImage().pixelColor(0, 0).alpha(), 0) << "not filled";
    // The fourth argument is the background. A translucent colour is looked up as no background at
    // all, so it shares the strip of layers that have none.
    EXPECT_EQ(layer.cachedDigitsImageBox(),
              cache->image(digitsKey, layer.font(), layer.textColor(), std::nullopt, std::nullopt));

    layer.setBackgroundColor(QColor(Qt::white));
    EXPECT_EQ(layer.digitsImage().pixelColor(0, 0), QColor(Qt::white)) << "filled";
    // The colour setter also redraws the characters on display: the colon is filled although the
    // text was not set again.
    EXPECT_EQ(layer.contentLayers()[1]->contents.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(layer.cachedDigitsImageBox(),
              cache->image(digitsKey, layer.font(), layer.textColor(), QColor(Qt::white), std::nullopt));
    // Character images are keyed one by one, with the character itself at the end of the name.
    EXPECT_NE(cache->image(QStringLiteral("NumberScrollLayer.characters.:"), layer.font(), layer.textColor(),
                           QColor(Qt::white), std::nullopt),
              nullptr);
}

TEST_F(NumberScrollLayerTest, EveryCharacterImageObtainedIsHeldUntilRelinquished) {
    layer.setText(QStringLiteral("1:2:3"));
    ASSERT_EQ(layer.cachedCharacterImageBoxes().size(), 2u) << "each colon counts, also the second";
    // The first colon misses the cache and stores a count of 1, the second hits and makes it 2.
    // The box is therefore listed twice, and giving back one hold per entry brings the count to 0;
    // a list without duplicates would leave it at 1.
    const auto colon = layer.cachedCharacterImageBoxes()[0];
    EXPECT_EQ(layer.cachedCharacterImageBoxes()[1], colon);
    EXPECT_EQ(colon->acquireCount(), 2);
    layer.relinquishCharacterImages();
    EXPECT_TRUE(layer.cachedCharacterImageBoxes().empty());
    EXPECT_EQ(colon->acquireCount(), 0);
    // The images shown stay where they are.
    EXPECT_FALSE(layer.contentLayers()[1]->contents.isNull());
}

TEST_F(NumberScrollLayerTest, WithoutACacheNothingIsHeld) {
    // Without a cache there are no boxes to hold or give back, yet the strip is still drawn and
    // digitsImage() returns it.
    layer.setImageCache(nullptr);
    layer.setText(QStringLiteral("12:30"));
    EXPECT_EQ(layer.cachedDigitsImageBox(), nullptr);
    EXPECT_TRUE(layer.cachedCharacterImageBoxes().empty());
    EXPECT_FALSE(layer.digitsImage().isNull());
}

TEST_F(NumberScrollLayerTest, FontChangeRebuildsEveryContentLayer) {
    layer.setText(QStringLiteral("12"));
    const std::vector<ContentLayerPointer> before = layer.contentLayers();
    const auto oldStrip = layer.cachedDigitsImageBox();
    layer.setFontSize(40);
    EXPECT_EQ(layer.fontSize(), 40);
    EXPECT_NE(layer.contentLayers()[0], before[0]);
    // This layer was the strip's only holder, so changing the font brings the count to zero. The
    // local pointer keeps the box readable.
    EXPECT_EQ(oldStrip->acquireCount(), 0);
    EXPECT_GT(layer.boundingSize().height(), before[0]->frame.height());

    const QSizeF size = layer.boundingSize();
    // Sizes of zero and below are ignored: the last valid size stays in force and nothing is laid
    // out again.
    layer.setFontSize(0);
    layer.setFontSize(-3);
    EXPECT_EQ(layer.fontSize(), 40);
    EXPECT_EQ(layer.boundingSize(), size);
}

TEST(NumberScrollViewTest, StartsWithoutACacheAndA48PointFont) {
    NumberScrollView view;
    EXPECT_EQ(view.imageCachePolicy().kind(), NumberScrollView::ImageCachePolicy::Kind::never);
    // The policy "never" reaches the layer as a null cache, in contrast to a layer created on its
    // own, which starts with the shared one.
    EXPECT_EQ(view.layer().imageCache(), nullptr);
    EXPECT_EQ(view.fontSize(), 48);
    EXPECT_EQ(view.sizeHint(), QSize(0, 0));
}

TEST(NumberScrollViewTest, SwitchingToTheGlobalCacheKeepsTheImagesShown) {
    NumberScrollView view;
    // The text colour is part of the cache key, so this one stays apart from the entries that
    // black text puts into the shared cache.
    view.setFont(testFont(30), QColor(10, 20, 30));
    view.setText(QStringLiteral("7:"));
    const QImage shownColon = view.layer().contentLayers()[1]->contents;

    view.setImageCachePolicy(NumberScrollView::ImageCachePolicy::global());
    EXPECT_EQ(view.layer().imageCache(), DefaultImageCache::shared());
    // An equal key means the same image object: changing the policy alone redraws nothing. The new
    // cache is first used by the next setText().
    EXPECT_EQ(view.layer().contentLayers()[1]->contents.cacheKey(), shownColon.cacheKey());

    view.setText(QStringLiteral("8-"));
    const auto strip = view.layer().cachedDigitsImageBox();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(DefaultImageCache::shared()->image(QStringLiteral("NumberScrollLayer.digits"),
                                                 view.layer().font(), QColor(10, 20, 30), std::nullopt,
                                                 std::nullopt),
              strip);

    auto custom = std::make_shared<DefaultImageCache>();
    view.setImageCachePolicy(NumberScrollView::ImageCachePolicy::custom(custom));
    EXPECT_EQ(strip->acquireCount(), 0) << "setting a cache gives the held images back";
    // The digit column is reused as well, yet the strip has to be fetched again, because setting
    // the cache gave it back. The dash keeps its image and is not requested, which leaves one
    // entry in the custom cache.
    view.setText(QStringLiteral("9-"));
    EXPECT_EQ(custom->cachedImageCount(), 1u) << "the strip; the dash was already shown";
}

TEST(NumberScrollViewTest, SizeHintFollowsTheContent) {
    NumberScrollView view;
    view.setFont(testFont(20), Qt::black);
    view.setText(QStringLiteral("100"));
    const QSizeF cell = view.layer().digitSize();
    EXPECT_EQ(view.sizeHint(), QSize(static_cast<int>(3 * cell.width()), static_cast<int>(cell.height())));
    view.setKerning(3, 0);
    // The hint leaves kerning out, as the layer's bounding width does, so it stays at three cells
    // although the columns now lie 3 apart.
    EXPECT_EQ(view.sizeHint().width(), static_cast<int>(3 * cell.width()));
    view.setFontSize(10);
    EXPECT_LT(view.sizeHint().width(), static_cast<int>(3 * cell.width()));
    EXPECT_EQ(view.property("fontSize").toReal(), 10);
    EXPECT_TRUE(view.setProperty("text", QStringLiteral("1")));
    EXPECT_EQ(view.text(), QStringLiteral("1"));
}

TEST(NumberScrollViewTest, CompletionTimingOfSetText) {
    NumberScrollView view;
    view.setFont(testFont(20), Qt::black);
    bool completed = false;
    // The second argument turns the roll off, and the completion then runs inside setText(). A
    // zero duration has the same effect even with the roll requested; only a real roll puts the
    // call off to the event loop.
    view.setText(QStringLiteral("12"), false, [&] { completed = true; });
    EXPECT_TRUE(completed) << "called before returning";

    completed = false;
    view.setAnimationDuration(0);
    view.setText(QStringLiteral("13"), true, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(view.text(), QStringLiteral("13"));

    completed = false;
    view.setAnimationDuration(0.5);
    view.setText(QStringLiteral("14"), true, [&] { completed = true; });
    EXPECT_FALSE(completed);
    finishRolls(view.layer());
    QCoreApplication::processEvents();
    EXPECT_TRUE(completed);
}

TEST(NumberScrollViewTest, ACompletionMayDestroyTheView) {
    auto* view = new NumberScrollView();
    view->setText(QStringLiteral("1"));
    QPointer<NumberScrollView> watched = view;
    // The callback deletes the very view whose change it reports. This works only if the code that
    // calls it touches neither the view nor its layer afterwards, a rule to keep when changing how
    // completions are delivered.
    view->setText(QStringLiteral("2"), true, [view] { delete view; });
    // The view outlives this call, since the completion waits for processEvents(). Were it called
    // directly from finished(), the animation would be deleted inside its own signal.
    finishRolls(view->layer());
    QCoreApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
}

TEST(NumberScrollViewTest, AViewDestroyedMidRollLeavesNothingRunning) {
    auto view = std::make_unique<NumberScrollView>();
    view->setText(QStringLiteral("99"));
    bool completed = false;
    view->setText(QStringLiteral("100"), true, [&] { completed = true; });
    std::vector<QPointer<QVariantAnimation>> watched;
    for (QVariantAnimation* scroll : scrolls(view->layer())) {
        watched.emplace_back(scroll);
    }
    ASSERT_EQ(watched.size(), 3u);
    // The layer is watched as well: it must go together with the view, and take its animations and
    // the pending completion with it.
    QPointer<NumberScrollLayer> layer = &view->layer();
    view.reset();
    EXPECT_TRUE(layer.isNull());
    for (const auto& scroll : watched) {
        EXPECT_TRUE(scroll.isNull());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
}

TEST(NumberScrollViewTest, PaintsTheDigitThroughTheColumn) {
    NumberScrollView view;
    view.setFont(testFont(30), Qt::black);
    // An opaque fill defines every pixel of the strip, so the painted view can match it exactly
    // without the widget's own background showing through.
    view.layer().setBackgroundColor(QColor(Qt::white));
    view.setText(QStringLiteral("1"));
    // At the size of its hint the view is exactly one cell large, so the digit starts at (0, 0) in
    // the grabbed image.
    view.resize(view.sizeHint());
    const QImage one = view.grab().toImage();
    view.setText(QStringLiteral("8"));
    const QImage eight = view.grab().toImage();
    EXPECT_NE(one, eight);
    // The column shows exactly the digit's cell of the strip.
    const QImage strip = view.layer().digitsImage();
    const qreal ratio = strip.devicePixelRatio();
    const QSizeF cell = view.layer().digitSize();
    const QImage cellOfEight = strip
                                   .copy(QRect(0, static_cast<int>(8 * cell.height() * ratio), strip.width(),
                                               static_cast<int>(cell.height() * ratio)))
                                   .convertToFormat(QImage::Format_RGB32);
    // A grabbed image and the strip may differ in pixel format, so both are converted to RGB32
    // before they are compared.
    EXPECT_EQ(
        eight.convertToFormat(QImage::Format_RGB32).copy(0, 0, cellOfEight.width(), cellOfEight.height()),
        cellOfEight);
}

} // namespace
} // namespace quor

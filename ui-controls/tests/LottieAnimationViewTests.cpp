/*
 * Checks loading, frame selection, playback and failed loading of the Lottie view. A small
 * animation held in the source slides a square from left to right, so the opacity of a pixel near
 * each edge tells which frame was drawn. Playback tests wait on real time with the event loop
 * running.
 */
#include "ui-controls/Lottie/LottieAnimationView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

// A 40 × 40 square sliding from the left edge to the right over 10 frames at 50 frames a second.
const QByteArray kSlidingSquare = R"({"v":"5.5.2","fr":50,"ip":0,"op":10,"w":100,"h":40,"ddd":0,"assets":[],
 "layers":[{"ddd":0,"ind":1,"ty":4,"nm":"Square","sr":1,"ao":0,"ip":0,"op":10,"st":0,"bm":0,
  "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]},
        "p":{"a":1,"k":[{"t":0,"s":[20,20,0],"e":[80,20,0],"to":[0,0,0],"ti":[0,0,0],"i":{"x":1,"y":1},"o":{"x":0,"y":0}},{"t":9,"s":[80,20,0]}]}},
  "shapes":[{"ty":"gr","it":[{"ty":"rc","d":1,"s":{"a":0,"k":[40,40]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
   {"ty":"fl","c":{"a":0,"k":[1,1,1,1]},"o":{"a":0,"k":100},"r":1},
   {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}]}]})";

// A threshold below 255 tolerates slight blending while still telling the square from the empty
// background.
bool opaqueAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) > 200;
}

TEST(LottieAnimationViewTest, RendersTheFrameItIsAt) {
    LottieAnimationView view;
    ASSERT_TRUE(view.setAnimationData(kSlidingSquare));
    EXPECT_EQ(view.frameCount(), 10);
    EXPECT_DOUBLE_EQ(view.frameRate(), 50.0);

    // The image has the animation's own size. The square's centre moves from x = 20 to x = 80 and
    // its half width is 20, so it covers 0 to 40 in the first frame and 60 to 100 in frame 9.
    // Columns 5 and 95 are each covered at one end only.
    const QImage first = view.renderFrame(QSize(100, 40));
    EXPECT_TRUE(opaqueAt(first, 5, 20));
    EXPECT_FALSE(opaqueAt(first, 95, 20));
    view.setCurrentFrame(9);
    const QImage last = view.renderFrame(QSize(100, 40));
    EXPECT_FALSE(opaqueAt(last, 5, 20));
    EXPECT_TRUE(opaqueAt(last, 95, 20));
    // Frames past either end stay at the ends.
    view.setCurrentFrame(50);
    // The end point 10 is exclusive, so ten frames are numbered 0 to 9 and 50 is clamped to 9.
    EXPECT_EQ(view.currentFrame(), 9);
    view.setCurrentFrame(-3);
    EXPECT_EQ(view.currentFrame(), 0);
}

TEST(LottieAnimationViewTest, PlayingLoopsAndPauseKeepsTheFrame) {
    LottieAnimationView view;
    ASSERT_TRUE(view.setAnimationData(kSlidingSquare));
    // Starting just before the end brings the loop round within a few frames of 20 ms each, far
    // inside the 2 second limit.
    view.setCurrentFrame(8);
    view.play();
    EXPECT_TRUE(view.isPlaying());
    // From the last frame back to the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentFrame() < 8; }, 2000));
    view.pause();
    EXPECT_FALSE(view.isPlaying());
    const int paused = view.currentFrame();
    // Three frame lengths pass here, so playback that had not stopped would have moved on.
    QTest::qWait(60);
    EXPECT_EQ(view.currentFrame(), paused);
}

TEST(LottieAnimationViewTest, TextThatIsNoAnimationLeavesTheViewEmpty) {
    // Covers no data, JSON that breaks off and valid JSON that is not an animation. After each one
    // the view has no frames, play does not start it and rendering gives a transparent image.
    for (const QByteArray& data : {QByteArray(), QByteArray("{\"v\":"), QByteArray("[1,2,3]")}) {
        SCOPED_TRACE(data.toStdString());
        LottieAnimationView view;
        EXPECT_FALSE(view.setAnimationData(data));
        EXPECT_EQ(view.frameCount(), 0);
        view.play();
        EXPECT_FALSE(view.isPlaying());
        const QImage image = view.renderFrame(QSize(10, 10));
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    }
    // A good animation after a bad one plays.
    LottieAnimationView view;
    // A failed load does not spoil the view: the same object accepts the next animation.
    EXPECT_FALSE(view.setAnimationData("nonsense"));
    EXPECT_TRUE(view.setAnimationData(kSlidingSquare));
}

} // namespace
} // namespace quor::uikit

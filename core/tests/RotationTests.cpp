#include "core/Geometry/GeometryUtilities.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Rotation90.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

using namespace quor;

// One reading of whole degrees for every catalog: exactly, or reduced modulo 360 first; an absent
// angle stays absent either way.
TEST(Rotation90, DegreesAreReadExactlyOrModulo360) {
    using R = Rotation90;
    const struct {
        std::optional<std::int64_t> degrees;
        std::optional<R> exact, modulo360;
    } cases[] = {
        {0, R::noRotation, R::noRotation},
        {45, R::noRotation, R::noRotation},
        {90, R::rotation90, R::rotation90},
        {180, R::rotation180, R::rotation180},
        {270, R::rotation270, R::rotation270},
        {360, R::noRotation, R::noRotation},
        {361, R::noRotation, R::noRotation},
        {450, R::noRotation, R::rotation90},
        {720, R::noRotation, R::noRotation},
        {-90, R::noRotation, R::rotation270},
        {-180, R::noRotation, R::rotation180},
        {-270, R::noRotation, R::rotation90},
        {-360, R::noRotation, R::noRotation},
        {-450, R::noRotation, R::rotation270},
        {9000000000000000090, R::noRotation, R::rotation90},
        {std::numeric_limits<std::int64_t>::min(), R::noRotation, R::noRotation},
        {std::numeric_limits<std::int64_t>::max(), R::noRotation, R::noRotation},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees ? std::to_string(*c.degrees) : "absent");
        EXPECT_EQ(rotation90FromDegrees(c.degrees, DegreesReading::exact), c.exact);
        EXPECT_EQ(rotation90FromDegrees(c.degrees, DegreesReading::modulo360), c.modulo360);
    }
}

// An angle holding a straightening besides goes to the nearest quarter turn, a half to the even
// multiple of 90, then modulo 360; an angle with no whole-number turn has none.
TEST(Rotation90, TheNearestQuarterTurnOfAnyAngle) {
    using R = Rotation90;
    const std::pair<double, std::optional<R>> cases[] = {
        {0.0, R::noRotation},         {44.9, R::noRotation},
        {45.0, R::noRotation},        {135.0, R::rotation180},
        {225.0, R::rotation180},      {92.0, R::rotation90},
        {88.0, R::rotation90},        {-2.0, R::noRotation},
        {-88.0, R::rotation270},      {-90.0, R::rotation270},
        {-180.5, R::rotation180},     {450.0, R::rotation90},
        {719.0, R::noRotation},       {1e300, std::nullopt},
        {-1e300, std::nullopt},       {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& [degrees, expected] : cases)
        EXPECT_EQ(nearestRotation90(degrees), expected) << degrees;
}

TEST(Rotation90, ExifOrientationsMapToTurnsAndIgnoreMirroring) {
    const std::pair<std::optional<std::int64_t>, Rotation90> cases[] = {
        {1, Rotation90::noRotation},
        {2, Rotation90::noRotation},
        {3, Rotation90::rotation180},
        {4, Rotation90::rotation180},
        {5, Rotation90::rotation90},
        {6, Rotation90::rotation90},
        {7, Rotation90::rotation270},
        {8, Rotation90::rotation270},
        {9, Rotation90::noRotation},
        {0, Rotation90::noRotation},
        {std::nullopt, Rotation90::noRotation},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(rotation90FromExifOrientation(code), expected) << (code ? *code : -1);
}

namespace {
struct FakeProperties {
    std::int64_t code = 1;
    std::int64_t orientation() const { return code; }
};
struct FakeImageSource {
    std::optional<FakeProperties> answer;
    std::optional<FakeProperties> properties(int) const { return answer; }
};
} // namespace

TEST(Rotation90, ImageSourceOrientationOrNoRotationWithoutProperties) {
    EXPECT_EQ(rotation90FromImageSource(FakeImageSource{FakeProperties{6}}), Rotation90::rotation90);
    EXPECT_EQ(rotation90FromImageSource(FakeImageSource{std::nullopt}), Rotation90::noRotation);
}

TEST(Rotation90, RawValuesInversionRadiansAndDescriptions) {
    EXPECT_EQ(rotation90FromRawValue(180), Rotation90::rotation180);
    EXPECT_EQ(rotation90FromRawValue(45), std::nullopt);
    EXPECT_EQ(inverted(Rotation90::rotation90), Rotation90::rotation270);
    EXPECT_EQ(inverted(Rotation90::rotation270), Rotation90::rotation90);
    EXPECT_EQ(inverted(Rotation90::rotation180), Rotation90::rotation180);
    EXPECT_DOUBLE_EQ(radians(Rotation90::rotation270), 3 * std::numbers::pi / 2);
    EXPECT_TRUE(swapsDimensions(Rotation90::rotation90));
    EXPECT_FALSE(swapsDimensions(Rotation90::rotation180));
    EXPECT_EQ(description(Rotation90::noRotation), "no Rotation");
    EXPECT_EQ(description(Rotation90::rotation90), "90deg");
}

TEST(Rotation90, EncodesAsRawValueAndRefusesOtherIntegers) {
    EXPECT_EQ(nlohmann::json(Rotation90::rotation270).dump(), "270");
    EXPECT_EQ(nlohmann::json::parse("90").get<Rotation90>(), Rotation90::rotation90);
    EXPECT_THROW(nlohmann::json::parse("45").get<Rotation90>(), nlohmann::json::exception);
    EXPECT_EQ(nlohmann::json(RotationDirection::CCW).dump(), "\"CCW\"");
    EXPECT_EQ(nlohmann::json::parse("\"CW\"").get<RotationDirection>(), RotationDirection::CW);
    EXPECT_THROW(nlohmann::json::parse("\"cw\"").get<RotationDirection>(), nlohmann::json::exception);
}

TEST(QuarterTurnGeometry, RectanglesFollowTheTurnInsideTheContainer) {
    const Rect rect(10, 20, 30, 40);
    const Rect container(0, 0, 100, 200);
    EXPECT_EQ(rect.rotated(Rotation90::noRotation, container), rect);
    EXPECT_EQ(rect.rotated(Rotation90::rotation90, container), Rect(20, 60, 40, 30));
    EXPECT_EQ(rect.rotated(Rotation90::rotation180, container), Rect(60, 140, 30, 40));
    EXPECT_EQ(rect.rotated(Rotation90::rotation270, container), Rect(140, 10, 40, 30));
}

TEST(QuarterTurnGeometry, DirectionChoosesTheFormAndClockwiseMatchesRectRotated) {
    const Rect rect(10, 20, 30, 40);
    const Rect container(0, 0, 100, 200);
    for (const Rotation90 rotation :
         {Rotation90::noRotation, Rotation90::rotation90, Rotation90::rotation180, Rotation90::rotation270})
        EXPECT_EQ(GeometryUtilities::rotate(rect, container, rotation, RotationDirection::CW),
                  rect.rotated(rotation, container));
    EXPECT_EQ(GeometryUtilities::rotate(rect, container, Rotation90::rotation90, RotationDirection::CCW),
              Rect(140, 10, 40, 30));
    EXPECT_EQ(GeometryUtilities::rotate(rect, container, Rotation90::rotation270, RotationDirection::CCW),
              Rect(20, 60, 40, 30));
    EXPECT_EQ(GeometryUtilities::rotate(rect, container, Rotation90::rotation180, RotationDirection::CCW),
              Rect(60, 140, 30, 40));
}

TEST(QuarterTurnGeometry, TurningThereAndBackGivesTheRectangleBack) {
    const Rect rect(10, 20, 30, 40);
    const Rect container(0, 0, 100, 200);
    const Rect turned = rect.rotated(Rotation90::rotation90, container);
    const Rect swappedContainer(0, 0, 200, 100);
    EXPECT_EQ(turned.rotated(Rotation90::rotation270, swappedContainer), rect);
}

TEST(QuarterTurnGeometry, SizesSwapOnlyForQuarterTurns) {
    EXPECT_EQ(GeometryUtilities::rotate(Size{4, 3}, Rotation90::rotation90), (Size{3, 4}));
    EXPECT_EQ((Size{4, 3}.rotated(Rotation90::rotation270)), (Size{3, 4}));
    EXPECT_EQ((Size{4, 3}.rotated(Rotation90::rotation180)), (Size{4, 3}));
    EXPECT_EQ(GeometryUtilities::unitRect(), Rect(0, 0, 1, 1));
}

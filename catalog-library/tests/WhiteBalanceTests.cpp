/*
 * Pins down how white balance names map to enum values and back, and which curves count as
 * identity.
 */
#include "catalog-library/Catalogs/Adjustments/WhiteBalance.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(WhiteBalance, namesAreExactAndCaseSensitive)
{
    EXPECT_EQ(white_balance::fromName("As Shot"), WhiteBalance::asShot);
    EXPECT_EQ(white_balance::fromName("as shot"), std::nullopt);
    EXPECT_EQ(white_balance::fromName("Auto"), WhiteBalance::auto_);
    EXPECT_EQ(white_balance::fromName(""), std::nullopt);
    // Round trip: the name written for a value has to lead back to that value.
    for (auto wb : {WhiteBalance::custom, WhiteBalance::flash, WhiteBalance::fluorescent})
        EXPECT_EQ(white_balance::fromName(white_balance::name(wb)), wb);
}

TEST(IdentityCurve, onlyTheTwoEndPointsInOrder)
{
    using Curve = std::vector<DGControlPoint>;
    EXPECT_FALSE(isIdentityCurve(Curve{}));
    EXPECT_FALSE(isIdentityCurve(Curve{{0, 0}}));
    // Lies on the diagonal, yet the extra middle point disqualifies it.
    EXPECT_FALSE(isIdentityCurve(Curve{{0, 0}, {0.5, 0.5}, {1, 1}}));
    EXPECT_TRUE(isIdentityCurve(Curve{{0, 0}, {1, 1}}));
    // No tolerance this wide: 0.999 isn't 1.
    EXPECT_FALSE(isIdentityCurve(Curve{{0, 0}, {1, 0.999}}));
    EXPECT_FALSE(isIdentityCurve(Curve{{1, 1}, {0, 0}}));
}

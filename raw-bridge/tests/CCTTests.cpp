#include "raw-bridge/CCT.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quor {
namespace {

std::pair<double, double> uvOfXY(double x, double y) {
    const double d = -2 * x + 12 * y + 3;
    return {4 * x / d, 6 * y / d};
}

TEST(ObserverTable, IsThePublishedCIE1931TwoDegreeTable) {
    const auto& rows = observerTables().at(cie1931Observer);
    ASSERT_EQ(rows.size(), 471u);
    double x = 0, y = 0, z = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].wavelength, 360.0 + static_cast<double>(i));
        x += rows[i].x;
        y += rows[i].y;
        z += rows[i].z;
    }
    // Column sums of the CIE data set at 1 nm.
    EXPECT_NEAR(x, 106.865469, 1e-6);
    EXPECT_NEAR(y, 106.856917, 1e-6);
    EXPECT_NEAR(z, 106.892251, 1e-6);
    EXPECT_DOUBLE_EQ(rows[195].y, 1.0); // 555 nm
    EXPECT_DOUBLE_EQ(rows.front().x, 0.0001299);
    EXPECT_DOUBLE_EQ(rows.back().z, 0.0);
}

TEST(ObserverTable, AlsoCarriesTheCIE1964TenDegreeTable) {
    const auto& rows = observerTables().at(cie1964Observer);
    ASSERT_EQ(rows.size(), 471u);
    double x = 0, y = 0, z = 0;
    for (const ObserverRow& row : rows) {
        x += row.x;
        y += row.y;
        z += row.z;
    }
    EXPECT_NEAR(x, 116.648520, 1e-6);
    EXPECT_NEAR(y, 116.661877, 1e-6);
    EXPECT_NEAR(z, 116.673981, 1e-6);
    EXPECT_EQ(rows[197].y, 1.0); // 557 nm
    EXPECT_EQ(rows[200].z, 0.0); // not defined above 559 nm
    EXPECT_EQ(observerTables().size(), 2u);
}

TEST(RobertsonTable, HasThePublishedEnds) {
    const auto& table = robertsonTable();
    EXPECT_EQ(table.front().r, 0);
    EXPECT_EQ(table.front().t, -0.24341);
    EXPECT_EQ(table[10].r, 100);
    EXPECT_EQ(table[11].r, 125);
    EXPECT_EQ(table.back().r, 600);
    EXPECT_EQ(table.back().u, 0.33724);
    EXPECT_EQ(table.back().t, -116.45);
}

TEST(CCTRobertson, D65) {
    const auto [u, v] = uvOfXY(0.31271, 0.32902);
    const CCT cct = CCT::robertson(u, v);
    EXPECT_NEAR(cct.temperature(), 6503.0, 1.0);
    EXPECT_NEAR(cct.tint(), -9.79, 0.01);
    EXPECT_FALSE(cct.xyz);
    EXPECT_FALSE(cct.cam_mul_xyz);
    // The same through tristimulus values, and an all-zero colour falls back to D65.
    const CCT zero = CCT::fromXYZ(0, 0, 0, CCT::Method::robertson);
    EXPECT_DOUBLE_EQ(zero.temperature(), cct.temperature());
    const auto fromColor = CCT::fromXYZ(std::optional<XYZColor>(XYZColor(0.95047, 1.0, 1.08883)));
    ASSERT_TRUE(fromColor);
    EXPECT_NEAR(fromColor->temperature(), 6504, 2);
    EXPECT_FALSE(CCT::fromXYZ(std::optional<XYZColor>()));
    EXPECT_FALSE(CCT::polynomial(std::optional<XYZColor>()));
}

TEST(CCTRobertson, ClampsBeyondTheFirstAndLastLines) {
    // Far on the blue side of line 1, and far on the red side of line 30.
    EXPECT_DOUBLE_EQ(CCT::robertson(0.17, 0.24).temperature(), 100'000.0);
    EXPECT_NEAR(CCT::robertson(0.40, 0.36).temperature(), 1'000'000.0 / 600, 1e-9);
}

TEST(CCTRobertson, InvertsTheIsotemperatureLines) {
    for (double temperature : {2000.0, 2856.0, 3200.0, 4000.0, 5000.0, 6504.0, 8000.0, 12000.0}) {
        for (double duv : {-0.02, 0.0, 0.01}) {
            const auto [u, v] = isotemperatureUV(temperature, duv);
            const CCT cct = CCT::robertson(u, v);
            EXPECT_NEAR(cct.temperature(), temperature, temperature * 1e-5) << temperature << " " << duv;
            EXPECT_NEAR(cct.tint(), -3000 * duv, 1e-4) << temperature << " " << duv;
        }
    }
}

// The three methods and the locus computed from Planck's law describe the same locus: points on it
// (and off it) read back within the methods' accuracy.
TEST(CCTMethods, AgreeOnTheComputedPlanckianLocus) {
    for (double temperature : {2500.0, 3000.0, 4000.0, 5000.0, 6500.0, 8000.0, 10000.0}) {
        for (double duv : {-0.01, 0.0, 0.01}) {
            const auto uv = planckianLocus(temperature, duv);
            ASSERT_TRUE(uv);
            const CCT robertson = CCT::robertson(uv->first, uv->second);
            const CCT polynomial = CCT::polynomial(uv->first, uv->second);
            SCOPED_TRACE(testing::Message() << temperature << " K, Duv " << duv);
            // Robertson interpolates between its tabulated lines: within 0.25 %.
            EXPECT_NEAR(robertson.temperature(), temperature, temperature * 0.0025);
            EXPECT_NEAR(robertson.duv(), duv, 2e-4);
            // The polynomial method is fitted to the locus: within 0.1 % near it.
            EXPECT_NEAR(polynomial.temperature(), temperature, temperature * 0.001);
            EXPECT_NEAR(polynomial.duv(), duv, 1e-4);
        }
        // The exponential formula holds on the locus between 3000 and 50,000 K (within 2 %).
        if (temperature >= 3000) {
            const auto xyz = locusXYZ(temperature, 0.0);
            ASSERT_TRUE(xyz);
            EXPECT_NEAR(CCT::exponential(xyz->_X, xyz->_Y, xyz->_Z).temperature(), temperature,
                        temperature * 0.02);
        }
    }
}

TEST(CCTPlanck, LocusPointsAndColours) {
    const auto onLocus = planckianLocus(6500, 0);
    const auto uvPrime = planckianLocusUVPrime(6500, 0);
    ASSERT_TRUE(onLocus && uvPrime);
    EXPECT_DOUBLE_EQ(uvPrime->second, 1.5 * onLocus->second);
    // Duv moves the point perpendicular to the locus, by |Duv|.
    const auto off = planckianLocus(6500, 0.01);
    ASSERT_TRUE(off);
    EXPECT_NEAR(std::hypot(off->first - onLocus->first, off->second - onLocus->second), 0.01, 1e-9);
    EXPECT_GT(off->second, onLocus->second); // green side is above the locus

    const auto xyz = locusXYZ(5000.0, 0.0);
    ASSERT_TRUE(xyz);
    EXPECT_DOUBLE_EQ(xyz->_Y, 1.0);
    EXPECT_FALSE(locusXYZ(std::nullopt, 0.0));
    EXPECT_FALSE(locusXYZ(5000.0, std::nullopt));
    const auto byTint = locusXYZFromTint(5000.0, 30.0);
    const auto byDuv = locusXYZ(5000.0, -0.01);
    ASSERT_TRUE(byTint && byDuv);
    EXPECT_EQ(*byTint, *byDuv);
    // A temperature without a spectrum gives nothing, not a NaN colour.
    EXPECT_FALSE(blackbodyXYZ(0));
    EXPECT_FALSE(planckianLocus(-10, 0));
}

TEST(CCTValue, TintDuvAndTexts) {
    EXPECT_DOUBLE_EQ(CCT::withDuv(5000, 0.01).tint(), -30);
    EXPECT_DOUBLE_EQ(CCT::withTemperature(5000, 30).duv(), -0.01);
    EXPECT_DOUBLE_EQ(CCT::duv(30), -0.01);
    EXPECT_DOUBLE_EQ(CCT::withTemperature(5000, 10).alternateTint(), -15);
    EXPECT_EQ(CCT::withTemperature(5000, 10).description(), "CCT: T=5000.000K t=10.000");
    EXPECT_EQ(CCT::withTemperature(5000, 10).description(1), "CCT: T=5000.0K t=10.0");
    EXPECT_EQ(CCT::withTemperature(5000, 10).alternateDescription(0), "CCT: T=5000K t=-15");

    CCT cct = CCT::withTemperature(5000, 0);
    EXPECT_FALSE(cct.normalizedCamMulXYZ());
    cct.cam_mul_xyz = std::vector<float>{2, 1, 1.5};
    ASSERT_TRUE(cct.normalizedCamMulXYZ());
    EXPECT_EQ(*cct.normalizedCamMulXYZ(), XYZColor(2, 1, 1.5));
    cct.cam_mul_xyz = std::vector<float>{2, 1, 1.5, 1};
    EXPECT_FALSE(cct.normalizedCamMulXYZ());
    EXPECT_EQ(std::get<0>(cct.uvDuv()), 0);
}

TEST(CCTCameraMatrix, SingularAndDegenerateMatricesFallBack) {
    using Matrix = std::array<std::array<float, 3>, 3>;
    const Matrix identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const CCT d65 = CCT::fromCameraMatrix(identity, {1.0f / 0.95047f, 1.0f, 1.0f / 1.08883f});
    ASSERT_TRUE(d65.xyz);
    EXPECT_NEAR(d65.temperature(), 6504, 2);
    EXPECT_FALSE(d65.cam_mul_xyz);

    const Matrix singular = {{{1, 0, 0}, {0, 1, 0}, {1, 0, 0}}};
    for (const Matrix& m : {singular, Matrix{}}) {
        const CCT cct = CCT::fromCameraMatrix(m, {2, 1, 1.5});
        EXPECT_EQ(cct.temperature(), 5500);
        EXPECT_EQ(cct.tint(), 0);
        EXPECT_FALSE(cct.xyz);
    }
    // A zero multiplier makes an infinite neutral: the fall-back, not NaN.
    const CCT infinite = CCT::fromCameraMatrix(identity, {0, 1, 1});
    EXPECT_EQ(infinite.temperature(), 5500);
}

} // namespace
} // namespace quor

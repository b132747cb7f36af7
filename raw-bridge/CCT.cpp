/*
 * Converts chromaticities, XYZ colours and camera neutrals to a colour temperature with a tint,
 * and converts temperatures back to chromaticities. Going forward, input is reduced to CIE 1960 u,
 * v and then handed to the Robertson table search or the polynomial method; both express tint as
 * -3000 times Duv, the signed distance from the black-body locus. Going back, one path
 * interpolates the same Robertson table and another integrates Planck's law over the CIE 1931
 * observer. The shared tables are built on first use and are constant afterwards.
 */
#include "raw-bridge/CCT.h"

#include "raw-bridge/RawWhiteBalance.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace quor {

namespace {

constexpr double pi = 3.14159265358979323846;
// Chromaticity of D65 for the 2° observer.
constexpr double d65x = 0.31271, d65y = 0.32902;

// Coefficients of the direct polynomial method: rows are the powers k0…k6, columns c0 (locus
// distance), c1/c2 (first estimate below / from angle 2.54), c3/c4 (its Duv correction), c5/c6
// (final correction for Duv >= 0 / < 0).
constexpr double polynomialCoefficients[7][7] = {
    {-0.177348, 0.0005308409, -0.858308927, -232.75027, -592685060.6, -2375815.8, 2815177.1},
    {1.115559, 0.0021595434, 1.964980251, 1492.84136, 1344881606.14, 3895617.42, -4114369.58},
    {-1.5008606, -0.0043534788, -1.873907584, -2796.6888, -1271412909.56, -2652991.38, 2485269.54},
    {0.9750013, 0.0036196568, 0.953570888, 2511.70136, 640976356.945, 960532.935, -793406.005},
    {-0.3307009, -0.001589747, -0.273172022, -1178.5121, -181749963.507, -195000.61, 141015.38},
    {0.0560614, 0.0003570016, 0.0417781315, 271.83365, 27482732.935, 21046.8274, -13210.07},
    {-0.0037146, -0.0000323255, -0.0026653835, -23.52495, -1731364.909, -943.53083, 508.57956},
};

// Evaluates one column as a polynomial, from the constant term up to the sixth power. The argument
// is an angle for columns 0 to 4 and log10 of a temperature for columns 5 and 6.
double polynomialValue(int column, double x) {
    double sum = 0, power = 1;
    for (int k = 0; k < 7; ++k) {
        sum += polynomialCoefficients[k][column] * power;
        power *= x;
    }
    return sum;
}

// Black-body radiation: first and second radiation constants, refractive index.
constexpr double radiationC1 = 3.741771e-16;
// In metre kelvin, so wavelengths must be in metres where this is used.
constexpr double radiationC2 = 0.014388;
constexpr double refractiveIndex = 1.0;

// at() throws if the table has no entry under this key.
const std::vector<ObserverRow>& cie1931() {
    return observerTables().at(cie1931Observer);
}

std::pair<double, double> uvOfXYZ(double X, double Y, double Z) {
    const double d = X + 15 * Y + 3 * Z;
    return {4 * X / d, 6 * Y / d};
}

} // namespace

// Each row is an isotemperature line: reciprocal temperature r in units of 1,000,000/K, the point
// u, v where it crosses the locus, and its slope t. Both searches need r to rise from row to row.
// The last row, 600, is about 1667 K.
const std::array<RobertsonLine, 31>& robertsonTable() {
    // Robertson, "Computation of correlated color temperature and distribution temperature",
    // JOSA 58 (1968), table 1.
    static const std::array<RobertsonLine, 31> table = {{
        {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},
        {20, 0.18133, 0.26846, -0.26876},  {30, 0.18208, 0.27119, -0.28539},
        {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
        {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},
        {80, 0.18740, 0.28668, -0.40955},  {90, 0.18880, 0.28997, -0.44278},
        {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
        {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901},
        {200, 0.21142, 0.32312, -1.0182},  {225, 0.21807, 0.32909, -1.2168},
        {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
        {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},
        {350, 0.25591, 0.34951, -2.9641},  {375, 0.26400, 0.35200, -3.5814},
        {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
        {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},
        {500, 0.30505, 0.35907, -11.324},  {525, 0.31320, 0.35968, -15.628},
        {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
        {600, 0.33724, 0.36051, -116.45},
    }};
    return table;
}

// Row order matters: blackbodyXYZ pairs the first row with 360 nm and moves one row per nanometre.
// The returned reference stays valid for the rest of the program.
const std::map<std::string, std::vector<ObserverRow>>& observerTables() {
    // The CIE colour-matching functions at 1 nm, 360-830 nm, from raw-bridge/data/*.csv (see
    // raw-bridge/data/README.md), compiled in.
    static const std::map<std::string, std::vector<ObserverRow>> tables = {
        {cie1931Observer,
         {
#include "CIE_xyz_1931_2deg.inc"
         }},
        {cie1964Observer,
         {
#include "CIE_xyz_1964_10deg.inc"
         }},
    };
    return tables;
}

// MARK: value operations

std::tuple<double, double, double> CCT::uvDuv() const {
    // Without a stored colour, u and v are 0 as placeholders, while Duv is still reported.
    if (!xyz)
        return {0, 0, duv()};
    const auto [u, v] = xyz->chromaticity1960();
    return {u, v, duv()};
}

std::optional<XYZColor> CCT::normalizedCamMulXYZ() const {
    // Empty both when no camera colour is stored and when the stored array does not convert to a
    // colour.
    if (!cam_mul_xyz)
        return std::nullopt;
    const auto color = XYZColor::fromArray(*cam_mul_xyz);
    if (!color)
        return std::nullopt;
    return color->normalized();
}

std::string CCT::description() const {
    return fmt::format("CCT: T={:.3f}K t={:.3f}", _temperature, _tint);
}

std::string CCT::description(int precision) const {
    // fmt rejects a negative precision with an exception, so it is raised to 0. The precision is
    // passed after each value because the nested braces take the next argument.
    const int p = std::max(precision, 0);
    return fmt::format("CCT: T={:.{}f}K t={:.{}f}", _temperature, p, _tint, p);
}

std::string CCT::alternateDescription(int precision) const {
    const int p = std::max(precision, 0);
    return fmt::format("CCT: T={:.{}f}K t={:.{}f}", _temperature, p, alternateTint(), p);
}

// MARK: chromaticity to temperature

CCT CCT::robertson(double u, double v) {
    // Walks the isotemperature lines from hot to cool until the point lies on or beyond one, then
    // interpolates between that line and the previous one in reciprocal temperature, where the
    // spacing is far more even than in kelvin.
    const auto& table = robertsonTable();
    double lastDu = 0, lastDv = 0, lastD = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const RobertsonLine& line = table[i];
        const RobertsonLine& previous = table[i - 1];
        const double length = std::sqrt(1 + line.t * line.t);
        // Unit vector along the line, whose direction is (1, t).
        const double du = 1 / length, dv = line.t / length;
        // Signed distance of the point from this line. It is positive while the point is still on
        // the cooler side, so the first value at or below 0 ends the search.
        double d = (v - line.v) * du - (u - line.u) * dv;
        const bool last = i == table.size() - 1;
        if (d <= 0 || last) {
            // A point cooler than the last line still has a positive distance here. Clamping it to
            // 0 makes f 0 and the result 1,000,000 / 600, about 1667 K.
            if (last)
                d = std::min(d, 0.0);
            const double f = i == 1 ? 0 : -d / (lastD - d);
            const double g = 1 - f;
            const double temperature = 1'000'000 / (previous.r * f + line.r * g);
            double iu = lastDu * f + du * g;
            double iv = lastDv * f + dv * g;
            // A weighted mean of two unit vectors is shorter than 1, so it is rescaled before it
            // serves to measure a distance.
            const double norm = std::sqrt(iu * iu + iv * iv);
            iu /= norm;
            iv /= norm;
            // Offset from the interpolated locus point, projected on the line direction. The
            // slopes are negative, so that direction points below the locus and the tint is
            // positive there: 0.001 below gives 3.
            const double tint =
                ((u - (previous.u * f + line.u * g)) * iu + (v - (previous.v * f + line.v * g)) * iv) * 3000;
            return withTemperature(temperature, tint);
        }
        lastDu = du;
        lastDv = dv;
        lastD = d;
    }
    return withTemperature(0, 0); // not reached: the last line always answers
}

CCT CCT::polynomial(double u, double v) {
    // Distance and angle are measured from the fixed point (0.292, 0.24), seen from which the
    // locus is a smooth function of the angle.
    const double du = u - 0.292, dv = v - 0.24;
    const double lfp = std::sqrt(du * du + dv * dv);
    double theta = std::atan(dv / du);
    // atan returns values from -pi/2 to pi/2. Points up and to the left of the centre need pi
    // added: (0.1978, 0.3122) gives about -0.654, which becomes 2.488 and picks the estimate for
    // angles below 2.54.
    if (theta < 0)
        theta += pi;
    const double lbb = polynomialValue(0, theta);
    // Positive when the point is farther from the centre than the locus is at the same angle.
    const double duvValue = lfp - lbb;
    const bool small = theta < 2.54;
    // The first term is the temperature on the locus at this angle; the second corrects it for the
    // distance from the locus and vanishes when Duv is 0.
    const double t1 = 1 / polynomialValue(small ? 1 : 2, theta) -
                      (duvValue / 0.01) * ((lbb + 0.01) / lfp) * polynomialValue(small ? 3 : 4, theta);
    double deltaT = polynomialValue(duvValue >= 0 ? 5 : 6, std::log10(t1));
    // Below the locus the correction grows with the square of Duv relative to 0.03, so -0.015
    // applies a quarter of it.
    if (duvValue < 0)
        deltaT *= (duvValue / 0.03) * (duvValue / 0.03);
    return withTemperature(t1 - deltaT, duvValue * -3000);
}

CCT CCT::fromUV(double u, double v, Method method) {
    return method == Method::robertson ? robertson(u, v) : polynomial(u, v);
}

CCT CCT::fromXYZ(double X, double Y, double Z, Method method) {
    // All zeros carry no chromaticity and would divide by zero, so D65 stands in for them.
    if (X == 0 && Y == 0 && Z == 0) {
        // The 1960 denominator written in x and y: -2x + 12y + 3 equals (X + 15Y + 3Z) / (X + Y +
        // Z). For D65 it gives about (0.1978, 0.3122).
        const double d = -2 * d65x + 12 * d65y + 3;
        return fromUV(4 * d65x / d, 6 * d65y / d, method);
    }
    const auto [u, v] = XYZColor(X, Y, Z).chromaticity1960();
    return fromUV(u, v, method);
}

std::optional<CCT> CCT::fromXYZ(const std::optional<XYZColor>& xyz) {
    if (!xyz)
        return std::nullopt;
    // An absent colour stays absent, while a present but all-zero colour is answered as D65.
    return fromXYZ(xyz->_X, xyz->_Y, xyz->_Z, Method::robertson);
}

std::optional<CCT> CCT::polynomial(const std::optional<XYZColor>& xyz) {
    if (!xyz)
        return std::nullopt;
    return fromXYZ(xyz->_X, xyz->_Y, xyz->_Z, Method::polynomial);
}

CCT CCT::exponential(double X, double Y, double Z) {
    double x = d65x, y = d65y;
    if (!(X == 0 && Y == 0 && Z == 0)) {
        x = X / (X + Y + Z);
        y = Y / (X + Y + Z);
    }
    // Inverse slope of the line from (0.3366, 0.1735) to the point. For D65 it is about -0.1536,
    // and the formula below gives about 6500 K.
    const double n = (x - 0.3366) / (y - 0.1735);
    const double temperature = -949.86315 + 6253.80338 * std::exp(-n / 0.92159) +
                               28.70599 * std::exp(-n / 0.20039) + 0.00004 * std::exp(-n / 0.07125);
    // The formula yields no distance from the locus, so the tint is fixed at 0.
    return withTemperature(temperature, 0);
}

CCT CCT::fromCameraMatrix(const std::array<std::array<float, 3>, 3>& m,
                          const std::array<float, 3>& multipliers) {
    // The multipliers scale the camera's response to white up to equal channels, so their
    // reciprocals are that response, the neutral.
    return fromCameraNeutral(m, {1.0f / multipliers[0], 1.0f / multipliers[1], 1.0f / multipliers[2]});
}

CCT CCT::fromCameraNeutral(const std::array<std::array<float, 3>, 3>& m,
                           const std::array<float, 3>& neutral) {
    // Single precision, as the camera data is.
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A matrix without a usable inverse gives 5500 K and no tint instead of dividing by zero.
    if (det == 0 || !std::isfinite(det))
        return withTemperature(5500, 0);
    std::array<std::array<float, 3>, 3> inverse;
    // Inverse by cofactors: each entry is a 2x2 minor with its sign, transposed and divided by the
    // determinant. The matrix leads from XYZ to camera values, so the inverse leads the neutral
    // back to XYZ.
    inverse[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inverse[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inverse[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    std::array<float, 3> white{};
    for (int row = 0; row < 3; ++row)
        white[row] =
            inverse[row][0] * neutral[0] + inverse[row][1] * neutral[1] + inverse[row][2] * neutral[2];
    const XYZColor color = XYZColor::fromSIMD(white);
    const auto [u, v] = color.chromaticity1960();
    // Second fallback, for a neutral that leaves u or v infinite or NaN.
    if (!std::isfinite(u) || !std::isfinite(v))
        return withTemperature(5500, 0);
    CCT result = robertson(u, v);
    // robertson() sees just u and v, so the colour is stored here; uvDuv() needs it to report a
    // chromaticity.
    result.xyz = color;
    return result;
}

std::optional<CCT> CCT::fromRawFile(const std::string& path,
                                    const std::optional<std::array<float, 3>>& multipliers) {
    return asShotCCT(path, multipliers);
}

std::optional<std::vector<float>> CCT::cameraMultipliers(const std::string& path) const {
    // The service slot may be empty, and then no multipliers are available.
    const auto& service = rawWhiteBalanceServiceSlot();
    return service ? service->cameraMultipliers(*this, path) : std::nullopt;
}

// MARK: temperature to chromaticity

std::pair<double, double> isotemperatureUV(double temperature, double duv) {
    // Counterpart of robertson(): finds the two table lines around the temperature, blends their
    // locus points and directions, then steps off the locus by duv.
    const auto& table = robertsonTable();
    const double r = 1'000'000 / temperature;
    // Used when no row is greater than r, that is from r = 600 upward. For r = 620 the weights
    // become -0.8 and 1.8, which extends the last segment.
    std::size_t i = table.size() - 1; // extrapolate from the last two lines
    if (r < table[1].r) {
        i = 1;
    } else {
        for (std::size_t row = 2; row < table.size(); ++row) {
            if (r < table[row].r) {
                i = row;
                break;
            }
        }
    }
    const RobertsonLine& a = table[i - 1];
    const RobertsonLine& b = table[i];
    // Weight of the hotter line. 6500 K is r = 153.85, between 150 and 175, so f is about 0.846.
    const double f = (b.r - r) / (b.r - a.r), g = 1 - f;
    const double u0 = a.u * f + b.u * g, v0 = a.v * f + b.v * g;
    const double la = std::sqrt(1 + a.t * a.t), lb = std::sqrt(1 + b.t * b.t);
    double du = f * (1 / la) + g * (1 / lb);
    double dv = f * (a.t / la) + g * (b.t / lb);
    const double norm = std::sqrt(du * du + dv * dv);
    du /= norm;
    dv /= norm;
    // The line direction points below the locus, so a positive duv is subtracted to move above it.
    return {u0 - du * duv, v0 - dv * duv};
}

std::optional<XYZColor> blackbodyXYZ(double temperature) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // temperatures.
    if (!(temperature > 0) || !std::isfinite(temperature))
        return std::nullopt;
    const auto& observer = cie1931();
    constexpr double step = 1;
    double X = 0, Y = 0, Z = 0, sumY = 0;
    std::size_t row = 0;
    // Wavelength and row advance together; the observer rows must start at 360 nm in steps of 1
    // nm.
    for (int nm = 360; nm < 830 && row < observer.size(); ++nm, ++row) {
        const double lambda = nm * 1e-9;
        // Planck's law as radiance. The final 1e-9 turns the value per metre of wavelength into
        // one per nanometre, matching the step.
        const double m = (radiationC1 / (refractiveIndex * refractiveIndex)) * std::pow(lambda, -5) / pi /
                         (std::exp(radiationC2 / (lambda * refractiveIndex * temperature)) - 1) * 1e-9;
        X += m * observer[row].x * step;
        Y += m * observer[row].y * step;
        Z += m * observer[row].z * step;
    }
    for (const ObserverRow& r : observer)
        sumY += r.y * step;
    // Scales by the observer's own sum of y. The factor is common to X, Y and Z, so chromaticity
    // does not depend on it.
    const double k = 100 / sumY;
    // At very low temperatures, such as 10 K, the exponential overflows to infinity and the sums
    // are 0; there is no colour to return then.
    if (!std::isfinite(X * k) || !std::isfinite(Y * k) || !std::isfinite(Z * k) || Y == 0)
        return std::nullopt;
    return XYZColor(k * X, k * Y, k * Z);
}

std::optional<std::pair<double, double>> planckianLocus(double temperature, double duv) {
    const auto first = blackbodyXYZ(temperature);
    if (!first) {
        std::printf("cannot convert T=%sK to XYZ\n", fmt::format("{}", temperature).c_str());
        return std::nullopt;
    }
    const XYZColor p1 = first->normalized();
    const auto [u1, v1] = uvOfXYZ(p1._X, p1._Y, p1._Z);
    if (duv == 0)
        return std::pair{u1, v1};
    // A second point 0.01 K hotter gives the local direction of the locus by a finite difference.
    const auto second = blackbodyXYZ(temperature + 0.01);
    if (!second) {
        std::printf("cannot convert T=%sK to XYZ\n", fmt::format("{}", temperature + 0.01).c_str());
        return std::nullopt;
    }
    const auto [u2, v2] = uvOfXYZ(second->_X, second->_Y, second->_Z);
    const double du = u1 - u2, dv = v1 - v2;
    const double length = std::sqrt(du * du + dv * dv);
    // Steps at right angles to the locus. Where u and v both fall as temperature rises, du and dv
    // are positive, so a positive duv lowers u and raises v, which is above the locus.
    return std::pair{u1 - (dv / length) * duv, v1 + (du / length) * duv};
}

std::optional<std::pair<double, double>> planckianLocusUVPrime(double temperature, double duv) {
    const auto uv = planckianLocus(temperature, duv);
    if (!uv)
        return std::nullopt;
    // CIE 1976 u', v' share u with the 1960 system, and v' is 1.5 times v.
    return std::pair{uv->first, 1.5 * uv->second};
}

std::optional<XYZColor> locusXYZ(std::optional<double> temperature, std::optional<double> duv) {
    if (!temperature || !duv)
        return std::nullopt;
    const auto uv = planckianLocus(*temperature, *duv);
    if (!uv)
        return std::nullopt;
    // The factor 1.5 turns v into the v' that fromUVPrime takes.
    const auto color = XYZColor::fromUVPrime(uv->first, 1.5 * uv->second);
    if (!color)
        return std::nullopt;
    return color->normalized();
}

std::optional<XYZColor> locusXYZFromTint(std::optional<double> temperature, std::optional<double> tint) {
    if (!tint)
        return std::nullopt;
    // Undoes tint = -3000 * Duv: a tint of 6 becomes a Duv of -0.002. A missing temperature is
    // handled in locusXYZ.
    return locusXYZ(temperature, *tint / -3000);
}

} // namespace quor

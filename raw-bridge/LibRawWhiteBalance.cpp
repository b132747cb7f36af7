/*
 * Turns a raw file's colour data into temperature and tint, and a wanted white back into channel
 * multipliers. Each function opens its own short-lived LibRawHelper, so no file state is kept
 * between calls. Both directions rest on cameraMatrix(), used as XYZ to camera, and on the rule
 * that a multiplier is the reciprocal of the camera's response to white. LibRawWhiteBalanceService
 * forwards to these functions and is what the shared slot holds at first.
 */
#include "raw-bridge/LibRawWhiteBalance.h"

#include "raw-bridge/LibRawHelper.h"

#include <limits>

namespace quor {

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// The camera matrix of an open file, or nothing when its list is short.
std::optional<Matrix> cameraMatrix(const LibRawHelper& helper) {
    // A DNG uses its own colour matrix, other files LibRaw's cam_xyz. One or two colours give 3 or
    // 6 entries and no matrix; of a four-colour list only the first three rows are used.
    const std::vector<float> list = helper.dngVersion() >= 1 ? helper.dng_matrix2() : helper.cam_xyz();
    if (list.size() < 9)
        return std::nullopt;
    Matrix m;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = list[static_cast<std::size_t>(row * 3 + column)];
    return m;
}

std::array<float, 3> times(const Matrix& m, const std::array<float, 3>& v) {
    std::array<float, 3> result{};
    for (int row = 0; row < 3; ++row)
        result[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
    return result;
}

} // namespace

std::optional<WbCoeff> WbCoeff::make(const std::optional<std::vector<float>>& coeffs) {
    // Accepts exactly three numbers. wbCoefficients() builds the struct directly instead, with
    // four numbers or none.
    if (!coeffs || coeffs->size() != 3)
        return std::nullopt;
    return WbCoeff{coeffs};
}

std::optional<CCT> rawAsShotCCT(const std::string& path,
                                const std::optional<std::array<float, 3>>& multipliers) {
    const auto helper = LibRawHelper::make(path);
    if (!helper)
        return std::nullopt;
    const auto matrix = cameraMatrix(*helper);
    const std::vector<float> camMulXYZ = helper->cam_mul_XYZ();
    const std::vector<float> camMul = helper->cam_mul();
    if (!matrix || camMul.size() < 3)
        return std::nullopt;
    // The neutral inverts the multipliers: 2, 1, 1.5 become 0.5, 1, 0.667. Multipliers passed in
    // replace the file's own here.
    const std::array<float, 3> neutral =
        multipliers ? std::array<float, 3>{1.0f / (*multipliers)[0], 1.0f / (*multipliers)[1],
                                           1.0f / (*multipliers)[2]}
                    : std::array<float, 3>{camMul[1] / camMul[0], 1.0f, camMul[1] / camMul[2]};
    CCT result = CCT::fromCameraNeutral(*matrix, neutral);
    // These remain the file's own ratios even when the caller passed multipliers.
    result.cam_mul_xyz = camMulXYZ;
    return result;
}

std::optional<std::vector<float>> camMulXYZ(const std::string& path) {
    const auto helper = LibRawHelper::make(path);
    if (!helper)
        return std::nullopt;
    return helper->cam_mul_XYZ();
}

std::optional<XYZColor> cameraMultipliers(const std::string& path, const std::optional<XYZColor>& white) {
    if (!white)
        return std::nullopt;
    const auto helper = LibRawHelper::make(path);
    if (!helper)
        return std::nullopt;
    const auto matrix = cameraMatrix(*helper);
    if (!matrix)
        return std::nullopt;
    const auto c = times(*matrix, white->simd());
    return XYZColor::reciprocalOf(c);
}

std::optional<std::vector<float>> cameraMultipliers(const std::string& path, double temperature,
                                                    double tint) {
    // Done before the file is opened, so a temperature without a locus point costs no parsing.
    // Dividing by -3000 turns tint into Duv: tint 30 is -0.01.
    const auto uv = planckianLocus(temperature, tint / -3000);
    if (!uv)
        return std::nullopt;
    // The locus point is in CIE 1960 (u, v), while the colour is built from (u', v'), where u' = u
    // and v' = 1.5 v: v 0.32 becomes 0.48.
    const auto white = XYZColor::fromUVPrime(uv->first, 1.5 * uv->second);
    if (!white)
        return std::nullopt;
    const auto helper = LibRawHelper::make(path);
    if (!helper)
        return std::nullopt;
    const auto matrix = cameraMatrix(*helper);
    if (!matrix)
        return std::nullopt;
    const auto c = times(*matrix, white->simd());
    // Reduces to G/R, 1, G/B of the response: 0.5, 1, 0.8 gives 2, 1, 1.25.
    return std::vector<float>{(c[1] / c[1]) / (c[0] / c[1]), 1.0f, (c[1] / c[1]) / (c[2] / c[1])};
}

std::optional<WbCoeff> wbCoefficients(const std::string& path, std::int64_t cameraWB) {
    const auto helper = LibRawHelper::make(path);
    if (!helper)
        return std::nullopt;
    if (cameraWB < std::numeric_limits<std::int32_t>::min() ||
        cameraWB > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const auto values = helper->wb_coeffForCameraWB(cameraWB);
    // An unopened file or a code outside 32 bits answers nothing; a code without coefficients
    // answers a WbCoeff without numbers, so callers can tell the two apart.
    if (!values)
        return WbCoeff{std::nullopt};
    return WbCoeff{values};
}

std::optional<CCT>
LibRawWhiteBalanceService::asShotCCT(const std::string& path,
                                     const std::optional<std::array<float, 3>>& multipliers) const {
    return rawAsShotCCT(path, multipliers);
}

std::optional<std::vector<float>>
LibRawWhiteBalanceService::cameraMultipliers(const CCT& cct, const std::string& path) const {
    // The qualification is needed: inside the class the plain name finds this member and hides the
    // free functions.
    return quor::cameraMultipliers(path, cct._temperature, cct._tint);
}

std::shared_ptr<const RawWhiteBalanceService>& rawWhiteBalanceServiceSlot() {
    // The real service is the default: a run never depends on someone installing it.
    static std::shared_ptr<const RawWhiteBalanceService> shared =
        std::make_shared<LibRawWhiteBalanceService>();
    return shared;
}

} // namespace quor

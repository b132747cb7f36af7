#pragma once

// The white-balance computations on raw files, over LibRaw (raw-bridge/LibRawHelper.h): the
// as-shot white balance as temperature and tint, the camera multipliers for a chosen white or
// temperature and tint, and the camera's preset coefficients. Every operation opens the file anew
// and works in single precision on the camera data; none throws, every failure answers nothing.
//
// The camera matrix M (XYZ to camera, 3 × 3) is the DNG colour matrix for a DNG (dngVersion >= 1),
// LibRaw's camera matrix otherwise; only its first nine numbers are used.

#include "raw-bridge/CCT.h"
#include "raw-bridge/RawWhiteBalance.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// White-balance coefficients in green units.
struct WbCoeff {
    std::optional<std::vector<float>> coeffs;

    // Exactly three numbers, or nothing.
    static std::optional<WbCoeff> make(const std::optional<std::vector<float>>& coeffs);
};

// As shot: from the given multipliers (r, g, b), or else the camera's own.
std::optional<CCT> rawAsShotCCT(const std::string& path,
                                const std::optional<std::array<float, 3>>& multipliers);
// (R/G, 1, B/G) of the camera's as-shot multipliers.
std::optional<std::vector<float>> camMulXYZ(const std::string& path);
// (1/c0, 1/c1, 1/c2) with c = M · white.
std::optional<XYZColor> cameraMultipliers(const std::string& path, const std::optional<XYZColor>& white);
// (c1/c0, 1, c1/c2) with c = M · the locus white of the temperature and tint.
std::optional<std::vector<float>> cameraMultipliers(const std::string& path, double temperature, double tint);
// The preset coefficients of a white-balance code; a WbCoeff without coefficients for a code that
// has none, nothing when the file cannot be opened or the code is not a 32-bit integer.
std::optional<WbCoeff> wbCoefficients(const std::string& path, std::int64_t cameraWB);

// The service installed by default.
class LibRawWhiteBalanceService : public RawWhiteBalanceService {
public:
    std::optional<CCT> asShotCCT(const std::string& path,
                                 const std::optional<std::array<float, 3>>& multipliers) const override;
    std::optional<std::vector<float>> cameraMultipliers(const CCT& cct,
                                                        const std::string& path) const override;
};

} // namespace quor

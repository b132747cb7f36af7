#pragma once

// A white balance as a correlated colour temperature (kelvin) and a tint, the distance of the
// white point from the black-body (Planckian) locus on the CIE 1960 (u, v) diagram. Tint is
// -3000 × Duv: positive tints are magenta (below the locus), negative ones green.
//
// Three ways from a chromaticity to temperature and tint (Robertson's isotemperature lines, a
// direct polynomial method, an exponential formula), and two ways back (along Robertson's lines,
// and along the locus computed from Planck's law and the CIE 1931 2° observer).

#include "core/Imaging/XYZColor.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quor {

struct CCT {
    enum class Method { robertson, polynomial };

    std::optional<XYZColor> xyz;
    // The camera's first three white-balance multipliers divided by the green one.
    std::optional<std::vector<float>> cam_mul_xyz;
    double _temperature = 0; // kelvin
    double _tint = 0;

    static CCT withTemperature(double temperature, double tint) {
        return CCT{std::nullopt, std::nullopt, temperature, tint};
    }
    static CCT withDuv(double temperature, double duv) { return withTemperature(temperature, duv * -3000); }

    double temperature() const { return _temperature; }
    double tint() const { return _tint; }
    double duv() const { return _tint / -3000; }
    static double duv(double tint) { return tint / -3000; }
    double alternateTint() const { return _tint * -1.5; }
    // (u, v) of `xyz` ((0, 0) without it) and Duv.
    std::tuple<double, double, double> uvDuv() const;
    // The three green-unit multipliers as a colour brought to Y = 1; nothing unless there are three.
    std::optional<XYZColor> normalizedCamMulXYZ() const;

    // "CCT: T=5500.000K t=0.000".
    std::string description() const;
    std::string description(int precision) const;
    std::string alternateDescription(int precision) const;

    // From a chromaticity.
    static CCT robertson(double u, double v);
    static CCT polynomial(double u, double v);
    static CCT fromUV(double u, double v, Method method);
    // An all-zero colour falls back to the chromaticity of D65 (2°).
    static CCT fromXYZ(double X, double Y, double Z, Method method);
    static std::optional<CCT> fromXYZ(const std::optional<XYZColor>& xyz);
    static std::optional<CCT> polynomial(const std::optional<XYZColor>& xyz);
    // Hernández-Andrés, Lee and Romero (1999), for 3000 to 50,000 K; tint 0.
    static CCT exponential(double X, double Y, double Z);

    // From a camera matrix (XYZ to camera, rows) and as-shot multipliers: the white M⁻¹ · (1/m).
    // A singular matrix gives 5500 K and tint 0.
    static CCT fromCameraMatrix(const std::array<std::array<float, 3>, 3>& matrix,
                                const std::array<float, 3>& multipliers);
    // The same from the camera neutral (the camera's response to the white).
    static CCT fromCameraNeutral(const std::array<std::array<float, 3>, 3>& matrix,
                                 const std::array<float, 3>& neutral);

    // The raw file's as-shot white balance, through the installed white-balance service
    // (raw-bridge/RawWhiteBalance.h).
    static std::optional<CCT>
    fromRawFile(const std::string& path,
                const std::optional<std::array<float, 3>>& multipliers = std::nullopt);
    // The camera's channel multipliers for this temperature and tint, through the same service.
    std::optional<std::vector<float>> cameraMultipliers(const std::string& path) const;
};

// The way back: along Robertson's lines (extrapolated past the last line).
std::pair<double, double> isotemperatureUV(double temperature, double duv);
// Along the locus computed from Planck's law; nothing when the spectrum cannot be integrated.
std::optional<std::pair<double, double>> planckianLocus(double temperature, double duv);
std::optional<std::pair<double, double>> planckianLocusUVPrime(double temperature, double duv);
// The colour of the locus point at distance duv, brought to Y = 1.
std::optional<XYZColor> locusXYZ(std::optional<double> temperature, std::optional<double> duv);
std::optional<XYZColor> locusXYZFromTint(std::optional<double> temperature, std::optional<double> tint);
// The tristimulus value of a black body at the temperature, normalised so that Y of the equal-energy
// spectrum would be 100.
std::optional<XYZColor> blackbodyXYZ(double temperature);

// Robertson's 31 isotemperature lines: reciprocal megakelvin, u, v, slope.
struct RobertsonLine {
    double r, u, v, t;
};
const std::array<RobertsonLine, 31>& robertsonTable();

// Colour-matching functions at 1 nm: wavelength, x̄, ȳ, z̄.
struct ObserverRow {
    double wavelength, x, y, z;
};
inline constexpr const char* cie1931Observer = "CIE 1931 2 Degree Standard Observer";
inline constexpr const char* cie1964Observer = "CIE 1964 10 Degree Standard Observer";
// Every computation uses the 1931 observer; the 1964 table is there for callers that ask for it
// (the 2012 functions are not carried).
const std::map<std::string, std::vector<ObserverRow>>& observerTables();

} // namespace quor

/*
 * Builds the four named ICC profiles once per process and hands out lcms2 transforms between them
 * or from a caller's own profile. Handles cross the interface as void*, which keeps lcms2 types
 * out of the header. Named profiles and shared transforms live until the process ends; what
 * openProfile and makeTransform return belongs to the caller. Transforms are built one at a time
 * under a single lock and run without it.
 */
#include "core/Imaging/ColorProfiles.h"

#include <lcms2.h>

#include <array>
#include <mutex>

namespace quor::imaging {

namespace {

// The sRGB tone curve: linear below 0.04045, then ((v + 0.055) / 1.055)^2.4.
cmsToneCurve* sRGBCurve() {
    // lcms2's parametric type 4 takes its parameters as g, a, b, c, d: (a * v + b)^g from d
    // upwards and c * v below it.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

// Takes over the curve and frees it, so a caller must not use it again. Freeing is possible at
// once because the profile holds its own copy; the same goes for the description text below.
cmsHPROFILE rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve, const char* description) {
    const cmsCIExyY whitePoint{0.3127, 0.3290, 1}; // D65
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&whitePoint, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (profile) {
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    return profile;
}

cmsHPROFILE make(NamedProfile which) {
    switch (which) {
    case NamedProfile::sRGB:
        return cmsCreate_sRGBProfile();
    case NamedProfile::displayP3: {
        const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
        return rgbProfile(primaries, sRGBCurve(), "Display P3");
    }
    case NamedProfile::adobeRGB1998: {
        const cmsCIExyYTRIPLE primaries{{0.640, 0.330, 1}, {0.210, 0.710, 1}, {0.150, 0.060, 1}};
        // 563 / 256 is the gamma 2.19921875, a value that fits the fixed-point numbers of ICC
        // files exactly.
        return rgbProfile(primaries, cmsBuildGamma(nullptr, 563.0 / 256.0), "Adobe RGB (1998)");
    }
    case NamedProfile::genericGray: {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        // The white is D50, the white of the ICC connection space, so no chromatic adaptation is
        // involved.
        cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        cmsFreeToneCurve(curve);
        return profile;
    }
    }
    return nullptr;
}

} // namespace

void* namedProfile(NamedProfile profile) {
    // The array order must follow the enumerators of NamedProfile, since the enum value is the
    // index below. A new profile needs a larger array, an entry here and a case in make(). The
    // static's initialisation runs once even with several threads calling.
    static const std::array<cmsHPROFILE, 4> profiles = [] {
        return std::array<cmsHPROFILE, 4>{make(NamedProfile::sRGB), make(NamedProfile::displayP3),
                                          make(NamedProfile::adobeRGB1998), make(NamedProfile::genericGray)};
    }();
    return profiles[static_cast<std::size_t>(profile)];
}

void* openProfile(const Bytes& icc) {
    if (icc.empty())
        return nullptr;
    // lcms2 copies the memory block when it opens it for reading, so the bytes need not outlive
    // the profile.
    return cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
}

void closeProfile(void* profile) {
    if (profile)
        cmsCloseProfile(static_cast<cmsHPROFILE>(profile));
}

std::optional<std::string> profileDescription(const Bytes& icc) {
    cmsHPROFILE profile = static_cast<cmsHPROFILE>(openProfile(icc));
    if (!profile)
        return std::nullopt;
    // The zeroed buffer reads as an empty string if lcms2 writes nothing; longer descriptions are
    // cut to 255 characters.
    char buffer[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", buffer, sizeof buffer);
    cmsCloseProfile(profile);
    std::string text(buffer);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace quor::imaging

#include <map>
#include <tuple>

namespace quor::imaging {

namespace {
// lcms2 reads a profile's tags while it builds a transform, and a profile is no object to read from
// two threads at once: every transform is built under this lock. Running a transform needs none.
std::mutex& profileLock() {
    static std::mutex lock;
    return lock;
}
} // namespace

void* sharedTransform(NamedProfile from, NamedProfile to, unsigned inputFormat, unsigned outputFormat) {
    // Transforms live as long as the process; the map is never destroyed, so no caller can find a
    // transform freed under it while the program exits.
    static auto& transforms = *new std::map<std::tuple<int, int, unsigned, unsigned>, cmsHTRANSFORM>();
    std::lock_guard lock(profileLock());
    // The pixel formats are part of the key, as lcms2 fixes them when the transform is built.
    const auto key = std::make_tuple(static_cast<int>(from), static_cast<int>(to), inputFormat, outputFormat);
    auto found = transforms.find(key);
    if (found != transforms.end())
        return found->second;
    cmsHTRANSFORM transform =
        cmsCreateTransform(namedProfile(from), inputFormat, namedProfile(to), outputFormat, INTENT_PERCEPTUAL,
                           cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
    // A failed build is stored as null as well: later calls with this key get null without a new
    // attempt, and runTransform then leaves the output untouched.
    transforms.emplace(key, transform);
    return transform;
}

void runTransform(void* transform, const void* input, void* output, unsigned pixels) {
    if (transform)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), input, output, pixels);
}

void* makeTransform(void* from, NamedProfile to, unsigned inputFormat, unsigned outputFormat) {
    if (!from)
        return nullptr;
    // COPY_ALPHA below carries the extra channels across, which lcms2 otherwise leaves unwritten
    // in the output.
    std::lock_guard lock(profileLock());
    return cmsCreateTransform(static_cast<cmsHPROFILE>(from), inputFormat, namedProfile(to), outputFormat,
                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
}

// For makeTransform's results only: freeing one from sharedTransform would leave a dangling handle
// in its map.
void freeTransform(void* transform) {
    if (transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
}

} // namespace quor::imaging

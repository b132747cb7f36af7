#pragma once

// The application-neutral develop settings of one version: light, colour and white balance, the
// camera's own white balance, detail, structure, effects, tone curves, the black-and-white mix,
// levels and vignetting. A plain value tagged with the application whose reader filled it (`model`).
//
// Slider values start absent: a value the source does not have is not the same as 0. A new value
// has only the light and colour groups switched on; a reader sets what its catalog holds and every
// field it leaves alone keeps its initial value.

#include "catalog-library/Catalogs/Adjustments/ColorMix.h"
#include "catalog-library/Catalogs/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Adjustments/LevelsDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Adjustments/RawDecodeAndVignetting.h"
#include "catalog-library/Catalogs/Adjustments/WhiteBalance.h"
#include "catalog-library/Catalogs/AppleAperture/Adjustments/DGControlPoint.h"
#include "catalog-library/Catalogs/CatalogType.h"

#include <memory>
#include <optional>
#include <vector>

namespace quor {

// Which description a white balance's numbers follow.
enum class WBModel : int {
    TemperatureAndTint = 0,    // temperature (kelvin) and tint
    ApertureNaturalGray = 1,   // grayWarmth and modelColor
    ApertureSkinTones = 2,     // skinWarmth and modelColor
    RGBTemperatureAndTint = 3, // temperature and tint on the normalised RGB scale
    XYZCaptureOneRAW = 4,      // the XYZ triple, raw images
    XYZCaptureOneJPEG = 5,     // the XYZ triple, other images
};

// Tristimulus values of a white balance.
struct XYZTriple {
    float X = 0;
    float Y = 0;
    float Z = 0;
    bool operator==(const XYZTriple&) const = default;
};

// The colour that goes with Aperture's grey and skin-tone white balances (components 0 to 1).
struct WBModelColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const WBModelColor&) const = default;
};

struct PhotoDevelopmentAdjustment {
    struct Light {
        bool isEnabled = true;
        std::optional<double> exposure;
        std::optional<double> whites;
        std::optional<double> blacks;
        std::optional<double> brightness;
        std::optional<double> contrast;
        std::optional<double> highlights;
        std::optional<double> midcontrast;
        std::optional<double> shadows;
        bool operator==(const Light&) const = default;
    };

    // The white balance. Its model records how the numbers are to be read, and changes only as a side
    // effect of writing them: the last write wins.
    class WB {
    public:
        bool isEnabled = false;
        WhiteBalance whiteBalance = WhiteBalance::asShot;
        // Shared by reference between copies.
        std::shared_ptr<const WBModelColor> modelColor;

        WBModel wbModel() const { return _wbModel; }
        std::optional<double> temperature() const { return _temperature; }
        std::optional<double> tint() const { return _tint; }
        std::optional<double> skinWarmth() const { return _skinWarmth; }
        std::optional<double> grayWarmth() const { return _grayWarmth; }
        // Both read the one stored triple.
        std::optional<XYZTriple> xyzCaptureOneRAW() const { return _xyz; }
        std::optional<XYZTriple> xyzCaptureOneJPEG() const { return _xyz; }
        std::optional<double> rgbTint() const { return _tint; }

        // Each stores its value (also an absent one) and switches the model: temperature and tint to
        // TemperatureAndTint, grayWarmth to ApertureNaturalGray, skinWarmth to ApertureSkinTones,
        // the RGB pair (kept in temperature and tint) to RGBTemperatureAndTint, the triples to their
        // XYZ models. A present JPEG triple first sets temperature and tint to 0.
        void setTemperature(std::optional<double> value);
        void setTint(std::optional<double> value);
        void setSkinWarmth(std::optional<double> value);
        void setGrayWarmth(std::optional<double> value);
        void setRGBTemperature(std::optional<double> value);
        void setRGBTint(std::optional<double> value);
        void setXYZCaptureOneRAW(std::optional<XYZTriple> value);
        void setXYZCaptureOneJPEG(std::optional<XYZTriple> value);

        bool operator==(const WB&) const = default;

    private:
        WBModel _wbModel = WBModel::TemperatureAndTint;
        std::optional<XYZTriple> _xyz;
        std::optional<double> _temperature;
        std::optional<double> _tint;
        std::optional<double> _skinWarmth;
        std::optional<double> _grayWarmth;
    };

    struct Color {
        bool isEnabled = true;
        std::optional<double> saturation;
        std::optional<double> vibrance;
        WB wb;
        bool operator==(const Color&) const = default;
    };

    // The white-balance mode and light source the camera recorded.
    struct CameraWB {
        std::optional<EXIFWhiteBalance> cameraWB;
        std::optional<EXIFLightSource> lightSource;
        bool operator==(const CameraWB&) const = default;
    };

    struct Details {
        bool isEnabled = false;
        std::optional<double> sharpening;
        std::optional<double> sharpeningRadius;
        std::optional<double> sharpeningDetail;
        std::optional<double> noiseReductionRadius;
        std::optional<double> noiseReductionDetail;
        // The sharpening values are the source application's defaults, not a user's choice.
        bool isDefaultSharpeningForApp = false;
        bool operator==(const Details&) const = default;
    };

    struct Effects {
        bool isEnabled = false;
        std::optional<double> clarity;
        std::optional<double> dehaze;
        std::optional<double> texture;
        bool operator==(const Effects&) const = default;
    };

    struct Structure {
        bool isEnabled = false;
        std::optional<double> definition;
        bool operator==(const Structure&) const = default;
    };

    // Tone curves, points on the 0 to 1 scale.
    struct Curves {
        bool isEnabled = false;
        std::optional<std::vector<DGControlPoint>> rgbCurve;
        std::optional<std::vector<DGControlPoint>> redCurve;
        std::optional<std::vector<DGControlPoint>> greenCurve;
        std::optional<std::vector<DGControlPoint>> blueCurve;
        std::optional<std::vector<DGControlPoint>> lumaCurve;
        bool operator==(const Curves&) const = default;
    };

    struct BWChannelMixer {
        bool isEnabled = false;
        std::optional<ColorMix> bwColorMix;
        std::optional<ColorMix> altColorMix;
        std::optional<ApplePhotosColorMix> applePhotoColorMix;
        bool operator==(const BWChannelMixer&) const = default;
    };

    CatalogType model = CatalogType::Unknown;
    Light light;
    Color color;
    CameraWB cameraWB;
    Details details;
    Structure structure;
    Effects effects;
    Curves curves;
    BWChannelMixer bwChannelMixer;
    std::optional<LevelsDevelopmentAdjustment> levels;
    std::optional<CreativeVignetting> vignetting;
    std::optional<Devignetting> devignetting;

    explicit PhotoDevelopmentAdjustment(CatalogType model) : model(model) {}

    bool operator==(const PhotoDevelopmentAdjustment&) const = default;
};

} // namespace quor

#pragma once

// The application-neutral develop settings of one version: light, colour and white balance, the
// camera's own white balance, detail, structure, effects, tone curves, the black-and-white mix,
// levels and vignetting. A plain value tagged with the application whose reader filled it (`model`).
//
// Slider values start absent: a value the source does not have is not the same as 0. A new value
// has only the light and colour groups switched on; a reader sets what its catalog holds and every
// field it leaves alone keeps its initial value. Writing a value never changes a flag.
//
// Every group answers two separate questions: `isEnabled` (the source's switch) and
// `hasActiveAdjustments()` (its values change the image). No activity test looks at a switch; a
// value counts as set when it is present and not 0 (NaN counts as set).

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentProtocols.h"
#include "catalog-library/Catalogs/Model/Adjustments/ColorMix.h"
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/LevelsDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/Adjustments/RawDecodeAndVignetting.h"
#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// The colour that goes with Aperture's grey and skin-tone white balances (components 0 to 1). Only
// its presence is tested; it is passed on as it is.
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

        // Exposure, whites, blacks, contrast, highlights, midcontrast or shadows set; brightness does not
        // count.
        bool hasActiveAdjustments() const;
        // Present, whatever the values.
        bool hasWhitesOrBlacks() const { return whites || blacks; }
        bool hasHighlightsMidcontrastOrShadows() const { return highlights || midcontrast || shadows; }
        // "Light[yes], Ex:     1.000, Wh: -, …".
        std::string summary() const;
        // "Light(isEnabled: true, exposure: Optional(1.0), whites: nil, …)".
        std::string fieldDump() const;

        bool operator==(const Light&) const = default;
    };

    // The white balance. Its model records how the numbers are to be read, and changes only as a side
    // effect of writing them: the last write wins, also when the value written is absent.
    class WB {
    public:
        bool isEnabled = false;
        WhiteBalance whiteBalance = WhiteBalance::asShot;
        // Shared between copies; fixed once made.
        std::shared_ptr<const WBModelColor> modelColor;

        WBModel wbModel() const { return _wbModel; }
        // Kelvin (models 0 to 2) or the normalised RGB temperature (RGBTemperatureAndTint).
        std::optional<double> temperature() const { return _temperature; }
        std::optional<double> tint() const { return _tint; }
        std::optional<double> skinWarmth() const { return _skinWarmth; }
        std::optional<double> grayWarmth() const { return _grayWarmth; }
        // Both read the one stored triple.
        std::optional<XYZTriple> xyzCaptureOneRAW() const { return _xyz; }
        std::optional<XYZTriple> xyzCaptureOneJPEG() const { return _xyz; }
        // The temperature on the normalised RGB scale: converted from kelvin for models 0 to 2, as stored
        // for RGBTemperatureAndTint, and for the tristimulus models the stored temperature or else the
        // correlated colour temperature of the triple.
        std::optional<double> rgbTemperature() const;
        std::optional<double> rgbTint() const { return _tint; }

        // Each stores its value and switches the model: temperature and tint to TemperatureAndTint,
        // grayWarmth to ApertureNaturalGray, skinWarmth to ApertureSkinTones, the RGB pair (kept in
        // temperature and tint) to RGBTemperatureAndTint, the triples to their XYZ models. A present
        // JPEG triple first sets temperature and tint to 0.
        void setTemperature(std::optional<double> value);
        void setTint(std::optional<double> value);
        void setSkinWarmth(std::optional<double> value);
        void setGrayWarmth(std::optional<double> value);
        void setRGBTemperature(std::optional<double> value);
        void setRGBTint(std::optional<double> value);
        void setXYZCaptureOneRAW(std::optional<XYZTriple> value);
        void setXYZCaptureOneJPEG(std::optional<XYZTriple> value);

        // Never for the preset "As Shot"; otherwise the values of the model are there (temperature and
        // tint, not both 0 for the RGB model; warmth and colour; the triple).
        bool hasActiveAdjustments() const;
        // Switched off, or the preset "As Shot".
        bool isAsShot() const { return !isEnabled || whiteBalance == WhiteBalance::asShot; }
        // RGB temperature and tint present and not both 0.
        bool hasRGBTemperatureAndTint() const;
        // "WB[yes], Custom[temp], Te:      5500, Ti:     0.000".
        std::string summary() const;

        bool operator==(const WB& other) const;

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

        // The white balance is active, or saturation or vibrance is set.
        bool hasActiveAdjustments() const;
        // Saturation or vibrance set: the colour test without the white balance.
        bool hasSaturationOrVibrance() const;
        std::string summary() const;

        bool operator==(const Color&) const = default;
    };

    // The white-balance mode and light source the camera recorded. Not an adjustment group.
    struct CameraWB {
        std::optional<EXIFWhiteBalance> cameraWB;
        std::optional<EXIFLightSource> lightSource;

        bool hasCameraWB() const { return cameraWB.has_value(); }
        // "cameraWB: Manual, lightSource: Tungsten"; a hyphen for an absent field.
        std::string description() const;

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

        // Never for the application's default sharpening; otherwise a sharpening value set. Noise
        // reduction does not count.
        bool hasActiveAdjustments() const;
        std::string fieldDump() const;

        bool operator==(const Details&) const = default;
    };

    struct Effects {
        bool isEnabled = false;
        std::optional<double> clarity;
        std::optional<double> dehaze;
        std::optional<double> texture;

        bool hasActiveAdjustments() const;
        std::string fieldDump() const;

        bool operator==(const Effects&) const = default;
    };

    struct Structure {
        bool isEnabled = false;
        std::optional<double> definition;

        bool hasActiveAdjustments() const;
        std::string fieldDump() const;

        bool operator==(const Structure&) const = default;
    };

    // Tone curves, points on the 0 to 1 scale.
    struct Curves {
        bool isEnabled = false;
        std::optional<CurvePoints> rgbCurve;
        std::optional<CurvePoints> redCurve;
        std::optional<CurvePoints> greenCurve;
        std::optional<CurvePoints> blueCurve;
        std::optional<CurvePoints> lumaCurve;

        // A curve present that is not the identity (rgb, red, blue, green, luma in that order).
        bool hasActiveAdjustments() const;
        static bool isIdentityCurve(const CurvePoints& curve) { return quor::isIdentityCurve(curve); }
        // The same switch and the same rgb, red, green and blue curves within the tolerance (luma takes
        // no part). The other curve drops points with x outside 0...1 first; then each drops a point
        // whose x equals its predecessor's. Not symmetric.
        bool isEqual(const std::optional<Curves>& other, double accuracy) const;
        // "Curves[Off] rgb = NoCurve ; red = No Curve ; …".
        std::string description() const;

        bool operator==(const Curves&) const = default;
    };

    struct BWChannelMixer {
        bool isEnabled = false;
        std::optional<ColorMix> bwColorMix;
        std::optional<ColorMix> altColorMix;
        std::optional<ApplePhotosColorMix> applePhotoColorMix;

        // A black-and-white mix or an Apple Photos mix is present, whatever its values; the
        // alternative mix does not count.
        bool hasActiveAdjustments() const { return bwColorMix || applePhotoColorMix; }
        bool hasColorMix() const { return hasActiveAdjustments(); }
        // "BWColorMIxer[On] mix = … appleMix = None".
        std::string summary() const;
        std::string fieldDump() const;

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

    // The groups that count for `model`, in the order its registry row lists them
    // (CatalogFamily::developGroups: light and color unless the row says otherwise), the vignette and the
    // devignetting only when present. They refer into this value. Levels are never in it.
    std::vector<AdjustmentGroupRef> adjustmentGroups() const;
    // Any listed group switched on.
    bool isEnabled() const;
    // Any listed group active (their switches play no part).
    bool hasActiveAdjustments() const;

    // Nine lines (ten with levels): the camera white balance, the groups' dumps, the curves text and
    // the levels text.
    std::string description() const;

    bool operator==(const PhotoDevelopmentAdjustment&) const = default;
};

} // namespace quor

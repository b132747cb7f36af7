#pragma once

// How a writer maps one application's sliders to another's through the adjustment-mapping models.
//
// Five model interfaces, one per slider group (WhiteBalanceMLModel, ExposureMLModel,
// DynamicRangeMLModel, ExposureGreyMLModel, ColorMixMLModel, all MigrationMLModel), answer one
// requirement each with an optional number (a colour mix for the grey mix): nothing means "this
// model has no answer" (it is missing, or the wrapper does not serve the requirement); an error means
// the prediction failed. MLModelContext hands out the five models of a writer's source and
// destination pair. The identity models answer with their own inputs and stand in where a pair has
// no models.
//
// The drivers (allXYZPredictions, allPredictions, the grey-mix forms) read the neutral adjustment,
// choose every model input, ask in a fixed order and fall back to the source values. A failing
// requirement inside a driver is logged once at error level and passed on unchanged; no partial
// result survives. Temperatures reach the models in kelvin. Nothing here holds state or locks: the
// drivers run on the caller's thread.
//
// The grey requirements take all eight channels; ExposureGreyMLModel and ColorMixMLModel keep them
// behind protected virtual functions so that their public forms (eight, six and three channels) are
// never hidden by an implementation.

#include "catalog-library/Catalogs/Model/Adjustments/ColorMix.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Imaging/XYZColor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class MigrationMLModel {
public:
    virtual ~MigrationMLModel() = default;
};

// The source white balance of an adjustment, as the models take it.
struct SourceTemperatureAndTint {
    double temperature = 5500; // kelvin
    double tint = 0;
    bool operator==(const SourceTemperatureAndTint&) const = default;
};

// The temperature assumed for a camera's light source (EXIF LightSource); 5500 K for none and for
// every code without a value of its own.
double lightSourceTemperature(std::optional<EXIFLightSource> lightSource);

// An active white balance gives its temperature in kelvin (an RGB-scale temperature converted, the
// tristimulus models' triple through its correlated colour temperature), or 5500 when there is none,
// and its tint or 0; an inactive one the temperature of the camera's light source and tint 0.
SourceTemperatureAndTint sourceTemperatureAndTint(const PhotoDevelopmentAdjustment& adjustment);

// The camera colour correction of the raw-image bridge (cameraCorrectedXYZ(path:xyz:)): the XYZ
// colour through the camera's colour matrix of the file at `path`, or nothing. Until a correction is
// installed there is none, as for a file the bridge cannot read.
using CameraXYZCorrection =
    std::function<std::optional<XYZColor>(const std::string& path, const XYZColor& xyz)>;
void setCameraXYZCorrection(CameraXYZCorrection correction);
std::optional<XYZColor> cameraCorrectedXYZ(const std::string& path, const XYZColor& xyz);

class WhiteBalanceMLModel : public MigrationMLModel {
public:
    virtual std::optional<double> temperature(double temp, double tint, double exposure) const = 0;
    virtual std::optional<double> tint(double temp, double tint, double exposure) const = 0;
    virtual std::optional<double> nRGBTemperature(double rgbTemperature, double rgbTint, double exposure,
                                                  double saturation, double vibrance) const = 0;
    virtual std::optional<double> nRGBTint(double rgbTemperature, double rgbTint, double exposure,
                                           double saturation, double vibrance) const = 0;
    virtual std::optional<double> triX(CameraMake make, double temp, double tint, double exposure) const = 0;
    virtual std::optional<double> triZ(CameraMake make, double temp, double tint, double exposure) const = 0;
    virtual std::optional<double> triXInc(double incTemp, double incTint, double exposure) const = 0;
    virtual std::optional<double> triZInc(double incTemp, double incTint, double exposure) const = 0;
    virtual std::optional<double> triXCorr(CameraMake make, double temp, double tint,
                                           double exposure) const = 0;
    virtual std::optional<double> triZCorr(CameraMake make, double temp, double tint,
                                           double exposure) const = 0;

    // X and Z of the destination white point (Y 1, alpha 1, not scaled); nothing without an adjustment
    // or when X or Z has no answer (Z is not asked after an empty X).
    std::optional<XYZColor> allXYZPredictions(const PhotoDevelopmentAdjustment* adjustment,
                                              CameraMake cameraMake) const;
    // The same from the camera-corrected models, put through the camera correction of the file at
    // `path`; when that gives nothing, allXYZPredictions. Nothing without an adjustment or a path, or
    // when a corrected model has no answer.
    std::optional<XYZColor> allXYZCameraCorrectedPredictions(const PhotoDevelopmentAdjustment* adjustment,
                                                             CameraMake cameraMake,
                                                             const std::optional<std::string>& path) const;
};

struct ExposurePredictions {
    double exposure = 0;
    double contrast = 0;
    double saturation = 0;
    double vibrance = 0;
    bool operator==(const ExposurePredictions&) const = default;
};

class ExposureMLModel : public MigrationMLModel {
public:
    virtual std::optional<double> exposure(double temp, double tint, double exposure,
                                           double contrast) const = 0;
    virtual std::optional<double> contrast(double temp, double tint, double exposure,
                                           double contrast) const = 0;
    virtual std::optional<double> saturation(double temp, double tint, double exposure, double saturation,
                                             double vibrance) const = 0;
    virtual std::optional<double> vibrance(double temp, double tint, double exposure, double saturation,
                                           double vibrance) const = 0;

    // Exposure, contrast, saturation and vibrance of the destination, each its source value where the
    // model has no answer; all 0 without an adjustment.
    ExposurePredictions allPredictions(const PhotoDevelopmentAdjustment* adjustment) const;
};

struct DynamicRangePredictions {
    double highlights = 0;
    double shadows = 0;
    double blacks = 0;
    double whites = 0;
    bool operator==(const DynamicRangePredictions&) const = default;
};

class DynamicRangeMLModel : public MigrationMLModel {
public:
    virtual std::optional<double> highlights(double exposure, double brightness, double highlights,
                                             double shadows, double blacks, double whites) const = 0;
    virtual std::optional<double> shadows(double exposure, double brightness, double highlights,
                                          double shadows, double blacks, double whites) const = 0;
    virtual std::optional<double> blacks(double exposure, double brightness, double highlights,
                                         double shadows, double blacks, double whites) const = 0;
    virtual std::optional<double> whites(double exposure, double brightness, double highlights,
                                         double shadows, double blacks, double whites) const = 0;

    // Highlights, shadows, blacks and whites of the destination (asked in the order highlights,
    // shadows, whites, blacks), each its source value where the model has no answer; all 0 without an
    // adjustment.
    DynamicRangePredictions allPredictions(const PhotoDevelopmentAdjustment* adjustment) const;
};

// The eight grey-mix channels of a requirement, in its argument order.
struct GreyChannels {
    double red = 0;
    double green = 0;
    double blue = 0;
    double cyan = 0;
    double yellow = 0;
    double magenta = 0;
    double orange = 0;
    double purple = 0;
    bool operator==(const GreyChannels&) const = default;
};

class ExposureGreyMLModel : public MigrationMLModel {
public:
    // The requirements: the exposure and contrast of the destination's black-and-white conversion.
    std::optional<double> exposure(double red, double green, double blue, double cyan, double yellow,
                                   double magenta, double orange, double purple, double exposure,
                                   double contrast) const {
        return greyExposure({red, green, blue, cyan, yellow, magenta, orange, purple}, exposure, contrast);
    }
    std::optional<double> contrast(double red, double green, double blue, double cyan, double yellow,
                                   double magenta, double orange, double purple, double exposure,
                                   double contrast) const {
        return greyContrast({red, green, blue, cyan, yellow, magenta, orange, purple}, exposure, contrast);
    }
    // Sources with three channels (the others 0) and with six (orange and purple 0); errors pass on
    // unlogged.
    std::optional<double> exposure(double red, double green, double blue, double exposure,
                                   double contrast) const;
    std::optional<double> contrast(double red, double green, double blue, double exposure,
                                   double contrast) const;
    std::optional<double> exposure(double red, double green, double blue, double cyan, double yellow,
                                   double magenta, double exposure, double contrast) const;
    std::optional<double> contrast(double red, double green, double blue, double cyan, double yellow,
                                   double magenta, double exposure, double contrast) const;

protected:
    virtual std::optional<double> greyExposure(const GreyChannels& channels, double exposure,
                                               double contrast) const = 0;
    virtual std::optional<double> greyContrast(const GreyChannels& channels, double exposure,
                                               double contrast) const = 0;
};

class ColorMixMLModel : public MigrationMLModel {
public:
    // The requirement: the destination's grey-mix channels.
    std::optional<ColorMix> colorMix(double red, double green, double blue, double cyan, double yellow,
                                     double magenta, double orange, double purple, double exposure,
                                     double contrast) const {
        return greyMix({red, green, blue, cyan, yellow, magenta, orange, purple}, exposure, contrast);
    }
    std::optional<ColorMix> colorMix(double red, double green, double blue, double exposure,
                                     double contrast) const;
    std::optional<ColorMix> colorMix(double red, double green, double blue, double cyan, double yellow,
                                     double magenta, double exposure, double contrast) const;
    // The mix's eight channels (cyanValue as cyan) with the exposure and contrast given.
    std::optional<ColorMix> colorMix(const ColorMix& from, double exposure, double contrast) const;

protected:
    virtual std::optional<ColorMix> greyMix(const GreyChannels& channels, double exposure,
                                            double contrast) const = 0;
};

// What a writer's task context hands out for its source and destination pair.
class MLModelContext {
public:
    virtual ~MLModelContext() = default;
    virtual std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const = 0;
    virtual std::shared_ptr<const ExposureMLModel> exposureMLModel() const = 0;
    virtual std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const = 0;
    virtual std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const = 0;
    virtual std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const = 0;
};

// The identity models.
class EyeWhiteBalanceMLModel final : public WhiteBalanceMLModel {
public:
    std::optional<double> temperature(double temp, double, double) const override { return temp; }
    std::optional<double> tint(double, double tint, double) const override { return tint; }
    std::optional<double> nRGBTemperature(double rgbTemperature, double, double, double,
                                          double) const override {
        return rgbTemperature;
    }
    std::optional<double> nRGBTint(double, double rgbTint, double, double, double) const override {
        return rgbTint;
    }
    std::optional<double> triX(CameraMake, double, double, double) const override { return std::nullopt; }
    std::optional<double> triZ(CameraMake, double, double, double) const override { return std::nullopt; }
    std::optional<double> triXInc(double, double, double) const override { return std::nullopt; }
    std::optional<double> triZInc(double, double, double) const override { return std::nullopt; }
    std::optional<double> triXCorr(CameraMake, double, double, double) const override { return std::nullopt; }
    std::optional<double> triZCorr(CameraMake, double, double, double) const override { return std::nullopt; }
};

class EyeExposureMLModel final : public ExposureMLModel {
public:
    std::optional<double> exposure(double, double, double exposure, double) const override {
        return exposure;
    }
    std::optional<double> contrast(double, double, double, double contrast) const override {
        return contrast;
    }
    std::optional<double> saturation(double, double, double, double saturation, double) const override {
        return saturation;
    }
    std::optional<double> vibrance(double, double, double, double, double vibrance) const override {
        return vibrance;
    }
};

class EyeDynamicRangeMLModel final : public DynamicRangeMLModel {
public:
    std::optional<double> highlights(double, double, double highlights, double, double,
                                     double) const override {
        return highlights;
    }
    std::optional<double> shadows(double, double, double, double shadows, double, double) const override {
        return shadows;
    }
    std::optional<double> blacks(double, double, double, double, double blacks, double) const override {
        return blacks;
    }
    std::optional<double> whites(double, double, double, double, double, double whites) const override {
        return whites;
    }
};

class EyeExposureGreyMLModel final : public ExposureGreyMLModel {
protected:
    std::optional<double> greyExposure(const GreyChannels&, double exposure, double) const override {
        return exposure;
    }
    std::optional<double> greyContrast(const GreyChannels&, double, double contrast) const override {
        return contrast;
    }
};

// Answers a full colour mix of its own source holding the eight channel arguments.
class EyeGreyMixMLModel final : public ColorMixMLModel {
public:
    explicit EyeGreyMixMLModel(CatalogType source) : source(source) {}
    const CatalogType source;

protected:
    std::optional<ColorMix> greyMix(const GreyChannels& channels, double exposure,
                                    double contrast) const override;
};

// The identity context: identity models throughout, and a grey-mix model that can be replaced.
class EyeMLModelContext final : public MLModelContext {
public:
    explicit EyeMLModelContext(CatalogType source);

    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const override {
        return _whiteBalanceMLModel;
    }
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const override { return _exposureMLModel; }
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const override {
        return _dynamicRangeMLModel;
    }
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const override { return _grayMixMLModel; }
    std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const override {
        return _exposureGreyMLModel;
    }

    CatalogType source() const { return _source; }
    void setGrayMixMLModel(std::shared_ptr<const ColorMixMLModel> model) {
        _grayMixMLModel = std::move(model);
    }

private:
    CatalogType _source;
    std::shared_ptr<const EyeWhiteBalanceMLModel> _whiteBalanceMLModel;
    std::shared_ptr<const EyeExposureMLModel> _exposureMLModel;
    std::shared_ptr<const EyeDynamicRangeMLModel> _dynamicRangeMLModel;
    std::shared_ptr<const EyeExposureGreyMLModel> _exposureGreyMLModel;
    std::shared_ptr<const ColorMixMLModel> _grayMixMLModel;
};

} // namespace quor

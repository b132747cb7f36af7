#pragma once

// The model wrappers: each adopts one model interface of MLModelProtocols.h and answers its
// requirements by running the models of one source and destination pair, loaded on first need. They
// are templates over a pair's traits (the generated XX_YY_Models, which name the pair's model for
// each slider, or NoMappingModel), so every pair's wrappers share one behaviour:
//   - a requirement whose slider has no model in the pair answers nothing at once, without a lookup;
//   - a model that is missing or does not load answers nothing (the drivers then keep the source
//     value); it is looked for once per wrapper;
//   - the model's input is built from the requirement's arguments by feature name: each input feature
//     "<prefix>.<value>" takes the argument of that value (the aqua channel takes cyan), so arguments
//     a model has no feature for are not used;
//   - a prediction's error passes on unchanged; the wrapper logs nothing (a grey-mix shape may name
//     one debug line).
// The slots are one-shot (ModelSlot), so a wrapper may be asked from several threads at once.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

namespace quor {

namespace mapping_wrappers {

// One argument of a requirement, by the name its input features carry after the source prefix.
using Argument = std::pair<std::string_view, double>;

// The input of M from the arguments; a feature no argument names is a fault of the table.
template <class M>
typename M::Input makeInput(std::initializer_list<Argument> arguments) {
    std::array<double, M::Input::featureCount> values{};
    const auto& features = M::row().inputFeatures;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string_view feature = features[i];
        const auto dot = feature.find('.');
        const std::string_view value = dot == std::string_view::npos ? feature : feature.substr(dot + 1);
        const auto found = std::find_if(arguments.begin(), arguments.end(),
                                        [&](const Argument& argument) { return argument.first == value; });
        if (found == arguments.end())
            throw PredictionError(
                fmt::format("No value for input \"{}\" of model {}", feature, M::modelName));
        values[i] = found->second;
    }
    return typename M::Input(values);
}

// One answer of one model: nothing when the pair has no such model or it is absent.
template <class M>
std::optional<double> predictOptional(const ModelSlot<M>& slot, const ModelLocator& locator,
                                      std::initializer_list<Argument> arguments) {
    if constexpr (!M::hasPrediction) {
        return std::nullopt;
    } else {
        const M* model = slot.get(locator);
        if (!model)
            return std::nullopt;
        const auto input = makeInput<M>(arguments);
        if constexpr (M::hasPerValuePrediction) {
            const auto values = input.values();
            std::array<double, M::Input::featureCount> array{};
            std::copy(values.begin(), values.end(), array.begin());
            const auto output = std::apply([&](auto... value) { return model->prediction(value...); }, array);
            return output.outputValue();
        } else {
            const auto output = model->prediction(input, PredictionOptions{});
            return output.outputValue();
        }
    }
}

} // namespace mapping_wrappers

// The base of every wrapper: where its models are found.
class MappingModelWrapperBase {
public:
    const ModelLocator& locator() const { return *_locator; }

protected:
    explicit MappingModelWrapperBase(std::shared_ptr<const ModelLocator> locator)
        : _locator(locator ? std::move(locator) : ModelLocator::shared()) {}

private:
    std::shared_ptr<const ModelLocator> _locator;
};

template <class Models>
class WhiteBalanceModelWrapper final : public WhiteBalanceMLModel, public MappingModelWrapperBase {
public:
    explicit WhiteBalanceModelWrapper(std::shared_ptr<const ModelLocator> locator = nullptr)
        : MappingModelWrapperBase(std::move(locator)) {}

    const auto* temperatureModel() const { return _temperature.get(locator()); }
    const auto* tintModel() const { return _tint.get(locator()); }
    const auto* rgbTemperatureModel() const { return _rgbTemperature.get(locator()); }
    const auto* rgbTintModel() const { return _rgbTint.get(locator()); }
    const auto* triXModel() const { return _triX.get(locator()); }
    const auto* triZModel() const { return _triZ.get(locator()); }
    const auto* triXCorrModel() const { return _triXCorr.get(locator()); }
    const auto* triZCorrModel() const { return _triZCorr.get(locator()); }
    const auto* triXIncrementalModel() const { return _triXInc.get(locator()); }
    const auto* triZIncrementalModel() const { return _triZInc.get(locator()); }

    std::optional<double> temperature(double temp, double tint, double exposure) const override {
        return mapping_wrappers::predictOptional(_temperature, locator(),
                                                 {{"temp", temp}, {"tint", tint}, {"exposure", exposure}});
    }
    std::optional<double> tint(double temp, double tint, double exposure) const override {
        return mapping_wrappers::predictOptional(_tint, locator(),
                                                 {{"temp", temp}, {"tint", tint}, {"exposure", exposure}});
    }
    std::optional<double> nRGBTemperature(double rgbTemperature, double rgbTint, double exposure,
                                          double saturation, double vibrance) const override {
        return mapping_wrappers::predictOptional(_rgbTemperature, locator(),
                                                 {{"rgb_temperature", rgbTemperature},
                                                  {"rgb_tint", rgbTint},
                                                  {"exposure", exposure},
                                                  {"saturation", saturation},
                                                  {"vibrance", vibrance}});
    }
    std::optional<double> nRGBTint(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                   double vibrance) const override {
        return mapping_wrappers::predictOptional(_rgbTint, locator(),
                                                 {{"rgb_temperature", rgbTemperature},
                                                  {"rgb_tint", rgbTint},
                                                  {"exposure", exposure},
                                                  {"saturation", saturation},
                                                  {"vibrance", vibrance}});
    }
    std::optional<double> triX(CameraMake make, double temp, double tint, double exposure) const override {
        return mapping_wrappers::predictOptional(
            _triX, locator(),
            {{"make", makeValue(make)}, {"temp", temp}, {"tint", tint}, {"exposure", exposure}});
    }
    std::optional<double> triZ(CameraMake make, double temp, double tint, double exposure) const override {
        return mapping_wrappers::predictOptional(
            _triZ, locator(),
            {{"make", makeValue(make)}, {"temp", temp}, {"tint", tint}, {"exposure", exposure}});
    }
    std::optional<double> triXInc(double incTemp, double incTint, double exposure) const override {
        return mapping_wrappers::predictOptional(
            _triXInc, locator(), {{"inc_temp", incTemp}, {"inc_tint", incTint}, {"exposure", exposure}});
    }
    std::optional<double> triZInc(double incTemp, double incTint, double exposure) const override {
        return mapping_wrappers::predictOptional(
            _triZInc, locator(), {{"inc_temp", incTemp}, {"inc_tint", incTint}, {"exposure", exposure}});
    }
    std::optional<double> triXCorr(CameraMake make, double temp, double tint,
                                   double exposure) const override {
        return mapping_wrappers::predictOptional(
            _triXCorr, locator(),
            {{"make", makeValue(make)}, {"temp", temp}, {"tint", tint}, {"exposure", exposure}});
    }
    std::optional<double> triZCorr(CameraMake make, double temp, double tint,
                                   double exposure) const override {
        return mapping_wrappers::predictOptional(
            _triZCorr, locator(),
            {{"make", makeValue(make)}, {"temp", temp}, {"tint", tint}, {"exposure", exposure}});
    }

private:
    // The camera make reaches a model as its integer raw value.
    static double makeValue(CameraMake make) { return static_cast<double>(static_cast<std::int64_t>(make)); }

    ModelSlot<typename Models::Temperature> _temperature;
    ModelSlot<typename Models::Tint> _tint;
    ModelSlot<typename Models::nRGBTemperature> _rgbTemperature;
    ModelSlot<typename Models::nRGBTint> _rgbTint;
    ModelSlot<typename Models::TristimulusX> _triX;
    ModelSlot<typename Models::TristimulusZ> _triZ;
    ModelSlot<typename Models::TristimulusXCamCorrected> _triXCorr;
    ModelSlot<typename Models::TristimulusZCamCorrected> _triZCorr;
    ModelSlot<typename Models::TristimulusXInc> _triXInc;
    ModelSlot<typename Models::TristimulusZInc> _triZInc;
};

template <class Models>
class ExposureModelWrapper final : public ExposureMLModel, public MappingModelWrapperBase {
public:
    explicit ExposureModelWrapper(std::shared_ptr<const ModelLocator> locator = nullptr)
        : MappingModelWrapperBase(std::move(locator)) {}

    const auto* exposureModel() const { return _exposure.get(locator()); }
    const auto* contrastModel() const { return _contrast.get(locator()); }
    const auto* saturationModel() const { return _saturation.get(locator()); }
    const auto* vibranceModel() const { return _vibrance.get(locator()); }

    std::optional<double> exposure(double temp, double tint, double exposure,
                                   double contrast) const override {
        return mapping_wrappers::predictOptional(
            _exposure, locator(),
            {{"temp", temp}, {"tint", tint}, {"exposure", exposure}, {"contrast", contrast}});
    }
    std::optional<double> contrast(double temp, double tint, double exposure,
                                   double contrast) const override {
        return mapping_wrappers::predictOptional(
            _contrast, locator(),
            {{"temp", temp}, {"tint", tint}, {"exposure", exposure}, {"contrast", contrast}});
    }
    std::optional<double> saturation(double temp, double tint, double exposure, double saturation,
                                     double vibrance) const override {
        return mapping_wrappers::predictOptional(_saturation, locator(),
                                                 {{"temp", temp},
                                                  {"tint", tint},
                                                  {"exposure", exposure},
                                                  {"saturation", saturation},
                                                  {"vibrance", vibrance}});
    }
    std::optional<double> vibrance(double temp, double tint, double exposure, double saturation,
                                   double vibrance) const override {
        return mapping_wrappers::predictOptional(_vibrance, locator(),
                                                 {{"temp", temp},
                                                  {"tint", tint},
                                                  {"exposure", exposure},
                                                  {"saturation", saturation},
                                                  {"vibrance", vibrance}});
    }

private:
    ModelSlot<typename Models::Exposure> _exposure;
    ModelSlot<typename Models::Contrast> _contrast;
    ModelSlot<typename Models::Saturation> _saturation;
    ModelSlot<typename Models::Vibrance> _vibrance;
};

template <class Models>
class DynamicRangeModelWrapper final : public DynamicRangeMLModel, public MappingModelWrapperBase {
public:
    explicit DynamicRangeModelWrapper(std::shared_ptr<const ModelLocator> locator = nullptr)
        : MappingModelWrapperBase(std::move(locator)) {}

    const auto* shadowsModel() const { return _shadows.get(locator()); }
    const auto* highlightsModel() const { return _highlights.get(locator()); }
    const auto* blacksModel() const { return _blacks.get(locator()); }
    const auto* whitesModel() const { return _whites.get(locator()); }

    std::optional<double> highlights(double exposure, double brightness, double highlights, double shadows,
                                     double blacks, double whites) const override {
        return mapping_wrappers::predictOptional(_highlights, locator(),
                                                 {{"exposure", exposure},
                                                  {"brightness", brightness},
                                                  {"highlights", highlights},
                                                  {"shadows", shadows},
                                                  {"blacks", blacks},
                                                  {"whites", whites}});
    }
    std::optional<double> shadows(double exposure, double brightness, double highlights, double shadows,
                                  double blacks, double whites) const override {
        return mapping_wrappers::predictOptional(_shadows, locator(),
                                                 {{"exposure", exposure},
                                                  {"brightness", brightness},
                                                  {"highlights", highlights},
                                                  {"shadows", shadows},
                                                  {"blacks", blacks},
                                                  {"whites", whites}});
    }
    std::optional<double> blacks(double exposure, double brightness, double highlights, double shadows,
                                 double blacks, double whites) const override {
        return mapping_wrappers::predictOptional(_blacks, locator(),
                                                 {{"exposure", exposure},
                                                  {"brightness", brightness},
                                                  {"highlights", highlights},
                                                  {"shadows", shadows},
                                                  {"blacks", blacks},
                                                  {"whites", whites}});
    }
    std::optional<double> whites(double exposure, double brightness, double highlights, double shadows,
                                 double blacks, double whites) const override {
        return mapping_wrappers::predictOptional(_whites, locator(),
                                                 {{"exposure", exposure},
                                                  {"brightness", brightness},
                                                  {"highlights", highlights},
                                                  {"shadows", shadows},
                                                  {"blacks", blacks},
                                                  {"whites", whites}});
    }

private:
    ModelSlot<typename Models::Shadows> _shadows;
    ModelSlot<typename Models::Highlights> _highlights;
    ModelSlot<typename Models::Blacks> _blacks;
    ModelSlot<typename Models::Whites> _whites;
};

namespace mapping_wrappers {
// The grey-mix arguments by feature name; the aqua channel of a Lightroom Classic source is cyan.
#define QUOR_GREY_ARGUMENTS(c, exposure, contrast)                                                           \
    {                                                                                                        \
        {"bw.red", (c).red}, {"bw.green", (c).green}, {"bw.blue", (c).blue}, {"bw.cyan", (c).cyan},          \
            {"bw.aqua", (c).cyan}, {"bw.yellow", (c).yellow}, {"bw.magenta", (c).magenta},                   \
            {"bw.orange", (c).orange}, {"bw.purple", (c).purple}, {"exposure", (exposure)}, {                \
            "contrast", (contrast)                                                                           \
        }                                                                                                    \
    }
} // namespace mapping_wrappers

template <class Models>
class ExposureGreyModelWrapper final : public ExposureGreyMLModel, public MappingModelWrapperBase {
public:
    explicit ExposureGreyModelWrapper(std::shared_ptr<const ModelLocator> locator = nullptr)
        : MappingModelWrapperBase(std::move(locator)) {}

    const auto* exposureModel() const { return _exposure.get(locator()); }
    const auto* contrastModel() const { return _contrast.get(locator()); }

protected:
    std::optional<double> greyExposure(const GreyChannels& channels, double exposure,
                                       double contrast) const override {
        return mapping_wrappers::predictOptional(_exposure, locator(),
                                                 QUOR_GREY_ARGUMENTS(channels, exposure, contrast));
    }
    std::optional<double> greyContrast(const GreyChannels& channels, double exposure,
                                       double contrast) const override {
        return mapping_wrappers::predictOptional(_contrast, locator(),
                                                 QUOR_GREY_ARGUMENTS(channels, exposure, contrast));
    }

private:
    ModelSlot<typename Models::GrayMixExposure> _exposure;
    ModelSlot<typename Models::GrayMixContrast> _contrast;
};

// What a destination's grey mix is made of: the mix type it answers and whether it has orange and
// purple channels. A destination without them answers 0 there and never asks those channels' models.
struct FullGreyMixShape {
    static constexpr ColorMixType type = ColorMixType::FullColorMix;
    static constexpr bool hasOrangeAndPurple = true;
};
// Capture One's black-and-white colour sensitivity: red, yellow, green, cyan, blue and magenta.
struct CaptureOneGreyMixShape {
    static constexpr ColorMixType type = ColorMixType::CaptureOneBWColorSensitivityMix;
    static constexpr bool hasOrangeAndPurple = false;
};
// A shape may also name a `debugMessage`, logged at debug level each time a mix is asked for.

// The grey mix: each channel (in the order red, orange, yellow, green, cyan, blue, purple, magenta,
// leaving out the channels the shape lacks) is its model's answer, or its own argument where the pair
// has no model or it is absent, clamped to -100...100; the first failing prediction fails the whole
// mix. The result is a mix of the shape's type and of unknown source.
template <class Models, class Shape = FullGreyMixShape>
class GreyMixModelWrapper final : public ColorMixMLModel, public MappingModelWrapperBase {
public:
    explicit GreyMixModelWrapper(std::shared_ptr<const ModelLocator> locator = nullptr)
        : MappingModelWrapperBase(std::move(locator)) {}

    const auto* redModel() const { return _red.get(locator()); }
    const auto* yellowModel() const { return _yellow.get(locator()); }
    const auto* orangeModel() const { return _orange.get(locator()); }
    const auto* greenModel() const { return _green.get(locator()); }
    const auto* aquaModel() const { return _aqua.get(locator()); }
    const auto* blueModel() const { return _blue.get(locator()); }
    const auto* purpleModel() const { return _purple.get(locator()); }
    const auto* magentaModel() const { return _magenta.get(locator()); }

protected:
    std::optional<ColorMix> greyMix(const GreyChannels& c, double exposure, double contrast) const override {
        const auto channel = [&](const auto& slot, double own) {
            const auto predicted = mapping_wrappers::predictOptional(
                slot, locator(), QUOR_GREY_ARGUMENTS(c, exposure, contrast));
            return clamped(predicted.value_or(own));
        };
        if constexpr (requires { Shape::debugMessage; })
            QUOR_CATALOG_LOG(
                LogLevel::debug,
                "prediction(input_bw_red:input_bw_green:input_bw_blue:input_bw_cyan:input_bw_yellow:"
                "input_bw_magenta:input_bw_orange:input_bw_purple:input_exposure:input_contrast:)",
                "{}", Shape::debugMessage);
        ColorMix mix;
        mix.source = CatalogType::Unknown;
        mix.type = Shape::type;
        mix.redValue = channel(_red, c.red);
        if constexpr (Shape::hasOrangeAndPurple)
            mix.orangeValue = channel(_orange, c.orange);
        mix.yellowValue = channel(_yellow, c.yellow);
        mix.greenValue = channel(_green, c.green);
        mix.cyanValue = channel(_aqua, c.cyan);
        mix.blueValue = channel(_blue, c.blue);
        if constexpr (Shape::hasOrangeAndPurple)
            mix.purpleValue = channel(_purple, c.purple);
        mix.magentaValue = channel(_magenta, c.magenta);
        return mix;
    }

private:
    // Clamped to the closed range -100...100 (a NaN stays NaN).
    static double clamped(double value) { return value < -100 ? -100 : (value > 100 ? 100 : value); }

    ModelSlot<typename Models::GrayMixRed> _red;
    ModelSlot<typename Models::GrayMixYellow> _yellow;
    ModelSlot<typename Models::GrayMixOrange> _orange;
    ModelSlot<typename Models::GrayMixGreen> _green;
    ModelSlot<typename Models::GrayMixCyan> _aqua;
    ModelSlot<typename Models::GrayMixBlue> _blue;
    ModelSlot<typename Models::GrayMixPurple> _purple;
    ModelSlot<typename Models::GrayMixMagenta> _magenta;
};

#undef QUOR_GREY_ARGUMENTS

} // namespace quor

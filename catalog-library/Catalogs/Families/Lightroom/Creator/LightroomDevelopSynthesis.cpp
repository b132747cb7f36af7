/*
 * Converts an adjustment stack into a develop-settings text and the column values stored beside
 * it. synthesizeDevelopSettings first drops the numbers that are not finite, then collects
 * finished entries from the helpers in one list, which developText sorts and joins. White balance
 * has to be converted before the tone values, because the tone models take its reference
 * temperature and tint. One Models object is handed through the helpers, so a model already read
 * is reused. Where a model gives no usable number, the tone code falls back to the source value.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSynthesis.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopWriters.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCropConversion.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopEntries.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomWhiteBalanceConversion.h"
#include "core/Base/Error.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace quor::lightroom_develop {

namespace {

// For the channel inputs of the gray models, where a channel without a usable number counts as 0.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The develop group with every value that is not finite taken as absent, so that neither the
// formulas, the models' inputs nor the activity tests see one. The white balance is read by its own
// conversion, which does the same.
PhotoDevelopmentAdjustment withFiniteValues(PhotoDevelopmentAdjustment develop) {
    // Works on the by-value copy, so the caller's group is untouched. The lists have to name the
    // numeric fields the synthesis reads: one left out could carry a NaN into an entry. An
    // infinite exposure, for example, becomes absent here and is later read as 0.
    auto& light = develop.light;
    for (auto* value : {&light.exposure, &light.whites, &light.blacks, &light.brightness, &light.contrast,
                        &light.highlights, &light.midcontrast, &light.shadows, &develop.color.saturation,
                        &develop.color.vibrance, &develop.effects.clarity, &develop.effects.dehaze,
                        &develop.effects.texture})
        *value = finite(*value);
    if (develop.vignetting)
        for (auto* value : {&develop.vignetting->amount, &develop.vignetting->midpoint,
                            &develop.vignetting->feather, &develop.vignetting->roundness})
            *value = finite(*value);
    if (develop.devignetting)
        for (auto* value : {&develop.devignetting->amount, &develop.devignetting->midpoint})
            *value = finite(*value);
    return develop;
}

// A channel that is not finite has no mixer entry (grayMixerText leaves out what is not a number).
ColorMix withoutInfinities(ColorMix mix) {
    // The channels are plain doubles without an empty state, so NaN has to stand for "absent".
    for (auto* value : {&mix.redValue, &mix.orangeValue, &mix.yellowValue, &mix.greenValue, &mix.blueValue,
                        &mix.purpleValue, &mix.magentaValue, &mix.cyanValue})
        if (!std::isfinite(*value))
            *value = std::numeric_limits<double>::quiet_NaN();
    return mix;
}

// Absent and 0 both count as no adjustment. The value must already be finite, because NaN compares
// unequal to 0 and would count as set.
bool isSet(const std::optional<double>& value) {
    return value && *value != 0;
}

// The number written as PostCropVignetteStyle. Types other than the two named here fall back to 1.
int vignetteStyle(VignettingType type) {
    switch (type) {
    case VignettingType::ColorPriority:
        return 2;
    case VignettingType::PaintOverlay:
        return 3;
    default:
        return 1;
    }
}

// The models, each read from the context on first need.
class Models {
public:
    // The context is held as a raw pointer and must outlive this object. It may be null: the
    // getters then return null and the callers take their fallback.
    Models(const MLModelContext* context) : _context(context) {}

    const ExposureMLModel* exposure() { return get(_exposure, &MLModelContext::exposureMLModel); }
    const DynamicRangeMLModel* dynamicRange() {
        return get(_dynamicRange, &MLModelContext::dynamicRangeMLModel);
    }
    const ExposureGreyMLModel* exposureGrey() {
        return get(_exposureGrey, &MLModelContext::exposureGreyMLModel);
    }
    const ColorMixMLModel* grayMix() { return get(_grayMix, &MLModelContext::grayMixMLModel); }

private:
    // Keeps the shared pointer in the member, so the raw pointer returned stays valid as long as
    // this object lives. A null answer is not remembered, so a model that was missing is asked for
    // again on the next call.
    template <class Model>
    const Model* get(std::shared_ptr<const Model>& held,
                     std::shared_ptr<const Model> (MLModelContext::*read)() const) {
        if (!held && _context)
            held = (_context->*read)();
        return held.get();
    }

    const MLModelContext* _context;
    std::shared_ptr<const ExposureMLModel> _exposure;
    std::shared_ptr<const DynamicRangeMLModel> _dynamicRange;
    std::shared_ptr<const ExposureGreyMLModel> _exposureGrey;
    std::shared_ptr<const ColorMixMLModel> _grayMix;
};

// A prediction's number, or the formula's value when the model is missing or has no finite answer.
template <class Model, class Predict>
double predicted(const Model* model, double formulaValue, Predict predict) {
    // The callback runs only when there is a model, so the lambdas passed in need no null test of
    // their own. With a formula value of 12, a missing model and a NaN prediction both give 12.
    if (!model)
        return formulaValue;
    return finite(predict(*model)).value_or(formulaValue);
}

// The tone numbers before formatting. The zeros are what a version without a develop group gets.
struct ToneValues {
    double exposure = 0;
    double contrast = 0;
    double saturation = 0;
    double vibrance = 0;
    double blacks = 0;
    double whites = 0;
};

// Starts from the source values and, with models on, replaces them by predictions. The predictions
// read the source constants and not the fields of the result, so none feeds another: if exposure
// 1.0 is predicted as 0.8, contrast is still predicted from 1.0. When blackAndWhite is true,
// develop must hold a bwColorMix, which is dereferenced without a test.
ToneValues toneValues(const PhotoDevelopmentAdjustment* develop, bool useModels, bool blackAndWhite,
                      const WhiteBalanceConversion& whiteBalance, Models& models) {
    ToneValues values;
    if (!develop)
        return values;
    const auto& light = develop->light;
    const double exposure = light.exposure.value_or(0);
    const double contrast = light.contrast.value_or(0);
    const double saturation = develop->color.saturation.value_or(0);
    const double vibrance = develop->color.vibrance.value_or(0);
    const double brightness = light.brightness.value_or(0);
    const double highlights = light.highlights.value_or(0);
    const double shadows = light.shadows.value_or(0);
    const double blacks = light.blacks.value_or(0);
    const double whites = light.whites.value_or(0);
    // Positional initialisation in the member order of ToneValues, with blacks before whites.
    // Reordering the members would silently exchange values.
    values = {exposure, contrast, saturation, vibrance, blacks, whites};
    if (!useModels)
        return values;

    const double T0 = whiteBalance.referenceTemperature;
    const double t0 = whiteBalance.referenceTint;
    // Both results come from the same six source values, so the two calls can run in either order.
    const auto predictBlacksAndWhites = [&] {
        const auto* model = models.dynamicRange();
        values.blacks = predicted(model, blacks, [&](const DynamicRangeMLModel& m) {
            return m.blacks(exposure, brightness, highlights, shadows, blacks, whites);
        });
        values.whites = predicted(model, whites, [&](const DynamicRangeMLModel& m) {
            return m.whites(exposure, brightness, highlights, shadows, blacks, whites);
        });
    };
    // Exposure and contrast are predicted here even when the source sets neither, because the
    // channel mix is an input as well. An absent one enters the model as 0.
    if (blackAndWhite) {
        const ColorMix& mix = *develop->bwChannelMixer.bwColorMix;
        const double red = finiteOrZero(mix.redValue);
        const double green = finiteOrZero(mix.greenValue);
        const double blue = finiteOrZero(mix.blueValue);
        const auto* model = models.exposureGrey();
        values.exposure = predicted(model, exposure, [&](const ExposureGreyMLModel& m) {
            return m.exposure(red, green, blue, exposure, contrast);
        });
        values.contrast = predicted(model, contrast, [&](const ExposureGreyMLModel& m) {
            return m.contrast(red, green, blue, exposure, contrast);
        });
        values.saturation = 0;
        values.vibrance = 0;
        predictBlacksAndWhites();
        return values;
    }
    // In the colour case an absent value stays 0 and its model is not asked, so a prediction
    // cannot introduce an adjustment the source lacks. The next three tests work the same way.
    if (light.exposure)
        values.exposure = predicted(models.exposure(), exposure, [&](const ExposureMLModel& m) {
            return m.exposure(T0, t0, exposure, contrast);
        });
    if (light.contrast)
        values.contrast = predicted(models.exposure(), contrast, [&](const ExposureMLModel& m) {
            return m.contrast(T0, t0, exposure, contrast);
        });
    if (develop->color.saturation)
        values.saturation = predicted(models.exposure(), saturation, [&](const ExposureMLModel& m) {
            return m.saturation(T0, t0, exposure, saturation, vibrance);
        });
    if (develop->color.vibrance)
        values.vibrance = predicted(models.exposure(), vibrance, [&](const ExposureMLModel& m) {
            return m.vibrance(T0, t0, exposure, saturation, vibrance);
        });
    // One test covers the pair: once it holds, both are predicted, including one that is absent
    // and enters as 0.
    if (light.hasWhitesOrBlacks())
        predictBlacksAndWhites();
    return values;
}

// Writes a full mix as it stands. For other types it asks the model to turn the red, green and
// blue values, together with exposure and contrast, into a mix. This does not depend on the
// setting that turns the tone models on. Without a model or a prediction no mixer entry is added.
void appendGrayMixer(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop,
                     Models& models) {
    const ColorMix& mix = *develop.bwChannelMixer.bwColorMix;
    if (mix.type == ColorMixType::FullColorMix) {
        for (auto& entry : grayMixerText(withoutInfinities(mix)))
            entries.push_back(std::move(entry));
        return;
    }
    // A failure in the prediction is logged and goes no further, so it costs mixer entries but not
    // the whole text. The caller still writes the grayscale switch and the monochrome look.
    try {
        const auto* model = models.grayMix();
        if (!model)
            return;
        const auto predictedMix = model->colorMix(
            finiteOrZero(mix.redValue), finiteOrZero(mix.greenValue), finiteOrZero(mix.blueValue),
            develop.light.exposure.value_or(0), develop.light.contrast.value_or(0));
        if (predictedMix)
            for (auto& entry : grayMixerText(withoutInfinities(*predictedMix)))
                entries.push_back(std::move(entry));
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, "synthesizeDevelopSettings",
                         "Unexpected error thrown when predicting a color mix: {}",
                         describe(std::current_exception()));
    }
}

// Accepts null, since a version without a develop group also needs a curve. Missing or disabled
// curves give the linear entry; otherwise the curve is named "Custom" and just the channels that
// exist are written.
void appendToneCurves(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment* develop) {
    if (!develop || !develop->curves.isEnabled) {
        entries.push_back(linearToneCurveEntry());
        return;
    }
    const auto& curves = develop->curves;
    entries.push_back(stringEntry("ToneCurveName2012", "Custom"));
    if (curves.rgbCurve)
        entries.push_back(curveText("ToneCurvePV2012", curves.rgbCurve->points()));
    if (curves.blueCurve)
        entries.push_back(curveText("ToneCurvePV2012Blue", curves.blueCurve->points()));
    if (curves.redCurve)
        entries.push_back(curveText("ToneCurvePV2012Red", curves.redCurve->points()));
    if (curves.greenCurve)
        entries.push_back(curveText("ToneCurvePV2012Green", curves.greenCurve->points()));
}

// The two groups use separate keys: devignetting fills the Vignette entries, vignetting the
// PostCropVignette ones. A missing or disabled group writes none of its keys. Within an enabled
// group, absent midpoints and feather become 50, absent amounts and roundness 0.
void appendVignettes(std::vector<std::string>& entries, const PhotoDevelopmentAdjustment& develop) {
    if (develop.devignetting && develop.devignetting->isEnabled) {
        entries.push_back(integerEntry("VignetteAmount", develop.devignetting->amount.value_or(0)));
        entries.push_back(integerEntry("VignetteMidpoint", develop.devignetting->midpoint.value_or(50)));
    }
    if (develop.vignetting && develop.vignetting->isEnabled) {
        const auto& vignette = *develop.vignetting;
        entries.push_back(integerEntry("PostCropVignetteAmount", vignette.amount.value_or(0)));
        entries.push_back(integerEntry("PostCropVignetteMidpoint", vignette.midpoint.value_or(50)));
        entries.push_back(integerEntry("PostCropVignetteFeather", vignette.feather.value_or(50)));
        entries.push_back(integerEntry("PostCropVignetteRoundness", vignette.roundness.value_or(0)));
        entries.push_back(integerEntry("PostCropVignetteStyle", vignetteStyle(vignette.type)));
    }
}

} // namespace

std::string developText(std::vector<std::string> entries) {
    // Sorting whole entries makes the text independent of the order in which the helpers append.
    // "Exposure =" comes before "Exposure2012 =" because a blank sorts before a digit. An entry
    // with several top-level pairs moves as one piece, placed by its first key. Equal keys are not
    // merged, so a key should be appended from one place only.
    std::sort(entries.begin(), entries.end());
    // The opening takes 8 characters and the closing 3, so 12 covers both. Adding 2 per entry
    // covers the comma and line break between entries, and the appends below need no reallocation.
    std::size_t size = 12;
    for (const auto& entry : entries)
        size += entry.size() + 2;
    std::string text;
    text.reserve(size);
    text += "s = { \n ";
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (index > 0)
            text += ",\n";
        text += entries[index];
    }
    text += " \n}";
    return text;
}

// Without a develop group the text still gets a look, white balance and crop entries, tone entries
// at 0, the linear curve and the generation's entries. What is left out is the block from
// Brightness to the vignettes.
DevelopSettingsSynthesis synthesizeDevelopSettings(const ImageAdjustmentStack& stack,
                                                   const DevelopSynthesisVersion& version,
                                                   const DevelopSynthesisSettings& settings) {
    std::optional<PhotoDevelopmentAdjustment> developValue;
    if (auto read = stack.developAdjustment())
        developValue = withFiniteValues(std::move(*read));
    // Points into developValue, which therefore has to stay unchanged and alive to the end of the
    // function. Null means that the stack has no develop group.
    const PhotoDevelopmentAdjustment* develop = developValue ? &*developValue : nullptr;
    const bool useModels = settings.adjustDevelopSettingsUsingML;
    Models models(settings.models);

    std::vector<std::string> entries;
    entries.reserve(64);
    DevelopSettingsSynthesis result;

    // Both conditions are needed: a disabled mixer leaves the version in colour, and the code
    // behind this flag dereferences bwColorMix without testing it.
    const bool blackAndWhite =
        develop && develop->bwChannelMixer.bwColorMix && develop->bwChannelMixer.isEnabled;
    if (blackAndWhite) {
        appendGrayMixer(entries, *develop, models);
        entries.push_back("ConvertToGrayscale = true");
        entries.push_back(adobeMonochromeLookEntry());
    } else {
        entries.push_back("ConvertToGrayscale = false");
        entries.push_back(adobeColorLookEntry());
    }
    result.grayscale = blackAndWhite;

    // The entries are moved out just below, but the object itself is needed further down:
    // toneValues reads its reference values, and the adjustment flag reads adjusted.
    auto whiteBalance = convertWhiteBalance(develop, useModels, settings.models);
    for (auto& entry : whiteBalance.entries)
        entries.push_back(std::move(entry));
    result.whiteBalance = whiteBalance.name;

    auto crop = convertCrop(stack.cropAdjustment(), stack.straightenAdjustment(), version.masterPixelSize);
    for (auto& entry : crop.entries)
        entries.push_back(std::move(entry));
    result.croppedWidth = croppedWidthText(crop);
    // Without a crop the height stays empty and is stored as null, while croppedWidth always gets
    // a text.
    if (crop.cropped)
        result.croppedHeight = crop.croppedHeight;

    const ToneValues tone = toneValues(develop, useModels, blackAndWhite, whiteBalance, models);
    entries.push_back(twoDecimalEntry("Exposure", tone.exposure));
    entries.push_back(twoDecimalEntry("Exposure2012", tone.exposure));
    // The older key gets a constant, and the converted contrast goes to Contrast2012 alone. A tone
    // contrast of 40.7 gives 25 here and, truncated, 40 there.
    entries.push_back(integerEntry("Contrast", 25));
    entries.push_back(integerEntry("Contrast2012", tone.contrast));
    entries.push_back(integerEntry("Saturation", tone.saturation));
    entries.push_back(integerEntry("Vibrance", tone.vibrance));
    entries.push_back(integerEntry("Blacks2012", tone.blacks));
    entries.push_back(integerEntry("Whites2012", tone.whites));

    if (develop) {
        const auto& light = develop->light;
        // Depends on the kind of master alone. The source's own brightness is not written here; it
        // serves as an input of the dynamic-range model.
        entries.push_back(integerEntry("Brightness", version.masterIsRaw ? 50 : 0));
        double shadows = light.shadows.value_or(0);
        double highlights = light.highlights.value_or(0);
        if (useModels) {
            if (light.hasHighlightsMidcontrastOrShadows()) {
                const double exposure = light.exposure.value_or(0);
                const double brightness = light.brightness.value_or(0);
                const double blacks = light.blacks.value_or(0);
                const double whites = light.whites.value_or(0);
                // The source pair is copied because shadows is overwritten before highlights is
                // predicted. Passing the variables themselves would feed predicted shadows into
                // the highlights model.
                const double sourceShadows = shadows;
                const double sourceHighlights = highlights;
                const auto* model = models.dynamicRange();
                shadows = predicted(model, sourceShadows, [&](const DynamicRangeMLModel& m) {
                    return m.shadows(exposure, brightness, sourceHighlights, sourceShadows, blacks, whites);
                });
                highlights = predicted(model, sourceHighlights, [&](const DynamicRangeMLModel& m) {
                    return m.highlights(exposure, brightness, sourceHighlights, sourceShadows, blacks,
                                        whites);
                });
            } else {
                // With models on and nothing found by the test, the model is not asked and both
                // entries are written as 0. With models off, the source values pass through.
                shadows = 0;
                highlights = 0;
            }
        }
        entries.push_back(integerEntry("Shadows", shadows));
        entries.push_back(integerEntry("Shadows2012", shadows));
        entries.push_back(integerEntry("Highlights2012", highlights));

        // The effects have no model: the source value is truncated, so a clarity of 12.9 is
        // written as 12, and an absent one as 0.
        entries.push_back(integerEntry("Texture", develop->effects.texture.value_or(0)));
        entries.push_back(integerEntry("Dehaze", develop->effects.dehaze.value_or(0)));
        entries.push_back(integerEntry("Clarity2012", develop->effects.clarity.value_or(0)));
        appendVignettes(entries, *develop);
    }

    appendToneCurves(entries, develop);
    for (const auto& entry : generationEntries(settings.targetLibraryVersion))
        entries.push_back(entry);
    for (const auto& entry : fixedEntries(settings.targetLibraryVersion))
        entries.push_back(entry);

    // The crop supplies the starting value, and the tests below can only replace it with 1. If
    // none of them holds, the crop's value is stored.
    int hasDevelopAdjustmentsEx = crop.startingHasDevelopAdjustmentsEx;
    if (whiteBalance.adjusted)
        hasDevelopAdjustmentsEx = 1;
    if (develop) {
        const auto& effects = develop->effects;
        // These tests look at the source's values, not the predictions, so an adjustment counts
        // even where its model answers 0. Curves must also be enabled, matching appendToneCurves,
        // which writes the linear curve for disabled ones.
        if (develop->color.hasActiveAdjustments() || develop->light.hasActiveAdjustments() ||
            isSet(effects.clarity) || isSet(effects.dehaze) || isSet(effects.texture) ||
            (develop->curves.isEnabled && develop->curves.hasActiveAdjustments()))
            hasDevelopAdjustmentsEx = 1;
    }
    result.hasDevelopAdjustmentsEx = hasDevelopAdjustmentsEx;
    // Has to follow the last append, because the list is moved away here.
    result.text = developText(std::move(entries));
    return result;
}

} // namespace quor::lightroom_develop

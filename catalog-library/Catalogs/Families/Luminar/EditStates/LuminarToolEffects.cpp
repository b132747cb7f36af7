/*
 * Builds the Luminar effect records for lens correction, blacks and whites, clarity, curves,
 * extended colour and black-and-white channels. Most effects start as a parameter map, which
 * plainEffect wraps and to which the caller adds groups that refer to parameters by their map
 * keys, so keys and group entries must change together. Values come from the develop adjustment of
 * an optional stack, and constants stand in when there is none. Blacks, whites and the channel mix
 * can also pass through a model, and its failure leaves the source values in place.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarToolEffects.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"

#include <cmath>

namespace quor::luminar_tool_effects {

namespace {

using luminar_predictions::bestEffort;
using luminar_predictions::sliderValue;

LuminarGradient gradient(std::vector<std::string> colors) {
    return {std::nullopt, std::move(colors)};
}
LuminarGradient greyGradient() {
    return gradient(LuminarGradient::defaultColors());
}

// The common form of a visible slider. It sets no name, so a caller that needs one adds it
// afterwards, as the hue shift does.
LuminarEffectParameter slider(std::optional<LuminarGradient> g, double value) {
    LuminarEffectParameter parameter;
    parameter.gradient = std::move(g);
    parameter.optionalDataType = 0;
    parameter.value = value;
    parameter.valueFill = false;
    return parameter;
}

// Leaves Groups, AdvancedGroups and ExtendedTabGroups untouched; the effects that need them fill
// them in on the returned record.
LuminarEffect plainEffect(std::string identifier, ParameterMap parameters) {
    LuminarEffect effect;
    effect.Identifier = std::move(identifier);
    effect.Parameters = std::move(parameters);
    effect.SelectedPresetId = "";
    return effect;
}

// Each inner list becomes one group, in the given order. The same helper serves both Groups and
// AdvancedGroups.
std::vector<LuminarEffectParameterGroup> groups(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<LuminarEffectParameterGroup> result;
    for (const auto& list : lists)
        result.push_back({list});
    return result;
}

// A null stack and a stack without a develop adjustment give the same empty result, so callers
// need one check for both.
std::optional<PhotoDevelopmentAdjustment> developOf(const ImageAdjustmentStack* stack) {
    return stack ? stack->developAdjustment() : std::nullopt;
}

// A curve's points without those Luminar could not store (a coordinate that is not finite).
std::optional<std::vector<CurvePoint>> finitePoints(const std::optional<CurvePoints>& curve) {
    if (!curve)
        return std::nullopt;
    std::vector<CurvePoint> points;
    // curveValues tests x with less-than and greater-than, which are both false for NaN, and does
    // not test the range of y at all. Such points therefore have to be removed before they get
    // there.
    for (const CurvePoint& point : *curve)
        if (std::isfinite(point.x) && std::isfinite(point.y))
            points.push_back(point);
    return points;
}

} // namespace

// Reads no photo settings, so each call returns the same map. The three lambdas build on fixed
// zeros and differ in the extras they add: nothing but a name, the No/Yes choice of a switch, or a
// gradient.
ParameterMap lensCorrectionParameters() {
    const std::vector<std::string> noYes{"No", "Yes"};
    const auto zero = [](std::optional<std::string> name = std::nullopt) {
        return LuminarEffectParameter::make(std::nullopt, std::nullopt, std::move(name), 0, 0.0, std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    };
    const auto toggle = [&](std::string name, bool hidden, bool skip, std::string type,
                            std::optional<std::string> controller) {
        return LuminarEffectParameter::make(std::nullopt, hidden, std::move(name), 0, 0.0, noYes, 100, skip,
                                            std::move(type), std::move(controller));
    };
    // hidden is optional here because unset and false are different states: the two chromatic
    // sliders pass true, while the vignette sliders leave it unset.
    const auto shaded = [&](std::string name, std::optional<bool> hidden, LuminarGradient g) {
        LuminarEffectParameter parameter = zero(std::move(name));
        parameter.hidden = hidden;
        parameter.gradient = std::move(g);
        parameter.valueFill = false;
        return parameter;
    };
    ParameterMap p;
    p["Aspect"] = zero();
    p["AutoCameraTransformCorrectionOn"] = toggle("Auto Upright", true, true, "ToggleButton", std::nullopt);
    p["AutoLensCorrectionOn"] =
        toggle("Auto Distortion Corrections", false, false, "Checkbox", "MPALCParameterViewController");
    // Has to follow the assignment above, which replaces the whole entry and would wipe a default
    // set earlier. The hidden flag of "Fisheye" further down depends on the same order.
    p["AutoLensCorrectionOn"].defaultValueRAW = 0;
    p["ChromaticAberrationB"] = shaded("Blue/Yellow", true, gradient({"#003FFF", "#FFD900"}));
    p["ChromaticAberrationOn"] =
        toggle("Remove Chromatic Aberrations", false, true, "Checkbox", "MPALCParameterViewController");
    p["ChromaticAberrationR"] = shaded("Red/Cyan", true, gradient({"#FF3737", "#009DC5"}));
    p["DefringeOn"] = toggle("Defringe", false, true, "Checkbox", "MPALCParameterViewController");
    p["Distortion"] = zero("Lens Distortion");
    p["Enlarge Eyes"] = zero();
    p["Fisheye"] = zero();
    p["Fisheye"].hidden = true;
    p["Fisheye1"] = zero();
    p["Fisheye2"] = zero();
    p["Horizontal"] = zero();
    p["OffsetX"] = zero("X Offset");
    p["OffsetY"] = zero("Y Offset");
    p["Rotate"] = zero();
    p["Scale"] = zero();
    p["Slim Face"] = zero();
    p["Vertical"] = zero();
    p["Vignette"] = shaded("Devignette", std::nullopt, greyGradient());
    p["Vignette Midpoint"] = shaded("Devignette Midpoint", std::nullopt, greyGradient());
    return p;
}

LuminarEffect lensCorrectionEffect() {
    LuminarEffect effect = plainEffect("MIPLLensCorrectionEffect", lensCorrectionParameters());
    // The entries are keys from lensCorrectionParameters. Not every key is listed: "Fisheye",
    // "Slim Face" and "ChromaticAberrationR", for example, are in the map but in no group.
    effect.Groups = groups({{"AutoCameraTransformCorrectionOn", "AutoLensCorrectionOn",
                             "ChromaticAberrationOn", "DefringeOn", "Distortion"},
                            {"Vignette", "Vignette Midpoint"},
                            {"Vertical", "Horizontal", "Rotate", "Aspect", "Scale", "OffsetX", "OffsetY"}});
    return effect;
}

std::vector<LuminarEffect> lensCorrectionEffects() {
    return {lensCorrectionEffect()};
}

// Works in two stages: read six light values, then let the model remap two of them. The model is
// asked whenever the context offers one, even without a develop adjustment; it then sees zeros and
// a brightness of 100.
ParameterMap blacksWhitesParameters(const ImageAdjustmentStack* stack, const MLModelContext* mlContext) {
    const auto develop = developOf(stack);
    double blacks = 0, whites = 0, exposure = 0, brightness = 100, highlights = 0, shadows = 0;
    if (develop) {
        blacks = sliderValue(develop->light.blacks);
        whites = sliderValue(develop->light.whites);
        exposure = sliderValue(develop->light.exposure);
        // The 100 matches the starting value above, since brightness is the one input here whose
        // neutral value is not 0.
        brightness = sliderValue(develop->light.brightness, 100);
        highlights = sliderValue(develop->light.highlights);
        shadows = sliderValue(develop->light.shadows);
    }
    // The mapped values are kept apart from the inputs so that the whites call still receives the
    // original blacks. Writing the first answer back into blacks would make the second depend on
    // the order of the calls.
    double mappedBlacks = blacks, mappedWhites = whites;
    if (mlContext) {
        if (const auto model = mlContext->dynamicRangeMLModel()) {
            mappedBlacks =
                bestEffort([&] {
                    return model->blacks(exposure, brightness, highlights, shadows, blacks, whites);
                }).value_or(blacks);
            // Each value falls back by itself. With blacks 20 and whites -10, if only this call
            // gives no answer, "Blacks" holds the model's number and "Whites" stays -10.
            mappedWhites =
                bestEffort([&] {
                    return model->whites(exposure, brightness, highlights, shadows, blacks, whites);
                }).value_or(whites);
        }
    }
    ParameterMap p;
    p["Blacks"] = slider(greyGradient(), mappedBlacks);
    // Carries a name and no value. It is in the map because the effect's group lists it by its
    // key, "Separator", which is spelled with a capital unlike the name.
    LuminarEffectParameter separator;
    separator.name = "separator";
    p["Separator"] = separator;
    p["Whites"] = slider(greyGradient(), mappedWhites);
    return p;
}

std::vector<LuminarEffect> blacksWhitesEffects(const ImageAdjustmentStack* stack,
                                               const MLModelContext* mlContext) {
    LuminarEffect effect = plainEffect("MIPLBlackWhiteEffect", blacksWhitesParameters(stack, mlContext));
    effect.AdvancedGroups = groups({{"Whites", "Blacks", "Separator"}});
    return {effect};
}

// The one parameter is hidden and the effect gets no groups. Without a develop adjustment the
// effect is still returned, with clarity 0.
std::vector<LuminarEffect> clarityEffects(const ImageAdjustmentStack* stack) {
    const auto develop = developOf(stack);
    LuminarEffectParameter clarity;
    clarity.hidden = true;
    clarity.name = "Clarity";
    clarity.optionalDataType = 0;
    clarity.value = develop ? sliderValue(develop->effects.clarity) : 0.0;
    return {plainEffect("MIPLClarityEffect", {{"Clarity", clarity}})};
}

// Builds four parameters of the same shape, one a channel. The curve itself travels in
// optionalDataAsDoubleArray, while value is 50 whatever the curve looks like.
ParameterMap curveParameters(const ImageAdjustmentStack* stack) {
    const auto develop = developOf(stack);
    // A null pointer means there is no develop adjustment, and an empty optional means the
    // adjustment lacks this curve; both end without points and without an array.
    const auto parameter = [&](std::string name, const std::optional<CurvePoints>* curve) {
        LuminarEffectParameter p;
        p.name = std::move(name);
        p.value = 50.0;
        p.historySuffix = ": Curve Modified";
        const auto points = curve ? finitePoints(*curve) : std::nullopt;
        // The type is 1 only if at least one finite point is left. A curve through (0, 0), (0.5,
        // 0.6) and (1, 1) gives type 1 and the array {0.5, 0, 0, 0.5, 0.6, 1, 1}.
        p.optionalDataType = points && !points->empty() ? 1 : 0;
        p.optionalDataAsDoubleArray = curveValues(points);
        return p;
    };
    // The pointer refers into the local develop, so it must not outlive this function; parameter
    // uses it at once and keeps no copy of it. Taking a member pointer lets one null check cover
    // all four curves.
    const auto curve = [&](std::optional<CurvePoints> PhotoDevelopmentAdjustment::Curves::*member) {
        return develop ? &(develop->curves.*member) : nullptr;
    };
    using Curves = PhotoDevelopmentAdjustment::Curves;
    ParameterMap p;
    p["R"] = parameter("Red", curve(&Curves::redCurve));
    p["G"] = parameter("Green", curve(&Curves::greenCurve));
    p["B"] = parameter("Blue", curve(&Curves::blueCurve));
    p["RGB"] = parameter("RGB", curve(&Curves::rgbCurve));
    return p;
}

std::vector<LuminarEffect> curveEffects(const ImageAdjustmentStack* stack) {
    LuminarEffect effect = plainEffect("MIPLCurveEffect", curveParameters(stack));
    // Lists map keys, not display names: the red curve is "R" here although its parameter is named
    // "Red".
    effect.AdvancedGroups = groups({{"RGB", "R", "G", "B"}});
    return {effect};
}

// Only saturation and vibrance read the stack. The other effects are filled with fixed values, so
// they come out the same for every photo.
ParameterMap extendedColorParameters(ExtendedColorAdjustmentSubLayer::Effect effect,
                                     const ImageAdjustmentStack* stack) {
    using E = ExtendedColorAdjustmentSubLayer::Effect;
    using Colors = ExtendedColorAdjustmentSubLayer::ColorChannelColors;
    using Component = ExtendedColorAdjustmentSubLayer::ColorChannelComponent;
    const auto develop = developOf(stack);
    ParameterMap p;
    switch (effect) {
    case E::MIPLSaturationEffect:
        p["Saturation"] = slider(gradient(LuminarGradient::saturationColors()),
                                 develop ? sliderValue(develop->color.saturation) : 0.0);
        break;
    case E::MIPLVibranceEffect:
        p["Vibrance"] = slider(gradient(LuminarGradient::saturationColors()),
                               develop ? sliderValue(develop->color.vibrance) : 0.0);
        break;
    case E::MIPLRemoveColorCastEffect: {
        LuminarEffectParameter amount;
        amount.name = "Remove Color Cast";
        amount.optionalDataType = 0;
        amount.value = 0.0;
        p["Amount"] = amount;
        LuminarEffectParameter color;
        color.hidden = true;
        color.optionalDataType = 0;
        color.value = 0.0;
        // This text refers to the "RemovalMethod" parameter by its key, so renaming that entry
        // means changing the condition too.
        color.hiddenCondition = "RemovalMethod.value != 20";
        p["Color"] = color;
        p["RemovalMethod"] = LuminarEffectParameter::colorMethodParameter();
        break;
    }
    // Three parameters for each colour, all at 0. The names are paired with the components by
    // position, so parameterNames must list hue, saturation and luminance in that order.
    case E::MIPLChannelsEffect:
        for (const Colors colour : luminar_vocabulary::allCases<Colors>()) {
            const auto names = ExtendedColorAdjustmentSubLayer::parameterNames(colour);
            const Component components[] = {Component::Hue, Component::Saturation, Component::Luminance};
            for (std::size_t i = 0; i < 3; ++i)
                p[names[i]] = LuminarEffectParameter::hslParameter(colour, components[i], 0.0);
        }
        break;
    case E::MIPLHueShiftEffect: {
        LuminarEffectParameter hue = slider(gradient(LuminarGradient::hueColors()), 0.0);
        hue.name = "Hue Shift";
        p["Hue"] = hue;
        break;
    }
    }
    return p;
}

// Saturation, vibrance and colour cast removal leave here without groups; the channel and hue
// shift effects add theirs.
LuminarEffect extendedColorEffect(ExtendedColorAdjustmentSubLayer::Effect effect,
                                  const ImageAdjustmentStack* stack) {
    using E = ExtendedColorAdjustmentSubLayer::Effect;
    using Colors = ExtendedColorAdjustmentSubLayer::ColorChannelColors;
    LuminarEffect result = plainEffect(std::string(luminar_vocabulary::rawValue(effect)),
                                       extendedColorParameters(effect, stack));
    if (effect == E::MIPLChannelsEffect) {
        // The group does not name a parameter but the tab list below, which is why this string and
        // list.Identifier must be equal.
        result.AdvancedGroups = groups({{"HSLGroup"}});
        // Indexed by the numeric value of the colour, so the enumerators must stay within 0 to 7
        // and in the order of this table. A further colour needs an entry here as well.
        static constexpr std::string_view tabColors[] = {"#d45144", "#e7a359", "#c2c24d", "#65bc67",
                                                         "#2dbfbf", "#4775e1", "#8f68ff", "#c25890"};
        LuminarEffectTabGroupList list;
        list.Identifier = "HSLGroup";
        for (const Colors colour : luminar_vocabulary::allCases<Colors>()) {
            const auto names = ExtendedColorAdjustmentSubLayer::parameterNames(colour);
            LuminarEffectTabGroup tab;
            tab.Color = std::string(tabColors[static_cast<std::size_t>(colour)]);
            tab.Name = std::string(luminar_vocabulary::rawValue(colour));
            // Uses the same parameterNames call that produced the map keys, which keeps each tab
            // in step with its sliders.
            tab.Parameters = {names.begin(), names.end()};
            if (colour == Colors::Red)
                tab.SelectedByDefault = true;
            list.TabGroups.push_back(std::move(tab));
        }
        result.ExtendedTabGroups = std::vector<LuminarEffectTabGroupList>{std::move(list)};
    } else if (effect == E::MIPLHueShiftEffect) {
        result.AdvancedGroups = groups({{"Hue"}});
    }
    return result;
}

// Returns one effect for each enum case, in the order of allCases, including those whose values
// are all 0.
std::vector<LuminarEffect> extendedColorEffects(const ImageAdjustmentStack* stack) {
    std::vector<LuminarEffect> effects;
    for (const auto effect : luminar_vocabulary::allCases<ExtendedColorAdjustmentSubLayer::Effect>())
        effects.push_back(extendedColorEffect(effect, stack));
    return effects;
}

// The results have to match the keys that bwChannelsParameters takes from the raw values of
// Parameter, because the tabs find their sliders by name.
std::vector<std::string> bwChannelParameterNames(std::string_view prefix) {
    std::vector<std::string> names;
    for (const auto colour : luminar_vocabulary::allCases<BWChannelsAdjustmentSubLayer::BWChannelColors>())
        names.push_back(std::string(prefix) + std::string(luminar_vocabulary::rawValue(colour)));
    return names;
}

ParameterMap bwChannelsParameters(const ImageAdjustmentStack* stack, const MLModelContext* mlContext) {
    using P = BWChannelsAdjustmentSubLayer::Parameter;
    const auto develop = developOf(stack);
    // Without a black-and-white mix even "Apply" is left out. bwChannelsEffects then still returns
    // its effect, with an empty map.
    if (!develop || !develop->bwChannelMixer.bwColorMix)
        return {};
    const ColorMix& source = *develop->bwChannelMixer.bwColorMix;
    const double exposure = sliderValue(develop->light.exposure);
    const double contrast = sliderValue(develop->light.contrast);
    // Null both without a context and when the context has no such model. The replacement built
    // next means that model can be used below without another check.
    std::shared_ptr<const ColorMixMLModel> model = mlContext ? mlContext->grayMixMLModel() : nullptr;
    if (!model)
        model = std::make_shared<EyeGreyMixMLModel>(CatalogType::Unknown);
    ColorMix predicted = source;
    bool hasPrediction = false;
    // An exception and an empty answer have the same outcome: hasPrediction stays false. The flag
    // is set after the copy, so it never vouches for a prediction that was not fully taken over.
    try {
        if (const auto answer = model->colorMix(source, exposure, contrast)) {
            predicted = *answer;
            hasPrediction = true;
        }
    } catch (...) {
        // Best effort: the source channels stand.
    }
    // Each channel is the prediction's where it is a finite number, else the source's.
    const auto luminance = [&](double ColorMix::*channel) -> double {
        // Decided channel by channel. If the prediction holds red 12 and a NaN for yellow, red
        // becomes 12 and yellow is read from the source through sliderValue.
        if (hasPrediction && std::isfinite(predicted.*channel))
            return predicted.*channel;
        return sliderValue(source.*channel);
    };
    const std::optional<ColorMix>& alt = develop->bwChannelMixer.altColorMix;
    // Saturation comes from altColorMix and is not touched by the prediction. Without that mix
    // each channel gets 0.
    const auto saturation = [&](double ColorMix::*channel) {
        return alt ? sliderValue((*alt).*channel) : 0.0;
    };

    ParameterMap p;
    // A hidden switch with a fixed value, written whenever the photo has a black-and-white mix;
    // nothing in the mix changes it.
    LuminarEffectParameter apply;
    apply.hidden = true;
    apply.name = "Convert to B&W";
    apply.optionalDataType = 0;
    apply.value = 10.0;
    apply.discreteValues = std::vector<std::string>{"Yes", "No"};
    apply.type = "ToggleButton";
    p["Apply"] = apply;
    struct Channel {
        P l, s;
        double ColorMix::*value;
    };
    // Ties each pair of Luminar parameters to one member of ColorMix. The names differ in the last
    // row, where violet takes the magenta value.
    const Channel channels[] = {
        {P::lRed, P::sRed, &ColorMix::redValue},       {P::lYellow, P::sYellow, &ColorMix::yellowValue},
        {P::lGreen, P::sGreen, &ColorMix::greenValue}, {P::lCyan, P::sCyan, &ColorMix::cyanValue},
        {P::lBlue, P::sBlue, &ColorMix::blueValue},    {P::lViolet, P::sViolet, &ColorMix::magentaValue}};
    // The same member pointer is read from two mixes: the prediction or source for luminance, the
    // alternative mix for saturation. A new row therefore adds both sliders at once.
    for (const Channel& c : channels) {
        p[std::string(luminar_vocabulary::rawValue(c.l))] =
            LuminarEffectParameter::bwChannelParameter(c.l, luminance(c.value));
        p[std::string(luminar_vocabulary::rawValue(c.s))] =
            LuminarEffectParameter::bwChannelParameter(c.s, saturation(c.value));
    }
    return p;
}

std::vector<LuminarEffect> bwChannelsEffects(const ImageAdjustmentStack* stack,
                                             const MLModelContext* mlContext) {
    LuminarEffect effect = plainEffect("MIPLBWChannels_v1_Effect", bwChannelsParameters(stack, mlContext));
    // "Apply" is a parameter key, while "BWTabGroups" refers to the tab list below through its
    // Identifier.
    effect.Groups = groups({{"Apply", "BWTabGroups"}});
    LuminarEffectTabGroupList list;
    list.Identifier = "BWTabGroups";
    LuminarEffectTabGroup luminance;
    luminance.Name = "Luminance";
    // The prefix selects the slider set: "l" for the luminance tab and "s" for the saturation tab,
    // each followed by a colour's raw value.
    luminance.Parameters = bwChannelParameterNames("l");
    LuminarEffectTabGroup saturation;
    saturation.Name = "Saturation";
    saturation.Parameters = bwChannelParameterNames("s");
    list.TabGroups = {luminance, saturation};
    effect.ExtendedTabGroups = std::vector<LuminarEffectTabGroupList>{std::move(list)};
    return {effect};
}

} // namespace quor::luminar_tool_effects

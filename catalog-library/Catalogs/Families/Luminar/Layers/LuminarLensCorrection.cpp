/*
 * Assembles the fixed parameter set of the lens-correction effect and wraps it in a single effect.
 * Small helpers build on each other: zero() gives the bare parameter, named() adds a label and
 * withGradient() a colour ramp, while choice() goes through LuminarEffectParameter::make for the
 * "No" / "Yes" entries. The typed keys are turned into Luminar's texts only in the last step, when
 * the map is filled.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarLensCorrection.h"

namespace quor {

namespace {

using Key = LensCorrectionParameterKey;

// A parameter with only its data type and value, both 0.
LuminarEffectParameter zero() {
    LuminarEffectParameter parameter;
    parameter.optionalDataType = 0;
    parameter.value = 0.0;
    return parameter;
}

// Leaving out the second argument keeps hidden absent, which differs from a stored false.
LuminarEffectParameter named(std::string name, std::optional<bool> hidden = std::nullopt) {
    LuminarEffectParameter parameter = zero();
    parameter.name = std::move(name);
    parameter.hidden = hidden;
    return parameter;
}

// Takes the parameter by value, so it can wrap the result of named() directly. The gradient has no
// leading number, only its two colours.
LuminarEffectParameter withGradient(LuminarEffectParameter parameter, std::string from, std::string to) {
    parameter.gradient = LuminarGradient{std::nullopt, {std::move(from), std::move(to)}};
    parameter.valueFill = false;
    return parameter;
}

// A "No" / "Yes" choice in hundredths.
LuminarEffectParameter choice(std::string name, std::optional<std::string> type,
                              std::optional<std::string> viewController, bool hidden, bool skipUpdate) {
    return LuminarEffectParameter::make(std::nullopt, hidden, std::move(name), 0, 0,
                                        std::vector<std::string>{"No", "Yes"}, 100, skipUpdate,
                                        std::move(type), std::move(viewController));
}

} // namespace

std::map<std::string, LuminarEffectParameter> lensCorrectionParameters() {
    const std::string alc = "MPALCParameterViewController";
    LuminarEffectParameter autoLens = choice("Auto Distortion Corrections", "Checkbox", alc, false, false);
    // Set separately because make() has no argument for it; this is the one entry that carries a
    // default for raw files.
    autoLens.defaultValueRAW = 0;
    const std::vector<std::pair<Key, LuminarEffectParameter>> entries{
        {Key::Abdomen, zero()},
        {Key::AbdomenArea, zero()},
        {Key::Aspect, zero()},
        {Key::AutoCameraTransformCorrectionOn,
         choice("Auto Upright", "ToggleButton", std::nullopt, true, true)},
        {Key::AutoLensCorrectionOn, autoLens},
        {Key::ChromaticAberrationB, withGradient(named("Blue/Yellow", true), "#003FFF", "#FFD900")},
        {Key::ChromaticAberrationOn, choice("Remove Chromatic Aberrations", "Checkbox", alc, false, true)},
        {Key::ChromaticAberrationR, withGradient(named("Red/Cyan", true), "#FF3737", "#009DC5")},
        {Key::DefringeOn, choice("Defringe", "Checkbox", alc, false, true)},
        {Key::Distortion, named("Lens Distortion")},
        {Key::EnlargeEyes, zero()},
        {Key::Fisheye,
         [] {
             // Hidden but without a name, a combination that named() does not offer.
             LuminarEffectParameter parameter = zero();
             parameter.hidden = true;
             return parameter;
         }()},
        {Key::Fisheye1, zero()},
        {Key::Fisheye2, zero()},
        {Key::Horizontal, zero()},
        {Key::OffsetX, named("X Offset")},
        {Key::OffsetY, named("Y Offset")},
        {Key::Rotate, zero()},
        {Key::Scale, zero()},
        {Key::Shape, zero()},
        {Key::SlimFace, zero()},
        {Key::Vertical, zero()},
        {Key::Vignette, withGradient(named("Devignette"), "#404243", "#C3C3C3")},
        {Key::VignetteMidpoint, withGradient(named("Devignette Midpoint"), "#404243", "#C3C3C3")},
    };
    std::map<std::string, LuminarEffectParameter> parameters;
    // The map is ordered by text, not by enumerator. emplace keeps the first of two equal keys, so
    // a repeated entry in the list above would be dropped silently.
    for (const auto& [key, parameter] : entries)
        parameters.emplace(luminar_vocabulary::rawValue(key), parameter);
    return parameters;
}

// Sets only the identifier, the parameters and the preset id; groups, presets and tab groups stay
// absent.
std::vector<LuminarEffect> lensCorrectionEffects() {
    LuminarEffect effect;
    effect.Identifier = "MIPLLensCorrectionEffect";
    effect.Parameters = lensCorrectionParameters();
    effect.SelectedPresetId = "";
    return {effect};
}

} // namespace quor

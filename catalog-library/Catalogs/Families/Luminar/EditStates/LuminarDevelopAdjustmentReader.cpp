/*
 * Fills the neutral develop adjustment from one Luminar edit state, group by group.
 * updateFromLuminarState calls one helper per group; each helper asks the proxy for single
 * parameters, and number and curveOf turn the answers into optionals, so that "not in the state"
 * stays distinct from 0. What absence means is decided group by group: a fallback of 0, a cleared
 * field, or the value the adjustment already had. White balance and colour share adjustment.color,
 * so the order of those two calls matters.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopAdjustmentReader.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"

namespace quor {

namespace {

using Develop = DevelopAdjustmentSubLayer::Parameter;
using BW = BWChannelsAdjustmentSubLayer::Parameter;

// A missing answer and an answer without an effective value both come back empty, so a caller can
// pick its own fallback with value_or or test for presence.
std::optional<double> number(const LuminarStateProxy::ParameterAnswer& answer) {
    return answer ? answer->effectiveValue() : std::nullopt;
}

// Empty both when the state has no such parameter and when its data does not convert to points;
// callers cannot tell the two apart.
std::optional<CurvePoints> curveOf(const LuminarStateProxy::ParameterAnswer& answer) {
    if (!answer)
        return std::nullopt;
    std::optional<std::vector<CurvePoint>> points = curvePoints(answer->optionalDataAsDoubleArray);
    if (!points)
        return std::nullopt;
    return CurvePoints(std::move(*points));
}

// Takes the proxy by reference because the caller has already checked that it exists and has a
// develop layer. The white balance is built from scratch and replaces the old one whole, so
// nothing of a previous white balance survives.
void readWhiteBalance(PhotoDevelopmentAdjustment& adjustment, const LuminarStateProxy& proxy) {
    PhotoDevelopmentAdjustment::WB wb;
    wb.isEnabled = true;
    const std::optional<double> temperature = number(proxy.developParameter(Develop::Temperature));
    const double tint = number(proxy.developParameter(Develop::Tint)).value_or(0);
    // The fallback for a missing temperature depends on the scale: a state without one reads as
    // 6500 for a raw original and as 0 otherwise. A missing tint is 0 on both.
    if (proxy.originalImageIsRaw()) {
        wb.setTemperature(temperature.value_or(6500));
        wb.setTint(tint);
    } else {
        // Without a raw original the numbers are the normalised RGB pair.
        wb.setRGBTemperature(temperature.value_or(0));
        wb.setRGBTint(tint);
    }
    wb.whiteBalance = proxy.whiteBalance();
    adjustment.color.wb = wb;
    adjustment.color.isEnabled = true;
}

// A layer that lacks a parameter reads as 0, while a state without the layer clears both fields,
// so "set to neutral" and "not set" remain different results.
void readColor(PhotoDevelopmentAdjustment::Color& color, const LuminarStateProxy* proxy) {
    using C = ExtendedColorAdjustmentSubLayer::Parameter;
    if (proxy != nullptr && proxy->hasExtendedColorLayer()) {
        color.isEnabled = true;
        color.saturation = number(proxy->extendedColorParameter(C::Saturation)).value_or(0);
        color.vibrance = number(proxy->extendedColorParameter(C::Vibrance)).value_or(0);
    } else {
        color.isEnabled = false;
        color.saturation.reset();
        color.vibrance.reset();
    }
}

// The light group is on in every case. Whites and blacks come from a separate parameter source,
// yet they too are read only when there is a develop layer, because of the early return.
void readLight(PhotoDevelopmentAdjustment::Light& light, const LuminarStateProxy* proxy) {
    light.isEnabled = true;
    if (proxy == nullptr || !proxy->hasDevelopLayer()) {
        light.exposure = light.whites = light.blacks = light.brightness = light.contrast = light.highlights =
            light.shadows = 0;
        return;
    }
    // A parameter absent from the state leaves the field alone: an exposure of 0.5 already in the
    // adjustment stays 0.5 when the state has no Exposure.
    const auto keep = [](std::optional<double>& field, std::optional<double> read) {
        if (read)
            field = read;
    };
    keep(light.exposure, number(proxy->developParameter(Develop::Exposure)));
    keep(light.contrast, number(proxy->developParameter(Develop::Contrast)));
    keep(light.highlights, number(proxy->developParameter(Develop::Highlights)));
    keep(light.shadows, number(proxy->developParameter(Develop::Shadows)));
    keep(light.whites, number(proxy->blacksWhitesParameter(BlacksWhitesParameter::Whites)));
    keep(light.blacks, number(proxy->blacksWhitesParameter(BlacksWhitesParameter::Blacks)));
    // Neither field is read from the state, so values left from earlier must not survive next to
    // the ones just read.
    light.brightness = 0;
    light.midcontrast.reset();
}

// The switch follows presence, not size: a stored clarity of 0 with no dehaze still turns the
// group on, with both values at 0.
void readEffects(PhotoDevelopmentAdjustment::Effects& effects, const LuminarStateProxy* proxy) {
    const std::optional<double> dehaze =
        proxy ? number(proxy->landscapeParameter(LuminarLandscape::Parameter::DehazeAmount)) : std::nullopt;
    const std::optional<double> clarity = proxy ? number(proxy->clarityParameter()) : std::nullopt;
    effects.dehaze = dehaze.value_or(0);
    effects.clarity = clarity.value_or(0);
    effects.isEnabled = dehaze.has_value() || clarity.has_value();
    effects.texture = 0;
}

// Here the switch needs an amount above 0, unlike the effects group, where a stored 0 is enough.
// The radius is rescaled, so 50 becomes 50 * 30 / 100 = 15; a missing radius keeps the value the
// adjustment had.
void readDetails(PhotoDevelopmentAdjustment::Details& details, const LuminarStateProxy* proxy) {
    using D = LuminarDetailsEnhancer::Parameter;
    const std::optional<double> amount =
        proxy ? number(proxy->detailsEnhancerParameter(D::Amount)) : std::nullopt;
    details.sharpening = amount.value_or(0);
    details.isEnabled = amount.has_value() && *amount > 0;
    // Luminar's radius runs to 100, the neutral one to 30.
    if (const std::optional<double> radius =
            proxy ? number(proxy->detailsEnhancerParameter(D::Radius)) : std::nullopt)
        details.sharpeningRadius = *radius * 30 / 100;
    // Sharpening was assigned above, so there is a value to dereference. A missing amount and a
    // stored 0 both count as the default.
    details.isDefaultSharpeningForApp = *details.sharpening == 0;
}

// Without a curve layer the whole group stays as it was, its switch included. With one, all four
// curves are overwritten, and a channel without usable points becomes empty instead of keeping its
// old curve.
void readCurves(PhotoDevelopmentAdjustment::Curves& curves, const LuminarStateProxy* proxy) {
    if (proxy == nullptr || !proxy->hasCurveLayer())
        return;
    curves.isEnabled = proxy->isCurveLayerEnabled();
    curves.redCurve = curveOf(proxy->curveParameter(CurveLayerChannel::R));
    curves.greenCurve = curveOf(proxy->curveParameter(CurveLayerChannel::G));
    curves.blueCurve = curveOf(proxy->curveParameter(CurveLayerChannel::B));
    curves.rgbCurve = curveOf(proxy->curveParameter(CurveLayerChannel::RGB));
}

// The caller names the six parameters, so one function serves both mixes. Luminar's violet fills
// the neutral magenta, and a channel missing from the state counts as 0.
ColorMix mixOf(const LuminarStateProxy& proxy, BW red, BW yellow, BW green, BW cyan, BW blue, BW violet) {
    const auto channel = [&proxy](BW parameter) {
        return number(proxy.bwChannelsParameter(parameter)).value_or(0);
    };
    ColorMix mix;
    // Luminar 4's mix whatever the generation: the channels are the same.
    mix.source = CatalogType::Luminar4;
    mix.type = ColorMixType::FullColorMix;
    mix.redValue = channel(red);
    mix.yellowValue = channel(yellow);
    mix.greenValue = channel(green);
    mix.cyanValue = channel(cyan);
    mix.blueValue = channel(blue);
    mix.magentaValue = channel(violet);
    return mix;
}

void readBlackAndWhite(PhotoDevelopmentAdjustment::BWChannelMixer& mixer, const LuminarStateProxy* proxy) {
    if (proxy == nullptr || !proxy->hasBWChannelsLayer()) {
        mixer.isEnabled = false;
        return;
    }
    // The mixes are read even when the layer is switched off, so its settings are kept along with
    // the off state.
    mixer.isEnabled = proxy->isBWChannelsLayerEnabled();
    mixer.bwColorMix = mixOf(*proxy, BW::lRed, BW::lYellow, BW::lGreen, BW::lCyan, BW::lBlue, BW::lViolet);
    mixer.altColorMix = mixOf(*proxy, BW::sRed, BW::sYellow, BW::sGreen, BW::sCyan, BW::sBlue, BW::sViolet);
}

} // namespace

void updateFromLuminarState(PhotoDevelopmentAdjustment& adjustment, const LuminarStateProxy* proxy) {
    // readWhiteBalance is the one helper that cannot take a null proxy, hence the test here. It
    // must run before readColor, which sets color.isEnabled again and so decides its final value.
    if (proxy != nullptr && proxy->hasDevelopLayer())
        readWhiteBalance(adjustment, *proxy);
    readColor(adjustment.color, proxy);
    readLight(adjustment.light, proxy);
    readEffects(adjustment.effects, proxy);
    readDetails(adjustment.details, proxy);
    readCurves(adjustment.curves, proxy);
    readBlackAndWhite(adjustment.bwChannelMixer, proxy);
}

} // namespace quor

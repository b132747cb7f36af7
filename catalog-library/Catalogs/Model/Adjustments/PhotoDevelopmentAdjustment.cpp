/*
 * Implements the value's activity tests, comparisons and text forms, and the white-balance setters
 * that decide how stored numbers are read. Each white-balance setter stores a value and a model
 * tag together, and the conversions, tests and summaries then branch on that tag. Questions about
 * the whole adjustment go through visitGroups, which walks the groups registered for `model` and
 * lets the visitor stop the walk. description() takes another path: it prints a fixed set of parts
 * whatever the model is.
 */
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"
#include "catalog-library/Catalogs/Model/Adjustments/CorrelatedColorTemperature.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "core/Utils/Extensions/Numeric.h"

#include <fmt/format.h>

#include <cmath>

namespace quor {

namespace text = adjustment_text;

namespace {

// Present and not 0; NaN is not 0.
bool isSet(const std::optional<double>& value) {
    // Presence is tested first because an empty optional must not be dereferenced. Negative zero
    // compares equal to 0.0, so it counts as not set.
    return value && *value != 0.0;
}

// A field dump: "Name(field: value, …)".
std::string dump(std::string_view name,
                 std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string out(name);
    out += '(';
    // The flag puts the separator in front of each field but the first, so nothing has to be
    // trimmed at the end and an empty list gives "Name()".
    bool first = true;
    for (const auto& [field, value] : fields) {
        if (!first)
            out += ", ";
        first = false;
        out += field;
        out += ": ";
        out += value;
    }
    return out + ')';
}

// A curve's points without isolated repeats: a point whose x equals its predecessor's is dropped.
std::vector<CurvePoint> withoutRepeatedX(const std::vector<CurvePoint>& points) {
    std::vector<CurvePoint> kept;
    kept.reserve(points.size());
    for (std::size_t index = 0; index < points.size(); ++index) {
        // The comparison is exact and looks at the neighbour in the input, so the first point of a
        // run stays with its y: x values 0, 0.5, 0.5, 0.5, 1 become 0, 0.5, 1. Equal x values that
        // are not adjacent all stay, as in 0.5, 0.2, 0.5.
        if (index > 0 && points[index].x == points[index - 1].x)
            continue;
        kept.push_back(points[index]);
    }
    return kept;
}

// Compares two curves point by point after tidying them, but only `theirs` loses its points
// outside 0 to 1. With mine (0,0), (1,1) and theirs (-0.1,0), (0,0), (1,1) the answer is true;
// with the arguments swapped it is false, because three points meet two.
bool samePoints(const CurvePoints& mine, const CurvePoints& theirs, double accuracy) {
    std::vector<CurvePoint> inside;
    inside.reserve(theirs.size());
    for (const auto& point : theirs) {
        if (point.x >= 0.0 && point.x <= 1.0)
            inside.push_back(point);
    }
    // Repeats are dropped after the range filter, so points that become neighbours through the
    // filter collapse too: x values 0.5, 1.2, 0.5 in `theirs` end as a single 0.5.
    const auto a = withoutRepeatedX(mine.points());
    const auto b = withoutRepeatedX(inside);
    // Equal sizes are a precondition of the loop below, which uses one index for both vectors.
    if (a.size() != b.size())
        return false;
    for (std::size_t index = 0; index < a.size(); ++index) {
        if (!isApproximatelyEqual(a[index].x, b[index].x, accuracy) ||
            !isApproximatelyEqual(a[index].y, b[index].y, accuracy))
            return false;
    }
    return true;
}

// The caller supplies the text for a missing curve because the wording differs: "NoCurve" for rgb
// and "No Curve" for the others.
std::string curveText(const std::optional<CurvePoints>& curve, std::string_view absent) {
    return curve ? curve->description() : std::string(absent);
}

} // namespace

// MARK: Light

bool PhotoDevelopmentAdjustment::Light::hasActiveAdjustments() const {
    return isSet(exposure) || isSet(whites) || isSet(blacks) || isSet(contrast) || isSet(highlights) ||
           isSet(midcontrast) || isSet(shadows);
}

// Brightness is printed here although hasActiveAdjustments passes over it, so a summary can show a
// brightness value for a group that counts as inactive.
std::string PhotoDevelopmentAdjustment::Light::summary() const {
    return fmt::format("Light[{}], Ex: {}, Wh: {}, Bl: {}, Hi: {}, Sh: {}, Br: {}, Co: {}, mCo: {}",
                       yesNo(isEnabled), text::summary(exposure), text::summary(whites),
                       text::summary(blacks), text::summary(highlights), text::summary(shadows),
                       text::summary(brightness), text::summary(contrast), text::summary(midcontrast));
}

std::string PhotoDevelopmentAdjustment::Light::fieldDump() const {
    return dump("Light", {{"isEnabled", text::boolean(isEnabled)},
                          {"exposure", text::optional(exposure)},
                          {"whites", text::optional(whites)},
                          {"blacks", text::optional(blacks)},
                          {"brightness", text::optional(brightness)},
                          {"contrast", text::optional(contrast)},
                          {"highlights", text::optional(highlights)},
                          {"midcontrast", text::optional(midcontrast)},
                          {"shadows", text::optional(shadows)}});
}

// MARK: White balance

void PhotoDevelopmentAdjustment::WB::setTemperature(std::optional<double> value) {
    _temperature = value;
    // The other stored numbers stay as they are; only the tag moves. After setGrayWarmth and then
    // setTemperature(5500) the warmth is still readable, but hasActiveAdjustments now asks for
    // temperature and tint instead of warmth and colour.
    _wbModel = WBModel::TemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setTint(std::optional<double> value) {
    _tint = value;
    _wbModel = WBModel::TemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setSkinWarmth(std::optional<double> value) {
    _skinWarmth = value;
    _wbModel = WBModel::ApertureSkinTones;
}

void PhotoDevelopmentAdjustment::WB::setGrayWarmth(std::optional<double> value) {
    _grayWarmth = value;
    _wbModel = WBModel::ApertureNaturalGray;
}

void PhotoDevelopmentAdjustment::WB::setRGBTemperature(std::optional<double> value) {
    // This is the same field that setTemperature fills with kelvin; the tag alone tells the scales
    // apart. Changing scale therefore means writing both numbers: after setTemperature(5500), a
    // lone setRGBTint leaves 5500 to be read as a normalised value.
    _temperature = value;
    _wbModel = WBModel::RGBTemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setRGBTint(std::optional<double> value) {
    _tint = value;
    _wbModel = WBModel::RGBTemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setXYZCaptureOneRAW(std::optional<XYZTriple> value) {
    _xyz = value;
    // Temperature and tint are left alone, so an estimate stored earlier survives and is preferred
    // by rgbTemperature(). Such an estimate has to be written before the triple, since
    // setTemperature would move the tag away from the XYZ model.
    _wbModel = WBModel::XYZCaptureOneRAW;
}

void PhotoDevelopmentAdjustment::WB::setXYZCaptureOneJPEG(std::optional<XYZTriple> value) {
    // The zeros count as present values, so rgbTemperature() then returns 0 and does not estimate
    // from the triple. An absent triple keeps the earlier temperature and tint, but still clears
    // the stored triple and switches the model.
    if (value) {
        _temperature = 0.0;
        _tint = 0.0;
    }
    _xyz = value;
    _wbModel = WBModel::XYZCaptureOneJPEG;
}

std::optional<double> PhotoDevelopmentAdjustment::WB::rgbTemperature() const {
    switch (_wbModel) {
    case WBModel::TemperatureAndTint:
    // The two Aperture models share the kelvin path: their warmth values play no part here, and
    // without a stored temperature the result is absent.
    case WBModel::ApertureNaturalGray:
    case WBModel::ApertureSkinTones:
        if (!_temperature)
            return std::nullopt;
        return rgbTemperatureFromKelvin(*_temperature);
    case WBModel::RGBTemperatureAndTint:
        return _temperature;
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG: {
        // Presence decides, not the value, so a stored 0 is returned as it is. A stored
        // temperature is also taken as already normalised, while the estimate made from the triple
        // below is in kelvin and has to be converted.
        if (_temperature)
            return _temperature;
        if (!_xyz)
            return std::nullopt;
        const auto cct = correlatedColorTemperature(
            static_cast<double>(_xyz->X), static_cast<double>(_xyz->Y), static_cast<double>(_xyz->Z));
        if (!cct)
            return std::nullopt;
        return rgbTemperatureFromKelvin(cct->temperature);
    }
    }
    return std::nullopt;
}

bool PhotoDevelopmentAdjustment::WB::hasActiveAdjustments() const {
    if (whiteBalance == WhiteBalance::asShot)
        return false;
    switch (_wbModel) {
    case WBModel::TemperatureAndTint:
        // Presence is enough here, unlike in the RGB model. With temperature 0 and tint 0 this
        // case answers true and the RGB case false; with temperature 0 and tint 0.1 both answer
        // true.
        return _temperature && _tint;
    case WBModel::ApertureNaturalGray:
        return _grayWarmth && modelColor;
    case WBModel::ApertureSkinTones:
        return _skinWarmth && modelColor;
    case WBModel::RGBTemperatureAndTint:
        return _temperature && _tint && !(*_temperature == 0.0 && *_tint == 0.0);
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG:
        return _xyz.has_value();
    }
    return false;
}

// Tests the converted temperature but the tint as stored, and ignores the preset. It can differ
// from hasActiveAdjustments(): after a present JPEG triple both numbers are 0, so this is false,
// while the other is true for any preset but As Shot.
bool PhotoDevelopmentAdjustment::WB::hasRGBTemperatureAndTint() const {
    const auto temperature = rgbTemperature();
    return temperature && _tint && !(*temperature == 0.0 && *_tint == 0.0);
}

std::string PhotoDevelopmentAdjustment::WB::summary() const {
    const auto preset = white_balance::name(whiteBalance);
    const auto code = wb_model::shortCode(_wbModel);
    switch (_wbModel) {
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG: {
        // A missing triple is printed as a default-constructed one, so the line keeps its shape. Y
        // is fixed text in the format string and is not read from the triple.
        const XYZTriple xyz = _xyz.value_or(XYZTriple{});
        return fmt::format("WB[{}], {}[{}], X:{:.3f}, Y:1.0, Z:{:.3f}, Te (est): {}, Ti(est): {}",
                           yesNo(isEnabled), preset, code, xyz.X, xyz.Z, text::summary(_temperature, 0),
                           text::summary(_tint));
    }
    // Only this case prints the temperature with the helper's default decimals. The kelvin form
    // asks for none, which would turn a normalised 0.125 into 0.
    case WBModel::RGBTemperatureAndTint:
        return fmt::format("WB[{}], {}[{}], Te: {}, Ti: {}", yesNo(isEnabled), preset, code,
                           text::summary(rgbTemperature()), text::summary(_tint));
    default:
        return fmt::format("WB[{}], {}[{}], Te: {}, Ti: {}", yesNo(isEnabled), preset, code,
                           text::summary(_temperature, 0), text::summary(_tint));
    }
}

bool PhotoDevelopmentAdjustment::WB::operator==(const WB& other) const {
    // The colour is compared by content, since a defaulted comparison would compare the pointers
    // and call two equal colours made separately different. The first test covers a shared colour
    // and two null pointers; the second dereferences only when both exist. The list below is
    // written by hand, so a new field has to be added to it, or Color and the whole adjustment,
    // whose defaulted comparisons rely on this one, would ignore it.
    const bool sameColor = modelColor == other.modelColor ||
                           (modelColor && other.modelColor && *modelColor == *other.modelColor);
    return isEnabled == other.isEnabled && whiteBalance == other.whiteBalance && sameColor &&
           _wbModel == other._wbModel && _xyz == other._xyz && _temperature == other._temperature &&
           _tint == other._tint && _skinWarmth == other._skinWarmth && _grayWarmth == other._grayWarmth;
}

// MARK: Colour

bool PhotoDevelopmentAdjustment::Color::hasActiveAdjustments() const {
    return wb.hasActiveAdjustments() || isSet(saturation) || isSet(vibrance);
}

bool PhotoDevelopmentAdjustment::Color::hasSaturationOrVibrance() const {
    return isSet(saturation) || isSet(vibrance);
}

// Follows the same three layouts as WB::summary(), with saturation and vibrance added. The switch
// shown is the colour group's own; the one inside `wb` is not printed.
std::string PhotoDevelopmentAdjustment::Color::summary() const {
    const auto preset = white_balance::name(wb.whiteBalance);
    const auto code = wb_model::shortCode(wb.wbModel());
    switch (wb.wbModel()) {
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG: {
        // One accessor serves both XYZ models because they share a single stored triple.
        const XYZTriple xyz = wb.xyzCaptureOneRAW().value_or(XYZTriple{});
        return fmt::format(
            "Color[{}], WB: {}[{}], X:{:.3f}, Y:1.0, Z:{:.3f}, Te(est): {}, Ti(est): {}, Sa: {}, Vb: {}",
            yesNo(isEnabled), preset, code, xyz.X, xyz.Z, text::summary(wb.temperature(), 0),
            text::summary(wb.tint()), text::summary(saturation), text::summary(vibrance));
    }
    case WBModel::RGBTemperatureAndTint:
        return fmt::format("Color[{}], WB: {}[{}], Te: {}, Ti: {}, Sa: {}, Vb: {}", yesNo(isEnabled), preset,
                           code, text::summary(wb.rgbTemperature()), text::summary(wb.tint()),
                           text::summary(saturation), text::summary(vibrance));
    default:
        return fmt::format("Color[{}], WB: {}[{}], Te: {}, Ti: {}, Sa: {}, Vb: {}", yesNo(isEnabled), preset,
                           code, text::summary(wb.temperature(), 0), text::summary(wb.tint()),
                           text::summary(saturation), text::summary(vibrance));
    }
}

// MARK: Camera white balance

std::string PhotoDevelopmentAdjustment::CameraWB::description() const {
    const std::string mode = cameraWB ? std::string(exif_white_balance::description(*cameraWB)) : "-";
    const std::string source = lightSource ? std::string(exif_light_source::description(*lightSource)) : "-";
    return "cameraWB: " + mode + ", lightSource: " + source;
}

// MARK: Details, effects, structure

bool PhotoDevelopmentAdjustment::Details::hasActiveAdjustments() const {
    // The flag outranks the values: sharpening at 40 with the flag set is inactive. Assigning a
    // slider does not clear the flag, so code that stores a user's own sharpening has to clear it
    // as well.
    if (isDefaultSharpeningForApp)
        return false;
    return isSet(sharpening) || isSet(sharpeningRadius) || isSet(sharpeningDetail);
}

std::string PhotoDevelopmentAdjustment::Details::fieldDump() const {
    return dump("Details", {{"isEnabled", text::boolean(isEnabled)},
                            {"sharpening", text::optional(sharpening)},
                            {"sharpeningRadius", text::optional(sharpeningRadius)},
                            {"sharpeningDetail", text::optional(sharpeningDetail)},
                            {"noiseReductionRadius", text::optional(noiseReductionRadius)},
                            {"noiseReductionDetail", text::optional(noiseReductionDetail)},
                            {"isDefaultSharpeningForApp", text::boolean(isDefaultSharpeningForApp)}});
}

bool PhotoDevelopmentAdjustment::Effects::hasActiveAdjustments() const {
    return isSet(clarity) || isSet(dehaze) || isSet(texture);
}

std::string PhotoDevelopmentAdjustment::Effects::fieldDump() const {
    return dump("Effects", {{"isEnabled", text::boolean(isEnabled)},
                            {"clarity", text::optional(clarity)},
                            {"dehaze", text::optional(dehaze)},
                            {"texture", text::optional(texture)}});
}

bool PhotoDevelopmentAdjustment::Structure::hasActiveAdjustments() const {
    return isSet(definition);
}

std::string PhotoDevelopmentAdjustment::Structure::fieldDump() const {
    return dump("Structure",
                {{"isEnabled", text::boolean(isEnabled)}, {"definition", text::optional(definition)}});
}

// MARK: Curves

bool PhotoDevelopmentAdjustment::Curves::hasActiveAdjustments() const {
    // The list holds pointers to avoid copying the curves. `*curve` is the optional and `**curve`
    // its points, so presence must be tested first. Luma counts here although isEqual() leaves it
    // out.
    for (const auto* curve : {&rgbCurve, &redCurve, &blueCurve, &greenCurve, &lumaCurve}) {
        if (*curve && !isIdentityCurve(**curve))
            return true;
    }
    return false;
}

bool PhotoDevelopmentAdjustment::Curves::isEqual(const std::optional<Curves>& other, double accuracy) const {
    // An absent `other` is unequal even to a value that holds no curves at all.
    if (!other || isEnabled != other->isEnabled)
        return false;
    using Member = std::optional<CurvePoints> Curves::*;
    // Pointers to members let both loops pick the same curve from each side. A curve that is not
    // in this list has no influence on the result.
    const Member compared[] = {&Curves::rgbCurve, &Curves::redCurve, &Curves::greenCurve, &Curves::blueCurve};
    for (const Member member : compared) {
        // Rejects a curve that only the other side has, before any points are compared. The
        // reverse case, a curve only on this side, is caught by `!theirs` in the second loop.
        if (!(this->*member) && (*other).*member)
            return false;
    }
    for (const Member member : compared) {
        const auto& mine = this->*member;
        // After the first loop a curve missing here is known to be missing on the other side too,
        // so the pair matches.
        if (!mine)
            continue;
        const auto& theirs = (*other).*member;
        // The order of the arguments matters: samePoints applies its range filter to the second
        // one only.
        if (!theirs || !samePoints(*mine, *theirs, accuracy))
            return false;
    }
    return true;
}

std::string PhotoDevelopmentAdjustment::Curves::description() const {
    return std::string("Curves[") + std::string(onOff(isEnabled)) +
           "] rgb = " + curveText(rgbCurve, "NoCurve") + " ; red = " + curveText(redCurve, "No Curve") +
           " ; green = " + curveText(greenCurve, "No Curve") +
           " ; blue = " + curveText(blueCurve, "No Curve") + " ; luma = " + curveText(lumaCurve, "No Curve");
}

// MARK: Black-and-white mixer

std::string PhotoDevelopmentAdjustment::BWChannelMixer::summary() const {
    // The alternative mix is not part of this text; fieldDump() shows it.
    return std::string("BWColorMIxer[") + std::string(onOff(isEnabled)) +
           "] mix = " + (bwColorMix ? bwColorMix->description() : std::string("None")) +
           " appleMix = " + (applePhotoColorMix ? applePhotoColorMix->description() : std::string("None"));
}

std::string PhotoDevelopmentAdjustment::BWChannelMixer::fieldDump() const {
    // The lambda is generic because the mixes have two different types. It turns each into an
    // optional text, so that an absent mix reaches the formatter as absent and description() is
    // called only on a present one.
    const auto mix = [](const auto& value) {
        return value ? std::optional<std::string>(value->description()) : std::nullopt;
    };
    return dump("BWChannelMixer", {{"isEnabled", text::boolean(isEnabled)},
                                   {"bwColorMix", text::optionalText(mix(bwColorMix))},
                                   {"altColorMix", text::optionalText(mix(altColorMix))},
                                   {"applePhotoColorMix", text::optionalText(mix(applePhotoColorMix))}});
}

// MARK: The whole adjustment

namespace {

// Hands each group of the adjustment's model to `visit`, in the model's order, until `visit` answers
// false: the questions about the whole adjustment make no list of them.
template <class Visit>
void visitGroups(const PhotoDevelopmentAdjustment& adjustment, Visit&& visit) {
    // The registry row decides both which groups are visited and their order. A group kind without
    // a case in this switch would be passed over silently.
    for (const DevelopGroup group : catalog_families::of(adjustment.model).developGroups) {
        switch (group) {
        case DevelopGroup::light:
            // `return` ends the whole walk, whereas `break` leaves only the switch and goes on to
            // the next group.
            if (!visit(AdjustmentGroupRef(adjustment.light)))
                return;
            break;
        case DevelopGroup::color:
            if (!visit(AdjustmentGroupRef(adjustment.color)))
                return;
            break;
        case DevelopGroup::details:
            if (!visit(AdjustmentGroupRef(adjustment.details)))
                return;
            break;
        case DevelopGroup::structure:
            if (!visit(AdjustmentGroupRef(adjustment.structure)))
                return;
            break;
        case DevelopGroup::effects:
            if (!visit(AdjustmentGroupRef(adjustment.effects)))
                return;
            break;
        case DevelopGroup::curves:
            if (!visit(AdjustmentGroupRef(adjustment.curves)))
                return;
            break;
        case DevelopGroup::bwChannelMixer:
            if (!visit(AdjustmentGroupRef(adjustment.bwChannelMixer)))
                return;
            break;
        case DevelopGroup::vignettes:
            // An absent vignette is skipped without calling `visit`, so it cannot stop the walk
            // and the devignetting still gets its turn.
            if (adjustment.vignetting && !visit(AdjustmentGroupRef(*adjustment.vignetting)))
                return;
            if (adjustment.devignetting && !visit(AdjustmentGroupRef(*adjustment.devignetting)))
                return;
            break;
        }
    }
}

} // namespace

std::vector<AdjustmentGroupRef> PhotoDevelopmentAdjustment::adjustmentGroups() const {
    // The collected references point into this object, so they must not outlive it, nor the
    // vignetting values if those optionals are reset. The visitor always answers true in order to
    // see the full list.
    std::vector<AdjustmentGroupRef> groups;
    visitGroups(*this, [&](const AdjustmentGroupRef& group) {
        groups.push_back(group);
        return true;
    });
    return groups;
}

bool PhotoDevelopmentAdjustment::isEnabled() const {
    // Each visit overwrites the result, which works only because the walk stops at the first true:
    // with groups off, on, off it ends at the second. Without that stop the last group would
    // decide. If no group is visited, the answer stays false.
    bool enabled = false;
    visitGroups(*this, [&](const AdjustmentGroupRef& group) {
        enabled = group.isEnabled();
        return !enabled;
    });
    return enabled;
}

bool PhotoDevelopmentAdjustment::hasActiveAdjustments() const {
    // Uses the same stop-at-first-true pattern as isEnabled(), but the two answers can come from
    // different groups: light switched on without values and details switched off with sharpening
    // set make both true, though no single group is both.
    bool active = false;
    visitGroups(*this, [&](const AdjustmentGroupRef& group) {
        active = group.hasActiveAdjustments();
        return !active;
    });
    return active;
}

// Prints its parts in a fixed order, including groups that do not count for `model`. Vignetting
// and devignetting do not appear in the text.
std::string PhotoDevelopmentAdjustment::description() const {
    std::string out = "Basic Develop Settings:";
    out += "\n📸 camera WB: " + cameraWB.description();
    out += "\n💡 light: " + light.fieldDump();
    // The colour line is formatted by hand with two decimals, because Color has no fieldDump().
    // The temperature is printed as stored, so its scale depends on the white-balance model, which
    // this line does not name.
    out +=
        "\n🎨 color: " +
        fmt::format(
            "Color(isEnabled: {}, whiteBalance: {}, temperature: {}, tint: {}, saturation: {}, vibrance: {})",
            yesNo(color.isEnabled), white_balance::name(color.wb.whiteBalance),
            text::fixed(color.wb.temperature(), 2), text::fixed(color.wb.tint(), 2),
            text::fixed(color.saturation, 2), text::fixed(color.vibrance, 2));
    out += "\n🔎 details: " + details.fieldDump();
    out += "\n⛩ structure: " + structure.fieldDump();
    out += "\n🎁 effects: " + effects.fieldDump();
    out += "\n📈 curves: " + curves.description();
    out += "\n🚥 mixer: " + bwChannelMixer.fieldDump();
    if (levels)
        out += "\n🧮 levels: " + levels->description();
    return out;
}

} // namespace quor

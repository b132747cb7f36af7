/*
 * Turns an Aperture adjustment's name and decoded dictionary into an operation object, and
 * supplies the keyed reads and debug texts behind its accessors. The constructor of the data
 * record hands the name to a table of makers; the chosen operation copies "inputKeys" into its own
 * `data`, and later reads go to that copy. Wrong or missing input ends in a fallback rather than
 * an error: an unlisted name gives the unknown operation, an unreadable parameter gives its
 * default. Curves are the exception to reading afresh, because the first successful lookup fills a
 * cache.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"

#include <fmt/format.h>

#include <array>
#include <functional>
#include <utility>

namespace quor {

namespace {

using adjustment_text::number;

// Returns null both when the key is absent and when its value is not a scalar, so the readers
// below need a single null test. The pointer refers into `data` and must not outlive that
// dictionary or a change to the entry.
const PropertyValue* scalarAt(const ArchiveValue::Dictionary& data, std::string_view key) {
    const auto found = data.find(key);
    return found == data.end() ? nullptr : found->second.scalar();
}

// Close enough to the platform's dictionary text for a debug log: "{key = value; …}".
std::string dictionaryText(const ArchiveValue::Dictionary& data) {
    // An empty dictionary gives an opening and a closing brace on two lines. Each entry puts its
    // own line break in front, so the closing brace needs one as well.
    std::string text = "{";
    for (const auto& [key, value] : data) {
        text += "\n    " + key + " = ";
        if (const PropertyValue* scalar = value.scalar()) {
            // Reals are tested before integers because `asInt` also accepts a real without a
            // fraction: 2.0 would otherwise be printed as the integer 2 and its kind would be lost
            // in the log.
            if (scalar->isReal())
                text += number(scalar->realValue());
            else if (auto integer = scalar->asInt())
                text += std::to_string(*integer);
            else if (auto string = scalar->asString())
                text += *string;
            else
                text += "<value>";
        } else if (value.object()) {
            // Archived objects are shown by class name alone, for example <SomeClass>; their
            // contents are not expanded.
            text += "<" + value.object()->archivedClassName() + ">";
        } else {
            // Nested containers appear as an element count only, which keeps the text flat and
            // avoids recursion.
            text += "(" + std::to_string(value.size()) + " elements)";
        }
        text += ";";
    }
    return text + "\n}";
}

// Prints one channel as a source line and a destination line. The indices in the format are
// positional: 0 is the mark, used in both lines, 1 to 5 are the source values and 6 to 10 the
// destination values, each from black to white. Inserting an argument means renumbering those
// after it.
std::string channelText(const LevelsDevelopmentAdjustment::Channel& channel, std::string_view mark) {
    return fmt::format(
        "{0} (src): 0%: {1:.3f} - 25%: {2:.3f} - 50%: {3:.3f} - 75%: {4:.3f} - 100%: {5:.3f}\n "
        "{0} (dest): 0%: {6:.3f} - 25%: {7:.3f} - 50%: {8:.3f} - 75%: {9:.3f} - 100%: {10:.3f}\n",
        mark, channel.low().src, channel.shadow().src, channel.mid().src, channel.highlight().src,
        channel.high().src, channel.low().dest, channel.shadow().dest, channel.mid().dest,
        channel.highlight().dest, channel.high().dest);
}

using OperationMaker =
    std::function<std::shared_ptr<ApertureImageAdjustmentOperation>(const ArchiveValue::Dictionary&)>;

// Pairs a name with a function that builds the given operation type. The name is kept as a view,
// so it must outlive the table; the string literals passed below do.
template <class Operation>
std::pair<std::string_view, OperationMaker> maker(std::string_view name) {
    return {name, [](const ArchiveValue::Dictionary& dictionary) {
                return std::make_shared<Operation>(dictionary);
            }};
}

// Picks the operation class by exact, case-sensitive name and never returns null, which lets
// callers use the result without a check.
std::shared_ptr<ApertureImageAdjustmentOperation> makeOperation(std::string_view name,
                                                                const ArchiveValue::Dictionary& dictionary) {
    // Built once, on the first call. The array size has to match the number of entries: with a
    // larger size the spare slots would hold an empty name and an empty function, and calling such
    // a function throws.
    static const std::array<std::pair<std::string_view, OperationMaker>, 16> makers{
        maker<ApertureImageAdjustmentRawDecodeOperation>("RKRawDecodeOperation"),
        maker<ApertureImageAdjustmentCropOperation>("RKCropOperation"),
        maker<ApertureImageAdjustmentFlipOperation>("RKFlipOperation"),
        maker<ApertureImageAdjustmentStraightenCropOperation>("RKStraightenCropOperation"),
        maker<ApertureImageAdjustmentNoiseReductionOperation>("RKNoiseReductionOperation"),
        maker<ApertureImageAdjustmentSharpenOperation>("RKSharpenOperation"),
        maker<ApertureImageAdjustmentProSharpenOperation>("RKProSharpenOperation"),
        maker<ApertureImageAdjustmentVignetteOperation>("RKVignetteOperation"),
        maker<ApertureImageAdjustmentDevignetteOperation>("RKDevignetteOperation"),
        maker<ApertureImageAdjustmentWhiteBalanceOperation>("RKWhiteBalanceOperation"),
        maker<ApertureImageAdjustmentEnhanceOperation>("RKEnhanceOperation"),
        maker<ApertureImageAdjustmentShadowHighlightOperation>("RKShadowHighlightOperation"),
        maker<ApertureImageAdjustmentExposureOperation>("RKExposureOperation"),
        maker<ApertureImageAdjustmentCurvesOperation>("RKCurvesOperation"),
        maker<ApertureImageAdjustmentChannelMixerOperation>("RKChannelMixerOperation"),
        maker<ApertureImageAdjustmentLevelsOperation>("RKLevelsOperation"),
    };
    for (const auto& [operationName, make] : makers) {
        if (operationName == name)
            return make(dictionary);
    }
    return std::make_shared<ApertureImageAdjustmentUnknownOperation>(dictionary);
}

// Answers nothing when "enabled" is missing or is not a Boolean, so each caller can apply its own
// default. A stored Boolean false comes back as a present false, which is different from no
// answer.
std::optional<bool> enabledFlag(const ArchiveValue::Dictionary& dictionary) {
    const PropertyValue* enabled = scalarAt(dictionary, "enabled");
    if (enabled && enabled->isBool())
        return enabled->boolValue();
    return std::nullopt;
}

} // namespace

ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation(
    const ArchiveValue::Dictionary& dictionary) {
    // Only "inputKeys" and "enabled" are taken from the dictionary. If "inputKeys" is missing or
    // not a dictionary, `data` stays empty and every parameter reads as its default.
    if (const auto found = dictionary.find("inputKeys"); found != dictionary.end()) {
        if (const ArchiveValue::Dictionary* inputKeys = found->second.dictionary())
            data = *inputKeys;
    }
    // Assigned only when a Boolean was found; otherwise the member's initial true stands.
    if (auto enabled = enabledFlag(dictionary))
        isEnabled = *enabled;
}

// Two separate cases lead to the fallback: the value is no number, or it is a number that
// `asDouble` cannot represent.
double ApertureImageAdjustmentOperation::real(std::string_view key, double fallback) const {
    const PropertyValue* value = scalarAt(data, key);
    if (!value || !value->isNumber())
        return fallback;
    return value->asDouble().value_or(fallback);
}

// Applies the same conditions as `real`, so a caller can tell a stored 0 from a missing key, which
// `real` answers with 0 as well.
bool ApertureImageAdjustmentOperation::hasReal(std::string_view key) const {
    const PropertyValue* value = scalarAt(data, key);
    return value && value->isNumber() && value->asDouble();
}

// With a fallback of 0, a stored 3.0 reads as 3, while 0.5 reads as 0 because it is refused, not
// rounded.
std::int64_t ApertureImageAdjustmentOperation::integer(std::string_view key, std::int64_t fallback) const {
    const PropertyValue* value = scalarAt(data, key);
    if (!value || !value->isNumber())
        return fallback;
    return value->asInt().value_or(fallback);
}

// Never returns null. An object of another class under the key counts as missing, and the fallback
// is a new object on every call, so two results must not be compared by pointer.
std::shared_ptr<const ArchivedColor> ApertureImageAdjustmentOperation::color(std::string_view key) const {
    if (const auto found = data.find(key); found != data.end()) {
        if (auto color = found->second.object<ArchivedColor>())
            return color;
    }
    return std::make_shared<const ArchivedColor>(ArchivedColor::Space::calibratedRGB, 1, 0, 0, 1);
}

// Adds the whole parameter dictionary after the four values, so keys without an accessor show up
// too.
std::string ApertureImageAdjustmentCropOperation::debugDescription() const {
    return "ApertureImageAdjustmentCropOperation (x=" + number(xOrigin()) + "  ; y=" + number(yOrigin()) +
           " ; w=" + number(width()) + " ; h=" + number(height()) + " ) \n rawData = " + dictionaryText(data);
}

std::string ApertureImageAdjustmentFlipOperation::debugDescription() const {
    return "ApertureImageAdjustmentFlipOperation (flip=" + std::to_string(flipType()) + ")";
}

std::string ApertureImageAdjustmentStraightenCropOperation::debugDescription() const {
    return "ApertureImageAdjustmentStraightenCropOperation (rotation=" + number(rotation()) + ")";
}

std::string ApertureImageAdjustmentNoiseReductionOperation::debugDescription() const {
    return "ApertureImageAdjustmentNoiseReductionOperation (edgeDetail= " + number(edgeDetail()) +
           "; radius= " + number(radius()) + ")";
}

std::string ApertureImageAdjustmentSharpenOperation::debugDescription() const {
    return "ApertureImageAdjustmentSharpenOperation (intensity= " + number(intensity()) +
           "; radius= " + number(radius()) + ")";
}

std::string ApertureImageAdjustmentProSharpenOperation::debugDescription() const {
    return "ApertureImageAdjustmentProSharpenOperation (falloff= " + number(falloff()) +
           "; sharpness= " + number(sharpness()) + ")";
}

std::string ApertureImageAdjustmentVignetteOperation::debugDescription() const {
    return "ApertureImageAdjustmentVignetteOperation (intensity= " + number(intensity()) +
           "; radius= " + number(radius()) + "; type=" + std::to_string(type()) + ")";
}

// The accessors are inherited from the vignette operation; this text leaves out the type that the
// vignette text shows.
std::string ApertureImageAdjustmentDevignetteOperation::debugDescription() const {
    return "ApertureImageAdjustmentDevignetteOperation (intensity= " + number(intensity()) +
           "; radius= " + number(radius()) + ")";
}

std::string ApertureImageAdjustmentWhiteBalanceOperation::debugDescription() const {
    return "ApertureImageWhiteBalanceOperation (temp=" + number(temperature()) + " ; tint=" + number(tint()) +
           ")";
}

// Compares with exactly 0. Missing offsets read as 0 and so do not count, while even a tiny stored
// value such as 0.0001 does.
bool ApertureImageAdjustmentEnhanceOperation::hasColorOffsets() const {
    return blackUOffset() != 0 || blackVOffset() != 0 || grayUOffset() != 0 || grayVOffset() != 0 ||
           whiteUOffset() != 0 || whiteVOffset() != 0;
}

std::string ApertureImageAdjustmentEnhanceOperation::debugDescription() const {
    return "ApertureImageAdjustmentEnhanceOperation (definition=" + number(definition()) +
           " ; contrast=" + number(contrast()) + " ; saturation=" + number(saturation()) +
           " ; vibrancy=" + number(vibrancy()) + " ; BlackOffsets (" + number(blackUOffset()) + "," +
           number(blackVOffset()) + ") ; GrayOffsets (" + number(grayUOffset()) + "," +
           number(grayVOffset()) + ") ; WhiteOffsets (" + number(whiteUOffset()) + "," +
           number(whiteVOffset()) + ")";
}

std::string ApertureImageAdjustmentShadowHighlightOperation::debugDescription() const {
    return "ApertureImageAdjustmentShadowHighlightOperation (shadows=" + number(shadowAmount()) +
           " ; midtones=" + number(midtoneContrast()) + " ; highlights=" + number(highlightAmount());
}

// The value printed as blackpoint is `bias()`, read from "inputBias".
std::string ApertureImageAdjustmentExposureOperation::debugDescription() const {
    return "ApertureImageAdjustmentExposureOperation (EV= " + number(ev()) +
           "; recovery= " + number(recoveryEV()) + "; brightness=" + number(brightness()) +
           "; blackpoint=" + number(bias());
}

// One shared curve for the whole process, so the reference stays valid. It runs straight from (0,
// 0) to (1, 1), and its last point keeps the same y at x = 5.
const CurvePoints& ApertureImageAdjustmentCurvesOperation::defaultCurve() {
    static const CurvePoints curve{DGControlPoint{0, 0}, DGControlPoint{1, 1}, DGControlPoint{5, 1}};
    return curve;
}

// Each accessor must always pass the same cache with the same key, since a filled cache is
// returned without looking at the key. Once filled, it also hides later changes to `data`.
CurvePoints ApertureImageAdjustmentCurvesOperation::curve(std::string_view key,
                                                          std::optional<CurvePoints>& cache) const {
    if (cache)
        return *cache;
    const auto found = data.find(key);
    // The default is returned without being cached, so a key added to `data` later is still picked
    // up.
    if (found == data.end())
        return defaultCurve();
    // A key that is present but holds no array, or no control points, gives a curve built from no
    // points, not the default curve. That result is cached too.
    std::vector<DGControlPoint> points;
    if (const ArchiveValue::Array* stored = found->second.array()) {
        points.reserve(stored->size());
        for (const ArchiveValue& element : *stored) {
            if (auto point = element.object<DGControlPointObject>())
                points.push_back(point->point);
        }
    }
    cache = CurvePoints(std::move(points));
    return *cache;
}

// Not a pure read: asking for the four curves fills the caches of those whose keys are present.
std::string ApertureImageAdjustmentCurvesOperation::debugDescription() const {
    return "ApertureImageAdjustmentCurvesOperation (rgbCurve=" + rgbCurve().description() +
           " ; redCurve=" + redCurve().description() + " ; greenCurve=" + greenCurve().description() +
           " ; blueCurve=" + blueCurve().description();
}

std::string ApertureImageAdjustmentChannelMixerOperation::debugDescription() const {
    return "ApertureImageAdjustmentChannelMixerOperation (type=" + std::to_string(type()) +
           " ; blue=" + number(bValue()) + " ; green=" + number(gValue()) + " ; red=" + number(rValue());
}

// Key names are assembled from point and channel: "Black" and "Red" give "inputBlackSrcRed" and
// "inputBlackDstRed". The spelling "Hilight" is part of the stored key and must stay. Source and
// destination share one fallback, so a channel without keys maps each point to itself, such as
// 0.25 to 0.25.
LevelsDevelopmentAdjustment::Channel
ApertureImageAdjustmentLevelsOperation::channel(std::string_view name) const {
    const auto pair = [&](std::string_view point, double fallback) {
        return LevelsDevelopmentAdjustment::Pair{real(fmt::format("input{}Src{}", point, name), fallback),
                                                 real(fmt::format("input{}Dst{}", point, name), fallback)};
    };
    return {pair("Black", 0), pair("Shadow", 0.25), pair("Mid", 0.5), pair("Hilight", 0.75),
            pair("White", 1)};
}

std::string ApertureImageAdjustmentLevelsOperation::debugDescription() const {
    return "ApertureImageAdjustmentLevelsOperation (type=" + std::to_string(type()) + "\n " +
           channelText(redChannel(), "🟥") + " " + channelText(greenChannel(), "🟩") + " " +
           channelText(blueChannel(), "🟦") + " " + channelText(luminanceChannel(), "🌈");
}

// The operation is chosen through `this->name` because the parameter of that name has already been
// moved from. This relies on `name` being declared before `adjData` in the struct, as members are
// initialised in declaration order.
ApertureImageAdjustmentData::ApertureImageAdjustmentData(std::string name, std::string uuid,
                                                         std::int64_t modelId, std::int64_t adjIndex,
                                                         const ArchiveValue::Dictionary& dictionary,
                                                         bool hasMask)
    : name(std::move(name)), isEnabled(enabledFlag(dictionary).value_or(true)), uuid(std::move(uuid)),
      modelId(modelId), adjIndex(adjIndex), hasMask(hasMask), adjData(makeOperation(this->name, dictionary)) {
}

std::string ApertureImageAdjustmentData::debugDescription() const {
    return "ApertureImageAdjustment [" + name + "] \n  uuid: " + uuid +
           "\n  adjIndex: " + std::to_string(adjIndex) + "\n   data: " + adjData->debugDescription() + "\n";
}

} // namespace quor

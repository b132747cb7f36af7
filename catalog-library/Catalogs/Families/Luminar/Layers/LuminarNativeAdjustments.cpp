/*
 * Turns the answers of a LuminarStateProxy into typed records and turns each record into one line
 * of debug text. A tool's make usually hands readRecord a layer identifier, a proxy reader and a
 * constant table; the layer's status is read first, then each table row fills one double field.
 * Values that do not fit a table, such as flags, texture strings and the face list, are set
 * afterwards on the returned record. White balance is read by its own code because its numbers and
 * its enabled flag are derived. The records keep no link to the proxy, so they can outlive it. The
 * sky records exist only when the state names a texture, and they also report the file to copy.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AdvancedContrastAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AugmentedSkyAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DenoiseAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DetailsEnhancerAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DramaticEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/EnhanceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FilmGrainAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/GlowEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/HighKeyAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MateLookAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/MysticalEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkyReplacementAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/StructureAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"
#include "core/Utils/Extensions/Numeric.h"
#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

namespace quor {

namespace {

using Answer = LuminarStateProxy::ParameterAnswer;

// One field of a record: the parameter it is read from and the value it takes when the state lacks
// the parameter or its value.
template <class Record, class Parameter>
struct ReadRow {
    // The tool's own enumerator, passed unchanged to the proxy reader. Its type has to match the
    // reader's parameter type, so a row cannot ask one tool's reader for another tool's parameter.
    Parameter parameter;
    // A pointer to a double member, which is why flags, strings and lists cannot be rows and are
    // assigned after readRecord returns.
    double Record::*field;
    // Taken from the tool layer's neutral constants in the tables below, so a parameter missing
    // from the state reads as that layer's neutral setting and not as the field's initial 0.
    double fallback;
};

// A const member function of the proxy that takes one tool's parameter and returns an Answer.
// Naming this type lets readRows be written once and called with any tool's reader.
template <class Parameter>
using Reader = Answer (LuminarStateProxy::*)(Parameter) const;

// Reduces an answer to one finite number. With a fallback of 0, a stored 35 gives 35, no answer
// gives 0, and a stored infinity also gives 0 but is reported to the proxy first.
double valueOr(const LuminarStateProxy& proxy, const Answer& answer, double fallback) {
    // There are two ways to have nothing: no answer at all, or an answer without a value. Both
    // take the fallback silently, since a missing parameter is an ordinary case and not a bad
    // number.
    if (!answer || !answer->value)
        return fallback;
    // NaN must not reach a record: it compares unequal to itself, so the defaulted equality would
    // find a record different from its own copy.
    if (!std::isfinite(*answer->value)) {
        proxy.noteNonFiniteValue();
        return fallback;
    }
    // The value is handed on as stored, without a multiplier. Only the white balance record uses
    // effectiveValue.
    return *answer->value;
}

// Asks the proxy once for each row and writes the result straight into the record. Rows do not
// depend on each other, so their order has no effect on the result. Two rows that name the same
// field would leave the later row's value.
template <class Record, class Parameter, std::size_t N>
void readRows(Record& record, const LuminarStateProxy& proxy, Reader<Parameter> reader,
              const std::array<ReadRow<Record, Parameter>, N>& rows) {
    // Member access binds tighter than the .* operator, so record.*row.field means
    // record.*(row.field). The call through the reader does need its parentheses, because a call
    // binds tighter than .* does.
    for (const auto& row : rows)
        record.*row.field = valueOr(proxy, (proxy.*reader)(row.parameter), row.fallback);
}

// On/off parameters store 10 for on; anything else, and nothing, is off.
bool isOn(const Answer& answer) {
    // The comparison is exact: 10 is on, while 1, 9.99 and NaN are off. A NaN here is not reported
    // to the proxy, unlike one read through valueOr.
    return answer && answer->value && *answer->value == 10;
}

// Fills the fields of the shared base, so it serves a record of any tool. The layer identifier is
// separate from the reader: the compiler cannot tell whether the two belong to the same tool, so
// check that pairing by hand when adding one.
void readCommon(LuminarNativeAdjustment& record, const LuminarStateProxy& proxy, LayerStateIdentifier layer) {
    record.appVersion = proxy.appVersion();
    // Both flags come from one status answer, so the switch and the mask describe the same layer.
    const LuminarLayerStatus status = proxy.isLayerEnabled(layer);
    record.isEnabled = status.isEnabled;
    record.hasMask = status.hasMask;
}

// A record whose numbers are all read by its table: the layer's switch and mask, then the rows.
template <class Record, class Parameter, std::size_t N>
Record readRecord(const LuminarStateProxy& proxy, LayerStateIdentifier layer, Reader<Parameter> reader,
                  const std::array<ReadRow<Record, Parameter>, N>& rows) {
    // Starts from the member initialisers. A field with no row in the table keeps its initial
    // value, such as false or an empty string, until the calling make sets it.
    Record record;
    readCommon(record, proxy, layer);
    // The template deduces Parameter from both the reader and the rows, so a table paired with a
    // reader of another parameter type does not compile.
    readRows(record, proxy, reader, rows);
    return record;
}

// Carries the two strings from the state's dictionary to the make of a sky record. It owns copies,
// so it stays valid after the answer it came from is gone.
struct Texture {
    std::string name;
    std::string path;
};

// Both entries or no texture at all.
std::optional<Texture> textureOf(const Answer& answer) {
    // An answer without a dictionary counts as no texture, just like no answer. The sky makes then
    // return no record.
    if (!answer || !answer->optionalDataAsStringDictionary)
        return std::nullopt;
    // Bound by reference to avoid copying the whole dictionary. The iterators found below point
    // into it, so they are used before the function returns and the answer can go away.
    const auto& entries = *answer->optionalDataAsStringDictionary;
    const auto name = entries.find("MPParameterOptionalDataOrigFileNameKey");
    const auto path = entries.find("MPParameterOptionalDataPathKey");
    // Tests only that the keys are present. An entry that is there but holds an empty string still
    // makes a texture.
    if (name == entries.end() || path == entries.end())
        return std::nullopt;
    return Texture{name->second, path->second};
}

// Builds a list of one resource whose name is the prefix followed by the path's last component,
// and whose source is the full path. With the prefix "MIPLResource_%-%SkyTextures%-%", the path
// "/skies/dusk.jpg" gives the name "MIPLResource_%-%SkyTextures%-%dusk.jpg". The percent signs are
// plain text, as the strings are joined and not formatted.
std::vector<LuminarResourceToCopy> resourceFor(std::string_view prefix, const std::string& texturePath) {
    return {LuminarResourceToCopy{std::string(prefix) + lastPathComponent(texturePath), texturePath}};
}

// The square bracket pair is split between the arguments: the title ends with the opening bracket
// and the values begin with the closing one, so the switch's text lands between them. The values
// arrive already formatted and are passed as an argument, so braces in a texture name or path are
// not read as format fields.
std::string titled(std::string_view title, bool isEnabled, const std::string& values) {
    return fmt::format("{}{}{}", title, onOff(isEnabled), values);
}

// The whole part, as a C "%d" of the number would print it; 0 for a number that is not finite and
// the nearest end for one outside the 64-bit range.
std::int64_t wholePart(double value) {
    // This test has to come first. Converting NaN to an integer is undefined, and NaN would slip
    // past both range tests below because every ordered comparison with it is false.
    if (!std::isfinite(value))
        return 0;
    // The constant is 2 to the power 63, one more than the largest 64-bit integer. That largest
    // integer has no exact double, so the test uses the power itself and includes equality; 2 to
    // the power 63 would otherwise reach the cast, where it does not fit.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    // The negative power is exactly the smallest 64-bit integer, so equality here returns the
    // correct value and is not a clamp.
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    // By now the number is in range, and the cast drops the fraction toward zero: 2.9 gives 2 and
    // -2.9 gives -2.
    return static_cast<std::int64_t>(value);
}

// The Face AI layer's own face choices, taken when the state names none.
const std::vector<std::string>& defaultFaceSelector() {
    // Built once, on the first call, from the layer's constant list. Later calls return the same
    // vector, and the const reference keeps callers from changing the shared default.
    static const std::vector<std::string> faces(
        luminar_tool_layers::FaceAiAdjustmentLayer::faceSelectorValues.begin(),
        luminar_tool_layers::FaceAiAdjustmentLayer::faceSelectorValues.end());
    return faces;
}

} // namespace

std::string description(const LuminarResourceToCopy& resource) {
    return fmt::format("Luminar resource '{}' copied from: {}", resource.name, resource.originalPath);
}

// Does not go through readRecord: the develop layer's numbers need their multiplier, each has a
// normalized companion, and the enabled flag is worked out from the numbers and not asked of a
// layer status.
LuminarWBTemperature LuminarWBTemperature::make(const LuminarStateProxy& proxy) {
    LuminarWBTemperature record;
    record.appVersion = proxy.appVersion();
    // Reads one parameter into a pair of fields. Both are passed by reference, so the same steps
    // serve temperature and tint without a table.
    const auto read = [&proxy](DevelopAdjustmentSubLayer::Parameter parameter, double& number,
                               std::optional<double>& normalized) {
        const Answer answer = proxy.developParameter(parameter);
        // Leaving early keeps the record's initial state for this parameter: the number stays 0
        // and the normalized value stays empty.
        if (!answer)
            return;
        // Copied before the effective value is looked at, so it is kept even when the main number
        // ends up as 0.
        normalized = answer->normalizedValue;
        const std::optional<double> effective = answer->effectiveValue();
        // Reports only a value that is present but has no usable result. An answer that simply
        // lacks a value gives 0 without a report.
        if (answer->value && !effective)
            proxy.noteNonFiniteValue(); // a value or product that is not finite reads as none
        number = effective.value_or(0);
    };
    read(DevelopAdjustmentSubLayer::Parameter::Temperature, record.temperature, record.n_temperature);
    read(DevelopAdjustmentSubLayer::Parameter::Tint, record.tint, record.n_tint);
    // Has to follow both reads, since it tests their results. A temperature of 0 with a tint of
    // -12 is enabled; two zeros, whether stored or left by missing parameters, are disabled.
    record.isEnabled = record.temperature != 0 || record.tint != 0;
    record.hasMask = false;
    return record;
}

// Prints the multiplied numbers, which are the ones that decide isEnabled. The normalized values
// do not appear in the text.
std::string LuminarWBTemperature::description() const {
    return titled("WB Temperature[", isEnabled,
                  fmt::format("] (temperature={:.3f} tint={:.3f})", temperature, tint));
}

// Reads two of the tool's six parameters. The other four are not kept, so two states that differ
// only in those give equal records.
LuminarEnhancementAi LuminarEnhancementAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarEnhancementAi;
    using L = luminar_tool_layers::EnhanceAiAdjustmentLayer;
    // The table is constexpr, so the neutral values must be compile-time constants, and it is
    // static, so all calls share one copy. L::neutral is indexed by the layer's own names, which
    // keeps each row's field and its fallback visibly paired.
    static constexpr std::array<ReadRow<R, P>, 2> rows{
        {{P::Boost, &R::boost, L::neutral[L::boost]}, {P::Amount, &R::amount, L::neutral[L::amount]}}};
    // The returned record is complete, because both of its numbers have a row and no flag or
    // string is left to set.
    return readRecord(proxy, LayerStateIdentifier::EnhanceAiAdjustmentLayer,
                      &LuminarStateProxy::enhanceAiParameter, rows);
}

std::string LuminarEnhancementAi::description() const {
    return titled("Enhancement Ai[", isEnabled, fmt::format("] (boost={:.3f} amount={:.3f})", boost, amount));
}

// Saturation and ShowMask are not read, so neither takes part in the record or in its equality.
LuminarStructureAi LuminarStructureAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarStructureAi;
    using L = luminar_tool_layers::StructureAiAdjustmentLayer;
    // The rows run boost then amount while the enumeration runs Amount then Boost. That is
    // harmless, since each row names its case, field and fallback and nothing here goes by
    // position.
    static constexpr std::array<ReadRow<R, P>, 2> rows{
        {{P::Boost, &R::boost, L::neutral[L::boost]}, {P::Amount, &R::amount, L::neutral[L::amount]}}};
    return readRecord(proxy, LayerStateIdentifier::StructureAiAdjustmentLayer,
                      &LuminarStateProxy::structureAiParameter, rows);
}

std::string LuminarStructureAi::description() const {
    return titled("Structure Ai[", isEnabled, fmt::format("] (boost={:.3f} amount={:.3f})", boost, amount));
}

// Gathers the settings of three effects, dehaze, golden hour and foliage, from one layer. They
// share that layer's single switch and mask. DehazeMode and FocusArea are not read.
LuminarLandscape LuminarLandscape::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarLandscape;
    using L = luminar_tool_layers::LandscapeEnhancerAdjustmentSubLayer;
    // Three of these parameters have the same stored name, "Amount". The enumerator is what tells
    // the proxy which effect is meant, so a row must name the right case.
    static constexpr std::array<ReadRow<R, P>, 5> rows{{
        {P::DehazeAmount, &R::dehaze, L::neutral[L::dehaze]},
        {P::GoldenHourAmount, &R::goldenHour, L::neutral[L::goldenHour]},
        {P::ColorCorrection, &R::goldenHourColorCorrection, L::neutral[L::goldenHourColorCorrection]},
        {P::FoliageAmount, &R::foilageEnhancer, L::neutral[L::foilageEnhancer]},
        {P::FoliageShift, &R::foilageHueShift, L::neutral[L::foilageHueShift]},
    }};
    return readRecord(proxy, LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer,
                      &LuminarStateProxy::landscapeParameter, rows);
}

std::string LuminarLandscape::description() const {
    // In this text "amount" is the dehaze field; the golden hour and foliage amounts are printed
    // under their own field names.
    return titled("Landscape Enhancer[", isEnabled,
                  fmt::format("] (amount={:.3f}, goldenHour={:.3f}, goldenHourColorCorrection={:.3f}, "
                              "foilageEnhancer={:.3f}, foilageHueShift={:.3f})",
                              dehaze, goldenHour, goldenHourColorCorrection, foilageEnhancer,
                              foilageHueShift));
}

// The texture is checked before anything else is read. Without both of its strings there is no
// record, even if the layer is switched on and its other parameters are set.
std::optional<LuminarSkyReplacementAi> LuminarSkyReplacementAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarSkyReplacementAi;
    using L = luminar_tool_layers::SkyReplacementAiAdjustmentLayer;
    const std::optional<Texture> texture = textureOf(proxy.skyReplacementAiParameter(P::Texture));
    if (!texture)
        return std::nullopt;
    // SkyFlip is a table row here and so stays a number, whereas the augmented sky record turns
    // its FlipH into a flag.
    static constexpr std::array<ReadRow<R, P>, 13> rows{{
        {P::FixClouds, &R::fixClouds, L::neutral[L::fixClouds]},
        {P::FixGaps, &R::fixGaps, L::neutral[L::fixGaps]},
        {P::Horizon, &R::horizon, L::neutral[L::horizon]},
        {P::HorizonSmooth, &R::horizonSmooth, L::neutral[L::horizonSmooth]},
        {P::PreserveColor, &R::preserveColor, L::neutral[L::preserveColor]},
        {P::Relighting, &R::relighting, L::neutral[L::relighting]},
        {P::SkyBlur, &R::skyBlur, L::neutral[L::skyBlur]},
        {P::SkyExposure, &R::skyExposure, L::neutral[L::skyExposure]},
        {P::SkyFlip, &R::skyFlip, L::neutral[L::skyFlip]},
        {P::SkyLocal, &R::skyLocal, L::neutral[L::skyLocal]},
        {P::SkyGlobal, &R::skyGlobal, L::neutral[L::skyGlobal]},
        {P::Temperature, &R::temperature, L::neutral[L::temperature]},
        {P::White, &R::white, L::neutral[L::white]},
    }};
    // Held in a local and not returned at once, because the texture strings still have to be added
    // to it.
    R record = readRecord(proxy, LayerStateIdentifier::SkyReplacementAiAdjustmentLayer,
                          &LuminarStateProxy::skyReplacementAiParameter, rows);
    record.textureName = texture->name;
    record.texturePath = texture->path;
    return record;
}

// Prints the texture only; none of the numbers appear, so equal texts do not mean equal records.
std::string LuminarSkyReplacementAi::description() const {
    return titled("Sky Replacement Ai[", isEnabled,
                  fmt::format("] (texture={} path={})", textureName, texturePath));
}

// The list has exactly one entry and this override never returns nullopt, unlike the base version
// that the tools without files inherit.
std::optional<std::vector<LuminarResourceToCopy>> LuminarSkyReplacementAi::resourcesToCopy() const {
    return resourceFor("MIPLResource_%-%SkyTextures%-%", texturePath);
}

// Works like the other sky record, with a larger table and a flip flag. ShowInpaint, ShowMask,
// TextureInfo and UseCorners are the cases it does not read.
std::optional<LuminarAugmentedSkyAi> LuminarAugmentedSkyAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarAugmentedSkyAi;
    using L = luminar_tool_layers::AugmentedSkyAiAdjustmentLayer;
    const std::optional<Texture> texture = textureOf(proxy.augmentedSkyAiParameter(P::Texture));
    if (!texture)
        return std::nullopt;
    // The array size has to equal the number of rows. Too many rows fail to compile, but too few
    // leave value-initialised entries whose member pointer is null, and readRows would write
    // through it. Change the count together with the rows.
    static constexpr std::array<ReadRow<R, P>, 32> rows{{
        {P::Width, &R::width, L::neutral[L::width]},
        {P::Height, &R::height, L::neutral[L::height]},
        {P::AlphaContrast, &R::alphaContrast, L::neutral[L::alphaContrast]},
        {P::AlphaMattingEps, &R::alphaMattingEps, L::neutral[L::alphaMattingEps]},
        {P::Amount, &R::amount, L::neutral[L::amount]},
        {P::Angle, &R::angle, L::neutral[L::angle]},
        {P::BlendType, &R::blendType, L::neutral[L::blendType]},
        {P::Contrast, &R::contrast, L::neutral[L::contrast]},
        {P::Exposure, &R::exposure, L::neutral[L::exposure]},
        {P::Feathering, &R::feathering, L::neutral[L::feathering]},
        {P::FixClouds, &R::fixClouds, L::neutral[L::fixClouds]},
        {P::FixGaps, &R::fixGaps, L::neutral[L::fixGaps]},
        {P::GlobalEps, &R::globalEps, L::neutral[L::globalEps]},
        {P::Haze, &R::haze, L::neutral[L::haze]},
        {P::Horizon, &R::horizon, L::neutral[L::horizon]},
        {P::HorizonSmooth, &R::horizonSmooth, L::neutral[L::horizonSmooth]},
        {P::Plants, &R::plants, L::neutral[L::plants]},
        {P::Relighting, &R::relighting, L::neutral[L::relighting]},
        {P::SkyBlur, &R::skyBlur, L::neutral[L::skyBlur]},
        {P::SkyExposure, &R::skyExposure, L::neutral[L::skyExposure]},
        {P::SkyLocal, &R::skyLocal, L::neutral[L::skyLocal]},
        {P::SkyGlobal, &R::skyGlobal, L::neutral[L::skyGlobal]},
        {P::Smooth, &R::smooth, L::neutral[L::smooth]},
        {P::SmoothEps, &R::smoothEps, L::neutral[L::smoothEps]},
        {P::SmoothGamma, &R::smoothGamma, L::neutral[L::smoothGamma]},
        {P::Temperature, &R::temperature, L::neutral[L::temperature]},
        {P::blx, &R::blx, L::neutral[L::blx]},
        {P::bly, &R::bly, L::neutral[L::bly]},
        {P::tlx, &R::tlx, L::neutral[L::tlx]},
        {P::tly, &R::tly, L::neutral[L::tly]},
        {P::trx, &R::trx, L::neutral[L::trx]},
        {P::try_, &R::_try, L::neutral[L::_try]},
    }};
    R record = readRecord(proxy, LayerStateIdentifier::AugmentedSkyAiAdjustmentLayer,
                          &LuminarStateProxy::augmentedSkyAiParameter, rows);
    // Asked for separately because the field is a bool. A FlipH that is missing from the state
    // reads as false, with no neutral value involved.
    record.flipH = isOn(proxy.augmentedSkyAiParameter(P::FlipH));
    record.textureName = texture->name;
    record.texturePath = texture->path;
    return record;
}

std::string LuminarAugmentedSkyAi::description() const {
    return titled("Augmented Sky Ai[", isEnabled,
                  fmt::format("] (texture={} path={})", textureName, texturePath));
}

// Differs from the sky replacement version in its prefix alone, so the same texture file gives a
// different resource name for each tool.
std::optional<std::vector<LuminarResourceToCopy>> LuminarAugmentedSkyAi::resourcesToCopy() const {
    return resourceFor("MIPLResource_%-%SkySFX%-%Screen%-%", texturePath);
}

// The parameters come from two effects, skin defects and skin softener, but one layer status
// supplies the switch and the mask for both.
LuminarSkinAi LuminarSkinAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarSkinAi;
    using L = luminar_tool_layers::SkinAiAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 2> rows{
        {{P::Amount, &R::amount, L::neutral[L::amount]},
         {P::ShineRemoval, &R::shineRemoval, L::neutral[L::shineRemoval]}}};
    R record = readRecord(proxy, LayerStateIdentifier::SkinAiAdjustmentLayer,
                          &LuminarStateProxy::skinAiParameter, rows);
    // Removal of defects is an on/off parameter, so it goes through isOn: a stored 10 gives true,
    // and a stored 1 or nothing gives false.
    record.removeSkinDefects = isOn(proxy.skinAiParameter(P::RemoveDefects));
    return record;
}

std::string LuminarSkinAi::description() const {
    return titled("Skin Ai[", isEnabled,
                  fmt::format("] (amount={:.3f}, shineRemoval={:.3f}, removeSkinDefects:{})", amount,
                              shineRemoval, yesNo(removeSkinDefects)));
}

// Fills sixteen numbers from the table and then the list of faces, the only parameter of this tool
// that is not a number.
LuminarFaceAi LuminarFaceAi::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarFaceAi;
    using L = luminar_tool_layers::FaceAiAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 16> rows{{
        {P::DarkCirclesRemoval, &R::darkCirclesRemoval, L::neutral[L::darkCirclesRemoval]},
        {P::EnlargeEyes, &R::enlargeEyes, L::neutral[L::enlargeEyes]},
        {P::EyeEnhancer, &R::eyeEnhancer, L::neutral[L::eyeEnhancer]},
        {P::EyeWhitening, &R::eyeWhitening, L::neutral[L::eyeWhitening]},
        {P::EyebrowImprove, &R::eyebrowImprove, L::neutral[L::eyebrowImprove]},
        {P::FaceLight, &R::faceLight, L::neutral[L::faceLight]},
        {P::IrisAmount, &R::irisAmount, L::neutral[L::irisAmount]},
        {P::IrisFlare, &R::irisFlare, L::neutral[L::irisFlare]},
        {P::IrisVisibility, &R::irisVisibility, L::neutral[L::irisVisibility]},
        {P::LipsDarkening, &R::lipsDarkening, L::neutral[L::lipsDarkening]},
        {P::LipsRedness, &R::lipsRedness, L::neutral[L::lipsRedness]},
        {P::LipsSaturation, &R::lipsSaturation, L::neutral[L::lipsSaturation]},
        {P::RedEyeRemoval, &R::redEyeRemoval, L::neutral[L::redEyeRemoval]},
        {P::SlimFace, &R::slimFace, L::neutral[L::slimFace]},
        {P::TeethWhitening, &R::teethWhitening, L::neutral[L::teethWhitening]},
        {P::TextureIris, &R::textureIris, L::neutral[L::textureIris]},
    }};
    R record = readRecord(proxy, LayerStateIdentifier::FaceAiAdjustmentLayer,
                          &LuminarStateProxy::faceAiParameter, rows);
    // FaceSelector carries its choices in discreteValues and not in value, so the table's path
    // through valueOr could not read it.
    const Answer faces = proxy.faceAiParameter(P::FaceSelector);
    // Presence decides, not content: a list that is present but empty is kept as it is, and only a
    // missing one is replaced by the default. Either way the record gets its own copy of the
    // strings.
    record.faceSelector = faces && faces->discreteValues ? *faces->discreteValues : defaultFaceSelector();
    return record;
}

// Shows three of the sixteen numbers and leaves out the face list, so compare records with their
// equality operator and not by this text.
std::string LuminarFaceAi::description() const {
    return titled("Face Ai[", isEnabled,
                  fmt::format("] (faceLight={:.3f}, slimFace={:.3f}, lipsSaturation:{:.3f})", faceLight,
                              slimFace, lipsSaturation));
}

// Several fields are named differently from their parameters: RaysOpacity fills amount, RaysLength
// fills sunraysLength and SunPenetration fills penetration. The first five cases of the
// enumeration, Model to dilation, are not read.
LuminarSunRays LuminarSunRays::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarSunRays;
    using L = luminar_tool_layers::SunLightRaysAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 13> rows{{
        {P::RaysOpacity, &R::amount, L::neutral[L::amount]},
        {P::Look, &R::look, L::neutral[L::look]},
        {P::RaysLength, &R::sunraysLength, L::neutral[L::sunraysLength]},
        {P::SunPenetration, &R::penetration, L::neutral[L::penetration]},
        {P::SunRadius, &R::sunRadius, L::neutral[L::sunRadius]},
        {P::SunGlowRadius, &R::sunGlowRadius, L::neutral[L::sunGlowRadius]},
        {P::SunGlowAmount, &R::sunGlowAmount, L::neutral[L::sunGlowAmount]},
        {P::RaysNumber, &R::numberOfRays, L::neutral[L::numberOfRays]},
        {P::Randomize, &R::randomize, L::neutral[L::randomize]},
        {P::SunWarmth, &R::sunWarmth, L::neutral[L::sunWarmth]},
        {P::RaysWarmth, &R::sunraysWarmth, L::neutral[L::sunraysWarmth]},
        {P::X, &R::X, L::neutral[L::X]},
        {P::Y, &R::Y, L::neutral[L::Y]},
    }};
    return readRecord(proxy, LayerStateIdentifier::SunLightRaysAdjustmentLayer,
                      &LuminarStateProxy::sunRaysParameter, rows);
}

std::string LuminarSunRays::description() const {
    return titled(
        "Sunrays[", isEnabled,
        fmt::format("] (amount={:.3f}, number={:.3f}, length={:.3f}, penetration:{:.3f}, look={:.3f}, "
                    "X={:.3f}, Y={:.3f})",
                    amount, numberOfRays, sunraysLength, penetration, look, X, Y));
}

// Reads every case of its enumeration, so a parameter added there also needs a field, a row and a
// larger array size here.
LuminarFilmGrain LuminarFilmGrain::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarFilmGrain;
    using L = luminar_tool_layers::FilmGrainAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 3> rows{
        {{P::Amount, &R::amount, L::neutral[L::amount]},
         {P::Roughness, &R::roughness, L::neutral[L::roughness]},
         {P::Size, &R::size, L::neutral[L::size]}}};
    return readRecord(proxy, LayerStateIdentifier::FilmGrainAdjustmentLayer,
                      &LuminarStateProxy::filmGrainParameter, rows);
}

std::string LuminarFilmGrain::description() const {
    return titled("Film Grain[", isEnabled,
                  fmt::format("] (amount={:.3f}, roughness={:.3f}, size={:.3f})", amount, roughness, size));
}

// All six parameters are kept, each in a field of the matching name, and the debug text below
// prints all of them.
LuminarMystical LuminarMystical::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarMystical;
    using L = luminar_tool_layers::MysticalEffectAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 6> rows{{
        {P::Amount, &R::amount, L::neutral[L::amount]},
        {P::Brightness, &R::brightness, L::neutral[L::brightness]},
        {P::ShadowsRepair, &R::shadowsRepair, L::neutral[L::shadowsRepair]},
        {P::Smoothness, &R::smoothness, L::neutral[L::smoothness]},
        {P::Vividness, &R::vividness, L::neutral[L::vividness]},
        {P::Warmth, &R::warmth, L::neutral[L::warmth]},
    }};
    return readRecord(proxy, LayerStateIdentifier::MysticalEffectAdjustmentLayer,
                      &LuminarStateProxy::mysticalParameter, rows);
}

std::string LuminarMystical::description() const {
    return titled("Mystical[", isEnabled,
                  fmt::format("] (amount={:.3f}, brightness={:.3f}, shadowsRepair={:.3f}, smoothness={:.3f}, "
                              "vividness={:.3f}, warmth={:.3f})",
                              amount, brightness, shadowsRepair, smoothness, vividness, warmth));
}

// All five parameters are kept. LocalContrast and Contrast are separate settings with their own
// fallbacks.
LuminarDramaticEffect LuminarDramaticEffect::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarDramaticEffect;
    using L = luminar_tool_layers::DramaticEffectAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 5> rows{{
        {P::Amount, &R::amount, L::neutral[L::amount]},
        {P::Brightness, &R::brightness, L::neutral[L::brightness]},
        {P::Contrast, &R::contrast, L::neutral[L::contrast]},
        {P::LocalContrast, &R::localContrast, L::neutral[L::localContrast]},
        {P::Saturation, &R::saturation, L::neutral[L::saturation]},
    }};
    return readRecord(proxy, LayerStateIdentifier::DramaticEffectAdjustmentLayer,
                      &LuminarStateProxy::dramaticParameter, rows);
}

std::string LuminarDramaticEffect::description() const {
    return titled("Dramatic[", isEnabled,
                  fmt::format("] (amount={:.3f}, brightness={:.3f}, contrast={:.3f}, localContrast={:.3f}, "
                              "saturation={:.3f})",
                              amount, brightness, contrast, localContrast, saturation));
}

// All eleven parameters are kept, including some that the debug text below leaves out.
LuminarHighKey LuminarHighKey::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarHighKey;
    using L = luminar_tool_layers::HighKeyAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 11> rows{{
        {P::Amount, &R::amount, L::neutral[L::amount]},
        {P::Blacks, &R::blacks, L::neutral[L::blacks]},
        {P::Contrast, &R::contrast, L::neutral[L::contrast]},
        {P::DynamicHighKey, &R::dynamicHighKey, L::neutral[L::dynamicHighKey]},
        {P::Eps, &R::eps, L::neutral[L::eps]},
        {P::Glow, &R::glow, L::neutral[L::glow]},
        {P::GlowBlur, &R::glowBlur, L::neutral[L::glowBlur]},
        {P::GlowContrast, &R::glowContrast, L::neutral[L::glowContrast]},
        {P::Rad, &R::rad, L::neutral[L::rad]},
        {P::Saturation, &R::saturation, L::neutral[L::saturation]},
        {P::StandardHighKey, &R::standardHighKey, L::neutral[L::standardHighKey]},
    }};
    return readRecord(proxy, LayerStateIdentifier::HighKeyAdjustmentLayer,
                      &LuminarStateProxy::highKeyParameter, rows);
}

// Leaves out eps, glowBlur, glowContrast and rad. Two records with the same text can therefore
// still be unequal.
std::string LuminarHighKey::description() const {
    return titled(
        "High Key[", isEnabled,
        fmt::format("] (amount={:.3f}, standardHighKey={:.3f}, dynamicHighKey={:.3f}, blacks:{:.3f}, "
                    "glow={:.3f}, contrast={:.3f}, saturation={:.3f})",
                    amount, standardHighKey, dynamicHighKey, blacks, glow, contrast, saturation));
}

// All seven parameters are kept. The layer and its identifier are spelled MateLook, while the
// record and its reader are spelled MatteLook; both spellings are needed to compile.
LuminarMatteLook LuminarMatteLook::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarMatteLook;
    using L = luminar_tool_layers::MateLookAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 7> rows{{
        {P::Amount, &R::amount, L::neutral[L::amount]},
        {P::Contrast, &R::contrast, L::neutral[L::contrast]},
        {P::Fade, &R::fade, L::neutral[L::fade]},
        {P::Saturation, &R::saturation, L::neutral[L::saturation]},
        {P::ToningHue, &R::toningHue, L::neutral[L::toningHue]},
        {P::ToningRange, &R::toningRange, L::neutral[L::toningRange]},
        {P::ToningSaturation, &R::toningSaturation, L::neutral[L::toningSaturation]},
    }};
    return readRecord(proxy, LayerStateIdentifier::MateLookAdjustmentLayer,
                      &LuminarStateProxy::matteLookParameter, rows);
}

std::string LuminarMatteLook::description() const {
    return titled(
        "Matte Look[", isEnabled,
        fmt::format("] (amount={:.3f}, contrast={:.3f}, fade={:.3f}, saturation={:.3f}, toningHue={:.3f}, "
                    "toningRange={:.3f}, toningSaturation={:.3f})",
                    amount, contrast, fade, saturation, toningHue, toningRange, toningSaturation));
}

// The application version chooses both the parameter enumeration and the layer to ask. The two
// kinds of state therefore end in the same record type, and only the shared appVersion field tells
// them apart afterwards.
LuminarGlowEffect LuminarGlowEffect::make(const LuminarStateProxy& proxy) {
    using R = LuminarGlowEffect;
    using N = luminar_tool_layers::GlowEffectAdjustmentLayer::Neutral;
    // This branch has its own alias P for the five-case enumeration. The alias ends with the
    // block, so the code below can give P to the six-case one.
    if (proxy.appVersion() == LuminarAppVersion::luminar4) {
        using P = Parameter;
        // Neutral supplies named constants here and not an indexed array. Both tables draw on the
        // same names, so a missing amount falls back to the same number in either version.
        static constexpr std::array<ReadRow<R, P>, 5> rows{{
            {P::Amount, &R::amount, N::amount},
            {P::Brightness, &R::brightness, N::brightness},
            {P::Softness, &R::softness, N::softness},
            {P::Type, &R::glowType, N::glowType},
            {P::Warmth, &R::warmth, N::warmth},
        }};
        R record = readRecord(proxy, LayerStateIdentifier::GlowEffectAdjustmentLayer,
                              &LuminarStateProxy::glowParameter, rows);
        record.contrast = 0; // Luminar 4's glow has none
        return record;
    }
    using P = OrtonParameter;
    // Used for every version other than luminar4. It has the same fields as the table above plus
    // contrast, which these states do store.
    static constexpr std::array<ReadRow<R, P>, 6> rows{{
        {P::Amount, &R::amount, N::amount},
        {P::Brightness, &R::brightness, N::brightness},
        {P::Contrast, &R::contrast, N::contrast},
        {P::Softness, &R::softness, N::softness},
        {P::Type, &R::glowType, N::glowType},
        {P::Warmth, &R::warmth, N::warmth},
    }};
    // A Luminar AI state keeps its glow, values and switch alike, in "GlowOrtonAdjustmentLayer"; it
    // never holds the Luminar 4 glow layer, whose status would write every AI glow back disabled.
    return readRecord(proxy,
                      proxy.appVersion() == LuminarAppVersion::luminarAI
                          ? LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer
                          : LayerStateIdentifier::GlowEffectAdjustmentLayer,
                      &LuminarStateProxy::glowOrtonParameter, rows);
}

// The type is kept as a double like the other numbers but printed through wholePart, so a stored 2
// shows as "type=2" and not "type=2.000". Contrast is not printed.
std::string LuminarGlowEffect::description() const {
    return titled("Glow Effect[", isEnabled,
                  fmt::format("] (amount={:.3f}, brightness={:.3f}, softness={:.3f}, type={}, warmth={:.3f})",
                              amount, brightness, softness, wholePart(glowType), warmth));
}

// The layer status is asked under DenoiseLaplacianEffect, an identifier that does not follow the
// record's name. The Luminosity and Color parameters fill luminosityDenoise and colorDenoise.
LuminarDenoise LuminarDenoise::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarDenoise;
    using L = luminar_tool_layers::DenoiseAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 4> rows{{
        {P::Boost, &R::boost, L::neutral[L::boost]},
        {P::Denoise, &R::denoise, L::neutral[L::denoise]},
        {P::Luminosity, &R::luminosityDenoise, L::neutral[L::luminosityDenoise]},
        {P::Color, &R::colorDenoise, L::neutral[L::colorDenoise]},
    }};
    return readRecord(proxy, LayerStateIdentifier::DenoiseLaplacianEffect,
                      &LuminarStateProxy::denoiseParameter, rows);
}

std::string LuminarDenoise::description() const {
    return titled(
        "Denoise[", isEnabled,
        fmt::format("] (boost={:.3f}, denoise={:.3f}, luminosityDenoise={:.3f}, colorDenoise={:.3f})", boost,
                    denoise, luminosityDenoise, colorDenoise));
}

// Reads nine of fifteen parameters: the three overall detail sizes but none of the separate
// highlight and shadow ones. HighlightsProtection fills detailsProtection and Radius fills
// sharpeningRadius.
LuminarDetailsEnhancer LuminarDetailsEnhancer::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarDetailsEnhancer;
    using L = luminar_tool_layers::DetailsEnhancerAdjustmentLayer;
    // Two rows have the stored name "Masking", one for details and one for sharpening. Swapping
    // their enumerators would still compile and would exchange the two settings.
    static constexpr std::array<ReadRow<R, P>, 9> rows{{
        {P::Amount, &R::amount, L::neutral[L::amount]},
        {P::Dehalo, &R::dehalo, L::neutral[L::dehalo]},
        {P::Overall_Small_Detail, &R::smallDetails, L::neutral[L::smallDetails]},
        {P::Overall_Medium_Detail, &R::mediumDetails, L::neutral[L::mediumDetails]},
        {P::Overall_Large_Detail, &R::largeDetails, L::neutral[L::largeDetails]},
        {P::HighlightsProtection, &R::detailsProtection, L::neutral[L::detailsProtection]},
        {P::DetailsMasking, &R::detailsMasking, L::neutral[L::detailsMasking]},
        {P::Radius, &R::sharpeningRadius, L::neutral[L::sharpeningRadius]},
        {P::SharpeningMasking, &R::sharpeningMasking, L::neutral[L::sharpeningMasking]},
    }};
    return readRecord(proxy, LayerStateIdentifier::DetailsEnhancerAdjustmentLayer,
                      &LuminarStateProxy::detailsEnhancerParameter, rows);
}

// In this text "masking" is sharpeningMasking. The details masking and the three detail sizes are
// not printed.
std::string LuminarDetailsEnhancer::description() const {
    return titled("Details Enhancer[", isEnabled,
                  fmt::format("] (amount={:.3f}, dehalo={:.3f}, radius={:.3f}, masking={:.3f})", amount,
                              dehalo, sharpeningRadius, sharpeningMasking));
}

// All six parameters are kept. MiddleH, MiddleM and MiddleS are read apart from Highlights,
// Midtones and Shadows, so none of them is derived from another.
LuminarAdvancedContrast LuminarAdvancedContrast::make(const LuminarStateProxy& proxy) {
    using P = Parameter;
    using R = LuminarAdvancedContrast;
    using L = luminar_tool_layers::AdvancedContrastAdjustmentLayer;
    static constexpr std::array<ReadRow<R, P>, 6> rows{{
        {P::Highlights, &R::highlights, L::neutral[L::highlights]},
        {P::MiddleH, &R::middleH, L::neutral[L::middleH]},
        {P::MiddleM, &R::middleM, L::neutral[L::middleM]},
        {P::MiddleS, &R::middleS, L::neutral[L::middleS]},
        {P::Midtones, &R::midtones, L::neutral[L::midtones]},
        {P::Shadows, &R::shadows, L::neutral[L::shadows]},
    }};
    return readRecord(proxy, LayerStateIdentifier::AdvancedContrastAdjustmentLayer,
                      &LuminarStateProxy::advancedContrastParameter, rows);
}

// Prints every number of the record, so records with differing texts are unequal; equal texts can
// still hide a difference beyond the third decimal, in the version or in the mask.
std::string LuminarAdvancedContrast::description() const {
    return titled("Advanced Contrast[", isEnabled,
                  fmt::format("] (highlights={:.3f}, middleH={:.3f}, middleM={:.3f}, middleS={:.3f}, "
                              "midtones={:.3f}, shadows={:.3f})",
                              highlights, middleH, middleM, middleS, midtones, shadows));
}

} // namespace quor

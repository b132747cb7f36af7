/*
 * Declares one value type for each tool, all derived from a small abstract base, together with the
 * text tables that give their parameters' stored names. A static make builds a record from a state
 * proxy; the base then lets other code read the version, switch, mask, debug text and files
 * without knowing the tool. The enumerations and the rawValues tables at the end are tied by
 * position, so the two must be changed together. Equality is defaulted throughout and therefore
 * covers every stored field.
 */
#pragma once

// The native records of a Luminar source: one plain value per Luminar tool holding the tool's
// settings as the edit state stores them, in Luminar's own units, so that a Luminar destination
// writes them back unchanged. Each is built from a state proxy by a read table (parameter, field,
// fallback for a parameter the state lacks).
//
// Each tool's parameter selector is its `Parameter` enumeration: the cases in the order the state
// proxies' readers rely on, each standing for the Luminar parameter name of its text table. Where a
// name repeats (Landscape "Amount" three times, Details "Masking" twice) the case also says which
// effect holds it, and the text alone names no case.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarVocabulary.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// A forward declaration is enough, since the makes take the proxy by reference and are defined
// elsewhere. It keeps the proxy's header out of everything that includes this one.
class LuminarStateProxy;

// What every record shares. The stack holds records by tool identifier and reads them through this.
class LuminarNativeAdjustment {
public:
    // Each make overwrites this with the proxy's version. It takes part in equality, so records
    // with the same settings from two application versions are unequal.
    LuminarAppVersion appVersion = LuminarAppVersion::luminar4;
    // Whether the tool's layer is switched on in the state, and whether a mask limits it.
    bool isEnabled = false;
    bool hasMask = false;

    // Virtual so that a record owned through a pointer to this base is destroyed as its full type,
    // including the strings and lists that some tools hold.
    virtual ~LuminarNativeAdjustment() = default;
    // The one-line debug text.
    virtual std::string description() const = 0;
    // The files a written state must carry with it; only the two sky records have any.
    virtual std::optional<std::vector<LuminarResourceToCopy>> resourcesToCopy() const { return std::nullopt; }

    // Compares only the three fields above. Two records seen through the base can therefore be
    // equal though their tools or settings differ; compare them as their own type to include
    // everything. Each derived operator uses this one for the base part and then compares its own
    // fields in order, with exact comparison of doubles.
    friend bool operator==(const LuminarNativeAdjustment&, const LuminarNativeAdjustment&) = default;

protected:
    // Protected, so construction is left to the derived types. Because those have virtual
    // functions they are not aggregates: a record is default-constructed and then filled field by
    // field, as the makes do.
    LuminarNativeAdjustment() = default;
    // Declaring the copy operations leaves the base without move operations. Moving a derived
    // record therefore copies these three small fields, while its own strings and lists are still
    // moved.
    LuminarNativeAdjustment(const LuminarNativeAdjustment&) = default;
    // Protected so that code holding two base references cannot assign one to the other, which
    // would change the shared fields and leave the tool's own settings behind.
    LuminarNativeAdjustment& operator=(const LuminarNativeAdjustment&) = default;
};

// The develop layer's colour temperature and tint, as value × multiplier. Enabled when either is not
// 0; never masked.
struct LuminarWBTemperature final : LuminarNativeAdjustment {
    // Stays 0 when the state has no answer, no value or a result that is not finite, so 0 alone
    // does not tell a neutral setting from a missing one.
    double temperature = 0;
    // The normalized value as the proxy answered it, independent of the number above. It is empty
    // when the parameter or its normalized value is missing, and an empty one is unequal to a
    // present 0.
    std::optional<double> n_temperature;
    // Either this or the temperature being other than 0 makes the record enabled.
    double tint = 0;
    std::optional<double> n_tint;

    static LuminarWBTemperature make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarWBTemperature&) const = default;
};

// The zeros below are only starting values. The make replaces each with the stored number or with
// the layer's neutral one, so a default-constructed record need not equal one read from a state
// that lacks the tool.
struct LuminarEnhancementAi final : LuminarNativeAdjustment {
    // The order has to match rawValues for this type further down: Rotation is the fifth case,
    // with value 4, and entry 4 there is "Rotation". Inserting a case in the middle without its
    // text would shift every later name.
    enum class Parameter : std::uint8_t { Boost, Amount, Blend, HorizontalShift, Rotation, VerticalShift };

    double boost = 0;
    double amount = 0;

    static LuminarEnhancementAi make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarEnhancementAi&) const = default;
};

// Has the same two fields as the enhancement record but is a type of its own, so the two cannot be
// compared or assigned by mistake.
struct LuminarStructureAi final : LuminarNativeAdjustment {
    // Amount comes first here while Boost comes first in the enhancement enumeration. A number
    // cast from one to the other would name the wrong parameter.
    enum class Parameter : std::uint8_t { Amount, Boost, Saturation, ShowMask };

    double boost = 0;
    double amount = 0;

    static LuminarStructureAi make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarStructureAi&) const = default;
};

struct LuminarLandscape final : LuminarNativeAdjustment {
    // Dehaze: 0, 1; warm skylight (golden hour): 2 to 4; foliage: 5, 6.
    enum class Parameter : std::uint8_t {
        // This case, GoldenHourAmount and FoliageAmount all have the text "Amount". Only their
        // values 0, 2 and 5 tell the three effects apart.
        DehazeAmount,
        DehazeMode,
        GoldenHourAmount,
        ColorCorrection,
        FocusArea,
        FoliageAmount,
        FoliageShift
    };

    // Filled from DehazeAmount. The dehaze mode has no field, so the record cannot show which mode
    // the state held.
    double dehaze = 0;
    double goldenHour = 0;
    double goldenHourColorCorrection = 0;
    double foilageEnhancer = 0; // the stored spelling
    double foilageHueShift = 0;

    static LuminarLandscape make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarLandscape&) const = default;
};

// No record without the texture's original name and path. The path is data: nothing here opens it.
struct LuminarSkyReplacementAi final : LuminarNativeAdjustment {
    // Lists thirty parameters, of which the record reads fourteen: thirteen numbers and Texture.
    // Texture1 and TextureOld are separate cases and are not tried when Texture is missing.
    enum class Parameter : std::uint8_t {
        AlphaMattingEps,
        Amount,
        Contrast,
        Exposure,
        Feathering,
        FixClouds,
        FixGaps,
        GlobalEps,
        Horizon,
        HorizonSmooth,
        Plants,
        PreserveColor,
        Relighting,
        ShowInpaint,
        ShowMask,
        SkyBlur,
        SkyExposure,
        SkyFlip,
        SkyGlobal,
        SkyLocal,
        Smooth,
        SmoothEps,
        SmoothGamma,
        Temperature,
        Texture,
        Texture1,
        TextureOld,
        Tint,
        ToneGradient,
        White
    };

    double fixClouds = 0;
    double fixGaps = 0;
    double horizon = 0;
    double horizonSmooth = 0;
    double preserveColor = 0;
    double relighting = 0;
    double skyBlur = 0;
    double skyExposure = 0;
    // Kept as the stored number and not reduced to a flag, so any value other than on or off
    // survives the reading.
    double skyFlip = 0;
    double skyLocal = 0;
    double skyGlobal = 0;
    // The original file name given by the state. It is used for the debug text and equality; the
    // name of the copied resource is taken from the path instead, so the two can differ.
    std::string textureName;
    std::string texturePath;
    double temperature = 0;
    double white = 0;

    // The result is empty when the state lacks the texture's name or its path. Callers have to
    // test it before use, unlike the results of the tools without a texture.
    static std::optional<LuminarSkyReplacementAi> make(const LuminarStateProxy& proxy);
    std::string description() const override;
    // "MIPLResource_%-%SkyTextures%-%" and the texture's file name, copied from `texturePath`.
    std::optional<std::vector<LuminarResourceToCopy>> resourcesToCopy() const override;
    bool operator==(const LuminarSkyReplacementAi&) const = default;
};

// Like the sky replacement record it needs a texture. Beyond that it carries a placed picture's
// size, angle, flip and corner numbers, which the other sky tool does not have.
struct LuminarAugmentedSkyAi final : LuminarNativeAdjustment {
    // The named parameters run in alphabetical order, with the lower-case ones after the others,
    // and the values go up to 37. A new case has to go where its text goes in the table.
    enum class Parameter : std::uint8_t {
        AlphaContrast,
        AlphaMattingEps,
        Amount,
        Angle,
        BlendType,
        Contrast,
        Exposure,
        Feathering,
        FixClouds,
        FixGaps,
        FlipH,
        GlobalEps,
        Haze,
        Height,
        Horizon,
        HorizonSmooth,
        Plants,
        Relighting,
        ShowInpaint,
        ShowMask,
        SkyBlur,
        SkyExposure,
        SkyGlobal,
        SkyLocal,
        Smooth,
        SmoothEps,
        SmoothGamma,
        Temperature,
        Texture,
        TextureInfo,
        UseCorners,
        Width,
        blx,
        bly,
        tlx,
        tly,
        trx,
        try_ // "try"
    };

    double width = 0;
    double height = 0;
    double alphaContrast = 0;
    double alphaMattingEps = 0;
    double amount = 0;
    double angle = 0;
    double blendType = 0;
    double contrast = 0;
    double exposure = 0;
    double feathering = 0;
    double fixClouds = 0;
    double fixGaps = 0;
    // True only when the state stores exactly 10. The original number is not kept, so any other
    // value reads the same as a missing one.
    bool flipH = false;
    double globalEps = 0;
    double haze = 0;
    double horizon = 0;
    double horizonSmooth = 0;
    double plants = 0;
    double relighting = 0;
    double skyBlur = 0;
    double skyExposure = 0;
    double skyLocal = 0;
    double skyGlobal = 0;
    double smooth = 0;
    double smoothEps = 0;
    double smoothGamma = 0;
    double temperature = 0;
    std::string textureName;
    // Both the source of the copy and the origin of the resource's name, which uses its last
    // component.
    std::string texturePath;
    double blx = 0;
    double bly = 0;
    double tlx = 0;
    double tly = 0;
    double trx = 0;
    // The underscore is needed because "try" is a C++ keyword. The enumerator avoids the keyword
    // with an underscore at the other end, and the text table holds the plain word.
    double _try = 0;

    static std::optional<LuminarAugmentedSkyAi> make(const LuminarStateProxy& proxy);
    std::string description() const override;
    // "MIPLResource_%-%SkySFX%-%Screen%-%" and the texture's file name, copied from `texturePath`.
    std::optional<std::vector<LuminarResourceToCopy>> resourcesToCopy() const override;
    bool operator==(const LuminarAugmentedSkyAi&) const = default;
};

// Holds three of the twenty-two parameters listed below. The rest are named so that positions and
// texts stay complete, but a change in them does not show in the record.
struct LuminarSkinAi final : LuminarNativeAdjustment {
    // Skin defects: 0 to 5; skin softener: 6 to 21. "SkinSoftenerModel" is the softener's "Model".
    enum class Parameter : std::uint8_t {
        Method,
        Model,
        RemoveDefects,
        ShowMask,
        Source,
        dilation,
        Amount,
        Boost,
        DarkCircles,
        Fine,
        Large,
        Mask,
        Medium,
        Mode,
        SkinSoftenerModel,
        Multiplier,
        Noise,
        ShineRemoval,
        SigmaFine,
        SigmaLarge,
        SigmaMedium,
        Softness
    };

    // A flag taken from RemoveDefects, which belongs to the skin defects effect; the two numbers
    // below belong to the softener.
    bool removeSkinDefects = false;
    double amount = 0;
    double shineRemoval = 0;

    static LuminarSkinAi make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarSkinAi&) const = default;
};

// Sixteen numbers and one list cover all seventeen parameters, so no face setting that the
// enumeration names is lost.
struct LuminarFaceAi final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t {
        DarkCirclesRemoval,
        EnlargeEyes,
        EyeEnhancer,
        EyeWhitening,
        EyebrowImprove,
        FaceLight,
        // The one case whose answer is a list of choices. It sits in the middle of the
        // enumeration, so a loop over all cases that expects numbers has to skip it.
        FaceSelector,
        IrisAmount,
        IrisFlare,
        IrisVisibility,
        LipsDarkening,
        LipsRedness,
        LipsSaturation,
        RedEyeRemoval,
        SlimFace,
        TeethWhitening,
        TextureIris
    };

    double darkCirclesRemoval = 0;
    double enlargeEyes = 0;
    double eyeEnhancer = 0;
    double eyeWhitening = 0;
    double eyebrowImprove = 0;
    double faceLight = 0;
    // Holds the state's list in its own order, or the layer's default choices when the state has
    // none. Vector equality is by position, so the same faces in another order make the records
    // unequal.
    std::vector<std::string> faceSelector;
    double irisAmount = 0;
    double irisFlare = 0;
    double irisVisibility = 0;
    double lipsDarkening = 0;
    double lipsRedness = 0;
    double lipsSaturation = 0;
    double redEyeRemoval = 0;
    double slimFace = 0;
    double teethWhitening = 0;
    double textureIris = 0;

    static LuminarFaceAi make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarFaceAi&) const = default;
};

// Field names do not always follow parameter names, so use the read table and not the spelling to
// find which parameter fills a field.
struct LuminarSunRays final : LuminarNativeAdjustment {
    // The cases Model to dilation, values 0 to 4, have no field in the record. Look has value 5
    // for that reason, and removing the unused cases would shift all the names after them.
    enum class Parameter : std::uint8_t {
        Model,
        RemoveDefects,
        ShowMask,
        Source,
        dilation,
        Look,
        Randomize,
        RaysLength,
        RaysNumber,
        RaysOpacity,
        RaysWarmth,
        SunGlowAmount,
        SunGlowRadius,
        SunPenetration,
        SunRadius,
        SunWarmth,
        X,
        Y
    };

    // Filled from RaysOpacity, as this tool has no parameter called Amount.
    double amount = 0;
    double look = 0;
    double sunraysLength = 0;
    double penetration = 0;
    double sunRadius = 0;
    double sunGlowRadius = 0;
    double sunGlowAmount = 0;
    // The number of rays is a double like every other setting, so it passes through the same table
    // and a fractional stored value is not rounded.
    double numberOfRays = 0;
    double randomize = 0;
    double sunWarmth = 0;
    double sunraysWarmth = 0;
    double X = 0;
    double Y = 0;

    static LuminarSunRays make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarSunRays&) const = default;
};

// The smallest complete example of the pattern: three cases, three fields and three texts. Follow
// all three places, and the read table, when adding a parameter.
struct LuminarFilmGrain final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t { Amount, Roughness, Size };

    double amount = 0;
    double roughness = 0;
    double size = 0;

    static LuminarFilmGrain make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarFilmGrain&) const = default;
};

// Six cases match six fields by name and order, and all of them are read.
struct LuminarMystical final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t { Amount, Brightness, ShadowsRepair, Smoothness, Vividness, Warmth };

    double amount = 0;
    double brightness = 0;
    double shadowsRepair = 0;
    double smoothness = 0;
    double vividness = 0;
    double warmth = 0;

    static LuminarMystical make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarMystical&) const = default;
};

// Contrast and LocalContrast are independent numbers, and both take part in equality.
struct LuminarDramaticEffect final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t { Amount, Brightness, Contrast, LocalContrast, Saturation };

    double amount = 0;
    double brightness = 0;
    double contrast = 0;
    double localContrast = 0;
    double saturation = 0;

    static LuminarDramaticEffect make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarDramaticEffect&) const = default;
};

// Eleven cases and eleven fields in the same order. The debug text shows only seven of them, so
// equality is the way to detect a change.
struct LuminarHighKey final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t {
        Amount,
        Blacks,
        Contrast,
        DynamicHighKey,
        Eps,
        Glow,
        GlowBlur,
        GlowContrast,
        Rad,
        Saturation,
        StandardHighKey
    };

    double amount = 0;
    double blacks = 0;
    double contrast = 0;
    double dynamicHighKey = 0;
    double eps = 0;
    double glow = 0;
    double glowBlur = 0;
    double glowContrast = 0;
    double rad = 0;
    double saturation = 0;
    double standardHighKey = 0;

    static LuminarHighKey make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarHighKey&) const = default;
};

// Seven numbers, three of them for toning. None is checked against a range here: whatever finite
// number the state stores is kept.
struct LuminarMatteLook final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t {
        Amount,
        Contrast,
        Fade,
        Saturation,
        ToningHue,
        ToningRange,
        ToningSaturation
    };

    double amount = 0;
    double contrast = 0;
    double fade = 0;
    double saturation = 0;
    double toningHue = 0;
    double toningRange = 0;
    double toningSaturation = 0;

    static LuminarMatteLook make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarMatteLook&) const = default;
};

// Luminar 4 keeps its glow in "GlowNewAdjustmentLayer" without a contrast (`Parameter`); Luminar AI
// and Neo keep theirs in "GlowOrtonAdjustmentLayer" (`OrtonParameter`).
struct LuminarGlowEffect final : LuminarNativeAdjustment {
    // Only the first two cases and their values agree with the enumeration below. Softness is 2
    // here and 3 there, so one must not be cast to the other.
    enum class Parameter : std::uint8_t { Amount, Brightness, Softness, Type, Warmth };
    // Has Contrast at position 2, which moves the last three cases up by one compared with the
    // enumeration above.
    enum class OrtonParameter : std::uint8_t { Amount, Brightness, Contrast, Softness, Type, Warmth };

    double amount = 0;
    double brightness = 0;
    // Set to 0 for a luminar4 state, where the number means that there is no such setting and not
    // that one was read.
    double contrast = 0;
    double softness = 0;
    // A choice held as a double so that it fits the read table. The debug text cuts it to a whole
    // number, but equality uses the full value.
    double glowType = 0;
    double warmth = 0;

    static LuminarGlowEffect make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarGlowEffect&) const = default;
};

// The enumeration and the fields are in different orders, Color being second in one and last in
// the other. Only the read table links them.
struct LuminarDenoise final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t { Boost, Color, Denoise, Luminosity };

    double boost = 0;
    double denoise = 0;
    double luminosityDenoise = 0;
    double colorDenoise = 0;

    static LuminarDenoise make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarDenoise&) const = default;
};

// Joins the settings of two effects in one record, with one switch and one mask. The fields run
// sharpening first, then details, then sharpening again, so their order says nothing about the
// effect.
struct LuminarDetailsEnhancer final : LuminarNativeAdjustment {
    // Details: 0 to 10; sharpen: 11 to 14. Both effects hold a "Masking".
    enum class Parameter : std::uint8_t {
        HighlightsProtection,
        Highlights_Large_Detail,
        Highlights_Medium_Detail,
        Highlights_Small_Detail,
        DetailsMasking,
        Overall_Large_Detail,
        Overall_Medium_Detail,
        Overall_Small_Detail,
        Shadows_Large_Detail,
        Shadows_Medium_Detail,
        Shadows_Small_Detail,
        Amount,
        Dehalo,
        SharpeningMasking,
        Radius
    };

    double amount = 0;
    double dehalo = 0;
    double smallDetails = 0;
    // This and its two neighbours hold the Overall parameters. The separate highlight and shadow
    // sizes in the enumeration have no fields.
    double mediumDetails = 0;
    double largeDetails = 0;
    // Filled from HighlightsProtection, although the name speaks of details; the parameter belongs
    // to the details effect.
    double detailsProtection = 0;
    // The "Masking" of the details effect, case value 4. It is separate from sharpeningMasking,
    // which is case value 13 with the same text.
    double detailsMasking = 0;
    double sharpeningRadius = 0;
    double sharpeningMasking = 0;

    static LuminarDetailsEnhancer make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarDetailsEnhancer&) const = default;
};

// Six independent numbers. All are read and printed, so this record leaves nothing of its
// enumeration out.
struct LuminarAdvancedContrast final : LuminarNativeAdjustment {
    enum class Parameter : std::uint8_t { Highlights, MiddleH, MiddleM, MiddleS, Midtones, Shadows };

    double highlights = 0;
    double middleH = 0;
    double middleM = 0;
    double middleS = 0;
    double midtones = 0;
    double shadows = 0;

    static LuminarAdvancedContrast make(const LuminarStateProxy& proxy);
    std::string description() const override;
    bool operator==(const LuminarAdvancedContrast&) const = default;
};

// "Luminar resource '<name>' copied from: <originalPath>".
std::string description(const LuminarResourceToCopy& resource);

// The parameter names, in case order.

template <>
struct LuminarVocabularyTexts<LuminarEnhancementAi::Parameter> {
    // The entry at a case's value is that case's stored name. The size is written out: a surplus
    // text does not compile, but a forgotten one leaves an empty string_view at the end and shifts
    // the names after the gap.
    static constexpr std::array<std::string_view, 6> rawValues{
        "Boost", "Amount", "Blend", "HorizontalShift", "Rotation", "VerticalShift"};
};
template <>
struct LuminarVocabularyTexts<LuminarStructureAi::Parameter> {
    // Starts with "Amount", following its own enumeration and not the one of the table above,
    // which starts with "Boost".
    static constexpr std::array<std::string_view, 4> rawValues{"Amount", "Boost", "Saturation", "ShowMask"};
};
template <>
struct LuminarVocabularyTexts<LuminarLandscape::Parameter> {
    // Declares that the texts below repeat: "Amount" stands at positions 0, 2 and 5, so going from
    // the text back to a case has three possible results.
    static constexpr bool ambiguousTexts = true;
    // "Color correction" has a space and a small second word, while "FocusArea" has neither. Keep
    // the spelling exact, since these are the stored names.
    static constexpr std::array<std::string_view, 7> rawValues{
        "Amount", "Mode", "Amount", "Color correction", "FocusArea", "Amount", "Shift"};
};
template <>
struct LuminarVocabularyTexts<LuminarSkyReplacementAi::Parameter> {
    // Read the rows from left to right, six texts to a row: "SkyGlobal" opens the fourth row and
    // so has position 18, the value of its case.
    static constexpr std::array<std::string_view, 30> rawValues{
        "AlphaMattingEps", "Amount",      "Contrast",   "Exposure",      "Feathering",   "FixClouds",
        "FixGaps",         "GlobalEps",   "Horizon",    "HorizonSmooth", "Plants",       "PreserveColor",
        "Relighting",      "ShowInpaint", "ShowMask",   "SkyBlur",       "SkyExposure",  "SkyFlip",
        "SkyGlobal",       "SkyLocal",    "Smooth",     "SmoothEps",     "SmoothGamma",  "Temperature",
        "Texture",         "Texture1",    "TextureOld", "Tint",          "ToneGradient", "White"};
};
template <>
struct LuminarVocabularyTexts<LuminarAugmentedSkyAi::Parameter> {
    // Two texts to a row after the first, ending with "blx" at 32 and "try" at 37. Only that last
    // text differs from its enumerator's spelling.
    static constexpr std::array<std::string_view, 38> rawValues{"AlphaContrast", "AlphaMattingEps",
                                                                "Amount",        "Angle",
                                                                "BlendType",     "Contrast",
                                                                "Exposure",      "Feathering",
                                                                "FixClouds",     "FixGaps",
                                                                "FlipH",         "GlobalEps",
                                                                "Haze",          "Height",
                                                                "Horizon",       "HorizonSmooth",
                                                                "Plants",        "Relighting",
                                                                "ShowInpaint",   "ShowMask",
                                                                "SkyBlur",       "SkyExposure",
                                                                "SkyGlobal",     "SkyLocal",
                                                                "Smooth",        "SmoothEps",
                                                                "SmoothGamma",   "Temperature",
                                                                "Texture",       "TextureInfo",
                                                                "UseCorners",    "Width",
                                                                "blx",           "bly",
                                                                "tlx",           "tly",
                                                                "trx",           "try"};
};
template <>
struct LuminarVocabularyTexts<LuminarSkinAi::Parameter> {
    // "Model" at position 1 and "SkinSoftenerModel" at 14 are different texts, so no text repeats
    // and this table needs no ambiguity mark.
    static constexpr std::array<std::string_view, 22> rawValues{
        "Method",    "Model",      "RemoveDefects",     "ShowMask",   "Source", "dilation",
        "Amount",    "Boost",      "DarkCircles",       "Fine",       "Large",  "Mask",
        "Medium",    "Mode",       "SkinSoftenerModel", "Multiplier", "Noise",  "ShineRemoval",
        "SigmaFine", "SigmaLarge", "SigmaMedium",       "Softness"};
};
template <>
struct LuminarVocabularyTexts<LuminarFaceAi::Parameter> {
    // The spelling is not uniform: most names have spaces, "FaceSelector" and "TextureIris" have
    // none, and "Teeth whitening" has a small second word. Making them uniform would change the
    // names that are looked up.
    static constexpr std::array<std::string_view, 17> rawValues{
        "Dark Circles Removal", "Enlarge Eyes", "Eye Enhancer",    "Eye Whitening",   "Eyebrow Improve",
        "Face Light",           "FaceSelector", "Iris Amount",     "Iris Flare",      "Iris Visibility",
        "Lips Darkening",       "Lips Redness", "Lips Saturation", "Red Eye Removal", "Slim Face",
        "Teeth whitening",      "TextureIris"};
};
template <>
struct LuminarVocabularyTexts<LuminarSunRays::Parameter> {
    // The first six texts have no spaces and most of the later ones do. "Sun Glow Amount" is the
    // twelfth, position 11, which is the value of SunGlowAmount.
    static constexpr std::array<std::string_view, 18> rawValues{
        "Model",           "RemoveDefects",   "ShowMask",    "Source",       "dilation",    "Look",
        "Randomize",       "Rays Length",     "Rays Number", "Rays Opacity", "Rays Warmth", "Sun Glow Amount",
        "Sun Glow Radius", "Sun Penetration", "Sun Radius",  "Sun Warmth",   "X",           "Y"};
};
template <>
struct LuminarVocabularyTexts<LuminarFilmGrain::Parameter> {
    static constexpr std::array<std::string_view, 3> rawValues{"Amount", "Roughness", "Size"};
};
template <>
struct LuminarVocabularyTexts<LuminarMystical::Parameter> {
    // "Shadows Repair" is written with a space, unlike its enumerator ShadowsRepair.
    static constexpr std::array<std::string_view, 6> rawValues{"Amount",     "Brightness", "Shadows Repair",
                                                               "Smoothness", "Vividness",  "Warmth"};
};
template <>
struct LuminarVocabularyTexts<LuminarDramaticEffect::Parameter> {
    static constexpr std::array<std::string_view, 5> rawValues{"Amount", "Brightness", "Contrast",
                                                               "Local Contrast", "Saturation"};
};
template <>
struct LuminarVocabularyTexts<LuminarHighKey::Parameter> {
    // Mixes spaced names such as "Dynamic High Key" with joined ones such as "GlowBlur", so a text
    // cannot be derived from its enumerator by one rule.
    static constexpr std::array<std::string_view, 11> rawValues{
        "Amount",       "Blacks", "Contrast",   "Dynamic High Key", "Eps", "Glow", "GlowBlur",
        "GlowContrast", "Rad",    "Saturation", "Standard High Key"};
};
template <>
struct LuminarVocabularyTexts<LuminarMatteLook::Parameter> {
    // Here the toning names are joined words and equal their enumerators exactly.
    static constexpr std::array<std::string_view, 7> rawValues{
        "Amount", "Contrast", "Fade", "Saturation", "ToningHue", "ToningRange", "ToningSaturation"};
};
template <>
struct LuminarVocabularyTexts<LuminarGlowEffect::Parameter> {
    // Serves the five-case enumeration, where "Type" is at position 3.
    static constexpr std::array<std::string_view, 5> rawValues{"Amount", "Brightness", "Softness", "Type",
                                                               "Warmth"};
};
template <>
struct LuminarVocabularyTexts<LuminarGlowEffect::OrtonParameter> {
    // A second table for the same record, as the specialisation goes by the enumeration and not by
    // the tool. "Type" is at position 4 here because "Contrast" comes before it.
    static constexpr std::array<std::string_view, 6> rawValues{"Amount",   "Brightness", "Contrast",
                                                               "Softness", "Type",       "Warmth"};
};
template <>
struct LuminarVocabularyTexts<LuminarDenoise::Parameter> {
    // The stored names are short; the record's fields add "Denoise" to two of them.
    static constexpr std::array<std::string_view, 4> rawValues{"Boost", "Color", "Denoise", "Luminosity"};
};
template <>
struct LuminarVocabularyTexts<LuminarDetailsEnhancer::Parameter> {
    // Needed because "Masking" stands at positions 4 and 13, once for each effect.
    static constexpr bool ambiguousTexts = true;
    // The underscores belong to the stored names and are repeated in the enumerators. The details
    // effect fills positions 0 to 10, and "Amount" at 11 begins the sharpening ones.
    static constexpr std::array<std::string_view, 15> rawValues{"HighlightsProtection",
                                                                "Highlights_Large_Detail",
                                                                "Highlights_Medium_Detail",
                                                                "Highlights_Small_Detail",
                                                                "Masking",
                                                                "Overall_Large_Detail",
                                                                "Overall_Medium_Detail",
                                                                "Overall_Small_Detail",
                                                                "Shadows_Large_Detail",
                                                                "Shadows_Medium_Detail",
                                                                "Shadows_Small_Detail",
                                                                "Amount",
                                                                "Dehalo",
                                                                "Masking",
                                                                "Radius"};
};
template <>
struct LuminarVocabularyTexts<LuminarAdvancedContrast::Parameter> {
    // Three texts to a row, in the order of the cases, so "Midtones" is at position 4 and
    // "Shadows" at 5.
    static constexpr std::array<std::string_view, 6> rawValues{"Highlights", "MiddleH",  "MiddleM",
                                                               "MiddleS",    "Midtones", "Shadows"};
};

} // namespace quor

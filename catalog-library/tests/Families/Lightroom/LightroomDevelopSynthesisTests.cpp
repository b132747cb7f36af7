/*
 * Checks the Lightroom develop text that is built from a stored adjustment stack, first piece by
 * piece and then as a whole. The early tests call the entry formatters, the crop conversion and
 * the white-balance conversion directly. Later ones put a develop group on a
 * StoredAdjustmentStack, run it through synthesizeDevelopSettings and look for entries in the
 * resulting text. Fake prediction models stand behind one context that counts how often each model
 * is fetched, so a test can tell a predicted value from a formula value and prove that a model was
 * left alone. The last test builds 400 random stacks from a fixed seed, parses each text back and
 * compares the numbers with the stored ones.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCropConversion.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopEntries.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSynthesis.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomWhiteBalanceConversion.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <stdexcept>

using namespace quor;
using namespace quor::lightroom_develop;
using quor::testing::StoredAdjustmentStack;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// A quiet NaN compares unequal to everything, itself included. It serves as a bad input in the
// tables, and as the return value of number(), where it makes the caller's comparison fail too.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Matches anywhere in the text, also inside nested braces and in the middle of a longer key.
// Checks that need a whole top-level key go through entryOf instead, or put a line break in front
// of the key.
bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Compares whole entries, so spacing and quotes must agree exactly.
bool holds(const std::vector<std::string>& entries, std::string_view entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// The top-level entries of a synthesised text: split at ",\n" outside braces, unless the next pair
// is indented under the one before it (the medium-contrast entry).
std::vector<std::string> topLevelEntries(const std::string& text) {
    // Expects the complete wrapper that developText writes. A text without it would lose part of
    // its first or last entry here.
    std::vector<std::string> entries;
    // The opening "s = { \n " is 8 characters and the closing " \n}" is 3, so 11 characters come
    // off in all and the body holds just the entries with their separators. The view points into
    // `text`, which must outlive it; the entries are copied out as strings.
    const std::string_view body = std::string_view(text).substr(8, text.size() - 11);
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t index = 0; index < body.size(); ++index) {
        if (body[index] == '{') {
            ++depth;
        } else if (body[index] == '}') {
            --depth;
        } else if (depth == 0 && body.compare(index, 2, ",\n") == 0 && body[index + 2] != ' ') {
            entries.emplace_back(body.substr(start, index - start));
            start = index + 2;
        }
    }
    // No separator follows the last entry, so it is added after the loop. An empty body gives one
    // empty entry.
    entries.emplace_back(body.substr(start));
    return entries;
}

// The top-level entry of `key`, or "" when the text has none.
std::string entryOf(const std::string& text, std::string_view key) {
    // The blank demanded right after the key keeps prefixes apart: "Contrast" finds "Contrast =
    // 25" but not "Contrast2012 =  0". Keys nested in a Look entry are not found, since that entry
    // begins with "Look". The monochrome look, for instance, holds a Clarity2012 of its own that
    // must not be taken for the top-level one.
    for (const auto& entry : topLevelEntries(text))
        if (entry.size() > key.size() && entry.compare(0, key.size(), key) == 0 && entry[key.size()] == ' ')
            return entry;
    return "";
}

PhotoDevelopmentAdjustment develop() {
    return PhotoDevelopmentAdjustment(CatalogType::Aperture);
}

// Sets the type to RGBMix and fills three channels only; the others keep the defaults of ColorMix.
// A test that wants a full mix changes the type afterwards.
ColorMix rgbMix(double red, double green, double blue) {
    ColorMix mix;
    mix.type = ColorMixType::RGBMix;
    mix.redValue = red;
    mix.greenValue = green;
    mix.blueValue = blue;
    return mix;
}

// MARK: Model fakes

struct Calls {
    int exposure = 0;
    int dynamicRange = 0;
    int grey = 0;
    int grayMix = 0;
    int whiteBalance = 0;
};

// Answers nothing, or throws, and counts the reads of each model from the context.
enum class Answer { nothing, identity, throws };

// Each method hands just the argument of its own quantity to give() and ignores the rest. Under
// `identity` an exposure of 1.25 therefore comes back as 1.25 whatever the contrast or saturation
// is.
class FakeExposure final : public ExposureMLModel {
public:
    explicit FakeExposure(Answer answer) : answer(answer) {}
    Answer answer;
    std::optional<double> give(double value) const {
        if (answer == Answer::throws)
            throw std::runtime_error("exposure model failed");
        if (answer == Answer::nothing)
            return std::nullopt;
        return value;
    }
    std::optional<double> exposure(double, double, double e, double) const override { return give(e); }
    std::optional<double> contrast(double, double, double, double c) const override { return give(c); }
    std::optional<double> saturation(double, double, double, double s, double) const override {
        return give(s);
    }
    std::optional<double> vibrance(double, double, double, double, double v) const override {
        return give(v);
    }
};

// Works like FakeExposure: the argument that belongs to the method passes through give(), so one
// Answer decides for all four quantities together.
class FakeDynamicRange final : public DynamicRangeMLModel {
public:
    explicit FakeDynamicRange(Answer answer) : answer(answer) {}
    Answer answer;
    std::optional<double> give(double value) const {
        if (answer == Answer::throws)
            throw std::runtime_error("dynamic-range model failed");
        if (answer == Answer::nothing)
            return std::nullopt;
        return value;
    }
    std::optional<double> highlights(double, double, double h, double, double, double) const override {
        return give(h);
    }
    std::optional<double> shadows(double, double, double, double s, double, double) const override {
        return give(s);
    }
    std::optional<double> blacks(double, double, double, double, double b, double) const override {
        return give(b);
    }
    std::optional<double> whites(double, double, double, double, double, double w) const override {
        return give(w);
    }
};

class FakeGrayMix final : public ColorMixMLModel {
public:
    explicit FakeGrayMix(Answer answer) : answer(answer) {}
    Answer answer;

protected:
    // Under `identity` the three grey channels come back as the red, green and blue of a full mix.
    // The remaining channels keep their defaults, which is why the grey case further down expects
    // GrayMixerRed 40 from an RGB mix of 40, 50, 60 but GrayMixerAqua 0.
    std::optional<ColorMix> greyMix(const GreyChannels& channels, double, double) const override {
        if (answer == Answer::throws)
            throw std::runtime_error("grey mix model failed");
        if (answer == Answer::nothing)
            return std::nullopt;
        ColorMix mix;
        mix.type = ColorMixType::FullColorMix;
        mix.redValue = channels.red;
        mix.greenValue = channels.green;
        mix.blueValue = channels.blue;
        return mix;
    }
};

class FakeWhiteBalance final : public WhiteBalanceMLModel {
public:
    explicit FakeWhiteBalance(Answer answer) : answer(answer) {}
    Answer answer;
    std::optional<double> give(double value) const {
        if (answer == Answer::throws)
            throw std::runtime_error("white-balance model failed");
        if (answer == Answer::nothing)
            return std::nullopt;
        return value;
    }
    // The offsets make a prediction visible in the text. A stored temperature of 6100.7 turns into
    // 6200.70 and a tint of 10 into 11, whereas the formula path writes 6100.70 and 15. Without
    // them the temperature would read the same on both paths.
    std::optional<double> temperature(double t, double, double) const override { return give(t + 100); }
    std::optional<double> tint(double, double t, double) const override { return give(t + 1); }
    // No offset is needed for the incremental values: the formula path writes 0 for them, so a
    // stored 12 that comes out as 12 already proves that the model was asked.
    std::optional<double> nRGBTemperature(double t, double, double, double, double) const override {
        return give(t);
    }
    std::optional<double> nRGBTint(double, double t, double, double, double) const override {
        return give(t);
    }
    // The tristimulus predictions have no answer in any mode, not even under `throws`, so these
    // tests do not exercise them.
    std::optional<double> triX(CameraMake, double, double, double) const override { return std::nullopt; }
    std::optional<double> triZ(CameraMake, double, double, double) const override { return std::nullopt; }
    std::optional<double> triXInc(double, double, double) const override { return std::nullopt; }
    std::optional<double> triZInc(double, double, double) const override { return std::nullopt; }
    std::optional<double> triXCorr(CameraMake, double, double, double) const override { return std::nullopt; }
    std::optional<double> triZCorr(CameraMake, double, double, double) const override { return std::nullopt; }
};

class FakeModels final : public MLModelContext {
public:
    // The grey mix takes an answer of its own, because the synthesis treats its failure
    // differently from that of the other models. FakeModels(Answer::throws) therefore still has a
    // working grey mix, and FakeModels(Answer::identity, Answer::throws) fails in the grey mix
    // alone.
    explicit FakeModels(Answer answer = Answer::identity, Answer grayMix = Answer::identity)
        : _whiteBalance(std::make_shared<FakeWhiteBalance>(answer)),
          _exposure(std::make_shared<FakeExposure>(answer)),
          _dynamicRange(std::make_shared<FakeDynamicRange>(answer)),
          _grayMix(std::make_shared<FakeGrayMix>(grayMix)) {}
    // Mutable because the accessors are const and the tests hold the context as const, yet each
    // fetch must still be counted. The counts are not reset, so a test that compares them per case
    // builds a new context for each case.
    mutable Calls calls;

    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const override {
        ++calls.whiteBalance;
        return _whiteBalance;
    }
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const override {
        ++calls.exposure;
        return _exposure;
    }
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const override {
        ++calls.dynamicRange;
        return _dynamicRange;
    }
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const override {
        ++calls.grayMix;
        return _grayMix;
    }
    std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const override {
        ++calls.grey;
        return _grey;
    }

private:
    std::shared_ptr<const FakeWhiteBalance> _whiteBalance;
    std::shared_ptr<const FakeExposure> _exposure;
    std::shared_ptr<const FakeDynamicRange> _dynamicRange;
    std::shared_ptr<const FakeGrayMix> _grayMix;
    // The grey exposure model is no fake and does not follow `Answer`; only its fetches are
    // counted.
    std::shared_ptr<const EyeExposureGreyMLModel> _grey = std::make_shared<EyeExposureGreyMLModel>();
};

// Puts the settings before the version, so that most tests can leave the version out. A default
// version counts as not raw: Brightness is then written as 0, where a raw one gets 50.
DevelopSettingsSynthesis synthesize(const StoredAdjustmentStack& stack,
                                    const DevelopSynthesisSettings& settings,
                                    DevelopSynthesisVersion version = {}) {
    return synthesizeDevelopSettings(stack, version, settings);
}

// Passing std::nullopt gives a stack without a develop group, which is a different case from a
// group whose values are all unset: several keys are written only when a group exists.
StoredAdjustmentStack stackWith(std::optional<PhotoDevelopmentAdjustment> adjustment) {
    StoredAdjustmentStack stack;
    stack._developAdjustment = std::move(adjustment);
    return stack;
}

} // namespace

// MARK: Text layout and fixed entries

TEST(LightroomDevelopSynthesis, textLayoutAndByteOrder) {
    // Entries are joined in byte order, whatever order they come in. Other tests rely on this when
    // they look for two neighbouring entries in one search string.
    EXPECT_EQ(developText({"B = 1", "A = 2"}), "s = { \n A = 2,\nB = 1 \n}");
    // A blank sorts before a digit, a capital before a small letter.
    EXPECT_EQ(developText({"Contrast2012 =  1", "Contrast =  25", "Contrastb = 1", "ContrastZ = 1"}),
              "s = { \n Contrast =  25,\nContrast2012 =  1,\nContrastZ = 1,\nContrastb = 1 \n}");
}

TEST(LightroomDevelopSynthesis, fixedEntriesInTheirLayouts) {
    // Five pairs travel as one entry, so sorting cannot pull them apart and the whole block can be
    // searched for in a finished text.
    EXPECT_EQ(linearToneCurveEntry(), "ToneCurveName2012 = \"Linear\",\n"
                                      "ToneCurvePV2012 = { 0,\n0,\n255,\n255 },\n"
                                      "ToneCurvePV2012Blue = { 0,\n0,\n255,\n255 },\n"
                                      "ToneCurvePV2012Green = { 0,\n0,\n255,\n255 },\n"
                                      "ToneCurvePV2012Red = { 0,\n0,\n255,\n255 }");
    // The indentation is part of the expected text: four blanks before each further pair and each
    // closing value, eight before the values between. topLevelEntries depends on the four blanks
    // to keep the block together.
    EXPECT_EQ(
        mediumContrastToneCurveEntry(),
        "ToneCurve = { 0,\n        0,\n        32,\n        22,\n        64,\n        56,\n        128,\n"
        "        128,\n        192,\n        196,\n        255,\n    255 },\n"
        "    ToneCurveBlue = { 0,\n        0,\n        255,\n    255 },\n"
        "    ToneCurveGreen = { 0,\n        0,\n        255,\n    255 },\n"
        "    ToneCurveName = \"Medium Contrast\",\n"
        "    ToneCurveRed = { 0,\n        0,\n        255,\n    255 }");

    // The colour look is the one in Lightroom's own before-settings text, character for character.
    const std::string before(defaultBeforeSettingsText_11_3);
    const std::size_t look = before.find("Look = ");
    // The cut runs from "Look = " up to the separator before the noise-reduction entry that
    // follows it. If that key were missing, `end` would be npos and the cut would reach the end of
    // the text, so the comparison would fail.
    const std::size_t end = before.find(",\nLuminanceNoiseReductionContrast");
    ASSERT_NE(look, std::string::npos);
    EXPECT_EQ(before.substr(look, end - look), adobeColorLookEntry());

    const std::string& mono = adobeMonochromeLookEntry();
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with this". A plain find would also accept the text further in.
    EXPECT_EQ(mono.rfind("Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\n"
                         "Name = \"Adobe Monochrome\",\nParameters = { CameraProfile = \"Adobe Standard\",\n"
                         "Clarity2012 = 8,\nConvertToGrayscale = true,\n",
                         0),
              0u);
    EXPECT_TRUE(
        contains(mono, "ToneCurvePV2012 = { 0,\n0,\n64,\n56,\n128,\n128,\n192,\n197,\n255,\n255 },\n"));
    EXPECT_TRUE(contains(mono, "UUID = \"0CFE8F8AB5F63B2A73CE0B0077D20817\" }"));

    // The process version and the profile digest are the same for the three library versions; the
    // Version entry is the one here that follows cameraRawVersion. Later tests pin its values to
    // 13.1 for v10, 12.2 for v9 and 11.3 for v8.
    for (const auto version : {LRLibraryVersion::v10, LRLibraryVersion::v9, LRLibraryVersion::v8}) {
        const auto& fixed = fixedEntries(version);
        EXPECT_TRUE(holds(fixed, "RedEyeInfo = {  }"));
        EXPECT_TRUE(holds(fixed, "CameraProfileDigest = \"87FB0EDC503E332309FB5DE5C5C65125\""));
        EXPECT_TRUE(holds(fixed, "ProcessVersion = \"11.0\""));
        EXPECT_TRUE(holds(fixed, fmt::format("Version = \"{}\"", cameraRawVersion(version))));
    }
}

TEST(LightroomDevelopSynthesis, numberFormats) {
    // Truncation goes towards zero: -12.9 gives -12, where rounding down would give -13. Values
    // outside the 64-bit range end at its limits and NaN gives 0. The literal
    // 9223372036854775807.0 has no exact double and becomes 2 to the power 63, one above
    // INT64_MAX, so it too must be limited before any cast, which would otherwise be undefined.
    const struct {
        double value;
        std::int64_t integer;
    } integers[] = {{-12.9, -12},       {12.9, 12},          {-0.5, 0},
                    {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {9223372036854775807.0, INT64_MAX},
                    {notANumber, 0}};
    for (const auto& c : integers) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncatedInteger(c.value), c.integer);
    }
    // Copied into a string, because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // German formatting uses a decimal comma, so the checks below show that the entries keep their
    // point whatever the process locale is. setlocale returns null when the locale is not
    // installed; the checks then run under the current one and there is nothing to put back.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(twoDecimalEntry("Exposure", 0.345), "Exposure =  0.34"); // 0.345 is 0.34499… in binary
    EXPECT_EQ(twoDecimalEntry("Exposure", 0.35), "Exposure =  0.35");
    // The sign of a negative zero survives. It matters because the crop conversion writes the
    // negated angle: straightening by 0 degrees yields "-0.000000", and the crop cases expect
    // exactly that.
    EXPECT_EQ(sixDecimalEntry("CropAngle", -0.0), "CropAngle =  -0.000000");
    EXPECT_EQ(integerEntry("Contrast2012", -12.9), "Contrast2012 =  -12");
    // A value that is not finite is written as 0, so "inf" or "nan" cannot get into the text.
    EXPECT_EQ(twoDecimalEntry("Exposure", inf), "Exposure =  0.00");
    if (switched)
        std::setlocale(LC_ALL, previous.c_str());
}

// MARK: Crop and straighten

TEST(LightroomDevelopSynthesis, cropAndStraightenCases) {
    // One capture serves all cases. It has to be emptied before each conversion, or a warning from
    // one case would count for the next.
    const auto log = quor::testing::catalogLogCapture();
    const auto frame = Size{6000, 4000};
    const auto crop = [](bool enabled, Size original, Size size, Point origin) {
        return CropAdjustment(CatalogType::Aperture, enabled, false, original, size, origin, 0);
    };
    const auto straighten = [](bool enabled, double angle) {
        return StraightenAdjustment(CatalogType::Aperture, enabled, angle);
    };
    // `height` is empty when nothing was cropped. `starting` is the flag that the conversion hands
    // on to the synthesis: 1 after a successful crop, -1 otherwise, also when only a straighten
    // took effect. `entries` is compared in the order in which the conversion adds them, before
    // any sorting.
    struct Case {
        const char* name;
        std::optional<CropAdjustment> crop;
        std::optional<StraightenAdjustment> straighten;
        std::optional<Size> master;
        std::vector<std::string> entries;
        std::string width;
        std::optional<double> height;
        int starting;
        bool warned;
    };
    // Stored origins count from the bottom, the written top and bottom from the top. For "crop
    // alone", 1000/6000 gives left 0.166667 and (1000 + 3000)/6000 right 0.666667; 1 - 500/4000
    // gives bottom 0.875 and 1 - 2500/4000 top 0.375. At 10 degrees the origin (1000, 1500) first
    // drops by 6000 × sin 10° = 1041.89 to y = 458.11 and turns to about (905.26, 624.80). The
    // upper left corner then lies at x = 905.26 - 2000 × sin 10° = 557.96, and 557.96/6000 is the
    // expected left of 0.092994.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, frame, {}, "uncropped", std::nullopt, -1, false},
        {"disabled crop and straighten",
         crop(false, frame, {3000, 2000}, {1000, 500}),
         straighten(false, 5),
         frame,
         {},
         "uncropped",
         std::nullopt,
         -1,
         false},
        {"straighten 0 degrees",
         crop(false, frame, {3000, 2000}, {1000, 500}),
         straighten(true, 0),
         frame,
         {"CropConstrainAspectRatio = true", "CropAngle =  -0.000000", "CropLeft =  0.000000",
          "CropRight =  1.000000", "CropTop =  0.000000", "CropBottom =  1.000000"},
         "6000.0",
         4000,
         -1,
         false},
        {"straighten 2 degrees",
         std::nullopt,
         straighten(true, 2),
         frame,
         {"CropConstrainAspectRatio = true", "CropAngle =  -2.000000", "CropLeft =  0.013810",
          "CropRight =  0.986190", "CropTop =  0.049579", "CropBottom =  0.950421"},
         "5705.0",
         3804,
         -1,
         false},
        {"straighten -2 degrees",
         std::nullopt,
         straighten(true, -2),
         frame,
         {"CropConstrainAspectRatio = true", "CropAngle =  2.000000", "CropLeft =  0.035936",
          "CropRight =  0.964064"},
         "5705.0",
         3804,
         -1,
         false},
        {"straighten without the master's size",
         std::nullopt,
         straighten(true, 2),
         std::nullopt,
         {},
         "uncropped",
         std::nullopt,
         -1,
         true},
        {"straighten on a master of width 0",
         std::nullopt,
         straighten(true, 2),
         Size{0, 4000},
         {},
         "uncropped",
         std::nullopt,
         -1,
         true},
        {"straighten by an angle that is not a number",
         std::nullopt,
         straighten(true, notANumber),
         frame,
         {},
         "uncropped",
         std::nullopt,
         -1,
         false},
        {"crop alone",
         crop(true, frame, {3000, 2000}, {1000, 500}),
         std::nullopt,
         frame,
         {"CropTop =  0.375000", "CropBottom =  0.875000", "CropRight =  0.666667", "CropLeft =  0.166667",
          "CropConstrainAspectRatio = true"},
         "3000.0",
         2000,
         1,
         false},
        {"crop in a frame of size 0",
         crop(true, Size{0, 0}, {3000, 2000}, {1000, 500}),
         std::nullopt,
         frame,
         {},
         "uncropped",
         std::nullopt,
         -1,
         true},
        {"crop with a disabled straighten touching top and bottom",
         crop(true, frame, {3000, 4000}, {1500, 0}),
         straighten(false, 0),
         frame,
         {"CropAngle =  -0.000000", "CropRight =  0.750000", "CropLeft =  0.250000",
          "CropConstrainAspectRatio = true"},
         "3000.0",
         4000,
         1,
         false},
        {"crop with a disabled straighten inside the frame",
         crop(true, frame, {3000, 2000}, {1000, 500}),
         straighten(false, 0),
         frame,
         {"CropAngle =  -0.000000", "CropTop =  0.375000", "CropBottom =  0.875000", "CropRight =  0.666667",
          "CropLeft =  0.166667", "CropConstrainAspectRatio = true"},
         "3000.0",
         2000,
         1,
         false},
        // Positive: the origin moves down by oW × sin before turning; negative: right by oH × sin.
        {"crop with a straighten of 10 degrees",
         crop(true, {6000, 4000}, {4000, 2000}, {1000, 1500}),
         straighten(true, 10),
         frame,
         {"CropAngle =  -10.000000", "CropTop =  0.351396", "CropBottom =  0.670152", "CropRight =  0.807415",
          "CropLeft =  0.092994", "CropConstrainAspectRatio = true"},
         "4000.0",
         2000,
         1,
         false},
        {"crop with a straighten of -10 degrees",
         crop(true, {6000, 4000}, {4000, 2000}, {1000, 1500}),
         straighten(true, -10),
         frame,
         {"CropAngle =  10.000000", "CropTop =  0.151552", "CropBottom =  0.817604", "CropRight =  0.750078",
          "CropLeft =  0.151423", "CropConstrainAspectRatio = true"},
         "4000.0",
         2000,
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        // A straighten that is present but disabled is not the same as none: next to an enabled
        // crop it still adds a CropAngle entry. Without a crop it changes nothing. A straighten
        // alone needs the master's size, while a crop brings the size of its own frame.
        const auto result = convertCrop(c.crop, c.straighten, c.master);
        EXPECT_EQ(result.entries, c.entries);
        EXPECT_EQ(croppedWidthText(result), c.width);
        // The height is read only when `cropped` is set, so that a case without a crop compares as
        // an empty optional and not as some number.
        EXPECT_EQ(result.cropped ? std::optional<double>(result.croppedHeight) : std::nullopt, c.height);
        EXPECT_EQ(result.startingHasDevelopAdjustmentsEx, c.starting);
        const auto records = log->records();
        // Only warnings matter here. A crop with a straighten also logs its origins at debug
        // level, and those records must not count.
        const bool warned = std::any_of(records.begin(), records.end(),
                                        [](const auto& record) { return record.level == LogLevel::warning; });
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(LightroomDevelopSynthesis, cropWithStraightenLogsItsOrigins) {
    const auto log = quor::testing::catalogLogCapture();
    log->clear();
    // No master size is passed, which works because the crop holds its own frame of 6000 by 4000.
    convertCrop(CropAdjustment(CatalogType::Aperture, true, false, {6000, 4000}, {3000, 4000}, {1500, 0}, 0),
                StraightenAdjustment(CatalogType::Aperture, false, 0), std::nullopt);
    std::vector<std::string> messages;
    for (const auto& record : log->records())
        if (record.level == LogLevel::debug)
            messages.push_back(record.message);
    // With an angle of 0 the shift, 6000 × sin 0, is 0 and the turn changes nothing, so both
    // messages repeat the stored origin. Their order shows that the shift comes before the turn.
    EXPECT_EQ(messages, (std::vector<std::string>{"Computed Translated Origin [x:1500.0 y:0.0]",
                                                  "Computed Rotated Origin [x:1500.0 y:0.0]"}));
}

// MARK: White balance

TEST(LightroomDevelopSynthesis, whiteBalanceCases) {
    const auto log = quor::testing::catalogLogCapture();
    // Temperature and tint are optional so that a case can leave one out. A white balance lacking
    // its tint is written as shot, even when it is enabled and has a temperature.
    const auto balance = [](bool enabled, std::optional<double> temperature, std::optional<double> tint) {
        auto d = develop();
        d.color.wb.isEnabled = enabled;
        d.color.wb.whiteBalance = WhiteBalance::custom;
        d.color.wb.setTemperature(temperature);
        d.color.wb.setTint(tint);
        return d;
    };
    // Three stacks that the lambda cannot build: incremental values, a tristimulus value, and a
    // light source without any white-balance setting. The tristimulus one is written as shot with
    // a warning. The light source changes only the reference temperature, to 6333, while the text
    // keeps 5500.
    auto rgb = develop();
    rgb.color.wb.isEnabled = true;
    rgb.color.wb.whiteBalance = WhiteBalance::custom;
    rgb.color.wb.setRGBTemperature(12);
    rgb.color.wb.setRGBTint(-3);
    auto xyz = develop();
    xyz.color.wb.isEnabled = true;
    xyz.color.wb.whiteBalance = WhiteBalance::custom;
    xyz.color.wb.setXYZCaptureOneRAW(XYZTriple{0.9f, 1.0f, 0.8f});
    auto flash = develop();
    flash.cameraWB.lightSource = EXIFLightSource::Flash;

    const FakeModels nothing(Answer::nothing);
    const FakeModels identity(Answer::identity);
    // A null `models` means that predictions are switched off. The reference values are checked
    // apart from the entries because they follow the stored setting and not the prediction: in the
    // predicted case the text says 6200.70 and the reference stays 6100.7.
    struct Case {
        const char* name;
        std::optional<PhotoDevelopmentAdjustment> develop;
        const MLModelContext* models;
        std::vector<std::string> entries;
        bool adjusted;
        double referenceTemperature;
        double referenceTint;
        bool warned;
    };
    // Without models the tint is multiplied by 1.5 and held within ±150: 20 gives 30, 10 gives 15,
    // and -120 gives -180 and so -150. With models on it is not multiplied, even when the model
    // has no answer, so 10 stays 10. The Custom entries keep two decimals, whereas Temperature and
    // Tint are cut to integers: 6100.7 is written as 6100.70 and as 6100. An infinite temperature
    // falls back to 5500 while the reference keeps the tint of 10.
    const Case cases[] = {
        {"no develop group",
         std::nullopt,
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
         false,
         5500,
         0,
         false},
        {"disabled",
         balance(false, 4800, 20),
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  4800.00", "CustomTint =  30.00"},
         false,
         4800,
         20,
         false},
        {"disabled, tint clamped",
         balance(false, 4800, -120),
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  4800.00", "CustomTint =  -150.00"},
         false,
         4800,
         -120,
         false},
        {"disabled without a tint",
         balance(false, 4800, std::nullopt),
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
         false,
         5500,
         0,
         false},
        {"active",
         balance(true, 6100.7, 10),
         nullptr,
         {"WhiteBalance = \"Custom\"", "CustomTemperature =  6100.70", "CustomTint =  15.00",
          "Temperature =  6100", "Tint =  15"},
         true,
         6100.7,
         10,
         false},
        {"active, predicted",
         balance(true, 6100.7, 10),
         &identity,
         {"WhiteBalance = \"Custom\"", "CustomTemperature =  6200.70", "CustomTint =  11.00",
          "Temperature =  6200", "Tint =  11"},
         true,
         6100.7,
         10,
         false},
        {"active, predictions give nothing",
         balance(true, 6100.7, 10),
         &nothing,
         {"WhiteBalance = \"Custom\"", "CustomTemperature =  6100.70", "CustomTint =  10.00",
          "Temperature =  6100", "Tint =  10"},
         true,
         6100.7,
         10,
         false},
        {"active without a tint",
         balance(true, 6100.7, std::nullopt),
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
         false,
         5500,
         0,
         false},
        {"active with a temperature that is not finite",
         balance(true, inf, 10),
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
         false,
         5500,
         10,
         false},
        {"incremental",
         rgb,
         nullptr,
         {"WhiteBalance = \"Custom\"", "CustomIncrementalTemperature =  0.00",
          "CustomIncrementalTint =  0.00", "IncrementalTemperature =  0", "IncrementalTint =  0"},
         true,
         12,
         -3,
         false},
        {"incremental, predicted",
         rgb,
         &identity,
         {"WhiteBalance = \"Custom\"", "CustomIncrementalTemperature =  12.00",
          "CustomIncrementalTint =  -3.00", "IncrementalTemperature =  12", "IncrementalTint =  -3"},
         true,
         12,
         -3,
         false},
        {"incremental, predictions give nothing",
         rgb,
         &nothing,
         {"WhiteBalance = \"Custom\"", "CustomIncrementalTemperature =  0.00",
          "CustomIncrementalTint =  0.00", "IncrementalTemperature =  0", "IncrementalTint =  0"},
         true,
         12,
         -3,
         false},
        {"tristimulus",
         xyz,
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
         false,
         5500,
         0,
         true},
        {"light source",
         flash,
         nullptr,
         {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
         false,
         6333,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        // The converter takes a pointer that may be null, so an empty optional is passed as
        // nullptr. That is the "no develop group" case.
        const auto result =
            convertWhiteBalance(c.develop ? &*c.develop : nullptr, c.models != nullptr, c.models);
        EXPECT_EQ(result.entries, c.entries);
        // The returned name must agree with the `adjusted` flag: custom for an active setting that
        // could be written, as shot for everything else.
        EXPECT_EQ(result.name, c.adjusted ? WhiteBalance::custom : WhiteBalance::asShot);
        EXPECT_EQ(result.adjusted, c.adjusted);
        EXPECT_DOUBLE_EQ(result.referenceTemperature, c.referenceTemperature);
        EXPECT_DOUBLE_EQ(result.referenceTint, c.referenceTint);
        const auto records = log->records();
        const bool warned = std::any_of(records.begin(), records.end(),
                                        [](const auto& record) { return record.level == LogLevel::warning; });
        EXPECT_EQ(warned, c.warned);
        for (const auto& r : log->records())
            std::cerr << "REC " << static_cast<int>(r.level) << " " << r.message << "\n";
        if (c.warned) {
            EXPECT_EQ(log->records().back().message, "Unsupported WB model " +
                                                         wb_model::displayName(WBModel::XYZCaptureOneRAW) +
                                                         ". Using an AsShot WB setting for now.");
        }
    }

    const FakeModels throwing(Answer::throws);
    const auto active = balance(true, 6100.7, 10);
    // An exception from the white-balance model passes through the conversion; it is not turned
    // into the formula value as a missing answer would be.
    EXPECT_THROW(convertWhiteBalance(&active, true, &throwing), std::runtime_error);
    // Switched off, the model is never read.
    EXPECT_NO_THROW(convertWhiteBalance(&active, false, &throwing));
    // The one fetch belongs to the call that threw. Had the second call fetched the model too, the
    // count would be 2.
    EXPECT_EQ(throwing.calls.whiteBalance, 1);
}

// MARK: Synthesis

TEST(LightroomDevelopSynthesis, absentDevelopGroupWritesTheDefaults) {
    const FakeModels models;
    const auto stack = stackWith(std::nullopt);
    // Predictions are switched on and the models would answer, yet without a develop group there
    // is nothing to predict. The sum of fetches further down must therefore be 0.
    const auto result = synthesize(stack, {true, LRLibraryVersion::v10, &models});
    const std::string& text = result.text;
    EXPECT_EQ(
        text.rfind("s = { \n AutoLateralCA = 0,\nBlacks2012 =  0,\nCameraProfile = \"Adobe Standard\",\n", 0),
        0u);
    // The last 20 characters are exactly this ending. Whites2012 comes after WhiteBalance because
    // a small "s" sorts behind a capital "B".
    EXPECT_EQ(text.substr(text.size() - 20), ",\nWhites2012 =  0 \n}");
    // Each entry must be followed by a separator or by the closing brace. Otherwise "GrainSize =
    // 25" would also be found in an entry such as "GrainSize = 250".
    for (const auto* entry :
         {"Exposure =  0.00", "Exposure2012 =  0.00", "Contrast =  25", "Contrast2012 =  0",
          "Saturation =  0", "Vibrance =  0", "Whites2012 =  0", "ConvertToGrayscale = false",
          "GrainSize = 25", "Sharpness = 40", "LuminanceNoiseReductionContrast = 0",
          "ColorNoiseReduction = 25", "Version = \"13.1\""})
        EXPECT_TRUE(contains(text, std::string(entry) + ",\n") || contains(text, std::string(entry) + " \n}"))
            << entry;
    EXPECT_TRUE(contains(text, adobeColorLookEntry()));
    EXPECT_TRUE(contains(text, linearToneCurveEntry()));
    EXPECT_TRUE(contains(text, mediumContrastToneCurveEntry()));
    // These keys must be missing altogether, which is not the same as being written with 0. The
    // exact lookup matters, because a plain search for "Shadows" would also hit a longer key that
    // contains it.
    for (const auto* key : {"Brightness", "Shadows", "Highlights2012", "Texture", "Clarity2012",
                            "AutoGrayscaleMix", "VignetteAmount", "GrayMixerRed", "CropAngle"})
        EXPECT_EQ(entryOf(text, key), "") << key;
    EXPECT_FALSE(result.grayscale);
    // The flag is -1 when nothing counts as an adjustment and 1 when something does; there is no
    // 0.
    EXPECT_EQ(result.hasDevelopAdjustmentsEx, -1);
    EXPECT_EQ(result.whiteBalance, WhiteBalance::asShot);
    EXPECT_EQ(result.croppedWidth, "uncropped");
    EXPECT_FALSE(result.croppedHeight);
    EXPECT_EQ(models.calls.exposure + models.calls.dynamicRange + models.calls.grey + models.calls.grayMix,
              0);
    // Lightroom's reader takes it.
    EXPECT_NO_THROW(asSettings(text));
}

TEST(LightroomDevelopSynthesis, formulasSortedEntriesAndGenerations) {
    auto d = develop();
    d.light.exposure = 0.3333;
    d.light.contrast = -12.9;
    d.light.shadows = 20.5;
    d.light.highlights = -30;
    d.light.blacks = 4;
    d.light.whites = -7;
    d.effects.clarity = 10;
    const auto stack = stackWith(d);
    // The last argument marks the version as raw and gives no image size. Raw is what makes
    // Brightness 50 here; the same stack gets 0 at the end of the test, where the version is left
    // at its default.
    const auto result = synthesize(stack, {false, LRLibraryVersion::v9, nullptr}, {true, std::nullopt});
    const std::string& text = result.text;
    // Both entries are searched for as one string, with the line break in front. This proves the
    // values and also that the two stand next to each other in the sorted text.
    EXPECT_TRUE(contains(text, "\nBlacks2012 =  4,\nBrightness =  50,\n"));
    // Contrast stays at 25 whatever is stored, while Contrast2012 carries the stored -12.9 cut to
    // -12. Exposure and Shadows behave differently: there both spellings carry the stored value.
    EXPECT_TRUE(contains(text, "\nContrast =  25,\nContrast2012 =  -12,\n"));
    EXPECT_TRUE(contains(text, "\nExposure =  0.33,\nExposure2012 =  0.33,\n"));
    EXPECT_TRUE(contains(text, "\nShadows =  20,\nShadows2012 =  20,\n"));
    EXPECT_EQ(entryOf(text, "Highlights2012"), "Highlights2012 =  -30");
    EXPECT_EQ(entryOf(text, "Clarity2012"), "Clarity2012 =  10");
    EXPECT_EQ(entryOf(text, "Dehaze"), "Dehaze =  0");
    EXPECT_EQ(entryOf(text, "AutoGrayscaleMix"), "AutoGrayscaleMix = false");
    EXPECT_EQ(entryOf(text, "Version"), "Version = \"12.2\"");
    // The v9 text lacks these four keys, which the v10 defaults do contain, and has
    // AutoGrayscaleMix, which v10 lacks.
    for (const auto* key :
         {"GrainSize", "Sharpness", "LuminanceNoiseReductionContrast", "ColorNoiseReduction"})
        EXPECT_EQ(entryOf(text, key), "") << key;
    EXPECT_EQ(result.hasDevelopAdjustmentsEx, 1);
    EXPECT_EQ(entryOf(synthesize(stack, {false, LRLibraryVersion::v8, nullptr}).text, "Version"),
              "Version = \"11.3\"");
    EXPECT_EQ(entryOf(synthesize(stack, {false, LRLibraryVersion::v8, nullptr}).text, "Brightness"),
              "Brightness =  0");
}

TEST(LightroomDevelopSynthesis, modelsAndTheirFallbacks) {
    auto colour = develop();
    colour.light.exposure = 1.25;
    colour.light.contrast = 30;
    colour.light.shadows = 15;
    colour.light.blacks = -5;
    colour.color.saturation = 12;
    // Differs from `colour` only in the enabled mixer, so a changed Saturation in the result comes
    // from the grey path.
    auto grey = colour;
    grey.bwChannelMixer.isEnabled = true;
    grey.bwChannelMixer.bwColorMix = rgbMix(40, 50, 60);
    // Highlights and whites were never set in `colour`, so removing shadows and blacks leaves none
    // of the four values that call for the dynamic-range model.
    auto noDynamicRange = colour;
    noDynamicRange.light.shadows.reset();
    noDynamicRange.light.blacks.reset();

    struct Case {
        const char* name;
        PhotoDevelopmentAdjustment develop;
        Answer answer;
        std::vector<std::string> entries;
        int dynamicRangeReads;
    };
    // In the grey case Saturation comes out as 0 although 12 is stored, because a predicted grey
    // version writes no colour values. The expected count of 1 shows that the dynamic-range model
    // is fetched once and then used for all its values.
    const Case cases[] = {
        // The fakes answer their inputs: the formula values come out.
        {"colour models",
         colour,
         Answer::identity,
         {"Exposure2012 =  1.25", "Contrast2012 =  30", "Saturation =  12", "Vibrance =  0",
          "Shadows2012 =  15", "Blacks2012 =  -5"},
         1},
        // A model without an answer keeps the formula value, not 0.
        {"colour models without answers",
         colour,
         Answer::nothing,
         {"Exposure2012 =  1.25", "Contrast2012 =  30", "Saturation =  12", "Shadows2012 =  15",
          "Blacks2012 =  -5"},
         1},
        {"grey models",
         grey,
         Answer::identity,
         {"Exposure2012 =  1.25", "Contrast2012 =  30", "Saturation =  0", "Vibrance =  0",
          "ConvertToGrayscale = true", "GrayMixerRed =  40", "GrayMixerGreen =  50", "GrayMixerBlue =  60",
          "GrayMixerAqua =  0"},
         1},
        // Without highlights, shadows, whites or blacks the dynamic-range model is not even read.
        {"no dynamic range",
         noDynamicRange,
         Answer::identity,
         {"Shadows =  0", "Shadows2012 =  0", "Highlights2012 =  0", "Blacks2012 =  0", "Whites2012 =  0"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModels models(c.answer);
        auto stack = stackWith(c.develop);
        const auto result = synthesize(stack, {true, LRLibraryVersion::v10, &models});
        for (const auto& entry : c.entries)
            EXPECT_TRUE(contains(result.text, entry)) << entry;
        EXPECT_EQ(models.calls.dynamicRange, c.dynamicRangeReads);
        EXPECT_NO_THROW(asSettings(result.text));
    }

    // Switched off, no model is read at all but the grey mix of a non-full mix.
    FakeModels models(Answer::throws);
    const auto greyStack = stackWith(grey);
    const auto off = synthesize(greyStack, {false, LRLibraryVersion::v10, &models});
    EXPECT_EQ(
        models.calls.exposure + models.calls.dynamicRange + models.calls.grey + models.calls.whiteBalance, 0);
    // An RGB mix holds only three channels and has to be turned into a full one even when
    // predictions are off. That is why a model context is passed along with the switch set to
    // false.
    EXPECT_EQ(models.calls.grayMix, 1);
    EXPECT_TRUE(contains(off.text, "GrayMixerRed =  40"));

    // Any prediction but the grey mix that throws ends the synthesis.
    const auto colourStack = stackWith(colour);
    EXPECT_THROW(synthesize(colourStack, {true, LRLibraryVersion::v10, &models}), std::runtime_error);
}

TEST(LightroomDevelopSynthesis, blackAndWhiteMixes) {
    const auto log = quor::testing::catalogLogCapture();
    auto full = develop();
    full.bwChannelMixer.isEnabled = true;
    // The values lie outside ±100 on purpose: 140 must come out as 100 and -130 as -100. The type
    // is changed to a full mix, which needs no prediction.
    ColorMix mix = rgbMix(140, 20, -130);
    mix.type = ColorMixType::FullColorMix;
    mix.cyanValue = inf;
    mix.yellowValue = notANumber;
    full.bwChannelMixer.bwColorMix = mix;
    const FakeModels models;
    const auto fullResult = synthesize(stackWith(full), {false, LRLibraryVersion::v10, &models});
    EXPECT_EQ(entryOf(fullResult.text, "GrayMixerRed"), "GrayMixerRed =  100");
    EXPECT_EQ(entryOf(fullResult.text, "GrayMixerBlue"), "GrayMixerBlue =  -100");
    // A channel that is not finite is left out instead of being clamped: an infinite cyan does not
    // become 100, its GrayMixerAqua entry is missing. A missing entry here thus differs from one
    // written as 0.
    EXPECT_EQ(entryOf(fullResult.text, "GrayMixerAqua"), "");
    EXPECT_EQ(entryOf(fullResult.text, "GrayMixerYellow"), "");
    EXPECT_TRUE(fullResult.grayscale);
    EXPECT_EQ(models.calls.grayMix, 0);
    EXPECT_TRUE(contains(fullResult.text, adobeMonochromeLookEntry()));

    auto rgb = full;
    // rgbMix sets the type back to RGBMix, so this version needs the grey mix model again.
    rgb.bwChannelMixer.bwColorMix = rgbMix(10, 20, 30);
    log->clear();
    const FakeModels failing(Answer::identity, Answer::throws);
    // A throwing grey mix does not end the synthesis, unlike the other models. The version stays
    // grey, with the monochrome look and the grey flag, and only its GrayMixer entries are
    // dropped. The failure shows up as a single error record.
    const auto failed = synthesize(stackWith(rgb), {true, LRLibraryVersion::v10, &failing});
    EXPECT_TRUE(contains(failed.text, "\nConvertToGrayscale = true,\n"));
    EXPECT_TRUE(contains(failed.text, adobeMonochromeLookEntry()));
    EXPECT_FALSE(contains(failed.text, "GrayMixer"));
    EXPECT_TRUE(failed.grayscale);
    // An ASSERT, because the next lines index the first record and must not run on an empty list.
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].level, LogLevel::error);
    // Only the beginning is compared; what follows it in the message is left open.
    EXPECT_EQ(log->records()[0].message.rfind("Unexpected error thrown when predicting a color mix: ", 0),
              0u);

    // A mix that is not switched on, or no mix, leaves the version in colour.
    auto off = full;
    // The mix itself stays in place, so this shows that the switch alone decides between grey and
    // colour.
    off.bwChannelMixer.isEnabled = false;
    const auto colour = synthesize(stackWith(off), {false, LRLibraryVersion::v10, nullptr});
    EXPECT_FALSE(colour.grayscale);
    EXPECT_TRUE(contains(colour.text, "\nConvertToGrayscale = false,\n"));
    EXPECT_FALSE(contains(colour.text, "GrayMixer"));
}

TEST(LightroomDevelopSynthesis, curvesAndVignettes) {
    auto d = develop();
    d.curves.isEnabled = true;
    // Coordinates are multiplied by 255 and cut: 0.1 gives 25.5 and so 25, 0.5 gives 127.5 and so
    // 127, 0.6 gives 153. Rounding to the nearest would give 128 for the middle point.
    d.curves.rgbCurve = CurvePoints{{0, 0.1, false}, {0.5, 0.6, false}, {1, 1, false}};
    // Starts at 0.5, unlike the RGB curve, so it would show in the expected points if it took that
    // curve's place.
    d.curves.lumaCurve = CurvePoints{{0, 0.5, false}, {1, 1, false}};
    d.devignetting = Devignetting{true, std::nullopt, std::nullopt};
    const auto curved = synthesize(stackWith(d), {false, LRLibraryVersion::v10, nullptr});
    EXPECT_EQ(entryOf(curved.text, "ToneCurveName2012"), "ToneCurveName2012 = \"Custom\"");
    EXPECT_TRUE(contains(curved.text, "\nToneCurvePV2012 = { 0,\n25,\n127,\n153,\n255,\n255 },\n"));
    // A custom curve replaces the whole linear block. The colour channels have no curve of their
    // own here and so get no entry, not even a straight line.
    for (const auto* key : {"ToneCurvePV2012Red", "ToneCurvePV2012Green", "ToneCurvePV2012Blue"})
        EXPECT_EQ(entryOf(curved.text, key), "") << key;
    EXPECT_FALSE(contains(curved.text, "\"Linear\""));
    // An enabled correction without values still writes both entries, with 0 and 50 as defaults,
    // and it sets the adjustment flag along with the curve.
    EXPECT_EQ(entryOf(curved.text, "VignetteAmount"), "VignetteAmount =  0");
    EXPECT_EQ(entryOf(curved.text, "VignetteMidpoint"), "VignetteMidpoint =  50");
    EXPECT_EQ(curved.hasDevelopAdjustmentsEx, 1);

    const struct {
        VignettingType type;
        const char* style;
    } styles[] = {{VignettingType::HighlightPriority, "PostCropVignetteStyle =  1"},
                  {VignettingType::ColorPriority, "PostCropVignetteStyle =  2"},
                  {VignettingType::PaintOverlay, "PostCropVignetteStyle =  3"},
                  {VignettingType::AppDefault, "PostCropVignetteStyle =  1"}};
    for (const auto& c : styles) {
        auto v = develop();
        // Midpoint and roundness are left empty to show their defaults of 50 and 0. The amount of
        // -20.7 is cut to -20, and the feather of 10 arrives unchanged. AppDefault writes the same
        // style number as HighlightPriority.
        v.vignetting = CreativeVignetting{true, -20.7, std::nullopt, 10, std::nullopt, 80, c.type};
        const auto text = synthesize(stackWith(v), {false, LRLibraryVersion::v10, nullptr}).text;
        EXPECT_EQ(entryOf(text, "PostCropVignetteStyle"), c.style);
        EXPECT_EQ(entryOf(text, "PostCropVignetteAmount"), "PostCropVignetteAmount =  -20");
        EXPECT_EQ(entryOf(text, "PostCropVignetteMidpoint"), "PostCropVignetteMidpoint =  50");
        EXPECT_EQ(entryOf(text, "PostCropVignetteFeather"), "PostCropVignetteFeather =  10");
        EXPECT_EQ(entryOf(text, "PostCropVignetteRoundness"), "PostCropVignetteRoundness =  0");
    }
    auto disabled = develop();
    disabled.vignetting = CreativeVignetting{false, -20, 50, 50, 0, 0, VignettingType::ColorPriority};
    // The search for the bare word covers the lens keys as well as the post-crop keys, so a
    // disabled vignette must leave no trace of either.
    EXPECT_FALSE(contains(synthesize(stackWith(disabled), {}).text, "Vignette"));
}

TEST(LightroomDevelopSynthesis, countingDevelopAdjustments) {
    // Starts each case from an empty develop group and applies one change, so the flag depends on
    // that change alone.
    const auto with = [](auto change) {
        auto d = develop();
        change(d);
        return d;
    };
    struct Case {
        const char* name;
        std::optional<PhotoDevelopmentAdjustment> develop;
        std::optional<CropAdjustment> crop;
        int expected;
    };
    // What counts is an effect, not the mere presence of a value. An exposure of 0, a NaN, a curve
    // running straight from 0 to 1 and a bent but disabled curve all leave -1. Brightness is left
    // out of the count even at 30, while a vibrance of -5 or a texture of 1 is enough for 1. An
    // enabled crop counts without any develop value.
    const Case cases[] = {
        {"nothing", develop(), std::nullopt, -1},
        {"an enabled crop", develop(),
         CropAdjustment(CatalogType::Aperture, true, false, {100, 100}, {50, 50}, {0, 0}, 0), 1},
        {"exposure 0 only", with([](auto& d) { d.light.exposure = 0.0; }), std::nullopt, -1},
        {"brightness does not count", with([](auto& d) { d.light.brightness = 30.0; }), std::nullopt, -1},
        {"midcontrast", with([](auto& d) { d.light.midcontrast = 5.0; }), std::nullopt, 1},
        {"vibrance", with([](auto& d) { d.color.vibrance = -5.0; }), std::nullopt, 1},
        {"texture", with([](auto& d) { d.effects.texture = 1.0; }), std::nullopt, 1},
        {"an exposure that is not finite", with([](auto& d) { d.light.exposure = notANumber; }), std::nullopt,
         -1},
        {"an identity curve", with([](auto& d) {
             d.curves.isEnabled = true;
             d.curves.redCurve = CurvePoints{{0, 0, false}, {1, 1, false}};
         }),
         std::nullopt, -1},
        {"a disabled curve", with([](auto& d) {
             d.curves.redCurve = CurvePoints{{0, 0.2, false}, {1, 1, false}};
         }),
         std::nullopt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoredAdjustmentStack stack = stackWith(c.develop);
        stack._cropAdjustment = c.crop;
        EXPECT_EQ(synthesize(stack, {}).hasDevelopAdjustmentsEx, c.expected);
    }
}

// MARK: Reading the texts back

namespace {

// The switch and the library version are drawn together with the stack, so one seed covers
// combinations of all three.
struct Generated {
    StoredAdjustmentStack stack;
    bool useModels = false;
    LRLibraryVersion version = LRLibraryVersion::v10;
};

// All randomness comes from the one generator passed in, so the stacks of later rounds depend on
// every draw before them. Adding, removing or moving a draw changes the cases that follow.
Generated generatedStack(std::mt19937_64& random) {
    const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // Leaves about three values in ten unset, so that missing fields are tested along with stored
    // ones.
    const auto maybe = [&](double low, double high) -> std::optional<double> {
        return chance(0.7) ? std::optional<double>(uniform(low, high)) : std::nullopt;
    };
    Generated g;
    g.useModels = chance(0.5);
    g.version = std::array{LRLibraryVersion::v10, LRLibraryVersion::v9, LRLibraryVersion::v8}[random() % 3];
    g.stack._originalImageIsRaw = chance(0.5);
    if (chance(0.85)) {
        auto d = develop();
        d.light.exposure = maybe(-5, 5);
        d.light.contrast = maybe(-100, 100);
        d.light.brightness = maybe(-100, 100);
        d.light.highlights = maybe(-100, 100);
        d.light.midcontrast = maybe(-100, 100);
        d.light.shadows = maybe(-100, 100);
        d.light.blacks = maybe(-100, 100);
        d.light.whites = maybe(-100, 100);
        d.color.saturation = maybe(-100, 100);
        d.color.vibrance = maybe(-100, 100);
        d.effects.clarity = maybe(-100, 100);
        d.effects.dehaze = maybe(-100, 100);
        d.effects.texture = maybe(-100, 100);
        // Temperature and tint are always set together here. The tint reaches ±150, so the factor
        // of 1.5 often pushes it past the limit and the clamping is tested as well.
        if (chance(0.6)) {
            d.color.wb.isEnabled = chance(0.7);
            d.color.wb.whiteBalance = WhiteBalance::custom;
            d.color.wb.setTemperature(uniform(2000, 50000));
            d.color.wb.setTint(uniform(-150, 150));
        }
        if (chance(0.4)) {
            d.bwChannelMixer.isEnabled = chance(0.8);
            // Twice the range that can be written, so that about half of the channel values have
            // to be clamped.
            ColorMix mix = rgbMix(uniform(-200, 200), uniform(-200, 200), uniform(-200, 200));
            if (chance(0.5)) {
                mix.type = ColorMixType::FullColorMix;
                mix.cyanValue = uniform(-200, 200);
                mix.magentaValue = uniform(-200, 200);
            }
            d.bwChannelMixer.bwColorMix = mix;
        }
        if (chance(0.5)) {
            d.curves.isEnabled = chance(0.8);
            std::vector<CurvePoint> points;
            double x = 0;
            // The first point is always at 0, so the curve is never empty, and each step of at
            // least 0.05 keeps x rising. The last point need not lie at 1.
            while (x <= 1) {
                points.push_back({x, uniform(0, 1), false});
                x += uniform(0.05, 0.5);
            }
            d.curves.rgbCurve = CurvePoints(points);
            if (chance(0.5))
                d.curves.redCurve = CurvePoints(points);
        }
        if (chance(0.4))
            d.vignetting = CreativeVignetting{chance(0.8),
                                              maybe(-100, 100),
                                              maybe(0, 100),
                                              maybe(0, 100),
                                              maybe(-100, 100),
                                              std::nullopt,
                                              VignettingType::ColorPriority};
        if (chance(0.4))
            d.devignetting = Devignetting{chance(0.8), maybe(-100, 100), maybe(0, 100)};
        g.stack._developAdjustment = d;
    }
    const Size frame{uniform(500, 9000), uniform(500, 9000)};
    if (chance(0.5)) {
        // The size is at least 1 and at most the frame, and the origin is limited to the space
        // left over, so the crop lies inside the frame. As the frame itself is at least 500 each
        // way, the warnings for empty frames do not arise.
        const Size size{uniform(1, frame.width), uniform(1, frame.height)};
        const Point origin{uniform(0, frame.width - size.width), uniform(0, frame.height - size.height)};
        g.stack._cropAdjustment =
            CropAdjustment(CatalogType::Aperture, chance(0.8), false, frame, size, origin, 0);
    }
    if (chance(0.5))
        g.stack._straightenAdjustment =
            StraightenAdjustment(CatalogType::Aperture, chance(0.8), uniform(-45, 45));
    // Set for each stack, because a straighten without a crop can only be converted when the
    // master's size is known.
    g.stack._originalImageSize = frame;
    return g;
}

double number(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        // Records the failure and carries on instead of throwing, so the remaining comparisons of
        // the round still run and the missing key is named.
        ADD_FAILURE() << "no number under " << key;
        return notANumber;
    }
    return found->get<double>();
}

} // namespace

TEST(LightroomDevelopSynthesis, generatedTextsReadBackToTheirValues) {
    const auto log = quor::testing::catalogLogCapture();
    // The seed fixes the sequence of the engine. The standard does not prescribe how the
    // distributions use it, so a failing round number points to the same stack only with the same
    // standard library.
    std::mt19937_64 random(20261218);
    const EyeMLModelContext identity(CatalogType::Aperture);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const Generated g = generatedStack(random);
        const DevelopSynthesisVersion version{g.stack._originalImageIsRaw, g.stack._originalImageSize};
        // The context is passed even when predictions are off, since an RGB mix needs the grey mix
        // model in either case. The expected values below are the stored ones, because the models
        // of this context hand their inputs back.
        const auto result = synthesizeDevelopSettings(g.stack, version, {g.useModels, g.version, &identity});
        nlohmann::json object;
        // `object` is declared outside the macro, whose statement has a scope of its own. ASSERT
        // ends the test here, as the later comparisons make no sense without a parsed text.
        ASSERT_NO_THROW(object = parseDevelopText(result.text)) << result.text;
        ASSERT_NO_THROW(asSettings(result.text)) << result.text;

        const auto& d = g.stack._developAdjustment;
        const bool grey = d && d->bwChannelMixer.isEnabled && d->bwChannelMixer.bwColorMix;
        // Reads a field of the light group through a member pointer and gives 0 both for an unset
        // field and for a missing group, since the keys compared this way are written in either
        // case.
        const auto value = [&](std::optional<double> PhotoDevelopmentAdjustment::Light::*field) {
            return d ? ((d->light).*field).value_or(0) : 0.0;
        };
        // Half of the last written decimal, plus a little for the binary representation.
        const double twoDecimals = 0.005 + 1e-9;
        EXPECT_NEAR(number(object, "Exposure2012"), value(&PhotoDevelopmentAdjustment::Light::exposure),
                    twoDecimals);
        EXPECT_EQ(number(object, "Exposure"), number(object, "Exposure2012"));
        EXPECT_EQ(number(object, "Contrast"), 25);
        // Integers are cut, not rounded. A stored -0.4 truncates to -0.0, which still equals the 0
        // read back.
        EXPECT_EQ(number(object, "Contrast2012"),
                  std::trunc(value(&PhotoDevelopmentAdjustment::Light::contrast)));
        EXPECT_EQ(number(object, "Blacks2012"),
                  std::trunc(value(&PhotoDevelopmentAdjustment::Light::blacks)));
        EXPECT_EQ(number(object, "Whites2012"),
                  std::trunc(value(&PhotoDevelopmentAdjustment::Light::whites)));
        // Colour values are dropped only when the version is grey and predictions are on. A grey
        // version without predictions keeps its stored saturation and vibrance.
        const bool colourValues = d && !(grey && g.useModels);
        EXPECT_EQ(number(object, "Saturation"),
                  colourValues ? std::trunc(d->color.saturation.value_or(0)) : 0);
        EXPECT_EQ(number(object, "Vibrance"), colourValues ? std::trunc(d->color.vibrance.value_or(0)) : 0);
        EXPECT_EQ(object["ConvertToGrayscale"].get<bool>(), grey);
        EXPECT_EQ(result.grayscale, grey);
        EXPECT_EQ(object.contains("GrainSize"), g.version == LRLibraryVersion::v10);
        EXPECT_EQ(object.contains("AutoGrayscaleMix"), g.version != LRLibraryVersion::v10);
        EXPECT_EQ(object["Version"], cameraRawVersion(g.version));

        // Several keys checked here, such as Brightness and Texture, are not written at all
        // without a develop group.
        if (d) {
            const bool dynamicRange = d->light.hasHighlightsMidcontrastOrShadows();
            // With predictions on, shadows and highlights are expected only when the light group
            // reports highlights, midcontrast or shadows, and are 0 otherwise. With predictions
            // off the stored values are written as they are. Blacks and whites, compared above, do
            // not depend on this.
            const double shadows =
                !g.useModels || dynamicRange ? value(&PhotoDevelopmentAdjustment::Light::shadows) : 0;
            const double highlights =
                !g.useModels || dynamicRange ? value(&PhotoDevelopmentAdjustment::Light::highlights) : 0;
            EXPECT_EQ(number(object, "Shadows2012"), std::trunc(shadows));
            EXPECT_EQ(number(object, "Highlights2012"), std::trunc(highlights));
            EXPECT_EQ(number(object, "Brightness"), g.stack._originalImageIsRaw ? 50 : 0);
            EXPECT_EQ(number(object, "Clarity2012"), std::trunc(d->effects.clarity.value_or(0)));
            EXPECT_EQ(number(object, "Texture"), std::trunc(d->effects.texture.value_or(0)));

            const auto& wb = d->color.wb;
            if (wb.isEnabled && wb.hasActiveAdjustments()) {
                EXPECT_EQ(object["WhiteBalance"], "Custom");
                EXPECT_NEAR(number(object, "CustomTemperature"), *wb.temperature(), twoDecimals);
                EXPECT_EQ(number(object, "Temperature"), std::trunc(*wb.temperature()));
                // With predictions the tint is passed on unscaled. A stored 120 is expected as 120
                // with them, and as 150 without them, since 180 exceeds the limit.
                const double tint = g.useModels ? *wb.tint() : lightroomTint(*wb.tint());
                EXPECT_NEAR(number(object, "CustomTint"), tint, twoDecimals);
            } else {
                EXPECT_EQ(object["WhiteBalance"], "As Shot");
                // Asks for the exact key; CustomTemperature is still written for a version as
                // shot.
                EXPECT_FALSE(object.contains("Temperature"));
            }
            if (grey && d->bwChannelMixer.bwColorMix->type == ColorMixType::FullColorMix) {
                // Grey channels are the exception to the cutting of integers: they are clamped
                // first and then rounded, so 40.6 gives 41. RGB mixes are not compared here,
                // because their channels pass through the model.
                EXPECT_EQ(number(object, "GrayMixerRed"),
                          std::nearbyint(std::clamp(d->bwChannelMixer.bwColorMix->redValue, -100.0, 100.0)));
            }
            if (d->curves.isEnabled && d->curves.rgbCurve) {
                const auto points = toneCurvePoints(result.text);
                ASSERT_TRUE(points);
                // The loop runs over the points read back, so an empty curve would pass without a
                // single comparison.
                ASSERT_FALSE(points->points().empty());
                for (std::size_t index = 0; index < points->size(); ++index)
                    EXPECT_NEAR((*points)[index].y, (*d->curves.rgbCurve)[index].y, 1.0 / 255 + 1e-9);
            }
            if (d->vignetting && d->vignetting->isEnabled) {
                EXPECT_EQ(number(object, "PostCropVignetteAmount"),
                          std::trunc(d->vignetting->amount.value_or(0)));
            }
        }

        const auto& crop = g.stack._cropAdjustment;
        const auto& straighten = g.stack._straightenAdjustment;
        // Half of the sixth decimal, with a small margin for binary representation.
        const double sixDecimals = 5e-7 + 1e-12;
        // Asks whether a straighten exists, not whether it is enabled, because its mere presence
        // next to a crop changes how the corners are computed. Only without one are the edges the
        // plain ratios of origin to frame.
        if (crop && crop->isEnabled && !straighten) {
            EXPECT_NEAR(number(object, "CropLeft"), crop->origin.x / crop->originalSize.width, sixDecimals);
            EXPECT_NEAR(number(object, "CropBottom"), 1 - crop->origin.y / crop->originalSize.height,
                        sixDecimals);
            EXPECT_EQ(result.croppedHeight, crop->newSize.height);
        } else if (crop && crop->isEnabled) {
            // The angle is expected even when the straighten is disabled, with its stored rotation
            // and the sign reversed.
            EXPECT_NEAR(number(object, "CropAngle"), -straighten->rotation, sixDecimals);
        } else if (straighten && straighten->isEnabled) {
            EXPECT_NEAR(number(object, "CropAngle"), -straighten->rotation, sixDecimals);
            // A straighten without a crop keeps the centred part of the image, so left and right
            // mirror each other, as 0.013810 and 0.986190 do for 2 degrees. Both numbers were
            // rounded on their own, hence twice the tolerance.
            EXPECT_NEAR(number(object, "CropRight"), 1 - number(object, "CropLeft"), 2 * sixDecimals);
            EXPECT_GT(*result.croppedHeight, 0);
        } else {
            EXPECT_FALSE(object.contains("CropLeft"));
            EXPECT_EQ(result.croppedWidth, "uncropped");
        }
        if (crop && crop->isEnabled && result.croppedHeight) {
            // The comparison is exact although the stored width is a random fraction, so the text
            // must carry enough digits to give back the same double. The ".0" seen in the crop
            // cases is just what a whole number looks like.
            EXPECT_EQ(std::stod(result.croppedWidth), crop->newSize.width);
        }
    }
}

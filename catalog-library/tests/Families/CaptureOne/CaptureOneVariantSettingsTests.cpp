// The develop settings of a variant's layers and its three white-balance texts, without a database.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneValueTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneVariantRows.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Model/Adjustments/MappingModelFiles.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "raw-bridge/LibRawWhiteBalance.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace quor {
namespace {

using namespace capture_one_rows;
using testing::ModelRoot;
using testing::SourceMaster;
using testing::SourceVersion;
using testing::StoredAdjustmentStack;

// Held as a std::string so it can be placed in the expected texts and compared with optional
// strings.
const std::string neutral(kNeutralWhiteBalance);

} // namespace

namespace capture_one_rows {
// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to be declared
// here and not in the unnamed namespace, which is closed above and opened again below for this
// reason.
void PrintTo(const WhiteBalanceTexts& texts, std::ostream* out) {
    *out << texts.adjustment.value_or("none") << " | " << texts.defaultLayer.value_or("none") << " | "
         << texts.combined.value_or("none");
}
} // namespace capture_one_rows

namespace {
const std::string fallback(kFallbackWhiteBalance);

// Holds the sources for one set of layer settings. Changes made to the master or the EXIF stay for
// later calls, while of() replaces the version's adjustments each time, so one object can serve
// several cases.
struct Settings {
    std::shared_ptr<SourceMaster> master = std::make_shared<SourceMaster>("M", "a.jpg", "JPEG");
    std::shared_ptr<SourceVersion> version = std::make_shared<SourceVersion>("V", "M");
    std::shared_ptr<const EXIF> exif;

    // An empty change means no develop adjustment at all, which is not the same as a develop
    // adjustment left at its defaults. The stack change is applied last and can add a flip or a
    // crop beside the develop settings.
    VariantLayerSettings of(const std::function<void(PhotoDevelopmentAdjustment&)>& change,
                            bool isPreview = false,
                            const std::function<void(StoredAdjustmentStack&)>& stackChange = {}) {
        auto stack = std::make_shared<StoredAdjustmentStack>();
        if (change) {
            PhotoDevelopmentAdjustment develop(CatalogType::Aperture);
            change(develop);
            stack->_developAdjustment = develop;
        }
        if (stackChange)
            stackChange(*stack);
        version->_adjustments = stack;
        // A new context for each call, so nothing it may keep from one case can reach the next.
        // The false at the end leaves out the model refinement, which has its own test below.
        CaptureOneTaskContext context(CatalogType::Aperture, CaptureOneLibraryVersion::v21,
                                      std::make_shared<GenericEntityGenerator>(), "", false);
        return variantLayerSettings(context, *version, *master, exif, isPreview);
    }
};

// Brightness and contrast are halved, 30 to 15 and -40 to -20. The other values are only limited:
// exposure 6 to 4, highlights -150 to -100, shadows 120 and saturation 250 to 100.
TEST(CaptureOneVariantSettings, tonesAreScaledAndClampedFromEnabledGroupsOnly) {
    Settings make;
    const auto s = make.of([](auto& d) {
        d.light.exposure = 6;
        d.light.brightness = 30;
        d.light.contrast = -40;
        d.light.highlights = -150;
        d.light.shadows = 120;
        d.color.saturation = 250;
    });
    EXPECT_FALSE(s.tonesNeutral);
    EXPECT_EQ(s.exposure, 4);
    EXPECT_EQ(s.brightness, 15);
    EXPECT_EQ(s.contrast, -20);
    EXPECT_EQ(s.highlightRecovery, -100);
    EXPECT_EQ(s.shadowRecovery, 100);
    EXPECT_EQ(s.saturation, 100);

    // With the light group off its values read as 0, although exposure 2 and whites 30 are set.
    const auto off = make.of([](auto& d) {
        d.light.isEnabled = false;
        d.light.exposure = 2;
        d.light.whites = 30;
        d.color.saturation = 12;
    });
    EXPECT_EQ(off.exposure, 0);
    EXPECT_EQ(off.whiteRecovery, 0);
    EXPECT_EQ(off.saturation, 12) << "the colour group has its own switch";

    // With a preview the values are computed but carry nothing, and neither do curves or geometry.
    const auto preview = make.of(
        [](auto& d) {
            // Each group set here would show in the result without the preview flag, so the empty
            // fields below come from the flag and not from missing input.
            d.light.exposure = 1;
            d.bwChannelMixer.isEnabled = true;
            d.curves.isEnabled = true;
            d.curves.lumaCurve = CurvePoints{{0, 0, false}, {0.5, 0.7, false}, {1, 1, false}};
            d.details.isEnabled = true;
            d.details.sharpening = 25;
        },
        true,
        [](auto& stack) {
            stack._flipAdjustment = FlipAdjustment();
            stack._flipAdjustment->isEnabled = true;
            stack._flipAdjustment->type = FlipType::FlipBoth;
        });
    // The exposure still holds 1, so tonesNeutral is what tells that the tones do not count. A
    // reader of the settings cannot judge by the values alone.
    EXPECT_TRUE(preview.tonesNeutral);
    EXPECT_EQ(preview.exposure, 1);
    EXPECT_FALSE(preview.bwEnabled);
    EXPECT_FALSE(preview.curvesActive);
    EXPECT_EQ(preview.gradationCurveY, std::nullopt);
    EXPECT_EQ(preview.flip, std::nullopt);
    // Without develop settings this triple is empty, so an amount of 140 shows that the sharpening
    // of 25 was worked out in spite of the preview.
    EXPECT_EQ(preview.sharpeningAdjustment.amount, 140.0f) << "sharpening does not look at the preview flag";
}

TEST(CaptureOneVariantSettings, withoutDevelopSettingsEverythingIsAtItsDefault) {
    Settings make;
    // Set by hand because of() puts a stack in place even when it has no change to make. This is
    // the case of a version with no adjustments whatsoever.
    make.version->_adjustments = nullptr;
    CaptureOneTaskContext context(CatalogType::Aperture, CaptureOneLibraryVersion::v21,
                                  std::make_shared<GenericEntityGenerator>(), "", false);
    const auto s = variantLayerSettings(context, *make.version, *make.master, nullptr, false);
    EXPECT_TRUE(s.tonesNeutral);
    EXPECT_EQ(s.exposure, 0);
    EXPECT_FALSE(s.bwEnabled);
    // Absent rather than 0: the grey mix has no values of its own when no develop settings exist.
    EXPECT_EQ(s.bwRed, std::nullopt);
    EXPECT_FALSE(s.curvesActive);
    EXPECT_EQ(s.levelsShadow, std::nullopt);
    EXPECT_EQ(s.lensVignetting, std::nullopt);
    EXPECT_EQ(s.crop, std::nullopt);
    // Only the adjustment triple is empty. The default and combined layers still get 140, 0.8 and
    // 1, so the usual sharpening applies although nothing was adjusted.
    EXPECT_EQ(s.sharpeningAdjustment, SharpeningTriple{});
    EXPECT_EQ(s.sharpeningCombined, (SharpeningTriple{140.0f, 0.8f, 1.0f}));
    EXPECT_EQ(s.sharpeningDefault, (SharpeningTriple{140.0f, 0.8f, 1.0f}));
    // With no white balance set, the adjustment layer gets no text. The default layer of this JPEG
    // master gets the neutral one.
    EXPECT_EQ(s.whiteBalanceAdjustment, std::nullopt);
    EXPECT_EQ(s.whiteBalanceDefault, neutral);
}

TEST(CaptureOneVariantSettings, sharpeningVignettingCurvesAndBlackAndWhite) {
    Settings make;
    struct Case {
        std::optional<double> sharpening, radius;
        SharpeningTriple expected;
    };
    // An amount of 500 is limited to 1000 after scaling, and a missing radius becomes 0.8. A
    // missing amount with a radius gives amount 0, not the default of 140.
    const Case sharpening[] = {
        {25, 30, {140.0f, 2.5f, 1.0f}},
        {500, std::nullopt, {1000.0f, 0.8f, 1.0f}},
        {std::nullopt, 15, {0.0f, 1.35f, 1.0f}},
    };
    for (const auto& c : sharpening) {
        const auto s = make.of([&](auto& d) {
            d.details.isEnabled = true;
            d.details.sharpening = c.sharpening;
            d.details.sharpeningRadius = c.radius;
        });
        // With sharpening switched on, the adjustment and combined layers carry the same triple.
        EXPECT_EQ(s.sharpeningAdjustment, c.expected);
        EXPECT_EQ(s.sharpeningCombined, c.expected);
    }
    const auto vignette = make.of([](auto& d) {
        // The vignetting is optional and has to be created before its fields can be set.
        d.vignetting = CreativeVignetting();
        d.vignetting->isEnabled = true;
        d.vignetting->amount = 20;
        d.vignetting->midpoint = 50;
    });
    EXPECT_EQ(vignette.lensVignetting, "1.000000|1|1|0");

    const auto curves = make.of([](auto& d) {
        d.curves.isEnabled = true;
        // Only the red channel has a curve. That alone makes the curves active, while
        // gradationCurve stays empty. Points are written as x,y with three decimals and joined by
        // semicolons.
        d.curves.redCurve = CurvePoints{{0, 0.1, false}, {1, 1, false}};
        d.bwChannelMixer.isEnabled = true;
        ColorMix mix;
        // Every colour has a different value, so a mix-up between channels would show in the two
        // that are checked.
        mix.redValue = 10, mix.greenValue = 20, mix.blueValue = 30, mix.cyanValue = 40;
        mix.magentaValue = 50, mix.yellowValue = 60, mix.orangeValue = 70;
        d.bwChannelMixer.bwColorMix = mix;
    });
    EXPECT_TRUE(curves.curvesActive);
    EXPECT_EQ(curves.gradationCurveRed, "0.000,0.100;1.000,1.000");
    EXPECT_EQ(curves.gradationCurve, std::nullopt);
    EXPECT_TRUE(curves.bwEnabled);
    EXPECT_EQ(curves.bwRed, 10);
    EXPECT_EQ(curves.bwYellow, 60);

    // A crop that keeps the whole frame is no crop.
    const auto whole = make.of({}, false, [](auto& stack) {
        CropAdjustment crop;
        crop.isEnabled = true;
        // Equal sizes mean that nothing is cut away. The crop sits on the stack, so it is looked
        // at even though this call passes no develop change.
        crop.originalSize = crop.newSize = Size{6000, 4000};
        stack._cropAdjustment = crop;
    });
    EXPECT_EQ(whole.crop, std::nullopt);
}

TEST(CaptureOneVariantSettings, theFileKindChoosesCurveProfileAndLensIdentifiers) {
    struct Case {
        const char* format;
        std::optional<std::string> filmCurve, iccProfile;
        bool lens;
    };
    // PSD has no film curve and uses its embedded profile, PDF has neither, and HEIC borrows the
    // JPEG names. Of these formats only TIFF and DNG set the lens identifiers.
    const Case cases[] = {
        {"PSD", std::nullopt, "EMBEDDED", false},
        {"PDF", std::nullopt, std::nullopt, false},
        {"PNG", "FileSystemPng-Auto.fcrv", "FileSystemPng-neutral.icm", false},
        {"TIFF", "FileSystemTiff-Auto.fcrv", "FileSystemTiff-neutral.icm", true},
        {"HEIC", "FileSystemJpeg-Auto.fcrv", "FileSystemJpeg-neutral.icm", false},
        {"DNG", "GenericDngFile-DNG Standard.fcrv", "GenericDngFile-Neutral.icm", true},
    };
    for (const auto& c : cases) {
        Settings make;
        make.master->_format = c.format;
        // The same camera data goes into each case, so the differences in the results come from
        // the format alone.
        auto exif = std::make_shared<EXIF>();
        exif->photo.make = "Apple";
        exif->photo.model = "iPhone 13";
        make.exif = exif;
        const auto s = make.of({});
        EXPECT_EQ(s.filmCurve, c.filmCurve) << c.format;
        EXPECT_EQ(s.iccProfile, c.iccProfile) << c.format;
        EXPECT_EQ(s.setsLensGuids, c.lens) << c.format;
    }
}

TEST(CaptureOneVariantSettings, theToneRefinementIsAllOrNothingAndTheGreyMixFallsBack) {
    const ModelRoot models;
    // Exposure answers 1.5 whatever it is given; highlights answers −140.
    models.writeLinear("AA_CO_ExposureTuri", 1.5, {});
    // The answer lies outside the allowed range on purpose: a refined value is limited too, here
    // to -100, just as the red mix of 130 below becomes 100.
    models.writeLinear("AA_CO_HighlightsTuri", -140, {});
    models.writeLinear("AA_CO_GrayMixRedTuri", 130, {});
    Settings make;
    make.version->_adjustments = [] {
        auto stack = std::make_shared<StoredAdjustmentStack>();
        PhotoDevelopmentAdjustment d(CatalogType::Aperture);
        d.light.exposure = 0.5;
        d.light.contrast = 10;
        d.light.highlights = -20;
        d.bwChannelMixer.isEnabled = true;
        ColorMix mix;
        // Green has no model file, so in the refined run it falls back to its own value, limited
        // from 250 to 100.
        mix.redValue = 10, mix.greenValue = 250;
        d.bwChannelMixer.bwColorMix = mix;
        stack->_developAdjustment = d;
        return stack;
    }();
    // Both runs use the same version and master and differ only in the folder the models are read
    // from. The true in the context turns the refinement on.
    const auto settingsWith = [&](const ModelRoot& root) {
        CaptureOneTaskContext context(CatalogType::Aperture, CaptureOneLibraryVersion::v21,
                                      std::make_shared<GenericEntityGenerator>(), "", true, root.locator());
        return variantLayerSettings(context, *make.version, *make.master, nullptr, false);
    };
    const auto refined = settingsWith(models);
    EXPECT_EQ(refined.exposure, 1.5);
    EXPECT_EQ(refined.highlightRecovery, -100);
    // A missing model is not a failure: contrast goes from 10 to 5 as it would without models, and
    // the refined exposure and highlights are kept.
    EXPECT_EQ(refined.contrast, 5) << "no contrast model: its source value, halved";
    EXPECT_EQ(refined.bwRed, 100);
    EXPECT_EQ(refined.bwGreen, 100) << "its own value, clamped";

    // A failing contrast model keeps every unrefined value, exposure and highlights included.
    const ModelRoot failing;
    // The same working exposure and highlights models as before, so their answers are lost only
    // because the contrast model beside them fails.
    failing.writeLinear("AA_CO_ExposureTuri", 1.5, {});
    failing.writeLinear("AA_CO_HighlightsTuri", -140, {});
    // With inputs of 1 the two large terms already add up to 2e308, beyond the largest double of
    // about 1.8e308, so the model cannot give a finite answer.
    failing.writeLinear("AA_CO_ContrastTuri", 0, {0, 0, 1e308, 1e308});
    failing.writeLinear("AA_CO_GrayMixRedTuri", 0, {1e308, 1e308});
    const auto unrefined = settingsWith(failing);
    EXPECT_EQ(unrefined.exposure, 0.5);
    EXPECT_EQ(unrefined.highlightRecovery, -20);
    EXPECT_EQ(unrefined.contrast, 5);
    // The failing red model leaves red at 10, and green is then not limited either, so the
    // fallback covers the grey mix as a whole.
    EXPECT_EQ(unrefined.bwRed, 10);
    EXPECT_EQ(unrefined.bwGreen, 250) << "unrefined values are not clamped";
}

// A white-balance model with set answers; `fails` makes every requirement throw.
class FakeWhiteBalance final : public WhiteBalanceMLModel {
public:
    bool fails = false;
    // An empty value stands for a model that runs but gives nothing, which the code under test has
    // to treat apart from one that throws.
    std::optional<double> x, z;
    // All six tri methods go through here, so a case need not know which of them its file type
    // asks: X questions get x, Z questions get z.
    std::optional<double> answer(std::optional<double> value) const {
        if (fails)
            throw PredictionError("the model gave up");
        return value;
    }
    // The temperature and tint methods are fixed at 0 and do not throw even when fails is set, so
    // a failure in a case can only come from the tri methods.
    std::optional<double> temperature(double, double, double) const override { return 0; }
    std::optional<double> tint(double, double, double) const override { return 0; }
    std::optional<double> nRGBTemperature(double, double, double, double, double) const override { return 0; }
    std::optional<double> nRGBTint(double, double, double, double, double) const override { return 0; }
    std::optional<double> triX(CameraMake, double, double, double) const override { return answer(x); }
    std::optional<double> triZ(CameraMake, double, double, double) const override { return answer(z); }
    std::optional<double> triXInc(double, double, double) const override { return answer(x); }
    std::optional<double> triZInc(double, double, double) const override { return answer(z); }
    std::optional<double> triXCorr(CameraMake, double, double, double) const override { return answer(x); }
    std::optional<double> triZCorr(CameraMake, double, double, double) const override { return answer(z); }
};

// Walks through the file types, with and without a change, and with a model that answers, gives
// nothing or throws. Each case compares the texts of all three layers at once.
TEST(CaptureOneVariantWhiteBalance, everyBranch) {
    const std::string asShot = "0.500000;1.000000;0.700000";
    struct Case {
        const char* name;
        ImageType type;
        std::function<void(PhotoDevelopmentAdjustment::WB&)> wb; // empty: no develop adjustment
        bool fails;
        std::optional<double> x, z;
        WhiteBalanceTexts expected;
        // Last and defaulted, so only the preview case has to name it.
        bool isPreview = false;
    };
    const auto temperature = [](std::optional<double> t, std::optional<double> tint) {
        return [=](PhotoDevelopmentAdjustment::WB& wb) {
            wb.isEnabled = true;
            // Custom is what makes the values count. The raw case named as shot sets a temperature
            // of 7000 and a tint of 5 without it, and still keeps the as-shot text with nothing on
            // the adjustment layer.
            wb.whiteBalance = WhiteBalance::custom;
            wb.setTemperature(t);
            wb.setTint(tint);
        };
    };
    // Builds the expected text with the same conversion the code relies on. These cases therefore
    // check that the temperature and tint route was chosen, not the arithmetic behind it.
    const auto locus = [](double t, double tint) {
        const auto c = locusXYZFromTint(t, tint);
        return std::optional<std::string>(*normalizedTripletText({c->X(), c->Y(), c->Z()}));
    };
    // The expected texts stand in the order adjustment, default, combined. JPEG and PNG use the
    // neutral text whenever the model fails or gives nothing. TIFF and DNG fall back to the
    // temperature and tint. Without a tint, TIFF takes the fallback text and a failing DNG
    // prediction the as-shot one.
    const std::vector<Case> cases{
        {"JPEG, no develop", ImageType::JPG, {}, false, 0.9, 1.1, {std::nullopt, neutral, neutral}},
        {"JPEG, nothing changed",
         ImageType::JPG,
         [](auto& wb) {
             // Values alone are no change here: the group is not switched on and custom is not
             // chosen, so the models' 0.9 and 1.1 must not appear.
             wb.setTemperature(5000);
             wb.setTint(0);
         },
         false,
         0.9,
         1.1,
         {std::nullopt, neutral, neutral}},
        {"JPEG, incremental change",
         ImageType::JPG,
         temperature(5500, 10),
         false,
         0.9,
         1.1,
         {std::string("0.900000;1.000000;1.100000"), neutral, std::string("0.900000;1.000000;1.100000")}},
        {"PNG, the incremental model fails",
         ImageType::PNG,
         temperature(5500, 10),
         true,
         0.9,
         1.1,
         {neutral, neutral, neutral}},
        {"JPEG, the model gives nothing",
         ImageType::JPG,
         temperature(5500, 10),
         false,
         std::nullopt,
         1.1,
         {neutral, neutral, neutral}},
        {"a preview",
         ImageType::RAW,
         temperature(5500, 10),
         false,
         0.9,
         1.1,
         {std::nullopt, neutral, neutral},
         true},
        {"raw, no develop", ImageType::RAW, {}, false, 0.9, 1.1, {std::nullopt, asShot, asShot}},
        {"raw, as shot",
         ImageType::RAW,
         [](auto& wb) {
             wb.isEnabled = true;
             wb.setTemperature(7000);
             wb.setTint(5);
         },
         false,
         0.9,
         1.1,
         {std::nullopt, asShot, asShot}},
        {"TIFF without tint",
         ImageType::TIFF,
         temperature(6000, std::nullopt),
         false,
         0.9,
         1.1,
         {fallback, asShot, fallback}},
        {"TIFF",
         ImageType::TIFF,
         temperature(6000, 9),
         false,
         0.9,
         1.1,
         {locus(6000, 9), asShot, locus(6000, 9)}},
        {"DNG prediction",
         ImageType::DNG,
         temperature(6000, 9),
         false,
         0.8,
         1.2,
         {std::string("0.800000;1.000000;1.200000"), asShot, std::string("0.800000;1.000000;1.200000")}},
        {"DNG prediction fails",
         ImageType::DNG,
         temperature(6000, 9),
         true,
         0.8,
         1.2,
         {locus(6000, 9), asShot, locus(6000, 9)}},
        {"DNG prediction gives nothing",
         ImageType::DNG,
         temperature(6000, 9),
         false,
         std::nullopt,
         1.2,
         {locus(6000, 9), asShot, locus(6000, 9)}},
        {"DNG prediction fails without tint",
         ImageType::DNG,
         temperature(6000, std::nullopt),
         true,
         0.8,
         1.2,
         {asShot, asShot, asShot}},
    };
    for (const auto& c : cases) {
        FakeWhiteBalance model;
        model.fails = c.fails;
        model.x = c.x;
        model.z = c.z;
        std::optional<PhotoDevelopmentAdjustment> dev;
        if (c.wb) {
            // Created only when the case has a white balance, so a case without one passes a null
            // develop pointer further down.
            dev.emplace(CatalogType::Aperture);
            c.wb(dev->color.wb);
        }
        WhiteBalanceInputs inputs;
        inputs.type = c.type;
        inputs.isPreview = c.isPreview;
        // Points into dev, which lives until the end of the iteration and so outlasts the call
        // below.
        inputs.dev = dev ? &*dev : nullptr;
        inputs.masterPath = "/nowhere/a.dng";
        int asked = 0;
        // The as-shot text is handed over as a function, so it is fetched only when a branch needs
        // it. Only the first model is supplied; the other two are null.
        const auto texts = variantWhiteBalance(inputs, WhiteBalanceModels{&model, nullptr, nullptr}, [&] {
            ++asked;
            return asShot;
        });
        EXPECT_EQ(texts, c.expected) << c.name;
        // Fetching the text can mean reading the raw file, so it may happen once at most, and not
        // at all for JPEG, PNG or a preview. TIFF counts as raw-like here, since its default layer
        // needs the as-shot text.
        EXPECT_LE(asked, isRawLike(c.type) && !c.isPreview ? 1 : 0) << c.name;
    }
}

// Raw readings with set answers, counting what they were asked.
class FakeRawReading final : public CaptureOneRawReading {
public:
    // Inside this class the name hides the neutral text declared at the top of the file.
    std::optional<std::vector<float>> neutral;
    // Two levels of absence: an empty optional means the file could not be opened, while a WbCoeff
    // holding nothing means it was opened but has no preset.
    std::optional<WbCoeff> preset;
    std::optional<XYZColor> fileWhite;
    // Counts the two readings that take a file path. The white point further down is answered
    // without being counted.
    mutable int reads = 0;
    std::optional<std::vector<float>> asShotNeutral(const std::string&) const override {
        ++reads;
        return neutral;
    }
    std::optional<WbCoeff> presetCoefficients(const std::string&, std::int64_t) const override {
        ++reads;
        return preset;
    }
    std::optional<XYZColor> rawFileWhitePoint(const MasterDefinition&) const override { return fileWhite; }
};

TEST(CaptureOneVariantWhiteBalance, theAsShotTextTakesTheFirstSourceThatAnswers) {
    // Shared by the cases that have a light source; the others pass a null pointer instead of a
    // develop adjustment.
    const auto daylight = [] {
        PhotoDevelopmentAdjustment d(CatalogType::Aperture);
        d.cameraWB.lightSource = EXIFLightSource::Daylight;
        return d;
    }();
    const auto daylightLocus = [] {
        // A daylight light source is expected to give the point for 5200 with no tint.
        const auto c = locusXYZFromTint(5200.0, 0.0);
        return *normalizedTripletText({c->X(), c->Y(), c->Z()});
    }();
    struct Case {
        const char* name;
        bool stored, path, lightSource;
        std::optional<std::vector<float>> neutral;
        std::optional<WbCoeff> preset;
        std::optional<XYZColor> fileWhite;
        std::string expected;
    };
    // The sources are tried in this order: stored white point, three as-shot values, preset, the
    // file's white point, light source, fallback text. Earlier cases also fill later sources, so a
    // wrong order would change the text.
    const std::vector<Case> cases{
        {"stored white point",
         true,
         true,
         true,
         std::vector<float>{0.5f, 1, 0.6f},
         {},
         {},
         "0.400000;1.000000;0.800000"},
        {"three as-shot values",
         false,
         true,
         true,
         std::vector<float>{0.5f, 1, 0.6f},
         {},
         {},
         "0.500000;1.000000;0.600000"},
        {"four as-shot values go on to the preset",
         false,
         true,
         true,
         std::vector<float>{0.5f, 1, 0.6f, 1},
         WbCoeff{std::vector<float>{0.25f, 1, 0.75f, 1}},
         {},
         "0.250000;1.000000;0.750000"},
        {"LibRaw cannot open the file", false, true, true, std::nullopt, std::nullopt, {}, daylightLocus},
        {"LibRaw has no preset", false, true, true, std::nullopt, WbCoeff{std::nullopt},
         XYZColor(0.9, 1, 0.8), "0.900000;1.000000;0.800000"},
        {"no path: the light source", false, false, true, std::nullopt, {}, {}, daylightLocus},
        {"nothing at all", false, false, false, std::nullopt, {}, {}, fallback},
    };
    for (const auto& c : cases) {
        // New for each case, so the count of readings starts at 0.
        FakeRawReading reading;
        reading.neutral = c.neutral;
        reading.preset = c.preset;
        reading.fileWhite = c.fileWhite;
        SourceMaster master("M", "a.cr2", "RAW");
        if (c.stored) {
            auto cct = CCT::withTemperature(5000, 0);
            // This triple is what ends up in the text, 0.4, 1 and 0.8. The temperature of 5000
            // given above plays no part in the expected result.
            cct.cam_mul_xyz = std::vector<float>{0.4f, 1, 0.8f};
            master._cct = cct;
        }
        // Without a path there is no file to ask, so the text has to come from the light source or
        // the fallback.
        if (c.path)
            master._masterPath = "/nowhere/a.cr2";
        EXPECT_EQ(asShotWhiteBalanceText(master, c.lightSource ? &daylight : nullptr, reading), c.expected)
            << c.name;
        if (c.stored) {
            // This case has a path and as-shot values as well, so a reading would have succeeded.
            // The count shows that it was not even tried.
            EXPECT_EQ(reading.reads, 0) << "a stored white point reads no file";
        }
    }
}

// Checks the small conversions behind the white-balance texts one by one, where the cases above
// see only their combined effect.
TEST(CaptureOneVariantWhiteBalance, incrementalTemperatureByModel) {
    PhotoDevelopmentAdjustment::WB wb;
    wb.setTemperature(6500);
    EXPECT_EQ(incrementalTemperature(wb), 15);
    wb.setTemperature(std::nullopt);
    // No temperature gives no increment, rather than 0, which would look like a real value.
    EXPECT_EQ(incrementalTemperature(wb), std::nullopt);
    EXPECT_EQ(lightSourceWBCode(EXIFLightSource::D65), 2);
    EXPECT_EQ(lightSourceWBCode(EXIFLightSource::DaylightFluorescent), 1);
    EXPECT_EQ(lightSourceWBCode(EXIFLightSource::Flash), 0);
    // An unknown light source still answers a temperature, so the caller has no empty case to
    // handle here.
    EXPECT_EQ(lightSourceTemperature(EXIFLightSource::Unknown), 5800);
    EXPECT_EQ(lightSourceTemperature(EXIFLightSource::D50), 3200);
}

} // namespace
} // namespace quor

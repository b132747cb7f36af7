/*
 * Pins down when a develop adjustment is on, when it changes the photo, and how it reads as text.
 * The first two answers come from the groups that adjustmentGroups() lists for the catalog kind:
 * isEnabled follows their switches, hasActiveAdjustments their contents. The lists come from the
 * catalog family rows, which one test replaces for a while to prove it. Further tests cover curve
 * comparison, curve sharing between copies, and the exact wording of descriptions and summaries.
 * In the summaries test the steps build on each other, so their order matters.
 */
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentProtocols.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

using namespace quor;

namespace {

using Develop = PhotoDevelopmentAdjustment;
using Curve = CurvePoints;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        // For the last line end is npos, and the huge count that results is cut by substr to the
        // rest of the text. Text ending in a newline therefore yields a final empty line, and
        // empty text yields one empty line, so the size checks below count those too.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

} // namespace

// Which types adopt which view, checked where they are declared.
static_assert(ImageAdjustment<CropAdjustment> && AdjustmentGroup<CropAdjustment> &&
              ConvertibleAdjustment<CropAdjustment>);
static_assert(ConvertibleAdjustment<StraightenAdjustment> && AdjustmentGroup<StraightenAdjustment>);
static_assert(ConvertibleAdjustment<FlipAdjustment> && AdjustmentGroup<FlipAdjustment>);
static_assert(ConvertibleAdjustment<Develop> && AdjustmentGroup<Develop>);
static_assert(ConvertibleAdjustment<LevelsDevelopmentAdjustment> &&
              AdjustmentGroup<LevelsDevelopmentAdjustment>);
static_assert(ConvertibleAdjustment<LocalDevelopmentAdjustment> &&
              AdjustmentGroup<LocalDevelopmentAdjustment>);
static_assert(ConvertibleAdjustment<RedEyeDevelopmentAdjustment> &&
              AdjustmentGroup<RedEyeDevelopmentAdjustment>);
static_assert(ConvertibleAdjustment<GradientBasedCorrections> && AdjustmentGroup<GradientBasedCorrections>);
static_assert(ConvertibleAdjustment<CircularGradientBasedCorrections> &&
              AdjustmentGroup<CircularGradientBasedCorrections>);
static_assert(ConvertibleAdjustment<PaintBasedCorrections> && AdjustmentGroup<PaintBasedCorrections>);
// The parts nested inside a develop adjustment can be switched and asked for activity as groups,
// but are not image adjustments in their own right. Making one satisfy ImageAdjustment by accident
// breaks the build here.
static_assert(AdjustmentGroup<Develop::Curves> && !ImageAdjustment<Develop::Curves>);
static_assert(AdjustmentGroup<Develop::Light> && !ImageAdjustment<Develop::Light>);
static_assert(AdjustmentGroup<Develop::Color> && AdjustmentGroup<Develop::Details> &&
              AdjustmentGroup<Develop::Effects>);
static_assert(AdjustmentGroup<Develop::Structure> && AdjustmentGroup<Develop::BWChannelMixer> &&
              AdjustmentGroup<Develop::WB>);
static_assert(AdjustmentGroup<CreativeVignetting> && !ImageAdjustment<CreativeVignetting>);
static_assert(AdjustmentGroup<Devignetting> && !ImageAdjustment<Devignetting>);
// Raw decoding and the camera's recorded white balance are plain data to these concepts, neither
// of them a group.
static_assert(!AdjustmentGroup<RawDecodeAdjustment> && !ImageAdjustment<RawDecodeAdjustment>);
static_assert(!AdjustmentGroup<Develop::CameraWB>);

TEST(DevelopAdjustment, aFreshAdjustmentIsOnButChangesNothing) {
    // Walks the full list of kinds, so a newly added kind is tested without touching this test.
    // The fresh state is on because light and color start switched on, and inactive because no
    // value has been set.
    for (const CatalogType kind : catalog_type::allCases()) {
        const Develop develop(kind);
        EXPECT_TRUE(develop.isEnabled()) << catalog_type::description(kind);
        EXPECT_FALSE(develop.hasActiveAdjustments()) << catalog_type::description(kind);
    }
}

TEST(DevelopAdjustment, groupActivityFollowsTheValuesNotTheSwitches) {
    struct Case {
        const char* name;
        std::function<void(Develop&)> change;
        bool active;
    };
    // Each row makes one change to a fresh adjustment and says whether that alone makes it active.
    // Zero counts as no change for exposure and vibrance, but NaN compares unequal to 0 and so
    // counts as one. A black-and-white mix counts by being present, even with zeros in it, while
    // the alternative mix does not count. Brightness and noise reduction do not make their groups
    // active by themselves.
    const std::vector<Case> cases = {
        {"brightness only", [](Develop& d) { d.light.brightness = 20; }, false},
        {"contrast", [](Develop& d) { d.light.contrast = 20; }, true},
        {"exposure 0", [](Develop& d) { d.light.exposure = 0.0; }, false},
        {"exposure NaN", [](Develop& d) { d.light.exposure = notANumber; }, true},
        {"shadows on a switched-off light group",
         [](Develop& d) {
             // The group is off, yet its shadows value still makes the adjustment active: callers
             // that care about the switch have to ask isEnabled as well.
             d.light.isEnabled = false;
             d.light.shadows = -10;
         },
         true},
        {"saturation", [](Develop& d) { d.color.saturation = 5; }, true},
        {"vibrance 0", [](Develop& d) { d.color.vibrance = 0.0; }, false},
        {"white balance",
         [](Develop& d) {
             d.color.wb.whiteBalance = WhiteBalance::daylight;
             d.color.wb.setTemperature(5500);
             d.color.wb.setTint(0);
         },
         true},
        {"structure", [](Develop& d) { d.structure.definition = 10; }, true},
        {"effects", [](Develop& d) { d.effects.dehaze = 3; }, true},
        {"identity rgb curve",
         [](Develop& d) {
             // The two end points in this order are the one form of the identity that counts as no
             // curve.
             d.curves.rgbCurve = Curve{{0, 0}, {1, 1}};
         },
         false},
        {"three-point curve on the diagonal",
         [](Develop& d) {
             // This maps each input to itself as well, but the extra point makes it active: the
             // check goes by the points, not by the shape they draw.
             d.curves.rgbCurve = Curve{{0, 0}, {0.5, 0.5}, {1, 1}};
         },
         true},
        {"reversed curve",
         [](Develop& d) {
             // The same two points as the identity, but their order matters, so this counts as a
             // change.
             d.curves.rgbCurve = Curve{{1, 1}, {0, 0}};
         },
         true},
        {"luma curve",
         [](Develop& d) {
             // The luma curve counts for activity, although isEqual, tested further down, leaves
             // it out of the comparison.
             d.curves.lumaCurve = Curve{{0, 0.1}, {1, 1}};
         },
         true},
        {"alternative mix only", [](Develop& d) { d.bwChannelMixer.altColorMix = ColorMix{}; }, false},
        {"black-and-white mix of zeros", [](Develop& d) { d.bwChannelMixer.bwColorMix = ColorMix{}; }, true},
        {"Apple Photos mix", [](Develop& d) { d.bwChannelMixer.applePhotoColorMix = ApplePhotosColorMix{}; },
         true},
        {"levels alone",
         [](Develop& d) {
             d.levels = LevelsDevelopmentAdjustment(CatalogType::Aperture);
             // The red channel's first point moves from 0 to 0.1, a real change, and the
             // adjustment still reports none: levels are not among the groups that decide
             // activity. Code that must notice levels has to look at them separately.
             d.levels->redChannel = LevelsDevelopmentAdjustment::Channel({0, 0.1}, {0.25, 0.25}, {0.5, 0.5},
                                                                         {0.75, 0.75}, {1, 1});
         },
         false},
        {"vignette",
         [](Develop& d) {
             d.vignetting = CreativeVignetting{};
             d.vignetting->amount = -20;
         },
         true},
        {"vignette of 0 with a midpoint",
         [](Develop& d) {
             d.vignetting = CreativeVignetting{};
             d.vignetting->amount = 0.0;
             // The amount decides; a midpoint has nothing to act on while the amount is 0.
             d.vignetting->midpoint = 50;
         },
         false},
        {"devignetting",
         [](Develop& d) {
             d.devignetting = Devignetting{};
             d.devignetting->amount = 30;
         },
         true},
        {"noise reduction only", [](Develop& d) { d.details.noiseReductionRadius = 2; }, false},
    };
    for (const auto& c : cases) {
        // A fresh adjustment per row keeps changes from adding up. Aperture suits the table
        // because its list holds each of the nine groups, so a false result comes from the values
        // and not from a group the kind leaves out.
        Develop develop(CatalogType::Aperture);
        c.change(develop);
        EXPECT_EQ(develop.hasActiveAdjustments(), c.active) << c.name;
    }
}

TEST(DevelopAdjustment, theGroupsThatCountDependOnTheCatalogKind) {
    const auto sharpened = [](CatalogType kind, bool defaultForApp) {
        Develop develop(kind);
        develop.details.sharpening = 40;
        // The flag marks the sharpening as the application's own default, which must not be
        // mistaken for an edit.
        develop.details.isDefaultSharpeningForApp = defaultForApp;
        return develop;
    };
    const auto clarity = [](CatalogType kind) {
        Develop develop(kind);
        develop.effects.clarity = 12;
        return develop;
    };
    const auto vignette = [](CatalogType kind) {
        Develop develop(kind);
        develop.vignetting = CreativeVignetting{};
        develop.vignetting->amount = 0.5;
        return develop;
    };
    struct Case {
        CatalogType kind;
        bool details;
        bool effects;
        bool vignette;
    };
    using K = CatalogType;
    // The columns say whether sharpening, clarity and a vignette make that kind active. Lightroom,
    // for example, leaves details out, so its sharpening of 40 goes unnoticed while its clarity of
    // 12 counts. Kinds with three times false list just light and color.
    const Case cases[] = {
        {K::Aperture, true, true, true},         {K::CaptureOne, true, true, true},
        {K::Luminar4, true, true, true},         {K::Lightroom, false, true, true},
        {K::NewApplePhotos, true, false, false}, {K::LuminarAI, false, false, false},
        {K::LuminarNeo, false, false, false},    {K::CaptureOneSession, false, false, false},
        {K::ApplePhotos, false, false, false},   {K::Unknown, false, false, false},
    };
    for (const auto& c : cases) {
        const auto name = catalog_type::description(c.kind);
        EXPECT_EQ(sharpened(c.kind, false).hasActiveAdjustments(), c.details) << name;
        EXPECT_FALSE(sharpened(c.kind, true).hasActiveAdjustments()) << name;
        EXPECT_EQ(clarity(c.kind).hasActiveAdjustments(), c.effects) << name;
        EXPECT_EQ(vignette(c.kind).hasActiveAdjustments(), c.vignette) << name;
    }
    // The default sharpening never makes the details group active.
    EXPECT_FALSE(sharpened(K::Aperture, true).details.hasActiveAdjustments());
    EXPECT_TRUE(sharpened(K::Aperture, false).details.hasActiveAdjustments());

    // The list itself, and the switch walk over it.
    Develop apple(K::NewApplePhotos);
    const auto groups = apple.adjustmentGroups();
    // An assertion that stops the test, since indexing a shorter list below would be undefined
    // behaviour.
    ASSERT_EQ(groups.size(), 5u);
    // The entries refer to the adjustment's own members, not to copies, so the addresses match.
    // The adjustment must therefore outlive the list taken from it.
    EXPECT_EQ(groups[2].address(), &apple.curves);
    EXPECT_EQ(groups[4].address(), &apple.details);
    apple.light.isEnabled = false;
    apple.color.isEnabled = false;
    // Curves, mixer and details start switched off, so once light and color are off no listed
    // group is on. One listed group switched on is enough to turn the whole adjustment on again.
    EXPECT_FALSE(apple.isEnabled());
    apple.details.isEnabled = true;
    EXPECT_TRUE(apple.isEnabled());
    Develop lightroom(K::Lightroom);
    lightroom.light.isEnabled = false;
    lightroom.color.isEnabled = false;
    lightroom.details.isEnabled = true; // not in Lightroom's list
    EXPECT_FALSE(lightroom.isEnabled());
    // Being present and switched on is enough here; no amount is needed, unlike for activity.
    lightroom.devignetting = Devignetting{true, std::nullopt, std::nullopt};
    EXPECT_TRUE(lightroom.isEnabled());
    // Light, color, structure, effects, curves, mixer and the devignetting just added make seven.
    // The vignette is absent and takes no place in the list.
    EXPECT_EQ(lightroom.adjustmentGroups().size(), 7u);
}

// The groups that count and the kinds whose stacks writers grade come from the kinds' rows: every
// kind's answers, and a row put in force for a kind no family reads.
TEST(DevelopAdjustment, theRowsSayWhichGroupsCountAndWhichSourcesAreGraded) {
    using K = CatalogType;
    const auto names = [](K kind) {
        Develop develop(kind);
        // Both optional parts are filled before the table below takes their addresses;
        // dereferencing an empty optional would be undefined behaviour.
        develop.vignetting = CreativeVignetting{};
        develop.devignetting = Devignetting{true, std::nullopt, std::nullopt};
        const std::vector<std::pair<const void*, std::string>> known = {
            {&develop.light, "light"},
            {&develop.color, "color"},
            {&develop.details, "details"},
            {&develop.structure, "structure"},
            {&develop.effects, "effects"},
            {&develop.curves, "curves"},
            {&develop.bwChannelMixer, "bw"},
            {&*develop.vignetting, "vignette"},
            {&*develop.devignetting, "devignette"}};
        std::string out;
        // Goes through the groups in list order, so the resulting words check the order as well as
        // the membership. Names are found by address because the groups are otherwise
        // indistinguishable here.
        for (const auto& group : develop.adjustmentGroups())
            for (const auto& [address, name] : known)
                if (group.address() == address)
                    out += (out.empty() ? "" : " ") + name;
        return out;
    };
    const std::string every = "light color details structure effects curves bw vignette devignette";
    // Every other kind, the migrated Aperture library and the Capture One session too, has the plain list.
    const std::map<K, std::string> listed = {
        {K::Aperture, every},
        {K::CaptureOne, every},
        {K::Luminar4, every},
        {K::Lightroom, "light color structure effects curves bw vignette devignette"},
        {K::NewApplePhotos, "light color curves bw details"},
    };
    for (const K kind : catalog_type::allCases()) {
        // A kind without an entry is expected to have the plain list of light and color, so a new
        // kind with more groups needs an entry above.
        const auto found = listed.find(kind);
        EXPECT_EQ(names(kind), found == listed.end() ? "light color" : found->second)
            << catalog_type::rawValue(kind);
    }
    EXPECT_EQ(adjustment_conversion_quality::gradedSourceTypes(),
              (std::set<K>{K::Aperture, K::NewApplePhotos, K::CaptureOne, K::Luminar4, K::LuminarAI}));

    // Works on a copy of the built-in rows, so changing the DXO row leaves the original table as
    // it was.
    std::vector<CatalogFamily> rows = catalog_families::builtIn();
    for (auto& row : rows)
        if (row.type == K::DXO)
            row.developGroups = {DevelopGroup::vignettes, DevelopGroup::curves};
    // A named object, so it lives to the end of the test; the rows it puts in force are needed by
    // the checks that follow.
    catalog_families::ScopedFamilies scope(std::move(rows));
    // The single vignettes entry stands for two groups, vignette and devignette, and the row's own
    // order is kept, which puts curves last.
    EXPECT_EQ(names(K::DXO), "vignette devignette curves");
    // Neither vignette is present, so curves is the one group left. Light and color are still
    // switched on in this adjustment, but the row does not list them, so they cannot turn it on.
    Develop bare(K::DXO);
    bare.curves.isEnabled = false;
    EXPECT_TRUE(bare.adjustmentGroups().size() == 1 && !bare.isEnabled())
        << "the vignettes count only when present";
}

TEST(DevelopAdjustment, lightAndColourHelpers) {
    Develop::Light light;
    EXPECT_FALSE(light.hasWhitesOrBlacks() || light.hasHighlightsMidcontrastOrShadows());
    // A zero is set on purpose: these two light helpers ask whether a value is present, while
    // hasActiveAdjustments asks whether it differs from 0. The same two fields therefore give
    // true, true and false.
    light.blacks = 0.0;
    light.midcontrast = 0.0;
    EXPECT_TRUE(light.hasWhitesOrBlacks());
    EXPECT_TRUE(light.hasHighlightsMidcontrastOrShadows());
    EXPECT_FALSE(light.hasActiveAdjustments());

    Develop::Color color;
    // The color helper goes by the value instead: a saturation of 0 does not count, a vibrance of
    // -3 does.
    color.saturation = 0.0;
    EXPECT_FALSE(color.hasSaturationOrVibrance());
    color.vibrance = -3;
    EXPECT_TRUE(color.hasSaturationOrVibrance());
}

TEST(DevelopAdjustment, curveComparisonIsOneSided) {
    const auto curves = [](std::optional<Curve> rgb, bool enabled = true) {
        Develop::Curves c;
        // Set explicitly, because the curves of a fresh adjustment are switched off and the switch
        // takes part in the comparison.
        c.isEnabled = enabled;
        c.rgbCurve = std::move(rgb);
        return c;
    };
    const Curve plain{{0, 0}, {0.5, 0.6}, {1, 1}};
    struct Case {
        const char* name;
        Develop::Curves a;
        std::optional<Develop::Curves> b;
        double accuracy;
        bool equal;
    };
    // A point with x above 1 is dropped from the other side but not from mine, so swapping the
    // operands can change the answer. Of my neighbours at x 0.5 the first, y 0.6, is kept and 0.9
    // ignored. The tolerance has slack for rounding: in doubles 0.65 - 0.6 lands just above 0.05,
    // so a bare comparison would reject the "within the tolerance" row. At tolerance 0 a gap of
    // 4.4e-16 passes and one of 1e-15 does not.
    const Case cases[] = {
        {"no other", curves(plain), std::nullopt, 0.1, false},
        {"switches differ", curves(plain), curves(plain, false), 0.1, false},
        {"same", curves(plain), curves(plain), 0, true},
        {"both absent", curves(std::nullopt), curves(std::nullopt), 0, true},
        {"mine absent, theirs present", curves(std::nullopt), curves(plain), 0, false},
        {"mine present, theirs absent", curves(plain), curves(std::nullopt), 0, false},
        {"their point beyond 1 is ignored", curves(plain),
         curves(Curve{{0, 0}, {0.5, 0.6}, {1, 1}, {1.2, 1}}), 0, true},
        {"my point beyond 1 counts", curves(Curve{{0, 0}, {0.5, 0.6}, {1, 1}, {1.2, 1}}), curves(plain), 0,
         false},
        {"neighbours with equal x count once", curves(Curve{{0, 0}, {0.5, 0.6}, {0.5, 0.9}, {1, 1}}),
         curves(plain), 0, true},
        {"equal x apart both count", curves(Curve{{0.5, 0.6}, {0, 0}, {0.5, 0.6}, {1, 1}}),
         curves(Curve{{0.5, 0.6}, {0, 0}, {1, 1}}), 0, false},
        {"within the tolerance", curves(plain), curves(Curve{{0, 0}, {0.5, 0.65}, {1, 1}}), 0.05, true},
        {"outside the tolerance", curves(plain), curves(Curve{{0, 0}, {0.5, 0.65}, {1, 1}}), 0.04, false},
        {"a negative tolerance counts by its size", curves(plain), curves(Curve{{0, 0}, {0.5, 0.65}, {1, 1}}),
         -0.05, true},
        {"tolerance 0 accepts two epsilons", curves(Curve{{0, 0}, {0.5, 0.6}, {1, 1}}),
         curves(Curve{{0, 0}, {0.5, 0.6 + 4.440892098500626e-16}, {1, 1}}), 0, true},
        {"but not more", curves(Curve{{0, 0}, {0.5, 0.5}, {1, 1}}),
         curves(Curve{{0, 0}, {0.5, 0.5 + 1e-15}, {1, 1}}), 0, false},
        {"lengths differ", curves(plain), curves(Curve{{0, 0}, {1, 1}}), 0.5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.isEqual(c.b, c.accuracy), c.equal) << c.name;

    // The luma curve takes no part; a red curve does.
    auto a = curves(plain);
    auto b = curves(plain);
    a.lumaCurve = Curve{{0, 0.3}, {1, 1}};
    EXPECT_TRUE(a.isEqual(b, 0));
    // Even an identity curve differs from an absent one, though neither would change the photo.
    b.redCurve = Curve{{0, 0}, {1, 1}};
    EXPECT_FALSE(a.isEqual(b, 0));
}

TEST(DevelopAdjustment, copiesShareTheirCurvesWithoutChangingEachOther) {
    Develop original(CatalogType::Lightroom);
    original.curves.rgbCurve = Curve{{0, 0}, {0.4, 0.5}, {1, 1}};
    Develop copy = original;
    // Copying duplicates no points: both curves refer to the same storage, which keeps copies of
    // an adjustment cheap.
    EXPECT_EQ(&copy.curves.rgbCurve->points(), &original.curves.rgbCurve->points());
    // Assigning gives the copy a different curve and leaves the shared points untouched, so the
    // original still has its three.
    copy.curves.rgbCurve = Curve{{0, 0}, {1, 1}};
    EXPECT_EQ(original.curves.rgbCurve->size(), 3u);
    EXPECT_NE(copy, original);
    // Built separately, so this equality rests on the points and not on shared storage.
    EXPECT_EQ(Curve({{0, 0}, {1, 1}}), Curve({{0, 0}, {1, 1}}));
}

TEST(DevelopAdjustment, descriptionOfAFreshAdjustment) {
    const Develop develop(CatalogType::Lightroom);
    const auto text = lines(develop.description());
    // Nine lines are a heading and eight parts. Levels and vignettes are absent from a fresh
    // adjustment and get no line. The assertion also guards the indexing below.
    ASSERT_EQ(text.size(), 9u);
    EXPECT_EQ(text[0], "Basic Develop Settings:");
    EXPECT_EQ(text[1], "📸 camera WB: cameraWB: -, lightSource: -");
    EXPECT_EQ(text[2],
              "💡 light: Light(isEnabled: true, exposure: nil, whites: nil, blacks: nil, brightness: nil, "
              "contrast: nil, highlights: nil, midcontrast: nil, shadows: nil)");
    // Unset color values read as nan, whereas the other groups write nil; the two styles are fixed
    // by these expectations and must not be unified in passing.
    EXPECT_EQ(text[3], "🎨 color: Color(isEnabled: yes, whiteBalance: As Shot, temperature: nan, tint: nan, "
                       "saturation: nan, vibrance: nan)");
    EXPECT_EQ(
        text[4],
        "🔎 details: Details(isEnabled: false, sharpening: nil, sharpeningRadius: nil, sharpeningDetail: "
        "nil, noiseReductionRadius: nil, noiseReductionDetail: nil, isDefaultSharpeningForApp: false)");
    EXPECT_EQ(text[5], "⛩ structure: Structure(isEnabled: false, definition: nil)");
    EXPECT_EQ(text[6], "🎁 effects: Effects(isEnabled: false, clarity: nil, dehaze: nil, texture: nil)");
    EXPECT_EQ(text[7],
              "📈 curves: Curves[Off] rgb = NoCurve ; red = No Curve ; green = No Curve ; blue = No Curve ; "
              "luma = No Curve");
    EXPECT_EQ(text[8], "🚥 mixer: BWChannelMixer(isEnabled: false, bwColorMix: nil, altColorMix: nil, "
                       "applePhotoColorMix: nil)");
}

TEST(DevelopAdjustment, descriptionOfAFilledAdjustment) {
    Develop develop(CatalogType::Lightroom);
    develop.cameraWB.cameraWB = EXIFWhiteBalance::Auto;
    develop.cameraWB.lightSource = EXIFLightSource::Daylight;
    // An integer is stored as a double and is printed as Optional(1.0), the form that whole
    // numbers take in the light, structure and similar lines.
    develop.light.exposure = 1;
    develop.light.contrast = -0.25;
    develop.color.isEnabled = false;
    develop.color.wb.whiteBalance = WhiteBalance::custom;
    develop.color.wb.setTemperature(5500);
    // The color line rounds to two decimals, so this reads -3.46, while optional values such as
    // the contrast of -0.25 are printed unrounded.
    develop.color.wb.setTint(-3.456);
    develop.color.saturation = 12.5;
    develop.structure.isEnabled = true;
    develop.structure.definition = 4000;
    develop.curves.isEnabled = true;
    develop.curves.redCurve = Curve{{0, 0}, {0.25, 0.3}, {1, 1}};
    develop.bwChannelMixer.isEnabled = true;
    // The channels are filled by position: the first, fourth and fifth numbers are the ones
    // printed as R, G and B, here 30, 40 and 30.5. Reordering the fields of ColorMix would change
    // this silently.
    develop.bwChannelMixer.bwColorMix =
        ColorMix{CatalogType::Aperture, ColorMixType::RGBMix, 30, 0, 0, 40, 30.5, 0, 0, 0};
    develop.levels = LevelsDevelopmentAdjustment(CatalogType::Lightroom);

    const auto text = lines(develop.description());
    ASSERT_EQ(text.size(), 14u); // nine lines, a tenth prefix and the levels text's other four lines
    EXPECT_EQ(text[1], "📸 camera WB: cameraWB: Auto, lightSource: Daylight");
    EXPECT_EQ(
        text[2],
        "💡 light: Light(isEnabled: true, exposure: Optional(1.0), whites: nil, blacks: nil, brightness: "
        "nil, contrast: Optional(-0.25), highlights: nil, midcontrast: nil, shadows: nil)");
    EXPECT_EQ(text[3],
              "🎨 color: Color(isEnabled: no, whiteBalance: Custom, temperature: 5500.00, tint: -3.46, "
              "saturation: 12.50, vibrance: nan)");
    EXPECT_EQ(text[5], "⛩ structure: Structure(isEnabled: true, definition: Optional(4000.0))");
    EXPECT_EQ(text[7],
              "📈 curves: Curves[On] rgb = NoCurve ; red = [ControlPoint[x=0.000,y=0.000], "
              "ControlPoint[x=0.250,y=0.300], ControlPoint[x=1.000,y=1.000]] ; green = No Curve ; blue = No "
              "Curve ; luma = No Curve");
    EXPECT_EQ(text[8], "🚥 mixer: BWChannelMixer(isEnabled: true, bwColorMix: Optional(Source:" +
                           catalog_type::description(CatalogType::Aperture) +
                           " Type:RGB R=30.0 G=40.0 B=30.5), altColorMix: nil, applePhotoColorMix: nil)");
    EXPECT_EQ(text[9], "🧮 levels: LevelsAdjustments[Off]");
    // The last of the five levels lines. A fresh levels adjustment maps each of its quarter steps
    // to itself.
    EXPECT_EQ(text[13],
              "  🌈: 0%: 0.000 -> 0.000 - 25%: 0.250 -> 0.250 - 50%: 0.500 -> 0.500 - 75%: 0.750 -> 0.750 - "
              "100%: 1.000 -> 1.000");
}

TEST(DevelopAdjustment, summaries) {
    Develop develop(CatalogType::Aperture);
    EXPECT_EQ(develop.light.summary(), "Light[yes], Ex: -, Wh: -, Bl: -, Hi: -, Sh: -, Br: -, Co: -, mCo: -");
    develop.light.exposure = 1.5;
    // Summaries right-align numbers in a fixed width with three decimals, so -12.3456 becomes
    // -12.346 after padding. A missing value is a bare dash without padding.
    develop.light.brightness = -12.3456;
    develop.light.isEnabled = false;
    EXPECT_EQ(develop.light.summary(),
              "Light[no], Ex:     1.500, Wh: -, Bl: -, Hi: -, Sh: -, Br:   -12.346, Co: -, mCo: -");

    EXPECT_EQ(develop.color.summary(), "Color[yes], WB: As Shot[temp], Te: -, Ti: -, Sa: -, Vb: -");
    // A temperature is printed without decimals, so 5500.4 reads 5500, while tint and saturation
    // keep three.
    develop.color.wb.setTemperature(5500.4);
    develop.color.wb.setTint(2);
    develop.color.saturation = 10;
    EXPECT_EQ(develop.color.summary(),
              "Color[yes], WB: As Shot[temp], Te:      5500, Ti:     2.000, Sa:    10.000, Vb: -");
    // Setting an RGB temperature changes the tag from temp to inc and the format to three
    // decimals, since the value is no longer a temperature in the usual scale. The tint of 2 set
    // before is kept.
    develop.color.wb.setRGBTemperature(15);
    EXPECT_EQ(develop.color.summary(),
              "Color[yes], WB: As Shot[inc], Te:    15.000, Ti:     2.000, Sa:    10.000, Vb: -");
    develop.color.wb.whiteBalance = WhiteBalance::custom;
    // Switches the tag to xyz.RAW and puts X and Z in front, with Y written as 1.0. The earlier 15
    // and 2 stay in place but are now labelled as estimates, and the temperature loses its
    // decimals again.
    develop.color.wb.setXYZCaptureOneRAW(XYZTriple{0.95f, 1.0f, 1.09f});
    EXPECT_EQ(develop.color.summary(),
              "Color[yes], WB: Custom[xyz.RAW], X:0.950, Y:1.0, Z:1.090, Te(est):        15, "
              "Ti(est):     2.000, Sa:    10.000, Vb: -");
    // An empty triple still switches the tag to xyz.JPEG. X and Z then read 0.000, which in this
    // text cannot be told from a real zero, and nothing of the RAW triple shows through.
    develop.color.wb.setXYZCaptureOneJPEG(std::nullopt);
    EXPECT_EQ(develop.color.summary(),
              "Color[yes], WB: Custom[xyz.JPEG], X:0.000, Y:1.0, Z:0.000, Te(est):        15, "
              "Ti(est):     2.000, Sa:    10.000, Vb: -");

    EXPECT_EQ(develop.bwChannelMixer.summary(), "BWColorMIxer[Off] mix = None appleMix = None");
    develop.bwChannelMixer.isEnabled = true;
    // Five distinct values show where each position goes: after the source come tone 0.1, grain
    // 0.2, strength 0.3, gamma 0.4 and color 0.5. The summary prints them in another order,
    // starting with color, so a swapped pair would be seen.
    develop.bwChannelMixer.applePhotoColorMix =
        ApplePhotosColorMix{CatalogType::NewApplePhotos, 0.1, 0.2, 0.3, 0.4, 0.5};
    EXPECT_EQ(develop.bwChannelMixer.summary(), "BWColorMIxer[On] mix = None appleMix = Source:" +
                                                    catalog_type::description(CatalogType::NewApplePhotos) +
                                                    " Color:0.5 Tone:0.1 Strength:0.3 Gamma:0.4 Grain:0.2");
}

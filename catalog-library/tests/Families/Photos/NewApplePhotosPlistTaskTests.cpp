// The adjustment document a Photos export writes for an edited version, its plist file, the mapping
// models of its context, and the grading of a version's conversion.

#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosPlistFileTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/PhotosMLModels.h"
#include "catalog-library/tests/Model/Adjustments/MappingModelFiles.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;
using Container = PHAdjustmentContainer;
using Develop = PhotoDevelopmentAdjustment;

// A fake version whose master size and edit date a test can set directly. All three are empty at
// first, which stands for a version that does not know them.
struct EditedVersion : FakeVersion {
    using FakeVersion::FakeVersion;
    std::optional<double> _masterWidth;
    std::optional<double> _masterHeight;
    // Decides the plist's timestamp: a set date is written as it is, and without one the file
    // carries the time of the run.
    std::optional<Date> _lastEdited;
    std::optional<double> masterFileWidth() const override { return _masterWidth; }
    std::optional<double> masterFileHeight() const override { return _masterHeight; }
    std::optional<Date> lastEditedDate() const override { return _lastEdited; }
};

// Adds nothing to the base class; it exists because run() needs a coordinator to be passed.
struct BareCoordinator : ConversionCoordinator {};

// With models off, which is the default here, the documents come from the fixed fallback formulas,
// so the expected numbers do not depend on model files. The context still hands out model objects
// when asked for them, as the checks by source kind show.
std::shared_ptr<NewApplePhotosTaskContext> makeContext(CatalogType source = CatalogType::Lightroom,
                                                       bool models = false) {
    return std::make_shared<NewApplePhotosTaskContext>(source, std::make_shared<GenericEntityGenerator>(),
                                                       "/tmp", models, true,
                                                       std::map<std::string, std::int64_t>{});
}

// A null stack is allowed and stands for a version without edits. The default size of 6000 by 4000
// is what the crop numbers in these tests are worked out from.
std::shared_ptr<EditedVersion> versionWith(std::shared_ptr<StoredAdjustmentStack> stack, double width = 6000,
                                           double height = 4000) {
    auto version = std::make_shared<EditedVersion>("v1", "m1", true);
    version->_masterWidth = width;
    version->_masterHeight = height;
    version->_adjustments = std::move(stack);
    return version;
}

// The edit runs on a local develop adjustment that is then copied into the stack, so changes have
// to be made inside the callback; a reference to it kept for later would dangle.
std::shared_ptr<StoredAdjustmentStack> developStack(const std::function<void(Develop&)>& edit) {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    Develop develop(CatalogType::Lightroom);
    edit(develop);
    stack->_developAdjustment = develop;
    return stack;
}

// Either value may be nullopt, which leaves that part of the white balance unset. The result is
// switched on; a test for the off state clears the flag afterwards.
Develop::WB whiteBalance(std::optional<double> temperature, std::optional<double> tint,
                         WhiteBalance preset = WhiteBalance::custom) {
    Develop::WB wb;
    wb.isEnabled = true;
    wb.whiteBalance = preset;
    wb.setTemperature(temperature);
    wb.setTint(tint);
    return wb;
}

// The task serves only to produce the text: it is never run, so it needs neither an item nor a
// real destination, and the version is passed to the call itself. The text is the plain JSON from
// before compression. Invalid JSON makes parse throw, which fails the test.
nlohmann::json documentOf(const NewApplePhotosTaskContext& context, const VersionDefinition& version) {
    NewApplePhotosPlistFileTask task(nullptr, DestinationPlace{}, std::nullopt);
    return nlohmann::json::parse(task.getAdjustemtData(context, version));
}

// Returns a pointer into the document, or null if no operation has this identifier. It is valid
// only as long as the document lives: with a temporary document, copy what you need or test the
// pointer within the same expression. With repeated identifiers the first wins.
const nlohmann::json* operationOf(const nlohmann::json& document, std::string_view identifier) {
    for (const auto& adjustment : document["adjustments"])
        if (adjustment["identifier"] == identifier)
            return &adjustment;
    return nullptr;
}

// Keeps the order of the document, so comparing the list checks both which operations are written
// and in what sequence.
std::vector<std::string> identifiers(const nlohmann::json& document) {
    std::vector<std::string> list;
    for (const auto& adjustment : document["adjustments"])
        list.push_back(adjustment["identifier"]);
    return list;
}

} // namespace

// MARK: The document

TEST(NewApplePhotosAdjustmentData, FixedRecordsAndAnEmptyListWithoutStack) {
    // The fractions show that sizes are cut and not rounded: 6000.7 is written as 6000, where
    // rounding would give 6001.
    auto version = versionWith(nullptr, 6000.7, 4000.2);
    const auto document = documentOf(*makeContext(), *version);
    EXPECT_EQ(document["formatVersion"], 1);
    // The whole record is compared, so an additional key fails the test just as a wrong value
    // does.
    EXPECT_EQ(document["versionInfo"], (nlohmann::json{{"buildNumber", "20G527"},
                                                       {"appVersion", "361.0.100"},
                                                       {"schemaRevision", 1},
                                                       {"platform", "OSX"}}));
    EXPECT_EQ(document["metadata"]["masterWidth"], 6000);
    EXPECT_EQ(document["metadata"]["masterHeight"], 4000);
    EXPECT_EQ(document["metadata"]["orientation"], 1);
    EXPECT_FALSE(document["metadata"].contains("pipelineVersion"));
    EXPECT_TRUE(document["adjustments"].empty());
}

// Straighten and crop share one "Crop" operation. With a crop its rectangle is written, cut to
// whole numbers; with straighten alone the rectangle is worked out as the largest one of the
// master's shape that still fits after the turn.
TEST(NewApplePhotosAdjustmentData, StraightenAndCrop) {
    struct Case {
        const char* name;
        std::optional<double> straighten;
        std::optional<Rect> crop;
        double angle;       // radians written
        double insideAngle; // degrees the inscribed size is computed for
    };
    // Worked for a 6000 by 4000 master: 3 degrees gives a width of 5570, a height of 3713 and an x
    // origin of 214. At 60 degrees the size is computed for 45, giving 3394 by 2262 and an x
    // origin of 1302, while the angle written remains 60 degrees in radians.
    const Case cases[] = {
        {"3 degrees", 3.0, std::nullopt, 3 * std::numbers::pi / 180, 3},
        {"60 degrees inscribes at 45", 60.0, std::nullopt, 60 * std::numbers::pi / 180, 45},
        {"crop alone", std::nullopt, Rect(10.7, 20.2, 3000.9, 2000.5), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stack = std::make_shared<StoredAdjustmentStack>();
        if (c.straighten)
            stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, *c.straighten);
        if (c.crop)
            stack->_cropAdjustment = CropAdjustment(CatalogType::Lightroom, true, false, Size{6000, 4000},
                                                    c.crop->size, c.crop->origin, 0);
        const auto document = documentOf(*makeContext(), *versionWith(stack));
        ASSERT_EQ(identifiers(document), std::vector<std::string>{"Crop"});
        const auto& settings = (*operationOf(document, "Crop"))["settings"];
        EXPECT_NEAR(settings["straightenAngle"].get<double>(), c.angle, 1e-12);
        EXPECT_EQ(settings["constraintWidth"], 0);
        EXPECT_EQ(settings["constraintHeight"], 0);
        // The master's size is in the document's metadata and is not repeated in the operation.
        EXPECT_FALSE(settings.contains("masterWidth"));
        if (c.crop) {
            EXPECT_EQ(settings["xOrigin"], 10);
            EXPECT_EQ(settings["yOrigin"], 20);
            EXPECT_EQ(settings["width"], 3000);
            EXPECT_EQ(settings["height"], 2000);
        } else {
            const double a = c.insideAngle * std::numbers::pi / 180;
            // A box of width w and height w * 4000 / 6000, turned by a, is w * sin(a) + w * 4000 /
            // 6000 * cos(a) high. Setting that equal to 4000 and solving for w gives this
            // expression.
            const double width = 1 / (std::cos(a) / 6000 + std::sin(a) / 4000);
            EXPECT_EQ(settings["width"], static_cast<std::int64_t>(width));
            EXPECT_EQ(settings["height"], static_cast<std::int64_t>(width * 4000 / 6000));
            // Centred on the master: the turned box's centre moved back onto the master's.
            EXPECT_EQ(settings["xOrigin"], static_cast<std::int64_t>(3000 - width / 2));
        }
    }
    // A disabled crop without straighten is no crop; a size that is no number is not written.
    auto disabled = std::make_shared<StoredAdjustmentStack>();
    // The crop has a usable size of 10 by 10, so it is the switch alone that keeps it out of the
    // document.
    disabled->_cropAdjustment =
        CropAdjustment(CatalogType::Lightroom, false, false, Size{6000, 4000}, Size{10, 10}, Point{0, 0}, 0);
    EXPECT_TRUE(documentOf(*makeContext(), *versionWith(disabled))["adjustments"].empty());
    auto infinite = std::make_shared<StoredAdjustmentStack>();
    infinite->_cropAdjustment = CropAdjustment(CatalogType::Lightroom, true, false, Size{6000, 4000},
                                               Size{INFINITY, 10}, Point{0, 0}, 0);
    EXPECT_TRUE(documentOf(*makeContext(), *versionWith(infinite))["adjustments"].empty());
}

// Covers the fallback formulas used when no model predicts a value, with one row for each way the
// temperature can be given.
TEST(NewApplePhotosAdjustmentData, WhiteBalanceWithoutModels) {
    struct Case {
        const char* name;
        Develop::WB wb;
        nlohmann::json settings;
    };
    // A white balance that is switched on but has neither temperature nor tint, only a gray warmth
    // and a model colour. It is still written, with the neutral values 5000 and 0.
    Develop::WB gray;
    gray.isEnabled = true;
    gray.whiteBalance = WhiteBalance::custom;
    gray.setGrayWarmth(10);
    gray.modelColor = std::make_shared<const WBModelColor>();
    // Below 2500 the temperature counts as an offset from 5000, so 1200 becomes 5000 + 1200 =
    // 6200; 3000 is taken as kelvin and kept. The tint is halved: 10 becomes 5 and -20 becomes
    // -10. The auto preset writes two keys and drops the temperature and tint it was given.
    const Case cases[] = {
        {"below 2500 K is an offset",
         whiteBalance(1200, 10),
         {{"temperature", 6200.0}, {"tint", 5.0}, {"warmFace", false}, {"auto", false}, {"colorType", 2}}},
        {"kelvin kept",
         whiteBalance(3000, -20),
         {{"temperature", 3000.0}, {"tint", -10.0}, {"warmFace", false}, {"auto", false}, {"colorType", 2}}},
        {"no temperature",
         gray,
         {{"temperature", 5000.0}, {"tint", 0.0}, {"warmFace", false}, {"auto", false}, {"colorType", 2}}},
        {"auto preset", whiteBalance(3000, 10, WhiteBalance::auto_), {{"auto", true}, {"colorType", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stack = developStack([&](Develop& d) { d.color.wb = c.wb; });
        const auto document = documentOf(*makeContext(), *versionWith(stack));
        const auto* operation = operationOf(document, "WhiteBalance");
        ASSERT_TRUE(operation);
        EXPECT_EQ((*operation)["settings"], c.settings);
    }
    // An inactive or switched-off white balance writes none.
    auto off = whiteBalance(3000, 10);
    // Temperature and tint stay set, so only the switch can be the reason that no operation
    // appears.
    off.isEnabled = false;
    auto stack = developStack([&](Develop& d) { d.color.wb = off; });
    EXPECT_FALSE(operationOf(documentOf(*makeContext(), *versionWith(stack)), "WhiteBalance"));
}

// Shows which sliders are rescaled on the way into the document and in what order the four
// operations are written.
TEST(NewApplePhotosAdjustmentData, ToneColourAndDetail) {
    // Contrast, shadows, saturation and sharpening are divided by 100, so 25 becomes 0.25 and -40
    // becomes -0.4. Exposure goes through unchanged. The sharpening radius 1.5 ends up as an edge
    // scale of 0.05, and the noise radius 25 as 0.5.
    auto stack = developStack([](Develop& d) {
        d.light.exposure = 1.5;
        d.light.contrast = 25;
        d.light.shadows = -40;
        d.color.saturation = 20;
        d.details.isEnabled = true;
        d.details.sharpening = 50;
        d.details.sharpeningRadius = 1.5;
        d.details.noiseReductionRadius = 25;
    });
    const auto document = documentOf(*makeContext(), *versionWith(stack));
    EXPECT_EQ(identifiers(document),
              (std::vector<std::string>{"SmartTone", "SmartColor", "RKProSharpenOperation",
                                        "RKNoiseReductionOperation"}));
    const auto& tone = (*operationOf(document, "SmartTone"))["settings"];
    EXPECT_EQ(tone["offsetExposure"], 1.5); // not rescaled
    EXPECT_EQ(tone["offsetContrast"], 0.25);
    EXPECT_EQ(tone["offsetShadows"], -0.4);
    // A tone slider that was not set leaves no key. The colour operation below differs: its unset
    // values are written as 0.
    EXPECT_FALSE(tone.contains("offsetHighlights"));
    EXPECT_EQ((*operationOf(document, "SmartColor"))["settings"],
              (nlohmann::json{{"offsetSaturation", 0.2}, {"inputColor", 0.0}, {"offsetCast", 0.0}}));
    EXPECT_EQ((*operationOf(document, "RKProSharpenOperation"))["settings"]["inputKeys"],
              (nlohmann::json{{"inputFalloff", 0.0}, {"inputSharpness", 0.5}, {"inputEdgeScale", 0.05}}));
    EXPECT_EQ((*operationOf(document, "RKNoiseReductionOperation"))["settings"]["inputKeys"],
              (nlohmann::json{{"inputRadius", 0.5}}));

    // Noise reduction alone, or the application's default sharpening, write neither.
    for (const bool defaultSharpening : {false, true}) {
        // The first pass has sharpening 0, the second has 40 but flagged as the application's
        // default. In both the noise radius of 25 is dropped, although the same 25 is written
        // above, where it stands beside a sharpening of 50.
        auto detail = developStack([&](Develop& d) {
            d.details.isEnabled = true;
            d.details.isDefaultSharpeningForApp = defaultSharpening;
            d.details.sharpening = defaultSharpening ? 40 : 0;
            d.details.noiseReductionRadius = 25;
        });
        EXPECT_TRUE(documentOf(*makeContext(), *versionWith(detail))["adjustments"].empty());
    }
}

// Curve points are put into range and framed by fixed end points. The black and white operation is
// checked in the same document.
TEST(NewApplePhotosAdjustmentData, CurvesAndBlackAndWhite) {
    auto stack = developStack([](Develop& d) {
        d.curves.isEnabled = true;
        // Out of range, a repeated abscissa and a moved point.
        d.curves.rgbCurve =
            CurvePoints{{-0.2, 0, false}, {0.5, 0.7, false}, {0.5, 0.9, false}, {1.3, 1, false}};
        // Green is the one channel set. Its 50 comes out as a strength of 0.25, and the other
        // offsets stay at 0.
        ColorMix mix;
        mix.greenValue = 50;
        d.bwChannelMixer.isEnabled = true;
        d.bwChannelMixer.bwColorMix = mix;
    });
    const auto document = documentOf(*makeContext(), *versionWith(stack));
    const auto& keys = (*operationOf(document, "RKCurvesOperation"))["settings"]["inputKeys"];
    const auto point = [](double x, double y, bool editable) {
        return nlohmann::json{{"x", x}, {"y", y}, {"editable", editable}};
    };
    // Traced point by point: -0.2 is moved up to 0, the first point at 0.5 stays, the second at
    // 0.5 is dropped together with its 0.9, and 1.3 is moved down to 1. Points at 0 and 2 that
    // cannot be edited enclose them, while the curve's own points are marked editable.
    EXPECT_EQ(keys["RGBCurvePoints"],
              (nlohmann::json{point(0, 0, false), point(0, 0, true), point(0.5, 0.7, true), point(1, 1, true),
                              point(2, 1, false)}));
    // A channel without a curve of its own still gets a list: the straight line from 0 to 1 within
    // the same two end points, none of it editable.
    const auto fixed =
        nlohmann::json{point(0, 0, false), point(0, 0, false), point(1, 1, false), point(2, 1, false)};
    EXPECT_EQ(keys["redCurvePoints"], fixed);
    EXPECT_EQ(keys["blueCurvePoints"], fixed);
    EXPECT_EQ((*operationOf(document, "SmartBlackAndWhite"))["settings"],
              (nlohmann::json{{"offsetTone", 0.0},
                              {"offsetGrain", 0.0},
                              {"offsetStrength", 0.25},
                              {"offsetNeutralGamma", 0.0},
                              {"auto", false},
                              {"inputBlackAndWhite", 0.0}}));
}

TEST(NewApplePhotosAdjustmentData, RotationAndFlipMakeOneExifOrientation) {
    // Rows: quarter turns clockwise; columns: no flip, horizontal, vertical, both.
    const std::int64_t table[4][4] = {{1, 2, 4, 3}, {6, 7, 5, 8}, {3, 4, 2, 1}, {8, 5, 7, 6}};
    // The order must match the columns of the table. Flipping both ways equals a half turn, so the
    // last column is the first one shifted by two rows: no turn with both flips gives 3, the same
    // as two turns without a flip.
    const FlipType flips[] = {FlipType::noFlip, FlipType::FlipHorizontal, FlipType::FlipVertical,
                              FlipType::FlipBoth};
    for (int turns = 0; turns < 4; ++turns)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(NewApplePhotosPlistFileTask::orientation(turns, flips[f]), table[turns][f])
                << turns << " turns, flip " << f;

    // Through the version: its rotation in degrees and the stack's flip (its switch is not asked).
    auto stack = std::make_shared<StoredAdjustmentStack>();
    // The flip is created switched off and still counts, so the orientation is 3 and not 1.
    stack->_flipAdjustment = FlipAdjustment(CatalogType::Lightroom, false, FlipType::FlipBoth);
    auto version = versionWith(stack);
    EXPECT_EQ(documentOf(*makeContext(), *version)["metadata"]["orientation"], 3);
    // Three quarter turns with both flips, the last entry of the table: 6.
    version->_rotation = 270;
    EXPECT_EQ(documentOf(*makeContext(), *version)["metadata"]["orientation"], 6);
    // An angle that is no multiple of 90 counts as no turn, which leaves the flip alone and gives
    // 3 again.
    version->_rotation = 45; // no quarter turn
    EXPECT_EQ(documentOf(*makeContext(), *version)["metadata"]["orientation"], 3);
}

// MARK: Models

TEST(NewApplePhotosAdjustmentData, WhiteBalanceModelsOfTheContext) {
    // A temperature of 1200 is in the range where the fallback gives 6200, so the result shows
    // whether a model or the fallback answered.
    auto stack = developStack([](Develop& d) {
        d.color.wb = whiteBalance(1200, 10);
        d.light.exposure = 0.5;
    });
    auto version = versionWith(stack);

    ModelRoot root;
    // A linear model that passes the source temperature through and adds 100, so 1200 must come
    // out as 1300. No other model is written, which leaves the tint to its fallback of 10 / 2 = 5.
    root.writeLinear("LR_AP_TemperatureTuri", 100,
                     ModelRoot::passThrough("LR_AP_TemperatureTuri", "lr.temp"));
    auto withModel = makeContext(CatalogType::Lightroom, true);
    // Set before the first document is made. The context makes its white balance model once and
    // keeps it, so the models must be findable when it is first asked for.
    withModel->setModelLocator(root.locator());
    // Copies the settings by value, because the document they are in is a temporary that is gone
    // after this statement.
    const auto predicted = (*operationOf(documentOf(*withModel, *version), "WhiteBalance"))["settings"];
    EXPECT_EQ(predicted["temperature"], 1300.0); // the model's answer, not the offset fallback
    EXPECT_EQ(predicted["tint"], 5.0);           // no tint model: the source's tint

    // No model folder: every prediction is absent and the fallbacks stand.
    TestFolder empty;
    auto withoutModels = makeContext(CatalogType::Lightroom, true);
    // Models are switched on but their folder is empty. That must not be an error: the temperature
    // falls back to 5000 + 1200.
    withoutModels->setModelLocator(ModelLocator::forResourceRoot(empty.path()));
    const auto fallback = (*operationOf(documentOf(*withoutModels, *version), "WhiteBalance"))["settings"];
    EXPECT_EQ(fallback["temperature"], 6200.0);

    // The context's choice by source kind.
    EXPECT_TRUE(dynamic_cast<const LR_AP_WhiteBalanceMLModel*>(makeContext()->whiteBalanceMLModel().get()));
    // Each cast gives null if the context chose another model class, so these lines pin the choice
    // for each source. The raw pointer is only tested within the expression, as the context behind
    // it is a temporary.
    EXPECT_TRUE(dynamic_cast<const LU_AP_WhiteBalanceMLModel*>(
        makeContext(CatalogType::LuminarNeo)->whiteBalanceMLModel().get()));
    const auto aperture = makeContext(CatalogType::Aperture);
    EXPECT_TRUE(dynamic_cast<const AA_AP_ExposureMLModel*>(aperture->exposureMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const EyeExposureGreyMLModel*>(aperture->exposureGreyMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const EyeWhiteBalanceMLModel*>(
        makeContext(CatalogType::CaptureOne)->whiteBalanceMLModel().get()));
    // Compares the two pointers, not the contents: both calls must hand out the same object.
    const auto once = makeContext();
    EXPECT_EQ(once->whiteBalanceMLModel(), once->whiteBalanceMLModel()) << "made once per context";
}

// MARK: The plist

class NewApplePhotosPlistFile : public ::testing::Test {
protected:
    // The place of a plist named `name` in the test's folder (or `below` it), a run's destination.
    DestinationPlace place(const std::string& name, const fs::path& below = {}) {
        return {out.folder(folder.path() / below), name};
    }

    // Must stay declared before the destination below: members are initialized in the order of
    // declaration, and the destination is built from this folder's path.
    TestFolder folder;
    TestDestination out{folder.path()};
    BareCoordinator coordinator;
    std::shared_ptr<NewApplePhotosTaskContext> context = makeContext();

    PropertyValue readPlist(const fs::path& path) { return PropertyList::readFile(path); }
};

// Runs the task for real and reads the file back twice: once key by key through the property list,
// and once through the container's own loader.
TEST_F(NewApplePhotosPlistFile, WritesSixKeysWithRawDeflatedDocument) {
    auto stack = developStack([](Develop& d) {
        d.color.wb = whiteBalance(4500, 10);
        d.curves.isEnabled = true;
        d.curves.rgbCurve = CurvePoints{{0, 0.1, false}, {1, 0.9, false}};
    });
    stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 3);
    auto version = versionWith(stack);
    // A fixed edit date makes the timestamp predictable; it has to reappear in the plist
    // unchanged.
    version->_lastEdited = Date::sinceReferenceDate(700000000);
    const fs::path path = folder.path() / "A.plist";
    NewApplePhotosPlistFileTask task(version, place("A.plist"), 6);
    EXPECT_TRUE(task.run(*context, coordinator)->success());

    const auto plist = readPlist(path);
    ASSERT_TRUE(plist.isDictionary());
    // Together with the six lookups that follow, the exact count proves that no other key is
    // written.
    EXPECT_EQ(plist.dictionaryValue().size(), 6u);
    EXPECT_EQ(plist.find("adjustmentBaseVersion")->intValue(), 0);
    EXPECT_EQ(plist.find("adjustmentEditorBundleID")->stringValue(), "com.apple.Photos");
    EXPECT_EQ(plist.find("adjustmentFormatIdentifier")->stringValue(), "com.apple.photo");
    EXPECT_EQ(plist.find("adjustmentFormatVersion")->stringValue(), "1.5");
    EXPECT_EQ(plist.find("adjustmentTimestamp")->dateValue(), Date::sinceReferenceDate(700000000));

    // Raw DEFLATE: a zlib-header inflater refuses it, a raw one gives the document.
    const Bytes data = plist.find("adjustmentData")->dataValue();
    // This buffer hides the fixture's member of the same name, so place() has to be called before
    // this point or through the member function, as above.
    std::vector<unsigned char> out(1 << 16);
    uLongf size = out.size();
    // uncompress expects a zlib header in front of the data and must therefore fail here. Data
    // that had the header would pass this call and break the raw inflation below.
    EXPECT_NE(::uncompress(out.data(), &size, data.data(), data.size()), Z_OK);
    const auto json = ph_adjustments::inflateRaw(data, 1 << 20);
    ASSERT_TRUE(json);
    EXPECT_EQ(nlohmann::json::parse(*json), nlohmann::json::parse(task.getAdjustemtData(*context, *version)));

    // Our reader reads back the same document.
    const auto loaded = Container::load(path);
    ASSERT_TRUE(loaded);
    // Both sides are encoded and parsed again, so the comparison is about content and not about
    // the order of keys or the spacing.
    EXPECT_EQ(
        nlohmann::json::parse(loaded->encode()),
        nlohmann::json::parse(NewApplePhotosPlistFileTask::adjustmentContainer(*context, *version).encode()));
    // 4500 is above the limit of 2500, so it was written as kelvin and not as an offset.
    EXPECT_EQ(loaded->whiteBalanceSettings()->temperature, 4500);
    ASSERT_TRUE(loaded->curveSettings());
    // The operation itself holds no master size, as the straighten and crop test shows, so the
    // loaded container must supply it from elsewhere in the document.
    EXPECT_EQ(loaded->cropSettings()->masterWidth, 6000);
}

// The task reports trouble through its result and not through an exception, and it leaves alone
// whatever already stands at its path.
TEST_F(NewApplePhotosPlistFile, TimestampAndFailures) {
    // No edit date is set, so the timestamp has to come from the clock.
    auto version = versionWith(developStack([](Develop& d) { d.light.exposure = 1; }));
    const fs::path path = folder.path() / "B.plist";
    const Date before = Date::now();
    NewApplePhotosPlistFileTask task(version, place("B.plist"), std::nullopt);
    ASSERT_TRUE(task.run(*context, coordinator)->success());
    // The margin of one second allows for a date stored in whole seconds: the stamp may then lie
    // up to a second before the moment noted above.
    EXPECT_GE(readPlist(path).find("adjustmentTimestamp")->dateValue().timeIntervalSince(before), -1.0);

    // A file at the path (a second run of the task, anyone's file) is never written over, and no
    // temporary file is left beside it.
    const auto first = fs::last_write_time(path);
    // The same task with the same place: its own earlier file blocks it just as a foreign one
    // would. The unchanged write time shows that the file was not touched.
    EXPECT_FALSE(task.run(*context, coordinator)->success());
    EXPECT_EQ(fs::last_write_time(path), first);
    EXPECT_EQ(namesBesideTheRunsOwn(folder.path()), std::set<std::string>{"B.plist"});

    // Nor is a link at the path, nor written through.
    const fs::path target = folder.path() / "target.txt";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the link to it is made and the task runs.
    std::ofstream(target) << "keep";
    const fs::path link = folder.path() / "L.plist";
    fs::create_symlink(target, link);
    EXPECT_FALSE(NewApplePhotosPlistFileTask(version, place("L.plist"), std::nullopt)
                     .run(*context, coordinator)
                     ->success());
    // Two ways of doing harm are checked: replacing the link by a file, which this line would
    // notice, and writing through it, which would change the target's text.
    EXPECT_TRUE(fs::is_symlink(link));
    std::string kept;
    std::ifstream(target) >> kept;
    EXPECT_EQ(kept, "keep");

    // A folder that cannot be made (a file in its place) is a failure of this task alone.
    std::ofstream(folder.path() / "none") << "a file";
    // "none" was just created as a file and is now used as the folder. The result must carry the
    // task's name and a reason, since that is all the caller learns about the failure.
    const auto failed =
        NewApplePhotosPlistFileTask(version, place("C.plist", "none"), 1).run(*context, coordinator);
    EXPECT_FALSE(failed->success());
    EXPECT_EQ(failed->failedTaskName(), "NewApplePhotosPlistFileTask");
    EXPECT_EQ(failed->failureReason(), "Impossible to create adjustment plist");

    // Not a version, or another writer's context: nothing written, success.
    auto master = std::make_shared<FakeMaster>("m");
    // The task passes over an item that is not a version and reports success without a file.
    // Success alone therefore does not prove that a plist exists.
    EXPECT_TRUE(
        NewApplePhotosPlistFileTask(master, place("D.plist"), 1).run(*context, coordinator)->success());
    EXPECT_FALSE(fs::exists(folder.path() / "D.plist"));
}

// MARK: Conversion quality

TEST(NewApplePhotosConversionQuality, Table) {
    using Q = AdjustmentConversionQuality;
    // The creator is built from options alone and never runs an export here; the grade depends on
    // the source and the stack passed to it.
    CatalogCreatorOptions options = NewApplePhotosCatalogCreatorOptions::make("out", "/tmp");
    const NewApplePhotosCatalogCreator creator(options);
    struct Case {
        const char* name;
        CatalogType source;
        std::function<void(StoredAdjustmentStack&)> edit;
        Q expected;
    };
    // Turns an edit of the develop adjustment into an edit of the stack. The callback is captured
    // by value because the parameter is gone once this helper returns. A develop adjustment is
    // stored even if the callback does nothing, which differs from the entry below that leaves the
    // stack untouched.
    const auto develop = [](std::function<void(Develop&)> edit) {
        return [edit](StoredAdjustmentStack& s) {
            Develop d(CatalogType::Lightroom);
            edit(d);
            s._developAdjustment = d;
        };
    };
    const auto none = [](StoredAdjustmentStack&) {};
    // One curve for two rows of the table: as the RGB curve it can be approximated, as the luma
    // curve it means losses.
    const auto luma = CurvePoints{{0, 0.2, false}, {1, 1, false}};
    // A Photos source keeps its original grade until paint or a local adjustment comes in. For the
    // others, nothing active is exact, a tone change is approximate, and anything without a
    // counterpart means losses. Native Luminar edits and unsupported ones are graded as losses by
    // their flag alone, without a develop adjustment.
    const Case cases[] = {
        {"photos, nothing", CatalogType::NewApplePhotos, none, Q::original},
        {"photos, crop only", CatalogType::NewApplePhotos,
         [](StoredAdjustmentStack& s) {
             s._cropAdjustment = CropAdjustment(CatalogType::NewApplePhotos, true, false, Size{10, 10},
                                                Size{5, 5}, Point{0, 0}, 0);
         },
         Q::original},
        {"photos, paint", CatalogType::NewApplePhotos,
         [](StoredAdjustmentStack& s) {
             // Switched on and with one painted area, so there is something in it that the
             // conversion would lose.
             PaintBasedCorrections paint;
             paint.isEnabled = true;
             paint.areaCount = 1;
             s._paintBasedCorrections = paint;
         },
         Q::withLosses},
        {"photos, local adjustment switched off", CatalogType::NewApplePhotos,
         [](StoredAdjustmentStack& s) {
             // Only the flag for active adjustments is set, and that is enough to lower the grade.
             LocalDevelopmentAdjustment local;
             local._hasActiveAdjustments = true;
             s._localAdjustment = local;
         },
         Q::withLosses},
        {"lightroom, no develop", CatalogType::Lightroom, none, Q::exact},
        {"lightroom, develop with nothing active", CatalogType::Lightroom, develop([](Develop&) {}),
         Q::exact},
        {"lightroom, exposure, curves off", CatalogType::Lightroom,
         develop([](Develop& d) { d.light.exposure = 1; }), Q::approximate},
        {"lightroom, curves without luma", CatalogType::Lightroom, develop([&](Develop& d) {
             d.curves.isEnabled = true;
             d.curves.rgbCurve = luma;
         }),
         Q::approximate},
        {"lightroom, luma curve", CatalogType::Lightroom, develop([&](Develop& d) {
             d.curves.isEnabled = true;
             d.curves.lumaCurve = luma;
         }),
         Q::withLosses},
        {"vignetting amount 0 or absent", CatalogType::Lightroom, develop([](Develop& d) {
             // Both vignetting records are present but have no effect: one has amount 0, the other
             // no amount. Presence alone must not lower the grade, as the next row shows with an
             // amount of 20.
             d.vignetting = CreativeVignetting{};
             d.vignetting->amount = 0;
             d.devignetting = Devignetting{};
         }),
         Q::exact},
        {"vignetting amount", CatalogType::Lightroom, develop([](Develop& d) {
             d.vignetting = CreativeVignetting{};
             d.vignetting->amount = 20;
         }),
         Q::withLosses},
        {"red eye without spots", CatalogType::Lightroom,
         [](StoredAdjustmentStack& s) { s._redEyeAdjustment = RedEyeDevelopmentAdjustment{}; }, Q::exact},
        {"red eye spots", CatalogType::Lightroom,
         [](StoredAdjustmentStack& s) {
             // The number of spots decides: the row above has the same adjustment without spots
             // and stays exact.
             RedEyeDevelopmentAdjustment redEye;
             redEye.spotCount = 2;
             s._redEyeAdjustment = redEye;
         },
         Q::withLosses},
        {"alternative mix alone", CatalogType::Lightroom,
         develop([](Develop& d) { d.bwChannelMixer.altColorMix = ColorMix{}; }), Q::exact},
        {"grey mix", CatalogType::Lightroom,
         develop([](Develop& d) { d.bwChannelMixer.bwColorMix = ColorMix{}; }), Q::withLosses},
        {"luminar native, empty develop", CatalogType::Luminar4,
         [](StoredAdjustmentStack& s) { s._hasNativeAdjustments = true; }, Q::withLosses},
        {"unsupported", CatalogType::Aperture,
         [](StoredAdjustmentStack& s) { s._hasNonSupportedAdjustments = true; }, Q::withLosses},
    };
    for (const auto& c : cases) {
        // A fresh stack for each row, so that no edit carries over into the next case.
        StoredAdjustmentStack stack;
        c.edit(stack);
        EXPECT_EQ(creator.conversionQuality(c.source, stack), c.expected) << c.name;
    }
}

} // namespace quor::testing

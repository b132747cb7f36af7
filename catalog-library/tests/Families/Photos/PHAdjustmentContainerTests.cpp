// The adjustment document of an edited Photos photo: its JSON rules (what fails the whole document,
// what is kept, what is left out), the accessors, the crop that only straightening imposes, and the
// render plist around it, hostile ones included.

#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/Families/Photos/PhotosAdjustmentPlists.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <numbers>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

using Container = PHAdjustmentContainer;
using Type = Container::AdjustmentType;

// Gives back the decoder's message, or an empty string when the document was accepted. As the
// table's cases search the message for a name, an accepted document fails its case there without a
// separate check that something was thrown. An exception of another type passes through and fails
// the whole test.
std::string decodingError(const std::string& json) {
    try {
        Container::decode(json);
    } catch (const PHAdjustmentDecodingError& error) {
        return error.what();
    }
    return "";
}

TEST(PHAdjustmentContainer, RefusesDocumentsMissingRequiredValuesOrOfWrongTypes) {
    struct Case {
        const char* what;
        std::string json;
        const char* named; // what the message must name
    };
    // photosAdjustment() and photosAdjustmentDocument() write the required keys themselves, so a
    // document that must lack one is spelled out by hand. The number limits are those of the types
    // read into: 18446744073709551615 is above the greatest signed 64-bit integer,
    // 9223372036854775807, and 1e400 above the greatest double, about 1.8e308.
    const std::vector<Case> cases = {
        {"no metadata", R"({"versionInfo":{},"formatVersion":1,"adjustments":[]})", "metadata"},
        {"null metadata", R"({"versionInfo":{},"metadata":null,"formatVersion":1,"adjustments":[]})",
         "metadata"},
        {"no versionInfo", R"({"metadata":{},"formatVersion":1,"adjustments":[]})", "versionInfo"},
        {"no formatVersion", R"({"versionInfo":{},"metadata":{},"adjustments":[]})", "formatVersion"},
        {"adjustments not an array", R"({"versionInfo":{},"metadata":{},"formatVersion":1,"adjustments":{}})",
         "adjustments"},
        {"top level an array", "[]", "object"},
        {"no JSON", "{\"versionInfo\":", "JSON"},
        {"record without enabled",
         photosAdjustmentDocument(R"({"formatVersion":1,"identifier":"Crop","settings":{}})"), "enabled"},
        {"record without identifier", photosAdjustmentDocument(R"({"formatVersion":1,"enabled":true})"),
         "identifier"},
        {"crop settings null",
         photosAdjustmentDocument(
             R"({"formatVersion":1,"enabled":true,"identifier":"Crop","settings":null})"),
         "adjustments[0].settings"},
        {"crop without settings",
         photosAdjustmentDocument(R"({"formatVersion":1,"enabled":true,"identifier":"Crop"})"), "settings"},
        {"raw decode input key a number",
         photosAdjustmentDocument(photosAdjustment("RKRawDecodeOperation", R"("inputKeys":{"a":1})")),
         "inputKeys.a"},
        {"a fraction for an integer", photosAdjustmentDocument(photosAdjustment("Crop", R"("width":3.5)")),
         "width"},
        {"a string for a real",
         photosAdjustmentDocument(photosAdjustment("SmartTone", R"("offsetShadows":"0.5")")),
         "offsetShadows"},
        {"a real beyond 64 bits",
         photosAdjustmentDocument(photosAdjustment("SmartTone", R"("offsetShadows":1e400)")), "1e400"},
        {"an integer beyond 64 bits",
         photosAdjustmentDocument(photosAdjustment("Crop", R"("width":18446744073709551615)")), "width"},
        {"a curve point without editable",
         photosAdjustmentDocument(photosAdjustment(
             "RKCurvesOperation", R"("inputKeys":{"blueCurvePoints":[{"x":0,"y":0}],)"
                                  R"("RGBCurvePoints":[],"greenCurvePoints":[],"redCurvePoints":[]})")),
         "blueCurvePoints[0]"},
        {"a curve without its red points",
         photosAdjustmentDocument(photosAdjustment(
             "RKCurvesOperation",
             R"("inputKeys":{"blueCurvePoints":[],"RGBCurvePoints":[],"greenCurvePoints":[]})")),
         "redCurvePoints"},
    };
    for (const auto& c : cases) {
        const auto message = decodingError(c.json);
        // Looking for the name, not just for a failure, shows that the document was refused for
        // the intended reason: "adjustments[0].settings" ties the null to its record and key.
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
    }
}

TEST(PHAdjustmentContainer, ReadsWhatIsPresentAndKeepsUnknownOperationsWithoutSettings) {
    const auto document = Container::decode(photosAdjustmentDocument(
        photosAdjustment("Vignette", R"("intensity":[1,2,{"x":null}])") + "," +
            photosAdjustment("Crop", R"("width":3000.0,"height":null,"straightenAngle":1)") + "," +
            photosAdjustment("SmartTone", R"("offsetShadows":1,"auto":true)", false),
        R"("masterWidth":4000,"masterHeight":3000,"orientation":6)"));
    ASSERT_EQ(document.adjustments->size(), 3u);
    // An operation with an unknown identifier keeps its place in the list and holds the empty
    // alternative of the variant, so the odd values in its settings do not fail the document and
    // the indexes after it do not shift.
    EXPECT_TRUE(std::holds_alternative<std::monostate>((*document.adjustments)[0].settings));
    const auto crop = document.cropSettings();
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, 3000); // an integral number written with a fraction part
    // A null setting reads as absent, whereas null for the whole settings object of a crop fails
    // the document.
    EXPECT_FALSE(crop->height);
    EXPECT_EQ(crop->straightenAngle, 1.0); // an integer is a real
    // The crop's own JSON has no master size; decoding fills it in from the document's metadata.
    EXPECT_EQ(crop->masterSize(), (Size{4000, 3000}));
    EXPECT_EQ(document.metadata->orientation, 6);
    // The disabled operation still gives its settings, so a caller that must not apply it has to
    // ask isEnabled() as well.
    ASSERT_TRUE(document.smartToneSettings());
    EXPECT_EQ(document.smartToneSettings()->offsetShadows, 1.0);
    EXPECT_EQ(document.smartToneSettings()->autoValue, true);
    EXPECT_TRUE(document.isEnabled(Type::crop));
    EXPECT_FALSE(document.isEnabled(Type::smartTone));
    EXPECT_FALSE(document.isEnabled(Type::whiteBalance));

    // Written back, the unknown operation has no settings key at all.
    const auto written = nlohmann::json::parse(document.encode());
    EXPECT_FALSE(written["adjustments"][0].contains("settings"));
    EXPECT_EQ(written["adjustments"][0]["identifier"], "Vignette");
}

TEST(PHAdjustmentContainer, EmptyDocumentsAndEmptySettings) {
    const auto empty = Container::decode(photosAdjustmentDocument("", ""));
    EXPECT_FALSE(empty.cropSettings());
    EXPECT_FALSE(empty.whiteBalanceSettings());
    EXPECT_FALSE(empty.curveSettings());
    EXPECT_FALSE(empty.noiseReductionSettings());
    // The enumerators are reached by their numbers, 0 to 9; a kind with a greater number would
    // need a higher bound here.
    for (int type = 0; type < 10; ++type)
        EXPECT_FALSE(empty.isEnabled(static_cast<Type>(type)));

    // An empty crop object is a crop with nothing set; empty metadata leave its master size absent.
    const auto bare = Container::decode(photosAdjustmentDocument(photosAdjustment("Crop", ""), ""));
    ASSERT_TRUE(bare.cropSettings());
    EXPECT_EQ(*bare.cropSettings(), Container::CropSettings{});
    EXPECT_FALSE(bare.cropSettings()->size());
}

TEST(PHAdjustmentContainer, AccessorsLookOnlyAtTheFirstOperationOfAKind) {
    auto document =
        Container::decode(photosAdjustmentDocument(photosAdjustment("WhiteBalance", R"("tint":1)") + "," +
                                                   photosAdjustment("WhiteBalance", R"("tint":2)")));
    EXPECT_EQ(document.whiteBalanceSettings()->tint, 1.0);
    // The first one without settings, or with another kind's: nothing, although the second has some.
    (*document.adjustments)[0].settings = std::monostate{};
    EXPECT_FALSE(document.whiteBalanceSettings());
    (*document.adjustments)[0].settings = Container::SmartColor{};
    EXPECT_FALSE(document.whiteBalanceSettings());
    // And a kind's settings under another identifier are written as null.
    EXPECT_TRUE(nlohmann::json::parse(document.encode())["adjustments"][0]["settings"].is_null());
}

TEST(PHAdjustmentContainer, CopiesShareTheCropWhiteBalanceAndTone) {
    const auto document = Container::decode(
        photosAdjustmentDocument(photosAdjustment("Crop", R"("width":10)") + "," +
                                 photosAdjustment("SmartColor", R"("offsetSaturation":0.5)")));
    auto copy = document;
    // The copied container still shares this crop object, so a write through the copy shows in the
    // original. Code that wants to change one container alone has to give it a crop object of its
    // own first.
    copy.cropSettings()->masterWidth = 17;
    EXPECT_EQ(document.cropSettings()->masterWidth, 17);
    // The color settings lie in the variant by value, so the copy has its own and the original
    // keeps 0.5.
    std::get<Container::SmartColor>((*copy.adjustments)[1].settings).offsetSaturation = 0.9;
    EXPECT_EQ(document.smartColorSettings()->offsetSaturation, 0.5);
}

TEST(PHAdjustmentContainer, WritesWhatItReadsBackInTheWritingOrder) {
    const std::string curve =
        R"("auto":false,"inputKeys":{"blueCurvePoints":[{"x":0.0,"y":0.0,"editable":false}],)"
        R"("RGBCurvePoints":[{"x":0.25,"y":0.3,"editable":true}],"greenCurvePoints":[],)"
        R"("redCurvePoints":[]})";
    const auto document = Container::decode(photosAdjustmentDocument(
        photosAdjustment("Crop",
                         R"("height":2000,"width":3000,"straightenAngle":0.05,"xOrigin":10,"yOrigin":20,)"
                         R"("constraintWidth":3,"constraintHeight":2)") +
        "," +
        photosAdjustment("WhiteBalance", R"("temperature":5000,"tint":3,"auto":false,"warmFace":true)") +
        "," + photosAdjustment("RKRawDecodeOperation", R"("inputKeys":{"inputBoost":"1"},"enabled":true)") +
        "," + photosAdjustment("SmartTone", R"("offsetExposure":0.5,"inputLight":0.1)") + "," +
        photosAdjustment("RKCurvesOperation", curve) + "," +
        photosAdjustment("SmartColor", R"("offsetContrast":0.4)") + "," +
        photosAdjustment("SmartBlackAndWhite", R"("offsetStrength":0.7)") + "," +
        photosAdjustment("RKChannelMixerOperation",
                         R"("inputKeys":{"inputRValue":0.3},"DGOperationVersionNumber":2)") +
        "," + photosAdjustment("RKProSharpenOperation", R"("inputKeys":{"inputEdgeScale":0.5})") + "," +
        photosAdjustment("RKNoiseReductionOperation", R"("inputKeys":{"inputRadius":0.2})", false)));
    const auto text = document.encode();
    // A plain nlohmann::json object sorts its keys, which would put "adjustments" first;
    // versionInfo at position 0 shows that writing follows an order of its own.
    EXPECT_EQ(text.find(R"({"versionInfo":{"buildNumber":"22A380",)"), 0u) << text;
    EXPECT_LT(text.find("\"metadata\""), text.find("\"formatVersion\""));
    const auto again = Container::decode(text);
    // The text is compared with a second writing, not with the input, whose keys may stand in
    // another order. Equal texts mean that what encode() writes survives decode() unchanged.
    EXPECT_EQ(again.encode(), text);
    EXPECT_EQ(*again.cropSettings(), *document.cropSettings());
    EXPECT_EQ(*again.whiteBalanceSettings(), *document.whiteBalanceSettings());
    EXPECT_EQ(again.curveSettings(), document.curveSettings());
    EXPECT_EQ(again.curveSettings()->inputKeys->RGBCurvePoints.at(0).y, 0.3);
    EXPECT_EQ(again.proSharpenSettings()->inputKeys->inputEdgeScale, 0.5);
    EXPECT_FALSE(again.isEnabled(Type::RKNoiseReductionOperation));

    // Absent top-level values are written as null, which reading refuses.
    Container partial = again;
    // Writing does not check for completeness: a container with an empty top-level value is
    // encoded without an error, and the failure comes only when the text is read.
    partial.versionInfo.reset();
    EXPECT_NE(partial.encode().find(R"("versionInfo":null)"), std::string::npos);
    EXPECT_THROW(Container::decode(partial.encode()), PHAdjustmentDecodingError);
}

TEST(PHAdjustmentContainer, EffectiveCropIsTheOneStraighteningImposes) {
    struct Case {
        std::optional<double> angle;
        std::optional<std::int64_t> width, height;
        std::optional<std::int64_t> masterWidth, masterHeight;
        bool effective;
    };
    // For a landscape master the imposed height is 3000 / (cos a + 4/3 · sin a) and the width 4/3
    // of it. At 0.1 rad the divisor is about 1.1281, hence the size given below. At 45 degrees it
    // is about 1.6499, which gives 2424.37 × 1818.27: 2423 × 1817 matches that, 2400 × 1800 does
    // not. At 1.2 rad the same formula would give about 2492 × 1869, so that case shows that the
    // angle is held at 45 degrees.
    const double degrees45 = std::numbers::pi / 4;
    // Master 4000 × 3000 at 0.1 rad: the largest inner rectangle is about 3545.74 × 2659.30.
    const std::vector<Case> cases = {
        {std::nullopt, 3547, 2657, 4000, 3000, false},
        {0.0, 3547, 2657, 4000, 3000, false},
        {0.1, std::nullopt, 2657, 4000, 3000, true},
        {0.1, 3547, 2657, 4000, 3000, true},          // differences 2 and 2 still match
        {0.1, 3548, 2659, 4000, 3000, false},         // a difference of 3
        {-0.1, 3547, 2657, 4000, 3000, true},         // the sign does not matter
        {0.1, 2657, 3547, 3000, 4000, true},          // portrait
        {0.1, 3547, 2657, std::nullopt, 3000, false}, // without the master size the crop is kept
        {degrees45, 2400, 1800, 4000, 3000, false},
        {1.2, 2423, 1817, 4000, 3000, true}, // beyond 45 degrees: the 45-degree size
        {degrees45, 2423, 1817, 4000, 3000, true},
        {0.1, 0, 0, 0, 0, true}, // an empty master is its own size
    };
    // The table's differences count from the size cut to whole pixels, 3545 × 2659: 3547 × 2657 is
    // 2 off on both sides and matches, 3548 is 3 off and does not. With the width rounded to 3546
    // instead, 3548 would be just 2 off and its case would fail.
    for (const auto& c : cases) {
        Container::CropSettings crop;
        crop.straightenAngle = c.angle;
        crop.width = c.width;
        crop.height = c.height;
        crop.masterWidth = c.masterWidth;
        crop.masterHeight = c.masterHeight;
        EXPECT_EQ(crop.isEffectiveCrop(), c.effective)
            << c.angle.value_or(-99) << " " << c.width.value_or(-1) << "x" << c.height.value_or(-1);
    }

    Container::CropSettings crop;
    crop.width = 10;
    crop.xOrigin = 1;
    crop.masterHeight = 5;
    // Half a pair is not enough: a width without a height, an x without a y or a master height
    // alone gives no value, not one filled up with zero.
    EXPECT_FALSE(crop.size());
    EXPECT_FALSE(crop.origin());
    EXPECT_FALSE(crop.masterSize());
    crop.height = 20;
    crop.yOrigin = 2;
    EXPECT_EQ(crop.size(), (Size{10, 20}));
    EXPECT_EQ(crop.origin(), (Point{1, 2}));
}

// MARK: The render plist

class PHAdjustmentPlistTest : public ::testing::Test {
protected:
    TestFolder folder;
    // Built from `folder`, which therefore has to be declared first. The folders on the way are
    // not created here, so a test starts with no file at this path.
    fs::path plist = folder.path() / "renders" / "A" / "A1.plist";

    // Returns the payload of the corruption error, or an empty string when loading succeeds or the
    // error has no payload. Tests that expect a failure therefore compare the text or require that
    // it is not empty.
    std::string corruptionMessage() {
        try {
            Container::load(plist);
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.code(), CatalogError::Code::corrupted);
            return error.payload().value_or("");
        }
        return "";
    }
};

TEST_F(PHAdjustmentPlistTest, FilesWithoutADocumentGiveNothing) {
    EXPECT_FALSE(Container::load(plist)); // no file
    EXPECT_FALSE(Container::jsonText(plist));
    fs::create_directories(plist.parent_path());
    // The parent folder has to exist by now: an ofstream that cannot open its file fails silently,
    // and the next check would then pass for a missing file instead of an unreadable one.
    std::ofstream(plist) << "no plist at all";
    EXPECT_FALSE(Container::load(plist));
    writeRenderPlistData(plist, PropertyValue(std::string("a string, not data")));
    EXPECT_FALSE(Container::load(plist));
    writeRenderPlistData(plist, std::nullopt);
    EXPECT_FALSE(Container::load(plist));
    EXPECT_FALSE(Container::jsonText(plist));
    fs::remove(plist);
    fs::create_directories(plist); // a folder of the name
    EXPECT_FALSE(Container::load(plist));
}

TEST_F(PHAdjustmentPlistTest, ReadsTheDocumentAndFillsTheCropsMasterSize) {
    writeRenderPlist(plist, photosAdjustmentDocument(photosAdjustment("Crop", R"("width":100)")));
    const auto document = Container::load(plist);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->cropSettings()->masterWidth, 4000);
    EXPECT_EQ(document->cropSettings()->masterHeight, 3000);
    const auto text = Container::jsonText(plist);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\n  \"versionInfo\": {"), std::string::npos) << *text;
}

TEST_F(PHAdjustmentPlistTest, AnotherEditorsFormatIsNotDecoded) {
    // The content is no JSON, so an attempt to decode it would fail. That read() and load() return
    // without an error shows that the format identifier decides first.
    writeRenderPlist(plist, "whatever the editor keeps", "com.apple.Photos.externalEdit");
    const auto read = Container::read(plist);
    EXPECT_FALSE(read.container);
    EXPECT_EQ(read.foreignFormatIdentifier, "com.apple.Photos.externalEdit");
    EXPECT_FALSE(Container::load(plist));
}

TEST_F(PHAdjustmentPlistTest, UndecodableDocumentsAreCorrupted) {
    const std::string noMetadata = R"({"versionInfo":{},"formatVersion":1,"adjustments":[]})";
    // This document inflates and parses as JSON and fails only for its missing value, which is why
    // jsonText(), which does not need a complete adjustment document, still returns it below.
    writeRenderPlist(plist, noMetadata);
    const auto message = corruptionMessage();
    EXPECT_EQ(message.rfind("Failed to decode JSON because of error ", 0), 0u) << message;
    EXPECT_NE(message.find("metadata"), std::string::npos) << message;
    // The diagnostic text still shows it.
    EXPECT_NE(Container::jsonText(plist).value_or("").find("\"formatVersion\": 1"), std::string::npos);

    // The zlib framing Photos does not use does not pass for raw DEFLATE.
    Bytes framed(compressBound(static_cast<uLong>(noMetadata.size())));
    // compress() takes the buffer's capacity in `size` and leaves the written length there. The
    // buffer is then cut to that length, so that no unused bytes follow the stream.
    uLongf size = framed.size();
    ASSERT_EQ(
        compress(framed.data(), &size, reinterpret_cast<const Bytef*>(noMetadata.data()), noMetadata.size()),
        Z_OK);
    framed.resize(size);
    writeRenderPlistData(plist, PropertyValue(framed));
    EXPECT_NE(corruptionMessage(), "");
    EXPECT_FALSE(Container::jsonText(plist));

    // A cut stream does not inflate.
    auto deflated = ph_adjustments::deflateRaw(photosAdjustmentDocument(""));
    // Raw DEFLATE carries no total length or checksum, so a cut shows only in that the end of the
    // stream is not reached.
    deflated.resize(deflated.size() / 2);
    writeRenderPlistData(plist, PropertyValue(Bytes(deflated.begin(), deflated.end())));
    EXPECT_EQ(corruptionMessage(), "Cannot decode the adjustments plist in Apple Photos");
}

TEST_F(PHAdjustmentPlistTest, HostileDocumentsAreRefusedAtTheirCaps) {
    // 100 MB of JSON blanks: inflation stops at 16 MiB.
    writeRenderPlist(plist, "{" + std::string(100'000'000, ' ') + "}");
    // The braces make the text a valid JSON object, and its long run of blanks deflates to a small
    // file. The message is that of a failed inflation, the same as for a cut stream, so the size
    // cap stopped it and not the decoder.
    EXPECT_EQ(corruptionMessage(), "Cannot decode the adjustments plist in Apple Photos");
    EXPECT_FALSE(Container::jsonText(plist));
    // A document exactly at the cap still inflates.
    const std::string atCap(ph_adjustments::maximumDocumentSize, ' ');
    const auto deflated = ph_adjustments::deflateRaw(atCap);
    EXPECT_EQ(ph_adjustments::inflateRaw(deflated, ph_adjustments::maximumDocumentSize)->size(),
              atCap.size());
    EXPECT_FALSE(ph_adjustments::inflateRaw(deflated, ph_adjustments::maximumDocumentSize - 1));

    // 10,000 nested arrays: refused before parsing.
    writeRenderPlist(plist, std::string(10'000, '[') + std::string(10'000, ']'));
    // The brackets are balanced, so the text is valid JSON, and its 20,000 characters are far
    // below the size cap. Depth alone is what can refuse it.
    const auto message = corruptionMessage();
    EXPECT_NE(message.find("nests deeper"), std::string::npos) << message;
    EXPECT_FALSE(Container::jsonText(plist));
    // Brackets inside strings are no nesting.
    EXPECT_FALSE(ph_adjustments::nestsDeeperThan("[\"" + std::string(100, '[') + "\\\"\"]", 2));
}

} // namespace

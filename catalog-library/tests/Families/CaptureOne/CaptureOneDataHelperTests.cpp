// The camera data: loading from a fake Capture One bundle and a small camera table of the test's
// own, the three end states, the identifier rewriting and the look-ups.

#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Each test lays out folders and files on the disk, builds a CaptureOneDataHelper over them and
// checks its answers. The curve and profile files hold one byte, so the expected results come from
// their names and from the JSON table. The helper reads the disk when it is built, so files must
// be in place before that, and a test that adds files builds a new helper to see them. The
// captured log shows how far a load got.
constexpr std::string_view appCore = "Contents/Frameworks/AppCore.framework/Versions/A/Resources/";
constexpr std::string_view imageCore = "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/";

// Creates the missing parent folders too, so touching one file also brings its candidate folder
// into being, and the helper's choice of folder depends on that.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// The stream is a temporary that closes at the end of the statement, so the whole text is on the
// disk before a helper reads it.
void writeText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class CaptureOneDataHelperTest : public ::testing::Test {
protected:
    // Must stay declared before the paths below, which are built from it when the fixture is
    // constructed.
    testing::TestFolder folder{"c1data"};
    // Only a path: nothing exists here until a test creates it, so each test decides which parts
    // of the bundle are missing.
    fs::path app = folder.file("Applications/Capture One.app");
    fs::path table = folder.file("C1Data.json");
    std::shared_ptr<MemoryLogDestination> log = testing::catalogLogCapture();

    void SetUp() override {
        log->clear();
        // The entries are chosen to collide or to have gaps. "nikond850" and "d850" both fit a
        // Nikon D850 but differ in pitch (4.35 against 9.9), which shows which key was used. The
        // Canon entry has an empty curve, no X pitch and a null Y pitch, and "dp1" is keyed by the
        // model alone.
        writeText(table, R"({
            "nikond850": {"displayName": "Nikon D850", "make": "Nikon", "productId": "NikonD850",
                          "filmCurve": "NikonD850-Auto.fcrv", "profile": "NikonD850-Generic.icm",
                          "pixelPitchX": 4.35, "pixelPitchY": 4.35},
            "d850": {"displayName": "D850 alone", "make": "Nikon", "productId": "D850",
                     "filmCurve": "D850-Auto.fcrv", "profile": "D850.icm", "pixelPitchX": 9.9},
            "canoneos1dmkiii": {"displayName": "EOS-1D Mark III", "make": "Canon", "productId": "CanonEOS1DMKIII",
                                "filmCurve": "", "profile": "Canon1D.icm", "pixelPitchY": null},
            "dp1": {"displayName": "DP1", "make": "Sigma", "productId": "SigmaDP1", "filmCurve": "DP1.fcrv",
                    "profile": "DP1.icm"}
        })");
    }

    void curves(std::initializer_list<std::string_view> names, std::string_view folderPath = appCore) {
        for (const auto name : names)
            touch(app / folderPath / "Film Curves" / name);
    }
    void profiles(std::initializer_list<std::string_view> names) {
        for (const auto name : names)
            touch(app / appCore / "Profiles/Input" / name);
    }
    // Matches part of a line, in whatever was logged since the last clear. Clear the log first
    // when a message must come from one particular load.
    bool logged(std::string_view message) const {
        for (const auto& line : log->messages())
            if (line.find(message) != std::string::npos)
                return true;
        return false;
    }
};

// The bundle grows step by step, so each helper gets past the check that stopped the one before;
// the order of the steps matters. A missing application, curves or profiles gives a loading error,
// while a missing or unreadable table leaves the helper not loaded with no error. A null error
// alone therefore does not mean that the data is there.
TEST_F(CaptureOneDataHelperTest, theThreeEndStates) {
    const CaptureOneDataHelper noApp(std::nullopt, table);
    EXPECT_FALSE(noApp.isLoaded());
    ASSERT_TRUE(noApp.loadingError());
    EXPECT_EQ(noApp.loadingError()->code(), CaptureOneError::Code::missingData);
    EXPECT_EQ(noApp.loadingError()->payload(),
              "Capture One is not installed. Some calibration data (curves, "
              "profiles) will be unavailable and result in a degraded migration.");
    EXPECT_TRUE(
        logged("Could not initialize CaptureOne Data Helper because CaptureOneApp was not installed"));

    // An empty bundle folder is enough to count as an application, so the load now stops at the
    // curves.
    fs::create_directories(app);
    const CaptureOneDataHelper noCurves(app, table);
    EXPECT_EQ(noCurves.loadingError()->payload(),
              "The Capture One Film Curves could not be accessed. This will result in "
              "a degraded migration. Please report this issue to the support team.");
    curves({"NikonD850-Auto.fcrv"});
    const CaptureOneDataHelper noProfiles(app, table);
    EXPECT_EQ(noProfiles.loadingError()->payload(),
              "The Capture One Camera Profiles could not be accessed. This will "
              "result in a degraded migration. Please report this issue to the "
              "support team.");
    EXPECT_FALSE(noProfiles.isLoaded());

    profiles({"NikonD850-Generic.icm"});
    const CaptureOneDataHelper noTable(app, folder.file("missing.json"));
    EXPECT_FALSE(noTable.isLoaded());
    EXPECT_FALSE(noTable.loadingError());
    EXPECT_TRUE(logged("Missing the C1Data file CaptureOne."));
    EXPECT_EQ(noTable.filmCurves().size(), 1u) << "the maps keep what the load read before it stopped";

    // The curve is a number where a text is expected. That one bad entry leaves no camera
    // identifiers at all.
    const fs::path broken = folder.file("broken.json");
    writeText(broken,
              R"({"x": {"displayName": "X", "make": "Y", "productId": "Z", "filmCurve": 3, "profile": ""}})");
    const CaptureOneDataHelper unreadable(app, broken);
    EXPECT_FALSE(unreadable.isLoaded());
    EXPECT_FALSE(unreadable.loadingError());
    EXPECT_TRUE(unreadable.cameraIdentifiers().empty());

    // A table with no cameras is still a valid one: the load completes and reports zero specs.
    const fs::path empty = folder.file("empty.json");
    writeText(empty, "{}");
    log->clear();
    const CaptureOneDataHelper loaded(app, empty);
    EXPECT_TRUE(loaded.isLoaded());
    EXPECT_FALSE(loaded.loadingError());
    EXPECT_TRUE(logged(" - Camera specs   : 0"));
}

TEST_F(CaptureOneDataHelperTest, theInstalledBundleIsFoundOnlyUnderAnInstallationRoot) {
    PropertyValue::Dictionary info;
    info["CFBundleIdentifier"] = PropertyValue(std::string("com.captureone.captureone14"));
    info["CFBundleVersion"] = PropertyValue(std::string("14.4.0"));
    const Bytes bytes = PropertyList::write(PropertyValue(std::move(info)), PropertyList::Format::xml);
    fs::create_directories(app / "Contents");
    std::ofstream(app / "Contents/Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // The bundle and its Info.plist are already on the disk, but no installation root leads to
    // them yet.
    EXPECT_EQ(CaptureOneDataHelper::installedApplicationURL(), std::nullopt);
    CatalogAppSettings::setInstallationRoots({folder.file("Applications")});
    EXPECT_EQ(CaptureOneDataHelper::installedApplicationURL(), app);
    // This bundle has no curves or profiles, yet its version can still be read: "14.4.0" gives the
    // minor number 4.
    const CaptureOneDataHelper helper(CaptureOneDataHelper::installedApplicationURL(), table);
    ASSERT_TRUE(helper.installedAppVersion());
    EXPECT_EQ(helper.installedAppVersion()->minor, 4u);
    // The roots are set through a static call and would outlast this test, so they are emptied
    // again for the tests that follow.
    CatalogAppSettings::setInstallationRoots({});
}

TEST_F(CaptureOneDataHelperTest, folderListingRules) {
    // The key is the text before the first hyphen: "A-B-Auto.fcrv" is filed under "A" and
    // "-Auto.fcrv" under an empty key. "Auto.fcrv" has no hyphen and is left out, as is the
    // "Standard" curve of X.
    curves({"X-Auto.fcrv", "X-Standard.fcrv", "A-B-Auto.fcrv", "-Auto.fcrv", "Auto.fcrv"});
    // A later candidate folder is never read once the first exists.
    touch(app / imageCore / "FilmCurves" / "Later-Auto.fcrv");
    // X and Y are created in opposite orders, and "Generic V2" wins over "Generic" for both. Z has
    // neither, so it gets no entry.
    profiles({"X-Generic.icm", "X-Generic V2.icm", "Y-Generic V2.icm", "Y-Generic.icm", "Z-Other.icm"});
    const CaptureOneDataHelper helper(app, table);
    const std::map<std::string, std::string> expectedCurves{
        {"", "-Auto.fcrv"}, {"A", "A-B-Auto.fcrv"}, {"X", "X-Auto.fcrv"}};
    EXPECT_EQ(helper.filmCurves(), expectedCurves);
    const std::map<std::string, std::string> expectedProfiles{{"X", "X-Generic V2.icm"},
                                                              {"Y", "Y-Generic V2.icm"}};
    EXPECT_EQ(helper.profiles(), expectedProfiles);
    EXPECT_TRUE(helper.isLoaded());
}

TEST_F(CaptureOneDataHelperTest, onlyALaterFolderIsReadWhenTheFirstIsMissing) {
    // The curves folder is spelled "FilmCurves" under ImageCore but "Film Curves" under AppCore;
    // the spelling is part of the candidate path.
    touch(app / imageCore / "FilmCurves" / "Later-Auto.fcrv");
    touch(app / imageCore / "Profiles/Input" / "Later-Generic.icm");
    const CaptureOneDataHelper helper(app, table);
    EXPECT_EQ(helper.filmCurves().count("Later"), 1u);
    EXPECT_EQ(helper.profiles().count("Later"), 1u);
}

// The rewriting is exact about case and position: "sonyILCE7" with a small s stays as it is, and
// so does a "MarkIII" followed by another letter. An empty result, as for SigmaDP1, means that
// there is no translated name to look up.
TEST(CaptureOneDataHelperIdentifiers, translationAndRewriteRules) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"NikonD40X", "NikonD40x"},
        {"CanonEOS1DMarkIII", "CanonEOS1DMKIII"},
        {"CanonEOS7DMarkII", "CanonEOS7DMk2"},
        {"CanonEOS5DMarkIV", "CanonEOS5DMk4"},
        {"CanonEOS5DMarkIIIx", "CanonEOS5DMarkIIIx"},
        {"SigmaDP1", ""},
        {"SonyILCE7M3", "SonyA7M3"},
        {"SonyDSCRX100", "SonyRX100"},
        {"FujifilmFinePixX100", "FujiX100"},
        {"FujifilmXT3", "FujiXT3"},
        {"CanonPowerShotG5X", "CanonG5X"},
        {"PENTAXK3", "PentaxK3"},
        {"PanasonicDMCGH4", "PanasonicGH4"},
        {"NikonCoolpixP1000", "NikonP1000"},
        {"Nikon1V3", "NikonV3"},
        {"sonyILCE7", "sonyILCE7"},
    };
    for (const auto& [identifier, translated] : cases)
        EXPECT_EQ(CaptureOneDataHelper::translatedIdentifier(std::string(identifier)), translated)
            << identifier;
    // With the make in front this becomes "CanonEOS1DMarkIII", which translates to
    // "CanonEOS1DMKIII"; in lower case that is the table key "canoneos1dmkiii" used in the
    // look-ups below.
    EXPECT_EQ(CaptureOneDataHelper::stripSpacesAndHyphens("EOS-1D Mark III"), "EOS1DMarkIII");
}

TEST_F(CaptureOneDataHelperTest, lookUps) {
    curves({"NikonD40x-Auto.fcrv", "NikonD40X-Auto.fcrv", "CanonEOS7DMk2-Auto.fcrv"});
    profiles({"NikonD40X-Generic.icm"});
    const CaptureOneDataHelper helper(app, table);
    const std::optional<std::string> nikon("Nikon"), canon("Canon");

    // The full identifier wins before its translation.
    EXPECT_EQ(helper.filmCurve(std::string("D40X"), nikon), "NikonD40X-Auto.fcrv");
    // No curve is filed under "CanonEOS7DMarkII", so the answer comes from the translated
    // "CanonEOS7DMk2".
    EXPECT_EQ(helper.filmCurve(std::string("EOS 7D Mark II"), canon), "CanonEOS7DMk2-Auto.fcrv");
    // "EOS-1D Mark III" is translated and found in the table under its lower-cased form.
    EXPECT_EQ(helper.productId(std::string("EOS-1D Mark III"), canon), "CanonEOS1DMKIII");
    EXPECT_EQ(helper.filmCurve(std::string("EOS-1D Mark III"), canon), "") << "an empty text is an answer";
    EXPECT_EQ(helper.pixelPitch(std::string("EOS-1D Mark III"), canon), std::nullopt);
    EXPECT_EQ(helper.displayName("EOS-1D Mark III", "Canon"), "EOS-1D Mark III");
    // The table probes on the full identifier first.
    EXPECT_EQ(helper.pixelPitch(std::string("D850"), nikon), 4.35);
    // The pair keeps each pitch the table has, and only those.
    using Pitches = std::pair<std::optional<double>, std::optional<double>>;
    EXPECT_EQ(helper.pixelSize(std::string("D850"), nikon), (Pitches{4.35, 4.35}));
    // A camera the table knows without pitches gives a pair of two empty values, whereas an
    // unknown camera gives no pair at all. Callers have to tell the two apart.
    EXPECT_EQ(helper.pixelSize(std::string("EOS-1D Mark III"), canon), (Pitches{std::nullopt, std::nullopt}));
    EXPECT_EQ(helper.pixelSize(std::string("iPhone 12 Pro"), std::string("Apple")), (Pitches{1.44, 1.44}));
    EXPECT_EQ(helper.pixelSize(std::string("Unknown"), nikon), std::nullopt);
    EXPECT_EQ(helper.pixelSize(std::nullopt, nikon), std::nullopt);
    // The only profile file here belongs to the D40X, so this answer comes from the table.
    EXPECT_EQ(helper.profile(std::string("D850"), nikon), "NikonD850-Generic.icm");
    // SigmaDP1 translates to nothing; the probes on the model alone still run.
    EXPECT_EQ(helper.productId(std::string("DP1"), std::string("Sigma")), "SigmaDP1");
    // A model that is itself a film-curve key is its own product id.
    EXPECT_EQ(helper.productId(std::string("NikonD40x"), nikon), "NikonD40x");
    EXPECT_EQ(helper.productId(std::string("Unknown"), nikon), std::nullopt);

    for (const auto* loaded : {&helper}) {
        EXPECT_EQ(loaded->filmCurve(std::nullopt, nikon), std::nullopt);
        // The D850 is in the table, but without a make there is no answer.
        EXPECT_EQ(loaded->profile(std::string("D850"), std::nullopt), std::nullopt);
        EXPECT_EQ(loaded->productId(std::nullopt, std::nullopt), std::nullopt);
        EXPECT_EQ(loaded->pixelPitch(std::nullopt, nikon), std::nullopt);
    }
    // These are the table's own lower-case keys, not the product ids, and the curve files add
    // none.
    EXPECT_EQ(helper.cameraIdentifiers(),
              (std::set<std::string>{"canoneos1dmkiii", "d850", "dp1", "nikond850"}));
}

// The iPhone answers need neither a bundle nor a table. The make must match exactly: "APPLE" finds
// nothing.
TEST(CaptureOneDataHelperIPhone, answersWithNothingLoaded) {
    const CaptureOneDataHelper helper(std::nullopt, std::nullopt);
    const std::optional<std::string> model("iPhone 12 Pro"), apple("Apple");
    EXPECT_EQ(helper.filmCurve(model, apple), "GenericDngFile-DNG Standard.fcrv");
    EXPECT_EQ(helper.profile(model, apple), "GenericDngFile-Neutral.icm");
    EXPECT_EQ(helper.productId(model, apple), "GenericDngFile");
    EXPECT_EQ(helper.pixelPitch(model, apple), 1.44);
    EXPECT_EQ(helper.displayName(*model, *apple), "DNG File");
    EXPECT_EQ(helper.filmCurve(model, std::string("APPLE")), std::nullopt);
}

TEST(CaptureOneDataPoint, decodesAndEncodesItsKeys) {
    const auto point = nlohmann::json::parse(R"({"displayName": "A", "make": "B", "productId": "C",
        "filmCurve": "D", "profile": "E", "pixelPitchX": 1.5, "other": 3})")
                           .get<CaptureOneDataPoint>();
    // The unknown key "other" is ignored, and the absent Y pitch is read as no value.
    EXPECT_EQ(point, (CaptureOneDataPoint{"A", "B", "C", "D", "E", 1.5, std::nullopt}));
    const nlohmann::json encoded = point;
    // An absent pitch is left out rather than written as null. The keys come out in alphabetical
    // order because nlohmann::json keeps its objects sorted.
    EXPECT_EQ(
        encoded.dump(),
        R"({"displayName":"A","filmCurve":"D","make":"B","pixelPitchX":1.5,"productId":"C","profile":"E"})");
    // Only the pitches may be missing; an entry without its text fields throws instead of being
    // filled with defaults.
    EXPECT_THROW(nlohmann::json::parse(R"({"displayName": "A"})").get<CaptureOneDataPoint>(),
                 nlohmann::json::exception);
}

} // namespace
} // namespace quor

// Luminar 4, AI and Neo catalogs as conversion sources: edited, rated, labelled, picked and rejected
// images on two volumes, in albums, with a migration database, converted through the coordinator
// into a folder tree and into a Lightroom Classic catalog that our Lightroom reader reads back, with
// the report reconciling and every file of the source left as it was.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::luminar_reader_tests;
using namespace quor::test;

// Builds one small catalog per Luminar generation, converts it and compares what arrives with what
// was written. The photo table drives the fixture's set-up, which turns each edit into state text
// for the generation under test, lays out the photos on disk, closes the catalog and records a
// picture of the whole test folder. The tests then export into folders of their own beside the
// source, read the result back with exiftool or a catalog reader, and finish by comparing the
// source with that picture. An output folder must therefore be named to the final check, or it
// counts as a change to the source.
struct Generation {
    const char* name;
    LuminarAppVersion version;
};

// GoogleTest prints a parameter through this operator, so a failure shows the generation's name
// and not the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Generation& generation) {
    return out << generation.name;
}

// Every item below `folder`: a file's bytes and modification time, a folder's time.
std::map<std::string, std::string> picture(const fs::path& folder) {
    // The walk starts below the folder, so the folder's own time is not recorded and a new output
    // directory inside it does not disturb the picture.
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // lstat describes a link itself and not the file it points to.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        // The nanoseconds are not padded, so 5 s and 7 ns reads 5.7. That is enough here, because
        // the texts are compared for equality and never as numbers.
        std::string item = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        // A folder contributes its time alone. That still shows a file created or deleted in it,
        // since either one updates the folder's modification time.
        if (entry.is_regular_file()) {
            std::ifstream stream(entry.path(), std::ios::binary);
            item +=
                " " + std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
        // Relative keys begin with the top folder's name, which is what expectSourceUntouched uses
        // to leave outputs aside.
        items[fs::relative(entry.path(), folder).string()] = item;
    }
    return items;
}

// The canvas shared by the files, the catalog rows and the crops. A crop has to stay inside it:
// the beach's reaches 40 + 200 = 240 of 400 across and 30 + 150 = 180 of 300 down.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

void writeJPEG(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // Three bytes per pixel, 400 x 300 x 3 = 360000 of them, all 120, which gives a flat grey
    // picture.
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 3, 120);
    // A failed ASSERT leaves this helper but not its caller. GoogleTest still skips the test body
    // when the failure happened during SetUp.
    ASSERT_TRUE(CGImage::fromBytes(pixels.data(), kWidth, kHeight, 3)->writeJPEG(path, true, false, 0.9));
}

// The rectangle is in pixels of the kWidth by kHeight canvas and the rotation is in radians: the
// beach's 0.0123456 is expected back as about 0.707 degrees in the Lightroom test.
LuminarStateCropInfo cropOf(double x, double y, double w, double h, double rotation) {
    LuminarStateCropInfo info;
    info.cropRectX = x;
    info.cropRectY = y;
    info.cropRectWidht = w;
    info.cropRectHeight = h;
    info.imageSizeWidht = kWidth;
    info.imageSizeHeight = kHeight;
    info.rotation = rotation;
    return info;
}

// What an edit holds: a develop tool setting exposure and temperature (none when nullopt), a crop
// with its straightening, a native grain tool and, in a Luminar 4 state, a glow and a sky replaced
// by the texture at `skyTexture` when asked.
struct Edit {
    std::optional<double> exposure;
    // Written together with the exposure, so it has no effect in an edit whose exposure is
    // nullopt, such as the one for DUNES.
    double temperature = 0;
    LuminarStateCropInfo crop;
    bool glow = false;
    // Empty in the photo table, because the texture's path exists only once a test has its folder.
    // SetUp fills it in for the edit that glows.
    std::string skyTexture = {};
};

// Differs from the texture's file name, Clouds 3.jpg, so a test can tell the name held in the
// state from the name of the file.
constexpr const char* kSkyName = "Clouds";

// Serves both property-list generations. The tools are stacked in a fixed order, grain first, then
// glow and sky where they apply, and the develop tool last.
template <class State, class Layer>
std::string plistState(const Edit& edit) {
    std::vector<Layer> tools{layer<Layer>("GrainNewAdjustmentLayer")};
    // An ordinary condition and not if constexpr, so the branch compiles for both layer types. For
    // a Luminar AI state it is false and the glow request is dropped without an error.
    if (edit.glow && std::is_same_v<State, Luminar4State>)
        tools.push_back(
            layer<Layer>("GlowNewAdjustmentLayer", {effect("MIPLGlowNewEffect", {{"Amount", valued(45)},
                                                                                 {"Brightness", valued(5)},
                                                                                 {"Softness", valued(30)},
                                                                                 {"Type", valued(1)},
                                                                                 {"Warmth", valued(-10)}})}));
    if (!edit.skyTexture.empty() && std::is_same_v<State, Luminar4State>) {
        // The parameter's own number stays 0. What identifies the texture is the dictionary, whose
        // name and path the source reader is expected to return as textureName and texturePath.
        LuminarEffectParameter texture = valued(0);
        texture.optionalDataType = 6;
        texture.optionalDataAsStringDictionary =
            std::map<std::string, std::string>{{"MPParameterOptionalDataOrigFileNameKey", kSkyName},
                                               {"MPParameterOptionalDataPathKey", edit.skyTexture}};
        tools.push_back(layer<Layer>(
            "SkyReplacementAdjustmentLayer",
            {effect("MIPLSkyReplacementEffect", {{"Texture", texture}, {"SkyExposure", valued(12)}})}));
    }
    // Without an exposure no develop tool is added at all, which differs from adding one that is
    // set to zero.
    if (edit.exposure) {
        LuminarEffect develop =
            effect("MIPLDevelopCommonEffectID", {{"Exposure", valued(*edit.exposure)},
                                                 {"Temperature", valued(edit.temperature)},
                                                 {"Tint", valued(0)}});
        // This preset is what makes the source reader report a custom white balance. The Neo state
        // has no counterpart, and there the Lightroom test expects as shot.
        develop.SelectedPresetId = "Custom";
        tools.push_back(developLayer<Layer>({develop}));
    }
    // The tools are moved into the state, so the vector must not be used after this line.
    auto state = stateWithTools<State, Layer>(std::move(tools));
    state.cropDescription = edit.crop;
    return state.stringRepresentation();
}

std::string neoState(const Edit& edit) {
    // Starts from the kit's sample document and overwrites just the parts an edit decides, so the
    // remaining keys keep the sample's values.
    nlohmann::json document = luminarNeoDocument();
    auto& tools = document["layers_array"][0]["edits_array"];
    // The sample's first tool is renamed to grain and serves as the native tool that the other
    // generations get from plistState.
    tools[0]["tool_name"] = "GrainNewAdjustmentLayer";
    if (edit.exposure) {
        // A copy of the first tool, so the develop tool inherits its other keys. Changing the name
        // through a reference would turn the grain tool itself into the develop tool.
        nlohmann::json develop = tools[0];
        develop["tool_name"] = "DefaultEffectsRAW";
        // Calling array explicitly keeps the single effect inside a JSON array, while the inner
        // list of name and value pairs becomes an object. Numbers go in as text, so an exposure of
        // 1.0 is written as 1.000000.
        develop["effects_array"] = nlohmann::json::array(
            {{{"id", "MIPLRawDevelopEffect"},
              {"params_array",
               nlohmann::json::array(
                   {luminarNeoParameter("Exposure", std::to_string(*edit.exposure)),
                    luminarNeoParameter("Temperature", std::to_string(edit.temperature))})}}});
        tools.push_back(develop);
    }
    // Neo writes the rectangle and the canvas in whole pixels, the angle as a decimal.
    const auto whole = [](double value) { return std::to_string(static_cast<long long>(value)); };
    // to_string keeps six decimals, so 0.0123456 is written as 0.012346. In degrees both are about
    // 0.707, well within the tolerance of the straightening check.
    document["crop_canvas"]["crop_rotation"] = std::to_string(edit.crop.rotation);
    document["crop_canvas"]["crop_rect"] = {{"x", whole(edit.crop.cropRectX)},
                                            {"y", whole(edit.crop.cropRectY)},
                                            {"w", whole(edit.crop.cropRectWidht)},
                                            {"h", whole(edit.crop.cropRectHeight)}};
    // Drops the sample's flip entry. Erasing a key that is absent does nothing, so this does not
    // depend on the sample having one.
    document["crop_canvas"].erase("crop_flip_h");
    // The crop rectangle is measured on this canvas, so it has to agree with the size of the JPEG
    // and of the catalog row.
    document["canvas_size"] = {{"w", whole(kWidth)}, {"h", whole(kHeight)}};
    return document.dump();
}

// Picks the text format from the app version: a property list for Luminar 4 and Luminar AI, JSON
// for Neo.
std::string stateText(LuminarAppVersion version, const Edit& edit) {
    switch (version) {
    case LuminarAppVersion::luminar4:
        return plistState<Luminar4State, LuminarLayerState>(edit);
    case LuminarAppVersion::luminarAI:
        return plistState<LuminarAIState, LuminarAILayerState>(edit);
    case LuminarAppVersion::luminarNeo:
        return neoState(edit);
    }
    // Reached only by a version outside the three cases, which then yields an empty text.
    return {};
}

// A null list and an empty list both mean that no task error was reported.
bool taskErrors(const CatalogCreatorResult& result) {
    const auto* errors = result.issues(CatalogCreatorIssueCategory::taskError);
    return errors && !errors->empty();
}

// The photos of the catalog: where each lies, how it is rated, labelled and flagged, and its edit.
struct Photo {
    // Also the stem of the file name, and with -MV added the identifier of the version: BEACH
    // gives BEACH.jpg and BEACH-MV.
    std::string guid;
    // Selects the catalog path and the folder on disk together, Far/Dunes when true and Near/Trip
    // when false.
    bool farVolume;
    std::int64_t rating;
    // As the expected tables below read it, 1 is picked, 2 is rejected and 0 is no flag.
    std::int64_t marker;
    // As the expected tables below read it, 1 is red, 3 is green and 4 is blue.
    std::int64_t color;
    std::optional<Edit> edit;
};

// The beach is developed, cropped, straightened and (in Luminar 4) glows under a replaced sky; the dunes, on
// the other volume, are cropped only; the pier has no edit at all.
const std::vector<Photo> kPhotos{
    {"BEACH", false, 5, 1, 1, Edit{1.0, -20, cropOf(40, 30, 200, 150, 0.0123456), true}},
    {"PIER", false, 2, 2, 3, std::nullopt},
    {"DUNES", true, 3, 0, 4, Edit{std::nullopt, 0, cropOf(0, 0, 300, 150, 0)}},
};

// Each test gets a freshly built catalog in a folder of its own. SetUp works in a strict order:
// write everything, close the catalog, set the times back, and only then take the picture that the
// tests compare with.
class LuminarEndToEnd : public ::testing::TestWithParam<Generation> {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        const auto version = GetParam().version;
        // Near and Far are plain folders inside the test folder that play the two volumes, so the
        // same picture covers the photos and the catalog.
        const fs::path near = folder.path() / "Near";
        const fs::path far = folder.path() / "Far";
        // Constructed here because the kit needs the version parameter. The leading slash of the
        // root is cut off, as it is for the far volume below.
        kit.emplace(folder.path() / "Catalog", version, near.string().substr(1), "Trip");
        skyTexture = folder.path() / "Skies" / "Clouds 3.jpg";
        writeJPEG(skyTexture);
        const auto farVolume = kit->catalog.addVolume(
            lf::volumeInfo(far.string().substr(1), "VOLUME-UUID-2", "disk3s1", false, true), "VOL-2");
        // A path belongs to the volume it was added under, so DUNES.jpg resolves below Far and not
        // below Near.
        const auto farPath = kit->catalog.addPath(farVolume, "Dunes");
        for (const Photo& p : kPhotos) {
            auto made = lf::image(p.guid, p.guid + ".jpg", p.farVolume ? farPath : kit->pathId);
            made.image.width = kWidth;
            made.image.height = kHeight;
            // The files are JPEGs. The Lightroom test relies on this when it expects the white
            // balance on the RGB scale.
            made.exif.is_raw_bool = false;
            made.user.rating = p.rating;
            made.user.marker = p.marker;
            made.user.color = p.color;
            // The row id is kept because history states and albums refer to images by it and not
            // by guid.
            ids[p.guid] = kit->catalog.addImage(made);
            if (p.edit) {
                // The photo table is const and shared by the tests, so the texture's path goes
                // into a copy.
                Edit edit = *p.edit;
                if (edit.glow)
                    edit.skyTexture = skyTexture.string();
                // PIER has no edit and so gets no history state, which covers a version without
                // adjustments.
                kit->catalog.addHistoryState(
                    ids[p.guid], lf::state("S-" + p.guid, "Edit", true, stateText(version, edit)));
            }
            // Must follow the same choice as the path in the row above, or the copy of the masters
            // would not find the file.
            writeJPEG((p.farVolume ? far / "Dunes" : near / "Trip") / (p.guid + ".jpg"));
        }
        kit->catalog.addAlbum("Holiday", {ids["BEACH"], ids["PIER"]});
        kit->catalog.addAlbum("Far away", {ids["DUNES"]});
        // The migration row gives BEACH another file name, Source.jpg. The tests still look the
        // photo up as BEACH.jpg.
        kit->catalog.addMigratedImage({0, false, "M1", "BEACH", "Source.jpg", "Beach day", std::nullopt});
        // Closed before the times are changed and the picture is taken, so that no later write by
        // the kit shows up as a change made by a reader.
        kit->catalog.close();

        // An hour back, so that a read that touched anything would show.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::hours(1));
        // Taken last. Setting an entry's time does not alter the time of its parent folder, so the
        // loop above may visit the entries in whatever order it likes.
        before = picture(folder.path());
    }

    // Makes a new reader over the closed kit catalog at each call. With the reading of metadata
    // from disk switched off, ratings, labels and camera data are expected from the catalog's
    // rows.
    std::shared_ptr<LuminarCatalogHelper> reader() {
        CatalogHelperConfiguration configuration;
        configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
        return loadedReader(kit->catalog, configuration);
    }

    // Takes the names of the top folders a test wrote into. With tree given, tree/BEACH.jpg is
    // ignored while Near/Trip/BEACH.jpg is compared.
    void expectSourceUntouched(const std::set<std::string>& outputs) {
        auto now = picture(folder.path());
        std::erase_if(now, [&](const auto& item) {
            const auto first = fs::path(item.first).begin()->string();
            return outputs.count(first) > 0;
        });
        // Whole maps are compared, so a changed byte or time, a missing file and a journal left
        // beside the catalog would each fail the test.
        EXPECT_EQ(now, before);
    }

    // Declared before the kit, since members are destroyed in reverse order and the kit must go
    // while its folder object still exists.
    testing::TestFolder folder;
    fs::path skyTexture;
    std::optional<KitCatalog> kit;
    std::map<std::string, std::int64_t> ids;
    std::map<std::string, std::string> before;
};

// The folder-tree writer's sidecars hold no colour label, so labels are checked in the Lightroom leg.
TEST_P(LuminarEndToEnd, IntoAFolderTreeWithSidecars) {
    if (::access("/usr/bin/exiftool", X_OK) != 0)
        GTEST_SKIP() << "exiftool is not installed";
    // Declared ahead of the coordinator and outlives it, because the export runs on this queue's
    // executor.
    testing::ScopedMainQueue mainQueue;
    const fs::path out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    const auto source = reader();
    ASSERT_TRUE(source);
    auto coordinator = ConversionCoordinator::make(source, FoldersCatalogCreator::make(options));
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_FALSE(taskErrors(*run.result)) << run.result->description();
    // Three masters expected, three arrived and none lost, the far volume's included.
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
    for (const auto type : {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::album})
        EXPECT_TRUE(run.result->count(type)->reconciles())
            << catalog_object_type::key(type) << " " << run.result->description();
    // The coordinator is released before the output and the source are inspected, so nothing it
    // holds can still act on them.
    coordinator.reset();

    // Both volumes' masters arrive, each with its sidecar.
    std::map<std::string, fs::path> sidecars;
    // The sets and maps are keyed by stem, so the order in which the walk finds the files does not
    // matter.
    std::set<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (entry.path().extension() == ".xmp")
            sidecars[entry.path().stem().string()] = entry.path();
        else if (entry.path().extension() == ".jpg")
            copied.insert(entry.path().stem().string());
    }
    EXPECT_EQ(copied, (std::set<std::string>{"BEACH", "PIER", "DUNES"}));
    ASSERT_EQ(sidecars.size(), kPhotos.size()) << ::testing::PrintToString(sidecars);
    for (const Photo& p : kPhotos) {
        SCOPED_TRACE(p.guid);
        ASSERT_TRUE(sidecars.count(p.guid));
        const auto xmp = nlohmann::json::parse(
            quor::testing::commandOutput("exiftool -n -j '" + sidecars.at(p.guid).string() + "'"))[0];
        // The numeric output of exiftool lets the rating, ISO and aperture be compared as numbers,
        // 8 for instance and not a formatted text.
        EXPECT_EQ(xmp["Rating"], p.rating);
        // The camera and the exposure from the catalog's EXIF row.
        EXPECT_EQ(xmp["Model"], "EOS R");
        EXPECT_EQ(xmp["ISO"], 200);
        EXPECT_EQ(xmp["FNumber"], 8);
    }
    expectSourceUntouched({"tree"});
}

// Checks the conversion twice: first by the counts and grades the run reports, then by opening the
// written catalog with a reader and comparing each photo with the source.
TEST_P(LuminarEndToEnd, IntoALightroomCatalogThatReadsBack) {
    testing::ScopedMainQueue mainQueue;
    const fs::path out = folder.path() / "lr";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    // With the models off the white balance keeps unpredicted numbers, so the checks below look at
    // its preset and its scale but not at its temperature.
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    const auto source = reader();
    ASSERT_TRUE(source);
    auto coordinator = ConversionCoordinator::make(source, creator);
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_FALSE(taskErrors(*run.result)) << run.result->description();
    // The same reader that fed the export supplies the versions to grade, so the report is held
    // against what was really read.
    const auto read = source->versions(CancellationRef());
    ASSERT_EQ(read.size(), kPhotos.size());

    // Every version read is carried exactly, approximately or with losses, or listed as not carried.
    const auto& versions = run.result->versionCount();
    EXPECT_EQ(versions.expected, static_cast<std::int64_t>(read.size()));
    // The creator grades each stack by itself. A version without adjustments has nothing to lose
    // and counts as original.
    std::map<AdjustmentConversionQuality, std::int64_t> quality;
    for (const auto& version : read) {
        const auto stack = version->adjustments();
        ++quality[stack ? creator->conversionQuality(source->getCatalogType(), *stack)
                        : AdjustmentConversionQuality::original];
    }
    std::int64_t graded = 0;
    for (const auto& [grade, count] : quality)
        graded += count;
    // All three versions receive a grade, so graded is 3 and the sum equals the expected 3 only if
    // nothing was lost.
    EXPECT_EQ(graded + versions.lost, versions.expected);
    EXPECT_EQ(versions.actual + versions.lost, versions.expected);
    EXPECT_EQ(versions.lost, 0);
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
    for (const auto type : {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::album})
        EXPECT_TRUE(run.result->count(type)->reconciles()) << catalog_object_type::key(type);
    // The path is copied while the creator still exists, because the creator is released two lines
    // further on.
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    // The writer's side lets go of the catalog before the Lightroom reader opens the same file.
    creator.reset();

    auto back = lightroom_test::makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(CancellationRef()).size(), kPhotos.size());
    const auto carried = back->versions(CancellationRef());
    ASSERT_EQ(carried.size(), kPhotos.size());

    // Albums become collections beside those the writer adds of its own.
    std::set<std::string> albums;
    // Collected into a set and tested for membership, not for equality, since the writer's own
    // collections are in it too.
    for (const auto& album : back->albums())
        albums.insert(album->name());
    for (const char* name : {"Holiday", "Far away"})
        EXPECT_TRUE(albums.count(name)) << name << " " << ::testing::PrintToString(albums);

    struct Expected {
        int rating;
        PhotoStatusFlag flag;
        PhotoColorTag tag;
    };
    // The photo table translated by hand: marker 1 with colour 1 becomes picked and red, 2 with 3
    // rejected and green, 0 with 4 unflagged and blue.
    const std::map<std::string, Expected> expected{
        {"BEACH.jpg", {5, PhotoStatusFlag::picked, PhotoColorTag::red}},
        {"PIER.jpg", {2, PhotoStatusFlag::rejected, PhotoColorTag::green}},
        {"DUNES.jpg", {3, PhotoStatusFlag::none, PhotoColorTag::blue}},
    };
    std::map<std::string, std::shared_ptr<VersionDefinition>> byFile;
    for (const auto& version : carried) {
        // A version without a file name turns into an empty name, which the lookup below rejects.
        const std::string name = version->fileName().value_or("");
        SCOPED_TRACE(name);
        byFile[name] = version;
        const auto found = expected.find(name);
        // Has to be an ASSERT, because the checks after it dereference the iterator.
        ASSERT_NE(found, expected.end());
        const auto container = makeMetaContainer(*version, false);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->rating, found->second.rating);
        // Flag and label are reached through the HasFlags interface. The cast gives null for a
        // version that does not implement it, so it is tested before use.
        const auto* flags = dynamic_cast<const HasFlags*>(version.get());
        ASSERT_TRUE(flags);
        EXPECT_EQ(flags->flagStatus(), found->second.flag);
        EXPECT_EQ(flags->colorTag(), found->second.tag);
    }

    // The beach's develop settings, crop and straightening, against what the source read. Its JPEG
    // white balance is on the RGB scale, which becomes Lightroom's incremental one (its numbers only
    // predicted when the models are on); a Neo state names no white-balance preset, so it stays as
    // shot.
    const auto sourceBeach = source->version("BEACH-MV")->adjustments();
    ASSERT_TRUE(sourceBeach && sourceBeach->developAdjustment());
    const auto beach = byFile.at("BEACH.jpg")->adjustments();
    ASSERT_TRUE(beach);
    const auto develop = beach->developAdjustment();
    ASSERT_TRUE(develop && develop->light.exposure);
    EXPECT_NEAR(*develop->light.exposure, 1.0, 0.01);
    const bool neo = GetParam().version == LuminarAppVersion::luminarNeo;
    EXPECT_EQ(sourceBeach->developAdjustment()->color.wb.whiteBalance,
              neo ? WhiteBalance::asShot : WhiteBalance::custom);
    // The preset must survive unchanged, whichever of the two the generation started with.
    EXPECT_EQ(develop->color.wb.whiteBalance, sourceBeach->developAdjustment()->color.wb.whiteBalance);
    if (!neo) {
        EXPECT_EQ(develop->color.wb.wbModel(), WBModel::RGBTemperatureAndTint);
    }
    const auto straighten = beach->straightenAdjustment();
    ASSERT_TRUE(straighten && straighten->isEnabled);
    // The state holds radians and this adjustment degrees: 0.0123456 x 180 / pi is about 0.7074.
    EXPECT_NEAR(straighten->rotation, 0.707, 0.01);
    // An ASSERT inside the lambda ends just that call, so one missing crop does not keep the other
    // from being checked. The original size must match exactly, while the cropped size and the
    // origin may be off by one pixel.
    const auto expectCropCarried = [](const std::shared_ptr<const ImageAdjustmentStack>& from,
                                      const std::shared_ptr<const ImageAdjustmentStack>& to) {
        ASSERT_TRUE(from && from->cropAdjustment() && to && to->cropAdjustment());
        const CropAdjustment sent = *from->cropAdjustment();
        const CropAdjustment carried = *to->cropAdjustment();
        EXPECT_TRUE(carried.hasActiveAdjustments()) << carried.description();
        EXPECT_EQ(carried.originalSize, sent.originalSize) << carried.description();
        EXPECT_NEAR(carried.newSize.width, sent.newSize.width, 1) << carried.description();
        EXPECT_NEAR(carried.newSize.height, sent.newSize.height, 1) << carried.description();
        EXPECT_NEAR(carried.origin.x, sent.origin.x, 1) << carried.description();
        EXPECT_NEAR(carried.origin.y, sent.origin.y, 1) << carried.description();
    };
    expectCropCarried(sourceBeach, beach);
    expectCropCarried(source->version("DUNES-MV")->adjustments(), byFile.at("DUNES.jpg")->adjustments());
    // The dunes are not straightened, so here even the cropped size is exact: 300 x 150 from the
    // photo table.
    EXPECT_EQ(byFile.at("DUNES.jpg")->adjustments()->cropAdjustment()->newSize, (Size{300, 150}));
    back.reset();
    expectSourceUntouched({"lr"});
}

// The Luminar AI catalog into Lightroom Classic and that catalog back into Luminar AI: our Luminar
// reader finds the photos with their ratings, labels, flags, names, crops and the beach's exposure.
TEST_P(LuminarEndToEnd, ThroughLightroomAndBackIntoLuminarAI) {
    if (GetParam().version != LuminarAppVersion::luminarAI)
        GTEST_SKIP() << "the round trip starts from Luminar AI";
    testing::ScopedMainQueue mainQueue;
    // Runs one leg of the trip. It uses EXPECT with a test for a result, so a failed run is
    // reported without dereferencing a missing one. The coordinator ends with the call, before the
    // next leg opens the catalog just written.
    const auto convert = [&](const std::shared_ptr<CatalogHelper>& source,
                             const std::shared_ptr<CatalogCreator>& creator) {
        auto coordinator = ConversionCoordinator::make(source, creator);
        const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
        EXPECT_TRUE(run.prepared && run.completed && run.result) << run.failure;
        if (run.result) {
            EXPECT_FALSE(taskErrors(*run.result)) << run.result->description();
            EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}))
                << run.result->description();
            EXPECT_EQ(run.result->versionCount(), (CatalogCreatorResult::Count{3, 3, 0}))
                << run.result->description();
        }
    };

    fs::create_directories(folder.path() / "lr");
    auto lrOptions = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10,
                                                          (folder.path() / "lr").string());
    lrOptions.adjustDevelopSettingsUsingML = false;
    lrOptions.copyReferencedMasterFiles = true;
    auto lightroom = LightroomCatalogCreator::create(&lrOptions);
    const auto source = reader();
    ASSERT_TRUE(source && lightroom);
    convert(source, lightroom);
    // Copied before the creator is released. The release comes before the next reader opens the
    // file.
    const fs::path lrcat = *lightroom->databaseURL();
    lightroom.reset();

    fs::create_directories(folder.path() / "again");
    auto options = LuminarCatalogCreatorOptions::make("Again", (folder.path() / "again").string());
    LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto luminar = LuminarCatalogCreator::create(&options);
    // The catalog written by the first leg becomes the source of the second.
    const auto middle = lightroom_test::makeReader(lrcat);
    ASSERT_TRUE(luminar && middle && middle->Load());
    convert(middle, luminar);
    // The checker returns a list of violations. Comparing it with an empty list, and not just its
    // size, makes a failure print what was violated.
    EXPECT_EQ(testing::checkLuminarCatalogInvariants(*luminar), std::vector<std::string>{});
    const fs::path written = *luminar->databaseURL();
    // SQLite keeps its write-ahead log and shared memory in files with these suffixes. Their
    // absence, while the creator and the middle reader are still held, shows that each database
    // file is complete by itself.
    for (const char* suffix : {"-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(written.string() + suffix)) << suffix;
        EXPECT_FALSE(fs::exists(lrcat.string() + suffix)) << suffix;
    }

    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    EXPECT_EQ(testing::writtenLuminarCatalogConformance(written, configuration), std::vector<std::string>{});
    auto back = LuminarCatalogHelper::make(written, configuration);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(CancellationRef()).size(), kPhotos.size());
    std::map<std::string, std::shared_ptr<VersionDefinition>> byFile;
    // Versions that share a file name would collapse into one entry, which the size check below
    // then notices.
    for (const auto& version : back->versions(CancellationRef()))
        byFile[version->fileName().value_or("")] = version;
    ASSERT_EQ(byFile.size(), kPhotos.size()) << ::testing::PrintToString(byFile);
    const std::map<std::string, std::tuple<int, PhotoStatusFlag, PhotoColorTag>> expected{
        {"BEACH.jpg", {5, PhotoStatusFlag::picked, PhotoColorTag::red}},
        {"PIER.jpg", {2, PhotoStatusFlag::rejected, PhotoColorTag::green}},
        {"DUNES.jpg", {3, PhotoStatusFlag::none, PhotoColorTag::blue}},
    };
    // Walks the expected table and not the versions read, so a photo that went missing fails by
    // name.
    for (const auto& [name, marks] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(byFile.count(name));
        const auto& version = byFile.at(name);
        const auto container = makeMetaContainer(*version, false);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->rating, std::get<0>(marks));
        const auto* flags = dynamic_cast<const HasFlags*>(version.get());
        ASSERT_TRUE(flags);
        EXPECT_EQ(flags->flagStatus(), std::get<1>(marks));
        EXPECT_EQ(flags->colorTag(), std::get<2>(marks));
    }
    const auto beach = byFile.at("BEACH.jpg")->adjustments();
    ASSERT_TRUE(beach && beach->developAdjustment() && beach->developAdjustment()->light.exposure);
    // The exposure has passed through two conversions by now and is still held to the tolerance of
    // a single one.
    EXPECT_NEAR(*beach->developAdjustment()->light.exposure, 1.0, 0.01);
    // PIER is left out because it has no edit and so no crop. The comparison is with the first
    // source and not with the Lightroom catalog in between, so the one pixel allowed covers both
    // legs together.
    for (const char* name : {"BEACH", "DUNES"}) {
        SCOPED_TRACE(name);
        const auto sent = source->version(std::string(name) + "-MV")->adjustments();
        const auto carried = byFile.at(std::string(name) + ".jpg")->adjustments();
        ASSERT_TRUE(sent && sent->cropAdjustment() && carried && carried->cropAdjustment());
        EXPECT_NEAR(carried->cropAdjustment()->newSize.width, sent->cropAdjustment()->newSize.width, 1);
        EXPECT_NEAR(carried->cropAdjustment()->newSize.height, sent->cropAdjustment()->newSize.height, 1);
        EXPECT_NEAR(carried->cropAdjustment()->origin.x, sent->cropAdjustment()->origin.x, 1);
        EXPECT_NEAR(carried->cropAdjustment()->origin.y, sent->cropAdjustment()->origin.y, 1);
    }
    std::set<std::string> albums;
    for (const auto& album : back->albums())
        albums.insert(album->name());
    for (const char* name : {"Holiday", "Far away"})
        EXPECT_TRUE(albums.count(name)) << name << " " << ::testing::PrintToString(albums);
    back.reset();
    // Both output folders are named, since each leg wrote into one of its own.
    expectSourceUntouched({"lr", "again"});
}

// What the Luminar 4 catalog became in Luminar AI, converted through the coordinator: the run had no
// task error and counted every master and version, the catalog passes the invariant checker and
// leaves no journal beside it.
struct IntoLuminarAI {
    // Kept alive for the caller, which asks it for conversion grades and for the names of its own
    // collections.
    std::shared_ptr<LuminarCatalogCreator> creator;
    testing::ExportRun run;
    // Stays empty when the conversion could not be carried out. Callers assert that it is filled
    // before they go on.
    fs::path written;
};

// Returns a value, which rules out ASSERT here. Failures are recorded with EXPECT, and an early
// return hands back an empty written path as the sign to stop.
IntoLuminarAI convertIntoLuminarAI(const fs::path& out, const std::shared_ptr<LuminarCatalogHelper>& source) {
    testing::ScopedMainQueue mainQueue;
    fs::create_directories(out);
    auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    IntoLuminarAI converted;
    converted.creator = LuminarCatalogCreator::create(&options);
    EXPECT_TRUE(source && converted.creator);
    if (!source || !converted.creator)
        return converted;
    auto coordinator = ConversionCoordinator::make(source, converted.creator);
    converted.run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    // Refers to the run already stored in the returned struct, so the checks and the caller see
    // the same result.
    const auto& run = converted.run;
    EXPECT_TRUE(run.prepared && run.completed && run.result) << run.failure;
    if (!run.result)
        return converted;
    EXPECT_FALSE(taskErrors(*run.result)) << run.result->csvReport(CatalogCreatorResult::reportCategories());
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
    EXPECT_EQ(run.result->versionCount(), (CatalogCreatorResult::Count{3, 3, 0}));
    // The coordinator goes before the catalog is checked, while the creator stays because the
    // checker works on it.
    coordinator.reset();
    EXPECT_EQ(testing::checkLuminarCatalogInvariants(*converted.creator), std::vector<std::string>{});
    converted.written = *converted.creator->databaseURL();
    EXPECT_FALSE(fs::exists(converted.written.string() + "-wal"));
    EXPECT_FALSE(fs::exists(converted.written.string() + "-shm"));
    return converted;
}

// Searches a stack's native tools for the record type asked for and returns a copy, which the
// caller may change freely. A null stack, a stack of another family, one without native tools and
// one without a match all give nullopt. If several tools matched, the last one visited would be
// returned.
template <class Record>
std::optional<Record> nativeRecord(const std::shared_ptr<const ImageAdjustmentStack>& stack) {
    std::optional<Record> record;
    const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(stack.get());
    if (luminar && luminar->nativeAdjustments)
        for (const auto& [identifier, tool] : *luminar->nativeAdjustments)
            if (const auto* found = dynamic_cast<const Record*>(tool.get()))
                record = *found;
    return record;
}

// Returns the first version with that file name, or null if there is none. A version that has no
// file name does not match, because an empty optional never equals a string.
std::shared_ptr<VersionDefinition> versionOfFile(LuminarCatalogHelper& catalog, const std::string& name) {
    for (const auto& version : catalog.versions(CancellationRef()))
        if (version->fileName() == name)
            return version;
    return nullptr;
}

// The catalog our writer wrote, read by our reader; it conforms as every catalog the reader reads.
std::shared_ptr<LuminarCatalogHelper> readBack(const fs::path& written) {
    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    // A failed conformance check is recorded but does not stop the read, so a caller can still
    // report what the reader makes of the catalog.
    EXPECT_EQ(testing::writtenLuminarCatalogConformance(written, configuration), std::vector<std::string>{});
    auto back = LuminarCatalogHelper::make(written, configuration);
    if (!back || !back->Load())
        return nullptr;
    return back;
}

// The Luminar 4 catalog into Luminar AI: our reader finds the photos, the beach's exposure and its
// glow as the same record, still enabled (Luminar AI keeps it in a glow tool of its own).
TEST_P(LuminarEndToEnd, IntoLuminarAIWithItsNativeTools) {
    // The other generations leave here, since plistState adds the glow for Luminar 4 alone and the
    // Neo state has none.
    if (GetParam().version != LuminarAppVersion::luminar4)
        GTEST_SKIP() << "the glow is a Luminar 4 state's";
    const auto source = reader();
    const auto converted = convertIntoLuminarAI(folder.path() / "ai", source);
    ASSERT_FALSE(converted.written.empty());
    const auto& creator = converted.creator;

    // The source side is checked first. Without a glow read from the source, the comparison
    // further down would prove nothing.
    const auto sent = nativeRecord<LuminarGlowEffect>(source->version("BEACH-MV")->adjustments());
    ASSERT_TRUE(sent);
    ASSERT_TRUE(sent->isEnabled);
    // The 45 comes from the Amount parameter written by plistState.
    ASSERT_EQ(sent->amount, 45);

    auto back = readBack(converted.written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->masters(CancellationRef()).size(), kPhotos.size());
    const auto beach = versionOfFile(*back, "BEACH.jpg");
    ASSERT_TRUE(beach);
    const auto stack = beach->adjustments();
    ASSERT_TRUE(stack && stack->developAdjustment() && stack->developAdjustment()->light.exposure);
    EXPECT_NEAR(*stack->developAdjustment()->light.exposure, 1.0, 0.01);
    auto carried = nativeRecord<LuminarGlowEffect>(stack);
    ASSERT_TRUE(carried) << stack->description();
    // The two records come from different app versions by design. Levelling this one field lets
    // the comparison below cover everything else in the record.
    carried->appVersion = sent->appVersion;
    EXPECT_EQ(*carried, *sent) << carried->description() << " against " << sent->description();
    // The source's albums and the writer's own collections side by side: the source numbers its
    // albums as the writer numbers its collections.
    std::set<std::string> albums;
    for (const auto& album : back->albums())
        albums.insert(album->name());
    // The writer's own collection names are taken from the creator and not spelled out here, so a
    // renamed collection does not break the test.
    for (const auto& name : {std::string("Holiday"), std::string("Far away"),
                             creator->LOSSY_CONVERSION_COLLECTION, creator->APPROX_CONVERSION_COLLECTION})
        EXPECT_TRUE(albums.count(name)) << name << " " << ::testing::PrintToString(albums);
    back.reset();
    expectSourceUntouched({"ai"});
}

// The beach's replaced sky into Luminar AI: the one-layer Luminar 4 edit is carried as it is (graded
// original, nothing reported lost), its texture is copied into the catalog's resources under the name
// the written state gives it, and the state's sky tool names that copy. Our own reader then finds no
// sky record: it asks for the texture's path, which a written state replaces by the copy's name, so
// the sky does not survive our own round trip (the loss the READMEs state).
TEST_P(LuminarEndToEnd, IntoLuminarAICarryingTheSkyTexture) {
    if (GetParam().version != LuminarAppVersion::luminar4)
        GTEST_SKIP() << "the sky is a Luminar 4 state's";
    const auto source = reader();
    const auto sourceBeach = source->version("BEACH-MV")->adjustments();
    // Confirms that name, path and exposure were read from the source, so a sky missing later was
    // not missing from the start.
    const auto sent = nativeRecord<LuminarSkyReplacementAi>(sourceBeach);
    ASSERT_TRUE(sent) << sourceBeach->description();
    EXPECT_EQ(sent->textureName, kSkyName);
    EXPECT_EQ(sent->texturePath, skyTexture.string());
    EXPECT_EQ(sent->skyExposure, 12);

    const auto converted = convertIntoLuminarAI(folder.path() / "ai", source);
    ASSERT_FALSE(converted.written.empty());
    const auto& result = *converted.run.result;
    // Grades the stack that was read from the source, so the grade does not depend on what the
    // reader finds in the written catalog.
    EXPECT_EQ(converted.creator->conversionQuality(source->getCatalogType(), *sourceBeach),
              AdjustmentConversionQuality::original);
    const std::string report = result.csvReport(CatalogCreatorResult::reportCategories());
    // A texture that could not be carried would be expected to show in the report by its path or
    // by the word resource, so neither may occur.
    EXPECT_EQ(report.find(skyTexture.string()), std::string::npos) << report;
    EXPECT_EQ(report.find("resource"), std::string::npos) << report;

    // The texture's bytes under the resource name, and nothing else in the resources.
    const std::string resourceName = std::string("MIPLResource_%-%SkyTextures%-%") + "Clouds 3.jpg";
    const fs::path history = converted.written.parent_path() / "History";
    // Exactly one entry is expected, so the unspecified order of a directory listing cannot affect
    // the comparison.
    std::vector<std::string> resources;
    for (const auto& entry : fs::directory_iterator(history / "resources"))
        resources.push_back(entry.path().filename().string());
    EXPECT_EQ(resources, std::vector<std::string>{resourceName});
    const auto bytes = [](const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(history / "resources" / resourceName), bytes(skyTexture));

    // The beach's written states: each one holding a sky names the copy and the texture's name.
    int skies = 0;
    for (const auto& entry : fs::directory_iterator(history)) {
        // Also passes over the resources folder, which lies in the same directory.
        if (entry.path().extension() != ".state")
            continue;
        const auto proxy = LuminarAIStateProxy::make(entry.path().string());
        ASSERT_TRUE(proxy) << entry.path();
        // States without a sky are skipped, the one for the dunes among them.
        if (!proxy->hasSkyReplacementAiLayer())
            continue;
        ++skies;
        const auto texture = proxy->skyReplacementAiParameter(LuminarSkyReplacementAi::Parameter::Texture);
        ASSERT_TRUE(texture && texture->optionalDataAsStringDictionary) << entry.path();
        // The whole dictionary is compared, so the test also shows that the source's path key is
        // gone and that the cached file name stands in its place.
        const std::map<std::string, std::string> names{{"MPCachedFileNameOptionalDataKey", resourceName},
                                                       {"MPParameterOptionalDataOrigFileNameKey", kSkyName}};
        EXPECT_EQ(*texture->optionalDataAsStringDictionary, names);
        const auto exposure =
            proxy->skyReplacementAiParameter(LuminarSkyReplacementAi::Parameter::SkyExposure);
        ASSERT_TRUE(exposure && exposure->value);
        // The same 12 that was written into the Luminar 4 state, so the sky's settings travel
        // along with its texture.
        EXPECT_EQ(*exposure->value, 12);
    }
    // Without this the loop could skip every state and the test would pass with nothing checked.
    // More than one state holding the sky is accepted.
    EXPECT_GE(skies, 1);

    auto back = readBack(converted.written);
    ASSERT_TRUE(back);
    const auto beach = versionOfFile(*back, "BEACH.jpg");
    ASSERT_TRUE(beach);
    // The glow of the same edit is still found, so the missing sky on the next line is not due to
    // an edit that failed to load.
    EXPECT_TRUE(nativeRecord<LuminarGlowEffect>(beach->adjustments()));
    EXPECT_FALSE(nativeRecord<LuminarSkyReplacementAi>(beach->adjustments()));
    back.reset();
    expectSourceUntouched({"ai"});
}

// The last argument makes the generation's name the suffix of each test's name. GoogleTest
// requires these suffixes to be unique and free of spaces, so a new entry needs a plain name such
// as LuminarNeo.
INSTANTIATE_TEST_SUITE_P(Generations, LuminarEndToEnd,
                         ::testing::Values(Generation{"Luminar4", LuminarAppVersion::luminar4},
                                           Generation{"LuminarAI", LuminarAppVersion::luminarAI},
                                           Generation{"LuminarNeo", LuminarAppVersion::luminarNeo}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quor

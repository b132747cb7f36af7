// The Luminar versions: one per master, from its current edit state, its attribute rows and the
// migration database; the full and the single-master maps; what a build that is cancelled or
// cannot read a state keeps.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>

using namespace quor;
using namespace quor::luminar_reader_tests;
using namespace quor::test;
namespace fs = std::filesystem;

namespace {

// Cancelled once it has been asked `answersBeforeCancelling` times.
struct CancelAfter : HasCancellation {
    explicit CancelAfter(int answers) : remaining(answers) {}
    // fetch_sub hands back the count before it is lowered, so CancelAfter(3) answers false three
    // times (3, 2, 1) and true from the fourth question on (0, -1, ...); CancelAfter(0) is
    // cancelled at the first. Once cancelled it stays so.
    bool isCancelled() const override { return remaining.fetch_sub(1) <= 0; }
    // Mutable because isCancelled() is const and yet counts its calls; atomic so that questions
    // from several threads are each counted once.
    mutable std::atomic<int> remaining;
};

// The rectangle's offset and the 6000 x 4000 image are fixed; only its size and rotation vary. The
// tests expect the size given here back as the version's pixel size, so it has to differ from 6000
// x 4000 for a crop to show at all.
LuminarStateCropInfo crop(double w, double h, double rotation = 0) {
    LuminarStateCropInfo info;
    info.cropRectX = 10;
    info.cropRectY = 20;
    info.cropRectWidht = w;
    info.cropRectHeight = h;
    info.imageSizeWidht = 6000;
    info.imageSizeHeight = 4000;
    info.rotation = rotation;
    return info;
}

// The text of a state file of the generation: a grain tool, and a crop when given.
std::string stateText(LuminarAppVersion version,
                      std::optional<LuminarStateCropInfo> cropInfo = std::nullopt) {
    // Each generation has its own file format, so the same edit is built in three ways. The two
    // older ones go through their state types and share the layout of the code; Neo's is edited as
    // JSON.
    switch (version) {
    case LuminarAppVersion::luminar4: {
        auto state = stateWithTools<Luminar4State, LuminarLayerState>(
            {layer<LuminarLayerState>("GrainNewAdjustmentLayer")});
        state.cropDescription = cropInfo;
        return state.stringRepresentation();
    }
    case LuminarAppVersion::luminarAI: {
        auto state = stateWithTools<LuminarAIState, LuminarAILayerState>(
            {layer<LuminarAILayerState>("GrainNewAdjustmentLayer")});
        state.cropDescription = cropInfo;
        return state.stringRepresentation();
    }
    case LuminarAppVersion::luminarNeo: {
        // Starts from a whole Neo document and changes only what the tests look at: the tool's
        // name and the crop. Everything else keeps the value luminarNeoDocument() gave it.
        nlohmann::json document = luminarNeoDocument();
        document["layers_array"][0]["edits_array"][0]["tool_name"] = "GrainNewAdjustmentLayer";
        if (cropInfo) {
            // The crop numbers are written as JSON strings, not as JSON numbers. Only rotation,
            // width and height are set: the offset and image size in cropInfo do not reach a Neo
            // state.
            const auto text = [](double value) { return fmt::format("{}", value); };
            document["crop_canvas"]["crop_rotation"] = text(cropInfo->rotation);
            document["crop_canvas"]["crop_rect"]["w"] = text(cropInfo->cropRectWidht);
            document["crop_canvas"]["crop_rect"]["h"] = text(cropInfo->cropRectHeight);
        } else {
            // Takes out a crop the base document may carry, so that a call without cropInfo gives
            // an uncropped state in this generation too. Erasing a key that is not there does
            // nothing.
            document.erase("crop_canvas");
        }
        return document.dump();
    }
    }
    return {};
}

// Gives null both for a null version and for one of another type, so a test asserts on the result
// before it reads Luminar fields from it.
std::shared_ptr<LuminarVersionDefinition> luminarVersion(const std::shared_ptr<VersionDefinition>& version) {
    return std::dynamic_pointer_cast<LuminarVersionDefinition>(version);
}

// The masters are rows in a test catalog, not real photos on disk. With both reads skipped, what
// the tests see comes from the database rows and the state files alone.
const CatalogHelperConfiguration kNoFiles{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                          CatalogHelperConfigurationOption::skipReadRawDataFromDisk};

} // namespace

// Runs the same four photos through each generation: one edited and cropped, one whose current
// state is flagged as the original, one with no history, and one whose history row has no state
// file behind it.
TEST(LuminarVersions, EachGenerationReadsItsOwnStateFiles) {
    for (const auto generation :
         {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo}) {
        // Adds the generation's number to a failure message, since all three passes fail on the
        // same lines.
        SCOPED_TRACE(static_cast<int>(generation));
        quor::testing::TestFolder folder;
        KitCatalog kit(folder.path(), generation);
        auto editedImage = lf::image("EDITED", "IMG_1.CR2", kit.pathId);
        // Contradicts the .CR2 extension on purpose. With the two sources of rawness disagreeing,
        // hasRawMaster() below shows which one the generation used: true from the extension, false
        // from this flag.
        editedImage.exif.is_raw_bool = false;
        const auto edited = kit.catalog.addImage(editedImage);
        kit.catalog.addHistoryState(
            edited, lf::state("S-EDIT", "Edit", true, stateText(generation, crop(3000, 2000))));
        const auto original = kit.add("ORIGINAL", "IMG_2.jpg");
        auto originalState = lf::state("S-ORIG", "Original", true, stateText(generation));
        // The state's file exists and holds a grain tool, yet the version is expected to carry no
        // state id: the flag alone makes the photo count as unedited.
        originalState.state.original_bool = true;
        kit.catalog.addHistoryState(original, originalState);
        kit.add("UNEDITED", "IMG_3.jpg");
        const auto missing = kit.add("MISSING", "IMG_4.jpg");
        // No text is passed, so the history names S-GONE without a file to read. This is the
        // source of the single read issue expected below.
        kit.catalog.addHistoryState(missing, lf::state("S-GONE", "Edit", true));

        const auto reader = loadedReader(kit.catalog, kNoFiles);
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->hasVersion("EDITED-MV")); // nothing built yet
        // This call builds the full map and keeps it. hasVersion() only looks into that map and
        // does not build it, which is why the same question is answered differently before and
        // after.
        const auto versions = reader->versions(CancellationRef());
        EXPECT_EQ(versions.size(), 4u);
        EXPECT_TRUE(reader->hasVersion("EDITED-MV"));
        // The version whose state is missing is kept, unedited, with a read issue.
        EXPECT_EQ(reader->versionIds(),
                  (std::set<std::string>{"EDITED-MV", "MISSING-MV", "ORIGINAL-MV", "UNEDITED-MV"}));
        ASSERT_TRUE(reader->version("MISSING-MV"));
        EXPECT_TRUE(reader->hasVersion("MISSING-MV"));
        EXPECT_EQ(reader->readIssues().size(), 1u);

        const auto v = luminarVersion(reader->version("EDITED-MV"));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->masterUuid(), "EDITED");
        // This catalog has no migration rows, so the name is the file name without its extension:
        // IMG_1.CR2 gives IMG_1.
        EXPECT_EQ(v->versionName(), "IMG_1");
        EXPECT_TRUE(v->isMasterVersion());
        // Neo takes rawness from the EXIF row, the others from the file's extension.
        EXPECT_EQ(v->hasRawMaster(), generation != LuminarAppVersion::luminarNeo);
        // The version's size is that of the crop, 3000 x 2000, while masterPixelWidth keeps the
        // uncropped 6000. Mixing the two up would lose the crop or apply it twice.
        EXPECT_EQ(v->pixelWidth(), 3000);
        EXPECT_EQ(v->pixelHeight(), 2000);
        EXPECT_EQ(v->masterPixelWidth, 6000);
        // The master's orientation comes from its file, which is not read here.
        EXPECT_EQ(v->masterRotation(), std::nullopt);
        const auto* stack = dynamic_cast<const LuminarImageAdjustmentStack*>(v->adjustments().get());
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->stateId, "S-EDIT");
        EXPECT_EQ(v->stateId(), "S-EDIT");
        ASSERT_TRUE(stack->cropAdjustment());
        EXPECT_EQ(stack->cropAdjustment()->newSize, (Size{3000, 2000}));
        ASSERT_TRUE(stack->nativeAdjustments);
        // The state file says GrainNewAdjustmentLayer; the native adjustments are keyed by
        // identifier, where the same tool is FilmGrainAdjustmentLayer. The check holds the name
        // mapping for all three formats.
        EXPECT_EQ(stack->nativeAdjustments->count(LayerStateIdentifier::FilmGrainAdjustmentLayer), 1u);

        for (const std::string uuid : {"ORIGINAL-MV", "UNEDITED-MV"}) {
            const auto plain = luminarVersion(reader->version(uuid));
            ASSERT_TRUE(plain);
            // An unedited version answers with this marker text instead of an empty id, so code
            // that compares state ids has to know it.
            EXPECT_EQ(plain->stateId(), "__NO_STATE_ID__");
            EXPECT_EQ(plain->pixelWidth(), 6000);
            EXPECT_EQ(plain->pixelHeight(), 4000);
            EXPECT_EQ(plain->orientation, std::nullopt);
            EXPECT_FALSE(plain->adjustments()->cropAdjustment());
        }
        const auto master = reader->master("EDITED");
        ASSERT_TRUE(master);
        ASSERT_TRUE(reader->versions(*master));
        EXPECT_EQ(reader->versions(*master)->front()->uuid(), "EDITED-MV");
        // The photo whose state could not be read counts as well: a bad state costs the edits, not
        // the master or its version.
        EXPECT_EQ(reader->knownMasterCount(), 4);
    }
}

// A state's name comes from the database and becomes part of a path, History/<name>.state. This
// test holds that a name can only pick a file directly inside History.
TEST(LuminarVersions, AStateNameThatLeavesHistoryReadsNothing) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    const std::string text = stateText(LuminarAppVersion::luminar4);
    // Only the last name, index 4, is acceptable: dots, digits, underscores and hyphens are fine
    // inside a name. The checks below rely on this order.
    const std::vector<std::string> names{"../x", "/abs", "a/b", ".hidden", "ok.v2_1-A"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto id = kit.add("G" + std::to_string(i), "IMG_" + std::to_string(i) + ".jpg");
        // Adds the history row only; the files are written separately below, because most of these
        // names must not be used as paths.
        kit.catalog.addHistoryState(id, lf::state(names[i], "Edit", true));
    }
    // Valid states wherever the names would lead.
    kit.catalog.writeFile("x.state", text);
    // These files are valid states, so a name that was followed by mistake would load without
    // error and show up as a state id. Had they been left out, a refused name and a missing file
    // would look alike.
    kit.catalog.writeFile("History/a/b.state", text);
    kit.catalog.writeFile("History/.hidden.state", text);
    kit.catalog.writeFile("History/ok.v2_1-A.state", text);
    const auto reader = loadedReader(kit.catalog, kNoFiles);
    ASSERT_TRUE(reader);
    // Only the state inside History is read; the others' photos are kept unedited, each with a read
    // issue naming it.
    const auto versions = reader->versions(CancellationRef());
    // Refusing a name drops no photo: five names in, five versions out.
    ASSERT_EQ(versions.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto version = luminarVersion(reader->version("G" + std::to_string(i) + "-MV"));
        ASSERT_TRUE(version) << i;
        EXPECT_EQ(version->stateId(), i == 4 ? "ok.v2_1-A" : "__NO_STATE_ID__") << i;
    }
    const auto issues = reader->readIssues();
    ASSERT_EQ(issues.size(), 4u);
    EXPECT_TRUE(std::any_of(issues.begin(), issues.end(), [](const CatalogReadIssue& issue) {
        return issue.description.find("IMG_0.jpg") != std::string::npos;
    }));
    // Asks the check itself, so names with no file in this test are covered too. Beyond the four
    // above it refuses the empty name, a backslash, which separates folders on Windows, and
    // letters outside ASCII (the two bytes are a UTF-8 e with an acute accent).
    for (const std::string_view bad : {"../x", "/abs", "a/b", ".hidden", "", "a\\b", "caf\xC3\xA9"})
        EXPECT_FALSE(LuminarCatalogHelper::isSafeStateName(bad)) << bad;
}

TEST(LuminarVersions, NamesFlagsAndMetadata) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    struct Case {
        std::string guid;
        std::int64_t marker;
        std::int64_t color;
        PhotoStatusFlag flag;
        PhotoColorTag tag;
    };
    // Markers 1 and 2 mean picked and rejected; colours 1 to 5 are red, yellow, green, blue and
    // purple. Zero means not set, and values outside the range, such as marker 7 and colour 9,
    // fall back to none and unset instead of failing.
    const std::vector<Case> cases{
        {"PICKED-GREEN", 1, 3, PhotoStatusFlag::picked, PhotoColorTag::green},
        {"REJECTED-RED", 2, 1, PhotoStatusFlag::rejected, PhotoColorTag::red},
        {"NONE-UNSET", 0, 0, PhotoStatusFlag::none, PhotoColorTag::unset},
        {"ODD", 7, 9, PhotoStatusFlag::none, PhotoColorTag::unset},
        {"YELLOW", 0, 2, PhotoStatusFlag::none, PhotoColorTag::yellow},
        {"BLUE", 0, 4, PhotoStatusFlag::none, PhotoColorTag::blue},
        {"PURPLE", 0, 5, PhotoStatusFlag::none, PhotoColorTag::purple},
    };
    for (const Case& c : cases) {
        auto image = lf::image(c.guid, c.guid + ".jpg", kit.pathId);
        image.user.marker = c.marker;
        image.user.color = c.color;
        kit.catalog.addImage(image);
    }
    const auto noExif = kit.add("NO-EXIF", "n.jpg");
    // Removes the EXIF row alone. The image and its user attributes stay, so the photo still gets
    // a master and a version.
    kit.catalog.db().execute("DELETE FROM image_exiv_attributes WHERE _out_id_int_64 = ?", {noExif});
    // Migration rows: a name, a NULL name; the others have none.
    kit.catalog.addMigratedImage({0, false, "M1", "PICKED-GREEN", "Source.CR3", "Named", std::nullopt});
    // A row with a NULL name is a different case from no row at all: this version ends up with no
    // name, whereas the unmigrated ones get the localised one.
    kit.catalog.addMigratedImage({0, false, "M2", "REJECTED-RED", "Other.CR3", std::nullopt, std::nullopt});

    const auto reader = loadedReader(kit.catalog, kNoFiles);
    ASSERT_TRUE(reader);
    // Called for its effect: it builds the map that version() is asked about below. The returned
    // list is not needed.
    reader->versions(CancellationRef());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        const auto v = luminarVersion(reader->version(c.guid + "-MV"));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->flagStatus(), c.flag);
        EXPECT_EQ(v->colorTag(), c.tag);
        EXPECT_TRUE(v->photoMetadata());
    }
    const auto named = luminarVersion(reader->version("PICKED-GREEN-MV"));
    EXPECT_EQ(named->versionName(), "Named");
    // The migration row also supplies the original file name, which wins over the PICKED-GREEN.jpg
    // the catalog itself has.
    EXPECT_EQ(named->originalFileName, "Source.CR3");
    EXPECT_EQ(luminarVersion(reader->version("REJECTED-RED-MV"))->versionName(), std::nullopt);
    // With a migration database but no row: the localised name.
    EXPECT_EQ(luminarVersion(reader->version("ODD-MV"))->versionName(), "Untitled");
    // No EXIF row: no metadata, though the master has some.
    const auto bare = luminarVersion(reader->version("NO-EXIF-MV"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->photoMetadata(), nullptr);
    // Neither the missing EXIF row nor the odd marker and colour is reported: absent or unknown
    // values are ordinary here, unlike rows that fail to decode.
    EXPECT_TRUE(reader->readIssues().empty());
}

// A version's metadata differs from its master's only in the rating, the favourite flag and the
// migrated IPTC; the EXIF dictionaries are the master's own, and answer the same. A version that
// differs in none of the three shares the master's metadata whole.
TEST(LuminarVersions, MetadataSharesTheMastersDictionaries) {
    // Four photos cover the cases: rating, favourite and migrated IPTC together, a photo Luminar
    // has not filled, nothing of its own, and a favourite alone.
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    auto filled = lf::image("FILLED", "filled.jpg", kit.pathId);
    filled.user.rating = 4;
    filled.user.marker = 1;
    kit.catalog.addImage(filled);
    // Not filled by Luminar, and no file to read: the master's metadata serves the version as it is.
    auto unfilled = lf::image("UNFILLED", "unfilled.jpg", kit.pathId);
    unfilled.exif.is_full_filled_bool = false;
    kit.catalog.addImage(unfilled);
    // Rejected (no favourite), rated as the master is, not migrated: nothing of its own.
    auto plain = lf::image("PLAIN", "plain.jpg", kit.pathId);
    plain.user.rating = 3;
    plain.user.marker = 2;
    kit.catalog.addImage(plain);
    // Picked, so a favourite, but not migrated: its own metadata over the master's dictionaries.
    auto picked = lf::image("PICKED", "picked.jpg", kit.pathId);
    picked.user.marker = 1;
    kit.catalog.addImage(picked);
    kit.catalog.addMigratedImage(
        {0, false, "M1", "FILLED", "Source.CR3", "Named",
         std::string(R"({"contact":{},"content":{"description":"From the source"},)"
                     R"("copyright":{},"image":{},"status":{"title":"Old title"},"extended":{}})")});

    const auto reader = loadedReader(kit.catalog, kNoFiles);
    ASSERT_TRUE(reader);
    reader->versions(CancellationRef());
    // Null when the record is missing or of another class. UNFILLED is therefore compared further
    // down without this cast, as its metadata need not be of the Luminar class.
    const auto metadataOf = [](const std::shared_ptr<const PhotoMetadataRecord>& record) {
        return std::dynamic_pointer_cast<const LuminarCatalogPhotoMetadata>(record);
    };

    const auto masterOf = [&](const std::string& uuid) {
        return std::dynamic_pointer_cast<LuminarMasterDefinition>(reader->master(uuid));
    };
    const auto master = metadataOf(masterOf("FILLED")->photoMetadata());
    const auto version = metadataOf(luminarVersion(reader->version("FILLED-MV"))->photoMetadata());
    ASSERT_TRUE(master && version);
    // Compares pointers, not contents: the version has an object of its own. Where sharing is
    // expected, the same comparison is made with EXPECT_EQ.
    EXPECT_NE(master, version);
    EXPECT_EQ(version->exifStringData(), master->exifStringData());
    EXPECT_EQ(version->exifNumberData(), master->exifNumberData());
    EXPECT_EQ(version->exifStringData()->at("Make"), "Canon EOS R");
    EXPECT_EQ(version->exifNumberData()->at("FNumber"), 8.0);
    EXPECT_EQ(version->exif().exposure.ISO, master->exif().exposure.ISO);
    EXPECT_EQ(version->captureDate, master->captureDate);
    EXPECT_EQ(version->starRating, 4);
    EXPECT_EQ(version->favorite, true);
    // The favourite flag is derived from marker 1 and set on the version only. If the shared
    // master's metadata were changed instead, this would no longer be empty.
    EXPECT_EQ(master->favorite, std::nullopt);
    // From the migrated JSON, the title is status.title and the caption is content.description.
    EXPECT_EQ(version->title(), "Old title");
    EXPECT_EQ(version->caption(), "From the source");
    EXPECT_FALSE(master->migratedIPTC);
    EXPECT_EQ(master->title(), std::nullopt);
    EXPECT_EQ(master->creator(), "Canon EOS R");

    const auto unfilledMaster = masterOf("UNFILLED")->photoMetadata();
    ASSERT_TRUE(unfilledMaster);
    // The same object, not an equal copy.
    EXPECT_EQ(luminarVersion(reader->version("UNFILLED-MV"))->photoMetadata(), unfilledMaster);

    const auto plainMaster = metadataOf(masterOf("PLAIN")->photoMetadata());
    const auto plainVersion = metadataOf(luminarVersion(reader->version("PLAIN-MV"))->photoMetadata());
    ASSERT_TRUE(plainMaster && plainVersion);
    EXPECT_EQ(plainVersion, plainMaster);
    // Read through the shared object, so the master's metadata already carries the rating of 3; a
    // rating equal to the master's is no reason for a separate record.
    EXPECT_EQ(plainVersion->starRating, 3);
    // Rejected leaves the flag empty, not false. A false here would differ from the master's empty
    // value and break the sharing.
    EXPECT_EQ(plainVersion->favorite, std::nullopt);

    const auto pickedMaster = metadataOf(masterOf("PICKED")->photoMetadata());
    const auto pickedVersion = metadataOf(luminarVersion(reader->version("PICKED-MV"))->photoMetadata());
    ASSERT_TRUE(pickedMaster && pickedVersion);
    EXPECT_NE(pickedVersion, pickedMaster);
    EXPECT_EQ(pickedVersion->favorite, true);
    EXPECT_EQ(pickedMaster->favorite, std::nullopt);
    EXPECT_EQ(pickedVersion->starRating, pickedMaster->starRating);
    EXPECT_EQ(pickedVersion->exifNumberData(), pickedMaster->exifNumberData());
    // The migration database exists, but it has no row for this photo, so there is no IPTC to
    // attach.
    EXPECT_FALSE(pickedVersion->migratedIPTC);
}

TEST(LuminarVersions, GeometryFromTheMasterAndTheStateOrientation) {
    using O = EXIFOrientation;
    struct Case {
        std::optional<O> master;
        O state;
        O expected;
    };
    // The turns add up, and in these rows the result is mirrored exactly when the state is. Second
    // row: BottomLeft is a mirrored 180 degrees and LeftBottom is 270; together 450, which is 90,
    // and the master's mirroring drops out, giving RightTop. Without a master orientation the
    // state's stands alone, and TopLeft as the state leaves an unmirrored master's as it is.
    for (const Case& c : std::vector<Case>{{O::RightTop, O::TopLeft, O::RightTop},
                                           {O::BottomLeft, O::LeftBottom, O::RightTop},
                                           {std::nullopt, O::RightBottom, O::RightBottom},
                                           {O::TopRight, O::BottomLeft, O::BottomLeft},
                                           {O::BottomRight, O::TopLeft, O::BottomRight},
                                           {O::LeftBottom, O::LeftTop, O::BottomLeft},
                                           {O::RightBottom, O::LeftBottom, O::BottomRight}})
        EXPECT_EQ(LuminarCatalogHelper::versionOrientation(c.master, c.state), c.expected);
}

TEST(LuminarVersions, CancellationAndSingleMasters) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    for (int i = 0; i < 5; ++i)
        kit.add("G" + std::to_string(i), "IMG_" + std::to_string(i) + ".jpg");
    const auto reader = loadedReader(kit.catalog, kNoFiles);
    ASSERT_TRUE(reader);
    // Builds the masters only, so the checks below begin with no version made.
    reader->masters(CancellationRef());

    // Single masters go into their own map; the full map is still unbuilt.
    const auto master = reader->master("G1");
    ASSERT_TRUE(master);
    const auto single = reader->incrementalVersions(*master);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->front()->uuid(), "G1-MV");
    // hasVersion() speaks for the full map alone. An entry made for a single master must not make
    // it look built, or the other four versions would seem not to exist.
    EXPECT_FALSE(reader->hasVersion("G1-MV"));
    // Equal pointers: the second request returns the object made by the first.
    EXPECT_EQ(reader->incrementalVersions(*master)->front(), single->front()); // built once

    // Cancelled before the walk: nothing.
    const auto before = std::make_shared<CancelAfter>(0);
    EXPECT_TRUE(reader->_buildVersionsMap(before, nullptr).empty());
    EXPECT_FALSE(reader->hasVersion("G0-MV"));
    // Cancelled during the walk: the versions made so far, nothing kept.
    const auto during = std::make_shared<CancelAfter>(3);
    // Three answers of "not cancelled" yield two versions, so one of them is spent on something
    // other than a finished version. The number depends on how often the build asks, and changes
    // if a cancellation check is added or removed.
    EXPECT_EQ(reader->_buildVersionsMap(during, nullptr).size(), 2u);
    EXPECT_FALSE(reader->hasVersion("G0-MV"));
    // Through versions() the same cancellation gives an empty list, not the partial one that
    // _buildVersionsMap returns. A caller cannot mistake a part for the whole.
    EXPECT_TRUE(reader->versions(std::make_shared<CancelAfter>(3)).empty());
    // The next request builds again, whole.
    EXPECT_EQ(reader->versions(CancellationRef()).size(), 5u);
    EXPECT_TRUE(reader->hasVersion("G0-MV"));
    // A cancelled token gives nothing even once the map is there.
    EXPECT_TRUE(reader->versions(std::make_shared<CancelAfter>(0)).empty());
}

TEST(LuminarVersions, AnUndecodableAttributeRowCostsOnlyItsVersion) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    kit.add("GOOD", "good.jpg");
    const auto bad = kit.add("BAD", "bad.jpg");
    // Added after the bad photo, to show that the walk goes on past the row it could not read.
    kit.add("AFTER", "after.jpg");
    // SQLite keeps text that is no number even in an integer column, so the update succeeds and
    // the trouble appears only when the row is decoded.
    kit.catalog.db().execute("UPDATE image_user_attributes SET marker = 'abc' WHERE _out_id_int_64 = ?",
                             {bad});
    const auto reader = loadedReader(kit.catalog, kNoFiles);
    ASSERT_TRUE(reader);
    const auto versions = reader->versions(CancellationRef());
    EXPECT_EQ(versions.size(), 2u);
    EXPECT_TRUE(reader->version("AFTER-MV"));
    EXPECT_FALSE(reader->version("BAD-MV"));
    ASSERT_EQ(reader->readIssues().size(), 1u);
    // The issue names the table concerned, which tells this failure apart from the EXIF one in the
    // next test.
    EXPECT_NE(reader->readIssues().front().description.find("user attributes"), std::string::npos);
}

// The versions take what the EXIF row says from the metadata the scan made of it: an image whose row
// does not decode has no master and no version, and is reported once, by the scan.
TEST(LuminarVersions, AnUndecodableExifRowCostsTheMasterAndItsVersion) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    kit.add("GOOD", "good.jpg");
    const auto bad = kit.add("BAD", "bad.jpg");
    kit.catalog.db().execute("UPDATE image_exiv_attributes SET iso_speed = 'abc' WHERE _out_id_int_64 = ?",
                             {bad});
    const auto reader = loadedReader(kit.catalog, kNoFiles);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->versions(CancellationRef()).size(), 1u);
    // Here the master goes too. An unreadable user attributes row, in the test above, takes only
    // the version.
    EXPECT_FALSE(reader->master("BAD"));
    EXPECT_FALSE(reader->version("BAD-MV"));
    ASSERT_TRUE(reader->version("GOOD-MV"));
    EXPECT_TRUE(luminarVersion(reader->version("GOOD-MV"))->photoMetadata());
    // One issue although both the master and its version are gone: building the versions must not
    // report the row a second time.
    ASSERT_EQ(reader->readIssues().size(), 1u);
    EXPECT_NE(reader->readIssues().front().description.find("EXIF"), std::string::npos);
}

namespace {

// Every entry under a folder: its bytes (files) and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& root) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string bytes;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            // The empty braces make a default iterator, which marks the end of the stream: the
            // whole file is read.
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Folders get empty bytes but keep their time, so a temporary file created and deleted
        // again in a subfolder still shows.
        entries[fs::relative(entry.path(), root).string()] = {bytes, entry.last_write_time()};
    }
    return entries;
}

} // namespace

TEST(LuminarVersions, ReadingLeavesTheSourceUntouched) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path() / "Source", LuminarAppVersion::luminar4);
    const auto a = kit.add("A", "IMG_1.CR2");
    kit.catalog.addHistoryState(
        a, lf::state("S-A", "Edit", true, stateText(LuminarAppVersion::luminar4, crop(3000, 2000, 0.05))));
    kit.add("B", "IMG_2.jpg");
    kit.catalog.addAlbum("Trip", {a});
    kit.catalog.addMigratedImage({0, false, "M1", "A", "Source.CR3", "Named", std::nullopt});
    // The test's own connection has to be closed before the first snapshot; anything it wrote on
    // closing would otherwise be blamed on the reader.
    kit.catalog.close();
    const auto before = snapshot(kit.catalog.folder());

    // Opened by path and without kNoFiles, so the reader takes its ordinary route, including its
    // attempts to read photo files.
    const auto reader = makeReader(kit.catalog.catalogPath());
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(reader->versions(CancellationRef()).size(), 2u);
    EXPECT_EQ(reader->albums().size(), 1u);
    EXPECT_TRUE(reader->fingerPrint());
    // This and the calls around it matter less for their answers than for running: versions,
    // albums, fingerprint and change detection each read the source in their own way.
    EXPECT_FALSE(reader->needsSync(Date::now(), nullptr));
    EXPECT_TRUE(reader->mastersWithModifiedVersions(Date::since1970(0), reader->fingerPrint()));

    // Taken while the reader is still open, so files it leaves beside the database during its life
    // would be found as well.
    EXPECT_EQ(snapshot(kit.catalog.folder()), before);
}

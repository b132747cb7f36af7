// What the Capture One writer's tasks wrote, read back by our Capture One reader: the keyword tree
// with its parents and the "Recent Imports" group that holds the session albums; masters, versions
// and a video with their flags, metadata, keywords and develop settings, within the rounding of the
// catalog's texts.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quor {
namespace {

// Each test builds source objects in memory, wraps them in the writer's tasks and runs those
// through the fixture's run(), which commits what a task wrote. It then calls closeCreator(), has
// the finished file and its folder checked, and lets the factory open the folder with a fresh
// reader. Expectations compare what that reader reports with the numbers and texts the source was
// given, so a fault on either the writing or the reading side shows here. GetParam() picks the
// catalog generation in SetUp(); the expected values are the same for the three generations.
class CaptureOneWriterReadBack : public testing::CaptureOneWriterFixture {};

// The keywords get random UUIDs and the id 0, so the comparison goes by name and parent name.
// Names must therefore stay unique within this tree: two keywords of one name would fall into a
// single map entry.
TEST_P(CaptureOneWriterReadBack, theReaderFindsTheKeywordTree) {
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    // Returns the new child so that it can serve as the parent of the next call, as "Animals" does
    // for "Dogs".
    const auto add = [](const std::shared_ptr<CatalogKeywordTreeNode>& parent, const std::string& name) {
        auto child = std::make_shared<CatalogKeywordTreeNode>(
            CatalogKeyword(0, randomUUIDString(), name, std::nullopt, name, false, std::nullopt));
        parent->addChild(child);
        return child;
    };
    const auto animals = add(root, "Animals");
    add(animals, "Dogs");
    // A comma inside a name does not survive the writing: this keyword is expected back as "a-b",
    // still under "Animals".
    add(animals, "a,b");
    add(root, "Travel");
    CaptureOneKeywordCreationTask task(root);
    ASSERT_TRUE(run(task)->success());
    // From here on the catalog is opened by its path, so the writer's databases are closed first.
    // Anything that still needs the fixture's queue, such as run() or column(), belongs above this
    // call.
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});
    EXPECT_EQ(testing::captureOneWrittenCatalogConformance(databasePath().parent_path()),
              std::vector<std::string>{});

    // The factory is given the folder that holds the database, not the database file. It chooses
    // the reader itself; had it chosen one of another family, the cast would give null and the
    // assertion below would end the test before the first use.
    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(reader);
    reader->Load();
    std::map<std::string, std::optional<std::string>> parents;
    std::map<std::int64_t, std::string> names;
    // A keyword knows its parent by id, so the names are gathered by id in a pass of their own. In
    // a single pass "Dogs" could come before "Animals", and names[] would then answer with an
    // empty string for the parent.
    for (const auto& [uuid, keyword] : reader->keywordManager()->keywordsUUIDMap())
        names[keyword.id()] = keyword.name().value_or("");
    for (const auto& [uuid, keyword] : reader->keywordManager()->keywordsUUIDMap())
        parents[keyword.name().value_or("")] =
            keyword.parent() ? std::optional<std::string>(names[*keyword.parent()]) : std::nullopt;
    // The tree's root node is no keyword of its own: its children "Animals" and "Travel" come back
    // without a parent, and the map has no fifth entry for it.
    const std::map<std::string, std::optional<std::string>> expected{
        {"Animals", std::nullopt}, {"Dogs", "Animals"}, {"a-b", "Animals"}, {"Travel", std::nullopt}};
    EXPECT_EQ(parents, expected);
    // The same key is expected in the three generations the suite runs with.
    EXPECT_EQ(reader->pkOfImportSessionRoot(), 3);
}

// Two masters, three versions and a video go through the three kinds of media task. The RAW master
// has two versions, so the test also shows that a version written by a later task ends up on the
// master an earlier task wrote.
TEST_P(CaptureOneWriterReadBack, mastersVersionsAndVideosComeBackWithTheirValues) {
    // A fixed zone keeps the result independent of the machine's own. Paris is two hours ahead of
    // UTC at the capture time used here, so mixing up local time and UTC on one side would move
    // the date by 7200 seconds, which the exact comparison below catches.
    const testing::ScopedTimeZone zone("Europe/Paris");
    const auto pictures = (folder.path() / "Pictures").string();
    std::filesystem::create_directories(pictures);
    // The test creates the folder but no picture file in it; name, size and capture date are given
    // here on the source object.
    const auto masterAt = [&](const std::string& uuid, const std::string& name, const std::string& format) {
        auto master = std::make_shared<testing::SourceMaster>(uuid, name, format);
        master->_masterPath = pictures + "/" + name;
        master->_fileWidth = 6000;
        master->_fileHeight = 4000;
        master->_captureDate = Date::since1970(1620043200.0);
        return master;
    };
    const auto raw = masterAt("RAW", "IMG_1.CR2", "RAW");
    raw->_isTrulyRaw = true;
    const auto jpeg = masterAt("JPG", "beach.jpg", "JPEG");
    // The version is tied to its master by the master's uuid, so that argument must match the one
    // given to masterAt(). The pixel size equals the master's file size, as these versions have no
    // crop.
    const auto versionOf = [](const std::string& uuid, const std::string& master, PhotoColorTag tag,
                              std::int64_t rating) {
        auto version = std::make_shared<testing::SourceVersion>(uuid, master);
        version->_colorTag = tag;
        version->_pixelWidth = 6000;
        version->_pixelHeight = 4000;
        version->metadata =
            testing::metadataRecord([rating](MetaContainer& container) { container.rating = rating; });
        return version;
    };
    const auto first = versionOf("R1", "RAW", PhotoColorTag::red, 3);
    const auto second = versionOf("R2", "RAW", PhotoColorTag::green, 5);
    const auto edited = versionOf("J1", "JPG", PhotoColorTag::blue, 1);
    // The stack holds just what is set on it: two light values and a horizontal flip. It belongs
    // to J1 alone; R1 and R2 are written without adjustments.
    auto stack = std::make_shared<testing::StoredAdjustmentStack>();
    PhotoDevelopmentAdjustment develop(CatalogType::Aperture);
    develop.light.exposure = 1.25;
    develop.light.contrast = 40;
    stack->_developAdjustment = develop;
    stack->_flipAdjustment = FlipAdjustment();
    stack->_flipAdjustment->isEnabled = true;
    stack->_flipAdjustment->type = FlipType::FlipHorizontal;
    edited->_adjustments = stack;
    auto video = std::make_shared<testing::SourceVideo>("VID");
    video->_videoPath = pictures + "/clip.mov";

    const auto quality = AdjustmentConversionQuality::exact;
    // A master task writes the master together with one version, here R1. R2 is a further version
    // of the same master, so its task takes the same source object and has to run after this one.
    CaptureOneMasterCreationTask rawTask(raw, first, quality, nullptr, pictures, false, false);
    CaptureOneVersionCreationTask secondTask(raw, second, quality, false, false);
    CaptureOneMasterCreationTask jpegTask(jpeg, edited, quality, nullptr, pictures, false, false);
    CaptureOneVideoCreationTask videoTask(video, nullptr, nullptr, pictures, false);
    // The tasks are of different classes, so the list's type is spelled out: a plain braced list
    // of these pointers has no common type to deduce. The order in the list is the order of
    // writing.
    for (GRDBDatabaseCoordinatorTask* task :
         std::initializer_list<GRDBDatabaseCoordinatorTask*>{&rawTask, &secondTask, &jpegTask, &videoTask})
        ASSERT_TRUE(run(*task)->success()) << task->description();
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});
    EXPECT_EQ(testing::captureOneWrittenCatalogConformance(databasePath().parent_path()),
              std::vector<std::string>{});

    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(reader);
    reader->Load();
    // The reader names masters its own way; they are known by their files.
    std::map<std::string, double> masters;
    std::string rawUuid;
    // The map must equal the expected one entry for entry, so a video turning up among the masters
    // would fail the test as well. A missing name becomes "?" and a missing date -1.0, neither of
    // which is expected, so a gap shows up as a difference.
    for (const auto& master : reader->masters(nullptr)) {
        masters[master->fileName().value_or("?")] =
            master->captureDate() ? master->captureDate()->timeIntervalSince1970() : -1.0;
        // Kept for the check that R1 and R2 both point at this master; the source's own "RAW"
        // cannot be used for it.
        if (master->fileName() == "IMG_1.CR2")
            rawUuid = master->uuid();
    }
    EXPECT_EQ(masters,
              (std::map<std::string, double>{{"IMG_1.CR2", 1620043200.0}, {"beach.jpg", 1620043200.0}}));
    // Versions, unlike masters, come back under the uuids of the source, so they can be looked up
    // as "R1", "R2" and "J1".
    std::map<std::string, std::shared_ptr<VersionDefinition>> versions;
    for (const auto& version : reader->versions(nullptr))
        versions[version->uuid()] = version;
    ASSERT_EQ(versions.size(), 3u);
    // A version without flags answers unset and one without a rating -1, values that no
    // expectation below uses. The rating is 64 bits wide, which is why the expected pairs spell
    // out std::int64_t.
    const auto flagsOf = [&](const std::string& uuid) {
        const auto* flags = dynamic_cast<const HasFlags*>(versions[uuid].get());
        const auto container = makeMetaContainer(*versions[uuid], false);
        return std::pair{flags ? flags->colorTag() : PhotoColorTag::unset,
                         container ? container->rating.value_or(-1) : -1};
    };
    EXPECT_EQ(flagsOf("R1"), std::pair(PhotoColorTag::red, std::int64_t{3}));
    EXPECT_EQ(flagsOf("R2"), std::pair(PhotoColorTag::green, std::int64_t{5}));
    EXPECT_EQ(flagsOf("J1"), std::pair(PhotoColorTag::blue, std::int64_t{1}));
    EXPECT_EQ(versions["R1"]->masterUuid(), rawUuid);
    EXPECT_EQ(versions["R2"]->masterUuid(), rawUuid);
    const auto adjustments = versions["J1"]->adjustments();
    ASSERT_TRUE(adjustments);
    const auto readDevelop = adjustments->developAdjustment();
    ASSERT_TRUE(readDevelop);
    EXPECT_NEAR(readDevelop->light.exposure.value_or(0), 1.25, 1e-6);
    EXPECT_NEAR(readDevelop->light.contrast.value_or(0), 40, 1e-6);
    const auto flip = adjustments->flipAdjustment();
    ASSERT_TRUE(flip);
    EXPECT_EQ(flip->type, FlipType::FlipHorizontal);
    EXPECT_EQ(reader->videos(nullptr).size(), 1u);
}

// A crop centred in the frame of a straightened image: Capture One keeps the crop's centre on the
// master, so the centre of the straightened frame must land on the master's centre and come back to
// the same place in that frame.
TEST_P(CaptureOneWriterReadBack, aStraightenedCropComesBackWhereItWas) {
    // The folder is all the test creates on disk; the sizes that the crop is reckoned from are set
    // on the master and the version below.
    const auto pictures = (folder.path() / "Pictures").string();
    std::filesystem::create_directories(pictures);
    auto master = std::make_shared<testing::SourceMaster>("JPG", "pier.jpg", "JPEG");
    master->_masterPath = pictures + "/pier.jpg";
    master->_fileWidth = 6000;
    master->_fileHeight = 4000;
    auto version = std::make_shared<testing::SourceVersion>("J1", "JPG");
    version->_pixelWidth = 6000;
    version->_pixelHeight = 4000;
    // The straightened frame of 6000 x 4000 turned by 3.5 degrees is 6233.0 x 4358.8.
    auto stack = std::make_shared<testing::StoredAdjustmentStack>();
    stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Aperture, true, 3.5);
    // The origin is measured in the straightened frame and centres the crop there: (6233.0 - 5000)
    // / 2 = 616.5 and (4358.8 - 3000) / 2 = 679.4. The first size is still that of the unturned
    // image, 6000 x 4000. A change of angle or crop size needs a new origin, or the crop is no
    // longer centred.
    stack->_cropAdjustment = CropAdjustment(CatalogType::Aperture, true, false, Size{6000, 4000},
                                            Size{5000, 3000}, Point{616.5015, 679.4152}, 0);
    version->_adjustments = stack;

    CaptureOneMasterCreationTask task(master, version, AdjustmentConversionQuality::exact, nullptr, pictures,
                                      false, false);
    ASSERT_TRUE(run(task)->success());
    // Reads the stored text before the reader sees it, so that two mistakes which cancel each
    // other out in writing and reading cannot pass. It goes through the writer's connection and so
    // stands before closeCreator(). One version was written, hence one row.
    const auto written =
        column("SELECT c.ZCROP FROM ZVARIANT v JOIN ZVARIANTLAYER c ON c.Z_PK = v.ZCOMBINEDSETTINGS");
    ASSERT_EQ(written.size(), 1u);
    const auto numbers = parseSemicolonQuad(written[0]);
    ASSERT_TRUE(numbers) << written[0];
    // Centre x, centre y, width and height. In the straightened frame the crop's centre is 616.5 +
    // 2500 = 3116.5 and 679.4 + 1500 = 2179.4; turned back onto the master it is 3000 and 2000.
    // Storing the centre without turning it back would miss by more than a hundred pixels, far
    // beyond the tolerance.
    const double expected[] = {3000, 2000, 5000, 3000};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR((*numbers)[i], expected[i], 0.05) << written[0];
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});
    EXPECT_EQ(testing::captureOneWrittenCatalogConformance(databasePath().parent_path()),
              std::vector<std::string>{});

    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(reader);
    reader->Load();
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    const auto adjustments = versions[0]->adjustments();
    ASSERT_TRUE(adjustments);
    const auto straighten = adjustments->straightenAdjustment();
    ASSERT_TRUE(straighten);
    EXPECT_NEAR(straighten->rotation, 3.5, 1e-6);
    const auto crop = adjustments->cropAdjustment();
    ASSERT_TRUE(crop);
    EXPECT_TRUE(crop->isEnabled);
    // The original size is the master's, not the 6233.0 x 4358.8 of the straightened frame.
    EXPECT_EQ(crop->originalSize, (Size{6000, 4000}));
    EXPECT_EQ(crop->newSize, (Size{5000, 3000}));
    // The reader places whole pixels.
    EXPECT_NEAR(crop->origin.x, 616.5, 1);
    EXPECT_NEAR(crop->origin.y, 679.4, 1);
    // The source version claimed 6000 x 4000 pixels; the version read back has the size of its
    // crop.
    EXPECT_EQ(versions[0]->pixelWidth(), 5000);
    EXPECT_EQ(versions[0]->pixelHeight(), 3000);
}

// A source reader that also answers each photo's keywords, read into a coordinator's view of the
// source as a conversion's preparation reads it: the writer's keyword text is made from that view.
class KeywordSourceReader final : public testing::FakeFullReader, public testing::AnswersKeywords {
public:
    using HasMasters::masters;
};

// Runs the export in its order with a source that has been read as a whole: keywords first, then
// media, with one task context throughout. The tasks get the source's own coordinator instead of
// the fixture's fake one, because keyword texts are looked up there.
TEST_P(CaptureOneWriterReadBack, metadataKeywordsPicksAndDevelopSettingsComeBack) {
    const testing::ScopedTimeZone zone("Europe/Paris");
    const auto pictures = (folder.path() / "Pictures").string();
    std::filesystem::create_directories(pictures);
    auto raw = std::make_shared<testing::SourceMaster>("RAW", "IMG_2.CR2", "RAW");
    raw->_masterPath = pictures + "/IMG_2.CR2";
    raw->_isTrulyRaw = true;
    raw->_fileWidth = 6000;
    raw->_fileHeight = 4000;
    raw->_captureDate = Date::since1970(1620043200.0);
    // The position is set on the master and on none of its versions. West is given as a letter
    // beside a positive number, so the longitude is expected back as -2.35222.
    raw->metadata = testing::metadataRecord([](MetaContainer& container) {
        container.exif = EXIF{};
        container.exif->gps.setLatitude(48.85664, "N");
        container.exif->gps.setLongitude(2.35222, "W");
    });
    auto jpeg = std::make_shared<testing::SourceMaster>("JPG", "dune.jpg", "JPEG");
    jpeg->_masterPath = pictures + "/dune.jpg";
    jpeg->_fileWidth = 6000;
    jpeg->_fileHeight = 4000;
    jpeg->_captureDate = Date::since1970(1600000000.0);
    const auto versionOf = [](const std::string& uuid, const std::string& master) {
        auto version = std::make_shared<testing::SourceVersion>(uuid, master);
        version->_pixelWidth = 6000;
        version->_pixelHeight = 4000;
        return version;
    };

    // A picked raw version with IPTC texts, levels with a moved midtone and a white balance of its own.
    const auto picked = versionOf("R1", "RAW");
    picked->_flag = PhotoStatusFlag::picked;
    picked->metadata = testing::metadataRecord([](MetaContainer& container) {
        container.description = "Boats at dawn";
        container.creator = "Ann Example";
        container.iptc = IPTC{};
        container.iptc->content.headline = "Morning tide";
        container.iptc->status.title = "Harbour";
        container.iptc->image.city = "Brest";
        container.iptc->image.country = "France";
        container.iptc->contact.email = "ann@example.org";
    });
    auto levelsStack = std::make_shared<testing::StoredAdjustmentStack>();
    PhotoDevelopmentAdjustment leveled(CatalogType::Aperture);
    LevelsDevelopmentAdjustment levels(CatalogType::Aperture);
    levels.isEnabled = true;
    using Pair = LevelsDevelopmentAdjustment::Pair;
    // The five pairs run from the low end to the high end, each a source value and where it goes.
    // Halfway between the ends 0.1 and 0.9 would be 0.5; the midtone sits at 0.6 instead, so a
    // midtone that was dropped and worked out again from the ends would be noticed.
    levels.luminanceChannel = LevelsDevelopmentAdjustment::Channel(
        Pair{0.1, 0.0}, Pair{0.35, 0.25}, Pair{0.6, 0.5}, Pair{0.75, 0.75}, Pair{0.9, 1.0});
    leveled.levels = levels;
    leveled.color.isEnabled = true;
    leveled.color.wb.isEnabled = true;
    leveled.color.wb.whiteBalance = WhiteBalance::custom;
    leveled.color.wb.setTemperature(4500);
    leveled.color.wb.setTint(10);
    levelsStack->_developAdjustment = leveled;
    picked->_adjustments = levelsStack;

    // The raw's second version: a straightened one with curves.
    const auto curved = versionOf("R2", "RAW");
    curved->_flag = PhotoStatusFlag::rejected;
    auto curveStack = std::make_shared<testing::StoredAdjustmentStack>();
    PhotoDevelopmentAdjustment withCurves(CatalogType::Aperture);
    withCurves.curves.isEnabled = true;
    const std::vector<CurvePoint> curve{{0, 0}, {0.25, 0.2}, {0.75, 0.85}, {1, 1}};
    withCurves.curves.rgbCurve = CurvePoints(curve);
    curveStack->_developAdjustment = withCurves;
    curveStack->_straightenAdjustment = StraightenAdjustment(CatalogType::Aperture, true, 3.5);
    curved->_adjustments = curveStack;

    // A cropped JPEG version.
    const auto cropped = versionOf("J1", "JPG");
    auto cropStack = std::make_shared<testing::StoredAdjustmentStack>();
    // No straightening here, so the centre is simply 600 + 1500 = 2100 and 400 + 1000 = 1400. With
    // whole numbers the reader's rounding to pixels changes nothing, which allows the tight
    // tolerance below.
    cropStack->_cropAdjustment = CropAdjustment(CatalogType::Aperture, true, false, Size{6000, 4000},
                                                Size{3000, 2000}, Point{600, 400}, 0);
    cropped->_adjustments = cropStack;

    auto video = std::make_shared<testing::SourceVideo>("VID");
    video->_videoPath = pictures + "/tide.mov";
    video->_captureDate = Date::since1970(1590000000.0);

    const auto keyword = [](const std::string& uuid, const std::string& name) {
        return CatalogKeyword(0, uuid, name, std::nullopt, name, false, std::nullopt);
    };
    const auto animals = keyword("K-ANIMALS", "Animals");
    const auto dogs = keyword("K-DOGS", "Dogs");
    const auto travel = keyword("K-TRAVEL", "Travel");
    auto reader = std::make_shared<KeywordSourceReader>();
    reader->_masters = {raw, jpeg};
    reader->_versions = {picked, curved, cropped};
    reader->_videos = {video};
    // The video's own version holds a keyword of its own, which no photo holds.
    const auto tide = keyword("K-TIDE", "Tide");
    auto videoVersion = std::make_shared<testing::FakeVideoVersion>("VV", "VID", true);
    reader->_videoVersions = {videoVersion};
    reader->videoVersionKeywords["VV"] = {tide};
    // R1 is given "Dogs" but not its parent "Animals", and R2 has no entry at all. What they show
    // beyond this when read back comes from the tree and from the flags.
    reader->photoKeywords["R1"] = {dogs, travel};
    reader->photoKeywords["J1"] = {travel};
    auto source = ConversionCoordinator::make(reader, nullptr);
    // The reader's lists and keyword maps are filled before this point, since the coordinator
    // takes its view of the source from this read.
    ASSERT_TRUE(testing::readSource(source));

    // The export's tree: the source's keywords, then the writer's own flag keywords.
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    auto animalsNode = std::make_shared<CatalogKeywordTreeNode>(animals);
    root->addChild(animalsNode);
    animalsNode->addChild(std::make_shared<CatalogKeywordTreeNode>(dogs));
    root->addChild(std::make_shared<CatalogKeywordTreeNode>(travel));
    root->addChild(std::make_shared<CatalogKeywordTreeNode>(tide));
    // The flags set on R1 and R2 come back as keywords, so the two keywords made for them need
    // their places in the tree before the keyword task runs.
    const auto pickedKeyword = creator->makePickedKeyword(*source);
    const auto rejectedKeyword = creator->makeRejectedKeyword(*source);
    root->addChild(std::make_shared<CatalogKeywordTreeNode>(pickedKeyword));
    root->addChild(std::make_shared<CatalogKeywordTreeNode>(rejectedKeyword));
    CaptureOneKeywordCreationTask keywordTask(root);
    ASSERT_TRUE(run(keywordTask, *context, *source)->success());

    const auto quality = AdjustmentConversionQuality::exact;
    CaptureOneMasterCreationTask rawTask(raw, picked, quality, nullptr, pictures, false, false);
    CaptureOneVersionCreationTask curvedTask(raw, curved, quality, false, false);
    CaptureOneMasterCreationTask jpegTask(jpeg, cropped, quality, nullptr, pictures, false, false);
    CaptureOneVideoCreationTask videoTask(video, videoVersion, nullptr, pictures, false);
    for (GRDBDatabaseCoordinatorTask* task :
         std::initializer_list<GRDBDatabaseCoordinatorTask*>{&rawTask, &curvedTask, &jpegTask, &videoTask})
        ASSERT_TRUE(run(*task, *context, *source)->success()) << task->description();
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});
    EXPECT_EQ(testing::captureOneWrittenCatalogConformance(databasePath().parent_path()),
              std::vector<std::string>{});
    {
        // The video's variant carries its version's keyword (no photo holds it) on its layers' metadata.
        Database db(databasePath());
        // The count is a lower bound, as more than one layer of the variant may carry the text.
        // The connection lives in this block and is closed before the reader opens the catalog.
        EXPECT_GE(db.fetchValue<std::int64_t>(
                      "SELECT count(*) FROM ZVARIANTMETADATA WHERE ZCONTENT_KEYWORDS LIKE '%Tide%'"),
                  1);
    }

    auto read = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(read);
    read->Load();
    std::map<std::string, std::shared_ptr<VersionDefinition>> versions;
    for (const auto& version : read->versions(nullptr))
        versions[version->uuid()] = version;
    ASSERT_EQ(versions.size(), 3u);
    // Looking up a missing uuid with [] would insert an empty pointer, which the lambdas below
    // would then dereference; this stops the test before that.
    ASSERT_TRUE(versions.count("R1") && versions.count("R2") && versions.count("J1"));
    // The variant a master task writes is its image's first; a further one comes after it.
    const auto numberOf = [&](const std::string& uuid) {
        const auto* version = dynamic_cast<const CaptureOneVersionDefinition*>(versions[uuid].get());
        return version ? std::pair{version->isMasterVersion(), version->versionNumber}
                       : std::pair{false, std::int64_t{-1}};
    };
    EXPECT_EQ(numberOf("R1"), std::pair(true, std::int64_t{1}));
    EXPECT_EQ(numberOf("J1"), std::pair(true, std::int64_t{1}));
    EXPECT_FALSE(numberOf("R2").first);
    EXPECT_EQ(numberOf("R2").second, 2);

    // Keywords by name, the writer's flag keywords among them.
    const auto keywordsOf = [&](const std::string& uuid) {
        std::vector<std::string> names;
        for (const auto& found : read->keywords(*versions[uuid]).value_or(std::vector<CatalogKeyword>{}))
            names.push_back(found.name().value_or(""));
        // Sorted so that the order of reading does not matter. The expected lists are written in
        // sorted order too, which for R1 relies on the picked keyword's name falling between
        // "Dogs" and "Travel".
        std::sort(names.begin(), names.end());
        return names;
    };
    // "Animals" is here although the source gave R1 only "Dogs" and "Travel": the parent of a
    // keyword comes back with it.
    EXPECT_EQ(keywordsOf("R1"),
              (std::vector<std::string>{"Animals", "Dogs", *pickedKeyword.name(), "Travel"}));
    EXPECT_EQ(keywordsOf("R2"), (std::vector<std::string>{*rejectedKeyword.name()}));
    EXPECT_EQ(keywordsOf("J1"), (std::vector<std::string>{"Travel"}));

    // IPTC texts of the version, and the master's position on each of its versions.
    const auto harbour = makeMetaContainer(*versions["R1"], false);
    ASSERT_TRUE(harbour);
    EXPECT_EQ(harbour->description, "Boats at dawn");
    EXPECT_EQ(harbour->creator, "Ann Example");
    ASSERT_TRUE(harbour->iptc);
    EXPECT_EQ(harbour->iptc->content.headline, "Morning tide");
    EXPECT_EQ(harbour->iptc->status.title, "Harbour");
    EXPECT_EQ(harbour->iptc->image.city, "Brest");
    EXPECT_EQ(harbour->iptc->image.country, "France");
    EXPECT_EQ(harbour->iptc->contact.email, "ann@example.org");
    for (const auto* uuid : {"R1", "R2"}) {
        const auto container = makeMetaContainer(*versions[uuid], false);
        ASSERT_TRUE(container && container->exif) << uuid;
        // "48,51.398400N" keeps the minutes to six places.
        EXPECT_NEAR(container->exif->gps.signedLatitude().value_or(0), 48.85664, 1e-6) << uuid;
        EXPECT_NEAR(container->exif->gps.signedLongitude().value_or(0), -2.35222, 1e-6) << uuid;
    }
    const auto dune = makeMetaContainer(*versions["J1"], false);
    // The JPEG master was given no position, so a missing container, missing EXIF data or a
    // missing latitude is each a right answer. It also shows that the RAW master's position does
    // not spill over to another image.
    EXPECT_TRUE(!dune || !dune->exif || !dune->exif->gps.signedLatitude());

    const auto developOf = [&](const std::string& uuid) {
        const auto stack = versions[uuid]->adjustments();
        return stack ? stack->developAdjustment() : std::nullopt;
    };
    // Levels: the end points as written, the midtone back where the source had it.
    const auto readLevels = developOf("R1");
    ASSERT_TRUE(readLevels && readLevels->levels);
    const auto& luminance = readLevels->levels->luminanceChannel;
    EXPECT_NEAR(luminance.low().src, 0.1, 1e-6);
    EXPECT_NEAR(luminance.low().dest, 0.0, 1e-6);
    EXPECT_NEAR(luminance.high().src, 0.9, 1e-6);
    EXPECT_NEAR(luminance.high().dest, 1.0, 1e-6);
    EXPECT_NEAR(luminance.mid().src, 0.6, 1e-6);
    // Only the luminance channel was set in the source, so the red channel's midtone must still be
    // at its neutral 0.5 and not at the moved 0.6.
    EXPECT_NEAR(readLevels->levels->redChannel.mid().src, 0.5, 1e-6);
    // The raw's white balance, through the white point of its temperature and tint.
    EXPECT_EQ(readLevels->color.wb.whiteBalance, WhiteBalance::custom);
    // Temperature and tint are worked back from a white point rather than stored as such, so they
    // return close to 4500 and 10 but not exactly, hence the wider tolerances.
    EXPECT_NEAR(readLevels->color.wb.temperature().value_or(0), 4500, 5);
    EXPECT_NEAR(readLevels->color.wb.tint().value_or(0), 10, 0.5);

    const auto readCurves = developOf("R2");
    ASSERT_TRUE(readCurves && readCurves->curves.rgbCurve);
    EXPECT_TRUE(readCurves->curves.isEnabled);
    const auto& points = readCurves->curves.rgbCurve->points();
    // The sizes are compared first because the loop indexes both lists by the source's count.
    // Points must come back in the same order, the ends included.
    ASSERT_EQ(points.size(), curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_NEAR(points[i].x, curve[i].x, 1e-6) << i;
        EXPECT_NEAR(points[i].y, curve[i].y, 1e-6) << i;
    }
    const auto straighten = versions["R2"]->adjustments()->straightenAdjustment();
    ASSERT_TRUE(straighten);
    EXPECT_NEAR(straighten->rotation, 3.5, 1e-6);
    const auto readCrop = versions["J1"]->adjustments()->cropAdjustment();
    ASSERT_TRUE(readCrop);
    EXPECT_TRUE(readCrop->isEnabled);
    EXPECT_NEAR(readCrop->origin.x, 600, 1e-6);
    EXPECT_NEAR(readCrop->origin.y, 400, 1e-6);
    EXPECT_NEAR(readCrop->newSize.width, 3000, 1e-6);
    EXPECT_NEAR(readCrop->newSize.height, 2000, 1e-6);

    const auto videos = read->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->fileName(), "tide.mov");
    ASSERT_TRUE(videos[0]->captureDate());
    // Compared exactly: the date lies on a whole second, and the fixed zone rules out a shift.
    EXPECT_EQ(videos[0]->captureDate()->timeIntervalSince1970(), 1590000000.0);
}

// SetUp() copies the template of the given generation, so a new generation added here runs through
// the four tests above without further change, and must meet the same expected values.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneWriterReadBack,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

// What the Capture One writer's tasks wrote, read back by our Capture One reader: the keyword tree
// with its parents and the "Recent Imports" group that holds the session albums.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <gtest/gtest.h>

#include <map>

namespace quor {
namespace {

class CaptureOneWriterReadBack : public testing::CaptureOneWriterFixture {};

TEST_P(CaptureOneWriterReadBack, theReaderFindsTheKeywordTree) {
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    const auto add = [](const std::shared_ptr<CatalogKeywordTreeNode>& parent, const std::string& name) {
        auto child = std::make_shared<CatalogKeywordTreeNode>(
            CatalogKeyword(0, randomUUIDString(), name, std::nullopt, name, false, std::nullopt));
        parent->addChild(child);
        return child;
    };
    const auto animals = add(root, "Animals");
    add(animals, "Dogs");
    add(animals, "a,b");
    add(root, "Travel");
    CaptureOneKeywordCreationTask task(root);
    ASSERT_TRUE(run(task)->success());
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});

    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(reader);
    reader->Load();
    std::map<std::string, std::optional<std::string>> parents;
    std::map<std::int64_t, std::string> names;
    for (const auto& [uuid, keyword] : reader->keywordManager()->keywordsUUIDMap())
        names[keyword.id()] = keyword.name().value_or("");
    for (const auto& [uuid, keyword] : reader->keywordManager()->keywordsUUIDMap())
        parents[keyword.name().value_or("")] =
            keyword.parent() ? std::optional<std::string>(names[*keyword.parent()]) : std::nullopt;
    const std::map<std::string, std::optional<std::string>> expected{
        {"Animals", std::nullopt}, {"Dogs", "Animals"}, {"a-b", "Animals"}, {"Travel", std::nullopt}};
    EXPECT_EQ(parents, expected);
    EXPECT_EQ(reader->pkOfImportSessionRoot(), 3);
}

TEST_P(CaptureOneWriterReadBack, mastersVersionsAndVideosComeBackWithTheirValues) {
    const testing::ScopedTimeZone zone("Europe/Paris");
    const auto pictures = (folder.path() / "Pictures").string();
    std::filesystem::create_directories(pictures);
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
    CaptureOneMasterCreationTask rawTask(raw, first, quality, nullptr, pictures, false, false);
    CaptureOneVersionCreationTask secondTask(raw, second, quality, false, false);
    CaptureOneMasterCreationTask jpegTask(jpeg, edited, quality, nullptr, pictures, false, false);
    CaptureOneVideoCreationTask videoTask(video, nullptr, nullptr, pictures, false);
    for (GRDBDatabaseCoordinatorTask* task :
         std::initializer_list<GRDBDatabaseCoordinatorTask*>{&rawTask, &secondTask, &jpegTask, &videoTask})
        ASSERT_TRUE(run(*task)->success()) << task->description();
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});

    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(reader);
    reader->Load();
    // The reader names masters its own way; they are known by their files.
    std::map<std::string, double> masters;
    std::string rawUuid;
    for (const auto& master : reader->masters(nullptr)) {
        masters[master->fileName().value_or("?")] =
            master->captureDate() ? master->captureDate()->timeIntervalSince1970() : -1.0;
        if (master->fileName() == "IMG_1.CR2")
            rawUuid = master->uuid();
    }
    EXPECT_EQ(masters,
              (std::map<std::string, double>{{"IMG_1.CR2", 1620043200.0}, {"beach.jpg", 1620043200.0}}));
    std::map<std::string, std::shared_ptr<VersionDefinition>> versions;
    for (const auto& version : reader->versions(nullptr))
        versions[version->uuid()] = version;
    ASSERT_EQ(versions.size(), 3u);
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

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneWriterReadBack,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

// The takeout reader over a real 2022 takeout rebuilt with placeholder media, and over generated
// takeouts in the newer side-file naming.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using GooglePhotoModels::PhotoMetadata;
using testing::TemporaryFolder;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Media of the listed size (sparse) and the side files as they were.
fs::path rebuild2022(const fs::path& into) {
    return quor::testing::rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", into);
}

std::string sideFile(const std::string& title, const std::string& taken, const std::string& extra = "") {
    return R"({"title":")" + title + R"(","description":"about )" + title +
           R"(","photoTakenTime":{"timestamp":")" + taken + "\"}" + extra + "}";
}

std::shared_ptr<GooglePhotoAlbum> albumNamed(GooglePhotoCatalogHelper& reader, const std::string& name) {
    for (const auto& album : reader.albums())
        if (album->name() == name)
            return std::dynamic_pointer_cast<GooglePhotoAlbum>(album);
    return nullptr;
}

TEST(GoogleTakeoutReader, Real2022TakeoutReadsAlbumsProjectsAndSideFiles) {
    TemporaryFolder folder;
    const auto takeout = rebuild2022(folder.path());
    auto helper = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
    auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(helper);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Load());

    // Albums: folders with an album file (top-level titles in this takeout).
    ASSERT_EQ(reader->albumIds().size(), 3u);
    for (const char* name : {"Adelaide", "Pumpkin Farm", "Same Name"})
        ASSERT_TRUE(albumNamed(*reader, name)) << name;
    EXPECT_EQ(albumNamed(*reader, "Adelaide")->metadata.title, "Adelaide");
    EXPECT_EQ(albumNamed(*reader, "Pumpkin Farm")->versionsUuids().size(), 3u);

    // Projects: the year folders, under one 'Google Projects' folder.
    std::set<std::string> projectNames;
    const auto projects = reader->projects();
    for (const auto& project : projects) {
        projectNames.insert(project->name());
        EXPECT_EQ(project->parentUuid(), reader->googleProjectsFolder()->uuid());
        EXPECT_EQ(reader->isRootProject(project->uuid()), false);
    }
    EXPECT_EQ(projectNames,
              (std::set<std::string>{"Photos from 2016", "Photos from 2017", "Photos from 2018",
                                     "Photos from 2019", "Photos from 2020", "Photos from 2021"}));
    EXPECT_EQ(reader->googleProjectsFolder()->name(), "Google Projects");

    // The photo in a year folder and in an album is one master in both.
    const auto adelaide = albumNamed(*reader, "Adelaide")->versionsUuids();
    ASSERT_EQ(adelaide.size(), 1u);
    const auto& id = *adelaide.begin();
    std::shared_ptr<ProjectDefinition> from2017;
    for (const auto& project : projects)
        if (project->name() == "Photos from 2017")
            from2017 = project;
    ASSERT_TRUE(from2017);
    EXPECT_TRUE(dynamic_cast<GooglePhotoProjectDefinition&>(*from2017).versionsUuids().count(id));
    auto version = std::dynamic_pointer_cast<GooglePhotoVersionDefinition>(reader->version(id));
    ASSERT_TRUE(version);
    ASSERT_TRUE(version->gMetadata);
    EXPECT_EQ(version->gMetadata->description,
              "\u2068Elder Park\u2069, \u2068Adelaide\u2069, \u2068Australia\u2069");
    EXPECT_EQ(version->captureDate(), Date::since1970(1497944880));
    EXPECT_NEAR(*version->gMetadata->geoDataExif->latitude, -34.9188917, 1e-6);

    // Every media file of the tree is read; duplicates are merged.
    const auto masterIds = reader->masterIds();
    const auto pumpkins = albumNamed(*reader, "Pumpkin Farm")->versionsUuids();
    for (const auto& pumpkin : pumpkins)
        EXPECT_TRUE(masterIds.count(pumpkin));
    EXPECT_EQ(reader->videoIds().size(), 1u); // Jellyfish.mov
    // The counter-named copy reads its moved side file.
    bool counted = false;
    for (const auto& masterId : masterIds) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(reader->master(masterId));
        if (master && master->fileName() == "IMG_4179(1).jpeg")
            counted = master->gMetadata != nullptr;
    }
    EXPECT_TRUE(counted);

    // People keywords with stable ids (the first name met is 1).
    auto keywords = reader->keywordManager();
    ASSERT_GT(keywords->count(), 0u);
    EXPECT_TRUE(keywords->keyword(std::int64_t(1)));
    const auto info = reader->getInfo();
    EXPECT_EQ(info.type, CatalogType::GooglePhotos);
    EXPECT_EQ(info.albumCount, 3);
    EXPECT_EQ(info.photoCount->versionCount, static_cast<std::int64_t>(masterIds.size()));
    EXPECT_TRUE(info.startDate && info.endDate && *info.startDate <= *info.endDate);

    // A second reader of the same tree gives the same identities.
    auto again = GooglePhotoCatalogHelper::make(takeout.string() + "/Google Photos", {});
    ASSERT_TRUE(again && again->Load());
    EXPECT_EQ(again->masterIds(), masterIds);
    EXPECT_EQ(again->keywordManager()->keywordsUUIDMap().size(), keywords->keywordsUUIDMap().size());
    for (const auto& [kid, keyword] : keywords->keywordsMap())
        EXPECT_EQ(again->keywordManager()->keyword(kid)->uuid(), keyword.uuid());
}

TEST(GoogleTakeoutReader, SupplementalSideFilesOfEveryCutLengthAreMatched) {
    struct Case {
        std::string media;
        std::string side;
    };
    const std::string longName = "PXL_20240101_123456789.MP.jpg"; // 29 bytes
    const std::vector<Case> cases = {
        {"IMG_1234.jpg", "IMG_1234.jpg.json"},
        {"IMG_1234(1).jpg", "IMG_1234.jpg(1).json"},
        {"IMG_2000.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2001(1).jpg", "IMG_2001.jpg.supplemental-metadata(1).json"},
        {"IMG_20240101_1234567.jpg", "IMG_20240101_1234567.jpg.supplemental-metad.json"},
        {longName, "PXL_20240101_123456789.MP.jpg.supp.json"},
        {"PXL_20240101_1234567890123456.jpg", "PXL_20240101_1234567890123456.jpg.s.json"},
        {"PXL_20240101_12345678901234567890_LONG.jpg", "PXL_20240101_12345678901234567890_LONG.j.json"},
        {"PXL_20240101_12345678901234(2).jpg", "PXL_20240101_12345678901234.jpg.suppl(2).json"},
        {"IMG_3000.jpg", "somethingelse.json"}, // found by title
    };
    std::map<std::string, PhotoMetadata> sideFiles;
    for (const auto& c : cases) {
        ASSERT_LE(c.side.size(), 51u) << c.side;
        sideFiles["/t/" + c.side] = PhotoMetadata::decodeBytes(sideFile(c.media, "1"));
    }
    for (const auto& c : cases) {
        const auto* found = GooglePhotoCatalogHelper::sideFileFor("/t/" + c.media, sideFiles);
        ASSERT_TRUE(found) << c.media;
        EXPECT_EQ(found->title, c.media);
    }
    // Edited copies have no side file of their own, and a counter must match.
    EXPECT_FALSE(GooglePhotoCatalogHelper::sideFileFor("/t/IMG_1234-edited.jpg", sideFiles));
    EXPECT_FALSE(GooglePhotoCatalogHelper::sideFileFor("/t/IMG_2001(2).jpg", sideFiles));
    EXPECT_FALSE(GooglePhotoCatalogHelper::sideFileFor("/u/IMG_3000.jpg", sideFiles));
}

TEST(GoogleTakeoutReader, GeneratedNewerTakeoutReadsEverySideFile) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    writeFile(root / "Trip" / "metadata.json",
              R"({"title":"Trip to Rome","description":"d","access":"protected"})");
    writeFile(root / "Trip" / "IMG_0001.jpg", "aaaa");
    writeFile(root / "Trip" / "IMG_0001.jpg.supplemental-metadata.json",
              sideFile("IMG_0001.jpg", "1600000000", R"(,"people":[{"name":"Zoe"},{"name":"Adam"}])"));
    writeFile(root / "Photos from 2020" / "IMG_0001.jpg", "aaaa");
    writeFile(root / "Photos from 2020" / "IMG_0001.jpg.supp.json", sideFile("IMG_0001.jpg", "1600000000"));
    writeFile(root / "Photos from 2020" / "IMG_0001-edited.jpg", "bbbbbb");
    // Same title and second, different file: two masters.
    writeFile(root / "Photos from 2020" / "IMG_0001(1).jpg", "cccccccc");
    writeFile(root / "Photos from 2020" / "IMG_0001.jpg.supplemental-metadata(1).json",
              sideFile("IMG_0001.jpg", "1600000000", R"(,"people":[{"name":"Adam"}])"));
    writeFile(root / "Photos from 2020" / "broken.jpg.json", R"({"title":"broken.jpg","photoTakenTime":{}})");
    writeFile(root / "Photos from 2020" / "broken.jpg", "d");
    writeFile(root / "Photos from 2020" / "nan.jpg", "e");
    writeFile(root / "Photos from 2020" / "nan.jpg.json", sideFile("nan.jpg", "nan"));
    writeFile(root / "Photos from 2020" / "clip.mp4", "video");
    writeFile(root / "Photos from 2020" / "clip.mp4.supplemental-metadata.json",
              sideFile("clip.mp4", "1600000001"));
    writeFile(root / "Photos from 2020" / "big.jpg", "f");
    writeFile(root / "Photos from 2020" / "big.jpg.json", sideFile("big.jpg", "5"));
    fs::resize_file(root / "Photos from 2020" / "big.jpg.json",
                    GooglePhotoCatalogHelper::maximumSideFileSize + 1);
    writeFile(root / ".hidden" / "x.jpg", "x");
    writeFile(root / "print-subscriptions.json", "{}");
    ASSERT_EQ(::symlink((root / "Trip").c_str(), (root / "Linked").c_str()), 0);
    ASSERT_EQ(::symlink((root / "Trip" / "IMG_0001.jpg").c_str(), (root / "Trip" / "link.jpg").c_str()), 0);

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    ASSERT_EQ(reader->albumIds().size(), 1u);
    const auto trip = albumNamed(*reader, "Trip");
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->metadata.title, "Trip to Rome");
    ASSERT_EQ(reader->projects().size(), 1u);

    // IMG_0001 (merged), IMG_0001-edited, IMG_0001(1), broken, nan, big; no link, no hidden folder.
    std::string read;
    for (const auto& id : reader->masterIds())
        read += reader->master(id)->masterPath().value_or("") + "\n";
    EXPECT_EQ(reader->masterIds().size(), 6u) << read;
    EXPECT_EQ(reader->videoIds().size(), 1u);
    std::map<std::string, std::shared_ptr<GooglePhotoMasterDefinition>> byName;
    for (const auto& id : reader->masterIds()) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(reader->master(id));
        byName[*master->fileName()] = master;
    }
    EXPECT_TRUE(byName["IMG_0001.jpg"]->gMetadata);
    EXPECT_TRUE(byName["IMG_0001(1).jpg"]->gMetadata);
    EXPECT_NE(byName["IMG_0001(1).jpg"]->uuid(), byName["IMG_0001.jpg"]->uuid());
    EXPECT_FALSE(byName["IMG_0001-edited.jpg"]->gMetadata);
    EXPECT_FALSE(byName["broken.jpg"]->gMetadata);
    EXPECT_FALSE(byName["big.jpg"]->gMetadata); // side files over 16 MiB are not read
    ASSERT_TRUE(byName["nan.jpg"]->gMetadata);
    EXPECT_FALSE(byName["nan.jpg"]->captureDate());
    EXPECT_TRUE(trip->versionsUuids().count(byName["IMG_0001.jpg"]->uuid()));

    // Names are numbered in bytewise walk order: "Photos from 2020" before "Trip".
    const auto adam = reader->keywordManager()->keywords("Adam");
    ASSERT_EQ(adam.size(), 1u);
    EXPECT_EQ(adam[0].id(), 1);
    EXPECT_EQ(adam[0].type(), CatalogKeywordType::person);
    EXPECT_EQ(reader->keywordManager()->keywords("Zoe")[0].id(), 2);
    auto keywords = reader->keywords(*reader->version(byName["IMG_0001.jpg"]->uuid()));
    ASSERT_TRUE(keywords);
    EXPECT_EQ(keywords->size(), 2u);

    // The timeline counts each new master once.
    const auto dates = reader->getPhotoDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], CountOnDate(Date::since1970(1600000000), 2));
}

} // namespace
} // namespace quor

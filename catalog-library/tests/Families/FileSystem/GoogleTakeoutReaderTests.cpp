// The takeout reader over a real 2022 takeout rebuilt with placeholder media, and over generated
// takeouts in the newer side-file naming.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>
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

    // The year folders are folders the masters lie in, neither albums nor projects.
    EXPECT_FALSE(std::dynamic_pointer_cast<HasProjects>(helper));

    // The photo in a year folder and in an album is one master in both.
    const auto adelaide = albumNamed(*reader, "Adelaide")->versionsUuids();
    ASSERT_EQ(adelaide.size(), 1u);
    const auto& id = *adelaide.begin();
    ASSERT_TRUE(reader->masterIds().count(id));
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

// A side file whose description is its own name, so that a test sees which one was found.
PhotoMetadata namedSideFile(const std::string& name, const std::string& title) {
    return PhotoMetadata::decodeBytes(R"({"title":")" + title + R"(","description":")" + name +
                                      R"(","photoTakenTime":{"timestamp":"1"}})");
}

TEST(GoogleTakeoutReader, SideFilesAreFoundUnderEveryNameGoogleGives) {
    const std::string e = "\xc3\xa9";   // é composed (NFC)
    const std::string eD = "e\xcc\x81"; // é decomposed (NFD), as a Mac uploads names
    // A name of 48 bytes; Google cuts side-file names to 46 bytes before ".json" (51 in all).
    const std::string longName = "Screenshot_20240101-123456_Messages_and_more.png";
    const std::string longBase = "PXL_20240101_123456789012345678901234567890.jpg";
    // Side files of one folder: name → the title written in it.
    const std::vector<std::pair<std::string, std::string>> sideFiles = {
        {"IMG_1234.jpg.json", "IMG_1234.jpg"},
        {"IMG_1234.jpg(1).json", "IMG_1234.jpg"},
        {"IMG_2000.jpg.supplemental-metadata.json", "IMG_2000.jpg"},
        {"IMG_2001.jpg.supplemental-metadata(1).json", "IMG_2001.jpg"},
        {"IMG_20240101_1234567.jpg.supplemental-metad.json", "IMG_20240101_1234567.jpg"},
        {"PXL_20240101_123456789.MP.jpg.supp.json", "PXL_20240101_123456789.MP.jpg"},
        {"PXL_20240101_1234567890123456.jpg.s.json", "PXL_20240101_1234567890123456.jpg"},
        {"PXL_20240101_12345678901234.jpg.suppl(2).json", "PXL_20240101_12345678901234.jpg"},
        {longName.substr(0, 46) + ".json", longName},
        {(longBase + ".supplemental-metadata").substr(0, 43) + "(1).json", longBase},
        {"somethingelse.json", "IMG_3000.jpg"},
        {"Caf" + e + ".jpg.json", "Caf" + e + ".jpg"},
        {"Cr" + eD + "pe.jpg.supplemental-metadata.json", "Cr" + eD + "pe.jpg"},
        {"IMG_5.json", "IMG_5.png"},
        {"IMG_4000.HEIC.supplemental-metadata.json", "IMG_4000.HEIC"},
        // A RAW+JPEG pair whose JPEG side file is titled as the raw file (one upload of the two), and
        // a side file titled as an edited copy, under another name.
        {"IMG_1994.JPG.json", "IMG_1994.cr2"},
        {"IMG_1994.cr2.json", "IMG_1994.cr2"},
        {"IMG_6.jpg.json", "IMG_6.jpg"},
        {"another name.json", "IMG_6-edited.jpg"},
    };
    struct Case {
        std::string media;
        std::string side; // empty: none is found
    };
    const std::vector<Case> cases = {
        {"IMG_1234.jpg", "IMG_1234.jpg.json"},
        {"IMG_1234(1).jpg", "IMG_1234.jpg(1).json"},
        {"IMG_2000.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2001(1).jpg", "IMG_2001.jpg.supplemental-metadata(1).json"},
        {"IMG_20240101_1234567.jpg", "IMG_20240101_1234567.jpg.supplemental-metad.json"},
        {"PXL_20240101_123456789.MP.jpg", "PXL_20240101_123456789.MP.jpg.supp.json"},
        {"PXL_20240101_1234567890123456.jpg", "PXL_20240101_1234567890123456.jpg.s.json"},
        {"PXL_20240101_12345678901234(2).jpg", "PXL_20240101_12345678901234.jpg.suppl(2).json"},
        {longName, longName.substr(0, 46) + ".json"},
        {"PXL_20240101_123456789012345678901234567890(1).jpg",
         (longBase + ".supplemental-metadata").substr(0, 43) + "(1).json"},
        {"IMG_3000.jpg", "somethingelse.json"}, // by title
        // A file's own names come before any title: each file of the pair has its own side file, and
        // an edited copy its original's.
        {"IMG_1994.JPG", "IMG_1994.JPG.json"},
        {"IMG_1994.cr2", "IMG_1994.cr2.json"},
        {"IMG_6-edited.jpg", "IMG_6.jpg.json"},
        // Names compared in NFC either way round.
        {"Caf" + eD + ".jpg", "Caf" + e + ".jpg.json"},
        {"Cr" + e + "pe.jpg", "Cr" + eD + "pe.jpg.supplemental-metadata.json"},
        // Edited copies take their original's, in every language Google writes the suffix in.
        {"IMG_1234-edited.jpg", "IMG_1234.jpg.json"},
        {"IMG_1234-EDITED.jpg", "IMG_1234.jpg.json"},
        {"IMG_1234(1)-edited.jpg", "IMG_1234.jpg(1).json"},
        {"IMG_1234-edited(1).jpg", "IMG_1234.jpg(1).json"},
        {"IMG_2000-bearbeitet.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-modifi" + e + ".jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-modifi" + eD + ".jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-bewerkt.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-editado.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-ha editado.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-modificato.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-editat.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-edytowane.jpg", "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2000-\xe7\xb7\xa8\xe9\x9b\x86\xe6\xb8\x88\xe3\x81\xbf.jpg",
         "IMG_2000.jpg.supplemental-metadata.json"},
        {"IMG_2001-edited(1).jpg", "IMG_2001.jpg.supplemental-metadata(1).json"},
        // The video half of a live photo takes its still image's.
        {"IMG_1234.MP4", "IMG_1234.jpg.json"},
        {"IMG_4000.MOV", "IMG_4000.HEIC.supplemental-metadata.json"},
        {"IMG_4000.mp4", "IMG_4000.HEIC.supplemental-metadata.json"},
        // None: no original's side file, another counter, a short name cut that Google never makes,
        // a video without a still image, a suffix that is no edited copy's.
        {"IMG_9999-edited.jpg", ""},
        {"IMG_2001(2).jpg", ""},
        {"IMG_5.jpg", ""},
        {"IMG_7000.MOV", ""},
        {"IMG_1234-edit.jpg", ""},
    };
    std::map<std::string, PhotoMetadata> decoded;
    for (const auto& [name, title] : sideFiles)
        decoded["/t/" + name] = namedSideFile(name, title);
    const std::vector<std::string> stills = {"IMG_1234.jpg", "IMG_4000.HEIC", "IMG_5.jpg"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        const auto* found = GooglePhotoCatalogHelper::sideFileFor("/t/" + c.media, decoded, stills);
        if (c.side.empty()) {
            EXPECT_FALSE(found) << found->description;
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->description, c.side);
        }
    }
    // Only the side files of the media file's own folder.
    EXPECT_FALSE(GooglePhotoCatalogHelper::sideFileFor("/u/IMG_3000.jpg", decoded));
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
    writeFile(root / "Photos from 2020" / "broken.jpg.json",
              R"({"title":"broken.jpg","photoTakenTime":{"timestamp":true}})");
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
    // The edited copy takes its original's side file but stays a master of its own (other bytes).
    ASSERT_TRUE(byName["IMG_0001-edited.jpg"]->gMetadata);
    EXPECT_EQ(byName["IMG_0001-edited.jpg"]->captureDate(), Date::since1970(1600000000));
    EXPECT_NE(byName["IMG_0001-edited.jpg"]->uuid(), byName["IMG_0001.jpg"]->uuid());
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
    ASSERT_EQ(keywords->size(), 2u);
    // A version's people come in the order of their keywords' digests, whatever the side file's order.
    EXPECT_LT((*keywords)[0].uuid(), (*keywords)[1].uuid());

    // The timeline counts each new master once.
    const auto dates = reader->getPhotoDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], CountOnDate(Date::since1970(1600000000), 3));
}

// The 2022 takeout with its six files the listing could not size ("BAD") made as small files of
// different bytes, so that the tree holds every file the real one does.
fs::path rebuild2022Whole(const fs::path& into) {
    return quor::testing::rebuildWholeTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", into);
}

std::map<std::string, std::shared_ptr<GooglePhotoMasterDefinition>>
mastersByPath(GooglePhotoCatalogHelper& reader) {
    std::map<std::string, std::shared_ptr<GooglePhotoMasterDefinition>> result;
    for (const auto& id : reader.masterIds()) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(reader.master(id));
        result[master->filePath()] = master;
    }
    return result;
}

TEST(GoogleTakeoutReader, Real2022TakeoutReadsEachDistinctFileOnce) {
    TemporaryFolder folder;
    const auto takeout = rebuild2022Whole(folder.path());
    auto reader = GooglePhotoCatalogHelper::make((takeout / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    // Every side file and album file of a whole real takeout is read and names its photo.
    EXPECT_TRUE(reader->readIssues().empty()) << reader->readIssues().front().description;

    // The year folders hold 24 distinct photos; every album's photo is one of them.
    const auto masters = mastersByPath(*reader);
    std::string read;
    for (const auto& [path, master] : masters)
        read += path + "\n";
    EXPECT_EQ(masters.size(), 24u) << read;
    EXPECT_EQ(reader->videoIds().size(), 1u);
    const auto sameName = albumNamed(*reader, "Same Name");
    ASSERT_TRUE(sameName);
    EXPECT_EQ(sameName->versionsUuids().size(), 4u);
    for (const auto& id : sameName->versionsUuids())
        EXPECT_TRUE(reader->masterIds().count(id)) << id;

    // Two uploads of one title and second with different bytes stay two.
    const std::string y2021 = (takeout / "Google Photos" / "Photos from 2021").string();
    const auto first = masters.find(y2021 + "/IMG_4179.jpeg");
    const auto second = masters.find(y2021 + "/IMG_4179(1).jpeg");
    ASSERT_TRUE(first != masters.end() && second != masters.end());
    EXPECT_NE(first->second->uuid(), second->second->uuid());
    ASSERT_TRUE(first->second->gMetadata && second->second->gMetadata);
    EXPECT_EQ(first->second->gMetadata->title, second->second->gMetadata->title);

    // Edited copies carry their original's side file: its date, place and people.
    const std::string y2016 = (takeout / "Google Photos" / "Photos from 2016").string();
    for (const auto& [original, edited] :
         {std::pair{y2016 + "/IMG_3984.jpeg", y2016 + "/IMG_3984-edited.jpeg"},
          std::pair{y2021 + "/IMG_4179.jpeg", y2021 + "/IMG_4179-edited.jpeg"}}) {
        SCOPED_TRACE(edited);
        ASSERT_TRUE(masters.count(original) && masters.count(edited));
        const auto& copy = masters.at(edited);
        ASSERT_TRUE(copy->gMetadata);
        EXPECT_EQ(*copy->gMetadata, *masters.at(original)->gMetadata);
        EXPECT_TRUE(copy->captureDate());
        EXPECT_EQ(copy->captureDate(), masters.at(original)->captureDate());
        const auto people = [&](const std::string& uuid) {
            std::set<std::string> names;
            for (const auto& keyword :
                 reader->keywords(*reader->version(uuid)).value_or(std::vector<CatalogKeyword>()))
                names.insert(keyword.name().value_or(""));
            return names;
        };
        EXPECT_EQ(people(copy->uuid()), people(masters.at(original)->uuid()));
    }
    EXPECT_EQ(reader->getInfo().photoCount->versionCount, 24);
    EXPECT_EQ(reader->getInfo().albumCount, 3);
}

// In the whole 2022 takeout each file of a RAW+JPEG pair answers its own side file, though the two
// side files have the same taken time: its title, in the record and in the metadata the writers take,
// and the raw file is a raw master, as a folder of the same files reads it.
TEST(GoogleTakeoutReader, Real2022TakeoutGivesEachFileOfARawJpegPairItsOwnSideFile) {
    TemporaryFolder folder;
    const auto takeout = rebuild2022Whole(folder.path());
    auto reader = GooglePhotoCatalogHelper::make((takeout / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const auto masters = mastersByPath(*reader);
    const std::string year = (takeout / "Google Photos" / "Photos from 2020").string();
    for (const std::string name : {"IMG_1994.cr2", "IMG_1994.JPG", "IMG_1997.cr2", "IMG_1997.JPG"}) {
        SCOPED_TRACE(name);
        const auto found = masters.find(year + "/" + name);
        ASSERT_TRUE(found != masters.end());
        const auto& master = found->second;
        ASSERT_TRUE(master->gMetadata);
        EXPECT_EQ(master->gMetadata->title, name);
        EXPECT_EQ(master->isTrulyRaw(), name.ends_with(".cr2"));
        auto version =
            std::dynamic_pointer_cast<GooglePhotoVersionDefinition>(reader->version(master->uuid()));
        ASSERT_TRUE(version && version->gMetadata);
        EXPECT_EQ(version->gMetadata->title, name);
        master->readIOProperties(false);
        ASSERT_TRUE(master->fsMetadata());
        EXPECT_EQ(master->fsMetadata()->title(), name);
    }
}

// Moves the working directory for a scope.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const fs::path& folder) : _previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedWorkingDirectory() { fs::current_path(_previous); }

private:
    fs::path _previous;
};

TEST(GoogleTakeoutReader, ARelativePathAndTheFolderHoldingTakeoutLoadAsTheTakeout) {
    TemporaryFolder folder;
    const fs::path unpacked = folder.path() / "takeout-20221125T000000Z-001";
    const auto takeout = rebuild2022(unpacked);
    ASSERT_FALSE(takeout.empty());
    auto reference = GooglePhotoCatalogHelper::make((takeout / "Google Photos").string(), {});
    ASSERT_TRUE(reference && reference->Load());

    ScopedWorkingDirectory here(folder.path());
    const std::vector<std::string> paths = {
        unpacked.string(),
        "takeout-20221125T000000Z-001",
        "takeout-20221125T000000Z-001/",
        "takeout-20221125T000000Z-001/Takeout",
        "./takeout-20221125T000000Z-001/Takeout/Google Photos",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto detection = FSCatalogHelperDetector::detect(path);
        EXPECT_TRUE(detection.isTakeout);
        if (detection.root) {
            EXPECT_EQ(*detection.root, (takeout / "Google Photos").string());
        }
        EXPECT_EQ(CatalogHelperFactory::getCatalogType(path), CatalogType::GooglePhotos);
        auto helper = CatalogHelperFactory::getCatalogHelper(path, {});
        auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(helper);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->Load());
        EXPECT_EQ(reader->catalogURL(), takeout / "Google Photos");
        EXPECT_EQ(reader->masterIds(), reference->masterIds());
        EXPECT_EQ(reader->albumIds().size(), 3u);
        EXPECT_GT(reader->keywordManager()->count(), 0u);
    }
    // A folder holding a "Takeout" that is no takeout stays a plain folder.
    fs::create_directories(folder.path() / "other" / "Takeout" / "Google Photos");
    EXPECT_FALSE(FSCatalogHelperDetector::detect("other").isTakeout);
}

// A generated takeout read through the factory from `opened`: every photo once, with its side file's
// date, every album with its members, the summary's range the photos' dates.
void expectGeneratedTakeoutRead(const testing::GeneratedTakeout& layout, const fs::path& opened,
                                const fs::path& photos) {
    SCOPED_TRACE(opened.string());
    ASSERT_EQ(CatalogHelperFactory::getCatalogType(opened.string()), CatalogType::GooglePhotos);
    auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(opened, {}));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(reader->catalogURL(), photos);
    const auto takenDate = [](int photo) {
        return Date::since1970(static_cast<double>(testing::GeneratedTakeout::takenTime(photo)));
    };
    const auto info = reader->getInfo();
    EXPECT_EQ(info.type, CatalogType::GooglePhotos);
    ASSERT_TRUE(info.photoCount);
    EXPECT_EQ(info.photoCount->totalMasterCount(), layout.photos);
    EXPECT_EQ(info.albumCount, layout.albums);
    EXPECT_EQ(info.startDate, takenDate(0));
    EXPECT_EQ(info.endDate, takenDate(layout.photos - 1));
    for (const auto& album : reader->albums())
        EXPECT_EQ(album->versionUuids().size(), static_cast<std::size_t>(layout.photosPerAlbum))
            << album->name();
    std::size_t dated = 0;
    for (const auto& version : reader->versions(CancellationRef())) {
        const int photo = std::stoi(version->versionName().value_or("IMG_-1").substr(4));
        dated += version->captureDate() == takenDate(photo);
    }
    EXPECT_EQ(dated, static_cast<std::size_t>(layout.photos));
}

// Whichever folder of a takeout a person opens reads the takeout, whether or not its browser page lies
// beside its photos folder: the folder it was unpacked into (one part of a split archive's), its
// "Takeout" folder, its "Google Photos" folder, and that folder kept alone elsewhere.
TEST(GoogleTakeoutReader, EachFolderOfATakeoutReadsItWithOrWithoutItsBrowserPage) {
    TemporaryFolder folder;
    testing::GeneratedTakeout layout;
    layout.photos = 1'000;
    layout.albums = 4;
    layout.photosPerAlbum = 25;
    const fs::path unpacked = folder.path() / "takeout-20240101T000000Z-002";
    const fs::path takeout = testing::writeGeneratedTakeout(unpacked, layout);
    for (const bool browserPage : {true, false}) {
        SCOPED_TRACE(browserPage ? "with its browser page" : "without its browser page");
        std::error_code error;
        if (!browserPage)
            fs::remove(takeout / "archive_browser.html", error);
        for (const fs::path& opened : {unpacked, takeout, takeout / "Google Photos"})
            expectGeneratedTakeoutRead(layout, opened, takeout / "Google Photos");
    }
    const fs::path kept = folder.path() / "Backup" / "Google Photos";
    fs::create_directories(kept.parent_path());
    fs::rename(takeout / "Google Photos", kept);
    expectGeneratedTakeoutRead(layout, kept, kept);
}

TEST(GoogleTakeoutReader, Generated2024TakeoutFindsEveryMediaFilesSideFile) {
    TemporaryFolder folder;
    const fs::path year = folder.path() / "Takeout" / "Google Photos" / "Photos from 2024";
    const std::string e = "\xc3\xa9";
    const std::string eD = "e\xcc\x81";
    struct Case {
        std::string media;    // written with its own bytes
        std::string side;     // the side file written for it, or empty
        std::string title;    // the title the found side file must have
        std::string taken;    // the taken time as written (a JSON text or number)
        std::int64_t seconds; // the capture date it gives
    };
    const std::vector<Case> cases = {
        {"IMG_0001.HEIC", "IMG_0001.HEIC.supplemental-metadata.json", "IMG_0001.HEIC", "\"1704103200\"",
         1704103200},
        {"IMG_0001.MP4", "", "IMG_0001.HEIC", "", 1704103200},
        {"IMG_0002.JPG", "IMG_0002.JPG.supplemental-metadata.json", "IMG_0002.JPG", "1704103300", 1704103300},
        {"IMG_0002.MOV", "", "IMG_0002.JPG", "", 1704103300},
        {"IMG_0003.jpg", "IMG_0003.jpg.suppl.json", "IMG_0003.jpg", "1704103400.0", 1704103400},
        {"IMG_0003-edited.jpg", "", "IMG_0003.jpg", "", 1704103400},
        {"IMG_0003(1).jpg", "IMG_0003.jpg.supplemental-metadata(1).json", "IMG_0003.jpg", "\"1704103401\"",
         1704103401},
        {"IMG_0003(1)-edited.jpg", "", "IMG_0003.jpg", "", 1704103401},
        {"PXL_20240101_101010123.jpg", "PXL_20240101_101010123.jpg.supplemental-metad.json",
         "PXL_20240101_101010123.jpg", "1704103500", 1704103500},
        {"PXL_20240101_101010123-bearbeitet.jpg", "", "PXL_20240101_101010123.jpg", "", 1704103500},
        {"Caf" + eD + ".jpg", "Caf" + e + ".jpg.supplemental-metadata.json", "Caf" + e + ".jpg", "1704103600",
         1704103600},
        {"Caf" + eD + "-modifi" + eD + ".jpg", "", "Caf" + e + ".jpg", "", 1704103600},
        {"IMG_0004.jpg", "IMG_0004.jpg.supplemental-metadata.json", "IMG_0004.jpg", "\"1704103700\"",
         1704103700},
        {"IMG_0004-bewerkt.jpg", "", "IMG_0004.jpg", "", 1704103700},
        {"IMG_0004-editado.jpg", "", "IMG_0004.jpg", "", 1704103700},
        {"IMG_0004-modificato.jpg", "", "IMG_0004.jpg", "", 1704103700},
        {"IMG_0004-edytowane.jpg", "", "IMG_0004.jpg", "", 1704103700},
        {"IMG_0004-\xe7\xb7\xa8\xe9\x9b\x86\xe6\xb8\x88\xe3\x81\xbf.jpg", "", "IMG_0004.jpg", "", 1704103700},
    };
    for (const auto& c : cases) {
        writeFile(year / c.media, "bytes of " + c.media);
        if (!c.side.empty())
            writeFile(year / c.side, R"({"title":")" + c.title +
                                         R"(","description":"","photoTakenTime":{"timestamp":)" + c.taken +
                                         R"(},"creationTime":{"timestamp":1730000000}})");
    }
    auto reader = GooglePhotoCatalogHelper::make((folder.path() / "Takeout" / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    std::map<std::string, std::pair<GoogleSideFileRef, std::optional<Date>>> found;
    for (const auto& id : reader->masterIds()) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(reader->master(id));
        found[*master->fileName()] = {master->gMetadata, master->captureDate()};
    }
    for (const auto& id : reader->videoIds()) {
        auto video = std::dynamic_pointer_cast<GooglePhotoVideoMasterDefinition>(reader->video(id));
        found[fs_rules::lastComponent(video->filePath())] = {video->gMetadata, video->captureDate()};
    }
    ASSERT_EQ(found.size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        ASSERT_TRUE(found.count(c.media));
        const auto& [side, date] = found.at(c.media);
        ASSERT_TRUE(side);
        EXPECT_EQ(side->title, c.title);
        EXPECT_EQ(date, Date::since1970(static_cast<double>(c.seconds)));
    }
}

// The two files of a RAW+JPEG pair, uploaded together, each with its own side file (the real ones of
// the 2022 takeout): each file is titled with its own name, in what the reader answers and in the
// metadata the writers take from it.
TEST(GoogleTakeoutReader, EachFileOfARawJpegPairKeepsItsOwnTitle) {
    TemporaryFolder folder;
    const fs::path source = fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022" /
                            "Takeout" / "Google Photos" / "Photos from 2020";
    const fs::path year = folder.path() / "Google Photos" / "Photos from 2020";
    fs::create_directories(year);
    for (const char* name : {"IMG_1994.JPG", "IMG_1994.cr2"}) {
        writeFile(year / name, std::string("bytes of ") + name);
        fs::copy_file(source / (std::string(name) + ".json"), year / (std::string(name) + ".json"));
    }
    auto reader = GooglePhotoCatalogHelper::make((folder.path() / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    std::map<std::string, std::string> titles;
    for (const auto& id : reader->masterIds()) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(reader->master(id));
        ASSERT_TRUE(master && master->gMetadata);
        master->readIOProperties(false);
        const auto metadata = master->fsMetadata();
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->title(), master->gMetadata->title);
        titles[*master->fileName()] = metadata->title().value_or("");
    }
    EXPECT_EQ(titles, (std::map<std::string, std::string>{{"IMG_1994.JPG", "IMG_1994.JPG"},
                                                          {"IMG_1994.cr2", "IMG_1994.cr2"}}));
}

TEST(GoogleTakeoutReader, CopiesMergeOnlyWhenTheirBytesAreEqual) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    const fs::path year = root / "Photos from 2019";
    // Two uploads of one title and second, of one size but other bytes, and an album copy of the second
    // under the first's name.
    writeFile(year / "IMG_8.jpg", "first upload");
    writeFile(year / "IMG_8.jpg.json", sideFile("IMG_8.jpg", "1560000000"));
    writeFile(year / "IMG_8(1).jpg", "other upload");
    writeFile(year / "IMG_8.jpg(1).json", sideFile("IMG_8.jpg", "1560000000"));
    writeFile(root / "Trip" / "metadata.json", R"({"title":"Trip","access":"protected"})");
    writeFile(root / "Trip" / "IMG_8.jpg", "other upload");
    writeFile(root / "Trip" / "IMG_8.jpg.json", sideFile("IMG_8.jpg", "1560000000"));
    // An album read before the year folder holds a copy without its side file, and a file of the same
    // name but other bytes.
    writeFile(root / "Alps" / "metadata.json", R"({"title":"Alps","access":"protected"})");
    writeFile(root / "Alps" / "IMG_9.jpg", "ninth");
    writeFile(root / "Alps" / "IMG_10.jpg", "tenth, cropped");
    writeFile(year / "IMG_9.jpg", "ninth");
    writeFile(year / "IMG_9.jpg.json", sideFile("IMG_9.jpg", "1560000900", R"(,"people":[{"name":"Ann"}])"));
    writeFile(year / "IMG_10.jpg", "tenth, in full");

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const auto masters = mastersByPath(*reader);
    std::string read;
    for (const auto& [path, master] : masters)
        read += path + "\n";
    // IMG_8, IMG_8(1) (with the album's copy), IMG_9 (with the album's copy), IMG_10 twice.
    ASSERT_EQ(masters.size(), 5u) << read;
    const auto& first = masters.at((year / "IMG_8.jpg").string());
    const auto& second = masters.at((year / "IMG_8(1).jpg").string());
    EXPECT_NE(first->uuid(), second->uuid());
    const auto trip = albumNamed(*reader, "Trip");
    ASSERT_TRUE(trip);
    EXPECT_EQ(trip->versionsUuids(), std::set<std::string>{second->uuid()});

    // The album's copy was read first; the master takes the year folder's side file.
    const auto& ninth = masters.at((root / "Alps" / "IMG_9.jpg").string());
    ASSERT_TRUE(ninth->gMetadata);
    EXPECT_EQ(ninth->captureDate(), Date::since1970(1560000900));
    auto version = std::dynamic_pointer_cast<GooglePhotoVersionDefinition>(reader->version(ninth->uuid()));
    ASSERT_TRUE(version && version->gMetadata);
    EXPECT_EQ(version->captureDate(), Date::since1970(1560000900));
    const auto keywords = reader->keywords(*version);
    ASSERT_TRUE(keywords);
    EXPECT_EQ(keywords->size(), 1u);
    const auto alps = albumNamed(*reader, "Alps");
    ASSERT_TRUE(alps);
    EXPECT_EQ(alps->versionsUuids().size(), 2u);
    EXPECT_TRUE(alps->versionsUuids().count(ninth->uuid()));
    EXPECT_TRUE(masters.count((year / "IMG_10.jpg").string()));
    EXPECT_TRUE(masters.count((root / "Alps" / "IMG_10.jpg").string()));
    // The timeline counts IMG_9 once, when its side file arrived.
    const auto dates = reader->getPhotoDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[1], CountOnDate(Date::since1970(1560000900), 1));
}

// A takeout of an account in German: the photos folder "Google Fotos", year folders "Fotos von
// <year>", an album file under the German name, the archive's other products beside it. Read from its
// "Takeout" folder, the folder it was unpacked into and its photos folder: every photo with its date,
// every album with its members.
TEST(GoogleTakeoutReader, ATakeoutInAnotherLanguageIsReadWholeFromEachOfItsFolders) {
    TemporaryFolder folder;
    testing::GeneratedTakeout layout;
    layout.photos = 300;
    layout.albums = 3;
    layout.photosPerAlbum = 10;
    const fs::path unpacked = folder.path() / "takeout-20240101T000000Z-001";
    const fs::path takeout = testing::writeGeneratedTakeout(unpacked, layout);
    const fs::path photos = takeout / "Google Fotos";
    fs::rename(takeout / "Google Photos", photos);
    for (const auto& entry : std::vector<fs::directory_entry>(fs::directory_iterator(photos), {})) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Photos from ", 0) == 0)
            fs::rename(entry.path(), photos / ("Fotos von " + name.substr(12)));
    }
    fs::rename(photos / "Album 1" / "metadata.json", photos / "Album 1" / "Metadaten.json");
    writeFile(takeout / "YouTube und YouTube Music" / "Verlauf" / "Wiedergabeverlauf.json", "[]");
    for (const fs::path& opened : {takeout, unpacked, photos})
        expectGeneratedTakeoutRead(layout, opened, photos);
}

// A Pixel's motion photo keeps its clip beside its still ("PXL_….MP" beside "PXL_….MP.jpg"): the clip
// is a video of its own, with the still's side file, so that every writer carries it. A motion photo
// whose clip lies inside its file (an older phone's "MVIMG_…", a Pixel's "….MP.jpg" alone) is named.
TEST(GoogleTakeoutReader, AMotionPhotosClipIsAVideoOfItsOwnOrNamed) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    const fs::path year = root / "Photos from 2021";
    writeFile(year / "PXL_20210411_154753054.MP.jpg", "still");
    writeFile(year / "PXL_20210411_154753054.MP", "clip");
    writeFile(year / "PXL_20210411_154753054.MP.jpg.supplemental-metadata.json",
              sideFile("PXL_20210411_154753054.MP.jpg", "1618174073"));
    writeFile(year / "MVIMG_20190704_183015.jpg", "still and clip");
    writeFile(year / "MVIMG_20190704_183015.jpg.json", sideFile("MVIMG_20190704_183015.jpg", "1562265015"));
    writeFile(year / "PXL_20220101_101010101.MP.jpg", "still and clip");
    writeFile(year / "PXL_20220101_101010101.MP.jpg.json",
              sideFile("PXL_20220101_101010101.MP.jpg", "1641031810"));

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(reader->masterIds().size(), 3u);
    ASSERT_EQ(reader->videoIds().size(), 1u);
    const auto video = std::dynamic_pointer_cast<GooglePhotoVideoMasterDefinition>(
        reader->video(*reader->videoIds().begin()));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->filePath(), (year / "PXL_20210411_154753054.MP").string());
    EXPECT_EQ(video->videoFormat, VideoType::MP4);
    ASSERT_TRUE(video->gMetadata);
    EXPECT_EQ(video->gMetadata->title, "PXL_20210411_154753054.MP.jpg");
    EXPECT_EQ(video->captureDate(), Date::since1970(1618174073));
    EXPECT_EQ(reader->videoVersions(CancellationRef()).size(), 1u);
    std::vector<std::string> told;
    for (const auto& issue : reader->readIssues())
        told.push_back(issue.description);
    EXPECT_EQ(told,
              std::vector<std::string>{
                  "2 motion photos hold their clip inside the photo's file: each clip is carried in its "
                  "file, and plays only where the destination plays motion photos; elsewhere the photos "
                  "show still. The first of them is '" +
                  (year / "MVIMG_20190704_183015.jpg").string() + "'."});
}

// Nothing read is dropped without a word: each side file or album file that cannot be read is named
// with what its photo or album loses, whatever keeps it from being read; the side files of a split
// archive's part whose photos lie in another part are said once, with their count.
TEST(GoogleTakeoutReader, EverySideFileOrAlbumFileThatCannotBeReadIsNamed) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    const std::string whole = sideFile("x.jpg", "1618174073");
    struct Case {
        const char* photo;
        std::function<void(const fs::path&)> make; // makes the side file at the path
        const char* says;
    };
    const std::vector<Case> cases = {
        {"cut.jpg", [&](const fs::path& at) { writeFile(at, whole.substr(0, whole.size() / 2)); },
         "it is cut short"},
        {"empty.jpg", [&](const fs::path& at) { writeFile(at, ""); }, "it is empty"},
        {"big.jpg",
         [&](const fs::path& at) {
             writeFile(at, whole);
             fs::resize_file(at, GooglePhotoCatalogHelper::maximumSideFileSize + 1);
         },
         "it is larger than 16 MiB"},
        {"fifo.jpg", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"link.jpg",
         [&](const fs::path& at) {
             writeFile(folder.path() / "elsewhere.json", whole);
             fs::create_symlink(folder.path() / "elsewhere.json", at);
         },
         "it is a link, which is not followed"},
        {"text.jpg", [&](const fs::path& at) { writeFile(at, "photo of the harbour"); },
         "it is not JSON text"},
        {"kind.jpg", [&](const fs::path& at) { writeFile(at, R"({"title":5,"photoTakenTime":{}})"); },
         "it does not hold what a takeout's side file holds (type mismatch at title"},
    };
    // Each in a folder of its own, beside a photo whose side file is whole.
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const fs::path year = root / ("Photos from " + std::to_string(2000 + index));
        writeFile(year / cases[index].photo, cases[index].photo);
        cases[index].make(year / (std::string(cases[index].photo) + ".json"));
        writeFile(year / "IMG_0.jpg", "whole " + std::to_string(index));
        writeFile(year / "IMG_0.jpg.json", sideFile("IMG_0.jpg", std::to_string(1618174073 + index)));
    }
    // An album file cut short, beside its two photos' side files.
    const fs::path trip = root / "Trip";
    writeFile(trip / "metadata.json", R"({"title":"Trip to Rome","acc)");
    for (const char* photo : {"IMG_1.jpg", "IMG_2.jpg"}) {
        writeFile(trip / photo, photo);
        writeFile(trip / (std::string(photo) + ".json"), sideFile(photo, "1618174073"));
    }
    // A part of a split archive: the side files of 50 photos that lie in another part.
    for (int photo = 0; photo < 50; ++photo)
        writeFile(root / "Photos from 2022" / ("IMG_" + std::to_string(100 + photo) + ".jpg.json"),
                  sideFile("IMG_" + std::to_string(100 + photo) + ".jpg", "1650000000"));
    // A folder of 300 photos whose side files were all cut short (a download that broke off), and one
    // more side file that names no photo of the folder: one issue for them all.
    const fs::path broken = root / "Photos from 2023";
    for (int photo = 0; photo < 300; ++photo) {
        const std::string name = "IMG_" + std::to_string(photo) + ".jpg";
        writeFile(broken / name, "cut " + name);
        const std::string text = sideFile(name, "1680000000");
        writeFile(broken / (name + ".json"), text.substr(0, text.size() / 2));
    }
    writeFile(broken / "IMG_lost.jpg.json", "");

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(reader->masterIds().size(), 2 * cases.size() + 2 + 300);
    EXPECT_TRUE(reader->albumIds().empty());
    std::vector<std::string> told;
    for (const auto& issue : reader->readIssues())
        told.push_back(issue.description);
    const auto saying = [&](const std::string& text) {
        return std::count_if(told.begin(), told.end(),
                             [&](const std::string& row) { return row.find(text) != std::string::npos; });
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(c.photo);
        const fs::path year = root / ("Photos from " + std::to_string(2000 + index));
        const std::string path = (year / (std::string(c.photo) + ".json")).string();
        EXPECT_EQ(saying("The side file '" + path + "' cannot be read: " + c.says), 1);
        EXPECT_EQ(saying("'" + std::string(c.photo) +
                         "' is read without the date, place, title and "
                         "description it gives"),
                  1);
    }
    EXPECT_EQ(saying("The album file '" + (trip / "metadata.json").string() +
                     "' cannot be read: it is cut short. 'Trip' is read as a folder, not as an album: its 2 "
                     "photos are not grouped in one."),
              1);
    EXPECT_EQ(saying("50 side files in 1 folder name photos that are not in their folders"), 1);
    EXPECT_EQ(saying("301 side files in '" + broken.string() + "' cannot be read, the first of them, '" +
                     (broken / "IMG_0.jpg.json").string() +
                     "', because it is cut short. 300 photos are read without the date, place, title and "
                     "description their side files give ('IMG_0.jpg', 'IMG_1.jpg', 'IMG_10.jpg', "
                     "'IMG_100.jpg', 'IMG_101.jpg' and 295 more); the photos' own dates are written where "
                     "they have them. 1 of them names no photo of the folder."),
              1);
    EXPECT_EQ(told.size(), cases.size() + 3) << ::testing::PrintToString(told);
}

// Of side files far larger than a side file ever is (thousands of files just under the bound), a load
// reads only so much in all, each file once: those past it are named as not read, and side files of a
// side file's size are read whatever came before.
TEST(GoogleTakeoutReader, WhatALoadReadsOfLargeSideFilesIsBounded) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    constexpr int large = 12;
    const auto size = GooglePhotoCatalogHelper::maximumSideFileSize - 1;
    for (int photo = 0; photo < large; ++photo) {
        const fs::path year = root / ("Photos from " + std::to_string(2000 + photo));
        const std::string name = "IMG_" + std::to_string(photo) + ".jpg";
        writeFile(year / name, name);
        writeFile(year / (name + ".json"), sideFile(name, "1580000000"));
        fs::resize_file(year / (name + ".json"), size);
    }
    writeFile(root / "Photos from 2020" / "IMG_99.jpg", "small");
    writeFile(root / "Photos from 2020" / "IMG_99.jpg.json", sideFile("IMG_99.jpg", "1580000000"));

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(reader->masterIds().size(), static_cast<std::size_t>(large + 1));
    std::size_t passedOver = 0;
    std::vector<std::string> told;
    for (const auto& issue : reader->readIssues()) {
        told.push_back(issue.description);
        passedOver +=
            issue.description.find("cannot be read: it is larger than 1 MiB, and the load has read "
                                   "the 64 MiB it reads of side files that large") != std::string::npos;
    }
    std::size_t read = 0;
    bool small = false;
    for (const auto& id : reader->masterIds()) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(reader->master(id));
        ASSERT_TRUE(master);
        if (master->fileName() == "IMG_99.jpg")
            small = master->gMetadata != nullptr;
        else
            read += master->gMetadata != nullptr;
    }
    EXPECT_EQ(read, GooglePhotoCatalogHelper::largeSideFilesBudget / size);
    EXPECT_EQ(read + passedOver, static_cast<std::size_t>(large)) << ::testing::PrintToString(told);
    EXPECT_TRUE(small);
}

} // namespace
} // namespace quor

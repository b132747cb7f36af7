// The rows of one referenced master written by the master task and its migration follow-up on a
// prepared catalog: volumes and folder keys, the image rows, their migration row, and what a failed
// insert leaves behind.

#include "catalog-library/tests/Families/Luminar/LuminarTaskFixture.h"

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarFilterCreationTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageHistoryTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRowOperations.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"
#include "core/Utils/Extensions/PathText.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include <sys/stat.h>

namespace quor::testing {
namespace {

// The generator files the image under both uuids, master first: M1 with V1 is the entity "M1|V1"
// of images.
std::shared_ptr<LuminarTestMaster> master(const std::string& uuid, const std::string& path) {
    return std::make_shared<LuminarTestMaster>(uuid, path);
}

// The version's uuid, not the master's, becomes the image row's guid_wide_ch, so the tests find
// their image by it.
std::shared_ptr<LuminarTestVersion> version(const std::string& uuid, const std::string& masterUuid) {
    return std::make_shared<LuminarTestVersion>(uuid, masterUuid, true);
}

// A folder's key is the file's folder without the volume's mount point and without outer slashes.
// For /media/u/X/2021/d.jpg the folder is /media/u/X/2021, the mount point /media/u/X, and the key
// 2021. A file directly at the mount point has the empty key.
TEST_F(LuminarWriterTest, folderKeysFollowEachVolumesMountPoint) {
    volumes.mount("/media/u/X", "X", false, true, "1234-ABCD", "sdb1");
    // Both mounts lie below "/", which is mounted too, so the longest match has to win. If root
    // were taken for /home/u/e.jpg, the key would be home/u instead of u.
    volumes.mount("/home", "home", true, false);
    struct Case {
        std::string path;
        std::string key;
        std::string mountPoint;
    };
    // "/Volumes/Y" is mounted nowhere here: its mount point comes from the path.
    const std::vector<Case> cases{
        {"/Volumes/Y/2020/Trip/a.jpg", "2020/Trip", "/Volumes/Y"},
        {"/Volumes/Y/b.jpg", "", "/Volumes/Y"},
        {"/Users/a/Pictures/c.jpg", "Users/a/Pictures", "/"},
        {"/media/u/X/2021/d.jpg", "2021", "/media/u/X"},
        {"/home/u/e.jpg", "u", "/home"},
        {"/f.jpg", "", "/"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string uuid = "M" + std::to_string(n++);
        ASSERT_TRUE(run(*task(master(uuid, c.path), version("V" + uuid, uuid)))->success());
        const auto id =
            value<std::int64_t>("SELECT _id_int_64 FROM images WHERE guid_wide_ch = 'V" + uuid + "'");
        ASSERT_TRUE(id);
        // paths_images links a folder to an image: _key_id_int_64 is the paths row, _val_id_int_64
        // the images row. The join therefore starts from the image and ends at its folder.
        EXPECT_EQ(value<std::string>(
                      "SELECT p.path_wide_ch FROM paths p JOIN paths_images pi ON pi._key_id_int_64 = "
                      "p._id_int_64 WHERE pi._val_id_int_64 = " +
                      std::to_string(*id)),
                  c.key);
        const auto info =
            value<std::string>("SELECT v.info_wide_ch FROM volumes v JOIN paths p ON p.volume_id_int_64 = "
                               "v._id_int_64 JOIN paths_images pi ON pi._key_id_int_64 = p._id_int_64 "
                               "WHERE pi._val_id_int_64 = " +
                               std::to_string(*id));
        ASSERT_TRUE(info);
        // The stored text writes slashes as \/, so it is parsed before the mount point is
        // compared.
        EXPECT_EQ(nlohmann::json::parse(*info)["kMountPointSerializationKey"], c.mountPoint);
        // The image row has the bare file name. The whole path is spread over three rows:
        // /Volumes/Y in the volume, 2020/Trip in the folder, a.jpg in the image.
        EXPECT_EQ(
            value<std::string>("SELECT path_wide_ch FROM images WHERE _id_int_64 = " + std::to_string(*id)),
            std::filesystem::path(c.path).filename().string());
    }
    // One volume row per volume: the template's empty row, /Volumes/Y, /, /media/u/X, /home.
    EXPECT_EQ(count("volumes"), 5);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

// Compares the raw text instead of parsed JSON, because the order of the keys, the spaces around
// the colons and the escaped slashes would all be lost in parsing.
TEST_F(LuminarWriterTest, theDescriptionTextIsWrittenByteForByte) {
    volumes.mount("/media/u/X", "X", false, true, "0f3a5c1e-1111-4222-8333-00000000beef", "sdb1");
    volumes.mount("/mnt/fat", "FAT", false, true, "1234-ABCD");
    ASSERT_TRUE(run(*task(master("M1", "/media/u/X/a.jpg"), version("V1", "M1")))->success());
    ASSERT_TRUE(run(*task(master("M2", "/mnt/fat/b.jpg"), version("V2", "M2")))->success());
    // Row 1 is the template's empty volume, so the first task's volume is row 2 and the second's
    // row 3. The UUID was mounted in lower case and is written in upper case.
    EXPECT_EQ(value<std::string>("SELECT info_wide_ch FROM volumes WHERE _id_int_64 = 2"),
              "{\n"
              "  \"kIsKeySensetiveSerializationKey\" : false,\n"
              "  \"kMountPointSerializationKey\" : \"\\/media\\/u\\/X\",\n"
              "  \"kIsInternalSerializationKey\" : false,\n"
              "  \"kVolumeUUIDSerializationKey\" : \"0F3A5C1E-1111-4222-8333-00000000BEEF\",\n"
              "  \"kEjectableSerializationKey\" : true,\n"
              "  \"kBSDNameSerializationKey\" : \"sdb1\"\n"
              "}");
    // A FAT serial number is no UUID, and a volume without device names none.
    EXPECT_EQ(value<std::string>("SELECT info_wide_ch FROM volumes WHERE _id_int_64 = 3"),
              "{\n"
              "  \"kIsKeySensetiveSerializationKey\" : false,\n"
              "  \"kMountPointSerializationKey\" : \"\\/mnt\\/fat\",\n"
              "  \"kIsInternalSerializationKey\" : false,\n"
              "  \"kEjectableSerializationKey\" : true\n"
              "}");
    // The volume's guid is the entity's upper-case UUID.
    const auto guid = value<std::string>("SELECT guid_wide_ch FROM volumes WHERE _id_int_64 = 2");
    ASSERT_TRUE(guid);
    // 36 characters are 32 hexadecimal digits and four hyphens; the next check finds no lower-case
    // digit among them.
    EXPECT_EQ(guid->size(), 36u);
    EXPECT_EQ(guid->find_first_of("abcdef"), std::string::npos);
}

// The volume is part of a folder's identity. DCIM on A and DCIM on B have the same key text yet
// need two rows, while the second file on B reuses B's row: three images, two folders.
TEST_F(LuminarWriterTest, theSameFolderOnTwoVolumesIsTwoFolders) {
    volumes.mount("/media/u/A", "A", false, true);
    volumes.mount("/media/u/B", "B", false, true);
    ASSERT_TRUE(run(*task(master("M1", "/media/u/A/DCIM/1.jpg"), version("V1", "M1")))->success());
    ASSERT_TRUE(run(*task(master("M2", "/media/u/B/DCIM/2.jpg"), version("V2", "M2")))->success());
    ASSERT_TRUE(run(*task(master("M3", "/media/u/B/DCIM/3.jpg"), version("V3", "M3")))->success());
    EXPECT_EQ(count("paths"), 2);
    EXPECT_EQ(*value<std::int64_t>(
                  "SELECT count(DISTINCT volume_id_int_64) FROM paths WHERE path_wide_ch = 'DCIM'"),
              2);
    // Each image has its own link, also when the folder row is shared.
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM paths_images"), 3);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarWriterTest, imageRowsCarryTheVersionsMarksAndTheMastersMetadata) {
    struct Case {
        std::string file;
        std::int64_t rating;
        PhotoStatusFlag flag;
        PhotoColorTag color;
        std::int64_t wantRating, wantMarker, wantColor, wantRaw;
    };
    // The four wanted numbers come from different sources. A rating below 0 becomes 0, while 7
    // passes unchanged. The marker is 0 for no flag, 1 for picked and 2 for rejected. The colour
    // is 1 for red and 5 for purple, and orange is written as 0. The raw mark follows the file:
    // .CR2 and .nef give 1, .jpg gives 0.
    const std::vector<Case> cases{
        {"IMG_1.CR2", -1, PhotoStatusFlag::rejected, PhotoColorTag::orange, 0, 2, 0, 1},
        {"IMG_2.jpg", 7, PhotoStatusFlag::picked, PhotoColorTag::purple, 7, 1, 5, 0},
        {"IMG_3.nef", 3, PhotoStatusFlag::none, PhotoColorTag::red, 3, 0, 1, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string uuid = "M" + std::to_string(n++);
        auto m = master(uuid, "/Users/a/" + c.file);
        m->_captureDate = Date::since1970(1600000000.9);
        auto v = version("V" + uuid, uuid);
        v->_flag = c.flag;
        v->_color = c.color;
        // A negative date with a fraction tells truncation from rounding down: -5.5 becomes -5,
        // where a floor would give -6.
        v->_edited = Date::since1970(-5.5);
        v->metadata =
            std::make_shared<LuminarMetadataRecord>([r = c.rating](MetaContainer& mc) { mc.rating = r; });
        ASSERT_TRUE(run(*task(m, v))->success());
        // The attribute tables point at their image through _out_id_int_64, so this subquery turns
        // the version's guid into the row id they hold.
        const std::string image = "(SELECT _id_int_64 FROM images WHERE guid_wide_ch = 'V" + uuid + "')";
        EXPECT_EQ(
            value<std::int64_t>("SELECT rating FROM image_user_attributes WHERE _out_id_int_64 = " + image),
            c.wantRating);
        EXPECT_EQ(
            value<std::int64_t>("SELECT marker FROM image_user_attributes WHERE _out_id_int_64 = " + image),
            c.wantMarker);
        EXPECT_EQ(
            value<std::int64_t>("SELECT color FROM image_user_attributes WHERE _out_id_int_64 = " + image),
            c.wantColor);
        EXPECT_EQ(value<std::int64_t>(
                      "SELECT is_raw_bool FROM image_exiv_attributes WHERE _out_id_int_64 = " + image),
                  c.wantRaw);
        // Dates truncated toward zero, the edit date in both tables.
        EXPECT_EQ(value<std::int64_t>("SELECT creation_date_int_64 FROM images WHERE _id_int_64 = " + image),
                  1600000000);
        EXPECT_EQ(
            value<std::int64_t>("SELECT modification_date_int_64 FROM images WHERE _id_int_64 = " + image),
            -5);
        EXPECT_EQ(value<std::int64_t>(
                      "SELECT edit_date_int_64 FROM image_user_attributes WHERE _out_id_int_64 = " + image),
                  -5);
    }
}

// The image row's size is the file's when the master is a regular file (also through a link), and 0
// for a file that is missing, a folder or a pipe; alike when the file was measured ahead on a worker.
TEST_F(LuminarWriterTest, theImageRowsSizeIsTheRegularFilesOwn) {
    const auto media = folder.path() / "Media";
    // A folder named like a photo: its extension must not be enough to have it measured.
    std::filesystem::create_directories(media / "folder.jpg");
    std::ofstream(media / "seven.jpg", std::ios::binary) << "1234567";
    std::filesystem::create_symlink(media / "seven.jpg", media / "link.jpg");
    // Nothing writes to this pipe, and opening a pipe for reading waits for a writer. A size found
    // by opening the file would hang the test here.
    ASSERT_EQ(::mkfifo((media / "pipe.jpg").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"seven.jpg", 7}, {"link.jpg", 7}, {"missing.jpg", 0}, {"folder.jpg", 0}, {"pipe.jpg", 0}};
    for (const bool ahead : {false, true}) {
        for (const auto& [file, size] : cases) {
            SCOPED_TRACE(file + (ahead ? " measured ahead" : ""));
            // The prefix gives the second pass other uuids. With the same ones the tasks would
            // find their versions already written and add no rows to check.
            const std::string name = (ahead ? "ahead-" : "") + file;
            auto m = master("M-" + name, (media / file).string());
            auto t = task(m, version("V-" + name, m->uuid()));
            // The preparation task holds the same task object and gets no database, so what it
            // measures has to be kept in t for the run that follows.
            if (ahead)
                LuminarMasterPreparationTask(t).run(*context, coordinator);
            ASSERT_TRUE(run(*t)->success());
            EXPECT_EQ(value<std::int64_t>("SELECT file_size_int_64 FROM images WHERE guid_wide_ch = 'V-" +
                                          name + "'"),
                      size);
        }
    }
}

// The first master has no metadata and shows what each column holds then: -1 for most unknown
// exposure values, 0 for others, and empty texts. The second shows which columns the metadata
// fills.
TEST_F(LuminarWriterTest, exifRowsTakeTheirDefaultsAndTheCreators) {
    auto bare = master("M1", "/Users/a/a.jpg");
    ASSERT_TRUE(run(*task(bare, version("V1", "M1")))->success());
    // No WHERE is needed while the catalog has a single image; the queries after the second master
    // name theirs.
    const std::string from = " FROM image_exiv_attributes";
    for (const char* column :
         {"iso_speed", "shutter_speed", "focal_len", "focal_len35mm", "ev", "focal_len_min", "focal_len_max"})
        EXPECT_EQ(value<double>(std::string("SELECT ") + column + from), -1.0) << column;
    for (const char* column : {"number", "aperture", "ad_tone_contrast"})
        EXPECT_EQ(value<double>(std::string("SELECT ") + column + from), 0.0) << column;
    for (const char* column : {"white_balance", "white_balance_index", "light_source", "date_time_int_64"})
        EXPECT_EQ(value<std::int64_t>(std::string("SELECT ") + column + from), 0) << column;
    EXPECT_EQ(value<std::int64_t>("SELECT metering_mode" + from), -1);
    for (const char* column : {"camera_maker_wide_ch", "camera_name_wide_ch", "lens_pretty_name_wide_ch"})
        EXPECT_EQ(value<std::string>(std::string("SELECT ") + column + from), "") << column;
    EXPECT_EQ(value<std::string>("SELECT analog_balance" + from), "analog_balance: [1.0, 1.0, 1.0, 1.0]");
    EXPECT_EQ(value<std::int64_t>("SELECT exiv_version" + from), 2);

    auto rich = master("M2", "/Users/a/b.jpg");
    rich->metadata = std::make_shared<LuminarMetadataRecord>([](MetaContainer& mc) {
        IPTC iptc;
        iptc.contact.creator = std::vector<std::string>{"A", "B"};
        mc.iptc = iptc;
        EXIF exif;
        exif.exposure.ISO = 400;
        exif.exposure.aperture = 2.8;
        exif.exposure.lightSource = EXIFLightSource::D65;
        exif.exposure.meteringMode = EXIFMeteringMode::Spot;
        exif.photo.make = "Canon";
        mc.exif = exif;
    });
    ASSERT_TRUE(run(*task(rich, version("V2", "M2")))->success());
    const std::string where =
        " FROM image_exiv_attributes WHERE _out_id_int_64 = (SELECT _id_int_64 FROM images "
        "WHERE guid_wide_ch = 'V2')";
    // The IPTC creators, joined with a comma, go to camera_maker_wide_ch, and the EXIF make goes
    // to camera_name_wide_ch. With both set to different values, a mix-up of the two columns would
    // show.
    EXPECT_EQ(value<std::string>("SELECT camera_maker_wide_ch" + where), "A,B");
    EXPECT_EQ(value<std::string>("SELECT camera_name_wide_ch" + where), "Canon");
    EXPECT_EQ(value<double>("SELECT iso_speed" + where), 400.0);
    EXPECT_EQ(value<double>("SELECT aperture" + where), 2.8);
    // These are EXIF's own numbers: light source 21 is D65, and metering mode 3 is spot.
    EXPECT_EQ(value<std::int64_t>("SELECT light_source" + where), 21);
    EXPECT_EQ(value<std::int64_t>("SELECT metering_mode" + where), 3);
}

// The generator already has an entity for this master and version, so the second run finds the
// image instead of inserting it.
TEST_F(LuminarWriterTest, aSecondTaskForTheSameVersionWritesNothing) {
    auto m = master("M1", "/Users/a/a.jpg");
    auto v = version("V1", "M1");
    ASSERT_TRUE(run(*task(m, v))->success());
    const auto before = count("images") + count("paths") + count("volumes") + count("image_user_attributes");
    // Made with isMaster false, so its result adds no master but still counts the version. The
    // counts follow the tasks that ran, not the rows they wrote.
    auto second = task(m, v, false);
    const auto result = run(*second);
    ASSERT_TRUE(result->success());
    EXPECT_EQ(result->masterIncrement(), 0);
    EXPECT_EQ(result->versionIncrement(), 1);
    EXPECT_EQ(count("images") + count("paths") + count("volumes") + count("image_user_attributes"), before);
    std::int64_t migrated = 0;
    // The second task's follow-up must not repeat the migration row either.
    databases.secondary->inDatabase([&](Database& db) {
        migrated = *db.fetchValue<std::int64_t>("SELECT count(*) FROM migrated_images");
    });
    EXPECT_EQ(migrated, 1);
}

// The task writes the volume, then the folder, then the image. The folder's insert fails on a
// primary key already in use, at a point where the volume row has been written and its entity
// filed.
TEST_F(LuminarWriterTest, aFailedInsertWithdrawsItsEntityAndNothingLinksToIt) {
    // The next folder row's id, planted: the first folder's insert fails.
    const auto planted = generator()->lastId("paths").value_or(0) + 1;
    databases.main->inDatabase([&](Database& db) {
        // This row bypasses the generator, which will therefore hand out the same id. Volume 99
        // does not exist, so the planted row cannot pass for the folder the task looks for.
        db.execute("INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (?, 99, 'x')",
                   StatementArguments{planted});
    });
    const auto failed = run(*task(master("M1", "/Users/a/a.jpg"), version("V1", "M1")));
    ASSERT_FALSE(failed->success());
    EXPECT_EQ(failed->failureReason(), "FileSystem error [Failed to create the path]");
    // The volume row went back with the task's filings, and its entity with it.
    EXPECT_EQ(count("volumes"), 1);
    // The volume's entity is filed under its mount point. If it stayed after its row went back,
    // the next master on "/" would refer to a volumes row that is not there.
    EXPECT_FALSE(generator()->entity("/", "volumes"));
    EXPECT_FALSE(generator()->entity("M1|V1", "images"));

    // The same folder as in the failed run. It must get a new row with another id; had the failed
    // folder's entity survived, this image would be linked to the planted row.
    ASSERT_TRUE(run(*task(master("M2", "/Users/a/b.jpg"), version("V2", "M2")))->success());
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM paths_images WHERE _key_id_int_64 = " +
                                   std::to_string(planted)),
              0);
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM paths_images"), 1);
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM images"), 1);
}

// Masters of one folder share its rows, found once; rows a failed task wrote are not found again.
TEST_F(LuminarWriterTest, theNextMasterOfAFolderWhoseRowsWentBackWritesThemAgain) {
    // The next image row's id, planted: the first master's image insert fails after its volume and
    // folder rows were written.
    const auto planted = generator()->lastId("images").value_or(0) + 1;
    const auto execute = [&](const std::string& sql) {
        databases.main->inDatabase([&](Database& db) { db.execute(sql); });
    };
    // The row has the id the generator gives out next, so the insert of the first master's image
    // hits a taken primary key.
    execute("INSERT INTO images (_id_int_64, guid_wide_ch, path_wide_ch) VALUES (" + std::to_string(planted) +
            ", 'planted', 'x')");
    // Within this test volumes is a number of rows and hides the fixture's list of mounts. The
    // count already includes the template's row, so later checks compare against it and not
    // against zero.
    const auto volumes = count("volumes");
    const auto paths = count("paths");
    ASSERT_FALSE(run(*task(master("M1", "/Users/a/one.jpg"), version("V1", "M1")))->success());
    EXPECT_EQ(count("volumes"), volumes);
    EXPECT_EQ(count("paths"), paths);
    // The planted row has done its work. It has no folder link and no attributes, so it is removed
    // before the whole catalog is checked.
    execute("DELETE FROM images WHERE guid_wide_ch = 'planted'");

    // The first of the two writes the volume and the folder again, and the second finds them. That
    // makes one more row in each table, not two, and a single folder id in the links.
    for (const std::string uuid : {"2", "3"})
        ASSERT_TRUE(
            run(*task(master("M" + uuid, "/Users/a/" + uuid + ".jpg"), version("V" + uuid, "M" + uuid)))
                ->success());
    EXPECT_EQ(count("volumes"), volumes + 1);
    EXPECT_EQ(count("paths"), paths + 1);
    EXPECT_EQ(*value<std::int64_t>("SELECT count(DISTINCT _key_id_int_64) FROM paths_images"), 1);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

// Every case has to fail before the first insert, so the counts at the end can be those of the
// untouched template.
TEST_F(LuminarWriterTest, preconditionsAndFileNamesFailTheTaskBeforeAnyRow) {
    auto noPath = master("M1", "/Users/a/a.jpg");
    // The constructor set both fields, so both are cleared: neither a path nor a name is left to
    // work from.
    noPath->_masterPath.reset();
    noPath->_fileName.reset();
    auto result = run(*task(noPath, version("V1", "M1")));
    EXPECT_EQ(result->failureReason(),
              "Internal error [missing file path for master image '" + std::string(3, '?') + "']");
    EXPECT_EQ(result->failedTaskName(), "Create Luminar master");

    // Built directly, as task() passes the fixture's generator each time; here the generator is
    // null. No volume provider is set, since the task has to stop before it looks at volumes.
    LuminarMasterCreationTask orphan(master("M2", "/Users/a/b.jpg"), version("V2", "M2"), nullptr, nullptr,
                                     true);
    result = run(orphan);
    EXPECT_EQ(result->failureReason(), "Internal error [missing EntityGenerator]");

    // A file name must be a single path component. One with a slash, a parent reference or a
    // control character would make the folder and name in the catalog lead to another file or to
    // none.
    for (const std::string name : {"a/b.jpg", "..", "IMG\n.jpg"}) {
        SCOPED_TRACE(name);
        // The path itself is fine, so the name is shown to be checked on its own. All three names
        // reuse M3 and V3, which works because a failed task leaves no entity behind.
        auto bad = master("M3", "/Users/a/ok.jpg");
        bad->_fileName = name;
        result = run(*task(bad, version("V3", "M3")));
        ASSERT_FALSE(result->success());
        EXPECT_EQ(result->failureReason(),
                  "Internal error [invalid file name for master image '" + name + "']");
    }
    // Here the bad name comes from the path: the last component of /Users/a/.. is "..".
    auto dots = master("M4", "/Users/a/..");
    EXPECT_FALSE(run(*task(dots, version("V4", "M4")))->success());
    // Counts cannot be negative, so a sum of 0 means that each table is empty. The one volume is
    // the template's row.
    EXPECT_EQ(count("images") + count("paths") + count("paths_images"), 0);
    EXPECT_EQ(count("volumes"), 1);
}

// A photo is never left out for its size: one whose size is unknown, zero or not finite is written
// with size 0, the columns' default. A master whose file is missing keeps the pixel size the source
// records and is marked lost; the others are not.
TEST_F(LuminarWriterTest, aMasterWithoutASizeOrAFileIsWrittenAllTheSame) {
    struct Case {
        std::string uuid;
        std::optional<double> width;
        std::optional<double> height;
        bool lost;
        std::int64_t writtenWidth;
        std::int64_t writtenHeight;
    };
    // One unusable side discards both: 0 by 3000 and 4000 by infinity are each written as 0 by 0,
    // so no half size reaches the catalog. The last case has a valid size and differs in being
    // lost.
    const std::vector<Case> cases{
        {"zero", 0, 3000, false, 0, 0},
        {"unknown", std::nullopt, std::nullopt, false, 0, 0},
        {"infinite", 4000, std::numeric_limits<double>::infinity(), false, 0, 0},
        {"lost", 4000, 3000, true, 4000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uuid);
        auto m = master(c.uuid, "/Users/a/" + c.uuid + ".jpg");
        m->_width = c.width;
        m->_height = c.height;
        auto t = task(m, version("V" + c.uuid, c.uuid));
        // Has to be set before the run, because the mark is written along with the image's other
        // attributes.
        t->setMasterIsLost(c.lost);
        ASSERT_TRUE(run(*t)->success());
        const std::string image = "(SELECT _id_int_64 FROM images WHERE guid_wide_ch = 'V" + c.uuid + "')";
        EXPECT_EQ(value<std::int64_t>("SELECT width FROM images WHERE _id_int_64 = " + image),
                  c.writtenWidth);
        EXPECT_EQ(value<std::int64_t>("SELECT height FROM images WHERE _id_int_64 = " + image),
                  c.writtenHeight);
        EXPECT_EQ(value<std::int64_t>("SELECT lost_bool FROM image_user_attributes WHERE _out_id_int_64 = " +
                                      image),
                  c.lost ? 1 : 0);
    }
    // One row for each case: none of the four masters was left out.
    EXPECT_EQ(count("images"), 4);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

// Follows the migration row from its first writing through a repeated version, a take-back, a
// version without metadata and a run with the wrong context.
TEST_F(LuminarWriterTest, theMigrationRowNamesTheImageAndCarriesTheIPTC) {
    auto m = master("M1", "/Users/a/IMG_0001.CR2");
    auto v = version("V1", "M1");
    v->metadata = std::make_shared<LuminarMetadataRecord>([](MetaContainer& mc) {
        IPTC iptc;
        iptc.content.headline = "a/b";
        iptc.contact.creator = std::vector<std::string>{"Zoë"};
        mc.iptc = iptc;
    });
    ASSERT_TRUE(run(*task(m, v))->success());
    ASSERT_TRUE(lastFollowUp && lastFollowUp->success());
    const auto imageGuid = value<std::string>("SELECT guid_wide_ch FROM images");
    std::vector<std::optional<std::string>> row;
    databases.secondary->inDatabase([&](Database& db) {
        // A single row exists at this point, so the columns can be read without naming it. They
        // are collected in this order and checked by index below.
        for (const char* column : {"guid_wide_ch", "id_image_wide_ch", "src_filename_wide_ch",
                                   "src_version_name_wide_ch", "iptc_wide_ch"})
            row.push_back(
                db.fetchValue<std::string>(std::string("SELECT ") + column + " FROM migrated_images"));
    });
    EXPECT_EQ(row[1], imageGuid);
    EXPECT_EQ(row[1], "V1");
    // Two identities meet in this row. id_image_wide_ch repeats the image's guid, V1, and is the
    // link to the catalog; guid_wide_ch is the row's own and equals the uuid the generator gave
    // the image's entity.
    EXPECT_NE(row[0], imageGuid);
    EXPECT_EQ(row[0], generator()->entity("M1|V1", "images")->uuid);
    EXPECT_EQ(row[2], "IMG_0001.CR2");
    // The version has no name, so the stem of IMG_0001.CR2 takes its place.
    EXPECT_EQ(row[3], "IMG_0001");
    ASSERT_TRUE(row[4]);
    // The raw text is checked for its escaped form first; parsing it afterwards has to give back
    // the plain a/b.
    EXPECT_NE(row[4]->find("\"headline\" : \"a\\/b\""), std::string::npos) << *row[4];
    EXPECT_NE(row[4]->find("\"Zoë\""), std::string::npos);
    EXPECT_EQ(IPTC::fromJSON(*row[4]).content.headline, "a/b");
    databases.secondary->inDatabase([&](Database& db) {
        Transaction transaction(db, TransactionKind::deferred); // rolled back
        const auto rowsOfV1 = [&] {
            return db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM migrated_images WHERE id_image_wide_ch = 'V1'");
        };
        LuminarPopulateMigrationDBTask again(m, v, std::nullopt, std::nullopt);
        // One filings object serves both runs. It is empty after the first, which wrote nothing,
        // so what is taken back later belongs to the second run alone.
        TaskFilings filings;
        // A version met again gets no second row.
        EXPECT_TRUE(database_task_frame::run(again, db, *context, coordinator, filings)->success());
        EXPECT_TRUE(filings.empty());
        EXPECT_EQ(rowsOfV1(), 1);
        // The take-back of a written row forgets the version, even after the run noted many more.
        context->migratedVersions.erase("V1");
        EXPECT_TRUE(database_task_frame::run(again, db, *context, coordinator, filings)->success());
        EXPECT_EQ(rowsOfV1(), 2);
        // The set now holds V1 and 200 others. Taking back has to remove V1 by itself: restoring
        // an earlier state of the set would drop the others too, and the size would not be 200.
        for (int i = 0; i < 200; ++i)
            context->migratedVersions.insert("other " + std::to_string(i));
        filings.takeBack("migration");
        EXPECT_FALSE(context->migratedVersions.count("V1"));
        EXPECT_EQ(context->migratedVersions.size(), 200u);
    });

    // A version without metadata gets no IPTC; a wrong context fails.
    ASSERT_TRUE(run(*task(master("M2", "/Users/a/x.jpg"), version("V2", "M2")))->success());
    databases.secondary->inDatabase([&](Database& db) {
        EXPECT_FALSE(db.fetchValue<std::string>(
            "SELECT iptc_wide_ch FROM migrated_images WHERE id_image_wide_ch = 'V2'"));
    });
    // The task is made for V1 again but runs in a context of another type, so it must stop at the
    // context before it looks at the version.
    LuminarPopulateMigrationDBTask migration(m, v, std::nullopt, std::nullopt);
    EXPECT_EQ(migration.description(),
              "Write in migration DB for version named " + std::string(3, '?') + " with uuid in source='V1'");
    struct OtherContext : CoordinatorTaskContext {
        std::string description() const override { return "other"; }
    } other;
    databases.secondary->inDatabase([&](Database& db) {
        Transaction transaction(db, TransactionKind::deferred);
        TaskFilings filings;
        // The frame is called directly and not through run(), which would turn the error into a
        // failed result. Its exact reason can thus be checked where it is thrown.
        try {
            database_task_frame::run(migration, db, other, coordinator, filings);
            ADD_FAILURE() << "ran with another writer's context";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.reason(), "Internal error [wrong Context]");
        }
        // The two rows are those of V1 and V2; the extra V1 row went with its transaction.
        EXPECT_EQ(*db.fetchValue<std::int64_t>("SELECT count(*) FROM migrated_images"), 2);
    });
}

// The catalog's rows are complete by the time the follow-up runs. Its failure in the other
// database must still take them back, or the catalog would hold an image without a migration row.
TEST_F(LuminarWriterTest, aFailedMigrationTakesBackTheImagesEntities) {
    // The next migration row's id, planted in the migration database.
    databases.secondary->inDatabase([&](Database& db) {
        // The migration table is empty, so the first id given out is 1, and this row makes that
        // insert fail.
        db.execute(
            "INSERT INTO migrated_images (_id_int_64, guid_wide_ch, id_image_wide_ch, src_filename_wide_ch, "
            "marked_to_delete_bool) VALUES (1, 'a', 'b', 'c', 0)");
    });
    const auto result = run(*task(master("M1", "/Users/a/a.jpg"), version("V1", "M1")));
    ASSERT_FALSE(result->success());
    EXPECT_EQ(result->failureReason(), "Database error [migration info failed to be written]");
    // The image had been inserted and is gone again, along with its entity and that of its volume.
    // The next master therefore starts as if the first had never run.
    EXPECT_EQ(count("images"), 0);
    EXPECT_FALSE(generator()->entity("M1|V1", "images"));
    EXPECT_FALSE(generator()->entity("/", "volumes"));
    // The next master writes its own rows whole.
    ASSERT_TRUE(run(*task(master("M2", "/Users/a/b.jpg"), version("V2", "M2")))->success());
    // Only the planted row is at fault.
    EXPECT_EQ(checkLuminarCatalogInvariants(*creator),
              std::vector<std::string>{"migrated_images row 1: id_image_wide_ch 'b' names no image"});
}

// The one-pass split of a master path agrees with the general path helpers, doubled and trailing
// slashes included.
TEST(LuminarFolderKeys, aMasterPathSplitsAsThePathHelpersSplitIt) {
    // No expected texts are written out, as the two helpers are the reference. The paths cover a
    // root, a bare name, relative paths, slashes alone, the empty text and a hidden file.
    for (const std::string path : {"/Users/a/IMG.JPG", "/IMG.JPG", "IMG.JPG", "a/b", "/", "", "//",
                                   "/a//b.jpg", "/a/b/", "a/", "/a/.hidden", "./x"}) {
        SCOPED_TRACE(path);
        const auto split = luminar_rows::folderAndName(path);
        EXPECT_EQ(split.folder, deletingLastPathComponent(path));
        EXPECT_EQ(split.name, lastPathComponent(path));
    }
}

// Checks the key by itself, with descriptions that hold just the entries a case needs.
TEST(LuminarFolderKeys, pathInVolumeAndTrimming) {
    using nlohmann::ordered_json;
    struct Case {
        std::string folder;
        ordered_json description;
        std::string key;
    };
    // A trailing slash on the folder changes nothing, and a folder equal to the mount point gives
    // the empty key. A mount point still in its escaped form, \/media\/u\/X, matches
    // /media/u/X/2021 and leaves 2021. With no mount point in the description, /a/b merely loses
    // its outer slash.
    const std::vector<Case> cases{
        {"/Volumes/X/2020/Trip", {{"kMountPointSerializationKey", "/Volumes/X"}}, "2020/Trip"},
        {"/Volumes/X/2020/Trip/", {{"kMountPointSerializationKey", "/Volumes/X"}}, "2020/Trip"},
        {"/Volumes/X", {{"kMountPointSerializationKey", "/Volumes/X"}}, ""},
        {"/Users/a/Pictures",
         {{"kMountPointSerializationKey", "/"}, {"kIsInternalSerializationKey", true}},
         "Users/a/Pictures"},
        {"/media/u/X/2021", {{"kMountPointSerializationKey", "\\/media\\/u\\/X"}}, "2021"},
        {"/home/u/p", {{"kMountPointSerializationKey", "/home"}}, "u/p"},
        // A Mac path of a volume mounted elsewhere here.
        {"/Volumes/X/DCIM", {{"kMountPointSerializationKey", "/media/u/X"}}, "DCIM"},
        {"/a/b", ordered_json::object(), "a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(luminar_rows::folderKey(c.folder, c.description), c.key) << c.folder;
    // One slash goes from each end, not all of them: //a// becomes /a/. In the next case a single
    // slash is both first and last and must be removed once, leaving the empty text.
    EXPECT_EQ(luminar_rows::trimmingOuterSlashes("//a//"), "/a/");
    EXPECT_EQ(luminar_rows::trimmingOuterSlashes("/"), "");
}

} // namespace
} // namespace quor::testing

namespace quor::testing {
namespace {

// Starts from a catalog found to be in order, so that each violation listed afterwards comes from
// something planted here.
TEST_F(LuminarWriterTest, theCheckerNamesEachPlantedFault) {
    ASSERT_TRUE(run(*task(master("M1", "/Users/a/a.jpg"), version("V1", "M1")))->success());
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
    const auto catalog = *creator->databaseURL();
    {
        // A connection of its own writes the faults, past the writer's tasks and the generator.
        // That is why the planted ids lie above the last ids the generator knows.
        Database db(catalog);
        // Each planted id and each missing target has its own number, from 40 to 45 and 77 and 99,
        // so a message can be traced to its statement. The journal mode is stored in the database
        // file and outlives this connection.
        db.executeScript(
            "INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (40, 99, 'x');"
            "INSERT INTO paths_images (_key_id_int_64, _val_id_int_64) VALUES (41, 1);"
            "INSERT INTO image_user_attributes (_id_int_64, marked_to_delete_bool, _out_id_int_64, "
            "trash_bool, marker, color, rating, edit_date_int_64, _trashed_date_int_64) "
            "VALUES (42, 0, 77, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO filter_system (ancestor_int_64, descendant_int_64) VALUES (1, 43);"
            "INSERT INTO reffolders (_id_int_64, id_path_int_64, guid_wide_ch) VALUES (44, 45, 'g');"
            "DROP TRIGGER filter_image_insert_trigger;"
            "PRAGMA journal_mode = WAL;");
    }
    // Two stray files: one beside the database, and one in History that no state row names.
    std::ofstream(catalog.string() + "-shm") << "x";
    std::ofstream(catalog.parent_path() / "History" / "ABC.state") << "x";
    const auto violations = luminarCatalogInvariantViolations(catalog, *creator->migrationDatabaseURL(),
                                                              creator->entityGenerator().get());
    // The comparison includes the order: leftovers and journal mode, broken links, ids, triggers,
    // history files. Nine faults give twelve lines, because rows 40, 42 and 44 are each reported
    // for a broken link and again for their id. Rows of paths_images and filter_system are named
    // by their position: the task's own link is row 1, the planted one row 2.
    const std::vector<std::string> expected{
        "Cat.luminar-shm is left beside the database",
        "Cat.luminar: journal mode wal",
        "paths row 40: volume_id_int_64 = 99 names no volumes row",
        "paths_images row 2: _key_id_int_64 = 41 names no paths row",
        "image_user_attributes row 42: _out_id_int_64 = 77 names no images row",
        "filter_system row 1: descendant_int_64 = 43 names no filters row",
        "reffolders row 44: id_path_int_64 = 45 names no paths row",
        "paths: _id_int_64 40 is above the generator's last 1",
        "image_user_attributes: _id_int_64 42 is above the generator's last 1",
        "reffolders: _id_int_64 44 is above the generator's last 1",
        "filter_image_insert_trigger is missing or its text changed",
        "History/ABC.state is named by 0 state rows",
    };
    EXPECT_EQ(violations, expected);
}

} // namespace
} // namespace quor::testing

namespace quor::testing {
namespace {

// A session with just a uuid and a date that may be missing. The uuids differ throughout the test,
// so sharing an index must come from the date.
struct LuminarTestSession : ImportSessionDefinition {
    LuminarTestSession(std::string uuid, std::optional<Date> date) : _uuid(std::move(uuid)), _date(date) {}
    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _date; }
    std::string _uuid;
    std::optional<Date> _date;
};

// The images are written into one catalog one after another, and the order of the cases is part of
// the test: an index depends on the imports already there.
TEST_F(LuminarWriterTest, importSessionsShareOneIndexPerInstant) {
    const auto a = std::make_shared<LuminarTestSession>("A", Date::since1970(1614834367.089));
    const auto again = std::make_shared<LuminarTestSession>("A2", Date::since1970(1614834367.089));
    const auto b = std::make_shared<LuminarTestSession>("B", Date::since1970(1614834367.5));
    const auto undated = std::make_shared<LuminarTestSession>("U", std::nullopt);
    struct Case {
        std::shared_ptr<const ImportSessionDefinition> session;
        std::int64_t index;
        std::int64_t date;
    };
    // The first image without a dated session takes index 1, and every later one too. The instant is
    // the stored one, whole seconds: a session half a second after another is the same import (the
    // catalog could not tell two imports of one date apart).
    const std::vector<Case> cases{
        {nullptr, 1, 0}, {a, 2, 1614834367}, {again, 2, 1614834367}, {b, 2, 1614834367}, {undated, 1, 0}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string uuid = "M" + std::to_string(n++);
        SCOPED_TRACE(uuid);
        // Built directly, because task() passes no session.
        LuminarMasterCreationTask t(std::make_shared<LuminarTestMaster>(uuid, "/Users/a/" + uuid + ".jpg"),
                                    std::make_shared<LuminarTestVersion>("V" + uuid, uuid, true), c.session,
                                    generator(), true);
        t.setVolumeProvider(volumes);
        ASSERT_TRUE(run(t)->success());
        const std::string where = " FROM images WHERE guid_wide_ch = 'V" + uuid + "'";
        EXPECT_EQ(value<std::int64_t>("SELECT import_index" + where), c.index);
        EXPECT_EQ(value<std::int64_t>("SELECT import_date_int_64" + where), c.date);
    }
}

} // namespace
} // namespace quor::testing

namespace quor::testing {
namespace {

// Counts how often the mounts are asked for. The counter is mutable because the query it counts is
// const.
struct CountingVolumes : LuminarTestVolumes {
    mutable int queries = 0;
    std::vector<VolumeResourceValues> mountedVolumes() const override {
        ++queries;
        return LuminarTestVolumes::mountedVolumes();
    }
};

// The description is kept in the generator under the path's text, so writing many masters of one
// folder asks the system for its volumes once.
TEST(LuminarVolumeDescription, isRememberedPerPathText) {
    GenericEntityGenerator generator;
    CountingVolumes volumes;
    const auto first = luminar_rows::volumeInfoJSON("/Users/a", generator, volumes);
    ASSERT_TRUE(first);
    // Answered from the generator: the number of queries stays at 1.
    EXPECT_EQ(luminar_rows::volumeInfoJSON("/Users/a", generator, volumes), first);
    EXPECT_EQ(volumes.queries, 1);
    // Another text of the same folder is another entry.
    EXPECT_EQ(luminar_rows::volumeInfoJSON("/Users/a/", generator, volumes), first);
    EXPECT_EQ(volumes.queries, 2);
    EXPECT_EQ((*first)["kIsKeySensetiveSerializationKey"], false);
    // Root's UUID was given in lower case and is described in upper case.
    EXPECT_EQ((*first)["kVolumeUUIDSerializationKey"], "0F3A5C1E-0000-4000-8000-00000000ABCD");
    // No volume can be made of a relative path; nothing is remembered for it.
    EXPECT_FALSE(luminar_rows::volumeInfoJSON("relative/a", generator, volumes));
    // The two entries are /Users/a and /Users/a/; the relative path added none.
    EXPECT_EQ(generator.entityCount("VolumeJSONEntity"), 2u);
}

} // namespace
} // namespace quor::testing

namespace quor::testing {
namespace {

// A destination database that refuses every write (it became read-only) fails every later task too:
// each kind of task lets that error go instead of making it its own failure, and the frame ends the
// run with SQLite's text, taking back what the task filed.
TEST_F(LuminarTaskTest, aReadOnlyDatabaseEndsTheRunFromEveryKindOfTask) {
    context->appVersion = LuminarAppVersion::luminarAI;
    // Writes an image while the database still accepts it, for the cases whose task builds on an
    // existing one. The version also goes to the reader, and its uuid becomes the image's guid.
    const auto written = [&](const std::string& uuid) {
        auto m = std::make_shared<LuminarTestMaster>("M" + uuid, "/Users/a/" + uuid + ".jpg");
        auto v = std::make_shared<LuminarTestVersion>(uuid, "M" + uuid, true);
        reader->_versions.push_back(v);
        EXPECT_TRUE(run(*task(m, v))->success());
        return std::make_pair(m, v);
    };
    // The source is read at the first task: its album is there from the start.
    auto album = std::make_shared<FakeOrganizable>("A4", std::nullopt, "A4");
    album->_versionUuids = {"V4"};
    reader->_albums.push_back(album);
    // query_only belongs to a connection and not to the file: the queue can still read, but its
    // writes fail as on a read-only database. It has to be switched off again, since later cases
    // write rows while they make their tasks.
    const auto readOnly = [&](DatabaseQueue& queue, bool on) {
        queue.inDatabase(
            [&](Database& db) { db.execute(on ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF"); });
    };
    // The task is a function and not a finished object, because making it may write rows. It is
    // called just before the database is closed to writes.
    struct Case {
        const char* what;
        bool migrationDatabase;
        std::function<std::shared_ptr<GRDBDatabaseCoordinatorTask>()> task;
        // Nothing of the task is left: no identity a later task could find.
        std::function<bool()> leftNothing;
    };
    // The first two cases use folders of their own, /Users/b and /Users/c, so a folder's entity
    // can only come from the failed task. In the second the catalog accepts its rows and the
    // migration database refuses, which must undo both.
    const std::vector<Case> cases{
        {"the rows of a master", false,
         [&] {
             return task(std::make_shared<LuminarTestMaster>("M1", "/Users/b/1.jpg"), version("V1", "M1"));
         },
         [&] {
             return !generator()->entity("M1|V1", "images") && !generator()->entity("1:Users/b", "paths");
         }},
        {"the migration row of a master", true,
         [&] {
             return task(std::make_shared<LuminarTestMaster>("M2", "/Users/c/2.jpg"), version("V2", "M2"));
         },
         [&] {
             return !generator()->entity("M2|V2", "images") && !generator()->entity("1:Users/c", "paths");
         }},
        {"an edit history", false,
         [&] {
             const auto [m, v] = written("V3");
             auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{6000, 4000});
             PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
             develop.light.exposure = 0.5;
             stack->_developAdjustment = develop;
             v->_adjustments = stack;
             return std::make_shared<LuminarImageHistoryTask>(*m->masterPath(), m, v, historyFolder());
         },
         [&] { return generator()->entityCount("HistoryState") == 0; }},
        {"an album", false,
         [&] {
             // The album lists V4, so that image has to be in the catalog before the album's task
             // runs.
             written("V4");
             return std::make_shared<LuminarFilterCreationTask>(album, generator(), true);
         },
         [&] { return !generator()->entity("A4", "filters"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = c.task();
        // Counted after the task was made, so the rows its preparation wrote are part of the
        // starting number.
        const auto rows = count("images") + count("img_history_states") + count("filters");
        auto& queue = c.migrationDatabase ? *databases.secondary : *databases.main;
        readOnly(queue, true);
        try {
            runTask(*t);
            ADD_FAILURE() << "the run went on";
        } catch (const RunEndingFailure& failure) {
            // SQLite's own text, "attempt to write a readonly database", has to reach the one who
            // reads why the run ended.
            EXPECT_NE(std::string(failure.what()).find("readonly"), std::string::npos) << failure.what();
        }
        // Writing is allowed again before the checks and the next case. What is missing below was
        // taken back by the frame, not merely hidden by the setting.
        readOnly(queue, false);
        EXPECT_TRUE(c.leftNothing());
        EXPECT_EQ(count("images") + count("img_history_states") + count("filters"), rows);
    }
}

} // namespace
} // namespace quor::testing

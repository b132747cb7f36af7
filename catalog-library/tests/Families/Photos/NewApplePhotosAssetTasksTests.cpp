// The Photos writer's asset task on a prepared template through the coordinator's database runner:
// the values of the asset row and of the rows beside it, the keyword links, the photo and video
// differences, and a failing asset that leaves neither rows nor registrations behind.

#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCollectionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosInternalResAndBookmarkTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosRowTasks.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"
#include "catalog-library/tests/Families/Photos/PhotosWriterFixture.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using Values = std::vector<DatabaseValue>;

// The fixed parameter type turns literals such as 3 into 64-bit integer cells, the form in which
// the expected rows are spelled out.
DatabaseValue value(std::int64_t number) {
    return DatabaseValue(number);
}
DatabaseValue text(const std::string& content) {
    return DatabaseValue(content);
}

// The tests share one course: put objects into the fake reader, register destinations, file tasks,
// call run(), then read the results and the rows. A task's result is looked at only after run().
class NewApplePhotosAssetTasks : public NewApplePhotosTasks {
protected:
    // A master of `bytes` bytes at <folder>/source/<name>, its version, and the version's place in
    // the destination.
    std::pair<std::shared_ptr<PhotoMaster>, std::shared_ptr<PhotoVersion>>
    photo(const std::string& uuid, const std::string& name, std::size_t bytes = 10,
          const std::string& destination = "/dest/originals/4/4F00.jpeg") {
        // The file really exists with the given size, because the asset task reports it: 1234
        // bytes here become ZORIGINALFILESIZE 1234 in the first test. The version is tied to its
        // master by the master's uuid, "m-" followed by the version's.
        auto master =
            std::make_shared<PhotoMaster>("m-" + uuid, writeFile(folder.path() / "source" / name, bytes));
        auto version = std::make_shared<PhotoVersion>(uuid, master->uuid(), true);
        // The half pixel is deliberate input for the rounding rule: 4032.5 has to arrive in the
        // integer columns as 4032.
        version->_pixelWidth = 4032.5;
        version->_pixelHeight = 3024.0;
        // The task finds the master through the reader, so a version whose master is missing from
        // this list can't be gathered; two tests below remove it for that purpose.
        reader->_masters.push_back(master);
        reader->_versions.push_back(version);
        // The destination is filed as an identity under the version's uuid. The asset task takes
        // ZDIRECTORY and ZFILENAME from it, not from the source file's path.
        generator().createEntity(uuid, "destinations", destination);
        return {master, version};
    }
    // With `embed` the asset counts as a copy inside the library: ZDIRECTORY is just the name of
    // the destination's folder and ZSAVEDASSETTYPE is 3. Without it the asset is a referenced
    // file, with the full directory path and type 10.
    std::shared_ptr<Recorded> asset(std::shared_ptr<const CatalogObject> object, bool embed = true) {
        return file<NewApplePhotosMasterAndVersionTask>(std::move(object), embed);
    }
    // The flags act separately. `any` marks the asset as adjusted and brings an edit record;
    // `geometry` alone does neither. Either one makes the asset's orientation 1, whatever the
    // master's rotation.
    static std::shared_ptr<FakeAdjustmentStack> stack(bool any, bool geometry) {
        auto adjustments = std::make_shared<FakeAdjustmentStack>();
        adjustments->any = any;
        adjustments->geometry = geometry;
        return adjustments;
    }
};

TEST_F(NewApplePhotosAssetTasks, APhotoAndAVideoGetTheirRows) {
    // The source is a CR2 while the default destination ends in .jpeg. The expected type is
    // Canon's raw type, so the type follows the master's file and not the destination's name.
    auto [master, version] = photo("V1", "IMG_1.CR2", 1234);
    master->_isTrulyRaw = true;
    master->_rotation = 90;
    master->_originalFileName = "Original.CR2";
    master->_captureDate = at(600'000'000);
    version->_versionName = "Harbour";
    reader->photoKeywords["V1"] = {keyword("K1", "Sea"), keyword("K2", "Unwritten")};
    // Only K1 gets a keyword task, and it is filed ahead of the photo so that the keyword's
    // identity exists when the asset links to it. K2 stays unregistered on purpose.
    file<NewApplePhotosKeywordTask>(keyword("K1", "Sea"));
    auto photoTask = asset(version);

    auto video = std::make_shared<FakeVideo>("VID");
    video->_videoPath = writeFile(folder.path() / "source" / "clip.mov", 77);
    video->_name = "Untitled";
    reader->_videos.push_back(video);
    generator().createEntity("VID", "destinations", "/Volumes/Disk/Clips/clip.mov");
    auto videoTask = asset(video, false);
    run();

    // A task that throws has its error recorded apart from its result, so both results are
    // asserted before the checks below dereference them.
    ASSERT_TRUE(photoTask->result && videoTask->result);
    EXPECT_TRUE(photoTask->result->success());
    EXPECT_EQ(photoTask->result->masterIncrement(), 1);
    EXPECT_EQ(photoTask->result->versionIncrement(), 1);
    EXPECT_TRUE(videoTask->result->success());
    // Videos have a counter of their own and don't add to the photos' masters or versions.
    EXPECT_EQ(videoTask->result->videoMasterIncrement(), 1);

    // One catalog uuid has an identity in each category it is written to. The identity's id_local
    // is the row's Z_PK and its uuid the row's ZUUID, so expected keys are taken from the
    // generator and not written as constants.
    const auto photoAsset = generator().entity("V1", "ZASSET");
    const auto photoKey = generator().entity("V1", "ZEXTENDEDATTRIBUTES");
    const auto videoAsset = generator().entity("VID", "ZASSET");
    ASSERT_TRUE(photoAsset && photoKey && videoAsset);
    // The photo's values can be traced from its input: rotation 90 gives orientation 6, keywords
    // and raw give badge 7, and "/dest/originals/4/4F00.jpeg" splits into "4" and "4F00.jpeg".
    // Additional and extended attributes share one key, and the video takes the next. A missing
    // place is -180.0, not NULL. The video was given no pixel size, so its width and height are
    // NULL.
    EXPECT_EQ(
        describe(rows("SELECT Z_ENT, Z_OPT, ZKIND, ZPLAYBACKSTYLE, ZORIENTATION, ZPACKEDBADGEATTRIBUTES, "
                      "ZSAVEDASSETTYPE, ZDIRECTORY, ZFILENAME, ZUNIFORMTYPEIDENTIFIER, ZWIDTH, ZHEIGHT, "
                      "ZADDITIONALATTRIBUTES, ZEXTENDEDATTRIBUTES, ZDATECREATED, ZUUID, ZCOMPUTEDATTRIBUTES, "
                      "ZLATITUDE, ZDURATION FROM ZASSET ORDER BY Z_PK")),
        describe(std::vector<Values>{
            {value(3), value(5), value(0), value(1), value(6), value(7), value(3), text("4"),
             text("4F00.jpeg"), text("com.canon.cr2-raw-image"), value(4032), value(3024),
             value(photoKey->id_local), value(photoKey->id_local), value(600'000'000), text(photoAsset->uuid),
             DatabaseValue(), DatabaseValue(-180.0), DatabaseValue(0.0)},
            {value(3), value(5), value(1), value(4), value(1), value(0), value(10),
             text("/Volumes/Disk/Clips"), text("clip.mov"), text("com.apple.quicktime-movie"),
             DatabaseValue(), DatabaseValue(), value(photoKey->id_local + 1), value(photoKey->id_local + 1),
             DatabaseValue(), text(videoAsset->uuid), DatabaseValue(), DatabaseValue(-180.0),
             DatabaseValue()}}));

    // The additional attributes: the master's file facts, the title, the photo/video differences, the
    // zone of a dated photo.
    EXPECT_EQ(
        describe(
            rows("SELECT Z_PK, Z_ENT, Z_OPT, ZASSET, ZORIGINALFILESIZE, ZORIGINALWIDTH, ZORIGINALHEIGHT, "
                 "ZORIGINALORIENTATION, ZORIGINALFILENAME, ZTITLE, ZVIDEOCPDISPLAYTIMESCALE, "
                 "ZVIDEOCPDISPLAYVALUE, ZVIDEOCPDURATIONTIMESCALE, ZUNMANAGEDADJUSTMENT, "
                 "ZGPSHORIZONTALACCURACY, ZIMPORTEDBYDISPLAYNAME, ZTIMEZONENAME "
                 "FROM ZADDITIONALASSETATTRIBUTES ORDER BY Z_PK")),
        describe(std::vector<Values>{
            {value(photoKey->id_local), value(1), value(3), value(photoAsset->id_local), value(1234),
             value(4032), value(3024), value(6), text("Original.CR2"), text("Harbour"), DatabaseValue(),
             DatabaseValue(), DatabaseValue(), DatabaseValue(), DatabaseValue(-1.0), text("Photos"),
             // A date of no known zone is written in UTC, its wall clock as it is.
             text("GMT")},
            // A video named "Untitled" keeps its name.
            {value(photoKey->id_local + 1), value(1), value(3), value(videoAsset->id_local), value(77),
             DatabaseValue(), DatabaseValue(), DatabaseValue(), text("clip.mov"), text("Untitled"), value(0),
             value(0), value(0), DatabaseValue(), DatabaseValue(-1.0), text("Photos"), DatabaseValue()}}));
    // The extended row is written even when there is no metadata to put in it, since ZASSET points
    // to it. Here a missing place is NULL, unlike the -180.0 of the asset row.
    EXPECT_EQ(describe(rows(
                  "SELECT Z_PK, Z_ENT, Z_OPT, ZASSET, ZLATITUDE, ZLONGITUDE, ZISO FROM ZEXTENDEDATTRIBUTES "
                  "ORDER BY Z_PK")),
              describe(std::vector<Values>{
                  {value(photoKey->id_local), value(23), value(1), value(photoAsset->id_local),
                   DatabaseValue(), DatabaseValue(), DatabaseValue()},
                  {value(photoKey->id_local + 1), value(23), value(1), value(videoAsset->id_local),
                   DatabaseValue(), DatabaseValue(), DatabaseValue()}}));
    // One link for the registered keyword; the unregistered one is left out.
    EXPECT_EQ(describe(rows("SELECT Z_1ASSETATTRIBUTES, Z_40KEYWORDS FROM Z_1KEYWORDS")),
              describe(std::vector<Values>{{value(photoKey->id_local), value(1)}}));
    // Neither object has adjustments, so no edit record may appear.
    EXPECT_EQ(integer("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT"), 0);
    // Core Data hands out the next key from Z_MAX. If it lagged behind the rows written, a later
    // insert by the app would collide with an existing Z_PK.
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'Asset'"), videoAsset->id_local);
}

// A video is one asset: it is linked to the keywords of its own version (not of another version),
// here a keyword no photo holds.
TEST_F(NewApplePhotosAssetTasks, AVideoTakesItsOwnVersionsKeywords) {
    auto video = std::make_shared<FakeVideo>("VID");
    video->_videoPath = writeFile(folder.path() / "source" / "clip.mov", 77);
    reader->_videos.push_back(video);
    // The copy is listed first, so taking whichever version comes first would link K2. The version
    // made with `true` is the one whose keywords count.
    reader->_videoVersions.push_back(std::make_shared<FakeVideoVersion>("VV-COPY", "VID", false));
    reader->_videoVersions.push_back(std::make_shared<FakeVideoVersion>("VV", "VID", true));
    reader->videoVersionKeywords["VV-COPY"] = {keyword("K2", "Copy only")};
    reader->videoVersionKeywords["VV"] = {keyword("K1", "Travel")};
    // Both keywords are registered. A missing link to K2 can therefore only come from the choice
    // of version, not from an unknown keyword.
    file<NewApplePhotosKeywordTask>(keyword("K1", "Travel"));
    file<NewApplePhotosKeywordTask>(keyword("K2", "Copy only"));
    generator().createEntity("VID", "destinations", "/Volumes/Disk/Clips/clip.mov");
    auto videoTask = asset(video, false);
    run();

    ASSERT_TRUE(videoTask->result && videoTask->result->success());
    const auto attributes = generator().entity("VID", "ZEXTENDEDATTRIBUTES");
    const auto travel = generator().entity("K1", "ZKEYWORD");
    ASSERT_TRUE(attributes && travel);
    // The link uses the key of the attributes row, not that of the asset; the two are separate
    // identities and needn't be equal.
    EXPECT_EQ(describe(rows("SELECT Z_1ASSETATTRIBUTES, Z_40KEYWORDS FROM Z_1KEYWORDS")),
              describe(std::vector<Values>{{value(attributes->id_local), value(travel->id_local)}}));
    // The keyword badge of the asset.
    EXPECT_EQ(integer("SELECT ZPACKEDBADGEATTRIBUTES & 1 FROM ZASSET"), 1);
}

TEST_F(NewApplePhotosAssetTasks, DerivedValuesFollowTheirSource) {
    struct Case {
        std::string name;
        std::string file;
        bool raw;
        bool keywords;
        // Degrees map to orientation codes: none gives 1, 90 gives 6, 180 gives 3 and 270 gives 8,
        // unless adjustments reset the result to 1.
        std::optional<std::int64_t> rotation;
        std::shared_ptr<FakeAdjustmentStack> adjustments;
        bool embed;
        std::string destination;
        // Expected:
        std::int64_t badge;
        std::int64_t orientation;
        std::int64_t hasAdjustments;
        // The type follows the extension of the master's file, in either case of letters: "a.DNG"
        // is recognised as readily as "b.nef". An unknown extension such as "xyz" falls back to
        // JPEG.
        std::string type;
        std::string directory;
        std::int64_t savedType;
    };
    // The two adjusted cases both start from rotation 90, which alone would give 6. They expect 1,
    // the first through edits and the second through geometry alone, and only the first sets
    // ZHASADJUSTMENTS. The "é" case checks that a folder name outside ASCII passes unchanged.
    const std::vector<Case> cases{
        {"raw with keywords", "a.DNG", true, true, std::nullopt, nullptr, true, "/d/A/A1.dng", 7, 1, 0,
         "com.adobe.raw-image", "A", 3},
        {"raw without keywords", "b.nef", true, false, 180, nullptr, true, "/d/0/0b.nef", 6, 3, 0,
         "com.nikon.raw-image", "0", 3},
        {"keywords, not raw", "c.heic", false, true, 270, nullptr, false, "/Volumes/Disk/P/c.heic", 1, 8, 0,
         "public.heic", "/Volumes/Disk/P", 10},
        {"edited keeps the master's type", "d.heic", false, false, 90, stack(true, false), true,
         "/d/C/Cd.heic", 0, 1, 1, "public.heic", "C", 3},
        {"reshaped without edits", "e.jpg", false, false, 90, stack(false, true), true, "/d/E/E.jpg", 0, 1, 0,
         "public.jpeg", "E", 3},
        {"type the table does not know", "f.xyz", false, false, std::nullopt, nullptr, true, "/d/é/é.xyz", 0,
         1, 0, "public.jpeg", "é", 3},
    };
    // One keyword serves all cases, since it only has to be registered once to be linked by
    // several assets.
    file<NewApplePhotosKeywordTask>(keyword("K", "Kept"));
    std::vector<std::shared_ptr<Recorded>> tasks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // The index makes each uuid unique, and the tasks are collected in the same order, so that
        // after the single run() case i, task i and uuid "V" plus i belong together.
        auto [master, version] = photo("V" + std::to_string(i), c.file, 1, c.destination);
        master->_isTrulyRaw = c.raw;
        master->_rotation = c.rotation;
        version->_adjustments = c.adjustments;
        if (c.keywords)
            reader->photoKeywords[version->uuid()] = {keyword("K", "Kept")};
        tasks.push_back(asset(version, c.embed));
    }
    run();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(tasks[i]->result->success()) << c.name;
        const auto entity = generator().entity("V" + std::to_string(i), "ZASSET");
        ASSERT_TRUE(entity) << c.name;
        EXPECT_EQ(describe(rows(
                      "SELECT ZPACKEDBADGEATTRIBUTES, ZORIENTATION, ZHASADJUSTMENTS, ZUNIFORMTYPEIDENTIFIER, "
                      "ZDIRECTORY, ZSAVEDASSETTYPE FROM ZASSET WHERE Z_PK = ?",
                      {entity->id_local})),
                  describe(std::vector<Values>{{value(c.badge), value(c.orientation), value(c.hasAdjustments),
                                                text(c.type), text(c.directory), value(c.savedType)}}))
            << c.name;
    }
}

TEST_F(NewApplePhotosAssetTasks, AnEditedPhotoGetsItsEditRecord) {
    auto [edited, editedVersion] = photo("E", "e.jpg");
    editedVersion->_adjustments = stack(true, false);
    // The half second has to survive: the edit record below expects the timestamp 650000000.5 as a
    // real number.
    editedVersion->_lastEdited = at(650'000'000.5);
    // For a photo "Untitled" counts as no title, so the title of the metadata is used. The plain
    // photo has the same name and no metadata, and gets NULL. A video, in contrast, keeps the
    // name.
    editedVersion->_versionName = "Untitled";
    editedVersion->metadata = std::make_shared<FakeMetadataRecord>([](MetaContainer& container) {
        container.title = "From the metadata";
        container.exif = EXIF{};
        // The magnitude and the reference letter are set apart. The writer has to join them again
        // into one signed number, so 48.85 with "S" is stored as -48.85.
        container.exif->gps.setLatitude(48.85, "S");
        container.exif->gps.setLongitude(2.35, std::nullopt);
        // The writer turns the enum back into its EXIF number: Other becomes 255, the code the
        // reader's metadata test maps to Other. A fired flash becomes 1.
        container.exif->exposure.meteringMode = EXIFMeteringMode::Other;
        container.exif->exposure.ISO = 400;
        container.exif->flash.exifFired = true;
    });
    // This second photo has no edits. It shows that an edit record and the link to it belong to
    // edited photos only.
    auto [plain, plainVersion] = photo("P", "p.jpg");
    plainVersion->_versionName = "Untitled";
    asset(editedVersion);
    asset(plainVersion);
    run();

    const auto key = generator().entity("E", "ZEXTENDEDATTRIBUTES");
    const auto adjustment = generator().entity("E", "ZUNMANAGEDADJUSTMENT");
    ASSERT_TRUE(key && adjustment);
    // The edit record points to the attributes row through ZASSETATTRIBUTES, not to the asset. The
    // next check covers the link back, so both ends have to agree. The table is read without a
    // filter, so a record for the plain photo would fail here too.
    EXPECT_EQ(
        describe(rows("SELECT Z_PK, Z_ENT, Z_OPT, ZADJUSTMENTBASEIMAGEFORMAT, ZADJUSTMENTRENDERTYPES, "
                      "ZASSETATTRIBUTES, ZADJUSTMENTTIMESTAMP, ZADJUSTMENTFORMATIDENTIFIER, "
                      "ZADJUSTMENTFORMATVERSION, ZEDITORLOCALIZEDNAME, ZUUID FROM ZUNMANAGEDADJUSTMENT")),
        describe(
            std::vector<Values>{{value(adjustment->id_local), value(59), value(2), value(0), value(0),
                                 value(key->id_local), DatabaseValue(650'000'000.5), text("com.apple.photo"),
                                 text("1.5"), text("com.apple.Photos"), text(adjustment->uuid)}}));
    EXPECT_EQ(
        describe(rows("SELECT ZUNMANAGEDADJUSTMENT, ZTITLE FROM ZADDITIONALASSETATTRIBUTES ORDER BY Z_PK")),
        describe(std::vector<Values>{{value(adjustment->id_local), text("From the metadata")},
                                     {DatabaseValue(), DatabaseValue()}}));
    // A south latitude is negative, a longitude without reference kept; the place is on both rows.
    const auto place = rows("SELECT a.ZLATITUDE, a.ZLONGITUDE, e.ZLATITUDE, e.ZLONGITUDE, e.ZMETERINGMODE, "
                            "e.ZISO, e.ZFLASHFIRED FROM ZASSET a JOIN ZEXTENDEDATTRIBUTES e ON e.Z_PK = "
                            "a.ZEXTENDEDATTRIBUTES WHERE a.ZUUID = ?",
                            {generator().entity("E", "ZASSET")->uuid});
    // The lines below index the first row, so the test must stop here if the join found nothing.
    ASSERT_EQ(place.size(), 1u);
    // std::get throws when the cell holds anything but a real number, so a NULL place fails the
    // test as well. The tolerance allows for coordinates that were rounded on the way to the
    // column.
    EXPECT_NEAR(std::get<double>(place[0][0].storage()), -48.85, 1e-4);
    EXPECT_NEAR(std::get<double>(place[0][1].storage()), 2.35, 1e-4);
    EXPECT_NEAR(std::get<double>(place[0][2].storage()), -48.85, 1e-4);
    EXPECT_NEAR(std::get<double>(place[0][3].storage()), 2.35, 1e-4);
    EXPECT_EQ(place[0][4], value(255));
    EXPECT_EQ(place[0][5], value(400));
    EXPECT_EQ(place[0][6], value(1));
}

TEST_F(NewApplePhotosAssetTasks, AnAssetThatCannotBeGatheredWritesNothing) {
    auto [unknown, unknownVersion] = photo("U", "u.jpg");
    // The version stays in the reader while its master disappears, so the lookup by the master's
    // uuid finds nothing.
    reader->_masters.erase(std::find(reader->_masters.begin(), reader->_masters.end(), unknown));
    auto [pathless, pathlessVersion] = photo("N", "n.jpg");
    // The master is still known here but no longer names a file.
    pathless->_masterPath.reset();
    // This version has no "destinations" identity, and it shares the master that has just lost its
    // path.
    auto undestined = std::make_shared<PhotoVersion>("D", pathless->uuid());
    reader->_versions.push_back(undestined);
    auto album = std::make_shared<FakeOrganizable>("A", std::nullopt, "Album");
    std::vector<std::shared_ptr<Recorded>> failing{asset(unknownVersion), asset(pathlessVersion),
                                                   asset(undestined)};
    // An object that is no asset at all is not a failure: its task succeeds, writes nothing and
    // reports no master count.
    auto other = asset(album);
    run();
    for (const auto& task : failing) {
        EXPECT_FALSE(task->result->success());
        // The failure is a returned result, not an exception, and it carries the name of the inner
        // creation step instead of the class that was filed.
        EXPECT_EQ(task->result->failedTaskName(), "NewApplePhotosMasterCreationTask");
        EXPECT_EQ(task->result->failureReason(), new_apple_photos_task::nothingWrittenReason);
    }
    EXPECT_TRUE(other->result->success());
    EXPECT_FALSE(other->result->masterIncrement());
    EXPECT_EQ(integer("SELECT count(*) FROM ZASSET"), 0);
    EXPECT_EQ(integer("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES"), 0);
    // The identity has to go as well. If it stayed, later tasks that look up the asset by uuid
    // would get the key of a row that was never written.
    EXPECT_EQ(generator().entityCount("ZASSET"), 0u);
}

TEST_F(NewApplePhotosAssetTasks, AFailingAssetIsRolledBackAndTheNextIsWritten) {
    auto first = photo("A1", "1.jpg").second;
    auto second = photo("A2", "2.jpg").second;
    // The edits give the second asset a third kind of row, so the rollback has more to undo than
    // the attribute rows.
    second->_adjustments = stack(true, false);
    auto third = photo("A3", "3.jpg").second;
    asset(first);
    // The second asset's Z_PK (2) is taken: its ZASSET insert fails after its attribute rows.
    sql("INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT, ZUUID) VALUES (2, 3, 1, 'PLANTED');");
    // Keys are given out in the order the assets are taken: the first asset gets 1 and this one
    // gets 2, which the planted row already holds.
    auto failing = asset(second);
    asset(third);
    run();
    // A database error is thrown out of the task, unlike the refusal of an asset that can't be
    // gathered, and the recorded message shows that it was the key collision that stopped it.
    EXPECT_FALSE(failing->succeeded());
    EXPECT_NE(failing->thrown.value_or("").find("UNIQUE constraint failed"), std::string::npos);
    for (const auto* category : {"ZASSET", "ZEXTENDEDATTRIBUTES", "ZUNMANAGEDADJUSTMENT"})
        EXPECT_FALSE(generator().entity("A2", category)) << category;
    // The planted row was inserted outside the failing task, so the rollback must leave it alone.
    // The third asset comes after it: one failure doesn't stop the tasks that follow.
    EXPECT_EQ(describe(rows("SELECT ZUUID FROM ZASSET ORDER BY Z_PK")),
              describe(std::vector<Values>{{text(generator().entity("A1", "ZASSET")->uuid)},
                                           {text("PLANTED")},
                                           {text(generator().entity("A3", "ZASSET")->uuid)}}));
    // The second asset's attributes row went in before its ZASSET insert failed. Only a rollback
    // of the whole task, not of the last statement, removes it.
    EXPECT_EQ(describe(rows("SELECT ZASSET FROM ZADDITIONALASSETATTRIBUTES ORDER BY Z_PK")),
              describe(std::vector<Values>{{value(generator().entity("A1", "ZASSET")->id_local)},
                                           {value(generator().entity("A3", "ZASSET")->id_local)}}));
    EXPECT_EQ(integer("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT"), 0);
}

// MARK: Internal resources and bookmarks

class NewApplePhotosResourceTasks : public NewApplePhotosAssetTasks {
protected:
    // File the asset task of the same object first: the resources belong to a ZASSET row, and
    // without its identity nothing is written. `bookmark` asks for the bookmark and volume of a
    // referenced master.
    std::shared_ptr<Recorded> resources(std::shared_ptr<const CatalogObject> object, bool bookmark) {
        return file<NewApplePhotosInternalResAndBookmarkTask>(std::move(object), bookmark, provider);
    }
    // recipe, type, version, subtype, key data, width, height, orientation, length, compact type,
    // bookmark, volume; by recipe.
    std::string resourcesOf(const std::string& uuid) {
        // In SQLite hex() of NULL is an empty string, so nullif turns it back into NULL and a
        // missing key reads as NULL in the expected text. The order by recipe keeps that text
        // stable.
        return describe(
            rows("SELECT ZRECIPEID, ZRESOURCETYPE, ZVERSION, ZDATASTORESUBTYPE, "
                 "nullif(hex(ZDATASTOREKEYDATA), ''), ZUNORIENTEDWIDTH, ZUNORIENTEDHEIGHT, ZORIENTATION, "
                 "ZDATALENGTH, ZCOMPACTUTI, ZFILESYSTEMBOOKMARK, ZFILESYSTEMVOLUME, Z_ENT, ZFILEID, "
                 "ZLOCALAVAILABILITY FROM ZINTERNALRESOURCE WHERE ZASSET = ? ORDER BY ZRECIPEID",
                 {generator().entity(uuid, "ZASSET")->id_local}));
    }
    FakeVolumeProvider provider;
};

TEST_F(NewApplePhotosResourceTasks, EachAssetGetsTheResourcesOfItsKind) {
    auto [master, photoVersion] = photo("P", "p.jpg", 500, "/lib/originals/4/4A.jpg");
    // Only the master resource keeps the rotation: recipe 0 has orientation 6 in the rows below,
    // while the derivatives have 1.
    master->_rotation = 90;
    auto [upper, upperVersion] = photo("U", "u.JPG", 600, "/lib/originals/5/5A.JPG");
    auto [edited, editedVersion] = photo("E", "e.heic", 700, "/lib/originals/6/6A.heic");
    editedVersion->_adjustments = stack(true, false);
    auto video = std::make_shared<FakeVideo>("VID");
    video->_videoPath = writeFile(folder.path() / "source" / "clip.mp4", 77);
    // The recorded size differs from the 77 bytes on disk on purpose. The resources expect 88, so
    // the recorded size takes precedence over the file's.
    video->_fileSize = 88;
    generator().createEntity("VID", "destinations", "/lib/originals/7/7A.mp4");
    for (const auto& object : std::vector<std::shared_ptr<const CatalogObject>>{photoVersion, upperVersion,
                                                                                editedVersion, video}) {
        // The order matters: the resource task needs the ZASSET identity that the asset task
        // leaves behind.
        asset(object);
        resources(object, false);
    }
    run();
    // The cast picks out the recording tasks and skips tasks of other kinds the coordinator may
    // hold. Checking success first makes a failed task show by its description, and not just as
    // missing rows.
    for (const auto& task : coordinator->coreTasks()) {
        if (auto recorded = std::dynamic_pointer_cast<Recorded>(task)) {
            EXPECT_TRUE(recorded->result->success()) << recorded->description();
        }
    }
    // A known extension gives the master its type and store key; a copy in the library has neither
    // bookmark nor volume.
    EXPECT_EQ(resourcesOf("P"),
              "{0, 0, 0, 1, \"030000008000\", 4032, 3024, 6, 500, \"1\", NULL, NULL, 39, -1, 1, }\n"
              "{65739, 0, 0, 1, NULL, 4032, 3024, 1, 500, \"1\", NULL, NULL, 39, -1, 1, }\n"
              "{65747, 0, 3, 0, \"030C220D9000\", 4032, 3024, 1, 0, \"1\", NULL, NULL, 39, -1, 1, }\n");
    // The table is keyed by lower-case extensions: "JPG" finds no entry.
    EXPECT_EQ(rows("SELECT ZRESOURCETYPE, ZDATASTOREKEYDATA FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 0 AND "
                   "ZASSET = ?",
                   {generator().entity("U", "ZASSET")->id_local}),
              (std::vector<Values>{{value(0), DatabaseValue()}}));
    // Edits add a fourth resource, recipe 65938 with version 2, to the three of a plain photo. The
    // HEIC master has compact type 3, while the derivatives keep 1. Recipe 65747 has length 0, the
    // others the master's 700 bytes.
    EXPECT_EQ(resourcesOf("E"),
              "{0, 0, 0, 1, \"030000008001\", 4032, 3024, 1, 700, \"3\", NULL, NULL, 39, -1, 1, }\n"
              "{65739, 0, 0, 1, NULL, 4032, 3024, 1, 700, \"1\", NULL, NULL, 39, -1, 1, }\n"
              "{65747, 0, 3, 0, \"030C220D9000\", 4032, 3024, 1, 0, \"1\", NULL, NULL, 39, -1, 1, }\n"
              "{65938, 0, 2, 1, \"030822198000\", 4032, 3024, 1, 700, \"1\", NULL, NULL, 39, -1, 1, }\n");
    // A video has recipe 65741 in addition to the three that photos have too. Its width and height
    // are NULL because the fake video was given none, and its master row has no compact type.
    EXPECT_EQ(resourcesOf("VID"),
              "{0, 1, 0, 1, \"03100000000C\", NULL, NULL, 1, 88, NULL, NULL, NULL, 39, -1, 1, }\n"
              "{65739, 0, 0, 1, NULL, NULL, NULL, 1, 88, \"1\", NULL, NULL, 39, -1, 1, }\n"
              "{65741, 0, 0, 4, \"0300C20C9000\", NULL, NULL, 1, 88, \"1\", NULL, NULL, 39, -1, 1, }\n"
              "{65747, 0, 3, 0, \"030C220D9000\", NULL, NULL, 1, 0, \"1\", NULL, NULL, 39, -1, 1, }\n");
    EXPECT_EQ(integer("SELECT count(*) FROM ZFILESYSTEMBOOKMARK"), 0);
    // The tasks add several resources per asset, so Z_MAX must follow the highest key and not the
    // number of assets.
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'InternalResource'"),
              integer("SELECT max(Z_PK) FROM ZINTERNALRESOURCE"));
}

TEST_F(NewApplePhotosResourceTasks, AReferencedMasterGetsItsVolumeAndBookmark) {
    // The first path lies below both mount points, "/" and "/media/u/Disk". The check on the
    // volume's name further down expects "Disk", so the closer mount point has to win.
    provider.volumes = {
        FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
        FakeVolumeProvider::volume("/media/u/Disk", "Disk", "5C1F0A52-3B7E-4D4B-9E61-0F1D2A3B4C5D")};
    const std::string onDisk = "/media/u/Disk/Trips/2019-10/IMG_1.JPG";
    const std::string onRoot = "/home/u/Pictures/IMG_2.jpg";
    // Neither path needs to exist on the machine that runs the test: the fake provider answers for
    // them.
    provider.existingFiles = {onDisk, onRoot};
    auto disk = CatalogVolume::make(onDisk, true, provider);
    auto root = CatalogVolume::make(onRoot, true, provider);
    ASSERT_TRUE(disk && root);
    // The volumes are filed ahead of the resources, because a master resource refers to its
    // volume's row by key.
    file<NewApplePhotosVolumeTask>(*disk);
    file<NewApplePhotosVolumeTask>(*root);
    // The source file is r1.jpg in the test folder, while the destination is the path on the disk.
    // The bookmark is expected to name IMG_1.JPG, so it describes the destination.
    auto first = photo("R1", "r1.jpg", 10, onDisk).second;
    auto second = photo("R2", "r2.jpg", 20, onRoot).second;
    asset(first, false);
    asset(second, false);
    auto task = resources(first, true);
    resources(second, true);
    run();
    ASSERT_TRUE(task->result->success());
    // The inner joins do part of the checking: a master without a bookmark, a volume or an asset
    // drops out, and the count of two below fails.
    const auto masters =
        rows("SELECT r.ZFILESYSTEMBOOKMARK, r.ZFILESYSTEMVOLUME, r.ZDATASTOREKEYDATA, b.Z_PK, "
             "b.Z_ENT, b.Z_OPT, b.ZRESOURCE, r.Z_PK, b.ZPATHRELATIVETOVOLUME, b.ZBOOKMARKDATA, "
             "v.ZNAME, a.ZSAVEDASSETTYPE, a.ZDIRECTORY FROM ZINTERNALRESOURCE r "
             "JOIN ZFILESYSTEMBOOKMARK b ON b.ZRESOURCE = r.Z_PK "
             "JOIN ZFILESYSTEMVOLUME v ON v.Z_PK = r.ZFILESYSTEMVOLUME "
             "JOIN ZASSET a ON a.Z_PK = r.ZASSET WHERE r.ZRECIPEID = 0 ORDER BY r.Z_PK");
    ASSERT_EQ(masters.size(), 2u) << describe(masters);
    // Columns 0 and 3 check the link from the resource to its bookmark, 6 and 7 the link back. The
    // store key is NULL although "jpg" is a known extension, because a referenced master isn't
    // kept in the library's store. The bookmark has no binary data and relies on its relative
    // path. Saved type 10 marks a referenced asset.
    for (const auto& row : masters) {
        EXPECT_EQ(row[0], row[3]);
        EXPECT_TRUE(row[2].isNull());
        EXPECT_EQ(row[4], value(25));
        EXPECT_EQ(row[5], value(1));
        EXPECT_EQ(row[6], row[7]);
        EXPECT_TRUE(row[9].isNull());
        EXPECT_EQ(row[11], value(10));
    }
    // The mount point is cut off the front: "/media/u/Disk/Trips/2019-10/IMG_1.JPG" without
    // "/media/u/Disk" leaves a path that still begins with a slash. ZDIRECTORY keeps the full
    // path.
    EXPECT_EQ(masters[0][8], text("/Trips/2019-10/IMG_1.JPG"));
    EXPECT_EQ(masters[0][10], text("Disk"));
    EXPECT_EQ(masters[0][12], text("/media/u/Disk/Trips/2019-10"));
    // On the start-up volume the path has no leading "/".
    EXPECT_EQ(masters[1][8], text("home/u/Pictures/IMG_2.jpg"));
    // The derivatives have neither.
    EXPECT_EQ(
        integer("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID <> 0 AND (ZFILESYSTEMBOOKMARK IS "
                "NOT NULL OR ZFILESYSTEMVOLUME IS NOT NULL)"),
        0);
}

TEST_F(NewApplePhotosResourceTasks, ALibraryWithTypeRowsGetsOneRowPerType) {
    // Libraries before 13 keep a table of types, linked from the resources.
    sql("CREATE TABLE ZUNIFORMTYPEIDENTIFIER (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
        "ZCONFORMSTOIMAGE INTEGER, ZCONFORMSTOMOVIE INTEGER, ZCONFORMSTORAWIMAGE INTEGER, ZIDENTIFIER "
        "VARCHAR);"
        "ALTER TABLE ZINTERNALRESOURCE ADD COLUMN ZUNIFORMTYPEIDENTIFIER INTEGER;");
    // Two JPEG photos are used so that the second has to find the type row the first one made
    // instead of adding another.
    auto first = photo("J1", "1.jpg", 5, "/lib/originals/1/1.jpg").second;
    auto second = photo("J2", "2.jpg", 5, "/lib/originals/2/2.jpg").second;
    auto [rawMaster, raw] = photo("R", "r.cr2", 5, "/lib/originals/3/3.cr2");
    rawMaster->_isTrulyRaw = true;
    auto video = std::make_shared<FakeVideo>("VID");
    video->_videoPath = writeFile(folder.path() / "source" / "clip.mov", 7);
    generator().createEntity("VID", "destinations", "/lib/originals/4/4.mov");
    for (const auto& object : std::vector<std::shared_ptr<const CatalogObject>>{first, second, raw, video}) {
        asset(object);
        resources(object, false);
    }
    run();
    // The rows stand in the order of first use: JPEG from the first photo, then raw, then movie.
    // Four assets and all their derivatives share these three rows. A raw type conforms to both
    // image and raw image, a movie to neither.
    EXPECT_EQ(describe(rows("SELECT ZIDENTIFIER, Z_ENT, Z_OPT, ZCONFORMSTOIMAGE, ZCONFORMSTOMOVIE, "
                            "ZCONFORMSTORAWIMAGE FROM ZUNIFORMTYPEIDENTIFIER ORDER BY Z_PK")),
              describe(std::vector<Values>{
                  {text("public.jpeg"), value(35), value(2), value(1), value(0), value(0)},
                  {text("com.canon.cr2-raw-image"), value(35), value(2), value(1), value(0), value(1)},
                  {text("com.apple.quicktime-movie"), value(35), value(2), value(0), value(1), value(0)}}));
    // Each master resource names its own type, each derivative the JPEG one.
    EXPECT_EQ(
        describe(rows("SELECT t.ZIDENTIFIER, count(*) FROM ZINTERNALRESOURCE r JOIN ZUNIFORMTYPEIDENTIFIER t "
                      "ON t.Z_PK = r.ZUNIFORMTYPEIDENTIFIER WHERE r.ZRECIPEID = 0 GROUP BY 1 ORDER BY 1")),
        describe(std::vector<Values>{{text("com.apple.quicktime-movie"), value(1)},
                                     {text("com.canon.cr2-raw-image"), value(1)},
                                     {text("public.jpeg"), value(2)}}));
    // The two counts agree only if no derivative lacks a type or names another one, including the
    // derivatives of the raw photo and the video.
    EXPECT_EQ(integer("SELECT count(*) FROM ZINTERNALRESOURCE r JOIN ZUNIFORMTYPEIDENTIFIER t ON t.Z_PK = "
                      "r.ZUNIFORMTYPEIDENTIFIER WHERE r.ZRECIPEID <> 0 AND t.ZIDENTIFIER = 'public.jpeg'"),
              integer("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID <> 0"));
}

TEST_F(NewApplePhotosResourceTasks, ResourcesOfAnAssetThatCannotBeGatheredAreNotWritten) {
    auto [unknown, unknownVersion] = photo("U", "u.jpg");
    reader->_masters.erase(std::find(reader->_masters.begin(), reader->_masters.end(), unknown));
    // This photo is complete in the reader and has a destination, but no asset task is filed for
    // it, so there is no ZASSET row its resources could belong to.
    auto noAsset = photo("N", "n.jpg").second;
    auto first = resources(unknownVersion, true);
    auto second = resources(noAsset, true);
    run();
    // Both kinds of failure are reported under the bookmark creation step, not under the class
    // that was filed.
    for (const auto& task : {first, second}) {
        EXPECT_FALSE(task->result->success());
        EXPECT_EQ(task->result->failedTaskName(), "NewApplePhotosBookmarkCreationTask");
    }
    EXPECT_EQ(integer("SELECT count(*) FROM ZINTERNALRESOURCE"), 0);
    EXPECT_EQ(integer("SELECT count(*) FROM ZFILESYSTEMBOOKMARK"), 0);
    // No bookmark identity may remain either, since its key would belong to no row.
    EXPECT_EQ(generator().entityCount("ZFILESYSTEMBOOKMARK"), 0u);
}

// MARK: Collections

TEST_F(NewApplePhotosAssetTasks, CollectionsHangBelowTheirParentsInTheTopLevelList) {
    auto [m1, v1] = photo("V1", "1.jpg");
    // The dates are chosen for the album's range. V3 is earlier than V1 although it comes later in
    // the album, and V5 is the earliest of all but has no row, so its 500000000 must not become
    // the start date.
    m1->_captureDate = at(650'000'000);
    auto [m3, v3] = photo("V3", "3.jpg");
    m3->_captureDate = at(600'000'000);
    auto [m4, v4] = photo("V4", "4.jpg");
    auto [m5, v5] = photo("V5", "5.jpg");
    m5->_captureDate = at(500'000'000);
    // The assets go first, because the album finds its members through the identities and rows
    // these tasks leave.
    asset(v1);
    asset(v3);
    asset(v4);
    // V5's asset identity is filed, as the passes file it, but its task never ran: no row.
    generator().createEntity("V5", "ZASSET");
    // The last argument is the place among the siblings: 3 here and 5 for the album arrive in
    // Z_FOK_PARENTFOLDER, while the 9 of the project is not written.
    auto folder = std::make_shared<FakeFolder>("F", std::nullopt, "Trips", 3);
    auto project = std::make_shared<FakeProject>("P", std::nullopt, "Project", 9);
    // A member's order key is its place in the full list times 1024. V1 is second and gets 2048,
    // V3 fourth with 4096, V4 fifth with 5120. The numbers aren't closed up when a member is left
    // out.
    auto album = std::make_shared<FakeAlbum>("A", "F", "Paris", 5);
    // V2 has no asset; V4 has no capture date; V5 has an identity and no row, and is first.
    album->members = {"V5", "V1", "V2", "V3", "V4"};
    auto empty = std::make_shared<FakeAlbum>("B", "P", "Empty");
    auto orphan = std::make_shared<FakeFolder>("G", "NOT-WRITTEN", "Orphan");
    // Parents are filed before their children, since a child takes the key of a parent that has
    // already been written.
    auto folderTask = file<NewApplePhotosCollectionTask>(folder);
    file<NewApplePhotosCollectionTask>(project);
    // The two flags choose the counter: the first makes the task count as an album, the second as
    // an extra album. With neither, as for the folder, the task adds nothing to the album count.
    auto albumTask = file<NewApplePhotosCollectionTask>(album, true, false);
    auto extraTask = file<NewApplePhotosCollectionTask>(empty, false, true);
    file<NewApplePhotosCollectionTask>(orphan);
    auto neither = file<NewApplePhotosCollectionTask>(std::make_shared<FakeVideo>("X"));
    run();

    EXPECT_EQ(albumTask->result->albumIncrement(), 1);
    EXPECT_EQ(albumTask->result->extraAlbumIncrement(), 0);
    EXPECT_EQ(extraTask->result->extraAlbumIncrement(), 1);
    EXPECT_EQ(folderTask->result->albumIncrement(), 0);
    // An object of another kind gets an entity and no row.
    EXPECT_TRUE(neither->result->success());
    EXPECT_TRUE(generator().entity("X", "ZGENERICALBUM"));

    const auto pk = [&](const std::string& uuid) {
        return generator().entity(uuid, "ZGENERICALBUM")->id_local;
    };
    const auto assetPk = [&](const std::string& uuid) {
        return generator().entity(uuid, "ZASSET")->id_local;
    };
    // Only keys above 45 are read, which leaves out the template's own rows. Paris lists five
    // members, of which V1, V3 and V4 have rows, so the count is 3. V1 is the key asset because
    // V5, listed first, has none. The dates run from V3's 600000000 to V1's 650000000, and the
    // undated V4 doesn't affect them. Parent 1 is the root folder.
    EXPECT_EQ(
        describe(rows("SELECT ZTITLE, Z_ENT, Z_OPT, ZKIND, ZPARENTFOLDER, Z_FOK_PARENTFOLDER, ZCACHEDCOUNT, "
                      "ZCACHEDPHOTOSCOUNT, ZCACHEDVIDEOSCOUNT, ZKEYASSET, ZSTARTDATE, ZENDDATE, "
                      "ZPENDINGITEMSTYPE, ZCUSTOMSORTASCENDING FROM ZGENERICALBUM WHERE Z_PK > 45 "
                      "ORDER BY Z_PK")),
        describe(std::vector<Values>{
            {text("Trips"), value(36), value(2), value(4000), value(1), value(3), DatabaseValue(),
             DatabaseValue(), value(0), DatabaseValue(), DatabaseValue(), DatabaseValue(), value(1),
             value(1)},
            // A project keeps no order among its siblings.
            {text("Project"), value(36), value(2), value(4000), value(1), DatabaseValue(), DatabaseValue(),
             DatabaseValue(), value(0), DatabaseValue(), DatabaseValue(), DatabaseValue(), value(1),
             value(1)},
            // Its counts, key asset and dates are those of the members written.
            {text("Paris"), value(28), value(2), value(2), value(pk("F")), value(5), value(3), value(3),
             value(0), value(assetPk("V1")), value(600'000'000), value(650'000'000), value(1), value(1)},
            {text("Empty"), value(28), value(2), value(2), value(pk("P")), DatabaseValue(), value(0),
             value(0), value(0), DatabaseValue(), DatabaseValue(), DatabaseValue(), value(1), value(1)},
            // A parent no earlier task wrote leaves the folder under the root.
            {text("Orphan"), value(36), value(2), value(4000), value(1), DatabaseValue(), DatabaseValue(),
             DatabaseValue(), value(0), DatabaseValue(), DatabaseValue(), DatabaseValue(), value(1),
             value(1)}}));
    // Every row joins the list of identifier 0 (Z_PK 4 in the template), ordered by its own key.
    EXPECT_EQ(describe(rows(
                  "SELECT Z_27ALBUMS, Z_2ALBUMLISTS, Z_FOK_27ALBUMS FROM Z_27ALBUMLISTS WHERE Z_27ALBUMS > "
                  "45 ORDER BY Z_27ALBUMS")),
              describe(std::vector<Values>{{value(pk("F")), value(4), value(pk("F") * 1024)},
                                           {value(pk("P")), value(4), value(pk("P") * 1024)},
                                           {value(pk("A")), value(4), value(pk("A") * 1024)},
                                           {value(pk("B")), value(4), value(pk("B") * 1024)},
                                           {value(pk("G")), value(4), value(pk("G") * 1024)}}));
    // The missing members keep their places: positions 2, 4 and 5; none joins an asset that is not
    // in the library.
    EXPECT_EQ(
        describe(rows("SELECT Z_28ALBUMS, Z_3ASSETS, Z_FOK_3ASSETS FROM Z_28ASSETS ORDER BY Z_FOK_3ASSETS")),
        describe(std::vector<Values>{{value(pk("A")), value(assetPk("V1")), value(2048)},
                                     {value(pk("A")), value(assetPk("V3")), value(4096)},
                                     {value(pk("A")), value(assetPk("V4")), value(5120)}}));
}

// An import session's row is written before its assets: at the end it counts the assets of the
// library that name it, its videos apart, and none of the photos whose rows were not written.
TEST_F(NewApplePhotosAssetTasks, ImportSessionsCountTheAssetsWrittenInThem) {
    // A photo names its session through its master, a video through this method, so the fake video
    // needs an override to belong to "S".
    struct SessionVideo : FakeVideo {
        using FakeVideo::FakeVideo;
        std::optional<std::string> importSessionUuid() const override { return "S"; }
    };
    auto session = std::make_shared<FakeSession>("S", at(700'000'000));
    auto other = std::make_shared<FakeSession>("T", at(710'000'000));
    // The sessions are filed before their assets, so the right counts can't be known yet when the
    // rows are inserted; they have to be filled in after the assets.
    file<NewApplePhotosImportSessionTask>(session);
    file<NewApplePhotosImportSessionTask>(other);
    auto [a, va] = photo("VA", "a.jpg");
    auto [b, vb] = photo("VB", "b.jpg");
    auto [c, vc] = photo("VC", "c.jpg");
    for (const auto& master : {a, b, c})
        master->_importUuid = "S";
    // All three masters are listed for the session, the unwritten one too. Counting this list
    // instead of the rows in the library would give three photos.
    reader->sessionMasters["S"] = {a, b, c};
    asset(va);
    asset(vc);
    // B's identity is filed, its task never runs.
    generator().createEntity("VB", "ZASSET");
    auto video = std::make_shared<SessionVideo>("VID");
    video->_videoPath = writeFile(folder.path() / "source" / "clip.mov", 7);
    reader->_videos.push_back(video);
    generator().createEntity("VID", "destinations", "/Volumes/Disk/clip.mov");
    asset(video, false);
    run();

    const auto counts = [&](const std::string& uuid) {
        return describe(rows("SELECT ZCACHEDCOUNT, ZCACHEDPHOTOSCOUNT, ZCACHEDVIDEOSCOUNT FROM ZGENERICALBUM "
                             "WHERE Z_PK = ?",
                             {value(generator().entity(uuid, "ZGENERICALBUM")->id_local)}));
    };
    // The total of 3 is made of VA, VC and the video; VB has an identity but no row and is left
    // out. A session without assets gets zeros, not NULL.
    EXPECT_EQ(counts("S"), describe({{value(3), value(2), value(1)}}));
    EXPECT_EQ(counts("T"), describe({{value(0), value(0), value(0)}}));
}

TEST_F(NewApplePhotosAssetTasks, CollectionTitlesStayData) {
    // The explicit length is needed: without it the string would end at the zero byte and hold
    // only "a".
    std::string nul("a\0b", 3);
    // Each title would break a different shortcut: using it as a path, splitting it at a slash,
    // cutting it to a fixed length, treating it as a C string, or pasting it into the SQL text.
    // All of them have to come back unchanged.
    const std::vector<std::string> titles{"../../x", "2019-10/11 Paris Clermont", std::string(300, 'n'), nul,
                                          "'); DROP TABLE ZASSET; --"};
    for (std::size_t i = 0; i < titles.size(); ++i)
        file<NewApplePhotosCollectionTask>(
            std::make_shared<FakeFolder>("T" + std::to_string(i), std::nullopt, titles[i]));
    run();
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(
            db->fetchValue<std::string>("SELECT ZTITLE FROM ZGENERICALBUM WHERE ZUUID = ?",
                                        {generator().entity("T" + std::to_string(i), "ZGENERICALBUM")->uuid}),
            titles[i]);
    // The last title holds a DROP statement; the table's survival shows that it was stored as a
    // value and not run.
    EXPECT_TRUE(db->tableExists("ZASSET"));
}

TEST_F(NewApplePhotosAssetTasks, WithoutARootFolderNoCollectionIsWritten) {
    // The root folder is recognised by kind 3999. Changing that kind leaves the row in place but
    // gives the task no root to hang the folder under.
    sql("UPDATE ZGENERICALBUM SET ZKIND = 3998 WHERE ZKIND = 3999;");
    auto task = file<NewApplePhotosCollectionTask>(std::make_shared<FakeFolder>("F", std::nullopt, "Trips"));
    run();
    EXPECT_FALSE(task->result->success());
    EXPECT_EQ(task->result->failedTaskName(), "NewApplePhotosCollectionCreationTask");
    EXPECT_EQ(task->result->failureReason(), new_apple_photos_task::nothingWrittenReason);
    // As with a failed asset, the identity is withdrawn, so a child filed later would not find a
    // parent that doesn't exist.
    EXPECT_FALSE(generator().entity("F", "ZGENERICALBUM"));
    EXPECT_EQ(integer("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = 'Trips'"), 0);
}

// MARK: Threads

TEST_F(NewApplePhotosAssetTasks, AssetTasksOnSeveralThreadsShareTheGenerator) {
    constexpr int threads = 4;
    constexpr int perThread = 20;
    std::vector<std::shared_ptr<PhotoVersion>> versions;
    for (int i = 0; i < threads * perThread; ++i) {
        auto [master, version] = photo("T" + std::to_string(i), std::to_string(i) + ".jpg", 5,
                                       "/dest/originals/A/A" + std::to_string(i) + ".jpg");
        // Each photo is dated one day, 86400 seconds, after the one before it, so the threads work
        // on differing dates.
        master->_captureDate = at(600'000'000 + 86'400.0 * i);
        // Every second photo is edited. With 20 photos per thread that makes 10 edit records in
        // each copy, the number checked at the end.
        if (i % 2)
            version->_adjustments = stack(true, false);
        versions.push_back(version);
    }
    // This test calls the tasks directly and never uses run(), so the source has to be read here
    // before any of them starts.
    ASSERT_TRUE(readSource(coordinator));
    // One copy of the prepared library per thread; the generator and the context are shared.
    std::vector<fs::path> copies;
    // The copies are made before any thread starts, so all of them begin from the same prepared
    // state. With a file each, the threads can't block one another in SQLite, and what remains
    // shared is what the test is about.
    for (int t = 0; t < threads; ++t) {
        copies.push_back(folder.path() / ("copy" + std::to_string(t) + ".sqlite"));
        fs::copy_file(*creator->databaseURL(), copies.back());
    }
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop changes it while the threads run. Everything
        // else is captured by reference, so the threads must be joined before these locals go out
        // of scope.
        workers.emplace_back([&, t] {
            Database copy(copies[t]);
            // As the writer's own connection: the triggers call the registered functions.
            copy.execute("PRAGMA trusted_schema = ON");
            // SQLite keeps such functions per connection, so each copy has to register them before
            // the first insert sets off a trigger.
            NewApplePhotosDatabaseTask::registerTriggerFunctions(copy);
            // The filings belong to one thread and carry over from task to task; they are not
            // shared with the other workers.
            TaskFilings filings;
            // The ranges don't overlap: thread 0 takes 0 to 19, thread 1 takes 20 to 39, and so
            // on, so each version is written exactly once.
            for (int i = t * perThread; i < (t + 1) * perThread; ++i) {
                NewApplePhotosMasterAndVersionTask task(versions[i], true);
                // Failures are only counted here and checked after the join, through an atomic
                // counter that the threads can increase together.
                if (!database_task_frame::run(task, copy, *context, *coordinator, filings)->success())
                    ++failures;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
    // A set drops duplicates, so its size equals the number of versions only if no key was given
    // out twice. The separate database files couldn't reveal that, since the same key in two
    // copies causes no conflict.
    std::set<std::int64_t> keys;
    for (const auto& version : versions) {
        const auto entity = generator().entity(version->uuid(), "ZASSET");
        ASSERT_TRUE(entity) << version->uuid();
        keys.insert(entity->id_local);
    }
    EXPECT_EQ(keys.size(), versions.size());
    for (int t = 0; t < threads; ++t) {
        Database copy(copies[t]);
        // Each copy must hold exactly its own thread's assets, which shows that no task wrote
        // through another thread's connection.
        EXPECT_EQ(copy.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET"), perThread);
        EXPECT_EQ(copy.fetchValue<std::int64_t>("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT"), perThread / 2);
    }
}

} // namespace
} // namespace quor

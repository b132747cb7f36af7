// Video masters and video versions of a generated Lightroom Classic catalog, row by row: paths, the
// file's kind, durations in both stored forms, capture and edit dates, the cropped size, flags and
// labels.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoReading.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quor;
using namespace quor::testing;
namespace lr = quor::lightroom_reader;

namespace {

// Fixture that pairs a generated catalog with a read context whose lookups are lambdas. A test
// writes rows through the catalog, then passes the context to the lr readers and checks what they
// return.
class LightroomVideoRows : public ::testing::Test {
protected:
    // Must stay declared before the catalog, whose file path is built from it. Members are
    // destroyed in reverse order, so the catalog also goes before the folder that holds it.
    TemporaryFolder folder{"lr-videos"};
    LightroomClassicCatalog catalog{folder.file("Videos.lrcat")};
    // The context shares this same object, so values that addFolders publishes after SetUp still
    // reach the readers.
    std::shared_ptr<LightroomCatalogMetadataValuesHelper> helper =
        std::make_shared<LightroomCatalogMetadataValuesHelper>();
    lr::VideoReadContext context;

    void SetUp() override {
        context.metadataHelper = helper;
        // Knows a single session. Any id but "5" gives no value, which stands for an import that
        // can't be resolved.
        context.importSessionUuid = [](const std::string& id) -> std::optional<std::string> {
            if (id == "5")
                return "5";
            return std::nullopt;
        };
        // Maps a catalog path to a local one by swapping the prefix:
        // "/Volumes/Disk/Videos/2020/clip.MOV" becomes "Disk/Videos/2020/clip.MOV" under the test
        // folder. Other volumes and missing files give no value.
        context.localRegularFile = [this](const std::string& path) -> std::optional<std::string> {
            // The catalog's Mac volume lies in the test folder here.
            const std::string prefix = "/Volumes/Disk";
            // A reverse search limited to position 0 can match only at the start, so this is a
            // prefix test.
            if (path.rfind(prefix, 0) != 0)
                return std::nullopt;
            const auto local = (folder.path() / "Disk").string() + path.substr(prefix.size());
            if (!std::filesystem::is_regular_file(local))
                return std::nullopt;
            return local;
        };
    }

    // Root 1 "/Volumes/Disk/Videos/" (relative path given), root 2 without relative path; folder 1
    // "2020/" under root 1, folder 2 "" under root 2.
    void addFolders() {
        catalog.addRootFolder(1, "/Volumes/Disk/Videos/", "Videos", "../Videos/");
        catalog.addRootFolder(2, "/Volumes/Disk/Other/", "Other", std::nullopt);
        catalog.addFolder(1, 1, "2020/");
        catalog.addFolder(2, 2, "");
        LightroomMetadataValues values;
        LightroomMetadataValues::RootFolders roots;
        LightroomMetadataValues::Folders folders;
        // The maps are filled from the stored rows through fromRow, keyed by id_local, so the
        // published values agree with what the catalog holds.
        catalog.db().forEachRow("SELECT * FROM AgLibraryRootFolder", {}, [&](const Row& row) {
            const auto root = AgLibraryRootFolder::fromRow(row);
            roots[root.id_local] = root;
        });
        catalog.db().forEachRow("SELECT * FROM AgLibraryFolder", {}, [&](const Row& row) {
            const auto folder = AgLibraryFolder::fromRow(row);
            folders[folder.id_local] = folder;
        });
        // The maps are moved into shared const objects here, so both loops must have finished.
        // Publishing comes last, once the values are complete.
        values._lrRootFolder = std::make_shared<const LightroomMetadataValues::RootFolders>(std::move(roots));
        values._lrFolders = std::make_shared<const LightroomMetadataValues::Folders>(std::move(folders));
        helper->publish(std::move(values));
    }

    // Runs the masters query and keeps the rows for which readVideoMaster returns a value, so the
    // size of the result counts accepted videos rather than rows.
    std::vector<LightroomVideoMasterDefinition> readMasters() {
        std::vector<LightroomVideoMasterDefinition> videos;
        catalog.db().forEachRow(lr::videosQuery, {}, [&](const Row& row) {
            if (auto video = lr::readVideoMaster(catalog.db(), row, context))
                videos.push_back(std::move(*video));
        });
        return videos;
    }
};

// Five video info rows yield three masters: one with full data, one with sparse data and one whose
// file lies in an unknown folder.
TEST_F(LightroomVideoRows, VideoMastersTakeTheirPathsKindDurationAndDates) {
    addFolders();
    catalog.addFile(1, 1, "clip", "MOV");
    catalog.addFile(2, 2, "other", "mp4");
    catalog.addFile(3, 77, "lost", "mov"); // its folder is unknown
    LightroomImageRow a;
    a.id = 10, a.uuid = "VID-A", a.rootFile = 1, a.fileFormat = "VIDEO", a.fileWidth = 1920,
    a.fileHeight = 1080;
    // The two capture times lie a day apart so that the expected date shows which of them was
    // used.
    a.captureTime = "2019-05-13T10:00:00";
    a.originalCaptureTime = "2019-05-12T10:00:00";
    a.rating = 4;
    LightroomImageRow b;
    // The copy name differs from the file's base name "other", so the name check below tells the
    // two sources apart.
    b.id = 11, b.uuid = "VID-B", b.rootFile = 2, b.fileFormat = "VIDEO", b.copyName = "Named";
    b.captureTime = "2019-05-13T10:00:00+02:00";
    LightroomImageRow c;
    c.id = 12, c.uuid = "VID-C", c.rootFile = 3, c.fileFormat = "VIDEO";
    LightroomImageRow copy;
    // Shares file 1 with image 10 and names it as its master, which is what makes this row a copy.
    copy.id = 13, copy.uuid = "VID-A-COPY", copy.rootFile = 1, copy.fileFormat = "VIDEO",
    copy.masterImage = 10;
    for (const auto& row : {a, b, c, copy})
        catalog.addImage(row);
    // The durations cover a plain number, a fraction stored as text and a fraction with a zero
    // denominator.
    catalog.addVideoInfo(1, 10, 12.5);
    catalog.addVideoInfo(2, 11, "1001/30");
    catalog.addVideoInfo(3, 12, "0/0");
    catalog.addVideoInfo(4, 13, 12.5);
    catalog.addVideoInfo(5, 99, 1.0); // its image row is gone
    // Session 5 is linked to image 10 alone, so the other videos are expected to have no import
    // session.
    catalog.addImport(5, "2020-01-01T10:00:00", std::nullopt);
    catalog.addImportImage(1, 10, 5);
    catalog.db().execute(
        "INSERT INTO AgLibraryIPTC (id_local, caption, copyright, image) VALUES (1, 'Beach', '(c) Me', 10)");
    // The directory has to exist first, because an ofstream creates no folders. The braces around
    // the stream close it, so all ten bytes are on disk before the masters are read.
    folder.makeDirectory("Disk/Videos/2020");
    { std::ofstream(folder.file("Disk/Videos/2020/clip.MOV")) << "0123456789"; }

    auto videos = readMasters();
    // Stops the test on a wrong count, before the lookups by uuid below, where at() would throw
    // for a missing key.
    ASSERT_EQ(videos.size(), 3u); // the copy is a version, the orphan row no video
    std::map<std::string, LightroomVideoMasterDefinition> byId;
    // Moving is only a cast here, and the map's pair builds its key before its value, so the uuid
    // is read while the video is still intact.
    for (auto& video : videos)
        byId.emplace(video.uuid(), std::move(video));

    const auto& clip = byId.at("VID-A");
    // Image 10 sets no copy name, so the name comes from the file's base name.
    EXPECT_EQ(clip.name(), std::optional<std::string>("clip"));
    // Joined from the root's absolute path, the folder's "2020/", the base name and the extension,
    // whose upper case is kept.
    EXPECT_EQ(clip.videoPath(), std::optional<std::string>("/Volumes/Disk/Videos/2020/clip.MOV"));
    // Same tail as the path above, but starting from the root's relative path "../Videos/". The
    // enclosing folder is expected without a trailing slash.
    EXPECT_EQ(clip.imagePath, std::optional<std::string>("../Videos/2020/clip.MOV"));
    EXPECT_EQ(clip.imageEnclosingFolderPath, std::optional<std::string>("../Videos/2020"));
    EXPECT_EQ(clip.fileName(), std::optional<std::string>("clip.MOV"));
    EXPECT_EQ(clip.videoFormat, VideoType::MOV);
    // The ten bytes written above, found through the localRegularFile lookup.
    EXPECT_EQ(clip.fileSize(), std::optional<std::int64_t>(10));
    EXPECT_EQ(clip.duration(), std::optional<double>(12.5));
    EXPECT_EQ(clip.importSessionUuid(), std::optional<std::string>("5"));
    // The original capture time's wall clock, read in UTC whatever this machine's zone.
    EXPECT_EQ(clip.captureDate(), Date::since1970(1557655200.0));
    EXPECT_EQ(clip.captureZoneOffset(), std::nullopt);
    EXPECT_EQ(clip.caption, std::optional<std::string>("Beach"));
    EXPECT_EQ(clip.copyright, std::optional<std::string>("(c) Me"));
    EXPECT_EQ(clip.metadata->rating(), std::optional<std::int64_t>(4));
    EXPECT_EQ(clip.pixelWidth(), std::optional<double>(1920));
    EXPECT_DOUBLE_EQ(clip.aspectRatio(), 1920.0 / 1080.0);
    EXPECT_EQ(clip.description(), "Video 'Optional(\"clip\")' : format=MOV uuid=VID-A");
    EXPECT_EQ(clip.digest(), CatalogVolume::md5Text("LightroomVideoDigestVID-A"));

    const auto& other = byId.at("VID-B");
    EXPECT_EQ(other.name(), std::optional<std::string>("Named"));
    // Root 2 was added without a relative path, so neither relative value can be formed.
    EXPECT_EQ(other.imagePath, std::nullopt);
    EXPECT_EQ(other.imageEnclosingFolderPath, std::nullopt);
    EXPECT_EQ(other.videoFormat, VideoType::MP4); // from the stored path, for want of a relative one
    EXPECT_EQ(other.fileSize(), std::nullopt);    // no file there
    // Guards the dereference on the next line. The text "1001/30" is divided out to about 33.37
    // seconds.
    ASSERT_TRUE(other.duration());
    EXPECT_DOUBLE_EQ(*other.duration(), 1001.0 / 30.0);
    // 10:00 at +02:00: the wall clock with its zone, the instant 08:00 UTC.
    EXPECT_EQ(other.captureDate(), Date::since1970(1557741600.0));
    EXPECT_EQ(other.captureZoneOffset(), 7200);
    // The wall clock minus its offset: 1557741600 - 7200 = 1557734400.
    EXPECT_EQ(other.captureInstant(), Date::since1970(1557734400.0));
    EXPECT_EQ(other.importSessionUuid(), std::nullopt);
    // This row sets no width or height, and the ratio is then expected to be 0.
    EXPECT_DOUBLE_EQ(other.aspectRatio(), 0);

    // An unknown folder doesn't drop the video: it is still returned, but without path, name or
    // known format. Its "0/0" duration gives no value.
    const auto& lost = byId.at("VID-C");
    EXPECT_EQ(lost.videoPath(), std::nullopt);
    EXPECT_EQ(lost.name(), std::nullopt);
    EXPECT_EQ(lost.videoFormat, VideoType::Unknown);
    EXPECT_EQ(lost.duration(), std::nullopt);
    EXPECT_EQ(lost.description(), "Video 'nil' : format=Unknown uuid=VID-C");
}

TEST(LightroomVideoValues, DurationsReadBothStoredForms) {
    Database db(Database::inMemoryPath);
    // The column has no declared type, so SQLite keeps each value in the form it was bound: 12.5
    // stays a number and "7.5" stays text.
    db.execute("CREATE TABLE t (d)");
    struct Case {
        DatabaseValue stored;
        std::optional<double> seconds;
    };
    // Numbers pass through, "90/3" is divided to 30 and text holding a plain number is parsed. A
    // zero denominator, unreadable text on either side of the slash and null give no duration.
    const Case cases[] = {{12.5, 12.5},          {3, 3.0},
                          {"90/3", 30.0},        {"7.5", 7.5},
                          {"1/0", std::nullopt}, {"abc", std::nullopt},
                          {"1/x", std::nullopt}, {nullptr, std::nullopt}};
    for (const Case& c : cases) {
        // Leaves one row in the table per case, so the select below sees only the current value.
        db.execute("DELETE FROM t");
        db.execute("INSERT INTO t VALUES (?)", {c.stored});
        db.forEachRow("SELECT d FROM t", {},
                      [&](const Row& row) { EXPECT_EQ(lr::videoDuration(row, "d"), c.seconds); });
    }
}

// Each case adds one image with its video info, reads it back as a version and compares it with
// the expected fields in the same table row.
TEST_F(LightroomVideoRows, VideoVersionsTakeCroppedSizeEditDateFlagAndLabel) {
    struct Case {
        std::string name;
        std::optional<std::pair<double, double>> cropped;
        double touchTime;
        double copyCreationTime;
        std::int64_t pick;
        std::string label;
        std::optional<double> width, height;
        std::optional<double> edited;
        PhotoStatusFlag flag;
        PhotoColorTag tag;
    };
    // The edit date is the touch time, or the copy creation time when the touch time is 0, or
    // absent when both are 0. Pick 1 means picked, -1 rejected, and 2 counts as no flag. "rED"
    // shows that labels match regardless of case.
    const Case cases[] = {
        {"cropped", std::pair{1280.0, 720.0}, 600000000.5, 0, 1, "Red", 1280, 720, 600000000.5,
         PhotoStatusFlag::picked, PhotoColorTag::red},
        {"uncropped", std::nullopt, 0, 600000000.5, -1, "rED", 1920, 1080, 600000000.5,
         PhotoStatusFlag::rejected, PhotoColorTag::red},
        {"untouched", std::nullopt, 0, 0, 2, "", 1920, 1080, std::nullopt, PhotoStatusFlag::none,
         PhotoColorTag::unset},
    };
    std::int64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LightroomImageRow row;
        row.id = id, row.uuid = "V-" + c.name, row.fileFormat = "VIDEO", row.fileWidth = 1920,
        row.fileHeight = 1080;
        row.touchTime = c.touchTime, row.copyCreationTime = c.copyCreationTime, row.pick = c.pick,
        row.colorLabels = c.label;
        row.copyName = c.name;
        catalog.addImage(row);
        catalog.addVideoInfo(id, id, 3.0);
        // Only the cropped case gets a develop settings row. The others have none and fall back to
        // the file's 1920 by 1080.
        if (c.cropped)
            catalog.db().execute("INSERT INTO Adobe_imageDevelopSettings (croppedWidth, croppedHeight, "
                                 "image) VALUES (?, ?, ?)",
                                 {c.cropped->first, c.cropped->second, id});
        // Tag 7 goes in before tag 3, and the check below expects that order, not a sorted one.
        catalog.db().execute("INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (?, 7), (?, 3)",
                             {id, id});
        std::optional<lr::VideoVersionRow> read;
        // The query text carries no filter of its own, so the condition is appended to pick out
        // this case's image among those left by earlier cases.
        catalog.db().forEachRow(
            std::string(lr::videoVersionsQuery) + " WHERE ai.id_local = ?", {id},
            [&](const Row& r) { read = lr::readVideoVersion(catalog.db(), r, id, "MASTER", context); });
        ASSERT_TRUE(read);
        const auto& version = read->version;
        EXPECT_EQ(version.masterUuid(), "MASTER");
        EXPECT_TRUE(version.isMasterVersion());
        EXPECT_EQ(version.versionName(), std::optional<std::string>(c.name));
        // The version's size follows the crop, 1280 by 720 in the first case, while the master's
        // file width checked below stays 1920.
        EXPECT_EQ(version.pixelWidth, c.width);
        EXPECT_EQ(version.pixelHeight, c.height);
        EXPECT_EQ(version.masterFileWidth, std::optional<double>(1920));
        EXPECT_DOUBLE_EQ(version.masterAspectRatio(), 1920.0 / 1080.0);
        EXPECT_EQ(version.rotation(), std::optional<std::int64_t>(0));
        EXPECT_EQ(version.flagStatus(), c.flag);
        EXPECT_EQ(version.colorTag(), c.tag);
        if (c.edited)
            EXPECT_EQ(version.lastEditedDate, Date::sinceReferenceDate(*c.edited));
        else
            EXPECT_EQ(version.lastEditedDate, std::nullopt);
        EXPECT_EQ(read->keywordTags, (std::vector<std::int64_t>{7, 3}));
        EXPECT_EQ(version.description(), "LightroomVideoVersion--1 " + c.name + " for master MASTER");
        // Rows of earlier cases stay in the catalog, so each case needs an id of its own.
        ++id;
    }
    // Built directly, without a catalog row, so no version name is set and the description shows
    // "?" instead. The digest depends on the version's uuid "abc" and not on the master's.
    LightroomVideoVersionDefinition unnamed("abc", "M");
    EXPECT_EQ(unnamed.description(), "LightroomVideoVersion--1 ? for master M");
    EXPECT_EQ(unnamed.digest(), CatalogVolume::md5Text("LightroomVersionDigestabc"));
}

} // namespace

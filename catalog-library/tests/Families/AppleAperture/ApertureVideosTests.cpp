// The Aperture video masters: the rows read into records (managed, referenced and broken videos,
// hostile paths refused), the cache and cancellation, sampling and photo streams, and the folders of
// the referenced videos; the video versions (columns, the master's path, preview paths confined to
// the package, metadata, the cache, cancellation and a failed read); the progress both reads publish.
// The real library holds no video.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

using Library = GeneratedLibrary;

// The text members are SQL fragments that videoSql pastes in unescaped, so a string carries its
// own single quotes and a missing value is the bare word NULL. A reference of 1 goes with a quoted
// volume uuid; the defaults describe a managed video.
struct VideoRow {
    std::int64_t id;
    std::string imagePath = "'2014/clip.mov'";
    int reference = 0;
    std::string volume = "NULL";
    std::string subtype = "'VIDST'";
};

// A video master (uuid "W<id>") and, unless told otherwise, its version (modelId 2000 + id, named
// "Clip <id>", 1920 x 1080 turned 90).
std::string videoSql(const VideoRow& v, bool withVersion = true) {
    // Everything a test later checks derives from the id: id 2 gives master 'W2' with imageDate
    // 200, and version 2002 with uuid 'WV2' and name 'Clip 2'. The creation date 7, the size 5000
    // and the duration 12.5 are the same for every row.
    const std::string id = std::to_string(v.id);
    std::string sql =
        "INSERT INTO RKMaster (modelId, uuid, name, type, subtype, imagePath, imageDate, "
        "fileCreationDate, importGroupUuid, fileSize, isTrulyRaw, fileIsReference, fileVolumeUuid, "
        "duration, isInTrash) VALUES (" +
        id + ", 'W" + id + "', 'Video " + id + "', 'VIDT', " + v.subtype + ", " + v.imagePath + ", " +
        std::to_string(100 * v.id) + ", 7, 'I1', 5000, 0, " + std::to_string(v.reference) + ", " + v.volume +
        ", 12.5, 0);";
    // The version follows its master in the same script, so UPDATE statements a test appends after
    // videoSql find both rows, the version under modelId 2000 + id.
    if (withVersion)
        sql += "INSERT INTO RKVersion (modelId, uuid, name, masterId, masterUuid, masterWidth, masterHeight, "
               "rotation, versionNumber, isOriginal, showInLibrary, isInTrash) VALUES (" +
               std::to_string(2000 + v.id) + ", 'WV" + id + "', 'Clip " + id + "', " + id + ", 'W" + id +
               "', 1920, 1080, 90, 1, 1, 1, 0);";
    return sql;
}

// Indexes the records by uuid so that the tests don't depend on the order of delivery. Entries of
// another type are skipped by the cast, and two records with one uuid would share an entry, so the
// size counts distinct uuids.
std::map<std::string, std::shared_ptr<ApertureVideoMasterDefinition>>
byUuid(const HasVideos::Videos& videos) {
    std::map<std::string, std::shared_ptr<ApertureVideoMasterDefinition>> map;
    for (const auto& video : videos)
        if (auto aperture = std::dynamic_pointer_cast<ApertureVideoMasterDefinition>(video))
            map[aperture->uuid()] = aperture;
    return map;
}

// Drops order and duplicates, for answers whose order a test doesn't want to fix.
std::set<std::string> asSet(const std::vector<std::string>& list) {
    return {list.begin(), list.end()};
}

TEST(ApertureRealVideos, TheRealLibraryHasNoVideo) {
    TestFolder folder;
    const fs::path package = copyRealLibrary(folder.path());
    const auto reader = makeReader(package, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_TRUE(reader->videos(nullptr).empty());
    EXPECT_TRUE(reader->videoIds().empty());
    EXPECT_TRUE(reader->videoFolders().empty());
    EXPECT_TRUE(reader->videoRootFolders().empty());
    // Without any video not even the Masters folder is listed; FoldersOfTheReferencedVideos shows
    // that folder in the list once the library holds a managed video.
    EXPECT_EQ(reader->videoRootFolderPaths(), std::vector<std::string>{});
}

// Rows 1, 2 and 8 are the ones that must become records. Row 3 has no path, row 4 names a volume
// that doesn't exist, row 5 is referenced but has no volume, row 6 climbs out of the package with
// "..", and row 7 has a harmless path on a volume whose name is itself "..".
TEST(ApertureVideos, ManagedReferencedAndBrokenVideos) {
    Library library;
    library.library(
        "INSERT INTO RKVolume (uuid, name) VALUES ('VOL', 'Drive'), ('UP', '..');"
        "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, isMagic, isInTrash) VALUES ('P1', "
        "2, "
        "'Holiday', 'AllProjectsItem', 0, 0);" +
        videoSql({1, "'2014/05/clip.MP4'"}) + videoSql({2, "'2014/clip.mov'", 1, "'VOL'", "'OTHER'"}) +
        videoSql({3, "NULL"}) + videoSql({4, "'a/b.mov'", 1, "'NOPE'"}) +
        videoSql({5, "'a/b.mov'", 1, "NULL"}) + videoSql({6, "'../../escape.mov'"}) +
        videoSql({7, "'x/y.mov'", 1, "'UP'"}) +
        videoSql({8, "'2014/c/clip.mts'", 1, "'VOL'", "NULL"}, false) +
        // A second version of video 1 still gives one record.
        "INSERT INTO RKVersion (modelId, uuid, masterId, masterUuid, versionNumber, showInLibrary, "
        "isInTrash) "
        "VALUES (3001, 'WV1b', 1, 'W1', 2, 1, 0);"
        "UPDATE RKMaster SET projectUuid = 'P1' WHERE modelId = 1;"
        "UPDATE RKMaster SET imageDate = NULL WHERE modelId = 2;"
        // Not videos of the library: in the trash, no import group, an image.
        "INSERT INTO RKMaster (modelId, uuid, type, imagePath, importGroupUuid, fileIsReference, isInTrash) "
        "VALUES (20, 'T', 'VIDT', 't.mov', 'I1', 0, 1), (21, 'N', 'VIDT', 'n.mov', NULL, 0, 0), (22, 'IMG', "
        "'IMGT', 'i.jpg', 'I1', 0, 0);");
    // The property hangs on versionId 2002, the version of video 2, so the caption must travel
    // from the version to the record of master W2. RKIptcProperty holds only the id of the string,
    // whose text lies in RKUniqueString.
    library.properties("INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (1, 'At the beach');"
                       "INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (2002, "
                       "'Caption/Abstract', 1);");
    const auto reader = library.load();
    // The ids come without a check of the path: the five broken rows W3 to W7 are listed here
    // although videos() leaves them out. The rows T, N and IMG fail the conditions for a library
    // video and appear in neither.
    EXPECT_EQ(reader->videoIds(), (std::set<std::string>{"W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8"}));
    const auto videos = byUuid(reader->videos(nullptr));
    // Eight ids less the five unusable rows leave W1, W2 and W8. This has to be an ASSERT, since
    // the at() calls below throw for a missing uuid.
    ASSERT_EQ(videos.size(), 3u)
        << "the rows without a path, with an unknown volume or a hostile path are left out";

    const auto& managed = *videos.at("W1");
    EXPECT_EQ(managed.videoPath(), (library.package / "Masters" / "2014/05/clip.MP4").string());
    // The file name ends in "MP4" in capitals, so the match of the extension must ignore case.
    EXPECT_EQ(managed.videoFormat, VideoType::MP4);
    // The folder is relative to Masters here and to the volume for W2, without the file name in
    // either case.
    EXPECT_EQ(managed.imageEnclosingFolderPath, "2014/05");
    EXPECT_FALSE(managed.fileIsReference());
    // The flag has three states, driven by the subtype: 'VIDST' gives true here, 'OTHER' gives
    // false for W2, and NULL gives no value for W8.
    EXPECT_EQ(managed.isSupportedFormat, true);
    EXPECT_EQ(managed.projectName(), "Holiday");
    EXPECT_EQ(managed.importSessionUuid(), "I1");
    EXPECT_EQ(managed.captureDate(), Date::sinceReferenceDate(100));
    EXPECT_EQ(managed.duration(), 12.5);
    EXPECT_EQ(managed.fileSize(), 5000);
    ASSERT_TRUE(managed.metadata);

    const auto& referenced = *videos.at("W2");
    // A referenced path is built from the name of the volume, not its uuid: 'VOL' is called
    // 'Drive', which gives /Volumes/Drive followed by imagePath.
    EXPECT_EQ(referenced.videoPath(), "/Volumes/Drive/2014/clip.mov");
    EXPECT_EQ(referenced.imageEnclosingFolderPath, "2014");
    EXPECT_EQ(referenced.videoFormat, VideoType::MOV);
    EXPECT_EQ(referenced.isSupportedFormat, false);
    // The setup cleared the imageDate of this row, so the date falls back to fileCreationDate,
    // which is 7 in every row of videoSql.
    EXPECT_EQ(referenced.captureDate(), Date::sinceReferenceDate(7)) << "the file's creation date";
    // The name comes from the version; the master's own name, 'Video 2', is not used.
    EXPECT_EQ(referenced.name(), "Clip 2");
    // Width and height stay as stored, 1920 by 1080, and are not swapped for the rotation of 90,
    // which is passed on separately.
    EXPECT_EQ(referenced.fileWidth(), 1920.0);
    EXPECT_EQ(referenced.fileHeight(), 1080.0);
    EXPECT_EQ(referenced.rotation(), 90);
    EXPECT_EQ(referenced.caption, "At the beach");
    EXPECT_EQ(referenced.projectName(), std::nullopt);

    // Without a version: no name, no size, no rotation, metadata without values.
    const auto& bare = *videos.at("W8");
    EXPECT_EQ(bare.name(), "");
    EXPECT_EQ(bare.fileWidth(), 0.0);
    EXPECT_EQ(bare.fileHeight(), 0.0);
    EXPECT_EQ(bare.rotation(), 0);
    EXPECT_EQ(bare.isSupportedFormat, std::nullopt);
    EXPECT_EQ(bare.videoFormat, VideoType::MTS);
    // The metadata object must exist even when there is no version to fill it, so callers can
    // reach it without a null check; only its values are absent.
    ASSERT_TRUE(bare.metadata);
    EXPECT_EQ(bare.caption, std::nullopt);

    // Shared pointers compare by address, so this demands the very object videos() delivered and
    // not an equal copy. W3 is a known id without a record, and the lookup answers null for it.
    EXPECT_EQ(reader->video("W2"), videos.at("W2"));
    EXPECT_EQ(reader->video("W3"), nullptr);
    // The two hostile paths are reported; the plainly broken rows only logged.
    const auto issues = reader->readIssues();
    // A search with rfind from position 0 is a test for a prefix. "The video " is 10 characters
    // long and the uuids here have two, so substr(10, 2) cuts out exactly the uuid; longer uuids
    // would need another cut.
    std::set<std::string> reported;
    for (const auto& issue : issues)
        if (issue.description.rfind("The video ", 0) == 0)
            reported.insert(issue.description.substr(10, 2));
    EXPECT_EQ(reported, (std::set<std::string>{"W6", "W7"}));
}

// Masters and videos take their format from their file name by one rule, the one the other readers
// use: the text after the last dot of the name, also where the dot begins it.
TEST(ApertureVideos, MastersAndVideosTakeTheirFormatByOneRule) {
    // Names such as ".jpg" and ".mov" are the cases where rules differ: std::filesystem treats a
    // leading dot as part of the stem and reports no extension, while the rule here yields JPG and
    // MOV. A name without a dot gives Unknown, but the record is still delivered.
    Library library;
    library.library(masterSql({1, "a/.jpg"}) + masterSql({2, "a/IMG.JPG"}) +
                    masterSql({3, "a/no-extension"}) + videoSql({4, "'2014/.mov'"}) +
                    videoSql({5, "'2014/clip.MOV'"}) + videoSql({6, "'2014/no-extension'"}));
    const auto reader = library.load({CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                      CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    std::map<std::string, ImageType> masters;
    for (const auto& master : reader->masters(nullptr))
        if (const auto aperture = std::dynamic_pointer_cast<ApertureMasterDefinition>(master))
            masters[aperture->uuid()] = aperture->imageType();
    EXPECT_EQ(masters, (std::map<std::string, ImageType>{
                           {"M1", ImageType::JPG}, {"M2", ImageType::JPG}, {"M3", ImageType::Unknown}}));
    const auto videos = byUuid(reader->videos(nullptr));
    ASSERT_EQ(videos.size(), 3u);
    EXPECT_EQ(videos.at("W4")->videoFormat, VideoType::MOV);
    EXPECT_EQ(videos.at("W5")->videoFormat, VideoType::MOV);
    EXPECT_EQ(videos.at("W6")->videoFormat, VideoType::Unknown);
}

TEST(ApertureVideos, FoldersOfTheReferencedVideos) {
    Library library;
    library.library("INSERT INTO RKVolume (uuid, name) VALUES ('VOL', 'Drive');" +
                    videoSql({1, "'m/1.mov'"}) + videoSql({2, "'2014/a/2.mov'", 1, "'VOL'"}) +
                    videoSql({3, "'2014/b/3.mov'", 1, "'VOL'"}));
    const auto reader = library.load();
    // This check has to come before videoFolders(), which does start the read. Moved below it, the
    // same path would find its root.
    EXPECT_EQ(reader->videoRootFolder("/Volumes/Drive/2014/a/2.mov"), std::nullopt)
        << "no trie before a read, and asking starts none";
    EXPECT_EQ(asSet(reader->videoFolders()),
              (std::set<std::string>{"/Volumes/Drive/2014/a", "/Volumes/Drive/2014/b"}))
        << "managed videos never enter the trie";
    // The argument narrows the answer to the given folder; the sibling folder 2014/b drops out.
    EXPECT_EQ(reader->videoFolders("/Volumes/Drive/2014/a"),
              std::vector<std::string>{"/Volumes/Drive/2014/a"});
    // The root is the deepest folder shared by the referenced videos: 2014/a and 2014/b meet in
    // 2014, so the two folders give one root.
    const auto roots = reader->videoRootFolders();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].path(), "/Volumes/Drive/2014");
    const auto root = reader->videoRootFolder("/Volumes/Drive/2014/b/3.mov");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), "/Volumes/Drive/2014");
    // The paths add the Masters folder of the package for managed video 1, which
    // videoRootFolders() above doesn't contain. The comparison is between vectors, so the order
    // counts too: referenced roots first, then Masters.
    EXPECT_EQ(reader->videoRootFolderPaths(),
              (std::vector<std::string>{"/Volumes/Drive/2014", (library.package / "Masters").string()}));
}

TEST(ApertureVideos, CacheCancellationAndMissingDatabases) {
    // The second argument leaves ImageProxies.apdb out of the generated package.
    Library library("3.6", false);
    library.library(videoSql({1}) + videoSql({2, "'2014/two.mov'"}));
    const auto reader = library.load();
    struct Cancelled : HasCancellation {
        bool isCancelled() const override { return true; }
    };
    // The token reports cancellation from the first question on, so the read gives up and delivers
    // an empty list. Were that empty list cached, the next call would find no videos.
    EXPECT_TRUE(reader->videos(std::make_shared<Cancelled>()).empty());
    // Nothing was kept: the next call reads again, and without ImageProxies.apdb, which videos do not
    // need.
    EXPECT_EQ(reader->videos(nullptr).size(), 2u);
    // With the rows gone from the database, two videos can only come from the cache. The cancelled
    // token shows as well that cancellation stops a read but doesn't withhold an answer already
    // there.
    library.library("DELETE FROM RKMaster;");
    EXPECT_EQ(reader->videos(std::make_shared<Cancelled>()).size(), 2u) << "answered from the cache";

    // Before the library is loaded there is no database: nothing is read and nothing kept.
    const auto unloaded = makeReader(library.package);
    ASSERT_TRUE(unloaded);
    EXPECT_TRUE(unloaded->videos(nullptr).empty());
}

// Each case generates a library of six videos of which 1 and 2 belong to a photo stream, and
// checks that videoIds() and videos() agree on how many remain.
TEST(ApertureVideos, SamplingAndPhotoStreams) {
    struct Case {
        const char* version;
        bool processStreams;
        std::vector<std::int64_t> limits;
        std::size_t expected;
    };
    // Version 3.6 without the option drops the two stream videos, 6 - 2 = 4; with the option all 6
    // stay. In version 3.5 the stream mark has no effect, so 6 stay without the option. The limits
    // {3} leave 3 videos and {3, 2} leave 2.
    const Case cases[] = {
        {"3.6", false, {}, 4}, {"3.6", true, {}, 6},     {"3.5", false, {}, 6},
        {"3.6", true, {3}, 3}, {"3.6", true, {3, 2}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.processStreams ? " streams " : " ") +
                     std::to_string(c.limits.size()));
        Library library(c.version);
        std::string rows;
        // The rows go in from id 6 down to 1, so a limit that followed the order of insertion
        // would keep W6 and fail the check for the smallest ids below.
        for (int id = 6; id >= 1; --id)
            rows += videoSql({id, "'v/" + std::to_string(id) + ".mov'"});
        // In SQL || joins text, so the two rows get the stream ids 'S1' and 'S2'; the other four
        // keep NULL.
        rows += "UPDATE RKMaster SET streamAssetId = 'S' || modelId WHERE modelId IN (1, 2);";
        library.library(rows);
        CatalogHelperConfiguration configuration{CatalogHelperConfigurationOption::skipReadRawDataFromDisk};
        if (c.processStreams)
            configuration.add(CatalogHelperConfigurationOption::processPhotoStreams);
        const auto reader = library.load(configuration);
        // The limits are set before the first read, so the ids and the records are both taken
        // under them.
        reader->setSizeLimits(c.limits);
        EXPECT_EQ(reader->videoIds().size(), c.expected);
        const auto videos = byUuid(reader->videos(nullptr));
        EXPECT_EQ(videos.size(), c.expected);
        if (!c.limits.empty()) {
            // With 3 expected, W1 must be present and W4 absent; with 2 expected, W3 is the first
            // that must be absent.
            EXPECT_TRUE(videos.count("W1") && !videos.count("W" + std::to_string(c.expected + 1)))
                << "the smallest model ids are kept";
        }
    }
}

std::map<std::string, std::shared_ptr<ApertureVideoVersionDefinition>>
versionsByUuid(const HasVideoVersions::VideoVersions& versions) {
    std::map<std::string, std::shared_ptr<ApertureVideoVersionDefinition>> map;
    for (const auto& version : versions)
        if (auto aperture = std::dynamic_pointer_cast<ApertureVideoVersionDefinition>(version))
            map[aperture->uuid()] = aperture;
    return map;
}

// Two videos (managed W1 with a second version, referenced W2), a video in the trash whose version
// is visible, and the proxy rows and properties of the versions.
void fillVideoVersions(const Library& library) {
    // Video 3 is in the trash while its version WV3 is not, and HID is the reverse: a version of a
    // good video with showInLibrary 0. The UPDATE statements reach the versions by modelId, 2001
    // for WV1 and 2002 for WV2.
    library.library(
        "INSERT INTO RKVolume (uuid, name) VALUES ('VOL', 'Drive');" +
        videoSql({1, "'2010/01/02/clip.mov'"}) + videoSql({2, "'2014/clip.mov'", 1, "'VOL'"}) +
        videoSql({3, "'t/3.mov'"}) +
        "UPDATE RKMaster SET isInTrash = 1 WHERE modelId = 3;"
        "UPDATE RKVersion SET mainRating = -1, isFlagged = 1, colorLabelIndex = 7, imageDate = 0, "
        "processedWidth = 1280, processedHeight = 720, createDate = 50 WHERE modelId = 2001;"
        "UPDATE RKVersion SET mainRating = 3, colorLabelIndex = 12 WHERE modelId = 2002;"
        "INSERT INTO RKVersion (modelId, uuid, name, masterId, masterUuid, versionNumber, isOriginal, "
        "showInLibrary, isInTrash) VALUES (3001, 'WV1b', 'Cut', 1, 'W1', 2, 0, 1, 0), (3002, 'HID', "
        "'Hidden', "
        "1, 'W1', 3, 0, 0, 0);");
    // Both properties belong to version 3001, the second version of W1, so they must turn up on
    // WV1b and not on its sibling WV1.
    library.properties("INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (1, 'Surf'), (2, 'YTC');"
                       "INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (3001, "
                       "'Caption/Abstract', 1), (3001, 'CopyrightNotice', 2);");
    // The proxy paths live in a database of their own and are joined by the uuid of the version.
    // WV1 has all three paths, WV2 only a thumbnail, and the preview of WV1b climbs out of the
    // package.
    runScript(apdbFolder(library.package) / "ImageProxies.apdb",
              "INSERT INTO RKImageProxyState (versionUuid, fullSizePreviewPath, thumbnailPath, "
              "miniThumbnailPath) VALUES ('WV1', '2010/WV1.jpg', '2010/WV1-t.jpg', '2010/WV1-m.jpg'), "
              "('WV2', NULL, "
              "'2014/WV2-t.jpg', NULL), ('WV1b', '../../../etc/passwd', NULL, NULL);");
}

TEST(ApertureVideoVersions, TheVersionsOfTheVideos) {
    Library library;
    fillVideoVersions(library);
    const auto reader = library.load();
    // The ids look only at the version's own columns: HID is left out as not shown, while WV3
    // stays in. The read below also checks the master and drops WV3, which leaves 3 of 4.
    EXPECT_EQ(reader->videoVersionIds(), (std::set<std::string>{"WV1", "WV1b", "WV2", "WV3"}))
        << "the version of the video in the trash is still listed";
    const auto versions = versionsByUuid(reader->videoVersions(nullptr));
    ASSERT_EQ(versions.size(), 3u);

    const auto& first = *versions.at("WV1");
    EXPECT_EQ(first.masterUuid(), "W1");
    EXPECT_EQ(first.versionName(), "Clip 1");
    EXPECT_TRUE(first.isOriginal);
    // The main rating of -1 means rejected and has two effects: it sets the flag status, here
    // although isFlagged is 1 too, and it is kept as the rating in the metadata.
    EXPECT_EQ(first.flagStatus(), PhotoStatusFlag::rejected);
    EXPECT_EQ(first.colorTag(), PhotoColorTag::grey);
    EXPECT_EQ(first.masterPath, (library.package / "Masters" / "2010/01/02/clip.mov").string());
    // Previews and thumbnails have different base folders, and the miniature shares the Thumbnails
    // folder with the thumbnail.
    EXPECT_EQ(first.previewPath, (library.package / "Previews" / "2010/WV1.jpg").string());
    EXPECT_EQ(first.thumbnailPath, (library.package / "Thumbnails" / "2010/WV1-t.jpg").string());
    EXPECT_EQ(first.miniThumbnailPath, (library.package / "Thumbnails" / "2010/WV1-m.jpg").string());
    // The pixel size comes from processedWidth and processedHeight, the edited version, while the
    // file's 1920 and its rotation are kept apart in the master fields.
    EXPECT_EQ(first.pixelWidth, 1280.0);
    EXPECT_EQ(first.pixelHeight, 720.0);
    EXPECT_EQ(first.masterFileWidth, 1920.0);
    EXPECT_EQ(first.masterRotation, 90);
    // The value comes from the version's createDate, 50; WV2 has none and gets no date.
    EXPECT_EQ(first.lastEditedDate, Date::sinceReferenceDate(50));
    ASSERT_TRUE(first.metadata);
    // An imageDate of 0 is a real date, the reference date itself, and must not be taken for a
    // missing one.
    EXPECT_EQ(first.metadata->_captureDate, Date::sinceReferenceDate(0));
    EXPECT_EQ(first.metadata->rating(), -1);

    const auto& referenced = *versions.at("WV2");
    EXPECT_EQ(referenced.masterPath, "/Volumes/Drive/2014/clip.mov") << "the video's own path";
    EXPECT_EQ(referenced.flagStatus(), PhotoStatusFlag::none);
    // The stored index 12 matches no label and gives unset. WV1b, whose row names no index at all,
    // gives clear instead, so the two cases must stay distinct.
    EXPECT_EQ(referenced.colorTag(), PhotoColorTag::unset);
    EXPECT_EQ(referenced.metadata->rating(), 3);
    EXPECT_EQ(referenced.thumbnailPath, (library.package / "Thumbnails" / "2014/WV2-t.jpg").string());
    EXPECT_EQ(referenced.previewPath, std::nullopt);
    EXPECT_EQ(referenced.miniThumbnailPath, std::nullopt);
    EXPECT_EQ(referenced.lastEditedDate, std::nullopt);

    const auto& cut = *versions.at("WV1b");
    EXPECT_EQ(cut.caption, "Surf");
    EXPECT_EQ(cut.copyright, "YTC");
    EXPECT_EQ(cut.colorTag(), PhotoColorTag::clear);
    // The inserted row names no rating, and that reads as 0.
    EXPECT_EQ(cut.metadata->rating(), 0);
    EXPECT_EQ(cut.previewPath, std::nullopt) << "a preview path leaving the package is refused";
    // The refused preview costs WV1b only that path: the version itself is delivered, and an issue
    // naming its uuid must be found.
    bool reported = false;
    for (const auto& issue : reader->readIssues())
        reported = reported || issue.description.find("WV1b") != std::string::npos;
    EXPECT_TRUE(reported);

    // Asked for one video, the reader returns its shown versions, WV1 and WV1b; HID belongs to W1
    // too but isn't counted.
    const auto ofFirst = reader->videoVersions(*reader->video("W1"));
    ASSERT_TRUE(ofFirst);
    EXPECT_EQ(ofFirst->size(), 2u);
    // The lookup hands out the same object as the full read. WV3 is among the ids but was never
    // delivered, so it answers null just like an unknown uuid.
    EXPECT_EQ(reader->videoVersion("WV2"), versions.at("WV2"));
    EXPECT_EQ(reader->videoVersion("WV3"), nullptr);
    EXPECT_EQ(reader->videoVersion("nope"), nullptr);
}

// A keyword only a video version holds is answered for that version, as a writer asks for it.
TEST(ApertureVideoVersions, AVideoVersionsKeywords) {
    Library library;
    fillVideoVersions(library);
    // The link is made by the version's modelId, 2001 for WV1, and not by its uuid or its master.
    library.library("INSERT INTO RKKeyword (modelId, uuid, name) VALUES (1, 'K-TRAVEL', 'Travel');"
                    "INSERT INTO RKKeywordForVersion (modelId, versionId, keywordId) VALUES (1, 2001, 1);");
    const auto reader = library.load();
    const auto versions = versionsByUuid(reader->videoVersions(nullptr));
    ASSERT_TRUE(versions.count("WV1") && versions.count("WV2"));
    const auto tagged = reader->videoKeywords(*versions.at("WV1"));
    ASSERT_TRUE(tagged);
    ASSERT_EQ(tagged->size(), 1u);
    EXPECT_EQ(tagged->front().name(), "Travel");
    const auto untagged = reader->videoKeywords(*versions.at("WV2"));
    // No answer and an empty list both count as no keywords.
    EXPECT_TRUE(!untagged || untagged->empty());
}

TEST(ApertureVideoVersions, CacheCancellationAndAFailedRead) {
    struct Cancelled : HasCancellation {
        bool isCancelled() const override { return true; }
    };
    Library library;
    fillVideoVersions(library);
    {
        const auto reader = library.load();
        EXPECT_TRUE(reader->videoVersions(std::make_shared<Cancelled>()).empty());
        // Nothing was kept: a later call without a token reads everything.
        EXPECT_EQ(reader->videoVersions(nullptr).size(), 3u);
        // Emptying the table under the loaded reader shows that the list and the lookup by uuid
        // are served from memory.
        library.library("DELETE FROM RKVersion;");
        EXPECT_EQ(reader->videoVersions(nullptr).size(), 3u) << "answered from the cache";
        EXPECT_EQ(reader->videoVersion("WV1b")->versionName(), "Cut");
    }
    // The keyword statement fails inside the read: nothing is delivered or kept, the failure is
    // reported, and the next call reads again.
    Library broken;
    fillVideoVersions(broken);
    // The table goes before the reader is loaded, and load() must still succeed; the missing table
    // shows only when the versions are read.
    broken.library("DROP TABLE RKKeywordForVersion;");
    const auto reader = broken.load();
    EXPECT_TRUE(reader->videoVersions(nullptr).empty());
    // Counts the issues that begin with this text; each comparison adds 0 or 1.
    const auto countIssues = [&] {
        int count = 0;
        for (const auto& issue : reader->readIssues())
            count += issue.description.rfind("The video versions could not be read", 0) == 0;
        return count;
    };
    EXPECT_EQ(countIssues(), 1);
    // The new table is empty, which is enough: a version without keywords is still delivered.
    broken.library("CREATE TABLE RKKeywordForVersion (modelId integer primary key, versionId integer, "
                   "keywordId integer);");
    EXPECT_EQ(reader->videoVersions(nullptr).size(), 3u);
    // The successful second read adds no issue and doesn't remove the earlier one, so the count
    // stays at 1.
    EXPECT_EQ(countIssues(), 1);
}

// What observers of the video scope hear: each report's completed and total counts.
struct Heard {
    std::int64_t completed;
    std::int64_t total;
};

// Registers itself on construction and collects reports until destruction. The callback holds a
// pointer to this object, so the destructor cancels the token before the members go; the mutex
// also keeps the object from being copied or moved away from that pointer.
class VideoProgressLog {
public:
    explicit VideoProgressLog(ApertureCatalogHelper& reader)
        : _token(reader.addProgressObserver(ProgressScope::videoScanning, [this](const auto& progress) {
              std::lock_guard lock(_mutex);
              _heard.push_back({progress->completedUnitCount(), progress->totalUnitCount()});
          })) {}
    ~VideoProgressLog() { _token->cancel(); }
    // The reports heard since the last call.
    std::vector<Heard> take() {
        std::lock_guard lock(_mutex);
        // Swaps in an empty list under the lock, so a report is handed out once and each call sees
        // only what came after the one before.
        return std::exchange(_heard, {});
    }

private:
    std::mutex _mutex;
    std::vector<Heard> _heard;
    // Declared last on purpose of order: members are initialised from top to bottom, so the mutex
    // and the list exist before the observer is registered and can be called.
    std::shared_ptr<ProgressNotificationToken> _token;
};

// One pass's reports: the first at 0, then rising, the last at the total, against one total, and
// far fewer than one per row.
void expectOnePass(const std::vector<Heard>& heard, std::int64_t total) {
    // A failed ASSERT leaves this function only, which keeps front() and back() off an empty list;
    // the calling test goes on.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().completed, 0);
    EXPECT_EQ(heard.back().completed, total);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].total, total);
        if (i > 0) {
            // Strictly greater: a report that repeats the previous count fails as well.
            EXPECT_GT(heard[i].completed, heard[i - 1].completed);
        }
    }
    // About one report per hundredth, and the last rows each.
    EXPECT_LE(heard.size(), 105u);
    // For a total of 251, a report per row would make 252 with the one at 0, so the upper bound
    // proves the thinning out and this lower bound that progress doesn't jump.
    EXPECT_GE(heard.size(), 50u);
}

TEST(ApertureVideoProgress, BothReadsPublishTheirPassesOnTheVideoScope) {
    Library library;
    std::string rows;
    // With the two rows added below there are 252 masters and 252 versions. Video 252 is in the
    // trash, so the master pass counts 251 and, without the broken 251, delivers 250 records. The
    // version pass counts all 252 versions twice, 504 in all, and delivers 251, since the version
    // of the broken video is still read.
    for (int id = 1; id <= 250; ++id)
        rows += videoSql({id, "'v/" + std::to_string(id) + ".mov'"});
    // A broken video counts in the master pass; the version of a video in the trash is counted in the
    // total of the version pass but never read.
    rows += videoSql({251, "NULL"}) + videoSql({252, "'t/252.mov'"}) +
            "UPDATE RKMaster SET isInTrash = 1 WHERE modelId = 252;";
    library.library(rows);
    {
        const auto reader = library.load();
        VideoProgressLog log(*reader);
        EXPECT_EQ(reader->videos(nullptr).size(), 250u);
        expectOnePass(log.take(), 251);
        // Both passes run: the versions' read and their completion, against twice the visible versions.
        EXPECT_EQ(reader->videoVersions(nullptr).size(), 251u);
        const auto versions = log.take();
        expectOnePass(versions, 2 * 252);
        // Guards the index below: with fewer than two reports the unsigned size() - 2 would wrap
        // around.
        ASSERT_GE(versions.size(), 2u);
        // The two passes handle 251 versions each, at most 502; only the closing report lifts the
        // count to 504.
        EXPECT_LE(versions[versions.size() - 2].completed, 2 * 251)
            << "the read and the completion count only the rows they handle; the last report fills the "
               "total";
        // Answers from the caches publish nothing.
        EXPECT_EQ(reader->videos(nullptr).size(), 250u);
        EXPECT_EQ(reader->videoVersions(nullptr).size(), 251u);
        // The log was emptied by the take() above, so anything found here would come from the two
        // cached answers.
        EXPECT_TRUE(log.take().empty());
    }
    // Switched off, the reads keep no progress and call no observer.
    const auto quiet = library.load({CatalogHelperConfigurationOption::skipProgressMonitoring,
                                     CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    // The destructor of the log calls through its token, so registering must yield one even with
    // monitoring switched off.
    VideoProgressLog log(*quiet);
    EXPECT_EQ(quiet->videos(nullptr).size(), 250u);
    EXPECT_EQ(quiet->videoVersions(nullptr).size(), 251u);
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(quiet->progress(ProgressScope::videoScanning));
}

} // namespace
} // namespace quor

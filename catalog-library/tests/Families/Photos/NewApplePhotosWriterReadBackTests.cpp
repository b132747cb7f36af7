// A small source written by the Photos writer's tasks in the export's order (keywords, volumes,
// import sessions, assets with their resources, videos, then folders, projects and albums) and read
// back by our own Photos reader: the same photos, videos, keywords, sessions, albums in their folders
// with their members in order, titles, places and capture dates, and the reader conforms on it. The
// capture dates must survive any time zone; the suite runs this test again under Europe/Paris and
// America/Los_Angeles.

#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCollectionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosInternalResAndBookmarkTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosRowTasks.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/Families/Photos/PhotosWriterFixture.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Builds a source out of fake objects, files the writer's tasks for it, runs them, and compares
// what the Photos reader finds in the finished library with that source. master() and version()
// enter their objects in the fake reader, and version() also records in the id generator where the
// photo's file belongs. The written rows have uuids of their own, so the checks go back to the
// generator to translate a source id such as "V1A" into the uuid of its row. The writing
// connection is closed before the reader opens the library, and one volume provider serves both
// sides.
class NewApplePhotosWriterReadBack : public NewApplePhotosTasks {
protected:
    // The destination is stored under the version's uuid, so a version must be given the path
    // where its file is expected after the write: under originals for a copied file, or the file's
    // own path for a referenced one.
    std::shared_ptr<PhotoVersion> version(const std::shared_ptr<PhotoMaster>& master, const std::string& uuid,
                                          const std::string& destination, bool isMaster) {
        auto made = std::make_shared<PhotoVersion>(uuid, master->uuid(), isMaster);
        made->_pixelWidth = 400;
        made->_pixelHeight = 300;
        reader->_versions.push_back(made);
        generator().createEntity(uuid, "destinations", destination);
        return made;
    }
    // Setting the session here links the master to its session from one side. The test must also
    // list the master in sessionMasters under the same id, so that both directions agree.
    std::shared_ptr<PhotoMaster> master(const std::string& uuid, const std::string& name, Date captured,
                                        const std::string& session) {
        auto made = std::make_shared<PhotoMaster>(uuid, writeFile(folder.path() / "source" / name, 100));
        made->_captureDate = captured;
        made->_importUuid = session;
        reader->_masters.push_back(made);
        return made;
    }
    // Gives the path in the subfolder named by the file's first character: "1A000001.jpg" becomes
    // originals/1/1A000001.jpg.
    std::string originals(const std::string& file) const {
        return (creator->bundleURL().value() / "originals" / file.substr(0, 1) / file).string();
    }
    // Stands in for the machine's disks, so that a file on /media/u/Disk can be written as a
    // reference and found again without such a disk.
    FakeVolumeProvider provider;
};

// 2019-07-14 10:30:00 and 2020-01-15 08:00:00 GMT, 2018-03-25 01:30:00 GMT (the night Paris moves
// its clocks on), 2021-11-07 09:30:00 GMT (the morning Los Angeles moves them back).
const Date kJuly = Date::sinceReferenceDate(584'793'000);
const Date kJanuary = Date::sinceReferenceDate(600'854'400);
// 6292 whole days (543,628,800 s) plus 5,400 s. Paris moved its clocks from 02:00 to 03:00 at
// 01:00 GMT that night, so this moment reads 03:30 there; a conversion with the winter offset
// would be an hour off.
const Date kSpring = Date::sinceReferenceDate(543'634'200);
const Date kAutumn = Date::sinceReferenceDate(657'797'400);

TEST_F(NewApplePhotosWriterReadBack, ASourceWrittenByTheTasksReadsBack) {
    // The trigger names are taken before a task has run, as the set the finished database must
    // have again. The inner scope closes this connection at once.
    const auto triggers = [&] {
        Database before(*creator->databaseURL());
        return photosTriggerNames(before);
    }();
    provider.volumes = {
        FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
        FakeVolumeProvider::volume("/media/u/Disk", "Disk", "5C1F0A52-3B7E-4D4B-9E61-0F1D2A3B4C5D")};
    const std::string referencedPath = "/media/u/Disk/Trips/IMG_9.JPG";
    provider.existingFiles = {referencedPath};

    // Both sessions have the same date, so the date cannot tell them apart; the check further down
    // goes by uuid.
    auto s1 = std::make_shared<FakeSession>("S1", kJanuary);
    auto s2 = std::make_shared<FakeSession>("S2", kJanuary);
    reader->sessions = {s1, s2};
    auto m1 = master("M1", "a.jpg", kJuly, "S1");
    auto m2 = master("M2", "b.jpg", kJanuary, "S1");
    auto m3 = master("M3", "c.CR2", kSpring, "S2");
    m3->_isTrulyRaw = true;
    auto m4 = master("M4", "IMG_9.JPG", kAutumn, "S2");
    reader->sessionMasters["S1"] = {m1, m2};
    reader->sessionMasters["S2"] = {m3, m4};
    auto v1a = version(m1, "V1A", originals("1A000001.jpg"), true);
    v1a->_versionName = "Harbour";
    // Latitude and longitude are set as a size and a hemisphere. 2.25 with "W" must therefore come
    // back as the signed value -2.25.
    v1a->metadata = std::make_shared<FakeMetadataRecord>([](MetaContainer& container) {
        container.exif = EXIF{};
        container.exif->gps.setLatitude(48.5, "N");
        container.exif->gps.setLongitude(2.25, "W");
    });
    // A second version of M1, edited and not the master version. It becomes an asset of its own,
    // with a file of its own in the library.
    auto v1b = version(m1, "V1B", originals("1B000001.jpg"), false);
    v1b->_adjustments = std::make_shared<FakeAdjustmentStack>();
    v1b->_versionName = "Crop";
    auto v2 = version(m2, "V2", originals("20000002.jpg"), true);
    auto v3 = version(m3, "V3", originals("30000003.CR2"), true);
    // The destination is the file's present path on the other disk, outside the library, which
    // makes this the one referenced photo.
    auto v4 = version(m4, "V4", referencedPath, true);
    auto video = std::make_shared<FakeVideo>("VID");
    video->_videoPath = writeFile(folder.path() / "source" / "clip.mov", 50);
    video->_name = "Clip";
    reader->_videos.push_back(video);
    // version() serves photos alone, so the video's destination is recorded by hand.
    generator().createEntity("VID", "destinations", originals("9D000009.mov"));

    const auto k1 = keyword("K1", "Sea");
    const auto k2 = keyword("K2", "Raw");
    reader->photoKeywords["V1A"] = {k1};
    reader->photoKeywords["V3"] = {k1, k2};

    auto folderObject = std::make_shared<FakeFolder>("F", std::nullopt, "Trips", 1);
    auto album = std::make_shared<FakeAlbum>("A", "F", "Paris", 2);
    // "GONE" names no version of the source and must be dropped without disturbing the rest. V3
    // stands before V1A although V1A is written first, so the order read back has to come from the
    // album and not from the rows.
    album->members = {"V3", "GONE", "V1A"};
    auto project = std::make_shared<FakeProject>("P", std::nullopt, "Project");
    auto inProject = std::make_shared<FakeAlbum>("B", "P", "In the project");
    inProject->members = {"V2"};

    file<NewApplePhotosKeywordTask>(k1);
    file<NewApplePhotosKeywordTask>(k2);
    file<NewApplePhotosVolumeTask>(*CatalogVolume::make(referencedPath, true, provider));
    file<NewApplePhotosImportSessionTask>(s1);
    file<NewApplePhotosImportSessionTask>(s2);
    // Holds the tasks of the photos, the video and the collections, whose results are checked
    // after the run. The keyword, volume and session tasks are not in it; their work shows in what
    // is read back.
    std::vector<std::shared_ptr<Recorded>> tasks;
    for (const auto& photo : std::vector<std::shared_ptr<PhotoVersion>>{v1a, v1b, v2, v3}) {
        // The two flags are opposites: true here goes with false in the resource task for a file
        // kept in the library, and the referenced V4 below has them the other way round.
        tasks.push_back(file<NewApplePhotosMasterAndVersionTask>(photo, true));
        tasks.push_back(file<NewApplePhotosInternalResAndBookmarkTask>(photo, false, provider));
    }
    tasks.push_back(file<NewApplePhotosMasterAndVersionTask>(v4, false));
    tasks.push_back(file<NewApplePhotosInternalResAndBookmarkTask>(v4, true, provider));
    tasks.push_back(file<NewApplePhotosMasterAndVersionTask>(video, true));
    tasks.push_back(file<NewApplePhotosInternalResAndBookmarkTask>(video, false, provider));
    // Collections follow the photos because the albums list them as members, and a parent comes
    // before its album: F before A, P before B.
    for (const auto& collection :
         std::vector<std::shared_ptr<const CatalogObject>>{folderObject, project, album, inProject})
        tasks.push_back(file<NewApplePhotosCollectionTask>(collection, true));
    run();
    for (const auto& task : tasks)
        EXPECT_TRUE(task->result && task->result->success()) << task->description();
    EXPECT_EQ(photosLibraryInvariantViolations(*db, triggers), std::vector<std::string>{});
    // Closes the writing connection before the reader opens the same database file.
    db.reset();

    auto photos = loadPhotosReader(*creator->bundleURL(), &provider);
    ASSERT_TRUE(photos);
    EXPECT_TRUE(photos->readIssues().empty());
    // The generator must already know the id for the row type asked for, since the result is used
    // without a test.
    const auto asset = [&](const std::string& uuid) { return generator().entity(uuid, "ZASSET")->uuid; };
    // The reader names an asset's one version after it.
    const auto versionOf = [&](const std::string& uuid) { return asset(uuid) + "-MV"; };

    // Every photo asset is a master of its own with its capture date, whatever the zone.
    std::map<std::string, std::shared_ptr<MasterDefinition>> masters;
    for (const auto& read : photos->masters(CancellationRef{}))
        masters[read->uuid()] = read;
    // Four source photos give five masters, because M1 has two versions and each is an asset. The
    // video is not among them.
    ASSERT_EQ(masters.size(), 5u);
    const std::vector<std::pair<std::string, Date>> dates{
        {"V1A", kJuly}, {"V1B", kJuly}, {"V2", kJanuary}, {"V3", kSpring}, {"V4", kAutumn}};
    for (const auto& [uuid, date] : dates) {
        ASSERT_TRUE(masters.count(asset(uuid))) << uuid;
        const auto& read = masters[asset(uuid)];
        ASSERT_TRUE(read->captureDate()) << uuid;
        // Compared to the second without a tolerance: a time zone applied once too often would
        // shift the value by whole hours or parts of one.
        EXPECT_EQ(read->captureDate()->timeIntervalSinceReferenceDate(),
                  date.timeIntervalSinceReferenceDate())
            << uuid;
    }
    EXPECT_TRUE(masters[asset("V3")]->isTrulyRaw());
    EXPECT_FALSE(masters[asset("V2")]->isTrulyRaw());
    EXPECT_EQ(masters[asset("V4")]->masterPath(), referencedPath);
    EXPECT_EQ(masters[asset("V2")]->masterPath(), originals("20000002.jpg"));

    // Titles, the place and the keywords of each version.
    std::map<std::string, std::shared_ptr<VersionDefinition>> versions;
    for (const auto& read : photos->versions(CancellationRef{}))
        versions[read->uuid()] = read;
    // Checked before the lookups below, because operator[] on a missing key would add a null
    // pointer and the next line would follow it.
    ASSERT_TRUE(versions.count(versionOf("V1A")) && versions.count(versionOf("V3")));
    const auto harbour = makeMetaContainer(*versions[versionOf("V1A")], false);
    ASSERT_TRUE(harbour && harbour->exif);
    EXPECT_NEAR(harbour->exif->gps.signedLatitude().value_or(0), 48.5, 1e-4);
    EXPECT_NEAR(harbour->exif->gps.signedLongitude().value_or(0), -2.25, 1e-4);
    EXPECT_EQ(harbour->title, "Harbour");
    const auto noPlace = makeMetaContainer(*versions[versionOf("V2")], false);
    // No container, no EXIF and no latitude all count as having no place; the test does not ask
    // which of them the reader chooses.
    EXPECT_TRUE(!noPlace || !noPlace->exif || !noPlace->exif->gps.signedLatitude());
    // Sorted, since the order of keywords carries no meaning here. An absent answer is turned into
    // an empty list.
    const auto keywordsOf = [&](const std::string& uuid) {
        std::vector<std::string> names;
        for (const auto& found :
             photos->keywords(*versions[versionOf(uuid)]).value_or(std::vector<CatalogKeyword>{}))
            names.push_back(found.name().value_or(""));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(keywordsOf("V3"), (std::vector<std::string>{"Raw", "Sea"}));
    EXPECT_EQ(keywordsOf("V1A"), (std::vector<std::string>{"Sea"}));
    EXPECT_TRUE(keywordsOf("V2").empty());

    const auto videos = photos->videos(CancellationRef{});
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->uuid(), asset("VID"));

    // Import sessions with their masters.
    const auto sessions = photos->importSessions();
    ASSERT_EQ(sessions.size(), 2u);
    for (const auto& session : sessions) {
        const auto members = photos->mastersInImportSession(session.get());
        // S1 has two masters but three assets, V1A, V1B and V2, since both versions of M1 go into
        // its session. S2 has V3 and V4.
        EXPECT_EQ(members.size(),
                  session->uuid() == generator().entity("S1", "ZGENERICALBUM")->uuid ? 3u : 2u);
    }

    // Albums under their folders, members in album order (the missing one left out).
    std::map<std::string, std::shared_ptr<AlbumDefinition>> albums;
    for (const auto& read : photos->albums())
        albums[read->name()] = read;
    ASSERT_TRUE(albums.count("Paris") && albums.count("In the project"));
    EXPECT_EQ(albums["Paris"]->versionUuids(), (std::vector<std::string>{versionOf("V3"), versionOf("V1A")}));
    EXPECT_EQ(albums["In the project"]->versionUuids(), (std::vector<std::string>{versionOf("V2")}));
    // Folders, projects and import sessions are all looked up under ZGENERICALBUM; the source id
    // tells them apart.
    const auto trips = photos->folder(generator().entity("F", "ZGENERICALBUM")->uuid);
    ASSERT_TRUE(trips);
    EXPECT_EQ(trips->name(), "Trips");
    EXPECT_EQ(albums["Paris"]->parentUuid(), trips->uuid());
    EXPECT_EQ(albums["In the project"]->parentUuid(), generator().entity("P", "ZGENERICALBUM")->uuid);

    // And the reader conforms on what the writer wrote.
    photos.reset();
    ReaderConformance kit;
    // Opens a new reader at each call, with the same volumes, so the conformance checks do not
    // lean on what the reader above has cached.
    kit.loadReader = [&] {
        return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(*creator->bundleURL(), &provider));
    };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
}

} // namespace
} // namespace quor

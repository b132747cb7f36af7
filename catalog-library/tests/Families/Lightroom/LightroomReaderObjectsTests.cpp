// The Lightroom Classic reader's collections, volumes, stacks, timeline, change digests, import
// sessions, faces and videos, through the reader: on a copy of the real Lightroom 5 catalog and on a
// generated Lightroom Classic catalog.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoDefinitions.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Cancellation/SimpleCancellable.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// These texts go into the catalog as the collection's type and decide how a row is read: the first
// kind becomes an album, the second a folder.
constexpr const char* collectionId = "com.adobe.ag.library.collection";
constexpr const char* setId = "com.adobe.ag.library.group";

TEST(LightroomReaderObjects, RealLightroom5Catalog) {
    TemporaryFolder folder{"lr5-reader"};
    const auto reader =
        lightroom_test::makeReader(lightroom_test::copyRealCatalog(folder.path(), "lr5.lrcat"));
    // This has to be an ASSERT: the lines below dereference the reader, and a catalog that failed
    // to load would give them nothing to check.
    ASSERT_TRUE(reader && reader->Load());

    // The default collections: the Quick Collection is no album, "Smart Collections" a folder.
    EXPECT_TRUE(reader->albumIds().empty());
    EXPECT_TRUE(reader->albums().empty());
    EXPECT_EQ(reader->folderIds(), (std::vector<std::string>{"3"}));
    ASSERT_TRUE(reader->folder("3"));
    EXPECT_EQ(reader->folder("3")->name(), "Smart Collections");
    EXPECT_EQ(reader->isRootFolder("3"), std::optional<bool>(true));
    // An identifier that is no folder gives nullopt and not false, so a caller can tell "not a
    // folder" from "a folder inside another".
    EXPECT_EQ(reader->isRootFolder("4"), std::nullopt);

    EXPECT_EQ(reader->getPhotoDates().size(), 4u);

    const auto sessions = reader->importSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(reader->importSessionsIds(), (std::set<std::string>{"19", "62"}));
    ASSERT_TRUE(reader->importSession("62"));
    // Session 62 was made 33 seconds after session 19, at 1386853452 against 1386853419. The
    // lookups below rely on the two instants being different.
    EXPECT_NEAR(reader->importSession("62")->importDate()->timeIntervalSince1970(), 1386853452.0, 0.001);
    // With false the date must match the session's own instant, so session 19's date finds that
    // one session. Sixty seconds later, at 1386853479, neither session matches, while true widens
    // the search to the day and finds both.
    EXPECT_EQ(reader->importSessions(*reader->importSession("19")->importDate(), false).size(), 1u);
    EXPECT_EQ(reader->importSessions(Date::since1970(1386853419.0 + 60), false).size(), 0u);
    // Both sessions were made a minute apart on one day.
    EXPECT_EQ(reader->importSessions(Date::since1970(1386853419.0 + 60), true).size(), 2u);

    EXPECT_TRUE(reader->faces().empty());
    EXPECT_TRUE(reader->stacks().empty());
    // An empty CancellationRef stands for a read nobody can cancel, so an empty answer here means
    // there are no videos and not that the read was stopped.
    EXPECT_TRUE(reader->videos(CancellationRef()).empty());
    EXPECT_TRUE(reader->videoVersions(CancellationRef()).empty());

    // Both roots lie under "/Users", which here is the start-up volume.
    const auto volumes = reader->volumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0]->uuid(), CatalogVolume::rootVolume().volumeUUID());
    EXPECT_EQ(reader->masterCount(*volumes[0]), 4);
}

// Gives each test a new generated catalog to fill and then read. The folder is declared before the
// catalog because members are built in that order and destroyed in reverse: the path must exist
// when the catalog is created, and the catalog goes before its folder does.
class LightroomGeneratedReader : public ::testing::Test {
protected:
    TemporaryFolder folder{"lr-generated"};
    std::optional<LightroomClassicCatalog> catalog{folder.file("Generated.lrcat")};

    // Closes the builder and then opens the same file through a reader, so a test must insert its
    // rows before calling this. The check is an EXPECT because gtest's ASSERT macros need a
    // function returning void; a failed load is therefore reported, but the test goes on with the
    // returned reader.
    std::shared_ptr<LightroomCatalogHelper> load() {
        catalog->close();
        auto reader = lightroom_test::makeReader(folder.file("Generated.lrcat"));
        EXPECT_TRUE(reader && reader->Load());
        return reader;
    }
    // Adds an image without naming a file for it, which is enough for tests that look at
    // identifiers and memberships. The video test builds its rows by hand because it needs files
    // and sizes.
    void image(std::int64_t id, const std::string& uuid, const std::string& format = "JPG",
               std::optional<std::int64_t> masterImage = std::nullopt) {
        LightroomImageRow row;
        row.id = id, row.uuid = uuid, row.fileFormat = format, row.masterImage = masterImage;
        catalog->addImage(row);
    }
};

TEST_F(LightroomGeneratedReader, CollectionsInNestedSetsAndTheirContentDigest) {
    image(10, "IMG-A");
    image(11, "IMG-B");
    catalog->addCollection(20, setId, "Travel", std::nullopt);
    catalog->addCollection(21, setId, "Italy", 20);
    catalog->addCollection(30, collectionId, "Rome", 21);
    catalog->addCollectionImage(1, 30, 10);
    // The content digest follows the change counters and not the membership rows themselves, so
    // the test writes a counter beside the membership, here 1, and a higher one later.
    catalog->db().execute("INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, "
                          "changeCounter) VALUES (30, 10, 1)");
    const auto reader = load();

    EXPECT_EQ(reader->albumIds(), (std::set<std::string>{"30"}));
    const auto rome = reader->album("30");
    ASSERT_TRUE(rome);
    // Albums are known by the decimal text of their row id, but their members are listed by image
    // uuid: row 10 appears as IMG-A.
    EXPECT_EQ(rome->versionUuids(), (std::vector<std::string>{"IMG-A"}));
    EXPECT_EQ(reader->isRootAlbum("30"), std::optional<bool>(false));
    // Collection 20 exists but is a set, so asking about it as an album gives nullopt. The same id
    // is answered by isRootFolder below.
    EXPECT_EQ(reader->isRootAlbum("20"), std::nullopt);
    // The path of the album through its sets, as the base's index resolves it.
    const auto path = rome->path(reader.get(), true);
    // Two sets lie above Rome and the path has three entries, outermost first: Travel, then Italy,
    // which is set 20 before set 21.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0]->name(), "Travel");
    EXPECT_EQ(path[1]->name(), "Italy");
    EXPECT_EQ(reader->isRootFolder("20"), std::optional<bool>(true));
    EXPECT_EQ(reader->isRootFolder("21"), std::optional<bool>(false));

    const auto before = reader->computeAlbumContentHash();
    const auto metaBefore = reader->computeAlbumMetaHash();
    {
        // A second connection plays another program changing the catalog while the reader stays
        // loaded. The block destroys it before the digests are taken again, and the reader must
        // then see the new rows without a second Load.
        Database db(folder.file("Generated.lrcat"));
        db.execute("INSERT INTO AgLibraryCollectionImage (collection, image) VALUES (30, 11)");
        db.execute("INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, changeCounter) "
                   "VALUES (30, 11, 2)");
    }
    // The highest change counter of Rome rises from 1 to 2 and moves the content digest. The meta
    // digest depends on the collection names, which did not change, so it must stay equal.
    EXPECT_NE(reader->computeAlbumContentHash(), before);
    EXPECT_EQ(reader->computeAlbumMetaHash(), metaBefore);
    // The album fetched before the change is not asked again; a new call to album must build its
    // member list from the current rows.
    EXPECT_EQ(reader->album("30")->versionUuids(), (std::vector<std::string>{"IMG-A", "IMG-B"}));
}

TEST_F(LightroomGeneratedReader, ChangeDigestsFallBackOnTheCountsWithoutTheirTables) {
    catalog->db().execute("DROP TABLE AgLibraryCollectionImageChangeCounter");
    const auto reader = load();
    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    // The query behind this digest throws when its table is gone, so the reader has to catch that
    // and digest a count instead, which is 0 in a catalog without albums. The meta digest does not
    // need the dropped table and is simply that of no names at all.
    EXPECT_EQ(reader->computeAlbumContentHash(), CatalogSignature::sha1Hex("0"));
    EXPECT_EQ(reader->computeAlbumMetaHash(), CatalogSignature::sha1Hex(""));
}

TEST_F(LightroomGeneratedReader, StacksInPositionOrder) {
    image(10, "IMG-A");
    image(11, "IMG-B");
    image(12, "IMG-C");
    // The member rows go in out of order, image 12 with position 3 first, so a reader that kept
    // insertion or id order would fail. In the collection stack image 12 has position 1 and image
    // 11 position 2, which puts IMG-C before IMG-B.
    catalog->db().executeScript(R"sql(
        INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (1, 'FS-1', 1, '');
        INSERT INTO AgLibraryFolderStackImage (collapsed, image, position, stack) VALUES (1, 12, 3, 1), (1, 10, 1, 1), (1, 11, 2, 1);
        INSERT INTO AgLibraryCollectionStack (id_local, id_global, collapsed, collection, text) VALUES (2, 'CS-2', 0, 30, '');
        INSERT INTO AgLibraryCollectionStackImage (collapsed, collection, image, position, stack) VALUES (0, 30, 11, 2, 2), (0, 30, 12, 1, 2);
    )sql");
    const auto reader = load();
    // Stacks are identified by id_global and not by the row id, and folder and collection stacks
    // share one set of identifiers.
    EXPECT_EQ(reader->stackIds(), (std::set<std::string>{"CS-2", "FS-1"}));
    const auto folderStack = reader->stack("FS-1");
    ASSERT_TRUE(folderStack);
    EXPECT_EQ(folderStack->versionUuids(), (std::vector<std::string>{"IMG-A", "IMG-B", "IMG-C"}));
    EXPECT_EQ(reader->stack("CS-2")->versionUuids(), (std::vector<std::string>{"IMG-C", "IMG-B"}));
    // The scope is the stack row's collection number. The test adds no collection 30, so the
    // number must come straight from that column and not from a lookup.
    EXPECT_EQ(std::dynamic_pointer_cast<LightroomStackDefinition>(reader->stack("CS-2"))->scope,
              std::optional<std::int64_t>(30));
    EXPECT_EQ(reader->stack("none"), nullptr);
}

TEST_F(LightroomGeneratedReader, NamedSuggestedAndRejectedFaces) {
    image(10, "IMG-A");
    image(11, "IMG-B");
    catalog->addKeyword(100, "PERSON-ANNA", "Anna", "person", std::nullopt);
    catalog->addKeyword(101, "PERSON-BEN", "Ben", "person", std::nullopt);
    // The three regions have the same corners and differ in image, orientation and link. Face 1 is
    // picked for Anna, face 2 has NULL in both flags, which makes it a suggestion, and face 3 is
    // rejected for Ben.
    catalog->db().executeScript(R"sql(
        INSERT INTO AgLibraryFace (id_local, bl_x, bl_y, br_x, br_y, image, imageOrientation, tl_x, tl_y, tr_x, tr_y) VALUES
            (1, 0.1, 0.6, 0.4, 0.6, 10, 'AB', 0.1, 0.2, 0.4, 0.2),
            (2, 0.1, 0.6, 0.4, 0.6, 11, 'DA', 0.1, 0.2, 0.4, 0.2),
            (3, 0.1, 0.6, 0.4, 0.6, 11, 'AB', 0.1, 0.2, 0.4, 0.2);
        INSERT INTO AgLibraryKeywordFace (face, tag, userPick, userReject) VALUES (1, 100, 1, 0), (2, 100, NULL, NULL), (3, 101, NULL, 1);
    )sql");
    const auto reader = load();
    const auto persons = reader->faces();
    // Persons come from the person keywords and not from the regions, so Ben is listed although
    // his one region was rejected and his list of detected faces is empty.
    ASSERT_EQ(persons.size(), 2u);
    const auto anna = reader->face("PERSON-ANNA");
    ASSERT_TRUE(anna);
    EXPECT_EQ(reader->detectedFaces(*anna).size(), 2u);
    EXPECT_TRUE(reader->detectedFaces(*reader->face("PERSON-BEN")).empty());

    // The version of image 11 as the version reader makes it: its uuid and its image's id_local.
    LightroomVersionDefinition version("IMG-B", "IMG-B");
    version.modelId = 11;
    const auto faces = reader->detectedFacesInVersion(version);
    ASSERT_EQ(faces.size(), 1u); // Ben's region was rejected
    // The remaining face on image 11 is number 2, whose orientation code DA stands for a turn of
    // 270 degrees.
    EXPECT_EQ(faces[0]->rotation(), 270);
    EXPECT_EQ(faces[0]->faceUuid(), std::optional<std::string>("PERSON-ANNA"));
    // A face says the version it lies in, by which a writer places it.
    for (const auto& face : reader->detectedFaces(*anna)) {
        const auto* placed = dynamic_cast<const DetectedFaceInVersion*>(face.get());
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->versionId() == "IMG-A" || placed->versionId() == "IMG-B") << placed->versionId();
    }
    EXPECT_EQ(reader->detectedFaceUuidsInVersion(version), (std::vector<std::string>{"PERSON-ANNA"}));
    // A person that this reader did not make carries no keyword row to search by. The reader must
    // answer it with a CatalogError and not with an empty list, which would look like a person
    // without faces.
    class OtherFace : public FaceDefinition {
        std::string uuid() const override { return "x"; }
        std::optional<std::string> name() const override { return "x"; }
    } other;
    EXPECT_THROW(reader->detectedFaces(other), CatalogError);
}

TEST_F(LightroomGeneratedReader, ACatalogOlderThanLightroom3IsRefusedWithItsVersion) {
    catalog->db().execute("UPDATE Adobe_variablesTable SET value = '0200013' WHERE name = 'Adobe_DBVersion'");
    catalog->close();
    // The fixture's load() is not used because it expects Load to return true, while here Load has
    // to throw. The catalog is closed by hand for the same reason.
    const auto reader = lightroom_test::makeReader(folder.file("Generated.lrcat"));
    ASSERT_TRUE(reader);
    try {
        reader->Load();
        FAIL() << "an older catalog loaded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::unsupportedVersion);
        // The payload is the stored version text unchanged, with its leading zero, so a message
        // can show exactly what the catalog says.
        EXPECT_EQ(error.payload(), std::optional<std::string>("0200013"));
    }
}

TEST_F(LightroomGeneratedReader, AnOlderCatalogWithoutFaceTablesLoadsWithoutFaces) {
    // Persons live in the keyword table, so Anna is still found when both face tables are gone.
    // What is lost is her regions, and that has to read as an empty list and not as an error.
    catalog->db().executeScript("DROP TABLE AgLibraryKeywordFace; DROP TABLE AgLibraryFace;");
    catalog->addKeyword(100, "PERSON-ANNA", "Anna", "person", std::nullopt);
    const auto reader = load();
    ASSERT_EQ(reader->faces().size(), 1u);
    EXPECT_TRUE(reader->detectedFaces(*reader->faces()[0]).empty());
}

TEST_F(LightroomGeneratedReader, VideosWithTheirVersionsAndACancelledReadThatKeepsNothing) {
    catalog->addRootFolder(1, "/Volumes/Disk/Videos/", "Videos", "../Videos/");
    catalog->addFolder(1, 1, "2020/");
    catalog->addFolder(2, 1, "2021/");
    catalog->addFile(1, 1, "clip", "mov");
    catalog->addFile(2, 2, "walk", "mp4");
    catalog->addFile(3, 2, "photo", "jpg");
    LightroomImageRow a;
    a.id = 10, a.uuid = "VID-A", a.rootFile = 1, a.fileFormat = "VIDEO", a.fileWidth = 1920,
    a.fileHeight = 1080;
    LightroomImageRow b;
    b.id = 11, b.uuid = "VID-B", b.rootFile = 2, b.fileFormat = "VIDEO";
    // This copy shares file 1 with its master, image 10. It must show up among the video versions
    // but not among the videos.
    LightroomImageRow copy;
    copy.id = 12, copy.uuid = "VID-A-CUT", copy.rootFile = 1, copy.fileFormat = "VIDEO",
    copy.masterImage = 10;
    copy.copyName = "Cut A";
    LightroomImageRow photo;
    photo.id = 13, photo.uuid = "IMG", photo.rootFile = 3;
    for (const auto& row : {a, b, copy, photo})
        catalog->addImage(row);
    catalog->addVideoInfo(1, 10, 12.5);
    // The duration can be stored as a number or as a fraction in text; "1001/30" has to be read as
    // 1001 divided by 30, about 33.37 seconds.
    catalog->addVideoInfo(2, 11, "1001/30");
    catalog->addVideoInfo(3, 12, 12.5);
    catalog->db().execute("INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (12, 5)");
    catalog->addKeyword(5, "KW-5", "Beach", std::nullopt, std::nullopt);
    const auto reader = load();

    // Four image rows give two videos: the copy counts as a version of VID-A, and the photo is
    // left out of both sets.
    EXPECT_EQ(reader->videoIds(), (std::set<std::string>{"VID-A", "VID-B"}));
    EXPECT_EQ(reader->videoVersionIds(), (std::set<std::string>{"VID-A", "VID-A-CUT", "VID-B"}));

    // Cancelled on the first row: nothing comes back and nothing is kept.
    auto cancellation = std::make_shared<SimpleCancellable>();
    cancellation->setIsCancelled(true);
    EXPECT_TRUE(reader->videos(cancellation).empty());
    // This call must read the catalog again and find both videos. Had the cancelled call stored
    // its empty or partial answer, the reader would keep returning it.
    const auto videos = reader->videos(CancellationRef());
    ASSERT_EQ(videos.size(), 2u);
    const auto clip = std::dynamic_pointer_cast<LightroomVideoMasterDefinition>(reader->video("VID-A"));
    ASSERT_TRUE(clip);
    // The path is put together from the root "/Volumes/Disk/Videos/", the folder "2020/", the base
    // name and the extension. Nothing exists at that place, so the path must not depend on the
    // file being there.
    EXPECT_EQ(clip->videoPath(), std::optional<std::string>("/Volumes/Disk/Videos/2020/clip.mov"));
    const auto walk = std::dynamic_pointer_cast<LightroomVideoMasterDefinition>(reader->video("VID-B"));
    ASSERT_TRUE(walk && walk->duration());
    EXPECT_DOUBLE_EQ(*walk->duration(), 1001.0 / 30.0);
    // The duration and the frame size reach whoever reads the video through its interface, as the
    // writers do.
    const VideoMasterDefinition& asVideo = *clip;
    EXPECT_EQ(asVideo.duration(), std::optional<double>(12.5));
    EXPECT_EQ(asVideo.fileWidth(), std::optional<double>(1920));
    EXPECT_EQ(asVideo.fileHeight(), std::optional<double>(1080));
    // Root paths come back without the trailing slash that the catalog stores, and both videos
    // share one root although they lie in two folders.
    EXPECT_EQ(reader->videoRootFolderPaths(), (std::vector<std::string>{"/Volumes/Disk/Videos"}));
    EXPECT_EQ(reader->videoRootFolder("/Volumes/Disk/Videos/2021/walk.mp4"),
              std::optional<MasterRootFolder>(MasterRootFolder("/Volumes/Disk/Videos")));
    EXPECT_EQ(reader->videoFolders().size(), 2u);

    EXPECT_TRUE(reader->videoVersions(cancellation).empty());
    const auto all = reader->videoVersions(CancellationRef());
    EXPECT_EQ(all.size(), 3u);
    const auto ofClip = reader->videoVersions(*clip);
    ASSERT_TRUE(ofClip);
    // The list starts with the master's own version and the copy follows, and the checks below
    // index it in that order.
    ASSERT_EQ(ofClip->size(), 2u);
    EXPECT_TRUE((*ofClip)[0]->isMasterVersion());
    const auto cut = std::dynamic_pointer_cast<LightroomVideoVersionDefinition>((*ofClip)[1]);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->isMasterVersion());
    EXPECT_EQ(cut->versionName(), std::optional<std::string>("Cut A"));
    // A copy has no file of its own, so its master path must equal the path of the video it was
    // made from.
    EXPECT_EQ(cut->masterPath(), clip->videoPath());
    EXPECT_EQ(cut->description(), "LightroomVideoVersion--1 Cut A for master VID-A");
    // Comparing shared pointers compares addresses: the lookup by identifier must return the very
    // object that the list holds, not an equal second one.
    EXPECT_EQ(reader->videoVersion("VID-A-CUT"), (*ofClip)[1]);
}

} // namespace
} // namespace quor

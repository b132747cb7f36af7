// The Lightroom Classic reader's queries over generated catalogs in Lightroom Classic's own column
// order: collections in nested sets, volumes, stacks in position order, the timeline, the change
// digests, import sessions and faces with their four rotations.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quor;
using namespace quor::testing;
namespace lr = quor::lightroom_reader;

namespace {

constexpr const char* collectionId = "com.adobe.ag.library.collection";
constexpr const char* setId = "com.adobe.ag.library.group";
// Smart collections are given their own type here because the queries must skip them both as
// albums and as folders.
constexpr const char* smartId = "com.adobe.ag.library.smart_collection";

// Runs the queries on the connection that wrote the rows, so nothing has to be closed and a test
// can change the catalog between two reads. The folder is declared first because the catalog file
// is created inside it.
class LightroomQueries : public ::testing::Test {
protected:
    TemporaryFolder folder{"lr-queries"};
    LightroomClassicCatalog catalog{folder.file("Generated.lrcat")};
    Database& db() { return catalog.db(); }

    // Fills in the id and the uuid and leaves the row's other fields at their defaults; tests that
    // need a capture time build the row themselves.
    void addImages(std::initializer_list<std::pair<std::int64_t, std::string>> images) {
        for (const auto& [id, uuid] : images) {
            LightroomImageRow row;
            row.id = id;
            row.uuid = uuid;
            catalog.addImage(row);
        }
    }
};

double since1970(const Date& date) {
    return date.timeIntervalSince1970();
}

// MARK: Collections

TEST_F(LightroomQueries, CollectionsInNestedSetsBecomeAlbumsAndFolders) {
    addImages({{10, "IMG-A"}, {11, "IMG-B"}, {12, "IMG-C"}});
    // The last argument marks a collection as system-only. It keeps this one out of the albums and
    // set 22 out of the folders.
    catalog.addCollection(2, collectionId, "quick collection", std::nullopt, true);
    catalog.addCollection(3, setId, "Smart Collections", std::nullopt);
    catalog.addCollection(4, smartId, "Colored Red", 3);
    catalog.addCollection(20, setId, "Travel", std::nullopt);
    catalog.addCollection(21, setId, "Italy", 20);
    catalog.addCollection(22, setId, "Hidden", std::nullopt, true);
    catalog.addCollection(30, collectionId, "Rome", 21);
    catalog.addCollection(31, collectionId, "Top", std::nullopt);
    catalog.addCollection(32, collectionId, "Under hidden", 22);
    // Image 11 gets the lower membership id although image 10 has the lower image id, so the
    // expected order IMG-B, IMG-A shows that members follow the membership rows.
    catalog.addCollectionImage(1, 30, 11);
    catalog.addCollectionImage(2, 30, 10);
    catalog.addCollectionImage(3, 30, 99); // its image row is gone
    catalog.addCollectionImage(4, 31, 10); // the same image in a second album

    const auto sets = lr::readCollectionSets(db());
    // Sets 3, 20 and 21 remain of the four that were added, because 22 is system-only. Collection
    // 4 is a smart collection and no set, even though it lies inside one.
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets.at("3")->name(), "Smart Collections");
    EXPECT_EQ(sets.at("21")->parentUuid(), std::optional<std::string>("20"));
    EXPECT_EQ(sets.at("20")->parentUuid(), std::nullopt);
    EXPECT_EQ(sets.count("22"), 0u);
    EXPECT_EQ(sets.at("21")->description(), "Lightroom CollectionSet 'Italy' : uuid=21");

    std::set<std::string> ids;
    lr::collectAlbumIds(db(), ids);
    // Collection 32 counts as an album even though its parent set is hidden: the system-only mark
    // is checked on the collection itself and does not pass down.
    EXPECT_EQ(ids, (std::set<std::string>{"30", "31", "32"}));

    std::vector<std::shared_ptr<LightroomAlbumDefinition>> albums;
    lr::collectAlbums(db(), albums);
    ASSERT_EQ(albums.size(), 3u);
    std::map<std::string, std::shared_ptr<LightroomAlbumDefinition>> byId;
    for (const auto& album : albums)
        byId[album->uuid()] = album;
    // Three membership rows give two members, since image 99 has no row to take a uuid from. Such
    // a row is dropped silently and must not leave an empty entry.
    EXPECT_EQ(byId.at("30")->versionUuids(), (std::vector<std::string>{"IMG-B", "IMG-A"}));
    EXPECT_EQ(byId.at("30")->parentUuid(), std::optional<std::string>("21"));
    EXPECT_EQ(byId.at("31")->versionUuids(), (std::vector<std::string>{"IMG-A"}));
    EXPECT_EQ(byId.at("31")->parentUuid(), std::nullopt);
    // A system-only set is no folder, but its album keeps the parent text.
    EXPECT_EQ(byId.at("32")->parentUuid(), std::optional<std::string>("22"));
    // An album without members is still returned, with an empty list, so the query must not lose
    // it by joining on the memberships.
    EXPECT_TRUE(byId.at("32")->versionUuids().empty());
    EXPECT_EQ(byId.at("30")->description(), "Lightroom Collection 'Rome' : uuid=30, parentUuid=21");
    EXPECT_EQ(byId.at("31")->description(), "Lightroom Collection 'Top' : uuid=31, parentUuid=unspecified");
}

TEST_F(LightroomQueries, OneAlbumIsFoundByItsDecimalIdentifierOnly) {
    addImages({{10, "IMG-A"}});
    catalog.addCollection(7, collectionId, "Seven", std::nullopt);
    catalog.addCollection(8, smartId, "Smart", std::nullopt);
    catalog.addCollectionImage(1, 7, 10);
    struct Case {
        std::string id;
        bool found;
    };
    // The text is read as a number, so "07" finds collection 7 and the album reports itself as
    // "7". "abc" is no number, 8 is a smart collection and 9 does not exist; all three give a null
    // pointer and no exception.
    for (const Case& c :
         {Case{"7", true}, Case{"07", true}, Case{"abc", false}, Case{"8", false}, Case{"9", false}}) {
        SCOPED_TRACE(c.id);
        const auto album = lr::readAlbum(db(), c.id);
        ASSERT_EQ(album != nullptr, c.found);
        if (album) {
            EXPECT_EQ(album->uuid(), "7");
            EXPECT_EQ(album->versionUuids(), (std::vector<std::string>{"IMG-A"}));
        }
    }
}

TEST(LightroomCollectionTypes, RawValuesRoundTripAndNothingElseIsAType) {
    for (auto type :
         {LRCollectionType::Collection, LRCollectionType::CollectionSet, LRCollectionType::SmartCollection})
        EXPECT_EQ(lr_collection_type::fromRawValue(lr_collection_type::rawValue(type)), type);
    // The match is exact, capitals included, so a type text that differs in one letter is unknown
    // and is not taken for the nearest type.
    EXPECT_EQ(lr_collection_type::fromRawValue("com.adobe.ag.library.Collection"), std::nullopt);
    EXPECT_EQ(lr_collection_type::fromRawValue(""), std::nullopt);
}

// MARK: Volumes

TEST_F(LightroomQueries, RootFoldersOnOneVolumeGiveOneVolumeAndCountsCompareWholeComponents) {
    FakeVolumeProvider provider;
    // The volume named Photos is mounted under "/media/me", while the catalog stores its roots
    // under "/Volumes/Photos". The two have to be matched by the volume's name, because the stored
    // path does not exist here.
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
                        FakeVolumeProvider::volume("/media/me/Photos", "Photos", "PHOTOS-UUID")};
    provider.existingFiles = {"/", "/media/me/Photos", "/media/me/Photos/2020", "/media/me/Photos/2021"};
    catalog.addRootFolder(1, "/Volumes/Photos/2020/", "2020", std::nullopt);
    catalog.addRootFolder(2, "/Volumes/Photos/2021/", "2021", std::nullopt);
    // "Photos2" begins with the text "Photos". A count that compared plain prefixes would add its
    // file to the Photos volume and give 4 where 3 is right.
    catalog.addRootFolder(3, "/Volumes/Photos2/x/", "x", std::nullopt);
    catalog.addRootFolder(4, "/home/me/Pictures/", "Pictures", std::nullopt);
    catalog.addFolder(1, 1, "");
    catalog.addFolder(2, 2, "a/");
    catalog.addFolder(3, 3, "");
    catalog.addFolder(4, 4, "");
    // The folder names root 77, which was never added, so file 6 has no full path. It must be
    // counted on no volume: the expected counts 3, 1 and 1 cover five of the six files.
    catalog.addFolder(5, 77, ""); // no root folder
    catalog.addFile(1, 1, "a", "jpg");
    catalog.addFile(2, 2, "b", "jpg");
    catalog.addFile(3, 2, "c", "jpg");
    catalog.addFile(4, 3, "d", "jpg");
    catalog.addFile(5, 4, "e", "jpg");
    catalog.addFile(6, 5, "f", "jpg");

    LightroomMetadataValues::RootFolders roots;
    db().forEachRow("SELECT * FROM AgLibraryRootFolder", {}, [&](const Row& row) {
        roots.emplace(row.get<std::int64_t>("id_local"), AgLibraryRootFolder::fromRow(row));
    });
    std::map<std::string, std::shared_ptr<LightroomFileVolume>> volumes;
    lr::deriveVolumes(roots, volumes, provider);
    // Four root folders become three volumes, because 2020 and 2021 lie on the same one. The map
    // is keyed by volume uuid, which is what merges them.
    ASSERT_EQ(volumes.size(), 3u);
    const auto& photos = *volumes.at("PHOTOS-UUID");
    EXPECT_EQ(photos.name(), "Photos");
    EXPECT_TRUE(photos.isOnline());
    // The volume keeps the path in the catalog's form and not the mount point, because
    // countFilesOnVolume compares it with the root paths stored in the catalog.
    EXPECT_EQ(photos.volumePath(), "/Volumes/Photos");
    EXPECT_EQ(photos.debugDescription(), "Lightroom File Volume 'Photos' with url:/Volumes/Photos");
    // A volume that is not mounted has no uuid to ask for, so the MD5 text of its path serves as
    // its key. The name then comes from the last part of the path.
    const auto offline = volumes.at(CatalogVolume::md5Text("/Volumes/Photos2"));
    EXPECT_EQ(offline->name(), "Photos2");
    EXPECT_FALSE(offline->isOnline());
    EXPECT_EQ(volumes.at("ROOT-UUID")->name(), "System");

    struct Case {
        std::shared_ptr<LightroomFileVolume> volume;
        std::int64_t count;
    };
    for (const Case& c :
         {Case{volumes.at("PHOTOS-UUID"), 3}, Case{offline, 1}, Case{volumes.at("ROOT-UUID"), 1}}) {
        SCOPED_TRACE(c.volume->name());
        std::int64_t total = 0;
        // The third argument names the start-up volume. Its own path is "/", which alone would
        // cover paths under "/Volumes" too, yet the expected count is 1, for the file under
        // "/home/me/Pictures".
        lr::countFilesOnVolume(db(), c.volume->volumePath(), "System", total);
        EXPECT_EQ(total, c.count);
    }
    // The start-up volume also under its "/Volumes/<name>" form.
    std::int64_t total = 0;
    lr::countFilesOnVolume(db(), "/Volumes/System", "System", total);
    EXPECT_EQ(total, 1);
}

// MARK: Stacks

TEST_F(LightroomQueries, StacksListTheirMembersByPositionWithTheirKindAndScope) {
    addImages({{10, "IMG-A"}, {11, "IMG-B"}, {12, "IMG-C"}});
    // Images 10, 11 and 12 have positions 3, 1 and 2 in the first stack, which must give B, C, A.
    // The second stack's one member is image 98, for which no image row exists.
    db().executeScript(R"sql(
        INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (1, 'FS-1', 0, 'burst'), (2, 'FS-2', 1, '');
        INSERT INTO AgLibraryFolderStackImage (id_local, collapsed, image, position, stack) VALUES
            (1, 0, 10, 3, 1), (2, 0, 11, 1, 1), (3, 0, 12, 2, 1), (4, 1, 98, 1, 2);
        INSERT INTO AgLibraryCollectionStack (id_local, id_global, collapsed, collection, text) VALUES (5, 'CS-5', 1, 412, '');
        INSERT INTO AgLibraryCollectionStackImage (id_local, collapsed, collection, image, position, stack) VALUES
            (1, 1, 412, 12, 2, 5), (2, 1, 412, 10, 1, 5);
    )sql");
    std::map<std::string, std::shared_ptr<LightroomStackDefinition>> stacks;
    // Both calls add to the same map, so the second must leave the folder stacks from the first in
    // place. The key is id_global, which keeps the two tables apart even if their row ids meet.
    lr::readStacks(db(), LightroomStackDefinition::LightroomStackType::FolderStack, stacks);
    lr::readStacks(db(), LightroomStackDefinition::LightroomStackType::CollectionStack, stacks);
    ASSERT_EQ(stacks.size(), 3u);
    const auto& burst = *stacks.at("FS-1");
    EXPECT_EQ(burst.versionUuids(), (std::vector<std::string>{"IMG-B", "IMG-C", "IMG-A"}));
    // The catalog stores whether a stack is collapsed and the definition says whether it is
    // expanded, so the value is turned round: 0 becomes true.
    EXPECT_TRUE(burst.isExpanded);
    EXPECT_EQ(burst.text, "burst");
    // A folder stack has no collection and leaves the scope empty; a collection stack carries its
    // collection's number, here 412.
    EXPECT_EQ(burst.scope, std::nullopt);
    EXPECT_EQ(burst.description(), "Folder-LightroomStack (uuid = FS-1) of size 3");
    EXPECT_FALSE(stacks.at("FS-2")->isExpanded);
    EXPECT_TRUE(stacks.at("FS-2")->versionUuids().empty()); // its only image row is gone
    const auto& collection = *stacks.at("CS-5");
    EXPECT_EQ(collection.type, LightroomStackDefinition::LightroomStackType::CollectionStack);
    EXPECT_EQ(collection.scope, std::optional<std::int64_t>(412));
    EXPECT_EQ(collection.versionUuids(), (std::vector<std::string>{"IMG-A", "IMG-C"}));
    EXPECT_EQ(collection.description(), "Collection-LightroomStack (uuid = CS-5) of size 2");
    // The raw value comes from outside the enum, so a number without a type gives nullopt and is
    // not cast.
    EXPECT_EQ(LightroomStackDefinition::typeFromRawValue(2), std::nullopt);
}

// MARK: Timeline

TEST(LightroomTimeline, JulianDaysConvertAsSQLiteDoes) {
    struct Case {
        double julian;
        double since1970;
    };
    // 2451545.0 is 2000-01-01 12:00:00 UTC: Julian days begin at noon.
    for (const Case& c : {Case{2451545.0, 946728000.0}, Case{2451545.5, 946771200.0},
                          Case{2451545.25, 946749600.0}, Case{2456543.78620255, 1378623127.9}}) {
        SCOPED_TRACE(c.julian);
        const auto date = lr::dateOfJulianDay(c.julian);
        ASSERT_TRUE(date);
        EXPECT_NEAR(since1970(*date), c.since1970, 0.001);
    }
    // NaN and a number far beyond any date must be refused before they are converted, since
    // turning such a double into an integer is undefined in C++.
    EXPECT_EQ(lr::dateOfJulianDay(std::nan("")), std::nullopt);
    EXPECT_EQ(lr::dateOfJulianDay(1e300), std::nullopt);
}

TEST_F(LightroomQueries, TimelineGroupsEveryImageByCaptureInstant) {
    // Images 1 and 2 share an instant and image 3 is one second later, so grouping by day or
    // minute would wrongly merge them. Image 4 has no capture time and image 5 an unreadable one.
    const std::pair<std::int64_t, std::optional<std::string>> rows[] = {{1, "2020-05-01T10:00:00"},
                                                                        {2, "2020-05-01T10:00:00"},
                                                                        {3, "2020-05-01T10:00:01"},
                                                                        {4, std::nullopt},
                                                                        {5, "not a date"}};
    for (const auto& [id, capture] : rows) {
        LightroomImageRow row;
        row.id = id;
        row.uuid = "IMG-" + std::to_string(id);
        row.captureTime = capture;
        catalog.addImage(row);
    }
    std::vector<CountOnDate> dates;
    lr::collectPhotoDates(db(), dates);
    // Five images give two dates: the missing and the unreadable time are left out and do not
    // become a date of their own.
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].count, 2);
    // A capture time without a zone is read as UTC, so 10:00:00 on 1 May 2020 is 1588327200 on a
    // machine in any time zone.
    EXPECT_NEAR(since1970(dates[0].date), 1588327200.0, 0.001);
    EXPECT_EQ(dates[1].count, 1);
    EXPECT_NEAR(since1970(dates[1].date), 1588327201.0, 0.001);
}

// MARK: Change digests

TEST_F(LightroomQueries, ChangeDigestsFollowWhatTheyWatch) {
    using lr::ChangeQuery;
    // Without any rows the two digests differ: the names joined from nothing are an empty text,
    // while the version query falls back to 0.
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::albumMeta), CatalogSignature::sha1Hex(""));
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::version), CatalogSignature::sha1Hex("0"));

    addImages({{10, "IMG-A"}, {11, "IMG-B"}});
    catalog.addCollection(30, collectionId, "Rome", std::nullopt);
    catalog.addCollection(31, collectionId, "Paris", std::nullopt);
    catalog.addCollectionImage(1, 30, 10);
    db().execute(
        "INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, changeCounter) VALUES "
        "(30, 10, 4), (30, 11, 6)");
    // The names are joined with slashes in the order of their ids, 30 before 31, and not by the
    // alphabet, which would put Paris first.
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::albumMeta), CatalogSignature::sha1Hex("Rome/Paris"));
    // Each collection with counters adds its name, its id and its highest counter. Rome has 4 and
    // 6, so 6 is used; Paris has no counter yet and does not appear.
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::albumContent), CatalogSignature::sha1Hex("Rome/30/6"));

    const std::string meta = lr::changeDigest(db(), ChangeQuery::albumMeta);
    const std::string content = lr::changeDigest(db(), ChangeQuery::albumContent);
    // Members move: the names stay, the content digest moves with the change counter.
    db().execute("UPDATE AgLibraryCollectionImage SET collection = 31 WHERE id_local = 1");
    // Rome now has the counters 4, 6 and 7, two of them for image 10, and its part becomes 7.
    // Paris gets its first counter and joins the text, which gives "Rome/30/7/Paris/31/1".
    db().execute(
        "INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, changeCounter) VALUES "
        "(30, 10, 7), (31, 10, 1)");
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::albumMeta), meta);
    EXPECT_NE(lr::changeDigest(db(), ChangeQuery::albumContent), content);
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::albumContent),
              CatalogSignature::sha1Hex("Rome/30/7/Paris/31/1"));
    db().execute("UPDATE AgLibraryCollection SET name = 'Roma' WHERE id_local = 30");
    EXPECT_NE(lr::changeDigest(db(), ChangeQuery::albumMeta), meta);

    // Both numbers are written with a fraction to pin how they enter the text: 600000000.7 is cut
    // to 600000000 and not rounded up, and 4000.0 appears as 4000.
    db().execute("UPDATE Adobe_images SET touchTime = 600000000.7, fileWidth = 4000.0 WHERE id_local = 11");
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::version), CatalogSignature::sha1Hex("600000000"));
    // IMG-B comes first although its id is higher, so the rows do not follow the ids; it is the
    // image that was touched. Values IMG-A lacks enter as 0, which keeps the number of parts per
    // image the same.
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::adjustment),
              CatalogSignature::sha1Hex("IMG-B/0/4000/600000000/IMG-A/0/0/0"));
    catalog.addFolder(1, 1, "");
    catalog.addFile(1, 1, "a", "jpg");
    EXPECT_EQ(lr::changeDigest(db(), ChangeQuery::master), CatalogSignature::sha1Hex("FILE-1/a.jpg/0"));

    // The query does not hide a missing table: it throws DatabaseError and leaves it to the caller
    // to choose a replacement, as the reader does with a count.
    db().execute("DROP TABLE AgLibraryCollectionImageChangeCounter");
    EXPECT_THROW(lr::changeDigest(db(), ChangeQuery::albumContent), DatabaseError);
}

// MARK: Import sessions

TEST_F(LightroomQueries, ImportSessionsKeepTheirDatesAndHashInIdOrder) {
    // Import 2 is inserted before import 1, so the digest below can match only if the query sorts
    // by id.
    catalog.addImport(2, "2020-02-01T11:00:00", "Second");
    catalog.addImport(1, "2020-01-01T10:00:00", std::nullopt);
    catalog.addImport(7, "", std::nullopt); // the column's default: no date
    catalog.addImport(8, "2013-12-12T15:03:39+02:00", std::nullopt);

    std::vector<std::shared_ptr<LightroomImportDefinition>> sessions;
    lr::collectImportSessions(db(), sessions);
    ASSERT_EQ(sessions.size(), 4u);
    std::map<std::string, std::shared_ptr<LightroomImportDefinition>> byId;
    for (const auto& session : sessions)
        byId[session->uuid()] = session;
    EXPECT_NEAR(since1970(*byId.at("1")->importDate()), 1577872800.0, 0.001);
    // An offset in the stored text is applied: 15:03:39 at two hours ahead is 13:03:39 UTC. Texts
    // without an offset are taken as UTC.
    EXPECT_NEAR(since1970(*byId.at("8")->importDate()), 1386853419.0, 0.001); // 13:03:39 UTC
    // An empty date text gives no date, but the session itself is kept and its description prints
    // nil.
    EXPECT_EQ(byId.at("7")->importDate(), std::nullopt);
    EXPECT_EQ(byId.at("7")->description(), "Adobe LR Import Session 7: uuid=7 date=nil name=nil");
    EXPECT_EQ(byId.at("2")->description(),
              "Adobe LR Import Session 2: uuid=2 date=Optional(\"2020-02-01T11:00:00.000Z\") "
              "name=Optional(\"Second\")");

    // The digest joins the stored date text and the id of every session, not the parsed date.
    // Session 7 has an empty date, which leaves two slashes in a row before its id.
    EXPECT_EQ(lr::importHash(db()),
              CatalogSignature::sha1Hex("2020-01-01T10:00:00/1/2020-02-01T11:00:00/2//7/"
                                        "2013-12-12T15:03:39+02:00/8"));
    db().execute("DELETE FROM AgLibraryImport");
    EXPECT_EQ(lr::importHash(db()), CatalogSignature::sha1Hex(""));
}

// MARK: Faces

class LightroomFaceQueries : public LightroomQueries {
protected:
    // Prepares two named persons, an ordinary keyword and a person without a name, so the tests
    // can tell what the person query takes in and what it leaves out.
    void SetUp() override {
        addImages({{10, "IMG-A"}, {11, "IMG-B"}});
        catalog.addKeyword(100, "PERSON-ANNA", "Anna", "person", std::nullopt);
        catalog.addKeyword(101, "PERSON-BEN", "Ben", "person", std::nullopt);
        catalog.addKeyword(102, "KW-DOG", "Dog", std::nullopt, std::nullopt);
        catalog.addKeyword(103, "PERSON-NONAME", std::nullopt, "person", std::nullopt);
    }
    // A region with corners tl (0.1, 0.2), tr (0.4, 0.2), bl (0.1, 0.6), br (0.4, 0.6).
    void addFace(std::int64_t id, std::int64_t image, const DatabaseValue& orientation) {
        // The corners are fixed and the orientation varies, so differences between the expected
        // rectangles come from the orientation alone.
        db().execute(
            "INSERT INTO AgLibraryFace (id_local, bl_x, bl_y, br_x, br_y, image, imageOrientation, tl_x, "
            "tl_y, tr_x, tr_y) VALUES (?, 0.1, 0.6, 0.4, 0.6, ?, ?, 0.1, 0.2, 0.4, 0.2)",
            {id, image, orientation});
    }
    // Takes DatabaseValue for the two flags so that a test can pass nullptr for NULL, which means
    // something else than 0: a suggestion that the user has neither accepted nor refused.
    void link(std::int64_t id, std::int64_t face, std::int64_t tag, const DatabaseValue& userPick,
              const DatabaseValue& userReject) {
        db().execute("INSERT INTO AgLibraryKeywordFace (id_local, face, tag, userPick, userReject) VALUES "
                     "(?, ?, ?, ?, ?)",
                     {id, face, tag, userPick, userReject});
    }
};

TEST_F(LightroomFaceQueries, RegionsTurnWithTheImageOrientation) {
    struct Case {
        const char* code;
        Rect rect;
        std::int64_t rotation;
    };
    // The stored corners count y from the top and the result counts it from the bottom: for AB the
    // lower edge 0.6 becomes y = 1 - 0.6 = 0.4, with width 0.3 and height 0.4. A turn of 90 or 270
    // degrees swaps width and height. CB gives the same as BC, and an empty code counts as AB.
    const Case cases[] = {{"AB", {0.1, 0.4, 0.3, 0.4}, 0},   {"BC", {0.2, 0.1, 0.4, 0.3}, 90},
                          {"CD", {0.6, 0.2, 0.3, 0.4}, 180}, {"DA", {0.4, 0.6, 0.4, 0.3}, 270},
                          {"CB", {0.2, 0.1, 0.4, 0.3}, 90},  {"", {0.1, 0.4, 0.3, 0.4}, 0}};
    std::int64_t id = 1;
    for (const Case& c : cases) {
        addFace(id, 10, c.code);
        link(id, id, 100, 1, 0);
        ++id;
    }
    // This seventh region is linked to Anna like the others, but its code is unknown. It must be
    // skipped, so the size check below expects the six listed cases.
    addFace(id, 10, "XY"); // no orientation code
    link(id, id, 100, 1, 0);

    // The person is built by hand, without reading the keywords. The last argument is the
    // keyword's row id, 100, which ties her to the link rows above.
    const LightroomFaceDefinition anna("PERSON-ANNA", "Anna", "Anna", std::nullopt, 100);
    const auto faces = lr::readDetectedFaces(db(), anna);
    ASSERT_EQ(faces.size(), std::size(cases));
    // The results are compared by index, which relies on the query returning the regions in the
    // order of their ids.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        const Rect rect = faces[i]->rect();
        EXPECT_NEAR(rect.x(), cases[i].rect.x(), 1e-6);
        EXPECT_NEAR(rect.y(), cases[i].rect.y(), 1e-6);
        EXPECT_NEAR(rect.width(), cases[i].rect.width(), 1e-6);
        EXPECT_NEAR(rect.height(), cases[i].rect.height(), 1e-6);
        EXPECT_EQ(faces[i]->rotation(), cases[i].rotation);
        EXPECT_EQ(faces[i]->versionId(), "IMG-A");
        EXPECT_EQ(faces[i]->faceUuid(), std::optional<std::string>("PERSON-ANNA"));
    }
}

TEST_F(LightroomFaceQueries, NamedAndSuggestedFacesCountRejectedOnesDoNot) {
    addFace(1, 10, "AB");
    addFace(2, 11, "BC");
    addFace(3, 11, "AB");
    addFace(4, 11, "AB");
    link(1, 1, 100, 1, 0);             // named Anna
    link(2, 2, 100, nullptr, nullptr); // suggested Anna
    link(3, 3, 101, nullptr, 1);       // Ben, rejected by the user
    link(4, 4, 102, 1, 0);             // a keyword that is no person

    std::map<std::string, std::shared_ptr<LightroomFaceDefinition>> persons;
    lr::readPersons(db(), persons);
    // Three keywords have the person type, but the one without a name is left out, as is the
    // ordinary keyword Dog.
    ASSERT_EQ(persons.size(), 2u);
    EXPECT_EQ(persons.at("PERSON-ANNA")->name(), std::optional<std::string>("Anna"));
    EXPECT_EQ(persons.at("PERSON-ANNA")->fullName(), std::optional<std::string>("Anna"));
    EXPECT_EQ(persons.at("PERSON-ANNA")->keywordTag(), 100);

    EXPECT_EQ(lr::readDetectedFaces(db(), *persons.at("PERSON-ANNA")).size(), 2u);
    EXPECT_TRUE(lr::readDetectedFaces(db(), *persons.at("PERSON-BEN")).empty());
    // Image 11 has three regions and gives one uuid: Ben's is rejected and the Dog keyword is no
    // person.
    EXPECT_EQ(lr::readDetectedFaceUuids(db(), 11), (std::vector<std::string>{"PERSON-ANNA"}));
    EXPECT_TRUE(lr::readDetectedFaceUuids(db(), 12).empty());

    // This query reads the faces of all versions at once and is broader than the one above: it
    // does not ask whether the keyword is a person, so IMG-B has two entries here against one uuid
    // there.
    const auto byVersion = lr::readFacesForVersions(db());
    ASSERT_EQ(byVersion.size(), 2u);
    EXPECT_EQ(byVersion.at("IMG-A").size(), 1u);
    ASSERT_EQ(byVersion.at("IMG-B").size(), 2u); // Anna's suggestion and the "Dog" region; Ben's is rejected
    EXPECT_EQ(byVersion.at("IMG-B")[0]->faceUuid(), std::optional<std::string>("PERSON-ANNA"));
    EXPECT_EQ(byVersion.at("IMG-B")[0]->rotation(), 90);
    // The face's own identifier joins the version's uuid and the person's uuid with a bar, so it
    // names a person on an image and not the region's row.
    EXPECT_EQ(byVersion.at("IMG-B")[0]->uuid(), "IMG-B|PERSON-ANNA");
}

TEST_F(LightroomFaceQueries, ACatalogWithoutFaceTablesHasNoFaces) {
    // The face queries treat missing tables as no faces and return empty results, unlike
    // changeDigest, which throws. All three are asked because each reads the tables on its own.
    db().executeScript("DROP TABLE AgLibraryKeywordFace; DROP TABLE AgLibraryFace;");
    const LightroomFaceDefinition anna("PERSON-ANNA", "Anna", "Anna", std::nullopt, 100);
    EXPECT_TRUE(lr::readDetectedFaces(db(), anna).empty());
    EXPECT_TRUE(lr::readDetectedFaceUuids(db(), 10).empty());
    EXPECT_TRUE(lr::readFacesForVersions(db()).empty());
}

} // namespace

namespace {

// The real Lightroom 5 catalog, read on a copy: its default collections, timeline, import sessions
// and (absent) faces.
TEST(LightroomQueriesOnLR5, DefaultCollectionsTimelineImportsAndNoFaces) {
    TemporaryFolder folder{"lr5-queries"};
    const auto copy = folder.file("lr5.lrcat");
    // The catalog is copied into the temporary folder before it is opened, so the shared test data
    // stays as it is whatever SQLite does to the file or beside it.
    std::filesystem::copy_file(std::string(QUOR_TEST_DATA_DIR) + "/lr5_test_catalog_1.lrcat", copy);
    Database db(copy);

    const auto sets = lr::readCollectionSets(db);
    // The size is checked with an ASSERT because the next line dereferences begin(), which is not
    // allowed on an empty map.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets.begin()->second->name(), "Smart Collections");
    std::set<std::string> albumIds;
    lr::collectAlbumIds(db, albumIds);
    EXPECT_TRUE(albumIds.empty()); // the Quick Collection is system-only, the rest are smart

    std::vector<CountOnDate> dates;
    lr::collectPhotoDates(db, dates);
    EXPECT_EQ(dates.size(), 4u);

    std::vector<std::shared_ptr<LightroomImportDefinition>> sessions;
    lr::collectImportSessions(db, sessions);
    ASSERT_EQ(sessions.size(), 2u);
    // The sessions are addressed by position, so the query must return the lower id first: 19 and
    // then 62.
    EXPECT_EQ(sessions[0]->uuid(), "19");
    EXPECT_NEAR(sessions[0]->importDate()->timeIntervalSince1970(), 1386853419.0, 0.001);
    EXPECT_EQ(sessions[1]->uuid(), "62");

    std::map<std::string, std::shared_ptr<LightroomFaceDefinition>> persons;
    lr::readPersons(db, persons);
    // The catalog has no named person keywords, and the query for all versions must then give an
    // empty map and not an error.
    EXPECT_TRUE(persons.empty());
    EXPECT_TRUE(lr::readFacesForVersions(db).empty());
}

} // namespace

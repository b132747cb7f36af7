// The values store of a Lightroom catalog and the photo metadata built on it: a real Lightroom 5
// catalog read on a copy, the store's loads and their failures, and the completion of the neutral
// EXIF and IPTC values.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/DatabasePool.h"
#include "database/DatabaseQueue.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <latch>
#include <limits>
#include <thread>

using namespace quor;
namespace fs = std::filesystem;
namespace lr = quor::lightroom_decoding;

namespace {

// Resolved through a build-time macro and shared by whoever runs the tests, so the file is never
// opened as a database here: the test that needs it works on a copy and compares digests of the
// original.
const fs::path lr5Catalog = fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat";

// Takes the list by value, so the caller's own order is untouched. Used where several folder paths
// are expected, so that those checks do not depend on the order in which the store hands them out.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Copies the messages of one exact level in the order they were captured. The result covers
// everything since the capture was last cleared, so a test that counts messages has to clear it
// before the load it looks at.
std::vector<std::string> messagesAt(const std::shared_ptr<MemoryLogDestination>& capture, LogLevel level) {
    std::vector<std::string> messages;
    for (const auto& record : capture->records()) {
        if (record.level == level)
            messages.push_back(record.message);
    }
    return messages;
}

// A Lightroom Classic catalog's folder and interned tables, declared as the application declares them.
void createValueTables(Database& db) {
    // id_global is unique and not null in both tables, so each row a test inserts needs its own
    // value there. The INTEGER affinity of rootFolder does not reject text: SQLite stores a word
    // that is no number as it is, which lets a test plant a row that fails only on decoding.
    db.executeScript(
        "CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
        "absolutePath UNIQUE"
        " NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog);"
        "CREATE TABLE AgLibraryFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, parentId "
        "INTEGER,"
        " pathFromRoot NOT NULL DEFAULT '', rootFolder INTEGER NOT NULL DEFAULT 0, visibility INTEGER);");
    // Each table gets one row with id 1 whose text carries the table's own name, such as
    // "AgInternedIptcCity one". A value read from the wrong table would therefore show up in the
    // comparison.
    for (const char* table :
         {"AgInternedExifLens", "AgInternedExifCameraSN", "AgInternedExifCameraModel", "AgInternedIptcCity",
          "AgInternedIptcCountry", "AgInternedIptcIsoCountryCode", "AgInternedIptcCreator",
          "AgInternedIptcState", "AgInternedIptcJobIdentifier", "AgInternedIptcLocation"}) {
        // A table name cannot be bound as a statement parameter, so it is concatenated from the
        // fixed list above, while the seeded text is bound. The value column has no type and no
        // constraint, so a NULL can be stored in it.
        db.execute(std::string("CREATE TABLE ") + table +
                   " (id_local INTEGER PRIMARY KEY, searchIndex, value)");
        db.execute(std::string("INSERT INTO ") + table + " VALUES (1, '', ?)", {std::string(table) + " one"});
    }
}

// Gives each test a fresh database with empty folder tables and ten seeded interned tables. Tests
// open the file themselves through path, change rows, and then load the store from a queue.
class LightroomValues : public ::testing::Test {
protected:
    void SetUp() override {
        capture = quor::testing::catalogLogCapture();
        // The log destination is obtained from outside the fixture and may hold earlier records;
        // without clearing it, the tests that expect exactly one error could count someone else's.
        capture->clear();
        path = folder.path() / "values.lrcat";
        // This connection is local to SetUp, so it is gone before the test body opens the same
        // file.
        Database db(path);
        createValueTables(db);
    }

    quor::testing::TestFolder folder;
    fs::path path;
    std::shared_ptr<MemoryLogDestination> capture;
};

} // namespace

TEST(LightroomCatalog, RealLightroomFiveCatalogGivesFoldersAndTheMetadataOfImage21) {
    // Taken before anything touches the catalog, to be compared with a second digest once the pool
    // and the helper are gone.
    const std::string digestBefore = meta_utilities::fileDigest(lr5Catalog);
    quor::testing::TestFolder folder;
    const fs::path copy = folder.path() / "copy.lrcat";
    fs::copy_file(lr5Catalog, copy);

    Configuration readOnly;
    // The load and the row reads below must succeed on a read-only connection, so nothing on that
    // path may write to the catalog.
    readOnly.readonly = true;
    {
        DatabasePool pool(copy, readOnly);
        auto helper = std::make_shared<LightroomCatalogMetadataValuesHelper>();
        helper->load(pool);

        // The expected paths carry no trailing slash and include a parent folder as well as its
        // subfolder, since every folder row stands for a path of its own.
        EXPECT_EQ(sorted(helper->folderPaths()),
                  (std::vector<std::string>{"/Users/maxmouchet/Dropbox/Photos/Exports Random/fb_vaasa",
                                            "/Users/maxmouchet/Pictures/2013",
                                            "/Users/maxmouchet/Pictures/2013/12-01 (MO) Pre-party Phoelix"}));

        // One read call fetches all four rows, and the tuple carries them out by value, so they
        // are used below without the connection.
        const auto [iptcRow, exifRow, harvestedIptc, additional] = pool.read([](Database& db) {
            const StatementArguments image{21};
            return std::make_tuple(
                db.fetchOne<AgLibraryIPTC>(lr::selectStarSQL<AgLibraryIPTC>() + " WHERE image = ?", image),
                db.fetchOne<AgHarvestedExifMetadata>(
                    lr::selectStarSQL<AgHarvestedExifMetadata>() + " WHERE image = ?", image),
                db.fetchOne<AgHarvestedIptcMetadata>(
                    lr::selectStarSQL<AgHarvestedIptcMetadata>() + " WHERE image = ?", image),
                db.fetchOne<Adobe_AdditionalMetadata>(
                    lr::selectStarSQL<Adobe_AdditionalMetadata>() + " WHERE image = ?", image));
        });
        // The rows are dereferenced right after this, so a missing one has to end the test here
        // rather than merely be counted as a failure.
        ASSERT_TRUE(iptcRow && exifRow && harvestedIptc && additional);
        EXPECT_TRUE(additional->isRawFile);

        // The harvested rows hold only references for lens, model, serial number and creator; the
        // helper's loaded maps turn those ids into the texts expected below. The last argument is
        // the rating, absent here.
        const LightroomPhotoMetadata metadata(iptcRow->caption, iptcRow->copyright, exifRow, harvestedIptc,
                                              additional->xmp, helper, std::nullopt);
        EXPECT_EQ(metadata.creator(), "Maxime Mouchet");
        EXPECT_EQ(metadata.exifLens(), "50.0 mm f/1.4");
        EXPECT_EQ(metadata.exifCameraModel(), "NIKON D700");
        EXPECT_EQ(metadata.exifCameraSN(), "2526497");
        EXPECT_FALSE(metadata.iptcCity());

        EXIF exif;
        mergeLightroom(exif, metadata);
        EXPECT_EQ(exif.photo.lens, "50.0 mm f/1.4");
        EXPECT_EQ(exif.photo.model, "NIKON D700");
        EXPECT_EQ(exif.photo.serialNumber, "2526497");
        EXPECT_FALSE(exif.photo.make);
        ASSERT_TRUE(exif.exposure.exposureTime);
        // The shutter speed is stored as an APEX time value and the result is a whole fraction,
        // not a raw power of two. A stored 4.32, for instance, gives 2^4.32 = 19.97, which is
        // rounded to 20 and so yields 1/20.
        EXPECT_DOUBLE_EQ(*exif.exposure.exposureTime, 1.0 / 20.0);
        EXPECT_EQ(exif.exposure.ISO, 1600);
        EXPECT_EQ(exif.photo.focalLength, 50.0);
        ASSERT_TRUE(exif.exposure.aperture);
        // The aperture is also converted from its APEX value through a power of two, so it lands
        // near 1.4 rather than exactly on it. The text form below is rounded and can be compared
        // literally.
        EXPECT_NEAR(*exif.exposure.aperture, 1.4, 1e-4);
        EXPECT_EQ(exif.exposure.apertureText(), "𝑓/1.4");
        EXPECT_FALSE(exif.flash.exifFired);
        EXPECT_FALSE(exif.gps._latitude);
        ASSERT_TRUE(exif._captureDate);
        // The harvested row supplies year, month and day but no time of day, so the date is
        // midnight UTC.
        EXPECT_EQ(exif._captureDate->iso8601(), "2013-12-01T00:00:00.000Z");

        IPTC iptc;
        mergeLightroom(iptc, metadata, std::nullopt, std::nullopt);
        EXPECT_EQ(iptc.contact.creator, (std::vector<std::string>{"Maxime Mouchet"}));
        EXPECT_FALSE(iptc.image.city);

        // The catalog stores this image's XMP as plain text.
        ASSERT_TRUE(metadata.xmpDocument());
        EXPECT_STREQ(metadata.xmpDocument()->document_element().name(), "x:xmpmeta");
        const auto compact = metadata.xmpString();
        ASSERT_TRUE(compact);
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // "starts with" check. The compact form opens with an XML declaration and has lost the
        // line breaks and tabs.
        EXPECT_EQ(compact->rfind("<?xml", 0), 0u);
        EXPECT_EQ(compact->find('\n'), std::string::npos);
        EXPECT_EQ(compact->find('\t'), std::string::npos);
    }
    EXPECT_EQ(meta_utilities::fileDigest(lr5Catalog), digestBefore);
    // SQLite names its rollback journal after the database file. One lying beside the original
    // would mean that the original, and not the copy, had been opened for writing.
    EXPECT_FALSE(fs::exists(fs::path(lr5Catalog.string() + "-journal")));
}

// A table that cannot be read must not make the load throw or stop the tables after it. Its map
// stays a valid, empty object, so callers can go on looking things up without a null check.
TEST_F(LightroomValues, AFailingInternedTableLogsAndEmptiesOnlyItsOwnMap) {
    {
        Database db(path);
        db.execute("DROP TABLE AgInternedExifLens");
        // A value never set is skipped, not the whole table.
        db.execute("INSERT INTO AgInternedIptcCity VALUES (2, '', NULL)");
    }
    DatabaseQueue queue(path);
    LightroomCatalogMetadataValuesHelper helper;
    helper.load(queue);
    const auto values = helper.values();

    EXPECT_TRUE(values->_lrExifLens->empty());
    EXPECT_EQ(values->_lrExifCameraSN->size(), 1u);
    EXPECT_EQ(values->_lrIPTCLocation->size(), 1u);
    // Id 1 still resolves and the size below is 1, so the row with the NULL value was passed over
    // without costing its neighbour.
    EXPECT_EQ(LightroomMetadataValues::lookup(*values->_lrIPTCCity, 1), "AgInternedIptcCity one");
    EXPECT_EQ(values->_lrIPTCCity->size(), 1u);

    const auto errors = messagesAt(capture, LogLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    // Only the start of the message is compared, because what follows is the reason reported by
    // the database.
    EXPECT_EQ(errors[0].rfind(
                  "Failed to built the index of QuorCatalogKit.AgInternedExifLens because of error: ", 0),
              0u)
        << errors[0];
    const auto debug = messagesAt(capture, LogLevel::debug);
    // The size is noted even for the table that failed, so the debug log reports 0 for it next to
    // the error.
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "built the index of QuorCatalogKit.AgInternedExifLens of size: 0"),
              debug.end());
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "built the index of QuorCatalogKit.AgInternedIptcCity of size: 1"),
              debug.end());
}

// One folder row that does not decode costs that row only: it is left out and noted (by its id and
// column), the rest of the load goes on, and the earlier snapshot stays whole for whoever holds it.
TEST_F(LightroomValues, AFolderRowThatDoesNotDecodeIsLeftOutAndNoted) {
    {
        Database db(path);
        // The root path ends in a slash and so does the path from the root; joined, they come out
        // as "/Volumes/Photos/2019/Trip", without the last slash.
        db.execute("INSERT INTO AgLibraryRootFolder VALUES (1, 'R', '/Volumes/Photos/', 'Photos', NULL)");
        db.execute("INSERT INTO AgLibraryFolder VALUES (2, 'F', NULL, '2019/Trip/', 1, NULL)");
    }
    DatabaseQueue queue(path);
    LightroomCatalogMetadataValuesHelper helper;
    helper.load(queue);
    // Holding this pointer keeps the first snapshot alive across the second load, so the end of
    // the test can check that the reload did not alter it.
    const auto first = helper.values();
    EXPECT_EQ(helper.folderPaths(), (std::vector<std::string>{"/Volumes/Photos/2019/Trip"}));
    EXPECT_TRUE(helper.loadIssues().rows.empty());

    queue.write([](Database& db) {
        // A root folder reference that is no number.
        db.execute("INSERT INTO AgLibraryFolder VALUES (3, 'G', NULL, 'p/', 'x', NULL)");
        // Empties a table read after the folders. Its size of 0 in the new snapshot proves that
        // the load went past the bad folder row and did not simply keep the old maps.
        db.execute("DELETE FROM AgInternedIptcCity");
    });
    // Drops the records of the first load, so the error comparison below covers the second load
    // alone.
    capture->clear();
    helper.load(queue);
    // The issues describe the latest load: the list was empty after the first one and now holds
    // exactly the row that was added since.
    const auto issues = helper.loadIssues();
    ASSERT_EQ(issues.rows.size(), 1u);
    EXPECT_NE(issues.rows[0].find("id_local 3 of the table AgLibraryFolder"), std::string::npos)
        << issues.rows[0];
    EXPECT_NE(issues.rows[0].find("rootFolder"), std::string::npos) << issues.rows[0];
    EXPECT_TRUE(issues.unreadableTables.empty());
    // The recorded issue and the logged error are the same text, and there is one of each. A bad
    // row also leaves its table out of unreadableTables, which is for tables that fail as a whole.
    EXPECT_EQ(messagesAt(capture, LogLevel::error), std::vector<std::string>{issues.rows[0]});
    // The other folder and the later tables were read.
    EXPECT_EQ(helper.folderPaths(), (std::vector<std::string>{"/Volumes/Photos/2019/Trip"}));
    EXPECT_EQ(helper.values()->_lrIPTCCity->size(), 0u);
    EXPECT_EQ(first->_lrFolders->size(), 1u);
    EXPECT_EQ(first->_lrIPTCCity->size(), 1u);
}

TEST_F(LightroomValues, AReloadDropsDeletedFoldersAndFolderPathsAreStandardised) {
    {
        Database db(path);
        // Four joining cases. Folder 10 is a plain join; 11 has an empty path and stands for its
        // root, "/Volumes/Photos". Folder 12 hangs on a root without a trailing slash, and
        // "a/./b/../c/" is reduced to "a/c". Folder 13 points at root 99, which does not exist, so
        // it yields no path and the result has three entries.
        db.executeScript(
            "INSERT INTO AgLibraryRootFolder VALUES (1, 'R1', '/Volumes/Photos/', 'Photos', NULL),"
            " (2, 'R2', '/srv/pictures', 'pictures', NULL);"
            "INSERT INTO AgLibraryFolder VALUES (10, 'F10', NULL, '2019/Trip/', 1, NULL),"
            " (11, 'F11', NULL, '', 1, NULL), (12, 'F12', NULL, 'a/./b/../c/', 2, NULL),"
            " (13, 'F13', NULL, 'orphan/', 99, NULL);");
    }
    DatabaseQueue queue(path);
    LightroomCatalogMetadataValuesHelper helper;
    helper.load(queue);
    EXPECT_EQ(
        sorted(helper.folderPaths()),
        (std::vector<std::string>{"/Volumes/Photos", "/Volumes/Photos/2019/Trip", "/srv/pictures/a/c"}));

    const auto before = helper.values();
    queue.write([](Database& db) { db.execute("DELETE FROM AgLibraryFolder WHERE id_local = 10"); });
    // A load builds a new snapshot instead of adding to the current one; otherwise the deleted
    // folder 10 would still be listed.
    helper.load(queue);
    EXPECT_EQ(sorted(helper.folderPaths()),
              (std::vector<std::string>{"/Volumes/Photos", "/srv/pictures/a/c"}));
    // The snapshot taken before the deletion still reports all three paths.
    EXPECT_EQ(before->folderPaths().size(), 3u);
}

// Pins two promises: a photo's metadata answers from the snapshot current at its construction, and
// readers may take snapshots while another thread is loading.
TEST_F(LightroomValues, PhotoMetadataKeepsItsSnapshotWhileTheStoreIsReloadedConcurrently) {
    auto helper = std::make_shared<LightroomCatalogMetadataValuesHelper>();
    DatabaseQueue queue(path);
    helper->load(queue);
    AgHarvestedIptcMetadata iptc;
    iptc.creatorRef = 1;
    iptc.cityRef = 1;
    // Built before the update below, so it must go on showing the old city however many reloads
    // follow.
    const LightroomPhotoMetadata metadata(std::nullopt, std::nullopt, std::nullopt, iptc, std::nullopt,
                                          helper, 2);

    queue.write([](Database& db) { db.execute("UPDATE AgInternedIptcCity SET value = 'renamed'"); });
    // Both threads wait for each other here, so that the reloads and the reads start together and
    // have a real chance to overlap.
    std::latch start(2);
    std::thread loader([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 20; ++i)
            helper->load(queue);
    });
    start.arrive_and_wait();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(metadata.iptcCity(), "AgInternedIptcCity one");
        // The local pointer owns the snapshot during the lookup. Without it, a reload in between
        // could release the map being read.
        const auto current = helper->values();
        const auto city = LightroomMetadataValues::lookup(*current->_lrIPTCCity, 1);
        // Either text is right, depending on whether a reload has been published yet. What must
        // not appear is a missing or mixed value, as a half-built snapshot would give.
        EXPECT_TRUE(city == "AgInternedIptcCity one" || city == "renamed");
    }
    // Waiting for the loader guarantees that the reloads are complete, so from here on the new
    // name is the only acceptable answer. It also ends the thread before the locals it refers to
    // are destroyed.
    loader.join();
    EXPECT_EQ(LightroomMetadataValues::lookup(*helper->values()->_lrIPTCCity, 1), "renamed");
    EXPECT_EQ(metadata.creator(), "AgInternedIptcCreator one");
}

// Ids may arrive in any order, negative or repeated. Four additions leave three entries, because
// the second text for id 9 replaces the first.
TEST(LightroomPhotoMetadata, InternedIndexOrdersOutOfOrderIdsAndKeepsTheLaterOfTwo) {
    LightroomInternedIndex index;
    index.add(9, "nine");
    index.add(2, "two");
    index.add(9, "nine again");
    index.add(-4, "");
    index.finish();
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.value(9), "nine again");
    EXPECT_EQ(index.value(2), "two");
    // An empty text is a present value and must be told from a missing id, which the next check
    // covers with 3.
    EXPECT_EQ(index.value(-4), "");
    EXPECT_FALSE(index.value(3));
    std::vector<std::int64_t> ids;
    // Iteration runs by ascending id, not in the order of adding: 9, 2, 9, -4 comes back as -4, 2,
    // 9.
    index.forEach([&](std::int64_t id, std::string_view) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{-4, 2, 9}));
}

TEST(LightroomPhotoMetadata, IPTCMergeFillsOnlyAbsentFieldsAndAlwaysTakesKeywordsAndFaces) {
    LightroomMetadataValues values;
    auto city = std::make_shared<LightroomMetadataValues::Interned>();
    city->add(5, "Vaasa");
    values._lrIPTCCity = city;
    auto creator = std::make_shared<LightroomMetadataValues::Interned>();
    creator->add(7, "Maxime Mouchet");
    values._lrIPTCCreator = creator;
    auto helper = std::make_shared<LightroomCatalogMetadataValuesHelper>();
    // Publishing puts a hand-made snapshot in place without a database, so the merge can be tested
    // with just the two maps it needs.
    helper->publish(values);

    AgHarvestedIptcMetadata row;
    row.cityRef = 5;
    row.countryRef = 6; // no such entry
    row.creatorRef = 7;
    const LightroomPhotoMetadata withRow(std::nullopt, std::nullopt, std::nullopt, row, std::nullopt, helper,
                                         std::nullopt);

    // The second keyword has no name. It cannot be written as a text, so it is left out, and three
    // keywords give the two names "Beach" and "Night".
    const std::vector<CatalogKeyword> keywords = {
        CatalogKeyword(1, "k1", std::string("Beach"), std::nullopt, std::nullopt, true, std::nullopt),
        CatalogKeyword(2, "k2", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt),
        CatalogKeyword(3, "k3", std::string("Night"), std::nullopt, std::nullopt, true, std::nullopt)};

    // Plays the part of values already read from XMP. The city is set and therefore kept, the
    // creator is absent and filled in, and the unresolvable country stays absent.
    IPTC fromXMP;
    fromXMP.image.city = "Helsinki";
    mergeLightroom(fromXMP, withRow, keywords, std::vector<std::string>{"Ada"});
    EXPECT_EQ(fromXMP.image.city, "Helsinki");
    EXPECT_FALSE(fromXMP.image.country);
    EXPECT_EQ(fromXMP.contact.creator, (std::vector<std::string>{"Maxime Mouchet"}));
    EXPECT_EQ(fromXMP.content.keywords, (std::vector<std::string>{"Beach", "Night"}));
    EXPECT_EQ(fromXMP.content.faces, (std::vector<std::string>{"Ada"}));

    IPTC empty;
    // An empty list and no list are different: the keywords become a present, empty list, while
    // the faces, passed as nullopt, stay absent.
    mergeLightroom(empty, withRow, std::vector<CatalogKeyword>{}, std::nullopt);
    EXPECT_EQ(empty.image.city, "Vaasa");
    EXPECT_EQ(empty.content.keywords, std::vector<std::string>{});
    EXPECT_FALSE(empty.content.faces);

    // Without a harvested row the catalog's own keywords and faces still count.
    const LightroomPhotoMetadata withoutRow(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, helper, std::nullopt);
    IPTC bare;
    mergeLightroom(bare, withoutRow, keywords, std::vector<std::string>{"Ada"});
    EXPECT_EQ(bare.content.keywords, (std::vector<std::string>{"Beach", "Night"}));
    EXPECT_EQ(bare.content.faces, (std::vector<std::string>{"Ada"}));
    EXPECT_FALSE(bare.image.city || bare.contact.creator);

    // Without a store nothing resolves.
    const LightroomPhotoMetadata noStore(std::nullopt, std::nullopt, std::nullopt, row, std::nullopt, nullptr,
                                         std::nullopt);
    EXPECT_FALSE(noStore.creator() || noStore.iptcCity());
}

TEST(LightroomPhotoMetadata, EXIFMergeConvertsApexValuesHemispheresAndDates) {
    struct ShutterCase {
        double tv;
        double seconds;
    };
    // Time is 2^-tv, rounded to a whole denominator below one second and to whole seconds above
    // it. So 6.9 gives 2^6.9 = 119.4 and 1/119, -2.5 gives 5.66 and 6 seconds, and -0.5 gives 1.41
    // and 1 second.
    for (const auto& c :
         std::vector<ShutterCase>{{5, 1.0 / 32}, {6.9, 1.0 / 119}, {0, 1}, {-1, 2}, {-2.5, 6}, {-0.5, 1}}) {
        SCOPED_TRACE(c.tv);
        EXPECT_DOUBLE_EQ(lightroomExposureTime(c.tv), c.seconds);
    }

    AgHarvestedExifMetadata row;
    // The f-number is 2^(value/2), so a stored 2.0 comes out as f/2; the same number in and out
    // does not mean that the value is passed through unconverted.
    row.aperture = 2.0; // f/2
    row.shutterSpeed = 5;
    // The row holds signed degrees, while EXIF keeps a magnitude and a hemisphere. South and west
    // are negative, so -33.5 becomes 33.5 S and -70.2 becomes 70.2 W.
    row.gpsLatitude = -33.5;
    row.gpsLongitude = -70.2;
    row.flashFired = false;
    row.dateYear = 2019;
    row.dateMonth = 7;
    row.dateDay = 14;
    const LightroomPhotoMetadata metadata(std::nullopt, std::nullopt, row, std::nullopt, std::nullopt,
                                          nullptr, std::nullopt);

    EXIF exif;
    // Set to the opposite of the row on purpose. The flash is taken from the row even over an
    // existing value, unlike the exposure time below, which is kept although the row would give
    // 1/32.
    exif.flash.exifFired = true;
    exif.exposure.exposureTime = 0.5; // from XMP: kept
    mergeLightroom(exif, metadata);
    EXPECT_DOUBLE_EQ(*exif.exposure.aperture, 2.0);
    EXPECT_EQ(exif.exposure.exposureTime, 0.5);
    EXPECT_EQ(exif.gps._latitude, 33.5);
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(exif.gps._longitude, 70.2);
    EXPECT_EQ(exif.gps._longitudeRef, ExifLongitudeRef::W);
    EXPECT_FALSE(exif.flash.exifFired);
    EXPECT_EQ(exif._captureDate->iso8601(), "2019-07-14T00:00:00.000Z");
    EXPECT_FALSE(exif.photo.model || exif.photo.lens || exif.exposure.ISO);

    // Without a day there is no date; a date already known stays; latitude 0 is north.
    row.dateDay.reset();
    row.gpsLatitude = 0.0;
    const LightroomPhotoMetadata noDay(std::nullopt, std::nullopt, row, std::nullopt, std::nullopt, nullptr,
                                       std::nullopt);
    EXIF other;
    mergeLightroom(other, noDay);
    EXPECT_FALSE(other._captureDate);
    EXPECT_EQ(other.gps._latitudeRef, ExifLatitudeRef::N);
    other._captureDate = Date::sinceReferenceDate(0);
    // The row now has a full date again, so the unchanged result comes from the rule that a known
    // date wins and not from a missing part.
    row.dateDay = 1;
    mergeLightroom(other, LightroomPhotoMetadata(std::nullopt, std::nullopt, row, std::nullopt, std::nullopt,
                                                 nullptr, std::nullopt));
    EXPECT_EQ(other._captureDate, Date::sinceReferenceDate(0));

    // Gregorian dates far from today, and a day past the month's end carried over.
    EXPECT_EQ(lightroomCaptureDate(1600, 2, 29).iso8601(), "1600-02-29T00:00:00.000Z");
    EXPECT_EQ(lightroomCaptureDate(2023, 1, 32).iso8601(), "2023-02-01T00:00:00.000Z");
    // A month past December carries into the next year, just as a day carries into the next month:
    // month 13 of 2023 is January 2024.
    EXPECT_EQ(lightroomCaptureDate(2023, 13, 1).iso8601(), "2024-01-01T00:00:00.000Z");

    // No harvested row: nothing changes.
    EXIF untouched;
    // Since a harvested row overrides this flag, a true that survives shows that the merge does
    // not treat a missing row as one saying "not fired".
    untouched.flash.exifFired = true;
    mergeLightroom(untouched, LightroomPhotoMetadata(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, nullptr, std::nullopt));
    EXPECT_TRUE(untouched.flash.exifFired);
}

TEST(LightroomPhotoMetadata, DescriptionsAndXMP) {
    struct Case {
        std::optional<std::int64_t> rating;
        std::string text;
    };
    // Only an absent rating reads "Unrated". Zero and negative ratings give no stars and no word,
    // and a positive one gives that many stars.
    for (const auto& c : std::vector<Case>{{std::nullopt, "Unrated"}, {0, ""}, {-1, ""}, {3, "✪✪✪"}}) {
        const LightroomPhotoMetadata metadata(std::nullopt, std::string("© Q"), std::nullopt, std::nullopt,
                                              std::nullopt, nullptr, c.rating);
        EXPECT_EQ(metadata.description(), "📸 Adobe Lightroom Metadata (Caption: Untitled), Creator: "
                                          "Unspecified, Copyright: © Q, Rating: " +
                                              c.text);
        EXPECT_EQ(metadata.rating(), c.rating);
    }
    AgHarvestedExifMetadata exif;
    exif.id_local = 33;
    const LightroomPhotoMetadata detailed(std::string("Hi"), std::nullopt, exif, std::nullopt, std::nullopt,
                                          nullptr, 1);
    const std::string text = detailed.detailedDescription();
    // Checks just the beginning, up to the first field of the EXIF row, so the listing of the
    // remaining fields can change without touching this test.
    EXPECT_EQ(
        text.rfind(
            "📸 Adobe Lightroom Metadata (Caption: Hi), Creator: Unspecified, Copyright: Unspecified, "
            "Rating: ✪ \nRAW EXIFData:AgHarvestedExifMetadata(id_local: 33",
            0),
        0u)
        << text;
    // The IPTC section is printed even when there is no such row, with "nil" in its place.
    EXPECT_NE(text.find(" \nRAW IPTCData:nil"), std::string::npos);
    EXPECT_FALSE(detailed.title() || detailed.usageTerms() || detailed.favorite());
    EXPECT_EQ(detailed.caption(), "Hi");

    // A packed blob is unpacked at construction; a packet that is no XML has no document.
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n\t<rdf:RDF/>\n</x:xmpmeta>";
    // Wraps the packet in the length-prefixed form that a catalog may store. The result is
    // optional, hence the check before it is dereferenced.
    const auto packed = meta_utilities::lengthPrefixedData(packet);
    ASSERT_TRUE(packed);
    const LightroomPhotoMetadata withXMP(std::nullopt, std::nullopt, std::nullopt, std::nullopt, *packed,
                                         nullptr, std::nullopt);
    ASSERT_TRUE(withXMP.xmpData());
    EXPECT_EQ(std::string(withXMP.xmpData()->begin(), withXMP.xmpData()->end()), packet);
    const auto compact = withXMP.xmpString();
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->find('\n'), std::string::npos);
    // The whitespace between elements is gone while the markup itself is intact. The rdf prefix is
    // never declared in this packet, which does not matter to pugixml, as it does not process
    // namespaces.
    EXPECT_NE(compact->find("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>"),
              std::string::npos)
        << *compact;

    const std::string broken = "<x:xmpmeta><unclosed>";
    // Passed as plain bytes without the length prefix, so this fails as XML and not as unpacking.
    // Neither the document nor the compact text is given, and construction itself still succeeds.
    const LightroomPhotoMetadata notXML(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        Bytes(broken.begin(), broken.end()), nullptr, std::nullopt);
    EXPECT_FALSE(notXML.xmpDocument());
    EXPECT_FALSE(notXML.xmpString());
    EXPECT_FALSE(LightroomPhotoMetadata(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        nullptr, std::nullopt)
                     .xmpDocument());
}

// The texts, the rating and both harvested rows are kept packed: every field must read back exactly,
// present or absent, at the edges of the number encoding, and through a copy.
TEST(LightroomPhotoMetadata, EveryFieldReadsBackAsGivenWhateverIsPresent) {
    constexpr std::int64_t low = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int64_t>::max();

    // Days and months here are not real dates on purpose: the row is storage, and nothing may be
    // checked or corrected. The range -64 to 63 is what a signed number can hold in seven bits, so
    // 63, 64, -64 and -65 sit on both sides of that edge; low and high are the extremes of 64
    // bits.
    AgHarvestedExifMetadata full;
    full.id_local = high;
    full.image = low;
    full.aperture = -0.0;
    full.cameraModelRef = -1;
    full.cameraSNRef = 0;
    full.dateDay = 63;
    full.dateMonth = 64;
    full.dateYear = -64;
    full.flashFired = false;
    full.focalLength = std::numeric_limits<double>::denorm_min();
    full.gpsLatitude = -89.123456789012345;
    full.gpsLongitude = std::numeric_limits<double>::infinity();
    full.gpsSequence = -65;
    full.hasGPS = true;
    full.isoSpeedRating = 1LL << 40;
    full.lensRef = 127;
    full.shutterSpeed = 1e300;
    // Mostly absent fields around one late value: if an absent field were not marked as such, the
    // shutter speed would be read back into the wrong place.
    AgHarvestedExifMetadata sparse;
    sparse.id_local = 7;
    sparse.image = 21;
    sparse.shutterSpeed = 4.32;

    AgHarvestedIptcMetadata iptcFull;
    iptcFull.id_local = 128;
    iptcFull.image = -129;
    iptcFull.cityRef = 1;
    iptcFull.copyrightState = 0;
    iptcFull.countryRef = high;
    iptcFull.creatorRef = low;
    iptcFull.isoCountryCodeRef = 16384;
    iptcFull.jobIdentifierRef = -16385;
    // The explicit length of 9 is needed because the text contains a zero byte. Built from the
    // bare literal it would end after "shot", and the test could not notice a store that cuts
    // texts there.
    iptcFull.locationDataOrigination = std::string("shot\0here", 9);
    iptcFull.locationGPSSequence = -1;
    iptcFull.locationRef = 2;
    iptcFull.stateRef = 3;
    AgHarvestedIptcMetadata iptcSparse;
    iptcSparse.locationDataOrigination = "unset";

    // Longer than 255 bytes, so a length kept in a single byte could not hold it.
    const std::string longText(300, 'x');
    struct Case {
        std::optional<std::string> caption;
        std::optional<std::string> copyright;
        std::optional<AgHarvestedExifMetadata> exif;
        std::optional<AgHarvestedIptcMetadata> iptc;
        std::optional<std::int64_t> rating;
    };
    // Runs from nothing present to everything present. The second case holds empty texts and a
    // rating of 0, which must not come back as absent, and the others mix absent parts between
    // present ones, where a wrong offset would shift whatever follows.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::string(), std::string(), full, iptcFull, 0},
        {longText, std::nullopt, sparse, std::nullopt, low},
        {std::nullopt, "© 2020 ✪", std::nullopt, iptcSparse, high},
        {"A caption", longText + "é", full, iptcSparse, -3},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        const LightroomPhotoMetadata metadata(c.caption, c.copyright, c.exif, c.iptc, std::nullopt, nullptr,
                                              c.rating);
        // The copy is checked by the same assertions, since it must carry the packed values and
        // not just the parts already read.
        const LightroomPhotoMetadata copy(metadata);
        for (const LightroomPhotoMetadata* m : {&metadata, &copy}) {
            SCOPED_TRACE(::testing::Message() << "case " << index << (m == &copy ? " (copy)" : ""));
            EXPECT_EQ(m->caption(), c.caption);
            EXPECT_EQ(m->rights(), c.copyright);
            // No store was given, so the creator is absent even in the case whose row has a
            // creator reference.
            EXPECT_FALSE(m->creator());
            EXPECT_EQ(m->rating(), c.rating);
            // Compared field by field, so that -0.0 is told from 0.0.
            EXPECT_EQ(m->exifData().has_value(), c.exif.has_value());
            // Guards the dereference: if the row is lost, the check above has already failed, and
            // the test can go on to the next case.
            if (c.exif && m->exifData()) {
                EXPECT_EQ(m->exifData()->debugDescription(), c.exif->debugDescription());
            }
            EXPECT_EQ(m->exifData(), c.exif);
            if (c.exif && c.exif->aperture) {
                // Needed besides the equality above, because -0.0 and 0.0 compare equal and only
                // the sign bit tells them apart.
                EXPECT_EQ(std::signbit(*m->exifData()->aperture), std::signbit(*c.exif->aperture));
            }
            EXPECT_EQ(m->iptcData(), c.iptc);
        }
    }

    // The creator is resolved once, from the snapshot of its construction, and kept with the rest.
    auto helper = std::make_shared<LightroomCatalogMetadataValuesHelper>();
    LightroomMetadataValues values;
    auto creators = std::make_shared<LightroomMetadataValues::Interned>();
    // Filed under the smallest 64-bit id because that is the creator reference in iptcFull, so the
    // lookup is exercised at the edge of the id range too.
    creators->add(low, "Lowest");
    values._lrIPTCCreator = creators;
    helper->publish(std::move(values));
    const LightroomPhotoMetadata withCreator(longText, std::nullopt, std::nullopt, iptcFull, std::nullopt,
                                             helper, 2);
    EXPECT_EQ(withCreator.creator(), "Lowest");
    // A copy answers with the same name.
    EXPECT_EQ(LightroomPhotoMetadata(withCreator).creator(), "Lowest");
    EXPECT_EQ(withCreator.caption(), longText);
    // Resolving the creator does not use up the reference: the row still reads back in full, next
    // to the long caption and the resolved name.
    EXPECT_EQ(withCreator.iptcData(), iptcFull);
}

// The kit the Capture One tests build their catalogs and sessions with: its documents hold every
// table with the records' columns, its fixed rows are those of the empty catalogs, and the files
// beside a database land where Capture One leaves them.

#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::CaptureOneFixture;
using testing::CaptureOneSchemaChanges;

// Builds catalogs and sessions with the fixture in a temporary folder, then checks the result
// through the returned paths, SQLite's own schema table and the rows themselves. The object from
// rows() both inserts rows and lends out the database the queries run on, so writes and checks
// share one connection until close(). The write-ahead log test goes further: it closes the fixture
// first and counts the rows through a new connection.
std::vector<std::string> tablesOf(Database& db) {
    std::vector<std::string> tables;
    db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {},
                  [&](const Row& row) { tables.push_back(row.get<std::string>(0)); });
    return tables;
}

TEST(CaptureOneFixture, catalogsAndSessionsHoldEveryTable) {
    testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto session = CaptureOneFixture::session(folder.path(), "Shoot");
    EXPECT_EQ(catalog.document(), folder.path() / "Trip.cocatalog");
    EXPECT_EQ(catalog.database(), folder.path() / "Trip.cocatalog" / "Trip.cocatalogdb");
    EXPECT_FALSE(catalog.isSession());
    EXPECT_EQ(session.document(), folder.path() / "Shoot");
    EXPECT_EQ(session.database(), folder.path() / "Shoot" / "Shoot.cosessiondb");
    EXPECT_TRUE(session.isSession());

    std::vector<std::string> expected;
    for (const auto table : capture_one_structure::allCases())
        expected.emplace_back(capture_one_structure::tableName(table));
    // SQLite orders names bytewise by default, as std::string does, so sorting the enum's names
    // here gives the order tablesOf returns.
    std::sort(expected.begin(), expected.end());
    for (auto* document : {&catalog, &session}) {
        EXPECT_TRUE(fs::is_regular_file(document->database()));
        // The lists have to be equal, so a surplus table fails as surely as an absent one.
        EXPECT_EQ(tablesOf(document->rows().db()), expected);
        EXPECT_TRUE(document->rows().db().missingColumns<ZVARIANTLAYER>().empty());
        EXPECT_TRUE(document->rows().db().missingColumns<ZIMAGE>().empty());
    }
}

TEST(CaptureOneFixture, theStandardRowsAreThoseOfTheEmptyCatalog) {
    testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Standard");
    catalog.rows().addStandardRows(1410, "14.1.0");
    Configuration readOnly;
    // The template belongs to the bundle and is shared, so it is opened without the right to
    // change it.
    readOnly.readonly = true;
    const auto path = Bundle::main().url("COCatalogBase21", "cocatalogdb",
                                         "Assets/COCatalogBase21/COCatalogBase21.cocatalog.template");
    ASSERT_TRUE(path);
    Database empty(*path, readOnly);
    for (const auto* table : {"ZCOLLECTION", "ZENTITIES", "ZVERSIONINFO", "ZDOCUMENTCONTENT"}) {
        // Sorting on the first two columns makes the comparison independent of the order in which
        // the rows were inserted.
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
        EXPECT_EQ(testing::rowLines(catalog.rows().db(), sql), testing::rowLines(empty, sql)) << table;
    }
}

TEST(CaptureOneFixture, rowsAreLinkedAndNumberedPerTable) {
    testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Rows");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addPathLocation("/Volumes/Photos", "2021/Trip");
    const auto image = rows.addImage("IMG_0001.CR2", location, "RAW");
    const auto variant = rows.newVariant(image);
    // The variant is const, so every key checked below was already assigned by newVariant; insert
    // only takes the finished records.
    rows.insert(variant);
    EXPECT_EQ(variant.defaultLayer.Z_ENT, 18);
    EXPECT_EQ(variant.adjustmentLayer.Z_ENT, 17);
    EXPECT_EQ(variant.combinedLayer.Z_ENT, 20);
    EXPECT_LT(variant.defaultLayer.Z_PK, variant.adjustmentLayer.Z_PK);
    EXPECT_LT(variant.adjustmentLayer.Z_PK, variant.combinedLayer.Z_PK);
    // Metadata and combined layer point at each other, so both keys have to be known before either
    // row is written.
    EXPECT_EQ(variant.metadata.ZLAYER, variant.combinedLayer.Z_PK);
    EXPECT_EQ(variant.combinedLayer.ZMETADATA, variant.metadata.Z_PK);
    EXPECT_EQ(variant.variant.ZCOMBINEDSETTINGS, variant.combinedLayer.Z_PK);
    EXPECT_EQ(variant.variant.ZVARIANTUUID, "00000000-0000-4000-8000-000000000002");

    const auto root = rows.addCollection(CaptureOneEntity::AlbumCollection, "Trip", 1);
    // The queries below spell out key 7, so they have to change together with this check if the
    // standard rows ever shift the numbering.
    EXPECT_EQ(root, 7);
    rows.addMembership(root, image, CaptureOneLibraryVersion::v21);
    // The same image joins the same collection under both library versions. Two calls still leave
    // one row in ZIMAGEINCOLLECTION, and the stack tables hold a link of their own.
    rows.addMembership(root, image, CaptureOneLibraryVersion::v20);
    auto& db = rows.db();
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGEINCOLLECTION WHERE ZCOLLECTION = 7"),
              1);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGEINCOLLECTIONPROPERTIES"), 1);
    // The collection is found on the stack and the index on the link, hence the join.
    EXPECT_EQ(db.fetchValue<std::int64_t>(
                  "SELECT l.ZINDEX FROM ZSTACKIMAGELINK l JOIN ZSTACK s ON l.ZSTACK = s.Z_PK "
                  "WHERE s.ZCOLLECTION = 7"),
              127);
    const auto top = rows.addKeyword("Places");
    // Keywords are numbered consecutively, and the second argument is the key of the parent.
    EXPECT_EQ(rows.addKeyword("Paris", top), top + 1);
    // Without a WHERE clause this relies on the location added above being the first row returned.
    const auto location2 = db.fetchOne<ZPATHLOCATION>("SELECT * FROM ZPATHLOCATION");
    ASSERT_TRUE(location2);
    // The volume is the last part of the mount path: "/Volumes/Photos" gives "Photos", while the
    // description joins mount path and relative path again.
    EXPECT_EQ(location2->ZVOLUME, "Photos");
    EXPECT_EQ(location2->description(), "Absolute Path=/Volumes/Photos/2021/Trip on volume:Photos");
}

TEST(CaptureOneFixture, schemaChangesAreApplied) {
    CaptureOneSchemaChanges changes;
    changes.missingTables = {"ZIMAGEINCOLLECTION", "ZSIDECAR"};
    changes.missingColumns = {{"ZVARIANT", {"ZANNOTATION"}}, {"ZVARIANTLAYER", {"ZVARIANT"}}};
    // The last value picks the side: true puts Z_OPT before the other columns, false puts ZNEW
    // after them. This shifts positions, so code reading by column number would notice.
    changes.extraColumns = {{"ZVARIANT", "Z_OPT", "INTEGER", true}, {"ZIMAGE", "ZNEW", "TEXT", false}};
    changes.indexes = false;
    testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Changed", changes);
    auto& db = catalog.rows().db();
    EXPECT_FALSE(db.tableExists("ZIMAGEINCOLLECTION"));
    EXPECT_FALSE(db.tableExists("ZSIDECAR"));
    // Comparing the whole list also shows that no other column of the record was lost.
    EXPECT_EQ(db.missingColumns<ZVARIANT>(), std::vector<std::string>{"ZANNOTATION"});
    EXPECT_EQ(db.missingColumns<ZVARIANTLAYER>(), std::vector<std::string>{"ZVARIANT"});
    EXPECT_EQ(db.columnNames("ZVARIANT").front(), "Z_OPT");
    EXPECT_EQ(db.columnNames("ZIMAGE").back(), "ZNEW");
    // sqlite_master lists the automatic indexes of UNIQUE constraints too, so zero means that no
    // table brings one along.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'index'"), 0);
}

TEST(CaptureOneFixture, filesBesideTheDatabaseLandWhereCaptureOneLeavesThem) {
    testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    EXPECT_EQ(catalog.addDecoyDatabase("Backup/Old.cocatalogdb", 10),
              catalog.document() / "Backup" / "Old.cocatalogdb");
    // The second argument of addDecoyDatabase is the size in bytes.
    EXPECT_EQ(fs::file_size(catalog.document() / "Backup" / "Old.cocatalogdb"), 10u);
    EXPECT_EQ(catalog.addWriteLock(), catalog.document() / "writelock");
    EXPECT_EQ(catalog.addStrayWriteAheadLog(), folder.path() / "Trip.cocatalog" / "Trip.cocatalogdb-wal");
    // The number is padded with zeros to eight decimal digits, so 42 becomes 00000042.
    EXPECT_EQ(catalog.addCatalogThumbnail(42), catalog.document() / "Cache" / "Thumbnails" / "00000042.cot");

    auto session = CaptureOneFixture::session(folder.path(), "Shoot");
    // The UUID goes in as capitals and comes out in lower case, in brackets between the full image
    // name and the ".cot" ending.
    EXPECT_EQ(session.addSessionThumbnail("Capture", "IMG_0001.CR2", "ABCDEF01-0000-4000-8000-00000000000A"),
              session.document() / "Capture" / "CaptureOne" / "Cache" / "Thumbnails" /
                  "IMG_0001.CR2.[abcdef01-0000-4000-8000-00000000000a].cot");
}

TEST(CaptureOneFixture, aWriteAheadLogCatalogKeepsItsRowsInTheLog) {
    testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Live", {}, true);
    catalog.rows().addStandardRows();
    // SQLite normally folds the log into the database and deletes it when the last connection
    // closes. The fixture has to leave it in place, which the next checks confirm.
    catalog.close();
    const fs::path wal = catalog.database().string() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    EXPECT_GT(fs::file_size(wal), 0u);
    // Opening the database makes SQLite read the log beside it, so rows committed only there are
    // counted as well.
    Database reopened(catalog.database());
    EXPECT_EQ(reopened.fetchValue<std::int64_t>("SELECT count(*) FROM ZENTITIES"), 47);
}

} // namespace
} // namespace quor

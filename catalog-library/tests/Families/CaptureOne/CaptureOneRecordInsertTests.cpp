// The writer's insert of a Capture One record: the values db.insert stores, a refused row that
// leaves the statement ready for the next, and a cached statement in use left alone.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordInsert.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace schema = capture_one_schema;

// Every stored value of the table with its storage class, row by row.
std::vector<std::vector<DatabaseValue>> storedRows(Database& db, std::string_view table) {
    std::vector<std::vector<DatabaseValue>> rows;
    db.forEachRow("SELECT * FROM " + std::string(table) + " ORDER BY Z_PK", {}, [&](const Row& row) {
        std::vector<DatabaseValue> values;
        for (int i = 0; i < row.count(); ++i)
            values.push_back(row.get<DatabaseValue>(i));
        rows.push_back(std::move(values));
        return true;
    });
    return rows;
}

// The record stored by db.insert in one catalog and by the writer's insert in another: the same
// values, column by column, with the same storage classes.
template <class R>
void expectStoredAlike(const std::vector<R>& records) {
    auto byDatabase = testing::captureOneSchemaDatabase(), byWriter = testing::captureOneSchemaDatabase();
    for (const auto& record : records) {
        byDatabase->insert(record);
        schema::insert(*byWriter, record);
    }
    const auto expected = storedRows(*byDatabase, R::databaseTableName);
    ASSERT_EQ(expected.size(), records.size()) << R::databaseTableName;
    EXPECT_EQ(storedRows(*byWriter, R::databaseTableName), expected) << R::databaseTableName;
}

TEST(CaptureOneRecordInsert, storesWhatTheDatabaseInsertStores) {
    // Constants, texts past the short-string size, an empty text, a text holding a zero byte, flags
    // both ways, NaN (stored as NULL) and absent fields.
    auto layer = ZVARIANTLAYER::defaultLayer(18, 5, 7, 3, "FileSystemJpeg-Auto.fcrv", "");
    layer.ZCROP = std::string("0.100000;0.200000;0.300000;0.400000");
    layer.ZCANVASSIZE = std::string("a\0b", 3);
    layer.ZBWENABLED = true;
    layer.ZEXPOSURE = std::nan("");
    layer.ZROTATION = -272.5;
    layer.ZCLARITYMETHOD = -1;
    expectStoredAlike(std::vector{layer, ZVARIANTLAYER::init(17, 6, 8, 3)});

    ZIMAGE image;
    image.Z_ENT = 16;
    image.Z_PK = 2;
    image.ZIMAGEUUID = "M-1";
    image.ZISTRASHED = false;
    image.ZISINSIDECATALOG = true;
    image.ZFILE_SIZE = std::int64_t{1} << 40;
    image.ZEXP_DATE = 1.5e9 + 0.25;
    ZIMAGE bare;
    bare.Z_ENT = 16;
    bare.Z_PK = 3;
    expectStoredAlike(std::vector{image, bare});

    ZVARIANTMETADATA metadata;
    metadata.Z_ENT = 13;
    metadata.Z_PK = 4;
    metadata.ZCONTENT_KEYWORDS = std::string("Places|Paris||0");
    expectStoredAlike(std::vector{metadata});
}

TEST(CaptureOneRecordInsert, aRefusedRowLeavesTheStatementReadyForTheNext) {
    auto db = testing::captureOneSchemaDatabase();
    ZVARIANTMETADATA metadata;
    metadata.Z_ENT = 13;
    metadata.Z_PK = 4;
    schema::insert(*db, metadata);
    try {
        schema::insert(*db, metadata);
        ADD_FAILURE() << "a second row with Z_PK 4 was inserted";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
    }
    EXPECT_FALSE(db->cachedStatement(schema::insertSQL<ZVARIANTMETADATA>()).isInUse());
    metadata.Z_PK = 5;
    schema::insert(*db, metadata);
    metadata.Z_PK = 6;
    db->insert(metadata);
    EXPECT_EQ(db->fetchValue<std::string>("SELECT group_concat(Z_PK) FROM ZVARIANTMETADATA"), "4,5,6");
}

TEST(CaptureOneRecordInsert, aCachedStatementInUseIsLeftAlone) {
    auto db = testing::captureOneSchemaDatabase();
    // The cached statement of the text is busy, as under a nested use: the insert takes a statement
    // of its own and neither resets nor frees the busy one.
    auto& cached = db->cachedStatement(schema::insertSQL<ZVARIANTMETADATA>());
    cached.setInUse(true);
    ZVARIANTMETADATA metadata;
    metadata.Z_ENT = 13;
    metadata.Z_PK = 4;
    schema::insert(*db, metadata);
    EXPECT_TRUE(cached.isInUse());
    cached.setInUse(false);
    EXPECT_EQ(db->fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANTMETADATA"), 1);
}

} // namespace
} // namespace quor

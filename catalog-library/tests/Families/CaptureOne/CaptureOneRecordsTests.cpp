// The Capture One records: made from their column tables, read by column name from whole or partial
// rows, bound with every column, and the two layer constructors the writer builds from.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace schema = capture_one_schema;

// Lists the columns a record binds, in binding order. Called with a default-made record it still
// gives the full list, since absent fields are bound too.
template <class R>
std::vector<std::string> boundColumns(const R& record) {
    RecordValues values;
    record.bind(values);
    std::vector<std::string> names;
    for (const auto& [name, value] : values.values())
        names.emplace_back(name);
    return names;
}

// The columns in the order of the record's static column table. Set against boundColumns, it shows
// a column that bind leaves out, repeats or moves.
template <class R>
std::vector<std::string> declaredColumns() {
    std::vector<std::string> names;
    for (const Column& column : R::Columns::all)
        names.emplace_back(column.name);
    return names;
}

// The stored row as SQLite's storage classes and values, by column.
std::vector<DatabaseValue> storedRow(Database& db, std::string_view table, std::int64_t pk) {
    // Stays empty when no row has the key, so callers that check the size also notice a missing
    // row.
    std::vector<DatabaseValue> values;
    // The table name is formatted into the text because SQL cannot bind an identifier; the key is
    // bound as usual.
    db.forEachRow(fmt::format("SELECT * FROM {} WHERE Z_PK = ?", table), {pk}, [&](const Row& row) {
        // SELECT * gives the columns in table order, so position i here is position i in the
        // record's column table.
        for (int i = 0; i < row.count(); ++i)
            values.push_back(row.get<DatabaseValue>(i));
        // Z_PK is the primary key, so there is no second row to go on to.
        return false;
    });
    return values;
}

// Holds three descriptions of a table against each other: the fields the record maps, its column
// table, and the declaration the empty catalogs are made from. Fields and columns are passed
// separately because a record may map fewer fields than its table has columns.
template <class R>
void expectShape(std::size_t fields, std::size_t columns, std::string_view table) {
    EXPECT_EQ(schema::fieldCount<R>(), fields) << table;
    EXPECT_EQ(R::Columns::all.size(), columns) << table;
    EXPECT_EQ(R::databaseTableName, table);
    // The empty catalogs declare the same columns in the same order.
    const auto* declaration = schema::table(table);
    // A fatal failure returns from this helper only, so the shapes of the other tables are still
    // checked by the caller.
    ASSERT_NE(declaration, nullptr) << table;
    ASSERT_EQ(declaration->columns.size(), columns) << table;
    for (std::size_t i = 0; i < columns; ++i)
        EXPECT_EQ(declaration->columns[i].name, R::Columns::all[i].name) << table << " " << i;
}

// The numbers are written out on purpose: adding or dropping a column in a record has to be
// repeated here, and in the declaration of the empty catalogs as well.
TEST(CaptureOneRecords, everyRecordHasTheColumnsOfItsTableInOrder) {
    expectShape<ZIMAGE>(56, 56, "ZIMAGE");
    expectShape<ZPATHLOCATION>(8, 8, "ZPATHLOCATION");
    expectShape<ZVARIANT>(19, 19, "ZVARIANT");
    expectShape<ZVARIANTMETADATA>(41, 41, "ZVARIANTMETADATA");
    expectShape<ZVARIANTLAYER>(116, 116, "ZVARIANTLAYER");
    expectShape<ZCOLLECTION>(46, 46, "ZCOLLECTION");
    expectShape<ZKEYWORD>(8, 8, "ZKEYWORD");
    expectShape<ZSTACK>(7, 7, "ZSTACK");
    expectShape<ZSTACKIMAGELINK>(5, 5, "ZSTACKIMAGELINK");
    expectShape<ZIMAGEINCOLLECTION>(4, 4, "ZIMAGEINCOLLECTION");
    expectShape<ZIMAGEINCOLLECTIONPROPERTIES>(6, 6, "ZIMAGEINCOLLECTIONPROPERTIES");
    // ZINDEX is a column of the table that the record does not map.
    expectShape<ZSELECTEDVARIANTS>(4, 5, "ZSELECTEDVARIANTS");
    // The fifth column, ZINDEX, must be missing from the binding: an insert of this record does
    // not name it.
    EXPECT_EQ(boundColumns(ZSELECTEDVARIANTS{}),
              (std::vector<std::string>{"Z_ENT", "Z_PK", "ZSELECTEDINCOLLECTIONS", "ZSELECTEDVARIANTS"}));
    // For a record that maps its whole table, the bound names equal the declared ones in content
    // and in order.
    EXPECT_EQ(boundColumns(ZVARIANTLAYER{}), declaredColumns<ZVARIANTLAYER>());
    EXPECT_EQ(boundColumns(ZCOLLECTION{}), declaredColumns<ZCOLLECTION>());
}

// Lookup by name is exact: another case, the table's own name, an empty name and a trailing space
// all find nothing.
TEST(CaptureOneRecords, columnsAreFoundByTheirExactName) {
    const auto exposure = ZVARIANTLAYER::columnNamed("ZEXPOSURE");
    ASSERT_TRUE(exposure);
    const auto& all = ZVARIANTLAYER::Columns::all;
    const auto position =
        std::find_if(all.begin(), all.end(), [](const Column& c) { return c.name == "ZEXPOSURE"; });
    // The position counts from zero, so ZEXPOSURE is the 31st column of the table.
    EXPECT_EQ(position - all.begin(), 30);
    EXPECT_EQ(exposure->definition, "REAL");
    for (std::string_view name : {"zexposure", "ZExposure", "ZVARIANTLAYER", "", "ZEXPOSURE "})
        EXPECT_FALSE(ZVARIANTLAYER::columnNamed(name)) << name;
    // The lookup works on the table's columns, so it finds ZINDEX although the record has no field
    // for it.
    EXPECT_TRUE(ZSELECTEDVARIANTS::columnNamed("ZINDEX"));
    EXPECT_EQ(ZIMAGE::Columns::Z_PK.definition, "INTEGER PRIMARY KEY");
    EXPECT_TRUE(ZIMAGE::Columns::Z_PK.primaryKey);
    EXPECT_EQ(ZIMAGE::Columns::ZISTRASHED.definition, "INTEGER");
    EXPECT_EQ(ZIMAGE::Columns::ZEXP_FORMAT.definition, "TEXT");
}

// Stores the default layer and checks it twice: through the record's own reader, then through the
// raw stored values, where a mistake made alike in binding and reading would still show.
TEST(CaptureOneRecords, theDefaultLayerIsStoredAndReadBackUnchanged) {
    auto db = testing::captureOneSchemaDatabase();
    // The four numbers are, in order, Z_ENT 18, Z_PK 5, ZMETADATA 7 and ZVARIANT 3. They share one
    // integer form, so a swap would compile, and the checks on the row read back are what catches
    // it.
    const auto layer =
        ZVARIANTLAYER::defaultLayer(18, 5, 7, 3, "Canon EOS 5D.fcrv", "Canon EOS 5D Generic.icm");
    // 72 of the 116 fields are set, so the other 44 are stored as NULL.
    EXPECT_EQ(schema::presentFieldCount(layer), 72u);
    db->insert(layer);

    const auto back = db->fetchOne<ZVARIANTLAYER>("SELECT * FROM ZVARIANTLAYER WHERE Z_PK = ?", {5});
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, layer);
    // The default is a float widened to double: 0.8F becomes 0.800000011920929, which is not equal
    // to the double 0.8. Writing plain 0.8 in the constructor would change the stored value and
    // fail here.
    EXPECT_EQ(back->ZUSMRADIUS, 0.800000011920929);
    EXPECT_EQ(back->ZUSMRADIUS, static_cast<double>(0.8F));
    // Empty text comes back as a present, empty string and must not be confused with an absent
    // field.
    EXPECT_EQ(back->ZCOLORCORRECTIONS, std::string());
    EXPECT_EQ(back->ZFILMCURVE, "Canon EOS 5D.fcrv");
    EXPECT_EQ(back->ZICCPROFILE, "Canon EOS 5D Generic.icm");
    EXPECT_EQ(back->ZMETADATA, 7);
    EXPECT_EQ(back->ZVARIANT, 3);

    // From here on the raw row is examined, without the record's conversion of flags and absent
    // fields.
    const auto row = storedRow(*db, "ZVARIANTLAYER", 5);
    const auto stored = [&](std::string_view column) {
        const auto& all = ZVARIANTLAYER::Columns::all;
        const auto at =
            std::find_if(all.begin(), all.end(), [&](const Column& c) { return c.name == column; });
        // An unknown column name leaves the search at the end, position 116, and at() then throws
        // instead of reading past the row.
        return row.at(static_cast<std::size_t>(at - all.begin()));
    };
    // A nullptr entry stands for a field the default layer leaves absent. ZBWENABLED by contrast
    // is a present flag that is off, stored as 0 and not as NULL.
    const struct {
        std::string_view column;
        DatabaseValue value;
    } cases[] = {
        {"ZUSMRADIUS", 0.800000011920929},
        {"ZCOLORCORRECTIONS", std::string()},
        {"ZENABLED", nullptr},
        {"ZCNRAMOUNT", nullptr},
        {"ZUSMAMOUNT", nullptr},
        {"ZCLARITYMETHOD", 3},
        {"ZGEOMETRYCANVASCLIPPING", 2},
        {"ZGEOMETRYKEYSTONEAMOUNT", 100.0},
        {"ZNOISEDETAILSAMOUNT", 50.0},
        {"ZFILMGRAINGRANULARITY", 50.0},
        {"ZBWENABLED", 0},
        {"ZCROP", nullptr},
        {"ZGRADATIONCURVE", "0.000,0.000;1.000,1.000"},
        {"ZLEVELSHIGHLIGHT", "1.000000;1.000000;1.000000;1.000000"},
        {"ZMOIRE", "0.000000;8"},
        {"ZLENSOPTICCENTER", "0.000000|0.000000"},
        {"ZLENSVIGNETTING", "0.000000|0|0|1"},
        {"ZLENSCHROMAFRINGING", "|||||"},
        {"ZLENSSHIFTXY", "0.000000;0.000000"},
        {"ZUSMTHRESHOLD", 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stored(c.column), c.value) << c.column;
    }
}

TEST(CaptureOneRecords, theAdjustmentLayerHoldsItsKeysAndAnEmptyColorCorrection) {
    auto db = testing::captureOneSchemaDatabase();
    // Takes the same four keys in the same order as defaultLayer, but sets no adjustment values.
    const auto layer = ZVARIANTLAYER::init(17, 5, 7, 3);
    // The five fields are the four keys and ZCOLORCORRECTIONS, which is present but empty.
    EXPECT_EQ(schema::presentFieldCount(layer), 5u);
    db->insert(layer);

    const auto row = storedRow(*db, "ZVARIANTLAYER", 5);
    ASSERT_EQ(row.size(), 116u);
    // 116 columns less the 5 present fields leave 111 NULLs. The empty colour correction counts
    // among the 5, because empty text is not NULL.
    EXPECT_EQ(std::count_if(row.begin(), row.end(), [](const DatabaseValue& v) { return v.isNull(); }), 111);
    const auto back = db->fetchOne<ZVARIANTLAYER>("SELECT * FROM ZVARIANTLAYER");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, layer);
    EXPECT_EQ(back->Z_ENT, 17);
    EXPECT_EQ(back->ZMETADATA, 7);
    // Presence is asserted before the value is dereferenced, since an absent field would otherwise
    // be read.
    ASSERT_TRUE(back->ZCOLORCORRECTIONS);
    EXPECT_EQ(*back->ZCOLORCORRECTIONS, "");
}

// The row is always written at full width: absent fields are bound as NULL instead of being left
// out of the statement.
TEST(CaptureOneRecords, anInsertNamesEveryColumnAndAbsentFieldsAreNull) {
    auto db = testing::captureOneSchemaDatabase();
    ZVARIANTMETADATA metadata;
    metadata.Z_ENT = 13;
    metadata.Z_PK = 4;
    metadata.ZLAYER = 9;
    db->insert(metadata);
    const auto row = storedRow(*db, "ZVARIANTMETADATA", 4);
    ASSERT_EQ(row.size(), 41u);
    // Z_ENT, Z_PK and ZLAYER are set, so 41 - 3 = 38 columns are NULL.
    EXPECT_EQ(std::count_if(row.begin(), row.end(), [](const DatabaseValue& v) { return v.isNull(); }), 38);

    // Only the key is set, and even Z_ENT stays absent, so 8 - 1 = 7 columns are NULL.
    ZPATHLOCATION location;
    location.Z_PK = 2;
    db->insert(location);
    const auto stored = storedRow(*db, "ZPATHLOCATION", 2);
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const DatabaseValue& v) { return v.isNull(); }),
              7);

    // The caller's Z_PK is the row's: a second row with it fails with the constraint error.
    try {
        db->insert(metadata);
        // Reached only when the insert does not throw, so a silently replaced or ignored row
        // counts as a failure too.
        ADD_FAILURE() << "a second row with Z_PK 4 was inserted";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
    }

    // One flag is set each way, because a false flag must be stored as 0 and stay distinct from an
    // absent one, which is NULL.
    ZCOLLECTION collection;
    collection.Z_PK = 1;
    collection.ZCOLLAPSED = true;
    collection.ZSERVEDBYCAPTUREPILOT = false;
    db->insert(collection);
    // The typeof condition is part of the query, so a flag stored with another storage class finds
    // no row and cannot pass as 1.
    EXPECT_EQ(db->fetchValue<std::int64_t>(
                  "SELECT ZCOLLAPSED FROM ZCOLLECTION WHERE typeof(ZCOLLAPSED) = 'integer'"),
              1);
    EXPECT_EQ(
        db->fetchValue<std::int64_t>(
            "SELECT ZSERVEDBYCAPTUREPILOT FROM ZCOLLECTION WHERE typeof(ZSERVEDBYCAPTUREPILOT) = 'integer'"),
        0);
}

// A record can be read from a query that selects only some columns: an optional field the row
// lacks stays absent and is no error.
TEST(CaptureOneRecords, aRowMayHoldOnlySomeColumns) {
    auto db = testing::captureOneSchemaDatabase();
    // The stored row does have a ZDISPLAYNAME. The field is absent below because the query does
    // not select it.
    db->execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK, ZIMAGEUUID, ZDISPLAYNAME) VALUES (12, 3, 'U', 'N')");
    const auto image = db->fetchOne<ZIMAGE>("SELECT Z_PK, ZIMAGEUUID FROM ZIMAGE");
    ASSERT_TRUE(image);
    EXPECT_EQ(schema::presentFieldCount(*image), 2u);
    EXPECT_EQ(image->Z_PK, 3);
    EXPECT_EQ(image->ZIMAGEUUID, "U");
    EXPECT_FALSE(image->ZDISPLAYNAME);

    db->execute("INSERT INTO ZCOLLECTION (Z_PK, ZCOLLECTIONINDEX, ZNAME) VALUES (1, 4, 'x')");
    // Not even the key is selected, and the collection still reads. It equals a record with this
    // single field set.
    const auto collection = db->fetchOne<ZCOLLECTION>("SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION");
    ASSERT_TRUE(collection);
    ZCOLLECTION expected;
    expected.ZCOLLECTIONINDEX = 4;
    EXPECT_EQ(*collection, expected);
    EXPECT_EQ(ZCOLLECTION{}, ZCOLLECTION());
    EXPECT_EQ(schema::presentFieldCount(ZCOLLECTION{}), 0u);

    // Without ZINDEX, a layer still reads; the columns of the row a record does not name are passed over.
    const auto layer =
        db->fetchOne<ZVARIANTLAYER>("SELECT 20 AS Z_ENT, 8 AS Z_PK, 2 AS ZVARIANT, 'x' AS ZSOMETHINGELSE");
    // The row holds just Z_ENT, Z_PK and ZVARIANT of the layer's columns, next to one that no
    // field is named after, and that is enough for a layer.
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->ZINDEX);
    EXPECT_EQ(layer->Z_PK, 8);

    const auto selected = db->fetchOne<ZSELECTEDVARIANTS>("SELECT 37 AS Z_ENT, 1 AS Z_PK, 5 AS ZINDEX");
    ASSERT_TRUE(selected);
    // Two, not three: ZINDEX is in the row, but the record has no field to take it.
    EXPECT_EQ(schema::presentFieldCount(*selected), 2u);

    // ZVARIANTMETADATA's Z_PK is optional, as a layer's metadata row may be missing from a join.
    const auto metadata = db->fetchOne<ZVARIANTMETADATA>("SELECT NULL AS Z_PK, 13 AS Z_ENT");
    // A NULL key is accepted for this record, whereas a ZVARIANT with a NULL Z_PK fails the read.
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->Z_PK);
    EXPECT_EQ(metadata->Z_ENT, 13);
}

// Any number but zero reads as true, including 2 and -1, and the text '1' does as well. NULL stays
// absent and is not turned into false.
TEST(CaptureOneRecords, flagsAreTrueForAnyNonZeroNumber) {
    auto db = testing::captureOneSchemaDatabase();
    const struct {
        const char* stored;
        std::optional<bool> read;
    } cases[] = {
        {"2", true},  {"1", true},    {"0", false},  {"NULL", std::nullopt},
        {"-1", true}, {"0.0", false}, {"'1'", true},
    };
    for (const auto& c : cases) {
        // The literal is written into the SQL text and not bound, so that SQLite itself gives it
        // its type: 0.0 arrives as a real number and '1' as text.
        const auto image = db->fetchOne<ZIMAGE>(fmt::format("SELECT {} AS ZISTRASHED", c.stored));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->ZISTRASHED, c.read) << c.stored;
    }
}

// The two kinds of failure have different codes. A required column the row lacks gives
// SQLITE_RANGE; one that is there but holds NULL or a value of the wrong type gives
// SQLITE_MISMATCH.
TEST(CaptureOneRecords, aMissingOrNullRequiredColumnFailsTheRead) {
    auto db = testing::captureOneSchemaDatabase();
    // Each read is kept as a function and run in the loop below, inside the try block, so that one
    // table covers all the cases.
    const struct {
        const char* what;
        std::function<void()> read;
        int resultCode;
    } cases[] = {
        {"layer without ZVARIANT", [&] { db->fetchOne<ZVARIANTLAYER>("SELECT 20 AS Z_ENT, 1 AS Z_PK"); },
         SQLITE_RANGE},
        {"layer with NULL ZVARIANT",
         [&] { db->fetchOne<ZVARIANTLAYER>("SELECT 20 AS Z_ENT, 1 AS Z_PK, NULL AS ZVARIANT"); },
         SQLITE_MISMATCH},
        {"layer with NULL Z_ENT",
         [&] { db->fetchOne<ZVARIANTLAYER>("SELECT NULL AS Z_ENT, 1 AS Z_PK, 2 AS ZVARIANT"); },
         SQLITE_MISMATCH},
        {"variant without Z_PK", [&] { db->fetchOne<ZVARIANT>("SELECT 15 AS Z_ENT"); }, SQLITE_RANGE},
        {"variant with NULL Z_PK", [&] { db->fetchOne<ZVARIANT>("SELECT NULL AS Z_PK"); }, SQLITE_MISMATCH},
        {"membership with NULL ZIMAGE",
         [&] {
             db->fetchOne<ZIMAGEINCOLLECTION>(
                 "SELECT 47 AS Z_ENT, 1 AS Z_PK, 2 AS ZCOLLECTION, NULL AS ZIMAGE");
         },
         SQLITE_MISMATCH},
        {"properties with a name in ZCOLLECTION",
         [&] {
             // SQLite keeps text that is no number as text even in an integer column, so this
             // insert succeeds and only the read fails.
             db->execute("INSERT INTO ZIMAGEINCOLLECTIONPROPERTIES (Z_ENT, Z_PK, ZCOLLECTION, ZIMAGE) "
                         "VALUES (41, 1, 'Anna Berg', 3)");
             db->fetchOne<ZIMAGEINCOLLECTIONPROPERTIES>("SELECT * FROM ZIMAGEINCOLLECTIONPROPERTIES");
         },
         SQLITE_MISMATCH},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.what << ": read";
        } catch (const DatabaseError& error) {
            // The code is compared for each case, so a read that fails for another reason than the
            // one named does not pass.
            EXPECT_EQ(error.resultCode(), c.resultCode) << c.what;
            // A stored value may be a person's name: the message names the column only.
            EXPECT_EQ(std::string(error.what()).find("Anna Berg"), std::string::npos) << c.what;
        }
    }
}

// A relative location shows its path alone, without root or volume. An absolute one shows root,
// path and volume, with a question mark for missing parts; without a root the whole path becomes
// one question mark. An unset flag gives "Undefined path", whatever the other fields hold.
TEST(CaptureOneRecords, aPathLocationDescribesItselfForTheLog) {
    // The parts are joined by exactly one slash: "/Volumes/Photos/" with "/2021" gives
    // "/Volumes/Photos/2021", and the root "/" with "Users/anna" gives "/Users/anna".
    const struct {
        std::optional<bool> relative;
        std::optional<std::string> root, path, volume;
        std::string description;
    } cases[] = {
        {false, "/Volumes/Photos", "2021/Trip", "Photos",
         "Absolute Path=/Volumes/Photos/2021/Trip on volume:Photos"},
        {false, std::nullopt, "2021/Trip", "Photos", "Absolute Path=? on volume:Photos"},
        {false, "/Volumes/Photos", std::nullopt, std::nullopt, "Absolute Path=/Volumes/Photos/? on volume:?"},
        {false, "/", "Users/anna", "/", "Absolute Path=/Users/anna on volume:/"},
        {false, "/Volumes/Photos/", "/2021", "Photos", "Absolute Path=/Volumes/Photos/2021 on volume:Photos"},
        {true, std::nullopt, std::nullopt, std::nullopt, "Relative Path=?"},
        {true, "/Volumes/Photos", "Capture", "Photos", "Relative Path=Capture"},
        {std::nullopt, "/Volumes/Photos", "Capture", "Photos", "Undefined path"},
    };
    for (const auto& c : cases) {
        // A fresh location for each case, so no field is carried over from the one before.
        ZPATHLOCATION location;
        location.ZISRELATIVE = c.relative;
        location.ZMACROOT = c.root;
        location.ZRELATIVEPATH = c.path;
        location.ZVOLUME = c.volume;
        EXPECT_EQ(location.description(), c.description);
    }
}

// Walks every table of the structure, so a table added there is checked without a change to this
// test.
TEST(CaptureOneRecords, recordsMatchTheirTablesInTheStructure) {
    for (const auto table : capture_one_structure::allCases()) {
        const auto columns = capture_one_structure::recordColumns(table);
        // A table has record columns exactly when it has a record type; one without the other
        // fails.
        EXPECT_EQ(columns.empty(), !capture_one_structure::recordType(table)) << static_cast<int>(table);
        if (!columns.empty()) {
            // The table's enum value serves as its index into schema::tables, so the two must keep
            // the same order.
            EXPECT_EQ(columns.size(), schema::tables[static_cast<std::size_t>(table)].columns.size());
        }
    }
}

} // namespace
} // namespace quor

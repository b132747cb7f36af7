// The vocabulary of a Photos library: entities, tables, the largest key of a table, and the records
// with their conventions (by-name and by-position reading, encoding, insert).

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cmath>

using namespace quor;
using namespace quor::testing;
using namespace quor::new_apple_photos;
namespace fs = std::filesystem;

namespace {

// Only records of exactly this level are returned, in the order they were logged; a higher level
// does not count. The capture is shared by the whole test program, so a test that compares the
// full list has to clear it first.
std::vector<std::string> messagesAt(LogLevel level) {
    std::vector<std::string> messages;
    for (const auto& record : catalogLogCapture()->records())
        if (record.level == level)
            messages.push_back(record.message);
    return messages;
}

template <class R>
std::vector<std::string> encodedNames(const R& record) {
    std::vector<std::string> names;
    // The result is held in a local so that it outlives the loop. Called inside the range
    // expression, the temporary could be gone before the first pass, because the loop would keep
    // only what values() returned.
    const RecordValues values = record.encode();
    for (const auto& [name, value] : values.values())
        names.emplace_back(name);
    return names;
}

// Nothing in the argument list names R, so callers spell it out, as in
// tableColumns<ZDETECTEDFACE>(). The names come from the type's static column list and need no
// record, which gives encodedNames something independent to be compared with.
template <class R>
std::vector<std::string> tableColumns() {
    std::vector<std::string> names;
    for (const auto& column : R::Columns::all)
        names.emplace_back(column.name);
    return names;
}

} // namespace

// MARK: Entities and tables

TEST(NewApplePhotosEntities, EntitiesAndTablesStandAtTheSamePositions) {
    const auto& entities = new_apple_photos_entity::allCases();
    const auto& tables = new_apple_photos_structure::allCases();
    // Both sizes are asserted, not merely expected, because the loop below indexes both lists up
    // to 56 and would read past the end of a shorter one.
    ASSERT_EQ(entities.size(), 57u);
    ASSERT_EQ(tables.size(), 57u);
    // Duplicates collapse in a set, so finding 57 names in it after the loop proves that no two
    // entities share one.
    std::set<std::string> names;
    for (std::size_t i = 0; i < 57; ++i) {
        const auto name = std::string(new_apple_photos_entity::name(entities[i]));
        names.insert(name);
        // Raw values start at one while positions start at zero: position 2 has raw value 3, and
        // the last position, 56, has 57.
        EXPECT_EQ(new_apple_photos_structure::rawValue(tables[i]), static_cast<int>(i) + 1);
        EXPECT_EQ(new_apple_photos_structure::entity(tables[i]), entities[i]);
        EXPECT_EQ(new_apple_photos_structure::table(entities[i]), tables[i]);
        EXPECT_EQ(new_apple_photos_entity::fromName(name), entities[i]);
        // "Z" and the name in capitals, but for two tables that keep their mixed case.
        std::string capitals = "Z";
        // The cast matters because std::toupper is undefined for a negative value, which a plain
        // char can hold.
        for (const char c : name)
            capitals += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto table = std::string(new_apple_photos_structure::tableName(tables[i]));
        // These are zero-based positions, so the two exceptions have raw values 12 and 39. An
        // entity added before either of them shifts the number tested here.
        if (i == 11)
            EXPECT_EQ(table, "ZCLOUDSHAREDALBUMINVITATIONRecord");
        else if (i == 38)
            EXPECT_EQ(table, "ZMEDIAANALYSISASSETATTRIBUTEs");
        else
            EXPECT_EQ(table, capitals);
    }
    EXPECT_EQ(names.size(), 57u);
    EXPECT_EQ(new_apple_photos_entity::name(NewApplePhotosEntity::DetectedFaceprint), "DetectedFaceprint");
    EXPECT_EQ(new_apple_photos_entity::name(NewApplePhotosEntity::Sceneprint), "Sceneprint");
    // The lookup respects case: "Asset" is an entity's name, "asset" is not.
    EXPECT_FALSE(new_apple_photos_entity::fromName("asset"));
}

TEST(NewApplePhotosEntities, TablesAreMadeFromRawValuesOneToFiftySeven) {
    // A case without a name is a raw value that must be refused. 0 and 58 lie just outside the two
    // ends of the valid range, and -3 shows that a negative number is refused rather than wrapped.
    const std::vector<std::pair<std::int64_t, std::optional<std::string>>> cases{
        {1, "ZADDITIONALASSETATTRIBUTES"},
        {3, "ZASSET"},
        {57, "ZUNMANAGEDADJUSTMENT"},
        {0, std::nullopt},
        {58, std::nullopt},
        {-3, std::nullopt},
    };
    for (const auto& [raw, table] : cases) {
        SCOPED_TRACE(raw);
        const auto made = new_apple_photos_structure::fromRawValue(raw);
        // Asserting that both sides agree makes the dereference of the expected name below valid
        // whenever a table was made.
        ASSERT_EQ(made.has_value(), table.has_value());
        if (made) {
            EXPECT_EQ(new_apple_photos_structure::tableName(*made), *table);
        }
    }
    EXPECT_EQ(new_apple_photos_structure::rawValue(NewApplePhotosStructure::ZASSET), 3);
}

TEST(NewApplePhotosEntities, AnEntityIsSerialisedAsOneMemberHoldingAnEmptyObject) {
    for (const auto entity : new_apple_photos_entity::allCases())
        EXPECT_EQ(new_apple_photos_entity::decode(new_apple_photos_entity::encode(entity)), entity);
    EXPECT_EQ(new_apple_photos_entity::encode(NewApplePhotosEntity::Asset).dump(), R"({"Asset":{}})");
    // Other members, and the inner object's members, are ignored.
    EXPECT_EQ(new_apple_photos_entity::decode(nlohmann::json::parse(R"({"note": 1, "Album": {"x": 2}})")),
              NewApplePhotosEntity::Album);
    // What counts is the number of recognised members. An empty object, an unknown name and an
    // array give none, and Album with Folder gives two; all four end in the same message.
    for (const char* text : {"{}", R"({"Unknown": {}})", R"({"Album": {}, "Folder": {}})", "[]"}) {
        SCOPED_TRACE(text);
        try {
            new_apple_photos_entity::decode(nlohmann::json::parse(text));
            // Reached only if decode returns. Without it, a text that was wrongly accepted would
            // pass the test unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const NewApplePhotosEntityDecodingError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // Here the count is right, one known member, but its value is a number and not an object,
    // which is refused with the same exception type.
    EXPECT_THROW(new_apple_photos_entity::decode(nlohmann::json::parse(R"({"Album": 3})")),
                 NewApplePhotosEntityDecodingError);
}

TEST(NewApplePhotosEntities, LastLocalIdIsTheLargestKeyOfATableThatExists) {
    // Messages left by earlier tests would otherwise appear in the exact comparisons of the info
    // level below.
    catalogLogCapture()->clear();
    Database db(Database::inMemoryPath);
    // The keys have gaps, so the largest, 41, cannot be confused with the row count, 3. The
    // invitation table is created in capitals, and SQLite matches table names without regard to
    // ASCII case.
    db.executeScript("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, ZTITLE VARCHAR);"
                     "INSERT INTO ZKEYWORD (Z_PK) VALUES (1), (7), (41);"
                     "CREATE TABLE ZMOMENT (Z_PK INTEGER PRIMARY KEY);"
                     "CREATE TABLE ZCLOUDSHAREDALBUMINVITATIONRECORD (Z_PK INTEGER PRIMARY KEY);"
                     "INSERT INTO ZCLOUDSHAREDALBUMINVITATIONRECORD (Z_PK) VALUES (5);");
    using S = NewApplePhotosStructure;
    EXPECT_EQ(new_apple_photos_structure::lastLocalId(S::ZKEYWORD, db), 41);
    EXPECT_EQ(new_apple_photos_structure::nextLocalId(S::ZKEYWORD, db), 42);
    // The mixed-case name finds the table written in capitals.
    EXPECT_EQ(new_apple_photos_structure::lastLocalId(S::ZCLOUDSHAREDALBUMINVITATIONRecord, db), 5);
    // An empty table: nothing, and nothing logged.
    EXPECT_EQ(new_apple_photos_structure::lastLocalId(S::ZMOMENT, db), std::nullopt);
    // An empty table yields no next key, not 1, so a caller has to choose its own starting value.
    EXPECT_EQ(new_apple_photos_structure::nextLocalId(S::ZMOMENT, db), std::nullopt);
    // This has to come before the lookup of the missing table, which adds a line at this level.
    EXPECT_TRUE(messagesAt(LogLevel::info).empty());
    // A table the library lacks: nothing, and one line at level info.
    EXPECT_EQ(new_apple_photos_structure::lastLocalId(S::ZALBUM, db), std::nullopt);
    EXPECT_EQ(messagesAt(LogLevel::info),
              std::vector<std::string>{
                  "DB table ZALBUM does not exist in this version of the Apple photos database."});
}

TEST(NewApplePhotosEntities, TheGeneratorTablesSeedFromEveryTableAndPassOnAFailingRead) {
    Database db(Database::inMemoryPath);
    // The view can be found by name but not read: its expression takes the absolute value of the
    // smallest 64-bit integer, which has no positive counterpart, and SQLite's abs() raises an
    // overflow error for it.
    db.executeScript("CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY); INSERT INTO ZASSET VALUES (12);"
                     "CREATE VIEW ZKEYWORD AS SELECT abs(-9223372036854775807 - 1) AS Z_PK;");
    const auto& tables = new_apple_photos_structure::generatorTables();
    ASSERT_EQ(tables.size(), 57u);
    // The list is in raw value order from zero, so index 2 is raw value 3, ZASSET. Index 0 is a
    // table this database does not have, and index 35 is the unreadable view.
    EXPECT_EQ(tables[2]->tableName(), "ZASSET");
    EXPECT_TRUE(tables[2]->seedsIdentifiers());
    EXPECT_EQ(tables[2]->lastLocalId(db), 12);
    EXPECT_EQ(tables[0]->lastLocalId(db), std::nullopt);
    // The table exists but cannot be read: a generator seeded from nothing would collide.
    EXPECT_THROW(tables[35]->lastLocalId(db), DatabaseError);
    // The direct call on the same view gives nothing instead of throwing, so its caller cannot
    // tell a failed read from an empty table. Code that must not reuse keys needs the generator's
    // route above.
    EXPECT_EQ(new_apple_photos_structure::lastLocalId(NewApplePhotosStructure::ZKEYWORD, db), std::nullopt);
}

// MARK: Records

TEST(NewApplePhotosRecords, ColumnTablesListTheFieldsInOrder) {
    // These are checked at compile time, so a field added or removed stops the build until the
    // count here is changed too.
    static_assert(ZEXTENDEDATTRIBUTES::fieldCount == 23);
    static_assert(ZEDITEDIPTCATTRIBUTES::fieldCount == 28);
    static_assert(ZMOMENT::fieldCount == 24);
    static_assert(ZMOMENTLIST::fieldCount == 10);
    static_assert(ZPERSON::fieldCount == 25);
    static_assert(ZDETECTEDFACE::fieldCount == 70);
    static_assert(std::is_same_v<decltype(ZEXTENDEDATTRIBUTES::ZAPERTURE), std::optional<float>>);
    static_assert(std::is_same_v<decltype(ZMOMENTLIST::ZSORTINDEX), std::optional<std::string>>);
    // The key is a plain integer in this record and optional in ZMOMENT. That difference decides
    // how each deals with a NULL: a plain field cannot hold it, an optional one stays empty.
    static_assert(std::is_same_v<decltype(ZEXTENDEDATTRIBUTES::Z_PK), std::int64_t>);
    static_assert(std::is_same_v<decltype(ZMOMENT::Z_PK), std::optional<std::int64_t>>);

    // Keys convert from the whole text, exactly.
    EXPECT_EQ(ZMOMENT::columnKey("Z_PK"), ZMOMENT::ColumnKey::Z_PK);
    // Neither a different case nor a trailing space is forgiven.
    EXPECT_FALSE(ZMOMENT::columnKey("z_pk"));
    EXPECT_FALSE(ZMOMENT::columnKey("Z_PK "));
    // A key's number is its column's zero-based place in field order. ZPERSONBEINGKEYFACE is 45
    // here and stands at index 45 of the encoded names below, so a column inserted earlier moves
    // the numbers after it.
    EXPECT_EQ(static_cast<int>(*ZMOMENT::columnKey("ZMEGAMOMENTLIST")), 10);
    EXPECT_EQ(static_cast<int>(*ZMOMENTLIST::columnKey("ZSORTINDEX")), 4);
    EXPECT_EQ(static_cast<int>(*ZDETECTEDFACE::columnKey("ZPERSON")), 44);
    EXPECT_EQ(static_cast<int>(*ZDETECTEDFACE::columnKey("ZPERSONBEINGKEYFACE")), 45);
    EXPECT_EQ(ZDETECTEDFACE::columnName(ZDETECTEDFACE::ColumnKey::ZPERSON), "ZPERSON");

    // Encoding names every column in field order, the 46 integer columns of a face first.
    const ZDETECTEDFACE face;
    const auto names = encodedNames(face);
    EXPECT_EQ(names, tableColumns<ZDETECTEDFACE>());
    // Index 45 is the last of the 46 integer columns, and index 46 the first column after them.
    EXPECT_EQ(names[45], "ZPERSONBEINGKEYFACE");
    EXPECT_EQ(names[46], "ZADJUSTMENTVERSION");
    EXPECT_EQ(names.back(), "ZUUID");
    // A field that was never set is still encoded, as a null, and not left out; an insert built
    // from these values can therefore name all the columns.
    const RecordValues values = face.encode();
    for (const auto& [name, value] : values.values())
        EXPECT_TRUE(value.isNull()) << name;

    // The selections: every column by name, the positional records' own lists.
    EXPECT_EQ(ZMOMENT::selectionSQL(), "*");
    // 25 commas separate 26 columns, while the record has 28 fields. The two left out are
    // ZOBJECTNAME and ZSTARRATING, which are looked for below.
    const std::string iptc = ZEDITEDIPTCATTRIBUTES::selectionSQL();
    EXPECT_EQ(std::count(iptc.begin(), iptc.end(), ','), 25);
    EXPECT_TRUE(iptc.ends_with("ZCREDIT, ZUSAGETERMS"));
    EXPECT_EQ(iptc.find("ZOBJECTNAME"), std::string::npos);
    EXPECT_EQ(iptc.find("ZSTARRATING"), std::string::npos);
    const std::string extended = ZEXTENDEDATTRIBUTES::selectionSQL();
    // 22 commas mean 23 columns, as many as this record has fields.
    EXPECT_EQ(std::count(extended.begin(), extended.end(), ','), 22);
}

TEST(NewApplePhotosRecords, IdentifiersAreTheKeyOrMinusOne) {
    ZMOMENT moment;
    EXPECT_EQ(moment.id(), -1);
    // Zero is a key like any other: the identifier depends on whether the key is set, not on
    // whether it is nonzero.
    moment.Z_PK = 0;
    EXPECT_EQ(moment.id(), 0);
    ZEXTENDEDATTRIBUTES attributes;
    attributes.Z_PK = 9;
    EXPECT_EQ(attributes.id(), 9);
}

TEST(NewApplePhotosRecords, RecordsReadByNameTakeWhatTheRowHas) {
    Database db(Database::inMemoryPath);
    // Older and newer schemas lack some columns; numbers may sit in text columns.
    db.executeScript("CREATE TABLE ZMOMENT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZTITLE VARCHAR, "
                     "ZLOCALIZEDLOCATIONNAMES BLOB, ZSTARTDATE TIMESTAMP);"
                     "INSERT INTO ZMOMENT VALUES (1, 46, 'Lisbon', x'00FF10', 500.5);"
                     "INSERT INTO ZMOMENT VALUES (2, NULL, NULL, NULL, NULL);"
                     "CREATE TABLE ZMOMENTLIST (Z_PK INTEGER PRIMARY KEY, ZSORTINDEX);"
                     "INSERT INTO ZMOMENTLIST VALUES (3, 20190101);"
                     "CREATE TABLE ZDETECTEDFACE (Z_PK INTEGER PRIMARY KEY, ZPERSON INTEGER, ZSIZE FLOAT, "
                     "ZUUID VARCHAR);"
                     "INSERT INTO ZDETECTEDFACE VALUES (4, NULL, 0.25, 'F');"
                     "CREATE TABLE ZPERSON (Z_PK INTEGER PRIMARY KEY, ZCONTACTMATCHINGDICTIONARY BLOB);"
                     "INSERT INTO ZPERSON VALUES (5, x'62706C697374');");
    // The order is stated because the checks below rely on key 1 coming first.
    const auto moments = db.fetchAll<ZMOMENT>("SELECT * FROM ZMOMENT ORDER BY Z_PK");
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0].Z_PK, 1);
    EXPECT_EQ(moments[0].Z_ENT, 46);
    EXPECT_EQ(moments[0].ZTITLE, "Lisbon");
    // The blob begins with a zero byte, so a read that treated it as a C string would lose all of
    // it.
    EXPECT_EQ(moments[0].ZLOCALIZEDLOCATIONNAMES, (Bytes{0x00, 0xFF, 0x10}));
    EXPECT_EQ(moments[0].ZSTARTDATE, 500.5);
    EXPECT_FALSE(moments[0].ZMEGAMOMENTLIST); // no such column
    // A NULL reads the same as a column the table lacks: the field is empty either way, and the
    // record does not tell which it was.
    EXPECT_FALSE(moments[1].ZLOCALIZEDLOCATIONNAMES);
    EXPECT_FALSE(moments[1].ZTITLE);

    // An integer in the text field reads as its decimal text, and is written back as text.
    const auto list = db.fetchOne<ZMOMENTLIST>("SELECT * FROM ZMOMENTLIST");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ZSORTINDEX, "20190101");
    db.execute("DELETE FROM ZMOMENTLIST");
    // The first table has two columns and no declared type for ZSORTINDEX. The insert names all of
    // the record's columns, so the table is made again from the record's own definition.
    db.execute("DROP TABLE ZMOMENTLIST");
    db.execute(createTableSQL<ZMOMENTLIST>());
    db.insert(*list);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT typeof(ZSORTINDEX) FROM ZMOMENTLIST"), "text");

    const auto face = db.fetchOne<ZDETECTEDFACE>("SELECT * FROM ZDETECTEDFACE");
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->ZPERSON);
    EXPECT_EQ(face->ZSIZE, 0.25);
    EXPECT_EQ(face->ZUUID, "F");
    const auto person = db.fetchOne<ZPERSON>("SELECT * FROM ZPERSON");
    ASSERT_TRUE(person);
    EXPECT_EQ(person->ZCONTACTMATCHINGDICTIONARY, (Bytes{'b', 'p', 'l', 'i', 's', 't'}));
}

TEST(NewApplePhotosRecords, PositionalRecordsReadTheirSelectionAndRefuseANullKey) {
    Database db(Database::inMemoryPath);
    db.execute(createTableSQL<ZEDITEDIPTCATTRIBUTES>());
    db.execute(createTableSQL<ZEXTENDEDATTRIBUTES>());
    // ZOBJECTNAME and ZSTARRATING are given values on purpose: when they come back empty, the
    // selection is the reason and not a NULL in the row.
    db.execute(
        "INSERT INTO ZEDITEDIPTCATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSETATTRIBUTES, ZCREDIT, ZOBJECTNAME, "
        "ZSTARRATING, ZUSAGETERMS) VALUES (1, 22, 1, 7, 'Credit', 'Object', '5', 'Terms')");
    // The row's own key is 1 and its ZASSETATTRIBUTES is 7, so a lookup on the wrong column would
    // find nothing.
    const auto iptc =
        ZEDITEDIPTCATTRIBUTES::fetchFirst(db, ZEDITEDIPTCATTRIBUTES::ColumnKey::ZASSETATTRIBUTES, 7);
    ASSERT_TRUE(iptc);
    EXPECT_EQ(iptc->ZCREDIT, "Credit");
    EXPECT_EQ(iptc->ZUSAGETERMS, "Terms");
    EXPECT_FALSE(iptc->ZOBJECTNAME);
    EXPECT_FALSE(iptc->ZSTARRATING);
    EXPECT_FALSE(
        ZEDITEDIPTCATTRIBUTES::fetchFirst(db, ZEDITEDIPTCATTRIBUTES::ColumnKey::ZASSETATTRIBUTES, 8));

    // Single-precision fields are read as doubles and narrowed.
    db.execute(
        "INSERT INTO ZEXTENDEDATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET, ZAPERTURE, ZLATITUDE, ZCAMERAMAKE) "
        "VALUES (3, 23, 1, 11, 2.8, -180.0, 'Apple')");
    const auto attributes = ZEXTENDEDATTRIBUTES::fetchFirst(db, ZEXTENDEDATTRIBUTES::ColumnKey::ZASSET, 11);
    ASSERT_TRUE(attributes);
    // The column holds the double 2.8, and narrowing gives the nearest float, 2.8f. Compared with
    // the double 2.8 this would fail, since 2.8f widens to about 2.79999995.
    EXPECT_EQ(attributes->ZAPERTURE, 2.8f);
    EXPECT_EQ(attributes->ZLATITUDE, -180.0f);
    EXPECT_FALSE(attributes->ZSHUTTERSPEED);
    EXPECT_EQ(attributes->ZCAMERAMAKE, "Apple");

    // A required field holding NULL cannot make a record; the message names the column only.
    db.execute(
        "INSERT INTO ZEXTENDEDATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET, ZCAMERAMAKE) VALUES (4, NULL, 1, 12, "
        "'Secret name')");
    try {
        // The row is found, and its NULL in Z_ENT is what stops the read. This differs from the
        // lookup of 99 below, where no row matches and the result is merely empty.
        ZEXTENDEDATTRIBUTES::fetchFirst(db, ZEXTENDEDATTRIBUTES::ColumnKey::ZASSET, 12);
        ADD_FAILURE() << "decoded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_MISMATCH);
        EXPECT_NE(std::string(error.what()).find("Z_ENT"), std::string::npos);
        // The same row holds 'Secret name' in another column, so this catches a message that
        // prints the row's values.
        EXPECT_EQ(std::string(error.what()).find("Secret"), std::string::npos);
    }
    // An asset without a row has no record, which is no error.
    EXPECT_FALSE(ZEXTENDEDATTRIBUTES::fetchFirst(db, ZEXTENDEDATTRIBUTES::ColumnKey::ZASSET, 99));
}

TEST(NewApplePhotosRecords, InsertNamesEveryColumnAndFailsOnAnExistingKey) {
    Database db(Database::inMemoryPath);
    db.execute(createTableSQL<ZMOMENT>());
    ZMOMENT moment;
    moment.Z_PK = 1;
    moment.ZTITLE = "Porto";
    moment.ZLOCALIZEDLOCATIONNAMES = Bytes{1, 2};
    db.insert(moment);
    const auto read = db.fetchOne<ZMOMENT>("SELECT * FROM ZMOMENT");
    ASSERT_TRUE(read);
    // Whole records are compared, so the fields left unset must also survive the trip, written as
    // NULL and read back empty.
    EXPECT_EQ(*read, moment);

    ZMOMENT clash;
    clash.Z_PK = 1;
    clash.ZTITLE = "Braga";
    try {
        // The clash has to surface as an error. An insert that replaced or skipped the row would
        // return normally and reach the failure below.
        db.insert(clash);
        ADD_FAILURE() << "inserted";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
    }
    // With one row still titled "Porto", the refused insert neither added a row nor overwrote the
    // old one.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZMOMENT"), 1);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT ZTITLE FROM ZMOMENT"), "Porto");

    // A float field is written widened.
    db.execute(createTableSQL<ZEXTENDEDATTRIBUTES>());
    ZEXTENDEDATTRIBUTES attributes;
    attributes.Z_PK = 2;
    attributes.ZAPERTURE = 1.8f;
    db.insert(attributes);
    // 1.8f widens to about 1.79999995, and that is what the column holds; comparing with the
    // double 1.8 would fail.
    EXPECT_EQ(db.fetchValue<double>("SELECT ZAPERTURE FROM ZEXTENDEDATTRIBUTES"), static_cast<double>(1.8f));
}

TEST(NewApplePhotosRecords, RealRowsOfTheThirteenLibraryDecode) {
    // Declared before the reader so that it is destroyed after it: locals go in reverse order, and
    // the folder has to outlast the library opened from it.
    TestFolder folder;
    const auto copy = copyRealPhotosLibrary(folder, "Test-13.0.0");
    auto reader = loadPhotosReader(copy);
    ASSERT_TRUE(reader);
    reader->dbQueue->read([](Database& db) {
        const auto faces =
            db.fetchAll<ZDETECTEDFACE>("SELECT " + ZDETECTEDFACE::selectionSQL() + " FROM ZDETECTEDFACE");
        EXPECT_EQ(faces.size(), 13u);
        // A face may have no person, so individual faces are not checked for one. At least one
        // must have it, or a column that was never read would go unnoticed.
        std::size_t withPerson = 0;
        for (const auto& face : faces) {
            EXPECT_TRUE(face.Z_PK && face.ZUUID);
            // Columns this library version lacks.
            EXPECT_FALSE(face.ZLEFTEYEX);
            EXPECT_FALSE(face.ZMOUTHY);
            withPerson += face.ZPERSON ? 1 : 0;
        }
        EXPECT_GT(withPerson, 0u);
        const auto persons = db.fetchAll<ZPERSON>("SELECT * FROM ZPERSON");
        // The loops below check nothing when a list is empty, so the lists of persons and moments
        // are first required to hold something.
        EXPECT_FALSE(persons.empty());
        std::size_t verified = 0;
        // An empty ZVERIFIEDTYPE compares unequal to 1, so a person without the value adds nothing
        // and needs no separate test.
        for (const auto& person : persons)
            verified += person.ZVERIFIEDTYPE == 1 ? 1 : 0;
        EXPECT_EQ(verified, 4u);
        const auto moments = db.fetchAll<ZMOMENT>("SELECT * FROM ZMOMENT");
        EXPECT_FALSE(moments.empty());
        for (const auto& moment : moments) {
            EXPECT_TRUE(moment.ZUUID);
            EXPECT_FALSE(moment.ZMEGAMOMENTLIST);
            EXPECT_FALSE(moment.ZYEARMOMENTLIST);
        }
    });
}

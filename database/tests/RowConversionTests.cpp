/*
 * Checks how values read from SQLite rows convert to C++ types, using in-memory databases reached
 * through DatabaseQueue. A shared list of SQL literals and expected readings drives two tests: one
 * compares the converting getters with the list, the other compares stored() with those getters.
 * The remaining tests build small tables of their own for declared column types, lookup by name,
 * exact bytes and the edges of the real-to-integer conversion. Rows are read inside callbacks, so
 * what has to outlast a row is copied out of it.
 */
#include "database/DatabaseQueue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace quor;

namespace {

// One value as a catalog may store it, and what each accessor must give for it. The values sit in
// a column without affinity so that they keep the storage class they were written with, the way
// catalogs made by other programs hold them whatever their declared type.
struct ConversionCase {
    // Pasted into the INSERT text as it stands, so a text case carries its own single quotes.
    // Bound as a parameter instead, each of these would arrive as a text.
    const char* literal; // SQL literal of the stored value
    DatabaseValue::StorageClass storage;
    // The plain reading takes a leading number and falls back to 0: '12abc' gives 12, 'uncropped'
    // and NULL give 0.
    std::int64_t asInteger;
    // Stricter than the plain reading: a text must be a number as a whole, apart from spaces
    // around it. ' 12 ' gives 12, but '12abc' gives no value, and neither does the blob x'3132',
    // although its plain reading is 12.
    std::optional<std::int64_t> asOptionalInteger;
    double asDouble;
    std::optional<double> asOptionalDouble;
    // Follows the numeric reading before truncation: 0.5 is true although its integer reading is
    // 0, and 'uncropped' is false because it reads as 0.0.
    bool asBool;
    // Without a value just for NULL, which lets the first test derive the expected isNull() from
    // it. Numbers take SQLite's text form, so the real 1e300 is expected as 1.0e+300.
    std::optional<std::string> asOptionalText;
};

// The position in this list becomes the row's id in the tables below, and that is how a row read
// back finds its expectations. A later test adds rows with ids from 100 on, so a list of more than
// 100 entries would collide with them on the primary key.
const std::vector<ConversionCase> conversionCases = {
    {"1.0", DatabaseValue::StorageClass::real, 1, 1, 1.0, 1.0, true, "1.0"},
    {"0.0", DatabaseValue::StorageClass::real, 0, 0, 0.0, 0.0, false, "0.0"},
    {"2.7", DatabaseValue::StorageClass::real, 2, 2, 2.7, 2.7, true, "2.7"},
    {"-2.7", DatabaseValue::StorageClass::real, -2, -2, -2.7, -2.7, true, "-2.7"},
    {"0.5", DatabaseValue::StorageClass::real, 0, 0, 0.5, 0.5, true, "0.5"},
    {"1e300", DatabaseValue::StorageClass::real, INT64_MAX, INT64_MAX, 1e300, 1e300, true, "1.0e+300"},
    {"42", DatabaseValue::StorageClass::integer, 42, 42, 42.0, 42.0, true, "42"},
    {"'uncropped'", DatabaseValue::StorageClass::text, 0, std::nullopt, 0.0, std::nullopt, false,
     "uncropped"},
    {"'12abc'", DatabaseValue::StorageClass::text, 12, std::nullopt, 12.0, std::nullopt, true, "12abc"},
    {"' 12 '", DatabaseValue::StorageClass::text, 12, 12, 12.0, 12.0, true, " 12 "},
    {"'3.5'", DatabaseValue::StorageClass::text, 3, 3, 3.5, 3.5, true, "3.5"},
    {"'0'", DatabaseValue::StorageClass::text, 0, 0, 0.0, 0.0, false, "0"},
    {"''", DatabaseValue::StorageClass::text, 0, std::nullopt, 0.0, std::nullopt, false, ""},
    {"NULL", DatabaseValue::StorageClass::null, 0, std::nullopt, 0.0, std::nullopt, false, std::nullopt},
    {"x'3132'", DatabaseValue::StorageClass::blob, 12, std::nullopt, 12.0, std::nullopt, true, "12"},
};

} // namespace

// The rows are written in one callback and compared in a second one through read(), so the
// in-memory database has to outlive the first.
TEST(RowConversion, ValuesConvertByTheirStorageClassNeverByTheDeclaredType) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        // "flag" is declared INTEGER as in the catalogs, "value" has no affinity and keeps every
        // value as it was written.
        db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, flag INTEGER, value)");
        for (std::size_t i = 0; i < conversionCases.size(); ++i) {
            // The literal appears twice. INTEGER affinity turns 1.0 into the integer 1 in flag,
            // while value keeps the real 1.0, so the expected storage classes hold for value.
            const std::string sql = std::string("INSERT INTO item (id, flag, value) VALUES (?, ") +
                                    conversionCases[i].literal + ", " + conversionCases[i].literal + ")";
            db.execute(sql, {static_cast<std::int64_t>(i)});
        }
    });

    queue.read([](Database& db) {
        db.forEachRow("SELECT id, value FROM item ORDER BY id", {}, [](const Row& row) {
            // at() throws for an id outside the list instead of reading past its end.
            const auto& expected = conversionCases.at(static_cast<std::size_t>(row.get<std::int64_t>("id")));
            SCOPED_TRACE(expected.literal);
            EXPECT_EQ(row.storageClass("value"), expected.storage);
            EXPECT_EQ(row.get<std::int64_t>("value"), expected.asInteger);
            // The int reading equals the 64-bit one cut down by a cast; it is not clamped to the
            // int range. For 1e300 the 64-bit reading is INT64_MAX, whose low 32 bits give -1
            // where int has 32 bits.
            EXPECT_EQ(row.get<int>("value"), static_cast<int>(expected.asInteger));
            EXPECT_EQ(row.get<std::optional<std::int64_t>>("value"), expected.asOptionalInteger);
            EXPECT_DOUBLE_EQ(row.get<double>("value"), expected.asDouble);
            EXPECT_EQ(row.get<std::optional<double>>("value"), expected.asOptionalDouble);
            EXPECT_EQ(row.get<bool>("value"), expected.asBool);
            EXPECT_EQ(row.get<std::optional<std::string>>("value"), expected.asOptionalText);
            EXPECT_EQ(row.isNull("value"), !expected.asOptionalText.has_value());
        });
    });
}

// INTEGER affinity converts a value just when nothing is lost by it. 2.5 has a fraction and
// 'uncropped' is no number, so both stay what they were in INTEGER columns.
TEST(RowConversion, ADeclaredIntegerColumnStillHoldsRealsAndTexts) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE image (id INTEGER PRIMARY KEY, pick INTEGER, cropped INTEGER, rating REAL)");
        db.execute("INSERT INTO image VALUES (1, 2.5, 'uncropped', 1)");
        db.forEachRow("SELECT pick, cropped, rating FROM image", {}, [](const Row& row) {
            EXPECT_EQ(row.storageClass("pick"), DatabaseValue::StorageClass::real);
            EXPECT_EQ(row.get<std::int64_t>("pick"), 2);
            EXPECT_DOUBLE_EQ(row.get<double>("pick"), 2.5);
            EXPECT_EQ(row.storageClass("cropped"), DatabaseValue::StorageClass::text);
            // The optional reading tells a text that is no number from a stored 0; the plain
            // reading would give 0 for both.
            EXPECT_EQ(row.get<std::optional<std::int64_t>>("cropped"), std::nullopt);
            EXPECT_EQ(row.get<std::string>("cropped"), "uncropped");
            // A REAL column stores the integer 1 as 1.0: the flag reads as true and as 1 all the same.
            EXPECT_EQ(row.storageClass("rating"), DatabaseValue::StorageClass::real);
            EXPECT_TRUE(row.get<bool>("rating"));
            EXPECT_EQ(row.get<std::int64_t>("rating"), 1);
            // Reading a column converted does not change what the next reader of it sees.
            EXPECT_EQ(row.storageClass("cropped"), DatabaseValue::StorageClass::text);
        });
    });
}

// Names are looked up among the columns of the result, not those of the table, so an alias hides
// the name it replaces.
TEST(RowConversion, ColumnsAreFoundByNameOrAliasIgnoringCaseAndAMissingOneIsAnError) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE ZIMAGE (Z_PK INTEGER PRIMARY KEY, ZFILE_SIZE INTEGER, ZNAME TEXT)");
        db.execute("INSERT INTO ZIMAGE VALUES (7, 1234, 'a.jpg')");
        // The result has Z_PK, fileSize, ZNAME and ZNAME at the indexes 0 to 3. The second ZNAME
        // is NULL, so a lookup that took the last match would not give a.jpg.
        db.forEachRow("SELECT zi.Z_PK, zi.zFILE_SIZE AS fileSize, zi.ZNAME, NULL AS ZNAME FROM ZIMAGE zi", {},
                      [](const Row& row) {
                          EXPECT_EQ(row.get<std::int64_t>("Z_PK"), 7);
                          EXPECT_EQ(row.get<std::int64_t>("filesize"), 1234);
                          // Of two columns with one name, the first is read.
                          EXPECT_EQ(row.get<std::string>("ZNAME"), "a.jpg");
                          EXPECT_TRUE(row.hasColumn("z_pk"));
                          EXPECT_FALSE(row.hasColumn("ZFILE_SIZE"));
                          // EXPECT_THROW checks just the type of an exception; the result code
                          // needs the caught object.
                          try {
                              (void)row.get<std::int64_t>("ZFILE_SIZE");
                              ADD_FAILURE() << "a missing column must not read as a value";
                          } catch (const DatabaseError& error) {
                              EXPECT_EQ(error.resultCode(), SQLITE_RANGE);
                          }
                          // Index 4 is one past the last column. SQLite leaves reads outside the
                          // column range undefined, so the error has to come from a check made
                          // before asking it.
                          EXPECT_THROW((void)row.get<std::int64_t>(4), DatabaseError);
                          // An index reaches the second ZNAME, which the lookup by name passes
                          // over. A default-constructed DatabaseValue equals a stored NULL.
                          EXPECT_EQ(row.get<DatabaseValue>(3), DatabaseValue());
                      });
    });
}

TEST(RowConversion, TextsAndBlobsKeepTheirBytes) {
    DatabaseQueue queue(Database::inMemoryPath);
    // The explicit length carries the string past the zero byte in seventh position; built from
    // the pointer alone, it would end after six bytes.
    const std::string text("caf\xC3\xA9 \0 nul", 10);
    const Bytes blob{0x00, 0xff, 0x10};
    queue.inDatabase([&](Database& db) {
        db.execute("CREATE TABLE t (text, blob, empty)");
        // An empty vector may have a null data pointer, and sqlite3_bind_blob binds NULL for a
        // null pointer. The empty blob therefore has to be told from NULL when it is bound.
        db.execute("INSERT INTO t VALUES (?, ?, ?)", {text, blob, Bytes{}});
        db.forEachRow("SELECT text, blob, empty, typeof(empty) AS kind FROM t", {}, [&](const Row& row) {
            EXPECT_EQ(row.get<std::string>("text"), text);
            EXPECT_EQ(row.get<Bytes>("blob"), blob);
            EXPECT_EQ(row.get<DatabaseValue>("blob"), DatabaseValue(blob));
            // An empty blob is stored as a blob, not as NULL.
            EXPECT_EQ(row.get<std::string>("kind"), "blob");
            // SQLite returns a null pointer for a blob of length zero, so the pointer alone cannot
            // tell it from NULL. The optional must hold empty Bytes here, not nullopt.
            EXPECT_EQ(row.get<std::optional<Bytes>>("empty"), Bytes{});
        });
    });
}

// Uses the getters as the measure for stored(), on the shared list and on rows it lacks: zero
// bytes in a text and a blob, an empty blob, the smallest 64-bit integer and a huge negative real.
TEST(RowConversion, AStoredColumnGivesWhatTheConvertingReadsGiveForItsStorageClass) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, value)");
        for (std::size_t i = 0; i < conversionCases.size(); ++i)
            db.execute(std::string("INSERT INTO item (id, value) VALUES (?, ") + conversionCases[i].literal +
                           ")",
                       {static_cast<std::int64_t>(i)});
        db.execute("INSERT INTO item (id, value) VALUES (100, ?)", {std::string("caf\xC3\xA9 \0 nul", 10)});
        db.execute("INSERT INTO item (id, value) VALUES (101, ?)", {Bytes{0x00, 0xff, 0x10}});
        db.execute("INSERT INTO item (id, value) VALUES (102, ?)", {Bytes{}});
        db.execute("INSERT INTO item (id, value) VALUES (103, -9223372036854775808)");
        db.execute("INSERT INTO item (id, value) VALUES (104, -1e300)");

        db.forEachRow("SELECT id, value FROM item ORDER BY id", {}, [](const Row& row) {
            SCOPED_TRACE(row.get<std::int64_t>(0));
            // The bytes are copied before a getter runs, because SQLite may convert a column in
            // place and so invalidate pointers it gave out earlier.
            const StoredColumn stored = row.stored(1);
            // Read in place first: a converting read below must find the value as it was stored.
            const std::string bytes(stored.bytes);
            EXPECT_EQ(stored.storageClass, row.storageClass("value"));
            EXPECT_EQ(stored.isNull(), row.isNull("value"));
            switch (stored.storageClass) {
            case DatabaseValue::StorageClass::integer:
            case DatabaseValue::StorageClass::real:
                EXPECT_TRUE(stored.isNumber());
                // Both number fields are filled whichever class is stored: the real 2.7 comes with
                // integer 2, and the integer 42 with real 42.0.
                EXPECT_EQ(stored.integer, row.get<std::int64_t>(1));
                EXPECT_EQ(stored.real, row.get<double>(1));
                EXPECT_TRUE(bytes.empty());
                break;
            case DatabaseValue::StorageClass::text:
                EXPECT_TRUE(stored.isText());
                EXPECT_EQ(bytes, row.get<std::string>(1));
                break;
            case DatabaseValue::StorageClass::blob: {
                const Bytes blob = row.get<Bytes>(1);
                // Built from iterators, the string keeps the blob's full length, so bytes after a
                // zero are compared too.
                EXPECT_EQ(bytes, std::string(blob.begin(), blob.end()));
                break;
            }
            case DatabaseValue::StorageClass::null:
                EXPECT_TRUE(bytes.empty());
                // Code that skips isNull() thus gets the same 0 as from the plain getter.
                EXPECT_EQ(stored.integer, 0);
                break;
            }
            EXPECT_EQ(row.storageClass("value"), stored.storageClass);
        });
        db.forEachRow("SELECT 1", {}, [](const Row& row) {
            // The result has one column, so 1 is just past its end and -1 just before its start.
            EXPECT_THROW((void)row.stored(1), DatabaseError);
            EXPECT_THROW((void)row.stored(-1), DatabaseError);
        });
    });
}

// The conversion cuts toward zero and clamps to the 64-bit range: -2.5 gives -2, 1e300 gives
// INT64_MAX. In C++ a cast of a double outside that range is undefined, so the range must be
// tested before casting.
TEST(RowConversion, AStoredRealTruncatesAndSaturatesAsSQLiteDoes) {
    // The edges of the 64-bit range and of the doubles that hold every integer, halves either side of
    // zero, and reals of a REAL column that SQLite keeps as integers on disk.
    const std::vector<double> reals = {0.0,
                                       -0.0,
                                       0.999999,
                                       -0.999999,
                                       2.5,
                                       -2.5,
                                       9007199254740992.0,     // 2^53
                                       9007199254740994.0,     // 2^53 + 2
                                       -9007199254740994.0,    // -(2^53 + 2)
                                       9223372036854774784.0,  // the largest double below 2^63
                                       9223372036854775808.0,  // 2^63
                                       -9223372036854775808.0, // -2^63
                                       -9223372036854777856.0, // the next double below -2^63
                                       1e300,
                                       -1e300,
                                       140737488355327.0, // the largest REAL SQLite stores as an integer
                                       -140737488355328.0,
                                       140737488355328.0,
                                       4.9406564584124654e-324};
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([&](Database& db) {
        db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, free, real REAL)");
        for (std::size_t i = 0; i < reals.size(); ++i)
            db.execute("INSERT INTO item (id, free, real) VALUES (?, ?, ?)",
                       {static_cast<std::int64_t>(i), reals[i], reals[i]});
        // Counted because the comparisons sit inside the row callback: a query without rows would
        // otherwise pass unnoticed.
        std::size_t rows = 0;
        // The fourth column is computed while reading and comes from no table column. It adds
        // values beyond the list, such as 7.5 for 2.5, and lifts the largest double below 2^63 out
        // of the 64-bit range.
        db.forEachRow("SELECT id, free, real, free * 3.0 FROM item ORDER BY id", {}, [&](const Row& row) {
            SCOPED_TRACE(reals[static_cast<std::size_t>(row.get<std::int64_t>(0))]);
            ++rows;
            for (int column = 1; column <= 3; ++column) {
                const StoredColumn stored = row.stored(column);
                EXPECT_EQ(stored.storageClass, DatabaseValue::StorageClass::real);
                EXPECT_EQ(stored.integer, row.get<std::int64_t>(column));
                EXPECT_EQ(stored.real, row.get<double>(column));
            }
        });
        EXPECT_EQ(rows, reals.size());
    });
}

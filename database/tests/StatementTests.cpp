/*
 * Runs SQL against an in-memory SQLite database to check argument matching, errors, nested reads,
 * the statement cache and binding. Most tests share a fixture that sets up a table of three
 * persons and reach it through callbacks given to the queue. Several of them run one SQL text
 * repeatedly, because prepared statements are kept for reuse and a leftover binding, open read or
 * outdated column list would show in a later run. The last test does without the fixture and
 * checks how C++ values become a DatabaseValue.
 */
#include "database/DatabaseQueue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace quor;

namespace {

// GoogleTest builds a new fixture object for each test, so changes made by one do not reach the
// next. SQLite numbers the rows from 1 as they are inserted: 1 is Ada, 2 is Grace, 3 is Alan, and
// the expectations below rely on these ids.
class StatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        queue.inDatabase([](Database& db) {
            db.executeScript("CREATE TABLE person (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
                             "INSERT INTO person (name) VALUES ('Ada'), ('Grace'), ('Alan');");
        });
    }
    DatabaseQueue queue{Database::inMemoryPath};
};

// Walks the prepared statements of the connection, cached ones included, and looks for one that
// was stepped but neither finished nor reset. Passing a null statement gives the first one, and a
// null result ends the walk.
bool hasBusyStatement(Database& db) {
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(db.handle(), s)) {
        if (sqlite3_stmt_busy(s))
            return true;
    }
    return false;
}

} // namespace

// A parameter without a value is refused, although SQLite itself would quietly read it as NULL.
TEST_F(StatementTest, ArgumentsMustMatchTheParameters) {
    queue.inDatabase([](Database& db) {
        struct Case {
            const char* sql;
            StatementArguments arguments;
            int resultCode;
        };
        // In the third case the count fits and the name other is what fails. In the fourth the
        // given name fits, but :name is left without a value.
        const std::vector<Case> cases = {
            {"SELECT name FROM person WHERE id = ?", {}, SQLITE_MISUSE},
            {"SELECT name FROM person WHERE id = ?", {1, 2}, SQLITE_MISUSE},
            {"SELECT name FROM person WHERE id = :id", StatementArguments::named({{"other", 1}}),
             SQLITE_RANGE},
            {"SELECT name FROM person WHERE id = :id AND name = :name",
             StatementArguments::named({{"id", 1}}), SQLITE_MISUSE},
            {"SELECT name FROM person; DELETE FROM person", {}, SQLITE_MISUSE},
            {"   ", {}, SQLITE_MISUSE},
            {"SELECT nothing FROM nowhere", {}, SQLITE_ERROR},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql);
            try {
                db.forEachRow(c.sql, c.arguments, [](const Row&) {});
                // Records the failure without leaving the loop, so the remaining cases still run.
                ADD_FAILURE() << "should have failed";
            } catch (const DatabaseError& error) {
                EXPECT_EQ(error.resultCode(), c.resultCode) << error.what();
                // The error carries the text as it was passed in, including blanks and a second
                // statement.
                EXPECT_EQ(error.sql(), c.sql);
            }
        }
        // The refused two-statement text deleted nothing.
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM person"), 3);
        // The same cached statements, run again after a refusal, see only their new values.
        EXPECT_EQ(db.fetchValue<std::string>("SELECT name FROM person WHERE id = ?", {3}), "Alan");
        EXPECT_EQ(db.fetchValue<std::string>("SELECT name FROM person WHERE id = :id AND name = :name",
                                             StatementArguments::named({{"id", 1}, {"name", "Ada"}})),
                  "Ada");
        // Id 2 belongs to Grace, so no row matches, and the empty result tests as false. Had the
        // values of the previous run, 1 and Ada, stayed bound, a row would have been found.
        EXPECT_FALSE(db.fetchValue<std::string>("SELECT name FROM person WHERE id = :id AND name = :name",
                                                StatementArguments::named({{"id", 2}, {"name", "Ada"}})));
        // Named arguments with or without their prefix; trailing separators and comments are fine.
        EXPECT_EQ(db.fetchValue<std::string>(
                      "SELECT name FROM person WHERE id = :id AND name LIKE @pattern; -- end",
                      StatementArguments::named({{":id", 2}, {"pattern", "G%"}})),
                  "Grace");
    });
}

TEST_F(StatementTest, ErrorsNameTheSQLButNotTheBoundValues) {
    queue.inDatabase([](Database& db) {
        try {
            // SetUp() already inserted Ada, so the UNIQUE column refuses this one.
            db.execute("INSERT INTO person (name) VALUES (?)", {"Ada"});
            FAIL() << "the unique constraint should fail";
        } catch (const DatabaseError& error) {
            // The base code SQLITE_CONSTRAINT covers several kinds of constraint; the extended
            // code tells which one failed.
            EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_UNIQUE);
            EXPECT_EQ(error.sql(), "INSERT INTO person (name) VALUES (?)");
            EXPECT_NE(std::string(error.what()).find("person.name"), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("Ada"), std::string::npos) << error.what();
        }
        // The failed statement was reset: the same SQL runs again at once.
        db.execute("INSERT INTO person (name) VALUES (?)", {"Edsger"});
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM person"), 4);
    });
}

// A prepared statement has one position and one set of bindings. The inner loop therefore needs a
// statement of its own, or it would rebind and restart the one the outer loop is stepping through.
TEST_F(StatementTest, TheSameSQLMayRunInsideItsOwnIterationAndStoppingEarlyEndsTheRead) {
    queue.inDatabase([](Database& db) {
        const char* byId = "SELECT id, name FROM person WHERE id >= ? ORDER BY id";
        std::vector<std::string> pairs;
        // The inner read starts at the outer id, which gives 3 + 2 + 1 = 6 pairs. An outer loop
        // disturbed by the inner one would change that sequence.
        db.forEachRow(byId, {1}, [&](const Row& outer) {
            const auto outerName = outer.get<std::string>("name");
            db.forEachRow(byId, {outer.get<std::int64_t>("id")}, [&](const Row& inner) {
                pairs.push_back(outerName + "-" + inner.get<std::string>("name"));
            });
        });
        EXPECT_EQ(pairs, (std::vector<std::string>{"Ada-Ada", "Ada-Grace", "Ada-Alan", "Grace-Grace",
                                                   "Grace-Alan", "Alan-Alan"}));

        // Reading only the first row leaves no statement open: the connection is idle again.
        EXPECT_EQ(db.fetchValue<std::int64_t>(byId, {2}), 2);
        // Two rows match ids from 2 on, so taking the first leaves the statement midway unless it
        // is reset.
        EXPECT_FALSE(hasBusyStatement(db));
        // A throwing body resets the statement too.
        EXPECT_THROW(db.forEachRow(byId, {1}, [](const Row&) { throw std::runtime_error("stop"); }),
                     std::runtime_error);
        EXPECT_FALSE(hasBusyStatement(db));
    });
}

// The star is expanded when the statement is prepared. SQLite prepares it again by itself after
// the ALTER TABLE, so column names and count remembered from the first run, two columns, would be
// wrong for the second, which has three.
TEST_F(StatementTest, SchemaChangesReachCachedStatements) {
    queue.inDatabase([](Database& db) {
        std::vector<std::string> columns;
        auto readColumns = [&] {
            columns.clear();
            // The names are appended once per row, so without LIMIT 1 the three persons would list
            // them three times.
            db.forEachRow("SELECT * FROM person LIMIT 1", {}, [&](const Row& row) {
                for (int i = 0; i < row.count(); ++i)
                    columns.push_back(row.columnName(i));
            });
        };
        readColumns();
        EXPECT_EQ(columns, (std::vector<std::string>{"id", "name"}));
        db.execute("ALTER TABLE person ADD COLUMN born INTEGER");
        readColumns();
        EXPECT_EQ(columns, (std::vector<std::string>{"id", "name", "born"}));
    });
}

// Comparing addresses shows that text and key lead to one Statement object, not to two with equal
// SQL.
TEST_F(StatementTest, AKeyedTextSharesTheCachedStatementOfItsText) {
    queue.inDatabase([](Database& db) {
        const std::string sql = "SELECT name FROM person WHERE id = ?";
        Statement& byText = db.cachedStatement(sql);
        EXPECT_EQ(&db.cachedStatement(Database::keyOf(sql)), &byText);
        // The key finds the text, not its address: an equal copy reaches the same statement.
        const std::string copy = sql;
        EXPECT_EQ(&db.cachedStatement(Database::keyOf(copy)), &byText);
        // After the cache was emptied, the key prepares the statement anew and the text finds that one.
        db.clearStatementCache();
        // byText referred to an entry of the emptied cache, so it is not used from here on.
        Statement& again = db.cachedStatement(Database::keyOf(sql));
        EXPECT_EQ(&db.cachedStatement(sql), &again);
        EXPECT_EQ(again.sql(), sql);
    });
}

// execute() binds texts and blobs where they lie: each run holds its own values, whatever became of
// the last run's arguments (freed, their memory used again), a refused run does not run on the values
// left bound, and a statement prepared again behind our back (a schema change) keeps what it was given.
TEST_F(StatementTest, AnExecutedStatementHoldsOnlyItsOwnArguments) {
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT, data BLOB)");
        const std::string insert = "INSERT INTO note (body, data) VALUES (?, ?)";
        std::vector<std::string> bodies;
        // Texts run from 100 to 139 characters and blobs from 1 to 40 bytes, so a pointer or
        // length kept from an earlier run shows up as a wrong value. Letters repeat after 26 runs,
        // but the lengths still differ.
        for (int i = 0; i < 40; ++i) {
            // A long text on the heap, gone once the run returns.
            std::string body(100 + i, static_cast<char>('a' + i % 26));
            // Copied before the move below, which leaves body with unspecified contents.
            bodies.push_back(body);
            db.execute(insert, {std::move(body),
                                Bytes(static_cast<std::size_t>(i + 1), static_cast<std::uint8_t>(i))});
            // The change falls after 21 inserts, so the run with i = 21 is the first to meet the
            // new schema. The insert names its columns and stays valid with one more in the table.
            if (i == 20)
                db.execute("ALTER TABLE note ADD COLUMN later INTEGER");
        }
        // One value for two parameters. The last run's blob could still be bound to the second,
        // and an insert that went ahead would add a 41st row and break the comparison with bodies.
        EXPECT_THROW(db.execute(insert, {std::string(300, 'z')}), DatabaseError);
        std::vector<std::string> read;
        db.forEachRow("SELECT body, data FROM note ORDER BY id", {}, [&](const Row& row) {
            read.push_back(row.get<std::string>(0));
            const auto data = row.get<Bytes>(1);
            // This row's text is already in read, so its size is the row's number from 1, which is
            // also the blob's length. The third row, written with i = 2, has 3 bytes of value 2.
            EXPECT_EQ(data.size(), read.size());
            for (const auto byte : data)
                EXPECT_EQ(byte, static_cast<std::uint8_t>(read.size() - 1));
        });
        EXPECT_EQ(read, bodies);
    });
}

TEST(DatabaseValue, IntegersBindExactlyAndTooLargeUnsignedValuesAreRefused) {
    EXPECT_EQ(DatabaseValue(true), DatabaseValue(std::int64_t{1}));
    EXPECT_EQ(DatabaseValue(std::uint64_t{INT64_MAX}).storageClass(), DatabaseValue::StorageClass::integer);
    // The sum is unsigned and does not overflow. It is the first value a signed 64-bit integer
    // cannot hold, and it is refused rather than wrapped to a negative number.
    EXPECT_THROW(DatabaseValue(std::uint64_t{INT64_MAX} + 1), DatabaseError);
    // The cast gives the null pointer the type of a C string; such a pointer becomes NULL.
    EXPECT_TRUE(DatabaseValue(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(DatabaseValue(std::optional<int>{}).isNull());
    EXPECT_EQ(DatabaseValue(std::optional<int>{3}), DatabaseValue(3));

    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ?", {INT64_MIN}), INT64_MIN);
        // typeof() reports what SQLite received: 2.0 has to arrive as a real and not be shortened
        // to the integer 2.
        EXPECT_EQ(db.fetchValue<std::string>("SELECT typeof(?)", {2.0}), "real");
        EXPECT_EQ(db.fetchValue<std::string>("SELECT typeof(?)", {std::nullopt}), "null");
    });
}

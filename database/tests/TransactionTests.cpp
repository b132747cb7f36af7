/*
 * Exercises transactions and savepoints through a queue on a real SQLite file: which rows stay,
 * which are undone, and whether a transaction is left open afterwards. The fixture gives each test
 * a new database with one empty item table. A test then changes it in blocks handed to the queue,
 * throwing or failing inside some of them, and counts or lists the rows that remain. Checks made
 * in a later queue call see the state after the earlier block has been committed or rolled back.
 */
#include "database/DatabaseQueue.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

using namespace quor;

namespace {

// A missing value becomes -1, which no real count equals, so a query without a result cannot pass
// for an empty table.
std::int64_t rowCount(Database& db) {
    return db.fetchValue<std::int64_t>("SELECT count(*) FROM item").value_or(-1);
}

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        queue.inDatabase([](Database& db) {
            db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
        });
    }
    std::int64_t count() {
        return queue.inDatabase([](Database& db) { return rowCount(db); });
    }
    // Declared before the queue because the queue's initializer takes its path from the folder.
    // Members are destroyed in reverse order, so the queue also goes before the folder that holds
    // its file.
    quor::testing::TemporaryFolder folder;
    DatabaseQueue queue{folder.file("items.db")};
};

} // namespace

TEST_F(TransactionTest, WriteCommitsWhenTheBlockReturnsAndRollsBackWhenItThrows) {
    queue.write([](Database& db) { db.execute("INSERT INTO item (name) VALUES (?)", {"kept"}); });
    EXPECT_THROW(queue.write([](Database& db) {
        // The insert comes before the throw so that there is a change to undo; the count of 1
        // below is the row 'kept' alone.
        db.execute("INSERT INTO item (name) VALUES (?)", {"dropped"});
        throw std::runtime_error("task failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 1);
    queue.inDatabase([](Database& db) { EXPECT_FALSE(db.isInsideTransaction()); });
}

TEST_F(TransactionTest, TransactionScopeRollsBackUnlessCommittedAndRollbackEndsIt) {
    queue.inDatabase([](Database& db) {
        {
            // Left without a commit, so the end of this scope has to undo 'a'.
            Transaction transaction(db);
            db.execute("INSERT INTO item (name) VALUES ('a')");
        }
        EXPECT_EQ(rowCount(db), 0);
        // SQLite refuses BEGIN inside a transaction, so starting this one also shows that the
        // first has ended.
        Transaction transaction(db, TransactionKind::immediate);
        db.execute("INSERT INTO item (name) VALUES ('b')");
        transaction.rollback();
        // Checked while the Transaction object still exists: the explicit rollback ends the
        // transaction, not the destructor.
        EXPECT_FALSE(db.isInsideTransaction());
        EXPECT_EQ(rowCount(db), 0);
    });
}

TEST_F(TransactionTest, NestedSavepointsRollBackOnlyTheirOwnChanges) {
    queue.write([](Database& db) {
        db.execute("INSERT INTO item (name) VALUES ('outer')");
        db.inSavepoint([](Database& db) {
            db.execute("INSERT INTO item (name) VALUES ('middle')");
            // The exception is caught inside the middle savepoint's block, so that block returns
            // normally and its own row stays. Of the three rows inserted so far, 'outer' and
            // 'middle' are left, hence the count of 2.
            EXPECT_THROW(db.inSavepoint([](Database& db) {
                db.execute("INSERT INTO item (name) VALUES ('inner')");
                throw std::runtime_error("inner failed");
            }),
                         std::runtime_error);
            EXPECT_EQ(rowCount(db), 2);
        });
        {
            Savepoint released(db);
            db.execute("INSERT INTO item (name) VALUES ('released')");
            released.release();
        }
        {
            Savepoint discarded(db);
            db.execute("INSERT INTO item (name) VALUES ('discarded')");
        }
    });
    const auto names = queue.read([](Database& db) {
        std::vector<std::string> result;
        // Ids grow in the order of insertion here, so sorting by id gives the surviving names in
        // the order they were written.
        db.forEachRow("SELECT name FROM item ORDER BY id", {},
                      [&](const Row& row) { result.push_back(row.get<std::string>("name")); });
        return result;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"outer", "middle", "released"}));
}

TEST_F(TransactionTest, RollingBackAnOutermostSavepointLeavesNoTransactionOpen) {
    queue.inDatabase([](Database& db) {
        {
            // In SQLite a savepoint set outside a transaction starts one.
            Savepoint savepoint(db);
            EXPECT_TRUE(db.isInsideTransaction());
            db.execute("INSERT INTO item (name) VALUES ('x')");
            // ROLLBACK TO on its own undoes the changes but leaves the savepoint, and with it the
            // transaction, open. The checks after the scope need both to be gone.
            savepoint.rollback();
        }
        EXPECT_FALSE(db.isInsideTransaction());
        EXPECT_EQ(rowCount(db), 0);
    });
}

TEST_F(TransactionTest, AFailingStatementInsideASavepointLeavesNoPartialRows) {
    queue.write([](Database& db) {
        db.execute("INSERT INTO item (id, name) VALUES (1, 'before')");
        EXPECT_THROW(db.inSavepoint([](Database& db) {
            db.execute("INSERT INTO item (id, name) VALUES (2, 'first of task')");
            db.execute("INSERT INTO item (id, name) VALUES (3, 'second of task')");
            // Id 1 is taken by 'before'. Rows 2 and 3 were inserted without error and must go with
            // the failing one.
            db.execute("INSERT INTO item (id, name) VALUES (1, 'duplicate key')");
        }),
                     DatabaseError);
        // A statement that fails half-way through its rows leaves none of them either.
        EXPECT_THROW(db.inSavepoint([](Database& db) {
            // The row (4, 'a') is valid and (5, NULL) breaks the NOT NULL of name.
            db.execute(
                "INSERT INTO item (id, name) SELECT column1, column2 FROM (VALUES (4, 'a'), (5, NULL))");
        }),
                     DatabaseError);
        // The outer transaction must still accept work after both failures, so the list at the end
        // is 1 and 6.
        db.execute("INSERT INTO item (id, name) VALUES (6, 'after')");
    });
    const auto ids = queue.read([](Database& db) {
        std::vector<std::int64_t> result;
        db.forEachRow("SELECT id FROM item ORDER BY id", {},
                      [&](const Row& row) { result.push_back(row.get<std::int64_t>(0)); });
        return result;
    });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 6}));
}

TEST_F(TransactionTest, AFailedCommitIsRolledBackAndReported) {
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE child (id INTEGER PRIMARY KEY, itemId INTEGER REFERENCES item(id) "
                   "DEFERRABLE INITIALLY DEFERRED)");
    });
    // The foreign key is checked at COMMIT only, which then fails.
    try {
        queue.write([](Database& db) {
            db.execute("INSERT INTO item (id, name) VALUES (1, 'parent')");
            // No item 99 exists, yet a deferred key lets the insert pass. The test relies on
            // foreign keys being enforced on the connection.
            db.execute("INSERT INTO child (id, itemId) VALUES (1, ?)", {99});
        });
        FAIL() << "the commit should have failed";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
        EXPECT_EQ(error.sql(), "COMMIT TRANSACTION");
    }
    queue.inDatabase([](Database& db) {
        EXPECT_FALSE(db.isInsideTransaction());
        // The parent row was valid by itself but belonged to the failed transaction, so it is gone
        // too.
        EXPECT_EQ(rowCount(db), 0);
    });
    // The same failure when an outermost savepoint's release is the commit.
    EXPECT_THROW(
        queue.inSavepoint([](Database& db) { db.execute("INSERT INTO child (id, itemId) VALUES (2, 98)"); }),
        DatabaseError);
    queue.inDatabase([](Database& db) {
        EXPECT_FALSE(db.isInsideTransaction());
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM child"), 0);
    });
}

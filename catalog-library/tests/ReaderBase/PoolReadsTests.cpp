// The read of one statement's rows through a reader's pool.

#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace quor;

TEST(PoolReads, RowsAreHandedOverAndAFailureKeepsThoseBeforeIt) {
    quor::testing::TemporaryFolder folder;
    const auto pool = std::make_shared<DatabasePool>(folder.file("rows.db"));
    pool->write([](Database& db) {
        db.execute("CREATE TABLE t (n INTEGER)");
        // The rows are committed before the reads below. Those sort by n, since SQL promises no
        // order without it.
        db.execute("INSERT INTO t VALUES (1), (2), (3)");
    });
    std::vector<std::int64_t> seen;
    int failures = 0;
    const auto take = [&](const Row& row) { seen.push_back(row.get<std::int64_t>("n")); };
    EXPECT_TRUE(pool_reads::forEachRow(pool, "SELECT n FROM t ORDER BY n", {}, take, [&] { ++failures; }));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));

    seen.clear();
    EXPECT_FALSE(pool_reads::forEachRow(
        pool, "SELECT n FROM t ORDER BY n", {},
        [&](const Row& row) {
            // Row 1 reaches take, row 2 throws before it does, and row 3 is never handed over, so
            // seen ends as {1}.
            if (row.get<std::int64_t>("n") == 2)
                throw std::runtime_error("row two");
            take(row);
        },
        [&] {
            ++failures;
            EXPECT_NE(std::current_exception(), nullptr) << "the handler runs while the failure is caught";
        }));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1}));
    // Here the statement itself fails because the table does not exist. No row arrives, and the
    // handler raises the count from 1 to 2.
    EXPECT_FALSE(pool_reads::forEachRow(pool, "SELECT n FROM missing", {}, take, [&] { ++failures; }));
    EXPECT_EQ(failures, 2);

    // A null pool also returns false, but the handler is not called, so the return value alone
    // does not tell a failed read from an absent database.
    EXPECT_FALSE(pool_reads::forEachRow(nullptr, "SELECT n FROM t", {}, take, [&] { ++failures; }));
    EXPECT_EQ(failures, 2) << "without a database nothing failed";
}

// The change-detection steps the database readers share: the fingerprint's counters, the load for
// the questions and the comparison with the caller's fingerprint.

#include "catalog-library/Catalogs/ReaderBase/DatabaseChangeChecks.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

using namespace quor;

namespace {

// Only the master count can be chosen, so two fingerprints from here are equal exactly when their
// counts are.
std::shared_ptr<CatalogQuickFingerprint> fingerprint(std::int64_t masterCount) {
    return std::make_shared<CatalogQuickFingerprint>(Date::sinceReferenceDate(635000000), masterCount, 12, 3,
                                                     4, 5, 6, 7, "A1", "S1");
}

// Turns a thrown change error into its code for comparison. Exceptions of other types are not
// caught and fail the test by themselves.
CatalogHelperChangeError::Code thrownCode(const std::function<void()>& step) {
    try {
        step();
    } catch (const CatalogHelperChangeError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no CatalogHelperChangeError";
    // ADD_FAILURE does not leave the function, so something has to be returned. The test has
    // already failed by then, and no test here expects this code.
    return CatalogHelperChangeError::Code::failedToAccessHistory;
}

} // namespace

TEST(DatabaseChangeChecks, TheCallersFingerprintDecidesOnlyWhenItDiffers) {
    // A caller without a fingerprint gives no difference, just as an equal one does; neither
    // settles by itself that the catalog is unchanged.
    struct Case {
        std::string_view name;
        std::shared_ptr<CatalogQuickFingerprint> with;
        bool differs;
    };
    const Case cases[] = {
        {"no fingerprint from the caller", nullptr, false},
        {"the same counts", fingerprint(10), false},
        {"another master count", fingerprint(11), true},
    };
    for (const Case& c : cases) {
        int logged = 0;
        // The callback runs only on a difference and receives the current fingerprint first, then
        // the caller's. Counting its calls shows that it runs once for 10 against 11 and not at
        // all for the other rows.
        const bool differs = database_change_checks::fingerprintDiffers(
            fingerprint(10), c.with,
            [&](const CatalogQuickFingerprint& current, const CatalogQuickFingerprint& with) {
                EXPECT_FALSE(current == with) << c.name;
                ++logged;
            });
        EXPECT_EQ(differs, c.differs) << c.name;
        EXPECT_EQ(logged, c.differs ? 1 : 0) << c.name << ": only a difference is the reader's to log";
    }
    // The two sides are not treated alike: a null fingerprint from the caller is accepted, but a
    // null current one means it could not be computed and throws.
    EXPECT_EQ(thrownCode([] {
                  (void)database_change_checks::fingerprintDiffers(nullptr, fingerprint(10),
                                                                   [](const auto&, const auto&) {});
              }),
              CatalogHelperChangeError::Code::failedToComputeFingerprint);
}

TEST(DatabaseChangeChecks, AnOpenDatabaseIsNotLoadedAgainAndAFailedLoadIsTheReadersFailure) {
    int loads = 0;
    // The loader counts its calls and reports success, so zero loads shows that the flag alone
    // prevented the call.
    database_change_checks::loadUnlessOpen(true, [&] { return ++loads > 0; });
    EXPECT_EQ(loads, 0);
    database_change_checks::loadUnlessOpen(false, [&] { return ++loads > 0; });
    EXPECT_EQ(loads, 1);
    // A loader that returns false is turned into an exception, so callers need not check a result.
    EXPECT_EQ(thrownCode([] { database_change_checks::loadUnlessOpen(false, [] { return false; }); }),
              CatalogHelperChangeError::Code::failedToLoadTheCatalog);
}

TEST(DatabaseChangeChecks, CountersComeFromTheFirstRowAndAFailedReadLeavesNone) {
    quor::testing::TemporaryFolder folder;
    const auto pool = std::make_shared<DatabasePool>(folder.file("counters.db"));
    pool->write([](Database& db) {
        db.execute("CREATE TABLE t (a INTEGER, b INTEGER)");
        // The first row holds a NULL and the second a real value in the same column, so reading
        // past the first row would show up as a counter for "b".
        db.execute("INSERT INTO t VALUES (1, NULL), (2, 3)");
    });
    // Serve both as the columns to read and as the names of the counters.
    constexpr std::string_view names[] = {"a", "b"};

    const auto read = fingerprint(10);
    database_change_checks::setCountersRead(*read, pool, "SELECT a, b FROM t ORDER BY a", names);
    // The first row is (1, NULL): "a" becomes 1, and the NULL creates no counter, not a zero.
    EXPECT_EQ(read->counters(), (CatalogQuickFingerprint::Counters{{"a", 1}}));

    const auto failed = fingerprint(10);
    // Starts with an old counter, so the check below proves that a failed read clears the map and
    // does not merely leave it unset.
    failed->setCounters(CatalogQuickFingerprint::Counters{{"old", 1}});
    database_change_checks::setCountersRead(*failed, pool, "SELECT a, b FROM missing", names);
    EXPECT_FALSE(failed->counters());

    const auto noDatabase = fingerprint(10);
    // A null pool is treated like a failed read: no exception and no counters.
    database_change_checks::setCountersRead(*noDatabase, nullptr, "SELECT a, b FROM t", names);
    EXPECT_FALSE(noDatabase->counters());
}

/*
 * Runs queued fixes against real SQLite catalogs and checks both the report and the rows left on
 * disk. A repairer is made for a path, fixes are added, and run applies them in order, in chunks
 * of fifty with one transaction each. A fix that throws loses only its own rows, while a chunk
 * that loses its transaction or cannot commit ends the run. The fixes defined here each provoke
 * one of these outcomes, and the rows are counted through a separate connection, which sees only
 * what was committed.
 */
#include "catalog-library/Catalogs/ReaderBase/Repair/GRDBCatalogRepairer.h"

#include "catalog-library/Catalogs/ReaderBase/Repair/CatalogRepairError.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/DatabaseError.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>

using namespace quor;
using quor::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

// The tag travels from the context into each inserted row, which proves that the fixes received
// this very object.
struct TestContext : RepairContext {
    std::string tag = "repaired";
};

class TestRepairer : public GRDBCatalogRepairer {
public:
    explicit TestRepairer(bool isPackage = false) : package(isPackage) {}
    bool package;
    // Empty means that there is no lock file to look for. A test sets it after creation and before
    // run.
    std::optional<fs::path> lockFile;

    std::shared_ptr<const RepairContext> repairContext() override { return std::make_shared<TestContext>(); }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    std::optional<fs::path> mainDatabaseUrl() const override {
        // For a package the database lies inside the folder; otherwise the catalog path is the
        // database itself.
        return package ? *catalogUrl / "Catalog.sqlite" : *catalogUrl;
    }
    bool catalogIsAPackage() const override { return package; }
    std::optional<fs::path> lockFileUrl() const override { return lockFile; }
};

// Inserts two rows of its number; a failing fix throws after its first row.
class InsertFix : public CatalogFix {
public:
    InsertFix(int number, bool fails) : _number(number), _fails(fails) {}
    std::string description() const override { return "fix-" + std::to_string(_number); }
    void apply(Database& db, const RepairContext& context) override {
        // The cast to a reference throws std::bad_cast if the repairer passes any other context,
        // so a wrong one cannot go unnoticed.
        const auto& tag = dynamic_cast<const TestContext&>(context).tag;
        db.execute("INSERT INTO Fixed (fix, tag) VALUES (?, ?)", {_number, tag});
        // Throwing between the two inserts leaves one row pending, which the repairer has to undo
        // without touching the rows of earlier fixes.
        if (_fails)
            throw CatalogRepairError::fixDidFail("boom");
        db.execute("INSERT INTO Fixed (fix, tag) VALUES (?, ?)", {_number, tag});
    }

private:
    int _number;
    bool _fails;
};

// Leaves a row that breaks a deferred foreign key: its transaction cannot commit.
class OrphanFix : public CatalogFix {
public:
    std::string description() const override { return "orphan"; }
    void apply(Database& db, const RepairContext&) override {
        // No Parent row has the id 999. The deferred constraint lets this insert succeed and is
        // checked at commit, so apply returns normally. By default SQLite enforces foreign keys
        // only on connections that switch them on, so the test relies on the repairer's connection
        // doing so.
        db.execute("INSERT INTO Child (parent) VALUES (999)");
    }
};

// Fails the way a full disk does: SQLite has already rolled the whole transaction back.
class TransactionLosingFix : public CatalogFix {
public:
    std::string description() const override { return "lost"; }
    void apply(Database& db, const RepairContext&) override {
        // This ends the outer transaction and any savepoint within it. A statement run afterwards
        // would commit by itself, which is why the repairer must notice the loss before it applies
        // the next fix.
        db.execute("ROLLBACK TRANSACTION");
        throw DatabaseError(SQLITE_FULL, "database or disk is full");
    }
};

// The connection closes on return, so the repairer opens a finished file that no one else holds.
fs::path makeCatalog(const fs::path& path) {
    Database db(path);
    db.executeScript(
        "CREATE TABLE Fixed (fix INTEGER, tag TEXT);"
        "CREATE TABLE Parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE Child (parent INTEGER REFERENCES Parent(id) DEFERRABLE INITIALLY DEFERRED);");
    return path;
}

std::int64_t count(const fs::path& path, const std::string& sql) {
    Database db(path);
    // A query that yields no value gives -1, which cannot be mistaken for a real count of zero.
    return db.fetchValue<std::int64_t>(sql).value_or(-1);
}

} // namespace

TEST(RepairerTests, AFailingFixLeavesNoPartialRowsAndIsReported) {
    TestFolder folder;
    const auto catalog = makeCatalog(folder.path() / "Catalog.lrcat");
    auto repairer = GRDBCatalogRepairer::make<TestRepairer>(catalog);
    ASSERT_TRUE(repairer);
    // Fixes 0 to 49 fill the first chunk and fix 50 falls alone into the second, so the failure of
    // 17 is tested both within its chunk and across the boundary.
    for (int i = 0; i < 51; ++i)
        repairer->add(std::make_shared<InsertFix>(i, i == 17));
    EXPECT_EQ(repairer->fixCount(), 51u);

    auto log = quor::testing::catalogLogCapture();
    // Clearing drops earlier messages, so that the count below covers this run alone.
    log->clear();
    const auto report = repairer->run();

    EXPECT_FALSE(report.aborted);
    EXPECT_EQ(report.applied.size(), 50u);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].fix, "fix-17");
    EXPECT_EQ(report.failed[0].error,
              formatLocalized(localized("CatalogRepairError.fixDidFail.localizedDescription"), "boom"));
    EXPECT_TRUE(report.notApplied.empty());
    EXPECT_FALSE(report.succeeded());
    EXPECT_EQ(std::count(report.applied.begin(), report.applied.end(), "fix-50"), 1)
        << "the second chunk ran too";

    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed WHERE fix = 17"), 0)
        << "no partial rows of the failing fix";
    // Fifty fixes with two rows each make 100; the single row of fix 17 was undone.
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed"), 100);
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed WHERE tag = 'repaired'"), 100)
        << "every fix saw the context";

    const auto messages = log->messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                // A position of 0 means that the message begins with this text;
                                // finding it further in would not count.
                                return m.find("Failed to apply fix fix-17 because of error") == 0;
                            }),
              1);

    // The list is kept: a second run applies every fix again.
    const auto again = repairer->run();
    EXPECT_EQ(again.applied.size(), 50u);
    // The second run adds another 100 rows, as fix 17 fails again and leaves none.
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed"), 200);
}

TEST(RepairerTests, AChunkThatCannotCommitIsRolledBackAndEndsTheRun) {
    TestFolder folder;
    const auto catalog = makeCatalog(folder.path() / "Catalog.lrcat");
    auto repairer = GRDBCatalogRepairer::make<TestRepairer>(catalog);
    ASSERT_TRUE(repairer);
    // These fifty make up the first chunk, where one failing fix does not stop the commit. The
    // three added after them form the second.
    for (int i = 0; i < 50; ++i)
        repairer->add(std::make_shared<InsertFix>(i, i == 3));
    repairer->add(std::make_shared<InsertFix>(50, false));
    // The orphan row only fails at commit: the whole first chunk is rolled back.
    repairer->add(std::make_shared<OrphanFix>());
    repairer->add(std::make_shared<InsertFix>(99, false));

    const auto report = repairer->run();
    EXPECT_TRUE(report.aborted);
    ASSERT_TRUE(report.abortReason);
    EXPECT_EQ(report.applied.size(), 49u) << "the first chunk was committed";
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].fix, "fix-3");
    // The whole second chunk is listed here, even fix-50, whose apply succeeded. The orphan is not
    // among the failed because its apply never threw.
    EXPECT_EQ(report.notApplied, (std::vector<std::string>{"fix-50", "orphan", "fix-99"}));
    // 49 fixes with two rows each make 98; the rows of fix-50 went with the rollback.
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed"), 98);
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Child"), 0);

    // The connection is not left inside a transaction: a later run can work.
    auto fresh = GRDBCatalogRepairer::make<TestRepairer>(catalog);
    fresh->add(std::make_shared<InsertFix>(7, false));
    EXPECT_TRUE(fresh->run().succeeded());
}

TEST(RepairerTests, AChunkRolledBackByTheDatabaseEndsTheRunWithoutCommittingTheRest) {
    TestFolder folder;
    const auto catalog = makeCatalog(folder.path() / "Catalog.lrcat");
    auto repairer = GRDBCatalogRepairer::make<TestRepairer>(catalog);
    ASSERT_TRUE(repairer);
    repairer->add(std::make_shared<InsertFix>(0, false));
    repairer->add(std::make_shared<TransactionLosingFix>());
    repairer->add(std::make_shared<InsertFix>(2, false));

    const auto report = repairer->run();
    EXPECT_TRUE(report.aborted);
    // Fix 0 had finished, but its rows vanished with the transaction, so it must move from applied
    // to not applied.
    EXPECT_TRUE(report.applied.empty());
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].fix, "lost");
    // The fix that lost the transaction counts as failed and is not repeated here; fix-2 was never
    // started.
    EXPECT_EQ(report.notApplied, (std::vector<std::string>{"fix-0", "fix-2"}));
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed"), 0)
        << "no fix may commit outside its chunk's transaction";
}

TEST(RepairerTests, RefusesToRunWhileTheApplicationHoldsTheCatalog) {
    TestFolder folder;
    const auto catalog = makeCatalog(folder.path() / "Catalog.lrcat");
    auto repairer = GRDBCatalogRepairer::make<TestRepairer>(catalog);
    // The file is empty, so its presence alone marks the catalog as in use. It is set after make,
    // which shows that run does the checking.
    repairer->lockFile = folder.makeFile("Catalog.lrcat.lock", "");
    repairer->add(std::make_shared<InsertFix>(1, false));
    const auto report = repairer->run();
    EXPECT_TRUE(report.aborted);
    EXPECT_EQ(report.abortReason, localized("CatalogRepairer.CatalogIsInUse"));
    // A refused run reports the queued fixes as not applied, so none is lost from the report.
    EXPECT_EQ(report.notApplied, std::vector<std::string>{"fix-1"});
    EXPECT_EQ(count(catalog, "SELECT count(*) FROM Fixed"), 0);

    // With nothing queued nothing happens.
    auto idle = GRDBCatalogRepairer::make<TestRepairer>(catalog);
    EXPECT_TRUE(idle->run().succeeded());
}

TEST(RepairerTests, CreationChecksTheCatalogsFormAndNeverCreatesADatabase) {
    TestFolder folder;
    const auto catalog = makeCatalog(folder.path() / "Catalog.lrcat");
    const auto package = folder.makeDirectory("Library.package");

    // The second argument reaches the TestRepairer constructor and states whether a package is
    // expected; it has to match what lies at the path.
    EXPECT_TRUE(GRDBCatalogRepairer::make<TestRepairer>(catalog, false));
    EXPECT_FALSE(GRDBCatalogRepairer::make<TestRepairer>(catalog, true)) << "a package repairer on a file";
    EXPECT_FALSE(GRDBCatalogRepairer::make<TestRepairer>(package, false)) << "a file repairer on a folder";
    EXPECT_FALSE(GRDBCatalogRepairer::make<TestRepairer>(package, true)) << "the package has no database";
    // SQLite creates a missing file when it opens a database by default, so a failed creation
    // could otherwise leave an empty Catalog.sqlite behind.
    EXPECT_TRUE(fs::is_empty(package)) << "no database may be created";
    // Without a path there is nothing to open, and both ways of creation answer with null instead
    // of throwing.
    EXPECT_FALSE(GRDBCatalogRepairer::make<TestRepairer>(std::nullopt));
    EXPECT_FALSE(GRDBCatalogRepairer::makeWithPath<TestRepairer>(std::nullopt));
    EXPECT_TRUE(GRDBCatalogRepairer::makeWithPath<TestRepairer>(catalog.string()));
}

TEST(RepairerTests, RepairErrorsDescribeThemselves) {
    EXPECT_EQ(CatalogRepairError::cannotRunFix().errorDescription(),
              localized("CatalogRepairError.cannotRunFix.localizedDescription"));
    EXPECT_EQ(CatalogRepairError::invalidFixArguments().code(),
              CatalogRepairError::Code::invalidFixArguments);
    const auto failed = CatalogRepairError::fixDidFail("the date");
    EXPECT_EQ(failed.detail(), "the date");
    // Only the presence of the detail is checked, since the wording around it depends on the
    // localization.
    EXPECT_NE(failed.errorDescription().find("the date"), std::string::npos);
}

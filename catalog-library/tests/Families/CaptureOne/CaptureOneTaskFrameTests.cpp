// The Capture One row tasks in the shared frame (their rows and identities taken back, their
// results), the document task, and the invariant checker every written catalog is held to.

#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "database/Database.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace capture_one_task;
namespace fs = std::filesystem;

// A task whose one step the test gives; its success counts a master and a version.
class ProbeTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    // The step gets the database, the context's generator and the filings of this run. Returning
    // false makes the task fail; returning true does not commit by itself, that is left to the
    // frame around runTask().
    explicit ProbeTask(std::function<bool(Database&, GenericEntityGenerator&, TaskFilings&)> step)
        : _step(std::move(step)) {}
    std::string description() const override { return "Probe"; }
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator&) override {
        // A false from the step becomes the rolled-back result under this task's name, "Probe",
        // which the tests then read as the failed task. Success reports fixed counts, whatever the
        // step wrote.
        if (!_step(db, *context.entityGenerator, filings))
            return rolledBack(description());
        return BasicTaskResult::make(true, 1, 1, 0);
    }

private:
    std::function<bool(Database&, GenericEntityGenerator&, TaskFilings&)> _step;
};

// Binds the frame's wrapper to one label and one message. A statement the database refuses inside
// it comes back as false, not as an exception, and its text is what the failed result later gives
// as its reason.
bool tolerated(Database& db, const std::function<void()>& step) {
    return database_task_frame::tolerated(db, "insertKeyword", "Failed to write keyword because of error ",
                                          step);
}

// Writes one keyword the way a row task does: obtain the identity, file it, then insert. Filing
// comes before the insert so that the identity can be withdrawn even when the row is refused.
bool insertKeyword(Database& db, GenericEntityGenerator& generator, TaskFilings& filings,
                   const std::string& uuid) {
    const auto entity = generator.createEntity(uuid, "ZKEYWORD");
    filings.filed(generator, *entity);
    return tolerated(db, [&] {
        // The bounds are derived from the row number, so keywords never overlap: number 1 gets 1
        // and 2, number 4 gets 7 and 8. This keeps the rows valid for the checker of nested bounds
        // without any parent.
        db.execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZLEFT, ZRIGHT) VALUES (44, ?, ?, ?, ?)",
                   {entity->id_local, uuid, entity->id_local * 2 - 1, entity->id_local * 2});
    });
}

class CaptureOneTaskFrame : public testing::CaptureOneWriterFixture {};

// The numbers run on through the whole test: "kept" takes 1, then the failing task takes 2 for
// "first" and 3 for "second". Later expectations depend on that order.
TEST_P(CaptureOneTaskFrame, aFailedStepTakesBackItsRowsAndIdentitiesButNotTheNumbers) {
    ProbeTask succeeding([](Database& db, GenericEntityGenerator& generator, TaskFilings& filings) {
        return insertKeyword(db, generator, filings, "kept");
    });
    const auto kept = run(succeeding);
    EXPECT_TRUE(kept->success());
    EXPECT_EQ(kept->masterIncrement(), 1);

    // Two rows, the second refused by its taken Z_PK: both go, with both identities.
    ProbeTask failing([](Database& db, GenericEntityGenerator& generator, TaskFilings& filings) {
        // "first" must be written successfully, otherwise the test would not show that a good row
        // is taken back together with the refused one.
        if (!insertKeyword(db, generator, filings, "first"))
            return false;
        // "second" is filed with number 3, but the statement asks for Z_PK 1, which "kept" holds.
        // The refusal is thus certain while the identity is one that has to be withdrawn.
        filings.filed(generator, *generator.createEntity("second", "ZKEYWORD"));
        return tolerated(db, [&] { db.execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK) VALUES (44, 1)"); });
    });
    const auto failed = run(failing);
    EXPECT_FALSE(failed->success());
    EXPECT_EQ(failed->failedTaskName(), "Probe");
    // The reason quotes SQLite's own message, so the refused statement inside tolerated() is
    // traceable from the result.
    EXPECT_EQ(failed->failureReason(), refusedRowsReason("UNIQUE constraint failed: ZKEYWORD.Z_PK"));
    EXPECT_EQ(column("SELECT ZNAME FROM ZKEYWORD ORDER BY Z_PK"), (std::vector<std::string>{"kept"}));
    // The generator is checked apart from the table: the database's rollback cannot undo
    // identities held in memory, so those have to be withdrawn separately.
    EXPECT_FALSE(generator().entity("first", "ZKEYWORD"));
    EXPECT_FALSE(generator().entity("second", "ZKEYWORD"));
    EXPECT_TRUE(generator().entity("kept", "ZKEYWORD"));
    // The withdrawn numbers 2 and 3 are not handed out again.
    EXPECT_EQ(generator().createEntity("next", "ZKEYWORD")->id_local, 4);

    // A step failing before it obtained anything is rolled back just the same.
    ProbeTask empty([](Database& db, GenericEntityGenerator&, TaskFilings&) {
        // This insert is not wrapped in tolerated() and succeeds. Only the returned false undoes
        // it, with no identity filed and no error recorded.
        db.execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK) VALUES (44, 99)");
        return false;
    });
    // Nothing refused in this task: the refusal of the one before is not its reason.
    EXPECT_EQ(run(empty)->failureReason(), refusedRowsReason(std::nullopt));
    // Only "kept" remains: row 99 is gone, and createEntity("next") above made an identity without
    // writing a row.
    EXPECT_EQ(count("ZKEYWORD"), 1);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// After the explicit ROLLBACK nothing is left to roll back to, so the second statement's error can
// no longer be confined to this task. It must surface as RunEndingFailure instead of an ordinary
// failed result.
TEST_P(CaptureOneTaskFrame, aStatementAfterWhichSQLiteLeftTheTransactionEndsTheRun) {
    ProbeTask leaving([](Database& db, GenericEntityGenerator&, TaskFilings&) {
        return tolerated(db, [&] {
            // The order matters: the transaction has to be gone before the unknown table raises
            // the error, or the failure would be tolerated like any other.
            db.execute("ROLLBACK");
            db.execute("SELECT * FROM ZNOSUCHTABLE");
        });
    });
    EXPECT_THROW(runBare(leaving), RunEndingFailure);
}

// Both tasks expect a CaptureOneTaskContext. Given another kind they must return a failed result
// with the shared reason, not throw, and must leave the catalog as it was.
TEST_P(CaptureOneTaskFrame, aWrongContextWritesNothing) {
    testing::FakeTaskContext other;
    ProbeTask probe([](Database& db, GenericEntityGenerator& generator, TaskFilings& filings) {
        return insertKeyword(db, generator, filings, "x");
    });
    CaptureOneDocumentTask document("NEW-UUID");
    // The explicit list of base pointers is needed because the two tasks have different types,
    // from which no common element type could be deduced.
    for (GRDBDatabaseCoordinatorTask* task :
         std::initializer_list<GRDBDatabaseCoordinatorTask*>{&probe, &document}) {
        const auto result = run(*task, other);
        EXPECT_FALSE(result->success());
        EXPECT_EQ(result->failedTaskName(), task->description());
        EXPECT_EQ(result->failureReason(), task_context::kWrongContextReason);
    }
    EXPECT_EQ(count("ZKEYWORD"), 0);
    // The document row still holds the identity it had before, so "NEW-UUID" was never stored.
    EXPECT_EQ(column("SELECT ZDOCUMENTUUID FROM ZDOCUMENTCONTENT"),
              (std::vector<std::string>{"00000000-0000-0000-0000-000000000000"}));
}

// One task object is run three times against a catalog whose document table is first intact, then
// empty, then gone. Each step destroys what the one before needed, so their order is fixed.
TEST_P(CaptureOneTaskFrame, theDocumentTaskStoresTheCatalogsIdentity) {
    CaptureOneDocumentTask document("5D1E5A40-0000-4000-8000-00000000CAFE");
    EXPECT_EQ(document.description(), "CaptureOneDocumentTask");
    const auto result = run(document);
    EXPECT_TRUE(result->success());
    EXPECT_EQ(result->videoMasterIncrement(), 0);
    EXPECT_EQ(result->videoVersionIncrement(), 0);
    EXPECT_FALSE(result->masterIncrement());
    EXPECT_EQ(column("SELECT ZDOCUMENTUUID FROM ZDOCUMENTCONTENT"),
              (std::vector<std::string>{"5D1E5A40-0000-4000-8000-00000000CAFE"}));

    // No document row: nothing to change, and a success.
    execute("DELETE FROM ZDOCUMENTCONTENT");
    EXPECT_TRUE(run(document)->success());
    // A failing update: rolled back, the failed result.
    execute("DROP TABLE ZDOCUMENTCONTENT");
    const auto failed = run(document);
    EXPECT_FALSE(failed->success());
    EXPECT_EQ(failed->failureReason(), refusedRowsReason("no such table: ZDOCUMENTCONTENT"));
}

// The tests run once for each version, each with its own fixture.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneTaskFrame,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

class CaptureOneInvariants : public testing::CaptureOneWriterFixture {};

// closeCreator() comes first because the database file is then checked and copied directly. The
// untouched catalog must report nothing; otherwise its own violations would also show up in every
// case below.
TEST_P(CaptureOneInvariants, theTemplateHoldsThemAndEachPlantedFaultIsNamed) {
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});
    struct Case {
        const char* sql;
        const char* violation;
    };
    // Each script breaks one rule. Links of 0 are not reported, as in the ZVARIANT case with
    // ZIMAGE 0, and parent 1 or collection 2 name rows the template already holds. For the
    // keywords, bounds 4 to 5 lie within 1 to 6, so C is inside A yet has no parent; bounds 2 to 5
    // start inside 1 to 4 and end outside, so they cross.
    const Case cases[] = {
        {"INSERT INTO ZIMAGE (Z_ENT, Z_PK, ZIMAGELOCATION) VALUES (12, 1, 9)",
         "ZIMAGE 1: ZIMAGELOCATION 9 names no ZPATHLOCATION row"},
        {"INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (15, 2)", "ZIMAGE 2: Z_ENT 15 is no entity of the table"},
        {"INSERT INTO ZVARIANT (Z_ENT, Z_PK, ZIMAGE, ZDEFAULTLAYER) VALUES (15, 1, 0, 4)",
         "ZVARIANT 1: ZDEFAULTLAYER 4 names no ZVARIANTLAYER row"},
        {"INSERT INTO ZVARIANTLAYER (Z_ENT, Z_PK, ZVARIANT) VALUES (18, 1, 7)",
         "ZVARIANTLAYER 1: ZVARIANT 7 names no ZVARIANT row"},
        {"INSERT INTO ZVARIANTMETADATA (Z_ENT, Z_PK, ZLAYER) VALUES (13, 1, 8)",
         "ZVARIANTMETADATA 1: ZLAYER 8 names no ZVARIANTLAYER row"},
        {"INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZPARENT) VALUES (2, 7, 70)",
         "ZCOLLECTION 7: ZPARENT 70 names no ZCOLLECTION row"},
        {"INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZPARENT) VALUES (44, 8, 1)",
         "ZCOLLECTION 8: Z_ENT 44 is no entity of the table"},
        {"INSERT INTO ZIMAGEINCOLLECTION (Z_ENT, Z_PK, ZCOLLECTION, ZIMAGE) VALUES (47, 1, 2, 5)",
         "ZIMAGEINCOLLECTION 1: ZIMAGE 5 names no ZIMAGE row"},
        {"INSERT INTO ZSTACKIMAGELINK (Z_ENT, Z_PK, ZSTACK, ZIMAGE) VALUES (33, 1, 3, 0)",
         "ZSTACKIMAGELINK 1: ZSTACK 3 names no ZSTACK row"},
        {"INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT) VALUES (44, 1, 'A', NULL, 1, 6), "
         "(44, 2, 'B', 1, 2, 3), (44, 3, 'C', NULL, 4, 5)",
         "ZKEYWORD 3: lies inside 1 but names the parent none"},
        {"INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT) VALUES (44, 1, 'A', NULL, 1, 4), "
         "(44, 2, 'B', 1, 2, 5)",
         "ZKEYWORD 2: its bounds cross those of 1"},
        {"INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZLEFT, ZRIGHT) VALUES (44, 1, 'A', 3, 3)",
         "ZKEYWORD 1: its bounds are not left < right"},
        {"INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT) VALUES (44, 1, 'A', NULL, 1, 4), "
         "(44, 2, 'B', 1, 2, 3); INSERT INTO ZVARIANTMETADATA (Z_ENT, Z_PK, ZCONTENT_KEYWORDS) VALUES "
         "(13, 1, 'A||0,A|B||1,B||2')",
         "ZVARIANTMETADATA 1: the keyword entry \"B||2\" names no keyword"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The counter gives every case its own file, so one planted fault cannot reach the next
        // case and copy_file() never meets an existing target.
        const auto copy = folder.path() / ("case" + std::to_string(n++) + ".cocatalogdb");
        fs::copy_file(databasePath(), copy);
        // The temporary connection is closed at the end of this statement, before the checker
        // opens the file. A script is used because the last case holds two statements.
        Database(copy).executeScript(c.sql);
        // The whole list is compared, so a fault must be named exactly once and must not set off a
        // second message.
        EXPECT_EQ(testing::captureOneCatalogInvariantViolations(copy), std::vector<std::string>{c.violation});
    }
    // A write-ahead log left beside the database.
    const auto copy = folder.path() / "wal.cocatalogdb";
    fs::copy_file(databasePath(), copy);
    // An empty file is enough: its presence beside the database is what gets reported, while the
    // database itself is an unchanged copy.
    std::ofstream(copy.string() + "-wal") << "";
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(copy),
              std::vector<std::string>{"wal.cocatalogdb-wal is left beside the database"});
}

// Both versions' templates must be free of violations and give the same messages for the same
// faults.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneInvariants,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

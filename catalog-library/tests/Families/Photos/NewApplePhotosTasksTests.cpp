// The Photos writer's database tasks, run by the coordinator's database runner on a prepared copy
// of the template: the template's triggers keep working on the writer's connection, the volume,
// import-session and keyword rows carry the template's entity numbers, a failed row is rolled back
// with exactly the entities its task created, and the finished library is one Photos and our reader
// can open.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosRowTasks.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/Families/Photos/PhotosWriterFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

TEST_F(NewApplePhotosTasks, AnAssetInsertFiresTheTemplatesTriggers) {
    sql("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZCAMERACAPTUREDEVICE, ZASSET) VALUES "
        "(1, 1, 1, 2, 1);"
        "INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT, ZADDITIONALATTRIBUTES, ZHIDDEN, ZTRASHEDSTATE, "
        "ZVISIBILITYSTATE,"
        " ZLATITUDE, ZLONGITUDE) VALUES (1, 3, 1, 1, 0, 0, 0, 48.5, 2.25);");
    run();
    EXPECT_EQ(integer("SELECT ZDERIVEDCAMERACAPTUREDEVICE FROM ZASSET WHERE Z_PK = 1"), 2);
    EXPECT_EQ(rows("SELECT Z_PK, ZLATITUDE_MIN, ZLONGITUDE_MAX FROM Z_RT_Asset_boundedByRect"),
              (std::vector<std::vector<DatabaseValue>>{
                  {DatabaseValue(std::int64_t{1}), DatabaseValue(48.5), DatabaseValue(2.25)}}));
    // Raised from its table, never lowered.
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'Asset'"), 1);
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'GenericAlbum'"), 45);
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'Keyword'"), 0);
}

TEST_F(NewApplePhotosTasks, RowsCarryTheTemplatesNumbers) {
    FakeVolumeProvider provider;
    const auto reported = CatalogVolume("5C1F0A52-3B7E-4D4B-9E61-0F1D2A3B4C5D", "a/b", std::nullopt);
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID")};
    const auto unreported = CatalogVolume::make("/Volumes/Gone/x.jpg", true, provider);
    ASSERT_TRUE(unreported);
    auto first = file<NewApplePhotosVolumeTask>(reported);
    auto second = file<NewApplePhotosVolumeTask>(*unreported);

    auto session = std::make_shared<FakeSession>("S1", at(700'000'000.5));
    reader->sessions = {session};
    reader->sessionMasters["S1"] = {std::make_shared<DatedMaster>("m1", at(600'000'000.25)),
                                    std::make_shared<DatedMaster>("m2", std::nullopt),
                                    std::make_shared<DatedMaster>("m3", at(650'000'000.75))};
    auto sessionTask = file<NewApplePhotosImportSessionTask>(session);
    auto keywordTask = file<NewApplePhotosKeywordTask>(keyword("K1", "Travel"));
    run();
    for (const auto& task : {first, second, sessionTask, keywordTask}) {
        ASSERT_TRUE(task->result);
        EXPECT_TRUE(task->result->success()) << task->description();
    }
    EXPECT_EQ(keywordTask->result->keywordIncrement(), 1);

    const auto volumes =
        rows("SELECT Z_PK, Z_ENT, Z_OPT, ZNAME, ZVOLUMEUUIDSTRING FROM ZFILESYSTEMVOLUME ORDER BY Z_PK");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0], (std::vector<DatabaseValue>{
                              DatabaseValue(std::int64_t{1}), DatabaseValue(std::int64_t{26}),
                              DatabaseValue(std::int64_t{1}), DatabaseValue(std::string("a/b")),
                              DatabaseValue(std::string("5C1F0A52-3B7E-4D4B-9E61-0F1D2A3B4C5D"))}));
    // A volume the platform reports no UUID for gets none.
    EXPECT_TRUE(volumes[1][4].isNull());
    EXPECT_EQ(generator().entity(reported.volumeUUID(), "ZFILESYSTEMVOLUME")->id_local, 1);

    const auto album = generator().entity("S1", "ZGENERICALBUM");
    const auto sessionEntity = generator().entity("S1", "ZIMPORTSESSION");
    ASSERT_TRUE(album && sessionEntity);
    EXPECT_EQ(album->id_local, 46);
    EXPECT_EQ(rows("SELECT Z_ENT, Z_OPT, ZKIND, ZCACHEDCOUNT, ZCACHEDPHOTOSCOUNT, ZCREATIONDATE, ZSTARTDATE, "
                   "ZENDDATE,"
                   " ZUUID, ZIMPORTSESSIONID, ZTITLE, ZPARENTFOLDER FROM ZGENERICALBUM WHERE Z_PK = 46"),
              (std::vector<std::vector<DatabaseValue>>{
                  // No asset of the session was written: it counts none.
                  {DatabaseValue(std::int64_t{37}), DatabaseValue(std::int64_t{2}),
                   DatabaseValue(std::int64_t{1506}), DatabaseValue(std::int64_t{0}),
                   DatabaseValue(std::int64_t{0}), DatabaseValue(700'000'000.5),
                   DatabaseValue(600'000'000.25), DatabaseValue(650'000'000.75), DatabaseValue(album->uuid),
                   DatabaseValue(sessionEntity->uuid), DatabaseValue(), DatabaseValue()}}));
    EXPECT_NE(album->uuid, sessionEntity->uuid);

    EXPECT_EQ(rows("SELECT Z_PK, Z_ENT, Z_OPT, ZSHORTCUT, ZTITLE FROM ZKEYWORD"),
              (std::vector<std::vector<DatabaseValue>>{
                  {DatabaseValue(std::int64_t{1}), DatabaseValue(std::int64_t{40}),
                   DatabaseValue(std::int64_t{2}), DatabaseValue(), DatabaseValue(std::string("Travel"))}}));
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'GenericAlbum'"), 46);
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'FileSystemVolume'"), 2);
    EXPECT_EQ(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = 'Keyword'"), 1);
}

TEST_F(NewApplePhotosTasks, KeywordsOfOneTitleShareTheirRow) {
    auto first = file<NewApplePhotosKeywordTask>(keyword("K1", "Kids", 10));
    auto second = file<NewApplePhotosKeywordTask>(keyword("K2", "Kids", 20));
    auto untitled = file<NewApplePhotosKeywordTask>(keyword("K3", std::nullopt));
    run();
    EXPECT_TRUE(first->result->success());
    EXPECT_TRUE(second->result->success());
    EXPECT_TRUE(untitled->result->success());
    EXPECT_EQ(integer("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE = 'Kids'"), 1);
    const auto a = generator().entity("K1", "ZKEYWORD");
    const auto b = generator().entity("K2", "ZKEYWORD");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id_local, b->id_local);
    EXPECT_EQ(a->uuid, b->uuid);
    EXPECT_EQ(integer("SELECT count(*) FROM ZKEYWORD WHERE ZTITLE IS NULL"), 1);
}

// A keyword's title is looked for among the rows the library held before the first keyword (a text
// title only: a blob of the same bytes is no match) and those the run inserted, never among rows a
// failed keyword task left behind.
TEST_F(NewApplePhotosTasks, KeywordTitlesAreFoundAsTheLibraryHoldsThem) {
    sql("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE, ZUUID) VALUES (101, 40, 1, 'Old', 'OLD-ROW'), "
        "(102, 40, 1, CAST('Blob' AS BLOB), 'BLOB-ROW')");
    auto old = file<NewApplePhotosKeywordTask>(keyword("K1", "Old"));
    auto blob = file<NewApplePhotosKeywordTask>(keyword("K2", "Blob"));
    // The next row number (2) is taken meanwhile: this keyword's insert fails.
    sql("INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE) VALUES (2, 40, 1, 'Taken')");
    auto failing = file<NewApplePhotosKeywordTask>(keyword("K3", "Lost"));
    auto again = file<NewApplePhotosKeywordTask>(keyword("K4", "Lost"));
    auto sharing = file<NewApplePhotosKeywordTask>(keyword("K5", "Lost"));
    run();
    EXPECT_TRUE(old->result->success());
    EXPECT_TRUE(blob->result->success());
    EXPECT_FALSE(failing->succeeded());
    EXPECT_TRUE(again->result->success());
    EXPECT_TRUE(sharing->result->success());
    EXPECT_EQ(generator().entity("K1", "ZKEYWORD")->id_local, 101);
    EXPECT_EQ(generator().entity("K1", "ZKEYWORD")->uuid, "OLD-ROW");
    EXPECT_EQ(generator().entity("K2", "ZKEYWORD")->id_local, 1);
    EXPECT_FALSE(generator().entity("K3", "ZKEYWORD"));
    EXPECT_EQ(generator().entity("K4", "ZKEYWORD")->id_local, 3);
    EXPECT_EQ(generator().entity("K5", "ZKEYWORD")->id_local, 3);
    EXPECT_EQ(rows("SELECT Z_PK, ZTITLE FROM ZKEYWORD WHERE ZTITLE IN ('Blob', 'Lost') ORDER BY Z_PK"),
              (std::vector<std::vector<DatabaseValue>>{
                  {DatabaseValue(std::int64_t{1}), DatabaseValue(std::string("Blob"))},
                  {DatabaseValue(std::int64_t{3}), DatabaseValue(std::string("Lost"))}}));
    EXPECT_EQ(integer("SELECT count(*) FROM ZKEYWORD"), 5);
}

TEST_F(NewApplePhotosTasks, AFailedRowIsRolledBackWithOnlyItsTasksEntities) {
    // A keyword row written earlier, which the session task looks up by nothing and must keep.
    auto kept = file<NewApplePhotosKeywordTask>(keyword("K1", "Kept"));
    // The session's row number (46) is taken: its insert fails.
    sql("INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZKIND, ZCLOUDDELETESTATE, ZCLOUDLOCALSTATE, "
        "ZCUSTOMSORTASCENDING,"
        " ZCUSTOMSORTKEY, ZISPINNED, ZISPROTOTYPE, ZPENDINGITEMSCOUNT, ZPENDINGITEMSTYPE, ZSYNCEVENTORDERKEY,"
        " ZTRASHEDSTATE, ZCREATIONDATE, ZUUID) VALUES (46, 28, 1, 2, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, "
        "'TAKEN');");
    auto session = std::make_shared<FakeSession>("S1", std::nullopt);
    reader->sessions = {session};
    auto failing = file<NewApplePhotosImportSessionTask>(session);
    auto after = file<NewApplePhotosKeywordTask>(keyword("K2", "After"));
    const auto result = run();
    // The insert's error fails the task, in the error's own words.
    EXPECT_FALSE(failing->succeeded());
    const auto issues = taskIssues(result);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].rfind("NewApplePhotosImportSessionTask | ", 0), 0u) << issues[0];
    EXPECT_NE(issues[0].find("UNIQUE constraint failed"), std::string::npos) << issues[0];
    EXPECT_FALSE(generator().entity("S1", "ZGENERICALBUM"));
    EXPECT_FALSE(generator().entity("S1", "ZIMPORTSESSION"));
    EXPECT_TRUE(generator().entity("K1", "ZKEYWORD"));
    EXPECT_EQ(integer("SELECT count(*) FROM ZGENERICALBUM WHERE ZKIND = 1506"), 0);
    EXPECT_TRUE(after->result->success());
    EXPECT_EQ(integer("SELECT count(*) FROM ZKEYWORD"), 2);
}

// A library that fills up ends the run naming that error: the task hands it on as it is, not the
// rollback of a savepoint SQLite dropped with the whole transaction (which would let the run go on
// without one, to fail later on a commit).
TEST_F(NewApplePhotosTasks, AFullLibraryEndsTheRunNamingTheFullDisk) {
    file<NewApplePhotosKeywordTask>(keyword("K1", "Kept"));
    sql("PRAGMA max_page_count = 1;");
    auto failing = file<NewApplePhotosKeywordTask>(keyword("K2", std::string(1'000'000, 'k')));
    auto after = file<NewApplePhotosKeywordTask>(keyword("K3", "After"));
    std::string ended;
    try {
        run();
    } catch (const RunEndingFailure& failure) {
        ended = failure.what();
    }
    EXPECT_NE(ended.find("full"), std::string::npos) << ended;
    EXPECT_FALSE(failing->result);
    EXPECT_FALSE(after->result);
    EXPECT_FALSE(generator().entity("K2", "ZKEYWORD"));
}

TEST_F(NewApplePhotosTasks, HostileTextsStayData) {
    std::string title(10'000, 'k');
    title[5'000] = '\0';
    auto task = file<NewApplePhotosKeywordTask>(keyword("K1", title));
    run();
    EXPECT_TRUE(task->result->success());
    const auto stored = db->fetchValue<std::string>("SELECT ZTITLE FROM ZKEYWORD WHERE Z_PK = 1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, title);
}

TEST_F(NewApplePhotosTasks, TheFinishedLibraryIsWholeAndReadsBack) {
    std::set<std::string> triggersBefore;
    {
        Database before(*creator->databaseURL());
        before.forEachRow("SELECT name FROM sqlite_master WHERE type = 'trigger'", {}, [&](const Row& row) {
            triggersBefore.insert(row.get<std::string>(0));
            return true;
        });
    }
    auto session = std::make_shared<FakeSession>("S1", at(700'000'000.5));
    reader->sessions = {session};
    file<NewApplePhotosImportSessionTask>(session);
    file<NewApplePhotosKeywordTask>(keyword("K1", "Travel"));
    file<NewApplePhotosKeywordTask>(keyword("K2", "Beach"));
    run();

    std::set<std::string> triggersAfter;
    db->forEachRow("SELECT name FROM sqlite_master WHERE type = 'trigger'", {}, [&](const Row& row) {
        triggersAfter.insert(row.get<std::string>(0));
        return true;
    });
    EXPECT_EQ(triggersAfter, triggersBefore);
    EXPECT_EQ(triggersAfter.size(), 21u);
    for (const auto& [entity, table] : NewApplePhotosDatabaseTask::counterEntities)
        EXPECT_GE(integer("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_NAME = ?", {std::string(entity)}),
                  db->fetchValue<std::int64_t>("SELECT ifnull(max(Z_PK), 0) FROM " + std::string(table))
                      .value_or(0))
            << entity;
    EXPECT_TRUE(db->quickCheck().empty());
    db.reset();
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(creator->databaseURL()->parent_path()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{".brontavel-made", "DataModelVersion.plist", "Photos.sqlite"}));

    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID")};
    auto photos = loadPhotosReader(*creator->bundleURL(), &provider);
    ASSERT_TRUE(photos);
    const auto sessions = photos->importSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->uuid(), generator().entity("S1", "ZGENERICALBUM")->uuid);
    EXPECT_EQ(photos->loadedKeywords()->count(), 2u);
    EXPECT_TRUE(photos->readIssues().empty());
    photos.reset();
    ReaderConformance kit;
    kit.loadReader = [&] {
        return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(*creator->bundleURL(), &provider));
    };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
}

// A task of the writer's shape for the frame's procedure: what `body` writes through its filer.
struct ProcedureTask final : TypedDatabaseTask<NewApplePhotosTaskContext> {
    using Body = std::function<TaskResultPtr(Database&, NewApplePhotosEntityFiler&)>;
    explicit ProcedureTask(Body body, bool oneStatement = false)
        : body(std::move(body)), oneStatement(oneStatement) {}
    std::string description() const override { return "T"; }
    bool writesOneStatement() const override { return oneStatement; }
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator&) override {
        NewApplePhotosEntityFiler filer(context, filings);
        return body(db, filer);
    }
    Body body;
    bool oneStatement;
};

NewApplePhotosTaskContext bareContext(std::shared_ptr<GenericEntityGenerator> generator) {
    return NewApplePhotosTaskContext(CatalogType::Aperture, std::move(generator), "/library", false, false,
                                     {});
}

TEST(NewApplePhotosTaskProcedure, RefusesAnotherWritersContextAndUnregisteredFunctions) {
    struct OtherContext : CoordinatorTaskContext {
        std::string description() const override { return "other"; }
    } other;
    Database db(Database::inMemoryPath);
    db.execute("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, ZTITLE)");
    FakeConversionCoordinator coordinator;
    TaskFilings filings;
    bool called = false;
    ProcedureTask task([&](Database&, NewApplePhotosEntityFiler&) {
        called = true;
        return TaskResult::defaultSuccess();
    });
    try {
        database_task_frame::run(task, db, other, coordinator, filings);
        ADD_FAILURE() << "ran with another writer's context";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.name(), "T");
        EXPECT_EQ(error.reason(), "Internal error [wrong Context]");
    }
    EXPECT_FALSE(called);

    auto context = bareContext(std::make_shared<GenericEntityGenerator>());
    NewApplePhotosDatabaseTask remove(NewApplePhotosDatabaseTask::DatabaseAction::remove);
    EXPECT_FALSE(NewApplePhotosDatabaseTask::triggerFunctionsRegistered(db));
    EXPECT_THROW(database_task_frame::run(remove, db, context, coordinator, filings), CatalogCreatorError);
    NewApplePhotosDatabaseTask::registerTriggerFunctions(db);
    EXPECT_TRUE(NewApplePhotosDatabaseTask::triggerFunctionsRegistered(db));
    EXPECT_TRUE(database_task_frame::run(remove, db, context, coordinator, filings)->success());
}

// A task that fails with something other than a database error goes on failing, but leaves neither
// its row nor its entity behind for a later task to find.
TEST(NewApplePhotosTaskProcedure, AnyOtherFailureIsThrownOnAfterItsRowsAndEntitiesAreTakenBack) {
    Database db(Database::inMemoryPath);
    db.execute("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, ZTITLE)");
    auto generator = std::make_shared<GenericEntityGenerator>();
    auto context = bareContext(generator);
    FakeConversionCoordinator coordinator;
    TaskFilings filings;
    ProcedureTask task([&](Database& db, NewApplePhotosEntityFiler& filer) -> TaskResultPtr {
        const auto entity = filer.create("K", "ZKEYWORD");
        db.execute("INSERT INTO ZKEYWORD VALUES (1, 'K')");
        if (entity)
            throw std::runtime_error("disk gone");
        return TaskResult::defaultSuccess();
    });
    db.execute("BEGIN");
    EXPECT_THROW(database_task_frame::run(task, db, context, coordinator, filings), std::runtime_error);
    EXPECT_FALSE(generator->entity("K", "ZKEYWORD"));
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD"), 0);
    // The task's savepoint is closed: the outer transaction commits.
    EXPECT_NO_THROW(db.execute("COMMIT"));
}

// A task whose one write is its last statement runs without a savepoint of its own inside a
// transaction, and every ending is answered as with one, inside a transaction and outside one: an
// insert kept, an insert refused, an operation that answers no entity, and inserts that fill the
// library. After most of those SQLite rolls the whole transaction back (thrown out of the operation,
// or caught by it and answered as a failure, which none of the writer's tasks does any more); after
// one whose statement a trigger's journal lets SQLite undo alone, the transaction stays. A full
// library ends the run in every case, naming the full disk when the error reached the frame: every
// later write would meet it too. (Before the tasks left their errors to the frame, a full disk that
// left the transaction failed only its task, and the run went on.)
TEST(NewApplePhotosTaskProcedure, ASingleStatementTaskAnswersAsItsSavepointDoes) {
    enum class Case { inserts, refused, none, full, fullCaught, fullStatement };
    struct Outcome {
        bool succeeded = false;
        std::string reason;
        bool threw = false;
        bool endsRun = false;
        std::string thrown;
        std::int64_t rows = -1;
        bool entity = false;
        bool inTransaction = false;
        bool operator==(const Outcome&) const = default;
    };
    const auto outcome = [](bool singleStatement, Case which, bool inTransaction) {
        Database db(Database::inMemoryPath);
        db.execute("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, ZTITLE)");
        if (which == Case::fullStatement) {
            // A statement that fires a trigger has a journal of its own.
            db.execute("CREATE TABLE log (k)");
            db.execute("CREATE TRIGGER logged AFTER INSERT ON ZKEYWORD BEGIN INSERT INTO log VALUES "
                       "(new.Z_PK); END");
        }
        db.execute("INSERT INTO ZKEYWORD VALUES (1, 'Kept')");
        const bool fills = which == Case::full || which == Case::fullCaught || which == Case::fullStatement;
        if (fills) {
            const auto pages = db.fetchValue<std::int64_t>("PRAGMA page_count").value_or(0);
            db.execute("PRAGMA max_page_count = " + std::to_string(pages));
        }
        auto generator = std::make_shared<GenericEntityGenerator>();
        auto context = bareContext(generator);
        if (inTransaction) {
            db.execute("BEGIN");
            db.execute("INSERT INTO ZKEYWORD VALUES (2, 'Earlier')");
        }
        ProcedureTask task(
            [&](Database& db, NewApplePhotosEntityFiler& filer) -> TaskResultPtr {
                filer.create("K", "ZKEYWORD");
                if (which == Case::none)
                    return new_apple_photos_task::nothingWritten("T");
                const std::string title = fills ? std::string(100'000, 't') : "New";
                try {
                    db.execute("INSERT INTO ZKEYWORD VALUES (?, ?)", {which == Case::refused ? 1 : 3, title});
                } catch (const DatabaseError&) {
                    if (which != Case::fullCaught)
                        throw;
                    return new_apple_photos_task::nothingWritten("T");
                }
                return TaskResult::defaultSuccess();
            },
            singleStatement);
        FakeConversionCoordinator coordinator;
        TaskFilings filings;
        Outcome answered;
        try {
            const auto result = database_task_frame::run(task, db, context, coordinator, filings);
            answered.succeeded = result->success();
            if (!result->success())
                answered.reason = result->failureReason().value_or("");
        } catch (const RunEndingFailure& error) {
            answered.threw = answered.endsRun = true;
            answered.thrown = error.what();
        } catch (const DatabaseError& error) {
            answered.threw = true;
            answered.thrown = error.what();
        }
        answered.inTransaction = db.isInsideTransaction();
        answered.rows = db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD").value_or(-1);
        answered.entity = generator->entity("K", "ZKEYWORD").has_value();
        return answered;
    };
    struct Expected {
        Case which;
        bool inTransaction;
        bool succeeded;
        bool threw;
        bool endsRun;
        std::int64_t rows;
        bool stillInTransaction;
    };
    for (const auto& expected :
         std::vector<Expected>{{Case::inserts, true, true, false, false, 3, true},
                               {Case::inserts, false, true, false, false, 2, false},
                               {Case::refused, true, false, true, false, 2, true},
                               {Case::refused, false, false, true, false, 1, false},
                               {Case::none, true, false, false, false, 2, true},
                               {Case::none, false, false, false, false, 1, false},
                               {Case::full, true, false, true, true, 1, false},
                               {Case::full, false, false, true, true, 1, false},
                               {Case::fullCaught, true, false, true, true, 1, false},
                               {Case::fullStatement, true, false, true, true, 2, true},
                               {Case::fullStatement, false, false, true, true, 1, false}}) {
        const auto single = outcome(true, expected.which, expected.inTransaction);
        const auto savepoint = outcome(false, expected.which, expected.inTransaction);
        const std::string label = "case " + std::to_string(static_cast<int>(expected.which)) +
                                  (expected.inTransaction ? " in a transaction" : "");
        EXPECT_EQ(single, savepoint) << label << ": " << single.reason << single.thrown << " / "
                                     << savepoint.reason << savepoint.thrown;
        EXPECT_EQ(savepoint.succeeded, expected.succeeded) << label;
        EXPECT_EQ(savepoint.threw, expected.threw) << label;
        EXPECT_EQ(savepoint.endsRun, expected.endsRun) << label << ": " << savepoint.thrown;
        EXPECT_EQ(savepoint.rows, expected.rows) << label;
        EXPECT_EQ(savepoint.entity, expected.succeeded) << label;
        EXPECT_EQ(savepoint.inTransaction, expected.stillInTransaction) << label;
        if (!expected.succeeded && !expected.threw) {
            EXPECT_EQ(savepoint.reason, new_apple_photos_task::nothingWrittenReason) << label;
        }
        // The run ends on the error that filled the disk, in its own words, when the task let it go.
        if (expected.which == Case::full || expected.which == Case::fullStatement) {
            EXPECT_NE(savepoint.thrown.find("full"), std::string::npos) << label << ": " << savepoint.thrown;
        }
    }
}

// The insert of a record is planned once per column list and library: two libraries of different
// generations written alternately on one thread each get their own columns.
TEST(NewApplePhotosTaskProcedure, InsertsFollowEachLibrarysColumns) {
    Database full(Database::inMemoryPath);
    Database older(Database::inMemoryPath);
    full.execute("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, Z_ENT, Z_OPT, ZSHORTCUT, ZTITLE, ZUUID)");
    older.execute("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY, Z_ENT, Z_OPT, ZTITLE, ZUUID)");
    auto generator = std::make_shared<GenericEntityGenerator>();
    const NewApplePhotosTaskContext fullContext(CatalogType::Aperture, generator, "/full", false, false, {});
    const NewApplePhotosTaskContext olderContext(CatalogType::Aperture, generator, "/older", false, false,
                                                 {});
    for (std::int64_t pk = 1; pk <= 2; ++pk) {
        new_apple_photos::ZKEYWORD row;
        row.Z_PK = pk;
        row.Z_ENT = 40;
        row.Z_OPT = 2;
        row.ZSHORTCUT = "s";
        row.ZTITLE = "T" + std::to_string(pk);
        row.ZUUID = "U" + std::to_string(pk);
        EXPECT_TRUE(new_apple_photos_task::insertTemplateColumns(full, fullContext, row));
        EXPECT_TRUE(new_apple_photos_task::insertTemplateColumns(older, olderContext, row));
    }
    const auto rowsOf = [](Database& db, const std::string& sql) {
        std::vector<std::string> texts;
        db.forEachRow(sql, {}, [&](const Row& row) {
            texts.push_back(row.get<std::string>(0));
            return true;
        });
        return texts;
    };
    EXPECT_EQ(rowsOf(full, "SELECT ZSHORTCUT || ZTITLE || ZUUID FROM ZKEYWORD ORDER BY Z_PK"),
              (std::vector<std::string>{"sT1U1", "sT2U2"}));
    EXPECT_EQ(rowsOf(older, "SELECT ZTITLE || ZUUID FROM ZKEYWORD ORDER BY Z_PK"),
              (std::vector<std::string>{"T1U1", "T2U2"}));
}

} // namespace
} // namespace quor

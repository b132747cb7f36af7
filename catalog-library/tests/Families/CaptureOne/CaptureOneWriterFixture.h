#pragma once

// A prepared Capture One writer in a temporary folder, for the tests of its tasks: the template of
// the test's generation copied, the write connection open, a task context over the writer's
// generator and a fake coordinator. Tasks run as the coordinator runs them: each in a savepoint of
// its own inside a transaction.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "database/Savepoint.h"
#include "database/Transaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor::testing {

namespace fs = std::filesystem;

// A task whose one step the test gives, in the frame every Capture One row task runs in.
class CaptureOneStepTask final : public CaptureOneDatabaseTask {
public:
    using Step = std::function<bool(Database&, CaptureOneTaskContext&, GenericEntityGenerator&,
                                    capture_one_task::NewEntities&, ConversionCoordinator&)>;
    explicit CaptureOneStepTask(Step step) : _step(std::move(step)) {}
    std::string description() const override { return "Step"; }
    TaskResultPtr run(Database& db, CoordinatorTaskContext& context,
                      ConversionCoordinator& coordinator) override {
        return runInSavepoint(
            db, context, "step", description(), true,
            [&](CaptureOneTaskContext& co, GenericEntityGenerator& generator,
                capture_one_task::NewEntities& entities) {
                return _step(db, co, generator, entities, coordinator);
            },
            BasicTaskResult::make(true));
    }

private:
    Step _step;
};

class CaptureOneWriterFixture : public ::testing::TestWithParam<CaptureOneLibraryVersion> {
protected:
    void SetUp() override {
        auto options =
            CaptureOneCatalogCreatorOptions::make("Trip", GetParam(), (folder.path() / "Out").string());
        creator = std::make_unique<CaptureOneCatalogCreator>(options);
        creator->prepare();
        queue = creator->openDatabases().main;
        context = std::make_unique<CaptureOneTaskContext>(creator->entityGenerator(), GetParam());
    }

    GenericEntityGenerator& generator() { return *creator->entityGenerator(); }
    const fs::path& databasePath() const { return *creator->databaseURL(); }
    void closeCreator() { creator->closeDatabases(); }

    TaskResultPtr run(GRDBDatabaseCoordinatorTask& task, CoordinatorTaskContext& with) {
        return run(task, with, coordinator);
    }
    TaskResultPtr run(GRDBDatabaseCoordinatorTask& task, CoordinatorTaskContext& with,
                      ConversionCoordinator& by) {
        return queue->inDatabase([&](Database& db) {
            Transaction transaction(db, TransactionKind::deferred);
            Savepoint savepoint(db);
            auto result = task.run(db, with, by);
            savepoint.release();
            transaction.commit();
            return result;
        });
    }
    TaskResultPtr run(GRDBDatabaseCoordinatorTask& task) { return run(task, *context); }
    // As run(), for a task expected to throw out of its transaction.
    void runBare(GRDBDatabaseCoordinatorTask& task) {
        queue->inDatabase([&](Database& db) {
            db.execute("BEGIN");
            try {
                task.run(db, *context, coordinator);
            } catch (...) {
                if (db.isInsideTransaction())
                    db.execute("ROLLBACK");
                throw;
            }
            db.execute("COMMIT");
        });
    }

    void execute(const std::string& sql) {
        queue->inDatabase([&](Database& db) { db.executeScript(sql); });
    }
    // The first column of every row, NULL as "NULL".
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> values;
        queue->inDatabase([&](Database& db) {
            db.forEachRow(sql, {}, [&](const Row& row) {
                values.push_back(row.get<std::optional<std::string>>(0).value_or("NULL"));
                return true;
            });
        });
        return values;
    }
    // Rows as "a|b|c", NULL as "NULL".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> values;
        queue->inDatabase([&](Database& db) {
            db.forEachRow(sql, {}, [&](const Row& row) {
                std::string line;
                for (int i = 0; i < row.count(); ++i)
                    line += (i ? "|" : "") + row.get<std::optional<std::string>>(i).value_or("NULL");
                values.push_back(line);
                return true;
            });
        });
        return values;
    }
    std::int64_t count(const std::string& table) {
        return queue->inDatabase([&](Database& db) {
            return db.fetchValue<std::int64_t>("SELECT count(*) FROM " + table).value_or(-1);
        });
    }
    std::vector<std::string> violations() {
        return queue->inDatabase([](Database& db) { return captureOneCatalogInvariantViolations(db); });
    }

    TestFolder folder;
    std::unique_ptr<CaptureOneCatalogCreator> creator;
    std::shared_ptr<DatabaseQueue> queue;
    std::unique_ptr<CaptureOneTaskContext> context;
    FakeConversionCoordinator coordinator;
};

} // namespace quor::testing

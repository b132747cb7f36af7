#pragma once

// A prepared Capture One writer in a temporary folder, for the tests of its tasks: the template of
// the test's generation copied, the write connection open, a task context over the writer's
// generator and a fake coordinator. Tasks run as the coordinator runs them: each in the shared frame
// inside a transaction, a task that fails by throwing answered as the runner reports it.

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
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

// A task whose one step the test gives, failing as a row task does when the step answers false.
class CaptureOneStepTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    using Step = std::function<bool(Database&, CaptureOneTaskContext&, GenericEntityGenerator&, TaskFilings&,
                                    ConversionCoordinator&)>;
    explicit CaptureOneStepTask(Step step) : _step(std::move(step)) {}
    std::string description() const override { return "Step"; }
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override {
        if (!_step(db, context, *context.entityGenerator, filings, coordinator))
            return capture_one_task::rolledBack(description());
        return BasicTaskResult::make(true);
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
        // These tests run tasks, not a whole run: the catalog is read back as a run that ended well
        // leaves it, its claim finished (no marker, no stamp).
        creator->destinationClaim()->finish();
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
            TaskFilings filings;
            TaskResultPtr result;
            try {
                result = database_task_frame::run(task, db, with, by, filings);
            } catch (const CatalogCreatorError& error) {
                if (error.code() != CatalogCreatorError::Code::failedToRunTask)
                    throw;
                result = BasicTaskResult::failure(error.name(), error.reason(), std::nullopt);
            }
            transaction.commit();
            return result;
        });
    }
    TaskResultPtr run(GRDBDatabaseCoordinatorTask& task) { return run(task, *context); }
    // As run(), for a task expected to throw out of its transaction.
    void runBare(GRDBDatabaseCoordinatorTask& task) {
        queue->inDatabase([&](Database& db) {
            db.execute("BEGIN");
            TaskFilings filings;
            try {
                database_task_frame::run(task, db, *context, coordinator, filings);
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

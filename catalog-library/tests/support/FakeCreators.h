#pragma once

// Test doubles of the writer side of a conversion, reused by the tests of every later writer: tasks
// whose work is a closure, a task context, an option set, and a database creator and a file-based
// creator whose export files the tasks a test scripts and runs them through the coordinator.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "database/DatabaseQueue.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor::testing {

using RunBody = std::function<TaskResultPtr(CoordinatorTaskContext&, ConversionCoordinator&)>;
using DatabaseRunBody =
    std::function<TaskResultPtr(Database&, CoordinatorTaskContext&, ConversionCoordinator&)>;

// A runnable task (core, post or post-file); its body defaults to the shared success.
struct FakeRunnableTask : public RunnableCoordinatorTask {
    std::string name;
    RunBody body;
    explicit FakeRunnableTask(std::string name, RunBody body = {})
        : name(std::move(name)), body(std::move(body)) {}
    std::string description() const override { return name; }
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

struct FakeConcurrentTask : public ConcurrentCoordinatorTask {
    std::string name;
    RunBody body;
    bool feedsLater = false;
    explicit FakeConcurrentTask(std::string name, RunBody body = {})
        : name(std::move(name)), body(std::move(body)) {}
    std::string description() const override { return name; }
    bool feedsLaterTasksOnly() const override { return feedsLater; }
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

struct FakeFileTask : public FileBasedCoordinatorTask {
    std::string name;
    RunBody body;
    // What the report names when the task fails.
    std::optional<TaskSubject> writes;
    explicit FakeFileTask(std::string name, RunBody body = {})
        : name(std::move(name)), body(std::move(body)) {}
    std::string description() const override { return name; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override { return writes; }
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

// A database task whose body gets the context as the runner hands it; `followUp` is what it answers
// to secondaryDatabaseTasks().
struct FakeDatabaseTask : public GRDBDatabaseCoordinatorTask {
    std::string name;
    DatabaseRunBody body;
    std::optional<CoordinatorTaskList> followUp;
    bool oneStatement = false;
    // What the report names when the task fails.
    std::optional<TaskSubject> writes;
    explicit FakeDatabaseTask(std::string name, DatabaseRunBody body = {})
        : name(std::move(name)), body(std::move(body)) {}
    std::string description() const override { return name; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override { return writes; }
    bool writesOneStatement() const override { return oneStatement; }
    std::optional<CoordinatorTaskList> secondaryDatabaseTasks(ConversionCoordinator&) override {
        return followUp;
    }
    TaskResultPtr runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings& filings,
                             ConversionCoordinator& coordinator) override;
};

struct FakeTaskContext;

// A database task of the fake writer, in the shared frame: its body gets the fake context and the
// record of its filings.
struct FakeTypedDatabaseTask : public TypedDatabaseTask<FakeTaskContext> {
    using Body = std::function<TaskResultPtr(Database&, FakeTaskContext&, TaskFilings&)>;
    std::string name;
    Body body;
    bool oneStatement = false;
    bool keepsWork = false;
    bool takesBackRows = false;
    FakeTypedDatabaseTask(std::string name, Body body) : name(std::move(name)), body(std::move(body)) {}
    std::string description() const override { return name; }
    bool writesOneStatement() const override { return oneStatement; }
    bool takesBackItsRows() const override { return takesBackRows; }
    bool keepsWorkOfFailedResult() const override { return keepsWork; }
    TaskResultPtr runTask(Database& db, FakeTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator&) override {
        return body(db, context, filings);
    }
};

// Neither runnable nor a database task.
struct FakeInertTask : public CoordinatorTask {
    std::string name = "Inert";
    std::string description() const override { return name; }
};

// A database task inserting `value` into table "item" (see FakeDatabaseCreator), then failing with
// `failure` when one is given (after its insert, to show the rollback).
std::shared_ptr<FakeDatabaseTask> insertTask(std::string value, std::exception_ptr failure = nullptr);

struct FakeTaskContext : public CoordinatorTaskContext {
    std::string description() const override { return "FakeTaskContext"; }
};

// The fakes' option set: no family part (so every real writer refuses it), nothing copied or
// written, videos kept, no adjustment models, any preview size.
inline CatalogCreatorOptions fakeCreatorOptions(CatalogType type = CatalogType::Unknown) {
    CommonCreatorOptions common;
    common.ignoreVideos = false;
    common.adjustDevelopSettingsUsingML = false;
    common.previewImportQuality = PreviewImportQuality::AnySize;
    return CatalogCreatorOptions(type, "Converted", "", common);
}

// What both fake creators share: scripted preparation and task building. Their exports start and end
// as every writer's do (CatalogCreator::doExport()); the expected counts are what the preparation
// registered.
class FakeCreatorBase : public virtual CatalogCreator {
public:
    CatalogCreatorOptions _options = fakeCreatorOptions();
    std::exception_ptr prepareError;
    std::exception_ptr closeError;
    int prepareCount = 0;
    int closeCount = 0;
    int exportCount = 0;
    bool _isPrepared = false;
    // Files the run's tasks (the export's first pass).
    std::function<void(ConversionCoordinator&)> buildTasks;
    FakeTaskContext context;
    // The result of the last export (also handed to the completion handler on the main queue).
    std::shared_ptr<CatalogCreatorResult> lastResult;

    const CatalogCreatorOptions& options() const override { return _options; }
    void prepare() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override;
    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }
    std::optional<std::filesystem::path> openableURL() const override { return std::nullopt; }

protected:
    std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator) override;
    // Two passes: buildTasks, then runPhases().
    CreatorPasses exportPasses(CreatorRun& run) override;
    // Runs the filed tasks through the coordinator's runner of the writer's kind.
    virtual void runPhases(CreatorRun& run) = 0;
};

// A database writer over one SQLite file holding the table item(value TEXT); a secondary file with
// the same table when `withSecondary` is set. Every statement's SQL is recorded in `statements`, the
// secondary's in `secondaryStatements`.
class FakeDatabaseCreator : public FakeCreatorBase, public DatabaseCatalogCreator {
public:
    explicit FakeDatabaseCreator(std::filesystem::path folder, bool withSecondary = false);

    std::filesystem::path mainPath;
    std::filesystem::path secondaryPath;
    bool withSecondary = false;
    std::exception_ptr openError;
    bool openNoMain = false;
    int closeDatabasesCount = 0;
    std::shared_ptr<std::vector<std::string>> statements = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> secondaryStatements =
        std::make_shared<std::vector<std::string>>();

    CreatorDatabases openDatabases() override;
    void closeDatabases() override;
    CreatorProgressStep fileOperationsProgressStep() const override { return {"fileOperations", 0.5, 1.0}; }
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return {"databaseOperations", 0.0, 0.5};
    }

    // The values in table item of the main (or secondary) database, in rowid order.
    std::vector<std::string> values(bool secondary = false) const;
    // How many COMMIT statements the main connection ran.
    std::size_t commitCount() const;

protected:
    void runPhases(CreatorRun& run) override;

private:
    CreatorDatabases _open;
};

// A file-only writer with the folder writer's steps (0.40…0.50 preparation, 0.50…1.00 files).
class FakeFileCreator : public FakeCreatorBase, public FileBasedCatalogCreator {
public:
    CreatorProgressStep filePreparationProgressStep() const override {
        return {"filePreparationOperations", 0.4, 0.5};
    }
    CreatorProgressStep fileOperationsProgressStep() const override { return {"fileOperations", 0.5, 1.0}; }

protected:
    void runPhases(CreatorRun& run) override;
};

// A file-only writer that takes back the folder it was given when its run fails, as every writer does.
class DiscardingFileCreator : public FakeFileCreator {
public:
    void discardOutput() override;
};

// Records the states of a run.
struct StateRecorder {
    std::vector<CatalogCreationState> states;
    std::exception_ptr error;
    bool completed = false;
    Observer<CatalogCreationState> observer();
    std::vector<double> progress() const;
};

} // namespace quor::testing

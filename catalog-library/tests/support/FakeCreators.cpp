/*
 * Runs scripted tasks and creators through a conversion and records what happened for the test to
 * check. An export has two passes: the first calls the test's `buildTasks`, the second calls
 * runPhases(), where each creator hands itself and its shared `context` to the run as a database
 * or a file writer. The database creator makes its tables on construction, logs SQL through the
 * queues it opens, and reads its rows back over a connection of its own.
 */
#include "catalog-library/tests/support/FakeCreators.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

namespace quor::testing {

TaskResultPtr FakeRunnableTask::run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) {
    return body ? body(context, coordinator) : BasicTaskResult::defaultSuccess();
}

TaskResultPtr FakeConcurrentTask::run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) {
    return body ? body(context, coordinator) : BasicTaskResult::defaultSuccess();
}

TaskResultPtr FakeFileTask::run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) {
    return body ? body(context, coordinator) : BasicTaskResult::defaultSuccess();
}

// The filings are not passed on, since a DatabaseRunBody has no parameter for them; a test that
// needs them uses FakeTypedDatabaseTask.
TaskResultPtr FakeDatabaseTask::runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings&,
                                           ConversionCoordinator& coordinator) {
    return body ? body(db, context, coordinator) : BasicTaskResult::defaultSuccess();
}

std::shared_ptr<FakeDatabaseTask> insertTask(std::string value, std::exception_ptr failure) {
    auto name = "Insert " + value;
    return std::make_shared<FakeDatabaseTask>(
        name,
        [value, failure](Database& db, CoordinatorTaskContext&, ConversionCoordinator&) -> TaskResultPtr {
            db.execute("INSERT INTO item(value) VALUES (?)", {value});
            if (failure)
                std::rethrow_exception(failure);
            return BasicTaskResult::make(true, 1, std::nullopt, std::nullopt);
        });
}

void FakeCreatorBase::prepare() {
    // Counted before the error is thrown, so failed attempts show up too, while `_isPrepared`
    // keeps its earlier value. close() counts the same way and does not reset `_isPrepared`.
    ++prepareCount;
    if (prepareError)
        std::rethrow_exception(prepareError);
    _isPrepared = true;
}

void FakeCreatorBase::close() {
    ++closeCount;
    if (closeError)
        std::rethrow_exception(closeError);
}

std::shared_ptr<CatalogCreatorResult> FakeCreatorBase::makeExportResult(ConversionCoordinator& coordinator) {
    const SourceCatalog& source = coordinator.source();
    // The counts come from the source's indexes, not from what the tasks did, so a run whose tasks
    // wrote nothing reports the same numbers.
    lastResult =
        std::make_shared<CatalogCreatorResult>(static_cast<std::int64_t>(source.masterIndex().size()),
                                               static_cast<std::int64_t>(source.versionIndex().size()),
                                               static_cast<std::int64_t>(source.videoIndex().size()),
                                               static_cast<std::int64_t>(source.videoVersionIndex().size()),
                                               0, 0, CatalogCreatorMLUsageState::disabledByCreator);
    return lastResult;
}

CreatorPasses FakeCreatorBase::exportPasses(CreatorRun&) {
    // Goes up when the passes are asked for, before either has run. Both closures hold `this`, so
    // the creator has to outlive them.
    ++exportCount;
    return {
        {"build the tasks",
         [this](CreatorRun& run) {
             if (buildTasks)
                 buildTasks(run.coordinator());
         }},
        {"run the tasks", [this](CreatorRun& run) { runPhases(run); }},
    };
}

FakeDatabaseCreator::FakeDatabaseCreator(std::filesystem::path folder, bool withSecondary)
    : mainPath(folder / "main.sqlite"), secondaryPath(folder / "secondary.sqlite"),
      withSecondary(withSecondary) {
    // Both files get the table even without `withSecondary`, so values(true) then reads an empty
    // table instead of failing. These connections have no trace, which keeps the CREATE TABLE out
    // of `statements`; rows already in the folder's files survive.
    for (const auto& path : {mainPath, secondaryPath}) {
        Database db(path);
        db.execute("CREATE TABLE IF NOT EXISTS item(value TEXT)");
    }
}

CreatorDatabases FakeDatabaseCreator::openDatabases() {
    if (openError)
        std::rethrow_exception(openError);
    if (openNoMain)
        return {};
    Configuration configuration;
    // The trace shares ownership of the vector instead of capturing `this`, so it stays valid for
    // a connection that outlives the creator. Reopening appends to the same record.
    auto recorded = statements;
    configuration.traceStatement = [recorded](std::string_view sql) { recorded->emplace_back(sql); };
    _open.main = std::make_shared<DatabaseQueue>(mainPath, configuration);
    if (withSecondary) {
        Configuration secondaryConfiguration;
        auto secondaryRecorded = secondaryStatements;
        secondaryConfiguration.traceStatement = [secondaryRecorded](std::string_view sql) {
            secondaryRecorded->emplace_back(sql);
        };
        _open.secondary = std::make_shared<DatabaseQueue>(secondaryPath, secondaryConfiguration);
    }
    return _open;
}

void FakeDatabaseCreator::closeDatabases() {
    ++closeDatabasesCount;
    // Drops only the creator's own hold on the queues; a copy returned by openDatabases() keeps
    // them alive until it goes as well.
    _open = {};
}

void FakeDatabaseCreator::runPhases(CreatorRun& run) {
    // The cast presents the creator as the database kind of writer, where FakeFileCreator presents
    // itself as the file-based kind.
    run.runTasks(static_cast<DatabaseCatalogCreator&>(*this), context);
}

std::vector<std::string> FakeDatabaseCreator::values(bool secondary) const {
    // A separate connection sees committed rows only, so an insert that was rolled back or is
    // still pending does not appear. It also works after closeDatabases().
    Database db(secondary ? secondaryPath : mainPath);
    std::vector<std::string> out;
    db.forEachRow("SELECT value FROM item ORDER BY rowid", {},
                  [&](const Row& row) { out.push_back(row.get<std::string>(0)); });
    return out;
}

std::size_t FakeDatabaseCreator::commitCount() const {
    std::size_t count = 0;
    for (const auto& sql : *statements) {
        // A prefix test: "COMMIT TRANSACTION" counts, a statement with the word further in does
        // not.
        if (sql.rfind("COMMIT", 0) == 0)
            ++count;
    }
    return count;
}

void DiscardingFileCreator::discardOutput() {
    // Without a claim there is nothing to take back, and the call does nothing.
    if (const auto& claim = givenDestinationClaim())
        claim->discard();
}

void FakeFileCreator::runPhases(CreatorRun& run) {
    run.runTasks(static_cast<FileBasedCatalogCreator&>(*this), context);
}

Observer<CatalogCreationState> StateRecorder::observer() {
    // The callbacks write into this recorder, so it must stay in place for as long as the
    // subscription can deliver. Reusing it appends to the earlier states.
    return Observer<CatalogCreationState>([this](const CatalogCreationState& s) { states.push_back(s); },
                                          [this](std::exception_ptr e) { error = e; },
                                          [this] { completed = true; });
}

std::vector<double> StateRecorder::progress() const {
    std::vector<double> values;
    for (const auto& s : states)
        values.push_back(s.mainProgress.value_or(-1));
    return values;
}

} // namespace quor::testing

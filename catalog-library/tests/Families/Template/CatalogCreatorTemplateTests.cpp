// A writer built on the creator template, with an entity generator, a tiny template catalog of its own
// and row-inserting tasks, runs end to end through the database phase runner and reaches each of the
// template's eight ends with a terminal event every time.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplate.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// The pointer from familyOptions is dereferenced unchecked, so pass only options that carry the
// template's own set, such as those from CatalogCreator_TemplateOptions::make.
CatalogCreator_TemplateOptions& part(CatalogCreatorOptions& options) {
    return *options.familyOptions<CatalogCreator_TemplateOptions>();
}

// Lets a test swap the catalog information between runs. With info empty, getInfo falls back to
// the fake reader's own answer.
class InfoReader : public FakeFullReader {
public:
    std::function<CatalogInfo()> info;
    CatalogInfo getInfo() override { return info ? info() : FakeFullReader::getInfo(); }
};

// Inserts one row per master, so the number of rows in the catalog tells how many of these tasks
// took effect.
class InsertMasterTask final : public GRDBDatabaseCoordinatorTask {
public:
    InsertMasterTask(std::shared_ptr<MasterDefinition> master,
                     std::function<void(ConversionCoordinator&)> onRun)
        : _master(std::move(master)), _onRun(std::move(onRun)) {}
    std::string description() const override { return "Insert master"; }
    TaskResultPtr run(Database& db, CoordinatorTaskContext& context,
                      ConversionCoordinator& coordinator) override {
        // Both the cast and the dereference are unchecked: the context must be a YOURTaskContext
        // that holds a generator. The run without a generator has to end before any task starts,
        // which the "no entity generator" case expects with 0 rows.
        auto& generator = *static_cast<YOURTaskContext&>(context).entityGenerator;
        db.execute("INSERT INTO Master (id, uuid, fileName) VALUES (?, ?, ?)",
                   {generator.nextIdentifier(), _master->uuid(), _master->fileName()});
        // The hook comes after the insert, so a cancellation made from it arrives in the middle of
        // the runner's work, with this master's INSERT already executed.
        if (_onRun)
            _onRun(coordinator);
        return BasicTaskResult::make(true, 1, 1, std::nullopt);
    }

private:
    std::shared_ptr<MasterDefinition> _master;
    std::function<void(ConversionCoordinator&)> _onRun;
};

// The writer a destination would make from the template.
class RowWriter final : public CatalogCreator_Template {
public:
    using CatalogCreator_Template::CatalogCreator_Template;

    // Read only inside giveGenerator(); changing it later has no effect until that method is
    // called again.
    bool withGenerator = true;
    // Makes closeDatabases() throw after the real close, to provoke a failure once the rows are
    // written.
    bool failClosing = false;
    // Copied into each task when the task is added, so it must be set before the export starts.
    std::function<void(ConversionCoordinator&)> onTask;

    void giveGenerator() {
        _entityGenerator = withGenerator ? std::make_shared<YOUREntityGenerator>(100) : nullptr;
    }
    // Dereferences databaseURL() without a check, so it must hold a value by the time the phases
    // open the catalog.
    CreatorDatabases openDatabases() override {
        _database = std::make_shared<DatabaseQueue>(*databaseURL());
        return {_database, nullptr};
    }
    void closeDatabases() override {
        // The exchange empties the member before closing, so a second call finds null and does not
        // close the same queue twice.
        if (auto database = std::exchange(_database, nullptr))
            database->close();
        // Thrown only after the queue is closed, so the test can still open the file and count its
        // 4 rows.
        if (failClosing)
            throw std::runtime_error("the catalog could not be closed");
    }

protected:
    void addMasterTasks(ConversionCoordinator& coordinator,
                        const std::shared_ptr<MasterDefinition>& master) override {
        coordinator.add(std::make_shared<InsertMasterTask>(master, onTask), CoordinatorTaskType::coreTask);
    }

private:
    std::shared_ptr<DatabaseQueue> _database;
};

// Turns the outcome of a run into text that can be compared: "none" without an error, the number
// of a CatalogCreatorError's code, "other" for any other exception. The result can be matched
// directly against code().
std::string codeOf(std::exception_ptr error) {
    if (!error)
        return "none";
    try {
        std::rethrow_exception(error);
    } catch (const CatalogCreatorError& e) {
        return std::to_string(static_cast<int>(e.code()));
    } catch (...) {
        return "other";
    }
}
std::string code(CatalogCreatorError::Code c) {
    return std::to_string(static_cast<int>(c));
}

// Holds one reader with four masters, a template database and the recorders. Each call of writer()
// replaces the coordinator, so a test works with one writer at a time.
class CreatorTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        capture = catalogLogCapture();
        capture->clear();
        // Work posted to the main executor waits here until run() drains it, which keeps the order
        // of events under the test's control. TearDown takes the executor out again so it doesn't
        // leak into other tests.
        setMainExecutor(executor);
        templateFile = folder.path() / "base.db";
        {
            // The inner scope closes this connection before a writer copies the file as its
            // template.
            Database db(templateFile);
            db.execute("CREATE TABLE Master (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, fileName TEXT)");
        }
        output = folder.makeDirectory("out");
        reader = std::make_shared<InfoReader>();
        for (int i = 0; i < 4; ++i)
            reader->_masters.push_back(
                std::make_shared<FakeMaster>("m" + std::to_string(i), "IMG_" + std::to_string(i) + ".JPG"));
        SetUpInfo();
    }
    // Kept apart from SetUp so that the table-driven test can restore the information after a case
    // has replaced it.
    void SetUpInfo() {
        reader->info = [] {
            CatalogInfo info(CatalogType::FileSystem, std::nullopt);
            info.photoCount = CatalogPhotoCount{};
            // Matches the four masters of the reader, so masters raise no mismatch.
            info.photoCount->jpegMasterCount = 4;
            info.photoCount->versionCount = 5; // one more than written: a mismatch issue
            info.videoCount = CatalogVideoCount{};
            return info;
        };
    }
    void TearDown() override { setMainExecutor(nullptr); }

    CatalogCreatorOptions options() const {
        auto options = CatalogCreator_TemplateOptions::make("Trip", output.string());
        part(options).databaseTemplateUrl = templateFile;
        return options;
    }
    // Order matters: the generator is set and the folders are prepared before the coordinator is
    // made. Pass false to get a writer whose prepare() was never called.
    std::shared_ptr<RowWriter> writer(bool prepared = true) {
        auto result = std::make_shared<RowWriter>(options());
        result->giveGenerator();
        if (prepared)
            result->prepare();
        coordinator = ConversionCoordinator::make(reader, result);
        return result;
    }
    // Results and states are complete only after the drain, so assertions belong after this call,
    // not inside it.
    void run(RowWriter& writer) {
        writer.doExport(
            *coordinator, [this](const CatalogCreatorResult& r) { delivered.push_back(r); },
            recorder.observer());
        executor->drain();
    }
    // Counts through a connection of its own, after the run. Needs a prepared writer, since
    // databaseURL() is dereferenced; -1 means the query gave no value.
    std::int64_t rows(RowWriter& writer) {
        Database db(*writer.databaseURL());
        return db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM Master").value_or(-1);
    }
    // True when the last recorded state has a full main progress and a message, whether or not an
    // error followed it.
    bool endedWithCompletedMessage() const {
        return !recorder.states.empty() && recorder.states.back().mainProgress == 1.0 &&
               recorder.states.back().message.has_value();
    }

public:
    // These fields are public because the arrange lambdas reach them through a CreatorTemplate&,
    // which protected access from a TEST_F subclass does not allow.
    TestFolder folder;
    fs::path templateFile;
    fs::path output;
    std::shared_ptr<InfoReader> reader;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<MemoryLogDestination> capture;
    StateRecorder recorder;
    std::vector<CatalogCreatorResult> delivered;
    // Counts how often the completion handed to cancel() was called.
    int cancelCompletions = 0;
};

TEST_F(CreatorTemplate, FinishedRunWritesEveryRowAndCompletes) {
    auto w = writer();
    run(*w);
    EXPECT_TRUE(recorder.completed);
    EXPECT_FALSE(recorder.error);
    EXPECT_EQ(rows(*w), 4);
    // Stops the test here if nothing was delivered, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(delivered.size(), 1u);
    const auto& result = delivered.front();
    EXPECT_FALSE(result.isCancelled);
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{4, 4}));
    // The catalog information announces 5 versions and 4 were written, hence the pair 5 and 4 and
    // one mismatch issue.
    EXPECT_EQ(result.versionCount(), (CatalogCreatorResult::Count{5, 4}));
    const auto* content = result.issues(CatalogCreatorIssueCategory::catalogContent);
    ASSERT_TRUE(content);
    std::vector<std::string> kinds;
    for (const auto& [sub, objects] : *content)
        kinds.push_back(sub.description());
    EXPECT_NE(
        std::find(kinds.begin(), kinds.end(),
                  CatalogCreatorIssueSubCategory::missingDataInDestination("some message").description()),
        kinds.end());
    EXPECT_EQ(kinds.size(), 2u) << "the version mismatch and the writer's own message";
    // Masters publish 0, 0.0875, 0.175, 0.2625 and nothing above the step's end.
    std::vector<double> masterProgress;
    for (const auto& state : recorder.states)
        if (state.masterProgress)
            masterProgress.push_back(*state.masterProgress);
    // Guards the indexing below. Progress is published as each master begins: the last, i = 3,
    // gives 0.35 * 3 / 4 = 0.2625, so 0.35 itself is not among the values.
    ASSERT_EQ(masterProgress.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(masterProgress[i], 0.35 * static_cast<double>(i) / 4.0, 1e-9);
    EXPECT_TRUE(endedWithCompletedMessage());
    EXPECT_EQ(w->openableURL(), output / "Trip" / "Trip.<<<Replace>>>");
}

// Runs seven ends from one table; the finished run above is the eighth. Each row says how to
// provoke the end and what must be seen afterwards.
TEST_F(CreatorTemplate, EveryOtherEndSendsOneTerminalEvent) {
    struct End {
        const char* name;
        std::function<void(CreatorTemplate&, RowWriter&)> arrange;
        bool prepared;
        // The expected text from codeOf(), so a row can be compared without rethrowing.
        std::string error;
        bool delivered;     // the completion handler ran (with a cancelled result)
        bool completedLast; // the end message precedes the error
        std::int64_t rows;  // -1: not looked at
    };
    // Cancels before doExport is called. It works because arrange runs after writer() has made the
    // coordinator.
    const auto cancelNow = [](CreatorTemplate& t, RowWriter&) {
        t.coordinator->cancel([&t] { ++t.cancelCompletions; });
    };
    const std::vector<End> ends = {
        {"no information",
         [](CreatorTemplate& t, RowWriter&) { t.reader->info = [] { return CatalogInfo(); }; }, true,
         code(CatalogCreatorError::Code::inconsistentState), false, false, 0},
        {"no entity generator",
         [](CreatorTemplate&, RowWriter& w) {
             w.withGenerator = false;
             // writer() has already handed out a generator, so the call is repeated to replace it
             // with null.
             w.giveGenerator();
         },
         true, code(CatalogCreatorError::Code::invalidParameter), false, false, 0},
        {"cancelled before the phases", cancelNow, true, code(CatalogCreatorError::Code::cancelled), true,
         true, 0},
        {"not prepared", [](CreatorTemplate&, RowWriter&) {}, false,
         code(CatalogCreatorError::Code::inconsistentState), false, false, -1},
        {"cancelled while masters are walked",
         [](CreatorTemplate& t, RowWriter&) {
             // The coordinator is looked up when the hook fires, in the middle of reading, before
             // any row is inserted: 0 rows are expected.
             t.reader->onReadMasters = [&t] { t.coordinator->cancel([&t] { ++t.cancelCompletions; }); };
         },
         true, code(CatalogCreatorError::Code::cancelled), true, true, 0},
        {"the phase runner throws", [](CreatorTemplate&, RowWriter& w) { w.failClosing = true; }, true,
         code(CatalogCreatorError::Code::cannotRunCreationSequence), false, true, 4},
        {"cancelled during the runner",
         [](CreatorTemplate& t, RowWriter& w) {
             w.onTask = [&t](ConversionCoordinator& c) { c.cancel([&t] { ++t.cancelCompletions; }); };
         },
         true, code(CatalogCreatorError::Code::cancelled), true, true, -1},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        // Every case starts from an empty output folder, since prepare() refuses a catalog or
        // masters folder left by the case before.
        fs::remove_all(output);
        fs::create_directories(output);
        recorder = StateRecorder();
        delivered.clear();
        cancelCompletions = 0;
        // Without this reset, the hook of the "cancelled while masters are walked" case would
        // cancel the later runs too.
        reader->onReadMasters = nullptr;
        SetUpInfo();
        auto w = writer(end.prepared);
        end.arrange(*this, *w);
        run(*w);
        EXPECT_FALSE(recorder.completed);
        EXPECT_EQ(codeOf(recorder.error), end.error);
        EXPECT_EQ(delivered.size(), end.delivered ? 1u : 0u);
        if (!delivered.empty()) {
            EXPECT_TRUE(delivered.front().isCancelled);
        }
        EXPECT_EQ(endedWithCompletedMessage(), end.completedLast);
        // An unprepared writer is skipped because rows() needs its database path.
        if (end.rows >= 0 && end.prepared) {
            EXPECT_EQ(rows(*w), end.rows);
        }
        EXPECT_FALSE(coordinator->isCancelled()) << "a cancellation is cleared by the end that honours it";
        // A cancelled end calls the completion exactly once; the ends with other errors were never
        // cancelled and must leave the count at 0.
        EXPECT_EQ(cancelCompletions, end.error == code(CatalogCreatorError::Code::cancelled) ? 1 : 0);
    }
}

TEST_F(CreatorTemplate, PreparationChecksTheFoldersBeforeItCopies) {
    // A masters folder left over: refused before any copy, so nothing is left for a retry.
    fs::create_directories(output / CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME());
    auto w = std::make_shared<RowWriter>(options());
    try {
        w->prepare();
        ADD_FAILURE() << "prepared over an existing masters folder";
    } catch (const CatalogCreatorError& e) {
        EXPECT_EQ(e.code(), CatalogCreatorError::Code::cannotCreateDestination);
    }
    EXPECT_FALSE(w->isPrepared());
    EXPECT_FALSE(fs::exists(output / "Trip" / "Trip.<<<Replace>>>"));
    // fs::remove deletes a directory only if it is empty, so this also shows that the refused
    // attempt put nothing into it.
    fs::remove(output / CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME());
    w->prepare(); // the retry succeeds
    EXPECT_TRUE(w->isPrepared());
    EXPECT_TRUE(fs::is_directory(*w->masterFolderURL()));
    EXPECT_FALSE(w->videoFolderURL()) << "videos are ignored by default";
    // The masters folder and the catalog exist by now, so a second pass through the checks would
    // throw; a prepared writer must return early.
    w->prepare(); // nothing more

    // An existing catalog is never copied over.
    fs::remove_all(output / CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME());
    // A new writer is needed because w is already prepared. With the masters folder gone, the
    // catalog in "Trip" is the obstacle left to find.
    auto again = std::make_shared<RowWriter>(options());
    try {
        again->prepare();
        ADD_FAILURE() << "copied over an existing catalog";
    } catch (const CatalogCreatorError& e) {
        EXPECT_EQ(e.code(), CatalogCreatorError::Code::cannotCreateDestination);
    }

    // Missing template, a name that tries to leave the output folder, a foreign option set.
    auto missing = options();
    part(missing).databaseTemplateUrl = folder.path() / "nothing.db";
    try {
        RowWriter(missing).prepare();
        ADD_FAILURE();
    } catch (const CatalogCreatorError& e) {
        EXPECT_EQ(e.code(), CatalogCreatorError::Code::cannotInitialize);
    }
    auto escaping = CatalogCreator_TemplateOptions::make("../../escape", output.string());
    part(escaping).databaseTemplateUrl = templateFile;
    part(escaping)._masterFolder = (folder.path() / "elsewhere").string();
    RowWriter inside(escaping);
    inside.prepare();
    // The name is not refused: prepare() returns, and the catalog's folder lies directly under
    // output. Joined as it stands, "../../escape" would land two levels above it.
    EXPECT_EQ(inside.pathURL()->parent_path(), output);
    EXPECT_FALSE(CatalogCreator_Template::make(nullptr));
    const auto foreign = fakeCreatorOptions();
    // Options of another family give an empty result, as null does, rather than an exception.
    EXPECT_FALSE(CatalogCreator_Template::make(&foreign));
}

TEST_F(CreatorTemplate, VideosFolderLiesInAFolderOfItsName) {
    auto withVideos = options();
    // Videos are ignored by default, and then videoFolderURL() is empty; the dereference below
    // relies on this switch.
    withVideos.ignoreVideos = false;
    RowWriter w(withVideos);
    w.prepare();
    const std::string name = CatalogCreator_TemplateOptionsDefaults::VIDEO_FOLDER_NAME();
    // The folder name appears twice in the path, one folder inside another of the same name, and
    // prepare() must create both levels.
    EXPECT_EQ(*w.videoFolderURL(), output / name / name);
    EXPECT_TRUE(fs::is_directory(*w.videoFolderURL()));
}

} // namespace
} // namespace quor

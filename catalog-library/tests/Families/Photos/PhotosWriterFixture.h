/*
 * Builds a Photos library in a temporary folder and runs chosen writer tasks on it, so that a test
 * can look at the rows they leave. SetUp prepares the creator, joins it to a fake reader through a
 * coordinator and files the first database task. The test then fills the reader's public maps and
 * lists and files its own tasks with file() and sql(), which run nothing yet. run() files the
 * closing task, reads the source, runs the tasks and opens the finished database. The query
 * helpers go through that connection, so they need run() to have been called first.
 */
#pragma once

// The stage the Photos writer's task tests share: a prepared copy of the template, a fake source that
// answers masters, versions, import sessions and keywords, the coordinator's database runner with the
// preparing and finishing database tasks around the tasks a test files, and small readers of the
// finished library.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/Error.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace quor {

// Rows as text, for comparisons whose failures say which value differs.
inline std::string describe(const std::vector<std::vector<DatabaseValue>>& rows) {
    // The stream keeps its default precision of six significant digits, so reals that differ
    // further down read the same here, and an integer 1 and a real 1.0 both read 1.
    std::ostringstream out;
    for (const auto& row : rows) {
        out << "{";
        for (const auto& value : row) {
            std::visit(
                [&](const auto& stored) {
                    using T = std::decay_t<decltype(stored)>;
                    // A null is written bare and a text in quotes, so NULL and "NULL" stay apart.
                    // Bytes give their length only: two blobs of one size look alike in this text
                    // even when their contents differ.
                    if constexpr (std::is_same_v<T, std::nullptr_t>)
                        out << "NULL";
                    else if constexpr (std::is_same_v<T, std::string>)
                        out << '"' << stored << '"';
                    else if constexpr (std::is_same_v<T, Bytes>)
                        out << "<" << stored.size() << " bytes>";
                    else
                        out << stored;
                },
                value.storage());
            // The separator follows the last value too: a row of 1 and a null reads {1, NULL, }.
            out << ", ";
        }
        out << "}\n";
    }
    return out.str();
}

} // namespace quor

namespace quor::testing {

struct FakeSession : ImportSessionDefinition {
    FakeSession(std::string uuid, std::optional<Date> date) : _uuid(std::move(uuid)), _date(date) {}
    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _date; }
    std::string _uuid;
    std::optional<Date> _date;
};

struct DatedMaster : FakeMaster {
    // The second argument is the same for every master of this type, so two of them differ by uuid
    // and date alone.
    DatedMaster(std::string uuid, std::optional<Date> date)
        : FakeMaster(std::move(uuid), "a.jpg"), _date(date) {}
    std::optional<Date> captureDate() const override { return _date; }
    std::optional<Date> _date;
};

// A metadata record that fills the loaded container as the test says.
struct FakeMetadataRecord : PhotoMetadataRecord {
    explicit FakeMetadataRecord(std::function<void(MetaContainer&)> fill) : fill(std::move(fill)) {}
    // The request is ignored and the container starts empty; what a task finds in it comes from
    // applyTo().
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest&) const override {
        return std::make_shared<MetaContainer>();
    }
    // `fill` has to hold a callable: calling an empty std::function throws std::bad_function_call.
    void applyTo(MetaContainer& container) const override { fill(container); }
    std::function<void(MetaContainer&)> fill;
};

// A master with the file facts the asset rows carry.
struct PhotoMaster : FakeMaster {
    // The path is only taken apart as text, so no file has to exist there: "/x/IMG_1.jpg" gives
    // the file name "IMG_1.jpg". A test whose task reads the file makes it with writeFile().
    PhotoMaster(std::string uuid, std::string path) : FakeMaster(std::move(uuid)) {
        _masterPath = path;
        _fileName = std::filesystem::path(path).filename().string();
    }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<std::string> importSessionUuid() const override { return _importUuid; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<Date> _captureDate;
    std::optional<std::string> _importUuid;
    // The fractions show how a size becomes a whole number: 4032.9 is 4032 when cut off and 4033
    // when rounded, while 3024.2 gives 3024 either way.
    std::optional<double> _fileWidth = 4032.9;
    std::optional<double> _fileHeight = 3024.2;
};

// A version that carries a metadata record.
struct PhotoVersion : FakeVersion, PhotoMetadataEntity {
    using FakeVersion::FakeVersion;
    // Null until the test sets `metadata`, which stands for a version without a record.
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    std::optional<Date> lastEditedDate() const override { return _lastEdited; }
    std::shared_ptr<const PhotoMetadataRecord> metadata;
    std::optional<Date> _lastEdited;
};

// An album, folder or project of one kind only.
template <class Kind>
struct FakeCollection : Kind {
    FakeCollection(std::string uuid, std::optional<std::string> parent, std::string name,
                   std::optional<std::int64_t> order = std::nullopt)
        : _uuid(std::move(uuid)), _parent(std::move(parent)), _name(std::move(name)), _order(order) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parent; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _order; }
    std::string _uuid;
    std::optional<std::string> _parent;
    std::string _name;
    std::optional<std::int64_t> _order;
};
struct FakeAlbum final : FakeCollection<AlbumDefinition> {
    using FakeCollection::FakeCollection;
    // Answers a copy in the order the test listed the members, duplicates included.
    std::vector<std::string> versionUuids() const override { return members; }
    std::vector<std::string> members;
};
using FakeFolder = FakeCollection<OrganizationFolder>;
using FakeProject = FakeCollection<ProjectDefinition>;

// A file of `size` bytes.
inline std::string writeFile(const std::filesystem::path& path, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is returned. A size of 0 leaves an empty file.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path.string();
}

// A source whose answers are the public members below, which a test fills before run(). The
// interfaces are inherited virtually so that bases they have in common exist once in the object.
class SessionsReader final : public FakeFullReader,
                             public virtual HasImportSessions,
                             public virtual HasKeywords,
                             public virtual HasVideoKeywords {
public:
    using HasMasters::masters;
    std::shared_ptr<KeywordManager> keywordManager() override { return _keywordManager; }
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override {
        const auto found = photoKeywords.find(photo.uuid());
        // A photo without an entry answers nullopt, one entered with an empty list answers that
        // empty list; a test can set up either case.
        if (found == photoKeywords.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) override {
        // The key is the uuid of the video's version, not that of the video.
        const auto found = videoVersionKeywords.find(video.uuid());
        if (found == videoVersionKeywords.end())
            return std::nullopt;
        return found->second;
    }
    std::shared_ptr<KeywordManager> _keywordManager = std::make_shared<KeywordManager>();
    std::map<std::string, std::vector<CatalogKeyword>> photoKeywords;
    std::map<std::string, std::vector<CatalogKeyword>> videoVersionKeywords;
    ImportSessions importSessions() override { return sessions; }
    Masters mastersInImportSession(const ImportSessionDefinition* session) override {
        // A null session and a session without an entry both answer no masters.
        if (!session)
            return {};
        const auto found = sessionMasters.find(session->uuid());
        return found == sessionMasters.end() ? Masters{} : found->second;
    }
    ImportSessions sessions;
    // Keyed by session uuid and filled separately from `sessions`: an entry here does not make
    // importSessions() list its session.
    std::map<std::string, Masters> sessionMasters;
};

// Plain SQL the fixture needs in the library.
class SQLTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    explicit SQLTask(std::string sql) : sql(std::move(sql)) {}
    std::string description() const override { return "SQLTask"; }
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext&, TaskFilings&,
                          ConversionCoordinator&) override {
        // Nothing is caught here, so an exception from the script leaves the task as it would
        // leave a writer task; otherwise the answer is a success.
        db.executeScript(sql);
        return TaskResult::make(true);
    }
    std::string sql;
};

// Runs a writer task inside the runner, in the frame as the task itself would run (the same
// savepoint or none), and keeps what it answered or the text of what it threw.
class Recorded final : public GRDBDatabaseCoordinatorTask {
public:
    explicit Recorded(std::shared_ptr<GRDBDatabaseCoordinatorTask> task) : task(std::move(task)) {}
    std::string description() const override { return task->description(); }
    // This answer and the next must come from the wrapped task: they tell the runner how to frame
    // the work, and a fixed answer here would run the task under other conditions than its own.
    bool writesOneStatement() const override { return task->writesOneStatement(); }
    bool keepsWorkOfFailedResult() const override { return task->keepsWorkOfFailedResult(); }
    TaskResultPtr runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings& filings,
                             ConversionCoordinator& coordinator) override {
        try {
            result = task->runInFrame(db, context, filings, coordinator);
        } catch (...) {
            // The text is kept for the test and the exception thrown on, so the runner still sees
            // the failure. `result` then stays null and succeeded() is false, as it is for a task
            // that never ran.
            thrown = quor::describe(std::current_exception());
            throw;
        }
        return result;
    }
    // The task ran and answered a success.
    bool succeeded() const { return result && result->success(); }
    std::shared_ptr<GRDBDatabaseCoordinatorTask> task;
    TaskResultPtr result;
    std::optional<std::string> thrown;
};

// Counts from the start of 2001 in UTC, not from 1970: at(86400) is 2001-01-02T00:00:00Z.
inline Date at(double secondsSince2001) {
    return Date::sinceReferenceDate(secondsSince2001);
}

class NewApplePhotosTasks : public ::testing::Test {
protected:
    void SetUp() override {
        options = NewApplePhotosCatalogCreatorOptions::make("Trip", (folder.path() / "Out").string());
        creator = NewApplePhotosCatalogCreator::create(&options);
        creator->prepare();
        // A failure here ends SetUp and keeps the test body from running, so the database path
        // dereferenced below is not used on an unprepared creator.
        ASSERT_TRUE(creator->isPrepared());
        reader = std::make_shared<SessionsReader>();
        coordinator = ConversionCoordinator::make(reader, creator);
        // Built from the prepared creator's own generator, keys and keyword rows, so it has to
        // come after prepare().
        context = std::make_unique<NewApplePhotosTaskContext>(
            CatalogType::Aperture, creator->entityGenerator(), creator->databaseURL()->parent_path().string(),
            false, false, creator->pk(), creator->keywordRows());
        // Filed here so that it stands ahead of whatever core tasks the test body files.
        coordinator->add(
            std::make_shared<NewApplePhotosDatabaseTask>(NewApplePhotosDatabaseTask::DatabaseAction::remove),
            CoordinatorTaskType::coreTask);
    }
    GenericEntityGenerator& generator() { return *creator->entityGenerator(); }
    // The arguments go to the constructor of Task. The wrapper is shared with the coordinator, so
    // the pointer returned here shows the outcome once run() is over; before that its `result` is
    // null.
    template <class Task, class... Args>
    std::shared_ptr<Recorded> file(Args&&... args) {
        auto recorded = std::make_shared<Recorded>(std::make_shared<Task>(std::forward<Args>(args)...));
        coordinator->add(CoordinatorTaskPtr(recorded), CoordinatorTaskType::coreTask);
        return recorded;
    }
    void sql(std::string text) {
        coordinator->add(std::make_shared<SQLTask>(std::move(text)), CoordinatorTaskType::coreTask);
    }
    CatalogCreatorResult run() {
        // Filed last and as a post-file task, apart from the core tasks that file() and sql() add.
        coordinator->add(
            std::make_shared<NewApplePhotosDatabaseTask>(NewApplePhotosDatabaseTask::DatabaseAction::create),
            CoordinatorTaskType::postFileTask);
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        // An EXPECT, since a fatal assertion cannot stand in a function that returns a value; the
        // tasks below therefore run even when reading fails.
        EXPECT_TRUE(readSource(coordinator));
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), *context,
                                 recorder.observer(), result);
        // Opened once the tasks are done. Until then `db` is null, and rows() and integer() would
        // dereference it.
        db = std::make_unique<Database>(*creator->databaseURL());
        return result;
    }
    std::vector<std::vector<DatabaseValue>> rows(const std::string& query,
                                                 const StatementArguments& arguments = {}) {
        std::vector<std::vector<DatabaseValue>> all;
        db->forEachRow(query, arguments, [&](const Row& row) {
            std::vector<DatabaseValue> values;
            for (int i = 0; i < row.count(); ++i)
                values.push_back(row.get<DatabaseValue>(i));
            all.push_back(std::move(values));
            return true;
        });
        return all;
    }
    // The run's task failures, as "task | reason".
    static std::vector<std::string> taskIssues(const CatalogCreatorResult& result) {
        std::vector<std::string> issues;
        // Null when the run has no issue of this category; the list is then empty, which is how a
        // test sees that no task failed.
        if (const auto* byKind = result.issues(CatalogCreatorIssueCategory::taskError)) {
            for (const auto& [kind, objects] : *byKind) {
                for (const auto& object : objects)
                    issues.push_back(object.name() + " | " + object.description());
            }
        }
        return issues;
    }
    std::int64_t integer(const std::string& query, const StatementArguments& arguments = {}) {
        // -999 stands for a query that gave no value, so a missing row is not mistaken for a count
        // of 0.
        return db->fetchValue<std::int64_t>(query, arguments).value_or(-999);
    }
    static CatalogKeyword keyword(const std::string& uuid, std::optional<std::string> name,
                                  std::optional<std::int64_t> parent = std::nullopt) {
        // The leading 1 is the same for every keyword made here; uuid, name and parent tell them
        // apart. The parent is given as a number, not as a uuid.
        return CatalogKeyword(1, uuid, std::move(name), parent, std::nullopt, false, std::nullopt);
    }

    // Declared first and so destroyed last: the fixture lets go of its database connection and
    // creator before the folder they use.
    TestFolder folder;
    // A first value only: SetUp replaces it before the creator is given its address, so "/" is
    // never the output folder of a run.
    CatalogCreatorOptions options = NewApplePhotosCatalogCreatorOptions::make("Trip", "/");
    std::shared_ptr<NewApplePhotosCatalogCreator> creator;
    std::shared_ptr<SessionsReader> reader;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::unique_ptr<NewApplePhotosTaskContext> context;
    StateRecorder recorder;
    std::unique_ptr<Database> db;
};

} // namespace quor::testing

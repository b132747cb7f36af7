// The rows that give a new Lightroom catalog its shape (folders, files, collections, stacks, import
// sessions, keywords, faces and keyword links), written by their tasks through the coordinator's
// database runner on a prepared empty catalog, then checked with SQL and with the catalog's
// invariants.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomFolderHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDetectedFaceCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRStackCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyKeywordsTasks.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/Families/Lightroom/LightroomTaskRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace quor {
namespace {

using namespace quor::testing;

// Sets the process's time zone for one scope.
class ScopedTimeZone {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. tzset makes the C library pick up the new variable. The zone is process-wide, so
    // scopes may nest but must not overlap on different threads.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back what the constructor found. A variable that was unset is removed again, because an
    // empty TZ is not the same as no TZ, and tzset runs in either case so that the library forgets
    // the scope's zone.
    ~ScopedTimeZone() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // No value means TZ was not set on entry; an empty string means it was set but empty.
    std::optional<std::string> _old;
};

// Runs a writer task inside the runner and keeps what it answered.
class Recorded final : public GRDBDatabaseCoordinatorTask {
public:
    // Shares ownership of the wrapped task, so a test can read the result after the coordinator is
    // done with its own reference.
    explicit Recorded(std::shared_ptr<GRDBDatabaseCoordinatorTask> task) : task(std::move(task)) {}
    std::string description() const override { return task->description(); }
    // This answer and writesOneStatement are forwarded so that the runner handles the wrapper just
    // as it would the bare task. With a default here, the handling of a failed result could differ
    // from what the test means to check.
    bool keepsWorkOfFailedResult() const override { return task->keepsWorkOfFailedResult(); }
    bool writesOneStatement() const override { return task->writesOneStatement(); }
    TaskResultPtr runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings& filings,
                             ConversionCoordinator& coordinator) override {
        // The assignment happens only if the inner call returns. When the task throws, the
        // exception passes through and result stays null, which is how the tests tell a refused
        // task from one that answered with a failure.
        result = task->runInFrame(db, context, filings, coordinator);
        return result;
    }
    std::shared_ptr<GRDBDatabaseCoordinatorTask> task;
    // Null before the run, after a task that threw, and after a task that answered null.
    TaskResultPtr result;
};

// Plain SQL the fixture needs in the catalog (the image rows the version tasks would write).
class SQLTask final : public LRDatabaseTask {
public:
    // Takes the statement and its arguments by value, since the task is filed now and runs only in
    // run(), when the caller's temporaries are gone.
    SQLTask(std::string sql, StatementArguments arguments)
        : sql(std::move(sql)), arguments(std::move(arguments)) {}
    std::string description() const override { return "SQLTask"; }
    TaskResultPtr runTask(Database& db, LRTaskContext&, TaskFilings&, ConversionCoordinator&) override {
        // Executes one statement with bound arguments on the runner's database, so these rows go
        // in at the task's place in the queue and later tasks can refer to them.
        db.execute(sql, arguments);
        return TaskResult::make(true);
    }
    std::string sql;
    StatementArguments arguments;
};

// A face tied to one version. The rectangle and the rotation in degrees come from the test,
// because the corner test runs one region through four rotations.
struct FakeFaceInVersion : DetectedFaceInVersion {
    FakeFaceInVersion(std::string version, Rect rect, std::int64_t rotation)
        : version(std::move(version)), _rect(rect), _rotation(rotation) {}
    std::string versionId() const override { return version; }
    Rect rect() const override { return _rect; }
    std::int64_t rotation() const override { return _rotation; }
    std::string version;
    Rect _rect;
    std::int64_t _rotation;
};

// A face tied to a master instead of a version, which makes the face task write rows for each
// version of that master. The region is fixed, as the tests check only the ids and links of these
// faces.
struct FakeFaceInMaster : DetectedFaceInMaster {
    explicit FakeFaceInMaster(std::string master) : master(std::move(master)) {}
    std::string masterId() const override { return master; }
    Rect rect() const override { return Rect(0.1, 0.1, 0.2, 0.2); }
    std::int64_t rotation() const override { return 0; }
    std::string master;
};

// Implements neither the version nor the master interface, so the face task finds no image to put
// it on.
struct FakeUnplacedFace : DetectedFace {
    Rect rect() const override { return Rect(0.1, 0.1, 0.2, 0.2); }
    std::int64_t rotation() const override { return 0; }
};

// The uuid is built from the name, so "Ann" becomes "person-Ann". The face task does not find its
// keyword by this uuid but by the name, through the coordinator value "PersonId_Ann".
struct FakePerson : FaceDefinition {
    explicit FakePerson(std::string name) : _name(std::move(name)) {}
    std::string uuid() const override { return "person-" + _name; }
    std::optional<std::string> name() const override { return _name; }
    std::string _name;
};

// Holds one empty catalog and the coordinator that fills it. A test first adds versions and files
// tasks, then calls run() once, and only then uses rows(), expectInvariants() or db. Ids come from
// the creator's generator throughout, so rows made by the fixture and rows made by the tasks
// cannot collide.
class LightroomWriterRows : public ::testing::Test {
protected:
    // Version 10 is the default; a test for another version calls start() again, which replaces
    // the whole setup.
    void SetUp() override { start(LRLibraryVersion::v10); }

    void start(LRLibraryVersion version) {
        capture = catalogLogCapture();
        // The log capture is obtained from outside the fixture, so it is emptied here; otherwise
        // logged() could match a message from an earlier test.
        capture->clear();
        // One subfolder per version, so a second start() in the same test prepares its catalog
        // beside the first one and not on top of it.
        const auto out = folder.path() / lr_library_version::name(version);
        std::filesystem::create_directories(out);
        options = LightroomCatalogCreatorOptions::make("Rows", version, out.string());
        // The creator receives the address of the options, which is why they are a member of the
        // fixture and not a local variable.
        creator = LightroomCatalogCreator::create(&options);
        creator->prepare();
        ASSERT_TRUE(creator->isPrepared());
        reader = std::make_shared<FakeFullReader>();
        // The two source roots the stack test depends on: files below the same root can form a
        // folder stack, files from both cannot. A test that needs other roots overwrites the list
        // and calls readSource itself.
        reader->rootFolderPaths = std::vector<std::string>{"/Photos", "/Other"};
        coordinator = ConversionCoordinator::make(reader, creator);
        // The path is the catalog's root, from which relative folder paths are worked out. The
        // number 10 is where the change counter starts, so the first change written gets 11.
        context = std::make_unique<LRTaskContext>(CatalogType::Aperture, version, creator->entityGenerator(),
                                                  "/Users/a/Catalog", 10, false);
    }

    AdobeLREntityGenerator& generator() { return *creator->entityGenerator(); }

    // Wraps a writer task in Recorded and queues it as a core task. Filing order matters: a parent
    // collection, root folder or parent keyword is filed before the rows that refer to it. The
    // result is filled in only by run().
    template <class Task, class... Args>
    std::shared_ptr<Recorded> file(Args&&... args) {
        auto recorded = std::make_shared<Recorded>(std::make_shared<Task>(std::forward<Args>(args)...));
        coordinator->add(CoordinatorTaskPtr(recorded), CoordinatorTaskType::coreTask);
        return recorded;
    }

    // A master under `root` with one version whose image row is written (unless `registered` is
    // false: then the version is known but has no row id).
    std::int64_t version(const std::string& uuid, const std::optional<std::string>& path,
                         bool registered = true) {
        // The master's uuid is "m-" plus the version's, so "v1" belongs to "m-v1", a name the face
        // tests rely on. The path may be nil, which leaves the version without a known root.
        auto master = std::make_shared<FakeMaster>("m-" + uuid, "a.jpg");
        master->_masterPath = path;
        auto v = std::make_shared<FakeVersion>(uuid, master->uuid(), true);
        reader->_masters.push_back(master);
        reader->_versions.push_back(v);
        // The objects go into the reader's lists and also straight into the coordinator's source,
        // so that tasks and helpers can look them up before run() reads the source again.
        addSourceMaster(*coordinator, master);
        addSourceVersion(*coordinator, v);
        // The version stays known to the source but has no row id and no image row, as if its own
        // task had failed. The 0 is no usable id.
        if (!registered)
            return 0;
        // The row id is drawn and registered at once, while the insert is only queued. Tasks filed
        // after this call therefore find both the id and the row when they run.
        const auto id = generator().nextId();
        coordinator->registerRowId(uuid, id);
        coordinator->add(
            std::make_shared<SQLTask>("INSERT INTO Adobe_images (id_local,id_global) VALUES (?,?)",
                                      StatementArguments{id, imageGlobal(uuid)}),
            CoordinatorTaskType::coreTask);
        return id;
    }

    // The id_global of a version's image row, which the reader reports as the version's uuid.
    static std::string imageGlobal(const std::string& uuid) { return "IMAGE-" + uuid; }

    // Files the last task, runs the queue and opens the database for checking. The id counter goes
    // last because the invariants are checked against a finished catalog, in which the stored
    // counter has to cover the ids in use.
    CatalogCreatorResult run() {
        auto& gen = generator();
        // The counter is given as a function and not as a number, because some tasks draw ids
        // while they run, such as the collection without an identity or the three rows of a face.
        // A number taken here would be too low.
        coordinator->add(std::make_shared<LRUpdateAdobeVariableTask>(
                             "Adobe_entityIDCounter", std::nullopt,
                             [&gen] { return LRUpdateAdobeVariableTask::Value(gen.currentId()); }),
                         CoordinatorTaskType::coreTask);
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        // The tasks find the source in the view the preparation reads from the reader.
        EXPECT_TRUE(readSource(coordinator));
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), *context,
                                 recorder.observer(), result);
        // A connection of its own, opened after the runner has finished, so the checks see what
        // was really stored in the file.
        db = std::make_unique<Database>(*creator->databaseURL());
        return result;
    }

    // Copies the rows out as plain values that can be compared with a literal table in one
    // expectation. It needs db, so it may be called only after run(), and the order of the result
    // is only as firm as the ORDER BY of the query.
    std::vector<std::vector<DatabaseValue>> rows(const std::string& sql,
                                                 const StatementArguments& arguments = {}) {
        std::vector<std::vector<DatabaseValue>> all;
        db->forEachRow(sql, arguments, [&](const Row& row) {
            std::vector<DatabaseValue> values;
            // Values are read with their stored type, so an integer 0, an empty text and a null
            // remain three different things in the comparison.
            for (int i = 0; i < row.count(); ++i)
                values.push_back(row.get<DatabaseValue>(i));
            all.push_back(std::move(values));
            // Answering true asks for the next row.
            return true;
        });
        return all;
    }

    // Looks for the text anywhere in a captured message, so an expectation can leave out a prefix
    // or a varying tail.
    bool logged(const std::string& text) const {
        const auto messages = capture->messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    void expectInvariants() {
        // Comparing with an empty list, and not just testing for emptiness, makes a failure print
        // the broken rules.
        EXPECT_EQ(lightroomCatalogInvariantViolations(*db), std::vector<std::string>{});
    }

    // Declared first and so destroyed last: the directory outlives the database connection and the
    // creator that have files in it.
    TestFolder folder;
    CatalogCreatorOptions options;
    std::shared_ptr<LightroomCatalogCreator> creator;
    std::shared_ptr<FakeFullReader> reader;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::unique_ptr<LRTaskContext> context;
    // Null until run() opens it, and reset by the test that lets the real reader open the same
    // file.
    std::unique_ptr<Database> db;
    std::shared_ptr<MemoryLogDestination> capture;
    StateRecorder recorder;
};

using V = DatabaseValue;
using Rows = std::vector<std::vector<DatabaseValue>>;

// std::get throws when the value holds another type, so this helper also checks that the column
// was stored as an integer and not as a real or text.
std::int64_t integer(const V& value) {
    return std::get<std::int64_t>(value.storage());
}
// As strict as integer(): a corner stored as a whole number would throw here, not be converted.
double real(const V& value) {
    return std::get<double>(value.storage());
}
std::string text(const V& value) {
    return std::get<std::string>(value.storage());
}

// The small rules behind the rows, checked without a database. A genealogy part is a slash, the
// number of digits of the id, then the id: 42 has two digits and gives "/242", 1500 has four and
// gives "/41500". The digit count is what lets the parts of a path be told apart when they are
// joined.
TEST(LightroomRowRules, genealogyMergeKeysLabelsAndRootPaths) {
    for (const auto& [id, part] : std::vector<std::pair<std::int64_t, std::string>>{
             {7, "/17"}, {42, "/242"}, {10, "/210"}, {1500, "/41500"}, {1, "/11"}})
        EXPECT_EQ(genealogyPart(id), part) << id;

    EXPECT_EQ(keywordMergeKey(23, "Paris"), "K23|paris");
    EXPECT_EQ(keywordMergeKey(std::nullopt, "ÉTÉ"), "K0|été");
    EXPECT_EQ(keywordMergeKey(5, std::nullopt), "K5|???");

    using T = PhotoColorTag;
    // Two kinds of "no colour" are kept apart. An unset tag gives no text, and then no label row
    // is written; a tag without a counterpart among the five labels, such as orange, gives an
    // empty text, and its row is written with that.
    for (const auto& [tag, label] :
         std::vector<std::pair<T, std::optional<std::string>>>{{T::unset, std::nullopt},
                                                               {T::red, "red"},
                                                               {T::yellow, "yellow"},
                                                               {T::green, "green"},
                                                               {T::blue, "blue"},
                                                               {T::purple, "purple"},
                                                               {T::orange, ""},
                                                               {T::clear, ""},
                                                               {T::grey, ""},
                                                               {T::brown, ""}})
        EXPECT_EQ(LRCollectionCreationTask::labelText(tag), label) << static_cast<int>(tag);

    // Catalog and Photos share the parent /Users/a, so the path goes up one level from Catalog and
    // down into Photos, with a closing slash.
    EXPECT_EQ(
        LRDeclareRootFolderTask(1, "U", "/Users/a/Photos", true).relativePathFromCatalog("/Users/a/Catalog"),
        "../Photos/");
    // Slashes at the end of either input must not count as an extra level.
    EXPECT_EQ(LRDeclareRootFolderTask(1, "U", "/Users/a/Photos/", true)
                  .relativePathFromCatalog("/Users/a/Catalog/"),
              "../Photos/");
    // The last argument says whether the root is on the catalog's volume. When it is false there
    // is no relative path at all, not an empty one.
    EXPECT_EQ(LRDeclareRootFolderTask(1, "U", "/Volumes/X/Photos", false)
                  .relativePathFromCatalog("/Users/a/Catalog"),
              std::nullopt);
    EXPECT_EQ(LRDeclareLibraryFolderTask(3, "U", std::nullopt, 1).debugDescription(),
              "LRDeclareLibraryFolderTask for path nil");
    // The name is printed as an optional, quotes and wrapper included; the description is compared
    // as exact text.
    EXPECT_EQ(LRLibraryFileCreationTask(AdobeLREntity(), "a.jpg", 12, std::nullopt, std::nullopt)
                  .debugDescription(),
              "LRLibraryFileCreationTask in folder: 12 with name: Optional(\"a.jpg\")");
}

TEST(LightroomRowRules, importDatesCarryTheOffsetOfTheCurrentZone) {
    // 2021-05-03 12:22:10 UTC.
    const Date date = Date::sinceReferenceDate(1620044530.0 - Date::timeIntervalBetween1970AndReferenceDate);
    {
        ScopedTimeZone zone("Europe/Berlin");
        // Berlin is on summer time on that day in May, two hours ahead, so 12:22:10 becomes
        // 14:22:10. The expected offset belongs to the date itself, so the test gives the same
        // answer in winter.
        EXPECT_EQ(LRImportSessionCreationTask::importDateText(date), "2021-05-03T14:22:10+02:00");
    }
    {
        ScopedTimeZone zone("UTC");
        // An offset of zero is written as "Z" and not as "+00:00".
        EXPECT_EQ(LRImportSessionCreationTask::importDateText(date), "2021-05-03T12:22:10Z");
    }
    {
        ScopedTimeZone zone("America/St_Johns");
        // A negative offset with a half hour: 12:22:10 less 2:30 is 09:52:10. It would catch code
        // that rounds to full hours or loses the sign of the minutes.
        EXPECT_EQ(LRImportSessionCreationTask::importDateText(date), "2021-05-03T09:52:10-02:30");
    }
}

// Root folders, the folders below them and the files in those folders, written in that order
// because each row stores the id of the one above it. Two of the tasks are meant to fail, and they
// must do so without holding back the rows around them.
TEST_F(LightroomWriterRows, rootFoldersLibraryFoldersAndFiles) {
    auto& gen = generator();
    const auto onVolume = gen.createEntity("/Users/a/Photos/", "MasterFolder");
    const auto offVolume = gen.createEntity("/Volumes/X/Pics", "MasterFolder");
    // One root is given with a closing slash and the next without; both must end up with one in
    // the catalog.
    file<LRDeclareRootFolderTask>(onVolume->id_local, onVolume->uuid, "/Users/a/Photos/", true);
    file<LRDeclareRootFolderTask>(offVolume->id_local, offVolume->uuid, "/Volumes/X/Pics", false);
    const auto top = gen.createEntity("&&1", "LibraryFolderForRefFiles");
    const auto year = gen.createEntity("2021&&1", "LibraryFolderForRefFiles");
    const auto none = gen.createEntity("x&&2", "LibraryFolderForRefFiles");
    // The empty path is the library folder for the root itself. It is a real value and is stored
    // as "", unlike the missing path below.
    file<LRDeclareLibraryFolderTask>(top->id_local, top->uuid, "", onVolume->id_local);
    file<LRDeclareLibraryFolderTask>(year->id_local, year->uuid, "2021/", onVolume->id_local);
    // Lightroom's pathFromRoot is NOT NULL: a folder without a path is refused and reported.
    const auto pathless =
        file<LRDeclareLibraryFolderTask>(none->id_local, none->uuid, std::nullopt, offVolume->id_local);

    struct Case {
        std::string name;
        std::optional<std::string> lc;
        std::optional<std::string> sidecar;
        std::vector<V> expected; // baseName, extension, lc_idx_filename, lc ext, sidecarExtensions
    };
    // The extension starts after the last dot, so "archive.tar.gz" splits into "archive.tar" and
    // "gz". A dot in first or last place starts no extension: ".hidden" and "a." keep the whole
    // name as base. The lowercase index name is derived unless one is given; a given one is stored
    // unchanged, capitals included, while the lowercase extension still comes from the file name.
    const std::vector<Case> cases = {
        {"IMG_0001.CR2",
         std::nullopt,
         "xmp",
         {V("IMG_0001"), V("CR2"), V("img_0001.cr2"), V("cr2"), V("xmp")}},
        {"archive.tar.gz",
         std::nullopt,
         std::nullopt,
         {V("archive.tar"), V("gz"), V("archive.tar.gz"), V("gz"), V("")}},
        {"README", std::nullopt, std::nullopt, {V("README"), V(""), V("readme"), V(""), V("")}},
        {".hidden", std::nullopt, std::nullopt, {V(".hidden"), V(""), V(".hidden"), V(""), V("")}},
        {"a.", std::nullopt, std::nullopt, {V("a."), V(""), V("a."), V(""), V("")}},
        {"Été.JPG", std::nullopt, "JPG", {V("Été"), V("JPG"), V("été.jpg"), V("jpg"), V("JPG")}},
        {"Mixed.Jpg",
         "kept AS given",
         std::nullopt,
         {V("Mixed"), V("Jpg"), V("kept AS given"), V("jpg"), V("")}},
    };
    std::vector<std::int64_t> ids;
    for (const auto& c : cases) {
        const auto entity = gen.createEntity("MasterFile" + std::to_string(year->id_local) + c.name);
        ids.push_back(entity->id_local);
        // The task takes the sidecar extensions before the lowercase name, the reverse of the
        // order in Case. Both are optional strings, so swapping them would still compile.
        file<LRLibraryFileCreationTask>(*entity, c.name, year->id_local, c.sidecar, c.lc);
    }
    // A file without a name. Unlike the folder without a path, this task comes back with a failed
    // result and so leaves a result to inspect.
    const auto nameless = file<LRLibraryFileCreationTask>(*gen.createEntity("nameless"), std::nullopt,
                                                          year->id_local, std::nullopt, std::nullopt);
    const auto result = run();

    // The folder name is the last component of the path, found with or without a closing slash.
    // The root off the catalog's volume gets a null relative path.
    EXPECT_EQ(
        rows("SELECT absolutePath, name, relativePathFromCatalog FROM AgLibraryRootFolder WHERE id_local IN "
             "(?,?) ORDER BY id_local",
             {onVolume->id_local, offVolume->id_local}),
        (Rows{{V("/Users/a/Photos/"), V("Photos"), V("../Photos/")},
              {V("/Volumes/X/Pics/"), V("Pics"), V(nullptr)}}));
    // Three ids are asked for and two rows come back: the refused folder left nothing behind.
    EXPECT_EQ(
        rows("SELECT id_global, pathFromRoot, rootFolder FROM AgLibraryFolder WHERE id_local IN (?,?,?) "
             "ORDER BY id_local",
             {top->id_local, year->id_local, none->id_local}),
        (Rows{{V(top->uuid), V(""), V(onVolume->id_local)},
              {V(year->uuid), V("2021/"), V(onVolume->id_local)}}));
    EXPECT_EQ(pathless->result, nullptr);
    // One error for the folder without a path and one for the file without a name.
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 2u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto row = rows("SELECT baseName, extension, lc_idx_filename, lc_idx_filenameExtension, "
                              "sidecarExtensions, idx_filename, originalFilename, folder FROM AgLibraryFile "
                              "WHERE id_local = ?",
                              {ids[i]});
        ASSERT_EQ(row.size(), 1u) << cases[i].name;
        auto expected = cases[i].expected;
        // The name goes unchanged into both idx_filename and originalFilename, so the two values
        // are added here and not repeated in each case.
        expected.insert(expected.end(), {V(cases[i].name), V(cases[i].name), V(year->id_local)});
        EXPECT_EQ(row[0], expected) << cases[i].name;
    }
    EXPECT_FALSE(nameless->result->success());
    expectInvariants();
}

// A set, a collection in it with three members, and a second collection without an identity. The
// middle member has no row id, which shows how a missing image affects positions, counters and the
// log.
TEST_F(LightroomWriterRows, collectionsInSetsWithLabelsCountersAndMembers) {
    auto& gen = generator();
    const auto a = version("va", "/Photos/a.jpg");
    version("vb", "/Photos/b.jpg", false);
    const auto c = version("vc", "/Photos/c.jpg");

    const auto set = std::make_shared<LightroomAlbumSetDefinition>(
        std::make_shared<AdobeLREntity>(*gen.createEntity("set", "__Sets__")), "set", "Trips", std::nullopt);
    const auto album = std::make_shared<LightroomAlbumDefinition>(
        std::make_shared<AdobeLREntity>(*gen.createEntity("album", "__Collections__")), "album", "Paris",
        PhotoColorTag::green);
    album->_versionsUuids = {"va", "vb", "vc"};
    // Null instead of an entity: the task itself has to obtain the identity while it runs.
    const auto orange =
        std::make_shared<LightroomAlbumDefinition>(nullptr, "orange", "Orange", PhotoColorTag::orange);
    coordinator->registerAlbum(album);

    // The second argument is the parent, here none, and the last marks an extra collection, which
    // is counted apart from the user's own. The set is filed first because both collections take
    // its id as parent and its genealogy as prefix.
    const auto setTask = file<LRCollectionCreationTask>(*set, nullptr, false);
    const auto albumTask = file<LRCollectionCreationTask>(*album, set.get(), false);
    const auto extraTask = file<LRCollectionCreationTask>(*orange, set.get(), true);
    run();

    const auto setId = set->entity->id_local;
    const auto albumId = album->entity->id_local;
    // A child's genealogy is its parent's with its own part appended: with ids 42 and 43 the set
    // would have "/242" and the collection "/242/243". The creation id is what tells a set from a
    // collection.
    EXPECT_EQ(
        rows("SELECT creationId, genealogy, imageCount, name, parent, systemOnly FROM AgLibraryCollection "
             "WHERE id_local IN (?,?) ORDER BY id_local",
             {setId, albumId}),
        (Rows{{V("com.adobe.ag.library.group"), V(genealogyPart(setId)), V(nullptr), V("Trips"), V(nullptr),
               V(0)},
              {V("com.adobe.ag.library.collection"), V(genealogyPart(setId) + genealogyPart(albumId)),
               V(nullptr), V("Paris"), V(setId), V(0)}}));
    // The collection without an identity got one from the generator, used for all of its rows.
    const auto orangeRow = rows("SELECT id_local, genealogy FROM AgLibraryCollection WHERE name = 'Orange'");
    ASSERT_EQ(orangeRow.size(), 1u);
    const auto orangeId = integer(orangeRow[0][0]);
    EXPECT_EQ(orangeRow[0][1], V(genealogyPart(setId) + genealogyPart(orangeId)));
    // The new identity is filed in the generator under the collection's name, "Orange", not under
    // its uuid "orange".
    EXPECT_EQ(gen.lookupEntity("Orange", "__Collections__")->id_local, orangeId);

    // Two rows for three objects. The set has no colour tag and gets no label, while orange gets a
    // row with an empty text.
    EXPECT_EQ(rows("SELECT collection, label, labelType FROM AgLibraryCollectionLabel ORDER BY collection"),
              (Rows{{V(albumId), V("green"), V("Color")}, {V(orangeId), V(""), V("Color")}}));
    // The label's id_global is UUID text like every other.
    for (const auto& row : rows("SELECT id_global FROM AgLibraryCollectionLabel"))
        EXPECT_EQ(text(row[0]).size(), 36u);

    // Counters run on from 10: the set 11, the collection 12 and its two members 13 and 14, then 15.
    EXPECT_EQ(
        rows("SELECT collection, changeCounter FROM AgLibraryCollectionChangeCounter ORDER BY changeCounter"),
        (Rows{{V(setId), V(11)}, {V(albumId), V(12)}, {V(orangeId), V(15)}}));
    // The member without a row takes no place, so the positions run 0 and 1 with no gap, and it
    // uses up no counter value either.
    EXPECT_EQ(
        rows(
            "SELECT i.image, i.pick, i.positionInCollection, c.changeCounter FROM AgLibraryCollectionImage i "
            "JOIN AgLibraryCollectionImageChangeCounter c ON c.collectionImage = i.id_local "
            "WHERE i.collection = ? ORDER BY i.positionInCollection",
            {albumId}),
        (Rows{{V(a), V(0), V(0), V(13)}, {V(c), V(0), V(1), V(14)}}));
    // The context keeps the last value used: ten at the start plus five changes.
    EXPECT_EQ(context->changeCount(), 15);
    EXPECT_TRUE(logged("Unexpectedly found no local-id for version in coordinator for id vb when creating "
                       "collection Paris [ID:album]"));

    // The reader finds the collection in its set with its members in order.
    const auto sets = lightroom_reader::readCollectionSets(*db);
    // The reader identifies a set by its row id written as text, not by the uuid it had in the
    // source.
    ASSERT_EQ(sets.count(std::to_string(setId)), 1u);
    EXPECT_EQ(sets.at(std::to_string(setId))->name(), "Trips");
    std::vector<std::shared_ptr<LightroomAlbumDefinition>> albums;
    lightroom_reader::collectAlbums(*db, albums);
    const auto paris =
        std::find_if(albums.begin(), albums.end(), [](const auto& a) { return a->name() == "Paris"; });
    ASSERT_NE(paris, albums.end());
    EXPECT_EQ((*paris)->parentUuid(), std::to_string(setId));
    // Members come back under the id_global of their image rows, in the order of the positions.
    EXPECT_EQ((*paris)->versionUuids(), (std::vector<std::string>{imageGlobal("va"), imageGlobal("vc")}));

    // The set adds to neither count. A collection adds to exactly one of them, chosen by the last
    // argument of its task.
    EXPECT_EQ(setTask->result->albumIncrement(), 0);
    EXPECT_EQ(setTask->result->extraAlbumIncrement(), 0);
    EXPECT_EQ(albumTask->result->albumIncrement(), 1);
    EXPECT_EQ(albumTask->result->extraAlbumIncrement(), 0);
    EXPECT_EQ(extraTask->result->albumIncrement(), 0);
    EXPECT_EQ(extraTask->result->extraAlbumIncrement(), 1);
    expectInvariants();
}

TEST_F(LightroomWriterRows, anOlderCatalogGetsNoCollectionLabels) {
    // Replaces the version 10 setup that SetUp made. From here on creator, coordinator and context
    // all belong to the older catalog.
    start(LRLibraryVersion::v8);
    const auto album =
        std::make_shared<LightroomAlbumDefinition>(nullptr, "album", "Green", PhotoColorTag::green);
    file<LRCollectionCreationTask>(*album, nullptr, false);
    run();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM AgLibraryCollection WHERE name = 'Green'"), (Rows{{V(1)}}));
    // The label table exists in this catalog but stays empty, even though green would have a label
    // in the newer version.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM AgLibraryCollectionLabel"), (Rows{{V(0)}}));
}

// The base is told "folder stack" for each fake. The kind that gets written does not follow this
// value; the task decides it from the roots of the members.
struct FakeStack : LightroomStackDefinition {
    FakeStack(std::vector<std::string> versions, bool expanded)
        : LightroomStackDefinition("s", LightroomStackType::FolderStack) {
        _versionUuids = std::move(versions);
        // Stored the other way round in the catalog: an expanded stack is written with collapsed
        // 0.
        isExpanded = expanded;
    }
};

// Four stacks, one for each way the roots can come out: one shared root, two roots, no known root
// and no members. Only the first becomes a folder stack. The others become collection stacks,
// which need a collection to live in, here "complex".
TEST_F(LightroomWriterRows, stacksTakeTheirKindFromTheRootsAndKeepOneDataRowEach) {
    auto& gen = generator();
    // This file and c lie in different folders, /Photos/2021 and /Photos, but below the same root.
    // The root counts, not the folder.
    const auto a = version("a", "/Photos/2021/a.jpg");
    version("b", "/Photos/2021/b.jpg", false);
    const auto c = version("c", "/Photos/c.jpg");
    const auto d = version("d", "/Other/d.jpg");
    // Without a path no root can be found, and the stack of this version falls back to a
    // collection stack.
    const auto e = version("e", std::nullopt);

    const auto complex = std::make_shared<LightroomAlbumDefinition>(
        std::make_shared<AdobeLREntity>(*gen.createEntity("complex", "__Collections__")), "complex",
        "Complex stacks", std::nullopt);
    // The stack tasks are given only the uuid "complex", so the collection has to be registered
    // before they run for them to find it and add their members.
    coordinator->registerAlbum(complex);

    const auto folderEntity = *gen.createEntity("stack1", "Stack");
    const auto collectionEntity = *gen.createEntity("stack2", "Stack");
    const auto unknownEntity = *gen.createEntity("stack3", "Stack");
    const auto emptyEntity = *gen.createEntity("stack4", "Stack");
    const auto folderStack = file<LRStackCreationTask>(
        folderEntity, std::make_shared<FakeStack>(std::vector<std::string>{"a", "b", "c"}, false), "complex");
    const auto collectionStack = file<LRStackCreationTask>(
        collectionEntity, std::make_shared<FakeStack>(std::vector<std::string>{"c", "ghost", "d"}, true),
        "complex");
    const auto unknownStack = file<LRStackCreationTask>(
        unknownEntity, std::make_shared<FakeStack>(std::vector<std::string>{"e"}, false), "complex");
    const auto emptyStack = file<LRStackCreationTask>(
        emptyEntity, std::make_shared<FakeStack>(std::vector<std::string>{}, false), "complex");
    // The complex-stacks collection runs after the stacks and so holds their members.
    file<LRCollectionCreationTask>(*complex, nullptr, true);
    run();

    // All three under /Photos: a folder stack; the second has no row, so 1 and 3 are written.
    EXPECT_EQ(rows("SELECT id_global, collapsed, text FROM AgLibraryFolderStack"),
              (Rows{{V(folderEntity.uuid), V(1), V("")}}));
    // Positions start at 1 and follow the source list. The version without a row leaves its number
    // unused, so the last member keeps 3. Each image row repeats the collapsed state of the stack.
    EXPECT_EQ(rows("SELECT image, position, collapsed FROM AgLibraryFolderStackImage ORDER BY position"),
              (Rows{{V(a), V(1), V(1)}, {V(c), V(3), V(1)}}));
    // The count is the number of member rows really written, two and not three, and the parent is
    // the first of them.
    EXPECT_EQ(rows("SELECT stack, stackCount, stackParent FROM AgLibraryFolderStackData"),
              (Rows{{V(folderEntity.id_local), V(2), V(a)}}));
    // The answer is a failure although the rows are in the catalog. The stack was written as far
    // as possible and counts as one stack.
    EXPECT_FALSE(folderStack->result->success());
    EXPECT_EQ(folderStack->result->failureReason(),
              "A folder stack could not be completed, probably because some of its versions are missing.");
    EXPECT_EQ(folderStack->result->stackIncrement(), 1);

    const auto complexId = complex->entity->id_local;
    // Two roots: a collection stack; "ghost" is unknown and takes no position.
    EXPECT_EQ(rows("SELECT stack, image, position, collapsed FROM AgLibraryCollectionStackImage "
                   "WHERE collection = ? ORDER BY stack, position",
                   {complexId}),
              (Rows{{V(collectionEntity.id_local), V(c), V(1), V(0)},
                    {V(collectionEntity.id_local), V(d), V(2), V(0)},
                    {V(unknownEntity.id_local), V(e), V(1), V(1)}}));
    // One data row per stack, also for the empty one, which has count 0 and a null parent because
    // no first member exists.
    EXPECT_EQ(
        rows("SELECT stack, stackCount, stackParent FROM AgLibraryCollectionStackData WHERE collection = ? "
             "ORDER BY stack",
             {complexId}),
        (Rows{{V(collectionEntity.id_local), V(2), V(c)},
              {V(unknownEntity.id_local), V(1), V(e)},
              {V(emptyEntity.id_local), V(0), V(nullptr)}}));
    EXPECT_EQ(
        collectionStack->result->failureReason(),
        "A collection stack could not be completed, probably because some of its versions are missing.");
    EXPECT_TRUE(unknownStack->result->success());
    // An empty stack is a success. Its result still carries the task's name with an empty reason,
    // so a name there does not by itself mean that something failed.
    EXPECT_TRUE(emptyStack->result->success());
    EXPECT_EQ(emptyStack->result->failedTaskName(), "LRStackCreationTask");
    EXPECT_EQ(emptyStack->result->failureReason(), "");

    // The reader reads both kinds back with their members in position order.
    std::map<std::string, std::shared_ptr<LightroomStackDefinition>> folderStacks, collectionStacks;
    lightroom_reader::readStacks(*db, LightroomStackDefinition::LightroomStackType::FolderStack,
                                 folderStacks);
    lightroom_reader::readStacks(*db, LightroomStackDefinition::LightroomStackType::CollectionStack,
                                 collectionStacks);
    ASSERT_EQ(folderStacks.size(), 1u);
    EXPECT_EQ(folderStacks.begin()->second->versionUuids(),
              (std::vector<std::string>{imageGlobal("a"), imageGlobal("c")}));
    // The order of the map's keys says nothing about the order of writing, so the member lists are
    // sorted before they are compared. The empty list sorts first.
    std::vector<std::vector<std::string>> members;
    for (const auto& [uuid, stack] : collectionStacks)
        members.push_back(stack->versionUuids());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::vector<std::string>>{
                           {}, {imageGlobal("c"), imageGlobal("d")}, {imageGlobal("e")}}));

    // The collection gathered the members of the collection stacks in the order those ran: c and
    // d, then e. The unknown "ghost" is left out, and so is the folder stack's a, since folder
    // stacks need no collection.
    EXPECT_EQ(complex->versionUuids(), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(
        rows("SELECT image FROM AgLibraryCollectionImage WHERE collection = ? ORDER BY positionInCollection",
             {complexId}),
        (Rows{{V(c)}, {V(d)}, {V(e)}}));
    expectInvariants();
}

// A session row, its link to an image and what the reader makes of it. The zone is fixed because
// the import date is stored with an offset.
TEST_F(LightroomWriterRows, importSessionsAndTheirImageLinks) {
    ScopedTimeZone zone("Europe/Berlin");
    const auto master = version("v1", "/Photos/a.jpg");
    // The link task looks up its image under the uuid it is given, so "m1" is registered as a
    // second name for the same image row.
    coordinator->registerRowId("m1", master);
    const auto session = generator().nextId();
    // The link tasks find the session under this name. Registration happens before any task runs,
    // so a name that was never registered is the only way to get no session.
    coordinator->registerRowId("S1", session);
    // Date counts from its own reference day, so the difference from the 1970 epoch is taken off
    // first. The moment is 12:22:10 UTC.
    const Date date = Date::sinceReferenceDate(1620044530.0 - Date::timeIntervalBetween1970AndReferenceDate);
    file<LRImportSessionCreationTask>(session, date, "S1");
    file<LRImportSessionReferenceTask>(generator().nextId(), "m1", "S1");
    // Written once: the pair is unique in Lightroom's catalogs.
    file<LRImportSessionReferenceTask>(generator().nextId(), "m1", "S1");
    const auto orphan = file<LRImportSessionReferenceTask>(generator().nextId(), "m1", "never registered");
    run();

    // The session's name is put together from the source catalog's type, Aperture in this fixture,
    // and the session's uuid.
    EXPECT_EQ(rows("SELECT id_local, imageCount, importDate, name FROM AgLibraryImport"),
              (Rows{{V(session), V(nullptr), V("2021-05-03T14:22:10+02:00"), V("Aperture Import S1")}}));
    // Two identical link tasks leave one row, and the link to the unregistered session leaves
    // none.
    EXPECT_EQ(rows("SELECT image, import FROM AgLibraryImportImage"), (Rows{{V(master), V(session)}}));
    std::vector<std::shared_ptr<LightroomImportDefinition>> sessions;
    lightroom_reader::collectImportSessions(*db, sessions);
    ASSERT_EQ(sessions.size(), 1u);
    // Reading the text back, offset included, must give the same instant, so the round trip does
    // not depend on the zone.
    EXPECT_EQ(sessions[0]->_importDate, date);
    // A missing session is only logged. The task still succeeds, so one lost session does not make
    // the import fail.
    EXPECT_TRUE(orphan->result->success());
    EXPECT_TRUE(logged("no row is registered for the session"));
    expectInvariants();
}

// The keyword tree is written first, then the faces that point at a person's keyword, then the
// links from images to keywords. The coordinator passes the results along: merge keys lead from a
// duplicate to the keyword that was kept, and "PersonId_" values lead from a name to its keyword
// id.
TEST_F(LightroomWriterRows, keywordTreeFacesAndKeywordLinks) {
    auto& gen = generator();
    const auto v1 = version("v1", "/Photos/a.jpg");
    const auto v2 = version("v2", "/Photos/b.jpg");
    // A second version of v1's master.
    const auto copy = std::make_shared<FakeVersion>("v1-copy", "m-v1");
    // The copy has to be in the reader's list as well as in the source, since run() reads the
    // source again from the reader and a master's face must reach both versions.
    reader->_versions.push_back(copy);
    addSourceVersion(*coordinator, copy);
    const auto copyId = gen.nextId();
    coordinator->registerRowId("v1-copy", copyId);
    coordinator->add(std::make_shared<SQLTask>("INSERT INTO Adobe_images (id_local,id_global) VALUES (?,?)",
                                               StatementArguments{copyId, randomUUIDString()}),
                     CoordinatorTaskType::coreTask);

    auto root = std::make_shared<CatalogKeywordTreeNode>();
    const auto rootId = gen.nextId();
    // The top of the tree has no name and no parent. It is written with null names, unlike an
    // unnamed keyword further down, which gets a placeholder.
    root->setValue(CatalogKeyword(rootId, randomUUIDString(), std::nullopt, std::nullopt, std::nullopt, false,
                                  std::nullopt));
    // Creates a keyword below its parent and registers its id under its uuid. Ids are drawn in the
    // order of the calls, so a parent has a smaller id than its children and the queries can sort
    // by id.
    auto node = [&](const std::shared_ptr<CatalogKeywordTreeNode>& parent, std::optional<std::string> name,
                    std::optional<CatalogKeywordType> type = std::nullopt) {
        auto child = std::make_shared<CatalogKeywordTreeNode>(
            CatalogKeyword(gen.nextId(), randomUUIDString(), std::move(name), parent->value()->id(),
                           std::nullopt, true, type));
        parent->addChild(child);
        coordinator->registerRowId(child->value()->uuid(), child->value()->id());
        return child;
    };
    const auto paris = node(root, "Paris");
    // A sibling that differs from Paris only in case. Both have the key of root plus "paris", so
    // the second is merged into the first.
    const auto parisUpper = node(root, "PARIS");
    // The same name one level down. Its parent differs and with it the key, so it stays a keyword
    // of its own.
    const auto nested = node(paris, "Paris", CatalogKeywordType::place);
    const auto unnamed = node(root, std::nullopt);
    const auto ann = node(root, "Ann", CatalogKeywordType::person);
    // The name the face task asks for when it looks for Ann's keyword. No such value exists for
    // Bob, which makes his face fail below.
    coordinator->setValue(CoordinatorDataKey<std::int64_t>("PersonId_Ann"), ann->value()->id());
    // Parents come before their children, because a child's genealogy is built on its parent's.
    for (const auto& n : {root, paris, parisUpper, nested, unnamed, ann})
        file<LRKeywordCreationTask>(n);
    const auto skipped = file<LRKeywordCreationTask>(std::make_shared<CatalogKeywordTreeNode>(std::nullopt));

    const auto person = std::make_shared<FakePerson>("Ann");
    // The four rotations of one region, on v2.
    const Rect rect(0.1, 0.2, 0.3, 0.4);
    // Filed in order of rotation, so the face rows sorted by id match the table of corners further
    // down.
    for (const auto rotation : {0, 90, 180, 270})
        file<LRDetectedFaceCreationTask>(std::make_shared<FakeFaceInVersion>("v2", rect, rotation), person);
    const auto inMaster =
        file<LRDetectedFaceCreationTask>(std::make_shared<FakeFaceInMaster>("m-v1"), person);
    // The person is known but there is no image. The task succeeds and writes nothing.
    const auto unplaced = file<LRDetectedFaceCreationTask>(std::make_shared<FakeUnplacedFace>(), person);
    // The person is looked up before the place of the face: this face has no image either, yet
    // here the task fails because Bob has no keyword.
    const auto nobody = file<LRDetectedFaceCreationTask>(std::make_shared<FakeUnplacedFace>(),
                                                         std::make_shared<FakePerson>("Bob"));
    const auto unknownMaster =
        file<LRDetectedFaceCreationTask>(std::make_shared<FakeFaceInMaster>("nope"), person);

    // PARIS is merged into Paris: linked once. An unregistered keyword is left out with a line.
    file<LRVirtualCopyKeywordsCreationTask>(
        std::vector<CatalogKeyword>{
            *paris->value(), *parisUpper->value(), *nested->value(),
            CatalogKeyword(999999, "nowhere", "Ghost", std::nullopt, std::nullopt, true, std::nullopt)},
        "v1");
    // The face keyword is also among the ids: linked once.
    file<LRVirtualCopyKeywordsFromIDCreationTask>(
        std::vector<std::int64_t>{ann->value()->id(), ann->value()->id()}, "v2");
    // The version has no registered row id, so there is no image to link to. The task logs this
    // and succeeds.
    const auto noVersion =
        file<LRVirtualCopyKeywordsFromIDCreationTask>(std::vector<std::int64_t>{rootId}, "gone");
    run();

    const auto parisId = paris->value()->id();
    // Six ids are asked for and five rows come back, since PARIS was merged and has no row. Only
    // the person type is written as a keyword type; the place keyword gets null like an ordinary
    // one.
    EXPECT_EQ(
        rows("SELECT id_local, genealogy, keywordType, lc_name, name, parent, imageCountCache "
             "FROM AgLibraryKeyword WHERE id_local IN (?,?,?,?,?,?) ORDER BY id_local",
             {rootId, parisId, parisUpper->value()->id(), nested->value()->id(), unnamed->value()->id(),
              ann->value()->id()}),
        (Rows{
            {V(rootId), V(genealogyPart(rootId)), V(nullptr), V(nullptr), V(nullptr), V(nullptr), V(nullptr)},
            {V(parisId), V(genealogyPart(rootId) + genealogyPart(parisId)), V(nullptr), V("paris"),
             V("Paris"), V(rootId), V(nullptr)},
            {V(nested->value()->id()),
             V(genealogyPart(rootId) + genealogyPart(parisId) + genealogyPart(nested->value()->id())),
             V(nullptr), V("paris"), V("Paris"), V(parisId), V(nullptr)},
            {V(unnamed->value()->id()), V(genealogyPart(rootId) + genealogyPart(unnamed->value()->id())),
             V(nullptr), V("???"), V("???"), V(rootId), V(nullptr)},
            {V(ann->value()->id()), V(genealogyPart(rootId) + genealogyPart(ann->value()->id())), V("person"),
             V("ann"), V("Ann"), V(rootId), V(nullptr)}}));
    // The merge key leads to the uuid of the first keyword that had it. Links meant for PARIS are
    // sent to Paris this way.
    EXPECT_EQ(coordinator->value(CoordinatorDataKey<std::string>("K" + std::to_string(rootId) + "|paris")),
              paris->value()->uuid());
    // A node without a keyword value gives no result at all, neither success nor failure.
    EXPECT_EQ(skipped->result, nullptr);

    // Corners per rotation: the region turned upright, y measured from the bottom.
    const auto faces =
        rows("SELECT orientation, imageOrientation, tl_x, tl_y, br_x, br_y, origination, regionType, "
             "touchCount, version FROM AgLibraryFace WHERE image = ? ORDER BY id_local",
             {v2});
    ASSERT_EQ(faces.size(), 4u);
    struct Corner {
        std::int64_t rotation;
        std::string code;
        double tlx, tly, brx, bry;
    };
    // The region spans x 0.1 to 0.4 and y 0.2 to 0.6 from the bottom. Unrotated, the top is 1 -
    // 0.6 = 0.4 and the bottom 1 - 0.2 = 0.8. At 90 the axes swap: x 0.2 to 0.6, y 0.1 to 0.4. At
    // 180 x is mirrored to 0.6 to 0.9 and y stays 0.2 to 0.6. At 270 both swapped ranges are
    // mirrored, giving x 0.4 to 0.8 and y 0.6 to 0.9.
    const std::vector<Corner> corners = {{0, "AB", 0.1, 0.4, 0.4, 0.8},
                                         {90, "BC", 0.2, 0.1, 0.6, 0.4},
                                         {180, "CD", 0.6, 0.2, 0.9, 0.6},
                                         {270, "DA", 0.4, 0.6, 0.8, 0.9}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& f = faces[i];
        EXPECT_EQ(f[0], V(corners[i].rotation));
        EXPECT_EQ(f[1], V(corners[i].code));
        // Sums such as 0.2 + 0.4 are not exact in binary, so the corners are compared with a
        // tolerance.
        EXPECT_NEAR(real(f[2]), corners[i].tlx, 1e-6) << corners[i].rotation;
        EXPECT_NEAR(real(f[3]), corners[i].tly, 1e-6) << corners[i].rotation;
        EXPECT_NEAR(real(f[4]), corners[i].brx, 1e-6) << corners[i].rotation;
        EXPECT_NEAR(real(f[5]), corners[i].bry, 1e-6) << corners[i].rotation;
        EXPECT_EQ((std::vector<V>{f[6], f[7], f[8], f[9]}), (std::vector<V>{V(1), V(1), V(0), V(0)}));
    }
    // A face on a master: face, data and link rows on each of its versions, six consecutive ids.
    const auto masterRows = rows("SELECT f.image, f.id_local, d.id_local, k.id_local, k.tag, k.userPick, "
                                 "k.userReject, k.keyFace, k.rankOrder FROM AgLibraryFace f "
                                 "JOIN AgLibraryFaceData d ON d.face = f.id_local "
                                 "JOIN AgLibraryKeywordFace k ON k.face = f.id_local "
                                 "WHERE f.image IN (?,?) ORDER BY f.id_local",
                                 {v1, copyId});
    ASSERT_EQ(masterRows.size(), 2u);
    const auto first = integer(masterRows[0][1]);
    for (std::size_t i = 0; i < 2; ++i) {
        // Each face takes three ids in a row, for the face, its data and its keyword link. If the
        // first face had id 50, it would use 50 to 52 and the second 53 to 55.
        const auto base = first + static_cast<std::int64_t>(3 * i);
        EXPECT_EQ(masterRows[i], (std::vector<V>{V(i == 0 ? v1 : copyId), V(base), V(base + 1), V(base + 2),
                                                 V(ann->value()->id()), V(1), V(0), V(nullptr), V(nullptr)}));
    }
    // The reader finds the person and all six regions.
    std::map<std::string, std::shared_ptr<LightroomFaceDefinition>> persons;
    lightroom_reader::readPersons(*db, persons);
    // Persons are keyed by the uuid of their keyword, not by the uuid of the source's person.
    ASSERT_EQ(persons.count(ann->value()->uuid()), 1u);
    // Four faces on v2 and one for each of the two versions of the master. The face without an
    // image adds none.
    EXPECT_EQ(lightroom_reader::readDetectedFaces(*db, *persons.at(ann->value()->uuid())).size(), 6u);
    EXPECT_EQ(lightroom_reader::readFacesForVersions(*db).at(imageGlobal("v2")).size(), 4u);
    EXPECT_TRUE(inMaster->result->success());
    EXPECT_TRUE(unplaced->result->success());
    EXPECT_EQ(nobody->result, nullptr);
    // An unknown master is an error, while a face with no place at all was a success.
    EXPECT_EQ(unknownMaster->result, nullptr);

    // Four keywords were given for v1 and two links result: PARIS falls together with Paris, and
    // Ghost is not registered. The nested Paris has its own row and therefore its own link.
    EXPECT_EQ(rows("SELECT tag FROM AgLibraryKeywordImage WHERE image = ? ORDER BY id_local", {v1}),
              (Rows{{V(parisId)}, {V(nested->value()->id())}}));
    EXPECT_EQ(rows("SELECT tag FROM AgLibraryKeywordImage WHERE image = ?", {v2}),
              (Rows{{V(ann->value()->id())}}));
    EXPECT_TRUE(logged("Could not find keyword Optional(\"Ghost\") ID:999999 in the coordinator"));
    EXPECT_TRUE(noVersion->result->success());
    EXPECT_TRUE(logged("Keywords could not be assigned to version gone"));
    expectInvariants();
}

// Runs the face task directly and not through the coordinator's runner, which only leaves a null
// result behind. Here the exception itself reaches the test, with its code and its text.
TEST_F(LightroomWriterRows, aFaceTaskSaysWhatItCouldNotFind) {
    version("v1", "/Photos/a.jpg");
    // The master exists, but the reader has no version list for it. The task reports this in the
    // same words as a master that does not exist.
    reader->mastersWithoutVersionList.insert("m-v1");
    // Any number will do as the keyword id: these tasks stop before they write a row that would
    // use it.
    coordinator->setValue(CoordinatorDataKey<std::int64_t>("PersonId_Ann"), std::int64_t{1});
    const auto person = std::make_shared<FakePerson>("Ann");
    const struct {
        std::shared_ptr<DetectedFace> face;
        std::shared_ptr<FaceDefinition> person;
        std::string reason;
    } cases[] = {
        {std::make_shared<FakeUnplacedFace>(), std::make_shared<FakePerson>("Bob"),
         "Could not find the keyword id of the face named `Bob`"},
        {std::make_shared<FakeFaceInVersion>("unknown", Rect(0, 0, 1, 1), 0), person,
         "Could not find the local id of version with uuid=unknown"},
        {std::make_shared<FakeFaceInMaster>("nope"), person, "Could not find the master with uuid=nope"},
        {std::make_shared<FakeFaceInMaster>("m-v1"), person, "Could not find the master with uuid=m-v1"},
    };
    for (const auto& c : cases) {
        LRDetectedFaceCreationTask task(c.face, c.person);
        try {
            lightroom_test::runTask(task, *std::make_unique<Database>(*creator->databaseURL()), *context,
                                    *coordinator);
            // Reached only if the task did not throw. Without this line a case that wrongly
            // succeeds would pass unnoticed.
            ADD_FAILURE() << c.reason;
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotFindObject);
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
}

// Files that stay where they are. Their root folder and library folder are derived from the path
// and declared the first time they are needed. The helper queues the tasks in the coordinator
// itself, so the number of core tasks shows what was declared.
TEST_F(LightroomWriterRows, referencedFilesFindTheirRootAndFolderOnce) {
    const auto pictures = folder.path() / "Pictures";
    std::filesystem::create_directories(pictures);
    // Makes the catalog a sibling of Pictures, which is why the relative path of that root comes
    // out as "../Pictures/".
    context->setCatalogRootPath((folder.path() / "Catalog").string());
    // The roots are given with and without a closing slash, and both forms must match. The source
    // is read again afterwards because the helpers take the roots from the coordinator's source.
    reader->rootFolderPaths = std::vector<std::string>{pictures.string(), "/Elsewhere/Photos", "/Other/"};
    ASSERT_TRUE(readSource(coordinator));
    // Pictures lies inside this volume and /Other does not, so only the first root gets a path
    // relative to the catalog.
    const auto volume = CatalogVolume::make(folder.path(), false);
    ASSERT_TRUE(volume);
    const auto p = pictures.string();

    // The relative folder of a file below its root.
    for (const auto& [path, expected] :
         std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {p + "/2021/Summer/a.jpg", "2021/Summer/"},
             {p + "/a.jpg", ""},
             {"/Other/x/b.jpg", "x/"},
             {"/Elsewhere/Photos2/a.jpg", std::nullopt},
             {std::nullopt, std::nullopt}})
        EXPECT_EQ(lightroom_folders::relativePath(path, *coordinator, false), expected)
            << path.value_or("nil");
    EXPECT_TRUE(logged("The master path is nil. Known root folders are ["));
    // "/Elsewhere/Photos2" begins with the same letters as the root "/Elsewhere/Photos" but is not
    // below it. Roots are matched by whole folder names, not by text prefix.
    EXPECT_TRUE(logged("Could not derive the root folder from the master path /Elsewhere/Photos2/a.jpg"));

    const auto entity = [&](const std::string& path) {
        // The entity returned identifies the library folder, not the file, so two files in one
        // folder give the same answer.
        return lightroom_folders::libraryFolderEntity(path, *volume, *coordinator, *creator, options, false,
                                                      false);
    };
    const auto first = entity(p + "/2021/a.jpg");
    const auto second = entity(p + "/2021/b.jpg");
    const auto direct = entity(p + "/c.jpg");
    const auto other = entity("/Other/2021/d.jpg");
    const auto offRoot = entity("/Nowhere/e.jpg");
    ASSERT_TRUE(first && direct && other);
    EXPECT_EQ(first, second);
    // The relative path "2021/" occurs below both roots. The root is part of the folder's
    // identity, otherwise files from /Other would land in Pictures.
    EXPECT_NE(first->id_local, other->id_local);
    EXPECT_FALSE(offRoot);
    EXPECT_TRUE(logged("There is no rootFolderPath for /Nowhere/e.jpg"));
    // The first file adds a root and a folder, the second nothing, the one directly in the root a
    // folder with an empty path, and the one in /Other again a root and a folder. The path outside
    // the roots adds nothing.
    EXPECT_EQ(coordinator->coreTasks().size(), 5u); // two roots, three folders
    run();

    EXPECT_EQ(
        rows("SELECT absolutePath, name, relativePathFromCatalog FROM AgLibraryRootFolder ORDER BY id_local"),
        (Rows{{V(p + "/"), V("Pictures"), V("../Pictures/")}, {V("/Other/"), V("Other"), V(nullptr)}}));
    EXPECT_EQ(rows("SELECT f.pathFromRoot, r.absolutePath FROM AgLibraryFolder f JOIN AgLibraryRootFolder r "
                   "ON r.id_local = f.rootFolder ORDER BY f.id_local"),
              (Rows{{V("2021/"), V(p + "/")}, {V(""), V(p + "/")}, {V("2021/"), V("/Other/")}}));
    expectInvariants();
}

// A photo to be copied. It supplies just what the folder layouts use: a capture date for the dated
// layout and a project name for the project layout.
struct FakeCopied : MasterCatalogObject {
    FakeCopied(std::string name, std::optional<Date> date, std::optional<std::string> project = std::nullopt)
        : name(std::move(name)), date(date), project(std::move(project)) {}
    std::string uuid() const override { return name; }
    std::optional<std::string> fileName() const override { return name; }
    std::optional<Date> captureDate() const override { return date; }
    std::optional<std::string> projectName() const override { return project; }
    std::string name;
    std::optional<Date> date;
    std::optional<std::string> project;
};

// For copied files the helper makes up the folders from the layout and collects the tasks for them
// itself. The tasks are inspected in its list first and filed in the coordinator only at the end.
TEST_F(LightroomWriterRows, copiedFilesDeclareEachNewFolderAndItsAncestorsOnce) {
    // Keeps the day in the folder names independent of the machine's zone.
    ScopedTimeZone zone("UTC");
    auto& gen = generator();
    const auto out = folder.path() / "out";
    const auto root = *gen.createEntity(out.string(), "MasterFolder");
    const auto rootFolder = *gen.createEntity("", "RootFolderOfOutput");
    // The output folder itself, with an empty relative path. The helper builds each new location
    // below the one it is handed.
    auto rootLocation =
        std::make_shared<ExportLocation>("", std::make_shared<AdobeLREntity>(rootFolder), false);
    TestDestination destination(out);
    LightroomFolderHelper helper(root, destination.folder(out), creator->entityGenerator(),
                                 FolderLayoutType::YearMonthDay);

    // 2021-05-03 12:00 UTC, twice, then 2021-05-04.
    const Date day = Date::sinceReferenceDate(1620043200.0 - Date::timeIntervalBetween1970AndReferenceDate);
    const auto first = helper.location(FakeCopied("a.jpg", day), rootLocation);
    ASSERT_TRUE(first);
    // Month and day are written without a leading zero.
    EXPECT_EQ(first->relativePath, "2021/5/3");
    EXPECT_EQ(helper.folderPath(first)->path(), out / "2021/5/3");
    const auto declared = [&] {
        std::vector<std::optional<std::string>> paths;
        for (const auto& task : helper.tasks())
            if (const auto* folderTask = dynamic_cast<const LRDeclareLibraryFolderTask*>(task.get()))
                paths.push_back(folderTask->pathFromRoot);
        return paths;
    };
    // The new folder is declared first, then its ancestors from the top down. This order is
    // harmless for the rows, since a folder row refers to its root and not to its parent folder.
    EXPECT_EQ(declared(), (std::vector<std::optional<std::string>>{"2021/5/3/", "2021/", "2021/5/"}));
    // Three declarations and one task that makes the folder on disk. The deepest folder is enough
    // there, so its ancestors have no such task.
    ASSERT_EQ(helper.tasks().size(), 4u);
    const auto* create = dynamic_cast<const FileKitCreateFolderTask*>(helper.tasks().back().get());
    ASSERT_TRUE(create);
    EXPECT_EQ(create->folder.path(), out / "2021/5/3");

    helper.location(FakeCopied("b.jpg", day), rootLocation);
    // The second file of the same day finds its folder already declared.
    EXPECT_EQ(helper.tasks().size(), 4u);
    const auto next = helper.location(
        FakeCopied("c.jpg", Date::sinceReferenceDate(day.timeIntervalSinceReferenceDate() + 86400)),
        rootLocation);
    EXPECT_EQ(next->relativePath, "2021/5/4");
    EXPECT_EQ(declared().back(), "2021/5/4/");
    // The next day shares the year and the month, so only the day is new: one declaration and one
    // folder to create.
    EXPECT_EQ(helper.tasks().size(), 6u);
    // No location gives no path, while the root location with its empty path gives the output
    // folder itself.
    EXPECT_EQ(helper.folderPath(nullptr), std::nullopt);
    EXPECT_EQ(helper.folderPath(rootLocation)->path(), out);

    // The rows: file the helper's tasks after the root, as the export does.
    coordinator->add(LRDeclareRootFolderTask(root.id_local, root.uuid, out.string(), false),
                     CoordinatorTaskType::coreTask);
    // Only tasks for the database are filed. The ones that create folders on disk are of another
    // kind and play no part in the rows.
    for (const auto& task : helper.tasks())
        if (std::dynamic_pointer_cast<GRDBDatabaseCoordinatorTask>(task))
            coordinator->add(task, CoordinatorTaskType::coreTask);
    run();
    EXPECT_EQ(rows("SELECT pathFromRoot FROM AgLibraryFolder WHERE rootFolder = ? ORDER BY id_local",
                   {root.id_local}),
              (Rows{{V("2021/5/3/")}, {V("2021/")}, {V("2021/5/")}, {V("2021/5/4/")}}));
    expectInvariants();
}

// With the project layout the folder name comes from user text, which may hold separators, parent
// references or more bytes than a name may have. Each such name must become a single usable folder
// below the output.
TEST_F(LightroomWriterRows, hostileFolderNamesStayInsideTheOutputFolder) {
    const auto out = folder.path() / "out";
    const auto root = *generator().createEntity(out.string(), "MasterFolder");
    auto rootLocation = std::make_shared<ExportLocation>("", nullptr, false);
    TestDestination destination(out);
    LightroomFolderHelper helper(root, destination.folder(out), creator->entityGenerator(),
                                 FolderLayoutType::Project);
    // Longer than a single path component may be, so the helper has to shorten it.
    const std::string longName(300, 'n');
    for (const auto& project : {std::string("../../x"), std::string("a/b"), longName, std::string("..")}) {
        const auto location = helper.location(FakeCopied("a.jpg", std::nullopt, project), rootLocation);
        ASSERT_TRUE(location) << project;
        const auto path = helper.folderPath(location);
        ASSERT_TRUE(path) << project;
        EXPECT_TRUE(isPathInside(path->path(), out)) << path->path();
        // Being inside is not enough: a name like ".." must not turn into the output folder itself
        // either.
        EXPECT_NE(path->path(), out) << project;
        EXPECT_LE(path->path().filename().string().size(), maximumComponentBytes);
        EXPECT_NE(path->path().filename().string().front(), '.') << "no folder the desktops hide";
    }
    // The paths were checked as computed for the caller. Here the same is checked for the folders
    // that the tasks would really create.
    for (const auto& task : helper.tasks()) {
        if (const auto* create = dynamic_cast<const FileKitCreateFolderTask*>(task.get())) {
            EXPECT_TRUE(isPathInside(create->folder.path(), out)) << create->folder.path();
        }
    }

    // One report for each of the four names, as none of them could be used unchanged.
    EXPECT_EQ(helper.renamedFolders().size(), 4u);

    // A location whose path would climb out is joined component by component, and reported.
    const auto climbing = helper.folderPath(std::make_shared<ExportLocation>("../../etc"));
    ASSERT_TRUE(climbing);
    // Each ".." is replaced by "_" and still counts as a folder, so "../../etc" ends two levels
    // below the output, not two above it.
    EXPECT_EQ(climbing->path(), out / "_" / "_" / "etc");
    ASSERT_FALSE(helper.renamedFolders().empty());
    // The report contains the path as it was asked for, so the user can recognise it.
    EXPECT_NE(helper.renamedFolders().back().find("../../etc"), std::string::npos);
}

// The complete round trip: folders, a file, an image and a small keyword tree are written and then
// opened with the real reader. It shows that the rows fit together, while the other tests look at
// them table by table.
TEST_F(LightroomWriterRows, theReaderFindsTheWrittenFilesInTheirFoldersAndTheKeywordTree) {
    auto& gen = generator();
    const auto root = *gen.createEntity("/Photos/", "MasterFolder");
    const auto year =
        *gen.createEntity("2021/&&" + std::to_string(root.id_local), "LibraryFolderForRefFiles");
    const auto fileEntity = *gen.createEntity("MasterFile" + std::to_string(year.id_local) + "a.jpg");
    file<LRDeclareRootFolderTask>(root.id_local, root.uuid, "/Photos", false);
    file<LRDeclareLibraryFolderTask>(year.id_local, year.uuid, "2021/", root.id_local);
    file<LRLibraryFileCreationTask>(fileEntity, "a.jpg", year.id_local, std::nullopt, "a.jpg");
    const auto image = gen.nextId();
    // The keyword task finds the image under the name "v". No source version stands behind it,
    // only this registration.
    coordinator->registerRowId("v", image);
    // The fixture writes the image row itself and points rootFile at the file. Through that id the
    // reader gets from the image to its file, folder and root.
    coordinator->add(std::make_shared<SQLTask>(
                         "INSERT INTO Adobe_images (id_local,id_global,rootFile,fileFormat,captureTime) "
                         "VALUES (?,?,?,'JPG','2021-05-03T12:00:00')",
                         StatementArguments{image, imageGlobal("v"), fileEntity.id_local}),
                     CoordinatorTaskType::coreTask);

    auto top = std::make_shared<CatalogKeywordTreeNode>();
    top->setValue(CatalogKeyword(gen.nextId(), randomUUIDString(), std::nullopt, std::nullopt, std::nullopt,
                                 false, std::nullopt));
    auto place = std::make_shared<CatalogKeywordTreeNode>(CatalogKeyword(
        gen.nextId(), randomUUIDString(), "Paris", top->value()->id(), std::nullopt, true, std::nullopt));
    top->addChild(place);
    auto street = std::make_shared<CatalogKeywordTreeNode>(CatalogKeyword(
        gen.nextId(), randomUUIDString(), "Rue", place->value()->id(), std::nullopt, true, std::nullopt));
    place->addChild(street);
    for (const auto& n : {top, place, street})
        file<LRKeywordCreationTask>(n);
    // Points the catalog's variable for the root keyword at the tree written here, since the
    // keyword tasks only write keywords. The value is bound as a floating point number.
    coordinator->add(std::make_shared<SQLTask>("UPDATE Adobe_variablesTable SET value = ? WHERE name = "
                                               "'AgLibraryKeyword_rootTagID'",
                                               StatementArguments{static_cast<double>(top->value()->id())}),
                     CoordinatorTaskType::coreTask);
    file<LRVirtualCopyKeywordsFromIDCreationTask>(std::vector<std::int64_t>{street->value()->id()}, "v");
    run();
    // Closes the test's own connection before the reader opens the same file.
    db.reset();

    const auto reader = lightroom_test::makeReader(*creator->databaseURL());
    ASSERT_TRUE(reader && reader->Load());
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    // The path is joined from three tables: "/Photos/" from the root, "2021/" from the folder and
    // "a.jpg" from the file. The root was declared without a closing slash, which the root task
    // adds.
    EXPECT_EQ(masters[0]->masterPath(), "/Photos/2021/a.jpg");
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    const auto keywords = reader->keywords(*versions[0]);
    ASSERT_TRUE(keywords);
    // Only the linked keyword is reported. Its parent Paris is not added to the photo.
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ((*keywords)[0].name(), "Rue");
    const auto manager = reader->keywordManager();
    ASSERT_TRUE(manager);
    const auto rue = manager->keyword(street->value()->id());
    ASSERT_TRUE(rue);
    // The parent is found by row id, which shows that the tree and not just the names survived.
    EXPECT_EQ(rue->parent(), place->value()->id());
    EXPECT_EQ(manager->keyword(place->value()->id())->name(), "Paris");
}

// The sidecar goes into the place its master's copy took for it under the copy's stem, and only there:
// nothing for a copy that was not made, nothing through a link.
TEST(LightroomMasterSidecar, carriesTheOwnVersionIntoThePlaceItsCopyTook) {
    // Stands in for the component that produces the metadata, so the sidecar's text names the
    // version it was made from.
    auto factory = std::make_shared<FakeMetaContainerFactory>();
    setMetaContainerFactory(factory);
    // The factory is global, so it is reset when the test leaves, also when an ASSERT returns
    // early.
    struct Restore {
        ~Restore() { setMetaContainerFactory(nullptr); }
    } restore;
    TestFolder folder;
    auto reader = std::make_shared<FakeFullReader>();
    for (const char* uuid : {"M", "failed", "linked"})
        reader->_masters.push_back(std::make_shared<FakeMaster>(uuid, std::string(uuid) + ".CR2"));
    // The virtual copy comes first in the reader's list.
    reader->_versions.push_back(std::make_shared<FakeVersion>("copy", "M", false));
    // The last argument marks the master's own version. Its metadata belongs in the sidecar,
    // although the virtual copy comes first in the list.
    reader->_versions.push_back(std::make_shared<FakeVersion>("own", "M", true));
    auto coordinator = ConversionCoordinator::make(reader, nullptr);
    // Has to come before the decision about the written photos, which works on the source read
    // here.
    ASSERT_TRUE(readSource(coordinator));
    coordinator->setWritten(WrittenPhotos::decide(
        coordinator->source(), LightroomCatalogCreatorOptions::make("Out", LRLibraryVersion::v10, "/tmp"),
        {}));
    // Looks the photo up anew on each call, so the tests and the task share one entry and a copy
    // noted in it is seen by the task.
    const auto photo = [&](const char* uuid) {
        return coordinator->written().find(*coordinator->source().master(uuid));
    };
    LRTaskContext context(CatalogType::Aperture, LRLibraryVersion::v10,
                          std::make_shared<AdobeLREntityGenerator>(0), folder.path().string(), 0, false);
    // A file that cannot be opened gives an empty text, so comparing with real content also proves
    // that the file exists.
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    // What a copy made, with the sidecar's place it reserved beside it (empty, the run's).
    TestDestination destination(folder.path());
    // Records a finished copy for a photo: the name it took, its place, and the place kept for its
    // sidecar. The sidecar's folder and name are stored apart, so the file can be created relative
    // to a folder.
    const auto copied = [&](const char* uuid, const std::string& name, const std::filesystem::path& sidecar) {
        PhotoCopy copy;
        copy.plannedName = name;
        copy.place = DestinationPlace{destination.destination->root(), name};
        copy.sidecar =
            DestinationPlace{destination.folder(sidecar.parent_path()), sidecar.filename().string()};
        coordinator->written().noteCopy(*photo(uuid), std::move(copy));
    };
    // The name follows the copy, which was renamed to "IMG_00011", and not the master's own
    // "M.CR2".
    const auto place = folder.path() / "IMG_00011.xmp";
    {
        // Reserves the sidecar's name on disk with an empty file made under the run's claim. The
        // task must fill this file and not take it for someone else's.
        const FileDescriptor held(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_FALSE(
            destination_files::writeNewFileAt(held.get(), "IMG_00011.xmp", "", destination.claim.get()));
    }
    copied("M", "IMG_00011.CR2", place);
    EXPECT_TRUE(LRMasterXmpFileCreationTask("M", photo("M")).run(context, *coordinator)->success());
    // The reserved file now has content, and it comes from the version "own" and not from "copy".
    EXPECT_EQ(read(place), "<xmp entity='own'/>");

    // A copy that failed gets no sidecar.
    PhotoCopy failed;
    // Only the planned name is set. With no place recorded, the task can tell that the copy was
    // not made.
    failed.plannedName = "failed.CR2";
    coordinator->written().noteCopy(*photo("failed"), std::move(failed));
    // Nothing to write is a success, since the failed copy is not this task's error.
    EXPECT_TRUE(LRMasterXmpFileCreationTask("failed", photo("failed")).run(context, *coordinator)->success());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "failed.xmp"));

    // A link at the sidecar's place is not followed.
    const auto outside = folder.makeFile("outside.txt", "keep");
    const auto link = folder.path() / "linked.xmp";
    // The link has exactly the name the sidecar would get and points to a file outside the copy's
    // control.
    std::filesystem::create_symlink(outside, link);
    copied("linked", "linked.CR2", link);
    // The task refuses and throws instead of choosing another name, because the sidecar has to sit
    // beside its copy under the copy's stem.
    EXPECT_THROW(LRMasterXmpFileCreationTask("linked", photo("linked")).run(context, *coordinator),
                 CatalogCreatorError);
    // Writing through the link would have replaced this text.
    EXPECT_EQ(read(outside), "keep");
}

} // namespace
} // namespace quor

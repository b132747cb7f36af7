// The Lightroom export run: the writer's collections and sets, import sessions, the keyword tree with
// the people of the source, the album walk, the final variables, the usage notes and cancellation,
// checked on the catalog each run writes.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/Error.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Stands in for a person of the source, with a fixed uuid and an optional name. The name can be
// absent because the interface allows it. KeywordPerson derives from this type to notice when
// name() is read, so name() has to stay the only way to the value.
struct Person : public FaceDefinition {
    std::string _uuid;
    std::optional<std::string> _name;
    Person(std::string uuid, std::optional<std::string> name)
        : _uuid(std::move(uuid)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }
};

struct Session : public ImportSessionDefinition {
    std::string _uuid;
    explicit Session(std::string uuid) : _uuid(std::move(uuid)) {}
    std::string uuid() const override { return _uuid; }
    // Each session reports the same moment, so two sessions differ only by uuid, and a check on
    // their rows cannot lean on the date.
    std::optional<Date> importDate() const override { return Date::sinceReferenceDate(700'000'000.0); }
};

// A source with keywords, persons and, when asked, import sessions.
class ExportReader : public FolderReader, public virtual HasKeywords, public virtual HasFaces {
public:
    std::shared_ptr<KeywordManager> manager = std::make_shared<KeywordManager>();
    Faces persons;
    // Empty unless a test sets it. The folders test points it at the source folder so that
    // referenced videos have a root of their own to be filed under.
    std::optional<std::vector<std::string>> videoRoots;

    std::optional<std::vector<std::string>> videoRootFolderPaths() override { return videoRoots; }

    std::shared_ptr<KeywordManager> keywordManager() override { return manager; }
    // No photo carries a keyword of its own. Whatever keyword rows a run writes therefore come
    // from the manager's tree and from the persons, not from the photos.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition&) override {
        return std::nullopt;
    }
    Faces faces() override { return persons; }
    // Linear search by uuid. The first match wins, and an unknown uuid gives null.
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) override {
        for (const auto& person : persons) {
            if (person->uuid() == uuid)
                return person;
        }
        return nullptr;
    }
};

// The difference to ExportReader is the interface itself: one source cannot have sessions at all,
// the other can and may still hold an empty list. The import session test relies on these being
// two separate cases.
class SessionsReader : public ExportReader, public virtual HasImportSessions {
public:
    ImportSessions sessions;
    ImportSessions importSessions() override { return sessions; }
    // The sessions hold no masters, so a test can count session rows without adding photos.
    HasMasters::Masters mastersInImportSession(const ImportSessionDefinition*) override { return {}; }
};

// The uuid is derived from the id, so keyword 3 is "kw-3", which is how the tests later ask the
// coordinator for its row. The parent is the id of another source keyword, not a row id; row ids
// are given out during the export.
CatalogKeyword keyword(std::int64_t id, std::string name, std::optional<std::int64_t> parent = std::nullopt) {
    return CatalogKeyword(id, "kw-" + std::to_string(id), std::move(name), parent, std::nullopt, true,
                          CatalogKeywordType::place);
}

// Collects what one export handed to its callbacks. Result and error are independent: a cancelled
// or failed run sets both, while a successful one sets the result and completed. A test should
// check the combination it expects rather than just one of them.
struct Outcome {
    std::optional<CatalogCreatorResult> result;
    std::vector<CatalogCreationState> states;
    std::exception_ptr error;
    bool completed = false;

    // True if some recorded state carries a main progress of exactly 1.0; states without a main
    // progress are passed over. The comparison is exact on purpose, as a value just below 1.0 is
    // still a run under way. It does not say that the state was the last one.
    bool endPublished() const {
        for (const auto& state : states) {
            if (state.mainProgress && *state.mainProgress == 1.0)
                return true;
        }
        return false;
    }
};

// Holds one source and the writer and coordinator of the latest run. A test fills the reader,
// calls run(), then queries the written catalog through texts() and number(). Several runs in one
// test are fine, since run() replaces the writer and the coordinator and keeps the reader.
class LightroomExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is global to the process. Emptying it here keeps message texts compared in the
        // tests independent of a table set elsewhere.
        setLocalizationTable({});
        // Work posted to the main executor waits until drain() is called, so the test decides when
        // it runs and needs no event loop.
        executor = std::make_shared<ManualExecutor>();
        setMainExecutor(executor);
        reader = std::make_shared<ExportReader>();
    }
    // The main executor is global as well. Without this, later tests would go on posting into the
    // executor of a fixture that is gone.
    void TearDown() override { setMainExecutor(nullptr); }

    // Defaults shared by the tests: a catalog named "Trip" in the Out folder, with the model
    // option off. Tests change the returned copy; settings particular to Lightroom are reached
    // through familyOptions.
    CatalogCreatorOptions options(LRLibraryVersion version = LRLibraryVersion::v10) const {
        auto o = LightroomCatalogCreatorOptions::make("Trip", version, (folder.path() / "Out").string());
        o.adjustDevelopSettingsUsingML = false;
        return o;
    }

    // Each run writes into a fresh output folder.
    Outcome run(const CatalogCreatorOptions& o, std::function<void()> beforeExport = {}) {
        // The previous run's objects are let go before their output folder is deleted, the
        // coordinator ahead of the creator it was made with. After this point nothing of an
        // earlier run can be queried any more.
        coordinator.reset();
        creator.reset();
        fs::remove_all(folder.path() / "Out");
        creator = LightroomCatalogCreator::create(&o);
        coordinator = ConversionCoordinator::make(reader, creator);
        bool prepared = false;
        std::string failure;

        // The flag is checked right after subscribing, without a drain in between, so the
        // preparation is expected to finish inside this call. A failed preparation is reported
        // with its text, but the export is still started.
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {},
                                         [&](std::exception_ptr e) { failure = describe(e); },
                                         [&] { prepared = true; });
        EXPECT_TRUE(prepared) << failure;
        // The gap between preparation and export. The source has been read by now, so a test can
        // cancel, arm a hook or replace a file on disk here and hit the export alone.
        if (beforeExport)
            beforeExport();
        Outcome outcome;
        creator->doExport(
            *coordinator, [&](const CatalogCreatorResult& r) { outcome.result = r; },
            Observer<CatalogCreationState>(
                [&](const CatalogCreationState& s) {
                    // Recorded before onState is called, so a state is kept even when the hook
                    // throws or cancels from inside the callback.
                    outcome.states.push_back(s);
                    if (onState)
                        onState(s);
                },
                [&](std::exception_ptr e) { outcome.error = e; }, [&] { outcome.completed = true; }));
        // The callbacks hold references to the local outcome, so the queued work has to run before
        // it is returned.
        executor->drain();
        return outcome;
    }

    // Opens a new read-only connection to the catalog of the latest run, so looking at it cannot
    // change it. It needs a run that set the database URL and left the file in place; after a
    // cancelled or failed run there is no file to open.
    std::unique_ptr<Database> catalog() const {
        Configuration configuration;
        configuration.readonly = true;
        return std::make_unique<Database>(*creator->databaseURL(), configuration);
    }
    // Collects the first column of each row. Being a set, it folds duplicates together: two file
    // rows with the same original name give one entry. Use COUNT(*) through number() where the
    // number of rows matters.
    std::set<std::string> texts(const std::string& sql) const {
        std::set<std::string> found;
        auto db = catalog();
        db->forEachRow(sql, {}, [&](const Row& row) {
            found.insert(row.get<std::string>(0));
            return true;
        });
        return found;
    }
    double number(const std::string& sql) const {
        // Stays -1 if the query returns no row, which sets a missing variable apart from one filed
        // as 0. Only the first row is read, as the callback returns false to stop.
        double value = -1;
        auto db = catalog();
        db->forEachRow(sql, {}, [&](const Row& row) {
            value = row.get<double>(0);
            return false;
        });
        return value;
    }
    // In the order they run: the core tasks, then the post-file tasks (the identifier counter, last).
    std::vector<std::string> variablesFiled() const {
        std::vector<std::string> names;
        for (const auto* tasks : {&coordinator->coreTasks(), &coordinator->postFileTasks()}) {
            for (const auto& task : *tasks) {
                // Tasks of other kinds are skipped. Names keep the order of the task lists and are
                // not made unique, so a test can count how often a variable was filed and see
                // which came last.
                if (const auto* variable = dynamic_cast<const LRUpdateAdobeVariableTask*>(task.get()))
                    names.push_back(variable->variableName);
            }
        }
        return names;
    }

    // Declared before the creator and the coordinator, so it is destroyed after them, and the
    // folder object outlives whatever still refers to files in it.
    TestFolder folder;
    // Sees every state the export publishes, after it was recorded.
    std::function<void(const CatalogCreationState&)> onState;
    std::shared_ptr<ManualExecutor> executor;
    // Tests may replace it before a run; run() takes whichever reader is set at that moment. The
    // static type is the plain reader, so a test that needs the sessions of a SessionsReader keeps
    // its own pointer to it.
    std::shared_ptr<ExportReader> reader;
    // Kept after the run, because the catalog's path and the names of the collections are read
    // from it. Both belong to the latest run, so expected values must be built after run(), not
    // before.
    std::shared_ptr<LightroomCatalogCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
};

// The systemOnly condition leaves out the collections the catalog keeps for the application
// itself, so the counts below cover just those a user would see.
static const std::string kCollections = "SELECT name FROM AgLibraryCollection WHERE creationId = "
                                        "'com.adobe.ag.library.collection' AND systemOnly = 0";
static const std::string kSets =
    "SELECT name FROM AgLibraryCollection WHERE creationId = 'com.adobe.ag.library.group'";

TEST_F(LightroomExport, theWritersCollectionsFollowTheVideoAndPreviewOptions) {
    struct Case {
        bool ignoreVideos;
        PreviewImportType previews;
        std::size_t collections;
        std::size_t issues;
    };
    // Five collections are there in any case; reading videos adds one and exporting previews adds
    // another. So the cases give 5, then 5 + 1 + 1 = 7, then 5 + 1 = 6, and the structure issues
    // are one fewer each time: 4, 6 and 5.
    for (const Case c :
         {Case{true, PreviewImportType::Never, 5, 4}, Case{false, PreviewImportType::Always, 7, 6},
          Case{false, PreviewImportType::Never, 6, 5}}) {
        // The collection count differs in each case, so it is enough to name the failing one.
        SCOPED_TRACE(c.collections);
        auto o = options();
        o.ignoreVideos = c.ignoreVideos;
        o.previewImportType = c.previews;
        const Outcome outcome = run(o);
        ASSERT_TRUE(outcome.completed);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(coordinator->albumUuids().size(), c.collections);
        EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::catalogStructure).second,
                  c.issues);
        const auto written = texts(kCollections);
        // The texts come as a set, so an equal size also shows that no two of the written
        // collections share a name.
        EXPECT_EQ(written.size(), c.collections);
        EXPECT_TRUE(written.count(creator->BRONTAVEL_IMPORT_COLLECTION));
        // Built with the label of Always in each case, so that the cases without previews check
        // the absence of the very name the other case writes.
        const std::string previews = creator->MIGRATED_PREVIEWS_COLLECTION + " (" +
                                     preview_import_type::localizedLabel(PreviewImportType::Always) + ")";
        EXPECT_EQ(written.count(previews), c.previews == PreviewImportType::Always ? 1u : 0u);
        EXPECT_EQ(texts(kSets), std::set<std::string>{creator->BRONTAVEL_COLLECTION_SET});
        // The helper returns a list of violations. Comparing it with an empty list, rather than
        // testing empty(), makes a failure print what is broken.
        EXPECT_EQ(lightroomCatalogInvariantViolations(*catalog()), std::vector<std::string>{});
    }
}

TEST_F(LightroomExport, albumAndProjectSetsFollowTheLayoutAndTheSource) {
    struct Case {
        LibraryStructureExportType layout;
        CatalogType source;
        bool separate;
        bool all;
    };
    // The first two cases share a layout and differ in the source: with the original layout,
    // Aperture gets the sets for all albums and all projects, Capture One gets neither. The third
    // case keeps Capture One and changes the layout, which brings the separate album and project
    // sets.
    for (const Case c :
         {Case{LibraryStructureExportType::SameAsOriginal, CatalogType::CaptureOne, false, false},
          Case{LibraryStructureExportType::SameAsOriginal, CatalogType::Aperture, false, true},
          Case{LibraryStructureExportType::SeparateAlbumsAndProjects, CatalogType::CaptureOne, true,
               false}}) {
        SCOPED_TRACE(static_cast<int>(c.source));
        reader->type = c.source;
        auto o = options();
        o.familyOptions<LightroomCatalogCreatorOptions>()->libraryStructureExportType = c.layout;
        ASSERT_TRUE(run(o).completed);
        // The writer's own set is expected in each layout. The names are read after run(), since
        // run() makes a new creator.
        std::set<std::string> expected{creator->BRONTAVEL_COLLECTION_SET};
        if (c.separate)
            expected.insert({creator->ALBUM_COLLECTION_SET, creator->PROJECTS_COLLECTION_SET});
        if (c.all)
            expected.insert({creator->ALL_ALBUMS_COLLECTION_SET, creator->ALL_PROJECTS_COLLECTION_SET});
        EXPECT_EQ(texts(kSets), expected);
        if (c.separate || c.all) {
            // The separate sets and the sets for all albums and projects are filed under the same
            // two keys. Code that looks up a parent for an album or project can thus use one key,
            // whichever layout was chosen.
            auto& generator = *creator->entityGenerator();
            EXPECT_TRUE(generator.lookupEntity("__BrontavelAlbums__", std::string("__CollectionSets__")));
            EXPECT_TRUE(generator.lookupEntity("__BrontavelProjects__", std::string("__CollectionSets__")));
        }
    }
}

TEST_F(LightroomExport, albumsGoIntoTheirSetOrAtTheTop) {
    reader->_albums = {std::make_shared<FakeOrganizable>("a1", std::nullopt, "Holidays"),
                       std::make_shared<FakeOrganizable>("a2", std::nullopt, "Family")};
    // The summary count is set to agree with the two albums in the list.
    reader->info.albumCount = 2;
    auto o = options();
    o.familyOptions<LightroomCatalogCreatorOptions>()->libraryStructureExportType =
        LibraryStructureExportType::SeparateAlbumsAndProjects;
    ASSERT_TRUE(run(o).completed);
    auto db = catalog();
    std::set<std::string> inAlbumsSet;
    // The table is joined to itself: c is the album, p the row its parent column points to. Only
    // direct children of the album set are found, so an album filed one level deeper would be
    // missed and fail the comparison.
    db->forEachRow(
        "SELECT c.name FROM AgLibraryCollection c JOIN AgLibraryCollection p ON c.parent = p.id_local "
        "WHERE p.name = ?",
        {creator->ALBUM_COLLECTION_SET}, [&](const Row& row) {
            inAlbumsSet.insert(row.get<std::string>(0));
            return true;
        });
    EXPECT_EQ(inAlbumsSet, (std::set<std::string>{"Holidays", "Family"}));
    EXPECT_EQ(lightroomCatalogInvariantViolations(*db), std::vector<std::string>{});
}

TEST_F(LightroomExport, importSessionsAndTheirVariable) {
    // A source without sessions files no lastImportID; an empty list files 0; sessions file the last id.
    ASSERT_TRUE(run(options()).completed);
    auto filed = variablesFiled();
    EXPECT_EQ(std::count(filed.begin(), filed.end(), "lastImportID"), 0);

    // The local pointer keeps the sessions field within reach; the fixture sees the same object
    // through its base type.
    auto sessions = std::make_shared<SessionsReader>();
    reader = sessions;
    ASSERT_TRUE(run(options()).completed);
    filed = variablesFiled();
    EXPECT_EQ(std::count(filed.begin(), filed.end(), "lastImportID"), 1);
    // A 0 here means the row exists with that value, since number() would give -1 for a missing
    // one.
    EXPECT_EQ(number("SELECT value FROM Adobe_variablesTable WHERE name = 'lastImportID'"), 0.0);

    // The same reader is changed between two runs. This works because each run makes a new
    // coordinator, which prepares the source again.
    sessions->sessions = {std::make_shared<Session>("s1"), std::make_shared<Session>("s2")};
    ASSERT_TRUE(run(options()).completed);
    EXPECT_EQ(number("SELECT COUNT(*) FROM AgLibraryImport"), 2.0);
    EXPECT_EQ(number("SELECT value FROM Adobe_variablesTable WHERE name = 'lastImportID'"),
              number("SELECT MAX(id_local) FROM AgLibraryImport"));
}

TEST_F(LightroomExport, keywordsWithPeopleAndCaseEqualSiblings) {
    // Keywords 2 and 3 are siblings under Places that differ only in case, so they have to become
    // one row. Louvre names keyword 3 as its parent, the sibling that is merged away, so its
    // parent link must be moved to the kept row.
    reader->manager->add(keyword(1, "Places"));
    reader->manager->add(keyword(2, "Paris", 1));
    reader->manager->add(keyword(3, "paris", 1));
    reader->manager->add(keyword(4, "Louvre", 3));
    // Two persons differ only in case, and the third has the name of a place keyword. Anna and
    // anna share a keyword, while the person Paris keeps a row apart from the place Paris because
    // its type is different.
    reader->persons = {std::make_shared<Person>("p1", "Anna"), std::make_shared<Person>("p2", "anna"),
                       std::make_shared<Person>("p3", "Paris")};
    const Outcome outcome = run(options());
    ASSERT_TRUE(outcome.completed);

    auto db = catalog();
    EXPECT_EQ(lightroomCatalogInvariantViolations(*db), std::vector<std::string>{});
    // The two Paris siblings are one row, and the Louvre hangs under it.
    EXPECT_EQ(number("SELECT COUNT(*) FROM AgLibraryKeyword WHERE lc_name = 'paris' AND keywordType IS NULL"),
              1.0);
    EXPECT_EQ(
        number("SELECT COUNT(*) FROM AgLibraryKeyword k JOIN AgLibraryKeyword p ON k.parent = p.id_local "
               "WHERE k.name = 'Louvre' AND p.lc_name = 'paris'"),
        1.0);
    // Anna and anna share one person keyword, with the later person's uuid.
    EXPECT_EQ(texts("SELECT id_global FROM AgLibraryKeyword WHERE lc_name = 'anna'"),
              std::set<std::string>{"p2"});
    // The shared row takes the spelling of the later person as well as its uuid: "anna", not
    // "Anna".
    EXPECT_EQ(texts("SELECT name FROM AgLibraryKeyword WHERE keywordType = 'person'"),
              (std::set<std::string>{"anna", "Paris"}));
    // The person who has no keyword of its own is counted as not written, and its one row in the
    // report says why; the others have none.
    ASSERT_TRUE(outcome.result);
    // Three persons against two person keywords leave one without a keyword of its own.
    EXPECT_EQ(outcome.result->facesCount().lost, 1);
    std::vector<std::string> faceRows;
    std::stringstream report(outcome.result->csvReport());
    // The report is tab separated with one item to a line. Matching the tabs on both sides finds
    // the rows of kind Face and not a name that happens to contain the word.
    for (std::string line; std::getline(report, line);)
        if (line.find("\tFace\t") != std::string::npos)
            faceRows.push_back(line);
    // An assertion that stops the test, since the next check reads the first element.
    ASSERT_EQ(faceRows.size(), 1u) << outcome.result->csvReport();
    EXPECT_NE(
        faceRows[0].find("\tanna\tNot carried over: a person of its own, as another person has this name"),
        std::string::npos)
        << faceRows[0];
    // The root variable names the root row; the merged keyword's uuid finds the kept row.
    EXPECT_EQ(number("SELECT value FROM Adobe_variablesTable WHERE name = 'AgLibraryKeyword_rootTagID'"),
              number("SELECT id_local FROM AgLibraryKeyword WHERE parent IS NULL"));
    // Checked first, because two missing rows would compare equal on the next line and the merge
    // would look right without any row behind it.
    ASSERT_TRUE(coordinator->rowId("kw-2"));
    EXPECT_EQ(coordinator->rowId("kw-3"), coordinator->rowId("kw-2"));
    // The person keyword filed last under a name is the one the faces link to.
    const auto paris =
        coordinator->value(CoordinatorDataKey<std::int64_t>(lightroom_export::personKeywordKey("Paris")));
    // The faces reach their keyword through this stored value, so it has to hold the row id of the
    // person Paris and not that of the place with the same name.
    ASSERT_TRUE(paris);
    EXPECT_EQ(*paris,
              static_cast<std::int64_t>(number(
                  "SELECT id_local FROM AgLibraryKeyword WHERE keywordType = 'person' AND name = 'Paris'")));
}

TEST_F(LightroomExport, theCountersStandAboveEverythingWritten) {
    reader->manager->add(keyword(1, "Places"));
    reader->_albums = {std::make_shared<FakeOrganizable>("a1", std::nullopt, "Holidays")};
    ASSERT_TRUE(run(options()).completed);
    const auto filed = variablesFiled();
    ASSERT_FALSE(filed.empty());
    // The identifier counter has to be the last variable filed: its value must cover the ids drawn
    // by the tasks before it.
    EXPECT_EQ(filed.back(), "Adobe_entityIDCounter");
    // Takes the greatest row id over the listed tables. COALESCE turns the NULL that MAX gives on
    // an empty table into 0. The variables table is included, so the counter must also stand above
    // the rows of the variables, its own among them.
    double highest = 0;
    for (const char* table : {"AgLibraryKeyword", "AgLibraryCollection", "AgLibraryCollectionImage",
                              "Adobe_variablesTable", "AgLibraryRootFolder", "AgLibraryFolder"})
        highest = std::max(highest, number(std::string("SELECT COALESCE(MAX(id_local), 0) FROM ") + table));
    EXPECT_GT(number("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'"), highest);
    EXPECT_GE(number("SELECT value FROM Adobe_variablesTable WHERE name = 'LrMobileSyncChangeCounter'"),
              number("SELECT MAX(changeCounter) FROM AgLibraryCollectionChangeCounter"));
    EXPECT_GT(number("SELECT MAX(changeCounter) FROM AgLibraryCollectionChangeCounter"), 100.0);
    // Nothing but the catalog file stays beside the previews.
    EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-wal"));
    // SQLite keeps the -wal and -shm files beside a database in write-ahead mode while connections
    // are open. Their absence shows that the export's connections were closed and the log was
    // written back into the catalog.
    EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-shm"));
}

TEST_F(LightroomExport, usageNotesAndTheModelState) {
    for (const auto version : {LRLibraryVersion::v8, LRLibraryVersion::v10}) {
        auto o = options(version);
        // The option is turned on here although options() turns it off, so the test reaches the
        // state in which predictions were asked for and could not be made.
        o.adjustDevelopSettingsUsingML = true;
        const Outcome outcome = run(o);
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::catalogUsage).second, 2u);
        EXPECT_EQ(
            outcome.result->issueCount(CatalogCreatorIssueCategory::catalogContent,
                                       CatalogCreatorIssueSubCategory::missingDataInDestination(
                                           localized("CatalogCreator.Message.LR.MissingDataThumbnails"))),
            1u);
        // No model ships: the conversion says so instead of reporting predictions.
        EXPECT_EQ(outcome.result->stateOfML(), CatalogCreatorMLUsageState::disabledByCreator);
        EXPECT_TRUE(outcome.endPublished());
    }
    // The same decision asked for directly, without a run. With the option off the answer is Off;
    // with it on, even a Lightroom source gets disabledByCreator.
    auto o = options();
    o.adjustDevelopSettingsUsingML = false;
    EXPECT_EQ(lightroom_export::modelState(o, CatalogType::Aperture), CatalogCreatorMLUsageState::Off);
    o.adjustDevelopSettingsUsingML = true;
    EXPECT_EQ(lightroom_export::modelState(o, CatalogType::Lightroom),
              CatalogCreatorMLUsageState::disabledByCreator);
}

// Cancelled before anything was filed: the result is handed over and the stream still ends, so the
// conversion screen does not wait for an end that never comes.
TEST_F(LightroomExport, aCancelledExportHandsOverTheResultAndEndsTheStream) {
    bool cancelledCompletion = false;
    // The cancellation comes after the preparation and before doExport, so the export meets a
    // coordinator that is already cancelled. The completion handed to cancel() has to be called
    // too, or whoever cancelled would wait on.
    const Outcome outcome = run(options(), [&] { coordinator->cancel([&] { cancelledCompletion = true; }); });
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->isCancelled);
    EXPECT_TRUE(cancelledCompletion);
    const auto error = errorAs<CatalogCreatorError>(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), CatalogCreatorError::Code::cancelled);
    // A stream ends either by completion or by error. Cancellation takes the error way, so
    // completed must stay false.
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.endPublished());
    // The flag is down again once the cancellation was dealt with. Whether a run was cancelled has
    // to be read from its result.
    EXPECT_FALSE(coordinator->isCancelled());
    EXPECT_TRUE(coordinator->coreTasks().empty());
}

TEST_F(LightroomExport, withoutSourceSummaryOrGeneratorNothingRuns) {
    // Without a photo count there is no usable summary of the source. The export then ends with an
    // error ahead of any state or result, while the preparation in run() is still expected to
    // succeed.
    reader->info.photoCount.reset();
    const Outcome outcome = run(options());
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.states.empty());
}

TEST_F(LightroomExport, aMixedSourceBecomesACatalogThatKeepsItsInvariants) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    // A raw and JPEG pair, a PDF, referenced masters missing on a mounted and on an unmounted volume,
    // a virtual copy, a video and two "IMG_0001.JPG" stored under other names in two folders.
    auto add = [&](const std::string& uuid, const std::string& relative, const std::string& content) {
        // Adds a real file, its master and the version that stands for that master, "v-" plus the
        // uuid. The master is returned so that the caller can set its flags or take its file away.
        auto master = std::make_shared<FolderMaster>(uuid, folder.makeFile("src/" + relative, content));
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<FakeVersion>("v-" + uuid, uuid, true));
        return master;
    };
    add("raw", "PAIR.CR2", "raw")->_isTrulyRaw = true;
    add("jpeg", "PAIR.JPG", "jpeg");
    add("pdf", "doc.pdf", "pdf");
    // Stored as a/one-4F2A.jpg and b/two-4F2A.jpg, both with the original name IMG_0001.JPG. The
    // content of each file is its uuid, which lets the check at the end tell the two copies apart
    // although their names are the same.
    for (const auto& [uuid, folderName] : {std::pair<std::string, std::string>{"one", "a"}, {"two", "b"}}) {
        auto master = add(uuid, folderName + "/" + uuid + "-4F2A.jpg", uuid);
        master->_originalFileName = "IMG_0001.JPG";
    }
    auto mounted = add("mounted", "gone.jpg", "x");
    // The file is made and then removed, so its folder and volume exist and only the file is gone.
    fs::remove(*mounted->masterPath());
    mounted->_fileIsReference = true;
    // Built by hand instead of through add(), as add() would make the file and this volume must
    // not exist.
    auto unmounted =
        std::make_shared<FolderMaster>("unmounted", fs::path("/Volumes/QuorNoSuchDisk/Trip/far.jpg"));
    unmounted->_fileIsReference = true;
    unmounted->_originalFileName = "IMG_9999.JPG";
    reader->_masters.push_back(unmounted);
    reader->_versions.push_back(std::make_shared<FakeVersion>("v-unmounted", "unmounted", true));
    // The roots of the referenced files. Both are expected again as root rows, written with a
    // closing slash.
    reader->rootFolderPaths =
        std::vector<std::string>{"/Volumes/QuorNoSuchDisk", (folder.path() / "src").string()};
    // A second version of the JPEG without the flag that makes it stand for the master: this is
    // the virtual copy. It must become an image of its own that shares the JPEG's file.
    reader->_versions.push_back(std::make_shared<FakeVersion>("v-jpeg-copy", "jpeg"));
    auto clip = std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov", "movie"));
    reader->_videos = {clip};
    reader->_videoVersions = {std::make_shared<FakeVideoVersion>("vv-clip", "clip", true)};
    reader->info.photoCount = CatalogPhotoCount{1, 6, 0, 0, 7};
    reader->info.videoCount = CatalogVideoCount{1, 0, 0, 1};

    auto o = options();
    o.copyReferencedMasterFiles = true;
    o.ignoreVideos = false;
    const Outcome outcome = run(o);
    ASSERT_TRUE(outcome.completed) << (outcome.error ? describe(outcome.error) : std::string());
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(lightroomCatalogInvariantViolations(*catalog()), std::vector<std::string>{});

    // Written: both of the pair, its virtual copy, both IMG_0001.JPG, the two masters that could not
    // be copied, referenced where they lie, and the video; the PDF is reported, and so are the two
    // offline masters.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Adobe_images"), 8.0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Adobe_images WHERE masterImage IS NOT NULL"), 1.0);
    EXPECT_EQ(outcome.result->issueCount(CatalogCreatorIssueCategory::catalogContent,
                                         CatalogCreatorIssueSubCategory::unsupportedMasterFormat("PDF")),
              1u);
    EXPECT_EQ(master_file_fate::keptAsOfflineReferenceCount(*outcome.result), 2);
    EXPECT_EQ(
        texts("SELECT absolutePath FROM AgLibraryRootFolder").count((folder.path() / "src").string() + "/"),
        1u);
    // One distinct original name over both rows; the count that follows shows that there are
    // indeed two rows.
    EXPECT_EQ(
        texts("SELECT originalFilename FROM AgLibraryFile WHERE lc_idx_filename = 'img_0001.jpg'").size(),
        1u);
    EXPECT_EQ(number("SELECT COUNT(*) FROM AgLibraryFile WHERE lc_idx_filename = 'img_0001.jpg'"), 2.0);
    EXPECT_EQ(texts("SELECT absolutePath FROM AgLibraryRootFolder").count("/Volumes/QuorNoSuchDisk/"), 1u);
    // A reference names the file as it lies, not by the original name the source keeps for it; that
    // name, the photographer's, is its original file name.
    EXPECT_EQ(
        number("SELECT COUNT(*) FROM AgLibraryFile WHERE originalFilename = 'IMG_9999.JPG' AND baseName = "
               "'far' AND extension = 'jpg'"),
        1.0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM AgLibraryFile WHERE lc_idx_filename = 'img_9999.jpg'"), 0.0);
    // Each IMG_0001.JPG was copied under that name, and each image shows its own file.
    std::set<std::string> copies;
    // Walks the whole masters folder, as the two files cannot share a folder under one name.
    // Collecting the contents shows that neither copy overwrote the other and that neither was
    // made twice from the same source.
    for (const auto& entry : fs::recursive_directory_iterator(*creator->masterFolderURL())) {
        if (entry.path().filename() == "IMG_0001.JPG") {
            std::ifstream in(entry.path());
            copies.insert(std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    EXPECT_EQ(copies, (std::set<std::string>{"one", "two"}));
    // Eight images on seven files: the virtual copy and its JPEG point to the same file row.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT rootFile) FROM Adobe_images"), 7.0);
    // The counter stands above everything written.
    EXPECT_GT(number("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'"),
              number("SELECT MAX(id_local) FROM Adobe_images"));
}

// A version that says when it was last edited.
struct EditedVersion : FakeVersion {
    // Empty stands for a source that keeps no edit time; the touch time is then expected to be the
    // time of the conversion.
    std::optional<Date> edited;
    EditedVersion(std::string uuid, std::string masterUuid, bool isMaster, std::optional<Date> edited)
        : FakeVersion(std::move(uuid), std::move(masterUuid), isMaster), edited(edited) {}
    std::optional<Date> lastEditedDate() const override { return edited; }
};

// Each image carries its source version's last edit as Lightroom's touch time (seconds since 2001,
// stored as a real, which is what Lightroom and our reader take for a time), touched once; a version
// whose source keeps no edit time, and a video, are touched at the conversion.
TEST_F(LightroomExport, eachImageIsTouchedWhenItsSourceWasLastEdited) {
    // These version uuids are used as keys into the result below, because the image row keeps the
    // version's uuid as its id_global.
    const std::string own = "11111111-1111-1111-1111-111111111111";
    const std::string copy = "22222222-2222-2222-2222-222222222222";
    const std::string plain = "33333333-3333-3333-3333-333333333333";
    const std::string clipVersion = "44444444-4444-4444-4444-444444444444";
    const std::string whole = "55555555-5555-5555-5555-555555555555";
    for (const auto& uuid : {"a", "b", "c"})
        reader->_masters.push_back(
            std::make_shared<FolderMaster>(uuid, folder.makeFile(std::string("src/") + uuid + ".jpg", uuid)));
    // Two versions of master "a" have different times, so a time taken from the master instead of
    // the version would show. The fractions .5 and .25 are exact in binary, which allows an exact
    // comparison. The time without a fraction is there because such a value could end up stored as
    // an integer.
    reader->_versions = {
        std::make_shared<EditedVersion>(own, "a", true, Date::sinceReferenceDate(600'000'000.5)),
        std::make_shared<EditedVersion>(copy, "a", false, Date::sinceReferenceDate(650'000'000.25)),
        std::make_shared<EditedVersion>(plain, "b", true, std::nullopt),
        std::make_shared<EditedVersion>(whole, "c", true, Date::sinceReferenceDate(610'000'000.0))};
    reader->_videos = {std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov", "movie"))};
    reader->_videoVersions = {std::make_shared<FakeVideoVersion>(clipVersion, "clip", true)};
    reader->info.photoCount = CatalogPhotoCount{3, 4, 0, 0, 4};
    reader->info.videoCount = CatalogVideoCount{1, 0, 0, 1};
    auto o = options();
    o.ignoreVideos = false;
    // Taken just before and just after the run, the two times frame the moment of conversion for
    // the images without an edit time.
    const double before = Date::now().timeIntervalSinceReferenceDate();
    ASSERT_TRUE(run(o).completed);
    const double after = Date::now().timeIntervalSinceReferenceDate();

    std::map<std::string, std::tuple<double, double, std::string>> touches;
    catalog()->forEachRow("SELECT id_global, touchTime, touchCount, typeof(touchTime) FROM Adobe_images", {},
                          [&](const Row& row) {
                              touches[row.get<std::string>(0)] = {row.get<double>(1), row.get<double>(2),
                                                                  row.get<std::string>(3)};
                              return true;
                          });
    // Four photo versions and one video version.
    ASSERT_EQ(touches.size(), 5u);
    for (const auto& [uuid, edited] : std::vector<std::pair<std::string, double>>{
             {own, 600'000'000.5}, {copy, 650'000'000.25}, {whole, 610'000'000.0}}) {
        SCOPED_TRACE(uuid);
        ASSERT_TRUE(touches.count(uuid));
        EXPECT_EQ(std::get<0>(touches[uuid]), edited);
        EXPECT_EQ(std::get<1>(touches[uuid]), 1.0);
        // SQLite stores a type with each value, so a correct number may still have the wrong type.
        // The whole time, 610'000'000.0, is the one most easily stored as an integer.
        EXPECT_EQ(std::get<2>(touches[uuid]), "real");
    }
    for (const auto& uuid : {plain, clipVersion}) {
        SCOPED_TRACE(uuid);
        ASSERT_TRUE(touches.count(uuid));
        EXPECT_GE(std::get<0>(touches[uuid]), before);
        EXPECT_LE(std::get<0>(touches[uuid]), after);
        EXPECT_EQ(std::get<1>(touches[uuid]), 1.0);
    }
}

// The masters and videos folders beside the catalog, their root rows with them, exist only once a
// file is copied into them: a catalog that references its files leaves no empty folder behind.
TEST_F(LightroomExport, mastersAndVideosFoldersAreMadeOnlyForCopiedFiles) {
    struct Case {
        bool copy;
        bool withVideo;
        bool masters;
        bool videos;
    };
    // A masters folder is expected when files are copied, a videos folder when files are copied
    // and there is a video. The first case has a video but copies nothing, so neither folder may
    // appear.
    for (const Case c :
         {Case{false, true, false, false}, Case{true, false, true, false}, Case{true, true, true, true}}) {
        SCOPED_TRACE(std::string(c.copy ? "copied" : "referenced") + (c.withVideo ? " with a video" : ""));
        // A new reader for each case; otherwise the video of the first case would still be there
        // in the second, which is meant to have none.
        reader = std::make_shared<ExportReader>();
        reader->rootFolderPaths = std::vector<std::string>{(folder.path() / "src").string()};
        reader->videoRoots = std::vector<std::string>{(folder.path() / "src").string()};
        auto master = std::make_shared<FolderMaster>("m", folder.makeFile("src/a.jpg", "a"));
        // Marks the file as lying outside the source's own library. Whether it is copied then
        // depends on copyReferencedMasterFiles, the option the cases vary.
        master->_fileIsReference = true;
        reader->_masters = {master};
        reader->_versions = {std::make_shared<FakeVersion>("v", "m", true)};
        if (c.withVideo) {
            auto clip = std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov", "movie"));
            clip->_fileIsReference = true;
            reader->_videos = {clip};
            reader->_videoVersions = {std::make_shared<FakeVideoVersion>("vv", "clip", true)};
        }
        auto o = options();
        o.copyReferencedMasterFiles = c.copy;
        o.ignoreVideos = false;
        const Outcome outcome = run(o);
        ASSERT_TRUE(outcome.completed);
        const fs::path out = folder.path() / "Out";
        const fs::path masters = *creator->masterFolderURL();
        const fs::path videos = *creator->videoFolderURL();
        // If both paths were the same, the separate checks on each folder below would contradict
        // each other, so the case stops here.
        ASSERT_NE(masters, videos);
        EXPECT_EQ(fs::exists(masters), c.masters);
        EXPECT_EQ(fs::exists(videos), c.videos);
        if (c.masters) {
            EXPECT_TRUE(fs::exists(masters / "a.jpg"));
        }
        const auto roots = texts("SELECT absolutePath FROM AgLibraryRootFolder");
        // Root rows end in a slash while the URL's path does not, so the slash is added for the
        // lookup.
        EXPECT_EQ(roots.count(masters.string() + "/"), c.masters ? 1u : 0u);
        EXPECT_EQ(roots.count(videos.string() + "/"), c.videos ? 1u : 0u);
        // The number of images depends on the video alone: a referenced file is in the catalog
        // just as a copied one is.
        EXPECT_EQ(number("SELECT COUNT(*) FROM Adobe_images"), c.withVideo ? 2.0 : 1.0);
        EXPECT_EQ(lightroomCatalogInvariantViolations(*catalog()), std::vector<std::string>{});
        // Beside the catalog's own folder, only what was copied.
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(out))
            beside.insert(entry.path().filename().string());
        // The listing does not descend into folders, so the catalog's own folder counts as one
        // entry whatever it holds. Comparing whole sets also catches folders nobody asked for.
        std::set<std::string> expected{creator->pathURL()->filename().string()};
        if (c.masters)
            expected.insert(masters.filename().string());
        if (c.videos)
            expected.insert(videos.filename().string());
        EXPECT_EQ(beside, expected);
    }
}

TEST_F(LightroomExport, aCancellationDuringTheMastersEndsTheExportBeforeTheRun) {
    for (int i = 0; i < 3; ++i) {
        auto master = std::make_shared<FolderMaster>("m" + std::to_string(i),
                                                     folder.makeFile("src/" + std::to_string(i) + ".jpg"));
        reader->_masters.push_back(master);
        reader->_versions.push_back(
            std::make_shared<FakeVersion>("v" + std::to_string(i), master->uuid(), true));
    }
    // The hook sits on the first of three masters, so the cancellation comes while more are
    // waiting. It reads the coordinator from the fixture when it fires, because run() replaces
    // that object, and it checks the flag so that a second read of the name does not cancel again.
    std::dynamic_pointer_cast<FolderMaster>(reader->_masters[0])->onFileName = [this] {
        if (!coordinator->isCancelled())
            coordinator->cancel([] {});
    };
    const Outcome outcome = run(options());
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->isCancelled);
    const auto error = errorAs<CatalogCreatorError>(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), CatalogCreatorError::Code::cancelled);
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.endPublished());
    // The cancelled run took its catalog back.
    EXPECT_FALSE(fs::exists(*creator->databaseURL()));
}

// A source with something for every pass that cancels the conversion when the named pass reaches
// its first item (armed after the preparation, once). The preparation has read the source by then,
// so a pass is seen where the writer looks at an item it walks, or asks the reader on demand.
class PassCancellingReader : public ExportReader, public virtual HasStacks {
public:
    // The name of the pass to cancel in. It is compared with the names the hooks hand to
    // reached(), so both have to be spelled alike.
    std::string pass;
    // Empty until the test arms it after the preparation. Reads made while preparing therefore
    // pass through reached() without effect.
    std::function<void()> cancel;
    bool fired = false;

    // An item that tells the reader when the writer reads its name.
    struct Named : FakeOrganizable {
        // Items hold a plain reference to the reader that owns them through shared pointers. A
        // shared pointer back would form a ring that is never freed; in return, an item must not
        // be used once its reader is gone.
        Named(PassCancellingReader& reader, const char* pass, std::string uuid, std::string name)
            : FakeOrganizable(std::move(uuid), std::nullopt, std::move(name)), reader(reader), pass(pass) {}
        std::string name() const override {
            reader.reached(pass);
            return FakeOrganizable::name();
        }
        PassCancellingReader& reader;
        const char* pass;
    };
    struct Stack : StackDefinition {
        explicit Stack(PassCancellingReader& reader) : reader(reader) {}
        // The stack has no name to read, so its uuid serves as the sign that the pass reached it.
        std::string uuid() const override {
            reader.reached("stacks");
            return "s";
        }
        std::vector<std::string> versionUuids() const override { return {}; }
        PassCancellingReader& reader;
    };
    // A person, whose name the keywords pass reads to make the person's keyword.
    struct KeywordPerson : Person {
        KeywordPerson(PassCancellingReader& reader, std::string uuid, std::string name)
            : Person(std::move(uuid), std::move(name)), reader(reader) {}
        std::optional<std::string> name() const override {
            reader.reached("keywords");
            return Person::name();
        }
        PassCancellingReader& reader;
    };
    struct Video : FolderVideo {
        Video(PassCancellingReader& reader, std::string uuid, const std::filesystem::path& file)
            : FolderVideo(std::move(uuid), file), reader(reader) {}
        // The original file name is what gives a video away, as the name does for albums, projects
        // and folders.
        std::optional<std::string> originalFileName() const override {
            reader.reached("videos");
            return FolderVideo::originalFileName();
        }
        PassCancellingReader& reader;
    };

    // Each hook comes through here. It acts only if the reader is armed, has not fired yet and the
    // hook belongs to the chosen pass.
    void reached(const char* name) {
        if (!cancel || fired || pass != name)
            return;
        // Set before the call, so that a hook reached again from inside cancel() returns at the
        // check above instead of cancelling twice.
        fired = true;
        cancel();
    }
    Stacks stacks() override { return {std::make_shared<Stack>(*this)}; }
    // Asked for each person on demand, so the source needs at least one person for this pass to be
    // noticed. It finds no faces.
    DetectedFaces detectedFaces(const FaceDefinition&) override {
        reached("faces");
        return {};
    }
    // Looks the project up by its uuid among the source's projects, and gives null for an unknown
    // one.
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& id) override {
        for (const auto& project : _projects) {
            if (project->uuid() == id)
                return project;
        }
        return nullptr;
    }
};

TEST_F(LightroomExport, aCancellationInAnyPassHandsOverACancelledResult) {
    // The passes in the order the export walks them.
    const std::vector<std::string> order = {"keywords", "masters",  "stacks",  "videos", "faces",
                                            "albums",   "projects", "folders", "run"};
    struct Case {
        const char* pass;
        // The source holds nothing for the later passes, so only this pass's own check sees the
        // cancellation; otherwise the next pass that checks sees it.
        bool alone;
        bool afterRun; // seen by the run: the tasks filed before it ran
    };
    const Case cases[] = {
        {"keywords", false, false}, {"masters", true, false}, {"stacks", false, false},
        {"videos", true, false},    {"faces", false, false},  {"albums", true, false},
        {"projects", true, false},  {"folders", true, false}, {"run", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        const auto stage = std::find(order.begin(), order.end(), c.pass);
        // Says whether the source gets items for a pass. For "videos", which stands alone at
        // position 3, albums at position 5 gives false, so albums, projects and folders stay
        // empty. For a case that is not alone each pass has items. Persons and stacks are not
        // asked about and are always there.
        auto holds = [&](const char* pass) {
            return !c.alone || std::find(order.begin(), order.end(), pass) <= stage;
        };
        auto source = std::make_shared<PassCancellingReader>();
        source->pass = c.pass;
        // Each case has a folder of its own for its files, so the cases do not write over one
        // another.
        const std::string files = std::string("src/") + c.pass + "/";
        // Two masters and two videos: each pass checks before its next item.
        for (const char* name : {"m", "n"}) {
            auto master = std::make_shared<FolderMaster>(name, folder.makeFile(files + name + ".jpg", name));
            // The hook holds a plain pointer on purpose: the reader owns the master and the master
            // owns the hook, so a shared pointer here would keep all three alive for good.
            master->onFileName = [raw = source.get()] { raw->reached("masters"); };
            source->_masters.push_back(master);
            source->_versions.push_back(std::make_shared<FakeVersion>(std::string("v-") + name, name, true));
        }
        source->persons = {std::make_shared<PassCancellingReader::KeywordPerson>(*source, "p", "Anna")};
        if (holds("videos")) {
            for (const char* name : {"clip", "reel"}) {
                source->_videos.push_back(std::make_shared<PassCancellingReader::Video>(
                    *source, name, folder.makeFile(files + name + ".mov", name)));
                source->_videoVersions.push_back(
                    std::make_shared<FakeVideoVersion>(std::string("vv-") + name, name, true));
            }
        }
        // Two of each as well: the writer reads an item's name after the pass's check for that item.
        using Named = PassCancellingReader::Named;
        if (holds("albums")) {
            source->_albums = {std::make_shared<Named>(*source, "albums", "a", "Album"),
                               std::make_shared<Named>(*source, "albums", "b", "Second album")};
            // The first album holds a version, so the albums are not all empty.
            source->_albums.front()->_versionUuids = {"v-m"};
        }
        if (holds("projects"))
            source->_projects = {std::make_shared<Named>(*source, "projects", "pr", "Project"),
                                 std::make_shared<Named>(*source, "projects", "ps", "Second project")};
        if (holds("folders"))
            source->_folders = {std::make_shared<Named>(*source, "folders", "f", "Folder"),
                                std::make_shared<Named>(*source, "folders", "g", "Second folder")};
        reader = source;

        // The run has no source item to hook into. The state with the writing message shows that
        // the filed tasks are being run, so that state stands in for the item.
        onState = [&](const CatalogCreationState& state) {
            if (state.message == coordinator->WRITING_DB_MESSAGE)
                source->reached("run");
        };
        bool cancelCompletion = false;
        auto o = options();
        o.ignoreVideos = false;
        // The reader is armed inside the callback that follows the preparation. The coordinator is
        // looked up when the cancellation fires, which by then is the one run() made for this
        // case.
        const Outcome outcome =
            run(o, [&] { source->cancel = [&] { coordinator->cancel([&] { cancelCompletion = true; }); }; });
        // The hook refers to the source of this round, a local variable, so it must be gone before
        // the round ends.
        onState = nullptr;

        // Shows that the chosen pass did reach its item. Without it, a cancellation that never
        // fired would only show up as confusing failures further down.
        EXPECT_TRUE(source->fired);
        ASSERT_TRUE(outcome.result);
        EXPECT_TRUE(outcome.result->isCancelled);
        EXPECT_TRUE(cancelCompletion);
        EXPECT_FALSE(coordinator->isCancelled());
        EXPECT_FALSE(outcome.completed);
        // Wherever the cancellation is seen, the end state and the cancelled error follow.
        EXPECT_TRUE(outcome.endPublished());
        // Stops the round here if there is no error, because rethrowing an empty exception pointer
        // is undefined behaviour.
        ASSERT_TRUE(outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), CatalogCreatorError::Code::cancelled);
        } catch (...) {
            ADD_FAILURE() << describe(outcome.error);
        }
        // Whatever ran, the cancelled run took its catalog back.
        EXPECT_FALSE(fs::exists(*creator->databaseURL()));
    }
}

// A failed run hands over its result, which says first what ended it, and takes its catalog back.
TEST_F(LightroomExport, aRunThatThrowsHandsOverItsFailureAndTakesItsCatalogBack) {
    reader->_masters = {std::make_shared<FolderMaster>("m", folder.makeFile("src/m.jpg", "jpeg"))};
    reader->_versions = {std::make_shared<FakeVersion>("v", "m", true)};
    // The observer fails on the run's first state, before any task was handed to a worker.
    bool thrown = false;
    onState = [&](const CatalogCreationState& state) {
        // Throws once only. The states published while the export winds down, the end state among
        // them, must get through to the observer.
        if (!thrown && state.message == coordinator->PREPARING_DB_MESSAGE) {
            thrown = true;
            throw std::runtime_error("the screen went away");
        }
    };
    const Outcome outcome = run(options());
    onState = nullptr;

    ASSERT_TRUE(thrown);
    // Stops the test before failure() is read. A run that broke still owes its result, and the
    // failure text in it must be present before it is searched.
    ASSERT_TRUE(outcome.result);
    ASSERT_TRUE(outcome.result->failure());
    EXPECT_NE(outcome.result->failure()->find("the screen went away"), std::string::npos);
    EXPECT_FALSE(fs::exists(*creator->databaseURL()));
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.endPublished());
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotRunCreationSequence);
        // The message of the original exception has to survive in both places, in the result and
        // in the error that ends the stream.
        EXPECT_NE(error.reason().find("the screen went away"), std::string::npos);
    } catch (...) {
        ADD_FAILURE() << describe(outcome.error);
    }
}

// A preview whose copy could not be made leaves nothing of it in the catalog: no image, no file row,
// no place in the previews collection, and it is not counted among the previews exported; the other
// preview and both photos stay as they were.
TEST_F(LightroomExport, aPreviewWhoseCopyFailsLeavesNoRowOfIt) {
    // A master whose version's preview becomes a master of its own, with a version that stands for it.
    struct PreviewedMaster : FolderMaster {
        using FolderMaster::FolderMaster;
        // Without a preview file there is nothing to make, and the empty value says so. Otherwise
        // version "v-kept" gives a master "preview-v-kept" with the version "pv-v-kept", so the
        // new uuids cannot meet those of the photos.
        VersionPreviewMaster synthesize(const VersionDefinition& version, const VersionPreview& preview,
                                        const std::string&, bool) const override {
            if (!preview.path)
                return {};
            const std::string uuid = "preview-" + version.uuid();
            return {std::make_shared<FolderMaster>(uuid, *preview.path),
                    std::make_shared<FakeVersion>("pv-" + version.uuid(), uuid, true), preview.path};
        }
    };
    for (const char* uuid : {"kept", "lost"}) {
        const std::string name = uuid;
        reader->_masters.push_back(
            std::make_shared<PreviewedMaster>(name, folder.makeFile("src/" + name + ".jpg", name)));
        reader->_versions.push_back(std::make_shared<FakeVersion>("v-" + name, name, true));
        // Previews are found by the uuid of the version, not by that of the master.
        reader->previewFiles["v-" + name] = folder.makeFile("previews/" + name + "-preview.jpg", "preview");
    }
    reader->info.photoCount = CatalogPhotoCount{0, 2, 0, 0, 2};
    auto o = options();
    o.previewImportType = PreviewImportType::Always;
    o.copyReferencedMasterFiles = true;
    // The preview's file turns into something no copy reads once the run walked the source.
    const fs::path lost = folder.path() / "previews/lost-preview.jpg";
    // The file is swapped after the preparation, so the preview was found as an ordinary file. A
    // named pipe then takes its place: the path still exists, but it is no regular file to copy.
    // The assertion inside leaves only this callback, not the test.
    const Outcome outcome = run(o, [&] {
        fs::remove(lost);
        ASSERT_EQ(::mkfifo(lost.c_str(), 0644), 0);
    });
    ASSERT_TRUE(outcome.completed) << (outcome.error ? describe(outcome.error) : std::string());
    ASSERT_TRUE(outcome.result);
    // The photo lost.jpg is expected although its preview failed; only lost-preview.jpg is absent.
    EXPECT_EQ(texts("SELECT idx_filename FROM AgLibraryFile"),
              (std::set<std::string>{"kept.jpg", "lost.jpg", "kept-preview.jpg"}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM Adobe_images"), 3.0);
    // The outer join keeps images whose file row is missing, and the condition picks out just
    // those. A count of 0 means no image was left pointing at a file row that was taken back. The
    // next query does the same for collection entries without an image.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Adobe_images i LEFT JOIN AgLibraryFile f ON f.id_local = "
                     "i.rootFile WHERE f.id_local IS NULL"),
              0.0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM AgLibraryCollectionImage c LEFT JOIN Adobe_images i ON "
                     "i.id_local = c.image WHERE i.id_local IS NULL"),
              0.0);
    EXPECT_EQ(outcome.result->previewsCount(), 1) << outcome.result->csvReport();
    // The preview that was written is not counted as a master: two photos give 2, although three
    // images are in the catalog.
    EXPECT_EQ(outcome.result->masterCount().actual, 2);
    EXPECT_EQ(lightroomCatalogInvariantViolations(*catalog()), std::vector<std::string>{});
}

TEST_F(LightroomExport, videosShareTheMastersFolderOrHaveTheirOwn) {
    struct Case {
        bool separate;
        bool copy;
        std::size_t roots;
        const char* ownFolder;
    };
    // No master is copied, so the only root is the video's.
    for (const Case c : {Case{false, true, 1, "LibraryFolderForRootMasterFolder"},
                         Case{true, true, 1, "LibraryFolderForRootVideodFolder"},
                         Case{true, false, 1, "LibraryFolderForRootVideodFolder"}}) {
        // Gives 2, 3 and 1 for the three cases, so each has its own number in a failure message.
        SCOPED_TRACE(c.separate + 2 * c.copy);
        reader->_videos = {std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov", "movie"))};
        reader->_videoVersions = {std::make_shared<FakeVideoVersion>("vv", "clip", true)};
        auto o = options();
        o.ignoreVideos = false;
        o.copyReferencedMasterFiles = c.copy;
        o.familyOptions<LightroomCatalogCreatorOptions>()->separateImageAndVideoMasterHierarchies =
            c.separate;
        const Outcome outcome = run(o);
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(number("SELECT COUNT(*) FROM AgLibraryRootFolder"), static_cast<double>(c.roots));
        auto& generator = *creator->entityGenerator();
        EXPECT_TRUE(generator.lookupEntity(c.ownFolder));
        // The lookup under the videos folder's path succeeds only when the videos are both kept
        // apart and copied. With one of the two missing, no entry for that folder is made.
        EXPECT_EQ(static_cast<bool>(generator.lookupEntity(creator->videoFolderURL()->string(),
                                                           std::string("VideoFolder"))),
                  c.separate && c.copy);
        EXPECT_EQ(number("SELECT COUNT(*) FROM Adobe_images WHERE fileFormat = 'VIDEO'"), 1.0);
        EXPECT_EQ(lightroomCatalogInvariantViolations(*catalog()), std::vector<std::string>{});
    }
}

TEST(LightroomKeywordNumbering, idsInPreOrderWithChildrenSortedByName) {
    CatalogKeywordTreeNode root;
    // All three share the source id 100 and the parent 7, and are typed as persons, so it shows
    // that numbering replaces id and parent, clears the type and keeps the old id as sourceId.
    for (const char* name : {"b", "A", "a"})
        root.addChild(std::make_shared<CatalogKeywordTreeNode>(
            CatalogKeyword(100, std::string("u-") + name, std::string(name), 7, std::nullopt, true,
                           CatalogKeywordType::person)));
    // The generator starts at 10, so the first id it gives is 11, and the root takes it before any
    // child does.
    AdobeLREntityGenerator generator(10);
    numberKeywordTree(root, -1, generator);
    EXPECT_EQ(root.value()->id(), 11);
    EXPECT_EQ(root.value()->parent(), -1);
    EXPECT_EQ(root.sourceId(), -1);
    std::map<std::string, std::int64_t> ids;
    for (const auto& child : root.children()) {
        ids[*child->value()->name()] = child->value()->id();
        EXPECT_EQ(child->value()->parent(), 11);
        EXPECT_EQ(child->sourceId(), 100);
        EXPECT_FALSE(child->value()->type());
    }
    // The ids follow the sorted names, "A" before "a" before "b", although "b" was added first.
    EXPECT_EQ(ids, (std::map<std::string, std::int64_t>{{"A", 12}, {"a", 13}, {"b", 14}}));
    // Sorting decides the ids alone; the list of children stays in the order in which they were
    // added.
    EXPECT_EQ(*root.children()[0]->value()->name(), "b");

    // A generic generator draws on its unlabelled counter.
    GenericEntityGenerator generic;
    // After 500 draws the root gets 501 and its child 502. The current id is the last one given,
    // not the next one.
    for (int i = 0; i < 500; ++i)
        generic.nextId();
    CatalogKeywordTreeNode other;
    other.addChild(std::make_shared<CatalogKeywordTreeNode>(keyword(3, "Trips")));
    numberKeywordTree(other, -1, generic);
    EXPECT_EQ(other.value()->id(), 501);
    EXPECT_EQ(other.children()[0]->value()->id(), 502);
    EXPECT_EQ(generic.currentId(), 502);
}

TEST(LightroomKeywordNumbering, composedAndDecomposedNamesSortAlike) {
    // "é" written composed and decomposed sorts after "f" either way.
    for (const std::string& e : {std::string("\xC3\xA9"), std::string("e\xCC\x81")}) {
        CatalogKeywordTreeNode root;
        // Compared byte by byte, the decomposed form starts with a plain "e" and would come before
        // "f", while the composed form comes after it. Both must give the same order, so the root
        // gets 1, "f" gets 2 and the accented letter 3.
        root.addChild(std::make_shared<CatalogKeywordTreeNode>(keyword(1, e)));
        root.addChild(std::make_shared<CatalogKeywordTreeNode>(keyword(2, "f")));
        AdobeLREntityGenerator generator(0);
        numberKeywordTree(root, -1, generator);
        EXPECT_EQ(root.children()[1]->value()->id(), 2);
        EXPECT_EQ(root.children()[0]->value()->id(), 3);
    }
}

TEST(LightroomPeopleKeywords, personsShareAKeywordWhateverTheCase) {
    CatalogKeywordTreeNode root;
    AdobeLREntityGenerator generator(20);
    // The root takes 21. The node for the faces then draws 22, the first person 23 and the second
    // 24.
    numberKeywordTree(root, -1, generator); // 21
    const auto faces = lightroom_export::addFaces(
        root, {std::make_shared<Person>("p1", "Anna"), std::make_shared<Person>("p2", "anna")}, generator);
    ASSERT_TRUE(faces);
    EXPECT_EQ(*faces->value()->name(), "--Faces--");
    EXPECT_EQ(faces->value()->parent(), 21);
    EXPECT_EQ(faces->sourceId(), 22);
    ASSERT_EQ(faces->children().size(), 1u);
    const auto& anna = *faces->children()[0];
    EXPECT_EQ(anna.value()->uuid(), "p2");
    // The second person replaces the value of the shared node, hence uuid p2 and id 24, while the
    // node keeps 23 from the first as its source id.
    EXPECT_EQ(anna.value()->id(), 24);
    EXPECT_EQ(anna.sourceId(), 23);
    EXPECT_EQ(anna.value()->type(), CatalogKeywordType::person);

    CatalogKeywordTreeNode empty;
    // Without persons no faces node is made and no id is drawn, so the generator still stands at
    // 24.
    EXPECT_FALSE(lightroom_export::addFaces(empty, {}, generator));
    EXPECT_EQ(generator.currentId(), 24);
}

TEST(LightroomExportProgress, videoVersionsShareTheirSlice) {
    // The videos run from 0.35 to 0.40, a slice of 0.05. With three items, item 1 starts at 0.35 +
    // 0.05 / 3, about 0.3667, and item 2 at about 0.3833.
    EXPECT_DOUBLE_EQ(lightroom_export::sliceProgress(0, 3, DatabaseWriterPhase::videos), 0.35);
    EXPECT_NEAR(lightroom_export::sliceProgress(1, 3, DatabaseWriterPhase::videos), 0.3667, 1e-4);
    EXPECT_NEAR(lightroom_export::sliceProgress(2, 3, DatabaseWriterPhase::videos), 0.3833, 1e-4);
    // With no items the start of the slice is returned, so there is no division by zero. The
    // albums start where the videos end.
    EXPECT_DOUBLE_EQ(lightroom_export::sliceProgress(0, 0, DatabaseWriterPhase::albums), 0.40);
}

} // namespace
} // namespace quor

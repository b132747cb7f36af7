// A Lightroom writer task that fails leaves nothing a later task could find of the row it did not
// write: the identities it made under a key, the values it left in the data store, the row ids it
// registered and the row ids the export registered for its row are taken back with its rows. The
// same task that succeeds keeps every one of them. Each task is made to fail by a trigger that
// refuses one of the rows it writes.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRStackCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVideoVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyPreviewCreationTask.h"
#include "catalog-library/tests/Families/Lightroom/LightroomTaskRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Runs a table of writer tasks, each one twice on a fresh Scene: once untouched and once with a
// trigger that aborts inserts into the table the case names. A case's make fills the coordinator
// and builds the task, lightroom_test::runTask executes it in a transaction, and findings then
// asks the coordinator and the entity generator, not the tables, what is still known of the row.
// Each finding must equal the outcome, true after the written run and false after the refused one.
// The catalog is copied from a template under QUOR_RESOURCE_DIR, or under a relative resources
// folder when that variable is unset.
fs::path templatePath() {
    const char* resources = std::getenv("QUOR_RESOURCE_DIR");
    return fs::path(resources ? resources : "resources") / "Assets" / "EmptyCatalogBase" / "v10" /
           "EmptyCatalogBase.lrcat.template";
}

// One scene makes at most one stack, so a fixed uuid is enough. The versions come back in the
// order given.
struct Stack : StackDefinition {
    explicit Stack(std::vector<std::string> versions) : versions(std::move(versions)) {}
    std::string uuid() const override { return "STACK"; }
    std::vector<std::string> versionUuids() const override { return versions; }
    std::vector<std::string> versions;
};

// A copied empty catalog, a context over a generator at 1000, and a coordinator whose source and
// registrations each case sets up as the export's passes leave them.
struct Scene {
    Scene()
        : context(CatalogType::Aperture, LRLibraryVersion::v10,
                  std::make_shared<AdobeLREntityGenerator>(1000), folder.path(), 0, false) {
        // The copy has to come before the open, which is why db is a pointer filled in the body
        // and not a member built in the initializer list.
        fs::copy_file(templatePath(), folder.path() / "catalog.lrcat");
        db = std::make_unique<Database>(folder.path() / "catalog.lrcat");
    }
    // Cases draw their setup ids from the same generator the task uses, so an id taken here is not
    // handed out again to the task.
    AdobeLREntityGenerator& generator() { return context.entityGenerator(); }
    // An empty optional compares unequal to any id, so this is false both when the uuid has no row
    // and when it has a different one.
    bool registered(const std::string& uuid, std::int64_t id) const { return coordinator.rowId(uuid) == id; }
    bool registered(const std::string& uuid) const { return coordinator.rowId(uuid).has_value(); }

    // Declared first because context takes its path during construction. Members are destroyed in
    // reverse order, so db is closed before the folder goes.
    TemporaryFolder folder;
    LRTaskContext context;
    std::unique_ptr<Database> db;
    FakeConversionCoordinator coordinator;
};

// What a later task would find of the row, by name; a succeeded task leaves each found, a failed one
// none of them.
using Findings = std::vector<std::pair<std::string, bool>>;

struct Case {
    const char* name;
    // The table whose insert the trigger refuses.
    const char* refused;
    // Sets up the scene as the passes leave it and makes the task.
    std::function<std::shared_ptr<GRDBDatabaseCoordinatorTask>(Scene&)> make;
    // The names only label a failed expectation. An entry belongs here only if it is true after a
    // successful run, since the test demands that as well.
    std::function<Findings(Scene&)> findings;
};

// None of the lambdas captures anything, so whatever a run changes lives in its Scene and the
// refused run cannot see what the written run left.
std::vector<Case> cases() {
    return {
        {"an import session", "AgLibraryImport",
         [](Scene& s) {
             // The row id is registered before the task exists, as the export would do. The
             // refused run must lose it although the task did not register it itself.
             s.coordinator.registerRowId("SESSION", 500);
             return std::make_shared<LRImportSessionCreationTask>(500, Date::now(), "SESSION");
         },
         [](Scene& s) {
             return Findings{{"session row", s.registered("SESSION", 500)}};
         }},
        {"a keyword with a merged sibling", "AgLibraryKeyword",
         [](Scene& s) {
             // The root is keyword 500 and Coast names 500 as its parent, the same pair of parent
             // id and name from which the merge key in the findings is built.
             auto root = std::make_shared<CatalogKeywordTreeNode>(CatalogKeyword(
                 500, "KW-ROOT", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));
             auto node = std::make_shared<CatalogKeywordTreeNode>(
                 CatalogKeyword(501, "KW-COAST", "Coast", 500, std::nullopt, true, std::nullopt));
             root->addChild(node);
             // Both uuids stand for row 501. The second one reaches the task only through its list
             // of merged uuids, so that list is what lets a failure take back KW-coast too.
             s.coordinator.registerRowId("KW-COAST", 501);
             s.coordinator.registerRowId("KW-coast", 501);
             s.coordinator.setValue(
                 CoordinatorDataKey<std::int64_t>(lightroom_export::personKeywordKey("Coast")),
                 std::int64_t{501});
             // The task holds its node, which needs its parent: the node lives as long as the root.
             return std::make_shared<LRKeywordCreationTask>(
                 std::shared_ptr<CatalogKeywordTreeNode>(root, node.get()),
                 std::vector<std::string>{"KW-coast"});
         },
         [](Scene& s) {
             // The first three entries were put there by make and must survive success. The merge
             // key is set nowhere in make, so finding it shows that the task filed it.
             return Findings{
                 {"keyword row", s.registered("KW-COAST", 501)},
                 {"merged sibling's row", s.registered("KW-coast", 501)},
                 {"person keyword",
                  s.coordinator
                      .value(CoordinatorDataKey<std::int64_t>(lightroom_export::personKeywordKey("Coast")))
                      .has_value()},
                 {"merge key",
                  s.coordinator.value(CoordinatorDataKey<std::string>(keywordMergeKey(500, "Coast")))
                      .has_value()},
             };
         }},
        {"a collection without an identity", "AgLibraryCollection",
         [](Scene&) {
             // The null entity forces the task to create the identity for Trips itself. Nothing is
             // registered beforehand, so both findings can only come from the task.
             const LightroomAlbumDefinition album(nullptr, "ALBUM", "Trips", std::nullopt);
             return std::make_shared<LRCollectionCreationTask>(album, nullptr, false);
         },
         [](Scene& s) {
             return Findings{
                 {"identity",
                  s.generator().lookupEntity("Trips", std::string("__Collections__")).has_value()},
                 {"genealogy", s.coordinator
                                   .value(CoordinatorDataKey<std::string>(ConversionCoordinator::dataKey(
                                       ConversionCoordinatorCategory::Genealogy, "ALBUM")))
                                   .has_value()},
             };
         }},
        {"a variable the catalog lacks", "Adobe_variablesTable",
         [](Scene&) {
             // The template holds no variable called Fresh, so the task has to insert one. An
             // update of an existing variable would not fire the trigger, which guards inserts
             // only.
             return std::make_shared<LRUpdateAdobeVariableTask>(
                 "Fresh", std::nullopt, [] { return LRUpdateAdobeVariableTask::Value(std::int64_t{1}); });
         },
         [](Scene& s) {
             return Findings{
                 {"identity",
                  s.generator()
                      .lookupEntity(std::string(LRUpdateAdobeVariableTask::entityReferencePrefix) + "Fresh")
                      .has_value()}};
         }},
        {"a master's own version", "AgHarvestedDNGMetadata",
         [](Scene& s) {
             // Only MASTER is registered, at 700. The master's own version shares that image row,
             // so after success VERSION must lead to 700 as well, and after a failure neither uuid
             // may.
             addSourceMaster(s.coordinator, std::make_shared<FakeMaster>("MASTER", "a.jpg"));
             addSourceVersion(s.coordinator, std::make_shared<FakeVersion>("VERSION", "MASTER", true));
             s.coordinator.registerRowId("MASTER", 700);
             return std::make_shared<LRVirtualCopyCreationTask>(700, "MASTER", "VERSION", true, std::nullopt);
         },
         [](Scene& s) {
             return Findings{{"master's image", s.registered("MASTER", 700)},
                             {"version's image", s.registered("VERSION", 700)}};
         }},
        {"a video's own version", "AgVideoInfo",
         [](Scene& s) {
             // The video counterpart of the case before: VIDEO is registered at 800 and CLIP must
             // end up on the same row.
             addSourceVideo(s.coordinator, std::make_shared<FakeVideo>("VIDEO"));
             addSourceVideoVersion(s.coordinator, std::make_shared<FakeVideoVersion>("CLIP", "VIDEO", true));
             s.coordinator.registerRowId("VIDEO", 800);
             return std::make_shared<LRVideoVirtualCopyCreationTask>(800, "VIDEO", "CLIP", true,
                                                                     std::nullopt);
         },
         [](Scene& s) {
             return Findings{{"video's image", s.registered("VIDEO", 800)},
                             {"version's image", s.registered("CLIP", 800)}};
         }},
        {"a photo on a preview", "AgLibraryIPTC",
         [](Scene& s) {
             // The preview's master and version go to the task as objects, while ORIGINAL is added
             // to the coordinator's sources and passed by uuid. Only the master is registered, so
             // the version's link to 900 is the task's work.
             auto master = std::make_shared<FakeMaster>("PREVIEW-MASTER", "p.jpg");
             auto version = std::make_shared<FakeVersion>("PREVIEW-VERSION", "PREVIEW-MASTER", true);
             addSourceVersion(s.coordinator, std::make_shared<FakeVersion>("ORIGINAL", "M", true));
             s.coordinator.registerRowId("PREVIEW-MASTER", 900);
             return std::make_shared<LRVirtualCopyPreviewCreationTask>(900, master, version, "ORIGINAL",
                                                                       "PREVIEW-VERSION", std::nullopt);
         },
         [](Scene& s) {
             return Findings{{"preview's image", s.registered("PREVIEW-MASTER", 900)},
                             {"version's image", s.registered("PREVIEW-VERSION", 900)}};
         }},
        {"a stack across roots", "AgLibraryCollectionStackImage",
         [](Scene& s) {
             // The album has to be registered before the task is made, because the task receives
             // only its uuid, COMPLEX.
             auto complex = std::make_shared<LightroomAlbumDefinition>(
                 std::make_shared<AdobeLREntity>(*s.generator().createEntity("COMPLEX", "__Collections__")),
                 "COMPLEX", "Complex Stacks", std::nullopt);
             s.coordinator.registerAlbum(complex);
             // Each version gets its own row id from the scene's generator. Their master is
             // deliberately absent from the sources.
             for (const char* uuid : {"V-1", "V-2"}) {
                 addSourceVersion(s.coordinator, std::make_shared<FakeVersion>(uuid, "NO-MASTER", true));
                 s.coordinator.registerRowId(uuid, s.generator().nextId());
             }
             return std::make_shared<LRStackCreationTask>(
                 *s.generator().createEntity("Stack"),
                 std::make_shared<Stack>(std::vector<std::string>{"V-1", "V-2"}), "COMPLEX");
         },
         [](Scene& s) {
             // The album is registered by make and is still there after either run, so its member
             // list is what tells them apart: V-1 and V-2 after success.
             const auto members = s.coordinator.registeredAlbum("COMPLEX")->versionUuids();
             return Findings{{"members of the complex stacks", members.size() == 2}};
         }},
    };
}

class LightroomTaskFilings : public ::testing::Test {
protected:
    // Empties the localization table, so that text looked up during the run does not depend on a
    // table set elsewhere.
    void SetUp() override { setLocalizationTable({}); }
};

TEST_F(LightroomTaskFilings, aFailedTaskLeavesNothingToFindOfItsRowAndASucceededOneEverything) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // The written run proves that every finding can be true. Without it, a mistyped key would
        // pass the refused run unnoticed.
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(refused ? "refused" : "written");
            Scene scene;
            // ABORT undoes the one insert and leaves the transaction open, so taking back the
            // task's earlier rows and filings is left to the task frame and the transaction around
            // it.
            if (refused)
                scene.db->execute(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.refused +
                                  " BEGIN SELECT RAISE(ABORT, 'refused'); END");
            const auto task = c.make(scene);
            bool succeeded = false;
            // A failure may arrive as an exception, a null result or an unsuccessful one. All
            // three leave succeeded false, and the findings are checked in each case.
            try {
                const auto result =
                    lightroom_test::runTask(*task, *scene.db, scene.context, scene.coordinator);
                succeeded = result && result->success();
            } catch (const std::exception&) {
            }
            EXPECT_EQ(succeeded, !refused);
            for (const auto& [what, found] : c.findings(scene))
                EXPECT_EQ(found, !refused) << what;
        }
    }
}

} // namespace
} // namespace quor

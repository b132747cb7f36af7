// The Capture One collection rows: indexes with and without import sessions, kinds and smart
// criteria, reserved parents and enclosing projects, a project's content album, failed rows, the
// repair of parents that never got a row, and the album content of both generations.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionCreationTask.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quor {
namespace {

using testing::FakeOrganizable;
using testing::FakeVersion;
using testing::FakeVideo;
using testing::FakeVideoVersion;

// An album kept as plain values. A parent of nullopt means the album names none; a parent string
// may name a uuid that no list holds, and several tests depend on that.
struct Album final : AlbumDefinition {
    Album(std::string uuid, std::optional<std::string> parent, std::string name,
          std::vector<std::string> members = {})
        : _uuid(std::move(uuid)), _parent(std::move(parent)), _name(std::move(name)),
          _members(std::move(members)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parent; }
    std::string name() const override { return _name; }
    std::vector<std::string> versionUuids() const override { return _members; }
    std::string _uuid;
    std::optional<std::string> _parent;
    std::string _name;
    std::vector<std::string> _members;
};

// The project counterpart of Album. It has no members of its own: the versions of a project come
// from the album registered for it in CollectionsReader::projectAlbums.
struct Project final : ProjectDefinition {
    Project(std::string uuid, std::optional<std::string> parent, std::string name)
        : _uuid(std::move(uuid)), _parent(std::move(parent)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parent; }
    std::string name() const override { return _name; }
    std::string _uuid;
    std::optional<std::string> _parent;
    std::string _name;
};

// The folder counterpart, again uuid, parent and name only. It can stand between a project and an
// album, as F does between P and A.
struct Folder final : OrganizationFolder {
    Folder(std::string uuid, std::optional<std::string> parent, std::string name)
        : _uuid(std::move(uuid)), _parent(std::move(parent)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parent; }
    std::string name() const override { return _name; }
    std::string _uuid;
    std::optional<std::string> _parent;
    std::string _name;
};

// A source of albums, projects and folders that resolves their paths; versions and videos as the
// full fake reader keeps them.
class CollectionsReader final : public testing::FakeFullReader, public OrganizablePathResolver {
public:
    // The tests fill these lists directly and must do so before readSource(), which builds the
    // coordinator from this reader.
    std::vector<std::shared_ptr<AlbumDefinition>> albumList;
    std::vector<std::shared_ptr<ProjectDefinition>> projectList;
    std::vector<std::shared_ptr<OrganizationFolder>> folderList;
    // Keyed by project uuid. An album placed here is not reported by albums() or album() unless it
    // is put in albumList as well, so a test can give a project content without giving the source
    // another album.
    std::map<std::string, std::shared_ptr<AlbumDefinition>> projectAlbums;

    std::set<std::string> albumIds() override {
        std::set<std::string> ids;
        for (const auto& album : albumList)
            ids.insert(album->uuid());
        return ids;
    }
    Albums albums() override { return albumList; }
    // Three answers: true for a listed album without a parent, false for one with a parent,
    // nullopt for an id that is not in albumList.
    std::optional<bool> isRootAlbum(const std::string& id) override {
        const auto found = album(id);
        return found ? std::optional(!found->parentUuid()) : std::nullopt;
    }
    std::shared_ptr<AlbumDefinition> album(const std::string& id) override { return find(albumList, id); }
    Projects projects() override { return projectList; }
    // Null means no album was registered for the project, which differs from an album registered
    // with no members.
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& id) override {
        const auto found = projectAlbums.find(id);
        return found == projectAlbums.end() ? nullptr : found->second;
    }
    std::vector<std::string> folderIds() override {
        std::vector<std::string> ids;
        for (const auto& folder : folderList)
            ids.push_back(folder->uuid());
        return ids;
    }
    std::shared_ptr<OrganizationFolder> folder(const std::string& id) override {
        return find(folderList, id);
    }

    // Returns the path outermost first. For album A in folder F in project P, the result is P, F,
    // A with includingSelf and P, F without it. An unknown uuid gives an empty path.
    std::vector<std::shared_ptr<Organizable>> ancestors(const std::string& uuid,
                                                        bool includingSelf) const override {
        std::vector<std::shared_ptr<Organizable>> chain;
        auto item = any(uuid);
        if (item && includingSelf)
            chain.push_back(item);
        // Each parent goes in at the front, so the item itself stays last. The walk ends at an
        // item without a parent or at a parent uuid that no list holds. The parent links must not
        // form a circle, or the walk would not end.
        while (item && item->parentUuid() && (item = any(*item->parentUuid())))
            chain.insert(chain.begin(), item);
        return chain;
    }
    // Fixed answers: these tests have no root object and say nothing of children through the
    // resolver.
    std::shared_ptr<Organizable> root() const override { return nullptr; }
    bool hasChildren(const Organizable&) const override { return false; }

private:
    // Linear search that returns the first item with the uuid, or null. Where a list held
    // duplicates, the earlier one would win.
    template <class T>
    static std::shared_ptr<T> find(const std::vector<std::shared_ptr<T>>& list, const std::string& id) {
        for (const auto& item : list)
            if (item->uuid() == id)
                return item;
        return nullptr;
    }
    // Looks through projects, then folders, then albums, and the order matters when a uuid is
    // shared. The content album test lists an album R whose parent is R beside a project R:
    // finding the project first ends the walk in ancestors(), while finding the album first would
    // lead back to itself forever.
    std::shared_ptr<Organizable> any(const std::string& id) const {
        if (auto found = find(projectList, id))
            return found;
        if (auto found = find(folderList, id))
            return found;
        return find(albumList, id);
    }
};

// Shared ground for the tests: file() runs one creation task, while key() and row() read back the
// identifier and the row it left. The context lives as long as the test, so collection indexes and
// the starting index carry over from one file() call to the next.
class CaptureOneCollectionTask : public testing::CaptureOneWriterFixture {
protected:
    // The reader is new for each test, and source stays null until the test calls readSource().
    void SetUp() override {
        CaptureOneWriterFixture::SetUp();
        reader = std::make_shared<CollectionsReader>();
    }

    // Reads the source the test built into a coordinator the tasks then consult.
    void readSource() {
        source = ConversionCoordinator::make(reader, nullptr);
        // A fatal assertion inside a helper leaves only the helper, so a failed read is recorded
        // but the test body carries on.
        ASSERT_TRUE(testing::readSource(source));
    }
    // The coordinator read from the test's source once readSource() has run, the fixture's own
    // before that. The cast gives both branches the same reference type, so the expression yields
    // a reference to an existing object.
    ConversionCoordinator& by() {
        return source ? *source : static_cast<ConversionCoordinator&>(coordinator);
    }

    // The offset is added to the first user index, so with a start of 5 an offset of 2 gives index
    // 7. A parent given here replaces the object's own. The flags isOriginal and isExtra decide
    // which of the result's counters a written collection goes to.
    TaskResultPtr file(std::shared_ptr<const CatalogObject> object, std::int64_t offset = 0,
                       std::optional<std::string> parent = std::nullopt, bool isOriginal = true,
                       bool isExtra = false, bool own = false) {
        CaptureOneCollectionCreationTask task(std::move(object), isOriginal, isExtra, offset,
                                              std::move(parent), own);
        return run(task, *context, by());
    }
    // The identifier registered for the uuid, or -1 if there is none. Having an identifier does
    // not mean having a row: a parent that was only reserved has the first without the second.
    std::int64_t key(const std::string& uuid) {
        const auto entity = generator().entity(uuid, std::string("ZCOLLECTION"));
        return entity ? entity->id_local : -1;
    }
    // "Z_ENT|ZCOLLECTIONINDEX|ZNAME|ZPARENT|ZPROJECT|ZSMARTCRITERIA" of the collection of `uuid`.
    std::string row(const std::string& uuid) {
        // Without an identifier the query asks for Z_PK = -1 and matches nothing, so "none" covers
        // both an unknown uuid and a reserved one whose row is still to come.
        const auto found =
            rows("SELECT Z_ENT, ZCOLLECTIONINDEX, ZNAME, ZPARENT, ZPROJECT, ZSMARTCRITERIA FROM "
                 "ZCOLLECTION WHERE Z_PK = " +
                 std::to_string(key(uuid)));
        return found.empty() ? "none" : found.front();
    }
    std::string pk(const std::string& uuid) { return std::to_string(key(uuid)); }
    // Image rows for masters, registered as the master tasks register them.
    void image(const std::string& masterUuid) {
        // The identifier is registered first and then used as the row's key. A bare INSERT would
        // leave the tasks unable to get from the master's uuid to its image.
        const auto entity = *generator().createEntity(masterUuid, "ZIMAGE");
        execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (12, " + std::to_string(entity.id_local) + ")");
    }
    // The two generations keep an image's place in a collection in different tables. The count
    // covers the whole table, so within one test the expected numbers add up over all the albums
    // filled so far.
    std::int64_t memberships() {
        return count(GetParam() != CaptureOneLibraryVersion::v20 ? "ZIMAGEINCOLLECTION" : "ZSTACK");
    }

    // Both are shared pointers because the coordinator is made from the reader, and the test goes
    // on using the reader after that.
    std::shared_ptr<CollectionsReader> reader;
    std::shared_ptr<ConversionCoordinator> source;
};

TEST_P(CaptureOneCollectionTask, indexesFollowTheTemplateOrTheImportSessions) {
    // No session written: user collections start after the internal-images collection (index 4).
    EXPECT_TRUE(file(std::make_shared<Album>("A", "__ALBUMS__", "First"), 0)->success());
    // With the start at 4 + 1 = 5, offset 0 gives index 5 and offset 2 gives index 7. The offset
    // decides the place, not the number of rows written before.
    EXPECT_TRUE(file(std::make_shared<Album>("B", std::nullopt, "Third"), 2)->success());
    // A parent of "__ALBUMS__" ends up like no parent at all: ZPARENT and ZPROJECT are both 1, the
    // key of the catalog's root collection.
    EXPECT_EQ(row("A"), "2|5|First|1|1|NULL");
    EXPECT_EQ(row("B"), "2|7|Third|1|1|NULL");
    EXPECT_EQ(context->startingIndexOfCatalogUserCollections, 5);
    EXPECT_EQ(context->nextIndexOfUserCollection, 7);
    // No import session needed room, so the template's collections keep their places directly
    // before the first user index.
    EXPECT_EQ(column("SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION WHERE Z_PK IN (4, 5, 6) ORDER BY Z_PK"),
              (std::vector<std::string>{"2", "3", "4"}));
    // The comparison with 1.6e9 pins the time scale: seconds since 1970 passed that value in 2020,
    // whereas a present-day date counted from 2001 would be far below it.
    EXPECT_EQ(rows("SELECT ZSORTORDER, ZDATECREATED = ZDATEMODIFIED, ZDATECREATED > 1.6e9, ZCOLLAPSED FROM "
                   "ZCOLLECTION WHERE Z_PK = " +
                   pk("A")),
              std::vector<std::string>{"filename|1|1|NULL"});
}

TEST_P(CaptureOneCollectionTask, importSessionsWrittenBeforeMoveTheTemplateCollectionsBehindThem) {
    // Two dated sessions under "Recent Imports" (index 1) take 2 and 3.
    for (const auto* uuid : {"S1", "S2"}) {
        // The session is written by the same row function the master tasks use, run as a task
        // step, so the context's session index advances as it would in an export.
        testing::CaptureOneStepTask session([&](Database& db, CaptureOneTaskContext& co,
                                                GenericEntityGenerator& g, TaskFilings& filings,
                                                ConversionCoordinator&) {
            return capture_one_rows::appendMasterToSession(
                       db, testing::SourceSession(uuid, Date::since1970(1.6e9)), std::nullopt, g, co, filings)
                .has_value();
        });
        ASSERT_TRUE(run(session)->success());
    }
    // Two sessions starting at index 2 leave 4 as the next free one. That is the place the first
    // moved template collection must take.
    ASSERT_EQ(context->nextIndexOfImportSession, 4);
    EXPECT_TRUE(file(std::make_shared<Folder>("F", std::nullopt, "Folder"), 1)->success());
    // Keys 4, 5 and 6 move from indexes 2, 3 and 4 to 4, 5 and 6, a shift of two for the two
    // sessions. Key 3, "Recent Imports", stays at 1 because the sessions belong under it.
    EXPECT_EQ(column("SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION WHERE Z_PK IN (3, 4, 5, 6) ORDER BY Z_PK"),
              (std::vector<std::string>{"1", "4", "5", "6"}));
    // The first user index follows the last moved collection: 6 + 1 = 7. The folder's offset of 1
    // then gives it 8.
    EXPECT_EQ(context->startingIndexOfCatalogUserCollections, 7);
    EXPECT_EQ(row("F"), "8|8|Folder|1|1|NULL");
    // Done once: a later session does not move them again.
    context->nextIndexOfImportSession = 9;
    // The move happens with the first collection filed. If it were repeated with the changed
    // session index, key 4 would go to 9; it stays at 4, and this folder gets 7 + 2 = 9 from the
    // start already worked out.
    EXPECT_TRUE(file(std::make_shared<Folder>("G", std::nullopt, "Other"), 2)->success());
    EXPECT_EQ(column("SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION WHERE Z_PK = 4"),
              std::vector<std::string>{"4"});
    EXPECT_EQ(row("G"), "8|9|Other|1|1|NULL");
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneCollectionTask, withoutTheInternalImagesCollectionNothingIsWritten) {
    // An index that is NULL, then no such collection at all.
    for (const std::string fault : {"UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = NULL WHERE Z_ENT = 39",
                                    "DELETE FROM ZCOLLECTION WHERE Z_ENT = 39"}) {
        SCOPED_TRACE(fault);
        // The faults build up in one database: the second round deletes the row whose index the
        // first set to NULL. The same uuid can be used in both rounds because a failed task leaves
        // no identifier behind.
        execute(fault);
        const auto result = file(std::make_shared<Album>("A", std::nullopt, "A"));
        EXPECT_FALSE(result->success());
        // No statement was refused: the reason cannot name one.
        EXPECT_EQ(result->failureReason(), capture_one_task::refusedRowsReason(std::nullopt));
        EXPECT_FALSE(result->albumIncrement());
        EXPECT_EQ(key("A"), -1);
        // The counter keeps its initial 0, so a later task does not find a half-prepared start.
        EXPECT_EQ(context->nextIndexOfUserCollection, 0);
    }
}

TEST_P(CaptureOneCollectionTask, kindsAndSmartCriteria) {
    // The criteria text is a marker only. What counts is whether it reaches ZSMARTCRITERIA
    // unchanged or is left out.
    const auto smart = [](std::string uuid) {
        return std::make_shared<CaptureOneSmartAlbumDefinition>(uuid, "Smart " + uuid, std::nullopt,
                                                                "<match/>", std::nullopt);
    };
    struct Case {
        std::shared_ptr<const CatalogObject> object;
        CatalogType source;
        // Marks a smart album as made by the writer itself. Its criteria are then kept even though
        // the source is not Capture One.
        bool own;
        std::string expected; // Z_ENT|ZSMARTCRITERIA
    };
    const Case cases[] = {
        {std::make_shared<Album>("album", std::nullopt, "a"), CatalogType::Lightroom, false, "2|NULL"},
        {std::make_shared<Project>("project", std::nullopt, "p"), CatalogType::Lightroom, false, "7|NULL"},
        {std::make_shared<Folder>("folder", std::nullopt, "f"), CatalogType::Lightroom, false, "8|NULL"},
        // Capture One's own criteria text from a Capture One source, and the writer's own albums.
        {smart("session"), CatalogType::CaptureOneSession, false, "5|<match/>"},
        {smart("catalog"), CatalogType::CaptureOne, false, "5|<match/>"},
        {smart("own"), CatalogType::Lightroom, true, "5|<match/>"},
        // Any other source's rules mean nothing here: a plain album.
        {smart("other"), CatalogType::Aperture, false, "2|NULL"},
        // An object that is all three kinds is an album.
        {std::make_shared<FakeOrganizable>("all", std::nullopt, "x"), CatalogType::Lightroom, false,
         "2|NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object->uuid());
        // Each case needs its own context because the source's type is fixed there. The indexes
        // are set by hand to 5, the value the first test works out from the template.
        CaptureOneTaskContext typed(c.source, GetParam(), creator->entityGenerator(), "", false);
        typed.nextIndexOfUserCollection = 5;
        typed.startingIndexOfCatalogUserCollections = 5;
        CaptureOneCollectionCreationTask task(c.object, true, false, 0, std::nullopt, c.own);
        // A plain album also expects "2|NULL" but has no criteria to lose, so the row alone cannot
        // tell the cases apart. The uuid picks out the one smart album whose rules are dropped.
        EXPECT_EQ(task.dropsSmartCriteria(c.source), c.expected == "2|NULL" && c.object->uuid() == "other");
        ASSERT_TRUE(run(task, typed)->success());
        EXPECT_EQ(rows("SELECT Z_ENT, ZSMARTCRITERIA FROM ZCOLLECTION WHERE Z_PK = " + pk(c.object->uuid())),
                  std::vector<std::string>{c.expected});
    }

    // The report says why the other source's smart album is empty.
    CatalogCreatorResult result(0, 0, 0, 0, 1, 0, CatalogCreatorMLUsageState::disabledByCreator);
    // The report is a separate static call on the result, so it can be checked without running a
    // task or writing a row.
    CaptureOneCollectionCreationTask::reportSmartAlbumAsPlainAlbum(result, *smart("other"));
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::catalogContent),
              (std::pair<std::size_t, std::size_t>{1, 1}));

    // Something that is none of the four kinds: no row, no identifier, the rollback's result.
    const auto before = count("ZCOLLECTION");
    // A master is a catalog object as well, so the task accepts it when constructed and turns it
    // down only when run.
    const auto result2 = file(std::make_shared<testing::FakeMaster>("M", "m.jpg"));
    EXPECT_FALSE(result2->success());
    EXPECT_EQ(result2->failureReason(), capture_one_task::refusedRowsReason(std::nullopt));
    EXPECT_EQ(count("ZCOLLECTION"), before);
    EXPECT_EQ(key("M"), -1);
}

TEST_P(CaptureOneCollectionTask, parentsAreReservedAndProjectsFoundThroughThePath) {
    // Project P > folder F > album A, and album B in F; the tasks run child first.
    const auto project = std::make_shared<Project>("P", std::nullopt, "Project");
    const auto folder = std::make_shared<Folder>("F", "P", "Folder");
    const auto a = std::make_shared<Album>("A", "F", "A");
    const auto b = std::make_shared<Album>("B", "F", "B");
    reader->projectList = {project};
    reader->folderList = {folder};
    reader->albumList = {a, b};
    readSource();

    // The album's index is 5 + 3 = 8. Writing it needs a key for its parent, so folder F gets an
    // identifier before its own task has run.
    EXPECT_TRUE(file(a, 3)->success());
    const auto reservedFolder = key("F");
    // Fatal, because a key of -1 would make the comparisons that follow meaningless.
    ASSERT_GT(reservedFolder, 0);
    // The folder's row is missing still; the project had no identifier when A ran.
    EXPECT_EQ(row("A"), "2|8|A|" + std::to_string(reservedFolder) + "|1|NULL");
    EXPECT_EQ(row("F"), "none");

    EXPECT_TRUE(file(project, 0)->success());
    EXPECT_TRUE(file(folder, 1)->success());
    EXPECT_TRUE(file(b, 4)->success());
    // The folder's own task takes over the reserved identifier. With a new one, the ZPARENT
    // already stored in A would point at a row that never comes.
    EXPECT_EQ(key("F"), reservedFolder);
    // A top-level project does not name itself as its project: its ZPROJECT is 1, while F and B
    // below carry P's key.
    EXPECT_EQ(row("P"), "7|5|Project|1|1|NULL");
    EXPECT_EQ(row("F"), "8|6|Folder|" + pk("P") + "|" + pk("P") + "|NULL");
    // B's parent is a folder, so its project can only be found by following the path B, F, P.
    // Unlike A, it runs after P has an identifier and so gets P's key instead of 1.
    EXPECT_EQ(row("B"), "2|9|B|" + pk("F") + "|" + pk("P") + "|NULL");

    // A given parent wins over the object's own, and over having none.
    EXPECT_TRUE(file(std::make_shared<Album>("C", "F", "C"), 5, std::string("P"))->success());
    EXPECT_TRUE(file(std::make_shared<Album>("D", std::nullopt, "D"), 6, std::string("F"))->success());
    // Ordering by key gives C before D, since identifiers go up in the order in which the albums
    // were filed.
    EXPECT_EQ(rows("SELECT ZPARENT FROM ZCOLLECTION WHERE Z_PK IN (" + pk("C") + ", " + pk("D") +
                   ") ORDER BY Z_PK"),
              (std::vector<std::string>{pk("P"), pk("F")}));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneCollectionTask, parentsThatNeverGetARowArePointedAtTheRoot) {
    auto log = testing::catalogLogCapture();
    log->clear();
    EXPECT_TRUE(file(std::make_shared<Album>("A", "Gone", "Orphan"))->success());
    EXPECT_TRUE(file(std::make_shared<Album>("B", std::nullopt, "Fine"), 1)->success());
    // Nothing in this test writes "Gone": its identifier was reserved for A's ZPARENT alone, which
    // leaves a reference to a row that does not exist.
    const auto missing = key("Gone");
    ASSERT_GT(missing, 0);
    EXPECT_EQ(row("A"), "2|5|Orphan|" + std::to_string(missing) + "|1|NULL");
    // A project reference to a row that went away as well.
    execute("UPDATE ZCOLLECTION SET ZPROJECT = 999 WHERE Z_PK = " + pk("B"));
    // There are now two dangling references, A's parent and B's project, and the repair is
    // expected to log one line for each.
    EXPECT_FALSE(violations().empty());

    // The repair sets a reference to 1 when its target row is missing. The root's own NULL parent
    // refers to nothing and must stay NULL, or the root would become its own parent.
    CaptureOneCollectionParentsTask repair;
    EXPECT_TRUE(run(repair)->success());
    EXPECT_EQ(row("A"), "2|5|Orphan|1|1|NULL");
    EXPECT_EQ(row("B"), "2|6|Fine|1|1|NULL");
    EXPECT_EQ(violations(), std::vector<std::string>{});
    std::size_t lines = 0;
    for (const auto& line : log->messages())
        lines += line.find("which has no row") != std::string::npos;
    EXPECT_EQ(lines, 2u);
    // The template's own collections are left alone.
    EXPECT_EQ(column("SELECT ZPARENT FROM ZCOLLECTION WHERE Z_PK = 1"), std::vector<std::string>{"NULL"});
}

TEST_P(CaptureOneCollectionTask, projectsWithVersionsGetAFilledContentAlbum) {
    reader->_versions = {std::make_shared<FakeVersion>("V1", "M1", true),
                         std::make_shared<FakeVersion>("V2", "M2", true)};
    const auto full = std::make_shared<Project>("P", std::nullopt, "Trip");
    const auto empty = std::make_shared<Project>("Q", std::nullopt, "Empty");
    const auto byAlbum = std::make_shared<Project>("R", std::nullopt, "Listed");
    reader->projectList = {full, empty, byAlbum};
    // The album registered for a project carries the project's own uuid. The row written for it
    // therefore needs the content suffix, as one uuid cannot stand for two collections.
    reader->projectAlbums["P"] =
        std::make_shared<Album>("P", std::nullopt, "Trip", std::vector<std::string>{"V1", "V2"});
    reader->projectAlbums["Q"] = std::make_shared<Album>("Q", std::nullopt, "Empty");
    // A project whose album of its own uuid is one of the source's albums.
    reader->albumList = {std::make_shared<Album>("R", "R", "Listed", std::vector<std::string>{"V2"})};
    readSource();
    // A membership needs an image row to point at, so both masters get theirs before a content
    // album is filled.
    image("M1");
    image("M2");

    // Filed as an extra and not as an original, the project raises only the extra counter. The
    // content album written along with it is not counted: two rows, one increment.
    const auto project = file(full, 0, std::nullopt, false, true);
    EXPECT_TRUE(project->success());
    EXPECT_EQ(project->extraAlbumIncrement(), 1);
    EXPECT_EQ(project->albumIncrement(), 0);
    const std::string content = "P" + std::string(capture_one_rows::kContentSuffix);
    EXPECT_EQ(row("P"), "7|5|Trip|1|1|NULL");
    EXPECT_EQ(row(content), "2|7|Trip (Content)|" + pk("P") + "|" + pk("P") + "|NULL");
    // The content album takes the identifier directly after its project's. The failed row test
    // below uses this to work out which key to block.
    EXPECT_EQ(key(content), key("P") + 1);
    EXPECT_EQ(context->nextIndexOfUserCollection, 7);
    EXPECT_EQ(memberships(), 2);

    EXPECT_TRUE(file(empty, 1, std::nullopt, false, true)->success());
    // An album without members gives no content album, and no identifier is left reserved for one.
    EXPECT_EQ(key("Q" + std::string(capture_one_rows::kContentSuffix)), -1);

    // The listed album of R becomes R's content album, whichever task runs first, and counts once.
    const auto album = file(reader->albumList.front(), 3);
    EXPECT_TRUE(album->success());
    EXPECT_EQ(album->albumIncrement(), 1);
    // The album was written under the suffixed uuid, which leaves "R" free for the project's own
    // task. Otherwise the project would find its uuid already taken by an album.
    EXPECT_EQ(key("R"), -1);
    EXPECT_TRUE(file(byAlbum, 2, std::nullopt, false, true)->success());
    EXPECT_EQ(row("R"), "7|7|Listed|1|1|NULL");
    EXPECT_EQ(row("R" + std::string(capture_one_rows::kContentSuffix)).substr(0, 2), "2|");
    // Two memberships from P and one from R. V2 counts in each of the two albums, but R is filled
    // once although both the album's and the project's task dealt with it.
    EXPECT_EQ(memberships(), 3);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneCollectionTask, aRowThatCannotBeWrittenFailsAndTakesBackItsIdentifiers) {
    // The row inserted with this key is not known to the generator, which therefore hands the same
    // number to the next collection and runs into the UNIQUE constraint.
    const auto next = *generator().lastId("ZCOLLECTION") + 1;
    // The album's own identifier comes first, its parent's second: the first one is taken.
    execute("INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZPARENT) VALUES (2, " + std::to_string(next) + ", 1)");
    // A gets the blocked key and "Parent" the one after it. Both registrations must be taken back,
    // or a later task would take either uuid for an existing collection.
    const auto result = file(std::make_shared<Album>("A", "Parent", "A"), 0, std::nullopt, true, false);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failedTaskName(), "CaptureOneCollectionCreationTask");
    // In words the report can show after "could not be written: ", with the database's own.
    EXPECT_EQ(result->failureReason(), "the catalog refused one of its rows (UNIQUE constraint failed: "
                                       "ZCOLLECTION.Z_PK), so nothing of it was kept");
    EXPECT_FALSE(result->albumIncrement());
    EXPECT_EQ(key("A"), -1);
    EXPECT_EQ(key("Parent"), -1);
    // The failed album used up no index, so the next one starts where this one would have stood.
    EXPECT_EQ(context->nextIndexOfUserCollection, context->startingIndexOfCatalogUserCollections);
    // A later album takes a fresh identifier.
    EXPECT_TRUE(file(std::make_shared<Album>("B", std::nullopt, "B"))->success());
    // The uuids were released but their numbers are not handed out again: next and next + 1 went
    // to A and its parent, so B gets next + 2.
    EXPECT_EQ(key("B"), next + 2);

    // A content album that cannot be written: the project stays and counts, the task fails.
    reader->_versions = {std::make_shared<FakeVersion>("V1", "M1", true)};
    const auto project = std::make_shared<Project>("P", std::nullopt, "Trip");
    reader->projectList = {project};
    reader->projectAlbums["P"] =
        std::make_shared<Album>("P", std::nullopt, "Trip", std::vector<std::string>{"V1"});
    readSource();
    // P will take next + 3 and its content album next + 4. Blocking only the second key lets the
    // project through and stops the album.
    execute("INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZPARENT) VALUES (2, " + std::to_string(next + 4) + ", 1)");
    const auto partly = file(project, 1, std::nullopt, false, true);
    EXPECT_FALSE(partly->success());
    // A failed result can still carry an increment, so a caller must not take failure to mean that
    // nothing was written.
    EXPECT_EQ(partly->extraAlbumIncrement(), 1);
    EXPECT_EQ(row("P").substr(0, 2), "7|");
    EXPECT_EQ(key("P" + std::string(capture_one_rows::kContentSuffix)), -1);
    EXPECT_EQ(memberships(), 0);
}

TEST_P(CaptureOneCollectionTask, theWrongContextWritesNothing) {
    // A valid coordinator context, but not the Capture One one. The task has to find this out at
    // run time and report it as a failure.
    struct OtherContext final : CoordinatorTaskContext {
        std::string description() const override { return "other"; }
    } other;
    CaptureOneCollectionCreationTask task(std::make_shared<Album>("A", std::nullopt, "A"), true, false, 0,
                                          std::nullopt);
    const auto result = run(task, other);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failureReason(), std::string(task_context::kWrongContextReason));
    EXPECT_EQ(key("A"), -1);
    // The text is compared whole, including the space at its end.
    EXPECT_EQ(task.debugDescription(), "CaptureOneCollectionCreationTask for entity A ");
}

TEST_P(CaptureOneCollectionTask, albumsAreFilledOnlyWhenTheirRowIsNew) {
    reader->_versions = {std::make_shared<FakeVersion>("V1", "M1", true)};
    readSource();
    image("M1");
    // F was reserved as a parent before its own task: an album of that uuid is written, not filled.
    EXPECT_TRUE(file(std::make_shared<Album>("child", "F", "child"))->success());
    EXPECT_TRUE(
        file(std::make_shared<Album>("F", std::nullopt, "F", std::vector<std::string>{"V1"}), 1)->success());
    EXPECT_EQ(row("F").substr(0, 2), "2|");
    // F already had an identifier when its own task ran, so it did not count as new and V1 was not
    // added. G below has the same member and no earlier reservation, and it is filled.
    EXPECT_EQ(memberships(), 0);
    EXPECT_TRUE(
        file(std::make_shared<Album>("G", std::nullopt, "G", std::vector<std::string>{"V1"}), 2)->success());
    EXPECT_EQ(memberships(), 1);
}

TEST_P(CaptureOneCollectionTask, albumContentResolvesEachMemberToItsImageOnce) {
    const bool v21 = GetParam() != CaptureOneLibraryVersion::v20;
    reader->_versions = {std::make_shared<FakeVersion>("V1", "M1", true),
                         std::make_shared<FakeVersion>("V1b", "M1", false),
                         std::make_shared<FakeVersion>("V3", "M3", true)};
    reader->_videos = {std::make_shared<FakeVideo>("W")};
    reader->_videoVersions = {std::make_shared<FakeVideoVersion>("WV", "W", true)};
    readSource();
    // M3 is left out on purpose: its version resolves to a master, but that master has no image.
    for (const auto* master : {"M1", "M2", "W"})
        image(master);
    auto log = testing::catalogLogCapture();
    log->clear();

    // Registers and inserts the album row itself, so that only populateCollection is under test
    // and its answer can be read apart from the task's result.
    const auto fill = [&](const std::string& album, const std::vector<std::string>& members) {
        const auto entity = generator().createEntity(album, "ZCOLLECTION");
        execute("INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZPARENT) VALUES (2, " +
                std::to_string(entity->id_local) + ", 1)");
        bool answer = false;
        testing::CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext& co,
                                             GenericEntityGenerator& g, TaskFilings& filings,
                                             ConversionCoordinator& c) {
            answer = capture_one_rows::populateCollection(album, members, entity, c, g, co, db, filings);
            // The step succeeds whatever the answer was. This keeps the rows written next to a
            // false answer, so that they can be counted.
            return true;
        });
        run(task, *context, by());
        return answer;
    };
    struct Case {
        std::string album;
        std::vector<std::string> members;
        bool answer;
        // A running total over the cases, so their order matters: 0, then 3 for M1, M2 and W, then
        // 4, and 5 and 6 for the V1 in each failing album.
        std::int64_t rowsAfter;
    };
    const Case cases[] = {
        {"empty", {}, true, 0},
        // Two versions of M1 give one membership; M2 is a registered master named directly; the video
        // version goes to its video's image; an unknown uuid is skipped.
        {"mixed", {"V1", "V1b", "M2", "WV", "nobody"}, true, 3},
        // The same image in a second album is a membership of its own.
        {"again", {"V1"}, true, 4},
        // M3's image was never written: the answer is false wherever the member stands.
        {"lastFails", {"V1", "V3"}, false, 5},
        {"firstFails", {"V3", "V1"}, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.album);
        EXPECT_EQ(fill(c.album, c.members), c.answer);
        // In "firstFails" V3 comes before V1, and the total still rises from 5 to 6: a member
        // without an image does not stop the ones after it.
        EXPECT_EQ(memberships(), c.rowsAfter);
    }
    // Each of the six memberships has exactly one companion row in the generation's second table.
    EXPECT_EQ(count(v21 ? "ZIMAGEINCOLLECTIONPROPERTIES" : "ZSTACKIMAGELINK"), 6);
    // The other generation's membership table must stay empty, which shows that the rows went to
    // the right schema.
    EXPECT_EQ(count(v21 ? "ZSTACK" : "ZIMAGEINCOLLECTION"), 0);
    std::size_t unknown = 0;
    for (const auto& line : log->messages())
        unknown += line.find("Failed to lookup the C1 master for version UUID: nobody") != std::string::npos;
    EXPECT_EQ(unknown, 1u);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneCollectionTask, whatTheTasksWroteReadsBack) {
    const auto pictures = (folder.path() / "Pictures").string();
    std::filesystem::create_directories(pictures);
    // Gives a master a path below the pictures folder and fixed dimensions. No image file is
    // created here; the tasks work from these values.
    const auto masterAt = [&](const std::string& uuid, const std::string& name) {
        auto master = std::make_shared<testing::SourceMaster>(uuid, name, "JPEG");
        master->_masterPath = pictures + "/" + name;
        master->_fileWidth = 600;
        master->_fileHeight = 400;
        return master;
    };
    const auto a = masterAt("A1", "a.jpg");
    const auto b = masterAt("B1", "b.jpg");
    const auto r1 = std::make_shared<testing::SourceVersion>("R1", "A1", true);
    const auto j1 = std::make_shared<testing::SourceVersion>("J1", "B1", true);
    reader->_versions = {r1, j1};
    const auto project = std::make_shared<Project>("P", std::nullopt, "Trip");
    const auto days = std::make_shared<Folder>("F", "P", "Days");
    // R1 is listed twice, yet the album read back is expected to hold it once, because a
    // membership belongs to the image and not to the entry in the list.
    const auto day = std::make_shared<Album>("A", "F", "Day 1", std::vector<std::string>{"R1", "J1", "R1"});
    const auto best = std::make_shared<Album>("T", "__ALBUMS__", "Best", std::vector<std::string>{"J1"});
    reader->projectList = {project};
    reader->folderList = {days};
    reader->albumList = {day, best};
    reader->projectAlbums["P"] =
        std::make_shared<Album>("P", std::nullopt, "Trip", std::vector<std::string>{"R1"});
    readSource();

    for (const auto& [master, version] : {std::pair{a, r1}, std::pair{b, j1}}) {
        // The masters go first. Their tasks write the images that the album tasks look up, and
        // without those the albums could not be filled.
        CaptureOneMasterCreationTask task(master, version, AdjustmentConversionQuality::exact, nullptr,
                                          pictures, false, false);
        ASSERT_TRUE(run(task, *context, by())->success());
    }
    // In the order the export files them: projects, albums, folders, then the repair.
    ASSERT_TRUE(file(project, 0, std::nullopt, false, true)->success());
    // "Day 1" is filed before its folder "Days" and reserves the folder's identifier. The folder's
    // row follows two calls later, so the repair has no dangling parent to change.
    ASSERT_TRUE(file(day, 2)->success());
    ASSERT_TRUE(file(best, 3)->success());
    ASSERT_TRUE(file(days, 1, std::nullopt, false)->success());
    CaptureOneCollectionParentsTask repair;
    ASSERT_TRUE(run(repair, *context, by())->success());
    // The writer is closed before the checks below open the finished catalog by its path.
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});
    EXPECT_EQ(testing::captureOneWrittenCatalogConformance(databasePath().parent_path()),
              std::vector<std::string>{});

    // The factory picks the helper from what it finds in the directory. The cast and the assertion
    // make sure the written catalog is recognised as a Capture One one before it is read.
    auto written = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(written);
    written->Load();
    // Maps the uuids as read back to names. The check compares names and nesting, so it does not
    // depend on what uuids the collections have in the written catalog.
    std::map<std::string, std::string> names;
    for (const auto& item : written->projects())
        names[item->uuid()] = item->name();
    for (const auto& id : written->folderIds())
        if (const auto item = written->folder(id))
            names[item->uuid()] = item->name();
    const auto albums = written->albums();
    for (const auto& item : albums)
        names[item->uuid()] = item->name();
    // Gives "-" both for an item without a parent and for one whose parent is not among the
    // collected names. "Best" gets it this way, having been filed under "__ALBUMS__".
    const auto parentName = [&](const Organizable& item) {
        return item.parentUuid() && names.count(*item.parentUuid()) ? names[*item.parentUuid()]
                                                                    : std::string("-");
    };
    std::map<std::string, std::string> shape;
    for (const auto& item : albums) {
        auto members = item->versionUuids();
        // Sorted because the expected lines fix which members an album has, not their order.
        std::sort(members.begin(), members.end());
        std::string line = parentName(*item) + ":";
        for (const auto& member : members)
            line += " " + member;
        shape[item->name()] = line;
    }
    for (const auto& id : written->folderIds())
        if (const auto item = written->folder(id))
            shape[item->name()] = parentName(*item) + " (folder)";
    for (const auto& item : written->projects())
        shape[item->name()] = parentName(*item) + " (project)";
    const std::map<std::string, std::string> expected{
        {"Trip", "- (project)"},   {"Trip (Content)", "Trip: R1"},
        {"Days", "Trip (folder)"}, {"Day 1", "Days: J1 R1"},
        {"Best", "-: J1"},
    };
    // A collection that was not read back gives an empty string here and fails the comparison.
    // Only the names listed are checked, so further collections in the written catalog do not
    // matter.
    for (const auto& [name, line] : expected)
        EXPECT_EQ(shape[name], line) << name;
}

// Runs each test above once for each generation. GetParam() tells them apart where the tables
// differ, as in memberships().
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneCollectionTask,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

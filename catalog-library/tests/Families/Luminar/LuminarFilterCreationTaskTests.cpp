// Collections written as Luminar filters: the rows of an album and its members, its ancestors as
// filters of their own under the library root, projects and the writer's own collections, and the
// template's membership trigger, which stays as it was.

#include "catalog-library/tests/Families/Luminar/LuminarTaskFixture.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarFilterCreationTask.h"

namespace quor::testing {
namespace {

// Runs the filter creation task against a catalog built by the base fixture and reads the
// resulting rows back with SQL. A test first writes images, because members are matched to image
// rows that exist, then adds albums to the fake reader and hands one of them to the task. The
// reader's album list is what parents are looked up in, so a collection has to be registered there
// before it is written. The generator is shared by the writes of one test, which is how a later
// album finds ancestors that an earlier one wrote.
class LuminarFilterTest : public LuminarTaskTest {
protected:
    // A written image for each version uuid, known to the reader.
    void writeImages(const std::vector<std::string>& versionUuids) {
        // The master is named "M" plus the version uuid, so V1 belongs to MV1. Tests that name a
        // master themselves rely on this pattern.
        for (const auto& uuid : versionUuids) {
            auto m = std::make_shared<LuminarTestMaster>("M" + uuid, "/Photos/" + uuid + ".jpg");
            auto v = std::make_shared<LuminarTestVersion>(uuid, "M" + uuid, true);
            reader->_versions.push_back(v);
            // A failed assertion leaves this helper but not the calling test, which goes on with
            // fewer images.
            ASSERT_TRUE(run(*task(m, v))->success());
        }
    }
    std::shared_ptr<FakeOrganizable> album(const std::string& uuid, std::optional<std::string> parent,
                                           const std::string& name, std::vector<std::string> versions = {}) {
        // The album is registered with the reader as well as returned. Tests pick albums by
        // position with front, back or an index, so the order of these calls matters.
        auto made = std::make_shared<FakeOrganizable>(uuid, std::move(parent), name);
        made->_versionUuids = std::move(versions);
        reader->_albums.push_back(made);
        return made;
    }
    TaskResultPtr write(const std::shared_ptr<const AlbumDefinition>& a, bool isTrueAlbum = true,
                        std::shared_ptr<const LuminarAlbumDefinition> generated = nullptr) {
        // The task gets the fixture's generator, so entities made by one call are known to the
        // next within the same test.
        LuminarFilterCreationTask t(a, generator(), isTrueAlbum, std::move(generated));
        return runTask(t);
    }
    // "<name>:<ancestor>" per filter written by the export, in id order.
    std::vector<std::string> filterRows() {
        // The last part is 1 when the library order is the id less one: a filter with id 2 and
        // order 1 under the root gives "A1:1:1". Id 1 is the root filter of the template and is
        // left out.
        return texts("SELECT f.name_wide_ch || ':' || s.ancestor_int_64 || ':' || "
                     "(f.library_order = f._id_int_64 - 1) FROM filters f JOIN filter_system s ON "
                     "s.descendant_int_64 = f._id_int_64 WHERE f._id_int_64 > 1 ORDER BY f._id_int_64");
    }
    // The version uuids of a filter's members, in insert order.
    std::vector<std::string> members(const std::string& filterName) {
        // The name is placed in the SQL text as it is, so it must hold no single quote. Filters
        // sharing a name would have their members mixed, so names have to differ within a test.
        return texts("SELECT i.guid_wide_ch FROM filters_images fi JOIN images i ON i._id_int_64 = "
                     "fi._val_id_int_64 JOIN filters f ON f._id_int_64 = fi._key_id_int_64 WHERE "
                     "f.name_wide_ch = '" +
                     filterName + "' ORDER BY fi._id_int_64");
    }
    std::optional<std::string> triggerText() {
        return value<std::string>(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'filter_image_insert_trigger'");
    }
};

TEST_F(LuminarFilterTest, anAlbumOrAProjectGivesOneFilterWithItsMembersInListOrder) {
    writeImages({"V1", "V2", "V3"});
    const auto trigger = triggerText();
    // Without this, a template that had no trigger would pass the comparison at the end, nothing
    // being equal to nothing.
    ASSERT_TRUE(trigger);
    // The list order, not the order the images were written.
    const std::vector<std::string> listed{"V3", "V1", "V2"};
    auto project = std::make_shared<FakeOrganizable>("P1", std::nullopt, "P1");
    project->_versionUuids = listed;
    // Projects sit in a list of their own in the reader, and the task is told by its flag that
    // this is no true album.
    reader->_projects.push_back(project);
    struct Case {
        std::shared_ptr<const AlbumDefinition> collection;
        bool isTrueAlbum;
        std::int64_t albums;
    };
    for (const auto& c :
         std::vector<Case>{{album("A1", std::nullopt, "A1", listed), true, 1}, {project, false, 0}}) {
        SCOPED_TRACE(c.collection->name());
        const auto result = write(c.collection, c.isTrueAlbum);
        ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
        // A project is written like an album but is not counted as one, so its increment is 0.
        EXPECT_EQ(result->albumIncrement(), c.albums);
        EXPECT_EQ(result->extraAlbumIncrement(), 0);
        EXPECT_EQ(members(c.collection->name()), listed);
    }
    EXPECT_EQ(filterRows(), (std::vector<std::string>{"A1:1:1", "P1:1:1"}));
    // Two rows are expected, one for the album and one for the project, with both flags off and no
    // user conditions.
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM filter_attribute a JOIN filters f ON f._id_int_64 = "
                                   "a._out_id_int_64 WHERE f._id_int_64 > 1 AND a.favourite_bool = 0 AND "
                                   "a.marked_to_delete_bool = 0 AND a.user_conditions_wide_ch = '0'"),
              2);
    // The trigger fired on every insert (the connection answers its function) and stays as it was.
    EXPECT_EQ(triggerText(), trigger);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarFilterTest, ancestorsBecomeFiltersUnderTheRootOnceEach) {
    writeImages({"V1", "V2", "V3", "V4"});
    // The chain is Grand, Parent, then two children. Each album has a different member, so a
    // member landing in the wrong filter shows.
    album("G", std::nullopt, "Grand", {"V1"});
    album("P", std::string("G"), "Parent", {"V2"});
    const auto first = album("C1", std::string("P"), "Child1", {"V3"});
    const auto other = album("C2", std::string("P"), "Child2", {"V4"});
    ASSERT_TRUE(write(first)->success());
    // The second child finds its parent and grandparent written and adds only itself.
    const auto second = write(other);
    ASSERT_TRUE(second->success());
    EXPECT_EQ(second->albumIncrement(), 1);
    // Ids follow the walk upwards from the child: Child1, Parent, Grand, and then Child2 from the
    // second write. All have ancestor 1, the root, so the nesting of the source is not kept.
    EXPECT_EQ(filterRows(),
              (std::vector<std::string>{"Child1:1:1", "Parent:1:1", "Grand:1:1", "Child2:1:1"}));
    EXPECT_EQ(members("Parent"), std::vector<std::string>{"V2"});
    EXPECT_EQ(members("Grand"), std::vector<std::string>{"V1"});
    EXPECT_EQ(members("Child2"), std::vector<std::string>{"V4"});
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarFilterTest, aParentChainThatComesBackEndsTheWalk) {
    writeImages({"V1"});
    // X names Y as its parent and Y names X. The walk writes X, then Y, and must stop on meeting X
    // again instead of going round for ever.
    album("X", std::string("Y"), "X", {"V1"});
    album("Y", std::string("X"), "Y");
    const auto result = write(reader->_albums.front());
    ASSERT_TRUE(result->success());
    EXPECT_EQ(filterRows(), (std::vector<std::string>{"X:1:1", "Y:1:1"}));
}

TEST_F(LuminarFilterTest, membersThatCannotBeFoundAreLeftOutAndReported) {
    writeImages({"V1", "S1"});
    // S1's version is unknown to the reader; the data store names its master.
    reader->_versions.pop_back();
    // V9 is the opposite case: the reader knows the version, but no image was written for it.
    reader->_versions.push_back(std::make_shared<FakeVersion>("V9", "MV9", true));
    struct Case {
        std::string what;
        std::vector<std::string> listed;
        std::vector<std::string> written;
        bool complete;
    };
    const std::vector<Case> cases{
        {"a version listed twice", {"V1", "V1"}, {"V1"}, true},
        {"a synthesized version", {"S1"}, {"S1"}, true},
        {"an unknown version", {"V1", "nobody"}, {"V1"}, false},
        {"an image never written", {"V1", "V9"}, {"V1"}, false},
    };
    // Albums are named by their case number, A0 to A3, and stand in the reader's list in that same
    // order.
    for (std::size_t i = 0; i < cases.size(); ++i)
        album("A" + std::to_string(i), std::nullopt, "A" + std::to_string(i), cases[i].listed);
    // The master must be MS1, the name under which writeImages wrote the image of S1. Through it
    // the member is found even though the reader has no such version.
    LuminarFilterCreationTask::recordSyntheticVersion(source(), "S1", "MS1");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "A" + std::to_string(n++);
        // The counter has already moved on, so one is taken off: in the first round the name is
        // A0, the counter is 1 and the album is number 0.
        const auto result = write(reader->_albums[n - 1]);
        EXPECT_EQ(result->success(), c.complete);
        // An incomplete album still counts, because its filter and the members that were found are
        // written.
        EXPECT_EQ(result->albumIncrement(), 1);
        if (!c.complete) {
            EXPECT_EQ(result->failureReason(),
                      "Some photos of the album could not be found, the album was written without them");
        }
        EXPECT_EQ(members(name), c.written);
    }
}

TEST_F(LuminarFilterTest, aGeneratedCollectionIsKeyedByItsNameAndHasNoParent) {
    writeImages({"V1", "V2"});
    // The reader has an album of the same uuid, with a parent and other members.
    album("P", std::nullopt, "ReaderParent");
    album("G1", std::string("P"), "ReaderAlbum", {"V2"});
    auto generated = std::make_shared<LuminarAlbumDefinition>(0, "G1", "Exact conversion");
    generated->_versionsUuids = {"V1"};
    // The generated definition is passed twice, as the collection and as the generated one. The
    // second argument is what sets it apart from the reader's album with uuid G1.
    const auto result = write(generated, false, generated);
    ASSERT_TRUE(result->success());
    EXPECT_EQ(result->albumIncrement(), 0);
    // One row proves that the parent of the reader's G1 was not followed, and the member V1 proves
    // that its list was not used.
    EXPECT_EQ(filterRows(), std::vector<std::string>{"Exact conversion:1:1"});
    EXPECT_EQ(members("Exact conversion"), std::vector<std::string>{"V1"});
    // The entity is stored under the name, so a lookup by uuid finds nothing.
    EXPECT_TRUE(generator()->entity("Exact conversion", "filters"));
    EXPECT_FALSE(generator()->entity("G1", "filters"));
}

TEST_F(LuminarFilterTest, aTemplateWithoutTheTriggerStillWritesAlbums) {
    writeImages({"V1"});
    execute("DROP TRIGGER filter_image_insert_trigger");
    const auto result = write(album("A", std::nullopt, "A", {"V1"}));
    ASSERT_TRUE(result->success());
    EXPECT_EQ(members("A"), std::vector<std::string>{"V1"});
    // The task must not create a trigger that the template did not have.
    EXPECT_FALSE(triggerText());
}

TEST_F(LuminarFilterTest, rowsThatCannotBeWrittenFailTheirAlbumByName) {
    writeImages({"V1"});
    // A temporary trigger belongs to the connection and leaves the catalog's own schema alone. It
    // refuses one name, so the parent "Good" can be written while its child fails.
    execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.filters WHEN NEW.name_wide_ch = 'Bad' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    album("P", std::nullopt, "Good", {"V1"});
    const auto result = write(album("C", std::string("P"), "Bad", {"V1"}));
    EXPECT_FALSE(result->success());
    // The parent was written; the failed child names itself.
    EXPECT_EQ(result->albumIncrement(), 1);
    EXPECT_EQ(result->failureReason(), "Some albums could not be created: Bad");
    EXPECT_EQ(filterRows(), std::vector<std::string>{"Good:1:1"});
    // The failed album's entity was taken back: once the rows can be written, it is written.
    execute("DROP TRIGGER temp.refuse");
    // The last album in the list is the child. Its second write succeeds and does not add "Good"
    // again, as the parent's entity is still known.
    ASSERT_TRUE(write(reader->_albums.back())->success());
    EXPECT_EQ(filterRows(), (std::vector<std::string>{"Good:1:1", "Bad:1:1"}));
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarFilterTest, aFilterCountThatFailsIsAFailedAlbumNotASuccess) {
    writeImages({"V1"});
    // Statements that name the filters table now fail. The album must then be reported as failed
    // with a count of 0.
    execute("ALTER TABLE filters RENAME TO filters_gone");
    const auto result = write(album("A", std::nullopt, "A", {"V1"}));
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->albumIncrement(), 0);
}

TEST_F(LuminarFilterTest, withoutAlbumsOrGeneratorNothingIsWritten) {
    const auto before = count("filters");
    // This collection is not registered with the reader, so the task finds no album to write.
    auto missing = std::make_shared<FakeOrganizable>("nowhere", std::nullopt, "Missing");
    const auto result = write(missing);
    EXPECT_TRUE(result->success());
    // The increment is 1 and the result a success although the number of filters does not change.
    EXPECT_EQ(result->albumIncrement(), 1);
    EXPECT_EQ(count("filters"), before);

    // Without a generator the task must end with a failure result, and its description still works
    // because it needs just the collection's name.
    LuminarFilterCreationTask t(missing, nullptr, true);
    EXPECT_EQ(runTask(t)->failureReason(), "Internal error [missing EntityGenerator]");
    EXPECT_EQ(t.description(), "Create luminar collection 'Missing'");
}

} // namespace
} // namespace quor::testing

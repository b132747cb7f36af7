// The reference folders of written versions: the reffolders rows of a version's folder chain, the
// counts the version task reports in its forms, and the reffolder_system rows that link each folder
// to its own parent.

#include "catalog-library/tests/Families/Luminar/LuminarTaskFixture.h"

#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRefFolderTasks.h"
#include "core/Utils/Extensions/PathText.h"

namespace quor::testing {
namespace {

// Builds version tasks for files on two mounted volumes and reads the written folders back with
// SQL. A test runs its version tasks first and the hierarchy task after them, because the links
// can be made only for folders that already have rows.
class LuminarRefFolderTest : public LuminarTaskTest {
protected:
    void SetUp() override {
        // The base class comes first, as the volumes are mounted on a member it provides.
        LuminarTaskTest::SetUp();
        volumes.mount("/Volumes/A", "A", false, true);
        volumes.mount("/Volumes/B", "B", false, true);
    }
    // The defaults describe a copied master, so most tests give just the top and the relative
    // folder. With "/Volumes/A/Photos" and "2019" the file is "/Volumes/A/Photos/2019/a.jpg".
    struct Folder {
        std::string top;      // the master folder
        std::string relative; // the file's folder below it
        std::string name = "Photos";
        std::string file = "a.jpg";
        bool isMaster = true;
        bool isPreview = false;
        bool isReferenced = false;
    };
    // Makes the master "M" + uuid and the version "V" + uuid with their task. The uuid must be new
    // within a test, otherwise the stored pair is replaced and the ids repeat.
    std::shared_ptr<LuminarVersionInRefFolderCreationTask> versionTask(const std::string& uuid,
                                                                       const Folder& f) {
        // An empty relative folder or "/" means the top folder itself. Otherwise leading slashes
        // are removed before joining, so "/2019/Winter" does not produce a double slash.
        const std::string full = f.relative.empty() || f.relative == "/"
                                     ? f.top
                                     : f.top + "/" + removingLeadingSlashes(f.relative);
        auto m = std::make_shared<LuminarTestMaster>("M" + uuid, full + "/" + f.file);
        auto v = std::make_shared<LuminarTestVersion>("V" + uuid, "M" + uuid, true);
        // Kept so that a test can run the master task on the very same objects the version task
        // holds.
        masters[uuid] = {m, v};
        // The relative folder is passed on as the case wrote it, slash included, so that the task
        // has to cope with it by itself.
        auto made = std::make_shared<LuminarVersionInRefFolderCreationTask>(
            GenericEntity{}, m, v, generator(), full, f.top, f.relative, f.name, nullptr, f.isMaster,
            f.isPreview, f.file, f.isReferenced);
        made->setVolumeProvider(volumes);
        return made;
    }
    // The data of the reference folders in the order they were made.
    std::vector<std::string> refFolderData() {
        // Row 1 is skipped: it is there before any version is written and serves as the root. The
        // texts come from the generator, looked up by the path id of each row, so a row it does
        // not know cannot be listed here.
        std::vector<std::string> out;
        for (const auto& id :
             texts("SELECT id_path_int_64 FROM reffolders WHERE _id_int_64 > 1 ORDER BY _id_int_64"))
            out.push_back(generator()->entity(id, "reffolders")->data);
        return out;
    }
    // "<volume mount>:<folder key> -> <parent's>" for each reffolder_system row, "root" for ancestor 1.
    std::vector<std::string> links() {
        // The condition a._id_int_64 > 1 belongs to the join and not to WHERE. For ancestor 1 the
        // join then finds nothing, the path is NULL and coalesce gives 'root'; in WHERE it would
        // remove those lines altogether.
        return texts("SELECT v.info_wide_ch || '|' || pd.path_wide_ch || ' -> ' || "
                     "coalesce(pa.path_wide_ch, 'root') FROM reffolder_system s "
                     "JOIN reffolders d ON d._id_int_64 = s.descendant_int_64 "
                     "JOIN paths pd ON pd._id_int_64 = d.id_path_int_64 "
                     "JOIN volumes v ON v._id_int_64 = pd.volume_id_int_64 "
                     "LEFT JOIN reffolders a ON a._id_int_64 = s.ancestor_int_64 AND a._id_int_64 > 1 "
                     "LEFT JOIN paths pa ON pa._id_int_64 = a.id_path_int_64 "
                     "WHERE s.descendant_int_64 > 1 ORDER BY s.descendant_int_64");
    }
    TaskResultPtr runSystem() {
        LuminarRefFolderSystemCreationTask system(generator());
        return runTask(system);
    }
    // Filled by versionTask, with the uuid as key.
    std::map<std::string, std::pair<std::shared_ptr<LuminarTestMaster>, std::shared_ptr<LuminarTestVersion>>>
        masters;
};

// The mount point of a links() line, shortened to its volume's letter.
std::string onVolume(const std::string& line) {
    // The stored mount point has its slashes escaped, hence the backslashes in the search text.
    // Everything before the '|' is replaced by the letter, giving for example "A:Photos -> root".
    // A line that does not name volume A counts as B.
    return line.find("\\/Volumes\\/A") != std::string::npos ? "A:" + line.substr(line.find('|') + 1)
                                                            : "B:" + line.substr(line.find('|') + 1);
}

// The expected order shows how a chain is made: first the master folder, then the file's own
// folder, then upwards from it. Photos/2019/Summer thus gets its row before its parent
// Photos/2019, and the links are written afterwards by a separate task.
TEST_F(LuminarRefFolderTest, eachFolderOfTheChainGetsOneRowAndLinksToItsParent) {
    struct Case {
        std::string relative;
        std::vector<std::string> newData; // the folders this version adds, in the order made
    };
    // One master folder for all: later versions add only the folders not met before.
    const std::vector<Case> cases{
        {"2019/Summer", {"Photos", "Photos/2019/Summer", "Photos/2019"}},
        {"2019/Summer", {}},                      // a second version in the same folder
        {"/2019/Winter", {"Photos/2019/Winter"}}, // a leading slash: the same texts
        {"/", {}},                                // stops at once
        {"", {}},                                 // the master folder itself, met already
        {"2020", {"Photos/2020"}},
    };
    // Grows with each case, so the comparison also shows that earlier rows are neither repeated
    // nor reordered.
    std::vector<std::string> all;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        // The counter gives every case its own version, even where the folder is the same.
        const auto result = runTask(*versionTask(std::to_string(n++), {"/Volumes/A/Photos", c.relative}));
        ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
        all.insert(all.end(), c.newData.begin(), c.newData.end());
        EXPECT_EQ(refFolderData(), all);
    }
    ASSERT_TRUE(runSystem()->success());
    std::vector<std::string> seen;
    for (const auto& line : links())
        seen.push_back(onVolume(line));
    // The lines follow the order in which the folders were made, so Summer stands before the
    // parent it points to.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "A:Photos -> root", "A:Photos/2019/Summer -> Photos/2019", "A:Photos/2019 -> Photos",
                        "A:Photos/2019/Winter -> Photos/2019", "A:Photos/2020 -> Photos"}));
    // One image for each of the six versions, although they share five folders.
    EXPECT_EQ(count("images"), 6);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarRefFolderTest, equallyNamedTreesOnTwoVolumesKeepTheirOwnParents) {
    ASSERT_TRUE(runTask(*versionTask("1", {"/Volumes/A/Photos", "2019"}))->success());
    ASSERT_TRUE(runTask(*versionTask("2", {"/Volumes/B/Photos", "2019"}))->success());
    ASSERT_TRUE(runSystem()->success());
    // Each 2019 names the Photos of its own volume (their display texts are equal).
    const auto rows = texts("SELECT dv.info_wide_ch = av.info_wide_ch FROM reffolder_system s "
                            "JOIN reffolders d ON d._id_int_64 = s.descendant_int_64 "
                            "JOIN paths dp ON dp._id_int_64 = d.id_path_int_64 "
                            "JOIN volumes dv ON dv._id_int_64 = dp.volume_id_int_64 "
                            "JOIN reffolders a ON a._id_int_64 = s.ancestor_int_64 "
                            "JOIN paths ap ON ap._id_int_64 = a.id_path_int_64 "
                            "JOIN volumes av ON av._id_int_64 = ap.volume_id_int_64 "
                            "WHERE dp.path_wide_ch = 'Photos/2019'");
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "1"}));
    // Both Photos folders hang below the root, one for each volume.
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM reffolder_system WHERE ancestor_int_64 = 1 AND "
                                   "descendant_int_64 > 1"),
              2);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarRefFolderTest, theCountsFollowTheFormOfTheVersion) {
    struct Case {
        const char* what;
        bool isMaster, isPreview, isReferenced;
        std::int64_t masters, versions;
    };
    // A preview and a master kept in place count nothing although isMaster is true; among copied
    // files the flag decides whether the master is counted along with the version.
    const std::vector<Case> cases{
        {"a copied master", true, false, false, 1, 1},
        {"a further copied version", false, false, false, 0, 1},
        {"a preview", true, true, false, 0, 0},
        {"a master kept in place", true, false, true, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f{"/Volumes/A/Out", "", "Out"};
        // The file name and the uuid use the same number, which is raised only where the task is
        // made below. The folder stays the same for all cases, so the counts do not depend on new
        // folders.
        f.file = "f" + std::to_string(n) + ".jpg";
        f.isMaster = c.isMaster;
        f.isPreview = c.isPreview;
        f.isReferenced = c.isReferenced;
        const auto result = runTask(*versionTask(std::to_string(n++), f));
        ASSERT_TRUE(result->success());
        EXPECT_EQ(result->masterIncrement(), c.masters);
        EXPECT_EQ(result->versionIncrement(), c.versions);
        EXPECT_EQ(result->previewIncrement(), 0);
    }
}

TEST_F(LuminarRefFolderTest, afterTheMasterTaskOnlyTheReferenceFoldersAreAdded) {
    Folder f{"/Volumes/A/Photos", "2019"};
    f.isReferenced = true;
    // Made before the master task runs because it fills masters["1"], but run after it.
    auto version = versionTask("1", f);
    ASSERT_TRUE(run(*task(masters["1"].first, masters["1"].second))->success());
    // Taken between the two tasks, so the differences below belong to the version task alone.
    const auto images = count("images");
    const auto paths = count("paths");
    const auto result = runTask(*version);
    ASSERT_TRUE(result->success());
    EXPECT_EQ(count("images"), images);
    EXPECT_EQ(count("paths"), paths + 1); // the master folder above the file's own
    EXPECT_EQ(refFolderData(), (std::vector<std::string>{"Photos", "Photos/2019"}));
    // The migration row was written once, by the master task's follow-up.
    EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM images WHERE guid_wide_ch = 'V1'"), 1);
}

TEST_F(LuminarRefFolderTest, aFolderRowThatCannotBeWrittenFailsTheVersionAndLeavesNothing) {
    // RAISE(ABORT) makes each insert of a folder with a path fail, while the root row, written
    // earlier, is untouched.
    execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.reffolders WHEN NEW.id_path_int_64 > 0 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto result = runTask(*versionTask("1", {"/Volumes/A/Photos", "2019"}));
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failureReason(), "Database error [Failed to create the reference folder]");
    // The one row left is the root.
    EXPECT_EQ(count("reffolders"), 1);
    EXPECT_EQ(count("images"), 0);
    // What the failed run registered was taken back: the next run writes every row again.
    execute("DROP TRIGGER temp.refuse");
    // Another version in the same folders. If the generator still knew them from the failed run,
    // they would pass as already written and their rows would be missing.
    ASSERT_TRUE(runTask(*versionTask("2", {"/Volumes/A/Photos", "2019"}))->success());
    ASSERT_TRUE(runSystem()->success());
    EXPECT_EQ(refFolderData(), (std::vector<std::string>{"Photos", "Photos/2019"}));
    EXPECT_EQ(links().size(), 2u);
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarRefFolderTest, withoutFoldersOrGeneratorTheHierarchyWritesNothing) {
    const auto before = count("reffolder_system");
    // Having nothing to link is a success, and the rows that were there before stay as they are.
    EXPECT_TRUE(runSystem()->success());
    EXPECT_EQ(count("reffolder_system"), before);

    LuminarRefFolderSystemCreationTask system(nullptr);
    const auto failed = runTask(system);
    EXPECT_FALSE(failed->success());
    EXPECT_EQ(failed->failureReason(), "Internal error [missing EntityGenerator]");
    // Built by hand, because versionTask passes the fixture's generator. No volume provider is set
    // either, and the failure reported is the missing generator.
    auto m = std::make_shared<LuminarTestMaster>("M", "/a/a.jpg");
    auto v = std::make_shared<LuminarTestVersion>("V", "M", true);
    LuminarVersionInRefFolderCreationTask version(GenericEntity{}, m, v, nullptr, "/a", "/a", "", "a",
                                                  nullptr, true, false, "a.jpg", false);
    EXPECT_EQ(runTask(version)->failureReason(), "Internal error [missing EntityGenerator]");
}

} // namespace
} // namespace quor::testing

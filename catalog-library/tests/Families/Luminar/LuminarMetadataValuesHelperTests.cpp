// The folders of a Luminar catalog: their absolute paths and the master root folders found from them.

#include "catalog-library/Catalogs/Families/Luminar/LuminarMetadataValuesHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/DatabasePool.h"
#include "database/DatabaseQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quor;
namespace lf = quor::luminar_fixture;

namespace {

// The order in which the helper lists its paths is not what the tests check. The argument is a
// copy, so the helper's own list stays as it was.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Gives each test a new Luminar 4 catalog, to be filled with rows first and then read once through
// loaded().
class LuminarMetadataValues : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // Drops what was logged earlier, since tests compare the complete list of messages.
        log->clear();
    }
    // Closes the fixture's connection and reads the catalog through a read-only pool, so rows must
    // be added before this call. The pool ends with the function, and the tests then look at what
    // the helper stored. A failed load still returns a helper; the failure shows in the log and in
    // what is missing.
    std::unique_ptr<LuminarCatalogMetadataValuesHelper> loaded() {
        catalog.close();
        Configuration readOnly;
        readOnly.readonly = true;
        DatabasePool pool(catalog.catalogPath(), readOnly);
        auto helper = std::make_unique<LuminarCatalogMetadataValuesHelper>();
        helper->load(pool);
        return helper;
    }

    // The order matters: the catalog is created inside this folder, so the folder has to be built
    // first and removed last.
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog{folder.path(), LuminarAppVersion::luminar4};
    std::shared_ptr<MemoryLogDestination> log;
};

} // namespace

// Whatever the volume's description holds, the folder must come out as an absolute path without
// doubled or trailing separators. A description without a usable mount point counts as "/".
TEST_F(LuminarMetadataValues, FolderPathsFromTheirVolumes) {
    struct Case {
        std::string name;
        std::optional<std::string> info; // nothing: a volume row that does not exist
        std::string folder;
        std::string path;
    };
    const std::vector<Case> cases{
        {"Mac volume", lf::volumeInfo("/Volumes/Photos"), "2019/Trip", "/Volumes/Photos/2019/Trip"},
        {"start-up disk", lf::volumeInfo("/"), "Users/a/Pictures", "/Users/a/Pictures"},
        {"mount point without its separator", lf::volumeInfo("Volumes/Disk"), "Pictures",
         "/Volumes/Disk/Pictures"},
        {"folder with a leading separator", lf::volumeInfo("/Volumes/Disk"), "/Pictures/Raw/",
         "/Volumes/Disk/Pictures/Raw"},
        {"no mount point", std::string("{}"), "Users/b", "/Users/b"},
        {"mount point not a text", std::string(R"({"kMountPointSerializationKey": false})"), "Users/c",
         "/Users/c"},
        {"description not JSON", std::string("nope"), "Users/d", "/Users/d"},
        {"missing volume", std::nullopt, "Users/e", "/Users/e"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // No volume row has the id 99, so this folder refers to nothing.
        const std::int64_t volume = c.info ? catalog.addVolume(*c.info) : 99;
        catalog.addPath(volume, c.folder);
        expected.push_back(c.path);
    }
    const auto helper = loaded();
    EXPECT_EQ(sorted(helper->_masterPaths), sorted(expected));
    EXPECT_EQ(helper->_l4Paths.size(), cases.size());
    EXPECT_EQ(helper->_l4Volumes.size(), cases.size()); // the template's root volume and seven of the cases
    // An unreadable description or a missing volume is an accepted case with a fallback, not an
    // error, so nothing is logged.
    EXPECT_TRUE(log->messages().empty());
}

// The root is the folder that the master paths have in common: /Photos/2019 and /Photos/2020 give
// /Photos.
TEST_F(LuminarMetadataValues, RootFoldersOfTheMasters) {
    const auto disk = catalog.addVolume(lf::volumeInfo("/"));
    const auto p2019 = catalog.addPath(disk, "Photos/2019");
    catalog.addPath(disk, "Photos/2020");
    // A second row of the same folder gives one path.
    catalog.addPath(disk, "Photos/2019/");
    catalog.addRefFolder(p2019);
    // A reference folder naming no folder row is skipped, as the template's root is.
    catalog.addRefFolder(77);
    const auto helper = loaded();
    EXPECT_EQ(helper->_masterRootPaths, (std::vector<std::string>{"/Photos"}));
    EXPECT_EQ(sorted(helper->_masterPaths), (std::vector<std::string>{"/Photos/2019", "/Photos/2020"}));
    // The template's own row, the one for 2019 and the one naming 77. Rows that lead to no folder
    // stay in this map and are skipped when paths are made from them.
    EXPECT_EQ(helper->_l4RefFolders.size(), 3u);
    // The weight matches the rows that name this path: two folder rows and one reference folder.
    EXPECT_EQ(helper->_filePathTrie.weight("/Photos/2019"), 3);
}

// The separator missing from the mount point must be added before the common root is worked out,
// so that the root is absolute as well.
TEST_F(LuminarMetadataValues, RelativeMountPointsGiveAbsoluteRoots) {
    const auto disk = catalog.addVolume(lf::volumeInfo("Volumes/Photos"));
    catalog.addPath(disk, "2021/Trip");
    catalog.addPath(disk, "2021/Home");
    const auto helper = loaded();
    EXPECT_EQ(helper->_masterRootPaths, (std::vector<std::string>{"/Volumes/Photos/2021"}));
    for (const auto& path : helper->_masterPaths)
        EXPECT_EQ(path.front(), '/') << path;
}

// The template brings one reference folder of its own, but it yields neither a master path nor a
// root.
TEST_F(LuminarMetadataValues, EmptyCatalog) {
    const auto helper = loaded();
    EXPECT_TRUE(helper->_masterPaths.empty());
    EXPECT_TRUE(helper->_masterRootPaths.empty());
    EXPECT_EQ(helper->_l4RefFolders.size(), 1u);
}

// A failed read keeps what the reads before it stored and stops there.
TEST_F(LuminarMetadataValues, FailedReadStopsTheLoad) {
    const auto disk = catalog.addVolume(lf::volumeInfo("/"));
    catalog.addPath(disk, "a");
    catalog.addPath(disk, "a");
    // Removes the table read after the folders, so the load fails halfway: volumes and folders are
    // stored, the roots are not yet found.
    catalog.db().execute("DROP TABLE reffolders");
    const auto helper = loaded();
    // Both rows are still listed. In a complete load two rows of one folder end up as one path, as
    // in RootFoldersOfTheMasters, and that step is not reached here.
    EXPECT_EQ(helper->_masterPaths, (std::vector<std::string>{"/a", "/a"}));
    EXPECT_TRUE(helper->_masterRootPaths.empty());
    EXPECT_EQ(log->messages(), (std::vector<std::string>{"Cannot create the database helper for Luminar4"}));
    EXPECT_EQ(log->records().front().function, "load(database:)");
}

// A single bad row costs that row and one log message, whereas a failed read ends the load.
TEST_F(LuminarMetadataValues, RowsThatCannotBeReadAreLeftOut) {
    const auto disk = catalog.addVolume(lf::volumeInfo("/"));
    catalog.addPath(disk, "kept");
    // The row gets a fixed id, by which it can be looked for in the map below.
    catalog.db().execute(
        "INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (40, ?, NULL)", {disk});
    catalog.close();
    // The load also accepts a queue in place of the pool that loaded() uses.
    DatabaseQueue queue(catalog.catalogPath());
    LuminarCatalogMetadataValuesHelper helper;
    helper.load(queue);
    EXPECT_EQ(helper._masterPaths, (std::vector<std::string>{"/kept"}));
    // The row is absent from the map altogether, not present with an empty path.
    EXPECT_EQ(helper._l4Paths.count(40), 0u);
    ASSERT_EQ(log->messages().size(), 1u);
    // The message names the table and the column, so the bad value can be found in the catalog.
    EXPECT_NE(log->messages()[0].find("paths.path_wide_ch"), std::string::npos);
}

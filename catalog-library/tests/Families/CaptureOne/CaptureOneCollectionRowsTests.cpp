// Folders and memberships of the Capture One writer: where a folder lies among the mounts, its path
// location and folder collection with those of its ancestors, and the membership rows of both
// generations.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "platform/Volumes/VolumeProvider.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace capture_one_rows;
using testing::CaptureOneStepTask;

// Checks folder placement against a fixed list of mounts, then runs the row-writing functions
// inside conversion tasks and reads the database back with SQL. Keys are handed out in sequence
// and are not reused after a failure, so an expected key depends on the earlier calls of the same
// test. Folder tests go through `place`, which reduces a whole task to one key or 0. The
// membership test takes its identities from the generator, inserts the matching image and
// collection rows by hand, and then plants rows on the next keys to see what a refused insert
// leaves behind.
class FakeVolumes final : public VolumeProvider {
public:
    explicit FakeVolumes(std::vector<VolumeResourceValues> volumes) : _volumes(std::move(volumes)) {}
    std::vector<VolumeResourceValues> mountedVolumes() const override { return _volumes; }
    bool fileExists(const std::filesystem::path&) const override { return true; }

private:
    std::vector<VolumeResourceValues> _volumes;
};

VolumeResourceValues mount(std::string point, std::optional<std::string> label = std::nullopt) {
    VolumeResourceValues volume;
    volume.mountPoint = std::move(point);
    volume.volumeName = std::move(label);
    return volume;
}

// The root mount comes first and contains every absolute path, so a lookup that stopped at the
// first match would never reach the two mounts below it. The last mount has no label, which
// exercises the name taken from the mount point.
const FakeVolumes& volumes() {
    static const FakeVolumes fake({mount("/"), mount("/media/u/Photos", "Photos"), mount("/mnt/disk")});
    return fake;
}

TEST(CaptureOneFolderPlace, mountsOnLinux) {
    struct Case {
        std::string_view folder;
        std::optional<CaptureOneFolderPlace> place;
    };
    // On the root mount the relative path loses its leading slash, on other mounts it keeps it,
    // and a trailing slash is dropped in both. A leading `/private` goes too.
    // `/media/u/PhotosArchive/x` shows that a mount matches whole path components, and the doubled
    // `/media/u/Photos` that the mount is cut off once, at the front. The unlabelled `/mnt/disk`
    // is named by its last component, `disk`.
    const Case cases[] = {
        {"/home/u/Pictures/", CaptureOneFolderPlace{"/", "/", "home/u/Pictures"}},
        {"/private/tmp/shoot/", CaptureOneFolderPlace{"/", "/", "tmp/shoot"}},
        {"/media/u/Photos/2020", CaptureOneFolderPlace{"/media/u/Photos", "Photos", "/2020"}},
        {"/media/u/Photos", CaptureOneFolderPlace{"/media/u/Photos", "Photos", ""}},
        {"/media/u/PhotosArchive/x", CaptureOneFolderPlace{"/", "/", "media/u/PhotosArchive/x"}},
        {"/media/u/Photos/media/u/Photos/x",
         CaptureOneFolderPlace{"/media/u/Photos", "Photos", "/media/u/Photos/x"}},
        {"/mnt/disk/a", CaptureOneFolderPlace{"/mnt/disk", "disk", "/a"}},
        {"relative/x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderPlace(c.folder, volumes()), c.place) << c.folder;
    // Without a root mount an absolute path can lie on no volume at all, and then there is no
    // place for it.
    EXPECT_FALSE(folderPlace("/x", FakeVolumes({mount("/mnt/disk")})));
}

class CaptureOneCollectionRows : public testing::CaptureOneWriterFixture {
protected:
    // Runs one task placing the folder; the collection's Z_PK, or 0 when the task failed.
    std::int64_t place(const std::string& folder) {
        std::int64_t key = 0;
        CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext&, GenericEntityGenerator& generator,
                                    TaskFilings& filings, ConversionCoordinator&) {
            const auto [location, collection] =
                getAndInsertPathLocation(db, folder, generator, filings, volumes());
            if (collection)
                key = collection->id_local;
            // Both parts are needed for success: if either is missing the task fails and `place`
            // answers 0, even if a key had been noted.
            return location && collection;
        });
        return run(task)->success() ? key : 0;
    }
    // Each folder collection joined to its path location, as key, parent key, mount, volume name
    // and relative path, ordered by key and so by creation.
    std::vector<std::string> folders() {
        return rows(
            "SELECT c.Z_PK, c.ZPARENT, p.ZMACROOT, p.ZVOLUME, p.ZRELATIVEPATH FROM ZCOLLECTION c JOIN "
            "ZPATHLOCATION p ON p.Z_PK = c.ZFOLDERLOCATION WHERE c.Z_ENT = 36 ORDER BY c.Z_PK");
    }
};

TEST_P(CaptureOneCollectionRows, aFolderBringsItsAncestorsOnceEach) {
    // Five levels are written from the top down: `/media` gets 7, `/media/u` 8, the mount itself
    // 9, `a` 10 and `b` 11. The two levels above the mount belong to the root volume, and the
    // mount's own relative path is empty.
    EXPECT_EQ(place("/media/u/Photos/a/b"), 11);
    EXPECT_EQ(folders(), (std::vector<std::string>{
                             "7|1|/|/|media", "8|7|/|/|media/u", "9|8|/media/u/Photos|Photos|",
                             "10|9|/media/u/Photos|Photos|/a", "11|10|/media/u/Photos|Photos|/a/b"}));
    // An ancestor and the folder again write nothing.
    EXPECT_EQ(place("/media/u/Photos/a"), 10);
    // The trailing slash makes no difference to the identity, so the existing key 11 comes back.
    EXPECT_EQ(place("/media/u/Photos/a/b/"), 11);
    EXPECT_EQ(count("ZPATHLOCATION"), 5);
    EXPECT_EQ(rows("SELECT ZSORTORDER, ZPROJECT, ZNAME, ZCOLLECTIONINDEX, ZDATECREATED = ZDATEMODIFIED FROM "
                   "ZCOLLECTION WHERE Z_PK = 11"),
              std::vector<std::string>{"filename|1|NULL|NULL|1"});
    EXPECT_EQ(
        generator().entity(CaptureOneEntityKey::folderCollection("/media/u/Photos/a/b"), "ZCOLLECTION")->data,
        "ZCollection folderLocation=/media/u/Photos/a/b");
    // A top-level folder hangs under the root collection.
    place("/Pictures");
    // Key 12 follows 11 directly, which shows that the two repeated placements above used up no
    // numbers.
    EXPECT_EQ(folders().back(), "12|1|/|/|Pictures");
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneCollectionRows, aFailedFolderTakesBackEveryRowAndIdentityItMade) {
    // The third path location's key is taken.
    execute("INSERT INTO ZPATHLOCATION (Z_ENT, Z_PK) VALUES (38, 3)");
    // Path locations 1 and 2 for `/a` and `/a/b` go in before `/a/b/c` collides with the planted
    // key 3.
    EXPECT_EQ(place("/a/b/c"), 0);
    // The one remaining row is the planted one.
    EXPECT_EQ(count("ZPATHLOCATION"), 1);
    EXPECT_EQ(column("SELECT count(*) FROM ZCOLLECTION WHERE Z_ENT = 36"), std::vector<std::string>{"0"});
    // The identities must go along with the rows. If one stayed, a later placement of the same
    // folder would find it and refer to a row that is not there.
    for (const auto* folder : {"/a", "/a/b", "/a/b/c"}) {
        EXPECT_FALSE(generator().entity(CaptureOneEntityKey::folderCollection(folder), "ZCOLLECTION"))
            << folder;
        EXPECT_FALSE(generator().entity(CaptureOneEntityKey::folderCollection(folder), "ZPATHLOCATION"))
            << folder;
    }
    // The numbers stay used; a folder of slashes only and a folder on no mount fail as well.
    EXPECT_EQ(place("/x"), 10);
    EXPECT_EQ(place("///"), 0);
    // The planted row and the one for `/x`; the path of slashes added nothing.
    EXPECT_EQ(count("ZPATHLOCATION"), 2);
}

TEST_P(CaptureOneCollectionRows, membershipsOfTheGeneration) {
    const bool v21 = GetParam() != CaptureOneLibraryVersion::v20;
    const auto image = *generator().createEntity("M1", "ZIMAGE");
    // The generator only hands out the identity. The row itself is inserted here so that the
    // references checked by `violations` have a target.
    execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (12, " + std::to_string(image.id_local) + ")");
    const auto collection = *generator().createEntity("C", "ZCOLLECTION");
    execute("INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZPARENT) VALUES (2, " +
            std::to_string(collection.id_local) + ", 1)");
    // The task reports success whatever the append answers, so a refusal has to clean up after
    // itself and cannot lean on a failing task. The append's own result travels out through
    // `answer`.
    const auto append = [&](std::optional<GenericEntity> master, std::optional<GenericEntity> into) {
        bool answer = false;
        CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext& co, GenericEntityGenerator& g,
                                    TaskFilings& filings, ConversionCoordinator&) {
            answer = appendMasterToCatalogObject(collection.uuid, master, "M1", into, g,
                                                 co.targetLibraryVersion, db, filings);
            return true;
        });
        run(task);
        return answer;
    };
    EXPECT_TRUE(append(image, collection));
    // Adding the same pair again counts as success but writes no second row, as the counts of 1
    // below confirm.
    EXPECT_TRUE(append(image, collection));
    EXPECT_FALSE(append(std::nullopt, collection));
    EXPECT_FALSE(append(image, std::nullopt));
    const std::string first = v21 ? "ZIMAGEINCOLLECTION" : "ZSTACK";
    const std::string second = v21 ? "ZIMAGEINCOLLECTIONPROPERTIES" : "ZSTACKIMAGELINK";
    EXPECT_EQ(count(first), 1);
    EXPECT_EQ(count(second), 1);
    EXPECT_EQ(count(v21 ? "ZSTACK" : "ZIMAGEINCOLLECTION"), 0);
    // Both queries join without a condition, which yields a single line only because each table
    // holds exactly one row at this point.
    if (v21)
        EXPECT_EQ(
            rows("SELECT i.Z_ENT, i.ZCOLLECTION, i.ZIMAGE, p.Z_ENT, p.ZCOLLAPSED, p.ZMANUALSORTINDEX FROM "
                 "ZIMAGEINCOLLECTION i, ZIMAGEINCOLLECTIONPROPERTIES p"),
            std::vector<std::string>{"47|7|1|41|0|NULL"});
    else
        EXPECT_EQ(
            rows(
                "SELECT s.Z_ENT, s.ZOUTLINE, s.ZSORTORDER, s.ZCOLLECTION, s.ZPICKEDIMAGE, l.Z_ENT, l.ZINDEX, "
                "l.ZIMAGE, l.ZSTACK = s.Z_PK FROM ZSTACK s, ZSTACKIMAGELINK l"),
            std::vector<std::string>{"14|Expanded|filename|7|1|33|127|1|1"});
    EXPECT_EQ(violations(), std::vector<std::string>{});

    // A second image whose second row is refused: neither row stays, and the pair's identity is taken back at
    // once.
    const auto other = *generator().createEntity("M2", "ZIMAGE");
    execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (12, " + std::to_string(other.id_local) + ")");
    // Takes key 2 of the second table, the one the next pair would get. The planted row points at
    // the first image and at the existing collection or stack, so it breaks no reference.
    execute("INSERT INTO " + second + " (Z_ENT, Z_PK, ZIMAGE" + (v21 ? ", ZCOLLECTION" : ", ZSTACK") +
            ") VALUES (" + (v21 ? "41" : "33") + ", 2, 1, " + (v21 ? "7" : "1") + ")");
    // Starts as true, so that the false expected below can only come from the call.
    bool answer = true;
    CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext& co, GenericEntityGenerator& g,
                                TaskFilings& filings, ConversionCoordinator&) {
        answer = appendMasterToCatalogObject(collection.uuid, other, "M2", collection, g,
                                             co.targetLibraryVersion, db, filings);
        // Nothing is left filed for the end of the task, so the identity was withdrawn inside the
        // call.
        EXPECT_TRUE(filings.empty());
        return true;
    });
    run(task);
    EXPECT_FALSE(answer);
    EXPECT_EQ(count(first), 1);
    EXPECT_FALSE(generator().entity(CaptureOneEntityKey::imageInCollection(collection.uuid, "M2"), first));

    // A refused first row writes nothing and takes away nothing: the row holding its key is another's.
    const auto taken = generator().lastId(first).value_or(0) + 1;
    execute("INSERT INTO " + first + " (Z_ENT, Z_PK) VALUES (" + (v21 ? "47" : "14") + ", " +
            std::to_string(taken) + ")");
    answer = true;
    // The same task runs a second time, now meeting the collision at the first of its two inserts.
    run(task);
    EXPECT_FALSE(answer);
    EXPECT_EQ(column("SELECT count(*) FROM " + first + " WHERE Z_PK = " + std::to_string(taken)),
              std::vector<std::string>{"1"});
    // The first membership and the planted row. The second table likewise holds one real row and
    // the one planted earlier.
    EXPECT_EQ(count(first), 2);
    EXPECT_EQ(count(second), 2);
    EXPECT_FALSE(generator().entity(CaptureOneEntityKey::imageInCollection(collection.uuid, "M2"), first));
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneCollectionRows,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

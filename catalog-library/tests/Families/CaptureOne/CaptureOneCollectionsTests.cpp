// The Capture One collection tree over kit catalogs: albums, projects and groups with their parents
// and content in both content generations, the id rule, project albums, import sessions and
// volumes.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quor;
using quor::testing::CaptureOneFixture;
namespace fs = std::filesystem;
using E = CaptureOneEntity;

namespace {

// Writes a Capture One catalog row by row, closes it, opens it with the reader and compares what
// the reader reports. The expected ids are built with `reader->uuid` from an entity number and the
// row key remembered while writing, so a test needs both the writing and the reading side. Several
// cases turn on rows whose parent or location does not exist, and on reader state that a call
// fills for later ones. The document is closed before it is opened for reading.
std::shared_ptr<CaptureOneCatalogHelper> open(const fs::path& path) {
    return quor::testing::loadedWithoutFiles(path);
}

struct Tree {
    std::int64_t topAlbum, project, inProject, secondInProject, group, inGroup, orphan, orphanProject,
        session, capture, emptyProject;
    std::string photo, other;
};

// Only the memberships depend on the generation; the collections are written the same way for
// both. The numeric parents 1, 3 and 4 stand for collections from the standard rows, which have to
// be added first.
Tree buildTree(quor::testing::CaptureOneRows& rows, CaptureOneLibraryVersion generation) {
    Tree tree;
    const auto location = rows.addRelativePathLocation("Originals");
    const auto photo = rows.addImage("a.jpg", location);
    const auto other = rows.addImage("b.jpg", location);
    tree.photo = std::to_string(rows.addVariant(photo));
    tree.other = std::to_string(rows.addVariant(other));
    // A child of collection 1 counts as top level, so the reader reports no parent for it. The 3
    // is its order number.
    tree.topAlbum = rows.addCollection(E::AlbumCollection, "Top", 1, 3);
    tree.project = rows.addCollection(E::ProjectCollection, "Trip", 1);
    tree.inProject = rows.addCollection(E::AlbumCollection, "Day 1", tree.project);
    tree.secondInProject = rows.addCollection(E::AlbumCollection, "Day 2", tree.project);
    tree.emptyProject = rows.addCollection(E::ProjectCollection, "Empty", 1);
    tree.group = rows.addCollection(E::VirtualFolderCollection, "Group", 1);
    tree.inGroup = rows.addCollection(E::AlbumCollection, "Grouped", tree.group);
    // No row has key 999, so this album and the project below point at a missing parent.
    tree.orphan = rows.addCollection(E::AlbumCollection, "Orphan", 999);
    tree.orphanProject = rows.addCollection(E::ProjectCollection, "Lost", 999);
    // Parent 3 makes the album an import session and parent 4 a capture; neither is listed among
    // the albums.
    tree.session = rows.addCollection(E::AlbumCollection, "Import", 3);
    tree.capture = rows.addCollection(E::AlbumCollection, "Capture", 4);
    rows.addMembership(tree.topAlbum, photo, generation);
    rows.addMembership(tree.inProject, photo, generation);
    // The same photo is in both albums of the project, which later tells a collected list from a
    // set.
    rows.addMembership(tree.secondInProject, photo, generation);
    rows.addMembership(tree.secondInProject, other, generation);
    rows.addMembership(tree.session, other, generation);
    return tree;
}

} // namespace

class CaptureOneCollectionsTest : public ::testing::TestWithParam<std::int64_t> {
protected:
    quor::testing::TestFolder folder;
};

TEST_P(CaptureOneCollectionsTest, AlbumsProjectsAndGroups) {
    const std::int64_t databaseVersion = GetParam();
    // From database version 1410 on, memberships are written in the v21 form, below that in the
    // v20 form. The parameters 1409 and 1410 lie on either side of this step.
    const auto generation =
        databaseVersion >= 1410 ? CaptureOneLibraryVersion::v21 : CaptureOneLibraryVersion::v20;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows(databaseVersion);
    const Tree tree = buildTree(rows, generation);
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    const auto photoVariant = reader->versionIds();
    ASSERT_EQ(photoVariant.size(), 2u);

    // The ids include the orphan, although `albums()` below leaves it out: the set of ids is not
    // filtered by whether the parent exists.
    EXPECT_EQ(reader->albumIds(),
              (std::set<std::string>{reader->uuid(2, tree.topAlbum), reader->uuid(2, tree.inProject),
                                     reader->uuid(2, tree.secondInProject), reader->uuid(2, tree.inGroup),
                                     reader->uuid(2, tree.orphan)}));
    std::map<std::string, std::shared_ptr<AlbumDefinition>> albums;
    // Keyed by name, which works because the album names in the tree are unique.
    for (const auto& album : reader->albums())
        albums[album->name()] = album;
    // Top, Day 1, Day 2 and Grouped remain.
    EXPECT_EQ(albums.size(), 4u); // the orphan's parent row is missing
    ASSERT_TRUE(albums.count("Top") && albums.count("Day 1") && albums.count("Grouped"));
    EXPECT_FALSE(albums["Top"]->parentUuid());
    EXPECT_EQ(albums["Top"]->orderNumber(), 3);
    EXPECT_EQ(albums["Day 1"]->parentUuid(), reader->uuid(7, tree.project));
    EXPECT_EQ(albums["Grouped"]->parentUuid(), reader->uuid(8, tree.group));
    EXPECT_EQ(albums["Top"]->versionUuids().size(), 1u);
    EXPECT_EQ(albums["Day 2"]->versionUuids().size(), 2u);
    EXPECT_EQ(reader->isRootAlbum(reader->uuid(2, tree.topAlbum)), true);
    EXPECT_EQ(reader->isRootAlbum(reader->uuid(2, tree.inProject)), false);
    // An unknown key gives no answer, which is different from the false for an album that exists
    // inside a project.
    EXPECT_EQ(reader->isRootAlbum(reader->uuid(2, 4242)), std::nullopt);

    // Only the key piece of an id counts.
    const struct {
        std::string id;
        bool resolves;
    } ids[] = {
        {"other-catalog|2|" + std::to_string(tree.session), true},
        {reader->uuid(5, tree.topAlbum), true},
        {reader->uuid(2, tree.topAlbum) + "|7", true},
        {reader->catalogUUID() + "||2||" + std::to_string(tree.topAlbum), true},
        {"2|" + std::to_string(tree.topAlbum), false},
        {reader->uuid(2, 0) + "x", false},
        {"a|2|b", false},
    };
    // The key is the third piece between bars, with empty pieces skipped. Another catalog's name,
    // the wrong entity number 5 and a trailing fourth piece are all ignored. An id of two pieces
    // has no key, and `0x` or `b` in the key's position is not a number.
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reader->album(c.id) != nullptr, c.resolves);
    }
    // Sessions and captures are no albums, yet resolve by key; a project resolves as an album too.
    EXPECT_EQ(reader->album(reader->uuid(2, tree.session))->versionUuids().size(), 1u);
    EXPECT_EQ(reader->album(reader->uuid(7, tree.project))->name(), "Trip");

    std::map<std::string, std::shared_ptr<ProjectDefinition>> projects;
    for (const auto& project : reader->projects())
        projects[project->name()] = project;
    // Unlike the orphaned album, a project with a missing parent is kept and reported without a
    // parent.
    ASSERT_TRUE(projects.count("Trip") && projects.count("Lost"));
    EXPECT_FALSE(projects["Trip"]->parentUuid());
    EXPECT_FALSE(projects["Lost"]->parentUuid());
    EXPECT_EQ(reader->isTopLevelProject(reader->uuid(7, tree.project)), true);
    EXPECT_TRUE(reader->projectIds().contains(reader->uuid(7, tree.project)));

    // A project holds no pictures of its own here; its album gathers those of the albums inside it
    // and goes by the project's uuid.
    const auto tripAlbum = reader->projectAlbum(reader->uuid(7, tree.project));
    ASSERT_TRUE(tripAlbum);
    EXPECT_EQ(tripAlbum->uuid(), reader->uuid(7, tree.project));
    EXPECT_EQ(tripAlbum->name(), "Trip");
    EXPECT_EQ(tripAlbum->orderNumber(), 0);
    // Day 1 gives one version and Day 2 two. The sum is 3 because the photo shared by both is not
    // merged.
    EXPECT_EQ(tripAlbum->versionUuids().size(), 3u); // the photo twice
    const auto empty = reader->projectAlbum(reader->uuid(7, tree.emptyProject));
    ASSERT_TRUE(empty);
    // A project without content still has an album, only an empty one, while an unknown project
    // below has none.
    EXPECT_TRUE(empty->versionUuids().empty());
    EXPECT_FALSE(reader->projectAlbum(reader->uuid(7, 4242)));

    EXPECT_EQ(reader->isTopLevelFolder(reader->uuid(8, tree.group)), true);
    // The question does not apply to an album, so there is no value rather than false.
    EXPECT_EQ(reader->isTopLevelFolder(reader->uuid(2, tree.topAlbum)), std::nullopt);
    EXPECT_TRUE(reader->folder(reader->uuid(8, tree.group)));
}

INSTANTIATE_TEST_SUITE_P(ContentTables, CaptureOneCollectionsTest, ::testing::Values(1409, 1410));

TEST(CaptureOneImportSessions, SessionsDatesAndMasters) {
    quor::testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    const auto first = rows.addImage("a.jpg", location);
    const auto second = rows.addImage("b.jpg", location);
    // Deliberately put into no session.
    rows.addImage("c.jpg", location);
    const auto morning = rows.addCollection(E::AlbumCollection, "Morning", 3);
    const auto twin = rows.addCollection(E::AlbumCollection, "Twin", 3);
    const auto later = rows.addCollection(E::AlbumCollection, "Later", 3);
    rows.addMembership(morning, first, CaptureOneLibraryVersion::v21);
    rows.addMembership(later, second, CaptureOneLibraryVersion::v21);
    // Morning and Twin get the same date, so that lookups by date and by key can be told apart.
    rows.db().execute("UPDATE ZCOLLECTION SET ZDATECREATED = ? WHERE Z_PK IN (?, ?)",
                      {DatabaseValue(1'650'000'000.0), DatabaseValue(morning), DatabaseValue(twin)});
    rows.db().execute("UPDATE ZCOLLECTION SET ZDATECREATED = ? WHERE Z_PK = ?",
                      {DatabaseValue(1'650'003'600.0), DatabaseValue(later)});
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->importSessionsIds().size(), 3u);
    EXPECT_EQ(reader->importSession(reader->uuid(2, later))->importDate(), Date::since1970(1'650'003'600.0));
    // Here the whole id has to match. This is stricter than `album`, which would accept another
    // catalog's name in front of the key.
    EXPECT_FALSE(reader->importSession("other|2|" + std::to_string(later)));
    EXPECT_EQ(reader->importSessions().size(), 3u);

    const auto at = Date::since1970(1'650'000'000.0);
    // Two sessions carry this date, yet only one is returned.
    EXPECT_EQ(reader->importSessions(at, false).size(), 1u);
    EXPECT_EQ(reader->importSessions(at, true).size(), 1u);
    // One second off finds nothing, so the dates are compared exactly.
    EXPECT_TRUE(reader->importSessions(Date::since1970(1'650'000'001.0), true).empty());

    // Nothing is known yet about the master's session. The link appears only after
    // `mastersInImportSession` has run for that session, as the same question a few lines below
    // shows, so the order of these calls matters.
    EXPECT_FALSE(reader->importSessionOfMaster(reader->uuid(12, first)));
    const CaptureOneImportDefinition session(reader->uuid(2, morning), std::nullopt);
    const auto inMorning = reader->mastersInImportSession(&session);
    ASSERT_EQ(inMorning.size(), 1u);
    EXPECT_EQ(inMorning[0]->uuid(), reader->uuid(12, first));
    EXPECT_EQ(reader->importSessionOfMaster(reader->uuid(12, first))->uuid(), reader->uuid(2, morning));
    // Called without a session, it returns a single master; `c.jpg` is the one image that was
    // added to none.
    EXPECT_EQ(reader->mastersInImportSession(nullptr).size(), 1u);
    const CaptureOneImportDefinition twinSession(reader->uuid(2, twin), std::nullopt);
    // Twin has no members of its own and must not pick up those of Morning through the date they
    // share.
    EXPECT_TRUE(reader->mastersInImportSession(&twinSession).empty());
}

TEST(CaptureOneVolumes, VolumesAndTheirImages) {
    quor::testing::TestFolder folder;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto managed = rows.addRelativePathLocation("Originals");
    // Two locations on the same volume, so their images have to be added up under one volume.
    const auto photos = rows.addPathLocation("/Volumes/Photos", "2021");
    const auto more = rows.addPathLocation("/Volumes/Photos", "2022");
    const auto archive = rows.addPathLocation("/Volumes/Archive", "old");
    rows.addImage("a.jpg", photos);
    rows.addImage("b.mov", more, "MOVIE");
    auto trashed = rows.newImage("c.jpg", photos);
    trashed.ZISTRASHED = true;
    rows.insert(trashed);
    rows.addImage("d.jpg", managed);
    // No location has key 4242, so this image can add to neither of the volumes counted below.
    rows.addImage("e.jpg", 4242);
    (void)archive;
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    const auto volumes = reader->volumes();
    ASSERT_FALSE(volumes.empty());
    // Strictly ascending, which checks the sorting and also rules out a uuid appearing twice.
    for (std::size_t i = 1; i < volumes.size(); ++i)
        EXPECT_LT(volumes[i - 1]->uuid(), volumes[i]->uuid());
    std::map<std::string, std::int64_t> counts;
    for (const auto& volume : volumes)
        counts[volume->volumeName().value_or("?")] = reader->masterCount(*volume);
    // `a.jpg`, the movie `b.mov` and the trashed `c.jpg` all count. `d.jpg` is in the managed
    // location and does not.
    EXPECT_EQ(counts["Photos"], 3);
    EXPECT_EQ(counts["Archive"], 0);
    EXPECT_EQ(reader->managedPathLocations().size(), 1u);
    EXPECT_EQ(reader->referencedPathLocations().size(), 3u);
    // One managed and three referenced locations; the standard rows add none.
    EXPECT_EQ(reader->allPathLocations().size(), 4u);
    // Opening the catalog and asking for volumes loads no masters. The count rises only once
    // `masters` has been called.
    EXPECT_EQ(reader->loadedMasterCount(), 0);
    reader->masters(nullptr);
    EXPECT_GT(reader->loadedMasterCount(), 0);
}

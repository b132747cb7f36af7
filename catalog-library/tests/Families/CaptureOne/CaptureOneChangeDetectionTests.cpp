// Capture One change detection over kit catalogs: the fingerprint's digests and counters, the date
// questions with their comparison operators, and what a reader kept open sees after the catalog
// changed under it.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace quor;
using quor::testing::CaptureOneFixture;
using quor::testing::CaptureOneSchemaChanges;
namespace fs = std::filesystem;
using E = CaptureOneEntity;

namespace {

// What a digest part amounts to when no row feeds it. The albums hash joins two such parts with
// '|', the structure hash four.
constexpr std::string_view emptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
// Seconds since 1970. The tests ask about dates a few seconds either side of it to pin down which
// comparisons include the boundary.
constexpr double importDate = 1'650'000'000.0; // the kit's ZIMPORTDATE

// Returns a reader that is ready for the date and fingerprint questions, or null when the factory
// gives no helper or one of another type. Callers must check for null before use; loading is
// skipped in that case.
std::shared_ptr<CaptureOneCatalogHelper> open(const fs::path& path) {
    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(path.string(), configuration));
    if (reader)
        reader->loadForChangeDetection();
    return reader;
}

// Holds just the folder: each test builds its own catalog there and closes it before a reader
// opens the file.
class CaptureOneChangeDetectionTest : public ::testing::Test {
protected:
    quor::testing::TestFolder folder;
};

} // namespace

TEST_F(CaptureOneChangeDetectionTest, EmptyCatalogsGiveEmptyDigests) {
    const std::string empty(emptyDigest);
    CaptureOneSchemaChanges withoutMemberships;
    withoutMemberships.missingTables = {"ZIMAGEINCOLLECTION"};
    const struct {
        std::string name;
        CaptureOneSchemaChanges changes;
        // With just the standard rows there are six collections, the highest key is 6, and no
        // image belongs to a collection. Without the membership table the counters are absent
        // altogether, not zero, while the digests stay the same.
        std::optional<CatalogQuickFingerprint::Counters> counters;
    } cases[] = {
        {"standard",
         {},
         CatalogQuickFingerprint::Counters{
             {"countOfImageInCollectionPK", 0}, {"countOfCollectionPK", 6}, {"lastCollectionPK", 6}}},
        {"no membership table", withoutMemberships, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both catalogs are named "Trip", so each case gets a directory of its own.
        auto catalog = CaptureOneFixture::catalog(folder.path() / c.name, "Trip", c.changes);
        catalog.rows().addStandardRows();
        catalog.close();
        const auto reader = open(catalog.document());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->changeDetectionCapabilities(), CatalogChangeDetectionCapability(0xBF));
        const auto fingerprint = reader->fingerPrint();
        ASSERT_TRUE(fingerprint);
        EXPECT_EQ(fingerprint->albumsHash(), empty + "|" + empty);
        EXPECT_EQ(fingerprint->structureHash(), empty + "|" + empty + "|" + empty + "|" + empty);
        EXPECT_EQ(fingerprint->counters(), c.counters);
        EXPECT_EQ(fingerprint->folderCount(), 0);
        // Nothing imported at or after a later date.
        EXPECT_FALSE(reader->needsSync(Date::since1970(importDate + 10), nullptr));
        // Without an earlier fingerprint there is nothing to compare with, so the structure counts
        // as modified and deletions as unknown. needsSync can still answer from the dates alone,
        // which is why it says no above.
        EXPECT_TRUE(reader->hasModifiedStructure(Date::now(), nullptr));
        EXPECT_EQ(reader->deletedAlbums(Date::now(), nullptr), ChangedEntities::someUnknown());
    }
}

TEST_F(CaptureOneChangeDetectionTest, DatesCompareAsTheirOperatorsSay) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    const auto photo = rows.addImage("a.jpg", location);
    // The movie and the trashed image are decoys: neither may turn up among the added masters,
    // although the catalog holds them beside a.jpg.
    rows.addImage("clip.mov", location, "MOVIE");
    auto trashed = rows.newImage("t.jpg", location);
    trashed.ZISTRASHED = true;
    rows.insert(trashed);
    const auto album = rows.addCollection(E::AlbumCollection, "Album", 1);
    // This statement has no WHERE and must come first: it moves every collection 100 seconds back,
    // then the next one puts the album alone at importDate. In the other order the album would
    // lose its date.
    rows.db().execute("UPDATE ZCOLLECTION SET ZDATECREATED = ?", {DatabaseValue(importDate - 100)});
    rows.db().execute("UPDATE ZCOLLECTION SET ZDATECREATED = ? WHERE Z_PK = ?",
                      {DatabaseValue(importDate), DatabaseValue(album)});
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    const auto at = Date::since1970(importDate);
    EXPECT_TRUE(reader->needsSync(at, nullptr));
    // The import date is compared inclusively: an image imported exactly at the given second
    // counts as added, and asking one second later gives a set that is present but empty.
    const auto added = reader->addedMasters(at, nullptr);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, IdentifierSet{reader->uuid(12, photo)});
    // Added masters must carry the same identifiers as the full list, or a caller could not match
    // the two.
    const auto ids = reader->masterIds();
    for (const auto& id : *added)
        EXPECT_TRUE(ids.contains(id));
    EXPECT_TRUE(reader->addedMasters(Date::since1970(importDate + 1), nullptr)->empty());

    // Created exactly at `since`: not added, yet a reason to look again.
    EXPECT_FALSE(reader->addedAlbums(at, nullptr));
    // One second earlier the album passes the strict comparison, since importDate is greater than
    // importDate - 1. The other collections, at importDate - 100, stay out.
    const auto before = reader->addedAlbums(Date::since1970(importDate - 1), nullptr);
    ASSERT_TRUE(before);
    EXPECT_EQ(*before, ChangedEntities::some({reader->uuid(2, album)}));

    // A version identifier ending in "-MV" maps to its master by dropping that ending, so "A-MV"
    // gives "A"; one without it, "B", is returned unchanged.
    EXPECT_EQ(reader->mastersForVersions({"A-MV", "B"}), (IdentifierSet{"A", "B"}));
}

TEST_F(CaptureOneChangeDetectionTest, AReaderKeptOpenSeesLaterChanges) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    rows.addImage("a.jpg", location);
    const auto album = rows.addCollection(E::AlbumCollection, "Album", 1);
    // This second album survives the later deletion, so the album digest then changes while an
    // album is still left.
    rows.addCollection(E::AlbumCollection, "Other", 1);
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    const auto first = reader->fingerPrint();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->masterCount(), 1);
    // Measured against a fingerprint of the unchanged catalog, all three questions say no. The
    // date given to needsSync lies 10 seconds after the import, so new images cannot decide its
    // answer and the fingerprint must.
    EXPECT_FALSE(reader->deletedAlbums(Date::now(), first));
    EXPECT_FALSE(reader->hasModifiedStructure(Date::now(), first));
    EXPECT_FALSE(reader->needsSync(Date::since1970(importDate + 10), first));

    // A connection separate from the reader's, so the edits reach the file without the reader
    // being told.
    Database db(catalog.database());
    // Applies one edit and returns a new fingerprint from the same reader, which is never
    // reloaded. Each result then serves as the baseline for the next step.
    const auto change = [&](std::string_view sql, const StatementArguments& arguments) {
        db.execute(sql, arguments);
        return reader->fingerPrint();
    };
    // A rename changes both digests, not the count.
    const auto renamed =
        change("UPDATE ZCOLLECTION SET ZNAME = 'Renamed' WHERE Z_PK = ?", {DatabaseValue(album)});
    EXPECT_NE(renamed->albumsHash(), first->albumsHash());
    EXPECT_EQ(reader->deletedAlbums(Date::now(), first), ChangedEntities::someUnknown());
    EXPECT_TRUE(reader->hasModifiedStructure(Date::now(), first));
    // The same date gave no before the rename, so the changed fingerprint alone turns the answer
    // to yes.
    EXPECT_TRUE(reader->needsSync(Date::since1970(importDate + 10), first));

    // A new group changes the structure only.
    const auto grouped =
        change("INSERT INTO ZCOLLECTION (Z_PK, Z_ENT, ZNAME, ZPARENT) VALUES (?, 8, 'Group', 1)",
               {DatabaseValue(album + 100)});
    EXPECT_EQ(grouped->albumsHash(), renamed->albumsHash());
    EXPECT_NE(grouped->structureHash(), renamed->structureHash());
    EXPECT_EQ(grouped->folderCount(), 1);
    // The baseline here is the newest fingerprint, so there is no difference to report. The next
    // check goes back to the one before the group, which leaves the group as the sole change.
    EXPECT_FALSE(reader->deletedAlbums(Date::now(), grouped));
    EXPECT_TRUE(reader->hasModifiedStructure(Date::now(), renamed));

    // A deleted album and an added image are counted now, not when the reader was loaded.
    const auto deleted = change("DELETE FROM ZCOLLECTION WHERE Z_PK = ?", {DatabaseValue(album)});
    EXPECT_EQ(reader->deletedAlbums(Date::now(), grouped), ChangedEntities::someUnknown());
    const auto imported = change("UPDATE ZIMAGE SET ZISTRASHED = 0", {});
    (void)deleted;
    db.execute("INSERT INTO ZIMAGE (Z_PK, Z_ENT, ZIMAGEFILENAME, ZIMAGELOCATION, ZEXP_FORMAT, ZISTRASHED) "
               "VALUES (900, "
               "12, 'b.jpg', ?, 'JPEG', 0)",
               {DatabaseValue(location)});
    // a.jpg and the inserted b.jpg make 2, although the reader was loaded when there was one
    // image.
    EXPECT_EQ(reader->fingerPrint()->masterCount(), 2);
    (void)imported;
}

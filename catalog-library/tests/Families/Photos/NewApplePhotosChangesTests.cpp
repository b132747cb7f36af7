// Change tracking of Photos libraries on their real persistent histories (13.0, 10.15.7 and the empty
// 13.5 library), on a generated history (dates at the edge, changes that do not count, transactions
// shared by albums and assets), and what a closed database or a history that cannot be read answers.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosOpener.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

const Date origin = Date::sinceReferenceDate(0);

TEST(NewApplePhotosChanges, TheRealHistories) {
    TestFolder folder;
    {
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 0xBFu);
        EXPECT_TRUE(reader->needsSync(origin, nullptr));
        // The last transaction is at 696103231.990453: strictly later ones only.
        EXPECT_FALSE(reader->needsSync(Date::sinceReferenceDate(696103231.990453), nullptr));
        EXPECT_EQ(reader->addedMasters(origin, nullptr)->size(), 16u);
        const auto deleted = reader->deletedAlbums(origin, nullptr);
        ASSERT_TRUE(deleted);
        EXPECT_EQ(deleted->identifiers, (IdentifierSet{"76EA61E5-3ADC-4EE7-8669-1FA950FC609C",
                                                       "088FDA17-E054-47C7-8436-0386CF41EF68"}));
        EXPECT_EQ(deleted->kind, ChangedEntities::Kind::exact);
        EXPECT_FALSE(reader->deletedVersions(origin));
        EXPECT_EQ(reader->addedMasters(Date::sinceReferenceDate(696103231.990453), nullptr), IdentifierSet{});
        EXPECT_EQ(reader->mastersForVersions({"X-MV", "X", "Y-MV-MV"}), (IdentifierSet{"X", "Y-MV"}));
    }
    {
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-10.15.7"));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->addedMasters(origin, nullptr)->size(), 29u);
        EXPECT_EQ(reader->deletedMasters(origin, nullptr)->identifiers.size(), 1u);
    }
    {
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-Empty-Library-Ventura-13-5"));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->addedAlbums(origin, nullptr)->identifiers, IdentifierSet{});
        EXPECT_FALSE(reader->hasModifiedStructure(origin, nullptr));
    }
}

TEST(NewApplePhotosChanges, AnUnreadableHistoryIsNoAnswer) {
    TestFolder folder;
    const auto copy = copyRealPhotosLibrary(folder, "Test-13.0.0");
    {
        // A reader not loaded yet has no history to read.
        auto reader =
            GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(copy, CatalogHelperConfiguration{});
        ASSERT_TRUE(reader);
        EXPECT_THROW(reader->needsSync(origin, nullptr), CatalogHelperChangeError);
        EXPECT_THROW(reader->hasModifiedStructure(origin, nullptr), CatalogHelperChangeError);
        EXPECT_FALSE(reader->addedMasters(origin, nullptr));
        EXPECT_FALSE(reader->deletedAlbums(origin, nullptr));
        EXPECT_TRUE(reader->mastersForVersions({"A-MV"}));
        reader->loadForChangeDetection();
        EXPECT_TRUE(reader->needsSync(origin, nullptr));
    }
    {
        Database db(copy / "database" / "Photos.sqlite");
        db.execute("DROP TABLE ACHANGE");
    }
    auto reader = loadPhotosReader(copy);
    ASSERT_TRUE(reader);
    try {
        reader->needsSync(origin, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const CatalogHelperChangeError& error) {
        EXPECT_EQ(error.code(), CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    EXPECT_THROW(reader->hasModifiedStructure(origin, nullptr), CatalogHelperChangeError);
    EXPECT_FALSE(reader->addedMasters(origin, nullptr));
    EXPECT_FALSE(reader->modifiedAlbums(origin, nullptr));
}

// A history of our own, every change in the transaction of its time:
//    500  album A and asset X updated in one transaction
//    600  album B updated alone
//   1000  album C and folder F inserted
//   2000  asset Z inserted (it still exists); asset Y inserted (it is gone by 3000)
//   3000  what never counts: an update of asset X's columns, a person, an asset attribute row, and the
//         deletion of Y, whose row no longer exists
class NewApplePhotosGeneratedHistory : public GeneratedPhotosLibraryTest {};

TEST_F(NewApplePhotosGeneratedHistory, DatesAreStrictAndOnlyChangesThatMatterCount) {
    const std::string a = photosTestUuid(0xA), b = photosTestUuid(0xB), c = photosTestUuid(0xC),
                      f = photosTestUuid(0xF), x = photosTestUuid(0x10), y = photosTestUuid(0x11),
                      z = photosTestUuid(0x12);
    const auto albumA = builder->album(a, "A"), albumB = builder->album(b, "B"),
               albumC = builder->album(c, "C");
    const auto folderF = builder->album(f, "F", 4000);
    const auto assetX = photosAsset(*builder, x, "A", "x.jpg");
    const auto assetZ = photosAsset(*builder, z, "A", "z.jpg");
    const std::int64_t goneY = assetZ.key + 100;
    builder->db().execute("DELETE FROM ACHANGE");
    builder->db().execute("DELETE FROM ATRANSACTION");
    std::map<double, std::int64_t> transactions;
    const auto change = [&](double at, int type, const char* entity, std::int64_t key,
                            DatabaseValue columns = DatabaseValue(),
                            DatabaseValue tombstone = DatabaseValue()) {
        if (!transactions.count(at))
            transactions[at] = builder->insert("ATRANSACTION", {{"ZTIMESTAMP", at}, {"ZAUTHORTS", 1}});
        builder->insert("ACHANGE", {{"ZCHANGETYPE", type},
                                    {"ZENTITY", builder->entity(entity)},
                                    {"ZENTITYPK", key},
                                    {"ZTRANSACTIONID", transactions.at(at)},
                                    {"ZCOLUMNS", std::move(columns)},
                                    {"ZTOMBSTONE2", std::move(tombstone)}});
    };
    const DatabaseValue someColumns = DatabaseValue(Bytes{0x01, 0x02});
    change(500, 1, "Album", albumA, someColumns);
    change(500, 1, "Asset", assetX.key, someColumns);
    change(600, 1, "Album", albumB, someColumns);
    change(1000, 0, "Album", albumC);
    change(1000, 0, "Folder", folderF);
    change(2000, 0, "Asset", assetZ.key);
    change(2000, 0, "Asset", goneY);
    change(3000, 1, "Asset", assetX.key, someColumns);
    change(3000, 0, "Person", 1);
    change(3000, 1, "AdditionalAssetAttributes", assetX.attributes, someColumns);
    change(3000, 2, "Asset", goneY, DatabaseValue(), DatabaseValue(y));
    const auto reader = load();
    const auto at = [](double seconds) { return Date::sinceReferenceDate(seconds); };

    struct Case {
        double since;
        bool needsSync;
        bool structure;
    };
    for (const auto& cs : std::vector<Case>{{0, true, true},
                                            {999.999, true, true},
                                            {1000, true, false}, // the album and folder exactly at the date
                                            {1999.999, true, false},
                                            {2000, false, false}, // only what never counts is later
                                            {3000, false, false}}) {
        SCOPED_TRACE(cs.since);
        EXPECT_EQ(reader->needsSync(at(cs.since), nullptr), cs.needsSync);
        EXPECT_EQ(reader->hasModifiedStructure(at(cs.since), nullptr), cs.structure);
    }

    // A row inserted and deleted again is gone from the added ones, and its tombstone names it.
    EXPECT_EQ(reader->addedMasters(origin, nullptr), IdentifierSet{z});
    EXPECT_EQ(reader->deletedMasters(origin, nullptr)->identifiers, IdentifierSet{y});
    EXPECT_EQ(reader->mastersWithModifiedVersions(origin, nullptr), IdentifierSet{x});
    EXPECT_EQ(reader->mastersWithModifiedVersions(at(3000), nullptr), IdentifierSet{});
    // The folder is no album.
    EXPECT_EQ(reader->addedAlbums(origin, nullptr)->identifiers, IdentifierSet{c});
    EXPECT_EQ(reader->addedAlbums(at(1000), nullptr)->identifiers, IdentifierSet{});
    EXPECT_EQ(reader->deletedAlbums(origin, nullptr)->identifiers, IdentifierSet{});

    // Albums count as modified only when one transaction updated an album and an asset; then every
    // album updated since the date is answered, the one updated alone later too.
    const auto modified = reader->modifiedAlbums(origin, nullptr);
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->identifiers, (IdentifierSet{a, b}));
    EXPECT_FALSE(reader->modifiedAlbums(at(500), nullptr)); // the shared transaction exactly at the date
    EXPECT_FALSE(reader->modifiedAlbums(at(600), nullptr)); // no album update later
}

TEST(NewApplePhotosOpener, TheLockFileAndTheAnchor) {
    namespace opener = new_apple_photos_opener;
    TestFolder folder;
    const auto copy = copyRealPhotosLibrary(folder, "Test-Empty-Library-Ventura-13-5");
    const auto lock = copy / "database" / "Photos.sqlite.lock";
    fs::remove(lock);
    EXPECT_FALSE(opener::isLibraryOpen(copy));
    std::ofstream(lock) << "";
    EXPECT_TRUE(opener::isLibraryOpen(copy));
    EXPECT_FALSE(opener::isLibraryOpen(folder.path() / "missing.photoslibrary"));

    const std::vector<std::pair<std::string, std::string>> anchors = {
        {"7783E8E6-9CAC-40F3-BE22-81FB7051C266-MV", "7783E8E6-9CAC-40F3-BE22-81FB7051C266/L0/001"},
        {"7783E8E6", "7783E8E6/L0/001"},
        {"A-MV-MV", "A-MV/L0/001"},
        {"", "/L0/001"},
    };
    for (const auto& [identifier, anchor] : anchors)
        EXPECT_EQ(opener::anchorIdentifier(identifier), anchor) << identifier;
}

} // namespace

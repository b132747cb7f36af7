// Change tracking of Photos libraries on their real persistent histories (13.0, 10.15.7 and the empty
// 13.5 library), and what a closed database or a history that cannot be read answers.

#include "catalog-library/Catalogs/Families/NewApplePhotos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/NewApplePhotos/Reader/NewApplePhotosOpener.h"
#include "catalog-library/tests/Families/NewApplePhotos/PhotosTestLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Zero on the time scale of the histories, earlier than their transactions; asking for changes
// since then covers the whole history.
const Date origin = Date::sinceReferenceDate(0);

TEST(NewApplePhotosChanges, TheRealHistories) {
    TestFolder folder;
    {
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
        ASSERT_TRUE(reader);
        // Compares the whole mask, so a capability gained or lost fails here.
        EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 0xBFu);
        EXPECT_TRUE(reader->needsSync(origin, nullptr));
        // The last transaction is at 696103231.990453: strictly later ones only.
        EXPECT_FALSE(reader->needsSync(Date::sinceReferenceDate(696103231.990453), nullptr));
        EXPECT_EQ(reader->addedMasters(origin, nullptr)->size(), 16u);
        // Deletions come as a set of identifiers with a kind that says how far to rely on it; here
        // the set is exact.
        const auto deleted = reader->deletedAlbums(origin, nullptr);
        ASSERT_TRUE(deleted);
        EXPECT_EQ(deleted->identifiers, (IdentifierSet{"76EA61E5-3ADC-4EE7-8669-1FA950FC609C",
                                                       "088FDA17-E054-47C7-8436-0386CF41EF68"}));
        EXPECT_EQ(deleted->kind, ChangedEntities::Kind::exact);
        // No answer, which is not the same as an empty set: the caller learns nothing about
        // deleted versions from it.
        EXPECT_FALSE(reader->deletedVersions(origin));
        EXPECT_EQ(reader->addedMasters(Date::sinceReferenceDate(696103231.990453), nullptr), IdentifierSet{});
        // One trailing -MV is removed and no more: Y-MV-MV gives Y-MV. An id without the suffix
        // passes through, so X-MV and X meet in a single X.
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
        // The yes-or-no questions throw when the history cannot be read, since false would read as
        // "nothing changed". Those that return a set can give no answer instead.
        EXPECT_THROW(reader->needsSync(origin, nullptr), CatalogHelperChangeError);
        EXPECT_THROW(reader->hasModifiedStructure(origin, nullptr), CatalogHelperChangeError);
        EXPECT_FALSE(reader->addedMasters(origin, nullptr));
        EXPECT_FALSE(reader->deletedAlbums(origin, nullptr));
        // Works even on a reader that is not loaded: the ids alone are enough.
        EXPECT_TRUE(reader->mastersForVersions({"A-MV"}));
        // This lighter load is enough for the history questions.
        reader->loadForChangeDetection();
        EXPECT_TRUE(reader->needsSync(origin, nullptr));
    }
    {
        // The scope closes this connection before the library is loaded again.
        Database db(copy / "database" / "Photos.sqlite");
        // Only the history is damaged; the library must still load below, so that the failure
        // comes from the change questions.
        db.execute("DROP TABLE ACHANGE");
    }
    auto reader = loadPhotosReader(copy);
    ASSERT_TRUE(reader);
    // Written as a try block because the error's code is checked as well as its type.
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

TEST(NewApplePhotosOpener, TheLockFileAndTheAnchor) {
    namespace opener = new_apple_photos_opener;
    TestFolder folder;
    const auto copy = copyRealPhotosLibrary(folder, "Test-Empty-Library-Ventura-13-5");
    const auto lock = copy / "database" / "Photos.sqlite.lock";
    // The copy may bring a lock file with it; removing one that is absent is no error.
    fs::remove(lock);
    EXPECT_FALSE(opener::isLibraryOpen(copy));
    // An empty file is enough: its presence counts, not its contents. The temporary stream closes
    // it at once.
    std::ofstream(lock) << "";
    EXPECT_TRUE(opener::isLibraryOpen(copy));
    EXPECT_FALSE(opener::isLibraryOpen(folder.path() / "missing.photoslibrary"));

    // One trailing -MV goes and /L0/001 is added, so A-MV-MV becomes A-MV/L0/001. An empty
    // identifier is not refused and gives the suffix alone.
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

// The Lightroom Classic reader on a copy of a real Lightroom 5 catalog: how it opens the catalog (in
// place or from a private copy) without ever changing it, and what load reads.

#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/CatalogHelperFactory.h"
#include "catalog-library/tests/TestFolder.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using namespace lightroom_test;

// Dropping just the last extension keeps the inner dot, so the catalog name is "My.Photos". The
// write-ahead log and the lock append their suffix to the full file name, while the smart previews
// folder is built on the name without .lrcat.
TEST(LightroomReaderLoad, NamesItsFilesAfterTheCatalogFile) {
    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "My.Photos.lrcat");
    const auto reader = makeReader(catalog);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getCatalogName(), "My.Photos");
    EXPECT_EQ(reader->walDatabaseUrl(), folder.path() / "My.Photos.lrcat-wal");
    EXPECT_EQ(reader->lockFileUrl(), folder.path() / "My.Photos.lrcat.lock");
    EXPECT_EQ(reader->smartPreviewsFolder(), folder.path() / "My.Photos Smart Previews.lrdata");
    EXPECT_EQ(reader->getCatalogType(), CatalogType::Lightroom);
    EXPECT_FALSE(reader->catalogIsAPackage());
}

// Both refusals come as a null reader at creation, before any load. The directory carries the
// right extension, so the name alone is not enough to be accepted.
TEST(LightroomReaderLoad, RefusesADirectoryOrAMissingFile) {
    TestFolder folder;
    fs::create_directory(folder.path() / "Folder.lrcat");
    EXPECT_FALSE(makeReader(folder.path() / "Folder.lrcat"));
    EXPECT_FALSE(makeReader(folder.path() / "Missing.lrcat"));
}

TEST(LightroomReaderLoad, TheFactoryMakesTheReaderForAnLrcatPath) {
    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
    const auto reader =
        CatalogHelperFactory::getCatalogHelper(catalog.string(), CatalogHelperConfiguration{});
    // The cast gives null for any other helper class as well as for a null result, so this one
    // check covers both.
    ASSERT_TRUE(std::dynamic_pointer_cast<LightroomCatalogHelper>(reader));
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(catalog.string()), CatalogType::Lightroom);
}

// How the catalog is opened, and that neither way changes a byte of it or adds a file beside it.
TEST(LightroomReaderLoad, ReadsInPlaceOrFromACopyAndNeverChangesTheCatalog) {
    struct Case {
        const char* name;
        const char* companion; // a file put beside the catalog
        CatalogLoadingHint hint;
        bool inPlace;
    };
    // The first case is the one read in place. A copy is used when the hint asks for it, or when a
    // lock or journal file stands beside the catalog even though the hint is the standard one.
    const Case cases[] = {
        {"plain", nullptr, CatalogLoadingHint::standard, true},
        {"forced copy", nullptr, CatalogLoadingHint::forceCopy, false},
        {"open in Lightroom", ".lrcat.lock", CatalogLoadingHint::standard, false},
        {"hot journal", ".lrcat-journal", CatalogLoadingHint::standard, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
        if (c.companion)
            std::ofstream(folder.path() / (std::string("Catalog") + c.companion)) << "x";
        // Taken after the companion file is written and before the reader exists, so the companion
        // is part of the expected state and whatever the reader does falls between the two
        // snapshots.
        const auto before = snapshotFolder(folder.path());
        {
            // The inner block destroys the reader before the second snapshot, so files left behind
            // on closing would be noticed too.
            const auto reader = makeReader(catalog);
            ASSERT_TRUE(reader);
            ASSERT_TRUE(reader->Load(c.hint));
            EXPECT_EQ(reader->isReadingInPlace(), c.inPlace);
            // A journal forces a copy but does not mean that the application has the catalog open;
            // the lock file means both. The null test comes first because a std::string must not
            // be built from a null pointer.
            EXPECT_EQ(reader->isCurrentlyOpenInApp(),
                      c.companion && std::string(c.companion) == ".lrcat.lock");
            // Both ways of opening must reach the real data, so the version is read in the copied
            // cases too.
            EXPECT_EQ(reader->getInfo().databaseVersion, "0500006");
        }
        EXPECT_EQ(snapshotFolder(folder.path()), before);
    }
}

TEST(LightroomReaderLoad, VariablesAreReadByNameAndAbsentWithoutRowOrDatabase) {
    TestFolder folder;
    const auto reader = makeReader(copyRealCatalog(folder.path(), "Catalog.lrcat"));
    ASSERT_TRUE(reader);
    // Without an open database the answer is an empty optional, the same as for a name that has no
    // row.
    EXPECT_FALSE(reader->variableValue("Adobe_DBVersion")); // not loaded yet
    ASSERT_TRUE(reader->Load());
    const auto version = reader->variableValue("Adobe_DBVersion");
    ASSERT_TRUE(version);
    // The value is compared as text: as a number it would lose the leading zero.
    EXPECT_EQ(*version, DatabaseValue(std::string("0500006")));
    EXPECT_FALSE(reader->variableValue("NoSuchVariable"));
}

} // namespace
} // namespace quor

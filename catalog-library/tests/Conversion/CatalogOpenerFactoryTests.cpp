/*
 * Checks how a catalog path is turned into an opener. A temporary folder is filled with packages
 * and files, and the factory's reaction to each is compared with one of three outcomes: an opener
 * of a given type, a null opener, or a thrown CatalogError. Two helpers turn these outcomes into
 * optionals, one for the error and one for the type. The other tests cover a file without
 * permissions, the error openVersion reports when the target application is absent, and the status
 * texts.
 */
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomCatalogOpener.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// An empty result means the factory did not throw, which covers both a real opener and a null one.
// Exceptions other than CatalogError are not caught and fail the calling test.
std::optional<CatalogError::Code> factoryError(const fs::path& path) {
    try {
        CatalogOpenerFactory::getCatalogOpener(path.string());
    } catch (const CatalogError& error) {
        return error.code();
    }
    return std::nullopt;
}

// A null opener becomes an empty optional. A CatalogError is not caught here, so call this for
// paths the factory answers.
std::optional<CatalogType> openerType(const fs::path& path) {
    const auto opener = CatalogOpenerFactory::getCatalogOpener(path.string());
    return opener ? std::optional(opener->catalogType()) : std::nullopt;
}

TEST(CatalogOpenerFactory, ChoosesByPackageAndExtension) {
    TestFolder folder;
    folder.makeDirectory("Trip.cocatalog");
    folder.makeFile("Trip.cocatalog/Trip.cocatalogdb");
    folder.makeDirectory("Empty.cocatalog");
    folder.makeDirectory("Old.aplibrary");
    folder.makeDirectory("Newer.migratedaplibrary");
    folder.makeDirectory("Library.photoslibrary");
    folder.makeDirectory("Legacy.migratedphotolibrary");
    folder.makeDirectory("Previews.lrdata");
    folder.makeDirectory("Plain");
    for (const char* name : {"C.lrcat", "C.LRCAT", "C.luminar", "C.luminarai", "C.luminarneo", "Shot.JPG",
                             "Shot.cr2", "File.cocatalog", "notes.txt"})
        folder.makeFile(name);

    struct Case {
        const char* name;
        // Empty together with an empty error means the factory returns a null opener instead of
        // throwing.
        std::optional<CatalogType> opener;            // when the factory answers
        std::optional<CatalogError::Code> error = {}; // when it throws
    };
    const Case cases[] = {
        {"Trip.cocatalog", CatalogType::CaptureOne},
        {"Empty.cocatalog", std::nullopt}, // no database file: declined
        {"Old.aplibrary", CatalogType::Aperture},
        {"Newer.migratedaplibrary", CatalogType::Aperture},
        {"Library.photoslibrary", std::nullopt}, // the Photos saved state cannot be read here
        {"Legacy.migratedphotolibrary", std::nullopt},
        {"Previews.lrdata", std::nullopt, CatalogError::Code::unsupportedCatalogType},
        {"Plain", std::nullopt, CatalogError::Code::unsupportedCatalogType},
        {"C.lrcat", CatalogType::Lightroom},
        {"C.LRCAT", std::nullopt, CatalogError::Code::unsupportedCatalogType},
        {"C.luminar", CatalogType::Luminar4},
        {"C.luminarai", CatalogType::LuminarAI},
        {"C.luminarneo", CatalogType::LuminarNeo},
        {"Shot.JPG", CatalogType::FileSystem},
        {"Shot.cr2", CatalogType::FileSystem},
        {"File.cocatalog", std::nullopt, CatalogError::Code::unsupportedCatalogType},
        {"notes.txt", std::nullopt, CatalogError::Code::unsupportedCatalogType},
        {"missing.lrcat", std::nullopt, CatalogError::Code::cannotLoad},
    };
    for (const auto& entry : cases) {
        const fs::path path = folder.path() / entry.name;
        EXPECT_EQ(factoryError(path), entry.error) << entry.name;
        // The factory is asked again just for rows without an error, because openerType would let
        // the exception escape.
        if (!entry.error) {
            EXPECT_EQ(openerType(path), entry.opener) << entry.name;
        }
    }
}

TEST(CatalogOpenerFactory, UnreadableBeforeAnyExtension) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads everything";
    TestFolder folder;
    const fs::path file = folder.makeFile("C.lrcat");
    ::chmod(file.c_str(), 0);
    // The extension is one the factory supports, so this error shows that the permission problem
    // is reported instead of an opener being returned.
    EXPECT_EQ(factoryError(file), CatalogError::Code::insufficientFilePrivileges);
    ::chmod(file.c_str(), 0600);
}

// Holds on a machine where neither Capture One nor the Luminar applications are installed.
TEST(CatalogOpeners, ApplicationsThatAreNotInstalledSaySo) {
    TestFolder folder;
    folder.makeDirectory("Trip.cocatalog");
    folder.makeFile("Trip.cocatalog/Trip.cocatalogdb");
    for (const char* name : {"Trip.cocatalog", "C.luminar", "C.luminarai", "C.luminarneo"}) {
        // Trip.cocatalog already exists as a package directory, so this creates the three Luminar
        // files alone.
        if (!fs::exists(folder.path() / name))
            folder.makeFile(name);
        const auto opener = CatalogOpenerFactory::getCatalogOpener((folder.path() / name).string());
        ASSERT_TRUE(opener) << name;
        EXPECT_FALSE(opener->isCatalogOpen());
        int calls = 0;
        opener->openVersion("uuid", [&](const CatalogOpener::Result& result) {
            ++calls;
            // Leaves the callback early when a value arrives, so that error() is not read from a
            // successful result.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().code(), CatalogOpenError::Code::targetAppIsNotInstalled);
        });
        // Checked directly after openVersion, so the callback has to run before that call returns,
        // and exactly once.
        EXPECT_EQ(calls, 1) << name;
    }
}

TEST(CatalogOpeners, StatusTexts) {
    // A dash takes the place of the error text when the status carries no error.
    EXPECT_EQ(CatalogOpenerActionStatus::ok().description(), "OK (error = -)");
    EXPECT_EQ(CatalogOpenerActionStatus::appIsAlreadyOpen().description(), "AppIsAlreadyOpen (error = -)");
    EXPECT_EQ(
        CatalogOpenerActionStatus::error(std::make_shared<std::runtime_error>("it broke")).description(),
        "Error (error = it broke)");
}

} // namespace
} // namespace quor

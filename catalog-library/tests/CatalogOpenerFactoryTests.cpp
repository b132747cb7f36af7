/*
 * Checks which opener the factory gives for a path and what the openers report when the target
 * application cannot be started. A path has three outcomes: an opener, a null answer, or a thrown
 * CatalogError, and the helpers below tell them apart. Openers answer through a callback, which
 * the tests expect to have run exactly once by the time openVersion returns. Revealing a file is
 * tested with a shell script in place of xdg-open, found through a changed PATH that is put back
 * after each test.
 */
#include "catalog-library/Catalogs/AdobeLightroom/Opener/LightroomCatalogOpener.h"
#include "catalog-library/Catalogs/Conversion/CatalogOpener.h"
#include "catalog-library/Catalogs/Conversion/CatalogOpeners.h"
#include "catalog-library/tests/TestFolder.h"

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

// Empty means only that no CatalogError was thrown: the factory may have given an opener or null,
// which openerType tells apart. Exceptions of other kinds pass through.
std::optional<CatalogError::Code> factoryError(const fs::path& path) {
    try {
        CatalogOpenerFactory::getCatalogOpener(path.string());
    } catch (const CatalogError& error) {
        return error.code();
    }
    return std::nullopt;
}

// Empty when the factory answers null. It catches nothing, so it suits only paths for which no
// error is expected.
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
    for (const char* name : {"C.lrcat", "C.LRCAT", "C.luminar", "C.luminarai", "C.luminarneo", "Shot.JPG", "Shot.cr2",
                             "File.cocatalog", "notes.txt"})
        folder.makeFile(name);

    struct Case {
        const char* name;
        std::optional<CatalogType> opener;            // when the factory answers
        std::optional<CatalogError::Code> error = {}; // when it throws
    };
    // Case matters for catalogs but not for photos: "C.LRCAT" is unsupported while "Shot.JPG" is
    // accepted. A package must be a folder, so the plain file "File.cocatalog" is unsupported too.
    // "missing.lrcat" is never created, and its good extension does not save it from cannotLoad.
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
        // A path that is expected to throw must not reach openerType, where the exception would
        // leave the test body and skip the remaining rows.
        if (!entry.error) {
            EXPECT_EQ(openerType(path), entry.opener) << entry.name;
        }
    }
}

TEST(CatalogOpenerFactory, UnreadableBeforeAnyExtension) {
    // Permission bits do not stop root from reading, so the expected error could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads everything";
    TestFolder folder;
    const fs::path file = folder.makeFile("C.lrcat");
    ::chmod(file.c_str(), 0);
    // The extension is a supported one, so this error can come only from the file being
    // unreadable.
    EXPECT_EQ(factoryError(file), CatalogError::Code::insufficientFilePrivileges);
    ::chmod(file.c_str(), 0600);
}

TEST(CatalogOpeners, ApplicationsThatAreNotInstalledSaySo) {
    TestFolder folder;
    folder.makeDirectory("Trip.cocatalog");
    folder.makeFile("Trip.cocatalog/Trip.cocatalogdb");
    for (const char* name : {"Trip.cocatalog", "C.luminar", "C.luminarai", "C.luminarneo"}) {
        // The Capture One package was already made as a folder above; only the Luminar names still
        // need a file.
        if (!fs::exists(folder.path() / name))
            folder.makeFile(name);
        const auto opener = CatalogOpenerFactory::getCatalogOpener((folder.path() / name).string());
        ASSERT_TRUE(opener) << name;
        EXPECT_FALSE(opener->isCatalogOpen());
        int calls = 0;
        // The assertion inside the lambda leaves only the lambda, and nothing in it is checked if
        // it never runs. The count after the call covers that case.
        opener->openVersion("uuid", [&](const CatalogOpener::Result& result) {
            ++calls;
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().code(), CatalogOpenError::Code::targetAppIsNotInstalled);
        });
        EXPECT_EQ(calls, 1) << name;
    }
}

TEST(CatalogOpeners, StatusTexts) {
    EXPECT_EQ(CatalogOpenerActionStatus::ok().description(), "OK (error = -)");
    EXPECT_EQ(CatalogOpenerActionStatus::appIsAlreadyOpen().description(), "AppIsAlreadyOpen (error = -)");
    // The text in parentheses is the exception's what(); a status without an exception shows "-".
    EXPECT_EQ(CatalogOpenerActionStatus::error(std::make_shared<std::runtime_error>("it broke")).description(),
              "Error (error = it broke)");
}

// A fake xdg-open first on the PATH records its arguments, one per line.
class RevealWithXdgOpen : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* path = std::getenv("PATH"))
            _oldPath = path;
        // The folder starts empty, so putting it alone on the PATH stands for a system without
        // xdg-open.
        bin = folder.makeDirectory("bin");
        record = folder.path() / "arguments.txt";
    }
    void TearDown() override { ::setenv("PATH", _oldPath.c_str(), 1); }
    // Makes a viewer that ends with the given status. PATH is replaced, not extended, so an
    // installed xdg-open cannot be found instead; the script names its shell by full path and so
    // does not need the old PATH to start.
    void installFake(int status) {
        const fs::path script = bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
                              << "'\nexit " << status << "\n";
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", bin.c_str(), 1);
    }
    // Gives an empty text if the script never ran, since the record file then does not exist.
    std::string recorded() const {
        std::ifstream in(record);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reveals the file and returns the opener's answer. The result is copied out of the callback
    // because it is read after the callback has ended, and the callback must have run before
    // openVersion returns.
    CatalogOpener::Result open(const fs::path& file) {
        auto opener = FSCatalogOpener::make(file.string());
        EXPECT_TRUE(opener);
        std::optional<CatalogOpener::Result> answer;
        int calls = 0;
        opener->openVersion("ignored", [&](const CatalogOpener::Result& result) {
            ++calls;
            answer = result;
        });
        EXPECT_EQ(calls, 1);
        return *answer;
    }

    TestFolder folder;
    fs::path bin;
    fs::path record;

private:
    std::string _oldPath;
};

TEST_F(RevealWithXdgOpen, TheFileGoesOverAsOneURLArgument) {
    installFake(0);
    // Each part of the name upsets one careless way of passing it on: a leading "-n" reads as an
    // option, "$( )" is expanded by a shell, spaces split it into several arguments, and "%"
    // starts an escape in a URL.
    const fs::path file = folder.makeFile("-n $(touch pwned) 50%.jpg");
    const auto result = open(file);
    ASSERT_TRUE(result.has_value());
    // The caller gets the plain path back, although the viewer is given a URL.
    EXPECT_EQ(*result, file.string());
    // One line in the record means one argument; a name split at its spaces would leave several.
    EXPECT_EQ(recorded(), fileURLText(file.string()) + "\n");
    // The space becomes %20 and the percent sign %25, while slashes and the hyphen stay as they
    // are.
    EXPECT_EQ(fileURLText("/a b/-n%.jpg"), "file:///a%20b/-n%25.jpg");
    EXPECT_FALSE(fs::exists(folder.path() / "pwned"));
}

TEST_F(RevealWithXdgOpen, AMissingOrFailingViewerIsAFailure) {
    const fs::path file = folder.makeFile("a.jpg");
    ::setenv("PATH", bin.c_str(), 1); // no xdg-open at all
    auto result = open(file);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), CatalogOpenError::Code::targetAppIsNotInstalled);
    // Now the viewer is found and started but ends with a non-zero status, which must give a
    // different code from a viewer that is absent. The opener therefore has to wait for the exit
    // status before it answers.
    installFake(3);
    result = open(file);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), CatalogOpenError::Code::failedToOpenTheCatalog);
}

} // namespace
} // namespace quor

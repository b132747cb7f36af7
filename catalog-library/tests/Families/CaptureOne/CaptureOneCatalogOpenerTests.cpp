// The Capture One opener on catalogs our writer makes: which paths give an opener, the read-only
// look-up of a version's variant, the open-catalog answer from the package's "writelock", and the
// answers of an open request with and without an installed Capture One.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneCatalogOpener.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Gives each test a new catalog on disk, known both by its package directory and by the database
// file inside, plus four variant rows with keys 7, 20, 21 and 22. The tests build openers from
// either path and compare the answers with these rows and with the files in the package.
class CaptureOneCatalogOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto options = CaptureOneCatalogCreatorOptions::make("Trip", CaptureOneLibraryVersion::v21,
                                                             (folder.path() / "Out").string());
        CaptureOneCatalogCreator creator(options);
        creator.prepare();
        // The creator lets go of the database before a second connection opens the same file to
        // add the rows. That connection is local to SetUp, so it is gone before a test body
        // records the file's time and size.
        creator.closeDatabases();
        database = *creator.databaseURL();
        package = database.parent_path();
        Database db(database);
        // Two variants share one uuid: the first row answers.
        db.executeScript(
            "INSERT INTO ZVARIANT (Z_ENT, Z_PK, ZVARIANTUUID) VALUES (19, 7, 'V-1'), (19, 20, 'DUP'), "
            "(19, 21, 'DUP'), (19, 22, NULL)");
    }
    // The installation roots are static state that outlives a test. GoogleTest runs TearDown even
    // after a failed ASSERT, so a root set by one test cannot make another find its bundle.
    void TearDown() override { CatalogAppSettings::setInstallationRoots({}); }

    // Runs one open request and returns the error code handed to the callback. A successful result
    // leaves no code and comes back as unexpectedError, so it fails a comparison with any other
    // code.
    CatalogOpenError::Code openError(CaptureOneCatalogOpener& opener, const std::string& uuid) {
        int calls = 0;
        std::optional<CatalogOpenError::Code> code;
        // The callback has to run before openVersion returns: it writes to locals by reference,
        // and the call count is checked straight afterwards. Exactly one answer is required, so
        // both silence and a double answer fail.
        opener.openVersion(uuid, [&](const CatalogOpener::Result& result) {
            ++calls;
            if (!result.has_value())
                code = result.error().code();
        });
        EXPECT_EQ(calls, 1);
        return code.value_or(CatalogOpenError::Code::unexpectedError);
    }

    testing::TestFolder folder;
    fs::path database;
    fs::path package;
};

TEST_F(CaptureOneCatalogOpenerTest, pathsThatGiveAnOpener) {
    folder.makeDirectory("Empty.cocatalog");
    // The name contains the database extension but ends in another one, so a mere substring match
    // would wrongly accept it.
    folder.makeFile("Loose.cocatalogdb.txt");
    struct Case {
        fs::path path;
        std::optional<fs::path> database;
    };
    const Case cases[] = {
        {package, database},
        {package.string() + "/", database},
        {database, database},
        {folder.file("Empty.cocatalog"), std::nullopt}, // no database inside
        {folder.file("Missing.cocatalogdb"), std::nullopt},
        {folder.file("Loose.cocatalogdb.txt"), std::nullopt},
        {package.parent_path(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto opener = CaptureOneCatalogOpener::make(c.path.string());
        // Stops before either optional is dereferenced when one has a value and the other has not.
        ASSERT_EQ(opener.has_value(), c.database.has_value());
        if (opener) {
            // Whichever path was given, the opener reports the database file: for the package,
            // with or without a trailing slash, that is the file found inside it.
            EXPECT_EQ(fs::path(opener->path()), *c.database);
            EXPECT_EQ(opener->catalogType(), CatalogType::CaptureOne);
        }
    }
}

TEST_F(CaptureOneCatalogOpenerTest, looksVariantsUpWithoutChangingTheCatalog) {
    // Taken before the opener exists, so that opening, looking up and closing all fall between the
    // two measurements.
    const auto before = fs::last_write_time(database);
    const auto size = fs::file_size(database);
    auto opener = CaptureOneCatalogOpener::make(package.string());
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->lookupVariantId("V-1"), 7);
    EXPECT_EQ(opener->lookupVariantId("DUP"), 20);
    // The match is case-sensitive: the stored uuid is 'V-1', so 'v-1' finds no row.
    EXPECT_EQ(opener->lookupVariantId("v-1"), std::nullopt);
    EXPECT_EQ(opener->lookupVariantId(""), std::nullopt);
    // A copy shares the connections and outlives the original.
    auto copy = std::make_unique<CaptureOneCatalogOpener>(*opener);
    opener.reset();
    EXPECT_EQ(copy->lookupVariantId("V-1"), 7);
    // The last owner goes before the files are checked, because SQLite can still write to a
    // database or its side files when the last connection closes.
    copy.reset();
    EXPECT_EQ(fs::last_write_time(database), before);
    EXPECT_EQ(fs::file_size(database), size);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(database.string() + suffix)) << suffix;
}

TEST_F(CaptureOneCatalogOpenerTest, aDatabaseThatCannotBeReadFindsNothing) {
    auto log = testing::catalogLogCapture();
    log->clear();
    // Counts the captured messages that contain the text; each match adds 1, so a failure logged
    // twice gives 2 and fails the test.
    const auto logged = [&](std::string_view text) {
        std::size_t lines = 0;
        for (const auto& line : log->messages())
            lines += line.find(text) != std::string::npos;
        return lines;
    };
    // The package has a database file with the expected name, so the path resolves and the failure
    // comes from the content. It already shows in make, not at the first look-up.
    folder.makeFile("Bad.cocatalog/Bad.cocatalogdb", "not a database");
    EXPECT_FALSE(CaptureOneCatalogOpener::make(folder.file("Bad.cocatalog").string()));
    EXPECT_EQ(logged("Failed to open the database for C1 catalog at "), 1u);

    // A catalog without its variant table: the failed read answers nothing.
    const auto opener = CaptureOneCatalogOpener::make(package.string());
    ASSERT_TRUE(opener);
    // The opener is made while the table still exists, so make succeeds and the look-up is what
    // fails. The caller gets the same empty answer as for an unknown uuid; the log line tells the
    // two apart.
    Database(database).execute("DROP TABLE ZVARIANT");
    EXPECT_EQ(opener->lookupVariantId("V-1"), std::nullopt);
    EXPECT_EQ(logged("Unable to resolve the ID of the variant 'V-1' because of error: "), 1u);
}

TEST_F(CaptureOneCatalogOpenerTest, theCatalogIsOpenWhileItsPackageHoldsAWritelock) {
    const auto byPackage = CaptureOneCatalogOpener::make(package.string());
    const auto byDatabase = CaptureOneCatalogOpener::make(database.string());
    ASSERT_TRUE(byPackage && byDatabase);
    EXPECT_FALSE(byPackage->isCatalogOpen());
    // The temporary stream creates an empty file and closes it at the end of the statement. The
    // file's presence is enough; its content plays no part.
    std::ofstream(package / "writelock") << "";
    EXPECT_TRUE(byPackage->isCatalogOpen());
    // An opener made from the database path looks in the enclosing package too. Both openers were
    // made before the lock appeared, so the answer is worked out at each call and not remembered.
    EXPECT_TRUE(byDatabase->isCatalogOpen());
    fs::remove(package / "writelock");
    EXPECT_FALSE(byDatabase->isCatalogOpen());
    // A lock file beside the package is not this catalog's.
    std::ofstream(package.parent_path() / "writelock") << "";
    EXPECT_FALSE(byPackage->isCatalogOpen());
}

TEST_F(CaptureOneCatalogOpenerTest, openRequestsSayWhatCouldNotBeDone) {
    auto opener = CaptureOneCatalogOpener::make(package.string());
    ASSERT_TRUE(opener);
    EXPECT_EQ(openError(*opener, "V-1"), CatalogOpenError::Code::targetAppIsNotInstalled);

    // Only the newest generation installed: found at the last identifier.
    const fs::path bundle = folder.file("Applications/Capture One 22.app");
    fs::create_directories(bundle / "Contents");
    PropertyValue::Dictionary info;
    info["CFBundleIdentifier"] = PropertyValue(std::string("com.captureone.captureone15"));
    info["CFBundleVersion"] = PropertyValue(std::string("15.3.2"));
    const Bytes bytes = PropertyList::write(PropertyValue(std::move(info)), PropertyList::Format::xml);
    // The stream is a temporary, so the property list is completely written and closed before the
    // roots are set and the bundle is looked for.
    std::ofstream(bundle / "Contents" / "Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The root is the directory that holds the bundle, not the bundle itself. From here on the
    // error is no longer targetAppIsNotInstalled, which shows that the bundle was found.
    CatalogAppSettings::setInstallationRoots({folder.file("Applications")});
    EXPECT_EQ(openError(*opener, "unknown"), CatalogOpenError::Code::failedToFindVersionForOpening);
    // Nothing can drive Capture One here: a known variant is not reported as shown.
    EXPECT_EQ(openError(*opener, "V-1"), CatalogOpenError::Code::failedToPrepareForOpening);
}

} // namespace
} // namespace quor

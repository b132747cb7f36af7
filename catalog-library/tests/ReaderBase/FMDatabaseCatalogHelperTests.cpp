/*
 * Exercises the shared base for readers of a single SQLite catalog, through a minimal reader whose
 * catalog file is itself the database. Tests create a database in a temporary folder, make a
 * reader through the factory, call Load and only then query, since queries before that find
 * nothing. Much of the checking concerns the source folder, whose files and contents must be the
 * same after reading as before, in rollback mode and in WAL mode. The rest covers files that
 * cannot be opened, paths the factory refuses and the registration of progress observers.
 */
#include "catalog-library/Catalogs/ReaderBase/FMDatabaseCatalogHelper.h"

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

using namespace quor;
using quor::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

// The smallest reader that can be instantiated. The catalog path doubles as the database path, and
// catalogIsAPackage is false, which is why the factory refuses a folder.
class TestFMReader : public FMDatabaseCatalogHelper, public virtual HasProjects {
public:
    // Filled by a test before Load, which picks the projects up through projects().
    std::vector<std::shared_ptr<ProjectDefinition>> projectList;

    CatalogType getCatalogType() const override { return CatalogType::Aperture; }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogInfo getInfo() override { return CatalogInfo(getCatalogType(), catalogUrl); }
    std::string getCatalogName() const override { return "test"; }
    std::optional<fs::path> mainDatabaseUrl() const override { return catalogUrl; }
    bool catalogIsAPackage() const override { return false; }
    bool prepare(const std::shared_ptr<ConversionCoordinator>&) override { return true; }
    Projects projects() override { return projectList; }
};

// The connection closes on return. For WAL mode SQLite then folds the log into the main file and
// removes the side files, but the file remains marked as WAL, so a later reader still meets a WAL
// database without a log beside it.
void makeDatabase(const fs::path& path, bool wal) {
    Database db(path);
    db.execute(wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
    // Each row serves an edge case: a NULL id in the first row, the name 'a' twice, an id of 2 to
    // the power of 40 that does not fit in 32 bits, and a NULL name.
    db.executeScript("CREATE TABLE T (id INTEGER, name TEXT);"
                     "INSERT INTO T VALUES (NULL, 'a'), (5, 'a'), (1099511627776, NULL), (7, 'b');");
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FMDatabaseCatalogHelperTests, QueriesReadTheFirstRowAndDistinctTexts) {
    TestFolder folder;
    const auto path = folder.path() / "Library.db";
    makeDatabase(path, false);
    auto reader = FMDatabaseCatalogHelper::make<TestFMReader>(path, {});
    ASSERT_TRUE(reader);
    // Querying before Load gives an absent value or an empty set and does not throw.
    EXPECT_FALSE(reader->intValue("SELECT id FROM T", "id")) << "not open yet";
    EXPECT_TRUE(reader->allStrings("SELECT name FROM T", "name").empty());
    ASSERT_TRUE(reader->Load());

    EXPECT_FALSE(reader->intValue("SELECT id FROM T", "id")) << "first row is NULL, later rows do not count";
    // The column is asked for as "ID" although the query names it "id", so the lookup ignores
    // case.
    EXPECT_EQ(reader->intValue("SELECT id FROM T WHERE name IS NULL", "ID"), 1099511627776)
        << "read as 64 bits";
    EXPECT_EQ(reader->intValue("SELECT id FROM T WHERE id = ?", "id", {7}), 7);
    // The largest id is about 1.1e12, so nothing matches. No row, a NULL and a failing query all
    // give the same absent value, and a caller cannot tell them apart.
    EXPECT_FALSE(reader->intValue("SELECT id FROM T WHERE id > 1e15", "id")) << "no row";
    EXPECT_FALSE(reader->intValue("SELECT id FROM Nowhere", "id")) << "failing query";
    // The duplicate 'a' collapses in the set and the NULL name is left out, not returned as an
    // empty string.
    EXPECT_EQ(reader->allStrings("SELECT name FROM T", "name"), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(reader->allStrings("SELECT name FROM Nowhere", "name").empty());
}

TEST(FMDatabaseCatalogHelperTests, ReadsWithoutLeavingFilesBesideTheSource) {
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "wal" : "rollback");
        TestFolder folder;
        const auto path = folder.path() / "Library.db";
        makeDatabase(path, wal);
        // Taken after the database was closed, so it lists just what a reader finds on arrival.
        const auto names = namesIn(folder.path());
        std::ifstream before(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(before)), {});

        auto reader = FMDatabaseCatalogHelper::make<TestFMReader>(path, {});
        ASSERT_TRUE(reader->Load());
        EXPECT_EQ(reader->intValue("SELECT count(*) AS n FROM T", "n"), 4);
        // Checked while the reader is still open, when a "-wal" or "-shm" file made by its
        // connection would be visible.
        EXPECT_EQ(namesIn(folder.path()), names);
        // Closing a connection can write to the file as well, so the bytes are compared only after
        // the reader is gone.
        reader.reset();
        std::ifstream after(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
    }
}

// A WAL source with its "-wal" and "-shm" beside it is never opened itself (a connection would
// rebuild its shared-memory index): its files are copied and the copy is read, also through a link.
TEST(FMDatabaseCatalogHelperTests, ALiveWALSourceIsReadFromAPrivateCopyThatGoesWithTheConnection) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "direct");
        // The link gets a folder of its own, so no "-wal" lies beside it. The rows of the log are
        // found only if the link is followed to the real file.
        TestFolder folder, links;
        const auto source = folder.path() / "Library.db";
        quor::testing::makeLiveWALDatabase(source, 3);
        fs::path path = source;
        if (throughLink) {
            path = links.path() / "Linked.db";
            fs::create_symlink(source, path);
        }
        // Recorded once the live database and its side files exist, then compared both while the
        // reader is open and after it has gone.
        const auto before = quor::testing::folderState(folder.path());

        auto reader = FMDatabaseCatalogHelper::make<TestFMReader>(path, {});
        ASSERT_TRUE(reader->Load());
        EXPECT_EQ(reader->intValue("SELECT count(*) AS n FROM Item", "n"), 3)
            << "the rows of the log are read";
        // The path is copied out because the reader, and its database with it, is destroyed before
        // the folder is looked for again.
        const fs::path copyFolder = reader->database()->copyFolder();
        ASSERT_FALSE(copyFolder.empty());
        EXPECT_TRUE(fs::exists(copyFolder));
        EXPECT_EQ(quor::testing::folderState(folder.path()), before);
        reader.reset();
        EXPECT_FALSE(fs::exists(copyFolder)) << "the copy goes with the connection";
        EXPECT_EQ(quor::testing::folderState(folder.path()), before);
    }
}

// SQLite itself accepts an empty file as a new, empty database, so Load has to refuse it
// explicitly. The size check shows that nothing was written to it.
TEST(FMDatabaseCatalogHelperTests, AnEmptyFileIsNotOpened) {
    TestFolder folder;
    const auto path = folder.makeFile("Library.db", "");
    auto reader = FMDatabaseCatalogHelper::make<TestFMReader>(path, {});
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->Load());
    EXPECT_EQ(fs::file_size(path), 0u);
}

// A failed Load still has an effect: the projects are registered before or regardless of the
// opening, so root() is usable although Load returned false.
TEST(FMDatabaseCatalogHelperTests, LoadRegistersOrganizablesEvenWhenOpeningFails) {
    TestFolder folder;
    const auto path = folder.makeFile("Library.db", "this is not a database");
    auto reader = FMDatabaseCatalogHelper::make<TestFMReader>(
        path, {CatalogHelperConfigurationOption::skipReadAdjustments});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->configuration().size(), 1u) << "the configuration is passed on unchanged";
    // Set before Load, since that is when the list is read. The project has no parent and becomes
    // the root.
    reader->projectList = {std::make_shared<quor::testing::FakeOrganizable>("p", std::nullopt, "Project")};
    EXPECT_FALSE(reader->Load());
    ASSERT_TRUE(reader->root());
    EXPECT_EQ(reader->root()->uuid(), "p");
    EXPECT_FALSE(reader->openDatabase());

    // The factory returns null and does not throw for a missing file, an absent path or a folder.
    // It does accept the unreadable file above, because content is not examined until Load.
    EXPECT_FALSE(FMDatabaseCatalogHelper::make<TestFMReader>(folder.path() / "missing.db", {}));
    EXPECT_FALSE(FMDatabaseCatalogHelper::makeWithPath<TestFMReader>(std::nullopt, {}));
    EXPECT_FALSE(FMDatabaseCatalogHelper::make<TestFMReader>(folder.path(), {}))
        << "a folder for a single-file reader";
}

TEST(FMDatabaseCatalogHelperTests, ObserversRegisterAndCancel) {
    TestFolder folder;
    const auto path = folder.path() / "Library.db";
    makeDatabase(path, false);
    auto reader = FMDatabaseCatalogHelper::make<TestFMReader>(path, {});
    auto token =
        reader->addProgressObserver(ProgressScope::videoScanning, [](const std::shared_ptr<Progress>&) {});
    EXPECT_EQ(reader->progressObserverCount(), 1u);
    token->cancel();
    // Cancelling twice must have no further effect, and the count must end at zero.
    token->cancel();
    EXPECT_EQ(reader->progressObserverCount(), 0u);
}

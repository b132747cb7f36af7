// Change tracking of Aperture libraries over generated History.apdb and Properties.apdb files.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

// Seconds since the reference date, the scale on which the tests write changeDate and modDate, so
// rows can be dated just before, at or after it.
constexpr double kSince = 1000.0;
const Date since = Date::sinceReferenceDate(kSince);

// A generated library package in its own temporary folder. The tests write rows through the script
// helpers and then read them back through a loaded reader.
struct Library {
    Library() : package(folder.path() / "Family.aplibrary") {
        createLibrary(package);
        runScript(history(), kHistoryDDL);
    }
    fs::path history() const { return apdbFolder(package) / "History.apdb"; }
    void historyRows(std::string_view sql) const { runScript(history(), sql); }
    void library(std::string_view sql) const { runScript(apdbFolder(package) / "Library.apdb", sql); }
    void properties(std::string_view sql) const { runScript(apdbFolder(package) / "Properties.apdb", sql); }
    // Throws where the reader cannot be made or loaded, so callers use the result without a null
    // check and a broken setup is not mistaken for a wrong answer.
    std::shared_ptr<ApertureCatalogHelper> load() const {
        auto reader = makeReader(package);
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        return reader;
    }
    // Must stay declared before package: members are initialized in this order, and package is
    // built from folder.path().
    TestFolder folder;
    fs::path package;
};

// True only for the one error code. A call that returns normally or fails with another code gives
// false, and an exception of another type passes through and fails the test.
bool throwsHistoryFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const CatalogHelperChangeError& error) {
        return error.code() == CatalogHelperChangeError::Code::failedToAccessHistory;
    }
    return false;
}

TEST(ApertureChanges, NeedsSyncChecksEachTableInTurn) {
    // Each row names the scripts for the two databases and the answers of needsSync and
    // hasModifiedStructure.
    struct Case {
        const char* name;
        std::string history;
        std::string properties;
        bool needsSync;
        bool structure;
    };
    // Becomes 1001.000000, one second past the reference date, and goes into the SQL unquoted as a
    // number.
    const std::string after = std::to_string(kSince + 1);
    const std::string at = std::to_string(kSince);
    // Each row after the first puts a single change into a single table, so a table left out of
    // the check shows up as its own failing row. Only changes to albums, album contents and
    // folders count as structure; masters, versions, adjustments, keywords, faces and properties
    // need a sync but leave the structure alone.
    const Case cases[] = {
        {"nothing", "", "", false, false},
        {"master",
         "INSERT INTO RKMasterChange (changeUuid, changeType, changeDate) VALUES ('M', 1, " + after + ");",
         "", true, false},
        // A change dated exactly at the reference date is not after it.
        {"master at the date",
         "INSERT INTO RKMasterChange (changeUuid, changeType, changeDate) VALUES ('M', 1, " + at + ");", "",
         false, false},
        {"version", "INSERT INTO RKVersionChange (changeUuid, changeDate) VALUES ('V', " + after + ");", "",
         true, false},
        {"adjustment",
         "INSERT INTO RKImageAdjustmentChange (changeUuid, changeDate) VALUES ('A', " + after + ");", "",
         true, false},
        {"album", "INSERT INTO RKAlbumChange (changeUuid, changeDate) VALUES ('A', " + after + ");", "", true,
         true},
        {"album content",
         "INSERT INTO RKAlbumVersionChange (albumUuid, changeDate) VALUES ('A', " + after + ");", "", true,
         true},
        {"keyword", "INSERT INTO RKKeywordChange (changeUuid, changeDate) VALUES ('K', " + after + ");", "",
         true, false},
        {"folder", "INSERT INTO RKFolderChange (changeUuid, changeDate) VALUES ('F', " + after + ");", "",
         true, true},
        {"face", "INSERT INTO RKDetectedFaceChange (changeUuid, changeDate) VALUES ('F', " + after + ");", "",
         true, false},
        {"property", "",
         "INSERT INTO RKIptcProperty (versionId, propertyKey, modDate) VALUES (1, 'City', " + after + ");",
         true, false},
        {"other property", "",
         "INSERT INTO RKOtherProperty (versionId, propertyKey, modDate) VALUES (1, 'x', " + after + ");",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library for each row, since a change left over from an earlier row would make
        // every later row need a sync.
        Library library;
        if (!c.history.empty())
            library.historyRows(c.history);
        if (!c.properties.empty())
            library.properties(c.properties);
        const auto reader = library.load();
        EXPECT_EQ(reader->needsSync(since, nullptr), c.needsSync);
        EXPECT_EQ(reader->hasModifiedStructure(since, nullptr), c.structure);
    }
}

TEST(ApertureChanges, AHistoryThatCannotBeReadThrows) {
    {
        Library library;
        fs::remove(library.history());
        // Loading succeeds without the history file; the failure appears only when changes are
        // asked for, and in each of the queries below.
        const auto reader = library.load();
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->needsSync(since, nullptr); }));
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->hasModifiedStructure(since, nullptr); }));
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->addedMasters(since, nullptr); }));
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->deletedAlbums(since, nullptr); }));
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->mastersWithModifiedVersions(since, nullptr); }));
    }
    {
        // A history file without its tables: the library's edits cannot be told, which is no "no change".
        Library library;
        fs::remove(library.history());
        runScript(library.history(), "CREATE TABLE Unrelated (x integer);");
        const auto reader = library.load();
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->needsSync(since, nullptr); }));
    }
    {
        // The history shows nothing and Properties.apdb cannot be opened.
        Library library;
        const auto reader = library.load();
        // Removed after loading, so the failure can come only from needsSync, which has to go on
        // to the properties once the history shows no change.
        fs::remove(apdbFolder(library.package) / "Properties.apdb");
        EXPECT_TRUE(throwsHistoryFailure([&] { reader->needsSync(since, nullptr); }));
    }
}

TEST(ApertureChanges, ChangeSets) {
    Library library;
    const std::string after = std::to_string(kSince + 1);
    // A row can tell its kind by changeType or, with no type, by changeMask. 'maskDeleted' counts
    // as a deleted master through 32768, while mask 4 puts 'otherMask' in neither set. 'old' has
    // the type of an addition but is dated 10, before the reference date of 1000, and must not
    // appear.
    library.historyRows(
        "INSERT INTO RKMasterChange (changeUuid, changeType, changeMask, changeDate) VALUES "
        "('added', 1, NULL, " +
        after + "), ('deleted', 2, NULL, " + after + "), ('maskDeleted', NULL, 32768, " + after +
        "), ('otherMask', NULL, 4, " + after +
        "), ('old', 1, NULL, 10);"
        "INSERT INTO RKVersionChange (changeUuid, changeType, changeDate) VALUES ('V1', 2, " +
        after + "), ('V2', 4, " + after +
        ");"
        "INSERT INTO RKAlbumChange (changeUuid, changeType, changeMask, changeDate) VALUES ('newAlbum', 1, "
        "NULL, " +
        after + "), ('goneAlbum', NULL, 1, " + after +
        ");"
        "INSERT INTO RKAlbumVersionChange (albumUuid, changeType, changeDate) VALUES ('filled', 1, " +
        after + "), ('ignored', NULL, " + after + ");");
    const auto reader = library.load();
    EXPECT_EQ(reader->addedMasters(since, nullptr), IdentifierSet{"added"});
    EXPECT_EQ(reader->deletedMasters(since, nullptr), ChangedEntities::exact({"deleted", "maskDeleted"}));
    // V2 has changed as well, but with type 4, so it is not among the deleted versions.
    EXPECT_EQ(reader->deletedVersions(since), IdentifierSet{"V1"});
    EXPECT_EQ(reader->addedAlbums(since, nullptr), ChangedEntities::exact({"newAlbum"}));
    EXPECT_EQ(reader->deletedAlbums(since, nullptr), ChangedEntities::exact({"goneAlbum"}));
    // Album content changes make an album modified. The row without a changeType is skipped, and
    // the added and the deleted album do not appear here.
    EXPECT_EQ(reader->modifiedAlbums(since, nullptr), ChangedEntities::exact({"filled"}));
    // No change gives an exact empty set, never nothing.
    EXPECT_EQ(reader->addedAlbums(Date::sinceReferenceDate(1e9), nullptr), ChangedEntities::exact({}));
    EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 191u);
}

// Changed versions are found from three sources, the version changes, the adjustment changes and
// the property dates, and are then mapped to their masters.
TEST(ApertureChanges, MastersOfChangedVersions) {
    Library library;
    const std::string after = std::to_string(kSince + 1);
    std::string versions;
    // 15 visible versions V1..V15 of masters M1..M15, and one in the trash.
    for (int i = 1; i <= 15; ++i)
        versions += "INSERT INTO RKVersion (modelId, uuid, masterUuid, showInLibrary, isInTrash) VALUES (" +
                    std::to_string(i) + ", 'V" + std::to_string(i) + "', 'M" + std::to_string(i) +
                    "', 1, 0);";
    versions +=
        "INSERT INTO RKVersion (modelId, uuid, masterUuid, showInLibrary, isInTrash) VALUES (99, 'V99', "
        "'M99', 1, 1);";
    library.library(versions);
    // V1 is named directly. An adjustment names its version after the colon, so 'adj:V2' leads to
    // V2 and 'nocolon' to no version. 'adj:V3' has type 4 instead of 8 and is passed over, which
    // is why M3 is not expected.
    library.historyRows("INSERT INTO RKVersionChange (changeUuid, changeDate) VALUES ('V1', " + after +
                        ");"
                        "INSERT INTO RKImageAdjustmentChange (changeUuid, changeType, changeDate) VALUES "
                        "('adj:V2', 8, " +
                        after + "), ('nocolon', 8, " + after + "), ('adj:V3', 4, " + after + ");");
    // Properties refer to a version by its modelId, not its uuid: 4 is V4, which adds M4.
    library.properties("INSERT INTO RKExifNumberProperty (versionId, propertyKey, modDate) VALUES (4, 'x', " +
                       after + ");");
    const auto reader = library.load();
    EXPECT_EQ(reader->mastersWithModifiedVersions(since, nullptr), (IdentifierSet{"M1", "M2", "M4"}));

    // 7 of 15 uses the list; 8 of 15 (above half) scans the visible versions, which leaves the trash out.
    IdentifierSet seven{"V1", "V2", "V3", "V4", "V5", "V6", "V99"};
    // The lookup by list does not filter on the trash, so M99 is found here.
    EXPECT_EQ(reader->mastersForVersions(seven), (IdentifierSet{"M1", "M2", "M3", "M4", "M5", "M6", "M99"}));
    // V99 counts towards the eight that tip the choice to the scan, although the scan cannot
    // return it; hence eight versions but seven masters.
    IdentifierSet eight{"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V99"};
    EXPECT_EQ(reader->mastersForVersions(eight), (IdentifierSet{"M1", "M2", "M3", "M4", "M5", "M6", "M7"}));
    // Asking for no versions gives an empty set, which differs from the missing result of a reader
    // that is not loaded.
    EXPECT_EQ(reader->mastersForVersions({}), IdentifierSet{});
}

TEST(ApertureChanges, LargeLookupsStayWithinTheVariableLimit) {
    Library library;
    // One transaction around all the inserts spares SQLite a commit for each of the 3000 rows.
    std::string versions = "BEGIN;";
    // The remainder spreads the 3000 versions over 1000 masters, M0 to M999, so each master has
    // three versions.
    for (int i = 1; i <= 3000; ++i)
        versions += "INSERT INTO RKVersion (modelId, uuid, masterUuid, showInLibrary, isInTrash) VALUES (" +
                    std::to_string(i) + ", 'V" + std::to_string(i) + "', 'M" + std::to_string(i % 1000) +
                    "', 1, 0);";
    versions += "COMMIT;";
    library.library(versions);
    const auto reader = library.load();
    IdentifierSet uuids;
    std::set<std::int64_t> ids;
    // V1 to V2000 pass through each remainder twice, so 2000 versions must come down to 1000
    // distinct masters. The ids are the modelIds of the same versions.
    for (int i = 1; i <= 2000; ++i) {
        uuids.insert("V" + std::to_string(i));
        ids.insert(i);
    }
    EXPECT_EQ(reader->mastersForVersions(uuids)->size(), 1000u);
    // Above 50 uuids among 3000 versions: 51 uses the scan as well.
    IdentifierSet fiftyOne;
    // V1 to V51 belong to 51 different masters, so the size shows that none is missing.
    for (int i = 1; i <= 51; ++i)
        fiftyOne.insert("V" + std::to_string(i));
    EXPECT_EQ(reader->mastersForVersions(fiftyOne)->size(), 51u);
    // Two thousand model ids bound in chunks: every master found, none lost to SQLite's limit.
    const auto masters = reader->_mastersForVersionIds(ids);
    // Stops the test on a missing result, because the next line dereferences it.
    ASSERT_TRUE(masters);
    EXPECT_EQ(masters->size(), 1000u);
}

TEST(ApertureChanges, FingerprintFromTheSummary) {
    Library library;
    library.library(
        "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, isMagic, isInTrash) VALUES "
        "('F1', 1, 'Top', 'TopLevelAlbums', 0, 0);");
    const auto reader = library.load();
    const auto print = reader->fingerPrint();
    // The fingerprint is optional and is dereferenced below, so the test must end here without
    // one.
    ASSERT_TRUE(print);
    EXPECT_EQ(print->folderCount(), 1);
    EXPECT_EQ(print->albumsHash(), std::string());
    EXPECT_EQ(print->structureHash(), std::string());
    // Made but not loaded on purpose: the lookup must then answer with nothing, since an empty set
    // would claim that V1 has no master.
    const auto unloaded = makeReader(library.package);
    EXPECT_EQ(unloaded->mastersForVersions({"V1"}), std::nullopt);
}

} // namespace
} // namespace quor

// Change detection of Lightroom catalogs: the digests and counters of the fingerprint, the decision
// whether to read again, the change queries on a generated Lightroom Classic catalog, and a copy of
// a real Lightroom 5 catalog, which has no change counters and must be read in full.

#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomChangeDetector.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogIncrementalChange.h"
#include "database/Database.h"

#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fmt/format.h>

#include <filesystem>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// The tables the detector reads, as Lightroom Classic declares them (untyped where it is).
constexpr const char* classicSchema = R"sql(
CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, captureTime, masterImage INTEGER,
    originalCaptureTime, rootFile INTEGER NOT NULL DEFAULT 0, touchTime NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryCollection (id_local INTEGER PRIMARY KEY, creationId NOT NULL DEFAULT '', genealogy NOT NULL DEFAULT '',
    imageCount, name NOT NULL DEFAULT '', parent INTEGER, systemOnly NOT NULL DEFAULT '');
CREATE TABLE Adobe_libraryImageDevelopHistoryStep (id_local INTEGER PRIMARY KEY, dateCreated, image INTEGER);
CREATE TABLE AgLibraryImport (id_local INTEGER PRIMARY KEY, importDate NOT NULL DEFAULT '', name);
CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0, import INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryImageChangeCounter (image INTEGER PRIMARY KEY, changeCounter DEFAULT 0, lastSyncedChangeCounter DEFAULT 0,
    changedAtTime DEFAULT '', localTimeOffsetSecs DEFAULT 0);
CREATE TABLE AgLibraryCollectionChangeCounter (collection INTEGER PRIMARY KEY, changeCounter DEFAULT 0, lastSyncedChangeCounter DEFAULT 0);
CREATE TABLE AgLibraryCollectionImageChangeCounter (id_local INTEGER PRIMARY KEY, collection INTEGER NOT NULL, image INTEGER NOT NULL,
    changeCounter DEFAULT 0, lastSyncedChangeCounter DEFAULT 0);
)sql";

// Computes the expected digest directly with OpenSSL, so the tests do not rely on the detector's
// own hashing. An MD5 digest has 16 bytes, which gives 32 lower-case hex digits; the padding in
// the format keeps a byte such as 10 as 0a.
std::string md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// An ISO date text as Lightroom writes import dates and change times, from reference seconds.
std::string isoText(double referenceSeconds) {
    // Dates in these tests count from the reference date, while gmtime_r expects seconds since
    // 1970, so the distance between the two is added first. The cast drops fractions of a second.
    const auto time =
        static_cast<std::time_t>(referenceSeconds + Date::timeIntervalBetween1970AndReferenceDate);
    std::tm parts{};
    // Converts to UTC, so the text does not depend on the time zone of the machine running the
    // test.
    gmtime_r(&time, &parts);
    // tm_year counts from 1900 and tm_mon from 0, so a month value of 2 is written as 03. The
    // fixed widths make such texts sort in the order of time.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// The reader side the detector asks: a summary, the database, the collection sets. It also answers
// the change contract through the detector, as the Lightroom reader does.
class DetectorReader : public FakeFullReader,
                       public virtual CatalogHelperChangeComparable,
                       public LightroomChangeDetectionSource {
public:
    // Holds an empty summary from the start, so a fingerprint can be made. A test resets it to
    // bring about the failure.
    std::optional<CatalogInfo> summary = CatalogInfo{};
    std::shared_ptr<DatabasePool> database;
    // Keyed by the collection's id as text. These entries do not come from the database, so a test
    // that wants a group in the structure digest has to fill this map as well as insert the row.
    std::map<std::string, std::optional<LightroomFolderText>> folders;
    fs::path file;
    // Counts the loads, which lets a test see whether the preparation opened the catalog again or
    // kept the open one.
    int loads = 0;
    // The detector is given this object as its source, so its questions come back to the overrides
    // below, which hand out the fields above. A test changes a field and the next question sees
    // it. Being declared last, the detector is built after the fields it asks for.
    LightroomChangeDetector detector{*this};

    std::optional<CatalogInfo> changeDetectionSummary() override { return summary; }
    std::shared_ptr<DatabasePool> changeDetectionDatabase() override { return database; }
    std::map<std::string, std::optional<LightroomFolderText>> organizationFolders() override {
        return folders;
    }
    // Needs the file to be set beforehand. The pool is opened read-only, so the detector cannot
    // change the catalog it examines, and any earlier pool is replaced.
    bool loadAndIndexForChangeDetection() override {
        ++loads;
        Configuration configuration;
        configuration.readonly = true;
        database = std::make_shared<DatabasePool>(file, configuration);
        return true;
    }

    // From here on the overrides pass the questions to the detector unchanged, so code that takes
    // a reader, such as CatalogIncrementalChange, reaches the detector under test. Two names
    // differ on the way: loadForChangeDetection calls prepareForChangeDetection, and
    // mastersForVersions calls masters.
    CatalogChangeDetectionCapability changeDetectionCapabilities() override {
        return detector.changeDetectionCapabilities();
    }
    FingerprintRef fingerPrint() override { return detector.fingerPrint(); }
    void loadForChangeDetection() override { detector.prepareForChangeDetection(); }
    bool needsSync(Date since, const FingerprintRef& with) override {
        return detector.needsSync(since, with);
    }
    std::optional<IdentifierSet> addedMasters(Date since, const FingerprintRef& with) override {
        return detector.addedMasters(since, with);
    }
    std::optional<ChangedEntities> deletedMasters(Date since, const FingerprintRef& with) override {
        return detector.deletedMasters(since, with);
    }
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date since,
                                                             const FingerprintRef& with) override {
        return detector.mastersWithModifiedVersions(since, with);
    }
    std::optional<IdentifierSet> deletedVersions(Date since) override {
        return detector.deletedVersions(since);
    }
    std::optional<ChangedEntities> addedAlbums(Date since, const FingerprintRef& with) override {
        return detector.addedAlbums(since, with);
    }
    std::optional<ChangedEntities> modifiedAlbums(Date since, const FingerprintRef& with) override {
        return detector.modifiedAlbums(since, with);
    }
    std::optional<ChangedEntities> deletedAlbums(Date since, const FingerprintRef& with) override {
        return detector.deletedAlbums(since, with);
    }
    bool hasModifiedStructure(Date since, const FingerprintRef& with) override {
        return detector.hasModifiedStructure(since, with);
    }
    std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) override {
        return detector.masters(versionIds);
    }
};

class LightroomChangeDetection : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.path() / "Catalog.lrcat";
        {
            // The block ends this writing connection before the reader opens the file. The file
            // has to exist by then, because a read-only SQLite connection does not create one.
            Database db(path);
            db.executeScript(classicSchema);
        }
        reader = std::make_shared<DetectorReader>();
        reader->file = path;
        // The reader therefore starts with an open database and a load count of 1, which the
        // preparation test relies on.
        reader->loadAndIndexForChangeDetection();
    }

    // Opens its own connection for one statement, because the reader's pool cannot write. Outside
    // a transaction SQLite commits the statement at once, so the next question to the detector
    // sees the change.
    void execute(const std::string& sql, const StatementArguments& arguments = {}) {
        Database db(path);
        db.execute(sql, arguments);
    }

    TestFolder folder;
    fs::path path;
    std::shared_ptr<DetectorReader> reader;
    // The reference date of the questions, and times before and after it.
    const double since = 700000000;
    // Both times are computed from since, and members are initialised in the order of their
    // declaration, so since has to stay above them. The distance is an hour either way.
    const double before = since - 3600;
    const double after = since + 3600;
};

} // namespace

TEST(LightroomChangeDigests, ListsAreSortedByCodePointAndJoinedWithBars) {
    // The ids are compared as text and not as numbers: the character 1 comes before 9, so 10
    // precedes 9. A numeric sort would give another digest for the same catalog.
    EXPECT_EQ(lightroomListDigest({"9", "10"}), md5("10|9"));
    EXPECT_EQ(lightroomListDigest({}), md5(""));
    // The two keys are built differently: the count has an underscore before the id and the
    // maximum has none. They are stored in the fingerprint's counters, so changing either spelling
    // would break the comparison with fingerprints made earlier.
    EXPECT_EQ(LightroomChangeDetector::collectionEventCountKey("7"), "collectionEventCount_7");
    EXPECT_EQ(LightroomChangeDetector::collectionMaxEventKey("7"), "collectionMaxEvent7");
}

TEST_F(LightroomChangeDetection, EmptyCatalogGetsFullLengthDigestsAndCounters) {
    auto fingerprint = reader->detector.fingerPrint();
    ASSERT_TRUE(fingerprint);
    ASSERT_TRUE(fingerprint->albumsHash());
    // Two digests of 32 characters and one bar make 65. The structure digest below joins four of
    // them with three bars, 4 * 32 + 3 = 131. Empty lists are hashed too, so the length does not
    // depend on the content.
    EXPECT_EQ(fingerprint->albumsHash()->size(), 65u);
    EXPECT_EQ(*fingerprint->albumsHash(), md5("") + "|" + md5(""));
    ASSERT_TRUE(fingerprint->structureHash());
    EXPECT_EQ(fingerprint->structureHash()->size(), 131u);
    EXPECT_EQ(fingerprint->projectCount(), 0);
    EXPECT_EQ(reader->detector.changeDetectionCapabilities().rawValue, 21u);
    // Nothing in the counter tables: the maxima are NULL and no counter is written.
    EXPECT_FALSE(fingerprint->counters());
}

TEST_F(LightroomChangeDetection, AlbumTextsAndFolderTextsEnterTheDigests) {
    // Of the four rows just 9 and 10 count as albums: 17 is a group and 20 is marked as
    // system-only. Row 10 stores that mark as 0.0, which has to be treated like 0, since the
    // column has no type.
    execute("INSERT INTO AgLibraryCollection (id_local, creationId, name, parent, systemOnly) VALUES "
            "(9, 'com.adobe.ag.library.collection', 'Holidays', NULL, 0), "
            "(10, 'com.adobe.ag.library.collection', 'Beach', 17, 0.0), "
            "(17, 'com.adobe.ag.library.group', 'Trips', NULL, 0), "
            "(20, 'com.adobe.ag.library.collection', 'Quick', NULL, 1)");
    reader->folders["17"] = LightroomFolderText{"Trips", std::nullopt};
    // Ids and texts are sorted separately, so 10 comes before 9 and Beach before Holidays. A text
    // is the name, a colon and the parent id; Holidays has no parent, so nothing follows its
    // colon.
    const std::string albums = md5("10|9") + "|" + md5("Beach:17|Holidays:");
    EXPECT_EQ(reader->detector.albumsDigest(), albums);
    // The structure digest is the albums digest followed by the folder ids and the folder texts.
    // The folder's missing second part leaves its text ending in the colon, as with an album that
    // has no parent.
    EXPECT_EQ(reader->detector.structureDigest(), albums + "|" + md5("17") + "|" + md5("Trips:"));
}

TEST_F(LightroomChangeDetection, CountersAreReadPerCollection) {
    // Three entries are maxima over whole tables: 41 from 40 and 41, 35 from 30, 35 and 12, and
    // 99. The entries per collection come from the image events alone, so collection 7 has 2
    // events with a maximum of 35, and its own counter of 40 does not appear.
    execute(
        "INSERT INTO AgLibraryCollectionChangeCounter (collection, changeCounter) VALUES (7, 40), (8, 41)");
    execute("INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, changeCounter) VALUES "
            "(7, 1, 30), (7, 2, 35), (8, 1, 12)");
    execute("INSERT INTO AgLibraryImageChangeCounter (image, changeCounter) VALUES (1, 99)");
    auto fingerprint = reader->detector.fingerPrint();
    ASSERT_TRUE(fingerprint && fingerprint->counters());
    const CatalogQuickFingerprint::Counters expected = {
        {"collectionChangeCounter", 41}, {"collectionImageChangeCounter", 35}, {"imageChangeCounter", 99},
        {"collectionEventCount_7", 2},   {"collectionMaxEvent7", 35},          {"collectionEventCount_8", 1},
        {"collectionMaxEvent8", 12}};
    EXPECT_EQ(*fingerprint->counters(), expected);
}

TEST_F(LightroomChangeDetection, NeedsSyncCases) {
    execute("INSERT INTO Adobe_images (id_local, id_global, rootFile, touchTime) VALUES (1, 'M1', 11, ?)",
            {before});
    // Taken while the catalog is quiet, so the checks that follow can tell a later change from the
    // state recorded here.
    const auto previous = reader->detector.fingerPrint();
    const Date date = Date::sinceReferenceDate(since);

    // Unchanged: only the history and touch counts since the date decide.
    EXPECT_FALSE(reader->detector.needsSync(date, previous));
    // A missing fingerprint does not by itself ask for a new read; the counts since the date then
    // decide alone.
    EXPECT_FALSE(reader->detector.needsSync(date, nullptr));

    execute(
        "INSERT INTO Adobe_libraryImageDevelopHistoryStep (id_local, dateCreated, image) VALUES (1, ?, 1)",
        {after});
    EXPECT_TRUE(reader->detector.needsSync(date, previous));
    // Brings the catalog back to its quiet state, so the next check depends on the touch time and
    // not on this history step.
    execute("DELETE FROM Adobe_libraryImageDevelopHistoryStep");

    execute("UPDATE Adobe_images SET touchTime = ?", {after});
    // No fingerprint is passed here, so the touch time after the date is the sole reason for the
    // answer.
    EXPECT_TRUE(reader->detector.needsSync(date, nullptr));
    execute("UPDATE Adobe_images SET touchTime = ?", {before});

    // A different fingerprint decides alone (no query could say otherwise: the catalog is quiet).
    execute("INSERT INTO AgLibraryCollection (id_local, creationId, name, systemOnly) VALUES "
            "(5, 'com.adobe.ag.library.collection', 'New', 0)");
    EXPECT_TRUE(reader->detector.needsSync(date, previous));

    // Without a summary no fingerprint can be computed. needsSync then has to throw, because a
    // plain false would tell the caller that nothing changed.
    reader->summary.reset();
    try {
        reader->detector.needsSync(date, previous);
        FAIL() << "no fingerprint without a summary";
    } catch (const CatalogHelperChangeError& error) {
        EXPECT_EQ(error.code(), CatalogHelperChangeError::Code::failedToComputeFingerprint);
    }
}

TEST_F(LightroomChangeDetection, AddedMastersNeedBothTheImportAndTheChangeAfterTheDate) {
    // Both images have a change after the date, but the first was imported before it, so it is an
    // old image that was edited and must not be reported as added. The answer uses id_global,
    // hence NEW and not 2.
    execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (1, 'OLD', 11), (2, 'NEW', 12)");
    execute("INSERT INTO AgLibraryImport (id_local, importDate) VALUES (1, ?), (2, ?)",
            {isoText(before), isoText(after)});
    execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (1, 1), (2, 2)");
    execute("INSERT INTO AgLibraryImageChangeCounter (image, changeCounter, changedAtTime) VALUES (1, 5, ?), "
            "(2, 6, ?)",
            {isoText(after), isoText(after)});
    EXPECT_EQ(reader->detector.addedMasters(Date::sinceReferenceDate(since), nullptr), IdentifierSet{"NEW"});
}

TEST_F(LightroomChangeDetection, ModifiedVersionsAreNamedByTheirMasters) {
    // V1 names image 1 as its master, so its change is reported as M1. M2 has no master and is
    // found through its history step instead of a change counter. M3 has neither and stays out,
    // which shows that the two sources are combined without taking in untouched images.
    execute("INSERT INTO Adobe_images (id_local, id_global, masterImage, rootFile, touchTime) VALUES "
            "(1, 'M1', NULL, 11, 0), (2, 'V1', 1, 11, 0), (3, 'M2', NULL, 12, 0), (4, 'M3', NULL, 13, 0)");
    execute("INSERT INTO AgLibraryImageChangeCounter (image, changeCounter, changedAtTime) VALUES (2, 5, ?)",
            {isoText(after)});
    execute(
        "INSERT INTO Adobe_libraryImageDevelopHistoryStep (id_local, dateCreated, image) VALUES (1, ?, 3)",
        {after});
    const Date date = Date::sinceReferenceDate(since);
    EXPECT_EQ(reader->detector.mastersWithModifiedVersions(date, nullptr), (IdentifierSet{"M1", "M2"}));

    // Three inputs have to stay distinct: an empty set gives an empty set, an unknown id such as
    // GONE is dropped without an error, and no set at all gives no answer.
    EXPECT_EQ(reader->detector.masters(IdentifierSet{}), IdentifierSet{});
    EXPECT_EQ(reader->detector.masters(IdentifierSet{"V1", "GONE"}), IdentifierSet{"M1"});
    EXPECT_FALSE(reader->detector.masters(std::nullopt));
    // Deletions get no answer rather than an empty set, which would claim that nothing was
    // deleted.
    EXPECT_FALSE(reader->detector.deletedVersions(date));
    EXPECT_FALSE(reader->detector.deletedMasters(date, nullptr));
}

TEST_F(LightroomChangeDetection, AlbumQuestionsFollowTheCounters) {
    execute("INSERT INTO AgLibraryCollection (id_local, creationId, name, systemOnly) VALUES "
            "(7, 'com.adobe.ag.library.collection', 'A', 0), (8, 'com.adobe.ag.library.collection', 'B', 0)");
    execute(
        "INSERT INTO AgLibraryCollectionChangeCounter (collection, changeCounter) VALUES (7, 10), (8, 11)");
    execute("INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, changeCounter) VALUES (7, "
            "1, 20)");
    const Date date = Date::sinceReferenceDate(since);
    // Records 11 as the highest collection counter and one image event with the value 20 for
    // collection 7. Collection 8 has no image event yet. The questions further down are measured
    // against these values.
    const auto previous = reader->detector.fingerPrint();

    // Without counters in the fingerprint nothing can be said about added albums, and every
    // collection with image events counts as modified.
    auto bare = std::make_shared<CatalogQuickFingerprint>(Date::now(), 0, 0, 0, 0, 2, 0, 0, std::nullopt,
                                                          std::nullopt);
    EXPECT_FALSE(reader->detector.addedAlbums(date, bare));
    // Collection 8 is missing because it has a change counter but no row among the image events.
    EXPECT_EQ(reader->detector.modifiedAlbums(date, bare), ChangedEntities::some({"7"}));
    // No fingerprint at all gives no answer, unlike one that merely lacks the counters.
    EXPECT_FALSE(reader->detector.modifiedAlbums(date, nullptr));

    // A new album, and an image added to album 8.
    execute("INSERT INTO AgLibraryCollection (id_local, creationId, name, systemOnly) VALUES "
            "(9, 'com.adobe.ag.library.collection', 'C', 0)");
    execute("INSERT INTO AgLibraryCollectionChangeCounter (collection, changeCounter) VALUES (9, 12)");
    execute("INSERT INTO AgLibraryCollectionImageChangeCounter (collection, image, changeCounter) VALUES (8, "
            "2, 21)");
    // The counter 12 of album 9 lies above the recorded maximum of 11, while 10 and 11 do not, so
    // 9 is the one added album.
    EXPECT_EQ(reader->detector.addedAlbums(date, previous), ChangedEntities::some({"9"}));
    // Album 8 now has an image event that the fingerprint does not know. Album 9 is listed
    // although it has no image event, so a new album counts as modified too. Album 7 still has one
    // event with the value 20 and stays out.
    EXPECT_EQ(reader->detector.modifiedAlbums(date, previous), ChangedEntities::some({"8", "9"}));

    // Renaming keeps the count but changes the texts.
    const auto beforeRename = reader->detector.fingerPrint();
    EXPECT_FALSE(reader->detector.deletedAlbums(date, beforeRename));
    EXPECT_FALSE(reader->detector.hasModifiedStructure(date, beforeRename));
    execute("UPDATE AgLibraryCollection SET name = 'Renamed' WHERE id_local = 7");
    // The number of albums is unchanged, so the differing digest is what gives the rename away. It
    // does not say which album is affected, so the answer reports a change without ids.
    EXPECT_EQ(reader->detector.deletedAlbums(date, beforeRename), ChangedEntities::someUnknown());
    EXPECT_TRUE(reader->detector.hasModifiedStructure(date, beforeRename));
    // With nothing to compare against, the detector assumes a change instead of reporting none.
    EXPECT_EQ(reader->detector.deletedAlbums(date, nullptr), ChangedEntities::someUnknown());
    EXPECT_TRUE(reader->detector.hasModifiedStructure(date, nullptr));
}

TEST_F(LightroomChangeDetection, PreparationLoadsOnlyWhenNeeded) {
    reader->detector.prepareForChangeDetection();
    // The one load was made by SetUp, so the preparation kept the database that was already open.
    EXPECT_EQ(reader->loads, 1);
    reader->database.reset();
    reader->detector.prepareForChangeDetection();
    EXPECT_EQ(reader->loads, 2);
    reader->database.reset();
    // Without a database the id questions cannot be answered.
    try {
        // This question does not load the catalog on its own, so prepareForChangeDetection has to
        // come first whenever the database may be absent.
        reader->detector.addedMasters(Date::now(), nullptr);
        FAIL() << "expected failedToAccessHistory";
    } catch (const CatalogHelperChangeError& error) {
        EXPECT_EQ(error.code(), CatalogHelperChangeError::Code::failedToAccessHistory);
    }
}

TEST_F(LightroomChangeDetection, FailingQueryIsReportedNotTakenForNoChange) {
    // A catalog whose history table was damaged: the query fails, and the caller is told.
    execute("DROP TABLE Adobe_libraryImageDevelopHistoryStep");
    // The query for modified versions reads the develop history, so it cannot succeed without that
    // table. An empty result here would look like a catalog with no edits.
    try {
        reader->detector.mastersWithModifiedVersions(Date::now(), nullptr);
        FAIL() << "expected failedToAccessHistory";
    } catch (const CatalogHelperChangeError& error) {
        EXPECT_EQ(error.code(), CatalogHelperChangeError::Code::failedToAccessHistory);
    }
}

TEST(LightroomChangeDetectionOnLightroom5, NoCounterTablesMeansAFullRead) {
    TestFolder folder;
    const fs::path copy = folder.path() / "lr5.lrcat";
    // Works on a copy, so the catalog in the test data stays as it is whatever the test does.
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", copy);
    auto reader = std::make_shared<DetectorReader>();
    reader->file = copy;
    // No fixture has opened the database here, so this call has to load it. The ASSERT that
    // follows stops the test if it did not.
    reader->loadForChangeDetection();
    ASSERT_TRUE(reader->database);

    EXPECT_TRUE(reader->changeDetectionCapabilities().isEmpty());
    const auto fingerprint = reader->fingerPrint();
    ASSERT_TRUE(fingerprint);
    EXPECT_FALSE(fingerprint->counters());
    // The history and touch times exist in Lightroom 5: an unchanged catalog needs no read.
    EXPECT_FALSE(reader->needsSync(Date::distantFuture(), fingerprint));

    const Date since = Date::sinceReferenceDate(0);
    // These four questions depend on the change counters that this catalog lacks, so each must
    // throw rather than return an empty set. The lambdas capture local variables by reference and
    // run while those are still alive.
    for (const auto& question :
         std::vector<std::function<void()>>{[&] { reader->addedMasters(since, fingerprint); },
                                            [&] { reader->mastersWithModifiedVersions(since, fingerprint); },
                                            [&] { reader->addedAlbums(since, fingerprint); },
                                            [&] { reader->modifiedAlbums(since, fingerprint); }}) {
        try {
            question();
            ADD_FAILURE() << "expected failedToAccessHistory";
        } catch (const CatalogHelperChangeError& error) {
            EXPECT_EQ(error.code(), CatalogHelperChangeError::Code::failedToAccessHistory);
        }
    }

    // The incremental model gets no answer, so its caller reads the catalog in full.
    CatalogIncrementalChange change(reader, since, fingerprint);
    // The same four questions threw when put to the reader directly. Here the failure arrives as
    // an empty optional, which a caller must keep apart from an empty set of changes.
    EXPECT_FALSE(change.addedMasters());
    EXPECT_FALSE(change.mastersWithModifiedVersions());
    EXPECT_FALSE(change.addedAlbums());
    EXPECT_FALSE(change.modifiedAlbums());
}

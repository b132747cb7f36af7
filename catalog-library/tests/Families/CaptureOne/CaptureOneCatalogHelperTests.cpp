// The Capture One reader's loading, identifiers, summary, signature and timeline, over catalogs and
// sessions the kit generates: which database a document opens, what loading stores, how a damaged
// catalog fails, and the counts and dates the summary reports.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneSessionHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace quor;
using quor::testing::CaptureOneFixture;
namespace fs = std::filesystem;
using E = CaptureOneEntity;

namespace {

// The document UUID that the tests expect back from catalogs filled by addStandardRows. It is also
// the first piece of the object identifiers compared below.
constexpr const char* kDocument = "00000000-0000-0000-0000-000000000000";

// The factory chooses the reader by path, and the cast gives null when that is not this kind of
// reader, so callers check the result before using it. An exception from Load passes through,
// which is why the tests of failures do not use this function.
std::shared_ptr<CaptureOneCatalogHelper> open(const fs::path& path) {
    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(path.string(), {}));
    if (reader)
        reader->Load();
    return reader;
}

// Looks for part of a message, since the logged text can carry more around it, such as a path.
bool logged(const std::shared_ptr<MemoryLogDestination>& log, const std::string& text) {
    for (const auto& message : log->messages()) {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Gives each test a folder of its own and the captured log.
class CaptureOneReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // Emptied before each test, so that a message found later was logged by this test and not
        // by one before it.
        log->clear();
    }
    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> log;
};

} // namespace

// The reader looks in the package and one folder level below it and takes the largest database.
// Both directions are tested: the package's own file wins over a small decoy, then loses to a
// larger file in a subfolder.
TEST_F(CaptureOneReaderTest, PackageOpensItsLargestDatabase) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    catalog.rows().addStandardRows();
    // The kit's connection is closed before the reader opens the file, here and in the tests
    // below, so the reader meets a finished database.
    catalog.close();
    // A smaller decoy beside it loses; one two levels down is never seen, however large.
    catalog.addDecoyDatabase("Old/Trip.cocatalogdb", 10);
    catalog.addDecoyDatabase("Deep/Er/Huge.cocatalogdb", 50'000'000);

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getCatalogType(), CatalogType::CaptureOne);
    EXPECT_EQ(reader->getCatalogName(), "Trip");
    EXPECT_EQ(reader->mainDatabaseUrl(), catalog.database());
    // "-wal" is added to the full file name, extension included, as SQLite names its log.
    EXPECT_EQ(reader->walDatabaseUrl(), fs::path(catalog.database().string() + "-wal"));
    EXPECT_EQ(reader->lockFileUrl(), catalog.document() / "writelock");
    // The two are the package's own database and the one in Old; the file in Deep/Er does not
    // count as a candidate, so its size cannot matter.
    EXPECT_EQ(reader->databaseCandidates().size(), 2u);
    EXPECT_TRUE(logged(log, "Old/Trip.cocatalogdb"));
    EXPECT_FALSE(reader->isCurrentlyOpenInApp());

    // A larger database in a folder one level down wins.
    quor::testing::TestFolder other;
    auto small = CaptureOneFixture::catalog(other.path(), "Trip");
    small.rows().addStandardRows();
    small.close();
    // The larger catalog is built elsewhere as a real one and moved in afterwards, because a decoy
    // of mere bytes could win by size but not be loaded.
    auto large = CaptureOneFixture::catalog(other.file("scratch"), "Big");
    large.rows().addStandardRows(1409);
    // The 200 keywords make this file outgrow the other, which has the standard rows alone.
    for (int index = 0; index < 200; ++index)
        large.rows().addKeyword("k" + std::to_string(index));
    large.close();
    fs::create_directories(small.document() / "Backup");
    // The move has to follow the close above, and the file gets the package's database name in a
    // folder one level down.
    fs::rename(large.database(), small.document() / "Backup" / "Trip.cocatalogdb");
    const auto backup = open(small.document());
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->mainDatabaseUrl(), small.document() / "Backup" / "Trip.cocatalogdb");
    // The version 1409 was given to the larger catalog alone, so this shows that its rows were
    // read and not just its path chosen.
    EXPECT_EQ(backup->dbVersion(), 1409);
}

TEST_F(CaptureOneReaderTest, LoadingStoresTheSmallTables) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows(1410);
    // A number no entity has is skipped.
    rows.db().execute("INSERT INTO ZENTITIES (Z_ENT, ZNAME) VALUES (99, 'Other')");
    // The new collection hangs under 1, the root, with order number 3. Its key is the parent of
    // the next one, so there is a child with a real parent to compare.
    const auto group = rows.addCollection(E::VirtualFolderCollection, "Travel", 1, 3);
    rows.addCollection(E::VirtualFolderCollection, "Europe", group, 0);
    const auto volume = rows.addPathLocation("/Volumes/Photos", "2021");
    // Without a volume name the location still has to give a volume, which is then called
    // "Untitled".
    rows.db().execute("UPDATE ZPATHLOCATION SET ZVOLUME = NULL WHERE Z_PK = ?", {volume});
    // A location relative to the catalog has no volume: it is counted among the two path locations
    // but not among the volumes.
    const auto relative = rows.addRelativePathLocation("Originals");
    const auto first = rows.addKeyword("Dogs");
    const auto second = rows.addKeyword("Dogs");
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->dbVersion(), 1410);
    EXPECT_EQ(reader->documentType(), CaptureOneDocumentType::catalog);
    EXPECT_EQ(reader->catalogUUID(), kDocument);
    EXPECT_EQ(reader->entityNumber(E::Image), 12);
    EXPECT_EQ(reader->entityNumber(E::Unknown), -1);
    // Unknown and -1 map to each other in both directions, while 99, the extra row inserted above,
    // gives no entity at all. Callers have to tell these two answers apart.
    EXPECT_EQ(reader->entityOfNumber(-1), E::Unknown);
    EXPECT_FALSE(reader->entityOfNumber(99));
    EXPECT_EQ(reader->pkOfRoot(), 1);
    EXPECT_EQ(reader->pkOfImportSessionRoot(), 3);
    EXPECT_EQ(reader->pkOfCaptureSessionRoot(), 4);

    // Recent Imports and Recent Captures are no groups; one under the root has no parent.
    const auto groups = reader->organizationFolders();
    ASSERT_EQ(groups.size(), 2u);
    // The member function takes the entity number first and the row's key second, the reverse of
    // the free function of the same name tested further down.
    const std::string travel = reader->uuid(8, group);
    ASSERT_TRUE(groups.count(travel));
    EXPECT_EQ(groups.at(travel)->name(), "Travel");
    EXPECT_FALSE(groups.at(travel)->parentUuid());
    EXPECT_EQ(groups.at(travel)->orderNumber(), 3);
    // The child is found by its name in a loop, so the flag is needed: without it a missing
    // "Europe" would pass unnoticed.
    bool foundChild = false;
    for (const auto& [id, folderEntry] : groups) {
        if (folderEntry->name() == "Europe") {
            foundChild = true;
            EXPECT_EQ(folderEntry->parentUuid(), travel);
        }
    }
    EXPECT_TRUE(foundChild);

    const auto volumes = reader->fileVolumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes.begin()->second->name, "Untitled");
    // An identifier is the document's UUID, the entity number and the row's key, joined by "|".
    // The volume is known by the identifier of its path location.
    EXPECT_EQ(volumes.begin()->first, std::string(kDocument) + "|" +
                                          std::to_string(reader->entityNumber(E::PathLocation)) + "|" +
                                          std::to_string(volume));
    EXPECT_EQ(reader->pathLocations().size(), 2u);
    EXPECT_TRUE(reader->pathLocations().count(relative));

    // Two keywords of one name: both kept, the name maps to the later one.
    EXPECT_EQ(reader->keywordManager()->count(), 2u);
    EXPECT_TRUE(reader->keywordManager()->keyword(first));
    // A lookup by name alone can therefore miss the first of two equal keywords; by key both can
    // be reached.
    EXPECT_EQ(reader->keywordNameMap().at("Dogs"), second);
    // The search name is the name in lower case, so a search need not match the capitals.
    EXPECT_EQ(reader->keywordManager()->keyword(first)->searchName(), "dogs");
}

// Two catalogs that open but cannot be loaded, each lacking one thing. The reader is made without
// open(), so that it is still at hand after Load has thrown.
TEST_F(CaptureOneReaderTest, LoadingFailures) {
    {
        auto catalog = CaptureOneFixture::catalog(folder.file("a"), "Empty");
        // The document row is there but no version row, so loading stops at the version.
        catalog.rows().addDocument(kDocument);
        catalog.close();
        const auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
            CatalogHelperFactory::getCatalogHelper(catalog.document().string(), {}));
        ASSERT_TRUE(reader);
        try {
            reader->Load();
            FAIL() << "loaded";
        } catch (const CaptureOneError& error) {
            EXPECT_EQ(error.code(), CaptureOneError::unrecognizedDBVersion().code());
        }
        // No later step ran.
        EXPECT_NE(reader->catalogUUID(), kDocument);
    }
    {
        quor::testing::CaptureOneSchemaChanges changes;
        // The version row is added and the entity table left out, so loading gets past the version
        // check and fails at the entities, with another code than above.
        changes.missingTables = {"ZENTITIES"};
        auto catalog = CaptureOneFixture::catalog(folder.file("b"), "NoEntities", changes);
        catalog.rows().addVersionInfo(1410, "14.1.0");
        catalog.close();
        const auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
            CatalogHelperFactory::getCatalogHelper(catalog.document().string(), {}));
        ASSERT_TRUE(reader);
        try {
            reader->Load();
            FAIL() << "loaded";
        } catch (const CaptureOneError& error) {
            EXPECT_EQ(error.code(), CaptureOneError::failedToInitialize().code());
        }
        // The error code does not say which query failed; the log does.
        EXPECT_TRUE(logged(log, "Unexpected DB error while executing SELECT Z_ENT"));
    }
}

TEST_F(CaptureOneReaderTest, DocumentUUIDThatCannotNameObjects) {
    // An empty text, one containing the separator and a missing one. None can start an identifier
    // that is to be split at "|" again.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(""), std::optional<std::string>("a|b"), std::optional<std::string>()}) {
        SCOPED_TRACE(value.value_or("NULL"));
        quor::testing::TestFolder here;
        auto catalog = CaptureOneFixture::catalog(here.path(), "Trip");
        catalog.rows().addVersionInfo(1410, "14.1.0");
        catalog.rows().addEntities();
        catalog.rows().addDocument(value);
        catalog.close();
        const auto reader = open(catalog.document());
        ASSERT_TRUE(reader);
        const std::string uuid = reader->catalogUUID();
        // The reader puts a UUID of its own in place of the unusable one: 36 characters and no
        // separator.
        EXPECT_EQ(uuid.size(), 36u);
        EXPECT_EQ(uuid.find('|'), std::string::npos);
        // Identifiers made with the replacement still come apart correctly: entity number 12 and
        // key 7 go in, and both are read back.
        const std::string id = reader->uuid(12, 7);
        EXPECT_EQ(capture_one_reader::pk(id), 7);
        EXPECT_EQ(capture_one_reader::entity(id), E::Image);
    }
}

// The free function takes the key, the document and the entity number, but writes the entity
// before the key: uuid(12, "C", 3) becomes "C|3|12", from which pk reads 12 and entity reads 3.
TEST(CaptureOneIdentifiers, BuildAndParse) {
    EXPECT_EQ(capture_one_reader::uuid(12, std::string("C"), 3), "C|3|12");
    // No document gives no identifier at all, whereas an empty document still gives one, beginning
    // with the separator, as two lines further down.
    EXPECT_EQ(capture_one_reader::uuid(12, std::nullopt, 3), "");
    // The widest numbers either piece can hold.
    EXPECT_EQ(capture_one_reader::uuid(INT64_MIN, std::string("C"), INT64_MIN),
              "C|-9223372036854775808|-9223372036854775808");
    EXPECT_EQ(capture_one_reader::uuid(INT64_MAX, std::string(), 0), "|0|9223372036854775807");
    EXPECT_EQ(capture_one_reader::pk("C|3|12"), 12);
    EXPECT_EQ(capture_one_reader::entity("C|3|12"), E::FolderCollection);
    struct Case {
        const char* text;
        std::optional<std::int64_t> pk;
        E entity;
    };
    // Empty pieces are skipped, so "C||3||12" reads like "C|3|12", and two pieces are too few. The
    // numbers are judged apart: "x" spoils the entity but not the key, and "1a" is no key because
    // the whole piece has to be a number.
    for (const auto& c : std::vector<Case>{{"C|3", std::nullopt, E::Unknown},
                                           {"C||3||12", 12, E::FolderCollection},
                                           {"C|x|12", 12, E::Unknown},
                                           {"C|99|1a", std::nullopt, E::Unknown},
                                           {"", std::nullopt, E::Unknown}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(capture_one_reader::pk(c.text), c.pk);
        EXPECT_EQ(capture_one_reader::entity(c.text), c.entity);
    }
}

// Progress is passed on when it has moved far enough or stands at the end. Of 1000, a move of 5 is
// held back and one of 11 is let through, yet going from 995 to 999 counts although it is just 4.
TEST(CaptureOneProgress, Throttle) {
    struct Case {
        std::int64_t count, completed, total;
        bool moves;
    };
    // The difference between this and its negative does not fit in 64 bits, so the two cases using
    // them check that a large step forwards moves, a large one backwards does not, and neither
    // wraps round.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    for (const auto& c : std::vector<Case>{{5, 0, 1000, false},
                                           {11, 0, 1000, true},
                                           {999, 995, 1000, true},
                                           {1000, 999, 1000, true},
                                           {big, -big, big, true},
                                           {-big, big, big, false},
                                           {0, 0, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.completed) + "/" +
                     std::to_string(c.total));
        EXPECT_EQ(capture_one_reader::progressMoves(c.count, c.completed, c.total), c.moves);
    }
}

TEST(CaptureOneAuthorVersion, Texts) {
    struct Case {
        std::optional<std::string> author;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, "0.0.0"},
                                           {"15", "15.0.0"},
                                           {"14.1.2.7 beta 33 more", "14.1.2-beta+7.33.more"},
                                           {"14..1.x", "14.1.0"},
                                           {"14.1.2.7", "14.1.2+7"},
                                           // As Capture One 16 writes itself: build, edition, platform.
                                           {"16.8.6.25 Pro Mac", "16.8.6+25.Pro.Mac"},
                                           {"16.4.5.29  Express Win", "16.4.5+29.Express.Win"}}) {
        SCOPED_TRACE(c.author.value_or("NULL"));
        EXPECT_EQ(capture_one_reader::appVersionOfAuthor(c.author).description(), c.text);
    }
    // A release is no pre-release of itself.
    EXPECT_EQ(capture_one_reader::appVersionOfAuthor("16.8.6.25 Pro Mac").compare(SemanticVersion(16, 8, 6)),
              0);
}

TEST_F(CaptureOneReaderTest, SummarySignatureAndTimeline) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    // The author text is chosen for its words: 11, x and b9 go to the build and rc1 to the
    // pre-release, which gives the 15.3.2-rc1+11.x.b9 expected below.
    rows.addStandardRows(1410, "15.3.2.11 x rc1 b9");
    const auto location = rows.addRelativePathLocation("Originals");
    // Adds one image with one variant, so image and version counts can be compared directly. The
    // file name takes the next key, which keeps the names apart.
    auto add = [&](const std::string& format, bool trashed, std::optional<double> date) {
        ZIMAGE image = rows.newImage("f" + std::to_string(rows.nextPK("ZIMAGE")) + ".x", location, format);
        image.ZISTRASHED = trashed;
        image.ZEXP_DATE = date;
        rows.insert(image);
        rows.addVariant(*image.Z_PK);
    };
    const double day = 86400.0;
    // Eight images: four raw formats, one JPEG, one TIFF without a date, one movie, and a trashed
    // JPEG with the latest date. The trashed one would show up in the counts and in the timeline
    // if it were let in.
    add("RAW", false, 10 * day);
    add("cRAW", false, 10 * day + 3600);
    add("RAW (DR200)", false, 11 * day);
    add("RAW compressed", false, 12 * day);
    add("JPEG", false, 12 * day);
    add("TIFF", false, std::nullopt);
    add("MOVIE", false, 13 * day);
    add("JPEG", true, 20 * day);
    const auto album = rows.addCollection(E::AlbumCollection, "Album", 1);
    // An album under 3, the root of the import sessions, is not the user's own, so the album count
    // below stays at 1.
    rows.addCollection(E::AlbumCollection, "Import", 3);
    (void)album;
    catalog.close();

    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    const CatalogInfo info = reader->getInfo();
    EXPECT_EQ(info.type, CatalogType::CaptureOne);
    EXPECT_EQ(info.catalogUUID, kDocument);
    ASSERT_TRUE(info.appVersion);
    EXPECT_EQ(info.appVersion->description(), "15.3.2-rc1+11.x.b9");
    ASSERT_TRUE(info.photoCount);
    // Trashed images are left out, as the reads leave them out.
    EXPECT_EQ(info.photoCount->rawMasterCount, 4);
    EXPECT_EQ(info.photoCount->jpegMasterCount, 1);
    EXPECT_EQ(info.photoCount->otherMasterCount, 1);
    // Seven variants belong to images outside the trash; the movie's is counted with the videos,
    // which leaves 6.
    EXPECT_EQ(info.photoCount->versionCount, 6);
    ASSERT_TRUE(info.videoCount);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 1);
    // The movie's variant is its video version, so that a conversion's report expects it.
    EXPECT_EQ(info.videoCount->versionCount, 1);
    EXPECT_EQ(info.albumCount, 1);
    std::size_t unknown = 0;
    for (const auto& message : log->messages())
        unknown += message.find("Some unknow fileFormat=RAW compressed combination reached in CaptureOne") !=
                   std::string::npos;
    // "RAW compressed" is reported as an unknown format and is still among the four raw masters
    // above. One summary reports it once.
    EXPECT_EQ(unknown, 1u);
    ASSERT_TRUE(info.startDate && info.endDate);
    // The earliest date among the images wins; the TIFF without a date does not pull the start
    // back to 1970.
    EXPECT_EQ(info.startDate->timeIntervalSince1970(), 10 * day);

    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->subtype(), "CaptureOne");
    // Four raw images, the JPEG and the TIFF make 6; the movie has a count of its own.
    EXPECT_EQ(signature->masterCount(), 6);
    EXPECT_EQ(signature->videoCount(), 1);
    EXPECT_EQ(signature->videoVersionCount(), 1);
    // The six hashes all hold the text "Unset", so for this reader the signature tells catalogs
    // apart by its counts and not by these.
    for (const auto& hash :
         {signature->masterHash(), signature->versionHash(), signature->albumContentHash(),
          signature->albumMetaHash(), signature->adjustmentHash(), signature->importHash()})
        EXPECT_EQ(hash, "Unset");
    // A second call answers with the same signature, which the reader keeps once its summary could
    // be read.
    EXPECT_EQ(reader->signature(), signature);

    // One entry per UTC day of the untrashed images with a date.
    std::map<double, std::int64_t> days;
    for (const auto& entry : reader->getPhotoDates())
        days[entry.date.timeIntervalSince1970() / day] = entry.count;
    EXPECT_EQ(days, (std::map<double, std::int64_t>{{10, 2}, {11, 1}, {12, 2}, {13, 1}}));
}

// An empty catalog has counts, and they are zero, but no dates. This differs from a summary whose
// read failed, which has no counts at all.
TEST_F(CaptureOneReaderTest, EmptyCatalogSummary) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Empty");
    catalog.rows().addStandardRows();
    catalog.close();
    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(info.photoCount && info.videoCount);
    EXPECT_EQ(info.photoCount->rawMasterCount + info.photoCount->jpegMasterCount +
                  info.photoCount->versionCount,
              0);
    EXPECT_EQ(info.albumCount, 0);
    EXPECT_FALSE(info.startDate || info.endDate || info.lastImportDate || info.lastEditDate);
    EXPECT_TRUE(reader->getPhotoDates().empty());
}

// A session is opened through its database file, but the document it reports is the folder around
// it. Load is not called, so the paths have to be answered without it.
TEST_F(CaptureOneReaderTest, SessionFiles) {
    auto session = CaptureOneFixture::session(folder.path(), "Shoot");
    session.rows().addStandardRows();
    session.close();
    const auto reader = std::dynamic_pointer_cast<CaptureOneSessionHelper>(
        CatalogHelperFactory::getCatalogHelper(session.database().string(), {}));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->catalogURL(), session.document());
    EXPECT_EQ(reader->lockFileUrl(), session.document() / "writelock");
    EXPECT_EQ(reader->mainDatabaseUrl(), session.database());
    // A log beside a session database is still read with it.
    EXPECT_EQ(reader->walDatabaseUrl(), fs::path(session.database().string() + "-wal"));

    // The extension counts exactly; a larger one in a folder one level down wins; two levels is too deep.
    session.addDecoyDatabase("SHOOT.COSESSIONDB", 9'000'000);
    session.addDecoyDatabase("Deep/Er/Shoot.cosessiondb", 9'000'000);
    EXPECT_EQ(reader->mainDatabaseUrl(), session.database());
    // The answer changes for the same reader after this file appears, so the database is looked up
    // anew on the call and not remembered.
    const auto backup = session.addDecoyDatabase("Backup/Shoot.cosessiondb", 5'000'000);
    EXPECT_EQ(reader->mainDatabaseUrl(), backup);
}

TEST_F(CaptureOneReaderTest, KeywordsAndPreviewsOfVersions) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto dogs = rows.addKeyword("Dogs");
    const auto image = rows.addImage("a.jpg", rows.addRelativePathLocation("Originals"));
    const auto variant = rows.addVariant(image);
    catalog.close();
    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);

    // The definition is filled in by hand with the image's identifier and the variant's key; the
    // preview lookups below go by that key.
    CaptureOneVersionDefinition version("V-1", reader->uuid(12, image));
    version.variantPK = variant;
    // Keywords that were not set for a version give no answer, while an empty list set for it
    // gives an empty list. Callers can tell "not known" from "none".
    EXPECT_FALSE(reader->keywords(version));
    reader->setVersionKeywordIds("V-1", {});
    EXPECT_EQ(reader->keywords(version), std::vector<CatalogKeyword>{});
    // An id the catalog does not know is left out.
    reader->setVersionKeywordIds("V-1", {9999, dogs});
    const auto keywords = reader->keywords(version);
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ((*keywords)[0].id(), dogs);

    char name[32];
    // The thumbnail is named after the variant's key, filled up to eight digits: key 1 gives
    // 00000001.cot. The longest 64-bit number and the extension fit in the 32 characters.
    std::snprintf(name, sizeof name, "%08lld.cot", static_cast<long long>(variant));
    EXPECT_EQ(reader->thumbnailPath(version), (catalog.document() / "Cache/Thumbnails" / name).string());
    // The path above is answered whether or not the file exists; hasPreviews looks at the disk
    // again on each call, so adding the file changes its answer.
    EXPECT_FALSE(reader->hasPreviews(version));
    catalog.addCatalogThumbnail(variant);
    EXPECT_TRUE(reader->hasPreviews(version));
    // A thumbnail alone counts as a preview but is not offered as one of full size.
    EXPECT_FALSE(reader->fullSizePreview(version));

    const auto layers = reader->allAdjustmentLayerInfo();
    ASSERT_TRUE(layers);
    EXPECT_FALSE(layers->empty());
}

namespace {

std::shared_ptr<CaptureOneCatalogHelper> openWithoutFiles(const fs::path& path) {
    return quor::testing::loadedWithoutFiles(path);
}

// Keywords of the same name fall together in the set, and one without a name appears as "?", so it
// shows up in a failed comparison.
std::set<std::string> namesOf(const CatalogKeywordSet& keywords) {
    std::set<std::string> names;
    for (const auto& keyword : keywords)
        names.insert(keyword.name().value_or("?"));
    return names;
}

// A layer of its own kind on the variant, with a metadata row of its own naming `keywords`.
void addLayerWithKeywords(quor::testing::CaptureOneRows& rows,
                          const quor::testing::CaptureOneVariantRows& variant, CaptureOneEntity kind,
                          const std::string& keywords) {
    // The two rows point at each other, the metadata to its layer and the layer to its metadata,
    // so the layer's key has to be known before either row is written.
    const auto layer = rows.nextPK("ZVARIANTLAYER");
    ZVARIANTMETADATA metadata;
    metadata.Z_ENT = capture_one_entity::rawValue(E::VariantMetadata);
    metadata.Z_PK = rows.nextPK("ZVARIANTMETADATA");
    metadata.ZLAYER = layer;
    metadata.ZCONTENT_KEYWORDS = keywords;
    rows.insert(metadata);
    rows.insert(
        ZVARIANTLAYER::init(capture_one_entity::rawValue(kind), layer, *metadata.Z_PK, variant.variant.Z_PK));
}

} // namespace

// A keyword is referenced when a photo's version carries it, as keywords() answers: the combined
// layer's metadata names a variant's keywords (another layer's only where the variant has no combined
// layer), and images in the trash carry none. The writers make only those and their ancestors.
TEST_F(CaptureOneReaderTest, KeywordsAreReferencedOnlyWhenAVersionCarriesThem) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    const auto animals = rows.addKeyword("Animals");
    // These four get Animals as their parent and the next three stand at the top, which with
    // Animals itself makes the 8 keywords counted below.
    for (const char* name : {"Dogs", "Cats", "Birds", "Fish"})
        rows.addKeyword(name, animals);
    for (const char* name : {"Unused", "Trashed", "Clip"})
        rows.addKeyword(name);

    // Dogs on the combined layer; Cats on a local layer of the same variant, which is passed over.
    auto dogs = rows.newVariant(rows.addImage("dogs.jpg", location));
    // The "|" leads from a parent to its child, so this names the keyword Dogs under Animals; a
    // comma, used for the trashed image below, separates keywords.
    dogs.metadata.ZCONTENT_KEYWORDS = "Animals|Dogs";
    rows.insert(dogs);
    addLayerWithKeywords(rows, dogs, E::LocalAdjustmentsLayer, "Animals|Cats");
    // A variant without a combined layer takes another layer's keywords.
    auto birds = rows.newVariant(rows.addImage("birds.jpg", location));
    rows.insert(birds);
    // Removing the combined layer's row after the insert leaves the local layer added next as the
    // sole source of this variant's keywords.
    rows.db().execute("DELETE FROM ZVARIANTLAYER WHERE Z_PK = ?", {std::int64_t(birds.combinedLayer.Z_PK)});
    addLayerWithKeywords(rows, birds, E::LocalAdjustmentsLayer, "Animals|Birds");
    // An image in the trash.
    auto trashedImage = rows.newImage("trashed.jpg", location);
    trashedImage.ZISTRASHED = true;
    rows.insert(trashedImage);
    rows.addVariant(*trashedImage.Z_PK, 127, [](quor::testing::CaptureOneVariantRows& variant) {
        variant.metadata.ZCONTENT_KEYWORDS = "Trashed,Animals|Fish";
    });
    // A movie's keywords are given to no version a writer asks about (the reader answers keywords of
    // photos only): they make none referenced.
    rows.addVariant(
        rows.addImage("clip.mov", location, "MOVIE"), 127,
        [](quor::testing::CaptureOneVariantRows& variant) { variant.metadata.ZCONTENT_KEYWORDS = "Clip"; });
    catalog.close();

    const auto reader = openWithoutFiles(catalog.document());
    ASSERT_TRUE(reader);
    const auto manager = reader->keywordManager();
    EXPECT_EQ(manager->count(), 8u);
    // Animals is missing here because it appears only as the way to Dogs and Birds and not as a
    // keyword of its own.
    EXPECT_EQ(namesOf(manager->referencedKeywords()), (std::set<std::string>{"Dogs", "Birds"}));
    // The required set adds the ancestors, since a writer cannot place Dogs without having made
    // Animals first.
    EXPECT_EQ(namesOf(manager->requiredKeywords()), (std::set<std::string>{"Animals", "Dogs", "Birds"}));
    // The shared check returns a list of complaints, so comparing with an empty list prints them
    // when there are some.
    EXPECT_EQ(quor::testing::checkReaderAnswers(*reader), std::vector<std::string>{});
}

// Every image the reads list is counted once in the summary: WEBP, an unset format and a format we
// do not know count as other masters, beside those counted by their kind.
TEST_F(CaptureOneReaderTest, EveryStillImageTheReadsListIsCounted) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    int number = 0;
    for (const std::optional<std::string>& format :
         {std::optional<std::string>("WEBP"), std::optional<std::string>(""), std::optional<std::string>(),
          std::optional<std::string>("PSD"), std::optional<std::string>("Some new format"),
          std::optional<std::string>("JPEG"), std::optional<std::string>("RAW"),
          std::optional<std::string>("RAW lossless compressed")}) {
        auto image = rows.newImage("f" + std::to_string(++number) + ".img", location);
        // The format is set on the row itself, so that a missing value and an empty text are
        // stored as two different things.
        image.ZEXP_FORMAT = format;
        rows.insert(image);
        rows.addVariant(*image.Z_PK);
    }
    catalog.close();

    const auto reader = openWithoutFiles(catalog.document());
    ASSERT_TRUE(reader);
    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(info.photoCount);
    EXPECT_EQ(info.photoCount->rawMasterCount, 2);
    EXPECT_EQ(info.photoCount->jpegMasterCount, 1);
    // WEBP, the empty format, the missing one, PSD and the unknown one make 5; with 2 raw images
    // and 1 JPEG that gives the 8 versions below, so no image is lost or counted twice.
    EXPECT_EQ(info.photoCount->otherMasterCount, 5);
    EXPECT_EQ(info.photoCount->versionCount, 8);
    EXPECT_EQ(quor::testing::checkReaderAnswers(*reader), std::vector<std::string>{});
}

// A summary read while the catalog cannot be read is answered and logged, but not kept, and neither
// is the signature made of it: the next call reads again.
TEST_F(CaptureOneReaderTest, ASummaryWhoseReadFailedIsAnsweredNotKept) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    rows.addVariant(rows.addImage("a.jpg", rows.addRelativePathLocation("Originals")));
    catalog.close();
    const auto reader = openWithoutFiles(catalog.document());
    ASSERT_TRUE(reader);

    quor::testing::DatabaseHeaderDamage damage(catalog.database());
    // The damage comes after loading, so the reader is ready and it is the summary's own query
    // that fails.
    damage.damage();
    const CatalogInfo broken = reader->getInfo();
    // No counts at all, not counts of zero, so that a failed read is not taken for an empty
    // catalog.
    EXPECT_FALSE(broken.photoCount);
    EXPECT_TRUE(logged(log, "Unable to compute the photo and video count of the CaptureOne catalog"));
    // Made from the failed summary. It is held until after the repair, to be compared with the one
    // made then.
    const auto unkept = reader->signature();
    damage.repair();

    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(info.photoCount);
    EXPECT_EQ(info.photoCount->jpegMasterCount, 1);
    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    // Had the earlier signature been kept, the same one would come back here with the counts of
    // the failed read.
    EXPECT_NE(signature, unkept);
    EXPECT_EQ(signature->masterCount(), 1);
    // Once made from a summary that was read, the signature is kept.
    EXPECT_EQ(reader->signature(), signature);
}

// The last edit is the latest modification date a variant holds; a catalog whose variants hold none
// (the writers' catalogs among them) has no last edit, not one in 1970.
TEST_F(CaptureOneReaderTest, TheLastEditIsTheLatestModificationDateAVariantHolds) {
    // Each case sets the three dates of one variant, and the latest has to come out whichever
    // column holds it. Zero counts as no date: three zeros give none, and a zero beside real dates
    // changes nothing.
    struct Case {
        const char* name;
        std::optional<double> metadata, raw, xmp;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"zeros", 0.0, 0.0, 0.0, std::nullopt},
        {"metadata only", 1.6e9, std::nullopt, std::nullopt, 1.6e9},
        {"raw latest", 1.5e9, 1.7e9, 0.0, 1.7e9},
        {"xmp latest", std::nullopt, 1.5e9, 1.65e9, 1.65e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quor::testing::TestFolder here;
        auto catalog = CaptureOneFixture::catalog(here.path(), "Trip");
        auto& rows = catalog.rows();
        rows.addStandardRows();
        const auto location = rows.addRelativePathLocation("Originals");
        rows.addVariant(rows.addImage("a.jpg", location), 127,
                        [&](quor::testing::CaptureOneVariantRows& variant) {
                            // The callback changes the row before it is written; an empty optional
                            // leaves the column without a value.
                            variant.variant.ZLASTMETADATAMODIFICATIONDATE = c.metadata;
                            variant.variant.ZRAWMETADATAMODIFICATIONDATE = c.raw;
                            variant.variant.ZXMPMETADATAMODIFICATIONDATE = c.xmp;
                        });
        // A variant without any date leaves the others' latest.
        rows.addVariant(rows.addImage("b.jpg", location));
        catalog.close();
        const auto reader = openWithoutFiles(catalog.document());
        ASSERT_TRUE(reader);
        const auto date = reader->getInfo().lastEditDate;
        // The date is turned into optional seconds, so that an expected absence is compared like a
        // value and a missing date is not dereferenced.
        EXPECT_EQ(date ? std::optional(date->timeIntervalSince1970()) : std::nullopt, c.expected);
    }
}

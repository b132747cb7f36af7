// The legacy Photos reader on the real libraries of the test data, each read on a private copy: the
// macOS 10.13.6 library (7 masters, 7 versions, 3 import sessions) made directly, since its schema
// (3301) is below what the factory accepts, and the empty Photos 4 library made by the factory.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Reads private copies of real legacy libraries and compares the reader's answers with known
// values and with plain SQL. For each test the fixture makes two copies, one that only the reader
// opens and one for the test's own statements, so a check cannot disturb what it checks. Masters,
// versions, import sessions, summary and signature are tested on the filled library, and the
// factory on that one and on an empty one. The snapshot taken here holds the bytes and the write
// time of each file in a folder; comparing two of them shows whether reading changed the source.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshotOf(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            fs::last_write_time(entry.path())};
    }
    return files;
}

// The integer of a statement run on a separate copy of the library with plain SQLite.
std::int64_t countOn(const fs::path& database, const std::string& sql) {
    // Opened read-only, as the statements only count. When no value comes back the answer is -1,
    // which no count can equal, so the comparison fails instead of agreeing by chance.
    Configuration configuration;
    configuration.readonly = true;
    Database db(database, configuration);
    return db.fetchValue<std::int64_t>(sql).value_or(-1);
}

// The reader is declared after the provider and the folders, so it is destroyed before the
// provider it was given and before its files are deleted.
class RealLegacyLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        library = copyLegacyLibrary(folder, realLegacyLibrary);
        // A second copy the test's own statements read, so that the reader's copy stays untouched.
        TestFolder& other = sqlFolder;
        const auto sqlCopy = copyLegacyLibrary(other, realLegacyLibrary);
        // Without the log and its index, SQLite reads the main database file of this copy alone.
        // fs::remove simply returns false when a file is not there.
        fs::remove(sqlCopy / "database" / "photos.db-wal");
        fs::remove(sqlCopy / "database" / "photos.db-shm");
        sqlDatabase = sqlCopy / "database" / "photos.db";
        // Only the system volume is mounted, so the volume of the one referenced master counts as
        // absent in the tests that use this provider.
        provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID")};
        reader = loadLegacyReader(library, &provider);
        ASSERT_NE(reader, nullptr);
    }

    // Gives the legacy type, whose _metadata the tests read; null for a uuid the reader does not
    // list.
    std::shared_ptr<ApplePhotosVersionDefinition> versionNamed(const std::string& uuid) {
        return std::dynamic_pointer_cast<ApplePhotosVersionDefinition>(reader->version(uuid));
    }

    TestFolder folder;
    TestFolder sqlFolder;
    fs::path library;
    fs::path sqlDatabase;
    FakeVolumeProvider provider;
    std::shared_ptr<ApplePhotosCatalogHelper> reader;
};

TEST_F(RealLegacyLibrary, LoadsTheAtomAndTheCloudFlags) {
    // The id belongs to the library and not to the format: the empty library tested at the end has
    // 435. It has to be looked up in each database, and a fixed number would fail on one of the
    // two.
    EXPECT_EQ(reader->mediaPropertiesAtomID(), 433);
    EXPECT_FALSE(reader->usesiCloud());
    EXPECT_EQ(reader->getCatalogName(), "Test-10.13.6");
    EXPECT_EQ(reader->getCatalogType(), CatalogType::ApplePhotos);
}

TEST_F(RealLegacyLibrary, ListsTheMastersWhereTheirFilesLie) {
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 7u);
    // The SQL count leaves out the trash just as the list does, so the two can be compared
    // directly.
    EXPECT_EQ(static_cast<std::int64_t>(masters.size()),
              countOn(sqlDatabase, "SELECT count(*) FROM RKMaster WHERE isInTrash = 0"));
    int managed = 0;
    for (const auto& entry : masters) {
        const auto master = std::dynamic_pointer_cast<ApplePhotosMasterDefinition>(entry);
        ASSERT_TRUE(master);
        ASSERT_TRUE(master->masterPath());
        // With its volume not mounted, the master still answers a path, built under /Volumes from
        // the volume's name. The branch ends here, because the checks below hold for files inside
        // the library.
        if (master->fileIsReference()) {
            // On the volume it was imported from, which this machine does not mount.
            EXPECT_EQ(*master->masterPath(), "/Volumes/MacBook High Sierra/Users/Shared/Pumpkin4.jpg");
            continue;
        }
        ++managed;
        // The slash at the end makes this a test for the folder 2019 itself, and not for any name
        // that begins with it.
        EXPECT_TRUE(master->masterPath()->starts_with((library / "Masters" / "2019").string() + "/"))
            << *master->masterPath();
        EXPECT_EQ(master->fileFormat(), "JPEG");
    }
    // Six managed masters and the referenced one make the seven listed.
    EXPECT_EQ(managed, 6);
    const auto wedding =
        std::dynamic_pointer_cast<ApplePhotosMasterDefinition>(reader->master("kIeFAtcVQcemrLkzNX1mUA"));
    ASSERT_TRUE(wedding);
    // The folder is stored relative to the library's Masters folder, and the file name is held
    // apart from it.
    EXPECT_EQ(wedding->_imageEnclosingFolderPath, "2019/07/26/20190726-203227");
    EXPECT_EQ(wedding->fileName(), "wedding.jpg");
    EXPECT_EQ(wedding->fileWidth(), 2048);
    // The library stores the instant with the zone it was taken in ("GMT-0400"): the capture date is the
    // photographer's wall clock (read in UTC), the instant stays the stored one.
    EXPECT_EQ(wedding->captureInstant(), Date::sinceReferenceDate(577046424.086));
    // The stored instant is 18:40:24 UTC on 15 April 2019. Four hours (14400 seconds) less gives
    // 14:40:24, the same time the versions test expects for the photo titled "Wedding day".
    EXPECT_EQ(wedding->captureDate(), Date::sinceReferenceDate(577046424.086 - 14400));
    EXPECT_EQ(wedding->captureZoneOffset(), -14400);
    EXPECT_EQ(wedding->importSessionUuid(), "NOidUqw4QyesP86Ln4PHBQ");
    // The library spells the column "subType": the scan's "subtype" still finds it.
    EXPECT_EQ(wedding->_type, 2);
    EXPECT_EQ(wedding->_subtype, 32);
    EXPECT_EQ(wedding->_UTI, "public.jpeg");
}

// The same database gives another path when the volume is mounted: the place where the volume lies
// replaces /Volumes and its name, and the rest of the path stays. The mapping is thus made at
// reading time, from the provider, and not taken as stored.
TEST_F(RealLegacyLibrary, AMountedVolumeMapsTheReferencedMaster) {
    TestFolder other;
    const auto copy = copyLegacyLibrary(other, realLegacyLibrary);
    FakeVolumeProvider mounted;
    mounted.volumes = {
        FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
        FakeVolumeProvider::volume("/media/u/MacBook High Sierra", "MacBook High Sierra", "V")};
    auto mapped = loadLegacyReader(copy, &mounted);
    const auto pumpkin = mapped->master("%uHM+VY7QDew1AY2yEPrng");
    ASSERT_TRUE(pumpkin);
    EXPECT_EQ(pumpkin->masterPath(), "/media/u/MacBook High Sierra/Users/Shared/Pumpkin4.jpg");
}

// Each row of the table is one version, found by its uuid, so the order of the list does not
// matter. An empty optional means the library holds no such text, and the reader must then answer
// nothing at all, not an empty string.
TEST_F(RealLegacyLibrary, ListsTheVersionsWithTheirTextsAndValues) {
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 7u);
    EXPECT_EQ(
        static_cast<std::int64_t>(versions.size()),
        countOn(sqlDatabase, "SELECT count(*) FROM RKVersion WHERE isInTrash = 0 AND showInLibrary = 1"));

    struct Expected {
        const char* uuid;
        std::optional<std::string> title;
        std::optional<std::string> caption;
        std::optional<std::string> creator;
        double aperture;
        // The wall clock of the IPTC date and time, its UTC fields in ISO 8601 (three are stored with
        // "-0700" after the time, which only says where the clock was read).
        const char* dateCreated;
    };
    const Expected table[] = {
        {"bVsCByeKSPGTLH7+h0cYOw", "Wedding day", "Bride", std::nullopt, 2.2, "2019-04-15T14:40:24.000Z"},
        {"NlY8CklESxGpaKsTVHB3HQ", std::nullopt, "Kids in pumpkin field", "Alexander Moore", 4.0,
         "2018-09-28T16:09:33.000Z"},
        {"RWmFYiDjSyKjeK8Pfna0Eg", "I found one!", "Girl holding pumpkin", "Alexander Moore", 6.3,
         "2018-09-28T16:07:07.000Z"},
        {"vAZGdUK1QdGfWPgC+KsJag", "Can we carry this?", "Girls with pumpkins", "Alexander Moore", 5.0,
         "2018-09-28T15:35:49.000Z"},
        {"kmYe6VoLT36uiP2WATqTjA", "Tulips tied together at a flower shop", "Wedding tulips", std::nullopt,
         3.6, "2019-07-04T16:24:01.000Z"},
        {"6iAZJP7ZQ5iXxapoJb3ytA", "Pumpkin heads", std::nullopt, "Alexander Moore", 4.0,
         "2018-09-28T15:39:59.000Z"},
        {"XUGElxBPRyq6d+Cu7LFmwA", "St. James's Park", std::nullopt, "Jeff Hitchcock", 4.0,
         "2018-10-13T09:18:12.000Z"},
    };
    for (const auto& expected : table) {
        SCOPED_TRACE(expected.uuid);
        const auto version = versionNamed(expected.uuid);
        ASSERT_TRUE(version);
        ASSERT_TRUE(version->_metadata);
        const auto& metadata = *version->_metadata;
        EXPECT_EQ(metadata.title(), expected.title);
        EXPECT_EQ(metadata.caption(), expected.caption);
        EXPECT_EQ(metadata.creator(), expected.creator);
        // Decoded once and handed to both the EXIF and the IPTC reading, so if this step fails the
        // values below have no source. That is why it is asserted with a message of its own.
        const auto media = metadata.mediaProperties();
        ASSERT_TRUE(media) << "the media properties decode";
        const auto exif = metadata.exif(media);
        ASSERT_TRUE(exif.exposure.aperture);
        // The aperture is a floating-point number such as 2.2, which has no exact binary form, so
        // it is compared with a tiny tolerance.
        EXPECT_NEAR(*exif.exposure.aperture, expected.aperture, 1e-9);
        const auto iptc = metadata.iptc(media, std::nullopt, std::nullopt);
        ASSERT_TRUE(iptc.image.dateCreated);
        EXPECT_EQ(iptc.image.dateCreated->iso8601(), expected.dateCreated);
        // The instant must be the stored EXIF date itself, unlike the wall clock checked just
        // above, which is moved by the zone.
        EXPECT_EQ(version->captureInstant(), version->_metadata->dateData->find("exifImageDate"));
    }
}

TEST_F(RealLegacyLibrary, TheMetadataContainerCarriesCreatorCopyrightAndPosition) {
    const auto park = versionNamed("XUGElxBPRyq6d+Cu7LFmwA");
    ASSERT_TRUE(park);
    // Follows the texts one step further than the table test, into the container built from the
    // version's metadata.
    auto container = makeMetaContainer(*park, false);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->title, "St. James's Park");
    EXPECT_EQ(container->creator, "Jeff Hitchcock");
    EXPECT_EQ(container->rights, "Copyright 2018 Jeff Hitchcock, Some Rights Reserved");
    ASSERT_TRUE(container->exif);
    // A position that is absent reads as 0 and fails both checks. The sign matters for the
    // longitude: west of Greenwich is negative, and dropping the sign would move the photo to the
    // other side.
    EXPECT_NEAR(container->exif->gps.signedLatitude().value_or(0), 51.5036, 1e-4);
    EXPECT_NEAR(container->exif->gps.signedLongitude().value_or(0), -0.1318, 1e-4);
    EXPECT_EQ(container->exif->photo.model, "NIKON D7000");
    EXPECT_EQ(container->exif->exposure.ISO, 200);
}

TEST_F(RealLegacyLibrary, ListsTheImportSessions) {
    const auto sessions = reader->importSessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(reader->importSessionsIds(),
              (std::set<std::string>{"NOidUqw4QyesP86Ln4PHBQ", "F3GeW9UQSJKG5GkJxwGzEQ",
                                     "bnhROPqrR7udfFO4vZSv5g"}));
    // Nothing is known of a master's session before the masters were listed.
    EXPECT_EQ(reader->importSessionForMaster("kIeFAtcVQcemrLkzNX1mUA"), nullptr);
    const auto session = reader->importSession("NOidUqw4QyesP86Ln4PHBQ");
    ASSERT_TRUE(session);
    // Five of the seven masters came with this session. This call also makes the next line work.
    EXPECT_EQ(reader->mastersInImportSession(session.get()).size(), 5u);
    EXPECT_EQ(reader->importSessionForMaster("kIeFAtcVQcemrLkzNX1mUA"), session);
    EXPECT_TRUE(reader->mastersWithoutImportSession().empty());
    // The date is 01:33:55 UTC on 28 July 2019, the instant the summary gives as the last import,
    // and one of the three sessions answers to it.
    EXPECT_EQ(reader->importSessions(Date::sinceReferenceDate(585970435), false).size(), 1u);
}

TEST_F(RealLegacyLibrary, NamesTheAlbumsPeopleAndFacesItDoesNotCarry) {
    // The fixture does not set the table, so this test does it before comparing English sentences.
    setLocalizationTable({});
    std::vector<std::string> texts;
    for (const auto& issue : reader->readIssues())
        texts.push_back(issue.description);
    // The library's own figures: 3 user albums, 6 people with a name (of 12 rows), 7 faces.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "The library's 3 albums are not carried over: albums are not read from a legacy "
                  "Photos library.",
                  "The library's 6 named people are not carried over: people are not read from a "
                  "legacy Photos library.",
                  "The library's 7 faces are not carried over: faces are not read from a legacy Photos "
                  "library."}));
    // Confirms the album figure from the rows themselves. The conditions matter, since the table
    // also holds albums that are not the user's own.
    EXPECT_EQ(countOn(sqlDatabase, "SELECT count(*) FROM RKAlbum WHERE albumType = 1 AND albumSubclass = 3 "
                                   "AND isMagic = 0"),
              3);
}

TEST_F(RealLegacyLibrary, SummarisesTheLibrary) {
    const auto info = reader->summary();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->databaseVersion, "112");
    ASSERT_TRUE(info->photoCount);
    EXPECT_EQ(info->photoCount->jpegMasterCount, 7);
    // Neither count can be negative, so a sum of 0 shows that both are 0 and that all seven
    // masters are JPEG files.
    EXPECT_EQ(info->photoCount->rawMasterCount + info->photoCount->otherMasterCount, 0);
    EXPECT_EQ(info->photoCount->versionCount, 7);
    EXPECT_EQ(info->photoCount->dualFormatMasterCount, 0);
    // The 3 albums are not read: a conversion expects none, and the read issues name them.
    EXPECT_EQ(info->albumCount, 0);
    EXPECT_EQ(info->videoCount, CatalogVideoCount{});
    EXPECT_FALSE(info->cloudUsage);
    // The range spans the masters' wall clocks at their versions' zone (GMT-0400).
    EXPECT_EQ(info->startDate, Date::sinceReferenceDate(559856149.063 - 14400));
    EXPECT_EQ(info->endDate, Date::sinceReferenceDate(583964641 - 14400));
    ASSERT_TRUE(info->lastImportDate);
    EXPECT_EQ(info->lastImportDate->iso8601(), "2019-07-28T01:33:55.000Z");
    ASSERT_TRUE(info->lastEditDate);
    // Stored with a fraction of a second, so it is compared to within a millisecond.
    EXPECT_NEAR(info->lastEditDate->timeIntervalSinceReferenceDate(), 585867717.437249, 1e-3);
}

// Each digest is worked out again from plain SQL on the second copy. Which rows are read, their
// order and the order of the columns are all part of the hashed text, so a change to one of the
// reader's statements shows here as another digest.
TEST_F(RealLegacyLibrary, SignsTheLibraryWithFiveDigestsOfItsRows) {
    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    EXPECT_EQ(reader->signature(), signature) << "made once";
    EXPECT_EQ(signature->masterCount(), 7);
    EXPECT_EQ(signature->versionCount(), 7);
    EXPECT_EQ(signature->albumCount(), 0);

    Configuration configuration;
    configuration.readonly = true;
    Database db(sqlDatabase, configuration);
    // Builds the text to hash: the prefix first, then the columns row by row. Text is taken as it
    // is, other values as whole numbers, and a null adds nothing, not even an empty place. A row
    // with "a", 5 and null thus gives "a/5".
    const auto digest = [&](const std::string& sql, const std::vector<std::string>& columns,
                            std::vector<std::string> prefix = {}) {
        std::vector<std::string> items = std::move(prefix);
        db.forEachRow(sql, {}, [&](const Row& row) {
            for (const auto& column : columns) {
                if (row.storageClass(column) == DatabaseValue::StorageClass::text)
                    items.push_back(row.get<std::string>(column));
                else if (!row.isNull(column))
                    items.push_back(std::to_string(row.get<std::int64_t>(column)));
            }
        });
        std::string joined;
        // The slash goes between items only, so there is none at the start or the end.
        for (std::size_t i = 0; i < items.size(); ++i)
            joined += (i ? "/" : "") + items[i];
        return CatalogSignature::sha1Hex(joined);
    };
    EXPECT_EQ(
        signature->importHash(),
        digest("SELECT uuid, importDate FROM RKImportGroup WHERE isSynthesized = 0", {"uuid", "importDate"}));
    EXPECT_EQ(signature->albumContentHash(),
              digest("SELECT uuid, recentUserChangeDate FROM RKAlbum WHERE isMagic = 0 "
                     "ORDER BY uuid",
                     {"uuid", "recentUserChangeDate"}));
    // Both album digests cover the same uuids and change dates in this library, so one calculation
    // serves for the two.
    EXPECT_EQ(signature->albumMetaHash(), signature->albumContentHash());
    // The ten newest rows by modelId; this library has fewer, so all its masters are covered.
    EXPECT_EQ(signature->masterHash(),
              digest("SELECT uuid, fileModificationDate FROM RKMaster ORDER BY modelId DESC "
                     "LIMIT 10",
                     {"uuid", "fileModificationDate"}));
    // The newest change date opens the version digest, so an edit changes it even if the rows that
    // follow stay the same.
    const auto newest = db.fetchValue<std::int64_t>("SELECT MAX(lastModifiedDate) FROM RKVersion").value();
    EXPECT_EQ(
        signature->versionHash(),
        digest("SELECT v.uuid, a.fingerprint, v.adjustmentUuid FROM RKVersion v, RKAdjustmentData a WHERE "
               "v.adjustmentUuid = a.uuid ORDER BY v.lastModifiedDate DESC LIMIT 10",
               {"uuid", "fingerprint", "adjustmentUuid"}, {std::to_string(newest)}));
    const auto adjustments = db.fetchValue<std::int64_t>("SELECT count(*) FROM RKAdjustmentData").value();
    const auto masks = db.fetchValue<std::int64_t>("SELECT count(*) FROM RKImageMask").value();
    // The labels are hashed letter for letter along with the counts, so any change in their
    // spelling gives another digest.
    std::vector<std::string> prefix{"Adjustments Count", std::to_string(adjustments), "Masks Coint",
                                    std::to_string(masks)};
    EXPECT_EQ(
        signature->adjustmentHash(),
        digest(
            "SELECT uuid, fingerprint, coalesce(originator, 'unknown') AS originator FROM RKAdjustmentData "
            "WHERE fingerprint IS NOT NULL",
            {"uuid", "fingerprint", "originator"}, prefix));
}

TEST_F(RealLegacyLibrary, ConformsAndLeavesTheSourceAsItWas) {
    // Taken after the fixture has loaded its reader, so the comparison covers the kit's readers,
    // their reads and the closing of the fixture's own.
    const auto before = snapshotOf(library / "database");
    ReaderConformance kit;
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> { return loadLegacyReader(library, &provider); };
    // The referenced master's volume is not mounted here.
    kit.expectedOffline = {"%uHM+VY7QDew1AY2yEPrng"};
    // The summary's album count is what the reader lists (none): the kit finds no difference.
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
    // Closing a database is a moment when SQLite may still write to its files, so the second
    // snapshot is taken after it.
    reader->unLoad();
    EXPECT_EQ(snapshotOf(library / "database"), before);
}

TEST(LegacyPhotosFactory, RefusesTheOldSchemaAndMakesTheEmptyLibrary) {
    TestFolder folder;
    const auto old = copyLegacyLibrary(folder, realLegacyLibrary);
    try {
        CatalogHelperFactory::getCatalogHelper(old.string(), CatalogHelperConfiguration{});
        ADD_FAILURE() << "a 3301 library is made";
    } catch (const CatalogError& error) {
        // The exact error is compared, version included, so a refusal for another reason does not
        // pass.
        EXPECT_EQ(error, CatalogError::unsupportedVersion("3301"));
    }

    const auto empty = copyLegacyLibrary(folder, "Empty-Library-4.0-3461.7.150");
    // The factory makes the reader without loading it here, so Load has to be called before the
    // questions below.
    auto made = CatalogHelperFactory::getCatalogHelper(empty.string(), CatalogHelperConfiguration{});
    auto reader = std::dynamic_pointer_cast<ApplePhotosCatalogHelper>(made);
    ASSERT_TRUE(reader);
    reader->Load();
    EXPECT_EQ(reader->mediaPropertiesAtomID(), 435);
    const auto info = reader->summary();
    ASSERT_TRUE(info);
    // Equal to a count made by default: an empty library answers a summary with zeros, not one
    // without counts.
    EXPECT_EQ(info->photoCount, CatalogPhotoCount{});
    EXPECT_EQ(info->albumCount, 0);
    EXPECT_TRUE(reader->masters(nullptr).empty());
    EXPECT_TRUE(reader->versions(nullptr).empty());
    EXPECT_TRUE(reader->importSessions().empty());
    // Checks the reader that is already loaded, so even a library with no rows has to give
    // consistent answers.
    EXPECT_EQ(checkReaderAnswers(*reader), std::vector<std::string>{});
}

} // namespace

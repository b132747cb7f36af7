// The summary and the signature of Aperture libraries of our own making: the statements' variants,
// the counting rules, the dates, the faces, the cloud, the digests and their fallbacks, and what a
// hostile package cannot make the reader do.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

// Creates a package with empty tables in a temporary folder, which a test then fills with SQL
// before it loads a reader. The package's name matters: "Family" is the catalog name that the
// expected log messages contain.
struct GeneratedLibrary {
    // The version is the text put into Info.plist, and nullopt leaves that file out. With the
    // default of 3.6, masters held by the photo stream are left out of the master counts unless a
    // test asks for them.
    explicit GeneratedLibrary(const std::optional<std::string>& version = "3.6")
        : package(folder.path() / "Family.aplibrary") {
        createLibrary(package, version);
    }
    // Only builds the path; the file need not exist yet, as when a test adds a faces database.
    fs::path database(std::string_view name) const { return apdbFolder(package) / std::string(name); }
    // Writes straight to the file on disk, so it can also change the library behind a reader that
    // is already open.
    void library(std::string_view sql) const { runScript(database("Library.apdb"), sql); }
    // Throws instead of returning null, which GoogleTest reports as a failure, so callers can use
    // the result at once. Tests that need a reader that has not been loaded call makeReader
    // themselves.
    std::shared_ptr<ApertureCatalogHelper> load(const CatalogHelperConfiguration& configuration = {}) const {
        auto reader = makeReader(package, configuration);
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        return reader;
    }

    // Declared before package because the constructor derives the package's path from it, and so
    // that it is destroyed after it.
    TestFolder folder;
    fs::path package;
};

class TimeZoneScope {
public:
    // Keeps a copy of the old value before replacing it, as the pointer from getenv may not
    // survive setenv. Changing the environment is not safe while other threads read it, so this
    // belongs in tests that run on one thread.
    explicit TimeZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the earlier state, including the state of having no TZ, and has the C library read
    // it again.
    ~TimeZoneScope() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Holds the earlier TZ, or nothing if there was none.
    std::optional<std::string> _old;
};

// Writes a missing date as "none", so that the tables of cases can hold plain texts for both
// outcomes.
std::string iso(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date) : std::string("none");
}

// Two image masters in the import group, one of them held by the photo stream, with one visible
// version each.
constexpr std::string_view kStreamLibrary = R"sql(
    INSERT INTO RKMaster (modelId, uuid, type, subtype, isInTrash, importGroupUuid, streamAssetId, imageDate,
                          fileSize, fileIsReference) VALUES
      (1, 'M1', 'IMGT', 'JPGST', 0, 'G1', NULL, 100, 1000, 0),
      (2, 'M2', 'IMGT', 'JPGST', 0, 'G1', 'STREAM', 50, 700, 0);
    INSERT INTO RKVersion (uuid, masterId, isInTrash, showInLibrary) VALUES ('V1', 1, 0, 1), ('V2', 2, 0, 1);
)sql";

TEST(ApertureSummary, TheRecordedVersionChoosesWhetherPhotoStreamMastersCount) {
    struct Case {
        std::optional<std::string> version; // Info.plist's text; no file without
        std::optional<std::string> parsed;
        bool at36;
    };
    // The cases sit on both sides of 3.6. The pre-release 3.6.0-beta ranks below it, while a
    // missing or unreadable version is treated as an older library and not as an error.
    const Case cases[] = {
        {"3.6", "3.6", true},
        {"9.6.1", "9.6.1", true},
        {"3.5.1", "3.5.1", false},
        {"3.6.0-beta", "3.6.0-beta", false},
        {std::nullopt, std::nullopt, false},
        {"not a version", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("no Info.plist"));
        GeneratedLibrary library(c.version);
        library.library(kStreamLibrary);
        const auto reader = library.load();
        const CatalogInfo info = reader->getInfo();
        // The text of Info.plist is kept as written even when it cannot be parsed: "not a version"
        // appears here although appVersion stays empty.
        EXPECT_EQ(info.databaseVersion, c.version);
        EXPECT_EQ(info.appVersion ? std::optional(info.appVersion->description()) : std::nullopt, c.parsed);
        EXPECT_EQ(reader->isAppVersionAtLeast36(), c.at36);
        EXPECT_EQ(reader->libraryIsAtLeastLatestKnownVersion(), c.at36);
        ASSERT_TRUE(info.photoCount);
        // From 3.6 on, M2 is left out because its streamAssetId is set, which leaves M1. Before
        // 3.6 both are counted.
        EXPECT_EQ(info.photoCount->jpegMasterCount, c.at36 ? 1 : 2);
        // Image dates are seconds after 2001-01-01T00:00:00Z. Without M2 the earliest is 100, or
        // 00:01:40; with it the earliest is 50, or 00:00:50.
        EXPECT_EQ(iso(info.startDate), c.at36 ? "2001-01-01T00:01:40.000Z" : "2001-01-01T00:00:50.000Z");
        // Versions of photo-stream masters never count.
        EXPECT_EQ(info.photoCount->versionCount, 1);
        // The pair is the size of referenced files followed by that of managed ones. Neither
        // master is a reference, so the first part is 0 and the second is 1000, or 1000 + 700 when
        // M2 counts.
        EXPECT_EQ(reader->_typeFileSize("IMGT"),
                  (std::pair<std::uint64_t, std::uint64_t>{0, c.at36 ? 1000 : 1700}));
    }
}

TEST(ApertureSummary, MastersAreCountedByTypeAndSubtype) {
    const auto capture = testing::catalogLogCapture();
    GeneratedLibrary library;
    std::string sql;
    // The numbers differ enough for a row counted under the wrong heading to change a total that
    // is checked below.
    const std::vector<std::tuple<const char*, const char*, int>> groups{
        {"IMGT", "RAWST", 10},
        {"IMGT", "JPGST", 7},
        {"IMGT", "TIFST", 2},
        {"IMGT", "IMGST", 3},
        {"VIDT", "VIDST", 4},
        {"VIDT", "UNSUP", 1},
        // An image and a video sharing a subtype count under each one's own type.
        {"IMGT", "SHARED", 2},
        {"VIDT", "SHARED", 3},
        // Neither type: counted nowhere, logged.
        {"ABCD", "RAWST", 5},
    };
    // The id runs on across the groups instead of starting again, so that the masters get
    // different uuids.
    int id = 0;
    for (const auto& [type, subtype, count] : groups)
        for (int i = 0; i < count; ++i, ++id)
            sql += "INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid) VALUES ('M" +
                   std::to_string(id) + "', '" + type + "', '" + subtype + "', 0, 'G');";
    // A master with neither type nor subtype must not break the count; it takes the same path as
    // the unknown type ABCD.
    sql += "INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid) VALUES ('N', NULL, NULL, "
           "0, 'G');";
    // In the trash, or in no import group: not counted.
    sql += "INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid) VALUES ('T', 'IMGT', "
           "'RAWST', 1, 'G'),"
           "('U', 'IMGT', 'RAWST', 0, NULL);";
    library.library(sql);
    // Cleared after the library is made, so the records examined below come from loading and
    // summing up.
    capture->clear();
    const CatalogInfo info = library.load()->getInfo();
    ASSERT_TRUE(info.photoCount && info.videoCount);
    EXPECT_EQ(info.photoCount->rawMasterCount, 10);
    EXPECT_EQ(info.photoCount->jpegMasterCount, 7);
    // Other images are the TIFST, IMGST and SHARED ones: 2 + 3 + 2. The three SHARED videos are in
    // otherVideoCount instead, so grouping by subtype alone would give wrong figures in both
    // places.
    EXPECT_EQ(info.photoCount->otherMasterCount, 7);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 4);
    EXPECT_EQ(info.videoCount->unsupportedVideoCount, 1);
    EXPECT_EQ(info.videoCount->otherVideoCount, 3);
    std::vector<std::string> unknown;
    // rfind with position 0 is a test for a prefix. The expected texts must match the logged ones
    // letter for letter, spelling included.
    for (const auto& record : capture->records())
        if (record.level == LogLevel::severe && record.message.rfind("Some unknow type=", 0) == 0)
            unknown.push_back(record.message);
    // A line is logged per combination and not per master: the five ABCD masters give one. The
    // comparison includes the order, with the nil combination first.
    EXPECT_EQ(unknown,
              (std::vector<std::string>{
                  "Some unknow type=nil and subtype=nil combination reached in Apple Aperture",
                  "Some unknow type=Optional(\"ABCD\") and subtype=Optional(\"RAWST\") combination reached "
                  "in Apple Aperture"}));
}

// The halving is an integer division, so an odd master out is dropped: 3 masters naming a partner
// give 1 pair and 5 give 2.
TEST(ApertureSummary, DualFormatMastersAreHalfTheMastersNamingAPartner) {
    for (const auto& [alternates, dual] : std::vector<std::pair<int, int>>{{0, 0}, {3, 1}, {4, 2}, {5, 2}}) {
        SCOPED_TRACE(alternates);
        GeneratedLibrary library;
        std::string sql;
        for (int i = 0; i < alternates; ++i)
            sql +=
                "INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid, alternateMasterUuid) "
                "VALUES ('M" +
                std::to_string(i) + "', 'IMGT', 'RAWST', 0, 'G', 'X');";
        // With no masters to insert the script would be empty, so a statement that changes nothing
        // is run in its place.
        library.library(sql.empty() ? "SELECT 1" : sql);
        const auto reader = library.load();
        EXPECT_EQ(reader->getInfo().photoCount->dualFormatMasterCount, dual);
        // The signature counts every master, pairs included.
        EXPECT_EQ(reader->signature()->masterCount(), alternates);
    }
}

TEST(ApertureSummary, AnEmptyLibraryHasZeroCountsAndNoDates) {
    const auto capture = testing::catalogLogCapture();
    GeneratedLibrary library;
    // Creating the library may log as well; from here on the lines belong to the load and the
    // summary.
    capture->clear();
    const auto reader = library.load();
    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(info.photoCount && info.videoCount);
    // Compared with a default-made value, so a count that is not 0 fails the test whichever field
    // it is in.
    EXPECT_EQ(*info.photoCount, CatalogPhotoCount{});
    EXPECT_EQ(*info.videoCount, CatalogVideoCount{});
    // The operands are optionals, so this passes only if none of the four dates is set. An empty
    // library has no date at all, not the reference date.
    EXPECT_FALSE(info.startDate || info.endDate || info.lastImportDate || info.lastEditDate);
    EXPECT_EQ(info.albumCount, 0);
    EXPECT_FALSE(info.catalogUUID);
    EXPECT_FALSE(info.cloudUsage);
    EXPECT_EQ(info.faceCount, 0);
    // Counts the exact message to make sure that the missing faces database is reported once, even
    // though the summary has two figures for faces.
    std::size_t facesLines = 0;
    for (const auto& message : capture->messages())
        facesLines +=
            message == "Failed to open the Faces.apdb database. Returning an empty list of faces." ? 1 : 0;
    EXPECT_EQ(facesLines, 1u);
}

TEST(ApertureSummary, TheLastImportIsTheLatestImportGroupByItsDateAndTime) {
    // Import groups record wall time without a zone; in UTC the expected texts can be read
    // straight from the digits.
    TimeZoneScope zone("UTC");
    struct Case {
        const char* name;
        const char* rows;
        std::string expected;
    };
    // The columns are year, month, day, time and name. The time is six digits, so '130000' is
    // 13:00:00. The parts are stored as texts and must be compared as numbers: as texts, month '9'
    // would come after '10'. An unusable time still leaves the day, whereas a missing year or an
    // impossible month leaves no date.
    const Case cases[] = {
        // Compared as texts, "11:00:00 AM" would come after "01:00:00 PM".
        {"morning and afternoon",
         "('A', '2014', '05', '12', '110000', '2014-05-12 @ 11:00:00 AM'),"
         "('B', '2014', '05', '12', '130000', '2014-05-12 @ 01:00:00 PM')",
         "2014-05-12T13:00:00.000Z"},
        {"later day, earlier time",
         "('A', '2014', '05', '13', '010000', ''), ('B', '2014', '05', '12', '235959', '')",
         "2014-05-13T01:00:00.000Z"},
        {"months compared as numbers",
         "('A', '2014', '9', '1', '000000', ''), ('B', '2014', '10', '1', '000000', '')",
         "2014-10-01T00:00:00.000Z"},
        {"a time of another length sets none", "('A', '2014', '05', '12', '1300', '')",
         "2014-05-12T00:00:00.000Z"},
        {"a time part not a number counts 0", "('A', '2014', '05', '12', '13xx30', '')",
         "2014-05-12T13:00:30.000Z"},
        {"no date", "('A', NULL, '05', '12', '130000', '')", "none"},
        {"no month 13", "('A', '2014', '13', '12', '130000', '')", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library per case, so the group of one case cannot be the latest in another.
        GeneratedLibrary library;
        library.library(
            std::string("INSERT INTO RKImportGroup (uuid, importYear, importMonth, importDay, importTime, "
                        "name) VALUES ") +
            c.rows);
        EXPECT_EQ(iso(library.load()->getInfo().lastImportDate), c.expected);
    }
}

TEST(ApertureSummary, DatesAlbumsUuidFacesAndCloud) {
    GeneratedLibrary library;
    // The rows mix what counts with what must not. Of the albums, A1 and A2 count; A3 is magic, A4
    // is in the trash, A5 is hidden, A6 has another type and A7 another subclass. Of the two rows
    // named databaseUuid, the one in the 'database' area is the library's.
    library.library(R"sql(
        INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid, imageDate, fileModificationDate,
                              streamAssetId) VALUES
          ('M1', 'IMGT', 'JPGST', 0, 'G', 519671936, 712977382, NULL),
          ('M2', 'IMGT', 'JPGST', 0, 'G', 622218986.5, 700000000, 'S1');
        INSERT INTO RKAlbum (uuid, albumType, albumSubclass, isMagic, isInTrash, isHidden) VALUES
          ('A1', 1, 3, 0, 0, 0), ('A2', 1, 3, 0, 0, 0), ('A3', 1, 3, 1, 0, 0), ('A4', 1, 3, 0, 1, 0),
          ('A5', 1, 3, 0, 0, 1), ('A6', 2, 3, 0, 0, 0), ('A7', 1, 2, 0, 0, 0);
        INSERT INTO RKAdminData (propertyArea, propertyName, propertyValue) VALUES
          ('database', 'databaseUuid', 'LIBRARY-UUID'), ('other', 'databaseUuid', 'NOT-THIS');
    )sql");
    // The tables have to be created before the rows below can go in, and both before the load, so
    // that the reader finds the faces database.
    runScript(library.database("Faces.db"), kFacesDDL);
    // Of the five detections one is ignored and one rejected. Of the three left, two belong to key
    // 1, which has a name, and one to key 3, which has none. Both face figures are expected to be
    // 2.
    runScript(library.database("Faces.db"), R"sql(
        INSERT INTO RKFaceName (faceKey, name) VALUES (1, 'Ann'), (2, 'Bob');
        INSERT INTO RKDetectedFace (faceKey, ignore, rejected) VALUES (1, 0, 0), (1, 0, 0), (2, 1, 0), (2, 0, 1),
          (3, 0, 0);
    )sql");
    const auto reader = library.load();
    const CatalogInfo info = reader->getInfo();
    // With 3.6 the photo-stream master leaves the date range.
    EXPECT_EQ(iso(info.startDate), "2017-06-20T17:18:56.000Z");
    // With M2 gone from the range a single master is left, so the start and the end are the same
    // instant.
    EXPECT_EQ(iso(info.endDate), "2017-06-20T17:18:56.000Z");
    // The later of the two file modification dates: 712977382 seconds after the start of 2001.
    EXPECT_EQ(iso(info.lastEditDate), "2023-08-06T01:16:22.000Z");
    EXPECT_EQ(info.albumCount, 2);
    EXPECT_EQ(info.catalogUUID, "LIBRARY-UUID");
    EXPECT_EQ(info.faceCount, 2);
    EXPECT_EQ(info.faceDetectionCount, 2);
    // M2's streamAssetId is the one trace of the cloud in these rows. It marks synchronisation as
    // active and makes M2 the one master still to be downloaded.
    EXPECT_TRUE(info.hasActiveCloudSynchronization);
    EXPECT_TRUE(reader->hasActiveCloudSynchronization());
    ASSERT_TRUE(info.cloudUsage);
    EXPECT_TRUE(info.cloudUsage->isActive);
    EXPECT_EQ(info.cloudUsage->mastersToDownload, 1);
    EXPECT_EQ(info.cloudUsage->mastersOnDisk, 0);
    EXPECT_TRUE(info.volume.has_value());
}

TEST(ApertureSummary, SizesPerTypeAreReferencedThenManaged) {
    GeneratedLibrary library;
    library.library(R"sql(
        INSERT INTO RKMaster (uuid, type, isInTrash, fileIsReference, fileSize, streamAssetId) VALUES
          ('M1', 'IMGT', 0, 0, 1000, NULL), ('M2', 'IMGT', 0, 0, 500, NULL), ('M3', 'IMGT', 0, 1, 300, NULL),
          ('M4', 'IMGT', 1, 0, 9999, NULL), ('M5', 'IMGT', 0, 0, 40, 'S'), ('V1', 'VIDT', 0, 1, 77, NULL);
    )sql");
    using Sizes = std::pair<std::uint64_t, std::uint64_t>;
    // M3 is the one referenced image, giving 300; M1 and M2 are managed and give 1000 + 500. M4 is
    // in the trash and M5 is held by the photo stream.
    EXPECT_EQ(library.load()->_typeFileSize("IMGT"), (Sizes{300, 1500}));
    EXPECT_EQ(library.load()->_videoFileSize(), (Sizes{77, 0}));
    // The option brings M5 back in, so its 40 bytes join the managed size: 1500 + 40.
    EXPECT_EQ(library.load({CatalogHelperConfigurationOption::processPhotoStreams})->_typeFileSize("IMGT"),
              (Sizes{300, 1540}));
    // The type is compared as a plain text, quote and all. No master has such a type, so both sums
    // are 0; had the text changed the statement, the sizes of other rows would appear.
    EXPECT_EQ(library.load()->_typeFileSize("' OR 1=1 --"), (Sizes{0, 0}));
    // This reader was not loaded: without a database the sizes are 0 and nothing is thrown.
    EXPECT_EQ(makeReader(library.package)->_typeFileSize("IMGT"), (Sizes{0, 0}));
}

TEST(ApertureSummary, IsKeptOnceBuiltUnlessItsReadFailed) {
    const auto capture = testing::catalogLogCapture();
    GeneratedLibrary library;
    library.library("INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid) VALUES "
                    "('M1', 'IMGT', 'RAWST', 0, 'G')");
    {
        // Not open yet: an empty summary, not kept.
        const auto reader = makeReader(library.package);
        // Before Load there is no summary to keep, yet getInfo still answers with the type of the
        // catalog. The count found after Load shows that this early answer was not stored.
        EXPECT_FALSE(reader->summary());
        EXPECT_EQ(reader->getInfo().type, CatalogType::Aperture);
        EXPECT_FALSE(reader->getInfo().photoCount);
        EXPECT_FALSE(reader->signature());
        ASSERT_TRUE(reader->Load());
        EXPECT_EQ(reader->getInfo().photoCount->rawMasterCount, 1);
        // Once kept, the summary stays as it was read.
        library.library("INSERT INTO RKMaster (uuid, type, subtype, isInTrash, importGroupUuid) VALUES "
                        "('M2', 'IMGT', 'RAWST', 0, 'G')");
        // The second master is in the file by now, but this reader still answers from the summary
        // it kept. A new reader is needed to see the change.
        EXPECT_EQ(reader->getInfo().photoCount->rawMasterCount, 1);
    }
    // A summary read while the database cannot be read is answered, logged and not kept.
    const auto reader = library.load();
    testing::DatabaseHeaderDamage damage(library.database("Library.apdb"));
    // The damage comes after the load, so the database is already open and the failure falls on
    // the reading of the summary.
    damage.damage();
    capture->clear();
    const CatalogInfo broken = reader->getInfo();
    // The library holds two raw masters, but a count that could not be read is left at 0 and does
    // not reach the caller as an exception.
    EXPECT_EQ(broken.photoCount->rawMasterCount, 0);
    bool logged = false;
    for (const auto& message : capture->messages())
        logged = logged ||
                 message.rfind("Error while building the Info for the Aperture catalog 'Family' : ", 0) == 0;
    EXPECT_TRUE(logged);
    // Holding this pointer keeps the object alive, so the signature built later cannot happen to
    // get the same address and make the comparison below misleading.
    const auto unkept = reader->signature();
    damage.repair();
    // Both masters are counted once the header is repaired, with the same reader: the failed
    // summary was not kept and is read again.
    EXPECT_EQ(reader->getInfo().photoCount->rawMasterCount, 2);
    EXPECT_NE(reader->signature(), unkept);
    // With the database readable again the signature is kept, so two requests in a row give the
    // same object.
    EXPECT_EQ(reader->signature(), reader->signature());
}

// The file watcher's queue asks for the signature while the screen asks for the summary: each is
// built once, and every caller gets that one.
TEST(ApertureSummary, CallersOnSeveralThreadsGetTheOneSummaryAndSignature) {
    GeneratedLibrary library;
    library.library(kStreamLibrary);
    const auto reader = library.load();
    constexpr int kThreads = 6;
    // Holds the threads back until all six have arrived, so that their first requests come as
    // close together as possible.
    std::latch start(kThreads);
    // Sized beforehand so that a thread writes to its own element and the vectors do not grow
    // meanwhile; no lock is needed for the results.
    std::vector<std::shared_ptr<const CatalogSignature>> signatures(kThreads);
    std::vector<std::int64_t> counts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Half the threads ask for the signature first and half for the summary first, so that
            // both orders meet in the reader. Two locks taken in opposite orders would show up
            // here as a test that hangs.
            if (i % 2 == 0) {
                signatures[i] = reader->signature();
                counts[i] = reader->getInfo().photoCount->jpegMasterCount;
            } else {
                counts[i] = reader->getInfo().photoCount->jpegMasterCount;
                signatures[i] = reader->signature();
            }
        });
    // The results may be read only after the join, which makes the writes of the threads visible
    // here.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        // Compares pointers: equal contents would not be enough, as the signature must have been
        // built once and shared.
        EXPECT_EQ(signatures[i], signatures[0]) << i;
        // One and not two, because the generated library has version 3.6 and M2 is held by the
        // photo stream.
        EXPECT_EQ(counts[i], 1) << i;
    }
}

// MARK: Hostile packages

TEST(ApertureSummary, AnInfoPlistThatIsNoVersionListGivesNoVersionQuickly) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
    };
    const Case cases[] = {
        {"two GiB",
         [](const fs::path& file) {
             // Creates the file first, since resize_file needs an existing one, then extends it
             // without writing the content. The cast comes before the shift because 2 << 30 does
             // not fit an int of 32 bits.
             std::ofstream(file).close();
             fs::resize_file(file, std::uintmax_t(2) << 30);
         }},
        {"contains itself",
         [](const fs::path& file) {
             // A binary list whose only object, an array, holds itself.
             const unsigned char bytes[] = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xA1, 0, 8, 0, 0, 0, 0,
                                            0,   0,   1,   1,   0,   0,   0,   0,   0,    0, 0, 1, 0, 0, 0,
                                            0,   0,   0,   0,   0,   0,   0,   0,   0,    0, 0, 0, 10};
             std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
         }},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }},
        {"not a list",
         [](const fs::path& file) { std::ofstream(file) << "CFBundleShortVersionString = 3.6"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made without an Info.plist, so that the case can put its own file, or a folder, in that
        // place.
        GeneratedLibrary library(std::nullopt);
        c.write(library.package / "Info.plist");
        // Covers the Database folder alone, so the Info.plist of the case is not part of the
        // comparison.
        const auto before = packagePicture(library.package / "Database");
        const auto start = std::chrono::steady_clock::now();
        const CatalogInfo info = library.load()->getInfo();
        // The time includes loading and summing up. The limit is generous, so a slow machine
        // passes, while reading the list without bounds or following it round in circles would
        // not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(info.appVersion);
        // Here the text is missing too, unlike the case of a proper list whose version cannot be
        // parsed, where the text is kept.
        EXPECT_FALSE(info.databaseVersion);
        // The counts are still read: an unusable Info.plist costs the version and not the summary.
        EXPECT_TRUE(info.photoCount);
        EXPECT_EQ(packagePicture(library.package / "Database"), before);
    }
}

// MARK: Signature

TEST(ApertureSignature, DigestsOfAnEmptyLibraryAreOfTheEmptyText) {
    GeneratedLibrary library;
    const auto signature = library.load()->signature();
    ASSERT_TRUE(signature);
    const std::string empty = CatalogSignature::sha1Hex("");
    EXPECT_EQ(signature->importHash(), empty);
    EXPECT_EQ(signature->albumContentHash(), empty);
    EXPECT_EQ(signature->albumMetaHash(), empty);
    EXPECT_EQ(signature->versionHash(), empty);
    // The labels and the two zero counts are hashed even when there is nothing to list, so this
    // digest differs from that of the empty text.
    EXPECT_EQ(signature->adjustmentHash(), CatalogSignature::sha1Hex("Adjustments Count/0/Masks Count/0"));
    EXPECT_EQ(signature->masterHash(), empty);
    // The word "empty" is hashed here, not an empty text.
    EXPECT_EQ(signature->trashHash(), CatalogSignature::sha1Hex("empty"));
    EXPECT_EQ(signature->version(), "3.6");
    // A missing date is written as a word, so the field has a text in either case.
    EXPECT_EQ(signature->lastImportDateAsIso8601(), "Unknown");
}

TEST(ApertureSignature, RowsBecomeItemsByTheirKind) {
    GeneratedLibrary library;
    // For each kind of row there is a plain one and some with nulls, a fraction, a text in place
    // of a date or a flag that excludes it. The expected texts below show which rows are left out
    // and which have a substitute written for the null.
    library.library(R"sql(
        INSERT INTO RKImportGroup (modelId, uuid, importTime) VALUES (1, 'G1', '101010'), (2, 'G2', NULL),
          (3, 'G3', '121212');
        INSERT INTO RKAlbum (uuid, name, albumSubclass, recentUserChangeDate, versionCount, isMagic, isInTrash,
                             isHidden) VALUES
          ('A1', 'One', 3, 700000000, 4, 0, 0, 0), ('A2', NULL, 3, NULL, NULL, 0, 0, 0),
          ('A3', 'Three', 2, 12.5, 1, 0, 0, 0), ('A4', 'Magic', 3, 1, 1, 1, 0, 0);
        INSERT INTO RKImageAdjustment (modelId, uuid, versionUuid, name) VALUES (1, 'J1', 'V1', 'RKCropOperation'),
          (2, 'J2', 'V2', NULL);
        INSERT INTO RKImageMask (uuid) VALUES ('K1');
        INSERT INTO RKMaster (modelId, uuid, fileModificationDate) VALUES (1, 'M1', 700000000.75),
          (2, 'M2', NULL), (3, 'M3', 'text'), (4, NULL, 5), (5, 'M5', 600000000);
        INSERT INTO RKVersion (uuid, adjSeqNum, exportImageChangeDate, exportMetadataChangeDate) VALUES
          ('V1', 3, 700000000, NULL), ('V2', NULL, 650000000.5, NULL);
    )sql");
    const auto signature = library.load()->signature();
    ASSERT_TRUE(signature);
    // Newest first; a group without a time adds nothing.
    EXPECT_EQ(signature->importHash(), CatalogSignature::sha1Hex("G3/121212/G1/101010"));
    // Albums come in the order of their uuids. A2's null date and count are written "0.0" and "0";
    // dates are written as reals, hence the ".0". A4 is magic and left out.
    EXPECT_EQ(signature->albumContentHash(),
              CatalogSignature::sha1Hex("A1/700000000.0/4/A2/0.0/0/A3/12.5/1"));
    // This digest takes fewer albums than the one above: A2 has no name and A3 has another
    // subclass, so A1 alone remains.
    EXPECT_EQ(signature->albumMetaHash(), CatalogSignature::sha1Hex("A1/One"));
    EXPECT_EQ(
        signature->adjustmentHash(),
        CatalogSignature::sha1Hex("Adjustments Count/2/Masks Count/1/J2/V2/Unnamed/J1/V1/RKCropOperation"));
    // The highest modelId comes first. M2 has no date, M3 has a text for one and the fourth master
    // has no uuid, so they add nothing. M1's fraction is cut off, not rounded: .75 leaves
    // 700000000.
    EXPECT_EQ(signature->masterHash(), CatalogSignature::sha1Hex("M5/600000000/M1/700000000"));
    // A single date opens the text, the latest of the change dates: 700000000 beats 650000000.5,
    // and the column holding nothing but nulls adds no item. The versions follow as uuid and
    // sequence number, with 0 for null.
    EXPECT_EQ(signature->versionHash(), CatalogSignature::sha1Hex("700000000.0/V1/3/V2/0"));
}

TEST(ApertureSignature, WithoutADatabaseEachDigestFallsBackToItsSignaturesField) {
    GeneratedLibrary library;
    const auto reader = makeReader(library.package);
    // The counts differ (7 masters, 9 versions, 3 albums), so each fallback below shows by its
    // digest which field it was taken from.
    CatalogSignature signature(CatalogSignature::SignatureType::Catalog, "Aperture", std::nullopt, 7, 9, 0, 0,
                               3, Date::sinceReferenceDate(0), std::nullopt, std::nullopt);
    bool failed = false;
    EXPECT_EQ(reader->getImportHash(&signature, failed),
              CatalogSignature::sha1Hex("2001-01-01T00:00:00.000Z"));
    // Without a signature there is nothing to fall back to, and the answer is an empty text, not
    // the digest of one.
    EXPECT_EQ(reader->getImportHash(nullptr, failed), "");
    EXPECT_EQ(reader->getMasterHash(&signature, failed), CatalogSignature::sha1Hex("7"));
    // Adjustments have no count of their own in the signature, so this fallback uses the masters'
    // count.
    EXPECT_EQ(reader->getAdjustmentHash(&signature, failed), CatalogSignature::sha1Hex("7"));
    EXPECT_EQ(reader->getVersionHash(&signature, failed), CatalogSignature::sha1Hex("9"));
    EXPECT_EQ(reader->getAlbumContentHash(&signature, failed), CatalogSignature::sha1Hex("3"));
    EXPECT_EQ(reader->getAlbumMetaHash(&signature, failed), CatalogSignature::sha1Hex("3"));
    // Having no database is not a failed read. The flag stays false through all the calls above.
    EXPECT_FALSE(failed);
}

TEST(ApertureSignature, ADigestWhoseReadFailsFallsBackAndIsNotKept) {
    const auto capture = testing::catalogLogCapture();
    GeneratedLibrary library;
    // The tables are dropped before the load, which still succeeds; the failure comes when the
    // adjustment digest is computed.
    library.library("DROP TABLE RKImageAdjustment; DROP TABLE RKImageMask");
    capture->clear();
    const auto reader = library.load();
    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    // The fallback is the number of masters, which is 0 in this library, so the text hashed is
    // "0".
    EXPECT_EQ(signature->adjustmentHash(), CatalogSignature::sha1Hex("0"));
    bool logged = false;
    for (const auto& record : capture->records())
        logged =
            logged || (record.level == LogLevel::severe &&
                       record.message.rfind("Unable to compute the adjustment-hash of the Aperture catalog "
                                            "'Family' : ",
                                            0) == 0);
    EXPECT_TRUE(logged);
    // The first signature is still held here, so a different address means a new object: one with
    // a failed digest is built again at the next request.
    EXPECT_NE(reader->signature(), signature);
}

} // namespace
} // namespace quor

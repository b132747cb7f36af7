// The Aperture reader on a copy of a real library (iPhoto 9.6.1 in the Aperture 3.6 data model,
// renamed Test.aplibrary): what load reads, the summary and the signature, each figure checked
// against the library's own statements run on a private copy, and the package left as it was.

#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

// Sets the process's time zone for one scope.
class TimeZoneScope {
public:
    // Copies the old value into a string before setenv, because the pointer getenv returned may no
    // longer be valid once the variable changes. The tzset call then makes the C library take up
    // the new zone. The zone belongs to the whole process, so an instance must outlive the
    // conversions that depend on it.
    explicit TimeZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Unsets TZ when it was not set before: an empty TZ is a setting of its own, and leaving one
    // behind would change the zone later tests run in.
    ~TimeZoneScope() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set, which differs from being set to an empty text.
    std::optional<std::string> _old;
};

// The library's own statements, run on a private copy of its database.
struct Oracle {
    // Copies the single database file at construction. The tests build the oracle before their
    // reader, so the copy is taken from the package before that reader touches it, and the
    // statements run here cannot change the package.
    explicit Oracle(const fs::path& library) : copy(folder.path() / "oracle.apdb") {
        fs::copy_file(library, copy);
    }
    // Answers -1 when the statement yields no value, so that a missing value can be told from a
    // count of 0.
    std::int64_t integer(std::string_view sql) {
        Database db(copy);
        return db.fetchValue<std::int64_t>(sql).value_or(-1);
    }
    // Keeps "no value" as an empty optional, so the result can be compared directly with an
    // optional field of the summary.
    std::optional<std::string> text(std::string_view sql) {
        Database db(copy);
        return db.fetchValue<std::string>(sql);
    }
    // Runs the statement on a database object opened for this call and copies the column values
    // out, so the result stays usable after the callback and the database object are gone. Rows
    // keep the order the statement gives them, on which the digest checks depend.
    std::vector<std::vector<DatabaseValue>> rows(std::string_view sql,
                                                 const StatementArguments& arguments = {}) {
        Database db(copy);
        std::vector<std::vector<DatabaseValue>> all;
        db.forEachRow(sql, arguments, [&](const Row& row) {
            std::vector<DatabaseValue> values;
            for (int column = 0; column < row.count(); ++column)
                values.push_back(row.get<DatabaseValue>(column));
            // Moving is fine here, since the callback makes a new vector for the next row.
            all.push_back(std::move(values));
        });
        return all;
    }

    // Must stay declared before copy: members are initialised in the order of declaration, and the
    // initialiser of copy asks this folder for its path.
    TestFolder folder;
    fs::path copy;
};

// Writes a stored text as it is and an integer in decimal, so 256 becomes "256". A null, a real or
// a blob becomes "<other>", so callers that expect nulls or reals must handle them before coming
// here.
std::string textOf(const DatabaseValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.storage()))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value.storage()))
        return std::to_string(*integer);
    return "<other>";
}

// Builds the expected digest without the reader's help: the items are joined with "/" between them
// and none at the ends, so {"G1", "101010"} is hashed as "G1/101010". An empty list is hashed as
// the empty text. Order matters, as swapping two different items gives another digest.
std::string sha1OfJoined(const std::vector<std::string>& items) {
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i)
        joined += (i ? "/" : "") + items[i];
    return CatalogSignature::sha1Hex(joined);
}

// GoogleTest makes a new fixture object for each test, so a test gets its own folder and its own
// copy of the library, and nothing a reader does in one test reaches the next.
class ApertureRealLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        capture = testing::catalogLogCapture();
        // Drops messages logged before this test began, which would otherwise be counted by
        // messagesContaining.
        capture->clear();
        package = copyRealLibrary(folder.path());
    }

    // Gives one entry per message that holds the text, however often it occurs in that message, so
    // the size of the result is a number of messages.
    std::vector<std::string> messagesContaining(std::string_view text) const {
        std::vector<std::string> found;
        for (const auto& message : capture->messages())
            if (message.find(text) != std::string::npos)
                found.push_back(message);
        return found;
    }

    TestFolder folder;
    fs::path package;
    std::shared_ptr<MemoryLogDestination> capture;
};

TEST_F(ApertureRealLibrary, LoadOpensTheDatabasesItFindsAndReadsTheOrganisation) {
    // Taken before a reader exists, to be compared at the end with the state after the reader has
    // come and gone.
    const auto before = packagePicture(package);
    {
        // The reader lives in an inner scope so that it is destroyed before the closing
        // comparison, which then covers what happens on closing as well as on reading.
        const auto reader = makeReader(package);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->getCatalogName(), "Test");
        ASSERT_TRUE(reader->Load());
        EXPECT_TRUE(reader->isReadingInPlace());
        EXPECT_TRUE(reader->metadataDatabase());
        // The load above succeeded although neither of these two databases was opened: a missing
        // one does not make Load fail.
        EXPECT_FALSE(reader->imageFileDatabase());
        EXPECT_FALSE(reader->facesDatabase());

        // The map is keyed by uuid and holds the folders of both levels side by side; the nesting
        // shows only in parentUuid.
        const auto folders = reader->loadedOrganizationFolders();
        ASSERT_EQ(folders.size(), 3u);
        const auto& folder1 = folders.at("dmCBXs4sSXaZ8nEJV+AM%A");
        EXPECT_EQ(folder1->name(), "Folder1");
        EXPECT_EQ(folder1->typeOfRoot(), OrganizableRootType::albums);
        EXPECT_EQ(folder1->orderNumber(), 768);
        // Naming std::tuple in the first entry is enough: the list takes its element type from
        // there, and the braces of the second entry are converted to it.
        for (const auto& [uuid, name, order] : {std::tuple{"g90M0P4jQqiZWIHrRTqw3g", "SubFolder1", 256},
                                                {"NtsvmxOMR6WM3nYJy5X3ow", "SubFolder2", 512}}) {
            SCOPED_TRACE(name);
            const auto& sub = folders.at(uuid);
            EXPECT_EQ(sub->name(), name);
            EXPECT_EQ(sub->parentUuid(), "dmCBXs4sSXaZ8nEJV+AM%A");
            // The type of root is set on the top folder alone; a subfolder leaves it unset and is
            // placed through its parent.
            EXPECT_EQ(sub->typeOfRoot(), OrganizableRootType::unset);
            EXPECT_EQ(sub->orderNumber(), order);
        }
        // Looks up a single folder by uuid, which must agree with the map read above.
        EXPECT_EQ(reader->folder("g90M0P4jQqiZWIHrRTqw3g")->name(), "SubFolder1");
        EXPECT_EQ(reader->folderIds().size(), 3u);

        // The three unnamed projects hold nothing and are dropped; the named ones carry fresh order
        // numbers after the largest stored one (1792).
        const auto projects = reader->loadedProjects();
        ASSERT_EQ(projects.size(), 2u);
        EXPECT_EQ(projects.at("gVyaF9l9SC6ykOj2Q3Qhvw")->name(), "Import");
        EXPECT_EQ(projects.at("5gqya268TcaLUBBto3K9Lg")->name(), "Elder Park");
        for (const auto& [uuid, project] : projects) {
            EXPECT_EQ(project->typeOfRoot(), OrganizableRootType::projects) << uuid;
            EXPECT_GT(*project->orderNumber(), 1792) << uuid;
        }

        EXPECT_EQ(reader->keywordManager()->count(), 33u);
        EXPECT_TRUE(reader->loadedFileVolumes().empty());
        EXPECT_TRUE(reader->loadedPlaces().empty());
        EXPECT_FALSE(reader->usesCloud());
    }
    // Compared after the reader is gone, so a file written, changed or left behind up to that
    // point would show, as far as the picture records it.
    EXPECT_EQ(packagePicture(package), before);
}

TEST_F(ApertureRealLibrary, SummaryFiguresAreTheLibrarysOwnStatements) {
    // The last import is stored as wall time without a zone, so the expected instant 06:57:20Z
    // holds only while the process runs in UTC.
    TimeZoneScope zone("UTC");
    const auto before = packagePicture(package);
    // Copied before the reader opens the library, so both start from the same rows.
    Oracle oracle(apdbFolder(package) / "Library.apdb");
    {
        const auto reader = makeReader(package);
        ASSERT_TRUE(reader && reader->Load());
        const CatalogInfo info = reader->getInfo();
        EXPECT_EQ(info.type, CatalogType::Aperture);
        EXPECT_EQ(info.url, package);
        ASSERT_TRUE(info.appVersion);
        EXPECT_EQ(info.appVersion->description(), "9.6.1");
        EXPECT_EQ(info.databaseVersion, "9.6.1");
        EXPECT_TRUE(reader->isAppVersionAtLeast36());

        // Stops the test here if a count is missing, since the lines below dereference both
        // optionals.
        ASSERT_TRUE(info.photoCount && info.videoCount);
        // The three kinds add up to the library's 13 masters: 3 raw, 9 JPEG and 1 other. There are
        // also 13 versions, but that figure comes from a statement of its own.
        EXPECT_EQ(info.photoCount->rawMasterCount, 3);
        EXPECT_EQ(info.photoCount->jpegMasterCount, 9);
        EXPECT_EQ(info.photoCount->otherMasterCount, 1);
        EXPECT_EQ(info.photoCount->dualFormatMasterCount, 0);
        EXPECT_EQ(info.photoCount->versionCount, 13);
        EXPECT_EQ(info.videoCount->totalVideoCount(), 0);
        EXPECT_EQ(info.videoCount->versionCount, 0);
        EXPECT_EQ(info.albumCount, 5);
        EXPECT_EQ(info.catalogUUID, "z0rrkR0cTPyjp%KffPNRNA");
        ASSERT_TRUE(info.startDate && info.endDate && info.lastImportDate && info.lastEditDate);
        EXPECT_EQ(CatalogSignature::iso8601Text(*info.startDate), "2017-06-20T17:18:56.000Z");
        EXPECT_EQ(CatalogSignature::iso8601Text(*info.endDate), "2020-09-19T14:36:26.000Z");
        EXPECT_EQ(CatalogSignature::iso8601Text(*info.lastImportDate), "2023-09-27T06:57:20.000Z");
        // Without a Faces database the two face figures are 0 rather than missing, and the lack of
        // it is logged a single time although two figures depend on it.
        EXPECT_EQ(info.faceCount, 0);
        EXPECT_EQ(info.faceDetectionCount, 0);
        EXPECT_FALSE(info.cloudUsage);
        EXPECT_FALSE(info.hasActiveCloudSynchronization);
        EXPECT_EQ(messagesContaining("Failed to open the Faces.apdb database").size(), 1u);

        // The same figures from the statements themselves (the photo-stream forms: 9.6.1 is past 3.6).
        using Q = ApertureSummaryQueries;
        // Sums the rows into the three kinds the summary knows. Column 1 holds the subtype and
        // column 2 the number of masters. Subtypes other than RAWST and JPGST share one total,
        // which is why the rows are added up and not assigned.
        std::int64_t raw = 0, jpeg = 0, other = 0;
        for (const auto& row : oracle.rows(Q::mastersByTypeAt36)) {
            const auto subtype = textOf(row[1]);
            // std::get throws if the column is not an integer, so a statement whose columns were
            // rearranged fails the test instead of counting wrongly.
            const std::int64_t count = std::get<std::int64_t>(row[2].storage());
            (subtype == "RAWST" ? raw : subtype == "JPGST" ? jpeg : other) += count;
        }
        EXPECT_EQ(info.photoCount->rawMasterCount, raw);
        EXPECT_EQ(info.photoCount->jpegMasterCount, jpeg);
        EXPECT_EQ(info.photoCount->otherMasterCount, other);
        // A pair has two masters that name one another, so the number of masters naming a partner
        // is halved.
        EXPECT_EQ(info.photoCount->dualFormatMasterCount, oracle.integer(Q::alternateMastersAt36) / 2);
        EXPECT_EQ(info.photoCount->versionCount, oracle.integer(Q::photoVersions));
        EXPECT_EQ(info.videoCount->versionCount, oracle.integer(Q::videoVersions));
        EXPECT_EQ(info.albumCount, oracle.integer(Q::albums));
        EXPECT_EQ(info.catalogUUID, oracle.text(Q::databaseUuid));
        // The range spans the masters' image dates, whose versions are all at GMT: their wall clocks are
        // the stored instants.
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        // The statement takes a lower and an upper bound for the date as its arguments. The
        // starting values above give way to the first row; with no rows they would stay as they
        // are and fail the comparison below.
        for (const auto& row : oracle.rows(Q::dateRangeAt36, {capture_dates::earliestSinceReferenceDate,
                                                              capture_dates::pastLatestSinceReferenceDate})) {
            // Column 1 is the zone of the row. The check backs the comparison below: in another
            // zone the wall clock would differ from the stored instant.
            EXPECT_EQ(textOf(row[1]), "GMT");
            first = std::min(first, std::get<std::int64_t>(row[0].storage()));
            last = std::max(last, std::get<std::int64_t>(row[0].storage()));
        }
        // Stored dates count seconds from 2001-01-01T00:00:00Z. The start date,
        // 2017-06-20T17:18:56Z, is 519671936 in that count.
        EXPECT_EQ(info.startDate->timeIntervalSinceReferenceDate(), first);
        EXPECT_EQ(info.endDate->timeIntervalSinceReferenceDate(), last);
        EXPECT_EQ(info.lastEditDate->timeIntervalSinceReferenceDate(), oracle.integer(Q::lastTouch));
        // The newest import group's name is its local wall time (here UTC).
        EXPECT_EQ(oracle.text("select name from RKImportGroup order by modelId desc limit 1"),
                  "2023-09-27 @ 06:57:20 AM");
    }
    EXPECT_EQ(packagePicture(package), before);
}

TEST_F(ApertureRealLibrary, TheLastImportIsLocalWallTime) {
    // Set before the summary is built, because the stored digits are turned into an instant in the
    // zone in force at that moment. The library is the same as in the UTC test and the expected
    // instant lies two hours earlier. The system's zone data must know this name.
    TimeZoneScope zone("Europe/Paris");
    const auto reader = makeReader(package);
    ASSERT_TRUE(reader && reader->Load());
    const auto date = reader->getInfo().lastImportDate;
    ASSERT_TRUE(date);
    // 06:57:20 in Paris summer time is 04:57:20 UTC.
    EXPECT_EQ(CatalogSignature::iso8601Text(*date), "2023-09-27T04:57:20.000Z");
}

TEST_F(ApertureRealLibrary, SignatureDigestsAreOfTheLibrarysRows) {
    // The expected digests below are rebuilt from this copy's rows, item by item. A digest says
    // nothing about where it differs, so when one fails, compare the joined texts and not the
    // hashes.
    Oracle oracle(apdbFolder(package) / "Library.apdb");
    const auto reader = makeReader(package);
    ASSERT_TRUE(reader && reader->Load());
    const auto signature = reader->signature();
    // The signature comes as a shared pointer, which is dereferenced throughout the rest of the
    // test.
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->type(), "Catalog");
    EXPECT_EQ(signature->subtype(), "Aperture");
    EXPECT_EQ(signature->version(), "9.6.1");
    EXPECT_EQ(signature->masterCount(), 13);
    EXPECT_EQ(signature->versionCount(), 13);
    EXPECT_EQ(signature->videoCount(), 0);
    EXPECT_EQ(signature->albumCount(), 5);
    EXPECT_EQ(signature->startDateAsIso8601(), "2017-06-20T17:18:56.000Z");

    using Q = ApertureSignatureQueries;
    std::vector<std::string> imports;
    // Adds two items per import group, in the order the statement returns the groups.
    for (const auto& row : oracle.rows(Q::imports)) {
        imports.push_back(textOf(row[0]));
        imports.push_back(textOf(row[1]));
    }
    EXPECT_EQ(signature->importHash(), sha1OfJoined(imports));

    std::vector<std::string> content;
    for (const auto& row :
         oracle.rows("SELECT uuid, ifnull(recentUserChangeDate, 0), ifnull(versionCount, 0) FROM "
                     "RKAlbum WHERE isMagic=0 AND isInTrash=0 AND isHidden=0 ORDER BY uuid")) {
        content.push_back(textOf(row[0]));
        const auto& date = row[1].storage();
        // The date column can arrive as a real, as an integer, or as the integer 0 that ifnull
        // puts in place of a null. The digest wants a real's text in all three cases, so an
        // integer is widened first: 0 is written "0.0".
        const double seconds = std::holds_alternative<double>(date) ? std::get<double>(date)
                                                                    : double(std::get<std::int64_t>(date));
        content.push_back(realText(seconds));
        content.push_back(textOf(row[2]));
    }
    EXPECT_EQ(signature->albumContentHash(), sha1OfJoined(content));

    std::vector<std::string> meta;
    for (const auto& row : oracle.rows(Q::albumMeta)) {
        // The columns are not taken in the statement's order: column 2, the album's uuid, goes
        // before column 0, its name, giving items such as "A1/One".
        meta.push_back(textOf(row[2]));
        meta.push_back(textOf(row[0]));
    }
    EXPECT_EQ(signature->albumMetaHash(), sha1OfJoined(meta));

    // The two counts and their labels open the list, so this digest has content even for a library
    // without adjustments: "Adjustments Count/0/Masks Count/0".
    std::vector<std::string> adjustments{"Adjustments Count",
                                         std::to_string(oracle.integer(Q::adjustmentCount)), "Masks Count",
                                         std::to_string(oracle.integer(Q::maskCount))};
    for (const auto& row : oracle.rows(Q::adjustments)) {
        adjustments.push_back(textOf(row[1]));
        adjustments.push_back(textOf(row[2]));
        // A null name is tested for here because textOf would write it as "<other>", while the
        // digest uses "Unnamed".
        adjustments.push_back(row[3].isNull() ? "Unnamed" : textOf(row[3]));
    }
    EXPECT_EQ(signature->adjustmentHash(), sha1OfJoined(adjustments));

    std::vector<std::string> masters;
    // At most ten masters enter the digest, those with the highest modelId, highest first. The
    // cast drops the fraction of a second, so 700000000.75 is hashed as "700000000", without the
    // ".0" that realText gives.
    for (const auto& row :
         oracle.rows("SELECT uuid, CAST(fileModificationDate AS INTEGER) FROM RKMaster WHERE "
                     "fileModificationDate IS NOT NULL ORDER BY modelId DESC LIMIT 10")) {
        masters.push_back(textOf(row[0]));
        masters.push_back(textOf(row[1]));
    }
    EXPECT_EQ(signature->masterHash(), sha1OfJoined(masters));

    std::vector<std::string> versions;
    // The change dates come first in this digest. Columns holding null are skipped and add no
    // item, unlike the null sequence number below, which is written "0".
    for (const auto& row : oracle.rows(Q::versionChangeDates))
        for (const auto& value : row)
            if (!value.isNull())
                versions.push_back(realText(std::holds_alternative<double>(value.storage())
                                                ? std::get<double>(value.storage())
                                                : double(std::get<std::int64_t>(value.storage()))));
    for (const auto& row : oracle.rows(Q::versions)) {
        versions.push_back(textOf(row[0]));
        versions.push_back(row[1].isNull() ? "0" : textOf(row[1]));
    }
    EXPECT_EQ(signature->versionHash(), sha1OfJoined(versions));

    // Compares the two pointers, not the contents: a second request must get the very object built
    // by the first.
    EXPECT_EQ(reader->signature(), signature);
}

// The kit's checks of what this reader answers. Its versions are not read yet, so the summary's count
// of them stands alone, the albums name versions the reader does not list, and no image is given the
// keywords its versions carry; any other problem fails.
TEST_F(ApertureRealLibrary, PassesTheConformanceChecksOfWhatItAnswers) {
    testing::ReaderConformance kit;
    // The kit calls this when it wants a reader. A package that gives no reader is passed on as
    // null, and the result of Load is not looked at here, so the kit receives the reader either
    // way.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = makeReader(package);
        if (reader)
            reader->Load();
        return reader;
    };
    // The one problem left is the library's own: the keyword "Maria" is given only to a version
    // hidden from the library (showInLibrary 0), which the reader rightly does not list.
    for (const auto& problem : testing::checkReaderConformance(kit))
        EXPECT_EQ(problem,
                  "[answers] keyword RjzJuDI8TAWq9qUzgyDNfA 'Maria': images refer to it, but keywords() "
                  "gives it to none of them");
}

// Collects the first column into a set, so the statements it is used with need no ORDER BY and a
// repeated uuid counts once.
std::set<std::string> textsOf(const std::vector<std::vector<DatabaseValue>>& rows) {
    std::set<std::string> texts;
    for (const auto& row : rows)
        texts.insert(textOf(row[0]));
    return texts;
}

TEST_F(ApertureRealLibrary, MastersAndTheirMetadataAreTheLibrarysOwn) {
    const auto before = packagePicture(package);
    // The comparisons below use statements written out in the test as well as fixed figures, so a
    // change to a query inside the reader cannot alter both sides at once.
    Oracle oracle(apdbFolder(package) / "Library.apdb");
    {
        const auto reader = makeReader(package, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        ASSERT_TRUE(reader && reader->Load());
        const auto ids = reader->masterIds();
        EXPECT_EQ(ids.size(), 13u);
        // The masters listed are images that are out of the trash, belong to an import group and
        // are not held by the photo stream.
        EXPECT_EQ(ids, textsOf(oracle.rows(
                           "SELECT ma.uuid FROM RKMaster ma WHERE ma.type = 'IMGT' AND "
                           "ma.isInTrash=0 and ImportGroupUuid IS NOT NULL AND ma.streamAssetId IS NULL")));
        // The condition on ma.type also drops versions without a master: the outer join gives them
        // a null type, which does not equal 'IMGT'.
        EXPECT_EQ(reader->versionIds(),
                  textsOf(oracle.rows(
                      "SELECT ve.uuid FROM RKVersion ve LEFT OUTER JOIN RKMaster ma ON ma.modelId = "
                      "ve.masterId WHERE ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1")));
        EXPECT_EQ(reader->versionIds().size(), 13u);

        const auto masters = reader->masters(nullptr);
        ASSERT_EQ(masters.size(), 13u);
        for (const auto& master : masters) {
            // The cast reaches the fields that the Aperture definition has beyond the common one,
            // such as imagePath and modelId. A master of another type gives null and stops the
            // test.
            const auto aperture = std::dynamic_pointer_cast<ApertureMasterDefinition>(master);
            ASSERT_TRUE(aperture);
            SCOPED_TRACE(aperture->uuid());
            EXPECT_EQ(aperture->previewPath(), std::nullopt);
            ASSERT_TRUE(aperture->imagePath);
            // The stored image path is relative to the Masters folder in the package, so the full
            // path has to be put together from the three parts.
            EXPECT_EQ(aperture->masterPath(), (package / "Masters" / *aperture->imagePath).string());
            EXPECT_TRUE(aperture->metadata);
            if (aperture->modelId == 12) {
                EXPECT_EQ(aperture->rotation(), 0);
            }
        }
        // The listing of 13 masters leaves a single issue, naming the image proxies database, and
        // not one issue per master.
        const auto issues = reader->readIssues();
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_NE(issues[0].description.find("ImageProxies.apdb"), std::string::npos);

        // Version 13's properties as the metadata container reads them.
        const auto metadata =
            reader->_buildMetadata(reader->metadataDatabase(), 13, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(metadata->title(), "Can we carry this?");
        EXPECT_EQ(metadata->caption(), "Girls with pumpkins");
        EXPECT_EQ(metadata->creator(), "Alexander Moore");
        EXPECT_EQ(metadata->rights(), "YTC Ltd");
        const IPTC iptc = metadata->iptc(std::nullopt, std::nullopt);
        // The date and the time are stored as separate texts, the time with its offset from UTC.
        // "20180928" and "153549+0000" make 2018-09-28T15:35:49Z, which is 17802 days and 56149
        // seconds after 1970, or 1538148949.
        EXPECT_EQ(iptc.image.dateCreated, aperture_metadata::iptcDateCreated("20180928", "153549+0000"));
        EXPECT_EQ(iptc.image.dateCreated, Date::since1970(1538148949));
        // Aperture's aperture value is the f-number.
        const EXIF exif = metadata->exif();
        ASSERT_TRUE(exif.exposure.aperture);
        EXPECT_GT(*exif.exposure.aperture, 1.0);

        // Photo dates are days, not instants: the 13 masters fall on 9 different days. In the
        // statement below, 978307200 is the number of seconds from 1970 to 2001, which moves the
        // stored date to the Unix epoch; DATE then drops the time, so images of one UTC day
        // collapse into one row.
        EXPECT_EQ(reader->getPhotoDates().size(), 9u);
        EXPECT_EQ(
            reader->getPhotoDates().size(),
            oracle
                .rows(
                    "select julian from (select JULIANDAY(DATE(DATETIME(imageDate + 978307200,'unixepoch'))) "
                    "as julian FROM RKMAster where isInTrash == 0 AND imageDate IS NOT NULL and "
                    "ImportGroupUuid IS NOT NULL) group by julian")
                .size());
        EXPECT_EQ(reader->importSessions().size(), 2u);
        EXPECT_EQ(reader->importSessionsIds().size(), 2u);

        const auto albums = reader->albums();
        EXPECT_EQ(albums.size(), 5u);
        for (const auto& album : albums) {
            SCOPED_TRACE(album->uuid());
            // Counts the album's rows as stored, without asking whether a version is hidden or in
            // the trash. The join goes through modelId, since RKAlbumVersion refers to albums and
            // versions by number and not by uuid.
            const auto members =
                oracle.rows("SELECT ve.uuid FROM RKAlbumVersion av JOIN RKVersion ve ON ve.modelId "
                            "= av.versionId JOIN RKAlbum al ON al.modelId = av.albumId WHERE "
                            "al.uuid = '" +
                            album->uuid() + "' ORDER BY av.modelId");
            const auto aperture = std::dynamic_pointer_cast<ApertureAlbumDefinition>(album);
            ASSERT_TRUE(aperture->_versionUuids);
            EXPECT_EQ(aperture->_versionUuids->size(), members.size());
        }
        EXPECT_EQ(reader->keywordManager()->count(), 33u);
        // A stack has a row for each of its contents, hence the distinct: the number of stacks is
        // the number of different stack uuids.
        EXPECT_EQ(reader->stacks().size(),
                  oracle.rows("select distinct stackUuid from RKStackContent").size());
    }
    EXPECT_EQ(packagePicture(package), before);
}

} // namespace
} // namespace quor

// The ZIMAGE row of a master or video: every column for each kind of file, the sidecar indexes per
// import date, the capture date as the photographer's wall clock whatever this machine's zone, the
// fraction and GPS texts.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImageRows.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quor {
namespace {

using namespace capture_one_rows;
namespace capture_one_text = quor::capture_one_text;
using testing::CaptureOneStepTask;
using testing::ScopedTimeZone;
using testing::SourceMaster;
using testing::SourceSession;
using testing::SourceVersion;
using testing::SourceVideo;

// Covers the sign, the early stop, the whole numbers and the values that have no fraction. The
// result is a numerator and denominator pair with the sign on the numerator, so -0.7 gives -7 and
// 10.
TEST(CaptureOneApproximateFraction, continuedFractionsStopWhereTheyShould) {
    struct Case {
        double value;
        std::pair<std::int64_t, std::int64_t> expected;
    };
    // -0.3333333 is about 3.3e-8 away from -1/3 and still counts as -1/3, and 5e-7 is close enough
    // to zero to give 0/1. NaN also gives 0/1. Infinity and -1e19, which lies beyond the 64-bit
    // integer range of about 9.22e18, give 0/0, so a caller can tell them from a real zero.
    const Case cases[] = {
        {-0.3333333, {-1, 3}}, {-1.0 / 3.0, {-1, 3}},  {0.7, {7, 10}},
        {0, {0, 1}},           {5e-7, {0, 1}},         {2, {2, 1}},
        {-2, {-2, 1}},         {0.5, {1, 2}},          {1.0 / 3.0, {1, 3}},
        {-0.7, {-7, 10}},      {std::nan(""), {0, 1}}, {std::numeric_limits<double>::infinity(), {0, 0}},
        {-1e19, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(approximateFraction(c.value), c.expected) << c.value;
    // A value no short fraction matches ends within the step cap, with terms that did not overflow.
    const auto [n, d] = approximateFraction(3.141592653589793, 0);
    // Overflowing terms could turn the denominator zero or negative, so its sign is checked before
    // the quotient is compared.
    EXPECT_GT(d, 0);
    // With a tolerance of 0 the expansion can't stop early on an approximation such as 22/7, so
    // the last terms must come within 1e-12 of the value.
    EXPECT_NEAR(static_cast<double>(n) / static_cast<double>(d), 3.141592653589793, 1e-12);
}

// Degrees stay whole and the rest becomes minutes with six decimals: 0.85664 * 60 = 51.3984, hence
// "48,51.398400N". The longitude is stored as -2.29, but its text has no minus sign, because the
// letter of the reference carries the hemisphere: 0.29 * 60 = 17.4, hence "2,17.400000W".
TEST(CaptureOneGPSTexts, degreesAndMinutesWithTheHemisphere) {
    EXIF exif;
    exif.gps._latitude = 48.85664;
    exif.gps._latitudeRef = ExifLatitudeRef::N;
    exif.gps._longitude = -2.29;
    exif.gps._longitudeRef = ExifLongitudeRef::W;
    EXPECT_EQ(latitudeText(exif), "48,51.398400N");
    EXPECT_EQ(longitudeText(exif), "2,17.400000W");
    // The number alone doesn't say which hemisphere it lies in, so without the reference there is
    // no text at all, even though the latitude is still set.
    exif.gps._latitudeRef.reset();
    EXPECT_EQ(latitudeText(exif), std::nullopt);
}

// 2021-05-03 12:00:00 UTC.
constexpr double noonMay3 = 1620043200.0;

// Each test builds source doubles, passes them through write(), and reads the resulting ZIMAGE
// rows back with SQL. Because write() runs one task per photo against the same database and
// context, numbering and counts have to carry over from one task to the next.
class CaptureOneImageRows : public testing::CaptureOneWriterFixture {
protected:
    void SetUp() override {
        CaptureOneWriterFixture::SetUp();
        log = quor::testing::catalogLogCapture();
        log->clear();
    }

    // Writes the image of `photo` in a task of its own (after its folder's path location); the
    // image's Z_PK, or 0 when the step failed.
    std::int64_t write(const CatalogObject& photo, const SourceSession* session = nullptr,
                       ConversionCoordinator* by = nullptr) {
        // Set from inside the step; it keeps the value 0 when getAndInsertImage gives no image,
        // which is what the failure tests compare with.
        std::int64_t key = 0;
        CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext& co, GenericEntityGenerator& g,
                                    TaskFilings& filings, ConversionCoordinator& c) {
            // The location entity is named after the photo's uuid, so photos don't share one. Its
            // row is inserted before the image because getAndInsertImage receives the location as
            // an argument.
            const auto location = g.createEntity("/Pictures/" + photo.uuid(), "ZPATHLOCATION");
            db.execute(
                "INSERT INTO ZPATHLOCATION (Z_ENT, Z_PK, ZMACROOT, ZRELATIVEPATH, ZISRELATIVE, ZVOLUME) "
                "VALUES (38, ?, '/', 'Pictures', 0, '/')",
                {location->id_local});
            const auto image = getAndInsertImage(db, photo, c, co, *location, g, session, filings);
            if (image)
                key = image->id_local;
            // A missing image makes the step report failure, and the task then takes back what the
            // step had registered; the "clash" case below relies on this.
            return image.has_value();
        });
        // A test that needs its own reader passes the coordinator built on it; the others use the
        // fixture's.
        run(task, *context, by ? *by : coordinator);
        return key;
    }
    // SELECT * returns the columns in table order, so the expected strings depend on the position
    // of every column in ZIMAGE. A key of 0 from a failed write finds no row and gives "none",
    // which shows up clearly in a mismatch.
    std::string imageRow(std::int64_t key) {
        const auto found = rows("SELECT * FROM ZIMAGE WHERE Z_PK = " + std::to_string(key));
        return found.empty() ? "none" : found.front();
    }

    std::shared_ptr<MemoryLogDestination> log;
};

// Fills nearly every field the image row can take from a master, with values chosen to be
// recognizable in the row. The uuid is fixed, so writing two of these in one test addresses the
// same image.
std::shared_ptr<SourceMaster> rawMaster() {
    auto master = std::make_shared<SourceMaster>("RAW-1", "IMG_0001.CR2", "RAW");
    master->_isTrulyRaw = true;
    // The fractional width shows the conversion to a whole number: the row holds 6000, so the
    // value is cut off and not rounded to 6001.
    master->_fileWidth = 6000.7;
    master->_fileHeight = 4000;
    master->_captureDate = Date::since1970(noonMay3);
    master->metadata = quor::testing::metadataRecord([](MetaContainer& container) {
        container.creator = "Ana";
        EXIF exif;
        exif.photo.model = "Unlisted X1";
        exif.photo.make = "Canon";
        exif.photo.lens = "EF 50mm";
        exif.photo.software = "1.0";
        exif.photo.serialNumber = "123";
        exif.photo.focalLength = 50;
        exif.photo.colorSpace = EXIFColorSpace::sRGB;
        // The enum values reach the row as their EXIF numbers: aperture priority as 3, metering
        // mode Other as 255 and auto bracket as 2.
        exif.exposure.exposureProgram = EXIFExposureProgram::AperturePriority;
        exif.exposure.meteringMode = EXIFMeteringMode::Other;
        exif.exposure.whiteBalance = EXIFWhiteBalance::Manual;
        exif.exposure.exposureMode = EXIFExposureMode::AutoBracket;
        // Stored as text after passing through the fraction approximation: this value appears in
        // the row as "-1/3", and the JPEG's 0.7 as "7/10".
        exif.exposure.exposureBiasValue = -0.3333333;
        exif.exposure.aperture = 2.8;
        exif.exposure.exposureTime = 0.004;
        exif.exposure.ISO = 400;
        // 0x19 is 25 in the row. Its bits say that the flash fired (1) in automatic mode (8 + 16),
        // so the value must survive the round trip through ExifFlash unchanged.
        exif.flash = EXIF::ExifFlash::fromExifValue(0x19);
        exif.image.pixelWidth = 6000;
        exif.gps._latitude = 48.85664;
        exif.gps._latitudeRef = ExifLatitudeRef::N;
        exif.gps._longitude = 2.29;
        exif.gps._longitudeRef = ExifLongitudeRef::E;
        exif.gps.altitude = 35.25;
        container.exif = exif;
    });
    return master;
}

// Writes four kinds of file in a fixed order, because the keys 1 to 4 in the expected rows follow
// from it. The columns a kind has no value for must be NULL or the stated default, so the rows
// also pin down what is left out.
TEST_P(CaptureOneImageRows, everyColumnOfARawAJpegAPdfAndAVideo) {
    // The expected capture seconds contain no offset, so a writer that applied the machine's zone
    // would be wrong by 7200 seconds here.
    const ScopedTimeZone zone("Etc/GMT-2"); // two hours east of UTC
    const auto raw = rawMaster();
    auto jpeg = std::make_shared<SourceMaster>("JPG-1", "beach.jpeg", "JPEG");
    jpeg->metadata = quor::testing::metadataRecord([](MetaContainer& container) {
        EXIF exif;
        exif.photo.model = "iPhone 12 Pro";
        exif.photo.make = "Apple";
        exif.exposure.exposureBiasValue = 0.7;
        container.exif = exif;
    });
    auto pdf = std::make_shared<SourceMaster>("PDF-1", "scan.pdf", "PDF");
    pdf->_captureDate = Date::since1970(noonMay3);
    SourceVideo video("VID-1");
    video._videoPath = "/Videos/clip.mov";
    video._fileSize = 1234;
    video._fileWidth = 1920;
    video._fileHeight = 1080;
    video._captureDate = Date::since1970(noonMay3 + 60);

    // One hour after the capture, so that import and capture seconds can't be mixed up without the
    // row showing it: 1620046800 against 1620043200.
    const SourceSession session("S1", Date::since1970(noonMay3 + 3600));
    // The wall clock, as the entity gives it, whatever this machine's zone.
    const auto local = std::to_string(static_cast<std::int64_t>(noonMay3)) + ".0";
    // SQLite gives these seconds back as a real number, hence the ".0" added to the whole number.
    const auto imported = std::to_string(static_cast<std::int64_t>(noonMay3 + 3600)) + ".0";
    // The session supplies two columns, the import seconds and the sidecar path. The path is made
    // of the import day, an index that starts at 0 and the file name.
    EXPECT_EQ(
        imageRow(write(*raw, &session)),
        "12|1|Ana|RAW-1|0|NULL|NULL|NULL|NULL|" + imported +
            "|2021/05/03/0/IMG_0001.CR2|NULL|IMG_0001|0|1|IMG_0001.CR2|17|0|6000|4000|NULL|50.0|3|25|1|255|"
            "-1/3|RAW|NULL|--|2.8|0.004|2|" +
            local +
            "|1.0|123|NULL|Unlisted X1|Canon|NULL|EF 50mm|0|6.0|6.0|NULL|400|NULL|NULL|NULL|NULL|35.250|"
            "48,51.398400N|2,17.400000E|NULL|NULL|NULL");
    // Without a session both the import date and the sidecar path are NULL, and without a capture
    // date that column is NULL too. The flash column is 0 here because there is an EXIF record
    // without a flash value; the PDF, which has no metadata, gets NULL in the same place.
    EXPECT_EQ(imageRow(write(*jpeg)),
              "12|2|NULL|JPG-1|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|beach|0|2|beach.jpeg|19|"
              "0|0|0|NULL|NULL|NULL|0|NULL|NULL|7/10|JPEG|NULL|--|NULL|NULL|NULL|NULL|NULL|"
              "NULL|NULL|iPhone 12 Pro|Apple|NULL|NULL|0|1.44|1.44|NULL|NULL|NULL|NULL|NULL|"
              "NULL|NULL|NULL|NULL|NULL|NULL|NULL");
    // A kind of file without a format of its own in the row: the format text is "unset" and the
    // number that is 17 for the raw and 19 for the JPEG is NULL.
    EXPECT_EQ(imageRow(write(*pdf)),
              "12|3|NULL|PDF-1|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|scan|0|3|scan.pdf|NULL|0|0|"
              "0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|unset|NULL|--|NULL|NULL|NULL|" +
                  local +
                  "|NULL|NULL|NULL|NULL|NULL|NULL|NULL|0|1.0|1.0|NULL|NULL|NULL|NULL|NULL|"
                  "NULL|NULL|NULL|NULL|NULL|NULL|NULL");
    // The video takes its file name from the last part of the path, "clip.mov", and its display
    // name from the same without the extension. It has "MOVIE" as format, and NULL where the other
    // kinds have "--".
    EXPECT_EQ(
        imageRow(write(video)),
        "12|4|NULL|VID-1|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|clip|0|4|clip.mov|6|0|1920|1080|NULL|NULL|NULL|"
        "NULL|NULL|NULL|NULL|MOVIE|NULL|NULL|NULL|NULL|NULL|" +
            std::to_string(static_cast<std::int64_t>(noonMay3 + 60)) +
            ".0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|1234|1.0|1.0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL");
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// The capture seconds count the photographer's wall clock (the entity's date read in UTC), on a
// machine of any zone, also in its own spring-forward gap; the import seconds count the instant.
TEST_P(CaptureOneImageRows, captureSecondsAreTheWallClockInEveryZoneAndImportSecondsTheInstant) {
    // 2019-03-10T02:30:00, inside New York's spring-forward gap.
    constexpr double inTheGap = 1552185000.0;
    // One zone without an offset, one ahead of UTC and two behind it, so an offset applied in
    // either direction changes the result.
    const char* zones[] = {"UTC", "Asia/Tokyo", "America/New_York", "Pacific/Honolulu"};
    int n = 0;
    for (const char* name : zones)
        for (const double wallClock : {noonMay3, inTheGap}) {
            // Declared inside the loop so that it covers both the write and the read back, and
            // ends before the next zone is set.
            const ScopedTimeZone zone(name);
            // Every case needs its own uuid: a repeated one would return the image already
            // written, and the later zones would test nothing.
            auto master = std::make_shared<SourceMaster>("M" + std::to_string(++n), "a.jpg", "JPEG");
            master->_captureDate = Date::since1970(wallClock);
            const SourceSession session("S" + std::to_string(n), Date::since1970(noonMay3));
            const auto key = write(*master, &session);
            // The expected text doesn't mention the zone, so all eight combinations must give the
            // same seconds for the same input. In New York the clocks jump from 2:00 to 3:00 that
            // day; converting 2:30 through local time would move it.
            EXPECT_EQ(rows("SELECT ZEXP_DATE, ZIMPORTDATE FROM ZIMAGE WHERE Z_PK = " + std::to_string(key)),
                      std::vector<std::string>{capture_one_text::doubleText(wallClock) + "|" +
                                               capture_one_text::doubleText(noonMay3)})
                << name;
        }
}

// The index belongs to the import date and not to the session: S1 and S2 share a date, so their
// photos count on together as 0, 1, 2, even though they alternate between the two sessions.
TEST_P(CaptureOneImageRows, sidecarIndexesCountThePhotosOfEachImportDate) {
    const ScopedTimeZone zone("UTC");
    // The third session lies 86400 seconds, one day, later, which gives a new folder and an index
    // that starts again at 0.
    const SourceSession first("S1", Date::since1970(noonMay3)), again("S2", Date::since1970(noonMay3)),
        other("S3", Date::since1970(noonMay3 + 86400)), undated("S4", std::nullopt);
    // E has a session without a date and F has no session. Both must end without a sidecar path
    // and without an import date, and neither may use up an index.
    const std::pair<const char*, const SourceSession*> photos[] = {{"A.CR2", &first},   {"B.CR2", &again},
                                                                   {"C.CR2", &first},   {"D.CR2", &other},
                                                                   {"E.CR2", &undated}, {"F.CR2", nullptr}};
    for (const auto& [name, session] : photos)
        write(SourceMaster(name, name, "RAW"), session);
    EXPECT_EQ(column("SELECT ZSIDECARPATH FROM ZIMAGE ORDER BY Z_PK"),
              (std::vector<std::string>{"2021/05/03/0/A.CR2", "2021/05/03/1/B.CR2", "2021/05/03/2/C.CR2",
                                        "2021/05/04/0/D.CR2", "NULL", "NULL"}));
    EXPECT_EQ(column("SELECT ZIMPORTDATE IS NULL FROM ZIMAGE ORDER BY Z_PK"),
              (std::vector<std::string>{"0", "0", "0", "0", "1", "1"}));
}

// The image's date is the time the run decided for its photo, as every writer writes it: its own
// version's date (the first the reader lists, not the latest), else the master's own (a master whose
// versions carry no date keeps its own, as one the reader lists no versions of).
TEST_P(CaptureOneImageRows, theDateOfTheVersionTheLibraryShowsWinsWhenTheReaderListsVersions) {
    const ScopedTimeZone zone("UTC");
    auto reader = std::make_shared<testing::FakeFullReader>();
    auto master = std::make_shared<SourceMaster>("M1", "a.jpg", "JPEG");
    master->_captureDate = Date::since1970(noonMay3 - 1000);
    auto older = std::make_shared<SourceVersion>("V1", "M1"),
         newer = std::make_shared<SourceVersion>("V2", "M1");
    older->_captureDate = Date::since1970(noonMay3);
    newer->_captureDate = Date::since1970(noonMay3 + 50);
    reader->_masters.push_back(master);
    reader->_versions = {older, newer};
    // Listed among the reader's masters, but no version refers to it, so its own date has to
    // remain.
    auto lonely = std::make_shared<SourceMaster>("M2", "b.jpg", "JPEG");
    lonely->_captureDate = Date::since1970(noonMay3);
    reader->_masters.push_back(lonely);
    // Left out of the reader's master list and marked as a master whose versions are not listed;
    // the writer must fall back on the date of the object it is given.
    auto unlisted = std::make_shared<SourceMaster>("M3", "c.jpg", "JPEG");
    unlisted->_captureDate = Date::since1970(noonMay3);
    reader->mastersWithoutVersionList.insert("M3");
    const auto by = ConversionCoordinator::make(reader, nullptr);
    // The decisions below are made from the source that is read here, so the test stops if reading
    // fails.
    ASSERT_TRUE(testing::readSource(by));
    // The run decides each photo's time in the writer's order, before any task.
    by->setWritten(WrittenPhotos::decide(
        by->source(), CaptureOneCatalogCreatorOptions::make("Out", GetParam(), "/tmp"), {}));

    const auto listed = write(*master, nullptr, by.get());
    const auto empty = write(*lonely, nullptr, by.get());
    const auto own = write(*unlisted, nullptr, by.get());
    // A write that failed would have returned 0 and left a row out, so the comparison of three
    // entries also proves that all three images were written.
    EXPECT_EQ(column("SELECT ZEXP_DATE FROM ZIMAGE WHERE Z_PK IN (" + std::to_string(listed) + "," +
                     std::to_string(empty) + "," + std::to_string(own) + ") ORDER BY Z_PK"),
              (std::vector<std::string>{capture_one_text::doubleText(noonMay3),
                                        capture_one_text::doubleText(noonMay3),
                                        capture_one_text::doubleText(noonMay3)}));
}

// The second write runs in a new task and finds the image through its uuid, so the key is the same
// and the row count stays at 1.
TEST_P(CaptureOneImageRows, aSecondCallWritesNothingAndABadNameOrInsertFailsWithoutLeftovers) {
    const auto raw = rawMaster();
    const auto key = write(*raw);
    EXPECT_EQ(write(*raw, nullptr), key);
    EXPECT_EQ(count("ZIMAGE WHERE ZIMAGEUUID = 'RAW-1'"), 1);

    // None of these can be the name of a file in a folder: nothing, the folder itself, its parent,
    // and a name with a path separator. The uuid includes the name, so each attempt is a different
    // image.
    for (const char* name : {"", ".", "..", "a/b.jpg"}) {
        EXPECT_EQ(write(SourceMaster(std::string("bad") + name, name, "JPEG")), 0) << name;
    }
    EXPECT_EQ(write(SourceMaster("nameless", "", "JPEG")), 0);
    // A row whose key is taken fails the insert; the image identity goes back with the task.
    execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (12, " +
            std::to_string(*generator().lastId("ZIMAGE") + 1) + ")");
    EXPECT_EQ(write(SourceMaster("clash", "c.jpg", "JPEG")), 0);
    // A leftover identity would tie this uuid to a key whose row belongs to something else.
    EXPECT_EQ(generator().entity("clash", std::string("ZIMAGE")), std::nullopt);
    EXPECT_EQ(count("ZIMAGE WHERE ZIMAGEUUID = 'clash'"), 0);
}

// The expected rows are the same literals for both library versions, so a difference between the
// two schemas in these columns would fail one of the runs.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneImageRows,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

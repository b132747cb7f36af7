// The Capture One metadata record: its answers and descriptions, the IPTC and EXIF values it gives
// the metadata container, the XMP packet a container of it writes, and the two builders that fill it
// from catalog rows.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOnePhotoMetadata.h"
#include "catalog-library/Metadata/ImagePropertiesMetadata.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>

namespace quor {
namespace {

namespace keys = capture_one_metadata_keys;
using Strings = CaptureOnePhotoMetadata::StringData;
using Numbers = CaptureOnePhotoMetadata::NumberData;

// Builds a record from just the parts a test cares about. The fourth constructor argument, the
// other texts, is passed as a present but empty dictionary, so debug output shows it as `[:]`,
// while a part passed as nullopt is absent and prints as `-`. Capture date and rating stay absent
// unless given.
std::shared_ptr<CaptureOnePhotoMetadata> record(std::optional<Strings> exifTexts,
                                                std::optional<Numbers> exifNumbers,
                                                std::optional<IPTCStringData> iptc,
                                                std::optional<Date> captureDate = std::nullopt,
                                                std::optional<std::int64_t> rating = std::nullopt) {
    return std::make_shared<CaptureOnePhotoMetadata>(std::move(exifTexts), std::move(exifNumbers),
                                                     std::move(iptc), Strings{}, captureDate, rating);
}

// The id also makes the second constructor argument, so id 1 gives "k1" and keywords with
// different ids stay distinct. The name is optional because a keyword without one is a case the
// IPTC tests cover.
CatalogKeyword keyword(std::int64_t id, std::optional<std::string> name) {
    return CatalogKeyword(id, "k" + std::to_string(id), std::move(name), std::nullopt, std::nullopt, false,
                          std::nullopt);
}

// Gives the expected dates in the time zone of the machine that runs the tests, because mktime
// reads its fields as local time. The tm structure counts years from 1900 and months from 0, hence
// the two subtractions. The value -1 for tm_isdst lets the library work out whether summer time
// applies on that day; a fixed 0 could shift the result by an hour.
Date localMidnight(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1;
    return Date::since1970(static_cast<double>(std::mktime(&local)));
}

TEST(CaptureOnePhotoMetadata, answersAndDescriptions) {
    const auto empty = record(std::nullopt, std::nullopt, IPTCStringData{});
    // The description fills each gap with a placeholder and shows a missing rating as 0, yet
    // rating() itself stays absent. Callers that must tell "unrated" from "zero" therefore need
    // the accessor, not the text.
    EXPECT_EQ(empty->description(),
              "📸 CaptureOne Metadata (Caption: Untitled), Date: No Date, Creator: Unspecified, "
              "Copyright: Unspecified, Terms: Unspecified, Rating: 0");
    EXPECT_EQ(empty->rating(), std::nullopt);
    EXPECT_EQ(empty->favorite(), std::nullopt);
    EXPECT_EQ(empty->title(), std::nullopt);

    const auto full =
        record(Strings{{std::string(kCGImagePropertyTIFFModel), "X100"}}, Numbers{{"ISOSpeed", 200}},
               IPTCStringData{{std::string(kCGImagePropertyIPTCCaptionAbstract), "Sea"},
                              {std::string(kCGImagePropertyIPTCObjectName), "Title"},
                              {std::string(kCGImagePropertyIPTCByline), "Ann"},
                              {std::string(kCGImagePropertyIPTCCopyrightNotice), "(c) Ann"},
                              {std::string(kCGImagePropertyIPTCRightsUsageTerms), "None"}},
               Date::since1970(1577934245.678), 4);
    EXPECT_EQ(full->title(), "Title");
    EXPECT_EQ(full->caption(), "Sea");
    EXPECT_EQ(full->creator(), "Ann");
    EXPECT_EQ(full->rights(), "(c) Ann");
    EXPECT_EQ(full->usageTerms(), "None");
    EXPECT_EQ(full->rating(), 4);
    // The date is written in UTC with milliseconds, independent of the local zone: 1577934245.678
    // seconds is one day, 3 hours, 4 minutes and 5.678 seconds after the start of 2020.
    EXPECT_EQ(full->description(),
              "📸 CaptureOne Metadata (Caption: Sea), Date: 2020-01-02T03:04:05.678Z, Creator: "
              "Ann, Copyright: (c) Ann, Terms: None, Rating: 4");
    const std::string debug = full->debugDescription();
    // rfind with position 0 can match just at the start, so this checks that the debug text begins
    // with the whole description followed by the IPTC dictionary. The five IPTC entries themselves
    // are left unchecked here.
    EXPECT_EQ(debug.rfind(full->description() + " \n iptcStringData: [", 0), 0u) << debug;
    EXPECT_NE(debug.find("exifStringData: [\"Model\": \"X100\"]\n"), std::string::npos) << debug;
    // The number 200 prints as 200.0, since the dictionary holds doubles.
    EXPECT_NE(debug.find("exifNumberData: [\"ISOSpeed\": 200.0]\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("otherStringData: [:]\n"), std::string::npos) << debug;
    EXPECT_NE(empty->debugDescription().find("exifStringData: -\n"), std::string::npos);
}

// The keywords text fills whichever category field is still missing. With "Travel" as category it
// is split into the other categories, "sea" and "sun"; with no category the whole text "sea, sun"
// becomes the category, unsplit, and the other categories stay absent. A supplemental text takes
// precedence over it, so "a,b" gives "a" and "b".
TEST(CaptureOnePhotoMetadata, categoriesComeFromTheKeywordsFieldWhereTheCatalogGivesNone) {
    const std::string category(kCGImagePropertyIPTCCategory), keywords(kCGImagePropertyIPTCKeywords),
        supplemental(kCGImagePropertyIPTCSupplementalCategory);
    using Texts = std::vector<std::string>;
    const struct {
        IPTCStringData iptc;
        std::optional<std::string> category;
        std::optional<Texts> otherCategories;
    } cases[] = {
        {{{category, "Travel"}, {keywords, "sea, sun"}}, "Travel", Texts{"sea", "sun"}},
        {{{keywords, "sea, sun"}}, "sea, sun", std::nullopt},
        {{{category, "Travel"}, {keywords, "sea, sun"}, {supplemental, "a,b"}}, "Travel", Texts{"a", "b"}},
        {{}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both arguments, the keywords and the face names, are left out, so what appears in the
        // content comes from the record's own dictionary.
        const auto iptc = record(std::nullopt, std::nullopt, c.iptc)->iptc(std::nullopt, std::nullopt);
        EXPECT_EQ(iptc.content.category, c.category);
        EXPECT_EQ(iptc.content.otherCategories, c.otherCategories);
        EXPECT_EQ(iptc.content.keywords, std::nullopt) << "keywords come from the argument only";
    }
}

// List fields are split at commas, trimmed, and stripped of empty parts: " Ann , Bo,," gives "Ann"
// and "Bo". A part such as "ABC||economy" then keeps what stands before the bars. The credit line
// is a list too, but its "A||B" must survive whole.
TEST(CaptureOnePhotoMetadata, listsDropTheLabelAfterTwoBarsExceptTheCreditLine) {
    const auto iptc =
        record(std::nullopt, std::nullopt,
               IPTCStringData{{std::string(kCGImagePropertyIPTCSubjectReference), "ABC||economy, DEF||sport"},
                              {std::string(kCGImagePropertyIPTCCredit), "A||B"},
                              {std::string(kCGImagePropertyIPTCByline), " Ann , Bo,,"},
                              {std::string(keys::contactCreatorsTitle), "Editor"},
                              {std::string(kCGImagePropertyIPTCContactInfoEmails), "a@b.c"}})
            ->iptc(Keywords{keyword(1, std::string("zebra")), keyword(2, std::nullopt),
                            keyword(3, std::string("apple"))},
                   FaceNames{"Zoe", "Adam"});
    using Texts = std::vector<std::string>;
    EXPECT_EQ(iptc.content.subjectCode, (Texts{"ABC", "DEF"}));
    EXPECT_EQ(iptc.status.creditLine, (Texts{"A||B"}));
    EXPECT_EQ(iptc.contact.creator, (Texts{"Ann", "Bo"}));
    EXPECT_EQ(iptc.contact.jobTitle, "Editor");
    EXPECT_EQ(iptc.contact.email, "a@b.c");
    // Keyword 2 has no name and is left out rather than giving an empty entry. Names come out in
    // alphabetical order although they were passed as zebra, apple and Zoe, Adam, which keeps the
    // written metadata stable.
    EXPECT_EQ(iptc.content.keywords, (Texts{"apple", "zebra"}));
    EXPECT_EQ(iptc.content.faces, (Texts{"Adam", "Zoe"}));
}

// The presence of the date key decides the source, not whether its text can be read. A text that
// is present but invalid gives no date at all, and the capture date stands in just where the key
// is missing, be it from a filled dictionary, an empty one or an absent one.
TEST(CaptureOnePhotoMetadata, dateCreatedIsEightDigitsAtLocalMidnightElseTheCaptureDate) {
    const Date captured = Date::since1970(1600000000);
    const std::string key(kCGImagePropertyIPTCDateCreated);
    // The rejected texts each break a different rule: dashes, a 29 February in a year that is not
    // a leap year, a month 13, seven digits, and eight characters of which one is a sign. The last
    // one matters because an ordinary integer parser would accept the plus. 29 February 2024 is a
    // real day and must pass.
    const struct {
        std::optional<IPTCStringData> iptc;
        std::optional<Date> expected;
    } cases[] = {
        {IPTCStringData{{key, "20210304"}}, localMidnight(2021, 3, 4)},
        {IPTCStringData{{key, "20240229"}}, localMidnight(2024, 2, 29)},
        {IPTCStringData{{key, "2021-03-04"}}, std::nullopt},
        {IPTCStringData{{key, "20230229"}}, std::nullopt},
        {IPTCStringData{{key, "20211304"}}, std::nullopt},
        {IPTCStringData{{key, "2021030"}}, std::nullopt},
        {IPTCStringData{{key, "+2021030"}}, std::nullopt},
        {IPTCStringData{{std::string(kCGImagePropertyIPTCCity), "Paris"}}, captured},
        {IPTCStringData{}, captured},
        {std::nullopt, captured},
    };
    for (const auto& c : cases) {
        const auto iptc =
            record(std::nullopt, std::nullopt, c.iptc, captured)->iptc(std::nullopt, std::nullopt);
        EXPECT_EQ(iptc.image.dateCreated, c.expected);
    }
}

// One record with nearly every EXIF field filled, to pin which key feeds which field and how the
// raw value is converted. Texts and numbers sit in separate dictionaries, and a field such as the
// model is looked up among the texts, the pixel size among the numbers.
TEST(CaptureOnePhotoMetadata, exifFromTheTwoDictionaries) {
    const auto exif = record(Strings{{std::string(kCGImagePropertyTIFFModel), "D850"},
                                     {std::string(kCGImagePropertyTIFFMake), "Nikon"},
                                     {std::string(keys::kCGImagePropertyExifAuxSerialNumber), "123"},
                                     {std::string(keys::CameraSerialNumber), "456"},
                                     {std::string(keys::kCGImagePropertyCIFFLensModel), "50mm"},
                                     {std::string(kCGImagePropertyExifColorSpace), "sRGB IEC61966-2.1"},
                                     {std::string(kCGImagePropertyExifCameraOwnerName), "Ann"},
                                     {std::string(keys::CameraDisplayName), "Nikon D850"},
                                     {std::string(kCGImagePropertyGPSLatitude), "48,51.5N"},
                                     {std::string(kCGImagePropertyGPSLongitude), "2,17.4E"}},
                             Numbers{{std::string(kCGImagePropertyPixelWidth), 6000.9},
                                     {std::string(kCGImagePropertyPixelHeight), 4000},
                                     {std::string(kCGImagePropertyOrientation), 90},
                                     {std::string(keys::kCGImagePropertyExifISOSpeed), 400.7},
                                     {std::string(kCGImagePropertyExifShutterSpeedValue), 0.004},
                                     {std::string(kCGImagePropertyExifApertureValue), 2.8},
                                     {std::string(kCGImagePropertyExifExposureBiasValue), -1.0 / 3},
                                     {std::string(keys::kCGImagePropertyExifAuxFlashCompensation), 1},
                                     {std::string(kCGImagePropertyExifMeteringMode), 255},
                                     {std::string(kCGImagePropertyExifWhiteBalance), 2},
                                     {std::string(kCGImagePropertyExifExposureProgram), 3},
                                     {std::string(kCGImagePropertyExifFlash), 25},
                                     {std::string(kCGImagePropertyGPSAltitude), 35},
                                     {std::string(kCGImagePropertyGPSImgDirection), 370.5}},
                             std::nullopt, Date::since1970(1600000000))
                          ->exif();
    EXPECT_EQ(exif._captureDate, Date::since1970(1600000000));
    // Whole-number fields cut off the fraction instead of rounding: 6000.9 becomes 6000 and,
    // further down, an ISO of 400.7 becomes 400.
    EXPECT_EQ(exif.image.pixelWidth, 6000);
    EXPECT_EQ(exif.image.pixelHeight, 4000);
    EXPECT_EQ(exif.image.orientation, std::nullopt) << "the stored rotation never becomes an orientation";
    EXPECT_EQ(exif.photo.model, "D850");
    EXPECT_EQ(exif.photo.make, "Nikon");
    // Two serial number keys are present, and the one under CameraSerialNumber wins over the
    // auxiliary EXIF one with "123".
    EXPECT_EQ(exif.photo.serialNumber, "456");
    EXPECT_EQ(exif.photo.lens, "50mm");
    EXPECT_EQ(exif.photo.colorSpace, EXIFColorSpace::sRGB);
    EXPECT_EQ(exif.exposure.ISO, 400);
    // The stored shutter value is taken directly as seconds and the aperture as the f-number.
    // Neither goes through the logarithmic units that the EXIF standard defines for tags of these
    // names, so 0.004 stays 0.004 and 2.8 stays 2.8.
    EXPECT_EQ(exif.exposure.exposureTime, 0.004);
    EXPECT_EQ(exif.exposure.aperture, 2.8);
    EXPECT_EQ(exif.exposure.exposureBiasValue, -1.0 / 3);
    EXPECT_EQ(exif.exposure.meteringMode, EXIFMeteringMode::Other);
    // The stored 2 has no matching white balance, as EXIF defines 0 for automatic and 1 for
    // manual, so the field stays absent instead of getting a default.
    EXPECT_EQ(exif.exposure.whiteBalance, std::nullopt);
    EXPECT_EQ(exif.exposure.exposureProgram, EXIFExposureProgram::AperturePriority);
    // The flash number is a set of bits. 25 is binary 0011001: bit 0 says fired, bits 1 and 2 give
    // a return state of 0, bits 3 and 4 a mode of 3. Bit 5 is clear, which means the camera has a
    // flash function, hence the true, and bit 6 is clear, so no red-eye reduction.
    EXPECT_EQ(exif.flash, (EXIF::ExifFlash{true, 0, 3, true, false}));
    // Stops the test here if either coordinate is missing, because the lines below dereference
    // both.
    ASSERT_TRUE(exif.gps._latitude && exif.gps._longitude);
    // Coordinate texts hold degrees, a comma, decimal minutes and a hemisphere letter. "48,51.5N"
    // is 48 + 51.5/60 and "2,17.4E" is 2 + 17.4/60 = 2.29; the letter goes into the separate
    // reference field.
    EXPECT_DOUBLE_EQ(*exif.gps._latitude, 48 + 51.5 / 60);
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::N);
    EXPECT_DOUBLE_EQ(*exif.gps._longitude, 2.29);
    EXPECT_EQ(exif.gps._longitudeRef, ExifLongitudeRef::E);
    EXPECT_EQ(exif.gps.altitude, 35);
    // A direction beyond a full turn is brought back into the circle: 370.5 - 360 = 10.5. The
    // reference is set to true north although the record stores none.
    EXPECT_EQ(exif.gps._imgDirection, 10.5);
    EXPECT_EQ(exif.gps._imgDirectionRef, ExifImgDirectionRef::T);
}

// Edge values of the coded fields: flash bits, metering codes, numbers that do not fit an integer,
// and colour space names.
TEST(CaptureOnePhotoMetadata, codedValuesTable) {
    const auto exifOf = [](Numbers numbers, Strings texts = {}) {
        return record(std::move(texts), std::move(numbers), std::nullopt)->exif();
    };
    const std::string flash(kCGImagePropertyExifFlash), metering(kCGImagePropertyExifMeteringMode),
        colorSpace(kCGImagePropertyExifColorSpace);
    EXPECT_EQ(exifOf({{flash, 65}}).flash, (EXIF::ExifFlash{true, 0, 0, true, true}));
    // 0x26 is binary 0100110. Bit 0 is clear, so the flash did not fire; bits 1 and 2 give return
    // state 3; the mode bits are 0. Bit 5 is set, which in EXIF means no flash function, so the
    // fourth value turns false. In 65 above, bits 0 and 6 are set: fired, with red-eye reduction.
    EXPECT_EQ(exifOf({{flash, 0x26}}).flash, (EXIF::ExifFlash{false, 3, 0, false, false}));
    // 7 lies in the unassigned range of metering codes and gives no mode, while 255 is the
    // assigned code for Other. The next line shows that the fraction is cut before the lookup, so
    // 5.9 reads as 5.
    EXPECT_EQ(exifOf({{metering, 7}}).exposure.meteringMode, std::nullopt);
    EXPECT_EQ(exifOf({{metering, 5.9}}).exposure.meteringMode, EXIFMeteringMode::MultiSegment);
    // Numbers that are not finite or beyond 64 bits have no integer: the fields stay absent.
    EXPECT_EQ(exifOf({{std::string(kCGImagePropertyPixelWidth), std::nan("")}}).image.pixelWidth,
              std::nullopt);
    EXPECT_EQ(exifOf({{std::string(kCGImagePropertyPixelWidth), 1e300}}).image.pixelWidth, std::nullopt);
    EXPECT_EQ(exifOf({{flash, INFINITY}}).flash, EXIF::ExifFlash{});
    // The profile name decides the colour space, and spelling counts: "Adobe RGB" with a space is
    // Unknown, while "AdobeRGB (1998)" is recognised.
    EXPECT_EQ(exifOf({}, {{colorSpace, "Adobe RGB"}}).photo.colorSpace, EXIFColorSpace::Unknown);
    EXPECT_EQ(exifOf({}, {{colorSpace, "AdobeRGB (1998)"}}).photo.colorSpace, EXIFColorSpace::AdobeRGB);
}

// Latitude and longitude are read as a pair. If one text cannot be read, both coordinates come
// from the number dictionary, so that a position is not mixed from two sources.
TEST(CaptureOnePhotoMetadata, positionFallsBackToSignedNumbersWhenTheTextsDoNotRead) {
    const std::string latitude(kCGImagePropertyGPSLatitude), longitude(kCGImagePropertyGPSLongitude);
    const auto exif = record(Strings{{latitude, "48.85"}, {longitude, "2,17.4E"}},
                             Numbers{{latitude, -33.5}, {longitude, -70.25}}, std::nullopt)
                          ->exif();
    // The longitude text "2,17.4E" is readable by itself but is passed over because "48.85" has no
    // comma or letter. The numbers -33.5 and -70.25 become positive values with the signs turned
    // into S and W.
    EXPECT_EQ(exif.gps._latitude, 33.5);
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(exif.gps._longitude, 70.25);
    EXPECT_EQ(exif.gps._longitudeRef, ExifLongitudeRef::W);

    // The fallback needs both numbers as well. Latitude 1 without a longitude gives no latitude
    // either.
    const auto none = record(Strings{{latitude, "48.85"}}, Numbers{{latitude, 1}}, std::nullopt)->exif();
    EXPECT_EQ(none.gps._latitude, std::nullopt);

    const auto south =
        record(Strings{{latitude, "33,30S"}, {longitude, "70,15W"}}, std::nullopt, std::nullopt)->exif();
    // Positions read from text are also stored unsigned: "33,30S" is 33 + 30/60 = 33.5 with S as
    // reference, not -33.5.
    EXPECT_EQ(south.gps._latitude, 33.5);
    EXPECT_EQ(south.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(south.gps._longitudeRef, ExifLongitudeRef::W);
}

// Calling exif() also logs a dump of the metadata. The phone number 555 exists just in the IPTC
// dictionary, so finding it shows that the dump covers more than the EXIF values. Both the log
// capture and the stdout capture must be set up before the call.
TEST(CaptureOnePhotoMetadata, theExifDumpGoesToTheDebugLogOnly) {
    auto capture = testing::catalogLogCapture();
    const auto metadata = record(std::nullopt, std::nullopt,
                                 IPTCStringData{{std::string(kCGImagePropertyIPTCContactInfoPhones), "555"}});
    ::testing::internal::CaptureStdout();
    metadata->exif();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    bool dumped = false;
    for (const auto& entry : capture->records())
        dumped = dumped ||
                 (entry.level == LogLevel::debug && entry.message.find("----- BEGIN EXIF -------") == 0 &&
                  entry.message.find("555") != std::string::npos);
    EXPECT_TRUE(dumped);
}

// Follows the values all the way from the record through the container to the XMP text, so a break
// in any of the steps shows up here.
TEST(CaptureOnePhotoMetadata, aContainerOfTheRecordWritesItsValuesIntoTheSidecar) {
    const auto metadata =
        record(Strings{{std::string(kCGImagePropertyTIFFModel), "D850"},
                       {std::string(kCGImagePropertyTIFFMake), "Nikon"}},
               Numbers{{std::string(kCGImagePropertyExifApertureValue), 2.8}},
               IPTCStringData{{std::string(kCGImagePropertyIPTCObjectName), "Harbour"},
                              {std::string(kCGImagePropertyIPTCCaptionAbstract), "Boats at dawn"},
                              {std::string(kCGImagePropertyIPTCHeadline), "Morning"}},
               std::nullopt, 3);
    MetaContainer container(
        metadata, MetaContainer::RecordParts{.keywords = Keywords{keyword(1, std::string("boat"))}});
    // The checks on the container's fields below come after this call, which loads them from the
    // record.
    container._load();
    EXPECT_EQ(container.source, MetaContainerSource::CaptureOne);
    EXPECT_EQ(container.title, "Harbour");
    EXPECT_EQ(container.description, "Boats at dawn");
    EXPECT_EQ(container.rating, 3);
    ASSERT_TRUE(container.iptc && container.exif);
    // Expects the container to hold exactly what the record returns for the same keyword, so the
    // container must pass its keywords on and leave the result unchanged.
    EXPECT_EQ(*container.iptc, metadata->iptc(Keywords{keyword(1, std::string("boat"))}, std::nullopt));
    EXPECT_EQ(container.exif->photo.model, "D850");

    const std::string packet = container.xmpPacket(false);
    // Numbers change form on the way out: XMP writes the f-number as a fraction, so 2.8 appears as
    // 14/5 in lowest terms.
    for (const char* expected : {"Harbour", "Boats at dawn", "Morning", "tiff:Model=\"D850\"",
                                 "tiff:Make=\"Nikon\"", "exif:FNumber=\"14/5\"", "xmp:Rating=\"3\""})
        EXPECT_NE(packet.find(expected), std::string::npos) << expected << "\n" << packet;
}

// MARK: - The builders

class CaptureOneMetadataBuilders : public ::testing::Test {
protected:
    // An in-memory database is enough because the tests select literal values and need no tables.
    // The builders thus get real rows, with SQLite's own types of NULL, text, number and blob.
    Database db{Database::inMemoryPath};

    // Runs a query and hands its row to the callback while the statement is still alive. Calls can
    // be nested, which keeps an image row and an IPTC row available together. Use the row inside
    // the callback, not after it.
    template <class Fn>
    void withRow(const std::string& sql, Fn&& fn) {
        auto statement = db.makeStatement(sql);
        // Without this flag a query that returns no rows would skip the callback, and all the
        // checks in it, and the test would still pass.
        bool seen = false;
        statement->forEachRow({}, [&](const Row& row) {
            fn(row);
            seen = true;
        });
        ASSERT_TRUE(seen);
    }
};

// A value needs exactly two non-empty parts around a slash, and a finite quotient. "/1//2/" passes
// as 1 and 2 because empty parts are dropped, while "0.7" has one part and "1/3/5" three. Spaces
// are not trimmed. "2/0" and "1e308/1e-308" would be infinite and "0/0.0" not a number, so each
// gives no value.
TEST_F(CaptureOneMetadataBuilders, fractionsOfTheCompensationColumns) {
    const struct {
        std::optional<std::string_view> text;
        std::optional<double> value;
    } cases[] = {
        {"-1/3", -1.0 / 3},
        {"2/0", std::nullopt},
        {"1/3/5", std::nullopt},
        {"0.3/1", 0.3},
        {"", std::nullopt},
        {"0.7", std::nullopt},
        {"/1//2/", 0.5},
        {" 1/2", std::nullopt},
        {"1/ 2", std::nullopt},
        {"1e308/1e-308", std::nullopt},
        {"0/0.0", std::nullopt},
        {"nan/1", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("<nil>")));
        const auto value = capture_one_metadata::fractionValue(c.text);
        // Must be an ASSERT: if just one side had a value, the comparison below would dereference
        // an empty optional.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
    }
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next call. German uses a decimal comma, so a locale-dependent parser would stop at the 0
    // of "0.3". Where that locale is not installed, the check is skipped.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(capture_one_metadata::fractionValue("0.3/1"), 0.3);
        std::setlocale(LC_ALL, previous.c_str());
    }
}

// The stored type of each column decides whether it is taken. NULL, a blob that is not valid
// UTF-8, the number 12 in a text column and the text '3' in a number column all leave their key
// out. An empty text is kept as empty, and a blob holding readable text counts as text.
TEST_F(CaptureOneMetadataBuilders, masterRowsFillTheDictionariesByKind) {
    withRow("SELECT NULL AS cameraModel, '' AS cameraMake, CAST('Ann' AS BLOB) AS cameraOwner, "
            "X'FF00' AS cameraLens, 12 AS cameraSoftware, '-1/3' AS exposureCompensation, "
            "'0.7' AS flashCompensation, 50 AS focalLength, '3' AS meteringMode, 4000.0 AS masterHeight, "
            "90.0 AS rotation, '48.85' AS gpsLatitude, '2,17.4E' AS gpsLongitude",
            [](const Row& image) {
                const auto metadata = capture_one_metadata::makeMasterMetadata(image, nullptr);
                const Strings texts{{std::string(kCGImagePropertyTIFFMake), ""},
                                    {std::string(kCGImagePropertyExifCameraOwnerName), "Ann"},
                                    {std::string(kCGImagePropertyGPSLatitude), "48.85"},
                                    {std::string(kCGImagePropertyGPSLongitude), "2,17.4E"}};
                EXPECT_EQ(metadata->exifStringData(), texts);
                ASSERT_TRUE(metadata->exifNumberData());
                const auto numbers = *metadata->exifNumberData();
                EXPECT_NEAR(numbers.at(std::string(kCGImagePropertyExifExposureBiasValue)), -0.3333, 1e-4);
                // '0.7' is not a fraction, so the flash compensation is left out, whereas '-1/3'
                // above it became a number.
                EXPECT_EQ(numbers.count(std::string(keys::kCGImagePropertyExifAuxFlashCompensation)), 0u);
                EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifFocalLength)), 50);
                EXPECT_EQ(numbers.count(std::string(kCGImagePropertyExifMeteringMode)), 0u);
                EXPECT_EQ(numbers.at(std::string(kCGImagePropertyOrientation)), 90);
                // Text coordinates go into the text dictionary untouched, even "48.85", which
                // exif() cannot read later. The four numbers are the exposure compensation, the
                // focal length, the rotation and the master height.
                EXPECT_EQ(numbers.count(std::string(kCGImagePropertyGPSLatitude)), 0u);
                EXPECT_EQ(numbers.size(), 4u);
                // Passing no IPTC row still gives a present, empty dictionary, not an absent one.
                EXPECT_EQ(metadata->iptcStringData, IPTCStringData{});
                EXPECT_EQ(metadata->starRating, std::nullopt);
                EXPECT_EQ(metadata->otherStringData, Strings{});
                EXPECT_EQ(metadata->captureDate, std::nullopt);
            });
}

TEST_F(CaptureOneMetadataBuilders, theIptcRowAndTheVersionOverTheMaster) {
    withRow("SELECT 'Nikon' AS cameraMake, 0.0 AS rotation", [&](const Row& image) {
        withRow(
            "SELECT 'Master title' AS title, 'Cap' AS caption, 'FR' AS image_isocountrycode, "
            "'France' AS image_county, '20210304' AS captureDate, 5 AS rating",
            [&](const Row& iptcRow) {
                // The IPTC row is passed by pointer because it is optional. Its image_county
                // column supplies the country name and its rating becomes the star rating, outside
                // the dictionary.
                const auto master = capture_one_metadata::makeMasterMetadata(image, &iptcRow);
                EXPECT_EQ(
                    master->iptcStringData,
                    (IPTCStringData{{std::string(kCGImagePropertyIPTCObjectName), "Master title"},
                                    {std::string(kCGImagePropertyIPTCCaptionAbstract), "Cap"},
                                    {std::string(kCGImagePropertyIPTCCountryPrimaryLocationCode), "FR"},
                                    {std::string(kCGImagePropertyIPTCCountryPrimaryLocationName), "France"},
                                    {std::string(kCGImagePropertyIPTCDateCreated), "20210304"}}));
                EXPECT_EQ(master->starRating, 5);

                ZVARIANTLAYERINFO layer{};
                layer.variantlayer.ZROTATION = 90.0;
                layer.variantmetadata.ZCONTENT_DESCRIPTION = "Own caption";
                layer.variantmetadata.ZBASIC_RATING = 2;
                const Date captured = Date::since1970(1600000000);
                // A version takes its IPTC texts, rating and capture date from its own arguments
                // and its EXIF values from the master, except for the orientation, which comes
                // from the layer.
                const auto version = capture_one_metadata::makeVersionMetadata(layer, master, captured);
                ASSERT_TRUE(version);
                EXPECT_EQ(version->iptcStringData,
                          (IPTCStringData{{std::string(kCGImagePropertyIPTCCaptionAbstract), "Own caption"}}))
                    << "a NULL column removes the master's value";
                EXPECT_EQ(version->exifStringData(), master->exifStringData());
                EXPECT_EQ(version->exifNumberData()->at(std::string(kCGImagePropertyOrientation)), 90.0);
                EXPECT_EQ(master->exifNumberData()->at(std::string(kCGImagePropertyOrientation)), 0.0)
                    << "the version's orientation never reaches the master's record it shares";
                // Lookups of a single key must agree with the full dictionaries: the orientation
                // is the version's own 90, while the make is found through the master.
                EXPECT_EQ(version->exifNumber(kCGImagePropertyOrientation), 90.0);
                EXPECT_EQ(version->exifText(kCGImagePropertyTIFFMake), "Nikon");
                EXPECT_EQ(version->exif().photo.make, "Nikon");
                EXPECT_EQ(version->captureDate, captured);
                EXPECT_EQ(version->starRating, 2);

                layer.variantlayer.ZROTATION = std::nullopt;
                const auto unturned = capture_one_metadata::makeVersionMetadata(layer, master, captured);
                // A layer without a rotation removes the key; the master's 0.0 must not show
                // through, in the dictionary or in the single lookup.
                EXPECT_EQ(unturned->exifNumberData()->count(std::string(kCGImagePropertyOrientation)), 0u);
                EXPECT_EQ(unturned->exifNumber(kCGImagePropertyOrientation), std::nullopt);

                // A version of a version answers as one made from the copied dictionaries would: its
                // own orientation over the first version's numbers.
                layer.variantlayer.ZROTATION = 270.0;
                const auto second = capture_one_metadata::makeVersionMetadata(layer, unturned, captured);
                EXPECT_EQ(second->exifNumberData()->at(std::string(kCGImagePropertyOrientation)), 270.0);
                EXPECT_EQ(second->exifStringData(), master->exifStringData());
            });
    });
    // Without a master there is no record to build on, so the result is null and callers have to
    // check for it.
    EXPECT_EQ(capture_one_metadata::makeVersionMetadata(ZVARIANTLAYERINFO{}, nullptr, std::nullopt), nullptr);
}

TEST_F(CaptureOneMetadataBuilders, aVersionOverAMasterWithoutDictionariesHasEmptyOnes) {
    // A record without dictionaries (not one the master read makes) gives its versions empty ones,
    // present, and no orientation: the numbers are not made up from the layer alone.
    const auto bare = std::make_shared<CaptureOnePhotoMetadata>(std::nullopt, std::nullopt, std::nullopt,
                                                                std::nullopt, std::nullopt, std::nullopt);
    ZVARIANTLAYERINFO layer{};
    layer.variantlayer.ZROTATION = 90.0;
    const auto version = capture_one_metadata::makeVersionMetadata(layer, bare, std::nullopt);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->exifStringData(), CaptureOnePhotoMetadata::StringData{});
    // The layer's rotation of 90 is dropped here because the master has no number dictionary to
    // put it over.
    EXPECT_EQ(version->exifNumberData(), CaptureOnePhotoMetadata::NumberData{});
    EXPECT_EQ(version->exifNumber(kCGImagePropertyOrientation), std::nullopt);
    // `[:]` is the text for a dictionary that is present and empty; an absent one would print as
    // `-`.
    EXPECT_NE(version->debugDescription().find("exifStringData: [:]\n exifNumberData: [:]\n"),
              std::string::npos)
        << version->debugDescription();
}

// A version reads EXIF values through the master's record, so it has to own a share of it. The
// weak pointer observes the record without keeping it alive.
TEST_F(CaptureOneMetadataBuilders, aVersionKeepsTheMastersRecordItShares) {
    withRow("SELECT 'Nikon' AS cameraMake, 50 AS focalLength", [&](const Row& image) {
        auto master = capture_one_metadata::makeMasterMetadata(image, nullptr);
        const std::weak_ptr<const CaptureOnePhotoMetadata> watched = master;
        ZVARIANTLAYERINFO layer{};
        const auto version = capture_one_metadata::makeVersionMetadata(layer, master, std::nullopt);
        // Drops the test's own reference. If the record is still there afterwards, it is the
        // version that holds it, and the two lookups below can still reach the make and the focal
        // length.
        master.reset();
        EXPECT_FALSE(watched.expired());
        EXPECT_EQ(version->exifText(kCGImagePropertyTIFFMake), "Nikon");
        EXPECT_EQ(version->exifNumber(kCGImagePropertyExifFocalLength), 50.0);
    });
}

} // namespace
} // namespace quor

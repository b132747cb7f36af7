// The Aperture metadata record: its texts, its description, its compact property tables, and how
// its property maps become the neutral EXIF and IPTC values.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureMetadataRecord.h"
#include "catalog-library/Metadata/MetaContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

using aperture_metadata::makeEXIF;
using aperture_metadata::makeIPTC;
using Numbers = ApertureMetadataRecord::NumberData;
using Strings = ApertureMetadataRecord::StringData;

// The constructor takes seven optionals by position: EXIF texts, EXIF numbers, IPTC texts, other
// texts, capture date, original date, rating. The first and fourth have the same type, and so do
// the two dates, so swapped arguments would still compile and fill the wrong table.
ApertureMetadataRecord withNumbers(Numbers numbers) {
    return ApertureMetadataRecord(std::nullopt, std::move(numbers), std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt);
}

// The capture date is empty unless the caller passes one, so an IPTC test that needs the date
// fallback has to ask for it.
ApertureMetadataRecord withIPTC(IPTCStringData iptc, std::optional<Date> capture = std::nullopt) {
    return ApertureMetadataRecord(std::nullopt, std::nullopt, std::move(iptc), std::nullopt, capture,
                                  std::nullopt, std::nullopt);
}

// The second argument is built from the id, so different ids give different texts. The name is
// optional because a keyword may have none, and makeIPTC must cope with that.
CatalogKeyword keyword(std::int64_t id, std::optional<std::string> name) {
    return CatalogKeyword(id, "u" + std::to_string(id), std::move(name), std::nullopt, std::nullopt, true,
                          std::nullopt);
}

// 2001-01-01 00:00 UTC plus the seconds.
Date at(double seconds) {
    return Date::sinceReferenceDate(seconds);
}

// Builds the expected dates from calendar parts, apart from the parsing code under test.
Date utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so July 2009 is stored as 109 and 6.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the parts as UTC. mktime would apply the machine's own zone, and the expected
    // values would then change from one machine to another.
    return Date::since1970(static_cast<double>(::timegm(&parts)));
}

TEST(ApertureMetadata, TextsComeFromTheLibrarysOwnKeys) {
    // The keys as the real library stores them: the creator under "Byline", not "By-line".
    const auto record =
        std::make_shared<ApertureMetadataRecord>(std::nullopt, std::nullopt,
                                                 IPTCStringData{{"ObjectName", "Can we carry this?"},
                                                                {"Caption/Abstract", "Girls with pumpkins"},
                                                                {"Byline", "Alexander Moore"},
                                                                {"CopyrightNotice", "YTC Ltd"},
                                                                {"RightsUsageTerms", "Ask first"}},
                                                 std::nullopt, std::nullopt, std::nullopt, 4);
    // ObjectName is the key behind the title, and title() and caption() look in the IPTC table,
    // not in the EXIF or other texts.
    EXPECT_EQ(record->title(), "Can we carry this?");
    EXPECT_EQ(record->caption(), "Girls with pumpkins");
    EXPECT_EQ(record->creator(), "Alexander Moore");
    EXPECT_EQ(record->rights(), "YTC Ltd");
    EXPECT_EQ(record->usageTerms(), "Ask first");
    // The record holds a rating of 4 but nothing about being a favorite, and the answer is "not
    // known" rather than false.
    EXPECT_EQ(record->favorite(), std::nullopt);

    // The container reads the same texts through the record.
    MetaContainer container(record, MetaContainer::RecordParts{});
    // The record parts passed above are empty, so the values checked after this call come from the
    // record itself.
    container._load();
    EXPECT_EQ(container.source, MetaContainerSource::Aperture);
    EXPECT_EQ(container.creator, "Alexander Moore");
    EXPECT_EQ(container.title, "Can we carry this?");
    EXPECT_EQ(container.rating, 4);
    ASSERT_TRUE(container.iptc);
    // The same byline appears in two shapes: one plain text on the container and a list in the
    // IPTC value, here with a single name.
    EXPECT_EQ(container.iptc->contact.creator, (std::vector<std::string>{"Alexander Moore"}));
}

TEST(ApertureMetadata, DescriptionNamesWhatIsMissing) {
    // With nothing but a rating, each missing text prints a placeholder word, each missing date a
    // dash and each missing table a count of 0.
    const ApertureMetadataRecord onlyRating(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, 3);
    EXPECT_EQ(
        onlyRating.description(),
        "📸 Aperture Metadata -> Title: Untitled, Caption: Untitled, Creator: Unspecified, Copyright: "
        "Unspecified, Rights: Unspecified, Rating: 3, CaptureDate: -, OriginalDate: -, ExifNumber: 0, "
        "ExifStrings: 0, IptcStrings: 0, OtherString: 0");
    // The original date is left out here while the capture date is given, and the description
    // prints the capture date in both places. The missing rating prints as 0, so the text does not
    // tell an unrated record from one rated 0.
    const ApertureMetadataRecord dated(Strings{{"Make", "X"}}, Numbers{{"Flash", 0}, {"FPS", 25}},
                                       IPTCStringData{{"ObjectName", "T"}}, Strings{}, at(0.25), std::nullopt,
                                       std::nullopt);
    // The tables are counted by entries, not by values: Flash is 0 and still counts, giving
    // ExifNumber 2. The quarter second shows that dates keep their milliseconds, .250.
    EXPECT_EQ(dated.description(),
              "📸 Aperture Metadata -> Title: T, Caption: Untitled, Creator: Unspecified, Copyright: "
              "Unspecified, "
              "Rights: Unspecified, Rating: 0, CaptureDate: 2001-01-01T00:00:00.250Z, OriginalDate: "
              "2001-01-01T00:00:00.250Z, ExifNumber: 2, ExifStrings: 1, IptcStrings: 1, OtherString: 0");
}

TEST(ApertureMetadataEXIF, DatesFromTheRecordElseFromTheCaptureNumbers) {
    {
        const ApertureMetadataRecord captureOnly(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 at(100), std::nullopt, std::nullopt);
        const EXIF exif = makeEXIF(captureOnly);
        // A capture date alone fills both EXIF dates. The digitized date stays empty, and so does
        // the zone, because no zone name was given.
        EXPECT_EQ(exif._originalDate, at(100));
        EXPECT_EQ(exif._captureDate, at(100));
        EXPECT_EQ(exif.timezone, std::nullopt);
        EXPECT_EQ(exif._digitizedDate, std::nullopt);
    }
    {
        const ApertureMetadataRecord originalOnly(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                  std::nullopt, at(200), std::nullopt);
        const EXIF exif = makeEXIF(originalOnly);
        EXPECT_EQ(exif._originalDate, at(200));
        // The fallback runs one way: an original date does not fill the capture date.
        EXPECT_EQ(exif._captureDate, std::nullopt);
    }
    // These six numbers together make one date. They are used when the record has neither date of
    // its own, and the cases below share them, so the set stays const.
    const Numbers parts{{"CaptureYear", 2009},    {"CaptureMonthOfYear", 7},   {"CaptureDayOfMonth", 14},
                        {"CaptureHourOfDay", 15}, {"CaptureMinuteOfHour", 30}, {"CaptureSecondOfMinute", 45}};
    {
        // The numbers are the wall clock of 15:30:45 in Paris: the capture date is that wall clock, and
        // the zone names where it was read.
        const ApertureMetadataRecord composed(std::nullopt, parts, std::nullopt,
                                              Strings{{"pictureTimeZoneName", "Europe/Paris"}}, std::nullopt,
                                              std::nullopt, std::nullopt);
        const EXIF exif = makeEXIF(composed);
        EXPECT_EQ(exif._originalDate, utc(2009, 7, 14, 15, 30, 45));
        EXPECT_EQ(exif._captureDate, utc(2009, 7, 14, 15, 30, 45));
        EXPECT_EQ(exif.timezone, "Europe/Paris");
    }
    {
        // Another zone gives the same wall clock.
        const ApertureMetadataRecord composed(std::nullopt, parts, std::nullopt,
                                              Strings{{"pictureTimeZoneName", "America/New_York"}},
                                              std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(makeEXIF(composed)._originalDate, utc(2009, 7, 14, 15, 30, 45));
    }
    {
        // Works on a copy so that the last case still has all six numbers. One missing part is
        // enough to give no date at all: the minute is not taken as 0.
        auto missing = parts;
        missing.erase("CaptureMinuteOfHour");
        const ApertureMetadataRecord incomplete(std::nullopt, missing, std::nullopt,
                                                Strings{{"pictureTimeZoneName", "Europe/Paris"}},
                                                std::nullopt, std::nullopt, std::nullopt);
        const EXIF exif = makeEXIF(incomplete);
        EXPECT_EQ(exif._originalDate, std::nullopt);
        EXPECT_EQ(exif._captureDate, std::nullopt);
    }
    {
        // An unknown zone name gives no zone, and the numbers are the wall clock all the same.
        const ApertureMetadataRecord unknown(std::nullopt, parts, std::nullopt,
                                             Strings{{"pictureTimeZoneName", "Mars/Olympus"}}, std::nullopt,
                                             std::nullopt, std::nullopt);
        const EXIF exif = makeEXIF(unknown);
        EXPECT_EQ(exif.timezone, std::nullopt);
        EXPECT_EQ(exif._originalDate, utc(2009, 7, 14, 15, 30, 45));
    }
}

TEST(ApertureMetadataEXIF, NumbersByTheirTables) {
    // Each case sets a single number and inspects the whole EXIF value, since one number may fill
    // several fields, as Latitude and Flash do.
    struct Case {
        const char* key;
        double value;
        std::function<bool(const EXIF&)> check;
    };
    // The tables convert differently. ISO rounds, with halves going away from zero (99.5 gives
    // 100, -0.5 gives -1), while sizes and the 35 mm focal length drop the fraction (4000.9 gives
    // 4000, 28.7 gives 28). Coordinates store the magnitude and move the sign into the reference,
    // with 0 counted as north. A negative direction wraps around the circle: -90 + 360 = 270. A
    // code outside its enumeration, such as color space 3 or metering mode 7, leaves the field
    // empty instead of picking a neighbour.
    const Case cases[] = {
        {"ISOSpeedRating", 99.5, [](const EXIF& e) { return e.exposure.ISO == 100; }},
        {"ISOSpeedRating", -0.5, [](const EXIF& e) { return e.exposure.ISO == -1; }},
        {"PixelWidth", 4000.9, [](const EXIF& e) { return e.image.pixelWidth == 4000; }},
        {"ApertureValue", 2.2, [](const EXIF& e) { return e.exposure.aperture == 2.2; }},
        {"ShutterSpeed", 0.004, [](const EXIF& e) { return e.exposure.exposureTime == 0.004; }},
        {"FocalLenIn35mmFilm", 28.7, [](const EXIF& e) { return e.photo.focalLengthIn35mmFilm == 28; }},
        {"Latitude", -33.86,
         [](const EXIF& e) { return e.gps._latitude == 33.86 && e.gps._latitudeRef == ExifLatitudeRef::S; }},
        {"Latitude", 0,
         [](const EXIF& e) { return e.gps._latitude == 0 && e.gps._latitudeRef == ExifLatitudeRef::N; }},
        {"Longitude", -2.5,
         [](const EXIF& e) { return e.gps._longitude == 2.5 && e.gps._longitudeRef == ExifLongitudeRef::W; }},
        {"ImgDirection", -90, [](const EXIF& e) { return e.gps._imgDirection == 270; }},
        {"ColorSpace", 65535,
         [](const EXIF& e) { return e.photo.colorSpace == EXIFColorSpace::Uncalibrated; }},
        {"ColorSpace", 3, [](const EXIF& e) { return !e.photo.colorSpace; }},
        {"MeteringMode", 255,
         [](const EXIF& e) { return e.exposure.meteringMode == EXIFMeteringMode::Other; }},
        {"MeteringMode", 7, [](const EXIF& e) { return !e.exposure.meteringMode; }},
        {"LightSource", 6, [](const EXIF& e) { return !e.exposure.lightSource; }},
        {"LightSource", 21, [](const EXIF& e) { return e.exposure.lightSource == EXIFLightSource::D65; }},
        {"WhiteBalance", 1,
         [](const EXIF& e) { return e.exposure.whiteBalance == EXIFWhiteBalance::Manual; }},
        {"ExposureMode", 2,
         [](const EXIF& e) { return e.exposure.exposureMode == EXIFExposureMode::AutoBracket; }},
        {"ExposureProgram", 3,
         [](const EXIF& e) { return e.exposure.exposureProgram == EXIFExposureProgram::AperturePriority; }},
        {"Flash", 25,
         [](const EXIF& e) {
             // The flash number is a set of bits. 25 is 16 + 8 + 1: bit 0 is fired, bits 1 and 2
             // are the return value 0, bits 3 and 4 are mode 3. Bit 5 is inverted: when set it
             // means the camera has no flash function, so clear here gives true, and the value 32
             // below gives false.
             return e.flash.exifFired && e.flash.exifReturn == 0 && e.flash.exifMode == 3 &&
                    e.flash.exifFunction && !e.flash.exifRedEyeMode;
         }},
        {"Flash", 32, [](const EXIF& e) { return !e.flash.exifFired && !e.flash.exifFunction; }},
        {"Flash", 71,
         [](const EXIF& e) {
             // 71 is 64 + 4 + 2 + 1: red-eye reduction from bit 6, return value 3 from bits 1 and
             // 2, and fired from bit 0.
             return e.flash.exifFired && e.flash.exifReturn == 3 && e.flash.exifRedEyeMode;
         }},
        // A number no integer holds leaves its field as it starts.
        {"ISOSpeedRating", INFINITY, [](const EXIF& e) { return !e.exposure.ISO; }},
        {"Flash", 1e300, [](const EXIF& e) { return !e.flash.exifFired && e.flash.exifFunction; }},
        {"FPS", 29.97, [](const EXIF& e) { return e.video.fps == 29.97; }},
    };
    for (const auto& c : cases) {
        // A failed check reports just a false lambda result, so the trace adds which key and value
        // were being tried.
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        // The checks compare doubles with ==, so a value must arrive unchanged: passing 29.97
        // through a float on the way would fail.
        EXPECT_TRUE(c.check(makeEXIF(withNumbers(Numbers{{c.key, c.value}}))));
    }
}

TEST(ApertureMetadataEXIF, WithoutNumbersOnlyTextsAreFilled) {
    // Texts go in the first position and the number table is absent altogether, not merely empty.
    const ApertureMetadataRecord record(Strings{{"Make", "Apple"},
                                                {"Model", "iPhone"},
                                                {"LensModel", "back"},
                                                {"CameraSerialNumber", "42"},
                                                {"ColorModel", "RGB"}},
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt);
    const EXIF exif = makeEXIF(record);
    EXPECT_EQ(exif.photo.make, "Apple");
    EXPECT_EQ(exif.photo.model, "iPhone");
    EXPECT_EQ(exif.photo.lens, "back");
    EXPECT_EQ(exif.photo.serialNumber, "42");
    // The color model is the one text here that lands under exposure; the other four go to photo.
    EXPECT_EQ(exif.exposure.colorModel, "RGB");
    // Without a Flash number the flash keeps its default value, in which the flash function is
    // true. That differs from a stored 32, which turns it off.
    EXPECT_EQ(exif.flash, EXIF::ExifFlash{});
    EXPECT_EQ(exif.exposure.ISO, std::nullopt);
    EXPECT_EQ(exif.image.pixelWidth, std::nullopt);
    // The builders are pure: twice gives the same value.
    EXPECT_EQ(makeEXIF(record).photo.make, exif.photo.make);
}

TEST(ApertureMetadataIPTC, ListsKeywordsAndCategories) {
    const auto iptc = makeIPTC(withIPTC({{"Writer/Editor", " Ann ,Bob,,  "}, {"Keywords", "travel, sea"}}),
                               Keywords{keyword(1, "b"), keyword(2, std::nullopt), keyword(3, "a")},
                               FaceNames{"Zoe", "Adam"});
    // The commas cut four pieces: " Ann ", "Bob", an empty one and a blank one. The names are
    // trimmed, and the two blank pieces leave a single empty text at the end of the list.
    EXPECT_EQ(iptc.content.descriptionWriter, (std::vector<std::string>{"Ann", "Bob", ""}));
    // These keywords come from the keyword argument, not from the IPTC text called Keywords. The
    // one without a name is skipped and the rest are in text order, not id order.
    EXPECT_EQ(iptc.content.keywords, (std::vector<std::string>{"a", "b"}));
    // Faces are in text order too, although Zoe was given first.
    EXPECT_EQ(iptc.content.faces, (std::vector<std::string>{"Adam", "Zoe"}));
    // With no Category text, the Keywords text takes its place whole, comma included.
    EXPECT_EQ(iptc.content.category, "travel, sea");

    const auto withCategory =
        makeIPTC(withIPTC({{"Category", "C"}, {"Keywords", "travel, sea"}}), std::nullopt, std::nullopt);
    EXPECT_EQ(withCategory.content.category, "C");
    // Once Category is present, the Keywords text is split at its commas and trimmed, and fills
    // the other categories instead.
    EXPECT_EQ(withCategory.content.otherCategories, (std::vector<std::string>{"travel", "sea"}));
    // No keyword argument gives no list at all. The empty argument further down gives an empty
    // list, so "unknown" and "none" stay distinct.
    EXPECT_EQ(withCategory.content.keywords, std::nullopt);

    const auto full =
        makeIPTC(withIPTC({{"Category", "C"}, {"SupplementalCategory", "S"}, {"Keywords", "travel"}}),
                 Keywords{}, std::nullopt);
    // SupplementalCategory wins over Keywords: "travel" is neither appended to the list nor moved
    // elsewhere in the content checked here.
    EXPECT_EQ(full.content.otherCategories, (std::vector<std::string>{"S"}));
    EXPECT_EQ(full.content.keywords, std::vector<std::string>{});
}

TEST(ApertureMetadataIPTC, TextsGoToTheirFields) {
    // Each text has a different value, so a text routed to the wrong field shows up as a mismatch.
    const auto iptc = makeIPTC(withIPTC({{"ObjectName", "Title"},
                                         {"Caption/Abstract", "Caption"},
                                         {"CopyrightNotice", "(c)"},
                                         {"Byline", "Ann, Bob"},
                                         {"BylineTitle", "Boss"},
                                         {"City", "Paris"},
                                         {"Province/State", "IDF"},
                                         {"Country/PrimaryLocationName", "France"},
                                         {"SubLocation", "Louvre"},
                                         {"Credit", "AFP"},
                                         {"CiEmailWork", "a@b.c"}}),
                               std::nullopt, std::nullopt);
    EXPECT_EQ(iptc.status.title, "Title");
    EXPECT_EQ(iptc.content.description, "Caption");
    EXPECT_EQ(iptc.copyright.copyright, "(c)");
    // The byline is split at the comma into two creators, whereas the job title stays a single
    // text.
    EXPECT_EQ(iptc.contact.creator, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(iptc.contact.jobTitle, "Boss");
    EXPECT_EQ(iptc.contact.email, "a@b.c");
    EXPECT_EQ(iptc.image.city, "Paris");
    EXPECT_EQ(iptc.image.stateProvince, "IDF");
    EXPECT_EQ(iptc.image.country, "France");
    EXPECT_EQ(iptc.image.location, "Louvre");
    // The credit is a list as well, even when the text holds one entry.
    EXPECT_EQ(iptc.status.creditLine, (std::vector<std::string>{"AFP"}));
    // Fields with no source text stay unset instead of becoming empty lists.
    EXPECT_EQ(iptc.content.events, std::nullopt);
    EXPECT_EQ(iptc.extended.peopleShown, std::nullopt);
}

TEST(ApertureMetadataIPTC, DateCreated) {
    // An empty date or time means that its key is left out of the texts; an empty expected value
    // means that no date may come out.
    struct Case {
        std::optional<std::string> date;
        std::optional<std::string> time;
        std::optional<Date> expected;
    };
    // Every case gets this capture date, so a case that expects nothing also proves that an
    // unreadable DateCreated does not fall back to it.
    const Date capture = at(12345);
    // An offset does not shift the result: 153549+0200 stays 15:35:49 and does not become
    // 13:35:49. A time that is not understood is dropped whole, so 1535 gives midnight and not
    // 15:35. The calendar is checked too: 20090231 is refused, not rolled over into March, and the
    // seven digits of 2009071 are too few.
    const Case cases[] = {
        // The real library's pair of texts.
        {"20180928", "153549+0000", utc(2018, 9, 28, 15, 35, 49)},
        // The zone after the time says where the wall clock was read: the date is the wall clock.
        {"20180928", "153549+0200", utc(2018, 9, 28, 15, 35, 49)},
        {"20180928", "153549", utc(2018, 9, 28, 15, 35, 49)},
        // The day alone at midnight UTC when the time is missing or unreadable.
        {"20180928", std::nullopt, utc(2018, 9, 28, 0, 0, 0)},
        {"20180928", "1535", utc(2018, 9, 28, 0, 0, 0)},
        {"20180928", "15:35:49", utc(2018, 9, 28, 0, 0, 0)},
        // The compact form.
        {"20090714T153045+0200", std::nullopt, utc(2009, 7, 14, 15, 30, 45)},
        // Other texts give nothing, even with a capture date.
        {"2009-07-14", std::nullopt, std::nullopt},
        {"20090231", std::nullopt, std::nullopt},
        {"2009071", std::nullopt, std::nullopt},
        // No date created at all: the capture date.
        {std::nullopt, "153549", capture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.value_or("none") + " " + c.time.value_or("none"));
        IPTCStringData texts;
        // The key is added just when there is a value, because a missing DateCreated allows the
        // capture date while an unreadable one does not.
        if (c.date)
            texts["DateCreated"] = *c.date;
        if (c.time)
            texts["TimeCreated"] = *c.time;
        EXPECT_EQ(makeIPTC(withIPTC(texts, capture), std::nullopt, std::nullopt).image.dateCreated,
                  c.expected);
    }
    // Without any IPTC texts the capture date stands.
    const ApertureMetadataRecord bare(std::nullopt, std::nullopt, std::nullopt, std::nullopt, capture,
                                      std::nullopt, std::nullopt);
    // Here the IPTC table itself is absent; in the last case above it exists and holds just a
    // time. Both end at the capture date.
    EXPECT_EQ(makeIPTC(bare, std::nullopt, std::nullopt).image.dateCreated, capture);
}

TEST(ApertureProperties, AKeySetAgainKeepsItsLastValueAndTablesStayApart) {
    using Table = ApertureProperties::Table;
    ApertureProperties::Builder builder;
    // Texts name their table, while numbers use the shorter overload without one, since they all
    // go to the EXIF numbers.
    builder.set(Table::iptc, "City", "Lyon");
    builder.set(Table::iptc, "Byline", "Ann");
    builder.set(Table::otherStrings, "City", "not the IPTC one");
    // Replaces Lyon and adds no second entry, which is why the IPTC table below has size 2: City
    // and Byline.
    builder.set(Table::iptc, "City", "Paris");
    builder.set("FocalLength", 35);
    builder.set("FocalLength", 50);
    builder.set("ApertureValue", 2.8);
    builder.set(Table::exifStrings, "Model", "");
    // A key is looked up within one table: City is set in two tables, yet the EXIF texts do not
    // have it.
    EXPECT_TRUE(builder.contains(Table::iptc, "City"));
    EXPECT_FALSE(builder.contains(Table::exifStrings, "City"));
    // The pool pointer is a temporary, so the lookups below need the built properties to keep the
    // pooled texts alive on their own.
    const ApertureMetadataRecord record(builder.build(std::make_shared<ApertureTextPool>()), std::nullopt,
                                        std::nullopt, std::nullopt);
    EXPECT_EQ(record.iptcStrings().size(), 2u);
    // The later City of the other texts did not overwrite this one, nor did the first IPTC value
    // survive.
    EXPECT_EQ(record.iptcStrings().at("City"), "Paris");
    EXPECT_EQ(record.iptcText("Byline"), "Ann");
    EXPECT_EQ(record.otherStrings().at("City"), "not the IPTC one");
    EXPECT_EQ(record.exifNumbers().size(), 2u);
    EXPECT_EQ(record.exifNumbers().at("FocalLength"), 50.0);
    EXPECT_EQ(record.exifNumbers().find("ApertureValue"), 2.8);
    // An empty text is a value, not an absence.
    EXPECT_EQ(record.exifStrings().find("Model"), std::string_view());
    // find() answers a missing key with an empty optional, which differs from the empty text found
    // for Model. at() throws for the same situation.
    EXPECT_EQ(record.exifStrings().find("Make"), std::nullopt);
    EXPECT_THROW(record.exifNumbers().at("Make"), std::out_of_range);
    // Nothing set: no texts are needed.
    const ApertureMetadataRecord empty(ApertureProperties::Builder().build(nullptr), std::nullopt,
                                       std::nullopt, std::nullopt);
    EXPECT_TRUE(empty.iptcStrings().empty());
    // Lookups must work on a record that was built without a pool.
    EXPECT_EQ(empty.exifNumbers().find("FocalLength"), std::nullopt);
}

TEST(ApertureProperties, RecordsOfOnePoolKeepTheirOwnValuesAndTables) {
    // The same key texts in the same tables, in other tables, and with one key more: each record
    // answers its own values from its own tables.
    using Table = ApertureProperties::Table;
    auto pool = std::make_shared<ApertureTextPool>();
    // Builds one record from lists of texts and numbers. A fresh builder each time means that the
    // pool is the only thing the records share.
    const auto make = [&](std::initializer_list<std::tuple<Table, std::string_view, std::string_view>> texts,
                          std::initializer_list<std::pair<std::string_view, double>> numbers) {
        ApertureProperties::Builder builder;
        for (const auto& [table, key, value] : texts)
            builder.set(table, key, value);
        for (const auto& [key, value] : numbers)
            builder.set(key, value);
        return std::make_unique<ApertureMetadataRecord>(builder.build(pool), std::nullopt, std::nullopt,
                                                        std::nullopt);
    };
    // The first two records have the same keys in the same tables and differ in values alone. The
    // third moves City to another table, and the fourth adds a text key and a number key.
    const auto lyon = make({{Table::iptc, "City", "Lyon"}}, {{"FocalLength", 35}});
    const auto paris = make({{Table::iptc, "City", "Paris"}}, {{"FocalLength", 50}});
    const auto other = make({{Table::otherStrings, "City", "Rome"}}, {{"FocalLength", 1}});
    const auto more = make({{Table::iptc, "City", "Nice"}, {Table::iptc, "Byline", "Ann"}},
                           {{"FocalLength", 24}, {"ApertureValue", 4}});
    // The checks start after all four records exist, so a later build that disturbed an earlier
    // record's values would be seen here.
    EXPECT_EQ(lyon->iptcStrings().at("City"), "Lyon");
    EXPECT_EQ(lyon->exifNumbers().at("FocalLength"), 35.0);
    EXPECT_EQ(paris->iptcStrings().at("City"), "Paris");
    EXPECT_EQ(paris->exifNumbers().at("FocalLength"), 50.0);
    // City is in the pool from the earlier records, but that does not make it an IPTC text of this
    // one.
    EXPECT_TRUE(other->iptcStrings().empty());
    EXPECT_EQ(other->otherStrings().at("City"), "Rome");
    EXPECT_EQ(other->exifNumbers().at("FocalLength"), 1.0);
    EXPECT_EQ(more->iptcStrings().size(), 2u);
    EXPECT_EQ(more->iptcText("Byline"), "Ann");
    EXPECT_EQ(more->iptcStrings().at("City"), "Nice");
    EXPECT_EQ(more->exifNumbers().at("ApertureValue"), 4.0);
    EXPECT_EQ(more->exifNumbers().at("FocalLength"), 24.0);
    // The key added by the last record must not appear in the first, though both draw on the same
    // pool.
    EXPECT_EQ(lyon->exifNumbers().find("ApertureValue"), std::nullopt);
    EXPECT_TRUE(lyon->otherStrings().empty());
}

TEST(ApertureProperties, ThePoolGivesEachTextOneIdAcrossThreadsAndChunks) {
    // Several chunks' worth of texts (256, 512, 1024, … per chunk), added from four threads at once
    // while each reads back what it added.
    auto pool = std::make_shared<ApertureTextPool>();
    // With the chunk sizes named above, the first three hold 256 + 512 + 1024 = 1792 texts, so
    // 3000 texts reach into a fourth chunk.
    constexpr int kTexts = 3000;
    // seen[t][n] is the id that thread t got for text n. The vectors have their full size before
    // the threads start, so each thread writes its own elements and nothing is reallocated under
    // another thread.
    std::vector<std::vector<std::uint32_t>> seen(4, std::vector<std::uint32_t>(kTexts));
    std::vector<std::thread> threads;
    // Atomic because all four threads may count a mismatch at the same time.
    std::atomic<int> wrong = 0;
    // The lambda takes t by value: the loop goes on changing it while the thread runs, and a
    // reference would outlive it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i) {
                // Even threads count up and odd ones count down, so thread 1 starts at text 2999.
                // Threads thus race on the same texts in some places and meet texts already added
                // by others elsewhere.
                const int n = t % 2 ? kTexts - 1 - i : i;
                const std::string text = "text " + std::to_string(n);
                // The view points into text, which lives to the end of this iteration; later reads
                // must go through the pool, not the view.
                const std::string_view view = text;
                // intern takes an array of views with its length and writes one id for each, here
                // a single text and a single id.
                pool->intern(&view, 1, &seen[t][n]);
                // Reads the text back at once, while other threads may still be adding, so growth
                // of the pool must not disturb an id already handed out.
                if (pool->text(seen[t][n]) != text)
                    ++wrong;
            }
        });
    // Joining comes before any look at seen, since its elements are plain integers without
    // synchronization of their own.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    std::set<std::uint32_t> ids;
    for (int n = 0; n < kTexts; ++n) {
        // Thread 0 is the reference: the same text must have the same id whichever thread added it
        // first.
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(seen[t][n], seen[0][n]) << n;
        ids.insert(seen[0][n]);
    }
    // As many different ids as texts means that no two texts share one.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kTexts));
    // 3000 different unsigned ids with a largest of 2999 must be exactly 0 to 2999. A thread that
    // loses the race to add a text therefore must not use up an id.
    EXPECT_EQ(*ids.rbegin(), static_cast<std::uint32_t>(kTexts - 1));
}

} // namespace
} // namespace quor

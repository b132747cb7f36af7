// The metadata of an iView catalog item from its fields: the record's plain values and dates, and the
// EXIF and IPTC values with their tables (flash bits, positions, sensing methods, colour spaces,
// metering, programs, light sources, lists, user fields, the capture date in the local time zone).

#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"

#include "core/tests/support/Commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace quor {
namespace {

namespace fs = std::filesystem;
using S = IVSixIntegers;
using Texts = std::vector<std::string>;

// Sets the process's time zone for one scope.
class TimeZone {
public:
    // Copies the current TZ before setenv replaces it, because the pointer getenv returns may not
    // stay valid after that. The zone takes effect for the C time functions only through tzset, so
    // the two calls belong together in this order.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts the process back as the constructor found it, so later tests in the same run see the
    // original zone. A TZ that was not set is unset again instead of being set to empty text,
    // which is a different setting; tzset then makes the C library read it anew.
    ~TimeZone() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from a TZ set to an empty text.
    std::optional<std::string> _old;
};

// Gives one record a value for some fields and none for others, so it shows both how a stored
// value arrives and what an absent field leaves behind.
TEST(IVPhotoMetadata, PlainValuesComeFromTheirFieldsOfTheirForm) {
    const auto m = makeIVPhotoMetadata({{"IPTC_Title", std::string("Harbour")},
                                        {"INFO_Rating", std::int32_t{3}},
                                        {"INFO_Label", std::int32_t{2}},
                                        {"IPTC_Creator", std::string("Ann, Bob")},
                                        {"IPTC_Copyright", std::string("© Ann")}},
                                       {});
    EXPECT_EQ(m->title, "Harbour");
    EXPECT_EQ(m->rating, 3);
    // The label number goes into colorTag unchanged, 2 staying 2.
    EXPECT_EQ(m->colorTag, 2);
    // No field here sets favorite or caption, so the first is false and the second has no value.
    EXPECT_FALSE(m->favorite);
    EXPECT_FALSE(m->caption);
    // description() turns the absent caption into an empty text, so a caller of it cannot tell an
    // absent caption from an empty one.
    EXPECT_EQ(m->description(), "");
    // The whole text here, a list of creators in the IPTC value.
    EXPECT_EQ(m->creator, "Ann, Bob");
    // The same IPTC_Creator text is kept whole in the record but is cut at the comma for the IPTC
    // part, and the space after the comma is dropped.
    EXPECT_EQ(m->iptc->contact.creator, (Texts{"Ann", "Bob"}));
    EXPECT_EQ(m->rights, "© Ann");

    // The form of the stored value counts as much as its number: a signed 5 is a rating, an
    // unsigned 3 is not, although 3 alone would be in range. A signed 9 has the right form but is
    // out of range, so it gives no rating rather than being cut down to the highest one.
    struct Case {
        IVFieldValue rating;
        std::optional<std::int64_t> expected;
    };
    // A rating stored as text is no rating; the cell's four bits hold more than ratings.
    for (const Case& c : {Case{std::string("3"), std::nullopt}, Case{std::int32_t{5}, 5},
                          Case{std::int32_t{9}, std::nullopt}, Case{std::uint32_t{3}, std::nullopt}})
        EXPECT_EQ(makeIVPhotoMetadata({{"INFO_Rating", c.rating}}, {})->rating, c.expected);
}

// Both dates need an unsigned 32-bit value and are counted in UTC, whatever zone the process runs
// in.
TEST(IVPhotoMetadata, CatalogDatesCountSecondsSince1904InUTC) {
    // Tokyo is nine hours ahead of UTC, so a date built in local time would miss the expected
    // numbers by 32,400 seconds.
    TimeZone zone("Asia/Tokyo");
    const auto m = makeIVPhotoMetadata(
        {{"INFO_CreationDate", std::uint32_t{3'600'000'000u}}, {"INFO_ModificationDate", std::uint32_t{0}}},
        {});
    ASSERT_TRUE(m->creationDate);
    // The 1904 epoch lies 2,082,844,800 seconds before 1970, so 3,600,000,000 - 2,082,844,800 =
    // 1,517,155,200. The stored number is above the largest signed 32-bit value, so it must not
    // pass through a signed type on the way.
    EXPECT_EQ(m->creationDate->timeIntervalSince1970(), 1'517'155'200.0);      // 2018-01-28 16:00:00 UTC
    // A stored zero is a date like others, the epoch itself, and not a mark for a missing date.
    EXPECT_EQ(m->modificationDate->timeIntervalSince1970(), -2'082'844'800.0); // 1904-01-01 00:00:00 UTC
    // The signed 5 has the wrong form for a date, so the result is empty instead of five seconds
    // after the epoch.
    EXPECT_FALSE(makeIVPhotoMetadata({{"INFO_CreationDate", std::int32_t{5}}}, {})->creationDate);
}

TEST(IVPhotoMetadata, UserFieldsAndAnItemWithoutFields) {
    const auto withThird = makeIVPhotoMetadata({{"UF_03", std::string("J-7")}}, {});
    // Field names count from 01 and the array from 0, so UF_03 lands at index 2.
    EXPECT_EQ(withThird->ud[2], "J-7");
    EXPECT_TRUE(withThird->hasUserDefinedFields());
    const auto none = makeIVPhotoMetadata({}, {});
    EXPECT_FALSE(none->hasUserDefinedFields());
    // Both parts exist even for a record without a single field, so this test can dereference iptc
    // without a value having been stored.
    EXPECT_TRUE(none->exif);
    EXPECT_TRUE(none->iptc);
    EXPECT_EQ(*none->iptc, IPTC{});
}

// MARK: EXIF

TEST(IVMakeEXIF, NoFieldsGiveTheDefaultsOfEachRow) {
    // An empty dictionary still runs through the enumeration tables, and these are the values that
    // come out when a field is absent.
    const EXIF exif = iview_metadata::makeEXIF({});
    // An absent sensing field gives NotDefined, while a stored number without an entry, such as 0
    // or 6, leaves the value empty, as NumbersMapToTheirEnumerations shows.
    EXPECT_EQ(exif.photo.sensingMethod, EXIFSensingMethod::NotDefined);
    EXPECT_EQ(exif.photo.colorSpace, EXIFColorSpace::Unknown);
    EXPECT_EQ(exif.exposure.meteringMode, EXIFMeteringMode::Unknown);
    EXPECT_EQ(exif.exposure.exposureProgram, EXIFExposureProgram::NotDefined);
    EXPECT_EQ(exif.exposure.lightSource, EXIFLightSource::Unknown);
    EXPECT_EQ(exif.exposure.exposureMode, EXIFExposureMode::Auto);
    EXPECT_EQ(exif.flash, EXIF::ExifFlash{});
    // Starts from a default EXIF and sets just the six values checked above. The comparison of the
    // whole objects then fails as soon as makeEXIF puts something into another field without a
    // stored value for it.
    EXIF expected;
    expected.photo.sensingMethod = EXIFSensingMethod::NotDefined;
    expected.photo.colorSpace = EXIFColorSpace::Unknown;
    expected.exposure.meteringMode = EXIFMeteringMode::Unknown;
    expected.exposure.exposureProgram = EXIFExposureProgram::NotDefined;
    expected.exposure.lightSource = EXIFLightSource::Unknown;
    expected.exposure.exposureMode = EXIFExposureMode::Auto;
    EXPECT_EQ(exif, expected);
}

// The numbers are copied without any conversion of unit or scale, so exact comparison of the
// doubles is right here.
TEST(IVMakeEXIF, CameraAndExposureValuesAsStored) {
    const EXIF exif = iview_metadata::makeEXIF({{"EXIF_Software", std::string("iView")},
                                                {"EXIF_Maker", std::string("Canon")},
                                                {"EXIF_Model", std::string("EOS R5")},
                                                {"EXIF_Lens", std::string("RF50mm")},
                                                {"EXIF_FocalLength", 50.0},
                                                {"EXIF_FocusDistance", 2.5},
                                                {"EXIF_ISOSpeed", std::int32_t{400}},
                                                {"EXIF_Aperture", 2.8},
                                                {"EXIF_ShutterSpeed", 0.004},
                                                {"EXIF_ExposureBias", -0.7},
                                                {"GPS_Altitude", 35.0},
                                                {"EXIF_FocusMode", std::int32_t{1}}});
    EXPECT_EQ(exif.photo.software, "iView");
    EXPECT_EQ(exif.photo.make, "Canon");
    EXPECT_EQ(exif.photo.model, "EOS R5");
    EXPECT_EQ(exif.photo.lens, "RF50mm");
    EXPECT_EQ(exif.photo.focalLength, 50.0);
    EXPECT_EQ(exif.photo.focusDistance, 2.5);
    EXPECT_EQ(exif.exposure.ISO, 400);
    EXPECT_EQ(exif.exposure.aperture, 2.8);
    // The stored 0.004 is taken as the exposure time itself, 1/250 of a second, and not as a
    // logarithmic shutter value that would have to be raised to a power.
    EXPECT_EQ(exif.exposure.exposureTime, 0.004);
    EXPECT_EQ(exif.exposure.exposureBiasValue, -0.7);
    EXPECT_EQ(exif.gps.altitude, 35.0);
    // Values of another form are dropped one by one and never converted: the text 400 is not
    // parsed, the integer 3 is not widened to an aperture of 3.0, and a number is no maker name.
    const EXIF mistyped = iview_metadata::makeEXIF(
        {{"EXIF_ISOSpeed", std::string("400")}, {"EXIF_Aperture", std::int32_t{3}}, {"EXIF_Maker", 1.0}});
    EXPECT_FALSE(mistyped.exposure.ISO);
    EXPECT_FALSE(mistyped.exposure.aperture);
    EXPECT_FALSE(mistyped.photo.make);
}

// The one stored number packs five parts: bit 0 is fired, bits 1 and 2 the return, bits 3 and 4
// the mode, bit 5 the function and bit 6 the red-eye mode. Higher bits have no part in the result.
TEST(IVMakeEXIF, FlashBitsBecomeTheFlashParts) {
    struct Case {
        std::int32_t value;
        bool fired;
        std::int64_t ret;
        std::int64_t mode;
        // Runs against its bit: bit 5 set means that there is no flash function, so the flag is
        // true when the bit is clear.
        bool function;
        bool redEye;
    };
    // 25 is 1 + 24, so it is fired with both mode bits set, mode 3. 95 is 64 + 16 + 8 + 4 + 2 + 1,
    // so return and mode are 3 and red eye is on. 32 sets bit 5 alone, which turns the function
    // off. 0x107 is 7 with bit 8 added, and that extra bit changes nothing.
    for (const Case c : {Case{25, true, 0, 3, true, false}, Case{95, true, 3, 3, true, true},
                         Case{32, false, 0, 0, false, false}, Case{0x107, true, 3, 0, true, false}}) {
        // The value is streamed into each check below, because a failure inside the loop would
        // otherwise not tell which row it came from.
        const EXIF exif = iview_metadata::makeEXIF({{"EXIF_Flash", c.value}});
        EXPECT_EQ(exif.flash.exifFired, c.fired) << c.value;
        EXPECT_EQ(exif.flash.exifReturn, c.ret) << c.value;
        EXPECT_EQ(exif.flash.exifMode, c.mode) << c.value;
        EXPECT_EQ(exif.flash.exifFunction, c.function) << c.value;
        EXPECT_EQ(exif.flash.exifRedEyeMode, c.redEye) << c.value;
    }
}

// A position is six integers, three pairs of numerator and denominator for degrees, minutes and
// seconds. The result is kept as a magnitude without sign plus a hemisphere, so the sign of the
// stored value and its reference have to be merged into one.
TEST(IVMakeEXIF, PositionsAddDegreesMinutesAndSecondsWithTheirHemisphere) {
    struct Case {
        std::string name;
        IVFieldValue position;
        // Empty means that the reference field is not set at all, which the table keeps apart from
        // a reference of the wrong form.
        std::optional<IVFieldValue> reference;
        std::optional<double> latitude;
        // Empty together with the latitude: a position that cannot be read leaves no hemisphere
        // behind, even when a valid reference was stored.
        std::optional<ExifLatitudeRef> ref;
    };
    // 48/1 degrees and 30/1 minutes give 48 + 30/60 = 48.5. Only an upper-case S turns the
    // hemisphere, so other references count as north. With -48 and S the two inversions cancel and
    // the result is 48 north. A zero denominator in the seconds merely drops the seconds, while in
    // the degrees or minutes it drops the whole position.
    const std::vector<Case> cases = {
        {"south", S{48, 1, 30, 1, 0, 1}, std::string("S"), 48.5, ExifLatitudeRef::S},
        {"no reference", S{48, 1, 30, 1, 0, 1}, std::nullopt, 48.5, ExifLatitudeRef::N},
        {"a reference in lower case", S{48, 1, 30, 1, 0, 1}, std::string("s"), 48.5, ExifLatitudeRef::N},
        {"a reference of another form", S{48, 1, 30, 1, 0, 1}, std::int32_t{1}, 48.5, ExifLatitudeRef::N},
        {"south of a negative value", S{-48, 1, 0, 1, 0, 1}, std::string("S"), 48.0, ExifLatitudeRef::N},
        {"seconds", S{48, 1, 51, 1, 2934, 100}, std::string("N"), 48 + 51 / 60.0 + 29.34 / 3600,
         ExifLatitudeRef::N},
        {"seconds of no denominator", S{48, 1, 30, 1, 7, 0}, std::string("N"), 48.5, ExifLatitudeRef::N},
        {"degrees of no denominator", S{48, 0, 30, 1, 0, 1}, std::string("N"), std::nullopt, std::nullopt},
        {"minutes of no denominator", S{48, 1, 30, 0, 0, 1}, std::string("N"), std::nullopt, std::nullopt},
        {"a number, not six", 48.5, std::string("N"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        IVFieldDictionary fields;
        fields.set("GPS_Latitude", c.position);
        // The field is left out of the dictionary when the row has no reference, so the builder
        // meets a missing key and not an empty value.
        if (c.reference)
            fields.set("GPS_LatitudeRef", *c.reference);
        const EXIF exif = iview_metadata::makeEXIF(fields);
        // Has to be an ASSERT: it leaves the test when the two sides disagree, so the dereference
        // below never touches an empty latitude.
        ASSERT_EQ(exif.gps._latitude.has_value(), c.latitude.has_value()) << c.name;
        if (c.latitude) {
            // The expected value and the builder may add their fractions in a different order, so
            // the last bits can differ. The seconds row is 2934/100 = 29.34 seconds, about
            // 48.85815 degrees in total.
            EXPECT_NEAR(*exif.gps._latitude, *c.latitude, 1e-12) << c.name;
        }
        EXPECT_EQ(exif.gps._latitudeRef, c.ref) << c.name;
    }
    // Longitude: west inverts, east keeps; a number instead of six integers leaves it absent even
    // with its reference.
    const EXIF west = iview_metadata::makeEXIF(
        {{"GPS_Longitude", S{2, 1, 21, 1, 0, 1}}, {"GPS_LongitudeRef", std::string("W")}});
    // 2 + 21/60 = 2.35, stored without a sign; the W alone carries the direction.
    EXPECT_EQ(west.gps._longitude, 2.35);
    EXPECT_EQ(west.gps._longitudeRef, ExifLongitudeRef::W);
    const EXIF east = iview_metadata::makeEXIF(
        {{"GPS_Longitude", S{-2, 1, 0, 1, 0, 1}}, {"GPS_LongitudeRef", std::string("E")}});
    // A negative value with E is turned to the other hemisphere, the mirror of the negative
    // latitude with S above.
    EXPECT_EQ(east.gps._longitudeRef, ExifLongitudeRef::W);
    const EXIF number =
        iview_metadata::makeEXIF({{"GPS_Longitude", 2.35}, {"GPS_LongitudeRef", std::string("E")}});
    EXPECT_FALSE(number.gps._longitude);
    EXPECT_FALSE(number.gps._longitudeRef);
}

// Sends one number through four fields at once, since each field has its own table and the same
// number means something else in each. A change to one table shows up in its own column.
TEST(IVMakeEXIF, NumbersMapToTheirEnumerations) {
    struct Case {
        std::int32_t value;
        // The only column that can be empty. A number without an entry gives no sensing method,
        // whereas the other three fall back to their Unknown or NotDefined value.
        std::optional<EXIFSensingMethod> sensing;
        EXIFMeteringMode metering;
        EXIFExposureProgram program;
        EXIFLightSource light;
    };
    using SM = EXIFSensingMethod;
    using MM = EXIFMeteringMode;
    using EP = EXIFExposureProgram;
    using LS = EXIFLightSource;
    // The rows look for the edges of the tables: 0 and -1 below them, 6 as a gap among the sensing
    // methods, 16 as a gap among the light sources, 24 and 25 on both sides of a table's end. 255
    // has an entry for metering and light source but none for the other two.
    const std::vector<Case> cases = {
        {0, std::nullopt, MM::Unknown, EP::NotDefined, LS::Unknown},
        {1, SM::NotDefined, MM::Average, EP::Manual, LS::Daylight},
        {2, SM::OneChipColorAreaSensor, MM::CenterWeightedAverage, EP::Auto, LS::Fluorescent},
        {5, SM::ColorSequentialAreaSensor, MM::MultiSegment, EP::CreativeProgram, LS::Unknown},
        {6, std::nullopt, MM::Partial, EP::ActionProgram, LS::Unknown},
        {7, SM::TrilinearSensor, MM::Unknown, EP::PortraitMode, LS::Unknown},
        {8, SM::ColorSequentialLinearSensor, MM::Unknown, EP::LandscapeMode, LS::Unknown},
        {9, std::nullopt, MM::Unknown, EP::NotDefined, LS::FineWeather},
        {16, std::nullopt, MM::Unknown, EP::NotDefined, LS::Unknown},
        {24, std::nullopt, MM::Unknown, EP::NotDefined, LS::ISOStudioTungsten},
        {25, std::nullopt, MM::Unknown, EP::NotDefined, LS::Unknown},
        {255, std::nullopt, MM::Other, EP::NotDefined, LS::OtherLightSource},
        {-1, std::nullopt, MM::Unknown, EP::NotDefined, LS::Unknown},
    };
    for (const Case& c : cases) {
        // The literals must stay signed 32-bit values, as c.value is, because a number of another
        // form would count as absent and give the defaults.
        const EXIF exif = iview_metadata::makeEXIF({{"EXIF_SensingMethod", c.value},
                                                    {"EXIF_MeteringMode", c.value},
                                                    {"EXIF_Program", c.value},
                                                    {"EXIF_LightSource", c.value}});
        EXPECT_EQ(exif.photo.sensingMethod, c.sensing) << c.value;
        EXPECT_EQ(exif.exposure.meteringMode, c.metering) << c.value;
        EXPECT_EQ(exif.exposure.exposureProgram, c.program) << c.value;
        EXPECT_EQ(exif.exposure.lightSource, c.light) << c.value;
    }
}

// One text feeds two results. The colour space needs an exact match with a known name, while the
// colour model keeps the text itself, whether the name is known or not.
TEST(IVMakeEXIF, ColourSpaceAndColourModelFromTheSpaceText) {
    struct Case {
        std::string text;
        EXIFColorSpace space;
        std::string model;
    };
    // Case and inner spaces matter for the space: srgb and Adobe RGB are both Unknown, sRGB and
    // AdobeRGB are found. The model of the second row shows that the blank at the end of the text
    // is removed.
    for (const Case& c :
         {Case{"sRGB", EXIFColorSpace::sRGB, "sRGB"}, Case{"RGB ", EXIFColorSpace::Unknown, "RGB"},
          Case{"Adobe RGB", EXIFColorSpace::Unknown, "Adobe RGB"},
          Case{"AdobeRGB", EXIFColorSpace::AdobeRGB, "AdobeRGB"},
          Case{"srgb", EXIFColorSpace::Unknown, "srgb"}}) {
        const EXIF exif = iview_metadata::makeEXIF({{"INFO_ColorSpace", c.text}});
        EXPECT_EQ(exif.photo.colorSpace, c.space) << c.text;
        EXPECT_EQ(exif.exposure.colorModel, c.model) << c.text;
    }
}

// The capture date is the text's wall clock whatever zone the program starts in: each zone is a run of
// this program of its own (the disabled test below).
TEST(IVMakeEXIF, TheCaptureDateIsTheWallClockInEverySystemsZone) {
    // On Linux this link points at the running test binary, so the test can start itself again
    // regardless of its working directory or the name it was started by.
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    // 2019-07-14 18:30:05 read as if it were UTC is 1563129005, and that number is expected in the
    // other zones too. A reading in local time would give 1563121805 for Paris, two hours less,
    // and 1563143405 for New York, four hours more.
    for (const auto& [zone, seconds] : std::vector<std::pair<std::string, std::string>>{
             {"UTC", "1563129005"}, {"Europe/Paris", "1563129005"}, {"America/New_York", "1563129005"}}) {
        // The variables stand before the command, so only the child process sees them. The helper
        // returns output as text, so the shell appends the exit status to it; $? is still that of
        // the test program, because redirecting the error stream is no further command.
        const std::string report =
            testing::commandOutput("TZ=" + zone + " QUOR_IV_CAPTURE_SECONDS=" + seconds + " '" + program +
                                   "' --gtest_also_run_disabled_tests "
                                   "--gtest_filter=IVMakeEXIF.DISABLED_CaptureDateInTheZoneOfTheRun "
                                   "2>&1; echo \"exit status $?\"");
        EXPECT_NE(report.find("exit status 0"), std::string::npos) << zone << "\n" << report;
        // A filter that matches nothing normally ends with status 0 as well. Looking for the count
        // makes sure the child really ran its test, for instance after the test below has been
        // renamed.
        EXPECT_NE(report.find("1 test"), std::string::npos) << report;
    }
    // Dashes in place of the colons, or a date without a time, give no date at all instead of a
    // partly filled one. The first form is tried on the EXIF side and the second on the IPTC side.
    EXPECT_FALSE(
        iview_metadata::makeEXIF({{"EXIF_CaptureDate", std::string("2019-07-14 18:30:05")}})._captureDate);
    EXPECT_FALSE(
        iview_metadata::makeIPTC({{"EXIF_CaptureDate", std::string("2019:07:14")}}, {}).image.dateCreated);
}

// Disabled because it needs the variable that the parent test sets; a normal run skips it, and
// only the command line above switches it on. Its name is repeated in that filter, so both have to
// change together.
TEST(IVMakeEXIF, DISABLED_CaptureDateInTheZoneOfTheRun) {
    const char* expected = std::getenv("QUOR_IV_CAPTURE_SECONDS");
    ASSERT_TRUE(expected);
    const IVFieldDictionary fields{{"EXIF_CaptureDate", std::string("2019:07:14 18:30:05")}};
    const auto exif = iview_metadata::makeEXIF(fields);
    const auto iptc = iview_metadata::makeIPTC(fields, {});
    // Both results are dereferenced below, so both must hold a value before the test goes on.
    ASSERT_TRUE(exif._captureDate && iptc.image.dateCreated);
    // The expected text is a whole number of ten digits, which a double holds exactly, so no
    // tolerance is needed. The EXIF and the IPTC side read the same field and must agree.
    EXPECT_EQ(exif._captureDate->timeIntervalSince1970(), std::stod(expected));
    EXPECT_EQ(iptc.image.dateCreated->timeIntervalSince1970(), std::stod(expected));
}

// MARK: IPTC

TEST(IVMakeIPTC, TextsListsAndTheirCuts) {
    // One value for almost each field that is read, most of them distinct, so that a value landing
    // in the wrong member is noticed below. Fields holding lists are given as Texts and the others
    // as plain text, since the form decides whether they are read.
    const IPTC iptc = iview_metadata::makeIPTC({{"IPTC_Copyright", std::string("© Ann")},
                                                {"IPTC_UsageTerms", std::string("No reuse")},
                                                {"IPTC_Caption", std::string("Boats")},
                                                {"IPTC_CaptionWriter", std::string(" Ann , Bob||x ,, ")},
                                                {"IPTC_Headline", std::string("Harbour")},
                                                {"IPTC_PrimaryCategory", std::string("TRV")},
                                                {"IPTC_Category", Texts{"Boats||b", "Sea"}},
                                                {"IPTC_SubjectReference", Texts{"IPTC:01"}},
                                                {"IPTC_Keyword", Texts{"harbour", "dawn"}},
                                                {"IPTC_People", Texts{"Ann"}},
                                                {"IPTC_Event", Texts{"Wedding", "Party"}},
                                                {"IPTC_IntellectualGenre", std::string("Feature,Profile")},
                                                {"IPTC_Scene", Texts{"011900"}},
                                                {"IPTC_Location", std::string("Quay")},
                                                {"IPTC_City", std::string("Saint-Malo")},
                                                {"IPTC_State", std::string("Brittany")},
                                                {"IPTC_Country", std::string("France")},
                                                {"IPTC_CountryCode", std::string("FR")},
                                                {"IPTC_Creator", std::string("Ann")},
                                                {"IPTC_CreatorTitle", std::string("Photographer")},
                                                {"IPTC_CreatorAddress", std::string("1 Quay")},
                                                {"IPTC_CreatorCity", std::string("Rennes")},
                                                {"IPTC_CreatorState", std::string("Brittany")},
                                                {"IPTC_CreatorPostcode", std::string("35000")},
                                                {"IPTC_CreatorCountry", std::string("France")},
                                                {"IPTC_CreatorPhone", std::string("+33")},
                                                {"IPTC_CreatorEmail", std::string("ann@example.com")},
                                                {"IPTC_CreatorURL", std::string("https://example.com")},
                                                {"IPTC_Status", std::string("Final")},
                                                {"IPTC_Instructions", std::string("Credit")},
                                                {"IPTC_Credit", std::string("Ann, Agency")},
                                                {"IPTC_Source", std::string("Own")},
                                                // Not read here.
                                                {"IPTC_Title", std::string("T")},
                                                {"IPTC_URL", std::string("u")}},
                                               {});
    EXPECT_EQ(iptc.copyright.copyright, "© Ann");
    EXPECT_EQ(iptc.copyright.usageTerms, "No reuse");
    // Stays empty although IPTC_URL holds a value, as that field does not feed it.
    EXPECT_FALSE(iptc.copyright.copyrightInfoUrl);
    EXPECT_EQ(iptc.content.description, "Boats");
    // The text has four pieces between its commas but gives three entries. Ann and Bob lose the
    // blanks around them, Bob also loses everything from the two bars on, and the two blank pieces
    // at the end leave a single empty entry.
    EXPECT_EQ(iptc.content.descriptionWriter, (Texts{"Ann", "Bob", ""}));
    EXPECT_EQ(iptc.content.headline, "Harbour");
    EXPECT_EQ(iptc.content.category, "TRV");
    // The cut at two bars applies to the entries of a stored list as well, so Boats||b becomes
    // Boats.
    EXPECT_EQ(iptc.content.otherCategories, (Texts{"Boats", "Sea"}));
    EXPECT_EQ(iptc.content.subjectCode, (Texts{"IPTC:01"}));
    EXPECT_EQ(iptc.content.keywords, (Texts{"harbour", "dawn"}));
    EXPECT_EQ(iptc.content.faces, (Texts{"Ann"}));
    // IPTC_People fills two members, the faces of the content and the people shown, so a change to
    // its reading affects both.
    EXPECT_EQ(iptc.extended.peopleShown, (Texts{"Ann"}));
    EXPECT_EQ(iptc.content.events, (Texts{"Wedding", "Party"}));
    // The same events once more as a single text, joined by a comma without a blank.
    EXPECT_EQ(iptc.extended.event, "Wedding,Party");
    // Without names of user fields, the empty second argument here, there is no list at all, not
    // an empty one.
    EXPECT_FALSE(iptc.content.userfields);
    // Stored as one text and cut at the comma, unlike the scene codes below, which are stored as a
    // list already.
    EXPECT_EQ(iptc.image.intellectualGenre, (Texts{"Feature", "Profile"}));
    EXPECT_EQ(iptc.image.iptcScene, (Texts{"011900"}));
    EXPECT_EQ(iptc.image.location, "Quay");
    EXPECT_EQ(iptc.image.city, "Saint-Malo");
    EXPECT_EQ(iptc.image.stateProvince, "Brittany");
    EXPECT_EQ(iptc.image.country, "France");
    EXPECT_EQ(iptc.image.countryIsoCode, "FR");
    EXPECT_EQ(iptc.contact.creator, (Texts{"Ann"}));
    EXPECT_EQ(iptc.contact.jobTitle, "Photographer");
    EXPECT_EQ(iptc.contact.address, "1 Quay");
    EXPECT_EQ(iptc.contact.city, "Rennes");
    EXPECT_EQ(iptc.contact.stateProvince, "Brittany");
    EXPECT_EQ(iptc.contact.postalCode, "35000");
    EXPECT_EQ(iptc.contact.country, "France");
    EXPECT_EQ(iptc.contact.phone, "+33");
    EXPECT_EQ(iptc.contact.email, "ann@example.com");
    EXPECT_EQ(iptc.contact.website, "https://example.com");
    // Comes from IPTC_Status, not from IPTC_Title, whose value T was stored as well.
    EXPECT_EQ(iptc.status.title, "Final");
    EXPECT_FALSE(iptc.status.jobIdentifier);
    EXPECT_EQ(iptc.status.instructions, "Credit");
    // The credit is cut like the creators: two entries, without the blank after the comma.
    EXPECT_EQ(iptc.status.creditLine, (Texts{"Ann", "Agency"}));
    EXPECT_EQ(iptc.status.source, "Own");

    // A list field stored as text, or a text field stored as a list, is absent.
    const IPTC mistyped = iview_metadata::makeIPTC({{"IPTC_Keyword", std::string("harbour")},
                                                    {"IPTC_Caption", Texts{"Boats"}},
                                                    {"IPTC_Event", std::string("x")}},
                                                   {});
    // A single text is not taken as a list of one entry.
    EXPECT_FALSE(mistyped.content.keywords);
    EXPECT_FALSE(mistyped.content.description);
    // The joined event text is made from the list form, so an event stored as text gives neither
    // list nor joined text.
    EXPECT_FALSE(mistyped.extended.event);
}

// The catalog holds the names of the user fields in order, and the item holds the values under
// numbered keys. The first name belongs to UF_01, the second to UF_02, and a pair is written as
// name, slash, value.
TEST(IVMakeIPTC, UserFieldsPairTheCatalogsNamesWithTheirValues) {
    struct Case {
        std::string name;
        IVFieldDictionary fields;
        Texts names;
        // Separates no list, when the catalog names no user fields, from an empty list, when there
        // are names but the item has no values.
        std::optional<Texts> expected;
    };
    // One name more than the fields that are read. F16 still pairs with UF_16, while the value of
    // UF_17 must not appear, although both its name and its value are there.
    Texts seventeen;
    for (int i = 1; i <= 17; ++i)
        seventeen.push_back("F" + std::to_string(i));
    // Job is the second name and so takes UF_02; Client has no value and is skipped without
    // leaving an empty pair. The integer 7 is written as text here, whereas a plain text field
    // would reject it.
    const std::vector<Case> cases = {
        {"no names", {{"UF_01", std::string("x")}}, {}, std::nullopt},
        {"one of two with a value", {{"UF_02", std::string("J-7")}}, {"Client", "Job"}, Texts{"Job/J-7"}},
        {"names without values", {}, {"Client"}, Texts{}},
        {"a number", {{"UF_01", std::int32_t{7}}}, {"Count"}, Texts{"Count/7"}},
        {"beyond the sixteenth",
         {{"UF_16", std::string("last")}, {"UF_17", std::string("none")}},
         seventeen,
         Texts{"F16/last"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iview_metadata::makeIPTC(c.fields, c.names).content.userfields, c.expected) << c.name;
}

} // namespace
} // namespace quor

// The photo metadata of a Luminar image: the dictionaries built from its EXIF row or its file, the
// migrated IPTC, and the neutral EXIF and IPTC values made from them.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using namespace quor;
namespace lf = quor::luminar_fixture;
namespace K = quor::luminar_metadata_keys;
using luminar_metadata::buildPhotoMetadata;

namespace {

// The EXIF columns of the kit's standard image, returned by value, so a test may change its row
// freely without touching another's. Several expectations rest on the values the kit puts there:
// ISO 200, exposure time 1/250, maker "Canon" and camera name "Canon EOS R". A change to that
// fixture row shows up here as failing numbers.
LuminarExifMetadata fullRow() {
    return lf::image("A", "a.jpg").exif;
}

// Metadata whose only content is the number dictionary, so whatever exif() returns can come from
// those entries alone. It goes straight to the constructor and bypasses buildPhotoMetadata, which
// lets a test use dictionaries that no row would give, such as a shutter speed without an exposure
// time.
LuminarCatalogPhotoMetadata withNumbers(LuminarExifNumberData numbers) {
    return LuminarCatalogPhotoMetadata(std::nullopt, std::move(numbers), std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// The content section has a description but no title, and the extended section is filled. Both are
// deliberate inputs of MigratedIPTCAnswersFirst: the first shows that a title is not borrowed from
// the dictionary, the second that the event is dropped.
const std::string kMigrated = R"({"contact":{"creator":["Ann","Bob"]},"content":{"description":"Caption"},
"copyright":{"copyright":"(c) Ann"},"image":{},"status":{},"extended":{"event":"dropped"}})";

} // namespace

TEST(LuminarPhotoMetadata, ACompleteRowFillsTheDictionaries) {
    auto row = fullRow();
    // 2 lies in the range of EXIF exposure programs, so if this column were filed as the program,
    // the checks below would find a value.
    row.ad_tone_exposure = 2;
    // A zero that the row states must stay apart from a value that is absent, hence the check that
    // the key exists with 0.
    row.iso_speed = 0;
    const auto metadata = buildPhotoMetadata(row, std::nullopt, 4, true, std::nullopt);
    const auto& texts = *metadata->exifStringData();
    const auto& numbers = *metadata->exifNumberData();
    // The camera name replaces the maker.
    EXPECT_EQ(texts.at(std::string(kCGImagePropertyTIFFMake)), "Canon EOS R");
    EXPECT_EQ(texts.at(std::string(K::lensModel)), "RF 35mm F1.8");
    // One f-number of the row is filed under both keys, so a reader of either key finds the same
    // number.
    EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifFNumber)),
              numbers.at(std::string(kCGImagePropertyExifApertureValue)));
    EXPECT_EQ(numbers.at(std::string(K::kCGImagePropertyExifISOSpeed)), 0); // zero is stored
    // The tone exposure is no exposure program.
    EXPECT_FALSE(numbers.count(std::string(kCGImagePropertyExifExposureProgram)));
    // No file was given, and the row alone yields no orientation.
    EXPECT_FALSE(metadata->orientation);
    EXPECT_EQ(metadata->rating(), 4);
    EXPECT_EQ(metadata->favorite, true);
    // Without migrated IPTC the creator is the text filed as the camera make.
    EXPECT_EQ(metadata->creator(), "Canon EOS R");
    EXPECT_FALSE(metadata->exif().exposure.exposureProgram);

    // With the camera name gone, the make falls back to the maker column, and creator() follows it
    // from "Canon EOS R" to "Canon". The metadata has to be built again, as the test reads the
    // changed row through a new object.
    row.camera_name_wide_ch.reset();
    EXPECT_EQ(buildPhotoMetadata(row, std::nullopt, 0, std::nullopt, std::nullopt)->creator(), "Canon");
}

// The dictionaries of a filled row are filed on first use, which may come from several threads at
// once and through copies (a master's version is one): all see the same, complete dictionaries.
TEST(LuminarPhotoMetadata, FilledRowDictionariesAreFiledOnceForEveryCopy) {
    // Nothing may ask this object for its dictionaries before the threads do, or the first use
    // would no longer be the concurrent one under test.
    const auto metadata = buildPhotoMetadata(fullRow(), std::nullopt, 2, std::nullopt, std::nullopt);
    // Copied before the first use, so the copy starts out without filed dictionaries too.
    const auto copy = std::make_shared<LuminarCatalogPhotoMetadata>(*metadata);
    // Sized before the threads start: each thread writes only its own element, so the vector needs
    // no lock, and it must not grow while they run.
    std::vector<std::optional<std::int64_t>> isos(8);
    std::vector<std::thread> threads;
    // Even indexes ask the original and odd ones the copy, four threads each, so both objects race
    // for the first filing.
    for (std::size_t i = 0; i < isos.size(); ++i)
        threads.emplace_back([&, i] { isos[i] = (i % 2 == 0 ? metadata : copy)->exif().exposure.ISO; });
    // The results may be read only after the joins. A std::thread destroyed while still joinable
    // would end the process.
    for (auto& thread : threads)
        thread.join();
    for (const auto& iso : isos)
        EXPECT_EQ(iso, 200);
    EXPECT_EQ(copy->exifNumberData(), metadata->exifNumberData());
    EXPECT_EQ(copy->exifStringData(), metadata->exifStringData());
    // Twenty numbers and five texts make a complete filing. The texts are model, make, lens make,
    // lens model and analog balance: camera name and maker share the make key, so six text columns
    // give five entries.
    EXPECT_EQ(metadata->exifNumberData()->size(), 20u);
    EXPECT_EQ(metadata->exifStringData()->size(), 5u);
}

// The flag is_full_filled_bool decides whether the row's columns are filed. When it is false and
// no file can be read, the date column is the one EXIF value that survives. Where it is found
// depends on the path: captureDate holds it without one, and with a path the number dictionary has
// it as well.
TEST(LuminarPhotoMetadata, AnIncompleteRowWithoutFileKeepsOnlyTheDate) {
    auto row = fullRow();
    // The other columns keep their fixture values, so the empty dictionaries below come from this
    // flag and not from an empty row.
    row.is_full_filled_bool = false;
    row.date_time_int_64 = 1'600'000'000;
    const auto metadata = buildPhotoMetadata(row, std::nullopt, 3, std::nullopt, std::nullopt);
    // Both dictionaries exist and are empty, they are not absent. The dereference here relies on
    // that.
    EXPECT_TRUE(metadata->exifStringData()->empty());
    EXPECT_TRUE(metadata->exifNumberData()->empty());
    EXPECT_EQ(metadata->captureDate, Date::since1970(1'600'000'000));
    EXPECT_EQ(metadata->rating(), 3);
    // A path that names no regular file gives only the date.
    const auto missing = buildPhotoMetadata(row, std::string("/dev/null"), 3, std::nullopt, std::nullopt);
    // Exactly one entry: none of the row's other numbers may slip in beside the date.
    EXPECT_EQ(missing->exifNumberData()->size(), 1u);
    EXPECT_TRUE(missing->exifNumberData()->count(std::string(kCGImagePropertyExifDateTimeOriginal)));

    // 0, the column's default, is an image without an EXIF date, not 1970-01-01.
    row.date_time_int_64 = 0;
    // The same row with 0 instead of 1,600,000,000 loses its capture date altogether.
    EXPECT_FALSE(buildPhotoMetadata(row, std::nullopt, 3, std::nullopt, std::nullopt)->captureDate);
    const auto undated = buildPhotoMetadata(row, std::string("/dev/null"), 3, std::nullopt, std::nullopt);
    EXPECT_FALSE(undated->captureDate);
    // On the path branch the date entry disappears as well, so the dictionary goes from one entry
    // to none.
    EXPECT_TRUE(undated->exifNumberData()->empty());
    // The rule for 0 does not depend on the flag: a filled row without a date has no capture date
    // either.
    row.is_full_filled_bool = true;
    EXPECT_FALSE(buildPhotoMetadata(row, std::nullopt, 3, std::nullopt, std::nullopt)->captureDate);
}

// The dictionary holds doubles, while the neutral EXIF wants integers, enumeration values and
// times. Each case feeds one or two entries through exif() and checks the one field they lead to.
// A value that cannot be represented, or that is no known member of an enumeration, must leave its
// field empty.
TEST(LuminarPhotoMetadata, NumbersThatBecomeIntegersOrTimes) {
    // The check receives the finished EXIF, so a case can compare exactly, compare as a double or
    // expect no value, as its field needs.
    struct Case {
        std::string name;
        LuminarExifNumberData numbers;
        std::function<void(const EXIF&)> check;
    };
    // The value is a power of two: the time is 2^-tv seconds, with 2^|tv| rounded to a whole
    // number first. So 7 gives 1/128, 2.5 gives 2^2.5 = 5.66 and thus 1/6, and -1.6 gives 2^1.6 =
    // 3.03 and thus 3 seconds. 1e300 overflows and gives no time.
    const auto shutter = [](double tv) {
        return LuminarExifNumberData{{std::string(kCGImagePropertyExifShutterSpeedValue), tv}};
    };
    // Rounding differs by field: ISO 99.5 becomes 100 and light source 20.6 becomes 21, which is
    // D65, but focal length 49.9 is cut to 49. Infinity, NaN and 1e300 must be caught before the
    // conversion, since casting a double outside the integer's range is undefined in C++. Codes
    // such as metering 7, light source 6 and program 9 have no member, so they give no value.
    const std::vector<Case> cases{
        {"shutter 7", shutter(7),
         [](const EXIF& e) { EXPECT_DOUBLE_EQ(*e.exposure.exposureTime, 1.0 / 128); }},
        {"shutter -1", shutter(-1), [](const EXIF& e) { EXPECT_EQ(e.exposure.exposureTime, 2.0); }},
        {"shutter 2.5", shutter(2.5),
         [](const EXIF& e) { EXPECT_DOUBLE_EQ(*e.exposure.exposureTime, 1.0 / 6); }},
        {"shutter -1.6", shutter(-1.6), [](const EXIF& e) { EXPECT_EQ(e.exposure.exposureTime, 3.0); }},
        {"shutter 1e300", shutter(1e300), [](const EXIF& e) { EXPECT_FALSE(e.exposure.exposureTime); }},
        {"exposure time wins",
         {{std::string(kCGImagePropertyExifShutterSpeedValue), 7},
          {std::string(kCGImagePropertyExifExposureTime), 0.5}},
         [](const EXIF& e) { EXPECT_EQ(e.exposure.exposureTime, 0.5); }},
        {"ISO 99.5",
         {{std::string(K::kCGImagePropertyExifISOSpeed), 99.5}},
         [](const EXIF& e) { EXPECT_EQ(e.exposure.ISO, 100); }},
        {"ISO infinite",
         {{std::string(K::kCGImagePropertyExifISOSpeed), std::numeric_limits<double>::infinity()}},
         [](const EXIF& e) { EXPECT_FALSE(e.exposure.ISO); }},
        {"ISO 1e300",
         {{std::string(K::kCGImagePropertyExifISOSpeed), 1e300}},
         [](const EXIF& e) { EXPECT_FALSE(e.exposure.ISO); }},
        {"light source 20.6",
         {{std::string(kCGImagePropertyExifLightSource), 20.6}},
         [](const EXIF& e) { EXPECT_EQ(e.exposure.lightSource, EXIFLightSource::D65); }},
        {"light source 6",
         {{std::string(kCGImagePropertyExifLightSource), 6}},
         [](const EXIF& e) { EXPECT_FALSE(e.exposure.lightSource); }},
        {"focal 49.9",
         {{std::string(kCGImagePropertyExifFocalLenIn35mmFilm), 49.9}},
         [](const EXIF& e) { EXPECT_EQ(e.photo.focalLengthIn35mmFilm, 49); }},
        {"focal NaN",
         {{std::string(kCGImagePropertyExifFocalLenIn35mmFilm), std::nan("")}},
         [](const EXIF& e) { EXPECT_FALSE(e.photo.focalLengthIn35mmFilm); }},
        {"metering 255",
         {{std::string(kCGImagePropertyExifMeteringMode), 255}},
         [](const EXIF& e) { EXPECT_EQ(e.exposure.meteringMode, EXIFMeteringMode::Other); }},
        {"metering 7",
         {{std::string(kCGImagePropertyExifMeteringMode), 7}},
         [](const EXIF& e) { EXPECT_FALSE(e.exposure.meteringMode); }},
        {"white balance 1",
         {{std::string(kCGImagePropertyExifWhiteBalance), 1}},
         [](const EXIF& e) { EXPECT_EQ(e.exposure.whiteBalance, EXIFWhiteBalance::Manual); }},
        {"program 3",
         {{std::string(kCGImagePropertyExifExposureProgram), 3}},
         [](const EXIF& e) { EXPECT_EQ(e.exposure.exposureProgram, EXIFExposureProgram::AperturePriority); }},
        {"program 9",
         {{std::string(kCGImagePropertyExifExposureProgram), 9}},
         [](const EXIF& e) { EXPECT_FALSE(e.exposure.exposureProgram); }},
        {"date from the dictionary",
         {{std::string(kCGImagePropertyExifDateTimeOriginal), 86400}},
         [](const EXIF& e) { EXPECT_EQ(e.captureDate(), Date::since1970(86400)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets metadata of its own from a copy of its numbers, so no entry carries over
        // to the next one.
        c.check(withNumbers(c.numbers).exif());
    }
}

TEST(LuminarPhotoMetadata, MigratedIPTCAnswersFirst) {
    // Title and rights are both set here, and differ from the JSON, so an answer taken from the
    // wrong source is visible at once.
    IPTCStringData iptc{{std::string(kCGImagePropertyIPTCObjectName), "Dictionary title"},
                        {std::string(kCGImagePropertyIPTCCopyrightNotice), "Dictionary rights"}};
    // The JSON text parses, so it fills migratedIPTC, and from then on it outranks the dictionary
    // passed before it.
    LuminarCatalogPhotoMetadata migrated(std::nullopt, std::nullopt, iptc, kMigrated, Date::since1970(10), 2,
                                         false, std::nullopt);
    ASSERT_TRUE(migrated.migratedIPTC);
    // A migrated IPTC without a title has no title, whatever the dictionary holds.
    EXPECT_FALSE(migrated.title());
    EXPECT_EQ(migrated.caption(), "Caption");
    // The JSON holds a list of creators, which is joined with a comma and a space.
    EXPECT_EQ(migrated.creator(), "Ann, Bob");
    EXPECT_EQ(migrated.rights(), "(c) Ann");
    // Only the id and the name vary. A keyword may have no name, which the second one below uses.
    const auto keyword = [](std::int64_t id, std::optional<std::string> name) {
        return CatalogKeyword(id, "K" + std::to_string(id), std::move(name), std::nullopt, std::nullopt, true,
                              std::nullopt);
    };
    const IPTC value =
        migrated.iptc(std::vector<CatalogKeyword>{keyword(1, "b"), keyword(2, std::nullopt), keyword(3, "a")},
                      std::vector<std::string>{"Zed", "Amy"});
    // The nameless keyword is left out and the rest are sorted: "b", none, "a" becomes "a", "b".
    EXPECT_EQ(value.content.keywords, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(value.content.faces, (std::vector<std::string>{"Amy", "Zed"}));
    // The creation date comes from the capture date given to the constructor, as the JSON has
    // none.
    EXPECT_EQ(value.image.dateCreated, Date::since1970(10));
    EXPECT_FALSE(value.extended.event); // the extended section is not carried over

    // Text that is not JSON must not throw. It leaves migratedIPTC empty, and the dictionary
    // answers instead.
    LuminarCatalogPhotoMetadata plain(std::nullopt, std::nullopt, iptc, std::string("{not json"),
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(plain.migratedIPTC);
    EXPECT_EQ(plain.title(), "Dictionary title");
    EXPECT_EQ(plain.iptc(std::nullopt, std::nullopt).copyright.copyright, "Dictionary rights");
    // Absent values are printed as placeholders: a missing rating as 0 and a missing favorite as
    // "-". The title does not stand in for the caption.
    EXPECT_EQ(plain.description(),
              "📸 Luminar Metadata (Caption: Untitled), Creator: Unspecified, Copyright: "
              "Dictionary rights, Rights: Unspecified, Rating: 0, Favorite: -");
}

// A filled row is kept packed until its dictionaries are first asked for: every value must come
// back as the row held it. Texts absent, empty, long (a two-byte length), with a NUL or non-ASCII;
// the analog balance at its default text, empty and another; numbers at zero, negative zero,
// infinite and tiny; integer columns at the ends of their range.
TEST(LuminarPhotoMetadata, AFilledRowFilesEveryValueItHeld) {
    using Row = LuminarExifMetadata;
    // 300 characters do not fit a one-byte length, whose largest value is 255.
    const std::string longText(300, 'x');
    // A case changes a fresh full row, then sees both dictionaries made from it, so it can also
    // check what the change left alone.
    struct Case {
        std::string name;
        std::function<void(Row&)> change;
        std::function<void(const LuminarExifStringData&, const LuminarExifNumberData&)> check;
    };
    // Keeps an absent key apart from an empty text: the first gives nullopt, the second "". Using
    // at() would throw for the first.
    const auto text = [](const LuminarExifStringData& texts, std::string_view key) {
        const auto found = texts.find(key);
        return found == texts.end() ? std::optional<std::string>() : found->second;
    };
    // As doubles the two ends behave differently: the lowest, -2^63, is exact, while the highest,
    // 2^63 - 1, rounds up to 2^63. The checks therefore compare with the cast value and not with
    // the integer.
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // Some of the lambdas capture the locals above by reference, so the table must not outlive
    // this test body.
    const std::vector<Case> cases{
        {"texts absent",
         [](Row& r) {
             r.camera_model_wide_ch.reset();
             r.camera_maker_wide_ch.reset();
             r.camera_name_wide_ch.reset();
             r.lens_maker_wide_ch.reset();
             r.lens_pretty_name_wide_ch.reset();
         },
         [&](const LuminarExifStringData& texts, const LuminarExifNumberData&) {
             EXPECT_EQ(texts.size(), 1u); // the analog balance alone
             EXPECT_EQ(text(texts, K::kCGImagePropertyDNGAnalogBalance), Row::defaultOf_analog_balance);
         }},
        {"texts empty, long, with a NUL and non-ASCII",
         [&](Row& r) {
             r.camera_model_wide_ch = "";
             // Removed so that the make key shows the maker. Otherwise the camera name would hide
             // the long text.
             r.camera_name_wide_ch.reset();
             r.camera_maker_wide_ch = longText;
             // The length is passed because a string made from the bare literal would end at the
             // NUL and hold only "a".
             r.lens_maker_wide_ch = std::string("a\0b", 3);
             r.lens_pretty_name_wide_ch = "NIKKOR Z 24-70mm \xC3\xA9";
             r.analog_balance = "";
         },
         [&](const LuminarExifStringData& texts, const LuminarExifNumberData&) {
             EXPECT_EQ(text(texts, kCGImagePropertyTIFFModel), "");
             EXPECT_EQ(text(texts, kCGImagePropertyTIFFMake), longText);
             EXPECT_EQ(text(texts, kCGImagePropertyExifLensMake), std::string("a\0b", 3));
             EXPECT_EQ(text(texts, K::lensModel), "NIKKOR Z 24-70mm \xC3\xA9");
             EXPECT_EQ(text(texts, K::kCGImagePropertyDNGAnalogBalance), "");
         }},
        {"another analog balance", [](Row& r) { r.analog_balance = "analog_balance: [0.5, 1.0, 1.0, 1.0]"; },
         [&](const LuminarExifStringData& texts, const LuminarExifNumberData&) {
             EXPECT_EQ(text(texts, K::kCGImagePropertyDNGAnalogBalance),
                       "analog_balance: [0.5, 1.0, 1.0, 1.0]");
         }},
        {"numbers zero, negative zero, infinite, tiny",
         [](Row& r) {
             r.number = 0;
             r.focal_len = -0.0;
             r.focal_len35mm = std::numeric_limits<double>::infinity();
             // The smallest positive double turns to zero if it is ever stored in a narrower type.
             // -1.0 / 3 below would likewise lose digits as a float.
             r.iso_speed = std::numeric_limits<double>::denorm_min();
             r.ev = -1.0 / 3;
             r.shutter_max = -std::numeric_limits<double>::infinity();
         },
         [](const LuminarExifStringData&, const LuminarExifNumberData& numbers) {
             // Every number is filed, zero or not.
             EXPECT_EQ(numbers.size(), 20u);
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifFNumber)), 0);
             // 0.0 and -0.0 compare equal, so only the sign bit shows that each came back as it
             // was stored.
             EXPECT_FALSE(std::signbit(numbers.at(std::string(kCGImagePropertyExifFNumber))));
             EXPECT_TRUE(std::signbit(numbers.at(std::string(kCGImagePropertyExifFocalLength))));
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifFocalLenIn35mmFilm)),
                       std::numeric_limits<double>::infinity());
             EXPECT_EQ(numbers.at(std::string(K::kCGImagePropertyExifISOSpeed)),
                       std::numeric_limits<double>::denorm_min());
             EXPECT_EQ(numbers.at(std::string(K::kCGImagePropertyCIFFMeasuredEV)), -1.0 / 3);
             EXPECT_EQ(numbers.at(std::string(K::shutterMax)), -std::numeric_limits<double>::infinity());
             // A column the case left alone, to show that the odd values around it did not shift
             // or replace its neighbour.
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifExposureTime)), 1.0 / 250);
         }},
        {"integers at the ends of their range",
         [&](Row& r) {
             r.white_balance = lowest;
             r.white_balance_index = highest;
             r.metering_mode = -1;
             r.bits_per_sample = 0;
             r.light_source = 255;
             // Far below zero but not 0, so it counts as a date. Only the exact default means that
             // there is none.
             r.date_time_int_64 = lowest;
         },
         [&](const LuminarExifStringData&, const LuminarExifNumberData& numbers) {
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifWhiteBalance)),
                       static_cast<double>(lowest));
             EXPECT_EQ(numbers.at(std::string(K::kCGImagePropertyCIFFWhiteBalanceIndex)),
                       static_cast<double>(highest));
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifMeteringMode)), -1);
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifCompressedBitsPerPixel)), 0);
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifLightSource)), 255);
             EXPECT_EQ(numbers.at(std::string(kCGImagePropertyExifDateTimeOriginal)),
                       static_cast<double>(lowest));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new full row for each case, since the changes are made in place.
        auto row = fullRow();
        c.change(row);
        const auto metadata = buildPhotoMetadata(row, std::nullopt, 0, std::nullopt, std::nullopt);
        // Both are dereferenced in the next line, so a missing one has to end the test here.
        ASSERT_TRUE(metadata->exifStringData() && metadata->exifNumberData());
        c.check(*metadata->exifStringData(), *metadata->exifNumberData());
        // The date is also held outside the dictionaries, as seconds in a double, so the expected
        // value takes the same cast.
        EXPECT_EQ(metadata->captureDate, Date::since1970(static_cast<double>(row.date_time_int_64)));
    }
}

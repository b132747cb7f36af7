// The media properties of a legacy master (decoded field by field from untrusted bytes) and the EXIF
// and IPTC values built from them.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMediaProperties.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadataValues.h"
#include "core/Dates/DateFormats.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include <thread>

using namespace quor;
using MP = ApplePhotosMediaProperties;

namespace {

using Dict = PropertyValue::Dictionary;

// Tests build input by writing a real property list rather than keeping raw bytes, so the decoder
// gets what the platform's writer produces. Binary is the default and the XML form is chosen by
// argument.
Bytes plist(Dict root, PropertyList::Format format = PropertyList::Format::binary) {
    return PropertyList::write(PropertyValue(std::move(root)), format);
}

// Writes the dictionary and decodes it again in one step. The result is empty when the bytes as a
// whole are refused, so callers assert on it before reading through it.
std::optional<MP> decoded(Dict root) {
    const auto bytes = plist(std::move(root));
    return MP::decode(bytes);
}

PropertyValue array(std::initializer_list<PropertyValue> values) {
    return PropertyValue(PropertyValue::Array(values));
}

// Bad values sit beside good ones in the same dictionaries: an orientation of 0, text for a star
// rating, a number for the "{Exif}" latitude. Each must come out as nullopt while its neighbours
// still read, and the unrelated "{Maker}" section must do no harm.
TEST(LegacyMediaProperties, DecodesFieldByFieldKeepingWhatReads) {
    // An odd tag costs only its own field.
    const auto media = decoded(
        {{"PixelWidth", 4032},
         {"PixelHeight", 3024},
         {"Orientation", 0},
         {"{Exif}", Dict{{"LightSource", 16},
                         {"FNumber", 2.8},
                         {"ISOSpeedRatings", array({100})},
                         {"ExifVersion", array({2, 3, 1})},
                         {"Latitude", 12.0}}},
         {"{IPTC}",
          Dict{{"StarRating", "five"}, {"Country/PrimaryLocationName", "France"}, {"CopyrightNotice", "©"}}},
         {"{GPS}", Dict{{"Latitude", 51.5}}},
         {"{Maker}", Dict{{"Anything", 1}}},
         {"{TIFF}", "not a dictionary"}});
    // The assertion ends the test here on failure, since the lines below read through the
    // optional.
    ASSERT_TRUE(media);
    EXPECT_EQ(media->pixelWidth, 4032);
    EXPECT_EQ(media->pixelHeight, 3024);
    EXPECT_EQ(media->orientation, std::nullopt);
    // A section of the wrong type is absent as a whole, unlike "{Exif}", which stays present with
    // only its odd fields empty.
    EXPECT_FALSE(media->tiff);
    ASSERT_TRUE(media->exif);
    EXPECT_EQ(media->exif->lightSource, std::nullopt);
    EXPECT_EQ(media->exif->fNumber, 2.8);
    // The integer 100 in the list is read as a double, while the version list below keeps its
    // integers.
    EXPECT_EQ(media->exif->ISOSpeedRatings, std::vector<double>{100.0});
    EXPECT_EQ(media->exif->exifVersion, (std::vector<std::int64_t>{2, 3, 1}));
    EXPECT_EQ(media->exif->latitude, std::nullopt);
    ASSERT_TRUE(media->iptc);
    EXPECT_EQ(media->iptc->starRating, std::nullopt);
    // The slash belongs to the key "Country/PrimaryLocationName"; it is not a path into a nested
    // dictionary.
    EXPECT_EQ(media->iptc->primaryLocation, "France");
    EXPECT_EQ(media->iptc->copyrightNotice, "©");
    ASSERT_TRUE(media->gps);
    // The same key "Latitude" gave nothing under "{Exif}" but reads here, so each section has its
    // own rule for the key.
    EXPECT_EQ(media->gps->latitude, 51.5);
    EXPECT_EQ(media->gps->latitudeRef, std::nullopt);
}

TEST(LegacyMediaProperties, EnumerationsTakeTheirCasesOnly) {
    struct Case {
        PropertyValue orientation;
        std::optional<EXIFOrientation> expected;
        PropertyValue lightSource;
        std::optional<EXIFLightSource> expectedLight;
    };
    // Zero is a case of the light source but not of the orientation, and 9 lies just past EXIF's
    // last orientation, 8. The third row guards against loose conversion: true must not pass as
    // orientation 1, nor 4.5 be cut to light source 4.
    const Case cases[] = {
        {6, EXIFOrientation::RightTop, 255, EXIFLightSource::OtherLightSource},
        {9, std::nullopt, 0, EXIFLightSource::Unknown},
        {true, std::nullopt, 4.5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto media =
            decoded({{"Orientation", c.orientation}, {"{Exif}", Dict{{"LightSource", c.lightSource}}}});
        ASSERT_TRUE(media);
        EXPECT_EQ(media->orientation, c.expected);
        // Reading through exif relies on the section being present even when its only field came
        // out empty, as in the third row.
        EXPECT_EQ(media->exif->lightSource, c.expectedLight);
    }
}

TEST(LegacyMediaProperties, ReadsXMLAndRefusesHostileBytes) {
    const auto xml = plist({{"PixelWidth", 10}}, PropertyList::Format::xml);
    EXPECT_EQ(MP::decode(xml)->pixelWidth, 10);
    // An empty dictionary is valid input and gives properties with nothing set, which differs from
    // the empty optional returned for refused bytes.
    EXPECT_EQ(MP::decode(plist({})), MP{});

    // The text starts with the binary format's own signature, so recognising the header is not
    // enough; the rest has to be parsed and rejected.
    const std::string garbage = "bplist00 not really";
    EXPECT_FALSE(
        MP::decode(std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size())));
    // This list is well formed, but its root is an array and the decoder needs a dictionary.
    EXPECT_FALSE(MP::decode(PropertyList::write(array({1, 2}), PropertyList::Format::binary)));

    // 2 MiB of data under a key the decoder never reads.
    Bytes big(2 * 1024 * 1024, 0x41);
    EXPECT_FALSE(MP::decode(plist({{"Blob", PropertyValue(big)}})));

    // 10,000 nested arrays, written as XML by hand (the writer refuses such depth).
    std::string nested = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Opening and closing tags balance, so the text is well formed and only deeply nested. An
    // array at the root is refused anyway; what counts is that decode returns an empty result
    // instead of exhausting the stack.
    for (int i = 0; i < 10000; ++i)
        nested += "<array>";
    for (int i = 0; i < 10000; ++i)
        nested += "</array>";
    nested += "</plist>";
    EXPECT_FALSE(MP::decode(std::span(reinterpret_cast<const std::uint8_t*>(nested.data()), nested.size())));
}

// Two blobs are tried, one holding its bytes and one fetching them through a callback. Only the
// callback raises the counter, which is atomic because it may run on any of the threads.
TEST(LegacyMediaProperties, OneBlobIsDecodedOnceForAllThreads) {
    std::atomic<int> reads = 0;
    const Bytes bytes = plist({{"PixelWidth", 7}});
    for (const auto& blob : {std::make_shared<ApplePhotosMediaPropertiesBlob>(bytes),
                             std::make_shared<ApplePhotosMediaPropertiesBlob>([&]() -> std::optional<Bytes> {
                                 ++reads;
                                 return bytes;
                             })}) {
        std::vector<std::thread> threads;
        // The vector has its full size before the threads start, so each writes its own element
        // without a lock and nothing is reallocated. The index is captured by value because the
        // loop goes on changing it.
        std::vector<std::optional<MP>> results(8);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { results[i] = blob->decoded(); });
        // Joining comes before the results are read: it makes the threads' writes visible here and
        // ends their use of the captured references.
        for (auto& thread : threads)
            thread.join();
        for (const auto& result : results)
            EXPECT_EQ(result->pixelWidth, 7);
    }
    EXPECT_EQ(reads, 1) << "the library's bytes are read once, when first decoded";
    // A library that no longer gives the bytes gives no media properties, and is not asked again.
    const ApplePhotosMediaPropertiesBlob gone([&]() -> std::optional<Bytes> {
        ++reads;
        return std::nullopt;
    });
    // Failure is remembered like success: the first call raises the counter from 1 to 2 and the
    // second leaves it there.
    EXPECT_FALSE(gone.decoded());
    EXPECT_FALSE(gone.decoded());
    EXPECT_EQ(reads, 2);
}

TEST(LegacyMetadataRecord, TextNotesAnswerEachKeyExactly) {
    // The explicit length 3 keeps the zero byte inside the text; without it the string would end
    // after "a". The lookup below has to return all three bytes.
    ApplePhotosTextNotes notes(std::map<std::string, std::string, std::less<>>{
        {"iptcByline", "Alexander Moore"}, {"iptc", ""}, {"exifArtist", std::string("a\0b", 3)}});
    struct Case {
        std::string_view key;
        std::optional<std::string_view> note;
    };
    // An empty note and a missing one are different answers: "iptc" gives an empty text, while the
    // cut-off key "iptcBy" and the empty key give nullopt.
    const Case cases[] = {
        {"iptcByline", "Alexander Moore"},
        {"iptc", ""}, // present with the empty text, and no prefix of the longer key
        {"iptcBy", std::nullopt},
        {"exifArtist", std::string_view("a\0b", 3)},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notes.find(c.key), c.note) << c.key;
    EXPECT_FALSE(notes.emplace("iptcByline", "someone else")) << "a key keeps its first note";
    EXPECT_TRUE(notes.emplace("iptcObjectName", "Title"));
    EXPECT_EQ(notes.find("iptcByline"), "Alexander Moore");
    EXPECT_EQ(notes.find("iptcObjectName"), "Title");
    // Three notes at the start plus one added; the refused duplicate does not count.
    EXPECT_EQ(notes.size(), 4u);
    // Lengths of several bytes, in the block made first and in one grown by a note.
    const std::string longKey(300, 'k');
    // A length of 300 no longer fits in one byte and 70,000 no longer fits in two, so both sizes
    // exercise the longer length encodings.
    const std::string longValue(70000, 'v');
    ApplePhotosTextNotes large(
        std::map<std::string, std::string, std::less<>>{{longKey, longValue}, {"a", "b"}});
    // The long texts swap roles here, so the 70,000-byte text is now a key, and the notes added
    // earlier must still be found after the block has grown.
    EXPECT_TRUE(large.emplace(longValue, longKey));
    EXPECT_EQ(large.find(longKey), longValue);
    EXPECT_EQ(large.find("a"), "b");
    EXPECT_EQ(large.find(longValue), longKey);
    EXPECT_EQ(large.size(), 3u);
}

TEST(LegacyMetadataRecord, NumberNotesAnswerEachKeyExactly) {
    const ApplePhotosNumberNotes<double> decimals(std::map<std::string, double, std::less<>>{
        {"exifLatitude", -0.0}, {"exifAltitude", 1e300}, {"exif", 0.1}});
    EXPECT_EQ(decimals.size(), 3u);
    EXPECT_EQ(decimals.find("exifAltitude"), 1e300);
    EXPECT_EQ(decimals.find("exif"), 0.1) << "no prefix of a longer key";
    // Comparing values would not do, because -0.0 equals 0.0; only the sign bit shows that the
    // number came back unchanged.
    EXPECT_TRUE(std::signbit(*decimals.find("exifLatitude"))) << "the value's bytes are kept";
    EXPECT_EQ(decimals.find("exifLat"), std::nullopt);

    // Notes made empty take no block, and take notes one by one; a copy is a notes of its own.
    ApplePhotosNumberNotes<std::int64_t> integers(std::map<std::string, std::int64_t, std::less<>>{});
    EXPECT_TRUE(integers.empty());
    EXPECT_EQ(integers.find(""), std::nullopt);
    EXPECT_TRUE(integers.emplace("basicFileSize", std::numeric_limits<std::int64_t>::min()));
    // The copy is taken between two additions, so it must keep one note while the original goes on
    // to two.
    const auto copy = integers;
    EXPECT_TRUE(integers.emplace("assetSubtype", 2));
    EXPECT_FALSE(integers.emplace("basicFileSize", 1)) << "a key keeps its first note";
    EXPECT_EQ(integers.find("basicFileSize"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(integers.find("assetSubtype"), 2);
    EXPECT_EQ(integers.size(), 2u);
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.find("assetSubtype"), std::nullopt);

    // Notes can also be built from an array of pairs, here with dates as values, and the fraction
    // of a second must survive exactly.
    const std::pair<std::string, Date> dated[] = {{"exifImageDate", Date::sinceReferenceDate(577046424.086)}};
    const ApplePhotosNumberNotes<Date> dates(dated);
    EXPECT_EQ(dates.find("exifImageDate"), Date::sinceReferenceDate(577046424.086));
}

TEST(LegacyMetadataValues, EXIFFromTheMediaProperties) {
    // Without media properties the result is an empty EXIF value, not a failure.
    EXPECT_EQ(applePhotosEXIF(std::nullopt), EXIF{});

    MP media;
    media.pixelWidth = 100;
    media.colorModel = "RGB";
    media.tiff = MP::ApplePhotosTIFF{};
    media.tiff->software = "S";
    media.tiff->make = "Canon";
    media.exif = MP::ApplePhotosEXIF{};
    media.exif->lensModel = "exif lens";
    media.exif->lensSpecification = std::vector<double>{24, 70, 2.8, 2.8};
    // Only the first entry is used, and its fraction is dropped instead of rounded: 99.9 gives an
    // ISO of 99.
    media.exif->ISOSpeedRatings = std::vector<double>{99.9, 200};
    // One flash code is split into three values. In EXIF's bit layout this code is 0x50: bit 0 is
    // clear (not fired), bits 3 and 4 hold mode 2, and bit 6 marks red-eye reduction.
    media.exif->flash = EXIFFlashCode::OffRedEyeReduction;
    const auto exif = applePhotosEXIF(media);
    EXPECT_EQ(exif.image.pixelWidth, 100);
    EXPECT_EQ(exif.photo.make, "Canon");
    EXPECT_EQ(exif.photo.model, std::nullopt);
    EXPECT_EQ(exif.photo.lens, "exif lens");
    EXPECT_EQ(exif.photo.minFocalLength, 24);
    EXPECT_EQ(exif.photo.maxFocalAperture, 2.8);
    EXPECT_EQ(exif.exposure.ISO, 99);
    EXPECT_EQ(exif.exposure.colorModel, "RGB");
    EXPECT_FALSE(exif.flash.exifFired);
    EXPECT_EQ(exif.flash.exifMode, 2);
    EXPECT_TRUE(exif.flash.exifRedEyeMode);

    // The lens of "{ExifAux}" wins, also without "{Exif}" (which alone brings the other values).
    MP aux;
    aux.pixelWidth = 100;
    aux.exifAux = MP::ApplePhotosExifAux{"aux lens"};
    const auto auxOnly = applePhotosEXIF(aux);
    EXPECT_EQ(auxOnly.photo.lens, "aux lens");
    EXPECT_EQ(auxOnly.image.pixelWidth, std::nullopt);
}

TEST(LegacyMetadataValues, ApertureIsTheFNumber) {
    struct Case {
        std::optional<double> fNumber;
        std::optional<double> apertureValue;
        std::optional<double> expected;
    };
    // An f-number is used as it stands, so 5.6 wins over an aperture value of 4.0. Otherwise the
    // APEX value is converted as 2^(value / 2): 4.0 gives 2^2 = 4.0, and 2.275 gives about 2.2.
    const Case cases[] = {
        {std::nullopt, 2.2750070442378134, 2.2}, // the real blob's APEX value
        {std::nullopt, 4.0, 4.0},
        {5.6, 4.0, 5.6},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        MP media;
        media.exif = MP::ApplePhotosEXIF{};
        media.exif->fNumber = c.fNumber;
        media.exif->apertureValue = c.apertureValue;
        const auto aperture = applePhotosEXIF(media).exposure.aperture;
        // Presence is compared first, and fatally, so that both optionals hold a value when they
        // are read below.
        ASSERT_EQ(aperture.has_value(), c.expected.has_value());
        if (aperture) {
            EXPECT_NEAR(*aperture, *c.expected, 1e-9);
        }
    }
}

TEST(LegacyMetadataValues, GPSFromTheRowElseFromTheGPSDictionary) {
    MP media;
    media.gps = MP::ApplePhotosGPS{};
    // The dictionary keeps unsigned amounts with a hemisphere letter, so "W" turns 0.1318 into
    // -0.1318. The row's coordinates already carry their sign, and they replace the dictionary's
    // when given.
    media.gps->latitude = 51.5036;
    media.gps->latitudeRef = "N";
    media.gps->longitude = 0.1318;
    media.gps->longitudeRef = "W";
    const auto fromDictionary = applePhotosEXIF(media);
    EXPECT_NEAR(fromDictionary.gps.signedLatitude().value(), 51.5036, 1e-9);
    EXPECT_NEAR(fromDictionary.gps.signedLongitude().value(), -0.1318, 1e-9);
    const auto fromRow = applePhotosEXIF(media, -33.9, 18.4);
    EXPECT_NEAR(fromRow.gps.signedLatitude().value(), -33.9, 1e-9);
    EXPECT_NEAR(fromRow.gps.signedLongitude().value(), 18.4, 1e-9);
    EXPECT_EQ(applePhotosEXIF(MP{}).gps, EXIF::ExifGPS{});
}

TEST(LegacyMetadataValues, IPTCDatesInBothStoredForms) {
    // Every form gives the wall clock 2019-04-15 14:40:24 (read in UTC), whatever zone its time names.
    const auto wallClock = Date::since1970(1555339224);
    struct Case {
        const char* date;
        std::optional<std::string> time;
        std::optional<Date> expected;
    };
    // The zone offset is accepted but not applied; applying -0700 would give 21:40:24. A date
    // without a time means midnight, 52,824 seconds before 14:40:24. Dashes or a missing day give
    // no date at all, even beside a valid time.
    const Case cases[] = {
        {"2019:04:15 14:40:24", std::nullopt, wallClock},
        {"20190415", "144024-0700", wallClock},
        {"20190415", "144024+0000", wallClock},
        {"20190415", "144024", wallClock},
        {"20190415", std::nullopt, Date::since1970(1555286400)},
        {"2019-04-15", std::nullopt, std::nullopt},
        {"201904", "144024", std::nullopt},
    };
    for (const auto& c : cases) {
        // Several rows share a date, so the trace narrows a failure to a form of date, not always
        // to one row.
        SCOPED_TRACE(c.date);
        EXPECT_EQ(applePhotosIPTCDate(c.date, c.time), c.expected);
    }
}

TEST(LegacyMetadataValues, IPTCWithSortedKeywordsAndFaces) {
    const auto keyword = [](std::int64_t id, std::optional<std::string> name) {
        return CatalogKeyword(id, std::to_string(id), std::move(name), std::nullopt, std::nullopt, true,
                              std::nullopt);
    };
    // The keyword without a name must be left out, while "Alps" and "alps" differ in case and are
    // both kept.
    const Keywords keywords{keyword(1, "beach"), keyword(2, "Alps"), keyword(3, std::nullopt),
                            keyword(4, "alps")};
    const FaceNames faces{"Zoe", "Adam"};
    MP media;
    // Keywords and faces are passed here too, yet without an IPTC section they are not applied.
    EXPECT_EQ(applePhotosIPTC(media, keywords, faces), IPTC{}) << "no IPTC section, nothing applied";
    media.iptc = MP::ApplePhotosIPTC{};
    media.iptc->primaryLocation = "France";
    media.iptc->copyrightNotice = "©";
    media.iptc->usageTerms = "terms";
    const auto iptc = applePhotosIPTC(media, keywords, faces);
    EXPECT_EQ(iptc.content.keywords, (std::vector<std::string>{"Alps", "alps", "beach"}));
    EXPECT_EQ(iptc.content.faces, (std::vector<std::string>{"Adam", "Zoe"}));
    EXPECT_EQ(iptc.image.location, "France");
    EXPECT_EQ(iptc.copyright.copyright, "©");
    EXPECT_EQ(iptc.copyright.usageTerms, "terms");
    // Keywords that were not supplied stay nullopt and do not turn into an empty list.
    EXPECT_EQ(applePhotosIPTC(media, std::nullopt, std::nullopt).content.keywords, std::nullopt);
}

TEST(LegacyMetadataRecord, TextsFromTheNotesAndTheTIFFCopyright) {
    // A record with no notes and no media properties still describes itself, with a placeholder
    // for each text and a rating of 0.
    ApplePhotosPhotoMetadata empty;
    EXPECT_EQ(empty.description(),
              "📸 Apple Photos Metadata (Caption: Untitled), Creator: Unspecified, Copyright: "
              "Unspecified, Rights: Unspecified, Rating: 0");
    ApplePhotosPhotoMetadata record;
    // Presence decides, not content: the empty caption note is returned as it is. Where two notes
    // could name the creator, "exifArtist" comes before "By-line".
    record.stringData = ApplePhotosPhotoMetadata::TextNotes{{"iptcCaptionAbstract", ""},
                                                            {"exifArtist", "Artist"},
                                                            {"By-line", "later"},
                                                            {"RightsUsageTerms", "terms"}};
    record._mediaPropertiesAsBinary = std::make_shared<ApplePhotosMediaPropertiesBlob>(
        plist({{"{TIFF}", Dict{{"Copyright", "tiff ©"}}}, {"{IPTC}", Dict{{"CopyrightNotice", "iptc ©"}}}}));
    EXPECT_EQ(record.caption(), "");
    EXPECT_EQ(record.creator(), "Artist");
    EXPECT_EQ(record.usageTerms(), "terms");
    EXPECT_EQ(record.rights(), "tiff ©");
    record.stringData->emplace("CopyrightNotice", "note ©");
    // A note outranks the media properties, and one added after an earlier call takes effect at
    // once, so the first answer must not be cached.
    EXPECT_EQ(record.rights(), "note ©");
}

} // namespace

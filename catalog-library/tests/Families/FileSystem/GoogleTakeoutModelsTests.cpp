// The takeout side-file records: strict decoding with its four failure kinds, timestamps as texts or
// numbers, the signatures and the side-file operations.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quor {
namespace {

using namespace GooglePhotoModels;
using nlohmann::json;

// Both parts are optional, so stamp(std::nullopt, "x") builds a timestamp that carries only its
// formatted text, a case the signature test relies on.
Timestamp stamp(std::optional<std::string> timestamp, std::optional<std::string> formatted = std::nullopt) {
    Timestamp result;
    result.timestamp = std::move(timestamp);
    result.formatted = std::move(formatted);
    return result;
}

// Everything but the title keeps its default, so the signature of the result covers a photo with
// no taken time.
PhotoMetadata photoTitled(std::string title) {
    PhotoMetadata result;
    result.title = std::move(title);
    return result;
}

TEST(GoogleTakeoutModels, MinimalPhotoSideFileLeavesEveryOtherFieldNone) {
    auto photo = PhotoMetadata::decodeBytes(
        R"({"title":"a.jpg","description":"","photoTakenTime":{"timestamp":"12"}})");
    EXPECT_EQ(photo.title, "a.jpg");
    ASSERT_TRUE(photo.photoTakenTime);
    EXPECT_EQ(photo.photoTakenTime->timestamp, "12");
    EXPECT_FALSE(photo.photoTakenTime->formatted);
    // These are optionals, so the chain tests presence, not value: a favorited that decoded to
    // false would fail here as well.
    EXPECT_FALSE(photo.imageViews || photo.creationTime || photo.modificationTime || photo.geoData ||
                 photo.geoDataExif || photo.people || photo.favorited);
}

TEST(GoogleTakeoutModels, FullSideFileWithUnlistedKeysAtEveryLevel) {
    // The keys extra, more, unit and id sit at the root, in a timestamp, in a place and in a
    // person; decoding has to pass over each. Longitude is written as the integer 138 and must
    // still arrive as a double.
    auto photo =
        PhotoMetadata::decodeBytes(R"({"title":"b.jpg","description":"d","imageViews":"8","extra":[1],
        "creationTime":{"timestamp":"1","formatted":"x","more":true},"geoData":{"latitude":-34.5,"longitude":138,
        "unit":"m"},"geoDataExif":{"latitude":1},"people":[{"name":"Ann","id":3},{"name":"Bo"}],
        "photoTakenTime":{"timestamp":"5"},"favorited":true,"modificationTime":null})");
    EXPECT_EQ(photo.imageViews, "8");
    ASSERT_TRUE(photo.geoData);
    EXPECT_EQ(photo.geoData->latitude, -34.5);
    EXPECT_EQ(photo.geoData->longitude, 138.0);
    // A place may be incomplete: the missing coordinate stays empty and the ones present are kept.
    EXPECT_FALSE(photo.geoData->altitude);
    EXPECT_FALSE(photo.geoDataExif->longitude);
    ASSERT_TRUE(photo.people);
    // Comparing the whole vector checks count and order together.
    EXPECT_EQ(*photo.people, (std::vector<Person>{{"Ann"}, {"Bo"}}));
    EXPECT_EQ(photo.favorited, true);
    // For an optional field an explicit null counts the same as an absent key, unlike title, where
    // null is a failure of its own.
    EXPECT_FALSE(photo.modificationTime);

    // An empty list stays a present, empty vector. Comparing the optional with a vector would fail
    // if the key had decoded to nothing.
    EXPECT_EQ(PhotoMetadata::decodeBytes(R"({"title":"t","description":"","people":[]})").people,
              std::vector<Person>{});
    EXPECT_FALSE(PhotoMetadata::decodeBytes(R"({"title":"t","description":"","favorited":null})").favorited);
}

TEST(GoogleTakeoutModels, ASideFileWithoutADescriptionKeepsDatePlaceAndPeople) {
    auto photo = PhotoMetadata::decodeBytes(
        R"({"title":"a.jpg","photoTakenTime":{"timestamp":"12"},"geoData":{"latitude":1.5,"longitude":2.5},)"
        R"("people":[{"name":"Ann"}]})");
    // The missing description becomes an empty text; were it a required key, the whole decode
    // would throw and the date, place and people would be lost with it.
    EXPECT_EQ(photo.description, "");
    ASSERT_TRUE(photo.photoTakenTime);
    EXPECT_EQ(photo.photoTakenTime->timestamp, "12");
    ASSERT_TRUE(photo.geoData);
    EXPECT_EQ(photo.geoData->latitude, 1.5);
    ASSERT_TRUE(photo.people);
    ASSERT_EQ(photo.people->size(), 1u);
    EXPECT_EQ(photo.people->front().name, "Ann");
}

TEST(GoogleTakeoutModels, DocumentsThatDoNotFitFailWithTheirKind) {
    struct Case {
        const char* text;
        DecodingFailure failure;
        // The expected coding path joins keys with dots and counts array elements from zero, so a
        // second person without a name gives "people.1.name". A failure at the root has an empty
        // path.
        const char* path;
    };
    // An absent title and a null title are different kinds, keyNotFound and valueNotFound.
    // Likewise [1,2] is valid JSON of the wrong shape, a typeMismatch, while cut-off or empty text
    // is dataCorrupted.
    const Case cases[] = {
        {R"({"description":"","photoTakenTime":{"timestamp":"1"}})", DecodingFailure::keyNotFound, "title"},
        {R"({"title":null,"description":""})", DecodingFailure::valueNotFound, "title"},
        {R"({"title":"t","description":"","photoTakenTime":{"timestamp":true}})",
         DecodingFailure::typeMismatch, "photoTakenTime.timestamp"},
        {R"({"title":"t","description":"","creationTime":{"timestamp":[1]}})", DecodingFailure::typeMismatch,
         "creationTime.timestamp"},
        {R"({"title":"t","description":"","favorited":"true"})", DecodingFailure::typeMismatch, "favorited"},
        // A boolean is not a number, and a number is not a boolean.
        {R"({"title":"t","description":"","geoData":{"latitude":true}})", DecodingFailure::typeMismatch,
         "geoData.latitude"},
        {R"({"title":"t","description":"","favorited":1})", DecodingFailure::typeMismatch, "favorited"},
        {R"({"title":"t","description":"","geoData":{"latitude":"1.5"}})", DecodingFailure::typeMismatch,
         "geoData.latitude"},
        {R"({"title":"t","description":"","people":{"name":"A"}})", DecodingFailure::typeMismatch, "people"},
        {R"({"title":"t","description":"","people":[{"name":"A"},{}]})", DecodingFailure::keyNotFound,
         "people.1.name"},
        {R"({"title":"t","description":"","geoData":[]})", DecodingFailure::typeMismatch, "geoData"},
        {R"([1,2])", DecodingFailure::typeMismatch, ""},
        {R"({"title":"t",)", DecodingFailure::dataCorrupted, ""},
        {"", DecodingFailure::dataCorrupted, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)PhotoMetadata::decodeBytes(std::string_view(c.text));
            // Reached only when decoding returned without throwing. The failure is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.failure(), c.failure) << error.what();
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
}

TEST(GoogleTakeoutModels, AlbumsWithAndWithoutTheWrapper) {
    auto album = AlbumMetadata::decodeBytes(R"({"title":"Trip","access":"protected"})");
    EXPECT_EQ(album.title, "Trip");
    EXPECT_FALSE(album.description || album.date || album.location || album.geoData);
    // Only what the reader uses is required: an album without its sharing still decodes.
    EXPECT_EQ(AlbumMetadata::decodeBytes(R"({"title":"Trip"})").access, "");
    EXPECT_THROW((void)AlbumMetadata::decodeBytes(R"({"access":"protected"})"), DecodingError);

    auto wrapped = json::parse(R"({"albumData":{"title":"W","access":"shared","date":{"timestamp":"5"}}})");
    EXPECT_EQ(google_side_files::decodeAlbumMetadata(wrapped).title, "W");
    // decodeAlbumFile takes the album with or without the albumData wrapper, whereas
    // decodeAlbumMetadata insists on it, as the unwrapped document below shows.
    EXPECT_EQ(google_side_files::decodeAlbumFile(wrapped).title, "W");
    EXPECT_EQ(
        google_side_files::decodeAlbumFile(json::parse(R"({"title":"Top","access":"protected"})")).title,
        "Top");
    // Caught by hand because the kind matters: a missing wrapper must be reported as a missing
    // key.
    try {
        (void)google_side_files::decodeAlbumMetadata(json::parse(R"({"title":"Top","access":"protected"})"));
        ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.failure(), DecodingFailure::keyNotFound);
    }
    EXPECT_EQ(google_side_files::decodeAlbumMetadata(json::parse(R"({"albumData":{"title":"W"}})")).title,
              "W");
    EXPECT_THROW((void)google_side_files::decodeAlbumMetadata(json::parse(R"({"albumData":3})")),
                 DecodingError);
}

TEST(GoogleTakeoutModels, SignaturesAreTheMD5OfTitleAndTimestamp) {
    // md5("title:abc"), md5("title:abcphotoTakenTime:1"), md5("title:abcdate:5"), md5("title:é")
    const std::string plain = "144f7155f503d095b7c789b458e4e76e";
    PhotoMetadata photo = photoTitled("abc");
    EXPECT_EQ(photo.signature(), plain);
    // A taken time without a timestamp adds nothing to the hashed text, so the digest stays that
    // of the title alone; the formatted text is never a substitute.
    photo.photoTakenTime = stamp(std::nullopt, "x");
    EXPECT_EQ(photo.signature(), plain);
    photo.photoTakenTime->timestamp = "1";
    EXPECT_EQ(photo.signature(), "f7251e0a7ceb4656be35b1780e5f9c2a");

    AlbumMetadata album;
    album.title = "abc";
    // Without a time, a photo and an album of the same title share one signature. They part once a
    // time is present, because its label differs.
    EXPECT_EQ(album.signature(), plain);
    album.date = stamp("5");
    EXPECT_EQ(album.signature(), "1882529150e561e0e3bc6615b501b798");
    // The title is given as its two UTF-8 bytes, so the expected digest does not depend on how
    // this source is encoded.
    EXPECT_EQ(photoTitled("\xc3\xa9").signature(), "afa383dd7ee6e4df80e1f91e4a78a074");
}

TEST(GoogleTakeoutModels, OnlyFiniteTimestampsInsideTheDateRangeGiveADate) {
    EXPECT_EQ(stamp("1497944880").date(), Date::since1970(1497944880));
    EXPECT_EQ(stamp("-5.5").date(), Date::since1970(-5.5));
    // "12abc" fails for its trailing letters and "1e400" exceeds what a double can hold. "1e12" is
    // a finite number, but as seconds it lies more than 31,000 years after 1970, outside the
    // accepted range.
    for (const char* text : {"", "nan", "inf", "-inf", "1e400", "12abc", " ", "1e12", "-1e12"})
        EXPECT_FALSE(stamp(text).date()) << text;
    EXPECT_FALSE(Timestamp{}.date());
}

TEST(GoogleTakeoutModels, TimestampsAreTextsOrNumbersAndGiveOneSignature) {
    // The argument is spliced into the JSON as is, so the caller picks the token type: with its
    // own quotes it becomes a text, without them a number. It fills both timestamps, so both
    // fields are checked.
    const auto decoded = [](const std::string& taken) {
        return PhotoMetadata::decodeBytes(
            R"({"title":"IMG_1.jpg","description":"","photoTakenTime":{"timestamp":)" + taken +
            R"(},"creationTime":{"timestamp":)" + taken + "}}");
    };
    const auto text = decoded(R"("1497944880")");
    struct Case {
        const char* json;
        const char* timestamp;
    };
    // A whole number written as 1497944880.0 loses its fraction, while .5 is kept.
    // 18446744073709551615 is the largest unsigned 64-bit value; going through a double or a
    // signed integer would change its digits.
    const Case cases[] = {
        {"1497944880", "1497944880"},
        {"1497944880.0", "1497944880"},
        {"-86400", "-86400"},
        {"18446744073709551615", "18446744073709551615"},
        {"1497944880.5", "1497944880.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto number = decoded(c.json);
        ASSERT_TRUE(number.photoTakenTime && number.creationTime);
        EXPECT_EQ(number.photoTakenTime->timestamp, c.timestamp);
        EXPECT_EQ(number.creationTime->timestamp, c.timestamp);
    }
    // A side file rewritten with numbers is the same photo as the takeout's own.
    EXPECT_EQ(decoded("1497944880").signature(), text.signature());
    EXPECT_EQ(decoded("1497944880").photoTakenTime->date(), Date::since1970(1497944880));
    EXPECT_EQ(decoded("1497944880.5").photoTakenTime->date(), Date::since1970(1497944880.5));
    // A number far out of range still decodes; it just yields no date.
    EXPECT_FALSE(decoded("1e300").photoTakenTime->date());
}

TEST(GoogleTakeoutModels, PhotoSideFilesAreToldByTitleAndTakenTime) {
    // Only the presence of both keys counts here: a numeric title and a null time pass, and
    // judging the values is left to decoding. The keys must belong to a top-level object, so an
    // array holding such an object is refused.
    EXPECT_TRUE(google_side_files::isPhotoSideFile(json::parse(R"({"title":1,"photoTakenTime":null})")));
    EXPECT_FALSE(google_side_files::isPhotoSideFile(json::parse(R"({"title":"t"})")));
    EXPECT_FALSE(google_side_files::isPhotoSideFile(json::parse(R"([{"title":"t","photoTakenTime":{}}])")));
}

TEST(GoogleTakeoutModels, RealSideFilesOfEveryGenerationDecode) {
    namespace fs = std::filesystem;
    std::size_t photos = 0;
    std::size_t albums = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout")) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this line from being read as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        const auto document = parseDocument(text);
        // The content is asked first and the file name second, so a JSON file that fits neither is
        // skipped without being counted.
        if (google_side_files::isPhotoSideFile(document)) {
            EXPECT_NO_THROW((void)PhotoMetadata::decode(document)) << entry.path();
            ++photos;
        } else if (entry.path().filename() == "metadata.json") {
            EXPECT_NO_THROW((void)google_side_files::decodeAlbumFile(document)) << entry.path();
            ++albums;
        }
    }
    // The counts keep the loop from passing on an empty folder. Photos have a lower bound, so
    // samples can be added freely, but another album file requires changing the exact number
    // below.
    EXPECT_GE(photos, 30u);
    EXPECT_EQ(albums, 3u);

    std::ifstream stream(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "gpth-integration-input" /
                         "046a025ce4a74570347241df5bfe27cc.jpg.json");
    const auto photo = PhotoMetadata::decodeBytes(
        std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(photo.people);
    EXPECT_EQ(photo.people->at(0).name, "Sebastian");
    EXPECT_EQ(photo.photoTakenTime->formatted, "15.07.2016, 20:29:26 UTC");
    // The date comes from the numeric timestamp, not the formatted text; the two agree here, as
    // 1468614566 is 20:29:26 UTC on 15 July 2016.
    EXPECT_EQ(photo.photoTakenTime->date(), Date::since1970(1468614566));
}

} // namespace
} // namespace quor

// The metadata of a Photos asset: the place kept only as a valid pair, the getters over the asset's
// own values and its edited-IPTC row, and the EXIF and IPTC values built from its rows.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosAssetMetadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quor;

namespace {

using Extended = NewApplePhotosAssetMetadata::ExtendedAttributes;
using Edited = NewApplePhotosAssetMetadata::EditedIPTC;

// Title and caption stay empty so that the getters have to fall back on the edited row. The two
// dates differ, 10 and 20 seconds after the reference date, so a mix-up of capture and original
// date would show. The height is always absent.
NewApplePhotosAssetMetadata metadataWith(std::shared_ptr<const Extended> extended,
                                         std::shared_ptr<const Edited> edited,
                                         std::optional<double> latitude = std::nullopt,
                                         std::optional<double> longitude = std::nullopt,
                                         std::optional<double> width = std::nullopt) {
    return NewApplePhotosAssetMetadata(std::nullopt, std::nullopt, Date::sinceReferenceDate(10),
                                       Date::sinceReferenceDate(20), std::move(extended), std::move(edited),
                                       true, width, std::nullopt, latitude, longitude);
}

} // namespace

TEST(NewApplePhotosAssetMetadata, ThePlaceIsKeptOnlyAsAValidPair) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> latitude, longitude;
        bool kept;
    };
    // A value of -180 on either side stands for no place and discards the other half too: 12.5 is
    // lost with latitude -180, and -179.9 is lost with longitude -180. A missing half or a NaN
    // does the same.
    for (const auto& [latitude, longitude, kept] : std::vector<Case>{{-180.0, 12.5, false},
                                                                     {-179.9, -180.0, false},
                                                                     {48.85, 2.35, true},
                                                                     {48.85, std::nullopt, false},
                                                                     {nan, 2.35, false}}) {
        const auto metadata = metadataWith(nullptr, nullptr, latitude, longitude);
        // Both getters are checked against the one flag, so a place of which only half was kept
        // would fail here.
        EXPECT_EQ(metadata.latitude().has_value(), kept);
        EXPECT_EQ(metadata.longitude().has_value(), kept);
    }
}

TEST(NewApplePhotosAssetMetadata, GettersPreferTheAssetsOwnTextsOverTheEditedRow) {
    auto edited = std::make_shared<Edited>();
    edited->ZCAPTION = "edited caption";
    edited->ZCOPYRIGHTNOTICE = "© me";
    edited->ZCREATORCONTACTINFO = "me";
    edited->ZUSAGETERMS = "ask";
    edited->ZSTARRATING = "★★★★★";
    // The edited row passed here has a caption of its own, so the expected "own caption" shows
    // which of the two wins.
    const NewApplePhotosAssetMetadata own("Own title", "own caption", std::nullopt, std::nullopt, nullptr,
                                          edited, false, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt);
    EXPECT_EQ(own.title(), "Own title");
    EXPECT_EQ(own.caption(), "own caption");
    const auto fromRow = metadataWith(nullptr, edited);
    EXPECT_EQ(fromRow.caption(), "edited caption");
    EXPECT_EQ(fromRow.rights(), "© me");
    EXPECT_EQ(fromRow.creator(), "me");
    EXPECT_EQ(fromRow.usageTerms(), "ask");
    // Each star takes three bytes in UTF-8, so counting bytes would give 15 instead of 5.
    EXPECT_EQ(fromRow.rating(), 5) << "stars are counted as characters";
    EXPECT_EQ(fromRow.description(), "📸 New Apple Photos Metadata (Caption: edited caption), Creator: me, "
                                     "Copyright: © me, Rights: ask, "
                                     "Rating: 5");
    // An edited row with an empty rating text rates 0, while no row at all gives no rating. The
    // description below prints 0 for the missing rating as well, so only the getter tells the two
    // apart.
    auto empty = std::make_shared<Edited>();
    empty->ZSTARRATING = "";
    EXPECT_EQ(metadataWith(nullptr, empty).rating(), 0);
    const auto none = metadataWith(nullptr, nullptr);
    EXPECT_EQ(none.rating(), std::nullopt);
    EXPECT_EQ(none.description(), "📸 New Apple Photos Metadata (Caption: Untitled), Creator: Unspecified, "
                                  "Copyright: Unspecified, Rights: Unspecified, Rating: 0");
}

TEST(NewApplePhotosAssetMetadata, ExifWithoutExtendedRowHoldsOnlyThePlace) {
    const auto exif = newApplePhotosEXIF(nullptr);
    EXPECT_EQ(exif, EXIF{});
    // The helper also passes a width of 4000 and both dates, yet the checks below find no pixel
    // width and no capture date: without an extended row only the GPS part is filled.
    const auto metadata = metadataWith(nullptr, nullptr, -33.9, 151.2, 4000);
    const auto placed = metadata.exif();
    // EXIF keeps a coordinate as a positive number with a reference letter, so the sign of -33.9
    // turns into S, and the positive 151.2 becomes E.
    EXPECT_DOUBLE_EQ(*placed.gps._latitude, 33.9);
    EXPECT_EQ(placed.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(placed.gps._longitudeRef, ExifLongitudeRef::E);
    EXPECT_FALSE(placed._captureDate);
    EXPECT_FALSE(placed.image.pixelWidth);
}

TEST(NewApplePhotosAssetMetadata, ExifFromTheExtendedRow) {
    struct Case {
        std::optional<std::int64_t> metering;
        std::optional<EXIFMeteringMode> expectedMetering;
        std::optional<std::int64_t> whiteBalance;
        std::optional<EXIFWhiteBalance> expectedWhiteBalance;
        std::optional<std::int64_t> flash;
        bool fired;
    };
    // An absent metering mode reads as Unknown, while a code without a counterpart, here 7, gives
    // no value. White balance knows 0 and 1, and 2 gives none. Only a flash value of 1 counts as
    // fired: 0, 2 and an absent value are all false.
    for (const auto& c :
         std::vector<Case>{{std::nullopt, EXIFMeteringMode::Unknown, 0, EXIFWhiteBalance::Auto, 1, true},
                           {255, EXIFMeteringMode::Other, 1, EXIFWhiteBalance::Manual, 0, false},
                           {7, std::nullopt, 2, std::nullopt, std::nullopt, false},
                           {5, EXIFMeteringMode::MultiSegment, std::nullopt, std::nullopt, 2, false}}) {
        auto row = std::make_shared<Extended>();
        row->ZMETERINGMODE = c.metering;
        row->ZWHITEBALANCE = c.whiteBalance;
        row->ZFLASHFIRED = c.flash;
        row->ZCAMERAMAKE = "Make";
        row->ZAPERTURE = 2.8f;
        row->ZISO = 400;
        // The row's latitude is set against the asset's own 48.0, with the opposite sign, so both
        // the number and the reference letter show which source was used.
        row->ZLATITUDE = -12.5f;
        const auto exif = metadataWith(row, nullptr, 48.0, 2.0, 4000.7).exif();
        EXPECT_EQ(exif.exposure.meteringMode, c.expectedMetering);
        EXPECT_EQ(exif.exposure.whiteBalance, c.expectedWhiteBalance);
        EXPECT_EQ(exif.flash.exifFired, c.fired);
        EXPECT_EQ(exif.photo.make, "Make");
        // The row holds a float, and 2.8f widened to double is not exactly 2.8, hence the
        // tolerance.
        EXPECT_NEAR(*exif.exposure.aperture, 2.8, 1e-6);
        EXPECT_EQ(exif.exposure.ISO, 400);
        // The row is given no exposure program, and the result is the explicit NotDefined, not an
        // empty value.
        EXPECT_EQ(exif.exposure.exposureProgram, EXIFExposureProgram::NotDefined);
        EXPECT_EQ(exif.image.pixelWidth, 4000) << "truncated";
        // The helper never passes a height. With an extended row the missing height becomes 0,
        // whereas without one the pixel size stays empty.
        EXPECT_EQ(exif.image.pixelHeight, 0) << "absent counts 0";
        EXPECT_NEAR(*exif.gps._latitude, 12.5, 1e-6) << "the row's place wins";
        EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::S);
        // The first date given to the constructor is the capture date and the second the original
        // date.
        EXPECT_EQ(exif._captureDate, Date::sinceReferenceDate(10));
        EXPECT_EQ(exif._originalDate, Date::sinceReferenceDate(20));
    }
}

TEST(NewApplePhotosAssetMetadata, IptcNeedsTheEditedRowAndSortsNames) {
    // The names are listed out of order so that the sorted result below can't come from the input
    // order.
    const Keywords keywords{
        CatalogKeyword(1, "k1", "beach", std::nullopt, "beach", true, CatalogKeywordType::none),
        CatalogKeyword(2, "k2", "Alps", std::nullopt, "alps", true, CatalogKeywordType::none),
        CatalogKeyword(3, "k3", "zoo", std::nullopt, "zoo", true, CatalogKeywordType::none)};
    const FaceNames faces{"Zoe", "Ann"};
    // Keywords and faces alone don't make an IPTC value: without the edited row they are dropped
    // and the result equals a default one.
    EXPECT_EQ(metadataWith(nullptr, nullptr).iptc(keywords, faces), IPTC{});
    auto edited = std::make_shared<Edited>();
    edited->ZCOPYRIGHTNOTICE = "©";
    edited->ZCONTENTLOCATIONNAME = "Paris";
    const auto iptc = metadataWith(nullptr, edited).iptc(keywords, faces);
    EXPECT_EQ(iptc.content.keywords, (std::vector<std::string>{"Alps", "beach", "zoo"}));
    EXPECT_EQ(iptc.content.faces, (std::vector<std::string>{"Ann", "Zoe"}));
    EXPECT_EQ(iptc.copyright.copyright, "©");
    EXPECT_EQ(iptc.image.location, "Paris");
    // Keywords that were not given stay absent and don't turn into an empty list.
    EXPECT_FALSE(metadataWith(nullptr, edited).iptc(std::nullopt, std::nullopt).content.keywords);
}

TEST(NewApplePhotosAssetMetadata, TheAssetsOwnTitleAndCaptionReachTheIptcValue) {
    auto edited = std::make_shared<Edited>();
    edited->ZOBJECTNAME = "Edited title";
    edited->ZCAPTION = "Edited caption";
    struct Case {
        const char* name;
        std::optional<std::string> title, caption;
        std::shared_ptr<const Edited> row;
        std::optional<std::string> iptcTitle, iptcDescription;
    };
    // Unlike keywords, the asset's own title and caption reach the IPTC value even without an
    // edited row. With both sources present the own text wins. An empty own text counts as
    // missing, so the last case expects no value, not an empty string.
    for (const auto& c : std::vector<Case>{
             {"own values without an edited row", "Elder Park", "A walk", nullptr, "Elder Park", "A walk"},
             {"own values win over the row's", "Elder Park", "A walk", edited, "Elder Park", "A walk"},
             {"the row's values", std::nullopt, std::nullopt, edited, "Edited title", "Edited caption"},
             {"empty texts are none", "", "", nullptr, std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        const NewApplePhotosAssetMetadata metadata(c.title, c.caption, std::nullopt, std::nullopt, nullptr,
                                                   c.row, false, std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt);
        const auto iptc = metadata.iptc(std::nullopt, std::nullopt);
        EXPECT_EQ(iptc.status.title, c.iptcTitle);
        EXPECT_EQ(iptc.content.description, c.iptcDescription);
    }
}

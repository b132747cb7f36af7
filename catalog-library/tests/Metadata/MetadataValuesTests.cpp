/*
 * Checks the value layer of the metadata library with GoogleTest: file kinds read from extensions,
 * EXIF enumerations and their raw values, conversions between numbers and metadata texts, and the
 * loose parsing helpers behind them. Most tests build a value in memory, pass it through a setter
 * or parser and compare the result with a literal, often through a table of inputs and expected
 * results. Many comparisons of doubles are exact on purpose, so a change in rounding or order of
 * arithmetic shows up here. State outside a test's own objects is touched in two places: the
 * process locale, which a guard object restores, and a temporary folder, which the digest test
 * creates and removes.
 */
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/MetaContainerSource.h"
#include "catalog-library/Metadata/MetaUtilities.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace quor {
namespace {

namespace mu = meta_utilities;

// Sets the process locale to one that writes decimal commas for the life of a test; tests that
// need it skip when the machine has no such locale.
class GermanLocale {
public:
    GermanLocale() {
        // With a null second argument setlocale only queries. The string it returns may be
        // overwritten by the next call, so the name is copied into _previous before the locale is
        // changed.
        const char* previous = std::setlocale(LC_ALL, nullptr);
        _previous = previous ? previous : "C";
        // A failed setlocale returns null and leaves the locale as it was, so an inactive guard
        // has changed nothing and its destructor merely sets the same locale again.
        _active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, _previous.c_str()); }
    bool active() const { return _active; }

private:
    std::string _previous;
    bool _active = false;
};

TEST(ImageTypeTests, RecognitionByExtension) {
    // Matching ignores case and expects the extension without its dot, so "Dng" is found and
    // ".jpg" is not. An absent extension and an empty one both give Unknown, as do video
    // extensions. Related spellings are not implied by one another: "jpeg2000" counts as JPG while
    // "jp2" and "jpe" are not recognized.
    const std::vector<std::pair<std::optional<std::string_view>, ImageType>> cases{
        {std::nullopt, ImageType::Unknown},
        {"", ImageType::Unknown},
        {"DNG", ImageType::DNG},
        {"Dng", ImageType::DNG},
        {"dng", ImageType::DNG},
        {"CR3", ImageType::RAW},
        {"data", ImageType::RAW},
        {"raw", ImageType::RAW},
        {"jpeg2000", ImageType::JPG},
        {"jp2", ImageType::Unknown},
        {"jpe", ImageType::Unknown},
        {"HEIF", ImageType::HEIC},
        {"tif", ImageType::TIFF},
        {".jpg", ImageType::Unknown},
        {"mov", ImageType::Unknown},
        {"mp4", ImageType::Unknown},
        {"PSD", ImageType::PSD},
        {"webp", ImageType::WEBP},
    };
    for (const auto& [extension, expected] : cases)
        EXPECT_EQ(image_type::fromFileExtension(extension), expected) << extension.value_or("(none)");
    // The raw value, the icon name and the enumerator are separate spellings: ImageType::JPG has
    // the raw value "JPEG" but the icon name "JPG". Unlike extensions, raw values must match
    // exactly, including case, so "JPG" and "jpeg" find nothing.
    EXPECT_EQ(image_type::rawValue(ImageType::JPG), "JPEG");
    EXPECT_EQ(image_type::fromRawValue("JPEG"), ImageType::JPG);
    EXPECT_FALSE(image_type::fromRawValue("JPG"));
    EXPECT_FALSE(image_type::fromRawValue("jpeg"));
    EXPECT_EQ(image_type::iconName(ImageType::JPG), "JPG");
    EXPECT_EQ(image_type::iconName(ImageType::Unknown), "???");
    // The sizes pin the extension lists; adding or removing an extension means changing these
    // numbers too.
    EXPECT_EQ(image_type::rawExtensions().size(), 39u);
    EXPECT_EQ(image_type::imageExtensions().size(), 14u);
}

TEST(ImageTypeTests, VideoKindsAndFileKindTests) {
    EXPECT_EQ(video_type::fromFileExtension("MOV"), VideoType::MOV);
    // Several extensions fold into one kind: "ts" gives MTS, "hevf" gives HEVC and "m4v" gives
    // MP4. An unlisted one such as "avi" gives Unknown rather than an empty result.
    EXPECT_EQ(video_type::fromFileExtension("ts"), VideoType::MTS);
    EXPECT_EQ(video_type::fromFileExtension("hevf"), VideoType::HEVC);
    EXPECT_EQ(video_type::fromFileExtension("m4v"), VideoType::MP4);
    EXPECT_EQ(video_type::fromFileExtension("avi"), VideoType::Unknown);
    EXPECT_EQ(video_type::fromFileExtension(std::nullopt), VideoType::Unknown);
    EXPECT_EQ(video_type::fromRawValue("MKV"), VideoType::MKV);
    EXPECT_FALSE(video_type::fromRawValue("mkv"));
    EXPECT_EQ(metadata_type::fromRawValue("JSON"), MetadataType::JSON);
    EXPECT_FALSE(metadata_type::fromRawValue("json"));

    using namespace file_kind;
    EXPECT_TRUE(isRawFile("/a/IMG_1.CR3"));
    EXPECT_TRUE(isRawFile("/a/IMG_1.DNG"));
    EXPECT_TRUE(isDNGFile("/a/IMG_1.DNG"));
    // Only the part after the last dot of the last path component counts. "archive.tar.jpeg" is
    // therefore a JPEG, while "/a.jpg/archive" has no extension, because its dot belongs to a
    // folder.
    EXPECT_TRUE(isJPEGFile("/a/archive.tar.jpeg"));
    EXPECT_FALSE(isJPEGFile("/a.jpg/archive"));
    EXPECT_TRUE(isJPEGExtension("JPEG2000"));
    EXPECT_FALSE(isJPEGExtension("jpe"));
    EXPECT_TRUE(isHEICExtension("Heif"));
    EXPECT_TRUE(isImageExtension("nef"));
    EXPECT_FALSE(isImageExtension(".jpg"));
    EXPECT_TRUE(isPNGFile("/a/b/IMG.PNG"));
    EXPECT_FALSE(isPNGFile("/a/b.png/c"));
    EXPECT_FALSE(isPNGFile("/a/b/image"));
    EXPECT_TRUE(isImageFile("/a/b.JPEG2000"));
    EXPECT_TRUE(isImageFile("/a/b.CR3"));
    EXPECT_FALSE(isImageFile("/a/b.mov"));
    EXPECT_TRUE(isVideoFile("/a/b.MTS"));
    EXPECT_FALSE(isVideoFile("/a/b"));
    // A trailing dot leaves an empty extension, which is treated like having none.
    EXPECT_FALSE(isVideoFile("/a/b."));
    EXPECT_TRUE(mu::isVideo("/x/clip.mp4"));
}

TEST(EXIFEnumerationTests, RawValuesAndTexts) {
    // Raw values have gaps, and a number inside a gap gives an empty optional instead of an
    // enumerator that does not exist. Light source 16 is refused although 17 and 255 are valid, so
    // a plain range check would not be enough.
    EXPECT_FALSE(exifFromRawValue<EXIFLightSource>(16));
    EXPECT_FALSE(exifFromRawValue<EXIFLightSource>(5));
    EXPECT_EQ(exifFromRawValue<EXIFLightSource>(17), EXIFLightSource::StandardLightA);
    EXPECT_EQ(exifFromRawValue<EXIFLightSource>(255), EXIFLightSource::OtherLightSource);
    EXPECT_EQ(exif_light_source::description(EXIFLightSource::D65), "StandardLight");
    EXPECT_EQ(exifRawValue(EXIFOrientation::LeftBottom), 8);
    EXPECT_FALSE(exifFromRawValue<EXIFOrientation>(0));
    EXPECT_FALSE(exifFromRawValue<EXIFOrientation>(9));
    EXPECT_FALSE(exifFromRawValue<EXIFSensingMethod>(6));
    EXPECT_EQ(exifFromRawValue<EXIFSensingMethod>(7), EXIFSensingMethod::TrilinearSensor);
    EXPECT_EQ(exifFromRawValue<EXIFColorSpace>(65535), EXIFColorSpace::Uncalibrated);
    EXPECT_FALSE(exifFromRawValue<EXIFColorSpace>(3));
    EXPECT_EQ(exifFromRawValue<EXIFMeteringMode>(255), EXIFMeteringMode::Other);
    // Here -1 is a real raw value that stands for Unknown, so it reads successfully, whereas 12,
    // one past Ricoh, does not.
    EXPECT_EQ(exifFromRawValue<CameraMake>(-1), CameraMake::Unknown);
    EXPECT_EQ(exifRawValue(CameraMake::Ricoh), 11);
    EXPECT_FALSE(exifFromRawValue<CameraMake>(12));
    EXPECT_EQ(exifAllCases<EXIFFlashCode>().size(), 27u);
    EXPECT_EQ(exifAllCases<EXIFLightSource>().size(), 21u);
    EXPECT_EQ(exifCaseName(EXIFExposureMode::AutoBracket), "AutoBracket");
    EXPECT_EQ(exifReferenceFromText<ExifLatitudeRef>("N"), ExifLatitudeRef::N);
    // Reference letters must match in full and in case: "n" is not N, and "EW" is not cut down to
    // its first letter.
    EXPECT_FALSE(exifReferenceFromText<ExifLatitudeRef>("n"));
    EXPECT_FALSE(exifReferenceFromText<ExifLongitudeRef>("EW"));
    EXPECT_EQ(displayText(ExifImgDirectionRef::M), "Magnetic");
    EXPECT_EQ(sign(ExifLongitudeRef::W), -1.0);
    EXPECT_EQ(colorTemperature(EXIFLightSource::OtherLightSource), 5800);
    EXPECT_EQ(colorTemperature(EXIFLightSource::Flash), 6333);

    EXPECT_EQ(cameraMake(std::string_view("NIKON CORPORATION")), CameraMake::Nikon);
    // Makes are matched from the free text a camera writes, and Konica Minolta is grouped with
    // Sony. An empty text means a make was given but not recognized (Other), while a missing text
    // means nothing is known (Unknown).
    EXPECT_EQ(cameraMake(std::string_view("Konica Minolta")), CameraMake::Sony);
    EXPECT_EQ(cameraMake(std::string_view("")), CameraMake::Other);
    EXPECT_EQ(cameraMake(std::nullopt), CameraMake::Unknown);

    EXPECT_EQ(meta_container_source::fromRawValue(-1), MetaContainerSource::Unknown);
    EXPECT_FALSE(meta_container_source::fromRawValue(13));
    EXPECT_EQ(meta_container_source::debugDescription(MetaContainerSource::Lightroom),
              "MetaContainer for Lightroom Catalog image");
    EXPECT_EQ(meta_container_source::displayName(MetaContainerSource::Unknown), "unknown");
}

TEST(EXIFValueTests, DefaultsAndEquality) {
    const EXIF exif;
    EXPECT_FALSE(exif.version || exif._captureDate || exif.photo.make || exif.gps._latitude ||
                 exif.image.orientation);
    EXPECT_EQ(exif.flash, EXIF::ExifFlash());
    // A default flash has exifFunction set, which matters for encoding because the flash code
    // marks the absence of a flash function, not its presence.
    EXPECT_TRUE(exif.flash.exifFunction);
    EXPECT_EQ(exif.exposure.epsilon, 0.00001);
    EXIF::ExifExposure a;
    EXIF::ExifExposure b;
    // The tolerance is itself part of equality, so two otherwise empty exposures differ once their
    // epsilon differs.
    b.epsilon = 0.001;
    EXPECT_NE(a, b);
    a.aperture = 2.8;
    // Copying brings the epsilons back in line, so the next inequality can come only from the
    // aperture. The two apertures differ by 0.0000001, less than the epsilon of 0.00001, and are
    // still unequal: equality compares exactly and does not apply the tolerance.
    b = a;
    b.aperture = 2.8000001;
    EXPECT_NE(a, b);
}

TEST(EXIFValueTests, FlashBitsFollowTheStandard) {
    EXIF::ExifFlash flash;
    flash.exifFired = true;
    flash.exifReturn = 3; // bits 1-2: return light detected
    flash.exifMode = 1;   // bits 3-4: compulsory firing
    // Fired adds 1, return 3 shifted by one bit adds 6 and mode 1 shifted by three bits adds 8,
    // which makes 15. The default exifFunction adds nothing.
    EXPECT_EQ(flash.exifValue(), 15);
    // Decoding and encoding again must give back the same number for each listed code, so no bit
    // that a listed code uses may be lost in the struct.
    for (const auto code : exifAllCases<EXIFFlashCode>()) {
        const auto value = exifRawValue(code);
        EXPECT_EQ(EXIF::ExifFlash::fromExifValue(value).exifValue(), value) << value;
    }
    const auto auto_ =
        EXIF::ExifFlash::fromExifValue(exifRawValue(EXIFFlashCode::AutoFiredReturnLightDetected));
    EXPECT_EQ(auto_.exifMode, 3);
    EXPECT_EQ(auto_.exifReturn, 3);
    // Bit 5 (value 32) means that the camera has no flash function, so it is read inverted.
    EXPECT_FALSE(EXIF::ExifFlash::fromExifValue(32).exifFunction);
}

TEST(EXIFValueTests, RationalAndCoordinateTexts) {
    // Empty pieces between slashes are dropped before counting, and exactly two must remain. So
    // "1//2" reads as 1/2, "/2" has one piece left and fails, and "1/2/3" has three and fails.
    // Leading spaces and zero denominators are refused, but signs and decimals are accepted.
    const std::vector<std::pair<std::string_view, std::optional<double>>> rationals{
        {"1/250", 0.004},        {"10/0", std::nullopt},  {"2.8/1", 2.8},         {"1/0.0", std::nullopt},
        {"abc/2", std::nullopt}, {"250", std::nullopt},   {" 1/2", std::nullopt}, {"-1/4", -0.25},
        {"1//2", 0.5},           {"1/2/3", std::nullopt}, {"/2", std::nullopt},   {"+3/2", 1.5},
    };
    for (const auto& [text, expected] : rationals)
        EXPECT_EQ(EXIF::rationalValue(text), expected) << text;
    EXPECT_FALSE(EXIF::rationalValue(std::nullopt));
    // The helper of the same name in meta_utilities is more lenient: it performs the division even
    // by zero, so callers can receive infinity or NaN. The EXIF version returns nothing for
    // "10/0".
    EXPECT_TRUE(std::isinf(*mu::rationalValue(std::string_view("1/0"))));
    EXPECT_TRUE(std::isnan(*mu::rationalValue(std::string_view("0/0"))));
    EXPECT_FALSE(mu::rationalValue(std::string_view("2.5")));

    const auto coordinate = [](std::string_view text) { return EXIF::gpsCoordinate(text); };
    // Degrees and decimal minutes are joined as 52 + 31.5 / 60 = 52.525. The form with separate
    // seconds is refused, as is a letter other than a compass reference.
    EXPECT_DOUBLE_EQ(coordinate("52,31.5N")->first, 52.525);
    EXPECT_EQ(coordinate("52,31.5N")->second, "N");
    EXPECT_EQ(coordinate("4,0.0W")->first, 4.0);
    EXPECT_FALSE(coordinate("52,31,30N"));
    EXPECT_FALSE(coordinate("52,31.5X"));
    // Spaces may follow the reference letter, but other text may not.
    EXPECT_FALSE(coordinate("52,31.5N x"));
    EXPECT_DOUBLE_EQ(coordinate("52,31.5N   ")->first, 52.525);
    // The minutes overflow a double, which makes the whole coordinate unreadable instead of
    // infinite.
    EXPECT_FALSE(coordinate("52,1e999N"));

    // The tolerance decides when a fraction is close enough. For 2.8 the steps are 2/1, 3/1 and
    // then 14/5, which is exact; for -0.33 with 1e-4, 1/3 is off by about 0.0033 and the search
    // goes on to 33/100. Infinity and values past the signed 64-bit range give "0/0", while NaN
    // gives "0/1".
    const std::vector<std::tuple<double, double, std::string>> approximations{
        {2.8, 1e-6, "14/5"},
        {0.5, 1e-6, "1/2"},
        {4.0, 1e-6, "4/1"},
        {-0.33, 1e-4, "-33/100"},
        {270.5, 1e-10, "541/2"},
        {0, 1e-6, "0/1"},
        {-std::log2(0.004), 1e-10, "779683/97879"},
        {2 * std::log2(2.8), 1e-6, "2956/995"},
        {INFINITY, 1e-6, "0/0"},
        {NAN, 1e-6, "0/1"},
        {1e19, 1e-6, "0/0"},
    };
    for (const auto& [value, tolerance, text] : approximations)
        EXPECT_EQ(rationalText(value, tolerance), text) << value;
    // Terms beyond 64 bits end the expansion instead of overflowing.
    EXPECT_NO_THROW(rationalText(1e-300 + 1e18, 1e-30));
    // The number is approximated as 250/1 and written upside down, which suits exposure times
    // stored as reciprocals.
    EXPECT_EQ(reversedRationalText(250, 0.001), "1/250");
}

TEST(EXIFValueTests, TextsDoNotDependOnTheProcessLocale) {
    GermanLocale german;
    // GTEST_SKIP returns from the test at once, and the guard's destructor still runs. Without the
    // skip the checks would pass under the ordinary locale and prove nothing.
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not available on this machine";
    EXPECT_EQ(EXIF::rationalValue(std::string_view("2.8/1")), 2.8);
    EXPECT_EQ(mu::intValue(std::string_view("+42")), 42);
    EXPECT_DOUBLE_EQ(EXIF::gpsCoordinate(std::string_view("48,51.4856N"))->first, 48 + 51.4856 / 60);
    EXIF::ExifExposure exposure;
    exposure.aperture = 2.8;
    exposure.exposureTime = 0.004;
    exposure.exposureBiasValue = 0.7;
    EXPECT_EQ(*exposure.exposureSummaryText(), "1/250s at \xF0\x9D\x91\x93/2.8");
    EXPECT_EQ(*exposure.exposureBiasText(), "0.7 ev");
    EXIF::ExifPhoto photo;
    photo.focalLength = 50.5;
    EXPECT_EQ(*photo.focalLengthText(), "50.5mm");
    photo.setLensInfoText(std::string_view("24/1 70/1 14/5 14/5"));
    EXPECT_EQ(photo.maxFocalAperture, 2.8);
    EXIF::ExifGPS gps;
    gps.setLatitude(48.858093, std::string_view("N"));
    // The fraction 0.858093 times 60 is 51.48558 minutes, written with six decimals and a point.
    // The comma here separates degrees from minutes, so a decimal comma would make the text
    // ambiguous.
    EXPECT_EQ(*gps.latitudeXMPText(), "48,51.485580N");
    EXPECT_EQ(realText(0.5), "0.5");
    EXPECT_EQ(realText(50), "50.0");
    IPTC iptc;
    // A date with half a second forces a decimal separator into the JSON; a whole number would not
    // show a locale problem.
    iptc.image.dateCreated = Date::sinceReferenceDate(1.5);
    EXPECT_NE(iptc.toJSON().find("1.5"), std::string::npos);
    EXPECT_EQ(IPTC::fromJSON(iptc.toJSON()), iptc);
}

TEST(EXIFValueTests, ExposureAndLensTexts) {
    EXIF::ExifExposure exposure;
    // From one second up the time is written with one decimal, and below that as one over the
    // rounded reciprocal: 1 / 0.3 = 3.33 gives "1/3" and 1 / 0.6 = 1.67 gives "1/2". Zero has no
    // reciprocal and becomes "0/0".
    const std::vector<std::pair<double, std::string>> times{
        {0.004, "1/250"}, {2, "2.0"}, {1.25, "1.2"}, {30, "30.0"}, {0.3, "1/3"}, {0.6, "1/2"}, {0, "0/0"}};
    for (const auto& [time, text] : times) {
        exposure.exposureTime = time;
        EXPECT_EQ(exposure.xmpExposureTimeText(), text) << time;
    }
    exposure.exposureTime = 0.8;
    exposure.aperture = 2.8;
    // The reciprocal of 0.8 is 1.25, which rounds to 1. The shutter text keeps "1/1s", while the
    // summary shortens it to "1s".
    EXPECT_EQ(*exposure.shutterSpeedText(), "1/1s");
    EXPECT_EQ(*exposure.exposureSummaryText(), "1s at \xF0\x9D\x91\x93/2.8");
    exposure.exposureTime = 2.5;
    EXPECT_EQ(*exposure.shutterSpeedText(), "2.5s");
    // The time must be greater than epsilon to count as set, so a time equal to it gives no text.
    exposure.exposureTime = exposure.epsilon;
    EXPECT_FALSE(exposure.shutterSpeedText());
    EXPECT_NEAR(*exposure.apexApertureValue(), 2.97, 0.01);
    // An APEX aperture value of 4 means an f-number of 2^(4/2) = 4. The shutter value is the
    // negative base-2 logarithm of the time, so -1 below gives 2 seconds.
    exposure.setApexApertureValue(4);
    EXPECT_EQ(exposure.aperture, 4.0);
    exposure.setApexShutterSpeedValue(-std::log2(0.004));
    EXPECT_EQ(exposure.exposureTime, 0.004);
    exposure.setApexShutterSpeedValue(-1);
    EXPECT_EQ(exposure.exposureTime, 2.0);
    // A zero aperture is treated as missing, which also avoids taking the logarithm of zero for
    // the APEX and exposure values.
    exposure.aperture = 0;
    EXPECT_FALSE(exposure.apertureText() || exposure.apexApertureValue() || exposure.exposureValue());
    exposure.ISO = 400;
    EXPECT_EQ(*exposure.isoText(), "ISO 400");
    exposure.exposureBiasValue = -0.3;
    EXPECT_FALSE(exposure.exposureBiasText());

    EXIF::ExifPhoto photo;
    EXPECT_EQ(photo.lensSpecificationValues(), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(photo.lensInfoText());
    // Two spaces in a row make the text unreadable, and the lens fields stay unset. Three values
    // instead of four are ignored in the same way.
    photo.setLensInfoText(std::string_view("24/1  70/1 14/5 14/5"));
    EXPECT_FALSE(photo.minFocalLength);
    photo.setLensSpecificationValues({1, 2, 3});
    EXPECT_FALSE(photo.minFocalLength);
    photo.setLensInfoText(std::string_view("24/1 70/1 14/5 14/5"));
    EXPECT_EQ(photo.lensSpecificationValues(), (std::array<double, 4>{24, 70, 2.8, 2.8}));
    EXPECT_EQ(*photo.lensInfoText(), "24/1 70/1 14/5 14/5");
    // The two apertures are written as a pair: with one missing both become "0/0", while the focal
    // lengths are kept.
    photo.minFocalAperture.reset();
    EXPECT_EQ(*photo.lensInfoText(), "24/1 70/1 0/0 0/0");
    // Setting from separate texts replaces all four fields. "24" and "x" are not fractions, so
    // they clear the earlier values, and the two zero denominators come through as infinity and
    // NaN.
    photo.setLensSpecification(std::vector<std::string>{"24", "1/0", "0/0", "x"});
    EXPECT_FALSE(photo.minFocalLength);
    EXPECT_TRUE(std::isinf(*photo.maxFocalLength));
    EXPECT_TRUE(std::isnan(*photo.minFocalAperture));
    EXPECT_FALSE(photo.maxFocalAperture);
    photo.focalLengthIn35mmFilm = 75;
    EXPECT_EQ(*photo.focalLength35mmText(), "75mm");

    EXIF exif;
    exif.version = "2.3";
    EXPECT_EQ(*exif.xmpVersionText(), "0230");
    // The part before the first dot is padded to two digits on the left and the rest is joined and
    // filled with zeros on the right: "2.2.1" becomes "02" and "21". A text without dots that
    // already has four digits stays as it is.
    for (const auto& [version, text] : std::vector<std::pair<std::string, std::string>>{
             {"2.31", "0231"}, {"0231", "0231"}, {"2.2.1", "0221"}, {"10.0", "1000"}, {"", "0000"}}) {
        exif.version = version;
        EXPECT_EQ(*exif.xmpVersionText(), text) << version;
    }
    EXPECT_EQ(exif.captureDateText(), "???");
    EXPECT_FALSE(exif.hasDistinctOriginalDate());
    exif._captureDate = Date::since1970(0);
    exif.timezone = "UTC";
    EXPECT_EQ(exif.captureDateText(), "1970-01-01T12:00:00 AM UTC");
    exif._originalDate = Date::since1970(60);
    EXPECT_TRUE(exif.hasDistinctOriginalDate());
}

TEST(EXIFValueTests, GPSValues) {
    // The sign of a coordinate moves into its reference, so -33.9 is stored as 33.9 with S.
    // Altitude keeps its sign, and the direction -90 is wrapped to 270 and referenced to true
    // north.
    const auto gps = EXIF::ExifGPS::make(-33.9, 151.2, -5, -90);
    EXPECT_EQ(gps._latitude, 33.9);
    EXPECT_EQ(gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(gps._longitudeRef, ExifLongitudeRef::E);
    EXPECT_EQ(gps.altitude, -5);
    EXPECT_EQ(gps._imgDirection, 270);
    EXPECT_EQ(gps._imgDirectionRef, ExifImgDirectionRef::T);
    const auto onlyLongitude = EXIF::ExifGPS::make(std::nullopt, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(onlyLongitude._longitudeRef, ExifLongitudeRef::E);
    EXPECT_FALSE(onlyLongitude._latitude || onlyLongitude._imgDirection);
    // Values that are not finite are dropped, so the result equals an empty ExifGPS, references
    // included.
    EXPECT_FALSE(EXIF::ExifGPS::make(NAN, INFINITY, NAN, INFINITY) != EXIF::ExifGPS());

    // Results lie from 0 up to but not including 360, for negative angles too: -360.5 leaves a
    // remainder of -0.5, and adding 360 gives 359.5.
    for (const auto& [degrees, expected] : std::vector<std::pair<double, double>>{{0, 0},
                                                                                  {360, 0},
                                                                                  {359.5, 359.5},
                                                                                  {370.25, 10.25},
                                                                                  {-10.5, 349.5},
                                                                                  {-0.5, 359.5},
                                                                                  {-360.5, 359.5},
                                                                                  {720, 0},
                                                                                  {-360, 0}})
        EXPECT_EQ(normalizedDegrees(degrees), expected) << degrees;

    EXIF::ExifGPS g;
    g.setLongitude(-0.5, std::nullopt);
    EXPECT_EQ(g._longitude, 0.5);
    EXPECT_EQ(g._longitudeRef, ExifLongitudeRef::W);
    g.setLongitude(0.5, std::string_view("W"));
    EXPECT_EQ(g._longitudeRef, ExifLongitudeRef::W);
    // A missing number leaves the stored value and its reference alone, even when a new reference
    // is passed.
    g.setLongitude(std::nullopt, std::string_view("E"));
    EXPECT_EQ(g._longitudeRef, ExifLongitudeRef::W);
    g.setLatitude(12.5, std::string_view("S"));
    EXPECT_EQ(g._latitudeRef, ExifLatitudeRef::S);
    // A negative number turns the given reference around, because 12.5 degrees below zero south is
    // 12.5 degrees north. With an unreadable reference, as in the next call, the sign alone
    // decides and gives S.
    g.setLatitude(-12.5, std::string_view("S"));
    EXPECT_EQ(g._latitudeRef, ExifLatitudeRef::N);
    g.setLatitude(-12.5, std::string_view("X"));
    EXPECT_EQ(g._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(g.signedLatitude(), -12.5);
    g.setLatitude(33.5, std::string_view("S"));
    EXPECT_EQ(*g.latitudeXMPText(), "33,30.000000S");
    // Without a reference there is no XMP text, since the hemisphere would be unknown, but the
    // signed value falls back to the positive number.
    g._latitudeRef.reset();
    EXPECT_FALSE(g.latitudeXMPText());
    EXPECT_EQ(g.signedLatitude(), 33.5);
    g.setLatitude(NAN, std::nullopt);
    EXPECT_EQ(g._latitude, 33.5);
    g.setImgDirection(720.25);
    EXPECT_EQ(g._imgDirection, 0.25);
}

TEST(EXIFValueTests, OrientationComposition) {
    for (const auto orientation : exifAllCases<EXIFOrientation>()) {
        for (const auto flip :
             {FlipType::noFlip, FlipType::FlipHorizontal, FlipType::FlipVertical, FlipType::FlipBoth})
            EXPECT_EQ(composeOrientation(flip, composeOrientation(flip, orientation)), orientation);
    }
    EXPECT_EQ(composeOrientation(FlipType::FlipBoth, EXIFOrientation::TopLeft),
              orientationFromRotationDegrees(180));
    EXPECT_EQ(composeOrientation(FlipType::FlipVertical, EXIFOrientation::LeftTop),
              EXIFOrientation::LeftBottom);
    EXPECT_EQ(composeOrientation(FlipType::FlipHorizontal, EXIFOrientation::RightBottom),
              EXIFOrientation::LeftBottom);
    // Angles are not wrapped first: -90 and 450 give TopLeft, not the orientations for 270 and 90.
    // Callers must normalize before calling.
    EXPECT_EQ(orientationFromRotationDegrees(-90), EXIFOrientation::TopLeft);
    EXPECT_EQ(orientationFromRotationDegrees(450), EXIFOrientation::TopLeft);
    EXPECT_EQ(orientationFromRotationDegrees(90), EXIFOrientation::RightTop);
    EXIF::ExifImage image;
    image.pixelWidth = 4000;
    image.pixelHeight = 3000;
    EXPECT_EQ(image.orientedPixelWidth(), 4000);
    // RightTop includes a quarter turn, so width and height swap; without an orientation the
    // stored size is used unchanged.
    image.orientation = EXIFOrientation::RightTop;
    EXPECT_EQ(image.orientedPixelWidth(), 3000);
    EXPECT_EQ(image.orientedPixelHeight(), 4000);
    EXPECT_EQ(rotationDegrees(EXIFOrientation::LeftBottom), 270);
    EXPECT_EQ(orientedSize(EXIFOrientation::LeftTop, 4, 3), (std::pair<double, double>{3, 4}));
}

TEST(EXIFValueTests, CompletionFromImageProperties) {
    // SceneType is accepted as the text "1", but the file source 9 has no case and the
    // floating-point 2.0 is not taken as an integer, so those two fields stay empty.
    PropertyValue::Dictionary tiff{{"Orientation", 6}};
    PropertyValue::Dictionary exifDictionary{
        {"SceneType", "1"}, {"FileSource", 9}, {"SceneCaptureType", 2.0}};
    const PropertyValue tiffValue(tiff);
    const PropertyValue exifValue(exifDictionary);
    EXIF exif;
    exif.complete(&exifValue, &tiffValue);
    EXPECT_EQ(exif.image.orientation, EXIFOrientation::RightTop);
    EXPECT_EQ(exif.photo.sceneType, EXIFSceneType::DirectlyPhotographed);
    EXPECT_FALSE(exif.photo.fileSource);
    EXPECT_FALSE(exif.photo.sceneCaptureType);
    // Completion fills gaps only: an orientation already present wins over the 6 in the
    // dictionary. Either dictionary may be null.
    EXIF upright;
    upright.image.orientation = EXIFOrientation::TopLeft;
    upright.complete(nullptr, &tiffValue);
    EXPECT_EQ(upright.image.orientation, EXIFOrientation::TopLeft);
    const PropertyValue badTiff(PropertyValue::Dictionary{{"Orientation", 9}});
    EXIF none;
    none.complete(nullptr, &badTiff);
    EXPECT_FALSE(none.image.orientation);
}

TEST(MetaUtilitiesTests, LooseValueCoercions) {
    const PropertyValue five(5);
    EXPECT_FALSE(mu::stringArray(&five, ',', true));
    const PropertyValue list(PropertyValue::Array{"x , y"});
    // An array is taken as already split, so its items are neither split at the separator nor
    // trimmed.
    EXPECT_EQ(*mu::stringArray(&list, ',', true), std::vector<std::string>{"x , y"});
    EXPECT_EQ(*mu::stringArray(std::string_view(",,"), ',', true), std::vector<std::string>{});
    EXPECT_EQ(*mu::stringArray(std::string_view("a, b,,c "), ',', true),
              (std::vector<std::string>{"a", "b", "c"}));
    // Empty pieces are dropped before trimming. The piece between the commas here is a space, so
    // it survives and is then trimmed to an empty string, while in "b,,c" above the empty piece
    // disappears.
    EXPECT_EQ(*mu::stringArray(std::string_view("a, ,b"), ',', true),
              (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(*mu::stringArray(std::string_view("a,b"), std::nullopt, true), std::vector<std::string>{"a,b"});

    const PropertyValue ab(PropertyValue::Array{"a", "b"});
    const PropertyValue empty(PropertyValue::Array{});
    const PropertyValue a("a");
    EXPECT_EQ(mu::firstString(&ab), "a");
    EXPECT_FALSE(mu::firstString(&empty));
    // firstString refuses a plain string, and stringList below refuses this array of strings, so
    // the caller must pick the helper that suits the shape of the value.
    EXPECT_FALSE(mu::firstString(&a));
    EXPECT_EQ(*mu::stringList(&a), std::vector<std::string>{"a"});
    EXPECT_FALSE(mu::stringList(&ab));

    const PropertyValue t42("42"), t42_("4.2"), tEmpty(""), seven(7), tx("x");
    EXPECT_EQ(mu::intValue(&t42), 42);
    EXPECT_FALSE(mu::intValue(&t42_));
    EXPECT_FALSE(mu::intValue(&tEmpty));
    EXPECT_EQ(mu::intValue(&seven), 7);
    EXPECT_EQ(mu::doubleValue(&t42_), 4.2);
    EXPECT_EQ(mu::doubleValue(&seven), 7.0);
    EXPECT_FALSE(mu::doubleValue(&tx));
    const PropertyValue mixed(PropertyValue::Array{"1", "x", 3});
    // Items that do not read keep their place as empty optionals, so positions still match the
    // source array.
    EXPECT_EQ(*mu::intList(&mixed), (std::vector<std::optional<std::int64_t>>{1, std::nullopt, 3}));
    const PropertyValue one("1");
    EXPECT_FALSE(mu::intList(&one));
    EXPECT_EQ(mu::boolValue(std::string_view("TRUE")), true);
    EXPECT_EQ(mu::boolValue(std::string_view("False")), false);
    EXPECT_FALSE(mu::boolValue(std::string_view("yes")));
    EXPECT_FALSE(mu::intValue(std::string_view(" 1")));
    EXPECT_FALSE(mu::intValue(std::string_view("99999999999999999999")));
    EXPECT_TRUE(mu::isJSONExtension("JSON"));
}

TEST(MetaUtilitiesTests, TimeZoneOffsets) {
    // A sign and two-digit hours are required, the colon and minutes may be left out, and outer
    // spaces are ignored. "-0330" gives -(3 * 3600 + 30 * 60) = -12600.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"+09:00", 32400},
        {"-05:00", -18000},
        {"+05:30", 19800},
        {"-0330", -12600},
        {"+01", 3600},
        {"Z", 0},
        {" +02:00 ", 7200},
        {"   :  ", std::nullopt},
        {"", std::nullopt},
        {"+19:00", std::nullopt},
        // The zones of the world lie from 12 hours west of UTC to 14 east.
        {"+14:00", 50400},
        {"-12:00", -43200},
        {"+14:01", std::nullopt},
        {"-13:00", std::nullopt},
        {"+23:59", std::nullopt},
        {"+05:60", std::nullopt},
        {"09:00", std::nullopt},
        {"+9:00", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(mu::timeZoneOffsetSeconds(text), seconds) << text;
}

TEST(MetaUtilitiesTests, ExifWallClocksKeepTheirOffsetsBeside) {
    const auto at = [](std::string_view wall, std::optional<std::string_view> subSeconds,
                       std::optional<std::string_view> offset) {
        const auto read = mu::exifDateTime(wall, subSeconds, offset);
        return read ? std::optional<double>(read->date.timeIntervalSince1970()) : std::nullopt;
    };
    // The date is the wall clock (read in UTC) with its fraction; the offset is kept beside it.
    EXPECT_NEAR(*at("2019:05:04 15:47:53", "120", "-05:00"), 1557002873.12 - 18000, 1e-6);
    EXPECT_EQ(mu::exifDateTime("2019:05:04 15:47:53", "120", "-05:00")->offsetSeconds, -18000);
    // Applying the offset would give exactly 0 here, so -3600 shows that the date stays the wall
    // clock. It also covers dates before 1970.
    EXPECT_NEAR(*at("1969:12:31 23:00:00", std::nullopt, "-01:00"), -3600, 1e-6);
    EXPECT_NEAR(*at("2000:02:29 12:00:00", "x", "Z"), 951825600, 1e-6) << "sub-seconds that do not read";
    // Without an offset the same wall clock, whatever the machine's zone.
    EXPECT_EQ(at("2019:05:04 15:47:53", std::nullopt, "  :  "), 1557002873 - 18000);
    EXPECT_FALSE(mu::exifDateTime("2019:05:04 15:47:53", std::nullopt, "  :  ")->offsetSeconds);
    EXPECT_FALSE(at("0000:00:00 00:00:00", std::nullopt, "+01:00"));
    EXPECT_FALSE(at("not a date", "12", "+01:00"));
}

TEST(MetaUtilitiesTests, CameraDefaultDescriptions) {
    // The whole text must match, apart from case and outer spaces, so a real caption that merely
    // begins with "SONY DSC" is kept. "DCIM" counts only when a folder name follows it.
    for (const char* text :
         {"OLYMPUS DIGITAL CAMERA", "SONY DSC", "SONY DSC         ", "KONICA MINOLTA DIGITAL CAMERA",
          "Kodak Digital Still Camera", "DCIM\\100MSDCF", "dcim/101nikon", "", "   \t ", "EXIF_JPEG_PICTURE"})
        EXPECT_TRUE(mu::isCameraDefaultDescription(text)) << text;
    for (const char* text : {"Harbour at dawn", "SONY DSC at the harbour", "DCIM", "OLYMPUS"})
        EXPECT_FALSE(mu::isCameraDefaultDescription(text)) << text;
    EXPECT_FALSE(mu::photoDescription(std::string("SONY DSC")));
    EXPECT_EQ(mu::photoDescription(std::string("A boat")), "A boat");
}

TEST(MetaUtilitiesTests, VersionTextsAndSequences) {
    const auto version = [](std::string_view text) {
        auto parsed = mu::parseVersionText(text);
        return parsed ? parsed->description() : std::string("none");
    };
    EXPECT_EQ(version("12"), "12.0.0");
    EXPECT_EQ(version("1.2"), "1.2.0");
    EXPECT_EQ(version("1.2.3-beta"), "1.2.3-beta");
    EXPECT_EQ(version("1.2-rc1"), "1.2.0-rc1");
    // Missing numbers are filled with zeros, and a fourth number has no place of its own, so it is
    // kept as the suffix after the hyphen.
    EXPECT_EQ(version("16.1.0.123"), "16.1.0-123");
    EXPECT_EQ(version("v1.2"), "none");
    const std::vector<int> numbers{1, 2, 2, 3};
    EXPECT_EQ(mu::asSet(numbers).size(), 3u);
    const auto pairs =
        mu::keyedPairs(numbers, [](int n) { return n % 2 ? std::optional<int>(n * 10) : std::nullopt; });
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{10, 1}, {30, 3}}));
}

TEST(MetaUtilitiesTests, FileDigestsAndAttributes) {
    // The process id in the name keeps test runs going on at the same time from sharing or
    // deleting each other's files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quor-digest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto empty = folder / "empty";
    std::ofstream(empty).close();
    EXPECT_EQ(mu::fileDigest(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(mu::hexByteTexts(mu::md5Digest(empty)).front(), "d4");
    const auto large = folder / "large";
    {
        // The inner block closes the stream before the file is read; otherwise bytes still in its
        // buffer would be missing from the digest and the size.
        std::ofstream out(large, std::ios::binary);
        const std::string chunk(100000, 'a');
        for (int i = 0; i < 30; ++i)
            out << chunk;
    }
    // sha256 of 3,000,000 "a": read across many chunks.
    EXPECT_EQ(mu::fileDigest(large), "2a152c894398719c0570f83fac34ac03a0f6e8e474b995c2403aa5434f7b9dd4");
    EXPECT_EQ(mu::sha256Digest(large).size(), 32u);
    // Digests throw for a missing file, whereas getFileAttributes returns an empty optional for
    // the same path.
    EXPECT_THROW(mu::fileDigest(folder / "missing"), Error);
    const auto attributes = mu::getFileAttributes(large);
    // ASSERT is used because the next lines dereference the optional, and the test must stop if it
    // is empty.
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->size, 3000000u);
    EXPECT_EQ(attributes->type, mu::FileAttributes::Type::regular);
    EXPECT_FALSE(mu::getFileAttributes(folder / "missing"));
    EXPECT_TRUE(mu::existingDirectoryPath(folder.string()));
    EXPECT_FALSE(mu::existingDirectoryPath(large.string()));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quor

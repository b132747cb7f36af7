/*
 * Checks metadata code against real files and literal texts. The fixture cases have ffmpeg build
 * small images and movies in a temporary folder, pass them to the library's writers and readers,
 * and compare the results with exiv2's output or hand-computed values. They skip themselves when a
 * tool is absent. The remaining cases need no files: they feed tables of date and place texts to
 * the parsers, and send EXIF values through an XMP packet and back under a foreign locale or with
 * values that are not finite.
 */
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/Metadata/VideoFrameSize.h"
#include "catalog-library/Metadata/VideoMetadata.h"
#include "catalog-library/Metadata/XMPPacket.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace quor {
namespace {

namespace fs = std::filesystem;
namespace mu = meta_utilities;

// Hands the command to the shell and returns its standard output only. The exit status is dropped,
// so a command that fails without printing looks the same as one that succeeds silently; callers
// notice a failure through the files or text they expect.
std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    // A count of zero, at end of output or on a read error, ends the loop.
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, count);
    return output;
}

// Gives each test an empty folder of its own. The process id keeps parallel test processes apart,
// while tests within one process reuse the same path, which works because TearDown deletes it
// after each of them, skipped ones included.
class MetadataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quor-metadata-files-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The shell prints nothing on standard output for a name it cannot resolve, so empty output
    // means the tool is absent.
    static bool hasTool(const char* name) { return !run(std::string("command -v ") + name).empty(); }
    fs::path folder;
};

TEST_F(MetadataFilesTest, WriteImageSetsTheOrientation) {
    if (!hasTool("ffmpeg") || !hasTool("exiv2"))
        GTEST_SKIP() << "ffmpeg or exiv2 is not installed";
    const fs::path source = folder / "source.jpg";
    run("ffmpeg -loglevel error -f lavfi -i color=c=red:s=16x8 -frames:v 1 " + source.string());
    std::ifstream in(source, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also catches a failed ffmpeg run: without a source file the stream reads nothing.
    ASSERT_FALSE(data.empty());

    const fs::path target = folder / "turned.jpg";
    // The target already exists with other content, so the write has to replace a file. The
    // temporary stream is closed at the end of this statement, before writeImage runs.
    std::ofstream(target) << "old";
    ASSERT_TRUE(mu::writeImage(data, target, EXIFOrientation::RightTop));
    // EXIF stores RightTop as 6, and -Pv prints the bare value.
    EXPECT_EQ(run("exiv2 -q -Pv -g Exif.Image.Orientation " + target.string()), "6\n");
    // Data that is no image leaves the file as it was.
    EXPECT_FALSE(mu::writeImage(Bytes{1, 2, 3}, target, EXIFOrientation::TopLeft));
    EXPECT_EQ(run("exiv2 -q -Pv -g Exif.Image.Orientation " + target.string()), "6\n");
    // The parent folder does not exist; the write must report failure.
    EXPECT_FALSE(mu::writeImage(data, folder / "missing" / "x.jpg", EXIFOrientation::TopLeft));
}

TEST_F(MetadataFilesTest, VideoFrameSizeFollowsTheDisplayMatrix) {
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path upright = folder / "upright.mp4";
    const fs::path turned = folder / "turned.mp4";
    run("ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:duration=0.2 -pix_fmt yuv420p " +
        upright.string());
    // Copying the stream leaves the coded frames at 64x48, so the swapped size expected below can
    // only come from the rotation, not from the pixels.
    run("ffmpeg -loglevel error -i " + upright.string() + " -c copy -metadata:s:v:0 rotate=90 " +
        turned.string());
    EXPECT_EQ(videoFrameSize(upright), (Size{64, 48}));
    EXPECT_EQ(videoFrameSize(turned), (Size{48, 64}));
    std::ofstream(folder / "text.mp4") << "no video";
    EXPECT_FALSE(videoFrameSize(folder / "text.mp4"));
    EXPECT_FALSE(videoFrameSize(folder / "missing.mov"));
}

// When and where a movie was taken, as a phone's QuickTime movie and an Android or camera MP4 keep it:
// the local time with its offset, the header's UTC instant, the place; a movie that says none of it.
TEST_F(MetadataFilesTest, AMoviesOwnTimeAndPlace) {
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string make =
        "ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:rate=5 -t 0.4 -pix_fmt yuv420p ";
    const fs::path phone = folder / "IMG_0001.MOV";
    // Without use_metadata_tags ffmpeg's muxer would not write the com.apple.quicktime keys.
    run(make +
        "-movflags use_metadata_tags -metadata com.apple.quicktime.creationdate=2021-04-11T15:47:53-0500 "
        "-metadata com.apple.quicktime.location.ISO6709=+40.7812-073.9665+010.000/ "
        "-metadata creation_time=2021-04-11T20:47:53Z " +
        phone.string());
    const fs::path android = folder / "VID_20210411.mp4";
    run(make + "-metadata creation_time=2021-04-11T20:47:53Z -metadata location=+35.6762+139.6503/ " +
        android.string());
    const fs::path bare = folder / "bare.mp4";
    run(make + "-fflags +bitexact " + bare.string());

    VideoCaptureFacts phoneFacts;
    // The local date holds the wall clock as if it were UTC: 1618174073 - 18000 = 1618156073,
    // which reads 15:47:53.
    phoneFacts.localDate = Date::since1970(1618174073 - 5 * 3600);
    phoneFacts.localOffset = -5 * 3600;
    phoneFacts.creationInstant = Date::since1970(1618174073);
    phoneFacts.latitude = 40.7812;
    phoneFacts.longitude = -73.9665;
    EXPECT_EQ(videoCaptureFacts(phone), phoneFacts);
    const auto whole = videoFileMetadata(phone);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->capture, phoneFacts);

    // A UTC instant alone says nothing about local time, so localDate and localOffset stay unset.
    VideoCaptureFacts androidFacts;
    androidFacts.creationInstant = Date::since1970(1618174073);
    androidFacts.latitude = 35.6762;
    androidFacts.longitude = 139.6503;
    EXPECT_EQ(videoCaptureFacts(android), androidFacts);
    // A readable movie without facts gives an empty set of facts, whereas a file that is no movie,
    // or is missing, gives no result at all.
    EXPECT_EQ(videoCaptureFacts(bare), VideoCaptureFacts{});
    std::ofstream(folder / "text.mp4") << "no video";
    EXPECT_FALSE(videoCaptureFacts(folder / "text.mp4"));
    EXPECT_FALSE(videoCaptureFacts(folder / "missing.mov"));
}

TEST(VideoCaptureTexts, DatesAndPlacesAsMoviesWriteThem) {
    struct DateCase {
        const char* text;
        std::optional<double> wallClock; // seconds of the wall clock read in UTC; none: no date
        std::optional<std::int32_t> offset;
    };
    // A missing offset stays unset and differs from Z, which is offset 0. Outer spaces are
    // accepted, but a trailing word, a date without a time, hour 24, an offset of 25 hours and 29
    // February in a non-leap year each reject the whole text.
    const DateCase dates[] = {
        {"2021-04-11T15:47:53-0500", 1618156073, -5 * 3600},
        {"2021-04-11T15:47:53-05:00", 1618156073, -5 * 3600},
        {"2021-04-11T15:47:53+0545", 1618156073, 5 * 3600 + 45 * 60},
        {"2021-04-11T15:47:53+09", 1618156073, 9 * 3600},
        {"2021-04-11T20:47:53.000000Z", 1618174073, 0},
        {"2021-04-11T20:47:53.5Z", 1618174073.5, 0},
        {"2021-04-11 15:47:53", 1618156073, std::nullopt},
        {" 2021-04-11T15:47:53 ", 1618156073, std::nullopt},
        {"2021-02-29T15:47:53", std::nullopt, std::nullopt},
        {"2021-04-11T24:00:00", std::nullopt, std::nullopt},
        {"2021-04-11T15:47:53-2500", std::nullopt, std::nullopt},
        {"2021-04-11T15:47:53 EST", std::nullopt, std::nullopt},
        {"2021-04-11", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.text);
        const auto read = videoDateOfText(c.text);
        // Being fatal, this guards the dereference of c.wallClock below: once it passes, a read
        // value implies an expected one.
        ASSERT_EQ(read.has_value(), c.wallClock.has_value());
        if (read) {
            EXPECT_EQ(read->wallClock, Date::since1970(*c.wallClock));
            EXPECT_EQ(read->offset, c.offset);
        }
    }
    struct PlaceCase {
        const char* text;
        std::optional<std::pair<double, double>> place;
    };
    // The digits before the decimal point select the form. Latitude +40.7812 is degrees, +4046.872
    // is 40 degrees and 46.872 minutes (40.7812), and +404652.3 adds seconds; longitude has one
    // more degree digit. The sign covers the whole sum. Altitude, CRS suffix and closing slash
    // don't affect the result, and latitudes beyond 90 or longitudes beyond 180 are refused.
    const PlaceCase places[] = {
        {"+40.7812-073.9665+010.000/", std::pair{40.7812, -73.9665}},
        {"+35.6762+139.6503/", std::pair{35.6762, 139.6503}},
        {"-33.8568+151.2153", std::pair{-33.8568, 151.2153}},
        {"+4046.872-07357.990/", std::pair{40 + 46.872 / 60, -(73 + 57.990 / 60)}},
        {"+404652.3-0735759.4/", std::pair{40 + 46 / 60.0 + 52.3 / 3600, -(73 + 57 / 60.0 + 59.4 / 3600)}},
        {"+40.7812-073.9665CRSWGS_84/", std::pair{40.7812, -73.9665}},
        {"+91.0000-073.9665/", std::nullopt},
        {"+40.7812-181.0000/", std::nullopt},
        {"+4075.000-07357.990/", std::nullopt}, // 75 minutes
        {"40.7812,-73.9665", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : places) {
        SCOPED_TRACE(c.text);
        const auto read = videoPlaceOfText(c.text);
        ASSERT_EQ(read.has_value(), c.place.has_value());
        if (read) {
            EXPECT_NEAR(read->first, c.place->first, 1e-9);
            EXPECT_NEAR(read->second, c.place->second, 1e-9);
        }
    }
}

TEST(XMPLocaleTests, PacketsDoNotDependOnTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string restore = previous ? previous : "C";
    // German uses a decimal comma, so locale-dependent formatting would write 0,5 and
    // locale-dependent parsing would stop at the point in 0.5.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not available on this machine";
    XMPMetadata metadata;
    metadata.exif = EXIF();
    metadata.exif->exposure.contrast = 0.5;
    metadata.exif->photo.focalLength = 50.5;
    metadata.exif->gps = EXIF::ExifGPS::make(48.858093, 2.294113, -1.25, std::nullopt);
    const std::string packet = xmpPacket(metadata, true);
    const EXIF read = exifFromXMP(packet);
    // Both writing and reading are done by now. The locale is process-wide, so it is restored
    // before the first check, and a failing one cannot leave it changed for other tests.
    std::setlocale(LC_ALL, restore.c_str());
    EXPECT_NE(packet.find("exif:Contrast=\"0.5\""), std::string::npos);
    EXPECT_NE(packet.find("exif:FocalLength=\"50.5\""), std::string::npos);
    // The comma separates degrees from minutes, and the point is the decimal mark: 0.858093 * 60 =
    // 51.48558.
    EXPECT_NE(packet.find("exif:GPSLatitude=\"48,51.485580N\""), std::string::npos);
    // The fraction carries only the magnitude of -1.25; the sign must survive separately for the
    // value read back below.
    EXPECT_NE(packet.find("exif:GPSAltitude=\"5/4\""), std::string::npos);
    EXPECT_EQ(read.exposure.contrast, 0.5);
    EXPECT_EQ(read.photo.focalLength, 50.5);
    EXPECT_EQ(read.gps.altitude, -1.25);
}

TEST(XMPNonFiniteTests, ValuesThatAreNotFiniteAreLeftOut) {
    XMPMetadata metadata;
    metadata.exif = EXIF();
    auto& exif = *metadata.exif;
    exif.exposure.contrast = INFINITY;
    exif.exposure.exposureTime = INFINITY;
    exif.exposure.aperture = NAN;
    exif.exposure.brightness = -INFINITY;
    // One finite end is not enough: the infinite maximum must keep the whole lens entry out of the
    // packet.
    exif.photo.minFocalLength = 24;
    exif.photo.maxFocalLength = INFINITY;
    exif.gps.altitude = NAN;
    const std::string packet = xmpPacket(metadata, true);
    // Some fields feed two attributes, exposure time and aperture among them, so both names have
    // to be absent.
    for (const char* name : {"exif:Contrast", "exif:ExposureTime", "exif:ShutterSpeedValue", "exif:FNumber",
                             "exif:ApertureValue", "exif:BrightnessValue", "aux:LensInfo",
                             "exifEX:LensSpecification", "exif:GPSAltitude"})
        EXPECT_EQ(packet.find(name), std::string::npos) << name;
    // This searches the entire packet, so its fixed text must not contain these letter sequences
    // either.
    EXPECT_EQ(packet.find("inf"), std::string::npos);
    EXPECT_EQ(packet.find("nan"), std::string::npos);

    // Reading has to refuse literal words, zero denominators and overflow: 1e308/1e-308 has two
    // finite parts but an infinite quotient.
    const EXIF read =
        exifFromXMP(R"(<x:xmpmeta><rdf:RDF><rdf:Description exif:Contrast="inf" exif:ExposureTime="1/0"
        exif:GPSAltitude="1/0" exif:GPSImgDirection="0/0" exif:FNumber="1e308/1e-308" aux:LensInfo="1/0 2/1 0/0 3/1"
        exif:GPSLatitude="nan" exif:GPSLongitude="1"/></rdf:RDF></x:xmpmeta>)");
    // These test presence, not value, so a stored 0 would fail as well.
    EXPECT_FALSE(read.exposure.contrast || read.exposure.exposureTime || read.exposure.aperture);
    EXPECT_FALSE(read.gps.altitude || read.gps._imgDirection || read.gps._latitude);
    EXPECT_FALSE(read.photo.minFocalLength || read.photo.minFocalAperture);
    // Unlike in writing, lens parts are judged one by one: 1/0 and 0/0 are dropped while 2/1
    // between them is kept as 2.
    EXPECT_EQ(read.photo.maxFocalLength, 2.0);
}

} // namespace
} // namespace quor

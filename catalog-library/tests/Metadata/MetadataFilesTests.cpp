#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/Metadata/VideoFrameSize.h"
#include "catalog-library/Metadata/XMPPacket.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
namespace mu = meta_utilities;

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, count);
    return output;
}

class MetadataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quor-metadata-files-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    static bool hasTool(const char* name) { return !run(std::string("command -v ") + name).empty(); }
    fs::path folder;
};

TEST_F(MetadataFilesTest, WriteImageSetsTheOrientation) {
    if (!hasTool("ffmpeg") || !hasTool("exiv2"))
        GTEST_SKIP() << "ffmpeg or exiv2 is not installed";
    const fs::path source = folder / "source.jpg";
    run("ffmpeg -loglevel error -f lavfi -i color=c=red:s=16x8 -frames:v 1 " + source.string());
    std::ifstream in(source, std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(data.empty());

    const fs::path target = folder / "turned.jpg";
    std::ofstream(target) << "old";
    ASSERT_TRUE(mu::writeImage(data, target, EXIFOrientation::RightTop));
    EXPECT_EQ(run("exiv2 -q -Pv -g Exif.Image.Orientation " + target.string()), "6\n");
    // Data that is no image leaves the file as it was.
    EXPECT_FALSE(mu::writeImage(Bytes{1, 2, 3}, target, EXIFOrientation::TopLeft));
    EXPECT_EQ(run("exiv2 -q -Pv -g Exif.Image.Orientation " + target.string()), "6\n");
    EXPECT_FALSE(mu::writeImage(data, folder / "missing" / "x.jpg", EXIFOrientation::TopLeft));
}

TEST_F(MetadataFilesTest, VideoFrameSizeFollowsTheDisplayMatrix) {
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path upright = folder / "upright.mp4";
    const fs::path turned = folder / "turned.mp4";
    run("ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:duration=0.2 -pix_fmt yuv420p " +
        upright.string());
    run("ffmpeg -loglevel error -i " + upright.string() + " -c copy -metadata:s:v:0 rotate=90 " +
        turned.string());
    EXPECT_EQ(videoFrameSize(upright), (Size{64, 48}));
    EXPECT_EQ(videoFrameSize(turned), (Size{48, 64}));
    std::ofstream(folder / "text.mp4") << "no video";
    EXPECT_FALSE(videoFrameSize(folder / "text.mp4"));
    EXPECT_FALSE(videoFrameSize(folder / "missing.mov"));
}

TEST(XMPLocaleTests, PacketsDoNotDependOnTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string restore = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not available on this machine";
    XMPMetadata metadata;
    metadata.exif = EXIF();
    metadata.exif->exposure.contrast = 0.5;
    metadata.exif->photo.focalLength = 50.5;
    metadata.exif->gps = EXIF::ExifGPS::make(48.858093, 2.294113, -1.25, std::nullopt);
    const std::string packet = xmpPacket(metadata, true);
    const EXIF read = exifFromXMP(packet);
    std::setlocale(LC_ALL, restore.c_str());
    EXPECT_NE(packet.find("exif:Contrast=\"0.5\""), std::string::npos);
    EXPECT_NE(packet.find("exif:FocalLength=\"50.5\""), std::string::npos);
    EXPECT_NE(packet.find("exif:GPSLatitude=\"48,51.485580N\""), std::string::npos);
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
    exif.photo.minFocalLength = 24;
    exif.photo.maxFocalLength = INFINITY;
    exif.gps.altitude = NAN;
    const std::string packet = xmpPacket(metadata, true);
    for (const char* name : {"exif:Contrast", "exif:ExposureTime", "exif:ShutterSpeedValue", "exif:FNumber",
                             "exif:ApertureValue", "exif:BrightnessValue", "aux:LensInfo",
                             "exifEX:LensSpecification", "exif:GPSAltitude"})
        EXPECT_EQ(packet.find(name), std::string::npos) << name;
    EXPECT_EQ(packet.find("inf"), std::string::npos);
    EXPECT_EQ(packet.find("nan"), std::string::npos);

    const EXIF read =
        exifFromXMP(R"(<x:xmpmeta><rdf:RDF><rdf:Description exif:Contrast="inf" exif:ExposureTime="1/0"
        exif:GPSAltitude="1/0" exif:GPSImgDirection="0/0" exif:FNumber="1e308/1e-308" aux:LensInfo="1/0 2/1 0/0 3/1"
        exif:GPSLatitude="nan" exif:GPSLongitude="1"/></rdf:RDF></x:xmpmeta>)");
    EXPECT_FALSE(read.exposure.contrast || read.exposure.exposureTime || read.exposure.aperture);
    EXPECT_FALSE(read.gps.altitude || read.gps._imgDirection || read.gps._latitude);
    EXPECT_FALSE(read.photo.minFocalLength || read.photo.minFocalAperture);
    EXPECT_EQ(read.photo.maxFocalLength, 2.0);
}

} // namespace
} // namespace quor

/*
 * Checks the Exiv2 bridge on small files made for each test: a TIFF with known tags, a synthetic
 * DNG and a JPEG without metadata. Positions are planted or inspected through Exiv2 directly, so
 * that reading and writing are each checked without relying on the other. Messages and dumps go to
 * two string streams owned by the fixture, where the tests look for them.
 */
#include "metadata-bridge/ExivLib.h"

#include "core/Imaging/ImagingLibraries.h"
#include "raw-bridge/tests/SyntheticDNG.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;

class ExivLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders.
        folder =
            fs::temp_directory_path() / ("quor-exiv-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // An 8 × 6 RGB TIFF with an orientation.
    std::string tiff(const std::string& name = "image.tif") {
        const fs::path path = folder / name;
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 6);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip holds all 6 rows, so the single write below supplies the whole image: 8 × 6 ×
        // 3 = 144 bytes.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 6);
        TIFFSetField(t, TIFFTAG_ORIENTATION, 3);
        // Quotes and a backslash are there for the JSON test, which must get this text back
        // unchanged.
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "say \"cheese\" \\ now");
        std::vector<std::uint8_t> pixels(8 * 6 * 3, 128);
        TIFFWriteEncodedStrip(t, 0, pixels.data(), static_cast<tmsize_t>(pixels.size()));
        TIFFClose(t);
        return path.string();
    }
    // The default neutral is chosen for easy reciprocals: 1 / 0.5 = 2, 1 / 1 = 1 and 1 / (2/3) =
    // 1.5.
    std::string dng(std::array<float, 3> neutral = {0.5f, 1.0f, 2.0f / 3.0f}) {
        testing::SyntheticDNG file;
        file.colorMatrix1 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        file.colorMatrix2 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        file.asShotNeutral = neutral;
        const fs::path path = folder / "raw.dng";
        testing::writeSyntheticDNG(path, file);
        return path.string();
    }
    // A JPEG without any metadata.
    std::string bareJPEG() {
        const fs::path path = folder / "bare.jpg";
        const Bytes bytes = testing::previewJPEG();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Reads the existing metadata first, so entries are added or replaced and the rest stays.
    // Tests rely on this to build up a position over several calls.
    void setExif(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        for (const auto& [key, value] : entries)
            image->exifData()[key] = value;
        image->writeMetadata();
    }
    std::string exifText(const std::string& path, const std::string& key) {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
        return it == image->exifData().end() ? "<none>" : it->toString();
    }

    fs::path folder;
    std::ostringstream out, err;
    // Built from the two streams, so it has to be declared after them: members are initialised in
    // order of declaration.
    ExivLib exiv{out, err};
};

TEST_F(ExivLibTest, AsShotNeutralReciprocals) {
    const auto asShot = exiv.readAsShotFrom(dng());
    ASSERT_TRUE(asShot);
    ASSERT_EQ(asShot->size(), 3u);
    EXPECT_FLOAT_EQ((*asShot)[0], 2.0f);
    EXPECT_FLOAT_EQ((*asShot)[1], 1.0f);
    EXPECT_FLOAT_EQ((*asShot)[2], 1.5f);

    // Three outcomes are kept apart: a zero component has no reciprocal and gives nothing,
    // metadata without the tag gives an empty vector, and a file without metadata gives nothing
    // plus a message.
    EXPECT_FALSE(exiv.readAsShotFrom(dng({0.5f, 0.0f, 1.0f})));   // a zero component
    EXPECT_EQ(exiv.readAsShotFrom(tiff()), std::vector<float>{}); // no as-shot neutral

    EXPECT_FALSE(exiv.readAsShotFrom(bareJPEG()));
    EXPECT_NE(err.str().find("no metadata found in file " + (folder / "bare.jpg").string() + "\n"),
              std::string::npos);
}

TEST_F(ExivLibTest, UnreadableFilesAreReportedNotThrown) {
    const std::string missing = (folder / "missing.tif").string();
    const fs::path text = folder / "text.tif";
    std::ofstream(text) << "not an image";
    // A missing file and one that is no image go through each entry point. An escaping exception
    // would fail the test, so finishing the loop is part of the check.
    for (const std::string& path : {missing, text.string()}) {
        EXPECT_FALSE(exiv.readAsShotFrom(path));
        EXPECT_FALSE(exiv.readJSONStringFrom(path));
        EXPECT_FALSE(exiv.readGPSFrom(path));
        EXPECT_FALSE(exiv.readImagePropertiesFrom(path));
        EXPECT_FALSE(exiv.writeGPSData(ExivGPSMetaData(1, 2), path));
        exiv.readFrom(path);
    }
    EXPECT_NE(err.str().find("*** error exiv2 exception '"), std::string::npos);
    EXPECT_TRUE(out.str().empty());
    // The file can be written, so it is the absent position that makes this fail.
    EXPECT_FALSE(exiv.writeGPSData(std::nullopt, tiff()));
}

TEST_F(ExivLibTest, DumpAndJSON) {
    const std::string path = tiff();
    exiv.readFrom(path);
    // The literal pins the column widths too: key, tag number in hex, type, count and value.
    EXPECT_NE(out.str().find("Exif.Image.Orientation                       0x0112 Short       1  3\n"),
              std::string::npos)
        << out.str();

    const auto json = exiv.readJSONStringFrom(path);
    ASSERT_TRUE(json);
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // check.
    EXPECT_EQ(json->rfind("{\n", 0), 0u);
    EXPECT_EQ(json->back(), '}');
    // Quotes and backslashes are escaped, so the text parses as JSON.
    const auto parsed = nlohmann::json::parse(*json);
    EXPECT_EQ(parsed.at("Exif.Image.ImageDescription"), "say \"cheese\" \\ now");
    // Values are written as JSON strings, numbers included.
    EXPECT_EQ(parsed.at("Exif.Image.Orientation"), "3");

    EXPECT_EQ(ExivLib::jsonString("a\"b"), "\"a\\\"b\"");
    // Control characters take the four-digit form, even where JSON has a short one such as `\n`.
    EXPECT_EQ(ExivLib::jsonString("line\nnext\ttab"), "\"line\\u000anext\\u0009tab\"");
    EXPECT_EQ(ExivLib::jsonString("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
    // A lone 0xE9 is not valid UTF-8, so it is taken as Latin-1 and escaped; the valid two-byte
    // form above passes through unchanged.
    EXPECT_EQ(ExivLib::jsonString("caf\xe9"), "\"caf\\u00e9\""); // Latin-1
}

TEST_F(ExivLibTest, SizeAndOrientation) {
    const auto properties = exiv.readImagePropertiesFrom(tiff());
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->width, 8);
    EXPECT_EQ(properties->height, 6);
    EXPECT_EQ(properties->orientation, 3);
    const auto raw = exiv.readImagePropertiesFrom(dng());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->orientation, 6);
    // The JPEG has pixel dimensions but no metadata, and the properties are not found, so the
    // image size alone is not enough.
    EXPECT_FALSE(exiv.readImagePropertiesFrom(bareJPEG()));
    EXPECT_NE(err.str().find("no props found in file "), std::string::npos);
}

TEST_F(ExivLibTest, ReadsGPSPositions) {
    const std::string path = tiff();
    EXPECT_FALSE(exiv.readGPSFrom(path)); // no position
    setExif(path, {{"Exif.GPSInfo.GPSLatitude", "48/1 51/1 2958/100"},
                   {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                   {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 40/1"}});
    auto gps = exiv.readGPSFrom(path);
    ASSERT_TRUE(gps);
    // 48 + 51 / 60 + 29.58 / 3600 = 48.858217, negative because of the S.
    EXPECT_NEAR(gps->latitude, -48.858217, 1e-6);
    EXPECT_NEAR(gps->longitude, 2 + 17 / 60.0 + 40 / 3600.0, 1e-6); // reference missing: east
    EXPECT_FALSE(gps->hasAltitude);

    // Added to the position already in the file. The altitude has no reference and reads as
    // positive, 1234 / 100 = 12.34, while W now turns the longitude negative.
    setExif(path, {{"Exif.GPSInfo.GPSAltitude", "1234/100"}, {"Exif.GPSInfo.GPSLongitudeRef", "W"}});
    gps = exiv.readGPSFrom(path);
    ASSERT_TRUE(gps);
    EXPECT_TRUE(gps->hasAltitude);
    EXPECT_NEAR(gps->altitude, 12.34, 1e-6);
    EXPECT_LT(gps->longitude, 0);

    // A malformed coordinate (zero denominator) gives nothing rather than an infinite position.
    setExif(path, {{"Exif.GPSInfo.GPSLatitude", "48/0 0/1 0/1"}});
    EXPECT_FALSE(exiv.readGPSFrom(path));
}

TEST_F(ExivLibTest, WritesGPSPositions) {
    // Seconds are cut, not rounded: 48.8582 gives 0.8582 × 60 = 51.492 minutes and 0.492 × 60 =
    // 29.52 seconds, stored as 29/1. The altitude is cut to hundredths in the same way, so -12.345
    // becomes 1234/100 with reference 1.
    struct Case {
        ExivGPSMetaData gps;
        const char *latitude, *latitudeRef, *longitude, *longitudeRef, *altitude, *altitudeRef;
    } cases[] = {
        {ExivGPSMetaData(48.8582, 2.2945), "48/1 51/1 29/1", "N", "2/1 17/1 40/1", "E", "<none>", "<none>"},
        {ExivGPSMetaData(0, 0), "0/1 0/1 0/1", "S", "0/1 0/1 0/1", "W", "<none>", "<none>"},
        {ExivGPSMetaData(-33.5, -70.25, -12.345), "33/1 30/1 0/1", "S", "70/1 15/1 0/1", "W", "1234/100",
         "1"},
        {ExivGPSMetaData(10, 20, 100), "10/1 0/1 0/1", "N", "20/1 0/1 0/1", "E", "10000/100", "0"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = tiff("gps" + std::to_string(index++) + ".tif");
        ASSERT_TRUE(exiv.writeGPSData(c.gps, path)) << err.str();
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSLatitude"), c.latitude);
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSLatitudeRef"), c.latitudeRef);
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSLongitude"), c.longitude);
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSLongitudeRef"), c.longitudeRef);
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSAltitude"), c.altitude);
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSAltitudeRef"), c.altitudeRef);
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSVersionID"), "2 2 0 0");
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSMapDatum"), "WGS-84");
        // The bytes "ASCII\0\0\0HYBRID-FIX", which Exiv2 reads back as a comment.
        EXPECT_EQ(exifText(path, "Exif.GPSInfo.GPSProcessingMethod"), "charset=Ascii HYBRID-FIX");
        // And it reads back (to whole seconds).
        const auto back = exiv.readGPSFrom(path);
        ASSERT_TRUE(back);
        // Dropping the fraction loses less than one second, which is 1/3600 of a degree.
        EXPECT_NEAR(back->latitude, c.gps.latitude, 1.0 / 3600);
        EXPECT_EQ(back->hasAltitude, c.gps.hasAltitude);
    }
    // Two arguments leave the altitude unset; setting it later must raise the flag as well, since
    // readers check the flag.
    ExivGPSMetaData gps(1, 2);
    gps.setAltitude(5);
    EXPECT_TRUE(gps.hasAltitude);
}

} // namespace
} // namespace quor

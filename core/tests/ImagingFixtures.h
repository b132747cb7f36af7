/*
 * Builds throwaway image files on disk for tests and hands back their paths. Constructing the
 * fixture object creates a fresh folder, and destroying it deletes that folder with everything in
 * it, so a returned path is good only while the object lives. The encoded formats start from a
 * synthetic picture that is written out and then passed to command-line tools, which must be
 * installed and on the PATH; the DNG is assembled directory by directory through libtiff. Failures
 * are recorded with EXPECT macros, which do not stop the method, so a path comes back even when
 * the file could not be made properly.
 */
#pragma once

// Image files the imaging tests make for themselves, in a folder of their own: a picture with a red
// block in its stored top-left corner (so a test can tell how it was turned), saved as JPEG, PNG,
// TIFF, GIF and HEIC and given known metadata with exiftool, and a small DNG written with libtiff.

#include "core/Imaging/CGImage.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quor::testing {

// The metadata every fixture carries where its format allows.
inline constexpr const char* fixtureTitle = "Tower";
inline constexpr const char* fixtureCreator = "Ann";

class ImagingFixtures {
public:
    ImagingFixtures() {
        static int counter = 0;
        // The process id keeps test binaries running at the same time apart, and the counter keeps
        // several fixtures within one process apart.
        folder = std::filesystem::temp_directory_path() /
                 ("quor-imaging-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder);
    }
    ~ImagingFixtures() {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the whole test run.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // A copy would name the same folder, and whichever object died first would delete the files of
    // the other.
    ImagingFixtures(const ImagingFixtures&) = delete;
    ImagingFixtures& operator=(const ImagingFixtures&) = delete;

    std::filesystem::path path(const std::string& name) const { return folder / name; }

    // The command goes through the shell, so arguments holding spaces or characters such as < must
    // arrive already quoted. A result of 0 means success; because the output is discarded, the
    // status is the only sign of a failing or absent tool.
    static int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    // A width × height RGB picture: a grey ramp, red in the top-left eighth as stored.
    static CGImage picture(int width, int height) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel = bytes.data() + (static_cast<std::size_t>(y) * width + x) * 3;
                // The block is a quarter of the width by a quarter of the height: 100 × 75 pixels
                // in a 400 × 300 picture. Where it shows up after decoding tells which rotation or
                // flip was applied.
                const bool marker = x < width / 4 && y < height / 4;
                // The ramp runs left to right from 60 up to just under 180 (at width 400, x = 399
                // gives 60 + 119 = 179), so it cannot be mistaken for the red block even after
                // lossy coding.
                const auto grey = static_cast<std::uint8_t>(60 + (x * 120) / width);
                pixel[0] = marker ? 230 : grey;
                pixel[1] = marker ? 20 : grey;
                pixel[2] = marker ? 20 : grey;
            }
        return *CGImage::fromBytes(bytes.data(), width, height, 3);
    }

    static CGImage solid(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            bytes[i] = red;
            bytes[i + 1] = green;
            bytes[i + 2] = blue;
        }
        return *CGImage::fromBytes(bytes.data(), width, height, 3);
    }

    // JPEG with EXIF (exposure, GPS), IPTC, XMP, the given orientation and, when asked, an EXIF
    // thumbnail of 160 × 120 pixels in solid blue (so a test can tell it from the picture).
    std::filesystem::path jpeg(const std::string& name, int orientation, bool thumbnail = true,
                               int width = 400, int height = 300) {
        const auto file = path(name);
        EXPECT_TRUE(picture(width, height).writeJPEG(file, false, false, 0.9));
        // Giving By-line and Keywords twice makes list values, here Ann and Bob, a and b. The IPTC
        // time carries its own offset: 05:06:07 at +02:00 is 03:06:07 UTC.
        std::string command =
            "exiftool -q -overwrite_original " + metadataArguments(orientation) +
            " -IPTC:ObjectName=" + fixtureTitle + " -IPTC:By-line=" + fixtureCreator +
            " -IPTC:By-line=Bob -IPTC:Keywords=a -IPTC:Keywords=b -IPTC:DateCreated=20210304"
            " -IPTC:TimeCreated=050607+0200 -XMP:Title=" +
            fixtureTitle;
        if (thumbnail) {
            const auto small = path(name + ".thumb.jpg");
            EXPECT_TRUE(solid(160, 120, 20, 40, 220).writeJPEG(small, false, false, 0.8));
            // The <= form makes exiftool read the tag's value from the named file. The single
            // quotes keep the shell from taking < as a redirection.
            command += " '-ThumbnailImage<=" + small.string() + "'";
        }
        EXPECT_EQ(run(command + " " + file.string()), 0);
        return file;
    }

    // Carries XMP only, with no orientation or EXIF, and a creation date without a time of day.
    std::filesystem::path png(const std::string& name) {
        const auto file = path(name);
        EXPECT_TRUE(picture(400, 300).writePNG(file, false));
        EXPECT_EQ(run("exiftool -q -overwrite_original -XMP:Title=" + std::string(fixtureTitle) +
                      " -XMP:Creator=" + fixtureCreator + " -XMP:DateCreated=2021:03:04 " + file.string()),
                  0);
        return file;
    }

    std::filesystem::path tiff(const std::string& name, int orientation) {
        const auto file = path(name);
        EXPECT_TRUE(picture(400, 300).writeTIFF(file, false, false, std::nullopt));
        // Unlike the JPEG, this has a single By-line and no XMP title, so title and creator can be
        // read only from IPTC.
        EXPECT_EQ(run("exiftool -q -overwrite_original " + metadataArguments(orientation) +
                      " -IPTC:ObjectName=" + fixtureTitle + " -IPTC:By-line=" + fixtureCreator + " " +
                      file.string()),
                  0);
        return file;
    }

    // An animated GIF of three frames, 40 ms each, looping forever, with an XMP title and creator.
    std::filesystem::path gif(const std::string& name) {
        // The sources are 121, 122 and 123 pixels wide and are scaled to 120 × 90, which gives
        // frames of equal size drawn from slightly different pictures.
        for (int frame = 1; frame <= 3; ++frame)
            EXPECT_TRUE(picture(120 + frame, 90)
                            .resized(Size{120, 90}, CGImage::ResizeMethod::coreGraphics)
                            .writePNG(path(name + ".frame" + std::to_string(frame) + ".png"), false));
        const auto file = path(name);
        // ffmpeg expands %d to the frame numbers written above, so both names must stay in step.
        // 25 frames a second gives the 40 ms delay, and -loop 0 means repeat forever.
        EXPECT_EQ(run("ffmpeg -y -framerate 25 -i " + path(name + ".frame%d.png").string() + " -loop 0 " +
                      file.string()),
                  0);
        EXPECT_EQ(run("exiftool -q -overwrite_original -XMP:Title=" + std::string(fixtureTitle) +
                      " -XMP:Creator=" + fixtureCreator + " " + file.string()),
                  0);
        return file;
    }

    // HEIC encoded from a JPEG of the given orientation: EXIF and XMP carried over, pixels as coded.
    std::filesystem::path heic(const std::string& name, int orientation) {
        // The source is made without the blue thumbnail, and stays in the folder beside the
        // result.
        const auto source = jpeg(name + ".source.jpg", orientation, false);
        const auto file = path(name);
        EXPECT_EQ(run("heif-enc -q 80 -o " + file.string() + " " + source.string()), 0);
        return file;
    }

    // A DNG: a 512 × 384 RGGB mosaic of 16-bit samples in a sub-IFD, a 256 × 192 RGB preview as the
    // main IFD, colour matrix, as-shot neutral and the given orientation.
    std::filesystem::path dng(const std::string& name, int orientation) {
        const auto file = path(name);
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        EXPECT_NE(tif, nullptr);
        if (!tif)
            return file;
        const int previewWidth = 256, previewHeight = 192, rawWidth = 512, rawHeight = 384;
        // A placeholder offset; libtiff fills in the real one in the file when the sub-directory
        // is written.
        std::uint64_t subIFD = 0;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, previewWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, previewHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
        TIFFSetField(tif, TIFFTAG_MAKE, "Quor");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
        // One strip covers the whole image, so a single write of strip 0 supplies all the pixels.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, previewHeight);
        const std::uint8_t version[4] = {1, 4, 0, 0};
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Quor Test Camera");
        const float matrix[9] = {0.8f, -0.2f, -0.1f, -0.4f, 1.2f, 0.2f, -0.1f, 0.2f, 0.6f};
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
        const float neutral[3] = {0.5f, 1.0f, 0.7f};
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
        // Announces that the next directory written belongs under this one instead of following it
        // in the main chain. The mosaic must therefore be the very next directory.
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subIFD);
        // A row is 768 bytes and 768 % 251 is 15, so the second row starts at 15 rather than 0 and
        // neighbouring rows differ.
        std::vector<std::uint8_t> preview(static_cast<std::size_t>(previewWidth) * previewHeight * 3);
        for (std::size_t i = 0; i < preview.size(); ++i)
            preview[i] = static_cast<std::uint8_t>(i % 251);
        EXPECT_GE(TIFFWriteEncodedStrip(tif, 0, preview.data(), static_cast<tmsize_t>(preview.size())), 0);
        // Finishes the preview and starts an empty directory, so the fields below describe the
        // mosaic and nothing set above carries over. The orientation stays on the main IFD alone.
        EXPECT_TRUE(TIFFWriteDirectory(tif));

        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rawWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rawHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rawHeight);
        const std::uint16_t repeat[2] = {2, 2};
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, "\x00\x01\x01\x02");
        const std::uint32_t white = 4095;
        TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
        // Samples depend only on the column: 200 at x = 0, 1700 at x = 256 and 3194 at x = 511,
        // all below the white level, so none is saturated.
        std::vector<std::uint16_t> mosaic(static_cast<std::size_t>(rawWidth) * rawHeight);
        for (int y = 0; y < rawHeight; ++y)
            for (int x = 0; x < rawWidth; ++x)
                mosaic[static_cast<std::size_t>(y) * rawWidth + x] =
                    static_cast<std::uint16_t>(200 + (x * 3000) / rawWidth);
        // The size is in bytes, hence two for each 16-bit sample.
        EXPECT_GE(TIFFWriteEncodedStrip(tif, 0, mosaic.data(), static_cast<tmsize_t>(mosaic.size() * 2)), 0);
        EXPECT_TRUE(TIFFWriteDirectory(tif));
        TIFFClose(tif);
        return file;
    }

    // Garbage with a .jpg name, a JPEG cut short inside its headers, and an empty file.
    std::filesystem::path garbage(const std::string& name) {
        const auto file = path(name);
        std::ofstream out(file, std::ios::binary);
        // The bytes begin 0, 239, 222, which is not a JPEG signature, and the sequence is the same
        // on every run.
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 7919) % 256));
        return file;
    }
    // Keeps the first bytes of a full JPEG with metadata and thumbnail; the caller picks keep to
    // decide where the cut falls.
    std::filesystem::path truncated(const std::string& name, std::size_t keep) {
        const auto whole = jpeg(name + ".whole.jpg", 1);
        std::ifstream in(whole, std::ios::binary);
        std::vector<char> bytes(keep);
        in.read(bytes.data(), static_cast<std::streamsize>(keep));
        const auto file = path(name);
        std::ofstream out(file, std::ios::binary);
        // gcount is what was really read, so a keep beyond the file's length gives a plain copy
        // without zero padding.
        out.write(bytes.data(), in.gcount());
        return file;
    }
    std::filesystem::path empty(const std::string& name) {
        const auto file = path(name);
        // Opening the stream for writing is enough to create the file with no bytes in it.
        std::ofstream out(file, std::ios::binary);
        return file;
    }

    // The destructor deletes whatever this names, contents included, so it should not be pointed
    // elsewhere.
    std::filesystem::path folder;

private:
    static std::string metadataArguments(int orientation) {
        // The # makes exiftool take the orientation as its raw number instead of a description.
        // Longitude is stored as a positive value with reference W, so a reader that gives signed
        // degrees should report -2.2945.
        return "-Orientation#=" + std::to_string(orientation) +
               " -ExposureTime=0.004 -FNumber=2.8 -ISO=200 -Make=Quor -Model=Q1"
               " '-DateTimeOriginal=2021:03:04 05:06:07' -GPSLatitude=48.8584 -GPSLatitudeRef=N"
               " -GPSLongitude=2.2945 -GPSLongitudeRef=W -GPSAltitude=35 -GPSAltitudeRef=0";
    }
};

} // namespace quor::testing

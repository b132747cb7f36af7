// Containers built from real files agree with what exiftool reads from the same files, and a GPS
// position burned into a copy reads back.

#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/ExiftoolDates.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/tests/support/Commands.h"
#include "raw-bridge/tests/SyntheticDNG.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// X_OK asks that the file exists and may be executed by this user. One missing tool is enough to
// skip all tests of the fixture.
bool hasTools() {
    for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg", "/usr/bin/heif-enc"}) {
        if (::access(tool, X_OK) != 0)
            return false;
    }
    return true;
}

// The metadata every still fixture carries.
const std::string stillMetadata =
    "-XMP-dc:Title='Harbour at dawn' -IPTC:ObjectName='Harbour at dawn' -XMP:Rating=4 -IPTC:By-line='Ann "
    "Lee' "
    "-IPTC:Keywords=boats -IPTC:Keywords=sea -IPTC:CopyrightNotice='(c) Ann' -IPTC:City=Brest "
    "-EXIF:Make=Canon -EXIF:Model='EOS R5' -EXIF:FNumber=2.8 -EXIF:ExposureTime=0.004 -EXIF:ISO=400 "
    "-EXIF:DateTimeOriginal='2021:03:14 10:15:00' -EXIF:Flash#=25 -EXIF:FocalLength=50 "
    "-GPSLatitude=48.383 -GPSLatitudeRef=N -GPSLongitude=4.5 -GPSLongitudeRef=W";

// Each test gets its own temporary folder, in which files are made with ffmpeg and heif-enc and
// tagged with exiftool. The same exiftool then reads them back as the reference for what the
// container loads.
class MetaContainerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, with the
        // folder path left empty.
        if (!hasTools())
            GTEST_SKIP() << "exiftool, ffmpeg or heif-enc is not installed";
        imaging::initializeImagingLibraries();
        // mkdtemp replaces the X characters in place, so it needs a writable array and not a
        // string literal.
        char pattern[] = "/tmp/quor-metafiles-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    void TearDown() override {
        // The path is empty when the test was skipped before a folder was made.
        if (!folder.empty())
            fs::remove_all(folder);
    }
    json exiftool(const fs::path& file, const std::string& tags = "") {
        // The -j output is an array with one object per file, hence the [0]. With -n exiftool
        // gives plain numbers, such as 25 for the flash, in place of descriptive text, so they can
        // be compared directly.
        return json::parse(testing::commandOutput("exiftool -n -j " + tags + " '" + file.string() + "'"))[0];
    }
    fs::path jpeg(const std::string& name) {
        const fs::path file = folder / name;
        // A single frame of ffmpeg's generated test pattern, 96 by 64 pixels, so no image has to
        // be stored with the tests.
        EXPECT_EQ(testing::runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=96x64 -frames:v 1 " +
                                      file.string()),
                  0);
        // The option -overwrite_original keeps exiftool from leaving a backup named with
        // "_original" beside the file.
        EXPECT_EQ(
            testing::runQuietly("exiftool -q -overwrite_original " + stillMetadata + " " + file.string()), 0);
        return file;
    }
    // Shared by the JPEG and the DNG, which must give the same fields. The fatal checks in here
    // leave this helper and not the calling test, and they guard the dereferences that follow
    // them.
    void expectStillFields(MetaContainer& container, const fs::path& file) {
        const json tags = exiftool(file);
        EXPECT_EQ(container.title, tags["ObjectName"].get<std::string>()) << file;
        EXPECT_EQ(container.rating, tags["Rating"].get<std::int64_t>()) << file;
        ASSERT_TRUE(container.iptc) << file;
        EXPECT_EQ(container.iptc->contact.creator,
                  std::vector<std::string>{tags["By-line"].get<std::string>()});
        // The file does hold two keywords, boats and sea. An absent list and an empty one both
        // pass, since value_or turns the first into the second.
        EXPECT_EQ(container.iptc->content.keywords.value_or(std::vector<std::string>{}).size(), 0u)
            << "keywords are not read from the image's properties";
        EXPECT_EQ(container.iptc->copyright.copyright, tags["CopyrightNotice"].get<std::string>());
        EXPECT_EQ(container.iptc->image.city, tags["City"].get<std::string>());
        EXPECT_EQ(container.creator, "Ann Lee");
        ASSERT_TRUE(container.exif) << file;
        const EXIF& exif = *container.exif;
        EXPECT_EQ(exif.photo.make, tags["Make"].get<std::string>());
        EXPECT_EQ(exif.photo.model, tags["Model"].get<std::string>());
        EXPECT_DOUBLE_EQ(*exif.exposure.aperture, tags["FNumber"].get<double>());
        EXPECT_DOUBLE_EQ(*exif.exposure.exposureTime, tags["ExposureTime"].get<double>());
        EXPECT_EQ(exif.exposure.ISO, tags["ISO"].get<std::int64_t>());
        EXPECT_DOUBLE_EQ(*exif.photo.focalLength, tags["FocalLength"].get<double>());
        // exifValue() packs the separate flash parts into the tag's single number again: 25 is bit
        // 0 for fired plus 3 in bits 3 and 4, 1 + 24.
        EXPECT_EQ(exif.flash.exifValue(), tags["Flash"].get<std::int64_t>());
        // Positions are stored in the file as degrees, minutes and seconds in fractions, so a tiny
        // tolerance is allowed. The west longitude of 4.5 has to come out as -4.5 on both sides.
        EXPECT_NEAR(*exif.gps.signedLatitude(), tags["GPSLatitude"].get<double>(), 1e-6);
        EXPECT_NEAR(*exif.gps.signedLongitude(), tags["GPSLongitude"].get<double>(), 1e-6);
        EXPECT_TRUE(exif._originalDate);
    }
    fs::path folder;
};

TEST_F(MetaContainerFiles, JPEGHEICAndDNGAgreeWithExiftool) {
    const fs::path jpg = jpeg("harbour.jpg");
    MetaContainer fromJPEG(jpg.string());
    fromJPEG._load();
    EXPECT_EQ(fromJPEG.source, MetaContainerSource::NonRawFile);
    expectStillFields(fromJPEG, jpg);
    const json tags = exiftool(jpg);
    EXPECT_EQ(fromJPEG.exif->image.pixelWidth, tags["ImageWidth"].get<std::int64_t>());

    const fs::path heic = folder / "harbour.heic";
    // The picture is encoded from the JPEG and then tagged by its own exiftool call, so the values
    // do not depend on what the encoder carries over.
    ASSERT_EQ(testing::runQuietly("heif-enc -q 80 -o " + heic.string() + " " + jpg.string()), 0);
    ASSERT_EQ(testing::runQuietly("exiftool -q -overwrite_original " + stillMetadata + " " + heic.string()),
              0);
    MetaContainer fromHEIC(heic.string());
    fromHEIC._load();
    EXPECT_EQ(fromHEIC.source, MetaContainerSource::NonRawFile);
    const json heicTags = exiftool(heic);
    // The title is compared with the XMP title here, and not with the IPTC ObjectName as for the
    // JPEG; the other IPTC fields are left out for this format.
    EXPECT_EQ(fromHEIC.title, heicTags["Title"].get<std::string>());
    EXPECT_EQ(fromHEIC.rating, heicTags["Rating"].get<std::int64_t>());
    ASSERT_TRUE(fromHEIC.exif);
    EXPECT_EQ(fromHEIC.exif->photo.make, heicTags["Make"].get<std::string>());
    EXPECT_EQ(fromHEIC.exif->exposure.ISO, heicTags["ISO"].get<std::int64_t>());
    EXPECT_NEAR(*fromHEIC.exif->gps.signedLongitude(), heicTags["GPSLongitude"].get<double>(), 1e-6);

    const fs::path dng = folder / "harbour.dng";
    testing::writeSyntheticDNG(dng, testing::SyntheticDNG{});
    ASSERT_EQ(testing::runQuietly("exiftool -q -overwrite_original " + stillMetadata + " " + dng.string()),
              0);
    MetaContainer fromDNG(dng.string());
    fromDNG._load();
    EXPECT_EQ(fromDNG.source, MetaContainerSource::RawFile);
    expectStillFields(fromDNG, dng);
    // The tags written above hold no orientation, so this value comes from the DNG as
    // writeSyntheticDNG made it.
    EXPECT_EQ(fromDNG.orientation(), EXIFOrientation::RightTop);
}

// A phone's HEIC keeps its capture date as a JPEG does: the wall clock, its fraction and its offset
// give the instant exiftool reads, in the properties, in the container and in the sidecar packet.
TEST_F(MetaContainerFiles, HEICCaptureDatesAgreeWithExiftool) {
    const fs::path stored = fs::path(QUOR_TEST_DATA_DIR) / "phone-dates.heic";
    const fs::path phone = folder / "IMG_5195.HEIC";
    // Working on a copy keeps the stored photo out of reach of the commands that follow.
    fs::copy_file(stored, phone);
    struct Case {
        std::string name, original, subSeconds, offset, packetDate;
    };
    // An empty original date marks the file that is used as it stands. The sub-second text is read
    // as the digits after the point, so "5" becomes .500 and "07" becomes .070; without it the
    // packet has no fraction at all. An offset of zero is written as +00:00.
    const std::vector<Case> cases = {
        {"IMG_5195.HEIC", "", "", "", "2022-07-04T18:30:15.123-05:00"},
        {"ahead.heic", "2023:01:02 08:00:00", "5", "+05:45", "2023-01-02T08:00:00.500+05:45"},
        {"east.heic", "2021:10:31 01:59:59", "07", "+01:00", "2021-10-31T01:59:59.070+01:00"},
        {"utc.heic", "2020:02:29 23:00:00", "", "+00:00", "2020-02-29T23:00:00+00:00"},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / c.name;
        if (!c.original.empty()) {
            ASSERT_EQ(testing::runQuietly("heif-enc -q 50 -o " + file.string() + " " +
                                          jpeg(c.name + ".jpg").string()),
                      0);
            std::string tags =
                "-EXIF:DateTimeOriginal='" + c.original + "' -EXIF:OffsetTimeOriginal='" + c.offset + "'";
            // The tag is left out altogether when there is no fraction, instead of being written
            // empty.
            if (!c.subSeconds.empty())
                tags += " -EXIF:SubSecTimeOriginal=" + c.subSeconds;
            ASSERT_EQ(testing::runQuietly("exiftool -q -overwrite_original " + tags + " " + file.string()),
                      0);
        }
        const json oracle = json::parse(testing::commandOutput(
            "exiftool -j -SubSecDateTimeOriginal -DateTimeOriginal -OffsetTimeOriginal '" + file.string() +
            "'"))[0];
        // exiftool's combined tag is preferred because it already holds date, fraction and offset;
        // when it is absent, the plain date and offset are joined into a text of the same shape.
        const std::string text = oracle.contains("SubSecDateTimeOriginal")
                                     ? oracle["SubSecDateTimeOriginal"].get<std::string>()
                                     : oracle["DateTimeOriginal"].get<std::string>() +
                                           oracle["OffsetTimeOriginal"].get<std::string>();
        const auto [instant, offset] = testing::exiftoolInstant(text);

        MetaContainer container(file.string());
        container._load();
        ASSERT_TRUE(container.exif) << c.name;
        const EXIF& exif = *container.exif;
        // The dates are the wall clock exiftool reads, the instant at the file's offset.
        ASSERT_TRUE(exif.originalDate()) << c.name;
        // Dates are held as the wall clock counted as if it were UTC, so the offset is added to
        // the true instant. For 08:00:00.5 at +05:45 the instant is 02:15:00.5 UTC, and 20700
        // seconds more give 08:00:00.5 again. The tolerance allows for rounding of the fraction.
        EXPECT_NEAR(exif.originalDate()->timeIntervalSince1970(), instant + offset, 1e-4) << c.name;
        EXPECT_EQ(exif.originalOffset(), offset) << c.name;
        ASSERT_TRUE(exif.captureDate()) << c.name;
        EXPECT_NEAR(exif.captureDate()->timeIntervalSince1970(), instant + offset, 1e-4) << c.name;
        // With an original date present, the capture date and its offset must be the original
        // ones, so both pairs are compared with the same reference.
        EXPECT_EQ(exif.captureOffset(), offset) << c.name;

        const std::string packet = container.xmpPacket(false);
        // On failure the whole packet is printed, as the date may be there in another form.
        EXPECT_NE(packet.find(c.packetDate), std::string::npos) << c.name << "\n" << packet;
    }
}

TEST_F(MetaContainerFiles, AMovieGivesItsVideoFields) {
    const fs::path movie = folder / "clip.mov";
    const fs::path upright = folder / "upright.mov";
    ASSERT_EQ(testing::runQuietly(
                  "ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -pix_fmt yuv420p "
                  "-metadata title='Boat trip' -metadata copyright='(c) Ann' " +
                  upright.string()),
              0);
    // The streams are copied without encoding them again, and just the rotation is added, so the
    // stored size stays 64 by 48 while the display turns.
    ASSERT_EQ(testing::runQuietly("ffmpeg -loglevel error -i " + upright.string() +
                                  " -c copy -metadata:s:v:0 rotate=90 " + movie.string()),
              0);
    MetaContainer container(movie.string());
    container._load();
    EXPECT_EQ(container.source, MetaContainerSource::videoFile);
    const json tags = exiftool(movie);
    EXPECT_EQ(container.title, tags["Title"].get<std::string>());
    EXPECT_EQ(container.rights, tags["Copyright"].get<std::string>());
    ASSERT_TRUE(container.exif);
    const auto& video = container.exif->video;
    // Container and stream timings are rounded differently, so the length is allowed to be off by
    // a twentieth of a second.
    EXPECT_NEAR(*video.duration, tags["Duration"].get<double>(), 0.05);
    EXPECT_NEAR(*video.fps, tags["VideoFrameRate"].get<double>(), 0.01);
    // Turned by a quarter: the displayed size.
    EXPECT_EQ(video.pixelWidth, tags["ImageHeight"].get<double>());
    // exiftool reports the stored 64 by 48, so the container must answer with 48 wide and 64 high.
    EXPECT_EQ(video.pixelHeight, tags["ImageWidth"].get<double>());
    // The rate depends on the encoder, so its presence is all that is checked.
    EXPECT_TRUE(video.dataRate);
}

TEST_F(MetaContainerFiles, APlaylistNamedLikeAMovieOpensNothing) {
    const fs::path target = folder / "secret.mov";
    // A playable movie is needed as the target: if the playlist were followed, its duration and
    // width would appear in the container and the checks below would fail.
    ASSERT_EQ(testing::runQuietly(
                  "ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:duration=1 -pix_fmt yuv420p " +
                  target.string()),
              0);
    const fs::path playlist = folder / "disguised.mp4";
    // The content is a playlist in text form under a movie's extension, with the real movie's path
    // as its one entry.
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                            << target.string() << "\n#EXT-X-ENDLIST\n";
    MetaContainer container(playlist.string());
    container._load();
    // The extension alone decides the source, so it stays videoFile; the missing duration and
    // width show that nothing behind the playlist was read.
    EXPECT_EQ(container.source, MetaContainerSource::videoFile);
    ASSERT_TRUE(container.exif);
    EXPECT_FALSE(container.exif->video.duration);
    EXPECT_FALSE(container.exif->video.pixelWidth);
}

TEST_F(MetaContainerFiles, GPSIsBurnedIntoACopy) {
    const fs::path copy = jpeg("copy.jpg");
    // Signed degrees go in, and the sign becomes the reference letter: -33.8688 is kept as 33.8688
    // with S.
    const auto gps = EXIF::ExifGPS::make(-33.8688, 151.2093, std::nullopt, std::nullopt);
    gps.writeToFile(copy.string());
    // Asking for the GPS group gives the tags as stored, so the latitude is positive here and the
    // hemisphere is in its own tag.
    const json tags = exiftool(copy, "-GPS:all");
    EXPECT_NEAR(tags["GPSLatitude"].get<double>(), 33.8688, 1e-6);
    EXPECT_EQ(tags["GPSLatitudeRef"], "S");
    EXPECT_NEAR(tags["GPSLongitude"].get<double>(), 151.2093, 1e-6);
    // No altitude was given, and so no tag may be written, not even a zero.
    EXPECT_FALSE(tags.contains("GPSAltitude"));
    // Writing must leave no backup beside the photo.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("_original"), std::string::npos);

    const fs::path unsafe = folder / "new\nline.jpg";
    // The file exists and is a valid JPEG that was just written to under its other name, so the
    // line feed in the name is the sole reason for the refusal.
    fs::copy_file(copy, unsafe);
    try {
        gps.writeToFile(unsafe.string());
        FAIL() << "a name with a line feed was written";
    } catch (const MetadataError& error) {
        EXPECT_EQ(error.code(), MetadataError::Code::failedToWriteGPSData);
    }
}

} // namespace
} // namespace quor

/*
 * Tests how image metadata is read, first through typed accessors over hand-made dictionaries and
 * then through the service that opens real files. ImageSource::make gives a source or null; the
 * source then answers by frame index with properties, decoded images and a status. Several tests
 * run exiftool, vips and the example program through the shell, so these have to be installed. The
 * opener, the module's logger and the notification center are shared by the whole process, so a
 * test that changes one must put it back before it ends. The last tests cover pictures and paths
 * that are refused.
 */
#include "core/Imaging/ImageFileService.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImageSource.h"
#include "core/Module/QuorCoreModule.h"
#include "core/tests/ImagingFixtures.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/NotificationCenter/NotificationCenter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/stat.h>

using namespace quor;
using quor::testing::ImagingFixtures;
namespace fs = std::filesystem;

namespace {

using Dictionary = PropertyValue::Dictionary;

// The pair type lets numbers, texts and nested dictionaries convert to PropertyValue at the call.
// A key given twice keeps its last value.
Dictionary dictionary(std::initializer_list<std::pair<std::string, PropertyValue>> entries) {
    Dictionary result;
    for (const auto& [key, value] : entries)
        result.insert_or_assign(key, value);
    return result;
}

// Runs the command in a shell and collects its standard output. The exit status is not passed on,
// so a command that fails shows up as empty or short text in the caller's comparison.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return text;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    // The text grows by the number of bytes read, not up to a terminator, so zero bytes in the
    // output survive.
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), read);
    ::pclose(pipe);
    return text;
}

// Counts the error lines the core library logs while it lives.
class CoreLogCapture {
public:
    CoreLogCapture() { QuorCoreModule::moduleLogger()->addDestination(_memory); }
    // Must name the same destination as the constructor argument below, since removal goes by
    // name.
    ~CoreLogCapture() { QuorCoreModule::moduleLogger()->removeDestination("imaging-test-capture"); }
    std::size_t lines() const { return _memory->messages().size(); }
    // Lets one capture serve several steps, each counted from zero.
    void clear() { _memory->clear(); }

private:
    std::shared_ptr<MemoryLogDestination> _memory =
        std::make_shared<MemoryLogDestination>("imaging-test-capture");
};

} // namespace

// ---- Typed properties over hand-made dictionaries.

TEST(ImageProperties, OrientationFallsBackFromTheImageToTIFFToIPTCToOne) {
    // The image's own value 6 wins over the 8 in its TIFF block.
    EXPECT_EQ(ImageProperties(dictionary({{"Orientation", 6}, {"{TIFF}", dictionary({{"Orientation", 8}})}}))
                  .orientation(),
              6);
    EXPECT_EQ(ImageProperties(dictionary({{"{TIFF}", dictionary({{"Orientation", 8}})}})).orientation(), 8);
    EXPECT_EQ(ImageProperties(dictionary({{"{IPTC}", dictionary({{"ImageOrientation", 3}})}})).orientation(),
              3);
    // A letter is no orientation number, so the chain runs out and ends at 1.
    EXPECT_EQ(
        ImageProperties(dictionary({{"{IPTC}", dictionary({{"ImageOrientation", "P"}})}})).orientation(), 1);
    EXPECT_EQ(ImageProperties().orientation(), 1);
    // A whole number stored as a real still counts; a fraction does not.
    EXPECT_EQ(ImageProperties(dictionary({{"Orientation", 6.0}})).orientation(), 6);
    // 6.5 is treated as if the key were missing, not rounded.
    EXPECT_EQ(ImageProperties(dictionary({{"Orientation", 6.5}})).orientation(), 1);
}

TEST(ImageProperties, DisplayedSizeSwapsForTheQuarterTurnsAndNeedsBothEdges) {
    // Orientation 6 is a quarter turn, so a stored 4000 × 3000 is shown as 3000 × 4000.
    // Orientation 1 or none leaves the edges as they are.
    EXPECT_EQ(ImageProperties(4000, 3000, 6).imageSize(), (Size{3000, 4000}));
    EXPECT_EQ(ImageProperties(4000, 3000, 1).imageSize(), (Size{4000, 3000}));
    EXPECT_EQ(ImageProperties(4000, 3000, std::nullopt).imageSize(), (Size{4000, 3000}));
    // One known edge gives no size at all, rather than a half-filled one.
    EXPECT_EQ(ImageProperties(4000, std::nullopt, 6).imageSize(), std::nullopt);
    EXPECT_EQ(ImageProperties::withOrientation(8).orientation(), 8);
    EXPECT_EQ(ImageProperties(dictionary({{"PixelWidth", "wide"}})).pixelWidth(), std::nullopt);
}

TEST(ImageProperties, AnimationValuesPreferGIFThenPNGAndIgnoreZeroDelays) {
    const ImageProperties noLoop(dictionary({{"{GIF}", dictionary({{"DelayTime", 0.1}})}}));
    // A GIF block without a loop count means one pass.
    EXPECT_EQ(noLoop.loopCount(), 1);
    EXPECT_EQ(noLoop.delayTime(), 0.1);

    const ImageProperties zeroGIF(
        dictionary({{"{GIF}", dictionary({{"UnclampedDelayTime", 0.0}, {"LoopCount", 0}})},
                    {"{PNG}", dictionary({{"DelayTime", 0.05}})}}));
    // Zero is a real answer for the loop count and is kept, whereas a zero delay counts as
    // missing. The delay therefore comes from the PNG block, while the loop count still comes from
    // the GIF block.
    EXPECT_EQ(zeroGIF.loopCount(), 0);
    EXPECT_EQ(zeroGIF.delayTime(), 0.05);
    EXPECT_EQ(zeroGIF.unclampedDelayTime(), std::nullopt);
    EXPECT_EQ(zeroGIF.clampedDelayTime(), 0.05);

    const ImageProperties png(
        dictionary({{"{PNG}", dictionary({{"LoopCount", 3}, {"UnclampedDelayTime", 0.02}})}}));
    EXPECT_EQ(png.loopCount(), 3);
    // Only the unclamped delay is present, and delayTime() falls back to it.
    EXPECT_EQ(png.delayTime(), 0.02);
    EXPECT_FALSE(png.gif().has_value());
    // A value of the wrong type under the block's key is treated like no block.
    EXPECT_TRUE(ImageProperties(dictionary({{"{GIF}", "not a dictionary"}})).gif() == std::nullopt);
}

TEST(ImageSourceOptions, DictionariesAndStatusTexts) {
    const Dictionary plain = ImageSource::ImageOptions{}.dictionary();
    // The thumbnail size is not among the four entries, because it is written only once it has
    // been set.
    EXPECT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain.at("kCGImageSourceShouldCache"), PropertyValue(true));
    EXPECT_EQ(plain.at("kCGImageSourceShouldAllowFloat"), PropertyValue(false));
    ImageSource::ImageOptions sized;
    sized.thumbnailMaxPixelSize = 256;
    // The size is stored as a real number, although a whole one was assigned.
    EXPECT_EQ(sized.dictionary().at("kCGImageSourceThumbnailMaxPixelSize"), PropertyValue(256.0));
    EXPECT_TRUE(ImageSource::CreateOptions{}.dictionary().empty());
    EXPECT_EQ(ImageSource::CreateOptions{"public.jpeg"}.dictionary().size(), 1u);

    // Incomplete and complete are states, not failures, so no error is made for them.
    EXPECT_FALSE(ImageSource::Error::make(ImageSourceStatus::incomplete));
    EXPECT_FALSE(ImageSource::Error::make(ImageSourceStatus::complete));
    auto invalid = ImageSource::Error::make(ImageSourceStatus::invalidData);
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->description(), "InvalidData");
    EXPECT_EQ(invalid->errorDescription(), "Invalid image file.");
    // A status without a text of its own still has to give an error, so that a failure never goes
    // unreported.
    auto odd = ImageSource::Error::make(static_cast<ImageSourceStatus>(7));
    ASSERT_TRUE(odd);
    EXPECT_EQ(
        odd->errorDescription(),
        "An error was returned in errorDescription but the status was not anticipated: status = Unknown");
}

// ---- The real service on generated files.

class ImageService : public ::testing::Test {
protected:
    ImagingFixtures fixtures;
};

TEST_F(ImageService, IsInstalledByDefaultAndAFakeCanBeSwappedInAndOut) {
    const auto file = fixtures.jpeg("plain.jpg", 1, false);
    ASSERT_TRUE(ImageSource::make(file));
    // This replaces the opener for the whole process, not just for this test.
    ImageSource::setOpener([](const fs::path&) -> std::shared_ptr<ImageSource> { return nullptr; });
    // EXPECT and not ASSERT: leaving the test here would keep the fake in place for the tests that
    // follow.
    EXPECT_FALSE(ImageSource::make(file));
    // Null brings the built-in opener back.
    ImageSource::setOpener(nullptr);
    EXPECT_TRUE(ImageSource::make(file));
}

TEST_F(ImageService, JPEGPropertiesHaveTheShapesReadersExpect) {
    auto source = ImageSource::make(fixtures.jpeg("shapes.jpg", 6));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "public.jpeg");
    EXPECT_EQ(source->count(), 1u);
    EXPECT_EQ(source->status(), ImageSourceStatus::complete);
    auto properties = source->properties(0);
    ASSERT_TRUE(properties);
    // Pixel sizes are those stored in the file. The turn of orientation 6 shows only in
    // imageSize(), which swaps 400 × 300 into 300 × 400.
    EXPECT_EQ(properties->pixelWidth(), 400);
    EXPECT_EQ(properties->orientation(), 6);
    EXPECT_EQ(properties->imageSize(), (Size{300, 400}));
    EXPECT_EQ(properties->colorModel(), "RGB");

    const auto& raw = properties->rawValue;
    const auto& exif = raw.at(std::string(kCGImagePropertyExifDictionary));
    EXPECT_EQ(exif["ExposureTime"], PropertyValue(0.004));
    // The speed is a list even when there is a single value, so readers have to take its first
    // element.
    EXPECT_EQ(exif["ISOSpeedRatings"], PropertyValue(PropertyValue::Array{200}));
    EXPECT_EQ(exif["DateTimeOriginal"], PropertyValue("2021:03:04 05:06:07"));
    const auto& gps = raw.at(std::string(kCGImagePropertyGPSDictionary));
    // Coordinates are positive magnitudes and the side is a separate letter: 2.2945 with W means
    // 2.2945 degrees west. The small tolerance allows for their conversion from fractions.
    EXPECT_NEAR(*gps["Latitude"].asDouble(), 48.8584, 1e-9);
    EXPECT_NEAR(*gps["Longitude"].asDouble(), 2.2945, 1e-9);
    EXPECT_EQ(gps["LongitudeRef"], PropertyValue("W"));
    EXPECT_EQ(gps["AltitudeRef"], PropertyValue(0));
    const auto& iptc = raw.at(std::string(kCGImagePropertyIPTCDictionary));
    EXPECT_EQ(iptc["ObjectName"], PropertyValue("Tower"));
    EXPECT_EQ(iptc["By-line"], PropertyValue(PropertyValue::Array{"Ann", "Bob"}));
    EXPECT_EQ(iptc["Keywords"], PropertyValue(PropertyValue::Array{"a", "b"}));
    // The IPTC date and time have no separators, unlike the EXIF date above.
    EXPECT_EQ(iptc["DateCreated"], PropertyValue("20210304"));
    EXPECT_EQ(iptc["TimeCreated"], PropertyValue("050607+0200"));
    EXPECT_EQ(properties->tiff()->orientation(), 6);
    // Two steps can be absent, the TIFF block and the key inside it, hence the two dereferences.
    EXPECT_EQ(*(*properties->tiff())["Make"], PropertyValue("Quor"));

    const auto container = source->containerProperties();
    ASSERT_TRUE(container);
    // The container's size is that of the file on disk, not of the decoded pixels.
    EXPECT_EQ(container->fileSize(), static_cast<std::int64_t>(fs::file_size(fixtures.path("shapes.jpg"))));
}

// A lens named only in the XMP (by an editor or a phone) is the file's lens; the EXIF one wins.
TEST_F(ImageService, TheLensModelIsReadWhicheverBlockNamesIt) {
    struct Case {
        const char* name;
        const char* tags;
        const char* lens;
    };
    // Each case names the lens that must win. The second shows that the exifEX block goes before
    // the aux block, the third that EXIF goes before aux.
    const Case cases[] = {
        {"aux.jpg", "'-XMP-aux:Lens=EF70-200mm f/2.8L'", "EF70-200mm f/2.8L"},
        {"exifex.jpg", "'-XMP-exifEX:LensModel=XF23mmF1.4 R' '-XMP-aux:Lens=Other'", "XF23mmF1.4 R"},
        {"both.jpg", "'-EXIF:LensModel=RF24-70mm F2.8 L' '-XMP-aux:Lens=Other'", "RF24-70mm F2.8 L"},
    };
    for (const auto& c : cases) {
        const auto file = fixtures.jpeg(c.name, 1, false);
        // The tags are wrapped in single quotes because the lens names contain spaces. With
        // -overwrite_original exiftool leaves no backup copy beside the file.
        ASSERT_EQ(ImagingFixtures::run("exiftool -q -overwrite_original " + std::string(c.tags) + " '" +
                                       file.string() + "'"),
                  0);
        auto source = ImageSource::make(file);
        ASSERT_TRUE(source);
        const auto properties = source->properties(0);
        ASSERT_TRUE(properties);
        const auto& exif = properties->rawValue.at(std::string(kCGImagePropertyExifDictionary));
        EXPECT_EQ(exif[kCGImagePropertyExifLensModel], PropertyValue(c.lens)) << c.name;
    }
}

TEST_F(ImageService, AnimatedGIFCountsItsFramesAndReportsDelaysAndLoops) {
    auto source = ImageSource::make(fixtures.gif("anim.gif"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "com.compuserve.gif");
    // Valid frame indexes are 0 to 2, so asking for index 3 below gives nothing.
    EXPECT_EQ(source->count(), 3u);
    auto frame = source->properties(2);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelHeight(), 90);
    EXPECT_DOUBLE_EQ(*frame->delayTime(), 0.04);
    EXPECT_FALSE(source->properties(3));
    auto container = source->containerProperties();
    ASSERT_TRUE(container);
    // The loop count belongs to the file as a whole and is read from the container, while delays
    // are read frame by frame.
    EXPECT_EQ(container->loopCount(), 0);
}

TEST_F(ImageService, DecodedImagesAreCachedByIndexWhateverTheOptions) {
    auto source = ImageSource::make(fixtures.jpeg("cache.jpg", 6, false));
    ASSERT_TRUE(source);
    ImageSource::ImageOptions small;
    small.thumbnailMaxPixelSize = 10;
    // This call decodes the picture and fills the cache for index 0.
    auto first = source->cgImage(0, small);
    ImageSource::ImageOptions large;
    large.thumbnailMaxPixelSize = 1000;
    auto second = source->cgImage(0, large);
    ASSERT_TRUE(first && second);
    // The cache key is the index alone, so the larger limit gets the very same object.
    EXPECT_TRUE(first->isSameObject(*second));
    // Plain loads keep the stored orientation.
    EXPECT_EQ(first->width(), 400);
    // Full width and height also show that cgImage() ignores the thumbnail limit of 10, which
    // applies to thumbnails only.
    EXPECT_EQ(first->height(), 300);
}

TEST_F(ImageService, BytesAndIncrementalSourcesAnswerLikeFiles) {
    const auto file = fixtures.jpeg("bytes.jpg", 8, false);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fromBytes = ImageSource::make(bytes);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->properties(0)->orientation(), 8);

    auto incremental = ImageSource::incremental();
    // The observers below write to these counters by reference. Being declared after them, the
    // observations are destroyed first.
    int updates = 0, finals = 0;
    auto& center = NotificationCenter::defaultCenter();
    // Passing the source as the sender limits the count to its own notifications, whatever other
    // sources post.
    NotificationObservation updated(
        center, center.addObserver(std::string(ImageSource::dataUpdatedNotification), incremental.get(),
                                   std::nullopt, [&](const Notification&) { ++updates; }));
    NotificationObservation finalized(
        center, center.addObserver(std::string(ImageSource::dataFinalizedNotification), incremental.get(),
                                   std::nullopt, [&](const Notification&) { ++finals; }));
    EXPECT_EQ(incremental->status(), ImageSourceStatus::readingHeader);
    // Ten bytes are too few for a header, so the status does not move.
    incremental->update(Bytes(bytes.begin(), bytes.begin() + 10), false);
    EXPECT_EQ(incremental->status(), ImageSourceStatus::readingHeader);
    incremental->update(bytes, false);
    // All the bytes are there, but the caller has not said that they are the last, so the source
    // may not call itself complete.
    EXPECT_EQ(incremental->status(), ImageSourceStatus::incomplete);
    // Whether a picture can be decoded at this stage is left open; the comparison below holds
    // either way.
    auto before = incremental->cgImage(0);
    incremental->update(bytes, true);
    EXPECT_EQ(incremental->status(), ImageSourceStatus::complete);
    auto after = incremental->cgImage(0);
    ASSERT_TRUE(after);
    // New bytes empty the cache: the image is decoded again.
    EXPECT_FALSE(before && before->isSameObject(*after));
    // Each of the three update calls posts one notice, and the final one posts both kinds.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(finals, 1);

    auto broken = ImageSource::incremental();
    broken->update(Bytes(100, 0x42), true);
    // A hundred equal bytes match no known format, which is reported as an unknown type rather
    // than as damaged data.
    EXPECT_EQ(broken->status(), ImageSourceStatus::unknownType);
    EXPECT_EQ(broken->error()->errorDescription(), "Unsupported image file type.");
}

TEST_F(ImageService, HEICReportsItsCodedSizeAndOrientationAndDecodesUnturned) {
    auto source = ImageSource::make(fixtures.heic("coded.heic", 6));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "public.heic");
    auto properties = source->properties(0);
    ASSERT_TRUE(properties);
    // The size is the coded one, before the turn of orientation 6 is applied.
    EXPECT_EQ(properties->pixelWidth(), 400);
    EXPECT_EQ(properties->pixelHeight(), 300);
    EXPECT_EQ(properties->orientation(), 6);
    auto image = source->cgImage(0);
    ASSERT_TRUE(image);
    // The decoded picture has to match the reported size. If the decoder applied the turn itself,
    // the width would be 300 and a caller honouring the orientation would turn the picture twice.
    EXPECT_EQ(image->width(), 400);
}

TEST_F(ImageService, DNGReportsTheRawSizeAndOrientation) {
    auto source = ImageSource::make(fixtures.dng("camera.dng", 6));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "com.adobe.raw-image");
    auto properties = source->properties(0);
    ASSERT_TRUE(properties);
    // This is the size of the raw picture, which can differ from that of a preview stored in the
    // same file.
    EXPECT_EQ(properties->pixelWidth(), 512);
    EXPECT_EQ(properties->pixelHeight(), 384);
    EXPECT_EQ(properties->orientation(), 6);
    EXPECT_EQ(properties->imageSize(), (Size{384, 512}));
    const auto& dng = properties->rawValue.at(std::string(kCGImagePropertyDNGDictionary));
    // The version is compared as a list of four numbers, not as a text with dots.
    EXPECT_EQ(dng["DNGVersion"], PropertyValue(PropertyValue::Array{1, 4, 0, 0}));
    EXPECT_EQ(dng["AsShotNeutral"].size(), 3u);
}

// Files that are no image, or a broken one, give absent results and one log line; never a crash.
TEST_F(ImageService, CorruptTruncatedAndEmptyFilesGiveAbsentResultsWithOneLogLine) {
    CoreLogCapture log;
    const std::vector<fs::path> files{fixtures.garbage("garbage.jpg"), fixtures.truncated("cut.jpg", 300),
                                      fixtures.empty("empty.jpg"), fixtures.path("missing.jpg")};
    for (const auto& file : files) {
        // Clearing before each file makes the count below belong to that file alone.
        log.clear();
        EXPECT_FALSE(ImageSource::make(file)) << file;
        EXPECT_EQ(log.lines(), 1u) << file;
    }
    // Cut inside the compressed data: the header reads, the pixels do not.
    log.clear();
    // 6000 bytes keep the metadata whole and cut the picture short, so opening succeeds and only
    // decoding fails.
    auto late = ImageSource::make(fixtures.truncated("late.jpg", 6000));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->properties(0));
    EXPECT_FALSE(late->cgImage(0));
    // Opening and reading the properties logged nothing, so the single line comes from the failed
    // decode.
    EXPECT_EQ(log.lines(), 1u);
}

TEST(ImageServiceCorpus, RealCameraFilesAndCorruptEXIFSamples) {
    CoreLogCapture log;
    const fs::path folder = fs::path(QUOR_TEST_DATA_DIR) / "goexif";
    int read = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto source = ImageSource::make(entry.path());
        // A refused file is an accepted outcome here; the loop goes on with the next sample.
        if (!source)
            continue;
        auto properties = source->properties(0);
        if (properties && properties->pixelWidth())
            ++read;
        // A thumbnail is asked for as well and its result dropped, since all that matters is that
        // damaged files get through the decoder without a crash.
        ImageSource::ImageOptions options;
        options.thumbnailMaxPixelSize = 64;
        options.createThumbnailWithTransform = true;
        (void)source->thumbnail(0, options);
    }
    // Most goexif samples are cut short after their EXIF segment: no picture, so no source.
    EXPECT_GE(read, 3);
    // One named sample is checked on its own, because the count above does not say which files
    // were readable.
    auto camera = ImageSource::make(folder / "sample1.jpg");
    ASSERT_TRUE(camera);
    auto properties = camera->properties(0);
    ASSERT_TRUE(properties && properties->exif());
    EXPECT_TRUE((*properties->exif())["FNumber"]);
}

// The example program against exiftool, on the values both report.
TEST_F(ImageService, ExamplePrintsWhatExiftoolReportsForEveryKind) {
    const auto withProfile = fixtures.path("profile.jpg");
    // Converting to sRGB leaves a file with a colour profile, which the profile check at the end
    // depends on.
    ASSERT_EQ(ImagingFixtures::run("vips icc_transform " + fixtures.jpeg("plain.jpg", 3).string() + " " +
                                   withProfile.string() + " srgb"),
              0);
    const std::vector<fs::path> files{fixtures.jpeg("compare.jpg", 6), withProfile,
                                      fixtures.png("compare.png"),     fixtures.tiff("compare.tif", 8),
                                      fixtures.gif("compare.gif"),     fixtures.heic("compare.heic", 6),
                                      fixtures.dng("compare.dng", 6)};
    // Paths are joined with plain spaces and no quotes, so the fixture folder and names must not
    // contain any.
    std::string arguments;
    for (const auto& file : files)
        arguments += " " + file.string();
    const auto ours = nlohmann::json::parse(output(std::string(QUOR_IMAGE_PROPERTIES_EXAMPLE) + arguments));
    // With -n exiftool prints plain numbers, such as 6 for an orientation instead of a phrase, and
    // -j makes it print JSON.
    const auto theirs = nlohmann::json::parse(output("exiftool -n -j" + arguments));
    ASSERT_EQ(theirs.size(), files.size());
    int compared = 0, profiles = 0;
    for (const auto& reference : theirs) {
        const std::string name = reference["SourceFile"];
        SCOPED_TRACE(name);
        // The example's output is keyed by path, while exiftool gives a list that names its file.
        // A missing path throws here and ends the test.
        const auto& entry = ours.at(name);
        ASSERT_FALSE(entry.is_null());
        const auto& properties = entry["properties"];
        const bool isDNG = name.ends_with(".dng");
        // exiftool names the raw picture's size in the sub-IFD; its ImageWidth of a DNG is the preview's.
        if (!isDNG) {
            EXPECT_EQ(properties["PixelWidth"], reference["ImageWidth"]);
            EXPECT_EQ(properties["PixelHeight"], reference["ImageHeight"]);
            ++compared;
        } else {
            // With -s3 only the values are printed, one to a line, so the expected text for this
            // file is 512 and 384 on two lines.
            const auto size = output("exiftool -n -s3 -SubIFD:ImageWidth -SubIFD:ImageHeight " + name);
            EXPECT_EQ(size, fmt::format("{}\n{}\n", properties["PixelWidth"].get<int>(),
                                        properties["PixelHeight"].get<int>()));
        }
        // The tags differ from one format to the next, so each comparison runs only where exiftool
        // reports the value.
        if (reference.contains("Orientation")) {
            EXPECT_EQ(entry["typed"]["orientation"], reference["Orientation"]);
        }
        if (reference.contains("ProfileDescription")) {
            EXPECT_EQ(properties["ProfileName"], reference["ProfileDescription"]);
            ++profiles;
        }
        // Compared as doubles, because the two programs may write the same fraction with different
        // digits.
        if (reference.contains("ExposureTime")) {
            EXPECT_DOUBLE_EQ(properties["{Exif}"]["ExposureTime"].get<double>(),
                             reference["ExposureTime"].get<double>());
        }
        if (reference.contains("FNumber")) {
            EXPECT_DOUBLE_EQ(properties["{Exif}"]["FNumber"].get<double>(),
                             reference["FNumber"].get<double>());
        }
        if (reference.contains("ISO")) {
            // exiftool reports one number where the properties hold a list, so the first element
            // is compared.
            EXPECT_EQ(properties["{Exif}"]["ISOSpeedRatings"][0], reference["ISO"]);
        }
        if (reference.contains("GPSLatitude")) {
            const auto& gps = properties["{GPS}"];
            // exiftool signs its coordinates, so the side letter is turned into a sign first:
            // 2.2945 with W becomes -2.2945.
            const double latitude = gps["Latitude"].get<double>() * (gps["LatitudeRef"] == "S" ? -1 : 1);
            const double longitude = gps["Longitude"].get<double>() * (gps["LongitudeRef"] == "W" ? -1 : 1);
            EXPECT_NEAR(latitude, reference["GPSLatitude"].get<double>(), 1e-6);
            EXPECT_NEAR(longitude, reference["GPSLongitude"].get<double>(), 1e-6);
            EXPECT_NEAR(gps["Altitude"].get<double>(), reference["GPSAltitude"].get<double>(), 1e-6);
        }
        // A file without an IPTC block gets an empty object, so the title lookup falls back to its
        // default and fails as a comparison. The reference keeps the temporary alive until the end
        // of the loop body.
        const auto& iptc = properties.contains("{IPTC}") ? properties["{IPTC}"] : nlohmann::json::object();
        // The title has different names in different blocks. Only the first one present is
        // compared, because the break ends the search.
        for (const char* titleKey : {"ObjectName", "Title"})
            if (reference.contains(titleKey)) {
                EXPECT_EQ(iptc.value("ObjectName", ""), reference[titleKey]);
                break;
            }
        for (const char* creatorKey : {"By-line", "Creator"})
            if (reference.contains(creatorKey)) {
                const auto& creator = reference[creatorKey];
                // exiftool gives a single creator as plain text and several as a list, whereas the
                // properties use a list in both cases.
                EXPECT_EQ(iptc["By-line"][0], creator.is_array() ? creator[0] : creator);
                break;
            }
    }
    // Seven files less the DNG, which takes the other branch. This catches a run in which the size
    // checks were skipped.
    EXPECT_EQ(compared, 6);
    // Guards against passing without a single profile having been compared.
    EXPECT_GE(profiles, 1);
}

// Exiv2's XMP toolkit is shared by the whole process: sources read from many threads at once still
// each get the whole dictionary.
TEST_F(ImageService, PropertiesReadFromManyThreadsAtOnceAgree) {
    const auto file = fixtures.jpeg("threads.jpg", 6);
    // Read before the threads start, so the reference is made without any competition.
    const auto expected = ImageSource::make(file)->properties(0);
    ASSERT_TRUE(expected);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    // Eight threads with 20 rounds make 160 reads, and each round opens its own source, so only
    // state shared by the whole process can disturb them.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                auto source = ImageSource::make(file);
                auto properties = source ? source->properties(0) : std::nullopt;
                // An absent dictionary counts as a mismatch too. The threads only add to an atomic
                // counter, and the main thread makes the one assertion.
                if (!properties || properties->rawValue != expected->rawValue)
                    ++mismatches;
            }
        });
    // Joining comes before the counter is read and before the captured locals go out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ImageServiceRaw, LibRawFlipsMapToTheFourTurnsOfEXIF) {
    // Each pair is a LibRaw flip and the EXIF orientation expected for it: 0, 3, 5 and 6 become 1,
    // 3, 8 and 6. Values outside these four, including a negative one, count as unturned.
    const std::vector<std::pair<int, std::int64_t>> cases{{0, 1}, {3, 3}, {5, 8}, {6, 6},
                                                          {1, 1}, {7, 1}, {-1, 1}};
    for (const auto& [flip, orientation] : cases)
        EXPECT_EQ(imaging::exifOrientationOfLibRawFlip(flip), orientation) << flip;
}

namespace {
// The checksum PNG puts at the end of each chunk, worked out bit by bit. It starts from all ones
// and is inverted at the end, so empty input gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the lowest bit from zero gives all ones when it is set and zero when it is
        // not, so the polynomial is applied only for a set bit and without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Appends one PNG chunk: length, four-letter type, data and checksum. The type must have at least
// four characters, as exactly four are copied.
void chunk(Bytes& png, const char* type, const Bytes& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    // Numbers in a PNG start with the highest byte: a length of 13 is written as 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(size >> shift));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    // The checksum covers the type and the data but not the length, which is why those two are
    // gathered in one buffer first.
    const std::uint32_t crc = crc32(typed.data(), typed.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
}
} // namespace

// A small file that claims a huge picture: its header reads, its pixels are never decoded.
TEST(ImageServiceLimits, PicturesAboveThePixelCapAreNeitherDecodedNorScaled) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint32_t edge = 40000; // 1.6 gigapixels
    Bytes header;
    // Width and then height, both the same edge: 40000 is 0x9C40 and becomes the bytes 0, 0, 0x9C,
    // 0x40.
    for (int i = 0; i < 2; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(edge >> shift));
    // These five bytes bring the header to the 13 that a PNG requires.
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    // The whole file comes to 65 bytes: 8 for the signature, then chunks of 25, 20 and 12.
    chunk(png, "IEND", Bytes{});
    auto source = ImageSource::make(png);
    ASSERT_TRUE(source);
    auto properties = source->properties(0);
    ASSERT_TRUE(properties);
    // The claimed size can still be read, so a caller can learn why there is no picture.
    EXPECT_EQ(properties->pixelWidth(), 40000);
    EXPECT_FALSE(source->cgImage(0));
    ImageSource::ImageOptions options;
    // This asks for a thumbnail made from the full picture, which would need all its pixels, so
    // the cap has to hold on this path as well.
    options.createThumbnailFromImageAlways = true;
    options.thumbnailMaxPixelSize = 256;
    EXPECT_FALSE(source->thumbnail(0, options));
}

// What is no regular file at an image's path (a FIFO, a folder) is refused at once: reading a FIFO would
// wait for a writer that never comes.
TEST(ImageServiceLimits, OnlyARegularFileIsOpened) {
    const quor::testing::TemporaryFolder folder("image-fifo");
    // The FIFO gets a picture's name, so its kind and not its extension must be the reason for the
    // refusal.
    ASSERT_EQ(::mkfifo((folder.path() / "photo.jpg").c_str(), 0600), 0);
    // If the path were opened for reading before its kind is checked, this line would hang instead
    // of failing.
    EXPECT_FALSE(ImageSource::make(folder.path() / "photo.jpg"));
    EXPECT_FALSE(ImageSource::make(folder.path()));
}

/*
 * Checks the default answers that masters, versions and videos derive from their stored
 * properties: colour temperature, camera multipliers, thumbnails, sizes, rotations and empty
 * adjustment stacks. The free functions are tested first, then the same rules through entities
 * that override the properties. The fixture replaces two process-wide services, the image opener
 * and the raw white balance service, with fakes keyed by path, so a file needs to exist but not to
 * hold a real image. A test creates its files, registers sizes or colour values under the very
 * path strings it passes on, and then asks. TearDown puts the services back, as later tests share
 * them.
 */
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Image files of the fake image service: path → pixel size.
struct FakeImages {
    // Looked up at each opening, so a test can change a size between two questions and the next
    // opening sees it.
    std::map<std::string, std::pair<double, double>> sizes;

    class Source : public ImageSource {
    public:
        explicit Source(std::pair<double, double> size) : _size(size) {}
        std::optional<ImageProperties> properties(std::size_t) const override {
            return ImageProperties{_size.first, _size.second, std::nullopt};
        }

    private:
        std::pair<double, double> _size;
    };

    // The opener keeps a pointer to this object and must be taken out before the object is
    // destroyed; TearDown does that while the fixture still stands.
    void install() {
        ImageSource::setOpener([this](const fs::path& path) -> std::shared_ptr<ImageSource> {
            auto found = sizes.find(path.string());
            // A path without a registered size stands for a file that doesn't open as an image,
            // even if it exists on disk.
            if (found == sizes.end())
                return nullptr;
            return std::make_shared<Source>(found->second);
        });
    }
};

// Answers from what the test registered. The colour temperature depends on the path, while the
// multipliers are the same for any path and temperature, so a test of those steers the result
// through one field.
class FakeRaw : public RawWhiteBalanceService {
public:
    std::map<std::string, CCT> values;
    std::optional<std::vector<float>> multipliers;
    std::optional<CCT> asShotCCT(const std::string& path,
                                 const std::optional<std::array<float, 3>>&) const override {
        auto found = values.find(path);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::vector<float>> cameraMultipliers(const CCT&, const std::string&) const override {
        return multipliers;
    }
};

// Knows lower-case extensions only, while the tests name files "IMG_1.CR2" or "mini.DNG": the code
// that asks has to lower the case first. It also calls "dng" raw, so the exception that lets a DNG
// thumbnail be chosen lies in bestThumbnail and not here.
bool isRaw(const std::string& extension) {
    return extension == "cr2" || extension == "dng" || extension == "nef";
}

class EntityDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quor-entity-defaults-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        capture = quor::testing::catalogLogCapture();
        // The log capture is shared between tests; without clearing it, the record counts below
        // would include what earlier tests logged.
        capture->clear();
        raw = std::make_shared<FakeRaw>();
        // Kept before the fake goes in, since afterwards the slot no longer holds it.
        installedRaw = rawWhiteBalanceServiceSlot();
        setRawWhiteBalanceService(raw);
        images.install();
    }
    void TearDown() override {
        setRawWhiteBalanceService(installedRaw); // the real service, installed by default
        ImageSource::setOpener(nullptr);
        fs::remove_all(folder);
    }
    // One byte is enough, because image contents come from the fakes and only the file's existence
    // is real. The returned text is the key to use in images.sizes and raw->values.
    std::string file(const std::string& name) {
        const fs::path path = folder / name;
        std::ofstream(path) << "x";
        return path.string();
    }

    fs::path folder;
    std::shared_ptr<MemoryLogDestination> capture;
    std::shared_ptr<FakeRaw> raw;
    std::shared_ptr<const RawWhiteBalanceService> installedRaw;
    FakeImages images;
};

} // namespace

TEST_F(EntityDefaults, computeCCTChecksInOrderAndLogsOnlyFileCases) {
    const std::string cr2 = file("IMG_1.CR2");
    raw->values[cr2] = CCT{std::nullopt, std::vector<float>{2.0f, 1.0f, 1.5f}, 5500, 0};

    // This file exists and has a registered value, so only the raw flag can be the reason for the
    // missing answer.
    EXPECT_FALSE(computeCCT(std::optional<std::string>(cr2), false)); // not raw
    EXPECT_FALSE(computeCCT(std::nullopt, true));                     // no path
    // HEIC and HEIF files are passed over even when flagged as raw, whatever the case of the
    // extension.
    EXPECT_FALSE(computeCCT(std::optional<std::string>(file("a.HEIC")), true));
    EXPECT_FALSE(computeCCT(std::optional<std::string>(file("a.heif")), true));
    // Checked before the next calls, as those do log: the early refusals above must leave no
    // record.
    EXPECT_TRUE(capture->records().empty());

    // The file doesn't exist, which is noted at info level and not as an error; the message names
    // the file without its folder.
    EXPECT_FALSE(computeCCT(std::optional<std::string>((folder / "gone" / "missing.nef").string()), true));
    // A missing extension doesn't stop the work. The file exists, the fake service has no value
    // for it, and that failure is logged as an error.
    EXPECT_FALSE(computeCCT(std::optional<std::string>(file("noextension")), true)); // proceeds, unreadable
    auto value = computeCCT(std::optional<std::string>(cr2), true);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->_temperature, 5500);

    const auto records = capture->records();
    // One record for each of the three calls above, in their order: missing, unreadable, computed.
    // The assertion must stop the test here, as the lines below index into the records.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, LogLevel::info);
    EXPECT_EQ(records[0].message, "Skipping CCT for missing RAW file: missing.nef");
    EXPECT_EQ(records[1].level, LogLevel::error);
    EXPECT_EQ(records[1].message, "Computed CCT from RAW for noextension failed!");
    EXPECT_EQ(records[2].level, LogLevel::debug);
    // The registered 5500 and 0 are written with three decimals.
    EXPECT_EQ(records[2].message, "Computed CCT from RAW for IMG_1.CR2: CCT: T=5500.000K t=0.000");
    EXPECT_EQ(records[2].function, "computeCCT()");
}

TEST_F(EntityDefaults, asShotCameraMultipliersNeedExactlyThreeNumbers) {
    const CCT stored{std::nullopt, std::nullopt, 5000, 10};
    raw->multipliers = std::vector<float>{2.0f, 1.0f, 1.5f};
    // The three numbers of the service are carried over and a fourth, 1.0, is appended.
    EXPECT_EQ(asShotCameraMultipliers(std::string("/a.nef"), stored),
              (std::array<double, 4>{2.0, 1.0, 1.5, 1.0}));
    // The service would still answer here; a missing temperature, or a missing path on the next
    // line, is enough to give nothing.
    EXPECT_FALSE(asShotCameraMultipliers(std::string("/a.nef"), std::nullopt));
    EXPECT_FALSE(asShotCameraMultipliers(std::nullopt, stored));
    // Four numbers are refused although the result has four: the input isn't cut or taken over as
    // it is.
    raw->multipliers = std::vector<float>{2.0f, 1.0f, 1.5f, 1.0f};
    EXPECT_FALSE(asShotCameraMultipliers(std::string("/a.nef"), stored));
    raw->multipliers.reset();
    EXPECT_FALSE(asShotCameraMultipliers(std::string("/a.nef"), stored));
}

TEST_F(EntityDefaults, bestThumbnailTakesTheFirstLargeEnoughUsableFile) {
    const std::string preview = file("preview.jpg");
    images.sizes[preview] = {2048, 1365};
    // The candidates are given as mini thumbnail, thumbnail and preview, and are tried in that
    // order. The preview's longer edge of 2048 is enough for this size.
    auto chosen = bestThumbnail(std::nullopt, std::nullopt, preview, ThumbnailsSize::mediumLarge, isRaw);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, preview);
    EXPECT_TRUE(chosen->source);
    EXPECT_TRUE(bestThumbnail(std::nullopt, std::nullopt, preview, std::nullopt, isRaw));

    // A file smaller than the requested edge is not chosen.
    images.sizes[preview] = {1000, 800};
    // The longer edge is now 1000, too small for the size asked for. With no other candidate the
    // answer is empty rather than the nearest fit.
    EXPECT_FALSE(bestThumbnail(std::nullopt, std::nullopt, preview, ThumbnailsSize::huge, isRaw));

    // A CR2 mini thumbnail is never chosen, a DNG one can be; without size the first usable wins.
    const std::string cr2 = file("mini.CR2");
    const std::string dng = file("mini.DNG");
    const std::string thumb = file("thumb.jpg");
    images.sizes[cr2] = {100, 100};
    images.sizes[dng] = {100, 100};
    images.sizes[thumb] = {20, 10};
    // The CR2 is passed over as raw, and the 20 by 10 thumbnail wins although the preview is far
    // larger: order decides, not size.
    EXPECT_EQ(bestThumbnail(cr2, thumb, preview, std::nullopt, isRaw)->path, thumb);
    // The same call with a DNG in front stops at the first candidate.
    EXPECT_EQ(bestThumbnail(dng, thumb, preview, std::nullopt, isRaw)->path, dng);
    // Missing files and files that do not open as images are skipped.
    const std::string notImage = file("notes.txt");
    // The first path names no file; the second file exists but has no registered size, so the
    // opener returns null. Both are skipped and the preview is reached.
    EXPECT_EQ(bestThumbnail((folder / "missing.jpg").string(), notImage, preview, std::nullopt, isRaw)->path,
              preview);

    bool logged = false;
    // Searched rather than indexed, since the calls above may log other lines. With no size
    // requested the minimum is 16, and the size named is the longer edge: 20 of 20 by 10.
    for (const auto& record : capture->messages())
        logged = logged || record == "bestThumbnail for a minimum size:16 returned thumb.jpg of size:20";
    EXPECT_TRUE(logged);
}

TEST_F(EntityDefaults, sizesRotationsAndTexts) {
    EXPECT_EQ(sizeDescription("RAW", 6000, 4000), "RAW (6000 x 4000px)");
    // One unknown dimension hides both, so the known 4000 isn't shown.
    EXPECT_EQ(sizeDescription("RAW", std::nullopt, 4000), "RAW (? x ? px)");
    EXPECT_TRUE(hasIncompleteFileGeometry(6000, 4000, std::nullopt));
    EXPECT_FALSE(hasIncompleteFileGeometry(6000, 4000, 0));

    struct Case {
        std::optional<std::int64_t> degrees;
        Rotation90 turn;
        std::int64_t exif;
    };
    // Only the exact values 0, 90, 180 and 270 are quarter turns. Others aren't brought into
    // range: -90 doesn't become 270, nor 450 become 90; both count as no rotation, with EXIF
    // orientation 1.
    const Case cases[] = {{0, Rotation90::noRotation, 1},           {90, Rotation90::rotation90, 6},
                          {180, Rotation90::rotation180, 3},        {270, Rotation90::rotation270, 8},
                          {-90, Rotation90::noRotation, 1},         {450, Rotation90::noRotation, 1},
                          {std::nullopt, Rotation90::noRotation, 1}};
    for (const auto& c : cases) {
        quor::testing::FakeMaster master("m");
        master._rotation = c.degrees;
        EXPECT_EQ(master.rotation90(), c.turn);
        EXPECT_EQ(master.quarterTurn(), c.turn);
        EXPECT_EQ(exifOrientationOfDegrees(c.degrees), c.exif);
    }

    const std::string jpeg = file("a.jpg");
    images.sizes[jpeg] = {640, 480};
    EXPECT_EQ(imageFileSize(jpeg), (std::pair<std::optional<double>, std::optional<double>>{640, 480}));
    EXPECT_EQ(imageFileSize(std::nullopt).first, std::nullopt);
    // Counts the openings, to show that the file is asked last. The first two answers come from
    // the values passed in, so the count is still 0 after them; only with both missing is the
    // width of 640 read.
    int fileReads = 0;
    auto fromFile = [&]() -> std::optional<double> {
        ++fileReads;
        return imageFileSize(jpeg).first;
    };
    EXPECT_EQ(resolvedPixelDimension(100, 200, fromFile), 100);
    EXPECT_EQ(resolvedPixelDimension(std::nullopt, 200, fromFile), 200);
    EXPECT_EQ(fileReads, 0);
    EXPECT_EQ(resolvedPixelDimension(std::nullopt, std::nullopt, fromFile), 640);
    // A pair needs both numbers; half a size is no size.
    EXPECT_EQ(sizePair(1, std::nullopt), std::nullopt);
    EXPECT_EQ(sizePair(1, 2), (std::pair<double, double>{1, 2}));
    EXPECT_EQ(fileName(std::string("/a/b/c.jpg")), "c.jpg");
    // A web address lies on no volume, while a file URL is taken for the path it holds.
    EXPECT_EQ(volumeName(std::string("https://example.com/a.jpg")), std::nullopt);
    EXPECT_TRUE(volumeName(std::string("file://") + jpeg).has_value());
}

namespace {

// A master with every property the defaults read; `cached` makes it offer file properties.
struct DetailedMaster : public HasMasterFileProperties {
    std::string _uuid = "M1";
    std::optional<std::string> _masterPath;
    std::optional<std::string> _previewPath, _thumbnailPath, _miniThumbnailPath;
    std::optional<double> _fileWidth, _fileHeight, _pixelWidth, _pixelHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<CCT> _cct;
    // Takes part only in the resolved pixel sizes: it is asked after the stored dimension and
    // before the file. Left empty, it lets the question go on to the file.
    std::optional<ImageProperties> cached;
    bool _isTrulyRaw = false;

    std::string uuid() const override { return _uuid; }
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function that takes a path.
    std::optional<std::string> fileName() const override { return quor::fileName(_masterPath); }
    std::optional<std::string> masterPath() const override { return _masterPath; }
    bool isTrulyRaw() const override { return _isTrulyRaw; }
    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<double> pixelWidth() const override { return _pixelWidth; }
    std::optional<double> pixelHeight() const override { return _pixelHeight; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::string fileFormat() const override { return "RAW"; }
    std::optional<CCT> cct() const override { return _cct; }
    std::optional<ImageProperties> masterIOProperties() const override { return cached; }
    // Assigns the result whole, so a failed computation clears an earlier temperature instead of
    // keeping it. The inherited computeCCT() draws on masterPath() and isTrulyRaw().
    void readRAWProperties() override { _cct = computeCCT(); }
};

// Adds the facts about the master that makeEmptyAdjustmentStack() needs. They are plain fields
// here, so no master object has to exist; the version's own rotation and pixel size stay in the
// fake base.
struct DetailedVersion : public quor::testing::FakeVersion {
    std::optional<double> _masterFileWidth, _masterFileHeight;
    std::optional<std::int64_t> _masterRotation;
    std::optional<std::string> _path;
    bool raw = false;
    DetailedVersion() : FakeVersion("V1", "M1") {}
    std::optional<std::string> masterPath() const override { return _path; }
    std::optional<double> masterFileWidth() const override { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const override { return _masterFileHeight; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }
    bool hasRawMaster() const override { return raw; }
};

// Supplies a crop and a flip that a test can set. Straightening isn't overridden, so it keeps the
// answer of the base fake.
struct GeometryStack : public quor::testing::FakeAdjustmentStack {
    std::optional<CropAdjustment> crop;
    std::optional<FlipAdjustment> flip;
    std::optional<CropAdjustment> cropAdjustment() const override { return crop; }
    std::optional<FlipAdjustment> flipAdjustment() const override { return flip; }
};

struct RotatedVideo : public quor::testing::FakeVideo {
    std::optional<std::int64_t> degrees;
    RotatedVideo() : FakeVideo("video") {}
    std::optional<std::int64_t> rotation() const override { return degrees; }
};

} // namespace

TEST_F(EntityDefaults, mastersOfferTheDefaultsThroughTheirOwnProperties) {
    DetailedMaster master;
    master._masterPath = file("IMG_2.CR2");
    master._isTrulyRaw = true;
    master._previewPath = file("preview.jpg");
    master._miniThumbnailPath = file("mini.CR2");
    images.sizes[*master._previewPath] = {2048, 1365};
    // Larger than the preview and first in order, so picking the preview below shows that the raw
    // file was excluded and not merely too small.
    images.sizes[*master._miniThumbnailPath] = {4000, 3000};
    images.sizes[*master._masterPath] = {6000, 4000};

    // The raw mini thumbnail is never chosen; the preview serves up to its own size.
    EXPECT_EQ(master.bestThumbnail(ThumbnailsSize::mediumLarge)->path, *master._previewPath);
    images.sizes[*master._previewPath] = {1000, 600};
    // The shrunken preview is too small, the mini thumbnail stays excluded and no thumbnail path
    // is set, so nothing is left.
    EXPECT_FALSE(master.bestThumbnail(ThumbnailsSize::huge));

    // The file on disk has a registered size of 6000 by 4000, yet these answers use stored values
    // alone and don't open it.
    EXPECT_EQ(master.sizeDescription(), "RAW (? x ? px)");
    EXPECT_TRUE(master.hasIncompleteFileGeometry());
    EXPECT_FALSE(master.fileSizePair());
    master._fileWidth = 6000;
    master._fileHeight = 4000;
    master._rotation = 270;
    EXPECT_EQ(master.sizeDescription(), "RAW (6000 x 4000px)");
    EXPECT_FALSE(master.hasIncompleteFileGeometry());
    EXPECT_EQ(master.fileSizePair(), (std::pair<double, double>{6000, 4000}));
    EXPECT_EQ(master.exifOrientation(), 8);
    EXPECT_EQ(master.rotation90(), Rotation90::rotation270);

    // Pixel size: stored, else the cached file properties, else the file.
    EXPECT_FALSE(master.pixelSize());
    EXPECT_EQ(master.resolvedPixelWidth(), 6000);
    // Only the width is cached, and each dimension is resolved on its own: the width becomes 5000
    // while the height still comes from the file as 4000.
    master.cached = ImageProperties{5000, std::nullopt, std::nullopt};
    EXPECT_EQ(master.resolvedPixelWidth(), 5000);
    EXPECT_EQ(master.resolvedPixelHeight(), 4000);
    master._pixelWidth = 10;
    // The stored 10 wins over the cached 5000 and the file's 6000.
    EXPECT_EQ(master.resolvedPixelWidth(), 10);

    EXPECT_EQ(master.fileName(), "IMG_2.CR2");
    EXPECT_TRUE(master.volumeName().has_value());

    // The colour temperature goes through the stored path and raw flag.
    raw->values[*master._masterPath] = CCT{std::nullopt, std::nullopt, 4800, 12};
    raw->multipliers = std::vector<float>{2.0f, 1.0f, 1.25f};
    // The service is ready to answer, but no temperature is stored yet; readRAWProperties() has to
    // run before multipliers can be given.
    EXPECT_FALSE(master.asShotCameraMultipliers());
    master.readRAWProperties();
    ASSERT_TRUE(master._cct);
    EXPECT_EQ(master._cct->_temperature, 4800);
    EXPECT_EQ(master.asShotCameraMultipliers(), (std::array<double, 4>{2.0, 1.0, 1.25, 1.0}));
    // The fake still holds a value for this path, so the empty result below comes from the check
    // that the file exists.
    fs::remove(*master._masterPath);
    master.readRAWProperties(); // the file is gone: the stored value is cleared
    EXPECT_FALSE(master._cct);
}

TEST_F(EntityDefaults, aMasterWithoutFilePropertiesReadsItsPixelSizeFromTheFile) {
    quor::testing::FakeMaster master("M9", std::string("a.jpg"));
    // Replaces the bare name by the full path, which is the key the image fake knows.
    master._masterPath = file("a.jpg");
    images.sizes[*master._masterPath] = {640, 480};
    EXPECT_EQ(master.resolvedPixelWidth(), 640);
    EXPECT_EQ(master.resolvedPixelHeight(), 480);
    EXPECT_EQ(master.fileFormat(), "Unknown");
    EXPECT_EQ(master.sizeDescription(), "Unknown (? x ? px)");
    // The file exists, but FakeMaster isn't flagged as raw, so the computation ends before it
    // reaches the service.
    EXPECT_FALSE(master.computeCCT()); // not raw
    master._rotation = -90;
    EXPECT_EQ(master.rotation90(), Rotation90::noRotation);
    EXPECT_EQ(master.exifOrientation(), 1);
}

TEST_F(EntityDefaults, versionsAndVideosOfferSizesStacksAndTurns) {
    DetailedVersion version;
    // Nothing needs to exist at this path, as the file name is cut from the text.
    version._path = "/Volumes/Archive/2019/IMG_3.NEF";
    EXPECT_EQ(version.fileName(), "IMG_3.NEF");
    EXPECT_FALSE(version.pixelSize());
    version._pixelWidth = 6000;
    version._pixelHeight = 4000;
    EXPECT_EQ(version.pixelSize(), (std::pair<double, double>{6000, 4000}));

    // Without master file sizes the stack's original size is 0 by 0.
    EmptyImageAdjustmentStack empty = version.makeEmptyAdjustmentStack();
    EXPECT_EQ(empty.originalImageSize(), Size::zero());
    EXPECT_EQ(empty.originalImageRotation(), 0);
    EXPECT_EQ(empty.combinedRotation(), 0);
    EXPECT_FALSE(empty.originalImageIsRaw());
    EXPECT_FALSE(empty.hasAnyAdjustment());

    version._masterFileWidth = 6016;
    version._masterFileHeight = 4016;
    version._masterRotation = 90;
    // Deliberately different from the master's 90. The stack keeps the two apart: 90 as the
    // rotation of the original image and 180 as the combined rotation, not their sum of 270.
    version._rotation = 180;
    version.raw = true;
    auto stack = std::make_shared<GeometryStack>();
    stack->crop = CropAdjustment(CatalogType::Lightroom);
    stack->flip = FlipAdjustment(CatalogType::Lightroom);
    stack->flip->type = FlipType::FlipBoth;
    // The version's stack has a crop and a flip from here on, so their absence from the plain
    // stack below is a choice of the call.
    version._adjustments = stack;

    EmptyImageAdjustmentStack plain = version.makeEmptyAdjustmentStack();
    EXPECT_EQ(plain.originalImageSize(), (Size{6016, 4016}));
    EXPECT_TRUE(plain.originalImageIsRaw());
    EXPECT_EQ(plain.originalImageRotation(), 90);
    EXPECT_EQ(plain.combinedRotation(), 180);
    EXPECT_FALSE(plain.hasNonSupportedAdjustments() || plain.hasStandardAdjustmentsAppliedLocally());
    EXPECT_FALSE(plain.cropAdjustment() || plain.straightenAdjustment() || plain.flipAdjustment());

    // With true, crop and flip are carried over from the version's stack. Straightening stays
    // empty because that stack has none to give.
    EmptyImageAdjustmentStack kept = version.makeEmptyAdjustmentStack(true);
    EXPECT_EQ(kept.cropAdjustment(), stack->crop);
    EXPECT_EQ(kept.flipAdjustment()->type, FlipType::FlipBoth);
    EXPECT_FALSE(kept.straightenAdjustment());

    RotatedVideo video;
    // Videos follow the rule of the masters: 90 is a turn, while 450 and a missing value are none.
    for (const auto& [degrees, turn] : std::vector<std::pair<std::optional<std::int64_t>, Rotation90>>{
             {90, Rotation90::rotation90},
             {450, Rotation90::noRotation},
             {std::nullopt, Rotation90::noRotation}}) {
        video.degrees = degrees;
        EXPECT_EQ(video.rotation90(), turn);
    }
    EXPECT_EQ(quor::testing::FakeVideoVersion("vv", "video").rotation90(), Rotation90::noRotation);
}

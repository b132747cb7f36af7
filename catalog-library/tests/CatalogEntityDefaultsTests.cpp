/*
 * Exercises the helpers that work out white balance, thumbnails, sizes and rotations for catalog
 * entities, and checks both their answers and the log lines they leave. The fixture puts real
 * one-byte files in a temporary folder, so checks for a file's existence meet a real file system,
 * while pixel sizes and camera values come from maps that a test fills. The fakes are reached
 * through process-wide setters, so SetUp installs them before a test body runs and TearDown takes
 * them out again.
 */
#include "catalog-library/Catalogs/CatalogEntityDefaults.h"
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
    // The key must equal the path text exactly. A path without an entry stands for a file that
    // exists but does not open as an image.
    std::map<std::string, std::pair<double, double>> sizes;

    class Source : public ImageSource {
    public:
        explicit Source(std::pair<double, double> size) : _size(size) {}
        std::optional<ImageProperties> properties(std::size_t) const override
        {
            return ImageProperties{_size.first, _size.second, std::nullopt};
        }

    private:
        std::pair<double, double> _size;
    };

    // The opener keeps a pointer to this object, so it must be replaced before the object dies;
    // the fixture's TearDown does that. Sizes are looked up when a path is opened, so a test may
    // add or change entries after this call.
    void install()
    {
        ImageSource::setOpener([this](const fs::path& path) -> std::shared_ptr<ImageSource> {
            auto found = sizes.find(path.string());
            if (found == sizes.end())
                return nullptr;
            // The source gets its own copy of the size, so a later change to the map does not
            // reach a source already handed out.
            return std::make_shared<Source>(found->second);
        });
    }
};

class FakeRaw : public RawWhiteBalanceService {
public:
    std::map<std::string, CCT> values;
    // Returned for whatever CCT and path are asked, so a test using it needs no file on disk.
    std::optional<std::vector<float>> multipliers;
    std::optional<CCT> asShotCCT(const std::string& path, const std::optional<std::array<float, 3>>&) const override
    {
        auto found = values.find(path);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::vector<float>> cameraMultipliers(const CCT&, const std::string&) const override
    {
        return multipliers;
    }
};

// Compares lower-case text only: "cr2" matches and "CR2" does not, so whoever calls it has to
// lower the extension first.
bool isRaw(const std::string& extension) { return extension == "cr2" || extension == "dng" || extension == "nef"; }

class EntityDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("quor-entity-defaults-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        capture = quor::testing::catalogLogCapture();
        // Records of an earlier test could still be in the capture, and the tests below count
        // records exactly.
        capture->clear();
        raw = std::make_shared<FakeRaw>();
        // The fixture keeps its own reference, so a test can still change the fake's values after
        // it is registered.
        setRawWhiteBalanceService(raw);
        images.install();
    }
    void TearDown() override
    {
        setRawWhiteBalanceService(nullptr);
        // The installed opener points into `images`, so it has to go before the fixture's members
        // are destroyed.
        ImageSource::setOpener(nullptr);
        fs::remove_all(folder);
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before its path is returned.
    std::string file(const std::string& name)
    {
        const fs::path path = folder / name;
        std::ofstream(path) << "x";
        return path.string();
    }

    fs::path folder;
    std::shared_ptr<MemoryLogDestination> capture;
    std::shared_ptr<FakeRaw> raw;
    FakeImages images;
};

} // namespace

TEST_F(EntityDefaults, computeCCTChecksInOrderAndLogsOnlyFileCases)
{
    const std::string cr2 = file("IMG_1.CR2");
    // Temperature 5500 and tint 0 reappear in the debug line below as "T=5500.000K t=0.000".
    raw->values[cr2] = CCT{std::nullopt, std::vector<float>{2.0f, 1.0f, 1.5f}, 5500, 0};

    EXPECT_FALSE(computeCCT(std::optional<std::string>(cr2), false));     // not raw
    EXPECT_FALSE(computeCCT(std::nullopt, true));                           // no path
    EXPECT_FALSE(computeCCT(std::optional<std::string>(file("a.HEIC")), true));
    EXPECT_FALSE(computeCCT(std::optional<std::string>(file("a.heif")), true));
    EXPECT_TRUE(capture->records().empty());

    // From here each call leaves one record, in call order: info for the missing file, error for
    // the unreadable one, debug for the success.
    EXPECT_FALSE(computeCCT(std::optional<std::string>((folder / "gone" / "missing.nef").string()), true));
    EXPECT_FALSE(computeCCT(std::optional<std::string>(file("noextension")), true)); // proceeds, unreadable
    auto value = computeCCT(std::optional<std::string>(cr2), true);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->_temperature, 5500);

    const auto records = capture->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, LogLevel::info);
    EXPECT_EQ(records[0].message, "Skipping CCT for missing RAW file: missing.nef");
    EXPECT_EQ(records[1].level, LogLevel::error);
    EXPECT_EQ(records[1].message, "Computed CCT from RAW for noextension failed!");
    EXPECT_EQ(records[2].level, LogLevel::debug);
    EXPECT_EQ(records[2].message, "Computed CCT from RAW for IMG_1.CR2: CCT: T=5500.000K t=0.000");
    EXPECT_EQ(records[2].function, "computeCCT()");
}

TEST_F(EntityDefaults, asShotCameraMultipliersNeedExactlyThreeNumbers)
{
    const CCT stored{std::nullopt, std::nullopt, 5000, 10};
    raw->multipliers = std::vector<float>{2.0f, 1.0f, 1.5f};
    // Three multipliers come back as four, with 1.0 appended: {2, 1, 1.5} becomes {2, 1, 1.5, 1}.
    EXPECT_EQ(asShotCameraMultipliers(std::string("/a.nef"), stored), (std::array<double, 4>{2.0, 1.0, 1.5, 1.0}));
    EXPECT_FALSE(asShotCameraMultipliers(std::string("/a.nef"), std::nullopt));
    EXPECT_FALSE(asShotCameraMultipliers(std::nullopt, stored));
    // Four numbers are refused even though they equal the padded result above; the count alone
    // decides.
    raw->multipliers = std::vector<float>{2.0f, 1.0f, 1.5f, 1.0f};
    EXPECT_FALSE(asShotCameraMultipliers(std::string("/a.nef"), stored));
    raw->multipliers.reset();
    EXPECT_FALSE(asShotCameraMultipliers(std::string("/a.nef"), stored));
}

TEST_F(EntityDefaults, bestThumbnailTakesTheFirstLargeEnoughUsableFile)
{
    const std::string preview = file("preview.jpg");
    images.sizes[preview] = {2048, 1365};
    auto chosen = bestThumbnail(std::nullopt, std::nullopt, preview, ThumbnailsSize::mediumLarge, isRaw);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, preview);
    EXPECT_TRUE(chosen->source);
    EXPECT_TRUE(bestThumbnail(std::nullopt, std::nullopt, preview, std::nullopt, isRaw));

    // A file smaller than the requested edge is not chosen.
    images.sizes[preview] = {1000, 800};
    // The longer edge, 1000, falls short of what `huge` asks for, and with no other candidate the
    // answer is empty.
    EXPECT_FALSE(bestThumbnail(std::nullopt, std::nullopt, preview, ThumbnailsSize::huge, isRaw));

    // A CR2 mini thumbnail is never chosen, a DNG one can be; without size the first usable wins.
    const std::string cr2 = file("mini.CR2");
    const std::string dng = file("mini.DNG");
    const std::string thumb = file("thumb.jpg");
    images.sizes[cr2] = {100, 100};
    images.sizes[dng] = {100, 100};
    images.sizes[thumb] = {20, 10};
    // Candidates are tried in argument order. The CR2 is passed over although it has a size, so
    // the second file wins before the preview is considered.
    EXPECT_EQ(bestThumbnail(cr2, thumb, preview, std::nullopt, isRaw)->path, thumb);
    // The fake calls "dng" raw as well, so the exception for DNG is made by bestThumbnail and not
    // by this predicate.
    EXPECT_EQ(bestThumbnail(dng, thumb, preview, std::nullopt, isRaw)->path, dng);
    // Missing files and files that do not open as images are skipped.
    const std::string notImage = file("notes.txt");
    // The first file does not exist; the second exists but has no entry in `sizes`, so its opener
    // returns null.
    EXPECT_EQ(bestThumbnail((folder / "missing.jpg").string(), notImage, preview, std::nullopt, isRaw)->path, preview);

    bool logged = false;
    // With no size requested the bound is still 16. The 20 x 10 thumbnail passes because its
    // longer edge counts: 20 reaches 16, while 10 would not.
    for (const auto& record : capture->messages())
        logged = logged || record == "bestThumbnail for a minimum size:16 returned thumb.jpg of size:20";
    EXPECT_TRUE(logged);
}

TEST_F(EntityDefaults, sizesRotationsAndTexts)
{
    EXPECT_EQ(sizeDescription("RAW", 6000, 4000), "RAW (6000 x 4000px)");
    // One unknown dimension hides both, so a half-known size is not shown.
    EXPECT_EQ(sizeDescription("RAW", std::nullopt, 4000), "RAW (? x ? px)");
    EXPECT_TRUE(hasIncompleteFileGeometry(6000, 4000, std::nullopt));
    // Zero is a known value; only an absent one makes the geometry incomplete.
    EXPECT_FALSE(hasIncompleteFileGeometry(6000, 4000, 0));

    struct Case {
        std::optional<std::int64_t> degrees;
        Rotation90 turn;
        std::int64_t exif;
    };
    // Only the four exact quarter turns map to a rotation. Angles are not reduced first: 450 is 90
    // past a full turn, yet gives no rotation and orientation 1, as do -90 and an absent angle.
    const Case cases[] = {{0, Rotation90::noRotation, 1},   {90, Rotation90::rotation90, 6},
                          {180, Rotation90::rotation180, 3}, {270, Rotation90::rotation270, 8},
                          {-90, Rotation90::noRotation, 1}, {450, Rotation90::noRotation, 1},
                          {std::nullopt, Rotation90::noRotation, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(rotation90OfDegrees(c.degrees), c.turn);
        EXPECT_EQ(exifOrientationOfDegrees(c.degrees), c.exif);
    }

    const std::string jpeg = file("a.jpg");
    images.sizes[jpeg] = {640, 480};
    EXPECT_EQ(imageFileSize(jpeg), (std::pair<std::optional<double>, std::optional<double>>{640, 480}));
    EXPECT_EQ(imageFileSize(std::nullopt).first, std::nullopt);
    // Counts the reads to show that the file is consulted last: the first value wins, then the
    // second, and the count is still 0 after both.
    int fileReads = 0;
    auto fromFile = [&]() -> std::optional<double> {
        ++fileReads;
        return imageFileSize(jpeg).first;
    };
    EXPECT_EQ(resolvedPixelDimension(100, 200, fromFile), 100);
    EXPECT_EQ(resolvedPixelDimension(std::nullopt, 200, fromFile), 200);
    EXPECT_EQ(fileReads, 0);
    EXPECT_EQ(resolvedPixelDimension(std::nullopt, std::nullopt, fromFile), 640);
    EXPECT_EQ(sizePair(1, std::nullopt), std::nullopt);
    EXPECT_EQ(sizePair(1, 2), (std::pair<double, double>{1, 2}));
    EXPECT_EQ(fileName(std::string("/a/b/c.jpg")), "c.jpg");
    // A web address names no volume, whereas a file URL to an existing file does.
    EXPECT_EQ(volumeName(std::string("https://example.com/a.jpg")), std::nullopt);
    EXPECT_TRUE(volumeName(std::string("file://") + jpeg).has_value());
}

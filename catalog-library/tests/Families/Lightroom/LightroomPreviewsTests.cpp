// Lightroom previews on generated bundles: the choice of pyramid levels by quality, the streams
// taken by position without previews.db, the full-size DNG, and what is refused (paths outside the
// bundle, identifiers that are not UUIDs, empty files).

#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomPreviews.h"
#include "database/Database.h"

#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;
namespace lp = quor::lightroom_previews;

namespace {

// The first character and the first four characters name the two folder levels, so this value
// lands under /0/0A1B/ in a bundle.
constexpr const char* pyramidUuid = "0A1B2C3D-0000-4000-8000-00000000ABCD";
constexpr const char* digest = "0123456789abcdef0123456789abcdef";

// A tiny JPEG-like stream whose marker payload names it.
Bytes stream(std::uint8_t id) {
    // Eight bytes: a start marker FF D8 FF, the id at offset 4 and the end marker FF D9. Two
    // streams are equal only when their ids are, so comparing data with stream(n) tells which one
    // was picked.
    return {0xFF, 0xD8, 0xFF, 0xE0, id, 0x00, 0xFF, 0xD9};
}

// Each stream takes 8 bytes plus a zero separator after the 4 header bytes, so pyramid(2) is 22
// bytes long. pyramid(0) is a non-empty file that holds no stream, which is not the same case as
// an empty file.
Bytes pyramid(int count) {
    Bytes bytes = {'A', 'g', 'H', 'g'}; // header bytes outside every stream
    for (int i = 0; i < count; ++i) {
        const Bytes part = stream(static_cast<std::uint8_t>(i));
        bytes.insert(bytes.end(), part.begin(), part.end());
        bytes.push_back(0x00);
    }
    return bytes;
}

// Creates missing parent folders and replaces earlier content, so a test can rewrite the same file
// with fewer bytes. The stream closes on return, so the data is on file before the service reads
// it.
void writeBytes(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets a new folder, service and version. No previews.db exists until makeDatabase is
// called, and that call decides whether levels come from the database or from stream positions.
class LightroomPreviewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog = folder.path() / "A.lrcat";
        previews = std::make_unique<LightroomPreviews>(catalog);
        version.uuid = "VERSION";
        version.pyramidLevelUuid = pyramidUuid;
        version.digest = digest;
        version.pyramidPreviewPath = previews->pyramidPreviewPath(pyramidUuid, digest);
        version.rotation = 90;
    }

    // Writes one row per dimension with levels counted from 1, so level n belongs to stream n - 1
    // of the pyramid file. The height is two thirds of the width. The connection closes on return,
    // before the service opens the database.
    void makeDatabase(const std::vector<double>& longDimensions) {
        fs::create_directories(previews->previewsBundlePath());
        Database db(fs::path(previews->previewsBundlePath()) / "previews.db");
        db.execute("CREATE TABLE PyramidLevel (uuid, digest, level, longDimension, width, height)");
        std::int64_t level = 1;
        for (double dimension : longDimensions) {
            db.execute("INSERT INTO PyramidLevel VALUES (?, ?, ?, ?, ?, ?)",
                       {pyramidUuid, digest, level++, dimension, dimension, dimension * 2 / 3});
        }
        // A row of another pyramid that must not be taken.
        db.execute("INSERT INTO PyramidLevel VALUES ('OTHER', ?, 1, 5000, 5000, 5000)", {digest});
    }

    // Declared before previews, so it is destroyed after the service that works on paths inside
    // it.
    TestFolder folder;
    fs::path catalog;
    std::unique_ptr<LightroomPreviews> previews;
    LightroomPreviewVersion version;
};

} // namespace

TEST(LightroomPreviewsPaths, BundlesAndPathsFromIdentifiers) {
    LightroomPreviews plain("/X/A.lrcat");
    EXPECT_EQ(plain.previewsBundlePath(), "/X/A Previews.lrdata");
    EXPECT_EQ(plain.smartPreviewsBundlePath(), "/X/A Smart Previews.lrdata");
    // Only the last extension is dropped: A.b.lrcat keeps its inner dot and becomes A.b.
    EXPECT_EQ(LightroomPreviews("/X/A.b.lrcat").previewsBundlePath(), "/X/A.b Previews.lrdata");
    EXPECT_EQ(lp::previewsDatabaseLabel("/X/A.lrcat"), "Lightroom - A.lrcat - Previews");

    EXPECT_EQ(plain.pyramidPreviewPath(pyramidUuid, digest),
              std::string("/X/A Previews.lrdata/0/0A1B/") + pyramidUuid + "-" + digest + ".lrprev");
    EXPECT_EQ(plain.smartPreviewPath(pyramidUuid),
              std::string("/X/A Smart Previews.lrdata/0/0A1B/") + pyramidUuid + ".dng");
    // The second value ends in a well-formed UUID and the last one is long enough to fill both
    // folder names, so the whole string has to match, not a part of it.
    for (const char* bad :
         {"../../../../etc/passwd", "../0A1B2C3D-0000-4000-8000-00000000ABCD", "", "0A1B2C3D"})
        EXPECT_FALSE(plain.pyramidPreviewPath(bad, digest)) << bad;
    // The digest becomes part of the file name, so it is checked as well as the uuid.
    EXPECT_FALSE(plain.pyramidPreviewPath(pyramidUuid, "../x"));
    EXPECT_FALSE(plain.smartPreviewPath("../x"));
    EXPECT_EQ(lp::defaultVersionDigest("X").size(), 32u);
}

TEST(LightroomPyramidCutting, StreamsAreCutAtTheFirstEndMarker) {
    // A stream that embeds a thumbnail ends at the thumbnail's end marker.
    const Bytes embedded = {0xFF, 0xD8, 0xFF, 0x01, 0xFF, 0xD8, 0xFF, 0x02, 0xFF, 0xD9, 0x03, 0xFF, 0xD9};
    // A range is an offset and a length. The scan starts at 0, passes the inner start at 4 and
    // stops after the end marker at 8 and 9, which gives {0, 10}. The tail after it has no start
    // marker and adds no range.
    EXPECT_EQ(lp::jpegStreamRanges(embedded.data(), embedded.size()), (std::vector<lp::ByteRange>{{0, 10}}));
    // This one pairs the last start marker, at 4, with the last end marker, at 11 and 12: 13 - 4
    // gives length 9.
    EXPECT_EQ(lp::lastJpegStream(embedded.data(), embedded.size()), (lp::ByteRange{4, 9}));
    // A start without an end ends the scan.
    const Bytes open = {0xFF, 0xD8, 0xFF, 0x00, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0x00};
    EXPECT_EQ(lp::jpegStreamRanges(open.data(), open.size()), (std::vector<lp::ByteRange>{{0, 6}}));
    EXPECT_TRUE(lp::jpegStreamRanges(nullptr, 0).empty());
    // Three bytes hold a start marker but no end, so there is no range to return.
    EXPECT_FALSE(lp::lastJpegStream(open.data(), 3));
}

TEST_F(LightroomPreviewsTest, LevelsAreChosenByQuality) {
    makeDatabase({160, 320, 640, 1024, 2048});
    writeBytes(*version.pyramidPreviewPath, pyramid(5));
    // The long side matches the 2048 level, which is what lets that level serve as the full size
    // as well as the large one.
    version.pixelWidth = 2048;
    version.pixelHeight = 1365;

    auto found = previews->allPreviews(version);
    ASSERT_TRUE(found);
    // Stops the test here if a size is missing, before the lookups with at() would throw.
    ASSERT_EQ(found->size(), 4u);
    // Level 2, at 320, is the second stream, so its id is 1. The 160 and 1024 levels are chosen
    // for no size.
    EXPECT_EQ(found->at(PreviewQuality::miniSize).data, stream(1));
    EXPECT_EQ(found->at(PreviewQuality::miniSize).width, 320);
    EXPECT_EQ(found->at(PreviewQuality::smallSize).data, stream(2));
    EXPECT_EQ(found->at(PreviewQuality::largeSize).data, stream(4));
    EXPECT_EQ(found->at(PreviewQuality::largeSize).height, 2048.0 * 2 / 3);
    const auto& full = found->at(PreviewQuality::fullSize);
    EXPECT_EQ(full.data, stream(4));
    EXPECT_EQ(full.width, 2048);
    EXPECT_EQ(full.rotation, 90);
    EXPECT_EQ(full.dataType, PreviewDataType::jpegData);
    EXPECT_EQ(full.versionUuid, "VERSION");

    // The full size needs the version's long side exactly.
    version.pixelWidth = 2047;
    found = previews->allPreviews(version);
    EXPECT_FALSE(found->contains(PreviewQuality::fullSize));
    EXPECT_FALSE(previews->fullSizePreview(version));
    version.pixelWidth = 2048;
    // The picture still comes from the 2048 level, but the reported width now follows this value.
    version.masterFileWidth = 6000;
    auto largest = previews->fullSizePreview(version);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->data, stream(4));
    EXPECT_EQ(largest->width, 6000);

    // The same answers from a connection per call.
    LightroomPreviews perCall(catalog, LightroomPreviews::ConnectionPolicy::perCall);
    auto again = perCall.allPreviews(version);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), previews->allPreviews(version)->size());
    EXPECT_EQ(again->at(PreviewQuality::smallSize).data, stream(2));
}

TEST_F(LightroomPreviewsTest, SmallLevelsAndMissingStreams) {
    makeDatabase({100, 200, 3000});
    // Fewer streams than levels: level 3 takes the last stream.
    writeBytes(*version.pyramidPreviewPath, pyramid(2));
    auto found = previews->allPreviews(version);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->at(PreviewQuality::miniSize).data, stream(1));
    EXPECT_EQ(found->at(PreviewQuality::largeSize).data, stream(1));
}

// The result is an empty map, not a missing one, because the file itself could be read. There is
// also no fallback to positions: without a database, two streams would give a mini size.
TEST_F(LightroomPreviewsTest, AllLevelsBelowTheSmallestThresholdGiveNothing) {
    makeDatabase({100, 200});
    writeBytes(*version.pyramidPreviewPath, pyramid(2));
    auto found = previews->allPreviews(version);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
}

TEST_F(LightroomPreviewsTest, WithoutTheDatabaseStreamsAreTakenByPosition) {
    struct Case {
        int streams;
        std::map<PreviewQuality, int> expected;
    };
    // Counted back from the end, five streams give full size 4, large 3 and small 2, with the mini
    // size at 0. With three streams index 0 is already the mini size, so no small size is given,
    // and two streams give the mini size alone.
    const std::vector<Case> cases = {
        {5,
         {{PreviewQuality::miniSize, 0},
          {PreviewQuality::smallSize, 2},
          {PreviewQuality::largeSize, 3},
          {PreviewQuality::fullSize, 4}}},
        {3, {{PreviewQuality::miniSize, 0}, {PreviewQuality::largeSize, 1}, {PreviewQuality::fullSize, 2}}},
        {2, {{PreviewQuality::miniSize, 0}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        // The same service object reads each case, so a result kept from the previous file would
        // fail here.
        writeBytes(*version.pyramidPreviewPath, pyramid(c.streams));
        auto found = previews->allPreviews(version);
        ASSERT_TRUE(found) << c.streams;
        ASSERT_EQ(found->size(), c.expected.size()) << c.streams;
        for (const auto& [quality, index] : c.expected) {
            EXPECT_EQ(found->at(quality).data, stream(static_cast<std::uint8_t>(index))) << c.streams;
            // Dimensions come from the database rows, so a stream taken by position has no width.
            EXPECT_FALSE(found->at(quality).width);
        }
    }
    // The file still holds pyramid(0) from the last case. A preview is returned all the same, so
    // callers have to check its data.
    auto largest = previews->fullSizePreview(version);
    ASSERT_TRUE(largest);
    EXPECT_FALSE(largest->data); // no complete stream
}

TEST_F(LightroomPreviewsTest, FullSizeDNGUnlessTheVersionIsAdjusted) {
    writeBytes(*version.pyramidPreviewPath, pyramid(5));
    const auto dng = previews->smartPreviewPath(pyramidUuid);
    writeBytes(*dng, {'I', 'I', '*', 0});
    version.fullSizePreviewPath = dng;
    version.masterPixelWidth = 6000;
    version.masterPixelHeight = 4000;

    auto found = previews->allPreviews(version);
    ASSERT_TRUE(found);
    // The DNG is handed over as a path and not loaded, with the master's width and rotation 0 in
    // place of the version's 90.
    EXPECT_EQ(found->at(PreviewQuality::fullSize).path, dng);
    EXPECT_FALSE(found->at(PreviewQuality::fullSize).data);
    EXPECT_EQ(found->at(PreviewQuality::fullSize).width, 6000);
    EXPECT_EQ(found->at(PreviewQuality::fullSize).rotation, 0);
    EXPECT_EQ(previews->fullSizePreview(version)->path, dng);

    // Once the version is adjusted the DNG is passed over, and the full size is again the last of
    // the five streams.
    version.hasAnyAdjustment = true;
    found = previews->allPreviews(version);
    EXPECT_EQ(found->at(PreviewQuality::fullSize).data, stream(4));
    EXPECT_FALSE(previews->fullSizePreview(version)->path);
}

TEST_F(LightroomPreviewsTest, EmptyMissingAndOutsideFilesGiveNoPreview) {
    // A missing file gives no result at all, while the empty file below gives a result with no
    // entries.
    EXPECT_FALSE(previews->allPreviews(version)); // no file yet
    EXPECT_FALSE(previews->hasPreview(version));

    writeBytes(*version.pyramidPreviewPath, {});
    EXPECT_FALSE(previews->hasPreview(version));
    auto found = previews->allPreviews(version);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());

    writeBytes(*version.pyramidPreviewPath, pyramid(1));
    EXPECT_TRUE(previews->hasPreview(version));

    // A path that leaves the bundle, directly or through a link, is never read.
    const fs::path secret = folder.path() / "secret.lrprev";
    writeBytes(secret, pyramid(3));
    LightroomPreviewVersion outside = version;
    // The text of this path begins with the bundle's own path, so comparing prefixes would accept
    // it. The file is a valid pyramid, so its content cannot be the reason for the refusal.
    outside.pyramidPreviewPath = previews->previewsBundlePath() + "/../secret.lrprev";
    EXPECT_FALSE(previews->allPreviews(outside));
    EXPECT_FALSE(previews->hasPreview(outside));
    const fs::path link = fs::path(previews->previewsBundlePath()) / "link.lrprev";
    fs::create_symlink(secret, link);
    outside.pyramidPreviewPath = link.string();
    EXPECT_FALSE(previews->allPreviews(outside));
    EXPECT_FALSE(previews->fullSizePreview(outside));
    outside = version;
    outside.fullSizePreviewPath = secret.string();
    // The pyramid file is still accepted, so a result exists and only the full size is left out.
    EXPECT_FALSE(previews->allPreviews(outside)->contains(PreviewQuality::fullSize));
}

TEST_F(LightroomPreviewsTest, ABusyPreviewsDatabaseIsReadFromACopy) {
    makeDatabase({320, 2048});
    writeBytes(*version.pyramidPreviewPath, pyramid(2));
    const fs::path bundle = previews->previewsBundlePath();
    // Lightroom has a transaction under way: a journal lies beside the database.
    writeBytes(bundle / "previews.db-journal", {});
    // Taken after the last write, so any file the read adds, changes or leaves behind in the
    // bundle shows up in the comparison.
    const auto stateBefore = folderState(bundle);

    auto found = previews->allPreviews(version);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->at(PreviewQuality::miniSize).data, stream(0));
    // By position, two streams would give only a mini size, so a large one proves that the
    // database rows were used.
    EXPECT_EQ(found->at(PreviewQuality::largeSize).data, stream(1));
    EXPECT_EQ(folderState(bundle), stateBefore);
}

TEST(LightroomPyramidFiles, ReadsAreBoundedAndRefuseLinksAndFolders) {
    TestFolder folder;
    const fs::path file = folder.path() / "p.lrprev";
    writeBytes(file, pyramid(2));
    EXPECT_EQ(lp::readFileBounded(file), pyramid(2));
    // The file is 22 bytes long, and going over the limit throws instead of returning the first 4
    // bytes.
    EXPECT_THROW(lp::readFileBounded(file, 4), Error);
    // The link points to the file that was just read without trouble, so the refusal is due to the
    // link itself.
    fs::create_symlink(file, folder.path() / "l.lrprev");
    EXPECT_THROW(lp::readFileBounded(folder.path() / "l.lrprev"), Error);
    EXPECT_THROW(lp::readFileBounded(folder.path()), Error);
    EXPECT_THROW(lp::readFileBounded(folder.path() / "missing"), Error);
}

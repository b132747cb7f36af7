// The stored bases of the readers' records: the geometry they answer from their fields, the file
// size a video answers, what a master takes from its file's read properties, which stored paths are
// opened, and which volume names become locations.

#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace quor {
namespace {

// Only exactly 90 and 270 exchange the sides. At 90, 4000x3000 is shown as 3000x4000 with ratio
// 3000 / 4000 = 0.75. Angles are not normalised: -90 and 450 leave the sides as stored, and so
// does a missing rotation. A missing side moves with the exchange, so an unknown height at 90
// becomes an unknown width.
TEST(StoredEntities, SidesAreExchangedByAQuarterTurnAndARatioNeedsAHeightAboveZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> width, height;
        std::optional<std::int64_t> degrees;
        std::optional<double> shownWidth, shownHeight;
        // 0 stands for "no ratio" here, which knownRatio turns into an empty optional.
        double ratio;
    };
    const Case cases[] = {
        {4000, 3000, 90, 3000, 4000, 0.75},
        {4000, 3000, 270, 3000, 4000, 0.75},
        {4000, 3000, 180, 4000, 3000, 4 / 3.0},
        {4000, 3000, -90, 4000, 3000, 4 / 3.0},
        {4000, 3000, 450, 4000, 3000, 4 / 3.0},
        {4000, 3000, std::nullopt, 4000, 3000, 4 / 3.0},
        {4000, std::nullopt, 90, std::nullopt, 4000, 0},
        {4000, 0, 0, 4000, 0, 0},
        {4000, -3000, 0, 4000, -3000, 0},
        {4000, nan, 0, 4000, nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width.value_or(-1) << "x" << c.height.value_or(-1) << " at "
                                          << c.degrees.value_or(-1));
        const auto width = entity_geometry::shownWidth(c.width, c.height, c.degrees);
        const auto height = entity_geometry::shownHeight(c.width, c.height, c.degrees);
        EXPECT_EQ(width, c.shownWidth);
        ASSERT_EQ(height.has_value(), c.shownHeight.has_value());
        // NaN is unequal even to itself, so that row can only check that a height is present.
        if (height && !std::isnan(*c.shownHeight)) {
            EXPECT_EQ(*height, *c.shownHeight);
        }
        // The ratio comes from the shown sides, so a quarter turn inverts it.
        EXPECT_DOUBLE_EQ(entity_geometry::aspectRatio(width, height), c.ratio);
        EXPECT_EQ(entity_geometry::knownRatio(entity_geometry::aspectRatio(width, height)).has_value(),
                  c.ratio != 0);
    }
}

// The size is stored unsigned but answered signed. An unset size and one above the signed maximum
// both come back empty, while a stored 0 is a real answer.
TEST(StoredEntities, AVideoAnswersItsStoredSizeOnlyWithinTheSignedRange) {
    StoredVideoMaster video;
    EXPECT_EQ(video.fileSize(), std::nullopt);
    video._fileSize = 0;
    EXPECT_EQ(video.fileSize(), 0);
    video._fileSize = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(video.fileSize(), std::numeric_limits<std::int64_t>::max());
    // The cast comes before the addition, because adding 1 to the signed maximum would overflow.
    video._fileSize = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    EXPECT_EQ(video.fileSize(), std::nullopt);

    // Its frame is shown turned by its rotation, and its name is the path's last component.
    video._fileWidth = 1920;
    video._fileHeight = 1080;
    video._rotation = 270;
    // At 270 the stored height, 1080, is the shown width.
    EXPECT_EQ(video.pixelWidth(), 1080);
    EXPECT_DOUBLE_EQ(video.aspectRatio(), 1080 / 1920.0);
    EXPECT_EQ(video.fileName(), std::nullopt);
    video._videoPath = "/Volumes/Disk/clips/clip.MOV";
    EXPECT_EQ(video.fileName(), "clip.MOV");
    EXPECT_EQ(video.masterPath(), video._videoPath);
}

// Answers no name or path and reads nothing, so the sizes in the test below come only from the two
// fields and the properties passed in.
class FileMaster final : public StoredMaster {
public:
    std::optional<std::string> fileName() const override { return std::nullopt; }
    std::optional<std::string> masterPath() const override { return std::nullopt; }
    void readRAWProperties() override {}
};

// Each side is decided alone, and both a missing value and 0 count as unknown. With a read size of
// 6000x4000, a stored 3000x0 becomes 3000x4000: the known width stays and only the height is taken
// from the file.
TEST(StoredEntities, AMasterTakesTheReadSizeOnlyForASideTheCatalogLeftUnknown) {
    const ImageProperties read(6000, 4000, std::nullopt);
    struct Case {
        std::optional<double> width, height;
        bool fileRead;
        std::optional<double> filledWidth, filledHeight;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, 6000, 4000},
        {0, 0, true, 6000, 4000},
        {3000, 0, true, 3000, 4000},
        {3000, 2000, true, 3000, 2000},
        // A file that could not be read leaves no size where the catalog had none, or 0.
        {0, 2000, false, std::nullopt, 2000},
        {std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width.value_or(-1) << "x" << c.height.value_or(-1)
                                          << (c.fileRead ? " read" : " unread"));
        FileMaster master;
        master._fileWidth = c.width;
        master._fileHeight = c.height;
        // A null pointer stands for a file that could not be read. The call still matters then,
        // since it clears a stored 0 to empty.
        master.fillUnknownFileSize(c.fileRead ? &read : nullptr);
        EXPECT_EQ(master._fileWidth, c.filledWidth);
        EXPECT_EQ(master._fileHeight, c.filledHeight);
    }
}

TEST(StoredEntities, OnlyARegularFileOfAStoredPathIsOpened) {
    const testing::TemporaryFolder folder;
    const auto photo = folder.file("photo.jpg");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is checked.
    std::ofstream(photo) << "bytes";
    const auto pipe = folder.file("pipe.jpg");
    // The pipe exists and has a photo's name, so only a check of the file type can refuse it.
    // Opening a pipe for reading can block until a writer appears. The assertion matters because a
    // pipe that was never made would be refused as missing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    EXPECT_EQ(entity_files::regularFile(photo.string()), photo);
    EXPECT_EQ(entity_files::regularFile(pipe.string()), std::nullopt);
    EXPECT_EQ(entity_files::regularFile(folder.path().string()), std::nullopt);
    EXPECT_EQ(entity_files::regularFile(folder.file("missing.jpg").string()), std::nullopt);
    EXPECT_EQ(entity_files::regularFile(""), std::nullopt);
}

TEST(StoredEntities, AVolumeNameBecomesALocationOnlyAsOnePlainComponent) {
    // The name with a NUL is built with its length, 3. Without it the string would end at the NUL
    // and be "a", a plain name.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Photos", "/Volumes/Photos"},
        {"My Disk", "/Volumes/My Disk"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/b", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"tab\there", std::nullopt},
    };
    for (const auto& [name, location] : cases) {
        SCOPED_TRACE(name);
        const StoredNamedVolume volume("u", std::nullopt, name, true);
        EXPECT_EQ(volume.fileUrl(), location);
        // The name is kept as given even when it yields no location.
        EXPECT_EQ(volume.volumeName(), name);
    }
    // Equal by uuid, ordered by name.
    EXPECT_EQ(StoredNamedVolume("u", "d", "A", true), StoredNamedVolume("u", std::nullopt, "B", false));
    // By uuid "x" would sort after "u", so this holds only because the name decides the order.
    EXPECT_LT(StoredNamedVolume("x", std::nullopt, "A", true),
              StoredNamedVolume("u", std::nullopt, "B", true));
}

} // namespace
} // namespace quor

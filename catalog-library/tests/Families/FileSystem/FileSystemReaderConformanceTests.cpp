// The plain-folder and takeout readers through the reader conformance kit: a generated folder tree of
// real photos and a video, the real 2022 takeout rebuilt from its listing (whole, and split into the
// parts of an export), and a takeout of the other side files of the test data. A failed read is made by
// moving the tree away after load and back afterwards: the lists come from the scan made at load, and what a
// read of the files adds must not be lost to a read that could not reach them.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using ::testing::IsEmpty;

bool toolsInstalled() {
    return ::access("/usr/bin/exiftool", X_OK) == 0 && ::access("/usr/bin/ffmpeg", X_OK) == 0;
}

// A photo of `size` made with ffmpeg, its capture date written by exiftool.
void photo(const fs::path& file, const std::string& size, const std::string& taken) {
    fs::create_directories(file.parent_path());
    EXPECT_EQ(runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=" + size + " -frames:v 1 '" +
                         file.string() + "'"),
              0);
    EXPECT_EQ(runQuietly("exiftool -q -overwrite_original -EXIF:DateTimeOriginal='" + taken + "' '" +
                         file.string() + "'"),
              0);
}

void video(const fs::path& file) {
    fs::create_directories(file.parent_path());
    EXPECT_EQ(
        runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:duration=1 -pix_fmt yuv420p '" +
                   file.string() + "'"),
        0);
}

// The kit over readers the factory makes of `root`; the tree is moved away and back to make reads fail.
std::vector<std::string> conformanceOfTree(const fs::path& root, bool breakable) {
    const fs::path away = root.string() + "-away";
    ReaderConformance kit;
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = CatalogHelperFactory::getCatalogHelper(root.string(), {});
        if (!reader || !reader->Load())
            return nullptr;
        return reader;
    };
    if (breakable) {
        kit.breakSource = [&](CatalogHelper&) { fs::rename(root, away); };
        kit.repairSource = [&](CatalogHelper&) { fs::rename(away, root); };
    }
    return checkReaderConformance(kit);
}

class FileSystemReaderConformance : public ::testing::Test {
protected:
    void SetUp() override { imaging::initializeImagingLibraries(); }
    TemporaryFolder folder{"fs-conformance"};
};

TEST_F(FileSystemReaderConformance, GeneratedPlainFolders) {
    if (!toolsInstalled())
        GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    const fs::path root = folder.path() / "Trip";
    photo(root / "harbour.jpg", "96x64", "2021:03:14 10:15:00");
    photo(root / "Boats/sail.jpg", "64x48", "2020:07:04 18:00:00");
    photo(root / "Boats/Old/plain.jpg", "32x32", "2019:01:01 08:00:00");
    video(root / "Boats/clip.mov");
    std::ofstream(root / "notes.txt") << "not a photo";
    EXPECT_THAT(conformanceOfTree(root, true), IsEmpty());
}

TEST_F(FileSystemReaderConformance, Real2022Takeout) {
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path());
    ASSERT_FALSE(takeout.empty());
    ASSERT_EQ(CatalogHelperFactory::getCatalogType(takeout.string()), CatalogType::GooglePhotos);
    // Its media are placeholders of their listed sizes: a read of them adds nothing a failed read
    // could lose, so the failed-read pass is left to the takeout of real photos below.
    EXPECT_THAT(conformanceOfTree(takeout, false), IsEmpty());
}

TEST_F(FileSystemReaderConformance, Real2022TakeoutFromTheFolderHoldingIt) {
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path());
    ASSERT_FALSE(takeout.empty());
    ASSERT_EQ(CatalogHelperFactory::getCatalogType(folder.path().string()), CatalogType::GooglePhotos);
    EXPECT_THAT(conformanceOfTree(folder.path(), false), IsEmpty());
}

// Without the archive's browser page: the real takeout and a generated one, from each folder that
// reads as the takeout (the folder holding "Takeout", as one part of a split archive is unpacked, the
// "Takeout" folder and the "Google Photos" folder kept alone).
TEST_F(FileSystemReaderConformance, TakeoutsWithoutTheirBrowserPage) {
    const fs::path real = folder.path() / "real";
    const auto takeout =
        rebuildTakeoutTree(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", real);
    ASSERT_FALSE(takeout.empty());
    fs::remove(takeout / "archive_browser.html");
    GeneratedTakeout layout;
    layout.photos = 200;
    layout.albums = 4;
    layout.photosPerAlbum = 10;
    layout.browserPage = false;
    const fs::path generated = folder.path() / "takeout-20240101T000000Z-002";
    const auto part = writeGeneratedTakeout(generated, layout);
    const fs::path kept = folder.path() / "Backup" / "Google Photos";
    fs::create_directories(kept.parent_path());
    fs::copy(takeout / "Google Photos", kept, fs::copy_options::recursive);
    for (const fs::path& opened : {real, takeout, generated, part, kept}) {
        SCOPED_TRACE(opened.string());
        ASSERT_EQ(CatalogHelperFactory::getCatalogType(opened.string()), CatalogType::GooglePhotos);
        EXPECT_THAT(conformanceOfTree(opened, false), IsEmpty());
    }
}

// The real takeout split into three archives, unpacked side by side and each into its archive's
// folder, from the folder holding the parts and from a later part: the reader of all parts conforms.
TEST_F(FileSystemReaderConformance, Real2022TakeoutSplitIntoParts) {
    const auto takeout = rebuildWholeTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "whole");
    ASSERT_FALSE(takeout.empty());
    for (const auto unpacking : {TakeoutUnpacking::sideBySide, TakeoutUnpacking::archiveFolders}) {
        const fs::path into =
            folder.path() / (unpacking == TakeoutUnpacking::sideBySide ? "side-by-side" : "archive-folders");
        const auto parts = splitTakeoutTree(takeout, into, 3, unpacking);
        for (const fs::path& opened : {into, parts[1], parts[2] / "Google Photos"}) {
            SCOPED_TRACE(opened.string());
            ASSERT_EQ(CatalogHelperFactory::getCatalogType(opened.string()), CatalogType::GooglePhotos);
            EXPECT_THAT(conformanceOfTree(opened, false), IsEmpty());
        }
    }
}

TEST_F(FileSystemReaderConformance, TakeoutOfTheOtherSideFiles) {
    if (!toolsInstalled())
        GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    const fs::path data = fs::path(QUOR_TEST_DATA_DIR) / "google-takeout";
    const fs::path root = folder.path() / "Takeout" / "Google Photos";
    // The newer side-file naming, and three older side files (German-locale dates, people).
    photo(root / "Photos from 2017" / "IMG_4547.jpg", "64x48", "2017:06:20 07:48:56");
    fs::copy_file(data / "supplemental-metadata-2024" / "IMG_4547.jpg.supplemental-metadata.json",
                  root / "Photos from 2017" / "IMG_4547.jpg.supplemental-metadata.json");
    for (const auto& entry : fs::directory_iterator(data / "gpth-integration-input")) {
        const auto media = entry.path().stem(); // "<digest>.jpg"
        photo(root / "Photos from 2016" / media, "48x32", "2016:07:15 20:29:26");
        fs::copy_file(entry.path(), root / "Photos from 2016" / entry.path().filename());
    }
    fs::create_directories(root / "Trip");
    std::ofstream(root / "Trip" / "metadata.json") << R"({"title":"Trip"})";
    fs::copy_file(root / "Photos from 2017" / "IMG_4547.jpg", root / "Trip" / "IMG_4547.jpg");
    video(root / "Trip" / "clip.mov");
    ASSERT_EQ(CatalogHelperFactory::getCatalogType(root.string()), CatalogType::GooglePhotos);
    EXPECT_THAT(conformanceOfTree(root, true), IsEmpty());
}

} // namespace
} // namespace quor

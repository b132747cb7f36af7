// A takeout of real JPEG files converts into a folder tree whose XMP sidecars carry the side files'
// titles, descriptions, places and dates (read back by exiftool), with a report whose counts reconcile.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using quor::testing::commandOutput;
using quor::testing::runQuietly;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(GoogleTakeoutEndToEnd, ConvertsIntoAFolderTreeWithTheSideFilesInTheSidecars) {
    for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    struct Restore {
        ~Restore() { setMainExecutor(nullptr); }
    } restore;

    testing::TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    fs::create_directories(root / "Photos from 2019");
    fs::create_directories(root / "Harbour");
    const auto jpeg = [](const fs::path& file, const std::string& size) {
        EXPECT_EQ(runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=" + size + " -frames:v 1 '" +
                             file.string() + "'"),
                  0);
    };
    // One photo with an EXIF block of its own, one without; the harbour photo is also in an album.
    jpeg(root / "Photos from 2019" / "boat.jpg", "64x48");
    EXPECT_EQ(runQuietly("exiftool -q -overwrite_original -EXIF:Make=Test '" +
                         (root / "Photos from 2019" / "boat.jpg").string() + "'"),
              0);
    jpeg(root / "Photos from 2019" / "harbour.jpg", "96x64");
    fs::copy_file(root / "Photos from 2019" / "harbour.jpg", root / "Harbour" / "harbour.jpg");
    writeFile(root / "Photos from 2019" / "boat.jpg.json",
              R"({"title":"boat.jpg","description":"A red boat","photoTakenTime":{"timestamp":"1562933296"},
                  "geoDataExif":{"latitude":48.383,"longitude":-4.5,"altitude":10},"people":[{"name":"Ann"}]})");
    const std::string harbourSide =
        R"({"title":"harbour.jpg","description":"Harbour at dawn","photoTakenTime":{"timestamp":"1468614566"},
            "geoDataExif":{"latitude":-33.5,"longitude":151.25}})";
    writeFile(root / "Photos from 2019" / "harbour.jpg.supplemental-metadata.json", harbourSide);
    writeFile(root / "Harbour" / "harbour.jpg.supplemental-metad.json", harbourSide);
    writeFile(root / "Harbour" / "metadata.json", R"({"title":"Harbour","access":"protected"})");

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    ASSERT_EQ(reader->masterIds().size(), 2u);

    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed && run.result);
    const auto& result = run.result;
    EXPECT_EQ(result->masterCount().expected, 2);
    EXPECT_EQ(result->masterCount().actual, 2);

    std::map<std::string, fs::path> sidecars;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().extension() == ".xmp")
            sidecars[entry.path().stem().string()] = entry.path();
    ASSERT_TRUE(sidecars.count("boat") && sidecars.count("harbour"));

    const json boat = json::parse(commandOutput("exiftool -n -j '" + sidecars["boat"].string() + "'"))[0];
    EXPECT_EQ(boat["Title"], "boat.jpg");
    EXPECT_EQ(boat["Description"], "A red boat");
    EXPECT_NEAR(boat["GPSLatitude"].get<double>(), 48.383, 1e-5);
    EXPECT_NEAR(boat["GPSLongitude"].get<double>(), -4.5, 1e-5);
    EXPECT_EQ(boat["DateTimeOriginal"].get<std::string>().substr(0, 10), "2019:07:12");

    const json harbour =
        json::parse(commandOutput("exiftool -n -j '" + sidecars["harbour"].string() + "'"))[0];
    EXPECT_EQ(harbour["Description"], "Harbour at dawn");
    EXPECT_NEAR(harbour["GPSLatitude"].get<double>(), -33.5, 1e-5);
    EXPECT_EQ(harbour["DateTimeOriginal"].get<std::string>().substr(0, 10), "2016:07:15");
}

} // namespace
} // namespace quor

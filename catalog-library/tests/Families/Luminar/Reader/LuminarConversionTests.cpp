// A kit Luminar catalog converts through the coordinator into a folder tree: every master arrives,
// with a sidecar carrying the version's rating.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

#include <unistd.h>

using namespace quor;
using namespace quor::luminar_reader_tests;
namespace fs = std::filesystem;

// Builds a Luminar 4 kit catalog of three photos and the JPEG files it refers to, loads it through
// the reader and exports it into a flat folder tree. Each loop pass makes both the catalog row and
// its file on disk, so the copy of the masters finds what the rows name. The output is then
// searched for sidecars, and exiftool reads two of the ratings back.
TEST(LuminarConversion, AKitCatalogConvertsIntoAFolderTree) {
    if (::access("/usr/bin/exiftool", X_OK) != 0)
        GTEST_SKIP() << "exiftool is not installed";
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    // A local of the test body, so the executor handed to the export lives until the export has
    // finished.
    quor::testing::ScopedMainQueue mainQueue;

    quor::testing::TestFolder folder;
    const fs::path photos = folder.path() / "Photos";
    // The kit takes the photo root without its leading slash: /tmp/x/Photos is passed as
    // tmp/x/Photos.
    KitCatalog kit(folder.path() / "Catalog", LuminarAppVersion::luminar4, photos.string().substr(1), "Trip");
    const auto image = CGImage::blank(64, 48);
    ASSERT_TRUE(image);
    const auto encoded = image->encodedJPEGData(0.8);
    ASSERT_TRUE(encoded);
    struct Photo {
        std::string guid;
        std::int64_t rating;
        std::int64_t marker;
        std::int64_t color;
    };
    const std::vector<Photo> photosToWrite{{"A", 5, 1, 1}, {"B", 2, 2, 3}, {"C", 0, 0, 0}};
    for (const Photo& p : photosToWrite) {
        auto made = lf::image(p.guid, p.guid + ".jpg", kit.pathId);
        made.image.width = 64;
        made.image.height = 48;
        made.user.rating = p.rating;
        made.user.marker = p.marker;
        made.user.color = p.color;
        kit.catalog.addImage(made);
        fs::create_directories(photos / "Trip");
        // The folder and name must match the row added above, Trip plus guid.jpg under the photo
        // root.
        std::ofstream(photos / "Trip" / (p.guid + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(encoded->data()),
                   static_cast<std::streamsize>(encoded->size()));
    }
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);

    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    const auto run = quor::testing::prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_EQ(run.result->masterCount().expected, 3);
    EXPECT_EQ(run.result->masterCount().actual, 3);

    // Keyed by stem: A.xmp is filed under A, while a sidecar called A.jpg.xmp would land under
    // A.jpg and the lookup in read would throw.
    std::map<std::string, fs::path> sidecars;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().extension() == ".xmp")
            sidecars[entry.path().stem().string()] = entry.path();
    ASSERT_EQ(sidecars.size(), 3u);
    // With -n exiftool prints plain numbers, so a rating compares with an integer, and -j gives an
    // array with one object per file, hence the [0].
    const auto read = [&](const std::string& guid) {
        return nlohmann::json::parse(
            quor::testing::commandOutput("exiftool -n -j '" + sidecars.at(guid).string() + "'"))[0];
    };
    EXPECT_EQ(read("A")["Rating"], 5);
    EXPECT_EQ(read("B")["Rating"], 2);
}

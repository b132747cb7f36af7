// The real Lightroom 5 catalog converts into a folder tree in every layout: with its root folders
// pointed at a test folder holding files of the masters' names, every master is copied with an XMP
// sidecar carrying its rating and EXIF; without them, the masters are reported as missing. The
// report's counts reconcile either way, and the catalog is never changed.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TestFolder;
using namespace lightroom_test;

using quor::testing::commandOutput;
using quor::testing::runQuietly;

// What one export left behind. The result stays empty if the export never reported one, so callers
// check it before use. Both maps keep one path per key: two files of one name in different
// subfolders would count once, which is why the tests use distinct names.
struct Conversion {
    std::optional<CatalogCreatorResult> result;
    std::map<std::string, fs::path> copies;   // file name -> copy
    std::map<std::string, fs::path> sidecars; // stem -> sidecar
};

// Runs prepare, then the export, then lists what is on disk under the output folder. Failures are
// recorded with EXPECT because the ASSERT macros return void and cannot be used in a function that
// returns a value.
Conversion convert(const fs::path& catalog, const fs::path& out, FolderLayoutType layout) {
    Conversion conversion;
    // Declared ahead of the reader and the coordinator, so it is destroyed after them.
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;
    auto reader = makeReader(catalog);
    EXPECT_TRUE(reader && reader->Load());
    if (!reader)
        return conversion;
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    bool prepared = false;
    // The error handler drops the exception; a failure shows up as prepared staying false. The
    // flag is read before the queue is drained, so prepare has to finish within subscribe.
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                     [&] { prepared = true; });
    EXPECT_TRUE(prepared);
    bool completed = false;
    coordinator->exportCatalog([&](const CatalogCreatorResult& r) { conversion.result = r; })
        .subscribe([](const CatalogCreationState&) {}, [](std::exception_ptr) {}, [&] { completed = true; });
    // Runs the work waiting on the main queue; completion is checked only after this.
    executor->drain();
    EXPECT_TRUE(completed);
    // Recursive because the layouts may nest folders; the iterator throws if the output folder
    // does not exist, hence its creation above.
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        // A sidecar is filed without its extension, so _MAX3047.xmp is found as _MAX3047, the same
        // stem as its master _MAX3047.jpg.
        if (entry.path().extension() == ".xmp")
            conversion.sidecars[entry.path().stem().string()] = entry.path();
        else
            conversion.copies[entry.path().filename().string()] = entry.path();
    }
    return conversion;
}

TEST(LightroomEndToEnd, ConvertsTheRealCatalogIntoAFolderTreeInEveryLayout) {
    for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    imaging::initializeImagingLibraries();
    setLocalizationTable({});

    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
    // The roots of the Mac the catalog was made on, pointed at folders of this test.
    const fs::path pictures = folder.path() / "Pictures" / "2013";
    const fs::path exports = folder.path() / "fb_vaasa";
    {
        // The inner block ends the Database object before the snapshot is taken, so these edits to
        // the copied catalog belong to the state later compared against.
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
        // This image is the one whose sidecar, _MAX3047, is later expected to carry the rating 3.
        db.execute("UPDATE Adobe_images SET rating = 3 WHERE id_local = 63");
    }
    fs::create_directories(pictures / "12-01 (MO) Pre-party Phoelix");
    fs::create_directories(exports);
    // All four files receive the same small JPEG test picture, the .NEF ones included. They hold
    // no camera data, so the ISO and Model found later in a sidecar must come from the catalog.
    const std::vector<fs::path> files{pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                                      pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                                      exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"};
    for (const auto& file : files)
        ASSERT_EQ(
            runQuietly(
                "ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48 -frames:v 1 -f image2 -c:v mjpeg '" +
                file.string() + "'"),
            0);
    // Taken before the first export, so everything a conversion adds or touches shows up against
    // it.
    const auto before = snapshotFolder(folder.path());
    const auto timesBefore = modificationTimes(folder.path());

    for (const auto layout :
         {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
          FolderLayoutType::ProjectYearMonth, FolderLayoutType::ProjectYearMonthDay,
          FolderLayoutType::Project, FolderLayoutType::YearYearMonthDay}) {
        SCOPED_TRACE(static_cast<int>(layout));
        // Each layout gets its own folder, named after its enum number, so no run counts the files
        // of another.
        const fs::path out = folder.path() / ("out" + std::to_string(static_cast<int>(layout)));
        const auto conversion = convert(catalog, out, layout);
        ASSERT_TRUE(conversion.result);
        EXPECT_EQ(conversion.result->masterCount().expected, 4);
        EXPECT_EQ(conversion.result->masterCount().actual, 4);
        EXPECT_EQ(conversion.result->versionCount().expected, 4);
        EXPECT_EQ(conversion.copies.size(), 4u);
        // Must hold before the lookups below, since at() throws for a missing stem.
        ASSERT_EQ(conversion.sidecars.size(), 4u);
        for (const auto& [name, copy] : conversion.copies)
            EXPECT_TRUE(conversion.sidecars.count(copy.stem().string())) << name;

        // With -j exiftool prints an array with one object per file, hence the [0]; -n keeps
        // values as plain numbers, so the rating compares with 3.
        const json rated = json::parse(
            commandOutput("exiftool -n -j '" + conversion.sidecars.at("_MAX3047").string() + "'"))[0];
        EXPECT_EQ(rated["Rating"], 3);
        const json raw = json::parse(
            commandOutput("exiftool -n -j '" + conversion.sidecars.at("_MAX7667").string() + "'"))[0];
        EXPECT_EQ(raw["ISO"], 1600);
        EXPECT_TRUE(raw.contains("Model"));
        if (layout == FolderLayoutType::YearMonth) {
            // Filed by capture date: the raw files were taken in December 2013.
            EXPECT_NE(conversion.copies.at("_MAX7667.NEF").string().find("2013"), std::string::npos);
        }
    }
    const auto after = snapshotFolder(folder.path());
    EXPECT_EQ(after.at("Catalog.lrcat"), before.at("Catalog.lrcat"));
    // Catches a file rewritten with the same bytes, which comparing contents would miss.
    EXPECT_EQ(changedTimes(timesBefore, modificationTimes(folder.path())), std::vector<std::string>{});
    for (const auto& [name, bytes] : after) {
        // New names are allowed only under the output folders; a leftover journal or lock file
        // next to the catalog would fail here.
        if (!name.starts_with("out")) {
            EXPECT_TRUE(before.count(name)) << name << " appeared beside the catalog";
        }
    }
}

TEST(LightroomEndToEnd, MastersThatAreNotThereAreReported) {
    // Has to exist before the conversion and lives until the test ends. The catalog keeps its own
    // root folders here, since nothing points them at the test folder.
    const quor::testing::MacMastersAbsent macMastersAbsent;
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
    const auto conversion = convert(catalog, folder.path() / "out", FolderLayoutType::Flat);
    ASSERT_TRUE(conversion.result);
    EXPECT_EQ(conversion.result->masterCount().expected, 4);
    // Missing masters do not stop the export: it still completes and returns a result, with four
    // expected and none copied.
    EXPECT_EQ(conversion.result->masterCount().actual, 0);
    EXPECT_TRUE(conversion.copies.empty());
    // A lower bound with room for one issue per missing master; further issues do not fail the
    // test.
    EXPECT_GE(conversion.result->issuesCount(), 4);
}

} // namespace
} // namespace quor

// Copies of the real 13.0 and 10.15.7 libraries, their managed masters replaced by placeholder files,
// converted through the coordinator as the conversion screen runs it: into a folder tree, and into a
// Lightroom Classic catalog that our Lightroom reader reads back with the same masters, versions,
// keywords and capture dates. The referenced master under /Users/rhet is absent and reported so; the
// libraries' database files keep their bytes and modification times.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/tests/Families/NewApplePhotos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

using namespace quor;
using namespace quor::testing;
using namespace quor::lightroom_test;
namespace fs = std::filesystem;

namespace {

struct Library {
    const char* name;
    std::size_t placed; // managed masters with a placeholder
};

class PhotosEndToEnd : public ::testing::TestWithParam<Library> {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        library = copyRealPhotosLibrary(folder, GetParam().name);
        reader = loadPhotosReader(library);
        ASSERT_TRUE(reader);
        for (const auto& master : reader->masters(nullptr)) {
            const fs::path file = *master->masterPath();
            if (file.string().find(library.string()) != 0)
                continue; // a referenced file of the machine the library was made on
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "placeholder of " << master->uuid();
            ++placed;
        }
        databaseBefore = snapshotFolder(library / "database");
        timesBefore = modificationTimes(library / "database");
    }

    void expectSourceUnchanged() {
        EXPECT_EQ(snapshotFolder(library / "database"), databaseBefore);
        EXPECT_EQ(changedTimes(timesBefore, modificationTimes(library / "database")),
                  std::vector<std::string>{});
    }

    TestFolder folder;
    fs::path library;
    std::shared_ptr<NewApplePhotosCatalogHelper> reader;
    std::size_t placed = 0;
    std::map<std::string, std::string> databaseBefore;
    std::map<std::string, std::int64_t> timesBefore;
};

TEST_P(PhotosEndToEnd, ConvertsIntoAFolderTreeInEveryLayout) {
    EXPECT_EQ(placed, GetParam().placed);
    for (const auto layout : {FolderLayoutType::YearMonth, FolderLayoutType::Flat}) {
        ScopedMainQueue mainQueue;
        const auto out = folder.path() / ("tree" + std::to_string(static_cast<int>(layout)));
        fs::create_directories(out);
        auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
        auto creator = FoldersCatalogCreator::make(options);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.prepared) << run.failure;
        ASSERT_TRUE(run.completed) << run.failure;
        ASSERT_TRUE(run.result);
        std::size_t written = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out))
            written += entry.is_regular_file() &&
                       entry.path().string().find(library.string()) == std::string::npos &&
                       entry.path().extension() != ".xmp" && entry.path().extension() != ".csv" &&
                       entry.path().extension() != ".json" && entry.path().extension() != ".txt";
        EXPECT_GE(written, placed);
    }
    expectSourceUnchanged();
}

TEST_P(PhotosEndToEnd, ConvertsIntoALightroomCatalogThatReadsBack) {
    ScopedMainQueue mainQueue;
    // Whole seconds: the catalog keeps no more. Photos names its managed files by uuid, the catalog by
    // their original names, so the dates are compared as a list.
    const auto seconds = [](const std::optional<Date>& date) {
        return date ? static_cast<std::int64_t>(std::floor(date->timeIntervalSinceReferenceDate())) : -1;
    };
    std::multiset<std::int64_t> captureDates;
    std::set<std::string> keywordNames;
    for (const auto& version : reader->versions(nullptr)) {
        captureDates.insert(seconds(version->captureDate()));
        if (const auto keywords = reader->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNames.insert(keyword.name().value_or(""));
    }
    const auto out = folder.path() / "lightroom";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    // Masters whose files are absent are carried over as references to where they were.
    EXPECT_EQ(back->masters(nullptr).size(), reader->masters(nullptr).size());
    const auto versions = back->versions(nullptr);
    EXPECT_EQ(versions.size(), reader->versions(nullptr).size());
    std::set<std::string> keywordNamesBack;
    std::multiset<std::int64_t> datesBack;
    for (const auto& version : versions) {
        datesBack.insert(seconds(version->captureDate()));
        if (const auto keywords = back->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNamesBack.insert(keyword.name().value_or(""));
    }
    EXPECT_EQ(datesBack, captureDates);
    EXPECT_EQ(captureDates.count(-1), 0u);
    // The catalog also lists the parents of a keyword it assigns.
    EXPECT_FALSE(keywordNames.empty());
    EXPECT_TRUE(std::includes(keywordNamesBack.begin(), keywordNamesBack.end(), keywordNames.begin(),
                              keywordNames.end()));
    back.reset();
    expectSourceUnchanged();
}

INSTANTIATE_TEST_SUITE_P(RealLibraries, PhotosEndToEnd,
                         ::testing::Values(Library{"Test-13.0.0", 12}, Library{"Test-10.15.7", 23}),
                         [](const auto& info) { return std::string(info.param.name).substr(5, 2); });

} // namespace

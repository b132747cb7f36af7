// A copy of the real iPhoto library renamed ".aplibrary", placeholder files laid at its masters'
// paths, converted through the coordinator as the conversion screen runs it: into a folder tree, and
// into a Lightroom Classic catalog that our Lightroom reader reads back with the same masters,
// versions, flags and the crop of the edited version. The package keeps its bytes and times.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

class ApertureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        package = aperture_test::copyRealLibrary(folder.path());
        reader =
            aperture_test::makeReader(package, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        ASSERT_TRUE(reader && reader->Load());
        for (const auto& master : reader->masters(nullptr)) {
            const fs::path file = *master->masterPath();
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "placeholder of " << master->uuid();
        }
        before = aperture_test::packagePicture(package);
    }

    TestFolder folder;
    fs::path package;
    std::shared_ptr<ApertureCatalogHelper> reader;
    std::map<std::string, std::string> before;
};

TEST_F(ApertureEndToEnd, ConvertsIntoAFolderTree) {
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
    auto creator = FoldersCatalogCreator::make(options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 13);
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            written.push_back(fs::relative(entry.path(), out).string());
    EXPECT_GE(written.size(), 13u) << ::testing::PrintToString(written);
    coordinator.reset();
    creator.reset();
    EXPECT_EQ(aperture_test::packagePicture(package), before);
}

TEST_F(ApertureEndToEnd, ConvertsIntoALightroomCatalogThatReadsBack) {
    ScopedMainQueue mainQueue;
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
    EXPECT_EQ(run.result->masterCount().expected, 13);
    EXPECT_EQ(run.result->versionCount().expected, 13);
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    auto back = lightroom_test::makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(nullptr).size(), 13u);
    const auto versions = back->versions(nullptr);
    EXPECT_EQ(versions.size(), 13u);
    std::size_t picked = 0;
    std::size_t cropped = 0;
    for (const auto& version : versions) {
        if (const auto flags = std::dynamic_pointer_cast<HasFlags>(version))
            picked += flags->flagStatus() == PhotoStatusFlag::picked ? 1 : 0;
        if (const auto stack = version->adjustments())
            cropped += stack->cropAdjustment() && stack->cropAdjustment()->hasActiveAdjustments() ? 1 : 0;
    }
    EXPECT_EQ(picked, 1u) << "the wedding version";
    EXPECT_EQ(cropped, 1u) << "the wedding version's crop";
    back.reset();
    EXPECT_EQ(aperture_test::packagePicture(package), before);
}

} // namespace

// What a takeout's summary counts as albums is what a writer makes of it: the 2022 takeout converted
// into a Lightroom Classic catalog has one top-level collection per album of the summary, and its year
// folders are no collections.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ConversionDump.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Two independent counts meet here: the reader's own albums and summary, taken before the export,
// and the rows read back from the finished catalog's collection table. The names must match as
// well as the number, so a year folder turned into a collection fails the test even if an album
// went missing at the same time.
TEST(GoogleTakeoutSummary, AlbumsCountedAreTheCollectionsALightroomCatalogGets) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    // Stays alive to the end of the test, because the executor below is a reference into it.
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    testing::TemporaryFolder folder;
    const auto takeout = quor::testing::rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const auto info = reader->getInfo();
    // A set, so two albums sharing a name would collapse into one and make the count check below
    // fail.
    std::set<std::string> albumNames;
    for (const auto& album : std::dynamic_pointer_cast<HasAlbums>(reader)->albums())
        albumNames.insert(album->name());
    EXPECT_EQ(static_cast<std::int64_t>(albumNames.size()), info.albumCount);

    // A sibling of "src", so nothing exported lands in the tree being read.
    const fs::path out = folder.makeDirectory("out");
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.completed) << run.failure;
    // Copied out first, since the creator is null after the resets below.
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    // The writer's own collections sit in its set; the source's albums are the top-level collections.
    auto catalog = quor::testing::readCatalog(converted);
    const auto* collections = catalog.table("AgLibraryCollection");
    ASSERT_TRUE(collections);
    const auto name = collections->column("name");
    const auto parent = collections->column("parent");
    const auto systemOnly = collections->column("systemOnly");
    const auto kind = collections->column("creationId");
    // The column positions are dereferenced for each row, so a missing column has to stop the test
    // here.
    ASSERT_TRUE(name && parent && systemOnly && kind);
    std::set<std::string> topLevel;
    for (const auto& row : collections->rows) {
        // The flag may be stored as a real or an integer: 1.0 and 1 both mark a system row, while
        // 0, null or text does not.
        const auto* flag = std::get_if<double>(&row[*systemOnly].storage());
        const auto* integer = std::get_if<std::int64_t>(&row[*systemOnly].storage());
        const bool system = (flag && *flag != 0) || (integer && *integer != 0);
        const auto* creation = std::get_if<std::string>(&row[*kind].storage());
        const bool collection = creation && *creation == "com.adobe.ag.library.collection";
        // The name is taken as text only for rows that pass; std::get throws if such a row holds
        // another type.
        if (row[*parent].isNull() && collection && !system)
            topLevel.insert(std::get<std::string>(row[*name].storage()));
    }
    EXPECT_EQ(topLevel, albumNames);
    // The fixed number keeps the comparisons above from passing on nothing: with no albums and no
    // collections, 0 equals 0 and both sets are empty.
    EXPECT_EQ(info.albumCount, 3);
}

} // namespace
} // namespace quor

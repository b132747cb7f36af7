// A phone's HEIC carries its capture date as a wall clock with its fraction and offset. Converted from a
// folder into each database writer that takes a folder, the catalog it writes reads back with the wall
// clock exiftool reads from the file: the date is not lost, nor shifted by the offset or by this machine's
// time zone.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ExiftoolDates.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::ExportRun;
using testing::ScopedMainQueue;
using testing::TemporaryFolder;

struct Writer {
    std::string name;
    std::function<std::shared_ptr<DatabaseDestinationCreator>(CatalogCreatorOptions& options)> make;
    std::function<CatalogCreatorOptions(const fs::path& out)> options;
};

std::vector<Writer> writers() {
    return {
        {"Lightroom", [](CatalogCreatorOptions& o) { return LightroomCatalogCreator::create(&o); },
         [](const fs::path& out) {
             return LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
         }},
        {"Photos", [](CatalogCreatorOptions& o) { return NewApplePhotosCatalogCreator::create(&o); },
         [](const fs::path& out) {
             return NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
         }},
        {"Capture One", [](CatalogCreatorOptions& o) { return CaptureOneCatalogCreator::create(&o); },
         [](const fs::path& out) {
             return CaptureOneCatalogCreatorOptions::make("Converted", CaptureOneLibraryVersion::v16,
                                                          out.string());
         }},
    };
}

TEST(CaptureDatesThroughTheWriters, APhonesHEICKeepsTheInstantExiftoolReadsInEveryWrittenCatalog) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TemporaryFolder folder;
    const fs::path photos = folder.makeDirectory("Phone");
    const fs::path phone = photos / "IMG_5195.HEIC";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "phone-dates.heic", phone);
    const auto oracle = nlohmann::json::parse(
        testing::commandOutput("exiftool -j -SubSecDateTimeOriginal '" + phone.string() + "'"))[0];
    ASSERT_TRUE(oracle.contains("SubSecDateTimeOriginal")) << oracle.dump();
    const auto [instant, offset] =
        testing::exiftoolInstant(oracle["SubSecDateTimeOriginal"].get<std::string>());

    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        auto source = CatalogHelperFactory::getCatalogHelper(photos.string(), {});
        ASSERT_TRUE(source && source->Load());
        auto options = writer.options(folder.makeDirectory("out-" + writer.name));
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        auto creator = writer.make(options);
        ASSERT_TRUE(creator);
        ExportRun run;
        {
            ScopedMainQueue mainQueue;
            auto coordinator = ConversionCoordinator::make(source, creator);
            run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
        }
        ASSERT_TRUE(run.completed) << run.failure;
        ASSERT_TRUE(creator->openableURL());

        auto written = CatalogHelperFactory::getCatalogHelper(creator->openableURL()->string(), {});
        ASSERT_TRUE(written && written->Load());
        auto* versions = dynamic_cast<HasVersions*>(written.get());
        ASSERT_TRUE(versions);
        const auto all = versions->versions(CancellationRef());
        ASSERT_EQ(all.size(), 1u);
        const auto date = all.front()->captureDate();
        ASSERT_TRUE(date);
        // The capture date is the photographer's wall clock, the instant at the file's offset, to its
        // second: Lightroom and Photos keep whole seconds as their catalogs do (the fraction goes),
        // Capture One the milliseconds. (A folder converts into no Luminar catalog.)
        EXPECT_EQ(std::floor(date->timeIntervalSince1970()), std::floor(instant + offset))
            << "read back " << date->timeIntervalSince1970() << ", exiftool " << instant << " (offset "
            << offset << " s)";
    }
}

} // namespace
} // namespace quor

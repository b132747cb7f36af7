// A takeout's video in a Luminar catalog, which has no rows of videos and keeps them only as the files
// in its Videos folder: copied when copying is on; with copying off, not carried, named in the report
// with the reason and what would carry it, and counted lost, so that the counts add up.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Both outcomes hang on this exact text, because objectsOf compares whole strings. If the message
// were reworded, the referencing runs would find no object, and the copying runs would go on
// passing while checking nothing.
constexpr const char* kNotCarried =
    "Luminar keeps videos only as files in its Videos folder; turn on copying to carry it";

// The report's objects filed under a text, in order.
std::vector<std::string> objectsOf(const CatalogCreatorResult& result, const std::string& text) {
    std::vector<std::string> names;
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& [sub, objects] : *issues)
            if (sub.text() == text)
                for (const auto& object : objects)
                    names.push_back(object.name());
    return names;
}

// The files below a folder, by name.
std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                names.push_back(entry.path().filename().string());
    return names;
}

// Four conversions of one takeout: two app versions, each with copying off and on. The source is
// loaded anew for each, so no conversion starts from a helper that an earlier one has used.
TEST(LuminarVideos, ATakeoutsVideoIsCopiedOrNamedWithWhyItIsNotCarried) {
    setLocalizationTable({});
    TestFolder folder;
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    for (const auto version : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
        for (const bool copying : {false, true}) {
            SCOPED_TRACE(std::string(version == LuminarAppVersion::luminar4 ? "Luminar 4" : "Luminar AI") +
                         (copying ? ", copying" : ", referencing"));
            auto source = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
            ASSERT_TRUE(source && source->Load());
            // The version's number and -c or -r give each of the four runs a folder of its own. A
            // video left by a copying run would otherwise be found by the referencing run, which
            // expects none.
            const fs::path out = folder.path() / ("out-" + std::to_string(static_cast<int>(version)) +
                                                  (copying ? "-c" : "-r"));
            fs::create_directories(out);
            auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
            LuminarCatalogCreatorOptions::setAppVersion(options, version);
            options.ignoreVideos = false;
            options.adjustDevelopSettingsUsingML = false;
            options.copyReferencedMasterFiles = copying;
            // The predicate is asked about the very options the run uses, so the counts below also
            // show that its answer comes true: one video arrived for true, one lost for false.
            EXPECT_EQ(master_file_fate::carriesReferencedVideo(options), copying);
            const auto creator = LuminarCatalogCreator::create(&options);
            ASSERT_TRUE(creator);
            ExportRun run;
            {
                ScopedMainQueue mainQueue;
                auto coordinator = ConversionCoordinator::make(source, creator);
                run = prepareAndExport(*coordinator, *mainQueue.executor);
            }
            ASSERT_TRUE(run.completed && run.result) << run.failure;
            const auto& result = *run.result;
            const auto& videos = result.videoCount();
            EXPECT_EQ(videos.expected, 1);
            EXPECT_TRUE(videos.reconciles()) << result.csvReport();
            // The same rule seen from the reader's side: counts that add up must not put a
            // mismatch line into the report.
            EXPECT_EQ(result.csvReport().find("Count mismatch"), std::string::npos) << result.csvReport();
            const auto videoFiles = filesBelow(*creator->videoFolderURL());
            if (copying) {
                EXPECT_EQ(videos.actual, 1);
                EXPECT_TRUE(objectsOf(result, kNotCarried).empty());
                EXPECT_EQ(videoFiles, std::vector<std::string>{"Jellyfish.mov"});
            } else {
                EXPECT_EQ(videos.lost, 1);
                EXPECT_EQ(objectsOf(result, kNotCarried), std::vector<std::string>{"Jellyfish.mov"})
                    << result.csvReport();
                EXPECT_TRUE(videoFiles.empty());
            }
        }
    }
}

} // namespace
} // namespace quor

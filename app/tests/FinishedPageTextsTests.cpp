// What a finished run tells the user, for real conversions of the 2022 takeout that met failures:
// the finished page (headline, summary, the issue list's rows and their entries) and the two reports
// (conversion.log.csv as the run writes it, and the result's own). Every failure says what failed, by
// the name the user knows it by; no step of a writer is named, by its own name or by a class name; and
// the number of issues the page announces is the number of entries its rows count and list.

#include "app/src/UI/Conversion/FinishedSummary.h"
#include "app/src/UI/Conversion/RunReport.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// The finished page's lines, as the page composes them.
std::vector<std::string> pageLines(const CatalogCreatorResult& result) {
    std::vector<std::string> lines{finishedHeadline(&result)};
    const FinishedSummary summary = composeFinishedSummary(result);
    lines.push_back(summary.written);
    lines.insert(lines.end(), summary.losses.begin(), summary.losses.end());
    for (const auto category : result.issueCategories()) {
        lines.push_back(catalog_creator_issue_category::localizedName(category));
        for (const auto& line : result.summaryLines(category, false))
            lines.push_back(line);
        if (!isCountedIssueCategory(category))
            continue;
        lines.push_back(std::to_string(result.issueCounts(category).second));
        for (const auto& line : issueEntryLines(result, category, 200))
            lines.push_back(line);
    }
    return lines;
}

// Every name a step of the writer goes by: the task's own name each failure keeps, and any text
// shaped like one of our class names.
std::vector<std::string> internalNamesIn(const std::string& text, const CatalogCreatorResult& result) {
    std::vector<std::string> found;
    if (const auto* failures = result.issues(CatalogCreatorIssueCategory::taskError))
        for (const auto& [sub, objects] : *failures)
            for (const auto& object : objects)
                if (!object.name().empty() && text.find(object.name()) != std::string::npos)
                    found.push_back(object.name());
    static const std::regex className("\\b(([A-Z][a-z0-9]+){1,}[A-Z][A-Za-z0-9]*Task|(CaptureOne|"
                                      "NewApplePhotos|Luminar|FileManager|FileKit|"
                                      "Folders|LR)[A-Z][A-Za-z0-9]+)\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), className); it != std::sregex_iterator();
         ++it)
        found.push_back(it->str());
    return found;
}

struct Finished {
    CatalogCreatorResult result;
    std::vector<std::string> page;
    std::vector<std::string> reports;
};

class FinishedPageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        takeout = testing::rebuildTakeoutTree(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" /
                                                  "osxphotos-takeout-2022",
                                              folder.path() / "src");
        ASSERT_FALSE(takeout.empty());
    }

    // The takeout converted by `creator`, with what its page and reports say.
    Finished convert(const std::shared_ptr<CatalogCreator>& creator) {
        auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
        EXPECT_TRUE(reader && reader->Load());
        auto coordinator = ConversionCoordinator::make(reader, creator);
        testing::ScopedMainQueue main;
        const auto run = testing::prepareAndExport(*coordinator, *main.executor);
        EXPECT_TRUE(run.completed) << run.failure;
        Finished finished{
            run.result.value_or(CatalogCreatorResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off)),
            {},
            {}};
        finished.page = pageLines(finished.result);
        finished.reports = {composeRunReport(&coordinator->source(), finished.result),
                            finished.result.csvReport(CatalogCreatorResult::reportCategories())};
        return finished;
    }

    // A copy of a template with `sql` run on it (triggers that refuse some rows).
    fs::path changedCopy(const fs::path& from, const fs::path& to, const std::string& database,
                         const std::string& sql) {
        if (fs::is_directory(from)) {
            fs::create_directories(to);
            fs::copy(from, to, fs::copy_options::recursive);
        } else {
            fs::copy_file(from, to);
        }
        Database db(database.empty() ? to : to / database);
        db.executeScript(sql);
        return to;
    }

    static void expectTheUsersWords(const Finished& finished) {
        for (const auto& text : finished.page)
            EXPECT_EQ(internalNamesIn(text, finished.result), std::vector<std::string>{}) << text;
        for (const auto& text : finished.reports)
            EXPECT_EQ(internalNamesIn(text, finished.result), std::vector<std::string>{}) << text;
        // One count: announced, the rows' numbers, and the entries they list.
        const auto announced = countedIssues(finished.result);
        std::int64_t rows = 0;
        std::int64_t entries = 0;
        for (const auto category : finished.result.issueCategories()) {
            if (!isCountedIssueCategory(category))
                continue;
            rows += static_cast<std::int64_t>(finished.result.issueCounts(category).second);
            entries += static_cast<std::int64_t>(issueEntryLines(finished.result, category, 100000).size());
        }
        EXPECT_EQ(rows, announced);
        EXPECT_EQ(entries, announced);
        const auto said =
            std::to_string(announced) + (announced == 1 ? " issue recorded" : " issues recorded");
        EXPECT_EQ(announced > 0, std::any_of(finished.page.begin(), finished.page.end(),
                                             [&](const auto& line) { return line.starts_with(said); }))
            << said;
    }
    static bool listed(const Finished& finished, const std::string& line) {
        return std::find(finished.page.begin(), finished.page.end(), line) != finished.page.end();
    }

    TemporaryFolder folder;
    fs::path takeout;
};

} // namespace

// The catalog refuses the writer's own smart album and one photo: each is said by its name, and the
// takeout's album folders, which the takeout also lists as organisation folders, are written once.
TEST_F(FinishedPageTexts, CaptureOneFailuresSayWhatFailed) {
    const auto base = Bundle::main().url("COCatalogBase16.cocatalog", "template", "Assets/COCatalogBase16");
    ASSERT_TRUE(base);
    auto options = CaptureOneCatalogCreatorOptions::make("Converted", CaptureOneLibraryVersion::v16,
                                                         (folder.path() / "out").string());
    auto& captureOne = const_cast<CaptureOneCatalogCreatorOptions&>(
        *options.familyOptions<CaptureOneCatalogCreatorOptions>());
    captureOne.databaseTemplateUrl = changedCopy(
        *base, folder.path() / "Refusing.cocatalog", "COCatalogBase16.cocatalogdb",
        "CREATE TRIGGER refuseLossy BEFORE INSERT ON ZCOLLECTION WHEN NEW.ZNAME = 'Lossy Conversion' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
        "CREATE TRIGGER refuseTulips BEFORE INSERT ON ZIMAGE WHEN NEW.ZIMAGEFILENAME = 'Tulips.jpg' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    captureOne.databaseTemplateName = "COCatalogBase16";
    const auto finished = convert(CaptureOneCatalogCreator::create(&options));
    expectTheUsersWords(finished);
    EXPECT_TRUE(listed(finished, "The album 'Lossy Conversion' could not be written: the catalog refused one "
                                 "of its rows (refused by the test), so nothing of it was kept"));
    EXPECT_TRUE(listed(finished,
                       "The photo 'Tulips.jpg' could not be written: the catalog refused one of its "
                       "rows (refused by the test), so nothing of it was kept"));
    EXPECT_EQ(finished.result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 2u)
        << finished.reports.back();
}

// Photos that no preview could be made of are named as the user knows them, never by the uuid names
// of the library's files.
TEST_F(FinishedPageTexts, PhotosPreviewFailuresNameThePhotos) {
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", (folder.path() / "out").string());
    const auto finished = convert(NewApplePhotosCatalogCreator::create(&options));
    expectTheUsersWords(finished);
    EXPECT_TRUE(listed(finished, "No preview of 'IMG_4547.jpg' could be written: no picture could be made of "
                                 "it, so a placeholder stands in until Photos makes one"));
    static const std::regex uuid(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    for (const auto& text : finished.page)
        EXPECT_FALSE(std::regex_search(text, uuid)) << text;
    for (const auto& text : finished.reports)
        EXPECT_FALSE(std::regex_search(text, uuid)) << text;
}

TEST_F(FinishedPageTexts, LightroomFailuresSayWhatFailed) {
    const auto base = Bundle::main().url("EmptyCatalogBase", "lrcat.template", "Assets/EmptyCatalogBase/v10");
    ASSERT_TRUE(base);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10,
                                                        (folder.path() / "out").string());
    auto& lightroom =
        const_cast<LightroomCatalogCreatorOptions&>(*options.familyOptions<LightroomCatalogCreatorOptions>());
    const auto refusing = folder.path() / "templates" / "Refusing.lrcat.template";
    fs::create_directories(refusing.parent_path());
    lightroom.databaseTemplateUrl = changedCopy(
        *base, refusing, "",
        "CREATE TRIGGER refuseAdelaide BEFORE INSERT ON AgLibraryCollection WHEN NEW.name = 'Adelaide' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    const auto finished = convert(LightroomCatalogCreator::create(&options));
    expectTheUsersWords(finished);
    const auto failures = issueEntryLines(finished.result, CatalogCreatorIssueCategory::taskError, 100);
    ASSERT_EQ(failures.size(), 1u) << finished.reports.back();
    EXPECT_TRUE(failures[0].starts_with("The album 'Adelaide' could not be written: ")) << failures[0];
    EXPECT_NE(failures[0].find("refused by the test"), std::string::npos) << failures[0];
}

} // namespace quor

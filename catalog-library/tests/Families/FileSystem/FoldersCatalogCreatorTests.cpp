/*
 * Checks how a folder export's options turn into a creator, its root paths, the folder names for
 * each photo and a progress scale. Most tests build options with the short form, hand them to the
 * creator's make() and compare the resulting paths as text. The folder names and progress ranges
 * come from free functions and are checked without a creator. Names that may be localized are
 * asked from the same functions the creator is compared with, so the expectations don't spell them
 * out.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Another writer's options: no folder part, referenced masters copied.
CatalogCreatorOptions otherOptions() {
    CatalogCreatorOptions options(CatalogType::Lightroom, "x", "/tmp");
    // This switch is on here and off in the folder options; size() is checked with both.
    options.copyReferencedMasterFiles = true;
    return options;
}

// A local date at noon, so that no time zone moves it to another day.
Date localNoon(int year, int month, int day) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 4 July 2021 is stored as 121, 6, 4.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies on that day; a fixed 0
    // could shift a summer noon by an hour.
    local.tm_isdst = -1;
    return Date::since1970(static_cast<double>(std::mktime(&local)));
}

// Puts an empty localization table in place before each test, so a table set earlier in the same
// process can't change the names compared here.
class FoldersCreator : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }
};

TEST_F(FoldersCreator, isMadeOnlyFromFolderOptions) {
    EXPECT_EQ(FoldersCatalogCreator::make(otherOptions()), nullptr);
    auto options = FoldersCatalogCreatorOptions::make("Export", "/out", FolderLayoutType::YearMonth);
    // The short form's starting values, written out: only the name, the folder and the layout are given.
    EXPECT_EQ(options.catalogType, CatalogType::FileSystem);
    EXPECT_EQ(options.outputName, "Export");
    EXPECT_EQ(options.outputFolderPath, "/out");
    EXPECT_EQ(options.outputUUID, std::nullopt);
    EXPECT_EQ(options.folderLayout, FolderLayoutType::YearMonth);
    EXPECT_EQ(options.previewImportType, PreviewImportType::Never);
    EXPECT_EQ(options.previewImportQuality, PreviewImportQuality::FullSizeOnly);
    EXPECT_EQ(options.previewFileNameSuffix, "");
    EXPECT_FALSE(options.applyPreviewSuffixToVersionName);
    EXPECT_FALSE(options.copyReferencedMasterFiles);
    EXPECT_FALSE(options.exportSidecarXMP);
    EXPECT_FALSE(options.ignoreVideos);
    EXPECT_FALSE(options.adjustDevelopSettingsUsingML);
    // Must stop the test on null, because the next check dereferences the pointer.
    ASSERT_NE(options.familyOptions<FoldersCatalogCreatorOptions>(), nullptr);
    EXPECT_TRUE(
        options.familyOptions<FoldersCatalogCreatorOptions>()->separateImageAndVideoMasterHierarchies);
    EXPECT_FALSE(options.embedMediaInLibrary());
    EXPECT_TRUE(options.acceptsSourceType(CatalogType::FileSystem));
    EXPECT_TRUE(options.acceptsSourceType(CatalogType::Lightroom));

    // A folder export never uses the adjustment models, whatever the options say.
    options.adjustDevelopSettingsUsingML = true;
    auto creator = FoldersCatalogCreator::make(options);
    ASSERT_TRUE(creator);
    // Holds before prepare() has been called; calling it afterwards must still not throw.
    EXPECT_TRUE(creator->isPrepared());
    EXPECT_NO_THROW(creator->prepare());
    EXPECT_FALSE(creator->options().adjustDevelopSettingsUsingML);
    EXPECT_EQ(creator->options().outputName, "Export");
    EXPECT_EQ(creator->openableURL(), fs::path("/out/Export") / foldersMastersFolderName());
    bool ran = false;
    // The flag is read right after the call, so the completion has to run before runCompletion
    // returns.
    creator->runCompletion([&] { ran = true; });
    EXPECT_TRUE(ran);
    // With the same counts 3 and 4, the folder options give 1 and the other writer's options give
    // 3 + 4 = 7.
    EXPECT_EQ(FoldersCatalogCreator::size(options, 3, 4), 1);
    EXPECT_EQ(FoldersCatalogCreator::size(otherOptions(), 3, 4), 7);
}

TEST_F(FoldersCreator, kindRootsAndTheSharedVideoRoot) {
    auto options = FoldersCatalogCreatorOptions::make("Export", "/out", FolderLayoutType::Flat);
    auto separate = FoldersCatalogCreator::make(options);
    EXPECT_EQ(separate->mastersFolderPath(), fs::path("/out/Export") / foldersMastersFolderName());
    EXPECT_EQ(separate->previewsFolderPath(), fs::path("/out/Export") / foldersPreviewsFolderName());
    EXPECT_EQ(separate->videosFolderPath(), fs::path("/out/Export") / foldersVideosFolderName());
    // The pointer leads into options itself, so the change reaches the next make().
    options.familyOptions<FoldersCatalogCreatorOptions>()->separateImageAndVideoMasterHierarchies = false;
    auto shared = FoldersCatalogCreator::make(options);
    EXPECT_EQ(shared->videosFolderPath(), shared->mastersFolderPath());
    // A hostile output name stays one component of the output folder.
    auto hostile = FoldersCatalogCreator::make(
        FoldersCatalogCreatorOptions::make("../../etc", "/out", FolderLayoutType::Flat));
    // The comparison is lexical: a plain join would give /out/../../etc, whose parent is
    // /out/../.. and not /out.
    EXPECT_EQ(hostile->rootFolderPath().parent_path(), fs::path("/out"));
}

TEST_F(FoldersCreator, layoutComponents) {
    const Date july4 = localNoon(2021, 7, 4);
    // A one-digit month and day show the padding: separate folders read "1" and "4", the combined
    // one "2021-01-04".
    const Date jan4 = localNoon(2021, 1, 4);
    using L = FolderLayoutType;
    struct Case {
        L layout;
        std::optional<Date> date;
        std::optional<std::string> project;
        std::vector<std::string> expected;
    };
    const std::string untitled = untitledProjectName();
    const std::vector<Case> cases = {
        {L::Flat, july4, std::string("Trip"), {}},
        {L::YearMonth, july4, std::nullopt, {"2021", "7"}},
        {L::YearMonthDay, jan4, std::nullopt, {"2021", "1", "4"}},
        {L::YearYearMonthDay, jan4, std::nullopt, {"2021", "2021-01-04"}},
        {L::ProjectYearMonthDay, july4, std::string("Trip"), {"Trip", "2021", "7", "4"}},
        {L::ProjectYearMonth, july4, std::nullopt, {"2021", "7"}},
        {L::ProjectYearMonth, std::nullopt, std::string("Trip"), {"Trip", "???"}},
        {L::YearMonthDay, std::nullopt, std::nullopt, {"???"}},
        {L::Project, july4, std::nullopt, {untitled}},
        {L::Project, std::nullopt, std::string("Trip"), {"Trip"}},
        {L::Project, july4, std::string("../.."), {".._.."}},
        {L::Project, july4, std::string(".."), {untitled}},
        {L::ProjectYearMonth, july4, std::string("a/b"), {"a_b", "2021", "7"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& folder : folderLayoutComponents(c.layout, c.date, c.project))
            names.push_back(folder.name);
        EXPECT_EQ(names, c.expected) << folder_layout_type::name(c.layout) << " " << c.project.value_or("-");
    }
}

TEST_F(FoldersCreator, progressStepsCoverTheScaleWithoutGaps) {
    using S = FileWriterPhase;
    // Carries each phase's end to the next phase's start, so the list has to stay in running
    // order; the first must start at 0.
    double end = 0.0;
    for (S step : {S::mastersAndVersions, S::albums, S::filePreparationOperations, S::fileOperations}) {
        const auto range = file_writer_phase::step(step);
        EXPECT_DOUBLE_EQ(range.start, end);
        end = range.end;
    }
    EXPECT_DOUBLE_EQ(end, 1.0);
    // A finished preparation phase stands at 0.5, which leaves the second half of the scale to the
    // file operations.
    EXPECT_DOUBLE_EQ(file_writer_phase::progress(S::filePreparationOperations, 1.0), 0.5);
    // The first phase starts at 0, so half of it at 0.175 matches a range that ends at 0.35.
    EXPECT_DOUBLE_EQ(file_writer_phase::progress(S::mastersAndVersions, 0.5), 0.175);
}

} // namespace
} // namespace quor

/*
 * Checks the folder-tree writer without writing a tree: which options its factory accepts, which
 * root paths the options give, which folders a date and project name turn into, and how its steps
 * divide the progress scale. The tests build options by value and compare returned paths, strings
 * and numbers; the paths under /out are compared as text and need not exist. Expected folder names
 * come from the same naming functions the options use, so the tests pin how the path is joined and
 * not the wording.
 */
#include "catalog-library/Catalogs/Folders/FoldersCatalogCreator.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Another writer's options.
struct OtherOptions final : CatalogCreatorOptions {
    // The type reported here differs from the FileSystem type that the folder options report, so
    // these options are well formed but belong to another writer.
    CatalogType catalogType() const override { return CatalogType::Lightroom; }
    std::string outputName() const override { return "x"; }
    std::string outputFolderPath() const override { return "/tmp"; }
    std::optional<std::string> outputUUID() const override { return std::nullopt; }
    // The value is dropped and outputUUID() stays empty, which is enough here because no test
    // reads it back.
    void setOutputUUID(std::optional<std::string>) override {}
    bool copyReferencedMasterFiles() const override { return true; }
    bool exportSidecarXMP() const override { return false; }
    bool ignoreVideos() const override { return false; }
    bool adjustDevelopSettingsUsingML() const override { return false; }
    FolderLayoutType folderLayout() const override { return FolderLayoutType::Flat; }
    PreviewImportType previewImportType() const override { return PreviewImportType::Never; }
    PreviewImportQuality previewImportQuality() const override { return PreviewImportQuality::FullSizeOnly; }
    std::string previewFileNameSuffix() const override { return ""; }
    bool applyPreviewSuffixToVersionName() const override { return false; }
};

// A local date at noon, so that no time zone moves it to another day.
Date localNoon(int year, int month, int day) {
    std::tm local{};
    // The tm fields count years from 1900 and months from 0, so 4 July 2021 becomes year 121,
    // month 6, day 4. Leaving out either shift would give a date in another year or month.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value makes mktime work out whether summer time applies on that day. A fixed 0
    // could shift the July date by an hour in zones that have summer time.
    local.tm_isdst = -1;
    return Date::since1970(static_cast<double>(std::mktime(&local)));
}

class FoldersCreator : public ::testing::Test {
protected:
    // The table is process-wide state, so it is emptied before each test to keep one set by an
    // earlier test from carrying over.
    void SetUp() override { setLocalizationTable({}); }
};

TEST_F(FoldersCreator, isMadeOnlyFromFolderOptions) {
    // Options of another writer give a null pointer, not an exception, so a caller has to test the
    // result before using it.
    EXPECT_EQ(FoldersCatalogCreator::make(OtherOptions{}), nullptr);
    FoldersCatalogCreatorOptions options("Export", "/out", FolderLayoutType::YearMonth);
    auto creator = FoldersCatalogCreator::make(options);
    ASSERT_TRUE(creator);
    EXPECT_TRUE(creator->isPrepared());
    // The creator already counts as prepared when made, and calling prepare() anyway must do no
    // harm.
    EXPECT_NO_THROW(creator->prepare());
    EXPECT_EQ(creator->options().catalogType(), CatalogType::FileSystem);
    EXPECT_FALSE(creator->options().embedMediaInLibrary());
    EXPECT_FALSE(creator->options().adjustDevelopSettingsUsingML());
    EXPECT_TRUE(creator->options().acceptsSourceType(CatalogType::FileSystem));
    EXPECT_EQ(creator->options().previewImportType(), PreviewImportType::Never);
    EXPECT_EQ(creator->openableURL(), fs::path("/out/Export") / foldersMastersFolderName());
    bool ran = false;
    // The flag is read right after the call, so the completion has to run before runCompletion
    // returns and not be queued for later.
    creator->runCompletion([&] { ran = true; });
    EXPECT_TRUE(ran);
    // With folder options the two counts do not matter and the size is 1; with other options they
    // are added, 3 + 4 = 7.
    EXPECT_EQ(FoldersCatalogCreator::size(options, 3, 4), 1);
    EXPECT_EQ(FoldersCatalogCreator::size(OtherOptions{}, 3, 4), 7);
}

TEST_F(FoldersCreator, kindRootsAndTheSharedVideoRoot) {
    FoldersCatalogCreatorOptions options("Export", "/out", FolderLayoutType::Flat);
    EXPECT_EQ(options.mastersFolderPath(), fs::path("/out/Export") / foldersMastersFolderName());
    EXPECT_EQ(options.previewsFolderPath(), fs::path("/out/Export") / foldersPreviewsFolderName());
    EXPECT_EQ(options.videosFolderPath(), fs::path("/out/Export") / foldersVideosFolderName());
    // The same object now answers with the masters folder, which shows that the path is worked out
    // at each call from the current flag and not stored on construction.
    options.separateImageAndVideoMasterHierarchies = false;
    EXPECT_EQ(options.videosFolderPath(), options.mastersFolderPath());
    // A hostile output name stays one component of the output folder.
    FoldersCatalogCreatorOptions hostile("../../etc", "/out", FolderLayoutType::Flat);
    // Had the separators survived, the path would be /out/../../etc and its parent /out/../..
    // instead of /out.
    EXPECT_EQ(hostile.rootFolderPath().parent_path(), fs::path("/out"));
}

TEST_F(FoldersCreator, layoutComponents) {
    // Both dates have a one-digit month and day, so the table shows which layouts pad with zeros
    // and which do not.
    const Date july4 = localNoon(2021, 7, 4);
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
    for (const auto& c : cases)
        EXPECT_EQ(folderLayoutComponents(c.layout, c.date, c.project), c.expected)
            << folder_layout_type::name(c.layout) << " " << c.project.value_or("-");
}

TEST_F(FoldersCreator, progressStepsCoverTheScaleWithoutGaps) {
    using S = FoldersCreatorProgressSteps;
    // Holds where the last range stopped. Each step must start exactly there, so a gap or an
    // overlap shows up at the step that causes it; the list has to name the steps in the order of
    // the scale.
    double end = 0.0;
    for (S step : {S::mastersAndVersions, S::albums, S::filePreparationOperations, S::fileOperations}) {
        const auto range = folders_creator_progress_steps::step(step);
        EXPECT_DOUBLE_EQ(range.start, end);
        end = range.end;
    }
    EXPECT_DOUBLE_EQ(end, 1.0);
    // The second argument is the share done within the step, mapped into that step's range. A
    // finished file preparation therefore stands at 0.5, and half of the first step at 0.175,
    // which puts the end of that step at 0.35 if its range is filled evenly.
    EXPECT_DOUBLE_EQ(folders_creator_progress_steps::progress(S::filePreparationOperations, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(folders_creator_progress_steps::progress(S::mastersAndVersions, 0.5), 0.175);
}

} // namespace
} // namespace quor

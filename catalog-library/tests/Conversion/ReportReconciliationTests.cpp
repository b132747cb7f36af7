// The report of a conversion accounts for every object the source holds: for masters, versions, videos,
// video versions and albums, what was expected equals what was converted plus what the report lists
// as not carried over, and no count mismatch is reported for a loss that did not happen. Checked on a
// plain folder tree and on the 2022 takeout, converted into a folder tree in a project layout and a
// date layout, and into a Lightroom Classic catalog.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using Category = CatalogCreatorIssueCategory;
using SubKind = CatalogCreatorIssueSubCategory::Kind;

// The temporary stream closes at the end of the statement, so the text is on disk before the
// caller goes on. A file that cannot be opened is not reported here.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A photographer's folder "Holiday 2019": one photo at its top, two in "Beach", one photo and one
// video in "Town".
fs::path makePlainFolder(const fs::path& base) {
    // The returned path is the named folder, not `base`: its name matters, since the project
    // layout files the top photo under it. Each file gets a text of its own, so no two are equal
    // in content.
    const fs::path root = base / "Holiday 2019";
    writeFile(root / "DSCN0010.jpg", "top");
    writeFile(root / "Beach" / "DSCN0011.jpg", "beach one");
    writeFile(root / "Beach" / "DSCN0012.jpg", "beach two");
    writeFile(root / "Town" / "DSCN0013.jpg", "town");
    writeFile(root / "Town" / "clip.mov", "movie");
    return root;
}

// Builds the tree under "src", beside the "out" folder the tests make in the same base. The tests
// take an empty path to mean that the tree could not be built.
fs::path makeTakeout(const fs::path& base) {
    return rebuildTakeoutTree(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022",
                              base / "src");
}

// Paths are relative to `root` with forward slashes, so they compare directly with literals such
// as "Beach/DSCN0011.jpg". Folders are left out, so an empty one goes unnoticed.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(root).generic_string());
    return files;
}

// The names of the objects of `kind` the report lists in a category, whatever the subcategory.
std::multiset<std::string> listed(const CatalogCreatorResult& result, Category category,
                                  CatalogObjectProxy::Kind kind) {
    // A multiset keeps repeated names, which lets a caller find an object listed twice by
    // comparing its size with that of a set.
    std::multiset<std::string> names;
    if (const auto* issues = result.issues(category))
        for (const auto& [subCategory, objects] : *issues)
            for (const auto& object : objects)
                if (object.kind() == kind)
                    names.insert(object.name());
    return names;
}

// Counts the objects listed under the mismatch subcategories, not the subcategories themselves, so
// one subcategory with two objects counts as 2. A result without content issues gives 0.
std::size_t mismatches(const CatalogCreatorResult& result) {
    std::size_t count = 0;
    if (const auto* issues = result.issues(Category::catalogContent))
        for (const auto& [subCategory, objects] : *issues)
            if (subCategory.kind() == SubKind::mismatchCount)
                count += objects.size();
    return count;
}

// A failed ASSERT here returns from this helper alone: the remaining types and the mismatch check
// are skipped, but the calling test runs on.
void expectReconciled(const CatalogCreatorResult& result) {
    for (const auto type :
         {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::videoMaster,
          CatalogObjectType::videoVersion, CatalogObjectType::album}) {
        const auto* count = result.count(type);
        ASSERT_TRUE(count);
        // The balance is expected against actual plus lost: 5 albums expected and 0 converted
        // reconcile if 5 are listed.
        EXPECT_TRUE(count->reconciles())
            << catalog_object_type::key(type) << ": " << count->expected << " expected, " << count->actual
            << " converted, " << count->lost << " listed";
    }
    EXPECT_EQ(mismatches(result), 0u) << result.csvReport();
}

// A named way to build a source. `make` gets an existing base folder, builds the tree below it and
// answers the path to convert, which is what the reader is then opened on.
struct Source {
    std::string name;
    std::function<fs::path(const fs::path&)> make;
};

// The list is built once and holds functions rather than trees, so each test builds its own copy
// in its own temporary folder and cannot disturb another's.
const std::vector<Source>& sources() {
    static const std::vector<Source> list{{"plain folder", makePlainFolder}, {"takeout", makeTakeout}};
    return list;
}

// Holds what a whole conversion needs: the imaging libraries, an empty localization table and a
// main executor that the test itself drives.
class ReportReconciliation : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        executor = std::make_shared<ManualExecutor>();
        setMainExecutor(executor);
    }
    // The main executor is global to the process, so it is taken away again and the next test does
    // not inherit it.
    void TearDown() override { setMainExecutor(nullptr); }

    // Opens the source, loads it and runs the export with the given creator. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value; a failed Load is therefore
    // recorded and the export still tried, while a missing reader ends here with an empty run.
    ExportRun convert(const fs::path& source, const std::shared_ptr<CatalogCreator>& creator) {
        auto reader = CatalogHelperFactory::getCatalogHelper(source.string(), {});
        EXPECT_TRUE(reader && reader->Load());
        if (!reader)
            return {};
        auto coordinator = ConversionCoordinator::make(reader, creator);
        // This is the same executor that SetUp made the main one.
        return prepareAndExport(*coordinator, *executor);
    }

    std::shared_ptr<ManualExecutor> executor;
};

// Two sources times two layouts make four conversions, each in a temporary folder of its own, so
// one export cannot be counted in the next.
TEST_F(ReportReconciliation, aFolderTreeCarriesEveryMasterAndItsVersionAndListsTheAlbums) {
    for (const auto& source : sources()) {
        for (const auto layout : {FolderLayoutType::Project, FolderLayoutType::YearMonth}) {
            SCOPED_TRACE(source.name + ", " + std::string(folder_layout_type::name(layout)));
            TemporaryFolder base;
            const fs::path root = source.make(base.path());
            ASSERT_FALSE(root.empty());
            const fs::path out = base.makeDirectory("out");
            auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
            options.exportSidecarXMP = true;
            options.copyReferencedMasterFiles = true;
            options.previewImportType = PreviewImportType::WhenLossy;
            const auto run = convert(root, FoldersCatalogCreator::make(options));
            ASSERT_TRUE(run.completed) << run.failure;
            ASSERT_TRUE(run.result);
            const CatalogCreatorResult& result = *run.result;
            expectReconciled(result);

            // Every master and video is copied, and its own version goes with it: nothing of them is
            // listed as lost.
            EXPECT_GT(result.masterCount().expected, 0);
            // The loop stores addresses, so these accessors have to return references into
            // `result`; a count returned by value would not compile here.
            for (const auto* count : {&result.masterCount(), &result.versionCount(), &result.videoCount(),
                                      &result.videoVersionCount()}) {
                EXPECT_EQ(count->actual, count->expected);
                EXPECT_EQ(count->lost, 0);
            }
            // A folder tree has no albums: each album is listed by name, once.
            const auto albums = listed(result, Category::catalogContent, CatalogObjectProxy::Kind::album);
            // With no album converted, the balance above holds only if every expected album is
            // listed; the next check compares the number of names with that count.
            EXPECT_EQ(result.albumsCount().actual, 0);
            EXPECT_EQ(static_cast<std::int64_t>(albums.size()), result.albumsCount().expected);
            // The set is as large as the multiset only when no name repeats. Two different albums
            // of the same name in a source would fail here too.
            EXPECT_EQ(std::set<std::string>(albums.begin(), albums.end()).size(), albums.size());
            EXPECT_TRUE(listed(result, Category::catalogContent, CatalogObjectProxy::Kind::version).empty());
        }
    }
}

// The layout uses the innermost folder alone: "Holiday 2019/Beach/DSCN0011.jpg" ends up in
// "Beach", not in "Holiday 2019/Beach". The whole set of files is compared, so a stray extra file
// fails the test as surely as a missing one.
TEST_F(ReportReconciliation, theProjectLayoutFilesEachMasterUnderTheFolderHoldingIt) {
    TemporaryFolder base;
    const fs::path root = makePlainFolder(base.path());
    const fs::path out = base.makeDirectory("out");
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Project);
    options.copyReferencedMasterFiles = true;
    const auto run = convert(root, FoldersCatalogCreator::make(options));
    ASSERT_TRUE(run.completed) << run.failure;
    // The export goes into a folder below `out` that carries the name given to the options.
    const fs::path exported = out / "Export";
    const std::string masters = foldersMastersFolderName();
    const std::string videos = foldersVideosFolderName();
    // A photo at the top of the source goes under the source folder's own name.
    EXPECT_EQ(filesBelow(exported),
              (std::set<std::string>{masters + "/Holiday 2019/DSCN0010.jpg", masters + "/Beach/DSCN0011.jpg",
                                     masters + "/Beach/DSCN0012.jpg", masters + "/Town/DSCN0013.jpg",
                                     videos + "/Town/clip.mov"}));
}

// The rule behind the project layout, checked on path strings alone; the test creates none of
// these files.
TEST_F(ReportReconciliation, aFileSystemRecordsProjectIsTheFolderHoldingItsFile) {
    // Doubled slashes count as one. There is no project when no named folder holds the file:
    // directly under the root, a bare file name, or one behind "./".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/Users/ann/Holiday 2019/Beach/DSCN0011.jpg", "Beach"},
        {"/Users/ann/Holiday 2019/DSCN0010.jpg", "Holiday 2019"},
        {"/Users/ann/Holiday 2019//Beach//DSCN0011.jpg", "Beach"},
        {"relative/DSCN0010.jpg", "relative"},
        {"/DSCN0010.jpg", std::nullopt},
        {"DSCN0010.jpg", std::nullopt},
        {"./DSCN0010.jpg", std::nullopt},
    };
    for (const auto& [path, project] : cases)
        EXPECT_EQ(fs_rules::holdingFolderName(path), project) << path;
}

// Asks for the balance alone. Unlike the folder tree test, it does not say which objects a
// Lightroom catalog carries or that nothing but albums is lost.
TEST_F(ReportReconciliation, aLightroomCatalogReconcilesTheSameWay) {
    for (const auto& source : sources()) {
        SCOPED_TRACE(source.name);
        TemporaryFolder base;
        const fs::path root = source.make(base.path());
        ASSERT_FALSE(root.empty());
        const fs::path out = base.makeDirectory("out");
        auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        // The factory takes the options by pointer and can answer null, hence the check before the
        // creator is used.
        auto creator = LightroomCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        const auto run = convert(root, creator);
        ASSERT_TRUE(run.completed) << run.failure;
        ASSERT_TRUE(run.result);
        expectReconciled(*run.result);
    }
}

} // namespace
} // namespace quor

// A copy of the real iPhoto library renamed ".aplibrary", placeholder files laid at its masters'
// paths, converted through the coordinator as the conversion screen runs it: into a folder tree; into
// a Lightroom Classic catalog that our Lightroom reader reads back with the same masters, versions,
// pick flag, ratings, keywords, albums and projects as collections, the crop of the edited version
// and the white balances of both; and into a Photos library that our Photos reader reads
// back with the same masters (embedded), versions, keywords, capture dates, albums, folders, the
// projects as folders, and the crop and white balances of the two edited versions. The package
// keeps its bytes and times.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionDefinition.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Runs whole conversions from a freshly copied library and reads the results back. For each test
// the fixture copies the package, loads a reader on it, writes a placeholder file for every master
// and only then records the state of the package. A test pairs that reader with a creator in a
// coordinator, runs the export and releases both before it inspects the output. What comes back is
// compared with the answers of the source reader and with numbers known for this library. The last
// check of each test compares the package with the recorded state, so it covers the conversion and
// the reading back but not the set-up.
class ApertureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        // The tests search the conversion report for English sentences, so no translations may be
        // loaded.
        setLocalizationTable({});
        package = aperture_test::copyRealLibrary(folder.path());
        // Raw data is skipped because the files at the masters' paths are short texts, not images.
        reader =
            aperture_test::makeReader(package, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        ASSERT_TRUE(reader && reader->Load());
        for (const auto& master : reader->masters(nullptr)) {
            // Dereferenced without a check, so every master of the copied library must have a
            // path.
            const fs::path file = *master->masterPath();
            fs::create_directories(file.parent_path());
            // The uuid makes the content of each file different, so no two masters look like
            // copies of one file.
            std::ofstream(file) << "placeholder of " << master->uuid();
        }
        // Must stay last: anything the steps above write inside the package belongs to the
        // starting state.
        before = aperture_test::packagePicture(package);
    }

    TestFolder folder;
    fs::path package;
    std::shared_ptr<ApertureCatalogHelper> reader;
    std::map<std::string, std::string> before;
};

TEST_F(ApertureEndToEnd, ConvertsIntoAFolderTree) {
    // Declared before the coordinator and the creator, so it is destroyed after them and its
    // executor outlives whatever still uses it.
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
    auto creator = FoldersCatalogCreator::make(options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    // Preparation and export are asserted separately, so a failure shows which stage stopped and
    // prints its message.
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 13);
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            written.push_back(fs::relative(entry.path(), out).string());
    // Every regular file in the tree is counted, whatever it is, so this is a lower bound: one
    // file for each of the 13 masters, with room for others.
    EXPECT_GE(written.size(), 13u) << ::testing::PrintToString(written);
    // Both pointers are let go before the comparison, so whatever the converter does while closing
    // down is covered too.
    coordinator.reset();
    creator.reset();
    EXPECT_EQ(aperture_test::packagePicture(package), before);
}

TEST_F(ApertureEndToEnd, ConvertsIntoALightroomCatalogThatReadsBack) {
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "lightroom";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    // The creator gets a pointer to the options, which stay alive as a local until the test ends.
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 13);
    EXPECT_EQ(run.result->versionCount().expected, 13);
    // Models are asked for, but none maps Aperture to Lightroom: the formulas stand, as the report says.
    EXPECT_NE(run.result->csvReport().find(
                  "no adjustment-mapping models were found for Aperture to Lightroom Classic"),
              std::string::npos);
    // The path is copied out while the creator still exists. The catalog is reopened only after
    // coordinator and creator are gone, so the reader does not meet a database that its writer
    // holds open.
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    auto back = lightroom_test::makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(nullptr).size(), 13u);
    const auto versions = back->versions(nullptr);
    EXPECT_EQ(versions.size(), 13u);
    // Everything is gathered in one pass over the versions and checked afterwards, as totals for
    // the catalog, so the order in which versions come back does not matter.
    std::size_t picked = 0;
    std::size_t cropped = 0;
    std::multiset<std::int64_t> ratings;
    std::set<std::string> keywordNamesBack;
    std::vector<double> temperatures;
    for (const auto& version : versions) {
        // Flags are an interface of their own, which a version may or may not have; one without it
        // counts as not picked.
        if (const auto flags = std::dynamic_pointer_cast<HasFlags>(version))
            picked += flags->flagStatus() == PhotoStatusFlag::picked ? 1 : 0;
        if (const auto stack = version->adjustments()) {
            // The mere presence of a crop record is not enough; it counts only if it changes
            // something.
            cropped += stack->cropAdjustment() && stack->cropAdjustment()->hasActiveAdjustments() ? 1 : 0;
            // A version without a temperature adds nothing here, which is why two values are
            // expected from 13 versions.
            if (const auto develop = stack->developAdjustment())
                if (const auto temperature = develop->color.wb.temperature())
                    temperatures.push_back(*temperature);
        }
        if (const auto lightroom = std::dynamic_pointer_cast<LightroomVersionDefinition>(version))
            if (lightroom->rating().value_or(0) != 0)
                ratings.insert(*lightroom->rating());
        if (const auto keywords = back->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNamesBack.insert(keyword.name().value_or(""));
    }
    EXPECT_EQ(picked, 1u) << "the wedding version";
    EXPECT_EQ(cropped, 1u) << "the wedding version's crop";
    // Both edited versions' white balances; the catalog keeps whole kelvins.
    std::sort(temperatures.begin(), temperatures.end());
    ASSERT_EQ(temperatures.size(), 2u);
    // The tolerance allows for the rounding: 4877.41 comes back as 4877, which is 0.41 away, and
    // 5105.06 as 5105.
    EXPECT_NEAR(temperatures[0], 4877.41, 0.5);
    EXPECT_NEAR(temperatures[1], 5105.06, 0.5);
    EXPECT_EQ(ratings, (std::multiset<std::int64_t>{1, 1, 4, 5}));
    std::set<std::string> keywordNames;
    for (const auto& version : reader->versions(nullptr))
        if (const auto keywords = reader->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNames.insert(keyword.name().value_or(""));
    // Needed for the next check to mean something, since an empty set is included in any other.
    EXPECT_FALSE(keywordNames.empty());
    // Only one direction is checked: each source keyword must be in the catalog, which may hold
    // others as well. std::includes needs sorted ranges, and std::set provides them.
    EXPECT_TRUE(std::includes(keywordNamesBack.begin(), keywordNamesBack.end(), keywordNames.begin(),
                              keywordNames.end()))
        << ::testing::PrintToString(keywordNamesBack);
    std::set<std::string> collections;
    for (const auto& album : back->albums())
        collections.insert(album->name());
    // The albums and the projects are collections.
    for (const auto& album : reader->albums())
        EXPECT_TRUE(collections.count(album->name())) << album->name();
    for (const char* project : {"Import", "Elder Park"})
        EXPECT_TRUE(collections.count(project)) << project;
    // The reader of the new catalog is closed first, so the comparison comes after all work of
    // this test.
    back.reset();
    EXPECT_EQ(aperture_test::packagePicture(package), before);
}

// Whole seconds since the reference date, -1 for none: what every destination keeps of a date.
std::int64_t seconds(const std::optional<Date>& date) {
    // floor rounds down on both sides of the reference date: 10.9 gives 10 and -10.5 gives -11,
    // where the cast alone would give -10.
    return date ? static_cast<std::int64_t>(std::floor(date->timeIntervalSinceReferenceDate())) : -1;
}

// The names of the folders of a reader, each with the name of its parent folder ("" at the top).
std::multimap<std::string, std::string> folderParents(HasOrganizationFolders& reader) {
    // A multimap, so two folders of one name both stay visible and a count of 1 proves that a name
    // was not doubled.
    std::multimap<std::string, std::string> parents;
    for (const auto& id : reader.folderIds()) {
        const auto folder = reader.folder(id);
        if (!folder)
            continue;
        // A parent uuid that leads to no folder gives "" as well, the same as a folder at the top.
        const auto parent = folder->parentUuid() ? reader.folder(*folder->parentUuid()) : nullptr;
        parents.emplace(folder->name(), parent ? parent->name() : "");
    }
    return parents;
}

TEST_F(ApertureEndToEnd, ConvertsIntoAPhotosLibraryThatReadsBack) {
    ScopedMainQueue mainQueue;
    // The source's answers are collected before the conversion. Dates go into a multiset, so
    // photos taken in the same second are still counted one by one.
    std::multiset<std::int64_t> captureDates;
    std::set<std::string> keywordNames, fileNames;
    for (const auto& version : reader->versions(nullptr)) {
        captureDates.insert(seconds(version->captureDate()));
        if (const auto keywords = reader->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNames.insert(keyword.name().value_or(""));
    }
    for (const auto& master : reader->masters(nullptr))
        fileNames.insert(master->fileName().value_or(""));
    std::map<std::string, std::size_t> members; // album name → versions
    // Keyed by name: of two albums with the same name only the last would be kept, so this relies
    // on distinct names in the library.
    for (const auto& album : reader->albums())
        members[album->name()] = album->versionUuids().size();

    const auto out = folder.path() / "photos";
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
    // Set before the creator is made from the options. With it the media files belong inside the
    // new library, which the path check further down verifies.
    const_cast<NewApplePhotosCatalogCreatorOptions*>(
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        ->embedMediaInLibrary = true;
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 13);
    EXPECT_EQ(run.result->masterCount().actual, 13);
    EXPECT_EQ(run.result->versionCount().actual, 13);
    // No model maps Aperture's sliders to Photos: the formulas stand, and the report says so.
    EXPECT_NE(
        run.result->csvReport().find("no adjustment-mapping models were found for Aperture to Apple Photos"),
        std::string::npos);
    const fs::path written = *creator->bundleURL();
    coordinator.reset();
    creator.reset();
    {
        // The block closes this connection before the reader opens the same library. Comparing
        // with an empty list, instead of asking for its size, prints the violations when there are
        // any.
        Database db(written / "database" / "Photos.sqlite");
        EXPECT_EQ(photosLibraryInvariantViolations(db, photosTriggerNames(db)), std::vector<std::string>{});
    }

    auto back =
        GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(written, CatalogHelperConfiguration{});
    ASSERT_TRUE(back && back->Load());
    const auto masters = back->masters(nullptr);
    EXPECT_EQ(masters.size(), 13u);
    std::set<std::string> fileNamesBack;
    for (const auto& master : masters) {
        // The source's file name is expected back as the original name, since the path now leads
        // into the new library.
        fileNamesBack.insert(master->originalFileName().value_or(""));
        const auto path = master->masterPath();
        ASSERT_TRUE(path);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // path begins with that of the library.
        EXPECT_EQ(path->rfind(written.string(), 0), 0u) << *path << " is embedded in the library";
        EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
    }
    EXPECT_EQ(fileNamesBack, fileNames);
    std::multiset<std::int64_t> datesBack;
    std::set<std::string> keywordNamesBack;
    for (const auto& version : back->versions(nullptr)) {
        datesBack.insert(seconds(version->captureDate()));
        if (const auto keywords = back->keywords(*version))
            for (const auto& keyword : *keywords)
                keywordNamesBack.insert(keyword.name().value_or(""));
    }
    EXPECT_EQ(datesBack.size(), 13u);
    EXPECT_EQ(datesBack, captureDates);
    // No source version lacks a date, so the equality above compares real dates and not one
    // missing value with another.
    EXPECT_EQ(captureDates.count(-1), 0u);
    EXPECT_FALSE(keywordNames.empty());
    EXPECT_TRUE(std::includes(keywordNamesBack.begin(), keywordNamesBack.end(), keywordNames.begin(),
                              keywordNames.end()))
        << ::testing::PrintToString(keywordNamesBack);

    // The albums with their members, the one in a sub-folder there; beside them the two quality
    // albums of the conversion.
    std::map<std::string, std::size_t> membersBack;
    std::string albumInFolderParent;
    for (const auto& album : back->albums()) {
        membersBack[album->name()] = album->versionUuids().size();
        // Only this album's parent is looked up. The name stays empty if the album, its parent
        // uuid or the folder is missing, and the check below then fails.
        if (album->name() == "AlbumInFolder" && album->parentUuid())
            if (const auto parent = back->folder(*album->parentUuid()))
                albumInFolderParent = parent->name();
    }
    for (const auto& [name, count] : members) {
        SCOPED_TRACE(name);
        // Fatal, because at() on the next line throws for a missing name.
        ASSERT_TRUE(membersBack.count(name));
        EXPECT_EQ(membersBack.at(name), count);
    }
    // Beside them the album of each project's photos, in the project's folder.
    std::set<std::string> names;
    for (const auto& [name, count] : members)
        names.insert(name);
    for (const auto& project : reader->projects())
        if (const auto album = reader->projectAlbum(project->uuid()); album && !album->versionUuids().empty())
            names.insert(project->name());
    // The two extra entries are the quality albums. Comparing the totals also catches albums
    // nobody asked for, which the loop above would not notice.
    EXPECT_EQ(membersBack.size(), names.size() + 2);
    // A fixed number from the source, so the comparison of member counts cannot pass with empty
    // albums on both sides.
    EXPECT_EQ(members.at("Pumpkin Farm"), 3u);
    EXPECT_EQ(albumInFolderParent, "SubFolder2");
    // Photos has no projects: the two projects are top-level folders, beside the library's folders.
    const auto parents = folderParents(*back);
    // Pairs of a folder and its parent, with "" for the top. SubFolder1 and SubFolder2 must both
    // have stayed inside Folder1.
    for (const auto& [name, parent] :
         std::vector<std::pair<std::string, std::string>>{{"Import", ""},
                                                          {"Elder Park", ""},
                                                          {"Folder1", ""},
                                                          {"SubFolder1", "Folder1"},
                                                          {"SubFolder2", "Folder1"}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(parents.count(name), 1u) << ::testing::PrintToString(parents);
        EXPECT_EQ(parents.find(name)->second, parent);
    }

    // The edits of the two edited versions, from the adjustment plists the library keeps: the
    // wedding version's crop, and both white balances.
    std::vector<std::pair<std::int64_t, std::int64_t>> crops;
    std::vector<double> temperatures;
    // Reads the adjustment files directly from the bundle instead of through the reader. Other
    // files among the renders are passed over, but every plist has to load.
    for (const auto& entry : fs::recursive_directory_iterator(written / "resources" / "renders")) {
        if (entry.path().extension() != ".plist")
            continue;
        const auto document = PHAdjustmentContainer::load(entry.path());
        ASSERT_TRUE(document) << entry.path();
        if (const auto crop = document->cropSettings()) {
            crops.emplace_back(crop->width.value_or(0), crop->height.value_or(0));
            EXPECT_EQ(crop->xOrigin, 0);
            EXPECT_EQ(crop->yOrigin, 0);
        }
        if (const auto balance = document->whiteBalanceSettings())
            temperatures.push_back(balance->temperature.value_or(0));
    }
    // Compared as a whole list: exactly one crop, starting at the origin and 1495 by 1367 in size.
    // A second crop on any photo would fail here.
    EXPECT_EQ(crops, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1495, 1367}}));
    // Directory iteration has no fixed order, so the values are sorted before they are compared by
    // position.
    std::sort(temperatures.begin(), temperatures.end());
    ASSERT_EQ(temperatures.size(), 2u);
    // Much tighter than in the Lightroom test, because the fraction of a kelvin is kept here.
    EXPECT_NEAR(temperatures[0], 4877.41, 0.01);
    EXPECT_NEAR(temperatures[1], 5105.06, 0.01);
    back.reset();
    EXPECT_EQ(aperture_test::packagePicture(package), before);
}

} // namespace

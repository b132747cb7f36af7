// The Aperture photo versions: the real iPhoto library's thirteen versions with their flags, labels,
// keywords, metadata and adjustments (from RKImageAdjustment, in index order), and libraries of our
// own making for the version file, the paths that must stay inside the package, the row rules and
// the caches.

#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "platform/PropertyList/PropertyList.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

// Versions that are not of the Aperture type are skipped, and a uuid that comes twice keeps its
// last record. A size check on the map therefore counts distinct Aperture uuids, not the entries
// of the list.
std::map<std::string, std::shared_ptr<AperturePhotoVersionDefinition>>
byUuid(const HasVersions::Versions& versions) {
    std::map<std::string, std::shared_ptr<AperturePhotoVersionDefinition>> map;
    for (const auto& version : versions)
        if (auto aperture = std::dynamic_pointer_cast<AperturePhotoVersionDefinition>(version))
            map[aperture->uuid()] = aperture;
    return map;
}

// Null comes back both when the version has no adjustments and when they are of another type, so
// callers assert on the result before they look inside it.
std::shared_ptr<const ApertureImageAdjustmentStack> stackOf(const AperturePhotoVersionDefinition& version) {
    return std::dynamic_pointer_cast<const ApertureImageAdjustmentStack>(version.adjustments());
}

// Everything is read from a copy of the library, and the copy is compared with its earlier picture
// at the end, so a reader that writes into the package fails here.
TEST(ApertureRealVersions, TheLibrarysVersionsWithTheirFlagsKeywordsMetadataAndAdjustments) {
    TestFolder folder;
    const fs::path package = copyRealLibrary(folder.path());
    const auto before = packagePicture(package);
    {
        // The reader lives in a block of its own, so it is destroyed before the final comparison
        // and anything it wrote while closing would show as well.
        const auto reader = makeReader(package, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        ASSERT_TRUE(reader && reader->Load());
        EXPECT_FALSE(reader->hasVersion("RgISIEPbThGVoco5LyiLjQ")) << "no full read yet";
        // Passing nullptr asks for the full read. Before it hasVersion answers false for a uuid
        // that exists, and the same question a few lines further down answers true.
        const auto versions = byUuid(reader->versions(nullptr));
        // This asserts instead of expecting, because the at() calls below throw when a uuid is
        // missing.
        ASSERT_EQ(versions.size(), 13u);
        std::set<std::string> uuids;
        for (const auto& [uuid, version] : versions) {
            uuids.insert(uuid);
            EXPECT_EQ(version->colorTag(), PhotoColorTag::unset) << uuid;
            EXPECT_TRUE(version->metadata) << uuid;
            EXPECT_EQ(version->previewPath(), std::nullopt) << "no ImageProxies.apdb";
        }
        // The ids the reader keeps must be the very set it handed out, neither more nor fewer.
        EXPECT_EQ(uuids, reader->versionIds());
        EXPECT_TRUE(reader->hasVersion("RgISIEPbThGVoco5LyiLjQ"));

        const auto wedding = versions.at("RgISIEPbThGVoco5LyiLjQ");
        EXPECT_EQ(wedding->flagStatus(), PhotoStatusFlag::picked);
        EXPECT_EQ(wedding->versionName(), "wedding");
        const auto stack = stackOf(*wedding);
        ASSERT_TRUE(stack);
        ASSERT_TRUE(stack->cropAdjustment());
        // The crop takes only width away: 1495 of 2048 pixels stay, while the height is 1367 in
        // both sizes.
        EXPECT_EQ(stack->cropAdjustment()->newSize, (Size{1495, 1367}));
        EXPECT_EQ(stack->cropAdjustment()->originalSize, (Size{2048, 1367}));
        // Temperature and exposure are compared within a tolerance, since the expected values are
        // rounded. The saturation is expected to be exactly zero, which is a set value and not the
        // same as an absent one.
        EXPECT_NEAR(*stack->developAdjustment()->color.wb.temperature(), 4877.41, 0.01);
        EXPECT_NEAR(*stack->developAdjustment()->light.exposure, -0.049, 0.001);
        EXPECT_EQ(stack->developAdjustment()->color.saturation, 0.0);
        EXPECT_TRUE(stack->hasNonSupportedAdjustments());
        EXPECT_FALSE(wedding->_rawImageAdjustmentData) << "dropped once the stack is built";

        const auto park = stackOf(*versions.at("QtE4HvHhSnO2W8bmbzWRSg"));
        ASSERT_TRUE(park);
        // Only the presence of these settings is checked here, so a change in how their values are
        // converted would not show in this version.
        EXPECT_TRUE(park->developAdjustment()->light.shadows);
        EXPECT_TRUE(park->developAdjustment()->levels);
        EXPECT_TRUE(park->developAdjustment()->color.wb.temperature());
        EXPECT_TRUE(park->developAdjustment()->light.contrast);

        const auto raw = versions.at("UD3w1wufQy6UcuzQ31ZF1w");
        EXPECT_TRUE(raw->hasRawMaster());
        EXPECT_EQ(raw->rotation(), 270);
        // The percent signs are plain characters of the uuid, and the lookup compares them as they
        // stand.
        EXPECT_EQ(versions.at("ReMuru2aQOWFGSt0%%j7pg")->hasRawMaster(), false);

        const auto pumpkins = versions.at("7NGbu3h6RkGXxBGa9lfMVQ");
        EXPECT_EQ(pumpkins->caption, "Girls with pumpkins");
        EXPECT_EQ(pumpkins->copyright, "YTC Ltd");
        // The result is tested before its size is read, because keywords can come back
        // empty-handed.
        const auto keywords = reader->keywords(*versions.at("E5FQ%pg4SRyKPi4dk6rUrg"));
        ASSERT_TRUE(keywords);
        EXPECT_EQ(keywords->size(), 18u);

        // Kept: the same records again, and by uuid.
        EXPECT_EQ(byUuid(reader->versions(nullptr)).at("RgISIEPbThGVoco5LyiLjQ"), wedding);
        // Shared pointers compare by address, so these checks ask for the same object that the
        // first read made, not for an equal copy.
        EXPECT_EQ(reader->version("RgISIEPbThGVoco5LyiLjQ"), wedding);
        // The way back from a version to its master goes through _masterUuid, and the master then
        // lists its versions: exactly one here.
        const auto master = reader->master(wedding->_masterUuid);
        ASSERT_TRUE(master);
        const auto ofMaster = reader->versions(*master);
        ASSERT_TRUE(ofMaster);
        EXPECT_EQ(ofMaster->size(), 1u);
    }
    // Compared after the reader is gone, see the block above.
    EXPECT_EQ(packagePicture(package), before);
}

// Both mappings are called directly with column values, without a library, and an empty optional
// stands for a NULL column.
TEST(ApertureVersionRows, FlagsAndLabels) {
    struct FlagCase {
        std::optional<std::int64_t> rating;
        std::optional<std::int64_t> flagged;
        PhotoStatusFlag flag;
    };
    // A rating of -1 wins over the flag: (-1, 1) is rejected, not picked. Without a rating the
    // flag alone decides, and a rating of 3 without a set flag gives none.
    for (const FlagCase& c : std::vector<FlagCase>{{-1, 1, PhotoStatusFlag::rejected},
                                                   {std::nullopt, 1, PhotoStatusFlag::picked},
                                                   {3, 0, PhotoStatusFlag::none},
                                                   {3, std::nullopt, PhotoStatusFlag::none}})
        EXPECT_EQ(ApertureCatalogHelper::flagStatus(c.rating, c.flagged), c.flag);
    struct LabelCase {
        std::optional<std::int64_t> index;
        PhotoColorTag tag;
    };
    // A NULL index and an index of -1 are different answers, clear and unset. The range ends at 7,
    // which is grey; 8 is already outside and falls back to unset.
    for (const LabelCase& c : std::vector<LabelCase>{{std::nullopt, PhotoColorTag::clear},
                                                     {-1, PhotoColorTag::unset},
                                                     {7, PhotoColorTag::grey},
                                                     {8, PhotoColorTag::unset},
                                                     {3, PhotoColorTag::yellow}})
        EXPECT_EQ(ApertureCatalogHelper::colorTag(c.index), c.tag);
}

// A master with one more version (number 2), both in the library's Masters folder.
std::string versionSql(std::int64_t master, std::int64_t id, const std::string& uuid,
                       const std::string& columns = "", const std::string& values = "") {
    // The extra columns and values are pasted in as they are, so each must start with its own
    // comma and both must have the same number of entries. Called with (1, 2001, "EDIT") this
    // gives a version of master 'M1' with number 2 that is no original, has enabled adjustments,
    // is shown and is not in the trash.
    return "INSERT INTO RKVersion (modelId, uuid, masterId, masterUuid, versionNumber, isOriginal, "
           "hasAdjustments, "
           "hasEnabledAdjustments, showInLibrary, isInTrash" +
           columns + ") VALUES (" + std::to_string(id) + ", '" + uuid + "', " + std::to_string(master) +
           ", 'M" + std::to_string(master) + "', 2, 0, 1, 1, 1, 0" + values + ");";
}

// Two masters are set up: one whose odd uuid is still a good folder name, and one whose uuid would
// climb a folder up if it were used in a path.
TEST(ApertureVersionFiles, TheVersionFileGivesTheAdjustmentsAndHostilePathsAreRefused) {
    GeneratedLibrary library;
    // The uuids are changed after the inserts, and in both tables, because the version rows name
    // their master by uuid. Changing only one side would cut the versions from their master.
    library.library(masterSql({1, "2019/05/IMG.JPG"}) + versionSql(1, 2001, "EDIT") +
                    "UPDATE RKMaster SET uuid = 'M%1+' WHERE modelId = 1;"
                    "UPDATE RKVersion SET masterUuid = 'M%1+' WHERE masterId = 1;" +
                    masterSql({2, "x/IMG.JPG"}) + versionSql(2, 2002, "HOSTILE") +
                    "UPDATE RKMaster SET uuid = '..' WHERE modelId = 2;"
                    "UPDATE RKVersion SET masterUuid = '..' WHERE masterId = 2;");
    // EDIT has a full size path that climbs out and a thumbnail path that stays inside, so one row
    // shows that each path is judged on its own. HOSTILE has no full size path, so its one issue
    // below can only come from the thumbnail.
    runScript(
        apdbFolder(library.package) / "ImageProxies.apdb",
        "INSERT INTO RKImageProxyState (versionUuid, fullSizePreviewPath, thumbnailPath) VALUES ('EDIT', "
        "'../../../etc/passwd', 'a/thumb.jpg');"
        "INSERT INTO RKImageProxyState (versionUuid, fullSizePreviewPath, thumbnailPath) VALUES ('HOSTILE', "
        "NULL, 'b/thumb.jpg');");
    // A folder of the thumbnails that is a link out of the library: its files are not the library's.
    TestFolder outside{"aperture-outside"};
    std::ofstream(outside.path() / "thumb.jpg") << "not a thumbnail";
    // The Thumbnails folder must exist before a link can be made in it.
    fs::create_directories(library.package / "Thumbnails");
    fs::create_directory_symlink(outside.path(), library.package / "Thumbnails" / "b");
    // The real version file, laid where the library keeps it: the uuid's "%" and "+" taken literally.
    const fs::path versions = library.package / "Database" / "Versions" / "2019" / "05" / "M%1+";
    // The folder is made of the master's image folder 2019/05 and its uuid, and the file name
    // carries the version number. versionSql writes number 2, hence Version-2, whatever the name
    // of the copied file.
    fs::create_directories(versions);
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "aplib-extractor-testdata" / "Version-0.apversion",
                  versions / "Version-2.apversion");
    // The picture is taken after the last file is laid down and before the reader is made, so a
    // difference can only come from reading.
    const auto before = packagePicture(library.package);

    const auto reader = library.load();
    const auto all = byUuid(reader->versions(nullptr));
    ASSERT_TRUE(all.count("EDIT"));
    const auto edit = all.at("EDIT");
    // From the image path 2019/05/IMG.JPG the reader keeps the folder 2019/05 and finds the
    // version file through it.
    EXPECT_EQ(edit->apversionUrl, versions / "Version-2.apversion");
    EXPECT_EQ(edit->imageEnclosingFolderPath, "2019/05");
    const auto stack = stackOf(*edit);
    ASSERT_TRUE(stack);
    // This test writes no row to RKImageAdjustment, so the value shows that the version file was
    // read.
    EXPECT_EQ(stack->rawDecodeAdjustment()->boostAmount, 1.0);
    EXPECT_EQ(edit->previewPath(), std::nullopt);
    // Nothing creates Thumbnails/a, and the path is given all the same: a path inside the library
    // need not have a file yet.
    EXPECT_EQ(edit->thumbnailPath(), (library.package / "Thumbnails" / "a/thumb.jpg").string());

    const auto issues = reader->readIssues();
    // This counts the issues that contain the text, not how often it occurs, so a result of 1 also
    // means that the same refusal was not reported twice.
    const auto mentions = [&](const std::string& text) {
        return std::count_if(issues.begin(), issues.end(), [&](const CatalogReadIssue& issue) {
            return issue.description.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(mentions("preview path of the version EDIT"), 1);
    // The master named ".." is read (its uuid is no path there), but its two versions get no file.
    EXPECT_TRUE(all.count("HOSTILE"));
    EXPECT_FALSE(all.at("HOSTILE")->apversionUrl);
    EXPECT_EQ(all.at("HOSTILE")->thumbnailPath(), std::nullopt);
    EXPECT_EQ(mentions("preview path of the version HOSTILE"), 1);
    // The text names no version, so it counts over the whole library: only the two versions of the
    // master ".." are reported. The first version of the other master has no file on disk, and
    // that is no issue.
    EXPECT_EQ(mentions("version file of the version"), 2);
    EXPECT_EQ(packagePicture(library.package), before);
}

// Here the paths look harmless as text, and only the links on disk decide whether they leave the
// library. The same reader then scans twice, with the disk changed in between.
TEST(ApertureVersionFiles, ALinkOnTheWayOutIsRefusedAndEveryScanLooksAgain) {
    GeneratedLibrary library;
    TestFolder outside{"aperture-outside"};
    std::ofstream(outside.path() / "file.jpg") << "not the library's";
    // A real version file lies behind the link, so V4 is refused for where the link leads and not
    // because nothing is there.
    fs::create_directories(outside.path() / "M4");
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "aplib-extractor-testdata" / "Version-0.apversion",
                  outside.path() / "M4" / "Version-1.apversion");
    const fs::path package = library.package;
    // These folders come first, because a link cannot be made in a folder that does not exist.
    for (const char* folder : {"Previews/2019", "Thumbnails/2019", "Thumbnails/inside", "Thumbnails/2020",
                               "Database/Versions/2019/05"})
        fs::create_directories(package / folder);
    std::ofstream(package / "Thumbnails" / "inside" / "real.jpg") << "x";
    std::ofstream(package / "Thumbnails" / "2020" / "x.jpg") << "x";
    fs::create_symlink(outside.path() / "file.jpg", package / "Previews" / "2019" / "out.jpg");
    fs::create_symlink(package / "Thumbnails" / "inside" / "real.jpg",
                       package / "Thumbnails" / "2019" / "in.jpg");
    fs::create_directory_symlink(outside.path(), package / "Thumbnails" / "out");
    fs::create_directory_symlink(outside.path() / "M4",
                                 package / "Database" / "Versions" / "2019" / "05" / "M4");
    // The target is never created, so this link exists but resolves to nothing.
    fs::create_symlink(outside.path() / "gone.jpg", package / "Thumbnails" / "2019" / "dangling.jpg");

    // The master's number also names its version, so master 3 goes with V3. The column says which
    // of the three preview paths the text is stored in.
    struct Case {
        std::int64_t master;
        const char* column;
        const char* path;
        bool kept;
    };
    // Number 4 is missing because it tests the version file and has no preview path. Number 7 is
    // kept in the first scan only, which is why the check below treats it apart.
    const std::vector<Case> cases{
        {1, "fullSizePreviewPath", "2019/out.jpg", false}, // the file itself is a link out
        {2, "thumbnailPath", "2019/in.jpg", true},         // a link that stays in the library
        {3, "miniThumbnailPath", "out/file.jpg", false},   // a folder on the way is a link out
        {5, "thumbnailPath", "2019/missing/t.jpg", true},  // not there (yet): taken as written
        {6, "thumbnailPath", "2019/dangling.jpg", true},   // a link to nothing leads nowhere
        {7, "thumbnailPath", "2020/x.jpg", true},
    };
    // Only master 4 lies in 2019/05, where the linked folder of version files is. The others lie
    // in 2019/06, which has no version files, so they add no issue of that kind.
    std::string sql = masterSql({4, "2019/05/IMG.JPG"});
    std::string proxies;
    for (const auto& c : cases) {
        sql += masterSql({c.master, "2019/06/IMG.JPG"});
        // Each row fills a single path column, so a version that has any preview path must have it
        // from its own case.
        proxies += fmt::format("INSERT INTO RKImageProxyState (versionUuid, {}) VALUES ('V{}', '{}');",
                               c.column, c.master, c.path);
    }
    library.library(sql);
    runScript(apdbFolder(package) / "ImageProxies.apdb", proxies);

    const auto reader = library.load();
    // The first scan reads one master alone. It must accept the path of V7 while Thumbnails/2020
    // is still a real folder, so that the reader has had the chance to remember that folder.
    const auto master = std::dynamic_pointer_cast<ApertureMasterDefinition>(reader->master("M7"));
    ASSERT_TRUE(master);
    ASSERT_EQ(reader->versionsOfMaster(master).size(), 1u);
    EXPECT_TRUE(reader->versionsOfMaster(master)[0]->thumbnailPath());
    // Between two scans a folder becomes a link out of the library: the next scan refuses its paths.
    fs::remove_all(package / "Thumbnails" / "2020");
    // The folder behind the link has no x.jpg, so the path would lead to nothing. It is refused
    // all the same, because the folder on the way already leads out.
    fs::create_directory_symlink(outside.path(), package / "Thumbnails" / "2020");

    // The full read is a new scan and must look at the folders again. An answer remembered from
    // the first scan would wrongly keep the path of V7.
    const auto all = byUuid(reader->versions(nullptr));
    for (const auto& c : cases) {
        const auto& version = *all.at("V" + std::to_string(c.master));
        const bool kept = version.previewPath() || version.thumbnailPath() || version.miniThumbnailPath();
        EXPECT_EQ(kept, c.kept && c.master != 7) << c.path;
    }
    EXPECT_FALSE(all.at("V4")->apversionUrl) << "the master's folder of version files leads out";
    const auto issues = reader->readIssues();
    const auto mentions = [&](const std::string& text) {
        return std::count_if(issues.begin(), issues.end(), [&](const CatalogReadIssue& issue) {
            return issue.description.find(text) != std::string::npos;
        });
    };
    // The space behind each uuid is part of the search and ends the name, so that "V1 " could not
    // also match a longer name such as V10.
    for (const char* version : {"V1 ", "V3 ", "V7 "})
        EXPECT_EQ(mentions(std::string("preview path of the version ") + version), 1) << version;
    EXPECT_EQ(mentions("version file of the version V4 "), 1);
}

// The reader's confinement, opened up: plain paths are checked on their text, every other path by
// its components.
struct ConfinementProbe : ApertureCatalogHelper {
    using ApertureCatalogHelper::confinedIn;
    using ApertureCatalogHelper::confinedPath;
    using ApertureCatalogHelper::forgetRealFolders;
};

// confinedPath and confinedIn must agree on whether a path is kept and on the text it becomes. A
// change to the quick check on the text that drifts from the walk over the components fails here.
TEST(ApertureVersionFiles, PathsCheckedOnTheirTextAnswerAsTheirComponentsDo) {
    TestFolder folder;
    const fs::path library = folder.path() / "Library";
    const fs::path outside = folder.path() / "outside";
    const fs::path thumbnails = library / "Thumbnails";
    fs::create_directories(thumbnails / "a" / "deep");
    fs::create_directories(outside);
    std::ofstream(thumbnails / "a" / "file.jpg") << "x";
    std::ofstream(thumbnails / "a" / "deep" / "file.jpg") << "x";
    std::ofstream(thumbnails / "plain.jpg") << "x";
    std::ofstream(outside / "x.jpg") << "x";
    // The links cover the ways a path can turn: a file link that stays inside, one that leads out,
    // a folder link out (b), a folder link inside (c), a link to nothing (d) and a starting folder
    // that is itself a link out (Linked).
    fs::create_symlink(thumbnails / "a" / "file.jpg", thumbnails / "a" / "in.jpg");
    fs::create_symlink(outside / "x.jpg", thumbnails / "a" / "out.jpg");
    fs::create_directory_symlink(outside, thumbnails / "b");
    fs::create_directory_symlink(thumbnails / "a", thumbnails / "c");
    fs::create_symlink(folder.path() / "gone", thumbnails / "d");
    fs::create_directory_symlink(outside, library / "Linked");

    // The flag for missing only counts when the path is kept. For example c/out.jpg goes through c
    // into a, and there the second link leads out, so it is refused. A ".." is refused even where
    // it would come back inside, as in a/../a/file.jpg, while a path through a file, plain.jpg/x,
    // is kept as missing.
    struct Case {
        const char* relative;
        bool kept;
        bool missing;
    };
    // What each path under the Thumbnails folder gives. Under the folder's other spellings, a missing
    // folder and a folder that is a link, both ways must give the same answers too.
    const std::vector<Case> cases{
        {"a/file.jpg", true, false},
        {"a/deep/file.jpg", true, false},
        {"plain.jpg", true, false},
        {"a/in.jpg", true, false},
        {"a/out.jpg", false, false},
        {"b/x.jpg", false, false},
        {"b/missing/x.jpg", false, false},
        {"c/file.jpg", true, false},
        {"c/out.jpg", false, false},
        {"c/deep/none.jpg", true, true},
        {"d", true, true},
        {"d/x.jpg", true, true},
        {"missing/x.jpg", true, true},
        {"missing/deeper/x.jpg", true, true},
        {"plain.jpg/x", true, true},
        {"a//file.jpg", true, false},
        {"a/./file.jpg", true, false},
        {"a/../a/file.jpg", false, false},
        {"../Thumbnails/a/file.jpg", false, false},
        {"a/", true, false},
        {"/etc/passwd", false, false},
        {"", false, false},
    };
    const std::vector<fs::path> folders{thumbnails,
                                        library / "Thumbnails/",
                                        library / "." / "Thumbnails",
                                        folder.path() / "Library//Thumbnails",
                                        library / "Missing",
                                        library / "Linked"};
    for (const auto& place : folders) {
        // Each starting folder gets a new probe, so nothing remembered under one spelling can
        // answer for another.
        ConfinementProbe probe;
        // Each way first once, so that neither only answers from the folders the other remembered;
        // then the same scan's second look at every path.
        for (int pass = 0; pass < 3; ++pass) {
            // In pass 0 the text check goes first with nothing remembered, in pass 1 the component
            // walk does, and pass 2 repeats the order of pass 0 with the folders of pass 1 still
            // known.
            for (const auto& c : cases) {
                std::optional<fs::path> byComponents;
                std::optional<ApertureCatalogHelper::ConfinedPath> byText;
                if (pass == 1) {
                    byComponents = probe.confinedIn(place, c.relative);
                    byText = probe.confinedPath(place.string(), c.relative);
                } else {
                    byText = probe.confinedPath(place.string(), c.relative);
                    byComponents = probe.confinedIn(place, c.relative);
                }
                // Once both agree on having a value, testing byText alone is enough before either
                // is dereferenced below.
                ASSERT_EQ(byText.has_value(), byComponents.has_value()) << place << " " << c.relative;
                // Paths compare element by element, so the spelling with the doubled slash equals
                // this folder and is held to the table too. The trailing slash and the "." add an
                // element, so those spellings are only checked for agreement.
                if (place == thumbnails) {
                    EXPECT_EQ(byText.has_value(), c.kept) << c.relative;
                }
                if (!byText)
                    continue;
                EXPECT_EQ(byText->path, byComponents->string()) << place << " " << c.relative;
                // A path found missing has nothing there: the reader opens no file then.
                if (byText->missing) {
                    EXPECT_FALSE(fs::exists(byText->path)) << place << " " << c.relative;
                }
                if (place == thumbnails) {
                    EXPECT_EQ(byText->missing, c.missing) << c.relative;
                }
            }
            // Forgetting after the first pass only gives pass 1 an empty start, while pass 2 must
            // find what pass 1 left.
            if (pass == 0)
                probe.forgetRealFolders();
        }
    }
}

// The entries are built from a real one with a single key changed in each, so whatever happens to
// an entry is due to that key.
TEST(ApertureVersionFiles, EntriesOfAVersionFileFollowTheirOwnFlags) {
    TestFolder folder;
    const PropertyValue real = PropertyList::readFile(fs::path(QUOR_TEST_DATA_DIR) /
                                                      "aplib-extractor-testdata" / "Version-0.apversion");
    const PropertyValue entry = real["RKImageAdjustments"][0];
    // The change is made on a copy of the dictionary, so the real entry stays as it is for the
    // next call.
    const auto with = [&](std::function<void(PropertyValue::Dictionary&)> change) {
        PropertyValue::Dictionary copy = entry.dictionaryValue();
        change(copy);
        return PropertyValue(copy);
    };
    // Six entries go in and three come out. The first three differ only in their flag and are kept
    // in order; the ones without modelId, without data or with three bytes that do not decode are
    // dropped without stopping the read.
    const PropertyValue::Array entries{
        with([](auto& e) { e["isEnabled"] = true; }), with([](auto& e) { e["isEnabled"] = false; }),
        with([](auto& e) { e.erase("isEnabled"); }),  with([](auto& e) { e.erase("modelId"); }),
        with([](auto& e) { e.erase("data"); }),       with([](auto& e) { e["data"] = Bytes{1, 2, 3}; })};
    const fs::path file = folder.path() / "Version-1.apversion";
    const Bytes bytes = PropertyList::write(PropertyValue::Dictionary{{"RKImageAdjustments", entries}},
                                            PropertyList::Format::binary);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the version reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    AperturePhotoVersionDefinition version;
    version.apversionUrl = file;
    const auto list = version._getRawImageAdjustmentsFromPList();
    // The indexes below need this size, so the test stops here if it differs.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].isEnabled);
    EXPECT_FALSE(list[1].isEnabled);
    EXPECT_FALSE(list[2].isEnabled) << "no flag is no switch";

    // A dictionary where the array belongs gives nothing; no file gives no stack and keeps the old one.
    const Bytes odd =
        PropertyList::write(PropertyValue::Dictionary{{"RKImageAdjustments", PropertyValue::Dictionary{}}},
                            PropertyList::Format::binary);
    // The same file is written over while the version keeps its path: the second call must read
    // the disk again and not answer from the first list.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(odd.data()), odd.size());
    EXPECT_TRUE(version._getRawImageAdjustmentsFromPList().empty());
    AperturePhotoVersionDefinition noFile;
    // A stack is put in place beforehand, so the check can tell a version left alone from one
    // whose stack was cleared.
    const auto kept = std::make_shared<ApertureImageAdjustmentStack>(false, 0, 0, 1, 1);
    noFile._adjustments = kept;
    EXPECT_EQ(noFile.makeAdjustmentsFromVersionFile(true), nullptr);
    EXPECT_EQ(noFile._adjustments, kept);
}

// A version without adjustments can use one stack together with others of the same size and
// rotation. Sharing is only sound if nothing of a single version gets into that stack.
TEST(ApertureVersionRows, OnlyUneditedVersionsOfOneGeometryShareTheirStack) {
    ApertureUneditedStacks unedited;
    // The height is always 3000, so the versions made here differ only in width and rotation.
    const auto versionOf = [](double width, std::int64_t rotation) {
        AperturePhotoVersionDefinition version;
        version._masterFileWidth = width;
        version._masterFileHeight = 3000;
        version._rotation = rotation;
        return version;
    };
    auto first = versionOf(4000, 0);
    auto second = versionOf(4000, 0);
    // The first call fills the cache and the second must return the same object; the pointers are
    // compared, not the contents.
    const auto shared = first.makeAdjustments({}, true, &unedited);
    EXPECT_EQ(second.makeAdjustments({}, true, &unedited), shared);
    EXPECT_EQ(shared->originalImageSize().width, 4000);
    EXPECT_TRUE(shared->developAdjustment()) << "the fresh stack's defaults, as an own stack has them";

    // Another width or rotation, an adjustment of its own, or the camera's white balance of the master:
    // a stack of its own, the shared one left as it was.
    auto wider = versionOf(4001, 0);
    // A width of 4001 instead of 4000, or a quarter turn, is enough for a separate stack. The
    // turned one carries its 90 degrees itself.
    auto turned = versionOf(4000, 90);
    EXPECT_NE(wider.makeAdjustments({}, true, &unedited), shared);
    EXPECT_EQ(turned.makeAdjustments({}, true, &unedited)->combinedRotation(), 90);
    auto edited = versionOf(4000, 0);
    const ArchiveValue::Dictionary exposure{{"inputKeys", ArchiveValue::Dictionary{{"inputEV", 1.5}}},
                                            {"enabled", true}};
    // The geometry equals that of the shared stack, so only the adjustment can cause a separate
    // one. Its inputEV of 1.5 arrives as an exposure of 1.5.
    const auto own = edited.makeAdjustments(
        {ApertureImageAdjustmentData("RKExposureOperation", "A", 1, 1, exposure, false)}, true, &unedited);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->developAdjustment()->light.exposure, 1.5);
    auto balanced = versionOf(4000, 0);
    ImageProperties properties;
    // In Exif a WhiteBalance of 1 means manual. It comes from the master's properties and not from
    // an adjustment, so an empty list of adjustments alone does not make a version shareable.
    properties.rawValue[std::string(kCGImagePropertyExifDictionary)] =
        PropertyValue(PropertyValue::Dictionary{{"WhiteBalance", PropertyValue(std::int64_t{1})}});
    balanced.masterIOProperties = properties;
    const auto camera = balanced.makeAdjustments({}, true, &unedited);
    EXPECT_NE(camera, shared);
    EXPECT_EQ(camera->developAdjustment()->cameraWB.cameraWB, EXIFWhiteBalance::Manual);
    // Checked last, after the edited and the balanced version were built: neither the white
    // balance nor the exposure of 1.5 may have reached the shared stack.
    EXPECT_EQ(shared->developAdjustment()->cameraWB.cameraWB, std::nullopt);
    EXPECT_EQ(shared->developAdjustment()->light.exposure, std::nullopt);
}

TEST(ApertureVersionRows, VisibilityPairsAndTheIncrementalRead) {
    GeneratedLibrary library;
    // Master 1 gets three versions, of which one is in the trash and one is hidden, and master 2
    // becomes its alternate. The adjustment row belongs to V1 and has NULL for its name and index.
    library.library(
        masterSql({1}) + masterSql({2}) + versionSql(1, 2001, "TRASHED") + versionSql(1, 2002, "HIDDEN") +
        "UPDATE RKVersion SET isInTrash = 1 WHERE uuid = 'TRASHED';"
        "UPDATE RKVersion SET showInLibrary = 0 WHERE uuid = 'HIDDEN';"
        "UPDATE RKMaster SET alternateMasterUuid = 'M2' WHERE modelId = 1;"
        "INSERT INTO RKImageAdjustment (modelId, uuid, name, versionUuid, adjIndex, isEnabled, data) "
        "VALUES (1, 'A', NULL, 'V1', NULL, 1, x'00');");
    const auto reader = library.load({CatalogHelperConfigurationOption::skipReadRawDataFromDisk,
                                      CatalogHelperConfigurationOption::processAllPhotosInPairs});
    const auto master = std::dynamic_pointer_cast<ApertureMasterDefinition>(reader->master("M1"));
    ASSERT_TRUE(master);
    // Of the three versions of master 1 only V1 comes back, as the trashed and the hidden one are
    // left out here too.
    const auto incremental = reader->versionsOfMaster(master);
    EXPECT_EQ(incremental.size(), 1u) << "the pair belongs to the other master";
    // hasVersion speaks for the full read only, while version also finds a record that an
    // incremental read brought in. The order matters: after the full read below this would no
    // longer be false.
    EXPECT_FALSE(reader->hasVersion("V1")) << "an incremental read is no full read";
    EXPECT_TRUE(reader->version("V1"));

    const auto all = byUuid(reader->versions(nullptr));
    // The three are V1, V2 and V1_alt. The last is V1 once more for the alternate master, with a
    // uuid of its own so that both fit in one map.
    EXPECT_EQ(all.size(), 3u);
    EXPECT_TRUE(all.count("V1_alt"));
    EXPECT_EQ(all.at("V1_alt")->_masterUuid, "M2");
    EXPECT_FALSE(all.count("TRASHED") || all.count("HIDDEN"));
    // The undecodable adjustment is left out: the stack carries only the geometry.
    ASSERT_TRUE(stackOf(*all.at("V1")));
    EXPECT_FALSE(stackOf(*all.at("V1"))->cropAdjustment());

    // With adjustments skipped there is no stack at all, unlike above, where V1 had one with
    // nothing but its geometry.
    const auto skipping = library.load({CatalogHelperConfigurationOption::skipReadRawDataFromDisk,
                                        CatalogHelperConfigurationOption::skipReadAdjustments});
    EXPECT_EQ(byUuid(skipping->versions(nullptr)).at("V1")->adjustments(), nullptr);
}

TEST(ApertureRealVersions, TheFactoryMakesTheReaderAndProjectsBecomeAlbums) {
    TestFolder folder;
    // Both package extensions must lead to the same reader, so the whole check runs once for each
    // name.
    for (const std::string name : {"Test.aplibrary", "Test.migratedaplibrary"}) {
        const fs::path package = copyRealLibrary(folder.path(), name);
        // The factory returns a general helper, and the cast succeeds only if it chose the
        // Aperture reader for this package.
        const auto reader = std::dynamic_pointer_cast<ApertureCatalogHelper>(
            CatalogHelperFactory::getCatalogHelper(package.string(), CatalogHelperConfiguration{}));
        ASSERT_TRUE(reader) << name;
        ASSERT_TRUE(reader->Load());
        std::map<std::string, std::shared_ptr<AlbumDefinition>> byName;
        for (const auto& project : reader->projects())
            byName[project->name()] = reader->projectAlbum(project->uuid());
        for (const char* project : {"Import", "Elder Park"}) {
            // The name is looked up before at() is called, so a missing project fails with its
            // name instead of an exception, and a project without an album fails the same way.
            ASSERT_TRUE(byName.count(project) && byName.at(project)) << project;
            EXPECT_EQ(byName.at(project)->orderNumber(), 1);
        }
        EXPECT_EQ(byName.at("Elder Park")->versionUuids(),
                  std::vector<std::string>{"QwWcnIjYRUOOiAt0h6RYWg"});
        EXPECT_EQ(reader->projectAlbum("no such project"), nullptr);
        // An unknown project gives no answer, which is not the same as the answer false.
        EXPECT_EQ(reader->isTopLevelProject("no such project"), std::nullopt);
        fs::remove_all(package);
    }
}

// The check runs both ways: each listed version is in exactly one project album, and each uuid in
// an album belongs to a listed version.
TEST(ApertureRealVersions, EveryPhotoIsInTheAlbumOfItsOneProject) {
    TestFolder folder;
    const fs::path package = copyRealLibrary(folder.path());
    const auto reader = std::dynamic_pointer_cast<ApertureCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(package.string(), CatalogHelperConfiguration{}));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Load());
    // The names are collected in a list and not overwritten, so a version in two projects shows up
    // with two names.
    std::map<std::string, std::vector<std::string>> projectsOf; // version uuid → project names
    for (const auto& project : reader->projects()) {
        const auto album = reader->projectAlbum(project->uuid());
        ASSERT_TRUE(album) << project->name();
        EXPECT_EQ(album->name(), project->name());
        for (const auto& uuid : album->versionUuids())
            projectsOf[uuid].push_back(project->name());
    }
    std::set<std::string> listed;
    for (const auto& version : reader->versions(nullptr))
        listed.insert(version->uuid());
    // Albums hold videos as well as photos, so both lists are joined before the comparison.
    for (const auto& version : reader->videoVersions(nullptr))
        listed.insert(version->uuid());
    // The thirteen photo versions are the least to expect, and videos can only add to them. It
    // also keeps the loop below from passing on an empty set.
    EXPECT_GE(listed.size(), 13u);
    for (const auto& uuid : listed) {
        ASSERT_TRUE(projectsOf.count(uuid)) << uuid << " is in no project";
        EXPECT_EQ(projectsOf.at(uuid).size(), 1u) << uuid;
    }
    // The way back: a uuid that an album names but no read returns, such as that of a left out
    // version, fails here.
    for (const auto& [uuid, names] : projectsOf)
        EXPECT_TRUE(listed.count(uuid)) << uuid << " of " << names.front() << " is not listed";
}

// The paths are set by hand on a version that was never read, so the only thing that changes
// between the two halves is which files are on disk.
TEST(ApertureVersionRows, PreviewsAreThoseWhoseFilesExist) {
    TestFolder folder;
    AperturePhotoVersionDefinition version;
    version._uuid = "V";
    version._pixelWidth = 640;
    version._pixelHeight = 480;
    version._thumbnailPath = (folder.path() / "thumb.jpg").string();
    version._miniThumbnailPath = (folder.path() / "mini.jpg").string();
    version._previewPath = (folder.path() / "preview.jpg").string();
    // Only the thumbnail exists at first. The full size path is set but has no file, so it gives
    // nothing, and one preview is left.
    std::ofstream(folder.path() / "thumb.jpg") << "x";
    GeneratedLibrary library;
    const auto reader = library.load();
    EXPECT_EQ(reader->fullSizePreview(version), std::nullopt);
    EXPECT_TRUE(reader->hasPreviews(version));
    EXPECT_EQ(reader->allPreviews(version)->size(), 1u);

    std::ofstream(folder.path() / "mini.jpg") << "x";
    std::ofstream(folder.path() / "preview.jpg") << "x";
    const auto all = *reader->allPreviews(version);
    // Three files give four previews, because the preview file answers for both largeSize and
    // fullSize. Only the full size entry states the version's 640 pixels of width; the large one
    // leaves its width open.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at(PreviewQuality::largeSize).path, all.at(PreviewQuality::fullSize).path);
    EXPECT_EQ(all.at(PreviewQuality::fullSize).width, 640);
    EXPECT_EQ(all.at(PreviewQuality::largeSize).width, std::nullopt);

    // A version of another reader, even with a preview file, has none here.
    testing::FakeVersion other("V", "M");
    // The path points to a file that exists by now, so the empty answer can only come from the
    // type of the version.
    other._previewPath = version._previewPath;
    EXPECT_EQ(reader->allPreviews(other), std::nullopt);
    EXPECT_FALSE(reader->hasPreviews(other));
}

} // namespace
} // namespace quor

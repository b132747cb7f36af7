// The Photos writer's preparation: its small types, the destination it lays out from the template,
// the refusals (each leaving nothing a retry would trip over), the entity numbers and the generator
// it seeds from the copy.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

TEST(NewApplePhotosCreatorTypes, VersionsAndProgressSteps) {
    namespace v = new_apple_photos_library_version;
    // Parsing accepts an upper-case V, and text it does not know falls back to v6 instead of
    // failing: "v7" and the empty string both come out as v6.
    EXPECT_EQ(v::fromString("V5"), NewApplePhotosLibraryVersion::v5);
    EXPECT_EQ(v::fromString("v6"), NewApplePhotosLibraryVersion::v6);
    EXPECT_EQ(v::fromString("v7"), NewApplePhotosLibraryVersion::v6);
    EXPECT_EQ(v::fromString(""), NewApplePhotosLibraryVersion::v6);
    // Labels do not follow the enumerator names: v5 is labelled "v9", and the latest version
    // "v10".
    EXPECT_EQ(v::versionLabel(v::latest), "v10");
    EXPECT_EQ(v::versionLabel(NewApplePhotosLibraryVersion::v5), "v9");
    // Unlike the text form, a raw value has no fallback: 0 is v5, while 2 yields nullopt.
    EXPECT_EQ(v::fromRawValue(0), NewApplePhotosLibraryVersion::v5);
    EXPECT_EQ(v::fromRawValue(2), std::nullopt);

    // The writer's phases are the database writers' own.
    const auto options = NewApplePhotosCatalogCreatorOptions::make("Trip", "/tmp");
    const auto creator = NewApplePhotosCatalogCreator::create(&options);
    // Each step maps its own 0 to 1 onto a slice of the whole. The database slice ends at 0.55,
    // exactly where the file slice begins, so the total neither jumps nor runs backwards between
    // the phases.
    EXPECT_DOUBLE_EQ(creator->databaseOperationsProgressStep().progress(0.0), 0.45);
    EXPECT_DOUBLE_EQ(creator->databaseOperationsProgressStep().progress(1.0), 0.55);
    EXPECT_DOUBLE_EQ(creator->fileOperationsProgressStep().progress(0.0), 0.55);
    EXPECT_DOUBLE_EQ(creator->fileOperationsProgressStep().progress(1.0), 1.0);
}

TEST(NewApplePhotosCreator, IsMadeOnlyFromPhotosOptions) {
    const auto photos = NewApplePhotosCatalogCreatorOptions::make("Trip", "/tmp");
    // The tests below lean on these defaults: with videos ignored and media not embedded, an
    // unchanged set of options yields a masters folder beside the library and no videos folder.
    EXPECT_TRUE(photos.ignoreVideos);
    EXPECT_TRUE(photos.adjustDevelopSettingsUsingML);
    EXPECT_FALSE(photos.copyReferencedMasterFiles);
    EXPECT_FALSE(photos.exportSidecarXMP);
    EXPECT_FALSE(photos.familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary);
    EXPECT_TRUE(NewApplePhotosCatalogCreator::create(&photos));

    const auto lightroom = LightroomCatalogCreatorOptions::make("Trip", LRLibraryVersion::v10, "/tmp");
    // Options of another family and a null pointer are both answered with an empty result, not an
    // exception; make() reports the same refusal through has_value().
    EXPECT_FALSE(NewApplePhotosCatalogCreator::create(&lightroom));
    EXPECT_FALSE(NewApplePhotosCatalogCreator::create(nullptr));
    EXPECT_FALSE(NewApplePhotosCatalogCreator::make(lightroom).has_value());
}

class NewApplePhotosPreparation : public ::testing::Test {
protected:
    // Only names the path. Nothing here creates it, so a test that needs the folder beforehand
    // must make it itself.
    fs::path out() const { return folder.path() / "Out"; }
    CatalogCreatorOptions options(const std::string& name = "Trip") const {
        return NewApplePhotosCatalogCreatorOptions::make(name, out().string());
    }
    // Dereferences without a check, so the options passed in must be of the Photos family, as
    // those from options() are.
    static NewApplePhotosCatalogCreatorOptions& part(CatalogCreatorOptions& options) {
        return *options.familyOptions<NewApplePhotosCatalogCreatorOptions>();
    }
    // A copy of the built template changed by `sql`, as the options' template.
    fs::path changedTemplate(const std::string& sql) const {
        // The name is fixed, so a test that calls this more than once removes the previous copy
        // first. It lies beside Out, not in it, and so never shows up in a listing of the
        // destination.
        const auto copy = folder.path() / "Changed.photoslibrary";
        copyPhotosLibrary(*Bundle::main().url("NewApplePhotosAppCatalogBase", "photoslibrary",
                                              "Assets/NewApplePhotosAppCatalogBase"),
                          copy);
        // The connection is a local and is closed on return, before a creator gets to read the
        // changed template.
        Database db(copy / "database" / "Photos.sqlite");
        db.executeScript(sql);
        return copy;
    }
    // Lists everything below `path`, at any depth, as relative names with forward slashes. A
    // folder that does not exist gives an empty set, and an error midway ends the listing early
    // without a failure, because the error code overloads do not throw.
    std::set<std::string> entries(const fs::path& path) const {
        std::set<std::string> names;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(path, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            names.insert(fs::relative(it->path(), path).generic_string());
        return names;
    }

    TestFolder folder;
};

TEST_F(NewApplePhotosPreparation, LaysOutTheLibraryAndTheMediaFoldersOfEachMode) {
    struct Case {
        const char* name;
        bool embed;
        bool ignoreVideos;
        std::set<std::string> expected; // below Out, besides the package's own files
    };
    // The folder names are localized and then made fit for a path, so the expectation is built
    // through the same two calls instead of spelling out a name.
    const std::string masters = safeComponent(localized("ApplePhotosCreatorOptions.FolderName.Masters"));
    const std::string videos = safeComponent(localized("ApplePhotosCreatorOptions.FolderName.Videos"));
    const std::vector<Case> cases{
        {"referenced, videos ignored", false, true, {"Trip", masters}},
        {"referenced with videos", false, false, {"Trip", masters, videos}},
        {"embedded", true, false, {"Trip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own: the library left by the previous case would
        // otherwise be refused as already there.
        TestFolder local;
        auto o = NewApplePhotosCatalogCreatorOptions::make("Trip", (local.path() / "Out").string());
        part(o).embedMediaInLibrary = c.embed;
        o.ignoreVideos = c.ignoreVideos;
        auto creator = NewApplePhotosCatalogCreator::create(&o);
        creator->prepare();
        ASSERT_TRUE(creator->isPrepared());
        const auto base = local.path() / "Out";
        // The output name is used twice, for the enclosing folder and for the package in it:
        // Out/Trip/Trip.photoslibrary.
        const auto bundle = base / "Trip" / "Trip.photoslibrary";
        EXPECT_EQ(creator->bundleURL(), bundle);
        EXPECT_EQ(creator->openableURL(), bundle);
        EXPECT_EQ(creator->pathURL(), base / "Trip");
        EXPECT_EQ(creator->databaseURL(), bundle / "database" / "Photos.sqlite");
        EXPECT_EQ(creator->renderFolderUrl(), bundle / "resources" / "renders");
        EXPECT_TRUE(fs::is_directory(bundle / "resources" / "renders"));
        EXPECT_TRUE(fs::is_regular_file(bundle / "database" / "DataModelVersion.plist"));
        // Deliberately one level deep, so the package's contents stay out of the comparison while
        // any stray file or folder directly in Out would fail it.
        std::set<std::string> top;
        for (const auto& entry : fs::directory_iterator(base))
            top.insert(entry.path().filename().string());
        EXPECT_EQ(top, c.expected);
        if (c.embed) {
            // Embedded media share one folder inside the package, so masters and videos have the
            // same URL and nothing is added beside Trip.
            EXPECT_EQ(creator->masterFolderURL(), bundle / "originals");
            EXPECT_EQ(creator->videoFolderURL(), bundle / "originals");
            EXPECT_TRUE(fs::is_directory(bundle / "originals"));
        } else {
            EXPECT_EQ(creator->masterFolderURL(), base / masters);
            // When videos are ignored the URL is absent altogether, not a path to a folder that
            // was never made.
            EXPECT_EQ(creator->videoFolderURL(),
                      c.ignoreVideos ? std::nullopt : std::optional<fs::path>(base / videos));
        }
    }
}

TEST_F(NewApplePhotosPreparation, EachRefusalNamesItsCause) {
    struct Case {
        const char* name;
        // May change the disk, the options or both; it runs after Out has been cleared and before
        // the creator is made.
        std::function<void(CatalogCreatorOptions&)> arrange;
        CatalogCreatorError::Code code;
        std::string key;
    };
    const auto masters = [&] {
        return out() / safeComponent(localized("ApplePhotosCreatorOptions.FolderName.Masters"));
    };
    const std::vector<Case> cases{
        {"template missing",
         [&](CatalogCreatorOptions& o) {
             // Nothing creates this path, so the template lookup has to fail.
             part(o).databaseTemplateUrl = folder.path() / "None.photoslibrary";
         },
         CatalogCreatorError::Code::cannotInitialize, "CatalogCreator.Error.DBTemplateFileNotFound"},
        {"destination is a file",
         [&](CatalogCreatorOptions&) {
             // An output stream creates no parent folders; without this line the file would
             // silently not be written and the case would test nothing.
             fs::create_directories(out());
             std::ofstream(out() / "Trip") << "x";
         },
         CatalogCreatorError::Code::cannotInitialize, "CatalogCreator.Error.InconsistentDestinationPath"},
        {"library already there",
         [&](CatalogCreatorOptions&) { fs::create_directories(out() / "Trip" / "Trip.photoslibrary"); },
         CatalogCreatorError::Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates"},
        {"masters folder exists, empty", [&](CatalogCreatorOptions&) { fs::create_directories(masters()); },
         CatalogCreatorError::Code::cannotCreateDestination,
         "CatalogCreator.Error.InconsistentDestinationMasterPath"},
        {"videos folder exists",
         [&](CatalogCreatorOptions& o) {
             // Videos are ignored by default, and then the layout has no videos folder for the
             // existing one to clash with.
             o.ignoreVideos = false;
             fs::create_directories(out() /
                                    safeComponent(localized("ApplePhotosCreatorOptions.FolderName.Videos")));
         },
         CatalogCreatorError::Code::cannotCreateDestination,
         "CatalogCreator.Error.InconsistentDestinationVideoPath"},
        {"masters folder below a file",
         [&](CatalogCreatorOptions& o) {
             fs::create_directories(out());
             std::ofstream(out() / "plain") << "x";
             // No folder can be created below a regular file, so this reaches the failure of
             // creating the masters folder, as opposed to the refusal of one that already exists.
             part(o)._masterFolder = (out() / "plain").string();
         },
         CatalogCreatorError::Code::cannotCreateDestination, "CatalogCreator.Error.CannotCreateMasterFolder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one Out, so what the previous one arranged must go. On the first pass
        // there is nothing to remove, which is not an error.
        fs::remove_all(out());
        auto o = options();
        c.arrange(o);
        auto creator = NewApplePhotosCatalogCreator::create(&o);
        try {
            creator->prepare();
            // Records the failure and carries on, so the remaining cases still run.
            ADD_FAILURE() << "prepared";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), c.code);
            const auto text = localized(c.key);
            // The localized text may hold a "%@" that the real message fills in, so only the part
            // before it is compared: for "Cannot open %@ now" that is "Cannot open ". Without a
            // placeholder find() returns npos and substr() takes the whole of both strings.
            EXPECT_EQ(error.reason().substr(0, text.find("%@")), text.substr(0, text.find("%@")));
        }
        EXPECT_FALSE(creator->isPrepared());
    }
    // With the media embedded the same masters folder is not examined.
    fs::remove_all(out());
    // The same arrangement that was refused above; embedding the media is the only difference.
    fs::create_directories(masters());
    auto o = options();
    part(o).embedMediaInLibrary = true;
    auto creator = NewApplePhotosCatalogCreator::create(&o);
    EXPECT_NO_THROW(creator->prepare());
}

TEST_F(NewApplePhotosPreparation, ARefusedMastersFolderLeavesNothingAndARetrySucceeds) {
    const auto masters = out() / safeComponent(localized("ApplePhotosCreatorOptions.FolderName.Masters"));
    fs::create_directories(masters);
    auto o = options();
    auto creator = NewApplePhotosCatalogCreator::create(&o);
    EXPECT_THROW(creator->prepare(), CatalogCreatorError);
    // The exact listing shows that no Trip folder stays behind. A leftover package would make the
    // retry fail as a library already there.
    EXPECT_EQ(entries(out()), (std::set<std::string>{masters.filename().string()}));
    fs::remove(masters);
    // Retries on the same creator, so the failed attempt must leave neither files nor internal
    // state that blocks a second one.
    creator->prepare();
    EXPECT_TRUE(creator->isPrepared());
}

TEST_F(NewApplePhotosPreparation, ASecondPreparationCopiesOnce) {
    auto o = options();
    auto creator = NewApplePhotosCatalogCreator::create(&o);
    creator->prepare();
    // A file the template does not have: copying the library afresh would lose it. The second call
    // must also not refuse the package that the first one put there.
    const auto marker = *creator->bundleURL() / "marker";
    std::ofstream(marker) << "kept";
    creator->prepare();
    EXPECT_TRUE(fs::exists(marker));
}

TEST_F(NewApplePhotosPreparation, AHostileOutputNameStaysInsideTheOutputFolder) {
    for (const std::string name : {"../x", "a/b", ".."}) {
        SCOPED_TRACE(name);
        fs::remove_all(out());
        auto o = options(name);
        auto creator = NewApplePhotosCatalogCreator::create(&o);
        creator->prepare();
        // Both sides are resolved, so that ".." parts and a temporary folder reached through a
        // symbolic link do not distort the comparison.
        const auto bundle = fs::weakly_canonical(*creator->bundleURL());
        const auto root = fs::weakly_canonical(out());
        // rfind() from position 0 is a prefix test. The added slash keeps a sibling such as "Out2"
        // from passing as being inside "Out".
        EXPECT_EQ(bundle.string().rfind(root.string() + "/", 0), 0u) << bundle;
        // Exactly two levels below the root: a name such as "a/b" must not turn into nested
        // folders either.
        EXPECT_EQ(bundle.parent_path().parent_path(), root);
    }
}

TEST_F(NewApplePhotosPreparation, ReadsTheEntityNumbersAndSeedsTheGenerator) {
    auto o = options();
    auto creator = NewApplePhotosCatalogCreator::create(&o);
    creator->prepare();
    // These numbers belong to the bundled template, as do the last ids below; exchanging the
    // template means updating them.
    EXPECT_EQ(creator->pk().at("Keyword"), 40);
    EXPECT_EQ(creator->pk().at("FileSystemVolume"), 26);
    EXPECT_EQ(creator->pk().at("ImportSession"), 37);
    auto& generator = *creator->entityGenerator();
    EXPECT_EQ(generator.lastId("ZGENERICALBUM"), 45);
    EXPECT_EQ(generator.lastId("ZALBUMLIST"), 7);
    // A table without a seeded counter reports nullopt, not 0, and its first entity gets id 1,
    // whereas ZGENERICALBUM goes on from 45 to 46.
    EXPECT_EQ(generator.lastId("ZKEYWORD"), std::nullopt);
    EXPECT_EQ(generator.lastId("ZASSET"), std::nullopt);
    EXPECT_EQ(generator.createEntity("a", "ZGENERICALBUM")->id_local, 46);
    EXPECT_EQ(generator.createEntity("k", "ZKEYWORD")->id_local, 1);

    // Numbering a keyword tree draws on the unlabelled counter, which seeding leaves at 0.
    CatalogKeywordTreeNode root(std::nullopt);
    for (const char* name : {"Cars", "Animals", "Birds"})
        root.addChild(std::make_shared<CatalogKeywordTreeNode>(CatalogKeyword(
            100, std::string("uuid-") + name, name, std::nullopt, std::nullopt, false, std::nullopt)));
    // Replaces the id 100 each child was built with. The root, created without a value, takes 1
    // first; the ids 46 and 1 handed out above belong to labelled counters and do not shift this
    // one.
    numberKeywordTree(root, -1, generator);
    EXPECT_EQ(root.value()->id(), 1);
    EXPECT_EQ(root.sourceId(), -1);
    std::vector<std::pair<std::string, std::int64_t>> children;
    for (const auto& child : root.children()) {
        children.emplace_back(*child->value()->name(), child->value()->id());
        EXPECT_EQ(child->value()->parent(), 1);
    }
    // Numbers follow the names in alphabetical order, Animals 2, Birds 3, Cars 4, while the list
    // of children keeps the order of insertion, so Cars comes first with the highest id.
    EXPECT_EQ(children,
              (std::vector<std::pair<std::string, std::int64_t>>{{"Cars", 4}, {"Animals", 2}, {"Birds", 3}}));
}

TEST_F(NewApplePhotosPreparation, ATemplateThatCannotBeWrittenFailsAndLeavesNothing) {
    // The first change takes away a row the entity numbers are read from, the second a column of
    // the keyword table. Both must be noticed during preparation, before any photo is written.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"no Keyword entity", "DELETE FROM Z_PRIMARYKEY WHERE Z_NAME = 'Keyword';"},
        {"keyword table without its title", "ALTER TABLE ZKEYWORD DROP COLUMN ZSHORTCUT;"},
    };
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(out());
        fs::remove_all(folder.path() / "Changed.photoslibrary");
        auto o = options();
        part(o).databaseTemplateUrl = changedTemplate(sql);
        auto creator = NewApplePhotosCatalogCreator::create(&o);
        try {
            creator->prepare();
            ADD_FAILURE() << "prepared";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
        }
        EXPECT_FALSE(creator->isPrepared());
        // Checks the enclosing folder, not just the package in it, so that an empty Trip left
        // behind counts as a failure too.
        EXPECT_FALSE(fs::exists(out() / "Trip"));
    }
}

} // namespace
} // namespace quor

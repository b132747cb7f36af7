// The Lightroom Classic writer's creator: its options, the prepared destination with the copied
// template, the write connection, the memoised entities and the quality rule.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;

// The Lightroom part of an option set.
LightroomCatalogCreatorOptions& lr(CatalogCreatorOptions& options) {
    // The pointer from familyOptions is dereferenced without a check, so this helper is meant for
    // option sets that carry the Lightroom part, such as those from
    // LightroomCatalogCreatorOptions::make. It returns a reference into the caller's set, which
    // lets a test change a Lightroom setting in place.
    return *options.familyOptions<LightroomCatalogCreatorOptions>();
}
const LightroomCatalogCreatorOptions& lr(const CatalogCreatorOptions& options) {
    return *options.familyOptions<LightroomCatalogCreatorOptions>();
}

// regex_match has to cover the whole text, so extra characters before or after the identity fail,
// and so do lower-case digits. A template placeholder such as ADOBEVARIABLESTABLE40 does not match
// either, which is how the tests tell a renewed row from an untouched one.
bool isUpperCaseUUID(const std::string& text) {
    static const std::regex pattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, pattern);
}

// Lists the direct children by bare name, hidden ones included, so a stray file in a folder makes
// the comparison fail. The set makes the result independent of the order in which the file system
// returns the entries. A folder that does not exist throws.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Used for looking into a catalog that a creator has written, so that the check itself cannot
// alter the file.
Configuration readOnly() {
    Configuration configuration;
    configuration.readonly = true;
    return configuration;
}

// A missing template is recorded as a failure, but the test goes on with an empty path, so a
// following file copy throws. The generation names the subfolder, and its default matches the
// version that options() uses.
fs::path bundledTemplate(std::string_view generation = "v10") {
    const auto url = Bundle::main().url("EmptyCatalogBase", "lrcat.template",
                                        "Assets/EmptyCatalogBase/" + std::string(generation));
    EXPECT_TRUE(url);
    return url.value_or(fs::path());
}

// GoogleTest builds a new fixture object for each test, so the tests do not share an output
// folder. With the default name, the catalog ends up in Out/Trip below the test folder.
class LightroomCatalogCreatorTest : public ::testing::Test {
protected:
    CatalogCreatorOptions options(std::string name = "Trip") const {
        return LightroomCatalogCreatorOptions::make(std::move(name), LRLibraryVersion::v10, out().string());
    }
    // This is a path and nothing more: the folder does not exist until prepare makes it or a test
    // creates it to set up a conflict.
    fs::path out() const { return folder.path() / "Out"; }

    // A copy of the bundled template changed by `sql`, used as the options' template.
    fs::path changedTemplate(std::string_view sql) const {
        // Calls within one test share this path, so an earlier copy is removed first; copy_file
        // without an overwrite option throws when the target exists. A creator must therefore have
        // been prepared from one changed template before the next is requested.
        const auto path = folder.path() / "changed.lrcat.template";
        fs::remove(path);
        fs::copy_file(bundledTemplate(), path);
        Database db(path);
        db.executeScript(sql);
        return path;
    }

    testing::TestFolder folder;
};

TEST_F(LightroomCatalogCreatorTest, optionsStartFromTheWritersDefaults) {
    const auto o = options();
    EXPECT_TRUE(lr(o).separateImageAndVideoMasterHierarchies);
    EXPECT_TRUE(o.adjustDevelopSettingsUsingML);
    EXPECT_FALSE(o.copyReferencedMasterFiles);
    EXPECT_FALSE(o.exportSidecarXMP);
    EXPECT_FALSE(o.ignoreVideos);
    EXPECT_FALSE(o.applyPreviewSuffixToVersionName);
    EXPECT_EQ(o.folderLayout, FolderLayoutType::Flat);
    EXPECT_EQ(o.previewImportType, PreviewImportType::Never);
    EXPECT_EQ(o.previewImportQuality, PreviewImportQuality::FullSizeOnly);
    EXPECT_EQ(lr(o).libraryStructureExportType, LibraryStructureExportType::SameAsOriginal);
    EXPECT_EQ(o.previewFileNameSuffix, "");
    EXPECT_FALSE(lr(o).databaseTemplateUrl);
    EXPECT_FALSE(lr(o).previewsTemplateUrl);
    EXPECT_EQ(lr(o)._targetLibraryVersion, LRLibraryVersion::v10);
    EXPECT_FALSE(o.outputUUID);
    EXPECT_EQ(o.catalogType, CatalogType::Lightroom);
    EXPECT_FALSE(o.embedMediaInLibrary());
    // Lightroom itself is the one known kind that the writer refuses as a source. Unknown is asked
    // separately and is accepted.
    for (auto type : catalog_type::knownCases())
        EXPECT_EQ(o.acceptsSourceType(type), type != CatalogType::Lightroom);
    EXPECT_TRUE(o.acceptsSourceType(CatalogType::Unknown));
    EXPECT_EQ(lr(o).MASTER_FOLDER_NAME, localized("LightroomCatalogCreatorOptions.FolderName.Masters"));
}

TEST_F(LightroomCatalogCreatorTest, folderPathRule) {
    auto options = LightroomCatalogCreatorOptions::make("Trip", LRLibraryVersion::v10, "/Out");
    // This is a reference into the option set, so the assignments further down change what the
    // later folderPath, masterFolder and videoFolder calls return.
    auto& o = lr(options);
    const auto& M = o.MASTER_FOLDER_NAME;
    const auto& V = o.VIDEO_FOLDER_NAME;
    const auto& P = o.PREVIEW_FOLDER_NAME;
    using T = CatalogCreatorOutputFolderType;
    EXPECT_EQ(o.folderPath("/Out", T::photoMasters()), "/Out/" + M);
    EXPECT_EQ(o.folderPath("/Out/", T::photoMasters()), "/Out/" + M);
    EXPECT_EQ(o.folderPath("/Out", T::videoMasters()), "/Out/" + V);
    EXPECT_EQ(o.folderPath("/Out", T::previewMasters()), "/Out/" + P);
    EXPECT_EQ(o.folderPath("/Out", T::custom("Extra")), "/Out/Extra");
    // A name from elsewhere stays one component.
    EXPECT_EQ(o.folderPath("/Out", T::custom("../x")).find("/../"), std::string::npos);
    EXPECT_EQ(o.masterFolder("/Out"), "/Out/" + M);
    EXPECT_EQ(o.videoFolder("/Out"), "/Out/" + V);

    // A given masters folder affects the two calls differently. folderPath still adds the masters
    // name, giving /Volumes/Disk/ plus that name, while masterFolder returns /Volumes/Disk bare.
    // Without a given folder, as above, both return the output folder plus the name.
    o._masterFolder = "/Volumes/Disk";
    EXPECT_EQ(o.folderPath("/Out", T::photoMasters()), "/Volumes/Disk/" + M);
    EXPECT_EQ(o.masterFolder("/Out"), "/Volumes/Disk");
    // With the hierarchies joined, videos follow the masters completely: they get the given
    // masters folder and also the masters name instead of the videos name.
    o.separateImageAndVideoMasterHierarchies = false;
    EXPECT_EQ(o.folderPath("/Out", T::videoMasters()), "/Volumes/Disk/" + M);
    EXPECT_EQ(o.videoFolder("/Out"), "/Volumes/Disk");
    // A given videos folder wins even though the hierarchies are still joined here, and it brings
    // the videos name back.
    o._videoFolder = "/Volumes/Video";
    EXPECT_EQ(o.folderPath("/Out", T::videoMasters()), "/Volumes/Video/" + V);
}

TEST_F(LightroomCatalogCreatorTest, onlyLightroomOptionsMakeACreator) {
    // Another writer's options, even for the Lightroom kind, or a value of no writer.
    const auto foreign = TemplateCatalogCreatorOptions::make(CatalogType::Lightroom, "Trip", out().string());
    // The catalog kind alone is not enough. These options say Lightroom but hold the template
    // writer's part, so create returns nothing instead of reading settings that are not there.
    EXPECT_FALSE(LightroomCatalogCreator::create(&foreign));
    // The cast turns the temporary into something whose address can be taken. The temporary lives
    // until the end of the full expression, so the pointer is valid throughout the call but must
    // not be kept after it.
    EXPECT_FALSE(LightroomCatalogCreator::create(&static_cast<const CatalogCreatorOptions&>(
        CatalogCreatorOptions(CatalogType::Lightroom, "Trip", out().string()))));
    EXPECT_FALSE(LightroomCatalogCreator::create(nullptr));
    EXPECT_FALSE(LightroomCatalogCreator::make(foreign));

    const auto o = options();
    const auto creator = LightroomCatalogCreator::create(&o);
    // The checks below dereference the creator, so the test has to stop here if none was made.
    ASSERT_TRUE(creator);
    EXPECT_EQ(creator->EXCLUDED_IMAGE_TYPES, std::set<ImageType>{ImageType::PDF});
    EXPECT_EQ(creator->BRONTAVEL_IMPORT_FOLDER, creator->BRONTAVEL_IMPORT_COLLECTION);
    EXPECT_FALSE(creator->isPrepared());
    EXPECT_FALSE(creator->openableURL());
    // The file step already reports 0.55 at its own start, which lies above the 0.5 of the
    // half-done database step.
    EXPECT_EQ(creator->databaseOperationsProgressStep().progress(0.5), 0.5);
    EXPECT_EQ(creator->fileOperationsProgressStep().progress(0.0), 0.55);

    // The callback runs once, during the call, even though this creator was never prepared.
    int calls = 0;
    creator->runCompletion([&] { ++calls; });
    EXPECT_EQ(calls, 1);

    // Not prepared: no connection, nothing logged.
    const auto databases = creator->openDatabases();
    EXPECT_FALSE(databases.main);
    EXPECT_FALSE(databases.secondary);
}

// The two calls differ in copyReferencedMasterFiles alone, so the 300 between 1,075,200 and
// 1,075,500 is what copying the referenced masters adds to the estimate.
TEST_F(LightroomCatalogCreatorTest, estimatedOutputSize) {
    auto o = options();
    EXPECT_EQ(LightroomCatalogCreator::estimatedOutputSize(2, o, 3, 100, 200), 1'075'200u);
    o.copyReferencedMasterFiles = true;
    EXPECT_EQ(LightroomCatalogCreator::estimatedOutputSize(2, o, 3, 100, 200), 1'075'500u);
}

TEST_F(LightroomCatalogCreatorTest, prepareLaysOutTheDestinationAndRenewsTheIdentities) {
    const auto o = options();
    LightroomCatalogCreator creator(o);
    creator.prepare();
    // The lines below dereference the optional locations, so an unprepared creator has to end the
    // test at this point.
    ASSERT_TRUE(creator.isPrepared());

    // The masters and videos folders are made new at the preparation (no second run can copy into
    // them), each stamped as the run's until it ends.
    EXPECT_EQ(entries(out()), (std::set<std::string>{"Trip", "Masters", "Videos"}));
    EXPECT_TRUE(fs::exists(out() / "Masters" / ".brontavel-run"));
    // The marker of an unfinished output stays until the run ends well.
    EXPECT_EQ(entries(out() / "Trip"), (std::set<std::string>{"Trip.lrcat", "Trip Previews.lrdata",
                                                              ".brontavel-unfinished", ".brontavel-made"}));
    EXPECT_TRUE(fs::is_directory(out() / "Trip" / "Trip Previews.lrdata"));
    EXPECT_EQ(creator.databaseURL(), out() / "Trip" / "Trip.lrcat");
    EXPECT_EQ(creator.outputLocation(), creator.databaseURL());
    EXPECT_EQ(creator.openableURL(), creator.databaseURL());
    EXPECT_EQ(creator.pathURL(), out() / "Trip");
    EXPECT_EQ(creator.previewsBundleURL(), out() / "Trip" / "Trip Previews.lrdata");
    // The listing above spells out Masters and Videos, while these two lines use the localized
    // names from the options. Both can hold only while the localized texts in use are those
    // English words.
    EXPECT_EQ(creator.masterFolderURL(), out() / lr(o).MASTER_FOLDER_NAME);
    EXPECT_EQ(creator.videoFolderURL(), out() / lr(o).VIDEO_FOLDER_NAME);
    // The options leave previewImportType at Never, so no previews folder is planned and the
    // location stays empty.
    EXPECT_FALSE(creator.previewFolderURL());

    // The template's counter is 100: the first identity handed out is 101.
    ASSERT_TRUE(creator.entityGenerator());
    EXPECT_EQ(creator.entityGenerator()->currentId(), 100);

    {
        // The inner block ends this connection before the modification time is read and prepare is
        // called again, so the check cannot disturb either.
        Database db(*creator.databaseURL(), readOnly());
        // A set drops repeated values, so the size of six further down proves that the identities
        // differ from one another and not merely that there are six rows.
        std::set<std::string> identities;
        db.forEachRow("SELECT id_global FROM Adobe_variablesTable", {}, [&](const Row& row) {
            const auto text = row.get<std::string>(0);
            EXPECT_TRUE(isUpperCaseUUID(text)) << text;
            identities.insert(text);
            return true;
        });
        EXPECT_EQ(identities.size(), 6u);
        // Comparing with an empty list, instead of asking whether the result is empty, makes a
        // failure print the violations that were found.
        EXPECT_EQ(testing::lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
    }

    // A second preparation changes nothing.
    const auto before = fs::last_write_time(*creator.databaseURL());
    creator.prepare();
    EXPECT_EQ(fs::last_write_time(*creator.databaseURL()), before);
    // currentId only read the counter earlier, so the first nextId is still 100 + 1. A second
    // preparation that handed out identities or rebuilt the generator from a changed counter would
    // show up here.
    EXPECT_EQ(creator.entityGenerator()->nextId(), 101);
}

TEST_F(LightroomCatalogCreatorTest, theOutputNameStaysOneComponentOfTheOutputFolder) {
    // Joined as it stands, this name would lead from Out to a folder Escape beside it. The test
    // does not fix what the cleaned name looks like, just that the catalog folder is a direct
    // child of Out and that nothing appears at the outer place.
    LightroomCatalogCreator creator(options("../Escape"));
    creator.prepare();
    const auto catalogFolder = *creator.pathURL();
    EXPECT_EQ(catalogFolder.parent_path(), out());
    EXPECT_EQ(creator.databaseURL()->parent_path(), catalogFolder);
    EXPECT_FALSE(fs::exists(folder.path() / "Escape"));
}

TEST_F(LightroomCatalogCreatorTest, everyGenerationIsPrepared) {
    for (auto version : {LRLibraryVersion::v10, LRLibraryVersion::v9, LRLibraryVersion::v8}) {
        const std::string name(lr_library_version::name(version));
        SCOPED_TRACE(name);
        // Every version gets its own output folder, because a masters folder left by an earlier
        // preparation would make the next one fail.
        const auto o = LightroomCatalogCreatorOptions::make(name, version, (folder.path() / name).string());
        LightroomCatalogCreator creator(o);
        creator.prepare();
        // The name occurs three times in the path: as the output folder chosen by this test, as
        // the catalog folder that prepare makes in it, and as the stem of the catalog file.
        EXPECT_TRUE(fs::exists(folder.path() / name / name / (name + ".lrcat")));
        EXPECT_TRUE(creator.entityGenerator());
    }
}

TEST_F(LightroomCatalogCreatorTest, optionalFoldersFollowTheOptions) {
    // One row changes one option and states the expected folders. For videos, own means a separate
    // folder, masters means the same location as the masters, and none means no location at all.
    struct Case {
        const char* name;
        std::function<void(CatalogCreatorOptions&)> change;
        bool previews;
        enum { own, masters, none } videos;
    };
    const std::vector<Case> cases{
        {"defaults", [](auto&) {}, false, Case::own},
        {"previews imported", [](auto& o) { o.previewImportType = PreviewImportType::WhenLossy; }, true,
         Case::own},
        {"videos with the masters", [](auto& o) { lr(o).separateImageAndVideoMasterHierarchies = false; },
         false, Case::masters},
        {"videos ignored", [](auto& o) { o.ignoreVideos = true; }, false, Case::none},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each row a fresh output folder, since prepare refuses a masters or
        // videos folder that is already there.
        auto o = LightroomCatalogCreatorOptions::make("Trip", LRLibraryVersion::v10,
                                                      (folder.path() / std::to_string(n++)).string());
        c.change(o);
        LightroomCatalogCreator creator(o);
        creator.prepare();
        EXPECT_EQ(creator.previewFolderURL().has_value(), c.previews);
        if (c.previews) {
            EXPECT_TRUE(fs::is_directory(*creator.previewFolderURL()));
        }
        // Ignored videos and videos stored with the masters are different results: the first
        // leaves the location empty, the second gives the masters location, so code using
        // videoFolderURL must handle an empty value.
        switch (c.videos) {
        case Case::own:
            EXPECT_NE(creator.videoFolderURL(), creator.masterFolderURL());
            EXPECT_TRUE(fs::is_directory(*creator.videoFolderURL()));
            break;
        case Case::masters:
            EXPECT_EQ(creator.videoFolderURL(), creator.masterFolderURL());
            break;
        case Case::none:
            EXPECT_FALSE(creator.videoFolderURL());
            break;
        }
    }

    // A given masters folder gets the masters folder name inside it, made with its parents.
    auto o = options("Given");
    // Neither Disk nor Deep exists yet, so prepare has to create the whole chain and not just the
    // last folder.
    lr(o)._masterFolder = (folder.path() / "Disk" / "Deep").string();
    LightroomCatalogCreator creator(o);
    creator.prepare();
    EXPECT_EQ(creator.masterFolderURL(), folder.path() / "Disk" / "Deep" / lr(o).MASTER_FOLDER_NAME);
    EXPECT_TRUE(fs::is_directory(*creator.masterFolderURL()));
}

TEST_F(LightroomCatalogCreatorTest, failuresOfThePreparation) {
    using Code = CatalogCreatorError::Code;
    // The reason's text, up to where the system's message of the failure follows.
    const auto text = [](std::string_view key, std::optional<std::string_view> argument = std::nullopt) {
        // If the text holds no placeholder, find returns npos and substr keeps the whole text, so
        // the same helper serves messages with and without a place name.
        const auto format = localized(key);
        // Without an argument, the text up to where the message names the place.
        return argument ? formatLocalized(format, *argument) : format.substr(0, format.find("%@"));
    };
    struct Case {
        const char* name;
        // Sets the scene up in `out` and changes the options.
        std::function<void(const fs::path& out, CatalogCreatorOptions&)> setUp;
        Code code;
        std::string reason;
    };
    // Read once up front because the setup that needs it ignores its options argument. It is
    // captured by reference, so it has to outlive the table, as it does here.
    const auto mastersName = lr(options()).MASTER_FOLDER_NAME;
    // Rows set the conflict up either on disk or in the options. In the row whose catalog is named
    // like the masters folder nothing exists beforehand: the catalog folder and the masters folder
    // would be one and the same path, and the masters message is the one reported.
    const std::vector<Case> cases{
        {"catalog template missing",
         [](const fs::path& o, auto& opts) { lr(opts).databaseTemplateUrl = o.parent_path() / "none.lrcat"; },
         Code::cannotInitialize,
         text("CatalogCreator.Error.DBTemplateFileNotFound", "Lightroom DB template")},
        {"previews template missing",
         [](const fs::path& o, auto& opts) {
             lr(opts).previewsTemplateUrl = o.parent_path() / "none.lrdata";
         },
         Code::cannotInitialize,
         text("CatalogCreator.Error.DBTemplateFileNotFound", "Lightroom DB Previews")},
        {"a file where the catalog folder goes",
         [](const fs::path& o, auto&) {
             // The output folder has to exist before a file can be written into it. The stream is
             // a temporary, so the file is closed at the end of its statement, before prepare
             // looks at the place.
             fs::create_directories(o);
             std::ofstream(o / "Trip") << "x";
         },
         Code::cannotInitialize, text("CatalogCreator.Error.InconsistentDestinationPath", "")},
        {"a catalog already in the catalog folder",
         [](const fs::path& o, auto&) {
             // Here Trip is a real folder and the catalog file inside it is what blocks the copy.
             // That gives cannotCreateDestination, whereas a plain file named Trip in the row
             // above gives cannotInitialize.
             fs::create_directories(o / "Trip");
             std::ofstream(o / "Trip" / "Trip.lrcat") << "x";
         },
         Code::cannotCreateDestination, text("CatalogCreator.Error.CannotCopyDBTemplates", "")},
        {"the masters folder exists (empty)",
         [&](const fs::path& o, auto&) { fs::create_directories(o / mastersName); },
         Code::cannotCreateDestination, text("CatalogCreator.Error.InconsistentDestinationMasterPath")},
        {"the catalog named like the masters folder",
         [](const fs::path&, auto& opts) { opts.outputName = lr(opts).MASTER_FOLDER_NAME; },
         Code::cannotCreateDestination, text("CatalogCreator.Error.InconsistentDestinationMasterPath")},
        {"the previews folder exists",
         [](const fs::path& o, auto& opts) {
             // Previews have to be switched on for this row, because a folder that the options
             // leave out is not examined and the preparation would succeed.
             opts.previewImportType = PreviewImportType::Always;
             fs::create_directories(o / lr(opts).PREVIEW_FOLDER_NAME);
         },
         Code::cannotCreateDestination, text("CatalogCreator.Error.InconsistentDestinationPreviewPath")},
        {"the videos folder exists",
         [](const fs::path& o, auto& opts) { fs::create_directories(o / lr(opts).VIDEO_FOLDER_NAME); },
         Code::cannotCreateDestination, text("CatalogCreator.Error.InconsistentDestinationVideoPath")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = folder.path() / ("case" + std::to_string(n++)) / "Out";
        auto opts = LightroomCatalogCreatorOptions::make("Trip", LRLibraryVersion::v10, o.string());
        c.setUp(o, opts);
        LightroomCatalogCreator creator(opts);
        // The error is caught by hand because its code and its reason are both checked. An
        // exception of another type leaves the block and fails the test.
        try {
            creator.prepare();
            ADD_FAILURE() << "prepared";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), c.code);
            // Just the beginning is compared, since the reason may go on with a place name or a
            // system message that differs between machines.
            EXPECT_EQ(error.reason().substr(0, c.reason.size()), c.reason);
            // An empty expected text would match the start of any reason, so this guards the
            // comparison above against a lookup that yields too little.
            EXPECT_GT(c.reason.size(), 20u);
        }
        EXPECT_FALSE(creator.isPrepared());
        EXPECT_FALSE(creator.databaseURL());
    }
}

TEST_F(LightroomCatalogCreatorTest, aRefusedOutputFolderCopiesNothingSoARetrySucceeds) {
    const auto o = options();
    fs::create_directories(out() / lr(o).VIDEO_FOLDER_NAME);
    LightroomCatalogCreator creator(o);
    EXPECT_THROW(creator.prepare(), CatalogCreatorError);
    // The videos folder made by the test is still the sole entry: the conflict was found before
    // the catalog folder or the masters folder was created, so there is nothing to clean up before
    // the retry.
    EXPECT_EQ(entries(out()), std::set<std::string>{lr(o).VIDEO_FOLDER_NAME});

    fs::remove(out() / lr(o).VIDEO_FOLDER_NAME);
    // The retry uses the same creator, so a failed prepare must not leave it in a state that
    // blocks a later one.
    creator.prepare();
    EXPECT_TRUE(creator.isPrepared());

    // Folders the options leave out are not looked at.
    const fs::path second = folder.path() / "Second";
    fs::create_directories(second / lr(o).VIDEO_FOLDER_NAME);
    auto without = LightroomCatalogCreatorOptions::make("Other", LRLibraryVersion::v10, second.string());
    without.ignoreVideos = true;
    LightroomCatalogCreator other(without);
    other.prepare();
    EXPECT_TRUE(other.isPrepared());
}

TEST_F(LightroomCatalogCreatorTest, theCounterOfTheCopiedCatalogSetsTheGenerator) {
    struct Case {
        const char* name;
        std::string sql;
        std::optional<std::int64_t> counter; // nothing: no generator
        bool fails = false;
    };
    // The stored counter is the last identity in use: 5000 makes the first entity 5001, and 42
    // makes it 43. A missing row still allows the preparation but gives no generator, while a text
    // or 12.5 ends it with cannotInitialize.
    const std::vector<Case> cases{
        {"counter 5000",
         "UPDATE Adobe_variablesTable SET value = 5000.0 WHERE name = 'Adobe_entityIDCounter'", 5000},
        {"integer counter", "UPDATE Adobe_variablesTable SET value = 42 WHERE name = 'Adobe_entityIDCounter'",
         42},
        {"no counter row", "DELETE FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'",
         std::nullopt},
        {"a counter that is no number",
         "UPDATE Adobe_variablesTable SET value = 'many' WHERE name = 'Adobe_entityIDCounter'", std::nullopt,
         true},
        {"a counter with a fraction",
         "UPDATE Adobe_variablesTable SET value = 12.5 WHERE name = 'Adobe_entityIDCounter'", std::nullopt,
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = LightroomCatalogCreatorOptions::make("Trip", LRLibraryVersion::v10,
                                                      (folder.path() / ("c" + std::to_string(n++))).string());
        lr(o).databaseTemplateUrl = changedTemplate(c.sql);
        LightroomCatalogCreator creator(o);
        if (c.fails) {
            try {
                creator.prepare();
                ADD_FAILURE() << "prepared";
            } catch (const CatalogCreatorError& error) {
                EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
            }
            EXPECT_FALSE(creator.isPrepared());
            continue;
        }
        creator.prepare();
        EXPECT_TRUE(creator.isPrepared());
        // This has to be an ASSERT, because the next check dereferences the generator whenever a
        // counter is expected.
        ASSERT_EQ(creator.entityGenerator() != nullptr, c.counter.has_value());
        if (c.counter) {
            EXPECT_EQ(creator.entityGenerator()->createEntity("first")->id_local, *c.counter + 1);
        }
    }
}

TEST_F(LightroomCatalogCreatorTest, placeholdersBeyondTheKnownCountStay) {
    auto o = options();
    lr(o).databaseTemplateUrl = changedTemplate(
        "INSERT INTO Adobe_variablesTable (id_local, id_global, name, value) VALUES (40, "
        "'ADOBEVARIABLESTABLE40', "
        "'x', ''), (39, 'ADOBEVARIABLESTABLE39', 'y', '');"
        "INSERT INTO AgPhotoPropertySpec (id_local, id_global) VALUES (41, 'AGPHOTOPROPERTYSPEC7')");
    LightroomCatalogCreator creator(o);
    creator.prepare();
    Database db(*creator.databaseURL(), readOnly());
    EXPECT_EQ(db.fetchValue<std::string>("SELECT id_global FROM Adobe_variablesTable WHERE id_local = 40"),
              "ADOBEVARIABLESTABLE40");
    // Number 39 is renewed while number 40 above keeps its placeholder, so the known count for
    // this table ends between them.
    EXPECT_TRUE(isUpperCaseUUID(
        *db.fetchValue<std::string>("SELECT id_global FROM Adobe_variablesTable WHERE id_local = 39")));
    // This row has id_local 41 while its placeholder ends in 7, and it is still renewed, so the
    // two numbers need not agree.
    EXPECT_TRUE(isUpperCaseUUID(
        *db.fetchValue<std::string>("SELECT id_global FROM AgPhotoPropertySpec WHERE id_local = 41")));
}

TEST_F(LightroomCatalogCreatorTest, theWriteConnectionLeavesOnlyTheCatalogBehind) {
    LightroomCatalogCreator creator(options());
    creator.prepare();
    const auto first = creator.openDatabases();
    ASSERT_TRUE(first.main);
    EXPECT_FALSE(first.secondary);
    // While the connection is open, asking again returns the same one instead of opening a second
    // writer on the catalog.
    EXPECT_EQ(creator.openDatabases().main, first.main);
    first.main->write([](Database& db) {
        for (int i = 0; i < 50; ++i)
            db.execute("INSERT INTO AgLibraryImport (id_local, importDate, name) VALUES (?, '', 'x')",
                       {1000 + i});
        // Lightroom's triggers on library files run on the writer's connection.
        db.execute("INSERT INTO AgLibraryFile (id_local, id_global, baseName, folder, idx_filename, "
                   "originalFilename) VALUES (2000, 'F', 'a', 0, 'a.jpg', 'a.jpg')");
    });
    // The catalog has to be closed before the folder is listed, because SQLite may keep journal
    // files beside an open database and they would appear as extra entries.
    creator.closeDatabases();
    // The marker of an unfinished output stays until the run ends well.
    EXPECT_EQ(entries(out() / "Trip"), (std::set<std::string>{"Trip.lrcat", "Trip Previews.lrdata",
                                                              ".brontavel-unfinished", ".brontavel-made"}));
    // A separate connection finds the 50 rows, which shows that the writes reached the catalog
    // file itself and did not depend on the writer's connection.
    Database db(*creator.databaseURL(), readOnly());
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryImport"), 50);

    // Closed, it opens a new connection.
    const auto again = creator.openDatabases();
    EXPECT_TRUE(again.main);
    EXPECT_NE(again.main, first.main);
    creator.close();
}

TEST_F(LightroomCatalogCreatorTest, memoisedEntities) {
    LightroomCatalogCreator unprepared(options());
    // Without a preparation there is no entity, yet the flag for a new one is true. A caller
    // therefore has to test the entity before it acts on the flag.
    EXPECT_EQ(unprepared.getOrCreateEntity("x", "y"), std::make_pair(std::optional<AdobeLREntity>(), true));

    LightroomCatalogCreator creator(options());
    creator.prepare();
    const auto [made, isNew] = creator.getOrCreateEntity(std::nullopt, "LibraryFolderForRootMasterFolder");
    ASSERT_TRUE(made);
    EXPECT_TRUE(isNew);
    // The key joins the identifier and the category with a colon. With no identifier the part
    // before the colon is empty, so such an entity exists once per category.
    EXPECT_EQ(made->key(), ":LibraryFolderForRootMasterFolder");
    const auto [again, againNew] =
        creator.getOrCreateEntity(std::nullopt, "LibraryFolderForRootMasterFolder");
    EXPECT_EQ(again, made);
    EXPECT_FALSE(againNew);

    // The options are handed over with each call, so the change made to this copy further down
    // takes effect without a new creator.
    auto o = options();
    const auto master = creator.getOrCreateRootFolderEntity("/Photos", o, false, true);
    // A video that is not copied shares the masters' root folder.
    EXPECT_EQ(creator.getOrCreateRootFolderEntity("/Photos", o, true, false).first, master.first);
    // The path is the same as for the masters, but a copied video with separate hierarchies gets
    // the VideoFolder category and with it an entity of its own, hence the true flag.
    const auto video = creator.getOrCreateRootFolderEntity("/Photos", o, true, true);
    EXPECT_TRUE(video.second);
    EXPECT_EQ(video.first->category, "VideoFolder");
    lr(o).separateImageAndVideoMasterHierarchies = false;
    EXPECT_EQ(creator.getOrCreateRootFolderEntity("/Photos", o, true, true).first, master.first);
}

} // namespace
} // namespace quor

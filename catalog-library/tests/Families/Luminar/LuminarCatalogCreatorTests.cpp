// The Luminar writer before its first row: its options, progress slices and texts, and the
// preparation that copies the templates and lays out the destination.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/LuminarMLModels.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/LuminarRealSchema.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using Version = LuminarAppVersion;
using Phase = DatabaseWriterPhase;

// Reaches the Luminar part inside general options. The result of the lookup is dereferenced
// unchecked, so the options must carry a Luminar part, as those from
// LuminarCatalogCreatorOptions::make do. The reference points into the given object, so writing
// through it changes those options.
LuminarCatalogCreatorOptions& lu(CatalogCreatorOptions& options) {
    return *options.familyOptions<LuminarCatalogCreatorOptions>();
}

// Snapshot of what lies below a folder, files and folders alike, as paths relative to it. The set
// is sorted and free of duplicates, so two snapshots compare with ==. The root itself is not
// listed: a missing root and an existing empty one both give an empty set.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> paths;
    std::error_code error;
    // The directory iterator below throws on a path that does not exist, so a destination that was
    // not made or was taken away again has to leave here first.
    if (!fs::exists(root, error))
        return paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(entry.path(), root).string());
    return paths;
}

// Finds a shipped template in the asset folder of the given version. When the bundle has no such
// file the path comes back empty, and the copy_file in the calling test then throws instead of the
// test going on without a template.
fs::path bundled(Version version, std::string_view file) {
    const std::string base(luminar_app_version::templateBaseName(version));
    return Bundle::main().url(file, {}, "Assets/" + base).value_or(fs::path());
}

// Plants a small non-empty file, making its parent folders on the way. The failure cases use it to
// put an obstacle where the preparation wants to write.
void file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(LuminarCreatorProgressSteps, slicesTouchAndAreNotClamped) {
    namespace steps = database_writer_phase;
    // The end of one phase and the start of the next are the same number, 0.35, so the progress
    // shown neither jumps nor falls back between them.
    EXPECT_DOUBLE_EQ(steps::progress(Phase::mastersAndVersions, 1.0), 0.35);
    EXPECT_DOUBLE_EQ(steps::progress(Phase::videos, 0.0), 0.35);
    EXPECT_DOUBLE_EQ(steps::progress(Phase::databaseOperations, 0.5), 0.5);
    // The slice ends at 1.0 and its middle is 0.775, so a linear slice starts at 0.55: 0.55 + 0.5
    // * 0.45 = 0.775.
    EXPECT_DOUBLE_EQ(steps::progress(Phase::fileOperations, 0.5), 0.775);
    // A fraction of 2.0 runs on past the end of the albums slice instead of stopping there.
    // Keeping the fraction between 0 and 1 is therefore up to the caller.
    EXPECT_DOUBLE_EQ(steps::progress(Phase::albums, 2.0), 0.5);
    EXPECT_DOUBLE_EQ(steps::step(Phase::fileOperations).end, 1.0);
    // The runner's phases of the Luminar writer are those slices.
    LuminarCatalogCreator creator(LuminarCatalogCreatorOptions::make("Trip", "/base"));
    EXPECT_DOUBLE_EQ(creator.databaseOperationsProgressStep().progress(0.5), 0.5);
    EXPECT_DOUBLE_EQ(creator.fileOperationsProgressStep().progress(0.5), 0.775);
}

TEST(LuminarCatalogCreatorOptions, kindFoldersAndSources) {
    auto options = LuminarCatalogCreatorOptions::make("Trip", "/base");
    // A reference into options, not a copy, which is why the change made by setAppVersion below is
    // visible through it.
    auto& part = lu(options);
    EXPECT_EQ(options.catalogType, CatalogType::Luminar4);
    // The version and the catalog type must move together. Setting the version through this
    // function updates both, while assigning appVersion directly would leave the type at the
    // Luminar 4 that make starts with.
    LuminarCatalogCreatorOptions::setAppVersion(options, Version::luminarAI);
    EXPECT_EQ(part.appVersion, Version::luminarAI);
    EXPECT_EQ(options.catalogType, CatalogType::LuminarAI);
    EXPECT_FALSE(options.embedMediaInLibrary());

    // Folders: a given masters folder is itself the folder; without separate hierarchies videos go
    // with the masters.
    EXPECT_EQ(part.masterFolder("/base"), "/base/" + part.MASTER_FOLDER_NAME);
    EXPECT_EQ(part.previewFolder("/base"), "/base/" + part.PREVIEW_FOLDER_NAME);
    EXPECT_EQ(part.videoFolder("/base"), "/base/" + part.VIDEO_FOLDER_NAME);
    // A folder that was set replaces the whole default path: neither the base nor the default
    // folder name is added to it, so "/m" stays "/m".
    part._masterFolder = "/m";
    part._videoFolder = "/v";
    EXPECT_EQ(part.masterFolder("/base"), "/m");
    EXPECT_EQ(part.videoFolder("/base"), "/v");
    // The flag wins over a videos folder that was set: _videoFolder is still "/v" here, yet the
    // answer is the masters folder "/m".
    part.separateImageAndVideoMasterHierarchies = false;
    EXPECT_EQ(part.videoFolder("/base"), "/m");

    // Sources: what the supported-conversion table offers for the kind written.
    struct Case {
        Version written;
        CatalogType source;
        bool accepted;
    };
    // Acceptance has a direction: Luminar AI takes a Luminar 4 source, but Luminar 4 takes neither
    // itself nor Luminar AI. For Luminar Neo both listed sources are refused, Lightroom included,
    // although Luminar 4 accepts that one.
    const std::vector<Case> cases{
        {Version::luminar4, CatalogType::Lightroom, true},
        {Version::luminar4, CatalogType::Luminar4, false},
        {Version::luminar4, CatalogType::LuminarAI, false},
        {Version::luminarAI, CatalogType::Luminar4, true},
        {Version::luminarAI, CatalogType::CaptureOne, true},
        {Version::luminarNeo, CatalogType::Lightroom, false},
        {Version::luminarNeo, CatalogType::LuminarNeo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(c.source));
        // Fresh options per case, so that the version set for one row cannot carry over into the
        // next.
        auto o = LuminarCatalogCreatorOptions::make("Trip", "/base");
        LuminarCatalogCreatorOptions::setAppVersion(o, c.written);
        EXPECT_EQ(o.acceptsSourceType(c.source), c.accepted);
    }
}

// Gives each test its own folder and ready options for a catalog named "Trip". The destination is
// a subfolder that is only named here and not created, so a test sees exactly what the preparation
// puts there, and can plant obstacles beforehand.
class LuminarCatalogCreatorTest : public ::testing::Test {
protected:
    fs::path out() const { return folder.path() / "Out"; }
    // Goes through setAppVersion so that the catalog type matches the version. Preview import and
    // video handling keep their defaults, and tests that need those folders switch them on
    // themselves.
    CatalogCreatorOptions options(Version version = Version::luminar4) const {
        auto o = LuminarCatalogCreatorOptions::make("Trip", out().string());
        LuminarCatalogCreatorOptions::setAppVersion(o, version);
        return o;
    }
    testing::TestFolder folder;
};

TEST_F(LuminarCatalogCreatorTest, onlyLuminarOptionsMakeACreator) {
    // Options that are null or belong to another family give an empty result rather than an
    // exception, so callers have to test what create and make return.
    EXPECT_FALSE(LuminarCatalogCreator::create(nullptr));
    const auto foreign = CaptureOneCatalogCreatorOptions::make("Trip", CaptureOneLibraryVersion::v21, "/o");
    EXPECT_FALSE(LuminarCatalogCreator::create(&foreign));
    EXPECT_FALSE(LuminarCatalogCreator::make(foreign));
    const auto opts = options();
    const auto creator = LuminarCatalogCreator::create(&opts);
    ASSERT_TRUE(creator);
    EXPECT_FALSE(creator->migratedPreviewsCollAlbumName());
    // Until prepare has run there is no output path, and opening the databases gives a pair of
    // empty handles instead of throwing. Closing in that state must be harmless too.
    EXPECT_FALSE(creator->outputURL());
    const auto none = creator->openDatabases();
    EXPECT_FALSE(none.main);
    EXPECT_FALSE(none.secondary);
    creator->closeDatabases();
    EXPECT_EQ(creator->VERSIONS_COLLECTION, localized("Luminar.Collection.Versions"));

    // The album for migrated previews has a name only when previews are imported. The name is the
    // collection name with the label of the import type in brackets, so it changes with the chosen
    // type.
    auto lossy = options();
    lossy.previewImportType = PreviewImportType::WhenLossy;
    LuminarCatalogCreator withPreviews(lossy);
    EXPECT_EQ(withPreviews.migratedPreviewsCollAlbumName(),
              withPreviews.MIGRATED_PREVIEWS_COLLECTION + " (" +
                  preview_import_type::localizedLabel(PreviewImportType::WhenLossy) + ")");
}

// Adds the version parameter to the existing fixture. WithParamInterface is used because the
// fixture already derives from Test; TestWithParam would bring in a second Test base.
class LuminarPreparation : public LuminarCatalogCreatorTest, public ::testing::WithParamInterface<Version> {};

TEST_P(LuminarPreparation, laysOutTheDestinationAndContinuesTheTemplatesIdentifiers) {
    auto opts = options(GetParam());
    // Previews and videos are both switched on so that the masters, videos and previews folders
    // are all wanted, and the full layout can be compared below.
    opts.previewImportType = PreviewImportType::Always;
    opts.ignoreVideos = false;
    LuminarCatalogCreator creator(opts);
    creator.prepare();
    ASSERT_TRUE(creator.isPrepared());
    const auto& part = creator.luminarOptions();
    const std::string extension(luminar_app_version::catalogExtension(GetParam()));
    // The catalog gets a folder of its own named after it, and the database inside repeats the
    // name: Out/Trip/Trip.luminar for Luminar 4. The media folders are siblings of that folder,
    // directly under Out.
    const fs::path catalogFolder = out() / "Trip";
    EXPECT_EQ(creator.databaseURL(), catalogFolder / ("Trip." + extension));
    EXPECT_EQ(creator.outputURL(), creator.databaseURL());
    EXPECT_EQ(creator.openableURL(), creator.databaseURL());
    EXPECT_EQ(creator.migrationDatabaseURL(), catalogFolder / "migration_db.db");
    EXPECT_EQ(creator.pathURL(), catalogFolder);
    EXPECT_EQ(creator.masterFolderURL(), out() / part.MASTER_FOLDER_NAME);
    EXPECT_EQ(creator.videoFolderURL(), out() / part.VIDEO_FOLDER_NAME);
    EXPECT_EQ(creator.previewFolderURL(), out() / part.PREVIEW_FOLDER_NAME);

    // The templates' fixed rows: the root album, the root folder and the empty volume take 1.
    auto& generator = *creator.entityGenerator();
    // The generator goes on from the highest identifier found in the template, so tables with one
    // fixed row continue at 2 and empty ones begin at 1. Starting at 1 everywhere would collide
    // with the fixed rows on insert.
    EXPECT_EQ(generator.createEntity("a", "filters")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "reffolders")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "volumes")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "images")->id_local, 1);
    EXPECT_EQ(generator.createEntity("a", "MigratedImage")->id_local, 1);

    // A second preparation changes nothing.
    const auto before = tree(out());
    creator.prepare();
    EXPECT_EQ(tree(out()), before);
    // It must be the very same generator, not an equal one. Identifiers have already been handed
    // out above, and a new generator reading the untouched databases would give out the same
    // numbers again.
    EXPECT_EQ(creator.entityGenerator().get(), &generator);

    const auto databases = creator.openDatabases();
    ASSERT_TRUE(databases.main);
    ASSERT_TRUE(databases.secondary);
    // Opening again hands back the same two queues, so there is one queue per database however
    // often a caller asks.
    const auto again = creator.openDatabases();
    EXPECT_EQ(again.main, databases.main);
    EXPECT_EQ(again.secondary, databases.secondary);
    databases.main->inDatabase([](Database& db) {
        // While the databases are open they run in write-ahead mode, in which SQLite keeps extra
        // files beside the database. The rows inserted here give the closing step something to
        // bring back into the main files.
        EXPECT_EQ(db.fetchValue<std::string>("PRAGMA journal_mode"), "wal");
        db.execute("INSERT INTO images (_id_int_64, guid_wide_ch, path_wide_ch) VALUES (1, 'G', 'g.jpg')");
    });
    databases.secondary->inDatabase([](Database& db) {
        db.execute("INSERT INTO migrated_images (_id_int_64, guid_wide_ch, id_image_wide_ch, "
                   "src_filename_wide_ch, marked_to_delete_bool) VALUES (1, 'A', 'G', 'f', 0)");
    });
    // Closing has to fold the write-ahead data into the databases and may be called twice; the
    // second call finds nothing left to do.
    creator.closeDatabases();
    creator.closeDatabases();
    // The complete listing after closing. It has no -wal or -shm entries, so leftover journal
    // files would fail the comparison, as would a stray template or an extra folder. Trip itself
    // is marked by the unfinished file, where the other folders have the run stamp.
    const std::set<std::string> expected{
        "Trip", "Trip/.brontavel-unfinished", "Trip/Trip." + extension, "Trip/migration_db.db",
        "Trip/History", "Trip/History/resources", part.MASTER_FOLDER_NAME, part.VIDEO_FOLDER_NAME,
        part.PREVIEW_FOLDER_NAME,
        // Every folder the run made carries its stamp until it ends well, the folders inside its
        // catalog folder too (moved out of it, they stay refused).
        part.MASTER_FOLDER_NAME + "/.brontavel-run", part.VIDEO_FOLDER_NAME + "/.brontavel-run",
        part.PREVIEW_FOLDER_NAME + "/.brontavel-run", "Trip/History/.brontavel-run",
        "Trip/History/resources/.brontavel-run",
        // and a record of the files it made there.
        "Trip/.brontavel-made"};
    EXPECT_EQ(tree(out()), expected);
    // Write-ahead mode is stored in the database file and outlives the connection. A new
    // connection reading "delete" therefore shows that closing switched the mode back, leaving a
    // catalog that stands as a single file.
    for (const auto& path : {*creator.databaseURL(), *creator.migrationDatabaseURL()}) {
        Database db(path);
        EXPECT_EQ(db.fetchValue<std::string>("PRAGMA journal_mode"), "delete");
    }
    Database catalog(*creator.databaseURL());
    // The row written under write-ahead mode is still there, so closing did not lose it.
    EXPECT_EQ(catalog.fetchValue<std::int64_t>("SELECT count(*) FROM images"), 1);
}

INSTANTIATE_TEST_SUITE_P(Generations, LuminarPreparation,
                         ::testing::Values(Version::luminar4, Version::luminarAI, Version::luminarNeo));

// Runs the preparation against one obstacle after another. Each case must end in the expected
// error code and text, leave the creator as if it had not been prepared, and leave the disk
// exactly as it was before the attempt.
TEST_F(LuminarCatalogCreatorTest, failuresTakeBackOnlyWhatThePreparationMade) {
    using Code = CatalogCreatorError::Code;
    struct Case {
        const char* name;
        // Gets the destination folder, which does not exist yet, and the options. A case either
        // plants an obstacle on disk or points the options at something unusable.
        std::function<void(const fs::path& o, CatalogCreatorOptions&)> setUp;
        Code code;
        // Key of the expected message. It is compared through the string table, so the test holds
        // with or without a loaded table.
        std::string key;
        // The text shown for a key the string table lacks.
        std::string fallback = {};
    };
    // Needed only for the default folder names, which are copied into the strings below. The
    // lambdas capture those by reference, so the strings have to live as long as the list of
    // cases.
    const auto opts = options();
    const auto& names = *opts.familyOptions<LuminarCatalogCreatorOptions>();
    const std::string masters = names.MASTER_FOLDER_NAME, videos = names.VIDEO_FOLDER_NAME,
                      previews = names.PREVIEW_FOLDER_NAME;
    // A videos folder is made only when videos are not ignored. Without this the two videos cases
    // would have nothing to trip over.
    const auto withVideos = [](CatalogCreatorOptions& op) { op.ignoreVideos = false; };
    const std::vector<Case> cases{
        {"no template in the resources", [](const fs::path&, auto&) {}, Code::cannotInitialize,
         "CatalogCreator.Error.MissingDBTemplateFile"},
        {"nothing at the catalog template's path",
         [](const fs::path& o, auto& op) { lu(op).databaseTemplateUrl = o / "Gone.luminar"; },
         Code::cannotInitialize, "CatalogCreator.Error.DBTemplateFileNotFound"},
        {"nothing at the migration template's path",
         [](const fs::path& o, auto& op) { lu(op).migrationDatabaseTemplateUrl = o / "gone.db"; },
         Code::cannotInitialize, "CatalogCreator.Error.DBTemplateFileNotFound"},
        {"a file where the catalog folder goes", [&](const fs::path& o, auto&) { file(o / "Trip"); },
         Code::cannotInitialize, "CatalogCreator.Error.InconsistentDestinationPath"},
        {"a catalog already there", [&](const fs::path& o, auto&) { file(o / "Trip" / "Trip.luminar"); },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates"},
        {"a migration database already there",
         [&](const fs::path& o, auto&) { file(o / "Trip" / "migration_db.db"); },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates"},
        {"a template that is a folder",
         [&](const fs::path& o, auto& op) {
             // A folder passes as something that exists, so the template lookup is satisfied and
             // the failure comes later, at the copy. Hence the destination code here, where a
             // missing template gives cannotInitialize.
             fs::create_directories(o.parent_path() / "T.luminar");
             lu(op).databaseTemplateUrl = o.parent_path() / "T.luminar";
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates"},
        {"a file where History goes", [&](const fs::path& o, auto&) { file(o / "Trip" / "History"); },
         Code::cannotCreateDestination, "LuminarCreator.Error.CannotCreateHistoryFolder",
         "The path for the history files could not be created because of an error: Not a directory"},
        {"the previews folder exists, reported before the masters folder",
         [&](const fs::path& o, auto& op) {
             // Both folders are in the way at once, and the previews key is expected. This pins
             // the order of the checks: changing it would report the masters folder instead.
             op.previewImportType = PreviewImportType::Always;
             fs::create_directories(o / previews);
             fs::create_directories(o / masters);
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.InconsistentDestinationPreviewPath"},
        {"the previews folder cannot be made",
         [&](const fs::path& o, auto& op) {
             op.previewImportType = PreviewImportType::Always;
             // A plain file given as the previews folder fails when the folder is made, with its
             // own key. A folder already standing under the default name, as in the case before,
             // is refused as inconsistent instead.
             file(o / "plain");
             lu(op)._previewFolder = (o / "plain").string();
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCreatePreviewFolder"},
        {"the masters folder exists, empty",
         [&](const fs::path& o, auto&) { fs::create_directories(o / masters); },
         Code::cannotCreateDestination, "CatalogCreator.Error.InconsistentDestinationMasterPath",
         "An error was encountered when creating the destination as the folder for masters is not empty"},
        {"the masters folder cannot be made",
         [&](const fs::path& o, auto& op) {
             file(o / "plain");
             lu(op)._masterFolder = (o / "plain").string();
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCreateMasterFolder"},
        {"the videos folder exists",
         [&](const fs::path& o, auto& op) {
             withVideos(op);
             file(o / videos);
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.InconsistentDestinationVideoPath",
         "An error was encountered when creating the destination as the folder for videos is not empty"},
        {"the videos folder cannot be made",
         [&](const fs::path& o, auto& op) {
             withVideos(op);
             file(o / "plain");
             lu(op)._videoFolder = (o / "plain").string();
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCreateMasterFolder"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered root per case keeps the obstacles of one case out of the next. Only the root
        // is created, so Out exists at the start only if the case itself makes it.
        const auto root = folder.path() / ("case" + std::to_string(n++));
        const auto o = root / "Out";
        fs::create_directories(root);
        auto op = LuminarCatalogCreatorOptions::make("Trip", o.string());
        c.setUp(o, op);
        LuminarCatalogCreator configured(op);
        // Only this case points the creator at a bundle without templates; the others use the
        // shipped ones, so that they reach their own obstacle. The case is picked by the start of
        // its name, so renaming it means changing this test as well.
        if (std::string_view(c.name).starts_with("no template"))
            configured.setResourceBundle(Bundle(o / "none"));
        // Taken after setUp, so the obstacle is part of the picture. The comparison at the end
        // then catches both things left behind and things of the user's that were wrongly removed.
        const auto before = tree(root);
        // A plain try block rather than EXPECT_THROW, because the code and the reason of the
        // caught error are examined.
        try {
            configured.prepare();
            ADD_FAILURE() << "prepared";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), c.code);
            const auto text = localized(c.key, {}, c.fallback.empty() ? c.key : c.fallback);
            // Only the text before the first "%@" placeholder can be compared, since the message
            // has a real value there: from "No file at %@" the test would keep "No file at ".
            // Without a placeholder find returns npos and substr keeps the whole text.
            const auto start = text.substr(0, text.find("%@"));
            EXPECT_EQ(error.reason().substr(0, start.size()), start) << error.reason();
        }
        // After a failure the paths and the generator must be unset again, even if they had been
        // worked out before the step that failed.
        EXPECT_FALSE(configured.isPrepared());
        EXPECT_FALSE(configured.databaseURL());
        EXPECT_FALSE(configured.masterFolderURL());
        EXPECT_FALSE(configured.entityGenerator());
        EXPECT_EQ(tree(root), before);
    }
}

// Even an empty masters folder is refused. What was there before stays, what the attempt made
// goes, and once the obstacle is removed the same options prepare successfully.
TEST_F(LuminarCatalogCreatorTest, aRefusedFolderLeavesNothingAndARetrySucceeds) {
    const auto op = options();
    const auto masters = out() / op.familyOptions<LuminarCatalogCreatorOptions>()->MASTER_FOLDER_NAME;
    fs::create_directories(masters);
    LuminarCatalogCreator first(op);
    EXPECT_THROW(first.prepare(), CatalogCreatorError);
    // The listing holds the user's folder and nothing else; a leftover Trip folder would show
    // here, and could stand in the way of the second attempt.
    EXPECT_EQ(tree(out()), std::set<std::string>{masters.filename().string()});
    fs::remove(masters);
    LuminarCatalogCreator second(op);
    EXPECT_NO_THROW(second.prepare());
    EXPECT_TRUE(second.isPrepared());
}

TEST_F(LuminarCatalogCreatorTest, optionsShapeTheDestination) {
    // Without separate hierarchies the videos share the masters folder, videos ignored or not; an
    // existing empty catalog folder is reused; the name is one safe component; override templates,
    // the migration database keeping its own file name.
    auto op = LuminarCatalogCreatorOptions::make("a/b", out().string());
    LuminarCatalogCreatorOptions::setAppVersion(op, Version::luminarAI);
    lu(op).separateImageAndVideoMasterHierarchies = false;
    // The slash in "a/b" becomes an underscore, so the name cannot open a nested folder. The
    // folder is made in advance to show that an empty one is accepted.
    fs::create_directories(out() / "a_b");
    // A folder with the default videos name would be refused if it were wanted. Here the videos go
    // to the masters folder, so it must not matter that this one exists.
    fs::create_directories(out() / lu(op).VIDEO_FOLDER_NAME);
    const auto mine = folder.path() / "mine";
    fs::create_directories(mine);
    fs::copy_file(bundled(Version::luminarAI, "LAICatalogBase_v124.luminarai.template"),
                  mine / "base.luminarai");
    fs::copy_file(bundled(Version::luminarAI, "migration_db.db"), mine / "my_migration.db");
    // The catalog template's own name is dropped, since the written file is called after the
    // catalog: base.luminarai becomes a_b.luminarai. The migration database keeps the name
    // my_migration.db.
    lu(op).databaseTemplateUrl = mine / "base.luminarai";
    lu(op).migrationDatabaseTemplateUrl = mine / "my_migration.db";
    LuminarCatalogCreator creator(op);
    creator.prepare();
    EXPECT_EQ(creator.videoFolderURL(), creator.masterFolderURL());
    EXPECT_FALSE(creator.previewFolderURL());
    EXPECT_EQ(creator.databaseURL(), out() / "a_b" / "a_b.luminarai");
    EXPECT_EQ(creator.migrationDatabaseURL(), out() / "a_b" / "my_migration.db");
    EXPECT_TRUE(fs::is_regular_file(*creator.migrationDatabaseURL()));

    // Separate hierarchies with videos ignored: no videos folder.
    auto ignoring = LuminarCatalogCreatorOptions::make("V", (folder.path() / "second").string());
    ignoring.ignoreVideos = true;
    LuminarCatalogCreator second(ignoring);
    second.prepare();
    EXPECT_FALSE(second.videoFolderURL());
}

TEST_F(LuminarCatalogCreatorTest, aCatalogTheGeneratorCannotReadFailsThePreparationAndLeavesNothing) {
    const auto mine = folder.path() / "mine.luminar";
    fs::copy_file(bundled(Version::luminar4, "L4CatalogBase_v121.luminar.template"), mine);
    {
        Database db(mine);
        // The file stays a valid SQLite database and can be copied, but its images table no longer
        // has the identifier column. The failure thus comes from reading the contents, after a
        // template was found.
        db.executeScript("DROP TABLE images; CREATE TABLE images (name TEXT);");
    }
    auto op = options();
    lu(op).databaseTemplateUrl = mine;
    LuminarCatalogCreator creator(op);
    try {
        creator.prepare();
        ADD_FAILURE() << "prepared";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
    }
    EXPECT_FALSE(creator.isPrepared());
    // The copies already made have to be taken back too, not just the folders.
    EXPECT_TRUE(tree(out()).empty());
}

// A template the user chooses, an empty catalog made by their own Luminar, is used in place of ours
// when it is empty and of a database version known for the destination, and refused otherwise with
// the reason; a refused one leaves nothing behind.
TEST_F(LuminarCatalogCreatorTest, aChosenTemplateMustBeAnEmptyCatalogOfAKnownVersion) {
    namespace rs = quor::luminar_real_schema;
    struct Case {
        std::string name;
        Version version;
        // Fills a new, empty database file with the catalog that the case offers as its template.
        std::function<void(Database&)> make;
        std::string refusal; // empty: accepted
    };
    const auto realAI = [](Database& db) { rs::create(db, rs::Generation::luminarAI124); };
    // The refusals are fragments of the message. A number in brackets is the database version
    // found in the template, 150 or 124, and "(?)" stands there when the settings table has no row
    // to read a version from.
    const std::vector<Case> cases{
        {"an empty real Luminar AI catalog", Version::luminarAI, realAI, ""},
        {"one holding a photo", Version::luminarAI,
         [&](Database& db) {
             realAI(db);
             db.execute(
                 "INSERT INTO images (_id_int_64, guid_wide_ch, path_wide_ch) VALUES (1, 'g', 'a.jpg')");
         },
         "it holds 1 photos"},
        {"a Luminar Neo catalog for Luminar AI", Version::luminarAI,
         [](Database& db) { rs::create(db, rs::Generation::luminarNeo150); }, "(150)"},
        {"a Luminar AI catalog for Luminar 4", Version::luminar4, realAI, "(124)"},
        {"one without settings", Version::luminarAI,
         [&](Database& db) {
             realAI(db);
             db.execute("DELETE FROM settings");
         },
         "(?)"},
    };
    // The refusals are checked as readable words, so the real English table is needed here. It
    // stays in force until replaced, which is why the test puts an empty one back at the end.
    setLocalizationTable(fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() / "Resources" /
                         "en.strings.json");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file extension is the same in all cases, even for the Luminar 4 one, so a refusal
        // has to come from what the database holds and not from its name.
        const auto mine = folder.path() / ("mine" + std::to_string(n++) + ".luminarai");
        {
            // The inner scope closes the database before the creator reads and copies the file.
            Database db(mine);
            c.make(db);
        }
        auto op = options(c.version);
        // The counter has already moved on, so mine0 goes with Out1. Each case still gets a
        // destination of its own, and the check for an empty one is not disturbed by the accepted
        // catalog.
        op.outputFolderPath = (folder.path() / ("Out" + std::to_string(n))).string();
        lu(op).databaseTemplateUrl = mine;
        LuminarCatalogCreator creator(op);
        if (c.refusal.empty()) {
            ASSERT_NO_THROW(creator.prepare());
            Database written(*creator.databaseURL());
            // The version is kept in two places, the SQLite header and the settings row, and the
            // written catalog must say 124 in both.
            EXPECT_EQ(written.fetchValue<std::int64_t>("PRAGMA user_version"), 124);
            EXPECT_EQ(written.fetchValue<std::int64_t>("SELECT db_version FROM settings"), 124);
            continue;
        }
        try {
            creator.prepare();
            ADD_FAILURE() << "prepared";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
        EXPECT_FALSE(creator.isPrepared());
        EXPECT_TRUE(tree(op.outputFolderPath).empty());
    }
    setLocalizationTable({});
}

// Shows which table each entity name is counted from. The next identifier is the highest one
// present plus one, so 7 gives 8, 4 gives 5 and 9 in the migration database gives 10;
// import_session has no rows and starts at 1. Rows in these tables do not make the template count
// as filled.
TEST_F(LuminarCatalogCreatorTest, templateRowsAreCountedOnFrom) {
    // A template that already holds rows of the categories that name other tables.
    const auto mine = folder.path() / "mine.luminar";
    const auto migration = folder.path() / "migration_db.db";
    fs::copy_file(bundled(Version::luminar4, "L4CatalogBase_v121.luminar.template"), mine);
    fs::copy_file(bundled(Version::luminar4, "migration_db.db"), migration);
    {
        // Both connections end with this scope, so the rows are in the files before the
        // preparation copies them.
        Database db(mine);
        db.execute("INSERT INTO img_history_states (_id_int_64) VALUES (7)");
        db.execute("INSERT INTO image_history_state_proxy (_id_int_64) VALUES (4)");
        Database m(migration);
        m.execute(
            "INSERT INTO migrated_images (_id_int_64, guid_wide_ch, id_image_wide_ch, src_filename_wide_ch, "
            "marked_to_delete_bool) VALUES (9, 'a', 'b', 'c', 0)");
    }
    auto op = options();
    lu(op).databaseTemplateUrl = mine;
    lu(op).migrationDatabaseTemplateUrl = migration;
    LuminarCatalogCreator creator(op);
    creator.prepare();
    auto& generator = *creator.entityGenerator();
    EXPECT_EQ(generator.createEntity("a", "HistoryState")->id_local, 8);
    EXPECT_EQ(generator.createEntity("a", "HistoryStateProxy")->id_local, 5);
    EXPECT_EQ(generator.createEntity("a", "MigratedImage")->id_local, 10);
    EXPECT_EQ(generator.createEntity("a", "import_session")->id_local, 1);
}

} // namespace
} // namespace quor

namespace quor {
namespace {

// The source catalog type decides which model classes the context hands out. Lightroom and
// Aperture get wrappers of their own pair, while the other listed sources get the Eye models.
TEST(LuminarTaskContext, modelsFollowTheSourceAndAreMadeOnce) {
    struct Case {
        CatalogType source;
        // True when the Eye classes are expected for this source, false when they must not appear.
        bool identity;
    };
    const std::vector<Case> cases{{CatalogType::Lightroom, false},
                                  {CatalogType::Aperture, false},
                                  {CatalogType::CaptureOne, true},
                                  {CatalogType::NewApplePhotos, true},
                                  {CatalogType::Luminar4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(c.source));
        // The last constructor argument must not influence the choice of model, so each source is
        // tried with both values and the same expectation.
        for (const bool switchOn : {true, false}) {
            LuminarTaskContext context(c.source, LuminarAppVersion::luminar4, nullptr, "/o/Cat", switchOn);
            const auto whiteBalance = context.whiteBalanceMLModel();
            // Asking twice returns the same object, so a model is not built again for each photo
            // or adjustment that uses it.
            EXPECT_EQ(context.whiteBalanceMLModel(), whiteBalance);
            // The cast gives null for any other class, so comparing it with identity checks both
            // directions: the Eye class where it is expected, and its absence where it is not.
            EXPECT_EQ(dynamic_cast<const EyeWhiteBalanceMLModel*>(whiteBalance.get()) != nullptr, c.identity);
            EXPECT_EQ(dynamic_cast<const EyeExposureMLModel*>(context.exposureMLModel().get()) != nullptr,
                      c.identity);
            EXPECT_EQ(dynamic_cast<const EyeDynamicRangeMLModel*>(context.dynamicRangeMLModel().get()) !=
                          nullptr,
                      c.identity);
            EXPECT_EQ(dynamic_cast<const EyeGreyMixMLModel*>(context.grayMixMLModel().get()) != nullptr,
                      c.identity);
            EXPECT_EQ(dynamic_cast<const EyeExposureGreyMLModel*>(context.exposureGreyMLModel().get()) !=
                          nullptr,
                      c.identity);
            EXPECT_EQ(context.exposureGreyMLModel(), context.exposureGreyMLModel());
            // Each property its own object.
            EXPECT_NE(static_cast<const void*>(context.exposureMLModel().get()),
                      static_cast<const void*>(context.exposureGreyMLModel().get()));
        }
    }
    // The pair's own wrappers.
    const LuminarTaskContext lightroom(CatalogType::Lightroom, LuminarAppVersion::luminar4, nullptr, "/o",
                                       true);
    const LuminarTaskContext aperture(CatalogType::Aperture, LuminarAppVersion::luminar4, nullptr, "/o",
                                      true);
    // Above, Lightroom and Aperture were only shown not to use the Eye models. Here the exact
    // wrappers are named, so mixing up the two pairs would fail. Both contexts are const, so the
    // getters must remain callable on a const context.
    EXPECT_TRUE(dynamic_cast<const LR_LU_WhiteBalanceMLModel*>(lightroom.whiteBalanceMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const LR_LU_ExposureMLModel*>(lightroom.exposureMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const LR_LU_DynamicRangeMLModel*>(lightroom.dynamicRangeMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const LR_LU_ExposureGreyMLModel*>(lightroom.exposureGreyMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const GreyMixModelWrapper<LR_LU_Models>*>(lightroom.grayMixMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const AA_LU_WhiteBalanceMLModel*>(aperture.whiteBalanceMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const AA_LU_ExposureMLModel*>(aperture.exposureMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const AA_LU_DynamicRangeMLModel*>(aperture.dynamicRangeMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const AA_LU_ExposureGreyMLModel*>(aperture.exposureGreyMLModel().get()));
    EXPECT_TRUE(dynamic_cast<const GreyMixModelWrapper<AA_LU_Models>*>(aperture.grayMixMLModel().get()));

    LuminarTaskContext context(CatalogType::Lightroom, LuminarAppVersion::luminarAI, nullptr, "/o/Cat", true);
    // The history path is derived from the catalog root by adding "/History", the same folder that
    // the preparation creates inside the catalog folder.
    EXPECT_EQ(context.description(),
              "LuminarTaskContext with catalogRootPath='/o/Cat', history path='/o/Cat/History'");
    // A Lightroom source does not give this class by itself, so getting it back shows that a model
    // that was set takes the place of the one chosen from the source.
    auto replacement = std::make_shared<EyeExposureMLModel>();
    context.setExposureMLModel(replacement);
    EXPECT_EQ(context.exposureMLModel(), replacement);
}

} // namespace
} // namespace quor

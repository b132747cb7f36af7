// The Capture One writer before its first row: its options, generations and progress slices, and
// the preparation that copies the template's database and lays out the destination.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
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
using Version = CaptureOneLibraryVersion;

// The result of familyOptions is dereferenced unchecked, so the options must be ones built by
// CaptureOneCatalogCreatorOptions::make. The tests write through the returned reference to change
// the set they then hand to the creator.
CaptureOneCatalogCreatorOptions& co(CatalogCreatorOptions& options) {
    return *options.familyOptions<CaptureOneCatalogCreatorOptions>();
}

// Every path below `root`, relative to it.
std::set<std::string> tree(const fs::path& root) {
    // Names alone are gathered, not sizes or contents, and a set makes two snapshots comparable
    // whatever order the disk lists them in.
    std::set<std::string> paths;
    std::error_code error;
    // The iterator below throws on a missing root, so that case leaves first with an empty set. A
    // missing root and an empty one therefore look the same to the callers.
    if (!fs::exists(root, error))
        return paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(entry.path(), root).string());
    return paths;
}

// For "20" this looks up COCatalogBase20.cocatalog under Assets/COCatalogBase20. A missing
// resource gives an empty path, and the caller's copy_file then throws instead of the test going
// on without its template.
fs::path bundledPackage(std::string_view generation) {
    const std::string name = "COCatalogBase" + std::string(generation);
    return Bundle::main().url(name + ".cocatalog", "template", "Assets/" + name).value_or(fs::path());
}

// Taken together the cases pin these rules: the letter v is needed, its case does not matter, and
// the mark may stand anywhere in the text. With two marks v21 beats v20 and v20 beats v16, and
// text without a known mark falls back to v16.
TEST(CaptureOneLibraryVersion, namesAndRawValues) {
    struct Case {
        std::string_view text;
        Version version;
    };
    const Case cases[] = {
        {"V20", Version::v20},     {"Capture One v20", Version::v20},
        {"v20beta", Version::v20}, {"20", Version::v16},
        {"v2", Version::v16},      {"v19", Version::v16},
        {"", Version::v16},        {"v20 then v21", Version::v21},
        {"V21", Version::v21},     {"V16", Version::v16},
        {"v16 v20", Version::v20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture_one_library_version::fromVersionString(c.text), c.version) << c.text;

    // Raw values run from the newest generation down, 0 for v21 to 2 for v16. The neighbours on
    // both sides, 3 and -1, give no version instead of the default.
    EXPECT_EQ(capture_one_library_version::fromRawValue(0), Version::v21);
    EXPECT_EQ(capture_one_library_version::fromRawValue(1), Version::v20);
    EXPECT_EQ(capture_one_library_version::fromRawValue(2), Version::v16);
    EXPECT_FALSE(capture_one_library_version::fromRawValue(3));
    EXPECT_FALSE(capture_one_library_version::fromRawValue(-1));
    EXPECT_EQ(capture_one_library_version::name(Version::v20), "v20");
    EXPECT_EQ(capture_one_library_version::shortName(Version::v20), "20");
    EXPECT_EQ(capture_one_library_version::shortName(Version::v21), "21");
    EXPECT_EQ(capture_one_library_version::name(Version::v16), "v16");
    EXPECT_EQ(capture_one_library_version::shortName(Version::v16), "16");
    // The default is the same generation that unreadable version text falls back to above, so the
    // two have to change together.
    EXPECT_EQ(capture_one_library_version::defaultVersion, Version::v16);
}

// A phase maps its own fraction onto its slice of the whole. File operations run from 0.55 to 1.0,
// so a fraction of 1.2 gives 0.55 + 1.2 * 0.45 = 1.09: the overrun is passed on, not cut to 1.0.
TEST(CaptureOneCreatorProgressSteps, slicesTouchAndAreNotClamped) {
    using S = DatabaseWriterPhase;
    struct Case {
        S step;
        double fraction;
        double progress;
    };
    const Case cases[] = {{S::videos, 0.5, 0.375},
                          {S::albums, 1.0, 0.45},
                          {S::mastersAndVersions, 0.0, 0.0},
                          {S::fileOperations, 1.2, 1.09}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(database_writer_phase::progress(c.step, c.fraction), c.progress);
    // The phases are walked in this order with `end` carrying the last slice's end. A gap would
    // make the progress jump and an overlap would make it run backwards.
    const S order[] = {S::mastersAndVersions, S::videos, S::albums, S::databaseOperations, S::fileOperations};
    double end = 0.0;
    for (const auto step : order) {
        EXPECT_DOUBLE_EQ(database_writer_phase::step(step).start, end);
        end = database_writer_phase::step(step).end;
    }
    // Together with the start at 0.0 this shows that the slices fill the whole range.
    EXPECT_DOUBLE_EQ(end, 1.0);
}

TEST(CaptureOneCatalogCreatorOptions, defaultsSourcesAndFolders) {
    auto options = CaptureOneCatalogCreatorOptions::make("Trip", Version::v20, "/out", "UUID");
    const auto& part = co(options);
    EXPECT_TRUE(options.adjustDevelopSettingsUsingML);
    // One expectation covers all these switches, so a failure here says that one of them is on but
    // not which.
    EXPECT_FALSE(options.copyReferencedMasterFiles || options.exportSidecarXMP || options.ignoreVideos ||
                 options.applyPreviewSuffixToVersionName || part.useIPTCStatusForVersionName ||
                 options.embedMediaInLibrary());
    EXPECT_EQ(options.folderLayout, FolderLayoutType::Flat);
    EXPECT_EQ(options.previewImportType, PreviewImportType::Never);
    EXPECT_EQ(options.previewImportQuality, PreviewImportQuality::FullSizeOnly);
    EXPECT_EQ(part.writeExifGPSInMaster, ExifBurnOption::Never);
    // With neither template field set, preparation looks for the generation's template in the
    // resource bundle. The failure cases below depend on this default.
    EXPECT_FALSE(part.databaseTemplateUrl || part.databaseTemplateName);
    EXPECT_EQ(part._targetLibraryVersion, Version::v20);
    EXPECT_EQ(options.outputUUID, "UUID");

    for (const auto type : {CatalogType::CaptureOneSession, CatalogType::Lightroom, CatalogType::Unknown})
        EXPECT_TRUE(options.acceptsSourceType(type));
    // A session is accepted as a source although it is of the same family; of the types tried
    // here, the Capture One catalog itself is the one refused.
    EXPECT_FALSE(options.acceptsSourceType(CatalogType::CaptureOne));

    // The folder name comes from the string table, which is why the tests below build their paths
    // from the option's fields and not from literal names.
    EXPECT_EQ(part.MASTER_FOLDER_NAME, localized("CaptureOneCatalogCreatorOptions.FolderName.Masters"));
}

// The destination lies one level below the test folder and is not created here, so a test can tell
// whether preparation made it. Template packages of a test's own can lie beside it without showing
// up in tree(out()).
class CaptureOneCatalogCreatorTest : public ::testing::Test {
protected:
    fs::path out() const { return folder.path() / "Out"; }
    // The tests start from v21, not from the library's default of v16, so a test about another
    // generation has to name it.
    CatalogCreatorOptions options(Version version = Version::v21) const {
        return CaptureOneCatalogCreatorOptions::make("Trip", version, out().string());
    }
    testing::TestFolder folder;
};

// Null options and options of another family give no creator instead of an exception, through
// create as well as make. A new creator has no URL to open and no database until it is prepared.
TEST_F(CaptureOneCatalogCreatorTest, onlyCaptureOneOptionsMakeACreator) {
    EXPECT_FALSE(CaptureOneCatalogCreator::create(nullptr));
    const auto lightroom =
        LightroomCatalogCreatorOptions::make("Trip", LRLibraryVersion::v10, out().string());
    EXPECT_FALSE(CaptureOneCatalogCreator::create(&lightroom));
    EXPECT_FALSE(CaptureOneCatalogCreator::make(lightroom));
    const auto opts = options();
    const auto creator = CaptureOneCatalogCreator::create(&opts);
    ASSERT_TRUE(creator);
    EXPECT_FALSE(creator->migratedPreviewsCollAlbumName());
    EXPECT_FALSE(creator->openableURL());
    // 36 characters are the 32 hex digits and 4 hyphens of a UUID's text form, and the next check
    // allows no lowercase hex letter in it.
    EXPECT_EQ(creator->uuidOfBrontavelCollectionSet.size(), 36u);
    EXPECT_EQ(creator->uuidOfBrontavelCollectionSet.find_first_of("abcdef"), std::string::npos);
    EXPECT_FALSE(creator->openDatabases().main);

    // The album name depends on the preview option: the default Never gives none, and WhenLossy
    // gives the collection's name followed by the option's localized label in brackets.
    auto lossy = options();
    lossy.previewImportType = PreviewImportType::WhenLossy;
    CaptureOneCatalogCreator withPreviews(lossy);
    EXPECT_EQ(withPreviews.migratedPreviewsCollAlbumName(),
              withPreviews.MIGRATED_PREVIEWS_COLLECTION + " (" +
                  preview_import_type::localizedLabel(PreviewImportType::WhenLossy) + ")");
}

// The base brings the folder and the options, the interface brings the generation. The test body
// runs once for each value named in the instantiation below, with a new fixture and folder each
// time.
class CaptureOnePreparation : public CaptureOneCatalogCreatorTest,
                              public ::testing::WithParamInterface<Version> {};

TEST_P(CaptureOnePreparation, laysOutTheDestinationAndContinuesTheTemplatesIdentifiers) {
    auto opts = options(GetParam());
    // Previews have to be switched on for a preview folder to be laid out; under the default the
    // creator has no previewFolderURL.
    opts.previewImportType = PreviewImportType::Always;
    CaptureOneCatalogCreator creator(opts);
    creator.prepare();
    ASSERT_TRUE(creator.isPrepared());
    const auto& part = creator.captureOneOptions();
    // The title is used twice, for the destination folder and for the package inside it. pathURL
    // names the outer folder, openableURL the package.
    const fs::path package = out() / "Trip" / "Trip.cocatalog";
    EXPECT_EQ(creator.databaseURL(), package / "Trip.cocatalogdb");
    EXPECT_EQ(creator.openableURL(), package);
    EXPECT_EQ(creator.pathURL(), out() / "Trip");
    // The copies go where Capture One keeps the files it manages: the package's Originals folder.
    EXPECT_EQ(creator.masterFolderURL(), package / "Originals");
    EXPECT_EQ(creator.videoFolderURL(), package / "Originals" / part.VIDEO_FOLDER_NAME);
    EXPECT_EQ(creator.previewFolderURL(), package / "Originals" / part.PREVIEW_FOLDER_NAME);

    // The template's fixed rows: six collections, one version row, one document, no keyword.
    auto& generator = *creator.entityGenerator();
    // The generator goes on from the rows already in the copied database: six collections make the
    // next number 7, and a table without rows starts at 1. Starting at 1 everywhere would collide
    // with the template's own keys.
    EXPECT_EQ(generator.createEntity("a", "ZCOLLECTION")->id_local, 7);
    EXPECT_EQ(generator.createEntity("a", "ZKEYWORD")->id_local, 1);
    EXPECT_EQ(generator.createEntity("a", "ZDOCUMENTCONTENT")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "location")->id_local, 1);

    // A second preparation changes nothing.
    const auto before = tree(out());
    creator.prepare();
    EXPECT_EQ(tree(out()), before);

    // A row is written through the creator's own connection, so that the checks after closing show
    // that the data reached the file.
    const auto databases = creator.openDatabases();
    ASSERT_TRUE(databases.main);
    databases.main->inDatabase(
        [](Database& db) { db.execute("INSERT INTO ZKEYWORD (Z_PK, Z_ENT) VALUES (1, 27)"); });
    // Closing has to come before the listing: SQLite can keep journal files beside an open
    // database, and the expected set has no room for them.
    creator.closeDatabases();
    const std::set<std::string> expected{
        "Trip", "Trip/.brontavel-unfinished", "Trip/Trip.cocatalog", "Trip/Trip.cocatalog/Trip.cocatalogdb",
        "Trip/Trip.cocatalog/Originals", "Trip/Trip.cocatalog/Originals/" + part.VIDEO_FOLDER_NAME,
        "Trip/Trip.cocatalog/Originals/" + part.PREVIEW_FOLDER_NAME,
        // Every folder the run made carries its stamp until it ends
        // well, the folders inside its catalog folder too.
        "Trip/Trip.cocatalog/.brontavel-run", "Trip/Trip.cocatalog/Originals/.brontavel-run",
        // and a record of the files it made there.
        "Trip/Trip.cocatalog/.brontavel-made",
        "Trip/Trip.cocatalog/Originals/" + part.VIDEO_FOLDER_NAME + "/.brontavel-run",
        "Trip/Trip.cocatalog/Originals/" + part.PREVIEW_FOLDER_NAME + "/.brontavel-run"};
    // The whole set is compared, so a leftover file fails the test just as a missing one does. A
    // change to what preparation lays out has to be made in the list too.
    EXPECT_EQ(tree(out()), expected);
    Database db(*creator.databaseURL());
    // Write-ahead mode is stored in the database file itself, so reading "delete" on a new
    // connection shows that the finished file was not left in that mode.
    EXPECT_EQ(db.fetchValue<std::string>("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD"), 1);
    // The number identifies the generation of the copied database, 1410 for v21 and 1310 for v20,
    // so a copy of the other one's template would show here.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT ZVERSION FROM ZVERSIONINFO"),
              GetParam() == Version::v16   ? 160800
              : GetParam() == Version::v21 ? 1410
                                           : 1310);
    // A fresh connection after the closing.
    EXPECT_TRUE(creator.openDatabases().main);
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOnePreparation, ::testing::Values(Version::v21, Version::v20));

// Each case spoils one thing, lets preparation fail, and compares the folder before and after.
// Cases numbered 1 to 3 end in cannotInitialize; those numbered 4 concern copying the template and
// end in cannotCreateDestination.
TEST_F(CaptureOneCatalogCreatorTest, failuresTakeBackOnlyWhatThePreparationMade) {
    using Code = CatalogCreatorError::Code;
    struct Case {
        // The name is more than a label: the loop looks for the prefix "1 " to take the resources
        // away, so renaming that case would let its preparation succeed.
        const char* name;
        // Runs before the creator is built, so changes to the options reach it, and before the
        // snapshot, so files made here count as the user's own.
        std::function<void(const fs::path& o, CatalogCreatorOptions&)> setUp;
        Code code;
        std::string key;
        // The text after the key's own up to its argument: the start of the system's message, or
        // the whole text of a key the string table lacks.
        std::string more;
    };
    // The reason begins with the table's text up to its argument.
    const auto start = [](const Case& c) {
        // localized gives back the key itself when the table has no text for it, and then `more`
        // is the whole expectation. Otherwise the text is cut at its "%@" placeholder; without a
        // placeholder, find gives npos and substr keeps it whole.
        const auto text = localized(c.key);
        if (text == c.key && !c.more.empty())
            return c.more;
        return text.substr(0, text.find("%@"));
    };
    const auto file = [](const fs::path& path) {
        // The parents are made first, so that the wrong thing in the way is exactly the last
        // component of the path.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    };
    const std::vector<Case> cases{
        {"1 no template in the resources", [](const fs::path&, auto&) {}, Code::cannotInitialize,
         "CatalogCreator.Error.MissingDBTemplateFile", ""},
        {"2 nothing at the template's path",
         [](const fs::path& o, auto& op) { co(op).databaseTemplateUrl = o / "Gone.cocatalog"; },
         Code::cannotInitialize, "CatalogCreator.Error.DBTemplateFileNotFound", ""},
        {"3 a file where the destination folder goes", [&](const fs::path& o, auto&) { file(o / "Trip"); },
         Code::cannotInitialize, "CatalogCreator.Error.InconsistentDestinationPath", ""},
        {"4 a file where the package goes",
         [&](const fs::path& o, auto&) { file(o / "Trip" / "Trip.cocatalog"); },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates", ""},
        {"4 a database already there",
         [&](const fs::path& o, auto&) { file(o / "Trip" / "Trip.cocatalog" / "Trip.cocatalogdb"); },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates",
         "Trip.cocatalogdb is already there: the conversion makes the catalog's files new"},
        {"4 a template package without the named database",
         [&](const fs::path& o, auto& op) {
             // This template lies inside the destination, so the tree comparison also shows that a
             // failed run leaves the template package in place.
             fs::create_directories(o / "Mine.cocatalog");
             co(op).databaseTemplateUrl = o / "Mine.cocatalog";
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates", ""},
        {"4 a template database that is a folder",
         [&](const fs::path& o, auto& op) {
             // The folder bears the database name expected for v21 when no databaseTemplateName is
             // set, so the name is found and the copying is what fails.
             fs::create_directories(o / "Mine.cocatalog" / "COCatalogBase21.cocatalogdb");
             co(op).databaseTemplateUrl = o / "Mine.cocatalog";
         },
         Code::cannotCreateDestination, "CatalogCreator.Error.CannotCopyDBTemplates", "Invalid argument"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A root of its own for each case, case0, case1 and so on, keeps one case's files out of
        // the next one's snapshots.
        const auto root = folder.path() / ("case" + std::to_string(n++));
        const auto o = root / "Out";
        auto op = CaptureOneCatalogCreatorOptions::make("Trip", Version::v21, o.string());
        c.setUp(o, op);
        CaptureOneCatalogCreator configured(op);
        if (std::string_view(c.name).starts_with("1 "))
            configured.setResourceBundle(Bundle(o / "none"));
        // Taken after setUp and before prepare: what the case laid down has to survive, and what
        // preparation added has to go.
        const auto before = tree(root);
        try {
            configured.prepare();
            ADD_FAILURE() << "prepared";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), c.code);
            const auto expected = start(c);
            // A very short expectation would match almost any message at its start, so this keeps
            // the prefix comparison below from passing on next to nothing.
            EXPECT_GT(expected.size(), 20u);
            EXPECT_EQ(error.reason().substr(0, expected.size()), expected) << error.reason();
            // The place named, then what is wrong with it.
            EXPECT_NE(error.reason().find(c.more), std::string::npos) << error.reason();
        }
        // A failed creator answers as if it had not been prepared, so no caller is given a path to
        // something that was taken away again.
        EXPECT_FALSE(configured.isPrepared());
        EXPECT_FALSE(configured.databaseURL());
        EXPECT_FALSE(configured.masterFolderURL());
        EXPECT_EQ(tree(root), before);
    }
}

// The whole message is compared here, not just its start: its argument is the template's file name
// without the folders above it.
TEST_F(CaptureOneCatalogCreatorTest, templateTextsNameTheTemplateFile) {
    auto op = options();
    co(op).databaseTemplateUrl = folder.path() / "Gone.cocatalog";
    CaptureOneCatalogCreator creator(op);
    try {
        creator.prepare();
        ADD_FAILURE() << "prepared";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.reason(), formatLocalized(localized("CatalogCreator.Error.DBTemplateFileNotFound"),
                                                  "Gone.cocatalog"));
    }
}

TEST_F(CaptureOneCatalogCreatorTest, aRefusedDestinationLeavesNothingAndARetrySucceeds) {
    const auto op = options();
    const auto taken = out() / "Trip";
    fs::create_directories(out());
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before preparation meets it.
    std::ofstream(taken) << "mine";
    CaptureOneCatalogCreator first(op);
    EXPECT_THROW(first.prepare(), CatalogCreatorError);
    // The one entry left is the user's file, with no stamp or package beside it. With that file
    // gone, a new creator with the same options can prepare in the same place.
    EXPECT_EQ(tree(out()), std::set<std::string>{"Trip"});
    fs::remove(taken);
    CaptureOneCatalogCreator second(op);
    EXPECT_NO_THROW(second.prepare());
    EXPECT_TRUE(second.isPrepared());
}

// The application names its export folder as the masters folder of every writer: Capture One copies
// into its package all the same, so that moving the catalog folder moves the photos. What lies at the
// folders an option set names (taken, or a file where a folder would go) is no matter and is left as
// it is.
TEST_F(CaptureOneCatalogCreatorTest, theFoldersAnOptionSetNamesAreNotUsed) {
    auto op = options();
    op.previewImportType = PreviewImportType::Always;
    auto& part = co(op);
    part._masterFolder = out().string();
    part._videoFolder = out().string();
    part._previewFolder = (out() / "plain").string();
    // This folder is taken and the two files below stand where folders would go. Preparation would
    // stumble over them if it used the folders the options name.
    fs::create_directories(out() / part.MASTER_FOLDER_NAME);
    std::ofstream(out() / part.VIDEO_FOLDER_NAME) << "mine";
    std::ofstream(out() / "plain") << "mine";
    const auto before = tree(out());
    CaptureOneCatalogCreator creator(op);
    creator.prepare();
    ASSERT_TRUE(creator.isPrepared());
    const fs::path originals = out() / "Trip" / "Trip.cocatalog" / "Originals";
    EXPECT_EQ(creator.masterFolderURL(), originals);
    EXPECT_EQ(creator.videoFolderURL(), originals / part.VIDEO_FOLDER_NAME);
    EXPECT_EQ(creator.previewFolderURL(), originals / part.PREVIEW_FOLDER_NAME);
    auto after = tree(out());
    // rfind with position 0 is a test for a prefix. Dropping whatever begins with "Trip" leaves
    // what was there before, which holds as long as none of the other names begins that way.
    std::erase_if(after, [](const std::string& path) { return path.rfind("Trip", 0) == 0; });
    EXPECT_EQ(after, before);
}

TEST_F(CaptureOneCatalogCreatorTest, optionsShapeTheDestination) {
    // Videos left out: an existing videos folder is no matter; an existing empty destination folder
    // is reused; the name is one safe component; a template package of our own with its own name.
    auto op = CaptureOneCatalogCreatorOptions::make("a/b", Version::v20, out().string());
    op.ignoreVideos = true;
    const auto& part = co(op);
    fs::create_directories(out() / part.VIDEO_FOLDER_NAME);
    fs::create_directories(out() / "a_b");
    const auto mine = folder.path() / "Mine.cocatalog";
    fs::create_directories(mine);
    // Only the database file is copied into the package, under another name, so a package with
    // nothing else in it has to be enough.
    fs::copy_file(bundledPackage("20") / "COCatalogBase20.cocatalogdb", mine / "Base.cocatalogdb");
    co(op).databaseTemplateUrl = mine;
    co(op).databaseTemplateName = "Base";
    CaptureOneCatalogCreator creator(op);
    creator.prepare();
    EXPECT_FALSE(creator.videoFolderURL());
    EXPECT_FALSE(creator.previewFolderURL());
    // The output takes its name from the title, not from the template's "Base".
    EXPECT_EQ(creator.databaseURL(), out() / "a_b" / "a_b.cocatalog" / "a_b.cocatalogdb");
    EXPECT_TRUE(fs::is_regular_file(*creator.databaseURL()));
}

// The keyword table is replaced by one without a Z_PK column, so there is no key for the numbering
// to continue from. The failure has to undo whatever had been laid out by then.
TEST_F(CaptureOneCatalogCreatorTest, aTableTheGeneratorCannotReadFailsThePreparation) {
    const auto mine = folder.path() / "Mine.cocatalog";
    fs::create_directories(mine);
    fs::copy_file(bundledPackage("21") / "COCatalogBase21.cocatalogdb", mine / "COCatalogBase21.cocatalogdb");
    {
        // The inner scope closes this connection before the creator copies the file.
        Database db(mine / "COCatalogBase21.cocatalogdb");
        db.executeScript("DROP TABLE ZKEYWORD; CREATE TABLE ZKEYWORD (ZNAME TEXT);");
    }
    auto op = options();
    co(op).databaseTemplateUrl = mine;
    CaptureOneCatalogCreator creator(op);
    try {
        creator.prepare();
        ADD_FAILURE() << "prepared";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
    }
    EXPECT_TRUE(tree(out()).empty());
}

// A v16 catalog may start from the 16 or the 21 template but not from the 20 one, and v20 refuses
// the 21 one. A single image row is enough to refuse a template whose layout would do.
TEST_F(CaptureOneCatalogCreatorTest, aChosenTemplateMustBeAnEmptyCatalogOfTheGenerationsLayout) {
    struct Case {
        const char* name;
        std::string_view base;
        Version generation;
        bool withImage;
        bool accepted;
    };
    const Case cases[] = {
        {"real16", "16", Version::v16, false, true},       {"ours21for16", "21", Version::v16, false, true},
        {"stacksFor16", "20", Version::v16, false, false}, {"newFor20", "21", Version::v20, false, false},
        {"withAnImage", "16", Version::v16, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mine = folder.path() / c.name / "Mine.cocatalog";
        fs::create_directories(mine);
        const std::string base = "COCatalogBase" + std::string(c.base);
        fs::copy_file(bundledPackage(c.base) / (base + ".cocatalogdb"), mine / "Mine.cocatalogdb");
        if (c.withImage) {
            Database db(mine / "Mine.cocatalogdb");
            db.execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK, ZIMAGEFILENAME) VALUES (12, 1, 'a.jpg')");
        }
        // The case's name is both the title and the last folder of the destination, so the folder
        // to look for after a refusal is out()/name/name.
        auto op = CaptureOneCatalogCreatorOptions::make(c.name, c.generation, (out() / c.name).string());
        co(op).databaseTemplateUrl = mine;
        co(op).databaseTemplateName = "Mine";
        CaptureOneCatalogCreator creator(op);
        try {
            creator.prepare();
            // Both outcomes are checked: a refused case that gets here fails, and so does an
            // accepted case that lands in the handler below.
            EXPECT_TRUE(c.accepted);
        } catch (const CatalogCreatorError& error) {
            EXPECT_FALSE(c.accepted) << error.what();
            EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
            EXPECT_FALSE(fs::exists(out() / c.name / c.name));
        }
    }
}

} // namespace
} // namespace quor

// Real files through the coordinator into Capture One catalogs of both generations, read back by our
// Capture One reader: the real Lightroom 5 catalog of the test data (then converted on into a
// Lightroom Classic catalog and read back by our Lightroom reader) and the real 2022 takeout. Every
// catalog passes the writer's invariants, and every source keeps its bytes and times.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/CaptureOneRealSchema.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Runs whole conversions: a reader loads a source, ConversionCoordinator exports it through a
// creator, and the written package is checked first by SQL on its database and then by loading it
// again. The helpers reduce a catalog to album sizes, capture dates or develop settings, so that
// source and result can be compared although they come from different readers. Whatever is needed
// of the source is gathered before the conversion, because the tests release its reader right
// after. Every test runs once for each library version listed at the end.
struct Written {
    std::optional<CatalogCreatorResult> result;
    bool completed = false;
    std::string failure;
    std::optional<fs::path> package;
};

// Collects the outcome instead of stopping at a failure: the fatal assertions of GoogleTest work
// only in functions that return nothing, so the caller has to assert `completed` and print
// `failure`.
Written convertIntoCaptureOne(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out,
                              CaptureOneLibraryVersion version, bool copying = true) {
    Written written;
    // Declared first and so destroyed last: the export runs on its executor, which must outlive
    // the coordinator and the creator.
    ScopedMainQueue mainQueue;
    auto options = CaptureOneCatalogCreatorOptions::make("Converted", version, out.string());
    // Switched off here, as the first test compares the written curves and white balance directly
    // with those of the source.
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = copying;
    auto creator = CaptureOneCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    EXPECT_TRUE(run.prepared);
    written.result = run.result;
    written.completed = run.completed;
    written.failure = run.failure;
    // Asked for after the export and kept in the result, since the creator ends with this
    // function.
    written.package = creator->openableURL();
    return written;
}

// Gives null both when no helper takes the path and when loading fails, so that one assertion in
// the test covers the two.
std::shared_ptr<CatalogHelper> loadReader(const fs::path& path) {
    auto reader = CatalogHelperFactory::getCatalogHelper(path.string(), {});
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

// The database is named after its package: "Converted.cocatalog" holds "Converted.cocatalogdb".
fs::path databaseOf(const fs::path& package) {
    return package / (package.stem().string() + ".cocatalogdb");
}

// Reads the number of versions in each album, by name. Albums of the same name fall on one entry
// and the last one wins, so this suits only sources whose album names differ. A reader without
// albums gives an empty map.
std::map<std::string, std::size_t> albumSizes(CatalogHelper& reader) {
    std::map<std::string, std::size_t> sizes;
    if (auto* albums = dynamic_cast<HasAlbums*>(&reader))
        for (const auto& album : albums->albums())
            if (album)
                sizes[album->name()] = album->versionUuids().size();
    return sizes;
}

// Cut to whole seconds, so that a fraction kept by one format only does not count as a difference.
// Being a set, it says which dates occur, not which master has which or how often.
std::set<std::string> captureDates(CatalogHelper& reader) {
    std::set<std::string> dates;
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        for (const auto& master : masters->masters(CancellationRef()))
            if (master && master->captureDate())
                dates.insert(
                    std::to_string(static_cast<long long>(master->captureDate()->timeIntervalSince1970())));
    return dates;
}

// What a version's develop settings say of its tone curves and white balance, by its master's file name.
struct Develop {
    PhotoDevelopmentAdjustment::Curves curves;
    // True from the start, so a version without develop settings counts as shot.
    bool asShot = true;
    std::string whiteBalance;
};

// The curves as they change the picture: a curve switched off, absent or the identity is no curve
// (one format stores an untouched curve as the identity, the other stores none).
PhotoDevelopmentAdjustment::Curves effective(PhotoDevelopmentAdjustment::Curves curves) {
    // Works on its own copy of the curves and remembers whether any curve is left after the loop.
    bool any = false;
    for (auto* curve :
         {&curves.rgbCurve, &curves.redCurve, &curves.greenCurve, &curves.blueCurve, &curves.lumaCurve}) {
        // `*curve` asks whether there is a curve, `**curve` is the curve itself, so the identity
        // test runs only on one that exists. If the whole set is switched off, every curve is
        // dropped.
        if (!curves.isEnabled || (*curve && isIdentityCurve(**curve)))
            curve->reset();
        any = any || curve->has_value();
    }
    // The switch is set from what is left. A set that is on but holds only identity curves thus
    // becomes the same as one that is off, which a plain comparison would report as different.
    curves.isEnabled = any;
    return curves;
}

// Goes through the masters first to learn their file names, then files each version's settings
// under its master's name. Uuids serve only within one catalog; the file name is what source and
// result have in common. With several versions of one file the last one wins, so the tests also
// check the number of entries.
std::map<std::string, Develop> developByFile(CatalogHelper& reader) {
    std::map<std::string, std::string> files;
    std::map<std::string, Develop> found;
    auto* masters = dynamic_cast<HasMasters*>(&reader);
    auto* versions = dynamic_cast<HasVersions*>(&reader);
    // Needs a reader that offers both; without one of them the map stays empty.
    if (!masters || !versions)
        return found;
    for (const auto& master : masters->masters(CancellationRef()))
        if (master)
            files[master->uuid()] = master->fileName().value_or("");
    for (const auto& version : versions->versions(CancellationRef())) {
        // Leaves out a version that names no master, or one that is not in the list above;
        // files.at() below would throw for it.
        if (!version || !version->masterUuid() || !files.count(*version->masterUuid()))
            continue;
        Develop develop;
        const auto stack = version->adjustments();
        // A version without a stack or without develop settings keeps the defaults but is still
        // entered, so the size of the map counts it.
        if (const auto settings = stack ? stack->developAdjustment() : std::nullopt) {
            develop.curves = effective(settings->curves);
            develop.asShot = settings->color.wb.isAsShot();
            develop.whiteBalance = settings->color.wb.summary();
        }
        found[files.at(*version->masterUuid())] = develop;
    }
    return found;
}

// Texts that are string-table keys ("CaptureOneCreator.Message.Flags") rather than texts.
std::vector<std::string> rawKeysIn(const std::string& text) {
    // At least three parts joined by dots, each starting with a capital.
    // "CaptureOneCreator.Message.Flags" matches, while a file name such as "_MAX7667.NEF" has only
    // two parts and does not. Static, so that the expression is compiled once.
    static const std::regex key(R"(\b[A-Z][A-Za-z0-9]*(\.[A-Z][A-Za-z0-9]*){2,}\b)");
    std::vector<std::string> keys;
    // A regex iterator made without arguments marks the end of the matches.
    for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
        keys.push_back(it->str());
    return keys;
}

// What a written catalog must be whatever the source: no key where a name belongs, and for the
// generation on the real schema, every row accepted by that schema with every constraint on.
void expectSoundCatalog(const fs::path& database, const CatalogCreatorResult& result,
                        CaptureOneLibraryVersion version, const fs::path& scratch) {
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // keys found.
    EXPECT_EQ(rawKeysIn(result.description()), std::vector<std::string>{}) << result.description();
    Database db(database);
    std::string names;
    // Collections and keywords are read as one list. The line break after each name keeps the end
    // of one and the start of the next from being read together as a key.
    db.forEachRow("SELECT ZNAME FROM ZCOLLECTION WHERE ZNAME IS NOT NULL UNION ALL "
                  "SELECT ZNAME FROM ZKEYWORD WHERE ZNAME IS NOT NULL",
                  {}, [&](const Row& row) { names += row.get<std::string>(0) + "\n"; });
    EXPECT_EQ(rawKeysIn(names), std::vector<std::string>{});
    // The writer's collection set carries a name.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE ZNAME = 'Brontavel'"), 1);
    // Every collection row must carry a uuid, those the writer adds for itself included.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE ZUUID IS NULL"), 0);
    // Only v16 is held against the real schema; for the other versions `scratch` stays unused. The
    // returned list names what the schema refused, so it must be empty.
    if (version == CaptureOneLibraryVersion::v16) {
        EXPECT_EQ(copyIntoCaptureOneRealSchema(database, scratch), std::vector<std::string>{});
    }
}

class CaptureOneWriterEndToEnd : public ::testing::TestWithParam<CaptureOneLibraryVersion> {
protected:
    void SetUp() override {
        // Comes before any test body, since the first test writes pictures of its own.
        imaging::initializeImagingLibraries();
        // An empty table, so no test depends on texts that another one has set.
        setLocalizationTable({});
    }
};

} // namespace

// Takes one source through two conversions: Lightroom into Capture One, and the result on into
// Lightroom. File names, capture dates and the number of versions are compared after each, so a
// loss shows at the step where it happens.
TEST_P(CaptureOneWriterEndToEnd, TheRealLightroom5CatalogConvertsAndConvertsOnIntoLightroom) {
    TestFolder folder;
    const fs::path source = folder.path() / "source";
    fs::create_directories(source);
    // Works on a copy, because the next lines change its folders.
    const fs::path catalog = lightroom_test::copyRealCatalog(source, "Catalog.lrcat");
    const fs::path pictures = source / "Pictures" / "2013";
    const fs::path exports = source / "fb_vaasa";
    {
        Database db(catalog);
        // The catalog stores absolute paths, which do not exist here. Both root folders are
        // pointed at the test's own directories, with the slash at the end that these paths carry.
        // The block ends the connection before the snapshot is taken.
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
    }
    const std::vector<fs::path> files{pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                                      pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                                      exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"};
    for (const auto& file : files) {
        fs::create_directories(file.parent_path());
        // Small JPEG pictures stand in for all four, the two .NEF names included, so only their
        // names are raw. The folders must exist before the files can be written.
        ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
    }
    // Taken once everything is in place and before the reader opens the catalog, so that any
    // change by reading or converting shows at the end.
    const auto before = lightroom_test::snapshotFolder(source);
    const auto timesBefore = lightroom_test::modificationTimes(source);

    auto lightroom = lightroom_test::makeReader(catalog);
    ASSERT_TRUE(lightroom && lightroom->Load());
    // Gathered while the source reader is still there; it is released right after the conversion.
    const auto sourceDates = captureDates(*lightroom);
    const auto sourceDevelop = developByFile(*lightroom);
    // Makes sure that there is something to compare: four files with one entry each.
    ASSERT_EQ(sourceDevelop.size(), 4u);
    const auto written = convertIntoCaptureOne(lightroom, folder.path() / "out", GetParam());
    lightroom.reset();
    ASSERT_TRUE(written.completed) << written.failure;
    ASSERT_TRUE(written.result && written.package);
    EXPECT_EQ(written.result->masterCount().actual, 4);
    EXPECT_EQ(written.result->versionCount().actual, 4);
    const fs::path database = databaseOf(*written.package);
    EXPECT_EQ(captureOneCatalogInvariantViolations(database), std::vector<std::string>{});
    EXPECT_EQ(captureOneWrittenCatalogConformance(*written.package), std::vector<std::string>{});
    expectSoundCatalog(database, *written.result, GetParam(), folder.path() / "real.db");
    {
        Database db(database);
        // No ratings, labels or picks in the source: none may appear.
        EXPECT_EQ(
            db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANTMETADATA WHERE "
                                        "IFNULL(ZBASIC_RATING, 0) <> 0 OR IFNULL(ZCOLOR_TAG_INDEX, 0) > 0")
                .value_or(-1),
            0);
        // The two import sessions are albums under "Recent Imports".
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION c JOIN ZCOLLECTION r ON "
                                              "c.ZPARENT = r.Z_PK WHERE r.ZNAME = 'Recent Imports'")
                      .value_or(-1),
                  2);
    }

    // Read back by our Capture One reader.
    auto captureOne = loadReader(*written.package);
    ASSERT_TRUE(captureOne);
    // Both point into the object that captureOne owns, so they must not be used after it is reset
    // further down.
    auto* masters = dynamic_cast<HasMasters*>(captureOne.get());
    auto* versions = dynamic_cast<HasVersions*>(captureOne.get());
    ASSERT_TRUE(masters && versions);
    std::set<std::string> names;
    for (const auto& master : masters->masters(CancellationRef())) {
        names.insert(master->fileName().value_or(""));
        ASSERT_TRUE(master->masterPath());
        EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
        // rfind with position 0 tests for a prefix. With copying on, each master must lie in the
        // output folder and not in the source.
        EXPECT_EQ(master->masterPath()->rfind((folder.path() / "out").string(), 0), 0u);
    }
    EXPECT_EQ(names, (std::set<std::string>{"_MAX7667.NEF", "_MAX7674.NEF", "_MAX3047.jpg", "_MAX3065.jpg"}));
    EXPECT_EQ(versions->versions(CancellationRef()).size(), 4u);
    EXPECT_EQ(captureDates(*captureOne), sourceDates);
    // Each version's tone curves within a step of 8 bits, and its white balance as shot: the source
    // kept the camera's (the raw pair with the temperature and tint the camera recorded).
    const auto readDevelop = developByFile(*captureOne);
    // Equal sizes together with the lookup of each name below mean that neither side has a file
    // the other lacks.
    ASSERT_EQ(readDevelop.size(), sourceDevelop.size());
    for (const auto& [file, develop] : sourceDevelop) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(readDevelop.count(file));
        const Develop& read = readDevelop.at(file);
        // The allowed difference is 1/255, about 0.004, which is what one step of an 8-bit value
        // amounts to.
        EXPECT_TRUE(develop.curves.isEqual(read.curves, 1.0 / 255)) << develop.curves.description() << "\n"
                                                                    << read.curves.description();
        // The source is checked as well, so that the next line really compares as shot with as
        // shot.
        EXPECT_TRUE(develop.asShot) << develop.whiteBalance;
        EXPECT_TRUE(read.asShot) << read.whiteBalance;
    }

    // And on into Lightroom Classic.
    {
        // A queue of its own: the one used for the first conversion ended with
        // convertIntoCaptureOne.
        ScopedMainQueue mainQueue;
        const fs::path out = folder.path() / "lightroom";
        fs::create_directories(out);
        auto options = LightroomCatalogCreatorOptions::make("Again", LRLibraryVersion::v10, out.string());
        options.adjustDevelopSettingsUsingML = false;
        auto creator = LightroomCatalogCreator::create(&options);
        // The source is now the reader of the catalog just written, so this conversion sees only
        // what the first one managed to store.
        auto coordinator = ConversionCoordinator::make(captureOne, creator);
        const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.completed) << run.failure;
        // The test lets go of the Capture One catalog here. Names and dates needed from it were
        // copied before.
        captureOne.reset();
        auto again = lightroom_test::makeReader(*creator->databaseURL());
        ASSERT_TRUE(again && again->Load());
        std::set<std::string> againNames;
        for (const auto& master : again->masters(CancellationRef()))
            againNames.insert(master->fileName().value_or(""));
        EXPECT_EQ(againNames, names);
        EXPECT_EQ(again->versions(CancellationRef()).size(), 4u);
        // The dates have now passed through two conversions and are still compared with those of
        // the first source.
        EXPECT_EQ(captureDates(*again), sourceDates);
    }
    // Checked last, after both conversions, to cover everything that could have touched the
    // source.
    EXPECT_EQ(lightroom_test::snapshotFolder(source), before);
    EXPECT_EQ(lightroom_test::modificationTimes(source), timesBefore);
}

// Converts a takeout with albums and people, and looks at them twice: as rows in the database,
// where the writer's own collections and keywords can be seen, and through the reader, as a user
// of the catalog would get them.
TEST_P(CaptureOneWriterEndToEnd, TheReal2022TakeoutConvertsWithItsAlbumsPeopleAndDates) {
    TestFolder folder;
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    const auto before = lightroom_test::snapshotFolder(takeout);
    const auto timesBefore = lightroom_test::modificationTimes(takeout);
    auto reader = loadReader(takeout);
    ASSERT_TRUE(reader);
    const auto albums = albumSizes(*reader);
    // Three albums with different names, which albumSizes needs in order to keep them apart.
    ASSERT_EQ(albums.size(), 3u);
    const auto dates = captureDates(*reader);
    // Without this, two empty sets of dates would compare equal at the end.
    EXPECT_FALSE(dates.empty());
    // Only people with a name are kept, since the keywords below are looked up by name.
    std::set<std::string> people;
    if (auto* faces = dynamic_cast<HasFaces*>(reader.get()))
        for (const auto& person : faces->faces())
            if (person && person->name())
                people.insert(*person->name());

    const auto written = convertIntoCaptureOne(reader, folder.path() / "out", GetParam());
    reader.reset();
    ASSERT_TRUE(written.completed) << written.failure;
    const fs::path database = databaseOf(*written.package);
    EXPECT_EQ(captureOneCatalogInvariantViolations(database), std::vector<std::string>{});
    EXPECT_EQ(captureOneWrittenCatalogConformance(*written.package), std::vector<std::string>{});
    expectSoundCatalog(database, *written.result, GetParam(), folder.path() / "real.db");
    // Every album written, the writer's own ones among them, and none reported lost.
    const auto albumsWritten = written.result->count(CatalogObjectType::album);
    ASSERT_TRUE(albumsWritten);
    EXPECT_TRUE(albumsWritten->reconciles()) << written.result->description();
    EXPECT_EQ(albumsWritten->lost, 0) << written.result->description();
    // No step failed: the album folders the takeout lists as organisation folders too are written
    // once, and the writer's own collections all are.
    EXPECT_EQ(written.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
        << written.result->csvReport();
    {
        Database db(database);
        // Exactly one collection for each name: none would be a lost album, two would mean that it
        // was written both as an album and as a folder.
        for (const auto& name :
             {std::string("Adelaide"), std::string("Pumpkin Farm"), std::string("Same Name")})
            EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZCOLLECTION WHERE ZNAME = ?", {name})
                          .value_or(-1),
                      1)
                << name;
        // Looks for the two collections below the writer's own set and asks for their criteria, so
        // an ordinary album of the same name would not count.
        EXPECT_EQ(db.fetchValue<std::int64_t>(
                        "SELECT count(*) FROM ZCOLLECTION c JOIN ZCOLLECTION s ON c.ZPARENT = s.Z_PK WHERE "
                        "s.ZNAME = 'Brontavel' AND c.ZNAME IN ('Lossy Conversion', 'Approximate Conversion') "
                        "AND c.ZSMARTCRITERIA IS NOT NULL")
                      .value_or(-1),
                  2);
        // The people named in the side files are keywords; those the reader lists as people are
        // keywords below the writer's faces keyword too.
        for (const char* person : {"Katie", "Maria", "Suzy"})
            EXPECT_GE(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD WHERE ZNAME = ?",
                                                  {std::string(person)})
                          .value_or(-1),
                      1)
                << person;
        // Here the count is exact, since it takes only keywords whose parent is itself at the top
        // level. One person must appear there once.
        for (const auto& person : people)
            EXPECT_EQ(
                db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD k JOIN ZKEYWORD f ON "
                                            "k.ZPARENT = f.Z_PK WHERE k.ZNAME = ? AND f.ZPARENT IS NULL",
                                            {person})
                    .value_or(-1),
                1)
                << person;
    }
    auto captureOne = loadReader(*written.package);
    ASSERT_TRUE(captureOne);
    const auto readBack = albumSizes(*captureOne);
    // The three albums are compared one by one and not the maps as a whole, as the written catalog
    // also holds collections of the writer's own.
    for (const char* name : {"Adelaide", "Pumpkin Farm", "Same Name"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(albums.count(name));
        ASSERT_TRUE(readBack.count(name));
        // Compares the number of versions in the album, which shows that its members came along
        // and not just its name.
        EXPECT_EQ(readBack.at(name), albums.at(name));
    }
    EXPECT_EQ(captureDates(*captureOne), dates);
    EXPECT_EQ(lightroom_test::snapshotFolder(takeout), before);
    EXPECT_EQ(lightroom_test::modificationTimes(takeout), timesBefore);
}

// The takeout with its files referenced where they lie: the package holds no Originals folder (nothing
// was copied into it), and the catalog read back finds every master at its place in the takeout.
TEST_P(CaptureOneWriterEndToEnd, ACatalogOfReferencesKeepsNoOriginalsAndReadsBackEveryFileWhereItLies) {
    TestFolder folder;
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    auto reader = loadReader(takeout);
    ASSERT_TRUE(reader);
    // The paths are brought to one spelling before they are compared, so a link in the temporary
    // folder's path does not make the same file look like two.
    std::set<std::string> sourceFiles;
    if (auto* masters = dynamic_cast<HasMasters*>(reader.get()))
        for (const auto& master : masters->masters(CancellationRef()))
            if (master && master->masterPath())
                sourceFiles.insert(fs::weakly_canonical(*master->masterPath()).string());
    // Guards the comparison at the end, which two empty sets would pass.
    ASSERT_FALSE(sourceFiles.empty());

    // The last argument turns copying off; the other tests leave it on or set it themselves.
    const auto written = convertIntoCaptureOne(reader, folder.path() / "out", GetParam(), false);
    reader.reset();
    ASSERT_TRUE(written.completed) << written.failure;
    // The folder must be absent, not merely empty.
    EXPECT_FALSE(fs::exists(*written.package / "Originals"));
    EXPECT_EQ(captureOneWrittenCatalogConformance(*written.package), std::vector<std::string>{});
    auto captureOne = loadReader(*written.package);
    ASSERT_TRUE(captureOne);
    std::set<std::string> readBack;
    if (auto* masters = dynamic_cast<HasMasters*>(captureOne.get()))
        for (const auto& master : masters->masters(CancellationRef()))
            if (master && master->masterPath())
                readBack.insert(fs::weakly_canonical(*master->masterPath()).string());
    // Compared as whole sets, so a missing file fails just as a path that points somewhere else
    // does.
    EXPECT_EQ(readBack, sourceFiles);
}

// The takeout with the options the application's pane gives: its export folder named as the masters
// folder, copies on, a year-month layout. Every image and the video are copied into the package's
// Originals and none beside it, each is counted, and the catalog read back finds every file there.
TEST_P(CaptureOneWriterEndToEnd, WithThePanesOptionsEveryFileIsCopiedIntoThePackage) {
    TestFolder folder;
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    auto reader = loadReader(takeout);
    ASSERT_TRUE(reader);
    const fs::path out = folder.path() / "Export";
    // The export folder exists beforehand, as one that a user has chosen would.
    fs::create_directories(out);
    // The output folder is given twice, once for the catalog and once for the masters. The checks
    // below show that the copies still go into the package and not beside it.
    auto options = CaptureOneCatalogCreatorOptions::make("Converted", GetParam(), out.string(),
                                                         std::string("5D5C1E5A-0B6B-4F55-9C1E-3B1D2A7E4C11"),
                                                         out.string());
    options.copyReferencedMasterFiles = true;
    options.folderLayout = FolderLayoutType::YearMonth;
    auto creator = CaptureOneCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    // Declared outside the block because the result is used after the queue and the coordinator
    // are gone.
    ExportRun run;
    {
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(reader, creator);
        run = prepareAndExport(*coordinator, *mainQueue.executor);
    }
    reader.reset();
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    // Refers into `run`, which therefore has to stay alive to the end of the test.
    const CatalogCreatorResult& result = *run.result;
    // The next check compares two counts, and 0 of 0 would pass it.
    EXPECT_GT(result.masterCount().expected, 0);
    EXPECT_EQ(result.masterCount().actual, result.masterCount().expected) << result.description();
    EXPECT_EQ(result.videoCount().expected, 1);
    EXPECT_EQ(result.videoCount().actual, 1) << result.description();
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u) << result.csvReport();

    // The export folder holds the catalog folder alone, and that the package alone.
    ASSERT_TRUE(creator->openableURL());
    const fs::path package = *creator->openableURL();
    // Lists only what lies directly in the folder, files and folders alike, without going further
    // down.
    const auto names = [](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        return found;
    };
    // The expected tree is Export/Converted/Converted.cocatalog. A year or month folder beside it
    // would make the set larger and fail.
    EXPECT_EQ(names(out), std::set<std::string>{"Converted"});
    EXPECT_EQ(names(out / "Converted"), std::set<std::string>{"Converted.cocatalog"});
    const fs::path originals = package / "Originals";
    std::size_t copies = 0;
    // Every regular file in the package except the database counts as a copy, and each must lie
    // below Originals. A stray file elsewhere in the package therefore fails here as well as in
    // the count.
    for (const auto& entry : fs::recursive_directory_iterator(package)) {
        if (!entry.is_regular_file() || entry.path() == databaseOf(package))
            continue;
        ++copies;
        // The slash belongs to the prefix: without it a neighbouring folder whose name merely
        // begins with "Originals" would pass too.
        EXPECT_EQ(entry.path().string().rfind(originals.string() + "/", 0), 0u) << entry.path();
    }
    // Ties the files on disk to the numbers the writer reported, so neither an uncounted copy nor
    // a counted but missing one goes unnoticed.
    EXPECT_EQ(copies, static_cast<std::size_t>(result.masterCount().actual + result.videoCount().actual));

    // Read back, every image and the video name a file inside the package.
    auto captureOne = loadReader(package);
    ASSERT_TRUE(captureOne);
    std::vector<std::string> paths;
    // A master without a path is entered as an empty text and not skipped. The number of paths
    // stays right, and the empty one fails the file check below.
    if (auto* masters = dynamic_cast<HasMasters*>(captureOne.get()))
        for (const auto& master : masters->masters(CancellationRef()))
            paths.push_back(master && master->masterPath() ? *master->masterPath() : std::string());
    std::size_t videos = 0;
    if (auto* withVideos = dynamic_cast<HasVideos*>(captureOne.get()))
        for (const auto& video : withVideos->videos(CancellationRef())) {
            // Counted on its own, since `paths` mixes images and videos and could not show that
            // the one video is there.
            ++videos;
            paths.push_back(video && video->videoPath() ? *video->videoPath() : std::string());
        }
    EXPECT_EQ(videos, 1u);
    // One path for each copied file, so nothing in the package is left without an entry in the
    // catalog.
    EXPECT_EQ(paths.size(), copies);
    for (const auto& path : paths) {
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(path.rfind(originals.string() + "/", 0), 0u) << path;
    }
}

// Runs each of the four tests for three versions, twelve runs in all. The last argument gives
// every run its version's name in place of a number; GoogleTest requires these names to be unique
// and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneWriterEndToEnd,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20),
                         [](const auto& info) {
                             return std::string(capture_one_library_version::name(info.param));
                         });

} // namespace quor

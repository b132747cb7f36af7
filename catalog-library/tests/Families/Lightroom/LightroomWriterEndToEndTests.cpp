// The real Lightroom 5 catalog, its root folders pointed at files of this test, converts into a new
// Lightroom Classic catalog that our reader reads back with the same masters, versions, import
// sessions, ratings, labels, picks and develop settings; the source is never changed and only the
// catalog file stays behind.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/Lightroom/LightroomConformance.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/Error.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/tests/FakeFileLookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::lightroomCatalogInvariantViolations;
using testing::TestFolder;
using namespace lightroom_test;

// File base name → (rating, colour label, pick, develop text) of every image of a catalog.
using ImageFacts = std::map<std::string, std::tuple<double, std::string, double, std::string>>;

// Images are keyed by the file's base name, so the catalog must not hold two images with the same
// one: the later row would replace the earlier. The size checks in the tests would show such a
// loss.
ImageFacts imageFacts(const fs::path& catalog) {
    Configuration configuration;
    // The first test reads the source through here after taking its snapshot, and later expects
    // the same bytes and times, so this opening must not write.
    configuration.readonly = true;
    Database db(catalog, configuration);
    ImageFacts facts;
    // The left join keeps an image that has no develop settings row, and COALESCE turns its
    // missing text into an empty one. An unset rating or pick reads as 0 and an unset label as
    // empty, so NULL in one catalog equals 0 or '' in the other.
    db.forEachRow(
        "SELECT f.baseName, COALESCE(i.rating, 0), COALESCE(i.colorLabels, ''), COALESCE(i.pick, 0), "
        "COALESCE(d.text, '') FROM Adobe_images i JOIN AgLibraryFile f ON f.id_local = i.rootFile "
        "LEFT JOIN Adobe_imageDevelopSettings d ON d.image = i.id_local",
        {}, [&](const Row& row) {
            facts[row.get<std::string>(0)] = {row.get<double>(1), row.get<std::string>(2), row.get<double>(3),
                                              row.get<std::string>(4)};
            return true;
        });
    return facts;
}

// Returns the key together with its value, up to the next comma or line end: from `WhiteBalance =
// "Custom",` it gives `WhiteBalance = "Custom"`. A missing key gives an empty string, so two texts
// that both lack it compare equal.
std::string entry(const std::string& text, const std::string& key) {
    const auto at = text.find(key + " = ");
    if (at == std::string::npos)
        return {};
    // If neither a comma nor a line end follows, `end` is npos and substr stops at the end of the
    // text, so a last entry is still returned whole.
    const auto end = text.find_first_of(",\n", at);
    return text.substr(at, end - at);
}

// The 2022 takeout of the test data: media of the listed sizes (sparse), side files as they were.
fs::path rebuild2022(const fs::path& into) {
    return quor::testing::rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", into);
}

// Converts with the coordinator, as the conversion screen does; the catalog made.
std::optional<fs::path> convertIntoLightroom(const std::shared_ptr<CatalogHelper>& reader,
                                             const fs::path& out, bool copyMasters,
                                             std::optional<CatalogCreatorResult>& result) {
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = copyMasters;
    auto creator = LightroomCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one. The failure is recorded here, and the caller stops on the empty
    // optional.
    EXPECT_TRUE(run.prepared);
    // Handed over before the completion check, so the caller has the report of a failed run too.
    // Only `result` is moved from; `completed` and `failure` are still read below.
    result = std::move(run.result);
    EXPECT_TRUE(run.completed) << run.failure;
    if (!run.completed)
        return std::nullopt;
    // The path is copied into the return value while `creator` is alive; the coordinator and the
    // creator are both released on return.
    return *creator->databaseURL();
}

TEST(LightroomWriterEndToEnd, TheRealCatalogConvertsIntoANewCatalogThatReadsBack) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    TestFolder folder;
    // Two NEFs and two JPEGs present below the folder, the catalog's other images offline; a rating, a
    // colour label and a pick.
    const fs::path catalog = copyRealCatalogWithMasters(folder.path());
    // Taken after the catalog and its masters are copied in and before anything opens them. The
    // folder `out` does not exist yet, so it can appear only in the later snapshot.
    const auto before = snapshotFolder(folder.path());
    // Times are kept as well as contents, because a file rewritten with the same bytes would pass
    // a comparison of contents alone.
    const auto timesBefore = modificationTimes(folder.path());
    const ImageFacts source = imageFacts(catalog);

    auto reader = makeReader(catalog);
    ASSERT_TRUE(reader && reader->Load());
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    // A Lightroom source read back through the writer: its round trip.
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    const auto& result = run.result;
    EXPECT_EQ(result->masterCount().expected, 4);
    EXPECT_EQ(result->versionCount().expected, 4);
    // Copied out before the resets below, since `creator` is null afterwards and could no longer
    // be asked for the path.
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    {
        // The inner scope closes this connection before the reader opens the same file.
        Database db(converted);
        EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
    }
    // Read back: the same masters, versions and import sessions.
    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(CancellationRef()).size(), 4u);
    EXPECT_EQ(back->versions(CancellationRef()).size(), 4u);
    EXPECT_EQ(back->importSessions().size(), 2u);
    // Closes the reader's hold on the converted catalog before the conformance check is given the
    // same file.
    back.reset();
    EXPECT_THAT(conformanceOfCatalog(converted), ::testing::IsEmpty());

    // Ratings, labels, picks, white balance and tone curve per file.
    const ImageFacts written = imageFacts(converted);
    // Equal sizes together with the lookup of each source name below prove that both catalogs hold
    // the same names: none lost, none added.
    ASSERT_EQ(written.size(), source.size());
    for (const auto& [name, facts] : source) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(written.count(name));
        // `written` is const, so it is read with `at`; `operator[]` would insert a missing name
        // and is not available here. The ASSERT above makes sure the name exists.
        const auto& [rating, label, pick, text] = written.at(name);
        EXPECT_EQ(rating, std::get<0>(facts));
        EXPECT_EQ(label, std::get<1>(facts));
        EXPECT_EQ(pick, std::get<2>(facts));
        EXPECT_EQ(entry(text, "WhiteBalance"), entry(std::get<3>(facts), "WhiteBalance"));
        // The temperature is compared only where the white balance is custom. For other settings,
        // a difference in temperature between source and copy does not fail the test.
        if (entry(std::get<3>(facts), "WhiteBalance").find("Custom") != std::string::npos) {
            EXPECT_EQ(entry(text, "Temperature"), entry(std::get<3>(facts), "Temperature"));
        }
        // Only the presence of a tone curve is checked here, not its points.
        EXPECT_NE(text.find("ToneCurve"), std::string::npos);
    }

    // The source is unchanged, nothing appeared beside it, and only the catalog file stays.
    const auto after = snapshotFolder(folder.path());
    // The catalog is compared byte for byte; the files beside it are covered by their modification
    // times, and the loop below looks for names that were not there before. `out` is left out of
    // the loop because the test made it itself.
    EXPECT_EQ(after.at("Catalog.lrcat"), before.at("Catalog.lrcat"));
    EXPECT_EQ(changedTimes(timesBefore, modificationTimes(folder.path())), std::vector<std::string>{});
    for (const auto& [name, bytes] : after) {
        if (name != "out") {
            EXPECT_TRUE(before.count(name)) << name;
        }
    }
    // SQLite keeps these two files beside a database in WAL mode and removes them when the last
    // connection closes cleanly. The `Database` and the reader this test opened on the catalog are
    // closed by now, so a leftover would point to a connection that did not close cleanly.
    EXPECT_FALSE(fs::exists(converted.string() + "-wal"));
    EXPECT_FALSE(fs::exists(converted.string() + "-shm"));
}

// Keyword names per image uuid of a catalog.
std::map<std::string, std::set<std::string>> keywordsByImage(const fs::path& catalog) {
    Configuration configuration;
    configuration.readonly = true;
    Database db(catalog, configuration);
    std::map<std::string, std::set<std::string>> keywords;
    // Inner joins, so an image without keywords has no entry at all, not an empty set. The key is
    // the image's id_global, so comparing two catalogs by this map also requires that the
    // conversion keeps those ids.
    db.forEachRow(
        "SELECT i.id_global, k.name FROM AgLibraryKeywordImage ki JOIN Adobe_images i ON i.id_local = "
        "ki.image JOIN AgLibraryKeyword k ON k.id_local = ki.tag",
        {}, [&](const Row& row) {
            keywords[row.get<std::string>(0)].insert(row.get<std::string>(1));
            return true;
        });
    return keywords;
}

// With its masters on the Mac it was made on, out of reach here, the real catalog converted with
// "copy referenced masters" keeps every photo: each is written as a reference to where the catalog
// keeps its master, with its rating, keywords and develop settings, and the report names each
// offline master at its path. Nothing is copied, so no masters folder is made.
TEST(LightroomWriterEndToEnd, MastersOutOfReachAreWrittenAsOfflineReferencesWhenCopying) {
    // Declared first, so it is in force before the catalog is copied and read, and it stays so
    // until the test ends.
    const quor::testing::MacMastersAbsent macMastersAbsent;
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    TestFolder folder;
    const fs::path catalog = copyRealCatalog(folder.path(), "Catalog.lrcat");
    {
        Database db(catalog);
        db.execute("UPDATE Adobe_images SET rating = 3 WHERE id_local = 63");
        db.execute("UPDATE Adobe_images SET rating = 5 WHERE id_local = 21");
        db.execute(
            "INSERT INTO AgLibraryKeyword (id_local, id_global, genealogy, lc_name, name, parent) VALUES "
            "(200, 'KW-VAASA', '/220/3200', 'vaasa', 'Vaasa', 20), "
            "(201, 'KW-PARTY', '/220/3201', 'party', 'Party', 20)");
        // Images 63 and 78 share one keyword and 21 has the other, so the map below must have
        // three entries. The fourth image stays without keywords, which covers that case too.
        db.execute("INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (63, 200), (78, 200), (21, 201)");
    }
    // Read after the edits above, so the expected values include the ratings 3 and 5. With those,
    // a writer that dropped ratings could not pass by writing 0 everywhere.
    const ImageFacts sourceFacts = imageFacts(catalog);
    const auto sourceKeywords = keywordsByImage(catalog);
    ASSERT_EQ(sourceKeywords.size(), 3u);

    auto reader = makeReader(catalog);
    ASSERT_TRUE(reader && reader->Load());
    std::set<std::string> masterPaths;
    for (const auto& master : reader->masters(CancellationRef())) {
        ASSERT_TRUE(master->masterPath());
        // The precondition of the whole test: a master that could be read here would be copied,
        // and the counts of references below would no longer be 4.
        EXPECT_FALSE(master_file_fate::readableFile(*master->masterPath())) << *master->masterPath();
        masterPaths.insert(*master->masterPath());
    }
    // The set folds equal paths into one, so a size of 4 shows that the four masters have four
    // different paths. The report check at the end looks for one line for each of them.
    ASSERT_EQ(masterPaths.size(), 4u);

    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    const fs::path converted = *creator->databaseURL();
    // This is where copies would go. The path is kept so that the test can show below that the
    // folder was not created.
    const fs::path masters = *creator->masterFolderURL();
    coordinator.reset();
    creator.reset();
    reader.reset();

    // A master kept as a reference counts as written, so the counts come to 4 of 4 although no
    // file was copied.
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{4, 4}));
    EXPECT_EQ(run.result->versionCount(), (CatalogCreatorResult::Count{4, 4}));
    {
        Database db(converted);
        EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
        // Four masters lie in two folders. Comparing the whole set shows that the references point
        // to the original folders and that no root for a masters folder was added.
        std::set<std::string> roots;
        db.forEachRow("SELECT absolutePath FROM AgLibraryRootFolder", {}, [&](const Row& row) {
            roots.insert(row.get<std::string>(0));
            return true;
        });
        EXPECT_EQ(roots, (std::set<std::string>{"/Users/maxmouchet/Dropbox/Photos/Exports Random/fb_vaasa/",
                                                "/Users/maxmouchet/Pictures/2013/"}));
    }
    EXPECT_FALSE(fs::exists(masters));

    // Every photo, with its rating, keywords and develop settings.
    const ImageFacts written = imageFacts(converted);
    ASSERT_EQ(written.size(), 4u);
    for (const auto& [name, facts] : sourceFacts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(written.count(name));
        const auto& [rating, label, pick, text] = written.at(name);
        EXPECT_EQ(rating, std::get<0>(facts));
        // Without this check, a missing develop text on both sides would pass the next comparison,
        // because `entry` returns an empty string for each.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(entry(text, "WhiteBalance"), entry(std::get<3>(facts), "WhiteBalance"));
        EXPECT_NE(text.find("ToneCurve"), std::string::npos);
    }
    EXPECT_EQ(keywordsByImage(converted), sourceKeywords);
    auto back = makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(CancellationRef()).size(), 4u);
    EXPECT_EQ(back->versions(CancellationRef()).size(), 4u);
    back.reset();
    EXPECT_THAT(conformanceOfCatalog(converted), ::testing::IsEmpty());

    // One report line per offline master, naming it at its path.
    EXPECT_EQ(master_file_fate::keptAsOfflineReferenceCount(*run.result), 4);
    const std::string report = run.result->csvReport();
    for (const auto& path : masterPaths) {
        const std::string name = fs::path(path).filename().string();
        // Counted rather than merely searched for, so a master reported twice fails just as one
        // left out does.
        std::size_t lines = 0;
        std::istringstream rows(report);
        for (std::string line; std::getline(rows, line);)
            if (line.find("Not copied: the file is not at " + path + "; kept as a reference") !=
                    std::string::npos &&
                line.find(name) != std::string::npos)
                ++lines;
        EXPECT_EQ(lines, 1u) << path;
    }
}

// The expected albums, people and number of dated photos are gathered from the reader before the
// conversion, then compared with rows of the new catalog by SQL. The takeout lies in `src` and the
// output in `out` beside it, so the takeout's snapshot can be compared whole.
TEST(LightroomWriterEndToEnd, TheReal2022TakeoutConvertsWithItsAlbumsPeopleAndDates) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    const auto takeout = rebuild2022(folder.path() / "src");
    const auto before = snapshotFolder(takeout);
    const auto timesBefore = modificationTimes(takeout);
    // The factory chooses the reader from the folder's content. The cast gives null if it chose
    // another kind, and the ASSERT below then stops the test.
    auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(takeout.string(), {}));
    ASSERT_TRUE(reader && reader->Load());
    std::map<std::string, std::size_t> albums;
    for (const auto& album : reader->albums())
        albums[album->name()] = album->versionUuids().size();
    // Albums are keyed by name, so two of the same name would fold into one here; three entries
    // show that this did not happen.
    ASSERT_EQ(albums.size(), 3u);
    std::set<std::string> people;
    // Faces are an optional interface of a reader. Without it, or with no named person, `people`
    // stays empty and the exact comparison of person keywords further down is skipped.
    if (auto faces = std::dynamic_pointer_cast<HasFaces>(reader))
        for (const auto& person : faces->faces())
            if (person->name())
                people.insert(*person->name());
    std::size_t dated = 0;
    for (const auto& master : reader->masters(CancellationRef()))
        if (master->captureDate())
            ++dated;

    std::optional<CatalogCreatorResult> result;
    const auto converted = convertIntoLightroom(reader, folder.path() / "out", true, result);
    ASSERT_TRUE(converted);
    reader.reset();
    Database db(*converted);
    EXPECT_EQ(lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
    for (const auto& [name, members] : albums) {
        SCOPED_TRACE(name);
        // fetchValue gives an optional, and an empty one equals no number, so a query without a
        // result fails here. The cast makes both sides signed for the comparison.
        EXPECT_EQ(db.fetchValue<std::int64_t>(
                      "SELECT COUNT(*) FROM AgLibraryCollectionImage ci JOIN "
                      "AgLibraryCollection c ON c.id_local = ci.collection WHERE c.name = ?",
                      {name}),
                  static_cast<std::int64_t>(members));
    }
    // The people named in the side files are keywords of their photos.
    for (const char* person : {"Katie", "Maria", "Suzy"}) {
        // An empty optional orders below any value, so a missing result fails this check as a
        // count of 0 does.
        EXPECT_GE(db.fetchValue<std::int64_t>(
                      "SELECT COUNT(*) FROM AgLibraryKeywordImage ki JOIN AgLibraryKeyword k "
                      "ON k.id_local = ki.tag WHERE k.name = ?",
                      {std::string(person)}),
                  1)
            << person;
    }
    if (!people.empty()) {
        std::set<std::string> personKeywords;
        db.forEachRow("SELECT name FROM AgLibraryKeyword WHERE keywordType = 'person'", {},
                      [&](const Row& row) {
                          personKeywords.insert(row.get<std::string>(0));
                          return true;
                      });
        // Equality of the sets, so a person keyword that the reader did not name fails the test as
        // well as a missing one.
        EXPECT_EQ(personKeywords, people);
    }
    // Keeps the next check from being empty: with no dated photo it would ask only for a count of
    // at least 0. That check is a lower bound, so the catalog may hold more capture times than the
    // reader had dates.
    EXPECT_GT(dated, 0u);
    EXPECT_GE(db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM Adobe_images WHERE captureTime IS NOT NULL"),
              static_cast<std::int64_t>(dated));
    // The takeout is unchanged, and only the catalog file stays in the catalog's folder.
    EXPECT_EQ(snapshotFolder(takeout), before);
    EXPECT_EQ(modificationTimes(takeout), timesBefore);
    EXPECT_FALSE(fs::exists(converted->string() + "-wal"));
    EXPECT_FALSE(fs::exists(converted->string() + "-shm"));
    EXPECT_THAT(conformanceOfCatalog(*converted), ::testing::IsEmpty());
}

// A destination named relative to the working directory is the folder it names there: the catalog is
// made in it and the run completes.
TEST(LightroomWriterEndToEnd, ARelativeDestinationIsTakenFromTheWorkingDirectory) {
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    TestFolder folder;
    const auto takeout = rebuild2022(folder.path() / "src");
    auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    // Saved before the change below, while it still names the old directory. The takeout is
    // rebuilt and loaded by this point, so only the conversion runs from the new one.
    const fs::path workingDirectory = fs::current_path();
    fs::current_path(folder.path());
    // The working directory belongs to the whole process, so later tests would inherit it. The
    // destructor puts it back on an early return from an ASSERT too, and since `restore` is
    // declared after `folder`, it runs before `folder` is destroyed.
    struct Restore {
        fs::path path;
        ~Restore() { fs::current_path(path); }
    } restore{workingDirectory};

    std::optional<CatalogCreatorResult> result;
    // convertIntoLightroom creates `out` itself, from the same relative path, so the folder comes
    // into being below the test folder.
    const auto converted = convertIntoLightroom(reader, "out", false, result);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->is_absolute());
    // The catalog file lies in a folder of its own, as out/Converted/Converted.lrcat, so two steps
    // up lead to `out`. fs::equivalent compares the folders themselves and not their spelling, so
    // a symbolic link in one of the paths does no harm.
    EXPECT_TRUE(fs::equivalent(converted->parent_path().parent_path(), folder.path() / "out"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->masterCount().actual, result->masterCount().expected);
}

} // namespace
} // namespace quor

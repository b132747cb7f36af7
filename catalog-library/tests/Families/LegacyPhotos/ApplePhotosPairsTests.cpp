// A legacy library of our own making with the cases real 10.14 libraries hold: raw + JPEG pairs (one
// whose version is the JPEG's, one whose version is the raw file's, one whose only visible version is
// number 2), a plain master with two versions, a referenced master on a volume, and albums, people
// and faces the reader does not read. Read by the reader, and converted into a folder tree, a
// Lightroom catalog that references the masters where they are, and a Photos library.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <utility>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Builds one small legacy library per test, in a temporary folder with a fake volume beside it,
// and checks how its RAW+JPEG pairs come through reading and conversion. The fixture writes the
// library, loads a reader on it and puts a placeholder file wherever a listed master or its pair
// should lie, so a conversion has real files to copy. The reading tests compare lists, counts,
// dates and root folders with the five masters and six versions the library shows. The conversion
// tests pass the same reader through a coordinator and a creator, check the counts and the report,
// and then look at the files or open the written catalog again. The expected numbers differ by
// destination, because some keep a pair as one photo and others write two.
constexpr const char* kRaw = "com.canon.cr2-raw-image";

// Works on any list of pointers whose entries have a uuid(). The set drops order and repeats, so a
// test that must notice an entry listed twice also has to check the size of the list.
std::set<std::string> idsOf(const auto& list) {
    std::set<std::string> ids;
    for (const auto& entry : list)
        ids.insert(entry->uuid());
    return ids;
}

// The members are destroyed in reverse order: the reader goes before the provider whose address it
// was given, and the folder with the files goes last. Keep the reader below both when adding
// members.
class LegacyPairedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare whole English sentences, so no translation table of another test may
        // still be in force.
        setLocalizationTable({});
        library = pairedLegacyLibrary(folder);
        // The volume is only a folder inside the test folder. The referenced master therefore
        // resolves to a path the test can write to, and it disappears with the folder.
        volume = folder.path() / "Photo Disk";
        // Must be filled before the reader is loaded below, since the path of the referenced
        // master depends on the volumes that are mounted.
        provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
                            FakeVolumeProvider::volume(volume.string(), "Photo Disk", "V")};
        reader = loadLegacyReader(library, &provider);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // reader without checking it again.
        ASSERT_TRUE(reader);
        for (const auto& master : reader->masters(nullptr)) {
            auto listed = std::dynamic_pointer_cast<ApplePhotosMasterDefinition>(master);
            // Five listed masters give eight files: three pairs with two files each, and the plain
            // and the referenced master with one. Going through masterPath alone would leave the
            // second file of each pair absent, and the conversions would have nothing to copy for
            // it.
            for (const auto& file : {listed->masterPath(), listed->pairedFilePath()}) {
                // A master outside a pair has no second path.
                if (!file)
                    continue;
                fs::create_directories(fs::path(*file).parent_path());
                // The text holds the file's own path, so no two placeholders have the same
                // content. The temporary stream is closed at the end of the statement, before any
                // test reads the file.
                std::ofstream(*file) << "placeholder of " << *file;
            }
        }
    }

    // Gives the legacy type, which has the paired path and the raw flag; the result is null for a
    // uuid the reader does not list.
    std::shared_ptr<ApplePhotosMasterDefinition> masterOf(const std::string& uuid) {
        return std::dynamic_pointer_cast<ApplePhotosMasterDefinition>(reader->master(uuid));
    }

    TestFolder folder;
    fs::path library;
    fs::path volume;
    FakeVolumeProvider provider;
    std::shared_ptr<ApplePhotosCatalogHelper> reader;
};

// A pair has to count once in every way of asking: by ids, by list, by a chosen set, by import
// session and in the summary. A conversion takes its expected numbers from these answers, so one
// that counted both members would disagree with the others.
TEST_F(LegacyPairedLibrary, APairIsOneMasterWithItsPairInEveryListAndCount) {
    const std::set<std::string> expected{"1994-jpg", "pair-jpg", "plain", "pumpkins4", "rawfirst-raw"};
    EXPECT_EQ(reader->masterIds(), expected);
    EXPECT_EQ(idsOf(reader->masters(nullptr)), expected);
    // Asking for both members gives the listed one alone, and asking for the other by its uuid
    // gives nothing, though its row is in the library.
    EXPECT_EQ(idsOf(reader->masters(nullptr, std::set<std::string>{"pair-raw", "pair-jpg"})),
              std::set<std::string>{"pair-jpg"});
    EXPECT_EQ(reader->master("pair-raw"), nullptr);
    const auto session = reader->importSession("IG1");
    ASSERT_TRUE(session);
    EXPECT_EQ(idsOf(reader->mastersInImportSession(session.get())), expected);
    // The three pairs hold six files and the plain master one, so seven managed files make 7000
    // bytes. The eighth file, Pumpkins4, lies on the volume and is the 1000 referenced bytes.
    EXPECT_EQ(reader->masterFilesSize().managedBytes, 7000) << "both files of each pair";
    EXPECT_EQ(reader->masterFilesSize().referencedBytes, 1000);

    // The summary counts what the lists hold.
    const auto info = reader->summary();
    ASSERT_TRUE(info && info->photoCount);
    EXPECT_EQ(info->photoCount->dualFormatMasterCount, 3);
    // Three pairs and two single masters make 5; counting the members of the pairs separately
    // would give 8.
    EXPECT_EQ(info->photoCount->totalMasterCount(), 5);
    // One version for each of the three pairs, two for the plain master and one for Pumpkins4. The
    // hidden first version of the 1994 pair is left out.
    EXPECT_EQ(info->photoCount->versionCount, 6);
    EXPECT_EQ(reader->versions(nullptr).size(), 6u);

    // The member kept is the one the photo's version shows; it names the other file.
    struct Pair {
        const char* kept;
        const char* otherFile;
        const char* version;
        bool raw;
    };
    // In the first two pairs the shown version belongs to the JPEG, so the CR2 becomes the other
    // file; in the third it is the reverse. The last value is what both the master and its version
    // must answer about being raw.
    for (const auto& pair : {Pair{"pair-jpg", "Masters/2019/07/26/IMG_2000.CR2", "v-pair", false},
                             Pair{"1994-jpg", "Masters/2019/07/26/IMG_1994.CR2", "v-1994-2", false},
                             Pair{"rawfirst-raw", "Masters/2019/07/27/IMG_3000.JPG", "v-rawfirst", true}}) {
        SCOPED_TRACE(pair.kept);
        const auto master = masterOf(pair.kept);
        ASSERT_TRUE(master);
        ASSERT_TRUE(master->pairedFilePath());
        EXPECT_EQ(*master->pairedFilePath(), (library / pair.otherFile).string());
        EXPECT_EQ(master->isTrulyRaw(), pair.raw);
        const auto versions = reader->versions(*master);
        ASSERT_TRUE(versions);
        EXPECT_EQ(idsOf(*versions), std::set<std::string>{pair.version});
        // The version has to point to the file of the kept member, or a conversion would attach
        // its edits and texts to the wrong file of the pair.
        EXPECT_EQ(versions->front()->masterPath(), master->masterPath());
        EXPECT_EQ(versions->front()->hasRawMaster(), pair.raw);
    }
    EXPECT_FALSE(masterOf("plain")->pairedFilePath());
}

// The timeline counts what the summary counts, on the dates whose range it gives: a pair once, a video
// and a master in the trash not at all.
TEST(LegacyPairedLibraryTimeline, CountsThePhotosOfTheSummaryOnTheirDays) {
    TestFolder folder;
    const fs::path library = pairedLegacyLibrary(folder);
    const auto expected = datePairedLegacyLibrary(library);
    {
        // The block ends the life of this writing connection before the reader opens the same
        // database.
        Configuration configuration;
        configuration.defensive = false;
        Database db(library / "database" / "photos.db", configuration);
        // Both rows fall in the same import session and carry a date, so only their kind (a movie)
        // and their trash flag can keep them out of the timeline.
        db.execute(
            "INSERT INTO RKMaster (modelId, uuid, name, UTI, imagePath, imageDate, importGroupUuid, "
            "fileIsReference, isTrulyRaw, orientation, width, height, fileSize, isInTrash, fingerprint, "
            "fileModificationDate, duration) VALUES "
            "(20, 'movie', 'Movie', 'com.apple.quicktime-movie', '2019/clip.mov', 582292800, 'IG1', 0, 0, "
            "1, 1920, 1080, 1000, 0, 'fp-movie', 600000020, 3.0), "
            "(21, 'trashed', 'Trashed', 'public.jpeg', '2019/gone.jpg', 582292800, 'IG1', 0, 0, 1, 4000, "
            "3000, 1000, 1, 'fp-trashed', 600000021, NULL)");
    }
    const auto reader = loadLegacyReader(library);
    ASSERT_TRUE(reader);
    const auto info = reader->summary();
    ASSERT_TRUE(info && info->photoCount && info->startDate && info->endDate);
    // Still 5 after the two inserts: neither the movie nor the trashed master is a photo of the
    // summary.
    EXPECT_EQ(info->photoCount->totalMasterCount(), 5);
    const auto days = reader->getPhotoDates();
    EXPECT_EQ(days, expected);
    std::int64_t total = 0;
    for (const auto& day : days) {
        total += day.count;
        // A day can begin before the first photo taken on it, so the lower bound gives way by one
        // day of 86400 seconds. With a first photo at 15:00, for example, midnight of that day
        // lies 54000 seconds before the start date. The upper bound needs no such room, as a day
        // does not begin after its own photos.
        EXPECT_GE(day.date.timeIntervalSince1970(), info->startDate->timeIntervalSince1970() - 86400);
        EXPECT_LE(day.date.timeIntervalSince1970(), info->endDate->timeIntervalSince1970());
    }
    EXPECT_EQ(total, info->photoCount->totalMasterCount());
    // The earlier answer was not empty, so an empty one now shows that the dates are not served
    // from what was read before.
    reader->unLoad();
    EXPECT_TRUE(reader->getPhotoDates().empty()) << "nothing without an open database";
}

TEST_F(LegacyPairedLibrary, AVersionOfThePairsOtherMemberIsAVersionOfTheListedOne) {
    // Versions on both members of a pair: all of them are versions of the listed member.
    TestFolder other;
    // A library of its own is needed here, as the fixture's pairs show a version on one member
    // only.
    LegacyPhotosLibraryBuilder builder(other, "Split");
    builder.addMaster(1, "raw", "2019/IMG_1.CR2", kRaw);
    builder.addMaster(2, "jpg", "2019/IMG_1.JPG");
    // The two rows name each other through alternateMasterUuid, which makes them a pair. The raw
    // flag is set on the CR2 alone.
    builder.db().execute("UPDATE RKMaster SET isTrulyRaw = 1, alternateMasterUuid = 'jpg' WHERE modelId = 1");
    builder.db().execute("UPDATE RKMaster SET alternateMasterUuid = 'raw' WHERE modelId = 2");
    builder.addVersion(1, "v-jpg", 2, "jpg");
    builder.addVersion(2, "v-raw", 1, "raw");
    builder.db().execute("UPDATE RKVersion SET versionNumber = 2 WHERE modelId = 2");
    const auto path = builder.library();
    // The path is taken first and the builder closed after it, so that the reader opens a database
    // nobody is still writing.
    builder.close();
    const auto split = loadLegacyReader(path);
    EXPECT_EQ(split->masterIds(), std::set<std::string>{"jpg"});
    const auto version = split->version("v-raw");
    ASSERT_TRUE(version);
    // The row of v-raw names the master "raw", which is not listed. Without being moved to "jpg"
    // the version would belong to a master that no list contains, and a conversion could not place
    // it.
    EXPECT_EQ(version->masterUuid(), "jpg");
    EXPECT_EQ(version->masterPath(), split->master("jpg")->masterPath());
    // Both versions stay; joining the pair must not drop the one that came from the unlisted
    // member.
    EXPECT_EQ(split->versions(nullptr).size(), 2u);
}

// Being the master version goes by what is shown and not by the number: v-1994-2 takes that role
// because number 1 is hidden, while v-plain-2 does not, since v-plain is shown before it. If the
// role stayed with the hidden version, the 1994 photo would have no master version at all.
TEST_F(LegacyPairedLibrary, AMasterWhoseFirstVersionIsHiddenConvertsWithItsShownOne) {
    struct Case {
        const char* version;
        bool isMaster;
    };
    for (const auto& c : {Case{"v-1994-2", true}, Case{"v-plain", true}, Case{"v-plain-2", false},
                          Case{"v-pumpkins4", true}}) {
        SCOPED_TRACE(c.version);
        const auto version = reader->version(c.version);
        ASSERT_TRUE(version);
        EXPECT_EQ(version->isMasterVersion(), c.isMaster);
    }
    EXPECT_EQ(reader->version("v-1994-1"), nullptr) << "hidden";
}

TEST_F(LegacyPairedLibrary, AnswersTheRootFoldersOfItsMasters) {
    const auto roots = reader->masterRootFolderPaths();
    ASSERT_TRUE(roots);
    // Managed masters share the library's Masters folder as their root, whatever their date
    // folder. The referenced one answers the folder its file lies in, below the place where the
    // volume is mounted. The comparison as sets leaves the order open.
    EXPECT_EQ(
        std::set<std::string>(roots->begin(), roots->end()),
        (std::set<std::string>{(library / "Masters").string(), (volume / "Users" / "Shared").string()}));
    EXPECT_EQ(*masterOf("pumpkins4")->masterPath(), (volume / "Users/Shared/Pumpkins4.jpg").string());
}

TEST_F(LegacyPairedLibrary, NamesTheAlbumsPeopleAndFacesItDoesNotCarry) {
    std::vector<std::string> texts;
    for (const auto& issue : reader->readIssues())
        texts.push_back(issue.description);
    // Compared as a list, so the order (albums, people, faces) and the absence of any further
    // issue are checked along with the wording.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "The library's 2 albums are not carried over: albums are not read from a legacy "
                  "Photos library.",
                  "The library's 3 named people are not carried over: people are not read from a "
                  "legacy Photos library.",
                  "The library's 4 faces are not carried over: faces are not read from a legacy Photos "
                  "library."}));
    EXPECT_EQ(reader->summary()->albumCount, 0) << "the albums a conversion can expect: those listed";
}

TEST_F(LegacyPairedLibrary, Conforms) {
    ReaderConformance kit;
    // The kit gets a way to load readers and not the fixture's own reader, so whatever it does to
    // its readers does not touch that one.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> { return loadLegacyReader(library, &provider); };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
}

// Each table is dropped in a fresh library, so the message must name the one that is absent. With
// the master row still written first, it is the lost table and not an empty library that is
// tested.
TEST(LegacyGeneratedLibrary, ALibraryWithoutItsMastersOrVersionsFailsToLoadWithTheCause) {
    for (const std::string table : {"RKVersion", "RKMaster"}) {
        SCOPED_TRACE(table);
        setLocalizationTable({});
        TestFolder folder;
        LegacyPhotosLibraryBuilder builder(folder);
        builder.addMaster(1, "M", "2020/a.jpg");
        builder.db().execute("DROP TABLE " + table);
        const auto path = builder.library();
        builder.close();
        // Making the reader must succeed, and only Load may fail; the two steps are kept apart
        // here to show that.
        auto reader =
            GRDBDatabaseCatalogHelper::make<ApplePhotosCatalogHelper>(path, CatalogHelperConfiguration{});
        ASSERT_TRUE(reader);
        try {
            reader->Load(CatalogLoadingHint::standard);
            // Reached only if Load returns. An exception of another type is not caught below and
            // fails the test through the framework.
            ADD_FAILURE() << "loaded";
        } catch (const CatalogError& failure) {
            EXPECT_NE(std::string(failure.what()).find("The library's database has no " + table + " table"),
                      std::string::npos)
                << failure.what();
        }
    }
}

// --- Conversions

class LegacyPairedConversion : public LegacyPairedLibrary {
protected:
    void SetUp() override {
        LegacyPairedLibrary::SetUp();
        // An ASSERT in the base SetUp returns from that function only, so its failure has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        imaging::initializeImagingLibraries();
    }

    // A destination that keeps a pair as one photo writes 5 masters and the 6 versions; one that does
    // not writes each pair's second file as a photo of its own: 8 masters and 9 versions.
    // `versionsWritten`: a folder tree holds a file for each master, not the plain master's second
    // version.
    static void expectCounts(const ExportRun& run, std::int64_t masters, std::int64_t versions,
                             std::int64_t versionsWritten) {
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.result->masterCount().expected, masters);
        EXPECT_EQ(run.result->masterCount().actual, masters);
        EXPECT_EQ(run.result->versionCount().expected, versions);
        EXPECT_EQ(run.result->versionCount().actual, versionsWritten);
        // The reader's issues have to reach the user through the report. Only the middle of each
        // sentence is searched for, which leaves its start and its explanation free.
        const auto report = run.result->csvReport();
        for (const char* named : {"2 albums are not carried over", "3 named people are not carried over",
                                  "4 faces are not carried over"})
            EXPECT_NE(report.find(named), std::string::npos) << named << " in\n" << report;
    }

    // The report names each pair's second file once, with its first: written as a photo of its own,
    // or kept with it (the pairs of `kept`, by their first file).
    static void expectPairsWrittenApart(const ExportRun& run, const std::set<std::string>& kept = {}) {
        // For example, with IMG_3000.CR2 in `kept`, the row searched for starts with Master, a tab
        // and IMG_3000.JPG, and then says it was kept with IMG_3000.CR2. With an empty set all
        // three second files must be reported as photos of their own.
        const auto report = run.result->csvReport();
        for (const auto& [second, first] :
             {std::pair{"IMG_2000.CR2", "IMG_2000.JPG"}, std::pair{"IMG_1994.CR2", "IMG_1994.JPG"},
              std::pair{"IMG_3000.JPG", "IMG_3000.CR2"}}) {
            const std::string row = kept.count(first) ? std::string("Master\t") + second + "\tKept with " +
                                                            first + " as the other file of its RAW+JPEG pair"
                                                      : std::string("Master\t") + second +
                                                            "\tThe other file of the RAW+JPEG pair of " +
                                                            first + ", written as a photo of its own";
            EXPECT_NE(report.find(row), std::string::npos) << row << " in\n" << report;
        }
    }

    // Every file of the library, both of each pair.
    static std::multiset<std::string> everyFile() {
        return {"IMG_1994.CR2", "IMG_1994.JPG", "IMG_2000.CR2",  "IMG_2000.JPG",
                "IMG_3000.CR2", "IMG_3000.JPG", "Pumpkins4.jpg", "Tulips.jpg"};
    }
    // A multiset, so a file written twice under the same name in different folders shows up as one
    // too many. `skipped` holds extensions with their dot, such as .xmp, compared with case.
    static std::multiset<std::string> filesIn(const fs::path& folder,
                                              const std::set<std::string>& skipped = {}) {
        std::multiset<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && !skipped.count(entry.path().extension().string()))
                names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(LegacyPairedConversion, IntoAFolderTreeEveryFileIsCopied) {
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "tree";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
    // Pumpkins4 lies outside the library; without this option it would not be among the files
    // expected in the tree.
    options.copyReferencedMasterFiles = true;
    auto creator = FoldersCatalogCreator::make(options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    // Five masters and the three second files make 8, and six versions with the same three make 9.
    // Only 8 are written, since the plain master's second version gets no file of its own.
    expectCounts(run, 8, 9, 8);
    expectPairsWrittenApart(run);
    // The .xmp files are left out because only the photo files are compared; the multiset then
    // proves that none is lost and none doubled.
    EXPECT_EQ(filesIn(out, {".xmp"}), everyFile());
}

// Capture One and Luminar hold one file per photo: each pair is two photos there, every file copied
// into the catalog and read back.
TEST_F(LegacyPairedConversion, IntoCaptureOneAndLuminarEachFileIsAPhoto) {
    for (const CatalogType destination : {CatalogType::CaptureOne, CatalogType::LuminarAI}) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(destination));
        ScopedMainQueue mainQueue;
        const auto out = folder.path() / std::string(catalog_type::untranslatedDescription(destination));
        fs::create_directories(out);
        // Both branches give the common options type, so the settings that follow apply to either
        // destination.
        CatalogCreatorOptions options =
            destination == CatalogType::CaptureOne
                ? CaptureOneCatalogCreatorOptions::make(
                      "Converted", capture_one_library_version::defaultVersion, out.string())
                : LuminarCatalogCreatorOptions::make("Converted", out.string());
        if (destination == CatalogType::LuminarAI)
            LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        std::shared_ptr<DatabaseDestinationCreator> creator;
        if (destination == CatalogType::CaptureOne)
            creator = CaptureOneCatalogCreator::create(&options);
        else
            creator = LuminarCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.completed) << run.failure;
        // Luminar has an image per version: the plain master's second version is one more.
        expectCounts(run, 8, 9, 9);
        expectPairsWrittenApart(run);
        // Asked for while the creator still exists, since the path is needed after it is released.
        const auto openable = creator->openableURL();
        ASSERT_TRUE(openable);
        // The coordinator was given the creator, so both pointers are released before the written
        // catalog is opened again.
        coordinator.reset();
        creator.reset();

        // Each file copied into the catalog's folder; Luminar gives the plain master's second version
        // a copy of its own.
        std::multiset<std::string> copied;
        const auto library = everyFile();
        // The catalog's folder also holds files of the catalog itself, so only names known from
        // the source library are kept. The multiset still counts each copy of such a name.
        for (const auto& name : filesIn(out))
            if (library.count(name))
                copied.insert(name);
        // Eight names for Capture One, and nine for Luminar with Tulips.jpg twice.
        auto expectedCopies = library;
        if (destination == CatalogType::LuminarAI)
            expectedCopies.insert("Tulips.jpg");
        EXPECT_EQ(copied, expectedCopies);
        // The factory has to recognise the written catalog by its path alone, as it would any
        // catalog a user opens.
        auto back = CatalogHelperFactory::getCatalogHelper(openable->string(), {});
        ASSERT_TRUE(back);
        back->Load(CatalogLoadingHint::standard);
        std::multiset<std::string> names;
        // The cast to a reference throws if the reader has no masters to offer. A master without a
        // file name enters as an empty string and makes the comparison fail instead of passing
        // unnoticed.
        for (const auto& master : dynamic_cast<HasMasters&>(*back).masters(CancellationRef()))
            names.insert(master->fileName().value_or(""));
        if (destination == CatalogType::LuminarAI) {
            auto expected = everyFile();
            expected.insert("Tulips.jpg");
            EXPECT_EQ(names, expected) << "an image per version, each naming its master's file";
        } else {
            EXPECT_EQ(names, everyFile());
        }
    }
}

TEST_F(LegacyPairedConversion, IntoALightroomCatalogReferencingTheMasters) {
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "lightroom";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    // The masters stay where they are, so the catalog must hold their present paths, the one on
    // the volume included.
    options.copyReferencedMasterFiles = false;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    // The pair that shows its raw file is one photo with its JPEG beside it; the two that show their
    // JPEG become two photos each.
    expectCounts(run, 7, 8, 8);
    expectPairsWrittenApart(run, {"IMG_3000.CR2"});
    // Copied out as a path before the creator is released below.
    const fs::path converted = *creator->databaseURL();
    coordinator.reset();
    creator.reset();

    auto back = lightroom_test::makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(nullptr).size(), 7u);
    EXPECT_EQ(back->versions(nullptr).size(), 8u);
    std::set<std::string> paths;
    for (const auto& master : back->masters(nullptr))
        paths.insert(master->masterPath().value_or(""));
    // The full path is compared and not just the name, so a copy made elsewhere would not pass.
    EXPECT_TRUE(paths.count((volume / "Users/Shared/Pumpkins4.jpg").string()))
        << "Pumpkins4 kept in its place";
}

TEST_F(LegacyPairedConversion, IntoAPhotosLibrary) {
    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "photos";
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
    // The family options are handed out as const, so the cast is needed to set the flag. It must
    // be set before the creator is made from the options.
    const_cast<NewApplePhotosCatalogCreatorOptions*>(
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        ->embedMediaInLibrary = true;
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    // Photos keeps each RAW+JPEG pair as one asset with both resources.
    expectCounts(run, 5, 6, 6);
    // All three pairs are named by the file their photo shows, so the third is listed under its
    // CR2 and the others under their JPEG.
    expectPairsWrittenApart(run, {"IMG_2000.JPG", "IMG_1994.JPG", "IMG_3000.CR2"});
    const fs::path written = *creator->bundleURL();
    coordinator.reset();
    creator.reset();

    auto back =
        GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(written, CatalogHelperConfiguration{});
    ASSERT_TRUE(back && back->Load());
    // Each asset is named by the file its photo shows; the three pairs hold their other file too, copied
    // into the library.
    std::set<std::string> names;
    int pairs = 0;
    for (const auto& master : back->masters(nullptr)) {
        names.insert(master->originalFileName().value_or(""));
        if (const auto paired = master->pairedFilePath()) {
            ++pairs;
            // Media is embedded, so the second file has to exist on disk; a path in the database
            // alone is not enough.
            EXPECT_TRUE(fs::is_regular_file(*paired)) << *paired;
        }
    }
    EXPECT_EQ(pairs, 3);
    // Five names for five assets: a second file listed as an asset of its own would add a sixth
    // name.
    EXPECT_EQ(names, (std::set<std::string>{"IMG_2000.JPG", "IMG_1994.JPG", "IMG_3000.CR2", "Tulips.jpg",
                                            "Pumpkins4.jpg"}));
}

} // namespace

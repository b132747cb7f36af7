// The real Lightroom 5 catalog of the test data converted into Luminar 4 and Luminar AI catalogs as
// the conversion screen runs it, its masters referenced and copied: every catalog keeps the writer's
// invariants, reads back through our Luminar reader with the four photos, the source keeps its bytes
// and times, and nothing is written beside the destination. The Luminar AI catalog then converts on
// into Lightroom Classic with the photos and their capture dates. The real 2022 takeout becomes a
// Luminar AI catalog with its albums, capture dates, people and keywords.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// One source is prepared once, then four conversions run over it, two app versions each with
// copied and with referenced masters. The copied Luminar AI result is remembered and becomes the
// source of a fifth conversion. The state of the source folder is recorded before the first run
// and compared after the last, so one pair of checks covers all five.
TEST(LuminarWriterEndToEnd, TheRealLightroom5CatalogBecomesLuminarCatalogsThatReadBack) {
    imaging::initializeImagingLibraries();
    TestFolder folder;
    // Links in the temporary path are resolved here and again for each destination, because the
    // master paths read back are later compared with these folders as plain text.
    const fs::path source = fs::weakly_canonical(folder.path()) / "source";
    fs::create_directories(source);
    const fs::path catalog = lightroom_test::copyRealCatalog(source, "Catalog.lrcat");
    // The roots of the Mac the catalog was made on, pointed at folders of this test.
    const fs::path pictures = source / "Pictures" / "2013";
    const fs::path exports = source / "fb_vaasa";
    {
        // The block closes this connection before a reader opens the same catalog and before the
        // folder is recorded.
        Database db(catalog);
        // The slash is added by hand since a path built with the / operator does not end in one,
        // while Lightroom stores its root folders with it.
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
    }
    // Two files lie below each of the two roots set above. The count of four is what every later
    // check on masters and versions relies on.
    const std::vector<fs::path> files{pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                                      pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                                      exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"};
    for (const auto& file : files) {
        fs::create_directories(file.parent_path());
        // The bytes are JPEG whatever the extension, so the two .NEF names also hold a small blank
        // JPEG. A file that cannot be written ends the test here, before any conversion.
        ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
    }
    // A multiset keeps two photos taken in the same second as two entries. The cast drops
    // fractions, so 100.7 is held as 100, which lets these dates be compared with ones that passed
    // through whole seconds.
    std::multiset<std::int64_t> captureDates;
    {
        auto reader = lightroom_test::makeReader(catalog);
        ASSERT_TRUE(reader && reader->Load());
        for (const auto& master : reader->masters(CancellationRef()))
            if (const auto date = master->captureDate())
                captureDates.insert(static_cast<std::int64_t>(date->timeIntervalSince1970()));
    }
    // Masters without a date were skipped above, so a count of four proves that each of them has
    // one. The comparison at the end of the test can then not succeed on empty or partial lists.
    ASSERT_EQ(captureDates.size(), 4u);
    std::optional<fs::path> luminarAI;
    // Taken after the roots are changed, the images written and the first reader released, so that
    // the test's own preparation is part of the recorded state and does not show up as a
    // difference.
    const auto before = lightroom_test::snapshotFolder(source);
    const auto timesBefore = lightroom_test::modificationTimes(source);

    for (const auto version : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
        for (const bool copied : {true, false}) {
            // The trace adds the version and the mode to every failure below, which would
            // otherwise look the same in all four passes.
            SCOPED_TRACE(std::string(version == LuminarAppVersion::luminar4 ? "Luminar 4" : "Luminar AI") +
                         (copied ? ", copied" : ", referenced"));
            // The number of the version and the mode together give each pass its own folder. It
            // lies beside the source, not in it, so output never enters the recorded source state.
            const fs::path out =
                fs::weakly_canonical(folder.path()) /
                (std::to_string(static_cast<int>(version)) + (copied ? "copied" : "referenced"));
            fs::create_directories(out);
            // Declared ahead of the reader, creator and coordinator, so it is destroyed after them
            // at the end of the pass.
            ScopedMainQueue mainQueue;
            auto reader = lightroom_test::makeReader(catalog);
            ASSERT_TRUE(reader && reader->Load());
            auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
            LuminarCatalogCreatorOptions::setAppVersion(options, version);
            options.copyReferencedMasterFiles = copied;
            // The creator is handed the address of the options, so they are filled in first, and
            // as an earlier local they also outlive it.
            auto creator = LuminarCatalogCreator::create(&options);
            ASSERT_TRUE(creator);
            auto coordinator = ConversionCoordinator::make(reader, creator);
            const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
            ASSERT_TRUE(run.prepared && run.completed && run.result) << run.failure;
            EXPECT_EQ(run.result->masterCount().expected, 4);
            EXPECT_EQ(run.result->masterCount().actual, 4) << run.result->description();
            EXPECT_EQ(run.result->versionCount().actual, 4);
            // The coordinator and reader are released before the files on disk are examined. The
            // creator stays, since the checks below still ask it for the database path and the
            // folder names.
            coordinator.reset();
            reader.reset();

            // Comparing with an empty list instead of testing for emptiness makes a failure print
            // the entries that were returned.
            EXPECT_EQ(checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});
            // The catalog's folder, and beside it the masters folder the options name.
            for (const auto& entry : fs::directory_iterator(out)) {
                // Either name is accepted and neither is required, so the same loop serves the
                // referenced runs too.
                const auto name = entry.path().filename().string();
                EXPECT_TRUE(name == "Converted" || name == creator->luminarOptions().MASTER_FOLDER_NAME)
                    << entry.path();
            }
            // SQLite removes these two side files when the last connection closes in order. The
            // check has to come before the catalog is opened again below, as a new connection may
            // create them anew.
            EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-wal"));
            EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-shm"));

            CatalogHelperConfiguration configuration;
            configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
            EXPECT_EQ(writtenLuminarCatalogConformance(*creator->databaseURL(), configuration),
                      std::vector<std::string>{});
            const auto back = LuminarCatalogHelper::make(*creator->databaseURL(), configuration);
            ASSERT_TRUE(back && back->Load());
            const auto masters = back->masters(CancellationRef());
            EXPECT_EQ(masters.size(), 4u);
            EXPECT_EQ(back->versions(CancellationRef()).size(), 4u);
            for (const auto& master : masters) {
                const auto path = master->masterPath();
                ASSERT_TRUE(path);
                // A search from the end limited to position 0 is a prefix test: for the folder
                // "/t/x" the path "/t/x/a.jpg" gives 0, while "/t/source/a.jpg" gives npos and
                // fails.
                EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
                // Copied into the destination, or referenced where the source keeps it.
                EXPECT_EQ(path->rfind((copied ? out : source).string(), 0), 0u) << *path;
            }
            // Only one of the four passes meets this condition. The path is copied out because the
            // creator ends with the pass.
            if (version == LuminarAppVersion::luminarAI && copied)
                luminarAI = *creator->databaseURL();
        }
    }

    // The Luminar AI catalog converts on into Lightroom Classic with the masters, versions and
    // capture dates of the Lightroom 5 catalog (Luminar keeps whole seconds).
    ASSERT_TRUE(luminarAI);
    {
        ScopedMainQueue mainQueue;
        CatalogHelperConfiguration configuration;
        auto reader = LuminarCatalogHelper::make(*luminarAI, configuration);
        ASSERT_TRUE(reader && reader->Load());
        const fs::path out = fs::weakly_canonical(folder.path()) / "lightroom";
        fs::create_directories(out);
        auto options = LightroomCatalogCreatorOptions::make("Again", LRLibraryVersion::v10, out.string());
        options.adjustDevelopSettingsUsingML = false;
        auto creator = LightroomCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.prepared && run.completed && run.result) << run.failure;
        // The path is copied before the creator is released two lines further on. Here the creator
        // goes as well, so nothing of the writing side is left when the new catalog is opened.
        const fs::path converted = *creator->databaseURL();
        coordinator.reset();
        creator.reset();
        const auto back = lightroom_test::makeReader(converted);
        ASSERT_TRUE(back && back->Load());
        const auto masters = back->masters(CancellationRef());
        EXPECT_EQ(masters.size(), 4u);
        EXPECT_EQ(back->versions(CancellationRef()).size(), 4u);
        std::multiset<std::int64_t> dates;
        for (const auto& master : masters)
            if (const auto date = master->captureDate())
                dates.insert(static_cast<std::int64_t>(date->timeIntervalSince1970()));
        // Both sides are sorted by value, so the order in which the two readers list their masters
        // does not matter.
        EXPECT_EQ(dates, captureDates);
    }
    EXPECT_EQ(lightroom_test::snapshotFolder(source), before);
    EXPECT_EQ(lightroom_test::modificationTimes(source), timesBefore);
}

// What two readers of different families can be compared by. Albums are keyed by name, so of two
// with the same name the later size stays. Keywords and people share one set, so a word found in
// both counts once.
struct Collected {
    std::map<std::string, std::size_t> albums;
    std::multiset<std::int64_t> captureDates;
    std::set<std::string> keywordsAndPeople;
};

// The album sizes, capture dates and the keywords and people of the versions' IPTC.
Collected collect(CatalogHelper& reader) {
    // Each part is filled only if the reader offers that interface; otherwise it stays empty
    // without an error. Callers therefore have to check that the parts they compare are not empty.
    Collected found;
    if (auto* albums = dynamic_cast<HasAlbums*>(&reader))
        for (const auto& album : albums->albums())
            if (album)
                found.albums[album->name()] = album->versionUuids().size();
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        for (const auto& master : masters->masters(CancellationRef()))
            if (master && master->captureDate())
                found.captureDates.insert(
                    static_cast<std::int64_t>(master->captureDate()->timeIntervalSince1970()));
    if (auto* versions = dynamic_cast<HasVersions*>(&reader))
        for (const auto& version : versions->versions(CancellationRef())) {
            // A null version yields no container, and versions without IPTC are skipped in the
            // same way.
            const auto container = version ? makeMetaContainer(*version, false) : nullptr;
            if (!container || !container->iptc)
                continue;
            // Either list may be absent. Keywords "a" and "b" with the face "b" add just "a" and
            // "b".
            for (const auto& texts : {container->iptc->content.keywords, container->iptc->content.faces})
                if (texts)
                    found.keywordsAndPeople.insert(texts->begin(), texts->end());
        }
    return found;
}

// The source is summarised before the run and the written catalog after it, both through collect,
// and the two summaries are compared. Keywords and people are the exception: their expected set
// comes from the coordinator's own source.
TEST(LuminarWriterEndToEnd, TheReal2022TakeoutBecomesALuminarAICatalogWithItsAlbumsPeopleAndDates) {
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const auto takeout = rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    // The rebuilt media are empty sparse files; Luminar stores every image's size, so the photos
    // become small images of their own names.
    for (const auto& entry : fs::recursive_directory_iterator(takeout)) {
        std::string extension = entry.path().extension().string();
        // The character goes through unsigned char because tolower is undefined for negative
        // values. With the case folded, ".JPG" and ".jpg" are treated alike; files with other
        // extensions are left as they were rebuilt.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".jpg" || extension == ".jpeg" || extension == ".heic") {
            ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(entry.path(), false, false, 0.8)) << entry.path();
        }
    }
    // Recorded only after the images are written, since that changes both bytes and times.
    const auto before = lightroom_test::snapshotFolder(takeout);
    const auto timesBefore = lightroom_test::modificationTimes(takeout);
    auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const Collected sent = collect(*reader);
    ASSERT_EQ(sent.albums.size(), 3u);
    ASSERT_FALSE(sent.captureDates.empty());

    const fs::path out = fs::weakly_canonical(folder.path()) / "out";
    fs::create_directories(out);
    ScopedMainQueue mainQueue;
    auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
    options.copyReferencedMasterFiles = true;
    options.adjustDevelopSettingsUsingML = false;
    // Videos have to take part for the video count and the video folder expected further down.
    options.ignoreVideos = false;
    auto creator = LuminarCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared && run.completed && run.result) << run.failure;
    for (const auto type : {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::album,
                            CatalogObjectType::videoMaster})
        EXPECT_TRUE(run.result->count(type)->reconciles())
            << catalog_object_type::key(type) << " "
            << run.result->csvReport(CatalogCreatorResult::reportCategories());
    // The keywords and people the reader gave the versions, which the migration database keeps.
    std::set<std::string> sentKeywordsAndPeople;
    // This must run before the coordinator is released, as the data is read through it. A missing
    // list counts as empty.
    for (const auto& version : coordinator->source().versions().value_or(HasVersions::Versions{})) {
        for (const auto& keyword :
             coordinator->source().keywords(*version).value_or(std::vector<CatalogKeyword>{}))
            if (keyword.name())
                sentKeywordsAndPeople.insert(*keyword.name());
        // People go into the same set as keywords, matching the way collect merges them on the
        // other side.
        for (const auto& person : coordinator->source().readerQueries().faceNames(*version))
            sentKeywordsAndPeople.insert(person);
    }
    coordinator.reset();
    reader.reset();
    EXPECT_EQ(checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-wal"));
    EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-shm"));
    // Beside the source only the destination, which holds the catalog's folder and the masters'.
    std::set<std::string> top, inside;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        top.insert(entry.path().filename().string());
    // Equality fails on a missing entry as well as on a stray one.
    EXPECT_EQ(top, (std::set<std::string>{"out", "src"}));
    for (const auto& entry : fs::directory_iterator(out))
        inside.insert(entry.path().filename().string());
    // Unlike the check in the first test, this one requires all three folders to exist.
    EXPECT_EQ(inside, (std::set<std::string>{"Converted", creator->luminarOptions().MASTER_FOLDER_NAME,
                                             creator->luminarOptions().VIDEO_FOLDER_NAME}));

    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    EXPECT_EQ(writtenLuminarCatalogConformance(*creator->databaseURL(), configuration),
              std::vector<std::string>{});
    const auto back = LuminarCatalogHelper::make(*creator->databaseURL(), configuration);
    ASSERT_TRUE(back && back->Load());
    const Collected carried = collect(*back);
    for (const char* name : {"Adelaide", "Pumpkin Farm", "Same Name"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(sent.albums.count(name));
        // The presence of the name is asserted first because at() throws on a missing key. The
        // trace names the album concerned.
        ASSERT_TRUE(carried.albums.count(name)) << ::testing::PrintToString(carried.albums);
        EXPECT_EQ(carried.albums.at(name), sent.albums.at(name));
    }
    EXPECT_EQ(carried.captureDates, sent.captureDates);
    // These three are checked singly so that a failure names the person, and so that the equality
    // below cannot hold merely because both sides lack them.
    for (const char* person : {"Katie", "Maria", "Suzy"})
        EXPECT_TRUE(carried.keywordsAndPeople.count(person))
            << person << " " << ::testing::PrintToString(carried.keywordsAndPeople);
    EXPECT_EQ(carried.keywordsAndPeople, sentKeywordsAndPeople);
    EXPECT_EQ(lightroom_test::snapshotFolder(takeout), before);
    EXPECT_EQ(lightroom_test::modificationTimes(takeout), timesBefore);
}

} // namespace
} // namespace quor

// The real Lightroom 5 catalog of the test data converted into a new Photos library as the conversion
// screen runs it, its masters embedded and referenced: every library passes the writer's invariants,
// our Photos reader reads back its four photos and the edits of their adjustment plists and conforms
// on it, the source keeps its bytes, and nothing is written beside the destination; and the same
// catalog with its masters absent (its disk not connected) kept whole as references.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

struct Written {
    std::optional<CatalogCreatorResult> result;
    bool completed = false;
    std::string failure;
    fs::path library;
};

Written convert(const fs::path& catalog, const fs::path& out, bool embed) {
    Written written;
    ScopedMainQueue mainQueue;
    auto reader = lightroom_test::makeReader(catalog);
    EXPECT_TRUE(reader && reader->Load());
    if (!reader)
        return written;
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
    const_cast<NewApplePhotosCatalogCreatorOptions*>(
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        ->embedMediaInLibrary = embed;
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    EXPECT_TRUE(run.prepared);
    written.result = run.result;
    written.completed = run.completed;
    written.failure = run.failure;
    written.library = *creator->bundleURL();
    return written;
}

std::string masterFolderName() {
    const auto options = NewApplePhotosCatalogCreatorOptions::make("x", "/");
    return options.familyOptions<NewApplePhotosCatalogCreatorOptions>()->MASTER_FOLDER_NAME;
}

} // namespace

TEST(NewApplePhotosWriterEndToEnd, TheRealLightroom5CatalogBecomesALibraryThatReadsBack) {
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path source = folder.path() / "source";
    fs::create_directories(source);
    const fs::path catalog = lightroom_test::copyRealCatalog(source, "Catalog.lrcat");
    // The roots of the Mac the catalog was made on, pointed at folders of this test.
    const fs::path pictures = source / "Pictures" / "2013";
    const fs::path exports = source / "fb_vaasa";
    {
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
        // The photos of the catalog are not edited: each is given a custom white balance and a tone curve.
        db.execute("UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'WhiteBalance = \"As Shot\"', "
                   "'WhiteBalance = \"Custom\"')");
        db.execute("UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'ToneCurvePV2012 = { 0,' || "
                   "char(10) || "
                   "'0,' || char(10) || '255,', 'ToneCurvePV2012 = { 0,' || char(10) || '0,' || char(10) || "
                   "'128,' || "
                   "char(10) || '160,' || char(10) || '255,')");
    }
    const std::vector<fs::path> files{pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                                      pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                                      exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"};
    for (const auto& file : files) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
    }
    const auto before = lightroom_test::snapshotFolder(source);
    const auto timesBefore = lightroom_test::modificationTimes(source);

    for (const bool embed : {true, false}) {
        SCOPED_TRACE(embed ? "embedded" : "referenced");
        const fs::path out = folder.path() / (embed ? "embedded" : "referenced");
        const auto written = convert(catalog, out, embed);
        ASSERT_TRUE(written.completed) << written.failure;
        ASSERT_TRUE(written.result);
        EXPECT_EQ(written.result->masterCount().expected, 4);
        EXPECT_EQ(written.result->masterCount().actual, 4);
        EXPECT_EQ(written.result->versionCount().actual, 4);

        // Everything lies in the destination folder, and the database is whole on its own.
        // The library's folder, and beside it the masters folder the options name.
        for (const auto& entry : fs::directory_iterator(out)) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "Converted" || (!embed && name == masterFolderName())) << entry.path();
        }
        EXPECT_FALSE(fs::exists(written.library / "database" / "Photos.sqlite-wal"));
        EXPECT_FALSE(fs::exists(written.library / "database" / "Photos.sqlite-shm"));
        {
            Database db(written.library / "database" / "Photos.sqlite");
            // The triggers the writer drops are back: the template's set.
            const auto triggers = photosTriggerNames(db);
            EXPECT_FALSE(triggers.empty());
            EXPECT_EQ(photosLibraryInvariantViolations(db, triggers), std::vector<std::string>{});
            const auto referenced =
                db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE length(ZDIRECTORY) > 2");
            EXPECT_EQ(referenced.value_or(-1), embed ? 0 : 4);
        }

        const auto photos = loadPhotosReader(written.library);
        ASSERT_TRUE(photos);
        const auto masters = photos->masters(nullptr);
        EXPECT_EQ(masters.size(), 4u);
        std::set<std::string> names;
        for (const auto& master : masters) {
            names.insert(master->originalFileName().value_or(""));
            const auto path = master->masterPath();
            ASSERT_TRUE(path);
            EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
            // Embedded in the library, or referenced where the source keeps it.
            EXPECT_EQ(fs::path(*path).string().rfind((embed ? written.library : source).string(), 0), 0u)
                << *path;
        }
        EXPECT_EQ(names,
                  (std::set<std::string>{"_MAX7667.NEF", "_MAX7674.NEF", "_MAX3047.jpg", "_MAX3065.jpg"}));

        // The edits come back from the plists: white balance and the tone curve.
        std::size_t edited = 0, whiteBalances = 0, curves = 0;
        for (const auto& entry :
             fs::recursive_directory_iterator(written.library / "resources" / "renders")) {
            if (entry.path().extension() != ".plist")
                continue;
            const auto document = PHAdjustmentContainer::load(entry.path());
            ASSERT_TRUE(document) << entry.path();
            ++edited;
            whiteBalances += document->whiteBalanceSettings() != nullptr;
            curves += document->curveSettings().has_value();
        }
        EXPECT_EQ(edited, 4u);
        // The two raw photos keep a temperature and tint; the JPEGs' white balance is relative and has none.
        EXPECT_EQ(whiteBalances, 2u);
        EXPECT_EQ(curves, 4u);
        // A tone curve without a luminance curve converts approximately: every version is in that album.
        const auto albums = dynamic_cast<HasAlbums&>(*photos).albums();
        std::map<std::string, std::size_t> graded;
        for (const auto& album : albums)
            if (!album->versionUuids().empty())
                graded[album->name()] = album->versionUuids().size();
        EXPECT_EQ(graded, (std::map<std::string, std::size_t>{
                              {writer_collection_names::approximateConversion(), 4}}));

        ReaderConformance kit;
        kit.loadReader = [&] {
            return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(written.library));
        };
        EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
    }
    EXPECT_EQ(lightroom_test::snapshotFolder(source), before);
    EXPECT_EQ(lightroom_test::modificationTimes(source), timesBefore);
}

// The catalog as opened on a machine without the Mac's disk: none of its four masters is there. With
// the media kept where they are, or copied into the library, every photo is written as a reference
// to the path the catalog records, its master resource not available (Photos' missing file), reported
// once as not copied and not as lost; each photo's placeholder picture is noted once, as what keeping
// the reference means, not as a failed step.
TEST(NewApplePhotosWriterEndToEnd, MastersWhoseDiskIsNotConnectedAreKeptAsOfflineReferences) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path catalog = lightroom_test::copyRealCatalog(folder.path(), "Catalog.lrcat");
    std::set<std::string> recorded;
    {
        auto reader = lightroom_test::makeReader(catalog);
        ASSERT_TRUE(reader && reader->Load());
        for (const auto& master : reader->masters(nullptr)) {
            ASSERT_TRUE(master->masterPath());
            EXPECT_FALSE(master_file_fate::readableFile(*master->masterPath())) << *master->masterPath();
            recorded.insert(*master->masterPath());
        }
    }
    ASSERT_EQ(recorded.size(), 4u);

    const auto written = convert(catalog, folder.path() / "out", false);
    ASSERT_TRUE(written.completed) << written.failure;
    ASSERT_TRUE(written.result);
    const auto& result = *written.result;
    EXPECT_EQ(result.masterCount().expected, 4);
    EXPECT_EQ(result.masterCount().actual, 4);
    EXPECT_EQ(result.versionCount().actual, 4);
    EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::catalogContent,
                                CatalogCreatorIssueSubCategory::missingFile()),
              0u);
    EXPECT_EQ(master_file_fate::keptAsOfflineReferenceCount(result), 4);
    // No master and no stored preview: one placeholder per photo, not one per picture file, each an
    // information of the report rather than a failed step.
    std::size_t placeholders = 0;
    for (const auto& [description, count] :
         result.issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent))
        if (description.find("No preview was made") != std::string::npos)
            placeholders += count;
    EXPECT_EQ(placeholders, 4u);
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u) << result.csvReport();

    {
        Database db(written.library / "database" / "Photos.sqlite");
        EXPECT_EQ(photosLibraryInvariantViolations(db, photosTriggerNames(db)), std::vector<std::string>{});
        EXPECT_EQ(
            db.fetchValue<std::int64_t>(
                  "SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 0 AND ZLOCALAVAILABILITY = -1")
                .value_or(-1),
            4);
        EXPECT_EQ(
            db.fetchValue<std::int64_t>(
                  "SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID <> 0 AND ZLOCALAVAILABILITY <> 1")
                .value_or(-1),
            0);
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZFILESYSTEMBOOKMARK").value_or(-1), 4);
    }

    const auto photos = loadPhotosReader(written.library);
    ASSERT_TRUE(photos);
    std::set<std::string> readBack;
    for (const auto& master : photos->masters(nullptr)) {
        EXPECT_TRUE(master->fileIsReference());
        // The sizes the catalog records, with no file to read them from.
        EXPECT_TRUE(master->fileWidth() && *master->fileWidth() > 0);
        EXPECT_TRUE(master->captureDate());
        readBack.insert(master->masterPath().value_or(""));
    }
    EXPECT_EQ(readBack, recorded);
    EXPECT_EQ(photos->versions(nullptr).size(), 4u);
    ReaderConformance kit;
    kit.loadReader = [&] {
        return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(written.library));
    };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});

    // Into a library that holds its media the files cannot be copied: each photo is kept as a
    // reference all the same, outside the library, with its one row, and nothing is counted lost.
    const auto embedded = convert(catalog, folder.path() / "embedded", true);
    ASSERT_TRUE(embedded.completed) << embedded.failure;
    ASSERT_TRUE(embedded.result);
    EXPECT_EQ(embedded.result->masterCount(), (CatalogCreatorResult::Count{4, 4, 0}));
    EXPECT_EQ(embedded.result->versionCount(), (CatalogCreatorResult::Count{4, 4, 0}));
    EXPECT_EQ(master_file_fate::keptAsOfflineReferenceCount(*embedded.result), 4);
    for (const auto& [description, count] :
         embedded.result->issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent))
        EXPECT_EQ(description.find("Mismatch"), std::string::npos) << description;
    {
        Database db(embedded.library / "database" / "Photos.sqlite");
        EXPECT_EQ(photosLibraryInvariantViolations(db, photosTriggerNames(db)), std::vector<std::string>{});
        EXPECT_EQ(
            db.fetchValue<std::int64_t>("SELECT count(*) FROM ZINTERNALRESOURCE WHERE ZRECIPEID = 0 AND "
                                        "ZLOCALAVAILABILITY = -1 AND ZDATALENGTH IS NULL")
                .value_or(-1),
            4);
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZSAVEDASSETTYPE = 10")
                      .value_or(-1),
                  4);
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZFILESYSTEMBOOKMARK").value_or(-1), 4);
    }
    std::set<std::string> embeddedBack;
    for (const auto& master : loadPhotosReader(embedded.library)->masters(nullptr))
        embeddedBack.insert(master->masterPath().value_or(""));
    EXPECT_EQ(embeddedBack, recorded);
}

} // namespace quor

// Three real conversions, each written out as one canonical text and compared with its record in
// tests/data/conversion-goldens/: the Lightroom 5 catalog of the test data into a new Lightroom
// Classic catalog, and the 2022 takeout into a folder tree and into a Lightroom Classic catalog. A
// Lightroom dump is the conversion's result and report, the files beside the catalog and every table
// of the catalog, row by row; a folder dump is every item of the tree with its size and digest, and
// the text of each sidecar. Any change to what a writer writes shows as a line that differs.
//
// After a deliberate change, write the records again with QUOR_RECORD_CONVERSION_GOLDENS=1 and review
// the difference before committing it.
//
// The dumps are made the same from run to run and from machine to machine as follows; every rule
// answers a difference seen between runs (five and more, alone and under `ctest -j` load) or between
// environments (other time zone, home, temporary folder, locale, user):
//   - The conversions run with TZ=UTC: capture dates, import dates and the sidecars' dates are written
//     as local wall-clock texts and moved with the zone (under America/St_Johns an import date read
//     "2013-12-12T09:33:39-03:30" instead of "2013-12-12T13:03:39Z").
//   - The test's temporary folder ("/tmp/quor-test-XXXXXX", another name on each run) reads "<tmp>":
//     the Lightroom catalogs hold it in AgLibraryRootFolder.absolutePath.
//   - UUIDs the writer made read "<uuid>": every id_global of a row the writer adds, and the value of
//     Adobe_storeProviderID, were new on each run. The UUIDs of the source's rows are kept, since a
//     written image carries its source's UUID (upper-cased) as its id_global.
//   - Real numbers within the conversion's interval, read as Lightroom's seconds since 2001, read
//     "<run-time>": Adobe_AdditionalMetadata.lastSynchronizedTimestamp and AgLibraryKeyword.dateCreated
//     hold the moment of the conversion.
//   - The catalog file is listed as its tables, not as bytes (its bytes differed on every run), and
//     SQLite journals are not listed (none is left today).
//   - Takeout into Lightroom only: the takeout reader names each album by the file number (inode) of its
//     folder, and a master that has no side file, or whose title and time another file took first, by
//     the file number of its file; the writer files albums, and lists a collection's members, in the
//     order of those names. So the album collections' ids, the ids and change counters of their
//     members, and the order of members named by file number followed the file system: "Adelaide" and
//     "Pumpkin Farm" swapped ids 160 and 161 in 2 of 25 runs under load, and giving the takeout's items
//     new file numbers in reverse order reversed the albums and swapped members of "Same Name" and of
//     "Photos from 2021". The dump puts them in the order they take when the numbers rise with the
//     names (putFileNumberNamesInOrder in support/ConversionDump.h): album collections take their
//     ids, member ids and change counters in the order of their names, and within each of the
//     takeout's albums and projects the members named by file number come first, by image id. In an
//     undisturbed run this is the order written. The takeout conversions also run on a tree whose file
//     numbers were given in reverse, against the same record.
// Nothing else is masked: ids (id_local), counters, names, dates, ratings, keywords, places, develop
// texts and file digests are the ones written. The media of the takeout are sparse placeholders
// (see support/TakeoutTree.h), so their digests are those of their sizes in zeros.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ConversionDump.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Dates/DateFormats.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/ScopedEnvironment.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/Dispatch/Dispatch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

const fs::path kGoldens = fs::path(QUOR_TEST_DATA_DIR) / "conversion-goldens";

fs::path rebuild2022Takeout(const fs::path& into) {
    return rebuildTakeoutTree(fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022",
                              into);
}

// The rebuilt takeout's files were all modified at one fixed moment: the takeout reader takes a
// file's modification as its photo's last edit, which the Lightroom writer keeps as the image's touch
// time, so the record does not follow the moment of the rebuild.
void fixModificationTimes(const fs::path& root) {
    // 2023-01-01T00:00:00Z.
    const struct timespec moment { 1'672'531'200, 0 };
    const struct timespec times[2]{moment, moment};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0) << entry.path();
        }
    }
}

// Gives every item below `root` a new file number, in reverse path order: each item is copied (a
// folder made anew) while all the old ones still exist, so the numbers handed out fall as the paths
// rise, the opposite of the order the rebuild made them in.
void renumberInReverse(const fs::path& root) {
    std::vector<fs::path> items;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        items.push_back(entry.path());
    std::sort(items.rbegin(), items.rend());
    auto fresh = [](const fs::path& item) { return fs::path(item.string() + ".renumbered"); };
    for (const auto& item : items) {
        if (fs::is_directory(item))
            fs::create_directory(fresh(item));
        else
            fs::copy_file(item, fresh(item));
    }
    // Deepest first: a folder's items are in place before they move into its new folder.
    for (const auto& item : items) {
        if (fs::is_directory(item)) {
            for (const auto& entry : fs::directory_iterator(item))
                fs::rename(entry.path(), fresh(item) / entry.path().filename());
        }
        fs::remove(item);
        fs::rename(fresh(item), item);
    }
}

// What the reader names by file number: its albums, its albums and projects, and the file names of its
// masters and videos whose identifier is a number.
FileNumberOrder fileNumberNames(const std::shared_ptr<CatalogHelper>& reader) {
    FileNumberOrder order;
    if (auto albums = std::dynamic_pointer_cast<HasAlbums>(reader))
        for (const auto& album : albums->albums()) {
            order.albums.insert(album->name());
            order.collections.insert(album->name());
        }
    if (auto projects = std::dynamic_pointer_cast<HasProjects>(reader))
        for (const auto& project : projects->projects())
            order.collections.insert(project->name());
    auto isNumber = [](const std::string& text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto add = [&](const auto& objects) {
        for (const auto& object : objects)
            if (isNumber(object->uuid()) && object->fileName())
                order.files.insert(*object->fileName());
    };
    if (auto masters = std::dynamic_pointer_cast<HasMasters>(reader))
        add(masters->masters(CancellationRef()));
    if (auto videos = std::dynamic_pointer_cast<HasVideos>(reader))
        add(videos->videos(CancellationRef()));
    return order;
}

class ConversionGolden : public ::testing::Test {
protected:
    void SetUp() override {
        zone.emplace("TZ", "UTC");
        ::tzset();
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        executor = std::make_shared<ManualExecutor>();
        setMainExecutor(executor);
        maskFolder(folder);
        ASSERT_TRUE(datesAreWrittenInUTC())
            << "this process formatted dates in another zone before the test set "
               "TZ=UTC: run the test alone (as CTest does) or with TZ=UTC";
    }
    void TearDown() override {
        setMainExecutor(nullptr);
        zone.reset();
        ::tzset();
    }

    // The temporary folder's path, as given and with links resolved, reads "<tmp>".
    void maskFolder(const TemporaryFolder& temporary) {
        masks.replace(temporary.path().string(), "<tmp>");
        masks.replace(fs::canonical(temporary.path()).string(), "<tmp>");
    }

    // Dates are formatted in the zone ICU took when it first needed one; a test that ran earlier in
    // this process may have fixed another.
    static bool datesAreWrittenInUTC() {
        const auto& formatter = iso8601LocalDateFormatter();
        return formatter.string(Date::since1970(0)) == "1970-01-01T00:00:00" &&
               formatter.string(Date::since1970(15638400)) == "1970-07-01T00:00:00";
    }

    // Converts as the conversion screen does; the masks take the conversion's interval.
    ExportRun convert(const std::shared_ptr<CatalogHelper>& reader,
                      const std::shared_ptr<CatalogCreator>& creator) {
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const Date start = Date::now();
        auto run = prepareAndExport(*coordinator, *executor);
        masks.setRunInterval(start, Date::now());
        return run;
    }

    // The conversion's outcome: whether it finished, its counts and the issue report the conversion
    // screen writes as "conversion.log.csv".
    std::string resultDump(const ExportRun& run) const {
        std::string out = "# conversion\n";
        out += fmt::format("prepared {}, completed {}\n", run.prepared, run.completed);
        if (!run.failure.empty())
            out += "failure '" + escapedText(masks.text(run.failure)) + "'\n";
        if (!run.result)
            return out;
        std::istringstream description(run.result->description());
        for (std::string line; std::getline(description, line);)
            out += masks.text(line) + "\n";
        out += std::string("text ") + std::string(CatalogCreatorResult::reportFileName) + "\n";
        std::istringstream report(run.result->csvReport(CatalogCreatorResult::reportCategories()));
        for (std::string line; std::getline(report, line);)
            out += "  " + masks.text(line) + "\n";
        return out;
    }

    // The result, the files beside the catalog (the catalog itself left out) and the catalog's tables.
    std::string lightroomDump(const ExportRun& run, const fs::path& out, const fs::path& catalogFile,
                              const std::optional<FileNumberOrder>& order = std::nullopt) const {
        FileTreeOptions options;
        options.leftOut.insert(catalogFile.lexically_relative(out).generic_string());
        options.leaveOutJournals = true;
        auto catalog = readCatalog(catalogFile);
        if (order)
            putFileNumberNamesInOrder(catalog, *order);
        return resultDump(run) + "# files\n" + fileTreeDump(out, masks, options) + "# catalog " +
               catalogFile.lexically_relative(out).generic_string() + "\n" + catalogDump(catalog, masks);
    }

    // Writes the record under QUOR_RECORD_CONVERSION_GOLDENS (when `mayRecord`), else compares with it.
    void expectGolden(const std::string& name, const std::string& dump, bool mayRecord = true) {
        const fs::path golden = kGoldens / name;
        if (mayRecord && std::getenv("QUOR_RECORD_CONVERSION_GOLDENS") != nullptr) {
            fs::create_directories(kGoldens);
            std::ofstream(golden, std::ios::binary) << dump;
            recorded = true;
            return;
        }
        std::ifstream file(golden, std::ios::binary);
        ASSERT_TRUE(file) << "no record " << golden << "; write it with QUOR_RECORD_CONVERSION_GOLDENS=1";
        std::stringstream recordedText;
        recordedText << file.rdbuf();
        if (auto difference = goldenDifference(recordedText.str(), dump))
            ADD_FAILURE() << golden.string() << ": the dump differs from the record.\n"
                          << *difference
                          << "After a deliberate change, write the records again with "
                             "QUOR_RECORD_CONVERSION_GOLDENS=1 and review the difference.";
    }

    TemporaryFolder folder;
    DumpMasks masks;
    std::shared_ptr<ManualExecutor> executor;
    std::optional<ScopedEnvironment> zone;
    bool recorded = false;
};

TEST_F(ConversionGolden, lightroom5CatalogIntoLightroomClassic) {
    // As LightroomWriterEndToEnd converts it: the root folders point at masters of this test, and three
    // images have a rating, a colour label and a pick.
    const fs::path catalog = lightroom_test::copyRealCatalog(folder.path(), "Catalog.lrcat");
    const fs::path pictures = folder.path() / "Pictures" / "2013";
    const fs::path exports = folder.path() / "fb_vaasa";
    {
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
        db.execute("UPDATE Adobe_images SET rating = 3 WHERE id_local = 63");
        db.execute("UPDATE Adobe_images SET colorLabels = 'Red' WHERE id_local = 21");
        db.execute("UPDATE Adobe_images SET pick = 1 WHERE id_local = 40");
    }
    for (const auto& file : {pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                             pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                             exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "master";
    }
    masks.keepUuids(uuidsIn(readCatalog(catalog)));

    auto reader = lightroom_test::makeReader(catalog);
    ASSERT_TRUE(reader && reader->Load());
    const fs::path out = folder.makeDirectory("out");
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    // A Lightroom source read back through the writer: its round trip.
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    const auto run = convert(reader, creator);
    ASSERT_TRUE(run.completed) << run.failure;
    const fs::path converted = *creator->databaseURL();
    creator.reset();
    reader.reset();

    expectGolden("lr5-to-lightroom.txt", lightroomDump(run, out, converted));
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

TEST_F(ConversionGolden, takeoutIntoFolders) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "file numbers given in reverse" : "as rebuilt");
        TemporaryFolder base;
        maskFolder(base);
        const auto takeout = rebuild2022Takeout(base.path() / "src");
        ASSERT_FALSE(takeout.empty());
        if (reversed)
            renumberInReverse(takeout);
        fixModificationTimes(takeout);
        auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const fs::path out = base.makeDirectory("out");
        // Sidecars, copies in year/month folders, and the previews of lossy versions.
        auto options =
            FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
        options.exportSidecarXMP = true;
        options.copyReferencedMasterFiles = true;
        options.previewImportType = PreviewImportType::WhenLossy;
        const auto run = convert(reader, FoldersCatalogCreator::make(options));
        ASSERT_TRUE(run.completed) << run.failure;
        reader.reset();
        expectGolden("takeout-to-folders.txt", resultDump(run) + "# files\n" + fileTreeDump(out, masks),
                     !reversed);
    }
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

TEST_F(ConversionGolden, takeoutIntoLightroomClassic) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "file numbers given in reverse" : "as rebuilt");
        TemporaryFolder base;
        maskFolder(base);
        const auto takeout = rebuild2022Takeout(base.path() / "src");
        ASSERT_FALSE(takeout.empty());
        if (reversed)
            renumberInReverse(takeout);
        fixModificationTimes(takeout);
        auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const fs::path out = base.makeDirectory("out");
        // As LightroomWriterEndToEnd converts it: masters copied, no adjustment models.
        auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        auto creator = LightroomCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        const auto run = convert(reader, creator);
        ASSERT_TRUE(run.completed) << run.failure;
        const fs::path converted = *creator->databaseURL();
        creator.reset();
        // Asked only now: asking the reader for its masters before the conversion changes what the
        // writer makes of masters whose files are no images.
        const auto order = fileNumberNames(reader);
        reader.reset();
        expectGolden("takeout-to-lightroom.txt", lightroomDump(run, out, converted, order), !reversed);
    }
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

} // namespace
} // namespace quor

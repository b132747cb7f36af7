// A takeout of real JPEG files converts into a folder tree whose XMP sidecars carry the side files'
// titles, descriptions, places and dates (read back by exiftool), with a report whose counts reconcile;
// the real 2022 takeout and a generated one of the newer naming give every photo its side file's taken
// time and place, and no place where the side file says "no place" (0, 0).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using quor::testing::commandOutput;
using quor::testing::runQuietly;

// Makes missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is closed and its text written out by the end of the statement, before a reader or tool
// opens it.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Builds a takeout of three JPEG files with side files in three namings, exports it with sidecars
// and reads those back with an outside tool, so that the writer is not checked by this library's
// own XMP reading.
TEST(GoogleTakeoutEndToEnd, ConvertsIntoAFolderTreeWithTheSideFilesInTheSidecars) {
    // Both tools are needed: one makes the pictures, the other edits and reads metadata. Without
    // either the test is skipped, not failed.
    for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    testing::TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    fs::create_directories(root / "Photos from 2019");
    fs::create_directories(root / "Harbour");
    // Makes one frame of a test pattern. The path is in single quotes because the folder name
    // "Google Photos" has a space. The two photos get different sizes so that their contents
    // differ.
    const auto jpeg = [](const fs::path& file, const std::string& size) {
        EXPECT_EQ(runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=" + size + " -frames:v 1 '" +
                             file.string() + "'"),
                  0);
    };
    // One photo with an EXIF block of its own, one without; the harbour photo is also in an album.
    jpeg(root / "Photos from 2019" / "boat.jpg", "64x48");
    EXPECT_EQ(runQuietly("exiftool -q -overwrite_original -EXIF:Make=Test '" +
                         (root / "Photos from 2019" / "boat.jpg").string() + "'"),
              0);
    jpeg(root / "Photos from 2019" / "harbour.jpg", "96x64");
    // The same bytes and the same name as in the year folder, so the reader should count the two
    // files as one photo.
    fs::copy_file(root / "Photos from 2019" / "harbour.jpg", root / "Harbour" / "harbour.jpg");
    // Here the side file is just the photo's name with .json; the harbour photo's two use the
    // longer suffix, once whole and once cut short ("supplemental-metad").
    writeFile(root / "Photos from 2019" / "boat.jpg.json",
              R"({"title":"boat.jpg","description":"A red boat","photoTakenTime":{"timestamp":"1562933296"},
                  "geoDataExif":{"latitude":48.383,"longitude":-4.5,"altitude":10},"people":[{"name":"Ann"}]})");
    const std::string harbourSide =
        R"({"title":"harbour.jpg","description":"Harbour at dawn","photoTakenTime":{"timestamp":"1468614566"},
            "geoDataExif":{"latitude":-33.5,"longitude":151.25}})";
    writeFile(root / "Photos from 2019" / "harbour.jpg.supplemental-metadata.json", harbourSide);
    writeFile(root / "Harbour" / "harbour.jpg.supplemental-metad.json", harbourSide);
    writeFile(root / "Harbour" / "metadata.json", R"({"title":"Harbour","access":"protected"})");

    auto reader = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    // Three picture files but two photos: the album's copy of harbour.jpg is not a master of its
    // own.
    ASSERT_EQ(reader->masterIds().size(), 2u);

    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed && run.result);
    const auto& result = run.result;
    EXPECT_EQ(result->masterCount().expected, 2);
    EXPECT_EQ(result->masterCount().actual, 2);

    // Keyed by the sidecar's stem, which is "boat" for boat.xmp. A sidecar named boat.jpg.xmp
    // would land under "boat.jpg", so the lookup below also holds the export to the plain naming
    // for these photos.
    std::map<std::string, fs::path> sidecars;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().extension() == ".xmp")
            sidecars[entry.path().stem().string()] = entry.path();
    ASSERT_TRUE(sidecars.count("boat") && sidecars.count("harbour"));

    // With -n exiftool gives coordinates as signed decimals instead of degrees and letters, and
    // with -j it prints an array with one object per file, hence the [0].
    const json boat = json::parse(commandOutput("exiftool -n -j '" + sidecars["boat"].string() + "'"))[0];
    EXPECT_EQ(boat["Title"], "boat.jpg");
    EXPECT_EQ(boat["Description"], "A red boat");
    EXPECT_NEAR(boat["GPSLatitude"].get<double>(), 48.383, 1e-5);
    EXPECT_NEAR(boat["GPSLongitude"].get<double>(), -4.5, 1e-5);
    // The taken time is 12:08:16 UTC on that day. Only the day is compared, as the hour written
    // depends on the zone.
    EXPECT_EQ(boat["DateTimeOriginal"].get<std::string>().substr(0, 10), "2019:07:12");

    const json harbour =
        json::parse(commandOutput("exiftool -n -j '" + sidecars["harbour"].string() + "'"))[0];
    EXPECT_EQ(harbour["Description"], "Harbour at dawn");
    EXPECT_NEAR(harbour["GPSLatitude"].get<double>(), -33.5, 1e-5);
    // 20:29:26 UTC on the 15th is the next morning in Sydney, where the side file places it.
    EXPECT_EQ(harbour["DateTimeOriginal"].get<std::string>().substr(0, 10), "2016:07:16");
}

// The instant an exiftool date names ("2016:10:10 03:34:34", with ".fff" and "+hh:mm" or "Z" when
// written): a date without an offset is a moment kept without its zone, written as UTC shows it.
std::optional<double> instantOf(const std::string& text) {
    std::tm fields{};
    // Set by %n to the number of characters read. %n does not add to sscanf's result, so six
    // fields still means a whole date and time.
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &consumed) != 6)
        return std::nullopt;
    // tm counts years from 1900 and months from 0, so 2016:10 becomes 116 and 9.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    std::string rest = text.substr(static_cast<std::size_t>(consumed));
    // The fraction is skipped and not added, so the answer is in whole seconds: ".123+02:00"
    // leaves "+02:00", and ".123" leaves nothing.
    if (!rest.empty() && rest[0] == '.') {
        const auto end = rest.find_first_not_of("0123456789", 1);
        rest = end == std::string::npos ? "" : rest.substr(end);
    }
    // timegm takes the fields as UTC whatever zone the test machine is in; mktime would shift them
    // by the local one.
    const double utc = static_cast<double>(::timegm(&fields));
    if (rest.empty() || rest == "Z")
        return utc;
    int hours = 0;
    int minutes = 0;
    // Read from after the sign, so that the sign can be applied to hours and minutes together:
    // "-04:30" gives 4 and 30, then -16200 seconds. Text that is no offset gives no instant.
    if (std::sscanf(rest.c_str() + 1, "%d:%d", &hours, &minutes) != 2)
        return std::nullopt;
    const double offset = (hours * 3600.0 + minutes * 60.0) * (rest[0] == '-' ? -1 : 1);
    // Local time is ahead of UTC by the offset, so it is taken off: 2016:07:16 06:29:26+10:00 less
    // 36000 seconds is 20:29:26 UTC on the 15th.
    return utc - offset;
}

// What a test needs after an export: the loaded reader, whose side files say what is expected,
// beside the sidecars and paths that were written. The reader can also be used for a further
// export.
struct TakeoutExport {
    std::shared_ptr<GooglePhotoCatalogHelper> reader;
    std::map<std::string, json> sidecars; // by the exported file's stem in NFC
    std::vector<std::string> paths;       // every exported path, relative to the destination
};

// The takeout at `root` exported into a folder tree by capture month, with sidecars, read back by exiftool.
TakeoutExport exportTakeout(const fs::path& root, const fs::path& out, ManualExecutor& executor) {
    // Failures are noted with EXPECT because ASSERT cannot be used in a function that returns a
    // value. Callers therefore check `reader` themselves before they use the result.
    TakeoutExport result;
    result.reader = GooglePhotoCatalogHelper::make(root.string(), {});
    EXPECT_TRUE(result.reader && result.reader->Load());
    if (!result.reader)
        return result;
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(result.reader, FoldersCatalogCreator::make(options));
    const auto run = quor::testing::prepareAndExport(*coordinator, executor);
    EXPECT_TRUE(run.prepared && run.completed) << run.failure;
    // Not filtered, so folders are listed as well as files, and a comparison of two exports covers
    // the folder structure too.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        result.paths.push_back(fs::relative(entry.path(), out).string());
    // One exiftool call reads the whole tree; -ext xmp keeps it from listing the photos as well.
    const auto listed = json::parse(commandOutput("exiftool -n -j -r -ext xmp '" + out.string() + "'"));
    // Only the last extension goes: IMG_1994.xmp is kept under "IMG_1994" and IMG_1994.JPG.xmp
    // under "IMG_1994.JPG". Two sidecars of the same stem in different folders would share one
    // entry, the later replacing the earlier.
    for (const auto& sidecar : listed)
        result.sidecars[canonicallyComposed(
            fs::path(sidecar["SourceFile"].get<std::string>()).stem().string())] = sidecar;
    return result;
}

// Every photo of the takeout: its sidecar's original date is its side file's taken time, its place the
// side file's (none for "no place"); answers the number of photos checked.
std::size_t expectSidecarsFollowSideFiles(const TakeoutExport& exported) {
    // Counts just the photos that got as far as the comparison. Callers hold it against the number
    // of masters, so a photo passed over cannot go unnoticed.
    std::size_t checked = 0;
    for (const auto& id : exported.reader->masterIds()) {
        auto master = std::dynamic_pointer_cast<GooglePhotoMasterDefinition>(exported.reader->master(id));
        // Composed like the map's keys, so that a name stored with a separate accent still finds
        // its sidecar.
        const auto stem = canonicallyComposed(fs::path(master->filePath()).stem().string());
        SCOPED_TRACE(master->filePath());
        // An edited copy has no side file of its own in the takeout, so this also checks that the
        // reader gave it its original's.
        if (!master->gMetadata) {
            ADD_FAILURE() << "no side file";
            continue;
        }
        const auto found = exported.sidecars.find(stem);
        if (found == exported.sidecars.end()) {
            ADD_FAILURE() << "no sidecar";
            continue;
        }
        const json& sidecar = found->second;
        const auto taken = google_entities::photoTakenDate(master->gMetadata);
        // A side file without a taken time leaves nothing to compare; the place is still checked.
        if (taken) {
            for (const char* key : {"DateTimeOriginal", "DateCreated"}) {
                SCOPED_TRACE(key);
                EXPECT_TRUE(sidecar.contains(key)) << sidecar.dump();
                if (sidecar.contains(key)) {
                    // An optional compared with a number: a date that cannot be parsed is empty
                    // and equals no number, so it fails here too.
                    EXPECT_EQ(instantOf(sidecar[key].get<std::string>()), taken->timeIntervalSince1970());
                }
            }
        }
        const auto place = google_entities::sideFilePlace(*master->gMetadata);
        // Compared as two yes-or-no answers, so both errors are caught: a place that was lost, and
        // a position written for a photo that has none.
        EXPECT_EQ(sidecar.contains("GPSLatitude"), place.has_value()) << sidecar.dump();
        EXPECT_EQ(sidecar.contains("GPSLongitude"), place.has_value());
        ++checked;
    }
    return checked;
}

class GoogleTakeoutSidecars : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "exiftool or ffmpeg is not installed";
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        setMainExecutor(executor);
    }
    // The main executor is process-wide; without this it would stay set after the fixture's test
    // has ended.
    void TearDown() override { setMainExecutor(nullptr); }

    // Runs queued work only when driven, which the export helper does, so preparation and export
    // go forward within the test's own call.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    testing::TemporaryFolder folder;
};

// Each photo must have been compared, so the count has to equal the number of masters; the photo
// without a location and the edited copies are then looked at by name.
TEST_F(GoogleTakeoutSidecars, Real2022TakeoutCarriesTakenTimesAndOnlyRealPlaces) {
    const auto takeout = quor::testing::rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    const auto exported = exportTakeout(takeout / "Google Photos", folder.path() / "out", *executor);
    ASSERT_TRUE(exported.reader);
    EXPECT_EQ(expectSidecarsFollowSideFiles(exported), exported.reader->masterIds().size());
    // The side file of IMG_1523_no_location says "no place" in both its positions.
    ASSERT_TRUE(exported.sidecars.count("IMG_1523_no_location"));
    EXPECT_FALSE(exported.sidecars.at("IMG_1523_no_location").contains("GPSLatitude"));

    // The edited copies are dated and placed like their originals, so filed beside them.
    for (const auto& [edited, original] :
         {std::pair{"IMG_3984-edited", "IMG_3984"}, std::pair{"IMG_4179-edited", "IMG_4179(1)"}}) {
        SCOPED_TRACE(edited);
        ASSERT_TRUE(exported.sidecars.count(edited) && exported.sidecars.count(original));
        const json& copy = exported.sidecars.at(edited);
        const json& source = exported.sidecars.at(original);
        // The defaults differ on purpose: with the date missing from both sidecars, "" and "x" are
        // unequal and the check fails. For the latitude below they are the same, since both photos
        // may rightly have no place.
        EXPECT_EQ(copy.value("DateTimeOriginal", ""), source.value("DateTimeOriginal", "x"));
        EXPECT_EQ(copy.value("GPSLatitude", 0.0), source.value("GPSLatitude", 0.0));
    }
    // The paths include the folders, so the text is ruled out at each level of the tree and not
    // just in file names.
    for (const auto& path : exported.paths)
        EXPECT_EQ(path.find("???"), std::string::npos) << path;
}

// The real 2022 takeout whole, with its RAW+JPEG pairs (both files of a pair have the same taken
// time): each file carries its own side file's title into the sidecar that goes with it (the raw
// file's is the plain "<stem>.xmp" an application reads beside a raw file, the JPEG's names the whole
// file) and into a catalog written from the takeout.
TEST_F(GoogleTakeoutSidecars, EachFileOfARawJpegPairCarriesItsOwnTitle) {
    const auto takeout = quor::testing::rebuildWholeTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    const auto exported = exportTakeout(takeout / "Google Photos", folder.path() / "out", *executor);
    ASSERT_TRUE(exported.reader);
    // Sidecar stem to expected title. Both files of a pair share the stem IMG_1994, so a title
    // taken by stem alone would give one of them the other's.
    const std::map<std::string, std::string> sidecarTitles{{"IMG_1994", "IMG_1994.cr2"},
                                                           {"IMG_1994.JPG", "IMG_1994.JPG"},
                                                           {"IMG_1997", "IMG_1997.cr2"},
                                                           {"IMG_1997.JPG", "IMG_1997.JPG"}};
    for (const auto& [sidecar, title] : sidecarTitles) {
        SCOPED_TRACE(sidecar);
        ASSERT_TRUE(exported.sidecars.count(sidecar));
        EXPECT_EQ(exported.sidecars.at(sidecar).value("Title", ""), title);
    }

    // The second half writes a catalog from the same loaded reader, with no second read of the
    // takeout.
    const fs::path out = folder.path() / "catalog";
    fs::create_directories(out);
    auto options =
        CaptureOneCatalogCreatorOptions::make("Converted", CaptureOneLibraryVersion::v16, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = CaptureOneCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(exported.reader, creator);
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.prepared && run.completed) << run.failure;
    const auto package = creator->openableURL();
    ASSERT_TRUE(package);
    // The database inside the package is named after it, so its name is taken from the package's
    // stem.
    Database db(*package / (package->stem().string() + ".cocatalogdb"));
    // A set, since an image may come back in several rows, one for each variant or layer; only the
    // distinct pairs of name and title matter.
    std::set<std::pair<std::string, std::string>> written;
    // A title is reached from the image through its variant and that variant's layers to the
    // metadata row. The underscore is escaped because LIKE would take it for any one character;
    // the doubled backslash in C++ reaches SQL as one.
    db.forEachRow("SELECT DISTINCT i.ZIMAGEFILENAME AS name, m.ZSTATUS_TITLE AS title FROM ZIMAGE i "
                  "JOIN ZVARIANT v ON v.ZIMAGE = i.Z_PK JOIN ZVARIANTLAYER l ON l.ZVARIANT = v.Z_PK "
                  "JOIN ZVARIANTMETADATA m ON m.Z_PK = l.ZMETADATA "
                  "WHERE i.ZIMAGEFILENAME LIKE 'IMG\\_199%' ESCAPE '\\'",
                  {}, [&](const Row& row) {
                      // A missing name or title is written as "?", so it shows up in the
                      // comparison instead of being dropped.
                      written.emplace(row.get<std::optional<std::string>>("name").value_or("?"),
                                      row.get<std::optional<std::string>>("title").value_or("?"));
                  });
    EXPECT_EQ(written, (std::set<std::pair<std::string, std::string>>{{"IMG_1994.JPG", "IMG_1994.JPG"},
                                                                      {"IMG_1994.cr2", "IMG_1994.cr2"},
                                                                      {"IMG_1997.JPG", "IMG_1997.JPG"},
                                                                      {"IMG_1997.cr2", "IMG_1997.cr2"}}));
}

// The two files of each RAW+JPEG pair of the real takeout are two photos there, and reach the catalogs
// a takeout converts into as two photos (the folder tree and Capture One above), each with its file
// copied in (the panes' default).
TEST_F(GoogleTakeoutSidecars, BothFilesOfEachPairReachLightroomAndLuminar) {
    // The takeout is loaded once and the reader serves both destinations in turn, so the second
    // also shows that an export leaves the reader fit for another.
    const auto takeout = quor::testing::rebuildWholeTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    const auto reader = GooglePhotoCatalogHelper::make((takeout / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const std::set<std::string> pairs{"IMG_1994.JPG", "IMG_1994.cr2", "IMG_1997.JPG", "IMG_1997.cr2"};
    for (const CatalogType destination : {CatalogType::Lightroom, CatalogType::LuminarAI}) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(destination));
        // A folder for each destination, so that both catalogs can be called "Converted" without
        // meeting.
        const fs::path out = folder.path() / std::string(catalog_type::untranslatedDescription(destination));
        fs::create_directories(out);
        CatalogCreatorOptions options =
            destination == CatalogType::Lightroom
                ? LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string())
                : LuminarCatalogCreatorOptions::make("Converted", out.string());
        // Set after the options are made, and only for Luminar, whose options do not get the
        // application version from make().
        if (destination == CatalogType::LuminarAI)
            LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
        options.copyReferencedMasterFiles = true;
        options.adjustDevelopSettingsUsingML = false;
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made);
        const std::shared_ptr<CatalogCreator> creator = *made;
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
        ASSERT_TRUE(run.prepared && run.completed) << run.failure;
        const auto openable = creator->openableURL();
        ASSERT_TRUE(openable);
        // The test lets go of the coordinator before the new catalog is opened for reading, so it
        // no longer holds the finished run.
        coordinator.reset();

        auto back = CatalogHelperFactory::getCatalogHelper(openable->string(), {});
        ASSERT_TRUE(back && back->Load(CatalogLoadingHint::standard));
        std::set<std::string> written;
        // The cast is to a reference, so a catalog read back as a type without masters throws and
        // fails the test.
        for (const auto& master : dynamic_cast<HasMasters&>(*back).masters(CancellationRef())) {
            const auto path = master->masterPath();
            const auto name = path ? std::optional(fs::path(*path).filename().string()) : std::nullopt;
            // Masters without a path, and the takeout's other photos, are passed over. A pair file
            // that lost its path is still noticed, as its name is then missing from the final
            // comparison.
            if (name && pairs.count(*name)) {
                written.insert(*name);
                EXPECT_TRUE(fs::is_regular_file(*path)) << *name;
                // Existing is not enough: a path still pointing into the takeout would exist as
                // well, so it has to lie inside the destination.
                EXPECT_TRUE(isPathInsideFolder(*path, out.string())) << *name << " copied in";
            }
        }
        EXPECT_EQ(written, pairs);
    }
}

// The real takeout split into three archives, each unpacked into its archive's folder, converts as the
// takeout unpacked whole: the same files and sidecars in the folder tree, the same photos and videos
// copied into a Lightroom Classic catalog, whichever part each lay in.
TEST_F(GoogleTakeoutSidecars, ASplitTakeoutConvertsAsTheWholeOne) {
    const auto takeout = quor::testing::rebuildWholeTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path() / "src");
    ASSERT_FALSE(takeout.empty());
    // Cuts the tree into three parts, each in a folder of its own.
    const auto parts = quor::testing::splitTakeoutTree(takeout, folder.path() / "split", 3,
                                                       quor::testing::TakeoutUnpacking::archiveFolders);
    const auto whole = exportTakeout(takeout / "Google Photos", folder.path() / "whole-tree", *executor);
    // Started from the second part alone. The result can match the whole takeout only if the
    // reader finds the other two from there.
    const auto split = exportTakeout(parts[1] / "Google Photos", folder.path() / "split-tree", *executor);
    ASSERT_TRUE(whole.reader && split.reader);
    // Compared as sets because a directory is listed in no fixed order.
    EXPECT_EQ(std::set<std::string>(split.paths.begin(), split.paths.end()),
              std::set<std::string>(whole.paths.begin(), whole.paths.end()));
    // What each sidecar says, not where it lies or when it was written.
    const auto said = [](const std::map<std::string, json>& sidecars) {
        // The loop takes each entry by value, so erasing keys changes the copy and leaves the
        // exported sidecars as they were. The keys taken out tell of the file on disk and differ
        // between any two exports.
        std::map<std::string, json> result;
        for (auto [stem, sidecar] : sidecars) {
            for (const char* key :
                 {"SourceFile", "Directory", "FileAccessDate", "FileInodeChangeDate", "FileModifyDate"})
                sidecar.erase(key);
            result.emplace(stem, std::move(sidecar));
        }
        return result;
    };
    EXPECT_EQ(said(split.sidecars), said(whole.sidecars));

    // Converts the takeout into a Lightroom catalog, reads that back and answers the file names of
    // its photos and videos. It returns early with what it has, often nothing, when a step fails,
    // since ASSERT cannot be used where a value is returned.
    const auto written = [&](const std::shared_ptr<GooglePhotoCatalogHelper>& reader, const fs::path& out) {
        fs::create_directories(out);
        CatalogCreatorOptions options =
            LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
        options.copyReferencedMasterFiles = true;
        options.adjustDevelopSettingsUsingML = false;
        // A multiset, as two photos of a takeout may have the same file name: losing one of them
        // changes the count, which a set would hide.
        std::multiset<std::string> names;
        auto made = makeCatalogCreator(options);
        EXPECT_TRUE(made);
        if (!made)
            return names;
        const std::shared_ptr<CatalogCreator> creator = *made;
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
        EXPECT_TRUE(run.prepared && run.completed) << run.failure;
        const auto openable = creator->openableURL();
        coordinator.reset();
        if (!openable)
            return names;
        auto back = CatalogHelperFactory::getCatalogHelper(openable->string(), {});
        EXPECT_TRUE(back && back->Load(CatalogLoadingHint::standard));
        if (!back)
            return names;
        // A master without a path goes in as an empty name and is not skipped, so the number of
        // photos is compared as well.
        for (const auto& master : dynamic_cast<HasMasters&>(*back).masters(CancellationRef()))
            names.insert(fs::path(master->masterPath().value_or("")).filename().string());
        for (const auto& video : dynamic_cast<HasVideos&>(*back).videos(CancellationRef()))
            names.insert(fs::path(video->videoPath().value_or("")).filename().string());
        return names;
    };
    const auto fromWhole = written(whole.reader, folder.path() / "whole-catalog");
    // Without this, two conversions that both failed would give two empty lists and pass as equal.
    EXPECT_FALSE(fromWhole.empty());
    EXPECT_EQ(written(split.reader, folder.path() / "split-catalog"), fromWhole);
}

// Covers what varies in the newer naming: suffixes cut at different lengths, times written as
// text, whole number or decimal, edited copies in two languages, an accent in two forms, a video
// beside its photo and an album copy.
TEST_F(GoogleTakeoutSidecars, Generated2024TakeoutCarriesTakenTimesAndOnlyRealPlaces) {
    const fs::path root = folder.path() / "Takeout" / "Google Photos";
    const fs::path year = root / "Photos from 2024";
    // The same letter twice: `e` is one composed character, `eD` a plain e followed by a combining
    // accent. They look alike but are different bytes.
    const std::string e = "\xc3\xa9";
    const std::string eD = "e\xcc\x81";
    // `taken` goes in as raw JSON, so the caller decides whether it is text, with its own quotes,
    // or a number. `geo` starts with a comma because it follows the creation time. That time is
    // months after the taken ones, so mixing up the two would be noticed.
    const auto side = [](const std::string& title, const std::string& taken, const std::string& geo) {
        return R"({"title":")" + title + R"(","description":"","photoTakenTime":{"timestamp":)" + taken +
               R"(},"creationTime":{"timestamp":"1730000000"})" + geo + "}";
    };
    // Both positions are 0, 0, which stands for "no place".
    const std::string nowhere =
        R"(,"geoData":{"latitude":0.0,"longitude":0.0,"altitude":0.0},"geoDataExif":{"latitude":0.0,"longitude":0.0})";
    const std::string harbour = R"(,"geoDataExif":{"latitude":-33.5,"longitude":151.25,"altitude":3})";
    // The position from the photo itself is empty and the other one is set, so a place can only
    // come from geoData.
    const std::string placedByGoogle =
        R"(,"geoData":{"latitude":48.5,"longitude":-4.5},"geoDataExif":{"latitude":0,"longitude":0})";
    // The photos here are short texts, not pictures, so dates and places can only come from the
    // side files. Different texts keep the photos from being taken for the same one.
    writeFile(year / "IMG_0001.jpg", "one");
    writeFile(year / "IMG_0001.jpg.supplemental-metadata.json",
              side("IMG_0001.jpg", "\"1704103200\"", nowhere));
    // No side file is written for the edited copies; they must take the date and place of their
    // originals. The next photo's copy has the German ending.
    writeFile(year / "IMG_0001-edited.jpg", "one, edited");
    writeFile(year / "PXL_20240101_101010123.jpg", "two");
    writeFile(year / "PXL_20240101_101010123.jpg.supplemental-metad.json",
              side("PXL_20240101_101010123.jpg", "1704103300", harbour));
    writeFile(year / "PXL_20240101_101010123-bearbeitet.jpg", "two, edited");
    // The photo's name has the accent apart and its side file's has it composed, so the two match
    // only if they are compared in one form.
    writeFile(year / ("Caf" + eD + ".jpg"), "three");
    writeFile(year / ("Caf" + e + ".jpg.suppl.json"), side("Caf" + e + ".jpg", "1704103400", placedByGoogle));
    writeFile(year / "IMG_0004.HEIC", "four");
    writeFile(year / "IMG_0004.HEIC.supplemental-metadata.json",
              side("IMG_0004.HEIC", "1704103500.0", harbour));
    writeFile(year / "IMG_0004.MP4", "four, moving");
    writeFile(root / "Trip" / "metadata.json", R"({"title":"Trip","description":"","access":"protected"})");
    // The same name and text as the edited copy in the year folder, so the album adds no photo.
    writeFile(root / "Trip" / "IMG_0001-edited.jpg", "one, edited");

    const auto exported = exportTakeout(root, folder.path() / "out", *executor);
    ASSERT_TRUE(exported.reader);
    // Three originals besides the HEIC, less none, would be wrong to count by files: IMG_0001, PXL
    // and their edited copies make four, the accented photo and the HEIC make six. The MP4 beside
    // the HEIC and the album's file add nothing.
    EXPECT_EQ(exported.reader->masterIds().size(), 6u);
    EXPECT_EQ(expectSidecarsFollowSideFiles(exported), 6u);
    ASSERT_TRUE(exported.sidecars.count("IMG_0001-edited"));
    // The edited copy follows its original here too: that one's side file says "no place", so no
    // position may be written.
    EXPECT_FALSE(exported.sidecars.at("IMG_0001-edited").contains("GPSLatitude"));
    ASSERT_TRUE(exported.sidecars.count("Caf" + e));
    // The latitude from geoData, found although geoDataExif is 0, 0. The key is the composed name,
    // while the photo was stored with the accent apart.
    EXPECT_NEAR(exported.sidecars.at("Caf" + e).value("GPSLatitude", 0.0), 48.5, 1e-5);
    for (const auto& path : exported.paths)
        EXPECT_EQ(path.find("???"), std::string::npos) << path;
}

} // namespace
} // namespace quor

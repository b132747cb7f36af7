// Real conversions, each written out as one canonical text and compared with its record in
// tests/data/conversion-goldens/: the Lightroom 5 catalog of the test data into a new Lightroom
// Classic catalog, and the 2022 takeout into a folder tree and into a Lightroom Classic catalog; and,
// for the other database writers, the Lightroom 5 catalog with edits of ours (editLightroom5Photos)
// into Capture One (both generations), Luminar 4, Luminar AI and Photos, and the takeout into Capture
// One and Photos. A database dump is the conversion's result and report, the files of the destination
// (copied masters, Luminar's edit states and Photos' property lists with their text, Photos' adjustment
// documents inflated) and every table of every database written, row by row; a folder dump is every
// item of the tree with its size and digest, and the text of each sidecar. Any change to what a
// writer writes shows as a line that differs.
//
// After a deliberate change, write the records again with QUOR_RECORD_CONVERSION_GOLDENS=1 and review
// the difference before committing it.
//
// The dumps are made the same from run to run and from machine to machine as follows; every rule
// answers a difference seen between runs (five and more, alone and under `ctest -j` load) or between
// environments (other time zone, home, temporary folder and its depth and volume, locale, user), but
// one, which says so, answers what another machine writes:
//   - The conversions run with TZ=UTC: capture dates, import dates and the sidecars' dates are written
//     as local wall-clock texts and moved with the zone (under America/St_Johns an import date read
//     "2013-12-12T09:33:39-03:30" instead of "2013-12-12T13:03:39Z").
//   - They run with ICU's default locale en_US: Capture One names an import session's album by its
//     month ("December, 2013 at 1:03 PM" read "Dezember, 2013 at 1:03 PM" under LC_ALL=de_DE.UTF-8).
//   - The test's temporary folder ("/tmp/quor-test-XXXXXX", another name on each run) reads "<tmp>":
//     the Lightroom catalogs hold it in AgLibraryRootFolder.absolutePath, Luminar's edit states in the
//     image's path. So does its path below the volume that holds it ("tmp/quor-test-XXXXXX"), as
//     Capture One (ZPATHLOCATION.ZRELATIVEPATH), Luminar (paths.path_wide_ch) and Photos
//     (ZASSET.ZDIRECTORY, ZFILESYSTEMBOOKMARK.ZPATHRELATIVETOVOLUME) name folders.
//   - Capture One only: it writes a folder row and a folder collection for each folder from the root
//     down to its masters folder, so with TMPDIR=/tmp/deep/er ZCOLLECTION held 18 rows instead of 16
//     and every later key moved; its conversions run with TMPDIR=/tmp. The row of /tmp itself reads
//     "<tmp>/..".
//   - UUIDs the writer made read "<uuid>" in the Lightroom dumps: every id_global of a row the writer
//     adds, and the value of Adobe_storeProviderID, were new on each run. In the other dumps they read
//     "<uuid N>", numbered in the order the catalogs' tables show them, then the files' texts
//     (DumpMasks::numberUuids), so that a UUID named twice still says so: every ZUUID, guid_wide_ch,
//     ZDOCUMENTUUID and the layer identifiers of the edit states were new on each run, and so were the
//     names of Photos' files and Luminar's states, which are those UUIDs. Kept: the UUIDs of the
//     source's rows, since a written image carries its source's UUID (upper-cased); those of the
//     empty Photos library the writer copies and Capture One's two lens profile GUIDs, which were the
//     same in every run; the UUID of the volume the test gives Luminar.
//   - Numbers within the conversion's interval read "<run-time>": as Lightroom's and Photos' seconds
//     since 2001 (Adobe_AdditionalMetadata.lastSynchronizedTimestamp, AgLibraryKeyword.dateCreated,
//     ZASSET.ZADDEDDATE, ZGENERICALBUM.ZCREATIONDATE) and as Capture One's seconds since 1970
//     (ZCOLLECTION.ZDATECREATED and ZDATEMODIFIED) they hold the moment of the conversion.
//   - Photos files an asset's resources in folders named by the first character of its UUID: which of
//     them exist followed the UUIDs drawn ("originals/0", "2" and "3" in one run, "4", "5", "6" and
//     "E" in the next), so they are not listed and read "<initial>" in their files' paths, and
//     ZASSET.ZDIRECTORY, that character, reads "<initial of ZUUID>".
//   - Luminar's img_history_states.hash_wide_ch is the MD5 of a UUID the writer draws for the row and
//     writes nowhere else: it read "<md5 of a new uuid>" (it was new on each run).
//   - Luminar is given one volume, "/", with facts of its own (OneVolume): with this machine's, the
//     catalog's volumes row described its root by its device ("vda") and flags.
//   - Capture One's ZPATHLOCATION.ZMACROOT and ZVOLUME (the mount point and name of the volume of
//     the temporary folder), and Photos' ZFILESYSTEMVOLUME.ZNAME and ZVOLUMEUUIDSTRING (that
//     volume's name and file-system UUID), read "<volume of tmp>". They are what the machine's mount
//     table and disks say; not seen to differ here ("/" and no UUID for every TMPDIR tried, as this
//     machine's provider puts /dev/shm and /tmp on the root volume), but a machine whose temporary
//     folder is on a volume of its own, or that lists its disks by UUID, writes others.
//   - The catalog files are listed as their tables, not as bytes (their bytes differed on every run),
//     and SQLite journals are not listed (none is left today).
//   - Takeout only: the takeout reader names each album by the file number (inode) of its folder, and
//     a master that has no side file, or whose title and time another file took first, by the file
//     number of its file; the writers file albums, and list a collection's members, in the order of
//     those names. So the album collections' ids, the ids and change counters of their members, and
//     the order of members named by file number followed the file system: in Lightroom "Adelaide" and
//     "Pumpkin Farm" swapped ids 160 and 161 in 2 of 25 runs under load, and giving the takeout's items
//     new file numbers in reverse order reversed the albums and swapped members of "Same Name" and of
//     "Photos from 2021" (in Capture One and Photos, "Adelaide" and "Same Name" swapped keys with
//     their memberships, two members of "Same Name" swapped, and Photos' ZKEYASSET followed the
//     first member). The dump puts them in the order they take when the numbers rise with the names
//     (putFileNumberNamesInOrder and putAlbumsInFileNumberOrder in support/ConversionDump.h): album
//     collections take their ids, member ids and change counters in the order of their names, and
//     within each of the takeout's albums and projects the members named by file number come first,
//     by image id. In an undisturbed run this is the order written. The takeout conversions also run
//     on a tree whose file numbers were given in reverse, against the same record. Capture One keeps
//     a master's identifier, so the file numbers in ZIMAGE.ZIMAGEUUID and ZVARIANT.ZVARIANTUUID
//     ("10952897", then "10952913") read "<file number of NAME>".
// Nothing else is masked: ids (id_local, Z_PK, _id_int_64), counters, names, dates of the source,
// ratings, keywords, places, develop texts, layers, edit states and file digests are the ones
// written. The media of the takeout are sparse placeholders (see support/TakeoutTree.h), and the
// Lightroom 5 catalog's masters six-byte texts, so their digests are those of their contents.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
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
#include "platform/Bundle/Bundle.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/Volumes/VolumeProvider.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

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
            if (isNumber(object->uuid()) && object->fileName()) {
                order.files.insert(*object->fileName());
                order.fileNumbers[object->uuid()] = *object->fileName();
            }
    };
    if (auto masters = std::dynamic_pointer_cast<HasMasters>(reader))
        add(masters->masters(CancellationRef()));
    if (auto videos = std::dynamic_pointer_cast<HasVideos>(reader))
        add(videos->videos(CancellationRef()));
    return order;
}

// The catalog's photos are not edited; the other writers' records want edits to convert (Luminar's
// states, Photos' adjustment files, Capture One's layers): every photo gets a custom white balance
// and a point on its tone curve, one an exposure, one a vibrance and one a straightened crop.
void editLightroom5Photos(const fs::path& catalog) {
    Database db(catalog);
    db.execute("UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'WhiteBalance = \"As Shot\"', "
               "'WhiteBalance = \"Custom\"')");
    db.execute("UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'ToneCurvePV2012 = { 0,' || "
               "char(10) || '0,' || char(10) || '255,', 'ToneCurvePV2012 = { 0,' || char(10) || '0,' || "
               "char(10) || '128,' || char(10) || '160,' || char(10) || '255,')");
    db.execute("UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'Exposure2012 = 0,', "
               "'Exposure2012 = 0.5,') WHERE image = 63");
    // Before the line "Version = …" (not "ProcessVersion" or "UprightVersion").
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = replace(text, char(10) || 'Version = ', char(10) || "
        "'Vibrance = 20,' || char(10) || 'Version = ') WHERE image = 21");
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = replace(text, char(10) || 'Version = ', char(10) || "
        "'CropAngle = 2.5,' || char(10) || 'CropBottom = 0.95,' || char(10) || 'CropLeft = 0.1,' || "
        "char(10) || 'CropRight = 0.9,' || char(10) || 'CropTop = 0.05,' || char(10) || 'HasCrop = true,' "
        "|| char(10) || 'Version = ') WHERE image = 40");
}

// The volumes the Luminar writer is given: one, mounted at "/", with facts of its own, so the catalog
// describes the same volume on every machine.
class OneVolume final : public FakeVolumeProvider {
public:
    OneVolume() {
        auto root = volume("/", "Photos", "6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F");
        root.volumeIsInternal = true;
        root.volumeIsEjectable = false;
        root.deviceName = "sda1";
        volumes = {root};
    }
    bool fileExists(const fs::path& path) const override {
        std::error_code error;
        return fs::exists(path, error);
    }
};

class ConversionGolden : public ::testing::Test {
protected:
    void SetUp() override {
        zone.emplace("TZ", "UTC");
        ::tzset();
        locale = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
        ASSERT_TRUE(U_SUCCESS(status));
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
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }

    // The temporary folder's path, as given and with links resolved, reads "<tmp>"; so does its path
    // below the volume that holds it, as the writers name their folders: this machine's volume, or
    // the volume "/" the Luminar writer is given.
    void maskFolder(const TemporaryFolder& temporary) {
        for (const auto& path : {temporary.path(), fs::canonical(temporary.path())}) {
            masks.replace(path.string(), "<tmp>");
            masks.replace(path.relative_path().string(), "<tmp>");
            if (const auto volume = VolumeProvider::system().resourceValues(path))
                if (const auto below = path.lexically_relative(volume->mountPoint); below != ".")
                    masks.replace(below.string(), "<tmp>");
        }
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

    struct DatabasesDump {
        FileTreeOptions files;
        // The UUIDs the writer made read "<uuid N>" (DumpMasks::numberUuids) rather than "<uuid>".
        bool numberUuids = true;
        // What is done to each database's contents before they are dumped.
        std::function<void(CatalogContents&)> normalize;
    };

    // The result, the files of the destination `out` (the databases and their journals left out) and
    // every table of each database.
    std::string databasesDump(const ExportRun& run, const fs::path& out,
                              const std::vector<fs::path>& databases, DatabasesDump options) {
        options.files.leaveOutJournals = true;
        std::vector<CatalogContents> catalogs;
        std::vector<const CatalogContents*> read;
        for (const auto& database : databases) {
            options.files.leftOut.insert(database.lexically_relative(out).generic_string());
            catalogs.push_back(readCatalog(database));
            if (options.normalize)
                options.normalize(catalogs.back());
        }
        for (const auto& catalog : catalogs)
            read.push_back(&catalog);
        if (options.numberUuids)
            masks.numberUuids(read);
        std::string dump = resultDump(run) + "# files\n" + fileTreeDump(out, masks, options.files);
        for (std::size_t index = 0; index < databases.size(); ++index)
            dump += "# catalog " + databases[index].lexically_relative(out).generic_string() + "\n" +
                    catalogDump(catalogs[index], masks);
        return dump;
    }

    // The result, the files beside the catalog (the catalog itself left out) and the catalog's tables.
    std::string lightroomDump(const ExportRun& run, const fs::path& out, const fs::path& catalogFile,
                              const std::optional<FileNumberOrder>& order = std::nullopt) {
        DatabasesDump options;
        options.numberUuids = false;
        if (order)
            options.normalize = [&](CatalogContents& catalog) { putFileNumberNamesInOrder(catalog, *order); };
        return databasesDump(run, out, {catalogFile}, options);
    }

    // The edited Lightroom 5 catalog prepared in `base`, read; its UUIDs are kept.
    std::shared_ptr<CatalogHelper> editedLightroom5Reader(const TemporaryFolder& base) {
        maskFolder(base);
        const fs::path catalog = lightroom_test::copyRealCatalogWithMasters(base.path());
        editLightroom5Photos(catalog);
        masks.keepUuids(uuidsIn(readCatalog(catalog)));
        auto reader = lightroom_test::makeReader(catalog);
        if (!reader || !reader->Load())
            return nullptr;
        return reader;
    }

    // The 2022 takeout rebuilt in `base` (file numbers given in reverse when asked), read.
    std::shared_ptr<CatalogHelper> takeoutReader(const TemporaryFolder& base, bool reversed) {
        maskFolder(base);
        const auto takeout = rebuild2022Takeout(base.path() / "src");
        if (takeout.empty())
            return nullptr;
        if (reversed)
            renumberInReverse(takeout);
        fixModificationTimes(takeout);
        auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
        if (!reader || !reader->Load())
            return nullptr;
        return reader;
    }

    // The writer's lens profile GUIDs are kept. Capture One names each folder by the volume that
    // holds it (ZMACROOT, its mount point, and ZVOLUME, its name) and the path below its mount point
    // ("tmp/…" below "/", "/…" below another): that is this machine's volume.
    void maskCaptureOne(const TemporaryFolder& temporary) {
        masks.keepUuids({"E936EE15-75CA-42EC-9602-629D90D9947E", "A44D1953-3984-4FD6-B95F-A8B93D3EF4D8"});
        masks.maskColumn("ZPATHLOCATION", "ZMACROOT", "<volume of tmp>");
        masks.maskColumn("ZPATHLOCATION", "ZVOLUME", "<volume of tmp>");
        const fs::path parent = temporary.path().parent_path();
        const auto volume = VolumeProvider::system().resourceValues(parent);
        ASSERT_TRUE(volume) << parent;
        const std::string mount = volume->mountPoint.string();
        auto below = [&](const fs::path& path) {
            return mount == "/" ? path.relative_path().string() : path.string().substr(mount.size());
        };
        masks.replace(below(temporary.path()), "<tmp>");
        masks.replaceCell("ZPATHLOCATION", "ZRELATIVEPATH", below(parent), "<tmp>/..");
    }

    // A state's hash is the MD5 of a UUID the writer drew for its row and wrote nowhere else.
    void maskLuminarStateHashes() {
        masks.maskColumn(
            "img_history_states", "hash_wide_ch", "<md5 of a new uuid>", [](const DatabaseValue& value) {
                const auto* text = std::get_if<std::string>(&value.storage());
                return text && text->size() == 32 && std::all_of(text->begin(), text->end(), [](char c) {
                           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                       });
            });
    }

    // A Photos library: the UUIDs of the empty library the writer copies kept, the name and
    // file-system UUID of the volume holding its files (this machine's) masked, its property lists
    // as text with their documents inflated, and the folders named by a UUID's first character as
    // "<initial>", in the files as in ZASSET.ZDIRECTORY.
    DatabasesDump photosDump() {
        const auto library = Bundle::main().url("NewApplePhotosAppCatalogBase", "photoslibrary",
                                                "Assets/NewApplePhotosAppCatalogBase");
        EXPECT_TRUE(library);
        if (library)
            masks.keepUuids(uuidsIn(readCatalog(*library / "database" / "Photos.sqlite")));
        masks.maskColumn("ZFILESYSTEMVOLUME", "ZNAME", "<volume of tmp>");
        masks.maskColumn("ZFILESYSTEMVOLUME", "ZVOLUMEUUIDSTRING", "<volume of tmp>");
        DatabasesDump dump;
        dump.files.textExtensions = {".PLIST"};
        dump.files.inflatePlistData = true;
        dump.files.uuidInitialFolders = true;
        dump.normalize = [](CatalogContents& catalog) {
            maskUuidInitials(catalog, "ZASSET", "ZDIRECTORY", "ZUUID");
        };
        return dump;
    }

    static AlbumTables captureOneAlbums() {
        AlbumTables tables;
        tables.table = "ZCOLLECTION";
        tables.id = "Z_PK";
        tables.name = "ZNAME";
        // AlbumCollection.
        tables.kindColumn = "Z_ENT";
        tables.kind = 2;
        tables.writtenInOrder = {"ZCOLLECTIONINDEX"};
        tables.members = {{"ZIMAGEINCOLLECTION", "ZCOLLECTION", "ZIMAGE", "Z_PK", std::nullopt, {}},
                          {"ZIMAGEINCOLLECTIONPROPERTIES",
                           "ZCOLLECTION",
                           "ZIMAGE",
                           "Z_PK",
                           std::nullopt,
                           {"ZCOLLAPSED", "ZMANUALSORTINDEX"}}};
        tables.files = "ZIMAGE";
        tables.fileMember = "Z_PK";
        tables.fileName = "ZIMAGEFILENAME";
        return tables;
    }

    static AlbumTables photosAlbums() {
        AlbumTables tables;
        tables.table = "ZGENERICALBUM";
        tables.id = "Z_PK";
        tables.name = "ZTITLE";
        // A user's album.
        tables.kindColumn = "ZKIND";
        tables.kind = 2;
        tables.firstMember = "ZKEYASSET";
        tables.members = {{"Z_28ASSETS", "Z_28ALBUMS", "Z_3ASSETS", std::nullopt, "Z_FOK_3ASSETS", {}}};
        tables.files = "ZADDITIONALASSETATTRIBUTES";
        tables.fileMember = "ZASSET";
        tables.fileName = "ZORIGINALFILENAME";
        return tables;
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
    icu::Locale locale;
    bool recorded = false;
};

TEST_F(ConversionGolden, lightroom5CatalogIntoLightroomClassic) {
    const fs::path catalog = lightroom_test::copyRealCatalogWithMasters(folder.path());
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
        auto reader = takeoutReader(base, reversed);
        ASSERT_TRUE(reader);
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
        auto reader = takeoutReader(base, reversed);
        ASSERT_TRUE(reader);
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

// The database writers without a Lightroom catalog: each run of the edited Lightroom 5 catalog, and of
// the takeout, with masters copied and no adjustment models.

TEST_F(ConversionGolden, lightroom5CatalogIntoCaptureOne) {
    ScopedEnvironment temporaryRoot("TMPDIR", "/tmp");
    for (const auto& [generation, record] :
         {std::pair(CaptureOneLibraryVersion::v21, "lr5-to-captureone.txt"),
          std::pair(CaptureOneLibraryVersion::v20, "lr5-to-captureone-v20.txt")}) {
        SCOPED_TRACE(record);
        TemporaryFolder base;
        maskCaptureOne(base);
        auto reader = editedLightroom5Reader(base);
        ASSERT_TRUE(reader);
        const fs::path out = base.makeDirectory("out");
        auto options = CaptureOneCatalogCreatorOptions::make("Converted", generation, out.string());
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        auto creator = CaptureOneCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        const auto run = convert(reader, creator);
        ASSERT_TRUE(run.completed) << run.failure;
        const fs::path database = *creator->databaseURL();
        creator.reset();
        reader.reset();
        expectGolden(record, databasesDump(run, out, {database}, {}));
    }
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

TEST_F(ConversionGolden, lightroom5CatalogIntoLuminar) {
    const OneVolume volumes;
    masks.keepUuids({*volumes.volumes.front().volumeUUIDString});
    maskLuminarStateHashes();
    for (const auto& [version, record] : {std::pair(LuminarAppVersion::luminar4, "lr5-to-luminar4.txt"),
                                          std::pair(LuminarAppVersion::luminarAI, "lr5-to-luminarai.txt")}) {
        SCOPED_TRACE(record);
        TemporaryFolder base;
        auto reader = editedLightroom5Reader(base);
        ASSERT_TRUE(reader);
        const fs::path out = base.makeDirectory("out");
        auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
        LuminarCatalogCreatorOptions::setAppVersion(options, version);
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        auto creator = LuminarCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        creator->setVolumeProvider(volumes);
        const auto run = convert(reader, creator);
        ASSERT_TRUE(run.completed) << run.failure;
        const std::vector<fs::path> databases{*creator->databaseURL(), *creator->migrationDatabaseURL()};
        creator.reset();
        reader.reset();
        // The History folder's edit states are XML property lists.
        DatabasesDump dump;
        dump.files.textExtensions = {".STATE"};
        expectGolden(record, databasesDump(run, out, databases, dump));
    }
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

TEST_F(ConversionGolden, lightroom5CatalogIntoPhotos) {
    TemporaryFolder base;
    auto reader = editedLightroom5Reader(base);
    ASSERT_TRUE(reader);
    const fs::path out = base.makeDirectory("out");
    // The media copied into the library.
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
    const_cast<NewApplePhotosCatalogCreatorOptions*>(
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        ->embedMediaInLibrary = true;
    options.adjustDevelopSettingsUsingML = false;
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    const auto run = convert(reader, creator);
    ASSERT_TRUE(run.completed) << run.failure;
    const fs::path database = *creator->databaseURL();
    creator.reset();
    reader.reset();
    expectGolden("lr5-to-photos.txt", databasesDump(run, out, {database}, photosDump()));
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

TEST_F(ConversionGolden, takeoutIntoCaptureOne) {
    ScopedEnvironment temporaryRoot("TMPDIR", "/tmp");
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "file numbers given in reverse" : "as rebuilt");
        TemporaryFolder base;
        maskCaptureOne(base);
        auto reader = takeoutReader(base, reversed);
        ASSERT_TRUE(reader);
        const fs::path out = base.makeDirectory("out");
        // Videos kept, as the writer's options have it.
        auto options =
            CaptureOneCatalogCreatorOptions::make("Converted", CaptureOneLibraryVersion::v21, out.string());
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        auto creator = CaptureOneCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        const auto run = convert(reader, creator);
        ASSERT_TRUE(run.completed) << run.failure;
        const fs::path database = *creator->databaseURL();
        creator.reset();
        const auto order = fileNumberNames(reader);
        reader.reset();
        // A master named by file number is an image and a variant named so.
        for (const auto& [number, name] : order.fileNumbers)
            for (const auto& [table, column] :
                 {std::pair("ZIMAGE", "ZIMAGEUUID"), std::pair("ZVARIANT", "ZVARIANTUUID")})
                masks.replaceCell(table, column, number, "<file number of " + name + ">");
        DatabasesDump dump;
        dump.normalize = [&](CatalogContents& catalog) {
            putAlbumsInFileNumberOrder(catalog, captureOneAlbums(), order);
        };
        expectGolden("takeout-to-captureone.txt", databasesDump(run, out, {database}, dump), !reversed);
    }
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

TEST_F(ConversionGolden, takeoutIntoPhotos) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "file numbers given in reverse" : "as rebuilt");
        TemporaryFolder base;
        auto reader = takeoutReader(base, reversed);
        ASSERT_TRUE(reader);
        const fs::path out = base.makeDirectory("out");
        // The masters copied beside the library, and the video kept.
        auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        options.ignoreVideos = false;
        auto creator = NewApplePhotosCatalogCreator::create(&options);
        ASSERT_TRUE(creator);
        const auto run = convert(reader, creator);
        ASSERT_TRUE(run.completed) << run.failure;
        const fs::path database = *creator->databaseURL();
        creator.reset();
        const auto order = fileNumberNames(reader);
        reader.reset();
        auto dump = photosDump();
        dump.normalize = [&, maskInitials = dump.normalize](CatalogContents& catalog) {
            maskInitials(catalog);
            putAlbumsInFileNumberOrder(catalog, photosAlbums(), order);
        };
        expectGolden("takeout-to-photos.txt", databasesDump(run, out, {database}, dump), !reversed);
    }
    if (recorded)
        GTEST_SKIP() << "recorded in " << kGoldens;
}

} // namespace
} // namespace quor

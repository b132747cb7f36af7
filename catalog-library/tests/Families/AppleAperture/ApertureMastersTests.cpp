// The Aperture masters on libraries of our own making: the rows read and the paths built (hostile
// ones refused), the completions (file properties, metadata), the cache, sampling and photo streams,
// and the folders and byte totals of the masters.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageSource.h"
#include "core/Localization/Localized.h"
#include "raw-bridge/RawWhiteBalance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

using Library = GeneratedLibrary;

// Indexes the masters by uuid so the tests can name them. An entry that does not cast to the
// Aperture type is left out, and of two with one uuid the later stays, so a size check on the map
// also catches duplicates. The map shares ownership, which lets the masters outlive a reader that
// was only a temporary.
std::map<std::string, std::shared_ptr<ApertureMasterDefinition>> byUuid(const HasMasters::Masters& masters) {
    std::map<std::string, std::shared_ptr<ApertureMasterDefinition>> map;
    for (const auto& master : masters)
        if (auto aperture = std::dynamic_pointer_cast<ApertureMasterDefinition>(master))
            map[aperture->uuid()] = aperture;
    return map;
}

// Keeps what the reader reports while it reads. Reports may come from several threads at once, so
// the mutex guards both lists and the error count is atomic. The lists grow over all calls made
// while the trigger is set; the tests read them without the lock, once the reading call has
// returned.
class RecordingTrigger : public MasterTrigger {
public:
    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override {
        std::lock_guard lock(mutex);
        objects.push_back(object->uuid());
        progresses.push_back(progress);
    }
    // Only the number of errors is kept. A test that cares about the wording looks at readIssues()
    // of the reader.
    void trigger(const CatalogReadError&) override { ++errors; }
    std::mutex mutex;
    std::vector<std::string> objects;
    std::vector<double> progresses;
    std::atomic<int> errors = 0;
};

// Writes a plain grey RGB image, three bytes a pixel: 64 by 48 takes 9216 bytes. The function must
// return void because ASSERT_TRUE returns from it on failure; the calling test then goes on,
// though it is marked as failed.
void writeJPEG(const fs::path& path, int width, int height) {
    fs::create_directories(path.parent_path());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3), 128);
    ASSERT_TRUE(CGImage::fromBytes(pixels.data(), width, height, 3)->writeJPEG(path, true, false, 0.9));
}

// A managed master's path is the library's masters folder plus the stored path; a referenced one's
// is /Volumes, the volume's name and the stored path. Both kinds are read in one pass, so a mix-up
// between the two rules shows at once.
TEST(ApertureMasters, PathsOfManagedAndReferencedMasters) {
    Library library;
    library.library("INSERT INTO RKVolume (uuid, name) VALUES ('VOL', 'Photos');" +
                    masterSql({1, "2019/05/IMG_1.JPG"}) + masterSql({2, "Shoot/IMG_2.CR2", 1, "'VOL'"}) +
                    // A referenced master whose volume the library lacks is dropped.
                    masterSql({3, "Shoot/IMG_3.CR2", 1, "'GONE'"}));
    const auto reader = library.load();
    auto trigger = std::make_shared<RecordingTrigger>();
    // The trigger has to be set before the first masters() call, or the error of the dropped M3
    // would go uncounted.
    reader->setTarget(trigger);
    const auto masters = byUuid(reader->masters(nullptr));
    ASSERT_EQ(masters.size(), 2u);
    const auto& managed = *masters.at("M1");
    EXPECT_EQ(managed.masterPath(), (library.masters() / "2019/05/IMG_1.JPG").string());
    EXPECT_EQ(managed.path, managed.masterPath());
    EXPECT_EQ(managed.imageEnclosingFolderPath, "2019/05");
    EXPECT_FALSE(managed.fileIsReference());
    const auto& referenced = *masters.at("M2");
    EXPECT_EQ(referenced.masterPath(), "/Volumes/Photos/Shoot/IMG_2.CR2");
    EXPECT_TRUE(referenced.fileIsReference());
    EXPECT_EQ(trigger->errors.load(), 1);
    // The managed folder 2019/05 is not listed: masterFolders() names folders of referenced
    // masters only. The dropped M3 adds none either. With a path as argument, the folders below
    // that path are asked for.
    EXPECT_EQ(reader->masterFolders(), std::vector<std::string>{"/Volumes/Photos/Shoot"});
    EXPECT_EQ(reader->masterFolders("/Volumes/Photos"), std::vector<std::string>{"/Volumes/Photos/Shoot"});
    // IMG_9.CR2 is no master of this library. Its root is found from its folder alone, so a file
    // the catalog has never seen still gets an answer.
    const auto root = reader->masterRootFolder("/Volumes/Photos/Shoot/IMG_9.CR2");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), "/Volumes/Photos/Shoot");
}

// Five rows that would lead out of their base folder, one way each: M1 climbs with "..", M2 is
// absolute, M3 has a volume named "..", M4 climbs out of a good volume, and M5 is a link to a
// device. Each costs one master and one issue, and the good row M6 after them is still read.
TEST(ApertureMasters, HostileRowsAreRefusedWithAnIssue) {
    Library library;
    fs::create_directories(library.masters() / "dev");
    // The stored path of M5 looks harmless as text, so only a look at the file system tells that
    // it leaves the library. Reading /dev/zero never reaches an end, so a reader that opened the
    // link could hang here instead of failing.
    fs::create_symlink("/dev/zero", library.masters() / "dev" / "zero.jpg");
    library.library("INSERT INTO RKVolume (uuid, name) VALUES ('UP', '..'), ('VOL', 'Photos');" +
                    masterSql({1, "../../../etc/passwd"}) + masterSql({2, "/etc/passwd"}) +
                    masterSql({3, "a/file.jpg", 1, "'UP'"}) + masterSql({4, "../../etc/passwd", 1, "'VOL'"}) +
                    masterSql({5, "dev/zero.jpg"}) + masterSql({6, "fine/ok.jpg"}));
    const auto reader = library.load();
    auto trigger = std::make_shared<RecordingTrigger>();
    reader->setTarget(trigger);
    const auto masters = byUuid(reader->masters(nullptr));
    EXPECT_EQ(masters.size(), 1u);
    EXPECT_TRUE(masters.count("M6"));
    EXPECT_EQ(trigger->errors.load(), 5);
    const auto issues = reader->readIssues();
    ASSERT_EQ(issues.size(), 5u);
    // The description must begin with the master's uuid. The blank after the uuid belongs to the
    // match, so that "M1" could not be satisfied by a longer uuid such as "M10".
    for (const char* uuid : {"M1", "M2", "M3", "M4", "M5"}) {
        const bool named = std::any_of(issues.begin(), issues.end(), [&](const CatalogReadIssue& issue) {
            return issue.description.find(std::string("The master ") + uuid + " ") == 0;
        });
        EXPECT_TRUE(named) << uuid;
    }
    // The hostile folder never reaches the root folders either.
    EXPECT_EQ(reader->masterFolders(), std::vector<std::string>{});
}

TEST(ApertureMasters, AnUnreadablePropertiesDatabaseLeavesThePhotosWithoutTheirMetadataAndSaysSo) {
    // The expected text further down is the English one, so the localization table is emptied
    // first; a table left by another test could change the wording.
    setLocalizationTable({});
    Library library;
    library.library(masterSql({1, "a/IMG_1.JPG"}) + masterSql({2, "a/IMG_2.JPG"}));
    // Cut short within its header, as an interrupted copy leaves it.
    fs::resize_file(apdbFolder(library.package) / "Properties.apdb", 10);
    // The file is cut before the load, so the reader meets the damage when it opens the library.
    // Loading still succeeds: metadataDatabase() is null, while masters and versions, which live
    // in another database, come through in full.
    const auto reader = library.load();
    EXPECT_FALSE(reader->metadataDatabase());
    EXPECT_EQ(byUuid(reader->masters(nullptr)).size(), 2u);
    EXPECT_EQ(reader->versions(nullptr).size(), 2u);
    // Asked for after both masters() and versions() have run, so the single issue also shows that
    // the damage is reported once and not once per read.
    const auto issues = reader->readIssues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].description.rfind("The properties database Properties.apdb cannot be read, so the "
                                          "photos are carried over without the metadata it holds",
                                          0),
              0u)
        << issues[0].description;
}

// One master for each rule by which a row becomes a record: the raw type, the fallback for the
// capture date, the choice of the original version, and a missing size. The extra SQL given to
// masterSql changes the row just inserted, so it must name the same modelId.
TEST(ApertureMasters, RowsFillTheRecord) {
    Library library;
    library.library(
        "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, isMagic, isInTrash) VALUES ('P1', "
        "2, "
        "'Holidays', 'AllProjectsItem', 0, 0);" +
        masterSql({1, "a/raw.CR2", 0, "NULL",
                   "UPDATE RKMaster SET subtype = 'RAWST', projectUuid = 'P1' WHERE modelId = 1;"}) +
        masterSql({2, "a/odd.xyz", 0, "NULL", "UPDATE RKMaster SET isTrulyRaw = 1 WHERE modelId = 2;"}) +
        masterSql({3, "a/odd2.xyz"}) +
        masterSql({4, "a/late.jpg", 0, "NULL",
                   "UPDATE RKMaster SET imageDate = NULL, fileCreationDate = 600000000 WHERE modelId = 4;"}) +
        // Master 5: its original version is upright, an edited one is turned.
        masterSql({5, "a/turned.jpg"}) +
        "INSERT INTO RKVersion (modelId, uuid, masterId, masterUuid, masterWidth, masterHeight, rotation, "
        "isOriginal, showInLibrary, isInTrash) VALUES (2005, 'V5b', 5, 'M5', 400, 300, 270, 0, 1, 0), "
        "(2006, 'V5c', 5, 'M5', 400, 300, 270, 0, 1, 0);" +
        // Master 6: no stored size, no file: 0 by 0.
        masterSql({6, "a/nosize.jpg"}, "rotation", "0"));
    // With both skip options on, the values checked below come from the library's rows and not
    // from image files. The test writes no image files, so M6, which has no stored size, has
    // nowhere else to get one.
    const auto masters = byUuid(library
                                    .load({CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                           CatalogHelperConfigurationOption::skipReadRawDataFromDisk})
                                    ->masters(nullptr));
    ASSERT_EQ(masters.size(), 6u);
    EXPECT_TRUE(masters.at("M1")->isTrulyRaw());
    EXPECT_EQ(masters.at("M1")->imageType(), ImageType::RAW);
    EXPECT_EQ(masters.at("M1")->projectName(), "Holidays");
    // M2 and M3 share the unknown extension xyz. The isTrulyRaw flag alone makes M2 a raw image;
    // without it M3 stays Unknown.
    EXPECT_EQ(masters.at("M2")->imageType(), ImageType::RAW);
    EXPECT_EQ(masters.at("M3")->imageType(), ImageType::Unknown);
    // M4 has no imageDate, so its fileCreationDate of 600000000 seconds after the reference date
    // stands in. M1 has an imageDate, 100, and keeps it.
    EXPECT_EQ(masters.at("M4")->captureDate(), Date::sinceReferenceDate(600000000));
    EXPECT_EQ(masters.at("M1")->captureDate(), Date::sinceReferenceDate(100));
    // Two of the three versions of M5 are turned by 270 and were inserted after the original. The
    // 0 shows that the original version decides, not the last row or the majority. Its model id is
    // 1005, which is 1000 plus the master's id, as in the other tests that address a version.
    EXPECT_EQ(masters.at("M5")->rotation(), 0);
    EXPECT_EQ(masters.at("M5")->originalVersionModelId, 1005);
    EXPECT_EQ(masters.at("M6")->fileWidth(), 0.0);
    EXPECT_EQ(masters.at("M6")->fileHeight(), 0.0);
    EXPECT_EQ(masters.at("M1")->fileWidth(), 400.0);
    EXPECT_EQ(masters.at("M1")->fileSize, 1000u);
    EXPECT_EQ(masters.at("M1")->name, "Master 1");
    EXPECT_EQ(masters.at("M1")->importSessionUuid(), "I1");
}

// The properties hang on the version, not on the master: rows with versionId 1001, the original
// version of M1, reach the master's metadata. Texts are stored once in RKUniqueString and referred
// to by id, so a text property needs both rows to be read.
TEST(ApertureMasters, MetadataComesFromTheOriginalVersionsProperties) {
    Library library;
    library.library(masterSql({1, "a/one.jpg"}));
    library.properties(
        "INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (1, 'Caption text'), (2, 'YTC'), "
        "(3, 'Apple');"
        "INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (1001, "
        "'Caption/Abstract', 1), (1001, 'CopyrightNotice', 2), (1001, 'Headline', 99), (9, "
        "'ObjectName', 1);"
        "INSERT INTO RKExifStringProperty (versionId, propertyKey, stringId) VALUES (1001, 'Make', 3);"
        "INSERT INTO RKExifNumberProperty (versionId, propertyKey, numberProperty) VALUES (1001, "
        "'ApertureValue', 2.2), (1001, 'ISOSpeedRating', NULL);"
        "INSERT INTO RKOtherProperty (versionId, propertyKey, propertyType, stringId) VALUES (1001, "
        "'FileName', 5, 3), (1001, 'Hidden', 3, 3);");
    const auto masters = byUuid(library
                                    .load({CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                           CatalogHelperConfigurationOption::skipReadRawDataFromDisk})
                                    ->masters(nullptr));
    const auto& master = *masters.at("M1");
    ASSERT_TRUE(master.metadata);
    EXPECT_EQ(master.caption, "Caption text");
    EXPECT_EQ(master.copyright, "YTC");
    // A string id without its unique string, a NULL number and a property of type 3 are not read.
    EXPECT_EQ(master.metadata->iptcStrings().size(), 2u);
    // ApertureValue has a number and is kept, while ISOSpeedRating is NULL and gets no entry at
    // all, rather than an entry of 0.
    EXPECT_EQ(master.metadata->exifNumbers().size(), 1u);
    EXPECT_EQ(master.metadata->exifNumbers().at("ApertureValue"), 2.2);
    EXPECT_EQ(master.metadata->otherStrings().size(), 1u);
    // The capture date has no property row here; the metadata takes it from the master, and the
    // two must agree.
    EXPECT_EQ(master.metadata->_captureDate, master.captureDate());
    EXPECT_EQ(master.metadata->exif().photo.make, "Apple");
}

// The same 25 files are read by three readers with different options, each in a block of its own.
// The files are 64 by 48 while the library stores a width of 400 for the first 24 masters, so a
// width tells where it came from.
TEST(ApertureMasters, FilesAreReadOnlyWhenAskedAndAtMostFiveAtOnce) {
    Library library;
    std::string rows;
    for (int id = 1; id <= 24; ++id)
        rows += masterSql({id, "f/" + std::to_string(id) + ".jpg"});
    // Master 25 has no stored size or rotation; its file is 64 x 48.
    rows += masterSql({25, "f/25.jpg"}, "processedWidth", "0");
    library.library(rows);
    for (int id = 1; id <= 25; ++id)
        writeJPEG(library.masters() / "f" / (std::to_string(id) + ".jpg"), 64, 48);
    {
        const auto reader = library.load({CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        const auto masters = byUuid(reader->masters(nullptr));
        ASSERT_EQ(masters.size(), 25u);
        ASSERT_TRUE(masters.at("M3")->masterIOProperties());
        EXPECT_EQ(masters.at("M3")->masterIOProperties()->pixelWidth(), 64.0);
        // The library's stored size stands; the file gives the size only where the library has none.
        EXPECT_EQ(masters.at("M3")->fileWidth(), 400.0);
        EXPECT_EQ(masters.at("M25")->fileWidth(), 64.0);
        // How many completions overlap depends on the machine, so at least 1 is all that can be
        // asked for. The upper bound of 5 is the rule; 25 masters give it enough work to be
        // exceeded if the limit were lost.
        EXPECT_GE(reader->peakMasterCompletions(), 1);
        EXPECT_LE(reader->peakMasterCompletions(), 5);
    }
    {
        // Skipping the metadata rules out keeping file properties, yet not opening a file for a
        // size the library lacks: M25 still gets its 64.
        const auto reader = library.load({CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                          CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        const auto masters = byUuid(reader->masters(nullptr));
        for (const auto& [uuid, master] : masters)
            EXPECT_FALSE(master->masterIOProperties()) << uuid;
        // The size of a master without one in the library still comes from its file.
        EXPECT_EQ(masters.at("M25")->fileWidth(), 64.0);
    }
    {
        // Geometry only: masters whose size and rotation the library knows are not opened.
        const auto reader =
            library.load({CatalogHelperConfigurationOption::restrictMetadataFromDiskToGeometry,
                          CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        // M3 has size and rotation in the library and so stays without file properties. M25 lacks
        // its size, so its file is opened and its properties are kept.
        const auto masters = byUuid(reader->masters(nullptr));
        EXPECT_FALSE(masters.at("M3")->masterIOProperties());
        EXPECT_TRUE(masters.at("M25")->masterIOProperties());
    }
}

// The calls build on one another: the first fills the cache, the next ones are served from it, and
// a read by model ids empties it again. Moving a line changes what the later counts mean.
TEST(ApertureMasters, CacheFiltersAndCancellation) {
    Library library;
    library.library(masterSql({1, "a/1.jpg"}) + masterSql({2, "a/2.jpg"}) + masterSql({3, "a/3.jpg"}));
    const auto reader = library.load();
    // Before a read: no root folder, and an empty set reads every master.
    EXPECT_FALSE(reader->masterRootFolder("/Volumes/X/a.jpg"));
    // An empty set means "everything" only while nothing is cached. The same call after the read,
    // further down, returns 0 masters, because the set then filters the cached list.
    EXPECT_EQ(reader->masters(nullptr, std::optional<std::set<std::string>>(std::set<std::string>{})).size(),
              3u);

    // Set after the first read, so the trigger records only what the cache delivers.
    auto trigger = std::make_shared<RecordingTrigger>();
    reader->setTarget(trigger);
    // Served from the cache: the trigger sees every master again, from 0.
    EXPECT_EQ(reader->masters(nullptr).size(), 3u);
    EXPECT_EQ(trigger->progresses.front(), 0.0);
    // Checked before any further call, because later calls may add to the same list.
    EXPECT_EQ(trigger->objects.size(), 3u);
    EXPECT_EQ(reader->masters(nullptr, std::optional<std::set<std::string>>(std::set<std::string>{})).size(),
              0u);
    // M9 is unknown and is passed over without an error, so two wanted uuids give one master. The
    // count of 3 on the next line shows that filtering leaves the cache whole.
    EXPECT_EQ(reader->masters(nullptr, std::optional<std::set<std::string>>({"M2", "M9"})).size(), 1u);
    EXPECT_EQ(reader->incrementalMasterCount(), 3);

    // A filtered read drops the cache; the next unfiltered call reads again.
    EXPECT_EQ(reader->mastersWithModelIds(nullptr, std::set<std::int64_t>{1, 3}).size(), 2u);
    EXPECT_EQ(reader->incrementalMasterCount(), 0);
    EXPECT_EQ(reader->masters(nullptr).size(), 3u);
    EXPECT_EQ(reader->master("M2")->uuid(), "M2");
    EXPECT_EQ(reader->master("M9"), nullptr);

    struct Cancelled : HasCancellation {
        bool isCancelled() const override { return true; }
    };
    // A new reader is needed, since the first one holds a filled cache. Cancelled from the start,
    // the read returns an empty list without an error and counts nothing.
    const auto fresh = library.load();
    EXPECT_EQ(fresh->masters(std::make_shared<Cancelled>()).size(), 0u);
    EXPECT_EQ(fresh->incrementalMasterCount(), 0);
}

// Photo stream masters are left out from version 3.6 unless they are asked for: 15 less 2 gives
// 13, while 3.5 keeps all 15. Limits come after that: 10 and 5 together give 5, and a limit of 20
// does not bring the 13 back up.
TEST(ApertureMasters, SamplingAndPhotoStreams) {
    struct Case {
        const char* version;
        bool processStreams;
        std::vector<std::int64_t> limits;
        std::size_t expected;
    };
    // 15 masters, of which 13 and 14 come from the photo stream.
    const Case cases[] = {
        {"3.6", false, {}, 13},  {"3.6", true, {}, 15},     {"3.5", false, {}, 15},
        {"3.6", true, {10}, 10}, {"3.6", true, {10, 5}, 5}, {"3.6", false, {20}, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.processStreams ? " streams " : " ") +
                     std::to_string(c.limits.size()));
        Library library(c.version);
        std::string rows;
        // Inserted from 15 down to 1, so that keeping the smallest ids cannot be an effect of the
        // order of insertion.
        for (int id = 15; id >= 1; --id)
            rows += masterSql({id, "a/" + std::to_string(id) + ".jpg"});
        rows += "UPDATE RKMaster SET streamAssetId = 'S' || modelId WHERE modelId IN (13, 14);";
        library.library(rows);
        CatalogHelperConfiguration configuration{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                 CatalogHelperConfigurationOption::skipReadRawDataFromDisk};
        if (c.processStreams)
            configuration.add(CatalogHelperConfigurationOption::processPhotoStreams);
        const auto reader = library.load(configuration);
        reader->setSizeLimits(c.limits);
        // The ids and the masters are two separate calls and must agree on the same selection, so
        // both are held to the expected count.
        const auto ids = reader->masterIds();
        EXPECT_EQ(ids.size(), c.expected);
        const auto masters = byUuid(reader->masters(nullptr));
        EXPECT_EQ(masters.size(), c.expected);
        // Only the cases in which a limit really cuts are checked. With 10 expected, M1 must be
        // there and M11 must not; with 5, M6 must not. The limit of 20 cuts nothing and is left
        // out by the comparison with 13.
        if (!c.limits.empty() && c.expected < 13) {
            // The smallest model ids are kept.
            EXPECT_TRUE(masters.count("M1") && !masters.count("M" + std::to_string(c.expected + 1)));
        }
        // The alternate-master set is never limited.
        EXPECT_EQ(reader->alternateMasterIds().size(), 0u);
    }
}

TEST(ApertureMasters, WithoutImageProxiesTheMastersAreReadWithOneIssue) {
    // The false leaves the image proxies out of the library. They only hold the previews, so the
    // masters are read all the same.
    Library library("3.6", false);
    library.library(masterSql({1, "a/1.jpg"}));
    const auto reader = library.load();
    EXPECT_EQ(reader->masters(nullptr).size(), 1u);
    const auto fresh = byUuid(reader->mastersWithModelIds(nullptr, std::set<std::int64_t>{1}));
    EXPECT_EQ(fresh.at("M1")->previewPath(), std::nullopt);
    // Two reads have gone by, one of them by model id, and still there is one issue: the absence
    // is reported once per reader.
    ASSERT_EQ(reader->readIssues().size(), 1u);
    EXPECT_NE(reader->readIssues()[0].description.find("ImageProxies.apdb"), std::string::npos);
}

// No masters() call comes before the totals and folders, so they are worked out from the library
// itself. Each master counts 1000 bytes. The first number of the pair is for referenced masters,
// the second for managed ones.
TEST(ApertureMasters, ByteTotalsAndRootFoldersWithoutReadingTheMasters) {
    Library library;
    library.library("INSERT INTO RKVolume (uuid, name) VALUES ('VOL', 'Photos');" +
                    masterSql({1, "a/1.jpg"}) + masterSql({2, "a/2.jpg"}) +
                    masterSql({3, "2019/a/3.jpg", 1, "'VOL'"}) + masterSql({4, "2019/b/4.jpg", 1, "'VOL'"}) +
                    masterSql({5, "s/5.jpg"}) + "UPDATE RKMaster SET streamAssetId = 'S' WHERE modelId = 5;");
    {
        const auto reader = library.load();
        EXPECT_EQ(reader->mastersFileSizes(), std::make_pair(std::int64_t{2000}, std::int64_t{2000}));
        // The referenced masters lie in 2019/a and 2019/b; their root is the shared parent 2019,
        // given once.
        const auto roots = reader->masterRootFolders();
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_EQ(roots[0].path(), "/Volumes/Photos/2019");
    }
    {
        const auto reader = library.load({CatalogHelperConfigurationOption::processPhotoStreams});
        // M5 is a managed photo stream master, so processing streams raises only the second
        // number, from 2000 to 3000. It adds no folder, as managed masters have none in this list.
        // The folders are compared as a set because their order is not part of the check.
        EXPECT_EQ(reader->mastersFileSizes(), std::make_pair(std::int64_t{2000}, std::int64_t{3000}));
        const auto folders = reader->masterFolders();
        EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()),
                  (std::set<std::string>{"/Volumes/Photos/2019/a", "/Volumes/Photos/2019/b"}));
    }
}

// V2 has two proxy rows, and the one with the lower modelId wins. A NULL column, a version without
// a row and a null database all end in absent paths and not in an error, so a caller needs no
// check beforehand.
TEST(AperturePreviews, TheFirstProxyRowOfAVersion) {
    Library library;
    runScript(
        apdbFolder(library.package) / "ImageProxies.apdb",
        "INSERT INTO RKImageProxyState (modelId, versionUuid, fullSizePreviewPath, thumbnailPath, "
        "miniThumbnailPath) VALUES (1, 'V1', 'p/1.jpg', 't/1.jpg', NULL), (2, 'V2', 'p/2.jpg', 't/2.jpg', "
        "'m/2.jpg'), (3, 'V2', 'p/2b.jpg', NULL, NULL);");
    const auto reader = library.load();
    const auto proxies = reader->imageFileDatabase();
    const auto one = reader->_buildImageProxyInfo(proxies, "V1");
    EXPECT_EQ(one.fullSizePreviewPath, "p/1.jpg");
    EXPECT_EQ(one.thumbnailPath, "t/1.jpg");
    EXPECT_EQ(one.miniThumbnailPath, std::nullopt);
    EXPECT_EQ(reader->_buildImageProxyInfo(proxies, "V2").fullSizePreviewPath, "p/2.jpg");
    EXPECT_EQ(reader->_buildImageProxyInfo(proxies, "V3").fullSizePreviewPath, std::nullopt);
    EXPECT_EQ(reader->_buildImageProxyInfo(nullptr, "V1").thumbnailPath, std::nullopt);
}

// The type of a place chooses its field: 1 is the country, 2 the state, 4 the region, 16 the city,
// 44 and 45 the location, and 3 ends up in other. Version 10 has no state and no texts of its own;
// version 20 has a state, a region and its own city, so the two show both sides of each
// precedence.
TEST(AperturePlaces, PlaceNamesFillTheIPTCTextsTheLibraryLacks) {
    Library library;
    library.properties(
        "INSERT INTO RKPlace (modelId, type) VALUES (1, 1), (2, 2), (3, 4), (4, 16), (5, 44), (6, 45), "
        "(7, 3);"
        "INSERT INTO RKPlaceName (placeId, language, description) VALUES (1, 'en', 'France'), (2, 'en', "
        "'Brittany'), (3, 'en', 'West'), (4, 'en', 'Rennes'), (5, 'en', 'Old town'), (6, 'en', "
        "'Market'), (7, 'en', 'Elsewhere');"
        "INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (1, 'Paris');"
        "INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (20, 'City', 1);");
    library.library(
        "INSERT INTO RKPlaceForVersion (modelId, versionId, placeId) VALUES (1, 10, 1), (2, 10, 3), "
        "(3, 10, 4), (4, 10, 5), (5, 10, 6), (6, 10, 7), (7, 10, 99), (8, 20, 4), (9, 20, 2), (10, 20, 3);");
    const auto reader = library.load();
    const auto pool = reader->dbQueue.load();
    // Seven rows belong to version 10. The last points to place 99, which does not exist, and is
    // passed over without spoiling the other six.
    const auto ten = reader->getPlaceInfo(10, pool);
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->country, "France");
    EXPECT_EQ(ten->region, "West");
    EXPECT_EQ(ten->state, std::nullopt);
    EXPECT_EQ(ten->city, "Rennes");
    // Of two locations the later row wins.
    EXPECT_EQ(ten->location, "Market");
    EXPECT_EQ(ten->other, "Elsewhere");
    // A version without places has an empty, not an absent, answer.
    const auto none = reader->getPlaceInfo(30, pool);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->country, std::nullopt);

    // Version 10 has no state, so its region West fills Province/State.
    const auto folded = reader->_buildMetadata(reader->metadataDatabase(), 10, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, ten);
    EXPECT_EQ(folded->iptcStrings().at("Province/State"), "West");
    EXPECT_EQ(folded->iptcStrings().at("SubLocation"), "Market");
    EXPECT_EQ(folded->iptcStrings().at("Country/PrimaryLocationName"), "France");
    // The library's own city wins over a place name, and a state over a region.
    const auto twenty =
        reader->_buildMetadata(reader->metadataDatabase(), 20, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, reader->getPlaceInfo(20, pool));
    // Version 20 has the place Rennes, but its stored City is Paris and stays. For the state,
    // Brittany beats the region West although the region's row comes later: the kind of place
    // decides here, not the order of rows.
    EXPECT_EQ(twenty->iptcStrings().at("City"), "Paris");
    EXPECT_EQ(twenty->iptcStrings().at("Province/State"), "Brittany");
    // Without the properties database nothing is read or folded.
    const auto bare =
        reader->_buildMetadata(nullptr, 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2, ten);
    EXPECT_TRUE(bare->iptcStrings().empty());
    // The rating is an argument and not read from the properties, so it survives without a
    // database.
    EXPECT_EQ(bare->starRating, 2);
}

// The second id names an alternate version whose properties are laid over those of the first.
// Headline exists in both and becomes "two"; City comes from the alternate alone, which makes two
// entries. Of the other strings, A and B are kept and C, of type 3, is dropped.
TEST(AperturePlaces, AnAlternateVersionsPropertiesAreMerged) {
    Library library;
    library.properties(
        "INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (1, 'one'), (2, 'two');"
        "INSERT INTO RKIptcProperty (modelId, versionId, propertyKey, stringId) VALUES (1, 1, 'Headline', "
        "1), (2, 2, 'Headline', 2), (3, 2, 'City', 1);"
        "INSERT INTO RKOtherProperty (versionId, propertyKey, propertyType, stringId) VALUES (1, 'A', 5, "
        "1), (2, 'B', 7, 2), (2, 'C', 3, 2);");
    const auto reader = library.load();
    const auto merged = reader->_buildMetadata(reader->metadataDatabase(), 1, 2, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(merged->iptcStrings().size(), 2u);
    EXPECT_EQ(merged->iptcStrings().at("Headline"), "two");
    // The type filter holds for both versions.
    EXPECT_EQ(merged->otherStrings().size(), 2u);
    EXPECT_FALSE(merged->otherStrings().count("C"));
}

// Works on records built in memory, without a library. The inputs carry values that must not
// survive, such as the turns 90 and 180, the raw flag and the old preview path, so a field merely
// copied over shows up.
TEST(ApertureMasterSynthesis, APreviewBecomesAMasterOfItsOwn) {
    ApertureMasterDefinition master;
    master._uuid = "M1";
    master.modelId = 7;
    master._isTrulyRaw = true;
    master._fileIsReference = true;
    master._rotation = 90;
    master._previewPath = "/old/preview.jpg";
    AperturePhotoVersionDefinition version;
    version._uuid = "V1";
    version._masterUuid = "M1";
    version._versionName = "Sunset";
    version.versionNumber = 3;
    version._rotation = 180;
    VersionPreview preview;
    preview.path = "/p/IMG_1.jpg";
    preview.width = 1200;
    preview.height = 800;

    // The suffix ends in a blank on purpose: it is trimmed both in the file name,
    // IMG_1_preview.jpg, and in the version name, Sunset_preview.
    const auto made = master.synthesize(version, preview, "_preview ", true);
    const auto synthesized = std::dynamic_pointer_cast<ApertureMasterDefinition>(made.master);
    const auto copy = std::dynamic_pointer_cast<AperturePhotoVersionDefinition>(made.version);
    ASSERT_TRUE(synthesized && copy);
    EXPECT_EQ(synthesized->masterPath(), "/p/IMG_1_preview.jpg");
    EXPECT_EQ(synthesized->imageEnclosingFolderPath, "/p");
    // The new master's path carries the suffix, so it is not where the file lies; made.path and
    // the version's masterPath keep the real place. With an empty suffix the two paths are equal
    // and made.path is absent.
    EXPECT_EQ(made.path, "/p/IMG_1.jpg");
    EXPECT_NE(synthesized->uuid(), "M1");
    EXPECT_EQ(synthesized->modelId, 0);
    EXPECT_FALSE(synthesized->isTrulyRaw());
    EXPECT_FALSE(synthesized->fileIsReference());
    EXPECT_EQ(synthesized->subtype, "JPGST");
    EXPECT_EQ(synthesized->imageType(), ImageType::JPG);
    EXPECT_EQ(synthesized->rotation(), 0);
    EXPECT_EQ(synthesized->fileWidth(), 1200.0);
    EXPECT_EQ(synthesized->previewPath(), std::nullopt);
    // The pair is tied together by the new uuid. Were the version to keep "M1", it would still
    // belong to the old master.
    EXPECT_EQ(copy->masterUuid(), synthesized->uuid());
    EXPECT_NE(copy->uuid(), "V1");
    EXPECT_EQ(copy->versionNumber, 0);
    EXPECT_EQ(copy->rotation(), 0);
    EXPECT_EQ(copy->masterPath(), "/p/IMG_1.jpg");
    EXPECT_EQ(copy->pixelWidth(), 1200.0);
    EXPECT_EQ(copy->versionName(), "Sunset_preview");

    const auto plain = master.synthesize(version, preview, "", true);
    EXPECT_EQ(plain.master->masterPath(), "/p/IMG_1.jpg");
    EXPECT_EQ(plain.path, std::nullopt);
    EXPECT_EQ(plain.version->versionName(), "Sunset");

    // A version of another master is turned down with an empty result, not an exception, so
    // callers have to test the master pointer.
    AperturePhotoVersionDefinition stranger = version;
    stranger._masterUuid = "M2";
    EXPECT_FALSE(master.synthesize(stranger, preview, "_x", true).master);
}

// The image and raw services of one test: the files they know, and how often a file was opened.
class FakeFileServices {
public:
    // Both services are global, so the raw service in place is remembered before it is replaced.
    // The opener holds a pointer to this object, which therefore has to outlive any reader that
    // may still open files; the tests create it before the load.
    FakeFileServices() : _installedRaw(rawWhiteBalanceServiceSlot()) {
        ImageSource::setOpener([this](const fs::path& path) -> std::shared_ptr<ImageSource> {
            // Masters are completed several at a time, so the opener can be called from different
            // threads.
            std::lock_guard lock(mutex);
            ++opened[path.string()];
            ImageProperties::Dictionary values;
            // The size of 6000 by 4000 differs from the library's 400 by 300, so a test can tell
            // which one was taken. Orientation 8 corresponds to a turn of 270.
            values["PixelWidth"] = PropertyValue(std::int64_t{6000});
            values["PixelHeight"] = PropertyValue(std::int64_t{4000});
            values["Orientation"] = PropertyValue(std::int64_t{8});
            return std::make_shared<Source>(ImageProperties(std::move(values)));
        });
        setRawWhiteBalanceService(raw);
    }
    // Without this, the opener would keep a pointer to a destroyed object and later tests would
    // get the fake raw service.
    ~FakeFileServices() {
        ImageSource::setOpener(nullptr);
        setRawWhiteBalanceService(_installedRaw);
    }
    // Sums the openings and not the distinct files, so a file opened twice raises the total.
    int openings() {
        std::lock_guard lock(mutex);
        int total = 0;
        for (const auto& [path, count] : opened)
            total += count;
        return total;
    }

    class Source : public ImageSource {
    public:
        explicit Source(ImageProperties properties) : _properties(std::move(properties)) {}
        std::optional<ImageProperties> properties(std::size_t) const override { return _properties; }

    private:
        ImageProperties _properties;
    };
    class Raw : public RawWhiteBalanceService {
    public:
        // The answer is the same for any path, so whether a master has a temperature depends only
        // on whether the reader asked for one.
        std::optional<CCT> asShotCCT(const std::string&,
                                     const std::optional<std::array<float, 3>>&) const override {
            return CCT::withTemperature(5200, 0.004);
        }
        std::optional<std::vector<float>> cameraMultipliers(const CCT&, const std::string&) const override {
            return std::nullopt;
        }
    };

    std::mutex mutex;
    std::map<std::string, int> opened;
    std::shared_ptr<Raw> raw = std::make_shared<Raw>();

private:
    std::shared_ptr<const RawWhiteBalanceService> _installedRaw;
};

TEST(ApertureMasters, PlaceholderFilesGiveTheirPropertiesAndRawTemperature) {
    Library library;
    std::string rows;
    // Odd ids become raw masters and even ids JPEGs, six of each. The files hold plain text and no
    // image, so properties can only come from the fake opener.
    for (int id = 1; id <= 12; ++id) {
        const std::string name = "p/" + std::to_string(id) + (id % 2 ? ".CR2" : ".jpg");
        rows += masterSql(
            {id, name, 0, "NULL",
             id % 2 ? "UPDATE RKMaster SET isTrulyRaw = 1 WHERE modelId = " + std::to_string(id) + ";" : ""});
        fs::create_directories(library.masters() / "p");
        std::ofstream(library.masters() / name) << "placeholder";
    }
    library.library(rows);
    {
        FakeFileServices files;
        // The reader is a temporary and is gone after this statement; the masters live on through
        // the map. No skip option is set, so both the properties and the raw temperature are read.
        const auto masters = byUuid(library.load({})->masters(nullptr));
        ASSERT_EQ(masters.size(), 12u);
        for (const auto& [uuid, master] : masters) {
            SCOPED_TRACE(uuid);
            ASSERT_TRUE(master->masterIOProperties());
            // The library's stored size stands; the file's orientation turns the master.
            EXPECT_EQ(master->fileWidth(), 400.0);
            EXPECT_EQ(master->rotation(), 270);
            EXPECT_EQ(master->cct().has_value(), master->isTrulyRaw());
        }
        // Twelve openings for twelve masters: a raw master's temperature comes from the raw
        // service and must not cost a second opening.
        EXPECT_EQ(files.openings(), 12);
    }
    {
        // Without reading from disk, masters whose geometry the library holds open no file at all.
        FakeFileServices files;
        const auto masters = byUuid(library
                                        .load({CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                               CatalogHelperConfigurationOption::skipReadRawDataFromDisk})
                                        ->masters(nullptr));
        ASSERT_EQ(masters.size(), 12u);
        // The opener would have counted any attempt, so 0 shows that the files were left alone,
        // which missing properties by themselves would not prove.
        EXPECT_EQ(files.openings(), 0);
        for (const auto& [uuid, master] : masters)
            EXPECT_FALSE(master->cct()) << uuid;
    }
}

} // namespace
} // namespace quor

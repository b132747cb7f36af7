// The Luminar master scan: the rows of the live images become masters with their paths, geometry,
// edit state and metadata; the files are read five at a time; only a complete scan is kept.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

using namespace quor;
using namespace quor::luminar_reader_tests;
namespace fs = std::filesystem;

namespace {

// A small JPEG whose EXIF says `orientation` (an APP1 segment with one IFD entry after the SOI).
std::string jpegWithOrientation(int orientation) {
    // The picture itself does not matter, and its 8 by 6 size is a useful marker: the masters
    // checked below report 6000 and 4000, so their sides cannot have come from this file.
    const auto image = CGImage::blank(8, 6);
    EXPECT_TRUE(image);
    const auto encoded = image->encodedJPEGData(0.5);
    EXPECT_TRUE(encoded);
    const std::string jpeg(reinterpret_cast<const char*>(encoded->data()), encoded->size());
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain C
    // string would end. These eight bytes are the TIFF header: "II" for little-endian, the mark 42
    // ("*"), and 8 as the offset of the first IFD, which follows directly.
    std::string tiff("II*\0\x08\0\0\0", 8);
    tiff += std::string("\x01\0", 2);                   // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8); // Orientation, SHORT, 1
    // A SHORT fills the first two bytes of the four-byte value field, low byte first, and the rest
    // is padding. Orientation 6 becomes 06 00 00 00, so the argument must fit in one byte.
    tiff += static_cast<char>(orientation);
    tiff += std::string("\0\0\0", 3);
    tiff += std::string("\0\0\0\0", 4); // no next IFD
    std::string app1 = std::string("Exif\0\0", 6) + tiff;
    // The length field counts its own two bytes but not the marker. Here the TIFF part is 26 bytes
    // and the Exif prefix 6, so the length is 34, written high byte first as 00 22, unlike the
    // little-endian TIFF part inside.
    const auto length = static_cast<unsigned>(app1.size() + 2);
    std::string segment("\xFF\xE1", 2);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    // A JPEG has to begin with its two-byte SOI marker, so the segment is spliced in after it and
    // the encoder's remaining segments follow unchanged.
    return jpeg.substr(0, 2) + segment + app1 + jpeg.substr(2);
}

// Creating folders that already exist is no error, so this can be called for many files of one
// folder. The stream is a temporary and closes at the end of its statement, so the bytes are on
// disk when the function returns.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps what a scan reports. The lists are guarded by the mutex and the error count is atomic, so
// calls may arrive from several threads at once. The tests read the lists without the lock, after
// masters() has returned.
class RecordingTarget : public MasterTrigger {
public:
    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override {
        // Both lists grow under one lock, so equal positions in them belong to the same call.
        std::lock_guard lock(mutex);
        objects.push_back(object->uuid());
        progresses.push_back(progress);
    }
    // Just the number is kept here; the reader holds the matching issues in readIssues().
    void trigger(const CatalogReadError&) override { ++errors; }
    std::mutex mutex;
    std::vector<std::string> objects;
    std::vector<double> progresses;
    std::atomic<int> errors{0};
};

// Cancelled from the first question on, so a test using it does not depend on timing.
struct Cancelled : HasCancellation {
    bool isCancelled() const override { return true; }
};

// Gives null when the master is of another type.
std::shared_ptr<LuminarMasterDefinition> luminarMaster(const std::shared_ptr<MasterDefinition>& master) {
    return std::dynamic_pointer_cast<LuminarMasterDefinition>(master);
}

// A uuid that occurs twice takes one place, the first master winning, so the size of the map is
// the number of distinct uuids and not the length of the list.
std::map<std::string, std::shared_ptr<LuminarMasterDefinition>> byUuid(const HasMasters::Masters& masters) {
    std::map<std::string, std::shared_ptr<LuminarMasterDefinition>> map;
    for (const auto& master : masters)
        map.emplace(master->uuid(), luminarMaster(master));
    return map;
}

} // namespace

// Even images lie on the first volume and odd ones on the second. The test follows one reader
// through a full scan with progress and target reports, then through a second call that is
// answered from the kept result.
TEST(LuminarMasterScan, AThousandImagesOnTwoVolumes) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path() / "Catalog", LuminarAppVersion::luminar4);
    // One mount point stored without its leading "/", one with it.
    const std::string withoutSlash = (folder.path() / "One").string().substr(1);
    const std::string withSlash = (folder.path() / "Two").string();
    // The two mount points differ in both ends: the first lacks its leading separator, the second
    // has an extra trailing one. The paths expected below have neither a missing nor a doubled
    // separator.
    const auto first = catalog.addVolume(lf::volumeInfo(withoutSlash), "V1");
    const auto second = catalog.addVolume(lf::volumeInfo(withSlash + "/"), "V2");
    const auto firstFolder = catalog.addPath(first, "2021/Trip");
    const auto secondFolder = catalog.addPath(second, "Raw");
    catalog.db().execute("PRAGMA synchronous = OFF"); // a thousand small transactions
    const std::string upright = jpegWithOrientation(1);
    const std::string turned = jpegWithOrientation(6);
    for (int i = 0; i < 1000; ++i) {
        // Images 0, 100, … 900 are raw, ten in all. Their numbers are even, so they lie on the
        // first volume.
        const bool raw = i % 100 == 0;
        const std::string name = "IMG_" + std::to_string(i) + (raw ? ".CR2" : ".jpg");
        const auto pathId = i % 2 == 0 ? firstFolder : secondFolder;
        auto image = lf::image("G" + std::to_string(i), name, pathId);
        // Four different import dates in turn, which become four import sessions of 250 images.
        image.image.import_date_int_64 = 1'650'000'000 + i % 4;
        image.image.creation_date_int_64 = 1'500'000'000; // the EXIF date wins
        // A different capture date for each image, so a master paired with the wrong EXIF row
        // would show: G1 must get 1'600'000'001.
        image.exif.date_time_int_64 = 1'600'000'000 + i;
        catalog.addImage(image);
        // The raw images get no file. The reader is told to skip raw data on disk, and the scan
        // must still report no error for them.
        if (!raw) {
            const fs::path file =
                (i % 2 == 0 ? fs::path("/" + withoutSlash) / "2021/Trip" : fs::path(withSlash) / "Raw") /
                name;
            // Among the images with files, those with a number divisible by 3 are turned: G3 gets
            // orientation 6 and G1 stays upright. G0 is divisible too but is raw and has no file.
            writeFile(file, i % 3 == 0 ? turned : upright);
        }
    }
    const auto reader = loadedReader(catalog, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(reader);
    auto target = std::make_shared<RecordingTarget>();
    // The target has to be set before masters() is called, since it is told of the masters while
    // the scan runs.
    reader->setTarget(target);
    std::mutex progressMutex;
    std::int64_t completed = 0;
    std::int64_t total = 0;
    int reports = 0;
    // The observer overwrites the two counts at each report, so after the scan they hold the last
    // one. The lock lets reports come from different threads.
    const auto token = reader->addProgressObserver(ProgressScope::masterScanning, [&](const auto& progress) {
        std::lock_guard lock(progressMutex);
        completed = progress->completedUnitCount();
        total = progress->totalUnitCount();
        ++reports;
    });

    const auto masters = byUuid(reader->masters(CancellationRef()));
    // Stops the test here if masters are missing, as the lookups with at() below would throw.
    ASSERT_EQ(masters.size(), 1000u);
    EXPECT_EQ(target->objects.size(), 1000u);
    EXPECT_EQ(target->errors.load(), 0);
    // In a scan that reads, the progress handed over is above 0 and may reach 1. The second call
    // further down counts differently and starts at 0.
    for (const double value : target->progresses)
        EXPECT_TRUE(value > 0 && value <= 1);
    EXPECT_EQ(total, 2000); // twice the live images: each is counted when built and when read
    EXPECT_EQ(completed, total);
    // One percent of 2000 units is 20, so about a hundred reports are due; the limit leaves room
    // above that but fails if each unit were reported.
    EXPECT_LT(reports, 250); // throttled to steps above one percent

    const auto& even = *masters.at("G0");
    // The leading separator missing from the stored mount point is put back, so the path is
    // absolute.
    EXPECT_EQ(even.masterPath(), (folder.path() / "One/2021/Trip/IMG_0.CR2").string());
    EXPECT_TRUE(even.isTrulyRaw());
    const auto& odd = *masters.at("G1");
    EXPECT_EQ(odd.masterPath(), (folder.path() / "Two/Raw/IMG_1.jpg").string());
    EXPECT_FALSE(odd.isTrulyRaw());
    // 1'600'000'000 + 1 from the EXIF row, not the 1'500'000'000 of the image row.
    EXPECT_EQ(odd.captureDate(), Date::since1970(1'600'000'001));
    // The session's name carries the import date in seconds, here 1'650'000'000 + 1 % 4.
    EXPECT_EQ(odd.importSessionUuid(), "L4Import_1650000001_1");
    EXPECT_EQ(odd.fileWidth(), 6000);
    // Orientation 6 (RightTop) from the file turns the stored sides.
    const auto& turnedMaster = *masters.at("G3");
    EXPECT_EQ(turnedMaster.orientation, EXIFOrientation::RightTop);
    // The row's 6000 by 4000 becomes 4000 by 6000. G1 above, whose file is upright, keeps 6000 as
    // its width.
    EXPECT_EQ(turnedMaster.fileWidth(), 4000);
    EXPECT_EQ(turnedMaster.fileHeight(), 6000);

    const auto sessions = reader->importMasterMap();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->size(), 4u);
    // Of 1000 images, those with i % 4 equal to 0 share this date, which makes 250.
    EXPECT_EQ(sessions->at("L4Import_1650000000_1").size(), 250u);

    // The second call reads nothing and tells the target 0, 1/n, …
    target->objects.clear();
    // The lists are emptied so that what follows counts the second call alone.
    target->progresses.clear();
    EXPECT_EQ(reader->masters(CancellationRef()).size(), 1000u);
    ASSERT_EQ(target->progresses.size(), 1000u);
    EXPECT_EQ(target->progresses.front(), 0.0);
    // The progress is the master's index over the count, so the last of the thousand is told
    // 999/1000 and 1 is not reached.
    EXPECT_DOUBLE_EQ(target->progresses.back(), 999.0 / 1000.0);
    EXPECT_EQ(reader->master("G999")->uuid(), "G999");
    // A uuid the catalog does not have is left out of the result without making the call fail:
    // three asked for, two found.
    EXPECT_EQ(reader->masters(CancellationRef(), std::set<std::string>{"G1", "G2", "missing"}).size(), 2u);
}

// The rows of the table set the is_raw column against the file extension, so the result shows
// which of the two was used.
TEST(LuminarMasterScan, RawByExtensionExceptForNeo) {
    struct Case {
        LuminarAppVersion version;
        std::string name;
        bool isRaw;
        bool withExif;
        bool expected;
    };
    // For Luminar 4 and AI the extension decides, whatever its case: .CR2 and .nef are raw
    // although the column says no, .JPG is not although it says yes. For Neo the same
    // contradictions come out the other way, because there the column decides.
    const std::vector<Case> cases{
        {LuminarAppVersion::luminar4, "IMG_1.CR2", false, true, true},
        {LuminarAppVersion::luminar4, "IMG_1.JPG", true, true, false},
        {LuminarAppVersion::luminarAI, "IMG_1.nef", false, true, true},
        {LuminarAppVersion::luminarNeo, "IMG_1.CR2", false, true, false},
        {LuminarAppVersion::luminarNeo, "IMG_1.JPG", true, true, true},
        // Without an EXIF row the master keeps its starting value, also for a JPEG.
        {LuminarAppVersion::luminar4, "IMG_1.JPG", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(static_cast<int>(c.version)));
        quor::testing::TestFolder folder;
        KitCatalog kit(folder.path(), c.version);
        auto image = lf::image("A", c.name, kit.pathId);
        image.exif.is_raw_bool = c.isRaw;
        const auto id = kit.catalog.addImage(image);
        // Adding an image also writes its EXIF row, so the case without one has to delete it
        // afterwards.
        if (!c.withExif)
            kit.catalog.db().execute("DELETE FROM image_exiv_attributes WHERE _out_id_int_64 = ?", {id});
        const auto reader = loadedReader(kit.catalog);
        ASSERT_TRUE(reader);
        const auto masters = reader->masters(CancellationRef());
        ASSERT_EQ(masters.size(), 1u);
        EXPECT_EQ(masters[0]->isTrulyRaw(), c.expected);
        const auto master = luminarMaster(masters[0]);
        // The metadata pointer is null exactly when the EXIF row is missing, so code using it must
        // check it first.
        EXPECT_EQ(master->metadata != nullptr, c.withExif);
        if (!c.withExif) {
            // A master without an EXIF row still has a capture date, taken from outside that row,
            // and an upright orientation.
            EXPECT_EQ(master->captureDate(), Date::since1970(1'619'990'000));
            EXPECT_EQ(master->orientation, EXIFOrientation::TopLeft);
        }
    }
}

// Two images with opposite states: A has a current state that is not the original and no edit
// date, B has an edit date but no current state.
TEST(LuminarMasterScan, StateAndDatesOfAMaster) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4, "/Volumes/Photos/");
    auto image = lf::image("A", "a.jpg", kit.pathId);
    // An edit date of 0 means never edited and must give no date at all, not 1 January 1970. B's
    // value of 1 is the nearest one that counts as a date.
    image.user.edit_date_int_64 = 0;
    image.image.import_date_int_64 = 1'650'000'000;
    const auto a = kit.catalog.addImage(image);
    auto edited = lf::image("B", "b.jpg", kit.pathId);
    edited.user.edit_date_int_64 = 1;
    const auto b = kit.catalog.addImage(edited);
    // States whose optional texts are NULL cost no master.
    auto state = lf::state("S-A", "Edit", true);
    state.state.crop_info_wide_ch.reset();
    state.state.hash_wide_ch.reset();
    state.state.data_wide_ch.reset();
    // Set to false because a master without a current state reports true, as B does below; a true
    // here could not be told from that starting value.
    state.state.original_bool = false;
    kit.catalog.addHistoryState(a, state);
    // B has a history, but its one state is not marked as current.
    kit.catalog.addHistoryState(b, lf::state("S-B-OLD", "Old", false));
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto masters = byUuid(reader->masters(CancellationRef()));
    ASSERT_EQ(masters.size(), 2u);
    const auto& first = *masters.at("A");
    // The mount point was stored with a trailing separator, which must not be doubled in the path.
    EXPECT_EQ(first.masterPath(), "/Volumes/Photos/2021/Trip/a.jpg");
    EXPECT_EQ(first.currentStateUuid, "S-A");
    EXPECT_FALSE(first.currentStateIsOriginal);
    EXPECT_FALSE(first.lastEditedDate);
    EXPECT_EQ(first.fileSize, 24'000'000u);
    const auto& second = *masters.at("B");
    EXPECT_FALSE(second.currentStateUuid);
    EXPECT_TRUE(second.currentStateIsOriginal);
    EXPECT_EQ(second.lastEditedDate, Date::since1970(1));
    // The history is looked up by the image's row id, not its guid, and also lists states that are
    // not current.
    EXPECT_EQ(reader->historyStateGuids(b), std::vector<std::string>{"S-B-OLD"});
    // Both masters count with their 24'000'000 bytes.
    EXPECT_EQ(reader->masterFilesSize(), (FilesSize{48'000'000, 0, false}));
}

// The same reader is used after the cancelled call, to show that the cancellation leaves no trace
// in it and a later scan can still complete.
TEST(LuminarMasterScan, ACancelledScanKeepsNothing) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    for (int i = 0; i < 20; ++i)
        kit.add("G" + std::to_string(i), std::to_string(i) + ".jpg");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->masters(std::make_shared<Cancelled>()).empty());
    // Both maps are null and not merely empty, which is how a caller can tell "not scanned" from
    // "no images".
    EXPECT_FALSE(reader->masterMap());
    EXPECT_FALSE(reader->importMasterMap());
    EXPECT_EQ(reader->masters(CancellationRef()).size(), 20u);
    EXPECT_TRUE(reader->masterMap());
}

// The table is rebuilt without a column the scan needs. Loading the reader still succeeds, so the
// failure comes during masters().
TEST(LuminarMasterScan, AFailedReadKeepsNothing) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    kit.add("A", "a.jpg");
    lf::TableVariant withoutTrash;
    withoutTrash.omitted = {"trash_bool"};
    lf::recreateTable(kit.catalog.db(), luminar_columns::image_user_attributes, withoutTrash);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->masters(CancellationRef()).empty());
    EXPECT_FALSE(reader->masterMap());
    // Looking up a single master gives null after the failure, although A was added to the
    // catalog.
    EXPECT_FALSE(reader->master("A"));
}

// One catalog holds sound images and many kinds of broken rows. A broken row costs its own image
// and one report, and the images around it must still come through.
TEST(LuminarMasterScan, RowsThatCannotBeMastersAreSkippedAndReported) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    kit.add("GOOD", "good.jpg");
    const auto nullGuid = kit.add("NULL-GUID", "n.jpg");
    // The guid is set to NULL afterwards by a statement, since the fixture is given a text for it.
    kit.catalog.db().execute("UPDATE images SET guid_wide_ch = NULL WHERE _id_int_64 = ?", {nullGuid});
    // None of these is a plain file name: separators, an embedded zero byte, an empty text and the
    // two dot names. Joined to a folder, some of them would lead to another place. The explicit
    // length keeps the zero byte in the string.
    for (const std::string& name :
         std::vector<std::string>{"../x", "a/b", std::string("nu\0l", 4), "", "..", "."}) {
        // The next row id makes each guid unique, so that the six rows stay six separate images.
        const auto id = kit.add("BAD-" + std::to_string(kit.catalog.nextId("images")), "placeholder.jpg");
        kit.catalog.db().execute("UPDATE images SET path_wide_ch = ? WHERE _id_int_64 = ?", {name, id});
    }
    const auto badExif = kit.add("BAD-EXIF", "e.jpg");
    // SQLite keeps a text that is no number as text even in a numeric column, so the value is
    // stored and fails when it is read as a number.
    kit.catalog.db().execute("UPDATE image_exiv_attributes SET iso_speed = 'abc' WHERE _out_id_int_64 = ?",
                             {badExif});
    // The scan leaves the state's texts unread, but a required column of the state still decides.
    const auto badState = kit.add("BAD-STATE", "s.jpg");
    const auto badStateRow = kit.catalog.addHistoryState(badState, lf::state("S-BAD"));
    kit.catalog.db().execute(
        "UPDATE img_history_states SET image_orientation_int_64 = 'abc' WHERE _id_int_64 = ?", {badStateRow});
    const auto blobState = kit.add("BLOB-STATE", "b.jpg");
    const auto blobStateRow = kit.catalog.addHistoryState(blobState, lf::state("S-BLOB"));
    // Values of the wrong type in two of the texts the scan does not read, so the image stays a
    // master with its current state.
    kit.catalog.db().execute("UPDATE img_history_states SET data_wide_ch = X'00FF', hash_wide_ch = 12 "
                             "WHERE _id_int_64 = ?",
                             {blobStateRow});
    // Added without a folder id, so there is no folder to build its path from.
    kit.catalog.addImage(lf::image("NO-FOLDER", "f.jpg"));
    // The folder row exists but names a volume that does not. LuminarMetadataValuesHelper gives
    // such a folder a path below "/", whereas the scan skips the image and reports it.
    const auto orphanPath = kit.catalog.addPath(999, "nowhere");
    kit.catalog.addImage(lf::image("NO-VOLUME", "v.jpg", orphanPath));
    // An image linked to a second folder is read once.
    const auto twice = kit.add("TWICE", "t.jpg");
    kit.catalog.db().insert(LuminarPathsImages{kit.pathId, twice});
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    auto target = std::make_shared<RecordingTarget>();
    reader->setTarget(target);
    const auto masters = byUuid(reader->masters(CancellationRef()));
    // GOOD, BLOB-STATE and TWICE remain.
    EXPECT_EQ(masters.size(), 3u);
    EXPECT_TRUE(masters.count("GOOD"));
    EXPECT_TRUE(masters.count("TWICE"));
    ASSERT_TRUE(masters.count("BLOB-STATE"));
    EXPECT_EQ(masters.at("BLOB-STATE")->currentStateUuid, "S-BLOB");
    // One NULL guid, six bad names, the bad EXIF row, the bad state, the missing folder and the
    // missing volume: 1 + 6 + 1 + 1 + 1 + 1 = 11.
    EXPECT_EQ(target->errors.load(), 11);
    EXPECT_EQ(reader->readIssues().size(), 11u);
}

// Images linked to a second folder are read once however many the scan meets, in a full scan and in
// a filtered one (which does not know their number beforehand), an empty guid among them.
TEST(LuminarMasterScan, ImagesLinkedTwiceAreReadOnce) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    std::set<std::string> guids;
    kit.catalog.db().execute("PRAGMA synchronous = OFF"); // three hundred small transactions
    for (int i = 0; i < 300; ++i) {
        // Image 0 has the empty guid and, as 0 is divisible by 3, is also one of those linked
        // twice.
        const std::string guid = i == 0 ? std::string() : "G" + std::to_string(i);
        const auto id = kit.add(guid, "IMG_" + std::to_string(i) + ".jpg");
        // Adds a second link for 100 of the 300 images, so there are 400 links to go through for
        // 300 masters.
        if (i % 3 == 0)
            kit.catalog.db().insert(LuminarPathsImages{kit.pathId, id});
        guids.insert(guid);
    }
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    // The filtered pass has to come first: a full scan is kept by the reader, a filtered one is
    // not.
    for (const bool filtered : {true, false}) {
        SCOPED_TRACE(filtered ? "filtered" : "full");
        const auto masters =
            filtered ? reader->masters(CancellationRef(), guids) : reader->masters(CancellationRef());
        // The length of the list shows duplicates, which the set built below would hide; the set
        // in turn shows that the right guids came back.
        EXPECT_EQ(masters.size(), 300u);
        std::set<std::string> read;
        for (const auto& master : masters)
            read.insert(master->uuid());
        EXPECT_EQ(read, guids);
    }
    ASSERT_TRUE(reader->masterMap());
    EXPECT_EQ(reader->masterMap()->size(), 300u);
    // The empty guid is a key like the others and finds its master; it does not mean "none".
    ASSERT_TRUE(reader->master(""));
    EXPECT_EQ(reader->master("")->uuid(), "");
    EXPECT_EQ(reader->master("G299")->uuid(), "G299");
    EXPECT_FALSE(reader->master("G300"));
    // "G" begins 299 of the guids, but a lookup compares whole guids.
    EXPECT_FALSE(reader->master("G"));
}

// Different import dates put A and B into different sessions, so the session map shows which of
// them the filtered scan has read.
TEST(LuminarMasterScan, AFilteredScanIsNotKept) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    auto a = lf::image("A", "a.jpg", kit.pathId);
    a.image.import_date_int_64 = 1;
    kit.catalog.addImage(a);
    auto b = lf::image("B", "b.jpg", kit.pathId);
    b.image.import_date_int_64 = 2;
    kit.catalog.addImage(b);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->masters(CancellationRef(), std::set<std::string>{"B"}).size(), 1u);
    EXPECT_FALSE(reader->masterMap());
    // Unlike the master map, the session map exists after a filtered scan, but it covers the
    // images of that scan: B is there under its date 2, and A's session is absent.
    EXPECT_EQ(reader->importMasterMap(),
              (std::map<std::string, std::vector<std::string>>{{"L4Import_2_1", {"B"}}}));
}

// Runs the checks shared by the catalog readers on a Neo catalog of twelve images in three import
// sessions of four.
TEST(LuminarMasterScan, TheReaderConforms) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarNeo);
    for (int i = 0; i < 12; ++i) {
        auto image = lf::image("G" + std::to_string(i), std::to_string(i) + ".jpg", kit.pathId);
        image.image.import_date_int_64 = 1'650'000'000 + i % 3;
        kit.catalog.addImage(image);
    }
    // The fixture's own connection is closed before the checks open the catalog through readers.
    kit.catalog.close();
    quor::testing::ReaderConformance conformance;
    // Each call builds and loads a new reader, so the checks can start from a fresh one. A reader
    // that could not be made is passed on as null.
    conformance.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = makeReader(kit.catalog.catalogPath());
        if (reader)
            reader->Load();
        return reader;
    };
    // The masters' files are not on this machine.
    for (int i = 0; i < 12; ++i)
        conformance.expectedOffline.insert("G" + std::to_string(i));
    // The summary's version count is the versions the reader lists.
    EXPECT_EQ(quor::testing::checkReaderConformance(conformance), std::vector<std::string>{});
}

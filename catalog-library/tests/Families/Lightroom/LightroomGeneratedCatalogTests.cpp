// The Lightroom Classic reader on small catalogs built from our own DDL: the rules of each kind of
// object (keywords, change tags, summary, masters, versions, progress), and the copy rule on a
// catalog with a WAL, a hot journal or a lock file beside it.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Cancellation/HasCancellation.h"
#include "core/Utils/Extensions/DateOperations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using namespace lightroom_test;

// A catalog of our DDL with one root folder (/photos/) and one folder (2020/) below it.
class GeneratedCatalog {
public:
    // Order matters: createCatalog must make the tables before the inserts can run. It also leaves
    // rows of its own that no insert here shows, such as the Adobe_DBVersion variable and the root
    // keyword, and tests below update them. Root folder 1 and folder 2 are taken, so a test that
    // adds its own goes on from 3.
    explicit GeneratedCatalog(const fs::path& folder, const std::string& name = "Generated.lrcat")
        : path(folder / name) {
        createCatalog(path);
        db = std::make_unique<Database>(path);
        db->execute("INSERT INTO AgLibraryRootFolder (id_local, id_global, absolutePath, name, "
                    "relativePathFromCatalog) VALUES (1, 'R1', '/photos/', 'photos', '../photos/')");
        db->execute("INSERT INTO AgLibraryFolder (id_local, id_global, pathFromRoot, rootFolder) "
                    "VALUES (2, 'F2', '2020/', 1)");
    }

    // An image row with its file (baseName = uuid) and additional metadata; a virtual copy when
    // `masterImage` is set (it shares its master's file).
    void image(std::int64_t id, const std::string& uuid, const std::string& format = "JPG",
               std::optional<std::int64_t> masterImage = std::nullopt, bool isRaw = false) {
        // A master's file id is its image id plus 1000, so image 1 has file 1001. A copy adds no
        // file row: copy 2 of master 1 gets rootFile 1001 as well. The extension is jpg whatever
        // the format, so a raw master is known by its format or flag, not by its file name.
        if (!masterImage)
            db->execute("INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder) VALUES "
                        "(?, ?, ?, 'jpg', 2)",
                        {id + 1000, "FILE-" + uuid, uuid});
        // These defaults are what later expectations start from: 6000 x 4000 in orientation AB,
        // and a capture time without zone. For a master, masterImage is empty and is stored as
        // NULL.
        db->execute(
            "INSERT INTO Adobe_images (id_local, id_global, fileFormat, masterImage, rootFile, "
            "fileWidth, fileHeight, orientation, captureTime) VALUES (?, ?, ?, ?, ?, 6000, 4000, 'AB', "
            "'2020-06-01T10:00:00')",
            {id, uuid, format, masterImage, masterImage ? *masterImage + 1000 : id + 1000});
        // The raw flag is set apart from the format text, so a test can let the two disagree or
        // delete this row and leave the format as the only hint.
        db->execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile) VALUES (?, ?, ?)",
                    {"AM-" + uuid, id, isRaw ? 1 : 0});
    }

    // Needs the connection to be open, as image() does: both go through db, which is null after
    // close().
    void execute(const std::string& sql, const StatementArguments& arguments = {}) {
        db->execute(sql, arguments);
    }
    // Ends the fixture's own connection, so the reader meets a database nobody else holds. Rows
    // must go in before this call.
    void close() { db.reset(); }

    // Works from the path alone, so it can follow close() and can be called again for a second,
    // independent reader. Null stands for both failures, no reader made and Load refused, which is
    // why callers assert the result first.
    std::shared_ptr<LightroomCatalogHelper> load(const CatalogHelperConfiguration& configuration = {}) {
        auto reader = makeReader(path, configuration);
        if (!reader || !reader->Load())
            return nullptr;
        return reader;
    }

    fs::path path;
    std::unique_ptr<Database> db;
};

// Hears what a master read reports. A master adds one entry to masters and one to progresses, so
// equal indexes belong together; an error adds only its code and moves neither list.
class RecordingTarget : public MasterTrigger {
public:
    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override {
        masters.push_back(object->uuid());
        progresses.push_back(progress);
    }
    void trigger(const CatalogReadError& error) override { errors.push_back(error.code()); }

    std::vector<std::string> masters;
    std::vector<double> progresses;
    std::vector<CatalogReadError::Code> errors;
};

// Cancels at a fixed point in a read without threads or timing. CancelAfter(2) answers false,
// false, then true, and stays cancelled because the count keeps falling.
class CancelAfter : public HasCancellation {
public:
    explicit CancelAfter(int checks) : _left(checks) {}
    bool isCancelled() const override { return --_left < 0; }

private:
    // Mutable because isCancelled() is const and yet has to count its own calls.
    mutable int _left;
};

// Binary mode keeps the bytes as stored. A file that can't be opened gives an empty string, which
// then fails at the first replaceOnce().
std::string readTextFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Changes the first match only. The assertion catches a data file that no longer holds the
// expected text; without it the test would go on with unchanged settings. ASSERT_NE needs a void
// function and leaves only this helper, not the calling test.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Null both for an unknown uuid and for a version of another type, since the cast of a null
// pointer is null.
std::shared_ptr<LightroomVersionDefinition> lightroomVersion(LightroomCatalogHelper& reader,
                                                             const std::string& uuid) {
    return std::dynamic_pointer_cast<LightroomVersionDefinition>(reader.version(uuid));
}

// A WAL whose rows are not yet in the database file, a hot journal, Lightroom's lock file: each is
// read from a private copy (the WAL's rows included) and leaves every source file as it was.
TEST(LightroomGeneratedCatalog, CompanionFilesMakeTheReaderWorkOnACopy) {
    // The three names are suffixes to the catalog's full file name: Busy.lrcat-wal,
    // Busy.lrcat-journal and Busy.lrcat.lock. Each round has a folder of its own, so one companion
    // can't affect the next.
    for (const std::string companion : {"-wal", "-journal", ".lock"}) {
        SCOPED_TRACE(companion);
        TestFolder folder;
        GeneratedCatalog catalog(folder.path(), "Busy.lrcat");
        catalog.image(1, "A");
        std::unique_ptr<Database> writer;
        if (companion == "-wal") {
            catalog.close();
            // This connection has to outlive the reader. SQLite moves the WAL into the database
            // and deletes it when the last connection closes, and then there would be no companion
            // left to test.
            writer = std::make_unique<Database>(catalog.path);
            writer->execute("PRAGMA journal_mode=WAL");
            // Turns off automatic checkpoints, so the row inserted next stays in the WAL and the
            // database file doesn't contain it.
            writer->execute("PRAGMA wal_autocheckpoint=0");
            writer->execute("INSERT INTO Adobe_images (id_local, id_global, fileFormat, rootFile) VALUES "
                            "(2, 'ONLY-IN-WAL', 'JPG', 1001)");
            // Checks the setup itself: without a WAL file on disk the rest of this round would
            // prove nothing.
            ASSERT_TRUE(fs::exists(folder.path() / "Busy.lrcat-wal"));
        } else {
            catalog.close();
            // The stream is a temporary, closed at the end of this statement, so its content is on
            // disk before the snapshot is taken.
            std::ofstream(folder.path() / ("Busy.lrcat" + companion)) << "held";
        }
        // Taken after the companion exists and before the reader starts, so a difference later on
        // can only come from reading.
        const auto before = snapshotFolder(folder.path());
        const auto timesBefore = modificationTimes(folder.path());
        {
            // The inner scope destroys the reader before the folder is compared, so whatever it
            // does while closing is checked too.
            auto reader = makeReader(catalog.path);
            ASSERT_TRUE(reader && reader->Load());
            EXPECT_FALSE(reader->isReadingInPlace());
            // With the WAL the reader must see A and ONLY-IN-WAL. A copy of the database file
            // alone would give 1 here.
            EXPECT_EQ(reader->versionIds().size(), companion == "-wal" ? 2u : 1u);
        }
        EXPECT_EQ(snapshotFolder(folder.path()), before);
        EXPECT_EQ(modificationTimes(folder.path()), timesBefore);
    }
}

// Keyword 1 is the nameless root that createCatalog made. Of the six added here, 2, 3, 4, 5 and 7
// are kept, which gives the count of 5.
TEST(LightroomGeneratedCatalog, KeywordTreeWithTopLevelKeywordsPersonsAndReferences) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(10, "V");
    catalog.execute(
        "INSERT INTO AgLibraryKeyword (id_local, id_global, name, lc_name, parent, keywordType) VALUES "
        "(2, 'K2', 'Places', 'places', 1, NULL), (3, 'K3', 'Paris', 'paris', 2, NULL), "
        "(4, 'K4', 'Ann', 'ann', 1, 'person'), (5, 'K5', 'Bob', 'bob', 1, 'Person'), "
        "(6, 'K6', NULL, NULL, 1, NULL), (7, 'K7', 'Child of nameless', NULL, 6, NULL)");
    // The last pair names image 11, which has no row. The keywords of V must come from the links
    // of image 10 alone.
    catalog.execute(
        "INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (10, 3), (10, 6), (10, 4), (11, 3)");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto& manager = *reader->keywordManager();
    EXPECT_EQ(manager.count(), 5u); // the nameless root and keyword 6 are left out
    const auto places = manager.keyword(std::int64_t{2});
    ASSERT_TRUE(places);
    // Places hangs below the root, and as the root is left out, its child shows no parent instead
    // of id 1.
    EXPECT_EQ(places->parent(), std::nullopt);
    // Only its child Paris is linked to an image. Being above a used keyword doesn't make a
    // keyword referenced.
    EXPECT_FALSE(places->isReferenced());
    EXPECT_EQ(places->searchName(), "places");
    const auto paris = manager.keyword(std::int64_t{3});
    ASSERT_TRUE(paris);
    EXPECT_EQ(paris->parent(), 2);
    EXPECT_TRUE(paris->isReferenced());
    EXPECT_EQ(manager.keyword(std::int64_t{4})->type(), CatalogKeywordType::person);
    // The type text is compared with its case: 'person' is a type, 'Person' is none, and the
    // keyword itself stays.
    EXPECT_EQ(manager.keyword(std::int64_t{5})->type(), std::nullopt);
    // The child of a left-out keyword is kept and still gives the stored id 6, though the count
    // shows that no keyword 6 was kept. Code that walks up the tree has to expect such a gap.
    EXPECT_EQ(manager.keyword(std::int64_t{7})->parent(), 6);

    const auto version = lightroomVersion(*reader, "V");
    ASSERT_TRUE(version);
    const auto keywords = reader->keywords(*version);
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 2u); // 6 has no keyword
    EXPECT_EQ((*keywords)[0].uuid(), "K3");
    EXPECT_EQ((*keywords)[1].uuid(), "K4");
}

// With its parent set to 99, the old root is no root any more, and K2 below it leads nowhere. The
// catalog still loads; only the keyword list comes out empty.
TEST(LightroomGeneratedCatalog, KeywordsWithoutARootAreACorruptedTree) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.execute("UPDATE AgLibraryKeyword SET parent = 99");
    catalog.execute(
        "INSERT INTO AgLibraryKeyword (id_local, id_global, name, parent) VALUES (2, 'K2', 'A', 1)");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->keywordManager()->count(), 0u);
}

TEST(LightroomGeneratedCatalog, ChangeTagDigestsTheVirtualCopiesInUuidOrder) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "M");
    // B gets the lower id and is inserted first, so neither id order nor insertion order gives the
    // expected "AB"; only sorting by uuid does.
    catalog.image(2, "B", "JPG", 1);
    catalog.image(3, "A", "JPG", 1);
    catalog.image(4, "LONE");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto& tags = reader->masterVersionChangeTags();
    // The map is keyed by the master's id_local, here 1. LONE has no virtual copy and so no entry,
    // which also leaves its master without a change tag.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.at(1), lightroom_reader::md5Hex("AB"));
    const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("M"));
    ASSERT_TRUE(master && master->changeTag);
    // The first 8 bytes of the digest: the same in every run.
    const std::string hex = lightroom_reader::md5Hex("AB").substr(0, 16);
    // Sixteen hex digits are 64 bits, read with the first digit as the highest. The cast compares
    // the plain bits, so a digest whose top bit is set matches too.
    EXPECT_EQ(static_cast<std::uint64_t>(*master->changeTag), std::stoull(hex, nullptr, 16));
    EXPECT_FALSE(std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("LONE"))->changeTag);
}

// The ids run on through the groups: 1 to 10 raw, 11 to 14 JPG, 15 to 17 copies of image 1, 18 and
// 19 videos, 20 the odd format. The expected numbers follow from these groups.
TEST(LightroomGeneratedCatalog, SummaryCountsFormatsCopiesAndVideos) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    std::int64_t id = 1;
    for (int i = 0; i < 10; ++i, ++id)
        catalog.image(id, "RAW" + std::to_string(id), "RAW", std::nullopt, true);
    for (int i = 0; i < 4; ++i, ++id)
        catalog.image(id, "JPG" + std::to_string(id), "JPG");
    // The copies share file 1001 and raise the version count but not the raw master count.
    for (int i = 0; i < 3; ++i, ++id)
        catalog.image(id, "COPY" + std::to_string(id), "RAW", 1, true);
    for (int i = 0; i < 2; ++i, ++id)
        catalog.image(id, "VID" + std::to_string(id), "VIDEO");
    // The raw flag stays false here, so the eleventh raw master can only come from the format
    // text.
    catalog.image(id++, "ODD", "XYZRAWXYZ");
    catalog.execute(
        "INSERT INTO Adobe_variablesTable (id_global, name, value) VALUES ('V3', 'ozAutoSyncEnabled', 1)");
    // Two asset rows, for images 1 and 2, are what mastersToDownload counts below.
    catalog.execute("INSERT INTO AgLibraryImageOzAssetIds (image, ozAssetId) VALUES (1, 'x'), (2, 'y')");
    // Both collections have the same kind; only systemOnly tells them apart, and the one marked 1
    // isn't counted as an album.
    catalog.execute(
        "INSERT INTO AgLibraryCollection (name, creationId, systemOnly) VALUES "
        "('A', 'com.adobe.ag.library.collection', 0), ('Quick', 'com.adobe.ag.library.collection', 1)");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(info.photoCount && info.videoCount);
    EXPECT_EQ(info.photoCount->rawMasterCount, 11); // "XYZRAWXYZ" contains RAW
    EXPECT_EQ(info.photoCount->jpegMasterCount, 4);
    // 10 raw, 4 JPG, 3 copies and 1 odd make 18. The two videos are counted on their own and are
    // not part of it.
    EXPECT_EQ(info.photoCount->versionCount, 18);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 2);
    EXPECT_EQ(info.videoCount->versionCount, 2);
    EXPECT_EQ(info.albumCount, 1);
    EXPECT_EQ(info.appVersion->description(), "12.0.11");
    EXPECT_TRUE(info.hasActiveCloudSynchronization);
    ASSERT_TRUE(info.cloudUsage);
    EXPECT_TRUE(info.cloudUsage->isActive);
    EXPECT_EQ(info.cloudUsage->mastersToDownload, 2);
    EXPECT_TRUE(reader->isCloudSyncEnabled());
    const auto signature = reader->signature();
    // Masters without copies and videos: 10 + 4 + 1 = 15.
    EXPECT_EQ(signature->masterCount(), 15);
    EXPECT_EQ(signature->videoCount(), 2);
    // The capture time without zone is local wall-clock time.
    const auto noon = lightroom_reader::parseDateText("2020-06-01T10:00:00");
    // parseDateText reads a text without zone as if it were UTC, so the machine's own offset has
    // to be taken out again. At UTC+2, 10:00 on the wall clock is 08:00 UTC. With a fixed number
    // the test would pass in one time zone only.
    EXPECT_EQ(info.startDate, removingLocalTimeZoneOffset(noon->date));
}

// The values are pieces of SQL: '1' keeps its quotes and goes in as a text literal, 0 as a number.
// A text that merely looks like 1 must not switch the sync on.
TEST(LightroomGeneratedCatalog, CloudSyncIsOnlyANonZeroNumber) {
    for (const std::string value : {"'1'", "0", "NULL"}) {
        SCOPED_TRACE(value);
        TestFolder folder;
        GeneratedCatalog catalog(folder.path());
        // NULL here means that no row is written at all, the case of a catalog without this
        // variable.
        if (value != "NULL")
            catalog.execute("INSERT INTO Adobe_variablesTable (id_global, name, value) VALUES ('V3', "
                            "'ozAutoSyncEnabled', " +
                            value + ")");
        catalog.close();
        const auto reader = catalog.load();
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->getInfo().hasActiveCloudSynchronization);
        EXPECT_FALSE(reader->getInfo().cloudUsage);
    }
}

// The image has no file row, so the size can't be measured and must come from format, bit depth
// and pixels. At 100 megapixels, 35 for JPG means 0.35 megabytes per megapixel, 1.5 for 16-bit RAW
// and 2 for 16-bit DNG and TIFF. PNG gives the same at 8 and 16 bits; PSD and VIDEO add nothing.
TEST(LightroomGeneratedCatalog, SizeEstimateByFormatAndBitDepth) {
    struct Case {
        const char* format;
        int bitDepth;
        // Counted in units of 1048576 bytes, as the comparison below multiplies it.
        std::uint64_t megabytes;
    };
    // 10000 x 10000 pixels: 100 megapixels per group.
    const Case cases[] = {{"PNG", 8, 50},   {"PNG", 16, 50},   {"RAW", 16, 150}, {"JPG", 8, 35},
                          {"DNG", 16, 200}, {"TIFF", 16, 200}, {"PSD", 8, 0},    {"VIDEO", 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TestFolder folder;
        GeneratedCatalog catalog(folder.path());
        catalog.execute(
            "INSERT INTO Adobe_images (id_global, fileFormat, bitDepth, fileWidth, fileHeight) VALUES "
            "('I', ?, ?, 10000, 10000)",
            {std::string(c.format), c.bitDepth});
        catalog.close();
        const auto reader = catalog.load();
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->mastersSize().first, c.megabytes * 1048576u);
    }
}

TEST(LightroomGeneratedCatalog, ApplicationVersionOfTheDatabaseVersion) {
    struct Case {
        std::string text;
        std::optional<std::string> version;
    };
    // "0700005" reads as 07, 00 and 005, hence 7.0.5. The two-digit text "12" is accepted and
    // gives 12 for all three parts. "ab00001" and "-100001" have the full seven characters, so it
    // is their content and not their length that rules them out.
    const Case cases[] = {{"0700005", "7.0.5"}, {"0500006", "5.0.6"},      {"12", "12.12.12"},
                          {"", std::nullopt},   {"ab00001", std::nullopt}, {"-100001", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto version = LightroomCatalogHelper::appVersion(c.text);
        // Turns the version into its text only if there is one, so "no version" compares equal to
        // the empty expectation and nothing is dereferenced by mistake.
        EXPECT_EQ(version ? std::optional(version->description()) : std::nullopt, c.version);
    }
}

// The value is written without quotes and so as a number. The reader accepts only text here: both
// the database version and the application version derived from it are missing, but the catalog
// still loads.
TEST(LightroomGeneratedCatalog, DatabaseVersionStoredAsANumberGivesNoVersion) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.execute("UPDATE Adobe_variablesTable SET value = 1200011 WHERE name = 'Adobe_DBVersion'");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->getInfo().databaseVersion);
    EXPECT_FALSE(reader->getInfo().appVersion);
}

TEST(LightroomReaderDates, CatalogDateTexts) {
    struct Case {
        const char* text;
        // For a text without zone this is the value as if it were UTC; the caller decides by
        // hasZone whether to apply a local offset.
        std::optional<double> seconds1970; // nothing: not a date
        bool hasZone;
    };
    // All accepted rows are variations of one moment. The offset +02:00 takes off 7200 seconds,
    // missing seconds count as 0, and a date alone means midnight. A fraction is cut after three
    // digits, so .1239 gives .123 and not .124. February 30 is refused instead of rolling over
    // into March, and letters after a complete date spoil the whole text.
    const Case cases[] = {
        {"2019-08-10T14:32:10", 1565447530, false},
        {"2019-08-10 14:32:10", 1565447530, false},
        {"2019-08-10T14:32:10+02:00", 1565440330, true},
        {"2019-08-10T14:32:10Z", 1565447530, true},
        {"2019-08-10T14:32:10.5", 1565447530.5, false},
        {"2019-08-10T14:32:10.1239", 1565447530.123, false},
        {"2019-08-10T14:32", 1565447520, false},
        {"2019-08-10", 1565395200, false},
        {"14:32:10", std::nullopt, false},
        {"2019-8-10", std::nullopt, false},
        {"2019-08-10T14:32:10abc", std::nullopt, false},
        {"2019-02-30", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = lightroom_reader::parseDateText(c.text);
        // Fatal on purpose: after it, the parsed date and the expected seconds are either both
        // present or both missing, which the lines below rely on.
        ASSERT_EQ(parsed.has_value(), c.seconds1970.has_value());
        if (!parsed)
            continue;
        // Doubles of this size lie about 0.0000002 apart, so an exact comparison of fractions
        // would be brittle. The tolerance still tells .123 from .1239.
        EXPECT_NEAR(parsed->date.timeIntervalSince1970(), *c.seconds1970, 1e-6);
        EXPECT_EQ(parsed->hasZone, c.hasZone);
    }
}

TEST(LightroomReaderPaths, JoinsStoredPartsWithOneSlash) {
    using lightroom_reader::joinPath;
    // The stored parts end in a slash or not, as the catalog's columns do. The joins must neither
    // double a slash nor lose one, and the extension is added with its dot.
    EXPECT_EQ(
        lightroom_reader::withExtension(joinPath(joinPath("/Volumes/Photos/", "2019/Trip/"), "IMG_1"), "CR2"),
        "/Volumes/Photos/2019/Trip/IMG_1.CR2");
    // Runs of slashes at the joint shrink to one, and slashes at the end are dropped, also when
    // the second part is empty.
    EXPECT_EQ(joinPath("/a//", "//b/"), "/a/b");
    EXPECT_EQ(joinPath("/a/", ""), "/a");
    // The root is the exception to dropping the end slash: cut down to nothing, it would turn "/b"
    // into a relative path.
    EXPECT_EQ(joinPath("/", "b"), "/b");
    EXPECT_TRUE(lightroom_reader::pathIsInside("/Volumes/Photos/a.jpg", "/Volumes/Photos/"));
    // Whole folder names are compared, not just leading characters: "/Volumes/Photos2" starts with
    // "/Volumes/Photos" but isn't inside it. The folder may be given with or without its end
    // slash.
    EXPECT_FALSE(lightroom_reader::pathIsInside("/Volumes/Photos2/a.jpg", "/Volumes/Photos"));
    // A Windows root is offline here, never a path below the working folder.
    EXPECT_FALSE(lightroom_reader::localPath("C:/Photos/a.jpg"));
    EXPECT_EQ(lightroom_reader::localPath("/photos/a.jpg"), fs::path("/photos/a.jpg"));
}

TEST(LightroomGeneratedCatalog, MasterGeometryFormatsAndDates) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "TURNED");
    // BC is a turn of 90 degrees, so the stored 6000 x 4000 must be reported as 4000 x 6000. The
    // original capture time is from 2019 and the one image() wrote from 2020, which shows which of
    // them is used.
    catalog.execute(
        "UPDATE Adobe_images SET orientation = 'BC', originalCaptureTime = '2019-08-10T14:32:10Z', "
        "touchTime = 600000000.5 WHERE id_local = 1");
    catalog.image(2, "ODD", "TIFF");
    // An unknown orientation code leaves orientation and rotation empty and the size unturned. A
    // touch time of 0 means no edit date, not the reference date itself.
    catalog.execute("UPDATE Adobe_images SET orientation = 'XY', touchTime = 0 WHERE id_local = 2");
    catalog.image(3, "NULLORIENT", "WEBP");
    // A missing orientation is not treated like an unknown one: NULL falls back to AB, while XY
    // above gives nothing.
    catalog.execute("UPDATE Adobe_images SET orientation = NULL, rating = 4 WHERE id_local = 3");
    // A raw file without an Adobe_AdditionalMetadata row: its format says it is raw.
    catalog.image(4, "NOAMD", "RAW");
    // image() always writes this row, so it has to be removed to get the case.
    catalog.execute("DELETE FROM Adobe_AdditionalMetadata WHERE image = 4");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto get = [&](const std::string& uuid) {
        return std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master(uuid));
    };
    const auto turned = get("TURNED");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 4000.0);
    EXPECT_EQ(turned->pixelHeight(), 6000.0);
    EXPECT_EQ(turned->rotation(), 90);
    EXPECT_EQ(turned->captureDate()->timeIntervalSince1970(), 1565447530); // the original time wins
    EXPECT_EQ(turned->lastEditedDate, Date::sinceReferenceDate(600000000.5));
    // The two paths share folder and file name but start from different columns of the root
    // folder: absolutePath here, relativePathFromCatalog for imagePath.
    EXPECT_EQ(turned->masterPath(), "/photos/2020/TURNED.jpg");
    EXPECT_EQ(turned->imagePath, "../photos/2020/TURNED.jpg");
    const auto odd = get("ODD");
    EXPECT_FALSE(odd->orientation);
    EXPECT_FALSE(odd->rotation());
    EXPECT_EQ(odd->pixelWidth(), 6000.0);
    EXPECT_EQ(odd->imageType(), ImageType::TIFF);
    EXPECT_FALSE(odd->lastEditedDate);
    const auto plain = get("NULLORIENT");
    EXPECT_EQ(plain->orientation, LRImageOrientation::AB);
    EXPECT_EQ(plain->imageType(), ImageType::Unknown);
    EXPECT_EQ(plain->metadata->rating(), 4);
    const auto noAdditional = get("NOAMD");
    ASSERT_TRUE(noAdditional);
    EXPECT_TRUE(noAdditional->isTrulyRaw());
    EXPECT_TRUE(lightroomVersion(*reader, "NOAMD")->hasRawMaster());
}

TEST(LightroomGeneratedCatalog, MasterFilesAreMeasuredOnlyWhenTheyAreRegularFiles) {
    TestFolder folder;
    const fs::path photos = folder.path() / "photos";
    fs::create_directories(photos / "2020");
    std::ofstream(photos / "2020" / "HERE.jpg") << "12345";
    // A named pipe exists under a normal file name, yet opening one to read can block until
    // somebody writes. The reader has to look at the kind of file first; if it didn't, this test
    // could hang instead of failing.
    ASSERT_EQ(::mkfifo((photos / "2020" / "PIPE.jpg").c_str(), 0600), 0);
    GeneratedCatalog catalog(folder.path());
    // Points the root at the test's own folder, keeping the end slash that stored roots have, so
    // HERE and PIPE are found on disk.
    catalog.execute("UPDATE AgLibraryRootFolder SET absolutePath = ?", {photos.string() + "/"});
    // A second root with a Windows path. Its folder has an empty pathFromRoot, so files lie
    // directly below the root.
    catalog.execute(
        "INSERT INTO AgLibraryRootFolder (id_local, id_global, absolutePath) VALUES (3, 'R3', 'C:/Photos/')");
    catalog.execute("INSERT INTO AgLibraryFolder (id_local, id_global, pathFromRoot, rootFolder) VALUES (4, "
                    "'F4', '', 3)");
    catalog.image(1, "HERE");
    catalog.image(2, "PIPE");
    catalog.image(3, "WINDOWS");
    // image() puts files into folder 2, so this one is moved to the Windows root afterwards.
    catalog.execute("UPDATE AgLibraryFile SET folder = 4 WHERE baseName = 'WINDOWS'");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto get = [&](const std::string& uuid) {
        return std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master(uuid));
    };
    // The five bytes written above. The other two have a master as well, just no size.
    EXPECT_EQ(get("HERE")->fileSize, 5u);
    EXPECT_FALSE(get("PIPE")->fileSize);
    EXPECT_FALSE(get("PIPE")->masterIOProperties());
    EXPECT_EQ(get("WINDOWS")->masterPath(), "C:/Photos/WINDOWS.jpg");
    EXPECT_FALSE(get("WINDOWS")->fileSize);
}

TEST(LightroomGeneratedCatalog, MasterWithoutFileRowIsSkippedAndReported) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "A");
    catalog.image(2, "ORPHAN");
    // Only the file row goes. The image row stays, so the read still meets two masters and fails
    // on one.
    catalog.execute("DELETE FROM AgLibraryFile WHERE baseName = 'ORPHAN'");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    // Set after loading and before the first master read, so the target hears that pass from its
    // start.
    auto target = std::make_shared<RecordingTarget>();
    reader->setTarget(target);
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->uuid(), "A");
    EXPECT_EQ(target->errors, std::vector{CatalogReadError::Code::missingFilePath});
    EXPECT_EQ(target->masters, std::vector<std::string>{"A"});
    EXPECT_EQ(target->progresses, std::vector{0.5}); // one built of two rows
    // Cached: asked again, the trigger hears of the kept master with the progress of its place.
    reader->masters(nullptr);
    // The second call adds one entry for A, the first of one kept master, hence progress 0.0.
    // ORPHAN isn't reported again, so the error count stays at 1.
    EXPECT_EQ(target->masters.size(), 2u);
    EXPECT_EQ(target->progresses.back(), 0.0);
    EXPECT_EQ(target->errors.size(), 1u);
}

TEST(LightroomGeneratedCatalog, RestrictedAndCancelledMasterReadsAreNotKept) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    for (int i = 1; i <= 5; ++i)
        catalog.image(i, "M" + std::to_string(i));
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    // A read restricted to some uuids must not pass for the full list. If its two masters were
    // kept, a later full read could take them for all five.
    auto some = reader->masters(nullptr, std::optional<std::set<std::string>>({"M2", "M4"}));
    EXPECT_EQ(some.size(), 2u);
    EXPECT_EQ(reader->loadedMasterCount(), 0);

    // The third check cancels, before five masters can be finished. The result is an empty list
    // rather than a partial one that a caller might take as complete.
    EXPECT_TRUE(reader->masters(std::make_shared<CancelAfter>(2)).empty());
    EXPECT_EQ(reader->loadedMasterCount(), 0);
    // A later read starts afresh and is kept.
    EXPECT_EQ(reader->masters(nullptr).size(), 5u);
    EXPECT_EQ(reader->loadedMasterCount(), 5);
    // With all five kept, a restriction still has to narrow the answer to one.
    EXPECT_EQ(reader->masters(nullptr, std::optional<std::set<std::string>>({"M1"})).size(), 1u);
    // An empty set asks for nothing, whereas a missing set asks for everything.
    EXPECT_TRUE(
        reader->masters(nullptr, std::optional<std::set<std::string>>(std::set<std::string>{})).empty());
}

TEST(LightroomGeneratedCatalog, VersionsGroupVirtualCopiesWithFlagsLabelsAndDates) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "M", "RAW", std::nullopt, true);
    catalog.image(2, "C1", "RAW", 1, true);
    catalog.image(3, "C2", "RAW", 1, true);
    // The label is matched without regard to case. The fraction in 500.5 makes it a real number,
    // which a touch time has to be in order to count.
    catalog.execute(
        "UPDATE Adobe_images SET pick = 1.0, colorLabels = 'ReD', touchTime = 500.5, copyName = 'Copy' "
        "WHERE id_local = 2");
    // Magenta is not among the known labels, so the tag stays unset. The touch time is a whole
    // number here and is passed over, which lets the copy's creation time 400.25 become the edit
    // date.
    catalog.execute("UPDATE Adobe_images SET pick = -1.0, colorLabels = 'Magenta', touchTime = 500, "
                    "copyCreationTime = 400.25, touchCount = 7 WHERE id_local = 3");
    // Neither 0 nor a negative time is a usable date, so the master's own version has no edit date
    // at all.
    catalog.execute("UPDATE Adobe_images SET touchTime = 0, copyCreationTime = -5 WHERE id_local = 1");
    catalog.execute("UPDATE Adobe_AdditionalMetadata SET lastSynchronizedTimestamp = 300.5 WHERE image = 1");
    // A virtual copy whose master row is gone.
    catalog.execute("INSERT INTO Adobe_images (id_local, id_global, masterImage, fileFormat) VALUES "
                    "(9, 'STRAY', 99, 'JPG')");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto master = reader->master("M");
    ASSERT_TRUE(master);
    // A master's list holds its own version as well as the copies: M, C1 and C2. STRAY names
    // master 99, which doesn't exist, and turns up neither in the full list nor when asked for by
    // uuid.
    const auto list = reader->versions(*master);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(reader->versions(nullptr).size(), 3u);
    EXPECT_FALSE(reader->version("STRAY"));

    const auto own = lightroomVersion(*reader, "M");
    EXPECT_TRUE(own->isMasterVersion());
    EXPECT_EQ(own->flagStatus(), PhotoStatusFlag::none);
    EXPECT_EQ(own->colorTag(), PhotoColorTag::unset);
    EXPECT_FALSE(own->lastEditedDate());
    EXPECT_EQ(own->lastMetadataSyncDate, Date::sinceReferenceDate(300.5));
    EXPECT_TRUE(own->hasRawMaster());

    const auto first = lightroomVersion(*reader, "C1");
    EXPECT_FALSE(first->isMasterVersion());
    EXPECT_EQ(first->masterUuid(), "M");
    EXPECT_EQ(first->versionName(), "Copy");
    EXPECT_EQ(first->flagStatus(), PhotoStatusFlag::picked);
    EXPECT_EQ(first->colorTag(), PhotoColorTag::red);
    EXPECT_EQ(first->lastEditedDate(), Date::sinceReferenceDate(500.5));
    EXPECT_EQ(first->masterPath(), master->masterPath());
    EXPECT_EQ(first->description(), "Lightroom Version--1 Copy");

    const auto second = lightroomVersion(*reader, "C2");
    EXPECT_EQ(second->flagStatus(), PhotoStatusFlag::rejected);
    EXPECT_EQ(second->colorTag(), PhotoColorTag::unset);
    EXPECT_EQ(second->lastEditedDate(),
              Date::sinceReferenceDate(400.25)); // an integer touch time does not count
    EXPECT_EQ(second->changeTag, 7);
    // Without a develop settings row there is no stored digest, so one is made from a fixed prefix
    // and the uuid. It is the same in each read and differs between versions.
    EXPECT_EQ(second->digest(), lightroom_reader::md5Hex("LightroomVersionDigestC2"));
}

TEST(LightroomGeneratedCatalog, DevelopSettingsIntoTheAdjustmentStack) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "EDITED");
    catalog.image(2, "MALFORMED");
    catalog.image(3, "NONE");
    // A real Lightroom 5 text, with a custom white balance, default sharpening and a turned crop.
    std::string text =
        readTextFile(fs::path(QUOR_TEST_DATA_DIR) / "lightroom-develop" / "lr5-image21-settings.lua");
    // Each replacement sets up one expectation below. The comma in "Tint = 4," keeps the search
    // from stopping at a longer number such as 45.
    replaceOnce(text, "Sharpness = 25", "Sharpness = 40");
    replaceOnce(text, "Temperature = 2900", "Temperature = 5500");
    replaceOnce(text, "Tint = 4,", "Tint = 150,");
    replaceOnce(text, "WhiteBalance = \"As Shot\"", "WhiteBalance = \"Custom\"");
    // The crop keys go in right after the opening brace of the table. They are fractions of the
    // image: 0.1 to 0.9 keeps 80 percent in both directions.
    replaceOnce(text, "s = { ",
                "s = { CropAngle = 2.5, CropLeft = 0.1, CropRight = 0.9, CropTop = 0.1, CropBottom = 0.9, ");
    // Three cases: image 1 has full settings, image 2 a row whose text holds no settings, and
    // image 3 no row.
    catalog.execute(
        "INSERT INTO Adobe_imageDevelopSettings (image, digest, croppedWidth, croppedHeight, text) VALUES "
        "(1, 'abc123', 3000, 2000, ?), (2, NULL, NULL, NULL, 'nothing to see')",
        {text});
    catalog.execute("UPDATE Adobe_images SET orientation = 'BC' WHERE id_local = 1");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto edited = lightroomVersion(*reader, "EDITED");
    ASSERT_TRUE(edited);
    // The crop's displayed size, turned by the orientation.
    EXPECT_EQ(edited->pixelWidth(), 2000.0);
    EXPECT_EQ(edited->pixelHeight(), 3000.0);
    EXPECT_EQ(edited->digest(), "abc123");
    const auto stack = std::dynamic_pointer_cast<const LightroomImageAdjustmentStack>(edited->adjustments());
    ASSERT_TRUE(stack && stack->_developAdjustment);
    EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
    const auto& develop = *stack->_developAdjustment;
    EXPECT_EQ(develop.color.wb.whiteBalance, WhiteBalance::custom);
    EXPECT_EQ(develop.color.wb.temperature(), 5500.0);
    // The text says 150; the reader limits the tint to 100.
    EXPECT_EQ(develop.color.wb.tint(), 100.0);
    // The stored sharpness runs to 150 and is brought to a scale of 100: 40 becomes about 26.67.
    EXPECT_NEAR(develop.details.sharpening.value_or(0), 40.0 * 100 / 150, 1e-9);
    EXPECT_TRUE(develop.details.isDefaultSharpeningForApp);
    ASSERT_TRUE(develop.curves.rgbCurve);
    EXPECT_EQ(develop.curves.rgbCurve->size(), 2u);
    ASSERT_TRUE(stack->_straightenAdjustment);
    ASSERT_TRUE(stack->_cropAdjustment);
    // The crop keeps the stored width of 3000 from before the turn, while pixelWidth() above gives
    // the turned 2000. Mixing up the two would swap the sides.
    EXPECT_EQ(stack->_cropAdjustment->newSize.width, 3000.0);

    const auto malformed = lightroomVersion(*reader, "MALFORMED");
    const auto partial =
        std::dynamic_pointer_cast<const LightroomImageAdjustmentStack>(malformed->adjustments());
    // Text that can't be read still gives a stack, marked partial, so the version counts as
    // edited. Only a version without a settings row has no stack.
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->origin(), DataOrigin::originalPartial);
    EXPECT_FALSE(lightroomVersion(*reader, "NONE")->adjustments());
}

TEST(LightroomGeneratedCatalog, CancelledVersionReadIsNotKept) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    for (int i = 1; i <= 4; ++i)
        catalog.image(i, "M" + std::to_string(i));
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    // The masters are read and kept first, so the cancelled call below tests the version read
    // itself.
    reader->masters(nullptr);
    EXPECT_TRUE(reader->versions(std::make_shared<CancelAfter>(2)).empty());
    // Nothing of the cancelled read is kept. The next call has to read all four again, and only
    // then does hasVersion() find them.
    EXPECT_FALSE(reader->hasVersion("M1"));
    EXPECT_EQ(reader->versions(nullptr).size(), 4u);
    EXPECT_TRUE(reader->hasVersion("M1"));
}

TEST(LightroomGeneratedCatalog, VersionsOfOneMasterReadOnTheirOwn) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "M");
    catalog.image(2, "C", "JPG", 1);
    catalog.image(3, "OTHER");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto master = reader->master("M");
    // Reads the versions of one master: M itself and its copy C, but not OTHER.
    const auto own = reader->incrementalVersions(*master);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), 2u);
    // version() can fetch a single version on demand, while hasVersion() looks only at what a full
    // read has kept. So the first succeeds and the second is still false.
    EXPECT_TRUE(reader->version("C"));
    EXPECT_FALSE(reader->hasVersion("C")); // the full read has not run
}

TEST(LightroomGeneratedCatalog, MasterMadeFromAVersionPreview) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "M");
    catalog.image(2, "C", "JPG", 1);
    catalog.image(3, "OTHER");
    catalog.execute("UPDATE Adobe_images SET copyName = 'Copy' WHERE id_local = 2");
    catalog.close();
    const auto reader = catalog.load();
    ASSERT_TRUE(reader);
    const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("M"));
    const auto copy = reader->version("C");
    ASSERT_TRUE(master && copy);

    VersionPreview bytes;
    bytes.versionUuid = "C";
    bytes.data = Bytes{0xff, 0xd8, 0xff, 0xd9};
    bytes.dataType = PreviewDataType::jpegData;
    bytes.width = 640;
    bytes.height = 480;
    // The blanks around the suffix are trimmed and one is put back as separator: " preview  "
    // gives "Copy preview", and the file name ends in " preview.jpg".
    const auto made = master->synthesize(*copy, bytes, " preview  ", true);
    ASSERT_TRUE(made.master && made.version && made.path);
    EXPECT_NE(made.master->uuid(), "M");
    EXPECT_FALSE(made.master->isTrulyRaw());
    EXPECT_FALSE(made.master->fileIsReference());
    EXPECT_EQ(made.master->masterPath(), made.path);
    // The file size in pixels is that of the preview, 640, while pixelWidth() stays that of the
    // original master. Code using the new master must not take one for the other.
    EXPECT_EQ(made.master->fileWidth(), 640.0);
    EXPECT_EQ(made.master->pixelWidth(), master->pixelWidth());
    EXPECT_EQ(made.version->masterUuid(), made.master->uuid());
    EXPECT_EQ(made.version->versionName(), "Copy preview");
    EXPECT_TRUE(made.path->ends_with(" preview.jpg"));
    // Reads the written file back by its name and compares it byte for byte with the preview data.
    EXPECT_EQ(snapshotFolder(fs::path(*made.path).parent_path()).at(fs::path(*made.path).filename().string()),
              std::string("\xff\xd8\xff\xd9"));
    // synthesize() picks the place of the file, so the test removes it itself.
    fs::remove(*made.path);

    // A preview file without bytes is used where it lies; nothing is written.
    VersionPreview file;
    file.versionUuid = "C";
    file.path = "/previews/c.jpg";
    // A suffix of blanks is trimmed to nothing, so the version keeps the plain name "Copy". The
    // preview gives no width either, and the file width falls back to the master's.
    const auto inPlace = master->synthesize(*copy, file, "   ", true);
    ASSERT_TRUE(inPlace.master);
    EXPECT_EQ(inPlace.master->masterPath(), "/previews/c.jpg");
    EXPECT_FALSE(inPlace.path);
    EXPECT_EQ(inPlace.version->versionName(), "Copy");
    EXPECT_EQ(inPlace.master->fileWidth(), master->fileWidth());

    // A version of another master gives nothing.
    const auto other = master->synthesize(*reader->version("OTHER"), bytes, "x", true);
    EXPECT_FALSE(other.master || other.version);
}

// How often observers hear of a pass: more than a hundredth of the total since they last heard, or
// one of the last two rows.
TEST(LightroomReaderProgress, PublishesAboutOncePerHundredth) {
    struct Case {
        std::int64_t total;
        std::vector<std::int64_t> published;
    };
    // With 1000 rows a hundredth is 10, and the distance must be more than that, hence 11, 22, 33.
    // With 50 rows a hundredth is half a row, so each step is heard. A total of 0 must not divide
    // or fall silent: each step is heard as well.
    const Case cases[] = {{1000, {0, 11, 22, 33}}, {50, {0, 1, 2, 3}}, {0, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        TestFolder folder;
        GeneratedCatalog catalog(folder.path());
        catalog.close();
        const auto reader = catalog.load();
        ASSERT_TRUE(reader);
        std::vector<std::int64_t> heard;
        auto token = reader->addProgressObserver(ProgressScope::versionScanning,
                                                 [&](const std::shared_ptr<Progress>& progress) {
                                                     heard.push_back(progress->completedUnitCount());
                                                 });
        // Starting publishes too, which is where the leading 0 in each list comes from.
        reader->startReadProgress(c.total, ProgressScope::versionScanning);
        std::int64_t counter = 0;
        // The step takes the counter by reference and raises it, whether or not observers hear of
        // it; the check for 33 after the loop proves that.
        for (int i = 0; i < 33; ++i)
            reader->stepReadProgress(counter, ProgressScope::versionScanning);
        EXPECT_EQ(counter, 33);
        // Compares at most the first four values. The min keeps the range valid when fewer
        // arrived, so a missing value shows as a mismatch.
        EXPECT_EQ(std::vector(heard.begin(), heard.begin() + std::min<std::size_t>(4, heard.size())),
                  c.published);
        if (c.total == 1000) {
            heard.clear();
            // The last value heard was 33, so 998 is far enough away to be published. 999 and 1000
            // follow by one row each and are heard only because they are the last two.
            reader->setReadProgress(998, ProgressScope::versionScanning);
            reader->setReadProgress(999, ProgressScope::versionScanning);
            reader->setReadProgress(1000, ProgressScope::versionScanning);
            EXPECT_EQ(heard, (std::vector<std::int64_t>{998, 999, 1000}));
        }
        token->cancel();
    }
}

TEST(LightroomReaderProgress, NoProgressWhenSwitchedOffAndFinishWithoutStart) {
    TestFolder folder;
    GeneratedCatalog catalog(folder.path());
    catalog.image(1, "A");
    catalog.close();
    CatalogHelperConfiguration quiet;
    quiet.add(CatalogHelperConfigurationOption::skipProgressMonitoring);
    const auto reader = catalog.load(quiet);
    ASSERT_TRUE(reader);
    int heard = 0;
    auto token = reader->addProgressObserver(ProgressScope::masterScanning,
                                             [&](const std::shared_ptr<Progress>&) { ++heard; });
    // Finishing without a start must do nothing, here with monitoring off and further down with it
    // on.
    reader->finishVersionProgress();
    EXPECT_EQ(reader->masters(nullptr).size(), 1u);
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(reader->progress(ProgressScope::masterScanning));

    // A second reader on the same catalog, this time with monitoring on, shows that the silence
    // above came from the option.
    const auto monitored = catalog.load();
    int versionsHeard = 0;
    auto other = monitored->addProgressObserver(ProgressScope::versionScanning,
                                                [&](const std::shared_ptr<Progress>&) { ++versionsHeard; });
    monitored->finishVersionProgress(); // nothing started: nothing to finish
    EXPECT_EQ(versionsHeard, 0);
    monitored->versions(nullptr);
    EXPECT_GT(versionsHeard, 0);
    // One image means one version row, so a finished pass stands at 1.
    EXPECT_EQ(monitored->progress(ProgressScope::versionScanning)->completedUnitCount(), 1);
    token->cancel();
    other->cancel();
}

} // namespace
} // namespace quor

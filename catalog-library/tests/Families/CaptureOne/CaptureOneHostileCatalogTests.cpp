// Capture One documents that try to lead the reader astray, and the reader conformance kit: paths
// that climb out of the document, file names of several components, databases that are links, FIFOs
// or held open by Capture One, and numbers no image has. Each gives a clear log line or
// CatalogError::cannotLoad, never a crash, and the source is never changed.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace quor;
using quor::testing::CaptureOneFixture;
namespace fs = std::filesystem;

namespace {

// Writes documents with awkward paths, numbers, files or schemas, closes them, and then opens them
// through the catalog factory as an application would. What the reader made of them is judged by
// its masters, its read issues, the messages captured in the log and the errors thrown by Load.
// Closing the fixture before reading matters, since the reader has to work from what is on disk.
// Most tests go through reader(), whose configuration skips metadata and raw data on disk, so the
// image rows need no real image files.
CatalogHelperConfiguration noDiskReads() {
    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    return configuration;
}

// Returns null when the factory gives nothing or a helper of another type, so callers assert on it
// first. Load is left to the caller, because some tests expect it to throw.
std::shared_ptr<CaptureOneCatalogHelper> reader(const fs::path& path) {
    return std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(path.string(), noDiskReads()));
}

std::size_t countLogged(const std::shared_ptr<MemoryLogDestination>& log, const std::string& text) {
    std::size_t count = 0;
    // Counts messages, not occurrences: a message holding the text twice adds one.
    for (const auto& message : log->messages())
        count += message.find(text) != std::string::npos;
    return count;
}

// Every entry below the folder with its bytes and modification time.
std::map<std::string, std::tuple<std::string, std::int64_t>> snapshot(const fs::path& folder) {
    std::map<std::string, std::tuple<std::string, std::int64_t>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        // lstat describes a link itself, where stat would report the time of its target.
        lstat(entry.path().c_str(), &info);
        std::string bytes;
        // Only regular files are read; folders and other entries keep empty bytes and are compared
        // by path and time.
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns give 2000000005. The
        // time reveals a file rewritten with the same bytes.
        entries[entry.path().string()] = {
            bytes, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    return entries;
}

class CaptureOneHostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // Earlier messages are dropped, so that the exact counts in a test see only its own.
        log->clear();
    }
    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> log;
};

} // namespace

TEST_F(CaptureOneHostileTest, PathsThatLeaveTheDocument) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto climbing = rows.addRelativePathLocation("../..");
    // Joining an absolute path to a folder with std::filesystem discards the folder, so "/etc"
    // would replace the document's path altogether.
    const auto absolute = rows.addRelativePathLocation("/etc");
    const auto good = rows.addRelativePathLocation("Originals");
    const auto up = rows.addImage("passwd", climbing);
    const auto rooted = rows.addImage("passwd", absolute);
    // The folder is good in this and the next row; it is the file name that has two components
    // here and climbs one level there.
    const auto nested = rows.addImage("a/b", good);
    const auto dots = rows.addImage("..", good);
    const auto kept = rows.addImage("ok.jpg", good);
    // The movie shares the climbing folder, but is listed by videos() and not by masters(), so it
    // shows that both lists refuse such a path.
    const auto movie = rows.addImage("m.mov", climbing, "MOVIE");
    catalog.close();

    const auto c1 = reader(catalog.document());
    ASSERT_TRUE(c1);
    ASSERT_TRUE(c1->Load());
    const auto masters = c1->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->uuid(), c1->uuid(12, kept));
    for (const auto image : {up, rooted, nested, dots})
        EXPECT_EQ(
            countLogged(log, "No path was defined for CaptureOne master with uuid: " + c1->uuid(12, image)),
            1u);
    EXPECT_TRUE(c1->videos(nullptr).empty());
    EXPECT_EQ(countLogged(log, "No path was defined for CaptureOne master with uuid: " + c1->uuid(12, movie)),
              1u);
    // Four refused images and one refused movie make five; the good image adds none.
    EXPECT_EQ(c1->readIssues().size(), 5u);
}

TEST_F(CaptureOneHostileTest, NumbersNoImageHas) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    const auto huge = rows.addImage("huge.jpg", location);
    // 1e300 is a finite double, so a test for infinity alone lets it through, yet it fits no
    // integer type and converting it to one is undefined in C++.
    rows.addVariant(huge, 127, [](auto& variant) { variant.defaultLayer.ZROTATION = 1e300; });
    const auto infinite = rows.addImage("inf.jpg", location);
    const auto layer = rows.addVariant(infinite);
    // The literal 9e999 is too large for a double and SQLite stores it as infinity. The value
    // bound here is what addVariant returned, matched against ZVARIANT, so it is the key of the
    // variant despite its name.
    rows.db().execute("UPDATE ZVARIANTLAYER SET ZROTATION = 9e999 WHERE ZVARIANT = ?", {layer});
    // There is no WHERE clause, so both images get the negative size and a date of minus infinity.
    rows.db().execute("UPDATE ZIMAGE SET ZFILE_SIZE = -1, ZEXP_DATE = -9e999");
    catalog.close();

    const auto c1 = reader(catalog.document());
    ASSERT_TRUE(c1 && c1->Load());
    const auto masters = c1->masters(nullptr);
    ASSERT_EQ(masters.size(), 2u);
    for (const auto& master : masters) {
        const auto own = std::dynamic_pointer_cast<CaptureOneMasterDefinition>(master);
        SCOPED_TRACE(own->_uuid);
        EXPECT_FALSE(own->orientation);
        // A size of -1 has to become 0; converted straight to an unsigned type it would wrap round
        // to an enormous number.
        EXPECT_EQ(own->fileSize, 0u);
        EXPECT_FALSE(own->captureDate());
    }
    // The summary and the timeline stand too.
    EXPECT_TRUE(c1->getInfo().photoCount);
    // Neither image has a usable capture date, so the timeline has nothing to show.
    EXPECT_TRUE(c1->getPhotoDates().empty());
}

TEST_F(CaptureOneHostileTest, DatabasesThatAreNoFiles) {
    // Each case puts something else where the package's database belongs; the package folder
    // itself exists before make runs.
    struct Case {
        const char* name;
        std::function<void(const fs::path& package)> make;
    };
    const std::vector<Case> cases{
        {"link to /dev/zero",
         [](const fs::path& package) { fs::create_symlink("/dev/zero", package / "Trip.cocatalogdb"); }},
        {"link out of the package",
         [this](const fs::path& package) {
             // The outside catalog is complete and would load on its own, so the refusal can only
             // come from where the link leads.
             auto outside = CaptureOneFixture::catalog(folder.file("outside"), "Other");
             outside.rows().addStandardRows();
             outside.close();
             fs::create_symlink(outside.database(), package / "Trip.cocatalogdb");
         }},
        {"FIFO",
         [](const fs::path& package) { ASSERT_EQ(mkfifo((package / "Trip.cocatalogdb").c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so what one leaves behind cannot meet the next.
        // Names may contain slashes, which is why the whole chain of folders is created.
        const fs::path package = folder.file(std::string(c.name) + "/Trip.cocatalog");
        fs::create_directories(package);
        c.make(package);
        const auto c1 = reader(package);
        // The factory still has to hand out a reader, so that the failure comes from Load with a
        // message and not as a null pointer.
        ASSERT_TRUE(c1);
        try {
            c1->Load();
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const CatalogError& error) {
            EXPECT_NE(std::string(error.what()).find("Trip.cocatalogdb"), std::string::npos) << error.what();
        }
    }
}

TEST_F(CaptureOneHostileTest, DocumentsHeldOpenAreReadFromCopies) {
    auto catalog = CaptureOneFixture::catalog(folder.file("c"), "Live", {}, true);
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    rows.addImage("a.jpg", location);
    catalog.close();
    // The lock is added after closing, which leaves the document looking as if the application
    // still had it open.
    catalog.addWriteLock();
    ASSERT_TRUE(fs::exists(catalog.database().string() + "-wal"));

    auto session = CaptureOneFixture::session(folder.file("s"), "Shoot");
    session.rows().addStandardRows();
    session.rows().addImage("b.jpg", session.rows().addRelativePathLocation("Capture"));
    session.close();
    session.addWriteLock();
    // The session was not created in write-ahead mode, so unlike the catalog it gets its log file
    // put beside it by hand.
    session.addStrayWriteAheadLog();

    for (const auto* document : {&catalog, &session}) {
        SCOPED_TRACE(document->document().string());
        const auto before = snapshot(document->document());
        // SQLite may create a "-shm" file beside a write-ahead database merely by opening it, so
        // its presence is noted beforehand.
        const bool hadShm = fs::exists(document->database().string() + "-shm");
        {
            // The reader lives only in this block, so its connections are closed before the folder
            // is compared; anything written on closing is caught too.
            const auto c1 = reader(document->document());
            ASSERT_TRUE(c1 && c1->Load());
            EXPECT_FALSE(c1->isReadingInPlace());
            EXPECT_EQ(c1->masters(nullptr).size(), 1u);
            EXPECT_EQ(c1->getInfo().photoCount->jpegMasterCount, 1);
        }
        EXPECT_EQ(snapshot(document->document()), before);
        // The snapshot covers this file as well; the separate check names it when it is the one
        // that changed.
        EXPECT_EQ(fs::exists(document->database().string() + "-shm"), hadShm);
    }
}

TEST_F(CaptureOneHostileTest, TheReaderConforms) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto managed = rows.addRelativePathLocation("Originals");
    const auto referenced = rows.addPathLocation("/Volumes/Photos", "2021");
    std::set<std::string> offline;
    for (int index = 0; index < 4; ++index) {
        rows.addVariant(rows.addImage("m" + std::to_string(index) + ".jpg", managed));
        const auto image = rows.addImage("r" + std::to_string(index) + ".CR2", referenced, "RAW");
        rows.addVariant(image);
        // Only images on the referenced volume are expected offline. The identifier is written out
        // by hand from the zero UUID, 12 and the row key, so an image with key 2 ends in "|12|2".
        offline.insert(std::string("00000000-0000-0000-0000-000000000000|12|") + std::to_string(image));
    }
    rows.addImage("clip.mov", managed, "MOVIE");
    catalog.close();

    quor::testing::ReaderConformance conformance;
    // The kit gets a function rather than a reader, so each call yields a newly loaded one. It
    // uses the catalog and the local variables by reference and must not outlive this test.
    conformance.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto c1 = reader(catalog.document());
        if (c1)
            c1->Load();
        return c1;
    };
    conformance.expectedOffline = offline;
    // Comparing with an empty list makes a failure print the problems the kit found.
    EXPECT_EQ(quor::testing::checkReaderConformance(conformance), std::vector<std::string>{});
}

namespace quor {

// A catalog without one of the tables the list of masters is built from fails to load, naming the
// table, rather than loading with nothing to list (a conversion would complete with 0 of N images).
TEST(CaptureOneMissingImageTables, failTheLoadWithTheCause) {
    for (const char* table : {"ZPATHLOCATION", "ZIMAGE", "ZVARIANT"}) {
        SCOPED_TRACE(table);
        // A new folder for each table lets every round use the name "Trip" again.
        quor::testing::TestFolder folder;
        quor::testing::CaptureOneSchemaChanges changes;
        changes.missingTables = {table};
        auto catalog = quor::testing::CaptureOneFixture::catalog(folder.path(), "Trip", changes);
        catalog.rows().addStandardRows();
        catalog.close();
        const auto c1 = CatalogHelperFactory::getCatalogHelper(catalog.document().string(), {});
        ASSERT_TRUE(c1);
        try {
            c1->Load();
            FAIL() << "loaded";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
            // The code alone would fit many causes; the message has to name the table that is
            // absent.
            EXPECT_NE(std::string(error.what()).find(table), std::string::npos) << error.what();
        }
    }
}

} // namespace quor

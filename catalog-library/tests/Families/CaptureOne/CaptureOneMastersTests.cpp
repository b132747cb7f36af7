// The Capture One master and video reads over kit catalogs: paths of managed and referenced files,
// the folder trie, formats, sizes, capture dates, import sessions, keyword ids, caching after
// cancelled and filtered reads, and the session reader's own rules.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneSessionHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Cancellation/SimpleCancellable.h"
#include "core/Imaging/CGImage.h"
#include "database/Database.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace quor;
using quor::testing::CaptureOneFixture;
namespace fs = std::filesystem;
using E = CaptureOneEntity;

namespace {

// Goes through the factory, so the document itself decides which reader is built; the session test
// relies on this to get its own reader type. The cast gives null when the factory answers with
// nothing or with another kind of reader. Load is then skipped, which is why callers assert the
// result before using it.
std::shared_ptr<CaptureOneCatalogHelper> open(const fs::path& path,
                                              CatalogHelperConfiguration configuration = {}) {
    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(path.string(), configuration));
    if (reader)
        reader->Load();
    return reader;
}

// Keeps metadata and raw data reads off the disk for catalogs whose rows name photos on volumes
// such as /Volumes/Photos. It does not stop the size fallback: small.jpg is still measured from
// its file under these options.
CatalogHelperConfiguration noDiskReads() {
    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    return configuration;
}

// Builds the identifier from 12 and the image row's key, the same pair the tests use for videos.
// The result is null when the reader has no master for the row and also when the object is of
// another type, so a test must check it before reading its fields.
std::shared_ptr<CaptureOneMasterDefinition> masterOf(CaptureOneCatalogHelper& reader, std::int64_t image) {
    return std::dynamic_pointer_cast<CaptureOneMasterDefinition>(reader.master(reader.uuid(12, image)));
}

// Counts messages, not occurrences: the comparison adds 0 or 1 per message, so a line holding the
// text twice still counts once.
std::size_t countLogged(const std::shared_ptr<MemoryLogDestination>& log, const std::string& text) {
    std::size_t count = 0;
    for (const auto& message : log->messages())
        count += message.find(text) != std::string::npos;
    return count;
}

class CaptureOneMastersTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = quor::testing::catalogLogCapture();
        // The test of paths and formats expects exact numbers of logged lines, so lines from an
        // earlier test must be gone before the next one starts.
        log->clear();
    }
    quor::testing::TestFolder folder;
    std::shared_ptr<MemoryLogDestination> log;
};

// Sets the process's time zone for one scope.
class TimeZone {
public:
    // The zone belongs to the whole process, so the object must be a named local that outlives the
    // reads it is meant for. An unnamed temporary would put the old zone back at the end of its
    // own statement.
    explicit TimeZone(const char* zone) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid once the variable has changed.
        if (const char* old = std::getenv("TZ"))
            _old = old;
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ for its local time functions through tzset, so both
        // the change and the restoration end with this call.
        tzset();
    }
    // A variable that was not set before is removed again instead of being set to an empty text,
    // since C libraries treat an empty TZ differently from a missing one.
    ~TimeZone() {
        if (_old)
            setenv("TZ", _old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Holds no value when TZ was not set at construction, which the destructor must tell apart
    // from a TZ that was set but empty.
    std::optional<std::string> _old;
};

} // namespace

// Eight images go in. The trashed one drops out of the identifiers, leaving seven. Of those, the
// two with an unusable root and the one with an unknown location yield no master, leaving four:
// IMG_1, IMG_2, IMG_3 and small.jpg.
TEST_F(CaptureOneMastersTest, PathsFormatsSizesAndFolders) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto managed = rows.addRelativePathLocation("Originals/2021");
    const auto referenced = rows.addPathLocation("/Volumes/Photos", "2021/Trip");
    const auto noRoot = rows.addPathLocation("/Volumes/Photos", "Lost");
    rows.db().execute("UPDATE ZPATHLOCATION SET ZMACROOT = NULL WHERE Z_PK = ?", {noRoot});
    // A root stored as a number (or any relative text) is no root either.
    const auto numberRoot = rows.addPathLocation("/Volumes/Photos", "Lost");
    rows.db().execute("UPDATE ZPATHLOCATION SET ZMACROOT = 2 WHERE Z_PK = ?", {numberRoot});

    const auto jpeg = rows.addImage("IMG_1.jpg", managed);
    // The rotation of -90 on the default layer is what turns this master's orientation into DA.
    // The variant of IMG_2 is added without a change of rotation and comes out as AB.
    rows.addVariant(jpeg, 127, [](auto& variant) { variant.defaultLayer.ZROTATION = -90.0; });
    // newImage hands back a record that is not stored yet, so a column can be changed before
    // insert writes it; addImage does both at once.
    ZIMAGE craw = rows.newImage("IMG_2.CR3", referenced, "cRAW");
    craw.ZFILE_SIZE = -1; // no size is 0
    rows.insert(craw);
    rows.addVariant(*craw.Z_PK);
    // The format text is arbitrary here, yet the .nef image must still be typed as raw. It is also
    // left without a variant on purpose, for the check of the missing orientation below.
    const auto nef = rows.addImage("IMG_3.nef", referenced, "Something");
    // The size falls back to the file when the catalog lacks one side.
    ZIMAGE sized = rows.newImage("small.jpg", managed);
    // Just the height is taken away, yet the checks below expect both 64 and 48. The two sides
    // must therefore come from the same source, not a stored width paired with a height from the
    // file.
    sized.ZHEIGHT = std::nullopt;
    rows.insert(sized);
    const auto lost = rows.addImage("lost.jpg", noRoot);
    const auto lostToo = rows.addImage("lost-too.jpg", numberRoot);
    // No location was added under key 999. The row must stay among the identifiers although no
    // path can be built for it, so the identifiers and the masters differ in number.
    const auto unknownLocation = rows.addImage("nowhere.jpg", 999);
    ZIMAGE trashed = rows.newImage("trashed.jpg", managed);
    trashed.ZISTRASHED = true;
    rows.insert(trashed);
    catalog.close();

    // Three bytes per pixel for 64 by 48 pixels, 9216 in all, each 90, give a plain grey picture.
    // Its content is irrelevant; its dimensions are what the size fallback has to find.
    std::vector<std::uint8_t> pixels(64 * 48 * 3, 90);
    ASSERT_TRUE(CGImage::fromBytes(pixels.data(), 64, 48, 3)
                    ->writeJPEG(catalog.document() / "Originals/2021/small.jpg", true, false, 0.9));

    const auto reader = open(catalog.document(), noDiskReads());
    ASSERT_TRUE(reader);
    const auto ids = reader->masterIds();
    EXPECT_EQ(ids.size(), 7u); // the trashed one is out; the unknown location's is in
    EXPECT_TRUE(ids.count(reader->uuid(12, unknownLocation)));
    const auto masters = reader->masters(nullptr);
    EXPECT_EQ(masters.size(), 4u);

    const auto first = masterOf(*reader, jpeg);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->masterPath(), (catalog.document() / "Originals/2021/IMG_1.jpg").string());
    EXPECT_EQ(first->imageEnclosingFolderPath, (catalog.document() / "Originals/2021").string());
    EXPECT_FALSE(first->fileIsReference());
    EXPECT_EQ(first->imageType(), ImageType::JPG);
    EXPECT_FALSE(first->isTrulyRaw());
    EXPECT_EQ(first->orientation, COImageOrientation::DA);
    EXPECT_EQ(first->fileWidth(), 4000.0);
    EXPECT_EQ(first->fileSize, 1000u);

    const auto second = masterOf(*reader, *craw.Z_PK);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->masterPath(), "/Volumes/Photos/2021/Trip/IMG_2.CR3");
    EXPECT_TRUE(second->fileIsReference());
    EXPECT_TRUE(second->isTrulyRaw());
    EXPECT_EQ(second->fileSize, 0u);
    EXPECT_EQ(second->orientation, COImageOrientation::AB);

    const auto third = masterOf(*reader, nef);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->imageType(), ImageType::RAW);
    EXPECT_TRUE(third->isTrulyRaw());
    // No variant: no rotation, and a line says so.
    EXPECT_FALSE(third->orientation);
    // A lower bound is used because other images here, such as small.jpg, have no variant either
    // and may log the same line.
    EXPECT_GE(countLogged(log, "Failed to find the Variant PK for the master "), 1u);

    const auto small = masterOf(*reader, *sized.Z_PK);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->fileWidth(), 64.0);
    EXPECT_EQ(small->fileHeight(), 48.0);

    EXPECT_FALSE(masterOf(*reader, lost));
    EXPECT_FALSE(masterOf(*reader, lostToo));
    // Three identifiers have no master, but two lines are expected: the image with the unknown
    // location adds none of this wording. The count is taken after the full read and both single
    // lookups, so asking for a lost master again must not add a line.
    EXPECT_EQ(
        countLogged(log, "was skipped because of an error/inconsistency in the processing of the DB data."),
        2u);
    EXPECT_FALSE(reader->readIssues().empty());

    // The managed images in Originals/2021 add no folder here; the list covers referenced files.
    EXPECT_EQ(reader->masterFolders(), std::vector<std::string>{"/Volumes/Photos/2021/Trip"});
    EXPECT_TRUE(reader->loadedMasterRootFolders());
}

// Referenced roots are mapped to where their volume is mounted now: each read looks at the mounts
// once, and the next read looks again.
TEST_F(CaptureOneMastersTest, ReferencedRootsFollowTheMountsOfEachRead) {
    using quor::testing::FakeVolumeProvider;
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto photos = rows.addPathLocation("/Volumes/Photos", "2021/Trip");
    // The trailing slash is deliberate. Joined paths must still carry a single separator, as in
    // /Volumes/Card/DCIM/c.jpg, and the folder list must name DCIM without the slash.
    const auto card = rows.addPathLocation("/Volumes/Card", "DCIM/");
    const auto managed = rows.addRelativePathLocation("Originals");
    const auto a = rows.addImage("a.jpg", photos);
    const auto b = rows.addImage("b.jpg", photos);
    const auto c = rows.addImage("c.jpg", card);
    const auto d = rows.addImage("d.jpg", managed);
    const auto clip = rows.addImage("clip.mov", card, "MOVIE");
    catalog.close();

    FakeVolumeProvider volumes;
    // The stored root /Volumes/Photos is matched to the volume named Photos, so its files move to
    // /media/u/Photos. No volume named Card is mounted yet, so c.jpg must keep its stored path.
    volumes.volumes = {FakeVolumeProvider::volume("/", "root"),
                       FakeVolumeProvider::volume("/media/u/Photos", "Photos")};
    const auto reader = open(catalog.document(), noDiskReads());
    ASSERT_TRUE(reader);
    // The reader goes on looking at this same object: the list assigned further down has to show
    // up in the second read. The provider is declared before the reader, so it also outlives it.
    reader->setVolumeProvider(volumes);
    const std::set<std::string> all = {reader->uuid(12, a), reader->uuid(12, b), reader->uuid(12, c),
                                       reader->uuid(12, d)};
    // Keying by identifier makes the comparison independent of the order in which masters are
    // read. A master without a path becomes an empty text, so it shows up as a difference in the
    // map instead of an exception.
    const auto pathsOf = [&](const HasMasters::Masters& masters) {
        std::map<std::string, std::string> paths;
        for (const auto& master : masters)
            paths[master->uuid()] =
                std::dynamic_pointer_cast<CaptureOneMasterDefinition>(master)->masterPath().value_or("");
        return paths;
    };
    const std::string inside = (catalog.document() / "Originals/d.jpg").string();
    // A filtered read caches nothing, so each one is a scan of its own.
    EXPECT_EQ(pathsOf(reader->masters(nullptr, all)),
              (std::map<std::string, std::string>{{reader->uuid(12, a), "/media/u/Photos/2021/Trip/a.jpg"},
                                                  {reader->uuid(12, b), "/media/u/Photos/2021/Trip/b.jpg"},
                                                  {reader->uuid(12, c), "/Volumes/Card/DCIM/c.jpg"},
                                                  {reader->uuid(12, d), inside}}));

    // Now the roles are swapped: Photos is no longer mounted and its files must fall back to the
    // stored /Volumes/Photos, while Card is found under /run/media/u/Card. A result remembered
    // from the first read would fail on both.
    volumes.volumes = {FakeVolumeProvider::volume("/", "root"),
                       FakeVolumeProvider::volume("/run/media/u/Card", "Card")};
    EXPECT_EQ(pathsOf(reader->masters(nullptr, all)),
              (std::map<std::string, std::string>{{reader->uuid(12, a), "/Volumes/Photos/2021/Trip/a.jpg"},
                                                  {reader->uuid(12, b), "/Volumes/Photos/2021/Trip/b.jpg"},
                                                  {reader->uuid(12, c), "/run/media/u/Card/DCIM/c.jpg"},
                                                  {reader->uuid(12, d), inside}}));
    const auto movie =
        std::dynamic_pointer_cast<CaptureOneVideoMasterDefinition>(reader->video(reader->uuid(12, clip)));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->videoPath(), "/run/media/u/Card/DCIM/clip.mov");
    EXPECT_EQ(reader->videoFolders(), std::vector<std::string>{"/run/media/u/Card/DCIM"});
}

// The folders of referenced masters and videos and their root folders: many files of one folder, two
// locations naming the same folder, folders of masters read in any order, and a location whose files
// are all left out.
TEST_F(CaptureOneMastersTest, ReferencedFoldersAndTheirRootsAsManyFilesShareThem) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto trip = rows.addPathLocation("/Volumes/Photos", "2021/Trip");
    const auto other = rows.addPathLocation("/Volumes/Photos", "2021/Other");
    // Names the same folder as the first location apart from the trailing slash, so again.jpg must
    // be filed under the existing Trip folder and not under a second one.
    const auto tripAgain = rows.addPathLocation("/Volumes/Photos", "2021/Trip/");
    const auto card = rows.addPathLocation("/Volumes/Card", "DCIM");
    const auto unused = rows.addPathLocation("/Volumes/Card", "Unused");
    // Five files in each of two folders, with their keys alternating, so neighbouring rows switch
    // folder all the time. With again.jpg and card.jpg this makes the 12 masters expected below.
    for (int index = 0; index < 5; ++index) {
        rows.addImage("t" + std::to_string(index) + ".jpg", trip);
        rows.addImage("o" + std::to_string(index) + ".jpg", other);
    }
    rows.addImage("again.jpg", tripAgain);
    rows.addImage("card.jpg", card);
    // The name climbs out of its folder, so the image is left out. As it is the sole image of that
    // location, /Volumes/Card/Unused must not appear among the folders.
    rows.addImage("../leaves.jpg", unused);
    rows.addImage("clip1.mov", card, "MOVIE");
    rows.addImage("clip2.mov", card, "MOVIE");
    rows.addImage("clip3.mov", other, "MOVIE");
    catalog.close();

    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered);
        const auto reader = open(catalog.document(), noDiskReads());
        ASSERT_TRUE(reader);
        // A filtered read first, which keeps no folders: the full read then files them all.
        if (filtered) {
            EXPECT_EQ(reader->masters(nullptr, std::set<std::string>{reader->uuid(12, 1)}).size(), 1u);
        }
        EXPECT_EQ(reader->masters(nullptr).size(), 12u);
        const auto folders = reader->masterFolders();
        // Four locations give three folders, as the two spellings of Trip fall together. Sets are
        // compared because the order of the list is not part of what is checked.
        EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()),
                  (std::set<std::string>{"/Volumes/Photos/2021/Trip", "/Volumes/Photos/2021/Other",
                                         "/Volumes/Card/DCIM"}));
        std::set<std::string> roots;
        for (const auto& root : reader->masterRootFolders())
            roots.insert(root.path());
        // Trip and Other lie side by side, so they are gathered under their parent
        // /Volumes/Photos/2021. DCIM has no neighbour among the masters and is its own root.
        EXPECT_EQ(roots, (std::set<std::string>{"/Volumes/Photos/2021", "/Volumes/Card/DCIM"}));
        const auto cluster = reader->masterRootFolder("/Volumes/Photos/2021/Trip/t3.jpg");
        ASSERT_TRUE(cluster);
        EXPECT_EQ(cluster->path(), "/Volumes/Photos/2021");

        EXPECT_EQ(reader->videos(nullptr).size(), 3u);
        const auto videoFolders = reader->videoFolders();
        EXPECT_EQ(std::set<std::string>(videoFolders.begin(), videoFolders.end()),
                  (std::set<std::string>{"/Volumes/Card/DCIM", "/Volumes/Photos/2021/Other"}));
        std::set<std::string> videoRoots;
        for (const auto& root : reader->videoRootFolders())
            videoRoots.insert(root.path());
        // The roots are worked out from the videos' own folders. Other holds clip3.mov while Trip
        // holds no video, so Other is its own root here, although for the masters the root is its
        // parent 2021.
        EXPECT_EQ(videoRoots, (std::set<std::string>{"/Volumes/Card/DCIM", "/Volumes/Photos/2021/Other"}));
    }
}

TEST_F(CaptureOneMastersTest, CaptureDateIsTheStoredWallClockWhateverTheMachinesZone) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    ZIMAGE image = rows.newImage("a.jpg", location);
    image.ZEXP_DATE = 1'600'000'000.0;
    rows.insert(image);
    ZIMAGE infinite = rows.newImage("b.jpg", location);
    rows.insert(infinite);
    // The literal is beyond the range of a double, so SQLite stores infinity. Such a value cannot
    // become a date, but the image must still be read as a master, just without a capture date.
    rows.db().execute("UPDATE ZIMAGE SET ZEXP_DATE = 9e999 WHERE Z_PK = ?", {*infinite.Z_PK});
    catalog.close();

    // The sign in these zone names is reversed: Etc/GMT-2 lies two hours east of UTC. Were the
    // stored seconds taken as local time, the date would be off by 7200 seconds and the exact
    // comparison below would fail.
    const TimeZone zone("Etc/GMT-2");
    const auto reader = open(catalog.document(), noDiskReads());
    ASSERT_TRUE(reader);
    const auto master = masterOf(*reader, *image.Z_PK);
    ASSERT_TRUE(master && master->captureDate());
    // The stored seconds are the wall clock's: the capture date is those seconds, read in UTC, on a
    // computer two hours east of UTC as on any.
    EXPECT_EQ(master->captureDate()->timeIntervalSince1970(), 1'600'000'000.0);
    ASSERT_TRUE(master->metadata);
    EXPECT_EQ(master->metadata->captureDate, master->captureDate());
    const auto other = masterOf(*reader, *infinite.Z_PK);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->captureDate());
}

TEST_F(CaptureOneMastersTest, CachingAfterCancelledAndFilteredReads) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    std::vector<std::int64_t> images;
    for (int index = 0; index < 3; ++index)
        images.push_back(rows.addImage("i" + std::to_string(index) + ".jpg", location));
    catalog.close();

    const auto reader = open(catalog.document(), noDiskReads());
    ASSERT_TRUE(reader);
    auto cancelled = std::make_shared<SimpleCancellable>();
    cancelled->cancel();
    // Cancelled before it starts, the read gives an empty list. The maps must stay unset as well;
    // an empty map kept here would make the later full read look finished with no masters.
    EXPECT_TRUE(reader->masters(cancelled).empty());
    EXPECT_FALSE(reader->masterMap());
    EXPECT_FALSE(reader->importMasterMap());

    const std::set<std::string> one{reader->uuid(12, images[1])};
    const auto filtered = reader->masters(nullptr, std::optional<std::set<std::string>>(one));
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0]->uuid(), *one.begin());
    // One master was read, but it must not be kept as if it were the whole catalog. The full read
    // below has to return 3, not 1.
    EXPECT_FALSE(reader->masterMap());

    EXPECT_EQ(reader->masters(nullptr).size(), 3u);
    ASSERT_TRUE(reader->masterMap());
    // Once cached, a restriction picks from the cache; an empty one picks nothing.
    EXPECT_EQ(reader->masters(nullptr, std::optional<std::set<std::string>>(one)).size(), 1u);
    // An empty set differs from no restriction at all: without a set the three masters come back,
    // with an empty set none do.
    EXPECT_TRUE(
        reader->masters(nullptr, std::optional<std::set<std::string>>(std::set<std::string>{})).empty());
}

TEST_F(CaptureOneMastersTest, ImportSessionsAndKeywordIds) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    const auto imported = rows.addImage("a.jpg", location);
    const auto other = rows.addImage("b.jpg", location);
    const auto session = rows.addCollection(E::AlbumCollection, "Import 1", 3);
    rows.addMembership(session, imported, CaptureOneLibraryVersion::v21);
    const auto dogs = rows.addKeyword("Dogs");
    const auto cities = rows.addKeyword("Cities");
    rows.addKeyword("Rome");
    const auto paris = rows.addKeyword("Paris");
    catalog.close();

    const auto reader = open(catalog.document(), noDiskReads());
    ASSERT_TRUE(reader);
    // An import session is an album row, so its identifier joins the album entity's number, asked
    // from the reader, with the row's key. The same text must then serve as a query for the
    // masters of that import.
    const std::string sessionId = reader->uuid(reader->entityNumber(E::AlbumCollection), session);
    const auto master = masterOf(*reader, imported);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->importSessionUuid(), sessionId);
    EXPECT_FALSE(masterOf(*reader, other)->importSessionUuid());
    const CaptureOneImportDefinition definition(sessionId, std::nullopt);
    const auto inSession = reader->masters(definition);
    ASSERT_EQ(inSession.size(), 1u);
    EXPECT_EQ(inSession[0]->uuid(), master->uuid());

    ZVARIANTMETADATA metadata;
    // Commas separate the entries and bars the levels within one. Animals|Dogs gives the key of
    // Dogs, and Cities||Rome gives Cities but not Rome. The empty entry and Unknown give nothing.
    // Dogs at the end is given again, so order and repeats are kept: dogs, cities, paris, dogs.
    metadata.ZCONTENT_KEYWORDS = "Animals|Dogs,Cities||Rome,,Paris,Unknown,Dogs";
    EXPECT_EQ(reader->keywordIds(metadata), (std::vector<std::int64_t>{dogs, cities, paris, dogs}));
    EXPECT_TRUE(reader->keywordIds(ZVARIANTMETADATA{}).empty());

    // Managed bytes, then referenced ones.
    EXPECT_EQ(reader->masterFileSizes(), (std::pair<std::uint64_t, std::uint64_t>{2000, 0}));
}

TEST_F(CaptureOneMastersTest, Videos) {
    auto catalog = CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto clips = rows.addRelativePathLocation("Clips");
    const auto volume = rows.addPathLocation("/Volumes/A", "Clips");
    const auto managed = rows.addImage("clip.mov", clips, "MOVIE");
    const auto referenced = rows.addImage("clip.MTS", volume, "MOVIE");
    ZIMAGE trashed = rows.newImage("old.mov", clips, "MOVIE");
    trashed.ZISTRASHED = true;
    rows.insert(trashed);
    catalog.close();

    // Opened without the options that the other catalog tests pass, so the video reads are also
    // exercised under the default configuration.
    const auto reader = open(catalog.document());
    ASSERT_TRUE(reader);
    // Trashed movies are left out of the identifiers, as the reads leave them out.
    EXPECT_EQ(reader->videoIds().size(), 2u);
    EXPECT_EQ(reader->videos(nullptr).size(), 2u);
    // Movies share the image table with photos, so this checks that they do not turn up among the
    // masters as well.
    EXPECT_TRUE(reader->masters(nullptr).empty());

    const auto movie =
        std::dynamic_pointer_cast<CaptureOneVideoMasterDefinition>(reader->video(reader->uuid(12, managed)));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->videoPath(), (catalog.document() / "Clips/clip.mov").string());
    EXPECT_EQ(movie->videoFormat, VideoType::MOV);
    EXPECT_FALSE(movie->duration());
    EXPECT_FALSE(movie->importUuid);

    const auto far = std::dynamic_pointer_cast<CaptureOneVideoMasterDefinition>(
        reader->video(reader->uuid(12, referenced)));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->videoPath(), "/Volumes/A/Clips/clip.MTS");
    EXPECT_EQ(far->videoFormat, VideoType::MTS);
    EXPECT_TRUE(far->fileIsReference());
    EXPECT_EQ(reader->videoFolders(), std::vector<std::string>{"/Volumes/A/Clips"});

    // A cancelled read answers nothing and keeps nothing.
    const auto fresh = open(catalog.document());
    auto cancelled = std::make_shared<SimpleCancellable>();
    cancelled->cancel();
    EXPECT_TRUE(fresh->videos(cancelled).empty());
    EXPECT_EQ(fresh->videos(nullptr).size(), 2u);
}

TEST_F(CaptureOneMastersTest, SessionKeepsItsOwnImages) {
    auto session = CaptureOneFixture::session(folder.path(), "Shoot");
    auto& rows = session.rows();
    rows.addStandardRows();
    rows.db().execute("UPDATE ZDOCUMENTCONTENT SET ZDOCUMENTTYPE = 0");
    const auto capture = rows.addRelativePathLocation("Capture");
    const auto selects = rows.addRelativePathLocation("Selects");
    const auto four = rows.addRelativePathLocation("Output");
    // The keys are pinned because later lines depend on the order of insertion. The images in the
    // first two locations are kept, while the ones in location 4 and on the outside volume are
    // left out, which gives the count of 2 in the loop.
    ASSERT_EQ(four, 3);
    const auto extra = rows.addRelativePathLocation("Trash");
    ASSERT_EQ(extra, 4);
    const auto outside = rows.addPathLocation("/Volumes/Card", "DCIM");
    const auto kept = rows.addImage("IMG_0001.CR2", capture, "RAW");
    rows.addImage("IMG_0002.CR2", selects, "RAW");
    rows.addImage("trash.CR2", extra, "RAW");
    rows.addImage("card.CR2", outside, "RAW");
    session.close();

    // A session can be opened by its folder or by the database file itself. Both ways must give
    // the session reader, the same folder as catalogURL and the same masters.
    for (const fs::path& path : {session.document(), session.database()}) {
        SCOPED_TRACE(path.string());
        const auto reader = open(path, noDiskReads());
        ASSERT_TRUE(std::dynamic_pointer_cast<CaptureOneSessionHelper>(reader));
        EXPECT_EQ(reader->getCatalogType(), CatalogType::CaptureOneSession);
        EXPECT_EQ(reader->catalogURL(), session.document());
        EXPECT_EQ(reader->documentType(), CaptureOneDocumentType::session);
        EXPECT_EQ(reader->masterIds().size(), 2u);
        EXPECT_EQ(reader->masters(nullptr).size(), 2u);
        EXPECT_EQ(masterOf(*reader, kept)->masterPath(),
                  (session.document() / "Capture/IMG_0001.CR2").string());
    }

    const auto reader = open(session.document(), noDiskReads());
    // The identifier is given in capitals on purpose: the thumbnail's file name must carry it in
    // lower case. The path is built from the session folder, the location Capture, the cache
    // folders below it, and then the image name with the identifier in brackets.
    CaptureOneVersionDefinition version("ABCDEF00-0000-4000-8000-000000000001", reader->uuid(12, kept));
    version._masterPath = (session.document() / "Capture/IMG_0001.CR2").string();
    version.masterPathLocation = "Capture";
    EXPECT_EQ(reader->thumbnailPath(version),
              (session.document() /
               "Capture/CaptureOne/Cache/Thumbnails/IMG_0001.CR2.[abcdef00-0000-4000-8000-000000000001].cot")
                  .string());
    EXPECT_FALSE(reader->hasPreviews(version));
    // The same reader and version are asked before and after the file appears, so the answer must
    // come from a fresh look at the disk and not from the first result.
    session.addSessionThumbnail("Capture", "IMG_0001.CR2", version._uuid);
    EXPECT_TRUE(reader->hasPreviews(version));
    // A location that leads out of the session has no thumbnail.
    version.masterPathLocation = "../../elsewhere";
    EXPECT_EQ(reader->thumbnailPath(version), "");
}

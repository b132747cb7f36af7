// The Photos reader on libraries of our own making: its files and copy decision, the load's steps and
// their failures, the summary and signature, the volumes, and hostile libraries.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

using Q = NewApplePhotosSQLQueries;

// Returns the messages logged at exactly this level, in the order they were logged. The capture is
// shared, so the list goes back to its last clear(), which SetUp calls before each test of the
// fixture below.
std::vector<std::string> messagesAt(LogLevel level) {
    std::vector<std::string> messages;
    for (const auto& record : catalogLogCapture()->records())
        if (record.level == level)
            messages.push_back(record.message);
    return messages;
}

// Compares only the start of a message, because the reader's messages name the step and the
// library first and then append the error's own text after " : ", which a test does not want to
// spell out.
bool anyMessageStartsWith(LogLevel level, std::string_view start) {
    for (const auto& message : messagesAt(level))
        if (message.starts_with(start))
            return true;
    return false;
}

// The usual order in a test is build(), then rows added through the builder it returns, then
// load(), which closes the builder before the reader opens the library. A test that makes its
// reader another way closes the builder itself first.
class NewApplePhotosReader : public ::testing::Test {
protected:
    // The log capture outlives a single test. Without this, a message of an earlier test could
    // satisfy anyMessageStartsWith or break an exact comparison of messagesAt.
    void SetUp() override { catalogLogCapture()->clear(); }

    // The fixture owns the builder and hands out a reference to it, so a second call in the same
    // test would replace the builder and leave the first reference dangling.
    PhotosLibraryBuilder& build(PhotosNumbering numbering = PhotosNumbering::ventura,
                                std::string name = "Family") {
        _builder =
            std::make_unique<PhotosLibraryBuilder>(folder.path(), emptyPhotosLibrary(), numbering, name);
        return *_builder;
    }
    // Needs an earlier build(), as it uses _builder unchecked. The reader is given the address of
    // the fixture's provider, so volumes a test wants mounted are put into the provider before
    // this call.
    std::shared_ptr<NewApplePhotosCatalogHelper>
    load(CatalogLoadingHint hint = CatalogLoadingHint::standard) {
        _builder->close();
        return loadPhotosReader(_builder->library(), &provider, hint);
    }

    // Declared before _builder and therefore destroyed after it, so the builder is gone before the
    // folder that its library lies in.
    TestFolder folder;
    FakeVolumeProvider provider;
    std::unique_ptr<PhotosLibraryBuilder> _builder;
};

// A binary property list of one dictionary {"PLModelVersion": <data of 2 GiB>}, whose data object
// claims 2^31 bytes that the file does not hold.
Bytes plistClaimingTwoGibibytes() {
    // Every object's place is taken from plist.size() just before its bytes are added, so the
    // offsets count from the start of the file. With this header of 8 bytes the dictionary lies at
    // 8, the key at 11, the data at 26 and the offset table at 32.
    Bytes plist{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    const std::size_t dictionary = plist.size();
    plist.insert(plist.end(), {0xD1, 0x01, 0x02});
    const std::size_t key = plist.size();
    plist.push_back(0x5E); // an ASCII string of 14 characters
    for (const char c : std::string("PLModelVersion"))
        plist.push_back(static_cast<std::uint8_t>(c));
    const std::size_t data = plist.size();
    // The last four bytes are the claimed length, highest byte first: 0x80000000 is 2^31, or
    // 2147483648. No content follows, since the next thing written is the offset table. A reader
    // that trusted the length would allocate or read far beyond the file.
    plist.insert(plist.end(), {0x4F, 0x12, 0x80, 0x00, 0x00, 0x00});
    const std::size_t offsets = plist.size();
    // One byte for each offset is enough because 8, 11 and 26 are all below 256, and it agrees
    // with the offset size of 1 that the trailer gives. The order is that of the object numbers:
    // dictionary 0, key 1, data 2.
    plist.insert(plist.end(), {static_cast<std::uint8_t>(dictionary), static_cast<std::uint8_t>(key),
                               static_cast<std::uint8_t>(data)});
    // The trailer: six unused bytes, offset size 1, reference size 1, 3 objects, top object 0, the
    // offset table's place.
    plist.insert(plist.end(), {0, 0, 0, 0, 0, 0, 1, 1});
    plist.insert(plist.end(), {0, 0, 0, 0, 0, 0, 0, 3});
    plist.insert(plist.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    // The trailer's numbers take eight bytes each with the highest first, so a small value such as
    // the table's place, 32, goes into the last byte alone.
    plist.insert(plist.end(), {0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(offsets)});
    return plist;
}

} // namespace

// MARK: Files and answers

TEST_F(NewApplePhotosReader, AnswersForItsPackage) {
    build();
    auto reader = load();
    ASSERT_TRUE(reader);
    const fs::path library = _builder->library();
    EXPECT_EQ(reader->mainDatabaseUrl(), library / "database" / "Photos.sqlite");
    EXPECT_EQ(reader->walDatabaseUrl(), library / "database" / "Photos.sqlite-wal");
    EXPECT_EQ(reader->lockFileUrl(), library / "database" / "Photos.sqlite.lock");
    // The name comes from the builder's default "Family" and is the one that the reader's error
    // messages and issues quote in the other tests.
    EXPECT_EQ(reader->getCatalogName(), "Family");
    EXPECT_EQ(reader->getCatalogType(), CatalogType::NewApplePhotos);
    EXPECT_TRUE(reader->catalogIsAPackage());
    EXPECT_FALSE(reader->isCurrentlyOpenInApp());
    EXPECT_EQ(reader->catalogRendersUrl(), library / "resources" / "renders");
    EXPECT_EQ(reader->catalogDerivativesUrl(), library / "resources" / "derivatives");
    EXPECT_EQ(reader->catalogOriginalsUrl(), library / "originals");
    // The masters folder lies below the derivatives, not below the originals, so the two paths
    // must not be derived from one another.
    EXPECT_EQ(reader->catalogMastersUrl(), library / "resources" / "derivatives" / "masters");
    EXPECT_TRUE(reader->shouldCopyDatabase(CatalogLoadingHint::forceCopy));
    EXPECT_FALSE(reader->shouldCopyDatabase(CatalogLoadingHint::failable));
    // Photos is never seen running here.
    EXPECT_FALSE(reader->shouldCopyDatabase(CatalogLoadingHint::standard));
    // A library in rollback-journal mode without companions is read in place.
    EXPECT_TRUE(reader->isReadingInPlace());
}

TEST_F(NewApplePhotosReader, ALockFileOrAForcedCopyIsReadFromACopy) {
    build();
    _builder->close();
    // The file is empty: that it exists is enough to make the reader work on a copy. The stream is
    // a temporary, so the file is made and closed before the next line loads the library.
    std::ofstream(_builder->library() / "database" / "Photos.sqlite.lock") << "";
    auto locked = loadPhotosReader(_builder->library());
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->isReadingInPlace());
    // With the lock file gone, the hint is the only reason left for a copy, so the two causes are
    // tested apart.
    fs::remove(_builder->library() / "database" / "Photos.sqlite.lock");
    auto forced = loadPhotosReader(_builder->library(), nullptr, CatalogLoadingHint::forceCopy);
    ASSERT_TRUE(forced);
    EXPECT_FALSE(forced->isReadingInPlace());
}

// A library Photos has open, or left as it does: in WAL mode, with its "-wal" and "-shm" beside it and
// its latest rows only in the log. The reader reads them from its private copy, and nothing of the
// library changes, dates included.
TEST_F(NewApplePhotosReader, ALiveLibraryIsReadWithTheRowsOnlyItsLogHolds) {
    auto& b = build();
    b.walMode();
    const auto early = b.album("EARLY-ALBUM", "Early");
    b.keyword("K-EARLY", "Early");
    b.volume("V-1", "Disk", "UUID-1");
    b.db().forEachRow("PRAGMA wal_checkpoint(TRUNCATE)", {}, [](const Row&) { return false; });
    // Stops SQLite from checkpointing by itself once the log has grown, which would carry the late
    // rows into the main file.
    b.db().execute("PRAGMA wal_autocheckpoint = 0");
    const auto late = b.album("LATE-ALBUM", "Late");
    b.keyword("K-LATE", "Late");
    // When the last connection closes, SQLite normally checkpoints the log and deletes it. This
    // switch leaves the "-wal" file behind as a running application would, and it has to be set
    // before close().
    sqlite3_db_config(b.db().handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    b.close();
    const fs::path database = b.database();
    // These are preconditions of the test. Without a filled log and its "-shm" file, the
    // comparisons below could succeed without the log ever having been read.
    ASSERT_GT(fs::file_size(fs::path(database.string() + "-wal")), 0u);
    ASSERT_TRUE(fs::exists(fs::path(database.string() + "-shm")));
    {
        // The main file alone does not hold the late rows.
        TestFolder scratch;
        // The main file is copied alone into another folder. Opened in its own place, SQLite would
        // find the log beside it, show the late rows and possibly touch the library's files.
        fs::copy_file(database, scratch.path() / "main.sqlite");
        Database mainOnly(scratch.path() / "main.sqlite");
        EXPECT_EQ(mainOnly.fetchValue<std::int64_t>(
                      "SELECT count(*) FROM ZGENERICALBUM WHERE ZUUID = 'LATE-ALBUM'"),
                  0);
    }
    // Taken after the builder has closed and before any reader opens the library, so a difference
    // found later can only come from the readers.
    const auto before = folderState(b.library());

    auto reader = loadPhotosReader(b.library(), &provider);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->isReadingInPlace());
    EXPECT_EQ(reader->albumUUIDToPK(),
              (std::map<std::string, std::int64_t>{{"EARLY-ALBUM", early}, {"LATE-ALBUM", late}}));
    EXPECT_TRUE(reader->loadedKeywords()->keyword(std::string("K-EARLY")));
    EXPECT_TRUE(reader->loadedKeywords()->keyword(std::string("K-LATE")));
    // The reader is unloaded before the comparison, so that a change made while it lets go of the
    // library would be noticed as well.
    reader->unLoad();
    EXPECT_EQ(folderState(b.library()), before) << "nothing of the library may change, dates included";

    ReaderConformance kit;
    // Each call loads a fresh reader from the same library. The lambda refers to the builder,
    // which the fixture keeps until the test ends.
    kit.loadReader = [&] { return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(b.library())); };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
    EXPECT_EQ(folderState(b.library()), before);
}

TEST_F(NewApplePhotosReader, TheFactoryMakesThisReaderForACurrentLibrary) {
    const auto copy = copyRealPhotosLibrary(folder, "Test-13.0.0");
    auto reader = CatalogHelperFactory::getCatalogHelper(copy.string(), CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    // The factory returns the general helper type, so only a cast at run time shows which reader
    // it chose.
    EXPECT_TRUE(std::dynamic_pointer_cast<NewApplePhotosCatalogHelper>(reader));
    const auto app = catalog_type::appType(CatalogType::NewApplePhotos);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), "com.apple.Photos");
}

// MARK: Store metadata and entity numbers

TEST_F(NewApplePhotosReader, TheModelVersionPicksTheGeneration) {
    // One way of changing the store's metadata and what the reader makes of it. The version is
    // empty where none can be read, and issue tells whether the load also records a read issue.
    struct Case {
        std::string name;
        std::function<void(PhotosLibraryBuilder&)> metadata;
        std::optional<std::string> version;
        bool monterey;
        bool issue;
    };
    // The number is split at the thousands and its fraction dropped: 15004.0 becomes 15.4.0, 14999
    // becomes 14.999.0 and 14000.5 becomes 14.0.0. The Monterey generation starts at 15000. Text,
    // infinity or a missing row give no version and no issue, while a property list that cannot be
    // read, or is too long, gives an issue. Without a version the library counts as older than
    // Monterey.
    const std::vector<Case> cases{
        {"15000", [](auto& b) { b.setModelVersion(15000); }, "15.0.0", true, false},
        {"14999", [](auto& b) { b.setModelVersion(14999); }, "14.999.0", false, false},
        {"15004.0", [](auto& b) { b.setModelVersion(15004.0); }, "15.4.0", true, false},
        {"14000.5", [](auto& b) { b.setModelVersion(14000.5); }, "14.0.0", false, false},
        {"text", [](auto& b) { b.setModelVersion("15000"); }, std::nullopt, false, false},
        {"infinite", [](auto& b) { b.setModelVersion(HUGE_VAL); }, std::nullopt, false, false},
        {"the real 16502", [](auto&) {}, "16.502.0", true, false},
        {"no Z_METADATA row", [](auto& b) { b.db().execute("DELETE FROM Z_METADATA"); }, std::nullopt, false,
         false},
        {"not a property list",
         [](auto& b) {
             b.setMetadataPlist(Bytes{'n', 'o', 'p', 'e'});
         },
         std::nullopt, false, true},
        {"a data object claiming 2 GiB", [](auto& b) { b.setMetadataPlist(plistClaimingTwoGibibytes()); },
         std::nullopt, false, true},
        {"a value longer than 16 MiB",
         [](auto& b) { b.db().execute("UPDATE Z_METADATA SET Z_PLIST = zeroblob(16 * 1024 * 1024 + 1)"); },
         std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has a folder of its own, because each builder makes a library with the same
        // default name.
        TestFolder own;
        PhotosLibraryBuilder builder(own.path(), emptyPhotosLibrary());
        c.metadata(builder);
        builder.close();
        // Even with unusable metadata the load has to succeed. A missing version only picks the
        // older generation and does not stop the reader.
        auto reader = loadPhotosReader(builder.library());
        ASSERT_TRUE(reader);
        const auto version = reader->libraryModelVersion();
        EXPECT_EQ(version ? std::optional<std::string>(version->description()) : std::nullopt, c.version);
        EXPECT_EQ(reader->isMontereyLibrary(), c.monterey);
        // The keyword statement follows the generation alone, so a library without a version gets
        // the Big Sur statement even though its schema is that of a newer one.
        EXPECT_EQ(new_apple_photos_sql::allKeywordsQuery(reader->isMontereyLibrary()),
                  c.monterey ? Q::allKeywordsQueryMonterey : Q::allKeywordsQueryBigSur);
        EXPECT_EQ(reader->readIssues().size(), c.issue ? 1u : 0u);
        // The statements' names come from the schema whatever the generation.
        EXPECT_EQ(reader->schema()->names().keywords->keywordColumn, "Z_40KEYWORDS");
    }
}

TEST_F(NewApplePhotosReader, AStoreWithoutMetadataValueCannotBeLoaded) {
    // Here the metadata has no value at all. This is stricter than a missing Z_METADATA row, which
    // the test above loads without a version.
    build().setMetadataPlist(std::nullopt);
    _builder->close();
    // The reader is made without being loaded, so that Load() is called inside the try block and
    // its exception can be examined.
    auto reader = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(_builder->library(),
                                                                               CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    try {
        reader->Load();
        // Reached only when Load() returns instead of throwing, so a load that wrongly succeeds
        // cannot pass unnoticed.
        ADD_FAILURE() << "loaded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        EXPECT_EQ(error.payload(), "The version of the Apple Photos library cannot be determined.");
    }
    EXPECT_TRUE(
        anyMessageStartsWith(LogLevel::severe, "Cannot reliably determine the version of the catalog"));
    EXPECT_TRUE(anyMessageStartsWith(
        LogLevel::severe, "Cannot reliably determine the version of the catalog for the Apple Photos "
                          "catalog 'Family' : "));
    // The cause is thrown once. A further Load() on the same reader answers false and does not
    // throw again, so a caller has to keep the first error.
    EXPECT_FALSE(reader->Load());
}

// Every asset scan joins the additional attributes: a library without them fails its load with the
// cause, rather than loading as a library of no photos.
TEST_F(NewApplePhotosReader, ALibraryWithoutAdditionalAttributesFailsItsLoadWithTheCause) {
    build().db().execute("DROP TABLE ZADDITIONALASSETATTRIBUTES");
    _builder->close();
    auto reader = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(_builder->library(),
                                                                               CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    try {
        reader->Load();
        ADD_FAILURE() << "loaded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        EXPECT_EQ(error.payload(),
                  "The Apple Photos library 'Family' cannot be read: it has no table "
                  "ZADDITIONALASSETATTRIBUTES, which holds its photos' file names and sizes.");
    }
    // As with missing metadata, the second attempt on a failed reader is a plain false.
    EXPECT_FALSE(reader->Load());
}

TEST_F(NewApplePhotosReader, EntityNumbersComeFromTheLibrary) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER);"
                     "INSERT INTO Z_PRIMARYKEY VALUES (1, 'Asset', 0), (2, NULL, 0), (4, 'Album', 0), "
                     "(7, 'Album', 0);");
    const auto pk = NewApplePhotosCatalogHelper::loadPK(db);
    // The row without a name is skipped, and of the two rows called 'Album', 4 and 7, the later
    // one wins.
    EXPECT_EQ(pk, (std::map<std::string, std::int64_t>{{"Album", 7}, {"Asset", 1}}));
    // Without the table loadPK throws a CatalogError with a fixed sentence, so the caller sees
    // which step failed and not SQLite's own message.
    db.execute("DROP TABLE Z_PRIMARYKEY");
    try {
        NewApplePhotosCatalogHelper::loadPK(db);
        ADD_FAILURE() << "read";
    } catch (const CatalogError& error) {
        EXPECT_EQ(
            error.payload(),
            "The catalog database could not be accessed as expected when loading the catalog primary keys.");
    }

    // A library whose Z_PRIMARYKEY lists no Album: its number is -1 and no album is found.
    auto& builder = build();
    builder.album("ALBUM-1", "Trip");
    // The album's own row stays in the library and only its entity's number goes. That the album
    // is then missing from the cache and from the count shows that both depend on this number.
    builder.db().execute("DELETE FROM Z_PRIMARYKEY WHERE Z_NAME = 'Album'");
    auto reader = load();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->entityPK(NewApplePhotosEntity::Album), -1);
    EXPECT_TRUE(reader->albumUUIDToPK().empty());
    EXPECT_EQ(reader->getInfo().albumCount, 0);
    // Before a load, every number is -1.
    auto unloaded = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(
        _builder->library(), CatalogHelperConfiguration{});
    EXPECT_EQ(unloaded->entityPK(NewApplePhotosEntity::Asset), -1);
}

// MARK: The load's caches

TEST_F(NewApplePhotosReader, TheCachesHoldTheVisibleObjectsWithTheirIdentifiers) {
    // Next to one good row of each sort stand rows that each break a single condition: trashed,
    // hidden, of another kind, or without a UUID or title. If one of the conditions is lost,
    // exactly one extra entry appears in a map.
    auto& b = build();
    const auto photo = b.asset("PHOTO");
    const auto video = b.asset("VIDEO", 1);
    b.asset("TRASHED", 0, {{"ZTRASHEDSTATE", 1}});
    b.asset("HIDDEN", 0, {{"ZVISIBILITYSTATE", 2}});
    b.asset("AUDIO", 2);
    b.insert("ZASSET", {{"ZUUID", nullptr}, {"ZKIND", 0}, {"ZTRASHEDSTATE", 0}, {"ZVISIBILITYSTATE", 0}});
    const auto album = b.album("ALBUM", "Trip");
    b.album("TRASHED-ALBUM", "Old", 2, {{"ZTRASHEDSTATE", 1}});
    // Right in every respect but its missing UUID. The caches are keyed by UUID, so such a row has
    // no place in them.
    b.insert("ZGENERICALBUM",
             {{"ZUUID", nullptr}, {"ZKIND", 2}, {"ZTRASHEDSTATE", 0}, {"Z_ENT", b.entity("Album")}});
    const auto session = b.importSession("SESSION", 600000000.0);
    const auto sea = b.keyword("K-SEA", "Sea");
    b.keyword("K-UNUSED", "Unused");
    b.keyword("K-NO-TITLE", std::nullopt);
    b.keyword(std::nullopt, "No uuid");
    // Keywords are tied to the row of additional attributes and not to the asset itself, hence
    // attributes here and key in the comparisons of assets below.
    b.tag(photo.attributes, sea);
    b.tag(video.attributes, sea);
    auto reader = load();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->imageAssetsUUIDToPK(), (std::map<std::string, std::int64_t>{{"PHOTO", photo.key}}));
    EXPECT_EQ(reader->videoAssetsUUIDToPK(), (std::map<std::string, std::int64_t>{{"VIDEO", video.key}}));
    EXPECT_EQ(reader->albumUUIDToPK(), (std::map<std::string, std::int64_t>{{"ALBUM", album}}));
    EXPECT_EQ(reader->sessionPKToUUID(), (std::map<std::int64_t, std::string>{{session, "SESSION"}}));
    EXPECT_EQ(reader->rootStructureNodePK(), 1);

    const auto keywords = reader->loadedKeywords();
    // K-SEA and K-UNUSED remain. A keyword that no photo uses is kept and merely marked as not
    // referenced, while one lacking its title or its UUID is dropped.
    EXPECT_EQ(keywords->count(), 2u);
    const auto seaKeyword = keywords->keyword(std::string("K-SEA"));
    ASSERT_TRUE(seaKeyword);
    EXPECT_TRUE(seaKeyword->isReferenced());
    EXPECT_EQ(seaKeyword->id(), sea);
    EXPECT_EQ(seaKeyword->searchName(), "sea");
    EXPECT_FALSE(seaKeyword->parent());
    ASSERT_TRUE(keywords->keyword(std::string("K-UNUSED")));
    EXPECT_FALSE(keywords->keyword(std::string("K-UNUSED"))->isReferenced());
    // One reference comes from the photo and one from the video, so the count covers both kinds of
    // asset.
    EXPECT_EQ(reader->keywordReferenceCounts().at(sea), 2);
    // Rows that are left out by rule are no errors and leave no issue behind.
    EXPECT_TRUE(reader->readIssues().empty());
}

TEST_F(NewApplePhotosReader, DetectedFacesAreThoseOfNamedPersonsOnAssetsThatExist) {
    auto& b = build();
    // Orientation 3 is what gives the faces of this asset their rotation of 180 below. The second
    // asset sets none and gets 0.
    const auto first = b.asset("A-1", 0, {{"ZORIENTATION", 3}});
    const auto second = b.asset("A-2");
    const auto named = b.person("P-NAMED", "Ann");
    const auto unnamed = b.person("P-UNVERIFIED", "Bob", 0);
    // The three numbers are the centre's x and y and the size. Here the left edge is 0.5 - 0.2 / 2
    // = 0.4 and the other edge 0.4 - 0.1, which in doubles is 0.30000000000000004, the value the
    // exact comparison below spells out.
    b.face("F-1", first.key, named, 0.5, 0.4, 0.2);
    // Its centre lies so near the edge that the rectangle starts outside the image: 0.05 - 0.1 =
    // -0.05.
    b.face("F-2", first.key, named, 0.05, 0.5, 0.2);
    b.face("F-3", second.key, named, 0.1, 0.1, 0.1);
    b.face("F-4", first.key, unnamed, 0.5, 0.5, 0.1); // a person who is not verified
    b.face("F-5", 999, named, 0.5, 0.5, 0.1);         // an asset that is gone
    b.face("F-6", first.key, named, std::nullopt, 0.5, 0.1);
    b.face("F-7", first.key, std::nullopt, 0.5, 0.5, 0.1);
    auto reader = load();
    ASSERT_TRUE(reader);
    const auto faces = reader->detectedFacesByAsset();
    // Of the five faces on the first asset only F-1 and F-2 remain, and the face on the missing
    // asset 999 adds no entry to the map.
    ASSERT_EQ(faces.size(), 2u);
    const auto& onFirst = faces.at("A-1");
    ASSERT_EQ(onFirst.size(), 2u);
    // In row order; the rectangle is centre minus half the size, not clamped; the asset's turn.
    EXPECT_EQ(onFirst[0]->rect(), Rect(0.4, 0.30000000000000004, 0.2, 0.2));
    EXPECT_NEAR(onFirst[1]->rect().x(), -0.05, 1e-12);
    EXPECT_EQ(onFirst[0]->rotation(), 180);
    // The UUID a detected face carries is that of its person, not the face's own "F-1".
    EXPECT_EQ(onFirst[0]->faceUuid(), "P-NAMED");
    EXPECT_EQ(onFirst[0]->confidence(), 1.0);
    EXPECT_EQ(faces.at("A-2").size(), 1u);
    EXPECT_EQ(faces.at("A-2")[0]->rotation(), 0);
}

TEST(NewApplePhotosDetectedFace, TheRotationFollowsTheExifOrientation) {
    // Orientations go in pairs, a plain one and its mirrored partner, and both get the same
    // rotation. Values outside 1 to 8 and a missing value count as unrotated.
    const std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> cases{
        {1, 0},   {2, 0},   {3, 180}, {4, 180}, {5, 90},          {6, 90},
        {7, 270}, {8, 270}, {0, 0},   {9, 0},   {std::nullopt, 0}};
    for (const auto& [orientation, rotation] : cases)
        EXPECT_EQ(NewApplePhotosDetectedFace::rotation(orientation), rotation) << orientation.value_or(-1);
    // The rectangle turned by the rotation (unit coordinates of the image).
    const std::vector<std::pair<std::int64_t, Rect>> turned{{90, Rect(0.3, 0.4, 0.2, 0.2)},
                                                            {180, Rect(0.4, 0.5, 0.2, 0.2)},
                                                            {270, Rect(0.5, 0.4, 0.2, 0.2)},
                                                            {0, Rect(0.4, 0.3, 0.2, 0.2)}};
    // For a rectangle at x, y with size w, h, a turn of 90 gives x' = y and y' = 1 - x - w, here
    // 0.3 and 0.4. A turn of 180 gives 1 - x - w and 1 - y - h, here 0.4 and 0.5, and 270 gives 1
    // - y - h and x, here 0.5 and 0.4.
    for (const auto& [rotation, rect] : turned) {
        const NewApplePhotosDetectedFace face(1, "A", "P", Rect(0.4, 0.3, 0.2, 0.2), rotation);
        EXPECT_NEAR(face.orientedRect().x(), rect.x(), 1e-12) << rotation;
        EXPECT_NEAR(face.orientedRect().y(), rect.y(), 1e-12) << rotation;
    }
}

TEST_F(NewApplePhotosReader, AFailingStepKeepsWhatItReadAndTheLoadGoesOn) {
    auto& b = build();
    b.volume("V-1", "First", "UUID-1");
    b.volume("V-2", "Second", "UUID-2");
    const auto asset = b.asset("A-1");
    b.face("F-1", asset.key, b.person("P-1", "Ann"), 0.5, 0.5, 0.1);
    // The volumes become a view whose second row fails to compute.
    b.db().executeScript("ALTER TABLE ZFILESYSTEMVOLUME RENAME TO STORED_VOLUMES;"
                         "CREATE VIEW ZFILESYSTEMVOLUME AS SELECT Z_PK, ZNAME, ZUUID, ZVOLUMEUUIDSTRING, "
                         "CASE WHEN Z_PK >= 2 THEN abs(-9223372036854775807 - 1) END AS BROKEN "
                         "FROM STORED_VOLUMES ORDER BY Z_PK;");
    // In SQLite abs() of the smallest 64-bit integer is an overflow error. The CASE reaches it
    // from the second row on, so the query delivers one volume and then fails in the middle of its
    // rows, which a missing table could not show.
    auto reader = load();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->fileVolumes().size(), 1u);
    EXPECT_EQ(reader->fileVolumes().count("V-1"), 1u);
    // The failure is reported once, as an issue and in the log, and does not reach the caller as
    // an exception.
    ASSERT_EQ(reader->readIssues().size(), 1u);
    EXPECT_TRUE(reader->readIssues().front().description.starts_with(
        "Error while retrieving the Volumes of the Apple Photos catalog 'Family' : "));
    EXPECT_TRUE(anyMessageStartsWith(LogLevel::severe, "Error while retrieving the Volumes"));
    // The next step ran.
    EXPECT_EQ(reader->detectedFacesByAsset().size(), 1u);
}

TEST_F(NewApplePhotosReader, EveryStepFailingLeavesAReadableLibraryWithAnIssueEach) {
    auto& b = build();
    // Each table a step reads is replaced by one it cannot read.
    b.db().executeScript("DROP TABLE ZKEYWORD; DROP TABLE ZFILESYSTEMVOLUME; DROP TABLE ZPERSON;"
                         "ALTER TABLE ZGENERICALBUM RENAME TO OLDALBUM;");
    // The load succeeds although four tables are gone. Renaming ZGENERICALBUM alone accounts for
    // four of the seven issues, those of the albums, the import sessions, the root and the album
    // listing. The keywords, volumes and persons account for one each.
    auto reader = load();
    ASSERT_TRUE(reader);
    // Each issue names its step and the library, then the error.
    std::vector<std::string> starts;
    // Keeps the part before " : ", because the SQL error after it is not under test. A description
    // without that mark would be kept whole. As the list is compared in order, it also fixes the
    // order of the load's steps.
    for (const auto& issue : reader->readIssues())
        starts.push_back(issue.description.substr(0, issue.description.find(" : ")));
    EXPECT_EQ(starts, (std::vector<std::string>{
                          "Unable to load the album cache for the Apple Photos catalog 'Family'",
                          "Unable to load the import sessions cache for the Apple Photos catalog 'Family'",
                          "Unable to load the keywords cache for the Apple Photos catalog 'Family'",
                          "Failed to find the root structure PK for the Apple Photos catalog 'Family'",
                          "Error while retrieving the Volumes of the Apple Photos catalog 'Family'",
                          "Unable to lookup face detections in 'Family'",
                          // The album listing the load hands to the organisable index.
                          "Unable to determine the albums for the Apple Photos catalog 'Family'",
                      }));
}

// MARK: Summary and signature

TEST_F(NewApplePhotosReader, TheSummaryCountsKindsDatesAndCloudMasters) {
    auto& b = build();
    // Even numbers get subtype 0 and odd ones 2, and both count as photos. The dates run from 100
    // to 109, so the last one is the end date expected below.
    for (int i = 0; i < 10; ++i)
        b.asset("PHOTO-" + std::to_string(i), 0,
                {{"ZKINDSUBTYPE", i % 2 == 0 ? 0 : 2},
                 {"ZDATECREATED", 100.0 + i},
                 {"ZMODIFICATIONDATE", 5000.0}});
    // These are the earliest dates that count, so the start date of 50 shows that videos take part
    // in the range too.
    for (int i = 0; i < 3; ++i)
        b.asset("VIDEO-" + std::to_string(i), 1, {{"ZDATECREATED", 50.0}});
    // Kinds 7 and 8 are neither photo nor video and enter neither count. The first two share kind
    // and subtype and must therefore produce a single line in the log.
    b.asset("OTHER-1", 7, {{"ZKINDSUBTYPE", 1}});
    b.asset("OTHER-2", 7, {{"ZKINDSUBTYPE", 1}});
    b.asset("OTHER-3", 8);
    // A damaged date far beyond the year 9999 does not stretch the range.
    b.asset("FUTURE", 0, {{"ZDATECREATED", 123456789012345.0}});
    // Its date of 1.0 lies before all the others, so a start date of 1 would show that trashed
    // assets had been counted in.
    b.asset("TRASHED", 0, {{"ZTRASHEDSTATE", 1}, {"ZDATECREATED", 1.0}});
    b.album("ALBUM-1", "One");
    b.album("ALBUM-2", "Two");
    // The kind 4000 keeps this one out of the album count, which stays at 2.
    b.album("FOLDER", "Folder", 4000);
    b.person("P-1", "Ann");
    b.person("P-2", "Bob", 0);
    for (int i = 0; i < 5; ++i)
        b.insert("ZCLOUDMASTER", {});
    auto reader = load();
    ASSERT_TRUE(reader);
    const auto info = reader->getInfo();
    ASSERT_TRUE(info.photoCount && info.videoCount);
    // The ten photos and FUTURE make 11: a damaged date is left out of the range, but its asset
    // still counts as a photo.
    EXPECT_EQ(info.photoCount->otherMasterCount, 11);
    EXPECT_EQ(info.photoCount->versionCount, 11);
    EXPECT_EQ(info.photoCount->rawMasterCount + info.photoCount->jpegMasterCount, 0);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 3);
    EXPECT_EQ(info.videoCount->versionCount, 3);
    EXPECT_EQ(info.albumCount, 2);
    // The number of verified persons, so Ann counts and Bob, added with 0, does not.
    EXPECT_EQ(info.faceCount, 1);
    EXPECT_EQ(info.startDate, Date::sinceReferenceDate(50.0));
    EXPECT_EQ(info.endDate, Date::sinceReferenceDate(109.0));
    EXPECT_EQ(info.lastEditDate, Date::sinceReferenceDate(5000.0));
    EXPECT_FALSE(info.lastImportDate);
    EXPECT_TRUE(info.hasActiveCloudSynchronization);
    EXPECT_EQ(info.cloudUsage, (CatalogCloudUsage{.isActive = true, .mastersToDownload = 5}));
    EXPECT_EQ(info.databaseVersion, "5001");
    EXPECT_EQ(info.catalogUUID, "FB0D7166-9E8C-4221-B8B7-ECBB52D34CC3");
    EXPECT_EQ(reader->cloudMasterCount(), 5);
    EXPECT_TRUE(reader->mastersInTheCloud());
    // One line per unknown pair of kind and subtype.
    EXPECT_EQ(
        messagesAt(LogLevel::severe),
        (std::vector<std::string>{"Some unknow type=7 and subtype=1 combination reached in Apple Photos",
                                  "Some unknow type=8 and subtype=0 combination reached in Apple Photos"}));

    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->type(), "Catalog");
    EXPECT_EQ(signature->masterCount(), 11);
    EXPECT_EQ(signature->versionCount(), 11);
    EXPECT_EQ(signature->videoCount(), 3);
    EXPECT_EQ(signature->videoVersionCount(), 3);
    EXPECT_EQ(signature->albumCount(), 2);

    // The summary is kept: a later change of the library is not seen by the same reader.
    {
        // The row is written through a connection of its own, which closes at the end of this
        // block, before the reader is asked again.
        Database db(_builder->database());
        db.execute(
            "INSERT INTO ZASSET (ZUUID, ZKIND, ZTRASHEDSTATE, ZVISIBILITYSTATE) VALUES ('LATE', 0, 0, 0)");
    }
    EXPECT_EQ(reader->getInfo().photoCount->otherMasterCount, 11);
}

TEST_F(NewApplePhotosReader, TheDatabaseVersionIsTheSchemaVersionAsText) {
    const std::vector<std::pair<PropertyValue, std::optional<std::string>>> cases{
        {PropertyValue("5001"), "5001"},
        {PropertyValue(5001), "5001"},
        {PropertyValue(5001.5), std::nullopt}};
    // The version is stored as text or as a whole number and both read as "5001". A fraction is
    // not rounded: the summary then has no version and the signature shows its text for an unknown
    // one.
    for (const auto& [value, version] : cases) {
        TestFolder own;
        PhotosLibraryBuilder builder(own.path(), emptyPhotosLibrary());
        builder.setLibrarySchemaVersion(value);
        builder.close();
        auto reader = loadPhotosReader(builder.library());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->getInfo().databaseVersion, version);
        EXPECT_EQ(reader->signature()->version(), version.value_or(std::string(CatalogSignature::unknown)));
    }
}

TEST_F(NewApplePhotosReader, AnUnloadedReaderHasNoSummaryToKeep) {
    build();
    _builder->close();
    auto reader = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(_builder->library(),
                                                                               CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    // Before a load there is no summary, and asking does not trigger one. getInfo() still knows
    // the catalog's type but holds no counts, and signature() is null, so callers have to test it.
    EXPECT_FALSE(reader->summary());
    EXPECT_EQ(reader->getInfo().type, CatalogType::NewApplePhotos);
    EXPECT_FALSE(reader->getInfo().photoCount);
    EXPECT_EQ(reader->signature(), nullptr);
    EXPECT_EQ(reader->cloudMasterCount(), 0);
    EXPECT_TRUE(reader->volumes().empty());
}

TEST_F(NewApplePhotosReader, GeneratedLibrariesConform) {
    // The same checks run for all three ways of numbering entities, each on a library in its own
    // folder.
    for (const auto numbering :
         {PhotosNumbering::ventura, PhotosNumbering::bigSur, PhotosNumbering::catalina}) {
        TestFolder own;
        PhotosLibraryBuilder builder(own.path(), emptyPhotosLibrary(), numbering);
        builder.volume("V-1", "Disk", "UUID-1");
        builder.close();
        // Everything but the summary is read at load, so there is no later read to break.
        ReaderConformance kit;
        kit.loadReader = [&] {
            return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(builder.library()));
        };
        EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
    }
}

// MARK: Volumes

TEST_F(NewApplePhotosReader, VolumesAreOnlineWhenAMountedVolumeHasTheirUuid) {
    // Two of the mounted volumes have the same UUID in different letter case, and Archive bears
    // the name of a stored volume but another UUID. The list is filled before load(), since the
    // volumes are matched while the library loads.
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT"),
                        FakeVolumeProvider::volume("/media/me/Photos", "Photos", "ab-cd-01"),
                        FakeVolumeProvider::volume("/media/me/Photos Copy", "Photos", "AB-CD-01"),
                        FakeVolumeProvider::volume("/media/me/Archive", "Archive", "OTHER")};
    auto& b = build();
    b.volume("Z-ONLINE", "Old Name", "AB-CD-01");
    b.volume("A-OFFLINE", "Archive", "GONE");
    b.volume("M-AWAY", "Away Disk", "GONE-TOO");
    // This row and the two after it each lack one of name, ZUUID or volume UUID. All three are
    // dropped, which leaves three of the six volumes.
    b.volume("N-NULL-NAME", std::nullopt, "X");
    b.volume(std::nullopt, "No uuid", "X");
    b.volume("N-NULL-VOLUME", "Name", std::nullopt);
    auto reader = load();
    ASSERT_TRUE(reader);
    const auto volumes = reader->volumes();
    ASSERT_EQ(volumes.size(), 3u);
    // In the order of their ZUUID, not of their names.
    EXPECT_EQ(volumes[0]->uuid(), "A-OFFLINE");
    EXPECT_EQ(volumes[1]->uuid(), "M-AWAY");
    EXPECT_EQ(volumes[2]->uuid(), "Z-ONLINE");
    // The first mounted volume with the UUID, whatever its letter case.
    EXPECT_TRUE(volumes[2]->isOnline());
    // The path is that of the mounted disk, although the library still knows it as "Old Name". Of
    // the two disks with this UUID the first in the provider's list is taken.
    EXPECT_EQ(volumes[2]->fileUrl(), "/media/me/Photos");
    // Offline where a Mac would mount it, as this machine maps that place: another disk of the name.
    EXPECT_FALSE(volumes[0]->isOnline());
    // A disk of the same name only supplies a likely path. It does not make the volume online,
    // since its UUID is OTHER and not GONE.
    EXPECT_EQ(volumes[0]->fileUrl(), "/media/me/Archive");
    EXPECT_FALSE(volumes[1]->isOnline());
    // No mounted disk is called "Away Disk", so the path remains the place under /Volumes where a
    // Mac would mount it.
    EXPECT_EQ(volumes[1]->fileUrl(), "/Volumes/Away Disk");
    // The members asked below are checked through the reader's own volume type. The pointer only
    // borrows, as volumes[1] keeps the object.
    const auto* away = dynamic_cast<NewApplePhotosFileVolume*>(volumes[1].get());
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(away->description(), "New Apple Photos File Volume 'Away Disk'");
    EXPECT_EQ(away->debugDescription(),
              "New Apple Photos File Volume 'Away Disk' with url:/Volumes/Away Disk");
    EXPECT_EQ(away->volumeName(), "Away Disk");
    EXPECT_EQ(away->volumeUUID(), "GONE-TOO");
}

TEST(NewApplePhotosFileVolume, EqualByUuidOrderedByName) {
    FakeVolumeProvider none;
    const NewApplePhotosFileVolume a(1, "U-1", "Beta", "SAME", none);
    const NewApplePhotosFileVolume b(2, "U-2", "Alpha", "SAME", none);
    const NewApplePhotosFileVolume c(3, "U-3", "Alpha", "same", none);
    // Equality looks only at the volume's UUID, the fourth argument: the keys, ZUUIDs and names of
    // a and b all differ. It is exact about letter case, as the next line shows, unlike the search
    // for a mounted volume.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // The order looks only at the name, so a == b and b < a hold at the same time. Code that sorts
    // volumes must not take neither-is-less to mean equal, nor the reverse.
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(b <= c && c <= b && !(b < c));
    EXPECT_TRUE(a > b && a >= b);
}

TEST_F(NewApplePhotosReader, AVolumeNameThatIsNoFolderNameIsNeverAPath) {
    provider.volumes = {FakeVolumeProvider::volume("/media/me/Mounted", "Mounted", "MOUNTED")};
    auto& b = build();
    // Joined to a mount folder, these names would lead out of it, name a deeper folder or name the
    // folder itself. Their UUID matches no mounted disk, so the name would be the only source of a
    // path.
    for (const char* name : {"../x", "..", "a/b", ""})
        b.volume(std::string("V") + name, name, "UNMOUNTED");
    b.volume("V-MOUNTED", "../y", "MOUNTED");
    auto reader = load();
    ASSERT_TRUE(reader);
    for (const auto& volume : reader->volumes()) {
        SCOPED_TRACE(volume->uuid());
        if (volume->uuid() == "V-MOUNTED") {
            // Found by its UUID: the name plays no part.
            EXPECT_TRUE(volume->isOnline());
            EXPECT_EQ(volume->fileUrl(), "/media/me/Mounted");
        } else {
            EXPECT_FALSE(volume->isOnline());
            // No path at all, where an ordinary offline volume would still get one under /Volumes.
            EXPECT_EQ(volume->fileUrl(), std::nullopt);
        }
    }
    // Four unmounted volumes and the mounted one: a bad name is recorded even when the volume is
    // found by its UUID.
    EXPECT_EQ(reader->readIssues().size(), 5u);
}

TEST_F(NewApplePhotosReader, MastersOnAVolumeAreCountedOnce) {
    auto& b = build();
    const auto disk = b.volume("V-1", "Disk", "UUID-1");
    b.volume("V-EMPTY", "Empty", "UUID-2");
    const auto photo = b.asset("PHOTO");
    const auto video = b.asset("VIDEO", 1);
    // The photo has two resources on the disk and the video one, besides one on no volume. That
    // makes three rows on the disk but two assets, and the count is of assets.
    b.resource(photo.key, disk);
    b.resource(photo.key, disk);
    b.resource(video.key, disk);
    b.resource(video.key, std::nullopt);
    auto reader = load();
    ASSERT_TRUE(reader);
    const auto volumes = reader->fileVolumes();
    EXPECT_EQ(reader->masterCount(*volumes.at("V-1")), 2);
    EXPECT_EQ(reader->masterCount(*volumes.at("V-EMPTY")), 0);

    // A volume of another reader is not looked up.
    class OtherVolume : public FileVolume {
    public:
        // The same UUID as a volume the library does have, so the answer 0 below must come from
        // the foreign type and not from an unknown UUID.
        std::string uuid() const override { return "V-1"; }
        bool isOnline() const override { return true; }
        std::optional<std::string> fileUrl() const override { return "/"; }
    };
    EXPECT_EQ(reader->masterCount(OtherVolume()), 0);
}

// MARK: Threads

TEST_F(NewApplePhotosReader, QuestionsFromAnotherThreadDuringTheLoadSeeWholeCaches) {
    auto& b = build();
    // Enough rows that a cache published while it is being filled has a fair chance of being seen
    // with a number between 0 and 200.
    for (int i = 0; i < 200; ++i) {
        const auto asset = b.asset("A-" + std::to_string(i));
        b.tag(asset.attributes, b.keyword("K-" + std::to_string(i), "Keyword " + std::to_string(i)));
    }
    b.volume("V-1", "Disk", "UUID-1");
    _builder->close();
    auto reader = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(_builder->library(),
                                                                               CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    // Set before the second thread starts and before the load, which needs it to match the
    // volumes.
    reader->setVolumeProvider(provider);
    std::atomic<bool> loaded{false};
    // A plain counter suffices: only the asking thread changes it, and this thread reads it after
    // join().
    std::size_t asked = 0;
    std::thread asking([&] {
        // Each cache is seen before a step or after it, never half filled.
        do {
            // Taken as one result and tested twice. Asking the reader again for the size could see
            // the cache before the load's step and then after it.
            const auto images = reader->imageAssetsUUIDToPK();
            EXPECT_TRUE(images.empty() || images.size() == 200u);
            const auto keywords = reader->loadedKeywords();
            EXPECT_TRUE(keywords->count() == 0 || keywords->count() == 200u);
            // The answers of these calls are not examined. They are made so that every one of
            // these questions overlaps with the load.
            reader->pk();
            reader->fileVolumes();
            reader->detectedFacesByAsset();
            reader->readIssues();
            reader->schema()->renderedText(Q::allDetectedFaces);
            ++asked;
        } while (!loaded.load());
    });
    // The load runs on this thread while the other one asks. The loop tests its condition at the
    // end, so at least one round is made even if the load finishes first.
    reader->Load();
    loaded = true;
    // The thread uses reader, loaded and asked by reference, so it has to end before they are read
    // below or go out of scope.
    asking.join();
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(reader->imageAssetsUUIDToPK().size(), 200u);
    EXPECT_EQ(reader->loadedKeywords()->count(), 200u);
}

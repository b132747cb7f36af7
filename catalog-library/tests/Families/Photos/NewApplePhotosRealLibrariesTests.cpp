// The Photos reader on the three real libraries of the test data (macOS 10.15.7, 13.0 and the empty
// 13.5 one), each read on a private copy: the resolved names, every statement, the load's caches, the
// summary, the volumes, and the source left as it was.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "database/Database.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

using Q = NewApplePhotosSQLQueries;

// Checks the Photos reader against known values from three library copies, from resolved table
// names up to the summary and the conformance kit. The expected names and counts sit in
// `realLibraries()`, which most tests loop over; the summary test has a table of its own. Each
// pass makes a new `TestFolder` and reader, so nothing carries over from one library to the next
// and the tests can run in any order. `isoText` and `snapshotOf` turn dates and folders into plain
// values that compare with `==`, and a missing date becomes the word "absent".
std::string isoText(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date) : std::string("absent");
}

// The bytes and modification time of every file of a folder, by name.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshotOf(const fs::path& folder) {
    // The map is sorted by file name, so two snapshots compare equal whatever order the directory
    // is listed in, and an added, removed or renamed file shows as well as a changed one.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Binary mode keeps the stream from translating line ends, which would hide or invent
        // differences.
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            fs::last_write_time(entry.path())};
    }
    return files;
}

// The one problem the kit cannot ask away: the keyword interface is asked about photos only, so a
// keyword that only videos carry ("Travel" of the 10.15.7 library) is answered for the video versions,
// which the kit does not ask.
std::vector<std::string> withoutVideoOnlyKeywords(std::vector<std::string> problems) {
    // Only an entry equal to the whole text is dropped. The same complaint about another keyword
    // stays in the list, and so does this one if the kit words it differently, which fails the
    // conformance test instead of hiding a problem.
    std::erase(problems,
               "[answers] keyword BF318292-2E59-46CC-84A5-2BC88A4D1A2C 'Travel': images refer to it, "
               "but keywords() gives it to none of them");
    return problems;
}

// The table below fills this struct by position, so a field added or moved here has to be added or
// moved in all three rows.
struct RealLibrary {
    std::string name;
    std::string assetTable;
    // The number inside the join column names: 34 goes with `Z_34ASSETS`, 3 with `Z_3ASSETS`. It
    // is not always the number `entityPK` gives for Asset, which is 35 in the 10.15.7 library.
    std::int64_t assetEntity;
    NewApplePhotosAlbumContentsNames albumContents;
    NewApplePhotosKeywordNames keywords;
    std::optional<std::int64_t> rootFolder;
    std::size_t keywordCount;
    // Compared as a list, so the order in which the reader gives its volumes counts too.
    std::vector<std::string> volumeNames;
};

// Built on the first call and kept for the whole run, so the returned reference stays valid for
// the loops.
const std::vector<RealLibrary>& realLibraries() {
    static const std::vector<RealLibrary> libraries{
        {"Test-10.15.7",
         "ZGENERICASSET",
         34,
         {"Z_26ASSETS", "Z_26ALBUMS", "Z_34ASSETS", "Z_FOK_34ASSETS"},
         {"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_37KEYWORDS"},
         2,
         47,
         {"MacBook Catalina Latest", "MacBook Mojave"}},
        {"Test-13.0.0",
         "ZASSET",
         3,
         {"Z_28ASSETS", "Z_28ALBUMS", "Z_3ASSETS", "Z_FOK_3ASSETS"},
         {"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_40KEYWORDS"},
         2,
         31,
         {"MacBook Catalina Latest", "MacBook Mojave"}},
        {"Test-Empty-Library-Ventura-13-5",
         "ZASSET",
         3,
         {"Z_28ASSETS", "Z_28ALBUMS", "Z_3ASSETS", "Z_FOK_3ASSETS"},
         {"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_40KEYWORDS"},
         1,
         0,
         {}},
    };
    return libraries;
}

} // namespace

TEST(NewApplePhotosRealLibraries, TheSchemaOfEachLibraryNamesItsOwnTables) {
    for (const auto& library : realLibraries()) {
        SCOPED_TRACE(library.name);
        TestFolder folder;
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, library.name));
        // An ASSERT leaves the whole test, so after a failed load the remaining libraries are not
        // looked at.
        ASSERT_TRUE(reader);
        const auto schema = reader->schema();
        EXPECT_EQ(schema->names().assetTable, library.assetTable);
        EXPECT_EQ(schema->names().assetEntity, library.assetEntity);
        EXPECT_EQ(schema->names().albumContents, library.albumContents);
        EXPECT_EQ(schema->names().keywords, library.keywords);
        // These three names are the same in all three libraries, so they are literals here and not
        // fields of `RealLibrary`.
        EXPECT_EQ(schema->names().adjustmentFlag, "ZHASADJUSTMENTS");
        // This is the column of the face table that points to the asset, not the asset table: it
        // is `ZASSET` in the 10.15.7 library too, where the table is `ZGENERICASSET`.
        EXPECT_EQ(schema->names().faceAsset, "ZASSET");
        EXPECT_EQ(schema->names().facePerson, "ZPERSON");
        // A role that is not found disables the statements that need it and adds a read issue at
        // load, so both lists have to be empty.
        EXPECT_TRUE(schema->unresolved().empty());
        EXPECT_TRUE(reader->readIssues().empty());
    }
}

// Runs the resolved text of each statement on each library. Results are ignored: a table or column
// that does not exist makes SQLite refuse the statement, and that is what would show here.
TEST(NewApplePhotosRealLibraries, EveryPhotosStatementPreparesAndRuns) {
    // Arguments of the right kind for each statement: entity numbers, keys and uuids that may or may
    // not match.
    const auto argumentsOf = [](Q query, const NewApplePhotosCatalogHelper& reader) -> StatementArguments {
        // Entity numbers come from the reader because they differ per library: Album is 26 in the
        // 10.15.7 library and 28 in the two others.
        switch (query) {
        case Q::lastImportDateQuery:
        case Q::importSessionsIds:
        case Q::importSessions:
            return {reader.entityPK(NewApplePhotosEntity::ImportSession)};
        case Q::allAlbumIds:
        case Q::allAlbumCount:
        case Q::allAlbums:
            return {reader.entityPK(NewApplePhotosEntity::Album)};
        case Q::allFolderIds:
        case Q::allFolders:
            return {reader.entityPK(NewApplePhotosEntity::Folder)};
        case Q::allPersonsCountQuery:
        case Q::allPersonsQuery:
            return {reader.entityPK(NewApplePhotosEntity::Person)};
        case Q::albumQuery:
        case Q::folderQuery:
        case Q::allFacesInMaster:
        case Q::allDetectedFacesInMaster:
            // One uuid serves albums, folders and assets alike, since a statement that finds no
            // row has still been prepared and run.
            return {"9E6CA7F7-D1F3-46C9-8CC9-9D4F98F16E6A"};
        case Q::albumContentQueryBigSur:
        case Q::albumContentQueryMonterrey:
        case Q::albumParent:
        case Q::countOfMastersOnVolume:
        case Q::versionQuery:
        case Q::allKeywordInVersionsQueryBigSur:
        case Q::allKeywordInVersionsQueryMonterey:
        case Q::allDetectedFacesForFace:
            return {1};
        default:
            // Statements without parameters end up here. A new statement that takes one needs a
            // case above, or it runs with an empty argument list.
            return {};
        }
    };
    for (const auto& library : realLibraries()) {
        SCOPED_TRACE(library.name);
        TestFolder folder;
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, library.name));
        ASSERT_TRUE(reader);
        const auto schema = reader->schema();
        std::size_t run = 0;
        reader->dbQueue->read([&](Database& db) {
            for (const auto query : new_apple_photos_sql::allCases()) {
                // These three are left out of the schema test's runs as well; there their texts
                // are still rendered and compared.
                if (query == Q::allImagesCollection || query == Q::variantForUUIDQuery ||
                    query == Q::updateOpeningVariant)
                    continue;
                SCOPED_TRACE(std::string(new_apple_photos_sql::caseName(query)));
                // `text()` is called inside the macro on purpose: it throws when a role is
                // unresolved, and that failure is then reported under this statement's name.
                EXPECT_NO_THROW(
                    db.forEachRow(schema->text(query), argumentsOf(query, *reader), [](const Row&) {}));
                ++run;
            }
        });
        // The list holds 50 statements and three are skipped, which leaves 47. The count guards
        // against a loop that runs over too little, and has to change when a statement is added.
        EXPECT_EQ(run, 47u);
    }
}

// Checks what is ready right after the load: entity numbers, root folder, keywords and volumes.
TEST(NewApplePhotosRealLibraries, LoadFillsTheCaches) {
    for (const auto& library : realLibraries()) {
        SCOPED_TRACE(library.name);
        TestFolder folder;
        // Declared before the reader, so it is destroyed after it and the pointer handed to the
        // load stays valid for the reader's whole life.
        FakeVolumeProvider provider;
        // Only the system volume is mounted here, so the volumes named in the libraries must all
        // come out offline.
        provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID")};
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, library.name), &provider);
        ASSERT_TRUE(reader);
        // In the 10.15.7 library this is 35 although the schema's `assetEntity` is 34, so one
        // cannot be used in place of the other. In the two later libraries both are 3.
        EXPECT_EQ(reader->entityPK(NewApplePhotosEntity::Asset), library.name == "Test-10.15.7" ? 35 : 3);
        EXPECT_EQ(reader->entityPK(NewApplePhotosEntity::Album), library.name == "Test-10.15.7" ? 26 : 28);
        EXPECT_EQ(reader->entityPK(NewApplePhotosEntity::CloudSharedAlbumInvitationRecord),
                  library.name == "Test-10.15.7" ? 12 : 14);
        // An entity the library does not list.
        EXPECT_EQ(reader->entityPK(NewApplePhotosEntity::MomentList),
                  library.name == "Test-10.15.7" ? 42 : -1);
        EXPECT_EQ(reader->rootStructureNodePK(), library.rootFolder);
        EXPECT_EQ(reader->loadedKeywords()->count(), library.keywordCount);
        std::vector<std::string> names;
        for (const auto& volume : reader->volumes()) {
            // `volumes()` hands out a more general type, and the cast also proves that each one is
            // the Photos kind.
            auto* photos = dynamic_cast<NewApplePhotosFileVolume*>(volume.get());
            ASSERT_NE(photos, nullptr);
            EXPECT_FALSE(photos->isOnline());
            // The path is made from the name even while the volume is offline: "MacBook Mojave"
            // gives "/Volumes/MacBook Mojave".
            EXPECT_EQ(photos->fileUrl(), "/Volumes/" + photos->name());
            names.push_back(photos->name());
        }
        EXPECT_EQ(names, library.volumeNames);
        EXPECT_TRUE(reader->readIssues().empty());
    }
}

TEST(NewApplePhotosRealLibraries, TheThirteenLibraryHasItsKeywordCountsAndTheFacesOfNamedPersons) {
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
    ASSERT_TRUE(reader);
    const auto keywords = reader->loadedKeywords();
    const auto counts = reader->keywordReferenceCounts();
    // Stays empty when no keyword is called "Kids", so the comparison after the loop fails instead
    // of passing unchecked.
    std::optional<std::int64_t> kids;
    for (const auto& [id, keyword] : keywords->keywordsMap())
        if (keyword.name() == "Kids") {
            // `at` throws for a keyword without a count, which fails the test as well.
            kids = counts.at(id);
            EXPECT_TRUE(keyword.isReferenced());
            EXPECT_EQ(keyword.searchName(), "kids");
        }
    EXPECT_EQ(kids, 4);

    // Eleven faces of named persons, four of them on assets the library no longer holds.
    const auto faces = reader->detectedFacesByAsset();
    // Faces whose asset is gone are left out of the map: 11 less 4 makes the 7 expected below.
    std::size_t total = 0;
    for (const auto& [asset, list] : faces) {
        total += list.size();
        for (const auto& face : list) {
            // The map's key has to be the asset the face itself names, or faces would be shown on
            // the wrong photo.
            EXPECT_EQ(face->masterId(), asset);
            EXPECT_EQ(face->confidence(), 1.0);
        }
    }
    // Seven faces on five assets, so at least one asset has several and the lists must not be cut
    // to their first entry.
    EXPECT_EQ(faces.size(), 5u);
    EXPECT_EQ(total, 7u);
}

TEST(NewApplePhotosRealLibraries, SummariesCountWhatTheLibrariesHold) {
    struct Expected {
        std::string library;
        // Counts a RAW+JPEG pair once; the expected counts further down are worked out from this
        // and `pairs`.
        std::int64_t photos;
        // Of which RAW+JPEG pairs, each counted as a raw and a JPEG master.
        std::int64_t pairs;
        std::int64_t videos;
        std::int64_t albums;
        // Compared with `faceCount`, which counts persons. The faces found in photos are
        // `detections`, compared with `faceDetectionCount`.
        std::int64_t persons;
        std::int64_t detections;
        std::string start;
        std::string end;
        std::string lastImport;
        // The 13.0.0 and 10.15.7 libraries carry the same uuid, so it does not tell these two
        // apart.
        std::string uuid;
    };
    const std::vector<Expected> cases{
        // The range spans the wall clocks the assets are read with, each in its zone (Adelaide's
        // 17:18:56, Seattle's 14:36:26): an asset created in the year 3,914,000 or so (ZDATECREATED
        // 123456789012345) counts at its camera's time stamp, not its creation date.
        {"Test-13.0.0", 14, 3, 0, 9, 4, 13, "2017-06-20T17:18:56.518Z", "2020-09-19T14:36:26.718Z",
         "2020-09-25T13:19:49.688Z", "FE941CCE-3AF4-4243-907C-C2233C09008D"},
        {"Test-10.15.7", 25, 3, 2, 15, 4, 12, "2017-06-20T17:18:56.518Z", "2021-09-05T19:41:12.080Z",
         "2022-02-04T13:51:24.983Z", "FE941CCE-3AF4-4243-907C-C2233C09008D"},
        {"Test-Empty-Library-Ventura-13-5", 0, 0, 0, 0, 0, 0, "absent", "absent", "absent",
         "FB0D7166-9E8C-4221-B8B7-ECBB52D34CC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        TestFolder folder;
        auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, c.library));
        ASSERT_TRUE(reader);
        const CatalogInfo info = reader->getInfo();
        EXPECT_EQ(info.type, CatalogType::NewApplePhotos);
        // Also holds for the empty library: its counts are present and zero, not missing.
        ASSERT_TRUE(info.photoCount);
        ASSERT_TRUE(info.videoCount);
        // For the 13.0.0 library 14 photos with 3 pairs give 11 single masters and 3 dual ones, 14
        // in total. A pair also has a single version, so the version count is 14 too.
        EXPECT_EQ(info.photoCount->otherMasterCount, c.photos - c.pairs);
        EXPECT_EQ(info.photoCount->dualFormatMasterCount, c.pairs);
        EXPECT_EQ(info.photoCount->totalMasterCount(), c.photos);
        EXPECT_EQ(info.photoCount->versionCount, c.photos);
        EXPECT_EQ(info.videoCount->supportedVideoCount, c.videos);
        EXPECT_EQ(info.albumCount, c.albums);
        EXPECT_EQ(info.faceCount, c.persons);
        EXPECT_EQ(info.faceDetectionCount, c.detections);
        EXPECT_EQ(isoText(info.startDate), c.start);
        EXPECT_EQ(isoText(info.endDate), c.end);
        EXPECT_EQ(isoText(info.lastImportDate), c.lastImport);
        EXPECT_FALSE(info.cloudUsage);
        EXPECT_FALSE(info.hasActiveCloudSynchronization);
        // All three libraries give 5001, whatever macOS version they come from.
        EXPECT_EQ(info.databaseVersion, "5001");
        EXPECT_EQ(info.catalogUUID, c.uuid);

        const auto signature = reader->signature();
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->subtype(), "New Apple Photos");
        EXPECT_EQ(signature->version(), "5001");
        // The signature counts files, where a pair is two: 14 + 3 = 17 for the 13.0.0 library and
        // 25 + 3 = 28 for the 10.15.7 one.
        EXPECT_EQ(signature->masterCount(), c.photos + c.pairs) << "the files of the photos";
        EXPECT_EQ(signature->videoCount(), c.videos);
        // Asking a second time has to give the same signature.
        EXPECT_EQ(reader->signature(), signature);
    }
}

// Calls a wide range of the reader's methods and compares the database folder with its earlier
// state, once while the reader is open and once after it is gone.
TEST(NewApplePhotosRealLibraries, TheSourceKeepsItsBytesAndTimesAndGainsNothing) {
    for (const auto& library : realLibraries()) {
        SCOPED_TRACE(library.name);
        TestFolder folder;
        const auto copy = copyRealPhotosLibrary(folder, library.name);
        // An old time, so that any write would show.
        for (const auto& entry : fs::directory_iterator(copy / "database"))
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(48));
        // Taken after the times were set back, since that step changes them itself.
        const auto before = snapshotOf(copy / "database");
        {
            // The inner block ends the reader's life before the last comparison, so anything
            // written on closing would be noticed.
            auto reader = loadPhotosReader(copy);
            ASSERT_TRUE(reader);
            // SQLite can put journal or shared-memory files beside a database it opens, which is
            // why the folder itself must not be the place read from.
            EXPECT_FALSE(reader->isReadingInPlace());
            // The answers of these calls are thrown away; what matters is that none of them
            // touches the folder.
            reader->getInfo();
            reader->signature();
            for (const auto& volume : reader->volumes())
                reader->masterCount(*volume);
            reader->cloudMasterCount();
            reader->masters(nullptr);
            reader->videoVersions(nullptr);
            reader->albums();
            reader->faces();
            reader->importSessions();
            reader->getPhotoDates();
            EXPECT_EQ(snapshotOf(copy / "database"), before);
        }
        EXPECT_EQ(snapshotOf(copy / "database"), before);
        // The snapshots look inside "database" only. Counting the entries one level up shows a
        // file or folder added beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(copy), fs::directory_iterator()), 1);
    }
}

TEST(NewApplePhotosRealLibraries, ReadersConformOnTheRealLibraries) {
    for (const auto& library : realLibraries()) {
        SCOPED_TRACE(library.name);
        TestFolder folder;
        const auto copy = copyRealPhotosLibrary(folder, library.name);
        ReaderConformance kit;
        // Each call loads a new reader from the same copy. The lambda refers to `copy`, so the kit
        // must not be used beyond this pass of the loop.
        kit.loadReader = [&] { return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(copy)); };
        // Compared with an empty list and not by size, so a failure prints the problems
        // themselves.
        EXPECT_EQ(withoutVideoOnlyKeywords(checkReaderConformance(kit)), std::vector<std::string>{});
    }
}

// The albums, folders, import sessions and persons of a Photos library: the real 13.0 and 10.15.7
// libraries on private copies, and generated libraries for the parent rules, the album order, the
// session dates and the face rectangles.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <unicode/timezone.h>

using namespace quor;
using namespace quor::testing;

namespace {

using Q = NewApplePhotosSQLQueries;

// Runs one of the schema's own queries straight on the reader's database queue and counts the
// rows, so a test can hold the reader's result against the raw query. The count is captured by
// reference and returned after the read, which relies on the read finishing before it returns.
std::int64_t rowsOf(NewApplePhotosCatalogHelper& reader, Q query, const StatementArguments& arguments) {
    std::int64_t rows = 0;
    reader.dbQueue->read([&](Database& db) {
        db.forEachRow(reader.schema()->text(query), arguments, [&](const Row&) { ++rows; });
    });
    return rows;
}

// Gives the first album with this name. Names are not unique (the 13.0 library has two albums
// called "Test Album"), so use it for a name that occurs once. Null means either that no album has
// the name or that the one found is of another album type.
std::shared_ptr<NewApplePhotoAlbumDefinition> albumNamed(const HasAlbums::Albums& albums,
                                                         const std::string& name) {
    for (const auto& album : albums)
        if (album->name() == name)
            return std::dynamic_pointer_cast<NewApplePhotoAlbumDefinition>(album);
    return nullptr;
}

// Keeps two cases apart that would otherwise both look like a missing folder: no uuid gives
// "(top)", while a uuid the reader cannot resolve gives "(unknown)". A dangling parent therefore
// fails a comparison that expects a top-level item.
std::string folderNameOf(NewApplePhotosCatalogHelper& reader, const std::optional<std::string>& uuid) {
    if (!uuid)
        return "(top)";
    const auto folder = reader.folder(*uuid);
    return folder ? folder->name() : "(unknown)";
}

// Sets the zone the date library reads as the current one, for one scope.
class ScopedZone {
public:
    // The initializer list runs before the body, so the old zone is copied before the default is
    // replaced. The default belongs to the whole process, not to this object, so scopes must nest
    // and must not overlap between threads.
    explicit ScopedZone(const char* zone) : _saved(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
    // adoptDefault takes ownership of the zone it is given, hence release(); passing get() would
    // have the zone deleted twice.
    ~ScopedZone() { icu::TimeZone::adoptDefault(_saved.release()); }

private:
    std::unique_ptr<icu::TimeZone> _saved;
};

} // namespace

// MARK: Real libraries

TEST(NewApplePhotosOrganizers, TheVenturaLibraryGivesItsAlbumsFoldersSessionsAndPersons) {
    // Declared before the reader so that it is destroyed after it: the library copy has to outlast
    // the reader that has it open.
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
    ASSERT_TRUE(reader);

    const auto albums = reader->albums();
    EXPECT_EQ(albums.size(), 9u);
    // The reader must turn each row of the album query into one album. The entity key is asked of
    // the reader instead of being written here as a number.
    EXPECT_EQ(static_cast<std::int64_t>(albums.size()),
              rowsOf(*reader, Q::allAlbums, {reader->entityPK(NewApplePhotosEntity::Album)}));
    EXPECT_EQ(reader->albumIds().size(), 9u);
    const auto raw = albumNamed(albums, "Raw");
    ASSERT_TRUE(raw);
    EXPECT_EQ(folderNameOf(*reader, raw->parentUuid()), "Folder2");
    // Compared as a list, so the order of the photos in the album counts too. A version's id is
    // the photo's uuid with "-MV" appended.
    EXPECT_EQ(raw->versionUuids(), (std::vector<std::string>{"D05A5FE3-15FB-49A1-A15D-AB3DA6F8B068-MV",
                                                             "A92D9C26-3A50-4197-9388-CB5F7DB9FA91-MV",
                                                             "4D521201-92AC-43E5-8F7C-59BC41C37A96-MV",
                                                             "8E1D7BC9-9321-44F9-8CFB-4083F6B9232A-MV"}));
    // The answer is an optional: false for an album in a folder, true for one without a parent,
    // nullopt for an unknown uuid. An empty optional equals neither true nor false, so an album
    // that is not found fails this check as well.
    EXPECT_EQ(reader->isRootAlbum(raw->uuid()), false);
    const auto inFolder = albumNamed(albums, "AlbumInFolder");
    ASSERT_TRUE(inFolder);
    EXPECT_EQ(folderNameOf(*reader, inFolder->parentUuid()), "SubFolder2");
    const auto empty = albumNamed(albums, "EmptyAlbum");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->versionUuids().empty());
    EXPECT_EQ(empty->description(),
              "Apple Photos Album 'EmptyAlbum' : uuid=D4DC7467-1F13-46E8-86BC-540FB059463C, "
              "parentUuid=??, modelId=58 size=0");
    EXPECT_EQ(reader->isRootAlbum(empty->uuid()), true);
    // A title is no key: both albums of this name must stay in the list.
    EXPECT_EQ(
        std::count_if(albums.begin(), albums.end(), [](const auto& a) { return a->name() == "Test Album"; }),
        2);
    EXPECT_EQ(reader->isRootAlbum("no such album"), std::nullopt);

    const auto folders = reader->folderIds();
    EXPECT_EQ(folders.size(), 5u);
    // Keyed by folder name, which works because the five names differ; two folders of one name
    // would collapse into one entry and fail the comparison below.
    std::map<std::string, std::string> parents;
    for (const auto& uuid : folders) {
        const auto found = reader->folder(uuid);
        ASSERT_TRUE(found);
        parents[found->name()] = folderNameOf(*reader, found->parentUuid());
    }
    EXPECT_EQ(parents, (std::map<std::string, std::string>{{"Folder1", "(top)"},
                                                           {"Folder2", "(top)"},
                                                           {"Pumpkin Farm", "(top)"},
                                                           {"SubFolder1", "Folder1"},
                                                           {"SubFolder2", "Folder1"}}));
    EXPECT_EQ(reader->isTopLevelFolder("no such folder"), std::nullopt);

    const auto sessions = reader->importSessions();
    EXPECT_EQ(sessions.size(), 11u);
    EXPECT_EQ(reader->importSessionsIds().size(), 11u);
    for (const auto& session : sessions) {
        const auto photos = std::dynamic_pointer_cast<NewApplePhotosImportDefinition>(session);
        // The date is dereferenced in the next lines, so both the cast and the date are required
        // first.
        ASSERT_TRUE(photos && photos->importDate());
        EXPECT_EQ(photos->name, NewApplePhotosImportDefinition::sessionName(*photos->importDate()));
        // Catches a wrong epoch. Dates count from 2001, and the same number read from 1970 would
        // land 31 years early, turning a session of 2021 into one named 1990.
        EXPECT_TRUE(photos->name.starts_with("ImportSession 20")) << photos->name;
    }
    // Every master's session is among them, and every master belongs to one.
    std::size_t inSessions = 0;
    for (const auto& session : sessions)
        inSessions += reader->mastersInImportSession(session.get()).size();
    // The sum is checked, not the parts: a master listed under two sessions would raise it above
    // 14, and one missing from both calls would lower it.
    EXPECT_EQ(inSessions + reader->mastersInImportSession(nullptr).size(), 14u);

    const auto persons = reader->faces();
    EXPECT_EQ(persons.size(), 4u);
    std::size_t regions = 0;
    // Faces are counted by three routes: by person here, then by master, then by asset. The first
    // two must agree.
    for (const auto& person : persons)
        regions += reader->detectedFaces(*person).size();
    // The faces on the masters, and one more on a photo in the trash, which no person answers.
    std::size_t onMasters = 0;
    for (const auto& master : reader->masters(nullptr))
        onMasters += reader->detectedFacesInMaster(*master).size();
    std::size_t onAssets = 0;
    for (const auto& [asset, faces] : reader->detectedFacesByAsset())
        onAssets += faces.size();
    EXPECT_EQ(regions, onMasters);
    EXPECT_EQ(onAssets, onMasters + 1);
    // Without this, the equality of the first two counts would also hold if no face were read at
    // all.
    EXPECT_GT(regions, 0u);
    EXPECT_TRUE(reader->readIssues().empty());
}

// The same calls on the 10.15.7 library, checked by count. The empty issue list at the end shows
// that the reader met nothing it had to report.
TEST(NewApplePhotosOrganizers, TheCatalinaLibraryGivesItsAlbumsFoldersAndSessions) {
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-10.15.7"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->albums().size(), 15u);
    EXPECT_EQ(reader->folderIds().size(), 5u);
    EXPECT_EQ(reader->importSessions().size(), 21u);
    EXPECT_TRUE(reader->readIssues().empty());
}

// MARK: Generated libraries

using NewApplePhotosGeneratedOrganizers = GeneratedPhotosLibraryTest;

// Writes library rows by hand so that each parent case occurs once: an album inside a folder, one
// directly under the root, one with no parent and one in the trash. Rows of kind 2 come back as
// albums and the row of kind 4000 as a folder; the root row of kind 3999 comes back as neither.
TEST_F(NewApplePhotosGeneratedOrganizers, ParentsContentsAndOddNames) {
    // The library's own root folder.
    const auto root =
        *builder->db().fetchValue<std::int64_t>("SELECT Z_PK FROM ZGENERICALBUM WHERE ZKIND = 3999");
    const auto top = builder->album(photosTestUuid(1), "Top", 4000, {{"ZPARENTFOLDER", root}});
    // 150 + 4 + 146 characters make 300. The piece that looks like a path step shows that the
    // title is neither shortened nor cleaned up as a path.
    const std::string longTitle = std::string(150, 'a') + "/../" + std::string(146, 'b');
    const auto inside = builder->album(photosTestUuid(2), longTitle, 2, {{"ZPARENTFOLDER", top}});
    // No title at all: it is read back as an empty name, and the album is still listed.
    builder->album(photosTestUuid(3), std::nullopt, 2, {{"ZPARENTFOLDER", root}});
    builder->album(photosTestUuid(4), "Orphan", 2);
    builder->album(photosTestUuid(5), "Trashed", 2, {{"ZTRASHEDSTATE", 1}, {"ZPARENTFOLDER", root}});
    // Added in one order, ordered the other way by the join's order column.
    const auto first = photosAsset(*builder, photosTestUuid(10), "A", "a.jpg");
    const auto second = photosAsset(*builder, photosTestUuid(11), "A", "b.jpg");
    // The name of the order column contains the number of the asset root entity, so it is put
    // together from the builder's value and not written out.
    builder->insert(builder->albumAssetsTable(),
                    {{builder->albumAssetsAlbumColumn(), inside},
                     {builder->albumAssetsAssetColumn(), first.key},
                     {"Z_FOK_" + std::to_string(builder->assetRootEntity()) + "ASSETS", 2048}});
    // The asset added second gets the smaller order value, 1024 against 2048. Insertion order
    // would give 10, 11 and the order column gives 11, 10, so the expected list tells the two
    // apart.
    builder->insert(builder->albumAssetsTable(),
                    {{builder->albumAssetsAlbumColumn(), inside},
                     {builder->albumAssetsAssetColumn(), second.key},
                     {"Z_FOK_" + std::to_string(builder->assetRootEntity()) + "ASSETS", 1024}});
    // The reader is loaded only once the rows are in place.
    auto reader = load();

    const auto albums = reader->albums();
    ASSERT_EQ(albums.size(), 3u) << "the trashed album is left out";
    const auto named = albumNamed(albums, longTitle);
    ASSERT_TRUE(named) << "a title is data, whatever it holds";
    EXPECT_EQ(named->name().size(), 300u);
    EXPECT_EQ(named->parentUuid(), photosTestUuid(1));
    // The parent is known in two forms: the folder's uuid above, and here the row key that the
    // builder returned for it.
    EXPECT_EQ(named->parentModelId, top);
    EXPECT_EQ(named->versionUuids(),
              (std::vector<std::string>{photosTestUuid(11) + "-MV", photosTestUuid(10) + "-MV"}));
    const auto untitled =
        std::dynamic_pointer_cast<NewApplePhotoAlbumDefinition>(reader->album(photosTestUuid(3)));
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->name(), "");
    // The parent column does point at a row here, the root folder. The root is reported as no
    // parent, which also makes this a root album.
    EXPECT_FALSE(untitled->parentUuid());
    EXPECT_EQ(reader->isRootAlbum(photosTestUuid(3)), true);
    // Without a parent in a library with a root: no parent, and the lookup is logged.
    const auto orphan =
        std::dynamic_pointer_cast<NewApplePhotoAlbumDefinition>(reader->album(photosTestUuid(4)));
    ASSERT_TRUE(orphan);
    EXPECT_FALSE(orphan->parentUuid());
    EXPECT_FALSE(orphan->parentModelId);

    EXPECT_EQ(reader->folderIds(), std::vector<std::string>{photosTestUuid(1)}) << "the root is no folder";
    EXPECT_EQ(reader->isTopLevelFolder(photosTestUuid(1)), true);
    // The uuid an album names as its parent can be handed straight to folder().
    EXPECT_EQ(reader->folder(*reader->album(photosTestUuid(2))->parentUuid())->name(), "Top");
}

// Covers the name made from the session date, the lookup by exact date and by calendar day, and
// the link from a master to its session, including a link that leads nowhere.
TEST_F(NewApplePhotosGeneratedOrganizers, SessionsAreNamedByTheirDateAndFoundByDay) {
    // Two sessions share date 0, the start of 2001, to show what a lookup by date does with
    // duplicates. The key of the first is kept to link a photo to it.
    const auto first = builder->importSession(photosTestUuid(1), 0);
    builder->importSession(photosTestUuid(2), 0);
    // 2021-06-01 22:30 and 2021-06-02 03:00 UTC.
    builder->importSession(photosTestUuid(3), 644279400);
    builder->importSession(photosTestUuid(4), 644295600);
    const auto asset = photosAsset(*builder, photosTestUuid(10), "A", "a.jpg", {{"ZIMPORTSESSION", first}});
    (void)asset;
    // No session row has the key 999, so this photo's link cannot be resolved.
    photosAsset(*builder, photosTestUuid(11), "A", "b.jpg", {{"ZIMPORTSESSION", 999}});
    auto reader = load();

    EXPECT_EQ(reader->importSessionForMaster(photosTestUuid(10)), nullptr) << "no master list read yet";
    const auto sessions = reader->importSessions();
    ASSERT_EQ(sessions.size(), 4u);
    const auto zero = std::dynamic_pointer_cast<NewApplePhotosImportDefinition>(sessions[0]);
    EXPECT_EQ(zero->name, "ImportSession 2001-01-01T00:00:00.000Z");
    EXPECT_TRUE(zero->description().starts_with(fmt::format("Apple Photos Import Session {}: uuid=", first)))
        << zero->description();
    // With false the date must match exactly. Two sessions have date 0, yet one comes back, while
    // the full list above keeps both.
    const auto sameDate = reader->importSessions(Date::sinceReferenceDate(0), false);
    ASSERT_EQ(sameDate.size(), 1u);
    EXPECT_EQ(sameDate[0]->uuid(), photosTestUuid(2)) << "the later row of one date";

    struct Case {
        const char* zone;
        std::set<std::string> sameDay;
    };
    for (const auto& [zone, expected] : std::vector<Case>{
             {"UTC", {photosTestUuid(4)}}, {"America/New_York", {photosTestUuid(3), photosTestUuid(4)}}}) {
        SCOPED_TRACE(zone);
        // The zone has to be set before the lookup. One loaded reader answers for both zones, so
        // the bounds of the day must come from the zone current at the call, not at the load. In
        // New York the two sessions of 2021 fall at 18:30 and 23:00 on the 1st.
        const ScopedZone scoped(zone);
        std::set<std::string> found;
        // 2021-06-02 01:00 UTC: the 2nd in UTC, 21:00 on the 1st in New York.
        for (const auto& session : reader->importSessions(Date::sinceReferenceDate(644288400), true))
            found.insert(session->uuid());
        EXPECT_EQ(found, expected);
    }

    // This read has to come before the next lookup: the same question for the same master gave
    // null above, when no masters had been read.
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 2u);
    const auto session = reader->importSessionForMaster(photosTestUuid(10));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->uuid(), photosTestUuid(1));
    EXPECT_EQ(reader->importSessionForMaster(photosTestUuid(11)), nullptr) << "its session is unknown";
    EXPECT_EQ(reader->mastersInSession(*session).size(), 1u);
    // A master whose session is unknown has no session at all.
    EXPECT_EQ(reader->mastersWithoutImportSession().size(), 1u);
}

// Follows faces from database rows to rectangles. Each face row holds a centre and a size as
// fractions of the picture; the reader turns them into a corner and an extent and takes the
// rotation from the photo's orientation.
TEST_F(NewApplePhotosGeneratedOrganizers, PersonsAndTheirFaceRectangles) {
    const auto asset = photosAsset(*builder, photosTestUuid(10), "A", "a.jpg");
    builder->db().execute("UPDATE ZASSET SET ZORIENTATION = 6 WHERE Z_PK = ?", {asset.key});
    const auto named = builder->person(photosTestUuid(1), "Ann");
    const auto unnamed = builder->person(photosTestUuid(2), std::nullopt);
    // The 0 marks the person as unverified. Neither the person nor the face linked to it below may
    // show up in the results.
    const auto unverified = builder->person(photosTestUuid(3), "Ghost", 0);
    builder->face(photosTestUuid(20), asset.key, named, 0.5, 0.4, 0.2);
    builder->face(photosTestUuid(21), asset.key, named, 0.05, 0.5, 0.2);
    builder->face(photosTestUuid(22), asset.key, unverified, 0.5, 0.5, 0.1);
    // Has no centre x, so no rectangle can be made from it. It is missing from the detected faces
    // but still counts in the list of person uuids.
    builder->face(photosTestUuid(23), asset.key, unnamed, std::nullopt, 0.5, 0.1);
    // The builder lets go of the database before a reader opens the same library.
    builder->close();

    auto before = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(builder->library(),
                                                                               CatalogHelperConfiguration{});
    ASSERT_TRUE(before);
    // This early question must not leave its empty answer behind: the same call after Load() has
    // to find Ann and the unnamed person.
    EXPECT_TRUE(before->faces().empty()) << "nothing to read before the load";
    before->Load();
    EXPECT_EQ(before->faces().size(), 2u) << "persons asked before the load are read after it";

    auto reader = loadPhotosReader(builder->library());
    ASSERT_TRUE(reader);
    const auto ann = std::dynamic_pointer_cast<NewApplePhotosFaceDefinition>(reader->face(photosTestUuid(1)));
    ASSERT_TRUE(ann);
    EXPECT_EQ(reader->face(photosTestUuid(3)), nullptr) << "an unverified person is nobody";
    const auto nameless =
        std::dynamic_pointer_cast<NewApplePhotosFaceDefinition>(reader->face(photosTestUuid(2)));
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->description(),
              "New Apple Photos Face: uuid=" + photosTestUuid(2) + " name= full name=Unset email=Unset");

    const auto faces = reader->detectedFaces(*ann);
    ASSERT_EQ(faces.size(), 2u);
    const auto* face = dynamic_cast<const NewApplePhotosDetectedFace*>(faces[0].get());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->masterId(), photosTestUuid(10));
    // The identifier joins the master and the person; the uuid of the face row itself, 20 here, is
    // not part of it.
    EXPECT_EQ(face->identifier(), photosTestUuid(10) + "|" + photosTestUuid(1));
    EXPECT_EQ(face->rotation(), 90) << "orientation 6 turns a quarter";
    // The corner is the centre less half the size: 0.5 - 0.1 = 0.4 and 0.4 - 0.1 = 0.3. For the
    // second face 0.05 - 0.1 gives -0.05, outside the picture, and it stays so.
    EXPECT_NEAR(face->rect().x(), 0.4, 1e-9);
    EXPECT_NEAR(face->rect().y(), 0.3, 1e-9);
    EXPECT_NEAR(dynamic_cast<const NewApplePhotosDetectedFace*>(faces[1].get())->rect().x(), -0.05, 1e-9)
        << "nothing is clamped";

    // The rectangle 0.5/0.4/0.2 under the four rotations.
    struct Turn {
        std::int64_t rotation;
        double x, y;
    };
    // A half turn mirrors both axes: x is 1 - 0.4 - 0.2 = 0.4 and y is 1 - 0.3 - 0.2 = 0.5. With a
    // quarter turn the axes swap: at 90 the new x is the old y, 0.3, and at 270 it is 1 - 0.3 -
    // 0.2 = 0.5.
    for (const auto& [rotation, x, y] :
         std::vector<Turn>{{0, 0.4, 0.3}, {90, 0.3, 0.4}, {180, 0.4, 0.5}, {270, 0.5, 0.4}}) {
        SCOPED_TRACE(rotation);
        const NewApplePhotosDetectedFace turned(1, "M", "P", Rect(0.4, 0.3, 0.2, 0.2), rotation);
        EXPECT_NEAR(turned.orientedRect().x(), x, 1e-9);
        EXPECT_NEAR(turned.orientedRect().y(), y, 1e-9);
        EXPECT_NEAR(turned.orientedRect().width(), 0.2, 1e-9);
    }

    const auto master = reader->master(photosTestUuid(10));
    ASSERT_TRUE(master);
    // Ann's two faces. The unverified person's face and the one without a centre are left out.
    EXPECT_EQ(reader->detectedFacesInMaster(*master).size(), 2u);
    // One entry per face, a face without centre included.
    EXPECT_EQ(reader->detectedFaceUuidsInMaster(*master),
              (std::vector<std::string>{photosTestUuid(1), photosTestUuid(1), photosTestUuid(2)}));

    // A face definition that this reader did not make. It is refused with an exception, so a
    // caller cannot mistake the wrong type for a person without faces.
    struct Stranger : FaceDefinition {
        std::string uuid() const override { return "x"; }
        std::optional<std::string> name() const override { return "x"; }
    };
    EXPECT_THROW(reader->detectedFaces(Stranger{}), CatalogError);
}

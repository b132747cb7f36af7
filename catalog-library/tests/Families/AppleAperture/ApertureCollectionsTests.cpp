// The Aperture reader's uuid sets, timeline, volumes, import sessions, albums, stacks, keywords and
// folder questions, on libraries of our own making.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

// Builds small Aperture packages on disk, fills their tables with hand-written SQL and checks what
// the reader answers about them. A test makes a Library, which creates the package, runs scripts
// against its Library.apdb, may add album files, and then calls load() for a freshly loaded
// reader. Rows and album files go in before that call, so the reader finds them complete. The
// expected values follow from the few rows each script inserts, several of which exist only to be
// left out or to fall back to a default. Tests that depend on local time hold a TimeZoneScope for
// their whole length.
struct Library {
    explicit Library(const std::optional<std::string>& version = "3.6")
        : package(folder.path() / "Family.aplibrary") {
        createLibrary(package, version);
    }
    void library(std::string_view sql) const { runScript(apdbFolder(package) / "Library.apdb", sql); }
    // Every call makes a new reader. No image files back the master rows, so the reader is told to
    // skip metadata and raw data on disk. Failure is thrown because the fatal ASSERT macros work
    // only in functions returning void; GoogleTest reports the exception as a failure of the
    // running test.
    std::shared_ptr<ApertureCatalogHelper> load() const {
        auto reader = makeReader(package, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                           CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        return reader;
    }
    // Writes the members, in the order given, as the versionUuids array of an XML property list.
    // The uuid goes into the path unchanged, so "../a/b" ends up at Database/a/b.apalbum. Only
    // Database/Albums is created here; any other target folder must exist already, because opening
    // a stream makes no folders.
    void albumFile(const std::string& uuid, const std::vector<std::string>& members) const {
        fs::create_directories(package / "Database" / "Albums");
        PropertyValue::Array list;
        for (const auto& member : members)
            list.push_back(PropertyValue(member));
        PropertyValue::Dictionary root;
        root["versionUuids"] = PropertyValue(std::move(list));
        const Bytes bytes = PropertyList::write(PropertyValue(std::move(root)), PropertyList::Format::xml);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a reader looks for it.
        std::ofstream(package / "Database" / "Albums" / (uuid + ".apalbum"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Must stay above package: members are built in declaration order, and package is initialized
    // from folder.path().
    TestFolder folder;
    fs::path package;
};

// Seconds since 2001 of a UTC time.
double referenceSeconds(int year, int month, int day, int hour, int minute) {
    // Zeroed first, so the seconds are 0 and callers add their own. The struct counts years from
    // 1900 and months from 0: March 2020 becomes 120 and 2.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    // timegm reads the parts as UTC whatever TZ says, so the results stay the same inside a
    // TimeZoneScope.
    return static_cast<double>(::timegm(&parts)) - Date::timeIntervalBetween1970AndReferenceDate;
}

// Sets the time zone of the whole process and puts the former one back on destruction. tzset
// follows each change so that the C library takes up the new value.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all; the destructor then removes the variable instead of
    // leaving an invented value behind.
    std::optional<std::string> _old;
};

TEST(ApertureTimeline, CountsMastersPerUTCDay) {
    Library library;
    // The two times are one hour apart but on either side of midnight UTC. Grouped by a zone one
    // hour behind, they would be 22:30 and 23:30 of the same day and the test would see one entry.
    // std::to_string gives plain decimal text that fits into the SQL.
    const auto late = std::to_string(referenceSeconds(2020, 3, 1, 23, 30));
    const auto early = std::to_string(referenceSeconds(2020, 3, 2, 0, 30));
    library.library("INSERT INTO RKMaster (uuid, type, imageDate, importGroupUuid, isInTrash) VALUES "
                    "('A', 'IMGT', " +
                    late + ", 'I', 0), ('B', 'VIDT', " + early +
                    ", 'I', 0), "
                    "('C', 'IMGT', " +
                    early +
                    ", 'I', 0), "
                    // Left out: in the trash, without a date, outside any import group.
                    "('D', 'IMGT', " +
                    early + ", 'I', 1), ('E', 'IMGT', NULL, 'I', 0), ('F', 'IMGT', " + early + ", NULL, 0);");
    // March 1 holds A alone. March 2 holds B and C, a video and a photo, so both types count; with
    // D and F let in it would be 4. Each day is given as its midnight in UTC.
    const auto days = library.load()->getPhotoDates();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, Date::sinceReferenceDate(referenceSeconds(2020, 3, 1, 0, 0)));
    EXPECT_EQ(days[0].count, 1);
    EXPECT_EQ(days[1].date, Date::sinceReferenceDate(referenceSeconds(2020, 3, 2, 0, 0)));
    EXPECT_EQ(days[1].count, 2);
}

TEST(ApertureUuidSets, VersionsAreNeverLimited) {
    Library library;
    // M1 and M2 name each other as alternates, and M3 stands alone in group J. Its versions V3 and
    // V4 are the ones to be left out: V3 is not shown in the library and V4 is in the trash.
    library.library(
        "INSERT INTO RKMaster (modelId, uuid, type, importGroupUuid, isInTrash, streamAssetId, "
        "alternateMasterUuid) VALUES (1, 'M1', 'IMGT', 'I', 0, 'S', 'M2'), (2, 'M2', 'IMGT', 'I', 0, "
        "NULL, 'M1'), (3, 'M3', 'IMGT', 'J', 0, NULL, NULL);"
        "INSERT INTO RKVersion (uuid, masterId, isInTrash, showInLibrary) VALUES ('V1', 1, 0, 1), "
        "('V2', 2, 0, 1), ('V3', 3, 0, 0), ('V4', 3, 1, 1);");
    const auto reader = library.load();
    // A limit of one cuts the masters to a single uuid, while both visible versions and both
    // import sessions still come back. Of the pair M1 and M2, only M2 counts as the alternate.
    reader->setSizeLimits({1});
    EXPECT_EQ(reader->versionIds(), (std::set<std::string>{"V1", "V2"}));
    EXPECT_EQ(reader->alternateMasterIds(), std::set<std::string>{"M2"});
    EXPECT_EQ(reader->masterIds(), std::set<std::string>{"M2"});
    EXPECT_EQ(reader->importSessionsIds(), (std::set<std::string>{"I", "J"}));
}

// Masters point to a volume by uuid, but the count goes by the volume's name: asking for A also
// finds the masters of B, since both rows are called Photos. That gives masters 1, 2 and 3.
TEST(ApertureVolumes, MastersAreCountedByVolumeName) {
    Library library;
    library.library(
        "INSERT INTO RKVolume (uuid, name) VALUES ('B', 'Photos'), ('A', 'Photos'), ('C', 'Other');"
        "INSERT INTO RKMaster (uuid, type, fileVolumeUuid, isInTrash) VALUES ('1', 'IMGT', 'A', 0), "
        "('2', 'VIDT', 'B', 1), ('3', 'IMGT', 'B', 0), ('4', 'IMGT', 'C', 0), ('5', 'IMGT', NULL, 0);");
    const auto reader = library.load();
    const auto volumes = reader->volumes();
    // The rows went in as B, A, C and come back as A, B, C. That is the order of the uuids, as
    // sorting by name would put Other, volume C, first.
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0]->uuid(), "A");
    EXPECT_EQ(volumes[2]->uuid(), "C");
    // Two volume rows of one name add up, of every type and in the trash too.
    EXPECT_EQ(reader->masterCount(*volumes[0]), 3);
    // Only master 4 is on volume C. Master 5 names no volume and appears in none of the counts.
    EXPECT_EQ(reader->masterCount(*volumes[2]), 1);
    // The volume asked about need not come from the library; a name that no row has simply counts
    // 0.
    EXPECT_EQ(reader->masterCount(ApertureFileVolume("X", std::nullopt, "Nowhere", false)), 0);
    // A volume not under /Volumes is the start-up disk, which matches only a volume of its name.
    EXPECT_EQ(reader->masterCount(ApertureFileVolume("Y", std::nullopt, "a/b", false)),
              CatalogVolume::rootVolume().name() == "Photos" ? 3 : 0);
}

TEST(ApertureImportSessions, DatesAreLocalWallClockTimes) {
    // Set before the reader exists and, as the first local, destroyed last, so every date below is
    // worked out in Paris time.
    const TimeZoneScope zone("Europe/Paris");
    Library library;
    // The three groups share a day and differ in importTime: a full six digits, only four, and six
    // characters with unreadable minutes.
    library.library(
        "INSERT INTO RKImportGroup (uuid, importYear, importMonth, importDay, importTime) VALUES "
        "('I1', '2023', '09', '27', '093015'), ('I2', '2023', '09', '27', '0930'), "
        "('I3', '2023', '09', '27', '09xx15');"
        "INSERT INTO RKMaster (modelId, uuid, type, importGroupUuid, isInTrash, imagePath, isTrulyRaw) "
        "VALUES (1, 'M1', 'IMGT', 'I1', 0, 'a/1.jpg', 0), (2, 'M2', 'IMGT', 'I2', 0, 'a/2.jpg', 0), "
        "(3, 'M3', 'IMGT', 'I3', 0, 'a/3.jpg', 0), (4, 'M4', 'IMGT', 'I1', 0, 'a/4.jpg', 0), "
        "(5, 'M5', 'IMGT', 'GHOST', 0, 'a/5.jpg', 0);");
    const auto reader = library.load();
    // Paris is two hours ahead of UTC in September.
    const Date nineThirty =
        Date::sinceReferenceDate(referenceSeconds(2023, 9, 27, 7, 30)).addingTimeInterval(15);
    const auto first = reader->importSession("I1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->importDate(), nineThirty);
    // Four digits give no time of day at all, so the date is local midnight: 00:00 on the 27th in
    // Paris is 22:00 UTC on the 26th.
    EXPECT_EQ(reader->importSession("I2")->importDate(),
              Date::sinceReferenceDate(referenceSeconds(2023, 9, 26, 22, 0)));
    // Here only the minutes are lost and count as 0, while hour and seconds stay: 09:00:15 in
    // Paris, 07:00:15 UTC.
    EXPECT_EQ(reader->importSession("I3")->importDate(),
              Date::sinceReferenceDate(referenceSeconds(2023, 9, 27, 7, 0)).addingTimeInterval(15));
    // A master naming an import group the library lacks makes no session.
    EXPECT_EQ(reader->importSessions().size(), 3u);
    // I1 has the latest of the three dates and lies exactly on the one asked for. It is found with
    // either flag, and asking one second later finds nothing.
    EXPECT_EQ(reader->importSessions(nineThirty, false).size(), 1u);
    EXPECT_EQ(reader->importSessions(nineThirty, true).size(), 1u);
    EXPECT_EQ(reader->importSessions(nineThirty.addingTimeInterval(1), true).size(), 0u);
    // Without masters read, a master's session is not known; once read, it is.
    EXPECT_EQ(reader->importSessionOfMaster("M4"), nullptr);
    // This call reads the masters of I1, which are M1 and M4. The lookup of M4 above has to come
    // before it and the one below after it.
    EXPECT_EQ(reader->mastersInImportSession(first.get()).size(), 2u);
    ASSERT_TRUE(reader->importSessionOfMaster("M4"));
    EXPECT_EQ(reader->importSessionOfMaster("M4")->uuid(), "I1");
    EXPECT_EQ(reader->importSessionOfMaster("M5"), nullptr);
}

TEST(ApertureAlbums, MembersFromTheAlbumFileElseFromTheLibrary) {
    Library library;
    // RKAlbumVersion links by modelId, not uuid: versions 11 and 10 belong to album 2, which is
    // A2, and version 12 to album 4, which is a/b. A1 has no link rows, so its members can come
    // only from its file. A5 is magic and must not be listed.
    library.library(
        "INSERT INTO RKAlbum (modelId, uuid, name, albumType, albumSubclass, isMagic, isInTrash, isHidden, "
        "folderUuid) VALUES (1, 'A1', 'With file', 1, 3, 0, 0, 0, 'TopLevelAlbums'), "
        "(2, 'A2', NULL, 1, 3, 0, 0, 0, 'AllProjectsItem'), (3, 'A3', 'In a folder', 1, 3, 0, 0, 0, 'F1'), "
        "(4, 'a/b', 'Hostile', 1, 3, 0, 0, 0, NULL), (5, 'A5', 'Smart', 1, 3, 1, 0, 0, NULL);"
        "INSERT INTO RKCustomSortOrder (objectUuid, orderNumber) VALUES ('A1', 7), ('A1', 3);"
        "INSERT INTO RKVersion (modelId, uuid) VALUES (10, 'V10'), (11, 'V11'), (12, 'V12');"
        "INSERT INTO RKAlbumVersion (modelId, versionId, albumId) VALUES (1, 11, 2), (2, 10, 2), (3, 12, "
        "4);");
    library.albumFile("A1", {"V12", "V10"});
    // A file named after the hostile uuid one level up is never read.
    fs::create_directories(library.package / "Database" / "a");
    library.albumFile("../a/b", {"V99"});
    const auto reader = library.load();
    EXPECT_EQ(reader->albumIds(), (std::set<std::string>{"A1", "A2", "A3", "a/b"}));
    std::map<std::string, std::shared_ptr<ApertureAlbumDefinition>> albums;
    for (const auto& album : reader->albums())
        albums[album->uuid()] = std::dynamic_pointer_cast<ApertureAlbumDefinition>(album);
    // Asserted before the lookups below, because operator[] adds a null pointer for a uuid that is
    // missing.
    ASSERT_EQ(albums.size(), 4u);
    // The order of the file is kept, not sorted.
    EXPECT_EQ(albums["A1"]->_versionUuids, (std::vector<std::string>{"V12", "V10"}));
    EXPECT_EQ(albums["A1"]->_orderNumber, 3);
    EXPECT_EQ(albums["A1"]->_typeOfRoot, OrganizableRootType::albums);
    EXPECT_EQ(albums["A2"]->_name, "Untitled Album");
    // Members follow the link rows, V11 from row 1 and V10 from row 2, not the versions' own
    // modelIds.
    EXPECT_EQ(albums["A2"]->_versionUuids, (std::vector<std::string>{"V11", "V10"}));
    EXPECT_EQ(albums["A2"]->_orderNumber, 1);
    EXPECT_EQ(albums["A2"]->_typeOfRoot, OrganizableRootType::projects);
    EXPECT_EQ(albums["A2"]->_parentUuid, "AllProjectsItem");
    // Its parent F1 is an ordinary folder, neither of the two root names, so no root is set.
    EXPECT_EQ(albums["A3"]->_typeOfRoot, OrganizableRootType::unset);
    // V12 comes from the link row; V99 would mean that the planted file had been read.
    EXPECT_EQ(albums["a/b"]->_versionUuids, std::vector<std::string>{"V12"});

    const auto one = std::dynamic_pointer_cast<ApertureAlbumDefinition>(reader->album("A2"));
    ASSERT_TRUE(one);
    // A2 has no sort row. The 1 it carried above came with the full listing, and a lookup by uuid
    // gives no number.
    EXPECT_EQ(one->_orderNumber, std::nullopt);
    EXPECT_EQ(one->_versionUuids, (std::vector<std::string>{"V11", "V10"}));
    EXPECT_EQ(reader->album("A5"), nullptr);
    EXPECT_EQ(reader->isTopLevelAlbum("A1"), true);
    EXPECT_EQ(reader->isTopLevelAlbum("A3"), false);
    // An unknown uuid has no answer, which is kept apart from the false of an album inside a
    // folder.
    EXPECT_EQ(reader->isTopLevelAlbum("nothing"), std::nullopt);
}

TEST(ApertureStacks, ContentsInOrderReadOnceFromAnOpenDatabase) {
    Library library;
    // S is inserted with its second version first, so order has to come from orderNumber. The row
    // without a stackUuid must not produce a third stack.
    library.library(
        "INSERT INTO RKStackContent (stackUuid, versionUuid, orderNumber) VALUES ('S', 'V2', 2), "
        "('S', 'V1', 1), ('T', 'V3', 1), (NULL, 'V4', 1);"
        "INSERT INTO RKStackState (stackUuid, albumUuid, isExpanded) VALUES ('S', 'allPhotosAlbum', 1), "
        "('T', 'other', 1);");
    // Made without load(), which would open the database before the first question.
    const auto closed = makeReader(library.package);
    // Asked before the database opens: nothing, and nothing kept.
    EXPECT_EQ(closed->stacks().size(), 0u);
    ASSERT_TRUE(closed->Load());
    EXPECT_EQ(closed->stacks().size(), 2u);
    const auto s = std::dynamic_pointer_cast<ApertureStackDefinition>(closed->stack("S"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->_versionUuids, (std::vector<std::string>{"V1", "V2"}));
    // Only the state row for allPhotosAlbum counts: T is marked expanded too, but under another
    // album, and stays collapsed.
    EXPECT_TRUE(s->isExpanded);
    EXPECT_FALSE(std::dynamic_pointer_cast<ApertureStackDefinition>(closed->stack("T"))->isExpanded);
    EXPECT_EQ(closed->stackIds(), (std::set<std::string>{"S", "T"}));
}

TEST(ApertureKeywordsAndFolders, AnswersFromWhatLoadRead) {
    Library library;
    library.library(
        "INSERT INTO RKKeyword (modelId, uuid, name) VALUES (1, 'K1', 'sea'), (2, 'K2', 'sun');"
        "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, isMagic, isInTrash) VALUES "
        "('F1', 1, 'Top', 'TopLevelAlbums', 0, 0), ('F2', 1, 'Inner', 'F1', 0, 0), "
        "('F3', 1, 'Loose', NULL, 0, 0);");
    const auto reader = library.load();
    // Keywords are looked up by uuid alone, so any item with the right uuid will do and no version
    // row is needed.
    ApertureMasterDefinition photo;
    photo._uuid = "V1";
    EXPECT_EQ(reader->keywords(photo), std::nullopt);
    // The numbers are keyword modelIds. 2 gives sun, 9 matches no row and is dropped, 1 gives sea;
    // the order given is kept.
    reader->setVersionKeywords("V1", {2, 9, 1});
    const auto words = reader->keywords(photo);
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), 2u);
    EXPECT_EQ((*words)[0].name(), "sun");
    EXPECT_EQ((*words)[1].name(), "sea");
    EXPECT_EQ(reader->isRootFolder("F1"), true);
    EXPECT_EQ(reader->isRootFolder("F2"), false);
    // Having no parent does not make a folder a root one; its parent must be the top-level item,
    // as with F1.
    EXPECT_EQ(reader->isRootFolder("F3"), false);
    EXPECT_EQ(reader->isRootFolder("none"), std::nullopt);
    // The chain runs from the top down and ends with the folder asked about. The TopLevelAlbums
    // item above F1 is not part of it.
    const auto chain = reader->folderChain("F2");
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->uuid(), "F1");
    EXPECT_EQ(chain[1]->uuid(), "F2");
}

} // namespace
} // namespace quor

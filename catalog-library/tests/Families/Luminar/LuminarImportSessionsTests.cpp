// The Luminar reader's import sessions, timeline and master identifiers.

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>

using namespace quor;
using namespace quor::luminar_reader_tests;

namespace {

// Sets TZ for the test's life.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> _old;
};

std::int64_t addImported(KitCatalog& kit, const std::string& guid, std::int64_t date, std::int64_t index) {
    auto image = lf::image(guid, guid + ".jpg", kit.pathId);
    image.image.import_date_int_64 = date;
    image.image.import_index = index;
    return kit.catalog.addImage(image);
}

} // namespace

TEST(LuminarImportSessions, OneSessionPerImport) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    // Two imports in one second are told apart by their index.
    addImported(kit, "A", 1'650'000'000, 1);
    addImported(kit, "A2", 1'650'000'000, 1);
    addImported(kit, "B", 1'650'000'000, 2);
    addImported(kit, "C", 1'650'100'000, 3);
    addImported(kit, "NEGATIVE", -1, 4);
    auto deleted = lf::image("D", "d.jpg", kit.pathId);
    deleted.image.import_date_int_64 = 1'660'000'000;
    deleted.image.import_index = 5;
    deleted.image.marked_to_delete_bool = 1;
    kit.catalog.addImage(deleted);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);

    const auto sessions = reader->importSessions();
    std::set<std::string> ids;
    for (const auto& session : sessions)
        ids.insert(session->uuid());
    const std::set<std::string> expected{"L4Import_1650000000_1", "L4Import_1650000000_2",
                                         "L4Import_1650100000_3", "L4Import_-1_4"};
    EXPECT_EQ(sessions.size(), 4u);
    EXPECT_EQ(ids, expected);
    const auto negative = reader->importSession("L4Import_-1_4");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->importDate(), Date::since1970(-1));
    // The deleted image's import is a session id, though no session is listed for it.
    auto withDeleted = expected;
    withDeleted.insert("L4Import_1660000000_5");
    EXPECT_EQ(reader->importSessionsIds(), withDeleted);
    EXPECT_EQ(reader->importSessions(Date::since1970(1'650'000'000), false).size(), 2u);
    EXPECT_TRUE(reader->importSessions(Date::since1970(1'650'000'000.5), false).empty());
    EXPECT_FALSE(reader->importSession("L4Import_1660000000_5"));

    // Before a master scan, no master has a session; after it, each master is found by its own.
    EXPECT_FALSE(reader->importSessionOfMaster("A"));
    ASSERT_EQ(reader->masters(CancellationRef()).size(), 5u);
    const auto ofA = reader->importSessionOfMaster("A");
    const auto ofB = reader->importSessionOfMaster("B");
    ASSERT_TRUE(ofA && ofB);
    EXPECT_EQ(ofA->uuid(), "L4Import_1650000000_1");
    EXPECT_EQ(ofB->uuid(), "L4Import_1650000000_2");
    EXPECT_EQ(reader->mastersInImportSession(ofA.get()).size(), 2u);
    EXPECT_EQ(reader->mastersInImportSession(ofB.get()).size(), 1u);
    EXPECT_TRUE(reader->mastersWithoutImportSession().empty());

    // Another load of the catalog gives the same identities.
    const auto again = makeReader(kit.catalog.catalogPath());
    ASSERT_TRUE(again && again->Load());
    std::set<std::string> againIds;
    for (const auto& session : again->importSessions())
        againIds.insert(session->uuid());
    EXPECT_EQ(againIds, expected);
}

TEST(LuminarImportSessions, SameDayInTheLocalCalendar) {
    TimeZone paris("Europe/Paris");
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    // 2022-06-15 in Paris (UTC+2): 00:10 local is 22:10 UTC the day before; 23:50 local is 21:50 UTC.
    const std::int64_t earlyLocal = 1'655'244'600;   // 2022-06-14T22:10:00Z
    const std::int64_t lateLocal = 1'655'329'800;    // 2022-06-15T21:50:00Z
    const std::int64_t nextLocalDay = 1'655'334'000; // 2022-06-15T23:00:00Z, the 16th in Paris
    addImported(kit, "EARLY", earlyLocal, 1);
    addImported(kit, "LATE", lateLocal, 2);
    addImported(kit, "NEXT", nextLocalDay, 3);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    // 23:30 local on the 15th (21:30 UTC).
    const auto sessions = reader->importSessions(Date::since1970(1'655'328'600), true);
    std::set<std::string> ids;
    for (const auto& session : sessions)
        ids.insert(session->uuid());
    EXPECT_EQ(ids, (std::set<std::string>{"L4Import_1655244600_1", "L4Import_1655329800_2"}));
}

TEST(LuminarImportSessions, TheTimelineAndTheRangeTakeTheDatesTheMastersAreReadWith) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    // An image's date is its EXIF date (0 is none), else its creation date (seconds, or ticks as Luminar
    // AI writes them): the range held only EXIF dates, so a photo of Jun 10 without one was written
    // from a catalog whose summary said Jun 12 to Jun 12.
    constexpr std::int64_t jun10 = 1'654'858'800;      // 2022-06-10T11:00:00Z
    constexpr std::int64_t jun12 = 1'655'031'600;      // 2022-06-12T11:00:00Z
    constexpr std::int64_t jun12Later = 1'655'060'400; // 2022-06-12T19:00:00Z
    const auto ticks = [](std::int64_t seconds) { return luminar_dates::ticksOfUnixSeconds(seconds); };
    struct Stored {
        const char* guid;
        std::int64_t exif;
        std::int64_t creation;
    };
    for (const auto& stored : {Stored{"NOEXIF", 0, ticks(jun10)}, Stored{"EXIF", jun12, ticks(jun10)},
                               Stored{"LATER", jun12Later, 0}, Stored{"HUGE", 0, 4'000'000'000'000'000'000},
                               Stored{"NONE", 0, 0}}) {
        auto image = lf::image(stored.guid, std::string(stored.guid) + ".jpg", kit.pathId);
        image.exif.date_time_int_64 = stored.exif;
        image.image.creation_date_int_64 = stored.creation;
        kit.catalog.addImage(image);
    }
    auto trashed = lf::image("T", "t.jpg", kit.pathId);
    trashed.exif.date_time_int_64 = 1'000'000'000; // 2001: not a photo the masters read
    trashed.user.trash_bool = 1;
    kit.catalog.addImage(trashed);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);

    std::map<std::string, std::optional<Date>> read;
    for (const auto& master : reader->masters(CancellationRef()))
        read[*master->fileName()] = master->captureDate();
    EXPECT_EQ(read["NOEXIF.jpg"], Date::since1970(jun10));
    EXPECT_EQ(read["EXIF.jpg"], Date::since1970(jun12));
    const auto info = reader->getInfo();
    EXPECT_EQ(info.startDate, Date::since1970(jun10));
    EXPECT_EQ(info.endDate, Date::since1970(jun12Later));

    // Each day's UTC midnight; a date beyond the calendar, no date and the trashed image have no entry.
    const auto dates = reader->getPhotoDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].date, Date::since1970(1'654'819'200));
    EXPECT_EQ(dates[0].count, 1);
    EXPECT_EQ(dates[1].date, Date::since1970(1'654'992'000));
    EXPECT_EQ(dates[1].count, 2);
}

TEST(LuminarImportSessions, MasterIdsHonourTheSmallestSizeLimit) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    for (int i = 0; i < 25; ++i)
        kit.add("IMG-" + std::to_string(i), std::to_string(i) + ".jpg");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->masterIds().size(), 25u);
    reader->addSizeLimit(10);
    EXPECT_EQ(reader->masterIds().size(), 10u);
    reader->addSizeLimit(30);
    reader->addSizeLimit(3);
    EXPECT_EQ(reader->masterIds().size(), 3u);
}

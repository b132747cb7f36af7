// The Luminar reader's import sessions, timeline and master identifiers.

#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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

TEST(LuminarImportSessions, TimelineCountsLiveImagesPerCreationDay) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarAI);
    for (const auto& [guid, created] :
         std::vector<std::pair<std::string, std::int64_t>>{{"A", 1'619'990'000},
                                                           {"B", 1'619'990'500},
                                                           {"C", 1'620'100'000},
                                                           {"HUGE", 4'000'000'000'000'000'000}}) {
        auto image = lf::image(guid, guid + ".jpg", kit.pathId);
        image.image.creation_date_int_64 = created;
        kit.catalog.addImage(image);
    }
    auto trashed = lf::image("T", "t.jpg", kit.pathId);
    trashed.user.trash_bool = 1;
    kit.catalog.addImage(trashed);
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto dates = reader->getPhotoDates();
    ASSERT_EQ(dates.size(), 2u); // a date SQLite cannot place has no entry
    // 1619990000 is 2021-05-02T21:13:20Z: the day's UTC midnight; the trashed image counts.
    EXPECT_EQ(dates[0].date, Date::since1970(1'619'913'600));
    EXPECT_EQ(dates[0].count, 3);
    EXPECT_EQ(dates[1].count, 1);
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

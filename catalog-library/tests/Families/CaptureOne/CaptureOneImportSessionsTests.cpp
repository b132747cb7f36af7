// Import sessions as albums under "Recent Imports": one album per dated session, consecutive
// indexes from the group's, the masters in them, and the names of their dates.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"

#include <gtest/gtest.h>

#include <ctime>

namespace quor {
namespace {

using namespace capture_one_rows;
using testing::CaptureOneStepTask;

// A session with a fixed uuid and date. The uuid identifies the album, so appending to the same
// session again finds it; an empty date stands for a session that gets no album.
struct Session final : ImportSessionDefinition {
    Session(std::string uuid, std::optional<Date> date) : _uuid(std::move(uuid)), _date(date) {}
    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _date; }
    std::string _uuid;
    std::optional<Date> _date;
};

// Local wall-clock time as a date.
Date local(int year, int month, int day, int hour, int minute) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time applies on that day. With
    // 0, a summer date such as 1 April could come out an hour off in zones that have it.
    time.tm_isdst = -1;
    return Date::since1970(static_cast<double>(std::mktime(&time)));
}

TEST(CaptureOneImportSessionNames, calendarYearAndLocalTime) {
    // Monday 30 December 2024 lies in week 1 of 2025; the name keeps the calendar year.
    const auto name = importSessionName(local(2024, 12, 30, 9, 15));
    EXPECT_NE(name.find(", 2024 at 9:15 "), std::string::npos) << name;
    // 16:07 must read 4:07, which checks the twelve-hour clock and the leading zero of the
    // minutes. The search begins at the year, so the wording of the day and month stays unchecked.
    EXPECT_NE(importSessionName(local(2021, 3, 9, 16, 7)).find(", 2021 at 4:07 "), std::string::npos);
}

// Runs appendMasterToSession in a task per master, against the shared context and database. That
// matches how the albums grow: the first master of a session creates the album and later ones join
// it.
class CaptureOneImportSessions : public testing::CaptureOneWriterFixture {
protected:
    // Writes an image row for `master` and puts it into its session; the album's Z_PK or 0.
    std::int64_t append(const Session& session, const std::string& master) {
        std::int64_t album = 0;
        CaptureOneStepTask task([&](Database& db, CaptureOneTaskContext& co, GenericEntityGenerator& g,
                                    TaskFilings& filings, ConversionCoordinator&) {
            auto image = g.entity(master, std::string("ZIMAGE"));
            // A bare image row is enough, since only its key is needed for the membership. It is
            // created once per master, so a master can be appended again without a second insert.
            if (!image) {
                image = g.createEntity(master, "ZIMAGE", master);
                db.execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (12, ?)", {image->id_local});
            }
            if (const auto found = appendMasterToSession(db, session, image, g, co, filings))
                album = found->id_local;
            // The step succeeds even when no album came back. A failed album is therefore not
            // undone by a failing task; appendMasterToSession has to take back its own identity.
            return true;
        });
        run(task);
        return album;
    }
};

TEST_P(CaptureOneImportSessions, datedSessionsBecomeConsecutiveAlbumsUnderRecentImports) {
    const Session march("S1", local(2021, 3, 9, 16, 7)), april("S2", local(2021, 4, 1, 8, 0)),
        undated("S3", {});
    // The template already has collections 1 to 6, so the first album gets 7. The second master of
    // the same session must return that number again, and the undated session gives 0.
    EXPECT_EQ(append(march, "M1"), 7);
    EXPECT_EQ(append(march, "M2"), 7);
    EXPECT_EQ(append(april, "M3"), 8);
    EXPECT_EQ(append(undated, "M4"), 0);
    // Both albums hang under collection 3, the group, and their indexes 2 and 3 follow the group's
    // index of 1.
    EXPECT_EQ(
        rows("SELECT Z_ENT, Z_PK, ZCOLLECTIONINDEX, ZPARENT, ZSORTORDER, ZPROJECT, ZDATECREATED FROM "
             "ZCOLLECTION "
             "WHERE Z_PK > 6 ORDER BY Z_PK"),
        (std::vector<std::string>{
            "2|7|2|3|filename|1|" +
                std::to_string(static_cast<std::int64_t>(local(2021, 3, 9, 16, 7).timeIntervalSince1970())) +
                ".0",
            "2|8|3|3|filename|1|" +
                std::to_string(static_cast<std::int64_t>(local(2021, 4, 1, 8, 0).timeIntervalSince1970())) +
                ".0"}));
    EXPECT_EQ(column("SELECT ZNAME FROM ZCOLLECTION WHERE Z_PK = 7"),
              std::vector<std::string>{importSessionName(local(2021, 3, 9, 16, 7))});
    // Version v20 keeps the images of a collection in a different table from the other two. Both
    // tables name the album in ZCOLLECTION, so one query serves all versions.
    const std::string members = GetParam() != CaptureOneLibraryVersion::v20 ? "ZIMAGEINCOLLECTION" : "ZSTACK";
    EXPECT_EQ(rows("SELECT ZCOLLECTION, count(*) FROM " + members + " GROUP BY ZCOLLECTION"),
              (std::vector<std::string>{"7|2", "8|1"}));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneImportSessions, theGroupIsFoundByNameAndAFailedAlbumIsTakenBack) {
    // Another group of entity 8 with a lower index: the named one still holds the sessions.
    execute("UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = 0 WHERE Z_PK = 4; UPDATE ZCOLLECTION SET "
            "ZCOLLECTIONINDEX = 1 "
            "WHERE Z_PK = 2;");
    // The second number, 3, is the key the albums carry as ZPARENT; the first, 1, is the index
    // that the first album's 2 follows. The temporary connection closes at the end of the
    // statement, before the trigger is created.
    EXPECT_EQ(findRecentImportsCollection(*std::make_unique<Database>(databasePath())),
              std::make_pair(std::optional<std::int64_t>(1), std::optional<std::int64_t>(3)));
    // Refuses each new collection, so the album's insert fails after its number has been handed
    // out.
    execute("CREATE TRIGGER refuse BEFORE INSERT ON ZCOLLECTION BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const Session march("S1", local(2021, 3, 9, 16, 7));
    EXPECT_EQ(append(march, "M1"), 0);
    EXPECT_FALSE(generator().entity("S1", std::string("ZCOLLECTION")));
    execute("DROP TRIGGER refuse");
    // The number stays used, the index does not move.
    EXPECT_EQ(append(march, "M2"), 8);
    // The retry uses the same session uuid. If the failed identity had been kept, the call would
    // have returned 7, a number without a row; instead a new album is made with number 8 and the
    // index the first one would have had.
    EXPECT_EQ(column("SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION WHERE Z_PK = 8"),
              std::vector<std::string>{"2"});
}

TEST_P(CaptureOneImportSessions, withoutTheGroupNoAlbumIsWritten) {
    // Turns the group's row into a collection of entity 2 and leaves its name alone, so a search
    // by entity 8 finds nothing.
    execute("UPDATE ZCOLLECTION SET Z_ENT = 2 WHERE Z_ENT = 8");
    const Session march("S1", local(2021, 3, 9, 16, 7));
    EXPECT_EQ(append(march, "M1"), 0);
    EXPECT_EQ(append(march, "M2"), 0);
    // The second call above starts from this same empty value, so a missing group mustn't leave a
    // starting index behind.
    EXPECT_FALSE(context->nextIndexOfImportSession);
    EXPECT_EQ(column("SELECT count(*) FROM ZCOLLECTION"), std::vector<std::string>{"6"});
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneImportSessions,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor

// A current Photos library's capture dates as the library shows them, on a copy of a real library whose
// dates and zones are changed as Photos stores a change: the library's own date (ZDATECREATED, which
// holds the photographer's corrections) as the wall clock of its zone (ZTIMEZONEOFFSET, else
// ZTIMEZONENAME); the camera's time stamp only where the library holds no usable date; the date added
// only where there is neither, said as such. The suite runs again with TZ set to Asia/Tokyo,
// America/New_York and Pacific/Honolulu (CMakeLists.txt): the answers are the same in every zone.

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace quor {
namespace {

using capture_dates::DatePrecision;
using capture_dates::DateSource;
using testing::TestFolder;

// A date's UTC fields (the wall clock of a capture date) to the second.
std::string text(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date).substr(0, 19) : std::string("none");
}

TEST(WallClockPhotos, EachPhotoIsReadAtTheTimeTheLibraryShowsInItsZone) {
    TestFolder folder;
    const auto library = testing::copyRealPhotosLibrary(folder, "Test-10.15.7");
    struct Case {
        const char* name;
        std::int64_t asset;
        // Statements that store the change, the asset's key and attributes' key bound as ?1.
        std::vector<std::string> change;
        std::string wallClock;
        std::optional<std::int32_t> offset;
        DateSource source;
        bool damaged = false;
        // A zone value the asset stores that is no zone of the world, as the report names it.
        std::optional<std::string> unusedZone = std::nullopt;
    };
    const std::vector<Case> cases{
        {"as the library holds it, west of UTC", 9, {}, "2020-04-12T10:30:23", -25200, DateSource::library},
        {"a date the photographer moved by an hour: the camera's stamp stays",
         10,
         {"UPDATE ZGENERICASSET SET ZDATECREATED = ZDATECREATED + 3600 WHERE Z_PK = ?1"},
         "2020-04-15T11:25:51",
         -25200,
         DateSource::library},
        {"a zone set to Tokyo",
         11,
         {"UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONENAME = 'Asia/Tokyo', ZTIMEZONEOFFSET = 32400 "
          "WHERE ZASSET = ?1"},
         "2020-04-17T02:42:58",
         32400,
         DateSource::library},
        {"a zone east of UTC", 21, {}, "2019-02-03T21:58:36", 3600, DateSource::library},
        {"a zone by its name alone, in winter",
         29,
         {"UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = NULL, ZTIMEZONENAME = 'America/New_York' "
          "WHERE ZASSET = ?1"},
         "2020-02-04T19:07:38",
         -18000,
         DateSource::library},
        {"a damaged date falls back to the camera's stamp and is named",
         13,
         {},
         "2020-05-12T18:47:13",
         -25200,
         DateSource::timeStamp,
         true},
        {"no date of the library: the camera's stamp",
         16,
         {"UPDATE ZGENERICASSET SET ZDATECREATED = NULL WHERE Z_PK = ?1"},
         "2020-09-19T14:36:26",
         -25200,
         DateSource::timeStamp},
        {"no date at all: the date it was added, said as such",
         12,
         {"UPDATE ZGENERICASSET SET ZDATECREATED = NULL WHERE Z_PK = ?1",
          "UPDATE ZADDITIONALASSETATTRIBUTES SET ZEXIFTIMESTAMPSTRING = NULL WHERE ZASSET = ?1"},
         "2020-04-19T08:30:44",
         -25200,
         DateSource::importDate},
        // 02:30 on 2019-03-10 does not exist in New York: a photo of that time at GMT keeps it.
        {"a wall clock in New York's spring-forward gap",
         8,
         {"UPDATE ZGENERICASSET SET ZDATECREATED = 573877800 WHERE Z_PK = ?1",
          "UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONENAME = 'GMT', ZTIMEZONEOFFSET = 0 WHERE ZASSET = "
          "?1"},
         "2019-03-10T02:30:00",
         0,
         DateSource::library},
        // Real zones lie from 12 hours west of UTC to 14 east: a value beyond them is no zone. The moment
        // is then read in UTC, unless the name gives the zone, and the value is named.
        {"an offset just under a day, its name no zone either",
         2,
         {"UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = 86399, ZTIMEZONENAME = 'GMT+23:59' "
          "WHERE ZASSET = ?1"},
         "2018-09-28T20:09:33",
         std::nullopt,
         DateSource::library,
         false,
         "UTC+23:59:59"},
        {"an offset just under a day beside a zone's name",
         3,
         {"UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = 86399, ZTIMEZONENAME = 'America/New_York' "
          "WHERE ZASSET = ?1"},
         "2019-04-15T14:40:24",
         -14400,
         DateSource::library,
         false,
         "UTC+23:59:59"},
        {"a name of 23:59 west alone",
         4,
         {"UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = NULL, ZTIMEZONENAME = 'GMT-2359' "
          "WHERE ZASSET = ?1"},
         "2018-09-28T19:35:49",
         std::nullopt,
         DateSource::library,
         false,
         "'GMT-2359'"},
        {"no zone at all: the moment in UTC",
         5,
         {"UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = NULL, ZTIMEZONENAME = NULL WHERE ZASSET = "
          "?1"},
         "2018-09-28T20:07:07",
         std::nullopt,
         DateSource::library},
    };
    std::map<std::int64_t, std::string> uuids;
    {
        Database db(library / "database" / "Photos.sqlite");
        // The library's triggers keep its spatial index, a virtual table.
        db.execute("PRAGMA trusted_schema = ON");
        for (const auto& c : cases) {
            for (const auto& statement : c.change)
                db.execute(statement, {c.asset});
            uuids[c.asset] =
                *db.fetchValue<std::string>("SELECT ZUUID FROM ZGENERICASSET WHERE Z_PK = ?", {c.asset});
        }
    }
    const auto reader = testing::loadPhotosReader(library);
    ASSERT_TRUE(reader);
    std::map<std::string, std::shared_ptr<MasterDefinition>> masters;
    for (const auto& master : reader->masters(CancellationRef()))
        masters[master->uuid()] = master;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(masters.count(uuids[c.asset]));
        const auto& master = *masters[uuids[c.asset]];
        EXPECT_EQ(text(master.captureDate()), c.wallClock);
        EXPECT_EQ(master.captureZoneOffset(), c.offset);
        EXPECT_EQ(master.captureDateSource(), c.source);
        EXPECT_EQ(master.captureDatePrecision(), DatePrecision::seconds);
        ASSERT_TRUE(master.captureInstant());
        EXPECT_EQ(master.captureInstant()->timeIntervalSince1970(),
                  master.captureDate()->timeIntervalSince1970() - c.offset.value_or(0));
        EXPECT_EQ(master.damagedCaptureDate().has_value(), c.damaged);
        EXPECT_EQ(master.unusedCaptureZone(), c.unusedZone);
        EXPECT_EQ(master.captureZoneUnknown(), !c.offset.has_value());
        // The asset's version answers the same.
        const auto versions = reader->versions(master);
        ASSERT_TRUE(versions && !versions->empty());
        EXPECT_EQ(capture_dates::captureDateOf(*versions->front()), capture_dates::captureDateOf(master));
    }

    // The summary's range is the range of the dates the masters and videos are read with.
    std::optional<Date> first, last;
    const auto take = [&](const std::optional<Date>& date) {
        if (!date)
            return;
        first = first ? std::min(*first, *date) : *date;
        last = last ? std::max(*last, *date) : *date;
    };
    for (const auto& [uuid, master] : masters)
        take(master->captureDate());
    for (const auto& video : reader->videos(CancellationRef()))
        take(video->captureDate());
    const auto info = reader->getInfo();
    EXPECT_EQ(info.startDate, first);
    EXPECT_EQ(info.endDate, last);
}

} // namespace
} // namespace quor

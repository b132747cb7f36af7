// A legacy Photos library's capture dates, on a copy of a real library whose dates and zones are changed
// as the library stores a change (the instant in imageDate, the zone's name in the version's
// imageTimeZoneName): each the wall clock of its zone, the same in every zone this machine may be set to
// (the suite runs again with TZ set to Asia/Tokyo, America/New_York and Pacific/Honolulu,
// CMakeLists.txt).

#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/RKWallClockCases.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quor {
namespace {

using testing::TestFolder;

TEST(WallClockLegacyPhotos, EachPhotoIsReadAtTheWallClockOfItsVersionsZone) {
    TestFolder folder;
    const auto library = testing::copyLegacyLibrary(folder, testing::realLegacyLibrary);
    const std::vector<testing::RKWallClockCase> cases{
        {"as the library holds it, four hours west", 2, {}, "2019-04-15T14:40:24", -14400},
        {"a date the photographer moved by an hour",
         6,
         {"UPDATE RKMaster SET imageDate = imageDate + 3600 WHERE modelId = ?1",
          "UPDATE RKVersion SET imageDate = imageDate + 3600 WHERE masterId = ?1"},
         "2019-07-04T17:24:01",
         -14400},
        // A zone set on the version: the master keeps the zone it was imported with.
        {"a zone set to Tokyo",
         4,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Asia/Tokyo' WHERE masterId = ?1"},
         "2018-09-29T05:07:07",
         32400,
         false,
         std::nullopt,
         "2018-09-28T16:07:07",
         -14400},
        {"a zone east of UTC, in summer time",
         3,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Europe/Paris' WHERE masterId = ?1"},
         "2018-09-28T22:09:33",
         7200,
         false,
         std::nullopt,
         "2018-09-28T16:09:33",
         -14400},
        {"a damaged date is named",
         5,
         {"UPDATE RKMaster SET imageDate = 123456789012345 WHERE modelId = ?1",
          "UPDATE RKVersion SET imageDate = 123456789012345 WHERE masterId = ?1"},
         std::nullopt,
         std::nullopt,
         true},
        {"no date at all",
         10,
         {"UPDATE RKMaster SET imageDate = NULL WHERE modelId = ?1",
          "UPDATE RKVersion SET imageDate = NULL WHERE masterId = ?1"},
         std::nullopt,
         std::nullopt},
        {"a wall clock in New York's spring-forward gap",
         9,
         {"UPDATE RKMaster SET imageDate = 573877800, imageTimeZoneOffsetSeconds = 0 WHERE modelId = ?1",
          "UPDATE RKVersion SET imageDate = 573877800, imageTimeZoneName = 'GMT' WHERE masterId = ?1"},
         "2019-03-10T02:30:00",
         0},
    };
    std::map<std::int64_t, std::string> uuids;
    {
        Database db(library / "database" / "photos.db");
        uuids = testing::storeWallClockChanges(db, cases);
    }
    const auto reader = testing::loadLegacyReader(library);
    ASSERT_TRUE(reader);
    testing::expectReadAtTheirWallClocks(*reader, uuids, cases, capture_dates::DateSource::library);
}

// A date and zone corrected on the version (as Photos stores a change of date and time), the master
// keeping its own; and zone values no zone of the world has, read without a zone and named.
TEST(WallClockLegacyPhotos, ACorrectionKeptOnTheVersionLeavesTheMasterAsImported) {
    TestFolder folder;
    const auto library = testing::copyLegacyLibrary(folder, testing::realLegacyLibrary);
    const std::vector<testing::RKWallClockCase> cases{
        {"shot 14:40 four hours west, corrected to 02:30 on 2019-03-10 in Kolkata",
         2,
         {"UPDATE RKVersion SET imageDate = 573858000, imageTimeZoneName = 'Asia/Kolkata', "
          "imageTimeZoneOffsetSeconds = 19800 WHERE masterId = ?1"},
         "2019-03-10T02:30:00",
         19800,
         false,
         std::nullopt,
         "2019-04-15T14:40:24",
         -14400},
        {"a version's zone of 23:59 east",
         3,
         {"UPDATE RKVersion SET imageTimeZoneName = 'GMT+23:59' WHERE masterId = ?1"},
         "2018-09-28T20:09:33",
         std::nullopt,
         false,
         "'GMT+23:59'",
         "2018-09-28T16:09:33",
         -14400},
        {"a version's zone no zone has",
         4,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Mars/Olympus_Mons' WHERE masterId = ?1"},
         "2018-09-28T20:07:07",
         std::nullopt,
         false,
         "'Mars/Olympus_Mons'",
         "2018-09-28T16:07:07",
         -14400},
        {"a master's offset of a day, its version's zone set apart",
         5,
         {"UPDATE RKMaster SET imageTimeZoneOffsetSeconds = 86399 WHERE modelId = ?1",
          "UPDATE RKVersion SET imageTimeZoneName = 'America/New_York' WHERE masterId = ?1"},
         "2018-09-28T15:35:49",
         -14400,
         false,
         std::nullopt,
         "2018-09-28T19:35:49",
         std::nullopt},
    };
    std::map<std::int64_t, std::string> uuids;
    {
        Database db(library / "database" / "photos.db");
        uuids = testing::storeWallClockChanges(db, cases);
    }
    const auto reader = testing::loadLegacyReader(library);
    ASSERT_TRUE(reader);
    testing::expectReadAtTheirWallClocks(*reader, uuids, cases, capture_dates::DateSource::library);
    for (const auto& master : reader->masters(CancellationRef()))
        if (master->uuid() == uuids[5]) {
            EXPECT_EQ(master->unusedCaptureZone(), "UTC+23:59:59");
        }
}

} // namespace
} // namespace quor

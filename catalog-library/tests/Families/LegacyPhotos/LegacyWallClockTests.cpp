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
        {"a zone set to Tokyo",
         4,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Asia/Tokyo' WHERE masterId = ?1"},
         "2018-09-29T05:07:07",
         32400},
        {"a zone east of UTC, in summer time",
         3,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Europe/Paris' WHERE masterId = ?1"},
         "2018-09-28T22:09:33",
         7200},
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
         {"UPDATE RKMaster SET imageDate = 573877800 WHERE modelId = ?1",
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

} // namespace
} // namespace quor

// An Aperture library's capture dates, on a copy of a real library (every version at GMT) whose dates and
// zones are changed as Aperture stores a change (the instant in imageDate, the zone's name in each
// version's imageTimeZoneName): each the wall clock of its version's zone, the same in every zone this
// machine may be set to (the suite runs again with TZ set to Asia/Tokyo, America/New_York and
// Pacific/Honolulu, CMakeLists.txt). A photo of 10:30:23 at GMT is 10:30:23 on a Tokyo computer too.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/RKWallClockCases.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quor {
namespace {

using testing::TestFolder;

TEST(WallClockAperture, EachPhotoIsReadAtTheWallClockOfItsVersionsZone) {
    TestFolder folder;
    const auto package = aperture_test::copyRealLibrary(folder.path());
    const std::vector<testing::RKWallClockCase> cases{
        {"as the library holds it, at GMT", 1, {}, "2020-04-12T10:30:23", 0},
        {"a zone set to the photographer's, west of UTC",
         6,
         {"UPDATE RKVersion SET imageTimeZoneName = 'America/Los_Angeles' WHERE masterId = ?1"},
         "2020-09-19T07:36:26",
         -25200},
        {"a zone set to Tokyo",
         4,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Asia/Tokyo' WHERE masterId = ?1"},
         "2020-04-16T19:42:58",
         32400},
        {"a date the photographer moved by an hour, east of UTC",
         13,
         {"UPDATE RKVersion SET imageTimeZoneName = 'Europe/Paris', imageDate = imageDate + 3600 "
          "WHERE masterId = ?1",
          "UPDATE RKMaster SET imageDate = imageDate + 3600 WHERE modelId = ?1"},
         "2019-04-15T17:40:24",
         7200},
        {"a damaged date is named",
         12,
         {"UPDATE RKVersion SET imageDate = 123456789012345 WHERE masterId = ?1",
          "UPDATE RKMaster SET imageDate = 123456789012345 WHERE modelId = ?1"},
         std::nullopt,
         std::nullopt,
         true},
        {"no date at all",
         11,
         {"UPDATE RKVersion SET imageDate = NULL WHERE masterId = ?1",
          "UPDATE RKMaster SET imageDate = NULL, fileCreationDate = NULL WHERE modelId = ?1"},
         std::nullopt,
         std::nullopt},
        // Adjust Time on the shown version: the master and its original version keep the date and zone
        // they were imported with.
        {"a shown version's date and zone corrected",
         7,
         {"UPDATE RKVersion SET imageDate = 573858000, imageTimeZoneName = 'Asia/Kolkata' "
          "WHERE masterId = ?1 AND showInLibrary = 1"},
         "2019-03-10T02:30:00",
         19800,
         false,
         std::nullopt,
         "2018-09-28T15:35:49",
         0},
        {"a zone of 23:59 west is no zone of the world",
         9,
         {"UPDATE RKVersion SET imageTimeZoneName = 'GMT-2359' WHERE masterId = ?1"},
         "2018-09-28T16:09:33",
         std::nullopt,
         false,
         "'GMT-2359'"},
        {"a wall clock in New York's spring-forward gap",
         2,
         {"UPDATE RKVersion SET imageDate = 573877800 WHERE masterId = ?1",
          "UPDATE RKMaster SET imageDate = 573877800 WHERE modelId = ?1"},
         "2019-03-10T02:30:00",
         0},
    };
    std::map<std::int64_t, std::string> uuids;
    {
        Database db(aperture_test::apdbFolder(package) / "Library.apdb");
        uuids = testing::storeWallClockChanges(db, cases);
    }
    const auto reader = aperture_test::makeReader(package);
    ASSERT_TRUE(reader && reader->Load());
    testing::expectReadAtTheirWallClocks(*reader, uuids, cases);
}

} // namespace
} // namespace quor

// An Aperture library's capture dates, on a copy of a real library (every version at GMT) whose dates and
// zones are changed as Aperture stores a change (the instant in imageDate, the zone's name in each
// version's imageTimeZoneName): each the wall clock of its version's zone, the same in every zone this
// machine may be set to (the suite runs again with TZ set to Asia/Tokyo, America/New_York and
// Pacific/Honolulu, CMakeLists.txt). A photo of 10:30:23 at GMT is 10:30:23 on a Tokyo computer too.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace quor {
namespace {

using testing::TestFolder;

std::string text(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date).substr(0, 19) : std::string("none");
}

TEST(WallClockAperture, EachPhotoIsReadAtTheWallClockOfItsVersionsZone) {
    TestFolder folder;
    const auto package = aperture_test::copyRealLibrary(folder.path());
    struct Case {
        const char* name;
        std::int64_t master;
        // Statements that store the change, the master's model id bound as ?1.
        std::vector<std::string> change;
        std::optional<std::string> wallClock;
        std::optional<std::int32_t> offset;
        bool damaged = false;
    };
    const std::vector<Case> cases{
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
        for (const auto& c : cases) {
            for (const auto& statement : c.change)
                db.execute(statement, {c.master});
            uuids[c.master] =
                *db.fetchValue<std::string>("SELECT uuid FROM RKMaster WHERE modelId = ?", {c.master});
        }
    }
    const auto reader = aperture_test::makeReader(package);
    ASSERT_TRUE(reader && reader->Load());
    std::map<std::string, std::shared_ptr<MasterDefinition>> masters;
    for (const auto& master : reader->masters(CancellationRef()))
        masters[master->uuid()] = master;
    std::map<std::string, std::shared_ptr<VersionDefinition>> versions;
    for (const auto& version : reader->versions(CancellationRef()))
        versions[version->masterUuid().value_or("")] = version;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(masters.count(uuids[c.master]) && versions.count(uuids[c.master]));
        // The master and its version answer alike.
        const auto expect = [&](const capture_dates::ReadCaptureDate& read) {
            EXPECT_EQ(text(read.date), c.wallClock.value_or("none"));
            EXPECT_EQ(read.zoneOffset, c.offset);
            EXPECT_EQ(read.damaged.has_value(), c.damaged);
        };
        expect(capture_dates::captureDateOf(*masters[uuids[c.master]]));
        expect(capture_dates::captureDateOf(*versions[uuids[c.master]]));
        const auto& master = *masters[uuids[c.master]];
        if (master.captureDate()) {
            EXPECT_EQ(master.captureInstant()->timeIntervalSince1970(),
                      master.captureDate()->timeIntervalSince1970() - c.offset.value_or(0));
        }
    }

    // The summary's range and the timeline's days are the masters' wall clocks.
    std::optional<Date> first, last;
    std::map<std::int64_t, std::int64_t> days;
    for (const auto& [uuid, master] : masters)
        if (const auto date = master->captureDate()) {
            first = first ? std::min(*first, *date) : *date;
            last = last ? std::max(*last, *date) : *date;
            ++days[static_cast<std::int64_t>(std::floor(date->timeIntervalSince1970() / 86400))];
        }
    const auto info = reader->getInfo();
    EXPECT_EQ(info.startDate, first);
    EXPECT_EQ(info.endDate, last);
    std::map<std::int64_t, std::int64_t> timeline;
    for (const auto& day : reader->getPhotoDates())
        timeline[static_cast<std::int64_t>(day.date.timeIntervalSince1970() / 86400)] = day.count;
    EXPECT_EQ(timeline, days);
}

} // namespace
} // namespace quor

// A Lightroom catalog's capture times, on copies of a real catalog whose capture times are set as
// Lightroom stores them: a wall clock without zone is that wall clock, one with a zone keeps it, a day
// alone is that day (precision `day`), a number counts the wall clock's seconds, and a text that is no
// date is named. The same in every zone this machine may be set to (the suite runs again with TZ set to
// Asia/Tokyo, America/New_York and Pacific/Honolulu, CMakeLists.txt).

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

using capture_dates::DatePrecision;
using testing::TestFolder;

std::string text(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date).substr(0, 19) : std::string("none");
}

TEST(WallClockLightroom, EachCaptureTimeIsReadAsTheCatalogStoresIt) {
    struct Case {
        const char* name;
        DatabaseValue stored;
        std::optional<std::string> wallClock;
        std::optional<std::int32_t> offset;
        DatePrecision precision;
        std::optional<std::string> damaged;
        // A designator no zone of the world has, named; the wall clock stands alone.
        std::optional<std::string> unusedZone = std::nullopt;
    };
    // The catalog holds four images: each round sets their capture times.
    const std::vector<std::vector<Case>> rounds{
        {{"a day alone", DatabaseValue(std::string("2020-06-01")), "2020-06-01T00:00:00", std::nullopt,
          DatePrecision::day, std::nullopt},
         {"a zone east of UTC", DatabaseValue(std::string("2019-04-15T10:30:23+09:00")),
          "2019-04-15T10:30:23", 32400, DatePrecision::seconds, std::nullopt},
         {"a wall clock in New York's spring-forward gap", DatabaseValue(std::string("2019-03-10T02:30:00")),
          "2019-03-10T02:30:00", std::nullopt, DatePrecision::seconds, std::nullopt},
         {"a text that is no date", DatabaseValue(std::string("NaN")), std::nullopt, std::nullopt,
          DatePrecision::seconds, "'NaN'"}},
        {{"a zone west of UTC", DatabaseValue(std::string("2019-04-15T10:30:23-04:00")),
          "2019-04-15T10:30:23", -14400, DatePrecision::seconds, std::nullopt},
         {"no date at all", DatabaseValue(nullptr), std::nullopt, std::nullopt, DatePrecision::seconds,
          std::nullopt},
         {"as the catalog holds it", DatabaseValue(std::string("2013-09-08T06:52:07.90")),
          "2013-09-08T06:52:07", std::nullopt, DatePrecision::seconds, std::nullopt},
         {"the seconds of a wall clock", DatabaseValue(1555324223.0), "2019-04-15T10:30:23", std::nullopt,
          DatePrecision::seconds, std::nullopt}},
        {{"a designator 23 hours east", DatabaseValue(std::string("2019-04-15T10:30:23+23:00")),
          "2019-04-15T10:30:23", std::nullopt, DatePrecision::seconds, std::nullopt, "UTC+23:00"},
         {"a designator 13 hours west", DatabaseValue(std::string("2019-04-15T10:30:23-13:00")),
          "2019-04-15T10:30:23", std::nullopt, DatePrecision::seconds, std::nullopt, "UTC-13:00"},
         {"the easternmost zone", DatabaseValue(std::string("2019-04-15T10:30:23+14:00")),
          "2019-04-15T10:30:23", 50400, DatePrecision::seconds, std::nullopt},
         {"the westernmost zone", DatabaseValue(std::string("2019-04-15T10:30:23-12:00")),
          "2019-04-15T10:30:23", -43200, DatePrecision::seconds, std::nullopt}},
    };
    const std::int64_t images[] = {21, 40, 63, 78};
    for (const auto& round : rounds) {
        TestFolder folder;
        const auto catalog = lightroom_test::copyRealCatalogWithMasters(folder.path());
        std::map<std::string, const Case*> byUuid;
        {
            Database db(catalog);
            for (std::size_t i = 0; i < round.size(); ++i) {
                db.execute("UPDATE Adobe_images SET captureTime = ? WHERE id_local = ?",
                           {round[i].stored, images[i]});
                byUuid[*db.fetchValue<std::string>("SELECT id_global FROM Adobe_images WHERE id_local = ?",
                                                   {images[i]})] = &round[i];
            }
        }
        const auto reader = lightroom_test::makeReader(catalog);
        ASSERT_TRUE(reader && reader->Load());
        std::optional<Date> first, last;
        for (const auto& master : reader->masters(CancellationRef())) {
            ASSERT_TRUE(byUuid.count(master->uuid())) << master->uuid();
            const Case& c = *byUuid[master->uuid()];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(text(master->captureDate()), c.wallClock.value_or("none"));
            EXPECT_EQ(master->captureZoneOffset(), c.offset);
            EXPECT_EQ(master->captureDatePrecision(), c.precision);
            EXPECT_EQ(master->damagedCaptureDate(), c.damaged);
            EXPECT_EQ(master->unusedCaptureZone(), c.unusedZone);
            if (const auto date = master->captureDate()) {
                EXPECT_EQ(master->captureInstant()->timeIntervalSince1970(),
                          date->timeIntervalSince1970() - c.offset.value_or(0));
                first = first ? std::min(*first, *date) : *date;
                last = last ? std::max(*last, *date) : *date;
            }
        }
        // The versions read the same column the same way.
        for (const auto& version : reader->versions(CancellationRef())) {
            const auto found = byUuid.find(version->masterUuid().value_or(""));
            ASSERT_NE(found, byUuid.end()) << version->uuid();
            SCOPED_TRACE(found->second->name);
            EXPECT_EQ(text(version->captureDate()), found->second->wallClock.value_or("none"));
            EXPECT_EQ(version->captureZoneOffset(), found->second->offset);
            EXPECT_EQ(version->captureDatePrecision(), found->second->precision);
        }
        // The summary's range is the range of the dates the images are read with.
        const auto info = reader->getInfo();
        EXPECT_EQ(info.startDate, first);
        EXPECT_EQ(info.endDate, last);
    }
}

} // namespace
} // namespace quor

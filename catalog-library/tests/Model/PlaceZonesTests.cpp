// The zone in force at a place of the world, from the shipped zone boundaries: the zone's name at
// places on every continent, at sea, at the poles and the date line, and its offset at an instant with
// summer time and without; every zone the boundaries name is one the zone library knows.

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/PlaceZones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace quor {
namespace {

TEST(PlaceZones, TheZoneAtAPlace) {
    struct Case {
        double latitude;
        double longitude;
        const char* zone;
    };
    const Case cases[] = {
        {40.7812, -73.9665, "America/New_York"},    // Central Park
        {35.6762, 139.6503, "Asia/Tokyo"},          //
        {48.8584, 2.2945, "Europe/Paris"},          //
        {-33.8568, 151.2153, "Australia/Sydney"},   //
        {51.5007, -0.1246, "Europe/London"},        //
        {27.7172, 85.3240, "Asia/Kathmandu"},       // a zone of 45 minutes
        {-34.9285, 138.6007, "Australia/Adelaide"}, // of 30 minutes, with summer time
        {21.3069, -157.8583, "Pacific/Honolulu"},   //
        {37.7749, -122.4194, "America/Los_Angeles"},
        {-22.9068, -43.1729, "America/Sao_Paulo"},
        {30.0444, 31.2357, "Africa/Cairo"},
        {64.1466, -21.9426, "Atlantic/Reykjavik"},
        {30, -40, "Etc/GMT+3"}, // the middle of the Atlantic: the nautical zone
        {0, 0, "Etc/GMT"},      // a place here; a takeout's "no place" is its caller's to tell
        {90, 0, "Etc/GMT"},     // the north pole
        {-90, 180, "Antarctica/McMurdo"},
        {89.99, 179.99, "Etc/GMT-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + ", " + std::to_string(c.longitude));
        EXPECT_EQ(place_zones::zoneNameAt(c.latitude, c.longitude), std::optional<std::string_view>(c.zone));
    }
    // Off the globe, or not a number: no zone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [latitude, longitude] :
         {std::pair{90.5, 0.0}, std::pair{-91.0, 0.0}, std::pair{0.0, 180.01}, std::pair{0.0, -181.0},
          std::pair{nan, 0.0}, std::pair{0.0, nan},
          std::pair{std::numeric_limits<double>::infinity(), 0.0}}) {
        EXPECT_FALSE(place_zones::zoneNameAt(latitude, longitude)) << latitude << ", " << longitude;
        EXPECT_FALSE(place_zones::zoneOffsetAt(latitude, longitude, Date::since1970(0)));
    }
}

TEST(PlaceZones, TheOffsetInForceAtTheInstant) {
    struct Case {
        double latitude;
        double longitude;
        const char* instant; // UTC
        std::int32_t offset;
    };
    const Case cases[] = {
        {40.7812, -73.9665, "2019-06-04T16:34:56", -4 * 3600},      // New York in June: summer time
        {40.7812, -73.9665, "2019-01-04T16:34:56", -5 * 3600},      // and in January
        {40.7812, -73.9665, "2019-03-10T06:59:59", -5 * 3600},      // a second before the clocks go on
        {40.7812, -73.9665, "2019-03-10T07:00:00", -4 * 3600},      //
        {35.6762, 139.6503, "2019-06-04T16:34:56", 9 * 3600},       // Tokyo keeps none
        {27.7172, 85.3240, "2019-06-04T16:34:56", 5 * 3600 + 2700}, // Kathmandu
        {-34.9285, 138.6007, "2019-01-04T00:00:00", 10 * 3600 + 1800},
        {-34.9285, 138.6007, "2019-07-04T00:00:00", 9 * 3600 + 1800},
        {40.7812, -73.9665, "1987-07-04T16:00:00", -4 * 3600}, // the rules of their year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instant);
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        ASSERT_EQ(std::sscanf(c.instant, "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second),
                  6);
        const auto instant = capture_dates::dateOfWallClock(year, month, day, hour, minute, second);
        ASSERT_TRUE(instant);
        EXPECT_EQ(place_zones::zoneOffsetAt(c.latitude, c.longitude, *instant), c.offset);
    }
    EXPECT_FALSE(place_zones::zoneOffsetAt(40.7812, -73.9665,
                                           Date::since1970(std::numeric_limits<double>::quiet_NaN())));
}

// The boundaries come from a newer list of zones than the zone library may hold: each place of the
// globe lies in a zone it gives an offset of a zone of the world for (a zone newer than the library
// in the zone it was split from), and the names it does not know are only those.
TEST(PlaceZones, EveryZoneOfTheBoundariesIsKnownToTheZoneLibrary) {
    const auto names = place_zones::zoneNames();
    EXPECT_GT(names.size(), 400u);
    std::set<std::string_view> unknown;
    for (const auto name : names)
        if (!capture_dates::zoneOffset(name, Date::since1970(1.56e9)))
            unknown.insert(name);
    for (const auto name : unknown)
        EXPECT_TRUE(name == "America/Ciudad_Juarez" || name == "America/Coyhaique") << name;
    // Ciudad Juárez on US mountain time, Coyhaique on Chile's.
    EXPECT_EQ(place_zones::zoneOffsetAt(31.69, -106.42, Date::since1970(1.56e9)), -6 * 3600);
    EXPECT_EQ(place_zones::zoneNameAt(-45.57, -72.07), "America/Coyhaique");
    EXPECT_EQ(place_zones::zoneOffsetAt(-45.57, -72.07, Date::since1970(1.56e9)), -4 * 3600);
    std::size_t placed = 0;
    std::string first;
    for (double latitude = -89.75; latitude < 90; latitude += 0.5)
        for (double longitude = -179.75; longitude < 180; longitude += 0.5) {
            const auto offset = place_zones::zoneOffsetAt(latitude, longitude, Date::since1970(1.56e9));
            placed += offset.has_value();
            if (!offset && first.empty())
                first = std::to_string(latitude) + ", " + std::to_string(longitude) + ": " +
                        std::string(place_zones::zoneNameAt(latitude, longitude).value_or("no zone"));
        }
    EXPECT_EQ(placed, 360u * 720u) << first;
}

} // namespace
} // namespace quor

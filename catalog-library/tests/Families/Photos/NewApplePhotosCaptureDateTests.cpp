// The capture date of a Photos asset from its stored date and time-zone offset, the same wall clock in
// every zone this machine may be set to and across its changes of daylight saving time, and the bounds
// of the dates the reader makes.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

using namespace quor;

namespace {

// Sets the zone the date library reads as the current one, for one scope.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) : _saved(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
    ~ScopedZone() { icu::TimeZone::adoptDefault(_saved.release()); }

private:
    std::unique_ptr<icu::TimeZone> _saved;
};

std::string iso(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date) : std::string("none");
}

} // namespace

TEST(NewApplePhotosCaptureDate, TheStoredOffsetGivesTheWallClockWhateverTheCurrentZone) {
    struct Case {
        const char* zone;
        std::optional<DatabaseValue> date;
        std::optional<DatabaseValue> offset;
        std::string expected;
    };
    // 2021-03-28 00:30 UTC lies before Paris's change to summer time at 01:00 UTC; shifted by two hours
    // it lies after it: the machine's changes of summer time move no wall clock.
    const double beforeChange = 638584200.0;
    const std::vector<Case> cases{
        {"Europe/Paris", DatabaseValue(0.0), std::nullopt, "2001-01-01T00:00:00.000Z"},
        {"UTC", DatabaseValue(0.0), DatabaseValue(3600), "2001-01-01T01:00:00.000Z"},
        {"Africa/Lagos", DatabaseValue(0.0), DatabaseValue(3600), "2001-01-01T01:00:00.000Z"},
        {"Africa/Lagos", DatabaseValue(std::int64_t{0}), DatabaseValue(3600.0), "2001-01-01T01:00:00.000Z"},
        {"Europe/Paris", DatabaseValue(nullptr), DatabaseValue(3600), "none"},
        {"Europe/Paris", DatabaseValue("2020"), DatabaseValue(3600), "none"},
        {"Europe/Paris", std::nullopt, DatabaseValue(3600), "none"},
        {"Europe/Paris", DatabaseValue(100.0), DatabaseValue(nullptr), "2001-01-01T00:01:40.000Z"},
        {"Europe/Paris", DatabaseValue(100.0), DatabaseValue("+01:00"), "2001-01-01T00:01:40.000Z"},
        {"Europe/Paris", DatabaseValue(beforeChange), DatabaseValue(7200), "2021-03-28T02:30:00.000Z"},
        {"Europe/Paris", DatabaseValue(beforeChange), DatabaseValue(0), "2021-03-28T00:30:00.000Z"},
        {"America/New_York", DatabaseValue(beforeChange), DatabaseValue(-14400), "2021-03-27T20:30:00.000Z"},
        {"Asia/Tokyo", DatabaseValue(beforeChange), DatabaseValue(-14400), "2021-03-27T20:30:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.expected);
        ScopedZone zone(c.zone);
        EXPECT_EQ(iso(NewApplePhotosCatalogHelper::localCaptureDate(c.date, c.offset)), c.expected);
    }
}

TEST(NewApplePhotosCaptureDate, DatesOutsideTheYearsOneToNineThousandNineHundredNinetyNineAreAbsent) {
    using H = NewApplePhotosCatalogHelper;
    EXPECT_EQ(H::storedDate(H::earliestStoredDate), Date::sinceReferenceDate(H::earliestStoredDate));
    EXPECT_EQ(iso(H::storedDate(H::latestStoredDate - 1.0)), "9999-12-31T23:59:59.000Z");
    EXPECT_FALSE(H::storedDate(H::latestStoredDate));
    EXPECT_FALSE(H::storedDate(H::earliestStoredDate - 1.0));
    EXPECT_FALSE(H::storedDate(123456789012345.0));
    EXPECT_FALSE(H::storedDate(std::nan("")));
    EXPECT_FALSE(H::storedDate(std::nullopt));
    EXPECT_EQ(iso(H::storedDate(0.0)), "2001-01-01T00:00:00.000Z");
}

#include "catalog-library/Catalogs/Families/NewApplePhotos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "database/Database.h"

#include <cmath>

// The timeline: how many visible assets (photos and videos) were created on each UTC day.

namespace quor {

namespace {

// The Julian day of 1970-01-01 00:00 UTC.
constexpr double kUnixEpochJulianDay = 2440587.5;

std::optional<Date> dateOfJulianDay(double julian) {
    if (!std::isfinite(julian))
        return std::nullopt;
    const double seconds = (julian - kUnixEpochJulianDay) * 86400.0;
    return NewApplePhotosCatalogHelper::storedDate(seconds - Date::timeIntervalBetween1970AndReferenceDate);
}

} // namespace

std::vector<CountOnDate> NewApplePhotosCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> dates;
    const auto pool = dbQueue.load();
    if (!pool)
        return dates;
    try {
        const auto currentSchema = schema();
        pool->read([&](Database& db) {
            db.forEachRow(currentSchema->text(NewApplePhotosSQLQueries::Timeline), {}, [&](const Row& row) {
                // An asset without a creation date, or with one SQLite cannot place on a day, counts
                // on no day.
                const auto julian = row.get<std::optional<double>>("julian");
                if (!julian)
                    return;
                if (const auto date = dateOfJulianDay(*julian))
                    dates.push_back(CountOnDate{*date, row.get<std::int64_t>("count")});
            });
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()",
                         "Unable to compute the timeline of the Apple Photos catalog '{}' : {}",
                         getCatalogName(), failure.what());
    }
    return dates;
}

} // namespace quor

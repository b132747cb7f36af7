/*
 * Turns albums, folders, faces and import sessions into one-line texts, and makes an import
 * session's name from its date. Both date texts go through utcFields, so they are in UTC whatever
 * the machine's time zone and round alike. Absent optional fields are written as a placeholder.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosLibraryObjects.h"

#include <cmath>
#include <ctime>
#include <fmt/format.h>

namespace quor {

namespace {

// The UTC calendar fields of a date, with its milliseconds.
struct UtcFields {
    std::tm tm{};
    int milliseconds = 0;
};

// Rounding down keeps the milliseconds from going negative before 1970: -0.25 becomes second -1
// and 750 ms.
UtcFields utcFields(Date date) {
    const double unix = date.timeIntervalSince1970();
    double whole = std::floor(unix);
    int milliseconds = static_cast<int>(std::lround((unix - whole) * 1000.0));
    // Rounding can reach a full second: 5.9996 gives 5 and 1000 ms, which is carried to 6 and 0
    // ms. Without the carry the three-digit field would print four digits.
    if (milliseconds == 1000) {
        whole += 1;
        milliseconds = 0;
    }
    UtcFields fields;
    const auto seconds = static_cast<std::time_t>(whole);
    // Fills the caller's own struct, where gmtime would use shared storage.
    gmtime_r(&seconds, &fields.tm);
    fields.milliseconds = milliseconds;
    return fields;
}

} // namespace

std::string NewApplePhotoAlbumDefinition::description() const {
    return fmt::format("Apple Photos Album '{}' : uuid={}, parentUuid={}, modelId={} size={}", _name, _uuid,
                       _parentUuid.value_or("??"), modelId, _versionsUuids.size());
}

std::string NewApplePhotosOrganizationFolder::description() const {
    return fmt::format("Apple Photos Folder '{}' : uuid={}, parentUuid={}, modelId={}", _name, _uuid,
                       _parentUuid.value_or("??"), modelId);
}

std::string NewApplePhotosFaceDefinition::description() const {
    return fmt::format("New Apple Photos Face: uuid={} name={} full name={} email={}", _uuid, _name,
                       fullName.value_or("Unset"), email.value_or("Unset"));
}

std::string NewApplePhotosFaceDefinition::debugDescription() const {
    return fmt::format("New Apple Photos Face: name={} full name={} email={}", _name,
                       fullName.value_or("Unset"), email.value_or("Unset"));
}

std::string NewApplePhotosImportDefinition::sessionName(Date date) {
    const auto fields = utcFields(date);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return fmt::format("ImportSession {:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", fields.tm.tm_year + 1900,
                       fields.tm.tm_mon + 1, fields.tm.tm_mday, fields.tm.tm_hour, fields.tm.tm_min,
                       fields.tm.tm_sec, fields.milliseconds);
}

std::string NewApplePhotosImportDefinition::description() const {
    std::string date = "nil";
    if (_importDate) {
        // Milliseconds are not shown, but their carry still counts: 23:59:59.9996 prints as
        // 00:00:00 of the next day.
        const auto fields = utcFields(*_importDate);
        date = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000", fields.tm.tm_year + 1900,
                           fields.tm.tm_mon + 1, fields.tm.tm_mday, fields.tm.tm_hour, fields.tm.tm_min,
                           fields.tm.tm_sec);
    }
    return fmt::format("Apple Photos Import Session {}: uuid={} date={} name={}", modelId, _uuid, date, name);
}

} // namespace quor

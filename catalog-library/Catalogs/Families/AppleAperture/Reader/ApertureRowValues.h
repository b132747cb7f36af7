#pragma once

// The column values the Aperture reader's statements read: nothing for a column the statement does
// not have or a NULL; a date as seconds since 2001, and nothing for a value that is no number.

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "core/Base/Date.h"
#include "database/Row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor::aperture_rows {

inline std::optional<std::string> textColumn(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<std::string>>(column);
}

inline std::optional<std::int64_t> integerColumn(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<std::int64_t>>(column);
}

inline std::optional<double> realColumn(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<double>>(column);
}

// A column holding a number (an INTEGER or a REAL), as a real; a text or a blob is none.
inline std::optional<double> numberColumn(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    const auto kind = row.storageClass(column);
    if (kind != DatabaseValue::StorageClass::integer && kind != DatabaseValue::StorageClass::real)
        return std::nullopt;
    return row.get<double>(column);
}

inline std::optional<Date> referenceDate(const Row& row, std::string_view column) {
    const auto seconds = numberColumn(row, column);
    return seconds ? std::optional(Date::sinceReferenceDate(*seconds)) : std::nullopt;
}

// The capture date of a row's stored instant (seconds since 2001) by the date rule, read as the wall
// clock of the zone the row's version was taken in ("imageTimeZoneName": "GMT", "America/Los_Angeles",
// which Aperture changes when the photographer sets another zone); in UTC without a zone it knows.
// Nothing for a column that holds no number.
inline capture_dates::ReadCaptureDate capturedAt(capture_dates::CaptureZones& zones, const Row& row,
                                                 std::string_view column) {
    const auto instant = referenceDate(row, column);
    if (!instant)
        return {};
    return zones.read(*instant, textColumn(row, "imageTimeZoneName"));
}

// What every version row, of a photo or a video, is known by: its master, itself, its model id and its
// number. A row without one of them cannot be built, and reads as nothing.
struct VersionRowIdentity {
    std::string masterUuid;
    std::string uuid;
    std::int64_t modelId = 0;
    std::int64_t versionNumber = 0;
};

inline std::optional<VersionRowIdentity> versionRowIdentity(const Row& row) {
    auto masterUuid = textColumn(row, "masterUuid");
    auto uuid = textColumn(row, "uuid");
    const auto modelId = integerColumn(row, "modelId");
    const auto versionNumber = integerColumn(row, "versionNumber");
    if (!masterUuid || !uuid || !modelId || !versionNumber)
        return std::nullopt;
    return VersionRowIdentity{std::move(*masterUuid), std::move(*uuid), *modelId, *versionNumber};
}

} // namespace quor::aperture_rows

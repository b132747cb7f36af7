#include "catalog-library/Catalogs/Model/PlaceZones.h"

#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace quor::place_zones {

namespace {

#include "ZoneBoundaries.inc"

// How the tree is written: each cell a pair of characters from '#' (35) on, read as one number in
// base 56; a number past the last node is a zone, counted back from 56 × 56.
constexpr int kBase = 56;
constexpr int kFirstSymbol = 35;
constexpr int kValues = kBase * kBase;
// The first level, 48 columns of 7.5 degrees of longitude by 24 rows of 7.5 degrees of latitude from
// the north pole down, holds one pair per cell; the nodes of four quarter cells follow it.
constexpr int kColumns = 48;
constexpr int kRows = 24;
constexpr int kGridSymbols = kColumns * kRows * 2;
constexpr int kZoneCount = static_cast<int>(std::size(kZoneNames));
// Far deeper than the tree goes: a damaged tree ends the walk rather than looping.
constexpr int kDeepest = 64;

// The number at `at`; nothing past the tree's end or for a character of no symbol.
std::optional<int> valueAt(std::size_t at) {
    if (at + 1 >= kZoneTree.size())
        return std::nullopt;
    const int high = static_cast<unsigned char>(kZoneTree[at]) - kFirstSymbol;
    const int low = static_cast<unsigned char>(kZoneTree[at + 1]) - kFirstSymbol;
    if (high < 0 || high >= kBase || low < 0 || low >= kBase)
        return std::nullopt;
    return high * kBase + low;
}

// Zones newer than the zone library may be (Debian's ICU holds the zones of 2022e), each with the zone
// it was split from, whose rules it kept up to the split: the place is read in that one where the
// library does not know its own.
constexpr std::pair<std::string_view, std::string_view> kSplitFrom[] = {
    {"America/Ciudad_Juarez", "America/Ojinaga"}, // 2022g
    {"America/Coyhaique", "America/Santiago"},    // 2025b
};

std::unique_ptr<icu::TimeZone> zoneNamed(std::string_view name) {
    std::unique_ptr<icu::TimeZone> made(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))));
    if (!made || *made == icu::TimeZone::getUnknown())
        return nullptr;
    return made;
}

// The zone of each name, made the first time a photo of it is read.
struct Zone {
    std::once_flag made;
    std::unique_ptr<icu::TimeZone> zone;
};
std::array<Zone, kZoneCount>& zones() {
    static std::array<Zone, kZoneCount> all;
    return all;
}

std::optional<int> zoneIndexAt(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || latitude < -90 || latitude > 90 ||
        longitude < -180 || longitude > 180)
        return std::nullopt;
    // The pole itself lies in no cell of the grid.
    if (latitude >= 90)
        return std::nullopt;
    // The divisors a hair above 360 and 180 keep the east edge and the south pole in the last cell.
    double x = kColumns * (180 + longitude) / 360.00000000000006;
    double y = kRows * (90 - latitude) / 180.00000000000003;
    int column = static_cast<int>(x);
    int row = static_cast<int>(y);
    auto value = valueAt(static_cast<std::size_t>(2 * kColumns * row + 2 * column));
    int node = -1;
    for (int depth = 0; value && *value + kZoneCount < kValues; ++depth) {
        if (depth == kDeepest)
            return std::nullopt;
        node += *value + 1;
        // The quarter of the cell the place lies in: the next bit of each coordinate.
        y = std::fmod(2 * (y - row), 2.0);
        x = std::fmod(2 * (x - column), 2.0);
        row = static_cast<int>(y);
        column = static_cast<int>(x);
        value = valueAt(static_cast<std::size_t>(8 * node + 4 * row + 2 * column + kGridSymbols));
    }
    if (!value)
        return std::nullopt;
    const int index = *value + kZoneCount - kValues;
    if (index < 0 || index >= kZoneCount)
        return std::nullopt;
    return index;
}

} // namespace

std::optional<std::string_view> zoneNameAt(double latitude, double longitude) {
    if (latitude == 90)
        return std::string_view("Etc/GMT");
    const auto index = zoneIndexAt(latitude, longitude);
    if (!index)
        return std::nullopt;
    return kZoneNames[*index];
}

std::optional<std::int32_t> zoneOffsetAt(double latitude, double longitude, Date instant) {
    const double milliseconds = instant.timeIntervalSince1970() * 1000.0;
    if (!std::isfinite(milliseconds))
        return std::nullopt;
    const icu::TimeZone* zone = nullptr;
    if (latitude == 90) {
        zone = icu::TimeZone::getGMT();
    } else {
        const auto index = zoneIndexAt(latitude, longitude);
        if (!index)
            return std::nullopt;
        Zone& slot = zones()[static_cast<std::size_t>(*index)];
        std::call_once(slot.made, [&] {
            const std::string_view name = kZoneNames[*index];
            slot.zone = zoneNamed(name);
            for (const auto& [newer, older] : kSplitFrom)
                if (!slot.zone && name == newer)
                    slot.zone = zoneNamed(older);
        });
        zone = slot.zone.get();
    }
    if (!zone)
        return std::nullopt;
    std::int32_t raw = 0;
    std::int32_t summer = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(milliseconds, false, raw, summer, status);
    if (U_FAILURE(status))
        return std::nullopt;
    const std::int32_t offset = (raw + summer) / 1000;
    if (!capture_dates::isZoneOfTheWorld(offset))
        return std::nullopt;
    return offset;
}

std::span<const std::string_view> zoneNames() {
    return kZoneNames;
}

} // namespace quor::place_zones

#pragma once

// The zone in force at a place of the world, for a photo whose metadata gives where it was taken and
// not the zone: the zone's name from the world's zone boundaries the program ships
// (ZoneBoundaries/README.md), its offset at an instant from the zone library, summer time included.
// Nothing is read from the disk or the network, nothing depends on this machine's zone, and any thread
// may ask: a lookup walks a few nodes of a tree, each zone is made once for the process.

#include "core/Base/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quor::place_zones {

// The IANA name of the zone at `latitude`, `longitude` (degrees, north and east positive): a zone of
// the land ("America/New_York"), or at sea the nautical zone ("Etc/GMT+5"). Nothing for a position
// off the globe or not a number. 0, 0 is a place here (in the sea: "Etc/GMT"); a caller that reads it
// as "no place" says so itself.
std::optional<std::string_view> zoneNameAt(double latitude, double longitude);

// The seconds east of UTC of the zone at the place at `instant`; nothing where zoneNameAt() gives no
// zone, or one the zone library does not know.
std::optional<std::int32_t> zoneOffsetAt(double latitude, double longitude, Date instant);

// Every zone the boundaries name, each once.
std::span<const std::string_view> zoneNames();

} // namespace quor::place_zones

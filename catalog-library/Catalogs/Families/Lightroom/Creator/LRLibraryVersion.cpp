/*
 * Translates a catalog generation to and from its number and its name by scanning one small table.
 * The table's first entry also decides which generation counts as the latest.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"

#include <array>
#include <string>

namespace quor::lr_library_version {

namespace {

// The generations, newest first, with their names: the one list the look-ups below read.
struct Generation {
    LRLibraryVersion version;
    std::string_view name;
};
// The order matters: name() falls back to the first entry and isLatest() compares with it.
constexpr std::array<Generation, 3> kGenerations{{
    {LRLibraryVersion::v10, "v10"},
    {LRLibraryVersion::v9, "v9"},
    {LRLibraryVersion::v8, "v8"},
}};

} // namespace

std::optional<LRLibraryVersion> fromRawValue(std::int64_t rawValue) {
    for (const auto& generation : kGenerations)
        if (lr_library_version::rawValue(generation.version) == rawValue)
            return generation.version;
    return std::nullopt;
}

std::int64_t rawValue(LRLibraryVersion version) {
    return static_cast<std::int64_t>(version);
}

std::string_view name(LRLibraryVersion version) {
    for (const auto& generation : kGenerations)
        if (generation.version == version)
            return generation.name;
    // Reached only by a value that is none of the enumerators, for example one cast from an
    // integer.
    return kGenerations.front().name;
}

LRLibraryVersion fromName(std::string_view text) {
    std::string lower(text);
    // Only the input is folded, as the table's names are lower-case already: "V9" finds v9, while
    // " v9" matches nothing and gives v10.
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& generation : kGenerations)
        if (lower == generation.name)
            return generation.version;
    return LRLibraryVersion::v10;
}

bool isLatest(LRLibraryVersion version) {
    return version == kGenerations.front().version;
}

} // namespace quor::lr_library_version

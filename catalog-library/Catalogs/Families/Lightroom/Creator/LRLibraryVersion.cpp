#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"

#include <string>

namespace quor::lr_library_version {

std::optional<LRLibraryVersion> fromRawValue(std::int64_t rawValue) {
    switch (rawValue) {
    case 0:
        return LRLibraryVersion::v10;
    case 1:
        return LRLibraryVersion::v9;
    case 2:
        return LRLibraryVersion::v8;
    default:
        return std::nullopt;
    }
}

std::int64_t rawValue(LRLibraryVersion version) {
    return static_cast<std::int64_t>(version);
}

std::string_view name(LRLibraryVersion version) {
    switch (version) {
    case LRLibraryVersion::v10:
        return "v10";
    case LRLibraryVersion::v9:
        return "v9";
    case LRLibraryVersion::v8:
        return "v8";
    }
    return "v10";
}

LRLibraryVersion fromName(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (auto version : {LRLibraryVersion::v10, LRLibraryVersion::v9, LRLibraryVersion::v8})
        if (lower == name(version))
            return version;
    return LRLibraryVersion::v10;
}

bool isLatest(LRLibraryVersion version) {
    return version == LRLibraryVersion::v10;
}

} // namespace quor::lr_library_version

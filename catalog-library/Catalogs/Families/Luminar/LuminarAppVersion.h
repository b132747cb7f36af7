#pragma once

// The Luminar applications whose catalogs the system reads and writes. The version picks the empty
// catalog the writer copies, the encoding of each tool in an edit state and the kind of state
// reader. The raw values 0, 1 and 2 are stable.
//
// Light on purpose: the writer's option part includes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

enum class LuminarAppVersion { luminar4 = 0, luminarAI = 1, luminarNeo = 2 };

namespace luminar_app_version {

// 0, 1, 2 give luminar4, luminarAI, luminarNeo; any other value nothing.
std::optional<LuminarAppVersion> fromRawValue(std::int64_t rawValue);
std::int64_t rawValue(LuminarAppVersion version);
// The one of three values that belongs to `version`; a value outside the three (a cast from an
// unchecked number) takes Luminar 4's.
template <class Value>
constexpr Value perVersion(LuminarAppVersion version, Value luminar4, Value luminarAI, Value luminarNeo) {
    switch (version) {
    case LuminarAppVersion::luminarAI:
        return luminarAI;
    case LuminarAppVersion::luminarNeo:
        return luminarNeo;
    case LuminarAppVersion::luminar4:
        break;
    }
    return luminar4;
}
// The catalog file's extension: "luminar", "luminarai", "luminarneo".
std::string_view catalogExtension(LuminarAppVersion version);
// The name of the version's empty catalog, with its schema generation: "L4CatalogBase_v121",
// "LAICatalogBase_v124", "LNeoCatalogBase_v124". Fixed texts, whatever application is installed.
std::string_view templateBaseName(LuminarAppVersion version);
// The template base name, a dot and the catalog extension ("LNeoCatalogBase_v124.luminarneo").
std::string templateCatalogFileName(LuminarAppVersion version);

} // namespace luminar_app_version

} // namespace quor

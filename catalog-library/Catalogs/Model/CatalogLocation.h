#pragma once

// One catalog found on one volume: its kind, display name and location. Handed from the browser to
// the conversion screen, stored in the conversion history and in snapshots; its identity text keys
// the catalog cache.

#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quor {

struct CatalogLocation {
    CatalogLocation(CatalogVolume volume, CatalogType type, std::string name,
                    std::optional<std::filesystem::path> url)
        : volume(std::move(volume)), type(type), name(std::move(name)), url(std::move(url)) {}

    CatalogVolume volume;
    CatalogType type;
    std::string name;
    std::optional<std::filesystem::path> url;

    // The identity text: the kind's untranslated description, "-", and the lower-case hexadecimal
    // MD5 digest of the URL's path as it stands (not standardised). Absent without URL. Untranslated,
    // so the identity does not change with the interface language.
    std::optional<std::string> signature() const;

    // True for an absent or empty filter; otherwise whether the lower-cased name contains the
    // lower-cased filter.
    bool matches(const std::optional<std::string>& filter) const;

    // Both without URL, or both with URLs whose standardised paths are equal; nothing else counts.
    bool operator==(const CatalogLocation& other) const;

    // The keyed form "volume", "type", "name", "url" (a "file://" URL text, written only when
    // present). fromJSON throws nlohmann::json::exception when "volume", "type" or "name" is missing
    // or of the wrong type.
    nlohmann::json toJSON() const;
    static CatalogLocation fromJSON(const nlohmann::json& json);
};

} // namespace quor

// Fed with 0 without identity text, else 1 and the identity text.
template <>
struct std::hash<quor::CatalogLocation> {
    std::size_t operator()(const quor::CatalogLocation& location) const noexcept;
};

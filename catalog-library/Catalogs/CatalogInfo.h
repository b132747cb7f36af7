#pragma once

// The summary of one catalog: its kind, where it lies, what wrote it and how much it holds. Every
// reader answers getInfo() with one. A plain value: nothing in it refers back to the reader.
//
// Still to come with the catalog summary work: the volume (CatalogVolume), the recorded application
// version, the backup marker, and the derived operations (name, path, expected counts, JSON text).

#include "catalog-library/Catalogs/CatalogCounts.h"
#include "catalog-library/Catalogs/CatalogType.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quor {

struct CatalogInfo {
    CatalogInfo() = default;
    CatalogInfo(CatalogType type, std::optional<std::filesystem::path> url) : type(type), url(std::move(url)) {}

    // The placeholder of a summary text without value.
    static constexpr std::string_view unknown = "Unknown";

    CatalogType type = CatalogType::Unknown;
    std::optional<std::filesystem::path> url;
    std::optional<std::string> databaseVersion;
    std::optional<std::string> catalogUUID;
    std::optional<CatalogPhotoCount> photoCount;
    std::optional<CatalogCloudUsage> cloudUsage;
    std::optional<CatalogVideoCount> videoCount;
    std::int64_t albumCount = 0;
    std::int64_t faceCount = 0;
    std::int64_t faceDetectionCount = 0;
    std::optional<Date> lastImportDate;
    std::optional<Date> lastEditDate;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::optional<std::uint64_t> sizeOnDisk = 0;
    bool hasActiveCloudSynchronization = false;
};

} // namespace quor

#pragma once

// The summary of one catalog: its kind, where it lies, what wrote it and how much it holds. Every
// reader answers getInfo() with one; the application shows it, caches it and logs its JSON text, and
// the writers take the counts a conversion should produce from it. A plain value: nothing in it
// refers back to the reader.

#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class CatalogApp;

// A catalog's backup; a marker without requirements that no type adopts yet.
class CatalogBackup {
public:
    virtual ~CatalogBackup() = default;
};

struct CatalogInfo {
    CatalogInfo() = default;
    // init(type:url:): every count 0, sizeOnDisk 0 (present), no cloud synchronisation, every other
    // field empty.
    CatalogInfo(CatalogType type, std::optional<std::filesystem::path> url)
        : type(type), url(std::move(url)) {}

    // The placeholder of a summary text without value.
    static constexpr std::string_view unknown = "Unknown";

    CatalogType type = CatalogType::Unknown;
    // The volume the catalog lies on.
    std::optional<CatalogVolume> volume;
    // The catalog file, package or folder.
    std::optional<std::filesystem::path> url;
    // The schema or database version as the catalog states it.
    std::optional<std::string> databaseVersion;
    // The catalog's own identifier.
    std::optional<std::string> catalogUUID;
    // The application version the catalog records.
    std::optional<SemanticVersion> appVersion;
    std::optional<CatalogPhotoCount> photoCount;
    std::optional<CatalogCloudUsage> cloudUsage;
    std::optional<CatalogVideoCount> videoCount;
    std::int64_t albumCount = 0;
    std::int64_t faceCount = 0;
    std::int64_t faceDetectionCount = 0;
    std::optional<Date> lastImportDate;
    std::optional<Date> lastEditDate;
    // The catalog's capture-date range.
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    // Bytes the catalog occupies.
    std::optional<std::uint64_t> sizeOnDisk = 0;
    std::shared_ptr<const CatalogBackup> backup;
    bool hasActiveCloudSynchronization = false;

    // The last component of the URL without its extension (Trips.lrcat is named Trips); "Unknown"
    // without URL.
    std::string name() const;
    // The URL's path; "Unknown" without URL.
    std::string path() const;

    // The masters a conversion of this catalog should produce: raw + JPEG + other - dual-format
    // masters (a raw + JPEG pair counts once), 0 without photo count. An Aperture library read with
    // processPhotoStreams also expects its masters still to download.
    std::int64_t masterCount(const CatalogHelperConfiguration& configuration) const;
    // The versions a conversion should produce: the photo count's versions (0 without), plus the
    // masters to download under the same Aperture condition.
    std::int64_t versionCount(const CatalogHelperConfiguration& configuration) const;

    // Whether the owning application's descriptor supports appVersion; nothing without appVersion or
    // without descriptor (`appType`, the descriptor of this summary's kind).
    std::optional<bool> isAppVersionSupported(const CatalogApp* appType) const;
    // The same with the descriptor registered for the catalog's kind (catalog_type::appType).
    std::optional<bool> isAppVersionSupported() const;

    // The pretty-printed JSON text of the summary: "type" (the kind's raw value), "photoCount" (the
    // count's dictionary or "Unknown"), the four dates in the shared ISO-8601 zone format or
    // "Unknown", "albumCount", "databaseVersion", "appVersion" (the version's text) and "path", an
    // absent text as "Unknown". Nothing, with an error logged, when it cannot be written (a text that
    // is not UTF-8).
    std::optional<std::string> toJSON() const;
};

} // namespace quor

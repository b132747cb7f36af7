#pragma once

// The Capture One writer's own part of its option set (the writer itself comes later); the fields
// every writer reads are in the common option value (CatalogCreatorOptions.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

struct CatalogCreatorOptions;

// The Capture One catalog generation written; raw values "v21" and "v20".
enum class CaptureOneLibraryVersion { v21, v20 };

namespace capture_one_library_version {
inline constexpr CaptureOneLibraryVersion defaultVersion = CaptureOneLibraryVersion::v21;
std::string_view rawValue(CaptureOneLibraryVersion version);
// Never none: the lower-cased text names v21 when it holds "v21", else v20 when it holds "v20",
// else the default.
CaptureOneLibraryVersion fromVersionString(std::string_view text);
} // namespace capture_one_library_version

struct CaptureOneCatalogCreatorOptions : CreatorFolderOptions {
    // A Capture One option set with the writer's defaults (videos kept, no previews imported, flat
    // layout, no GPS burnt in, adjustment models used) and the localized folder names.
    static CatalogCreatorOptions make(std::string outputName, CaptureOneLibraryVersion targetLibraryVersion,
                                      std::string outputFolderPath,
                                      std::optional<std::string> outputUUID = std::nullopt,
                                      std::optional<std::string> masterFolder = std::nullopt,
                                      std::optional<std::string> videoFolder = std::nullopt,
                                      std::optional<std::string> previewFolder = std::nullopt);

    CaptureOneLibraryVersion _targetLibraryVersion = capture_one_library_version::defaultVersion;
    bool useIPTCStatusForVersionName = false;
    ExifBurnOption writeExifGPSInMaster = ExifBurnOption::Never;
    std::optional<std::filesystem::path> databaseTemplateUrl;
    std::optional<std::string> databaseTemplateName;

    bool operator==(const CaptureOneCatalogCreatorOptions&) const = default;
};

} // namespace quor

#pragma once

// The Capture One writer's own part of its option set; the fields every writer reads are in the
// common option value (CatalogCreatorOptions.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

struct CatalogCreatorOptions;

// The Capture One catalog generation written: raw values 0, 1 and 2, names "v21", "v20" and "v16",
// short names "21", "20" and "16" (the template catalog "COCatalogBase<short name>"). v16 is the
// catalog of Capture One 16 (the applications of 2023 and later), on the schema of a real catalog;
// v21 and v20 are our older generations.
enum class CaptureOneLibraryVersion { v21 = 0, v20 = 1, v16 = 2 };

namespace capture_one_library_version {
inline constexpr CaptureOneLibraryVersion defaultVersion = CaptureOneLibraryVersion::v16;
// The name, "v21", "v20" or "v16": the form the application's settings keep.
std::string_view rawValue(CaptureOneLibraryVersion version);
std::string_view name(CaptureOneLibraryVersion version);
std::string_view shortName(CaptureOneLibraryVersion version);
// 0, 1 and 2; nothing for any other number.
std::optional<CaptureOneLibraryVersion> fromRawValue(std::int64_t rawValue);
// Never none: the lower-cased text names v21 when it holds "v21", else v20 when it holds "v20", else
// v16 when it holds "v16", else the default.
CaptureOneLibraryVersion fromVersionString(std::string_view text);
} // namespace capture_one_library_version

struct CaptureOneCatalogCreatorOptions : CreatorFolderOptions {
    // A Capture One option set with the writer's defaults (videos kept, no previews imported, flat
    // layout, no GPS burnt in, adjustment models used) and the localized folder names. The folders
    // given are kept in the set, but the writer copies every file into its catalog package (see
    // CaptureOneCatalogCreator::destinationLayout).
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

    // Every kind but a Capture One catalog (a Capture One session is taken).
    bool acceptsSourceType(CatalogType source) const { return source != CatalogType::CaptureOne; }

    bool operator==(const CaptureOneCatalogCreatorOptions&) const = default;
};

} // namespace quor

#pragma once

// The option set every catalog creator is made from (CatalogCreatorOptions) and the option
// enumerations the writers share: preview import rules, GPS burning, use of the adjustment-mapping
// models, and the folder layouts of copied files.

#include "catalog-library/Catalogs/CatalogType.h"
#include "catalog-library/Catalogs/Conversion/AdjustmentConversionQuality.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// Which versions get their preview imported.
enum class PreviewImportType : int { Never = 0, WhenApproximateOrLossy = 1, WhenLossy = 2, Always = 3 };
// Which preview sizes are acceptable.
enum class PreviewImportQuality : int { FullSizeOnly = 0, LargeSize = 1, AnySize = 2 };
// Where GPS data is burnt into files.
enum class ExifBurnOption : int {
    Never = 0,
    OnlyInPreviews = 1,
    OnlyInCopiedMasters = 2,
    InCopiedMastersAndPreviews = 3
};
// Whether the adjustment-mapping models were used.
enum class CatalogCreatorMLUsageState { On, Off, disabledByCreator };

namespace preview_import_type {
std::optional<PreviewImportType> fromRawValue(std::int64_t rawValue);
// Plain English for the log: "never", "when approximate or lossy", "when lossy", "always".
std::string_view logLabel(PreviewImportType type);
// The translated label ("CatalogCreator.PreviewImportType.<case>.localizedDescription").
std::string localizedLabel(PreviewImportType type);
// Whether a version converted with this quality gets its preview imported.
bool shouldImportPreview(PreviewImportType type, AdjustmentConversionQuality quality);
} // namespace preview_import_type

namespace preview_import_quality {
std::optional<PreviewImportQuality> fromRawValue(std::int64_t rawValue);
// "fullSize only", "large size", "any size".
std::string_view logLabel(PreviewImportQuality quality);
} // namespace preview_import_quality

namespace exif_burn_option {
std::optional<ExifBurnOption> fromRawValue(std::int64_t rawValue);
// "never", "only in previews", "only in copied masters", "only in copied masters and in previews".
std::string_view logLabel(ExifBurnOption option);
} // namespace exif_burn_option

constexpr bool isOn(CatalogCreatorMLUsageState state) {
    return state == CatalogCreatorMLUsageState::On;
}

// How copied files are sorted into sub-folders below a kind's root. Raw value: the case's position.
enum class FolderLayoutType : std::uint8_t {
    Flat = 0,                // none
    YearMonth = 1,           // year / month
    YearMonthDay = 2,        // year / month / day
    ProjectYearMonth = 3,    // project / year / month
    ProjectYearMonthDay = 4, // project / year / month / day
    Project = 5,             // project
    YearYearMonthDay = 6,    // year / year-month-day
};

namespace folder_layout_type {
std::optional<FolderLayoutType> fromRawValue(std::int64_t rawValue);
// The text in the options summary of the log ("flat", "by Year/Month", …).
std::string_view label(FolderLayoutType layout);
// "Flat", "YearMonth", …, "YYYY/YYYY-MM-DD".
std::string_view name(FolderLayoutType layout);
// True for the three project layouts.
bool isProjectBased(FolderLayoutType layout);
} // namespace folder_layout_type

// The option fields every writer's option set has, with the values most writers start from. Each
// family's defaults start from it and change only what differs (Lightroom and Capture One keep
// videos, say).
struct CommonCreatorOptions {
    bool copyReferencedMasterFiles = false;
    bool exportSidecarXMP = false;
    bool ignoreVideos = true;
    bool adjustDevelopSettingsUsingML = true;
    FolderLayoutType folderLayout = FolderLayoutType::Flat;
    PreviewImportType previewImportType = PreviewImportType::Never;
    PreviewImportQuality previewImportQuality = PreviewImportQuality::FullSizeOnly;
    std::string previewFileNameSuffix;
    bool applyPreviewSuffixToVersionName = false;
};

// The option set a creator was made with. Each writer has its own struct implementing it.
class CatalogCreatorOptions {
public:
    virtual ~CatalogCreatorOptions() = default;

    // The kind of catalog the writer produces.
    virtual CatalogType catalogType() const = 0;
    // The name of the catalog (or top folder) to create.
    virtual std::string outputName() const = 0;
    // The folder in which the destination is created.
    virtual std::string outputFolderPath() const = 0;
    // An identifier of the created catalog when the writer has one.
    virtual std::optional<std::string> outputUUID() const = 0;
    virtual void setOutputUUID(std::optional<std::string> uuid) = 0;
    // Copy masters the source only references into the destination.
    virtual bool copyReferencedMasterFiles() const = 0;
    // Put the media inside the created library (false for every writer but Apple Photos).
    virtual bool embedMediaInLibrary() const { return false; }
    virtual bool exportSidecarXMP() const = 0;
    virtual bool ignoreVideos() const = 0;
    virtual bool adjustDevelopSettingsUsingML() const = 0;
    virtual FolderLayoutType folderLayout() const = 0;
    virtual PreviewImportType previewImportType() const = 0;
    virtual PreviewImportQuality previewImportQuality() const = 0;
    virtual std::string previewFileNameSuffix() const = 0;
    virtual bool applyPreviewSuffixToVersionName() const = 0;
    // Whether the writer takes a catalog of this kind as its source (true for every kind unless a
    // writer says otherwise).
    virtual bool acceptsSourceType(CatalogType) const { return true; }
};

} // namespace quor

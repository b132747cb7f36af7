#pragma once

// The small values the writers' option sets are made of: preview import rules, GPS burning, use of
// the adjustment-mapping models, the folder layouts of copied files, the layout of albums and
// projects, and the option fields every writer reads with the values most writers start from.
// A family's own option part (see CatalogCreatorOptions.h) includes this header, never the option
// value itself.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/PreviewImportQuality.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quor {

// Which versions get their preview imported.
enum class PreviewImportType : int { Never = 0, WhenApproximateOrLossy = 1, WhenLossy = 2, Always = 3 };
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

    bool operator==(const CommonCreatorOptions&) const = default;
};

// How a writer lays out albums and projects.
enum class LibraryStructureExportType : int { SameAsOriginal = 0, SeparateAlbumsAndProjects = 1 };

namespace library_structure_export_type {
std::optional<LibraryStructureExportType> fromRawValue(std::int64_t rawValue);
// "same as original", "separate albums and projects" (plain English, for the log).
std::string_view label(LibraryStructureExportType type);
} // namespace library_structure_export_type

// The kinds of output folder a writer's options resolve to a path.
struct CatalogCreatorOutputFolderType {
    struct Custom {
        std::string name;
        bool operator==(const Custom&) const = default;
    };
    struct PhotoMasters {
        bool operator==(const PhotoMasters&) const = default;
    };
    struct VideoMasters {
        bool operator==(const VideoMasters&) const = default;
    };
    struct PreviewMasters {
        bool operator==(const PreviewMasters&) const = default;
    };
    std::variant<Custom, PhotoMasters, VideoMasters, PreviewMasters> value;

    static CatalogCreatorOutputFolderType custom(std::string named) { return {Custom{std::move(named)}}; }
    static CatalogCreatorOutputFolderType photoMasters() { return {PhotoMasters{}}; }
    static CatalogCreatorOutputFolderType videoMasters() { return {VideoMasters{}}; }
    static CatalogCreatorOutputFolderType previewMasters() { return {PreviewMasters{}}; }
    bool operator==(const CatalogCreatorOutputFolderType&) const = default;
};

// The folders a catalog writer makes for masters, videos and previews: their localized names, and the
// folders given to hold them instead of the output folder. Each family's own options part starts with
// it.
struct CreatorFolderOptions {
    std::string MASTER_FOLDER_NAME;
    std::string VIDEO_FOLDER_NAME;
    std::string PREVIEW_FOLDER_NAME;
    std::optional<std::string> _masterFolder;
    std::optional<std::string> _previewFolder;
    std::optional<std::string> _videoFolder;

    // The folder named `name` (made one safe path component) in `base`, with one "/" between them.
    static std::string folderIn(std::string_view base, std::string_view name);

    // The names of a family's `Defaults`, with the given folders.
    template <class Defaults>
    void setFolders(std::optional<std::string> masterFolder, std::optional<std::string> videoFolder,
                    std::optional<std::string> previewFolder) {
        MASTER_FOLDER_NAME = Defaults::MASTER_FOLDER_NAME();
        VIDEO_FOLDER_NAME = Defaults::VIDEO_FOLDER_NAME();
        PREVIEW_FOLDER_NAME = Defaults::PREVIEW_FOLDER_NAME();
        _masterFolder = std::move(masterFolder);
        _videoFolder = std::move(videoFolder);
        _previewFolder = std::move(previewFolder);
    }

    bool operator==(const CreatorFolderOptions&) const = default;
};

} // namespace quor

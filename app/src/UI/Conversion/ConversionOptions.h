#pragma once

// The option set of one destination kind: every choice the user makes in the destination's settings
// pane before a conversion runs. The pane binds its controls to the relays; the conversion reads the
// relays' current values on its own queue (a relay's value may be read from any thread) and turns
// the set into the writer's creator options.
//
// Check boxes and radio buttons hold a `ControlState`; an option counts as set only when it is
// exactly `on`, so a mixed box is not set.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Reactive/Subjects.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// The state of a check box or radio button.
enum class ControlState : int { mixed = -1, off = 0, on = 1 };

constexpr bool isOn(ControlState state) {
    return state == ControlState::on;
}

class ConversionOptionsProtocol {
public:
    virtual ~ConversionOptionsProtocol() = default;
    // The writer's creator options made from the current values; nothing when this set gives none.
    virtual std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const = 0;
};

class ConversionOptions : public ConversionOptionsProtocol {
public:
    explicit ConversionOptions(std::optional<CatalogType> conversionDestination);

    std::optional<CatalogType> conversionDestination;
    BehaviorRelay<ControlState> exportSideCarXMP{ControlState::off};
    BehaviorRelay<ControlState> ignoreVideos{ControlState::off};
    BehaviorRelay<ControlState> separateImageAndVideoMasterHierarchies{ControlState::on};
    BehaviorRelay<ControlState> copyReferencedMasterFiles{ControlState::on};
    BehaviorRelay<FolderLayoutType> targetFolderStructure{FolderLayoutType::YearMonth};
    BehaviorRelay<LibraryStructureExportType> targetLibraryStructure{
        LibraryStructureExportType::SameAsOriginal};
    BehaviorRelay<std::string> targetLibraryVersion{std::string()};
    // Filled in by the conversion run once the destination folder exists.
    std::string fileConvertedName;
    std::string catalogFolderPath;
    std::string mastersFolderPath;
    BehaviorRelay<PreviewImportType> previewImportType{PreviewImportType::Never};
    BehaviorRelay<PreviewImportQuality> previewImportQuality{PreviewImportQuality::FullSizeOnly};
    BehaviorRelay<std::string> previewFileNameSuffix{std::string()};
    BehaviorRelay<ControlState> applyPreviewSuffixToVersionName{ControlState::off};
    BehaviorRelay<ExifBurnOption> exifGPSBurnOption{ExifBurnOption::Never};
    BehaviorRelay<ControlState> embedMediaInLibrary{ControlState::off};

    // The base set gives no creator options; each destination's subclass gives its own.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override;
    // The same operation under the name the screens use.
    std::optional<CatalogCreatorOptions> catalogCreatorOptions() const { return makeCatalogCreatorOptions(); }

    // The fifteen lines printed into a conversion's log. Needs a destination.
    virtual std::string optionsDescription() const;
};

// The folder-tree destination.
class FileSystemConversionOptions : public ConversionOptions {
public:
    explicit FileSystemConversionOptions(std::optional<CatalogType> conversionDestination);

    // A folder export's options from the current values; nothing unless the destination is
    // FileSystem. The preview suffix is never applied to version names, and the regression models
    // are not used.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override;
};

// The Lightroom Classic destination. Starts with the newest catalog version, "v10".
class LightroomConversionOptions : public ConversionOptions {
public:
    explicit LightroomConversionOptions(std::optional<CatalogType> conversionDestination);
    // The Lightroom writer's options for the Lightroom destination; nothing for any other.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override;
};

// The Capture One destination. Starts with the newest catalog generation, "v21".
class CaptureOneConversionOptions : public ConversionOptions {
public:
    explicit CaptureOneConversionOptions(std::optional<CatalogType> conversionDestination);

    BehaviorRelay<ControlState> useIPTCStatusForVersionName{ControlState::off};
    // An empty catalog made by the user's own Capture One, written into in place of ours; none: ours.
    BehaviorRelay<std::optional<std::filesystem::path>> templateCatalog{std::nullopt};

    // The Capture One writer's options for the CaptureOne destination, with a new identifier at each
    // call; nothing for any other. Sidecars are never written beside a Capture One catalog.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override;
};

// The Luminar 4 and Luminar AI destinations.
class LuminarConversionOptions : public ConversionOptions {
public:
    explicit LuminarConversionOptions(std::optional<CatalogType> conversionDestination);

    BehaviorRelay<ControlState> duplicateMasterToSynthesizeVersion{ControlState::on};
    BehaviorRelay<ControlState> putAllDuplicatedMastersInAnAlbum{ControlState::off};
    BehaviorRelay<ControlState> createLuminarFoldersForReferencedFolders{ControlState::off};
    // An empty catalog made by the user's own Luminar, written into in place of ours; none: ours.
    BehaviorRelay<std::optional<std::filesystem::path>> templateCatalog{std::nullopt};

    // The Luminar writer's options for Luminar4 and LuminarAI, with a new identifier at each call;
    // nothing for any other kind. Sidecars are never written beside a Luminar catalog.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override;
};

// The current Photos library destination. Starts with the newest library generation's label, "v10",
// and with the media copied into the library: where the media go is the pane's one choice (into the
// library, or kept where they are), so the set starts with copying referenced masters off.
class NewApplePhotosConversionOptions : public ConversionOptions {
public:
    explicit NewApplePhotosConversionOptions(std::optional<CatalogType> conversionDestination);
    // The Photos writer's options for NewApplePhotos, with a new identifier at each call; nothing for
    // any other kind. Media copied beside the library are never embedded in it as well.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override;
};

// The option set a destination's settings pane starts from, of the set's class for that kind (the
// base set for a kind without one of its own). The panes make theirs with it, so a conversion "with
// the panes' defaults" (a test's, say) gets exactly what a newcomer gets.
std::shared_ptr<ConversionOptions> paneStartingOptions(CatalogType destination);

} // namespace quor

#pragma once

// The Lightroom Classic writer's own part of its option set; the fields every writer reads are in
// the common option value (CatalogCreatorOptions.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

struct CatalogCreatorOptions;

struct LightroomCatalogCreatorOptions : CreatorFolderOptions {
    // A Lightroom option set: the writer's defaults (videos kept in a hierarchy of their own,
    // develop settings mapped through the models, no preview import, flat layout), the localized
    // folder names looked up now. The caller sets what the user chose afterwards.
    static CatalogCreatorOptions make(std::string outputName, LRLibraryVersion targetLibraryVersion,
                                      std::string outputFolderPath,
                                      std::optional<std::string> outputUUID = std::nullopt,
                                      std::optional<std::string> masterFolder = std::nullopt,
                                      std::optional<std::string> videoFolder = std::nullopt,
                                      std::optional<std::string> previewFolder = std::nullopt);

    bool separateImageAndVideoMasterHierarchies = true;
    LibraryStructureExportType libraryStructureExportType = LibraryStructureExportType::SameAsOriginal;
    LRLibraryVersion _targetLibraryVersion = LRLibraryVersion::v10;
    // Template files to copy instead of the ones of the resource folder.
    std::optional<std::filesystem::path> databaseTemplateUrl;
    std::optional<std::filesystem::path> previewsTemplateUrl;

    // A Lightroom catalog written again into a new one: the writer's round trip, through which its
    // tests read back what it wrote from real and generated Lightroom sources. The application never
    // sets it.
    bool roundTrip = false;

    // A Lightroom catalog is not converted into another Lightroom catalog (but in a round trip); the
    // coordinator refuses such a source before anything is written.
    bool acceptsSourceType(CatalogType source) const { return roundTrip || source != CatalogType::Lightroom; }

    // `_masterFolder` as it is, else the output folder joined with the masters folder name.
    std::string masterFolder(std::string_view outputFolderPath) const;
    // With their own hierarchy: `_videoFolder` as it is, else the output folder joined with the
    // videos folder name; without: masterFolder().
    std::string videoFolder(std::string_view outputFolderPath) const;
    // Where the preparation makes a kind's folder, `base` being the output folder: the given folder
    // of the kind (or `base`) joined with the kind's folder name; videos without a hierarchy of
    // their own go with the masters; a custom name is joined to `base`. Names are made safe path
    // components; the join never doubles a separator.
    std::string folderPath(std::string_view base, const CatalogCreatorOutputFolderType& type) const;

    bool operator==(const LightroomCatalogCreatorOptions&) const = default;
};

} // namespace quor

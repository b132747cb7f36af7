#pragma once

// The Luminar writer's own part of its option set (the writer itself comes later); the fields every
// writer reads are in the common option value (CatalogCreatorOptions.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

struct CatalogCreatorOptions;

struct LuminarCatalogCreatorOptions : CreatorFolderOptions {
    // A Luminar option set with the writer's defaults (videos left out, no previews imported, flat
    // layout, a further version written as a duplicate master, adjustment models used, Luminar 4)
    // and the localized folder names.
    static CatalogCreatorOptions make(std::string outputName, std::string outputFolderPath,
                                      std::optional<std::string> outputUUID = std::nullopt,
                                      std::optional<std::string> masterFolder = std::nullopt,
                                      std::optional<std::string> videoFolder = std::nullopt,
                                      std::optional<std::string> previewFolder = std::nullopt);

    bool separateImageAndVideoMasterHierarchies = true;
    bool duplicateMasterToSynthesizeVersion = true;
    bool putAllDuplicatedMastersInAnAlbum = false;
    bool createReferencedFolders = false;
    // The Luminar application whose catalog is written.
    LuminarAppVersion appVersion = LuminarAppVersion::luminar4;
    // Files that replace the empty catalog and the empty migration database of the resources.
    std::optional<std::filesystem::path> databaseTemplateUrl;
    std::optional<std::filesystem::path> migrationDatabaseTemplateUrl;

    bool operator==(const LuminarCatalogCreatorOptions&) const = default;
};

} // namespace quor

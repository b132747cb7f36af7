#pragma once

// The Luminar writer's own part of its option set; the fields every writer reads are in the common
// option value (CatalogCreatorOptions.h). The common value's catalogType names the Luminar version
// written; setAppVersion() keeps the two together.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

    // A Luminar catalog has no rows of videos: it keeps them only as the files in its Videos folder.
    static constexpr bool holdsVideoReferences = false;

    bool separateImageAndVideoMasterHierarchies = true;
    bool duplicateMasterToSynthesizeVersion = true;
    bool putAllDuplicatedMastersInAnAlbum = false;
    bool createReferencedFolders = false;
    // The Luminar application whose catalog is written.
    LuminarAppVersion appVersion = LuminarAppVersion::luminar4;
    // Files that replace the empty catalog and the empty migration database of the resources.
    std::optional<std::filesystem::path> databaseTemplateUrl;
    std::optional<std::filesystem::path> migrationDatabaseTemplateUrl;

    // Luminar4, LuminarAI or LuminarNeo.
    static CatalogType catalogType(LuminarAppVersion version);
    // Writes `version` into the options' Luminar part and its kind into their catalogType.
    static void setAppVersion(CatalogCreatorOptions& options, LuminarAppVersion version);

    // What the supported-conversion table offers: a source kind whose destinations hold the kind
    // of the Luminar version written.
    bool acceptsSourceType(CatalogType source) const;

    // The folders the options name, `outputFolderPath` standing in for an absent one: the masters
    // folder is `_masterFolder` itself when given, else the output folder joined with
    // MASTER_FOLDER_NAME (the previews folder likewise); the videos folder the same way with
    // separate hierarchies, the masters folder without.
    std::string masterFolder(std::string_view outputFolderPath) const;
    std::string previewFolder(std::string_view outputFolderPath) const;
    std::string videoFolder(std::string_view outputFolderPath) const;

    bool operator==(const LuminarCatalogCreatorOptions&) const = default;
};

} // namespace quor

#pragma once

// The Photos library writer's own part of its option set; the fields every writer reads are in the
// common option value (CatalogCreatorOptions.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

struct CatalogCreatorOptions;

struct NewApplePhotosCatalogCreatorOptions : CreatorFolderOptions {
    // A Photos option set with the writer's defaults (videos left out, media referenced, flat
    // layout, adjustment models used) and the localized folder names.
    static CatalogCreatorOptions make(std::string outputName, std::string outputFolderPath,
                                      std::optional<std::string> outputUUID = std::nullopt,
                                      std::optional<std::string> masterFolder = std::nullopt,
                                      std::optional<std::string> videoFolder = std::nullopt,
                                      std::optional<std::string> previewFolder = std::nullopt);

    // The media files are copied into the library.
    bool embedMediaInLibrary = false;
    bool _isPrepared = false;
    std::optional<std::filesystem::path> databaseTemplateUrl;

    bool operator==(const NewApplePhotosCatalogCreatorOptions&) const = default;
};

} // namespace quor

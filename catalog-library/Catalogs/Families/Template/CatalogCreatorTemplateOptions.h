#pragma once

// The creator template's own part of its option set: the names and places of the folders it makes
// and the template catalog it copies.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

struct CatalogCreatorOptions;

struct CatalogCreator_TemplateOptions : CreatorFolderOptions {
    // The localized folder names; no folder given.
    CatalogCreator_TemplateOptions();

    // The template's option set: kind Unknown, the given name, folder and folders, the template's
    // defaults (videos ignored, adjustment models used).
    static CatalogCreatorOptions make(std::string outputName, std::string outputFolderPath,
                                      std::optional<std::string> outputUUID = std::nullopt,
                                      std::optional<std::string> masterFolder = std::nullopt,
                                      std::optional<std::string> videoFolder = std::nullopt,
                                      std::optional<std::string> previewFolder = std::nullopt);

    // Replaces the template catalog of the resource folder when set.
    std::optional<std::filesystem::path> databaseTemplateUrl;

    // `_masterFolder` (videos, previews: their own) when set, else `outputFolderPath` / the name.
    std::string masterFolder(const std::string& outputFolderPath) const;
    std::string videoFolder(const std::string& outputFolderPath) const;
    std::string previewFolder(const std::string& outputFolderPath) const;
    // photoMasters: (`_masterFolder` or `base`) / MASTER_FOLDER_NAME, likewise for videos and
    // previews; custom: `base` / its name.
    std::string folderPath(const CatalogCreatorOutputFolderType& type, const std::string& base) const;

    bool operator==(const CatalogCreator_TemplateOptions&) const = default;
};

} // namespace quor

/*
 * Builds the complete option value for a Photos export: the Photos-only part is filled from the
 * writer's defaults, then joined by folderWriterOptions with the caller's names and folders.
 */
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosCatalogConstants.h"

namespace quor {

CatalogCreatorOptions NewApplePhotosCatalogCreatorOptions::make(std::string outputName,
                                                                std::string outputFolderPath,
                                                                std::optional<std::string> outputUUID,
                                                                std::optional<std::string> masterFolder,
                                                                std::optional<std::string> videoFolder,
                                                                std::optional<std::string> previewFolder) {
    const NewApplePhotosCatalogCreatorOptionsDefaults defaults;
    NewApplePhotosCatalogCreatorOptions part;
    // Just these two fields are taken from the defaults; databaseTemplateUrl is still nullopt when
    // the part is handed over.
    part.embedMediaInLibrary = defaults.embedMediaInLibrary;
    part._isPrepared = defaults._isPrepared;
    // The strings and part are moved from here, so nothing may read them after this call. An
    // omitted UUID or folder arrives as nullopt, not as an empty string.
    return folderWriterOptions(CatalogType::NewApplePhotos, std::move(outputName),
                               std::move(outputFolderPath), std::move(outputUUID), defaults, std::move(part),
                               std::move(masterFolder), std::move(videoFolder), std::move(previewFolder));
}

} // namespace quor

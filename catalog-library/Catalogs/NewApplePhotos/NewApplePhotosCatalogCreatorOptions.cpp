/*
 * Builds the options for creating a catalog of type NewApplePhotos: the caller's names and folders
 * go in as given, and everything else comes from one set of defaults. The type-specific values are
 * gathered in a part object, which then becomes the last piece of the general
 * CatalogCreatorOptions.
 */
#include "catalog-library/Catalogs/NewApplePhotos/NewApplePhotosCatalogCreatorOptions.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/NewApplePhotos/NewApplePhotosCatalogConstants.h"

namespace quor {

CatalogCreatorOptions NewApplePhotosCatalogCreatorOptions::make(std::string outputName,
                                                                std::string outputFolderPath,
                                                                std::optional<std::string> outputUUID,
                                                                std::optional<std::string> masterFolder,
                                                                std::optional<std::string> videoFolder,
                                                                std::optional<std::string> previewFolder) {
    const NewApplePhotosCatalogCreatorOptionsDefaults defaults;
    NewApplePhotosCatalogCreatorOptions part;
    part.MASTER_FOLDER_NAME = NewApplePhotosCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME();
    part.VIDEO_FOLDER_NAME = NewApplePhotosCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME();
    part.PREVIEW_FOLDER_NAME = NewApplePhotosCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME();
    // An absent folder is handed on as absent; no default takes its place here.
    part._masterFolder = std::move(masterFolder);
    part._videoFolder = std::move(videoFolder);
    part._previewFolder = std::move(previewFolder);
    part.embedMediaInLibrary = defaults.embedMediaInLibrary;
    part._isPrepared = defaults._isPrepared;
    // The part is moved away here, so each of its fields must be set before this line. The
    // constructor takes no UUID, which is why outputUUID follows as an assignment.
    CatalogCreatorOptions options(CatalogType::NewApplePhotos, std::move(outputName),
                                  std::move(outputFolderPath), defaults, std::move(part));
    options.outputUUID = std::move(outputUUID);
    return options;
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"

namespace quor {

CatalogCreatorOptions LuminarCatalogCreatorOptions::make(std::string outputName, std::string outputFolderPath,
                                                         std::optional<std::string> outputUUID,
                                                         std::optional<std::string> masterFolder,
                                                         std::optional<std::string> videoFolder,
                                                         std::optional<std::string> previewFolder) {
    const LuminarCatalogCreatorOptionsDefaults defaults;
    LuminarCatalogCreatorOptions part;
    part.setFolders<LuminarCatalogCreatorOptionsDefaults>(std::move(masterFolder), std::move(videoFolder),
                                                          std::move(previewFolder));
    part.separateImageAndVideoMasterHierarchies = defaults.separateImageAndVideoMasterHierarchies;
    part.duplicateMasterToSynthesizeVersion = defaults.duplicateMasterToSynthesizeVersion;
    part.putAllDuplicatedMastersInAnAlbum = defaults.putAllDuplicatedMastersInAnAlbum;
    part.createReferencedFolders = defaults.createReferencedFolders;
    CatalogCreatorOptions options(CatalogType::Luminar4, std::move(outputName), std::move(outputFolderPath),
                                  defaults, std::move(part));
    options.outputUUID = std::move(outputUUID);
    return options;
}

} // namespace quor

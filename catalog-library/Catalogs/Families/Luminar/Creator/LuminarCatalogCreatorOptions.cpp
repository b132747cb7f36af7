/*
 * Builds the option set of a Luminar export and works out from it the catalog kind, the accepted
 * sources and the output folders. make() fills the family part and hands it with the common fields
 * to folderWriterOptions; setAppVersion() can then change the version and the catalog kind in one
 * step. The folder getters store nothing: each answer is computed from the output folder passed
 * in, and videoFolder() relies on masterFolder() when both kinds of file share one hierarchy.
 */
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <algorithm>

namespace quor {

CatalogCreatorOptions LuminarCatalogCreatorOptions::make(std::string outputName, std::string outputFolderPath,
                                                         std::optional<std::string> outputUUID,
                                                         std::optional<std::string> masterFolder,
                                                         std::optional<std::string> videoFolder,
                                                         std::optional<std::string> previewFolder) {
    const LuminarCatalogCreatorOptionsDefaults defaults;
    LuminarCatalogCreatorOptions part;
    part.separateImageAndVideoMasterHierarchies = defaults.separateImageAndVideoMasterHierarchies;
    part.duplicateMasterToSynthesizeVersion = defaults.duplicateMasterToSynthesizeVersion;
    part.putAllDuplicatedMastersInAnAlbum = defaults.putAllDuplicatedMastersInAnAlbum;
    part.createReferencedFolders = defaults.createReferencedFolders;
    // The kind passed here has to agree with the part's appVersion, which still has its initial
    // value luminar4 at this point.
    return folderWriterOptions(CatalogType::Luminar4, std::move(outputName), std::move(outputFolderPath),
                               std::move(outputUUID), defaults, std::move(part), std::move(masterFolder),
                               std::move(videoFolder), std::move(previewFolder));
}

CatalogType LuminarCatalogCreatorOptions::catalogType(LuminarAppVersion version) {
    return luminar_app_version::perVersion(version, CatalogType::Luminar4, CatalogType::LuminarAI,
                                           CatalogType::LuminarNeo);
}

void LuminarCatalogCreatorOptions::setAppVersion(CatalogCreatorOptions& options, LuminarAppVersion version) {
    if (auto* part = options.familyOptions<LuminarCatalogCreatorOptions>())
        part->appVersion = version;
    // Written even when the options hold no Luminar part; the version is then kept only as this
    // kind.
    options.catalogType = catalogType(version);
}

bool LuminarCatalogCreatorOptions::acceptsSourceType(CatalogType source) const {
    // A source kind without a destination list accepts nothing. With appVersion luminarNeo, a list
    // holding only Luminar4 is refused too.
    const auto& destinations = catalog_families::of(source).destinations;
    return destinations && std::ranges::find(*destinations, catalogType(appVersion)) != destinations->end();
}

std::string LuminarCatalogCreatorOptions::masterFolder(std::string_view outputFolderPath) const {
    // Only the presence of the option is tested, so a given path is returned unchanged, even an
    // empty one.
    return _masterFolder ? *_masterFolder
                         : appendingPathComponent(outputFolderPath, safeComponent(MASTER_FOLDER_NAME));
}

std::string LuminarCatalogCreatorOptions::previewFolder(std::string_view outputFolderPath) const {
    return _previewFolder ? *_previewFolder
                          : appendingPathComponent(outputFolderPath, safeComponent(PREVIEW_FOLDER_NAME));
}

std::string LuminarCatalogCreatorOptions::videoFolder(std::string_view outputFolderPath) const {
    // A given _videoFolder is ignored here, because without separate hierarchies the videos belong
    // with the masters.
    if (!separateImageAndVideoMasterHierarchies)
        return masterFolder(outputFolderPath);
    return _videoFolder ? *_videoFolder
                        : appendingPathComponent(outputFolderPath, safeComponent(VIDEO_FOLDER_NAME));
}

} // namespace quor

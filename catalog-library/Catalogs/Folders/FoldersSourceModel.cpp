/*
 * Answers the export's questions about a source object by casting it to a small optional
 * interface, so an object without that interface gives nothing or false instead of an error.
 */
#include "catalog-library/Catalogs/Folders/FoldersSourceModel.h"

namespace quor {

std::optional<Date> captureDateOf(const CatalogObject& object) {
    if (const auto* dated = dynamic_cast<const HasCaptureDate*>(&object))
        return dated->captureDate();
    return std::nullopt;
}

std::optional<std::string> projectNameOf(const CatalogObject& object) {
    if (const auto* inProject = dynamic_cast<const HasProjectName*>(&object))
        return inProject->projectName();
    return std::nullopt;
}

bool masterFileIsReference(const MasterDefinition& master) {
    if (const auto* referenced = dynamic_cast<const HasFileReference*>(&master))
        return referenced->fileIsReference();
    return false;
}

std::int64_t expectedMasterCount(const CatalogInfo& info, const CatalogHelperConfiguration& configuration) {
    if (!info.photoCount)
        return 0;
    std::int64_t count = info.photoCount->totalMasterCount();
    // Masters still to download are added only for the two Aperture kinds and with the option set:
    // 100 counted and 20 to download give 120, or 100 when the cloud usage is absent.
    const bool aperture = info.type == CatalogType::Aperture || info.type == CatalogType::MigratedAperture;
    if (aperture && configuration.contains(CatalogHelperConfigurationOption::processPhotoStreams))
        count += info.cloudUsage ? info.cloudUsage->mastersToDownload : 0;
    return count;
}

} // namespace quor

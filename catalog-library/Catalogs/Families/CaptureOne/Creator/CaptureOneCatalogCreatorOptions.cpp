#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneCatalogConstants.h"

#include <algorithm>
#include <cctype>

namespace quor {

std::string_view capture_one_library_version::rawValue(CaptureOneLibraryVersion version) {
    return version == CaptureOneLibraryVersion::v20 ? "v20" : "v21";
}

CaptureOneLibraryVersion capture_one_library_version::fromVersionString(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("v21") != std::string::npos)
        return CaptureOneLibraryVersion::v21;
    if (lower.find("v20") != std::string::npos)
        return CaptureOneLibraryVersion::v20;
    return defaultVersion;
}

CatalogCreatorOptions CaptureOneCatalogCreatorOptions::make(
    std::string outputName, CaptureOneLibraryVersion targetLibraryVersion, std::string outputFolderPath,
    std::optional<std::string> outputUUID, std::optional<std::string> masterFolder,
    std::optional<std::string> videoFolder, std::optional<std::string> previewFolder) {
    const CaptureOneCatalogCreatorOptionsDefaults defaults;
    CaptureOneCatalogCreatorOptions part;
    part.setFolders<CaptureOneCatalogCreatorOptionsDefaults>(std::move(masterFolder), std::move(videoFolder),
                                                             std::move(previewFolder));
    part._targetLibraryVersion = targetLibraryVersion;
    part.useIPTCStatusForVersionName = defaults.useIPTCStatusForVersionName;
    part.writeExifGPSInMaster = defaults.writeExifGPSInMaster;
    CatalogCreatorOptions options(CatalogType::CaptureOne, std::move(outputName), std::move(outputFolderPath),
                                  defaults, std::move(part));
    options.outputUUID = std::move(outputUUID);
    return options;
}

} // namespace quor

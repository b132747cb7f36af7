/*
 * Converts the Capture One generation between enum, number and text, and builds the writer's
 * option set. The names all derive from rawValue(), so a new generation has to be added there and
 * in both parsers. make() fills the Capture One part and leaves the common fields to
 * folderWriterOptions().
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneCatalogConstants.h"

#include <algorithm>
#include <cctype>

namespace quor {

std::string_view capture_one_library_version::rawValue(CaptureOneLibraryVersion version) {
    switch (version) {
    case CaptureOneLibraryVersion::v20:
        return "v20";
    case CaptureOneLibraryVersion::v16:
        return "v16";
    // Shares the return after the switch, which also answers for a value outside the enumerators.
    case CaptureOneLibraryVersion::v21:
        break;
    }
    return "v21";
}

std::string_view capture_one_library_version::name(CaptureOneLibraryVersion version) {
    return rawValue(version);
}

std::string_view capture_one_library_version::shortName(CaptureOneLibraryVersion version) {
    // Skips the leading "v", so "v16" gives "16". The view stays valid because it points into a
    // string literal.
    return rawValue(version).substr(1);
}

std::optional<CaptureOneLibraryVersion> capture_one_library_version::fromRawValue(std::int64_t rawValue) {
    if (rawValue == 0)
        return CaptureOneLibraryVersion::v21;
    if (rawValue == 1)
        return CaptureOneLibraryVersion::v20;
    if (rawValue == 2)
        return CaptureOneLibraryVersion::v16;
    return std::nullopt;
}

CaptureOneLibraryVersion capture_one_library_version::fromVersionString(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matches anywhere in the text: "Capture One V20" gives v20, while a bare "20" matches nothing
    // and gives the default, v16.
    if (lower.find("v21") != std::string::npos)
        return CaptureOneLibraryVersion::v21;
    if (lower.find("v20") != std::string::npos)
        return CaptureOneLibraryVersion::v20;
    if (lower.find("v16") != std::string::npos)
        return CaptureOneLibraryVersion::v16;
    return defaultVersion;
}

CatalogCreatorOptions CaptureOneCatalogCreatorOptions::make(
    std::string outputName, CaptureOneLibraryVersion targetLibraryVersion, std::string outputFolderPath,
    std::optional<std::string> outputUUID, std::optional<std::string> masterFolder,
    std::optional<std::string> videoFolder, std::optional<std::string> previewFolder) {
    const CaptureOneCatalogCreatorOptionsDefaults defaults;
    // The template fields are not set here, so the set uses the shipped template until a caller
    // names another.
    CaptureOneCatalogCreatorOptions part;
    part._targetLibraryVersion = targetLibraryVersion;
    part.useIPTCStatusForVersionName = defaults.useIPTCStatusForVersionName;
    part.writeExifGPSInMaster = defaults.writeExifGPSInMaster;
    return folderWriterOptions(CatalogType::CaptureOne, std::move(outputName), std::move(outputFolderPath),
                               std::move(outputUUID), defaults, std::move(part), std::move(masterFolder),
                               std::move(videoFolder), std::move(previewFolder));
}

} // namespace quor

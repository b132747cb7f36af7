/*
 * Maps the numeric codes of MetaContainerSource to enum cases and to the texts shown for them, and
 * gives each MetadataError its message; the functions are stateless and need no order of calls.
 */
#include "catalog-library/Metadata/MetaContainerSource.h"

#include <string>

namespace quor {

namespace meta_container_source {

// The listed codes run from -1 to 12 without a gap, so a range test is enough before the cast: 12
// gives iViewMediaParsedEntity, 13 gives nothing. A new case beyond 12 must raise the bound here.
std::optional<MetaContainerSource> fromRawValue(std::int64_t rawValue) {
    if (rawValue < -1 || rawValue > 12)
        return std::nullopt;
    return static_cast<MetaContainerSource>(rawValue);
}

std::string_view displayName(MetaContainerSource source) {
    switch (source) {
    case MetaContainerSource::Aperture:
        return "Aperture";
    case MetaContainerSource::ApplePhotos:
        return "Apple Photos";
    case MetaContainerSource::ApplePhotosNew:
        return "Apple Photos (New)";
    case MetaContainerSource::Lightroom:
        return "Lightroom Catalog";
    case MetaContainerSource::CaptureOne:
        return "CaptureOne Catalog";
    case MetaContainerSource::Luminar:
        return "Luminar Catalog";
    case MetaContainerSource::LightroomWithXMP:
        return "Lightroom Catalog and XMP";
    case MetaContainerSource::LightroomWithImage:
        return "Lightroom Catalog and Image File";
    case MetaContainerSource::XMP:
        return "XMP";
    case MetaContainerSource::RawFile:
        return "RAW file";
    case MetaContainerSource::NonRawFile:
        return "non RAW file";
    case MetaContainerSource::videoFile:
        return "video file";
    case MetaContainerSource::iViewMediaParsedEntity:
        return "iViewMedia";
    case MetaContainerSource::Unknown:
        return "unknown";
    }
    // Reached only by a value cast from a number outside the enum, since the switch has no
    // default.
    return "unknown";
}

std::string debugDescription(MetaContainerSource source) {
    return "MetaContainer for " + std::string(displayName(source)) + " image";
}

} // namespace meta_container_source

// The base is built from the parameter because `_code` is not yet set at that point.
MetadataError::MetadataError(Code code)
    : Error(code == Code::noSuchFileError ? "MetadataError.noSuchFileError"
                                          : "MetadataError.failedToWriteGPSData"),
      _code(code) {}

} // namespace quor

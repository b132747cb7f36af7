#pragma once

// Where a metadata container's data came from, and the errors of the metadata layer.

#include "core/Base/Error.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quor {

enum class MetaContainerSource : std::int64_t {
    Aperture = 0,
    ApplePhotos = 1,
    ApplePhotosNew = 2,
    Lightroom = 3,
    CaptureOne = 4,
    Luminar = 5,
    LightroomWithXMP = 6,
    LightroomWithImage = 7,
    XMP = 8,
    RawFile = 9,
    NonRawFile = 10,
    videoFile = 11,
    iViewMediaParsedEntity = 12,
    Unknown = -1,
};

namespace meta_container_source {
constexpr std::int64_t rawValue(MetaContainerSource source) {
    return static_cast<std::int64_t>(source);
}
// -1 gives Unknown, 0 to 12 the listed cases, anything else nothing.
std::optional<MetaContainerSource> fromRawValue(std::int64_t rawValue);
// "Aperture", "Apple Photos", …, "unknown".
std::string_view displayName(MetaContainerSource source);
// "MetaContainer for Lightroom Catalog image".
std::string debugDescription(MetaContainerSource source);
} // namespace meta_container_source

class MetadataError : public Error {
public:
    enum class Code { noSuchFileError = 0, failedToWriteGPSData = 1 };
    explicit MetadataError(Code code);
    Code code() const { return _code; }
    bool operator==(const MetadataError& other) const { return _code == other._code; }

private:
    Code _code;
};

} // namespace quor

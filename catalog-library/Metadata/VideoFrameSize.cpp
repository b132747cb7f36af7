#include "catalog-library/Metadata/VideoFrameSize.h"

#include "catalog-library/Metadata/VideoMetadata.h"

namespace quor {

// Read through the one movie reader, so a file is opened with the same limits everywhere (local
// files only, movie formats only, no external references).
std::optional<Size> videoFrameSize(const std::filesystem::path& file) {
    const auto metadata = videoFileMetadata(file);
    if (!metadata || !metadata->pixelWidth || !metadata->pixelHeight)
        return std::nullopt;
    return Size{*metadata->pixelWidth, *metadata->pixelHeight};
}

} // namespace quor

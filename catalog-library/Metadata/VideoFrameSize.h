#pragma once

// The displayed frame size of a video file: the natural size of its first video track turned by the
// track's display matrix (a track stored rotated by a quarter gives its displayed size).

#include "core/Geometry/Size.h"

#include <filesystem>
#include <optional>

namespace quor {

// Nothing when the file cannot be opened as a media file or has no video track.
std::optional<Size> videoFrameSize(const std::filesystem::path& file);

} // namespace quor

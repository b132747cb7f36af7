#pragma once

// What a movie file says of itself, read through libavformat: its duration, the displayed size,
// bit rate and frame rate of its first video track, and its title and copyright texts. The file is
// opened with the file protocol only, as one of the movie formats only, with external references
// off: a playlist or reference movie named like a movie opens nothing else.

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

struct VideoFileMetadata {
    // Seconds.
    std::optional<double> duration;
    // Of the first video track: the size as displayed (turned by its display matrix), bits per
    // second and frames per second.
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<double> dataRate;
    std::optional<double> fps;
    std::optional<std::string> title;
    std::optional<std::string> copyright;
};

// Nothing when the file cannot be opened as a movie of a known format.
std::optional<VideoFileMetadata> videoFileMetadata(const std::filesystem::path& file);

} // namespace quor

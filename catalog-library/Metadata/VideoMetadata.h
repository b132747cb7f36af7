#pragma once

// What a movie file says of itself, read through libavformat: its duration, the displayed size,
// bit rate and frame rate of its first video track, its title and copyright texts, and when and where
// it was taken. The file is opened with the file protocol only, as one of the movie formats only,
// with external references off: a playlist or reference movie named like a movie opens nothing else.

#include "core/Base/Date.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor {

// When and where a movie was taken, as its own metadata says. A phone's QuickTime movie keeps its
// local time with the zone's offset ("com.apple.quicktime.creationdate", "2021-04-11T15:47:53-0500");
// every QuickTime and MP4 movie keeps the instant it was made, in UTC (its header's "creation_time",
// none where the header holds 0); a phone or camera may keep its place (ISO 6709, in "location", the
// "\xa9xyz" atom, or "com.apple.quicktime.location.ISO6709"). A value that cannot be read is none.
struct VideoCaptureFacts {
    // The local time, as a capture date (the wall clock read in UTC), and the offset its text gives.
    std::optional<Date> localDate;
    std::optional<std::int32_t> localOffset;
    // The header's instant.
    std::optional<Date> creationInstant;
    // Degrees, north and east positive; both or neither.
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const VideoCaptureFacts&) const = default;
};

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
    VideoCaptureFacts capture;
};

// Nothing when the file cannot be opened as a movie of a known format.
std::optional<VideoFileMetadata> videoFileMetadata(const std::filesystem::path& file);

// Only when and where the movie was taken: its header read, its streams not probed. Nothing when the
// file cannot be opened as a movie of a known format.
std::optional<VideoCaptureFacts> videoCaptureFacts(const std::filesystem::path& file);

// The texts the facts are read from, for a caller that has them: an ISO 8601 date and time with
// an optional fraction and zone ("2021-04-11T15:47:53-0500", "2021-04-11T20:47:53.000000Z",
// "2021-04-11 15:47:53"), its wall clock and the offset it names; and an ISO 6709 position
// ("+40.7812-073.9665+010.000/", degrees or degrees and minutes and seconds), its latitude and
// longitude. Nothing for a text of another form, a day or time that does not exist, or a position
// off the globe.
struct VideoDateText {
    Date wallClock;
    std::optional<std::int32_t> offset;
};
std::optional<VideoDateText> videoDateOfText(std::string_view text);
std::optional<std::pair<double, double>> videoPlaceOfText(std::string_view text);

} // namespace quor

/*
 * Opens a media file with libavformat and gives the display size of its first video stream that is
 * not an attached picture, turned by the stream's display matrix. The result is nullopt when the
 * file cannot be opened or probed, or has no such stream.
 */
#include "catalog-library/Utils/VideoFrameSize.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace quor {

std::optional<Size> videoFrameSize(const std::filesystem::path& file)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) != 0)
        return std::nullopt;
    // Closes the file on every return below; avformat_close_input() nulls only the lambda's copy
    // of the pointer.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> context(opened, [](AVFormatContext* c) {
        avformat_close_input(&c);
    });
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
        return std::nullopt;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream* stream = context->streams[index];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
            continue;
        double width = stream->codecpar->width;
        double height = stream->codecpar->height;
        if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
                av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
            const double rotation = av_display_rotation_get(matrix);
            // A matrix without a usable rotation yields NaN; the coded size then stands.
            if (std::isfinite(rotation)) {
                // The transform applied to the natural size, as absolute extents.
                const double radians = rotation * M_PI / 180.0;
                const double c = std::cos(radians);
                const double s = std::sin(radians);
                // For 1920x1080 turned by 90 degrees, c is about 0 and s is 1: |-1080| by |1920|,
                // so 1080x1920. Rounding removes the cosine's tiny residue.
                const double turnedWidth = std::fabs(width * c - height * s);
                const double turnedHeight = std::fabs(width * s + height * c);
                width = std::round(turnedWidth);
                height = std::round(turnedHeight);
            }
        }
        return Size{width, height};
    }
    return std::nullopt;
}

} // namespace quor

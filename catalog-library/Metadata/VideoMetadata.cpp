#include "catalog-library/Metadata/VideoMetadata.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
}

namespace quor {

namespace {

// QuickTime and MP4, MPEG program and transport streams, Matroska, raw HEVC.
constexpr const char* movieFormats = "mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo,matroska,webm,hevc";

std::optional<std::string> tag(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (!entry || !entry->value)
        return std::nullopt;
    return std::string(entry->value);
}

std::optional<double> positive(double value) {
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<VideoFileMetadata> videoFileMetadata(const std::filesystem::path& file) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", movieFormats, 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    AVFormatContext* opened = nullptr;
    const std::string url = "file:" + file.string();
    const int status = avformat_open_input(&opened, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status != 0)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> context(
        opened, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
        return std::nullopt;

    VideoFileMetadata metadata;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        metadata.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    metadata.title = tag(context->metadata, "title");
    metadata.copyright = tag(context->metadata, "copyright");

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
            if (std::isfinite(rotation)) {
                const double radians = rotation * M_PI / 180.0;
                const double c = std::cos(radians);
                const double s = std::sin(radians);
                const double turnedWidth = std::fabs(width * c - height * s);
                const double turnedHeight = std::fabs(width * s + height * c);
                width = std::round(turnedWidth);
                height = std::round(turnedHeight);
            }
        }
        metadata.pixelWidth = width;
        metadata.pixelHeight = height;
        metadata.dataRate = positive(static_cast<double>(stream->codecpar->bit_rate));
        if (stream->avg_frame_rate.den != 0)
            metadata.fps = positive(av_q2d(stream->avg_frame_rate));
        if (!metadata.fps && stream->r_frame_rate.den != 0)
            metadata.fps = positive(av_q2d(stream->r_frame_rate));
        break;
    }
    return metadata;
}

} // namespace quor

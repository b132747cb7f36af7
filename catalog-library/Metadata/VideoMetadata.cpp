/*
 * Opens a movie through libavformat and turns its container tags and stream parameters into
 * optional values. Both file readers go through openMovie and captureFactsOf; the fuller one also
 * probes the streams and takes size and rates from one video track. Tag texts reach the date and
 * place parsers, which walk them with a TextReader and give up at the first part that does not
 * fit. A field that is missing or unreadable stays empty without failing the whole read. Tag texts
 * belong to the open context, so results must hold copies or parsed values before it closes.
 */
#include "catalog-library/Metadata/VideoMetadata.h"

#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include <cctype>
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

// Returns a copy, since the dictionary's text goes away with the context. With flags 0,
// av_dict_get matches the whole key without regard to case.
std::optional<std::string> tag(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (!entry || !entry->value)
        return std::nullopt;
    return std::string(entry->value);
}

// Makes one "none" out of the ways a rate can be unknown: zero, negative, infinite or NaN.
std::optional<double> positive(double value) {
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

using Context = std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)>;

// The movie opened as one of the movie formats, its header read.
Context openMovie(const std::filesystem::path& file) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", movieFormats, 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    AVFormatContext* opened = nullptr;
    // The explicit "file:" prefix keeps a colon in the path from being read as the end of a
    // protocol name, and it agrees with the protocol whitelist.
    const std::string url = "file:" + file.string();
    const int status = avformat_open_input(&opened, url.c_str(), nullptr, &options);
    // Opening leaves the entries that nothing consumed in the dictionary, for instance the
    // mov-only ones when another format is opened, so it is freed after success and failure alike.
    av_dict_free(&options);
    // The deleter closes the input on every return path of the callers. A failed open gives an
    // empty Context, which they test before use.
    return Context(status == 0 ? opened : nullptr, [](AVFormatContext* c) {
        if (c)
            avformat_close_input(&c);
    });
}

// Reads the text from its start: digits, signs and single characters.
class TextReader {
public:
    explicit TextReader(std::string_view text) : _text(text) {}
    bool atEnd() const { return _at == _text.size(); }
    bool peek(char c) const { return _at < _text.size() && _text[_at] == c; }
    bool take(char c) {
        if (!peek(c))
            return false;
        ++_at;
        return true;
    }
    // Exactly `count` digits as a number.
    std::optional<int> digits(std::size_t count) {
        // Too few characters or a non-digit gives nothing and leaves the position where it was; it
        // moves only after all digits have been read.
        if (_at + count > _text.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = _text[_at + i];
            // The cast matters because isdigit is undefined for negative char values, which bytes
            // above 127 can be.
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        _at += count;
        return value;
    }
    // As many digits as follow (none is none), with their count.
    std::string_view run() {
        const std::size_t start = _at;
        while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at])))
            ++_at;
        return _text.substr(start, _at - start);
    }
    // The fraction after a '.', as a part of one; 0 without a '.'.
    std::optional<double> fraction() {
        // Three outcomes: no point gives 0, a point with digits gives their value, and a point
        // without digits gives nothing, which callers treat as a malformed text.
        if (!take('.'))
            return 0.0;
        const auto digitsRun = run();
        if (digitsRun.empty())
            return std::nullopt;
        double value = 0;
        double scale = 0.1;
        // Digits past the ninth are consumed but not counted, so the reader still ends up after
        // the whole run. For ".120" the sum is 0.1 + 0.02 + 0 = 0.12.
        for (const char c : digitsRun.substr(0, 9)) {
            value += (c - '0') * scale;
            scale /= 10;
        }
        return value;
    }
    std::string_view rest() const { return _text.substr(_at); }

private:
    std::string_view _text;
    std::size_t _at = 0;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// One coordinate of ISO 6709: a sign, then degrees with `degreeDigits` digits, optionally minutes and
// seconds, the last of them with a fraction.
std::optional<double> coordinate(TextReader& reader, std::size_t degreeDigits, double limit) {
    double sign = 1;
    if (reader.take('-'))
        sign = -1;
    else if (!reader.take('+'))
        return std::nullopt;
    // Nothing separates degrees, minutes and seconds, so the length of the digit run decides the
    // form. That is why leading zeros count: a longitude of 73 degrees has to be written 073.
    const std::string_view whole = reader.run();
    const auto fraction = reader.fraction();
    if (!fraction)
        return std::nullopt;
    double degrees = 0;
    // Called only once the run's length has matched a form, so the ranges lie within it and the
    // values are too short to overflow an int.
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (const char c : whole.substr(from, count))
            value = value * 10 + (c - '0');
        return static_cast<double>(value);
    };
    if (whole.size() == degreeDigits) {
        // Degrees alone: "+40.7812" has the run "40" and gives 40 + 0.7812.
        degrees = number(0, degreeDigits) + *fraction;
    } else if (whole.size() == degreeDigits + 2) {
        // Degrees and minutes: "+4046.872" gives 40 + 46.872 / 60 = 40.7812. The fraction belongs
        // to the minutes here.
        const double minutes = number(degreeDigits, 2) + *fraction;
        if (minutes >= 60)
            return std::nullopt;
        degrees = number(0, degreeDigits) + minutes / 60;
    } else if (whole.size() == degreeDigits + 4) {
        const double minutes = number(degreeDigits, 2);
        // Degrees, minutes and seconds: "-0735759.4" gives 73 + 57 / 60 + 59.4 / 3600 = 73.9665,
        // negated at the end.
        const double seconds = number(degreeDigits + 2, 2) + *fraction;
        if (minutes >= 60 || seconds >= 60)
            return std::nullopt;
        degrees = number(0, degreeDigits) + minutes / 60 + seconds / 3600;
    } else {
        return std::nullopt;
    }
    // Checked with the fraction included and before the sign is applied, so 90 passes as a
    // latitude and 90.5 does not, north or south.
    if (degrees > limit)
        return std::nullopt;
    return sign * degrees;
}

// Like tag but without the copy: the view is good only while the dictionary is unchanged and its
// context open.
std::optional<std::string_view> tagText(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (!entry || !entry->value)
        return std::nullopt;
    return std::string_view(entry->value);
}

VideoCaptureFacts captureFactsOf(const AVDictionary* metadata) {
    VideoCaptureFacts facts;
    if (const auto text = tagText(metadata, "com.apple.quicktime.creationdate"))
        if (const auto local = videoDateOfText(*text)) {
            facts.localDate = local->wallClock;
            facts.localOffset = local->offset;
        }
    // The header's field is UTC; 0 (1970 where the file counts from 1904) is a field never set.
    if (const auto text = tagText(metadata, "creation_time"))
        if (const auto made = videoDateOfText(*text)) {
            // Local time minus offset is UTC: 15:47:53 with -18000 seconds becomes 20:47:53. A
            // text without a zone is taken as UTC already.
            const Date instant = made->wallClock.addingTimeInterval(-made->offset.value_or(0));
            if (instant.timeIntervalSince1970() != 0)
                facts.creationInstant = instant;
        }
    // The first key whose text parses wins; an unreadable "location" falls through to the second
    // key. Both coordinates are set together.
    for (const char* key : {"location", "com.apple.quicktime.location.ISO6709"}) {
        const auto text = tagText(metadata, key);
        const auto place = text ? videoPlaceOfText(*text) : std::nullopt;
        if (place) {
            facts.latitude = place->first;
            facts.longitude = place->second;
            break;
        }
    }
    return facts;
}

} // namespace

std::optional<VideoDateText> videoDateOfText(std::string_view text) {
    TextReader reader(trimmed(text));
    const auto year = reader.digits(4);
    if (!year || !reader.take('-'))
        return std::nullopt;
    const auto month = reader.digits(2);
    if (!month || !reader.take('-'))
        return std::nullopt;
    const auto day = reader.digits(2);
    if (!day || !(reader.take('T') || reader.take(' ')))
        return std::nullopt;
    const auto hour = reader.digits(2);
    if (!hour || !reader.take(':'))
        return std::nullopt;
    const auto minute = reader.digits(2);
    if (!minute || !reader.take(':'))
        return std::nullopt;
    const auto second = reader.digits(2);
    const auto fraction = reader.fraction();
    if (!second || !fraction)
        return std::nullopt;
    // Stays empty when the text names no zone, which differs from 0, the offset of a "Z".
    std::optional<std::int32_t> offset;
    if (reader.take('Z')) {
        offset = 0;
    } else if (reader.peek('+') || reader.peek('-')) {
        const int sign = reader.take('-') ? -1 : 1;
        reader.take('+');
        const auto hours = reader.digits(2);
        if (!hours)
            return std::nullopt;
        // Minutes may be left out, and the colon before them is optional: "+05", "+0530" and
        // "+05:30" all read.
        std::optional<int> minutes = 0;
        if (!reader.atEnd()) {
            reader.take(':');
            minutes = reader.digits(2);
        }
        if (!minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        // "-0500" gives -1 * (5 * 3600 + 0) = -18000 seconds.
        offset = sign * (*hours * 3600 + *minutes * 60);
    }
    // Text left over after the zone rejects the whole date instead of being ignored.
    if (!reader.atEnd())
        return std::nullopt;
    const auto wallClock = capture_dates::dateOfWallClock(*year, *month, *day, *hour, *minute, *second);
    if (!wallClock)
        return std::nullopt;
    // The calendar check above takes whole seconds, so the fraction is added afterwards.
    return VideoDateText{wallClock->addingTimeInterval(*fraction), offset};
}

std::optional<std::pair<double, double>> videoPlaceOfText(std::string_view text) {
    TextReader reader(trimmed(text));
    const auto latitude = coordinate(reader, 2, 90);
    if (!latitude)
        return std::nullopt;
    // Continues with the same reader, right where the latitude stopped: the longitude's sign is
    // the only separator between the two.
    const auto longitude = coordinate(reader, 3, 180);
    if (!longitude)
        return std::nullopt;
    // What may follow: a height with its sign, a reference system, the closing solidus.
    const std::string_view rest = reader.rest();
    // Only the start of the remainder is checked, and a height is not returned. The check rejects
    // a position that runs straight into other text.
    if (!rest.empty() && rest.front() != '+' && rest.front() != '-' && rest.front() != '/' &&
        rest.rfind("CRS", 0) != 0)
        return std::nullopt;
    return std::pair{*latitude, *longitude};
}

std::optional<VideoCaptureFacts> videoCaptureFacts(const std::filesystem::path& file) {
    const Context context = openMovie(file);
    if (!context)
        return std::nullopt;
    return captureFactsOf(context->metadata);
}

std::optional<VideoFileMetadata> videoFileMetadata(const std::filesystem::path& file) {
    const Context context = openMovie(file);
    // Probing reads into the streams for parameters the header may lack; if it fails, nothing is
    // returned, not even the tags.
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return std::nullopt;

    VideoFileMetadata metadata;
    metadata.capture = captureFactsOf(context->metadata);
    // The duration counts in units of 1 / AV_TIME_BASE second, so 12500000 becomes 12.5.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        metadata.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    metadata.title = tag(context->metadata, "title");
    metadata.copyright = tag(context->metadata, "copyright");

    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream* stream = context->streams[index];
        // Cover art appears as a video stream with the attached-picture flag; without this test
        // its size could be taken for the movie's.
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
            continue;
        double width = stream->codecpar->width;
        double height = stream->codecpar->height;
        if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
                av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
            const double rotation = av_display_rotation_get(matrix);
            // The rotation is NaN when the matrix gives no angle; the stored size is then kept.
            if (std::isfinite(rotation)) {
                const double radians = rotation * M_PI / 180.0;
                const double c = std::cos(radians);
                const double s = std::sin(radians);
                // For a quarter turn the cosine is about 0 and the sine about 1 or -1, so 1920 x
                // 1080 becomes 1080 x 1920. The absolute values make the direction of the turn
                // irrelevant, and rounding removes the tiny remainder of the cosine.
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
        // The average rate comes first, for example 30000 / 1001 = 29.97; an unknown one, such as
        // 0 / 1, leaves fps empty and the stream's base rate is tried.
        if (!metadata.fps && stream->r_frame_rate.den != 0)
            metadata.fps = positive(av_q2d(stream->r_frame_rate));
        // Later video tracks are not looked at. Without a video track the loop just ends, and the
        // result still carries duration, texts and capture facts.
        break;
    }
    return metadata;
}

} // namespace quor

#include "core/Streams/StreamReader.h"

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quor {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(const std::uint8_t* bytes, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        // Plain ASCII, eight bytes at a time.
        while (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= length)
            break;
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint8_t low = 0x80, high = 0xBF; // allowed range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (length - i <= extra)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

std::shared_ptr<StreamReader> StreamReader::make(const std::filesystem::path& url, std::string_view delimiter,
                                                 std::string_view encoding, std::int64_t chunkSize) {
    std::unique_ptr<UConverter, ConverterCloser> converter;
    {
        UErrorCode status = U_ZERO_ERROR;
        const std::string name(encoding);
        converter.reset(ucnv_open(name.c_str(), &status));
        if (U_FAILURE(status) || !converter)
            return nullptr;
        status = U_ZERO_ERROR;
        if (ucnv_compareNames(ucnv_getName(converter.get(), &status), "UTF-8") == 0) {
            converter.reset();
        } else {
            status = U_ZERO_ERROR;
            ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            if (U_FAILURE(status))
                return nullptr;
        }
    }

    const int fileHandle = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fileHandle < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fileHandle, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fileHandle);
        return nullptr;
    }
    if (chunkSize < 1)
        chunkSize = defaultChunkSize;
    return std::shared_ptr<StreamReader>(
        new StreamReader(fileHandle, url, std::string(delimiter), converter.release(), chunkSize));
}

StreamReader::StreamReader(int fileHandle, std::filesystem::path url, std::string delimiter, UConverter* converter,
                           std::int64_t chunkSize)
    : _converter(converter), chunkSize(chunkSize), fileHandle(fileHandle), _url(std::move(url)),
      buffer(new std::uint8_t[static_cast<std::size_t>(chunkSize)]), _capacity(static_cast<std::size_t>(chunkSize)),
      delimPattern(std::move(delimiter)) {}

StreamReader::~StreamReader() {
    ::close(fileHandle);
    if (_converter)
        ucnv_close(_converter);
}

void StreamReader::rewind() {
    if (::lseek(fileHandle, 0, SEEK_SET) < 0)
        throw StreamReaderError(
            fmt::format("Cannot rewind {}: {}", _url.string(), std::system_category().message(errno)));
    _start = _end = _searched = 0;
    _isAtEOF = false;
}

bool StreamReader::readChunk() {
    const auto chunk = static_cast<std::size_t>(chunkSize);
    // Move what is left to the front, and grow only when a line does not fit with one more chunk.
    if (_start > 0) {
        std::memmove(buffer.get(), buffer.get() + _start, _end - _start);
        _searched -= _start;
        _end -= _start;
        _start = 0;
    }
    if (_capacity - _end < chunk) {
        const std::size_t capacity = std::max(_capacity * 2, _end + chunk);
        std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
        std::memcpy(grown.get(), buffer.get(), _end);
        buffer = std::move(grown);
        _capacity = capacity;
    }
    for (;;) {
        const ssize_t count = ::read(fileHandle, buffer.get() + _end, chunk);
        if (count > 0) {
            _end += static_cast<std::size_t>(count);
            return true;
        }
        if (count == 0)
            return false;
        if (errno != EINTR)
            throw StreamReaderError(
                fmt::format("Reading {} failed: {}", _url.string(), std::system_category().message(errno)));
    }
}

std::optional<StreamReader::Line> StreamReader::nextLine() {
    if (_isAtEOF)
        return std::nullopt;
    const std::size_t delimiterLength = delimPattern.size();
    for (;;) {
        const std::size_t from = std::max(_searched, _start);
        const std::uint8_t* data = buffer.get();
        const void* found = nullptr;
        if (delimiterLength == 1)
            found = std::memchr(data + from, delimPattern[0], _end - from);
        else if (delimiterLength > 1)
            found = ::memmem(data + from, _end - from, delimPattern.data(), delimiterLength);
        if (found) {
            const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
            const std::size_t lineStart = _start;
            _start = at + delimiterLength;
            _searched = _start;
            return decode(lineStart, at);
        }
        // A delimiter may straddle the end of what was searched: search its last bytes again.
        if (delimiterLength > 0)
            _searched = std::max(_start, _end >= delimiterLength - 1 ? _end - (delimiterLength - 1) : 0);
        if (readChunk())
            continue;
        _isAtEOF = true;
        if (_end == _start)
            return std::nullopt;
        const std::size_t lineStart = _start;
        _start = _searched = _end;
        return decode(lineStart, _end);
    }
}

StreamReader::Line StreamReader::decode(std::size_t begin, std::size_t end) {
    const std::uint8_t* bytes = buffer.get() + begin;
    const std::size_t length = end - begin;
    const auto undecodable = [&] { return Unexpected(UndecodableLine{Bytes(bytes, bytes + length)}); };
    if (!_converter) {
        if (!isValidUTF8(bytes, length))
            return undecodable();
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    if (length == 0)
        return std::string();
    if (length > (1u << 29)) // beyond what the converter's 32-bit lengths can hold after decoding
        return undecodable();
    // Every byte gives at most two UTF-16 units; every UTF-16 unit at most three UTF-8 bytes.
    std::vector<UChar> utf16(length * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(_converter, utf16.data(), static_cast<int32_t>(utf16.size()),
                                        reinterpret_cast<const char*>(bytes), static_cast<int32_t>(length), &status);
    if (U_FAILURE(status))
        return undecodable();
    std::string text(static_cast<std::size_t>(units) * 3, '\0');
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &written, utf16.data(), units, &status);
    if (U_FAILURE(status))
        return undecodable();
    text.resize(static_cast<std::size_t>(written));
    return text;
}

} // namespace quor

#include "core/Streams/StreamReader.h"

#include "core/Streams/UTF8Validation.h"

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

bool StreamReader::nextRange(std::size_t& begin, std::size_t& end) {
    if (_isAtEOF)
        return false;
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
            begin = _start;
            end = at;
            _start = _searched = at + delimiterLength;
            return true;
        }
        // A delimiter may straddle the end of what was searched: search its last bytes again.
        if (delimiterLength > 0)
            _searched = std::max(_start, _end >= delimiterLength - 1 ? _end - (delimiterLength - 1) : 0);
        if (readChunk())
            continue;
        _isAtEOF = true;
        if (_end == _start)
            return false;
        begin = _start;
        end = _end;
        _start = _searched = _end;
        return true;
    }
}

std::optional<StreamReader::Line> StreamReader::nextLine() {
    std::size_t begin = 0, end = 0;
    if (!nextRange(begin, end))
        return std::nullopt;
    std::string text;
    if (decodeInto(begin, end, text))
        return Line(std::move(text));
    return Line(Unexpected(UndecodableLine{Bytes(text.begin(), text.end())}));
}

StreamReader::LineStatus StreamReader::nextLine(std::string& line) {
    std::size_t begin = 0, end = 0;
    if (!nextRange(begin, end)) {
        line.clear();
        return LineStatus::end;
    }
    return decodeInto(begin, end, line) ? LineStatus::line : LineStatus::undecodable;
}

bool StreamReader::decodeInto(std::size_t begin, std::size_t end, std::string& text) {
    const std::uint8_t* bytes = buffer.get() + begin;
    const std::size_t length = end - begin;
    const auto undecodable = [&] {
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return false;
    };
    if (!_converter) {
        if (!isValidUTF8(bytes, length))
            return undecodable();
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    if (length == 0) {
        text.clear();
        return true;
    }
    if (length > (1u << 29)) // beyond what the converter's 32-bit lengths can hold after decoding
        return undecodable();
    // Every byte gives at most two UTF-16 units; every UTF-16 unit at most three UTF-8 bytes.
    _utf16.resize(length * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(_converter, _utf16.data(), static_cast<int32_t>(_utf16.size()),
                                        reinterpret_cast<const char*>(bytes), static_cast<int32_t>(length), &status);
    if (U_FAILURE(status))
        return undecodable();
    text.resize(static_cast<std::size_t>(units) * 3);
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &written, _utf16.data(), units, &status);
    if (U_FAILURE(status))
        return undecodable();
    text.resize(static_cast<std::size_t>(written));
    return true;
}

} // namespace quor

#include "core/Streams/StreamReader.h"

#include "core/Streams/UTF8Validation.h"

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// At most this many delimiters are looked for ahead of the lines handed out, so that their list
// stays small whatever the chunk size (a search may pass it by the delimiters of one block).
constexpr std::size_t delimiterBatch = 1024;

// Where `byte` occurs in data[from, to), written to found[count...] until a batch is found; answers
// where the search stopped, every occurrence before it being in `found`.
std::size_t findByte(const std::uint8_t* data, std::size_t from, std::size_t to, std::uint8_t byte,
                     std::size_t* found, std::size_t& count) {
    std::size_t i = from;
    while (i < to && count < delimiterBatch) {
        const void* match = std::memchr(data + i, byte, to - i);
        if (!match)
            return to;
        const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(match) - data);
        found[count++] = at;
        i = at + 1;
    }
    return i;
}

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

StreamReader::StreamReader(int fileHandle, std::filesystem::path url, std::string delimiter,
                           UConverter* converter, std::int64_t chunkSize)
    : _converter(converter), chunkSize(chunkSize), fileHandle(fileHandle), _url(std::move(url)),
      buffer(new std::uint8_t[static_cast<std::size_t>(chunkSize)]),
      _capacity(static_cast<std::size_t>(chunkSize)), delimPattern(std::move(delimiter)) {
    const bool asciiDelimiter =
        delimPattern.size() == 1 && static_cast<unsigned char>(delimPattern[0]) < 0x80;
    _scanBlocks = !_converter && asciiDelimiter && UTF8ByteScanner::isAvailable();
    _checkBatches =
        !_converter && !_scanBlocks && !delimPattern.empty() &&
        isValidUTF8(reinterpret_cast<const std::uint8_t*>(delimPattern.data()), delimPattern.size());
    _validBefore = _scanBlocks ? SIZE_MAX : 0;
    _delimiters.resize(delimiterBatch + 64);
    ::posix_fadvise(fileHandle, 0, 0, POSIX_FADV_SEQUENTIAL); // only a hint: its failure changes nothing
}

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
    _delimiterCount = _nextDelimiter = 0;
    _validBefore = _scanBlocks ? SIZE_MAX : 0;
    _lastError = SIZE_MAX;
    _scanner.reset();
    _isAtEOF = false;
}

bool StreamReader::readChunk() {
    const auto chunk = static_cast<std::size_t>(chunkSize);
    // Only called once every delimiter found was handed out, so no position in _delimiters moves.
    // Move what is left to the front, and grow only when a line does not fit with one more chunk.
    if (_start > 0) {
        std::memmove(buffer.get(), buffer.get() + _start, _end - _start);
        if (!_scanBlocks)
            _validBefore = 0;
        else {
            const auto move = [this](std::size_t& position) {
                if (position != SIZE_MAX)
                    position = position >= _start ? position - _start : SIZE_MAX;
            };
            move(_validBefore);
            move(_lastError);
        }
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

bool StreamReader::findDelimiters() {
    _delimiterCount = _nextDelimiter = 0;
    const std::size_t delimiterLength = delimPattern.size();
    if (delimiterLength == 0) {
        _searched = _end;
        return false;
    }
    const std::uint8_t* data = buffer.get();
    const std::size_t from = std::max(_searched, _start);
    if (_scanBlocks) {
        // The text is checked as it is searched: a line is valid when no error shows before its
        // delimiter. Errors before the next line belong to lines already handed out; one after it
        // (in the bytes searched beyond the last delimiter) marks the lines from the next on.
        if (_validBefore < _start)
            _validBefore = _lastError != SIZE_MAX && _lastError >= _start ? _start : SIZE_MAX;
        std::size_t firstError = SIZE_MAX;
        _searched =
            _scanner.scan(data, from, _end, static_cast<std::uint8_t>(delimPattern[0]), _delimiters.data(),
                          _delimiterCount, delimiterBatch, firstError, _lastError);
        _validBefore = std::min(_validBefore, firstError);
        return _delimiterCount > 0;
    }
    if (delimiterLength == 1) {
        _searched = findByte(data, from, _end, static_cast<std::uint8_t>(delimPattern[0]), _delimiters.data(),
                             _delimiterCount);
    } else {
        std::size_t at = from;
        for (;;) {
            if (_delimiterCount >= delimiterBatch) {
                _searched = at;
                break;
            }
            const void* found = ::memmem(data + at, _end - at, delimPattern.data(), delimiterLength);
            if (!found) {
                // A delimiter may straddle the end of what was searched: search its last bytes again.
                _searched = std::max(at, _end >= delimiterLength - 1 ? _end - (delimiterLength - 1) : 0);
                break;
            }
            const auto position = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
            _delimiters[_delimiterCount++] = position;
            at = position + delimiterLength;
        }
    }
    if (_delimiterCount == 0)
        return false;
    // Valid text is cut by a valid delimiter only between characters, so the lines of the batch are
    // all valid exactly when the stretch that holds them is. When it is not, each line is checked on
    // its own as it is handed out, to tell the bad ones from the good.
    if (_checkBatches) {
        const std::size_t last = _delimiters[_delimiterCount - 1];
        _validBefore = isValidUTF8(data + _start, last - _start) ? last + 1 : 0;
    }
    return true;
}

bool StreamReader::findLines() {
    if (_isAtEOF)
        return false;
    for (;;) {
        if (findDelimiters())
            return true;
        if (readChunk())
            continue;
        if (_scanBlocks && _searched < _end) {
            // The last bytes of the file, short of a block, were not scanned: search them on their
            // own, and check their lines one by one.
            _validBefore = std::min(_validBefore, _searched);
            _delimiterCount = _nextDelimiter = 0;
            _searched = findByte(buffer.get(), _searched, _end, static_cast<std::uint8_t>(delimPattern[0]),
                                 _delimiters.data(), _delimiterCount);
            if (_delimiterCount > 0)
                return true;
        }
        _isAtEOF = true;
        if (_end == _start)
            return false;
        _delimiters[0] = _end;
        _delimiterCount = 1;
        _nextDelimiter = 0;
        _validBefore = 0;
        _searched = _end;
        return true;
    }
}

std::optional<StreamReader::Line> StreamReader::nextLineAsNew() {
    if (_nextDelimiter == _delimiterCount && !findLines())
        return std::nullopt;
    const std::size_t at = _delimiters[_nextDelimiter++];
    const std::uint8_t* bytes = buffer.get() + _start;
    const std::size_t length = at - _start;
    const bool known = at < _validBefore;
    _start = std::min(at + delimPattern.size(), _end);
    if (!_converter) {
        // UTF-8 lines need no decoding: the string is made once, straight from the buffer.
        if (known || isValidUTF8(bytes, length))
            return std::optional<Line>(std::in_place,
                                       std::string(reinterpret_cast<const char*>(bytes), length));
        return Line(Unexpected(UndecodableLine{Bytes(bytes, bytes + length)}));
    }
    std::string text;
    if (decodeInto(bytes, length, text))
        return Line(std::move(text));
    return Line(Unexpected(UndecodableLine{Bytes(text.begin(), text.end())}));
}

StreamReader::LineStatus StreamReader::nextLineInto(std::string& line) {
    if (_nextDelimiter == _delimiterCount && !findLines()) {
        line.clear();
        return LineStatus::end;
    }
    const std::size_t at = _delimiters[_nextDelimiter++];
    const std::uint8_t* bytes = buffer.get() + _start;
    const std::size_t length = at - _start;
    const bool known = at < _validBefore;
    _start = std::min(at + delimPattern.size(), _end);
    if (!_converter) {
        // UTF-8 lines need no decoding: one copy from the buffer into the caller's storage.
        line.assign(reinterpret_cast<const char*>(bytes), length);
        return known || isValidUTF8(bytes, length) ? LineStatus::line : LineStatus::undecodable;
    }
    return decodeInto(bytes, length, line) ? LineStatus::line : LineStatus::undecodable;
}

bool StreamReader::decodeInto(const std::uint8_t* bytes, std::size_t length, std::string& text) {
    const auto undecodable = [&] {
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return false;
    };
    if (length == 0) {
        text.clear();
        return true;
    }
    if (length > (1u << 29)) // beyond what the converter's 32-bit lengths can hold after decoding
        return undecodable();
    // Every byte gives at most two UTF-16 units; every UTF-16 unit at most three UTF-8 bytes.
    _utf16.resize(length * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t units =
        ucnv_toUChars(_converter, _utf16.data(), static_cast<int32_t>(_utf16.size()),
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

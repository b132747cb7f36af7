#pragma once

#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "core/Base/Expected.h"
#include "core/Streams/UTF8Validation.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;

namespace quor {

// A line whose bytes are not valid in the reader's encoding; it carries the bytes as read.
struct UndecodableLine {
    Bytes bytes;
};

// Reading from the open file failed (the disk went away, an I/O error).
class StreamReaderError : public Error {
public:
    using Error::Error;
};

// Reads a text file one line at a time without loading it whole: chunks of the file go into a
// buffer, lines are cut at a delimiter byte sequence (the delimiter encoded in UTF-8, whatever the
// encoding) and each line is decoded from the reader's encoding into UTF-8. Memory stays bounded by
// the longest line plus one chunk. A reader is used from one thread at a time.
class StreamReader {
public:
    static constexpr std::int64_t defaultChunkSize = 256 * 1024;

    // The next line without its delimiter, decoded; an UndecodableLine when its bytes are not valid
    // in the encoding (reading goes on with the following line); absent at the end of the file.
    using Line = Expected<std::string, UndecodableLine>;

    // Opens the file; nullptr when it cannot be opened for reading (missing, unreadable, a folder)
    // or when the encoding is unknown. The encoding is a name such as "UTF-8", "ISO-8859-1",
    // "US-ASCII", "windows-1252" or "UTF-16LE". A chunk size below 1 means the default. An empty
    // delimiter never matches: the whole file is then one line.
    static std::shared_ptr<StreamReader> make(const std::filesystem::path& url,
                                              std::string_view delimiter = "\n",
                                              std::string_view encoding = "UTF-8",
                                              std::int64_t chunkSize = defaultChunkSize);

    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Lines are the stretches between delimiters; the stretch after the last delimiter is a line only
    // when it is not empty. After the end every call gives absent until rewind(). Throws
    // StreamReaderError when reading from the file fails.
    std::optional<Line> nextLine() {
        // Most lines are UTF-8 already found and checked: they cost one string, without a call.
        if (_nextDelimiter != _delimiterCount && !_converter) {
            const std::size_t at = _delimiters[_nextDelimiter];
            if (at < _validBefore) {
                std::optional<Line> line(
                    std::in_place,
                    std::string(reinterpret_cast<const char*>(buffer.get() + _start), at - _start));
                ++_nextDelimiter;
                _start = at + delimPattern.size();
                return line;
            }
        }
        return nextLineAsNew();
    }

    enum class LineStatus { line, undecodable, end };
    // The same, into `line`, whose storage is reused from call to call: `line` when the next line was
    // decoded into it, `undecodable` when its bytes are not valid in the encoding (`line` then holds
    // the bytes as read), `end` at the end of the file (`line` is then empty).
    LineStatus nextLine(std::string& line) {
        // Most lines are UTF-8 already found and checked: they cost one copy, without a call.
        if (_nextDelimiter != _delimiterCount && !_converter) {
            const std::size_t at = _delimiters[_nextDelimiter];
            if (at < _validBefore) {
                line.assign(reinterpret_cast<const char*>(buffer.get() + _start), at - _start);
                ++_nextDelimiter;
                _start = at + delimPattern.size();
                return LineStatus::line;
            }
        }
        return nextLineInto(line);
    }

    // Starts again from the first line.
    void rewind();

    bool isAtEOF() const { return _isAtEOF; }

private:
    StreamReader(int fileHandle, std::filesystem::path url, std::string delimiter, UConverter* converter,
                 std::int64_t chunkSize);

    // nextLine() and nextLine(std::string&) for the lines they do not take themselves.
    std::optional<Line> nextLineAsNew();
    LineStatus nextLineInto(std::string& line);
    // Once every line found was handed out: finds the next lines, reading on when the bytes read
    // hold none; the last line of the file, which no delimiter ends, is handed out as if one did.
    // False at the end of the file.
    bool findLines();
    // Finds the delimiters in the bytes not yet searched, up to a batch of them, and (for UTF-8)
    // checks the lines they end; false when there is none.
    bool findDelimiters();
    // Decodes bytes from the reader's encoding (not UTF-8) into `text`; false (with the bytes as
    // read in `text`) when they are not valid in the encoding.
    bool decodeInto(const std::uint8_t* bytes, std::size_t length, std::string& text);
    // Appends up to one chunk from the file to the buffer; false at the end of the file.
    bool readChunk();

    UConverter* _converter; // nullptr for UTF-8, which is checked without a converter
    std::int64_t chunkSize;
    int fileHandle;
    std::filesystem::path _url;
    // Bytes read and not yet handed out are buffer[_start, _end); the buffer grows only when a line
    // is longer than what it holds, so it stays within the longest line plus one chunk.
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t _capacity = 0;
    std::size_t _start = 0;
    std::size_t _end = 0;
    // Where the next delimiter search starts: the bytes before it were searched and hold none that
    // is not in _delimiters.
    std::size_t _searched = 0;
    std::string delimPattern;
    // Where the delimiters found and not yet handed out start, in order: _delimiters[_nextDelimiter,
    // _delimiterCount).
    std::vector<std::size_t> _delimiters;
    std::size_t _delimiterCount = 0;
    std::size_t _nextDelimiter = 0;
    // A line whose delimiter starts before this position is known to be valid UTF-8.
    std::size_t _validBefore = 0;
    // Where the scan last found the text not valid UTF-8; SIZE_MAX when it has not.
    std::size_t _lastError = SIZE_MAX;
    // UTF-8 text cut at one ASCII byte is searched and checked in one pass, block by block.
    bool _scanBlocks = false;
    UTF8ByteScanner _scanner;
    // Otherwise UTF-8 text with a delimiter that is valid UTF-8 itself (so that it cuts valid text
    // only between characters) is checked one batch of lines at a time.
    bool _checkBatches = false;
    bool _isAtEOF = false;
    std::vector<char16_t> _utf16; // room for decoding from other encodings, kept between lines
};

} // namespace quor

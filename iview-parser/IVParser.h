#pragma once

// The parser of iView MediaPro and Phase One MediaPro catalog files ("025i" and "030i"): one file of
// big-endian tagged chunks holding a folder tree of the catalog's files ('FSM!'), the user-field
// definitions ('USF3'), one record per catalog item pointing at its 1024-byte INFO block ('CELL'), and
// the catalog sets with the keyword tree ('CMRS'). The parser builds nothing: it hands every field it
// finds to a delegate, one call per field, naming the item by its 32-bit identifier (UID) and the field
// by a fixed name ("PATH_FileTree", "INFO_Width", "IPTC_Keyword", "UF_Definition", …), with a typed
// value and the bytes of the file the value was read from. The catalog reader collects the fields per
// UID and builds its entities from them. README.md in this folder describes the file and says where
// this description comes from.
//
// A parse keeps all of its state in the objects of that parse and holds its delegate only for the
// call, so any number of parses (of one file or of several) may run at once on different threads.
// The delegate is called synchronously on the parsing thread, in file order; a value lives only during
// its call. A parse that fails stops where it fails, and what was reported before stays reported: the
// statuses say how far it came.
//
// Hostile files end in a status, never in a crash, a hang or unbounded memory: a chunk or section is
// loaded only when it lies inside the file; a folder node is read at most once per 'FSM!' chunk and
// folders deeper than 256 levels are not read; coded trees end at 256 nested levels; a record or atom
// that runs past its chunk or section ends that walk; a path longer than its limit skips its item; and
// a parse that has read four times the file's size plus 1 MiB ends with `limitExceeded`.

#include "iview-parser/ByteSource.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quor {

class Logger;

// How far an open or a parse came. The numbers are those the catalog's tools log; 5 is not used.
enum class IVStatus : std::uint16_t {
    ok = 0,                 // the walk reached the trailer tag
    cannotOpen = 1,         // the file cannot be opened
    trailerMismatch = 2,    // the trailer tag differs from the header tag: not a catalog
    shortRead = 3,          // end of file inside the header, a chunk, a node, a block or a section
    seekFailed = 4,         // a position before the start of the file
    notAFolderNode = 6,     // a folder node without the "fldr" magic
    noMemory = 7,           // no memory for chunk or section data
    cellLengthMismatch = 8, // the 'CELL' chunk's length is not the file count times the record size
    notOpen = 9,            // no open catalog, or a format other than "025i" and "030i"
    limitExceeded = 10,     // the parse read four times the file's size plus 1 MiB
};

// "ok", "cannot open", …: for log lines.
std::string_view describe(IVStatus status);

// A four-character code as the file stores it, read as a big-endian number: ivTag("025i").
constexpr std::uint32_t ivTag(const char (&text)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}
inline constexpr std::uint32_t kIVFormat025 = ivTag("025i");
inline constexpr std::uint32_t kIVFormat030 = ivTag("030i");

// What a catalog's header says.
struct IVCInfo {
    // The low 16 bits of the header's file count; 0 when the open failed.
    std::int16_t fileCount = 0;
    // The format tag's four bytes as a big-endian number (kIVFormat025, kIVFormat030); 0 when the header
    // could not be read.
    std::uint32_t format = 0;
};

// The value forms of a reported field; the numbers are the type codes of the catalog's tools.
enum class IVFieldType : std::uint8_t {
    text = 0,           // UTF-8 text
    int32 = 1,          // signed 32-bit integer
    uint16 = 2,         // unsigned 16-bit integer (never produced by this parser)
    uint32 = 3,         // unsigned 32-bit integer
    rational = 4,       // numerator and denominator, signed 32-bit each
    threeRationals = 5, // three rationals (degrees, minutes, seconds)
    data = 7,           // bytes (never produced by this parser)
};

struct IVRational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    bool operator==(const IVRational&) const = default;
};
using IVRationalTriple = std::array<IVRational, 3>;

// A field's value; the alternative follows the field type in the order of IVFieldType (text, int32,
// uint16, uint32, rational, threeRationals, data). Text is the converted UTF-8 text, ending before its
// first NUL; the 8-bit folder names and IPTC records marked 0x1D are handed on as stored, which need
// not be valid UTF-8.
using IVValue = std::variant<std::string_view, std::int32_t, std::uint16_t, std::uint32_t, IVRational,
                             IVRationalTriple, std::span<const std::uint8_t>>;
IVFieldType typeOf(const IVValue& value);

// One reported field. The views point into the parser's buffers and live only during the call.
struct IVField {
    std::uint32_t uid = 0;
    // One of the fixed names ("INFO_Width", "PATH_SetTree", "<?>" for an IPTC record of an unlisted
    // code). Unlike the value, the name's text lives as long as the program and never changes.
    std::string_view name;
    IVValue value;
    // The bytes the value was read from, as the file stores them (big-endian numbers, undecoded text;
    // for a path, the file or set name it ends with).
    std::span<const std::uint8_t> stored;
    IVFieldType type() const { return typeOf(value); }
};

// The fields of one item a selective delegate did not take, since the last field of another item: how
// many of each type, and how many bytes of the file the texts among them were read from.
struct IVLeftOutFields {
    std::uint32_t uid = 0;
    std::array<std::uint32_t, 8> reports{}; // by IVFieldType
    std::uint64_t textBytes = 0;
};

class IVParserDelegate {
public:
    virtual ~IVParserDelegate() = default;
    // Called once per field, in file order, on the thread that parses.
    virtual void parsedElement(const IVField& field) = 0;
    // Whether the delegate takes the fields of a name the cells and the information blocks report
    // ("INFO_Width", "IPTC_Caption", "<?>", …); asked once for each such name when a parse starts.
    // A field it does not take is neither decoded nor reported: it is tallied for leftOut(). The
    // folder tree, the user fields and the sets report all of theirs.
    virtual bool takes(std::string_view /*name*/) const { return true; }
    // The tally of the fields of one item left out: it comes before the first field of another item
    // is reported or left out, and when the walk ends; fields of the same item may come before it.
    virtual void leftOut(const IVLeftOutFields& /*fields*/) {}
};

// A catalog file opened for one parse: the header read and the trailer checked. Holds its byte
// source; nothing else outlives it.
class IVCatalogFile {
public:
    // Opens the file at `path` (UTF-8) read-only, reads the header and checks the trailer tag.
    static IVCatalogFile open(const std::filesystem::path& path);
    // The same over bytes the caller already has.
    static IVCatalogFile open(std::shared_ptr<const ByteSource> source);

    // ok leaves the source open for parse(); any other status closes it.
    IVStatus openStatus() const { return _openStatus; }
    // The header's file count when the open succeeded, else 0.
    std::uint32_t fileCount() const { return _fileCount; }
    // The header's format tag whenever the header was read, even when the open failed.
    std::optional<std::uint32_t> formatTag() const { return _format; }
    bool isOpen() const { return _source != nullptr; }

    // Walks the chunks from the first-chunk offset the trailer names to the trailer tag, reporting to
    // the delegate; notOpen when the open failed or the format is neither "025i" nor "030i". A failure
    // ends the walk with its status; what was reported stays reported. `logger` (may be null) gets the
    // lines of items skipped for a limit.
    IVStatus parse(IVParserDelegate& delegate, Logger* logger = nullptr) const;

    // Closes the source; a later parse() gives notOpen.
    void close() { _source.reset(); }

private:
    std::shared_ptr<const ByteSource> _source;
    IVStatus _openStatus = IVStatus::cannotOpen;
    std::uint32_t _fileCount = 0;
    std::optional<std::uint32_t> _format;
};

// The statuses and header of one parse.
struct IVParseResult {
    IVStatus openStatus = IVStatus::cannotOpen;
    IVStatus readStatus = IVStatus::notOpen;
    std::uint32_t fileCount = 0;
    std::uint32_t format = 0;
    bool succeeded() const { return openStatus == IVStatus::ok && readStatus == IVStatus::ok; }
};

// The object interface the catalog reader uses.
class IVParser {
public:
    // A catalog file; nothing is opened until getInfo() or parseWithDelegate(). `logger` (may be null)
    // gets the open, read and close lines of every parse.
    explicit IVParser(std::filesystem::path path, std::shared_ptr<Logger> logger = nullptr);
    // Bytes already read; `name` stands for the path in the log lines.
    IVParser(std::shared_ptr<const ByteSource> source, std::string name,
             std::shared_ptr<Logger> logger = nullptr);

    const std::filesystem::path& path() const { return _path; }

    // Opens the catalog, notes the header and closes it again.
    IVCInfo getInfo() const;

    // Opens the catalog, logs "<path> [open status = N, file count = N]", walks it reporting every field
    // to the delegate, logs "<path> [read status = N]", closes it and logs "<path> [close]". The walk
    // runs even when the open failed, and then ends at once with notOpen.
    IVParseResult parseWithDelegate(IVParserDelegate& delegate) const;

    // The nine field names that may be reported more than once for one UID and are collected into
    // lists: "IPTC_Keyword", "IPTC_Category", "IPTC_Scene", "IPTC_Event", "IPTC_People",
    // "IPTC_SubjectReference", "PATH_KeywordTree", "PATH_SetTree", "UF_Definition" (whole names,
    // case-sensitive).
    static bool isRepeatingField(std::string_view name);

private:
    IVCatalogFile openFile() const;

    std::filesystem::path _path;
    std::shared_ptr<const ByteSource> _source;
    std::shared_ptr<Logger> _logger;
};

// The field name of an IPTC dataset code (256 × record + dataset: 537 is "IPTC_Keyword", 769 to 784
// are "UF_01" to "UF_16") or of an atom code ('ex' and an EXIF tag, 0x0677 and a GPS tag, 0xA9 and
// three letters); "<?>" for any other code.
std::string_view ivFieldNameForCode(std::uint32_t code);

} // namespace quor

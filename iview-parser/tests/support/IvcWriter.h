#pragma once

// A writer of "025i" and "030i" catalog files from a small model, for the parser's tests, its fuzz
// targets, its benchmark and the ivc-gen tool. No real catalog is at hand: the model follows the
// layout the parser reads (README.md of the parser's folder), and the writer says, from the model
// alone, which reports a parser must give for the file and with which statuses it must end. Fault
// knobs damage the file the way copies and hostile files do: a trailer that does not match, a 'CELL'
// chunk one byte too long or short, offsets pointing elsewhere, a cut file, chunks of unknown kinds,
// chunks in another order.
//
// Texts of the model are UTF-8. The writer stores them as the format does (UTF-16 big-endian for
// names, Mac Roman for the INFO block, IPTC records and atoms) and throws std::invalid_argument for a
// text the stored form cannot hold (a letter outside Mac Roman, an encoding name over 31 bytes).

#include "iview-parser/IVParser.h"

#include "core/Base/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quor {

// Statuses in test messages: "3 (short read)".
inline void PrintTo(IVStatus status, std::ostream* out) {
    *out << static_cast<int>(status) << " (" << describe(status) << ")";
}

} // namespace quor

namespace quor::ivc {

// One report of a parser, owned.
struct Report {
    std::uint32_t uid = 0;
    std::string name;
    IVFieldType type = IVFieldType::text;
    std::string text;
    std::int64_t integer = 0;
    IVRationalTriple rationals{};

    static Report from(const IVField& field);
    static Report ofText(std::uint32_t uid, std::string name, std::string text);
    static Report ofInt32(std::uint32_t uid, std::string name, std::int32_t value);
    static Report ofUInt32(std::uint32_t uid, std::string name, std::uint32_t value);
    static Report ofRational(std::uint32_t uid, std::string name, IVRational value);
    static Report ofRationals(std::uint32_t uid, std::string name, IVRationalTriple value);

    bool operator==(const Report&) const = default;
    // "7 PATH_KeywordTree text "/Animals/Dog"", for failure messages.
    std::string describe() const;
};

// Keeps every report.
class Recorder : public IVParserDelegate {
public:
    void parsedElement(const IVField& field) override { reports.push_back(Report::from(field)); }
    std::vector<Report> reports;
};

struct IptcRecord {
    std::uint16_t code = 0;
    // UTF-8 for marker 0x1C (stored as Mac Roman); the bytes as stored for 0x1D.
    std::string text;
    std::uint8_t marker = 0x1C;
};

struct Atom {
    std::uint32_t code = 0;
    Bytes payload;
    // The text a text atom was made from (what a parser must report).
    std::optional<std::string> textValue;
    // Stores a size of 0: the atom walk ends there.
    bool sizeZero = false;

    static Atom int16(std::uint32_t code, std::int16_t value);
    static Atom rational(std::uint32_t code, std::uint32_t numerator, std::uint32_t denominator);
    static Atom rationals(std::uint32_t code, const std::array<std::uint32_t, 6>& values);
    // Mac Roman text right after the header, or after 4 more bytes (maker, model, software).
    static Atom text(std::uint32_t code, const std::string& utf8);
    static Atom textAt12(std::uint32_t code, const std::string& utf8);
};

// Atom codes.
std::uint32_t exifAtomCode(std::uint16_t tag);
std::uint32_t gpsAtomCode(std::uint16_t tag);
std::uint32_t textAtomCode(const char (&letters)[4]);

struct Item {
    std::uint32_t uid = 0;
    std::uint8_t label = 0;  // 0-15
    std::uint8_t rating = 0; // 0-15
    std::uint32_t fileType = 0;
    std::uint32_t fileSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t resolution = 0;
    std::int32_t depth = 0;
    std::uint16_t orientation = 0;
    std::uint32_t creationDate = 0;
    std::uint32_t modificationDate = 0;
    std::int32_t tracks = 0;
    std::uint32_t duration = 0;
    std::int32_t channels = 0;
    std::string colorSpace;   // up to 4 Mac Roman letters
    std::string encoding;     // up to 31
    std::string colorProfile; // up to 63
    std::vector<IptcRecord> iptc;
    // A byte that is no record marker after the records: the walk stops there.
    bool junkAfterIptc = false;
    std::optional<std::string> url;
    std::vector<Atom> atoms;
    // Bytes between the block's end and its IPTC section.
    std::uint32_t gap = 0;

    // Faults: the cell names another item's block, or a position of its own.
    std::optional<std::size_t> infoOf;
    std::optional<std::uint64_t> infoPosition;
    // The IPTC section's displacement stored instead of the gap (the sections stay where the gap puts
    // them).
    std::optional<std::int32_t> displacement;
    // A length byte above the encoding's 31 bytes.
    std::optional<std::uint8_t> encodingLengthByte;
};

struct File {
    std::uint32_t uid = 0;
    std::string name;
    // Stored little-endian after a byte-order mark instead of big-endian without one.
    bool littleEndianWithMark = false;
};

struct Folder {
    // "<root>" or "" for the root.
    std::string name;
    // Stored as the 8-bit name only (bytes as given).
    bool eightBitName = false;
    // Both names stored; the 8-bit one is skipped.
    bool alsoEightBitName = false;
    Bytes extra;
    std::vector<File> files;
    std::vector<Folder> folders;
    // Faults: its entry in its parent's list holds this offset instead; one more entry names the root.
    std::optional<std::uint32_t> offsetOverride;
    bool cycleToRoot = false;
};

struct SetNode {
    std::string name;
    std::vector<std::uint32_t> members;
    std::vector<SetNode> children;
};
// One set tree of the 'CMRS' chunk; a top node named "@KeywordsSet" makes what follows keywords.
struct SetTree {
    std::vector<SetNode> top;
};

enum class Chunk { folders, userFields, sets, cells };

struct ExtraChunk {
    std::uint32_t tag = 0; // a kind the parser skips
    Bytes data;
    // Written before the chunk at this position of the order (after the last when past the end).
    std::size_t before = 0;
};

struct Faults {
    bool trailerMismatch = false;
    // The 'CELL' chunk's length is the file count times the record size plus this (and holds that many
    // bytes).
    int cellLengthDelta = 0;
    std::optional<std::uint64_t> firstChunkOffset;
    // The file cut to this many bytes (its trailer gone).
    std::optional<std::uint64_t> truncateTo;
    std::vector<ExtraChunk> extraChunks;
    // A 'CMRS' entry of another type before the set trees.
    bool otherSetEntry = false;
};

struct Catalog {
    std::uint32_t format = kIVFormat025;
    std::vector<Item> items;
    std::optional<Folder> root;
    std::vector<std::string> userFields;
    std::vector<SetTree> setTrees;
    // The chunks written, in this order; a chunk whose part of the model is empty is left out, except
    // the cells.
    std::vector<Chunk> order{Chunk::folders, Chunk::userFields, Chunk::sets, Chunk::cells};
    Faults faults;
};

// What a parser must give for a written catalog.
struct Expectation {
    IVStatus openStatus = IVStatus::ok;
    IVStatus readStatus = IVStatus::ok;
    std::uint32_t fileCount = 0;
    std::vector<Report> reports;
    // False when a fault leaves the result to chance (a cut file whose last bytes happen to read as a
    // trailer, an offset into the middle of data): then only the statuses' absence of a crash counts.
    bool exact = true;
};

struct Written {
    Bytes bytes;
    Expectation expected;
};

Written write(const Catalog& catalog);

// Choices for a generated model: a seeded sequence, or the bytes of a fuzz input.
class Choices {
public:
    virtual ~Choices() = default;
    // A number in [0, bound); 0 for a bound of 0.
    virtual std::uint64_t below(std::uint64_t bound) = 0;
    bool chance(unsigned percent) { return below(100) < percent; }
};
class SeededChoices : public Choices {
public:
    explicit SeededChoices(std::uint64_t seed) : _state(seed) {}
    std::uint64_t below(std::uint64_t bound) override;

private:
    std::uint64_t _state;
};
class ByteChoices : public Choices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    // Once the bytes are used up every choice is 0.
    std::uint64_t below(std::uint64_t bound) override;

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

// A model of a few items with INFO values, IPTC records, URLs and atoms, a folder tree, user fields
// and set trees (sometimes with "@KeywordsSet"), in the given format; with `faults`, some knobs set.
Catalog generate(Choices& choices, std::uint32_t format, bool faults);

// A catalog of `items` items with about forty fields each, laid out as a catalog written front to
// back: for the benchmark and ivc-gen.
Catalog large(std::size_t items, std::uint32_t format);

// The stored forms.
Bytes utf16BigEndian(const std::string& utf8);
Bytes macRoman(const std::string& utf8);

} // namespace quor::ivc

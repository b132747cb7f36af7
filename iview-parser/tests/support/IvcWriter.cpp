/*
 * Turns an in-memory catalog model into file bytes and, from the same model, works out the reports
 * and statuses a parser should give for them. write lays out the count and format tag, the info
 * blocks, the chunks and a trailer, noting positions in a Layout. Oracle then walks the model with
 * that Layout, without decoding the bytes, so its order and limits must match what the writing
 * functions do. Faults in the model change both sides together; where the outcome cannot be
 * foretold, exact is cleared. generate and large build models, the first from a stream of choices
 * and the second from a fixed pattern.
 */
#include "iview-parser/tests/support/IvcWriter.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

namespace quor::ivc {

// MARK: Reports

Report Report::from(const IVField& field) {
    // Copies a field into a Report that owns its strings, since the variant may hold a string_view
    // or span that points into memory owned elsewhere.
    Report r;
    r.uid = field.uid;
    r.name = std::string(field.name);
    r.type = field.type();
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // The branch is chosen at compile time for each alternative of the variant. Text and
            // raw data both end up in text, a single rational fills slot 0 only, and whatever is
            // left must convert to a 64-bit integer.
            if constexpr (std::is_same_v<T, std::string_view>)
                r.text = std::string(value);
            else if constexpr (std::is_same_v<T, IVRational>)
                r.rationals[0] = value;
            else if constexpr (std::is_same_v<T, IVRationalTriple>)
                r.rationals = value;
            else if constexpr (std::is_same_v<T, std::span<const std::uint8_t>>)
                r.text = std::string(value.begin(), value.end());
            else
                r.integer = static_cast<std::int64_t>(value);
        },
        field.value);
    return r;
}

// Like the other makers below, this sets only the member that belongs to its type and leaves the
// rest at their defaults, as from does, so that a made report and a converted one can agree in
// every member.
Report Report::ofText(std::uint32_t uid, std::string name, std::string text) {
    Report r;
    r.uid = uid;
    r.name = std::move(name);
    r.type = IVFieldType::text;
    r.text = std::move(text);
    return r;
}

Report Report::ofInt32(std::uint32_t uid, std::string name, std::int32_t value) {
    Report r;
    r.uid = uid;
    r.name = std::move(name);
    r.type = IVFieldType::int32;
    r.integer = value;
    return r;
}

// Kept apart from ofInt32 because the type is part of the report: the same bits FF FF FF FF are -1
// there and 4294967295 here.
Report Report::ofUInt32(std::uint32_t uid, std::string name, std::uint32_t value) {
    Report r;
    r.uid = uid;
    r.name = std::move(name);
    r.type = IVFieldType::uint32;
    r.integer = value;
    return r;
}

Report Report::ofRational(std::uint32_t uid, std::string name, IVRational value) {
    Report r;
    r.uid = uid;
    r.name = std::move(name);
    r.type = IVFieldType::rational;
    r.rationals[0] = value;
    return r;
}

Report Report::ofRationals(std::uint32_t uid, std::string name, IVRationalTriple value) {
    Report r;
    r.uid = uid;
    r.name = std::move(name);
    r.type = IVFieldType::threeRationals;
    r.rationals = value;
    return r;
}

// Text and data print alike. The default branch adds the numeric type, so an int32 and a uint32 of
// equal value can still be told apart in a message.
std::string Report::describe() const {
    switch (type) {
    case IVFieldType::text:
    case IVFieldType::data:
        return fmt::format("{} {} text \"{}\"", uid, name, text);
    case IVFieldType::rational:
        return fmt::format("{} {} rational {}/{}", uid, name, rationals[0].numerator,
                           rationals[0].denominator);
    case IVFieldType::threeRationals:
        return fmt::format("{} {} rationals {}/{} {}/{} {}/{}", uid, name, rationals[0].numerator,
                           rationals[0].denominator, rationals[1].numerator, rationals[1].denominator,
                           rationals[2].numerator, rationals[2].denominator);
    default:
        return fmt::format("{} {} type {} {}", uid, name, static_cast<int>(type), integer);
    }
}

// MARK: Stored forms

namespace {

// Lets a unique_ptr close the ICU converter on every way out of macRoman, the throwing one
// included.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Converts UTF-8 to UTF-16 units and throws on malformed input. Lengths are passed explicitly, so
// a NUL inside the text is kept, which the cut function depends on to model it.
std::u16string units(const std::string& utf8) {
    // UTF-8 never has fewer bytes than its UTF-16 form has units: one to three bytes give one unit
    // and four bytes give two. The byte count plus one for a terminator is therefore always enough
    // room.
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        throw std::invalid_argument("not UTF-8: " + utf8);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The text up to its first NUL, as the parser hands on every text.
std::string cut(const std::string& text) {
    // Without a NUL, find returns npos and substr hands back the whole text.
    return text.substr(0, text.find('\0'));
}

// The first `count` letters of a UTF-8 text (Mac Roman stores one letter per byte).
std::string firstLetters(const std::string& text, std::size_t count) {
    // Counts letters by their lead bytes and returns whole sequences. For "aé€" and a count of 2,
    // the position goes 0, 1, 3 and the result is "aé".
    std::size_t at = 0;
    while (at < text.size() && count > 0) {
        const auto lead = static_cast<unsigned char>(text[at]);
        at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        --count;
    }
    // A sequence cut short at the end of the text would push the position past it, hence the
    // minimum.
    return text.substr(0, std::min(at, text.size()));
}

} // namespace

// Writes neither a byte order mark nor a terminator. A letter beyond U+FFFF becomes a surrogate
// pair, so 😀 takes four bytes: D8 3D DE 00.
Bytes utf16BigEndian(const std::string& utf8) {
    Bytes out;
    for (const char16_t unit : units(utf8)) {
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    return out;
}

// Throws for a letter that Mac Roman lacks, so text bound for an info block or an atom must stay
// within that set. File, folder, set and user field names go through utf16BigEndian instead.
Bytes macRoman(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("macintosh", &status));
    // By default ICU replaces a letter it cannot map. The bytes would then silently differ from
    // the text that Oracle expects, so the callback turns this into an error.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const std::u16string text = units(utf8);
    Bytes out(text.size() * 2 + 1);
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), reinterpret_cast<char*>(out.data()),
                                           static_cast<int32_t>(out.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw std::invalid_argument("not Mac Roman: " + utf8);
    // The buffer was made larger than needed; cutting it to the returned length drops the
    // terminator and the spare bytes.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// MARK: Atoms

std::uint32_t exifAtomCode(std::uint16_t tag) {
    // The tag fills the low 16 bits under a fixed upper half, so 0x9003 gives 0x65789003.
    return 0x65780000u | tag;
}
std::uint32_t gpsAtomCode(std::uint16_t tag) {
    return 0x06770000u | tag;
}
std::uint32_t textAtomCode(const char (&letters)[4]) {
    // The array has four elements because a three-letter literal ends in a NUL, which is not used:
    // "mak" gives 0xA96D616B. Going through unsigned char keeps a letter above 0x7F from spreading
    // its sign over the upper bits.
    return 0xA9000000u | (static_cast<std::uint32_t>(static_cast<unsigned char>(letters[0])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(letters[1])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(letters[2]));
}

namespace {

// The put functions append in big-endian order, the order of every number in the file; only a file
// name with a mark is stored the other way round.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put64(Bytes& b, std::uint64_t v) {
    put32(b, static_cast<std::uint32_t>(v >> 32));
    put32(b, static_cast<std::uint32_t>(v));
}
// The set functions overwrite bytes that must already exist, which is why infoArea makes its block
// at full size first.
void set16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// How the parser reads an atom's payload, by code.
enum class Kind { none, int16, rational, threeRationals, text, textAt12 };

// One row ties an atom code to the report name and payload form. Oracle uses it to predict reports
// and randomAtom to pick atoms, so a new row reaches both.
struct KnownAtom {
    std::uint32_t code;
    const char* name;
    Kind kind;
};

const std::vector<KnownAtom>& knownAtoms() {
    static const std::vector<KnownAtom> atoms = {
        {exifAtomCode(0x829A), "EXIF_ShutterSpeed", Kind::rational},
        {exifAtomCode(0x829D), "EXIF_Aperture", Kind::rational},
        {exifAtomCode(0x8822), "EXIF_Program", Kind::int16},
        {exifAtomCode(0x8827), "EXIF_ISOSpeed", Kind::int16},
        {exifAtomCode(0x9003), "EXIF_CaptureDate", Kind::text},
        {exifAtomCode(0x9204), "EXIF_ExposureBias", Kind::rational},
        {exifAtomCode(0x9206), "EXIF_FocusDistance", Kind::rational},
        {exifAtomCode(0x9207), "EXIF_MeteringMode", Kind::int16},
        {exifAtomCode(0x9208), "EXIF_LightSource", Kind::int16},
        {exifAtomCode(0x9209), "EXIF_Flash", Kind::int16},
        {exifAtomCode(0x920A), "EXIF_FocalLength", Kind::rational},
        {exifAtomCode(0xA217), "EXIF_SensingMethod", Kind::int16},
        {exifAtomCode(0xB002), "EXIF_Lens", Kind::text},
        {exifAtomCode(0xB003), "EXIF_FocusMode", Kind::int16},
        {textAtomCode("mak"), "EXIF_Maker", Kind::textAt12},
        {textAtomCode("mod"), "EXIF_Model", Kind::textAt12},
        {textAtomCode("swr"), "EXIF_Software", Kind::textAt12},
        {gpsAtomCode(0x0001), "GPS_LatitudeRef", Kind::text},
        {gpsAtomCode(0x0002), "GPS_Latitude", Kind::threeRationals},
        {gpsAtomCode(0x0003), "GPS_LongitudeRef", Kind::text},
        {gpsAtomCode(0x0004), "GPS_Longitude", Kind::threeRationals},
        {gpsAtomCode(0x0006), "GPS_Altitude", Kind::rational},
    };
    return atoms;
}

// Returns a pointer into the static table, which does not change after it is built, or null for an
// unknown code; Oracle passes over such atoms.
const KnownAtom* knownAtom(std::uint32_t code) {
    for (const KnownAtom& atom : knownAtoms())
        if (atom.code == code)
            return &atom;
    return nullptr;
}

// Reads four bytes from a position the caller must know to be in range. They are widened to
// unsigned first, because shifting a promoted int by 24 could run into its sign bit.
std::int32_t signed32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(b[at]) << 24) |
                                     (static_cast<std::uint32_t>(b[at + 1]) << 16) |
                                     (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3]);
}

} // namespace

Atom Atom::int16(std::uint32_t code, std::int16_t value) {
    Atom atom;
    atom.code = code;
    put16(atom.payload, static_cast<std::uint16_t>(value));
    return atom;
}

// Takes unsigned values, though Oracle reads them back through signed32: a numerator of 0xFFFFFFFE
// is reported as -2.
Atom Atom::rational(std::uint32_t code, std::uint32_t numerator, std::uint32_t denominator) {
    Atom atom;
    atom.code = code;
    put32(atom.payload, numerator);
    put32(atom.payload, denominator);
    return atom;
}

// The six values are three pairs, numerator before denominator: 48, 1, 38, 1, 52, 1 is reported as
// 48/1 38/1 52/1.
Atom Atom::rationals(std::uint32_t code, const std::array<std::uint32_t, 6>& values) {
    Atom atom;
    atom.code = code;
    for (const std::uint32_t v : values)
        put32(atom.payload, v);
    return atom;
}

Atom Atom::text(std::uint32_t code, const std::string& utf8) {
    Atom atom;
    atom.code = code;
    atom.payload = macRoman(utf8);
    // The original UTF-8 is kept beside the payload so that Oracle need not decode Mac Roman.
    atom.textValue = utf8;
    return atom;
}

Atom Atom::textAt12(std::uint32_t code, const std::string& utf8) {
    Atom atom;
    atom.code = code;
    // Four zero bytes come before the text. With the eight bytes of size and code that infoArea
    // writes, the text starts 12 bytes into the atom, and Oracle accordingly starts at payload
    // index 4.
    atom.payload = {0, 0, 0, 0};
    append(atom.payload, macRoman(utf8));
    atom.textValue = utf8;
    return atom;
}

// MARK: Writing

namespace {

constexpr std::size_t kBlock = 1024;

// Filled by write as bytes are laid down and then read by cellChunk and Oracle. chunkStarts,
// chunkIsExtra and chunkKinds are parallel: one entry must go into each for every chunk, or Oracle
// pairs the wrong ones.
struct Layout {
    // Indexed like the catalog's items; a position is the file offset of that item's block,
    // including items whose cell record points elsewhere.
    std::vector<std::uint64_t> blockPositions;
    std::vector<std::uint64_t> chunkStarts; // in written order, extras included
    std::vector<bool> chunkIsExtra;
    std::vector<Chunk> chunkKinds;
    std::uint64_t firstChunk = 0;
    std::uint64_t trailer = 0;
    // File offset just past the folder chunk's tag and length. Offsets inside the tree count from
    // here.
    std::uint64_t folderDataStart = 0;
    // Length as written, with any cellLengthDelta applied, so that Oracle can compare it with the
    // length the item count calls for.
    std::uint64_t cellDataLength = 0;
};

// Appends one item's block of kBlock bytes, then its gap, IPTC records, URL and atoms. The section
// lengths sit in the last bytes of the block, so the sections are built before the block is
// appended.
void infoArea(const Item& item, Bytes& out) {
    Bytes block(kBlock, 0);
    set32(block, 332, item.fileType);
    set32(block, 352, item.fileSize);
    set32(block, 356, static_cast<std::uint32_t>(item.width));
    set32(block, 360, static_cast<std::uint32_t>(item.height));
    set32(block, 364, static_cast<std::uint32_t>(item.resolution));
    set32(block, 372, static_cast<std::uint32_t>(item.depth));
    set16(block, 830, item.orientation);
    set32(block, 836, item.creationDate);
    set32(block, 840, item.modificationDate);
    set32(block, 852, static_cast<std::uint32_t>(item.tracks));
    set32(block, 856, item.duration);
    set32(block, 860, static_cast<std::uint32_t>(item.channels));
    const Bytes space = macRoman(item.colorSpace);
    // Throws rather than let a longer name overwrite the bytes after it; a shorter one keeps the
    // zeros of the block as padding.
    if (space.size() > 4)
        throw std::invalid_argument("a colour space has four letters");
    std::copy(space.begin(), space.end(), block.begin() + 920);
    const Bytes encoding = macRoman(item.encoding);
    // The length byte is at 928 and the name at 929, so 31 bytes end at 959, just before the
    // profile's length byte at 960.
    if (encoding.size() > 31)
        throw std::invalid_argument("an encoding name has at most 31 bytes");
    // The override lets the stored length disagree with the name that follows; Oracle works out
    // what a reader then sees.
    block[928] =
        item.encodingLengthByte ? *item.encodingLengthByte : static_cast<std::uint8_t>(encoding.size());
    std::copy(encoding.begin(), encoding.end(), block.begin() + 929);
    // The profile's 63 bytes would run into the section fields at 1004: 43 bytes fit before them.
    const Bytes profile = macRoman(item.colorProfile);
    if (profile.size() > 43)
        throw std::invalid_argument("a colour profile name has at most 43 bytes here");
    block[960] = static_cast<std::uint8_t>(profile.size());
    std::copy(profile.begin(), profile.end(), block.begin() + 961);

    Bytes iptc;
    for (const IptcRecord& record : item.iptc) {
        // Only records marked 0x1C are converted to Mac Roman. Others store the text's bytes
        // unchanged, so that text should be ASCII for the report to match.
        const Bytes text =
            record.marker == 0x1C ? macRoman(record.text) : Bytes(record.text.begin(), record.text.end());
        // A record is marker, 16-bit code, 16-bit length and text: "Bob" under code 634 becomes 1C
        // 02 7A 00 03 42 6F 62.
        iptc.push_back(record.marker);
        put16(iptc, record.code);
        put16(iptc, static_cast<std::uint16_t>(text.size()));
        append(iptc, text);
    }
    // The two extra bytes count towards the section's length but are too few for a record's
    // five-byte header. A reader must stop there without a report, as Oracle adds none for them.
    if (item.junkAfterIptc && !iptc.empty()) {
        iptc.push_back(0);
        iptc.push_back(0x1C);
    }
    Bytes url;
    if (item.url) {
        url = macRoman(*item.url);
        // The terminator is part of the section's length. An empty URL thus takes one byte and
        // differs from no URL at all, whose length is 0.
        url.push_back(0);
    }
    Bytes atoms;
    for (const Atom& atom : item.atoms) {
        // The size covers the eight header bytes as well, so an int16 atom says 10. With sizeZero
        // only the number changes; the payload and later atoms are still written, though Oracle
        // expects none of them to be reported.
        put32(atoms, atom.sizeZero ? 0 : static_cast<std::uint32_t>(8 + atom.payload.size()));
        put32(atoms, atom.code);
        append(atoms, atom.payload);
    }
    set32(block, 1008, static_cast<std::uint32_t>(atoms.size()));
    // The distance from the end of the block to the IPTC section. It normally equals the gap; a
    // displacement sends the reader elsewhere while the sections stay where the gap puts them.
    set32(block, 1012, item.displacement ? static_cast<std::uint32_t>(*item.displacement) : item.gap);
    set32(block, 1016, static_cast<std::uint32_t>(iptc.size()));
    set32(block, 1020, static_cast<std::uint32_t>(url.size()));
    append(out, block);
    out.insert(out.end(), item.gap, 0);
    append(out, iptc);
    append(out, url);
    append(out, atoms);
}

// The folder tree: each node's offset in the chunk, pre-order.
Bytes nameBytes(const File& file) {
    if (!file.littleEndianWithMark)
        return utf16BigEndian(file.name);
    // The mark FF FE comes first and the units follow low byte first, so "a" is FF FE 61 00. The
    // stored name length includes the mark.
    Bytes out{0xFF, 0xFE};
    for (const char16_t unit : units(file.name)) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

// Must equal the number of bytes emitNode writes for the node itself, or every later offset is
// off. The 40 is the tag, six 32-bit fields and 12 zeros; each file adds a uid and a length, each
// child an offset. A folder "ab" with one file "x" takes 40 + 4 + 8 + 2 = 54 bytes.
std::size_t nodeSize(const Folder& f) {
    std::size_t size =
        40 + f.extra.size() + 8 * f.files.size() + 4 * (f.folders.size() + (f.cycleToRoot ? 1 : 0));
    if (f.eightBitName)
        size += f.name.size();
    else
        size += utf16BigEndian(f.name).size() + (f.alsoEightBitName ? f.name.size() : 0);
    for (const File& file : f.files)
        size += nameBytes(file).size();
    return size;
}

// Places nodes parent first, then each child's whole subtree, the same order in which emitNode
// writes them. A separate pass is needed because a node lists its children's offsets before those
// children are written. The map is keyed by address, so the tree must not be copied or altered
// until emitNode is done.
void assignOffsets(const Folder& f, std::uint32_t& next, std::map<const Folder*, std::uint32_t>& offsets) {
    offsets[&f] = next;
    next += static_cast<std::uint32_t>(nodeSize(f));
    for (const Folder& child : f.folders)
        assignOffsets(child, next, offsets);
}

void emitNode(const Folder& f, const std::map<const Folder*, std::uint32_t>& offsets, Bytes& out) {
    const Bytes name16 = f.eightBitName ? Bytes{} : utf16BigEndian(f.name);
    const Bytes name8 = f.eightBitName || f.alsoEightBitName ? Bytes(f.name.begin(), f.name.end()) : Bytes{};
    out.insert(out.end(), {'f', 'l', 'd', 'r'});
    put32(out, 0);
    // Name lengths are in bytes, not in UTF-16 units. The counts and lengths must come in the same
    // order as the data below them.
    put32(out, static_cast<std::uint32_t>(name16.size()));
    put32(out, static_cast<std::uint32_t>(name8.size()));
    put32(out, static_cast<std::uint32_t>(f.extra.size()));
    put32(out, static_cast<std::uint32_t>(f.files.size()));
    put32(out, static_cast<std::uint32_t>(f.folders.size() + (f.cycleToRoot ? 1 : 0)));
    out.insert(out.end(), 12, 0);
    append(out, name16);
    append(out, name8);
    append(out, f.extra);
    for (const File& file : f.files)
        put32(out, file.uid);
    for (const File& file : f.files)
        put32(out, static_cast<std::uint32_t>(nameBytes(file).size()));
    for (const File& file : f.files)
        append(out, nameBytes(file));
    // An override replaces only the offset in the list. The child's node is still written at its
    // assigned place, so the offsets of the other nodes hold.
    for (const Folder& child : f.folders)
        put32(out, child.offsetOverride ? *child.offsetOverride : offsets.at(&child));
    // The root is placed first, at offset 0, so a zero entry leads back to it. It goes last in the
    // child list, a place Oracle::folder relies on for the final status.
    if (f.cycleToRoot)
        put32(out, 0);
    for (const Folder& child : f.folders)
        emitNode(child, offsets, out);
}

Bytes folderChunk(const Folder& root) {
    std::map<const Folder*, std::uint32_t> offsets;
    std::uint32_t next = 0;
    assignOffsets(root, next, offsets);
    Bytes out;
    emitNode(root, offsets, out);
    return out;
}

// An item is the byte 2, a 32-bit zero, the payload's length and the payload. User fields and set
// nodes both use it.
void treeItem(Bytes& out, const Bytes& payload) {
    out.push_back(2);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(payload.size()));
    append(out, payload);
}

Bytes userFieldChunk(const std::vector<std::string>& fields) {
    // An empty field still writes an item, with length 0, though Oracle expects no report from it.
    Bytes out{1};
    for (const std::string& field : fields)
        treeItem(out, utf16BigEndian(field));
    return out;
}

// After a node's item, its children are enclosed between the bytes 1 and 3, and a 4 closes the
// node. A node A with one child B reads: 2 A, 1, 2 B, 4, 3, 4. A node without children has no 1
// and 3.
void setLevel(Bytes& out, const std::vector<SetNode>& nodes) {
    for (const SetNode& node : nodes) {
        // The payload begins with 36 zero bytes; the member count, the members, the name's byte
        // length and the name are appended after them.
        Bytes payload(36, 0);
        put32(payload, static_cast<std::uint32_t>(node.members.size()));
        for (const std::uint32_t member : node.members)
            put32(payload, member);
        const Bytes name = utf16BigEndian(node.name);
        put32(payload, static_cast<std::uint32_t>(name.size()));
        append(payload, name);
        treeItem(out, payload);
        if (!node.children.empty()) {
            out.push_back(1);
            setLevel(out, node.children);
            out.push_back(3);
        }
        out.push_back(4);
    }
}

Bytes setChunk(const std::vector<SetTree>& trees, bool otherEntry) {
    Bytes out{0};
    // An entry that holds no tree. It puts no report into Oracle's list, so a reader has to step
    // over it by its length of 3 to reach the trees.
    if (otherEntry) {
        put32(out, 7);
        put16(out, 0);
        put32(out, 3);
        out.insert(out.end(), {1, 2, 3});
    }
    // Each tree becomes an entry of its own with the same header of code, 16-bit zero and length;
    // its payload opens with the byte 1 before the top level.
    for (const SetTree& tree : trees) {
        Bytes payload{1};
        setLevel(payload, tree.top);
        put32(out, 162);
        put16(out, 0);
        put32(out, static_cast<std::uint32_t>(payload.size()));
        append(out, payload);
    }
    return out;
}

// Writes one record per item: block position, uid, a byte for rating and label, and three zeros.
// The position takes 4 bytes in format 025 and 8 in 030, which makes records of 12 and 16 bytes,
// the sizes Oracle::cells multiplies by.
Bytes cellChunk(const Catalog& catalog, const Layout& layout) {
    const bool wide = catalog.format == kIVFormat030;
    Bytes out;
    for (std::size_t i = 0; i < catalog.items.size(); ++i) {
        const Item& item = catalog.items[i];
        // infoOf makes two items share a block and must be a valid item index. An explicit
        // infoPosition, applied next, wins over it; Oracle::cells tests the two in the same order.
        std::uint64_t block = layout.blockPositions[item.infoOf ? *item.infoOf : i];
        if (item.infoPosition)
            block = *item.infoPosition;
        if (wide)
            put64(out, block);
        else
            put32(out, static_cast<std::uint32_t>(block));
        put32(out, item.uid);
        // Rating in the high four bits, label in the low four: rating 5 and label 3 give 0x53.
        // Higher bits of either are lost, so Oracle masks both too.
        out.push_back(static_cast<std::uint8_t>((item.rating << 4) | (item.label & 0x0F)));
        out.insert(out.end(), 3, 0);
    }
    // Adds zeros at the end or cuts bytes off it. The minimum keeps the size from wrapping below
    // zero when a catalog has no items.
    if (catalog.faults.cellLengthDelta > 0)
        out.insert(out.end(), static_cast<std::size_t>(catalog.faults.cellLengthDelta), 0);
    else if (catalog.faults.cellLengthDelta < 0)
        out.resize(out.size() - std::min<std::size_t>(out.size(), -catalog.faults.cellLengthDelta));
    return out;
}

// Decides which chunks are written at all. The set chunk also exists when only the odd entry is
// asked for, and the cell chunk exists even with no items.
bool present(const Catalog& catalog, Chunk chunk) {
    switch (chunk) {
    case Chunk::folders:
        return catalog.root.has_value();
    case Chunk::userFields:
        return !catalog.userFields.empty();
    case Chunk::sets:
        return !catalog.setTrees.empty() || catalog.faults.otherSetEntry;
    case Chunk::cells:
        return true;
    }
    return false;
}

// MARK: The expected reports

class Oracle {
public:
    // Keeps references, so the catalog and layout must outlive it. The size is that of the final
    // bytes, after any cut, because the short-read checks are made against it.
    Oracle(const Catalog& catalog, const Layout& layout, std::uint64_t size)
        : _catalog(catalog), _layout(layout), _size(size) {}

    // Follows the chunks in written order, as report order depends on it. It stops at the first
    // bad status or once the outcome is unknown, leaving the reports gathered so far.
    Expectation run() {
        Expectation e;
        e.fileCount = static_cast<std::uint32_t>(_catalog.items.size());
        std::size_t first = 0;
        // A changed first-chunk offset may hit a chunk's start, and reading goes on from there, or
        // the trailer, which means no chunks. In format 030 an offset too big for a signed 64-bit
        // seek fails as a seek. One with fewer than four bytes left is a short read, as with
        // 0xFFFFFF00 in a small file. Elsewhere the bytes would be read as chunks by chance, so
        // nothing exact is foretold.
        if (const auto offset = _catalog.faults.firstChunkOffset) {
            const auto found = std::find(_layout.chunkStarts.begin(), _layout.chunkStarts.end(), *offset);
            if (found != _layout.chunkStarts.end()) {
                first = static_cast<std::size_t>(found - _layout.chunkStarts.begin());
            } else if (*offset == _layout.trailer) {
                first = _layout.chunkStarts.size();
            } else if (_catalog.format == kIVFormat030 &&
                       *offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                e.readStatus = IVStatus::seekFailed;
                return e;
            } else if (*offset + 4 > _size) {
                e.readStatus = IVStatus::shortRead;
                return e;
            } else {
                e.exact = false;
                return e;
            }
        }
        for (std::size_t c = first; c < _layout.chunkStarts.size(); ++c) {
            // Extra chunks add no report. This test must come before the switch, since their entry
            // in chunkKinds is only a filler.
            if (_layout.chunkIsExtra[c])
                continue;
            IVStatus status = IVStatus::ok;
            switch (_layout.chunkKinds[c]) {
            case Chunk::folders:
                status = folder(*_catalog.root, "", e);
                break;
            case Chunk::userFields:
                for (const std::string& field : _catalog.userFields)
                    if (!field.empty())
                        e.reports.push_back(Report::ofText(0, "UF_Definition", cut(field)));
                break;
            case Chunk::sets:
                for (const SetTree& tree : _catalog.setTrees) {
                    // The keyword state belongs to one tree and must not carry over into the next.
                    _keywords = false;
                    setLevel(tree.top, "", true, e);
                }
                break;
            case Chunk::cells:
                status = cells(e);
                break;
            }
            // A cleared exact also ends the walk, with status ok, because nothing after an
            // unpredictable place can be known.
            if (status != IVStatus::ok || !e.exact) {
                e.readStatus = status;
                return e;
            }
        }
        e.readStatus = IVStatus::ok;
        return e;
    }

private:
    // Reports a folder's files before its subfolders, whatever their place in the chunk.
    IVStatus folder(const Folder& f, const std::string& parent, Expectation& e) {
        const std::string name = cut(f.name);
        // An empty name or "<root>" resets the path at any depth, not only at the top. A folder
        // "Trip" below it therefore gives "/Trip", and a file directly in it "/name".
        const std::string path = name.empty() || name == "<root>" ? std::string() : parent + "/" + name;
        for (const File& file : f.files)
            e.reports.push_back(Report::ofText(file.uid, "PATH_FileTree", path + "/" + cut(file.name)));
        IVStatus status = IVStatus::ok;
        // A child that cannot be read does not stop its siblings. Each child overwrites the
        // status, so the last one decides: a short read in the first of two is forgotten when the
        // second succeeds.
        for (const Folder& child : f.folders) {
            if (child.offsetOverride) {
                // The offset counts from the start of the folder data, and at least eight bytes
                // must be there. If they are, the content read is arbitrary and the prediction is
                // given up.
                if (_layout.folderDataStart + *child.offsetOverride + 8 > _size) {
                    status = IVStatus::shortRead;
                } else {
                    e.exact = false;
                    return IVStatus::ok;
                }
            } else {
                status = folder(child, path, e);
                if (!e.exact)
                    return status;
            }
        }
        // The link back to the root is the last child written. It brings no reports and counts as
        // success, hiding even a short read before it.
        if (f.cycleToRoot)
            status = IVStatus::ok;
        return status;
    }

    // Reports members before children, depth first, and switches a tree from sets to keywords on
    // the way.
    void setLevel(const std::vector<SetNode>& nodes, const std::string& parent, bool top, Expectation& e) {
        for (const SetNode& node : nodes) {
            const std::string name = cut(node.name);
            const std::string path = parent + "/" + name;
            for (const std::uint32_t member : node.members)
                e.reports.push_back(
                    Report::ofText(member, _keywords ? "PATH_KeywordTree" : "PATH_SetTree", path));
            std::string below = path;
            // The node's own members were reported above, still as PATH_SetTree. From here on
            // everything in the tree is a keyword, later siblings included, and the node's name is
            // left out of its children's paths: a child "dawn" becomes "/dawn". Below the top
            // level the name has no such effect.
            if (top && name == "@KeywordsSet") {
                _keywords = true;
                below = parent;
            }
            setLevel(node.children, below, false, e);
        }
    }

    IVStatus cells(Expectation& e) {
        const std::uint64_t record = _catalog.format == kIVFormat025 ? 12 : 16;
        // A wrong chunk length is found before any record is read, so no item gives a report, not
        // even a label or rating.
        if (_layout.cellDataLength != _catalog.items.size() * record)
            return IVStatus::cellLengthMismatch;
        for (const Item& item : _catalog.items) {
            // Zero means unset and is not reported. Label and rating come from the cell record, so
            // they are expected even when the item's block turns out to be unreadable.
            if (item.label & 0x0F)
                e.reports.push_back(Report::ofInt32(item.uid, "INFO_Label", item.label & 0x0F));
            if (item.rating & 0x0F)
                e.reports.push_back(Report::ofInt32(item.uid, "INFO_Rating", item.rating & 0x0F));
            if (item.infoPosition) {
                // Format 025 stores only four bytes of the position, so the comparison has to use
                // what was written.
                const std::uint64_t at = _catalog.format == kIVFormat025
                                             ? static_cast<std::uint32_t>(*item.infoPosition)
                                             : *item.infoPosition;
                if (at > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return IVStatus::seekFailed;
                // A whole block must fit: at 0xFFFFFF00 in a small file the result is a short
                // read. A position that does fit would show arbitrary bytes, so the prediction
                // ends there.
                if (at + kBlock > _size)
                    return IVStatus::shortRead;
                e.exact = false;
                return IVStatus::ok;
            }
            // The index comes from the address, which works only while item is a reference into
            // the catalog's vector; a copy in the loop would break it.
            const std::size_t index = static_cast<std::size_t>(&item - _catalog.items.data());
            // Reports carry this item's uid but the other item's data. The sharing is followed one
            // step only, as in cellChunk: an infoOf on the item shown has no effect.
            const std::size_t shown = item.infoOf ? *item.infoOf : index;
            if (!block(item.uid, _catalog.items[shown], _layout.blockPositions[shown], e))
                return e.exact ? IVStatus::seekFailed : IVStatus::ok;
        }
        return IVStatus::ok;
    }

    // False when the block's sections cannot be read: a displacement before the start of the file
    // (or, inexact, into the middle of data).
    bool block(std::uint32_t uid, const Item& item, std::uint64_t position, Expectation& e) {
        // The sequence of these calls is part of the expectation. It does not follow the byte
        // positions that infoArea uses.
        auto& r = e.reports;
        r.push_back(Report::ofUInt32(uid, "INFO_FileSize", item.fileSize));
        r.push_back(Report::ofInt32(uid, "INFO_Width", item.width));
        r.push_back(Report::ofInt32(uid, "INFO_Height", item.height));
        r.push_back(Report::ofUInt32(uid, "INFO_Orientation", item.orientation));
        r.push_back(Report::ofInt32(uid, "INFO_Resolution", item.resolution));
        r.push_back(Report::ofInt32(uid, "INFO_Depth", item.depth));
        r.push_back(Report::ofUInt32(uid, "INFO_Duration", item.duration));
        if (!item.colorProfile.empty())
            r.push_back(Report::ofText(uid, "INFO_ColorProfile", cut(item.colorProfile)));
        // An overriding length byte is limited to the 31 bytes of the field: 200 counts as 31.
        // With 2 and "JPEG" the report is "JP"; with 10 it is "JPEG", as the rest is zeros. A byte
        // of 0 gives no report, whereas a nonzero byte over an empty name gives one with empty
        // text.
        const std::size_t encodingLength = item.encodingLengthByte
                                               ? std::min<std::size_t>(*item.encodingLengthByte, 31)
                                               : macRoman(item.encoding).size();
        if (item.encodingLengthByte ? *item.encodingLengthByte != 0 : !item.encoding.empty())
            r.push_back(
                Report::ofText(uid, "INFO_Encoding", cut(firstLetters(item.encoding, encodingLength))));
        r.push_back(Report::ofUInt32(uid, "INFO_FileType", item.fileType));
        r.push_back(Report::ofUInt32(uid, "INFO_CreationDate", item.creationDate));
        r.push_back(Report::ofUInt32(uid, "INFO_ModificationDate", item.modificationDate));
        if (!cut(item.colorSpace).empty())
            r.push_back(Report::ofText(uid, "INFO_ColorSpace", cut(item.colorSpace)));
        r.push_back(Report::ofInt32(uid, "INFO_Tracks", item.tracks));
        r.push_back(Report::ofInt32(uid, "INFO_Channels", item.channels));

        // A displacement equal to the gap is the ordinary case and goes on below.
        if (item.displacement && *item.displacement != static_cast<std::int32_t>(item.gap)) {
            // Sections start after the 1024 bytes of the block plus the displacement. The first
            // block lies at 8, so -2000 leads to -968. With IPTC records to read, that returns
            // false with exact still set, and cells turns it into seekFailed.
            const std::int64_t iptc = static_cast<std::int64_t>(position) + 1024 + *item.displacement;
            const bool anySection = !item.iptc.empty() || item.url || !item.atoms.empty();
            if (!item.iptc.empty() && iptc < 0)
                return false;
            if (anySection)
                e.exact = false;
            // Without any section there is nothing to read at the wrong place, so the block still
            // counts as read in full.
            return !anySection;
        }

        for (const IptcRecord& record : item.iptc)
            if (!record.text.empty())
                r.push_back(
                    Report::ofText(uid, std::string(ivFieldNameForCode(record.code)), cut(record.text)));

        for (const Atom& atom : item.atoms) {
            // A size of zero leaves no way to find the next atom, so the list ends here. The URL
            // below is still expected.
            if (atom.sizeZero)
                break;
            const KnownAtom* known = knownAtom(atom.code);
            if (!known)
                continue;
            const Bytes& p = atom.payload;
            switch (known->kind) {
            case Kind::none:
                break;
            case Kind::int16:
                // The two bytes are joined and then read as signed: FF FE gives -2. An atom of
                // this kind needs at least two payload bytes; a rational needs 8 and three of them
                // need 24.
                r.push_back(Report::ofInt32(uid, known->name, static_cast<std::int16_t>((p[0] << 8) | p[1])));
                break;
            case Kind::rational:
                r.push_back(Report::ofRational(uid, known->name, {signed32(p, 0), signed32(p, 4)}));
                break;
            case Kind::threeRationals:
                r.push_back(Report::ofRationals(uid, known->name,
                                                {IVRational{signed32(p, 0), signed32(p, 4)},
                                                 IVRational{signed32(p, 8), signed32(p, 12)},
                                                 IVRational{signed32(p, 16), signed32(p, 20)}}));
                break;
            case Kind::text:
                r.push_back(Report::ofText(uid, known->name, atomText(atom, 0)));
                break;
            case Kind::textAt12:
                r.push_back(Report::ofText(uid, known->name, atomText(atom, 4)));
                break;
            }
        }

        // The URL is reported after the atoms although infoArea writes it before them, and at most
        // 1024 letters of it are kept.
        if (item.url)
            r.push_back(Report::ofText(uid, "INFO_URLSource", cut(firstLetters(*item.url, 1024))));
        return true;
    }

    // The text an atom was made from; a payload written by hand holds ASCII.
    static std::string atomText(const Atom& atom, std::size_t from) {
        if (atom.textValue)
            return cut(*atom.textValue);
        std::string text;
        for (std::size_t i = from; i < atom.payload.size() && atom.payload[i] != 0; ++i) {
            // Bytes from 0x80 up would need Mac Roman decoding, which is not done here. Throwing
            // keeps a test from comparing against a wrong text.
            if (atom.payload[i] >= 0x80)
                throw std::invalid_argument("an atom's text written by hand is ASCII");
            text += static_cast<char>(atom.payload[i]);
        }
        return text;
    }

    const Catalog& _catalog;
    const Layout& _layout;
    std::uint64_t _size;
    bool _keywords = false;
};

// Judges the final bytes alone: the tag at bytes 4 to 7 must be repeated at the start of the
// trailer. That is 8 bytes from the end in format 025, tag plus 4-byte offset, and 12 in the
// other, where the offset has 8.
IVStatus openStatusOf(const Bytes& bytes) {
    if (bytes.size() < 8)
        return IVStatus::shortRead;
    const bool is025 = std::equal(bytes.begin() + 4, bytes.begin() + 8, "025i");
    const std::size_t back = is025 ? 8 : 12;
    // Can only be true for the 12-byte trailer: a file of 8 to 11 bytes is long enough for its
    // header but not for stepping back to the trailer.
    if (bytes.size() < back)
        return IVStatus::seekFailed;
    return std::equal(bytes.begin() + 4, bytes.begin() + 8, bytes.end() - static_cast<std::ptrdiff_t>(back))
               ? IVStatus::ok
               : IVStatus::trailerMismatch;
}

} // namespace

// Blocks are written before chunks because cell records need their positions, and the trailer
// comes last because it holds the offset of the first chunk. Throws invalid_argument when the
// model holds something that cannot be stored.
Written write(const Catalog& catalog) {
    Written written;
    Bytes& out = written.bytes;
    Layout layout;
    put32(out, static_cast<std::uint32_t>(catalog.items.size()));
    put32(out, catalog.format);
    for (const Item& item : catalog.items) {
        // The position has to be taken before infoArea makes the output grow.
        layout.blockPositions.push_back(out.size());
        infoArea(item, out);
    }

    // Chunks with nothing to say are dropped first, so that an extra chunk's place counts only
    // chunks that are really written.
    std::vector<Chunk> order;
    for (const Chunk chunk : catalog.order)
        if (present(catalog, chunk))
            order.push_back(chunk);
    layout.firstChunk = out.size();
    const auto writeExtras = [&](std::size_t position) {
        for (const ExtraChunk& extra : catalog.faults.extraChunks) {
            // A place beyond the last chunk means the end: with two chunks written, a value of 4
            // is treated as 2 and is served by the call after the loop.
            if (std::min(extra.before, order.size()) != position)
                continue;
            // Tags with a meaning are refused, because Oracle predicts nothing from extra chunks
            // and would be wrong about one that is parsed.
            if (extra.tag == catalog.format || extra.tag == ivTag("FSM!") || extra.tag == ivTag("USF3") ||
                extra.tag == ivTag("CELL") || extra.tag == ivTag("CMRS"))
                throw std::invalid_argument("an extra chunk is of a kind the parser skips");
            layout.chunkStarts.push_back(out.size());
            layout.chunkIsExtra.push_back(true);
            layout.chunkKinds.push_back(Chunk::cells);
            put32(out, extra.tag);
            put32(out, static_cast<std::uint32_t>(extra.data.size()));
            append(out, extra.data);
        }
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        writeExtras(i);
        Bytes data;
        std::uint32_t tag = 0;
        switch (order[i]) {
        case Chunk::folders:
            tag = ivTag("FSM!");
            data = folderChunk(*catalog.root);
            // The chunk's tag and length are not written yet, hence the 8 bytes added to the
            // current size.
            layout.folderDataStart = out.size() + 8;
            break;
        case Chunk::userFields:
            tag = ivTag("USF3");
            data = userFieldChunk(catalog.userFields);
            break;
        case Chunk::sets:
            tag = ivTag("CMRS");
            data = setChunk(catalog.setTrees, catalog.faults.otherSetEntry);
            break;
        case Chunk::cells:
            tag = ivTag("CELL");
            data = cellChunk(catalog, layout);
            layout.cellDataLength = data.size();
            break;
        }
        layout.chunkStarts.push_back(out.size());
        layout.chunkIsExtra.push_back(false);
        layout.chunkKinds.push_back(order[i]);
        put32(out, tag);
        put32(out, static_cast<std::uint32_t>(data.size()));
        append(out, data);
    }
    writeExtras(order.size());

    layout.trailer = out.size();
    put32(out, catalog.faults.trailerMismatch ? ivTag("XXXX") : catalog.format);
    // Without a fault this is the end of the last block, where an extra chunk may stand before the
    // first regular one.
    const std::uint64_t first = catalog.faults.firstChunkOffset.value_or(layout.firstChunk);
    if (catalog.format == kIVFormat025)
        put32(out, static_cast<std::uint32_t>(first));
    else
        put64(out, first);

    Expectation& e = written.expected;
    // A cut can only shorten: a limit at or above the file's size leaves it whole.
    if (catalog.faults.truncateTo && *catalog.faults.truncateTo < out.size())
        out.resize(static_cast<std::size_t>(*catalog.faults.truncateTo));
    e.openStatus = openStatusOf(out);
    // A file that cannot be opened yields no reports and a count of 0. A damaged file may still
    // pass openStatusOf, when the bytes that land in the trailer's place happen to match; the
    // result is then marked inexact instead of foretold.
    if (catalog.faults.trailerMismatch || e.openStatus != IVStatus::ok ||
        (catalog.faults.truncateTo && *catalog.faults.truncateTo < layout.trailer + 8)) {
        if (e.openStatus == IVStatus::ok)
            e.exact = false;
        e.readStatus = IVStatus::notOpen;
        e.fileCount = 0;
        return written;
    }
    e = Oracle(catalog, layout, out.size()).run();
    return written;
}

// MARK: Generated models

std::uint64_t SeededChoices::below(std::uint64_t bound) {
    // A bound of 0 leaves the state alone; any other call moves it on by one fixed step and mixes
    // it. The same seed and the same order of calls thus give the same catalog again.
    if (bound == 0)
        return 0;
    _state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = _state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) % bound;
}

// Takes only as many bytes as the bound needs: one up to 256, two for 257, four for 2^32, none for
// 0 or 1. A byte 0x1F with bound 12 gives 31 % 12 = 7. When the input runs out each answer is 0,
// so counts drawn from then on are zero and generation comes to an end.
std::uint64_t ByteChoices::below(std::uint64_t bound) {
    if (bound <= 1)
        return 0;
    std::uint64_t value = 0;
    for (std::uint64_t range = 1; range < bound && _at < _size; range <<= 8)
        value = (value << 8) | _data[_at++];
    return value % bound;
}

namespace {

// Every letter here must exist in Mac Roman, because word fills block fields and atoms, where
// macRoman throws on others.
const std::vector<std::string>& letters() {
    static const std::vector<std::string> list = {"a", "b", "c", "x", "Z", "0", "7", " ", "-", "_", ".",
                                                  "é", "ü", "ñ", "©", "°", "µ", "ß", "å", "Ø", "™", "€"};
    return list;
}

// The limit is in letters, not UTF-8 bytes. As Mac Roman takes one byte per letter, it is also the
// limit on stored bytes. The result may be empty.
std::string word(Choices& c, std::size_t longest) {
    std::string text;
    const std::size_t length = c.below(longest + 1);
    for (std::size_t i = 0; i < length; ++i)
        text += letters()[c.below(letters().size())];
    return text;
}

// Names may hold letters beyond Mac Roman: they are stored as UTF-16.
std::string name(Choices& c) {
    static const std::vector<std::string> extra = {"写", "真", "😀", "Ω", "ж"};
    std::string text = word(c, 6);
    if (c.chance(25))
        text += extra[c.below(extra.size())];
    return text.empty() ? "n" : text;
}

const std::vector<std::uint16_t>& iptcCodes() {
    static const std::vector<std::uint16_t> codes = {517, 519, 524, 527, 532, 534, 537, 550, 552, 567, 592,
                                                     597, 602, 604, 607, 613, 615, 617, 622, 627, 628, 630,
                                                     632, 634, 720, 727, 736, 737, 738, 739, 769, 784, 999};
    return codes;
}

Atom randomAtom(Choices& c) {
    const auto& known = knownAtoms();
    if (c.chance(10))
        return Atom::text(textAtomCode("fmt"), word(c, 5)); // no field of its own: skipped
    if (c.chance(5))
        return Atom::rational(exifAtomCode(0x1234), 1, 2); // unknown: skipped
    const KnownAtom& atom = known[c.below(known.size())];
    switch (atom.kind) {
    case Kind::int16:
        // The full 16-bit range is drawn, so about half the values read back as negative.
        return Atom::int16(atom.code, static_cast<std::int16_t>(c.below(65536)));
    // Numerators are even and reach 0xFFFFFFFE; from 0x80000000 up they are reported as negative.
    // The denominator can be 0, which is passed on as it stands, since nothing here divides.
    case Kind::rational:
        return Atom::rational(atom.code, static_cast<std::uint32_t>(c.below(1u << 31) * 2),
                              static_cast<std::uint32_t>(c.below(1000)));
    case Kind::threeRationals: {
        std::array<std::uint32_t, 6> values{};
        for (auto& v : values)
            v = static_cast<std::uint32_t>(c.below(100));
        return Atom::rationals(atom.code, values);
    }
    case Kind::text:
        return Atom::text(atom.code, word(c, 20));
    case Kind::textAt12:
        return Atom::textAt12(atom.code, word(c, 20));
    case Kind::none:
        break;
    }
    return Atom::int16(atom.code, 0);
}

// The order of the draws matters: adding or moving one changes whatever a given seed or input
// produces after it.
Item randomItem(Choices& c, std::uint32_t uid) {
    Item item;
    item.uid = uid;
    item.label = static_cast<std::uint8_t>(c.below(16));
    item.rating = static_cast<std::uint8_t>(c.chance(50) ? c.below(6) : c.below(16));
    item.fileType = static_cast<std::uint32_t>(c.below(1ull << 32));
    item.fileSize = static_cast<std::uint32_t>(c.below(1ull << 32));
    item.width = static_cast<std::int32_t>(c.below(1ull << 32));
    item.height = static_cast<std::int32_t>(c.below(10000));
    item.resolution = static_cast<std::int32_t>(c.below(600));
    item.depth = static_cast<std::int32_t>(c.below(64));
    static const std::vector<std::uint16_t> flips = {0,      0x4820, 0x4856, 0x5620, 0x4346,
                                                     0x5720, 0x5746, 0x4357, 0x5A5A};
    item.orientation = flips[c.below(flips.size())];
    item.creationDate = static_cast<std::uint32_t>(c.below(1ull << 32));
    item.modificationDate = static_cast<std::uint32_t>(c.below(1ull << 32));
    item.tracks = static_cast<std::int32_t>(c.below(4));
    item.duration = static_cast<std::uint32_t>(c.below(100000));
    item.channels = static_cast<std::int32_t>(c.below(3));
    static const std::vector<std::string> spaces = {"", "RGB ", "sRGB", "CMYK", "Gray"};
    item.colorSpace = spaces[c.below(spaces.size())];
    // The limits of 31 here and 40 for the profile stay within the 31 and 43 bytes that infoArea
    // accepts.
    item.encoding = c.chance(50) ? word(c, 31) : "";
    item.colorProfile = c.chance(50) ? word(c, 40) : "";
    const std::size_t records = c.below(6);
    for (std::size_t i = 0; i < records; ++i) {
        IptcRecord record;
        record.code = iptcCodes()[c.below(iptcCodes().size())];
        if (c.chance(15)) {
            // Text under this marker is stored without conversion, so it is plain ASCII here.
            record.marker = 0x1D;
            record.text = c.chance(80) ? "raw-" + std::to_string(c.below(100)) : std::string();
        } else {
            record.text = word(c, 24);
        }
        item.iptc.push_back(std::move(record));
    }
    item.junkAfterIptc = c.chance(10);
    if (c.chance(40))
        item.url = c.chance(10) ? std::string() : "http://example.com/" + word(c, 12);
    const std::size_t atoms = c.below(8);
    for (std::size_t i = 0; i < atoms; ++i)
        item.atoms.push_back(randomAtom(c));
    item.gap = static_cast<std::uint32_t>(c.chance(30) ? c.below(40) : 0);
    return item;
}

// Each folder has at most two subfolders and depth ends at 3, so a tree started at 0 has at most 1
// + 2 + 4 + 8 = 15 folders.
Folder randomFolder(Choices& c, const std::vector<std::uint32_t>& uids, int depth) {
    Folder folder;
    folder.name = name(c);
    if (c.chance(10)) {
        folder.eightBitName = true;
        // An eight-bit name is stored byte for byte, so it is replaced by an ASCII one that reads
        // the same in any of these encodings.
        folder.name = "eight-" + std::to_string(c.below(100));
    } else if (c.chance(10)) {
        folder.alsoEightBitName = true;
    }
    if (c.chance(20))
        folder.extra = Bytes(c.below(12), 0x55);
    // With no items there is no uid to draw, and indexing the empty list must be avoided. One uid
    // may be drawn for several files.
    const std::size_t files = uids.empty() ? 0 : c.below(4);
    for (std::size_t i = 0; i < files; ++i)
        folder.files.push_back({uids[c.below(uids.size())], name(c) + ".jpg", c.chance(10)});
    if (depth < 3) {
        const std::size_t folders = c.below(3);
        for (std::size_t i = 0; i < folders; ++i)
            folder.folders.push_back(randomFolder(c, uids, depth + 1));
    }
    return folder;
}

SetNode randomSet(Choices& c, const std::vector<std::uint32_t>& uids, int depth) {
    SetNode node;
    node.name = name(c);
    const std::size_t members = uids.empty() ? 0 : c.below(4);
    for (std::size_t i = 0; i < members; ++i)
        node.members.push_back(uids[c.below(uids.size())]);
    if (depth < 3) {
        const std::size_t children = c.below(3);
        for (std::size_t i = 0; i < children; ++i)
            node.children.push_back(randomSet(c, uids, depth + 1));
    }
    return node;
}

} // namespace

// Draws the regular content first and the faults last, so that turning faults on leaves the
// content for a given seed unchanged.
Catalog generate(Choices& c, std::uint32_t format, bool faults) {
    Catalog catalog;
    catalog.format = format;
    const std::size_t items = c.below(12);
    std::vector<std::uint32_t> uids;
    for (std::size_t i = 0; i < items; ++i) {
        // Each item has a range of its own, so uids are unique and rising: the third item, with i
        // = 2, gets one from 2001 to 3000.
        const auto uid = static_cast<std::uint32_t>(1 + i * 1000 + c.below(1000));
        uids.push_back(uid);
        catalog.items.push_back(randomItem(c, uid));
    }
    if (c.chance(85)) {
        catalog.root = randomFolder(c, uids, 0);
        // Both names mean an empty path to Oracle. They replace whatever randomFolder chose, and
        // the eight-bit form is switched off with them.
        catalog.root->name = c.chance(70) ? "<root>" : "";
        catalog.root->eightBitName = false;
    }
    const std::size_t fields = c.below(5);
    for (std::size_t i = 0; i < fields; ++i)
        catalog.userFields.push_back(c.chance(15) ? std::string() : name(c));
    const std::size_t trees = c.below(3);
    for (std::size_t t = 0; t < trees; ++t) {
        SetTree tree;
        const std::size_t top = c.below(4);
        for (std::size_t i = 0; i < top; ++i)
            tree.top.push_back(randomSet(c, uids, 1));
        if (c.chance(50)) {
            SetNode keywords{"@KeywordsSet", {}, {}};
            // A member on the node itself, which Oracle expects under PATH_SetTree and not as a
            // keyword.
            if (c.chance(20) && !uids.empty())
                keywords.members.push_back(uids[0]);
            const std::size_t children = 1 + c.below(3);
            for (std::size_t i = 0; i < children; ++i)
                keywords.children.push_back(randomSet(c, uids, 1));
            // Any place among the top nodes is possible, so some sets come before the switch to
            // keywords and others after it.
            tree.top.insert(tree.top.begin() + static_cast<std::ptrdiff_t>(c.below(tree.top.size() + 1)),
                            std::move(keywords));
            if (c.chance(50))
                tree.top.push_back(randomSet(c, uids, 2));
        }
        catalog.setTrees.push_back(std::move(tree));
    }
    // Shuffles the chunk order, swapping each place from the last down with one at or below it.
    // Since report order follows chunk order, the expectations vary too.
    for (std::size_t i = catalog.order.size(); i > 1; --i)
        std::swap(catalog.order[i - 1], catalog.order[c.below(i)]);

    if (!faults)
        return catalog;
    Faults& f = catalog.faults;
    if (c.chance(20)) {
        ExtraChunk extra;
        extra.tag = ivTag("JUNK");
        extra.data = Bytes(c.below(20), 0xEE);
        extra.before = c.below(5);
        f.extraChunks.push_back(std::move(extra));
    }
    // This entry and the extra chunk are drawn independently, so they can occur together with the
    // single fault chosen below.
    f.otherSetEntry = c.chance(10);
    switch (c.below(10)) {
    case 0:
        f.trailerMismatch = true;
        break;
    case 1:
        f.cellLengthDelta = c.chance(50) ? 1 : -1;
        break;
    case 2:
        // Aims at both failures Oracle foresees: above the signed 64-bit range the seek fails,
        // while 0xFFFFFF00 lies past the end and reads short. Format 025 has only 4 bytes for the
        // offset, so it gets the second alone.
        f.firstChunkOffset = format == kIVFormat030 && c.chance(50) ? (1ull << 63) + 5 : 0xFFFFFF00u;
        break;
    case 3:
        // Below 200 the cut falls within the header or first block when there are items, since a
        // block alone takes 1024 bytes. A small catalog without items may be shorter than the
        // limit and stay whole.
        f.truncateTo = c.below(200);
        break;
    case 4:
        if (!catalog.items.empty()) {
            auto& item = catalog.items[c.below(catalog.items.size())];
            item.infoPosition = format == kIVFormat030 && c.chance(30) ? (1ull << 63) : 0xFFFFFF00u;
        }
        break;
    case 5:
        if (catalog.items.size() > 1)
            catalog.items[c.below(catalog.items.size())].infoOf = c.below(catalog.items.size());
        break;
    case 6:
        if (catalog.root && !catalog.root->folders.empty())
            catalog.root->folders[c.below(catalog.root->folders.size())].offsetOverride = 0xFFFFFFF0u;
        break;
    case 7:
        if (catalog.root) {
            Folder* folder = &*catalog.root;
            // Walks down a random way, so the link to the root can hang at any level. The pointer
            // stays valid because no folder is added during the walk.
            while (!folder->folders.empty() && c.chance(60))
                folder = &folder->folders[c.below(folder->folders.size())];
            folder->cycleToRoot = true;
        }
        break;
    case 8:
        for (Item& item : catalog.items)
            if (!item.atoms.empty() && c.chance(50))
                item.atoms[c.below(item.atoms.size())].sizeZero = true;
        break;
    default:
        if (!catalog.items.empty())
            catalog.items[c.below(catalog.items.size())].encodingLengthByte =
                static_cast<std::uint8_t>(c.below(256));
        break;
    }
    return catalog;
}

// Uses no random choices, so the same count and format give the same catalog each time.
Catalog large(std::size_t count, std::uint32_t format) {
    Catalog catalog;
    catalog.format = format;
    Folder root;
    root.name = "<root>";
    Folder* folder = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const auto uid = static_cast<std::uint32_t>(i + 1);
        // Starts a new folder every 500 files: a count of 1200 gives folders of 500, 500 and 200.
        // It runs at i = 0, so folder is set before its first use, and the pointer is taken anew
        // after each push_back, which may move the folders.
        if (i % 500 == 0) {
            root.folders.push_back({});
            folder = &root.folders.back();
            folder->name = fmt::format("Shoot {:04}", i / 500);
        }
        folder->files.push_back({uid, fmt::format("IMG_{:06}.JPG", i), false});

        Item item;
        item.uid = uid;
        // Labels run from 0 to 8 and ratings from 0 to 5, so the pair repeats every 18 items.
        // Items with a zero show the case without a report.
        item.label = static_cast<std::uint8_t>(i % 9);
        item.rating = static_cast<std::uint8_t>(i % 6);
        item.fileType = ivTag("JPEG");
        item.fileSize = static_cast<std::uint32_t>(2'000'000 + i);
        item.width = 6000;
        item.height = 4000;
        item.resolution = 300;
        item.depth = 24;
        item.orientation = 0x4820;
        // The base exceeds a signed 32-bit integer but fits an unsigned one, so a reader that
        // treats dates as signed gives a different report.
        item.creationDate = static_cast<std::uint32_t>(3'600'000'000u + i);
        item.modificationDate = static_cast<std::uint32_t>(3'600'000'000u + i);
        item.colorSpace = "RGB ";
        item.encoding = "JPEG";
        item.colorProfile = "sRGB IEC61966-2.1";
        // Code 537 appears three times on purpose of the format: Oracle expects one report per
        // record, in this order, not one joined value.
        item.iptc = {{517, "Harbour at dawn"},
                     {632, "Boats in the harbour before the fishermen leave"},
                     {592, "Ann Example"},
                     {628, "© 2021 Ann Example"},
                     {537, "harbour"},
                     {537, "boats"},
                     {537, "dawn"},
                     {602, "Saint-Malo"},
                     {613, "France"},
                     {634, "Bob"}};
        item.atoms = {Atom::textAt12(textAtomCode("mak"), "Canon"),
                      Atom::textAt12(textAtomCode("mod"), "Canon EOS R5"),
                      Atom::text(exifAtomCode(0x9003), "2021:06:01 05:42:10"),
                      Atom::rational(exifAtomCode(0x829A), 1, 250),
                      Atom::rational(exifAtomCode(0x829D), 28, 10),
                      Atom::rational(exifAtomCode(0x920A), 50, 1),
                      Atom::int16(exifAtomCode(0x8827), 400),
                      Atom::int16(exifAtomCode(0x9209), 16),
                      Atom::text(gpsAtomCode(1), "N"),
                      Atom::rationals(gpsAtomCode(2), {48, 1, 38, 1, 52, 1}),
                      Atom::text(gpsAtomCode(3), "W"),
                      Atom::rationals(gpsAtomCode(4), {2, 1, 1, 1, 34, 1})};
        item.url = "file:///Volumes/Photos/IMG_" + std::to_string(i) + ".JPG";
        catalog.items.push_back(std::move(item));
    }
    // Moved in only after the loop, as folder points into root's own list until then.
    catalog.root = std::move(root);
    catalog.userFields = {"Client", "Job"};
    return catalog;
}

} // namespace quor::ivc

// Writer of binary property lists ("bplist00"). Equal scalars (strings, numbers, dates, data) are
// written once and referenced wherever they occur, as property-list writers customarily do; arrays and
// dictionaries are written once per occurrence. The top object comes first, then each collection
// before its contents, dictionary keys before values.

#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <bit>
#include <limits>
#include <unordered_map>
#include <vector>

namespace quor::propertylist {

// Anything that is not an exact match is written by add() as an ordinary dictionary: a second
// entry, a value that is not an integer, or a number outside 32 bits such as -1 or 4294967296.
std::optional<std::uint32_t> uidOf(const PropertyValue::Dictionary& dictionary) {
    if (dictionary.size() != 1)
        return std::nullopt;
    const auto& [key, value] = *dictionary.begin();
    if (key != uidKey || !value.isInt())
        return std::nullopt;
    const std::int64_t n = value.intValue();
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

namespace {

// Being noreturn, it can end a switch case or guard a dereference without a return after it, as
// encodedScalar() and encodedString() rely on.
[[noreturn]] void notRepresentable(const std::string& what) {
    throw PropertyListError(PropertyListError::Reason::notRepresentable, what);
}

// Writes the low size bytes of value, most significant first, so 0x1234 in 2 bytes gives 12 34.
// Higher bytes would be dropped, so callers pick a size that holds the value, 8 at most.
void appendNumber(std::string& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Zero still takes one byte; 255 takes 1 and 256 takes 2. The test of size < 8 comes first because
// shifting a 64-bit value by 64 is undefined.
std::size_t bytesFor(std::uint64_t value) {
    std::size_t size = 1;
    while (size < 8 && (value >> (8 * size)) != 0)
        ++size;
    return size;
}

// The marker of a sized object, with the count in its low nibble or in an integer object after it.
void appendMarker(std::string& out, std::uint8_t type, std::size_t count) {
    // The nibble value 15 announces a separate count, so 14 is the largest count kept inline. A
    // 14-character ASCII string starts with 5E, a 15-character one with 5F 10 0F.
    if (count < 15) {
        out += static_cast<char>((type << 4) | count);
        return;
    }
    out += static_cast<char>((type << 4) | 0x0F);
    if (count <= 0xFF) {
        out += '\x10';
        appendNumber(out, count, 1);
    } else if (count <= 0xFFFF) {
        out += '\x11';
        appendNumber(out, count, 2);
    } else if (count <= 0xFFFFFFFFu) {
        out += '\x12';
        appendNumber(out, count, 4);
    } else {
        out += '\x13';
        appendNumber(out, count, 8);
    }
}

// Works in two passes: add() numbers the objects and collects their references, then write() emits
// them. Sizes of references and offsets depend on totals known only after the first pass. The
// collected state is not reset, so a writer serves a single value.
class BinaryWriter {
public:
    explicit BinaryWriter(std::size_t maxDepth) : _maxDepth(maxDepth) {}

    Bytes write(const PropertyValue& value) {
        add(value, 0);
        // The largest reference is the last index, so 256 objects still fit one-byte references
        // and 257 need two. add() has stored at least one object, so the subtraction cannot wrap.
        const std::size_t referenceSize = bytesFor(_objects.size() - 1);

        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        offsets.reserve(_objects.size());
        for (const Object& object : _objects) {
            // Offsets count from the start of the output, header included, so the first object is
            // at 8.
            offsets.push_back(out.size());
            if (object.collectionType == 0) {
                out += *object.encoded;
                continue;
            }
            // A dictionary stores two references per entry, but its marker counts entries.
            const std::size_t count =
                object.collectionType == 0xD ? object.references.size() / 2 : object.references.size();
            appendMarker(out, object.collectionType, count);
            for (const std::size_t reference : object.references)
                appendNumber(out, reference, referenceSize);
        }
        const std::uint64_t tableOffset = out.size();
        // Offsets grow with the index, so the last one decides the width for the whole table.
        const std::size_t offsetSize = bytesFor(offsets.empty() ? 0 : offsets.back());
        for (const std::uint64_t offset : offsets)
            appendNumber(out, offset, offsetSize);
        // The trailer has a fixed length of 32 bytes, which readers locate from the end of the
        // data: 6 zero bytes, 2 sizes and three 8-byte numbers.
        out.append(6, '\0'); // unused bytes and the sort version
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(referenceSize);
        appendNumber(out, _objects.size(), 8);
        // Index 0 is the top object because add() numbers a collection before its contents, and a
        // lone scalar is the first object anyway.
        appendNumber(out, 0, 8); // the top object
        appendNumber(out, tableOffset, 8);
        return Bytes(out.begin(), out.end());
    }

private:
    struct Object {
        const std::string* encoded = nullptr; // scalars: the whole object (a key of _scalars)
        std::uint8_t collectionType = 0;      // 0xA or 0xD for collections
        std::vector<std::size_t> references;
    };

    // Returns the index under which the value is stored, for the parent to reference. Recursion is
    // bounded by checkDepth(), which runs before a collection is numbered.
    std::size_t add(const PropertyValue& value, std::size_t depth) {
        switch (value.type()) {
        case PropertyValue::Type::array: {
            checkDepth(depth);
            const std::size_t index = newCollection(0xA);
            std::vector<std::size_t> references;
            references.reserve(value.size());
            for (const PropertyValue& element : value.arrayValue())
                references.push_back(add(element, depth + 1));
            // The entry is looked up again by index after the recursion, since adding elements can
            // reallocate _objects and would leave an earlier reference to it dangling.
            _objects[index].references = std::move(references);
            return index;
        }
        case PropertyValue::Type::dictionary: {
            const auto& dictionary = value.dictionaryValue();
            // This comes before the depth check: a UID is written as a scalar and adds no nesting
            // level.
            if (const auto uid = uidOf(dictionary)) {
                std::string encoded;
                const std::size_t size = bytesFor(*uid);
                // The low nibble holds the byte count minus one, and three bytes are allowed,
                // unlike for integers: 70000 becomes 82 01 11 70.
                encoded += static_cast<char>(0x80 | (size - 1));
                appendNumber(encoded, *uid, size);
                return scalar(std::move(encoded));
            }
            checkDepth(depth);
            const std::size_t index = newCollection(0xD);
            std::vector<std::size_t> references(dictionary.size() * 2);
            std::size_t i = 0;
            // Keys fill the first half of the references and values the second, in the same order,
            // so entry k pairs positions k and k + count.
            for (const auto& [key, element] : dictionary)
                references[i++] = scalar(encodedString(key));
            i = dictionary.size();
            for (const auto& [key, element] : dictionary)
                references[i++] = add(element, depth + 1);
            _objects[index].references = std::move(references);
            return index;
        }
        default:
            return scalar(encodedScalar(value));
        }
    }

    void checkDepth(std::size_t depth) const {
        // The top value has depth 0, so a limit of 512 admits 512 nested collections, and scalars
        // inside the innermost one are still accepted.
        if (depth >= _maxDepth)
            notRepresentable(fmt::format("The value nests deeper than {} levels", _maxDepth));
    }

    std::size_t newCollection(std::uint8_t type) {
        _objects.push_back(Object{nullptr, type, {}});
        return _objects.size() - 1;
    }

    std::size_t scalar(std::string encoded) {
        // The encoding includes the type marker, so equal payloads of different types stay apart:
        // integer 1 is 10 01, true is 09. The candidate index is the next free one and is used
        // only if the encoding is new.
        const auto [it, inserted] = _scalars.try_emplace(std::move(encoded), _objects.size());
        if (inserted)
            _objects.push_back(Object{&it->first, 0, {}});
        return it->second;
    }

    static std::string encodedString(const std::string& text) {
        std::string encoded;
        bool ascii = true;
        for (const char c : text)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            // In ASCII the byte count equals the character count. An empty string also comes here
            // and becomes the single byte 50.
            appendMarker(encoded, 0x5, text.size());
            encoded += text;
            return encoded;
        }
        std::string utf16;
        // Converted into a separate buffer because the marker precedes the text and needs its
        // count of UTF-16 units, not bytes: "é" is two bytes of UTF-8 but one unit, giving 61 00
        // E9.
        const auto units = appendUTF16BigEndian(utf16, text);
        if (!units)
            notRepresentable("A string of the value is not valid UTF-8");
        appendMarker(encoded, 0x6, *units);
        encoded += utf16;
        return encoded;
    }

    static std::string encodedScalar(const PropertyValue& value) {
        std::string encoded;
        switch (value.type()) {
        case PropertyValue::Type::null:
            notRepresentable("A property list cannot hold null");
        case PropertyValue::Type::boolean:
            encoded += value.boolValue() ? '\x09' : '\x08';
            break;
        case PropertyValue::Type::integer: {
            const std::int64_t n = value.intValue();
            // Non-negative values take the fewest bytes; negative ones are always 8 bytes, signed.
            const auto u = static_cast<std::uint64_t>(n);
            // Integer objects have power-of-two sizes, and the marker stores the exponent. 70000
            // needs 3 bytes, is rounded up to 4 and becomes 12 00 01 11 70.
            const std::size_t size = n < 0 ? 8 : std::bit_ceil(bytesFor(u));
            encoded += static_cast<char>(0x10 | std::countr_zero(size));
            appendNumber(encoded, u, size);
            break;
        }
        case PropertyValue::Type::real:
            encoded += '\x23';
            // The bit pattern is stored unchanged, so 0.0 and -0.0 remain distinct objects.
            appendNumber(encoded, std::bit_cast<std::uint64_t>(value.realValue()), 8);
            break;
        case PropertyValue::Type::date:
            encoded += '\x33';
            appendNumber(encoded,
                         std::bit_cast<std::uint64_t>(value.dateValue().timeIntervalSinceReferenceDate()), 8);
            break;
        case PropertyValue::Type::data: {
            const Bytes& data = value.dataValue();
            appendMarker(encoded, 0x4, data.size());
            encoded.append(data.begin(), data.end());
            break;
        }
        case PropertyValue::Type::string:
            return encodedString(value.stringValue());
        case PropertyValue::Type::array:
        case PropertyValue::Type::dictionary:
            break; // collections are handled by add()
        }
        return encoded;
    }

    std::size_t _maxDepth;
    std::vector<Object> _objects;
    // Each distinct scalar's encoding and the index it was written under.
    std::unordered_map<std::string, std::size_t> _scalars;
};

} // namespace

Bytes writeBinary(const PropertyValue& value, std::size_t maxDepth) {
    return BinaryWriter(maxDepth).write(value);
}

} // namespace quor::propertylist

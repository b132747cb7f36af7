// Reader of binary property lists ("bplist00"): a header, the objects, a table of object offsets and
// a 32-byte trailer naming the sizes of offsets and object references, the object count, the top
// object and where the offset table starts. All numbers are big-endian.

#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quor::propertylist {

namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;
constexpr std::size_t expansionAllowance = 64 * 1024;

[[noreturn]] void malformed(std::string_view what) {
    throw PropertyListError(PropertyListError::Reason::malformed,
                            fmt::format("The binary property list is damaged: {}", what));
}

class BinaryReader {
public:
    BinaryReader(std::span<const std::uint8_t> data, const PropertyListLimits& limits)
        : _data(data), _limits(limits) {
        // The budget of what may be produced; saturating, so that huge factors cannot overflow.
        const std::size_t maximum = std::numeric_limits<std::size_t>::max();
        _budget = data.size() > (maximum - expansionAllowance) / std::max<std::size_t>(limits.maxExpansion, 1)
                      ? maximum
                      : data.size() * limits.maxExpansion + expansionAllowance;
    }

    PropertyValue read() {
        if (_data.size() < headerSize + trailerSize)
            malformed("it is too short");
        if (std::memcmp(_data.data(), "bplist", 6) != 0)
            malformed("the header is missing");
        if (_data[6] != '0' || _data[7] != '0')
            throw PropertyListError(PropertyListError::Reason::malformed,
                                    fmt::format("Binary property lists of version {:c}{:c} are not supported",
                                                static_cast<char>(_data[6]), static_cast<char>(_data[7])));

        const std::size_t trailer = _data.size() - trailerSize;
        _offsetSize = _data[trailer + 6];
        _referenceSize = _data[trailer + 7];
        const std::uint64_t objectCount = number(trailer + 8, 8);
        const std::uint64_t topObject = number(trailer + 16, 8);
        const std::uint64_t tableOffset = number(trailer + 24, 8);

        if (_offsetSize < 1 || _offsetSize > 8 || _referenceSize < 1 || _referenceSize > 8)
            malformed("the trailer gives impossible sizes");
        if (objectCount == 0 || topObject >= objectCount)
            malformed("the trailer names no top object");
        if (tableOffset < headerSize || tableOffset > trailer ||
            objectCount > (trailer - tableOffset) / _offsetSize)
            malformed("the offset table lies outside the file");
        _tableOffset = static_cast<std::size_t>(tableOffset);
        _objectCount = static_cast<std::size_t>(objectCount);
        _visiting.assign(_objectCount, false);
        return object(static_cast<std::size_t>(topObject), 0);
    }

private:
    std::uint64_t number(std::size_t offset, std::size_t size) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | _data[offset + i];
        return value;
    }

    // Objects lie between the header and the offset table; every read is checked against that area.
    void require(std::size_t offset, std::size_t size) const {
        if (offset > _tableOffset || size > _tableOffset - offset)
            malformed("an object runs past its area");
    }

    std::size_t objectOffset(std::size_t index) const {
        const std::uint64_t offset = number(_tableOffset + index * _offsetSize, _offsetSize);
        if (offset < headerSize || offset >= _tableOffset)
            malformed("an object offset lies outside the objects");
        return static_cast<std::size_t>(offset);
    }

    std::size_t reference(std::size_t offset) const {
        const std::uint64_t index = number(offset, _referenceSize);
        if (index >= _objectCount)
            malformed("an object reference is out of range");
        return static_cast<std::size_t>(index);
    }

    void spend(std::size_t amount) {
        if (amount > _budget)
            throw PropertyListError(PropertyListError::Reason::limitExceeded,
                                    "The binary property list expands to more than its size allows "
                                    "(it references its shared objects too often)");
        _budget -= amount;
    }

    // The count of a data, string or collection object: the low nibble, or an integer object after
    // the marker when the nibble is 0xF. `offset` is advanced past what was read.
    std::size_t count(std::uint8_t marker, std::size_t& offset) const {
        const unsigned nibble = marker & 0x0F;
        if (nibble != 0x0F)
            return nibble;
        require(offset, 1);
        const std::uint8_t countMarker = _data[offset];
        if ((countMarker & 0xF0) != 0x10 || (countMarker & 0x0F) > 3)
            malformed("an object count is not an integer");
        const std::size_t size = std::size_t{1} << (countMarker & 0x0F);
        require(offset + 1, size);
        const std::uint64_t value = number(offset + 1, size);
        offset += 1 + size;
        // A count can never exceed the bytes of the file; checking here keeps the arithmetic below
        // free of overflow.
        if (value > _data.size())
            malformed("an object count is too large");
        return static_cast<std::size_t>(value);
    }

    PropertyValue object(std::size_t index, std::size_t depth) {
        std::size_t offset = objectOffset(index);
        const std::uint8_t marker = _data[offset++];
        spend(1);
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00)
                return PropertyValue();
            if (marker == 0x08)
                return PropertyValue(false);
            if (marker == 0x09)
                return PropertyValue(true);
            malformed(fmt::format("unknown object type 0x{:02x}", marker));
        case 0x1:
            return integer(marker, offset);
        case 0x2:
            return real(marker, offset);
        case 0x3: {
            if (marker != 0x33)
                malformed("a date is not 8 bytes");
            require(offset, 8);
            return PropertyValue(Date::sinceReferenceDate(std::bit_cast<double>(number(offset, 8))));
        }
        case 0x4: {
            const std::size_t length = count(marker, offset);
            require(offset, length);
            spend(length);
            return PropertyValue(Bytes(_data.begin() + offset, _data.begin() + offset + length));
        }
        case 0x5:
        case 0x6:
            return PropertyValue(string(marker, offset));
        case 0x8: {
            const std::size_t size = (marker & 0x0F) + 1u;
            if (size > 8)
                malformed("a UID is longer than 8 bytes");
            require(offset, size);
            PropertyValue::Dictionary uid;
            uid.emplace(std::string(uidKey), PropertyValue(number(offset, size)));
            spend(uidKey.size() + 1);
            return PropertyValue(std::move(uid));
        }
        case 0xA:
        case 0xB: // ordered set
        case 0xC: // set
            return array(index, marker, offset, depth);
        case 0xD:
            return dictionary(index, marker, offset, depth);
        default:
            malformed(fmt::format("unknown object type 0x{:02x}", marker));
        }
    }

    PropertyValue integer(std::uint8_t marker, std::size_t offset) const {
        const unsigned power = marker & 0x0F;
        if (power > 4)
            malformed("an integer is longer than 16 bytes");
        const std::size_t size = std::size_t{1} << power;
        require(offset, size);
        if (size < 8) // 1, 2 and 4 bytes hold unsigned values
            return PropertyValue(static_cast<std::int64_t>(number(offset, size)));
        if (size == 8)
            return PropertyValue(static_cast<std::int64_t>(number(offset, 8)));
        // 16 bytes: a signed 128-bit value; what lies outside int64 becomes the nearest real.
        const std::uint64_t high = number(offset, 8);
        const std::uint64_t low = number(offset + 8, 8);
        const bool lowNegative = (low >> 63) != 0;
        if ((high == 0 && !lowNegative) || (high == ~std::uint64_t{0} && lowNegative))
            return PropertyValue(static_cast<std::int64_t>(low));
        return PropertyValue(static_cast<double>(static_cast<std::int64_t>(high)) * 18446744073709551616.0 +
                             static_cast<double>(low));
    }

    PropertyValue real(std::uint8_t marker, std::size_t offset) const {
        if (marker == 0x22) {
            require(offset, 4);
            return PropertyValue(
                static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(number(offset, 4)))));
        }
        if (marker == 0x23) {
            require(offset, 8);
            return PropertyValue(std::bit_cast<double>(number(offset, 8)));
        }
        malformed("a real is neither 4 nor 8 bytes");
    }

    std::string string(std::uint8_t marker, std::size_t offset) {
        const std::size_t length = count(marker, offset);
        if ((marker >> 4) == 0x5) {
            require(offset, length);
            spend(length * 2);
            return utf8FromLatin1(_data.subspan(offset, length));
        }
        if (length > _data.size() / 2)
            malformed("a string runs past its area");
        require(offset, length * 2);
        spend(length * 3);
        return utf8FromUTF16BigEndian(_data.subspan(offset, length * 2));
    }

    void enter(std::size_t index, std::size_t depth) {
        if (depth >= _limits.maxDepth)
            throw PropertyListError(
                PropertyListError::Reason::limitExceeded,
                fmt::format("The property list nests deeper than {} levels", _limits.maxDepth));
        if (_visiting[index])
            malformed("a collection contains itself");
        _visiting[index] = true;
    }

    PropertyValue array(std::size_t index, std::uint8_t marker, std::size_t offset, std::size_t depth) {
        enter(index, depth);
        const std::size_t length = count(marker, offset);
        if (length > _data.size() / _referenceSize)
            malformed("an array runs past its area");
        require(offset, length * _referenceSize);
        PropertyValue::Array elements;
        elements.reserve(length);
        for (std::size_t i = 0; i < length; ++i)
            elements.push_back(object(reference(offset + i * _referenceSize), depth + 1));
        _visiting[index] = false;
        return PropertyValue(std::move(elements));
    }

    PropertyValue dictionary(std::size_t index, std::uint8_t marker, std::size_t offset, std::size_t depth) {
        enter(index, depth);
        const std::size_t length = count(marker, offset);
        if (length > _data.size() / (2 * _referenceSize))
            malformed("a dictionary runs past its area");
        require(offset, length * 2 * _referenceSize);
        PropertyValue::Dictionary entries;
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t keyIndex = reference(offset + i * _referenceSize);
            std::size_t keyOffset = objectOffset(keyIndex);
            const std::uint8_t keyMarker = _data[keyOffset++];
            if ((keyMarker >> 4) != 0x5 && (keyMarker >> 4) != 0x6)
                malformed("a dictionary key is not a string");
            spend(1);
            std::string key = string(keyMarker, keyOffset);
            PropertyValue value = object(reference(offset + (length + i) * _referenceSize), depth + 1);
            entries.insert_or_assign(std::move(key), std::move(value));
        }
        _visiting[index] = false;
        return PropertyValue(std::move(entries));
    }

    std::span<const std::uint8_t> _data;
    const PropertyListLimits& _limits;
    std::size_t _budget = 0;
    std::size_t _offsetSize = 0;
    std::size_t _referenceSize = 0;
    std::size_t _tableOffset = 0;
    std::size_t _objectCount = 0;
    // Collections being read, to refuse an archive whose collections contain themselves.
    std::vector<bool> _visiting;
};

} // namespace

PropertyValue readBinary(std::span<const std::uint8_t> data, const PropertyListLimits& limits) {
    return BinaryReader(data, limits).read();
}

} // namespace quor::propertylist

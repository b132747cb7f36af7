// The INFO block of one catalog item: 1024 bytes of fixed fields, then up to three sections (IPTC
// records, the source URL, EXIF and GPS atoms). Their names are numbered in IVItemFields.h.

#include "iview-parser/IVWalk.h"

#include <algorithm>

namespace quor {

namespace {

constexpr std::size_t kBlockSize = 1024;
constexpr std::size_t kLongestURL = 1024;

// What an atom's payload holds.
enum class Payload { none, int16, rational, threeRationals, text, textAt12 };

// Maps an atom's code to the layout of its payload. The layout sets the least size the atom must
// have and how it is read, so a code missing here is stepped over without being reported.
Payload payloadOf(std::uint32_t code) {
    switch (code) {
    case ivExifAtom(0x8822): // program
    case ivExifAtom(0x8827): // ISO speed
    case ivExifAtom(0x9207): // metering mode
    case ivExifAtom(0x9208): // light source
    case ivExifAtom(0x9209): // flash
    case ivExifAtom(0xA217): // sensing method
    case ivExifAtom(0xB003): // focus mode
        return Payload::int16;
    case ivExifAtom(0x829A): // shutter speed
    case ivExifAtom(0x829D): // aperture
    case ivExifAtom(0x9204): // exposure bias
    case ivExifAtom(0x9206): // focus distance
    case ivExifAtom(0x920A): // focal length
    case ivGpsAtom(0x0006):  // altitude
        return Payload::rational;
    case ivGpsAtom(0x0002): // latitude
    case ivGpsAtom(0x0004): // longitude
        return Payload::threeRationals;
    case ivExifAtom(0x9003): // capture date
    case ivExifAtom(0xB002): // lens
    case ivGpsAtom(0x0001):  // latitude reference
    case ivGpsAtom(0x0003):  // longitude reference
        return Payload::text;
    case ivTextAtom("mak"):
    case ivTextAtom("mod"):
    case ivTextAtom("swr"):
        return Payload::textAt12;
    default:
        return Payload::none;
    }
}

// Takes the same 32 bits as two's complement: 0xFFFFFFFF becomes -1.
std::int32_t signed32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ivU32(p));
}

// Both numbers are handed on as stored, unreduced, and a zero in the second is not treated
// specially.
IVRational rationalAt(const std::uint8_t* p) {
    return {signed32(p), signed32(p + 4)};
}

} // namespace

std::string_view ivFieldNameForCode(std::uint32_t code) {
    return kIVItemFieldNames[ivItemFieldForCode(code)];
}

IVStatus IVWalk::readInfoBlock(std::uint32_t uid, std::int64_t position) {
    std::span<const std::uint8_t> block;
    // The whole block is viewed at once, so the fixed offsets below need no check of their own;
    // the last number read, at 1020, ends exactly at 1024.
    if (const IVStatus status = _in.view(position, kBlockSize, block); status != IVStatus::ok)
        return status;
    const std::uint8_t* b = block.data();
    const auto at = [&](std::size_t offset, std::size_t size) { return block.subspan(offset, size); };
    using namespace iv_item_field;
    // Hands on the four stored bytes together with a function that makes the value from them.
    const auto signedField = [&](std::size_t field, std::size_t offset) {
        itemField(uid, field, IVFieldType::int32, at(offset, 4), [&] { return signed32(b + offset); });
    };
    const auto unsignedField = [&](std::size_t field, std::size_t offset) {
        itemField(uid, field, IVFieldType::uint32, at(offset, 4), [&] { return ivU32(b + offset); });
    };
    // A length byte and Mac Roman text, read no further than its field.
    const auto pascalText = [&](std::size_t field, std::size_t offset, std::size_t longest) {
        // A length byte of 200 in a field of 63 gives 63 characters. The colour profile starts at
        // 960, so its length byte and 63 characters end at 1024, and a longer text would run out
        // of the block.
        const std::size_t length = std::min<std::size_t>(b[offset], longest);
        const auto stored = at(offset + 1, length);
        if (b[offset] != 0)
            itemField(uid, field, IVFieldType::text, stored, [&] { return _text.macRoman(stored); });
    };

    unsignedField(fileSize, 352);
    signedField(width, 356);
    signedField(height, 360);
    // Stored in 2 bytes, unlike the other numbers, and widened to the reported type.
    itemField(uid, orientation, IVFieldType::uint32, at(830, 2),
              [&] { return static_cast<std::uint32_t>(ivU16(b + 830)); });
    signedField(resolution, 364);
    signedField(depth, 372);
    unsignedField(duration, 856);
    pascalText(colorProfile, 960, 63);
    pascalText(encoding, 928, 31);
    unsignedField(fileType, 332);
    unsignedField(creationDate, 836);
    unsignedField(modificationDate, 840);
    // Reported only when not empty; a text left out is counted when its first byte could start one.
    if (takes(colorSpace)) {
        if (const std::string_view space = _text.macRoman(at(920, 4)); !space.empty())
            report(uid, kIVItemFieldNames[colorSpace], space, at(920, 4));
    } else if (b[920] != 0) {
        leaveOut(uid, IVFieldType::text, 4);
    }
    signedField(tracks, 852);
    signedField(channels, 860);

    const std::uint32_t atomLength = ivU32(b + 1008);
    const std::int32_t displacement = signed32(b + 1012);
    const std::uint32_t iptcLength = ivU32(b + 1016);
    const std::uint32_t urlLength = ivU32(b + 1020);
    // The sections lie in the order IPTC, URL, atoms, counted from the end of the block. For a
    // block at 5000 with displacement 0, an IPTC length of 100 and a URL length of 50, they start
    // at 6024, 6124 and 6174. The displacement is signed, so they may also lie before the block.
    const std::int64_t iptcPosition = position + static_cast<std::int64_t>(kBlockSize) + displacement;
    const std::int64_t urlPosition = iptcPosition + iptcLength;
    const std::int64_t atomPosition = urlPosition + urlLength;

    if (iptcLength > 0) {
        std::span<const std::uint8_t> section;
        if (const IVStatus status = _in.view(iptcPosition, iptcLength, section); status != IVStatus::ok)
            return status;
        // Records: marker 0x1C (Mac Roman) or 0x1D (bytes as stored), dataset code, length, text.
        std::size_t i = 0;
        while (i < section.size()) {
            const std::uint8_t marker = section[i];
            // Without a known marker there is no length to find the next record by, so the section
            // ends here. That is not an error: the records before it stay reported and the atoms
            // are still read.
            if (marker != 0x1C && marker != 0x1D)
                break;
            // The marker, a 2-byte code and a 2-byte length come before the text.
            if (section.size() - i < 5)
                break;
            const std::uint16_t code = ivU16(section.data() + i + 1);
            const std::uint16_t length = ivU16(section.data() + i + 3);
            if (length > section.size() - i - 5)
                break;
            const auto text = section.subspan(i + 5, length);
            if (length > 0)
                itemField(uid, ivItemFieldForCode(code), IVFieldType::text, text,
                          [&] { return marker == 0x1C ? _text.macRoman(text) : IVTextConverter::raw(text); });
            // Empty records are stepped over too. A text of 7 bytes moves this on by 12.
            i += 5 + static_cast<std::size_t>(length);
        }
    }

    if (atomLength > 0) {
        std::span<const std::uint8_t> section;
        if (const IVStatus status = _in.view(atomPosition, atomLength, section); status != IVStatus::ok)
            return status;
        std::size_t i = 0;
        while (i < section.size()) {
            if (section.size() - i < 8)
                break;
            const std::uint32_t size = ivU32(section.data() + i);
            const std::uint32_t code = ivU32(section.data() + i + 4);
            // The size includes the 8 bytes of size and code. A smaller one would put the next
            // atom inside this header, and zero would keep the loop in place forever.
            if (size == 0 || size < 8 || size > section.size() - i)
                break;
            const auto atom = section.subspan(i, size);
            const std::uint8_t* p = atom.data() + 8;
            const std::size_t field = ivItemFieldForCode(code);
            // Turns false when an atom is too small for its payload. The breaks inside the switch
            // leave only the switch, so the flag is what ends the loop after it.
            bool fits = true;
            switch (payloadOf(code)) {
            case Payload::none:
                break;
            case Payload::int16:
                // The 8 header bytes and 2 of payload make 10; the other cases add 8, 24 and 4 in
                // the same way.
                if ((fits = size >= 10))
                    itemField(uid, field, IVFieldType::int32, atom.subspan(8, 2),
                              [&] { return static_cast<std::int32_t>(static_cast<std::int16_t>(ivU16(p))); });
                break;
            case Payload::rational:
                if ((fits = size >= 16))
                    itemField(uid, field, IVFieldType::rational, atom.subspan(8, 8),
                              [&] { return rationalAt(p); });
                break;
            case Payload::threeRationals:
                if ((fits = size >= 32))
                    itemField(uid, field, IVFieldType::threeRationals, atom.subspan(8, 24), [&] {
                        return IVRationalTriple{rationalAt(p), rationalAt(p + 8), rationalAt(p + 16)};
                    });
                break;
            case Payload::text:
                // Needs no size test, since the check above guarantees the 8 header bytes; an atom
                // of exactly 8 gives an empty text.
                itemField(uid, field, IVFieldType::text, atom.subspan(8),
                          [&] { return _text.macRoman(atom.subspan(8)); });
                break;
            case Payload::textAt12:
                // Four more bytes, not read here, lie between the header and the text.
                if ((fits = size >= 12))
                    itemField(uid, field, IVFieldType::text, atom.subspan(12),
                              [&] { return _text.macRoman(atom.subspan(12)); });
                break;
            }
            if (!fits)
                break;
            i += size;
        }
    }

    if (urlLength > 0) {
        // Loaded only when the whole section lies in the file; its text ends at the first NUL, after
        // 1024 bytes at the latest.
        if (urlPosition < 0)
            return IVStatus::seekFailed;
        if (!_in.inside(urlPosition, urlLength))
            return IVStatus::shortRead;
        std::span<const std::uint8_t> section;
        // The range check covers the full length, but a section of 5000 bytes has only its first
        // 1024 read.
        const std::size_t read = std::min<std::size_t>(urlLength, kLongestURL);
        if (const IVStatus status = _in.view(urlPosition, read, section); status != IVStatus::ok)
            return status;
        itemField(uid, iv_item_field::urlSource, IVFieldType::text, section,
                  [&] { return _text.macRoman(section); });
    }
    return IVStatus::ok;
}

} // namespace quor

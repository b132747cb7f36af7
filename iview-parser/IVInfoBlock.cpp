// The INFO block of one catalog item: 1024 bytes of fixed fields, then up to three sections (IPTC
// records, the source URL, EXIF and GPS atoms), and the names of the IPTC datasets and atoms.

#include "iview-parser/IVWalk.h"

#include <algorithm>

namespace quor {

namespace {

constexpr std::size_t kBlockSize = 1024;
constexpr std::size_t kLongestURL = 1024;

// An atom code: 'ex' and an EXIF tag, 0x0677 and a GPS tag, or 0xA9 and three letters.
constexpr std::uint32_t exifAtom(std::uint16_t tag) {
    return (static_cast<std::uint32_t>('e') << 24) | (static_cast<std::uint32_t>('x') << 16) | tag;
}
constexpr std::uint32_t gpsAtom(std::uint16_t tag) {
    return 0x06770000u | tag;
}
constexpr std::uint32_t textAtom(const char (&letters)[4]) {
    return 0xA9000000u | (static_cast<std::uint32_t>(letters[0]) << 16) |
           (static_cast<std::uint32_t>(letters[1]) << 8) | static_cast<std::uint32_t>(letters[2]);
}

// What an atom's payload holds.
enum class Payload { none, int16, rational, threeRationals, text, textAt12 };

Payload payloadOf(std::uint32_t code) {
    switch (code) {
    case exifAtom(0x8822): // program
    case exifAtom(0x8827): // ISO speed
    case exifAtom(0x9207): // metering mode
    case exifAtom(0x9208): // light source
    case exifAtom(0x9209): // flash
    case exifAtom(0xA217): // sensing method
    case exifAtom(0xB003): // focus mode
        return Payload::int16;
    case exifAtom(0x829A): // shutter speed
    case exifAtom(0x829D): // aperture
    case exifAtom(0x9204): // exposure bias
    case exifAtom(0x9206): // focus distance
    case exifAtom(0x920A): // focal length
    case gpsAtom(0x0006):  // altitude
        return Payload::rational;
    case gpsAtom(0x0002): // latitude
    case gpsAtom(0x0004): // longitude
        return Payload::threeRationals;
    case exifAtom(0x9003): // capture date
    case exifAtom(0xB002): // lens
    case gpsAtom(0x0001):  // latitude reference
    case gpsAtom(0x0003):  // longitude reference
        return Payload::text;
    case textAtom("mak"):
    case textAtom("mod"):
    case textAtom("swr"):
        return Payload::textAt12;
    default:
        return Payload::none;
    }
}

std::int32_t signed32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ivU32(p));
}

IVRational rationalAt(const std::uint8_t* p) {
    return {signed32(p), signed32(p + 4)};
}

} // namespace

std::string_view ivFieldNameForCode(std::uint32_t code) {
    switch (code) {
    case 517:
        return "IPTC_Title";
    case 519:
        return "IPTC_Status";
    case 524:
        return "IPTC_SubjectReference";
    case 527:
        return "IPTC_PrimaryCategory";
    case 532:
        return "IPTC_Category";
    case 534:
        return "IPTC_Event";
    case 537:
        return "IPTC_Keyword";
    case 550:
        return "IPTC_CountryCode";
    case 552:
        return "IPTC_Instructions";
    case 567:
        return "IPTC_EventDate";
    case 592:
        return "IPTC_Creator";
    case 597:
        return "IPTC_CreatorTitle";
    case 602:
        return "IPTC_City";
    case 604:
        return "IPTC_Location";
    case 607:
        return "IPTC_State";
    case 613:
        return "IPTC_Country";
    case 615:
        return "IPTC_Transmission";
    case 617:
        return "IPTC_Headline";
    case 622:
        return "IPTC_Credit";
    case 627:
        return "IPTC_Source";
    case 628:
        return "IPTC_Copyright";
    case 630:
        return "IPTC_People";
    case 632:
        return "IPTC_Caption";
    case 634:
        return "IPTC_CaptionWriter";
    case 720:
        return "IPTC_CreatorAddress";
    case 721:
        return "IPTC_CreatorCity";
    case 722:
        return "IPTC_CreatorState";
    case 723:
        return "IPTC_CreatorPostcode";
    case 724:
        return "IPTC_CreatorCountry";
    case 725:
        return "IPTC_CreatorPhone";
    case 726:
        return "IPTC_CreatorEmail";
    case 727:
        return "IPTC_CreatorURL";
    case 736:
        return "IPTC_Scene";
    case 737:
        return "IPTC_IntellectualGenre";
    case 738:
        return "IPTC_UsageTerms";
    case 739:
        return "IPTC_URL";
    case 769:
        return "UF_01";
    case 770:
        return "UF_02";
    case 771:
        return "UF_03";
    case 772:
        return "UF_04";
    case 773:
        return "UF_05";
    case 774:
        return "UF_06";
    case 775:
        return "UF_07";
    case 776:
        return "UF_08";
    case 777:
        return "UF_09";
    case 778:
        return "UF_10";
    case 779:
        return "UF_11";
    case 780:
        return "UF_12";
    case 781:
        return "UF_13";
    case 782:
        return "UF_14";
    case 783:
        return "UF_15";
    case 784:
        return "UF_16";
    case exifAtom(0x829A):
        return "EXIF_ShutterSpeed";
    case exifAtom(0x829D):
        return "EXIF_Aperture";
    case exifAtom(0x8822):
        return "EXIF_Program";
    case exifAtom(0x8827):
        return "EXIF_ISOSpeed";
    case exifAtom(0x9003):
        return "EXIF_CaptureDate";
    case exifAtom(0x9204):
        return "EXIF_ExposureBias";
    case exifAtom(0x9206):
        return "EXIF_FocusDistance";
    case exifAtom(0x9207):
        return "EXIF_MeteringMode";
    case exifAtom(0x9208):
        return "EXIF_LightSource";
    case exifAtom(0x9209):
        return "EXIF_Flash";
    case exifAtom(0x920A):
        return "EXIF_FocalLength";
    case exifAtom(0xA217):
        return "EXIF_SensingMethod";
    case exifAtom(0xB002):
        return "EXIF_Lens";
    case exifAtom(0xB003):
        return "EXIF_FocusMode";
    case textAtom("mak"):
        return "EXIF_Maker";
    case textAtom("mod"):
        return "EXIF_Model";
    case textAtom("swr"):
        return "EXIF_Software";
    case gpsAtom(0x0001):
        return "GPS_LatitudeRef";
    case gpsAtom(0x0002):
        return "GPS_Latitude";
    case gpsAtom(0x0003):
        return "GPS_LongitudeRef";
    case gpsAtom(0x0004):
        return "GPS_Longitude";
    case gpsAtom(0x0006):
        return "GPS_Altitude";
    default:
        return "<?>";
    }
}

IVStatus IVWalk::readInfoBlock(std::uint32_t uid, std::int64_t position) {
    std::span<const std::uint8_t> block;
    if (const IVStatus status = _in.view(position, kBlockSize, block); status != IVStatus::ok)
        return status;
    const std::uint8_t* b = block.data();
    const auto at = [&](std::size_t offset, std::size_t size) { return block.subspan(offset, size); };
    const auto signedField = [&](std::string_view name, std::size_t offset) {
        report(uid, name, signed32(b + offset), at(offset, 4));
    };
    const auto unsignedField = [&](std::string_view name, std::size_t offset) {
        report(uid, name, ivU32(b + offset), at(offset, 4));
    };
    // A length byte and Mac Roman text, read no further than its field.
    const auto pascalText = [&](std::string_view name, std::size_t offset, std::size_t longest) {
        const std::size_t length = std::min<std::size_t>(b[offset], longest);
        if (b[offset] != 0)
            report(uid, name, _text.macRoman(at(offset + 1, length)), at(offset + 1, length));
    };

    unsignedField("INFO_FileSize", 352);
    signedField("INFO_Width", 356);
    signedField("INFO_Height", 360);
    report(uid, "INFO_Orientation", static_cast<std::uint32_t>(ivU16(b + 830)), at(830, 2));
    signedField("INFO_Resolution", 364);
    signedField("INFO_Depth", 372);
    unsignedField("INFO_Duration", 856);
    pascalText("INFO_ColorProfile", 960, 63);
    pascalText("INFO_Encoding", 928, 31);
    unsignedField("INFO_FileType", 332);
    unsignedField("INFO_CreationDate", 836);
    unsignedField("INFO_ModificationDate", 840);
    if (const std::string_view space = _text.macRoman(at(920, 4)); !space.empty())
        report(uid, "INFO_ColorSpace", space, at(920, 4));
    signedField("INFO_Tracks", 852);
    signedField("INFO_Channels", 860);

    const std::uint32_t atomLength = ivU32(b + 1008);
    const std::int32_t displacement = signed32(b + 1012);
    const std::uint32_t iptcLength = ivU32(b + 1016);
    const std::uint32_t urlLength = ivU32(b + 1020);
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
            if (marker != 0x1C && marker != 0x1D)
                break;
            if (section.size() - i < 5)
                break;
            const std::uint16_t code = ivU16(section.data() + i + 1);
            const std::uint16_t length = ivU16(section.data() + i + 3);
            if (length > section.size() - i - 5)
                break;
            const auto text = section.subspan(i + 5, length);
            if (length > 0)
                report(uid, ivFieldNameForCode(code),
                       marker == 0x1C ? _text.macRoman(text) : IVTextConverter::raw(text), text);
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
            if (size == 0 || size < 8 || size > section.size() - i)
                break;
            const auto atom = section.subspan(i, size);
            const std::uint8_t* p = atom.data() + 8;
            const std::string_view name = ivFieldNameForCode(code);
            bool fits = true;
            switch (payloadOf(code)) {
            case Payload::none:
                break;
            case Payload::int16:
                if ((fits = size >= 10))
                    report(uid, name, static_cast<std::int32_t>(static_cast<std::int16_t>(ivU16(p))),
                           atom.subspan(8, 2));
                break;
            case Payload::rational:
                if ((fits = size >= 16))
                    report(uid, name, rationalAt(p), atom.subspan(8, 8));
                break;
            case Payload::threeRationals:
                if ((fits = size >= 32))
                    report(uid, name, IVRationalTriple{rationalAt(p), rationalAt(p + 8), rationalAt(p + 16)},
                           atom.subspan(8, 24));
                break;
            case Payload::text:
                report(uid, name, _text.macRoman(atom.subspan(8)), atom.subspan(8));
                break;
            case Payload::textAt12:
                if ((fits = size >= 12))
                    report(uid, name, _text.macRoman(atom.subspan(12)), atom.subspan(12));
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
        const std::size_t read = std::min<std::size_t>(urlLength, kLongestURL);
        if (const IVStatus status = _in.view(urlPosition, read, section); status != IVStatus::ok)
            return status;
        report(uid, "INFO_URLSource", _text.macRoman(section), section);
    }
    return IVStatus::ok;
}

} // namespace quor

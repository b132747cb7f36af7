#pragma once

// The names of the fields a catalog's cells and information blocks report (internal to the parser),
// numbered: a walk asks a selective delegate about each name once, and then tells a field it leaves
// out by its number, without comparing a text. The IPTC datasets and atoms are found by their codes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quor {

namespace iv_item_field {
// The fixed fields, in the order a cell and its block report them; the coded ones follow.
enum Fixed : std::uint8_t {
    label,
    rating,
    fileSize,
    width,
    height,
    orientation,
    resolution,
    depth,
    duration,
    colorProfile,
    encoding,
    fileType,
    creationDate,
    modificationDate,
    colorSpace,
    tracks,
    channels,
    urlSource,
    firstCoded,
};
} // namespace iv_item_field

// An atom code: 'ex' and an EXIF tag, 0x0677 and a GPS tag, or 0xA9 and three letters.
constexpr std::uint32_t ivExifAtom(std::uint16_t tag) {
    return (static_cast<std::uint32_t>('e') << 24) | (static_cast<std::uint32_t>('x') << 16) | tag;
}
constexpr std::uint32_t ivGpsAtom(std::uint16_t tag) {
    return 0x06770000u | tag;
}
constexpr std::uint32_t ivTextAtom(const char (&letters)[4]) {
    return 0xA9000000u | (static_cast<std::uint32_t>(letters[0]) << 16) |
           (static_cast<std::uint32_t>(letters[1]) << 8) | static_cast<std::uint32_t>(letters[2]);
}

struct IVCodedName {
    std::uint32_t code;
    std::string_view name;
};

// The IPTC dataset codes (256 × record + dataset) and the atom codes that have a name.
inline constexpr auto kIVCodedNames = std::to_array<IVCodedName>({
    {517, "IPTC_Title"},
    {519, "IPTC_Status"},
    {524, "IPTC_SubjectReference"},
    {527, "IPTC_PrimaryCategory"},
    {532, "IPTC_Category"},
    {534, "IPTC_Event"},
    {537, "IPTC_Keyword"},
    {550, "IPTC_CountryCode"},
    {552, "IPTC_Instructions"},
    {567, "IPTC_EventDate"},
    {592, "IPTC_Creator"},
    {597, "IPTC_CreatorTitle"},
    {602, "IPTC_City"},
    {604, "IPTC_Location"},
    {607, "IPTC_State"},
    {613, "IPTC_Country"},
    {615, "IPTC_Transmission"},
    {617, "IPTC_Headline"},
    {622, "IPTC_Credit"},
    {627, "IPTC_Source"},
    {628, "IPTC_Copyright"},
    {630, "IPTC_People"},
    {632, "IPTC_Caption"},
    {634, "IPTC_CaptionWriter"},
    {720, "IPTC_CreatorAddress"},
    {721, "IPTC_CreatorCity"},
    {722, "IPTC_CreatorState"},
    {723, "IPTC_CreatorPostcode"},
    {724, "IPTC_CreatorCountry"},
    {725, "IPTC_CreatorPhone"},
    {726, "IPTC_CreatorEmail"},
    {727, "IPTC_CreatorURL"},
    {736, "IPTC_Scene"},
    {737, "IPTC_IntellectualGenre"},
    {738, "IPTC_UsageTerms"},
    {739, "IPTC_URL"},
    {769, "UF_01"},
    {770, "UF_02"},
    {771, "UF_03"},
    {772, "UF_04"},
    {773, "UF_05"},
    {774, "UF_06"},
    {775, "UF_07"},
    {776, "UF_08"},
    {777, "UF_09"},
    {778, "UF_10"},
    {779, "UF_11"},
    {780, "UF_12"},
    {781, "UF_13"},
    {782, "UF_14"},
    {783, "UF_15"},
    {784, "UF_16"},
    {ivExifAtom(0x829A), "EXIF_ShutterSpeed"},
    {ivExifAtom(0x829D), "EXIF_Aperture"},
    {ivExifAtom(0x8822), "EXIF_Program"},
    {ivExifAtom(0x8827), "EXIF_ISOSpeed"},
    {ivExifAtom(0x9003), "EXIF_CaptureDate"},
    {ivExifAtom(0x9204), "EXIF_ExposureBias"},
    {ivExifAtom(0x9206), "EXIF_FocusDistance"},
    {ivExifAtom(0x9207), "EXIF_MeteringMode"},
    {ivExifAtom(0x9208), "EXIF_LightSource"},
    {ivExifAtom(0x9209), "EXIF_Flash"},
    {ivExifAtom(0x920A), "EXIF_FocalLength"},
    {ivExifAtom(0xA217), "EXIF_SensingMethod"},
    {ivExifAtom(0xB002), "EXIF_Lens"},
    {ivExifAtom(0xB003), "EXIF_FocusMode"},
    {ivTextAtom("mak"), "EXIF_Maker"},
    {ivTextAtom("mod"), "EXIF_Model"},
    {ivTextAtom("swr"), "EXIF_Software"},
    {ivGpsAtom(0x0001), "GPS_LatitudeRef"},
    {ivGpsAtom(0x0002), "GPS_Latitude"},
    {ivGpsAtom(0x0003), "GPS_LongitudeRef"},
    {ivGpsAtom(0x0004), "GPS_Longitude"},
    {ivGpsAtom(0x0006), "GPS_Altitude"},
});

static_assert(
    [] {
        for (std::size_t i = 0; i < kIVCodedNames.size(); ++i)
            for (std::size_t j = i + 1; j < kIVCodedNames.size(); ++j)
                if (kIVCodedNames[i].code == kIVCodedNames[j].code)
                    return false;
        return true;
    }(),
    "a code names one field");

// The number of the name "<?>", of a code without a name; the last one.
inline constexpr std::size_t kIVUnknownItemField = iv_item_field::firstCoded + kIVCodedNames.size();
inline constexpr std::size_t kIVItemFieldCount = kIVUnknownItemField + 1;

// Of internal linkage, so that a walk reads a name without going through the symbol table.
constexpr std::array<std::string_view, kIVItemFieldCount> kIVItemFieldNames = [] {
    using namespace iv_item_field;
    std::array<std::string_view, kIVItemFieldCount> names{};
    names[label] = "INFO_Label";
    names[rating] = "INFO_Rating";
    names[fileSize] = "INFO_FileSize";
    names[width] = "INFO_Width";
    names[height] = "INFO_Height";
    names[orientation] = "INFO_Orientation";
    names[resolution] = "INFO_Resolution";
    names[depth] = "INFO_Depth";
    names[duration] = "INFO_Duration";
    names[colorProfile] = "INFO_ColorProfile";
    names[encoding] = "INFO_Encoding";
    names[fileType] = "INFO_FileType";
    names[creationDate] = "INFO_CreationDate";
    names[modificationDate] = "INFO_ModificationDate";
    names[colorSpace] = "INFO_ColorSpace";
    names[tracks] = "INFO_Tracks";
    names[channels] = "INFO_Channels";
    names[urlSource] = "INFO_URLSource";
    for (std::size_t i = 0; i < kIVCodedNames.size(); ++i)
        names[firstCoded + i] = kIVCodedNames[i].name;
    names[kIVUnknownItemField] = "<?>";
    return names;
}();

namespace iv_item_field_detail {
// The named codes by a multiplicative hash, probed forward from their slot: a block names a field by
// its code some twenty times, and one probe mostly finds it.
inline constexpr std::size_t kSlots = 256;
constexpr std::size_t slotOf(std::uint32_t code) {
    return static_cast<std::size_t>((code * 0x9E3779B1u) >> 24);
}
struct Slot {
    std::uint32_t code = 0;
    std::uint8_t field = 0xFF; // 0xFF: empty
};
inline constexpr std::array<Slot, kSlots> kSlotTable = [] {
    std::array<Slot, kSlots> slots{};
    for (std::size_t i = 0; i < kIVCodedNames.size(); ++i) {
        std::size_t at = slotOf(kIVCodedNames[i].code);
        while (slots[at].field != 0xFF)
            at = (at + 1) % kSlots;
        slots[at] = {kIVCodedNames[i].code, static_cast<std::uint8_t>(iv_item_field::firstCoded + i)};
    }
    return slots;
}();
} // namespace iv_item_field_detail

// The number of the field a dataset or atom code names; kIVUnknownItemField for any other code.
constexpr std::size_t ivItemFieldForCode(std::uint32_t code) {
    using namespace iv_item_field_detail;
    for (std::size_t at = slotOf(code);; at = (at + 1) % kSlots) {
        const Slot& slot = kSlotTable[at];
        if (slot.field == 0xFF)
            return kIVUnknownItemField;
        if (slot.code == code)
            return slot.field;
    }
}

} // namespace quor

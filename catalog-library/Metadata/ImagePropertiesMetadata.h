#pragma once

// IPTC and EXIF values built from the property dictionaries of an image file ({IPTC}, {TIFF},
// {Exif}, {GPS}, keyed by ImagePropertyKeys.h). A missing dictionary reads as one without keys; a
// value of the wrong kind counts as missing. Never fails.

#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <string_view>

namespace quor {

// The creator's contact data of an {IPTC} dictionary, as a dictionary of texts under this key.
inline constexpr std::string_view kCGImagePropertyIPTCCreatorContactInfo = "CreatorContactInfo";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoCity = "CiAdrCity";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoCountry = "CiAdrCtry";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoAddress = "CiAdrExtadr";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoPostalCode = "CiAdrPcode";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoStateProvince = "CiAdrRegion";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoEmails = "CiEmailWork";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoPhones = "CiTelWork";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoWebURLs = "CiUrlWork";

// The contact's address, phone, email and website, each the text `textOf` answers for its
// contact-info key above: the image file's contact dictionary and the catalogs that keep the same keys
// fill them alike.
template <class TextOf>
void fillContactInfo(IPTC::Contact& contact, TextOf&& textOf) {
    contact.address = textOf(kCGImagePropertyIPTCContactInfoAddress);
    contact.city = textOf(kCGImagePropertyIPTCContactInfoCity);
    contact.stateProvince = textOf(kCGImagePropertyIPTCContactInfoStateProvince);
    contact.postalCode = textOf(kCGImagePropertyIPTCContactInfoPostalCode);
    contact.country = textOf(kCGImagePropertyIPTCContactInfoCountry);
    contact.phone = textOf(kCGImagePropertyIPTCContactInfoPhones);
    contact.email = textOf(kCGImagePropertyIPTCContactInfoEmails);
    contact.website = textOf(kCGImagePropertyIPTCContactInfoWebURLs);
}

// The IPTC value of the {IPTC} and {TIFF} dictionaries. The description is the caption, else the TIFF
// ImageDescription, a camera's default text left out. The creation date is the IIM date and time
// (joined, "yyyyMMdd'T'HHmmssZ"); the TIFF DateTime, a modification time, stands in only when the
// IIM gave no date.
IPTC iptcFromImageProperties(const PropertyValue::Dictionary* iptc, const PropertyValue::Dictionary* tiff);

// The EXIF value of the {Exif}, {TIFF} and {GPS} dictionaries. The flash value is split as the EXIF
// standard numbers it (return light bits 1-2, mode bits 3-4). The capture date is DateTimeOriginal,
// else DateTimeDigitized, each with its sub-seconds and offset (never the TIFF DateTime, a
// modification time); the pixel size is the EXIF dimension tags', which a file's own size overrides.
EXIF exifFromImageProperties(const PropertyValue::Dictionary* exif, const PropertyValue::Dictionary* tiff,
                             const PropertyValue::Dictionary* gps);

// The sub-dictionary under `key`, when it is a dictionary.
const PropertyValue::Dictionary* subDictionary(const PropertyValue::Dictionary& properties,
                                               std::string_view key);

} // namespace quor

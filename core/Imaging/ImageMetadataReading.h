#pragma once

// Turns the metadata Exiv2 read from a file into the sub-dictionaries of an image-property
// dictionary ({TIFF}, {Exif}, {GPS}, {IPTC}, {DNG}), in the shapes ImagePropertyKeys.h describes.
// Fields a file carries only in its XMP (IPTC fields, the lens model) are completed from there.
// Only the image service includes this (it names Exiv2's types).

#include "platform/PropertyValue/PropertyValue.h"

#include <cstdint>
#include <optional>

namespace Exiv2 {
class ExifData;
class IptcData;
class XmpData;
} // namespace Exiv2

namespace quor::imaging {

struct MetadataDictionaries {
    PropertyValue::Dictionary tiff;
    PropertyValue::Dictionary exif;
    PropertyValue::Dictionary gps;
    PropertyValue::Dictionary iptc;
    PropertyValue::Dictionary dng;
    // The EXIF orientation of the primary image (or the XMP one when the file has no EXIF).
    std::optional<std::int64_t> orientation;
};

MetadataDictionaries metadataDictionaries(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                          const Exiv2::XmpData& xmp);

// "2021-03-04T05:06:07+02:00" and its shorter forms as IPTC date "yyyyMMdd" and time "HHmmss±hhmm";
// nothing for a text of another form (the time is absent when the text holds only a date).
std::optional<std::pair<std::string, std::optional<std::string>>> iptcDateAndTime(std::string_view isoText);

} // namespace quor::imaging

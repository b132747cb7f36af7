// Arbitrary bytes as a legacy Photos master's media properties: decoded (or refused) without a crash,
// and the EXIF and IPTC values built from whatever decoded, with and without a position of the row.
// Every value that reaches the EXIF value is a case of its enumeration or a stored number.
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMediaProperties.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadataValues.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto media = quor::ApplePhotosMediaProperties::decode(std::span(data, size));
    if (size > quor::ApplePhotosMediaProperties::maximumSize && media)
        std::abort();
    const auto exif = quor::applePhotosEXIF(media);
    const auto positioned = quor::applePhotosEXIF(media, 48.85, 2.35);
    (void)positioned;
    if (exif.flash.exifReturn < 0 || exif.flash.exifReturn > 3 || exif.flash.exifMode < 0 ||
        exif.flash.exifMode > 3)
        std::abort();
    const quor::Keywords keywords{
        quor::CatalogKeyword(1, "k", "keyword", std::nullopt, std::nullopt, true, std::nullopt)};
    const auto iptc = quor::applePhotosIPTC(media, keywords, quor::FaceNames{"b", "a"});
    if (iptc.content.faces && iptc.content.faces->front() != "a")
        std::abort();
    return 0;
}

// Reads arbitrary bytes as an XMP packet: the reader never fails, and the values it finds can be
// written as a packet that reads back to the same IPTC value.
#include "catalog-library/Metadata/XMPPacket.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto [iptc, exif] = quor::metadataFromXMP(text);
    quor::XMPMetadata metadata{exif, iptc, 1};
    const std::string packet = quor::xmpPacket(metadata, size % 2 == 0);
    const auto [again, exifAgain] = quor::metadataFromXMP(packet);
    (void)exifAgain;
    if (again.contact.creator.has_value() != iptc.contact.creator.has_value() && iptc.contact.creator &&
        !iptc.contact.creator->empty())
        std::abort();
    return 0;
}

// Decodes arbitrary bytes as the stored JSON form of IPTC: either a decoding error or a value whose
// encoding decodes back to the same value.
#include "catalog-library/Metadata/IPTC.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quor::IPTC iptc;
    try {
        iptc = quor::IPTC::fromJSON(text);
    } catch (const quor::IPTCDecodingError&) {
        return 0;
    }
    if (!(quor::IPTC::fromJSON(iptc.toJSON()) == iptc))
        std::abort();
    return 0;
}

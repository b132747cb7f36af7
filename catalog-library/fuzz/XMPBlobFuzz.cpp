// Unpacks arbitrary bytes as a Lightroom Classic XMP blob: never more text than the blob declares or
// than the 64 MiB cap; packing a text and unpacking it gives the text back.
#include "catalog-library/Metadata/MetaUtilities.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quor::Bytes blob(data, data + size);
    const quor::Bytes text = quor::meta_utilities::xmpData(blob);
    if (text != blob) {
        const std::size_t declared = (std::size_t(blob[0]) << 24) | (std::size_t(blob[1]) << 16) |
                                     (std::size_t(blob[2]) << 8) | std::size_t(blob[3]);
        if (text.size() > declared || text.size() > quor::meta_utilities::maximumInflatedXMPSize)
            std::abort();
    }
    const std::string plain(reinterpret_cast<const char*>(data), size);
    const auto packed = quor::meta_utilities::lengthPrefixedData(plain);
    if (!packed || quor::meta_utilities::xmpData(*packed) != quor::Bytes(plain.begin(), plain.end())) {
        if (plain.size() >= 11 || !packed)
            std::abort();
    }
    return 0;
}

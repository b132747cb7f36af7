// Reads arbitrary bytes as an XML property list: either a PropertyListError or a value, and a value
// that can be written again reads back equal.
#include "platform/PropertyList/PropertyList.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.substr(0, 6) == "bplist")
        return 0; // that is the binary reader's input
    quor::PropertyListLimits limits;
    limits.maxSize = 1 << 20;
    quor::PropertyValue value;
    try {
        value = quor::PropertyList::read(text, limits);
    } catch (const quor::PropertyListError&) {
        return 0;
    }
    quor::Bytes written;
    try {
        written = quor::PropertyList::write(value, quor::PropertyList::Format::xml);
    } catch (const quor::PropertyListError&) {
        return 0; // dates outside the years 1 to 9999
    }
    if (quor::PropertyList::read(written) != value)
        std::abort();
    return 0;
}

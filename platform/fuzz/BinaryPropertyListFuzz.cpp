// Reads arbitrary bytes as a binary property list: either a PropertyListError or a value, and a value
// that can be written again reads back equal.
#include "platform/PropertyList/PropertyList.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every input is taken as binary, whatever its first bytes say.
    quor::Bytes input(data, data + size);
    if (input.size() < 8)
        input.resize(8);
    std::memcpy(input.data(), "bplist00", 8);
    quor::PropertyListLimits limits;
    limits.maxSize = 1 << 20;
    quor::PropertyValue value;
    try {
        value = quor::PropertyList::read(input, limits);
    } catch (const quor::PropertyListError&) {
        return 0;
    }
    quor::Bytes written;
    try {
        written = quor::PropertyList::write(value, quor::PropertyList::Format::binary);
    } catch (const quor::PropertyListError&) {
        return 0; // null, or nesting the writer refuses
    }
    if (quor::PropertyList::read(written) != value)
        std::abort();
    return 0;
}

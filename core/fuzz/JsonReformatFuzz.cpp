// Re-formats arbitrary bytes as indented JSON (adjustment data read from a library is outside
// data): whatever comes out must be JSON again, with the same value.
#include "core/Utils/Extensions/JsonReformat.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = quor::prettyPrintedJSONString(std::span<const std::uint8_t>(data, size));
    if (!text)
        return 0;
    try {
        const auto original = nlohmann::ordered_json::parse(data, data + size);
        const auto reparsed = nlohmann::ordered_json::parse(*text);
        if (original != reparsed)
            std::abort();
    } catch (const nlohmann::json::exception&) {
        std::abort(); // accepted input, or output that is not JSON
    }
    return 0;
}

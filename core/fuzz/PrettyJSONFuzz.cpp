// Writes values built from arbitrary bytes (texts of any code points, integers, finite doubles,
// booleans, nested arrays and objects) with the pretty JSON writer: the text must read back as the
// same value.
#include "core/Utils/Extensions/JsonReformat.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// A cursor over the fuzzer's bytes. Reading past the end yields zeros instead of failing, so input
// of any length describes a complete value; no bytes at all give the empty string.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const { return at >= size; }
    std::uint8_t byte() { return empty() ? 0 : data[at++]; }
    // The first byte read ends up highest. With only 01 02 left, the result is 0x0102000000000000.
    std::uint64_t word() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | byte();
        return value;
    }
};

void appendUTF8(std::string& out, std::uint32_t cp) {
    // Encoded as it stands, a surrogate is invalid UTF-8, which the parser rejects, and the writer
    // would get the blame. 0xD800 goes out as EF BF BD.
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD; // a surrogate is no character
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string text(Input& in) {
    std::string out;
    for (int n = in.byte() % 24; n > 0 && !in.empty(); --n) {
        const std::uint8_t first = in.byte();
        // Mostly ASCII (controls, quotes, slashes and backslashes included), sometimes wider.
        const std::uint32_t cp = first < 0xC0 ? first % 0x80 : (first << 8 | in.byte()) % 0x110000;
        appendUTF8(out, cp);
    }
    return out;
}

// Arrays and objects are possible down to depth 5. At depth 6 the modulus falls from 7 to 5, which
// leaves scalars and so bounds the recursion.
Json value(Input& in, int depth) {
    switch (in.byte() % (depth < 6 ? 7 : 5)) {
    case 0:
        return text(in);
    case 1:
        return static_cast<std::int64_t>(in.word());
    case 2: {
        const std::uint64_t bits = in.word();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // JSON has no form for NaN or the infinities, so they could not read back as the same
        // value.
        return std::isfinite(d) ? Json(d) : Json(0.5);
    }
    case 3:
        return (in.byte() & 1) != 0;
    case 4:
        return nullptr;
    case 5: {
        Json array = Json::array();
        for (int n = in.byte() % 5; n > 0 && !in.empty(); --n)
            array.push_back(value(in, depth + 1));
        return array;
    }
    default: {
        Json object = Json::object();
        // The right side of an assignment is evaluated first, so a member's value is read from the
        // input before its key. A repeated key overwrites the earlier value.
        for (int n = in.byte() % 5; n > 0 && !in.empty(); --n)
            object[text(in)] = value(in, depth + 1);
        return object;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const Json original = value(in, 0);
    // ordered_json compares members in order, so reordered keys count as a difference. Numbers
    // compare by value: 1 read back for 1.0 is equal.
    try {
        if (Json::parse(quor::prettyJSONString(original)) != original)
            std::abort();
    } catch (const nlohmann::json::exception&) {
        std::abort(); // the writer wrote something that is not JSON
    }
    return 0;
}

// Builds develop-settings texts from the fuzzer's bytes with a generator of the serializer's grammar
// (nested tables, lists of numbers, strings and tables, bracketed keys, negative numbers, exponents,
// escapes, long tokens) and reads each with the parser and with the fifteen replacement steps:
// wherever the steps give a JSON object, the parser must give the same object (the steps drop the
// "Group" and "SortName" tables, which the comparison leaves out). The parser never takes more than
// 100 ms of processor time on a text.
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/fuzz/ThreadCpuTime.h"
#include "catalog-library/tests/support/LightroomDevelopRegexOracle.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

const char* const knownKeys[] = {
    "Exposure2012",
    "Temperature",
    "Tint",
    "CropAngle",
    "CropLeft",
    "ToneCurvePV2012",
    "ToneCurvePV2012Red",
    "RedEyeInfo",
    "RetouchInfo",
    "RetouchAreas",
    "PaintBasedCorrections",
    "GradientBasedCorrections",
    "CircularGradientBasedCorrections",
    "MaskGroupBasedCorrections",
    "CorrectionMasks",
    "Masks",
    "AreaModels",
    "Dabs",
    "Look",
    "Parameters",
    "Group",
    "SortName",
    "What",
    "CorrectionActive",
    "pupilSize",
    "SpotType",
    "spotType",
    "WhiteBalance",
    "ProcessVersion",
    "LensProfileSetup",
    "LensProfileEnable",
    "d",
    "s",
    "R",
};

class Generator {
public:
    explicit Generator(FuzzedDataProvider& data) : _data(data) {}

    // Whether the replacement steps cannot read the last document right (see string()).
    bool referenceCannotRead() const { return _referenceCannotRead; }

    std::string document() {
        std::string text = "s = ";
        table(text, 0, true);
        return text;
    }

private:
    void name(std::string& out) {
        if (_data.ConsumeBool()) {
            out += knownKeys[_data.ConsumeIntegralInRange<std::size_t>(0, std::size(knownKeys) - 1)];
            return;
        }
        static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
        const std::size_t length =
            _data.ConsumeIntegralInRange<std::size_t>(1, _data.ConsumeBool() ? 8 : 300);
        out += first[_data.ConsumeIntegralInRange<std::size_t>(0, sizeof(first) - 2)];
        for (std::size_t i = 1; i < length; ++i)
            out += rest[_data.ConsumeIntegralInRange<std::size_t>(0, sizeof(rest) - 2)];
        // Keys that end like the two the steps remove would be cut by them in the middle.
        const auto endsWith = [&](std::string_view suffix) {
            return out.size() >= suffix.size() &&
                   out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (endsWith("Group") || endsWith("SortName"))
            out += "X";
    }

    void number(std::string& out) {
        if (_data.ConsumeBool())
            out += '-';
        // Up to 300 digits, and exponents that keep the number within a double: the steps remove a
        // Group table without reading it, so a number beyond a double there would fail only the parser.
        const std::size_t digits =
            _data.ConsumeIntegralInRange<std::size_t>(1, _data.ConsumeBool() ? 3 : 300);
        out += static_cast<char>('1' + _data.ConsumeIntegralInRange<int>(0, 8));
        for (std::size_t i = 1; i < digits; ++i)
            out += static_cast<char>('0' + _data.ConsumeIntegralInRange<int>(0, 9));
        if (_data.ConsumeBool()) {
            out += '.';
            const std::size_t fraction = _data.ConsumeIntegralInRange<std::size_t>(1, 6);
            for (std::size_t i = 0; i < fraction; ++i)
                out += static_cast<char>('0' + _data.ConsumeIntegralInRange<int>(0, 9));
        }
        if (digits <= 8 && _data.ConsumeBool()) {
            out += _data.ConsumeBool() ? 'e' : 'E';
            if (_data.ConsumeBool())
                out += _data.ConsumeBool() ? '-' : '+';
            out += std::to_string(_data.ConsumeIntegralInRange<int>(0, 290));
        }
    }

    void string(std::string& out) {
        static const char* const pieces[] = {"a",        "Z",    " ",   "0",   "9",     ".",     ",",
                                             "d",        "=",    " = ", "{",   "}",     "} }",   ":",
                                             "\\\"",     "\\\\", "\\n", "\\t", "\\065", "\\x41", "\\u{e9}",
                                             "\xC3\xA9", "\xFF", "[",   "]",   "'"};
        out += '"';
        const std::size_t start = out.size();
        const std::size_t count = _data.ConsumeIntegralInRange<std::size_t>(0, _data.ConsumeBool() ? 6 : 500);
        for (std::size_t i = 0; i < count; ++i)
            out += pieces[_data.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces) - 1)];
        // The steps rewrite every "word =" they meet, inside strings too, and can leave valid JSON
        // that holds another string: such a text says nothing about the parser.
        if (out.find('=', start) != std::string::npos)
            _referenceCannotRead = true;
        out += '"';
    }

    void value(std::string& out, int depth) {
        switch (_data.ConsumeIntegralInRange<int>(0, depth < 4 ? 7 : 4)) {
        case 0:
        case 1:
            number(out);
            break;
        case 2:
            string(out);
            break;
        case 3:
            out += _data.ConsumeBool() ? "true" : "false";
            break;
        case 4:
            out += "{  }";
            break;
        case 5:
            table(out, depth + 1, true);
            break;
        case 6:
            list(out, depth + 1);
            break;
        default:
            listOfTables(out, depth + 1);
            break;
        }
    }

    // "{ a = 1,\nb = 2 }"
    void table(std::string& out, int depth, bool keyed) {
        const std::size_t count = _data.ConsumeIntegralInRange<std::size_t>(keyed ? 1 : 0, 6);
        if (count == 0) {
            out += "{  }";
            return;
        }
        out += "{ ";
        std::set<std::string> removable;
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                out += ",\n";
            if (depth > 0 && _data.ConsumeIntegralInRange<int>(0, 9) == 0) {
                out += "[";
                if (_data.ConsumeBool())
                    string(out);
                else
                    out += std::to_string(_data.ConsumeIntegralInRange<int>(1, 9));
                out += "]";
            } else {
                // The steps remove a "Group" or "SortName" table whole, so of two such entries in one
                // table they would keep a different one than Lua does: one of each per table.
                std::string key;
                name(key);
                if (key == "Group" || key == "SortName") {
                    if (removable.count(key))
                        key += "X";
                    removable.insert(key);
                }
                out += key;
            }
            out += " = ";
            value(out, depth);
        }
        out += " }";
    }

    // "{ 1,\n-2,\n\"d 0.5\" }"
    void list(std::string& out, int depth) {
        const std::size_t count = _data.ConsumeIntegralInRange<std::size_t>(1, 8);
        const bool strings = _data.ConsumeBool();
        out += "{ ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                out += ",\n";
            if (strings)
                string(out);
            else
                number(out);
        }
        out += " }";
        (void)depth;
    }

    // "{ { a = 1 },\n{ b = 2 } }"
    void listOfTables(std::string& out, int depth) {
        const std::size_t count = _data.ConsumeIntegralInRange<std::size_t>(1, 4);
        out += "{ ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                out += ",\n";
            table(out, depth, true);
        }
        out += " }";
    }

    FuzzedDataProvider& _data;
    bool _referenceCannotRead = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    Generator generator(provider);
    const std::string text = generator.document();

    const auto start = quor::fuzz::threadCpuTime();
    std::optional<nlohmann::json> parsed;
    try {
        parsed = quor::lightroom_develop::parseDevelopText(text);
    } catch (const quor::LightroomError&) {
    }
    const auto elapsed = quor::fuzz::threadCpuTime() - start;
    if (elapsed > std::chrono::milliseconds(100)) {
        std::fprintf(stderr, "slow text of %zu bytes\n", text.size());
        std::abort();
    }

    if (generator.referenceCannotRead())
        return 0;
    const auto expected = quor::testing::regexLuaTextToObject(text);
    if (!expected)
        return 0;
    if (!parsed ||
        quor::testing::withoutGroupEntries(*parsed) != quor::testing::withoutGroupEntries(*expected)) {
        std::fprintf(stderr, "TEXT:\n%s\nSTEPS:\n%s\nPARSER:\n%s\n", text.c_str(), expected->dump().c_str(),
                     parsed ? parsed->dump().c_str() : "(failed)");
        std::abort();
    }
    return 0;
}

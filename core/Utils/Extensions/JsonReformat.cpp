/*
 * Lays JSON out as indented text by walking the parsed tree: write handles one value and calls
 * itself for each member or element, appending to a single string. Bytes from outside go through
 * prettyPrintedJSONString, which checks size, depth and top-level kind before any text is made,
 * while prettyJSONString takes a ready tree straight to write. Both use ordered_json, because the
 * default nlohmann type would sort the keys.
 */
#include "core/Utils/Extensions/JsonReformat.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace quor {

namespace {

using Json = nlohmann::ordered_json;

// Thrown out of the parser callback to abandon the parse at once. It is not a nlohmann exception,
// so it needs its own catch.
struct TooDeep {};

void writeString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                out += c;
        }
    }
    out += '"';
}

// The bound for whole numbers is 2^53, below which the conversion to an integer is exact and in
// range. 3.0 gives "3", while 2.5 and 1e300 are left to fmt, which writes the shortest text that
// reads back as the same double.
void writeNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Whole numbers read as "1.0" are written as "1", the way the platform's number objects print.
    if (std::trunc(value) == value && std::abs(value) < 9007199254740992.0)
        out += fmt::format("{}", static_cast<std::int64_t>(value));
    else
        out += fmt::format("{}", value);
}

void writeIndent(std::string& out, int level) {
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// level is the depth of the value itself: its members are indented by level + 1, its closing
// bracket by level. The opening bracket gets no indent here, since it may follow a key on the same
// line. An empty object still gets both newlines: "{", an empty line, "}".
void write(std::string& out, const Json& value, int level) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += "{\n";
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out += ",\n";
            first = false;
            writeIndent(out, level + 1);
            writeString(out, key);
            out += " : ";
            write(out, element, level + 1);
        }
        out += '\n';
        writeIndent(out, level);
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += "[\n";
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ",\n";
            first = false;
            writeIndent(out, level + 1);
            write(out, element, level + 1);
        }
        out += '\n';
        writeIndent(out, level);
        out += ']';
        break;
    }
    case Json::value_t::string:
        writeString(out, value.get_ref<const std::string&>());
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += fmt::format("{}", value.get<std::int64_t>());
        break;
    // Read apart from the signed case, since values above 2^63 − 1 fit only the unsigned type.
    case Json::value_t::number_unsigned:
        out += fmt::format("{}", value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        writeNumber(out, value.get<double>());
        break;
    case Json::value_t::null:
    default:
        out += "null";
        break;
    }
}

} // namespace

std::optional<std::string> prettyPrintedJSONString(std::span<const std::uint8_t> data) {
    if (data.size() > maximumReformattedJSONBytes)
        return std::nullopt;
    Json parsed;
    try {
        // The depth check runs as the parser opens each level, before anything deeper is built.
        parsed = Json::parse(data.begin(), data.end(), [](int depth, Json::parse_event_t event, Json&) {
            // The outermost bracket reports depth 0, so 512 nested levels pass and the 513th is
            // refused. This also bounds how deep write recurses on the result.
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= maximumReformattedJSONDepth)
                throw TooDeep{};
            return true;
        });
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const TooDeep&) {
        return std::nullopt;
    }
    // A bare string, number, Boolean or null parses as JSON but is turned away here.
    if (!parsed.is_object() && !parsed.is_array())
        return std::nullopt;
    std::string out;
    write(out, parsed, 0);
    return out;
}

std::string prettyJSONString(const Json& value) {
    std::string out;
    write(out, value, 0);
    return out;
}

} // namespace quor

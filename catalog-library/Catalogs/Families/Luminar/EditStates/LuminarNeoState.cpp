/*
 * Turns the bytes of one JSON edit state into a LuminarNeoState, and reads the number and flag
 * texts it holds. fromJSON first parses the bytes under size and depth limits, then walks the
 * document through NeoObject, which pairs a JSON object with its key path so that each failure
 * names its place. The decode functions call one another from layer to tool to effect to
 * parameter. Errors in shape are thrown as StateCodingError and, outside a layer's edits, end the
 * whole decode. Sizes and rectangles stay as text until size() or rect() converts them, while
 * effect parameters become numbers during decoding.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoState.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace quor {

using Json = nlohmann::json;

namespace {

// ASCII digits only, and independent of the locale; a negative char simply compares as no digit.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// strtod in the C locale whatever the process's locale, for the values from_chars will not give:
// those too small for a double, which read as 0 or a subnormal.
double strtodClassic(const std::string& text) {
    // Created on the first call and kept for the life of the process; initialization of a local
    // static is thread-safe, so concurrent decodes share one locale.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // No end pointer is needed, because the caller has already seen from_chars consume the whole
    // text.
    return strtod_l(text.c_str(), nullptr, classic);
}

} // namespace

bool luminarNeoBoolean(std::string_view text) {
    return text == "true";
}

std::optional<double> luminarNeoDouble(std::string_view text) {
    std::string_view rest = text;
    // The sign is taken off here and put back at the end, since from_chars would refuse "+" and
    // the hexadecimal prefix can only be recognized once the sign is gone.
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // from_chars reads "inf" and "nan" and takes no sign and no "0x"; the first character after the
    // sign must begin a digit sequence, which also refuses a second sign and leading white space.
    if (rest.empty() || !(isDigit(rest.front()) || rest.front() == '.'))
        return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars expects hexadecimal digits without "0x", so the prefix is removed. What follows
    // must be a hex digit, or "." and a hex digit; otherwise "0x-1" would get a second sign past
    // the check above.
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
        const bool hexDigit = !rest.empty() && std::isxdigit(static_cast<unsigned char>(rest.front()));
        if (!hexDigit &&
            !(rest.size() >= 2 && rest[0] == '.' && std::isxdigit(static_cast<unsigned char>(rest[1]))))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    // Catches trailing text, as in "1.5px", where reading stops at "p". It also catches a text
    // with no number in it, such as ".", because from_chars then returns the start.
    if (end != rest.data() + rest.size())
        return std::nullopt;
    // from_chars leaves the value untouched when out of range, so strtod decides: "1e-400" gives
    // 0, "1e400" gives infinity. The full text with its sign is passed, so this branch must not
    // negate again.
    if (error == std::errc::result_out_of_range) {
        // Too large is infinity, which is refused; too small is what strtod gives.
        value = strtodClassic(std::string(text));
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    }
    if (error != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    // For "-0x1p3" the sign and prefix are gone, "1p3" reads as 8, and the result is -8.
    return negative ? -value : value;
}

std::optional<std::int64_t> luminarNeoInteger(std::string_view text) {
    // from_chars takes "-" but not "+"; after either sign a digit must follow.
    std::string_view digits = text;
    // Index where the first digit must stand: 0 after a removed "+", 1 after a kept "-". So "+-5"
    // is refused, because "-" is then at index 0, and a lone "-" is refused for having nothing at
    // index 1.
    std::size_t firstDigit = 0;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    else if (!digits.empty() && digits.front() == '-')
        firstDigit = 1;
    if (digits.size() <= firstDigit || !isDigit(digits[firstDigit]))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12.5" stops at the point and "9223372036854775808" is one past the largest value; both give
    // nothing rather than a cut or clamped number.
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Each side falls back to 0 on its own, so "12.5" by "8" gives 0 by 8. Integers beyond 2^53 may be
// rounded by the conversion to double.
Size LuminarSize::size() const {
    return {static_cast<double>(luminarNeoInteger(w).value_or(0)),
            static_cast<double>(luminarNeoInteger(h).value_or(0))};
}

Rect LuminarRect::rect() const {
    const auto number = [](const std::string& text) {
        return static_cast<double>(luminarNeoInteger(text).value_or(0));
    };
    return Rect(number(x), number(y), number(w), number(h));
}

LuminarEffectParameter LuminarNeoEffectParameter::effectParameter() const {
    LuminarEffectParameter parameter;
    parameter.name = name;
    parameter.optionalDataType = optDataType;
    // An empty optional compares unequal to 1, so a parameter whose type text did not parse
    // carries no list.
    if (optDataType == 1)
        parameter.optionalDataAsDoubleArray = optDataValueArray;
    parameter.value = value;
    parameter.visibleMin = min;
    parameter.visibleMax = max;
    return parameter;
}

namespace {

// Wording for error messages. The default branch gathers the signed, unsigned and floating number
// types, so 5 and 5.0 are both "a number".
const char* kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::binary:
        return "binary data";
    case Json::value_t::discarded:
        return "nothing";
    default:
        return "a number";
    }
}

// Only the message text gets this wording; the path stored in the error stays empty for the root.
std::string placeText(const std::string& path) {
    return path.empty() ? std::string("the root") : path;
}

[[noreturn]] void typeMismatch(const std::string& path, std::string_view expected, const Json& found) {
    throw StateCodingError(StateCodingError::Kind::typeMismatch, path,
                           "Expected " + std::string(expected) + " but found " + kindName(found) + " at " +
                               placeText(path));
}

[[noreturn]] void valueNotFound(const std::string& path, std::string_view expected) {
    throw StateCodingError(StateCodingError::Kind::valueNotFound, path,
                           "Expected " + std::string(expected) + " but found null at " + placeText(path));
}

// Null is tested before the kind so that it is reported as valueNotFound; a string expected where
// 5 stands is a typeMismatch. The same reference is returned, which lets callers chain the check
// into the read.
const Json& requireKind(const Json& value, Json::value_t kind, std::string_view expected,
                        const std::string& path) {
    if (value.is_null())
        valueNotFound(path, expected);
    if (value.type() != kind)
        typeMismatch(path, expected, value);
    return value;
}

// Returns a copy, so the decoded state does not depend on the JSON document staying alive.
std::string stringValue(const Json& value, const std::string& path) {
    return requireKind(value, Json::value_t::string, "a string", path).get_ref<const std::string&>();
}

// One object of the document with its key path. Lookups never insert and never convert.
class NeoObject {
public:
    NeoObject(const Json& value, std::string path) : _object(value), _path(std::move(path)) {
        // Uses the member _path, as the parameter has been moved from by now. Throwing here means
        // that a constructed NeoObject wraps a JSON object and nothing else.
        requireKind(value, Json::value_t::object, "an object", _path);
    }

    std::string pathOf(std::string_view key) const { return plistcoding::keyPath(_path, key); }

    // Nothing for a missing key or a null.
    const Json* find(std::string_view key) const {
        const auto found = _object.find(key);
        if (found == _object.end() || found->is_null())
            return nullptr;
        // Points into the document. The kind is not checked yet; that is left to the caller.
        return &*found;
    }

    // Tells a missing key (keyNotFound) from a null (valueNotFound). The expected text only words
    // the null message; the caller still has to check the kind.
    const Json& require(std::string_view key, std::string_view expected) const {
        const auto found = _object.find(key);
        if (found == _object.end())
            throw StateCodingError(StateCodingError::Kind::keyNotFound, pathOf(key),
                                   "No value for the key \"" + std::string(key) + "\" at " +
                                       placeText(pathOf(key)));
        if (found->is_null())
            valueNotFound(pathOf(key), expected);
        return *found;
    }

    std::string requireString(std::string_view key) const {
        return stringValue(require(key, "a string"), pathOf(key));
    }

    std::optional<std::string> optionalString(std::string_view key) const {
        const Json* value = find(key);
        if (value == nullptr)
            return std::nullopt;
        return stringValue(*value, pathOf(key));
    }

    // The flag must be text: a bare JSON true is a typeMismatch, while "True", "1", a null and a
    // missing key all give false.
    bool boolean(std::string_view key) const {
        const std::optional<std::string> text = optionalString(key);
        return text && luminarNeoBoolean(*text);
    }

    // The elements of an optional array, each checked by `element` with its path.
    template <class Element>
    std::optional<std::vector<Element>> optionalArray(std::string_view key, auto element) const {
        const Json* value = find(key);
        // A missing array gives nothing, but an empty one gives an empty vector, and the two stay
        // distinguishable in the state.
        if (value == nullptr)
            return std::nullopt;
        const std::string path = pathOf(key);
        requireKind(*value, Json::value_t::array, "an array", path);
        std::vector<Element> result;
        result.reserve(value->size());
        std::size_t index = 0;
        // A null element is not skipped: it reaches the element function like the others. The
        // first element that throws discards the whole list.
        for (const Json& item : *value)
            result.push_back(element(item, plistcoding::indexPath(path, index++)));
        return result;
    }

private:
    // A reference, not a copy: the JSON value must outlive this object.
    const Json& _object;
    std::string _path;
};

// Both keys must hold strings, but the strings are not parsed here, so a side of "abc" decodes and
// later reads as 0.
LuminarSize decodeSize(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    return {object.requireString("w"), object.requireString("h")};
}

LuminarRect decodeRect(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    // The braces fill the fields by position, so this order must match the declaration order in
    // LuminarRect.
    return {object.requireString("x"), object.requireString("y"), object.requireString("w"),
            object.requireString("h")};
}

LuminarNeoEffectParameter decodeParameter(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    LuminarNeoEffectParameter parameter;
    parameter.name = object.requireString("name");
    parameter.prettyName = object.optionalString("pretty_name");
    // Missing and unparsable texts both leave the value at 0.
    if (const auto text = object.optionalString("value"))
        parameter.value = luminarNeoDouble(*text).value_or(0);
    const auto textOrZero = object.optionalString("default");
    // Here the two cases differ: a missing default is 0, but one that does not parse is nothing.
    parameter.valueDefault = textOrZero ? luminarNeoDouble(*textOrZero) : std::optional<double>(0);
    if (const auto text = object.optionalString("min"))
        parameter.min = luminarNeoDouble(*text);
    if (const auto text = object.optionalString("max"))
        parameter.max = luminarNeoDouble(*text);
    const auto typeText = object.optionalString("opt_data_type");
    // A missing type counts as 0, so its data is read as text. An unparsable type is nothing,
    // equals neither 0 nor 1, and leaves the data unread.
    parameter.optDataType = typeText ? luminarNeoInteger(*typeText) : std::optional<std::int64_t>(0);
    if (parameter.optDataType == 0) {
        parameter.optDataValueOne = object.optionalString("opt_data_value");
    } else if (parameter.optDataType == 1) {
        parameter.optDataValueArray =
            object.optionalArray<double>("opt_data_value", [](const Json& item, const std::string& at) {
                // A bad text becomes 0 instead of being dropped, so later values keep their
                // positions: "1", "x", "3" gives 1, 0, 3.
                return luminarNeoDouble(stringValue(item, at)).value_or(0);
            });
    }
    return parameter;
}

LuminarNeoToolEffect decodeEffect(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    LuminarNeoToolEffect effect;
    effect.id = object.requireString("id");
    // The array is decoded in full before the map is filled. The map sorts by name, so the
    // document's order of parameters is not kept.
    if (auto parameters = object.optionalArray<LuminarNeoEffectParameter>("params_array", decodeParameter))
        for (LuminarNeoEffectParameter& parameter : *parameters)
            effect.paramsDictionary.insert_or_assign(parameter.name, std::move(parameter));
    return effect;
}

LuminarNeoToolEffectList decodeTool(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    LuminarNeoToolEffectList tool;
    tool.permanent = object.boolean("permanent");
    tool.enabled = object.boolean("enabled");
    // Optional here; a tool without a name decodes, but the state proxy passes over it.
    tool.toolName = object.optionalString("tool_name");
    tool.mask = object.optionalString("mask");
    tool.sourceImage = object.optionalString("source_image");
    tool.blendMode = object.optionalString("blend_mode");
    if (auto effects = object.optionalArray<LuminarNeoToolEffect>("effects_array", decodeEffect))
        for (LuminarNeoToolEffect& effect : *effects)
            tool.effectsDictionary.insert_or_assign(effect.id, std::move(effect));
    return tool;
}

LuminarNeoLayer decodeLayer(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    LuminarNeoLayer layer;
    layer.enabled = object.boolean("enabled");
    layer.alive = object.boolean("alive");
    layer.currEditInedx = object.optionalString("curr_edit_inedx");
    layer.sourceImage = object.optionalString("source_image");
    layer.mask = object.optionalString("mask");
    layer.blendMode = object.optionalString("blend_mode");
    layer.opacity = object.optionalString("opacity");
    layer.defaultBlendMode = object.optionalString("default_blend_mode");
    layer.defaultOpacity = object.optionalString("default_opacity");
    // Decoded outside the try below, so an element that is not a string fails the whole document,
    // not just this layer.
    layer.transformation = object.optionalArray<std::string>("transformation", stringValue);
    // A layer whose edits do not decode keeps everything else; the error goes nowhere.
    try {
        // The limit errors cannot be swallowed here, because parsing has finished before any layer
        // is decoded.
        layer.editsArray = object.optionalArray<LuminarNeoToolEffectList>("edits_array", decodeTool);
    } catch (const StateCodingError&) {
        layer.editsArray.reset();
    }
    return layer;
}

LuminarNeoState::CropCanvas decodeCropCanvas(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    LuminarNeoState::CropCanvas canvas;
    // Kept as text; the proxy's cropDescription() parses it and uses 0 if it is not a number.
    canvas.cropRotation = object.requireString("crop_rotation");
    canvas.cropRect = decodeRect(object.require("crop_rect", "an object"), object.pathOf("crop_rect"));
    canvas.cropRatio = decodeSize(object.require("crop_ratio", "an object"), object.pathOf("crop_ratio"));
    canvas.cropFlipH = object.boolean("crop_flip_h");
    canvas.cropFlipV = object.boolean("crop_flip_v");
    return canvas;
}

LuminarNeoState::CreationInfo decodeCreationInfo(const Json& value, const std::string& path) {
    const NeoObject object(value, path);
    // Filled by position, so the order follows the fields of CreationInfo. An empty object is
    // enough, since each key is optional.
    return {object.optionalString("app_name"), object.optionalString("mipl_version"),
            object.optionalString("platform"), object.optionalString("state_version"),
            object.optionalString("resource_version")};
}

// Parses the bytes, refusing nesting past the limit as the parser opens each level, before anything
// deeper is built.
Json parseBounded(std::string_view bytes) {
    // Checked before parsing so that an oversized input costs no parse; exactly maxStateSize bytes
    // still passes.
    if (bytes.size() > LuminarNeoLimits::maxStateSize)
        throw StateCodingError(StateCodingError::Kind::limitExceeded, {},
                               "The Luminar Neo state is larger than " +
                                   std::to_string(LuminarNeoLimits::maxStateSize) + " bytes");
    const auto bound = [](int depth, Json::parse_event_t event, Json&) {
        // The root opens at depth 0, so with a limit of 32 the container at depth 31 is the last
        // accepted and one at depth 32 throws.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= LuminarNeoLimits::maxNesting)
            throw StateCodingError(StateCodingError::Kind::limitExceeded, {},
                                   "The Luminar Neo state nests deeper than " +
                                       std::to_string(LuminarNeoLimits::maxNesting) + " levels");
        // Returning false would make the parser drop the value from the document.
        return true;
    };
    try {
        return Json::parse(bytes.begin(), bytes.end(), bound);
    } catch (const Json::exception& error) {
        throw StateCodingError(StateCodingError::Kind::dataCorrupted, {},
                               std::string("The data is not valid JSON: ") + error.what());
    }
}

} // namespace

LuminarNeoState LuminarNeoState::fromJSON(std::string_view bytes) {
    // Held in a named local because NeoObject and the pointers from find() refer into it until
    // decoding ends.
    const Json document = parseBounded(bytes);
    const NeoObject object(document, {});
    LuminarNeoState state;
    if (const Json* canvas = object.find("crop_canvas"))
        state.cropCanvas = decodeCropCanvas(*canvas, object.pathOf("crop_canvas"));
    if (const Json* size = object.find("canvas_size"))
        state.canvasSize = decodeSize(*size, object.pathOf("canvas_size"));
    state.layersArray = object.optionalArray<LuminarNeoLayer>("layers_array", decodeLayer);
    // The one required key at the root: without it the decoded layers and canvas are discarded
    // with the exception.
    state.creationInfo =
        decodeCreationInfo(object.require("creation_info", "an object"), object.pathOf("creation_info"));
    return state;
}

} // namespace quor

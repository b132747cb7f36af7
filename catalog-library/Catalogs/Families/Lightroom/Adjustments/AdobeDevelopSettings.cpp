/*
 * Converts Adobe develop settings between JSON and the AdobeDevelopSettings struct. The fields
 * live in one table, AdobeDevelopSettingsFields.def, which is included again and again with its
 * four macros defined differently each time: to list keys, number fields, decode, encode and
 * count. Decoding goes through the overloaded read functions, which carry a path so that an error
 * can name the value at fault; encoding goes through the matching write functions. Static
 * assertions at the end tie the table to the counts declared in the class.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace quor {

namespace {

using nlohmann::json;
using Kind = AdobeDevelopSettingsDecodingError::Kind;

// Words for error messages. The three ways nlohmann stores a number read the same to the user.
std::string_view kindName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a Boolean";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    default:
        return "an unsupported value";
    }
}

// Being noreturn, this lets the readers below go straight on after a check: past it, the value has
// the expected type.
[[noreturn]] void typeMismatch(const std::string& path, std::string_view expected, const json& found) {
    throw AdobeDevelopSettingsDecodingError(
        Kind::other, path, {},
        fmt::format("Expected to decode {} but found {} instead.", expected, kindName(found)));
}

[[noreturn]] void corrupted(const std::string& path, const std::string& description) {
    throw AdobeDevelopSettingsDecodingError(Kind::dataCorrupted, path, {}, description);
}

// At the root the path is empty and the key stands alone; below it, "A" and "B" give "A.B".
std::string childPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// "A" and 2 give "A[2]"; indexes count from zero.
std::string elementPath(const std::string& path, std::size_t index) {
    return fmt::format("{}[{}]", path, index);
}

// The conversions of one JSON value into a field's type; `path` names the value in errors.
void read(const json& value, std::int64_t& out, const std::string& path) {
    // The parser stores a non-negative integer as unsigned and a negative one as signed, so both
    // cases occur in ordinary input.
    switch (value.type()) {
    case json::value_t::number_integer:
        out = value.get<std::int64_t>();
        return;
    case json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            corrupted(path, fmt::format("Parsed JSON number <{}> does not fit in Int64.", number));
        out = static_cast<std::int64_t>(number);
        return;
    }
    case json::value_t::number_float: {
        // A whole number written as a float is accepted, so 3.0 gives 3 while 3.5 is refused.
        // Integers too large for 64 bits, such as 20000000000000000000, are also parsed as floats
        // and fail the upper bound. The check must precede the cast, which is undefined out of
        // range.
        const double number = value.get<double>();
        // -2^63 is exact in a double; 2^63 is the first value above the range.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            corrupted(path, fmt::format("Parsed JSON number <{}> does not fit in Int64.", value.dump()));
        out = static_cast<std::int64_t>(number);
        return;
    }
    default:
        typeMismatch(path, "Int64", value);
    }
}

// Integers are accepted as well, so 5 gives 5.0; true and false are not numbers here.
void read(const json& value, double& out, const std::string& path) {
    if (!value.is_number())
        typeMismatch(path, "Double", value);
    out = value.get<double>();
}

// Strict: 0 and 1 are refused rather than taken as false and true.
void read(const json& value, bool& out, const std::string& path) {
    if (!value.is_boolean())
        typeMismatch(path, "Bool", value);
    out = value.get<bool>();
}

void read(const json& value, std::string& out, const std::string& path) {
    if (!value.is_string())
        typeMismatch(path, "String", value);
    out = value.get_ref<const std::string&>();
}

// A value that is not a string is a type mismatch, while a string that names no preset is reported
// as corrupted data.
void read(const json& value, WhiteBalance& out, const std::string& path) {
    if (!value.is_string())
        typeMismatch(path, "String", value);
    const auto preset = white_balance::fromName(value.get_ref<const std::string&>());
    if (!preset)
        corrupted(path,
                  fmt::format("Cannot initialize WhiteBalance from invalid String value {}", value.dump()));
    out = *preset;
}

// Declared ahead because the struct readers below call these two, whose definitions in turn have
// to come after those readers.
template <class T>
void readOptional(const json& object, std::string_view key, std::optional<T>& out, const std::string& path);
template <class T>
void readRequired(const json& object, std::string_view key, T& out, const std::string& path);

// Without this check a value of another type would pass as an object with no keys, since find on
// it returns end(): a struct with only optional fields would decode as empty instead of failing.
const json& requireObject(const json& value, const std::string& path) {
    if (!value.is_object())
        typeMismatch(path, "a keyed object", value);
    return value;
}

void read(const json& value, AdobeLocalCorrection& out, const std::string& path) {
    requireObject(value, path);
    readRequired(value, "CorrectionActive", out.CorrectionActive, path);
    readOptional(value, "What", out.What, path);
}

void read(const json& value, RedEyeCorrection& out, const std::string& path) {
    requireObject(value, path);
    readRequired(value, "pupilSize", out.pupilSize, path);
}

// The key here is "SpotType" and in RetouchInfo "spotType"; lookup is case-sensitive, so the two
// are not interchangeable.
void read(const json& value, RetouchArea& out, const std::string& path) {
    requireObject(value, path);
    readOptional(value, "SpotType", out.SpotType, path);
}

void read(const json& value, RetouchInfo& out, const std::string& path) {
    requireObject(value, path);
    readOptional(value, "spotType", out.spotType, path);
}

// The read overload of an element or field type must be declared above the templates that call it.
// A template sees by ordinary lookup only what is declared before it, and argument-dependent
// lookup does not reach into this unnamed namespace.
template <class T>
void read(const json& value, std::vector<T>& out, const std::string& path) {
    if (!value.is_array())
        typeMismatch(path, "an array", value);
    out.clear();
    out.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        const json& element = value[index];
        // A null element is an error, unlike a null optional field, because the vector has no way
        // to hold a missing item.
        if (element.is_null())
            typeMismatch(elementPath(path, index), "a value", element);
        T item{};
        read(element, item, elementPath(path, index));
        out.push_back(std::move(item));
    }
}

// A missing key and an explicit null mean the same: no value. Otherwise the value is read into a
// local first, so a failed read leaves the field as it was.
template <class T>
void readOptionalValue(const json* found, std::string_view key, std::optional<T>& out,
                       const std::string& path) {
    if (!found || found->is_null()) {
        out.reset();
        return;
    }
    T value{};
    read(*found, value, childPath(path, key));
    out = std::move(value);
}

template <class T>
void readOptional(const json& object, std::string_view key, std::optional<T>& out, const std::string& path) {
    const auto found = object.find(key);
    readOptionalValue(found == object.end() ? nullptr : &*found, key, out, path);
}

// Missing and null are told apart in the error. If the second item of a list "A" lacks
// "pupilSize", the path is "A[1]" and the key is given separately; if it is null, the path is
// "A[1].pupilSize" and the key is empty.
template <class T>
void readRequired(const json& object, std::string_view key, T& out, const std::string& path) {
    const auto found = object.find(key);
    if (found == object.end())
        throw AdobeDevelopSettingsDecodingError(Kind::keyNotFound, path, std::string(key),
                                                fmt::format("No value associated with key \"{}\".", key));
    if (found->is_null())
        throw AdobeDevelopSettingsDecodingError(
            Kind::other, childPath(path, key), {},
            fmt::format("Expected a value for key \"{}\" but found null instead.", key));
    read(*found, out, childPath(path, key));
}

// The encodings, the other way round.
void write(nlohmann::ordered_json& out, std::int64_t value) {
    out = value;
}
// JSON has no NaN or infinity: nlohmann writes them as null, which an optional field reads back as
// no value and a required one refuses.
void write(nlohmann::ordered_json& out, double value) {
    out = value;
}
void write(nlohmann::ordered_json& out, bool value) {
    out = value;
}
void write(nlohmann::ordered_json& out, const std::string& value) {
    out = value;
}
void write(nlohmann::ordered_json& out, WhiteBalance value) {
    out = std::string(white_balance::name(value));
}

// An absent text leaves its key out instead of writing null.
void writeOptionalText(nlohmann::ordered_json& out, std::string_view key,
                       const std::optional<std::string>& value) {
    if (value)
        out[std::string(key)] = *value;
}

void write(nlohmann::ordered_json& out, const AdobeLocalCorrection& value) {
    out = nlohmann::ordered_json::object();
    out["CorrectionActive"] = value.CorrectionActive;
    writeOptionalText(out, "What", value.What);
}
void write(nlohmann::ordered_json& out, const RedEyeCorrection& value) {
    out = nlohmann::ordered_json::object();
    out["pupilSize"] = value.pupilSize;
}
// Made an object first, so that an area without a spot type is written as {} and not as null,
// which the array reader would reject.
void write(nlohmann::ordered_json& out, const RetouchArea& value) {
    out = nlohmann::ordered_json::object();
    writeOptionalText(out, "SpotType", value.SpotType);
}
void write(nlohmann::ordered_json& out, const RetouchInfo& value) {
    out = nlohmann::ordered_json::object();
    writeOptionalText(out, "spotType", value.spotType);
}

template <class T>
void write(nlohmann::ordered_json& out, const std::vector<T>& values) {
    // Set to an array even when there are no values, so an empty list is written as [] and not
    // null.
    out = nlohmann::ordered_json::array();
    for (const T& value : values) {
        nlohmann::ordered_json element;
        write(element, value);
        out.push_back(std::move(element));
    }
}

} // namespace

// The base class is initialised before the members, so codingPath is still whole when the message
// is built and is moved from only afterwards. The description is taken from what() and so includes
// the path suffix.
AdobeDevelopSettingsDecodingError::AdobeDevelopSettingsDecodingError(Kind kind, std::string codingPath,
                                                                     std::string key,
                                                                     const std::string& description)
    : Error(codingPath.empty() ? description : description + " (at " + codingPath + ")"), _kind(kind),
      _codingPath(std::move(codingPath)), _key(std::move(key)), _description(what()) {}

// The keys in table order, built on first use. A constant field has a JSON key of its own, apart
// from its member name; for the others the two are equal. fieldIndices() relies on this order
// matching FieldIndex.
const std::vector<std::string_view>& AdobeDevelopSettings::keys() {
    static const std::vector<std::string_view> keys = {
#define ADOBE_DEVELOP_OPTIONAL(Type, Name) #Name,
#define ADOBE_DEVELOP_REQUIRED(Type, Name) #Name,
#define ADOBE_DEVELOP_FIXED(Type, Name, value) #Name,
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value) Key,
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT
    };
    return keys;
}

namespace {

// The position of each field in the table.
enum FieldIndex : std::size_t {
// All four kinds of field get a number, even those that decode skips; leaving one out would shift
// the later numbers away from their positions in keys().
#define ADOBE_DEVELOP_OPTIONAL(Type, Name) field_##Name,
#define ADOBE_DEVELOP_REQUIRED(Type, Name) field_##Name,
#define ADOBE_DEVELOP_FIXED(Type, Name, value) field_##Name,
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value) field_##Name,
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT
    // One past the last field, and so the size of the pointer array in decode.
    fieldIndexCount
};

// The field of each key, for one pass over an object's entries.
const std::unordered_map<std::string_view, std::size_t>& fieldIndices() {
    static const std::unordered_map<std::string_view, std::size_t> indices = [] {
        std::unordered_map<std::string_view, std::size_t> result;
        const auto& keys = AdobeDevelopSettings::keys();
        for (std::size_t index = 0; index < keys.size(); ++index)
            result.emplace(keys[index], index);
        return result;
    }();
    return indices;
}

} // namespace

AdobeDevelopSettings AdobeDevelopSettings::decode(const nlohmann::json& object) {
    if (!object.is_object())
        typeMismatch({}, "a keyed object", object);
    // The values of the fields' keys, found in one pass; then the fields in declaration order.
    std::array<const json*, fieldIndexCount> values{};
    const auto& indices = fieldIndices();
    // Keys outside the table are ignored. The pointers kept refer into `object`, which is not
    // changed while they are in use, so no value is copied here.
    for (const auto& [key, value] : object.get_ref<const json::object_t&>()) {
        const auto found = indices.find(key);
        if (found != indices.end())
            values[found->second] = &value;
    }
    // Since the fields are read in table order, input with several faults reports the first in the
    // table, not the first in the text.
    AdobeDevelopSettings settings;
    const std::string root;
    // The counterpart of readRequired for a value already looked up: a null pointer means the key
    // was missing, a JSON null that it was there without a value.
    const auto requiredValue = [&](const json* value, std::string_view key) -> const json& {
        if (!value)
            throw AdobeDevelopSettingsDecodingError(Kind::keyNotFound, root, std::string(key),
                                                    fmt::format("No value associated with key \"{}\".", key));
        if (value->is_null())
            throw AdobeDevelopSettingsDecodingError(
                Kind::other, std::string(key), {},
                fmt::format("Expected a value for key \"{}\" but found null instead.", key));
        return *value;
    };
#define ADOBE_DEVELOP_OPTIONAL(Type, Name)                                                                   \
    readOptionalValue(values[field_##Name], #Name, settings.Name, root);
#define ADOBE_DEVELOP_REQUIRED(Type, Name)                                                                   \
    read(requiredValue(values[field_##Name], #Name), settings.Name, #Name);
// Fixed and constant fields expand to nothing: whatever the input holds under their keys is
// ignored and the members keep their initial values.
#define ADOBE_DEVELOP_FIXED(Type, Name, value)
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value)
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT
    return settings;
}

AdobeDevelopSettings AdobeDevelopSettings::decode(std::string_view jsonText) {
    // With exceptions turned off, bad text yields a discarded value, which becomes this class's
    // own error instead of nlohmann's.
    json object = json::parse(jsonText, nullptr, false);
    if (object.is_discarded())
        corrupted({}, "The given data was not valid JSON.");
    return decode(object);
}

std::string AdobeDevelopSettings::encode() const {
    // The ordered variant keeps insertion order, so the keys come out in table order instead of
    // alphabetically.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
// The test has to come before out[...], which inserts a null entry for a key that is not there
// yet.
#define ADOBE_DEVELOP_OPTIONAL(Type, Name)                                                                   \
    if (Name)                                                                                                \
        write(out[#Name], *Name);
#define ADOBE_DEVELOP_REQUIRED(Type, Name) write(out[#Name], Name);
// A fixed field is written like an optional one, when it holds a value, although decode never
// reads it.
#define ADOBE_DEVELOP_FIXED(Type, Name, value) ADOBE_DEVELOP_OPTIONAL(Type, Name)
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value) write(out[Key], Name);
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT
    // Written on one line with non-ASCII text left as UTF-8. Invalid UTF-8 is replaced by U+FFFD,
    // where the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Unset values stand for the full frame: no angle, left and top at 0, right and bottom at 1, so
// settings without any crop are an identity. The comparison is strict: a value off by the whole
// tolerance is not near, and neither is NaN.
bool AdobeDevelopSettings::isIdentityCropAndStraighten() const {
    const double tolerance = SYNTHETIC_CROP_TOLERANCE;
    const auto near = [tolerance](double value, double target) {
        return std::fabs(value - target) < tolerance;
    };
    return near(CropAngle.value_or(0.0), 0.0) && near(CropLeft.value_or(0.0), 0.0) &&
           near(CropTop.value_or(0.0), 0.0) && near(CropRight.value_or(1.0), 1.0) &&
           near(CropBottom.value_or(1.0), 1.0);
}

// The field table and the declared counts agree.
namespace {
// Evaluated by the compiler: each table row becomes one increment.
constexpr std::size_t countFields() {
    std::size_t count = 0;
#define ADOBE_DEVELOP_OPTIONAL(Type, Name) ++count;
#define ADOBE_DEVELOP_REQUIRED(Type, Name) ++count;
#define ADOBE_DEVELOP_FIXED(Type, Name, value) ++count;
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value) ++count;
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT
    return count;
}

template <class T>
constexpr bool isInt = std::is_same_v<T, adobe_develop_field::Int>;

// Counts integer fields that may be absent, which covers the optional and fixed kinds; required
// and constant rows expand to nothing.
constexpr std::size_t countOptionalIntegers() {
    std::size_t count = 0;
#define ADOBE_DEVELOP_OPTIONAL(Type, Name) count += isInt<adobe_develop_field::Type> ? 1 : 0;
#define ADOBE_DEVELOP_REQUIRED(Type, Name)
#define ADOBE_DEVELOP_FIXED(Type, Name, value) count += isInt<adobe_develop_field::Type> ? 1 : 0;
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value)
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT
    return count;
}

// Adding or removing a table row, or changing the type of an optional one to or from Int, stops
// the build until the counts in the class are updated.
static_assert(countFields() == AdobeDevelopSettings::fieldCount);
static_assert(countOptionalIntegers() == AdobeDevelopSettings::optionalIntegerCount);
} // namespace

} // namespace quor

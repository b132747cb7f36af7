/*
 * Turns graphs of values into archive bytes and back, leaving the bytes themselves to a JSON or a
 * keyed back end chosen by the format argument. A file passes a type and size check, is read into
 * memory and goes on to unarchive(), which checks the size again before the back end runs. Back
 * ends build objects through registered factories, which read their fields with the typed decode
 * calls; those all rest on decodeValue(). Colours and points travel as text and are parsed by a
 * common number reader. Failures are thrown as KeyedArchiveError, while missing fields mostly
 * decode to defaults.
 */
#include "platform/KeyedArchive/KeyedArchive.h"

#include "platform/KeyedArchive/KeyedArchiveFormats.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

namespace quor {

namespace keyedarchive {

// One "$" is put before a key that starts with one: "$class" becomes "$$class" and "$$a" becomes
// "$$$a". Other keys, the empty one included, stay as they are, so no escaped key can equal one of
// the format's own.
std::string escapedKey(std::string_view key) {
    return !key.empty() && key[0] == '$' ? "$" + std::string(key) : std::string(key);
}

// Undoes escapedKey(): "$$class" gives "$class". A lone "$", or one followed by another character,
// was not made by escaping and gives nullopt. The result is a view into the argument and lives no
// longer than its text.
std::optional<std::string_view> unescapedKey(std::string_view stored) {
    if (stored.empty() || stored[0] != '$')
        return stored;
    if (stored.size() >= 2 && stored[1] == '$')
        return stored.substr(1);
    return std::nullopt;
}

// Control does not come back from here; callers go on to use the value they have just tested
// without a return of their own.
void fail(KeyedArchiveError::Reason reason, const std::string& message) {
    throw KeyedArchiveError(reason, message);
}

// The budget is the input size times the allowed factor, plus a fixed 65536 bytes: 1000 bytes with
// a factor of 10 give 75536. The fixed part leaves room for tiny inputs, and a factor of 0 counts
// as 1.
std::size_t expansionBudget(std::size_t inputSize, const KeyedArchiveLimits& limits) {
    constexpr std::size_t allowance = 64 * 1024;
    const std::size_t factor = std::max<std::size_t>(limits.maxExpansion, 1);
    const std::size_t maximum = std::numeric_limits<std::size_t>::max();
    // The division tests for overflow before the multiplication can wrap; a product that would not
    // fit gives the largest size instead of a small wrapped one.
    return inputSize > (maximum - allowance) / factor ? maximum : inputSize * factor + allowance;
}

} // namespace keyedarchive

using keyedarchive::fail;
using Reason = KeyedArchiveError::Reason;

namespace {

// One lasting null value, so lookups that find nothing can still return a reference.
const ArchiveValue& nullArchiveValue() {
    static const ArchiveValue value;
    return value;
}

// The numbers of a text such as "0.5 0.25 1" (NSColor components) or "{0.5, 0.25}" (a point): every
// run of characters that can belong to a number is read as one.
std::vector<double> numbersIn(std::string_view text) {
    std::vector<double> numbers;
    std::size_t i = 0;
    // Signs and exponent letters belong to a run, so "1e-3" is one number, while spaces, commas
    // and braces separate.
    const auto isNumberCharacter = [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    };
    while (i < text.size()) {
        if (!isNumberCharacter(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isNumberCharacter(text[end]))
            ++end;
        std::string_view token = text.substr(i, end - i);
        // from_chars does not accept a leading plus sign.
        if (!token.empty() && token[0] == '+')
            token.remove_prefix(1);
        double value = 0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        // One run that is not wholly a number discards the entire result: "1-2" stops after the 1
        // and gives an empty list, not a partial one. Callers notice this by the count.
        if (result.ec != std::errc() || result.ptr != token.data() + token.size())
            return {};
        numbers.push_back(value);
        i = end;
    }
    return numbers;
}

// Joins the numbers with single spaces, as in "0.5 0.25 0.75", in the shortest form that reads
// back as the same double.
std::string componentText(std::initializer_list<double> components) {
    std::string text;
    for (const double component : components) {
        if (!text.empty())
            text += ' ';
        text += fmt::format("{}", component);
    }
    return text;
}

} // namespace

std::vector<std::string> ArchivedObject::archivedClassHierarchy() const {
    return {archivedClassName(), "NSObject"};
}

// Containers are rebuilt element by element, so that an array of property values has the kind
// array here and not scalar. A null leaves the storage in its default state.
ArchiveValue::ArchiveValue(const PropertyValue& value) {
    switch (value.type()) {
    case PropertyValue::Type::null:
        break;
    case PropertyValue::Type::array: {
        Array elements;
        elements.reserve(value.size());
        for (const PropertyValue& element : value.arrayValue())
            elements.emplace_back(element);
        _storage = std::move(elements);
        break;
    }
    case PropertyValue::Type::dictionary: {
        Dictionary entries;
        entries.reserve(value.size());
        for (const auto& [key, element] : value.dictionaryValue())
            entries.emplace(key, ArchiveValue(element));
        _storage = std::move(entries);
        break;
    }
    default:
        _storage = value;
    }
}

// A missing key, or a value that is not a dictionary, gives null, so lookups can be chained
// without a check at each step. A stored null looks the same as a missing entry.
const ArchiveValue& ArchiveValue::operator[](std::string_view key) const {
    if (const auto* entries = dictionary()) {
        if (const auto it = entries->find(key); it != entries->end())
            return it->second;
    }
    return nullArchiveValue();
}

const ArchiveValue& ArchiveValue::operator[](std::size_t index) const {
    if (const auto* elements = array(); elements && index < elements->size())
        return (*elements)[index];
    return nullArchiveValue();
}

// Counts array elements or dictionary entries; any other kind gives 0, even a string with text in
// it.
std::size_t ArchiveValue::size() const {
    if (const auto* elements = array())
        return elements->size();
    if (const auto* entries = dictionary())
        return entries->size();
    return 0;
}

// A single object at any depth makes the whole result nullopt, since property lists have no place
// for one. A null is no failure: it converts to a null property value.
std::optional<PropertyValue> ArchiveValue::propertyValue() const {
    switch (kind()) {
    case Kind::null:
        return PropertyValue();
    case Kind::scalar:
        return *scalar();
    case Kind::object:
        return std::nullopt;
    case Kind::array: {
        PropertyValue::Array elements;
        elements.reserve(size());
        for (const ArchiveValue& element : *array()) {
            auto converted = element.propertyValue();
            if (!converted)
                return std::nullopt;
            elements.push_back(std::move(*converted));
        }
        return PropertyValue(std::move(elements));
    }
    case Kind::dictionary: {
        PropertyValue::Dictionary entries;
        entries.reserve(size());
        for (const auto& [key, element] : *dictionary()) {
            auto converted = element.propertyValue();
            if (!converted)
                return std::nullopt;
            entries.emplace(key, std::move(*converted));
        }
        return PropertyValue(std::move(entries));
    }
    }
    return std::nullopt;
}

bool operator==(const ArchiveValue& a, const ArchiveValue& b) {
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case ArchiveValue::Kind::null:
        return true;
    case ArchiveValue::Kind::scalar:
        return *a.scalar() == *b.scalar();
    case ArchiveValue::Kind::object:
        // Objects are equal only when they are the same object; two with equal fields compare
        // unequal.
        return a.object() == b.object();
    case ArchiveValue::Kind::array:
        return *a.array() == *b.array();
    case ArchiveValue::Kind::dictionary: {
        const auto& x = *a.dictionary();
        const auto& y = *b.dictionary();
        if (x.size() != y.size())
            return false;
        // The order of entries does not matter. With equal sizes, finding each key of x in y
        // proves that the key sets match, so y needs no walk of its own.
        for (const auto& [key, value] : x) {
            const auto it = y.find(key);
            if (it == y.end() || !(it->second == value))
                return false;
        }
        return true;
    }
    }
    return false;
}

void KeyedEncoder::encodePoint(std::string_view key, ArchivedPoint point) {
    // Doubled braces are literal ones, so the point 0.5, 0.25 is stored as the string "{0.5,
    // 0.25}", which decodePoint() takes apart again.
    encode(key, ArchiveValue(fmt::format("{{{}, {}}}", point.x, point.y)));
}

namespace {

// The number under key as the Foundation coders convert it; nullopt when the key is missing.
std::optional<PropertyValue> numberValue(KeyedDecoder& coder, std::string_view key) {
    const ArchiveValue value = coder.decodeValue(key);
    // A null stored under the key counts as missing, so the callers return their default for it;
    // any other value that is not a number is an error.
    if (value.isNull())
        return std::nullopt;
    const PropertyValue* scalar = value.scalar();
    if (!scalar || !scalar->isNumber())
        fail(Reason::typeMismatch, fmt::format("The value of \"{}\" is not a number", key));
    return *scalar;
}

} // namespace

bool KeyedDecoder::decodeBool(std::string_view key) {
    const auto value = numberValue(*this, key);
    // The conversion result is used without a check: numberValue() lets only numbers through, and
    // this relies on a number having a truth value.
    return value ? *value->lenientBool() : false;
}

std::int64_t KeyedDecoder::decodeInteger(std::string_view key) {
    const auto value = numberValue(*this, key);
    if (!value)
        return 0;
    const auto integer = value->lenientInt();
    // Unlike the other two conversions this one can fail for a number, and the failure is reported
    // rather than replaced by 0.
    if (!integer)
        fail(Reason::typeMismatch, fmt::format("The value of \"{}\" does not fit a 64-bit integer", key));
    return *integer;
}

double KeyedDecoder::decodeDouble(std::string_view key) {
    const auto value = numberValue(*this, key);
    return value ? *value->lenientDouble() : 0.0;
}

ArchivedPoint KeyedDecoder::decodePoint(std::string_view key) {
    const ArchiveValue value = decodeValue(key);
    if (value.isNull())
        return {};
    const PropertyValue* scalar = value.scalar();
    if (!scalar || !scalar->isString())
        fail(Reason::typeMismatch, fmt::format("The value of \"{}\" is not a point", key));
    const std::vector<double> numbers = numbersIn(scalar->stringValue());
    // A string without exactly two readable numbers, such as "{1, 2, 3}", gives a default point
    // and no error, unlike a value that is not a string.
    if (numbers.size() != 2)
        return {};
    return {numbers[0], numbers[1]};
}

// Adding a name again replaces its factory. The registry itself is returned so that calls can be
// chained.
KeyedArchiveClasses& KeyedArchiveClasses::add(std::string name, Factory factory) {
    _factories.insert_or_assign(std::move(name), std::move(factory));
    return *this;
}

// The pointer leads into the registry, which keeps ownership; null means the name was not added.
const KeyedArchiveClasses::Factory* KeyedArchiveClasses::find(std::string_view name) const {
    const auto it = _factories.find(name);
    return it == _factories.end() ? nullptr : &it->second;
}

ArchivedColor::ArchivedColor(KeyedDecoder& coder)
    : space(Space::calibratedRGB), red(0), green(0), blue(0), alpha(1) {
    const std::int64_t number = coder.decodeInteger("NSColorSpace");
    // The range is tested before the cast to the enumeration. A missing "NSColorSpace" decodes as
    // 0 and is refused here too.
    if (number < 1 || number > 4)
        fail(Reason::typeMismatch, fmt::format("Colours of the colour space {} are not supported", number));
    space = static_cast<Space>(number);
    const bool rgb = space == Space::calibratedRGB || space == Space::deviceRGB;
    const char* key = rgb ? "NSRGB" : "NSWhite";
    const ArchiveValue value = coder.decodeValue(key);
    std::string_view text;
    // Data and strings are both accepted. The text is only a view into the decoded value, which
    // therefore has to stay alive until the components are read.
    if (const PropertyValue* scalar = value.scalar(); scalar && scalar->isData())
        text = std::string_view(reinterpret_cast<const char*>(scalar->dataValue().data()),
                                scalar->dataValue().size());
    else if (scalar && scalar->isString())
        text = scalar->stringValue();
    else
        fail(Reason::typeMismatch, fmt::format("The colour has no components under \"{}\"", key));
    // The components are ASCII text, usually ending in a NUL.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    const std::vector<double> components = numbersIn(text);
    const std::size_t needed = rgb ? 3 : 1;
    // RGB needs 3 numbers and white 1, and one more is the alpha: "0.5 0.25" in a white space
    // means white 0.5 with alpha 0.25. Unreadable text yields no numbers and fails here as well.
    if (components.size() != needed && components.size() != needed + 1)
        fail(Reason::typeMismatch, fmt::format("The colour components \"{}\" cannot be read", text));
    if (rgb) {
        red = components[0];
        green = components[1];
        blue = components[2];
    } else {
        // A white colour fills all three channels with its one component; encode() relies on this
        // when it writes red alone.
        red = green = blue = components[0];
    }
    alpha = components.size() > needed ? components[needed] : 1.0;
}

void ArchivedColor::encode(KeyedEncoder& coder) const {
    coder.encodeInteger("NSColorSpace", static_cast<std::int64_t>(space));
    const bool rgb = space == Space::calibratedRGB || space == Space::deviceRGB;
    std::string text = rgb ? componentText({red, green, blue}) : componentText({red});
    // A full alpha is left out, because the reader takes 1 when the extra number is missing.
    if (alpha != 1.0)
        text += " " + componentText({alpha});
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    coder.encode(rgb ? "NSRGB" : "NSWhite", ArchiveValue(std::move(bytes)));
}

Bytes KeyedArchive::archive(const ArchiveValue& root, KeyedArchiveFormat format) {
    // Writing uses the default depth limit, so a reader that is given a smaller one can refuse an
    // archive made here.
    const std::size_t maxDepth = KeyedArchiveLimits{}.maxDepth;
    return format == KeyedArchiveFormat::json ? keyedarchive::archiveJSON(root, maxDepth)
                                              : keyedarchive::archiveKeyed(root, maxDepth);
}

ArchiveValue KeyedArchive::unarchive(std::span<const std::uint8_t> data, KeyedArchiveFormat format,
                                     const KeyedArchiveClasses& classes, const KeyedArchiveLimits& limits) {
    // The size is tested before any parsing, for data that did not come through unarchiveFile() as
    // well.
    if (data.size() > limits.maxSize)
        fail(Reason::limitExceeded, fmt::format("The archive is larger than {} bytes", limits.maxSize));
    return format == KeyedArchiveFormat::json ? keyedarchive::unarchiveJSON(data, classes, limits)
                                              : keyedarchive::unarchiveKeyed(data, classes, limits);
}

ArchiveValue KeyedArchive::unarchiveFile(const std::filesystem::path& path, KeyedArchiveFormat format,
                                         const KeyedArchiveClasses& classes,
                                         const KeyedArchiveLimits& limits) {
    // Throws whenever it is called, so the code after a call can count on the tested condition.
    const auto unreadable = [&](const std::string& why) {
        fail(Reason::unreadable, fmt::format("The archive {} cannot be read: {}", path.string(), why));
    };
    std::error_code error;
    // Folders, pipes and devices are turned away before anything is opened; opening a pipe could
    // block.
    if (!std::filesystem::is_regular_file(path, error))
        unreadable(error ? error.message() : "it is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        unreadable(error.message());
    // Compared before the buffer is allocated, so an oversized file costs no memory.
    if (size > limits.maxSize)
        fail(Reason::limitExceeded, fmt::format("The archive is larger than {} bytes", limits.maxSize));
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        unreadable("it cannot be opened");
    Bytes data(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Keeps only the bytes that arrived, in case the file became shorter after its size was taken.
    // If it grew, no more than the measured size is read, so the limit still holds.
    data.resize(static_cast<std::size_t>(stream.gcount()));
    // A short read sets the end and fail flags but not this one, so only a real input error is
    // reported here.
    if (stream.bad())
        unreadable("reading failed");
    return unarchive(data, format, classes, limits);
}

} // namespace quor

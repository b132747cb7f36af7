#pragma once

// The value of property lists, image-property dictionaries and loosely typed dictionaries: null, a
// boolean, a 64-bit integer, a real, a UTF-8 string, a date, data, an array or a dictionary.
//
// Dictionaries keep their keys in insertion order (what a file or a writer put first comes first), so
// that a value read and written again keeps its order and everything written from a value is
// reproducible byte for byte. Equality of dictionaries does not depend on that order.
//
// Two families of conversions stand beside the exact accessors (boolValue(), stringValue(), …, which
// throw PropertyValueError when the value holds another kind):
//
// as…() — what a checked cast of the bridged Foundation number or string gives (`value as? Int`):
// only exact conversions succeed.
//   asBool():   bool as is; an int or a real that is exactly 0 or 1; any other number gives nullopt.
//   asInt():    int as is; bool: 0 or 1; a real with an integral value inside the int64 range.
//   asDouble(): real as is; bool: 0 or 1; an int that a double holds exactly.
//   asString(): string as is.
//   Text never becomes a number nor a number text: nullopt (a string "12" is not an Int).
//
// lenient…() — what the Foundation accessors answer when sent to an object that may be a number or a
// string (NSNumber's and NSString's boolValue, longLongValue, doubleValue, stringValue):
//   of numbers: lenientBool() true when nonzero (a NaN is nonzero); lenientInt() truncated toward zero
//   (nullopt when NaN, infinite or outside the int64 range); lenientDouble() the nearest double;
//   lenientString() its text: "1"/"0" for a bool, the decimal for an int, the shortest text that reads
//   back to the same real ("0.1", "3", "1e+20", "nan", "inf").
//   Of a string, after skipping leading white space (ASCII white space, no-break space and the other
//   Unicode space and line separators):
//     lenientInt():    an optional sign and the decimal digits that follow; the first other character
//                      ends the number; no digits gives 0; beyond the int64 range it saturates.
//     lenientDouble(): the longest decimal prefix [+-]digits[.digits][(e|E)[+-]digits] (at least one
//                      digit before the exponent); none gives 0; hexadecimal, "inf" and "nan" give 0;
//                      overflow gives ±infinity and underflow 0.
//     lenientBool():   skipping an optional sign and then any zeros, true when the next character is
//                      one of "YyTt123456789" ("YES", "true", "1", "-007"), otherwise false.
//     lenientString(): the string itself.
//   Dates, data, arrays, dictionaries and null answer nullopt to both families.
//
// Equality is structural and exact in kind: the int 1, the real 1.0 and true are three different
// values, so that a value read and written again keeps its kinds; a NaN equals a NaN.

#include "core/Base/Bytes.h"
#include "core/Base/Date.h"
#include "core/Base/Error.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

namespace quor {

// Thrown by the exact accessors when the value holds another kind.
class PropertyValueError : public Error {
public:
    using Error::Error;
};

// Hashes std::string and std::string_view alike, so that dictionaries are searched without a copy.
struct PropertyKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

class PropertyValue {
public:
    using Array = std::vector<PropertyValue>;
    // Insertion-ordered; the values sit in a vector, which (unlike the default deque) may be declared
    // with the element type still incomplete.
    using Dictionary = tsl::ordered_map<std::string, PropertyValue, PropertyKeyHash, std::equal_to<>,
                                        std::allocator<std::pair<std::string, PropertyValue>>,
                                        std::vector<std::pair<std::string, PropertyValue>>>;

    enum class Type { null, boolean, integer, real, string, date, data, array, dictionary };

    PropertyValue() = default;
    PropertyValue(std::nullptr_t) {}
    PropertyValue(bool value) : _storage(value) {}
    // Every integer type but bool. An unsigned value above the int64 range becomes the nearest real,
    // as a property-list reader keeps such numbers.
    template <std::integral T>
    requires(!std::same_as<T, bool>) PropertyValue(T value) : _storage(integerStorage(value)) {}
    template <std::floating_point T>
    PropertyValue(T value) : _storage(static_cast<double>(value)) {}
    // Without this overload a string literal would convert to bool.
    PropertyValue(const char* value) : _storage(std::string(value)) {}
    PropertyValue(std::string value) : _storage(std::move(value)) {}
    PropertyValue(std::string_view value) : _storage(std::string(value)) {}
    PropertyValue(Date value) : _storage(value) {}
    PropertyValue(Bytes value) : _storage(std::move(value)) {}
    PropertyValue(Array value) : _storage(std::move(value)) {}
    PropertyValue(Dictionary value) : _storage(std::move(value)) {}

    Type type() const { return static_cast<Type>(_storage.index()); }

    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInt() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    // A bool, an int or a real: what bridges to a number.
    bool isNumber() const { return isBool() || isInt() || isReal(); }
    bool isString() const { return type() == Type::string; }
    bool isDate() const { return type() == Type::date; }
    bool isData() const { return type() == Type::data; }
    bool isArray() const { return type() == Type::array; }
    bool isDictionary() const { return type() == Type::dictionary; }

    // Exact accessors: the value held, or PropertyValueError when the value holds another kind.
    bool boolValue() const { return get<bool>(Type::boolean); }
    std::int64_t intValue() const { return get<std::int64_t>(Type::integer); }
    double realValue() const { return get<double>(Type::real); }
    const std::string& stringValue() const { return get<std::string>(Type::string); }
    Date dateValue() const { return get<Date>(Type::date); }
    const Bytes& dataValue() const { return get<Bytes>(Type::data); }
    const Array& arrayValue() const { return get<Array>(Type::array); }
    Array& arrayValue() { return get<Array>(Type::array); }
    const Dictionary& dictionaryValue() const { return get<Dictionary>(Type::dictionary); }
    Dictionary& dictionaryValue() { return get<Dictionary>(Type::dictionary); }

    // Checked bridging casts (see the top of this file).
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInt() const;
    std::optional<double> asDouble() const;
    std::optional<std::string> asString() const;

    // Foundation accessor conversions (see the top of this file).
    std::optional<bool> lenientBool() const;
    std::optional<std::int64_t> lenientInt() const;
    std::optional<double> lenientDouble() const;
    std::optional<std::string> lenientString() const;

    // The value under key of a dictionary; null when there is none or this is not a dictionary.
    const PropertyValue& operator[](std::string_view key) const;
    // The element at index of an array; null when out of range or this is not an array.
    const PropertyValue& operator[](std::size_t index) const;
    // The value under key, nullptr when there is none or this is not a dictionary (a plist cannot store
    // null, so operator[] suffices there; this tells a stored null apart from a missing key).
    const PropertyValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The number of elements of an array or entries of a dictionary; 0 for every other kind.
    std::size_t size() const;

    // A one-line text for logs and test failures: null, true, 12, 12.0, "text",
    // date(2020-01-02T03:04:05.678Z), <0a1b…> (the first 32 bytes), [a, b], {"key": value}.
    std::string debugDescription() const;

    friend bool operator==(const PropertyValue& a, const PropertyValue& b);

private:
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Bytes, Array, Dictionary>;

    template <class T>
    static Storage integerStorage(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (value > static_cast<T>(INT64_MAX))
                return Storage(static_cast<double>(value));
        }
        return Storage(static_cast<std::int64_t>(value));
    }

    template <class T>
    const T& get(Type expected) const {
        if (const T* value = std::get_if<T>(&_storage))
            return *value;
        throwTypeMismatch(expected);
    }
    template <class T>
    T& get(Type expected) {
        if (T* value = std::get_if<T>(&_storage))
            return *value;
        throwTypeMismatch(expected);
    }
    [[noreturn]] void throwTypeMismatch(Type expected) const;

    Storage _storage;
};

std::string_view toString(PropertyValue::Type type);

// For GoogleTest and logs: writes debugDescription().
std::ostream& operator<<(std::ostream& stream, const PropertyValue& value);

} // namespace quor

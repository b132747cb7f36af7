#pragma once

// Keyed decoding and encoding of edit-state records over PropertyValue.
//
// State files come from another application's catalog, so decoding is strict and never partial: a
// required key that is missing or a value of another kind throws StateCodingError carrying the coding
// path ("Layers[0].SubLayersStates[1].EffectsArray[0].Parameters.Exposure.Value"), and the caller
// drops the whole record. Number rules: an integer is accepted where a real is expected, a whole real
// within the int64 range where an integer is expected; booleans only as booleans; text is never a
// number. Keys the records do not name are ignored.
//
// Encoding writes every dictionary with its keys in ascending byte order, so the same record always
// gives the same bytes, and refuses reals that are not finite (Luminar is not known to read the
// "nan" or "infinity" forms).

#include "core/Base/Error.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class StateCodingError : public Error {
public:
    // valueNotFound (a null where a value is required) and dataCorrupted (bytes that are not the
    // document's syntax) come from the JSON states, which know a null and parse their own bytes.
    enum class Kind { keyNotFound, typeMismatch, limitExceeded, notEncodable, valueNotFound, dataCorrupted };

    StateCodingError(Kind kind, std::string codingPath, const std::string& message)
        : Error(message), _kind(kind), _codingPath(std::move(codingPath)) {}
    Kind kind() const { return _kind; }
    const std::string& codingPath() const { return _codingPath; }

private:
    Kind _kind;
    std::string _codingPath;
};

class PlistKeyedDecoder;
class PlistKeyedEncoder;

// A record decodes itself with `static T decode(const PlistKeyedDecoder&)` and encodes itself with
// `void encode(PlistKeyedEncoder&) const`.
template <class T>
concept PlistDecodableRecord = requires(const PlistKeyedDecoder& decoder) {
    { T::decode(decoder) } -> std::same_as<T>;
};

namespace plistcoding {

[[noreturn]] void typeMismatch(const std::string& path, std::string_view expected,
                               const PropertyValue& found);
std::string keyPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t index);

template <class T>
struct Decode;

} // namespace plistcoding

class PlistKeyedDecoder {
public:
    // Throws typeMismatch when value is not a dictionary.
    PlistKeyedDecoder(const PropertyValue& value, std::string path);

    template <class T>
    T require(std::string_view key) const {
        const PropertyValue* value = _dictionary.find(key);
        if (value == nullptr)
            throw StateCodingError(StateCodingError::Kind::keyNotFound, plistcoding::keyPath(_path, key),
                                   "No value for the key \"" + std::string(key) + "\" at " + pathText(key));
        return plistcoding::Decode<T>::from(*value, plistcoding::keyPath(_path, key));
    }

    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const PropertyValue* value = _dictionary.find(key);
        if (value == nullptr)
            return std::nullopt;
        return plistcoding::Decode<T>::from(*value, plistcoding::keyPath(_path, key));
    }

    const PropertyValue* find(std::string_view key) const { return _dictionary.find(key); }
    const std::string& path() const { return _path; }
    std::string pathOf(std::string_view key) const { return plistcoding::keyPath(_path, key); }

private:
    std::string pathText(std::string_view key) const;

    const PropertyValue& _dictionary;
    std::string _path;
};

namespace plistcoding {

template <>
struct Decode<double> {
    static double from(const PropertyValue& value, const std::string& path);
};
template <>
struct Decode<std::int64_t> {
    static std::int64_t from(const PropertyValue& value, const std::string& path);
};
template <>
struct Decode<bool> {
    static bool from(const PropertyValue& value, const std::string& path);
};
template <>
struct Decode<std::string> {
    static std::string from(const PropertyValue& value, const std::string& path);
};
template <PlistDecodableRecord T>
struct Decode<T> {
    static T from(const PropertyValue& value, const std::string& path) {
        return T::decode(PlistKeyedDecoder(value, path));
    }
};
template <class T>
struct Decode<std::vector<T>> {
    static std::vector<T> from(const PropertyValue& value, const std::string& path) {
        if (!value.isArray())
            typeMismatch(path, "array", value);
        std::vector<T> result;
        result.reserve(value.size());
        std::size_t index = 0;
        for (const PropertyValue& element : value.arrayValue())
            result.push_back(Decode<T>::from(element, indexPath(path, index++)));
        return result;
    }
};
template <class T>
struct Decode<std::map<std::string, T>> {
    static std::map<std::string, T> from(const PropertyValue& value, const std::string& path) {
        if (!value.isDictionary())
            typeMismatch(path, "dictionary", value);
        std::map<std::string, T> result;
        for (const auto& [key, element] : value.dictionaryValue())
            result.insert_or_assign(key, Decode<T>::from(element, keyPath(path, key)));
        return result;
    }
};

} // namespace plistcoding

class PlistKeyedEncoder {
public:
    explicit PlistKeyedEncoder(std::string path = {}) : _path(std::move(path)) {}

    void encode(std::string_view key, double value);
    void encode(std::string_view key, std::int64_t value);
    void encode(std::string_view key, bool value);
    void encode(std::string_view key, const std::string& value);
    template <class T>
    requires requires(const T& record, PlistKeyedEncoder& encoder) { record.encode(encoder); }
    void encode(std::string_view key, const T& record) {
        PlistKeyedEncoder nested(plistcoding::keyPath(_path, key));
        record.encode(nested);
        put(key, nested.finish());
    }
    template <class T>
    void encode(std::string_view key, const std::vector<T>& values) {
        PropertyValue::Array array;
        array.reserve(values.size());
        const std::string path = plistcoding::keyPath(_path, key);
        for (std::size_t index = 0; index < values.size(); ++index)
            array.push_back(element(values[index], plistcoding::indexPath(path, index)));
        put(key, PropertyValue(std::move(array)));
    }
    template <class T>
    void encode(std::string_view key, const std::map<std::string, T>& values) {
        PlistKeyedEncoder nested(plistcoding::keyPath(_path, key));
        for (const auto& [name, value] : values)
            nested.encode(name, value);
        put(key, nested.finish());
    }
    template <class T>
    void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value)
            encode(key, *value);
    }

    // The dictionary, its keys in ascending byte order.
    PropertyValue finish();

private:
    static PropertyValue scalar(double value, const std::string& path);
    template <class T>
    static PropertyValue element(const T& value, const std::string& path) {
        if constexpr (std::same_as<T, double>) {
            return scalar(value, path);
        } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::int64_t> ||
                             std::same_as<T, bool>) {
            return PropertyValue(value);
        } else {
            PlistKeyedEncoder nested(path);
            value.encode(nested);
            return nested.finish();
        }
    }
    void put(std::string_view key, PropertyValue value);

    std::string _path;
    std::vector<std::pair<std::string, PropertyValue>> _entries;
};

} // namespace quor

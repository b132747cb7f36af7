#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include <algorithm>
#include <cmath>

namespace quor {

namespace plistcoding {

void typeMismatch(const std::string& path, std::string_view expected, const PropertyValue& found) {
    throw StateCodingError(StateCodingError::Kind::typeMismatch, path,
                           "Expected " + std::string(expected) + " but found " +
                               std::string(toString(found.type())) + " at " +
                               (path.empty() ? std::string("the root") : path));
}

std::string keyPath(const std::string& path, std::string_view key) {
    if (path.empty())
        return std::string(key);
    std::string result;
    result.reserve(path.size() + 1 + key.size());
    result.append(path).append(".").append(key);
    return result;
}

std::string indexPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

double Decode<double>::from(const PropertyValue& value, const std::string& path) {
    if (value.isReal())
        return value.realValue();
    // An integer stands for a real only when the double holds it exactly.
    if (value.isInt()) {
        if (const auto real = value.asDouble())
            return *real;
    }
    typeMismatch(path, "real", value);
}

std::int64_t Decode<std::int64_t>::from(const PropertyValue& value, const std::string& path) {
    if (value.isInt())
        return value.intValue();
    if (value.isReal()) {
        if (const auto whole = value.asInt())
            return *whole;
    }
    typeMismatch(path, "integer", value);
}

bool Decode<bool>::from(const PropertyValue& value, const std::string& path) {
    if (!value.isBool())
        typeMismatch(path, "boolean", value);
    return value.boolValue();
}

std::string Decode<std::string>::from(const PropertyValue& value, const std::string& path) {
    if (!value.isString())
        typeMismatch(path, "string", value);
    return value.stringValue();
}

} // namespace plistcoding

PlistKeyedDecoder::PlistKeyedDecoder(const PropertyValue& value, std::string path)
    : _dictionary(value), _path(std::move(path)) {
    if (!value.isDictionary())
        plistcoding::typeMismatch(_path, "dictionary", value);
}

std::string PlistKeyedDecoder::pathText(std::string_view key) const {
    return plistcoding::keyPath(_path, key);
}

PropertyValue PlistKeyedEncoder::scalar(double value, const std::string& path) {
    if (!std::isfinite(value))
        throw StateCodingError(StateCodingError::Kind::notEncodable, path,
                               "The real at " + path + " is not a finite number");
    return PropertyValue(value);
}

void PlistKeyedEncoder::encode(std::string_view key, double value) {
    put(key, scalar(value, plistcoding::keyPath(_path, key)));
}
void PlistKeyedEncoder::encode(std::string_view key, std::int64_t value) {
    put(key, PropertyValue(value));
}
void PlistKeyedEncoder::encode(std::string_view key, bool value) {
    put(key, PropertyValue(value));
}
void PlistKeyedEncoder::encode(std::string_view key, const std::string& value) {
    put(key, PropertyValue(value));
}

void PlistKeyedEncoder::put(std::string_view key, PropertyValue value) {
    _entries.emplace_back(std::string(key), std::move(value));
}

PropertyValue PlistKeyedEncoder::finish() {
    // std::string compares by unsigned byte value, which is the order the format's readers expect.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    PropertyValue::Dictionary dictionary;
    dictionary.reserve(_entries.size());
    for (auto& [key, value] : _entries)
        dictionary.insert_or_assign(std::move(key), std::move(value));
    _entries.clear();
    return PropertyValue(std::move(dictionary));
}

} // namespace quor

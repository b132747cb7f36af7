#pragma once

// Keyed decoding and encoding of edit-state records over PropertyValue.
//
// State files come from another application's catalog, so decoding is strict and never partial: a
// required key that is missing or a value of another kind throws StateCodingError carrying the coding
// path ("Layers[0].SubLayersStates[1].EffectsArray[0].Parameters.Exposure.Value"), and the caller
// drops the whole record. The path is spelled out only then. Number rules: an integer is accepted where a
// real is expected, a whole real within the int64 range where an integer is expected; booleans only as
// booleans; text is never a number. Keys the records do not name are ignored.
//
// Encoding writes every dictionary with its keys in ascending byte order, so the same record always
// gives the same bytes, and refuses reals that are not finite (Luminar is not known to read the
// "nan" or "infinity" forms).

#include "core/Base/Error.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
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

namespace plistcoding {
struct FieldDecoder;
struct FieldEncoder;
} // namespace plistcoding

// A record decodes itself with `static T decode(const PlistKeyedDecoder&)` and encodes itself with
// `void encode(PlistKeyedEncoder&) const`.
template <class T>
concept PlistDecodableRecord = requires(const PlistKeyedDecoder& decoder) {
    { T::decode(decoder) } -> std::same_as<T>;
};

// A record whose keys are plain fields states them once for both directions instead:
// `static void fields(auto& coder, auto& record)` calls `coder.required(key, record.field)` or
// `coder.optional(key, record.field)` (a std::optional field) for each key. Decoding takes the keys in
// the list's order, so the first one that fails is the one reported; encoding sorts them anyway.
template <class T>
concept PlistFieldRecord = requires(plistcoding::FieldDecoder& coder, T& record) {
    T::fields(coder, record);
};

namespace plistcoding {

[[noreturn]] void typeMismatch(const std::string& path, std::string_view expected,
                               const PropertyValue& found);
std::string keyPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t index);

// The coding path of a value being decoded, spelled out only when a failure names it: each step
// refers to the step above it (which outlives it, as the decoding of the enclosing value does) and to
// its key, which the tree or the record's code holds. The root is the empty path.
class CodingPath {
public:
    CodingPath() = default;
    CodingPath(const CodingPath& parent, std::string_view key) : _parent(&parent), _key(key) {}
    CodingPath(const CodingPath& parent, std::size_t index) : _parent(&parent), _index(index) {}

    // The path as keyPath and indexPath spell it, step by step from the root.
    std::string text() const;

private:
    static constexpr std::size_t noIndex = static_cast<std::size_t>(-1);

    const CodingPath* _parent = nullptr;
    std::string_view _key;
    std::size_t _index = noIndex;
};

[[noreturn]] void typeMismatch(const CodingPath& path, std::string_view expected, const PropertyValue& found);
// Whether text can stand in an XML document: valid UTF-8 of the characters XML 1.0 allows.
bool isWritableXMLText(std::string_view text);

template <class T>
struct Decode;

} // namespace plistcoding

class PlistKeyedDecoder {
public:
    // The decoder of the root value, or of a value at `path`. Throws typeMismatch when value is not a
    // dictionary.
    explicit PlistKeyedDecoder(const PropertyValue& value)
        : PlistKeyedDecoder(value, plistcoding::CodingPath()) {}
    PlistKeyedDecoder(const PropertyValue& value, const plistcoding::CodingPath& path);

    template <class T>
    T require(std::string_view key) const {
        const PropertyValue* value = _dictionary.find(key);
        if (value == nullptr)
            missingKey(key);
        return plistcoding::Decode<T>::from(*value, plistcoding::CodingPath(_path, key));
    }

    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const PropertyValue* value = _dictionary.find(key);
        if (value == nullptr)
            return std::nullopt;
        return plistcoding::Decode<T>::from(*value, plistcoding::CodingPath(_path, key));
    }

    const PropertyValue* find(std::string_view key) const { return _dictionary.find(key); }
    // The path of this dictionary; nested coding paths may refer to it while the decoder lives.
    const plistcoding::CodingPath& codingPath() const { return _path; }
    std::string path() const { return _path.text(); }
    std::string pathOf(std::string_view key) const { return plistcoding::keyPath(_path.text(), key); }

private:
    [[noreturn]] void missingKey(std::string_view key) const;

    const PropertyValue& _dictionary;
    plistcoding::CodingPath _path;
};

namespace plistcoding {

template <>
struct Decode<double> {
    static double from(const PropertyValue& value, const CodingPath& path);
};
template <>
struct Decode<std::int64_t> {
    static std::int64_t from(const PropertyValue& value, const CodingPath& path);
};
template <>
struct Decode<bool> {
    static bool from(const PropertyValue& value, const CodingPath& path);
};
template <>
struct Decode<std::string> {
    static std::string from(const PropertyValue& value, const CodingPath& path);
};
template <PlistDecodableRecord T>
struct Decode<T> {
    static T from(const PropertyValue& value, const CodingPath& path) {
        return T::decode(PlistKeyedDecoder(value, path));
    }
};

// The decoding side of a record's key list.
struct FieldDecoder {
    const PlistKeyedDecoder& decoder;

    template <class T>
    void required(std::string_view key, T& field) const {
        field = decoder.require<T>(key);
    }
    template <class T>
    void optional(std::string_view key, std::optional<T>& field) const {
        field = decoder.optional<T>(key);
    }
};

template <PlistFieldRecord T>
struct Decode<T> {
    static T from(const PropertyValue& value, const CodingPath& path) {
        const PlistKeyedDecoder decoder(value, path);
        FieldDecoder coder{decoder};
        T record{};
        T::fields(coder, record);
        return record;
    }
};
template <class T>
struct Decode<std::vector<T>> {
    static std::vector<T> from(const PropertyValue& value, const CodingPath& path) {
        if (!value.isArray())
            typeMismatch(path, "array", value);
        std::vector<T> result;
        result.reserve(value.size());
        std::size_t index = 0;
        for (const PropertyValue& element : value.arrayValue())
            result.push_back(Decode<T>::from(element, CodingPath(path, index++)));
        return result;
    }
};
template <class T>
struct Decode<std::map<std::string, T>> {
    static std::map<std::string, T> from(const PropertyValue& value, const CodingPath& path) {
        if (!value.isDictionary())
            typeMismatch(path, "dictionary", value);
        std::map<std::string, T> result;
        for (const auto& [key, element] : value.dictionaryValue())
            result.insert_or_assign(key, Decode<T>::from(element, CodingPath(path, key)));
        return result;
    }
};

} // namespace plistcoding

namespace plistcoding {
class EncodedDocument;
}

// Encoding goes into one document shared by the nested encoders: the keys and texts in one byte pool,
// each dictionary's entries sorted once when it closes. The coding path of a value is only spelled out
// when encoding fails, so that the common path builds no path text.
class PlistKeyedEncoder {
public:
    explicit PlistKeyedEncoder(std::string path = {});
    ~PlistKeyedEncoder();
    PlistKeyedEncoder(const PlistKeyedEncoder&) = delete;
    PlistKeyedEncoder& operator=(const PlistKeyedEncoder&) = delete;

    void encode(std::string_view key, double value);
    void encode(std::string_view key, std::int64_t value);
    void encode(std::string_view key, bool value);
    void encode(std::string_view key, const std::string& value);
    template <class T>
    requires PlistFieldRecord<T> || requires(const T& record, PlistKeyedEncoder& encoder) {
        record.encode(encoder);
    }
    void encode(std::string_view key, const T& record) {
        PlistKeyedEncoder nested(*this, key, noIndex);
        nested.encodeRecord(record);
        nested.closeDictionary();
    }
    template <class T>
    void encode(std::string_view key, const std::vector<T>& values) {
        openArray();
        for (std::size_t index = 0; index < values.size(); ++index)
            element(values[index], key, index);
        closeArray(key);
    }
    template <class T>
    void encode(std::string_view key, const std::map<std::string, T>& values) {
        PlistKeyedEncoder nested(*this, key, noIndex);
        for (const auto& [name, value] : values)
            nested.encode(name, value);
        nested.closeDictionary();
    }
    template <class T>
    void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value)
            encode(key, *value);
    }
    // The record's keys into this encoder's dictionary, by its key list or its own `encode`.
    template <class T>
    void encodeRecord(const T& record);

    // The dictionary, its keys in ascending byte order. The encoder starts over afterwards.
    PropertyValue finish();
    // The XML property-list text PropertyList::write gives for finish()'s value, without building it;
    // nullopt when a key or a string cannot be written as XML text (invalid UTF-8, characters XML
    // forbids). Throws PropertyListError when the value nests deeper than the writer allows. The encoder
    // starts over afterwards.
    std::optional<std::string> finishXML();

private:
    static constexpr std::size_t noIndex = static_cast<std::size_t>(-1);

    // A nested dictionary under key (or at index of the array under key) of parent.
    PlistKeyedEncoder(PlistKeyedEncoder& parent, std::string_view key, std::size_t index);

    template <class T>
    void element(const T& value, std::string_view key, std::size_t index) {
        if constexpr (std::same_as<T, double> || std::same_as<T, std::string> ||
                      std::same_as<T, std::int64_t> || std::same_as<T, bool>) {
            arrayElement(value, key, index);
        } else {
            PlistKeyedEncoder nested(*this, key, index);
            nested.encodeRecord(value);
            nested.closeDictionary();
        }
    }
    void arrayElement(double value, std::string_view key, std::size_t index);
    void arrayElement(std::int64_t value, std::string_view key, std::size_t index);
    void arrayElement(bool value, std::string_view key, std::size_t index);
    void arrayElement(const std::string& value, std::string_view key, std::size_t index);
    void openArray();
    void closeArray(std::string_view key);
    void closeDictionary();
    // The coding path of this encoder's dictionary, spelled out.
    std::string path() const;

    std::unique_ptr<plistcoding::EncodedDocument> _ownDocument;
    plistcoding::EncodedDocument* _document;
    const PlistKeyedEncoder* _parent = nullptr;
    std::string _rootPath;
    std::string_view _key;
    std::size_t _index = noIndex;
    // The document's frame of this nested encoder's dictionary.
    std::size_t _frame = 0;
    bool _open = true;
};

namespace plistcoding {

// The encoding side of a record's key list.
struct FieldEncoder {
    PlistKeyedEncoder& encoder;

    template <class T>
    void required(std::string_view key, const T& field) const {
        encoder.encode(key, field);
    }
    template <class T>
    void optional(std::string_view key, const std::optional<T>& field) const {
        encoder.encodeIfPresent(key, field);
    }
};

// The record of a whole document, whichever way the record decodes itself.
template <class T>
T decodeRoot(const PropertyValue& tree) {
    return Decode<T>::from(tree, CodingPath());
}

} // namespace plistcoding

template <class T>
void PlistKeyedEncoder::encodeRecord(const T& record) {
    if constexpr (PlistFieldRecord<T>) {
        plistcoding::FieldEncoder coder{*this};
        T::fields(coder, record);
    } else {
        record.encode(*this);
    }
}

} // namespace quor

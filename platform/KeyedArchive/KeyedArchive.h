#pragma once

// Keyed archives: object graphs whose objects encode and decode their fields by name, written in one
// of two formats behind the same coder interface.
//
// - KeyedArchiveFormat::keyedArchiver: the NSKeyedArchiver property list ("$archiver", "$objects",
//   "$top" with the key "root", UID references, "$class" records). Other applications store these
//   (Aperture's adjustment parameters, Luminar's preview cache), so the reader treats its input as
//   hostile: the size is checked before parsing, nesting deeper than the limit is refused, objects
//   that contain themselves are refused, only allowed classes are made, and what a shared object
//   expands to is bounded. Archives are written as binary property lists.
// - KeyedArchiveFormat::json: our own stored data, as JSON. An object is {"$class": name, fields…};
//   dates, data and non-finite reals are {"$date": seconds since 2001}, {"$data": base64} and
//   {"$real": "nan"|"inf"|"-inf"}; a dictionary is a plain JSON object.
// In both formats a key that begins with "$" is stored with one more "$" in front, so that it cannot
// be taken for a key of the format.
//
// The Foundation classes an archive may hold are always understood: NSArray, NSSet and NSOrderedSet
// (as arrays), NSDictionary (string keys only), NSString, NSData, NSDate, NSNumber (stored inline),
// NSNull, and NSColor (as ArchivedColor), with their mutable variants. Every other class must be
// listed in the KeyedArchiveClasses given to the decoder, with the function that makes its objects.
//
// Everything that fails throws KeyedArchiveError; the factories of the classes may throw their own
// errors too, and those pass through.

#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

namespace quor {

class KeyedArchiveError : public Error {
public:
    enum class Reason {
        malformed,     // not an archive of the format, or a damaged one
        limitExceeded, // larger, deeper or expanding further than KeyedArchiveLimits allow
        unknownClass,  // the archive names a class that is not allowed
        typeMismatch,  // a value of another kind than the one asked for
        cycle,         // an object contains itself
        notEncodable,  // the value cannot be archived
        unreadable,    // the file could not be read
    };

    KeyedArchiveError(Reason reason, const std::string& message) : Error(message), _reason(reason) {}
    Reason reason() const { return _reason; }

private:
    Reason _reason;
};

struct KeyedArchiveLimits {
    // The largest input accepted, in bytes.
    std::size_t maxSize = 64 * 1024 * 1024;
    // The deepest nesting of objects, arrays and dictionaries accepted.
    std::size_t maxDepth = 256;
    // What is decoded (values plus their string and data bytes) may be at most this many times the
    // size of the input, plus 64 KiB, however often the archive references its shared values.
    std::size_t maxExpansion = 16;
};

enum class KeyedArchiveFormat { keyedArchiver, json };

// A point as the keyed coders store it (the text "{x, y}").
struct ArchivedPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ArchivedPoint&, const ArchivedPoint&) = default;
};

class KeyedEncoder;
class KeyedDecoder;

// The base of every class whose objects are archived (NSCoding).
class ArchivedObject {
public:
    virtual ~ArchivedObject() = default;
    // The class name written into archives and looked up when they are read.
    virtual std::string archivedClassName() const = 0;
    // The names of the class and its bases up to the root, as an archive records them; by default the
    // class name and "NSObject".
    virtual std::vector<std::string> archivedClassHierarchy() const;
    // Writes the object's fields.
    virtual void encode(KeyedEncoder& coder) const = 0;
};

// A decoded value: null, a scalar (bool, int, real, string, date or data, held as a PropertyValue), an
// array, a dictionary with string keys (in the archive's order) or an object.
class ArchiveValue {
public:
    using Array = std::vector<ArchiveValue>;
    using Dictionary = tsl::ordered_map<std::string, ArchiveValue, PropertyKeyHash, std::equal_to<>,
                                        std::allocator<std::pair<std::string, ArchiveValue>>,
                                        std::vector<std::pair<std::string, ArchiveValue>>>;
    using Object = std::shared_ptr<ArchivedObject>;

    enum class Kind { null, scalar, array, dictionary, object };

    ArchiveValue() = default;
    // Arrays and dictionaries of the value become arrays and dictionaries of ArchiveValue.
    ArchiveValue(const PropertyValue& value);
    // Whatever makes a PropertyValue: ArchiveValue(1.5), ArchiveValue("text").
    template <class T>
    requires(std::constructible_from<PropertyValue, T> &&
             !std::same_as<std::remove_cvref_t<T>, PropertyValue>) ArchiveValue(T&& value)
        : ArchiveValue(PropertyValue(std::forward<T>(value))) {}
    ArchiveValue(Array value) : _storage(std::move(value)) {}
    ArchiveValue(Dictionary value) : _storage(std::move(value)) {}
    // A null pointer gives null.
    template <std::derived_from<ArchivedObject> T>
    ArchiveValue(std::shared_ptr<T> object) {
        if (object)
            _storage = Object(std::move(object));
    }

    Kind kind() const { return static_cast<Kind>(_storage.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The scalar held, nullptr for every other kind.
    const PropertyValue* scalar() const { return std::get_if<PropertyValue>(&_storage); }
    const Array* array() const { return std::get_if<Array>(&_storage); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&_storage); }
    // The object held, when it is of class T (or derives from it); nullptr otherwise.
    template <class T = ArchivedObject>
    std::shared_ptr<T> object() const {
        if (const auto* object = std::get_if<Object>(&_storage))
            return std::dynamic_pointer_cast<T>(*object);
        return nullptr;
    }

    // The value under key of a dictionary, null when there is none or this is not a dictionary.
    const ArchiveValue& operator[](std::string_view key) const;
    // The element at index of an array, null when out of range or this is not an array.
    const ArchiveValue& operator[](std::size_t index) const;
    // Elements of an array or entries of a dictionary; 0 for every other kind.
    std::size_t size() const;

    // The same value as a PropertyValue; nullopt when it holds an object anywhere.
    std::optional<PropertyValue> propertyValue() const;

    // Objects compare by identity, everything else as PropertyValue does.
    friend bool operator==(const ArchiveValue& a, const ArchiveValue& b);

private:
    std::variant<std::monostate, PropertyValue, Array, Dictionary, Object> _storage;
};

// What an object's encode() writes its fields into.
class KeyedEncoder {
public:
    virtual ~KeyedEncoder() = default;
    // A value with everything it holds (encodeObject:forKey:). Writing a key again replaces its value.
    virtual void encode(std::string_view key, const ArchiveValue& value) = 0;
    // Numbers stored inline in the object (encodeBool:, encodeInt64:, encodeDouble:forKey:).
    virtual void encodeBool(std::string_view key, bool value) = 0;
    virtual void encodeInteger(std::string_view key, std::int64_t value) = 0;
    virtual void encodeDouble(std::string_view key, double value) = 0;
    // The text "{x, y}" (encodePoint:forKey:).
    void encodePoint(std::string_view key, ArchivedPoint point);
};

// What a class's factory reads an object's fields from.
class KeyedDecoder {
public:
    virtual ~KeyedDecoder() = default;
    virtual bool containsValue(std::string_view key) const = 0;
    // The value under key with its objects made; null when the key is missing.
    virtual ArchiveValue decodeValue(std::string_view key) = 0;

    // As the Foundation coders answer: a missing key gives false, 0 or (0, 0); a bool, int or real
    // converts as NSNumber's accessors do (an integer from a real is truncated); any other kind, or a
    // real outside the int64 range asked for as an integer, throws KeyedArchiveError (typeMismatch).
    bool decodeBool(std::string_view key);
    std::int64_t decodeInteger(std::string_view key);
    double decodeDouble(std::string_view key);
    // A point stored as the text "{x, y}"; text that holds no such point gives (0, 0), as
    // NSPointFromString answers.
    ArchivedPoint decodePoint(std::string_view key);
};

// The classes a decoder may make besides the Foundation ones, each with its factory. A factory
// receives the decoder of the object's fields and answers the new object (or throws).
class KeyedArchiveClasses {
public:
    using Factory = std::function<std::shared_ptr<ArchivedObject>(KeyedDecoder&)>;

    // Allows objects archived under name; a name added again gets the new factory.
    KeyedArchiveClasses& add(std::string name, Factory factory);
    // Allows objects of T archived under name, made by T's constructor from a KeyedDecoder&.
    template <class T>
    KeyedArchiveClasses& add(std::string name) {
        return add(std::move(name), [](KeyedDecoder& coder) { return std::make_shared<T>(coder); });
    }
    const Factory* find(std::string_view name) const;

private:
    std::unordered_map<std::string, Factory, PropertyKeyHash, std::equal_to<>> _factories;
};

// An NSColor of an archive in an RGB or white colour space. For white, red, green and blue all hold
// the white level.
class ArchivedColor : public ArchivedObject {
public:
    // NSColor's archived colour-space numbers.
    enum class Space { calibratedRGB = 1, deviceRGB = 2, calibratedWhite = 3, deviceWhite = 4 };

    ArchivedColor(Space space, double red, double green, double blue, double alpha = 1.0)
        : space(space), red(red), green(green), blue(blue), alpha(alpha) {}
    // Reads "NSColorSpace" and "NSRGB" or "NSWhite" (the components as text, "r g b [a]" or "w [a]").
    // Other colour spaces and unreadable components throw KeyedArchiveError (typeMismatch).
    explicit ArchivedColor(KeyedDecoder& coder);

    std::string archivedClassName() const override { return "NSColor"; }
    void encode(KeyedEncoder& coder) const override;

    Space space;
    double red;
    double green;
    double blue;
    double alpha;
};

class KeyedArchive {
public:
    // The archive of root (usually an object, but any value will do).
    static Bytes archive(const ArchiveValue& root, KeyedArchiveFormat format);

    // The root value of an archive. A keyed-archiver archive may be a binary or an XML property list.
    static ArchiveValue unarchive(std::span<const std::uint8_t> data, KeyedArchiveFormat format,
                                  const KeyedArchiveClasses& classes = {},
                                  const KeyedArchiveLimits& limits = {});
    // The same from a regular file; a file larger than limits.maxSize is refused before it is read.
    static ArchiveValue unarchiveFile(const std::filesystem::path& path, KeyedArchiveFormat format,
                                      const KeyedArchiveClasses& classes = {},
                                      const KeyedArchiveLimits& limits = {});
};

} // namespace quor

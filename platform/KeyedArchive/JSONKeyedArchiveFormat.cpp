// The JSON back end: the archive is the root value itself, objects as {"$class": name, fields…}.

#include "platform/KeyedArchive/KeyedArchiveFormats.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace quor::keyedarchive {

namespace {

using Reason = KeyedArchiveError::Reason;
using JSON = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------------
// Encoding

class JSONArchiver {
public:
    explicit JSONArchiver(std::size_t maxDepth) : _maxDepth(maxDepth) {}

    JSON value(const ArchiveValue& value, std::size_t depth) {
        if (depth >= _maxDepth)
            fail(Reason::notEncodable, fmt::format("The value nests deeper than {} levels", _maxDepth));
        switch (value.kind()) {
        case ArchiveValue::Kind::null:
            return nullptr;
        case ArchiveValue::Kind::scalar:
            return scalar(*value.scalar());
        case ArchiveValue::Kind::array: {
            JSON out = JSON::array();
            for (const ArchiveValue& element : *value.array())
                out.push_back(this->value(element, depth + 1));
            return out;
        }
        case ArchiveValue::Kind::dictionary: {
            JSON out = JSON::object();
            for (const auto& [key, element] : *value.dictionary())
                out[escapedKey(key)] = this->value(element, depth + 1);
            return out;
        }
        case ArchiveValue::Kind::object: {
            const auto object = value.object();
            if (!_encoding.insert(object.get()).second)
                fail(Reason::notEncodable, "An object to archive contains itself");
            FieldEncoder encoder(*this, depth);
            encoder.fields["$class"] = object->archivedClassName();
            object->encode(encoder);
            _encoding.erase(object.get());
            return std::move(encoder.fields);
        }
        }
        return nullptr;
    }

private:
    class FieldEncoder : public KeyedEncoder {
    public:
        FieldEncoder(JSONArchiver& archiver, std::size_t depth) : _archiver(archiver), _depth(depth) {}
        void encode(std::string_view key, const ArchiveValue& value) override {
            fields[escapedKey(key)] = _archiver.value(value, _depth + 1);
        }
        void encodeBool(std::string_view key, bool value) override { fields[escapedKey(key)] = value; }
        void encodeInteger(std::string_view key, std::int64_t value) override {
            fields[escapedKey(key)] = value;
        }
        void encodeDouble(std::string_view key, double value) override {
            fields[escapedKey(key)] = real(value);
        }

        JSON fields = JSON::object();

    private:
        JSONArchiver& _archiver;
        std::size_t _depth;
    };

    static JSON real(double value) {
        if (std::isfinite(value))
            return value;
        return JSON{{"$real", std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf")}};
    }

    static JSON scalar(const PropertyValue& value) {
        switch (value.type()) {
        case PropertyValue::Type::boolean:
            return value.boolValue();
        case PropertyValue::Type::integer:
            return value.intValue();
        case PropertyValue::Type::real:
            return real(value.realValue());
        case PropertyValue::Type::string:
            return value.stringValue();
        case PropertyValue::Type::date: {
            const double seconds = value.dateValue().timeIntervalSinceReferenceDate();
            return JSON{{"$date", real(seconds)}};
        }
        case PropertyValue::Type::data:
            return JSON{{"$data", propertylist::base64Encoded(value.dataValue())}};
        default:
            return nullptr;
        }
    }

    std::size_t _maxDepth;
    std::unordered_set<const ArchivedObject*> _encoding;
};

// ---------------------------------------------------------------------------------------------------
// Decoding

class JSONUnarchiver {
public:
    explicit JSONUnarchiver(const KeyedArchiveClasses& classes) : _classes(classes) {}

    // The depth is bounded by the parser already.
    ArchiveValue value(const JSON& json) {
        switch (json.type()) {
        case JSON::value_t::null:
            return ArchiveValue();
        case JSON::value_t::boolean:
            return ArchiveValue(json.get<bool>());
        case JSON::value_t::number_integer:
            return ArchiveValue(json.get<std::int64_t>());
        case JSON::value_t::number_unsigned:
            return ArchiveValue(PropertyValue(json.get<std::uint64_t>()));
        case JSON::value_t::number_float:
            return ArchiveValue(json.get<double>());
        case JSON::value_t::string:
            return ArchiveValue(json.get<std::string>());
        case JSON::value_t::array: {
            ArchiveValue::Array elements;
            elements.reserve(json.size());
            for (const JSON& element : json)
                elements.push_back(value(element));
            return ArchiveValue(std::move(elements));
        }
        case JSON::value_t::object:
            return object(json);
        default:
            fail(Reason::malformed, "The JSON archive holds a value of an unknown kind");
        }
    }

private:
    class FieldDecoder : public KeyedDecoder {
    public:
        FieldDecoder(JSONUnarchiver& unarchiver, const JSON& fields)
            : _unarchiver(unarchiver), _fields(fields) {}
        bool containsValue(std::string_view key) const override { return _fields.contains(escapedKey(key)); }
        ArchiveValue decodeValue(std::string_view key) override {
            const auto it = _fields.find(escapedKey(key));
            return it == _fields.end() ? ArchiveValue() : _unarchiver.value(*it);
        }

    private:
        JSONUnarchiver& _unarchiver;
        const JSON& _fields;
    };

    static double real(const JSON& json) {
        if (json.is_number())
            return json.get<double>();
        if (json.is_object() && json.size() == 1 && json.contains("$real") && json["$real"].is_string()) {
            const auto& text = json["$real"].get_ref<const std::string&>();
            if (text == "nan")
                return std::numeric_limits<double>::quiet_NaN();
            if (text == "inf")
                return HUGE_VAL;
            if (text == "-inf")
                return -HUGE_VAL;
        }
        fail(Reason::malformed, "The JSON archive holds a real that cannot be read");
    }

    ArchiveValue object(const JSON& json) {
        if (const auto it = json.find("$class"); it != json.end()) {
            if (!it->is_string())
                fail(Reason::malformed, "The JSON archive holds a class name that is not a string");
            const auto& name = it->get_ref<const std::string&>();
            const KeyedArchiveClasses::Factory* factory = _classes.find(name);
            if (!factory && name != "NSColor")
                fail(Reason::unknownClass,
                     fmt::format("The archive holds an object of the class {}, which is not allowed here",
                                 name));
            FieldDecoder decoder(*this, json);
            if (!factory)
                return ArchiveValue(std::make_shared<ArchivedColor>(decoder));
            std::shared_ptr<ArchivedObject> object = (*factory)(decoder);
            if (!object)
                fail(Reason::malformed, fmt::format("An object of the class {} could not be made", name));
            return ArchiveValue(std::move(object));
        }
        if (json.size() == 1) {
            const std::string& key = json.begin().key();
            const JSON& element = json.begin().value();
            if (key == "$real")
                return ArchiveValue(real(json));
            if (key == "$date")
                return ArchiveValue(PropertyValue(Date::sinceReferenceDate(real(element))));
            if (key == "$data") {
                std::optional<Bytes> bytes;
                if (element.is_string())
                    bytes = propertylist::base64Decoded(element.get_ref<const std::string&>());
                if (!bytes)
                    fail(Reason::malformed, "The JSON archive holds data that is not base64");
                return ArchiveValue(PropertyValue(std::move(*bytes)));
            }
        }
        ArchiveValue::Dictionary entries;
        entries.reserve(json.size());
        for (const auto& [stored, element] : json.items()) {
            const auto key = unescapedKey(stored);
            if (!key)
                fail(Reason::malformed, fmt::format("The JSON archive holds the unknown key \"{}\"", stored));
            entries.insert_or_assign(std::string(*key), value(element));
        }
        return ArchiveValue(std::move(entries));
    }

    const KeyedArchiveClasses& _classes;
};

} // namespace

Bytes archiveJSON(const ArchiveValue& root, std::size_t maxDepth) {
    const JSON json = JSONArchiver(maxDepth).value(root, 0);
    std::string text;
    try {
        text = json.dump();
    } catch (const JSON::exception& error) {
        fail(Reason::notEncodable, fmt::format("The value cannot be written as JSON: {}", error.what()));
    }
    return Bytes(text.begin(), text.end());
}

ArchiveValue unarchiveJSON(std::span<const std::uint8_t> data, const KeyedArchiveClasses& classes,
                           const KeyedArchiveLimits& limits) {
    JSON json;
    try {
        // The parser itself does not recurse; the callback stops documents that nest too deep before
        // anything recursive (conversion, destruction) meets them.
        const JSON::parser_callback_t limitDepth = [&](int depth, JSON::parse_event_t, JSON&) {
            if (static_cast<std::size_t>(depth) > limits.maxDepth)
                fail(Reason::limitExceeded,
                     fmt::format("The JSON archive nests deeper than {} levels", limits.maxDepth));
            return true;
        };
        json = JSON::parse(data.begin(), data.end(), limitDepth);
    } catch (const JSON::exception& error) {
        fail(Reason::malformed, fmt::format("The JSON archive cannot be read: {}", error.what()));
    }
    return JSONUnarchiver(classes).value(json);
}

} // namespace quor::keyedarchive

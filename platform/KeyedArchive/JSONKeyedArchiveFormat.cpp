// The JSON back end: the archive is the root value itself, objects as {"$class": name, fields…}.

#include "platform/KeyedArchive/KeyedArchiveFormats.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor::keyedarchive {

namespace {

using Reason = KeyedArchiveError::Reason;
using JSON = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------------
// Encoding

// An object met more than once in the graph is written in full once, with "$id": n beside its
// "$class", and as {"$ref": n} everywhere else; so a graph whose objects share each other is written
// in the size of the graph, not of its unfolding (which doubles with every level of sharing).
class JSONArchiver {
public:
    // The maximum counts levels from the root at depth 0, so with a limit of 3 values at depths 0,
    // 1 and 2 are written and one at depth 3 fails.
    explicit JSONArchiver(std::size_t maxDepth) : _maxDepth(maxDepth) {}

    // The counting pass has to finish first: whether an object gets an "$id" is decided when its
    // opening fields are written, before its later references are met. For the array [a, a] the
    // first pass counts 2 for a, and the second writes {"$class": …, "$id": 1, …} and then
    // {"$ref": 1}. encode() therefore runs twice on an object and must hand over the same values
    // both times.
    JSON archive(const ArchiveValue& root) {
        count(root, 0);
        return value(root, 0);
    }

private:
    // Counts how often each object is referenced; an object's own fields are walked once only.
    void count(const ArchiveValue& value, std::size_t depth) {
        // Checked on entry, before any recursion, so a very deep graph ends in an error and not in
        // an exhausted stack.
        if (depth >= _maxDepth)
            fail(Reason::notEncodable, fmt::format("The value nests deeper than {} levels", _maxDepth));
        switch (value.kind()) {
        case ArchiveValue::Kind::array:
            for (const ArchiveValue& element : *value.array())
                count(element, depth + 1);
            return;
        case ArchiveValue::Kind::dictionary:
            for (const auto& [key, element] : *value.dictionary())
                count(element, depth + 1);
            return;
        case ArchiveValue::Kind::object: {
            const auto object = value.object();
            // _encoding holds the objects on the path from the root to here. Meeting one of them
            // again is a cycle: if a holds b and b holds a, the second visit to a ends here. This
            // test must precede the reference count, whose early return would otherwise let the
            // cycle pass as ordinary sharing.
            if (_encoding.count(object.get()))
                fail(Reason::notEncodable, "An object to archive contains itself");
            // A second reference is counted but not walked again. This keeps the pass proportional
            // to the graph, and an object inside a shared one is not counted again for each
            // reference to its holder.
            if (++_references[object.get()] > 1)
                return;
            _encoding.insert(object.get());
            CountingEncoder encoder(*this, depth);
            object->encode(encoder);
            // Once its fields are walked the object leaves the path; without this, the second a in
            // [a, a] would be taken for a cycle.
            _encoding.erase(object.get());
            return;
        }
        // Null and scalar values cannot refer to objects, so there is nothing to count.
        default:
            return;
        }
    }

    // Walks the graph in the same order as count(), so an object is written in full at its first
    // place and by reference at later ones.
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
            // The parameter hides the method of the same name, hence the explicit this.
            for (const ArchiveValue& element : *value.array())
                out.push_back(this->value(element, depth + 1));
            return out;
        }
        case ArchiveValue::Kind::dictionary: {
            JSON out = JSON::object();
            // Dictionary keys are escaped, so an entry named "$ref" is stored as "$$ref" and is
            // not read back as a reference.
            for (const auto& [key, element] : *value.dictionary())
                out[escapedKey(key)] = this->value(element, depth + 1);
            return out;
        }
        case ArchiveValue::Kind::object: {
            const auto object = value.object();
            // A list of pairs that start with a string becomes a JSON object, so this gives
            // {"$ref": 1} and not an array.
            if (const auto written = _ids.find(object.get()); written != _ids.end())
                return JSON{{"$ref", written->second}};
            if (!_encoding.insert(object.get()).second)
                fail(Reason::notEncodable, "An object to archive contains itself");
            FieldEncoder encoder(*this, depth);
            // The ordered JSON type keeps insertion order, so "$class" and "$id" come out ahead of
            // the object's own fields. They are set without escaping; the fields that encode()
            // adds go through escapedKey() and cannot overwrite them.
            encoder.fields["$class"] = object->archivedClassName();
            if (_references[object.get()] > 1) {
                // Identifiers start at 1 and follow the order of writing; the reader rejects zero
                // and negative ones. The number is recorded before the fields are encoded, so it
                // is taken before any shared object inside asks for the next.
                const std::size_t id = _ids.size() + 1;
                _ids.emplace(object.get(), id);
                encoder.fields["$id"] = id;
            }
            object->encode(encoder);
            _encoding.erase(object.get());
            // A member of a local object is not moved on return by itself; without the move the
            // whole subtree would be copied once more at each level.
            return std::move(encoder.fields);
        }
        }
        return nullptr;
    }

    // Drives an object's encode() during the first pass and writes nothing. Field names do not
    // matter here, and the typed scalar calls are empty because a boolean or a number holds no
    // object.
    class CountingEncoder : public KeyedEncoder {
    public:
        CountingEncoder(JSONArchiver& archiver, std::size_t depth) : _archiver(archiver), _depth(depth) {}
        void encode(std::string_view, const ArchiveValue& value) override {
            _archiver.count(value, _depth + 1);
        }
        void encodeBool(std::string_view, bool) override {}
        void encodeInteger(std::string_view, std::int64_t) override {}
        void encodeDouble(std::string_view, double) override {}

    private:
        JSONArchiver& _archiver;
        std::size_t _depth;
    };

    // Collects one object's fields during the second pass. A field's value lies one level below
    // the object, at the same depth that CountingEncoder uses, so both passes apply the limit
    // alike.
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

    // JSON has no notation for NaN or the infinities, so they are written as {"$real": "nan"},
    // {"$real": "inf"} or {"$real": "-inf"}; finite values stay plain numbers.
    static JSON real(double value) {
        if (std::isfinite(value))
            return value;
        return JSON{{"$real", std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf")}};
    }

    // Dates and data have no JSON type of their own and are wrapped in an object with a single "$"
    // key, which the reader recognises by that key.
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
            // The seconds go through real() as well, so a date that is not finite becomes a
            // wrapper inside a wrapper, which the decoding real() can read.
            return JSON{{"$date", real(seconds)}};
        }
        case PropertyValue::Type::data:
            return JSON{{"$data", propertylist::base64Encoded(value.dataValue())}};
        default:
            return nullptr;
        }
    }

    std::size_t _maxDepth;
    // Objects whose encode() is running now. It is empty again after the first pass, so the second
    // can use it afresh.
    std::unordered_set<const ArchivedObject*> _encoding;
    std::unordered_map<const ArchivedObject*, std::size_t> _references;
    std::unordered_map<const ArchivedObject*, std::size_t> _ids;
};

// ---------------------------------------------------------------------------------------------------
// Decoding

class JSONUnarchiver {
public:
    // Both arguments are kept by reference and must outlive the unarchiver.
    JSONUnarchiver(const KeyedArchiveClasses& classes, const KeyedArchiveLimits& limits)
        : _classes(classes), _limits(limits) {}

    // Finds every shared object ("$id") before anything is made: a field may name an object by "$ref"
    // before the place where it is written in full, or the object's own factory may never ask for
    // that place at all.
    void index(const JSON& json) {
        // An explicit stack takes the place of recursion, so the depth of the document costs no
        // call stack here. Everything in the document is visited, so a bad identifier fails even
        // in a field that no factory asks for.
        std::vector<const JSON*> pending{&json};
        while (!pending.empty()) {
            const JSON* node = pending.back();
            pending.pop_back();
            if (node->is_object()) {
                // An "$id" counts only beside a "$class". A dictionary's own key of that name is
                // stored as "$$id" and does not match.
                if (const auto id = node->find("$id"); id != node->end() && node->contains("$class")) {
                    // The kind is tested before the conversion: get() would throw the JSON
                    // library's exception for a string, and would quietly cut 3.5 to 3.
                    if (!id->is_number_unsigned() && !id->is_number_integer())
                        fail(Reason::malformed,
                             "The JSON archive holds an object identifier that is not a number");
                    const auto number = id->get<std::int64_t>();
                    // An unsigned number too large for 64 signed bits turns negative in the
                    // conversion and is refused with the others below 1. The stored pointer leads
                    // into the parsed document, which must stay unchanged while the unarchiver is
                    // in use.
                    if (number <= 0 || !_shared.emplace(number, Shared{node, false, std::nullopt}).second)
                        fail(Reason::malformed,
                             fmt::format(
                                 "The JSON archive holds the object identifier {} twice or out of range",
                                 number));
                }
                for (const auto& element : *node)
                    pending.push_back(&element);
            } else if (node->is_array()) {
                for (const auto& element : *node)
                    pending.push_back(&element);
            }
        }
    }

    // The depth of the document is bounded by the parser already; references can chain objects
    // deeper than the document nests, so the depth is counted here too.
    ArchiveValue value(const JSON& json, std::size_t depth) {
        if (depth >= _limits.maxDepth)
            fail(Reason::limitExceeded,
                 fmt::format("The JSON archive nests deeper than {} levels", _limits.maxDepth));
        switch (json.type()) {
        case JSON::value_t::null:
            return ArchiveValue();
        case JSON::value_t::boolean:
            return ArchiveValue(json.get<bool>());
        case JSON::value_t::number_integer:
            return ArchiveValue(json.get<std::int64_t>());
        // The parser gives numbers without a minus sign this type, so an ordinary 5 arrives here
        // and -5 in the case above.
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
                elements.push_back(value(element, depth + 1));
            return ArchiveValue(std::move(elements));
        }
        case JSON::value_t::object:
            return object(json, depth);
        default:
            fail(Reason::malformed, "The JSON archive holds a value of an unknown kind");
        }
    }

private:
    // The state of one shared object: not yet made (no value), being made (decoding is set), or
    // made (value is set and is handed out from then on).
    struct Shared {
        const JSON* node = nullptr;
        bool decoding = false;
        std::optional<ArchiveValue> value;
    };

    // Gives a factory access to the fields of one object. A field is decoded when it is asked for,
    // so one that is never asked for is not decoded at all. It refers to the document and the
    // unarchiver and must not be kept after the factory returns.
    class FieldDecoder : public KeyedDecoder {
    public:
        FieldDecoder(JSONUnarchiver& unarchiver, const JSON& fields, std::size_t depth)
            : _unarchiver(unarchiver), _fields(fields), _depth(depth) {}
        // A field stored as null counts as contained, whereas decodeValue() returns null both for
        // it and for a missing field.
        bool containsValue(std::string_view key) const override { return _fields.contains(escapedKey(key)); }
        ArchiveValue decodeValue(std::string_view key) override {
            const auto it = _fields.find(escapedKey(key));
            return it == _fields.end() ? ArchiveValue() : _unarchiver.value(*it, _depth + 1);
        }

    private:
        JSONUnarchiver& _unarchiver;
        const JSON& _fields;
        std::size_t _depth;
    };

    static double real(const JSON& json) {
        if (json.is_number())
            return json.get<double>();
        // contains() has to come before the subscript: on a constant JSON value, subscripting with
        // a missing key is not allowed.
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

    // A shared object, made once however often it is named.
    ArchiveValue shared(std::int64_t id, std::size_t depth) {
        const auto found = _shared.find(id);
        if (found == _shared.end())
            fail(Reason::malformed, fmt::format("The JSON archive refers to the unknown object {}", id));
        Shared& entry = found->second;
        if (entry.value)
            return *entry.value;
        // Reached when making the object leads back to it: if object 1 has the field {"$ref": 1},
        // its factory asks for that field while the flag is still set. Without the test the
        // recursion would run until the depth limit stopped it with a less telling error.
        if (entry.decoding)
            fail(Reason::cycle, "An object of the JSON archive contains itself");
        entry.decoding = true;
        // No entry is added to the map after index(), so the reference to this one stays valid
        // while nested objects are made. The depth is that of the first place that asks for the
        // object.
        ArchiveValue made = make(*entry.node, depth);
        entry.decoding = false;
        entry.value = made;
        return made;
    }

    ArchiveValue object(const JSON& json, std::size_t depth) {
        // Tested before the single-key forms: an object without fields is just {"$class": name}
        // and would otherwise be refused as a dictionary with an unknown key.
        if (json.contains("$class")) {
            if (const auto id = json.find("$id"); id != json.end())
                return shared(id->get<std::int64_t>(), depth);
            return make(json, depth);
        }
        // The wrappers have exactly one key. With a second key beside it, "$ref" falls through to
        // the dictionary below and is refused there as an unknown key.
        if (json.size() == 1) {
            const std::string& key = json.begin().key();
            const JSON& element = json.begin().value();
            if (key == "$ref") {
                if (!element.is_number_integer() && !element.is_number_unsigned())
                    fail(Reason::malformed, "The JSON archive holds a reference that is not a number");
                // Zero and negative numbers need no test of their own, because index() registers
                // none and the lookup fails.
                return shared(element.get<std::int64_t>(), depth);
            }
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
            // "$$ref" becomes the entry "$ref" again, while a single leading "$" is reserved for
            // the format and fails.
            const auto key = unescapedKey(stored);
            if (!key)
                fail(Reason::malformed, fmt::format("The JSON archive holds the unknown key \"{}\"", stored));
            entries.insert_or_assign(std::string(*key), value(element, depth + 1));
        }
        return ArchiveValue(std::move(entries));
    }

    // An object of a class: {"$class": name, fields…}.
    ArchiveValue make(const JSON& json, std::size_t depth) {
        // The key is there without a check: object() tests for it, and index() registers only
        // nodes that have it.
        const auto it = json.find("$class");
        if (!it->is_string())
            fail(Reason::malformed, "The JSON archive holds a class name that is not a string");
        const auto& name = it->get_ref<const std::string&>();
        const KeyedArchiveClasses::Factory* factory = _classes.find(name);
        // The name decides what may be made: one that is neither registered nor "NSColor" ends the
        // decoding. A factory registered for "NSColor" takes precedence over the built-in colour.
        if (!factory && name != "NSColor")
            fail(Reason::unknownClass,
                 fmt::format("The archive holds an object of the class {}, which is not allowed here", name));
        FieldDecoder decoder(*this, json, depth);
        if (!factory)
            return ArchiveValue(std::make_shared<ArchivedColor>(decoder));
        std::shared_ptr<ArchivedObject> object = (*factory)(decoder);
        if (!object)
            fail(Reason::malformed, fmt::format("An object of the class {} could not be made", name));
        return ArchiveValue(std::move(object));
    }

    const KeyedArchiveClasses& _classes;
    const KeyedArchiveLimits& _limits;
    std::unordered_map<std::int64_t, Shared> _shared;
};

} // namespace

Bytes archiveJSON(const ArchiveValue& root, std::size_t maxDepth) {
    const JSON json = JSONArchiver(maxDepth).archive(root);
    std::string text;
    try {
        // dump() throws when a string is not valid UTF-8; this is turned into the error type that
        // callers of the archive expect.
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
            // This error is not one of the JSON library's exceptions, so it passes the handler
            // below and keeps its reason instead of being reported as malformed.
            if (static_cast<std::size_t>(depth) > limits.maxDepth)
                fail(Reason::limitExceeded,
                     fmt::format("The JSON archive nests deeper than {} levels", limits.maxDepth));
            return true;
        };
        // The input has to be exactly one JSON value; empty input or text after the value is a
        // parse error.
        json = JSON::parse(data.begin(), data.end(), limitDepth);
    } catch (const JSON::exception& error) {
        fail(Reason::malformed, fmt::format("The JSON archive cannot be read: {}", error.what()));
    }
    JSONUnarchiver unarchiver(classes, limits);
    unarchiver.index(json);
    return unarchiver.value(json, 0);
}

} // namespace quor::keyedarchive

// The NSKeyedArchiver back end. An archive is a property-list dictionary:
//   "$archiver": "NSKeyedArchiver", "$version": 100000,
//   "$top": {"root": UID}, "$objects": ["$null", …].
// A UID (the property-list UID type, {"CF$UID": n} here) indexes "$objects"; UID 0 is nil. Strings,
// numbers and data stand in "$objects" as themselves; every other object is a dictionary of its fields
// plus "$class", the UID of a class record {"$classname": name, "$classes": [name, base, …]}. Fields
// hold UIDs of objects or inline numbers and strings.

#include "platform/KeyedArchive/KeyedArchiveFormats.h"
#include "platform/PropertyList/PropertyList.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <cmath>
#include <unordered_set>

namespace quor::keyedarchive {

namespace {

using Reason = KeyedArchiveError::Reason;

// Written by archive() and compared for equality by unarchiveKeyed(), so changing it would make
// archives that are already stored unreadable.
constexpr std::string_view archiverName = "NSKeyedArchiver";
// Only written; unarchiveKeyed() reads no "$version", so an archive with another number is not
// refused for it.
constexpr std::int64_t archiveVersion = 100000;

PropertyValue uidValue(std::size_t uid) {
    PropertyValue::Dictionary dictionary;
    dictionary.emplace(std::string(propertylist::uidKey), PropertyValue(static_cast<std::int64_t>(uid)));
    return PropertyValue(std::move(dictionary));
}

// Nullopt means the value is no reference. field() then takes it as inline data, while object()
// treats it as damage.
std::optional<std::size_t> uidIn(const PropertyValue& value) {
    if (!value.isDictionary())
        return std::nullopt;
    return propertylist::uidOf(value.dictionaryValue());
}

enum class FoundationClass { array, dictionary, string, data, date, null, color };

// The map's keys view string literals, so they stay valid for as long as the static map does.
// make() asks here before it looks at the caller's classes, so a factory added under one of these
// names is not used.
std::optional<FoundationClass> foundationClass(std::string_view name) {
    static const std::unordered_map<std::string_view, FoundationClass> classes = {
        {"NSArray", FoundationClass::array},
        {"NSMutableArray", FoundationClass::array},
        {"NSSet", FoundationClass::array},
        {"NSMutableSet", FoundationClass::array},
        {"NSOrderedSet", FoundationClass::array},
        {"NSMutableOrderedSet", FoundationClass::array},
        {"NSDictionary", FoundationClass::dictionary},
        {"NSMutableDictionary", FoundationClass::dictionary},
        {"NSString", FoundationClass::string},
        {"NSMutableString", FoundationClass::string},
        {"NSData", FoundationClass::data},
        {"NSMutableData", FoundationClass::data},
        {"NSDate", FoundationClass::date},
        {"NSNull", FoundationClass::null},
        {"NSColor", FoundationClass::color},
    };
    const auto it = classes.find(name);
    return it == classes.end() ? std::nullopt : std::optional(it->second);
}

// ---------------------------------------------------------------------------------------------------
// Decoding

class Unarchiver {
public:
    // Keeps references to the objects, classes and limits, which must outlive the Unarchiver.
    // There is one State per entry of "$objects", and the reference counts must be complete before
    // the first object is decoded, because object() decides from them what to keep.
    Unarchiver(const PropertyValue::Array& objects, const KeyedArchiveClasses& classes,
               const KeyedArchiveLimits& limits, std::size_t inputSize)
        : _objects(objects), _classes(classes), _limits(limits), _budget(expansionBudget(inputSize, limits)),
          _state(objects.size()) {
        countReferences();
    }

    // The entry point for places where only a reference may stand: the root, array elements, and
    // the keys and values of dictionaries.
    ArchiveValue object(const PropertyValue& reference, std::size_t depth) {
        const auto uid = uidIn(reference);
        if (!uid)
            fail(Reason::malformed, "The keyed archive holds a reference that is not a UID");
        return object(*uid, depth);
    }

    // The value of a field: a UID is resolved, an inline value taken as it is.
    ArchiveValue field(const PropertyValue& stored, std::size_t depth) {
        // This test has to come before the one for collections, because a UID is itself a
        // dictionary and would otherwise be refused as an inline collection.
        if (uidIn(stored))
            return object(stored, depth);
        if (stored.isArray() || stored.isDictionary())
            fail(Reason::malformed, "The keyed archive holds a collection inline in an object");
        // Inline values are charged each time they are read, so a factory that asks for the same
        // field twice pays twice.
        spend(weightOf(stored));
        return ArchiveValue(stored);
    }

private:
    class FieldDecoder;

    // The bookkeeping for one entry of "$objects". An entry is first being decoded, then, if it is
    // shared, kept with its value and with the budget that making it used.
    struct State {
        std::size_t references = 0;
        bool decoding = false;
        bool kept = false;
        std::size_t weight = 0;
        ArchiveValue value; // kept only for values referenced more than once
    };

    // How often each object is referenced, so that only shared values are kept for reuse.
    void countReferences() {
        // UIDs out of range are skipped here rather than reported; object() reports one if
        // decoding ever reaches it.
        const auto count = [&](const PropertyValue& value) {
            if (const auto uid = uidIn(value); uid && *uid < _state.size())
                ++_state[*uid].references;
        };
        for (const PropertyValue& object : _objects) {
            if (!object.isDictionary())
                continue;
            // References stand either directly in a field or one level down in an array such as
            // "NS.objects", so no deeper search is made. Repeats count separately: an array
            // holding UID 5 twice adds 2 to the references of object 5.
            for (const auto& [key, field] : object.dictionaryValue()) {
                count(field);
                if (field.isArray())
                    for (const PropertyValue& element : field.arrayValue())
                        count(element);
            }
        }
    }

    // The comparison comes before the subtraction because the budget is unsigned and would wrap
    // around to a huge value. Spending exactly what is left is allowed and leaves 0.
    void spend(std::size_t amount) {
        if (amount > _budget)
            fail(Reason::limitExceeded, "The keyed archive expands to more than its size allows "
                                        "(it references its shared values too often)");
        _budget -= amount;
    }

    // The extra 1 makes empty strings and empty data cost something too. The string "abc" costs 4,
    // a number 1.
    static std::size_t weightOf(const PropertyValue& scalar) {
        if (scalar.isString())
            return 1 + scalar.stringValue().size();
        if (scalar.isData())
            return 1 + scalar.dataValue().size();
        return 1;
    }

    // Resolves one entry of "$objects", and with make() forms the recursion that walks the graph.
    // The range check must come first, since the UID indexes both _objects and _state.
    ArchiveValue object(std::size_t uid, std::size_t depth) {
        if (uid >= _objects.size())
            fail(Reason::malformed,
                 fmt::format("The keyed archive references the object {} of {}", uid, _objects.size()));
        // Nil is answered from the UID alone; the "$null" entry itself is not read.
        if (uid == 0)
            return ArchiveValue();
        State& state = _state[uid];
        // If a shared string "abc" cost 4 to make, each further reference costs 4 again. For an
        // array the weight includes all its elements, so nested sharing multiplies the cost as it
        // multiplies the copies.
        if (state.kept) {
            // Objects are shared; other values are copied, and every copy counts.
            spend(state.value.object() ? 1 : state.weight);
            return state.value;
        }
        // The flag is set only while make() runs for this entry, so finding it set means the entry
        // was reached from within itself. Without this test such an archive would recurse until
        // the depth limit and be reported as too deep.
        if (state.decoding)
            fail(Reason::cycle, "An object of the keyed archive contains itself");
        // The root has depth 0, so a limit of 256 admits the depths 0 to 255.
        if (depth >= _limits.maxDepth)
            fail(Reason::limitExceeded,
                 fmt::format("The keyed archive nests deeper than {} levels", _limits.maxDepth));
        state.decoding = true;
        // The difference to the budget after make() is the full cost of the value with everything
        // below it, which becomes its weight.
        const std::size_t budgetBefore = _budget;
        ArchiveValue value = make(_objects[uid], depth);
        // _state is not resized while decoding, so the reference still holds.
        state.decoding = false;
        // A value referenced once is made again should it be asked for twice (the budget counts that).
        if (state.references > 1) {
            state.kept = true;
            state.weight = budgetBefore - _budget;
            state.value = value;
        }
        return value;
    }

    // Makes a value from its stored form. Strings, numbers and data stand as themselves; a
    // dictionary must carry a "$class" that leads to a class record.
    ArchiveValue make(const PropertyValue& stored, std::size_t depth) {
        switch (stored.type()) {
        case PropertyValue::Type::dictionary:
            break;
        case PropertyValue::Type::array:
        case PropertyValue::Type::null:
            fail(Reason::malformed, "The keyed archive holds an object of no class");
        default:
            spend(weightOf(stored));
            return ArchiveValue(stored);
        }
        const PropertyValue* classReference = stored.find("$class");
        if (!classReference)
            fail(Reason::malformed, "An object of the keyed archive has no class");
        const auto classUID = uidIn(*classReference);
        // UID 0 is nil and cannot be a class record. The range is checked here because the next
        // step indexes _objects directly, without going through object().
        if (!classUID || *classUID == 0 || *classUID >= _objects.size())
            fail(Reason::malformed, "An object of the keyed archive has an invalid class reference");
        // Only "$classname" decides what is made; the bases in "$classes" are not consulted. An
        // object of an unlisted class whose record names NSArray as a base is therefore refused,
        // not read as an array.
        const PropertyValue& className = _objects[*classUID]["$classname"];
        if (!className.isString())
            fail(Reason::malformed, "A class record of the keyed archive has no name");
        const std::string& name = className.stringValue();
        // Pays for the object itself; its contents are charged as they are decoded. An NSArray of
        // the strings "ab" and "c" costs 1 + 3 + 2 = 6.
        spend(1);

        if (const auto foundation = foundationClass(name))
            return makeFoundation(*foundation, name, stored, depth);
        const KeyedArchiveClasses::Factory* factory = _classes.find(name);
        if (!factory)
            fail(Reason::unknownClass, fmt::format("The keyed archive holds an object of the class {}, "
                                                   "which is not allowed here",
                                                   name));
        // The decoder lives only for this call and refers to the stored fields, so a factory must
        // read what it needs before it returns and must not keep the decoder. Fields are decoded
        // on request: one the factory never asks for costs nothing, and a class not allowed inside
        // it goes unnoticed.
        FieldDecoder decoder(*this, stored.dictionaryValue(), depth);
        std::shared_ptr<ArchivedObject> object = (*factory)(decoder);
        if (!object)
            fail(Reason::malformed, fmt::format("An object of the class {} could not be made", name));
        return ArchiveValue(std::move(object));
    }

    // The result refers into the parsed archive, so it stays valid during the recursive decoding
    // of the elements.
    const PropertyValue::Array& references(const PropertyValue& stored, std::string_view key,
                                           std::string_view name) {
        const PropertyValue& value = stored[key];
        if (!value.isArray())
            fail(Reason::malformed, fmt::format("An {} of the keyed archive has no \"{}\"", name, key));
        return value.arrayValue();
    }

    // Contents are decoded at depth + 1, so nested collections count towards the depth limit.
    ArchiveValue makeFoundation(FoundationClass kind, const std::string& name, const PropertyValue& stored,
                                std::size_t depth) {
        switch (kind) {
        case FoundationClass::array: {
            ArchiveValue::Array elements;
            const auto& objects = references(stored, "NS.objects", name);
            elements.reserve(objects.size());
            // Each element must be a UID; an inline number or string here is refused as malformed.
            // Elements keep the archive's order, and for the set classes no duplicates are
            // removed.
            for (const PropertyValue& reference : objects)
                elements.push_back(object(reference, depth + 1));
            return ArchiveValue(std::move(elements));
        }
        case FoundationClass::dictionary: {
            const auto& keys = references(stored, "NS.keys", name);
            const auto& objects = references(stored, "NS.objects", name);
            // Keys and values are matched by index, so the loop below relies on equal lengths.
            if (keys.size() != objects.size())
                fail(Reason::malformed,
                     "A dictionary of the keyed archive has unequal numbers of keys and values");
            ArchiveValue::Dictionary entries;
            entries.reserve(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const ArchiveValue key = object(keys[i], depth + 1);
                if (!key.scalar() || !key.scalar()->isString())
                    fail(Reason::typeMismatch,
                         "A dictionary of the keyed archive has a key that is not a string");
                // When a key occurs twice the later value wins: keys a, b, a with values 1, 2, 3
                // give a = 3 and b = 2.
                entries.insert_or_assign(key.scalar()->stringValue(), object(objects[i], depth + 1));
            }
            return ArchiveValue(std::move(entries));
        }
        // Covers strings stored as an object with a class, as opposed to plain strings in
        // "$objects", which make() returns directly. Both give the same kind of scalar.
        case FoundationClass::string:
            return scalarField(stored, "NS.string", name, &PropertyValue::isString, depth);
        case FoundationClass::data:
            return scalarField(stored, "NS.data", name, &PropertyValue::isData, depth);
        case FoundationClass::date: {
            // The time is read as an inline number and not through field(), so a UID is not
            // followed here.
            const PropertyValue& time = stored["NS.time"];
            const auto seconds = time.asDouble();
            if (!seconds)
                fail(Reason::malformed, "A date of the keyed archive has no time");
            return ArchiveValue(PropertyValue(Date::sinceReferenceDate(*seconds)));
        }
        // NSNull and nil both become null, so the difference is lost: archiving the value again
        // writes UID 0.
        case FoundationClass::null:
            return ArchiveValue();
        case FoundationClass::color: {
            // The colour reads its fields through the same decoder as the caller's classes, and
            // its constructor throws for colour spaces and components it cannot read.
            FieldDecoder decoder(*this, stored.dictionaryValue(), depth);
            return ArchiveValue(std::make_shared<ArchivedColor>(decoder));
        }
        }
        return ArchiveValue();
    }

    // Reads the one field that holds the content of a wrapped string or data object. The field may
    // be inline or a UID, since field() accepts both; the member function passed as "is" then
    // tests the kind. An inline "abc" costs 5 in all: 1 for the object and 4 for the text.
    ArchiveValue scalarField(const PropertyValue& stored, std::string_view key, std::string_view name,
                             bool (PropertyValue::*is)() const, std::size_t depth) {
        const PropertyValue* raw = stored.find(key);
        if (!raw)
            fail(Reason::malformed, fmt::format("An {} of the keyed archive has no \"{}\"", name, key));
        ArchiveValue value = field(*raw, depth + 1);
        if (!value.scalar() || !(value.scalar()->*is)())
            fail(Reason::typeMismatch,
                 fmt::format("The \"{}\" of an {} of the keyed archive has the wrong type", key, name));
        return value;
    }

    // Gives a factory access to the fields of one stored object, and leads each value it asks for
    // back into the Unarchiver, so that limits and cycle checks also hold across factories.
    class FieldDecoder : public KeyedDecoder {
    public:
        FieldDecoder(Unarchiver& unarchiver, const PropertyValue::Dictionary& fields, std::size_t depth)
            : _unarchiver(unarchiver), _fields(fields), _depth(depth) {}

        // Tells whether the field is stored, not whether it has a value: a field holding UID 0 is
        // contained, yet decodes to null.
        bool containsValue(std::string_view key) const override { return find(key) != nullptr; }

        ArchiveValue decodeValue(std::string_view key) override {
            const PropertyValue* stored = find(key);
            return stored ? _unarchiver.field(*stored, _depth + 1) : ArchiveValue();
        }

    private:
        // Because the key is escaped first, a factory asking for "$class" looks up "$$class" and
        // cannot reach the format's own entry.
        const PropertyValue* find(std::string_view key) const {
            const auto it = _fields.find(escapedKey(key));
            return it == _fields.end() ? nullptr : &it->second;
        }

        Unarchiver& _unarchiver;
        const PropertyValue::Dictionary& _fields;
        // The depth of the object itself; its field values are decoded one level deeper.
        std::size_t _depth;
    };

    const PropertyValue::Array& _objects;
    const KeyedArchiveClasses& _classes;
    const KeyedArchiveLimits& _limits;
    // What may still be spent. It is shared by the whole graph and only ever shrinks.
    std::size_t _budget;
    // Indexed by UID. Its size is fixed in the constructor, because object() holds a reference to
    // an element across recursive calls.
    std::vector<State> _state;
};

// ---------------------------------------------------------------------------------------------------
// Encoding

class Archiver {
public:
    // The placeholder has to be the first entry, so that index 0 stands for nil and real objects
    // start at 1.
    explicit Archiver(std::size_t maxDepth) : _maxDepth(maxDepth) { _objects.emplace_back("$null"); }

    // Good for one call only, because the collected objects are moved into the result. The root
    // must be added before that move, as adding it is what fills _objects.
    Bytes archive(const ArchiveValue& root) {
        const std::size_t rootUID = add(root, 0);
        PropertyValue::Dictionary top;
        top.emplace("root", uidValue(rootUID));
        PropertyValue::Dictionary archive;
        archive.emplace("$version", PropertyValue(archiveVersion));
        archive.emplace("$archiver", PropertyValue(archiverName));
        archive.emplace("$top", PropertyValue(std::move(top)));
        archive.emplace("$objects", PropertyValue(std::move(_objects)));
        try {
            // Values the property-list writer refuses surface here, and are reported as not
            // encodable like the failures found while adding.
            return PropertyList::write(PropertyValue(std::move(archive)), PropertyList::Format::binary);
        } catch (const PropertyListError& error) {
            fail(Reason::notEncodable, error.what());
        }
    }

private:
    // Collects the fields of one object apart from _objects, which grows while nested values are
    // added. add() moves the finished fields into the object's reserved entry.
    class FieldEncoder : public KeyedEncoder {
    public:
        FieldEncoder(Archiver& archiver, std::size_t depth) : _archiver(archiver), _depth(depth) {}

        // Every value passed here gets a UID, even a plain number; only encodeBool, encodeInteger
        // and encodeDouble store inline.
        void encode(std::string_view key, const ArchiveValue& value) override {
            set(key, uidValue(_archiver.add(value, _depth + 1)));
        }
        void encodeBool(std::string_view key, bool value) override { set(key, PropertyValue(value)); }
        void encodeInteger(std::string_view key, std::int64_t value) override {
            set(key, PropertyValue(value));
        }
        void encodeDouble(std::string_view key, double value) override { set(key, PropertyValue(value)); }

        PropertyValue::Dictionary fields;

    private:
        // A field named "$class" is stored as "$$class", so no object can overwrite the class
        // reference that add() sets afterwards.
        void set(std::string_view key, PropertyValue value) {
            fields.insert_or_assign(escapedKey(key), std::move(value));
        }

        Archiver& _archiver;
        std::size_t _depth;
    };

    // Takes the next UID with an empty entry that the caller must fill later. It hands out an
    // index and not a reference, because adding the contents can reallocate _objects.
    std::size_t reserve() {
        _objects.emplace_back();
        return _objects.size() - 1;
    }

    // Adds a value with everything below it and returns its UID. Arrays and dictionaries are held
    // by value and written out each time they occur; only objects can be shared or contain
    // themselves.
    std::size_t add(const ArchiveValue& value, std::size_t depth) {
        // Applies to every kind of value, scalars and null included. With a limit of 2 an array of
        // numbers passes (depths 0 and 1), but an array of arrays of numbers fails at depth 2.
        if (depth >= _maxDepth)
            fail(Reason::notEncodable, fmt::format("The value nests deeper than {} levels", _maxDepth));
        switch (value.kind()) {
        case ArchiveValue::Kind::null:
            return 0;
        case ArchiveValue::Kind::scalar:
            return addScalar(*value.scalar());
        case ArchiveValue::Kind::array: {
            // As the root, the array ["a", "a"] takes UID 1, its text UID 2 and the class record
            // UID 3, so "NS.objects" refers to UID 2 twice.
            const std::size_t uid = reserve();
            PropertyValue::Array references;
            references.reserve(value.size());
            for (const ArchiveValue& element : *value.array())
                references.push_back(uidValue(add(element, depth + 1)));
            PropertyValue::Dictionary fields;
            fields.emplace("NS.objects", PropertyValue(std::move(references)));
            fields.emplace("$class", uidValue(classUID("NSArray", {"NSArray", "NSObject"})));
            _objects[uid] = PropertyValue(std::move(fields));
            return uid;
        }
        case ArchiveValue::Kind::dictionary: {
            const std::size_t uid = reserve();
            PropertyValue::Array keys;
            PropertyValue::Array objects;
            for (const auto& [key, element] : *value.dictionary()) {
                // Keys go through addScalar() like other strings, so a key and a value with equal
                // text share one entry.
                keys.push_back(uidValue(addScalar(PropertyValue(key))));
                objects.push_back(uidValue(add(element, depth + 1)));
            }
            PropertyValue::Dictionary fields;
            fields.emplace("NS.keys", PropertyValue(std::move(keys)));
            fields.emplace("NS.objects", PropertyValue(std::move(objects)));
            fields.emplace("$class", uidValue(classUID("NSDictionary", {"NSDictionary", "NSObject"})));
            _objects[uid] = PropertyValue(std::move(fields));
            return uid;
        }
        case ArchiveValue::Kind::object: {
            const auto object = value.object();
            // Objects are told apart by address. One that has been written completely is
            // referenced again, so sharing survives the round trip.
            if (const auto it = _objectUIDs.find(object.get()); it != _objectUIDs.end())
                return it->second;
            // Holds the objects whose encode() is still running. Meeting one of them again means a
            // cycle, which would otherwise recurse until the depth limit.
            if (!_encoding.insert(object.get()).second)
                fail(Reason::notEncodable, "An object to archive contains itself");
            const std::size_t uid = reserve();
            FieldEncoder encoder(*this, depth);
            object->encode(encoder);
            // Bypasses set() on purpose, since this key belongs to the format and must not be
            // escaped.
            encoder.fields.insert_or_assign(
                "$class", uidValue(classUID(object->archivedClassName(), object->archivedClassHierarchy())));
            _objects[uid] = PropertyValue(std::move(encoder.fields));
            // From here on the object counts as finished: a later reference finds its UID instead
            // of being taken for a cycle.
            _encoding.erase(object.get());
            _objectUIDs.emplace(object.get(), uid);
            return uid;
        }
        }
        return 0;
    }

    std::size_t addScalar(const PropertyValue& scalar) {
        // Dates need a wrapper object. The class record may be appended while the fields are
        // built, so the date is appended last and its UID is the last index.
        if (scalar.isDate()) {
            PropertyValue::Dictionary fields;
            fields.emplace("NS.time", PropertyValue(scalar.dateValue().timeIntervalSinceReferenceDate()));
            fields.emplace("$class", uidValue(classUID("NSDate", {"NSDate", "NSObject"})));
            _objects.emplace_back(std::move(fields));
            return _objects.size() - 1;
        }
        if (scalar.isString()) {
            // Equal strings are archived once.
            if (const auto it = _stringUIDs.find(scalar.stringValue()); it != _stringUIDs.end())
                return it->second;
            _objects.push_back(scalar);
            _stringUIDs.emplace(scalar.stringValue(), _objects.size() - 1);
            return _objects.size() - 1;
        }
        // Other scalars are not merged: the number 7 encoded twice as a value takes two entries.
        _objects.push_back(scalar);
        return _objects.size() - 1;
    }

    // Writes one record per class name. The hierarchy given with the first object of a name is the
    // one stored, and later ones are ignored.
    std::size_t classUID(const std::string& name, const std::vector<std::string>& hierarchy) {
        if (const auto it = _classUIDs.find(name); it != _classUIDs.end())
            return it->second;
        PropertyValue::Array classes;
        for (const std::string& entry : hierarchy)
            classes.emplace_back(entry);
        PropertyValue::Dictionary record;
        record.emplace("$classes", PropertyValue(std::move(classes)));
        record.emplace("$classname", PropertyValue(name));
        _objects.emplace_back(std::move(record));
        _classUIDs.emplace(name, _objects.size() - 1);
        return _objects.size() - 1;
    }

    std::size_t _maxDepth;
    // The future "$objects"; the position of an entry is its UID, so entries may be appended or
    // filled but never removed or reordered.
    PropertyValue::Array _objects;
    std::unordered_map<const ArchivedObject*, std::size_t> _objectUIDs;
    std::unordered_set<const ArchivedObject*> _encoding;
    std::unordered_map<std::string, std::size_t> _stringUIDs;
    std::unordered_map<std::string, std::size_t> _classUIDs;
};

} // namespace

Bytes archiveKeyed(const ArchiveValue& root, std::size_t maxDepth) {
    return Archiver(maxDepth).archive(root);
}

ArchiveValue unarchiveKeyed(std::span<const std::uint8_t> data, const KeyedArchiveClasses& classes,
                            const KeyedArchiveLimits& limits) {
    // Declared outside the try block because the Unarchiver below refers to its objects for as
    // long as it decodes.
    PropertyValue archive;
    try {
        PropertyListLimits plistLimits;
        plistLimits.maxSize = limits.maxSize;
        // "$objects" is flat: two levels hold every object, a third and fourth its fields' arrays and UIDs.
        plistLimits.maxDepth = 8;
        plistLimits.maxExpansion = limits.maxExpansion;
        archive = PropertyList::read(data, plistLimits);
    } catch (const PropertyListError& error) {
        // Keeps the two failures apart for the caller: input that exceeds the parser's limits, and
        // input that is damaged.
        fail(error.reason() == PropertyListError::Reason::limitExceeded ? Reason::limitExceeded
                                                                        : Reason::malformed,
             fmt::format("The keyed archive is not a readable property list: {}", error.what()));
    }
    if (!archive.isDictionary() || archive["$archiver"] != PropertyValue(archiverName))
        fail(Reason::malformed, "The data is not a keyed archive");
    const PropertyValue& objects = archive["$objects"];
    // Only "root" is read from "$top"; other entries there are ignored.
    const PropertyValue* root = archive["$top"].find("root");
    if (!objects.isArray() || !root)
        fail(Reason::malformed, "The keyed archive has no objects or no root");
    // The budget is derived from the size of the raw input, not from the parsed objects. Decoding
    // starts at the root, so entries that nothing reachable refers to are never made.
    return Unarchiver(objects.arrayValue(), classes, limits, data.size()).object(*root, 0);
}

} // namespace quor::keyedarchive

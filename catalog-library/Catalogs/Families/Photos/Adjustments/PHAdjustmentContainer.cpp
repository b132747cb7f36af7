/*
 * Turns an adjustment document's JSON into a PHAdjustmentContainer and back, and answers questions
 * about its operations. One `describe` field list per record type drives both directions:
 * FieldReader fills a record through it, FieldWriter emits JSON through it. Decoding parses, then
 * walks down from the top object with a coding path, so that a refused value throws with its place
 * named. The kind enum, the identifier table and the settings variant share one order, on which
 * the index arithmetic relies. Accessors look at the first operation of a kind; crop, white
 * balance and tone hand out the document's own shared object, the others a copy.
 */
#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"

#include "catalog-library/CatalogLog.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

namespace quor {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
using Container = PHAdjustmentContainer;

// The position of each text must equal the value of its enumerator: identifier() indexes this
// table with the enum, and adjustmentType() casts a found position back to it. "SmartTone" at
// position 3 is AdjustmentType::smartTone. A kind inserted in one of the two alone would shift all
// that follow it.
constexpr std::array<std::string_view, 10> identifiers = {
    "Crop",
    "WhiteBalance",
    "RKRawDecodeOperation",
    "SmartTone",
    "RKCurvesOperation",
    "SmartColor",
    "SmartBlackAndWhite",
    "RKChannelMixerOperation",
    "RKProSharpenOperation",
    "RKNoiseReductionOperation",
};

// The settings alternative of a kind sits one place after "none", in the kinds' order.
std::size_t settingsIndex(Container::AdjustmentType type) {
    // Crop is 0 and gives 1, RKNoiseReductionOperation is 9 and gives 10, the last alternative of
    // Settings.
    return static_cast<std::size_t>(type) + 1;
}

// Being [[noreturn]], it lets the converters below end in a call to it without a return value. The
// path is empty for problems of the document as a whole.
[[noreturn]] void fail(const std::string& path, std::string_view problem) {
    throw PHAdjustmentDecodingError(fmt::format("{} (coding path: \"{}\")", problem, path));
}

// Without the test for an empty path, top-level keys would read ".metadata". Deeper ones join up,
// as in "adjustments[2].settings" and "width" giving "adjustments[2].settings.width".
std::string keyPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::int64_t toInt(const json& value, const std::string& path) {
    // Must come before the signed test: the library stores non-negative integers as unsigned and
    // is_number_integer() is true for them as well, so a value past the signed maximum would
    // otherwise wrap to a negative one.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(path, "dataCorrupted: the number does not fit a 64-bit integer");
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // An integral number written with a fraction part (3.0) is still that integer; 3.5 is none.
        const double number = value.get<double>();
        // The bounds lie just inside the 64-bit range (about 9.22e18), so the cast below is
        // defined for whatever passes. A number written as 9.21e18 is therefore refused although
        // it would fit.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9.2e18 && number <= 9.2e18)
            return static_cast<std::int64_t>(number);
        fail(path, "dataCorrupted: the number is no integer");
    }
    fail(path, "typeMismatch: expected an integer");
}

// Integers are accepted too, so a 1 in the document fills a real field as 1.0.
double toReal(const json& value, const std::string& path) {
    if (!value.is_number())
        fail(path, "typeMismatch: expected a number");
    // The parser refuses numbers beyond a double; this keeps infinities out whatever parses them.
    const double number = value.get<double>();
    if (!std::isfinite(number))
        fail(path, "dataCorrupted: the number does not fit a 64-bit real");
    return number;
}

// No conversion from numbers: a 0 or 1 in place of false or true fails the document.
bool toBool(const json& value, const std::string& path) {
    if (!value.is_boolean())
        fail(path, "typeMismatch: expected a boolean");
    return value.get<bool>();
}

std::string toString(const json& value, const std::string& path) {
    if (!value.is_string())
        fail(path, "typeMismatch: expected a string");
    return value.get<std::string>();
}

// A JSON object being read, with its coding path for the messages.
struct Object {
    // Only a reference: the parsed JSON has to outlive each Object made from it, which decode()
    // ensures by keeping the parsed value in a local until it returns.
    const json& value;
    std::string path;

    // Treats a missing key and an explicit null alike, which is what leaves an optional field
    // unset in both cases.
    const json* present(std::string_view key) const {
        const auto found = value.find(key);
        return found == value.end() || found->is_null() ? nullptr : &*found;
    }
    const json& required(std::string_view key) const {
        const auto found = value.find(key);
        // The two failures name different places. A missing key is reported at the enclosing
        // object, with the key in the message; a null is reported at the path of the key itself.
        if (found == value.end())
            fail(path, fmt::format("keyNotFound: no value for the key \"{}\"", key));
        if (found->is_null())
            fail(keyPath(path, key), "valueNotFound: the value is null");
        return *found;
    }
};

// The gate to every Object: present() and required() use find() and compare with end(), which is
// meaningful for JSON objects only, so the type is checked once here.
Object asObject(const json& value, std::string path) {
    if (!value.is_object())
        fail(path, "typeMismatch: expected an object");
    return Object{value, std::move(path)};
}

// MARK: Field lists, shared by reading and writing

template <class V>
void describe(V& v, Container::VersionInfo& s) {
    // V is FieldReader or FieldWriter. A plain call handles an optional field, v.require() one
    // that must be there. The order of the lines is also the key order of the written JSON,
    // because the writer fills an ordered object.
    v("buildNumber", s.buildNumber);
    v("appVersion", s.appVersion);
    v("schemaRevision", s.schemaRevision);
    v("platform", s.platform);
}

template <class V>
void describe(V& v, Container::Metadata& s) {
    // The two master sizes are what decode() copies into the crop settings once the operations are
    // read.
    v("masterWidth", s.masterWidth);
    v("pipelineVersion", s.pipelineVersion);
    v("masterHeight", s.masterHeight);
    v("orientation", s.orientation);
}

template <class V>
void describe(V& v, Container::WhiteBalance& s) {
    v("faceI", s.faceI);
    v("temperature", s.temperature);
    v("grayY", s.grayY);
    v("grayI", s.grayI);
    v("faceWarmth", s.faceWarmth);
    v("warmTemp", s.warmTemp);
    v("warmFace", s.warmFace);
    v("tint", s.tint);
    v("faceQ", s.faceQ);
    // The key is a reserved word in C++, hence the differing field name; the text given here is
    // what the document carries.
    v("auto", s.autoValue);
    v("grayWarmth", s.grayWarmth);
    v("colorType", s.colorType);
    v("grayQ", s.grayQ);
    v("faceStrength", s.faceStrength);
    v("warmTint", s.warmTint);
}

template <class V>
void describe(V& v, Container::CropSettings& s) {
    // masterWidth and masterHeight of the crop are left out on purpose of this list: listing them
    // would write them into the settings and look for them there when reading.
    v("height", s.height);
    v("width", s.width);
    v("straightenAngle", s.straightenAngle);
    v("xOrigin", s.xOrigin);
    v("yOrigin", s.yOrigin);
    v("constraintWidth", s.constraintWidth);
    v("constraintHeight", s.constraintHeight);
}

template <class V>
void describe(V& v, Container::RKRawDecodeOperation& s) {
    // Read as a map from text to text, so a number or a null among its values fails the whole
    // document, although the map itself may be absent.
    v("inputKeys", s.inputKeys);
    v("enabled", s.enabled);
    v("DGOperationClassName", s.DGOperationClassName);
    v("DGOperationIdentifier", s.DGOperationIdentifier);
    v("DGOperationDisplayName", s.DGOperationDisplayName);
}

template <class V>
void describe(V& v, Container::CurveOperation::Point& s) {
    // A point without one of these fails instead of silently keeping the defaults 0, 0 and false.
    v.require("x", s.x);
    v.require("y", s.y);
    v.require("editable", s.editable);
}

template <class V>
void describe(V& v, Container::CurveOperation::InputKeys& s) {
    // All four lists must be present, but each may be empty: [] is accepted where a missing key or
    // a null is not.
    v.require("blueCurvePoints", s.blueCurvePoints);
    v.require("RGBCurvePoints", s.RGBCurvePoints);
    v.require("greenCurvePoints", s.greenCurvePoints);
    v.require("redCurvePoints", s.redCurvePoints);
}

template <class V>
void describe(V& v, Container::CurveOperation& s) {
    v("auto", s.autoValue);
    // Optional as a whole. A curve without "inputKeys" decodes, while one that has the object must
    // have its four lists.
    v("inputKeys", s.inputKeys);
}

template <class V>
void describe(V& v, Container::SmartTone& s) {
    v("offsetShadows", s.offsetShadows);
    v("inputLight", s.inputLight);
    v("offsetHighlights", s.offsetHighlights);
    v("offsetLocalLight", s.offsetLocalLight);
    v("offsetExposure", s.offsetExposure);
    v("offsetBrightness", s.offsetBrightness);
    v("offsetBlackPoint", s.offsetBlackPoint);
    v("offsetContrast", s.offsetContrast);
    v("auto", s.autoValue);
}

template <class V>
void describe(V& v, Container::SmartColor& s) {
    v("offsetSaturation", s.offsetSaturation);
    v("inputColor", s.inputColor);
    v("offsetCast", s.offsetCast);
    v("offsetContrast", s.offsetContrast);
}

template <class V>
void describe(V& v, Container::SmartBlackAndWhite& s) {
    v("offsetTone", s.offsetTone);
    v("offsetGrain", s.offsetGrain);
    v("offsetStrength", s.offsetStrength);
    v("offsetNeutralGamma", s.offsetNeutralGamma);
    v("auto", s.autoValue);
    v("inputBlackAndWhite", s.inputBlackAndWhite);
}

template <class V>
void describe(V& v, Container::RKChannelMixerOperation::InputKeys& s) {
    // A nested record: the enclosing list below hands it over as one field, and the reader and
    // writer come back here through readRecord and writeRecord.
    v("inputGValue", s.inputGValue);
    v("inputType", s.inputType);
    v("inputBValue", s.inputBValue);
    v("inputRValue", s.inputRValue);
}

template <class V>
void describe(V& v, Container::RKChannelMixerOperation& s) {
    v("DGOperationDisplayName", s.DGOperationDisplayName);
    v("DGOperationVersionNumber", s.DGOperationVersionNumber);
    v("enabled", s.enabled);
    v("DGOperationClassName", s.DGOperationClassName);
    v("inputKeys", s.inputKeys);
    v("DGOperationIdentifier", s.DGOperationIdentifier);
}

template <class V>
void describe(V& v, Container::RKProSharpenOperation::InputKeys& s) {
    v("inputFalloff", s.inputFalloff);
    v("inputSharpness", s.inputSharpness);
    v("inputEdgeScale", s.inputEdgeScale);
}

template <class V>
void describe(V& v, Container::RKProSharpenOperation& s) {
    v("auto", s.autoValue);
    v("inputKeys", s.inputKeys);
}

template <class V>
void describe(V& v, Container::RKNoiseReductionOperation::InputKeys& s) {
    v("inputEdgeDetail", s.inputEdgeDetail);
    v("inputRadius", s.inputRadius);
}

template <class V>
void describe(V& v, Container::RKNoiseReductionOperation& s) {
    v("auto", s.autoValue);
    v("inputKeys", s.inputKeys);
}

// MARK: Reading

template <class T>
T readRecord(const Object& object);

// Works in two steps: operator() or require() decides what absence means, then the value()
// overload for the field's type converts. Scalars and the string map match their own overloads
// exactly, vectors take the list template, and what is left is taken for a record with a
// `describe` of its own.
struct FieldReader {
    const Object& object;

    static void value(const json& v, const std::string& path, std::int64_t& out) { out = toInt(v, path); }
    static void value(const json& v, const std::string& path, double& out) { out = toReal(v, path); }
    static void value(const json& v, const std::string& path, bool& out) { out = toBool(v, path); }
    static void value(const json& v, const std::string& path, std::string& out) { out = toString(v, path); }
    static void value(const json& v, const std::string& path, std::map<std::string, std::string>& out) {
        const Object map = asObject(v, path);
        for (const auto& [key, item] : map.value.items())
            out.emplace(key, toString(item, keyPath(path, key)));
    }
    // Each element must be an object; a null element fails the document. The index goes into the
    // path, as in "adjustments[4].settings.inputKeys.redCurvePoints[3]".
    template <class T>
    static void value(const json& v, const std::string& path, std::vector<T>& out) {
        if (!v.is_array())
            fail(path, "typeMismatch: expected an array");
        out.reserve(v.size());
        for (std::size_t index = 0; index < v.size(); ++index)
            out.push_back(readRecord<T>(asObject(v[index], fmt::format("{}[{}]", path, index))));
    }
    template <class T>
    static void value(const json& v, const std::string& path, T& out) {
        out = readRecord<T>(asObject(v, path));
    }

    // Optional covers absence only: a value that is present with the wrong type still throws.
    // Decoding goes into a local first, so the field becomes set only once the whole value has
    // been converted.
    template <class T>
    void operator()(std::string_view key, std::optional<T>& field) {
        if (const json* v = object.present(key)) {
            T decoded{};
            value(*v, keyPath(object.path, key), decoded);
            field = std::move(decoded);
        }
    }
    template <class T>
    void require(std::string_view key, T& field) {
        value(object.required(key), keyPath(object.path, key), field);
    }
};

// Starts from a default record, so what the document lacks keeps its default. Keys that no field
// list names are ignored, and so are lost when the document is written again.
template <class T>
T readRecord(const Object& object) {
    T record{};
    FieldReader reader{object};
    describe(reader, record);
    return record;
}

Container::Settings readSettings(Container::AdjustmentType type, const Object& object) {
    using Type = Container::AdjustmentType;
    // Each case must return the alternative at settingsIndex(type); writeSettings compares that
    // index and would write null for settings stored under another. Crop, white balance and tone
    // go into a new shared object, the rest are held by value.
    switch (type) {
    case Type::crop:
        return std::make_shared<Container::CropSettings>(readRecord<Container::CropSettings>(object));
    case Type::whiteBalance:
        return std::make_shared<Container::WhiteBalance>(readRecord<Container::WhiteBalance>(object));
    case Type::RKRawDecodeOperation:
        return readRecord<Container::RKRawDecodeOperation>(object);
    case Type::smartTone:
        return std::make_shared<Container::SmartTone>(readRecord<Container::SmartTone>(object));
    case Type::RKCurvesOperation:
        return readRecord<Container::CurveOperation>(object);
    case Type::smartColor:
        return readRecord<Container::SmartColor>(object);
    case Type::smartBlackAndWhite:
        return readRecord<Container::SmartBlackAndWhite>(object);
    case Type::RKChannelMixerOperation:
        return readRecord<Container::RKChannelMixerOperation>(object);
    case Type::RKProSharpenOperation:
        return readRecord<Container::RKProSharpenOperation>(object);
    case Type::RKNoiseReductionOperation:
        return readRecord<Container::RKNoiseReductionOperation>(object);
    }
    return std::monostate{};
}

Container::Adjustments readAdjustment(const Object& object) {
    Container::Adjustments adjustment;
    adjustment.formatVersion = toInt(object.required("formatVersion"), keyPath(object.path, "formatVersion"));
    adjustment.enabled = toBool(object.required("enabled"), keyPath(object.path, "enabled"));
    adjustment.identifier = toString(object.required("identifier"), keyPath(object.path, "identifier"));
    // An operation of a kind we do not know keeps no settings, whatever its "settings" holds.
    if (const auto type = Container::adjustmentType(adjustment.identifier)) {
        // The enabled flag plays no part here: a known kind that is switched off must still bring
        // its settings object, or the document fails.
        const std::string path = keyPath(object.path, "settings");
        adjustment.settings = readSettings(*type, asObject(object.required("settings"), path));
    }
    return adjustment;
}

// MARK: Writing

template <class T>
ordered_json writeRecord(const T& record);

// The counterpart of FieldReader with the same two entry points, so that `describe` can take
// either. Here the overload is picked by the field's type and returns the JSON for it.
struct FieldWriter {
    ordered_json& out;

    static ordered_json value(std::int64_t v) { return v; }
    // Stays a real in the output: a 1 read into a real field is written back as 1.0.
    static ordered_json value(double v) { return v; }
    static ordered_json value(bool v) { return v; }
    static ordered_json value(const std::string& v) { return v; }
    static ordered_json value(const std::map<std::string, std::string>& v) {
        // Started as an object because a default JSON value is null; an empty map thus gives {}.
        ordered_json map = ordered_json::object();
        for (const auto& [key, item] : v)
            map[key] = item;
        return map;
    }
    template <class T>
    static ordered_json value(const std::vector<T>& v) {
        // An empty list has to come out as [], not null: decode() requires the four curve lists
        // and refuses a null in their place.
        ordered_json list = ordered_json::array();
        for (const auto& item : v)
            list.push_back(writeRecord(item));
        return list;
    }
    template <class T>
    static ordered_json value(const T& v) {
        return writeRecord(v);
    }

    // An unset field leaves its key out altogether, so a null that was read does not come back as
    // a null.
    template <class T>
    void operator()(std::string_view key, const std::optional<T>& field) {
        if (field)
            out[std::string(key)] = value(*field);
    }
    template <class T>
    void require(std::string_view key, const T& field) {
        out[std::string(key)] = value(field);
    }
};

template <class T>
ordered_json writeRecord(const T& record) {
    // A record with no field set gives {}, which decode() accepts as settings, whereas it refuses
    // null.
    ordered_json out = ordered_json::object();
    FieldWriter writer{out};
    // The field lists take records to fill; the writer only reads through them.
    describe(writer, const_cast<T&>(record));
    return out;
}

ordered_json writeSettings(Container::AdjustmentType type, const Container::Settings& settings) {
    // Guards against an identifier and settings that disagree. An operation named "Crop" (index 1)
    // that holds a SmartColor (index 6) gets null settings, as does one of a known kind that holds
    // none.
    if (settings.index() != settingsIndex(type))
        return nullptr;
    return std::visit(
        [](const auto& held) -> ordered_json {
            using Held = std::decay_t<decltype(held)>;
            // Never reached at run time, since settingsIndex() is at least 1 and the test above
            // has returned for index 0; std::visit still needs a branch for every alternative.
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return nullptr;
            } else if constexpr (requires { held.get(); }) {
                // The `requires` test singles out the shared pointers, as the records have no
                // get(). An empty pointer is written as null rather than dereferenced.
                return held ? writeRecord(*held) : ordered_json(nullptr);
            } else {
                return writeRecord(held);
            }
        },
        settings);
}

// For values whose key must appear even when unset, in contrast to the record fields, whose keys
// are left out.
template <class T>
ordered_json orNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// MARK: Accessors

const Container::Adjustments* firstAdjustment(const Container& container, std::string_view identifier) {
    // The result points into the container's vector, so it is valid only while that container
    // lives and its list is unchanged.
    if (!container.adjustments)
        return nullptr;
    const auto found =
        std::find_if(container.adjustments->begin(), container.adjustments->end(),
                     [&](const auto& adjustment) { return adjustment.identifier == identifier; });
    return found == container.adjustments->end() ? nullptr : &*found;
}

template <class T>
const T* firstSettings(const Container& container, Container::AdjustmentType type) {
    const auto* adjustment = firstAdjustment(container, Container::identifier(type));
    // Gives null when the operation holds another alternative. The search does not go on then: a
    // second operation with the same identifier is not considered, even if its settings would
    // match.
    return adjustment ? std::get_if<T>(&adjustment->settings) : nullptr;
}

template <class T>
std::shared_ptr<T> sharedSettings(const Container& container, Container::AdjustmentType type) {
    const auto* held = firstSettings<std::shared_ptr<T>>(container, type);
    // Copies the pointer, not the record, so a change made through the result is a change to the
    // document, and to each copy of it.
    return held ? *held : nullptr;
}

template <class T>
std::optional<T> valueSettings(const Container& container, Container::AdjustmentType type) {
    const auto* held = firstSettings<T>(container, type);
    // Copies the record, so changing the result leaves the document as it was.
    return held ? std::optional<T>(*held) : std::nullopt;
}

} // namespace

// MARK: - Kinds

std::string_view PHAdjustmentContainer::identifier(AdjustmentType type) {
    // The index is not checked; the argument has to be one of the declared enumerators.
    return identifiers[static_cast<std::size_t>(type)];
}

std::optional<PHAdjustmentContainer::AdjustmentType>
PHAdjustmentContainer::adjustmentType(std::string_view text) {
    const auto found = std::find(identifiers.begin(), identifiers.end(), text);
    if (found == identifiers.end())
        return std::nullopt;
    // The inverse of identifier(): "RKCurvesOperation" is found at position 4, the value of that
    // enumerator.
    return static_cast<AdjustmentType>(found - identifiers.begin());
}

// MARK: - JSON

PHAdjustmentContainer PHAdjustmentContainer::decode(std::string_view text) {
    // Runs on the raw text, before the parser, so that a document nested too deeply is refused
    // without building its tree.
    if (ph_adjustments::nestsDeeperThan(text, ph_adjustments::maximumDocumentDepth))
        fail("", "dataCorrupted: the JSON nests deeper than an adjustment document does");
    json parsed;
    try {
        parsed = json::parse(text.begin(), text.end());
    } catch (const json::exception& error) {
        // Turns the parser's own exception into PHAdjustmentDecodingError, so malformed text and a
        // wrong structure reach the caller as the same type.
        fail("", fmt::format("dataCorrupted: the data is no valid JSON ({})", error.what()));
    }
    const Object top = asObject(parsed, "");
    PHAdjustmentContainer container;
    // Reading stops at the first problem, so for a document with several, this order decides which
    // one is reported.
    container.versionInfo = readRecord<VersionInfo>(asObject(top.required("versionInfo"), "versionInfo"));
    container.metadata = readRecord<Metadata>(asObject(top.required("metadata"), "metadata"));
    container.formatVersion = toInt(top.required("formatVersion"), "formatVersion");
    const json& list = top.required("adjustments");
    if (!list.is_array())
        fail("adjustments", "typeMismatch: expected an array");
    // Makes the list present even when it has no elements; encode() then writes [] for it and not
    // null.
    container.adjustments.emplace();
    container.adjustments->reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        const std::string path = fmt::format("adjustments[{}]", index);
        container.adjustments->push_back(readAdjustment(asObject(list[index], path)));
    }
    // Has to follow the loop, as the crop is looked up in the finished list. The assignments reach
    // the stored settings because the accessor returns the shared object. Only the first crop gets
    // the size, and its fields stay unset where the metadata has none.
    if (const auto crop = container.cropSettings()) {
        crop->masterWidth = container.metadata->masterWidth;
        crop->masterHeight = container.metadata->masterHeight;
    }
    return container;
}

std::string PHAdjustmentContainer::encode() const {
    // The ordered type keeps the keys in the order they are assigned below; the plain JSON type
    // would sort them by name.
    ordered_json out = ordered_json::object();
    out["versionInfo"] = versionInfo ? writeRecord(*versionInfo) : ordered_json(nullptr);
    out["metadata"] = metadata ? writeRecord(*metadata) : ordered_json(nullptr);
    out["formatVersion"] = orNull(formatVersion);
    if (!adjustments) {
        out["adjustments"] = nullptr;
    } else {
        ordered_json list = ordered_json::array();
        for (const auto& adjustment : *adjustments) {
            ordered_json record = ordered_json::object();
            record["formatVersion"] = orNull(adjustment.formatVersion);
            record["enabled"] = orNull(adjustment.enabled);
            record["identifier"] = adjustment.identifier;
            if (const auto type = adjustmentType(adjustment.identifier)) {
                // The key is written for a known kind even when the value is null, unlike for an
                // unknown kind, which gets no key at all.
                record["settings"] = writeSettings(*type, adjustment.settings);
            } else {
                QUOR_CATALOG_LOG(LogLevel::debug, "encode(to:)", "Unamange type of adjustment : {}",
                                 adjustment.identifier);
            }
            list.push_back(std::move(record));
        }
        out["adjustments"] = std::move(list);
    }
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// MARK: - Accessors

std::shared_ptr<PHAdjustmentContainer::CropSettings> PHAdjustmentContainer::cropSettings() const {
    // Record type and kind have to belong together: a pair that does not match still compiles, but
    // the lookup then always comes back empty.
    return sharedSettings<CropSettings>(*this, AdjustmentType::crop);
}
std::shared_ptr<PHAdjustmentContainer::WhiteBalance> PHAdjustmentContainer::whiteBalanceSettings() const {
    return sharedSettings<WhiteBalance>(*this, AdjustmentType::whiteBalance);
}
std::shared_ptr<PHAdjustmentContainer::SmartTone> PHAdjustmentContainer::smartToneSettings() const {
    return sharedSettings<SmartTone>(*this, AdjustmentType::smartTone);
}
std::optional<PHAdjustmentContainer::CurveOperation> PHAdjustmentContainer::curveSettings() const {
    return valueSettings<CurveOperation>(*this, AdjustmentType::RKCurvesOperation);
}
std::optional<PHAdjustmentContainer::SmartColor> PHAdjustmentContainer::smartColorSettings() const {
    return valueSettings<SmartColor>(*this, AdjustmentType::smartColor);
}
std::optional<PHAdjustmentContainer::SmartBlackAndWhite>
PHAdjustmentContainer::smartBlackAndWhiteSettings() const {
    return valueSettings<SmartBlackAndWhite>(*this, AdjustmentType::smartBlackAndWhite);
}
std::optional<PHAdjustmentContainer::RKProSharpenOperation>
PHAdjustmentContainer::proSharpenSettings() const {
    return valueSettings<RKProSharpenOperation>(*this, AdjustmentType::RKProSharpenOperation);
}
std::optional<PHAdjustmentContainer::RKNoiseReductionOperation>
PHAdjustmentContainer::noiseReductionSettings() const {
    return valueSettings<RKNoiseReductionOperation>(*this, AdjustmentType::RKNoiseReductionOperation);
}

bool PHAdjustmentContainer::isEnabled(AdjustmentType type) const {
    // Does not look at the settings, so it also answers for kinds without an accessor of their
    // own, such as the channel mixer.
    const auto* adjustment = firstAdjustment(*this, identifier(type));
    return adjustment && adjustment->enabled.value_or(false);
}

// MARK: - Crop

bool PHAdjustmentContainer::CropSettings::isEffectiveCrop() const {
    // The order of the three tests matters: the angle decides first, then a missing crop size
    // answers true even when the master size is unknown.
    if (!straightenAngle || *straightenAngle == 0)
        return false;
    if (!width || !height)
        return true;
    if (!masterWidth || !masterHeight)
        return false;
    const double W = static_cast<double>(*masterWidth);
    const double H = static_cast<double>(*masterHeight);
    double SW = W;
    double SH = H;
    // Zero or negative sizes skip the scaling, which would otherwise divide 0 by 0; the crop is
    // then compared with the master size itself.
    if (W > 0 && H > 0) {
        // The angle is limited in degrees and turned back into radians: 1 radian (57.3°) is
        // treated as 45°.
        const double degrees = std::clamp(*straightenAngle * 180.0 / std::numbers::pi, -45.0, 45.0);
        const double a = degrees * std::numbers::pi / 180.0;
        // k shrinks the master so that, once turned, it still fits the shorter side, which is the
        // tighter limit. The absolute sine makes both directions equal. For 4000 × 3000 at 0.1
        // radians, k = 3000 / (3000 · 0.9950 + 4000 · 0.0998) ≈ 0.8864, giving about 3545.7 ×
        // 2659.3.
        const double k = W / H < 1 ? W / (W * std::cos(a) + H * std::abs(std::sin(a)))
                                   : H / (H * std::cos(a) + W * std::abs(std::sin(a)));
        SW = k * W;
        SH = k * H;
    }
    // The computed side is rounded down before comparing. With 3545 from the example above, stored
    // widths from 3543 to 3547 pass and 3548 does not; the height must pass in the same way.
    if (std::abs(std::floor(SW) - static_cast<double>(*width)) > 2.0)
        return false;
    if (std::abs(std::floor(SH) - static_cast<double>(*height)) > 2.0)
        return false;
    return true;
}

std::optional<Size> PHAdjustmentContainer::CropSettings::size() const {
    // Both sides or nothing: a lone width gives no size. Zero counts as a value and passes
    // through.
    if (!width || !height)
        return std::nullopt;
    return Size{static_cast<double>(*width), static_cast<double>(*height)};
}

std::optional<Point> PHAdjustmentContainer::CropSettings::origin() const {
    // An origin at 0, 0 is a real position and differs from none, which is returned when either
    // coordinate is absent.
    if (!xOrigin || !yOrigin)
        return std::nullopt;
    return Point{static_cast<double>(*xOrigin), static_cast<double>(*yOrigin)};
}

std::optional<Size> PHAdjustmentContainer::CropSettings::masterSize() const {
    // Empty until the master size has been filled in: a CropSettings built by hand has none unless
    // its maker sets it.
    if (!masterWidth || !masterHeight)
        return std::nullopt;
    return Size{static_cast<double>(*masterWidth), static_cast<double>(*masterHeight)};
}

// MARK: - Scales

std::optional<double> ph_adjustments::toPercent(std::optional<double> value) {
    // 0.25 becomes 25. An absent value stays absent and does not turn into 0, so "not set"
    // survives the change of scale.
    return value ? std::optional<double>(*value * 100) : std::nullopt;
}

std::optional<double> ph_adjustments::fromPercent(std::optional<double> value) {
    // The reverse, 25 to 0.25, with absence kept in the same way. Neither direction limits the
    // range.
    return value ? std::optional<double>(*value / 100) : std::nullopt;
}

} // namespace quor

/*
 * Holds a catalog's counts, optional hashes and named counters at one moment, compares them and
 * converts them to and from JSON. encode() and decode() mirror each other key by key, so a new
 * field belongs in both, in the copy made by asJSON() and, if it should count as a difference, in
 * operator==. decode() throws on bad input and fromJSON() turns that into null, while asJSON()
 * turns a failed encoding into an absent text. The date takes no part in equality.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogQuickFingerprint.h"

#include "catalog-library/CatalogLog.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quor {

namespace {

using json = nlohmann::json;

// A date as the platform's JSON encoder writes it: a whole number of seconds without a fraction,
// anything else as the shortest text that reads back the same.
json dateNumber(Date date) {
    const double seconds = date.timeIntervalSinceReferenceDate();
    // The cast makes the library write 5 where the double would give 5.0; 5.5 is passed on as it
    // is. The bound is 2 to the power 53, below which a double holds whole numbers exactly, and it
    // also keeps the cast within range.
    if (std::floor(seconds) == seconds && std::fabs(seconds) < 9007199254740992.0)
        return json(static_cast<std::int64_t>(seconds));
    return json(seconds);
}

// Accepts whole numbers written as floats, so 3.0 gives 3. Anything else throws: get() alone would
// silently cut 3.5 down to 3.
std::int64_t integer(const json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // NaN fails the first test. The bound lies just under the largest 64-bit integer, about
        // 9.22e18, so the cast below cannot overflow.
        if (std::floor(number) == number && std::fabs(number) < 9.2e18)
            return static_cast<std::int64_t>(number);
    }
    throw json::type_error::create(302, "expected an integer", &value);
}

// A missing key and an explicit null both mean "no value", while a value of another type makes
// get() throw.
std::optional<std::string> optionalText(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

CatalogQuickFingerprint::CatalogQuickFingerprint(Date date, std::int64_t masterCount,
                                                 std::int64_t versionCount, std::int64_t videoCount,
                                                 std::int64_t videoVersionCount, std::int64_t albumCount,
                                                 std::int64_t projectCount, std::int64_t folderCount,
                                                 std::optional<std::string> albumsHash,
                                                 std::optional<std::string> structureHash)
    : _date(date), _masterCount(masterCount), _versionCount(versionCount), _videoCount(videoCount),
      _videoVersionCount(videoVersionCount), _albumCount(albumCount), _projectCount(projectCount),
      _folderCount(folderCount), _albumsHash(std::move(albumsHash)),
      _structureHash(std::move(structureHash)) {}

void CatalogQuickFingerprint::setCounter(const std::string& name, std::optional<std::int64_t> value) {
    // An absent value is ignored; it does not remove a counter stored earlier under the same name.
    if (!value)
        return;
    // The map is created with the first real value, so a fingerprint that never received a counter
    // is encoded without the "counters" key.
    if (!_counters)
        _counters.emplace();
    (*_counters)[name] = *value;
}

// The caller cannot tell a fingerprint without counters from one that lacks this name; both give
// nothing.
std::optional<std::int64_t> CatalogQuickFingerprint::counter(const std::string& name) const {
    if (!_counters)
        return std::nullopt;
    auto it = _counters->find(name);
    if (it == _counters->end())
        return std::nullopt;
    return it->second;
}

double CatalogQuickFingerprint::timeInterval(const CatalogQuickFingerprint& since) const {
    return _date.timeIntervalSince(since._date);
}

json CatalogQuickFingerprint::encode() const {
    // The library's default object keeps its keys sorted, so equal content gives equal text
    // whatever the order of the assignments below.
    json object = json::object();
    object["date"] = dateNumber(_date);
    object["masterCount"] = _masterCount;
    object["versionCount"] = _versionCount;
    object["videoCount"] = _videoCount;
    object["videoVersionCount"] = _videoVersionCount;
    object["albumCount"] = _albumCount;
    object["projectCount"] = _projectCount;
    object["folderCount"] = _folderCount;
    // Absent hashes are left out instead of being written as null; decode() accepts either form.
    if (_albumsHash)
        object["albumsHash"] = *_albumsHash;
    if (_structureHash)
        object["structureHash"] = *_structureHash;
    if (_counters) {
        json counters = json::object();
        for (const auto& [name, value] : *_counters)
            counters[name] = value;
        object["counters"] = std::move(counters);
    }
    return object;
}

std::shared_ptr<CatalogQuickFingerprint> CatalogQuickFingerprint::decode(const json& object) {
    if (!object.is_object())
        throw json::type_error::create(302, "a fingerprint is a JSON object", &object);
    // at() throws when the key is missing, which makes the date and the seven counts mandatory,
    // unlike the hashes and the counters.
    const json& date = object.at("date");
    if (!date.is_number())
        throw json::type_error::create(302, "the date is a number", &date);
    auto fingerprint = std::make_shared<CatalogQuickFingerprint>(
        Date::sinceReferenceDate(date.get<double>()), integer(object.at("masterCount")),
        integer(object.at("versionCount")), integer(object.at("videoCount")),
        integer(object.at("videoVersionCount")), integer(object.at("albumCount")),
        integer(object.at("projectCount")), integer(object.at("folderCount")),
        optionalText(object, "albumsHash"), optionalText(object, "structureHash"));
    // The counters may be missing or null, but an empty object gives an empty map and not an
    // absent one, so that difference survives a round trip.
    if (auto it = object.find("counters"); it != object.end() && !it->is_null()) {
        if (!it->is_object())
            throw json::type_error::create(302, "the counters are an object", &*it);
        Counters counters;
        for (auto& [name, value] : it->items())
            counters[name] = integer(value);
        fingerprint->_counters = std::move(counters);
    }
    return fingerprint;
}

std::optional<std::string> CatalogQuickFingerprint::asJSON(bool ignoreTimestamp) const {
    // Encoding can fail because dump() throws on text that is not valid UTF-8, for instance in a
    // hash or a counter name.
    try {
        if (!ignoreTimestamp)
            return encode().dump();
        // Encodes a copy with a fixed date, so two readings with the same content give the same
        // text whenever they were taken, and this object keeps its own date.
        CatalogQuickFingerprint copy(Date::since1970(0), _masterCount, _versionCount, _videoCount,
                                     _videoVersionCount, _albumCount, _projectCount, _folderCount,
                                     _albumsHash, _structureHash);
        // The constructor takes no counters, so they are carried over one by one. An empty map
        // adds nothing and is therefore missing from this text.
        if (_counters)
            for (const auto& [name, value] : *_counters)
                copy.setCounter(name, value);
        return copy.encode().dump();
    } catch (const std::exception& error) {
        // The description is made by this same encoding, so the message names the fingerprint by its
        // counts instead.
        QUOR_CATALOG_LOG(
            LogLevel::error, "asJSON(ignoreTimestamp:)",
            "Failed to encode the fingerprint [masters: {}, versions: {}, videos: {}, video versions: {}, "
            "albums: {}, projects: {}, folders: {}] ({})",
            _masterCount, _versionCount, _videoCount, _videoVersionCount, _albumCount, _projectCount,
            _folderCount, error.what());
        return std::nullopt;
    }
}

// Malformed text, missing keys and values of the wrong type all end as null, with no log entry and
// no hint as to which it was.
std::shared_ptr<CatalogQuickFingerprint> CatalogQuickFingerprint::fromJSON(std::string_view text) {
    try {
        return decode(json::parse(text));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::string CatalogQuickFingerprint::description() const {
    return asJSON(false).value_or("None");
}

// An absent hash compares as the text "none", so it equals a hash with exactly that text. Counters
// are compared as optionals: an absent map differs from an empty one, and otherwise names and
// values must all match.
bool CatalogQuickFingerprint::operator==(const CatalogQuickFingerprint& other) const {
    return _masterCount == other._masterCount && _versionCount == other._versionCount &&
           _videoCount == other._videoCount && _videoVersionCount == other._videoVersionCount &&
           _albumCount == other._albumCount && _folderCount == other._folderCount &&
           _projectCount == other._projectCount &&
           _albumsHash.value_or("none") == other._albumsHash.value_or("none") &&
           _structureHash.value_or("none") == other._structureHash.value_or("none") &&
           _counters == other._counters;
}

} // namespace quor

/*
 * Keeps one event per source catalog, listing the catalogs converted from it, in a map guarded by
 * one mutex and mirrored in a JSON file. The constructor settles the file location and loads the
 * map. recordConversion changes the map and rewrites the whole file under a single lock, while
 * setEvent changes memory only. Public methods that touch the map take the mutex and the Locked
 * ones expect it held, since it is not recursive. Without a usable location the map still works
 * and saving returns false.
 */
#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"

#include "app/src/Support/ApplicationLogger.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Utils/Extensions/PathText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace quor {

namespace {

// A history far beyond any real one is not read whole into memory.
constexpr std::uintmax_t maximumFileSize = 256ull * 1024 * 1024;

// Only a "~" that stands alone or before "/" is expanded: with HOME=/home/me, "~/Pictures" becomes
// "/home/me/Pictures", while "~other/Pictures" comes back unchanged, as does any path when HOME is
// unset or empty.
std::string expandingTilde(const std::string& path) {
    if (path.empty() || path.front() != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return path;
    return std::string(home) + path.substr(1);
}

// Forward slashes inside the JSON text's strings written "\/" (the text has no slash elsewhere).
std::string escapingSlashes(const std::string& json) {
    std::string result;
    result.reserve(json.size() + json.size() / 8);
    for (char c : json) {
        if (c == '/')
            result += "\\/";
        else
            result += c;
    }
    return result;
}

} // namespace

namespace conversion_status {
// The bounds follow the enum's values 0 to 2 and must move with them; 3 or -1 gives nothing, so
// the cast never yields a status without a name.
std::optional<ConversionStatus> fromRawValue(std::int64_t rawValue) {
    if (rawValue >= 0 && rawValue <= 2)
        return static_cast<ConversionStatus>(rawValue);
    return std::nullopt;
}
} // namespace conversion_status

nlohmann::ordered_json ConversionHistoryEvent::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Going through text rebuilds the location as ordered_json, which keeps the event's members in
    // the order they are inserted here.
    json["from"] = nlohmann::ordered_json::parse(from.toJSON().dump());
    nlohmann::ordered_json destinations = nlohmann::ordered_json::array();
    for (const auto& location : to)
        destinations.push_back(nlohmann::ordered_json::parse(location.toJSON().dump()));
    json["to"] = std::move(destinations);
    json["conversionDate"] = conversionDate.timeIntervalSinceReferenceDate();
    json["conversionStatus"] = static_cast<int>(conversionStatus);
    return json;
}

// A missing member throws out of at() and a wrong type throws below, so an event is either
// complete or not made at all. One bad event thereby fails the loading of the whole file.
ConversionHistoryEvent ConversionHistoryEvent::fromJSON(const nlohmann::json& json) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "an event is not an object", &json);
    auto from = CatalogLocation::fromJSON(json.at("from"));
    const auto& toJSON = json.at("to");
    if (!toJSON.is_array())
        throw nlohmann::json::type_error::create(302, "\"to\" is not an array", &toJSON);
    std::vector<CatalogLocation> to;
    for (const auto& element : toJSON)
        to.push_back(CatalogLocation::fromJSON(element));
    const auto& date = json.at("conversionDate");
    if (!date.is_number())
        throw nlohmann::json::type_error::create(302, "\"conversionDate\" is not a number", &date);
    const auto& statusJSON = json.at("conversionStatus");
    if (!statusJSON.is_number_integer())
        throw nlohmann::json::type_error::create(302, "\"conversionStatus\" is not an integer", &statusJSON);
    const auto status = conversion_status::fromRawValue(statusJSON.get<std::int64_t>());
    if (!status)
        throw nlohmann::json::type_error::create(302, "\"conversionStatus\" is not a conversion status",
                                                 &statusJSON);
    return ConversionHistoryEvent{std::move(from), std::move(to),
                                  Date::sinceReferenceDate(date.get<double>()), *status};
}

ConversionHistoryManager::ConversionHistoryManager(std::optional<fs::path> fileURL,
                                                   std::shared_ptr<Logger> logger)
    : _logger(std::move(logger)) {
    // No place for the file: the history lives in memory for this run, silently.
    if (!fileURL)
        return;
    // Only a folder that could be prepared makes the location count. Otherwise _url stays empty,
    // load() reports failure, and the run goes on in memory.
    if (createPrivateFolders(fileURL->parent_path()))
        _url = std::move(fileURL);
    if (!load())
        QUOR_LOG_ERROR(_logger,
                       "The history.json could not be loaded because of an error. Continuing without.");
}

std::optional<fs::path> ConversionHistoryManager::standardFileURL() {
    if (auto data = userDataFolder())
        return *data / "quor" / "history.json";
    return std::nullopt;
}

ConversionHistoryManager& ConversionHistoryManager::shared() {
    static ConversionHistoryManager manager(standardFileURL(), applicationLogger());
    return manager;
}

std::optional<std::string> ConversionHistoryManager::historyKey(const CatalogLocation& location) {
    if (!location.url)
        return std::nullopt;
    return standardizedPath(expandingTilde(location.url->string()));
}

bool ConversionHistoryManager::load() {
    std::lock_guard lock(_mutex);
    return loadLocked();
}

bool ConversionHistoryManager::loadLocked() {
    if (!_url) {
        QUOR_LOG_ERROR(_logger, "The enclosing directory for the file history.json could not be resolved.");
        return false;
    }
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still goes on to
    // the read. No entry at all is a first run: success, with the map left as it is.
    if (!fs::exists(fs::symlink_status(*_url, error)))
        return true;
    try {
        const auto json = nlohmann::json::parse(readPrivateFile(*_url, maximumFileSize));
        if (!json.is_object())
            throw nlohmann::json::type_error::create(302, "the history is not an object", &json);
        // Events are gathered in a local map and moved over after the last one is decoded, so a
        // failure halfway leaves the map in memory untouched.
        std::map<std::string, ConversionHistoryEvent> events;
        for (const auto& [key, value] : json.items())
            events.insert_or_assign(key, ConversionHistoryEvent::fromJSON(value));
        _eventMap = std::move(events);
        _unreadableFileOnDisk = false;
        return true;
    } catch (const std::exception& failure) {
        _unreadableFileOnDisk = true;
        // Said at the level the log file keeps: the damaged file is set aside at the next save.
        QUOR_LOG_ERROR(_logger,
                       "ERROR WHILE TRYING TO LOAD HISTORY FILE history.json URL >>>>> {} with error: {}",
                       fileURLText(*_url), failure.what());
        return false;
    }
}

bool ConversionHistoryManager::save() {
    std::lock_guard lock(_mutex);
    return saveLocked();
}

bool ConversionHistoryManager::saveLocked() {
    if (!_url)
        return false;
    std::string text;
    // Encoding can throw, for example on text that is not valid UTF-8; the file has not been
    // touched by then.
    try {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [key, event] : _eventMap)
            json[key] = event.toJSON();
        text = escapingSlashes(json.dump(2)) + "\n";
    } catch (const std::exception& failure) {
        QUOR_LOG_DEBUG(_logger,
                       "ERROR WHILE TRYING TO SAVE IN HISTORY FILE history.json URL >>>>> {} with error: {}",
                       fileURLText(*_url), failure.what());
        return false;
    }
    QUOR_LOG_DEBUG(_logger, "historyJSON >>>>> {} bytes", text.size());
    const auto written = writePrivateFile(*_url, text, _unreadableFileOnDisk, _beforeReplace);
    if (written.setAside)
        QUOR_LOG_ERROR(_logger, "The unreadable history file was kept as {}", written.setAside->string());
    if (written.failure) {
        QUOR_LOG_ERROR(_logger, "The history file could not be written: {}; it is not saved",
                       *written.failure);
        return false;
    }
    return true;
}

void ConversionHistoryManager::setEvent(const ConversionHistoryEvent& event) {
    const auto key = historyKey(event.from);
    if (!key)
        return;
    std::lock_guard lock(_mutex);
    _eventMap.insert_or_assign(*key, event);
}

std::optional<ConversionHistoryEvent>
ConversionHistoryManager::event(const CatalogLocation& catalogAt) const {
    const auto key = historyKey(catalogAt);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(_mutex);
    if (auto it = _eventMap.find(*key); it != _eventMap.end())
        return it->second;
    return std::nullopt;
}

bool ConversionHistoryManager::recordConversion(const CatalogLocation& source,
                                                const CatalogLocation& destination, const Clock& clock) {
    const auto key = historyKey(source);
    // One lock over reading, changing and saving, so that two recordings of one source both count.
    std::lock_guard lock(_mutex);
    // Without a key nothing is recorded, yet the save below still runs and its result is returned.
    if (key) {
        auto it = _eventMap.find(*key);
        if (it == _eventMap.end()) {
            _eventMap.insert_or_assign(
                *key, ConversionHistoryEvent{source, {destination}, clock.now(), ConversionStatus::ok});
        } else {
            // Destinations are matched by kind alone: with kinds A and B recorded, a second
            // conversion to A overwrites the first element and the list stays A, B, while kind C
            // is appended as third. The event's source and date remain those of the first
            // recording.
            auto& to = it->second.to;
            auto same = std::find_if(to.begin(), to.end(),
                                     [&](const CatalogLocation& l) { return l.type == destination.type; });
            if (same != to.end())
                *same = destination;
            else
                to.push_back(destination);
        }
    }
    // save() must not be called here, as it would lock the mutex again. The map keeps the change
    // even if writing fails, so a later save can still write it.
    return saveLocked();
}

// The hook runs during the write, with the mutex held, so it must not call a method of this
// manager that locks.
void ConversionHistoryManager::setBeforeReplaceHook(BeforeReplaceHook hook) {
    std::lock_guard lock(_mutex);
    _beforeReplace = std::move(hook);
}

} // namespace quor

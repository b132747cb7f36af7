/*
 * Keeps the preferences as one JSON object in memory and mirrors it to a file. `load` fills the
 * object, the getters read from it, and the setters and `removeValue` go through `storeLocked`,
 * which changes memory first and then writes the whole object out. One mutex guards the object and
 * the `_writable` flag. An empty file path means memory only.
 */
#include "platform/UserDefaults/UserDefaults.h"

#include "core/Base/HexDigit.h"

#include "platform/UserDefaults/PrivateFiles.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace quor {

namespace {

// Preferences are a handful of keys; anything larger is not ours.
constexpr std::uintmax_t maximumFileSize = 1024 * 1024;

std::optional<fs::path> pathFromText(const std::string& text) {
    static constexpr std::string_view scheme = "file://";
    std::string path = text;
    if (path.starts_with(scheme)) {
        path.erase(0, scheme.size());
        // Percent escapes of a URL text.
        std::string decoded;
        for (std::size_t i = 0; i < path.size(); ++i) {
            // Needs two hex digits after the percent sign; a cut or malformed escape such as "%zz"
            // is copied as it stands.
            if (path[i] == '%' && i + 2 < path.size() && hexDigitValue(path[i + 1]) >= 0 &&
                hexDigitValue(path[i + 2]) >= 0) {
                // For "%41" this is 4 * 16 + 1 = 65, the letter A.
                decoded += static_cast<char>(hexDigitValue(path[i + 1]) * 16 + hexDigitValue(path[i + 2]));
                i += 2;
            } else {
                decoded += path[i];
            }
        }
        path = decoded;
    }
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    return fs::path(path);
}

} // namespace

UserDefaults::UserDefaults(fs::path file, std::shared_ptr<Logger> logger)
    : _file(std::move(file)), _logger(std::move(logger)),
      _values(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
    load();
}

UserDefaults::~UserDefaults() = default;

std::optional<fs::path> UserDefaults::standardFileURL() {
    auto config = userConfigFolder();
    if (!config)
        return std::nullopt;
    return *config / "quor" / "defaults.json";
}

UserDefaults& UserDefaults::standard(std::shared_ptr<Logger> logger) {
    // A local static is built once, even when several threads make the first call together; on
    // later calls `logger` is ignored.
    static UserDefaults defaults(standardFileURL().value_or(fs::path()), std::move(logger));
    return defaults;
}

// Starts again from an empty object, so whatever is missing from the file reads as its default.
void UserDefaults::load() {
    std::lock_guard lock(_mutex);
    *_values = nlohmann::json::object();
    // Set anew on each load, so a reload after the file's permissions were mended lets changes be
    // saved again.
    _writable = true;
    if (_file.empty())
        return;
    std::error_code error;
    // Only a path with nothing at all there returns quietly. A dangling link counts as present,
    // fails the regular-file test below and is set aside.
    if (!fs::exists(fs::symlink_status(_file, error)))
        return;
    bool wellFormed = false;
    // Links are followed here, so a preferences file that is a link to a regular file is read.
    // `error` is tested last, after file_size has set or cleared it.
    if (fs::is_regular_file(_file, error) && fs::file_size(_file, error) <= maximumFileSize && !error) {
        std::ifstream stream(_file, std::ios::binary);
        if (!stream) {
            // Not ours to read (permissions): left alone, and never overwritten by this run.
            _writable = false;
            QUOR_LOG_ERROR(_logger,
                           "The preferences file {} could not be opened. Continuing with the defaults.",
                           _file.string());
            return;
        }
        std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // The `false` turns exceptions off: bad text, an empty file included, gives a discarded
        // value. Valid JSON that is not an object, such as `[1]`, is turned down as well.
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            *_values = std::move(parsed);
            wellFormed = true;
        }
    }
    if (!wellFormed) {
        // Once the file has been moved, its path is free and `_writable` is still true, so the
        // next change writes a new file there.
        const auto aside = setFileAside(_file);
        QUOR_LOG_ERROR(_logger,
                       "The preferences file {} could not be read; it was set aside as {}. Continuing with "
                       "the defaults.",
                       _file.string(), aside ? aside->string() : std::string("(it could not be moved)"));
    }
}

// Values that a failed save left in memory only are lost here, as the object is replaced as a
// whole.
void UserDefaults::reload() {
    load();
}

bool UserDefaults::value(const DefaultsKey<bool>& key) const {
    std::lock_guard lock(_mutex);
    auto it = _values->find(key.name);
    if (it == _values->end())
        return key.defaultValue;
    if (it->is_boolean())
        return it->get<bool>();
    // Numbers serve files edited by hand: 0 is false, 1 or 0.5 is true. A string such as "true"
    // gives the default.
    if (it->is_number())
        return it->get<double>() != 0.0;
    return key.defaultValue;
}

std::string UserDefaults::value(const DefaultsKey<std::string>& key) const {
    std::lock_guard lock(_mutex);
    auto it = _values->find(key.name);
    if (it == _values->end() || !it->is_string())
        return key.defaultValue;
    return it->get<std::string>();
}

std::optional<fs::path> UserDefaults::value(const DefaultsKey<std::optional<fs::path>>& key) const {
    std::lock_guard lock(_mutex);
    auto it = _values->find(key.name);
    if (it == _values->end() || !it->is_string())
        return key.defaultValue;
    // A relative path or other unusable text gives the default, just as a missing key does.
    if (auto path = pathFromText(it->get<std::string>()))
        return path;
    return key.defaultValue;
}

bool UserDefaults::set(const DefaultsKey<bool>& key, bool value) {
    std::lock_guard lock(_mutex);
    return storeLocked(key.name, nlohmann::json(value));
}

bool UserDefaults::set(const DefaultsKey<std::string>& key, const std::string& value) {
    std::lock_guard lock(_mutex);
    return storeLocked(key.name, nlohmann::json(value));
}

bool UserDefaults::set(const DefaultsKey<std::optional<fs::path>>& key,
                       const std::optional<fs::path>& value) {
    std::lock_guard lock(_mutex);
    if (!value)
        return storeLocked(key.name, std::nullopt);
    // Stored as a plain path, not a URL, so a folder whose name contains "%20" reads back
    // unchanged.
    return storeLocked(key.name, nlohmann::json(value->string()));
}

// Removing a name that is not stored still rewrites the file.
bool UserDefaults::removeValue(std::string_view name) {
    std::lock_guard lock(_mutex);
    return storeLocked(name, std::nullopt);
}

bool UserDefaults::contains(std::string_view name) const {
    std::lock_guard lock(_mutex);
    return _values->contains(name);
}

// The caller must hold `_mutex`; taking it again here would deadlock, as it is not recursive.
// Memory is changed before anything can fail and is not rolled back, so a false result still
// leaves the new value readable in this run.
bool UserDefaults::storeLocked(std::string_view name, std::optional<nlohmann::json> value) {
    if (value)
        (*_values)[std::string(name)] = std::move(*value);
    else
        _values->erase(std::string(name));
    if (_file.empty() || !_writable)
        return false;
    // Done on every save, so a folder deleted while the program runs is made again.
    if (!createPrivateFolders(_file.parent_path())) {
        QUOR_LOG_ERROR(_logger, "The preferences folder {} could not be created.",
                       _file.parent_path().string());
        return false;
    }
    // Text that is not UTF-8 is replaced rather than refused: a preference is never worth a crash.
    const std::string text = _values->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (auto failure = replaceFileAtomically(_file, text)) {
        QUOR_LOG_ERROR(_logger, "The preferences could not be saved: {}", *failure);
        return false;
    }
    return true;
}

} // namespace quor

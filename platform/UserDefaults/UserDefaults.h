#pragma once

// The user's preferences: a small JSON object in $XDG_CONFIG_HOME/quor/defaults.json (folder 0700,
// file 0600, replaced atomically on every change). Values are read through typed keys; a key whose
// stored value is missing or of another type reads as the key's default. A file that cannot be read
// as a JSON object is set aside ("defaults.json.unreadable-<date>") and the preferences start empty.
//
// The keys the application reads are declared in `defaults_keys`. The application only writes
// `outputDirectory`, `lastOpenedCatalogDirectory`, `hideBetaReleaseNotesForVersion`, `hideOnBoarding`
// and `mainWindowSize`; the others are set by hand in the file.

#include "core/Base/Logger.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

template <class T>
struct DefaultsKey {
    std::string_view name;
    T defaultValue;
};

namespace defaults_keys {
// Usage analytics off for this user (read once per launch).
inline const DefaultsKey<bool> skipAnalytics{"skipAnalytics", false};
// The reader configuration of the conversion screen leaves the files' metadata unread.
inline const DefaultsKey<bool> skipReadingIOProperties{"skipReadingIOProperties", false};
// The last destination folder chosen.
inline const DefaultsKey<std::optional<std::filesystem::path>> outputDirectory{"outputDirectory",
                                                                               std::nullopt};
// The version whose release notes the user asked not to see again.
inline const DefaultsKey<std::string> hideBetaReleaseNotesForVersion{"hideBetaReleaseNotesForVersion", "000"};
inline const DefaultsKey<bool> hideOnBoarding{"hideOnBoarding", false};
// Where the open panel starts.
inline const DefaultsKey<std::optional<std::filesystem::path>> lastOpenedCatalogDirectory{
    "lastOpenedCatalogDirectory", std::nullopt};
// The size the main window was last given, "<width>x<height>" in pixels.
inline const DefaultsKey<std::string> mainWindowSize{"mainWindowSize", ""};
// Animations of the interface run with zero duration.
inline const DefaultsKey<bool> skipAnimations{"skipAnimations", false};
} // namespace defaults_keys

class UserDefaults {
public:
    // Preferences kept in `file` (read now; the file need not exist). Messages go to `logger`.
    explicit UserDefaults(std::filesystem::path file, std::shared_ptr<Logger> logger = nullptr);
    ~UserDefaults();

    // The user's preferences in the standard file, read on first use (the path is taken from the
    // environment at that moment). Without a configuration folder they live in memory only. The
    // logger of the first call is the one they keep: the application passes its own once its log is
    // open, so that a damaged file set aside at the first read is named in the log.
    static UserDefaults& standard(std::shared_ptr<Logger> logger = nullptr);
    // $XDG_CONFIG_HOME/quor/defaults.json (else ~/.config/quor/defaults.json).
    static std::optional<std::filesystem::path> standardFileURL();

    const std::filesystem::path& fileURL() const { return _file; }

    // A boolean: a JSON true/false, or a number (non-zero is true).
    bool value(const DefaultsKey<bool>& key) const;
    std::string value(const DefaultsKey<std::string>& key) const;
    // A folder or file: an absolute path, or a "file://" URL text; anything else reads as the default.
    std::optional<std::filesystem::path>
    value(const DefaultsKey<std::optional<std::filesystem::path>>& key) const;

    // Each setter stores the value and rewrites the file; false (with an error logged) when the file
    // could not be written, the value then living in memory only. Setting an absent path removes the
    // key.
    bool set(const DefaultsKey<bool>& key, bool value);
    bool set(const DefaultsKey<std::string>& key, const std::string& value);
    bool set(const DefaultsKey<std::optional<std::filesystem::path>>& key,
             const std::optional<std::filesystem::path>& value);
    bool removeValue(std::string_view name);
    bool contains(std::string_view name) const;

    // Reads the file again (after another program changed it).
    void reload();

private:
    void load();
    bool storeLocked(std::string_view name, std::optional<nlohmann::json> value);

    std::filesystem::path _file;
    std::shared_ptr<Logger> _logger;
    mutable std::mutex _mutex;
    // Held apart so that the many files including this header do not compile the JSON library.
    std::unique_ptr<nlohmann::json> _values;
    // False while a file that exists could not be opened: it is not replaced.
    bool _writable = true;
};

} // namespace quor

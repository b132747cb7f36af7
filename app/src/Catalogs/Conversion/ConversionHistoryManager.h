#pragma once

// The conversion history: for every source catalog that was converted, the destination catalogs made
// from it (one per kind), kept in memory by one shared manager and in the JSON file
// $XDG_DATA_HOME/quor/history.json (folder 0700, file 0600). The file is read once, when the manager
// is made, and replaced whole, atomically, whenever a conversion is recorded.
//
// An entry's key is the source URL's path standardised as text: an initial "~" expanded, "." and
// ".." resolved, empty components and a trailing "/" removed. Nothing on disk is consulted.
//
// A file that cannot be read or decoded leaves the history empty for the run; it is set aside
// ("history.json.unreadable-<date>") before the first save replaces it, so a damaged file is never
// lost silently.

#include "app/src/Ports/Clock.h"
#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "core/Base/Date.h"
#include "core/Base/Logger.h"
#include "platform/UserDefaults/PrivateFiles.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

enum class ConversionStatus : int { ok = 0, aborted = 1, failed = 2 };

namespace conversion_status {
std::optional<ConversionStatus> fromRawValue(std::int64_t rawValue);
}

struct ConversionHistoryEvent {
    CatalogLocation from;
    // In the order first recorded; at most one per catalog kind.
    std::vector<CatalogLocation> to;
    // The first recorded conversion of this source.
    Date conversionDate;
    ConversionStatus conversionStatus = ConversionStatus::ok;

    // The event object of the file; fromJSON throws nlohmann::json::exception when a member is
    // missing or of the wrong type, or the status or a kind is not one of ours.
    nlohmann::ordered_json toJSON() const;
    static ConversionHistoryEvent fromJSON(const nlohmann::json& json);
};

class ConversionHistoryManager {
public:
    // A history kept in `fileURL` (none: in memory only). The folder is created (0700) and the file
    // loaded now.
    explicit ConversionHistoryManager(std::optional<std::filesystem::path> fileURL,
                                      std::shared_ptr<Logger> logger = nullptr);

    // The application's history, made on first use in $XDG_DATA_HOME/quor/history.json.
    static ConversionHistoryManager& shared();
    static std::optional<std::filesystem::path> standardFileURL();

    // The history key of a location: its URL's standardised path; none without URL.
    static std::optional<std::string> historyKey(const CatalogLocation& location);

    const std::optional<std::filesystem::path>& url() const { return _url; }

    // Reads the file into memory. True when it was read, or when there is none yet.
    bool load();
    // Replaces the file with the whole history. False when there is no file location, or the history
    // could not be encoded or written (the old file then stays as it was).
    bool save();
    // Stores the event under its source's key, replacing the one there; nothing for a source without
    // URL. Memory only: the caller saves.
    void setEvent(const ConversionHistoryEvent& event);
    std::optional<ConversionHistoryEvent> event(const CatalogLocation& catalogAt) const;

    // Records a completed conversion of `source` into `destination`: a new event dated now with
    // status ok, or the existing event with its element of the destination's kind replaced (or the
    // destination appended); then saves. The save's flag is returned.
    bool recordConversion(const CatalogLocation& source, const CatalogLocation& destination,
                          const Clock& clock);

    // Called between the flushed write of the new file and its rename (tests stop the process there).
    void setBeforeReplaceHook(BeforeReplaceHook hook);

private:
    bool loadLocked();
    bool saveLocked();

    std::optional<std::filesystem::path> _url;
    std::shared_ptr<Logger> _logger;
    mutable std::mutex _mutex;
    std::map<std::string, ConversionHistoryEvent> _eventMap;
    // The file exists but could not be read: set aside before the first save.
    bool _unreadableFileOnDisk = false;
    BeforeReplaceHook _beforeReplace;
};

} // namespace quor

#pragma once

// What the deep scans found, per volume, kept across starts: the catalogs the quick search cannot
// find (unpacked takeouts, which have no catalog file) or does not list, and the libraries refused
// with a reason, are listed again when the volume is browsed at a later start. Kept in memory and in
// the JSON file $XDG_DATA_HOME/quor/deep-scan.json (folder 0700, file 0600) beside the conversion
// history: an object whose members are volume UUIDs, each an array of catalog locations in the order
// found. The file is read once, when the store is made, and replaced whole, atomically, at each
// change.
//
// A file that cannot be read or decoded leaves the store empty for the run; it is set aside
// ("deep-scan.json.unreadable-<date>") before the first save replaces it.

#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "core/Base/Logger.h"
#include "platform/UserDefaults/PrivateFiles.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class DeepScanFinds {
public:
    // Finds kept in `fileURL` (none: in memory only). The folder is created (0700) and the file read
    // now.
    explicit DeepScanFinds(std::optional<std::filesystem::path> fileURL,
                           std::shared_ptr<Logger> logger = nullptr);

    // The application's store, made on first use in $XDG_DATA_HOME/quor/deep-scan.json.
    static DeepScanFinds& shared();
    static std::optional<std::filesystem::path> standardFileURL();

    // What the last deep scans of the volume found, in the order found.
    std::vector<CatalogLocation> finds(const std::string& volumeUUID) const;
    // Replaces what is kept for the volume (a scan that ran to its end) and saves; an empty list
    // forgets the volume. The save's flag is returned.
    bool replaceFinds(const std::string& volumeUUID, const std::vector<CatalogLocation>& finds);
    // Adds the locations not kept yet (a scan stopped before its end) and saves.
    bool addFinds(const std::string& volumeUUID, const std::vector<CatalogLocation>& finds);

    // Called between the flushed write of the new file and its rename (tests stop there).
    void setBeforeReplaceHook(BeforeReplaceHook hook);

private:
    bool load();
    bool saveLocked();

    std::optional<std::filesystem::path> _url;
    std::shared_ptr<Logger> _logger;
    mutable std::mutex _mutex;
    std::map<std::string, std::vector<CatalogLocation>> _finds;
    bool _unreadableFileOnDisk = false;
    BeforeReplaceHook _beforeReplace;
};

} // namespace quor

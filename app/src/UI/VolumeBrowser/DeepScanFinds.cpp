/*
 * Keeps a map from volume UUID to catalog locations in memory and mirrors it in a JSON file. The
 * constructor reads the file; from then on the map is what callers see and the file is only
 * written. A change edits the map under the mutex and then saves the whole map, so a failed save
 * returns false while the change stays in memory. With no usable file the store works the same,
 * but its saves return false.
 */
#include "app/src/UI/VolumeBrowser/DeepScanFinds.h"

#include "app/src/Support/ApplicationLogger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quor {

namespace fs = std::filesystem;

namespace {

// Far beyond what any scan finds: such a file is not read whole into memory.
constexpr std::uintmax_t maximumFileSize = 64ull * 1024 * 1024;

} // namespace

DeepScanFinds::DeepScanFinds(std::optional<fs::path> fileURL, std::shared_ptr<Logger> logger)
    : _logger(std::move(logger)) {
    if (!fileURL)
        return;
    // _url is set only once its folder is there, so a folder that cannot be made leaves a store
    // kept in memory.
    if (createPrivateFolders(fileURL->parent_path()))
        _url = std::move(fileURL);
    load();
}

std::optional<fs::path> DeepScanFinds::standardFileURL() {
    if (auto data = userDataFolder())
        return *data / "quor" / "deep-scan.json";
    return std::nullopt;
}

DeepScanFinds& DeepScanFinds::shared() {
    static DeepScanFinds finds(standardFileURL(), applicationLogger());
    return finds;
}

bool DeepScanFinds::load() {
    std::lock_guard lock(_mutex);
    if (!_url)
        return false;
    std::error_code error;
    // A missing file means nothing was kept yet and is no failure. symlink_status looks at the
    // link itself, so a link that leads nowhere counts as present and goes on to be read.
    if (!fs::exists(fs::symlink_status(*_url, error)))
        return true;
    try {
        const auto json = nlohmann::json::parse(readPrivateFile(*_url, maximumFileSize));
        if (!json.is_object())
            throw nlohmann::json::type_error::create(302, "the finds are not an object", &json);
        // Filled apart from _finds, so that a bad element halfway leaves the store empty instead
        // of half read.
        std::map<std::string, std::vector<CatalogLocation>> finds;
        for (const auto& [volume, list] : json.items()) {
            if (!list.is_array())
                throw nlohmann::json::type_error::create(302, "a volume's finds are not an array", &list);
            auto& locations = finds[volume];
            for (const auto& element : list)
                locations.push_back(CatalogLocation::fromJSON(element));
        }
        _finds = std::move(finds);
        return true;
    } catch (const std::exception& failure) {
        _unreadableFileOnDisk = true;
        QUOR_LOG_ERROR(_logger, "The deep scan's finds in {} could not be read ({}); continuing without.",
                       _url->string(), failure.what());
        return false;
    }
}

// The caller holds _mutex, which one thread cannot lock twice; replaceFinds and addFinds call this
// with it locked.
bool DeepScanFinds::saveLocked() {
    if (!_url)
        return false;
    std::string text;
    try {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [volume, locations] : _finds) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const auto& location : locations)
                list.push_back(nlohmann::ordered_json::parse(location.toJSON().dump()));
            json[volume] = std::move(list);
        }
        // dump throws on a string that is not valid UTF-8. The text is complete before the file is
        // touched, so such a failure leaves the file as it was.
        text = json.dump(2) + "\n";
    } catch (const std::exception& failure) {
        QUOR_LOG_ERROR(_logger, "The deep scan's finds could not be encoded: {}", failure.what());
        return false;
    }
    const auto written = writePrivateFile(*_url, text, _unreadableFileOnDisk, _beforeReplace);
    if (written.setAside)
        QUOR_LOG_ERROR(_logger, "The unreadable deep scan file was kept as {}", written.setAside->string());
    if (written.failure) {
        QUOR_LOG_ERROR(_logger, "The deep scan's finds could not be written: {}", *written.failure);
        return false;
    }
    return true;
}

std::vector<CatalogLocation> DeepScanFinds::finds(const std::string& volumeUUID) const {
    std::lock_guard lock(_mutex);
    if (auto found = _finds.find(volumeUUID); found != _finds.end())
        return found->second;
    return {};
}

bool DeepScanFinds::replaceFinds(const std::string& volumeUUID, const std::vector<CatalogLocation>& finds) {
    std::lock_guard lock(_mutex);
    if (finds.empty())
        _finds.erase(volumeUUID);
    else
        _finds.insert_or_assign(volumeUUID, finds);
    return saveLocked();
}

bool DeepScanFinds::addFinds(const std::string& volumeUUID, const std::vector<CatalogLocation>& finds) {
    std::lock_guard lock(_mutex);
    // operator[] makes an empty list for a new volume; the erase below removes it again if nothing
    // was added. With A kept, adding B, A, B gives A, B.
    auto& kept = _finds[volumeUUID];
    for (const auto& location : finds)
        if (std::find(kept.begin(), kept.end(), location) == kept.end())
            kept.push_back(location);
    if (kept.empty())
        _finds.erase(volumeUUID);
    return saveLocked();
}

void DeepScanFinds::setBeforeReplaceHook(BeforeReplaceHook hook) {
    std::lock_guard lock(_mutex);
    _beforeReplace = std::move(hook);
}

} // namespace quor

/*
 * Answers the derived questions of a catalog summary from its plain fields: display name and path,
 * expected conversion counts, application support and the JSON text. Nothing is cached or changed,
 * so each call reflects the fields as they stand. Absent values become "Unknown" in texts, 0 in
 * counts and nothing in the support answer.
 */
#include "catalog-library/Catalogs/Model/CatalogInfo.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "core/Dates/DateFormats.h"

#include <nlohmann/json.hpp>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The path without trailing separators, as a URL's path reads ("/" stays).
fs::path withoutTrailingSeparator(const fs::path& url) {
    // A trailing separator would leave the last component empty, and name() with it:
    // "/A/Trips.lrcat/" must be cut to "/A/Trips.lrcat" first. The size test keeps "/" and stops
    // at an empty text.
    std::string text = url.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

// Both conditions must hold; masterCount and versionCount share this test so that their extra
// items stay in step.
bool expectsMastersToDownload(const CatalogInfo& info, const CatalogHelperConfiguration& configuration) {
    const bool aperture = info.type == CatalogType::Aperture || info.type == CatalogType::MigratedAperture;
    return aperture && configuration.contains(CatalogHelperConfigurationOption::processPhotoStreams);
}

nlohmann::ordered_json dateText(const std::optional<Date>& date) {
    if (!date)
        return std::string(CatalogInfo::unknown);
    return iso8601ZoneDateFormatter().string(*date);
}

nlohmann::ordered_json textOrUnknown(const std::optional<std::string>& text) {
    return text ? *text : std::string(CatalogInfo::unknown);
}

} // namespace

std::string CatalogInfo::name() const {
    if (!url)
        return std::string(unknown);
    // Only the last extension goes: "Trips.2020.lrcat" gives "Trips.2020".
    return withoutTrailingSeparator(*url).stem().string();
}

std::string CatalogInfo::path() const {
    if (!url)
        return std::string(unknown);
    return withoutTrailingSeparator(*url).string();
}

std::int64_t CatalogInfo::masterCount(const CatalogHelperConfiguration& configuration) const {
    // Without a photo count the result is 0 even if masters to download are known.
    if (!photoCount)
        return 0;
    std::int64_t count = photoCount->totalMasterCount();
    // With 100 masters counted and 5 still to download, such a library expects 105; without cloud
    // usage it stays at 100.
    if (expectsMastersToDownload(*this, configuration))
        count += cloudUsage ? cloudUsage->mastersToDownload : 0;
    return count;
}

std::int64_t CatalogInfo::versionCount(const CatalogHelperConfiguration& configuration) const {
    if (!photoCount)
        return 0;
    std::int64_t count = photoCount->versionCount;
    // Each master to download is expected to bring one version.
    if (expectsMastersToDownload(*this, configuration))
        count += cloudUsage ? cloudUsage->mastersToDownload : 0;
    return count;
}

std::optional<bool> CatalogInfo::isAppVersionSupported(const CatalogApp* appType) const {
    // Nothing means "cannot tell" and must not be read as unsupported.
    if (!appVersion || appType == nullptr)
        return std::nullopt;
    return appType->isSupported(*appVersion);
}

std::optional<bool> CatalogInfo::isAppVersionSupported() const {
    // The temporary returned by appType lives until the call ends, so the raw pointer is valid for
    // its duration.
    return isAppVersionSupported(catalog_type::appType(type).get());
}

std::optional<std::string> CatalogInfo::toJSON() const {
    // The ordered type writes keys in the order they are assigned, so moving an assignment below
    // changes the text.
    nlohmann::ordered_json json;
    json["type"] = catalog_type::rawValue(type);
    if (photoCount) {
        // Starts as an object so that an empty dictionary is written as {} and not as null.
        nlohmann::ordered_json counts = nlohmann::ordered_json::object();
        for (const auto& [key, value] : photoCount->jsonDictionary())
            counts[key] = value;
        json["photoCount"] = counts;
    } else {
        json["photoCount"] = std::string(unknown);
    }
    json["startDate"] = dateText(startDate);
    json["endDate"] = dateText(endDate);
    json["lastImportDate"] = dateText(lastImportDate);
    json["lastEditDate"] = dateText(lastEditDate);
    json["albumCount"] = albumCount;
    json["databaseVersion"] = textOrUnknown(databaseVersion);
    json["appVersion"] = appVersion ? appVersion->description() : std::string(unknown);
    json["path"] = url ? path() : std::string(unknown);
    try {
        // Text is checked for valid UTF-8 only here, not when it is assigned, so the try block
        // needs to cover just this call.
        return json.dump(2);
    } catch (const nlohmann::json::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "toJSON()", "error converting to json: {}", error.what());
        return std::nullopt;
    }
}

} // namespace quor

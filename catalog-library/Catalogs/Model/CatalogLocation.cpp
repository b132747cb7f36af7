/*
 * Gives a catalog location its identity text, name filter, equality, JSON form and hash. The hash
 * is built from signature(), and toJSON() and fromJSON() mirror each other, so a key changed in
 * one has to change in the other.
 */
#include "catalog-library/Catalogs/Model/CatalogLocation.h"

#include "core/Utils/Extensions/PathText.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quor {

namespace {

// The root locale keeps the result independent of the user's language; under Turkish rules "I"
// would not become "i".
std::string lowerCased(const std::string& text) {
    std::string result;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

} // namespace

std::optional<std::string> CatalogLocation::signature() const {
    if (!url)
        return std::nullopt;
    return std::string(catalog_type::untranslatedDescription(type)) + "-" +
           CatalogVolume::md5Text(url->string());
}

bool CatalogLocation::matches(const std::optional<std::string>& filter) const {
    if (!filter || filter->empty())
        return true;
    // A match anywhere in the name counts: "OLI" finds "Holidays". A filter of one blank is not
    // empty and is searched for as it stands.
    return lowerCased(name).find(lowerCased(*filter)) != std::string::npos;
}

bool CatalogLocation::operator==(const CatalogLocation& other) const {
    if (!url || !other.url)
        return !url && !other.url;
    return standardizedPath(url->string()) == standardizedPath(other.url->string());
}

nlohmann::json CatalogLocation::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["volume"] = volume.toJSON();
    json["type"] = type;
    json["name"] = name;
    // The key is left out rather than written as null; fromJSON() reads both as no URL.
    if (url)
        json["url"] = fileURLText(*url);
    return json;
}

CatalogLocation CatalogLocation::fromJSON(const nlohmann::json& json) {
    auto volume = CatalogVolume::fromJSON(json.at("volume"));
    auto type = json.at("type").get<CatalogType>();
    auto name = json.at("name").get<std::string>();
    std::optional<std::filesystem::path> url;
    if (auto it = json.find("url"); it != json.end() && !it->is_null()) {
        url = filePathOfURL(it->get<std::string>());
        // Raised as the JSON library's own exception, so a caller handles a bad URL text like any
        // other malformed input.
        if (!url)
            throw nlohmann::json::type_error::create(302, "\"url\" is not a file URL", &*it);
    }
    return CatalogLocation(std::move(volume), type, std::move(name), std::move(url));
}

} // namespace quor

std::size_t
std::hash<quor::CatalogLocation>::operator()(const quor::CatalogLocation& location) const noexcept {
    const auto identity = location.signature();
    if (!identity)
        return std::hash<int>()(0);
    return std::hash<int>()(1) * 31u + std::hash<std::string>()(*identity);
}

/*
 * Answers questions about catalog kinds, mostly by looking up the kind's row in the
 * catalog_families table, so the names, extensions and flags come from that table and not from
 * here. Lookups by raw value or extension scan the rows in order, and the first match wins.
 * Locations are judged in steps: fromURL() separates packages, sessions and plain folders, and
 * fileSystemType() then asks the row probes which sort of plain folder it is. Those checks read
 * the disk, so their answers depend on what exists at that moment. The JSON functions store a kind
 * as its bare raw value.
 */
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include "core/Localization/Localized.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

namespace quor {
namespace {

using catalog_families::of;

// The text after the last dot of the last path component (a trailing separator ignored).
std::string extensionOf(const std::filesystem::path& path) {
    // A path ending in a separator has an empty filename, so the name is taken from its parent:
    // "/p/Trip.cocatalog/" gives "Trip.cocatalog" and then "cocatalog".
    auto name = path.has_filename() ? path.filename() : path.parent_path().filename();
    auto text = name.string();
    auto dot = text.rfind('.');
    // A dot at the start marks a hidden name, not an extension, so ".photoslibrary" gives an empty
    // text. With several dots the last counts: "a.b.lrdata" gives "lrdata".
    if (dot == std::string::npos || dot == 0)
        return {};
    return text.substr(dot + 1);
}

std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& path) {
    return path.has_filename() ? path : path.parent_path();
}

} // namespace

CatalogType catalogType(FSType type) {
    switch (type) {
    case FSType::Finder:
        return CatalogType::FileSystem;
    case FSType::GooglePhoto:
        return CatalogType::GooglePhotos;
    case FSType::Instagram:
        return CatalogType::Instagram;
    }
    // Reached only for a value outside the enumerators.
    return CatalogType::FileSystem;
}

bool isFilePackage(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload does not throw on file system errors: a missing or unreadable path
    // simply isn't a package.
    if (!std::filesystem::is_directory(path, error))
        return false;
    const auto extension = extensionOf(path);
    const auto& known = catalog_families::packageExtensions();
    return std::find(known.begin(), known.end(), extension) != known.end();
}

namespace catalog_type {

// The comparison is done in 64 bits, so an oversized value such as 4294967297 is not narrowed to 1
// and mistaken for a kind. Values that no row has give nothing.
std::optional<CatalogType> fromRawValue(std::int64_t rawValue) {
    for (const auto& row : catalog_families::all()) {
        if (static_cast<std::int64_t>(row.type) == rawValue)
            return row.type;
    }
    return std::nullopt;
}

// Built once from the table, so its order is the order of the rows.
const std::vector<CatalogType>& allCases() {
    static const std::vector<CatalogType> cases = [] {
        std::vector<CatalogType> result;
        for (const auto& row : catalog_families::all())
            result.push_back(row.type);
        return result;
    }();
    return cases;
}

const std::vector<CatalogType>& knownCases() {
    // Drops the first entry by position, not by value, so the row for Unknown must stay first in
    // the table.
    static const std::vector<CatalogType> cases(allCases().begin() + 1, allCases().end());
    return cases;
}

const std::vector<CatalogType>& destinationTypes() {
    return catalog_families::destinationTypes();
}

std::string description(CatalogType type) {
    const auto& row = of(type);
    // The display name wins where the row has one; otherwise the fixed description is shown. Rows
    // with a key go through the string table, with this text passed along, so the result can vary
    // with the language.
    const std::string_view shown = row.displayName.value_or(row.description);
    if (row.descriptionKey)
        return localized(*row.descriptionKey, "Name of a catalog type", shown);
    return std::string(shown);
}

std::string_view untranslatedDescription(CatalogType type) {
    return of(type).description;
}

namespace {

// Whether an English name begins with a vowel sound: a vowel letter, but for the ones read as a
// consonant there ("Unified", "Useful", "Euro", "One").
bool beginsWithVowelSound(std::string_view name) {
    // Also protects the call to front() below, which needs a non-empty name.
    if (name.empty())
        return false;
    // Lowers ASCII letters only, so the result doesn't depend on the process locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto startsWith = [&](std::string_view prefix) {
        if (name.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (lower(name[i]) != prefix[i])
                return false;
        return true;
    };
    // Checked before the vowel test, since these prefixes begin with vowels too. "Unified" matches
    // "uni" and takes "a", while "Unknown" matches none and takes "an". "once" needs its own entry
    // because "one" is not a prefix of it.
    for (const std::string_view consonantSound : {"uni", "use", "usu", "uti", "eu", "one", "once"})
        if (startsWith(consonantSound))
            return false;
    const char first = lower(name.front());
    return first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
}

} // namespace

// The article follows the name as description() returns it, not the fixed name, because that is
// the text the reader sees beside it.
std::string withIndefiniteArticle(CatalogType type, bool sentenceStart) {
    const std::string name = description(type);
    const bool an = beginsWithVowelSound(name);
    const std::string format =
        an ? (sentenceStart ? localized("CatalogKind.Article.AnAtStart",
                                        "A kind's name after its article, at the start of a sentence, before "
                                        "a vowel sound. Takes 1 %@ parameter: the kind's name",
                                        "An %@")
                            : localized("CatalogKind.Article.An",
                                        "A kind's name after its article, before a vowel sound (\"an Apple "
                                        "Photos catalog\"). Takes 1 %@ parameter: the kind's name",
                                        "an %@"))
           : (sentenceStart ? localized("CatalogKind.Article.AAtStart",
                                        "A kind's name after its article, at the start of a sentence. Takes "
                                        "1 %@ parameter: the kind's name",
                                        "A %@")
                            : localized("CatalogKind.Article.A",
                                        "A kind's name after its article (\"a Lightroom Classic catalog\"). "
                                        "Takes 1 %@ parameter: the kind's name",
                                        "a %@"));
    // The one parameter of the format; a format without it names the kind after it.
    std::string text = format;
    // Replaces the two characters of the first placeholder: in "an %@" it is found at 3, which
    // gives "an Apple Photos".
    if (const auto at = text.find("%@"); at != std::string::npos)
        return text.replace(at, 2, name);
    return text + " " + name;
}

std::string shortName(CatalogType type) {
    const auto& row = of(type);
    // Without a short name of its own the kind uses its display name, which may be localized, so
    // the result is no stable key.
    return row.shortName ? std::string(*row.shortName) : description(type);
}

std::optional<std::string_view> fileExtension(CatalogType type) {
    return of(type).fileExtension;
}

std::optional<std::string> applicationName(CatalogType type) {
    const auto& row = of(type);
    // A registered descriptor takes precedence over the row's fixed name. When none is registered,
    // control falls through to that name.
    if (row.applicationNameFromDescriptor) {
        if (auto app = appType(type))
            return app->name();
    }
    if (!row.applicationName)
        return std::nullopt;
    return std::string(*row.applicationName);
}

std::optional<std::string_view> appName(CatalogType type) {
    return of(type).appName;
}
std::optional<std::string_view> uniformTypeIdentifier(CatalogType type) {
    return of(type).uniformTypeIdentifier;
}

// There are three outcomes: no key gives nothing, a key not marked as localized is itself the
// name, and a localized key is looked up with the row's default, or the key where there is no
// default.
std::optional<std::string> searchTypeName(CatalogType type) {
    const auto& row = of(type);
    if (!row.searchTypeKey)
        return std::nullopt;
    if (!row.searchTypeLocalized)
        return std::string(*row.searchTypeKey);
    return localized(*row.searchTypeKey, "Name of a catalog type in searches",
                     row.searchTypeDefault.value_or(*row.searchTypeKey));
}

std::optional<std::string_view> iconName(CatalogType type) {
    return of(type).iconName;
}
std::optional<std::string_view> smallIconName(CatalogType type) {
    return of(type).smallIconName;
}
std::optional<std::string_view> monochromeIconName(CatalogType type) {
    return of(type).monochromeIconName;
}
std::optional<std::string_view> shortCode(CatalogType type) {
    return of(type).shortCode;
}
bool hasProjects(CatalogType type) {
    return of(type).hasProjects;
}
bool isFileSystemBased(CatalogType type) {
    return of(type).isFileSystemBased;
}

std::pair<std::string_view, bool> versionsCollectionName(CatalogType type) {
    if (const auto& name = of(type).versionsCollectionName)
        return {*name, true};
    return {"", false};
}

// Expects the extension without its dot, as extensionOf() returns it. If two rows listed the same
// extension, the earlier row would win, so row order matters when adding one.
std::optional<CatalogType> fromFileExtension(std::string_view extension) {
    for (const auto& row : catalog_families::all()) {
        for (auto text : row.extensions) {
            if (text == extension)
                return row.type;
        }
    }
    return std::nullopt;
}

bool isCaptureOneSession(const std::filesystem::path& url, bool isDirectory) {
    if (!isDirectory)
        return false;
    // With a trailing separator left on, filename() would be empty and the session's name lost.
    // "/p/Trip/" becomes "/p/Trip", and the file looked for is "/p/Trip/Trip.cosessiondb".
    auto folder = withoutTrailingSeparator(url);
    auto database = folder / folder.filename();
    // Appends to the last component; the / operator would start a new one.
    database += ".cosessiondb";
    std::error_code error;
    return std::filesystem::exists(database, error);
}

std::optional<CatalogType> fromURL(const std::filesystem::path& url, bool isDirectory) {
    if (isDirectory) {
        // Every directory that isn't a package ends here, so a folder always gets a kind. A path
        // passed as a directory that doesn't exist isn't a package either and gives FileSystem,
        // whatever its extension.
        if (!isFilePackage(url))
            return isCaptureOneSession(url, true) ? CatalogType::CaptureOneSession : CatalogType::FileSystem;
    }
    // Files and packages arrive here, and an extension that no row lists gives nothing.
    return fromFileExtension(extensionOf(url));
}

std::optional<CatalogType> fromURL(const std::filesystem::path& url) {
    // An empty path has no filename either, so it is excluded first; otherwise it would count as a
    // directory.
    return fromURL(url, !url.empty() && !url.has_filename());
}

std::pair<std::optional<FSType>, std::optional<std::filesystem::path>>
fileSystemType(const std::filesystem::path& url, bool isDirectory) {
    // An empty result also differs from FileSystem, so unknown files leave here together with the
    // other catalog kinds.
    if (fromURL(url, isDirectory) != CatalogType::FileSystem)
        return {std::nullopt, std::nullopt};
    // The folder kinds other than the plain folder claim it through their rows' probes.
    for (FSType type : {FSType::GooglePhoto, FSType::Instagram}) {
        // A row without a probe is skipped. Google Photos is asked first, so a folder that both
        // probes would accept is reported as Google Photos.
        const auto& probe = of(catalogType(type)).probe;
        if (!probe)
            continue;
        if (auto answer = probe(url))
            return {type, answer->root};
    }
    return {FSType::Finder, std::nullopt};
}

} // namespace catalog_type

void to_json(nlohmann::json& json, CatalogType type) {
    json = catalog_type::rawValue(type);
}

void from_json(const nlohmann::json& json, CatalogType& type) {
    // Checked first because get() would convert a floating-point number without complaint, so 3.0
    // would be read as 3.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "a catalog type is stored as an integer", &json);
    auto value = catalog_type::fromRawValue(json.get<std::int64_t>());
    if (!value)
        throw nlohmann::json::type_error::create(302, "the integer is not the raw value of a catalog type",
                                                 &json);
    // Assigned only after both checks, so the caller's value is unchanged when decoding throws.
    type = *value;
}

} // namespace quor

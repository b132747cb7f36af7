/*
 * Holds what the program knows about each kind of photo catalog in one constant table, kKinds, and
 * works out the kind that belongs to a path or a stored integer. The name, icon and extension
 * getters go through entry(), which falls back to the first row, so Unknown has to stay there.
 * Paths take another route: fromURL() first separates plain folders from files and packages, then
 * uses the Capture One session test for the former and the extension table for the latter.
 * fileSystemType() builds on that answer and looks further only into plain folders. The JSON
 * functions store a kind as its raw integer and accept back only integers that have a row in the
 * table.
 */
#include "catalog-library/Catalogs/CatalogType.h"

#include "catalog-library/Catalogs/CatalogApp.h"

#include "catalog-library/Catalogs/FileSystem/FSCatalogHelperDetector.h"
#include "core/Localization/Localized.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <system_error>

namespace quor {
namespace {

using SV = std::string_view;
constexpr SV kNone{}; // an absent value in the tables below (distinct from "" by its null data pointer)

// One row of kKinds. Rows are filled by position and most fields share one type, so two swapped
// values still compile; a new field needs a value at the same place in every row.
struct KindEntry {
    CatalogType type;
    // Also what untranslatedDescription() returns, whether or not the row has a key.
    SV description;         // the fixed text, or the default of descriptionKey
    SV descriptionKey;      // set when the description is localized
    SV shortName;           // kNone: as description
    SV fileExtension;       // kNone: no value
    SV applicationName;     // kNone: no value
    SV appName;             // kNone: no value
    SV uniformTypeIdentifier;
    SV searchTypeKey;       // kNone: no value
    SV searchTypeDefault;   // kNone: the key itself
    // When false, searchTypeName() returns searchTypeKey itself as the text and looks nothing up.
    bool searchTypeLocalized;
    SV icon;
    SV smallIcon;
    SV monochromeIcon;
    SV shortCode;
    bool hasProjects;
};

// Tests the pointer and not the length: a zero-length literal has a non-null pointer and counts as
// a value, which empty() could not tell from kNone.
bool present(SV value) { return value.data() != nullptr; }
// Turns a table cell into the form the public getters return. The view points at a string literal,
// so callers may keep it for the life of the program.
std::optional<SV> optional(SV value) { return present(value) ? std::optional<SV>(value) : std::nullopt; }

// One row per kind, in declaration order. The Capture One kinds' application name is the fallback
// used until the Capture One descriptor is registered (see applicationName).
const std::array<KindEntry, 20> kKinds{{
    {CatalogType::Unknown, "Unknown.Catalog", "CatalogType.Unknown", "???", kNone, kNone, kNone, kNone, kNone, kNone,
     true, kNone, kNone, kNone, kNone, false},
    {CatalogType::Aperture, "Apple Aperture", kNone, "Aperture", "aplibrary", "Aperture", "AppleAperture",
     "com.apple.aperture.library", "SearchType.Apple.Aperture", kNone, true, "ApertureCatalog", "ApertureCatalogSmall",
     "Aperture-BW", "aa", true},
    {CatalogType::Lightroom, "Lightroom", kNone, "LR", "lrcat", "Adobe Lightroom Classic", "Lightroom",
     "dyn.ah62d4rv4ge8026xdqf4a", "SearchType.Adobe.Lightroom", kNone, true, "LRCatalog", "LRCatalog", "LrC-BW", "lr",
     false},
    {CatalogType::ApplePhotos, "Apple Photos(legacy)", kNone, "Photos (legacy)", "migratedphotolibrary",
     "Apple Photos (v4)", "ApplePhotos", "com.apple.photos.legacylibrary", "SearchType.Apple.Photos.Legacy",
     "SearchType.Apple.Photos", true, "LegacyPhotosCatalog", "LegacyPhotosCatalog", "LegacyApplePhotos-BW", "ap", false},
    {CatalogType::NewApplePhotos, "Apple Photos", kNone, "Photos", "photoslibrary", "Apple Photos", "NewApplePhotos",
     "com.apple.photos.library", "SearchType.Apple.Photos", kNone, true, "ApplePhotosCatalog", "ApplePhotosCatalogSmall",
     "ApplePhotos-BW", "a5", false},
    {CatalogType::DXO, "DXO", kNone, "DXO", kNone, kNone, kNone, kNone, kNone, kNone, true, kNone, kNone, kNone, "dx",
     true},
    {CatalogType::ACDSee, "ACDSee", kNone, "ACDSee", kNone, kNone, kNone, kNone, kNone, kNone, true, kNone, kNone, kNone,
     kNone, false},
    {CatalogType::Luminar2018, "Luminar2018", kNone, "Luminar2018", kNone, kNone, kNone, "Luminar Library",
     "SearchType.Zividi.Luminar", kNone, true, kNone, kNone, kNone, "l1", false},
    {CatalogType::CaptureOne, "CaptureOne", kNone, "C1", "cocatalog", "Capture One", "Capture One",
     "com.phaseone.captureone.catalog", "SearchType.PhaseOne.CaptureOne", kNone, true, "C1Catalog", "C1Catalog",
     "C1App-BW", "co", false},
    {CatalogType::CaptureOneSession, "CaptureOne", kNone, "C1 Session", "cosessiondb", "Capture One", "Capture One",
     "com.phaseone.captureone.session", "SearchType.PhaseOne.CaptureOneSession", kNone, true, "C1Session", "C1Session",
     "C1App-BW", "co", false},
    {CatalogType::Luminar3, "Luminar3", kNone, "Luminar3", "luminar", kNone, "Luminar3", kNone,
     "SearchType.Zividi.Luminar3", kNone, true, kNone, kNone, kNone, "lu", false},
    {CatalogType::Luminar4, "Luminar4", kNone, "Luminar4", "luminar", "Luminar 4", "Luminar4",
     "dyn.ah62d4rv4ge8027prrf1gc6u", "SearchType.Zividi.Luminar4", kNone, true, "LuminarCatalog", "LuminarCatalog",
     "Luminar4-BW", "lu", false},
    {CatalogType::LuminarAI, "LuminarAI", kNone, "LuminarAI", "luminarai", "LuminarAI", "LuminarAI",
     "dyn.ah62d4rv4ge8027prrf1gc6xbre", "SearchType.Zividi.LuminarAI", kNone, true, "LuminarAICatalog",
     "LuminarAICatalog", "LuminarAI-BW", "lu", false},
    {CatalogType::LuminarNeo, "LuminarNeo", kNone, "LuminarNeo", "luminarneo", "Luminar Neo", "LuminarNeo",
     "dyn.ah62d4rv4ge8027prrf1gc6xsqz1u", "SearchType.Zividi.LuminarNeo", kNone, true, "LuminarNeoCatalog",
     "LuminarNeoCatalog", "LuminarNeo-BW", "lu", false},
    // A migrated library is still an Aperture library: it shares Aperture's images.
    {CatalogType::MigratedAperture, "Migrated Apple Aperture", kNone, "Migrated Aperture", "migratedaplibrary",
     "Aperture", "AppleAperture", "com.apple.migratedaplibrary", "SearchType.Apple.Aperture", kNone, true,
     "ApertureCatalog", "ApertureCatalogSmall", "Aperture-BW", "aa", true},
    {CatalogType::FileSystem, "File System", "CatalogType.FileSystem", kNone, "", "Finder", "FileSystem", "Files",
     "Files", "Files", false, "FileSystemCatalog", "FileSystemCatalog", "FileSystem-BW", kNone, true},
    {CatalogType::GooglePhotos, "Google Photos", "CatalogType.GooglePhotos", kNone, "", kNone, "GooglePhotos", "Files",
     "SearchType.GooglePhotosTakeOut", kNone, true, "GooglePhotosCatalog", "GooglePhotosCatalog", "GooglePhotos-BW",
     kNone, true},
    {CatalogType::Instagram, "Instagram", "CatalogType.Instagram", kNone, "", kNone, "Instagram", "Files",
     "SearchType.Instagram", kNone, true, "Instagram", "Instagram", kNone, kNone, true},
    {CatalogType::iViewMedia, "iViewMedia", kNone, "iViewMedia", "ivc", "iView MediaPro", "iViewMedia", kNone,
     "SearchType.iViewMedia", kNone, true, "iViewMediaCatalog", "iViewMediaCatalog", "iViewMedia-BW", "iv", true},
    {CatalogType::MediaPro, "PhaseOne MediaPro", kNone, "MediaPro", "mpcatalog", "PhaseOne MediaPro", "MediaPro",
     "com.phaseone.mediaprocatalog", "SearchType.MediaPro", kNone, true, "MediaProCatalog", "MediaProCatalog",
     "MediaPro-BW", "mp", false},
}};

// Finds a row by comparing kinds, not by indexing, so the raw values need not match the row
// positions. The reference is to constant static data and stays valid.
const KindEntry& entry(CatalogType type)
{
    for (const auto& e : kKinds) {
        if (e.type == type)
            return e;
    }
    // A value without a row is treated as Unknown, which keeps the getters free of a failure case.
    return kKinds[0];
}

// Extension → kind, tried in this order.
constexpr std::array<std::pair<SV, CatalogType>, 12> kExtensions{{
    {"aplibrary", CatalogType::Aperture},
    {"migratedaplibrary", CatalogType::Aperture},
    {"lrcat", CatalogType::Lightroom},
    {"migratedphotoslibrary", CatalogType::ApplePhotos},
    {"cocatalog", CatalogType::CaptureOne},
    {"cosessiondb", CatalogType::CaptureOneSession},
    {"luminar", CatalogType::Luminar4},
    {"luminarai", CatalogType::LuminarAI},
    {"luminarneo", CatalogType::LuminarNeo},
    {"ivc", CatalogType::iViewMedia},
    {"mpcatalog", CatalogType::MediaPro},
    {"photoslibrary", CatalogType::NewApplePhotos},
}};

// Extensions that make a directory count as a single document. The list is wider than kExtensions:
// a directory ending in "app" or "lrdata" is a package yet has no catalog kind, so fromURL()
// returns nothing for it instead of FileSystem.
constexpr std::array<SV, 10> kPackageExtensions{"aplibrary", "migratedaplibrary", "photoslibrary",
                                                "migratedphotoslibrary", "cocatalog", "lrdata",
                                                "lrlibrary", "lrplugin", "app", "bundle"};

// The text after the last dot of the last path component (a trailing separator ignored).
std::string extensionOf(const std::filesystem::path& path)
{
    // A path such as "/Photos/Main.cocatalog/" has an empty filename, so the name is taken from
    // its parent path, giving "Main.cocatalog" and then "cocatalog".
    auto name = path.has_filename() ? path.filename() : path.parent_path().filename();
    auto text = name.string();
    auto dot = text.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".cocatalog" gives an empty result, as
    // does a name with no dot.
    if (dot == std::string::npos || dot == 0)
        return {};
    return text.substr(dot + 1);
}

// "/Photos/Trip/" becomes "/Photos/Trip", so that filename() gives "Trip". Other paths are
// returned as they are.
std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& path)
{
    return path.has_filename() ? path : path.parent_path();
}

} // namespace

// The switch has no default, which lets a compiler warn when an enumerator is added without a
// case. The return after it covers a value that matches no enumerator.
CatalogType catalogType(FSType type)
{
    switch (type) {
    case FSType::Finder: return CatalogType::FileSystem;
    case FSType::GooglePhoto: return CatalogType::GooglePhotos;
    case FSType::Instagram: return CatalogType::Instagram;
    }
    return CatalogType::FileSystem;
}

// Needs the directory to exist on disk: a regular file is never a package, whatever its extension.
// The extension must match an entry exactly, including case.
bool isFilePackage(const std::filesystem::path& path)
{
    // With an error code the check does not throw on a file system error; a path that cannot be
    // examined counts as not being a package.
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return false;
    auto extension = extensionOf(path);
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), extension) != kPackageExtensions.end();
}

namespace catalog_type {

// Searches the table instead of casting, so an integer that belongs to no kind gives nothing
// rather than an invalid enum value.
std::optional<CatalogType> fromRawValue(std::int64_t rawValue)
{
    for (const auto& e : kKinds) {
        // Compared in 64 bits: narrowing rawValue first could make a large number look like a
        // valid kind.
        if (static_cast<std::int64_t>(e.type) == rawValue)
            return e.type;
    }
    return std::nullopt;
}

// The kinds in table order, built on the first call and shared afterwards. Initialization of a
// local static is thread-safe, and the returned reference stays valid.
const std::vector<CatalogType>& allCases()
{
    static const std::vector<CatalogType> cases = [] {
        std::vector<CatalogType> result;
        for (const auto& e : kKinds)
            result.push_back(e.type);
        return result;
    }();
    return cases;
}

const std::vector<CatalogType>& knownCases()
{
    // Skips exactly the first element, which is right only while Unknown is the first row of
    // kKinds.
    static const std::vector<CatalogType> cases(allCases().begin() + 1, allCases().end());
    return cases;
}

// A list kept by hand, apart from kKinds: adding a row to the table does not make that kind a
// destination.
const std::vector<CatalogType>& destinationTypes()
{
    static const std::vector<CatalogType> types{CatalogType::Lightroom, CatalogType::FileSystem, CatalogType::CaptureOne,
                                                CatalogType::Luminar4, CatalogType::LuminarAI};
    return types;
}

// The lookup is made on every call, so nothing translated is cached here. FileSystem has a key and
// is looked up with "File System" as the default; Lightroom has none and returns its fixed text.
std::string description(CatalogType type)
{
    const auto& e = entry(type);
    if (present(e.descriptionKey))
        return localized(e.descriptionKey, "Name of a catalog type", e.description);
    return std::string(e.description);
}

std::string_view untranslatedDescription(CatalogType type) { return entry(type).description; }

std::string shortName(CatalogType type)
{
    const auto& e = entry(type);
    // Rows without a short name use the description, localized where the row has a key, as for
    // GooglePhotos.
    return present(e.shortName) ? std::string(e.shortName) : description(type);
}

std::optional<std::string_view> fileExtension(CatalogType type) { return optional(entry(type).fileExtension); }
std::optional<std::string> applicationName(CatalogType type)
{
    // Both Capture One kinds ask the registered descriptor first. If there is none, control falls
    // through to the table, which gives "Capture One".
    if (type == CatalogType::CaptureOne || type == CatalogType::CaptureOneSession) {
        if (auto app = appType(type))
            return app->name();
    }
    auto name = optional(entry(type).applicationName);
    return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
}
std::optional<std::string_view> appName(CatalogType type) { return optional(entry(type).appName); }
std::optional<std::string_view> uniformTypeIdentifier(CatalogType type)
{
    return optional(entry(type).uniformTypeIdentifier);
}

// There are three outcomes: no key gives nothing, an unlocalized key is itself the text ("Files"
// for FileSystem), and any other key is looked up. The default for that lookup is
// searchTypeDefault or, without one, the key: ApplePhotos falls back to "SearchType.Apple.Photos",
// Lightroom to its own key.
std::optional<std::string> searchTypeName(CatalogType type)
{
    const auto& e = entry(type);
    if (!present(e.searchTypeKey))
        return std::nullopt;
    if (!e.searchTypeLocalized)
        return std::string(e.searchTypeKey);
    return localized(e.searchTypeKey, "Name of a catalog type in searches",
                     present(e.searchTypeDefault) ? e.searchTypeDefault : e.searchTypeKey);
}

std::optional<std::string_view> iconName(CatalogType type) { return optional(entry(type).icon); }
std::optional<std::string_view> smallIconName(CatalogType type) { return optional(entry(type).smallIcon); }
std::optional<std::string_view> monochromeIconName(CatalogType type) { return optional(entry(type).monochromeIcon); }
std::optional<std::string_view> shortCode(CatalogType type) { return optional(entry(type).shortCode); }
bool hasProjects(CatalogType type) { return entry(type).hasProjects; }

bool isFileSystemBased(CatalogType type) { return type == CatalogType::FileSystem || type == CatalogType::GooglePhotos; }

std::pair<std::string_view, bool> versionsCollectionName(CatalogType type)
{
    if (type == CatalogType::Luminar3 || type == CatalogType::Luminar4)
        return {"Versions #", true};
    return {"", false};
}

// Not the inverse of fileExtension(): kinds can share an extension, and only one is returned.
// "luminar" is the extension of both Luminar3 and Luminar4 but gives Luminar4, and
// "migratedaplibrary" gives Aperture, not MigratedAperture. The match is exact and the extension
// is passed without its dot.
std::optional<CatalogType> fromFileExtension(std::string_view extension)
{
    for (const auto& [text, type] : kExtensions) {
        if (text == extension)
            return type;
    }
    return std::nullopt;
}

// A session is an ordinary folder holding a database of the same name: "/Shoots/Wedding" is one if
// "/Shoots/Wedding/Wedding.cosessiondb" exists.
bool isCaptureOneSession(const std::filesystem::path& url, bool isDirectory)
{
    if (!isDirectory)
        return false;
    // The separator has to go first; otherwise filename() would be empty and the folder's name
    // would be missing from the database path.
    auto folder = withoutTrailingSeparator(url);
    auto database = folder / folder.filename();
    // Appends to the name instead of replacing an extension, so a folder "Trip.05" is checked for
    // "Trip.05.cosessiondb".
    database += ".cosessiondb";
    std::error_code error;
    return std::filesystem::exists(database, error);
}

// A directory that is not a package always gets a kind, FileSystem at the least. Files and
// packages are judged by extension alone and may give nothing, as "photo.jpg" does.
std::optional<CatalogType> fromURL(const std::filesystem::path& url, bool isDirectory)
{
    if (isDirectory) {
        if (!isFilePackage(url))
            return isCaptureOneSession(url, true) ? CatalogType::CaptureOneSession : CatalogType::FileSystem;
    }
    return fromFileExtension(extensionOf(url));
}

std::optional<CatalogType> fromURL(const std::filesystem::path& url)
{
    // Only a trailing separator marks a directory here; the disk is not asked. "/Photos/Trip" is
    // therefore judged as a file, and "/Photos/Trip/" as a folder. The empty path also lacks a
    // filename, so it is excluded explicitly.
    return fromURL(url, !url.empty() && !url.has_filename());
}

std::pair<std::optional<FSType>, std::optional<std::filesystem::path>> fileSystemType(
    const std::filesystem::path& url, bool isDirectory)
{
    // An absent kind also compares unequal to FileSystem, so unrecognized files leave here
    // together with recognized catalogs and Capture One sessions, before the detector runs.
    if (fromURL(url, isDirectory) != CatalogType::FileSystem)
        return {std::nullopt, std::nullopt};
    auto detection = FSCatalogHelperDetector::detect(url.string());
    if (!detection.isTakeout)
        return {FSType::Finder, std::nullopt};
    // The second value is set only when the detector reports a root; a Google Photos result can
    // come without one, so callers must check it.
    if (detection.root)
        return {FSType::GooglePhoto, std::filesystem::path(*detection.root)};
    return {FSType::GooglePhoto, std::nullopt};
}

} // namespace catalog_type

void to_json(nlohmann::json& json, CatalogType type) { json = catalog_type::rawValue(type); }

void from_json(const nlohmann::json& json, CatalogType& type)
{
    // Checked before reading because get() would convert a floating-point number without
    // complaint, turning 3.7 into 3. The id 302 is the one the JSON library uses for its own type
    // mismatches.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "a catalog type is stored as an integer", &json);
    auto value = catalog_type::fromRawValue(json.get<std::int64_t>());
    if (!value)
        throw nlohmann::json::type_error::create(302, "the integer is not the raw value of a catalog type", &json);
    // Assigned only after both checks, so the caller's value is untouched when this throws.
    type = *value;
}

} // namespace quor

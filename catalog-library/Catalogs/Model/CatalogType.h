#pragma once

// The kind of a catalog. Raw values are stored (catalog cache, summary JSON, locations, signatures):
// 0 to 14 for the first fifteen kinds, 200 to 204 for the last five.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

enum class CatalogType : int {
    Unknown = 0,
    Aperture = 1,
    Lightroom = 2,
    ApplePhotos = 3,    // the legacy Photos library
    NewApplePhotos = 4, // the current Photos library
    DXO = 5,
    ACDSee = 6,
    Luminar2018 = 7,
    CaptureOne = 8,
    CaptureOneSession = 9,
    Luminar3 = 10,
    Luminar4 = 11,
    LuminarAI = 12,
    LuminarNeo = 13,
    MigratedAperture = 14,
    FileSystem = 200,
    GooglePhotos = 201,
    Instagram = 202,
    iViewMedia = 203,
    MediaPro = 204,
};

// The three kinds of catalog that are plain folder trees.
enum class FSType { Finder, GooglePhoto, Instagram };
CatalogType catalogType(FSType type);

namespace catalog_type {

constexpr int rawValue(CatalogType type) {
    return static_cast<int>(type);
}
std::optional<CatalogType> fromRawValue(std::int64_t rawValue);

// All twenty kinds in declaration order; knownCases() leaves out Unknown.
const std::vector<CatalogType>& allCases();
const std::vector<CatalogType>& knownCases();
// The kinds a conversion can write: Lightroom, FileSystem, CaptureOne, Luminar4, LuminarAI.
const std::vector<CatalogType>& destinationTypes();

// The display name, what every text a person reads calls the kind ("Lightroom", "Capture One",
// "Luminar AI", …; localized for Unknown, FileSystem, GooglePhotos, Instagram).
std::string description(CatalogType type);
// The kind's fixed name ("CaptureOne", "LuminarAI", …): for identities, cache keys, stored files,
// folder names and analytics events, which must change neither with the interface language nor
// with the display name.
std::string_view untranslatedDescription(CatalogType type);
// The display name with the indefinite article a text puts before it: "an Apple Photos", "an iView
// MediaPro", "a Lightroom Classic" ("an" before a vowel sound: a name that begins with a, e, i, o or
// u, but for those that sound as a "y" or a "w" there, "Unified", "Euro", "One"), each article worded
// by the string table; `sentenceStart` for one that begins a sentence ("An Apple Photos").
std::string withIndefiniteArticle(CatalogType type, bool sentenceStart = false);
std::string shortName(CatalogType type);
// The extension of the kind's catalog file or package; "" for the folder kinds; none where the
// kind has no catalog file.
std::optional<std::string_view> fileExtension(CatalogType type);
// The owning application's display name. For the two Capture One kinds, the name of the descriptor
// registered for the kind (the Capture One family registers one that names the installed
// generation), "Capture One" until one is registered.
std::optional<std::string> applicationName(CatalogType type);
// A fixed name keying the application's per-kind tables.
std::optional<std::string_view> appName(CatalogType type);
std::optional<std::string_view> uniformTypeIdentifier(CatalogType type);
std::optional<std::string> searchTypeName(CatalogType type);
// Names of the kind's images in the library's resources.
std::optional<std::string_view> iconName(CatalogType type);
std::optional<std::string_view> smallIconName(CatalogType type);
std::optional<std::string_view> monochromeIconName(CatalogType type);
std::optional<std::string_view> shortCode(CatalogType type);
// Whether the project-based folder layouts of the folder export make sense for this source.
bool hasProjects(CatalogType type);
// True for FileSystem and GooglePhotos.
bool isFileSystemBased(CatalogType type);
// ("Versions #", true) for Luminar3 and Luminar4, ("", false) for every other kind.
std::pair<std::string_view, bool> versionsCollectionName(CatalogType type);

// The kind a catalog extension names (exact, case-sensitive comparison); "aplibrary" and
// "migratedaplibrary" both give Aperture, "luminar" gives Luminar4.
std::optional<CatalogType> fromFileExtension(std::string_view extension);

// The kind of a location. A directory (`isDirectory`) that is not a file package is a Capture One
// session when it holds its session database, else a FileSystem folder; a package, or a file, is
// judged by its extension.
std::optional<CatalogType> fromURL(const std::filesystem::path& url, bool isDirectory);
// As above, taking a path written with a trailing separator as a directory (a URL's directory form).
std::optional<CatalogType> fromURL(const std::filesystem::path& url);

// True when `url` is a directory holding "<its own name>.cosessiondb".
bool isCaptureOneSession(const std::filesystem::path& url, bool isDirectory);

// Finder or GooglePhoto for a FileSystem location, with the takeout's root when the detector gives
// one; (nothing, nothing) for any other kind.
std::pair<std::optional<FSType>, std::optional<std::filesystem::path>>
fileSystemType(const std::filesystem::path& url, bool isDirectory);

} // namespace catalog_type

// Whether a folder is a file package, a folder presented as one document: an existing directory
// whose extension is one of the package extensions of the catalogs and bundles the system knows
// ("aplibrary", "migratedaplibrary", "photoslibrary", "migratedphotoslibrary", "migratedphotolibrary",
// "cocatalog", "lrdata", "lrlibrary", "lrplugin", "app", "bundle"). Linux file managers have no such notion,
// so the extension decides.
bool isFilePackage(const std::filesystem::path& path);

// Stored as the bare raw value; decoding any other integer throws nlohmann::json::type_error.
void to_json(nlohmann::json& json, CatalogType type);
void from_json(const nlohmann::json& json, CatalogType& type);

} // namespace quor

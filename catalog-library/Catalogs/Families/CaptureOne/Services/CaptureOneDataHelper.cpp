/*
 * Turns a camera's model and make into the film curve, input profile, product id, pixel pitch and
 * display name that Capture One uses for it. The constructor fills three tables: film curves and
 * profiles from file names inside the installed application, camera data from a JSON file. Each
 * query then derives several spellings of the camera's name and tries them in a fixed order until
 * a table knows one. A source that is missing leaves its table empty, and queries go on with what
 * was loaded; the fixed answers for iPhones need no table at all.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "core/Localization/Localized.h"
#include "core/Utils/PrettyLog.h"
#include "platform/Bundle/Bundle.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace quor {

namespace fs = std::filesystem;

// Found by nlohmann::json through argument-dependent lookup, so it must stay in the namespace of
// CaptureOneDataPoint. The five texts are required: at throws when a key is missing and get throws
// on null or another type, and one such entry makes the conversion of the whole camera table fail.
void from_json(const nlohmann::json& json, CaptureOneDataPoint& point) {
    point.displayName = json.at("displayName").get<std::string>();
    point.make = json.at("make").get<std::string>();
    point.productId = json.at("productId").get<std::string>();
    point.filmCurve = json.at("filmCurve").get<std::string>();
    point.profile = json.at("profile").get<std::string>();
    // A pitch may be absent or null, and both read as no value; a value that is not a number still
    // throws.
    const auto pitch = [&](const char* key) -> std::optional<double> {
        const auto found = json.find(key);
        if (found == json.end() || found->is_null())
            return std::nullopt;
        return found->get<double>();
    };
    point.pixelPitchX = pitch("pixelPitchX");
    point.pixelPitchY = pitch("pixelPitchY");
}

void to_json(nlohmann::json& json, const CaptureOneDataPoint& point) {
    json = nlohmann::json{{"displayName", point.displayName},
                          {"make", point.make},
                          {"productId", point.productId},
                          {"filmCurve", point.filmCurve},
                          {"profile", point.profile}};
    // An unknown pitch is left out rather than written as null; from_json reads the missing key
    // back as no value.
    if (point.pixelPitchX)
        json["pixelPitchX"] = *point.pixelPitchX;
    if (point.pixelPitchY)
        json["pixelPitchY"] = *point.pixelPitchY;
}

namespace {

// The fixed answers for iPhones, given without a look at the tables. The one pitch serves for both
// axes.
constexpr std::string_view appleFilmCurve = "GenericDngFile-DNG Standard.fcrv";
constexpr std::string_view appleProfile = "GenericDngFile-Neutral.icm";
constexpr std::string_view appleProductId = "GenericDngFile";
constexpr double applePixelPitch = 1.44;

// The newest installed Capture One of the three generations the system knows, found by its bundle
// identifier in the installation roots.
class InstalledCaptureOne final : public CatalogApp {
public:
    explicit InstalledCaptureOne(std::string identifier) : _identifier(std::move(identifier)) {}
    std::string name() const override { return "Capture One"; }
    std::string bundleIdentifier() const override { return _identifier; }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    SemanticVersion referenceVersion() const override { return SemanticVersion(12, 0, 0); }
    // Accepts any version, so this class turns down no installed bundle because of its number.
    bool isSupported(const SemanticVersion&) const override { return true; }
    bool isEqualToReference(const SemanticVersion&) const override { return false; }
    bool isAtLeastReference(const SemanticVersion&) const override { return true; }

    // Looked up anew on each call: the shared helper keeps what its own load found.
    static InstalledCaptureOne newest() {
        // Ordered from the highest generation down, so the first one installed is the newest.
        for (const char* identifier :
             {"com.captureone.captureone15", "com.captureone.captureone14", "com.captureone.captureone13"}) {
            InstalledCaptureOne candidate(identifier);
            if (candidate.isInstalled())
                return candidate;
        }
        // With none installed the caller still gets an object to ask, made with the first
        // identifier of the list.
        return InstalledCaptureOne("com.captureone.captureone15");
    }

private:
    std::string _identifier;
};

std::string lowercased(std::string_view text) {
    // Goes through ICU so that letters outside ASCII are lowered too. The root locale keeps the
    // result independent of the user's language; under Turkish rules "I" would not become "i" and
    // the keys would no longer match.
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keeps empty parts: "A--B" gives "A", "" and "B". A text without a hyphen comes back as one part
// and an empty text as one empty part, so the result always has a front().
std::vector<std::string> splitAtHyphens(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t hyphen = text.find('-', start);
        parts.emplace_back(
            text.substr(start, hyphen == std::string_view::npos ? std::string_view::npos : hyphen - start));
        if (hyphen == std::string_view::npos)
            return parts;
        start = hyphen + 1;
    }
}

// The first folder of the candidates that exists.
std::optional<fs::path> firstFolder(const fs::path& application,
                                    const std::array<std::string_view, 4>& candidates) {
    for (const auto candidate : candidates) {
        // The overload with an error code makes a folder that cannot be examined count as absent
        // instead of throwing.
        std::error_code error;
        const fs::path folder = application / candidate;
        if (fs::is_directory(folder, error))
            return folder;
    }
    return std::nullopt;
}

// The names in a folder in listing order; nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> listing(const fs::path& folder) {
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; it != end; it.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    // An iterator that fails, on opening or on a later step, becomes equal to end, so the loop
    // stops and the error shows up here. The names gathered so far are dropped, and a partial
    // listing is never returned.
    if (error)
        return std::nullopt;
    return names;
}

// Drops only the last extension: "X.1-Auto.fcrv" becomes "X.1-Auto".
std::string stem(const std::string& name) {
    return fs::path(name).stem().string();
}

std::string keyList(const std::map<std::string, std::string>& map) {
    std::vector<std::string> quoted;
    for (const auto& entry : map)
        quoted.push_back("\"" + entry.first + "\"");
    return fmt::format("[{}]", fmt::join(quoted, ", "));
}

std::string missingDataDetail(std::string_view key, std::string_view comment) {
    return localized(key, comment);
}

} // namespace

// The spellings of one camera. For model "ILCE-7M3" and make "Sony", full is "SonyILCE7M3" and
// modelIdentifier "ILCE7M3"; unless the translation table has its own entry for them,
// translatedFull is "SonyA7M3" and translatedModel stays "ILCE7M3", since the prefix rules expect
// the maker in front.
struct CaptureOneDataHelper::Identifiers {
    std::string model;
    std::string full;
    std::string translatedFull;
    std::string modelIdentifier;
    std::string translatedModel;

    // Members are initialized in the order of their declaration, and two of them are computed from
    // the one before: full must stay ahead of translatedFull, and modelIdentifier ahead of
    // translatedModel.
    Identifiers(const std::string& model, const std::string& make)
        : model(model), full(stripSpacesAndHyphens(make + model)), translatedFull(translatedIdentifier(full)),
          modelIdentifier(stripSpacesAndHyphens(model)),
          translatedModel(translatedIdentifier(modelIdentifier)) {}
};

// Built on the first call and kept until the program ends. An application installed later does not
// reach the tables of this instance.
const CaptureOneDataHelper& CaptureOneDataHelper::shared() {
    static const CaptureOneDataHelper helper(installedApplicationURL(),
                                             Bundle::main().url("C1Data", "json", "Assets/Data"));
    return helper;
}

CaptureOneDataHelper::CaptureOneDataHelper(std::optional<fs::path> applicationRoot,
                                           std::optional<fs::path> cameraTablePath) {
    _loadData(applicationRoot, cameraTablePath);
}

// Loads in the order application, folders, film curves, profiles, camera table, and stops at the
// first source that fails. What was filled before stays in use. _loadingError is set when the
// application or one of the two folders is missing; _isLoaded turns true only after the last step.
void CaptureOneDataHelper::_loadData(const std::optional<fs::path>& applicationRoot,
                                     const std::optional<fs::path>& cameraTablePath) {
    if (!applicationRoot) {
        _loadingError = CaptureOneError::missingData(
            missingDataDetail("CaptureOneError.MissingData.missingApp",
                              "Capture One is not installed. Some calibration data "
                              "(curves, profiles) will be unavailable and result in a "
                              "degraded migration."));
        QUOR_CATALOG_LOG(
            LogLevel::severe, "_loadData()",
            "Could not initialize CaptureOne Data Helper because CaptureOneApp was not installed");
        return;
    }
    const auto filmCurveFolder = firstFolder(
        *applicationRoot, {"Contents/Frameworks/AppCore.framework/Versions/A/Resources/Film Curves",
                           "Contents/Frameworks/AppCore.framework/Versions/A/Frameworks/ImageCore.framework/"
                           "Versions/A/Resources/FilmCurves",
                           "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/FilmCurves",
                           "Contents/Frameworks/ImageProcessing.framework/Versions/A/Resources/FilmCurves"});
    const auto profileFolder =
        firstFolder(*applicationRoot,
                    {"Contents/Frameworks/AppCore.framework/Versions/A/Resources/Profiles/Input",
                     "Contents/Frameworks/AppCore.framework/Versions/A/Frameworks/ImageCore.framework/"
                     "Versions/A/Resources/"
                     "Profiles/Input",
                     "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/Profiles/Input",
                     "Contents/Frameworks/ImageProcessing.framework/Versions/A/Resources/Profiles/Input"});
    // Both folders are checked before either is read, so a missing profile folder leaves the film
    // curves empty as well.
    if (!filmCurveFolder) {
        _loadingError = CaptureOneError::missingData(
            missingDataDetail("CaptureOneError.MissingData.missingFilmCurves",
                              "The Capture One Film Curves could not be accessed. This will result in a "
                              "degraded migration. Please "
                              "report this issue to the support team."));
        QUOR_CATALOG_LOG(
            LogLevel::severe, "_loadData()",
            "The CaptureOne Film Curves could not be accessed. This will result in a degraded migration.");
        return;
    }
    if (!profileFolder) {
        _loadingError = CaptureOneError::missingData(
            missingDataDetail("CaptureOneError.MissingData.missingProfiles",
                              "The Capture One Camera Profiles could not be accessed. This will result in a "
                              "degraded migration. "
                              "Please report this issue to the support team."));
        QUOR_CATALOG_LOG(
            LogLevel::severe, "_loadData()",
            "The CaptureOne Camera Profiles could not be accessed. This will result in a degraded "
            "migration.");
        return;
    }

    const auto curves = listing(*filmCurveFolder);
    if (!curves)
        return;
    // The key is the part before the first hyphen and the value the whole file name:
    // "CanonEOS5DMk3-Auto.fcrv" is stored as "CanonEOS5DMk3". When several files share that first
    // part, the last one listed wins, and a directory listing has no fixed order.
    for (const auto& name : *curves) {
        const std::string base = stem(name);
        if (!endsWith(base, "-Auto"))
            continue;
        const auto parts = splitAtHyphens(base);
        if (parts.size() >= 2)
            _filmCurves.insert_or_assign(parts.front(), name);
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "_loadData()", "Film Curves for CaptureOne:\n {}",
                     keyList(_filmCurves));

    const auto profiles = listing(*profileFolder);
    if (!profiles)
        return;
    for (const auto& name : *profiles) {
        const std::string base = stem(name);
        // Both endings need a test of their own, since a name ending in "-Generic V2" does not end
        // in "-Generic".
        const bool isV2 = endsWith(base, "-Generic V2");
        if (!isV2 && !endsWith(base, "-Generic"))
            continue;
        const auto parts = splitAtHyphens(base);
        if (parts.size() < 2)
            continue;
        // A "-Generic V2" profile wins over a "-Generic" one of the same camera, in either order.
        const auto [entry, inserted] = _profiles.try_emplace(parts.front(), name);
        if (!inserted && isV2)
            entry->second = name;
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "_loadData()", "Input profiles for CaptureOne:\n {}",
                     keyList(_profiles));

    std::error_code error;
    // Film curves and profiles are already in place here, so they can still be found by name when
    // the camera table is missing.
    if (!cameraTablePath || !fs::is_regular_file(*cameraTablePath, error)) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_loadData()", "Missing the C1Data file CaptureOne.");
        return;
    }
    try {
        std::ifstream file(*cameraTablePath, std::ios::binary);
        const nlohmann::json json = nlohmann::json::parse(file);
        // Assigned only once the whole document has been converted: a malformed file or a single
        // bad entry leaves _coData unset, never half filled.
        _coData = json.get<std::unordered_map<std::string, CaptureOneDataPoint>>();
    } catch (const std::exception& failure) {
        // Without the table every raw gets the generic names; say why, since nothing else will.
        QUOR_CATALOG_LOG(LogLevel::error, "_loadData()", "The Capture One camera table cannot be read: {}",
                         failure.what());
        return;
    }
    // The level is tested first so that the lines are not formatted for nothing.
    if (auto logger = catalogLogger(); logger && logger->isEnabledFor(LogLevel::info))
        prettyLog(*logger, LogLevel::info, "Capture One Data loaded...",
                  {fmt::format(" - Film curves    : {}", _filmCurves.size()),
                   fmt::format(" - Camera profiles: {}", _profiles.size()),
                   fmt::format(" - Camera specs   : {}", _coData ? _coData->size() : 0)});
    _isLoaded = true;
}

// Removes the ASCII space and hyphen and nothing else: "EOS-1D X Mark II" becomes "EOS1DXMarkII",
// while a slash or underscore stays. Going byte by byte does not break UTF-8, as neither byte
// occurs inside a longer sequence.
std::string CaptureOneDataHelper::stripSpacesAndHyphens(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(result),
                 [](char c) { return c != ' ' && c != '-'; });
    return result;
}

// Applies at most one rule: the exact table first, then the first prefixes, the Canon EOS endings
// and the last prefixes. The tests are case-sensitive and expect the maker in front and no spaces
// or hyphens. An identifier that no rule fits comes back unchanged.
std::string CaptureOneDataHelper::translatedIdentifier(const std::string& identifier) {
    const auto& table = CaptureOneDataHelperConstants::translation();
    if (const auto found = table.find(identifier); found != table.end())
        return found->second;
    struct Prefix {
        std::string_view test;
        std::string_view replacement;
    };
    // The first match wins, so "FujifilmFinePix" must stay before "Fujifilm":
    // "FujifilmFinePixX100" becomes "FujiX100", whereas the shorter rule would leave
    // "FujiFinePixX100".
    static constexpr Prefix first[] = {
        {"SonyILCE", "SonyA"},         {"SonySLT", "Sony"},           {"SonyDSLR", "Sony"},
        {"SonyDSCRX", "SonyRX"},       {"FujifilmFinePix", "Fuji"},   {"Fujifilm", "Fuji"},
        {"CanonPowerShotG", "CanonG"}, {"CanonPowerShotP", "CanonP"}, {"CanonPowerShotS", "CanonS"},
        {"PENTAX", "Pentax"},
    };
    for (const auto& rule : first)
        if (identifier.starts_with(rule.test))
            return std::string(rule.replacement) + identifier.substr(rule.test.size());
    // Here the end of the name changes and its start stays: "CanonEOS5DMarkIII" becomes
    // "CanonEOS5DMk3". The order of the endings does not matter, since "MarkIII" does not end in
    // "MarkII". An EOS name with none of them matches no later rule either and is returned as it
    // is.
    if (identifier.starts_with("CanonEOS")) {
        static constexpr Prefix suffixes[] = {{"MarkII", "Mk2"}, {"MarkIII", "Mk3"}, {"MarkIV", "Mk4"}};
        for (const auto& rule : suffixes)
            if (endsWith(identifier, rule.test))
                return identifier.substr(0, identifier.size() - rule.test.size()) +
                       std::string(rule.replacement);
    }
    static constexpr Prefix last[] = {{"PanasonicDMC", "Panasonic"},
                                      {"PanasonicDC", "Panasonic"},
                                      {"NikonCoolpix", "Nikon"},
                                      {"Nikon1", "Nikon"}};
    for (const auto& rule : last)
        if (identifier.starts_with(rule.test))
            return std::string(rule.replacement) + identifier.substr(rule.test.size());
    return identifier;
}

// The key is compared as it stands, so callers lower and strip it first. The pointer leads into
// the helper's own table and is valid only as long as the helper.
const CaptureOneDataPoint* CaptureOneDataHelper::probeOne(const std::string& key) const {
    if (!_coData)
        return nullptr;
    const auto found = _coData->find(key);
    return found == _coData->end() ? nullptr : &found->second;
}

// Tries the name with the maker before the name without it, and each plain spelling before its
// translation. For the Sony "ILCE-7M3" the keys are "sonyilce7m3", "sonya7m3" and "ilce7m3", if
// the translation table has no entry of its own. Translated names are stripped again because
// translatedIdentifier returns table entries as they are.
const CaptureOneDataPoint* CaptureOneDataHelper::probe(const Identifiers& ids, bool withT5) const {
    if (!_coData)
        return nullptr;
    const std::string keys[] = {
        lowercased(ids.full),
        stripSpacesAndHyphens(lowercased(ids.translatedFull)),
        lowercased(ids.modelIdentifier),
        stripSpacesAndHyphens(lowercased(ids.translatedModel)),
    };
    for (const auto& key : keys)
        if (const auto* point = probeOne(key))
            return point;
    if (withT5)
        return probeOne(stripSpacesAndHyphens(lowercased(ids.model)));
    return nullptr;
}

namespace {

// Both tests are case-sensitive; other Apple devices go through the tables like any camera.
bool isIPhone(const std::string& model, const std::string& make) {
    return make == "Apple" && model.starts_with("iPhone");
}

// What the tables tell of a camera: nothing without its model and make, `iPhone` for an iPhone (whose
// files the tables do not list), else what `lookUp(model, make)` finds.
template <class Value, class LookUp>
std::optional<Value> ofCamera(const std::optional<std::string>& model, const std::optional<std::string>& make,
                              Value iPhone, LookUp&& lookUp) {
    if (!model || !make)
        return std::nullopt;
    // Comes before any lookup, so iPhones get their answer even when nothing could be loaded.
    if (isIPhone(*model, *make))
        return iPhone;
    return lookUp(*model, *make);
}

// Returns a copy of the value, so the result does not depend on the map.
template <class Map>
std::optional<std::string> entry(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

} // namespace

// Mixes two sources, from the most to the least specific name: `table` by the full name and its
// translation, then the camera table, then `table` by the translated model alone. `field` names
// the member of a camera table entry that holds the same kind of value as `table`, so the two
// arguments must be chosen together.
std::optional<std::string> CaptureOneDataHelper::lookUp(const std::map<std::string, std::string>& table,
                                                        std::string CaptureOneDataPoint::*field,
                                                        const std::string& model, const std::string& make,
                                                        bool logged) const {
    const Identifiers ids(model, make);
    if (auto found = entry(table, ids.full))
        return found;
    // `logged` is set by filmCurve alone, whose name these lines carry.
    if (logged)
        QUOR_CATALOG_LOG(LogLevel::debug, "filmCurve(for:make:)", "Transformed {} into {}", ids.full,
                         ids.translatedFull);
    if (auto found = entry(table, ids.translatedFull))
        return found;
    if (logged)
        QUOR_CATALOG_LOG(LogLevel::debug, "filmCurve(for:make:)", "Lookup {}", model);
    if (const auto* point = probe(ids, false))
        return point->*field;
    // Helps when the model already contains the maker. "Canon EOS 5D Mark III" by "Canon" has the
    // full name "CanonCanonEOS5DMarkIII", which no Canon rule fits, but the model alone translates
    // to "CanonEOS5DMk3", barring an exact entry in the translation table.
    if (auto found = entry(table, ids.translatedModel))
        return found;
    if (const auto* point = probeOne(stripSpacesAndHyphens(lowercased(model))))
        return point->*field;
    return std::nullopt;
}

std::optional<std::string> CaptureOneDataHelper::filmCurve(const std::optional<std::string>& model,
                                                           const std::optional<std::string>& make) const {
    // The constant is turned into a std::string because ofCamera takes its result type from this
    // argument. A string_view would make the result a view into a string that is gone once the
    // lookup returns.
    return ofCamera(model, make, std::string(appleFilmCurve),
                    [&](const std::string& known, const std::string& maker) {
                        return lookUp(_filmCurves, &CaptureOneDataPoint::filmCurve, known, maker, true);
                    });
}

std::optional<std::string> CaptureOneDataHelper::profile(const std::optional<std::string>& model,
                                                         const std::optional<std::string>& make) const {
    return ofCamera(model, make, std::string(appleProfile),
                    [&](const std::string& known, const std::string& maker) {
                        return lookUp(_profiles, &CaptureOneDataPoint::profile, known, maker, false);
                    });
}

std::optional<std::string> CaptureOneDataHelper::productId(const std::optional<std::string>& model,
                                                           const std::optional<std::string>& make) const {
    return ofCamera(model, make, std::string(appleProductId),
                    [&](const std::string& known, const std::string& maker) -> std::optional<std::string> {
                        // A model that is itself a key of the film curves serves as the product
                        // id. It is compared exactly as given, without the maker and with its
                        // spaces and hyphens.
                        if (_filmCurves.count(known))
                            return known;
                        if (const auto* point = probe(Identifiers(known, maker), true))
                            return point->productId;
                        return std::nullopt;
                    });
}

std::optional<double> CaptureOneDataHelper::pixelPitch(const std::optional<std::string>& model,
                                                       const std::optional<std::string>& make) const {
    return ofCamera(model, make, applePixelPitch,
                    [&](const std::string& known, const std::string& maker) -> std::optional<double> {
                        // Only the horizontal pitch is given. No value can therefore mean an
                        // unknown camera or a known one without that pitch; pixelSize tells the
                        // two apart.
                        if (const auto* point = probe(Identifiers(known, maker), true))
                            return point->pixelPitchX;
                        return std::nullopt;
                    });
}

std::optional<std::pair<std::optional<double>, std::optional<double>>>
CaptureOneDataHelper::pixelSize(const std::optional<std::string>& model,
                                const std::optional<std::string>& make) const {
    using Size = std::pair<std::optional<double>, std::optional<double>>;
    return ofCamera(model, make, Size{applePixelPitch, applePixelPitch},
                    [&](const std::string& known, const std::string& maker) -> std::optional<Size> {
                        // For a known camera the pair is present even when one or both of its
                        // pitches are empty; an unknown camera gives no pair at all.
                        if (const auto* point = probe(Identifiers(known, maker), true))
                            return Size{point->pixelPitchX, point->pixelPitchY};
                        return std::nullopt;
                    });
}

// Prefers a name that a film curve is filed under, then the camera table's display name. Unlike
// the other queries it needs both model and make.
std::optional<std::string> CaptureOneDataHelper::displayName(const std::string& model,
                                                             const std::string& make) const {
    if (isIPhone(model, make))
        return std::string("DNG File");
    if (_filmCurves.count(model))
        return model;
    const Identifiers ids(model, make);
    if (const auto* point = probe(ids, false))
        return point->displayName;
    // What is returned is the translated key itself, without spaces: "CanonEOS5DMk3", for
    // instance, when a film curve has that key.
    if (_filmCurves.count(ids.translatedModel))
        return ids.translatedModel;
    if (const auto* point = probeOne(stripSpacesAndHyphens(lowercased(model))))
        return point->displayName;
    return std::nullopt;
}

// The keys of the camera table in sorted order; an empty set when the table was not loaded.
std::set<std::string> CaptureOneDataHelper::cameraIdentifiers() const {
    std::set<std::string> identifiers;
    if (_coData)
        for (const auto& entry : *_coData)
            identifiers.insert(entry.first);
    return identifiers;
}

std::optional<fs::path> CaptureOneDataHelper::installedApplicationURL() {
    return InstalledCaptureOne::newest().applicationURL();
}

// Asks the system again on each call, so it can name a version other than the one the tables were
// loaded from.
std::optional<SemanticVersion> CaptureOneDataHelper::installedAppVersion() const {
    return InstalledCaptureOne::newest().appVersion();
}

} // namespace quor

#pragma once

// The camera data the Capture One writer needs for a raw master: the film curve and input profile
// file names, the product identifier and the pixel pitch of the master's camera. They come from the
// film curves and profiles inside an installed Capture One bundle (only their names are used), from
// the system's own camera table (the resource Assets/Data/C1Data.json) and from a translation table
// and rewrite rules that turn a make and model into Capture One's identifier of the camera.
//
// Everything is loaded once, when the shared helper is first asked for; afterwards it is read-only and
// its look-ups may run on any thread. On Linux Capture One counts as installed only when its bundle
// lies in an installation root of CatalogAppSettings (none by default): the shipped program then stops
// at the first step (missingApp) and every raw gets the writer's generic names.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneError.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quor {

// One camera of the camera table; the five texts are required, the two pitches optional.
struct CaptureOneDataPoint {
    std::string displayName;
    std::string make;
    std::string productId;
    std::string filmCurve;
    std::string profile;
    std::optional<double> pixelPitchX;
    std::optional<double> pixelPitchY;

    bool operator==(const CaptureOneDataPoint&) const = default;
};

// Throws nlohmann::json exceptions for a missing text or a value of the wrong kind.
void from_json(const nlohmann::json& json, CaptureOneDataPoint& point);
void to_json(nlohmann::json& json, const CaptureOneDataPoint& point);

class CaptureOneDataHelper {
public:
    // The one helper of the program: the installed Capture One and the bundle's camera table.
    static const CaptureOneDataHelper& shared();

    // A helper over a given application bundle and camera table (tests, tools); nothing given means
    // "not installed" and "no table resource". The load runs here.
    CaptureOneDataHelper(std::optional<std::filesystem::path> applicationRoot,
                         std::optional<std::filesystem::path> cameraTablePath);

    bool isLoaded() const { return _isLoaded; }
    const std::optional<CaptureOneError>& loadingError() const { return _loadingError; }

    std::optional<std::string> filmCurve(const std::optional<std::string>& model,
                                         const std::optional<std::string>& make) const;
    std::optional<std::string> profile(const std::optional<std::string>& model,
                                       const std::optional<std::string>& make) const;
    std::optional<std::string> productId(const std::optional<std::string>& model,
                                         const std::optional<std::string>& make) const;
    std::optional<double> pixelPitch(const std::optional<std::string>& model,
                                     const std::optional<std::string>& make) const;
    // The camera's pixel pitches (width, height), each absent where the table has none: (1.44, 1.44)
    // for an iPhone; nothing when model or make is absent or the camera is unknown.
    std::optional<std::pair<std::optional<double>, std::optional<double>>>
    pixelSize(const std::optional<std::string>& model, const std::optional<std::string>& make) const;
    std::optional<std::string> displayName(const std::string& model, const std::string& make) const;
    std::set<std::string> cameraIdentifiers() const;
    // The CFBundleVersion of the newest installed Capture One (22, 21, then 20).
    std::optional<SemanticVersion> installedAppVersion() const;
    // The bundle of the newest installed Capture One, looked for now in the installation roots.
    static std::optional<std::filesystem::path> installedApplicationURL();

    // The identifier forms of a look-up.
    static std::string stripSpacesAndHyphens(std::string_view text);
    // The translation table's value of the identifier, else the first rewrite rule that applies,
    // else the identifier unchanged.
    static std::string translatedIdentifier(const std::string& identifier);

    const std::map<std::string, std::string>& filmCurves() const { return _filmCurves; }
    const std::map<std::string, std::string>& profiles() const { return _profiles; }

private:
    struct Identifiers;

    void _loadData(const std::optional<std::filesystem::path>& applicationRoot,
                   const std::optional<std::filesystem::path>& cameraTablePath);
    // The first of probes T1 to T4 (and T5 when `withLast`) that finds a camera.
    const CaptureOneDataPoint* probe(const Identifiers& ids, bool withT5) const;
    const CaptureOneDataPoint* probeOne(const std::string& key) const;
    // A film curve or a profile (`table` the writer's own names, `field` the data points'), looked up
    // in the order both follow; `logged` writes the steps to the debug log.
    std::optional<std::string> lookUp(const std::map<std::string, std::string>& table,
                                      std::string CaptureOneDataPoint::*field, const std::string& model,
                                      const std::string& make, bool logged) const;

    bool _isLoaded = false;
    std::optional<CaptureOneError> _loadingError;
    std::map<std::string, std::string> _filmCurves;
    std::map<std::string, std::string> _profiles;
    std::optional<std::unordered_map<std::string, CaptureOneDataPoint>> _coData;
};

} // namespace quor

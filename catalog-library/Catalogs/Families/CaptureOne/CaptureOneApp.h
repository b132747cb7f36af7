#pragma once

// The descriptors of the three Capture One generations the system knows (CaptureOne20App,
// CaptureOne21App, CaptureOne22App) and CaptureOneApp, which stands for the newest installed one and
// forwards every question to it. Also what the system reads of Capture One's preferences: the
// documents it lists as open.
//
// No Capture One runs on Linux. A generation counts as installed when its bundle lies in an
// installation root of CatalogAppSettings (none by default), so with the default settings the newest
// generation, 22, stands in; no generation is ever running, so isCurrentlyOpen() is false here. Its
// decision takes the running state as an argument, so that every branch can still be exercised.
// Preferences are read from files in the preference roots, never by exporting a preference domain
// with a child process.

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The part of a Capture One preferences file the system decodes: the documents it has open.
// Decoding leaves the field absent without the key and fails (PropertyListError malformed) for a
// value that is not a dictionary, or a key whose value is not an array of texts; other keys are
// ignored. Encoding writes the key only when the field is present.
struct CaptureOnePreferencesPList {
    static constexpr std::string_view openedSessionURLsKey = "openedSessionURLs";

    std::optional<std::vector<std::string>> openedSessionURLs;

    static CaptureOnePreferencesPList decode(const PropertyValue& value);
    PropertyValue encode() const;
    bool operator==(const CaptureOnePreferencesPList&) const = default;
};

// One Capture One generation.
class CaptureOneCatalogApp : public CatalogApp {
public:
    // "Capture One 20", …
    virtual std::string versionedName() const = 0;
    // The instance's printed text ("Capture One v20", "Capture One ").
    virtual std::string description() const = 0;
    // The generation's preferences file, as named in the preference roots.
    virtual std::string_view preferencesFileName() const = 0;
    virtual CatalogAppDescriptor descriptorKind() const = 0;

    // 12.0.0 for every generation.
    SemanticVersion minimumVersion() const;
    // Equal to the reference version (a missing minor or patch counting as 0, the pre-release part
    // counting, the build part not); false without a version.
    bool isReferenceVersion(const std::optional<SemanticVersion>& version) const;
    // Not ordered before the minimum version; false without a version.
    bool isSupportedVersion(const std::optional<SemanticVersion>& version) const;
    // The documents this generation lists as open, from its preferences file in the preference
    // roots; each text once. Nothing without the file (logged at debug level), when it cannot be
    // decoded, or without the key.
    std::optional<std::set<std::string>> currentCatalogPaths() const;

    // --- CatalogApp
    std::string name() const override { return "Capture One"; }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override {
        return VersionKeyInPList::Custom("PhaseOneBuildNumber");
    }
    SemanticVersion referenceVersion() const override;
    bool isSupported(const SemanticVersion& version) const override { return isSupportedVersion(version); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isReferenceVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return version >= referenceVersion();
    }
};

// What tells the generations apart: names, preferences file, descriptor and bundle.
struct CaptureOneGeneration {
    std::string_view versionedName;
    std::string_view description;
    std::string_view preferencesFileName;
    CatalogAppDescriptor descriptorKind;
    std::string_view bundleIdentifier;
};

template <const CaptureOneGeneration& generation>
class CaptureOneGenerationApp final : public CaptureOneCatalogApp {
public:
    std::string versionedName() const override { return std::string(generation.versionedName); }
    std::string description() const override { return std::string(generation.description); }
    std::string_view preferencesFileName() const override { return generation.preferencesFileName; }
    CatalogAppDescriptor descriptorKind() const override { return generation.descriptorKind; }
    std::string bundleIdentifier() const override { return std::string(generation.bundleIdentifier); }
};

inline constexpr CaptureOneGeneration captureOne20{
    "Capture One 20", "Capture One v20", "com.phaseone.captureone13.plist",
    CatalogAppDescriptor::CaptureOne20App, "com.captureone.captureone13"};
inline constexpr CaptureOneGeneration captureOne21{
    "Capture One 21", "Capture One ", "com.phaseone.captureone14.plist",
    CatalogAppDescriptor::CaptureOne21App, "com.captureone.captureone14"};
inline constexpr CaptureOneGeneration captureOne22{
    "Capture One 22", "Capture One ", "com.phaseone.captureone15.plist",
    CatalogAppDescriptor::CaptureOne22App, "com.captureone.captureone15"};

using CaptureOne20App = CaptureOneGenerationApp<captureOne20>;
using CaptureOne21App = CaptureOneGenerationApp<captureOne21>;
using CaptureOne22App = CaptureOneGenerationApp<captureOne22>;

// Whichever generation is installed: every question goes to installedApp().
class CaptureOneApp final : public CatalogApp {
public:
    static const std::shared_ptr<const CaptureOneApp>& shared();

    // The newest installed generation (22, then 21, then 20; 22 when none is), chosen on first use
    // and kept for the life of the process, also when several threads ask first at once.
    static const CaptureOneCatalogApp& installedApp();
    // The same choice made now and not kept.
    static std::shared_ptr<const CaptureOneCatalogApp> chooseInstalledApp();

    static std::string versionedName() { return installedApp().versionedName(); }
    static std::optional<std::set<std::string>> currentCatalogPaths() {
        return installedApp().currentCatalogPaths();
    }
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version) {
        return installedApp().isReferenceVersion(version);
    }
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version) {
        return installedApp().isSupportedVersion(version);
    }
    static SemanticVersion minimumVersion() { return installedApp().minimumVersion(); }

    // "CaptureOne " and the installed application's version (its CFBundleVersion read leniently:
    // "15.3.2.11" is 15.3.2-11), or "CaptureOne -" without one.
    std::string description() const;
    // The same for a version text of the installed application (nothing: "-").
    static std::string descriptionFor(const std::optional<std::string>& versionText);

    // --- CatalogApp
    std::string name() const override { return installedApp().name(); }
    std::string bundleIdentifier() const override { return installedApp().bundleIdentifier(); }
    VersionKeyInPList versionKeyInPList() const override { return installedApp().versionKeyInPList(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override {
        return installedApp().buildKeyInPList();
    }
    SemanticVersion referenceVersion() const override { return installedApp().referenceVersion(); }
    bool isSupported(const SemanticVersion& version) const override {
        return installedApp().isSupported(version);
    }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return installedApp().isEqualToReference(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return installedApp().isAtLeastReference(version);
    }
};

namespace capture_one_app {

// The file URL text of an absolute path, as a Mac writes it into the preferences: "file://" and the
// path with every byte outside the URL path characters percent-encoded.
std::string fileURLText(const std::filesystem::path& path);

// Reads the value of "openedSessionURLs" from Capture One's preferences; throws when they cannot be
// read.
using OpenedURLsRead = std::function<std::optional<PropertyValue>()>;

// Whether Capture One has the document open: never when it is not running (neither the lock file nor
// the preferences are looked at); then when the lock file exists; then when one of the texts of the
// preference is the file URL text of the main database (a plain path, an invalid URL or another
// document matches nothing). A preference that cannot be read, is absent, no array of texts or empty
// answers false.
bool isCurrentlyOpen(bool isRunning, const std::optional<std::filesystem::path>& lockFile,
                     const OpenedURLsRead& readOpenedURLs,
                     const std::optional<std::filesystem::path>& mainDatabase);

} // namespace capture_one_app

} // namespace quor

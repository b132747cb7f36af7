#pragma once

// The Qt-free steps of start-up: clearing the leftovers of the last run, the log file of this launch,
// the text naming the running build, the release-notes due rule, the names of the windows'
// notifications and the Aperture version gate of the main view controller.

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "core/Base/Date.h"
#include "core/Base/Logger.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// Removes the temporary folders of the application's processes that ended without removing theirs
// (killed, crashed), without following links; each running process keeps its own. The error text when
// the private per-user temporary folder cannot be used (never the shared /tmp, where another user
// could plant it).
std::optional<std::string> removeTemporaryLeftovers(const PrivateTemporaryDirectory& directory);

// $XDG_STATE_HOME/quor/Logs (absolute), else ~/.local/state/quor/Logs; nothing without a home.
std::optional<std::filesystem::path> standardLogFolder();

// "<name>-<yyyy-MM-ddTHH:mm:ss.SSS>Z.log" in UTC.
std::string logFileName(std::string_view applicationName, Date date);

struct SystemDescription {
    std::string prettyName;    // PRETTY_NAME of os-release, or "Linux"
    std::string kernelRelease; // uname's release
    std::uint64_t physicalMemory = 0;
    long activeProcessors = 0; // in the affinity mask
    long processors = 0;       // configured
    static SystemDescription current();
};

// The three start-up lines: "Linux <pretty name> <kernel>", the memory and processors line, and the
// catalog library's version banner.
std::vector<std::string> startupInformationLines(const SystemDescription& system,
                                                 const std::string& libraryVersion);

// Gives `logger` the file destination "Brontavel.fileDestination" at `level` in `folder` (made 0700
// when missing; the file is new, 0600, written from its start) and writes the start-up lines. The
// file, or nothing when the folder or file could not be made (then the logger keeps no file).
std::optional<std::filesystem::path> setupLogFile(Logger& logger, LogLevel level,
                                                  const std::optional<std::filesystem::path>& folder,
                                                  std::string_view applicationName, Date now,
                                                  const std::vector<std::string>& informationLines);

// The application's name and versions from the generated build information.
struct BuildInfo {
    std::string processName;
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildVersion;
    static const BuildInfo& current();
};

// "<process> Version: <short> Build: <build> ", each part only when known.
std::string appVersionDescription(const BuildInfo& info);
std::string appVersionDescription();

// The version whose release notes show: the running short version, "-" without one.
std::string runningReleaseNotesVersion(const BuildInfo& info = BuildInfo::current());
bool shouldShowReleaseNotes(const UserDefaults& defaults,
                            const std::string& runningVersion = runningReleaseNotesVersion());
void hideReleaseNotesForCurrentVersion(UserDefaults& defaults,
                                       const std::string& runningVersion = runningReleaseNotesVersion());
void showReleaseNotesAgain(UserDefaults& defaults);

// The names the windows post and observe.
namespace on_boarding_event {
inline constexpr std::string_view kDisallowOnBoarding = "kDisallowOnBoarding";
inline constexpr std::string_view kAllowOnBoarding = "kAllowOnBoarding";
inline constexpr std::string_view kCloseOnBoarding = "kCloseOnBoarding";
} // namespace on_boarding_event
namespace conversion_tab_event {
inline constexpr std::string_view RefreshHorizontal = "com.brontavelEvent.refreshHorizontal";
inline constexpr std::string_view RefreshVertical = "com.brontavelEvent.refreshVertical";
inline constexpr std::string_view Convert = "com.brontavelEvent.convert";
} // namespace conversion_tab_event
inline constexpr std::string_view VolumeDidUnmount = "VolumeDidUnmount";

// The Aperture gate of a picked catalog: the minimum version when the library must be refused
// (an Aperture library, not a migrated one, whose summary names a version below the minimum).
std::optional<SemanticVersion> apertureVersionRefusal(const CatalogLocation& location,
                                                      const std::optional<CatalogInfo>& summary);

} // namespace quor

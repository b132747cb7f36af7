/*
 * Gathers what a launch needs around its log and its version: clearing temporary leftovers,
 * choosing and creating the log file, describing the system, and deciding on release notes and
 * too-old catalogs. The log folder, the system description and the information lines are worked
 * out separately and passed to setupLogFile(), which attaches the file to the logger before
 * writing those lines. Failures while clearing leftovers or creating the log file are reported and
 * do not stop the launch. The release-notes functions share one user default that holds the
 * version whose notes are hidden.
 */
#include "app/src/AppDelegate/LaunchSupport.h"

#include "app/src/AppDelegate/BuildInfoValues.h"
#include "app/src/Support/TextFormat.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "platform/UserDefaults/PrivateFiles.h"

#include <spdlog/sinks/basic_file_sink.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace quor {

namespace {
// Each line reaches the file at once, so a crash or a killed process keeps the log up to its end.
class FlushingFileDestination final : public SinkLogDestination {
public:
    // The base is initialised before the member, so it gets its copy of the pointer before the
    // parameter is moved from. Both then hold the same sink, and the flush in write() reaches the
    // one the base wrote to.
    FlushingFileDestination(std::string identifier, std::shared_ptr<spdlog::sinks::sink> sink)
        : SinkLogDestination(std::move(identifier), sink), _sink(std::move(sink)) {}
    void write(const LogRecord& record) override {
        SinkLogDestination::write(record);
        _sink->flush();
    }

private:
    std::shared_ptr<spdlog::sinks::sink> _sink;
};
} // namespace

// Returns the error text instead of throwing, and nullopt on success, so the caller can report the
// failure and carry on.
std::optional<std::string> removeTemporaryLeftovers(const PrivateTemporaryDirectory& directory) {
    try {
        directory.removeEndedProcessesFolders();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

// Only absolute paths count: an empty or relative XDG_STATE_HOME is passed over for HOME. With
// XDG_STATE_HOME=/data/state the result is /data/state/quor/Logs; with only HOME=/home/user it is
// /home/user/.local/state/quor/Logs. With neither there is no folder, which setupLogFile()
// reports.
std::optional<std::filesystem::path> standardLogFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::filesystem::path(state) / "quor" / "Logs";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "state" / "quor" / "Logs";
    return std::nullopt;
}

std::string logFileName(std::string_view applicationName, Date date) {
    // Date::iso8601() is the UTC stamp with milliseconds and the closing "Z".
    return fmt::format("{}-{}.log", applicationName, date.iso8601());
}

SystemDescription SystemDescription::current() {
    SystemDescription system;
    system.prettyName = "Linux";
    // The second file is read only when the first is missing or has no PRETTY_NAME line; if
    // neither has one, the name stays "Linux".
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream stream(file);
        std::string line;
        bool found = false;
        while (std::getline(stream, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            // 12 is the length of "PRETTY_NAME=". The line PRETTY_NAME="Sample OS" leaves "Sample
            // OS" in its quotes, which the next step removes.
            std::string value = line.substr(12);
            // The size test keeps a lone quote character from counting as both the opening and the
            // closing one.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            system.prettyName = value;
            found = true;
            break;
        }
        if (found)
            break;
    }
    utsname names{};
    // On failure the release stays empty, and startupInformationLines() leaves it out.
    if (uname(&names) == 0)
        system.kernelRelease = names.release;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() answers -1 when it cannot tell, which would turn into a huge number once cast to
    // unsigned. The product is taken in 64 bits: 4194304 pages of 4096 bytes are 17179869184
    // bytes.
    if (pages > 0 && pageSize > 0)
        system.physicalMemory = std::uint64_t(pages) * std::uint64_t(pageSize);
    system.processors = sysconf(_SC_NPROCESSORS_CONF);
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on, which can be fewer than the machine has: a
    // process bound to 4 of 16 is logged as "4/16". The number of processors online is used when
    // the affinity cannot be read, for instance because the set is too small for the machine.
    system.activeProcessors =
        sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : sysconf(_SC_NPROCESSORS_ONLN);
    return system;
}

std::vector<std::string> startupInformationLines(const SystemDescription& system,
                                                 const std::string& libraryVersion) {
    std::string osLine = "Linux " + system.prettyName;
    if (!system.kernelRelease.empty())
        osLine += " " + system.kernelRelease;
    return {osLine,
            fmt::format("Memory: {} #Processors: {}/{} ", fileSizeText(system.physicalMemory),
                        system.activeProcessors, system.processors),
            libraryVersion};
}

// Returns the path only when the file was created and its destination added. Otherwise the logger
// keeps the destinations it had, and the error and the information lines go to those.
std::optional<std::filesystem::path> setupLogFile(Logger& logger, LogLevel level,
                                                  const std::optional<std::filesystem::path>& folder,
                                                  std::string_view applicationName, Date now,
                                                  const std::vector<std::string>& informationLines) {
    std::optional<std::filesystem::path> file;
    if (folder && createPrivateFolders(*folder)) {
        const auto path = *folder / logFileName(applicationName, now);
        // A new private file; an existing name (a link planted there included) is not reused.
        const int descriptor =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            try {
                auto sink =
                    std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), /*truncate=*/true);
                auto destination =
                    std::make_shared<FlushingFileDestination>("Brontavel.fileDestination", sink);
                // The format is set before the destination is added, so the first line written
                // already follows it.
                destination->outputLevel = level;
                destination->showDate = true;
                destination->showLevel = true;
                destination->showThreadName = true;
                destination->showLogIdentifier = false;
                destination->showFunctionName = false;
                destination->showFileName = false;
                destination->showLineNumber = false;
                logger.addDestination(destination);
                // Set last, so a sink that cannot open the file, which throws, leads to the error
                // message below.
                file = path;
            } catch (const std::exception&) {
                file.reset();
            }
        }
    }
    if (!file)
        QUOR_LOG_SEVERE(logger, "Cannot create the log file. Error was {}",
                        folder ? folder->string() : "no log folder");
    for (const auto& line : informationLines)
        QUOR_LOG_INFO(logger, "{}", line);
    return file;
}

const BuildInfo& BuildInfo::current() {
    // An empty build value becomes nullopt, so appVersionDescription() drops its label instead of
    // printing one with nothing after it.
    static const BuildInfo info{
        std::string(build_info::processName),
        build_info::shortVersion.empty() ? std::nullopt
                                         : std::optional<std::string>(build_info::shortVersion),
        build_info::buildVersion.empty() ? std::nullopt
                                         : std::optional<std::string>(build_info::buildVersion)};
    return info;
}

// Each part brings its own closing space, so the text ends with one: "Name Version: 1.2 Build: 34
// ", or "Name " when neither value is known.
std::string appVersionDescription(const BuildInfo& info) {
    std::string text = info.processName + " ";
    if (info.shortVersion)
        text += "Version: " + *info.shortVersion + " ";
    if (info.buildVersion)
        text += "Build: " + *info.buildVersion + " ";
    return text;
}

std::string appVersionDescription() {
    return appVersionDescription(BuildInfo::current());
}

// The "-" gives builds without a version a value that can still be stored and compared as the
// hidden one.
std::string runningReleaseNotesVersion(const BuildInfo& info) {
    return info.shortVersion.value_or("-");
}

// Hiding applies to a single version: with 1.2 stored, the notes stay hidden while 1.2 runs and
// appear again under 1.3.
bool shouldShowReleaseNotes(const UserDefaults& defaults, const std::string& runningVersion) {
    return defaults.value(defaults_keys::hideBetaReleaseNotesForVersion) != runningVersion;
}

void hideReleaseNotesForCurrentVersion(UserDefaults& defaults, const std::string& runningVersion) {
    defaults.set(defaults_keys::hideBetaReleaseNotesForVersion, runningVersion);
}

void showReleaseNotesAgain(UserDefaults& defaults) {
    defaults.removeValue(defaults_keys::hideBetaReleaseNotesForVersion.name);
}

// Gives the minimum version the catalog would need when it is refused, and nullopt when it is not.
// Other catalog types, a missing summary and an unknown version are not refused here.
std::optional<SemanticVersion> apertureVersionRefusal(const CatalogLocation& location,
                                                      const std::optional<CatalogInfo>& summary) {
    if (!summary || location.type != CatalogType::Aperture || !summary->appVersion)
        return std::nullopt;
    const SemanticVersion& minimum = catalogAppVersionValues(CatalogAppDescriptor::ApertureApp).version;
    // Strictly older: a catalog at exactly the minimum version is accepted.
    if (*summary->appVersion < minimum)
        return minimum;
    return std::nullopt;
}

} // namespace quor

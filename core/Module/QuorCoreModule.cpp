/*
 * Sets up logging for the core library, builds its version banner and finds its resource bundle.
 * Setup runs under one mutex and either keeps a weak reference to the application's logger or
 * gives the module's own logger a destination. Each later request for the logger chooses between
 * the two at that moment. The bundle search tries a list of folders in order and keeps its result,
 * found or not, for the life of the process.
 */
#include "core/Module/QuorCoreModule.h"

#include "core/Module/QuorCoreConstants.h"
#include "platform/PropertyList/PropertyList.h"

#include <spdlog/sinks/syslog_sink.h>

#include <dlfcn.h>
#include <mutex>
#include <syslog.h>

namespace fs = std::filesystem;

namespace quor {

namespace {

constexpr std::string_view makerNotice = " - Copyright Quor. All rights reserved.";
constexpr std::string_view versionKey = "CFBundleShortVersionString";

// Guards the three variables below, which setup() writes and logger() may read from other threads.
std::mutex setupMutex;
bool setupDone = false;
std::weak_ptr<Logger> applicationLogger;
bool hasApplicationLogger = false;

// The folder of the file (executable or shared library) that holds `address`.
fs::path folderHolding(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when no loaded file holds the address. That case, an empty name and a path
    // that cannot be resolved all give an empty folder.
    if (::dladdr(address, &info) != 0 && info.dli_fname && info.dli_fname[0] != '\0') {
        std::error_code ec;
        const fs::path file = fs::weakly_canonical(info.dli_fname, ec);
        if (!ec)
            return file.parent_path();
    }
    return {};
}

} // namespace

void QuorCoreModule::setup(LogLevel logLevel, const std::shared_ptr<Logger>& logger) {
    std::lock_guard lock(setupMutex);
    if (setupDone)
        return;
    if (logger) {
        applicationLogger = logger;
        hasApplicationLogger = true;
    } else {
        // Runs with setupMutex held, so nothing called from here may lock it again.
        _setupLogger(logLevel);
    }
    setupDone = true;
}

void QuorCoreModule::_setupLogger(LogLevel logLevel, std::shared_ptr<spdlog::sinks::sink> sink) {
    if (!sink)
        sink = std::make_shared<spdlog::sinks::syslog_sink_mt>("quor", LOG_PID, LOG_USER, false);
    // Configured completely before it is added: messages may arrive from any thread afterwards.
    auto destination =
        std::make_shared<SinkLogDestination>(std::string(systemDestinationIdentifier), std::move(sink));
    destination->outputLevel = logLevel;
    destination->showLogIdentifier = false;
    destination->showFunctionName = true;
    destination->showThreadName = true;
    destination->showLevel = true;
    destination->showFileName = true;
    destination->showLineNumber = true;
    destination->showDate = true;
    // Takes moduleLogger() and not logger(): setup() already holds setupMutex, and logger() would
    // lock it a second time and deadlock.
    const std::shared_ptr<Logger>& logger = moduleLogger();
    logger->addDestination(destination);
    // Tested first because versionString() reads a property list from disk, which is wasted work
    // when the message would be dropped.
    if (logger->isEnabledFor(LogLevel::info))
        logger->log(LogLevel::info, "_setupLogger(logLevel:)", __FILE__, __LINE__, versionString());
}

std::shared_ptr<Logger> QuorCoreModule::logger() {
    {
        std::lock_guard lock(setupMutex);
        if (hasApplicationLogger) {
            // The shared pointer obtained here keeps the application's logger alive while the
            // caller uses it. Once that logger is gone, calls fall through to the module's own.
            if (auto logger = applicationLogger.lock())
                return logger;
        }
    }
    return moduleLogger();
}

const std::shared_ptr<Logger>& QuorCoreModule::moduleLogger() {
    // Never destroyed: worker threads may still log while the process's statics are destroyed.
    static const auto* logger =
        new std::shared_ptr<Logger>(std::make_shared<Logger>(std::string(loggerIdentifier)));
    return *logger;
}

std::string QuorCoreModule::versionString(const PropertyValue& infoDictionary) {
    if (infoDictionary.isDictionary()) {
        if (const PropertyValue* version = infoDictionary.find(versionKey); version && version->isString())
            return "QuorCore Version: " + *version->asString() + std::string(makerNotice);
    }
    return "QuorCore v.?.?" + std::string(makerNotice);
}

std::string QuorCoreModule::versionString() {
    PropertyValue info;
    if (const auto infoFile = Bundle::main().url("Info", "plist")) {
        try {
            info = PropertyList::readFile(*infoFile);
        } catch (const std::exception&) {
            // An unreadable dictionary holds no version: the fallback banner says so.
        }
    }
    return versionString(info);
}

std::vector<fs::path> QuorCoreModule::bundleSearchFolders() {
    // The marker object lives in the library's code, wherever that was linked.
    static const QuorCoreConstants::EmptyClass marker{};
    // The order is the priority. A folder that cannot be determined is an empty path, which
    // findBundle() skips.
    return {Bundle::main().resourceURL(), folderHolding(&marker),
            Bundle::executableFolder().value_or(fs::path())};
}

std::optional<Bundle> QuorCoreModule::findBundle(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        // Joining the bundle name to an empty path would give a relative path, and the search
        // would look in the current directory.
        if (folder.empty())
            continue;
        if (auto bundle = Bundle::open(folder / bundleName))
            return bundle;
    }
    return std::nullopt;
}

const std::optional<Bundle>& QuorCoreModule::module() {
    // The static's initializer runs once even when several threads arrive together, so a failed
    // search is neither repeated nor logged again.
    static const std::optional<Bundle> bundle = [] {
        std::optional<Bundle> found = findBundle(bundleSearchFolders());
        // Texts of the library then show their keys; that is no reason to stop the program.
        if (!found)
            QUOR_LOG_ERROR(logger(), "unable to find bundle named Core_Core");
        return found;
    }();
    return bundle;
}

} // namespace quor

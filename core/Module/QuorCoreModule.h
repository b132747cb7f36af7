#pragma once

// The core library's module-wide plumbing: its resource bundle, its logger and its version banner.
//
// The core library logs through `QuorCoreModule::logger()`: the logger the application handed to
// setup() while that logger is still alive, otherwise the module's own logger "QuorCoreLogger",
// which has no destination (and so drops every message) until _setupLogger() gives it one.

#include "core/Base/Logger.h"
#include "platform/Bundle/Bundle.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog::sinks {
class sink;
}

namespace quor {

class QuorCoreModule {
public:
    static constexpr std::string_view loggerIdentifier = "QuorCoreLogger";
    static constexpr std::string_view systemDestinationIdentifier = "QuorCoreLogger.systemDestination";
    static constexpr std::string_view bundleName = "Core_Core.bundle";

    // Runs once per process; later calls do nothing. With a logger, the core library logs through it
    // while it lives (only a weak reference is kept); without one, _setupLogger(logLevel) gives the
    // module logger its system-log destination.
    static void setup(LogLevel logLevel, const std::shared_ptr<Logger>& logger = nullptr);

    // Adds the system-log destination (identifier "QuorCoreLogger.systemDestination", output level
    // `logLevel`) to the module logger and logs the version banner at level info. `sink` replaces the
    // system log (tests watch what would reach it).
    static void _setupLogger(LogLevel logLevel, std::shared_ptr<spdlog::sinks::sink> sink = nullptr);

    // The logger in use at the moment of the call.
    static std::shared_ptr<Logger> logger();
    // The module's own logger, made on first use without destinations.
    static const std::shared_ptr<Logger>& moduleLogger();

    // "QuorCore Version: <CFBundleShortVersionString>" and the maker's notice, or the fallback
    // beginning "QuorCore v.?.?" when the bundle has no such text entry. The information dictionary
    // is the property list "Info.plist" of the main bundle: the library is linked into the
    // application, so the application's bundle is the one holding its code.
    static std::string versionString();
    // The banner for an information dictionary (null, no "CFBundleShortVersionString" entry, or one
    // that is not a text: the fallback).
    static std::string versionString(const PropertyValue& infoDictionary);

    // The resource bundle "Core_Core.bundle", searched once: in the main bundle's resource folder,
    // then beside the library's code, then in the executable's folder. When it is found nowhere the
    // error is logged once and nothing is returned: texts then show their keys.
    static const std::optional<Bundle>& module();

    // The folders module() searches, in order.
    static std::vector<std::filesystem::path> bundleSearchFolders();
    // The bundle "Core_Core.bundle" in the first of `folders` that holds one.
    static std::optional<Bundle> findBundle(const std::vector<std::filesystem::path>& folders);
};

} // namespace quor

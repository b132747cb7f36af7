#pragma once

// The catalog library's module-wide services: the logger every message of the library goes
// through, the one-time hand-over of the application's logger, the version texts, the signpost logs,
// the labelled-queue factories and a few constants.
//
// The library logs through `QuorCatalogKitModule::logger()`: the logger the application handed to
// setup() while that logger is still alive (only a weak reference is kept), otherwise the library's
// own logger "CatalogKitLogger", which has no destination (and drops every message) until
// _setupLogger() gives it one. Log with QUOR_LOG_*(QuorCatalogKitModule::logger(), …).

#include "catalog-library/CatalogLog.h"
#include "core/Base/Logger.h"
#include "core/Signposts/Signposts.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <memory>
#include <string>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace quor {

class QuorCatalogKitModule {
public:
    static constexpr std::string_view loggerIdentifier = "CatalogKitLogger";
    static constexpr std::string_view systemDestinationIdentifier = "CatalogKitLogger.systemDestination";

    // Only the first call has an effect. With a logger, the library logs through it while it lives;
    // without one, _setupLogger(logLevel) gives the library's own logger a system-log destination.
    static void setup(LogLevel logLevel, const std::shared_ptr<Logger>& logger = nullptr);
    static bool isLoggingSetUp();

    // Adds the system-log destination (output level `logLevel`; function, thread, file, line, level
    // and date shown, identifier hidden) to the library's own logger and logs the version banner at
    // level info. `sink` replaces the system log (tests watch what would reach it).
    static void _setupLogger(LogLevel logLevel, std::shared_ptr<spdlog::sinks::sink> sink = nullptr);

    // The logger in use at the moment of the call.
    static std::shared_ptr<Logger> logger();
    // The library's own logger, made on first use without destinations.
    static const std::shared_ptr<Logger>& catalogKitLogger();

    // "CatalogKit Version: <version> <notice>", or "CatalogKit v.?.? <notice>" when the information
    // dictionary has no text under "CFBundleShortVersionString".
    static std::string version();
    static std::string version(const PropertyValue& infoDictionary);
    // "Quor CatalogKit v<version>" (the same fallback without notice when the version is missing).
    static std::string versionLabel();
    static std::string versionLabel(const PropertyValue& infoDictionary);
    // The library's information dictionary (its "CFBundleShortVersionString" is the project version).
    static const PropertyValue& infoDictionary();

    // The signpost logs of the library. All three are disabled logs: the intervals are marked in the
    // code but record nothing.
    static const SignpostLog& signpostLog();
    static const SignpostLog& readerSignpostLog();
    static const SignpostLog& catalogHelperSignpostLog();

    // One event with the exclusive identifier on signpostLog().
    static void signpostEvent(std::string_view name);
    static OpaqueSignpostID makeReaderSignpostID();
};

class QuorCatalogKitConstants {
public:
    // The resource folder holding the compiled adjustment-mapping models.
    static constexpr std::string_view compiledMLModelsFolder = "Compiled ML models";
};

// The two ways the library makes its labelled queues.
DispatchQueue makeSerialQueue(std::string label, QualityOfService qos);
DispatchQueue makeConcurrentQueue(std::string label);

} // namespace quor

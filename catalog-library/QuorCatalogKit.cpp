/*
 * Keeps the library's logging state and builds its version texts, signpost logs and queues.
 * setup() claims a one-time flag under a mutex, then either stores a weak reference to the given
 * logger or lets _setupLogger() attach a destination to the library's own logger. logger()
 * consults the same state at each call, so a logger that has died is replaced by the library's
 * own. The version texts are read from an information dictionary filled from a build-time macro.
 */
#include "catalog-library/QuorCatalogKit.h"

#include <spdlog/sinks/syslog_sink.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <syslog.h>

#ifndef QUOR_CATALOGKIT_VERSION
// A build that defines no version gets "Quor CatalogKit v0.0.0", not the "v.?.?" fallback, since
// the dictionary still holds a text.
#define QUOR_CATALOGKIT_VERSION "0.0.0"
#endif

namespace quor {
namespace {

constexpr std::string_view kNotice = "(c) Quor. All rights reserved.";

// The mutex covers applicationLogger and handedOver as a pair; isSetUp is atomic so that
// isLoggingSetUp() can read it without the lock.
struct LoggingState {
    std::mutex mutex;
    std::weak_ptr<Logger> applicationLogger;
    // Stays true after the application's logger has died; logger() then finds the weak reference
    // expired and falls through.
    bool handedOver = false;
    std::atomic<bool> isSetUp{false};
};

// Never destroyed: a worker still finishing a stream at exit may log after static destruction began.
LoggingState& loggingState() {
    static auto* state = new LoggingState();
    return *state;
}

// Gives nullopt for a value that is no dictionary, a missing key or a value that is no string. An
// empty string still counts as a version.
std::optional<std::string> shortVersion(const PropertyValue& infoDictionary) {
    if (!infoDictionary.isDictionary())
        return std::nullopt;
    const PropertyValue* value = infoDictionary.find("CFBundleShortVersionString");
    if (value == nullptr || !value->isString())
        return std::nullopt;
    return value->stringValue();
}

} // namespace

void QuorCatalogKitModule::setup(LogLevel logLevel, const std::shared_ptr<Logger>& logger) {
    auto& state = loggingState();
    {
        // The test and the store share one lock: the atomic alone would let two simultaneous
        // callers both see false and both go on.
        std::lock_guard lock(state.mutex);
        if (state.isSetUp.load())
            return;
        state.isSetUp = true;
        // On this path logLevel is not used and the library's own logger gets no destination.
        if (logger) {
            state.applicationLogger = logger;
            state.handedOver = true;
            return;
        }
    }
    // Runs after the lock is released, so callers of logger() need not wait for the sink and the
    // banner.
    _setupLogger(logLevel);
}

bool QuorCatalogKitModule::isLoggingSetUp() {
    return loggingState().isSetUp.load();
}

void QuorCatalogKitModule::_setupLogger(LogLevel logLevel, std::shared_ptr<spdlog::sinks::sink> sink) {
    if (!sink) {
        sink = std::make_shared<spdlog::sinks::syslog_sink_mt>(std::string(loggerIdentifier), LOG_PID,
                                                               LOG_USER, false);
    }
    auto destination =
        std::make_shared<SinkLogDestination>(std::string(systemDestinationIdentifier), std::move(sink));
    destination->outputLevel = logLevel;
    destination->showLogIdentifier = false;
    destination->showFunctionName = true;
    destination->showThreadName = true;
    destination->showFileName = true;
    destination->showLineNumber = true;
    destination->showLevel = true;
    destination->showDate = true;
    catalogKitLogger()->addDestination(destination);
    // The record names the operation as the library's sources do.
    const auto& logger = catalogKitLogger();
    // Comes after addDestination() so that the banner can reach the new destination; the level
    // test spares building the text when info is off.
    if (logger->isEnabledFor(LogLevel::info))
        logger->log(LogLevel::info, "_setupLogger(logLevel:)", __FILE__, __LINE__, version());
}

std::shared_ptr<Logger> catalogLogger() {
    return QuorCatalogKitModule::logger();
}

std::shared_ptr<Logger> QuorCatalogKitModule::logger() {
    auto& state = loggingState();
    {
        std::lock_guard lock(state.mutex);
        if (state.handedOver) {
            // lock() yields a shared pointer, so the logger cannot die while the caller holds the
            // result. Ask again for each use: a kept pointer would prolong its life.
            if (auto logger = state.applicationLogger.lock())
                return logger;
        }
    }
    return catalogKitLogger();
}

const std::shared_ptr<Logger>& QuorCatalogKitModule::catalogKitLogger() {
    // Never destroyed, for the same reason as the logging state.
    static const auto* logger =
        new std::shared_ptr<Logger>(std::make_shared<Logger>(std::string(loggerIdentifier)));
    return *logger;
}

const PropertyValue& QuorCatalogKitModule::infoDictionary() {
    static const PropertyValue info = [] {
        PropertyValue::Dictionary dictionary;
        dictionary.emplace("CFBundleShortVersionString", PropertyValue(std::string(QUOR_CATALOGKIT_VERSION)));
        return PropertyValue(std::move(dictionary));
    }();
    return info;
}

// Built once from the library's own dictionary; the overload below composes its text anew at each
// call.
std::string QuorCatalogKitModule::version() {
    static const std::string text = version(infoDictionary());
    return text;
}

std::string QuorCatalogKitModule::version(const PropertyValue& infoDictionary) {
    if (auto value = shortVersion(infoDictionary))
        return "CatalogKit Version: " + *value + " " + std::string(kNotice);
    return "CatalogKit v.?.? " + std::string(kNotice);
}

std::string QuorCatalogKitModule::versionLabel() {
    static const std::string text = versionLabel(infoDictionary());
    return text;
}

std::string QuorCatalogKitModule::versionLabel(const PropertyValue& infoDictionary) {
    if (auto value = shortVersion(infoDictionary))
        return "Quor CatalogKit v" + *value;
    // The same text as version() falls back to, notice included, though the normal label carries
    // none.
    return "CatalogKit v.?.? " + std::string(kNotice);
}

const SignpostLog& QuorCatalogKitModule::signpostLog() {
    static const SignpostLog log = SignpostLog::disabled();
    return log;
}

const SignpostLog& QuorCatalogKitModule::readerSignpostLog() {
    static const SignpostLog log = SignpostLog::disabled();
    return log;
}

const SignpostLog& QuorCatalogKitModule::catalogHelperSignpostLog() {
    static const SignpostLog log = SignpostLog::disabled();
    return log;
}

void QuorCatalogKitModule::signpostEvent(std::string_view name) {
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    quor::signpostEvent(signpostLog(), name);
}

OpaqueSignpostID QuorCatalogKitModule::makeReaderSignpostID() {
    return makeSignpostID(readerSignpostLog());
}

DispatchQueue makeSerialQueue(std::string label, QualityOfService qos) {
    return DispatchQueue(std::move(label), DispatchQueue::Attributes::serial, qos);
}

DispatchQueue makeConcurrentQueue(std::string label) {
    return DispatchQueue(std::move(label), DispatchQueue::Attributes::concurrent,
                         QualityOfService::unspecified);
}

} // namespace quor

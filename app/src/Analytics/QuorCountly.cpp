/*
 * Turns analytics events into names and debug log lines, and holds the per-process switch that
 * tells callers whether to record at all. The facade takes a recorder or makes the logging one,
 * and callers reach it through client(). Timed events pair a start with an end by name through a
 * map guarded by a mutex, while the other events keep no state.
 */
#include "app/src/Analytics/QuorCountly.h"

#include "app/src/Support/ApplicationLogger.h"

#include <iostream>

namespace quor {

namespace quor_countly_event {

// The views point at string literals, so they stay valid for the life of the process.
std::string_view rawValue(QuorCountlyEvent event) {
    switch (event) {
    case QuorCountlyEvent::SHOW_CONVERSION_SCREEN:
        return "Show_Conversion_Screen";
    case QuorCountlyEvent::SHOW_BROWSING_SCREEN:
        return "Show_Browsing_Screen";
    case QuorCountlyEvent::CONVERSION_TIME:
        return "Conversion_Time";
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

// Inverse of rawValue(), found by comparing against each listed event. The match is exact:
// "Conversion_Time" is found, "conversion_time" gives nullopt. A new enumerator must join this
// list as well as the switch, or its name is not recognised.
std::optional<QuorCountlyEvent> fromRawValue(std::string_view text) {
    for (auto event : {QuorCountlyEvent::SHOW_CONVERSION_SCREEN, QuorCountlyEvent::SHOW_BROWSING_SCREEN,
                       QuorCountlyEvent::CONVERSION_TIME})
        if (rawValue(event) == text)
            return event;
    return std::nullopt;
}

} // namespace quor_countly_event

LoggingAnalyticsRecorder::LoggingAnalyticsRecorder(std::shared_ptr<Logger> logger)
    : _logger(std::move(logger)) {}

void LoggingAnalyticsRecorder::recordEvent(std::string_view name) {
    QUOR_LOG_DEBUG(_logger, "Analytics event {} (count 1)", name);
}

void LoggingAnalyticsRecorder::recordEvent(std::string_view name, const AnalyticsSegmentation& segmentation,
                                           std::int64_t count, double sum) {
    // Leaves before the segment text is built, so a disabled debug level costs no string work.
    if (!_logger || !_logger->isEnabledFor(LogLevel::debug))
        return;
    std::string segments;
    for (const auto& [key, value] : segmentation) {
        // No separator before the first pair: {a, 1} and {b, 2} become "a: 1, b: 2".
        if (!segments.empty())
            segments += ", ";
        segments += key + ": " + value;
    }
    QUOR_LOG_DEBUG(_logger, "Analytics event {} [{}] count {} sum {}", name, segments, count, sum);
}

void LoggingAnalyticsRecorder::startEvent(std::string_view name) {
    {
        std::lock_guard lock(_mutex);
        // A second start under the same name replaces the first, so the duration counts from the
        // latest one.
        _started[std::string(name)] = std::chrono::steady_clock::now();
    }
    QUOR_LOG_DEBUG(_logger, "Analytics timed event {} started", name);
}

void LoggingAnalyticsRecorder::endEvent(std::string_view name) {
    std::optional<double> seconds;
    {
        std::lock_guard lock(_mutex);
        // The map's transparent comparator lets the view be looked up without making a string. The
        // entry is erased once measured, so a second end for the same start is logged as having
        // none.
        if (auto it = _started.find(name); it != _started.end()) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second).count();
            _started.erase(it);
        }
    }
    // Logged after the lock is released, so a slow log write does not hold up other threads' timed
    // events.
    if (seconds)
        QUOR_LOG_DEBUG(_logger, "Analytics timed event {} ended after {:.3f} s", name, *seconds);
    else
        QUOR_LOG_DEBUG(_logger, "Analytics timed event {} ended without a start", name);
}

QuorCountly::QuorCountly(const UserDefaults& defaults, std::ostream& standardOutput,
                         std::shared_ptr<AnalyticsRecorder> client)
    : skipAnalytics(defaults.value(defaults_keys::skipAnalytics)), _client(std::move(client)) {
    // client() dereferences this pointer unchecked, so it must be set before the constructor ends.
    if (!_client)
        _client = std::make_shared<LoggingAnalyticsRecorder>(applicationLogger());
    if (skipAnalytics) {
        // The standard output of the process, not the log.
        standardOutput << "Skipping analytics for this user\n";
        standardOutput.flush();
    }
}

QuorCountly& QuorCountly::shared() {
    static QuorCountly countly(UserDefaults::standard(), std::cout);
    return countly;
}

// Only sets the flag; when analytics are skipped, isStarted() stays false even after this call.
void QuorCountly::start() {
    if (skipAnalytics)
        return;
    std::lock_guard lock(_mutex);
    _started = true;
}

bool QuorCountly::isStarted() const {
    std::lock_guard lock(_mutex);
    return _started;
}

} // namespace quor

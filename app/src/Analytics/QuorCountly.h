#pragma once

// Usage analytics, kept on this machine. The facade decides once per launch whether analytics run
// (the user default `skipAnalytics`) and names the events; callers test `skipAnalytics` and, when it
// is false, record through `client()`. Nothing leaves the machine: there is no analytics server,
// application key or crash reporting, and `start()` has nothing to configure. The default client
// writes one line per call to the application logger at debug level, so nothing appears at the
// log's usual level and no file of its own is written.

#include "core/Base/Logger.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

enum class QuorCountlyEvent { SHOW_CONVERSION_SCREEN, SHOW_BROWSING_SCREEN, CONVERSION_TIME };

namespace quor_countly_event {
// "Show_Conversion_Screen", "Show_Browsing_Screen", "Conversion_Time".
std::string_view rawValue(QuorCountlyEvent event);
std::optional<QuorCountlyEvent> fromRawValue(std::string_view text);
} // namespace quor_countly_event

// Text keys to text values, in the order given.
using AnalyticsSegmentation = std::vector<std::pair<std::string, std::string>>;

// The recording side of analytics (the client's shared instance in the callers' code).
class AnalyticsRecorder {
public:
    virtual ~AnalyticsRecorder() = default;
    // One occurrence of the event (count 1).
    virtual void recordEvent(std::string_view name) = 0;
    virtual void recordEvent(std::string_view name, const AnalyticsSegmentation& segmentation,
                             std::int64_t count, double sum) = 0;
    virtual void startEvent(std::string_view name) = 0;
    virtual void endEvent(std::string_view name) = 0;
};

// Writes each call as one debug line of `logger`; a timed event's end carries its duration.
class LoggingAnalyticsRecorder final : public AnalyticsRecorder {
public:
    explicit LoggingAnalyticsRecorder(std::shared_ptr<Logger> logger);
    void recordEvent(std::string_view name) override;
    void recordEvent(std::string_view name, const AnalyticsSegmentation& segmentation, std::int64_t count,
                     double sum) override;
    void startEvent(std::string_view name) override;
    void endEvent(std::string_view name) override;

private:
    std::shared_ptr<Logger> _logger;
    std::mutex _mutex;
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> _started;
};

class QuorCountly {
public:
    // Reads `skipAnalytics` from `defaults`; when set, writes "Skipping analytics for this user" to
    // `standardOutput`. `client` receives the callers' events (the logging recorder when null).
    QuorCountly(const UserDefaults& defaults, std::ostream& standardOutput,
                std::shared_ptr<AnalyticsRecorder> client = nullptr);

    // The launch's facade, made on first use (once, also when threads race): the standard
    // preferences, the process's standard output and the logging recorder.
    static QuorCountly& shared();

    // Nothing to configure: there is no client to start. Kept so that start-up reads as designed.
    void start();
    bool isStarted() const;

    const bool skipAnalytics;
    AnalyticsRecorder& client() const { return *_client; }

private:
    std::shared_ptr<AnalyticsRecorder> _client;
    mutable std::mutex _mutex;
    bool _started = false;
};

} // namespace quor

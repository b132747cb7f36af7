#pragma once

// The project's levelled logger: a logger fans a record out to its destinations, each of which has
// its own output level and layout options. Messages are built lazily: the QUOR_LOG_* macros format
// only when some destination of the logger would write the record. Format strings are checked at
// compile time (fmt), so a text read from a catalog can only ever be an argument, never a format.

#include "core/Base/Date.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
} // namespace spdlog

namespace quor {

// From most to least verbose; `none` writes nothing.
enum class LogLevel { verbose = 0, debug, info, notice, warning, error, severe, alert, emergency, none };

std::string_view toString(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::info;
    std::string_view loggerIdentifier;
    std::string_view function;
    std::string_view file;
    int line = 0;
    std::string message;
    Date date;
    std::string threadName;
};

class Logger;

class LogDestination {
public:
    explicit LogDestination(std::string identifier) : _identifier(std::move(identifier)) {}
    virtual ~LogDestination() = default;

    const std::string& identifier() const { return _identifier; }

    LogLevel outputLevel = LogLevel::debug;
    bool showLogIdentifier = false;
    bool showFunctionName = true;
    bool showThreadName = false;
    bool showLevel = true;
    bool showFileName = true;
    bool showLineNumber = true;
    bool showDate = true;

    bool isEnabledFor(LogLevel level) const { return level != LogLevel::none && level >= outputLevel; }

    // The record laid out as one line according to the show… options.
    std::string formatted(const LogRecord& record) const;

    virtual void write(const LogRecord& record) = 0;

private:
    std::string _identifier;
};

// Writes formatted lines to an spdlog sink (a file, the console, the system log).
class SinkLogDestination : public LogDestination {
public:
    SinkLogDestination(std::string identifier, std::shared_ptr<spdlog::sinks::sink> sink);
    void write(const LogRecord& record) override;

private:
    std::shared_ptr<spdlog::sinks::sink> _sink;
};

// Keeps the messages in memory: for tests that check exact log lines.
class MemoryLogDestination : public LogDestination {
public:
    explicit MemoryLogDestination(std::string identifier = "memory");
    void write(const LogRecord& record) override;
    std::vector<std::string> messages() const;
    std::vector<LogRecord> records() const; // function/file views point to static texts
    void clear();

private:
    mutable std::mutex _mutex;
    std::vector<LogRecord> _records;
};

class Logger {
public:
    explicit Logger(std::string identifier);

    const std::string& identifier() const { return _identifier; }

    void addDestination(std::shared_ptr<LogDestination> destination);
    void removeDestination(const std::string& identifier);
    std::shared_ptr<LogDestination> destination(const std::string& identifier) const;

    // True when at least one destination would write a record of this level.
    bool isEnabledFor(LogLevel level) const;

    void log(LogLevel level, std::string_view function, std::string_view file, int line,
             std::string message) const;

private:
    std::string _identifier;
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<LogDestination>> _destinations;
};

namespace detail {
inline Logger* loggerPointer(Logger& logger) {
    return &logger;
}
inline Logger* loggerPointer(Logger* logger) {
    return logger;
}
inline Logger* loggerPointer(const std::shared_ptr<Logger>& logger) {
    return logger.get();
}
} // namespace detail

} // namespace quor

// QUOR_LOG(loggerExpr, level, "format {}", args...): loggerExpr is a Logger&, a Logger* or a
// shared_ptr<Logger> (held for the duration of the call). The record names the calling function.
#define QUOR_LOG(loggerExpr, level, ...)                                                                     \
    do {                                                                                                     \
        auto&& quorLogHolder_ = (loggerExpr);                                                                \
        ::quor::Logger* quorLogger_ = ::quor::detail::loggerPointer(quorLogHolder_);                         \
        if (quorLogger_ && quorLogger_->isEnabledFor(level))                                                 \
            quorLogger_->log(level, __func__, __FILE__, __LINE__, ::fmt::format(__VA_ARGS__));               \
    } while (0)

#define QUOR_LOG_VERBOSE(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::verbose, __VA_ARGS__)
#define QUOR_LOG_DEBUG(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::debug, __VA_ARGS__)
#define QUOR_LOG_INFO(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::info, __VA_ARGS__)
#define QUOR_LOG_NOTICE(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::notice, __VA_ARGS__)
#define QUOR_LOG_WARNING(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::warning, __VA_ARGS__)
#define QUOR_LOG_ERROR(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::error, __VA_ARGS__)
#define QUOR_LOG_SEVERE(logger, ...) QUOR_LOG(logger, ::quor::LogLevel::severe, __VA_ARGS__)

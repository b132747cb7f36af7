/*
 * Turns log records into text lines and hands them to the destinations that accept their level.
 * Logger::log() picks the targets under the logger's mutex, builds one LogRecord on the calling
 * thread and passes it to each target's write(). A sink destination lays the record out with
 * formatted() and gives the line to spdlog, while a memory destination stores the record under a
 * mutex of its own. The record only borrows its identifier, function and file texts, so those must
 * outlive the write.
 */
#include "core/Base/Logger.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/sink.h>

#include <algorithm>
#include <pthread.h>

namespace quor {

std::string_view toString(LogLevel level) {
    switch (level) {
    case LogLevel::verbose:
        return "Verbose";
    case LogLevel::debug:
        return "Debug";
    case LogLevel::info:
        return "Info";
    case LogLevel::notice:
        return "Notice";
    case LogLevel::warning:
        return "Warning";
    case LogLevel::error:
        return "Error";
    case LogLevel::severe:
        return "Severe";
    case LogLevel::alert:
        return "Alert";
    case LogLevel::emergency:
        return "Emergency";
    case LogLevel::none:
        return "None";
    }
    // Reached only for a value outside the enumerators; without a default case, a compiler can
    // warn about a level left out above.
    return "None";
}

namespace {

// Names the calling thread, so it must run on the thread that logs. A failed look-up gives an
// empty string, which formatted() leaves out.
std::string currentThreadName() {
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}

// "/src/Base/Date.cpp" gives "Date.cpp"; a text without a slash comes back whole. The result is a
// view into the argument.
std::string_view lastPathComponent(std::string_view file) {
    const auto slash = file.rfind('/');
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

// spdlog has fewer levels, so some share one: notice becomes info, and severe, alert and emergency
// all become critical.
spdlog::level::level_enum spdlogLevel(LogLevel level) {
    switch (level) {
    case LogLevel::verbose:
        return spdlog::level::trace;
    case LogLevel::debug:
        return spdlog::level::debug;
    case LogLevel::info:
    case LogLevel::notice:
        return spdlog::level::info;
    case LogLevel::warning:
        return spdlog::level::warn;
    case LogLevel::error:
        return spdlog::level::err;
    case LogLevel::severe:
    case LogLevel::alert:
    case LogLevel::emergency:
        return spdlog::level::critical;
    case LogLevel::none:
        return spdlog::level::off;
    }
    return spdlog::level::off;
}

} // namespace

std::string LogDestination::formatted(const LogRecord& record) const {
    std::string line;
    if (showDate)
        line += record.date.iso8601() + " ";
    if (showLogIdentifier && !record.loggerIdentifier.empty())
        line += fmt::format("{} ", record.loggerIdentifier);
    if (showLevel)
        line += fmt::format("[{}] ", toString(record.level));
    if (showThreadName && !record.threadName.empty())
        line += fmt::format("[{}] ", record.threadName);
    if (showFileName) {
        line += fmt::format("[{}", lastPathComponent(record.file));
        if (showLineNumber)
            line += fmt::format(":{}", record.line);
        line += "] ";
    } else if (showLineNumber) {
        line += fmt::format("[{}] ", record.line);
    }
    if (showFunctionName && !record.function.empty())
        line += fmt::format("{} > ", record.function);
    line += record.message;
    return line;
}

SinkLogDestination::SinkLogDestination(std::string identifier, std::shared_ptr<spdlog::sinks::sink> sink)
    : LogDestination(std::move(identifier)), _sink(std::move(sink)) {
    // The line arrives fully laid out, so the sink must print the bare message; its default
    // pattern would add a second date and level.
    _sink->set_pattern("%v");
}

void SinkLogDestination::write(const LogRecord& record) {
    const std::string text = formatted(record);
    // The message holds views only, so the text and the record have to stay alive until the sink's
    // log() returns.
    spdlog::details::log_msg message(
        spdlog::string_view_t(record.loggerIdentifier.data(), record.loggerIdentifier.size()),
        spdlogLevel(record.level), spdlog::string_view_t(text.data(), text.size()));
    _sink->log(message);
    if (record.level >= LogLevel::error)
        _sink->flush();
}

MemoryLogDestination::MemoryLogDestination(std::string identifier) : LogDestination(std::move(identifier)) {
    outputLevel = LogLevel::verbose;
}

void MemoryLogDestination::write(const LogRecord& record) {
    std::lock_guard lock(_mutex);
    _records.push_back(record);
    // This view points into the logger's own identifier, and a stored record may outlive that
    // logger.
    _records.back().loggerIdentifier = {};
}

std::vector<std::string> MemoryLogDestination::messages() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> result;
    result.reserve(_records.size());
    for (const auto& r : _records)
        result.push_back(r.message);
    return result;
}

std::vector<LogRecord> MemoryLogDestination::records() const {
    std::lock_guard lock(_mutex);
    return _records;
}

void MemoryLogDestination::clear() {
    std::lock_guard lock(_mutex);
    _records.clear();
}

Logger::Logger(std::string identifier) : _identifier(std::move(identifier)) {}

void Logger::addDestination(std::shared_ptr<LogDestination> destination) {
    std::lock_guard lock(_mutex);
    const auto& id = destination->identifier();
    // Identifiers are unique within a logger: a second destination with the same one is ignored
    // and the first stays.
    const bool exists = std::any_of(_destinations.begin(), _destinations.end(),
                                    [&](const auto& d) { return d->identifier() == id; });
    if (!exists)
        _destinations.push_back(std::move(destination));
}

void Logger::removeDestination(const std::string& identifier) {
    std::lock_guard lock(_mutex);
    std::erase_if(_destinations, [&](const auto& d) { return d->identifier() == identifier; });
}

std::shared_ptr<LogDestination> Logger::destination(const std::string& identifier) const {
    std::lock_guard lock(_mutex);
    for (const auto& d : _destinations)
        if (d->identifier() == identifier)
            return d;
    return nullptr;
}

bool Logger::isEnabledFor(LogLevel level) const {
    std::lock_guard lock(_mutex);
    return std::any_of(_destinations.begin(), _destinations.end(),
                       [&](const auto& d) { return d->isEnabledFor(level); });
}

void Logger::log(LogLevel level, std::string_view function, std::string_view file, int line,
                 std::string message) const {
    // Targets are copied under the lock but written to after it is released, so a destination may
    // call back into this logger without deadlock. The shared pointers keep a target alive even if
    // it is removed meanwhile; it may then still get this record.
    std::vector<std::shared_ptr<LogDestination>> targets;
    {
        std::lock_guard lock(_mutex);
        for (const auto& d : _destinations)
            if (d->isEnabledFor(level))
                targets.push_back(d);
    }
    // Leaves before the time and the thread name are fetched.
    if (targets.empty())
        return;
    LogRecord record{level, _identifier,        function,    file,
                     line,  std::move(message), Date::now(), currentThreadName()};
    for (const auto& d : targets)
        d->write(record);
}

} // namespace quor

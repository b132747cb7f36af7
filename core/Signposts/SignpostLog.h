#pragma once

#include "core/Base/Logger.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quor {

// The identifier of one signpost interval. Pointer-derived identifiers (user-space addresses) and
// generated ones (high bit set) never meet; `exclusive` serves intervals that never overlap under
// their name, `null` marks an identifier that records nothing.
struct SignpostID {
    std::uint64_t rawValue = 0;

    static constexpr SignpostID null() { return {0}; }
    static constexpr SignpostID exclusive() { return {~std::uint64_t(0)}; }

    bool operator==(const SignpostID&) const = default;
};

// Where signposts go: named begin, event and end markers written as records of a Logger at one
// level (debug unless told otherwise), under a subsystem and a category. A log without a logger is
// disabled: every signpost on it costs one test and records nothing. Copies share the logger.
class SignpostLog {
public:
    // The disabled log.
    SignpostLog() = default;
    static SignpostLog disabled() { return SignpostLog(); }

    SignpostLog(std::string subsystem, std::string category, std::shared_ptr<Logger> logger,
                LogLevel level = LogLevel::debug);

    const std::string& subsystem() const { return _subsystem; }
    const std::string& category() const { return _category; }
    const std::shared_ptr<Logger>& logger() const { return _logger; }
    LogLevel level() const { return _level; }

    // True when a signpost on this log would be written somewhere.
    bool isEnabled() const { return _logger && _logger->isEnabledFor(_level); }

private:
    std::string _subsystem;
    std::string _category;
    std::shared_ptr<Logger> _logger;
    LogLevel _level = LogLevel::debug;
};

} // namespace quor

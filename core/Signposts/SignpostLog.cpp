/*
 * Builds a log by moving in its names and logger; a null logger gives a disabled log.
 */
#include "core/Signposts/SignpostLog.h"

namespace quor {

SignpostLog::SignpostLog(std::string subsystem, std::string category, std::shared_ptr<Logger> logger,
                         LogLevel level)
    : _subsystem(std::move(subsystem)), _category(std::move(category)), _logger(std::move(logger)),
      _level(level) {}

} // namespace quor

#pragma once

#include "core/Base/Logger.h"

#include <string>
#include <string_view>
#include <vector>

namespace quor {

// Writes one record that stands out in the log file: an empty line, a rule of "=", the title, a rule
// of "-", the content lines and a closing rule of "=", joined by line feeds. The text is only built
// when the logger writes records of `level`.
void prettyLog(Logger& logger, LogLevel level, std::string_view title,
               const std::vector<std::string>& content);

} // namespace quor

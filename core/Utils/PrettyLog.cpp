/*
 * Assembles a framed, multi-line message in one string and hands it to the logger as a single
 * record, so that other records cannot land between its lines.
 */
#include "core/Utils/PrettyLog.h"

namespace quor {

void prettyLog(Logger& logger, LogLevel level, std::string_view title,
               const std::vector<std::string>& content) {
    if (!logger.isEnabledFor(level))
        return;
    static constexpr std::string_view doubleRule = "=========================================";
    static constexpr std::string_view singleRule = "-----------------------------------------";
    std::string message;
    message += '\n';
    message += doubleRule;
    message += '\n';
    message += title;
    message += '\n';
    message += singleRule;
    // The line feed comes before each line, so empty content adds no blank line between the rules.
    for (const std::string& line : content) {
        message += '\n';
        message += line;
    }
    message += '\n';
    message += doubleRule;
    // The recorded place is this call, not the caller's.
    logger.log(level, "prettyLog(level:title:content:)", __FILE__, __LINE__, std::move(message));
}

} // namespace quor

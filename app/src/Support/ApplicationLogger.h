#pragma once

// The one levelled logger of the application, "BrontavelLogger", made on first use without any
// destination (it drops every message until start-up gives it the launch's log file). Every part of
// the application logs through it; tests add a memory destination to read what was logged.

#include "core/Base/Logger.h"

#include <memory>
#include <string_view>

namespace quor {

inline constexpr std::string_view applicationLoggerIdentifier = "BrontavelLogger";

const std::shared_ptr<Logger>& applicationLogger();

} // namespace quor

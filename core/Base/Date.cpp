/*
 * Reads the system clock into a Date and formats a Date as UTC text, both by way of Unix seconds.
 */
#include "core/Base/Date.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace quor {

Date Date::now() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Date::since1970(static_cast<double>(micros) / 1e6);
}

std::string Date::iso8601() const {
    const double unix = timeIntervalSince1970();
    double whole = std::floor(unix);
    // floor keeps the fraction non-negative before 1970: -0.25 is second -1 plus 750 ms. Rounding
    // can carry: 12.9996 gives 1000 ms, which becomes second 13 and 000.
    auto millis = static_cast<long long>(std::llround((unix - whole) * 1000.0));
    if (millis == 1000) {
        whole += 1;
        millis = 0;
    }
    const auto seconds = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
}

} // namespace quor

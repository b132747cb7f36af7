#pragma once

// The figure a benchmark is judged by, for the table `make bench` ends with. Each call prints one line
// to standard error and, when QUOR_BENCH_TARGETS names a file, appends the same line there:
//   quor-target|<program>|<figure>|<min>|<median>|<max>|<at most or at least>|<target>|<met>|<load>
// A figure of one measurement passes the same value as min, median and max. The median decides; "met"
// is "yes" or "NO", followed by ", at the edge" when the median lies within 5 % of the target, where
// another machine's run may well fall on the other side. The load is the machine's load average over
// 1, 5 and 15 minutes when the figure is reported: a figure measured on a busy machine says so. The
// figure's name tells it apart from the program's other figures (the library gives no benchmark name).

#include <benchmark/benchmark.h>

#include <errno.h> // program_invocation_short_name

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quor::bench {

enum class Goal { atMost, atLeast };

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;

    static Spread of(double value) { return {value, value, value}; }
    // The spread of several measurements (none gives zeros).
    static Spread of(std::vector<double> values) {
        if (values.empty())
            return {};
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        const double middle = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return {values.front(), middle, values.back()};
    }
};

inline bool targetMet(const Spread& figure, Goal goal, double target) {
    return goal == Goal::atMost ? figure.median <= target : figure.median >= target;
}

// Whether the median lies within 5 % of the target, on either side.
inline bool atTheEdge(const Spread& figure, double target) {
    return std::fabs(figure.median - target) <= 0.05 * std::fabs(target);
}

// "1.23 0.98 0.75": the load averages of /proc/loadavg, "unknown" where there is none.
inline std::string machineLoad() {
    double load[3] = {};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// Also sets the figure's median as a counter of the benchmark, so that the console shows it.
inline void reportTarget(benchmark::State& state, std::string_view figure, const Spread& spread, Goal goal,
                         double target) {
    const bool met = targetMet(spread, goal, target);
    state.counters[std::string(figure)] = spread.median;
    char line[512];
    std::snprintf(line, sizeof line, "quor-target|%s|%.*s|%.4g|%.4g|%.4g|%s|%.4g|%s%s|%s\n",
                  program_invocation_short_name, static_cast<int>(figure.size()), figure.data(), spread.min,
                  spread.median, spread.max, goal == Goal::atMost ? "at most" : "at least", target,
                  met ? "yes" : "NO", atTheEdge(spread, target) ? ", at the edge" : "",
                  machineLoad().c_str());
    std::fputs(line, stderr);
    if (const char* path = std::getenv("QUOR_BENCH_TARGETS"); path && *path) {
        if (std::FILE* file = std::fopen(path, "a")) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
}

} // namespace quor::bench

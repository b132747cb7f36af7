#pragma once

// A copy of ours measured against `cp -r` of the same source folder in one benchmark run. The two
// sides take turns at going first; before each, every dirty page is written out and the source is
// read whole, so both start from a source in memory; after each, its copy is removed and written out.
// Made with `bothEndInSync`, each side's time also covers writing its copy out (`sync`): the copy is
// then measured as a photographer's disk keeps it, and neither side leaves its writing to the other.

#include "core/bench/support/TimedPair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quor::bench {

// Runs a shell command of the benchmark's own making; a failure ends the benchmark.
inline void runCommand(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::abort();
}

inline double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Reads every file to its end.
inline void readWhole(const std::vector<std::filesystem::path>& files) {
    std::vector<char> buffer(1 << 20);
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            std::abort();
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

class CopyAgainstCp {
public:
    // `source` is copied by `cp -r` into `cpTarget`; `originals` are its distinct files.
    CopyAgainstCp(std::filesystem::path source, std::vector<std::filesystem::path> originals,
                  std::filesystem::path cpTarget, bool bothEndInSync = false)
        : _source(std::move(source)), _originals(std::move(originals)), _cpTarget(std::move(cpTarget)),
          _bothEndInSync(bothEndInSync) {}

    // Before a side starts its clock.
    void prepareSide() const {
        runCommand("sync");
        readWhole(_originals);
    }
    // The last timed step of a side: its copy written out, when both sides end so.
    void endSide() const {
        if (_bothEndInSync)
            runCommand("sync");
    }
    // After a side stopped its clock: its copy goes.
    void clearSide(const std::filesystem::path& target) const {
        runCommand("sync");
        std::filesystem::remove_all(target);
        runCommand("sync");
    }

    // The benchmark's iterations: `ours` prepares, times and clears its own side (with the two calls
    // above) and returns its seconds; a `failure` text set meanwhile ends the run with that error.
    // Counters: both medians ("cp_median_s", "<name>_median_s"), the ratio of the medians and the
    // median, least and greatest of the iterations' ratios. Answers the iterations' ratios.
    std::vector<double> run(benchmark::State& state, const std::string& name,
                            const std::function<double()>& ours, std::int64_t bytesPerIteration,
                            const std::string& failure = {}) const {
        std::vector<double> cpTimes;
        std::vector<double> ourTimes;
        std::vector<double> ratios;
        bool cpFirst = true;
        for (auto _ : state) {
            const auto [mine, cp] = timedPair(!cpFirst, ours, [this] { return cpSide(); });
            cpFirst = !cpFirst;
            if (!failure.empty()) {
                state.SkipWithError(failure.c_str());
                break;
            }
            state.SetIterationTime(mine);
            cpTimes.push_back(cp);
            ourTimes.push_back(mine);
            ratios.push_back(mine / cp);
        }
        if (ratios.empty())
            return ratios;
        state.counters["cp_median_s"] = median(cpTimes);
        state.counters[name + "_median_s"] = median(ourTimes);
        state.counters["ratio_of_medians"] = median(ourTimes) / median(cpTimes);
        state.counters["ratio_median"] = median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.SetBytesProcessed(static_cast<std::int64_t>(ratios.size()) * bytesPerIteration);
        return ratios;
    }

private:
    double cpSide() const {
        prepareSide();
        const auto start = std::chrono::steady_clock::now();
        runCommand("cp -r '" + _source.string() + "' '" + _cpTarget.string() + "'");
        endSide();
        const double time = secondsSince(start);
        clearSide(_cpTarget);
        return time;
    }

    std::filesystem::path _source;
    std::vector<std::filesystem::path> _originals;
    std::filesystem::path _cpTarget;
    bool _bothEndInSync = false;
};

} // namespace quor::bench

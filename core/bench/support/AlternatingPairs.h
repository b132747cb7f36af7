#pragma once

// Ours against a peer in pairs that take turns at going first, so that neither side is always the
// one that finds the caches warm; the pair's time for Google Benchmark's manual clock is ours.

#include "core/bench/support/TimedPair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace quor::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

struct PairTimes {
    std::vector<double> peer;
    std::vector<double> ours;
    std::vector<double> ratios; // ours / peer, pair by pair
};

// Each side answers its seconds, or a negative number when it failed, which ends the pairs and
// answers false; the pairs measured until then stay in `times`.
template <class Peer, class Ours>
bool runAlternatingPairs(benchmark::State& state, Peer&& peer, Ours&& ours, PairTimes& times) {
    bool peerFirst = true;
    for (auto _ : state) {
        const auto [ourSeconds, peerSeconds] = timedPair(!peerFirst, ours, peer);
        peerFirst = !peerFirst;
        if (peerSeconds < 0 || ourSeconds < 0)
            return false;
        state.SetIterationTime(ourSeconds);
        times.peer.push_back(peerSeconds);
        times.ours.push_back(ourSeconds);
        times.ratios.push_back(ourSeconds / peerSeconds);
    }
    return true;
}

} // namespace quor::bench

#pragma once

// One pair of a benchmark's alternating pairs: ours and the peer, the side that goes first taking
// turns from pair to pair, so that neither always finds the caches warm (or pays for what the other
// left to be written back).

#include <type_traits>
#include <utility>

namespace quor::bench {

// Runs `ours` then `peer` when `oursFirst`, else the peer first; answers {what ours answered, what the
// peer answered} (their seconds, or whatever each side measures).
template <class Ours, class Peer>
auto timedPair(bool oursFirst, Ours&& ours, Peer&& peer) {
    std::invoke_result_t<Ours&> ourAnswer{};
    std::invoke_result_t<Peer&> peerAnswer{};
    if (oursFirst) {
        ourAnswer = ours();
        peerAnswer = peer();
    } else {
        peerAnswer = peer();
        ourAnswer = ours();
    }
    return std::pair{ourAnswer, peerAnswer};
}

} // namespace quor::bench

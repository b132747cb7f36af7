#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

// The perceptual hashes of one image; each is absent until computed.
struct PradixHashes {
    // The hashing-provider options that select one hash: a bit set.
    static constexpr std::uint32_t averageHashOption = 1;
    static constexpr std::uint32_t differenceHashOption = 2;
    static constexpr std::uint32_t perceptualHashOption = 4;

    PradixHashes() = default;
    PradixHashes(std::optional<std::int64_t> aHash, std::optional<std::int64_t> dHash,
                 std::optional<std::int64_t> pHash)
        : _aHash(aHash), _dHash(dHash), _pHash(pHash) {}

    std::optional<std::int64_t> aHash() const { return _aHash; }
    std::optional<std::int64_t> dHash() const { return _dHash; }
    std::optional<std::int64_t> pHash() const { return _pHash; }

    bool isEmpty() const { return !_aHash && !_dHash && !_pHash; }

    // "aHash=12 - dHash=- - pHash=-3": each value in decimal, "-" when absent.
    std::string description() const;

    // The hash the options select; with several bits set the lowest one wins.
    std::optional<std::int64_t> hash(std::uint32_t providerOptions) const;

private:
    std::optional<std::int64_t> _aHash;
    std::optional<std::int64_t> _dHash;
    std::optional<std::int64_t> _pHash;
};

} // namespace quor

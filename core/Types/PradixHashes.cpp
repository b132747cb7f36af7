/*
 * Selects one stored hash by option bits and prints all three; nothing is computed here.
 */
#include "core/Types/PradixHashes.h"

namespace quor {

std::optional<std::int64_t> PradixHashes::hash(std::uint32_t providerOptions) const {
    if (providerOptions & averageHashOption)
        return _aHash;
    // Options 6 stop here even when this hash is absent: there is no fallback to the perceptual
    // one.
    if (providerOptions & differenceHashOption)
        return _dHash;
    if (providerOptions & perceptualHashOption)
        return _pHash;
    return std::nullopt;
}

std::string PradixHashes::description() const {
    auto text = [](const std::optional<std::int64_t>& value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    return "aHash=" + text(_aHash) + " - dHash=" + text(_dHash) + " - pHash=" + text(_pHash);
}

} // namespace quor

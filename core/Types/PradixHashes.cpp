#include "core/Types/PradixHashes.h"

namespace quor {

std::optional<std::int64_t> PradixHashes::hash(std::uint32_t providerOptions) const {
    if (providerOptions & averageHashOption)
        return _aHash;
    if (providerOptions & differenceHashOption)
        return _dHash;
    if (providerOptions & perceptualHashOption)
        return _pHash;
    return std::nullopt;
}

} // namespace quor

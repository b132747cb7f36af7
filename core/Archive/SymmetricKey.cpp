/*
 * Copies a key into the object once its length is checked, and overwrites the bytes at
 * destruction.
 */
#include "core/Archive/SymmetricKey.h"

#include "core/Archive/ArchiveErrors.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>

namespace quor {

SymmetricKey::SymmetricKey(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != byteCount)
        throw SealedBoxError(SealedBoxError::Code::incorrectKeySize,
                             fmt::format("A key must be {} bytes long, not {}", byteCount, bytes.size()));
    std::copy(bytes.begin(), bytes.end(), _bytes.begin());
}

SymmetricKey::~SymmetricKey() {
    // A plain memset on memory about to die may be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(_bytes.data(), _bytes.size());
}

} // namespace quor

#pragma once

// ChaCha20-Poly1305 (RFC 8439) in the combined layout: nonce (12 bytes) ‖ ciphertext (as long as
// the plaintext) ‖ tag (16 bytes). No associated data.

#include "core/Archive/SymmetricKey.h"
#include "core/Base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quor {

class ChaChaPoly {
public:
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;
    static constexpr std::size_t overhead = nonceSize + tagSize;

    // Seals with a fresh random nonce.
    static Bytes seal(std::span<const std::uint8_t> plaintext, const SymmetricKey& key);
    // Opens a combined box; throws SealedBoxError (incorrectParameterSize when shorter than 28 bytes,
    // authenticationFailure for a wrong key or altered data).
    static Bytes open(std::span<const std::uint8_t> combined, const SymmetricKey& key);
};

} // namespace quor

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quor {

// A 256-bit key for sealing. Keys always come from the caller (settings, a key store), never from
// the program's source. The bytes are wiped when the key is destroyed.
class SymmetricKey {
public:
    static constexpr std::size_t byteCount = 32;

    // Throws SealedBoxError (incorrectKeySize) unless `bytes` holds exactly 32 bytes.
    explicit SymmetricKey(std::span<const std::uint8_t> bytes);
    SymmetricKey(const SymmetricKey&) = default;
    SymmetricKey& operator=(const SymmetricKey&) = default;
    ~SymmetricKey();

    std::span<const std::uint8_t, byteCount> bytes() const { return _bytes; }

private:
    std::array<std::uint8_t, byteCount> _bytes{};
};

} // namespace quor

/*
 * Seals and opens byte buffers with OpenSSL's EVP interface, each in one call and wholly in
 * memory. Both directions share the same path: a context is set up for the key and nonce, the data
 * runs through it in chunks, and a final step completes the tag or checks it. Sealing reads the
 * tag after that final step, while opening must supply it before. Failures of the library and of
 * authentication surface as SealedBoxError with different codes.
 */
#include "core/Archive/ChaChaPoly.h"

#include "core/Archive/ArchiveErrors.h"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace quor {

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

[[noreturn]] void cryptoFailure(const char* step) {
    throw SealedBoxError(SealedBoxError::Code::underlyingCryptoError,
                         fmt::format("ChaCha20-Poly1305: {} failed", step));
}

// The order matters: the cipher is chosen first, then the nonce length, and only then are key and
// nonce loaded, since the length decides how many nonce bytes are read. The last call passes -1 to
// keep the direction set by the first. The cipher reads 32 key bytes.
CipherContext makeContext(const SymmetricKey& key, const std::uint8_t* nonce, bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        cryptoFailure("creating the cipher context");
    if (EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(ChaChaPoly::nonceSize),
                            nullptr) != 1 ||
        EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.bytes().data(), nonce, -1) != 1)
        cryptoFailure("setting up the cipher");
    return context;
}

// EVP works on int lengths: large inputs go through in chunks.
void update(EVP_CIPHER_CTX* context, const std::uint8_t* input, std::size_t size, std::uint8_t* output) {
    // 2^30 bytes fits an int, whose maximum is 2^31 - 1. An input of 2.5 GiB takes three calls of
    // 1, 1 and 0.5 GiB; an empty one takes none.
    constexpr std::size_t chunk = std::size_t{1} << 30;
    while (size > 0) {
        const std::size_t n = std::min(size, chunk);
        int written = 0;
        if (EVP_CipherUpdate(context, output, &written, input, static_cast<int>(n)) != 1 ||
            static_cast<std::size_t>(written) != n)
            cryptoFailure("processing the data");
        input += n;
        output += n;
        size -= n;
    }
}

} // namespace

Bytes ChaChaPoly::seal(std::span<const std::uint8_t> plaintext, const SymmetricKey& key) {
    // Sized once for all three parts. A plaintext of 100 bytes gives 128: nonce at 0 to 11,
    // ciphertext at 12 to 111, tag at 112 to 127.
    Bytes combined(nonceSize + plaintext.size() + tagSize);
    if (RAND_bytes(combined.data(), static_cast<int>(nonceSize)) != 1)
        cryptoFailure("drawing a nonce");
    const CipherContext context = makeContext(key, combined.data(), true);
    update(context.get(), plaintext.data(), plaintext.size(), combined.data() + nonceSize);
    int written = 0;
    // Produces no further bytes for this cipher, but it completes the tag, which can be read only
    // afterwards.
    if (EVP_CipherFinal_ex(context.get(), combined.data() + nonceSize + plaintext.size(), &written) != 1)
        cryptoFailure("finishing the seal");
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tagSize),
                            combined.data() + nonceSize + plaintext.size()) != 1)
        cryptoFailure("reading the tag");
    return combined;
}

Bytes ChaChaPoly::open(std::span<const std::uint8_t> combined, const SymmetricKey& key) {
    // Without this check the subtraction below would wrap around. Exactly 28 bytes is valid and
    // opens to an empty plaintext.
    if (combined.size() < overhead)
        throw SealedBoxError(SealedBoxError::Code::incorrectParameterSize,
                             fmt::format("A sealed box is at least {} bytes long, this one has {}", overhead,
                                         combined.size()));
    const std::size_t size = combined.size() - overhead;
    const std::uint8_t* ciphertext = combined.data() + nonceSize;
    // The tag is copied because OpenSSL takes it through a non-const pointer.
    std::uint8_t tag[tagSize];
    std::copy_n(ciphertext + size, tagSize, tag);

    const CipherContext context = makeContext(key, combined.data(), false);
    Bytes plaintext(size);
    update(context.get(), ciphertext, size, plaintext.data());
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tagSize), tag) != 1)
        cryptoFailure("setting the tag");
    int written = 0;
    // The tag is compared here, so the bytes decrypted so far are unverified until this call
    // succeeds. On a mismatch they are wiped before the exception leaves, and the caller never
    // sees them.
    if (EVP_CipherFinal_ex(context.get(), plaintext.data() + size, &written) != 1) {
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        throw SealedBoxError(SealedBoxError::Code::authenticationFailure,
                             "The sealed data could not be authenticated (wrong key or altered data)");
    }
    return plaintext;
}

} // namespace quor

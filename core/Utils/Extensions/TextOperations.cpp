#include "core/Utils/Extensions/TextOperations.h"

#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/Base/Error.h"

#include <array>
#include <cstring>
#include <memory>

#include <pthread.h>

namespace quor {

bool hasPrefix(std::string_view text, std::string_view prefix) {
    if (prefix.empty())
        return true;
    const auto end = offsetAfterCharacters(text, characterCount(prefix));
    return end && canonicallyEquivalent(text.substr(0, *end), prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    if (suffix.empty())
        return true;
    const auto start = offsetOfLastCharacters(text, characterCount(suffix));
    return start && canonicallyEquivalent(text.substr(*start), suffix);
}

std::string removingPrefix(std::string_view text, std::string_view prefix) {
    if (prefix.empty())
        return std::string(text);
    const auto end = offsetAfterCharacters(text, characterCount(prefix));
    if (end && canonicallyEquivalent(text.substr(0, *end), prefix))
        return std::string(text.substr(*end));
    return std::string(text);
}

std::string removingSuffix(std::string_view text, std::string_view suffix) {
    if (suffix.empty())
        return std::string(text);
    const auto start = offsetOfLastCharacters(text, characterCount(suffix));
    if (start && canonicallyEquivalent(text.substr(*start), suffix))
        return std::string(text.substr(0, *start));
    return std::string(text);
}

std::string trimmingTrailingWhitespace(std::string_view text) {
    while (!text.empty()) {
        const auto start = offsetOfLastCharacters(text, 1);
        if (!start)
            break;
        int32_t i = static_cast<int32_t>(*start);
        UChar32 c = 0;
        U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))
            break;
        text = text.substr(0, *start);
    }
    return std::string(text);
}

std::string appendingToFileName(std::string_view text, std::string_view suffix) {
    std::string result = deletingPathExtension(text);
    result += suffix;
    result += '.';
    result += pathExtension(text);
    return result;
}

namespace {

// Compiled once; each use makes its own matcher, which is what ICU allows across threads.
const icu::RegexPattern* specialCharactersPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(".*[^A-Za-z0-9\\s()-\\/].*"),
                                       UREGEX_CASE_INSENSITIVE, parseError, status));
        if (U_FAILURE(status))
            compiled.reset();
        return compiled;
    }();
    return pattern.get();
}

} // namespace

bool hasSpecialCharacters(std::string_view text) {
    const icu::RegexPattern* pattern = specialCharactersPattern();
    if (!pattern)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    if (U_FAILURE(status))
        return false;
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

std::string uuidString(const unsigned char (&bytes)[16]) {
    // Written in place: every identity a writer's generator hands out is formatted here.
    std::string result(36, '-');
    writeUUIDText(bytes, result.data());
    return result;
}

namespace {

// The two upper-case hexadecimal digits of every byte value, side by side.
constexpr std::array<char, 512> kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t value = 0; value < 256; ++value) {
        pairs[2 * value] = digits[value >> 4];
        pairs[2 * value + 1] = digits[value & 0x0F];
    }
    return pairs;
}();

} // namespace

void writeUUIDText(const unsigned char (&bytes)[16], char* text) noexcept {
    // Each byte's two digits copied at once, the dashes at their fixed places: no test per byte.
    constexpr std::size_t places[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    for (std::size_t i = 0; i < 16; ++i)
        std::memcpy(text + places[i], kHexPairs.data() + 2 * bytes[i], 2);
    text[8] = text[13] = text[18] = text[23] = '-';
}

std::string deterministicUUIDString(std::string_view a, std::string_view b) {
    std::string input = "io.quor";
    input += a;
    input += b;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 16)
        throw Error("SHA-256 is not available");
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = digest[i];
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return uuidString(bytes);
}

std::string md5Hex(std::string_view text) {
    // The algorithm is fetched once and each thread keeps its context: EVP_Digest with EVP_md5()
    // looks the algorithm up and allocates a context on every call, which cost writers that hash a
    // short text per row more than the hashing itself.
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                       &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md5 || !context || EVP_DigestInit_ex2(context.get(), md5, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    // Filled in place: appending digit by digit checked the capacity 32 times per digest.
    std::string result(2 * std::size_t{length}, '0');
    for (unsigned int index = 0; index < length; ++index) {
        result[2 * index] = hex[digest[index] >> 4];
        result[2 * index + 1] = hex[digest[index] & 0xF];
    }
    return result;
}

namespace {

// Random bytes for UUIDs, drawn from the generator in batches: a call per UUID cost writers a tenth
// of their time, since every row they insert gets one. Each thread has its own batch; a forked child
// starts with an empty one, so that it never repeats the UUIDs its parent hands out next.
struct RandomBatch {
    static constexpr std::size_t kSize = 1024;
    unsigned char bytes[kSize];
    std::size_t used = kSize;
};

thread_local RandomBatch randomBatch;

void takeRandomBytes(unsigned char (&bytes)[16]) {
    static const int forkHandler =
        ::pthread_atfork(nullptr, nullptr, [] { randomBatch.used = RandomBatch::kSize; });
    (void)forkHandler;
    auto& batch = randomBatch;
    if (batch.used + sizeof bytes > RandomBatch::kSize) {
        if (RAND_bytes(batch.bytes, static_cast<int>(RandomBatch::kSize)) != 1)
            throw Error("no random bytes for a UUID");
        batch.used = 0;
    }
    std::memcpy(bytes, batch.bytes + batch.used, sizeof bytes);
    // Bytes once handed out are not kept.
    std::memset(batch.bytes + batch.used, 0, sizeof bytes);
    batch.used += sizeof bytes;
}

} // namespace

void randomUUIDBytes(unsigned char (&bytes)[16]) {
    takeRandomBytes(bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
}

std::string randomUUIDString() {
    unsigned char bytes[16];
    randomUUIDBytes(bytes);
    return uuidString(bytes);
}

} // namespace quor

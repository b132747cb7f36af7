#include "core/Streams/UTF8Validation.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUOR_UTF8_SSSE3 1
#endif

namespace quor {

bool isValidUTF8Scalar(const std::uint8_t* bytes, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        // Plain ASCII, eight bytes at a time.
        while (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= length)
            break;
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint8_t low = 0x80, high = 0xBF; // allowed range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0; // overlong below
            else if (lead == 0xED)
                high = 0x9F; // surrogates above
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90; // overlong below
            else if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF above
        } else {
            return false;
        }
        if (length - i <= extra)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

#ifdef QUOR_UTF8_SSSE3

namespace {

// Sixteen bytes at a time, by the lookup method of Keiser and Lemire ("Validating UTF-8 in less than
// one instruction per byte", 2021): every error shows in the high nibble of the previous byte, its low
// nibble and the high nibble of the current byte, so three table lookups and an AND find the errors
// of two-byte windows; a separate test checks that continuation bytes come exactly where a three- or
// four-byte sequence needs them.
constexpr std::uint8_t tooShort =
    1 << 0; // a lead byte or ASCII followed by a lead byte or ASCII where a continuation is due
constexpr std::uint8_t tooLong = 1 << 1;      // ASCII followed by a continuation
constexpr std::uint8_t overlong3 = 1 << 2;    // 11100000 100_____
constexpr std::uint8_t tooLarge = 1 << 3;     // above U+10FFFF: 11110100 1001____ and higher
constexpr std::uint8_t surrogate = 1 << 4;    // 11101101 101_____
constexpr std::uint8_t overlong2 = 1 << 5;    // 1100000_ 10______
constexpr std::uint8_t tooLarge1000 = 1 << 6; // 11110101 1000____ and higher
constexpr std::uint8_t overlong4 = 1 << 6;    // 11110000 1000____
constexpr std::uint8_t twoContinuations = 1 << 7;
constexpr std::uint8_t carry = tooShort | tooLong | twoContinuations;

// The three lookup tables, indexed by a nibble: the high nibble of the previous byte, its low nibble,
// and the high nibble of the current byte. The 32-byte check uses each table in both halves.
alignas(16) constexpr std::uint8_t byte1HighBits[16] = {tooLong,
                                                        tooLong,
                                                        tooLong,
                                                        tooLong,
                                                        tooLong,
                                                        tooLong,
                                                        tooLong,
                                                        tooLong,
                                                        twoContinuations,
                                                        twoContinuations,
                                                        twoContinuations,
                                                        twoContinuations,
                                                        tooShort | overlong2,
                                                        tooShort,
                                                        tooShort | overlong3 | surrogate,
                                                        tooShort | tooLarge | tooLarge1000 | overlong4};
alignas(16) constexpr std::uint8_t byte1LowBits[16] = {carry | overlong3 | overlong2 | overlong4,
                                                       carry | overlong2,
                                                       carry,
                                                       carry,
                                                       carry | tooLarge,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000 | surrogate,
                                                       carry | tooLarge | tooLarge1000,
                                                       carry | tooLarge | tooLarge1000};
alignas(16) constexpr std::uint8_t byte2HighBits[16] = {
    tooShort,
    tooShort,
    tooShort,
    tooShort,
    tooShort,
    tooShort,
    tooShort,
    tooShort,
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
    tooShort,
    tooShort,
    tooShort,
    tooShort};
// Subtracted with saturation from the last bytes of a block: non-zero where a lead byte needs more
// bytes than the block has left.
alignas(16) constexpr std::uint8_t lastLeadBytes[16] = {0xFF, 0xFF,     0xFF,     0xFF,    0xFF, 0xFF,
                                                        0xFF, 0xFF,     0xFF,     0xFF,    0xFF, 0xFF,
                                                        0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

#define QUOR_B(x) static_cast<char>(x)

struct State {
    __m128i error;
    __m128i previousInput;
    __m128i previousIncomplete;
};

__attribute__((target("ssse3"))) inline __m128i load16(const std::uint8_t (&table)[16]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

__attribute__((target("ssse3"))) inline __m128i highNibbles(__m128i value) {
    return _mm_and_si128(_mm_srli_epi16(value, 4), _mm_set1_epi8(0x0F));
}

__attribute__((target("ssse3"))) inline void checkBlock(State& state, __m128i input) {
    // No shortcut for blocks of plain ASCII: in text where accented letters are common it is taken
    // at random, and its mispredictions cost more than the checks it skips.
    const __m128i byte1HighTable = load16(byte1HighBits);
    const __m128i byte1LowTable = load16(byte1LowBits);
    const __m128i byte2HighTable = load16(byte2HighBits);

    const __m128i previous1 = _mm_alignr_epi8(input, state.previousInput, 15);
    const __m128i special = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(byte1HighTable, highNibbles(previous1)),
                      _mm_shuffle_epi8(byte1LowTable, _mm_and_si128(previous1, _mm_set1_epi8(0x0F)))),
        _mm_shuffle_epi8(byte2HighTable, highNibbles(input)));

    // Where a third or fourth byte of a sequence is due (two bytes after 111_____, three after
    // 1111____), the only error found above must be "two continuations", and it must be there.
    const __m128i previous2 = _mm_alignr_epi8(input, state.previousInput, 14);
    const __m128i previous3 = _mm_alignr_epi8(input, state.previousInput, 13);
    const __m128i isThirdByte = _mm_subs_epu8(previous2, _mm_set1_epi8(QUOR_B(0xE0 - 0x80)));
    const __m128i isFourthByte = _mm_subs_epu8(previous3, _mm_set1_epi8(QUOR_B(0xF0 - 0x80)));
    const __m128i mustBeContinuation =
        _mm_and_si128(_mm_or_si128(isThirdByte, isFourthByte), _mm_set1_epi8(QUOR_B(0x80)));
    state.error = _mm_or_si128(state.error, _mm_xor_si128(mustBeContinuation, special));

    // The block ends inside a sequence when one of its last three bytes is a lead byte that needs
    // more bytes than are left.
    const __m128i lastLeads = load16(lastLeadBytes);
    state.previousIncomplete = _mm_subs_epu8(input, lastLeads);
    state.previousInput = input;
}

__attribute__((target("ssse3"))) bool isValidUTF8SSSE3(const std::uint8_t* bytes, std::size_t length) {
    State state{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16)
        checkBlock(state, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
    if (i < length) {
        // The rest (length is at least 16): the last sixteen bytes, moved down so that the rest comes
        // first, then ASCII zeros, so a sequence cut short at the end shows as too short. Copying the
        // rest through memory instead would stall the load behind the stores.
        static constexpr std::uint8_t moveDown[32] = {
            0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
            0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
        const std::size_t rest = length - i;
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + length - 16));
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(moveDown + 16 - rest));
        checkBlock(state, _mm_shuffle_epi8(last, mask));
    }
    const __m128i error = _mm_or_si128(state.error, state.previousIncomplete);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

// The same check thirty-two bytes at a time. The tables repeat in both halves, since a byte
// shuffle looks up within each half; the bytes before each position come from the half below,
// across the middle of the register.
__attribute__((target("avx2"))) inline __m256i load16Twice(const std::uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

__attribute__((target("avx2"))) inline __m256i highNibbles256(__m256i value) {
    return _mm256_and_si256(_mm256_srli_epi16(value, 4), _mm256_set1_epi8(0x0F));
}

// The bytes of `input` moved up by N positions, the last N of `previous` coming in below.
template <int N>
__attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

// The errors of a block, each at the byte where it shows, given the block before it (a sequence cut
// short at the end of the block is not one of them: see incomplete256).
__attribute__((target("avx2"))) inline __m256i errors256(__m256i input, __m256i previousInput) {
    const __m256i byte1HighTable = load16Twice(byte1HighBits);
    const __m256i byte1LowTable = load16Twice(byte1LowBits);
    const __m256i byte2HighTable = load16Twice(byte2HighBits);

    const __m256i previous1 = before<1>(input, previousInput);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(byte1HighTable, highNibbles256(previous1)),
            _mm256_shuffle_epi8(byte1LowTable, _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(byte2HighTable, highNibbles256(input)));

    const __m256i isThirdByte =
        _mm256_subs_epu8(before<2>(input, previousInput), _mm256_set1_epi8(QUOR_B(0xE0 - 0x80)));
    const __m256i isFourthByte =
        _mm256_subs_epu8(before<3>(input, previousInput), _mm256_set1_epi8(QUOR_B(0xF0 - 0x80)));
    const __m256i mustBeContinuation =
        _mm256_and_si256(_mm256_or_si256(isThirdByte, isFourthByte), _mm256_set1_epi8(QUOR_B(0x80)));
    return _mm256_xor_si256(mustBeContinuation, special);
}

// Non-zero when the block ends inside a sequence.
__attribute__((target("avx2"))) inline __m256i incomplete256(__m256i input) {
    // Only the last three bytes of the block can end inside a sequence: its lower half never does.
    const __m256i lastLeads = _mm256_inserti128_si256(
        _mm256_set1_epi8(QUOR_B(0xFF)), _mm_load_si128(reinterpret_cast<const __m128i*>(lastLeadBytes)), 1);
    return _mm256_subs_epu8(input, lastLeads);
}

__attribute__((target("avx2"))) bool isValidUTF8AVX2(const std::uint8_t* bytes, std::size_t length) {
    __m256i error = _mm256_setzero_si256();
    __m256i previous = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        error = _mm256_or_si256(error, errors256(input, previous));
        previous = input;
    }
    if (i < length) {
        // The rest, followed by ASCII zeros so that a sequence cut short at the end shows as too
        // short. This runs once per call, and calls are long, so the copy costs little.
        alignas(32) std::uint8_t rest[32] = {};
        std::memcpy(rest, bytes + i, length - i);
        const __m256i input = _mm256_load_si256(reinterpret_cast<const __m256i*>(rest));
        error = _mm256_or_si256(error, errors256(input, previous));
        previous = input;
    }
    error = _mm256_or_si256(error, incomplete256(previous));
    return _mm256_testz_si256(error, error) != 0;
}

// Sixty-four bytes at a time: the errors of both halves, and one bit per byte equal to `byte`.
// The first four positions are written whether or not they exist, so that there is no branch per
// line, and the count moves on by the real number.
__attribute__((target("avx2,popcnt,bmi"))) std::size_t
scanAVX2(std::uint8_t* previousBytes, const std::uint8_t* data, std::size_t from, std::size_t to,
         std::uint8_t byte, std::size_t* found, std::size_t& count, std::size_t limit,
         std::size_t& firstError, std::size_t& lastError) {
    const __m256i needle = _mm256_set1_epi8(static_cast<char>(byte));
    __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previousBytes));
    std::size_t i = from;
    for (; i + 64 <= to && count < limit; i += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        const __m256i lowErrors = errors256(low, previous);
        const __m256i highErrors = errors256(high, low);
        previous = high;
        const __m256i errors = _mm256_or_si256(lowErrors, highErrors);
        if (!_mm256_testz_si256(errors, errors)) {
            const std::uint64_t clean =
                static_cast<std::uint32_t>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(lowErrors, _mm256_setzero_si256()))) |
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(highErrors, _mm256_setzero_si256()))))
                    << 32;
            if (firstError == SIZE_MAX)
                firstError = i + _tzcnt_u64(~clean);
            lastError = i + 63 - static_cast<std::size_t>(__builtin_clzll(~clean));
        }
        std::uint64_t mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, needle))) |
            static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, needle))))
                << 32;
        const auto n = static_cast<std::size_t>(_mm_popcnt_u64(mask));
        std::size_t* out = found + count;
        for (std::size_t k = 0; k < 4; ++k) {
            out[k] = i + _tzcnt_u64(mask);
            mask = _blsr_u64(mask);
        }
        for (std::size_t k = 4; k < n; ++k) {
            out[k] = i + _tzcnt_u64(mask);
            mask = _blsr_u64(mask);
        }
        count += n;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(previousBytes), previous);
    return i;
}

#undef QUOR_B

bool detectSSSE3() {
    __builtin_cpu_init(); // this may run before the compiler's own start-up code has looked at the processor
    return __builtin_cpu_supports("ssse3");
}

const bool hasSSSE3 = detectSSSE3();

bool detectAVX2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi");
}

const bool hasAVX2 = detectAVX2();

} // namespace

bool isValidUTF8(const std::uint8_t* bytes, std::size_t length) {
    if (length >= 64 && hasAVX2)
        return isValidUTF8AVX2(bytes, length);
    if (length < 16 || !hasSSSE3)
        return isValidUTF8Scalar(bytes, length);
    return isValidUTF8SSSE3(bytes, length);
}

bool UTF8ByteScanner::isAvailable() {
    return hasAVX2;
}

std::size_t UTF8ByteScanner::scan(const std::uint8_t* data, std::size_t from, std::size_t to,
                                  std::uint8_t byte, std::size_t* found, std::size_t& count,
                                  std::size_t limit, std::size_t& firstError, std::size_t& lastError) {
    return scanAVX2(_previous, data, from, to, byte, found, count, limit, firstError, lastError);
}

#else

bool isValidUTF8(const std::uint8_t* bytes, std::size_t length) {
    return isValidUTF8Scalar(bytes, length);
}

bool UTF8ByteScanner::isAvailable() {
    return false;
}

std::size_t UTF8ByteScanner::scan(const std::uint8_t*, std::size_t from, std::size_t, std::uint8_t,
                                  std::size_t*, std::size_t&, std::size_t, std::size_t&, std::size_t&) {
    return from;
}

#endif

} // namespace quor

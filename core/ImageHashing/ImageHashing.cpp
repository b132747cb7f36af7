/*
 * Reduces images to 64 yes-or-no comparisons of grey values or DCT coefficients and packs them
 * into an integer. Files are read and pixel images PNG-encoded so that both reach the facility as
 * encoded bytes, which it decodes, resizes and turns to grey again. The own DCT hash skips that
 * detour and works on the pixels directly. Both perceptual hashes share dct() but differ in the
 * threshold: the facility compares with a median, the own hash with a mean, so their values are
 * not interchangeable. Failures travel up as empty optionals, except in the own hash, which
 * reports them as dctFailure.
 */
#include "core/ImageHashing/ImageHashing.h"

#include "core/Imaging/ImagingLibraries.h"

#include <vips/vips.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace quor {

namespace {

// Side of the square matrices and stride of their rows; the arrays of 1024 elements are N · N, so
// the two change together.
constexpr int N = 32;
constexpr double pi = 3.14159265358979323846;

// C[u][i] = cos((2i + 1) · u · π / 64), row by row.
std::array<double, 1024> cosineMatrix() {
    std::array<double, 1024> c{};
    for (int u = 0; u < N; ++u)
        for (int i = 0; i < N; ++i)
            c[u * N + i] = std::cos((2 * i + 1) * 0.015625 * u * pi);
    return c;
}

// Row-major a (m × k) · b (k × n), or a · bᵀ when b is stored n × k.
void multiply(const double* a, const double* b, double* out, bool transposeB) {
    // An output cell is written while later cells still need the inputs, so out must not overlap a
    // or b.
    for (int row = 0; row < N; ++row) {
        for (int column = 0; column < N; ++column) {
            double sum = 0;
            for (int k = 0; k < N; ++k)
                sum += a[row * N + k] * (transposeB ? b[column * N + k] : b[k * N + column]);
            out[row * N + column] = sum;
        }
    }
}

// The unscaled 32-point DCT-II in single precision: y[k] = Σ x[n] cos(π k (2n + 1) / 64).
void dct1D(const float* in, float* out) {
    // Built once, on the first call, under the thread-safe initialization of local statics. The
    // cosines are computed in double precision and rounded to float only when stored.
    static const auto table = [] {
        std::array<float, 1024> t{};
        for (int k = 0; k < N; ++k)
            for (int n = 0; n < N; ++n)
                t[k * N + n] = static_cast<float>(std::cos(pi * k * (2 * n + 1) / 64.0));
        return t;
    }();
    for (int k = 0; k < N; ++k) {
        float sum = 0;
        for (int n = 0; n < N; ++n)
            sum += in[n] * table[k * N + n];
        out[k] = sum;
    }
}

// Grey values of a decoded, resized and flattened image from encoded bytes, or nothing.
std::optional<std::vector<double>> facilityGray(const Bytes& bytes, int width, int height) {
    imaging::initializeImagingLibraries();
    auto image = RGBAImage::decode(bytes);
    if (!image)
        return std::nullopt;
    auto small = image->resized(width, height);
    if (!small)
        return std::nullopt;
    return small->grayValues();
}

// Keeps the bit pattern, so a hash with bit 63 set comes out negative. Compare such values by
// distance(), not by size.
std::int64_t bitsToHash(std::uint64_t bits) {
    return static_cast<std::int64_t>(bits);
}

} // namespace

// MARK: facility

std::optional<std::int64_t> PerceptualHashFacility::hash(const Bytes& encodedImage, std::uint16_t kind) {
    // Takes exactly one kind: a combination such as 3 matches no case and gives nothing.
    switch (kind) {
    case 1: { // average hash: 8 × 8 grey, bit set above the mean
        const auto gray = facilityGray(encodedImage, 8, 8);
        if (!gray)
            return std::nullopt;
        double mean = 0;
        for (double value : *gray)
            mean += value;
        mean /= 64;
        std::uint64_t bits = 0;
        // Bit i belongs to grey value i. The comparison is strict, so a value equal to the mean
        // leaves its bit clear.
        for (int i = 0; i < 64; ++i)
            if ((*gray)[static_cast<std::size_t>(i)] > mean)
                bits |= std::uint64_t{1} << i;
        return bitsToHash(bits);
    }
    case 2: { // difference hash: 9 × 8 grey, bit set where a pixel is brighter than its right neighbour
        const auto gray = facilityGray(encodedImage, 9, 8);
        if (!gray)
            return std::nullopt;
        std::uint64_t bits = 0;
        // Nine columns give eight neighbour pairs per row, hence 64 bits. The grey values step by
        // 9 per row and the bits by 8: row 2, column 3 compares values 21 and 22 and sets bit 19.
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if ((*gray)[static_cast<std::size_t>(row * 9 + column)] >
                    (*gray)[static_cast<std::size_t>(row * 9 + column + 1)])
                    bits |= std::uint64_t{1} << (row * 8 + column);
        return bitsToHash(bits);
    }
    case 4: { // perceptual hash: low frequencies of the 32 × 32 DCT against their median
        const auto gray = facilityGray(encodedImage, N, N);
        // The copy below fills an array of fixed size, so any other number of grey values has to
        // be turned away first.
        if (!gray || gray->size() != 1024)
            return std::nullopt;
        std::array<double, 1024> input{};
        std::copy(gray->begin(), gray->end(), input.begin());
        const auto f = ImageHashing::dct(input, TypeDCT::CBLAST);
        std::array<double, 64> block{};
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v)
                block[static_cast<std::size_t>(u * 8 + v)] = f[static_cast<std::size_t>(u * N + v)];
        // The median is taken over 63 coefficients without block[0], which follows the overall
        // brightness and would say nothing about structure. They are copied because nth_element
        // reorders its range, while the bit positions below depend on the order in block.
        std::array<double, 63> ac{};
        std::copy(block.begin() + 1, block.end(), ac.begin());
        // Index 31 is the middle of 63 values, with 31 on either side; when all of them differ,
        // exactly 31 bits end up set.
        std::nth_element(ac.begin(), ac.begin() + 31, ac.end());
        const double median = ac[31];
        std::uint64_t bits = 0;
        for (int i = 1; i < 64; ++i)
            if (block[static_cast<std::size_t>(i)] > median)
                bits |= std::uint64_t{1} << i;
        return bitsToHash(bits);
    }
    default:
        return std::nullopt;
    }
}

// The XOR keeps a one where the two differ: 5 (101) and 3 (011) give 110, a distance of 2. The
// cast is needed because popcount takes unsigned types only.
int PerceptualHashFacility::distance(std::int64_t a, std::int64_t b) {
    return std::popcount(static_cast<std::uint64_t>(a ^ b));
}

// MARK: ImageHashing

ImageHashing& ImageHashing::shared() {
    static ImageHashing instance;
    return instance;
}

std::optional<std::int64_t> ImageHashing::hash(const Bytes& data, ImageHashKind kind) const {
    return PerceptualHashFacility::hash(data, static_cast<std::uint16_t>(kind));
}

std::optional<std::int64_t> ImageHashing::hash(const std::filesystem::path& fileAt,
                                               ImageHashKind kind) const {
    std::ifstream file(fileAt, std::ios::binary);
    if (!file)
        return std::nullopt;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return hash(bytes, kind);
}

std::optional<std::int64_t> ImageHashing::hash(const RGBAImage& image, ImageHashKind kind) const {
    const auto png = image.encodedPNG();
    if (!png)
        return std::nullopt;
    return hash(*png, kind);
}

std::optional<PradixHashes> ImageHashing::hashes(const RGBAImage& image) const {
    const auto png = image.encodedPNG();
    if (!png)
        return std::nullopt;
    // One PNG serves the three hashes. A hash that fails is left empty inside the result rather
    // than making the whole result empty.
    return PradixHashes(hash(*png, ImageHashKind::aHash), hash(*png, ImageHashKind::dHash),
                        hash(*png, ImageHashKind::pHash));
}

std::optional<PradixHashes> ImageHashing::hashes(const RGBAImage& image, std::uint16_t kinds) const {
    // Shrinking first keeps the encoding and decoding down to 1024 pixels. The facility then
    // resizes this copy once more, so the hashes can differ from those of the overload above,
    // which starts from the full image.
    const auto small = image.resized(hashSide, hashSide);
    if (!small)
        return std::nullopt;
    const auto png = small->encodedPNG();
    if (!png)
        return std::nullopt;
    // Kinds that are not requested stay empty: kinds = 5 fills a and p and leaves d without a
    // value.
    std::optional<std::int64_t> a, d, p;
    if (kinds & static_cast<std::uint16_t>(ImageHashKind::aHash))
        a = hash(*png, ImageHashKind::aHash);
    if (kinds & static_cast<std::uint16_t>(ImageHashKind::dHash))
        d = hash(*png, ImageHashKind::dHash);
    if (kinds & static_cast<std::uint16_t>(ImageHashKind::pHash)) {
        // Gets the original image, since dctHash does its own shrinking. The comparison with
        // dctFailure is unambiguous because a computed hash never has all bits set.
        const std::uint64_t own = dctHash(image, TypeDCT::CBLAST);
        p = own == dctFailure ? hash(*png, ImageHashKind::pHash)
                              : std::optional<std::int64_t>(static_cast<std::int64_t>(own));
    }
    return PradixHashes(a, d, p);
}

std::array<double, 1024> ImageHashing::dct(const std::array<double, 1024>& gray, TypeDCT type) {
    std::array<double, 1024> f{};
    double rootHalf = 0.7071067811865475;
    switch (type) {
    case TypeDCT::CBLAST: {
        const auto c = cosineMatrix();
        std::array<double, 1024> t{};
        // Multiplying by C from the left transforms the columns, multiplying by Cᵀ from the right
        // the rows. In f[u * N + v], u is therefore the vertical frequency and v the horizontal
        // one, a layout the other two implementations keep.
        multiply(c.data(), gray.data(), t.data(), false);
        multiply(t.data(), c.data(), f.data(), true);
        break;
    }
    case TypeDCT::mat_vDST: {
        const auto c = cosineMatrix();
        std::array<double, 1024> transposed{};
        for (int u = 0; u < N; ++u)
            for (int i = 0; i < N; ++i)
                transposed[i * N + u] = c[u * N + i];
        std::array<double, 1024> t{};
        multiply(c.data(), gray.data(), t.data(), false);
        multiply(t.data(), transposed.data(), f.data(), false);
        break;
    }
    case TypeDCT::trans1D_vDST: {
        // Rows first, then the columns of the row results, in single precision.
        std::array<float, 1024> x{}, rows{}, out{};
        for (std::size_t i = 0; i < 1024; ++i)
            x[i] = static_cast<float>(gray[i]);
        for (int i = 0; i < N; ++i)
            dct1D(&x[static_cast<std::size_t>(i * N)], &rows[static_cast<std::size_t>(i * N)]);
        std::array<float, 32> column{}, transformed{};
        // dct1D reads consecutive values, so each column is gathered into a buffer first and its
        // result scattered back into column v.
        for (int v = 0; v < N; ++v) {
            for (int i = 0; i < N; ++i)
                column[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i * N + v)];
            dct1D(column.data(), transformed.data());
            for (int u = 0; u < N; ++u)
                out[static_cast<std::size_t>(u * N + v)] = transformed[static_cast<std::size_t>(u)];
        }
        for (std::size_t i = 0; i < 1024; ++i)
            f[i] = out[i];
        // Single-precision rounding can move a coefficient slightly, so a bit may differ from the
        // other implementations where a coefficient lies very close to the mean.
        rootHalf = static_cast<double>(0.70710677f);
        break;
    }
    }
    // The first row and the first column each take a factor √½, so f[0] takes both, that is ½. A
    // uniform grey value of 1 gives f[0] = 1024 · ½ · 0.125 = 64.
    for (int u = 0; u < N; ++u) {
        for (int v = 0; v < N; ++v) {
            double& value = f[static_cast<std::size_t>(u * N + v)];
            if (u == 0)
                value *= rootHalf;
            if (v == 0)
                value *= rootHalf;
            value *= 0.125;
        }
    }
    return f;
}

std::uint64_t ImageHashing::dctHash(const RGBAImage& image, TypeDCT type) const {
    const auto small = image.resized(hashSide, hashSide);
    if (!small)
        return dctFailure;
    const auto gray = small->grayValues();
    if (gray.size() != 1024)
        return dctFailure;
    std::array<double, 1024> input{};
    std::copy(gray.begin(), gray.end(), input.begin());
    const auto f = dct(input, type);
    std::array<double, 64> block{};
    double sum = 0;
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v)
            sum += block[static_cast<std::size_t>(u * 8 + v)] = f[static_cast<std::size_t>(u * N + v)];
    // The mean leaves out the DC coefficient; the first row and column never set a bit.
    const double mean = (sum - block[0]) / 63;
    std::uint64_t bits = 0;
    // Starting both loops at 1 leaves 49 usable bits, the lowest being 1 · 8 + 1 = 9. Bits 0 to 8
    // are never set, which keeps dctFailure distinct from every computed hash.
    for (int u = 1; u < 8; ++u)
        for (int v = 1; v < 8; ++v)
            if (block[static_cast<std::size_t>(u * 8 + v)] > mean)
                bits |= std::uint64_t{1} << (u * 8 + v);
    return bits;
}

// The optional is never empty here; a caller detects failure by comparing with −1.
std::optional<std::int64_t> ImageHashing::dctHash(const RGBAImage& image) const {
    return static_cast<std::int64_t>(dctHash(image, TypeDCT::CBLAST));
}

std::optional<std::int64_t> ImageHashing::dctHash(const std::filesystem::path& fileAt) const {
    const auto image = RGBAImage::load(fileAt);
    if (!image)
        return std::nullopt;
    return static_cast<std::int64_t>(dctHash(*image, TypeDCT::CBLAST));
}

} // namespace quor

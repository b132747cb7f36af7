#pragma once

// Perceptual hashes of images: 64-bit fingerprints that stay close for images that look alike.
// Three kinds come from the perceptual-hash facility, which works on encoded image bytes (average,
// difference and perceptual hash); the system's own perceptual hash is a DCT of a 32 × 32 grey
// image with a choice of three implementations. Everything here is stateless and may run on any
// thread.

#include "core/Base/Bytes.h"
#include "core/ImageHashing/RGBAImage.h"
#include "core/Types/PradixHashes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quor {

// Hash kinds; several combine by OR where a set is taken. The numbers are the facility's kind
// identifiers.
enum class ImageHashKind : std::uint16_t { aHash = 1, dHash = 2, pHash = 4 };

constexpr std::uint16_t operator|(ImageHashKind a, ImageHashKind b) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

// How the DCT of the system's own hash is computed: the same coefficients three ways.
enum class TypeDCT { CBLAST, mat_vDST, trans1D_vDST };

// The perceptual-hash facility: hashes of encoded image bytes. An image it cannot decode has no
// hash (rather than a hash that would match every other undecodable file).
class PerceptualHashFacility {
public:
    static std::optional<std::int64_t> hash(const Bytes& encodedImage, std::uint16_t kind);
    // The number of bit positions in which two hashes differ (0 to 64).
    static int distance(std::int64_t a, std::int64_t b);
};

class ImageHashing {
public:
    static ImageHashing& shared();

    // The size to which hashes(of:kinds:) and the DCT hash shrink an image.
    static constexpr int hashSide = 32;
    // The DCT hash's failure value (all bits set).
    static constexpr std::uint64_t dctFailure = ~std::uint64_t{0};

    std::optional<std::int64_t> hash(const Bytes& data, ImageHashKind kind) const;
    std::optional<std::int64_t> hash(const std::filesystem::path& fileAt, ImageHashKind kind) const;
    std::optional<std::int64_t> aHash(const std::filesystem::path& fileAt) const {
        return hash(fileAt, ImageHashKind::aHash);
    }
    std::optional<std::int64_t> dHash(const std::filesystem::path& fileAt) const {
        return hash(fileAt, ImageHashKind::dHash);
    }
    std::optional<std::int64_t> pHash(const std::filesystem::path& fileAt) const {
        return hash(fileAt, ImageHashKind::pHash);
    }
    // PNG-encodes the image, then hashes the PNG bytes; nothing when encoding fails.
    std::optional<std::int64_t> hash(const RGBAImage& image, ImageHashKind kind) const;
    // All three kinds of the image at its own size.
    std::optional<PradixHashes> hashes(const RGBAImage& image) const;
    // The standard hashing: a 32 × 32 copy for the facility's hashes, the own DCT hash for pHash
    // (the facility's when the DCT hash fails).
    std::optional<PradixHashes> hashes(const RGBAImage& image, std::uint16_t kinds) const;

    // The own perceptual hash; dctFailure when it cannot be computed.
    std::uint64_t dctHash(const RGBAImage& image, TypeDCT type) const;
    // With CBLAST; the failure value passes through as -1.
    std::optional<std::int64_t> dctHash(const RGBAImage& image) const;
    // Of a file's first image; nothing when it cannot be decoded.
    std::optional<std::int64_t> dctHash(const std::filesystem::path& fileAt) const;

    static int hashDistance(std::int64_t a, std::int64_t b) { return PerceptualHashFacility::distance(a, b); }

    // The scaled 32 × 32 DCT-II of grey values (row by row), by one of the implementations.
    static std::array<double, 1024> dct(const std::array<double, 1024>& gray, TypeDCT type);
};

} // namespace quor

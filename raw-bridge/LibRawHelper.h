#pragma once

// A raw image file opened with LibRaw (its thread-safe build): the colour data the white-balance
// computations need and the embedded thumbnail. Only the metadata is parsed (and, for the
// thumbnail, the embedded preview unpacked); raw pixels are never decoded.
//
// Every LibRaw failure (an error code, or an exception thrown inside the library) is caught here:
// the operation prints its message to the standard output and answers empty or absent. Memory that
// LibRaw may allocate for one file is capped, and so is the size of a thumbnail that is copied out.
// One helper serves one thread at a time; separate helpers may be used in parallel.

#include "core/Base/Bytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LibRaw;

namespace quor {

struct LibRawThumbnail {
    enum Format : std::int64_t { unknown = 0, jpeg = 1, bitmap = 2, bitmap16 = 3, layer = 4, rollei = 5 };

    double width = 0;
    double height = 0;
    std::int64_t format = unknown;

    double longDimension() const { return std::max(width, height); }
    // The JPEG bytes; nothing for the other formats.
    std::optional<Bytes> imageData() const;
    void setImageData(Bytes data) { _imageData = std::move(data); }

private:
    Bytes _imageData;
};

class LibRawHelper {
public:
    // The most memory LibRaw may allocate while parsing one file, and the largest thumbnail copied.
    static constexpr unsigned maximumMemoryMB = 512;
    static constexpr std::uint64_t maximumThumbnailBytes = 64u << 20;

    // A helper without a file; nothing when the processor cannot be created.
    static std::unique_ptr<LibRawHelper> make();
    // A helper on the file; nothing when the processor cannot be created or the file not opened.
    static std::unique_ptr<LibRawHelper> make(const std::string& path);

    ~LibRawHelper();
    LibRawHelper(const LibRawHelper&) = delete;
    LibRawHelper& operator=(const LibRawHelper&) = delete;

    // Records the path and opens the file; true when LibRaw opened it.
    bool setFile(const std::string& path);

    static int getVersion();
    // The DNG version LibRaw read (0 for a file that is not a DNG); -1 without processor.
    std::int64_t dngVersion() const;
    // Camera-to-XYZ matrix, three entries per colour channel, row after row.
    std::vector<float> cam_xyz() const;
    // The four as-shot multipliers.
    std::vector<float> cam_mul() const;
    // (R/G, 1, B/G); empty when G is 0.
    std::vector<float> cam_mul_XYZ() const;
    // The DNG colour matrix of the second calibration set when its illuminant is D65 (21), else of
    // the first; three entries per colour channel.
    std::vector<float> dng_matrix2() const;
    // Preset coefficients per white-balance code 0-31 (codes whose R or G is 0 left out).
    std::map<int, std::vector<float>> wb_coeff() const;
    // The four preset numbers of one code (0-255); nothing for a code without coefficients, and for
    // codes 64-255, which have no row in LibRaw's colour-temperature table.
    std::optional<std::vector<float>> wb_coeffForCameraWB(std::int64_t code) const;
    std::optional<LibRawThumbnail> thumbnail();

private:
    LibRawHelper();
    bool ready() const;
    std::optional<std::vector<float>> coefficients(int code) const;

    std::unique_ptr<LibRaw> _rowProcessor;
    std::optional<std::string> _filePath;
};

} // namespace quor

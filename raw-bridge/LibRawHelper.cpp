/*
 * Wraps one LibRaw processor: make() creates it, setFile() parses a file's metadata, and the
 * getters then copy numbers out of the processor's imgdata into plain vectors. The colour getters
 * and thumbnail() first ask ready(), which wants a processor and a recorded path. Construction,
 * opening, unpacking and recycling run inside guarded(), which turns an exception into a fallback
 * value. The two preset getters share coefficients(), which leaves the checks to them.
 */
#include "raw-bridge/LibRawHelper.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

namespace quor {

namespace {

// Runs a LibRaw call; an exception thrown inside the library becomes `fallback`.
template <class Result, class Call>
Result guarded(Result fallback, Call&& call) {
    // The type of the fallback fixes Result, so callers cast LibRaw's enum constants to int first;
    // without the cast, the int status of a call would not convert back to the enum.
    try {
        return call();
    } catch (const std::exception& error) {
        std::printf("[LibRaw] %s", error.what());
    } catch (...) {
        std::printf("[LibRaw] unexpected failure");
    }
    return fallback;
}

bool checkPreconditions(const LibRaw* processor, const std::optional<std::string>& path) {
    if (!processor) {
        std::printf("Error Object LibRaw has not been initialized.");
        return false;
    }
    if (!path) {
        std::printf("Error, call setFile(FilePath) before calling this method.");
        return false;
    }
    return true;
}

} // namespace

std::optional<Bytes> LibRawThumbnail::imageData() const {
    // A JPEG thumbnail whose bytes were never set answers an empty Bytes, not nothing.
    if (format != jpeg)
        return std::nullopt;
    return _imageData;
}

LibRawHelper::LibRawHelper() = default;

LibRawHelper::~LibRawHelper() {
    // A destructor is noexcept by default, so an exception leaving recycle() would end the
    // program. The lambda returns a dummy 0 because guarded() needs a value to hand back.
    if (_rowProcessor)
        guarded(0, [&] {
            _rowProcessor->recycle();
            return 0;
        });
}

std::unique_ptr<LibRawHelper> LibRawHelper::make() {
    std::unique_ptr<LibRawHelper> helper(new LibRawHelper());
    // nothrow covers only the allocation of the object itself; what its constructor throws is
    // caught by guarded(). Both cases end in an empty pointer.
    helper->_rowProcessor = guarded(std::unique_ptr<LibRaw>(), [] {
        auto processor = std::unique_ptr<LibRaw>(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
        // The cap has to be set before open_file() runs, since parsing already allocates.
        if (processor)
            processor->imgdata.params.max_raw_memory_mb = maximumMemoryMB;
        return processor;
    });
    if (!helper->_rowProcessor)
        return nullptr;
    return helper;
}

std::unique_ptr<LibRawHelper> LibRawHelper::make(const std::string& path) {
    auto helper = make();
    if (!helper || !helper->setFile(path))
        return nullptr;
    return helper;
}

bool LibRawHelper::setFile(const std::string& path) {
    // Stored before opening, so ready() tells that a path was given, not that the open worked.
    // Whoever calls setFile() directly must heed its result; make(path) does so by dropping the
    // helper.
    _filePath = path;
    if (!_rowProcessor)
        return false;
    const int status = guarded(static_cast<int>(LIBRAW_UNSPECIFIED_ERROR),
                               [&] { return _rowProcessor->open_file(path.c_str()); });
    if (status != LIBRAW_SUCCESS) {
        std::printf("[LibRaw] Cannot decode %s: %s\n", path.c_str(), libraw_strerror(status));
        return false;
    }
    return true;
}

int LibRawHelper::getVersion() {
    return LibRaw::versionNumber();
}

std::int64_t LibRawHelper::dngVersion() const {
    if (!_rowProcessor)
        return -1;
    return _rowProcessor->imgdata.idata.dng_version;
}

bool LibRawHelper::ready() const {
    return checkPreconditions(_rowProcessor.get(), _filePath);
}

std::vector<float> LibRawHelper::cam_xyz() const {
    if (!ready())
        return {};
    const auto& data = _rowProcessor->imgdata;
    // The clamp keeps the loop within the matrix's four rows. Three colours give 9 numbers and
    // four give 12, with channel r, column c at index r * 3 + c.
    const int colors = std::clamp(data.idata.colors, 0, 4);
    std::vector<float> result;
    for (int row = 0; row < colors; ++row)
        for (int column = 0; column < 3; ++column)
            result.push_back(data.color.cam_xyz[row][column]);
    return result;
}

std::vector<float> LibRawHelper::cam_mul() const {
    if (!ready())
        return {};
    const auto& multipliers = _rowProcessor->imgdata.color.cam_mul;
    return {multipliers[0], multipliers[1], multipliers[2], multipliers[3]};
}

std::vector<float> LibRawHelper::cam_mul_XYZ() const {
    if (!ready())
        return {};
    const auto& m = _rowProcessor->imgdata.color.cam_mul;
    // G is the divisor, so it is tested first. Multipliers 2048, 1024, 1536 give 2, 1, 1.5; the
    // fourth one is ignored.
    if (m[1] == 0) {
        std::printf("Error, zero  G component in WB.");
        return {};
    }
    return {m[0] / m[1], m[1] / m[1], m[2] / m[1]};
}

std::vector<float> LibRawHelper::dng_matrix2() const {
    if (!ready())
        return {};
    const auto& data = _rowProcessor->imgdata;
    // The first set is taken whatever its own illuminant is, so the result need not be a D65
    // matrix.
    const auto& set =
        data.color.dng_color[1].illuminant == 21 ? data.color.dng_color[1] : data.color.dng_color[0];
    const int colors = std::clamp(data.idata.colors, 0, 4);
    std::vector<float> result;
    for (int row = 0; row < colors; ++row)
        for (int column = 0; column < 3; ++column)
            result.push_back(set.colormatrix[row][column]);
    return result;
}

// Checks neither the processor nor the lower and upper bound of WB_Coeffs: callers must have done
// both.
std::optional<std::vector<float>> LibRawHelper::coefficients(int code) const {
    const auto& color = _rowProcessor->imgdata.color;
    const int* c = color.WB_Coeffs[code];
    if (c[0] == 0 || c[1] == 0)
        return std::nullopt;
    // The table holds integers, so the conversion comes before the division: 1500 / 1000 would
    // otherwise be 1 instead of 1.5.
    const float g = static_cast<float>(c[1]);
    // The fourth number comes from the colour-temperature table (column B), which has only 64 rows:
    // a code without a row has no complete answer.
    constexpr int temperatureRows = sizeof(color.WBCT_Coeffs) / sizeof(color.WBCT_Coeffs[0]);
    if (code >= temperatureRows)
        return std::nullopt;
    const float b = color.WBCT_Coeffs[code][3];
    const float fourth = b == g ? 1.0f : b / g;
    return std::vector<float>{static_cast<float>(c[0]) / g, 1.0f, static_cast<float>(c[2]) / g, fourth};
}

std::map<int, std::vector<float>> LibRawHelper::wb_coeff() const {
    if (!ready())
        return {};
    std::map<int, std::vector<float>> result;
    // Codes up to 31 have a row in both tables, so a key missing from the map means a zero R or G.
    for (int code = 0; code <= 31; ++code)
        if (auto values = coefficients(code))
            result.emplace(code, std::move(*values));
    return result;
}

std::optional<std::vector<float>> LibRawHelper::wb_coeffForCameraWB(std::int64_t code) const {
    if (!ready())
        return std::nullopt;
    constexpr std::int64_t codes =
        sizeof(LibRaw::imgdata.color.WB_Coeffs) / sizeof(LibRaw::imgdata.color.WB_Coeffs[0]);
    // Compared in 64 bits before the cast: 4294967296 narrowed first would typically become 0 and
    // pass as a valid code.
    if (code < 0 || code >= codes) {
        std::printf("Error, trying to get a WB code outside the valid range.");
        return std::nullopt;
    }
    return coefficients(static_cast<int>(code));
}

std::optional<LibRawThumbnail> LibRawHelper::thumbnail() {
    if (!ready())
        return std::nullopt;
    // The size refusal and a failed unpack share one status, so both are reported below. A preview
    // of exactly 64 MiB still passes.
    const int status = guarded(static_cast<int>(LIBRAW_UNSPECIFIED_ERROR), [&] {
        // An embedded preview larger than the cap is refused before LibRaw allocates for it.
        if (_rowProcessor->imgdata.thumbnail.tlength > maximumThumbnailBytes)
            return static_cast<int>(LIBRAW_TOO_BIG);
        return _rowProcessor->unpack_thumb();
    });
    if (status != LIBRAW_SUCCESS) {
        std::printf("Cannot unpack thumbnail for %s (error %s)", _filePath->c_str(), libraw_strerror(status));
        return std::nullopt;
    }
    const auto& thumb = _rowProcessor->imgdata.thumbnail;
    LibRawThumbnail result;
    result.width = thumb.twidth;
    result.height = thumb.theight;
    const int format = static_cast<int>(thumb.tformat);
    result.format = format >= 0 && format <= 5 ? format : static_cast<std::int64_t>(LibRawThumbnail::unknown);
    // The bytes are copied, so the result outlives the processor's own buffer.
    if (result.format == LibRawThumbnail::jpeg && thumb.thumb && thumb.tlength > 0)
        result.setImageData(Bytes(thumb.thumb, thumb.thumb + thumb.tlength));
    return result;
}

} // namespace quor

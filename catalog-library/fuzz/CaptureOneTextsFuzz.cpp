// The Capture One texts read from catalog columns: curves, number tuples, the white point, levels,
// vignetting and crop of a layer, the canvas quadruple, and the fraction, GPS and date texts of the
// metadata builders and conversions. The first byte picks the reader, the rest is the text. Nothing
// may crash or read out of bounds; a curve that reads must write back to a text that reads again.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOnePhotoMetadata.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace quor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ZVARIANTLAYER layer{};
    switch (data[0] % 8) {
    case 0:
        if (const auto points = _extractCurve(text)) {
            const std::string written = asCaptureOneString(*points);
            if (!_extractCurve(written))
                std::abort();
        }
        break;
    case 1:
        parseDoubleQuad(text);
        parseSemicolonQuad(text);
        parseNumberQuad(text);
        break;
    case 2:
        layer.ZWHITEBALANCE = text;
        layer.ZLENSVIGNETTING = text;
        layer.ZCROP = text;
        layer.whiteBalanceXYZ();
        layer.creativeVignetting();
        layer.hasCrop();
        break;
    case 3: {
        // One text cut into the five levels columns at its line breaks.
        std::optional<std::string>* columns[] = {&layer.ZLEVELSSHADOW, &layer.ZLEVELSHIGHLIGHT,
                                                 &layer.ZMIDTONE, &layer.ZLEVELSTARGETSHADOW,
                                                 &layer.ZLEVELSTARGETHIGHLIGHT};
        std::size_t start = 0;
        for (auto* column : columns) {
            const std::size_t end = text.find('\n', start);
            *column = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        layer.levelsAdjustment();
        break;
    }
    case 4:
        capture_one_metadata::fractionValue(text);
        break;
    case 5: {
        const auto key = [](std::string_view k) { return std::string(k); };
        CaptureOnePhotoMetadata metadata(
            CaptureOnePhotoMetadata::StringData{{key(kCGImagePropertyGPSLatitude), text},
                                                {key(kCGImagePropertyGPSLongitude), text}},
            CaptureOnePhotoMetadata::NumberData{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        metadata.exif();
        break;
    }
    case 6: {
        CaptureOnePhotoMetadata metadata(std::nullopt, std::nullopt,
                                         IPTCStringData{{std::string(kCGImagePropertyIPTCDateCreated), text}},
                                         std::nullopt, std::nullopt, std::nullopt);
        metadata.iptc(std::nullopt, std::nullopt);
        break;
    }
    default:
        layer.ZGRADATIONCURVE = text;
        layer.rgbCurve();
        break;
    }
    return 0;
}

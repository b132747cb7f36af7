// Reads the image properties of arbitrary bytes (every master is outside data) the way a reader does:
// open a source, read the properties of image 0, ask for the stored thumbnail. Nothing may crash or
// throw; a property dictionary that comes back must hold sizes that are numbers.
#include "core/Imaging/ImageFileService.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quor::Bytes bytes(data, data + size);
    auto source = quor::ImageSource::make(bytes);
    if (!source)
        return 0;
    auto properties = source->properties(0);
    if (properties) {
        if (auto width = properties->pixelWidth(); width && !(*width >= 0))
            std::abort();
        (void)properties->imageSize();
        (void)properties->delayTime();
    }
    (void)source->containerProperties();
    quor::ImageSource::ImageOptions options;
    options.thumbnailMaxPixelSize = 64;
    options.createThumbnailWithTransform = true;
    (void)source->thumbnail(0, options);
    return 0;
}

/*
 * Gives typed access to a raw dictionary of image properties. Accessors read the dictionary on
 * each call and cache nothing, and a value that is missing or of the wrong type reads as absent,
 * or as a default where one is defined. Views such as those for TIFF or GIF wrap a nested
 * dictionary and use the same small lookup helpers. The image-level methods combine these views in
 * a fixed order of precedence to settle orientation, displayed size and animation timing.
 */
#include "core/Imaging/ImageProperties.h"

#include "core/Imaging/ImagePropertyKeys.h"

namespace quor {

namespace {

using Dictionary = ImageProperties::Dictionary;

// The pointer refers to the entry inside the dictionary, so it is valid only while that dictionary
// lives and is not modified. Null means the key is missing.
const PropertyValue* lookUp(const Dictionary& dictionary, std::string_view key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

// Only real numbers count; a text such as "6" reads as absent.
std::optional<std::int64_t> integer(const Dictionary& dictionary, std::string_view key) {
    const PropertyValue* value = lookUp(dictionary, key);
    return value && value->isNumber() ? value->asInt() : std::nullopt;
}

// The isNumber() test comes first because lenientDouble also converts text, which is not wanted
// here.
std::optional<double> real(const Dictionary& dictionary, std::string_view key) {
    const PropertyValue* value = lookUp(dictionary, key);
    return value && value->isNumber() ? value->lenientDouble() : std::nullopt;
}

// Zero and negative values count as absent. The frame delays rely on this: a stored delay of 0
// makes delay() move on to the next candidate.
std::optional<double> positive(const Dictionary& dictionary, std::string_view key) {
    auto value = real(dictionary, key);
    return value && *value > 0 ? value : std::nullopt;
}

std::optional<std::string> text(const Dictionary& dictionary, std::string_view key) {
    const PropertyValue* value = lookUp(dictionary, key);
    return value ? value->asString() : std::nullopt;
}

// Null both when the key is missing and when its value is not a dictionary, so callers need only
// one test.
const Dictionary* subDictionary(const Dictionary& dictionary, std::string_view key) {
    const PropertyValue* value = lookUp(dictionary, key);
    return value && value->isDictionary() ? &value->dictionaryValue() : nullptr;
}

// Builds a view of the given type over a nested dictionary. An empty nested dictionary still
// yields a view, whose accessors then find nothing.
template <class View>
std::optional<View> view(const Dictionary& dictionary, std::string_view key) {
    if (const Dictionary* found = subDictionary(dictionary, key))
        return View{*found};
    return std::nullopt;
}

} // namespace

// An argument that is not given leaves its key out altogether, so the matching accessor reports it
// as absent and not as zero.
ImageProperties::ImageProperties(std::optional<double> pixelWidth, std::optional<double> pixelHeight,
                                 std::optional<std::int64_t> orientation) {
    if (pixelWidth)
        rawValue.insert({std::string(kCGImagePropertyPixelWidth), *pixelWidth});
    if (pixelHeight)
        rawValue.insert({std::string(kCGImagePropertyPixelHeight), *pixelHeight});
    if (orientation)
        rawValue.insert({std::string(kCGImagePropertyOrientation), *orientation});
}

ImageProperties ImageProperties::withOrientation(std::int64_t orientation) {
    return ImageProperties(std::nullopt, std::nullopt, orientation);
}

std::optional<std::int64_t> ImageProperties::EXIFProperties::lightSource() const {
    return integer(rawValue, kCGImagePropertyExifLightSource);
}
std::optional<std::int64_t> ImageProperties::EXIFProperties::whiteBalance() const {
    return integer(rawValue, kCGImagePropertyExifWhiteBalance);
}
// Returns the raw value for keys without an accessor of their own, or null when the key is
// missing.
const PropertyValue* ImageProperties::EXIFProperties::operator[](std::string_view key) const {
    return lookUp(rawValue, key);
}

// The default of 1 applies only when no count is stored; a stored 0 is returned as 0.
std::int64_t ImageProperties::GIFProperties::loopCount() const {
    return integer(rawValue, kCGImagePropertyGIFLoopCount).value_or(1);
}
std::optional<double> ImageProperties::GIFProperties::delayTime() const {
    return positive(rawValue, kCGImagePropertyGIFDelayTime);
}
std::optional<double> ImageProperties::GIFProperties::unclampedDelayTime() const {
    return positive(rawValue, kCGImagePropertyGIFUnclampedDelayTime);
}
// Prefers the unclamped delay: with 0.02 unclamped and 0.1 clamped the result is 0.02. If the
// unclamped one is missing or 0, the result is 0.1.
std::optional<double> ImageProperties::GIFProperties::delay() const {
    auto unclamped = unclampedDelayTime();
    return unclamped ? unclamped : delayTime();
}
bool ImageProperties::GIFProperties::hasGlobalColorMap() const {
    const PropertyValue* value = lookUp(rawValue, kCGImagePropertyGIFHasGlobalColorMap);
    return value && value->isNumber() && value->asBool().value_or(false);
}

std::optional<std::int64_t> ImageProperties::IPTCProperties::imageOrientation() const {
    return integer(rawValue, kCGImagePropertyIPTCImageOrientation);
}
std::optional<std::int64_t> ImageProperties::IPTCProperties::starRating() const {
    return integer(rawValue, kCGImagePropertyIPTCStarRating);
}

std::optional<double> ImageProperties::JPEGProperties::xDensity() const {
    return real(rawValue, kCGImagePropertyJFIFXDensity);
}
std::optional<double> ImageProperties::JPEGProperties::yDensity() const {
    return real(rawValue, kCGImagePropertyJFIFYDensity);
}
// Uses the general orientation key, looked up inside the JFIF dictionary and not at the top level.
std::optional<std::int64_t> ImageProperties::JPEGProperties::orientation() const {
    return integer(rawValue, kCGImagePropertyOrientation);
}

std::int64_t ImageProperties::PNGProperties::loopCount() const {
    return integer(rawValue, kCGImagePropertyAPNGLoopCount).value_or(1);
}
std::optional<double> ImageProperties::PNGProperties::delayTime() const {
    return positive(rawValue, kCGImagePropertyAPNGDelayTime);
}
std::optional<double> ImageProperties::PNGProperties::unclampedDelayTime() const {
    return positive(rawValue, kCGImagePropertyAPNGUnclampedDelayTime);
}
// Same preference as for GIF: unclamped first, then clamped, and nothing if neither is positive.
std::optional<double> ImageProperties::PNGProperties::delay() const {
    auto unclamped = unclampedDelayTime();
    return unclamped ? unclamped : delayTime();
}

std::optional<std::int64_t> ImageProperties::TIFFProperties::orientation() const {
    return integer(rawValue, kCGImagePropertyTIFFOrientation);
}
std::optional<std::int64_t> ImageProperties::TIFFProperties::xResolution() const {
    return integer(rawValue, kCGImagePropertyTIFFXResolution);
}
std::optional<std::int64_t> ImageProperties::TIFFProperties::yResolution() const {
    return integer(rawValue, kCGImagePropertyTIFFYResolution);
}
const PropertyValue* ImageProperties::TIFFProperties::operator[](std::string_view key) const {
    return lookUp(rawValue, key);
}

std::optional<std::int64_t> ImageProperties::fileSize() const {
    return integer(rawValue, kCGImagePropertyFileSize);
}
std::optional<double> ImageProperties::pixelWidth() const {
    return real(rawValue, kCGImagePropertyPixelWidth);
}
std::optional<double> ImageProperties::pixelHeight() const {
    return real(rawValue, kCGImagePropertyPixelHeight);
}
std::optional<std::string> ImageProperties::profileName() const {
    return text(rawValue, kCGImagePropertyProfileName);
}
std::optional<std::string> ImageProperties::colorModel() const {
    return text(rawValue, kCGImagePropertyColorModel);
}

// The image's own entry wins, then TIFF, then IPTC, and 1 (upright) when none of them has a
// number. With no top-level entry and a TIFF orientation of 6 the result is 6, whatever IPTC says.
std::int64_t ImageProperties::orientation() const {
    if (auto own = integer(rawValue, kCGImagePropertyOrientation))
        return *own;
    if (auto tiffView = tiff(); tiffView && tiffView->orientation())
        return *tiffView->orientation();
    if (auto iptcView = iptc())
        return iptcView->imageOrientation().value_or(1);
    return 1;
}

// The size as displayed, not as stored. Both dimensions must be known, otherwise there is no size.
std::optional<Size> ImageProperties::imageSize() const {
    auto width = pixelWidth();
    auto height = pixelHeight();
    if (!width || !height)
        return std::nullopt;
    const std::int64_t code = orientation();
    // Codes 5 to 8 include a quarter turn, so width and height trade places: 4032 x 3024 with
    // orientation 6 is shown as 3024 x 4032.
    if (code >= 5 && code <= 8)
        return Size{*height, *width};
    return Size{*width, *height};
}

std::optional<ImageProperties::EXIFProperties> ImageProperties::exif() const {
    return view<EXIFProperties>(rawValue, kCGImagePropertyExifDictionary);
}
std::optional<ImageProperties::GIFProperties> ImageProperties::gif() const {
    return view<GIFProperties>(rawValue, kCGImagePropertyGIFDictionary);
}
std::optional<ImageProperties::IPTCProperties> ImageProperties::iptc() const {
    return view<IPTCProperties>(rawValue, kCGImagePropertyIPTCDictionary);
}
std::optional<ImageProperties::JPEGProperties> ImageProperties::jpeg() const {
    return view<JPEGProperties>(rawValue, kCGImagePropertyJFIFDictionary);
}
std::optional<ImageProperties::PNGProperties> ImageProperties::png() const {
    return view<PNGProperties>(rawValue, kCGImagePropertyPNGDictionary);
}
std::optional<ImageProperties::TIFFProperties> ImageProperties::tiff() const {
    return view<TIFFProperties>(rawValue, kCGImagePropertyTIFFDictionary);
}
// Hands out the nested dictionary itself, not a view. The pointer is null without GPS data and
// depends on this object staying alive and unchanged.
const ImageProperties::Dictionary* ImageProperties::gps() const {
    return subDictionary(rawValue, kCGImagePropertyGPSDictionary);
}

// The presence of a GIF dictionary decides: if it holds no count the result is 1, and PNG is not
// consulted.
std::int64_t ImageProperties::loopCount() const {
    if (auto gifView = gif())
        return gifView->loopCount();
    if (auto pngView = png())
        return pngView->loopCount();
    return 1;
}

// Unlike loopCount, this moves on to PNG when a GIF dictionary exists but has no positive delay.
std::optional<double> ImageProperties::clampedDelayTime() const {
    if (auto gifView = gif(); gifView && gifView->delayTime())
        return gifView->delayTime();
    if (auto pngView = png())
        return pngView->delayTime();
    return std::nullopt;
}

std::optional<double> ImageProperties::unclampedDelayTime() const {
    if (auto gifView = gif(); gifView && gifView->unclampedDelayTime())
        return gifView->unclampedDelayTime();
    if (auto pngView = png())
        return pngView->unclampedDelayTime();
    return std::nullopt;
}

// Format comes before kind of delay: a GIF with only a clamped 0.1 returns 0.1 even if the PNG
// dictionary holds an unclamped 0.05. PNG is used only when GIF offers neither.
std::optional<double> ImageProperties::delayTime() const {
    if (auto gifView = gif())
        if (auto delay = gifView->delay())
            return delay;
    if (auto pngView = png())
        return pngView->delay();
    return std::nullopt;
}

} // namespace quor

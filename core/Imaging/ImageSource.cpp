/*
 * Routes requests for an image source to the file service and turns statuses and options into
 * texts and dictionaries. Opening by path first consults a process-wide opener that setOpener()
 * can install; data and incremental sources go straight to the service. The opener is shared
 * state, touched only under its mutex. Statuses become errors only when they mean failure.
 */
#include "core/Imaging/ImageSource.h"

#include "core/Imaging/ImageFileService.h"
#include "core/Localization/Localized.h"

#include <fmt/format.h>

#include <mutex>

namespace quor {

namespace {

constexpr std::string_view errorComment = "ImageSource Error description.";

// A function-local static is built on first use, thread-safely, so the lock and the opener work
// even during static initialisation elsewhere.
std::mutex& openerLock() {
    static std::mutex lock;
    return lock;
}

ImageSource::Opener& installedOpener() {
    static ImageSource::Opener opener;
    return opener;
}

// Replaces a value already stored under the key, so the last write wins.
void putKey(PropertyValue::Dictionary& dictionary, std::string_view key, PropertyValue value) {
    dictionary.insert_or_assign(std::string(key), std::move(value));
}

} // namespace

std::string_view description(ImageSourceStatus status) {
    switch (status) {
    case ImageSourceStatus::unexpectedEOF:
        return "UnexpectedEOF";
    case ImageSourceStatus::invalidData:
        return "InvalidData";
    case ImageSourceStatus::unknownType:
        return "UnknownType";
    case ImageSourceStatus::readingHeader:
        return "ReadingHeader";
    case ImageSourceStatus::incomplete:
        return "Incomplete";
    case ImageSourceStatus::complete:
        return "Complete";
    }
    // Reached only by a number outside the enumerators; having no default case lets compilers warn
    // when a new status is not handled.
    return "Unknown";
}

ImageSource::Error::Error(Status status)
    : quor::Error(std::string(quor::description(status))), _status(status) {}

// Gives nothing for the two loading states and for success, so a result with a value always means
// failure.
std::optional<ImageSource::Error> ImageSource::Error::make(Status status) {
    if (status == Status::readingHeader || status == Status::incomplete || status == Status::complete)
        return std::nullopt;
    return Error(status);
}

std::string ImageSource::Error::description() const {
    return std::string(quor::description(_status));
}

std::string ImageSource::Error::errorDescription() const {
    auto text = [](std::string_view english) { return localized(english, errorComment, english); };
    switch (_status) {
    case Status::unexpectedEOF:
        return text("Unexpectedly found the end of the file.");
    case Status::invalidData:
        return text("Invalid image file.");
    case Status::unknownType:
        return text("Unsupported image file type.");
    case Status::readingHeader:
    case Status::incomplete:
        return text("Still loading image.");
    case Status::complete:
        break;
    }
    // Reached by complete, which ends with "status = Complete", and by values outside the
    // enumerators.
    return fmt::format("An error was returned in {} but the status was not anticipated: status = {}",
                       "errorDescription", description());
}

PropertyValue::Dictionary ImageSource::CreateOptions::dictionary() const {
    PropertyValue::Dictionary dictionary;
    // Without a hint the dictionary stays empty.
    if (typeIdentifierHint)
        putKey(dictionary, "kCGImageSourceTypeIdentifierHint", *typeIdentifierHint);
    return dictionary;
}

PropertyValue::Dictionary ImageSource::ImageOptions::dictionary() const {
    PropertyValue::Dictionary dictionary;
    putKey(dictionary, "kCGImageSourceShouldAllowFloat", shouldAllowFloat);
    putKey(dictionary, "kCGImageSourceShouldCache", shouldCache);
    putKey(dictionary, "kCGImageSourceCreateThumbnailFromImageIfAbsent", createThumbnailFromImageIfAbsent);
    putKey(dictionary, "kCGImageSourceCreateThumbnailFromImageAlways", createThumbnailFromImageAlways);
    if (thumbnailMaxPixelSize)
        putKey(dictionary, "kCGImageSourceThumbnailMaxPixelSize", *thumbnailMaxPixelSize);
    // Written only when true, unlike the flags above, which are stored even when false.
    if (createThumbnailWithTransform)
        putKey(dictionary, "kCGImageSourceCreateThumbnailWithTransform", true);
    return dictionary;
}

std::shared_ptr<ImageSource> ImageSource::make(const std::filesystem::path& url,
                                               const std::optional<CreateOptions>& options) {
    Opener open;
    {
        // Held only while copying. The opener then runs unlocked, so it may itself call make() or
        // setOpener() without deadlocking on this non-recursive mutex, and slow opens do not block
        // each other.
        std::lock_guard lock(openerLock());
        open = installedOpener();
    }
    // An installed opener replaces the file service entirely and receives only the path.
    if (open)
        return open(url);
    return imaging::openImageFile(url, options);
}

std::shared_ptr<ImageSource> ImageSource::make(const Bytes& data,
                                               const std::optional<CreateOptions>& options) {
    return imaging::openImageData(data, options);
}

std::shared_ptr<ImageSource> ImageSource::incremental(const std::optional<CreateOptions>& options) {
    return imaging::makeIncrementalImageSource(options);
}

// Passing an empty opener restores the file service; calls that already copied the old one still
// finish with it.
void ImageSource::setOpener(Opener open) {
    std::lock_guard lock(openerLock());
    installedOpener() = std::move(open);
}

} // namespace quor

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoDefinitions.h"

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

#include <limits>

namespace quor {

namespace {

bool turnsSideways(const std::optional<std::int64_t>& rotation) {
    return rotation && (*rotation == 90 || *rotation == 270);
}

double ratio(const std::optional<double>& width, const std::optional<double>& height) {
    if (!width || !height || *height <= 0)
        return 0;
    return *width / *height;
}

} // namespace

std::string lightroom_video::optionalDebugText(const std::optional<std::string>& text) {
    if (!text)
        return "nil";
    return "Optional(\"" + *text + "\")";
}

// MARK: Video master

std::optional<std::string> LightroomVideoMasterDefinition::fileName() const {
    if (!_videoPath)
        return std::nullopt;
    return lastPathComponent(*_videoPath);
}

std::optional<std::int64_t> LightroomVideoMasterDefinition::fileSize() const {
    if (!_fileSize || *_fileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(*_fileSize);
}

std::string LightroomVideoMasterDefinition::digest() const {
    return CatalogVolume::md5Text("LightroomVideoDigest" + _uuid);
}

std::optional<double> LightroomVideoMasterDefinition::pixelWidth() const {
    return turnsSideways(_rotation) ? _fileHeight : _fileWidth;
}

std::optional<double> LightroomVideoMasterDefinition::pixelHeight() const {
    return turnsSideways(_rotation) ? _fileWidth : _fileHeight;
}

double LightroomVideoMasterDefinition::aspectRatio() const {
    return ratio(pixelWidth(), pixelHeight());
}

std::string LightroomVideoMasterDefinition::description() const {
    return "Video '" + lightroom_video::optionalDebugText(_name) +
           "' : format=" + std::string(video_type::rawValue(videoFormat)) + " uuid=" + _uuid;
}

std::shared_ptr<const PhotoMetadataRecord> LightroomVideoMasterDefinition::photoMetadata() const {
    return metadata ? std::make_shared<LightroomPhotoMetadataRecord>(metadata) : nullptr;
}

// MARK: Video version

std::shared_ptr<const PhotoMetadataRecord> LightroomVideoVersionDefinition::photoMetadata() const {
    return metadata ? std::make_shared<LightroomPhotoMetadataRecord>(metadata) : nullptr;
}

std::string LightroomVideoVersionDefinition::digest() const {
    return CatalogVolume::md5Text("LightroomVersionDigest" + _uuid);
}

std::optional<double> LightroomVideoVersionDefinition::masterPixelWidth() const {
    return turnsSideways(masterRotation) ? masterFileHeight : masterFileWidth;
}

std::optional<double> LightroomVideoVersionDefinition::masterPixelHeight() const {
    return turnsSideways(masterRotation) ? masterFileWidth : masterFileHeight;
}

double LightroomVideoVersionDefinition::masterAspectRatio() const {
    return ratio(masterPixelWidth(), masterPixelHeight());
}

double LightroomVideoVersionDefinition::aspectRatio() const {
    return ratio(pixelWidth, pixelHeight);
}

std::string LightroomVideoVersionDefinition::description() const {
    return fmt::format("LightroomVideoVersion-{} {} for master {}", versionNumber, _versionName.value_or("?"),
                       _masterUuid);
}

} // namespace quor

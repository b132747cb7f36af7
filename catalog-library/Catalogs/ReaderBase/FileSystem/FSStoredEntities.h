#pragma once

// Stored bases of the file-system records: the facts every reader of files keeps for a master, a
// version, a video and its version (the file's path, its modification date, size, kind and the
// metadata block read from it) held in fields the records answer from. A reader's record derives
// from one and adds its identity (a file number, a signature, a catalog's item id) and what its
// catalog says beside the file.

#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "core/Base/Date.h"
#include "raw-bridge/CCT.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class FSStoredMaster : public FSMasterDefinition {
public:
    FSStoredMaster(std::string url, ImageType type, bool isTrulyRaw = false)
        : _url(std::move(url)), _isTrulyRaw(isTrulyRaw), _fileFormat(type) {}

    std::string _url;
    std::optional<Date> _lastEditedDate;
    std::optional<std::uint64_t> _fileSize;
    bool _isTrulyRaw = false;
    ImageType _fileFormat = ImageType::Unknown;
    std::optional<CCT> _cct;
    FSPhotoMetadataRef _fsMetadata;

    const std::string& filePath() const override { return _url; }
    void setUrl(std::filesystem::path url) override { _url = url.string(); }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    void setLastEditedDate(std::optional<Date> date) override { _lastEditedDate = date; }
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    void setFsMetadata(FSPhotoMetadataRef metadata) override { _fsMetadata = std::move(metadata); }

    std::optional<std::uint64_t> fileSize() const { return _fileSize; }
    bool isTrulyRaw() const override { return _isTrulyRaw; }
    std::string fileFormat() const override { return std::string(image_type::rawValue(_fileFormat)); }
    std::optional<CCT> cct() const override { return _cct; }
    // Stores the colour temperature of a raw file.
    void readRAWProperties() override { _cct = computeCCT(); }
};

// The single version of a file's master: what it shares with the master, taken by update().
class FSStoredVersion : public FSVersionDefinition {
public:
    explicit FSStoredVersion(std::string url) : _url(std::move(url)) {}

    std::string _url;
    FSPhotoMetadataRef _fsMetadata;
    std::optional<Date> _lastEditedDate;
    bool _hasRawMaster = false;
    std::shared_ptr<const ImageAdjustmentStack> imageAdjustments;

    const std::string& filePath() const override { return _url; }
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    void setFsMetadata(FSPhotoMetadataRef metadata) override { _fsMetadata = std::move(metadata); }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }

    // A file has no other version than its own.
    std::int64_t versionNumber() const { return 0; }
    bool hasRawMaster() const override { return _hasRawMaster; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return imageAdjustments; }
};

class FSStoredVideoMaster : public FSVideoMasterDefinition {
public:
    FSStoredVideoMaster(std::string url, VideoType type) : _url(std::move(url)), videoFormat(type) {}

    std::string _url;
    VideoType videoFormat = VideoType::Unknown;
    std::optional<Date> _lastEditedDate;
    std::optional<bool> isSupportedFormat;
    std::optional<std::uint64_t> _fileSize;
    FSPhotoMetadataRef _fsMetadata;

    const std::string& filePath() const override { return _url; }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }

    // The stored size as a signed number of bytes.
    std::optional<std::int64_t> fileSize() const override {
        if (!_fileSize)
            return std::nullopt;
        return static_cast<std::int64_t>(*_fileSize);
    }
};

// The single version of a file's video: what it shares with the video, taken by update().
class FSStoredVideoVersion : public FSVideoVersionDefinition {
public:
    explicit FSStoredVideoVersion(std::string url) : _url(std::move(url)) {}

    std::string _url;
    FSPhotoMetadataRef _fsMetadata;
    std::optional<Date> _lastEditedDate;

    const std::string& filePath() const override { return _url; }
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    std::optional<Date> lastEditedDate() const { return _lastEditedDate; }
};

} // namespace quor

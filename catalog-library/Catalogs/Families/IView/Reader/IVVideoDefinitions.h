#pragma once

// A video item of an iView MediaPro or Phase One MediaPro catalog and its one version. The video master
// takes its size, frame size, duration, tracks, channels, rotation and metadata from the item's fields
// and never opens its file; the version carries the video's identifier, its dimensions, metadata and
// the colour of the item's label.

#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSStoredEntities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class IVVideoMasterDefinition : public FSStoredVideoMaster {
public:
    std::string _uuid;
    std::uint32_t iviewID = 0;
    std::optional<std::string> _signature;
    // No field gives it: absent unless the reader sets it.
    std::optional<Date> _captureDate;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<double> _duration;
    std::optional<std::int32_t> tracks;
    std::optional<std::int32_t> channels;

    // A known video extension makes a supported format; the kind comes from the extension.
    IVVideoMasterDefinition(std::string url, std::uint32_t iviewID, std::string uuid);

    // Size, frame size, duration (the catalog counts tenths of a second), tracks, channels, rotation and
    // metadata from the item's fields; 0 for an absent size, frame side, duration or rotation.
    void update(const IVFieldDictionary& fields, const std::vector<std::string>& userFieldNames);

    std::string uuid() const override { return _uuid; }
    void setUrl(std::filesystem::path url) { _url = url.string(); }
    void setLastEditedDate(std::optional<Date> date) { _lastEditedDate = date; }
    std::optional<std::string> signature() const override { return _signature; }
    void setSignature(std::optional<std::string> signature) { _signature = std::move(signature); }
    void setFsMetadata(FSPhotoMetadataRef metadata) { _fsMetadata = std::move(metadata); }
    // The catalog's fields are all there is: the file is not read.
    void readVideoProperties(bool /*geometryOnly*/) override {}
    std::shared_ptr<FSVideoMasterDefinition> clone() const override;

    std::optional<double> duration() const override { return _duration; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    // "FSVideoDefinition <file name>".
    std::string description() const override;
};

class IVVideoVersionDefinition : public FSStoredVideoVersion, public HasFlags {
public:
    std::string _uuid;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::unset;
    bool _hasRawMaster = false;
    std::shared_ptr<const ImageAdjustmentStack> imageAdjustments;
    std::optional<double> _masterFileWidth;
    std::optional<double> _masterFileHeight;
    std::optional<std::int64_t> _masterRotation;
    std::string _masterUuid;
    std::optional<Date> _captureDate;
    std::optional<std::string> _signature;

    // Shares the video's uuid; then filled from it.
    explicit IVVideoVersionDefinition(const IVVideoMasterDefinition& master);

    // Takes the video's signature, dates, dimensions, rotation and metadata, and the colour of its label;
    // a video of another reader changes nothing.
    void update(const FSVideoMasterDefinition& master) override;

    std::string uuid() const override { return _uuid; }
    std::shared_ptr<FSVideoVersionDefinition> clone() const override;

    std::optional<std::string> masterUuid() const { return _masterUuid; }
    std::optional<std::string> fileName() const { return fs_rules::lastComponent(_url); }
    std::optional<double> masterFileWidth() const { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const { return _masterFileHeight; }
    std::optional<std::int64_t> masterRotation() const { return _masterRotation; }
    std::optional<Date> captureDate() const { return _captureDate; }
    std::optional<std::string> signature() const { return _signature; }
    std::int64_t versionNumber() const { return 0; }
    // The frame as shown: its sides exchanged by a quarter turn.
    std::optional<double> catalogAspectRatio() const override;
    std::optional<std::int64_t> rotation() const override { return _masterRotation; }

    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }
};

} // namespace quor

/*
 * Holds the video counterparts of the image master and version. The master takes its file kind
 * from the URL when constructed, and its sizes, duration and metadata only once update has read
 * the item's fields. A version copies from its master when constructed, so the master should be
 * filled first; later changes reach it through another update.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVVideoDefinitions.h"

#include "catalog-library/Catalogs/Families/IView/Reader/IVMasterDefinition.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVVersionFromMaster.h"

namespace quor {

// MARK: Video master

IVVideoMasterDefinition::IVVideoMasterDefinition(std::string url, std::uint32_t id, std::string uuid)
    : FSStoredVideoMaster(std::move(url), VideoType::Unknown), _uuid(std::move(uuid)), iviewID(id) {
    isSupportedFormat = file_kind::isVideoFile(_url);
    videoFormat = video_type::fromFileExtension(file_kind::pathExtension(_url));
}

void IVVideoMasterDefinition::update(const IVFieldDictionary& fields,
                                     const std::vector<std::string>& userFieldNames) {
    _fileSize = fields.uint32("INFO_FileSize").value_or(0);
    // A missing size is stored as 0, not as absent; catalogAspectRatio later turns that into no
    // ratio.
    _fileWidth = static_cast<double>(fields.int32("INFO_Width").value_or(0));
    _fileHeight = static_cast<double>(fields.int32("INFO_Height").value_or(0));
    // The field counts tenths of a second, and dividing by 10.0 keeps the fraction: 125 gives
    // 12.5.
    _duration = fields.uint32("INFO_Duration").value_or(0) / 10.0;
    tracks = fields.int32("INFO_Tracks");
    channels = fields.int32("INFO_Channels");
    _rotation = ivFlipDegrees(ivFlipCode(fields.uint32("INFO_Orientation")));
    _fsMetadata = IVFSPhotoMetadata::make(fields, userFieldNames);
}

std::shared_ptr<FSVideoMasterDefinition> IVVideoMasterDefinition::clone() const {
    return std::make_shared<IVVideoMasterDefinition>(*this);
}

std::string IVVideoMasterDefinition::description() const {
    return "FSVideoDefinition " + fs_rules::lastComponent(_url);
}

// MARK: Video version

IVVideoVersionDefinition::IVVideoVersionDefinition(const IVVideoMasterDefinition& master)
    : FSStoredVideoVersion(master._url), _uuid(master.uuid()), _masterUuid(master.uuid()) {
    update(master);
}

void IVVideoVersionDefinition::update(const FSVideoMasterDefinition& master) {
    const auto* video = dynamic_cast<const IVVideoMasterDefinition*>(&master);
    if (!video)
        return;
    // Passes the master's own capture date, where the image version looks in the EXIF values.
    takeFromIVMaster(*this, *video, video->_captureDate);
}

std::shared_ptr<FSVideoVersionDefinition> IVVideoVersionDefinition::clone() const {
    return std::make_shared<IVVideoVersionDefinition>(*this);
}

std::optional<double> IVVideoVersionDefinition::catalogAspectRatio() const {
    const auto [width, height] = fs_rules::swapped(_masterFileWidth, _masterFileHeight, _masterRotation);
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    if (!width || !height || !(*height > 0) || !(*width > 0))
        return std::nullopt;
    return *width / *height;
}

} // namespace quor

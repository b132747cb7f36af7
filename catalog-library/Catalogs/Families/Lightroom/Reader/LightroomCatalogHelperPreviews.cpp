#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomPreviews.h"

// The previews of a version: the pyramid file of the catalog's previews bundle and its levels in
// previews.db, read by the previews helper from what the version knows.

namespace quor {

namespace {

std::optional<LightroomPreviewVersion> previewVersion(const VersionDefinition& version) {
    const auto* lightroom = dynamic_cast<const LightroomVersionDefinition*>(&version);
    if (!lightroom)
        return std::nullopt;
    LightroomPreviewVersion preview;
    preview.uuid = lightroom->_uuid;
    preview.pyramidPreviewPath = lightroom->pyramidPreviewPath();
    preview.pyramidLevelUuid = lightroom->pyramidLevelUuid;
    preview.digest = lightroom->digest();
    preview.fullSizePreviewPath = lightroom->_fullSizePreviewPath;
    preview.pixelWidth = lightroom->_pixelWidth;
    preview.pixelHeight = lightroom->_pixelHeight;
    preview.masterPixelWidth = lightroom->masterPixelWidth;
    preview.masterPixelHeight = lightroom->masterPixelHeight;
    preview.masterFileWidth = lightroom->_masterFileWidth;
    preview.masterFileHeight = lightroom->_masterFileHeight;
    preview.rotation = lightroom->rotation();
    preview.hasAnyAdjustment = [&] {
        const auto stack = lightroom->adjustments();
        return stack && stack->hasAnyAdjustment();
    }();
    return preview;
}

} // namespace

std::shared_ptr<LightroomPreviews> LightroomCatalogHelper::previewStore() {
    std::lock_guard lock(_stateMutex);
    if (!_previews)
        _previews = std::make_shared<LightroomPreviews>(catalogUrl);
    return _previews;
}

std::optional<VersionPreviews> LightroomCatalogHelper::allPreviews(const VersionDefinition& version) {
    const auto preview = previewVersion(version);
    if (!preview)
        return std::nullopt;
    return previewStore()->allPreviews(*preview);
}

std::optional<VersionPreview> LightroomCatalogHelper::fullSizePreview(const VersionDefinition& version) {
    const auto preview = previewVersion(version);
    if (!preview)
        return std::nullopt;
    return previewStore()->fullSizePreview(*preview);
}

} // namespace quor

#pragma once

// The one version of a photo asset: a Photos library keeps no table of versions, the asset row is
// both master and version. The version's uuid is the master's followed by "-MV", the only link
// between the two. The reader fills it from the master, the asset's row and the render plist
// (NewApplePhotosCatalogHelperVersions.cpp); afterwards it is only read.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosAssetMetadata.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace quor {

class NewApplePhotosImageAdjustmentStack;
class NewApplePhotosVersionDefinition;

// The stacks of the unedited versions of one read, one per geometry (the master's size, whether it is
// raw, the master's turn and the version's): such a stack says nothing else, and a library's unedited
// photos mostly share a handful of geometries.
class NewApplePhotosPlainStacks {
public:
    // The kept stack of `fresh`'s geometry, `fresh` itself the first time.
    std::shared_ptr<const NewApplePhotosImageAdjustmentStack>
    shared(std::shared_ptr<const NewApplePhotosImageAdjustmentStack> fresh);

private:
    // The sizes by their bits: -0.0 prints apart from 0.0, and a NaN orders like any other value.
    using Geometry = std::tuple<std::uint64_t, std::uint64_t, bool, std::int64_t, std::int64_t>;
    std::map<Geometry, std::shared_ptr<const NewApplePhotosImageAdjustmentStack>> _stacks;
};

class NewApplePhotosVersionDefinition final : public StoredVersion, public PhotoMetadataEntity {
public:
    NewApplePhotosVersionDefinition(std::string uuid, std::string masterUuid)
        : StoredVersion(std::move(uuid), std::move(masterUuid)) {}
    NewApplePhotosVersionDefinition() : StoredVersion("Unset", "Unset") {}

    std::optional<std::string> _versionName;
    std::int64_t versionNumber = -1;
    std::optional<std::string> versionPath;
    bool isOriginal = false;
    bool hasAdjustments = false;
    std::shared_ptr<const NewApplePhotosAssetMetadata> metadata;
    std::optional<EXIFOrientation> orientation;
    // Degrees the render plist's orientation sets; wins over `orientation`.
    std::optional<std::int64_t> rotationFromAdjustment;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<EXIFOrientation> masterOrientation;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> _masterPath;
    std::optional<std::string> _miniThumbnailPath;
    // Whether the edited render was a HEIC file when the version was read (else it is a JPEG).
    bool _editedRenderIsHEIC = false;
    std::optional<std::string> adjustmentDataPath;
    std::optional<std::int64_t> changeTag;
    std::shared_ptr<const NewApplePhotosImageAdjustmentStack> _adjustments;
    // Where the master file is opened (a regular file only, referenced volumes mapped); the EXIF of
    // a raw master is read through it.
    std::shared_ptr<const NewApplePhotosLibraryFolders> folders;

    // Reads the render plist at `adjustmentDataPath` into a new stack, stored in `_adjustments` and
    // answered (never null); sets `rotationFromAdjustment` for the plist's orientations 1, 3, 6, 8.
    // With `skipReadMetadataFromDisk` false a raw master's EXIF gives the camera's white balance.
    // Failures are logged and leave the stack's origin originalPartial; nothing is thrown. With
    // `plainStacks`, a version without edits and without a camera white balance gets the stack its
    // geometry shares with the other versions of the read.
    std::shared_ptr<const NewApplePhotosImageAdjustmentStack>
    buildAdjustmentsFromData(bool skipReadMetadataFromDisk, NewApplePhotosPlainStacks* plainStacks = nullptr);

    // --- PhotoDefinition
    std::optional<std::string> masterPath() const override { return _masterPath; }
    // MD5 of "NewApplePhotosVersionDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- VersionDefinition
    bool isMasterVersion() const override { return versionNumber < 2; }
    std::optional<std::string> caption() const { return metadata ? metadata->caption() : std::nullopt; }
    std::optional<std::string> copyright() const { return metadata ? metadata->rights() : std::nullopt; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override;
    // The derivatives and renders are named by the master's uuid in the library's folders, computed
    // on demand so that a version does not carry four long paths; none without the folders or
    // without the master's enclosing folder.
    std::optional<std::string> previewPath() const override;
    std::optional<std::string> thumbnailPath() const override;
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<std::string> fullSizeEditedPreviewPath() const;
    std::optional<std::string> fullSizeUneditedOriginalPreviewPath() const;
    // The edited render of an edited version, else the unedited full-size derivative.
    std::optional<std::string> fullSizePreviewPath() const override {
        return hasAdjustments ? fullSizeEditedPreviewPath() : fullSizeUneditedOriginalPreviewPath();
    }
    // `rotationFromAdjustment`, else the degrees of `orientation`.
    std::optional<std::int64_t> rotation() const override;
    std::optional<std::int64_t> masterRotation() const override;
    // The master's width over height; 0 without both or with a height not above 0.
    double masterAspectRatio() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    std::optional<std::string> metadataFilePath() const override { return _masterPath; }

    // "NewApplePhotos Version-<versionNumber> <versionName>".
    std::string description() const;

    bool operator==(const NewApplePhotosVersionDefinition& other) const { return _uuid == other._uuid; }
};

} // namespace quor

/*
 * Works out the derived values of masters, versions, videos and organizable items from their own
 * virtual accessors, so a reader's record gets them by answering the plain fields. Most methods
 * fetch those fields and hand them to free functions of CatalogEntityDefaults, which hold the file
 * access and the rules; names, the long edge and adjustment stacks are put together in place.
 * Nothing is remembered between calls, so an answer follows what the record holds at that moment.
 * Absent fields travel as empty optionals, not as errors.
 */
#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"

#include <algorithm>

namespace quor {

bool sameEntity(const CatalogObject& a, const CatalogObject& b) {
    return a.uuid() == b.uuid();
}

// Agrees with CatalogObjectEqual, as unordered containers require: pointers it calls equal hash
// alike, because only the uuid counts and a null hashes to 0.
std::size_t CatalogObjectHash::operator()(const std::shared_ptr<const CatalogObject>& object) const {
    return object ? std::hash<std::string>()(object->uuid()) : 0;
}

bool CatalogObjectEqual::operator()(const std::shared_ptr<const CatalogObject>& a,
                                    const std::shared_ptr<const CatalogObject>& b) const {
    // With a null on either side the pointers themselves are compared, so two nulls are equal and
    // a null never equals an entity.
    if (!a || !b)
        return a == b;
    return sameEntity(*a, *b);
}

std::optional<double> MasterDefinition::catalogAspectRatio() const {
    const auto width = fileWidth();
    const auto height = fileHeight();
    // The form !(x > 0) also refuses NaN, which x <= 0 would let through. 6000 by 4000 passes and
    // gives 1.5.
    if (!width || !height || !(*width > 0) || !(*height > 0))
        return std::nullopt;
    return *width / *height;
}

std::string MasterDefinition::defaultDescription() const {
    if (auto name = preferredFileName())
        return *name;
    return "Master(uuid:" + uuid();
}

std::optional<std::string> MasterDefinition::pairedFileName() const {
    const auto paired = pairedFilePath();
    if (!paired)
        return std::nullopt;
    // The qualifier is needed: inside the class a plain fileName finds the member, which takes no
    // argument. The same holds for the other quor:: calls here that share a member's name.
    const std::string second = quor::fileName(paired).value_or(std::string());
    const auto first = preferredFileName();
    const auto secondDot = second.rfind('.');
    // Without a name for this photo, or without an extension on the second file (no dot, or only a
    // leading one), there is nothing to join. The second file's own name is the answer then, or
    // nothing when that is empty.
    if (!first || secondDot == std::string::npos || secondDot == 0)
        return second.empty() ? std::nullopt : std::optional<std::string>(second);
    const auto firstDot = first->rfind('.');
    // Only the last dot ends the stem: "IMG.1994.CR2" beside "x.JPG" gives "IMG.1994.JPG". A name
    // such as ".scan" has no extension and stays whole.
    const std::string stem =
        firstDot == std::string::npos || firstDot == 0 ? *first : first->substr(0, firstDot);
    return stem + second.substr(secondDot);
}

std::optional<std::string> MasterDefinition::preferredFileName() const {
    // Only presence is tested, so an original name that is present but empty still wins over
    // fileName().
    if (auto original = originalFileName())
        return original;
    return fileName();
}

// An absent rotation and one of 0 both end as noRotation; hasIncompleteFileGeometry() is the
// method that tells them apart.
Rotation90 MasterDefinition::quarterTurn() const {
    return rotation90FromDegrees(rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);
}

std::optional<std::string> PhotoDefinition::volumeName() const {
    return quor::volumeName(masterPath());
}

std::optional<std::string> PhotoDefinition::fileName() const {
    return quor::fileName(masterPath());
}

Rotation90 MasterDefinition::rotation90() const {
    return rotation90FromDegrees(rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);
}

std::int64_t MasterDefinition::exifOrientation() const {
    return exifOrientationOfDegrees(rotation());
}

std::optional<BestThumbnail> MasterDefinition::bestThumbnail(std::optional<ThumbnailsSize> size) const {
    return quor::bestThumbnail(miniThumbnailPath(), thumbnailPath(), previewPath(), size, isRawFileExtension);
}

std::string MasterDefinition::sizeDescription() const {
    return quor::sizeDescription(fileFormat(), fileWidth(), fileHeight());
}

bool MasterDefinition::hasIncompleteFileGeometry() const {
    return quor::hasIncompleteFileGeometry(fileWidth(), fileHeight(), rotation());
}

std::pair<std::optional<double>, std::optional<double>> MasterDefinition::imageFileSize() const {
    return quor::imageFileSize(masterPath());
}

std::optional<double> MasterDefinition::resolvedPixelWidth() const {
    std::optional<double> cached;
    // Cached properties exist only on records that also implement HasMasterFileProperties. That
    // class derives virtually from this one, so the downcast must be a dynamic_cast; static_cast
    // cannot leave a virtual base.
    if (const auto* withProperties = dynamic_cast<const HasMasterFileProperties*>(this)) {
        if (auto properties = withProperties->masterIOProperties())
            cached = properties->pixelWidth();
    }
    // The file read is passed as a function so that the file is opened only when both the stored
    // and the cached width are absent.
    return resolvedPixelDimension(pixelWidth(), cached, [this] { return imageFileSize().first; });
}

std::optional<double> MasterDefinition::resolvedPixelHeight() const {
    std::optional<double> cached;
    if (const auto* withProperties = dynamic_cast<const HasMasterFileProperties*>(this)) {
        if (auto properties = withProperties->masterIOProperties())
            cached = properties->pixelHeight();
    }
    // By default imageFileSize() reads both sides and one is dropped here, so a master with
    // neither value stored nor cached opens its file once for the width and again for the height.
    return resolvedPixelDimension(pixelHeight(), cached, [this] { return imageFileSize().second; });
}

std::optional<std::pair<double, double>> MasterDefinition::pixelSize() const {
    return sizePair(pixelWidth(), pixelHeight());
}

std::optional<std::pair<double, double>> MasterDefinition::fileSizePair() const {
    return sizePair(fileWidth(), fileHeight());
}

std::optional<CCT> MasterDefinition::computeCCT() const {
    return quor::computeCCT(masterPath(), isTrulyRaw());
}

std::optional<std::array<double, 4>> MasterDefinition::asShotCameraMultipliers() const {
    // Uses the stored cct() and does not fall back on computeCCT(), so a master whose colour
    // temperature has not been read yet gets nothing.
    return quor::asShotCameraMultipliers(masterPath(), cct());
}

std::optional<double> VersionDefinition::longEdge() const {
    auto width = pixelWidth();
    auto height = pixelHeight();
    if (!width || !height)
        return std::nullopt;
    return std::max(*width, *height);
}

Rotation90 VersionDefinition::quarterTurn() const {
    return rotation90FromDegrees(rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);
}

// Asks only whether a path is recorded; the disk is not consulted, so true does not promise that a
// file exists.
bool VersionDefinition::hasPreviewPath() const {
    return previewPath() || thumbnailPath() || miniThumbnailPath() || pyramidPreviewPath() ||
           fullSizePreviewPath();
}

std::optional<std::pair<double, double>> VersionDefinition::pixelSize() const {
    return sizePair(pixelWidth(), pixelHeight());
}

EmptyImageAdjustmentStack VersionDefinition::makeEmptyAdjustmentStack(bool keepingGeometry) const {
    EmptyImageAdjustmentStack stack;
    stack._originalImageSize = Size{masterFileWidth().value_or(0), masterFileHeight().value_or(0)};
    stack._originalImageIsRaw = hasRawMaster();
    stack._hasNonSupportedAdjustments = false;
    stack._hasStandardAdjustmentsAppliedLocally = false;
    stack._originalImageRotation = masterRotation().value_or(0);
    // The version's rotation goes in as it stands; the master's rotation is kept beside it and is
    // not added here.
    stack._combinedRotation = rotation().value_or(0);
    if (keepingGeometry) {
        // A version without a stack of its own leaves crop, straighten and flip as a new stack has
        // them, so both values of keepingGeometry then give the same result.
        if (auto own = adjustments()) {
            stack._cropAdjustment = own->cropAdjustment();
            stack._straightenAdjustment = own->straightenAdjustment();
            stack._flipAdjustment = own->flipAdjustment();
        }
    }
    return stack;
}

EmptyImageAdjustmentStack VersionDefinition::uneditedAdjustmentStack() const {
    return makeEmptyAdjustmentStack(false);
}

EmptyImageAdjustmentStack VersionDefinition::geometryAdjustmentStack() const {
    return makeEmptyAdjustmentStack(true);
}

std::optional<std::string> VideoMasterDefinition::preferredFileName() const {
    // Repeats the rule of MasterDefinition, because a video master shares only MasterCatalogObject
    // with it and inherits none of its naming.
    if (auto original = originalFileName())
        return original;
    return fileName();
}

std::string VideoMasterDefinition::defaultDescription() const {
    if (auto name = preferredFileName())
        return *name;
    return "Master(uuid:" + uuid();
}

Rotation90 VideoMasterDefinition::rotation90() const {
    return rotation90FromDegrees(rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);
}

Rotation90 VideoVersionDefinition::rotation90() const {
    return rotation90FromDegrees(rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);
}

std::vector<std::shared_ptr<Organizable>> Organizable::path(const OrganizablePathResolver* resolver,
                                                            bool includingSelf) const {
    if (resolver == nullptr)
        return {};
    // The item contributes only its uuid; the walk, its order and the answer for an unknown uuid
    // are the resolver's.
    return resolver->ancestors(uuid(), includingSelf);
}

} // namespace quor

/*
 * Answers geometry, capture time, texts and preview paths for file-system records from two inputs:
 * the path and the metadata block that fsMetadata() returns. A record's method usually passes that
 * block to a small helper, which goes through exifOf, where a null block and a block without EXIF
 * become one null pointer; missing data therefore surfaces as an empty optional. Sizes pass
 * through three stages: the stored size, the size after rotation, then the aspect ratio. Nothing
 * is cached here, so answers follow a replaced metadata block at once.
 */
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"

#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/ImageType.h"

namespace quor {

namespace fs_rules {

// Mirrored orientations share the angle of their unmirrored partner, so the flip is lost: TopRight
// gives 0 like TopLeft, and LeftTop gives 90 like RightTop.
std::optional<std::int64_t> rotationDegrees(const std::optional<EXIFOrientation>& orientation) {
    if (!orientation)
        return std::nullopt;
    switch (*orientation) {
    case EXIFOrientation::TopLeft:
    case EXIFOrientation::TopRight:
        return 0;
    case EXIFOrientation::BottomRight:
    case EXIFOrientation::BottomLeft:
        return 180;
    case EXIFOrientation::LeftTop:
    case EXIFOrientation::RightTop:
        return 90;
    case EXIFOrientation::RightBottom:
    case EXIFOrientation::LeftBottom:
        return 270;
    }
    // Reached only by a value outside the eight enumerators, such as one cast from a raw number.
    return std::nullopt;
}

std::pair<std::optional<double>, std::optional<double>>
swapped(std::optional<double> width, std::optional<double> height, std::optional<std::int64_t> rotation) {
    // An absent rotation counts as no turn. 4000 x 3000 with 90 becomes 3000 x 4000, and an absent
    // side moves too: a lone width of 4000 comes back as a lone height.
    if (rotation && (*rotation == 90 || *rotation == 270))
        return {height, width};
    return {width, height};
}

double aspectRatio(std::optional<double> width, std::optional<double> height) {
    // Written as a negated comparison so that a NaN height is rejected along with zero and
    // negative ones.
    if (!width || !height || !(*height > 0))
        return 0;
    return *width / *height;
}

// The pointer is borrowed from the metadata block and must not outlive the caller's shared
// reference. A temporary passed straight from fsMetadata() lasts until the full call expression
// ends, which is long enough for the helpers below.
const EXIF* exifOf(const FSPhotoMetadataRef& metadata) {
    if (!metadata || !metadata->exif())
        return nullptr;
    return &*metadata->exif();
}

std::optional<std::string> colorSpaceName(const FSPhotoMetadataRef& metadata) {
    const EXIF* exif = exifOf(metadata);
    if (!exif || !exif->photo.colorSpace)
        return std::nullopt;
    return *exif->photo.colorSpace == EXIFColorSpace::sRGB ? std::string("sRGB IEC61966-2.1") : std::string();
}

// No separator is added, so prefix "FSMasterDigest" and identifier "42" hash "FSMasterDigest42".
// The differing prefixes keep a master and a version with the same identifier apart; changing one
// changes every digest built with it.
std::string digest(std::string_view prefix, const std::string& uuid) {
    return CatalogVolume::md5Text(std::string(prefix) + uuid);
}

std::string lastComponent(std::string_view text) {
    // Drops trailing slashes, so "a/b/" yields "b". One character is always kept, and a path of
    // "/" therefore ends as the empty text.
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::optional<std::string> holdingFolderName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view folder = path.substr(0, slash);
    // Runs down to nothing, unlike the loop above: "a//b.jpg" still yields "a", while "//b.jpg"
    // leaves no folder.
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty())
        return std::nullopt;
    std::string name = lastComponent(folder);
    // Relative markers name no folder, so "./b.jpg" has no holding folder name.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return name;
}

} // namespace fs_rules

namespace {

std::optional<double> imageDimension(const FSPhotoMetadataRef& metadata, bool width) {
    const EXIF* exif = fs_rules::exifOf(metadata);
    if (!exif)
        return std::nullopt;
    const auto value = width ? exif->image.pixelWidth : exif->image.pixelHeight;
    if (!value)
        return std::nullopt;
    return static_cast<double>(*value);
}

std::optional<std::int64_t> imageRotation(const FSPhotoMetadataRef& metadata) {
    const EXIF* exif = fs_rules::exifOf(metadata);
    return exif ? fs_rules::rotationDegrees(exif->image.orientation) : std::nullopt;
}

// The member pointer lets one helper serve the duration and both sizes. The field is optional
// itself, so the result can be absent even when EXIF is present.
std::optional<double> videoValue(const FSPhotoMetadataRef& metadata,
                                 std::optional<double> EXIF::ExifVideo::*member) {
    const EXIF* exif = fs_rules::exifOf(metadata);
    return exif ? exif->video.*member : std::nullopt;
}

std::optional<Date> captureDateOf(const FSPhotoMetadataRef& metadata) {
    const EXIF* exif = fs_rules::exifOf(metadata);
    return exif ? exif->_captureDate : std::nullopt;
}

std::optional<std::int32_t> captureOffsetOf(const FSPhotoMetadataRef& metadata) {
    const EXIF* exif = fs_rules::exifOf(metadata);
    // An offset is handed out only together with a date, since it has no meaning alone.
    return exif && exif->_captureDate ? exif->_captureOffset : std::nullopt;
}

// The wall clock moved back by its zone's offset, where the zone is known.
std::optional<Date> instantOf(const std::optional<Date>& date, const std::optional<std::int32_t>& offset) {
    // Without an offset the wall clock is returned unchanged, so the result is absent only when
    // the date is.
    return date && offset ? std::optional<Date>(date->addingTimeInterval(-*offset)) : date;
}

std::string extensionOf(const std::string& path) {
    // Lower case gives "IMG.JPG" and "img.jpg" the same key for the extension sets.
    return file_kind::lowercased(file_kind::pathExtension(path));
}

} // namespace

// MARK: Masters

std::optional<std::string> FSMasterDefinition::copyright() const {
    // The local reference keeps the block alive and makes the null test and the read use the same
    // block.
    const auto metadata = fsMetadata();
    return metadata ? metadata->rights() : std::nullopt;
}

std::optional<std::string> FSMasterDefinition::caption() const {
    const auto metadata = fsMetadata();
    return metadata ? metadata->caption() : std::nullopt;
}

double FSMasterDefinition::aspectRatio() const {
    // Uses the turned size: a stored 4000 x 3000 with rotation 90 gives 0.75.
    return fs_rules::aspectRatio(pixelWidth(), pixelHeight());
}

std::string FSMasterDefinition::description() const {
    return "FSMasterDefinition " + fileName().value_or("unknown");
}

std::optional<std::string> FSMasterDefinition::previewPath() const {
    // Decided by the extension alone; the file's contents are not looked at.
    if (image_type::jpgExtensions().count(extensionOf(filePath())))
        return filePath();
    return std::nullopt;
}

std::optional<double> FSMasterDefinition::fileWidth() const {
    return imageDimension(fsMetadata(), true);
}
std::optional<double> FSMasterDefinition::fileHeight() const {
    return imageDimension(fsMetadata(), false);
}
std::optional<std::int64_t> FSMasterDefinition::rotation() const {
    return imageRotation(fsMetadata());
}

std::optional<double> FSMasterDefinition::pixelWidth() const {
    // Needs both stored sides, because after a quarter turn the width is the stored height.
    return fs_rules::swapped(fileWidth(), fileHeight(), rotation()).first;
}

std::optional<double> FSMasterDefinition::pixelHeight() const {
    return fs_rules::swapped(fileWidth(), fileHeight(), rotation()).second;
}

std::optional<Date> FSMasterDefinition::captureDate() const {
    return captureDateOf(fsMetadata());
}

std::optional<std::int32_t> FSMasterDefinition::captureZoneOffset() const {
    return captureOffsetOf(fsMetadata());
}

std::optional<Date> FSMasterDefinition::captureInstant() const {
    // Goes through the virtual getters, so a derived record that overrides the date or the offset
    // changes the instant as well.
    return instantOf(captureDate(), captureZoneOffset());
}

// MARK: Versions

std::optional<std::string> FSVersionDefinition::caption() const {
    const auto metadata = fsMetadata();
    return metadata ? metadata->caption() : std::nullopt;
}

std::optional<std::string> FSVersionDefinition::copyright() const {
    const auto metadata = fsMetadata();
    return metadata ? metadata->rights() : std::nullopt;
}

std::optional<Date> FSVersionDefinition::captureDate() const {
    return captureDateOf(fsMetadata());
}

std::optional<std::int32_t> FSVersionDefinition::captureZoneOffset() const {
    return captureOffsetOf(fsMetadata());
}

std::optional<Date> FSVersionDefinition::captureInstant() const {
    return instantOf(captureDate(), captureZoneOffset());
}
std::optional<double> FSVersionDefinition::masterFileWidth() const {
    return imageDimension(fsMetadata(), true);
}
std::optional<double> FSVersionDefinition::masterFileHeight() const {
    return imageDimension(fsMetadata(), false);
}
std::optional<std::int64_t> FSVersionDefinition::masterRotation() const {
    // Read from the version's own metadata block, without asking the master.
    return imageRotation(fsMetadata());
}

std::optional<double> FSVersionDefinition::masterPixelWidth() const {
    return fs_rules::swapped(masterFileWidth(), masterFileHeight(), masterRotation()).first;
}

std::optional<double> FSVersionDefinition::masterPixelHeight() const {
    return fs_rules::swapped(masterFileWidth(), masterFileHeight(), masterRotation()).second;
}

double FSVersionDefinition::masterAspectRatio() const {
    return fs_rules::aspectRatio(masterPixelWidth(), masterPixelHeight());
}

std::optional<std::string> FSVersionDefinition::fullSizePreviewPath() const {
    // Excludes raw files only, so a file whose extension is in neither set has a path here
    // although the master's previewPath() is absent.
    if (image_type::rawExtensions().count(extensionOf(filePath())))
        return std::nullopt;
    return filePath();
}

std::string FSVersionDefinition::description() const {
    return "FSVersionDefinition " + fs_rules::lastComponent(filePath());
}

// MARK: Videos

std::optional<double> FSVideoMasterDefinition::duration() const {
    // Videos read duration and size from the EXIF video section, not from the image section that
    // photos use.
    return videoValue(fsMetadata(), &EXIF::ExifVideo::duration);
}
std::optional<double> FSVideoMasterDefinition::fileWidth() const {
    return videoValue(fsMetadata(), &EXIF::ExifVideo::pixelWidth);
}
std::optional<double> FSVideoMasterDefinition::fileHeight() const {
    return videoValue(fsMetadata(), &EXIF::ExifVideo::pixelHeight);
}

std::optional<std::string> FSVideoMasterDefinition::name() const {
    const auto file = fs_rules::lastComponent(filePath());
    const auto dot = file.rfind('.');
    // A leading dot does not start an extension: ".clip" stays whole, "a.b.mov" becomes "a.b", and
    // a name without a dot is returned as it is.
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string FSVideoMasterDefinition::description() const {
    return "FSVideoDefinition " + fileName().value_or("unknown");
}

std::optional<double> FSVideoVersionDefinition::masterFileWidth() const {
    return videoValue(fsMetadata(), &EXIF::ExifVideo::pixelWidth);
}
std::optional<double> FSVideoVersionDefinition::masterFileHeight() const {
    return videoValue(fsMetadata(), &EXIF::ExifVideo::pixelHeight);
}
std::optional<std::int64_t> FSVideoVersionDefinition::masterRotation() const {
    return imageRotation(fsMetadata());
}

std::optional<double> FSVideoVersionDefinition::masterPixelWidth() const {
    // Combines the video section's size with the image section's rotation: 1920 x 1080 with
    // RightTop gives a width of 1080, while the video master reports its stored 1920.
    return fs_rules::swapped(masterFileWidth(), masterFileHeight(), masterRotation()).first;
}

std::optional<double> FSVideoVersionDefinition::masterPixelHeight() const {
    return fs_rules::swapped(masterFileWidth(), masterFileHeight(), masterRotation()).second;
}

std::string FSVideoVersionDefinition::description() const {
    return "FSVideoVersionDefinition " + fs_rules::lastComponent(filePath());
}

// MARK: Folders

std::vector<std::string> FSOrganizationFolder::versionUuids() const {
    // Note the near-identical names: versionsUuids() is the record's set, this method its copy as
    // a vector. The copy is in the set's ascending order, free of duplicates, and unaffected by
    // later inserts.
    const auto& members = versionsUuids();
    return {members.begin(), members.end()};
}

} // namespace quor

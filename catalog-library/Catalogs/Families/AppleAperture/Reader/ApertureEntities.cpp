/*
 * Works out what the Aperture records do not store outright: the root an item hangs under,
 * digests, shown sizes and log texts. It also fills gaps in a master from its image file, and
 * turns a version's preview into a new master and version. The file reads go through
 * aperture_paths::regularFile and keep their results in the master itself, so they change the
 * record, while synthesis is const and works on copies. Digests rest on the uuid alone, so a
 * record given a new uuid gets a new digest, and a changed size or path leaves it as it was.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureEntities.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"
#include "core/Utils/Extensions/TextOperations.h"

#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/ReaderBase/EntityDigests.h"
#include "catalog-library/Metadata/EXIF.h"

#include <fmt/format.h>

#include <map>

namespace quor {

namespace aperture_records {

OrganizableRootType rootType(const std::optional<std::string>& parentUuid) {
    // This test must come first, because the comparisons below dereference the optional. A parent
    // of "LibraryFolder" matches neither root and ends as unset, just like a missing parent.
    if (!parentUuid)
        return OrganizableRootType::unset;
    if (*parentUuid == projectsRootUuid)
        return OrganizableRootType::projects;
    if (*parentUuid == albumsRootUuid)
        return OrganizableRootType::albums;
    return OrganizableRootType::unset;
}

} // namespace aperture_records

namespace records = aperture_records;

// MARK: ApertureImportDefinition

std::string ApertureImportDefinition::description() const {
    const std::optional<std::string> date =
        _importDate ? std::optional(CatalogSignature::iso8601Text(*_importDate)) : std::nullopt;
    return "Aperture Import Definition: uuid=" + _uuid + " date=" + records::optionalText(date);
}

// MARK: ApertureMasterDefinition

std::string ApertureMasterDefinition::digest() const {
    return entity_digests::apertureMasterDigest(_uuid);
}

void ApertureMasterDefinition::readIOProperties(bool deep) {
    // Properties already held are never read again. An attempt that yields none leaves the field
    // empty, so a later call tries the file once more.
    if (_masterIOProperties)
        return;
    if (!deep && _fileWidth && _fileHeight && _rotation)
        return;
    if (!path)
        return;
    if (const auto file = aperture_paths::regularFile(*path))
        if (const auto source = ImageSource::make(*file))
            _masterIOProperties = source->properties(0);
    // When the file could not be read, both values are absent and the steps below leave sizes and
    // rotation as the library gave them.
    const auto width = _masterIOProperties ? _masterIOProperties->pixelWidth() : std::nullopt;
    const auto height = _masterIOProperties ? _masterIOProperties->pixelHeight() : std::nullopt;
    // A size above 0 from the library wins over the file's. If the file reports no width either,
    // the old value stays, be it absent or 0.
    if (!_fileWidth || *_fileWidth == 0)
        _fileWidth = width ? width : _fileWidth;
    if (!_fileHeight || *_fileHeight == 0)
        _fileHeight = height ? height : _fileHeight;
    // Unlike the sizes, the rotation is replaced even when the library supplied one, as soon as
    // the file's properties are there.
    if (_masterIOProperties) {
        // Indexed by EXIF orientation minus 1, in clockwise degrees: orientation 6 reads entry 5
        // and gives 90, orientation 8 gives 270. Mirrored orientations share the angle of their
        // pair, so 2 gives 0 like 1 and the mirroring itself is not kept.
        static constexpr std::int64_t degrees[] = {0, 0, 180, 180, 90, 90, 270, 270};
        const std::int64_t orientation = _masterIOProperties->orientation();
        // The range check guards the array index; a value outside 1 to 8 keeps the rotation
        // already held.
        if (orientation >= 1 && orientation <= 8)
            _rotation = degrees[orientation - 1];
    }
}

void ApertureMasterDefinition::computeMasterCCT() {
    // Clearing the value here keeps an earlier result from outliving a file that is no longer
    // reachable.
    if (!path || !aperture_paths::regularFile(*path)) {
        _cct.reset();
        return;
    }
    _cct = computeCCT();
}

VersionPreviewMaster ApertureMasterDefinition::synthesize(const VersionDefinition& version,
                                                          const VersionPreview& preview,
                                                          const std::string& namingSuffix,
                                                          bool applySuffixToVersionName) const {
    if (version.masterUuid() != _uuid)
        return {};
    // The copy made below needs the concrete record with all its fields, which the interface does
    // not offer, so a version of another kind is turned away with an empty result.
    const auto* apertureVersion = dynamic_cast<const AperturePhotoVersionDefinition*>(&version);
    if (!apertureVersion)
        return {};
    // Only trailing whitespace goes: " edit " becomes " edit", and "/p/a.jpg" then becomes "/p/a
    // edit.jpg".
    const std::string suffix = trimmingTrailingWhitespace(namingSuffix);
    // This local hides the member of the same name. From here on `path` is the preview's target
    // path, and the original master's file plays no part.
    std::optional<std::string> path = preview.path;
    if (path && !suffix.empty()) {
        const std::filesystem::path original(*path);
        path = (original.parent_path() / (original.stem().string() + suffix + original.extension().string()))
                   .string();
    }
    std::optional<Size> size;
    // Stated dimensions count only as a pair; with just one of them both are measured. A preview
    // that has a path is measured from its file, and its bytes are not tried even if that fails.
    if (preview.width && preview.height)
        size = Size{*preview.width, *preview.height};
    else if (preview.path)
        size = ImageUtilities::imageSize(std::filesystem::path(*preview.path));
    else if (preview.data)
        size = ImageUtilities::imageSize(preview.data);
    // The preview's kind by its file's extension; encoded bytes without a file are a JPEG.
    ImageType type = ImageType::Unknown;
    if (preview.path) {
        const std::string extension = std::filesystem::path(*preview.path).extension().string();
        // extension() keeps the leading dot, which substr(1) drops, so ".jpg" is looked up as
        // "jpg". Without the emptiness test, substr(1) would throw for a file that has no
        // extension.
        if (!extension.empty())
            type = image_type::fromFileExtension(std::string_view(extension).substr(1));
    } else if (preview.data) {
        type = ImageType::JPG;
    }
    static const std::map<ImageType, std::string> subtypes = {{ImageType::DNG, "RAWST"},
                                                              {ImageType::RAW, "RAWST"},
                                                              {ImageType::JPG, "JPGST"},
                                                              {ImageType::TIFF, "TIFST"},
                                                              {ImageType::GIF, "GIFST"}};

    // Starts from a full copy, so fields not reset below, such as the name and the shared metadata
    // record, carry over from the original.
    auto master = std::make_shared<ApertureMasterDefinition>(*this);
    // The copy needs an identity of its own: with the old uuid it would compare equal to the
    // original and share its digest.
    master->_uuid = randomUUIDString();
    master->modelId = 0;
    master->_isTrulyRaw = false;
    master->_fileIsReference = false;
    master->_fileFormat = type;
    // Kinds absent from the table, Unknown among them, get the general "IMGST".
    const auto subtype = subtypes.find(type);
    master->subtype = subtype == subtypes.end() ? std::string("IMGST") : subtype->second;
    master->path = path;
    master->imagePath = path;
    master->imageEnclosingFolderPath =
        path ? std::optional(std::filesystem::path(*path).parent_path().string()) : std::nullopt;
    master->_thumbnailPath.reset();
    master->_miniThumbnailPath.reset();
    master->_previewPath.reset();
    master->_fileWidth = size ? std::optional(size->width) : std::nullopt;
    master->_fileHeight = size ? std::optional(size->height) : std::nullopt;
    // Has to be set before the version asks for pixelWidth() and pixelHeight() below, since a
    // leftover 90 or 270 would exchange the two.
    master->_rotation = 0;
    // Known only for a preview held as bytes; one given by path alone leaves the file size absent.
    master->fileSize = preview.data ? std::optional<std::uint64_t>(preview.data->size()) : std::nullopt;

    auto copy = std::make_shared<AperturePhotoVersionDefinition>(*apertureVersion);
    copy->_adjustments.reset();
    // Ties the pair together through the new master's uuid, which must therefore be assigned
    // before this point.
    copy->_masterUuid = master->_uuid;
    copy->_uuid = randomUUIDString();
    // Any number below 2 makes isMasterVersion() true, so the copy counts as its new master's own
    // version.
    copy->versionNumber = 0;
    copy->_masterFileWidth = master->_fileWidth;
    copy->_masterFileHeight = master->_fileHeight;
    copy->_masterRotation = 0;
    copy->_pixelWidth = master->pixelWidth();
    copy->_pixelHeight = master->pixelHeight();
    copy->_rotation = 0;
    copy->_masterPath = preview.path;
    copy->_thumbnailPath.reset();
    copy->_miniThumbnailPath.reset();
    copy->_previewPath.reset();
    // A version without a name ends up named by the suffix alone.
    if (!suffix.empty() && applySuffixToVersionName)
        copy->_versionName = copy->_versionName.value_or("") + suffix;
    return VersionPreviewMaster{master, copy, namingSuffix.empty() ? std::nullopt : preview.path};
}

std::string ApertureMasterDefinition::description() const {
    return "Aperture Master " + name.value_or("Unnamed");
}

// MARK: AperturePhotoVersionDefinition

std::string AperturePhotoVersionDefinition::digest() const {
    return entity_digests::prefixedDigest(records::versionDigestPrefix, _uuid);
}

// Turned by the master's rotation, not the version's: a 4000 by 3000 file at 90 degrees gives 3000
// here and 4000 for the height, hence a ratio of 0.75.
std::optional<double> AperturePhotoVersionDefinition::masterPixelWidth() const {
    return entity_geometry::shownWidth(_masterFileWidth, _masterFileHeight, _masterRotation);
}

std::optional<double> AperturePhotoVersionDefinition::masterPixelHeight() const {
    return entity_geometry::shownHeight(_masterFileWidth, _masterFileHeight, _masterRotation);
}

double AperturePhotoVersionDefinition::masterAspectRatio() const {
    return entity_geometry::aspectRatio(masterPixelWidth(), masterPixelHeight());
}

std::string AperturePhotoVersionDefinition::description() const {
    return fmt::format("ApertureVersion-{} {} for master {}", versionNumber, _versionName.value_or("?"),
                       _masterUuid);
}

// MARK: ApertureVideoMasterDefinition

std::string ApertureVideoMasterDefinition::digest() const {
    return entity_digests::prefixedDigest(records::videoDigestPrefix, _uuid);
}

// MARK: ApertureVideoVersionDefinition

std::optional<double> ApertureVideoVersionDefinition::masterPixelWidth() const {
    return entity_geometry::shownWidth(masterFileWidth, masterFileHeight, masterRotation);
}

std::optional<double> ApertureVideoVersionDefinition::masterPixelHeight() const {
    return entity_geometry::shownHeight(masterFileWidth, masterFileHeight, masterRotation);
}

double ApertureVideoVersionDefinition::masterAspectRatio() const {
    return entity_geometry::aspectRatio(masterPixelWidth(), masterPixelHeight());
}

std::string ApertureVideoVersionDefinition::digest() const {
    return entity_digests::prefixedDigest(records::versionDigestPrefix, _uuid);
}

// MARK: ApertureStackDefinition

std::string ApertureStackDefinition::description() const {
    return fmt::format("ApertureStack (uuid = {}) of size {}", _uuid, _versionUuids.size());
}

// MARK: ApertureAlbumDefinition

std::vector<std::string> ApertureAlbumDefinition::versionUuids() const {
    // Hands out a copy, so changing the result does not touch the album. A missing list and an
    // empty one look the same to the caller.
    return _versionUuids.value_or(std::vector<std::string>{});
}

std::size_t ApertureAlbumDefinition::size() const {
    // Counts in place rather than through versionUuids(), which would copy the whole list.
    return _versionUuids ? _versionUuids->size() : 0;
}

std::string ApertureAlbumDefinition::description() const {
    return fmt::format("Album '{}' : size={} uuid={}, parentUuid={}", _name, size(), _uuid,
                       _parentUuid.value_or("unspecified"));
}

std::string ApertureAlbumDefinition::debugDescription() const {
    return "Aperture " + description();
}

// MARK: ApertureProjectDefinition, ApertureOrganizationFolder

std::string ApertureProjectDefinition::description() const {
    return "Aperture Project '" + _name + "' : uuid=" + _uuid;
}

std::string ApertureOrganizationFolder::description() const {
    return "Aperture Folder '" + _name + "' : uuid=" + _uuid;
}

// MARK: ApertureFileVolume

std::string ApertureFileVolume::description() const {
    return "Aperture File Volume '" + name + "'";
}

std::string ApertureFileVolume::debugDescription() const {
    return description() + " with url:" + fileUrl().value_or("");
}

// MARK: ApertureFaceDefinition, ApertureDetectedFace

std::string ApertureFaceDefinition::description() const {
    return fmt::format("Aperture Face: uuid={} name={} full name={} email={}", _uuid, _name,
                       fullName.value_or("Unset"), email.value_or("Unset"));
}

std::string ApertureFaceDefinition::debugDescription() const {
    return fmt::format("Aperture Face: name={} full name={} email={}", _name, fullName.value_or("Unset"),
                       email.value_or("Unset"));
}

std::string ApertureDetectedFace::description() const {
    // A confidence of -1.0 marks an unknown value, keeping it apart from a real 0. The rectangle
    // shown is the oriented one, not the stored `_rect`.
    return fmt::format("Aperture Detected Face: masterId={} faceUuid={} rect={} ⦞={} confidence={}",
                       _masterId, _faceUuid, orientedRect().shortDescription(0.001), _rotation,
                       realText(confidence.value_or(-1.0)));
}

} // namespace quor

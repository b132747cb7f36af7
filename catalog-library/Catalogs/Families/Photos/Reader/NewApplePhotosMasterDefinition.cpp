#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosMasterDefinition.h"

#include "catalog-library/Metadata/EXIF.h"
#include "core/Imaging/ImageSource.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/PathMapping/FileLookup.h"
#include "platform/PathMapping/PathMapping.h"

#include <fmt/format.h>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

std::string prefixed(const fs::path& folder, const std::string& uuid, std::string_view suffix,
                     std::string_view extension) {
    // No uuid, or one from the root, is joined as a path joins it; any other is two relative
    // components, appended as a path appends them (a separator unless the folder ends in one).
    if (uuid.empty() || uuid.front() == '/') {
        const std::string first = uuid.empty() ? std::string() : uuid.substr(0, 1);
        return (folder / first / (uuid + std::string(suffix) + "." + std::string(extension))).string();
    }
    const std::string& base = folder.native();
    std::string path;
    path.reserve(base.size() + 3 + uuid.size() + suffix.size() + 1 + extension.size());
    path = base;
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    path.push_back(uuid.front());
    path.push_back('/');
    path.append(uuid).append(suffix).append(".").append(extension);
    return path;
}

} // namespace

std::string NewApplePhotosLibraryFolders::derivative(const std::string& uuid, std::string_view suffix,
                                                     std::string_view extension) const {
    return prefixed(derivatives, uuid, suffix, extension);
}

std::string NewApplePhotosLibraryFolders::miniThumbnail(const std::string& uuid, std::string_view suffix,
                                                        std::string_view extension) const {
    return prefixed(miniThumbnails, uuid, suffix, extension);
}

std::string NewApplePhotosLibraryFolders::render(const std::string& uuid, std::string_view suffix,
                                                 std::string_view extension) const {
    return prefixed(renders, uuid, suffix, extension);
}

std::optional<fs::path> NewApplePhotosLibraryFolders::regularFile(const std::string& storedPath) const {
    const fs::path local = PathMapping(*volumes).resolve(storedPath);
    // A test's made-up machine is asked first, and only then: the one look below is all a file of
    // this machine needs.
    if (FileLookup::isReplaced() && !FileLookup::current().isPresent(local))
        return std::nullopt;
    std::error_code error;
    // The link itself is asked: a library's file that is a link could name any file of this machine.
    const auto status = fs::symlink_status(local, error);
    if (error || status.type() != fs::file_type::regular)
        return std::nullopt;
    return local;
}

std::optional<std::int64_t> newApplePhotosRotation(std::optional<EXIFOrientation> orientation) {
    if (!orientation)
        return std::nullopt;
    return rotationDegrees(*orientation);
}

bool newApplePhotosIsQuarterTurn(std::optional<EXIFOrientation> orientation) {
    return orientation && swapsDimensions(*orientation);
}

std::optional<EXIFOrientation> newApplePhotosOrientation(std::optional<std::int64_t> stored) {
    if (!stored)
        return EXIFOrientation::TopLeft;
    if (*stored < 1 || *stored > 8)
        return std::nullopt;
    return static_cast<EXIFOrientation>(*stored);
}

// MARK: Master

std::string NewApplePhotosMasterDefinition::digest() const {
    return md5Hex("ApplePhotosMasterDigest" + _uuid);
}

std::optional<std::string> NewApplePhotosMasterDefinition::previewPath() const {
    if (!folders)
        return std::nullopt;
    return folders->derivative(_uuid, "_1_100_o", "jpeg");
}

std::optional<std::string> NewApplePhotosMasterDefinition::thumbnailPath() const {
    if (!folders)
        return std::nullopt;
    return folders->derivative(_uuid, "_1_105_c", "jpeg");
}

std::optional<std::string> NewApplePhotosMasterDefinition::miniThumbnailPath() const {
    if (!folders)
        return std::nullopt;
    return folders->miniThumbnail(_uuid, "_4_5005_c", "jpeg");
}

std::optional<fs::path> NewApplePhotosMasterDefinition::localFile() const {
    if (!_masterPath || !folders)
        return std::nullopt;
    return folders->regularFile(*_masterPath);
}

void NewApplePhotosMasterDefinition::readIOProperties(bool deep) {
    if (_masterIOProperties)
        return;
    if (!deep && _fileWidth && _fileHeight && orientation)
        return;
    const auto file = localFile();
    if (!file)
        return;
    if (const auto source = ImageSource::make(*file))
        _masterIOProperties = source->properties(0);
    fillUnknownFileSize(_masterIOProperties ? &*_masterIOProperties : nullptr);
}

void NewApplePhotosMasterDefinition::computeMasterCCT() {
    // Only a raw file has an as-shot temperature: the others are not looked for on disk at all.
    if (!_isTrulyRaw) {
        _cct.reset();
        return;
    }
    const auto file = localFile();
    if (!file) {
        _cct.reset();
        return;
    }
    // The colour temperature is read from the file as this machine opens it.
    NewApplePhotosMasterDefinition local(*this);
    local._masterPath = file->string();
    _cct = local.MasterDefinition::computeCCT();
}

std::string NewApplePhotosMasterDefinition::description() const {
    return "ApplePhotos Master " + name.value_or("Unnamed");
}

// MARK: Video master

std::string NewApplePhotosVideoMasterDefinition::digest() const {
    return md5Hex("ApplePhotosVideoMasterDigest" + _uuid);
}

std::optional<std::string> NewApplePhotosVideoMasterDefinition::previewPath() const {
    if (!folders)
        return std::nullopt;
    return folders->derivative(_uuid, "_1_102_o", "jpeg");
}

std::string NewApplePhotosVideoMasterDefinition::description() const {
    return "ApplePhotos Video Master " + _name.value_or("Unnamed");
}

// MARK: Video version

double NewApplePhotosVideoVersionDefinition::aspectRatio() const {
    return entity_geometry::aspectRatio(pixelWidth, pixelHeight);
}

double NewApplePhotosVideoVersionDefinition::masterAspectRatio() const {
    return entity_geometry::aspectRatio(masterPixelWidth, masterPixelHeight);
}

std::string NewApplePhotosVideoVersionDefinition::digest() const {
    return md5Hex("NewApplePhotosVersionDigest" + _uuid);
}

std::string NewApplePhotosVideoVersionDefinition::description() const {
    return fmt::format("NewApplePhotos Version-{} {}", versionNumber, _versionName.value_or(""));
}

} // namespace quor

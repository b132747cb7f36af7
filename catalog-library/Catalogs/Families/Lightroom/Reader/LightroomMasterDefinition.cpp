/*
 * Answers questions about a master's files, image properties and metadata, and turns a preview
 * into a master and version of their own. The getters derive their answers from stored fields, and
 * an absent input gives an absent answer. Image properties are read from disk on request and kept.
 * synthesize works on copies, so this master and the given version stay as they were; it may write
 * a temporary file, whose path it hands back.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomMasterDefinition.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionDefinition.h"
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

std::string trimmingTrailingWhitespace(std::string text) {
    // Cuts only at the end: " small \n" becomes " small". A text of blanks alone becomes empty,
    // which synthesize treats as no suffix for the version name.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r' || text.back() == '\v' || text.back() == '\f'))
        text.pop_back();
    return text;
}

// Writes `data` into a new file at `path` (never over an existing one, never through a link).
bool writeNewFile(const fs::path& path, const Bytes& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    // A write may take fewer bytes than asked for: of 10 bytes, a first write of 6 leaves the next
    // to start at offset 6 and ask for 4. Empty data skips the loop and gives an empty file.
    while (written < data.size()) {
        const auto count = ::write(fd, data.data() + written, data.size() - written);
        if (count <= 0) {
            ::close(fd);
            // The error_code overload does not throw when the removal fails, so the caller still
            // gets plain false.
            std::error_code ignored;
            fs::remove(path, ignored);
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return ::close(fd) == 0;
}

} // namespace

std::string LightroomMasterDefinition::digest() const {
    // Depends on the uuid alone, not on the file's content or path. A synthesized master has a new
    // uuid and so a digest of its own.
    return lightroom_reader::md5Hex("LRMasterDigest" + _uuid);
}

std::optional<std::string> LightroomMasterDefinition::pairedFilePath() const {
    if (!pairedExtension || !_masterPath || pathExtension(*_masterPath).empty())
        return std::nullopt;
    // "/a/IMG_1.CR2" with the paired extension "JPG" gives "/a/IMG_1.JPG". Whether that file
    // exists is not checked here.
    return deletingPathExtension(*_masterPath) + "." + *pairedExtension;
}

std::optional<std::int64_t> LightroomMasterDefinition::rotation() const {
    if (!orientation)
        return std::nullopt;
    return lr_image_orientation::degrees(orientation);
}

std::optional<std::string> LightroomMasterDefinition::caption() const {
    return metadata ? metadata->caption() : std::nullopt;
}

std::optional<std::string> LightroomMasterDefinition::copyright() const {
    return metadata ? metadata->rights() : std::nullopt;
}

// Properties once read are kept and never read again. A shallow call also stays off the disk when
// width, height and orientation are all known; a deep call skips that shortcut. A failed read
// leaves the properties unset, so a later call tries again.
void LightroomMasterDefinition::readIOProperties(bool deep) {
    if (_masterIOProperties)
        return;
    if (!deep && _fileWidth && _fileHeight && orientation)
        return;
    if (!_masterPath)
        return;
    // Only a regular file is opened: a device or a pipe named by a catalog could block or change.
    if (const auto file = lightroom_reader::localRegularFile(*_masterPath)) {
        if (const auto source = ImageSource::make(*file))
            _masterIOProperties = source->properties(0);
    }
    // Also runs when nothing could be read, and then passes null.
    fillUnknownFileSize(_masterIOProperties ? &*_masterIOProperties : nullptr);
}

void LightroomMasterDefinition::computeMasterCCT() {
    if (!_masterPath || !lightroom_reader::localRegularFile(*_masterPath)) {
        // Clears an earlier value, so that none outlives a file that is gone or is no longer a
        // regular one.
        _cct.reset();
        return;
    }
    _cct = MasterDefinition::computeCCT();
}

// Gives an empty result when the version belongs to another master or is not a Lightroom version,
// and throws when the preview's bytes cannot be written.
VersionPreviewMaster LightroomMasterDefinition::synthesize(const VersionDefinition& version,
                                                           const VersionPreview& preview,
                                                           const std::string& namingSuffix,
                                                           bool applySuffixToVersionName) const {
    if (version.masterUuid() != _uuid)
        return {};
    const auto* lightroomVersion = dynamic_cast<const LightroomVersionDefinition*>(&version);
    if (!lightroomVersion)
        return {};
    const std::string suffix = trimmingTrailingWhitespace(namingSuffix);

    // The copy starts with every field of this master, so fields that describe the original file
    // have to be replaced or reset below.
    auto master = std::make_shared<LightroomMasterDefinition>(*this);
    master->_uuid = randomUUIDString();
    master->_isTrulyRaw = false;
    // The preview's kind: a JPEG for encoded bytes, else what its file's extension says.
    master->_fileFormat = ImageType::JPG;
    if (preview.path) {
        const std::string extension = fs::path(*preview.path).extension().string();
        // The extension comes with its dot, which substr(1) drops: ".png" is looked up as "png".
        // Without an extension JPG stays.
        if (!extension.empty())
            master->_fileFormat = image_type::fromFileExtension(std::string_view(extension).substr(1));
    }
    master->fileIsPreview = true;
    master->_masterPath = preview.path;
    master->path = preview.path;
    std::optional<std::string> writtenPath;
    // JPEG bytes win over the preview's own file: with a ".png" path and JPEG data the format goes
    // back to JPG and both paths move to the new file. Without such bytes the paths set above
    // stand.
    if (preview.data && preview.dataType == PreviewDataType::jpegData) {
        master->_fileFormat = ImageType::JPG;
        // The random name matters because writeNewFile refuses a name already taken.
        const fs::path target = temporaryDirectory() / (randomUUIDString() + suffix + ".jpg");
        // The preview's bytes go out as they are; its orientation travels with the master
        // (`orientation`), which every writer applies.
        if (!writeNewFile(target, *preview.data)) {
            QUOR_CATALOG_LOG(LogLevel::error,
                             "synthesize(for:preview:namingSuffix:applySuffixToVersionName:)",
                             "Failed to write the preview to a temporary location");
            throw CatalogError::cannotCreatePreview("Failed to write the preview to a temporary location.");
        }
        if (preview.width && preview.height) {
            master->_fileWidth = preview.width;
            master->_fileHeight = preview.height;
        } else {
            // One known dimension is not enough; both are then measured, from the file if there is
            // one, else from the bytes. If that fails both are cleared, so the original's size
            // does not pass for the preview's.
            const auto size = preview.path ? ImageUtilities::imageSize(fs::path(*preview.path))
                                           : ImageUtilities::imageSize(preview.data);
            master->_fileWidth = size ? std::optional(size->width) : std::nullopt;
            master->_fileHeight = size ? std::optional(size->height) : std::nullopt;
        }
        master->_masterPath = target.string();
        master->path = target.string();
        // Set only on this branch, so an absent path tells the caller that no temporary file was
        // made.
        writtenPath = target.string();
    }
    master->_thumbnailPath.reset();
    master->_miniThumbnailPath.reset();
    // The preview is one file of its own.
    master->pairedExtension.reset();
    // Without this folder previewPath gives nothing for the new master.
    master->_smartPreviewsFolder.reset();
    master->fileSize = preview.data ? std::optional<std::uint64_t>(preview.data->size()) : std::nullopt;

    auto copy = std::make_shared<LightroomVersionDefinition>(*lightroomVersion);
    // Keeps the pair linked: synthesize itself turns away a version whose masterUuid differs from
    // the master's uuid.
    copy->_masterUuid = master->_uuid;
    copy->_uuid = randomUUIDString();
    copy->versionNumber = 0;
    // "Beach" with the suffix "-small" becomes "Beach-small"; an unnamed version gets the suffix
    // alone as its name.
    if (applySuffixToVersionName && !suffix.empty())
        copy->_versionName = copy->_versionName.value_or("") + suffix;
    return VersionPreviewMaster{master, copy, writtenPath};
}

std::optional<std::string> LightroomMasterDefinition::previewPath() const {
    if (!_smartPreviewsFolder || !fileUuid || fileUuid->empty())
        return std::nullopt;
    const std::string& uuid = *fileUuid;
    // The uuid "ABCD1234" leads to "A/ABCD/ABCD1234.dng" under the folder. A uuid shorter than
    // four characters is used whole, as substr stops at the end of the text.
    return (fs::path(*_smartPreviewsFolder) / uuid.substr(0, 1) / uuid.substr(0, 4) / (uuid + ".dng"))
        .string();
}

std::shared_ptr<const PhotoMetadataRecord> LightroomMasterDefinition::photoMetadata() const {
    if (!metadata)
        return nullptr;
    return std::make_shared<LightroomPhotoMetadataRecord>(metadata);
}

std::string LightroomMasterDefinition::description() const {
    return "Lightroom Classic Master " + name.value_or("Unnamed");
}

std::string LightroomMasterDefinition::debugDescription() const {
    return "Lightroom Classic " + name.value_or("Unnamed");
}

} // namespace quor

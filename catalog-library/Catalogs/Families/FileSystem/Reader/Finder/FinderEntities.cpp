/*
 * Fills and copies the records of a catalog that is a plain folder tree. The constructors set the
 * path, type, file number and a flag worked out from the path; metadata, size and edit date come
 * later, when readIOProperties or readVideoProperties is called. A version takes those values from
 * its master, so it carries them if it is made or updated after that read. Photo and video masters
 * share the two reading helpers.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderEntities.h"

#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/MetaUtilities.h"

namespace quor {

namespace {

// The file's size and modification date; both absent when the attributes cannot be read.
void readFileFacts(const std::string& url, std::optional<std::uint64_t>& size, std::optional<Date>& date) {
    const auto attributes = meta_utilities::getFileAttributes(url);
    if (!attributes) {
        // Cleared rather than left alone, so that a second read of a file that has gone since does
        // not keep the earlier size and date.
        size.reset();
        date.reset();
        return;
    }
    size = attributes->size;
    date = attributes->modificationDate;
}

// The container is loaded before the snapshot is made, since the snapshot copies the container's
// fields as they stand at that moment. The container ends with this call; the snapshot is const
// and can be shared by a master, its versions and its clones.
FSPhotoMetadataRef readMetadata(const std::string& url) {
    MetaContainer container(url);
    container._load();
    return std::make_shared<const FinderPhotoMetadata>(container);
}

} // namespace

FinderPhotoMetadata::FinderPhotoMetadata(const MetaContainer& container)
    : _title(container.title), _caption(container.description), _rights(container.rights),
      _creator(container.creator), _usageTerms(container.usageTerms), _rating(container.rating),
      _favorite(container.favorite), _exif(container.exif), _iptc(container.iptc) {}

// MARK: Master

FinderMasterDefinition::FinderMasterDefinition(std::string path, ImageType type, std::string fileNumber)
    : FSStoredMaster(std::move(path), type), fileSystemFileNumber(std::move(fileNumber)) {
    // Asks _url, not path: path was moved into the base and holds nothing reliable here.
    _isTrulyRaw = file_kind::isRawFile(_url);
}

std::shared_ptr<FSMasterDefinition> FinderMasterDefinition::clone() const {
    return std::make_shared<FinderMasterDefinition>(*this);
}

void FinderMasterDefinition::readIOProperties(bool /*deep*/) {
    _fsMetadata = readMetadata(_url);
    readFileFacts(_url, _fileSize, _lastEditedDate);
}

std::string FinderMasterDefinition::description() const {
    return "FinderMasterDefinition " + fs_rules::lastComponent(_url);
}

// MARK: Version

std::shared_ptr<FSVersionDefinition> FinderVersionDefinition::clone() const {
    return std::make_shared<FinderVersionDefinition>(*this);
}

// MARK: Video master

FinderVideoMasterDefinition::FinderVideoMasterDefinition(std::string path, VideoType type,
                                                         std::string fileNumber)
    : FSStoredVideoMaster(std::move(path), type), fileSystemFileNumber(std::move(fileNumber)) {
    // As with the photo master, the path is read back from the base because the parameter has been
    // moved from.
    isSupportedFormat = file_kind::isVideoFile(_url);
}

void FinderVideoMasterDefinition::readVideoProperties(bool /*geometryOnly*/) {
    _fsMetadata = readMetadata(_url);
    readFileFacts(_url, _fileSize, _lastEditedDate);
}

std::shared_ptr<FSVideoMasterDefinition> FinderVideoMasterDefinition::clone() const {
    return std::make_shared<FinderVideoMasterDefinition>(*this);
}

std::string FinderVideoMasterDefinition::description() const {
    return "FinderVideoMasterDefinition " + fs_rules::lastComponent(_url);
}

// MARK: Video version

std::shared_ptr<FSVideoVersionDefinition> FinderVideoVersionDefinition::clone() const {
    return std::make_shared<FinderVideoVersionDefinition>(*this);
}

std::shared_ptr<FSOrganizationFolder> FinderOrganizationFolder::clone() const {
    return std::make_shared<FinderOrganizationFolder>(*this);
}

} // namespace quor

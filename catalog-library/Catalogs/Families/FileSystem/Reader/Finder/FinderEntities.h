#pragma once

// The records of a plain folder tree read as a catalog: one master and one version per image file,
// one video master and one video version per video file, one folder record per sub-folder. Every
// record is identified by the decimal file number (inode) of its file or folder, so a master and its
// version share their identity, which survives renaming and moving within a volume.

#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSStoredEntities.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quor {

class MetaContainer;

// A snapshot of a loaded metadata container: texts, rating, favourite mark, EXIF and IPTC.
class FinderPhotoMetadata : public FSPhotoMetadata {
public:
    std::optional<std::string> _title;
    std::optional<std::string> _caption;
    std::optional<std::string> _rights;
    std::optional<std::string> _creator;
    std::optional<std::string> _usageTerms;
    std::optional<std::int64_t> _rating;
    std::optional<bool> _favorite;
    std::optional<EXIF> _exif;
    std::optional<IPTC> _iptc;

    FinderPhotoMetadata() = default;
    // Copies the container's values (the container's description is the caption).
    explicit FinderPhotoMetadata(const MetaContainer& container);

    std::optional<std::string> title() const override { return _title; }
    std::optional<std::string> caption() const override { return _caption; }
    std::optional<std::string> rights() const override { return _rights; }
    std::optional<std::string> creator() const override { return _creator; }
    std::optional<std::string> usageTerms() const override { return _usageTerms; }
    std::optional<std::int64_t> rating() const override { return _rating; }
    std::optional<bool> favorite() const override { return _favorite; }
    const std::optional<EXIF>& exif() const override { return _exif; }
    const std::optional<IPTC>& iptc() const override { return _iptc; }
};

class FinderMasterDefinition : public FSStoredMaster {
public:
    std::string fileSystemFileNumber;
    std::optional<std::string> _signature;

    // isTrulyRaw from the extension (the raw table, "dng" among it).
    FinderMasterDefinition(std::string path, ImageType type, std::string fileNumber);
    // With isTrulyRaw as the caller told it from the extension.
    FinderMasterDefinition(std::string path, ImageType type, std::string fileNumber, bool isTrulyRaw)
        : FSStoredMaster(std::move(path), type, isTrulyRaw), fileSystemFileNumber(std::move(fileNumber)) {}

    std::string uuid() const override { return fileSystemFileNumber; }
    std::optional<std::string> signature() const override { return _signature; }
    void setSignature(std::optional<std::string> signature) override { _signature = std::move(signature); }
    std::shared_ptr<FSMasterDefinition> clone() const override;
    std::optional<std::uint64_t> knownFileSize() const override { return _fileSize; }

    // Reads the file's metadata (through a metadata container), its size and modification date;
    // `deep` changes nothing.
    void readIOProperties(bool deep) override;

    std::string description() const override;
};

// A version of a plain folder is its master's file: it takes the master's number, metadata, edit date
// and signature when it is made, and again whenever the master is read anew. The photo and the video
// version differ only in what they stand on.
template <class StoredVersion, class Master, class FileMaster>
class FinderFileVersion : public StoredVersion {
public:
    std::string fileSystemFileNumber;
    std::optional<std::string> _signature;

    explicit FinderFileVersion(const FileMaster& master) : StoredVersion(master._url) { follow(master); }

    std::string uuid() const override { return fileSystemFileNumber; }
    void update(const Master& master) override { follow(master); }
    std::optional<std::string> versionName() const override { return fs_rules::lastComponent(this->_url); }

private:
    void follow(const Master& master) {
        fileSystemFileNumber = master.uuid();
        this->_fsMetadata = master.fsMetadata();
        this->_lastEditedDate = master.lastEditedDate();
        _signature = master.signature();
    }
};

class FinderVersionDefinition
    : public FinderFileVersion<FSStoredVersion, FSMasterDefinition, FinderMasterDefinition> {
public:
    using FinderFileVersion::FinderFileVersion;

    std::optional<std::string> signature() const override { return _signature; }
    void setSignature(std::optional<std::string> signature) override { _signature = std::move(signature); }
    std::shared_ptr<FSVersionDefinition> clone() const override;
};

class FinderVideoMasterDefinition : public FSStoredVideoMaster {
public:
    std::string fileSystemFileNumber;
    std::optional<std::string> _signature;
    std::optional<Date> _captureDate;

    FinderVideoMasterDefinition(std::string path, VideoType type, std::string fileNumber);

    std::string uuid() const override { return fileSystemFileNumber; }
    std::optional<std::string> signature() const override { return _signature; }
    void readVideoProperties(bool geometryOnly) override;
    std::shared_ptr<FSVideoMasterDefinition> clone() const override;

    std::optional<Date> captureDate() const override { return _captureDate; }
    std::string description() const override;
};

class FinderVideoVersionDefinition
    : public FinderFileVersion<FSStoredVideoVersion, FSVideoMasterDefinition, FinderVideoMasterDefinition> {
public:
    using FinderFileVersion::FinderFileVersion;

    std::shared_ptr<FSVideoVersionDefinition> clone() const override;
};

class FinderOrganizationFolder : public FSOrganizationFolder {
public:
    std::string _fileSystemFileNumber;
    std::string _name;
    std::optional<std::string> _parentUuid;
    std::filesystem::path _url;
    std::set<std::string> _versionsUuids;

    FinderOrganizationFolder(std::string fileNumber, std::string name, std::optional<std::string> parentUuid,
                             std::filesystem::path url)
        : _fileSystemFileNumber(std::move(fileNumber)), _name(std::move(name)),
          _parentUuid(std::move(parentUuid)), _url(std::move(url)) {}

    std::string uuid() const override { return _fileSystemFileNumber; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    const std::filesystem::path& url() const override { return _url; }
    const std::string& fileSystemFileNumber() const override { return _fileSystemFileNumber; }
    const std::set<std::string>& versionsUuids() const override { return _versionsUuids; }
    void insertVersionUuid(const std::string& uuid) override { _versionsUuids.insert(uuid); }
    std::shared_ptr<FSOrganizationFolder> clone() const override;
};

} // namespace quor

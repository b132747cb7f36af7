#pragma once

// A project of a takeout (a year folder under "Google Projects", or an album folder) and the small
// operations the reader applies to a parsed JSON document to tell what kind of side file it is.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quor {

class GooglePhotoProjectDefinition : public FSOrganizationFolder {
public:
    std::optional<std::string> _parentUuid;
    std::set<std::string> _versionsUuids;
    std::filesystem::path _url;
    std::string _fileSystemFileNumber;
    std::string _uuid;
    std::string _name;

    // A project for a folder: named after its last component, identified by the MD5 of that name.
    GooglePhotoProjectDefinition(std::filesystem::path url, std::string fileSystemFileNumber);

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    const std::filesystem::path& url() const override { return _url; }
    const std::string& fileSystemFileNumber() const override { return _fileSystemFileNumber; }
    const std::set<std::string>& versionsUuids() const override { return _versionsUuids; }
    void insertVersionUuid(const std::string& uuid) override { _versionsUuids.insert(uuid); }
    std::shared_ptr<FSOrganizationFolder> clone() const override;

    // The version identifiers in set order.
    std::vector<std::string> albumVersionUuids() const;
    // "Google Photos Project '<name>' : uuid=<uuid>".
    std::string description() const;

    // Equal when the identifiers are equal.
    bool operator==(const GooglePhotoProjectDefinition& other) const { return _uuid == other._uuid; }
};

struct GooglePhotoProjectHash {
    std::size_t operator()(const GooglePhotoProjectDefinition& project) const {
        return std::hash<std::string>()(project._uuid);
    }
};

namespace google_side_files {
// True when the top level holds both "title" and "photoTakenTime" (null values count as present).
bool isPhotoSideFile(const nlohmann::json& document);
// The album under "albumData"; throws DecodingError when the key is missing or the album does not fit.
GooglePhotoModels::AlbumMetadata decodeAlbumMetadata(const nlohmann::json& document);
// An album folder's metadata file, with the "albumData" wrapper or (newer takeouts) without it.
GooglePhotoModels::AlbumMetadata decodeAlbumFile(const nlohmann::json& document);
} // namespace google_side_files

} // namespace quor

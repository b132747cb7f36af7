#pragma once

// The organising objects of a current Photos library as the reader delivers them: user albums and
// folders (rows of ZGENERICALBUM of kind 2 and 4000), named persons (verified rows of ZPERSON) and
// import sessions (ZGENERICALBUM rows of the entity ImportSession). Each is a value filled by the
// reader (…Albums.cpp, …Faces.cpp, …ImportSessions.cpp); identity is the uuid. Names are data: an
// album title is never made into a path here.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// The suffix that makes a Photos asset's uuid the uuid of its version.
inline constexpr std::string_view kNewApplePhotosVersionSuffix = "-MV";

class NewApplePhotoAlbumDefinition final : public AlbumDefinition {
public:
    std::int64_t modelId = 0;
    std::string _uuid;
    std::string _name;
    std::optional<std::int64_t> _orderNumber;
    std::vector<std::string> _versionsUuids;
    std::optional<std::int64_t> parentModelId;
    std::optional<std::string> _parentUuid;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }
    std::vector<std::string> versionUuids() const override { return _versionsUuids; }

    // "Apple Photos Album '<name>' : uuid=…, parentUuid=… (?? without), modelId=… size=…".
    std::string description() const;
};

class NewApplePhotosOrganizationFolder final : public OrganizationFolder {
public:
    std::int64_t modelId = 0;
    std::string _uuid;
    std::string _name;
    std::optional<std::int64_t> parentModelId;
    std::optional<std::string> _parentUuid;
    std::optional<std::int64_t> _orderNumber;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }

    // "Apple Photos Folder '<name>' : uuid=…, parentUuid=… (?? without), modelId=…".
    std::string description() const;
};

// A named person.
class NewApplePhotosFaceDefinition final : public FaceDefinition {
public:
    std::int64_t modelId = 0;
    std::string _uuid;
    std::string _name;
    std::optional<std::string> fullName;
    std::optional<std::string> email;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }

    // "New Apple Photos Face: uuid=… name=… full name=… email=…" ("Unset" for an absent one); the
    // debug form leaves out the uuid.
    std::string description() const;
    std::string debugDescription() const;
};

class NewApplePhotosImportDefinition final : public ImportSessionDefinition {
public:
    std::int64_t modelId = 0;
    std::string _uuid;
    std::optional<Date> _importDate;
    // "ImportSession " and the import date in UTC, yyyy-MM-dd'T'HH:mm:ss.SSS'Z'.
    std::string name;

    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _importDate; }

    // "ImportSession 2001-01-01T00:00:00.000Z" for that date.
    static std::string sessionName(Date date);
    // "Apple Photos Import Session <modelId>: uuid=… date=… name=…".
    std::string description() const;
};

} // namespace quor

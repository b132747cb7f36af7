#pragma once

// The organising objects of a current Photos library as the reader delivers them: user albums and
// folders (rows of ZGENERICALBUM of kind 2 and 4000), named persons (verified rows of ZPERSON) and
// import sessions (ZGENERICALBUM rows of the entity ImportSession). Each is a value filled by the
// reader (…Albums.cpp, …Faces.cpp, …ImportSessions.cpp); identity is the uuid. Names are data: an
// album title is never made into a path here.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// The suffix that makes a Photos asset's uuid the uuid of its version.
inline constexpr std::string_view kNewApplePhotosVersionSuffix = "-MV";

class NewApplePhotoAlbumDefinition final : public AlbumDefinition, public StoredOrganizable {
public:
    std::int64_t modelId = 0;
    std::vector<std::string> _versionsUuids;
    std::optional<std::int64_t> parentModelId;

    std::vector<std::string> versionUuids() const override { return _versionsUuids; }

    // "Apple Photos Album '<name>' : uuid=…, parentUuid=… (?? without), modelId=… size=…".
    std::string description() const;
};

class NewApplePhotosOrganizationFolder final : public OrganizationFolder, public StoredOrganizable {
public:
    std::int64_t modelId = 0;
    std::optional<std::int64_t> parentModelId;

    // "Apple Photos Folder '<name>' : uuid=…, parentUuid=… (?? without), modelId=…".
    std::string description() const;
};

// A named person.
class NewApplePhotosFaceDefinition final : public StoredFace {
public:
    std::int64_t modelId = 0;

    // "New Apple Photos Face: uuid=… name=… full name=… email=…" ("Unset" for an absent one); the
    // debug form leaves out the uuid.
    std::string description() const;
    std::string debugDescription() const;
};

class NewApplePhotosImportDefinition final : public StoredImportSession {
public:
    std::int64_t modelId = 0;
    // "ImportSession " and the import date in UTC, yyyy-MM-dd'T'HH:mm:ss.SSS'Z'.
    std::string name;

    // "ImportSession 2001-01-01T00:00:00.000Z" for that date.
    static std::string sessionName(Date date);
    // "Apple Photos Import Session <modelId>: uuid=… date=… name=…".
    std::string description() const;
};

} // namespace quor

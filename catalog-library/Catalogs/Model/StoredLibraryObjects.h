#pragma once

// Stored bases of the smaller objects readers hand out: import sessions, albums, projects and
// folders, named persons and volumes known by name. Every answer is a field, so a reader's record
// derives from one, fills the fields as it reads and declares only what its catalog adds (its
// membership lists, row ids, texts). The field names are the ones the readers have always filled.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Base/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quor {

// An import session known by its identifier and date.
class StoredImportSession : public ImportSessionDefinition {
public:
    StoredImportSession() = default;
    StoredImportSession(std::string uuid, std::optional<Date> importDate)
        : _uuid(std::move(uuid)), _importDate(importDate) {}

    std::string _uuid;
    std::optional<Date> _importDate;

    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _importDate; }
};

// The place of an album, project or folder in its catalog's tree. Derived beside the interface the
// record implements (AlbumDefinition, ProjectDefinition, OrganizationFolder, or Organizable itself):
// both share the one Organizable underneath, whose answers these fields give.
class StoredOrganizable : public virtual Organizable {
public:
    StoredOrganizable() = default;
    StoredOrganizable(std::string uuid, std::string name,
                      std::optional<std::string> parentUuid = std::nullopt,
                      std::optional<std::int64_t> orderNumber = std::nullopt,
                      OrganizableRootType typeOfRoot = OrganizableRootType::unset)
        : _uuid(std::move(uuid)), _name(std::move(name)), _parentUuid(std::move(parentUuid)),
          _orderNumber(orderNumber), _typeOfRoot(typeOfRoot) {}

    std::string _uuid;
    std::string _name;
    // Absent at the top of the tree.
    std::optional<std::string> _parentUuid;
    std::optional<std::int64_t> _orderNumber;
    OrganizableRootType _typeOfRoot = OrganizableRootType::unset;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }
    OrganizableRootType typeOfRoot() const override { return _typeOfRoot; }
};

// A named person, with the full name and address the catalog may keep beside the name.
class StoredFace : public FaceDefinition {
public:
    StoredFace() = default;
    StoredFace(std::string uuid, std::string name, std::optional<std::string> fullName = std::nullopt,
               std::optional<std::string> email = std::nullopt)
        : _uuid(std::move(uuid)), _name(std::move(name)), fullName(std::move(fullName)),
          email(std::move(email)) {}

    std::string _uuid;
    std::string _name;
    std::optional<std::string> fullName;
    std::optional<std::string> email;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }
};

// A volume the catalog knows by its name, as the volume was mounted where the catalog was made. The
// name is data: the volume's location is "/Volumes/<name>" only for a name that is one plain path
// component (not "", ".", "..", nor holding "/", NUL or a control character), and none otherwise.
// Equal by uuid, ordered by name: two volumes of one name and different uuids are neither equal nor
// ordered apart.
class StoredNamedVolume : public FileVolume {
public:
    StoredNamedVolume(std::string uuid, std::optional<std::string> diskUuid, std::string name, bool isOnline)
        : _uuid(std::move(uuid)), diskUuid(std::move(diskUuid)), name(std::move(name)), _isOnline(isOnline) {}

    std::string _uuid;
    // The file system's identifier as the catalog recorded it.
    std::optional<std::string> diskUuid;
    std::string name;
    bool _isOnline = false;

    std::string uuid() const override { return _uuid; }
    bool isOnline() const override { return _isOnline; }
    void setOnline(bool online) { _isOnline = online; }
    // "/Volumes/<name>", or nothing for a name that is not one plain component.
    std::optional<std::string> fileUrl() const override;
    std::optional<std::string> volumeName() const override { return name; }

    bool operator==(const StoredNamedVolume& other) const { return _uuid == other._uuid; }
    bool operator<(const StoredNamedVolume& other) const { return name < other.name; }
    bool operator<=(const StoredNamedVolume& other) const { return name <= other.name; }
    bool operator>(const StoredNamedVolume& other) const { return name > other.name; }
    bool operator>=(const StoredNamedVolume& other) const { return name >= other.name; }
};

// Hashes a record by its `_uuid`, for the records that compare by it.
struct StoredUuidHash {
    template <class Record>
    std::size_t operator()(const Record& record) const {
        return std::hash<std::string>()(record._uuid);
    }
};

} // namespace quor

#pragma once

// The rows that tie an image to its folder and to its collections, shared by the Capture One row
// tasks. Each operation looks its registration up first (a folder or a membership is written once
// per conversion), files the identities it obtains with the task's filings, and never throws a
// statement's error of its own (it logs it and answers nothing or false: CaptureOneDatabaseTask.h).
//
// Folders on Linux: a folder's volume is the mount with the longest mount point holding it (whole
// components). ZMACROOT is that mount point; ZVOLUME "/" for the root file system, else the
// volume's label or the mount point's last component; ZRELATIVEPATH the path below the mount point
// with its leading "/" ("" for the mount point itself), and for the root file system without it
// ("home/u/Pictures"). Every ancestor of a folder gets its own path location and folder collection
// in the same call, so that no ZPARENT names a missing row.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor {

class Database;
class VolumeProvider;

// The keys under which the writer registers folders and memberships with the generator.
class CaptureOneEntityKey final : public CatalogEntityKey {
public:
    // "<folder path>_FolderCollection", a leading "/private" of "/private/tmp…" removed.
    static CaptureOneEntityKey folderCollection(std::string_view folderPath);
    static CaptureOneEntityKey pathLocation(std::string_view path);
    // "<catalog object uuid>|<master uuid>".
    static CaptureOneEntityKey imageInCollection(std::string_view catalogObjectUUID,
                                                 std::string_view masterUUID);
    std::string reference() const override { return _reference; }

private:
    explicit CaptureOneEntityKey(std::string reference) : _reference(std::move(reference)) {}
    std::string _reference;
};

// Where a folder lies, as a path-location row names it: below a volume's root, or (`inPackage`) below
// the catalog's own package, where Capture One keeps the files it manages (no root, no volume).
struct CaptureOneFolderPlace {
    std::string macRoot;
    std::string volume;
    std::string relativePath;
    bool inPackage = false;
    bool operator==(const CaptureOneFolderPlace&) const = default;
};

namespace capture_one_rows {

// The data of a path location's entity that lies in the catalog's package: an image there is one the
// catalog manages (ZISINSIDECATALOG).
inline constexpr std::string_view inPackageLocation = "in package";

// The place of an absolute folder path among the provider's mounts; nothing for a relative path or
// when no mount holds it.
std::optional<CaptureOneFolderPlace> folderPlace(std::string_view folderPath, const VolumeProvider& volumes);

// The path location and folder collection of a folder (both or neither). A folder inside `package`
// (the catalog's package, when given) is written relative to it, with its parents inside the package.
std::pair<std::optional<GenericEntity>, std::optional<GenericEntity>>
getAndInsertPathLocation(Database& db, std::string_view folderPath, GenericEntityGenerator& generator,
                         TaskFilings& filings, const VolumeProvider& volumes, std::string_view package = {});

// Puts the image of `master` into the collection: v21 a ZIMAGEINCOLLECTION row with its properties
// row, v20 a one-image ZSTACK with its ZSTACKIMAGELINK. True only when the rows exist (written now
// or before); a failure writes and keeps no identity of the pair, and the task may go on without it.
bool appendMasterToCatalogObject(const std::string& catalogObjectUUID,
                                 const std::optional<GenericEntity>& master, const std::string& masterUUID,
                                 const std::optional<GenericEntity>& collection,
                                 GenericEntityGenerator& generator, CaptureOneLibraryVersion version,
                                 Database& db, TaskFilings& filings);

} // namespace capture_one_rows
} // namespace quor

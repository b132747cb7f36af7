#pragma once

// One album, folder or project of the source as a ZGENERICALBUM row below the library's root folder
// (or below the row an earlier task wrote for its parent), with its row in the top-level album list
// and, for an album, one join row per member whose asset is in the library, in album order; its
// cached counts count those members. Folders and projects are folders
// of the library (kind 4000, entity "Folder"); albums are kind 2 (entity "Album"). Titles are values
// bound to the statements, whatever they hold.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class CatalogObject;
class Database;
class NewApplePhotosEntityFiler;

class NewApplePhotosCollectionTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    // What an object that is an album and a folder at once (an iView set) is written as: the pass
    // that files it says. Any other object is written as what it is.
    enum class Role { asItIs, folder, album };

    NewApplePhotosCollectionTask(std::shared_ptr<const CatalogObject> catalogObject,
                                 bool isOriginalAlbum = false, bool isExtra = false, Role role = Role::asItIs)
        : catalogObject(std::move(catalogObject)), isOriginalAlbum(isOriginalAlbum), isExtra(isExtra),
          role(role) {}

    const std::shared_ptr<const CatalogObject> catalogObject;
    // Counted as an album of the source, or as one the writer adds.
    const bool isOriginalAlbum;
    const bool isExtra;
    const Role role;

    std::string description() const override { return "NewApplePhotosCollectionCreationTask"; }
    std::string debugDescription() const override;
    // The album, project or folder, by its name (an album and folder at once as the role writes it).
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;

    // Fails, writing nothing, when the library has no root folder
    // (new_apple_photos_task::nothingWritten); a row that cannot be written throws its error.
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    // The collection's entity ("ZGENERICALBUM" under its uuid); nothing when the library has no root
    // folder. An object of another kind gets its entity and no row. Throws the rows' errors.
    std::optional<GenericEntity> getAndInsertCollection(Database& db, ConversionCoordinator& coordinator,
                                                        NewApplePhotosEntityFiler& filer) const;
    // The reference the album of an album that is a folder too is filed under.
    static std::string albumReference(const std::string& uuid);

    struct Album {
        std::optional<std::string> title;
        std::optional<std::int64_t> orderNumber;
        // The members written, and the videos among them (the cached counts).
        std::optional<std::int64_t> assetCount;
        std::int64_t videoCount = 0;
        std::optional<GenericEntity> keyAsset;
        std::int64_t parent = 0;
        // Capture dates of the members that have one (seconds since 2001).
        std::vector<double> dates;
        std::int64_t entityType = 0;
        std::int64_t kind = 2;
    };
    // The row and its album-list join row; throws the database errors.
    static void createGenericAlbum(const GenericEntity& entity, const Album& album,
                                   const NewApplePhotosTaskContext& context, Database& db);
};

} // namespace quor

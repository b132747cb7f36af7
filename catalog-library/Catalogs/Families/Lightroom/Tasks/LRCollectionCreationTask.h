#pragma once

// One collection or collection set of a new Lightroom catalog: the collection row, its colour label,
// its change counter and, for each member version, the membership row and its change counter. The
// members are read from the coordinator's album registry when the task runs, so versions that earlier
// tasks appended (the collection stacks) are members too. The genealogy of the collection is kept in
// the coordinator's data store, where the tasks of its children find it: a set must be filed before
// what it holds.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LRCollectionCreationTask final : public LRDatabaseTask {
public:
    LRCollectionCreationTask(const LightroomAlbumSetDefinition& set,
                             const LightroomAlbumSetDefinition* parent, bool isExtra);
    LRCollectionCreationTask(const LightroomAlbumDefinition& album, const LightroomAlbumSetDefinition* parent,
                             bool isExtra);

    static constexpr std::string_view insertQuery =
        "INSERT into AgLibraryCollection (id_local,creationId, genealogy,imageCount,name,parent,systemOnly)\n"
        "values (?,?,?,?,?,?,?)";
    static constexpr std::string_view insertImagesQuery =
        "INSERT into AgLibraryCollectionImage (id_local,collection, image,pick,positionInCollection)\n"
        "values (?,?,?,?,?)";
    static constexpr std::string_view insertImagesChangeQuery =
        "INSERT into AgLibraryCollectionImageChangeCounter (collectionImage, collection, image, "
        "changeCounter)\n"
        "values (?,?,?,?)";
    static constexpr std::string_view changeCounterQuery =
        "INSERT into AgLibraryCollectionChangeCounter (collection, changeCounter)\nvalues (?,?)";
    static constexpr std::string_view changeLabelQuery =
        "INSERT into AgLibraryCollectionLabel (id_local, id_global, collection, label, labelType)\n"
        "values (?,?,?,?,?)";

    const std::string uuid;
    const std::optional<AdobeLREntity> entity;
    const std::string collectionName;
    const std::optional<std::string> parentCollectionId;
    const std::optional<AdobeLREntity> parentEntity;
    const LRCollectionType collectionType;
    const std::optional<PhotoColorTag> colorTag;
    const bool isExtra;

    std::string description() const override { return "LRCollectionCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // The label text of a colour: five colours keep their name, the others are written as ""; nothing
    // (no label row) for unset.
    static std::optional<std::string> labelText(PhotoColorTag tag);

    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

private:
    // A set and an album give the same parts; only the kind of collection differs.
    template <class Definition>
    LRCollectionCreationTask(const Definition& definition, const LightroomAlbumSetDefinition* parent,
                             bool isExtra, LRCollectionType collectionType);
};

} // namespace quor
